#include "platform/db/database.hpp"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include "platform/base/numtext.hpp"
#include "platform/db/sources/apart.hpp"
#include "platform/db/sources/sources.hpp"

namespace db {

namespace {

// Written into every file we create, so the file is a valid, non-empty SQLite database at once.
constexpr int kApplicationId = 0x48594431;  // "HYD1"

[[noreturn]] void fail(sqlite3* db, int rc, std::string_view sql) {
  std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  throw Error(rc, msg, std::string(sql));
}

fs::path absolutePath(const fs::path& file) {
  // Always absolute: SQLite is built with URI names enabled, and only an absolute path can never
  // be read as "file:..." whatever the user called the file.
  return fs::absolute(file).lexically_normal();
}

void configure(sqlite3* db) {
  int ignored = 0;
  sqlite3_extended_result_codes(db, 1);
  // A misspelled "column" must be an error, never a text constant.
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, &ignored);
  sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, &ignored);
  // Users' files may carry triggers and views: no shadow-table writes, no untrusted functions.
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, &ignored);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, &ignored);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, &ignored);
  // Two programs of the suite may use one file.
  sqlite3_busy_timeout(db, 5000);
  registerFunctions(db);
}

sqlite3* connect(const fs::path& abs, int flags) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(abs.c_str(), &db, flags | SQLITE_OPEN_EXRESCODE, nullptr);
  if (rc != SQLITE_OK) {
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    throw Error(rc, abs.string() + ": " + msg);
  }
  configure(db);
  return db;
}

bool onlyBlanks(const char* p) {
  // What may follow the one statement: blanks, ";" and comments.
  while (*p) {
    if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == ';') {
      ++p;
    } else if (p[0] == '-' && p[1] == '-') {
      while (*p && *p != '\n') ++p;
    } else if (p[0] == '/' && p[1] == '*') {
      const char* end = std::strstr(p + 2, "*/");
      if (!end) return true;
      p = end + 2;
    } else {
      return false;
    }
  }
  return true;
}

void bindAll(sqlite3* db, sqlite3_stmt* stmt, const Params& params, std::string_view sql) {
  int expected = sqlite3_bind_parameter_count(stmt);
  if (int(params.size()) != expected)
    throw Error(SQLITE_RANGE,
                "se esperaban " + std::to_string(expected) + " parámetros y llegaron " +
                    std::to_string(params.size()),
                std::string(sql));
  for (int i = 0; i < int(params.size()); ++i) {
    const Value& v = params[size_t(i)];
    int rc;
    if (v.isNull())
      rc = sqlite3_bind_null(stmt, i + 1);
    else if (v.isInteger())
      rc = sqlite3_bind_int64(stmt, i + 1, v.integer());
    else if (v.isReal())
      rc = sqlite3_bind_double(stmt, i + 1, v.real());
    else if (v.isText())
      rc = sqlite3_bind_text64(stmt, i + 1, v.text().data(), v.text().size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
    else
      rc = sqlite3_bind_blob64(stmt, i + 1, v.blob().bytes.data(), v.blob().bytes.size(),
                               SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) fail(db, rc, sql);
  }
}

Value columnValue(sqlite3_stmt* stmt, int i) {
  switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
      return Value(static_cast<long long>(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
      return Value(sqlite3_column_double(stmt, i));
    case SQLITE_TEXT: {
      auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      return Value(std::string(p, size_t(sqlite3_column_bytes(stmt, i))));
    }
    case SQLITE_BLOB: {
      auto p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, i));
      int n = sqlite3_column_bytes(stmt, i);
      return Value(Blob{std::vector<std::uint8_t>(p, p + n)});
    }
    default:
      return Value();
  }
}

void sortNoCase(std::vector<std::string>& names) {
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    int c = compareNoCase(a, b);
    return c != 0 ? c < 0 : a < b;
  });
}

// Images are read-only in main: what a command adds to its input source lives in temp.
int imageAuthorizer(void*, int action, const char* a1, [[maybe_unused]] const char* a2, const char* dbName,
                    const char*) {
  auto inMain = [](const char* s) { return s && std::strcmp(s, "main") == 0; };
  switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
      // SQLite itself asks for UPDATE on sqlite_master while it reads the schema (table-valued
      // pragmas such as pragma_table_xinfo); creating or dropping is refused below anyway.
      if (a1 && std::strncmp(a1, "sqlite_", 7) == 0) return SQLITE_OK;
      return inMain(dbName) ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
      return inMain(dbName) ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_ALTER_TABLE:
      return inMain(a1) ? SQLITE_DENY : SQLITE_OK;
    default:
      return SQLITE_OK;
  }
}

}  // namespace

