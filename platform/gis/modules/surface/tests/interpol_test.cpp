#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include <gdal_alg.h>
#include <cpl_conv.h>

#include "platform/gis/modules/surface/interpol.hpp"
#include "platform/gis/testing/gis_testing.hpp"

namespace gis {
namespace {

using gistest::frame;

std::vector<Station> randomStations(int n, double minX, double maxX, double minY, double maxY,
                                    unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> ux(minX, maxX), uy(minY, maxY), uv(-50, 400);
  std::vector<Station> s(n);
  for (auto& p : s) p = {ux(rng), uy(rng), uv(rng)};
  return s;
}

TEST(Interpol, CellCentreOnStationTakesItsValue) {
  const Frame f = frame(10, 8, 0, 100, 0, 80);
  std::vector<Station> s = {{f.centreX(3), f.centreY(2), 17.5}, {5, 75, 100}, {95, 5, -20}};
  for (double p : {1.0, 2.0, 2.5}) {
    auto cells = interpolate(s, f, InterpolModel::WeightedAverage, p);
    EXPECT_FLOAT_EQ(cells[2 * 10 + 3], 17.5) << "exponent " << p;
  }
}

TEST(Interpol, TwoStationsOnOneCentreGiveTheirMean) {
  const Frame f = frame(4, 4, 0, 4, 0, 4);
  std::vector<Station> s = {{1.5, 2.5, 10}, {1.5, 2.5, 20}, {3.9, 0.1, 1000}};
  auto cells = interpolate(s, f, InterpolModel::WeightedAverage, 2);
  EXPECT_FLOAT_EQ(cells[1 * 4 + 1], 15);
}

TEST(Interpol, FourEqualDistancesGiveTheMean) {
  // A cell centre at (5, 5) with four stations 3 units away on the axes.
  const Frame f = frame(1, 1, 4.5, 5.5, 4.5, 5.5);
  std::vector<Station> s = {{8, 5, 1}, {2, 5, 2}, {5, 8, 4}, {5, 2, 9}};
  for (double p : {1.0, 2.0, 3.0}) {
    auto cells = interpolate(s, f, InterpolModel::WeightedAverage, p);
    EXPECT_FLOAT_EQ(cells[0], 4.0f) << "exponent " << p;
  }
}

TEST(Interpol, GravityModelInClosedForm) {
  // Cell centre (5, 5): stations at distances 3 and 4, and one on the centre, whose distance is
  // floored at half the cell width (0.5).
  const Frame f = frame(1, 1, 4.5, 5.5, 4.5, 5.5);
  std::vector<Station> s = {{8, 5, 9}, {5, 1, 32}, {5, 5, 2}};
  auto cells = interpolate(s, f, InterpolModel::Gravity, 2);
  EXPECT_FLOAT_EQ(cells[0], float(9.0 / 9 + 32.0 / 16 + 2.0 / 0.25));
  auto avg = interpolate(s, f, InterpolModel::WeightedAverage, 2);
  EXPECT_NE(cells[0], avg[0]);
}

TEST(Interpol, RefusesNoStationsAndBadExponent) {
  const Frame f = frame(2, 2, 0, 2, 0, 2);
  std::vector<Station> none;
  EXPECT_THROW(interpolate(none, f, InterpolModel::WeightedAverage, 2), std::invalid_argument);
  std::vector<Station> one = {{1, 1, 1}};
  EXPECT_THROW(interpolate(one, f, InterpolModel::WeightedAverage, 0), std::invalid_argument);
}

// The blocked form against the direct sum, on grids large enough to use distant-station nodes,
// with stations clustered, spread, and outside the window.
TEST(Interpol, BlockedSumAgreesWithDirectSum) {
  struct Case {
    int cols, rows, stations;
    InterpolModel model;
    double p;
    double spread;  // stations over this multiple of the window
  };
  const Case cases[] = {
      {300, 200, 200, InterpolModel::WeightedAverage, 2, 1.0},
      {257, 311, 150, InterpolModel::WeightedAverage, 1, 1.5},
      {200, 200, 80, InterpolModel::WeightedAverage, 2.7, 0.2},
      {240, 180, 120, InterpolModel::Gravity, 2, 1.2},
      {240, 180, 120, InterpolModel::Gravity, 1, 1.0},
  };
  for (const auto& c : cases) {
    const Frame f = frame(c.cols, c.rows, 1000, 1000 + 30.0 * c.cols, 5000, 5000 + 25.0 * c.rows);
    const double cx = (f.minX + f.maxX) / 2, cy = (f.minY + f.maxY) / 2;
    const double hx = (f.maxX - f.minX) / 2 * c.spread, hy = (f.maxY - f.minY) / 2 * c.spread;
    auto s = randomStations(c.stations, cx - hx, cx + hx, cy - hy, cy + hy, 7 + c.cols);
    auto fast = interpolate(s, f, c.model, c.p);
    auto direct = interpolateDirect(s, f, c.model, c.p);
    double scale = 0;
    for (float v : direct) scale = std::max(scale, double(std::fabs(v)));
    double worst = 0;
    for (std::size_t i = 0; i < fast.size(); ++i)
      worst = std::max(worst, std::fabs(double(fast[i]) - direct[i]));
    EXPECT_LT(worst, 1e-6 * scale) << c.cols << "x" << c.rows << " p=" << c.p;
  }
}

// GDAL's inverse distance to a power (smoothing 0, every point), with its vector code paths off
// so that it computes in double: same nodes as our cell centres when the Y bounds are passed
// top first (its row 0 is then the top row).
TEST(Interpol, AgreesWithGdalGridInverseDistance) {
  CPLSetConfigOption("GDAL_USE_AVX", "NO");
  CPLSetConfigOption("GDAL_USE_SSE", "NO");
  const Frame f = frame(120, 90, 500000, 503600, 4000000, 4002250);
  auto s = randomStations(60, f.minX - 300, f.maxX + 300, f.minY - 300, f.maxY + 300, 42);
  s.push_back({f.centreX(7), f.centreY(11), 123.25});  // a station on a cell centre
  std::vector<double> x, y, z;
  for (const auto& p : s) {
    x.push_back(p.x);
    y.push_back(p.y);
    z.push_back(p.value);
  }
  for (double p : {1.0, 2.0}) {
    GDALGridInverseDistanceToAPowerOptions opt{};
    opt.nSizeOfStructure = sizeof(opt);
    opt.dfPower = p;
    opt.dfSmoothing = 0;
    std::vector<double> gdal(f.cellCount());
    ASSERT_EQ(GDALGridCreate(GGA_InverseDistanceToAPower, &opt, GUInt32(s.size()), x.data(), y.data(),
                             z.data(), f.minX, f.maxX, f.maxY, f.minY, f.cols, f.rows, GDT_Float64,
                             gdal.data(), nullptr, nullptr),
              CE_None);
    auto ours = interpolate(s, f, InterpolModel::WeightedAverage, p);
    for (std::size_t i = 0; i < ours.size(); ++i)
      ASSERT_NEAR(ours[i], gdal[i], 1e-5 * 450) << "cell " << i << " exponent " << p;
    EXPECT_FLOAT_EQ(ours[11 * f.cols + 7], 123.25f);
  }
  CPLSetConfigOption("GDAL_USE_AVX", nullptr);
  CPLSetConfigOption("GDAL_USE_SSE", nullptr);
}

}  // namespace
}  // namespace gis
