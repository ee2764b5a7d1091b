#include "platform/db/database.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/db/ddl.hpp"
#include "platform/base/testing/tempdir.hpp"

namespace {

using testsupport::TempDir;
using testsupport::writeAll;

namespace fs = std::filesystem;

std::string jetHeader(const char* engine) {
  std::string h("\x00\x01\x00\x00", 4);
  h += std::string(engine, 15) + std::string(1, '\0');
  h += std::string(2000, '\x11');
  return h;
}

std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const db::Error& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(Database, OpensByContent) {
  TempDir dir;
  {
    db::Database d = db::create(dir / "made.mdb");
    d.exec("CREATE TABLE t (a INTEGER)");
  }
  writeAll(dir / "empty.mdb", "");
  writeAll(dir / "jet.mdb", jetHeader("Standard Jet DB"));
  writeAll(dir / "ace.accdb", jetHeader("Standard ACE DB"));
  writeAll(dir / "garbage.mdb", "not a database at all, just text");
  writeAll(dir / "short.mdb", "SQLite");

  EXPECT_EQ(db::sniff(dir / "made.mdb"), db::FileKind::SQLite);
  EXPECT_EQ(db::sniff(dir / "empty.mdb"), db::FileKind::Empty);
  EXPECT_EQ(db::sniff(dir / "jet.mdb"), db::FileKind::Jet);
  EXPECT_EQ(db::sniff(dir / "ace.accdb"), db::FileKind::Jet);
  EXPECT_EQ(db::sniff(dir / "garbage.mdb"), db::FileKind::Other);
  EXPECT_EQ(db::sniff(dir / "short.mdb"), db::FileKind::Other);
  EXPECT_EQ(db::sniff(dir / "none.mdb"), db::FileKind::Missing);

  EXPECT_EQ(db::open(dir / "made.mdb").tables(), std::vector<std::string>{"t"});
  EXPECT_TRUE(db::open(dir / "empty.mdb").tables().empty());
  EXPECT_EQ(errorOf([&] { db::open(dir / "garbage.mdb"); }),
            (dir / "garbage.mdb").string() + " no es una base de datos.");
  EXPECT_NE(errorOf([&] { db::open(dir / "jet.mdb"); }).find((dir / "jet.mdb").string() + " es un archivo de Access"),
            std::string::npos);
  EXPECT_NE(errorOf([&] { db::open(dir / "none.mdb"); }).find((dir / "none.mdb").string()), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "none.mdb"));  // never created by open
}

TEST(Database, CreateWritesHeaderAndRefusesExisting) {
  TempDir dir;
  { db::Database d = db::create(dir / "new.mdb"); }
  EXPECT_GT(fs::file_size(dir / "new.mdb"), 0u);
  EXPECT_EQ(db::sniff(dir / "new.mdb"), db::FileKind::SQLite);
  EXPECT_NE(errorOf([&] { db::create(dir / "new.mdb"); }).find("ya existe"), std::string::npos);
  // A relative name is made absolute; no journal files are left beside the database.
  {
    db::Database d = db::open(dir / "new.mdb");
    EXPECT_TRUE(d.path().is_absolute());
    d.exec("CREATE TABLE x (a INTEGER)");
    d.exec("INSERT INTO x VALUES (1)");
  }
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1);
}

TEST(Database, NamesThatLookLikeUris) {
  TempDir dir;
  fs::path odd = dir / "file:a?mode=memory%20.mdb";
  { db::Database d = db::create(odd); d.exec("CREATE TABLE t (a INTEGER)"); }
  EXPECT_TRUE(fs::exists(odd));
  EXPECT_EQ(db::open(odd).tables().size(), 1u);
}

TEST(Database, ReadOnlyAccess) {
  TempDir dir;
  { db::Database d = db::create(dir / "r.mdb"); d.exec("CREATE TABLE t (a INTEGER)"); }
  db::Database d = db::open(dir / "r.mdb", db::Access::ReadOnly);
  EXPECT_THROW(d.exec("INSERT INTO t VALUES (1)"), db::Error);
}

TEST(Database, DoubleQuotedStringsAreIdentifiers) {
  db::Database d = db::Database::openImage("dqs");
  d.exec("CREATE TABLE t (\"Name\" TEXT(255) COLLATE NOCASE)");
  d.exec("INSERT INTO t VALUES ('a')");
  EXPECT_NE(errorOf([&] { d.scalar("SELECT \"nosuch\" FROM t"); }).find("no such column"), std::string::npos);
  EXPECT_EQ(d.scalar("SELECT \"Name\" FROM t").text(), "a");
}

