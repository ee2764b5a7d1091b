#pragma once
// The suite's databases: SQLite files (whatever their extension, ".mdb" included) opened with the
// settings every connection needs (no double-quoted strings, defensive mode, absolute paths, a busy
// timeout) and with the Jet-compatible functions and NOCASE collation of functions.cpp registered.
// No user text is ever pasted into SQL: identifiers go through quoteId, values are bound.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/base/numtext.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace db {

// How a table writes its decimal numbers (platform/base/numtext.hpp).
using base::Convention;


namespace fs = std::filesystem;

// A failed database operation: SQLite's result code, the message shown to the user and the
// statement that failed (empty when none).
class Error : public std::runtime_error {
 public:
  Error(int code, const std::string& message, std::string statement = {});
  int code() const { return code_; }
  const std::string& statement() const { return statement_; }

 private:
  int code_;
  std::string statement_;
};

enum class Access { ReadWrite, ReadOnly };

// One value of a row or a parameter.
struct Blob {
  std::vector<std::uint8_t> bytes;
  bool operator==(const Blob&) const = default;
};

class Value {
 public:
  Value() = default;
  Value(std::nullptr_t) {}
  Value(int v) : v_(std::int64_t(v)) {}
  Value(long v) : v_(std::int64_t(v)) {}
  Value(long long v) : v_(std::int64_t(v)) {}
  Value(double v) : v_(v) {}
  Value(std::string v) : v_(std::move(v)) {}
  Value(std::string_view v) : v_(std::string(v)) {}
  Value(const char* v) : v_(std::string(v)) {}
  Value(Blob v) : v_(std::move(v)) {}

  bool isNull() const { return v_.index() == 0; }
  bool isInteger() const { return v_.index() == 1; }
  bool isReal() const { return v_.index() == 2; }
  bool isText() const { return v_.index() == 3; }
  bool isBlob() const { return v_.index() == 4; }
  bool isNumber() const { return isInteger() || isReal(); }

  std::int64_t integer() const { return std::get<1>(v_); }
  double real() const { return std::get<2>(v_); }
  const std::string& text() const { return std::get<3>(v_); }
  const Blob& blob() const { return std::get<4>(v_); }

  // A number as double (integers converted); nullopt for NULL, text and blobs.
  std::optional<double> number() const;
  // Integers in decimal, doubles in the general number format ("1", "0.3", "4.903E-9"),
  // text as stored, blob bytes as they are, NULL as "".
  std::string toText() const;

  bool operator==(const Value&) const = default;

 private:
  std::variant<std::monostate, std::int64_t, double, std::string, Blob> v_;
};

using Params = std::vector<Value>;

struct ColumnInfo {
  std::string name;
  std::string declaredType;
  std::string typeWord;  // "integer", "real", "string" or "unknown"
};

// Streaming rows of one statement. Move-only; the statement is finalized when it ends.
class Cursor {
 public:
  Cursor(Cursor&&) noexcept;
  Cursor& operator=(Cursor&&) noexcept;
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;
  ~Cursor();

  // Steps to the next row; false when there is none.
  bool next();
  int columnCount() const;
  std::string columnName(int i) const;
  std::string declaredType(int i) const;  // "" for computed columns
  Value value(int i) const;
  std::vector<Value> row() const;

 private:
  friend class Database;
  Cursor(sqlite3_stmt* stmt, std::string sql) : stmt_(stmt), sql_(std::move(sql)) {}
  sqlite3_stmt* stmt_ = nullptr;
  std::string sql_;
};

class Database;

// ATTACH DATABASE ?1 AS out, detached when the guard ends. When the file is the connection's own
// file nothing is attached and schema() is "main".
class Attachment {
 public:
  Attachment(Attachment&&) noexcept;
  Attachment& operator=(Attachment&&) = delete;
  Attachment(const Attachment&) = delete;
  ~Attachment();
  const std::string& schema() const { return schema_; }

 private:
  friend class Database;
  Attachment(Database* db, std::string schema, bool attached)
      : db_(db), schema_(std::move(schema)), attached_(attached) {}
  Database* db_;
  std::string schema_;
  bool attached_;
};

// BEGIN ... COMMIT; ROLLBACK when the guard ends without commit().
class Transaction {
 public:
  Transaction(Transaction&&) noexcept;
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  ~Transaction();
  void commit();

 private:
  friend class Database;
  explicit Transaction(Database* db) : db_(db) {}
  Database* db_;
};

class Database {
 public:
  Database(Database&&) noexcept;
  Database& operator=(Database&&) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database();

  // An empty in-memory database with the same settings and functions: the image that a table
  // source (Access, workbook, dBASE, text, SPSS) is read into. Fill it, then seal() it.
  static Database openImage(std::string origin);
  // From now on the image's main schema refuses every write (temp and attached stay writable).
  void seal();
  bool isImage() const { return image_; }

  // The file this connection reads ("" for an image); for an image, the file it was read from.
  const fs::path& path() const { return path_; }

  // User tables of main and temp: no sqlite_ tables, sorted without case.
  std::vector<std::string> tables() const;
  // User tables of one schema ("main", "temp", "out"), sorted without case.
  std::vector<std::string> tablesIn(std::string_view schema) const;
  // Stored name of the table equal to `name` under Unicode case folding.
  std::optional<std::string> findTable(std::string_view name) const;
  std::optional<std::string> findTableIn(std::string_view schema, std::string_view name) const;
  // Names starting with `prefix`, compared exactly.
  std::vector<std::string> tablesWithPrefix(std::string_view prefix) const;

