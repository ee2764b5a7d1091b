#pragma once
// The runoff command by the water balance: runoff = P - ETP - Inf, negative cells set to 0, on
// one raster of each quantity or on three series lists; its rasters, a total for a series, the
// zone table and the zone collection.
#include <string>
#include <vector>

#include "hydrocycle/balance.hpp"

namespace hydrocycle {

struct RnfRequest {
  std::string workingFolder;  // W, ending in "/"
  SeriesInput precipitation;
  SeriesInput evapotranspiration;
  SeriesInput infiltration;
  std::string zone;                 // study-zone raster (full path)
  std::vector<std::string> labels;  // one per step of a series
  std::string database;             // bare name of the result database
  std::string result;               // R
  bool display = true;
};

// The table values of a run: for a series one row (the study zone) with each step's runoff
// value, for one raster one row per zone of the zone raster.
struct RnfValues {
  std::vector<ZoneRow> rows;
};

// The first problem of the request, or "" (checked before anything is written): the inputs, the
// names, and the rasters the run combines (precipitation, evapotranspiration, infiltration, the
// study zone) not all on one grid (gridsProblem).
std::string rnfProblem(const RnfRequest& request);

// The run: the database W + database + ".mdb" (kept when it exists), the rasters, the zone table
// and the collection, then the temporary files of W are removed.
void RunRnf(const RnfRequest& request);

// The runoff value of a step from the zone means of P, ETP and Inf: 0 unless p > e, else
// p - e - f (which may be negative, while the step's raster holds no negative cell).
double rnfStepValue(double p, double e, double f);

RnfValues CalcRnfSingle(const RnfRequest& request);
RnfValues CalcRnfSeries(const RnfRequest& request);
void SaveRnfTable(const RnfRequest& request, const RnfValues& values);

}  // namespace hydrocycle
