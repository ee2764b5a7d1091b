#pragma once
// The infiltration command: infiltration is the precipitation that does not run off, P - P x Ke,
// kept within the water left after evapotranspiration, P - ETP, judged on the study zone's means.
// On one raster of each quantity it makes one raster; on two series lists it makes a raster per
// step, their series list, their total, the zone table and the zone collection.
#include <optional>
#include <string>
#include <vector>

#include "hydrocycle/balance.hpp"
#include "hydrocycle/ke_map.hpp"

namespace hydrocycle {

struct InfRequest {
  std::string workingFolder;  // W, ending in "/"
  bool givenKe = false;       // a ready coefficient raster instead of the map made from the layers
  KeRequest ke;               // the layers of the map (without givenKe); ke.output names the map
  std::string keRaster;       // the ready coefficient raster (full path, with givenKe)
  SeriesInput precipitation;
  SeriesInput evapotranspiration;
  std::string zone;                 // study-zone raster (full path)
  std::vector<std::string> labels;  // one per step of a series
  std::string database;             // bare name of the result database
  std::string result;               // R
  bool display = true;              // show the total and the collection in map windows
};

// The first problem of the request, or "" (checked before anything is written): the inputs, the
// names, the layers of the coefficient map that do not agree (keLayersProblem), and the rasters the
// run combines (precipitation, evapotranspiration, the coefficient or the elevation model it is made
// on, the study zone) not all on one grid (gridsProblem).
std::string infProblem(const InfRequest& request);

// The run: the database W + database + ".mdb" (kept when it exists), the coefficient map unless
// given, the series or the one raster, then the temporary files of W are removed.
void RunInf(const InfRequest& request);

// The coefficient raster the computation reads: the bare name of the map just made, or the
// ready raster's path.
std::string keRasterOf(const InfRequest& request);

// What a series run knows of its step rasters' means over the study zone: the zone's identifier,
// and each step's mean where the run measured the raster as written (all-zero steps, and steps
// kept unscaled); a scaled step's mean is left to the table to measure.
struct InfSeriesMeans {
  long long zone = 0;
  std::vector<std::optional<double>> steps;
};

// Steps of a series into R + "_" + label, the series list W + R + ".ts" and the total
// R + "_Total".
InfSeriesMeans CalcInfSeries(const InfRequest& request);
// One raster R.
void CalcInfSingle(const InfRequest& request);
// The zone table R (one row, the study zone) in W + database + ".mdb" and the collection R.
void SaveInfTable(const InfRequest& request, const InfSeriesMeans& means);

// The factor that scales a step whose infiltration mean mI exceeds what is left, mP - mE: 1 when
// it does not; else 0.9, 0.8, ... (lowered by 0.1 each time) until mP - mE - mI x c > 0.
double infFactor(double mP, double mE, double mI);

}  // namespace hydrocycle
