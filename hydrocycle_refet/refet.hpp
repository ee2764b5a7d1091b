#pragma once
// Reference evapotranspiration on rasters: the temperature conversion to degrees Celsius, the
// FAO Penman-Monteith chain and Turc's annual formula, each as the list of module lines the GIS
// runs, and the command that runs them for the form.
#include <string>
#include <vector>

#include "hydrocycle_refet/chain.hpp"

namespace refet {

// The items of the method list, in order.
inline constexpr const char* kFao = "FAO Penman-Monteith";
inline constexpr const char* kHargreaves = "Hargreaves-Samani";
inline constexpr const char* kThornthwaite = "Thornthwaite (mensual)";
inline constexpr const char* kTurc = "Turc (anual)";

enum class Method { Fao, Hargreaves, Thornthwaite, Turc };
enum class TemperatureUnit { Celsius, CelsiusTimes10, Fahrenheit };

// "C", "C*10", "F".
const char* unitText(TemperatureUnit u);

// The number of rasters of an input: 1 for a ".rst", else the count on the first line of the
// raster group of the same folder and name (".rgf"; a ".tsf" has its group beside it).
int RgfImgCnt(const std::string& fileName);
// The n-th raster of an input (folder + bare name): the input itself for a ".rst", else the
// group's line n + 1 with the group's folder.
std::string RgfImgNme(const std::string& fileName, int n);

// The module lines that turn the temperature raster `img` (folder + bare name) into degrees
// Celsius as "<img>~C~.rst" beside it; none for Celsius.
std::vector<ChainStep> conversionSteps(TemperatureUnit unit, const std::string& img);

// The values the FAO chain writes into its lines for day `day` of the year (15 in this method).
struct SolarTerms {
  double dr = 0;        // inverse relative distance Earth-Sun
  double delta = 0;     // solar declination, radians
  double raFactor = 0;  // 24 x 60 / pi x Gsc x dr
};
SolarTerms solarTerms(int day);

// The FAO Penman-Monteith chain: 73 lines, 74 with a mask. Names are folder + bare name, without
// ".rst"; `out` is written to the working folder.
std::vector<ChainStep> faoSteps(const std::string& tmd, const std::string& tmn, const std::string& tmx,
                                const std::string& dem, const std::string& mask, const std::string& out);
// Turc's annual evapotranspiration: 11 lines, 12 with a mask.
std::vector<ChainStep> turcSteps(const std::string& precipitation, const std::string& tmd,
                                 const std::string& mask, const std::string& out);

struct RefEtRequest {
  std::string workingFolder;  // W, ending in "/"
  Method method = Method::Fao;
  TemperatureUnit unit = TemperatureUnit::Celsius;
  // Picked files (folder, bare name and extension); a box left unchecked leaves its name empty.
  std::string tmd, tmn, tmx;
  std::string dem;            // elevation model (FAO)
  std::string precipitation;  // annual precipitation (Turc)
  std::string mask;           // empty: no mask
  std::string out;            // bare output name, written to W
  bool deleteTemporaries = true;
  bool inMemory = true;  // false: every line goes through RunModule
};

// The first problem of the request in the form's words, or "" (checked before anything runs):
// names, required inputs of the method, ".rst" inputs only, and the rasters the method combines
// not all on one grid (hydrocycle::gridsProblem).
std::string refEtProblem(const RefEtRequest& request);

// All the lines of a run: conversions of the checked temperatures, then the method's chain.
// Throws when the method computes nothing in this version.
std::vector<ChainStep> refEtSteps(const RefEtRequest& request);

// The run: conversions, the method, then (when asked) the "~$~" and "idrtmp" files of W removed.
// Returns the result raster W + out + ".rst".
std::string referenceEt(const RefEtRequest& request);

}  // namespace refet
