// Choosing the reader by the picked file's extension, and what every reader shares: the column
// names users see, and loading rows into an image table.
#include "platform/db/sources/table_source.hpp"

#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <list>
#include <unordered_map>
#include <unordered_set>
#include <optional>
#include <mutex>

#include "platform/base/files.hpp"
#include "platform/db/sources/apart.hpp"
#include "platform/db/sources/sources.hpp"

namespace db {

namespace {

std::atomic<std::size_t> readCount{0};

// A kept image is known by the file's stamp, and by that of its governing file: a file that appears
// or disappears (a Schema.ini) changes it too.
using Stamp = FileStamp;

Stamp stampOf(const std::optional<fs::path>& file) { return file ? fileStamp(*file) : Stamp{}; }

// The file beside the source that changes how it is read: the Schema.ini of a text file, the
// .cpg of a dBASE file.
std::optional<fs::path> governingFile(const fs::path& file, const std::string& kind) {
  try {
    if (kind == ".csv" || kind == ".txt") return base::resolveExisting((file.parent_path() / "Schema.ini").string());
    if (kind == ".dbf") {
      fs::path cpg = file;
      cpg.replace_extension(".cpg");
      return base::resolveExisting(cpg.string());
    }
  } catch (const std::exception&) {
    // Two names differing only in case: the reader reports it.
  }
  return std::nullopt;
}

// One image as it was read, in a connection of its own that only this cache uses; each re-use
// copies it into a new connection (a page copy, far cheaper than reading the file again).
struct CachedImage {
  std::string key;
  Stamp file, governing;
  std::optional<Database> image;
  std::vector<std::string> warnings;
};

// The last few images read. A form re-opens one input many times; a handful covers the inputs a
// command moves between without holding every workbook the user ever picked.
constexpr std::size_t kCachedImages = 4;
std::mutex cacheMutex;
std::list<CachedImage> cache;  // most recently used first

// The image of `file`, read by `read` unless an image of the same file, kind and table name is kept
// and the file (and its governing file) still has the size and modification time it had then.
Database cachedImage(const fs::path& file, const std::string& kind, const std::string& table,
                     std::vector<std::string>* warnings,
                     const std::function<Database(std::vector<std::string>&)>& read, const std::string& reading = {}) {
  std::string key = kind + '\n' + table + '\n' + reading + '\n' + file.string();
  Stamp now = stampOf(file);
  Stamp governingNow = stampOf(governingFile(file, kind));
  {
    std::lock_guard<std::mutex> lock(cacheMutex);
    for (auto it = cache.begin(); it != cache.end(); ++it) {
      if (it->key != key) continue;
      if (it->file == now && it->governing == governingNow && now.exists) {
        cache.splice(cache.begin(), cache, it);
        if (warnings) warnings->insert(warnings->end(), it->warnings.begin(), it->warnings.end());
        Database image = Database::openImage(file.string());
        sources::copyImage(*it->image, image);
        image.seal();
        return image;
      }
      cache.erase(it);
      break;
    }
  }
  ++readCount;
  CachedImage c;
  Database image = read(c.warnings);
  if (warnings) warnings->insert(warnings->end(), c.warnings.begin(), c.warnings.end());
  // Stamped as before the read: a file changed while it was being read is read again next time.
  c.key = key;
  c.file = now;
  c.governing = governingNow;
  if (now.exists) {
    c.image.emplace(Database::openImage(file.string()));
    sources::copyImage(image, *c.image);
    std::lock_guard<std::mutex> lock(cacheMutex);
    for (auto it = cache.begin(); it != cache.end(); ++it)
      if (it->key == key) {
        cache.erase(it);
        break;
      }
    cache.push_front(std::move(c));
    if (cache.size() > kCachedImages) cache.pop_back();
  }
  return image;
}

std::string trimmed(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  std::size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

}  // namespace

FileStamp fileStamp(const fs::path& file) {
  FileStamp s;
  std::error_code ec;
  s.size = fs::file_size(file, ec);
  if (ec) return {};
  s.modified = fs::last_write_time(file, ec);
  if (ec) return {};
  s.exists = true;
  return s;
}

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

std::size_t sourceReadCount() { return readCount.load(); }

Database openSource(const fs::path& file, std::string_view kind, std::string_view tableName,
                    std::vector<std::string>* warnings) {
  std::string k = base::lowerCase(kind);
  fs::path abs = fs::absolute(file).lexically_normal();
  std::error_code ec;
  if (!fs::exists(abs, ec)) throw Error(SQLITE_CANTOPEN, "No existe el archivo " + abs.string() + ".");
  std::string table(tableName);
  if (table.empty()) table = sourceTableName(abs);
  using W = std::vector<std::string>;
  if (k == ".mdb") {
    // SQLite files are opened as they are; only an Access file becomes an image.
    if (sniff(abs) != FileKind::Jet) return open(abs);
    return cachedImage(abs, k, {}, warnings, [&](W& w) { return sources::readApart(abs, k, {}, &w); });
  }
  // The libraries of these formats are read in the helper program (see apart.hpp).
  if (k == ".xls") return cachedImage(abs, k, {}, warnings, [&](W&) { return sources::readApart(abs, k); });
  if (k == ".dbf") return cachedImage(abs, k, table, warnings, [&](W&) { return sources::openDbf(abs, table); });
  if (k == ".csv" || k == ".txt")
    return cachedImage(abs, k, table, warnings, [&](W& w) { return sources::openText(abs, table, &w); });
  if (k == ".sav") return cachedImage(abs, k, table, warnings, [&](W& w) { return sources::readApart(abs, k, table, &w); });
  throw Error(SQLITE_MISUSE, "El archivo " + abs.string() +
                                 " no es una tabla que se pueda leer (.mdb, .xls, .dbf, .csv, .txt, .sav).");
}

Database openDelimitedText(const fs::path& file, const TextLayout& layout, std::string_view tableName,
                           std::vector<std::string>* warnings) {
  fs::path abs = fs::absolute(file).lexically_normal();
  std::error_code ec;
  if (!fs::exists(abs, ec)) throw Error(SQLITE_CANTOPEN, "No existe el archivo " + abs.string() + ".");
  std::string table(tableName);
  if (table.empty()) table = sourceTableName(abs);
  if (table.empty()) {
    const std::string ext = abs.extension().string();  // with its dot
    table = abs.stem().string();
    if (ext.size() > 1) table += "#" + ext.substr(ext.size() > 4 ? ext.size() - 3 : 1);
  }
  // Read under the text kinds' governing file (a Schema.ini beside it); kept apart from the
  // images of the same file read otherwise.
  std::string reading = std::string(layout.asWritten ? "as written" : "typed") + " " +
                        std::to_string(int(static_cast<unsigned char>(layout.delimiter)));
  return cachedImage(abs, ".txt", table, warnings,
                     [&](std::vector<std::string>& w) { return sources::openText(abs, table, &w, layout); }, reading);
}

PickedSource::PickedSource(const fs::path& file, std::string_view kind, std::string_view tableName,
                           std::vector<std::string>* warnings)
    : file_(fs::absolute(file).lexically_normal()),
      kind_(base::lowerCase(kind)),
      tableName_(tableName),
      stamp_(fileStamp(file_)),
      governingStamp_(stampOf(governingFile(file_, kind_))),
      db_(openSource(file_, kind_, tableName_, warnings)) {}

bool PickedSource::changed() const {
  if (!db_.isImage()) return false;
  return fileStamp(file_) != stamp_ || stampOf(governingFile(file_, kind_)) != governingStamp_;
}

std::optional<PickedSource> PickedSource::renewed(std::string_view table, const std::vector<std::string>& fields,
                                                  std::vector<std::string>* warnings) const {
  if (!changed()) return std::nullopt;
  std::optional<PickedSource> fresh(std::in_place, file_, kind_, tableName_, warnings);
  const auto gone = [&](const std::string& what) {
    return Error(SQLITE_SCHEMA,
                 "El archivo " + file_.string() + " cambió después de elegirlo: " + what + ". Vuelva a elegirlo.");
  };
  const std::optional<std::string> t = fresh->db_.findTable(table);
  if (!t) {
    // A table a command made from the old image (a field separation) is not the file's own.
    if (const std::optional<std::string> made = db_.findTableIn("temp", table))
      throw gone("la tabla " + *made + " se hizo con lo que tenía entonces");
    throw gone("ya no tiene la tabla " + std::string(table));
  }
  for (const std::string& f : fields)
    if (!fresh->db_.findColumn(*t, f)) throw gone("la tabla " + *t + " ya no tiene el campo " + f);
  return fresh;
}

namespace sources {

void copyImage(const Database& from, Database& to) {
  sqlite3_backup* b = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
  if (!b) throw Error(sqlite3_extended_errcode(to.handle()), sqlite3_errmsg(to.handle()));
  int rc = sqlite3_backup_step(b, -1);
  sqlite3_backup_finish(b);
  if (rc != SQLITE_DONE) throw Error(rc, sqlite3_errstr(rc));
  to.setDecimals(from.decimals());
}

std::vector<std::string> columnNames(const std::vector<std::string>& raw) {
  if (raw.size() > kMaxColumns)
    throw Error(SQLITE_TOOBIG, "La tabla tendría " + std::to_string(raw.size()) + " campos; una tabla tiene como mucho " +
                                   std::to_string(kMaxColumns) + ".");
  std::vector<std::string> out;
  out.reserve(raw.size());
  // Names given so far, case-folded; and per name, the next suffix worth trying: suffixes below it
  // were taken when last tried and names are never given back, so they are still taken.
  std::unordered_set<std::string> taken;
  std::unordered_map<std::string, std::size_t> nextSuffix;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    std::string n = trimmed(raw[i]);
    for (char& c : n)
      if (c == '.') c = '#';
    if (n.empty()) n = "F" + std::to_string(i + 1);
    std::string candidate = n;
    std::string key = foldCase(candidate);
    if (taken.count(key)) {
      const std::string base = foldCase(n);
      std::size_t& k = nextSuffix.try_emplace(base, 1).first->second;
      for (;; ++k) {
        candidate = n + "_" + std::to_string(k);
        key = foldCase(candidate);
        if (!taken.count(key)) break;
      }
      ++k;
    }
    taken.insert(key);
    out.push_back(std::move(candidate));
  }
  return out;
}

std::string textColumnType(std::size_t longestText) {
  return longestText > 255 ? "LONGTEXT COLLATE NOCASE" : "TEXT(255) COLLATE NOCASE";
}

TableLoader::TableLoader(Database& image, const std::string& table, const std::vector<std::string>& names,
                         const std::vector<std::string>& declaredTypes)
    : db_(image), columns_(names.size()) {
  if (names.empty())
    throw Error(SQLITE_EMPTY, "El archivo " + db_.path().string() + " no tiene columnas que leer (tabla " + table + ").");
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
  // The destructor does not run when the constructor throws: what BEGIN opened is ended here.
  try {
    db_.exec(create);
    sql_ = insert;
    int rc = sqlite3_prepare_v2(db_.handle(), insert.c_str(), -1, &insert_, nullptr);
    if (rc != SQLITE_OK) throw Error(rc, sqlite3_errmsg(db_.handle()), insert);
  } catch (...) {
    sqlite3_finalize(insert_);
    insert_ = nullptr;
    sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  open_ = true;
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

void TableLoader::bindNull(int column) { sqlite3_bind_null(insert_, column); }

void TableLoader::bindInteger(int column, long long value) { sqlite3_bind_int64(insert_, column, value); }

void TableLoader::bindReal(int column, double value) { sqlite3_bind_double(insert_, column, value); }

void TableLoader::bindText(int column, std::string_view value) {
  sqlite3_bind_text64(insert_, column, value.data(), value.size(), SQLITE_STATIC, SQLITE_UTF8);
}

void TableLoader::insertBound() {
  int rc = sqlite3_step(insert_);
  sqlite3_reset(insert_);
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
