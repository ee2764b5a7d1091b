// Raster to vector: points of non-zero cells (PointVec), lines along paths of cells (LineVec) and
// polygons around regions of equal value (PolyVec).
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>

#include "platform/base/numtext.hpp"
#include "platform/gis/errors.hpp"
#include "platform/gis/modules/vector/vector_ops.hpp"

namespace gis::vecops {
namespace {

// Cell values compare exactly; the writer never stores NaN, but a foreign file might, and NaN cells
// should still form regions rather than one feature per cell.
inline bool sameValue(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

void checkSize(const Frame& frame, std::span<const float> cells) {
  if (frame.cols <= 0 || frame.rows <= 0 || cells.size() != frame.cellCount())
    throw ModuleError("raster of " + std::to_string(frame.cols) + "x" + std::to_string(frame.rows) +
                      " cells holds " + std::to_string(cells.size()) + " values");
}

// Corner coordinates: the outermost corners are the frame's bounds exactly.
double cornerX(const Frame& f, int i) {
  if (i == f.cols) return f.maxX;
  return f.minX + (f.maxX - f.minX) * i / f.cols;
}
double cornerY(const Frame& f, int j) {
  if (j == f.rows) return f.minY;
  return f.maxY - (f.maxY - f.minY) * j / f.rows;
}

}  // namespace

std::vector<Feature> pointsFromCells(const Frame& frame, std::span<const float> cells) {
  checkSize(frame, cells);
  std::vector<Feature> out;
  for (int r = 0; r < frame.rows; ++r) {
    const float* row = cells.data() + std::size_t(r) * frame.cols;
    for (int c = 0; c < frame.cols; ++c) {
      if (row[c] == 0) continue;
      out.push_back(Feature{row[c], {{Point2{frame.centreX(c), frame.centreY(r)}}}});
    }
  }
  return out;
}

std::vector<Feature> linesFromCells(const Frame& frame, std::span<const float> cells) {
  checkSize(frame, cells);
  const int cols = frame.cols, rows = frame.rows;
  constexpr std::int32_t kFree = -1, kWalked = -2;
  std::vector<std::int32_t> lab(cells.size(), kFree);
  // Edge neighbours first, then diagonal ones: a staircase is walked cell by cell, not cut short.
  static constexpr int kDc[8] = {1, 0, -1, 0, 1, -1, 1, -1};
  static constexpr int kDr[8] = {0, 1, 0, -1, 1, 1, -1, -1};

  std::vector<Feature> out;
  std::vector<std::size_t> members, stack, path;
  for (std::size_t seed = 0; seed < cells.size(); ++seed) {
    if (cells[seed] == 0 || lab[seed] != kFree) continue;
    const auto set = std::int32_t(out.size());
    members.clear();
    stack.assign(1, seed);
    lab[seed] = set;
    while (!stack.empty()) {
      std::size_t k = stack.back();
      stack.pop_back();
      members.push_back(k);
      int c = int(k % cols), r = int(k / cols);
      for (int n = 0; n < 8; ++n) {
        int nc = c + kDc[n], nr = r + kDr[n];
        if (nc < 0 || nr < 0 || nc >= cols || nr >= rows) continue;
        std::size_t nk = std::size_t(nr) * cols + nc;
        if (cells[nk] != 0 && lab[nk] == kFree) {
          lab[nk] = set;
          stack.push_back(nk);
        }
      }
    }
    auto inSet = [&](int c, int r) {
      return c >= 0 && r >= 0 && c < cols && r < rows && lab[std::size_t(r) * cols + c] == set;
    };
    // Start at an end: the cell with the fewest neighbours in the set, first in row-major order.
    std::size_t start = members.front();
    int best = 9;
    for (std::size_t k : members) {
      int c = int(k % cols), r = int(k / cols), count = 0;
      for (int n = 0; n < 8; ++n) count += inSet(c + kDc[n], r + kDr[n]);
      if (count < best || (count == best && k < start)) {
        best = count;
        start = k;
      }
    }
    path.clear();
    std::size_t at = start;
    for (;;) {
      path.push_back(at);
      lab[at] = kWalked;
      int c = int(at % cols), r = int(at / cols);
      int next = -1;
      for (int n = 0; n < 8 && next < 0; ++n)
        if (inSet(c + kDc[n], r + kDr[n])) next = n;
      if (next < 0) break;
      at = std::size_t(r + kDr[next]) * cols + (c + kDc[next]);
    }
    if (path.size() != members.size()) {
      // The walk left cells behind: report the first walked cell that still touches one of them.
      for (std::size_t k : path) {
        int c = int(k % cols), r = int(k / cols);
        for (int n = 0; n < 8; ++n) {
          if (inSet(c + kDc[n], r + kDr[n]))
            throw ModuleError("LineVec: cells of value " + base::formatGeneral(cells[k]) +
                              " branch at column " + std::to_string(c) + ", row " +
                              std::to_string(r));
        }
      }
    }
    Feature f;
    f.id = set + 1;
    f.parts.emplace_back();
    auto& line = f.parts.back();
    for (std::size_t k : path)
      line.push_back({frame.centreX(int(k % cols)), frame.centreY(int(k / cols))});
    if (line.size() == 1) line.push_back(line.front());  // a one-cell path: a line of length 0
    out.push_back(std::move(f));
  }
  return out;
}

std::vector<Feature> polygonsFromCells(const Frame& frame, std::span<const float> cells,
                                       std::optional<double> background) {
  checkSize(frame, cells);
  const int cols = frame.cols, rows = frame.rows;
  if (cells.size() >= std::size_t(std::numeric_limits<std::int32_t>::max()))
    throw ModuleError("PolyVec: raster too large (" + std::to_string(cells.size()) + " cells)");
  const bool hasBackground = background.has_value();
  const float bg = hasBackground ? float(*background) : 0.0f;
  auto isBackground = [&](float v) { return hasBackground && sameValue(v, bg); };

  // Regions: 4-connected cells of equal value, labelled in the order of their first cell.
  std::vector<std::int32_t> lab(cells.size(), -1);
  std::vector<Feature> out;
  // Breadth first: the queue holds a region's advancing edge, not most of its cells as a stack
  // would (a basin of tens of millions of cells).
  std::deque<std::uint32_t> queue;
  for (std::size_t seed = 0; seed < cells.size(); ++seed) {
    if (lab[seed] >= 0 || isBackground(cells[seed])) continue;
    const auto region = std::int32_t(out.size());
    const float v = cells[seed];
    out.push_back(Feature{v, {}});
    lab[seed] = region;
    queue.assign(1, std::uint32_t(seed));
    while (!queue.empty()) {
      std::uint32_t k = queue.front();
      queue.pop_front();
      int c = int(k % cols), r = int(k / cols);
      auto visit = [&](std::uint32_t nk) {
        if (lab[nk] < 0 && sameValue(cells[nk], v)) {
          lab[nk] = region;
          queue.push_back(nk);
        }
      };
      if (c > 0) visit(k - 1);
      if (c + 1 < cols) visit(k + 1);
      if (r > 0) visit(k - cols);
      if (r + 1 < rows) visit(k + cols);
    }
  }

  // Rings: walk the cell edges with the region on the right (clockwise around the outside,
  // counter-clockwise around holes). Where two cells of the region touch only at a corner the
  // walk turns towards the region, so the two cells stay apart as 4-connectivity demands.
  // Every ring holds the top edge of one of its region's cells; a top edge already walked is marked
  // so each ring is traced once (a bit a cell). The first ring met for a region (row-major) is
  // its outer ring.
  std::vector<bool> topWalked(cells.size(), false);
  enum Dir { E = 0, S = 1, W = 2, N = 3 };
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const std::int32_t region = lab[k];
    if (region < 0 || topWalked[k]) continue;
    const int c0 = int(k % cols), r0 = int(k / cols);
    if (r0 > 0 && lab[k - cols] == region) continue;
    auto in = [&](int c, int r) {
      return c >= 0 && r >= 0 && c < cols && r < rows && lab[std::size_t(r) * cols + c] == region;
    };
    std::vector<Point2> ring;
    ring.push_back({cornerX(frame, c0), cornerY(frame, r0)});
    int i = c0, j = r0, d = E;
    for (;;) {
      switch (d) {
        case E: topWalked[std::size_t(j) * cols + i] = true; ++i; break;
        case S: ++j; break;
        case W: --i; break;
        default: --j; break;
      }
      ring.push_back({cornerX(frame, i), cornerY(frame, j)});
      // Cells around corner (i, j): NW (i-1, j-1), NE (i, j-1), SW (i-1, j), SE (i, j).
      bool aheadRight, aheadLeft;
      switch (d) {
        case E: aheadRight = in(i, j); aheadLeft = in(i, j - 1); break;
        case S: aheadRight = in(i - 1, j); aheadLeft = in(i, j); break;
        case W: aheadRight = in(i - 1, j - 1); aheadLeft = in(i - 1, j); break;
        default: aheadRight = in(i, j - 1); aheadLeft = in(i - 1, j - 1); break;
      }
      if (!aheadRight) d = (d + 1) % 4;       // turn right, hugging the region
      else if (aheadLeft) d = (d + 3) % 4;    // turn left
      if (i == c0 && j == r0 && d == E) break;  // back at the start, about to repeat it
    }
    out[std::size_t(region)].parts.push_back(std::move(ring));
  }
  return out;
}

}  // namespace gis::vecops
