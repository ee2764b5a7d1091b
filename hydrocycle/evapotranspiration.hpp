#pragma once
// Reference evapotranspiration at climate stations: the station latitudes through the GIS, the
// monthly values by Hargreaves-Samani or Thornthwaite written as one values file per month field,
// and Turc's annual evapotranspiration on rasters. The formulas are plain functions of their own
// below, so that they can be checked one by one.
#include <array>
#include <string>
#include <vector>

namespace hydrocycle {

// Day of the year of the 15th of each month in a 365-day year, and the month lengths (February
// always 28 days).
inline constexpr std::array<int, 12> kMidMonthDay{15, 46, 74, 105, 135, 166, 196, 227, 258, 288, 319, 349};
inline constexpr std::array<int, 12> kMonthDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Solar geometry of day J (Spencer's Fourier series): eccentricity factor and declination
// (radians).
double eccentricityFactor(int dayOfYear);
double solarDeclination(int dayOfYear);

// Sunset hour angle (radians) at a latitude in degrees; the arc cosine argument is clamped to
// [-1, 1], so a polar day gives pi and a polar night 0.
double sunsetHourAngle(double latitude, double declination);

// Daily extraterrestrial radiation in langleys (898 x E0 x (ws sin p sin d + cos p cos d sin ws)).
double extraterrestrialRadiation(double latitude, int dayOfYear);

// Hours from sunrise to sunset, the sun's centre at -0.8333 degrees at both; 24 in a polar day,
// 0 in a polar night.
double dayLength(double latitude, int dayOfYear);

// Monthly Hargreaves-Samani value of month m (0 = January): 0.0075 x Ra (mm/day) x T x days.
double hargreavesMonth(double latitude, double temperature, int month);

// Thornthwaite: heat index and exponent of twelve monthly temperatures, the unadjusted value of
// one month, and the twelve monthly values for given day lengths (hours).
double thornthwaiteHeatIndex(const std::array<double, 12>& temperatures);
double thornthwaiteExponent(double heatIndex);
double thornthwaiteUnadjusted(double temperature, double heatIndex, double exponent);
std::array<double, 12> thornthwaiteMonths(const std::array<double, 12>& temperatures,
                                          const std::array<double, 12>& dayLengths);

// Turc's annual actual evapotranspiration (mm) of an annual mean temperature (Celsius) and an
// annual precipitation (mm): P / sqrt(0.9 + P^2 / L^2), L = 300 + 25 T + 0.05 T^3, and never more
// than P (the method takes ETr = P where P / L < 0.316).
double turc(double temperature, double precipitation);

// What the station routines take from the form.
struct StationFields {
  std::string workingFolder;       // W, ending in "/"
  std::string collectionFolder;    // F, the folder of the collection's .vlx
  std::string vector;              // V
  std::string stationDatabase;     // the collection's database file
  std::string table;               // T
  std::string linkField;           // K
  std::vector<std::string> months;  // the twelve month fields, January first
  std::string missingValue = "-99999";
};

// Latitudes of the stations (projected to geographic coordinates when the vector is not),
// joined by identifier to the stations whose twelve months all hold a value (neither the missing
// value nor an empty cell): table LttTem of W + "~$~DtsTmp.mdb", W + "~$~Ltt.avl" and
// W + "~$~" + f + ".avl" per month field. Temperatures and identifiers held as text are read by
// the one rule for users' tables; one that is not a number is refused before anything is written
// (stationValuesProblem). The station database is only read.
void GetStationLatitudes(const StationFields& stations);

// The monthly values of every station of "~$~Ltt.avl" into W + "~$~Et0_" + f + ".avl" and
// ".adc" per month field; stations are paired with their temperatures by identifier.
void CalcEtoHargreaves(const std::string& workingFolder, const std::vector<std::string>& months);
void CalcEtoThornthwaite(const std::string& workingFolder, const std::vector<std::string>& months);

// One line of a station values file: identifier in 5 characters, a blank, value in 4 with one
// decimal (wider numbers take more).
std::string stationValueLine(double identifier, double value);

// Turc's evapotranspiration of a temperature and a precipitation raster into W + "~$~ETr.rst",
// through the GIS modules.
void CalcTurc(const std::string& temperatureRaster, const std::string& precipitationRaster);

}  // namespace hydrocycle
