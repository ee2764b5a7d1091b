#pragma once
// The precipitation (or climate-variable) command: station values of each chosen field become a
// map over the zones, an optional total map, a zone table in the result database and a result
// collection. The form asks its questions first; this function does the work with plain values.
#include <string>
#include <vector>

#include "hydrocycle/zones.hpp"

namespace hydrocycle {

struct PrcRequest {
  std::string workingFolder;  // W, ending in "/"
  std::string collection;     // the station collection's vector link file (full name)
  std::vector<std::string> fields;
  std::string missingValue = "-99999";
  ZoneSource zone;
  StudyGrid grid;  // used when the zone is the study-zone grid
  InterpolationMethod method = InterpolationMethod::Interpol;
  int parameter = 1;     // distance-weight exponent (1..2) or surface order (1..9)
  bool regression = false;  // "Ajuste de temperatura por altitud (Regresión lineal)"
  std::string dem;          // elevation model (full name) for the regression
  TotalMode total = TotalMode::None;
  std::string resultDatabase;  // bare name of the result database
  std::string result;          // R
  bool display = true;
};

// The first problem of the typed and chosen names, or "" (checked before anything is written).
std::string prcNamesProblem(const PrcRequest& request);

// Whether W + database + ".mdb" exists, and whether it holds a table named R (without case).
bool resultDatabaseExists(const std::string& workingFolder, const std::string& database);
bool resultTableExists(const std::string& workingFolder, const std::string& database, const std::string& table);

// Throws std::runtime_error with the Spanish refusal when the inputs do not agree, before anything
// is written: a study-zone grid that is not made yet (studyGridProblem), stations the zone's grid
// cannot take (requireZoneStations), a zone group whose rasters are not on one grid, and for the
// regression an elevation model on another grid than the zone's (gridsProblem). The form asks it
// before its questions; the run asks it again.
void requirePrcInputsAgree(const PrcRequest& request);

// The run: result database, values files, interpolation or regression, zone maps, zone table and
// collection; then the temporary files of W are removed. A failure leaves them for the next cleanup.
void runPrecipitation(const PrcRequest& request);

// Regression of a field's station values on the altitude of the elevation model: W + "~$~" + f +
// ".rst" = intercept + slope x altitude. `stations` is the run's station raster (makeStationRaster
// on the zone raster). Returns intercept and slope.
std::pair<double, double> regressOnAltitude(const std::string& workingFolder, const std::string& stations,
                                            const std::string& field, std::size_t index, const std::string& dem);

}  // namespace hydrocycle
