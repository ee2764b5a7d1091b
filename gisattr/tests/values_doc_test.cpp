// Values documentation (.adc) of tables and values files (.avl) of one column, on real SQLite files.
#include <algorithm>
#include <string>
#include <vector>

#include "gisattr/gisattr.hpp"
#include "gisattr/tests/fixture.hpp"

namespace gisattr_test {
namespace {

using Lines = std::vector<std::string>;

// The twelve lines of one field as the values documentation lays them out.
Lines fieldBlock(const std::string& label, const std::string& type, const std::string& mn, const std::string& mx) {
  return {label,           "data type   : " + type,  "format      : 0",      "min. value  : " + mn,
          "max. value  : " + mx, "display min : " + mn, "display max : " + mx, "value units : value",
          "value error : unknown", "flag value  : none", "flag def'n  : na",  "legend cats : 0"};
}

Lines join(std::initializer_list<Lines> parts) {
  Lines out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class CreateAdcTest : public GisFolders {};

TEST_F(CreateAdcTest, DocumentsEveryColumnOfTheTable) {
  makeDatabase(W() + "base.mdb", {"CREATE TABLE T (ID INTEGER, NAME TEXT(50) COLLATE NOCASE, P DOUBLE)",
                                  "INSERT INTO T VALUES (1, 'a', 0.5), (7, 'b', 2.25), (3, NULL, -1.125)"});
  gisattr::CreateAdc("base", "T");

  const std::string adc = W() + "base!T.adc";
  const Lines expected = join({{"file format : IDRISI Values A.1", "file title  : Database: " + W() + "base.mdb; Table: T",
                                "file type   : Access", "records     : 3", "fields      : 3"},
                               fieldBlock("field 0     : ID", "integer", "1", "7"),
                               fieldBlock("field 1     : NAME", "string", "na", "na"),
                               fieldBlock("field 2     : P", "real", "-1.125", "2.25")});
  ASSERT_EQ(expected.size(), 41u);
  EXPECT_EQ(lines(adc), expected);
  const std::string raw = bytes(adc);
  EXPECT_EQ(raw.substr(raw.size() - 2), "\r\n");
  EXPECT_EQ(std::count(raw.begin(), raw.end(), '\n'), 41);
}

TEST_F(CreateAdcTest, ThirteenFieldsAndTheirTypeWords) {
  makeDatabase(W() + "wide.mdb",
               {"CREATE TABLE W (c0 INTEGER, c1 SMALLINT, c2 REAL, c3 DOUBLE, c4 CHAR(5), c5 TEXT(255), "
                "c6 TINYINT, c7 LONGTEXT, c8 DATETIME, c9 CURRENCY, c10 BIT, c11 BLOB, c12 DOUBLE)",
                "INSERT INTO W (c0, c1, c2, c3, c12) VALUES (-4, 2, 0.1, 1E20, NULL)"});
  gisattr::CreateAdc(W() + "wide.mdb", "W");
  const Lines got = lines(W() + "wide!W.adc");
  ASSERT_EQ(got.size(), 5u + 13u * 12u);
  EXPECT_EQ(got[4], "fields      : 13");
  const char* words[] = {"integer", "integer", "real", "real", "string", "string", "unknown",
                         "unknown", "unknown", "unknown", "unknown", "unknown", "real"};
  for (int i = 0; i < 13; ++i) EXPECT_EQ(got[5 + 12 * i + 1], std::string("data type   : ") + words[i]) << i;
  EXPECT_EQ(got[5 + 12 * 12], "field 12    : c12");
  EXPECT_EQ(got[5 + 12 * 2 + 3], "min. value  : 0.1");
  EXPECT_EQ(got[5 + 12 * 3 + 4], "max. value  : 1E20");  // general format, "." whatever the locale
  EXPECT_EQ(got[5 + 12 * 12 + 3], "min. value  : na");   // a numeric column without any value
}

// Only numbers give a numeric column's range: a stray text or blob (possible in SQLite) is passed
// over, a column of texts alone has none; a table of hundreds of numeric columns is read in parts.
TEST_F(CreateAdcTest, RangesPassOverStrayTextsAndCoverEveryColumnOfAWideTable) {
  makeDatabase(W() + "stray.mdb", {"CREATE TABLE S (a DOUBLE, b INTEGER, c DOUBLE, d INTEGER)",
                                   "INSERT INTO S VALUES (2.5, 'x', 'zz', 4), (-1, 3, NULL, X'00'), "
                                   "(NULL, 9, 'a', 1), (7, -2, NULL, 2)"});
  gisattr::CreateAdc(W() + "stray.mdb", "S");
  const Lines got = lines(W() + "stray!S.adc");
  ASSERT_EQ(got.size(), 5u + 4u * 12u);
  const std::pair<const char*, const char*> ranges[] = {{"-1", "7"}, {"-2", "9"}, {"na", "na"}, {"1", "4"}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(got[5 + 12 * i + 3], std::string("min. value  : ") + ranges[i].first) << i;
    EXPECT_EQ(got[5 + 12 * i + 4], std::string("max. value  : ") + ranges[i].second) << i;
  }
  // 900 columns: column k holds k and -k, and a text in the last row of every tenth.
  std::string create = "CREATE TABLE Wd (", one = "INSERT INTO Wd VALUES (", two = one, three = one;
  for (int k = 0; k < 900; ++k) {
    const std::string sep = k ? ", " : "";
    create += sep + "k" + std::to_string(k) + (k % 2 ? " INTEGER" : " DOUBLE");
    one += sep + std::to_string(k);
    two += sep + std::to_string(-k);
    three += sep + (k % 10 ? "NULL" : "'t'");
  }
  makeDatabase(W() + "wide2.mdb", {create + ")", one + ")", two + ")", three + ")"});
  gisattr::CreateAdc(W() + "wide2.mdb", "Wd");
  const Lines wide = lines(W() + "wide2!Wd.adc");
  ASSERT_EQ(wide.size(), 5u + 900u * 12u);
  for (int k = 0; k < 900; ++k) {
    EXPECT_EQ(wide[5 + 12 * k + 3], "min. value  : " + std::to_string(-k)) << k;
    EXPECT_EQ(wide[5 + 12 * k + 4], "max. value  : " + std::to_string(k)) << k;
  }
}

TEST_F(CreateAdcTest, NothingWithoutDatabaseOrTable) {
  makeDatabase(W() + "base.mdb", {"CREATE TABLE T (ID INTEGER)"});
  EXPECT_NO_THROW(gisattr::CreateAdc("base", "Missing"));
  EXPECT_NO_THROW(gisattr::CreateAdc("nowhere", "T"));
  EXPECT_NO_THROW(gisattr::CreateAdc(T() + "none/base.mdb", "T"));
  for (const auto& e : fs::directory_iterator(W())) EXPECT_EQ(e.path().filename(), "base.mdb");
}

class CreateAvlTest : public GisFolders {};

TEST_F(CreateAvlTest, TemporaryNameAfterTheValueField) {
  makeDatabase(W() + "base.mdb", {"CREATE TABLE [Ene tbl] (ClvRgn INTEGER, Ene DOUBLE)",
                                  "INSERT INTO [Ene tbl] VALUES (1, 12.5), (2, -0.25), (5, NULL), (3, 1234567.123456)"});
  // What a user keeps in the working folder is none of this export's business.
  touch(W() + "Schema.ini", "[mine.txt]\r\nColNameHeader=True\r\n");
  touch(W() + "Ene.txt", "left over");

  gisattr::CreateAvl("base", "Ene tbl", "ClvRgn", "Ene", "~$~");

  EXPECT_EQ(lines(W() + "~$~Ene.avl"), (Lines{"1 12.5000", "2 -0.2500", "5 ", "3 1234567.1235"}));
  const Lines expected = join({{"file format : IDRISI Values A.1",
                                "file title  : Database: " + W() + "base.mdb; Table: Ene tbl; Field: Ene",
                                "file type   : ascii", "records     : 4", "fields      : 2"},
                               fieldBlock("field 0     : ClvRgn", "integer", "1", "5"),
                               fieldBlock("field 1     : Ene", "real", "-0.25", "1234567.123456")});
  EXPECT_EQ(lines(W() + "~$~Ene.adc"), expected);
  EXPECT_EQ(bytes(W() + "Schema.ini"), "[mine.txt]\r\nColNameHeader=True\r\n");
  EXPECT_EQ(bytes(W() + "Ene.txt"), "left over");
  EXPECT_FALSE(fs::exists(W() + "~$~.avl"));
}

TEST_F(CreateAvlTest, HundredTwentyRecordsReplaceTheOldFile) {
  db::Database d = makeDatabase(R1() + "zones.mdb", {"CREATE TABLE Z (Id INTEGER, V DOUBLE)"});
  {
    db::Transaction t = d.transaction();
    for (int i = 1; i <= 120; ++i) d.exec("INSERT INTO Z VALUES (?1, ?2)", {i, i / 2.0});
    t.commit();
  }
  touch(W() + "out.avl", "old\r\nfile\r\n");
  touch(W() + "OUT.ADC", "another spelling of the old documentation");

  gisattr::CreateAvl("zones", "Z", "Id", "V", "out");

  Lines expected;
  for (int i = 1; i <= 120; ++i) expected.push_back(std::to_string(i) + " " + std::to_string(i / 2) + (i % 2 ? ".5000" : ".0000"));
  EXPECT_EQ(lines(W() + "out.avl"), expected);
  const Lines adc = lines(W() + "out.adc");
  ASSERT_EQ(adc.size(), 29u);
  EXPECT_EQ(adc[1], "file title  : Database: " + R1() + "zones.mdb; Table: Z; Field: V");
  EXPECT_EQ(adc[3], "records     : 120");
  EXPECT_EQ(adc[4], "fields      : 2");
  EXPECT_EQ(adc[5], "field 0     : Id");
  EXPECT_EQ(adc[17], "field 1     : V");
  EXPECT_EQ(adc[20], "min. value  : 0.5");
  EXPECT_EQ(adc[21], "max. value  : 60");
  EXPECT_FALSE(fs::exists(W() + "OUT.ADC"));
}

TEST_F(CreateAvlTest, TextAndRealIdentifiers) {
  makeDatabase(W() + "st.mdb", {"CREATE TABLE S (Code DOUBLE, Name TEXT(20) COLLATE NOCASE)",
                                "INSERT INTO S VALUES (12, 'Río \"Alto\"'), (3.5, 'b')"});
  gisattr::CreateAvl(W() + "st.mdb", "s", "code", "Name", "names");
  EXPECT_EQ(lines(W() + "names.avl"), (Lines{"12.0000 \"Río \"\"Alto\"\"\"", "3.5000 \"b\""}));
  EXPECT_EQ(lines(W() + "names.adc")[17 + 1], "data type   : string");
}

TEST_F(CreateAvlTest, UnresolvedDatabaseOrFieldIsAnError) {
  makeDatabase(W() + "base.mdb", {"CREATE TABLE T (ID INTEGER, V DOUBLE)"});
  try {
    gisattr::CreateAvl("nowhere", "T", "ID", "V", "out");
    FAIL() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("nowhere"), std::string::npos) << e.what();
  }
  try {
    gisattr::CreateAvl("base", "T", "ID", "Rain", "out");
    FAIL() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("Rain"), std::string::npos) << e.what();
  }
  EXPECT_THROW(gisattr::CreateAvl("base", "Other", "ID", "V", "out"), std::exception);
  EXPECT_FALSE(fs::exists(W() + "out.avl"));
  EXPECT_FALSE(fs::exists(W() + "out.adc"));
}

TEST_F(CreateAvlTest, NamesThatWouldLeaveTheFolderAreRefused) {
  makeDatabase(W() + "base.mdb", {"CREATE TABLE \"up/../T\" (ID INTEGER, \"a/b\" DOUBLE)"});
  EXPECT_THROW(gisattr::CreateAvl("base", "up/../T", "ID", "a/b", "~$~"), std::runtime_error);
  EXPECT_THROW(gisattr::CreateAdc("base", "up/../T"), std::runtime_error);
  EXPECT_FALSE(fs::exists(W() + "~$~a"));
  EXPECT_FALSE(fs::exists(W() + "base!up"));
}

}  // namespace
}  // namespace gisattr_test
