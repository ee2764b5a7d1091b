#pragma once
// Statement helpers that write the SQLite form of Jet's table statements: tables are created with
// declared types (never CREATE TABLE ... AS), names are compared under case folding as Jet did,
// and every helper runs inside a SAVEPOINT so that it nests in a command's transaction and leaves
// nothing half-done when it fails.
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/database.hpp"

namespace db {

// A column: its name and its type, either a Jet type word ("Float", "Char(5)", "smallint",
// "TEXT (3)", "counter") or one of our declared types ("DOUBLE", "TEXT(255) COLLATE NOCASE").
struct ColumnDef {
  std::string name;
  std::string type;
};

// The one declared type we write for a Jet type word: Integer/int/Long -> INTEGER, smallint/Short ->
// SMALLINT, byte -> TINYINT, Float/double/number -> DOUBLE, real/Single -> REAL, Char(n) ->
// CHAR(n) COLLATE NOCASE, Text(n)/VARCHAR(n) -> TEXT(n) COLLATE NOCASE, STRING/Text -> TEXT(255)
// COLLATE NOCASE, Memo/LongText -> LONGTEXT COLLATE NOCASE, Date/DateTime -> DATETIME, Currency/
// Money -> CURRENCY, Decimal/Numeric -> DECIMAL, Bit/YesNo/Logical -> BIT, OLE/binary -> BLOB,
// GUID -> GUID, counter/identity/AutoNumber -> INTEGER PRIMARY KEY. Unknown words are an Error.
std::string declaredTypeFor(std::string_view jetType);

// A declared type read from a file (pragma_table_xinfo, sqlite3_column_decltype), ready to follow a
// column name in CREATE TABLE. SQLite keeps any text a file declared between quotes as the type
// ("INT, x TEXT", "INT) --"), so such text is pasted as one quoted name, which SQLite stores as the
// same text with the same affinity. Plain types (words, an optional "(n)" or "(n, m)", an optional
// COLLATE clause) stand as written; "" stays "".
std::string typeClause(std::string_view declaredType);

// Checks a name that the user typed and that becomes a table or a column: non-empty; no "*",
// "/", "\", "..", control characters, ".", "!", "`", "[", "]"; not starting with "sqlite_".
// Throws Error with a message naming the name.
void checkNewName(std::string_view name);

// CREATE TABLE "schema"."t" (...) with declared types. A table equal under case folding is
// "already exists"; two columns equal under case folding are refused.
void createTable(Database& db, std::string_view table, const std::vector<ColumnDef>& columns,
                 std::string_view schema = "main");

// ALTER TABLE ADD COLUMN; the types "identity"/"counter" number the rows (numberRows).
void addColumn(Database& db, std::string_view table, const ColumnDef& column);

// Adds an INTEGER column numbered 1, 2, 3 ... in table order.
void numberRows(Database& db, std::string_view table, std::string_view column);

// Jet's ALTER COLUMN: rebuilds the table with the column's new type, keeping column and row
// order. Every value is checked first (integer types: numeric, whole, within the type's range;
// real types: numeric); the first bad value is named in the Error and nothing is changed.
void alterColumnType(Database& db, std::string_view table, std::string_view column,
                     std::string_view jetType);

// DROP TABLE of the stored name equal to `table` under case folding; false when there is none.
bool dropTable(Database& db, std::string_view table, std::string_view schema = "main");

// Jet's SELECT ... INTO: the table must not exist; its columns keep the declared types of the
// source columns they copy; a computed column takes its type from `computedTypes` (matched by
// name without case) and is refused without one. Rows are inserted in the SELECT's order.
// For a copy into another file, attach it first and pass its schema ("out").
void selectInto(Database& db, std::string_view table, std::string_view selectSql,
                const Params& params = {}, const std::vector<ColumnDef>& computedTypes = {},
                std::string_view schema = "main");

// Jet's INSERT INTO t SELECT * FROM s: columns matched by name (case folding); a source column
// the target lacks is an Error; target columns the source lacks get NULL. Returns rows inserted.
std::int64_t insertSelectByName(Database& db, std::string_view target, std::string_view source,
                                std::string_view targetSchema = "main",
                                std::string_view sourceSchema = "main");

// A copy of the table `table` of the database file `file` (found under case folding) in a new,
// sealed in-memory image: columns with their declared types, rows in table order. For a grid
// that shows a table as a command left it, whatever is written into the file afterwards.
Database tableImage(const fs::path& file, std::string_view table);

}  // namespace db
