#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gdal.h>
#include <gdal_utils.h>

#include "platform/gis/modules/surface/surface.hpp"
#include "platform/gis/testing/gis_testing.hpp"

namespace gis {
namespace {

constexpr double kDeg = std::numbers::pi / 180;

Frame metricFrame(int cols, int rows, double cell) { return gistest::cellFrame(cols, rows, cell, 1000, 2000); }

// z = a x + b y over the cell centres (x east, y north).
std::vector<float> plane(const Frame& f, double a, double b) {
  std::vector<float> z(f.cellCount());
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.cols; ++c)
      z[std::size_t(r) * f.cols + c] = float(a * (f.centreX(c) - f.minX) + b * (f.centreY(r) - f.minY));
  return z;
}

double angleGap(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 360.0);
  return std::min(d, 360 - d);
}

TEST(Surface, TiltedPlaneSlopeAndAspectInClosedForm) {
  struct Case {
    double a, b;        // rise per metre east, north
    double aspect;      // downhill azimuth
  };
  const Case cases[] = {{0, 0.1, 180}, {0, -0.25, 0}, {0.2, 0, 270}, {-0.05, 0, 90},
                        {0.1, 0.1, 225}, {-0.3, 0.4, 143.13010235415598}};
  const Frame f = metricFrame(7, 6, 30);
  for (const auto& k : cases) {
    const auto dem = plane(f, k.a, k.b);
    std::vector<float> pct(f.cellCount()), deg(f.cellCount()), asp(f.cellCount());
    computeTerrain(f, dem, std::nullopt, {pct.data(), SlopeUnit::Percent, asp.data(), nullptr});
    computeTerrain(f, dem, std::nullopt, {deg.data(), SlopeUnit::Degrees, nullptr, nullptr});
    const double g = std::hypot(k.a, k.b);
    for (int r = 1; r < f.rows - 1; ++r)
      for (int c = 1; c < f.cols - 1; ++c) {
        const std::size_t i = std::size_t(r) * f.cols + c;
        EXPECT_NEAR(pct[i], 100 * g, 1e-3) << k.a << "," << k.b;
        EXPECT_NEAR(deg[i], std::atan(g) / kDeg, 1e-4);
        EXPECT_LT(angleGap(asp[i], k.aspect), 1e-3) << asp[i] << " vs " << k.aspect;
      }
  }
}

TEST(Surface, BorderCellsUseTheNearestInsideCell) {
  // A plane rising 0.1 per metre to the east: on the left and right columns the missing neighbours
  // are the border cell itself, so the difference spans one cell instead of two (half the rise).
  const Frame f = metricFrame(5, 4, 10);
  const auto dem = plane(f, 0.1, 0);
  std::vector<float> pct(f.cellCount());
  computeTerrain(f, dem, std::nullopt, {pct.data(), SlopeUnit::Percent, nullptr, nullptr});
  for (int r = 0; r < f.rows; ++r) {
    EXPECT_NEAR(pct[std::size_t(r) * f.cols + 0], 5, 1e-4);
    EXPECT_NEAR(pct[std::size_t(r) * f.cols + 2], 10, 1e-4);  // top and bottom rows unchanged
    EXPECT_NEAR(pct[std::size_t(r) * f.cols + 4], 5, 1e-4);
  }
}

TEST(Surface, FlatCellsHaveAspectMinusOne) {
  const Frame f = metricFrame(3, 3, 10);
  std::vector<float> dem(9, 250.0f), slope(9), aspect(9), shade(9);
  computeTerrain(f, dem, std::nullopt, {slope.data(), SlopeUnit::Degrees, aspect.data(), shade.data(), 123, 30});
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(slope[i], 0);
    EXPECT_EQ(aspect[i], -1);
    EXPECT_NEAR(shade[i], std::sin(30 * kDeg), 1e-6);  // flat ground lit at the sun's elevation
  }
}

TEST(Surface, HillshadeOfPlanesInClosedForm) {
  // A 45-degree plane facing south (rising north 1 m per metre).
  const Frame f = metricFrame(5, 5, 2);
  const auto dem = plane(f, 0, 1);
  struct Case {
    double azimuth, elevation, expected;
  };
  const Case cases[] = {
      {180, 45, 1.0},                                   // sun square on the slope
      {0, 45, 0.0},                                     // sun along the slope from behind: grazing
      {0, 20, 0.0},                                     // in shadow: clamped to 0
      {90, 45, std::cos(45 * kDeg) * std::cos(45 * kDeg)},  // from the side: cos Z cos S
      {180, 90, std::cos(45 * kDeg)},                   // sun overhead
  };
  for (const auto& k : cases) {
    std::vector<float> shade(f.cellCount());
    computeTerrain(f, dem, std::nullopt, {nullptr, SlopeUnit::Percent, nullptr, shade.data(), k.azimuth, k.elevation});
    EXPECT_NEAR(shade[2 * 5 + 2], k.expected, 1e-6) << k.azimuth << "/" << k.elevation;
  }
}

