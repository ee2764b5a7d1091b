// Flow directions, flat routing, accumulation and watersheds on hand-made DEMs, and against
// brute-force path following on random DEMs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "platform/gis/modules/hydrology/tests/grids.hpp"

using namespace hydrotest;
namespace hydro = gis::hydro;

namespace {

std::vector<std::int8_t> directions(const gis::Frame& f, const std::vector<float>& dem, bool routed) {
  std::vector<std::int8_t> dir(dem.size());
  if (routed)
    hydro::d8Directions(f, dem, dir);
  else
    hydro::steepestDescent(f, dem, dir);
  return dir;
}

std::vector<std::uint32_t> accumulation(const gis::Frame& f, std::vector<std::int8_t> dir) {
  std::vector<std::uint32_t> acc(dir.size());
  hydro::accumulate(f, dir, acc);
  return acc;
}

// Accumulation by definition: follow every cell's path and count it on each cell it crosses.
std::vector<std::uint32_t> accumulationByWalking(const gis::Frame& f, const std::vector<std::int8_t>& dir) {
  std::vector<std::uint32_t> acc(dir.size(), 0);
  for (long i = 0; i < long(dir.size()); ++i) {
    long steps = 0;
    for (long c = i; c >= 0; c = nextCell(f, c, dir[c])) {
      ++acc[c];
      if (++steps > long(dir.size())) {
        ADD_FAILURE() << "cycle through cell " << i;
        return acc;
      }
    }
  }
  return acc;
}

// Azimuth of the centre of a 3 x 3 window whose one cell is lowered.
struct FlowCase {
  const char* name;
  std::vector<float> dem;  // 3 x 3
  double cellW, cellH;
  int azimuth;
};

class FlowTable : public ::testing::TestWithParam<FlowCase> {};

TEST_P(FlowTable, CentreAzimuth) {
  const FlowCase& t = GetParam();
  const gis::Frame f = frameOf(3, 3, t.cellW, t.cellH);
  EXPECT_EQ(hydro::azimuthOf(directions(f, t.dem, false)[4]), t.azimuth);
}

INSTANTIATE_TEST_SUITE_P(
    HandMade, FlowTable,
    ::testing::Values(
        FlowCase{"north_is_360", {9, 1, 9, 9, 5, 9, 9, 9, 9}, 1, 1, 360},
        FlowCase{"north_east", {9, 9, 1, 9, 5, 9, 9, 9, 9}, 1, 1, 45},
        FlowCase{"east", {9, 9, 9, 9, 5, 1, 9, 9, 9}, 1, 1, 90},
        FlowCase{"south_east", {9, 9, 9, 9, 5, 9, 9, 9, 1}, 1, 1, 135},
        FlowCase{"south", {9, 9, 9, 9, 5, 9, 9, 1, 9}, 1, 1, 180},
        FlowCase{"south_west", {9, 9, 9, 9, 5, 9, 1, 9, 9}, 1, 1, 225},
        FlowCase{"west", {9, 9, 9, 1, 5, 9, 9, 9, 9}, 1, 1, 270},
        FlowCase{"north_west", {1, 9, 9, 9, 5, 9, 9, 9, 9}, 1, 1, 315},
        FlowCase{"pit", {9, 9, 9, 9, 5, 9, 9, 9, 9}, 1, 1, -1},
        FlowCase{"flat", {5, 5, 5, 5, 5, 5, 5, 5, 5}, 1, 1, -1},
        // Drop over distance: 1.5 / sqrt 2 = 1.06 on the diagonal beats 1 / 1 to the north ...
        FlowCase{"diagonal_steeper", {9, 9, 8.5f, 9, 10, 9, 9, 9, 9.5f}, 1, 1, 45},
        // ... but 1.3 / sqrt 2 = 0.92 does not.
        FlowCase{"diagonal_shallower", {11, 9, 8.7f, 11, 10, 11, 11, 11, 11}, 1, 1, 360},
        // Equal slopes go to the first of N, NE, E, SE, S, SW, W, NW.
        FlowCase{"tie_east_west", {9, 9, 9, 4, 5, 4, 9, 9, 9}, 1, 1, 90},
        FlowCase{"tie_north_northwest", {4, 4, 9, 9, 5, 9, 9, 9, 9}, 1, 1, 360},
        // Cells 1 wide and 3 high: 2 over 3 to the north loses to 1 over 1 to the east.
        FlowCase{"tall_cells", {9, 3, 9, 9, 5, 4, 9, 9, 9}, 1, 3, 90}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Flow, BorderCellsIgnoreCellsOutsideTheGrid) {
  // A slope falling west: every cell points west except column 0, which has no lower neighbour.
  const gis::Frame f = frameOf(4, 2);
  const std::vector<float> dem = {0, 1, 2, 3, 0, 1, 2, 3};
  const auto dir = directions(f, dem, false);
  for (int r = 0; r < 2; ++r) {
    EXPECT_EQ(hydro::azimuthOf(dir[at(f, 0, r)]), -1);
    for (int c = 1; c < 4; ++c) EXPECT_EQ(hydro::azimuthOf(dir[at(f, c, r)]), 270);
  }
}

// Every cell against the definition on random grids of every width up to 11 (odd and even rows of
// inner cells, ties from few levels, cells wider or taller than square): the largest drop over
// distance to a neighbour inside the grid, the first of N, NE, E, SE, S, SW, W, NW among equals,
// none when no neighbour is lower.
TEST(Flow, EveryCellTakesTheFirstSteepestDropAsDefined) {
  unsigned seed = 3;
  for (int cols = 1; cols <= 11; ++cols)
    for (int levels : {2, 4, 1000})
      for (const auto& size : {std::pair{1.0, 1.0}, std::pair{30.0, 20.0}}) {
        const int rows = 5;
        const gis::Frame f = frameOf(cols, rows, size.first, size.second);
        const std::vector<float> dem = randomGrid(cols, rows, seed++, levels);
        const auto dir = directions(f, dem, false);
        for (int r = 0; r < rows; ++r)
          for (int c = 0; c < cols; ++c) {
            double best = 0;
            int expected = hydro::kNoDirection;
            for (int k = 0; k < 8; ++k) {
              const int rr = r + hydro::kRowStep[k], cc = c + hydro::kColStep[k];
              if (rr < 0 || rr >= rows || cc < 0 || cc >= cols) continue;
              const double dx = hydro::kColStep[k] * size.first, dy = hydro::kRowStep[k] * size.second;
              const double drop = (double(dem[at(f, c, r)]) - dem[at(f, cc, rr)]) / std::hypot(dx, dy);
              if (drop > best * (1 + 1e-12)) {
                best = drop;
                expected = k;
              }
            }
            EXPECT_EQ(dir[at(f, c, r)], expected) << cols << " columns, cell " << c << "," << r;
          }
      }
}

// A flat of 5 inside a rim of 9 with one outlet (4) on the east border.
const std::vector<float> kFlatBasin = {9, 9, 9, 9, 9,  9, 5, 5, 5, 9,  9, 5, 5, 5, 4,
                                       9, 5, 5, 5, 9,  9, 9, 9, 9, 9};

TEST(Flats, FlowLeavesThemWithoutDirection) {
  const gis::Frame f = frameOf(5, 5);
  const auto dir = directions(f, kFlatBasin, false);
  // Six flat cells have no lower neighbour; the three of column 3 see the outlet.
  for (int r = 1; r <= 3; ++r) {
    EXPECT_EQ(dir[at(f, 1, r)], hydro::kNoDirection);
    EXPECT_EQ(dir[at(f, 2, r)], hydro::kNoDirection);
  }
  EXPECT_EQ(hydro::azimuthOf(dir[at(f, 3, 1)]), 135);
  EXPECT_EQ(hydro::azimuthOf(dir[at(f, 3, 2)]), 90);
  EXPECT_EQ(hydro::azimuthOf(dir[at(f, 3, 3)]), 45);
}

TEST(Flats, DrainAcrossTheFlatByTheShortestWayToTheOutlet) {
  const gis::Frame f = frameOf(5, 5);
  const auto dir = directions(f, kFlatBasin, true);
  // Column 2 is one step from the cells that see the outlet, column 1 two steps.
  for (int r = 1; r <= 3; ++r) {
    for (int c = 1; c <= 2; ++c) {
      int steps = 0;
      long cell = long(at(f, c, r));
      while (kFlatBasin[cell] == 5 && dir[cell] >= 0 &&
             kFlatBasin[nextCell(f, cell, dir[cell])] == 5) {
        cell = nextCell(f, cell, dir[cell]);
        ++steps;
      }
      EXPECT_EQ(steps, 3 - c) << c << "," << r;
    }
  }
  // Everything reaches the outlet, which drains off the grid: accumulation = all 25 cells.
  const auto acc = accumulation(f, dir);
  EXPECT_EQ(acc[at(f, 4, 2)], 25u);
  EXPECT_EQ(dir[at(f, 4, 2)], hydro::kNoDirection);
}

TEST(Flats, WithoutAnExitTheyKeepTheirFlow) {
  // An unfilled pit with a flat floor: no direction inside, the rim drains into it.
  const gis::Frame f = frameOf(5, 5);
  const std::vector<float> dem = {9, 9, 9, 9, 9,  9, 2, 2, 2, 9,  9, 2, 2, 2, 9,
                                  9, 2, 2, 2, 9,  9, 9, 9, 9, 9};
  const auto dir = directions(f, dem, true);
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(dir[at(f, c, r)], hydro::kNoDirection);
  const auto acc = accumulation(f, dir);
  std::uint32_t total = 0;
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 3; ++c) total += acc[at(f, c, r)];
  EXPECT_EQ(total, 25u);  // the 16 rim cells and the 9 floor cells end in the floor
}

TEST(Flats, BorderCellsOfAFlatDrainOffTheGrid) {
  const gis::Frame f = frameOf(5, 4);
  const std::vector<float> dem(20, 7);
  const auto dir = directions(f, dem, true);
  const auto acc = accumulation(f, dir);
  std::uint32_t offGrid = 0;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 5; ++c) {
      const bool border = r == 0 || c == 0 || r == 3 || c == 4;
      EXPECT_EQ(dir[at(f, c, r)] == hydro::kNoDirection, border);
      if (border) offGrid += acc[at(f, c, r)];
    }
  EXPECT_EQ(offGrid, 20u);
}

