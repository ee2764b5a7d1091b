#include "tabletools/daily_table.hpp"

#include <sqlite3.h>

#include <optional>
#include <set>
#include <stdexcept>

#include "gisattr/field_numbers.hpp"
#include "platform/base/numtext.hpp"
#include "platform/db/database.hpp"
#include "platform/db/ddl.hpp"
#include "platform/ui/ui.hpp"

namespace tabletools {

namespace {

using db::quoteId;

constexpr const char* kWorkPrefix = "~$~";

std::string trimmed(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

bool isEmptyMark(const std::string& s) { return trimmed(s) == kEmptyValue; }

// A typed number: "." or "," as the decimal separator.
std::optional<double> numberOf(const std::string& text) {
  return base::parseTyped(trimmed(text));
}

db::Value numberValue(double v) {
  if (v == double(static_cast<long long>(v)) && v > -9.2e18 && v < 9.2e18) return db::Value(static_cast<long long>(v));
  return db::Value(v);
}

bool isNumeric(const db::ColumnInfo& c) { return c.typeWord == "integer" || c.typeWord == "real"; }

std::string startsUpper(const std::string& s, size_t n) {
  std::string out = s.substr(0, n);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

// The type word of the flipped table for a column of the table it reads.
std::string flipType(const db::ColumnInfo& c) {
  if (c.typeWord == "integer") return startsUpper(c.declaredType, 8) == "SMALLINT" ? "SMALLINT" : "INTEGER";
  if (c.typeWord == "real") return "FLOAT";
  return "STRING";
}

const db::ColumnInfo& columnNamed(const std::vector<db::ColumnInfo>& columns, const std::string& name,
                                  const std::string& table) {
  for (const auto& c : columns)
    if (db::equalsNoCase(c.name, name)) return c;
  throw std::runtime_error("La tabla " + table + " no tiene el campo " + name + ".");
}

std::string qualified(const std::string& schema, const std::string& table) {
  return quoteId(schema) + "." + quoteId(table);
}

// A piece of SQL with its bound parameters, in the order of its "?" markers.
struct Test {
  std::string sql;
  db::Params params;
};

// The test that a value of column c equals a pair's input, with its bound parameters; nullopt when
// the input can never match the column (a text against a numeric column). `value` is the value
// tested: the column itself, or what a treatment before made of it.
std::optional<Test> inputTest(const db::ColumnInfo& c, const std::string& input, const Test& value) {
  const std::string col = value.sql == quoteId(c.name) ? value.sql : "(" + value.sql + ")";
  const db::Params& v = value.params;
  auto with = [&](std::string sql, std::initializer_list<const db::Params*> parts) {
    Test t{std::move(sql), {}};
    for (const db::Params* p : parts) t.params.insert(t.params.end(), p->begin(), p->end());
    return t;
  };
  if (isEmptyMark(input)) return with(col + " IS NULL", {&v});
  std::optional<double> number = numberOf(input);
  const db::Params text{trimmed(input)};
  if (isNumeric(c)) {
    if (!number) return std::nullopt;
    const db::Params n{numberValue(*number)};
    return with(col + " = ?", {&v, &n});
  }
  if (c.typeWord == "string" || !number) return with("TRIM(CAST(" + col + " AS TEXT)) = ?", {&v, &text});
  const db::Params n{numberValue(*number)};
  return with("(" + col + " = ? OR TRIM(CAST(" + col + " AS TEXT)) = ?)", {&v, &n, &v, &text});
}

std::optional<Test> inputTest(const db::ColumnInfo& c, const std::string& input) {
  return inputTest(c, input, Test{quoteId(c.name), {}});
}

// A pair's output in the column's type: Null, a number for numeric columns, else the text. A day
// the flip reads (`day`) takes a typed number as the number the form reads it as, whatever the
// column's type: the flip reads the days by their field's convention, which the user's typing
// need not follow.
db::Value outputValue(const db::ColumnInfo& c, const std::string& output, bool day = false) {
  if (isEmptyMark(output)) return nullptr;
  std::optional<double> number = numberOf(output);
  if (isNumeric(c) || (day && number)) return numberValue(*number);  // checked before the run
  if (c.typeWord == "string" || !number) return output;
  return numberValue(*number);
}

// Treatment 1 on a value of day `day` (1 to 31): the value for the days that do not exist where
// its month has no such day (month and year read as numbers, as the treatment reads them).
Test afterMissingDays(const DailyTableRequest& r, const std::vector<db::ColumnInfo>& columns,
                      const std::string& table, int day, Test value) {
  if (!r.fillMissingDays || day < 29) return value;
  const std::string m = "Num(" + quoteId(columnNamed(columns, r.monthField, table).name) + ")";
  const std::string y = "Num(" + quoteId(columnNamed(columns, r.yearField, table).name) + ")";
  std::string when;
  if (day == 31) when = m + " IN (2, 4, 6, 9, 11)";
  if (day == 30) when = m + " = 2";
  if (day == 29)
    when = m + " = 2 AND NOT ((Mod(" + y + ", 4) = 0 AND Mod(" + y + ", 100) <> 0) OR Mod(" + y + ", 400) = 0)";
  Test out{"CASE WHEN " + when + " THEN ? ELSE " + value.sql + " END", {}};
  out.params.push_back(isEmptyMark(r.missingDayValue) ? db::Value() : numberValue(*numberOf(r.missingDayValue)));
  out.params.insert(out.params.end(), value.params.begin(), value.params.end());
  return out;
}

// Treatment 2's replacements on a value of column c, the highest pair first (`day`: a day the flip reads).
Test afterSpecialValues(const DailyTableRequest& r, const db::ColumnInfo& c, const Test& value, bool day) {
  if (!r.replaceSpecial) return value;
  Test out{"CASE", {}};
  for (size_t k = r.pairs.size(); k-- > 0;) {
    const SpecialPair& p = r.pairs[k];
    if (trimmed(p.output) == kRemoveRow) continue;
    std::optional<Test> t = inputTest(c, p.input, value);
    if (!t) continue;
    out.sql += " WHEN " + t->sql + " THEN ?";
    out.params.insert(out.params.end(), t->params.begin(), t->params.end());
    out.params.push_back(outputValue(c, p.output, r.flipDays && day));
  }
  if (out.sql == "CASE") return value;
  out.sql += " ELSE " + value.sql + " END";
  out.params.insert(out.params.end(), value.params.begin(), value.params.end());
  return out;
}

// The flip reads every day as a number (ValDia holds numbers): each value that would reach it, after
// the days that do not exist and the special values, on the rows no special value removes, is read
// through the one reader. A decimal comma is a number, an empty value none; any other text ("n/d",
// a thousands-ambiguous "1,250") is refused naming the table, the day field, the row and the value,
// before anything is written.
// Each day's field is read by one convention: the one its values show on those rows, else the one
// the table's file states or shows; a field whose values show both is refused naming one of each.
// The conventions of days 1 to 31 (index 0 to 30).
std::vector<db::Convention> checkFlippedDays(db::Database& source, const DailyTableRequest& r,
                                             const std::string& inputTable,
                                             const std::vector<db::ColumnInfo>& columns) {
  auto valueOf = [&](const db::ColumnInfo& c, int day) {
    return afterSpecialValues(r, c, afterMissingDays(r, columns, inputTable, day, {quoteId(c.name), {}}), day > 0);
  };
  std::vector<int> dayOf(columns.size(), 0);
  for (size_t i = 0; i < columns.size(); ++i)
    for (size_t d = 0; d < r.dayFields.size(); ++d)
      if (db::equalsNoCase(columns[i].name, r.dayFields[d])) dayOf[i] = int(d) + 1;
  gisattr::TableRows rows;
  rows.table = inputTable;
  // A row is named by its station (the first other field, as a rule), year and month.
  const std::string year = trimmed(r.yearField), month = trimmed(r.monthField);
  for (const auto& f : r.otherFields)
    if (!db::equalsNoCase(f, year) && !db::equalsNoCase(f, month)) {
      rows.keys.push_back(columnNamed(columns, f, inputTable).name);
      break;
    }
  for (const std::string* f : {&year, &month})
    if (!f->empty())
      for (const auto& c : columns)
        if (db::equalsNoCase(c.name, *f)) rows.keys.push_back(c.name);
  std::string sql = "SELECT ";
  db::Params params;
  for (const auto& k : rows.keys) sql += quoteId(k) + ", ";
  for (size_t d = 0; d < r.dayFields.size(); ++d) {
    const Test v = valueOf(columnNamed(columns, r.dayFields[d], inputTable), int(d) + 1);
    sql += (d ? ", " : "") + v.sql;
    params.insert(params.end(), v.params.begin(), v.params.end());
  }
  // Rows where any field holds the input of a "<Quitar línea>" pair, after the replacements, go:
  // they are read with a mark, so that a row keeps its place in the table.
  std::string removed;
  if (r.replaceSpecial)
    for (const auto& p : r.pairs) {
      if (trimmed(p.output) != kRemoveRow) continue;
      for (size_t i = 0; i < columns.size(); ++i)
        if (std::optional<Test> t = inputTest(columns[i], p.input, valueOf(columns[i], dayOf[i]))) {
          removed += (removed.empty() ? "" : " OR ") + t->sql;
          params.insert(params.end(), t->params.begin(), t->params.end());
        }
    }
  sql += ", " + (removed.empty() ? std::string("0") : "coalesce(" + removed + ", 0)") + " FROM " +
         quoteId(inputTable) + " ORDER BY " + quoteId(source.rowKey(inputTable));
  const int nk = int(rows.keys.size()), days = int(r.dayFields.size());
  auto rowOf = [&](db::Cursor& c, long long place) {
    std::vector<db::Value> keys;
    for (int k = 0; k < nk; ++k) keys.push_back(c.value(k));
    return gisattr::rowName(rows.keys, keys, place);
  };
  gisattr::ConventionSettler settler(static_cast<std::size_t>(days));
  {
    db::Cursor c = source.query(sql, params);
    long long place = 0;
    while (c.next()) {
      ++place;
      if (c.value(nk + days).integer() != 0) continue;
      for (int d = 0; d < days; ++d) settler.add(std::size_t(d), c.value(nk + d), [&] { return rowOf(c, place); });
    }
  }
  std::vector<std::string> dayNames;
  for (const std::string& f : r.dayFields) dayNames.push_back(columnNamed(columns, f, inputTable).name);
  std::vector<db::Convention> conventions;
  if (std::string p = settler.settle(rows, dayNames, source.decimalOf(inputTable), conventions); !p.empty())
    throw std::runtime_error(p);
  db::Cursor c = source.query(sql, params);
  long long place = 0, count = 0;
  std::string field, row;
  db::Value value;
  while (c.next()) {
    ++place;
    if (c.value(nk + days).integer() != 0) continue;
    for (int d = 0; d < days; ++d) {
      const db::Value v = c.value(nk + d);
      if (db::readNumber(v, conventions[std::size_t(d)]).kind != db::NumberRead::Kind::NotNumber) continue;
      if (count++ > 0) continue;
      field = columnNamed(columns, r.dayFields[size_t(d)], inputTable).name;
      row = rowOf(c, place);
      value = v;
    }
  }
  if (count > 0) throw std::runtime_error(gisattr::notANumberMessage(rows, field, row, value, count - 1));
  return conventions;
}

// A number typed in the form that reads two ways ("1,700"): refused naming where it was typed and
// both readings.
void requireUnambiguousTyped(const std::string& text, const std::string& where) {
  if (std::string p = base::typedProblem(trimmed(text)); !p.empty())
    throw std::runtime_error(where + ", \"" + trimmed(text) + "\", " + p);
}

// The checks before the run; the conventions the flip reads the days by (none without a flip).
std::vector<db::Convention> checkRequest(db::Database& source, const DailyTableRequest& r,
                                         const std::string& inputTable, const std::vector<db::ColumnInfo>& columns) {
  if (r.dayFields.size() != 31) throw std::runtime_error("Se debe seleccionar 31 campos para los días.");
  std::set<std::string> days;
  for (const auto& d : r.dayFields) {
    columnNamed(columns, d, inputTable);
    if (!days.insert(db::foldCase(d)).second)
      throw std::runtime_error("El campo " + d + " está elegido dos veces entre los días.");
  }
  for (const auto& f : r.otherFields) {
    columnNamed(columns, f, inputTable);
    if (days.count(db::foldCase(f)))
      throw std::runtime_error("El campo " + f + " está entre los días y entre los demás campos.");
  }
  if (r.fillMissingDays) {
    if (trimmed(r.yearField).empty() || trimmed(r.monthField).empty())
      throw std::runtime_error("Hay que elegir los campos del año y del mes.");
    const std::string& year = columnNamed(columns, r.yearField, inputTable).name;
    const std::string& month = columnNamed(columns, r.monthField, inputTable).name;
    // The year and month say which days do not exist: a text that is no number ("n/d") would leave
    // its row unfilled without a word. A row is named by the first other field (the station, as a
    // rule) and its year.
    gisattr::TableRows rows;
    rows.table = inputTable;
    for (const auto& f : r.otherFields)
      if (!db::equalsNoCase(f, year) && !db::equalsNoCase(f, month)) {
        rows.keys.push_back(columnNamed(columns, f, inputTable).name);
        break;
      }
    rows.keys.push_back(year);
    if (std::string p = gisattr::numbersProblem(source, rows, {year, month}); !p.empty()) throw std::runtime_error(p);
    requireUnambiguousTyped(r.missingDayValue, "El valor para los días inexistentes");
    if (!isEmptyMark(r.missingDayValue) && !numberOf(r.missingDayValue))
      throw std::runtime_error("El valor para los días inexistentes, \"" + r.missingDayValue +
                               "\", no es un número ni " + kEmptyValue + ".");
  }
  if (r.replaceSpecial) {
    for (size_t k = 0; k < r.pairs.size(); ++k) {
      const SpecialPair& p = r.pairs[k];
      if (trimmed(p.input).empty() || trimmed(p.output).empty())
        throw std::runtime_error("El par de datos especiales " + std::to_string(k + 1) +
                                 " está incompleto: hay que dar su entrada y su salida.");
      requireUnambiguousTyped(p.input, "La entrada del par de datos especiales " + std::to_string(k + 1));
      requireUnambiguousTyped(p.output, "La salida del par de datos especiales " + std::to_string(k + 1));
      if (trimmed(p.output) == kRemoveRow || isEmptyMark(p.output) || numberOf(p.output)) continue;
      for (const auto& c : columns)
        if (isNumeric(c) && inputTest(c, p.input))
          throw std::runtime_error("La salida \"" + p.output + "\" del par " + std::to_string(k + 1) +
                                   " no es un número y el campo " + c.name + " es numérico.");
    }
  }
  if (r.flipDays)
    for (const auto& f : r.otherFields)
      if (db::equalsNoCase(f, "Dia") || db::equalsNoCase(f, "ValDia"))
        throw std::runtime_error("El campo " + f + " de la tabla " + inputTable +
                                 " tiene el nombre de un campo nuevo (Dia, ValDia): quítelo de la lista o cámbielo.");

  const std::string& out = r.outputTable;
  if (trimmed(out).empty()) throw std::runtime_error("Hay que dar el nombre de la tabla de salida.");
  db::checkNewName(out);
  if (out.rfind(kWorkPrefix, 0) == 0)
    throw std::runtime_error("El nombre " + out + " está reservado para las tablas de trabajo.");
  if (r.outputDatabase.empty()) throw std::runtime_error("Hay que elegir la base de datos de salida.");
  db::fs::path d(r.outputDatabase);
  db::FileKind kind = db::sniff(d);
  if (kind == db::FileKind::Jet)
    throw std::runtime_error("La base de datos " + r.outputDatabase +
                             " es un archivo de Access: solo se puede leer. Elija otra base de datos de salida.");
  if (kind == db::FileKind::Other) throw std::runtime_error(r.outputDatabase + " no es una base de datos.");
  if (kind != db::FileKind::Missing && !source.isImage() && db::sameFile(source.path(), d)) {
    if (db::equalsNoCase(out, inputTable))
      throw std::runtime_error("La tabla de salida " + out + " es la tabla de entrada de la misma base de datos: elija otro nombre.");
    if (inputTable.rfind(kWorkPrefix, 0) == 0)
      throw std::runtime_error("La tabla " + inputTable + " es una tabla de trabajo que se borra al empezar: cópiela con otro nombre.");
  }
  if (r.flipDays) return checkFlippedDays(source, r, inputTable, columns);
  return {};
}

// One prepared statement of the flip, re-bound per row.
class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) : sql_(sql) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK)
      throw db::Error(sqlite3_errcode(db), sqlite3_errmsg(db), sql);
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return stmt_; }
  const std::string& sql() const { return sql_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  std::string sql_;
};

// `conventions`: those of days 1 to 31, as the check settled them.
long long flipDays(db::Database& source, const std::string& schema, const std::string& from, const std::string& to,
                   const DailyTableRequest& r, const std::vector<db::Convention>& conventions) {
  std::vector<db::ColumnInfo> columns = source.columns(from, schema);
  std::vector<db::ColumnDef> defs;
  std::vector<std::string> rest;
  for (const auto& f : r.otherFields) {
    const db::ColumnInfo& c = columnNamed(columns, f, from);
    defs.push_back({c.name, flipType(c)});
    rest.push_back(c.name);
  }
  std::vector<std::string> days;
  for (const auto& d : r.dayFields) days.push_back(columnNamed(columns, d, from).name);
  defs.push_back({"Dia", "INTEGER"});
  defs.push_back({"ValDia", flipType(columnNamed(columns, days.front(), from))});
  db::createTable(source, to, defs, schema);

  std::string select = "SELECT ", insert = "INSERT INTO " + qualified(schema, to) + " (", values;
  for (const auto& f : rest) {
    select += quoteId(f) + ", ";
    insert += quoteId(f) + ", ";
    values += "?, ";
  }
  for (size_t i = 0; i < days.size(); ++i) select += (i ? ", " : "") + quoteId(days[i]);
  select += " FROM " + qualified(schema, from) + " ORDER BY " + quoteId(source.rowKey(from, schema));
  insert += "\"Dia\", \"ValDia\") VALUES (" + values + "?, ?)";

  const long long total = source.rowCount(from, schema);
  Statement read(source.handle(), select), write(source.handle(), insert);
  const int n = int(rest.size());
  long long done = 0;
  int rc;
  ui::progress("Volteo de los días", 0, total);
  while ((rc = sqlite3_step(read.get())) == SQLITE_ROW) {
    for (int i = 0; i < n; ++i) sqlite3_bind_value(write.get(), i + 1, sqlite3_column_value(read.get(), i));
    for (int day = 1; day <= 31; ++day) {
      sqlite3_bind_int(write.get(), n + 1, day);
      // A day is a number: one written as text ("12,5") goes in as the number it reads as, an empty
      // text as no value (the check before the run refused any other text).
      sqlite3_value* v = sqlite3_column_value(read.get(), n + day - 1);
      if (sqlite3_value_type(v) == SQLITE_TEXT) {
        const db::NumberRead x = db::readNumber(db::Value(std::string_view(
            reinterpret_cast<const char*>(sqlite3_value_text(v)), size_t(sqlite3_value_bytes(v)))),
            conventions[std::size_t(day - 1)]);
        if (x.kind == db::NumberRead::Kind::NotNumber)
          throw std::runtime_error("El día " + std::to_string(day) + " de la tabla " + from + " no es un número.");
        if (x.kind == db::NumberRead::Kind::Number)
          sqlite3_bind_double(write.get(), n + 2, x.value);
        else
          sqlite3_bind_null(write.get(), n + 2);
      } else {
        sqlite3_bind_value(write.get(), n + 2, v);
      }
      if (sqlite3_step(write.get()) != SQLITE_DONE)
        throw db::Error(sqlite3_errcode(source.handle()), sqlite3_errmsg(source.handle()), write.sql());
      sqlite3_reset(write.get());
    }
    if (++done % 5000 == 0) ui::progress("Volteo de los días", done, total);
  }
  if (rc != SQLITE_DONE) throw db::Error(rc, sqlite3_errmsg(source.handle()), read.sql());
  ui::progress("Volteo de los días", done, total);
  return done * 31;
}

}  // namespace

