// Delimited text files: the text driver's table names, type guessing from all rows, Schema.ini.
#include <gtest/gtest.h>

#include "platform/db/sources/sources.hpp"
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

TEST(TextSource, QuotedFieldsHoldLineEndsDelimitersAndQuotes) {
  TempDir tmp;
  auto file = tmp / "q.csv";
  // A quoted field across a CR LF, a doubled quote, text after a closing quote, blanks kept inside
  // quotes and trimmed outside, an empty quoted field (text) beside an empty one (NULL).
  writeAll(file, "a,b,c\r\n\"x\r\ny\",\"say \"\"no\"\"\",\"p\"q\r\n  \" s \" , t ,\"\"\r\n,,\n");
  db::Database d = db::openSource(file, ".csv");
  auto rows = srctest::readAll(d, "q#csv");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][0].toText(), "x\r\ny");
  EXPECT_EQ(rows[0][1].toText(), "say \"no\"");
  EXPECT_EQ(rows[0][2].toText(), "pq");
  EXPECT_EQ(rows[1][0].toText(), " s  ");
  EXPECT_EQ(rows[1][1].toText(), "t");
  ASSERT_TRUE(rows[1][2].isText());
  EXPECT_EQ(rows[1][2].text(), "");
  EXPECT_TRUE(rows[2][0].isNull());
  EXPECT_TRUE(rows[2][2].isNull());
}

TEST(TextSource, RepeatedNamesAreNumberedInOneSweep) {
  TempDir tmp;
  // Names equal under case folding, a header name that a suffix would have made, and many repeats:
  // each repeat takes the smallest free suffix.
  auto file = tmp / "n.csv";
  writeAll(file, "a,A,a_1,Año,AÑO,a\n1,2,3,4,5,6\n");
  db::Database d = db::openSource(file, ".csv");
  std::vector<std::string> names;
  for (const auto& c : d.columns("n#csv")) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "A_1", "a_1_1", "Año", "AÑO_1", "a_2"}));

  std::string header;
  for (int i = 0; i < 2000; ++i) header += i ? ",a" : "a";
  auto wide = tmp / "w.csv";
  writeAll(wide, header + "\n");
  db::Database w = db::openSource(wide, ".csv");
  auto cols = w.columns("w#csv");
  ASSERT_EQ(cols.size(), 2000u);
  EXPECT_EQ(cols[1].name, "a_1");
  EXPECT_EQ(cols[1999].name, "a_1999");
}

