#pragma once
// Fields of a user's table that a command reads as numbers or as periods, checked before the
// command writes anything. Tables come from Access, spreadsheets, text files, dBASE or SPSS, and
// a field meant for numbers may hold text: numbers written with a decimal comma, which are read as
// numbers (db::readNumber, the one rule, also in SQL as Num), and marks such as "<5" or "n/d",
// which no command can count. Such a value is refused in Spanish naming the table, the field, the
// row and the value, and saying what the field must hold.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/database.hpp"

namespace gisattr {

// A year and month as daily tables hold them, in the form AAAAMM: six digits whose last two are
// the month, 01 to 12 (a text, or a whole number such as 201803). Anything else, and no value,
// is none: a date ("2018-03-01") or another order ("01/2018") would be read as another month.
struct YearMonth {
  int year = 0;
  int month = 0;
};
std::optional<YearMonth> yearMonth(const db::Value& v);

// The rows of a user's table that a command reads, and how its messages name them.
struct TableRows {
  std::string table;              // the table as stored in the database
  std::string source;             // the file it comes from, as the user knows it ("" to leave it out)
  std::vector<std::string> keys;  // fields that name a row (a link field; a station and a period);
                                  // without them a row is named by its place in the table
  std::string where;              // SQL condition choosing the rows the command reads ("" all)
  db::Params params;              // bound to `where`
};

// The decimal convention of each field a command reads as numbers, as a check settled it from the
// field's texts on the rows it reads (else from the table's file, db::Database::decimalOf): the
// command reads the field by it, in C++ (db::readNumber(v, of(field))) or in SQL (num(field)).
struct FieldConventions {
  std::map<std::string, db::Convention> byField;  // by the field's name as the check was given it
  db::Convention of(const std::string& field) const;
  // Num("field", c): the SQL reading of the field's values; `column` the column as the statement
  // names it (a qualified name), else the quoted field.
  std::string num(const std::string& field, const std::string& column = {}) const;
};

// Settles the conventions of fields from their values given one by one, for a command that reads
// only some values of a row (the days of each row's month): add(i, v, name) for each value of
// field i, name() naming its row (called only for the first value of each convention).
class ConventionSettler {
 public:
  explicit ConventionSettler(std::size_t fields) : shown_(fields) {}
  template <typename Name>
  void add(std::size_t i, const db::Value& v, const Name& name) {
    Shown& s = shown_[i];
    if (s.scan.mixed()) return;
    const bool hadPoint = bool(s.scan.point), hadComma = bool(s.scan.comma);
    s.scan.add(v);
    if (hadPoint != bool(s.scan.point)) s.pointRow = name();
    if (hadComma != bool(s.scan.comma)) s.commaRow = name();
  }
  // The refusal of the first of `fields` whose values show both conventions, naming one of each;
  // else "" and each field's convention (else `file`'s) in `out`.
  std::string settle(const TableRows& rows, const std::vector<std::string>& fields, db::Convention file,
                     std::vector<db::Convention>& out) const;

 private:
  struct Shown {
    db::ConventionScan scan;
    std::string pointRow, commaRow;
  };
  std::vector<Shown> shown_;
};

// The convention of `field` on those rows (no check of its values); Unsettled for a field whose
// texts show both.
db::Convention fieldConvention(db::Database& d, const TableRows& rows, const std::string& field);
// "" when none of `fields` shows both conventions in its texts on those rows, else the refusal of
// the first that does, naming one value of each (no check of the values themselves); `conventions`,
// when given, receives each field's convention. For a command that reads only some of those rows
// (a first record) by the convention the whole field settles.
std::string conventionsProblem(db::Database& d, const TableRows& rows, const std::vector<std::string>& fields,
                               FieldConventions* conventions = nullptr);

// "" when every value of `fields` on those rows is a number or holds no value (NULL, an empty
// text) as db::readNumber reads it under the field's convention; otherwise the refusal of a field
// whose texts show both conventions, naming one of each, or of the first value that is not a
// number, in table order, saying how many more there are. `conventions`, when given, receives
// each field's convention.
std::string numbersProblem(db::Database& d, const TableRows& rows, const std::vector<std::string>& fields,
                           FieldConventions* conventions = nullptr);

// "" when every value of `field` on those rows is a whole number as db::readNumber reads it ("17",
// "17,0", 17.0), or holds no value where `emptyAllowed`; otherwise the refusal of the first one that
// is not. For the fields that identify an entity, a station or a point: the engine keeps
// identifiers as whole numbers, and a text ("E-03", "n/d") or a fraction would be matched to no
// entity, or to the wrong one.
std::string identifiersProblem(db::Database& d, const TableRows& rows, const std::string& field,
                               bool emptyAllowed = false, FieldConventions* conventions = nullptr);

// "" when `field` holds a year and month AAAAMM on every one of those rows; otherwise the refusal
// of the first row that does not (an empty period included).
std::string yearMonthProblem(db::Database& d, const TableRows& rows, const std::string& field);

// The refusals, for a command that reads its rows itself. `row` is how the row is named (rowName);
// `others` the number of further values of the kind; `emptyAllowed` whether the command takes an
// empty value (the message then says the field may stay empty).
std::string notANumberMessage(const TableRows& rows, const std::string& field, const std::string& row,
                              const db::Value& value, long long others = 0, bool emptyAllowed = true);
// A field whose texts show a decimal point (`point`, in row `pointRow`) and a decimal comma.
std::string mixedConventionsMessage(const TableRows& rows, const std::string& field, const db::Value& point,
                                    const std::string& pointRow, const db::Value& comma,
                                    const std::string& commaRow);
std::string notAnIdentifierMessage(const TableRows& rows, const std::string& field, const std::string& row,
                                   const db::Value& value, long long others = 0, bool emptyAllowed = false);
std::string notAYearMonthMessage(const TableRows& rows, const std::string& field, const std::string& row,
                                 const db::Value& value, long long others = 0);

// How a message names a row: "IdMun 7", "Est 1, Periodo 201806" from its key fields and their
// values, or "12" (its place in the table, from 1) without keys.
std::string rowName(const std::vector<std::string>& keys, const std::vector<db::Value>& values, long long place);

}  // namespace gisattr
