// Images of table sources are kept while the file keeps its size and modification time: a form that
// closes and re-opens its input does not read the file again, and a changed file is read again.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "platform/base/testing/tempdir.hpp"
#include "platform/db/sources/table_source.hpp"
#include "sources_helpers.hpp"

namespace {

using testsupport::TempDir;
using testsupport::writeAll;
namespace fs = std::filesystem;

std::vector<std::string> column(const db::Database& d, const std::string& table, int c) {
  std::vector<std::string> out;
  for (const auto& row : srctest::readAll(d, table)) out.push_back(row[std::size_t(c)].toText());
  return out;
}

TEST(SourceImages, ReopeningAnUnchangedFileDoesNotReadIt) {
  TempDir tmp;
  fs::path file = tmp / "est.csv";
  writeAll(file, "Clave,Nombre\n1,Presa\n2,Ojo\n");
  std::size_t before = db::sourceReadCount();
  db::Database first = db::openSource(file, ".csv");
  EXPECT_EQ(db::sourceReadCount(), before + 1);
  first.exec("CREATE TEMP TABLE parte (x)");  // what a command adds to its input lives in its session

  db::Database second = db::openSource(file, ".CSV");
  EXPECT_EQ(db::sourceReadCount(), before + 1);
  EXPECT_TRUE(second.isImage());
  EXPECT_EQ(second.tables(), std::vector<std::string>{"est#csv"});  // not the first session's table
  EXPECT_EQ(column(second, "est#csv", 1), (std::vector<std::string>{"Presa", "Ojo"}));
  auto cols = second.columns("est#csv");
  ASSERT_EQ(cols.size(), 2u);
  EXPECT_EQ(cols[0].typeWord, "integer");
  EXPECT_EQ(cols[1].typeWord, "string");
  // The copy is as read-only as the image it came from.
  EXPECT_THROW(second.exec("INSERT INTO \"est#csv\" VALUES (3, 'x')"), db::Error);
  // Both connections stay usable side by side.
  EXPECT_EQ(first.rowCount("est#csv"), 2);
  EXPECT_EQ(second.rowCount("est#csv"), 2);
}

TEST(SourceImages, ChangedTimeOrSizeReadsAgain) {
  TempDir tmp;
  fs::path file = tmp / "est.csv";
  writeAll(file, "Clave,Nombre\n1,Presa\n");
  std::size_t before = db::sourceReadCount();
  db::openSource(file, ".csv");
  ASSERT_EQ(db::sourceReadCount(), before + 1);

  // Same size, new content, later modification time.
  auto stamp = fs::last_write_time(file);
  writeAll(file, "Clave,Nombre\n1,Lago\n");
  fs::last_write_time(file, stamp + std::chrono::seconds(5));
  db::Database d = db::openSource(file, ".csv");
  EXPECT_EQ(db::sourceReadCount(), before + 2);
  EXPECT_EQ(column(d, "est#csv", 1), std::vector<std::string>{"Lago"});

  // Only the time changes: read again all the same.
  fs::last_write_time(file, stamp + std::chrono::seconds(10));
  db::openSource(file, ".csv");
  EXPECT_EQ(db::sourceReadCount(), before + 3);

  // A new size with the modification time set back to the last one read.
  auto last = fs::last_write_time(file);
  writeAll(file, "Clave,Nombre\n1,Lago\n2,Mar\n");
  fs::last_write_time(file, last);
  d = db::openSource(file, ".csv");
  EXPECT_EQ(db::sourceReadCount(), before + 4);
  EXPECT_EQ(column(d, "est#csv", 1), (std::vector<std::string>{"Lago", "Mar"}));
}

TEST(SourceImages, TableNameAndSchemaIniAreOtherImages) {
  TempDir tmp;
  fs::path file = tmp / "est.txt";
  writeAll(file, "a b\n1 2\n");
  std::size_t before = db::sourceReadCount();
  db::Database forms = db::openSource(file, ".txt");        // "est#txt", as the forms name it
  db::Database grouped = db::openSource(file, ".txt", "est");  // the bare name of another caller
  EXPECT_EQ(db::sourceReadCount(), before + 2);
  EXPECT_EQ(forms.tables(), std::vector<std::string>{"est#txt"});
  EXPECT_EQ(grouped.tables(), std::vector<std::string>{"est"});
  EXPECT_EQ(forms.columns("est#txt").size(), 1u);  // one field "a b": no delimiter on the line

  // A Schema.ini written beside the file governs its reading from now on.
  writeAll(tmp / "schema.ini", "[est.txt]\nFormat=Delimited( )\nColNameHeader=True\n");
  db::Database described = db::openSource(file, ".txt");
  EXPECT_EQ(db::sourceReadCount(), before + 3);
  auto cols = described.columns("est#txt");
  ASSERT_EQ(cols.size(), 2u);
  EXPECT_EQ(cols[0].name, "a");
  EXPECT_EQ(cols[1].name, "b");
  db::openSource(file, ".txt");
  EXPECT_EQ(db::sourceReadCount(), before + 3);
}

TEST(SourceImages, WorkbookReadOnce) {
  fs::path fixture = srctest::fixtures() / "excel" / "estaciones.xls";
  if (!fs::exists(fixture)) GTEST_SKIP() << "fixtures missing";
  TempDir tmp;
  fs::path file = tmp / "estaciones.xls";
  fs::copy_file(fixture, file);
  std::size_t before = db::sourceReadCount();
  db::Database a = db::openSource(file, ".xls");
  db::Database b = db::openSource(file, ".xls");
  EXPECT_EQ(db::sourceReadCount(), before + 1);
  ASSERT_FALSE(a.tables().empty());
  EXPECT_EQ(a.tables(), b.tables());
  for (const std::string& t : a.tables()) {
    EXPECT_EQ(a.rowCount(t), b.rowCount(t)) << t;
    EXPECT_EQ(srctest::readAll(a, t).size(), srctest::readAll(b, t).size()) << t;
  }
  fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(3));
  db::openSource(file, ".xls");
  EXPECT_EQ(db::sourceReadCount(), before + 2);
}

