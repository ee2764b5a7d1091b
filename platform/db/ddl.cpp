/*
 * Builds and changes tables in Jet's terms on the SQLite connections of database.hpp. Jet type
 * names are mapped to fixed declared types, column types read back from a file pass through
 * typeClause before they enter SQL, and every name goes through quoteId. Every function that
 * writes, except dropTable, runs inside a Savepoint, so it nests in a command's open transaction
 * or stands alone, and a failure midway undoes its statements. A column type change checks every
 * value and then rebuilds the table under a temporary name. tableImage copies one table of a file
 * into a sealed in-memory image through selectInto.
 */
#include "platform/db/ddl.hpp"

#include <sqlite3.h>

#include <cmath>

#include "platform/base/numtext.hpp"

namespace db {

namespace {

// Nests inside a command's transaction, or makes its own when there is none.
class Savepoint {
 public:
  // A savepoint nests inside an open transaction, or outside one starts a transaction that RELEASE
  // commits. Every use here names it ddl_step, and SQLite rolls back to the innermost savepoint of
  // that name.
  explicit Savepoint(Database& db) : db_(db) { db_.exec("SAVEPOINT ddl_step"); }
  // Without release(), an exception or early return undoes every statement since the savepoint and
  // then removes it. Errors are swallowed because a destructor must not throw during unwinding.
  ~Savepoint() {
    if (done_) return;
    try {
      db_.exec("ROLLBACK TO ddl_step");
      db_.exec("RELEASE ddl_step");
    } catch (...) {
    }
  }
  // done_ is set only after RELEASE succeeds, so a failed release still rolls back in the
  // destructor.
  void release() {
    db_.exec("RELEASE ddl_step");
    done_ = true;
  }

 private:
  Database& db_;
  bool done_ = false;
};

// An empty schema leaves the name unqualified, so SQLite resolves it by its usual search order:
// temp, then main, then attached schemas.
std::string qualified(std::string_view schema, std::string_view table) {
  return schema.empty() ? quoteId(table) : quoteId(schema) + "." + quoteId(table);
}

// Only ASCII letters change, so keyword tests ignore case while UTF-8 bytes of other characters
// stay as they are.
std::string upperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return out;
}

// Splits "Char (5)" into "CHAR" and "5"; anything after ")" (a COLLATE clause) is ignored.
void splitType(std::string_view type, std::string& word, std::string& size) {
  // Only spaces count as blanks, and blanks inside the parentheses are dropped. "Decimal (10, 2)"
  // gives "DECIMAL" and "10,2", and an unclosed parenthesis takes the rest of the text as the
  // size. Both outputs are appended to, so callers pass empty strings.
  size_t i = 0;
  while (i < type.size() && type[i] == ' ') ++i;
  while (i < type.size() && type[i] != ' ' && type[i] != '(') word.push_back(type[i++]);
  while (i < type.size() && type[i] == ' ') ++i;
  if (i < type.size() && type[i] == '(') {
    ++i;
    while (i < type.size() && type[i] != ')') {
      if (type[i] != ' ') size.push_back(type[i]);
      ++i;
    }
  }
  word = upperAscii(word);
}

bool isCounter(std::string_view type) {
  std::string w, n;
  splitType(type, w, n);
  return w == "COUNTER" || w == "IDENTITY" || w == "AUTONUMBER" || w == "AUTOINCREMENT";
}

// Types are pasted as given, so callers pass only declaredTypeFor results or texts that have
// passed typeClause. Every check runs before any SQL: the sqlite_ prefix in any ASCII case, a
// case-folded match in the schema, no columns, more than 2000 columns, and two column names equal
// under case folding (each compared with all earlier ones).
void createTableRaw(Database& db, std::string_view table, const std::vector<ColumnDef>& columns,
                    std::string_view schema) {
  if (upperAscii(table.substr(0, 7)) == "SQLITE_")
    throw Error(SQLITE_ERROR, "El nombre " + std::string(table) + " está reservado.");
  if (db.findTableIn(schema, table))
    throw Error(SQLITE_ERROR, "La tabla " + std::string(table) + " ya existe.");
  if (columns.empty()) throw Error(SQLITE_ERROR, "La tabla " + std::string(table) + " no tiene campos.");
  if (columns.size() > 2000)
    throw Error(SQLITE_TOOBIG, "La tabla " + std::string(table) + " tendría demasiadas columnas.");
  std::string sql = "CREATE TABLE " + qualified(schema, table) + " (";
  for (size_t i = 0; i < columns.size(); ++i) {
    for (size_t j = 0; j < i; ++j)
      if (equalsNoCase(columns[i].name, columns[j].name))
        throw Error(SQLITE_ERROR, "El campo " + columns[i].name + " aparece dos veces en " +
                                      std::string(table) + ".");
    if (i) sql += ", ";
    sql += quoteId(columns[i].name);
    if (!columns[i].type.empty()) sql += " " + columns[i].type;
  }
  sql += ")";
  db.exec(sql);
}

// The bounds an integer target type can hold, and the SQL function that converts each value in
// alterColumnType's copy. For real targets only the CAST prefix of convert is looked at.
struct Range {
  bool integer = false;
  double lo = 0, hi = 0;
  std::string convert;  // SQL function that stores the value
};

// SQLite reports a declared type without its COLLATE clause: a copied or rebuilt text column gets
// NOCASE again, so it keeps comparing without case as every text did in Jet. The type comes from
// a file, so it passes typeClause before it becomes part of a statement.
std::string withCollation(const std::string& declared) {
  // "MEMO" gives "MEMO COLLATE NOCASE", "DOUBLE" stays "DOUBLE", and a type that already names a
  // collation keeps it unchanged.
  std::string w, n;
  splitType(declared, w, n);
  const std::string type = typeClause(declared);
  if (upperAscii(declared).find("COLLATE") != std::string::npos) return type;
  if (typeWord(declared) == "string" || w == "LONGTEXT" || w == "MEMO") return type + " COLLATE NOCASE";
  return type;
}

// Keyed by the words declaredTypeFor produces, so the counter type "INTEGER PRIMARY KEY" counts as
// INTEGER. Every other type is non-numeric and gets no value check.
Range rangeFor(const std::string& declared) {
  std::string w, n;
  splitType(declared, w, n);
  if (w == "INTEGER") return {true, -2147483648.0, 2147483647.0, "CLng"};
  if (w == "SMALLINT") return {true, -32768.0, 32767.0, "CInt"};
  if (w == "TINYINT") return {true, 0.0, 255.0, "CByte"};
  if (w == "DOUBLE" || w == "REAL") return {false, 0, 0, "CAST(%s AS REAL)"};
  return {false, 0, 0, "Cat"};
}

}  // namespace

