// Choosing the reader by the picked file's extension, and what every reader shares: the column
// names users see, and loading rows into an image table.
#include "platform/db/sources/table_source.hpp"

#include <sqlite3.h>

#include "platform/base/files.hpp"
#include "platform/db/sources/sources.hpp"

namespace db {

namespace {

std::string trimmed(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  std::size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

}  // namespace

bool isSourceKind(std::string_view kind) {
  std::string k = base::lowerCase(kind);
  return k == ".mdb" || k == ".xls" || k == ".dbf" || k == ".csv" || k == ".txt" || k == ".sav";
}

std::string sourceKind(const fs::path& file) { return base::lowerCase(file.extension().string()); }

std::string sourceTableName(const fs::path& file) {
  std::string kind = sourceKind(file);
  std::string bare = file.stem().string();
  if (kind == ".csv" || kind == ".txt") {
    // Jet's text driver: the bare name, "#", the last three characters of the extension.
    std::string ext = file.extension().string();
    return bare + "#" + ext.substr(ext.size() >= 3 ? ext.size() - 3 : 0);
  }
  if (kind == ".dbf" || kind == ".sav") return bare;
  return {};
}

bool sourceHasTableList(std::string_view kind) {
  std::string k = base::lowerCase(kind);
  return k == ".mdb" || k == ".xls";
}

Database openSource(const fs::path& file, std::string_view kind, std::string_view tableName) {
  std::string k = base::lowerCase(kind);
  fs::path abs = fs::absolute(file).lexically_normal();
  std::error_code ec;
  if (!fs::exists(abs, ec)) throw Error(SQLITE_CANTOPEN, "No existe el archivo " + abs.string() + ".");
  std::string table(tableName);
  if (table.empty()) table = sourceTableName(abs);
  if (k == ".mdb") return open(abs);
  if (k == ".xls") return sources::openXls(abs);
  if (k == ".dbf") return sources::openDbf(abs, table);
  if (k == ".csv" || k == ".txt") return sources::openText(abs, table);
  if (k == ".sav") return sources::openSav(abs, table);
  throw Error(SQLITE_MISUSE, "El archivo " + abs.string() +
                                 " no es una tabla que se pueda leer (.mdb, .xls, .dbf, .csv, .txt, .sav).");
}

namespace sources {

std::vector<std::string> columnNames(const std::vector<std::string>& raw) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    std::string n = trimmed(raw[i]);
    for (char& c : n)
      if (c == '.') c = '#';
    if (n.empty()) n = "F" + std::to_string(i + 1);
    std::string candidate = n;
    for (int k = 1;; ++k) {
      bool clash = false;
      for (const std::string& o : out)
        if (equalsNoCase(o, candidate)) clash = true;
      if (!clash) break;
      candidate = n + "_" + std::to_string(k);
    }
    out.push_back(candidate);
  }
  return out;
}

std::string textColumnType(std::size_t longestText) {
  return longestText > 255 ? "LONGTEXT COLLATE NOCASE" : "TEXT(255) COLLATE NOCASE";
}

TableLoader::TableLoader(Database& image, const std::string& table, const std::vector<std::string>& names,
                         const std::vector<std::string>& declaredTypes)
    : db_(image), columns_(names.size()) {
  std::string create = "CREATE TABLE " + quoteId(table) + " (";
  std::string insert = "INSERT INTO " + quoteId(table) + " VALUES (";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) {
      create += ", ";
      insert += ", ";
    }
    create += quoteId(names[i]) + " " + declaredTypes[i];
    insert += "?" + std::to_string(i + 1);
  }
  create += ")";
  insert += ")";
  db_.exec("BEGIN");
  open_ = true;
  db_.exec(create);
  sql_ = insert;
  int rc = sqlite3_prepare_v2(db_.handle(), insert.c_str(), -1, &insert_, nullptr);
  if (rc != SQLITE_OK) throw Error(rc, sqlite3_errmsg(db_.handle()), insert);
}

TableLoader::~TableLoader() {
  sqlite3_finalize(insert_);
  if (open_) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void TableLoader::add(const std::vector<Value>& row) {
  sqlite3_reset(insert_);
  sqlite3_clear_bindings(insert_);
  for (std::size_t i = 0; i < columns_ && i < row.size(); ++i) {
    const Value& v = row[i];
    int n = int(i + 1);
    if (v.isInteger())
      sqlite3_bind_int64(insert_, n, v.integer());
    else if (v.isReal())
      sqlite3_bind_double(insert_, n, v.real());
    else if (v.isText())
      sqlite3_bind_text64(insert_, n, v.text().data(), v.text().size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    else if (v.isBlob())
      sqlite3_bind_blob64(insert_, n, v.blob().bytes.data(), v.blob().bytes.size(), SQLITE_TRANSIENT);
  }
  int rc = sqlite3_step(insert_);
  if (rc != SQLITE_DONE) throw Error(rc, sqlite3_errmsg(db_.handle()), sql_);
}

void TableLoader::finish() {
  sqlite3_finalize(insert_);
  insert_ = nullptr;
  db_.exec("COMMIT");
  open_ = false;
}

}  // namespace sources
}  // namespace db
