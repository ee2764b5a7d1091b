// The surface family through RunModule, with the command lines the callers send, in a temporary
// working folder; outputs read back with the engine's reader and with GDAL.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gdal.h>

#include "platform/base/files.hpp"
#include "platform/base/testing/tempdir.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/errors.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/values.hpp"
#include "platform/gis/vector.hpp"
#include "platform/gis/testing/gis_testing.hpp"
#include "platform/gis/testing/module_run.hpp"

namespace gis {
namespace {

namespace fs = std::filesystem;

class SurfaceRun : public gistest::ModuleRun {
 protected:
  void text(const std::string& name, const std::string& content) {
    testsupport::writeAll(dir_ / name, content);
  }
  static Frame frame(int cols, int rows, double cell) {
    return gistest::cellFrame(cols, rows, cell, 500000, 4600000);
  }
  void points(const std::string& name, const std::vector<std::array<double, 3>>& xyId) {
    std::vector<Feature> features;
    for (const auto& [x, y, id] : xyId) features.push_back({id, {{{x, y}}}});
    VectorDoc doc;
    doc.refSystem = "utm-30n";
    writeVector(dir_ / name, ObjectType::Point, features, doc);
  }
  // Cells as GDAL reads them (an independent reader of the files written).
  std::vector<float> gdalCells(const std::string& name, int& cols, int& rows) {
    GDALAllRegister();
    GDALDatasetH ds = GDALOpen((dir_ / name).c_str(), GA_ReadOnly);
    EXPECT_NE(ds, nullptr) << name;
    if (!ds) return {};
    cols = GDALGetRasterXSize(ds);
    rows = GDALGetRasterYSize(ds);
    std::vector<float> out(std::size_t(cols) * rows);
    EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, 0, cols, rows, out.data(), cols, rows, GDT_Float32, 0, 0),
              CE_None);
    GDALClose(ds);
    return out;
  }
};

TEST_F(SurfaceRun, InterpolWithTheCallersLines) {
  const Frame f = frame(10, 8, 100);
  points("~$~Vct_1.vct", {{f.centreX(2), f.centreY(3), 40}, {f.minX - 250, f.maxY + 80, 10}, {f.maxX - 30, f.minY + 20, 70}});
  // 2.103 writes "~$~Interpol.id$" and passes "~$~interpol.id$".
  text("~$~Interpol.id$", "500000\r\n501000\r\n4600000\r\n4600800\r\n");
  run("Interpol", "1*~$~Vct_1.vct*~$~f.rst*m*1*2*N*2*2*10*8*W*~$~interpol.id$", "sent from lcc");
  const Raster out = readRaster(dir_ / "~$~f.rst");
  EXPECT_EQ(out.doc.dataType, DataType::Real);
  EXPECT_EQ(out.doc.frame.cols, 10);
  EXPECT_EQ(out.doc.frame.rows, 8);
  EXPECT_EQ(out.doc.frame.refSystem, "utm-30n");
  EXPECT_EQ(out.doc.valueUnits, "m");
  EXPECT_EQ(out.doc.title, "sent from lcc");
  EXPECT_FLOAT_EQ(out.at(2, 3), 40);
  for (float v : out.cells) EXPECT_TRUE(v >= 10 && v <= 70);
  int cols = 0, rows = 0;
  const auto g = gdalCells("~$~f.rst", cols, rows);
  ASSERT_EQ(cols, 10);
  EXPECT_FLOAT_EQ(g[3 * 10 + 2], 40);  // top row first, as the file is read raw (7.105)

  // 6.108: model 2 with exponent 2, lower-case "w" and a ".txt" window.
  text("~$~WndPrm.txt", "500000\n501000\n4600000\n4600800");
  run("Interpol", "1*~$~Vct_1.vct*~$~SrfInt.rst*Population*2*2*N*2*2*10*8*w*~$~WndPrm.txt");
  const Raster gravity = readRaster(dir_ / "~$~SrfInt.rst");
  EXPECT_NE(gravity.at(5, 5), out.at(5, 5));

  // 7.104: folders written with "\", exponent "2.0", "Y".
  fs::create_directory(dir_ / "U14");
  points("U14/H07.vct", {{500100, 4600100, 3}, {500700, 4600600, 5}});
  text("~$~ExtCdr.txt", "500000\n501000\n4600000\n4600800\n");
  run("Interpol", "1*" + w() + "U14\\H07.vct*" + w() + "U14\\H07.rst*mm*1*2.0*Y*2*2*10*8*W*" + w() + "~$~ExtCdr.txt");
  EXPECT_TRUE(fs::exists(dir_ / "U14" / "H07.rst"));
  EXPECT_TRUE(fs::exists(dir_ / "U14" / "H07.rdc"));
}

