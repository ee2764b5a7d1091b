#pragma once
// The climate-station preparation command: a daily table (one row per station, period and
// variable, 31 day fields) becomes a table of monthly values per station and year in W + base +
// ".mdb", joined to the stations' point vector by the vector link file O. The form reads its
// controls into the request; the tests run the command on their own tables.
#include <optional>
#include <string>
#include <vector>

namespace hydrocycle {

// The monthly value made of a month's days: total ("+"), average ("/"), minimum ("<") or
// maximum (">").
enum class MonthOperation { Total, Average, Minimum, Maximum };

struct StationPrepRequest {
  std::string workingFolder;   // W, ending in "/"
  std::string inputDatabase;   // the daily table's database (full name; an Access file is only read)
  std::string table;           // the daily table
  std::string stationField;    // S: becomes [ClvEst]
  std::string periodField;     // P: text beginning with the year (4 characters), ending with the month (2)
  std::string variableField;   // V
  std::string variableValue;   // x: the rows of this variable are aggregated (typed by V's type)
  std::vector<std::string> dayFields;  // the fields of days 1 to 31, in day order
  MonthOperation operation = MonthOperation::Average;
  int decimals = 1;            // of totals and averages
  std::string flag = "-99999";  // missing-value flag: a number
  std::string output;          // O: the vector link file's name (".vlx" appended when it has no extension)
  std::string outputPath;      // where the vector link file goes (W + O when empty)
  std::string pointsVector;    // the stations' point vector (".vct" or not)
};

// O with ".vlx" appended when its fourth character from the end is not "." (also when shorter).
std::string withVlxExtension(const std::string& output);
// The output table's and database's name: O (with its extension) without its last four characters.
std::string stationPrepBase(const std::string& output);
// Days of month j (1..12) in a common year.
int monthLength(int month);
bool isGregorianLeapYear(long long year);

// The first problem of the request, or "" (checked before anything is written): unset station,
// period or variable field or an empty variable value ("Llenar campos en blanco."), not 31 day
// fields, a flag or value that is not a number, an output name that cannot be a table, an output
// table that is the input table.
std::string stationPrepProblem(const StationPrepRequest& request);

// The first value of the input table that the run cannot read, or "" (it reads the table; checked
// before anything is written): a period that is not a year and month AAAAMM, or a day of the
// variable's rows that holds a text that is no number ("n/d"; "12,5" is 12.5 and an empty text
// is a missing day). Also a missing database, table or field.
std::string stationPrepDataProblem(const StationPrepRequest& request);

// The run, in one transaction on the output database, after both checks above: the earlier table of that name and a
// leftover "tmp0" are dropped, the table of stations and years made, and each month's values
// added; the vector link file is written last. Returns the output database's full name (M).
std::string runStationPrep(const StationPrepRequest& request);

}  // namespace hydrocycle
