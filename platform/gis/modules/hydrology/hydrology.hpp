#pragma once
// Grid hydrology on in-memory cells: depression filling, D8 directions and accumulation,
// watersheds, accumulated cost and the least-cost path back. The modules pitremoval, Flow, Runoff,
// watershed, Cost and Pathway are thin wrappers around these functions (register.cpp).
//
// Cells are row-major, top row first, as gis::Raster holds them. Every function runs in time
// linear in the cell count (n log n where a priority queue is needed), without recursion and
// without allocation per cell: rasters of tens of millions of cells are the normal case.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/gis/raster.hpp"

namespace gis::hydro {

// The eight neighbours in the one order used everywhere, so that ties always go to the first:
// N, NE, E, SE, S, SW, W, NW.
inline constexpr int kRowStep[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
inline constexpr int kColStep[8] = {0, 1, 1, 1, 0, -1, -1, -1};
// Direction code of a cell that drains nowhere (pit, flat, or a border cell draining off the grid).
inline constexpr std::int8_t kNoDirection = -1;

// The azimuth of a direction code as Flow writes it: 360 N, 45 NE, 90 E ... 315 NW; -1 for none.
int azimuthOf(int direction);

// Depression filling by Priority-Flood (Barnes, Lehman & Mulla 2014, "Priority-Flood: An optimal
// depression-filling and watershed-labeling algorithm for digital elevation models", the improved
// variant of their Algorithm 2): border cells seed a min-priority queue; the lowest open cell is
// taken, and each unvisited neighbour not above it is raised to its level and flooded through a
// plain FIFO queue, so cells inside depressions never pay the heap's log n. The priority queue is
// a radix heap (the flood level never falls), and cells on rising slopes are settled by climbing
// (Zhou, Sun & Fu 2016) without entering it.
// On return every cell holds the lowest level at which it can drain off the grid; border cells are
// never raised and filled areas stay exactly flat. Returns the number of cells raised.
std::size_t fillDepressions(const Frame& frame, std::span<float> dem);

// Steepest-descent direction of every cell: the neighbour of greatest drop / distance among the
// strictly lower ones (distances from the frame's cell width and height; diagonals the hypotenuse),
// ties to the first in the N..NW order; kNoDirection where no neighbour is lower. Neighbours
// outside the grid are ignored.
void steepestDescent(const Frame& frame, std::span<const float> dem, std::span<std::int8_t> dir);

// Routes the flats of a steepest-descent field: every cell without a direction that is not on the
// border and belongs to a flat (neighbours of equal elevation) that reaches an exit is pointed to
// the neighbour one breadth-first step nearer to the flat's nearest exit. Exits are cells with a
// direction and border cells (which drain off the grid). Flats without an exit (pits of an
// unfilled DEM) keep kNoDirection. Returns the number of cells routed.
std::size_t routeFlats(const Frame& frame, std::span<const float> dem, std::span<std::int8_t> dir);

// D8 routing as Runoff and watershed use it: steepestDescent, then routeFlats.
void d8Directions(const Frame& frame, std::span<const float> dem, std::span<std::int8_t> dir);

// The cell a direction leads to, or -1 for none (no direction, or off the grid).
inline std::ptrdiff_t receiverOf(const Frame& f, std::size_t cell, int direction) {
  if (direction < 0 || direction > 7) return -1;
  const int r = int(cell / std::size_t(f.cols)) + kRowStep[direction];
  const int c = int(cell % std::size_t(f.cols)) + kColStep[direction];
  if (r < 0 || r >= f.rows || c < 0 || c >= f.cols) return -1;
  return std::ptrdiff_t(r) * f.cols + c;
}

// D8 flow accumulation: the number of cells whose path passes through each cell, itself included.
// Cells are visited in topological order (Kahn's order by donor counts, walked downstream from each
// cell without donors), so no recursion and no queue are needed. `dir` as d8Directions makes it:
// codes 0..7 or kNoDirection, never pointing off the grid; it holds the donor counts meanwhile and
// is overwritten.
void accumulate(const Frame& frame, std::span<std::int8_t> dir, std::span<std::uint32_t> acc);

// Watershed labelling: on entry `labels` holds the seeds (non-zero cells); on return each cell holds
// the value of the first seed met along its D8 path downstream (a seed keeps its own value), or 0
// when the path leaves the grid or ends in a pit first. Each path is walked twice at most, stopping
// at the first cell already labelled. `dir` (as for accumulate) is used as the visited mark and is
// overwritten.
void labelWatersheds(const Frame& frame, std::span<std::int8_t> dir, std::span<float> labels);

// Accumulated cost from the sources (non-zero cells of `sources`, cost 0) over a friction surface,
// by Dijkstra's algorithm on the 8-neighbour grid with a binary heap. A step costs its length x the
// mean friction of its two cells, lengths in cell widths (1 along a row, height/width along a
// column, the hypotenuse diagonally). Negative friction is a barrier: never entered. A source is
// always passable; a step out of a source on a barrier is charged the friction of the cell entered.
// Barrier and unreachable cells get -1. Returns the number of sources (0: nothing computed).
std::size_t costDistance(const Frame& frame, std::span<const float> sources,
                         std::span<const float> friction, std::span<float> cost);

struct PathResult {
  enum Status { Ok, NoTarget, Unreachable, Stuck };
  Status status = NoTarget;
  int col = -1, row = -1;   // the target for Ok/Unreachable, the cell where the walk stopped for Stuck
  std::size_t length = 0;   // cells on the path, both ends included
};

// Least-cost path back from a target: starts at the first non-zero cell of `targets` in row-major
// order, steps to the unvisited neighbour of lowest cost that is not -1 (ties N..NW), and stops at
// the first cell of cost 0. `path` gets 1 on the path and 0 elsewhere; it may be `targets` itself.
PathResult tracePath(const Frame& frame, std::span<const float> cost, std::span<const float> targets,
                     std::span<float> path);

// Channel deepening of an elevation model: every cell of `channels` of value 1 or above is a
// channel cell and is lowered by `depth`; a cell whose centre lies at a distance d, 0 < d <
// width / 2, from the nearest non-zero cell of `channels` (reference units x unit dist., as
// Distance measures it) is lowered by depth x (1 - d / (width / 2)); the other cells are
// unchanged. So a non-zero value below 1 (or a negative one) is not lowered itself but the trench
// slopes down to its edge as to a channel's. The distances are taken over strips of rows widened
// by width / 2, so only cells within that band of a channel cost anything beyond a pass.
// Returns the number of channel cells (0: nothing lowered).
// Throws std::invalid_argument for a depth not above 0, a negative or non-finite width, or
// `channels` not of the frame's size.
std::size_t deepenChannels(const Frame& frame, std::span<float> dem, std::span<const float> channels,
                           double width, double depth);

struct PointXY {
  double x = 0, y = 0;
};

struct SnappedPoint {
  enum Status { Moved, OffGrid, NoCandidate };
  Status status = OffGrid;
  double x = 0, y = 0;  // the new position (a cell centre) for Moved, the point unchanged otherwise
  int col = -1, row = -1;  // the chosen cell for Moved (row 0 the top)
};

// Moves each point to the cell of greatest weighted attraction in the square window of `radius`
// cells on every side of the point's cell, cut at the raster's edges. The weight of a cell is its
// attraction / (distance in cells from the point's cell + 1), computed as 4-byte reals step by step
// (distance, distance in cells, plus one, quotient). Cells whose weighted value is at least the
// window's maximum - `tolerance` are candidates; the first in row order from the top, then from
// the west, wins and the point goes to its centre. Non-finite attractions are never candidates.
// A point outside the raster is OffGrid; a window without a finite value, or whose greatest
// weighted value is exactly 0 (no attraction near the point, whatever negative cells it holds), is
// NoCandidate; both keep their position. Any other maximum, above 0 however small or below 0, moves
// the point. The point's cell counts columns from the west edge and rows from the south edge,
// truncated; a point on the east or north edge belongs to the last column or row.
// With `overhang`, a point off the raster whose window still meets it is moved too: its cell is
// counted as (x - minX) / side and (y - minY) / side truncated toward zero, beyond the raster's
// edges, and its window is clipped to the raster; only a window that misses the raster is OffGrid.
std::vector<SnappedPoint> snapToAttraction(const Frame& frame, std::span<const float> attraction,
                                           std::span<const PointXY> points, int radius,
                                           double tolerance, bool overhang = false);

}  // namespace gis::hydro
