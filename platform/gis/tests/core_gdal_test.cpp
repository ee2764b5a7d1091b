// GDAL's RST driver as an independent reader of the rasters the engine writes.
#include <gdal.h>
#include <ogr_srs_api.h>
#include <gtest/gtest.h>

#include <cmath>

#include "core_util.hpp"
#include "platform/gis/raster.hpp"

namespace {

using namespace coretest;
using gis::DataType;

struct GdalHandle {
  GDALDatasetH h = nullptr;
  explicit GdalHandle(const fs::path& p) {
    GDALAllRegister();
    h = GDALOpenEx(p.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  }
  ~GdalHandle() {
    if (h) GDALClose(h);
  }
};

TEST(RasterGdalOracle, GdalReadsWhatWeWrite) {
  struct Case {
    DataType type;
    GDALDataType gdalType;
    std::vector<float> cells;  // 3 columns x 2 rows, top row first
  };
  const Case cases[] = {
      {DataType::Byte, GDT_Byte, {0, 1, 2, 128, 254, 255}},
      {DataType::Integer, GDT_Int16, {-32768, -1, 0, 1, 1000, 32767}},
      {DataType::Real, GDT_Float32, {0.1f, -2.5f, 3.4e38f, 123.456f, 0, -1e-20f}},
  };
  for (const auto& c : cases) {
    TempDir t;
    gis::Frame f;
    f.cols = 3;
    f.rows = 2;
    f.minX = 500000;
    f.maxX = 500090;
    f.minY = 2000000;
    f.maxY = 2000060;
    gis::writeRaster(t / "g.rst", f, c.type, c.cells);
    GdalHandle g(t / "g.rst");
    ASSERT_NE(g.h, nullptr) << gis::dataTypeWord(c.type);
    EXPECT_EQ(GDALGetRasterXSize(g.h), 3);
    EXPECT_EQ(GDALGetRasterYSize(g.h), 2);
    ASSERT_EQ(GDALGetRasterCount(g.h), 1);
    double gt[6];
    ASSERT_EQ(GDALGetGeoTransform(g.h, gt), CE_None);
    EXPECT_DOUBLE_EQ(gt[0], 500000);
    EXPECT_DOUBLE_EQ(gt[1], 30);
    EXPECT_DOUBLE_EQ(gt[3], 2000060);  // row 0 is the top
    EXPECT_DOUBLE_EQ(gt[5], -30);
    GDALRasterBandH band = GDALGetRasterBand(g.h, 1);
    EXPECT_EQ(GDALGetRasterDataType(band), c.gdalType);
    std::vector<float> got(6);
    ASSERT_EQ(GDALRasterIO(band, GF_Read, 0, 0, 3, 2, got.data(), 3, 2, GDT_Float32, 0, 0), CE_None);
    EXPECT_EQ(got, c.cells) << gis::dataTypeWord(c.type);
    // GDAL reads the extremes from the documentation.
    int ok = 0;
    double mx = GDALGetRasterMaximum(band, &ok);
    if (ok) {
      EXPECT_EQ(mx, double(*std::max_element(c.cells.begin(), c.cells.end())));
    }
  }
}

TEST(RasterGdalOracle, Rgb24IsThreeBandsRedGreenBlue) {
  TempDir t;
  gis::Frame f;
  f.cols = 2;
  f.rows = 1;
  f.maxX = 2;
  f.maxY = 1;
  const float cells[] = {float(0x102030), float(0xFF0080)};
  gis::writeRaster(t / "c.rst", f, DataType::Rgb24, cells);
  GdalHandle g(t / "c.rst");
  ASSERT_NE(g.h, nullptr);
  ASSERT_EQ(GDALGetRasterCount(g.h), 3);
  const unsigned char expected[3][2] = {{0x10, 0xFF}, {0x20, 0x00}, {0x30, 0x80}};  // R, G, B
  for (int b = 0; b < 3; ++b) {
    unsigned char row[2];
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(g.h, b + 1), GF_Read, 0, 0, 2, 1, row, 2, 1, GDT_Byte, 0, 0), CE_None);
    EXPECT_EQ(row[0], expected[b][0]) << "band " << b + 1;
    EXPECT_EQ(row[1], expected[b][1]) << "band " << b + 1;
  }
}

TEST(RasterGdalOracle, LatLongReferenceIsGeographic) {
  TempDir t;
  gis::Frame f;
  f.cols = 2;
  f.rows = 2;
  f.minX = -100;
  f.maxX = -99;
  f.minY = 19;
  f.maxY = 20;
  f.refSystem = "latlong";
  f.refUnits = "deg";
  const float cells[] = {1, 2, 3, 4};
  gis::writeRaster(t / "ll.rst", f, DataType::Integer, cells);
  GdalHandle g(t / "ll.rst");
  ASSERT_NE(g.h, nullptr);
  OGRSpatialReferenceH srs = GDALGetSpatialRef(g.h);
  ASSERT_NE(srs, nullptr);
  EXPECT_TRUE(OSRIsGeographic(srs));
}

// And our reader agrees with files that GDAL writes.
TEST(RasterGdalOracle, WeReadWhatGdalWrites) {
  TempDir t;
  GDALAllRegister();
  GDALDriverH drv = GDALGetDriverByName("RST");
  ASSERT_NE(drv, nullptr);
  fs::path p = t / "fromgdal.rst";
  GDALDatasetH ds = GDALCreate(drv, p.c_str(), 4, 3, 1, GDT_Float32, nullptr);
  ASSERT_NE(ds, nullptr);
  double gt[6] = {10, 2.5, 0, 50, 0, -2.5};
  GDALSetGeoTransform(ds, gt);
  std::vector<float> cells(12);
  for (int i = 0; i < 12; ++i) cells[i] = float(i) * 1.5f - 3;
  ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, 0, 4, 3, cells.data(), 4, 3, GDT_Float32, 0, 0),
            CE_None);
  GDALClose(ds);
  gis::Raster r = gis::readRaster(p);
  EXPECT_EQ(r.doc.dataType, DataType::Real);
  EXPECT_EQ(r.frame().cols, 4);
  EXPECT_EQ(r.frame().rows, 3);
  EXPECT_DOUBLE_EQ(r.frame().minX, 10);
  EXPECT_DOUBLE_EQ(r.frame().maxX, 20);
  EXPECT_DOUBLE_EQ(r.frame().minY, 42.5);
  EXPECT_DOUBLE_EQ(r.frame().maxY, 50);
  EXPECT_EQ(r.cells, cells);
}

}  // namespace
