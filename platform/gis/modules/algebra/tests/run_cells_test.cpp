// Overlay, Scalar, Transform, Reclass and Convert (raster) through RunModule, outputs read back by
// our reader and by GDAL.
#include <cmath>
#include <fstream>
#include <numbers>

#include "platform/gis/engine.hpp"
#include "platform/gis/errors.hpp"
#include "run_fixture.hpp"

using namespace algebra_test;
using gis::DataType;

namespace {

class RunCells : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    put("a.rst", gridFrame(3, 2), {1, 2, 3, 4, 5, 0}, DataType::Integer);
    put("b.rst", gridFrame(3, 2), {4, 0, 2, 1, 0, 7}, DataType::Integer);
    put("r.rst", gridFrame(3, 2), {0.5f, -2, 8, 0, 3, 12.7f});
  }
};

TEST_F(RunCells, OverlayOperationsTypesAndZeroDivisors) {
  struct Case {
    std::string line;
    DataType type;
    std::vector<float> cells;
  } cases[] = {
      {"1*a.rst*b.rst*o.rst", DataType::Integer, {5, 2, 5, 5, 5, 7}},
      {"2*a*b*o", DataType::Integer, {-3, 2, 1, 3, 5, -7}},
      {"3*a.rst*b.rst*o.rst", DataType::Integer, {4, 0, 6, 4, 0, 0}},
      {"4*a.rst*b.rst*o.rst", DataType::Real, {0.25f, 0, 1.5f, 4, 0, 0}},
      {"41*a.rst*b.rst*o.rst", DataType::Real, {0.25f, 0, 1.5f, 4, 0, 0}},
      {"42*a.rst*b.rst*o.rst", DataType::Real, {0.25f, 0, 1.5f, 4, 0, 0}},
      {"6*a.rst*b.rst*o.rst", DataType::Real, {1, 1, 9, 4, 1, 0}},
      {"7*a.rst*b.rst*o.rst", DataType::Integer, {1, 2, 3, 4, 5, 7}},
      {"1*a.rst*r.rst*o.rst", DataType::Real, {1.5f, 0, 11, 4, 8, 12.7f}},
  };
  for (const auto& c : cases) {
    run("Overlay", c.line);
    const gis::Raster o = get("o.rst");
    EXPECT_EQ(o.doc.dataType, c.type) << c.line;
    EXPECT_EQ(o.cells, c.cells) << c.line;
  }
}

TEST_F(RunCells, OverlayWidensIntegerBeyondSixteenBits) {
  put("big.rst", gridFrame(1, 1), {20000}, DataType::Integer);
  run("overlay", "1*big.rst*big.rst*sum.rst");
  const gis::Raster o = get("sum.rst");
  EXPECT_EQ(o.doc.dataType, DataType::Real);
  EXPECT_EQ(o.cells, std::vector<float>{40000});
}

TEST_F(RunCells, OverlayOutputMayReplaceAnInput) {
  run("Overlay", "1*a.rst*b.rst*a.rst");
  EXPECT_EQ(get("a.rst").cells, (std::vector<float>{5, 2, 5, 5, 5, 7}));
  run("Overlay", "1*a.rst*b.rst*A.rst");
  EXPECT_EQ(get("a.rst").cells, (std::vector<float>{9, 2, 7, 6, 5, 14}));
}

TEST_F(RunCells, OverlayRefusals) {
  put("c.rst", gridFrame(3, 2, 5), {0, 0, 0, 0, 0, 0});
  runFails("Overlay", "1*a.rst*c.rst*o.rst", {"a.rst", "c.rst", "3x2"});
  EXPECT_FALSE(fs::exists(path("o.rst")));
  runFails("Overlay", "5*a.rst*b.rst*o.rst", {"parameter 1", "'5'"});
  runFails("Overlay", "1*a.rst*b.rst", {"3 parameters, expected 4"});
  runFails("Overlay", "1*a.rst*nothere.rst*o.rst", {"parameter 3", "nothere.rst"});
}