// ---- Error, Value ----

Error::Error(int code, const std::string& message, std::string statement)
    : std::runtime_error(message), code_(code), statement_(std::move(statement)) {}

std::optional<double> Value::number() const {
  if (isInteger()) return double(integer());
  if (isReal()) return real();
  return std::nullopt;
}

std::string Value::toText() const {
  if (isInteger()) return std::to_string(integer());
  if (isReal()) return base::formatGeneral(real());
  if (isText()) return text();
  if (isBlob()) return std::string(blob().bytes.begin(), blob().bytes.end());
  return {};
}

// ---- Cursor ----

Cursor::Cursor(Cursor&& o) noexcept : stmt_(o.stmt_), sql_(std::move(o.sql_)) { o.stmt_ = nullptr; }
Cursor& Cursor::operator=(Cursor&& o) noexcept {
  if (this != &o) {
    sqlite3_finalize(stmt_);
    stmt_ = o.stmt_;
    sql_ = std::move(o.sql_);
    o.stmt_ = nullptr;
  }
  return *this;
}
Cursor::~Cursor() { sqlite3_finalize(stmt_); }

bool Cursor::next() {
  if (!stmt_) return false;
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail(sqlite3_db_handle(stmt_), rc, sql_);
}
int Cursor::columnCount() const { return sqlite3_column_count(stmt_); }
std::string Cursor::columnName(int i) const {
  const char* n = sqlite3_column_name(stmt_, i);
  return n ? n : "";
}
std::string Cursor::declaredType(int i) const {
  const char* t = sqlite3_column_decltype(stmt_, i);
  return t ? t : "";
}
Value Cursor::value(int i) const { return columnValue(stmt_, i); }
std::vector<Value> Cursor::row() const {
  std::vector<Value> out;
  for (int i = 0; i < columnCount(); ++i) out.push_back(value(i));
  return out;
}

// ---- guards ----

Attachment::Attachment(Attachment&& o) noexcept
    : db_(o.db_), schema_(std::move(o.schema_)), attached_(o.attached_) {
  o.attached_ = false;
}
Attachment::~Attachment() {
  if (!attached_) return;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db_->handle(), ("DETACH DATABASE " + quoteId(schema_)).c_str(), -1, &stmt,
                         nullptr) == SQLITE_OK)
    sqlite3_step(stmt);
  sqlite3_finalize(stmt);
}

Transaction::Transaction(Transaction&& o) noexcept : db_(o.db_) { o.db_ = nullptr; }
Transaction::~Transaction() {
  if (db_ && db_->inTransaction()) sqlite3_exec(db_->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}
void Transaction::commit() {
  if (!db_) return;
  db_->exec("COMMIT");
  db_ = nullptr;
}

// ---- Database ----

Database::Database(Database&& o) noexcept
    : db_(o.db_), path_(std::move(o.path_)), image_(o.image_), decimals_(std::move(o.decimals_)) {
  o.db_ = nullptr;
}
Database& Database::operator=(Database&& o) noexcept {
  if (this != &o) {
    sqlite3_close_v2(db_);
    db_ = o.db_;
    path_ = std::move(o.path_);
    image_ = o.image_;
    decimals_ = std::move(o.decimals_);
    o.db_ = nullptr;
  }
  return *this;
}
Database::~Database() { sqlite3_close_v2(db_); }

Convention Database::decimalOf(std::string_view table) const {
  const auto it = decimals_.find(foldCase(table));
  return it == decimals_.end() ? Convention::Unsettled : it->second;
}

void Database::setDecimal(std::string_view table, Convention c) {
  if (c == Convention::Unsettled) decimals_.erase(foldCase(table));
  else decimals_[foldCase(table)] = c;
}

Database Database::openImage(std::string origin) {
  sqlite3* db = nullptr;
  // The name ":memory:" alone, without SQLITE_OPEN_MEMORY: that flag is inherited by ATTACH, and
  // a file attached to copy a table out of the image would silently become in-memory too.
  int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_EXRESCODE, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close_v2(db);
    throw Error(rc, sqlite3_errstr(rc));
  }
  configure(db);
  return Database(db, fs::path(origin), true);
}