// Accepts a Jet type name in any ASCII case. A size counts only for text types, with 255 when none
// is given: "varchar (40)" gives "TEXT(40) COLLATE NOCASE" and "Text" gives "TEXT(255) COLLATE
// NOCASE", while "Long(8)" gives plain "INTEGER". A size holding anything but digits, such as
// "10,2", is an error, and so is an unknown word, so the result is always one of the fixed texts
// below.
std::string declaredTypeFor(std::string_view jetType) {
  std::string w, n;
  splitType(jetType, w, n);
  auto sized = [&](const char* base, const char* dflt) {
    return std::string(base) + "(" + (n.empty() ? std::string(dflt) : n) + ") COLLATE NOCASE";
  };
  if (!n.empty() && n.find_first_not_of("0123456789") != std::string::npos)
    throw Error(SQLITE_ERROR, "Tipo de campo no válido: " + std::string(jetType));
  if (w == "INTEGER" || w == "INT" || w == "LONG") return "INTEGER";
  if (w == "SMALLINT" || w == "SHORT") return "SMALLINT";
  if (w == "BYTE" || w == "TINYINT") return "TINYINT";
  if (w == "FLOAT" || w == "DOUBLE" || w == "NUMBER") return "DOUBLE";
  if (w == "REAL" || w == "SINGLE") return "REAL";
  if (w == "CHAR") return sized("CHAR", "255");
  if (w == "TEXT" || w == "VARCHAR" || w == "STRING") return sized("TEXT", "255");
  if (w == "MEMO" || w == "LONGTEXT" || w == "LONGCHAR") return "LONGTEXT COLLATE NOCASE";
  if (w == "DATE" || w == "DATETIME" || w == "TIME") return "DATETIME";
  if (w == "CURRENCY" || w == "MONEY") return "CURRENCY";
  if (w == "DECIMAL" || w == "NUMERIC") return "DECIMAL";
  if (w == "BIT" || w == "YESNO" || w == "LOGICAL") return "BIT";
  if (w == "BLOB" || w == "OLEOBJECT" || w == "BINARY" || w == "VARBINARY" || w == "LONGBINARY")
    return "BLOB";
  if (w == "GUID") return "GUID";
  if (w == "COUNTER" || w == "IDENTITY" || w == "AUTONUMBER" || w == "AUTOINCREMENT")
    return "INTEGER PRIMARY KEY";
  throw Error(SQLITE_ERROR, "Tipo de campo no válido: " + std::string(jetType));
}

