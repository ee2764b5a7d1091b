#pragma once
// The import of a monthly-row hydrometric table (station, year, month, days 1 to 31) into one values
// file per day of a period, with its documentation, the list of the days, and one raster per day
// made from the station raster.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/made_files.hpp"

namespace hydroimport {

struct ImportRequest {
  std::string outputFolder;   // O, without a final separator
  bool vectorRoute = false;   // stations from a point vector (else from a list file)
  std::string stationVector;  // the point vector (full path), vector route
  std::string zoneRaster;     // the study-zone raster (full path), vector route
  std::string stationList;    // the list file, one identifier per line (list route)
  std::string table;          // the monthly-row table
  std::string missing = "-1000";  // the missing-value marker ("" for "<vacío>")
  std::string separator = ",";    // one character ("<espacio>" and "<tabulador>" already replaced)
  std::string prefix;             // of the daily file names
  int startDay = 1, startMonth = 1, startYear = 1900;
  int endDay = 1, endMonth = 1, endYear = 1900;
};

// The first problem of the request, in Spanish, or "" (checked before anything is written).
std::string importProblem(const ImportRequest& r);

// Days of a month; every year divisible by 4 is a leap year (1900 too).
int monthLength(int year, int month);
// The date key: the year followed by the month and the day in two digits, as a number and as text.
long long dateKey(int year, int month, int day);
std::string dateKeyText(int year, int month, int day);

// The documentation of one day's values file (29 lines); `values` are the file's records.
struct DayValues {
  std::size_t records = 0;
  long long idMin = 0, idMax = 0;
  double valueMin = 0, valueMax = 0;
};
std::vector<std::string> dailyAdcLines(const DayValues& d);

struct ImportResult {
  std::size_t days = 0;      // daily values files written
  std::size_t values = 0;    // values imported
  bool rasters = false;      // whether the daily rasters were made
  // Imported records (of a listed station, in the period's years) read with missing columns, named
  // as the messages name a record ("estación 12, año 1900, mes 3"); the last record when the file
  // ends in it without a line break (cut in the middle of a line) is `cutAtEnd` instead ("" none).
  std::vector<std::string> shortRecords;
  std::string cutAtEnd;
  // A station-month given again: the record that repeats it.
  std::vector<std::string> repeatedMonths;
};

// The warnings of the closing message ("" when there are none): the records read short, the one a
// cut file ends in, and the station-months given twice.
std::string importWarnings(const ImportResult& r);

// The run: station list (from the vector through the GIS, or the list file), the daily names,
// the values per day gathered in memory and each day's .avl and .adc written once, the group file
// "EstMet.agf", and one Assign per day when O holds the station raster "~$~EMt.rst".
// The table is a delimited text read through the table sources as written (db::TextLayout, with
// the request's separator and quoted fields), its days by the one number reader: a decimal comma
// is read ("1,3" is written "1.3"), an empty day is a missing day as the marker's, and any other
// text ("n/d", or "1,300", which may be thousands) is refused. Before anything is written (no
// "~$~EMt" file, no station list, no daily file), it throws with a Spanish message naming the table
// and file, the day's column, the record (station, year, month) and the value, for the days of the
// period of the stations it imports (those of the list, or the vector's); a record whose year or
// month is no whole number, a bad station list line, and a record with more columns than its days
// are refused likewise; and the station vector and the zone raster when a station would not come
// out of its cell of the zone as itself (cequeau::requireStationsMarkCells): no cell marked, an
// identifier a cell does not keep exactly, or its cell taken by a later station.
//
// `stationRasterMade`, when given, is the form's record of the station raster "~$~EMt.rst" (with its
// documentation) that its vector-route imports made in O: the vector route records it there as
// it leaves it; the list route, which makes none and takes O's, first checks that the recorded one
// is still the form's, and throws base::MadeFileReplaced (before any daily file) when another
// program replaced it. A station raster gone from O is no refusal: the daily rasters are then not
// made (`rasters` false), as in a folder that never held one. A station raster that holds none of
// the listed stations is refused too, before any daily file, whatever the record.
ImportResult importHydrometric(const ImportRequest& r, base::MadeFiles* stationRasterMade = nullptr);

}  // namespace hydroimport
