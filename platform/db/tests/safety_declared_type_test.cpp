// A user's file may declare any text as a column type (SQLite removes the quotes of
// `a 'INT, evil TEXT'` and keeps the text inside). Copying or rebuilding such a table must keep
// its columns as they are: the type text read from the file never becomes SQL of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/base/testing/tempdir.hpp"
#include "platform/db/testing/foreign_file.hpp"
#include "platform/db/database.hpp"
#include "platform/db/ddl.hpp"

namespace {

namespace fs = std::filesystem;

class SafetyDeclaredType : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = dir_ / "hostile.mdb";
    // Written with SQLite itself, as a file from elsewhere would be.
    ASSERT_EQ(testsupport::writeWithSqlite(file_,
                                           "CREATE TABLE t (a 'INT, evil TEXT', b 'INTEGER) --', c INTEGER);"
                                           "INSERT INTO t VALUES (1, 2, 3);"),
              "");
  }

  static std::vector<std::string> names(const db::Database& d, std::string_view table) {
    std::vector<std::string> out;
    for (const auto& c : d.columns(table)) out.push_back(c.name);
    return out;
  }

  testsupport::TempDir dir_{"platform_db_safety_"};
  fs::path file_;
};

TEST_F(SafetyDeclaredType, FileKeepsTheTypeTextsInsideTheQuotes) {
  // The premise of the tests below: the stored type is the bare text.
  db::Database d = db::open(file_);
  auto cols = d.columns("t");
  ASSERT_EQ(cols.size(), 3u);
  EXPECT_EQ(cols[0].declaredType, "INT, evil TEXT");
  EXPECT_EQ(cols[1].declaredType, "INTEGER) --");
}

TEST_F(SafetyDeclaredType, SelectIntoKeepsColumnsAndTypes) {
  db::Database d = db::open(file_);
  db::selectInto(d, "copy", "SELECT * FROM \"t\" ORDER BY rowid");
  EXPECT_EQ(names(d, "copy"), (std::vector<std::string>{"a", "b", "c"}));
  auto cols = d.columns("copy");
  // Same text, so the same affinity as the source column.
  EXPECT_EQ(cols[0].declaredType, "INT, evil TEXT");
  EXPECT_EQ(cols[1].declaredType, "INTEGER) --");
  EXPECT_EQ(d.rowCount("copy"), 1);
  EXPECT_EQ(d.scalar("SELECT b FROM \"copy\"").integer(), 2);
}

TEST_F(SafetyDeclaredType, AlterColumnTypeKeepsTheOtherColumns) {
  db::Database d = db::open(file_);
  db::alterColumnType(d, "t", "c", "Float");
  EXPECT_EQ(names(d, "t"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(d.columns("t")[0].declaredType, "INT, evil TEXT");
  EXPECT_EQ(d.scalar("SELECT a + b + c FROM \"t\"").number(), 6.0);
}

TEST(SafetyTypeClause, PlainTypesStandAsWritten) {
  for (const char* t : {"INTEGER", "DOUBLE", "TEXT(255) COLLATE NOCASE", "CHAR (5)", "DECIMAL(10, 2)",
                        "unsigned big int", "NUMERIC(-3,+4)", "VARCHAR2(10)"})
    EXPECT_EQ(db::typeClause(t), t) << t;
  EXPECT_EQ(db::typeClause(""), "");
  // Anything else is one quoted name, which SQLite stores as the text between the quotes.
  EXPECT_EQ(db::typeClause("INT, evil TEXT"), "\"INT, evil TEXT\"");
  EXPECT_EQ(db::typeClause("INT) --"), "\"INT) --\"");
  EXPECT_EQ(db::typeClause("INT /* x */"), "\"INT /* x */\"");
  EXPECT_EQ(db::typeClause("TEXT COLLATE NOCASE, x"), "\"TEXT COLLATE NOCASE, x\"");
}

}  // namespace
