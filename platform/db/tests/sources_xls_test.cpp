// Workbooks through freexl: sheet names with "$", accented text, number columns, against the CSV
// twin written by the same tool that wrote the workbook.
#include <gtest/gtest.h>

#include "platform/db/sources/table_source.hpp"
#include "sources_helpers.hpp"

namespace {

TEST(XlsSource, SheetsAreTablesEndingInDollar) {
  auto file = srctest::fixtures() / "excel" / "estaciones.xls";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "fixtures missing";
  EXPECT_EQ(db::sourceKind("Clima.XLS"), ".xls");
  EXPECT_EQ(db::sourceTableName(file), "");
  db::Database d = db::openSource(file, ".xls");
  EXPECT_EQ(d.tables(), (std::vector<std::string>{"Estaciones$", "Notas$"}));
}

TEST(XlsSource, ValuesAndTypesMatchTheCsvTwin) {
  auto file = srctest::fixtures() / "excel" / "estaciones.xls";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "fixtures missing";
  db::Database d = db::openSource(file, ".xls");
  auto oracle = srctest::readDelimited(srctest::readAll(srctest::fixtures() / "excel" / "estaciones.csv"), ',');
  auto cols = d.columns("Estaciones$");
  ASSERT_EQ(cols.size(), oracle[0].size());
  for (std::size_t c = 0; c < cols.size(); ++c) {
    EXPECT_EQ(cols[c].name, oracle[0][c]);
    // Excel holds doubles only, so every number column is real; Nombre is text.
    EXPECT_EQ(cols[c].typeWord, cols[c].name == "Nombre" ? "string" : "real") << cols[c].name;
  }
  auto rows = srctest::readAll(d, "Estaciones$");
  ASSERT_EQ(rows.size() + 1, oracle.size());
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < cols.size(); ++c)
      srctest::expectCell(rows[r][c], oracle[r + 1][c], cols[c].declaredType, "row " + std::to_string(r));
  EXPECT_EQ(d.scalar("SELECT \"Nombre\" FROM \"Estaciones$\" WHERE \"Clave\" = 1004").toText(), "La Cañada");
  // Text comparisons ignore case, accents kept.
  EXPECT_EQ(d.scalar("SELECT count(*) FROM \"Estaciones$\" WHERE \"Nombre\" = 'TRES RÍOS'").integer(), 1);
}

TEST(XlsSource, SheetNameWithApostrophe) {
  auto file = srctest::fixtures() / "excel" / "namesdemo.xls";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "fixtures missing";
  db::Database d = db::openSource(file, ".xls");
  auto tables = d.tables();
  ASSERT_NE(std::find(tables.begin(), tables.end(), "Seamus O'Reilly$"), tables.end());
  for (const auto& t : tables) {
    EXPECT_EQ(t.back(), '$');
    EXPECT_GE(d.columns(t).size(), 1u) << t;
    EXPECT_NO_THROW(d.rowCount(t));
  }
}

TEST(XlsSource, NotAWorkbook) {
  EXPECT_THROW(db::openSource(srctest::fixtures() / "excel" / "estaciones.csv", ".xls"), db::Error);
  EXPECT_THROW(db::openSource(srctest::fixtures() / "excel" / "README.md", ".doc"), db::Error);
}

}  // namespace