// Flat routing against distances worked out without a queue: every inner cell without a steepest
// direction is a flat cell; its distance is the fewest steps through flat cells of its elevation
// to an exit of its elevation (a cell with a direction, or a border cell), found by relaxing to a
// fixed point. A cell at distance 1 points at the first such exit in N..NW order, a farther one
// at a neighbour of its elevation one step nearer, and a cell without a way out keeps no
// direction.
void expectFlatsRoutedByDistance(const gis::Frame& f, const std::vector<float>& dem, const std::string& what) {
  std::vector<std::int8_t> steepest(dem.size());
  hydro::steepestDescent(f, dem, steepest);
  std::vector<std::int8_t> dir = steepest;
  const std::size_t routed = hydro::routeFlats(f, dem, dir);
  auto border = [&](int c, int r) { return r == 0 || c == 0 || r == f.rows - 1 || c == f.cols - 1; };
  auto flat = [&](int c, int r) { return !border(c, r) && steepest[at(f, c, r)] == hydro::kNoDirection; };
  const int none = std::numeric_limits<int>::max();
  std::vector<int> dist(dem.size(), none);
  for (bool changed = true; changed;) {
    changed = false;
    for (int r = 1; r < f.rows - 1; ++r)
      for (int c = 1; c < f.cols - 1; ++c) {
        if (!flat(c, r)) continue;
        int best = dist[at(f, c, r)];
        for (int k = 0; k < 8; ++k) {
          const int cc = c + hydro::kColStep[k], rr = r + hydro::kRowStep[k];
          if (dem[at(f, cc, rr)] != dem[at(f, c, r)]) continue;
          if (!flat(cc, rr)) best = 1;
          else if (dist[at(f, cc, rr)] != none) best = std::min(best, dist[at(f, cc, rr)] + 1);
        }
        if (best < dist[at(f, c, r)]) {
          dist[at(f, c, r)] = best;
          changed = true;
        }
      }
  }
  std::size_t reachable = 0;
  for (int r = 1; r < f.rows - 1; ++r)
    for (int c = 1; c < f.cols - 1; ++c) {
      if (!flat(c, r)) {
        EXPECT_EQ(dir[at(f, c, r)], steepest[at(f, c, r)]) << what << " cell " << c << "," << r;
        continue;
      }
      const int d = dist[at(f, c, r)];
      const int k = dir[at(f, c, r)];
      if (d == none) {
        EXPECT_EQ(k, hydro::kNoDirection) << what << " cell " << c << "," << r;
        continue;
      }
      ++reachable;
      ASSERT_GE(k, 0) << what << " cell " << c << "," << r;
      const int cc = c + hydro::kColStep[k], rr = r + hydro::kRowStep[k];
      EXPECT_EQ(dem[at(f, cc, rr)], dem[at(f, c, r)]) << what << " cell " << c << "," << r;
      if (d == 1) {
        int first = -1;
        for (int j = 0; j < 8 && first < 0; ++j) {
          const int jc = c + hydro::kColStep[j], jr = r + hydro::kRowStep[j];
          if (!flat(jc, jr) && dem[at(f, jc, jr)] == dem[at(f, c, r)]) first = j;
        }
        EXPECT_EQ(k, first) << what << " cell " << c << "," << r;
      } else {
        EXPECT_EQ(dist[at(f, cc, rr)], d - 1) << what << " cell " << c << "," << r;
      }
    }
  EXPECT_EQ(routed, reachable) << what;
}

