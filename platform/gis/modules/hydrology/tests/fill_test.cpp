// Depression filling on hand-made DEMs whose filled levels are worked out by hand, and against the
// fixed-point definition on random DEMs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "platform/gis/modules/hydrology/tests/grids.hpp"

using namespace hydrotest;
namespace hydro = gis::hydro;

namespace {

struct FillCase {
  const char* name;
  int cols, rows;
  std::vector<float> dem, expected;
};

class FillTable : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillTable, RaisesEachCellToItsSpillLevel) {
  const FillCase& t = GetParam();
  const gis::Frame f = frameOf(t.cols, t.rows);
  std::vector<float> dem = t.dem;
  hydro::fillDepressions(f, dem);
  EXPECT_EQ(dem, t.expected);
}

constexpr float N = -10000;  // the cut and outside squares of the CEQUEAU drainage grid

INSTANTIATE_TEST_SUITE_P(
    HandMade, FillTable,
    ::testing::Values(
        // One pit ringed by 8s; the rim's lowest cell (7, on the border) lets the ring drain, so
        // only the pit rises, to the ring's level 8.
        FillCase{"single_pit", 5, 5,
                 {9, 9, 9, 9, 9,  9, 8, 8, 8, 9,  9, 8, 1, 8, 7,  9, 8, 8, 8, 9,  9, 9, 9, 9, 9},
                 {9, 9, 9, 9, 9,  9, 8, 8, 8, 9,  9, 8, 8, 8, 7,  9, 8, 8, 8, 9,  9, 9, 9, 9, 9}},
        // Two pits (1 and 2) split by a sill of 4 inside a ring of 6; the outlet is 5 on the
        // border. Both pits and the sill fill to 6, the ring's level, and join it as one flat.
        FillCase{"nested_depressions", 7, 5,
                 {9, 9, 9, 9, 9, 9, 9,  9, 6, 6, 6, 6, 6, 9,  9, 6, 1, 4, 2, 6, 5,
                  9, 6, 6, 6, 6, 6, 9,  9, 9, 9, 9, 9, 9, 9},
                 {9, 9, 9, 9, 9, 9, 9,  9, 6, 6, 6, 6, 6, 9,  9, 6, 6, 6, 6, 6, 5,
                  9, 6, 6, 6, 6, 6, 9,  9, 9, 9, 9, 9, 9, 9}},
        // The interior spills over the corner (3, a border cell touched diagonally), not over the
        // 8 on the right: the pits rise to 3, the 4 above that level stays; no border cell rises.
        FillCase{"closed_rim_border_never_raised", 4, 4,
                 {3, 9, 9, 9,  9, 2, 1, 9,  9, 4, 0, 8,  9, 9, 9, 9},
                 {3, 9, 9, 9,  9, 3, 3, 9,  9, 4, 3, 8,  9, 9, 9, 9}},
        // Already drained: a flat plateau and a slope are left exactly as they are.
        FillCase{"flat_and_slope_untouched", 4, 3,
                 {5, 5, 5, 5,  5, 5, 5, 4,  5, 5, 5, 3},
                 {5, 5, 5, 5,  5, 5, 5, 4,  5, 5, 5, 3}},
        // A hill with a crater on a 0 background (a clipped DEM): the background is data and the
        // crater fills to its rim's lowest cell (20), the hill's flanks drain to the background.
        FillCase{"background_cells", 5, 5,
                 {0, 0, 0, 0, 0,  0, 30, 20, 40, 0,  0, 35, 10, 45, 0,  0, 50, 55, 60, 0,  0, 0, 0, 0, 0},
                 {0, 0, 0, 0, 0,  0, 30, 20, 40, 0,  0, 35, 20, 45, 0,  0, 50, 55, 60, 0,  0, 0, 0, 0, 0}},
        // Squares of a drainage grid with -10000 on the margin and on a cut square joined to it:
        // those cells are outlets reached from the border, so the squares next to them keep their
        // levels; only the 30 enclosed by higher squares rises to its lowest neighbour (40).
        FillCase{"cut_squares_are_outlets", 6, 5,
                 {N, N, N, N, N, N,  N, 50, 40, 45, N, N,  N, 60, 30, 55, N, N,  N, 70, 65, 80, 90, N,
                  N, N, N, N, N, N},
                 {N, N, N, N, N, N,  N, 50, 40, 45, N, N,  N, 60, 40, 55, N, N,  N, 70, 65, 80, 90, N,
                  N, N, N, N, N, N}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Fill, MatchesTheDefinitionOnRandomDems) {
  // Few levels give many ties and flats; a single row or column has no interior at all.
  const int sizes[][2] = {{12, 9}, {9, 12}, {1, 7}, {7, 1}, {2, 2}, {3, 3}, {30, 20}};
  unsigned seed = 1;
  for (const auto& s : sizes) {
    for (int levels : {3, 10, 1000}) {
      const gis::Frame f = frameOf(s[0], s[1]);
      std::vector<float> dem = randomGrid(s[0], s[1], seed++, levels);
      const std::vector<float> expected = filledByRelaxation(f, dem);
      std::size_t raisedExpected = 0;
      for (std::size_t i = 0; i < dem.size(); ++i) raisedExpected += expected[i] > dem[i];
      EXPECT_EQ(hydro::fillDepressions(f, dem), raisedExpected);
      EXPECT_EQ(dem, expected) << s[0] << "x" << s[1] << " levels " << levels;
    }
  }
}

// Terrain rather than noise: a slope with bowls inside bowls (nested depressions whose floors hold
// flats and smaller pits), plateaus, and levels on both sides of zero, quantised to half units so
// that rims, floors and slopes tie. The flood then climbs long slopes, spills over rims it reached
// from several sides, and fills depressions of thousands of cells, as on a real DEM.
std::vector<float> terrain(int cols, int rows, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  struct Bowl {
    double x, y, radius, depth;
  };
  std::vector<Bowl> bowls;
  for (int k = 0; k < 6; ++k) {
    const Bowl outer{unit(gen) * cols, unit(gen) * rows, 4 + unit(gen) * cols / 3.0, 5 + unit(gen) * 20};
    bowls.push_back(outer);
    // A smaller bowl inside: a pit in the floor of the first.
    bowls.push_back({outer.x + (unit(gen) - 0.5) * outer.radius, outer.y + (unit(gen) - 0.5) * outer.radius,
                     outer.radius / 3, outer.depth / 2});
  }
  std::vector<float> dem(std::size_t(cols) * rows);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      double z = 0.3 * r - 0.1 * c - 15 + unit(gen) * 2;  // a slope crossing zero, rough
      for (const Bowl& b : bowls) {
        const double d = std::hypot(c - b.x, r - b.y);
        if (d < b.radius) z -= b.depth * (1 - d / b.radius);
      }
      if ((c / 7 + r / 5) % 5 == 0) z = std::max(z, 4.0);  // plateaus
      dem[at(frameOf(cols, rows), c, r)] = float(std::round(z * 2) / 2);
    }
  return dem;
}

TEST(Fill, MatchesTheDefinitionOnTerrain) {
  const int sizes[][2] = {{64, 48}, {97, 33}, {33, 97}, {3, 50}, {50, 3}, {120, 90}};
  unsigned seed = 100;
  for (const auto& s : sizes) {
    const gis::Frame f = frameOf(s[0], s[1]);
    std::vector<float> dem = terrain(s[0], s[1], seed++);
    const std::vector<float> expected = filledByRelaxation(f, dem);
    std::size_t raisedExpected = 0;
    for (std::size_t i = 0; i < dem.size(); ++i) raisedExpected += expected[i] > dem[i];
    if (s[0] > 3 && s[1] > 3) {
      EXPECT_GT(raisedExpected, dem.size() / 50) << "the terrain has depressions";
    }
    EXPECT_EQ(hydro::fillDepressions(f, dem), raisedExpected) << s[0] << "x" << s[1];
    EXPECT_EQ(dem, expected) << s[0] << "x" << s[1];
  }
}

TEST(Fill, FilledDemHasNoPitBelowItsNeighbours) {
  const gis::Frame f = frameOf(40, 30);
  std::vector<float> dem = randomGrid(40, 30, 77, 50);
  hydro::fillDepressions(f, dem);
  // Every interior cell now has a neighbour no higher than itself (it can drain somewhere).
  for (int r = 1; r < f.rows - 1; ++r)
    for (int c = 1; c < f.cols - 1; ++c) {
      float low = dem[at(f, c, r)] + 1;
      for (int k = 0; k < 8; ++k)
        low = std::min(low, dem[at(f, c + hydro::kColStep[k], r + hydro::kRowStep[k])]);
      EXPECT_LE(low, dem[at(f, c, r)]) << c << "," << r;
    }
}

}  // namespace
