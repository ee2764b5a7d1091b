// SPSS files through readstat, against the CSV twins of the fixtures.
#include <gtest/gtest.h>

#include "platform/db/sources/table_source.hpp"
#include "sources_helpers.hpp"

namespace {

void compareWithTwin(const std::string& stem) {
  auto file = srctest::fixtures() / "spss" / (stem + ".sav");
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "fixtures missing";
  EXPECT_EQ(db::sourceTableName(file), stem);
  db::Database d = db::openSource(file, ".sav");
  ASSERT_EQ(d.tables(), std::vector<std::string>{stem});
  auto oracle = srctest::readDelimited(srctest::readAll(srctest::fixtures() / "spss" / (stem + ".csv")), ',');
  auto cols = d.columns(stem);
  ASSERT_EQ(cols.size(), oracle[0].size());
  auto rows = srctest::readAll(d, stem);
  ASSERT_EQ(rows.size() + 1, oracle.size());
  for (std::size_t c = 0; c < cols.size(); ++c) {
    EXPECT_EQ(cols[c].name, oracle[0][c]);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      std::string want = oracle[r + 1][c];
      std::string where = stem + " row " + std::to_string(r + 1) + " " + cols[c].name;
      if (want == "#NULL!") want.clear();
      if (cols[c].declaredType == "DATETIME" && !want.empty()) {
        // The twin writes "2018-05-06T10:10:10.000000" and "0:00:00.000000"; ours is ISO text.
        std::string ours = rows[r][c].toText();
        std::string w = want.substr(0, want.find('.'));
        for (char& ch : w)
          if (ch == 'T') ch = ' ';
        if (w.size() == 7) w = "0" + w;
        EXPECT_EQ(ours, w) << where;
        continue;
      }
      srctest::expectCell(rows[r][c], want, cols[c].declaredType, where);
    }
  }
  EXPECT_EQ(cols[0].typeWord, "string");
  EXPECT_EQ(cols[1].typeWord, "real");
  EXPECT_EQ(cols[2].declaredType, "DATETIME");
}

TEST(SavSource, SampleMatchesTwin) { compareWithTwin("sample"); }
TEST(SavSource, MissingValuesBecomeNull) { compareWithTwin("sample_missing"); }

}  // namespace