void Database::seal() { sqlite3_set_authorizer(db_, imageAuthorizer, nullptr); }

sqlite3_stmt* Database::prepare(std::string_view sql, const Params& params) const {
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v3(db_, sql.data(), int(sql.size()), 0, &stmt, &tail);
  if (rc != SQLITE_OK) fail(db_, rc, sql);
  const char* end = sql.data() + sql.size();
  std::string rest = tail ? std::string(tail, size_t(end - tail)) : std::string();
  if (!stmt || !onlyBlanks(rest.c_str())) {
    sqlite3_finalize(stmt);
    throw Error(SQLITE_MISUSE, stmt ? "una sola sentencia por ejecución" : "sentencia vacía",
                std::string(sql));
  }
  try {
    bindAll(db_, stmt, params, sql);
  } catch (...) {
    sqlite3_finalize(stmt);
    throw;
  }
  return stmt;
}

std::int64_t Database::exec(std::string_view sql, const Params& params) {
  sqlite3_stmt* stmt = nullptr;
  try {
    stmt = prepare(sql, params);
  } catch (const Error& e) {
    // The authorizer of an image refused a write: say which file cannot be written, and why.
    if (!image_ || (e.code() & 0xff) != SQLITE_AUTH) throw;
    bool jet = sniff(path_) == FileKind::Jet;
    throw Error(SQLITE_READONLY,
                "La base de datos " + path_.string() +
                    (jet ? " es un archivo de Access: solo se puede leer." : " solo se puede leer."),
                std::string(sql));
  }
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
  }
  sqlite3_finalize(stmt);
  if (rc != SQLITE_DONE) fail(db_, rc, sql);
  return sqlite3_changes64(db_);
}

Cursor Database::query(std::string_view sql, const Params& params) const {
  return Cursor(prepare(sql, params), std::string(sql));
}

Value Database::scalar(std::string_view sql, const Params& params) const {
  Cursor c = query(sql, params);
  if (!c.next() || c.columnCount() == 0) return Value();
  return c.value(0);
}

std::vector<std::string> Database::tablesIn(std::string_view schema) const {
  std::vector<std::string> names;
  Cursor c = query("SELECT name FROM " + quoteId(schema) +
                   ".sqlite_master WHERE type = 'table' AND lower(substr(name, 1, 7)) <> 'sqlite_'");
  while (c.next()) names.push_back(c.value(0).text());
  sortNoCase(names);
  return names;
}

std::vector<std::string> Database::tables() const {
  std::vector<std::string> names = tablesIn("main");
  std::vector<std::string> temp = tablesIn("temp");
  names.insert(names.end(), temp.begin(), temp.end());
  sortNoCase(names);
  return names;
}

std::optional<std::string> Database::findTableIn(std::string_view schema, std::string_view name) const {
  // Listing and sorting every name at each lookup made a run that writes thousands of tables slow
  // down quadratically. An ASCII name is looked up by SQLite itself, which keeps one table per
  // name without ASCII case in a schema (a stored name that folds to ASCII from other letters,
  // such as the Kelvin sign, is not looked for); other names are read through this program's
  // NOCASE collation, which folds as equalsNoCase does: of several, the first in tablesIn's order.
  if (std::all_of(name.begin(), name.end(), [](char ch) { return (unsigned char)ch < 0x80; })) {
    if (name.size() >= 7 && equalsNoCase(name.substr(0, 7), "sqlite_")) return std::nullopt;
    // SQLite's own lookup (a hash): a table, not a view, of that name; then its stored spelling.
    const std::string s(schema), n(name);
    if (sqlite3_table_column_metadata(db_, s.c_str(), n.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr) != SQLITE_OK)
      return std::nullopt;
    sqlite3_stmt* st = nullptr;
    const std::string sql = "SELECT * FROM " + quoteId(s) + "." + quoteId(n) + " LIMIT 0";
    std::optional<std::string> stored;
    if (sqlite3_prepare_v2(db_, sql.c_str(), int(sql.size()), &st, nullptr) == SQLITE_OK && sqlite3_column_count(st) > 0)
      if (const char* t = sqlite3_column_table_name(st, 0)) stored = t;
    sqlite3_finalize(st);
    return stored;
  }
  std::vector<std::string> names;
  Cursor c = query("SELECT name FROM " + quoteId(schema) +
                       ".sqlite_master WHERE type = 'table' AND lower(substr(name, 1, 7)) <> 'sqlite_' AND "
                       "name = ?1 COLLATE NOCASE",
                   {std::string(name)});
  while (c.next()) names.push_back(c.value(0).text());
  if (names.empty()) return std::nullopt;
  sortNoCase(names);
  return names.front();
}

