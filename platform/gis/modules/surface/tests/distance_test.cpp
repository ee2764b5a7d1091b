#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include <gdal.h>
#include <gdal_alg.h>

#include "platform/gis/modules/surface/distance.hpp"
#include "platform/gis/testing/gis_testing.hpp"

namespace gis {
namespace {

Frame frameOf(int cols, int rows, double cw, double ch) {
  return gistest::frame(cols, rows, 300000, 300000 + cols * cw, 4200000, 4200000 + rows * ch);
}

std::vector<float> randomSources(const Frame& f, double share, unsigned seed) {
  std::mt19937 rng(seed);
  std::bernoulli_distribution on(share);
  std::vector<float> cells(f.cellCount());
  for (auto& v : cells) v = on(rng) ? 7.0f : 0.0f;
  return cells;
}

// Nearest non-zero centre by trying every pair.
std::vector<double> bruteDistance(const Frame& f, const std::vector<float>& cells) {
  std::vector<double> out(f.cellCount(), std::numeric_limits<double>::infinity());
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.cols; ++c)
      for (int rr = 0; rr < f.rows; ++rr)
        for (int cc = 0; cc < f.cols; ++cc)
          if (cells[std::size_t(rr) * f.cols + cc] != 0) {
            const double d = std::hypot(f.centreX(c) - f.centreX(cc), f.centreY(r) - f.centreY(rr));
            double& o = out[std::size_t(r) * f.cols + c];
            o = std::min(o, d);
          }
  return out;
}

TEST(Distance, ExactAgainstEveryPair) {
  struct Case {
    int cols, rows;
    double cw, ch, share;
  };
  const Case cases[] = {{37, 29, 30, 30, 0.02}, {50, 20, 25, 40, 0.005}, {23, 41, 100, 12.5, 0.1},
                        {40, 40, 30, 30, 0.0007}, {1, 30, 10, 10, 0.1}, {30, 1, 10, 10, 0.1}};
  unsigned seed = 1;
  for (const auto& k : cases) {
    const Frame f = frameOf(k.cols, k.rows, k.cw, k.ch);
    auto cells = randomSources(f, k.share, seed++);
    cells[std::size_t(k.rows / 2) * k.cols + k.cols / 2] = 1;  // at least one source
    const auto ours = distanceToNonZero(f, cells);
    const auto brute = bruteDistance(f, cells);
    // Worked over the cells, the transform gives the bits of the one through squared distances
    // in doubles (which Buffer and the channel modules use).
    const auto d2 = squaredDistanceToNonZero(k.cols, k.rows, cells, f.cellWidth() * f.unitDist, f.cellHeight() * f.unitDist);
    for (std::size_t i = 0; i < ours.size(); ++i)
      ASSERT_EQ(std::bit_cast<std::uint32_t>(ours[i]), std::bit_cast<std::uint32_t>(float(std::sqrt(d2[i])))) << i;
    for (std::size_t i = 0; i < ours.size(); ++i) {
      ASSERT_NEAR(ours[i], brute[i], 1e-4 * std::max(1.0, brute[i])) << k.cols << "x" << k.rows << " cell " << i;
      if (cells[i] != 0) {
        ASSERT_EQ(ours[i], 0);
      }
    }
  }
}

TEST(Distance, UnitDistanceScalesAndDegreesAreNotConverted) {
  Frame f = frameOf(5, 1, 2, 2);
  f.unitDist = 1000;  // km written as units of 1000 m
  const std::vector<float> cells = {1, 0, 0, 0, 0};
  const auto d = distanceToNonZero(f, cells);
  EXPECT_FLOAT_EQ(d[4], 8000);
  f.unitDist = 1;
  f.refUnits = "deg";
  const auto deg = distanceToNonZero(f, cells);
  EXPECT_FLOAT_EQ(deg[4], 8);
}

TEST(Distance, NoSourceCellIsAnError) {
  const Frame f = frameOf(4, 4, 10, 10);
  std::vector<float> none(16, 0);
  try {
    distanceToNonZero(f, none);
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "no source cell (non-zero)");
  }
}