TEST(Database, OneStatementPerExec) {
  db::Database d = db::Database::openImage("one");
  d.exec("CREATE TABLE t (a INTEGER);  -- trailing comment");
  EXPECT_NE(errorOf([&] { d.exec("INSERT INTO t VALUES (1); DROP TABLE t"); }).find("una sola sentencia"),
            std::string::npos);
  EXPECT_EQ(d.rowCount("t"), 0);
  EXPECT_THROW(d.exec("INSERT INTO t VALUES (?1)", {}), db::Error);  // missing parameter
}

TEST(Database, QuotesNastyIdentifiers) {
  db::Database d = db::Database::openImage("quote");
  const char* names[] = {"a\"b", "x]y", "[z]", "~$~T_0", "est#csv", "Hoja1$", "ICDEA(L/día)", "%L",
                         "29Feb", "1", "a b", "O'Brien", "select"};
  for (const char* n : names) {
    std::string t = db::quoteId(n);
    d.exec("CREATE TABLE " + t + " (" + t + " INTEGER)");
    d.exec("INSERT INTO " + t + " (" + t + ") VALUES (?1)", {db::Value(7)});
    EXPECT_EQ(d.scalar("SELECT " + t + " FROM " + t).integer(), 7) << n;
    EXPECT_EQ(d.findTable(n), std::optional<std::string>(n));
    EXPECT_EQ(d.columns(n).at(0).name, n);
  }
  EXPECT_EQ(db::quoteId("a\"b"), "\"a\"\"b\"");
  EXPECT_EQ(db::quoteId("x]y"), "\"x]y\"");
  EXPECT_THROW(db::quoteId(""), db::Error);
  EXPECT_THROW(db::quoteId(std::string("a\0b", 3)), db::Error);
}

TEST(Database, Catalogue) {
  db::Database d = db::Database::openImage("catalogue");
  for (const char* t : {"b", "Población", "a", "~$~tmp", "Tmp1", "C"})
    d.exec("CREATE TABLE " + db::quoteId(t) + " (x INTEGER)");
  d.exec("CREATE TABLE counter (id INTEGER PRIMARY KEY AUTOINCREMENT)");  // makes sqlite_sequence
  d.exec("INSERT INTO counter DEFAULT VALUES");
  EXPECT_EQ(d.tables(), (std::vector<std::string>{"a", "b", "C", "counter", "Población", "Tmp1", "~$~tmp"}));
  EXPECT_EQ(d.findTable("POBLACIÓN"), std::optional<std::string>("Población"));
  EXPECT_EQ(d.findTable("poblacion"), std::nullopt);
  EXPECT_EQ(d.findTable("c"), std::optional<std::string>("C"));
  EXPECT_EQ(d.tablesWithPrefix("~$~"), std::vector<std::string>{"~$~tmp"});
  EXPECT_EQ(d.tablesWithPrefix("Tmp"), std::vector<std::string>{"Tmp1"});
  EXPECT_TRUE(d.tablesWithPrefix("tmp").empty());  // exact compare, unlike LIKE
}

TEST(Database, ColumnsAndTypeWords) {
  db::Database d = db::Database::openImage("columns");
  d.exec("CREATE TABLE t (id INTEGER, v DOUBLE, s TEXT(20) COLLATE NOCASE, \"Link \" CHAR(5) COLLATE NOCASE, "
         "d DATETIME, n)");
  auto cols = d.columns("t");
  ASSERT_EQ(cols.size(), 6u);
  EXPECT_EQ(cols[2].declaredType, "TEXT(20)");  // SQLite keeps the collation apart
  std::vector<std::string> words;
  for (auto& c : cols) words.push_back(c.typeWord);
  EXPECT_EQ(words, (std::vector<std::string>{"integer", "real", "string", "string", "unknown", "unknown"}));
  EXPECT_EQ(d.findColumn("t", "ID"), std::optional<std::string>("id"));
  EXPECT_EQ(d.findColumn("t", "link "), std::optional<std::string>("Link "));
  EXPECT_EQ(d.findColumn("t", "V  "), std::optional<std::string>("v"));  // trailing blanks dropped
  EXPECT_EQ(d.findColumn("t", "w"), std::nullopt);
  d.exec("INSERT INTO t (id) VALUES (1)");
  d.exec("INSERT INTO t (id) VALUES (2)");
  EXPECT_EQ(d.rowCount("t"), 2);
}

