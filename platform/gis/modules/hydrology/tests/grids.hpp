#pragma once
// Small hand-made grids for the hydrology tests, and brute-force references that share no code
// with the algorithms under test.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "platform/gis/modules/hydrology/hydrology.hpp"
#include "platform/gis/testing/gis_testing.hpp"

namespace hydrotest {

inline gis::Frame frameOf(int cols, int rows, double cellW = 1, double cellH = 1) {
  return gistest::frame(cols, rows, 0, cols * cellW, 0, rows * cellH);
}

inline std::size_t at(const gis::Frame& f, int c, int r) { return std::size_t(r) * f.cols + c; }

inline std::vector<float> randomGrid(int cols, int rows, unsigned seed, int levels) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> pick(0, levels - 1);
  std::vector<float> v(std::size_t(cols) * rows);
  for (float& x : v) x = float(pick(gen));
  return v;
}

// Filled level of every cell by the definition: the lowest over all paths to the border of the
// highest cell on the path. Computed by relaxation to a fixed point (Planchon & Darboux 2001 in
// its plainest form), quadratic but independent of any queue order.
inline std::vector<float> filledByRelaxation(const gis::Frame& f, const std::vector<float>& dem) {
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> w(dem.size(), inf);
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.cols; ++c)
      if (r == 0 || c == 0 || r == f.rows - 1 || c == f.cols - 1) w[at(f, c, r)] = dem[at(f, c, r)];
  for (bool changed = true; changed;) {
    changed = false;
    for (int r = 1; r < f.rows - 1; ++r)
      for (int c = 1; c < f.cols - 1; ++c) {
        float low = inf;
        for (int dr = -1; dr <= 1; ++dr)
          for (int dc = -1; dc <= 1; ++dc)
            if (dr || dc) low = std::min(low, w[at(f, c + dc, r + dr)]);
        const float v = std::max(dem[at(f, c, r)], low);
        if (v < w[at(f, c, r)]) {
          w[at(f, c, r)] = v;
          changed = true;
        }
      }
  }
  return w;
}

// The next cell along a direction, checked against the grid (no reliance on the code's offsets).
inline long nextCell(const gis::Frame& f, long cell, int d) {
  if (d < 0) return -1;
  const int r = int(cell / f.cols) + gis::hydro::kRowStep[d];
  const int c = int(cell % f.cols) + gis::hydro::kColStep[d];
  if (r < 0 || c < 0 || r >= f.rows || c >= f.cols) return -1;
  return long(r) * f.cols + c;
}

}  // namespace hydrotest
