#include "health/scratch.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>

#include "gisattr/field_numbers.hpp"
#include "gisattr/gisattr.hpp"
#include "platform/base/files.hpp"
#include "platform/base/folder_hold.hpp"
#include "platform/db/ddl.hpp"
#include "platform/gis/vector.hpp"

namespace health {

namespace fs = std::filesystem;
using db::quoteId;

namespace {

std::string scratchTable(const std::string& header) { return "~$~" + header; }

bool startsWith(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// Whether a column declared so turns the numbers stored into it into text (SQLite's affinity).
bool textAffinity(const std::string& declaredType) {
  const std::string up = db::upperCase(declaredType);
  if (up.find("INT") != std::string::npos) return false;
  return up.find("CHAR") != std::string::npos || up.find("CLOB") != std::string::npos ||
         up.find("TEXT") != std::string::npos;
}

// The counts of a group are numbers: a text that is none ("<5", "n/d", a thousands-ambiguous
// "10,121") is refused before the scratch database changes, naming the table, the field, the entity
// and the value. The link field says which entity a row counts for: the polygons' identifiers are
// whole numbers, and a row whose link is empty or no whole number ("E-03", "3,5") would count for
// no entity, yet in the totals and the standards.
std::string groupNumbersProblem(const ScratchGroup& g) {
  db::Database source = db::open(g.database, db::Access::ReadOnly);
  const auto table = source.findTable(g.table);
  if (!table) return "La tabla " + g.table + " no está en " + g.database + ".";
  gisattr::TableRows rows;
  rows.table = *table;
  rows.source = fs::path(g.database).filename().string();
  if (auto link = source.findColumn(*table, g.linkField)) {
    gisattr::TableRows places = rows;
    if (std::string p = gisattr::identifiersProblem(source, places, *link); !p.empty()) return p;
    rows.keys.push_back(*link);
  }
  std::vector<std::string> fields;
  for (const std::string& f : g.fields) {
    auto c = source.findColumn(*table, f);
    if (!c) return "El campo " + f + " no está en la tabla " + *table + ".";
    fields.push_back(*c);
  }
  return gisattr::numbersProblem(source, rows, fields);
}

}  // namespace

void indexKey(db::Database& s, const std::string& table, const std::string& key) {
  // The rate steps join every scratch table on the key; a numeric key gets an index (text keys
  // are left without one: their collation is this program's own).
  for (const db::ColumnInfo& c : s.columns(table))
    if (db::equalsNoCase(c.name, key) && (c.typeWord == "integer" || c.typeWord == "real"))
      s.exec("CREATE INDEX IF NOT EXISTS " + quoteId(table + "_" + key) + " ON " + quoteId(table) + " (" +
             quoteId(c.name) + ")");
}

std::string scratchPath(const std::string& workingFolder) { return workingFolder + "~~~OutHlt.mdb"; }

namespace {

struct HeldLock {
  int fd = -1;
  int holders = 0;
};

// The locks this program holds, by path: flock conflicts between two descriptors of one program
// too, so its forms share one descriptor.
std::map<std::string, HeldLock>& heldLocks() {
  static std::map<std::string, HeldLock> locks;
  return locks;
}

std::mutex& heldLocksMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

ScratchLock::ScratchLock(const std::string& scratch) : path_(fs::absolute(scratch).lexically_normal().string()) {
  std::lock_guard<std::mutex> guard(heldLocksMutex());
  HeldLock& held = heldLocks()[path_];
  if (held.holders > 0) {
    ++held.holders;
    return;
  }
  heldLocks().erase(path_);
  openScratch(scratch);
  const int fd = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("No se puede abrir la base de datos de trabajo " + path_ + ".");
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    const fs::path p(path_);
    throw std::runtime_error("Otro programa está usando la base de datos de trabajo " + p.filename().string() +
                             " de la carpeta " + p.parent_path().string() +
                             ". Ciérrelo o elija otra carpeta de trabajo antes de seguir.");
  }
  heldLocks()[path_] = {fd, 1};
}

ScratchLock::~ScratchLock() {
  std::lock_guard<std::mutex> guard(heldLocksMutex());
  auto it = heldLocks().find(path_);
  if (it == heldLocks().end() || --it->second.holders > 0) return;
  ::close(it->second.fd);  // closing the descriptor ends the lock
  heldLocks().erase(it);
}

db::Database openScratch(const std::string& path) {
  db::Database d = db::sniff(path) == db::FileKind::Missing ? db::create(path) : db::open(path);
  // Scratch tables are rebuilt from the inputs at every change: no need to wait for the disk at
  // each commit.
  d.exec("PRAGMA synchronous = OFF");
  d.exec("PRAGMA journal_mode = MEMORY");
  return d;
}

std::string resultNamesProblem(const std::vector<std::string>& results) {
  for (std::size_t i = 0; i < results.size(); ++i) {
    const std::string& r = results[i];
    if (r.empty()) return "Falta el nombre del resultado en la línea " + std::to_string(i + 1) + ".";
    try {
      db::checkNewName(r);
    } catch (const db::Error& e) {
      return e.what();
    }
    if (db::equalsNoCase(r, "Ttl"))
      return "El nombre de resultado \"" + r + "\" está reservado para el total.";
    for (std::size_t j = 0; j < i; ++j)
      if (db::equalsNoCase(results[j], r))
        return "El nombre de resultado \"" + r + "\" se repite en las líneas " + std::to_string(j + 1) + " y " +
               std::to_string(i + 1) + ".";
  }
  return {};
}

void TmpSlc(const std::string& scratch, const ScratchGroup& group, const std::string& key,
            const std::vector<std::string>& results, const std::string& linkFileOver, const std::string& vector) {
  if (group.fields.size() != results.size())
    throw std::invalid_argument("TmpSlc: one field per result name expected");
  const std::string target = scratchTable(group.header);
  gisattr::FieldConventions conventions;  // by result name
  {
    db::Database source = db::open(group.database);
    const auto table = source.findTable(group.table);
    if (!table) throw std::runtime_error("La tabla " + group.table + " no está en " + group.database + ".");
    auto column = [&](const std::string& f) {
      auto c = source.findColumn(*table, f);
      if (!c) throw std::runtime_error("El campo " + f + " no está en la tabla " + *table + ".");
      return *c;
    };
    // Counts held as text (a spreadsheet's column with a decimal comma) are copied as numbers;
    // a column typed for numbers keeps its type, and a text in it becomes its number below.
    // Each count is read under its field's convention, as its check settled it on the same rows.
    std::vector<db::ColumnDef> computed;
    std::string sql = "SELECT " + quoteId(column(group.linkField)) + " AS " + quoteId(key);
    gisattr::TableRows rows;
    rows.table = *table;
    for (std::size_t i = 0; i < results.size(); ++i) {
      const std::string c = column(group.fields[i]);
      conventions.byField[results[i]] = gisattr::fieldConvention(source, rows, c);
      std::string declared;
      for (const db::ColumnInfo& info : source.columns(*table))
        if (info.name == c) declared = info.declaredType;
      if (textAffinity(declared)) {
        sql += ", " + conventions.num(results[i], quoteId(c)) + " AS " + quoteId(results[i]);
        computed.push_back({results[i], "DOUBLE"});
      } else {
        sql += ", " + quoteId(c) + " AS " + quoteId(results[i]);
      }
    }
    sql += " FROM " + quoteId(*table) + " ORDER BY " + source.rowKey(*table);
    db::Attachment out = source.attach(scratch);
    db::selectInto(source, target, sql, {}, computed, out.schema());
  }
  db::Database s = openScratch(scratch);
  db::Transaction t = s.transaction();
  for (const std::string& r : results)
    s.exec("UPDATE " + quoteId(target) + " SET " + quoteId(r) + " = " + conventions.num(r) + " WHERE typeof(" +
           quoteId(r) + ") = 'text'");
  db::addColumn(s, target, {"Ttl", "int"});
  std::string sum = "0";
  for (const std::string& r : results) sum += " + " + quoteId(r);
  s.exec("UPDATE " + quoteId(target) + " SET \"Ttl\" = CLng(" + sum + ")");
  std::string cols = quoteId(key), sums = "-1";
  for (const std::string& r : results) {
    cols += ", " + quoteId(r);
    sums += ", Sum(" + quoteId(r) + ")";
  }
  s.exec("INSERT INTO " + quoteId(target) + " (" + cols + ", \"Ttl\") SELECT " + sums + ", Sum(\"Ttl\") FROM " +
         quoteId(target));
  indexKey(s, target, key);
  t.commit();
  if (!linkFileOver.empty()) gisattr::CreateVlx(linkFileOver, vector, scratch, target, key);
}

void rebuildScratch(const ScratchRebuild& r) {
  if (std::string p = resultNamesProblem(r.results); !p.empty()) throw std::runtime_error(p);
  for (const ScratchGroup& g : r.groups)
    if (std::string p = groupNumbersProblem(g); !p.empty()) throw std::runtime_error(p);
  // The link files over the group tables are "~$~" files of the working folder, and the rate form
  // rebuilds on an input change, outside any command: the rebuild holds the folder as a command
  // does (inside a command, the burden evaluation, it shares the command's hold).
  const base::FolderHold hold(r.workingFolder);
  {
    db::Database s = openScratch(r.scratch);
    db::Transaction t = s.transaction();
    for (const std::string& name : s.tablesIn("main")) db::dropTable(s, name);
    t.commit();
  }
  for (const ScratchGroup& g : r.groups) {
    std::string linkFile;
    // The link file over a group table is named after the input table; a name that cannot be a
    // file name gets none (nothing reads it).
    if (g.table.find_first_of("/\\*") == std::string::npos) linkFile = r.workingFolder + "~$~" + g.table + ".vlx";
    TmpSlc(r.scratch, g, r.key, r.results, linkFile, g.vector.empty() ? r.vector : g.vector);
  }
}

void TmpRmv(const std::string& scratch, const std::vector<std::string>& results) {
  db::Database s = openScratch(scratch);
  db::Transaction t = s.transaction();
  const std::vector<std::string> listed = s.tablesIn("main");
  db::dropTable(s, "~$~Ttl");
  std::vector<db::ColumnDef> defs{{"tblTtl", "counter"}};
  for (const std::string& r : results) defs.push_back({r, "float"});
  defs.push_back({"Ttl", "float"});
  db::createTable(s, "~$~Ttl", defs);
  std::string into;
  for (const std::string& r : results) into += quoteId(r) + ", ";
  into += "\"Ttl\"";
  for (const std::string& name : listed) {
    if (!startsWith(name, "~$~") || startsWith(name, "~$~Ngh") || db::equalsNoCase(name, "~$~Ttl")) continue;
    const std::vector<db::ColumnInfo> cols = s.columns(name);
    // Only tables shaped like the measure rows hold totals rows (a result table of an earlier run
    // under another output name does not).
    if (cols.size() != results.size() + 2 && cols.size() != results.size() + 1) continue;
    std::string pick;
    for (std::size_t i = 1; i < cols.size(); ++i) pick += (i > 1 ? ", " : "") + quoteId(cols[i].name);
    if (cols.size() == results.size() + 1) pick += ", 0";
    const std::int64_t before = s.rowCount(name);
    s.exec("INSERT INTO \"~$~Ttl\" (" + into + ") SELECT " + pick + " FROM " + quoteId(name) + " WHERE " +
               quoteId(cols[0].name) + " = ?1",
           {-1});
    if (before != 1) s.exec("DELETE FROM " + quoteId(name) + " WHERE " + quoteId(cols[0].name) + " = ?1", {-1});
  }
  t.commit();
}

std::string factorForSmallestTotal(const std::string& scratch, const std::string& header) {
  if (db::sniff(scratch) != db::FileKind::SQLite) return {};
  db::Database s = db::open(scratch, db::Access::ReadOnly);
  const auto table = s.findTable(scratchTable(header));
  if (!table) return {};
  const db::Value v = s.scalar("SELECT Min(\"Ttl\") FROM " + quoteId(*table));
  if (v.isNull()) return {};
  std::size_t digits = v.toText().size();
  if (digits < 1) digits = 1;
  if (digits > 6) digits = 6;
  return "1" + std::string(digits - 1, '0');
}

int polygonsWithoutValue(const std::string& scratch, const std::string& table, const std::string& key,
                         const std::string& field, const std::string& vector) {
  std::set<long long> valued;
  {
    db::Database s = db::open(scratch, db::Access::ReadOnly);
    db::Cursor c = s.query("SELECT " + quoteId(table) + "." + quoteId(key) + " FROM " + quoteId(table) + " WHERE " +
                           quoteId(table) + "." + quoteId(field) + " IS NOT NULL");
    while (c.next())
      if (const auto id = c.value(0).number()) valued.insert(std::llround(*id));
  }
  std::set<long long> without;
  for (const gis::Feature& f : gis::readVector(vector + ".vct").features)
    if (!valued.count(std::llround(f.id))) without.insert(std::llround(f.id));
  return int(without.size());
}

void writeOutputCollection(const std::string& scratch, const std::string& source, const OutputCollection& out,
                           const std::string& valueField, const std::string& valuesName) {
  const std::string database = out.databasePath();
  if (db::sniff(database) == db::FileKind::Missing) db::create(database);
  {
    db::Database s = openScratch(scratch);
    db::Attachment a = s.attach(database);
    db::Transaction t = s.transaction();
    for (const std::string& name : s.tablesIn(a.schema()))
      if (db::equalsNoCase(name, out.table) || startsWith(name, "~$~")) db::dropTable(s, name, a.schema());
    db::selectInto(s, out.table, "SELECT * FROM " + quoteId(source) + " ORDER BY " + s.rowKey(source), {}, {}, a.schema());
    t.commit();
  }
  gisattr::CreateVlx(out.collectionPath() + ".vlx", out.vector, database, out.table, out.key);
  gisattr::CreateAvlVlx(out.collectionPath() + ".vlx", valueField, valuesName);
}

}  // namespace health
