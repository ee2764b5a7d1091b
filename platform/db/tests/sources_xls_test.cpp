// Workbooks through freexl: sheet names with "$", accented text, number columns, against the CSV
// twin written by the same tool that wrote the workbook.
#include <gtest/gtest.h>

#include "platform/db/sources/sources.hpp"
#include "platform/db/sources/table_source.hpp"
#include "platform/base/testing/tempdir.hpp"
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

// The fixture workbook with the DIMENSION record of its first sheet (record 0x0200, 14 bytes:
// first row, row after the last, first column, column after the last) claiming another size.
std::string withDimension(unsigned rowsAfterLast, unsigned short colsAfterLast) {
  std::string b = srctest::readAll(srctest::fixtures() / "excel" / "estaciones.xls");
  const std::string head("\x00\x02\x0E\x00", 4);
  std::size_t at = b.find(head);
  if (at == std::string::npos) return {};
  for (int i = 0; i < 4; ++i) b[at + 8 + std::size_t(i)] = char((rowsAfterLast >> (8 * i)) & 0xFF);
  b[at + 14] = char(colsAfterLast & 0xFF);
  b[at + 15] = char(colsAfterLast >> 8);
  return b;
}

TEST(XlsSource, ClaimedSizesBeyondTheFormatAreRefusedNamingTheSheet) {
  if (!std::filesystem::exists(srctest::fixtures() / "excel" / "estaciones.xls")) GTEST_SKIP() << "fixtures missing";
  testsupport::TempDir tmp;
  struct Case {
    unsigned rows;
    unsigned short cols;
    const char* named;
  } cases[] = {
      {9, 300, "Estaciones"},          // more columns than a sheet holds
      {70000, 17, "Estaciones"},       // more rows than a sheet holds
      {721000000, 17, "ancho.xls"},    // the library drops every sheet: said, not an empty workbook
  };
  for (const Case& c : cases) {
    auto file = tmp / "ancho.xls";
    std::string bytes = withDimension(c.rows, c.cols);
    ASSERT_FALSE(bytes.empty());
    testsupport::writeAll(file, bytes);
    try {
      db::Database d = db::sources::openXls(file);
      ADD_FAILURE() << c.rows << " x " << c.cols << " opened with " << d.tables().size() << " tables";
    } catch (const db::Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
    }
  }
}

TEST(XlsSource, AClaimedRangeLargerThanTheCellsGivesTheRowsThatHoldCells) {
  if (!std::filesystem::exists(srctest::fixtures() / "excel" / "estaciones.xls")) GTEST_SKIP() << "fixtures missing";
  testsupport::TempDir tmp;
  auto file = tmp / "largo.xls";
  testsupport::writeAll(file, withDimension(65536, 40));
  db::Database d = db::sources::openXls(file);
  auto oracle = srctest::readDelimited(srctest::readAll(srctest::fixtures() / "excel" / "estaciones.csv"), ',');
  EXPECT_EQ(std::size_t(d.rowCount("Estaciones$")) + 1, oracle.size());
  EXPECT_EQ(d.columns("Estaciones$").size(), 40u);  // the empty columns claimed are named F<n>
  EXPECT_EQ(d.columns("Estaciones$")[39].name, "F40");
}

}  // namespace
