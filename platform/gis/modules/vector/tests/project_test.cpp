// Project: our PROJ definitions through OGR against PROJ's own EPSG definitions of the same systems.
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <cmath>

#include "platform/gis/errors.hpp"
#include "platform/gis/refsys.hpp"
#include "vecgeom.hpp"

using gis::Feature;
using gis::Point2;
using namespace gis::vecops;
using vectest::frame;

namespace {

// The definitions the engine builds for WGS 84 latlong and UTM zone 31 north.
const std::string kLatLong = gis::projString(*gis::builtinRefSystem("latlong"), "latlong");
const std::string kUtm31n = gis::projString(*gis::builtinRefSystem("utm-31n"), "utm-31n");

// PROJ's transformation between two EPSG systems, longitude first.
std::vector<Point2> epsgTransform(int from, int to, std::vector<Point2> pts) {
  OGRSpatialReference a, b;
  EXPECT_EQ(a.importFromEPSG(from), OGRERR_NONE);
  EXPECT_EQ(b.importFromEPSG(to), OGRERR_NONE);
  a.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  b.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  std::unique_ptr<OGRCoordinateTransformation> t(OGRCreateCoordinateTransformation(&a, &b));
  for (auto& p : pts) EXPECT_TRUE(t->Transform(1, &p.x, &p.y));
  return pts;
}

const std::vector<Point2> kUtmPoints{{500000, 0.5}, {431234.567, 4581234.5}, {712345.25, 5712345.75},
                                     {298765.125, 3210987.5}, {555555.5, 6666666.25}};

}  // namespace

TEST(Project, UtmToLatLongMatchesProjAndComesBackWithinAMillimetre) {
  std::vector<Feature> in;
  for (std::size_t k = 0; k < kUtmPoints.size(); ++k) in.push_back({double(k + 1), {{kUtmPoints[k]}}});
  // One line feature with all the points keeps its vertex order.
  in.push_back({99, {kUtmPoints}});
  auto geo = transformFeatures(in, kUtm31n, kLatLong);
  auto want = epsgTransform(32631, 4326, kUtmPoints);
  ASSERT_EQ(geo.size(), in.size());
  for (std::size_t k = 0; k < kUtmPoints.size(); ++k) {
    EXPECT_EQ(geo[k].id, double(k + 1));
    EXPECT_NEAR(geo[k].parts[0][0].x, want[k].x, 1e-9) << k;  // about 0.1 mm
    EXPECT_NEAR(geo[k].parts[0][0].y, want[k].y, 1e-9) << k;
    EXPECT_NEAR(geo.back().parts[0][k].x, want[k].x, 1e-9) << k;
  }
  auto back = transformFeatures(geo, kLatLong, kUtm31n);
  for (std::size_t k = 0; k < kUtmPoints.size(); ++k) {
    EXPECT_NEAR(back[k].parts[0][0].x, kUtmPoints[k].x, 1e-3) << k;
    EXPECT_NEAR(back[k].parts[0][0].y, kUtmPoints[k].y, 1e-3) << k;
  }
}

TEST(Project, LatLongToUtmMatchesProj) {
  const std::vector<Point2> geo{{3, 0}, {2.1, 41.4}, {5.9, 52.37}, {-1.5, 70.25}};
  std::vector<Feature> in{{1, {geo}}};
  auto utm = transformFeatures(in, kLatLong, kUtm31n);
  auto want = epsgTransform(4326, 32631, geo);
  for (std::size_t k = 0; k < geo.size(); ++k) {
    EXPECT_NEAR(utm[0].parts[0][k].x, want[k].x, 1e-4) << k;
    EXPECT_NEAR(utm[0].parts[0][k].y, want[k].y, 1e-4) << k;
  }
}

TEST(Project, VertexThatCannotBeTransformedNamesItsFeature) {
  std::vector<Feature> in{{1, {{{3, 10}}}}, {7, {{{3, 10}, {3, 95}}}}};  // latitude 95
  try {
    transformFeatures(in, kLatLong, kUtm31n);
    FAIL();
  } catch (const gis::ModuleError& e) {
    EXPECT_NE(std::string(e.what()).find("Project: feature 2 (id 7)"), std::string::npos) << e.what();
  }
}

TEST(Project, RasterSameSystemSameFrameIsACopy) {
  const auto f = frame(4, 3, 400000, 404000, 4500000, 4503000);
  std::vector<float> cells(12);
  for (int k = 0; k < 12; ++k) cells[k] = float(k * 1.5);
  EXPECT_EQ(resampleNearest(f, cells, kUtm31n, f, kUtm31n), cells);
}

TEST(Project, RasterCellsTakeTheInputCellUnderTheirCentre) {
  // Input: 20 x 15 cells of 1 km in UTM 31N; output: a latlong frame reaching beyond it.
  const auto in = frame(20, 15, 420000, 440000, 4600000, 4615000);
  std::vector<float> cells(in.cellCount());
  for (std::size_t k = 0; k < cells.size(); ++k) cells[k] = float(k + 1);
  const auto out = frame(30, 25, 2.02, 2.32, 41.53, 41.71);
  auto got = resampleNearest(in, cells, kUtm31n, out, kLatLong);
  ASSERT_EQ(got.size(), out.cellCount());
  int inside = 0, outside = 0;
  for (int r = 0; r < out.rows; ++r) {
    for (int c = 0; c < out.cols; ++c) {
      auto p = epsgTransform(4326, 32631, {{out.centreX(c), out.centreY(r)}})[0];
      const double u = (p.x - in.minX) / 1000, v = (in.maxY - p.y) / 1000;
      float want = 0;
      if (u >= 0 && u < 20 && v >= 0 && v < 15) {
        want = cells[std::size_t(v) * 20 + std::size_t(u)];
        ++inside;
      } else {
        ++outside;
      }
      EXPECT_EQ(got[std::size_t(r) * out.cols + c], want) << c << " " << r;
    }
  }
  EXPECT_GT(inside, 100);
  EXPECT_GT(outside, 50);
}