TEST(Flats, EachCellStepsOneCloserToTheNearestExit) {
  unsigned seed = 21;
  for (const auto& s : {std::pair{30, 20}, std::pair{3, 12}, std::pair{64, 64}}) {
    for (int levels : {2, 4, 30}) {
      for (bool filled : {false, true}) {
        const gis::Frame f = frameOf(s.first, s.second);
        std::vector<float> dem = randomGrid(s.first, s.second, seed++, levels);
        if (filled) hydro::fillDepressions(f, dem);
        expectFlatsRoutedByDistance(f, dem, std::to_string(s.first) + "x" + std::to_string(s.second) +
                                                " levels " + std::to_string(levels) +
                                                (filled ? " filled" : ""));
      }
    }
  }
  // A wide flat of 5 over lattices of sinks (4), the cells around each sink being exits: sinks
  // every 4 cells leave tens of thousands of flat cells waiting at distance 1 at once; sinks every
  // 24 cells make the rings around them grow to as many cells ten steps later. A filled basin of
  // 5 around a plateau with one outlet is then crossed ring by ring over hundreds of steps.
  const gis::Frame f = frameOf(400, 300);
  for (int spacing : {4, 24}) {
    std::vector<float> lattice(f.cellCount(), 5);
    for (int r = spacing / 2; r < f.rows - 2; r += spacing)
      for (int c = spacing / 2; c < f.cols - 2; c += spacing) lattice[at(f, c, r)] = 4;
    expectFlatsRoutedByDistance(f, lattice, "sinks every " + std::to_string(spacing));
  }
  std::vector<float> basin(f.cellCount(), 5);
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.cols; ++c)
      if (r == 0 || c == 0 || r == f.rows - 1 || c == f.cols - 1) basin[at(f, c, r)] = 9;
      else if (std::abs(c - 200) < 40 && std::abs(r - 150) < 30) basin[at(f, c, r)] = 7;
  basin[at(f, 0, 17)] = 5;  // the outlet on the west border
  expectFlatsRoutedByDistance(f, basin, "basin with one outlet");
}