std::optional<std::string> Database::findTable(std::string_view name) const {
  std::optional<std::string> found = findTableIn("main", name);
  const std::optional<std::string> temp = findTableIn("temp", name);
  if (!found || (temp && [&] {
        std::vector<std::string> both{*found, *temp};
        sortNoCase(both);
        return both.front() == *temp && *temp != *found;
      }()))
    found = temp;
  return found;
}

std::vector<std::string> Database::tablesWithPrefix(std::string_view prefix) const {
  std::vector<std::string> out;
  for (const auto& t : tables())
    if (std::string_view(t).substr(0, prefix.size()) == prefix) out.push_back(t);
  return out;
}

std::vector<ColumnInfo> Database::columns(std::string_view table, std::string_view schema) const {
  std::vector<ColumnInfo> out;
  Params params{Value(table)};
  std::string sql = "SELECT name, type, hidden FROM pragma_table_xinfo(?1";
  if (!schema.empty()) {
    sql += ", ?2";
    params.push_back(Value(schema));
  }
  sql += ") ORDER BY cid";
  Cursor c = query(sql, params);
  while (c.next()) {
    if (c.value(2).isInteger() && c.value(2).integer() == 1) continue;  // hidden virtual-table column
    ColumnInfo ci{c.value(0).toText(), c.value(1).toText(), {}};
    ci.typeWord = typeWord(ci.declaredType);
    out.push_back(std::move(ci));
  }
  if (out.empty())
    throw Error(SQLITE_ERROR, "no existe la tabla " + std::string(table));
  return out;
}

std::string Database::rowKey(std::string_view table, std::string_view schema) const {
  auto cols = columns(table, schema);
  for (const char* key : {"rowid", "_rowid_", "oid"}) {
    bool hidden = false;
    for (const auto& c : cols)
      if (sqlite3_stricmp(c.name.c_str(), key) == 0) hidden = true;
    if (!hidden) return key;
  }
  throw Error(SQLITE_ERROR, "La tabla " + std::string(table) +
                                " tiene campos llamados rowid, _rowid_ y oid: no se puede leer en el orden de sus filas.");
}

std::optional<std::string> Database::findColumn(std::string_view table, std::string_view name) const {
  auto cols = columns(table);
  for (const auto& c : cols)
    if (equalsNoCase(c.name, name)) return c.name;
  std::string_view trimmed = name;
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
  if (trimmed.size() != name.size())
    for (const auto& c : cols)
      if (equalsNoCase(c.name, trimmed)) return c.name;
  return std::nullopt;
}

std::int64_t Database::rowCount(std::string_view table, std::string_view schema) const {
  std::string from = schema.empty() ? quoteId(table) : quoteId(schema) + "." + quoteId(table);
  return scalar("SELECT count(*) FROM " + from).integer();
}

bool Database::inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

Transaction Database::transaction() {
  exec("BEGIN");
  return Transaction(this);
}

Attachment Database::attach(const fs::path& file, std::string_view alias) {
  fs::path abs = absolutePath(file);
  if (inTransaction())
    throw Error(SQLITE_MISUSE, "no se puede adjuntar " + abs.string() + " dentro de una transacción");
  if (!path_.empty() && !image_ && sameFile(path_, abs)) return Attachment(this, "main", false);
  switch (sniff(abs)) {
    case FileKind::SQLite:
    case FileKind::Empty:
      break;
    case FileKind::Jet:
      throw Error(SQLITE_READONLY,
                  "La base de datos " + abs.string() + " es un archivo de Access: solo se puede leer.");
    case FileKind::Missing:
      throw Error(SQLITE_CANTOPEN, "No existe el archivo " + abs.string() + ".");
    case FileKind::Other:
      throw Error(SQLITE_NOTADB, abs.string() + " no es una base de datos.");
  }
  exec("ATTACH DATABASE ?1 AS " + quoteId(alias), {Value(abs.string())});
  return Attachment(this, std::string(alias), true);
}

