#pragma once
// The evapotranspiration command. Monthly: reference evapotranspiration at the stations, one map
// per month over the zones, their total, the series list, a zone table and its collection.
// Annual: Turc's evapotranspiration from an annual temperature and precipitation, masked with the
// zones, and a one-column zone table. The form asks its questions first; this function does the
// work with plain values.
#include <string>
#include <vector>

#include "hydrocycle/zones.hpp"

namespace hydrocycle {

enum class EvpMode { Monthly, Annual };
enum class StationMethod { HargreavesSamani, Thornthwaite };

// An annual input: a field of a station collection (interpolated first) or a raster.
struct EvpInput {
  std::string file;   // the .vlx or the raster (full name)
  bool collection = true;
  std::string field;  // the collection's field
};

struct EvpRequest {
  std::string workingFolder;  // W, ending in "/"
  EvpMode mode = EvpMode::Monthly;
  StationMethod method = StationMethod::HargreavesSamani;
  std::string collection;            // monthly: the station collection's vector link file
  std::vector<std::string> months;   // monthly: the twelve temperature fields, January first
  EvpInput temperature;              // annual
  EvpInput precipitation;            // annual
  std::string missingValue = "-99999";
  ZoneSource zone;
  StudyGrid grid;  // used when the zone is the study-zone grid
  InterpolationMethod interpolation = InterpolationMethod::Interpol;
  int parameter = 1;  // distance-weight exponent (1..2) or surface order (1..9)
  std::string resultDatabase;  // bare name of the result database
  std::string result;          // B
  bool display = true;
};

// The first problem of the request's names and choices, or "" (checked before anything is
// written): result and database names, the missing value, the month fields (twelve, none the
// collection's link field, none twice), and a result table that would be the collection's own.
std::string evpRequestProblem(const EvpRequest& request);

// Throws std::runtime_error with the Spanish refusal when the inputs do not agree, before anything
// is written: a study-zone grid that is not made yet (studyGridProblem), stations of the
// collections the zone's grid cannot take (requireZoneStations), and the rasters the run combines
// (annual rasters, the zone rasters or the study-zone grid) not all on one grid (gridsProblem). The
// form asks it before its question; the run asks it again.
void requireEvpInputsAgree(const EvpRequest& request);

// The run; the temporary files of W are removed at its end. A failure leaves them for the next
// cleanup, and an earlier zone table of the same name stays.
void RunEvp(const EvpRequest& request);

}  // namespace hydrocycle
