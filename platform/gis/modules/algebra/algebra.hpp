#pragma once
// The cell work of the map-algebra and zone modules, on rasters held in memory. The module
// wrappers (one per command) parse the line, read the inputs, call these and write the outputs;
// the tests and the benchmark call these directly.
//
// Every function here works on 4-byte real cells (byte and 16-bit integer cells fit exactly),
// computes in double, and never leaves a non-finite value in a cell: a result that is not a
// finite 4-byte real is stored as 0.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/gis/raster.hpp"

namespace gis::algebra {

// A class, zone or identifier cell that does not hold a whole number. Columns and rows count
// from 0 at the top left, as in every message of the engine.
struct NotWholeCell : std::runtime_error {
  NotWholeCell(int col, int row, float value);
  int col, row;
  float value;
};

// ---- Cell by cell ------------------------------------------------------------------------

// Overlay: 1 add, 2 first - second, 3 multiply, 4/41/42 first / second (zero divisor -> 0),
// 6 first ^ second, 7 cover (first where non-zero, else second).
bool overlayOpValid(long long op);
// Whether two integer inputs give an integer result for the operation.
bool overlayKeepsInteger(long long op);
// The result replaces `first` (the caller's output buffer), so no third raster is held.
void overlay(std::span<float> first, std::span<const float> second, int op);

// Scalar: 1 add, 2 subtract, 3 multiply, 4 divide (value must not be 0), 5 power.
bool scalarOpValid(long long op);
void scalar(std::span<float> cells, int op, double value);

// Transform: 1 reciprocal (1/0 -> 0), 3 e^x, 5 square root (of a negative -> 0), 6 square,
// 7 sine, 8 cosine, 9 tangent, 11 arc cosine (argument clamped to [-1, 1]), 13 degrees to radians.
bool transformOpValid(long long op);
void transform(std::span<float> cells, int op);

// Reclass: classes (new, from, to) matched in order, the first wins. from <= v < to;
// from == to matches exactly that value; from > to matches nothing; a value in no class keeps
// its value. For a real raster each bound is first rounded to the nearest 4-byte real, so a
// bound read back from a documentation file matches the cell it came from.
struct ReclassClass {
  double newValue = 0, from = 0, to = 0;
};
void reclass(std::span<float> cells, const std::vector<ReclassClass>& classes, bool realInput);

// Rounds every cell to a whole number, half to even (Convert to integer).
void roundHalfEven(std::span<float> cells);

// ---- Zones -------------------------------------------------------------------------------

enum class Statistic { Minimum = 1, Maximum = 2, Total = 3, Mean = 4 };

// One value per distinct zone present in `zones` (whole values; NotWholeCell otherwise), in
// ascending order, 0 included only when present. Minimum and maximum are the cell values as
// stored; total and mean are summed in double over every cell of the zone (zero cells included).
std::map<long long, double> extract(std::span<const float> zones, std::span<const float> values,
                                    int cols, Statistic stat);
// The same with the values given a block at a time, in order: nextValues(max) returns the next
// cells (at most max, at least one while cells remain), so that only the zones are held whole.
std::map<long long, double> extract(std::span<const float> zones,
                                    const std::function<std::span<const float>(std::size_t)>& nextValues, int cols,
                                    Statistic stat);

// The zones of a zone raster worked out once (identifiers checked whole, each given its slot), for
// several extracts over the same zones.
class ZoneSlots;
class ZoneIndex {
 public:
  ZoneIndex(std::span<const float> zones, int cols);  // NotWholeCell as extract
  ~ZoneIndex();
  ZoneIndex(const ZoneIndex&) = delete;
  ZoneIndex& operator=(const ZoneIndex&) = delete;
  const ZoneSlots& slots() const { return *slots_; }