TEST(Surface, BackgroundCellsGetZeroAndAreReplacedAsNeighbours) {
  // A river cell at 100 m beside background (0) cells: without the rule the drop to 0 would make
  // the slope huge; with it, the background neighbours take the centre's value.
  const Frame f = metricFrame(3, 3, 10);
  const std::vector<float> dem = {0, 0, 0,  //
                                  0, 100, 0,
                                  0, 101, 0};
  std::vector<float> slope(9), aspect(9);
  computeTerrain(f, dem, 0.0f, {slope.data(), SlopeUnit::Percent, aspect.data(), nullptr});
  for (int i : {0, 1, 2, 3, 5, 6, 8}) {
    EXPECT_EQ(slope[i], 0) << i;
    EXPECT_EQ(aspect[i], 0) << i;
  }
  // Centre: its only data neighbour is the south one, 1 m higher 10 m away: the plane through the
  // centre rises 1/10 to the south, slope 10 %, facing north.
  EXPECT_NEAR(slope[4], 10, 1e-4);
  EXPECT_NEAR(aspect[4], 0, 1e-4);
}

TEST(Surface, BackgroundNeighboursLeaveTheDataPlaneThroughTheCentre) {
  // All eight neighbours data: Horn's formula. A plane rising 3 m per cell east and 4 m north.
  const Frame f = metricFrame(5, 5, 10);
  std::vector<float> plane(25);
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 5; ++c) plane[std::size_t(r) * 5 + c] = float(500 + 3 * c + 4 * (4 - r));
  std::vector<float> slope(25);
  computeTerrain(f, plane, -1.0f, {slope.data(), SlopeUnit::Percent, nullptr, nullptr});
  EXPECT_NEAR(slope[12], 50, 1e-4);  // hypot(0.3, 0.4)
  // The same plane with background around a few data cells keeps its gradient.
  std::vector<float> holes = plane;
  for (int k : {6, 8, 16}) holes[std::size_t(k)] = 0;
  computeTerrain(f, holes, 0.0f, {slope.data(), SlopeUnit::Percent, nullptr, nullptr});
  EXPECT_NEAR(slope[12], 50, 1e-3);
  // A reach one cell wide along a column, a row or a diagonal gives its own gradient.
  struct Reach {
    int dc, dr;
    double percent;
  } reaches[] = {{0, 1, 10}, {1, 0, 10}, {1, 1, 10 / std::sqrt(2.0)}};
  for (const Reach& k : reaches) {
    std::vector<float> dem(25, 0);
    for (int s = -2; s <= 2; ++s) dem[std::size_t(2 + s * k.dr) * 5 + std::size_t(2 + s * k.dc)] = float(100 + s);
    computeTerrain(f, dem, 0.0f, {slope.data(), SlopeUnit::Percent, nullptr, nullptr});
    EXPECT_NEAR(slope[12], k.percent, 1e-4) << k.dc << "," << k.dr;
  }
}

TEST(Surface, CellSizeInMetresForDegreeFrames) {
  Frame f;
  f.cols = 10;
  f.rows = 10;
  f.minX = -5;
  f.maxX = -4;
  f.minY = 40;
  f.maxY = 41;
  f.refUnits = "deg";
  auto [w, h] = cellSizeMetres(f, 0);
  EXPECT_NEAR(h, 11132.0, 1e-6);
  EXPECT_NEAR(w, 11132.0 * std::cos(40.95 * kDeg), 1e-6);
  f.refUnits = "km";
  f.unitDist = 1;
  auto [wk, hk] = cellSizeMetres(f, 3);
  EXPECT_NEAR(wk, 100, 1e-9);
  EXPECT_NEAR(hk, 100, 1e-9);
  f.refUnits = "furlongs";
  EXPECT_THROW(cellSizeMetres(f, 0), std::invalid_argument);
}