TEST(TextSource, MoreColumnsThanATableHoldsAreRefusedNamingTheFile) {
  TempDir tmp;
  std::string header;
  for (int i = 0; i < 3000; ++i) header += i ? ",a" : "a";
  auto file = tmp / "ancho.csv";
  writeAll(file, header + "\n1\n");
  try {
    db::openSource(file, ".csv");
    FAIL() << "opened";
  } catch (const db::Error& e) {
    EXPECT_NE(std::string(e.what()).find("ancho.csv"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("3000"), std::string::npos) << e.what();
  }
  // Without a header the widest line decides.
  writeAll(tmp / "Schema.ini", "[sin.csv]\nColNameHeader=False\n");
  auto bare = tmp / "sin.csv";
  writeAll(bare, "1,2\n" + header + "\n");
  EXPECT_THROW(db::openSource(bare, ".csv"), db::Error);
}

TEST(TextSource, StatedIntegerTypesKeepOnlyValuesTheyHold) {
  TempDir tmp;
  writeAll(tmp / "Schema.ini",
           "[v.csv]\nColNameHeader=True\nCol1=L Long\nCol2=S Short\nCol3=B Byte\nCol4=D Double\n");
  auto file = tmp / "v.csv";
  writeAll(file,
           "L,S,B,D\n"
           "2147483647,-32768,255,1e300\n"
           "1e300,70000,-1,x\n"
           "2147483648,32768,256,2.5\n"
           "2.5,3.0,0,-0\n"
           "-2147483648,abc,12,7\n");
  std::vector<std::string> warnings;
  db::Database d = db::openSource(file, ".csv", {}, &warnings);
  auto rows = srctest::readAll(d, "v#csv");
  ASSERT_EQ(rows.size(), 5u);
  const std::vector<std::vector<db::Value>> expected = {
      {2147483647, -32768, 255, 1e300},
      {nullptr, nullptr, nullptr, nullptr},
      {nullptr, nullptr, nullptr, 2.5},
      {nullptr, 3, 0, 0.0},
      {-2147483648LL, nullptr, 12, 7.0},
  };
  for (std::size_t r = 0; r < rows.size(); ++r) EXPECT_EQ(rows[r], expected[r]) << r;
  auto has = [&](const std::string& a, const std::string& b) {
    for (const auto& w : warnings)
      if (w.find(a) != std::string::npos && w.find(b) != std::string::npos && w.find("v.csv") != std::string::npos)
        return true;
    return false;
  };
  EXPECT_TRUE(has("campo L,", "3 valores")) << (warnings.empty() ? "" : warnings[0]);
  EXPECT_TRUE(has("campo S,", "3 valores"));
  EXPECT_TRUE(has("campo B,", "2 valores"));
  EXPECT_TRUE(has("campo D,", "1 valor que no es un número"));
  EXPECT_EQ(warnings.size(), 4u);
}

TEST(TextSource, AFileWithoutColumnsIsAnErrorNamingIt) {
  TempDir tmp;
  for (const char* text : {"", "\r\n\r\n", "   \n"}) {
    auto file = tmp / "vacio.csv";
    writeAll(file, text);
    try {
      db::sources::openText(file, "vacio#csv");
      ADD_FAILURE() << "opened";
    } catch (const db::Error& e) {
      EXPECT_NE(std::string(e.what()).find("vacio.csv"), std::string::npos) << e.what();
    }
  }
}

// A binary file under a text name (a workbook or database renamed ".csv") is refused as such,
// named, rather than read into column names holding NUL characters.
TEST(TextSource, ABinaryFileIsNotATextTable) {
  TempDir tmp;
  auto file = tmp / "datos.csv";
  writeAll(file, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0\0,X,Y\r\n1,2,3\r\n", 25));
  try {
    db::sources::openText(file, "datos#csv");
    ADD_FAILURE() << "opened";
  } catch (const db::Error& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("datos.csv"), std::string::npos) << what;
    EXPECT_NE(what.find("no es una tabla de texto"), std::string::npos) << what;
  }
}

// A program's own table read as written: the separator it is given, every field the text written
// (no type guessed nor stated), an empty field an empty text and a column the line does not reach
// NULL, as many columns as the longest line. The same file read as the user's table stays typed.
TEST(TextSource, AProgramsTableIsReadAsWritten) {
  TempDir tmp;
  // A Schema.ini that states another separator, no header and a type: the layout the program knows
  // wins; its character set still counts.
  writeAll(tmp / "Schema.ini",
           "[hid.dat]\nColNameHeader=False\nFormat=Delimited(|)\nCharacterSet=ANSI\nCol1=Est Long\n"
           "[hid.csv]\nColNameHeader=False\nFormat=Delimited(;)\nCol1=Est Long\n");
  const std::string text =
      "Estaci\xF3n;A\xF1o;Mes;D1\r\n"
      "007;1900; 3 ;1,3;;\"2,5\";n/d;1,300\r\n"
      "12;1900;3\r\n";
  writeAll(tmp / "hid.dat", text);
  std::vector<std::string> warnings;
  db::Database d = db::openDelimitedText(tmp / "hid.dat", db::TextLayout{';', true}, {}, &warnings);
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  ASSERT_EQ(d.tables(), std::vector<std::string>{"hid#dat"});
  const auto cols = d.columns("hid#dat");
  ASSERT_EQ(cols.size(), 8u);
  const std::vector<std::string> names = {"Estación", "Año", "Mes", "D1", "F5", "F6", "F7", "F8"};
  for (std::size_t c = 0; c < cols.size(); ++c) {
    EXPECT_EQ(cols[c].name, names[c]);
    EXPECT_EQ(cols[c].typeWord, "string") << c;
  }
  const auto rows = srctest::readAll(d, "hid#dat");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (std::vector<db::Value>{"007", "1900", "3", "1,3", "", "2,5", "n/d", "1,300"}));
  EXPECT_EQ(rows[1], (std::vector<db::Value>{"12", "1900", "3", nullptr, nullptr, nullptr, nullptr, nullptr}));

  // The same bytes as the user's table, as its Schema.ini says: no header, the stated type.
  writeAll(tmp / "hid.csv", text);
  db::Database typed = db::openSource(tmp / "hid.csv", ".csv");
  const auto typedRows = srctest::readAll(typed, "hid#csv");
  ASSERT_EQ(typedRows.size(), 3u);
  EXPECT_EQ(typedRows[1][0], db::Value(7));
  // Read as written too, each reading its own image of the one file.
  db::Database written = db::openDelimitedText(tmp / "hid.csv", db::TextLayout{';', true});
  EXPECT_EQ(srctest::readAll(written, "hid#csv")[0][0], db::Value("007"));
  EXPECT_EQ(srctest::readAll(db::openSource(tmp / "hid.csv", ".csv"), "hid#csv")[1][0], db::Value(7));

  // The separator given, not the sniffed one: a tab table read at its tabs, a blank one at its
  // blanks (two in a row an empty field).
  writeAll(tmp / "tab.txt", "a\tb\n1,5\t2\n");
  EXPECT_EQ(srctest::readAll(db::openDelimitedText(tmp / "tab.txt", db::TextLayout{'\t', true}), "tab#txt")[0],
            (std::vector<db::Value>{"1,5", "2"}));
  writeAll(tmp / "blancos.txt", "a b c\n1  2\n");
  EXPECT_EQ(srctest::readAll(db::openDelimitedText(tmp / "blancos.txt", db::TextLayout{' ', true}), "blancos#txt")[0],
            (std::vector<db::Value>{"1", "", "2"}));
}