// Returns the text unchanged when it reads as a plain type name. That means words that are not
// constraint keywords, an optional (n) or (n, m) of signed digit-and-dot numbers, and an optional
// COLLATE name, with blanks or tabs between. Anything else becomes one quoted identifier, so "INT
// NOT NULL" or "TEXT; DROP" cannot add a constraint or end the column definition.
std::string typeClause(std::string_view declared) {
  // Words that would start a column constraint rather than continue a type name.
  static const char* const kConstraintWords[] = {"CONSTRAINT", "PRIMARY", "KEY", "NOT", "NULL", "UNIQUE",
                                                 "CHECK", "DEFAULT", "REFERENCES", "GENERATED", "ALWAYS",
                                                 "AS", "ON", "CONFLICT", "AUTOINCREMENT", "COLLATE"};
  auto isWordStart = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  auto isWordChar = [&](char c) { return isWordStart(c) || (c >= '0' && c <= '9'); };
  auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  const std::size_t n = declared.size();
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < n && isBlank(declared[i])) ++i;
  };
  auto word = [&]() -> std::string {
    std::size_t b = i;
    if (i < n && isWordStart(declared[i]))
      while (i < n && isWordChar(declared[i])) ++i;
    return upperAscii(declared.substr(b, i - b));
  };
  auto number = [&] {
    std::size_t b = i;
    if (i < n && (declared[i] == '+' || declared[i] == '-')) ++i;
    std::size_t digits = i;
    while (i < n && ((declared[i] >= '0' && declared[i] <= '9') || declared[i] == '.')) ++i;
    return i > digits && i > b;
  };
  auto plain = [&] {
    skipBlanks();
    if (i == n) return true;  // only blanks: no type
    int words = 0;
    for (;;) {
      std::size_t at = i;
      std::string w = word();
      if (w.empty()) break;
      // COLLATE ends the type name; rewinding lets the check after the size read it again.
      if (w == "COLLATE") {
        i = at;
        break;
      }
      for (const char* k : kConstraintWords)
        if (w == k) return false;
      ++words;
      skipBlanks();
    }
    // Text that begins with something other than a word, such as "(5)", is not a type.
    if (words == 0) return false;
    if (i < n && declared[i] == '(') {
      ++i;
      skipBlanks();
      if (!number()) return false;
      skipBlanks();
      if (i < n && declared[i] == ',') {
        ++i;
        skipBlanks();
        if (!number()) return false;
        skipBlanks();
      }
      if (i >= n || declared[i] != ')') return false;
      ++i;
      skipBlanks();
    }
    // A COLLATE clause must name a collation, and nothing may follow it.
    if (i < n && word() == "COLLATE") {
      skipBlanks();
      if (word().empty()) return false;
      skipBlanks();
    }
    return i == n;
  };
  if (plain()) return std::string(declared);
  return quoteId(declared);
}

void checkNewName(std::string_view name) {
  auto bad = [&](const std::string& why) {
    throw Error(SQLITE_ERROR, "El nombre \"" + std::string(name) + "\" no es válido: " + why + ".");
  };
  if (name.empty()) throw Error(SQLITE_ERROR, "Falta el nombre.");
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) bad("tiene caracteres de control");
  for (char c : std::string_view("*/\\.!`[]"))
    if (name.find(c) != std::string_view::npos) bad(std::string("no puede llevar \"") + c + "\"");
  if (upperAscii(name.substr(0, 7)) == "SQLITE_") bad("no puede empezar por \"sqlite_\"");
}

// Every type is mapped before the savepoint, so an invalid type fails before anything is written.
void createTable(Database& db, std::string_view table, const std::vector<ColumnDef>& columns,
                 std::string_view schema) {
  std::vector<ColumnDef> declared;
  for (const auto& c : columns) declared.push_back({c.name, declaredTypeFor(c.type)});
  Savepoint sp(db);
  createTableRaw(db, table, declared, schema);
  sp.release();
}