TEST_F(RunCells, ScalarOperationsAndTitle) {
  struct Case {
    std::string line;
    std::vector<float> cells;
  } cases[] = {
      {"a.rst*o.rst*1*300", {301, 302, 303, 304, 305, 300}},
      {"a.rst*o.rst*2*0.5", {0.5f, 1.5f, 2.5f, 3.5f, 4.5f, -0.5f}},
      {"a.rst*o.rst*3*-1", {-1, -2, -3, -4, -5, 0}},
      {"a.rst*o.rst*4*4", {0.25f, 0.5f, 0.75f, 1, 1.25f, 0}},
      {"a.rst*o.rst*5*2", {1, 4, 9, 16, 25, 0}},
      {"r.rst*o.rst*5*-1", {2, -0.5f, 0.125f, 0, 1.0f / 3, 1 / 12.7f}},
      {"r.rst*o.rst*5*0.5", {std::sqrt(0.5f), 0, std::sqrt(8.0f), 0, std::sqrt(3.0f), std::sqrt(12.7f)}},
      {"a.rst*o.rst*1*4.903E-9", {1, 2, 3, 4, 5, 4.903E-9f}},
  };
  for (const auto& c : cases) {
    run("SCALAR", c.line, "mm d\xC3\xAD" "a-1");
    const gis::Raster o = get("o.rst");
    EXPECT_EQ(o.doc.dataType, DataType::Real) << c.line;
    ASSERT_EQ(o.cells.size(), c.cells.size());
    for (std::size_t i = 0; i < c.cells.size(); ++i) EXPECT_FLOAT_EQ(o.cells[i], c.cells[i]) << c.line << " " << i;
    EXPECT_EQ(o.doc.title, "mm d\xC3\xAD" "a-1");
  }
  runFails("Scalar", "a.rst*o.rst*4*0", {"parameter 4", "division by zero"});
  runFails("Scalar", "a.rst*o.rst*3*2,5", {"parameter 4", "2,5"});
  runFails("Scalar", "a.rst*o.rst*6*2", {"parameter 3"});
}

TEST_F(RunCells, TransformChainDegreesSineReciprocal) {
  put("deg.rst", gridFrame(2, 2), {0, 30, 90, -90});
  run("Transform", "deg.rst*rad.rst*13");
  run("Transform", "rad.rst*sin.rst*7");
  run("Transform", "sin.rst*inv.rst*1");
  const auto inv = get("inv.rst").cells;
  EXPECT_EQ(inv[0], 0);  // 1 / sin 0 -> 0
  EXPECT_NEAR(inv[1], 2, 1e-6);
  EXPECT_NEAR(inv[2], 1, 1e-6);
  EXPECT_NEAR(inv[3], -1, 1e-6);
  put("x.rst", gridFrame(2, 1), {-1, 1.5f});
  run("Transform", "x.rst*s.rst*5");
  EXPECT_EQ(get("s.rst").cells, (std::vector<float>{0, std::sqrt(1.5f)}));
  run("Transform", "x.rst*s.rst*11");
  EXPECT_EQ(get("s.rst").cells, (std::vector<float>{float(std::numbers::pi), 0}));
  runFails("Transform", "x.rst*s.rst*2", {"parameter 3"});
}

TEST_F(RunCells, ReclassInlineLines) {
  put("z.rst", gridFrame(3, 2), {0, 1, 5, 999999, 2, 0}, DataType::Real);
  run("Reclass", "i*z.rst*m.rst*2*0*0*0*1*1*999999*-9999*1", "Study region");
  gis::Raster m = get("m.rst");
  EXPECT_EQ(m.cells, (std::vector<float>{0, 1, 1, 999999, 1, 0}));
  EXPECT_EQ(m.doc.dataType, DataType::Real);  // 999999 kept: wider than 16 bits
  EXPECT_EQ(m.doc.title, "Study region");
  run("reclass", "I*z.rst*m.rst*2*20000*0*0*-9999*1");
  m = get("m.rst");
  EXPECT_EQ(m.cells, (std::vector<float>{20000, 1, 5, 999999, 2, 20000}));
  // A -9999 bound is a bound; values below it keep theirs.
  put("d.rst", gridFrame(3, 1), {-10000, -3, 4});
  run("Reclass", "i*d.rst*m.rst*2*0*-9999*0*-9999*2");
  m = get("m.rst");
  EXPECT_EQ(m.cells, (std::vector<float>{-10000, 0, 4}));
  EXPECT_EQ(m.doc.dataType, DataType::Real);
  // Integer flag with integer results.
  run("Reclass", "i*a.rst*m.rst*2*1*1*1*0*2*9999*-9999*1");
  m = get("m.rst");
  EXPECT_EQ(m.doc.dataType, DataType::Integer);
  EXPECT_EQ(m.cells, (std::vector<float>{1, 0, 0, 0, 0, 0}));
}

