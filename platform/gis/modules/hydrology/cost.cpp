// Accumulated cost distance (Dijkstra on the 8-neighbour grid) and the least-cost path back.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

#include "platform/gis/modules/hydrology/hydrology.hpp"

namespace gis::hydro {
namespace {

struct Reached {
  double cost;
  std::uint32_t cell;
};
struct Dearer {
  bool operator()(const Reached& a, const Reached& b) const { return a.cost > b.cost; }
};

}  // namespace

std::size_t costDistance(const Frame& frame, std::span<const float> sources,
                         std::span<const float> friction, std::span<float> cost) {
  const int cols = frame.cols, rows = frame.rows;
  const std::size_t n = frame.cellCount();
  if (n > UINT32_MAX) throw std::length_error("cost distance: more than 4294967295 cells");
  // Lengths in cell widths, so that costs read as "cells crossed at friction 1".
  const double aspect = frame.cellHeight() / frame.cellWidth();
  double length[8];
  for (int k = 0; k < 8; ++k) {
    const double dx = kColStep[k], dy = kRowStep[k] * aspect;
    length[k] = std::sqrt(dx * dx + dy * dy);
  }
  constexpr double kUnreached = std::numeric_limits<double>::infinity();
  // Best cost known so far, in double so that the sums of many steps do not drift; stale heap
  // entries (a cell pushed again at a lower cost) are skipped when popped.
  std::vector<double> best(n, kUnreached);
  std::vector<Reached> heap;
  std::size_t sourceCount = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (sources[i] != 0) {
      best[i] = 0;
      heap.push_back({0.0, std::uint32_t(i)});
      ++sourceCount;
    }
  }
  if (sourceCount == 0) return 0;

  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), Dearer{});
    const Reached top = heap.back();
    heap.pop_back();
    if (top.cost > best[top.cell]) continue;
    const int r = int(top.cell / std::uint32_t(cols)), c = int(top.cell % std::uint32_t(cols));
    const double own = friction[top.cell];
    for (int k = 0; k < 8; ++k) {
      const int rr = r + kRowStep[k], cc = c + kColStep[k];
      if (rr < 0 || rr >= rows || cc < 0 || cc >= cols) continue;
      const std::size_t nb = std::size_t(rr) * cols + cc;
      const double f = friction[nb];
      if (f < 0) continue;  // barrier (a source on a barrier is already at 0)
      // Only a source can be a barrier cell being left: it lends the step the friction it enters.
      const double mean = own < 0 ? f : 0.5 * (own + f);
      const double next = top.cost + length[k] * mean;
      if (next < best[nb]) {
        best[nb] = next;
        heap.push_back({next, std::uint32_t(nb)});
        std::push_heap(heap.begin(), heap.end(), Dearer{});
      }
    }
  }
  for (std::size_t i = 0; i < n; ++i) cost[i] = best[i] == kUnreached ? -1.0f : float(best[i]);
  return sourceCount;
}

PathResult tracePath(const Frame& frame, std::span<const float> cost, std::span<const float> targets,
                     std::span<float> path) {
  const int cols = frame.cols, rows = frame.rows;
  const std::size_t n = frame.cellCount();
  PathResult result;
  std::size_t cell = n;
  for (std::size_t i = 0; i < n; ++i) {
    if (targets[i] != 0) {
      cell = i;
      break;
    }
  }
  // Cleared only once the target is known: `path` may be the targets' own cells.
  std::fill(path.begin(), path.end(), 0.0f);
  if (cell == n) return result;  // NoTarget
  result.row = int(cell / std::size_t(cols));
  result.col = int(cell % std::size_t(cols));
  if (cost[cell] < 0) {
    result.status = PathResult::Unreachable;
    return result;
  }
  path[cell] = 1;
  result.length = 1;
  // Each step enters an unvisited cell, so the walk ends within n steps whatever the cost surface.
  while (cost[cell] > 0) {
    const int r = int(cell / std::size_t(cols)), c = int(cell % std::size_t(cols));
    std::size_t next = n;
    float lowest = std::numeric_limits<float>::infinity();
    for (int k = 0; k < 8; ++k) {
      const int rr = r + kRowStep[k], cc = c + kColStep[k];
      if (rr < 0 || rr >= rows || cc < 0 || cc >= cols) continue;
      const std::size_t nb = std::size_t(rr) * cols + cc;
      if (path[nb] != 0 || cost[nb] < 0) continue;
      if (cost[nb] < lowest) {
        lowest = cost[nb];
        next = nb;
      }
    }
    if (next == n) {
      result.status = PathResult::Stuck;
      result.row = r;
      result.col = c;
      return result;
    }
    cell = next;
    path[cell] = 1;
    ++result.length;
  }
  result.status = PathResult::Ok;
  return result;
}

}  // namespace gis::hydro