TEST(Database, TypeWordTable) {
  struct C {
    const char* declared;
    const char* word;
  } cases[] = {
      {"INTEGER", "integer"}, {"int", "integer"}, {"SMALLINT", "integer"}, {"MEDIUMINT", "integer"},
      {"DOUBLE", "real"}, {"REAL", "real"}, {"float", "real"}, {"TEXT(255) COLLATE NOCASE", "string"},
      {"CHAR(5) COLLATE NOCASE", "string"}, {"VARCHAR(10)", "string"}, {"NVARCHAR(10)", "string"},
      {"TEXT", "string"}, {"TINYINT", "unknown"}, {"COUNTER", "unknown"}, {"LONGTEXT COLLATE NOCASE", "unknown"},
      {"DATETIME", "unknown"}, {"CURRENCY", "unknown"}, {"DECIMAL", "unknown"}, {"BIT", "unknown"},
      {"BLOB", "unknown"}, {"GUID", "unknown"}, {"", "unknown"},
      // other software's names fall back to SQLite's affinity
      {"BIGINT", "integer"}, {"UNSIGNED BIG INT", "integer"}, {"CLOB", "string"}, {"DOUBLE PRECISION", "real"},
      {"NUMERIC", "unknown"}, {"BOOLEAN", "unknown"},
  };
  for (const auto& c : cases) EXPECT_EQ(db::typeWord(c.declared), c.word) << c.declared;
}

TEST(Database, ValuesAreTyped) {
  db::Database d = db::Database::openImage("values");
  d.exec("CREATE TABLE t (i INTEGER, r DOUBLE, s TEXT(255) COLLATE NOCASE, b BLOB, n INTEGER)");
  d.exec("INSERT INTO t VALUES (?1, ?2, ?3, ?4, ?5)",
         {db::Value(42), db::Value(4.903e-9), db::Value("001"), db::Value(db::Blob{{1, 2}}), db::Value()});
  db::Cursor c = d.query("SELECT * FROM t ORDER BY rowid");
  ASSERT_TRUE(c.next());
  EXPECT_TRUE(c.value(0).isInteger());
  EXPECT_EQ(c.value(1).toText(), "4.903E-9");
  EXPECT_EQ(c.value(2).text(), "001");  // TEXT affinity keeps leading zeros
  EXPECT_EQ(c.value(3).blob().bytes, (std::vector<std::uint8_t>{1, 2}));
  EXPECT_TRUE(c.value(4).isNull());
  EXPECT_EQ(c.columnName(1), "r");
  EXPECT_EQ(c.declaredType(1), "DOUBLE");
  EXPECT_FALSE(c.next());
  EXPECT_EQ(db::Value(1.0).toText(), "1");
  EXPECT_EQ(db::Value(0.3).toText(), "0.3");
  EXPECT_EQ(db::Value(12).toText(), "12");
  // A hostile value is data, never SQL.
  d.exec("INSERT INTO t (s) VALUES (?1)", {db::Value("x'); DROP TABLE t; --")});
  EXPECT_EQ(d.rowCount("t"), 2);
}

TEST(Database, TransactionRollsBack) {
  TempDir dir;
  db::Database d = db::create(dir / "tx.mdb");
  d.exec("CREATE TABLE t (a INTEGER)");
  {
    db::Transaction tx = d.transaction();
    d.exec("INSERT INTO t VALUES (1)");
    db::createTable(d, "inner", {{"x", "Float"}});
  }  // no commit
  EXPECT_EQ(d.rowCount("t"), 0);
  EXPECT_FALSE(d.findTable("inner"));
  {
    db::Transaction tx = d.transaction();
    d.exec("INSERT INTO t VALUES (1)");
    tx.commit();
  }
  EXPECT_EQ(d.rowCount("t"), 1);
  EXPECT_FALSE(d.inTransaction());
}