// GDAL's proximity with georeferenced distances: a propagation that may overshoot the true nearest
// distance at a few cells, never undershoot it; almost every cell agrees.
TEST(Distance, AgreesWithGdalComputeProximity) {
  GDALAllRegister();
  const Frame f = frameOf(120, 90, 30, 30);
  const auto cells = randomSources(f, 0.003, 11);
  GDALDriverH mem = GDALGetDriverByName("MEM");
  GDALDatasetH src = GDALCreate(mem, "", f.cols, f.rows, 1, GDT_Float32, nullptr);
  GDALDatasetH dst = GDALCreate(mem, "", f.cols, f.rows, 1, GDT_Float32, nullptr);
  double gt[6] = {f.minX, f.cellWidth(), 0, f.maxY, 0, -f.cellHeight()};
  GDALSetGeoTransform(src, gt);
  GDALSetGeoTransform(dst, gt);
  ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(src, 1), GF_Write, 0, 0, f.cols, f.rows,
                         const_cast<float*>(cells.data()), f.cols, f.rows, GDT_Float32, 0, 0),
            CE_None);
  const char* options[] = {"DISTUNITS=GEO", nullptr};
  ASSERT_EQ(GDALComputeProximity(GDALGetRasterBand(src, 1), GDALGetRasterBand(dst, 1),
                                 const_cast<char**>(options), nullptr, nullptr),
            CE_None);
  std::vector<float> gdal(f.cellCount());
  ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(dst, 1), GF_Read, 0, 0, f.cols, f.rows, gdal.data(), f.cols, f.rows,
                         GDT_Float32, 0, 0),
            CE_None);
  GDALClose(src);
  GDALClose(dst);
  const auto ours = distanceToNonZero(f, cells);
  std::size_t same = 0;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    ASSERT_LE(ours[i], gdal[i] + 1e-3) << i;
    if (std::fabs(ours[i] - gdal[i]) <= 1e-3 * std::max(1.0f, gdal[i])) ++same;
  }
  EXPECT_GE(same, ours.size() * 99 / 100);
}

TEST(Buffer, ZonesByCentreDistance) {
  // One target in the middle of a 5 x 5 grid; width = resolution + 1.
  struct Case {
    double res;
    bool diagonalIn;
  };
  for (const Case k : {Case{30, false}, Case{2, true}, Case{2.5, false}}) {
    const Frame f = frameOf(5, 5, k.res, k.res);
    std::vector<float> cells(25, 0);
    cells[12] = 4;
    const auto out = bufferZones(f, cells, k.res + 1, 1, 1, 0);
    const auto zones = bufferZones(f, cells, k.res + 1, 9, 5, 2);
    EXPECT_EQ(zones[12], 9);
    for (int i : {7, 11, 13, 17}) EXPECT_EQ(zones[i], 5) << k.res;
    for (int i : {6, 8, 16, 18}) EXPECT_EQ(zones[i], k.diagonalIn ? 5 : 2) << k.res;
    for (int i : {0, 2, 10, 24}) EXPECT_EQ(zones[i], 2);
    EXPECT_EQ(out[12], 1);
  }
}

TEST(Buffer, WidthInclusiveAndNoTargets) {
  const Frame f = frameOf(6, 1, 10, 10);
  const std::vector<float> cells = {3, 0, 0, 0, 0, 0};
  const auto out = bufferZones(f, cells, 30, 1, 2, 0);
  EXPECT_EQ(out, (std::vector<float>{1, 2, 2, 2, 0, 0}));
  const std::vector<float> none(6, 0);
  EXPECT_EQ(bufferZones(f, none, 30, 1, 2, 7), std::vector<float>(6, 7));
  EXPECT_THROW(bufferZones(f, cells, 0, 1, 2, 0), std::invalid_argument);
  EXPECT_THROW(bufferZones(f, cells, -5, 1, 2, 0), std::invalid_argument);
}

}  // namespace
}  // namespace gis
