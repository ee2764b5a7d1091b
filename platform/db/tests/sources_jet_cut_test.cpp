// Access texts longer than the buffer mdbtools copies them into arrive cut: the image keeps whole
// characters and the reading says which table and field lost text.
#include <gtest/gtest.h>

#include "platform/db/sources/sources.hpp"
#include "platform/db/sources/table_source.hpp"
#include "platform/base/testing/tempdir.hpp"
#include "sources_helpers.hpp"

#if defined(__SANITIZE_ADDRESS__)
// mdbtools' snprintf of a value into a bind buffer smaller than the value reads past the end of
// its own copy of the value; these tests read in this process with such buffers. The library's
// fault, not the suite's: left out of the sanitizer build's reports.
extern "C" const char* __asan_default_suppressions() { return "interceptor_via_lib:libmdb.so\n"; }
#endif

namespace {

namespace fs = std::filesystem;

fs::path nwind() { return srctest::fixtures() / "access" / "nwind.mdb"; }

bool validUtf8(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

std::vector<std::vector<std::string>> exported(const std::string& table) {
  return srctest::splitRecords(srctest::run("mdb-export -b strip -Q -d '\\t' -R '\x1e' '" + nwind().string() + "' '" + table + "'"),
                               '\x1e', '\t');
}

TEST(JetSource, MemoCutAtTheBindSizeWithAWarning) {
  if (!fs::exists(nwind())) GTEST_SKIP() << "fixtures missing";
  // mdb-export prints every memo whole (photos left out): the reference for what was cut.
  auto oracle = exported("Employees");
  ASSERT_GT(oracle.size(), 1u);
  std::size_t notes = 0;
  while (notes < oracle[0].size() && oracle[0][notes] != "Notes") ++notes;
  ASSERT_LT(notes, oracle[0].size());

  std::vector<std::string> warnings;
  constexpr int kBind = 64;
  db::Database d = db::sources::openJet(nwind(), &warnings, kBind);
  auto rows = srctest::readAll(d, "Employees");
  ASSERT_EQ(rows.size() + 1, oracle.size());
  std::size_t cut = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::string& whole = oracle[r + 1][notes];
    std::string got = rows[r][notes].isNull() ? "" : rows[r][notes].toText();
    if (whole.size() < kBind - 1) {
      EXPECT_EQ(got, whole) << r;
      continue;
    }
    ++cut;
    EXPECT_EQ(got, whole.substr(0, kBind - 1)) << r;  // these notes are plain ASCII
  }
  ASSERT_GT(cut, 0u);
  bool named = false;
  for (const std::string& w : warnings)
    if (w.find("Employees") != std::string::npos && w.find("Notes") != std::string::npos &&
        w.find(std::to_string(cut) + " textos") != std::string::npos && w.find("63 bytes") != std::string::npos)
      named = true;
  EXPECT_TRUE(named) << (warnings.empty() ? std::string("no warning") : warnings.front());

  // At the real bind size nothing in the file is that long: no warning.
  std::vector<std::string> none;
  db::Database whole = db::openSource(nwind(), ".mdb", {}, &none);
  EXPECT_TRUE(none.empty()) << none.front();
}

TEST(JetSource, CutNeverSplitsACharacter) {
  if (!fs::exists(nwind())) GTEST_SKIP() << "fixtures missing";
  // Suppliers holds accented names ("PB Knäckebröd AB", "Göteborg"); some buffer size in this range
  // ends inside each two-byte letter.
  auto oracle = exported("Suppliers");
  ASSERT_GT(oracle.size(), 1u);
  for (int bind = 4; bind <= 24; ++bind) {
    std::vector<std::string> warnings;
    db::Database d = db::sources::openJet(nwind(), &warnings, bind);
    auto rows = srctest::readAll(d, "Suppliers");
    ASSERT_EQ(rows.size() + 1, oracle.size());
    for (std::size_t r = 0; r < rows.size(); ++r)
      for (std::size_t c = 0; c < rows[r].size() && c < oracle[r + 1].size(); ++c) {
        if (!rows[r][c].isText()) continue;
        std::string got = rows[r][c].text();
        const std::string& whole = oracle[r + 1][c];
        EXPECT_TRUE(validUtf8(got)) << bind << " " << r << " " << c;
        EXPECT_EQ(whole.compare(0, got.size(), got), 0) << bind << ": '" << got << "' / '" << whole << "'";
        EXPECT_GE(got.size() + 3, std::min<std::size_t>(whole.size(), std::size_t(bind - 1))) << bind;
      }
    EXPECT_FALSE(warnings.empty()) << bind;
  }
}

TEST(JetSource, ACutFileIsAnErrorNamingIt) {
  if (!fs::exists(nwind())) GTEST_SKIP() << "fixtures missing";
  testsupport::TempDir tmp;
  const std::string whole = srctest::readAll(nwind());
  // Cut at a page boundary (mdbtools then reads nothing past it) and inside a page.
  for (std::size_t size : {std::size_t(1) << 20, (std::size_t(1) << 20) + 100}) {
    auto file = tmp / ("corta" + std::to_string(size) + ".mdb");
    testsupport::writeAll(file, whole.substr(0, size));
    try {
      db::Database d = db::openSource(file, ".mdb");
      ADD_FAILURE() << size << ": opened with " << d.tables().size() << " tables";
    } catch (const db::Error& e) {
      EXPECT_NE(std::string(e.what()).find(file.filename().string()), std::string::npos) << e.what();
    }
  }
  // The whole file reads without a word.
  std::vector<std::string> warnings;
  auto file = tmp / "entera.mdb";
  testsupport::writeAll(file, whole);
  db::Database d = db::openSource(file, ".mdb", {}, &warnings);
  EXPECT_EQ(d.rowCount("Orders"), 830);
  EXPECT_TRUE(warnings.empty());
}

}  // namespace
