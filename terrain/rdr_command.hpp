#pragma once
// Hourly radar precipitation onto a block of CEQUEAU squares: each radar file (one hour of 4-byte
// reals, one per radar cell) becomes a values file, the radar cell points carrying the values and
// a raster of the block's squares interpolated from them; then each square gets its hourly and
// daily precipitation series in the CEQUEAU model's text format.
#include <optional>
#include <string>
#include <vector>

namespace terrain {

struct RdrRequest {
  std::string workingFolder;   // W, ending in "/"
  std::string radarFolder;     // the radar files ("Radar") or the hourly rasters ("Raster")
  bool convert = true;         // "Radar": convert the radar files first
  int firstMonth = 1, firstYear = 2002, lastMonth = 2, lastYear = 2008;
  int utcShift = 0;            // hours between local time and the radar's time
  int missingHour = 0;         // value of a missing hour, 0 or -1 (mm)
  std::string xMin, xMax, yMin, yMax;  // extent of the block as typed
  int firstColumn = 10, firstRow = 10, columns = 1, rows = 1;
  std::string outputRefSystem;  // folder + name of the squares' reference system, without ".ref";
                                // "" when the form's field names none that is found
  std::string outputRefSystemText;  // the field's text, as the user sees it
};

// CEQUEAU square numbers of the block in raster order (rows from the top, columns from the left).
std::vector<int> blockSquares(int firstColumn, int firstRow, int columns, int rows);

// The hour name of a radar file, characters 6 to 13 (a valid date) and the last two (an hour
// 00 to 23), or nothing when the name carries no valid date and hour.
std::optional<std::string> radarHourName(const std::string& fileName);

// The first problem of the request as a message for the user (Spanish), or "".
std::string rdrProblem(const RdrRequest& request);

// Radar files into values files and hourly rasters of the block in W + "U14/", with the log
// "InfSt4Rst.txt". Needs the folders of W made by radarSeries.
void st4Rst(const RdrRequest& request);

// The whole run: the folders "U14", "MtH" and "MtD" of W, the conversion with "Radar", W's "~$~"
// files removed, then the series "MtH/<square>.MtH" and "MtD/<square>.MtD" with the log
// "InfRstCqu.txt". The series are written under temporary names and put in place when the period
// is done. Shows progress one step a radar file, then one a day.
void radarSeries(const RdrRequest& request);

// The closing message of a run.
std::string rdrDoneMessage(const std::string& workingFolder);

}  // namespace terrain
