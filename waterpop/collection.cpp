#include "waterpop/collection.hpp"

#include <filesystem>
#include <map>
#include <stdexcept>

#include "gisattr/field_numbers.hpp"
#include "gisattr/gisattr.hpp"
#include "gisattr/vlx_lines.hpp"
#include "platform/base/files.hpp"
#include "tabletools/typed_name.hpp"

namespace waterpop {

namespace fs = std::filesystem;

namespace {

std::string folderOf(const std::string& path) {
  const auto cut = path.find_last_of("/\\");
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

}  // namespace

std::string resolveDatabase(const std::string& name, const std::string& fallbackFolder) {
  std::string file = name, folder, bare, ext = ".mdb";
  if (gisattr::PthFNmExt(file, folder, bare, ext) || fallbackFolder.empty()) return file;
  // A collection copied with its database into a folder the GIS does not search.
  std::string beside = fallbackFolder + bare + ext;
  if (auto found = base::resolveExisting(beside)) return found->string();
  return file;
}

std::string collectionFile(const std::string& typedName) {
  const std::string file = tabletools::typedFile(typedName, {}, {".vlx"});
  const auto existing = file.empty() ? std::nullopt : base::resolveExisting(file);
  if (!existing || !fs::is_regular_file(*existing)) return {};
  return existing->string();
}

std::string collectionEditProblem(const std::string& shown, const std::string& read, bool readsOnEnter) {
  if (shown.empty()) return {};
  const std::string file = collectionFile(shown);
  if (file.empty())
    return "No se encontró la colección \"" + shown + "\": escriba el nombre de un archivo de liga vectorial (.vlx) que " +
           (readsOnEnter ? "exista y pulse Intro, o elíjalo con \"...\"." : "exista, o elíjalo con el botón \"...\" de su fila.");
  if (file != read)
    return "La colección \"" + shown + "\" no se ha leído" + (read.empty() ? std::string() : " (la leída es " + read + ")") +
           (readsOnEnter ? ": pulse Intro en su campo para leerla, o elíjala con \"...\"." : ": elíjala con el botón \"...\" de su fila.");
  return {};
}

bool ReadInputCollection(const std::string& typedName, InputCollection& into) {
  if (typedName.empty()) return false;
  const std::string file = collectionFile(typedName);
  if (file.empty()) return false;
  const fs::path existing(file);
  const gisattr::LinkFileValues values = gisattr::parseLinkFileLines(base::readTextLines(existing));
  into.vectorFile = values.vector;
  into.databaseFile = values.database;
  into.table = values.table;
  into.linkField = values.linkField;
  into.vlxPath = file;
  into.databasePath = resolveDatabase(into.databaseFile, folderOf(into.vlxPath));
  into.read = true;
  return true;
}

db::Database openSourceDatabase(const std::string& path) {
  const db::FileKind kind = db::sniff(path);
  if (kind == db::FileKind::Missing) throw std::runtime_error("No existe la base de datos " + path + ".");
  return db::open(path, kind == db::FileKind::SQLite ? db::Access::ReadWrite : db::Access::ReadOnly);
}

namespace {

std::string nameOf(const db::Database& database, const std::string& schema) {
  if (schema.empty() || schema == "main") return database.path().string();
  const db::Value file = database.scalar("SELECT file FROM pragma_database_list WHERE name = ?1", {schema});
  return file.isText() ? file.text() : schema;
}

std::string trimmedRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

std::string requireTable(const db::Database& database, const std::string& table, const std::string& schema) {
  if (auto stored = schema.empty() ? database.findTable(table) : database.findTableIn(schema, table)) return *stored;
  throw std::runtime_error("La base de datos " + nameOf(database, schema) + " no tiene la tabla " + table + ".");
}

std::string requireColumn(const db::Database& database, const std::string& table, const std::string& field,
                          const std::string& schema) {
  const std::vector<db::ColumnInfo> columns = database.columns(table, schema);
  for (const std::string& wanted : {field, trimmedRight(field)})
    for (const db::ColumnInfo& c : columns)
      if (db::equalsNoCase(c.name, wanted)) return c.name;
  throw std::runtime_error("La tabla " + table + " de " + nameOf(database, schema) + " no tiene el campo " + field +
                           ".");
}

std::string numberFieldsProblem(const std::vector<NumberField>& fields) {
  std::map<std::string, db::Database> open;
  for (const NumberField& f : fields) {
    auto it = open.find(f.database);
    if (it == open.end()) {
      if (db::sniff(f.database) == db::FileKind::Missing)
        return "No existe la base de datos " + f.database + ".";
      it = open.emplace(f.database, db::open(f.database, db::Access::ReadOnly)).first;
    }
    db::Database& d = it->second;
    gisattr::TableRows rows;
    rows.table = requireTable(d, f.table);
    rows.source = fs::path(f.database).filename().string();
    const std::string field = requireColumn(d, rows.table, f.field);
    rows.keys.push_back(requireColumn(d, rows.table, f.key));
    gisattr::FieldConventions conventions;
    const std::string p = gisattr::numbersProblem(d, rows, {field}, &conventions);
    // A field whose texts show both conventions is refused as such; its values have no reading.
    if (f.emptyAllowed || (!p.empty() && !conventions.byField.count(field))) {
      if (!p.empty()) return p;
      continue;
    }
    // No empty value either: the first value that is not a number, in table order, read by the
    // field's convention.
    const db::Convention convention = conventions.of(field);
    db::Cursor c = d.query("SELECT " + db::quoteId(rows.keys[0]) + ", " + db::quoteId(field) + " FROM " +
                           db::quoteId(rows.table) + " ORDER BY " + d.rowKey(rows.table));
    std::string row;
    db::Value value;
    long long found = 0;
    while (c.next()) {
      if (db::readNumber(c.value(1), convention).kind == db::NumberRead::Kind::Number || found++ > 0) continue;
      row = gisattr::rowName(rows.keys, {c.value(0)}, 0);
      value = c.value(1);
    }
    if (found > 0) return gisattr::notANumberMessage(rows, field, row, value, found - 1, false);
  }
  return {};
}

db::Convention numberConvention(db::Database& database, const std::string& table, const std::string& column,
                                const std::string& schema) {
  gisattr::TableRows rows;
  rows.table = table;
  if (schema.empty() || schema == "main") return gisattr::fieldConvention(database, rows, column);
  db::Database own = db::open(nameOf(database, schema), db::Access::ReadOnly);
  return gisattr::fieldConvention(own, rows, column);
}

NumberCopy numberCopy(db::Database& database, const std::string& table, const std::string& column,
                      const std::string& qualifiedColumn, const std::string& schema) {
  std::string type = "Double";
  for (const db::ColumnInfo& c : database.columns(table, schema))
    if (c.name == column && c.typeWord == "integer") type = "Integer";
  return {db::numSql(qualifiedColumn, numberConvention(database, table, column, schema)), type};
}

SourceDatabases::SourceDatabases(db::Database& build, const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    std::string schema;
    if (attachments_.size() < 8 && db::sniff(path) == db::FileKind::SQLite) {
      schema = "src" + std::to_string(attachments_.size() + 1);
      attachments_.push_back(build.attach(path, schema));
      schema = attachments_.back().schema();
    }
    schemas_.push_back(schema);
  }
}

std::string SourceDatabases::qualified(std::size_t i, const std::string& table) const {
  return db::quoteId(schemas_[i]) + "." + db::quoteId(table);
}

}  // namespace waterpop

namespace waterpop {

std::string collectionVector(const InputCollection& c) {
  std::string name = c.vectorFile;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  const std::string folder = c.vlxPath.substr(0, c.vlxPath.find_last_of("/\\") + 1);
  if (auto found = base::resolveExisting(folder + name + ".vct")) return found->string();
  return name;
}

}  // namespace waterpop