TEST(Accumulation, CountsTheCellItselfAndEveryCellUpstream) {
  // A plane rising east: each row drains west, so a cell of column c gathers cols - c cells.
  const gis::Frame f = frameOf(6, 3);
  std::vector<float> dem(18);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 6; ++c) dem[at(f, c, r)] = float(c);
  const auto acc = accumulation(f, directions(f, dem, true));
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 6; ++c) EXPECT_EQ(acc[at(f, c, r)], std::uint32_t(6 - c));
}

TEST(Accumulation, EqualsTheCountOfPathsThroughEachCell) {
  unsigned seed = 11;
  for (const auto& s : {std::pair{25, 17}, std::pair{1, 9}, std::pair{9, 1}, std::pair{40, 40}, std::pair{200, 150}}) {
    for (int levels : {2, 5, 1000}) {
      for (bool filled : {false, true}) {
        const gis::Frame f = frameOf(s.first, s.second);
        std::vector<float> dem = randomGrid(s.first, s.second, seed++, levels);
        if (filled) hydro::fillDepressions(f, dem);
        const auto dir = directions(f, dem, true);
        EXPECT_EQ(accumulation(f, dir), accumulationByWalking(f, dir))
            << s.first << "x" << s.second << " levels " << levels << " filled " << filled;
        if (filled) {
          // A filled DEM leaves no cell without a way off the grid.
          for (int r = 1; r < f.rows - 1; ++r)
            for (int c = 1; c < f.cols - 1; ++c) EXPECT_NE(dir[at(f, c, r)], hydro::kNoDirection);
        }
      }
    }
  }
}

