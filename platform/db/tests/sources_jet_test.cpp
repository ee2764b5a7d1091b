// Access files read through mdbtools, checked value by value against mdb-export, the mdbtools
// command-line exporter, and the types against what Access calls them.
#include <gtest/gtest.h>

#include "platform/db/sources/table_source.hpp"
#include "sources_helpers.hpp"
#include "platform/base/testing/tempdir.hpp"

namespace {

using testsupport::TempDir;

std::filesystem::path nwind() { return srctest::fixtures() / "access" / "nwind.mdb"; }

void compareWithExport(const std::filesystem::path& file, const std::string& table) {
  db::Database d = db::openSource(file, ".mdb");
  // Unquoted fields, tab between fields and an ASCII record separator between rows: some addresses
  // hold line ends.
  std::string text = srctest::run("mdb-export -T '%Y-%m-%d %H:%M:%S' -Q -d '\\t' -R '\x1e' '" +
                                  file.string() + "' '" + table + "'");
  auto oracle = srctest::splitRecords(text, '\x1e', '\t');
  ASSERT_FALSE(oracle.empty()) << table;
  auto cols = d.columns(table);
  ASSERT_EQ(cols.size(), oracle[0].size()) << table;
  for (std::size_t c = 0; c < cols.size(); ++c) EXPECT_EQ(cols[c].name, oracle[0][c]);
  auto rows = srctest::readAll(d, table);
  ASSERT_EQ(rows.size() + 1, oracle.size()) << table;
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < cols.size(); ++c)
      srctest::expectCell(rows[r][c], c < oracle[r + 1].size() ? oracle[r + 1][c] : "",
                          cols[c].declaredType, table + " row " + std::to_string(r + 1) + " " + cols[c].name);
}

TEST(JetSource, TablesListedWithoutSystemTables) {
  if (!std::filesystem::exists(nwind())) GTEST_SKIP() << "fixtures missing";
  db::Database d = db::openSource(nwind(), ".MDB");
  EXPECT_TRUE(d.isImage());
  std::vector<std::string> expected = {"Categories", "Customers", "Employees", "Order Details", "Orders",
                                       "Products", "Shippers", "Suppliers", "Umsätze"};
  EXPECT_EQ(d.tables(), expected);
}

TEST(JetSource, TypeWordsFollowAccessTypes) {
  if (!std::filesystem::exists(nwind())) GTEST_SKIP() << "fixtures missing";
  db::Database d = db::openSource(nwind(), ".mdb");
  auto cols = d.columns("Products");
  auto typeOf = [&](const std::string& n) {
    for (auto& c : cols)
      if (c.name == n) return c.declaredType;
    return std::string("?");
  };
  EXPECT_EQ(typeOf("ProductName"), "TEXT(40)");
  EXPECT_EQ(db::typeWord(typeOf("ProductName")), "string");
  EXPECT_EQ(typeOf("UnitsInStock"), "SMALLINT");  // Access "Integer" is 16-bit
  EXPECT_EQ(db::typeWord(typeOf("UnitsInStock")), "integer");
  EXPECT_EQ(typeOf("UnitPrice"), "CURRENCY");
  EXPECT_EQ(typeOf("Discontinued"), "BIT");
  EXPECT_EQ(db::typeWord(typeOf("SupplierID")), "integer");
}

TEST(JetSource, ValuesMatchMdbExport) {
  if (!std::filesystem::exists(nwind())) GTEST_SKIP() << "fixtures missing";
  for (const char* t : {"Products", "Orders", "Customers", "Shippers", "Order Details"})
    compareWithExport(nwind(), t);
}

TEST(JetSource, DatesAsIsoText) {
  auto file = srctest::fixtures() / "access" / "DateTestDatabase.mdb";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "fixtures missing";
  db::Database d = db::openSource(file, ".mdb");
  ASSERT_EQ(d.tables(), std::vector<std::string>{"DateTest"});
  EXPECT_EQ(d.scalar("SELECT \"DateTimeCol\" FROM \"DateTest\" WHERE \"IDCol\" = 1").toText(),
            "2021-12-02 00:00:00");
  EXPECT_EQ(d.scalar("SELECT \"ShortTextCol\" FROM \"DateTest\" WHERE \"IDCol\" = 6").toText(), "No new line");
  EXPECT_EQ(db::typeWord(d.columns("DateTest")[1].declaredType), "unknown");
}

TEST(JetSource, WritesAreRefusedWithAClearMessage) {
  if (!std::filesystem::exists(nwind())) GTEST_SKIP() << "fixtures missing";
  db::Database d = db::open(nwind());
  try {
    d.exec("DELETE FROM \"Products\"");
    FAIL() << "write allowed";
  } catch (const db::Error& e) {
    EXPECT_NE(std::string(e.what()).find("es un archivo de Access: solo se puede leer"), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(d.rowCount("Products"), 77);
  // A table of the session's own goes to temp and is listed with the others.
  d.exec("CREATE TEMP TABLE \"Split\" (\"a\" INTEGER)");
  EXPECT_TRUE(d.findTable("split"));
}

TEST(JetSource, CopiesIntoAnAttachedSQLiteFile) {
  if (!std::filesystem::exists(nwind())) GTEST_SKIP() << "fixtures missing";
  TempDir tmp;
  db::create(tmp / "out.mdb");
  db::Database d = db::openSource(nwind(), ".mdb");
  {
    auto out = d.attach(tmp / "out.mdb");
    d.exec("CREATE TABLE out.\"S\" AS SELECT * FROM \"Shippers\"");
  }
  db::Database o = db::open(tmp / "out.mdb");
  EXPECT_EQ(o.rowCount("S"), 3);
}

}  // namespace