void addColumn(Database& db, std::string_view table, const ColumnDef& column) {
  // An auto-number column is not added as a key; numberRows fills it in table order instead.
  if (isCounter(column.type)) return numberRows(db, table, column.name);
  if (db.findColumn(table, column.name))
    throw Error(SQLITE_ERROR, "La tabla " + std::string(table) + " ya tiene el campo " + column.name + ".");
  std::string type = declaredTypeFor(column.type);
  Savepoint sp(db);
  db.exec("ALTER TABLE " + quoteId(table) + " ADD COLUMN " + quoteId(column.name) + " " + type);
  sp.release();
}

// Adds an INTEGER column and fills it with 1, 2, 3 … in the order of SQLite's row number. Rows
// with row numbers 3, 7 and 9 get 1, 2 and 3.
void numberRows(Database& db, std::string_view table, std::string_view column) {
  if (db.findColumn(table, column))
    throw Error(SQLITE_ERROR, "La tabla " + std::string(table) + " ya tiene el campo " + std::string(column) + ".");
  std::string t = quoteId(table), c = quoteId(column);
  const std::string key = db.rowKey(table);
  Savepoint sp(db);
  db.exec("ALTER TABLE " + t + " ADD COLUMN " + c + " INTEGER");
  db.exec("UPDATE " + t + " SET " + c + " = r.n FROM (SELECT " + key + " AS id, row_number() OVER (ORDER BY " + key +
          ") AS n FROM " + t + ") AS r WHERE " + t + "." + key + " = r.id");
  sp.release();
}

// SQLite cannot change a column's type in place, so the table is rebuilt. Table and column are
// found under case folding, and their stored names are used from then on.
void alterColumnType(Database& db, std::string_view table, std::string_view column,
                     std::string_view jetType) {
  auto stored = db.findTable(table);
  if (!stored) throw Error(SQLITE_ERROR, "No existe la tabla " + std::string(table) + ".");
  auto cols = db.columns(*stored);
  auto name = db.findColumn(*stored, column);
  if (!name) throw Error(SQLITE_ERROR, "La tabla " + *stored + " no tiene el campo " + std::string(column) + ".");
  std::string declared = declaredTypeFor(jetType);
  Range range = rangeFor(declared);
  // Numeric targets are the integer types plus DOUBLE and REAL; text, date and other targets take
  // the values unchecked.
  bool numeric = range.integer || range.convert.rfind("CAST", 0) == 0;

  // Every non-NULL value is checked in table order before anything changes, and the first one that
  // does not fit is named in the error. Numbers are taken as they are, texts go through
  // base::parseNumber, and blobs never pass. An integer target also needs a whole number inside
  // its range: for SMALLINT, 12 passes while 3.5 and 40000 fail.
  if (numeric) {
    Cursor cur = db.query("SELECT " + quoteId(*name) + " FROM " + quoteId(*stored) + " WHERE " +
                          quoteId(*name) + " IS NOT NULL ORDER BY " + db.rowKey(*stored));
    while (cur.next()) {
      Value v = cur.value(0);
      std::optional<double> d = v.number();
      if (v.isText()) d = base::parseNumber(v.text());
      bool ok = d.has_value();
      if (ok && range.integer) ok = std::trunc(*d) == *d && *d >= range.lo && *d <= range.hi;
      if (!ok)
        throw Error(SQLITE_MISMATCH, "El campo " + *name + " de la tabla " + *stored +
                                         " tiene el valor \"" + v.toText() + "\", que no es " +
                                         (range.integer ? "un número entero válido" : "un número") + ".");
    }
  }

  // The new table keeps every column in its order. Only the target gets the new type and is
  // converted in the copy; the others keep their types, with NOCASE restored by withCollation.
  std::vector<ColumnDef> defs;
  std::string list, select;
  for (const auto& c : cols) {
    bool target = c.name == *name;
    defs.push_back({c.name, target ? declared : withCollation(c.declaredType)});
    if (!list.empty()) list += ", ", select += ", ";
    list += quoteId(c.name);
    std::string q = quoteId(c.name);
    if (!target) {
      select += q;
    } else if (range.convert.rfind("CAST", 0) == 0) {
      select += "CAST(" + q + " AS REAL)";
    } else {
      select += range.convert + "(" + q + ")";
    }
  }
  // A table already under the rebuild name is dropped first, so createTableRaw does not refuse it.
  std::string temp = "~$~rebuild~" + *stored;
  Savepoint sp(db);
  if (db.findTable(temp)) db.exec("DROP TABLE " + quoteId(temp));
  createTableRaw(db, temp, defs, "main");
  // Copying in table order keeps the rows in the same table order. The original is then dropped
  // and the copy renamed to the stored name, all inside one savepoint.
  db.exec("INSERT INTO " + quoteId(temp) + " (" + list + ") SELECT " + select + " FROM " +
          quoteId(*stored) + " ORDER BY " + db.rowKey(*stored));
  db.exec("DROP TABLE " + quoteId(*stored));
  db.exec("ALTER TABLE " + quoteId(temp) + " RENAME TO " + quoteId(*stored));
  sp.release();
}