std::vector<float> watersheds(const gis::Frame& f, const std::vector<float>& dem, std::vector<float> seeds) {
  auto dir = directions(f, dem, true);
  hydro::labelWatersheds(f, dir, seeds);
  return seeds;
}

TEST(Watershed, NestedSeedsSplitTheArea) {
  // Rows drain west. Seed 7 in column 1 and seed 3 upstream of it in column 4 of row 1.
  const gis::Frame f = frameOf(6, 3);
  std::vector<float> dem(18);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 6; ++c) dem[at(f, c, r)] = float(c);
  std::vector<float> seeds(18, 0);
  seeds[at(f, 1, 1)] = 7;
  seeds[at(f, 4, 1)] = 3;
  const std::vector<float> expected = {0, 0, 0, 0, 0, 0,  0, 7, 7, 7, 3, 3,  0, 0, 0, 0, 0, 0};
  EXPECT_EQ(watersheds(f, dem, seeds), expected);
}

TEST(Watershed, ASeedOnTheOutletOfAValleyTakesTheWholeValley) {
  // A V valley along row 2 falling west, and the seed 250 on its outlet (column 0).
  const gis::Frame f = frameOf(5, 5);
  std::vector<float> dem(25);
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c) dem[at(f, c, r)] = float(10 * std::abs(r - 2) + c);
  std::vector<float> seeds(25, 0);
  seeds[at(f, 0, 2)] = 250;
  const auto labels = watersheds(f, dem, seeds);
  // Rows 1 and 3 fall into the valley (drop 10 beats 1); rows 0 and 4 are border cells with a
  // lower neighbour in rows 1 and 3; column 0 of rows other than 2 drains into the outlet too.
  for (float v : labels) EXPECT_EQ(v, 250);
}

TEST(Watershed, PathsEndingInAPitOrOffTheGridGetZero) {
  // The flat-floored pit of the earlier test with the seed on the rim: only the seed is labelled.
  const gis::Frame f = frameOf(5, 5);
  const std::vector<float> dem = {9, 9, 9, 9, 9,  9, 2, 2, 2, 9,  9, 2, 2, 2, 9,
                                  9, 2, 2, 2, 9,  9, 9, 9, 9, 9};
  std::vector<float> seeds(25, 0);
  seeds[at(f, 0, 0)] = 4;
  const auto labels = watersheds(f, dem, seeds);
  for (std::size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(labels[i], i == 0 ? 4 : 0) << i;
}

TEST(Watershed, PartitionsTheCellsDrainingToTheSeeds) {
  unsigned seed = 500;
  for (int trial = 0; trial < 16; ++trial) {
    // The last trials: a larger filled grid with few seeds, so that long paths meet.
    const bool large = trial >= 12;
    const gis::Frame f = large ? frameOf(200, 150) : frameOf(30, 20);
    std::vector<float> dem = randomGrid(f.cols, f.rows, seed++, trial % 2 ? 4 : 1000);
    if (trial % 3 || large) hydro::fillDepressions(f, dem);
    std::vector<float> seeds = randomGrid(f.cols, f.rows, seed++, large ? 2000 : 40);
    for (float& s : seeds) s = s >= (large ? 1990 : 36) ? s : 0;  // one cell in ten, or in 200
    const auto dir = directions(f, dem, true);
    std::vector<float> expected(seeds.size(), 0);
    for (long i = 0; i < long(seeds.size()); ++i)
      for (long c = i; c >= 0; c = nextCell(f, c, dir[c]))
        if (seeds[c] != 0) {
          expected[i] = seeds[c];
          break;
        }
    EXPECT_EQ(watersheds(f, dem, seeds), expected) << "trial " << trial;
  }
}

}  // namespace
