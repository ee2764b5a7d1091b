/*
 * Checks the fields of a user's table that a command will read, before it writes anything, and
 * builds the Spanish refusal when one fails. Every check reads its rows through readRows, a single
 * SQL query that selects the key fields and then the checked fields, ordered by the table's row
 * key; walkRows feeds each value to a visitor. numbersProblem and identifiersProblem first settle
 * each field's decimal convention through a ConventionSettler, then scan the values under that
 * convention, so a text such as "3,5" is judged by the rule its own field follows.
 * yearMonthProblem scans without conventions.
 */
#include "gisattr/field_numbers.hpp"

#include <cmath>

namespace gisattr {

namespace {

using db::quoteId;

// "El campo F de la tabla T (file)": how every refusal begins.
std::string fieldOfTable(const TableRows& rows, const std::string& field) {
  std::string out = "El campo " + field + " de la tabla " + rows.table;
  // The source file is added only when one is given, giving for example "El campo X de la tabla T
  // (datos.xls)".
  if (!rows.source.empty()) out += " (" + rows.source + ")";
  return out;
}

// "tiene "x" en el registro R, que no es <what>" or "está vacío en el registro R".
std::string holds(const db::Value& value, const std::string& row, const std::string& what) {
  const std::string text = value.toText();
  // A NULL, or a text of only spaces and tabs, is reported as empty rather than quoted, so "  "
  // gives "está vacío en el registro 3".
  if (value.isNull() || text.find_first_not_of(" \t") == std::string::npos)
    return " está vacío en el registro " + row;
  return " tiene \"" + text + "\" en el registro " + row + ", que no es " + what;
}

std::string othersSentence(long long others) {
  // Zero or a negative count adds nothing, 1 gives the singular sentence and 3 gives "Otros 3
  // registros están en el mismo caso."
  if (others <= 0) return {};
  return others == 1 ? " Otro registro más está en el mismo caso."
                     : " Otros " + std::to_string(others) + " registros están en el mismo caso.";
}

// The rows a check reads: the key fields, then `fields`, in table order.
db::Cursor readRows(db::Database& d, const TableRows& rows, const std::vector<std::string>& fields) {
  std::string sql;
  // The keys come first, so field i sits at column nk + i, which is where walkRows reads it.
  for (const std::string& f : rows.keys) sql += (sql.empty() ? "SELECT " : ", ") + quoteId(f);
  for (const std::string& f : fields) sql += (sql.empty() ? "SELECT " : ", ") + quoteId(f);
  sql += " FROM " + quoteId(rows.table);
  if (!rows.where.empty()) sql += " WHERE " + rows.where;
  // Ordering by the row key makes "table order" and each row's place repeatable from one run to
  // the next.
  sql += " ORDER BY " + d.rowKey(rows.table);
  return d.query(sql, rows.params);
}

// Walks `fields` on the rows in table order: `visit(i, v, name)` for each value of field i, where
// name() names its row (built only when asked).
template <typename Visit>
void walkRows(db::Database& d, const TableRows& rows, const std::vector<std::string>& fields, Visit visit) {
  db::Cursor c = readRows(d, rows, fields);
  const std::size_t nk = rows.keys.size();
  // place counts rows from 1. The name lambda reads the cursor's current row, so it names the
  // right row only while that row's visit runs.
  long long place = 0;
  const auto name = [&] {
    std::vector<db::Value> keys;
    for (std::size_t k = 0; k < nk; ++k) keys.push_back(c.value(int(k)));
    return rowName(rows.keys, keys, place);
  };
  while (c.next()) {
    ++place;
    for (std::size_t i = 0; i < fields.size(); ++i) visit(i, c.value(int(nk + i)), name);
  }
}

// Scans `fields` on the rows; `bad(i, v)` tells a refused value of field i. The first one found and
// how many more.
struct Found {
  std::string field, row;
  db::Value value;
  long long count = 0;
};

template <typename Bad>
Found scan(db::Database& d, const TableRows& rows, const std::vector<std::string>& fields, Bad bad) {
  Found found;
  walkRows(d, rows, fields, [&](std::size_t i, const db::Value& v, const auto& name) {
    // Every refused value raises count, but only the first, seen while count is still 0, records
    // field, row and value. Four refused values leave count 4, and the message then speaks of 3
    // others.
    if (!bad(i, v) || found.count++ > 0) return;
    found.field = fields[i];
    found.row = name();
    found.value = v;
  });
  return found;
}

// The refusal of the first field that shows both conventions, and every field's convention.
std::string settleConventions(db::Database& d, const TableRows& rows, const std::vector<std::string>& fields,
                              std::vector<db::Convention>& out) {
  ConventionSettler settler(fields.size());
  walkRows(d, rows, fields, [&](std::size_t i, const db::Value& v, const auto& name) { settler.add(i, v, name); });
  // decimalOf gives the table file's convention, which settle uses for a field whose texts show
  // neither point nor comma.
  return settler.settle(rows, fields, d.decimalOf(rows.table), out);
}

}  // namespace

std::optional<YearMonth> yearMonth(const db::Value& v) {
  std::string text;
  if (v.isInteger()) {
    text = std::to_string(v.integer());
  } else if (v.isReal()) {
    // Read as the command reads it: the number's text.
    if (!std::isfinite(v.real()) || std::trunc(v.real()) != v.real()) return std::nullopt;
    text = v.toText();
  } else if (v.isText()) {
    text = v.text();
  } else {
    return std::nullopt;
  }
  // Exactly six digits are required, so "20183", "2018-3" and a negative integer are all refused.
  if (text.size() != 6 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  // 201803 splits into year 2018 and month 3; 201813 is then refused by the month range.
  const YearMonth ym{std::stoi(text.substr(0, 4)), std::stoi(text.substr(4))};
  if (ym.month < 1 || ym.month > 12) return std::nullopt;
  return ym;
}

std::string rowName(const std::vector<std::string>& keys, const std::vector<db::Value>& values, long long place) {
  std::string out;
  // Keys and values are paired up to the shorter list, and a NULL shows as "(vacío)". With no
  // keys, the row's place is used instead, for example "12".
  for (std::size_t i = 0; i < keys.size() && i < values.size(); ++i) {
    const std::string v = values[i].isNull() ? std::string("(vacío)") : values[i].toText();
    out += (out.empty() ? "" : ", ") + keys[i] + " " + v;
  }
  return out.empty() ? std::to_string(place) : out;
}

std::string notANumberMessage(const TableRows& rows, const std::string& field, const std::string& row,
                              const db::Value& value, long long others, bool emptyAllowed) {
  // Only a text can have two readings. Any other value goes to the general message below.
  if (value.isText()) {
    const db::NumberRead n = db::readNumber(value);
    if (n.ambiguous)
      // Say both readings, so that the user sees why neither was taken.
      return fieldOfTable(rows, field) + " tiene \"" + value.text() + "\" en el registro " + row + ", que puede ser " +
             base::bothReadings(n.text) + ", y ningún otro valor del campo dice cuál: " +
             base::unambiguousRemedy(n.text, value.text()) + "." + othersSentence(others);
  }
  return fieldOfTable(rows, field) + holds(value, row, "un número") +
         ": el campo debe tener números, con punto o coma decimal" +
         (emptyAllowed ? ", o quedar vacío donde no hay dato." : ".") +
         othersSentence(others);
}

std::string mixedConventionsMessage(const TableRows& rows, const std::string& field, const db::Value& point,
                                    const std::string& pointRow, const db::Value& comma,
                                    const std::string& commaRow) {
  return fieldOfTable(rows, field) + " tiene \"" + comma.toText() + "\" con coma decimal en el registro " + commaRow +
         " y \"" + point.toText() + "\" con punto decimal en el registro " + pointRow +
         ": escriba todos sus números con el mismo separador decimal.";
}

std::string notAnIdentifierMessage(const TableRows& rows, const std::string& field, const std::string& row,
                                   const db::Value& value, long long others, bool emptyAllowed) {
  const db::NumberRead n = db::readNumber(value);
  // An ambiguous text is worded as a number refusal, so both of its readings are shown.
  if (n.ambiguous) return notANumberMessage(rows, field, row, value, others, emptyAllowed);
  // A value readNumber takes as a number, for example a fraction, is said not to be "un número
  // entero"; anything else is said not to be "un número".
  return fieldOfTable(rows, field) +
         holds(value, row, n.kind == db::NumberRead::Kind::Number ? "un número entero" : "un número") +
         ": el campo debe tener identificadores, números enteros" +
         (emptyAllowed ? ", o quedar vacío donde no hay dato." : ".") + othersSentence(others);
}

std::string notAYearMonthMessage(const TableRows& rows, const std::string& field, const std::string& row,
                                 const db::Value& value, long long others) {
  return fieldOfTable(rows, field) + holds(value, row, "un año y un mes") +
         ": el campo debe tener el año y el mes en la forma AAAAMM (por ejemplo 201803)." +
         othersSentence(others);
}

std::string ConventionSettler::settle(const TableRows& rows, const std::vector<std::string>& fields,
                                      db::Convention file, std::vector<db::Convention>& out) const {
  // Every entry starts Unsettled. On the first mixed field the method returns at once, so that
  // field and the ones after it stay Unsettled.
  out.assign(fields.size(), db::Convention::Unsettled);
  for (std::size_t i = 0; i < fields.size() && i < shown_.size(); ++i) {
    const Shown& s = shown_[i];
    if (s.scan.mixed())
      return mixedConventionsMessage(rows, fields[i], *s.scan.point, s.pointRow, *s.scan.comma, s.commaRow);
    out[i] = s.scan.result(file);
  }
  return {};
}

db::Convention FieldConventions::of(const std::string& field) const {
  const auto it = byField.find(field);
  // A field no check was given reads as Unsettled.
  return it == byField.end() ? db::Convention::Unsettled : it->second;
}

std::string FieldConventions::num(const std::string& field, const std::string& column) const {
  // A qualified column given by the caller replaces the quoted field name, while the field's name
  // still chooses the convention.
  return db::numSql(column.empty() ? quoteId(field) : column, of(field));
}

db::Convention fieldConvention(db::Database& d, const TableRows& rows, const std::string& field) {
  std::vector<db::Convention> c;
  // The refusal text is dropped, so a field whose texts show both conventions yields Unsettled.
  settleConventions(d, rows, {field}, c);
  return c[0];
}

std::string conventionsProblem(db::Database& d, const TableRows& rows, const std::vector<std::string>& fields,
                               FieldConventions* conventions) {
  // With no fields, no query is run.
  if (fields.empty()) return {};
  std::vector<db::Convention> c;
  if (std::string p = settleConventions(d, rows, fields, c); !p.empty()) return p;
  // The caller's map is filled only when no field is mixed; after a refusal it is left as it was.
  if (conventions)
    for (std::size_t i = 0; i < fields.size(); ++i) conventions->byField[fields[i]] = c[i];
  return {};
}

std::string numbersProblem(db::Database& d, const TableRows& rows, const std::vector<std::string>& fields,
                           FieldConventions* conventions) {
  if (fields.empty()) return {};
  FieldConventions settled;
  if (std::string p = conventionsProblem(d, rows, fields, &settled); !p.empty()) return p;
  std::vector<db::Convention> c;
  // The conventions are copied into field order so the scan lambda can look them up by index i.
  for (const std::string& field : fields) c.push_back(settled.of(field));
  if (conventions)
    for (const std::string& field : fields) conventions->byField[field] = settled.of(field);
  const Found f = scan(d, rows, fields, [&](std::size_t i, const db::Value& v) {
    // Only NotNumber is refused, so a NULL or an empty text, read as None, passes.
    return db::readNumber(v, c[i]).kind == db::NumberRead::Kind::NotNumber;
  });
  if (f.count == 0) return {};
  return notANumberMessage(rows, f.field, f.row, f.value, f.count - 1);
}

namespace {

// A whole number as the one reader reads it ("17", "17,0", 17.0), or no value where allowed.
bool isIdentifier(const db::Value& v, bool emptyAllowed, db::Convention c) {
  const db::NumberRead r = db::readNumber(v, c);
  // A value that holds nothing passes only where the caller allows it.
  if (r.kind == db::NumberRead::Kind::None) return emptyAllowed;
  // 17.5 is refused by the trunc test. The bound keeps the value below the largest 64-bit signed
  // integer, about 9.22e18.
  return r.kind == db::NumberRead::Kind::Number && std::isfinite(r.value) && std::trunc(r.value) == r.value &&
         std::fabs(r.value) < 9.2e18;
}

}  // namespace

std::string identifiersProblem(db::Database& d, const TableRows& rows, const std::string& field, bool emptyAllowed,
                               FieldConventions* conventions) {
  std::vector<db::Convention> c;
  // The field's convention is settled before the scan, so "17,0" reads as 17 in a field that uses
  // a decimal comma.
  if (std::string p = settleConventions(d, rows, {field}, c); !p.empty()) return p;
  if (conventions) conventions->byField[field] = c[0];
  const Found f = scan(d, rows, {field},
                       [&](std::size_t, const db::Value& v) { return !isIdentifier(v, emptyAllowed, c[0]); });
  if (f.count == 0) return {};
  return notAnIdentifierMessage(rows, f.field, f.row, f.value, f.count - 1, emptyAllowed);
}

std::string yearMonthProblem(db::Database& d, const TableRows& rows, const std::string& field) {
  // No convention is needed here, and an empty value is refused because yearMonth gives no value
  // for it.
  const Found f = scan(d, rows, {field}, [](std::size_t, const db::Value& v) { return !yearMonth(v); });
  if (f.count == 0) return {};
  return notAYearMonthMessage(rows, f.field, f.row, f.value, f.count - 1);
}

}  // namespace gisattr