// gdaldem on the same DEM: Horn's method, so interior cells agree (GDAL's edges and its byte
// hillshade, 1 + 254 cos i, follow other conventions). GDAL works in single precision, so on
// elevations near 500 m its gradients carry about 1e-5 relative error: the tolerances allow for that.
class SurfaceVsGdal : public ::testing::Test {
 protected:
  void SetUp() override {
    GDALAllRegister();
    frame = metricFrame(60, 45, 25);
    dem.resize(frame.cellCount());
    for (int r = 0; r < frame.rows; ++r)
      for (int c = 0; c < frame.cols; ++c)
        dem[std::size_t(r) * frame.cols + c] =
            float(500 + 80 * std::sin(c * 0.21) * std::cos(r * 0.17) + 3.5 * c - 2.0 * r + 0.02 * c * r);
    src = GDALCreate(GDALGetDriverByName("MEM"), "", frame.cols, frame.rows, 1, GDT_Float32, nullptr);
    double gt[6] = {frame.minX, frame.cellWidth(), 0, frame.maxY, 0, -frame.cellHeight()};
    GDALSetGeoTransform(src, gt);
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(src, 1), GF_Write, 0, 0, frame.cols, frame.rows, dem.data(),
                           frame.cols, frame.rows, GDT_Float32, 0, 0),
              CE_None);
  }
  void TearDown() override { GDALClose(src); }

  std::vector<float> run(const char* what, std::vector<std::string> args) {
    args.insert(args.begin(), {"-of", "MEM"});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    GDALDEMProcessingOptions* opt = GDALDEMProcessingOptionsNew(argv.data(), nullptr);
    GDALDatasetH out = GDALDEMProcessing("", src, what, nullptr, opt, nullptr);
    GDALDEMProcessingOptionsFree(opt);
    std::vector<float> cells(frame.cellCount());
    EXPECT_NE(out, nullptr);
    if (!out) return cells;
    EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(out, 1), GF_Read, 0, 0, frame.cols, frame.rows, cells.data(),
                           frame.cols, frame.rows, GDT_Float32, 0, 0),
              CE_None);
    GDALClose(out);
    return cells;
  }

  template <class Check>
  void interior(Check&& check) {
    for (int r = 1; r < frame.rows - 1; ++r)
      for (int c = 1; c < frame.cols - 1; ++c) check(std::size_t(r) * frame.cols + c);
  }

  Frame frame;
  std::vector<float> dem;
  GDALDatasetH src = nullptr;
};

TEST_F(SurfaceVsGdal, SlopePercentAndDegrees) {
  const auto gPct = run("slope", {"-p"});
  const auto gDeg = run("slope", {});
  std::vector<float> pct(frame.cellCount()), deg(frame.cellCount());
  computeTerrain(frame, dem, std::nullopt, {pct.data(), SlopeUnit::Percent, nullptr, nullptr});
  computeTerrain(frame, dem, std::nullopt, {deg.data(), SlopeUnit::Degrees, nullptr, nullptr});
  interior([&](std::size_t i) {
    ASSERT_NEAR(pct[i], gPct[i], 2e-4 * std::max(1.0f, gPct[i])) << i;
    ASSERT_NEAR(deg[i], gDeg[i], 5e-4) << i;
  });
}

TEST_F(SurfaceVsGdal, Aspect) {
  const auto g = run("aspect", {});
  std::vector<float> asp(frame.cellCount());
  computeTerrain(frame, dem, std::nullopt, {nullptr, SlopeUnit::Percent, asp.data(), nullptr});
  interior([&](std::size_t i) { ASSERT_LT(angleGap(asp[i], g[i]), 5e-3) << i << ": " << asp[i] << " vs " << g[i]; });
}

TEST_F(SurfaceVsGdal, Hillshade) {
  for (auto [az, alt] : {std::pair{315.0, 45.0}, {120.0, 25.0}}) {
    const auto g = run("hillshade", {"-az", std::to_string(az), "-alt", std::to_string(alt)});
    std::vector<float> shade(frame.cellCount());
    computeTerrain(frame, dem, std::nullopt, {nullptr, SlopeUnit::Percent, nullptr, shade.data(), az, alt});
    interior([&](std::size_t i) {
      const double expected = g[i] <= 1 ? 0.0 : (g[i] - 1) / 254.0;  // byte: 1 + 254 cos i, truncated
      ASSERT_NEAR(shade[i], expected, 1.01 / 254) << i;
    });
  }
}

}  // namespace
}  // namespace gis
