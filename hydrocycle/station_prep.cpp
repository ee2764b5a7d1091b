#include "hydrocycle/station_prep.hpp"

#include <filesystem>
#include <functional>
#include <stdexcept>

#include "gisattr/field_numbers.hpp"
#include "gisattr/gisattr.hpp"
#include "hydrocycle/HdrCcl_Utl.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/db/database.hpp"
#include "platform/db/ddl.hpp"
#include "platform/ui/ui.hpp"

namespace hydrocycle {
namespace {

namespace fs = std::filesystem;
using db::quoteId;

const char* const kFill = "Llenar campos en blanco.";
const char* const kScratch = "tmp0";
const char* const kStation = "ClvEst";
const char* const kYear = "Ans";

struct Input {
  db::Database db;
  std::string table;
  std::string station, period, variable;
  std::vector<std::string> days;
  db::Value value;  // x, typed by the variable field's type
  gisattr::FieldConventions dayConventions;  // of each day field, as the data check settled them
};

// The stored name of a field of the input table, or an error naming it.
std::string storedColumn(const db::Database& d, const std::string& table, const std::string& field) {
  auto c = d.findColumn(table, field);
  if (!c) throw std::runtime_error("La tabla " + table + " no tiene el campo " + field + ".");
  return *c;
}

// x bound as the variable field holds it: a number for a numeric field, the text otherwise.
db::Value typedValue(const std::string& typeWord, const std::string& x, const std::string& field) {
  if (typeWord != "integer" && typeWord != "real" && typeWord != "unknown") return db::Value(x);
  // A number that reads two ways ("1,700") is refused naming both readings.
  if (const std::string p = base::typedProblem(x); !p.empty())
    throw std::runtime_error("El valor '" + x + "' del campo " + field + " " + p);
  if (typeWord == "integer" || typeWord == "real") {
    auto v = base::parseTyped(x);
    if (!v) throw std::runtime_error("El valor '" + x + "' del campo " + field + " no es un número.");
    return db::Value(*v);
  }
  if (typeWord == "unknown")
    if (auto v = base::parseTyped(x)) return db::Value(*v);
  return db::Value(x);
}

Input openInput(const StationPrepRequest& r) {
  auto found = base::resolveExisting(r.inputDatabase);
  if (!found) throw std::runtime_error("No existe la base de datos " + r.inputDatabase + ".");
  // An SQLite input is opened for writing only so that the output attached to it can be written;
  // nothing of it is changed. An Access file is read into a read-only image.
  const bool sqlite = db::sniff(*found) == db::FileKind::SQLite;
  Input in{db::open(*found, sqlite ? db::Access::ReadWrite : db::Access::ReadOnly), {}, {}, {}, {}, {}, {}, {}};
  auto t = in.db.findTable(r.table);
  if (!t) throw std::runtime_error("La base de datos " + r.inputDatabase + " no tiene la tabla " + r.table + ".");
  in.table = *t;
  in.station = storedColumn(in.db, in.table, r.stationField);
  in.period = storedColumn(in.db, in.table, r.periodField);
  in.variable = storedColumn(in.db, in.table, r.variableField);
  for (const std::string& d : r.dayFields) in.days.push_back(storedColumn(in.db, in.table, d));
  std::string word;
  for (const db::ColumnInfo& c : in.db.columns(in.table))
    if (c.name == in.variable) word = c.typeWord;
  in.value = typedValue(word, r.variableValue, r.variableField);
  return in;
}

std::string scratchDay(int k) { return quoteId("~$~d" + std::to_string(k)); }
const std::string kLeap = quoteId("~$~29Feb");

// 1 for a leap year `year` (an SQL expression), else 0.
std::string leapYear(const std::string& year) {
  return "iif((Mod(" + year + ", 4) = 0 AND Mod(" + year + ", 100) <> 0) OR Mod(" + year + ", 400) = 0, 1, 0)";
}

// The rows of the variable in month j with their days cleaned of the flag (?2), the February of a
// leap year marked: ClvEst, Ans, [~$~29Feb], [~$~d1].. [~$~dN] (day 29 too in February, empty in a
// common year: whatever that field holds there is no day). Day values are read as numbers by the
// one rule for users' tables (Num: a decimal comma too), each day field by the convention the check
// before the run settled for it.
std::string monthRows(const Input& in, int month, int days) {
  const std::string year = "Int(LeftStr(" + quoteId(in.period) + ", 4))";
  std::string inner = "SELECT " + quoteId(in.station) + " AS " + quoteId(kStation) + ", " + year + " AS " +
                      quoteId(kYear);
  for (int k = 1; k <= days; ++k) {
    const std::string d = in.dayConventions.num(in.days[std::size_t(k - 1)]);
    std::string day = "iif(" + d + " = ?2, NULL, " + d + ")";
    if (k > monthLength(month)) day = "iif(" + leapYear(year) + " = 1, " + day + ", NULL)";
    inner += ", " + day + " AS " + scratchDay(k);
  }
  inner += " FROM " + quoteId(in.table) + " WHERE " + quoteId(in.variable) + " = ?1 AND Int(RightStr(" +
           quoteId(in.period) + ", 2)) = " + std::to_string(month);
  // The year is an alias of the same SELECT: the leap-year mark reads it one level up.
  const std::string leap = month == 2 ? leapYear(quoteId(kYear)) : std::string("0");
  return "SELECT *, " + leap + " AS " + kLeap + " FROM (" + inner + ")";
}

// The values the run reads as numbers and periods, checked before anything is written: every
// row's period is a year and month AAAAMM (the table of stations and years reads them all), and
// the days of the variable's rows are numbers or empty (a text with a decimal comma is a number).
// Only the days of each row's month are read: day 31 of April, or 29 of a common February, is no
// day, whatever it holds. Each day field is read by one decimal convention, the one its texts read
// here show (else the table's file's), kept in `in` for the run: a field that shows both is
// refused naming one of each, and a text that reads two ways with nothing to settle it ("1.205")
// naming both readings.
std::string dataProblem(Input& in, const std::string& source) {
  gisattr::TableRows rows;
  rows.table = in.table;
  rows.source = source;
  rows.keys = {in.station};
  if (std::string p = gisattr::yearMonthProblem(in.db, rows, in.period); !p.empty()) return p;
  rows.keys = {in.station, in.period};
  std::string sql = "SELECT " + quoteId(in.station) + ", " + quoteId(in.period);
  for (const std::string& d : in.days) sql += ", " + quoteId(d);
  sql += " FROM " + quoteId(in.table) + " WHERE " + quoteId(in.variable) + " = ?1 ORDER BY " + in.db.rowKey(in.table);
  // The days of the month of each row read, by the row's place among them.
  auto eachDay = [&](const std::function<void(long long, db::Cursor&, int)>& visit) {
    db::Cursor c = in.db.query(sql, {in.value});
    long long place = 0;
    while (c.next()) {
      ++place;
      const gisattr::YearMonth ym = *gisattr::yearMonth(c.value(1));
      const int n = ym.month == 2 && isGregorianLeapYear(ym.year) ? 29 : monthLength(ym.month);
      for (int k = 1; k <= n; ++k) visit(place, c, k);
    }
  };
  gisattr::ConventionSettler settler(in.days.size());
  eachDay([&](long long place, db::Cursor& c, int k) {
    settler.add(std::size_t(k - 1), c.value(k + 1),
                [&] { return gisattr::rowName(rows.keys, {c.value(0), c.value(1)}, place); });
  });
  std::vector<db::Convention> settled;
  if (std::string p = settler.settle(rows, in.days, in.db.decimalOf(in.table), settled); !p.empty()) return p;
  in.dayConventions = {};
  for (std::size_t k = 0; k < in.days.size(); ++k) in.dayConventions.byField[in.days[k]] = settled[k];
  std::string field, row;
  db::Value value;
  long long others = 0;
  eachDay([&](long long place, db::Cursor& c, int k) {
    const db::Value v = c.value(k + 1);
    if (db::readNumber(v, in.dayConventions.of(in.days[std::size_t(k - 1)])).kind != db::NumberRead::Kind::NotNumber)
      return;
    if (!field.empty()) {
      ++others;
      return;
    }
    field = in.days[std::size_t(k - 1)];
    row = gisattr::rowName(rows.keys, {c.value(0), c.value(1)}, place);
    value = v;
  });
  if (field.empty()) return {};
  std::string message = gisattr::notANumberMessage(rows, field, row, value);
  if (others > 0)
    message += others == 1 ? " Otro día más está en el mismo caso."
                           : " Otros " + std::to_string(others) + " días están en el mismo caso.";
  return message;
}

// The SELECT of tmp0 for month j: ClvEst, Ans and the month's value in column C.
std::string monthSelect(const Input& in, int month, MonthOperation op, int decimals) {
  const int n = monthLength(month);
  const bool february = month == 2;
  const std::string rows = monthRows(in, month, february ? 29 : n);
  const std::string c = quoteId(std::to_string(month));
  const std::string head = "SELECT " + quoteId(kStation) + ", " + quoteId(kYear) + ", ";
  if (op == MonthOperation::Total || op == MonthOperation::Average) {
    // A missing day (the flag, or no value) leaves the month empty.
    std::string sum = "(";
    for (int k = 1; k <= n; ++k) sum += (k > 1 ? " + " : "") + scratchDay(k);
    if (february) sum += " + iif(" + kLeap + " = 1, " + scratchDay(29) + ", 0)";
    sum += ")";
    if (op == MonthOperation::Average)
      sum = "Div(" + sum + ", " + std::to_string(n) + " + " + kLeap + ")";
    return head + "Round(" + sum + ", " + std::to_string(decimals) + ") AS " + c + " FROM (" + rows + ")";
  }
  // Minimum and maximum of the days present, empty when none is: every missing day stands in for
  // the first day present, which changes neither.
  std::vector<std::string> days;
  for (int k = 1; k <= n; ++k) days.push_back(scratchDay(k));
  if (february) days.push_back("iif(" + kLeap + " = 1, " + scratchDay(29) + ", NULL)");
  std::string first = "coalesce(";
  for (std::size_t i = 0; i < days.size(); ++i) first += (i ? ", " : "") + days[i];
  first += ")";
  const std::string present = quoteId("~$~first");
  std::string pick = op == MonthOperation::Minimum ? "min(" : "max(";
  for (std::size_t i = 0; i < days.size(); ++i)
    pick += (i ? ", " : "") + std::string("coalesce(") + days[i] + ", " + present + ")";
  pick += ")";
  return head + pick + " AS " + c + " FROM (SELECT *, " + first + " AS " + present + " FROM (" + rows + "))";
}

std::string qualified(const std::string& schema, const std::string& table) {
  return quoteId(schema) + "." + quoteId(table);
}

}  // namespace

std::string withVlxExtension(const std::string& output) {
  if (output.size() >= 4 && output[output.size() - 4] == '.') return output;
  return output + ".vlx";
}

std::string stationPrepBase(const std::string& output) {
  const std::string o = withVlxExtension(output);
  return o.substr(0, o.size() - 4);
}

bool isGregorianLeapYear(long long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int monthLength(int month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return days[month - 1];
}

std::string stationPrepProblem(const StationPrepRequest& r) {
  if (r.inputDatabase.empty() || r.table.empty() || r.stationField.empty() || r.periodField.empty() ||
      r.variableField.empty() || r.variableValue.empty() || r.output.empty())
    return kFill;
  if (r.dayFields.size() != 31) return "Se necesitan los campos de los 31 días.";
  if (!base::parseTyped(r.flag))
    return typedNumberRefusal("El dato faltante", r.flag, "El dato faltante '" + r.flag + "' no es un número.");
  if (r.decimals < 0 || r.decimals > 10) return "Los decimales deben estar entre 0 y 10.";
  const std::string base = stationPrepBase(r.output);
  try {
    db::checkNewName(base);
  } catch (const std::exception& e) {
    return e.what();
  }
  if (db::equalsNoCase(base, kScratch)) return "El nombre " + base + " está reservado; elija otro.";
  // The output table must not be the input table: it is dropped before the input is read. Nor may
  // the input be the scratch table of the output database.
  if (db::equalsNoCase(base, r.table) || db::equalsNoCase(r.table, kScratch)) {
    auto output = base::resolveExisting(r.workingFolder + base + ".mdb");
    auto input = base::resolveExisting(r.inputDatabase);
    if (output && input && db::sameFile(*output, *input))
      return "La tabla " + r.table + " de " + r.inputDatabase + " no puede ser la de salida; elija otro nombre.";
  }
  return {};
}

std::string stationPrepDataProblem(const StationPrepRequest& r) {
  Input in = openInput(r);
  return dataProblem(in, fs::path(r.inputDatabase).filename().string());
}

std::string runStationPrep(const StationPrepRequest& r) {
  if (std::string problem = stationPrepProblem(r); !problem.empty()) throw std::runtime_error(problem);
  const std::string base = stationPrepBase(r.output);
  const double flag = *base::parseTyped(r.flag);
  Input in = openInput(r);
  if (std::string problem = dataProblem(in, fs::path(r.inputDatabase).filename().string()); !problem.empty())
    throw std::runtime_error(problem);

  std::string m = r.workingFolder + base + ".mdb";
  if (auto found = base::resolveExisting(m)) m = found->string();
  else db::create(m);

  {
    db::Attachment out = in.db.attach(m, "out");
    const std::string schema = out.schema();
    db::Transaction tx = in.db.transaction();
    ui::progress("Tabla de estaciones y años", 0, 13);
    if (auto old = in.db.findTableIn(schema, base)) db::dropTable(in.db, *old, schema);
    // A table left by an earlier run that failed would stop this one at its first month.
    db::dropTable(in.db, kScratch, schema);
    db::selectInto(in.db, base,
                   "SELECT DISTINCT " + quoteId(in.station) + " AS " + quoteId(kStation) + ", Int(LeftStr(" +
                       quoteId(in.period) + ", 4)) AS " + quoteId(kYear) + " FROM " + quoteId(in.table) +
                       " ORDER BY 1, 2",
                   {}, {{kYear, "INTEGER"}}, schema);
    std::string stationType;
    for (const db::ColumnInfo& c : in.db.columns(base, schema))
      if (c.name == kStation) stationType = c.declaredType;
    const db::Params params{in.value, db::Value(flag)};
    for (int j = 1; j <= 12; ++j) {
      ui::progress("Mes " + std::to_string(j) + " de 12", j, 13);
      const std::string c = std::to_string(j);
      db::selectInto(in.db, kScratch, monthSelect(in, j, r.operation, r.decimals), params,
                     {{kStation, stationType.empty() ? "Float" : stationType}, {kYear, "INTEGER"}, {c, "Float"}},
                     schema);
      // Each output row looks its month up in tmp0 by station and year.
      in.db.exec("CREATE INDEX " + qualified(schema, "~$~tmp0Key") + " ON " + quoteId(kScratch) + " (" +
                 quoteId(kStation) + ", " + quoteId(kYear) + ")");
      in.db.exec("ALTER TABLE " + qualified(schema, base) + " ADD COLUMN " + quoteId(c) + " DOUBLE");
      const std::string b = quoteId(base), t = quoteId(kScratch);
      in.db.exec("UPDATE " + qualified(schema, base) + " SET " + quoteId(c) + " = (SELECT " + t + "." + quoteId(c) +
                 " FROM " + qualified(schema, kScratch) + " WHERE " + t + "." + quoteId(kStation) + " = " + b + "." +
                 quoteId(kStation) + " AND " + t + "." + quoteId(kYear) + " = " + b + "." + quoteId(kYear) +
                 " ORDER BY " + t + ".rowid LIMIT 1)");
      db::dropTable(in.db, kScratch, schema);
    }
    tx.commit();
  }
  // The link file is written once the table is complete: it never points to a missing table.
  const std::string vlx = r.outputPath.empty() ? r.workingFolder + withVlxExtension(r.output) : r.outputPath;
  gisattr::CreateVlx(vlx, r.pointsVector, m, base, kStation);
  return m;
}

}  // namespace hydrocycle
