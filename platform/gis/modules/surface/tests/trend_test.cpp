#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/gis/modules/surface/trend.hpp"
#include "platform/gis/testing/gis_testing.hpp"

namespace gis {
namespace {

// Cells of 250 x 200 m.
Frame gridFrame(int cols, int rows) {
  return gistest::frame(cols, rows, 420000, 420000 + 250.0 * cols, 4580000, 4580000 + 200.0 * rows);
}

std::string problemOf(const Frame& f, const std::vector<float>& cells, int order) {
  try {
    trendSurface(f, cells, order);
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return {};
}

TEST(Trend, TermCounts) {
  const int expected[] = {3, 6, 10, 15, 21, 28, 36, 45, 55};
  for (int k = 1; k <= 9; ++k) EXPECT_EQ(trendTermCount(k), expected[k - 1]);
}

TEST(Trend, PlaneRecoveredExactlyByOrderOne) {
  // Station cells on a plane, every other cell 0 (not data): order 1 gives the plane everywhere.
  const Frame f = gridFrame(40, 30);
  auto planeAt = [&](int c, int r) { return 850 + 0.012 * (f.centreX(c) - f.minX) - 0.03 * (f.centreY(r) - f.minY); };
  std::vector<float> cells(f.cellCount(), 0);
  for (auto [c, r] : {std::pair{3, 4}, {30, 2}, {17, 25}, {38, 28}, {9, 19}, {22, 11}})
    cells[std::size_t(r) * f.cols + c] = float(planeAt(c, r));
  const auto out = trendSurface(f, cells, 1);
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.cols; ++c) {
      // The station values themselves are rounded to float: allow that, nothing more.
      ASSERT_NEAR(out[std::size_t(r) * f.cols + c], planeAt(c, r), 2e-4) << c << "," << r;
    }
}

TEST(Trend, PolynomialDataRecoveredByItsOrderAndHigherOrders) {
  const Frame f = gridFrame(60, 50);
  auto poly = [&](int c, int r) {
    const double x = (f.centreX(c) - 427500) / 7500, y = (f.centreY(r) - 4585000) / 5000;
    return 300 + 20 * x - 15 * y + 8 * x * x * y - 4 * y * y * y + 2 * x * x * x;
  };
  std::vector<float> cells(f.cellCount());
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.cols; ++c) cells[std::size_t(r) * f.cols + c] = float(poly(c, r));
  for (int order : {3, 5, 9}) {
    const auto out = trendSurface(f, cells, order);
    double worst = 0;
    for (int r = 0; r < f.rows; ++r)
      for (int c = 0; c < f.cols; ++c)
        worst = std::max(worst, std::fabs(out[std::size_t(r) * f.cols + c] - poly(c, r)));
    EXPECT_LT(worst, 1e-3) << "order " << order;
  }
}

TEST(Trend, LeastSquaresMatchesNormalEquationsInMonomials) {
  // Noisy scattered data, order 2: the fit must equal the textbook solution (monomials in
  // kilometres from the corner, normal equations), an independent formulation.
  const Frame f = gridFrame(35, 28);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> noise(-40, 40);
  std::bernoulli_distribution keep(0.3);
  std::vector<float> cells(f.cellCount(), 0);
  std::vector<std::array<double, 3>> pts;
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.cols; ++c)
      if (keep(rng)) {
        const double x = (f.centreX(c) - f.minX) / 1000, y = (f.centreY(r) - f.minY) / 1000;
        const float z = float(500 + 30 * x - 12 * y + 3 * x * y - 2 * x * x + noise(rng));
        cells[std::size_t(r) * f.cols + c] = z;
        pts.push_back({x, y, z});
      }
  Eigen::MatrixXd a(pts.size(), 6);
  Eigen::VectorXd b(pts.size());
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const auto [x, y, z] = pts[i];
    a.row(Eigen::Index(i)) << 1, x, y, x * x, x * y, y * y;
    b(Eigen::Index(i)) = z;
  }
  const Eigen::VectorXd coef = (a.transpose() * a).ldlt().solve(a.transpose() * b);
  const auto out = trendSurface(f, cells, 2);
  for (int r = 0; r < f.rows; r += 3)
    for (int c = 0; c < f.cols; c += 3) {
      const double x = (f.centreX(c) - f.minX) / 1000, y = (f.centreY(r) - f.minY) / 1000;
      const double expected = coef(0) + coef(1) * x + coef(2) * y + coef(3) * x * x + coef(4) * x * y + coef(5) * y * y;
      ASSERT_NEAR(out[std::size_t(r) * f.cols + c], expected, 1e-3) << c << "," << r;
    }
}

TEST(Trend, TooFewCellsSaysHowManyAreNeeded) {
  const Frame f = gridFrame(20, 20);
  std::mt19937 rng(3);
  struct Case {
    int order, cells;
    std::string message;
  };
  const Case cases[] = {
      {4, 14, "order 4 needs at least 15 non-zero cells, found 14"},
      {4, 9, "order 4 needs at least 15 non-zero cells, found 9"},
      {1, 2, "order 1 needs at least 3 non-zero cells, found 2"},
      {9, 54, "order 9 needs at least 55 non-zero cells, found 54"},
      {1, 0, "order 1 needs at least 3 non-zero cells, found 0"},
  };
  for (const auto& k : cases) {
    std::vector<float> cells(f.cellCount(), 0);
    std::vector<int> idx(f.cellCount());
    for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = int(i);
    std::shuffle(idx.begin(), idx.end(), rng);
    for (int i = 0; i < k.cells; ++i) cells[idx[i]] = float(1 + i);
    EXPECT_EQ(problemOf(f, cells, k.order), k.message);
  }
}

TEST(Trend, CellsOnOneLineDoNotDetermineATiltedSurface) {
  const Frame f = gridFrame(20, 20);
  std::vector<float> row(f.cellCount(), 0), diagonal(f.cellCount(), 0);
  for (int c = 0; c < 20; ++c) row[5 * 20 + c] = float(10 + c);
  for (int i = 0; i < 20; ++i) diagonal[i * 20 + i] = float(3 + i * i);
  EXPECT_NE(problemOf(f, row, 1).find("do not determine a surface of order 1"), std::string::npos);
  EXPECT_NE(problemOf(f, diagonal, 2).find("do not determine a surface of order 2"), std::string::npos);
}

TEST(Trend, ManyCellsInParallelChunks) {
  // More cells than one chunk holds, so partial reductions are stacked: still exact on a plane.
  const Frame f = gridFrame(400, 300);
  std::vector<float> cells(f.cellCount());
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.cols; ++c) cells[std::size_t(r) * f.cols + c] = float(1000 + c * 0.5 - r * 0.25);
  const auto out = trendSurface(f, cells, 1);
  for (std::size_t i = 0; i < out.size(); i += 997) ASSERT_NEAR(out[i], cells[i], 1e-3);
}

}  // namespace
}  // namespace gis
