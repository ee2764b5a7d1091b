#include "platform/db/table_image.hpp"

#include <gtest/gtest.h>

#include "platform/base/testing/tempdir.hpp"

namespace {

using testsupport::TempDir;

std::vector<std::string> rowsOf(const db::Database& d, const std::string& table) {
  std::vector<std::string> out;
  db::Cursor c = d.query("SELECT * FROM " + db::quoteId(table) + " ORDER BY rowid");
  while (c.next()) {
    std::string line;
    for (int i = 0; i < c.columnCount(); ++i) line += (i ? "|" : "") + c.value(i).toText();
    out.push_back(line);
  }
  return out;
}

// The image keeps the table as it was when taken, in table order, under its stored name and with
// its columns' declared types, whatever is written to the file afterwards; the file's other tables
// stay out of it, and it takes no writes.
TEST(TableImage, KeepsTheTableAsItWasWhenTaken) {
  TempDir dir;
  {
    db::Database d = db::create(dir / "r.mdb");
    d.exec("CREATE TABLE \"Param\" (\"Id\" INTEGER, \"Area\" Float, \"Nombre\" TEXT)");
    d.exec("INSERT INTO \"Param\" VALUES (7, 2.5, 'alta'), (4, 10.25, NULL)");
    d.exec("CREATE TABLE \"Otra\" (x INTEGER)");
  }
  db::Database image = db::tableImage(dir / "r.mdb", "param");
  {
    db::Database d = db::open(dir / "r.mdb");
    d.exec("DROP TABLE \"Param\"");
    d.exec("CREATE TABLE \"Param\" (\"Id\" INTEGER)");
    d.exec("INSERT INTO \"Param\" VALUES (1)");
  }
  EXPECT_TRUE(image.isImage());
  EXPECT_EQ(image.tables(), std::vector<std::string>{"Param"});
  EXPECT_EQ(rowsOf(image, "Param"), (std::vector<std::string>{"7|2.5|alta", "4|10.25|"}));
  std::vector<std::string> columns;
  for (const db::ColumnInfo& c : image.columns("Param")) columns.push_back(c.name + " " + c.typeWord);
  EXPECT_EQ(columns, (std::vector<std::string>{"Id integer", "Area real", "Nombre string"}));
  EXPECT_THROW(image.exec("DELETE FROM \"Param\""), db::Error);
  try {
    db::tableImage(dir / "r.mdb", "Ninguna");
    ADD_FAILURE() << "no error for a missing table";
  } catch (const db::Error& e) {
    EXPECT_NE(std::string(e.what()).find((dir / "r.mdb").string()), std::string::npos) << e.what();
  }
}

}  // namespace