bool isLeapYear(long long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

DailyTableResult prepareDailyTable(db::Database& source, const DailyTableRequest& r) {
  std::optional<std::string> input = source.findTable(r.table);
  if (!input) throw std::runtime_error("No existe la tabla " + r.table + ".");
  const std::vector<db::ColumnInfo> columns = source.columns(*input);
  const std::vector<db::Convention> dayConventions = checkRequest(source, r, *input, columns);

  db::fs::path d(r.outputDatabase);
  if (db::sniff(d) == db::FileKind::Missing) db::create(d);
  db::Attachment attached = source.attach(d);
  const std::string schema = attached.schema();
  const std::string& out = r.outputTable;
  const bool sameDatabase = schema == "main";

  DailyTableResult result;
  db::Transaction tx = source.transaction();
  for (const auto& t : source.tablesIn(schema)) {
    if (sameDatabase && db::equalsNoCase(t, *input)) continue;
    if (db::equalsNoCase(t, out) || t.rfind(kWorkPrefix, 0) == 0) db::dropTable(source, t, schema);
  }

  // The copy every treatment works on.
  const std::string a = (r.replaceSpecial || r.flipDays) ? kWorkPrefix + std::string("Ndt") + out : out;
  db::selectInto(source, a,
                 "SELECT * FROM " + quoteId(*input) + " ORDER BY " + quoteId(source.rowKey(*input)), {}, {}, schema);
  std::string last = a;

  if (r.fillMissingDays) {
    const std::string& y = columnNamed(columns, r.yearField, *input).name;
    const std::string& m = columnNamed(columns, r.monthField, *input).name;
    db::Value v = isEmptyMark(r.missingDayValue) ? db::Value() : numberValue(*numberOf(r.missingDayValue));
    const std::string month = "Num(" + quoteId(m) + ")", year = "Num(" + quoteId(y) + ")";
    auto set = [&](int day, const std::string& where) {
      const std::string& field = columnNamed(columns, r.dayFields[size_t(day - 1)], *input).name;
      source.exec("UPDATE " + qualified(schema, a) + " SET " + quoteId(field) + " = ?1 WHERE " + where, {v});
    };
    set(31, month + " IN (2, 4, 6, 9, 11)");
    set(30, month + " = 2");
    set(29, month + " = 2 AND NOT ((Mod(" + year + ", 4) = 0 AND Mod(" + year + ", 100) <> 0) OR Mod(" + year +
                ", 400) = 0)");
    result.messages.push_back("Los valores inexistentes de la tabla " + *input + " han sido sustituidos por " +
                              r.missingDayValue + " en la tabla " + out);
  }

  if (r.replaceSpecial) {
    const std::string b = r.flipDays ? kWorkPrefix + std::string("Flg") + out : out;
    db::selectInto(source, b,
                   "SELECT * FROM " + qualified(schema, a) + " ORDER BY " + quoteId(source.rowKey(a, schema)), {}, {},
                   schema);
    const std::vector<db::ColumnInfo> copied = source.columns(b, schema);
    // Replacements: per field one CASE, the highest pair first.
    std::string sets;
    db::Params params;
    for (const auto& c : copied) {
      bool day = false;
      for (const std::string& d : r.dayFields) day = day || db::equalsNoCase(d, c.name);
      std::string cases;
      for (size_t k = r.pairs.size(); k-- > 0;) {
        const SpecialPair& p = r.pairs[k];
        if (trimmed(p.output) == kRemoveRow) continue;
        std::optional<Test> t = inputTest(c, p.input);
        if (!t) continue;
        cases += " WHEN " + t->sql + " THEN ?";
        params.insert(params.end(), t->params.begin(), t->params.end());
        params.push_back(outputValue(c, p.output, r.flipDays && day));
      }
      if (cases.empty()) continue;
      sets += (sets.empty() ? "" : ", ") + quoteId(c.name) + " = CASE" + cases + " ELSE " + quoteId(c.name) + " END";
    }
    if (!sets.empty()) source.exec("UPDATE " + qualified(schema, b) + " SET " + sets, params);
    // Removals: every row where any field holds the input of a "<Quitar línea>" pair.
    for (const auto& p : r.pairs) {
      if (trimmed(p.output) != kRemoveRow) continue;
      std::string where;
      db::Params ps;
      for (const auto& c : copied)
        if (std::optional<Test> t = inputTest(c, p.input)) {
          where += (where.empty() ? "" : " OR ") + t->sql;
          ps.insert(ps.end(), t->params.begin(), t->params.end());
        }
      if (!where.empty()) source.exec("DELETE FROM " + qualified(schema, b) + " WHERE " + where, ps);
    }
    result.messages.push_back("La sustitución de datos especiales se completó.");
    last = b;
  }

  if (r.flipDays) {
    result.rows = flipDays(source, schema, last, out, r, dayConventions);
    result.messages.push_back("Los días están en un nuevo campo.");
  } else {
    result.rows = source.rowCount(out, schema);
  }
  tx.commit();
  result.table = out;
  return result;
}

}  // namespace tabletools