TEST_F(SurfaceRun, InterpolRefusals) {
  points("p.vct", {{500100, 4600100, 3}});
  text("win.id$", "500000\n501000\n4600000\n4600800\n");
  text("inverted.id$", "501000\n500000\n4600000\n4600800\n");
  text("three.id$", "500000\n501000\n4600000\n");
  struct Case {
    std::string line, expected;
  };
  const Case cases[] = {
      {"1*p.vct*o.rst*m*1*2,5*N*2*2*10*8*W*win.id$", "Interpol: parameter 6 (distance exponent) '2,5'"},
      {"1*p.vct*o.rst*m*3*2*N*2*2*10*8*W*win.id$", "Interpol: parameter 5 (model) '3'"},
      {"1*p.vct*o.rst*m*1*SpeVlu*N*2*2*10*8*W*win.id$", "Interpol: parameter 6 (distance exponent) 'SpeVlu'"},
      {"1*p.vct*o.rst*m*1*2*N*2*2*10*8*W*inverted.id$", "inverted"},
      {"1*p.vct*o.rst*m*1*2*N*2*2*10*8*W*three.id$", "holds 3 numbers, expected 4"},
      {"1*p.vct*o.rst*m*1*2*N*2*2*10.5*8*W*win.id$", "Interpol: parameter 10 (columns) '10.5'"},
      {"1*missing.vct*o.rst*m*1*2*N*2*2*10*8*W*win.id$", "Interpol: parameter 2"},
      {"1*p.vct*o.rst*m*1*2*N*2*2*10*8*W", "Interpol: 12 parameters, expected 13"},
  };
  for (const auto& c : cases) {
    const std::string message = failure("Interpol", c.line);
    EXPECT_NE(message.find(c.expected), std::string::npos) << c.line << " -> " << message;
    EXPECT_FALSE(fs::exists(dir_ / "o.rst")) << c.line;
  }
}

TEST_F(SurfaceRun, TrendWithTheCallersLines) {
  const Frame f = frame(12, 10, 250);
  std::vector<float> cells(f.cellCount(), 0);
  const int stations[][2] = {{1, 1}, {10, 2}, {5, 8}, {3, 6}, {9, 9}, {7, 4}};
  for (auto [c, r] : stations) cells[std::size_t(r) * f.cols + c] = float(800 + 0.01 * (f.centreX(c) - f.minX) + 0.02 * (f.centreY(r) - f.minY));
  writeRaster(dir_ / "~$~0003_1.rst", f, DataType::Real, cells);
  run("Trend", "~$~0003_1.rst*~$~Spt*N*1", "sent from lcc");  // output without ".rst"
  const Raster out = readRaster(dir_ / "~$~Spt.rst");
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.cols; ++c)
      EXPECT_NEAR(out.at(c, r), 800 + 0.01 * (f.centreX(c) - f.minX) + 0.02 * (f.centreY(r) - f.minY), 1e-3);
  EXPECT_EQ(failure("Trend", "~$~0003_1.rst*~$~Spt2*N*4"), "Trend: order 4 needs at least 15 non-zero cells, found 6");
  EXPECT_FALSE(fs::exists(dir_ / "~$~Spt2.rst"));
  EXPECT_NE(failure("Trend", "~$~0003_1.rst*~$~Spt2*N*10").find("parameter 4 (order) '10'"), std::string::npos);
  EXPECT_NE(failure("Trend", "~$~0003_1.rst*~$~Spt2*Y*1").find("parameter 3"), std::string::npos);
}