// Returns false and changes nothing when no table of that name exists in the schema under case
// folding. The stored name is the one dropped.
bool dropTable(Database& db, std::string_view table, std::string_view schema) {
  auto stored = db.findTableIn(schema, table);
  if (!stored) return false;
  db.exec("DROP TABLE " + qualified(schema, *stored));
  return true;
}

// The probe only prepares the SELECT, to learn its column names and declared types. Its block
// finalizes the statement before anything is written.
void selectInto(Database& db, std::string_view table, std::string_view selectSql, const Params& params,
                const std::vector<ColumnDef>& computedTypes, std::string_view schema) {
  std::vector<ColumnDef> defs;
  {
    Cursor probe = db.query(selectSql, params);
    for (int i = 0; i < probe.columnCount(); ++i) {
      // A column read from a table keeps its declared type, with NOCASE for text. A name listed in
      // computedTypes (case-folded, last match winning) takes that Jet type instead, and that is
      // the only way an expression column gets a type.
      ColumnDef d{probe.columnName(i), withCollation(probe.declaredType(i))};
      bool stated = false;
      for (const auto& c : computedTypes)
        if (equalsNoCase(c.name, d.name)) {
          d.type = declaredTypeFor(c.type);
          stated = true;
        }
      if (!stated && d.type.empty())
        throw Error(SQLITE_ERROR, "El campo calculado " + d.name + " no tiene tipo declarado.",
                    std::string(selectSql));
      defs.push_back(std::move(d));
    }
  }
  std::string list;
  for (const auto& d : defs) list += (list.empty() ? "" : ", ") + quoteId(d.name);
  Savepoint sp(db);
  createTableRaw(db, table, defs, schema);
  // The SELECT runs a second time with the same parameters, its columns named in probe order.
  db.exec("INSERT INTO " + qualified(schema, table) + " (" + list + ") " + std::string(selectSql), params);
  sp.release();
}

// Columns are paired by name under case folding, so their order does not matter. Source (Name,
// Area) and target (AREA, name, Id) give INSERT INTO target ("name", "AREA") SELECT "Name",
// "Area". Every source column needs a partner, and rows go in source table order. Returns the
// number of inserted rows.
std::int64_t insertSelectByName(Database& db, std::string_view target, std::string_view source,
                                std::string_view targetSchema, std::string_view sourceSchema) {
  auto to = db.columns(target, targetSchema);
  auto from = db.columns(source, sourceSchema);
  std::string into, pick;
  for (const auto& s : from) {
    const ColumnInfo* match = nullptr;
    for (const auto& t : to)
      if (equalsNoCase(t.name, s.name)) match = &t;
    if (!match)
      throw Error(SQLITE_ERROR, "La tabla " + std::string(target) + " no tiene el campo " + s.name + ".");
    if (!into.empty()) into += ", ", pick += ", ";
    into += quoteId(match->name);
    pick += quoteId(s.name);
  }
  Savepoint sp(db);
  std::int64_t n = db.exec("INSERT INTO " + qualified(targetSchema, target) + " (" + into + ") SELECT " +
                           pick + " FROM " + qualified(sourceSchema, source) + " ORDER BY " +
                           db.rowKey(source, sourceSchema));
  sp.release();
  return n;
}

// The table is found in the attached schema under case folding and copied in table order under its
// stored name. The attachment ends with its block, before seal(), so the returned image's main
// schema then refuses writes.
Database tableImage(const fs::path& file, std::string_view table) {
  Database image = Database::openImage(file.string());
  {
    Attachment a = image.attach(file);
    const auto stored = image.findTableIn(a.schema(), table);
    if (!stored)
      throw Error(SQLITE_ERROR, "La base de datos " + file.string() + " no tiene la tabla " + std::string(table) + ".");
    selectInto(image, *stored,
               "SELECT * FROM " + qualified(a.schema(), *stored) + " ORDER BY " + image.rowKey(*stored, a.schema()));
  }
  image.seal();
  return image;
}

}  // namespace db