// A source a form keeps from the pick: unchanged, it is not read again; changed (the file, or the
// Schema.ini that governs it), it is read as it is now, and a table or field it no longer has is
// refused with a message that says so.
TEST(PickedSources, ReadAgainOnlyWhenTheFileChanged) {
  struct Case {
    const char* name;
    const char* text;       // the file rewritten (nullptr: left as it is)
    const char* schemaIni;  // a Schema.ini written beside it (nullptr: none)
    const char* table;
    std::vector<std::string> fields;
    std::vector<std::string> names;  // what the renewed source has in its second column
    const char* refusal;             // nullptr: renewed without a word
  };
  const std::vector<Case> cases = {
      {"unchanged", nullptr, nullptr, "est#csv", {"Nombre"}, {}, nullptr},
      {"same size, later time", "Clave,Nombre\n1,Lagos\n", nullptr, "est#csv", {"Nombre"}, {"Lagos"}, nullptr},
      {"a row more", "Clave,Nombre\n1,Presa\n2,Mar\n", nullptr, "EST#CSV", {"nombre"}, {"Presa", "Mar"}, nullptr},
      {"a Schema.ini appears", nullptr, "[est.csv]\nColNameHeader=False\n", "est#csv", {"F2"}, {"Nombre", "Presa"},
       nullptr},
      {"a field renamed", "Clave,Sitio\n1,Presa\n", nullptr, "est#csv", {"Clave", "Nombre"}, {},
       "cambió después de elegirlo: la tabla est#csv ya no tiene el campo Nombre. Vuelva a elegirlo."},
      {"the split table of the old image", "Clave,Nombre\n1,Lago\n", nullptr, "partes", {}, {},
       "cambió después de elegirlo: la tabla partes se hizo con lo que tenía entonces. Vuelva a elegirlo."},
      {"a table it no longer has", "Clave,Nombre\n1,Lago\n", nullptr, "otra", {}, {},
       "cambió después de elegirlo: ya no tiene la tabla otra. Vuelva a elegirlo."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir tmp;
    fs::path file = tmp / "est.csv";
    writeAll(file, "Clave,Nombre\n1,Presa\n");
    db::PickedSource picked(file, ".csv");
    picked.db().exec("CREATE TEMP TABLE partes (x)");
    EXPECT_FALSE(picked.changed());
    const auto stamp = fs::last_write_time(file);
    if (c.text) {
      writeAll(file, c.text);
      fs::last_write_time(file, stamp + std::chrono::seconds(5));
    }
    if (c.schemaIni) writeAll(tmp / "Schema.ini", c.schemaIni);
    EXPECT_EQ(picked.changed(), c.text || c.schemaIni);
    const std::size_t before = db::sourceReadCount();
    try {
      std::optional<db::PickedSource> fresh = picked.renewed(c.table, c.fields);
      EXPECT_EQ(c.refusal, nullptr) << "renewed";
      EXPECT_EQ(fresh.has_value(), !c.names.empty());
      if (fresh) {
        EXPECT_EQ(column(fresh->db(), "est#csv", 1), c.names);
        EXPECT_FALSE(fresh->changed());
        EXPECT_EQ(db::sourceReadCount(), before + 1);
      } else {
        EXPECT_EQ(db::sourceReadCount(), before);
      }
    } catch (const db::Error& e) {
      ASSERT_NE(c.refusal, nullptr) << e.what();
      EXPECT_EQ(std::string(e.what()), "El archivo " + file.string() + " " + c.refusal);
    }
    // The kept image stays as it was read, whatever the file became.
    EXPECT_EQ(column(picked.db(), "est#csv", 1), std::vector<std::string>{"Presa"});
  }
}

TEST(PickedSources, ASQLiteFileIsReadLive) {
  TempDir tmp;
  fs::path file = tmp / "datos.mdb";
  {
    db::Database d = db::create(file);
    d.exec("CREATE TABLE t (a INTEGER)");
  }
  db::PickedSource picked(file, ".mdb");
  {
    db::Database d = db::open(file);
    d.exec("INSERT INTO t VALUES (7)");
  }
  fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
  EXPECT_FALSE(picked.changed());
  EXPECT_FALSE(picked.renewed("t", {"a"}).has_value());
  EXPECT_EQ(picked.db().rowCount("t"), 1);
}

}  // namespace
