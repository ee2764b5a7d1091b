// Accumulated cost and the path back, on grids whose costs are worked out by hand, and against
// Bellman-Ford relaxation on random friction surfaces.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/gis/modules/hydrology/tests/grids.hpp"

using namespace hydrotest;
namespace hydro = gis::hydro;

namespace {

using Cells = std::vector<float>;
const double r2 = std::sqrt(2.0);

std::vector<float> costOf(const gis::Frame& f, const std::vector<float>& sources,
                          const std::vector<float>& friction) {
  std::vector<float> cost(sources.size());
  EXPECT_GT(hydro::costDistance(f, sources, friction, cost), 0u);
  return cost;
}

// 4 x 3, friction 1, a barrier in column 1 of rows 0 and 1, the source in the top-left corner:
//   S X . .
//   . X . .
//   . . . .
const gis::Frame kFrame = frameOf(4, 3);
const std::vector<float> kFriction = {1, -1, 1, 1,  1, -1, 1, 1,  1, 1, 1, 1};
const std::vector<float> kSource = {1, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0};

TEST(Cost, HandComputedDistancesAroundABarrier) {
  const auto cost = costOf(kFrame, kSource, kFriction);
  // Down column 0, diagonally under the barrier, then up the far side.
  const double expected[12] = {0, -1, 2 + 2 * r2, 1 + 3 * r2,
                               1, -1, 1 + 2 * r2, 2 + 2 * r2,
                               2, 1 + r2, 2 + r2, 3 + r2};
  for (int i = 0; i < 12; ++i) EXPECT_NEAR(cost[i], expected[i], 1e-5) << "cell " << i;
}

TEST(Cost, StepsChargeTheMeanFrictionOfTheirTwoCells) {
  const gis::Frame f = frameOf(3, 1);
  const auto cost = costOf(f, {1, 0, 0}, {1, 3, 5});
  EXPECT_FLOAT_EQ(cost[1], 2);      // 1 x (1 + 3) / 2
  EXPECT_FLOAT_EQ(cost[2], 2 + 4);  // + 1 x (3 + 5) / 2
}

TEST(Cost, LengthsInCellWidthsOnCellsTallerThanWide) {
  // Cells 1 wide and 2 high: a step down a column is 2 long, a diagonal sqrt 5.
  const gis::Frame f = frameOf(2, 2, 1, 2);
  const auto cost = costOf(f, {1, 0, 0, 0}, {1, 1, 1, 1});
  EXPECT_FLOAT_EQ(cost[1], 1);
  EXPECT_FLOAT_EQ(cost[2], 2);
  EXPECT_FLOAT_EQ(cost[3], float(std::sqrt(5.0)));
}

TEST(Cost, EnclosedAndBarrierCellsAreMinusOne) {
  // The right column is walled off by barriers in column 1.
  const gis::Frame f = frameOf(3, 3);
  const auto cost = costOf(f, {1, 0, 0, 0, 0, 0, 0, 0, 0}, {1, -1, 1, 1, -5, 1, 1, -1, 1});
  const std::vector<float> expected = {0, -1, -1, 1, -1, -1, 2, -1, -1};
  EXPECT_EQ(cost, expected);
}

TEST(Cost, ASourceOnABarrierIsStillASource) {
  // A station off the stream: it starts at 0 and its first step costs the friction entered.
  const gis::Frame f = frameOf(3, 1);
  const auto cost = costOf(f, {1, 0, 0}, {-1, 2, 2});
  const std::vector<float> expected = {0, 2, 4};
  EXPECT_EQ(cost, expected);
}

TEST(Cost, NoSourceComputesNothing) {
  std::vector<float> cost(4, 9);
  EXPECT_EQ(hydro::costDistance(frameOf(2, 2), std::vector<float>(4, 0), std::vector<float>(4, 1), cost), 0u);
}

TEST(Cost, MatchesBellmanFordOnRandomSurfaces) {
  std::mt19937 gen(5);
  for (int trial = 0; trial < 10; ++trial) {
    const gis::Frame f = frameOf(17, 13, 1, trial % 2 ? 1.5 : 1);
    std::uniform_real_distribution<float> u(0, 1);
    std::vector<float> friction(f.cellCount()), sources(f.cellCount(), 0);
    for (float& x : friction) x = u(gen) < 0.2f ? -1.0f : float(int(u(gen) * 8));
    for (int k = 0; k < 3; ++k) sources[std::size_t(u(gen) * f.cellCount()) % f.cellCount()] = 1;
    const double aspect = f.cellHeight() / f.cellWidth();
    std::vector<double> d(f.cellCount(), INFINITY);
    for (std::size_t i = 0; i < d.size(); ++i)
      if (sources[i] != 0) d[i] = 0;
    for (bool changed = true; changed;) {
      changed = false;
      for (long i = 0; i < long(d.size()); ++i) {
        if (std::isinf(d[i])) continue;
        for (int k = 0; k < 8; ++k) {
          const long j = nextCell(f, i, k);
          if (j < 0 || friction[j] < 0) continue;
          const double len = std::hypot(double(hydro::kColStep[k]), hydro::kRowStep[k] * aspect);
          const double mean = friction[i] < 0 ? friction[j] : (friction[i] + friction[j]) / 2;
          if (d[i] + len * mean < d[j] - 1e-12) {
            d[j] = d[i] + len * mean;
            changed = true;
          }
        }
      }
    }
    const auto cost = costOf(f, sources, friction);
    for (std::size_t i = 0; i < d.size(); ++i)
      EXPECT_NEAR(cost[i], std::isinf(d[i]) ? -1.0 : d[i], 1e-4) << "trial " << trial << " cell " << i;
  }
}

TEST(Pathway, TracesTheLeastCostPathBackAroundTheBarrier) {
  const auto cost = costOf(kFrame, kSource, kFriction);
  std::vector<float> targets(12, 0), path(12);
  targets[3] = 1;   // top-right corner, the first target in row order ...
  targets[11] = 1;  // ... wins over this one
  const auto result = hydro::tracePath(kFrame, cost, targets, path);
  ASSERT_EQ(result.status, hydro::PathResult::Ok);
  EXPECT_EQ(result.col, 3);
  EXPECT_EQ(result.row, 0);
  // (3,0) -> (2,1) -> (1,2) -> (0,1) -> (0,0): the lowest neighbour each time.
  const std::vector<float> expected = {1, 0, 0, 1,  1, 0, 1, 0,  0, 1, 0, 0};
  EXPECT_EQ(path, expected);
  EXPECT_EQ(result.length, 5u);
}

TEST(Pathway, RefusesMissingUnreachableAndStrandedTargets) {
  const gis::Frame f = frameOf(3, 1);
  std::vector<float> path(3);
  EXPECT_EQ(hydro::tracePath(f, Cells{0, 1, 2}, Cells{0, 0, 0}, path).status, hydro::PathResult::NoTarget);
  const auto unreachable = hydro::tracePath(f, Cells{0, 1, -1}, Cells{0, 0, 1}, path);
  EXPECT_EQ(unreachable.status, hydro::PathResult::Unreachable);
  EXPECT_EQ(unreachable.col, 2);
  // Not a cost surface Cost would make: the only neighbour is -1, so the walk cannot go on.
  EXPECT_EQ(hydro::tracePath(f, Cells{5, -1, 0}, Cells{1, 0, 0}, path).status, hydro::PathResult::Stuck);
}

TEST(Pathway, ATargetOnASourceIsAOneCellPath) {
  const gis::Frame f = frameOf(2, 1);
  std::vector<float> path(2);
  const auto result = hydro::tracePath(f, Cells{0, 1}, Cells{1, 1}, path);
  EXPECT_EQ(result.status, hydro::PathResult::Ok);
  EXPECT_EQ(path, (std::vector<float>{1, 0}));
}

}  // namespace