  std::vector<ColumnInfo> columns(std::string_view table, std::string_view schema = {}) const;
  // Stored column name under case folding: the exact text first, then the text without its
  // trailing blanks.
  std::optional<std::string> findColumn(std::string_view table, std::string_view name) const;
  std::int64_t rowCount(std::string_view table, std::string_view schema = {}) const;
  // The name that reaches SQLite's own row number of the table, the key of "table order":
  // "rowid", unless a column of the table is called so (a column hides the row number of its
  // name); then "_rowid_", then "oid". Error when columns take all three names.
  std::string rowKey(std::string_view table, std::string_view schema = {}) const;

  // One statement, parameters bound (?1, ?2, ...); returns the number of changed rows.
  // Text after the first statement is refused.
  std::int64_t exec(std::string_view sql, const Params& params = {});
  Cursor query(std::string_view sql, const Params& params = {}) const;
  // First column of the first row, or NULL when there is no row.
  Value scalar(std::string_view sql, const Params& params = {}) const;

  // Must run outside a transaction.
  Attachment attach(const fs::path& file, std::string_view alias = "out");
  Transaction transaction();
  bool inTransaction() const;

  sqlite3* handle() const { return db_; }

  // The decimal convention that a table's file states or shows (a delimited text's Schema.ini or
  // separator, and the texts of the whole file), for a column whose own texts settle none;
  // Unsettled for tables of databases, workbooks and the like, and for tables added later.
  Convention decimalOf(std::string_view table) const;
  void setDecimal(std::string_view table, Convention c);
  const std::map<std::string, Convention>& decimals() const { return decimals_; }
  void setDecimals(std::map<std::string, Convention> d) { decimals_ = std::move(d); }

 private:
  friend Database open(const fs::path&, Access);
  friend Database create(const fs::path&);
  Database(sqlite3* db, fs::path path, bool image) : db_(db), path_(std::move(path)), image_(image) {}
  sqlite3_stmt* prepare(std::string_view sql, const Params& params) const;
  sqlite3* db_ = nullptr;
  fs::path path_;
  bool image_ = false;
  std::map<std::string, Convention> decimals_;  // by folded table name
};

// What the first bytes of a file say it is.
enum class FileKind { Missing, Empty, SQLite, Jet, Other };
FileKind sniff(const fs::path& file);

// Opens a database by its content. A missing file is an error; nothing is created.
Database open(const fs::path& file, Access access = Access::ReadWrite);
// A new, empty SQLite file (fails when the file exists). Its header is written at once.
Database create(const fs::path& file);

// "name" with '"' doubled: the only way an identifier enters SQL. Empty names and NUL refused.
std::string quoteId(std::string_view name);

// "integer", "real", "string" or "unknown" for a declared column type.
std::string typeWord(std::string_view declaredType);

// Same file by device and inode (canonical paths when either cannot be examined).
bool sameFile(const fs::path& a, const fs::path& b);

// Unicode simple case folding, accent-sensitive: the rule of NOCASE, findTable and findColumn.
int compareNoCase(std::string_view a, std::string_view b);
bool equalsNoCase(std::string_view a, std::string_view b);
// The text with every character folded: two texts are equal under equalsNoCase exactly when their
// folded texts are equal (a key for sets of names).
std::string foldCase(std::string_view s);
std::string upperCase(std::string_view s);

// The database's rounding: x to n decimals from its exact binary value, an exact tie to even.
double jetRound(double x, int decimals);

// A value of a user's table where a command reads a number. Tables from spreadsheets, text files
// and other software hold numbers as text, with a decimal comma or a decimal point and often a
// thousands separator, beside marks that are no number ("<5", "n/d"). The one rule: NULL, and a text
// that is empty or blank, hold no value; a number is itself; a text is read by base::readNumberText
// under the convention of its column (what the column's texts show, else what its file states or
// shows: Database::decimalOf): "12,5", "8.599,0" and "1,234.5" read by themselves, "10,121" or
// "1.205" by the convention, and where none is settled such a text reads either way and is not a
// number (`ambiguous` says why). The SQL function Num(x) reads values by the same rule, Num(x, c)
// under the convention c ("." or ","; "" for none): NULL for no value, the number, and Jet's type
// mismatch for anything else, so a command checks its fields first (gisattr/field_numbers.hpp),
// which settles each field's convention and names the value at fault.
struct NumberRead {
  enum class Kind { None, Number, NotNumber };
  Kind kind = Kind::None;
  double value = 0;          // the number, when kind is Number
  bool ambiguous = false;    // NotNumber because a thousands separator and three decimals read alike
  Convention settles = Convention::Unsettled;  // the convention a text shows by itself
  base::NumberText text;     // how the text was read (its two readings when ambiguous)
};
NumberRead readNumber(const Value& v, Convention convention = Convention::Unsettled);

// The convention that the texts of a column show: each text read alone, the first that shows a
// decimal point and the first that shows a decimal comma kept (a column that shows both reads
// neither). Values of other types, and texts that show nothing ("17", "10,121"), leave it as it is.
struct ConventionScan {
  std::optional<Value> point, comma;  // the first text of each convention
  void add(const Value& v);
  bool mixed() const { return point && comma; }
  // What the column shows, else `fallback` (its file's); Unsettled for a mixed column.
  Convention result(Convention fallback = Convention::Unsettled) const;
};
// The SQL that reads `column` (as the statement names it) by readNumber's rule under `c`:
// Num(column), or Num(column, ',') / Num(column, '.').
std::string numSql(std::string_view column, Convention c);

// Registers the functions and the collation of functions.cpp on a connection.
void registerFunctions(sqlite3* db);

}  // namespace db
