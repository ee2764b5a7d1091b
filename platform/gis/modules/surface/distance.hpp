#pragma once
// Distance: Euclidean distance to the nearest non-zero cell; Buffer: zones within a distance of
// the non-zero cells. Both rest on one exact distance transform.
#include <span>
#include <vector>

#include "platform/gis/raster.hpp"

namespace gis {

class ModuleContext;

// Squared distance from each cell centre to the nearest centre of a non-zero cell, with cells
// cellWidth x cellHeight in the distance's units (exact: lower envelopes of parabolas, rows then
// columns). Cells are +infinity when there is no non-zero cell. Row-major from the top.
std::vector<double> squaredDistanceToNonZero(int cols, int rows, std::span<const float> cells,
                                             double cellWidth, double cellHeight);

// Distance in reference units x unit dist. (no conversion of degrees); 0 on non-zero cells.
// Throws std::invalid_argument when no cell is non-zero.
std::vector<float> distanceToNonZero(const Frame& frame, std::span<const float> cells);
// The same written over the cells (no second raster in memory).
void distanceToNonZeroInPlace(const Frame& frame, std::span<float> cells);

// target value on non-zero cells, inside value on cells whose centre lies within `width`
// (reference units x unit dist., centre to centre, inclusive) of a non-zero cell, outside value
// elsewhere (everywhere when no cell is non-zero).
std::vector<float> bufferZones(const Frame& frame, std::span<const float> cells, double width,
                               float target, float inside, float outside);

// RunModule "Distance": <in.rst>*<out.rst>
void runDistance(ModuleContext& ctx);
// RunModule "Buffer": <in.rst>*<out.rst>*<target value>*<buffer value>*<other value>*<width>
// Within means centre-to-centre distance <= width: with width = resolution + 1 the four edge
// neighbours are in, the diagonal ones only when the resolution is at most 2.414.
void runBuffer(ModuleContext& ctx);

}  // namespace gis
