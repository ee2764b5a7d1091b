// A table of a SQLite file may carry column types of any text (SQLite keeps `a 'INT) --'` as the
// type "INT) --"). Splitting a field of such a table copies those columns: their type texts must
// not become SQL of their own, and every column and value arrives in the new table.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/base/testing/tempdir.hpp"
#include "platform/db/testing/foreign_file.hpp"
#include "platform/db/database.hpp"
#include "tabletools/field_split.hpp"

namespace {

namespace fs = std::filesystem;

class SafetyFieldSplit : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = dir_ / "hostile.mdb";
    ASSERT_EQ(testsupport::writeWithSqlite(file_,
                                           "CREATE TABLE t (id 'INTEGER) --', fecha TEXT, extra 'INT, evil TEXT', z INTEGER);"
                                           "INSERT INTO t VALUES (1, '12/05/2001', 7, 9);"),
              "");
  }
  testsupport::TempDir dir_{"tabletools_safety_"};
  fs::path file_;
};

TEST_F(SafetyFieldSplit, HostileColumnTypesAreCopiedAsTypes) {
  db::Database d = db::open(file_);
  tabletools::FieldSplit rq;
  rq.table = "t";
  rq.field = "fecha";
  rq.newTable = "partes";
  rq.mode = tabletools::SplitMode::Separator;
  rq.subfields = {{"D", 1, 1, "/"}, {"M", 1, 1, "/"}};
  auto r = tabletools::splitField(d, rq);
  EXPECT_EQ(r.rows, 1);
  std::vector<std::string> names;
  for (const auto& c : d.columns("partes")) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"id", "fecha", "D", "M", "extra", "z"}));
  EXPECT_EQ(d.columns("partes")[4].declaredType, "INT, evil TEXT");
  EXPECT_EQ(d.scalar("SELECT \"z\" FROM \"partes\"").integer(), 9);
  EXPECT_EQ(d.scalar("SELECT \"M\" FROM \"partes\"").toText(), "05");
}

}  // namespace
