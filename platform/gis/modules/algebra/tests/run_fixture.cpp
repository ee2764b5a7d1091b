#include "run_fixture.hpp"

#include <gdal.h>
#include <cpl_conv.h>

#include "platform/base/files.hpp"
#include "platform/gis/errors.hpp"
#include "platform/gis/testing/gis_testing.hpp"

namespace algebra_test {

gis::Frame gridFrame(int cols, int rows, double minX, double cell, double minY,
                     const std::string& units) {
  gis::Frame f = gistest::cellFrame(cols, rows, cell, minX, minY);
  f.refUnits = units;
  return f;
}

std::vector<float> gdalCells(const fs::path& rst, int* cols, int* rows, double geoTransform[6]) {
  static bool once = [] {
    CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");
    GDALAllRegister();
    return true;
  }();
  (void)once;
  GDALDatasetH ds = GDALOpen(rst.c_str(), GA_ReadOnly);
  if (!ds) {
    ADD_FAILURE() << "GDAL cannot open " << rst;
    return {};
  }
  const int c = GDALGetRasterXSize(ds), r = GDALGetRasterYSize(ds);
  std::vector<float> out(std::size_t(c) * std::size_t(r));
  GDALRasterBandH band = GDALGetRasterBand(ds, 1);
  if (GDALRasterIO(band, GF_Read, 0, 0, c, r, out.data(), c, r, GDT_Float32, 0, 0) != CE_None)
    ADD_FAILURE() << "GDAL cannot read " << rst;
  if (geoTransform) GDALGetGeoTransform(ds, geoTransform);
  GDALClose(ds);
  if (cols) *cols = c;
  if (rows) *rows = r;
  return out;
}

void RunTest::put(const std::string& name, const gis::Frame& f, const std::vector<float>& cells,
                  gis::DataType type) {
  gis::writeRaster(dir_ / name, f, type, cells);
}

void RunTest::runFails(const std::string& module, const std::string& line,
                       std::initializer_list<std::string> texts) {
  try {
    run(module, line);
    ADD_FAILURE() << module << " '" << line << "' did not fail";
  } catch (const gis::ModuleError& e) {
    for (const std::string& t : texts)
      EXPECT_NE(std::string(e.what()).find(t), std::string::npos)
          << "message '" << e.what() << "' lacks '" << t << "'";
  }
}

gis::Raster RunTest::get(const std::string& name) {
  // An output named in another case replaces the file under the name it was given.
  const fs::path file = base::resolveExisting((dir_ / name).string()).value_or(dir_ / name);
  gis::Raster r = gis::readRaster(file);
  int c = 0, rr = 0;
  double gt[6] = {};
  const auto g = gdalCells(file, &c, &rr, gt);
  EXPECT_EQ(c, r.frame().cols) << name;
  EXPECT_EQ(rr, r.frame().rows) << name;
  EXPECT_EQ(g, r.cells) << name << ": GDAL reads other cells";
  EXPECT_NEAR(gt[0], r.frame().minX, 1e-9 * (1 + std::abs(r.frame().minX))) << name;
  EXPECT_NEAR(gt[3], r.frame().maxY, 1e-9 * (1 + std::abs(r.frame().maxY))) << name;
  return r;
}

std::vector<std::string> RunTest::lines(const std::string& name) const {
  return base::readTextLines(dir_ / name);
}

}  // namespace algebra_test
