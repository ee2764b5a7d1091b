// A chain of the FAO-56 and zone command lines on a real elevation model (GeoTIFF fixture converted
// to the GIS's format), checked against values computed here from GDAL's own reading of the file.
#include <cmath>
#include <numbers>

#include "platform/base/files.hpp"
#include "run_fixture.hpp"

using namespace algebra_test;

namespace {

class RunDem : public RunTest {};

TEST_F(RunDem, LatitudeChainAndZoneMeans) {
  const fs::path tif = fs::path(SUITE_FIXTURES_DIR) / "dem" / "real_dem_wgs84.tif";
  if (!fs::exists(tif)) GTEST_SKIP() << "fixture missing: " << tif;
  int cols = 0, rows = 0;
  double gt[6] = {};
  std::vector<float> dem = gdalCells(tif, &cols, &rows, gt);
  ASSERT_FALSE(dem.empty());
  // The no-data cells become 0 (the GIS's background).
  for (float& v : dem)
    if (!std::isfinite(v) || v < -1000) v = 0;
  gis::Frame f;
  f.cols = cols;
  f.rows = rows;
  f.minX = gt[0];
  f.maxX = gt[0] + cols * gt[1];
  f.maxY = gt[3];
  f.minY = gt[3] + rows * gt[5];
  f.refSystem = "latlong";
  f.refUnits = "deg";
  put("dem.rst", f, dem);

  // 8.103 row 23 and 7.106: latitude of the cell centres, in radians, its sine.
  run("Pixel_location", "dem.rst*3*~$~phi.rst");
  run("Transform", "~$~phi.rst*~$~phiRdn.rst*13");
  run("Transform", "~$~phiRdn.rst*~$~001.rst*7");
  const gis::Raster sinPhi = get("~$~001.rst");
  for (int r = 0; r < rows; r += 37) {
    const double lat = gt[3] + (r + 0.5) * gt[5];
    EXPECT_NEAR(sinPhi.cells[std::size_t(r) * cols], std::sin(lat * std::numbers::pi / 180), 2e-6) << r;
  }

  // 7.106: valid elevations -> 1; 2.103: zone mask; then mean elevation per band of 500 m.
  run("Reclass", "i*dem.rst*~$~msk.rst*2*1*-99999*99999*-9999*1");
  run("Scalar", "dem.rst*~$~b.rst*4*500");
  run("Convert", "1*~$~b.rst*~$~band.rst*1*2*2");  // rounded half to even: bands of 500 m
  run("Extract", "~$~band.rst*dem.rst*1*4*~$~mean.avl");
  std::map<long long, std::pair<double, long long>> expected;
  for (float v : dem) {
    const long long band = std::llrint(std::nearbyint(double(float(double(v) / 500))));
    auto& e = expected[band];
    e.first += v;
    ++e.second;
  }
  const auto lines = this->lines("~$~mean.avl");
  ASSERT_EQ(lines.size(), expected.size());
  std::size_t i = 0;
  for (const auto& [band, acc] : expected) {
    const auto blank = lines[i].find(' ');
    EXPECT_EQ(lines[i].substr(0, blank), std::to_string(band));
    EXPECT_NEAR(std::stod(lines[i].substr(blank + 1)), acc.first / double(acc.second), 1e-9 * (1 + std::abs(acc.first)));
    ++i;
  }
  EXPECT_EQ(get("~$~msk.rst").doc.dataType, gis::DataType::Integer);
}

}  // namespace