 private:
  std::unique_ptr<ZoneSlots> slots_;
};
// extract over zones already indexed (`zones` the cells the index was made of).
std::map<long long, double> extract(const ZoneIndex& index, std::span<const float> zones,
                                    std::span<const float> values, Statistic stat);

// Each cell takes the value listed for its (whole) value, or 0 when the value is not listed.
void assign(std::span<float> cells, int cols, const std::map<long long, double>& values);

// Number of cells of each class present, ascending.
std::map<long long, std::uint64_t> classCounts(std::span<const float> classes, int cols);

// Each cell becomes the number of cells of its own class times `perCell`.
void classSizePerCell(std::span<float> cells, int cols, double perCell);

// Length of the edges between a cell of each class and a cell of another value or the border:
// a top or bottom edge counts `edgeX`, a left or right edge `edgeY`. Every class present is listed.
std::map<long long, double> classPerimeters(std::span<const float> classes, int cols, int rows,
                                            double edgeX, double edgeY);

// Metres in one reference unit, or nullopt for units that give no ground length (degrees,
// radians, anything unknown).
std::optional<double> metresPerUnit(const std::string& refUnits);

// Patches of equal non-zero value, connected through edges (and corners when `diagonals`),
// numbered 1, 2, ... in the order of each patch's first cell, row by row from the top left.
// Cells of value 0 stay 0.
std::vector<float> group(std::span<const float> cells, int cols, int rows, bool diagonals);

// Spreads each entity's total of `density` over its cells in proportion to `weights`; evenly
// when the entity's weights sum to 0 or any is negative. Entity 0 gets 0.
std::vector<float> disaggregate(std::span<const float> ids, std::span<const float> density,
                                std::span<const float> weights, int cols);

// ---- Frames ------------------------------------------------------------------------------

// The columns [col0, col1) and rows [row0, row1) of a raster kept by a window.
struct CellRange {
  int col0 = 0, col1 = 0, row0 = 0, row1 = 0;
};
// Every cell that overlaps the rectangle with positive area, a bound within 1e-6 of a cell of a
// cell edge counting as that edge, clipped to the raster; nullopt when nothing is left.
std::optional<CellRange> windowByCoordinates(const Frame& frame, double upperLeftX,
                                             double upperLeftY, double lowerRightX,
                                             double lowerRightY);
Frame cutFrame(const Frame& frame, const CellRange& range);
std::vector<float> cutCells(std::span<const float> cells, const Frame& frame, const CellRange& range);
// The column of `frame` that holds the X of a point (a cell centre of another grid), as Window
// takes it: floor((x - minX) / cell width) where that lies in [0, cols), else -1: the west edge
// belongs to the first column, the east edge to no column.
int columnUnder(const Frame& frame, double x);
// The row that holds a Y, the same way from the top: the north edge belongs to the first row, the
// south edge to no row; -1 outside.
int rowUnder(const Frame& frame, double y);
// Each cell of the template's frame takes the input cell that holds its centre (columnUnder,
// rowUnder), 0 outside.
std::vector<float> resampleToFrame(std::span<const float> cells, const Frame& frame,
                                   const Frame& target);

// Each cell repeated factor x factor times.
std::vector<float> expand(std::span<const float> cells, int cols, int rows, int factor);

// X (or Y) of every cell centre.
std::vector<float> cellCentresX(const Frame& frame);
std::vector<float> cellCentresY(const Frame& frame);

// Linear stretch between the values at the `saturation` and 100 - `saturation` percentiles of
// all cells onto [outMin, outMax], clipped, rounded half to even. Equal percentiles give outMin.
std::vector<float> stretch(std::span<const float> cells, double saturation, double outMin,
                           double outMax);
// The same into `out` (as many cells; it may be `cells` itself).
void stretchInto(std::span<const float> cells, double saturation, double outMin, double outMax,
                 std::span<float> out);

// The shortest decimal text of a 4-byte real, read back as a double: written in the general
// format it reads back to the same cell (123.456f -> 123.456, not 123.456001281738).
double exactCellValue(float v);

}  // namespace gis::algebra
