#pragma once
// The work of the vector and conversion modules on data in memory: cells with their Frame in,
// features out, or the reverse. The RunModule wrappers (register.cpp) only read, check and write
// files around these. No GDAL here: the few places that use it keep it inside their .cpp.
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/gis/raster.hpp"
#include "platform/gis/vector.hpp"

namespace gis::vecops {

// --- raster to vector ---------------------------------------------------------------------------

// PointVec: one point per non-zero cell at its centre, id = cell value, row-major from the top-left.
std::vector<Feature> pointsFromCells(const Frame& frame, std::span<const float> cells);

// LineVec: one line per 8-connected set of non-zero cells, ids 1, 2, ... in the order of each set's
// first cell (row-major). Vertices are the cell centres in walking order, from an end cell (fewest
// neighbours, first in row-major order on ties), edge neighbours before diagonal ones. A set that
// cannot be walked in one pass throws ModuleError "LineVec: cells of value <v> branch at column <c>,
// row <r>" naming the last cell of the walk that still touches an unused cell.
std::vector<Feature> linesFromCells(const Frame& frame, std::span<const float> cells);

// PolyVec: one polygon per 4-connected region of equal value, id = the value, in the order of each
// region's first cell (row-major). Cells equal to `background` are left out (nullopt: none is).
// Rings run along cell edges with a vertex at every cell corner; the outer ring first and clockwise,
// holes after it, counter-clockwise; every ring closed.
std::vector<Feature> polygonsFromCells(const Frame& frame, std::span<const float> cells,
                                       std::optional<double> background);

// --- vector to raster ---------------------------------------------------------------------------

// The cell holding a point: column = floor((x - minX) / width), row = floor((maxY - y) / height);
// a point on the max X or min Y edge belongs to the last column or row; nullopt outside the frame.
std::optional<std::pair<int, int>> cellOf(const Frame& frame, double x, double y);

// Whether a vector may be burnt into a raster: their reference systems (as stored in their
// documentation) agree, compared as bare names without case, or one of them names none.
bool burnableSystems(const std::string& vectorSystem, const std::string& rasterSystem);

// A cell that points burnt by identifier mark: the value the raster keeps there (the last point's
// id in the cell, as a 4-byte real, kept as keptCellValue keeps it: 0 where that is not finite), and
// the feature of that point (its index in the burnt features).
struct MarkedCell {
  std::size_t cell;  // row * cols + column
  float value;
  std::size_t feature;
};
// The cells points burnt by identifier mark, each once, in the order they are first marked. Points
// off the frame mark nothing. This is what PointRas by identifiers writes.
std::vector<MarkedCell> markedCells(const Frame& frame, const std::vector<Feature>& points);

enum class PointBurn { Identifier = 1, Count = 2 };
// PointRas: each point's cell takes its id (last point wins: markedCells) or the number of points
// in it.
void burnPoints(const Frame& frame, std::span<float> cells, const std::vector<Feature>& points,
                PointBurn mode);
// LineRas: every cell a line passes through takes the line's id; later lines overwrite earlier ones.
// A line lying on a cell edge marks the cells below / right of it (the rule of cellOf).
void burnLines(const Frame& frame, std::span<float> cells, const std::vector<Feature>& lines);
// PolyRas: every cell whose centre lies inside a polygon (rings combined even-odd, so holes stay
// out and islands in holes come back) takes its id; later polygons overwrite earlier ones.
void burnPolygons(const Frame& frame, std::span<float> cells, const std::vector<Feature>& polygons);
// PolyRas on a band of whole rows of the frame, from `firstRow` on: `cells` holds those rows and
// takes what burnPolygons writes there, row for row. For a check that needs a few rows of a
// large frame.
void burnPolygonRows(const Frame& frame, int firstRow, std::span<float> cells,
                     const std::vector<Feature>& polygons);
// Whether burning the feature as a `type` (PointRas, LineRas or PolyRas) marks at least one cell of
// the frame, by the very cell rules of those burns, without cells to write into: a point or a line
// off the frame, or a polygon that holds no cell centre, marks none.
bool marksACell(const Frame& frame, const Feature& feature, ObjectType type);

// --- vector to vector ---------------------------------------------------------------------------

// The whole-number copy of features (Convert with data type 1): each id becomes the nearest whole
// number, halves to even.
void roundIds(std::vector<Feature>& features);

// VctAssign: the features whose id is listed, in their order, with the listed value as new id.
// Ids that are not whole numbers match nothing.
std::vector<Feature> assignIds(const std::vector<Feature>& features,
                               const std::map<long long, double>& values);

// Extent of all vertices: {minX, maxX, minY, maxY}; zeros when there are none.
struct Extent {
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
};
Extent extentOf(const std::vector<Feature>& features);

// --- point text ("x y id") -----------------------------------------------------------------------

// One line per point: x, blank, y, blank, id (general format, id whole).
std::vector<std::string> xyzLines(const std::vector<Feature>& points);
// Points from text lines: x y id per non-empty line, further columns ignored; the id must be whole.
// Throws ModuleError "XYZIDRIS: '<file>' line <n>: <problem>".
std::vector<Feature> parseXyzLines(const std::vector<std::string>& lines, const std::string& file);

// --- profile ------------------------------------------------------------------------------------

struct ProfileSample {
  double distance = 0;  // along the line from its first vertex
  double value = 0;     // the cell holding the point
};
// Samples: the first vertex, every cell width along the line, every vertex and the last vertex,
// in distance order. A point outside the frame throws ModuleError
// "Profile: point at distance <d> lies outside '<rasterName>'".
std::vector<ProfileSample> profileAlong(const std::vector<Point2>& line, const Frame& frame,
                                        std::span<const float> cells,
                                        const std::string& rasterName);
// The ".ipf" text: four header lines, then "<distance> <value>" per sample.
std::vector<std::string> profileText(const std::vector<ProfileSample>& samples,
                                     const std::string& vectorName, const std::string& rasterName,
                                     double featureId);

// --- projection (PROJ through OGR) --------------------------------------------------------------

// Transforms every vertex from one PROJ definition to another (longitude first for geographic
// systems). Throws ModuleError "Project: <problem>" naming the feature whose vertex fails.
std::vector<Feature> transformFeatures(const std::vector<Feature>& features,
                                       const std::string& fromProj, const std::string& toProj);
// Why the Project module would refuse to carry coordinates from the reference system `from` into
// `to` (each as a module line names it: a bare name, a ".ref" file or a path, searched beside
// `docFolder` and in the engine's folders as the module searches): a system not named, not found
// or that cannot be read or defined for PROJ (Unknown), or a plane system on one side only
// (Plane). `system` is the name of the side that fails, as given. nullopt when the module takes it.
struct ProjectionRefusal {
  enum class Kind { Unknown, Plane };
  Kind kind;
  std::string system;
};
std::optional<ProjectionRefusal> projectionRefusal(const std::string& from, const std::string& to,
                                                  const fs::path& docFolder);
// Resamples onto `out` (nearest neighbour): each output cell centre is carried into the input
// system and takes the input cell holding it; 0 outside the input or where the transform fails.
std::vector<float> resampleNearest(const Frame& in, std::span<const float> cells,
                                   const std::string& inProj, const Frame& out,
                                   const std::string& outProj);

}  // namespace gis::vecops