TEST_F(RunCells, ReclassFromMaxToMaxReadBackFromTheDocumentation) {
  put("dist.rst", gridFrame(3, 1), {0, 0.3f, 123.456f});
  const std::string mx = gis::Engine::instance().ReadRasterDocField(path("dist.rst").string(), 14);
  run("Reclass", "i*dist.rst*m.rst*2*0*0*" + mx + "*1*" + mx + "*" + mx + "*-9999*1");
  EXPECT_EQ(get("m.rst").cells, (std::vector<float>{0, 0, 1}));
}

TEST_F(RunCells, ReclassClassFile) {
  std::ofstream(path("c.rcl")) << " 1.00000000000000E+0000  0.00000000000000E+0000  1.20000000000000E+0003\r\n"
                                  "\r\n"
                                  "2 1200 5000\r\n"
                                  "-9999\r\n"
                                  "7 0 99999\r\n";
  put("h.rst", gridFrame(4, 1), {0, 1199.5f, 1200, 6000});
  run("Reclass", "i*h.rst*k.rst*3*c.rcl*1");
  EXPECT_EQ(get("k.rst").cells, (std::vector<float>{1, 1, 2, 6000}));
  run("Reclass", "i*h.rst*k.rst*3*c*2");  // class file named without extension
  EXPECT_EQ(get("k.rst").doc.dataType, DataType::Real);
  std::ofstream(path("bad.rcl")) << "1 2\n";
  runFails("Reclass", "i*h.rst*k.rst*3*bad.rcl*1", {"parameter 5", "line 1"});
}

TEST_F(RunCells, ReclassRefusals) {
  runFails("Reclass", "x*a.rst*m.rst*2*0*0*1*-9999*1", {"parameter 1"});
  runFails("Reclass", "i*a.rst*m.rst*4*0*0*1*-9999*1", {"parameter 4"});
  runFails("Reclass", "i*a.rst*m.rst*2*0*0*1*1", {"-9999"});
  runFails("Reclass", "i*a.rst*m.rst*2*0*0*1*-9999*1*1", {"parameter 10"});
  runFails("Reclass", "i*a.rst*m.rst*2*0*0*1*-9999*3", {"parameter 9"});
  runFails("Reclass", "i*a.rst*m.rst*2*0*0*1*-9999", {"flag"});
  EXPECT_FALSE(fs::exists(path("m.rst")));
}

TEST_F(RunCells, ConvertRasterForms) {
  put("v.rst", gridFrame(4, 1), {12.7f, 2.5f, 3.5f, -0.5f});
  run("Convert", "1*v.rst*i.rst*1*2*2");
  gis::Raster i = get("i.rst");
  EXPECT_EQ(i.doc.dataType, DataType::Integer);
  EXPECT_EQ(i.cells, (std::vector<float>{13, 2, 4, 0}));
  run("Convert", "v.rst*k.rst*I*1*2*2");
  EXPECT_EQ(get("k.rst").cells, (std::vector<float>{13, 2, 4, 0}));
  run("Convert", "i.rst*r2.rst*I*2*2*2");
  EXPECT_EQ(get("r2.rst").doc.dataType, DataType::Real);
  run("Convert", "v.rst*same.rst*i*2*2*2");
  EXPECT_EQ(get("same.rst").cells, (std::vector<float>{12.7f, 2.5f, 3.5f, -0.5f}));
  // Text output: our reader reads it (GDAL's reader ignores the file type, so it is no oracle here).
  run("Convert", "1*v.rst*t.rst*2*1*2");
  const gis::Raster t = gis::readRaster(path("t.rst"));
  EXPECT_TRUE(t.doc.ascii);
  EXPECT_EQ(t.cells, (std::vector<float>{12.7f, 2.5f, 3.5f, -0.5f}));
  runFails("Convert", "1*v.rst*i.rst*3*2*2", {"parameter 4"});
  runFails("Convert", "1*v.rst*i.rst*1*2*1", {"parameter 6"});
}

}  // namespace