// ---- free functions ----

FileKind sniff(const fs::path& file) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return FileKind::Missing;
  if (!fs::is_regular_file(file, ec)) return FileKind::Other;
  std::ifstream in(file, std::ios::binary);
  if (!in) return FileKind::Other;
  char head[20] = {};
  in.read(head, sizeof head);
  std::streamsize n = in.gcount();
  if (n == 0) return FileKind::Empty;
  if (n >= 16 && std::memcmp(head, "SQLite format 3\0", 16) == 0) return FileKind::SQLite;
  if (n >= 20 && std::memcmp(head, "\x00\x01\x00\x00", 4) == 0 &&
      (std::memcmp(head + 4, "Standard Jet DB\0", 16) == 0 ||
       std::memcmp(head + 4, "Standard ACE DB\0", 16) == 0))
    return FileKind::Jet;
  return FileKind::Other;
}

Database open(const fs::path& file, Access access) {
  fs::path abs = absolutePath(file);
  switch (sniff(abs)) {
    case FileKind::SQLite:
    case FileKind::Empty: {
      int flags = access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
      return Database(connect(abs, flags), abs, false);
    }
    case FileKind::Jet:
      return sources::readApart(abs, ".mdb");
    case FileKind::Missing:
      throw Error(SQLITE_CANTOPEN, "No existe el archivo " + abs.string() + ".");
    case FileKind::Other:
      break;
  }
  throw Error(SQLITE_NOTADB, abs.string() + " no es una base de datos.");
}

Database create(const fs::path& file) {
  fs::path abs = absolutePath(file);
  std::error_code ec;
  if (fs::exists(abs, ec))
    throw Error(SQLITE_CANTOPEN, "El archivo " + abs.string() + " ya existe.");
  Database d(connect(abs, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE), abs, false);
  d.exec("PRAGMA application_id = " + std::to_string(kApplicationId));
  return d;
}

std::string quoteId(std::string_view name) {
  if (name.empty()) throw Error(SQLITE_MISUSE, "nombre vacío");
  if (name.find('\0') != std::string_view::npos)
    throw Error(SQLITE_MISUSE, "nombre con un carácter nulo");
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

std::string typeWord(std::string_view declaredType) {
  // Upper-case first word, with "(n)" and any COLLATE clause ignored.
  std::string word;
  for (char c : declaredType) {
    if (c == '(' || c == ' ' || c == '\t') {
      if (!word.empty()) break;
      continue;
    }
    word.push_back(c >= 'a' && c <= 'z' ? char(c - 32) : c);
  }
  static const char* const kInteger[] = {"INTEGER", "INT", "SMALLINT", "MEDIUMINT"};
  static const char* const kReal[] = {"DOUBLE", "REAL", "FLOAT"};
  static const char* const kString[] = {"TEXT", "CHAR", "VARCHAR", "NVARCHAR"};
  static const char* const kUnknown[] = {"TINYINT", "COUNTER", "LONGTEXT", "DATETIME", "CURRENCY",
                                         "DECIMAL", "BIT", "BLOB", "GUID", ""};
  for (auto w : kInteger) if (word == w) return "integer";
  for (auto w : kReal) if (word == w) return "real";
  for (auto w : kString) if (word == w) return "string";
  for (auto w : kUnknown) if (word == w) return "unknown";
  // Names of other software: SQLite's own affinity rules on the whole declared type.
  std::string up;
  for (char c : declaredType) up.push_back(c >= 'a' && c <= 'z' ? char(c - 32) : c);
  if (up.find("INT") != std::string::npos) return "integer";
  if (up.find("CHAR") != std::string::npos || up.find("CLOB") != std::string::npos ||
      up.find("TEXT") != std::string::npos)
    return "string";
  if (up.find("REAL") != std::string::npos || up.find("FLOA") != std::string::npos ||
      up.find("DOUB") != std::string::npos)
    return "real";
  return "unknown";
}

bool sameFile(const fs::path& a, const fs::path& b) {
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  std::error_code ea, eb;
  fs::path ca = fs::weakly_canonical(fs::absolute(a), ea);
  fs::path cb = fs::weakly_canonical(fs::absolute(b), eb);
  return !ea && !eb && ca == cb;
}

}  // namespace db