TEST_F(SurfaceRun, SurfaceWithTheCallersLines) {
  const Frame f = frame(6, 5, 20);
  std::vector<float> dem(f.cellCount());
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.cols; ++c) dem[std::size_t(r) * f.cols + c] = float(100 + 0.1 * (f.centreY(r) - f.minY));
  writeRaster(dir_ / "dem.rst", f, DataType::Real, dem);
  run("Surface", "1*dem*~$~Slope.rst*#*p*1");
  run("Surface", "1*dem*~$~Pmedg.rst*#*d*1");
  run("Surface", "3*dem.rst*~$~Slp.rst*~$~Exp.rst*d");
  run("Surface", "4*dem*tmpHls.rst*180*45");
  const Raster pct = readRaster(dir_ / "~$~Slope.rst"), deg = readRaster(dir_ / "~$~Pmedg.rst");
  const Raster slp = readRaster(dir_ / "~$~Slp.rst"), asp = readRaster(dir_ / "~$~Exp.rst"), hls = readRaster(dir_ / "tmpHls.rst");
  EXPECT_NEAR(pct.at(2, 2), 10, 1e-4);
  EXPECT_NEAR(deg.at(2, 2), std::atan(0.1) * 180 / M_PI, 1e-4);
  EXPECT_NEAR(slp.at(2, 2), deg.at(2, 2), 1e-6);
  EXPECT_NEAR(asp.at(2, 2), 180, 1e-4);  // rising north: faces south
  const double s = std::atan(0.1);
  EXPECT_NEAR(hls.at(2, 2), std::cos(M_PI / 4 - s), 1e-5);
  EXPECT_EQ(pct.doc.dataType, DataType::Real);

  // 7.106 Helios sends its placeholders unfilled.
  EXPECT_NE(failure("Surface", "4*dem.rst*~$~Hls.rst*SunAzm*SunElv").find("Surface: parameter 4 (sun azimuth) 'SunAzm'"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "~$~Hls.rst"));
  EXPECT_NE(failure("Surface", "1*dem*o.rst*2*p*1").find("parameter 4"), std::string::npos);
  EXPECT_NE(failure("Surface", "2*dem*o.rst*#*p*1").find("parameter 1"), std::string::npos);
  EXPECT_NE(failure("Surface", "1*dem*o.rst*#*q*1").find("parameter 5"), std::string::npos);

  // 2.133: background 0 set through the documentation: those cells give 0 and do not pull
  // their neighbours' slopes.
  dem[std::size_t(2) * f.cols + 3] = 0;
  writeRaster(dir_ / "river.rst", f, DataType::Real, dem);
  RasterDoc doc = readRasterDoc(dir_ / "river.rdc");
  doc.flagValue = "0";
  doc.flagDefn = "background";
  writeRasterDoc(dir_ / "river.rdc", doc);
  run("Surface", "1*river.rst*~$~RvrSlp.rst*#*p*1");
  const Raster river = readRaster(dir_ / "~$~RvrSlp.rst");
  EXPECT_EQ(river.at(3, 2), 0);
  EXPECT_LT(river.at(2, 2), 20);  // a drop to 0 would give hundreds of percent
}

