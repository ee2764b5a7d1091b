#pragma once
// The machinery the precipitation and evapotranspiration forms share: the zone source, the
// study-zone grid and its rules, the station interpolation, the zone maps with their total, the
// zone table with its result collection, and the step labels of the water-balance forms.
#include <optional>
#include <string>
#include <vector>

#include "gisattr/agreement.hpp"
#include "platform/gis/grid_frame.hpp"
#include "platform/gis/raster.hpp"

namespace hydrocycle {

// The study-zone grid: the raster frame derived from the stations' extent (or from a reference
// raster), which the user adjusts through the grid controls.
using StudyGrid = gis::GridFrame;

enum class ZoneKind { None, Raster, Group, Grid };

// Where the results are summarised. For the grid the folder is the working folder and the name
// "~$~Rgn".
struct ZoneSource {
  ZoneKind kind = ZoneKind::None;
  std::string folder;    // ends with "/"
  std::string name;      // bare name of the raster or group
  std::string fullName;  // the picked file
};

enum class TotalMode { None, Sum, Average };
enum class InterpolationMethod { Interpol, Trend };

// Columns, rows and bounds over which the steps are spatialised.
struct ZoneFrame {
  int cols = 0, rows = 0;
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
};
ZoneFrame readZoneFrame(const std::string& zoneRaster);

// W + "~$~Rgn.rst": one zone of identifier 1 over the study-zone grid.
std::string makeGridZone(const std::string& workingFolder, const StudyGrid& grid);

// The member names of a raster group or series list (line 2 on, blanks trimmed, as many as the
// file holds; empty trailing lines dropped).
std::vector<std::string> groupMembers(const std::string& groupFile);

// The zone raster a run works on: the raster picked, the group's first raster, or the grid's
// "~$~Rgn.rst" (which must have been made).
std::string zoneRasterOf(const ZoneSource& zone, const std::string& workingFolder);

// W + "~$~0001_0.rst": the stations' identifiers (PointRas of `stationVector`) on the zone raster's
// grid, 0 elsewhere. The same for every field, so a run makes it once and assigns each field's
// values through it.
std::string makeStationRaster(const std::string& workingFolder, const std::string& stationVector,
                              const std::string& zoneRaster);

// Refuses, before anything is written, stations of `stationVector` that the zone's grid (the
// zone raster, the group's first raster, or the study-zone grid's frame for ZoneKind::Grid, whose
// raster is not made yet) cannot take: in another reference system than the grid's
// (cequeau::requireStationSystem, the burning's own rule), whose cells they would not lie on
// however their values are spread; and, with `byIdentifier` (the trend surface and the regression
// on altitude, which assign each field's values through a raster of the stations' identifiers),
// identifiers that raster would not keep as themselves: beyond a 4-byte real, or beyond the whole
// numbers it keeps exactly (cequeau::requireStationIdsKept): their cells would take another
// station's value, or none. Files that are missing are left to the run to report.
void requireZoneStations(const std::string& workingFolder, const std::string& stationVector, const ZoneSource& zone,
                         const StudyGrid& grid, bool byIdentifier);

// "" unless the zone is the study-zone grid and that grid is not made yet: no extent (no stations
// known when it was shown) or no reference system, which the grid's raster cannot be made without.
// Otherwise the Spanish refusal that says what to choose; the commands ask it before they write.
std::string studyGridProblem(const ZoneSource& zone, const StudyGrid& grid);

// A raster that a command combines cell by cell with others, as the messages name it ("la
// temperatura", its file; for the study-zone grid, whose raster is not made yet, no file and its
// frame).
using GridPart = gisattr::Layer;

// The zone's rasters as parts ("la zona de estudio"): the zone raster, every raster of the group
// (none when the group file is missing), or the study-zone grid's frame as makeGridZone writes it.
std::vector<GridPart> zoneGridParts(const ZoneSource& zone, const StudyGrid& grid);

// "" when the parts are all on the grid of the first one (gisattr::gridMismatch, the rule of the
// modules that combine rasters); otherwise the refusal that names the first part and the first one
// that differs, with their grids, followed by `remedy` ("": make the maps on one grid, as
// "Precipitación" does with one zone or reference raster). Files that are missing or cannot be
// read are left out: the run reports them.
std::string gridsProblem(const std::vector<GridPart>& parts, const std::string& remedy = {});

// Interpolates each field's station values (W + "~$~" + f + ".avl") into W + "~$~" + f + ".rst"
// on the zone grid. `stationVector` is the collection folder + vector + ".vct"; `parameter` is the
// distance-weight exponent for Interpol, the surface order for Trend.
// `valuesPrefix` names the values files: W + valuesPrefix + f + ".avl".
void interpolateFields(const std::string& workingFolder, InterpolationMethod method, int parameter,
                       const std::string& stationVector, const std::vector<std::string>& fields,
                       const std::string& zoneRaster, const std::string& valuesPrefix = "~$~");

// One values file of a collection's stations to interpolate into a raster of the working folder.
struct Interpolation {
  std::string values;  // full name of the .avl
  std::string raster;  // output raster, bare name or full name
  std::string label;   // what the progress report names
};
// The same interpolation for any values files of one station vector (Trend makes the station
// raster once for all of them).
void interpolateValues(const std::string& workingFolder, InterpolationMethod method, int parameter,
                       const std::string& stationVector, const std::vector<Interpolation>& jobs,
                       const std::string& zoneRaster);

// One run of the zone maps and zone table over the steps (each W + "~$~" + s + ".rst").
struct ZoneRun {
  std::string workingFolder;
  ZoneSource zone;
  std::string zoneRaster;               // zoneRasterOf(zone)
  std::string result;                   // R
  std::vector<std::string> steps;       // s1..sn in list order
  TotalMode total = TotalMode::None;    // taken only with two or more steps
  bool display = true;                  // show totals and the result collection in map windows
};

// Whether a total map is made for these steps and this choice.
bool makesTotal(const ZoneRun& run);

// What makeZoneMaps leaves for makeZoneTable of the same run. For a zone group the maps' cells
// are at hand while they are made, so their zone means are taken then (into the working folder's
// temporary values files) rather than by reading every map again.
struct ZoneMapsMade {
  bool groupMeansWritten = false;
};

// Overlay multiply of a zone mask (first operand) and a value raster into `out`; the result then
// carries the value units of `values`, not the mask's ("identifiers").
void maskValues(const std::string& mask, const std::string& values, const std::string& out);

// Masks the step maps with the zones into R + "_" + s (per group raster g: g + "_" + R + "_" + s),
// makes the total R + "_Total", and writes the series list R + ".ts".
ZoneMapsMade makeZoneMaps(const ZoneRun& run);

// The zone table R in `database` (a full path to an existing database): [ClvRgn], one column
// per step and [Total] when a total was made, one row per zone other than 0, values rounded to one
// decimal; then the result collection R.vlx tying it to the zone polygons. `made` is what
// makeZoneMaps returned for this run (the default takes the zone means from the maps' files).
void makeZoneTable(const ZoneRun& run, const std::string& database, const ZoneMapsMade& made = {});

// Checks steps that become columns and file names: non-empty, no "*", "/", "\" or "]", unique
// without case, and none named "ClvRgn" (nor "Total" when a total is made). "" when all are fine.
std::string stepNamesProblem(const std::vector<std::string>& steps, bool withTotal);

// Step labels of the water-balance forms: "Mensual" the twelve months, "Anual" the years from
// `first` to `last`, "Manual" `count` empty labels for the user to type.
enum class StepMode { Monthly, Annual, Manual };
std::vector<std::string> stepLabels(StepMode mode, int first = 1971, int last = 2000, int count = 1);

}  // namespace hydrocycle