// A text table's numbers are read by one convention per column: the one its values show, else the
// one the file shows by its other values, else the one it states (a Schema.ini's decimal symbol; a
// ";" table is read with decimal commas, a "," table with decimal points). A column that shows both
// conventions, or whose values read two ways with nothing to settle them, stays text for the one
// number reader to name.
TEST(TextSource, NumbersAreReadByTheConventionOfTheirColumnAndFile) {
  struct Case {
    const char* name;
    const char* text;
    const char* schema;  // "" for none
    db::Value first, second;  // the Pob field of the two rows
  } cases[] = {
      {"comma file: decimals and point groups", "Mun;Pob;Tasa\r\n1;1,300;12,5\r\n2;1.205;0,125\r\n", "",
       db::Value(1.3), db::Value(1205.0)},
      {"comma file shown by another column", "Mun;Pob;Tasa\r\n1;1,300;0,5\r\n2;10.121;3\r\n", "",
       db::Value(1.3), db::Value(10121.0)},
      {"semicolons with decimal points", "Mun;Pob;Tasa\r\n1;1.205;12.5\r\n2;8;0.5\r\n", "", db::Value(1.205),
       db::Value(8.0)},
      {"comma-delimited: comma groups", "Mun,Pob,Tasa\r\n1,\"10,121\",12.5\r\n2,1.205,3\r\n", "",
       db::Value(10121.0), db::Value(1.205)},
      {"a column settles against the file", "Mun;Pob;Tasa\r\n1;1.205;0,5\r\n2;2.5;3\r\n", "",
       db::Value(1.205), db::Value(2.5)},
      {"stated in a Schema.ini", "Mun;Pob\r\n1;1,300\r\n2;800\r\n", "Format=Delimited(;)\nDecimalSymbol=,\n",
       db::Value(1.3), db::Value(800.0)},
      {"the column shows both", "Mun;Pob;Tasa\r\n1;12,5;0,5\r\n2;0.5;3\r\n", "", db::Value("12,5"),
       db::Value("0.5")},
      {"nothing settles it", "Mun\tPob\r\n1\t1.205\r\n2\t800\r\n", "", db::Value("1.205"), db::Value("800")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    writeAll(tmp / "censo.csv", c.text);
    if (*c.schema) writeAll(tmp / "Schema.ini", std::string("[censo.csv]\n") + c.schema);
    const db::Database d = db::openSource(tmp / "censo.csv", ".csv");
    const auto rows = srctest::readAll(d, "censo#csv");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][1], c.first);
    EXPECT_EQ(rows[1][1], c.second);
  }
  // Where nothing settles a text, the reader says it reads either way.
  TempDir tmp;
  writeAll(tmp / "censo.txt", "Mun\tPob\r\n1\t1.205\r\n");
  const auto rows = srctest::readAll(db::openSource(tmp / "censo.txt", ".txt"), "censo#txt");
  EXPECT_TRUE(db::readNumber(rows[0][1]).ambiguous);
}

}  // namespace
