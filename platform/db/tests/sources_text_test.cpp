// Delimited text files: the text driver's table names, type guessing from all rows, Schema.ini.
#include <gtest/gtest.h>

#include "platform/db/sources/table_source.hpp"
#include "sources_helpers.hpp"
#include "platform/base/testing/tempdir.hpp"

namespace {

using testsupport::TempDir;
using testsupport::writeAll;

TEST(TextSource, TableNameAndGuessedTypes) {
  TempDir tmp;
  auto file = tmp / "est.csv";
  writeAll(file,
        "Clave,Nombre,Lat.,Alt,Mix\r\n"
        "1,\"Presa, Norte\",19.5,1200,a\r\n"
        "\r\n"
        "2,\"Dice \"\"hola\"\"\",-20,,3\r\n"
        "3,Ojo,19,1300.5,x");
  EXPECT_EQ(db::sourceTableName(file), "est#csv");
  EXPECT_EQ(db::sourceTableName(tmp / "est.txt"), "est#txt");
  db::Database d = db::openSource(file, ".csv");
  ASSERT_EQ(d.tables(), std::vector<std::string>{"est#csv"});
  auto cols = d.columns("est#csv");
  ASSERT_EQ(cols.size(), 5u);
  EXPECT_EQ(cols[2].name, "Lat#");  // Jet could not hold "." in a name
  EXPECT_EQ(cols[0].typeWord, "integer");
  EXPECT_EQ(cols[1].typeWord, "string");
  EXPECT_EQ(cols[2].typeWord, "real");
  EXPECT_EQ(cols[3].typeWord, "real");
  EXPECT_EQ(cols[4].typeWord, "string");  // a column of mixed cells stays whole as text
  auto rows = srctest::readAll(d, "est#csv");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][1].toText(), "Presa, Norte");
  EXPECT_EQ(rows[1][1].toText(), "Dice \"hola\"");
  EXPECT_TRUE(rows[1][3].isNull());
  EXPECT_EQ(rows[1][4].toText(), "3");
  EXPECT_DOUBLE_EQ(rows[2][3].real(), 1300.5);
}

TEST(TextSource, SchemaIniGovernsTheFile) {
  TempDir tmp;
  writeAll(tmp / "schema.INI",
        "[otro.txt]\nFormat=TabDelimited\n"
        "[~$~XYZ.txt]\nColNameHeader=False\nCharacterSet=ANSI\nFormat=Delimited( )\nNumberDigits=6\n"
        "Col1=LngDcm Float\nCol2=LttDcm Float\nCol3=\"Id punto\" Integer\nCol4=Nombre Text Width 30\n");
  auto file = tmp / "~$~XYZ.txt";
  writeAll(file, "-99.510000 19.250000 7 Poblaci\xF3n\n1.5 2.5 8 x\n");
  db::Database d = db::openSource(file, ".txt");
  const std::string t = "~$~XYZ#txt";
  auto cols = d.columns(t);
  ASSERT_EQ(cols.size(), 4u);
  EXPECT_EQ(cols[0].name, "LngDcm");
  EXPECT_EQ(cols[0].declaredType, "DOUBLE");
  EXPECT_EQ(cols[2].name, "Id punto");
  EXPECT_EQ(cols[2].declaredType, "INTEGER");
  EXPECT_EQ(cols[3].declaredType, "TEXT(30)");
  auto rows = srctest::readAll(d, t);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_DOUBLE_EQ(rows[0][0].real(), -99.51);
  EXPECT_EQ(rows[0][2].integer(), 7);
  EXPECT_EQ(rows[0][3].toText(), "Población");
}

TEST(TextSource, SemicolonFilesWithDecimalComma) {
  TempDir tmp;
  auto file = tmp / "lluvia.txt";
  writeAll(file, "Estaci\xF3n;Valor\n1;12,5\n2;3\n");
  db::Database d = db::openSource(file, ".txt");
  auto cols = d.columns("lluvia#txt");
  ASSERT_EQ(cols.size(), 2u);
  EXPECT_EQ(cols[0].name, "Estación");  // not UTF-8: read as Windows-1252
  EXPECT_EQ(cols[1].typeWord, "real");
  EXPECT_DOUBLE_EQ(d.scalar("SELECT \"Valor\" FROM \"lluvia#txt\" WHERE \"Estación\" = 1").real(), 12.5);
}

TEST(TextSource, CallerNamesTheTableAndRepeatedNamesAreKeptApart) {
  TempDir tmp;
  auto file = tmp / "est.csv";
  writeAll(file, "a,A,,b\n1,2,3,4\n");
  db::Database d = db::openSource(file, ".csv", "est");
  auto cols = d.columns("est");
  ASSERT_EQ(cols.size(), 4u);
  EXPECT_EQ(cols[1].name, "A_1");
  EXPECT_EQ(cols[2].name, "F3");
}

TEST(TextSource, SourceIsReadOnlyButTakesSessionTables) {
  TempDir tmp;
  auto file = tmp / "est.csv";
  writeAll(file, "a\n1\n");
  db::Database d = db::openSource(file, ".csv");
  EXPECT_THROW(d.exec("DELETE FROM \"est#csv\""), db::Error);
  d.exec("CREATE TEMP TABLE \"nueva\" AS SELECT * FROM \"est#csv\"");
  EXPECT_EQ(d.tables(), (std::vector<std::string>{"est#csv", "nueva"}));
  EXPECT_EQ(srctest::readAll(file), "a\n1\n");
}

}  // namespace