TEST_F(SurfaceRun, DistanceAndBuffer) {
  const Frame f = frame(5, 5, 30);
  std::vector<float> cells(25, 0);
  cells[12] = 1;
  writeRaster(dir_ / "hydro.rst", f, DataType::Integer, cells);
  run("Distance", "hydro.rst*" + w() + "~$~HdrDst.rst");
  const Raster d = readRaster(dir_ / "~$~HdrDst.rst");
  EXPECT_EQ(d.doc.dataType, DataType::Real);
  EXPECT_FLOAT_EQ(d.at(2, 2), 0);
  EXPECT_FLOAT_EQ(d.at(0, 0), float(std::hypot(60, 60)));
  EXPECT_FLOAT_EQ(d.at(4, 2), 60);

  run("Buffer", "hydro.rst*~$~BfrWnd.rst*1*1*0*31");
  const Raster b = readRaster(dir_ / "~$~BfrWnd.rst");
  EXPECT_EQ(b.doc.dataType, DataType::Integer);
  EXPECT_EQ(b.at(2, 2), 1);
  EXPECT_EQ(b.at(2, 1), 1);
  EXPECT_EQ(b.at(1, 1), 0);  // diagonal 42.4 > 31
  EXPECT_NE(failure("Buffer", "hydro.rst*x.rst*1*1*0*0").find("parameter 6 (width) '0'"), std::string::npos);

  writeRaster(dir_ / "empty.rst", f, DataType::Integer, std::vector<float>(25, 0));
  EXPECT_EQ(failure("Distance", "empty.rst*x.rst"), "Distance: no source cell (non-zero) in 'empty.rst'");
  run("Buffer", "empty.rst*~$~none.rst*1*1*0*31");
  EXPECT_EQ(readRaster(dir_ / "~$~none.rst").cells, std::vector<float>(25, 0));
}

TEST_F(SurfaceRun, MultiregWithTheCallersLine) {
  std::map<long long, double> alt, vol;
  for (int i = 1; i <= 9; ++i) {
    alt[i] = 200.0 * i + (i % 3) * 15;
    vol[i] = 412.5 + 0.35 * alt[i] + ((i % 2) ? 4 : -4);
  }
  writeValues(dir_ / "~$~Vlm_1_1.avl", alt);
  writeValues(dir_ / "~$~Vlm_1.avl", vol);
  text("~$~Reg1.id$", w() + "~$~Vlm_1_1.avl\r\n");
  run("MULTIREG", "1*" + w() + "~$~Reg1.id$*" + w() + "~$~Vlm_1.avl*~$~Reg_1.avl*~$~Reg1_1.avl");
  const auto lines = base::readTextLines(dir_ / "~$~Reg_1.txt");
  ASSERT_GE(lines.size(), 30u);
  const double intercept = std::stod(lines[28].substr(lines[28].size() - 30, 9));
  const double slope = std::stod(lines[29].substr(lines[29].size() - 30, 9));
  EXPECT_NEAR(slope, 0.35, 0.01);
  EXPECT_NEAR(intercept, 412.5, 10);
  const auto predicted = readValues(dir_ / "~$~Reg_1.avl");
  const auto residuals = readValues(dir_ / "~$~Reg1_1.avl");
  ASSERT_EQ(predicted.size(), 9u);
  for (int i = 1; i <= 9; ++i) EXPECT_NEAR(predicted.at(i) + residuals.at(i), vol[i], 1e-6);
  EXPECT_TRUE(fs::exists(dir_ / "~$~Reg_1.adc"));

  std::map<long long, double> flat = {{1, 5}, {2, 5}, {3, 5}, {4, 5}};
  writeValues(dir_ / "flat.avl", flat);
  text("flat.id$", "flat\n");
  EXPECT_NE(failure("MULTIREG", "1*flat.id$*~$~Vlm_1.avl*p.avl*r.avl").find("MULTIREG: singular design"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "p.avl"));
  text("two.id$", "two\n");
  writeValues(dir_ / "two.avl", {{1, 5}, {2, 7}});
  EXPECT_EQ(failure("MULTIREG", "1*two.id$*~$~Vlm_1.avl*p.avl*r.avl"), "MULTIREG: 2 observations, at least 3 needed for 1 variable");
  text("gone.id$", "nowhere.avl\n");
  EXPECT_NE(failure("MULTIREG", "1*gone.id$*~$~Vlm_1.avl*p.avl*r.avl").find("'nowhere.avl' not found"), std::string::npos);
}

}  // namespace
}  // namespace gis
