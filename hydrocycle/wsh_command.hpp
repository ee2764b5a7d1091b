#pragma once
// Watershed commands: the delimitation of watersheds from outlet features on an elevation model,
// and the physiographic parameters of watersheds (hypsometric curve and ratio, main channel and
// its profile, area, perimeter, elevation, slopes, shape indices, concentration times) written as
// a collection. The forms ask their questions first; these functions do the work with plain
// values, through the GIS engine's modules, in the working folder.
#include <string>
#include <vector>

namespace hydrocycle {

enum class WshMethod { Accumulative, Independent, BothSides };

struct WshDlmRequest {
  std::string workingFolder;  // W, ending in "/"
  std::string dem;            // elevation model (full name)
  std::string outlets;        // outlet vector (full name): points, lines or polygons
  std::string stream;         // main-stream line vector (full name), for BothSides
  WshMethod method = WshMethod::Accumulative;
  std::string result;  // N, bare name written in W
  bool display = true;
};

// Object type (documentation field 37) of a vector: 1 points, 2 lines, 3 polygons.
int vectorObjectType(const std::string& vector);
// The first problem of the request's names and inputs, or "" (checked before anything is written):
// outlets (and, for BothSides, the main stream) in another reference system than the elevation
// model, outlets that would mark no cell of the model, and a main stream none of whose lines would
// (gisattr::LayerCheck::featuresOn).
std::string wshDlmProblem(const WshDlmRequest& request);
// The file the delimitation leaves as its result: W + N + ".rgf" or W + N + ".rst".
std::string wshDlmResultFile(const WshDlmRequest& request);
// The run; the temporary files of W are removed at the end.
void RunWshDlm(const WshDlmRequest& request);

struct WshPrmRequest {
  std::string workingFolder;  // W, ending in "/"
  std::string dem;            // elevation model (full name)
  std::string regionKind;     // ".rst" (one raster of watersheds) or ".rgf" (one watershed per raster)
  std::string regionFile;     // the region raster, or the group file (full names)
  std::string regionFolder;   // folder of the region file, ending in "/"
  std::string increment;      // elevation increment of the hypsometric classes, a whole number as text
  std::string collection;     // output collection: vector, database, parameter table, link file
  std::string channel;        // base name of the channel vectors and profile bitmaps
  std::string curve;          // base name of the hypsometric bitmaps and tables
  bool display = true;
};

struct WshPrmResult {
  std::vector<std::string> ids;  // identifier texts of the watersheds, in run order
};

// The first problem of the typed names and the increment, of an elevation model whose coordinates
// are not metres (latitude/longitude, other units: gisattr::LayerCheck::inMetres), of a region
// raster (every raster of a group) not on the model's grid or in units that give no areas, or ""
// (checked before anything runs).
std::string wshPrmProblem(const WshPrmRequest& request);
// The run: every watershed's hypsometric table and bitmap, channel vector and profile bitmap; the
// parameter table, the collection and its map layer. The temporary files of W are removed at the end.
WshPrmResult RunWshPrm(const WshPrmRequest& request);

// The elevation increment of the hypsometric classes for an elevation model of this cell width:
// the width rounded to a whole number (halves away from 0), at least 1, so that models of 7.5 m,
// 12.5 m or degree cells get classes too; whole widths are unchanged.
long long elevationIncrement(double cellWidth);

// Hypsometric classes of one watershed from its truncated minimum and maximum elevation.
struct HypsoClasses {
  long long bottom = 0;  // B
  long long top = 0;     // T
  long long count = 0;   // n
};
HypsoClasses hypsoClasses(double minElevation, double maxElevation, long long increment);

// Hypsometric ratio of a curve given by the share above each class row (above[0] = 100) and the
// rows' lower bounds; false when the curve encloses no area (fewer than two rows).
bool hypsoRatio(const std::vector<double>& above, const std::vector<double>& lower, double& ratio);

}  // namespace hydrocycle