TEST(Database, AttachAndCopyAcrossFiles) {
  TempDir dir;
  fs::path sub = dir / "it's a \"folder\" %20 ?";
  fs::create_directories(sub);
  { db::Database out = db::create(sub / "out.mdb"); }
  db::Database d = db::create(dir / "in.mdb");
  db::createTable(d, "src", {{"id", "Integer"}, {"name", "STRING"}, {"v", "Float"}});
  d.exec("INSERT INTO src VALUES (1, 'a', 0.5), (2, 'b', 1.5)");
  {
    db::Transaction tx = d.transaction();
    EXPECT_THROW(d.attach(sub / "out.mdb"), db::Error);  // never inside a transaction
  }
  {
    db::Attachment out = d.attach(sub / "out.mdb");
    EXPECT_EQ(out.schema(), "out");
    db::selectInto(d, "copy", "SELECT id, name, Div(v, 2) AS half FROM src ORDER BY id DESC", {},
                   {{"half", "Float"}}, out.schema());
  }
  db::Database out = db::open(sub / "out.mdb");
  auto cols = out.columns("copy");
  ASSERT_EQ(cols.size(), 3u);
  EXPECT_EQ(cols[0].typeWord, "integer");
  EXPECT_EQ(cols[1].declaredType, "TEXT(255)");
  EXPECT_EQ(out.scalar("SELECT count(*) FROM copy WHERE name = 'A'").integer(), 1);  // still NOCASE
  EXPECT_EQ(cols[2].declaredType, "DOUBLE");
  db::Cursor c = out.query("SELECT id, half FROM copy ORDER BY rowid");
  ASSERT_TRUE(c.next());
  EXPECT_EQ(c.value(0).integer(), 2);
  EXPECT_EQ(c.value(1).real(), 0.75);
  // The connection's own file is not attached again.
  EXPECT_EQ(d.attach(dir / "in.mdb").schema(), "main");
  // A Jet file is never an output; an unknown file is named.
  writeAll(dir / "jet.mdb", jetHeader("Standard Jet DB"));
  EXPECT_NE(errorOf([&] { d.attach(dir / "jet.mdb"); }).find("solo se puede leer"), std::string::npos);
  EXPECT_NE(errorOf([&] { d.attach(dir / "nothere.mdb"); }).find("nothere.mdb"), std::string::npos);
}

TEST(Database, ImagesRefuseWritesToMain) {
  db::Database img = db::Database::openImage("/data/est.dbf");
  img.exec("CREATE TABLE est (a INTEGER)");
  img.exec("INSERT INTO est VALUES (1)");
  img.seal();
  EXPECT_TRUE(img.isImage());
  EXPECT_THROW(img.exec("INSERT INTO est VALUES (2)"), db::Error);
  EXPECT_THROW(img.exec("DELETE FROM est"), db::Error);
  EXPECT_THROW(img.exec("CREATE TABLE more (a INTEGER)"), db::Error);
  EXPECT_THROW(img.exec("DROP TABLE est"), db::Error);
  EXPECT_THROW(img.exec("ALTER TABLE est ADD COLUMN b INTEGER"), db::Error);
  // Tables a command adds to its source live in temp and are listed.
  img.exec("CREATE TEMP TABLE split (a INTEGER)");
  img.exec("INSERT INTO temp.split SELECT a FROM est");
  EXPECT_EQ(img.tables(), (std::vector<std::string>{"est", "split"}));
  EXPECT_EQ(img.rowCount("split"), 1);
}

TEST(Database, SameFile) {
  TempDir dir;
  writeAll(dir / "a.mdb", "");
  fs::create_directories(dir / "sub");
  fs::create_symlink(dir / "a.mdb", dir / "sub" / "link.mdb");
  fs::create_hard_link(dir / "a.mdb", dir / "hard.mdb");
  writeAll(dir / "b.mdb", "");
  EXPECT_TRUE(db::sameFile(dir / "a.mdb", dir / "sub" / ".." / "a.mdb"));
  EXPECT_TRUE(db::sameFile(dir / "a.mdb", dir / "sub" / "link.mdb"));
  EXPECT_TRUE(db::sameFile(dir / "a.mdb", dir / "hard.mdb"));
  EXPECT_FALSE(db::sameFile(dir / "a.mdb", dir / "b.mdb"));
  EXPECT_TRUE(db::sameFile(dir / "x" / ".." / "new.mdb", dir / "new.mdb"));  // not yet made
}

}  // namespace
