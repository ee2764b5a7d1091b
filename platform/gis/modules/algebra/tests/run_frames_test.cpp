// Initial, Window, Expand, Pixel_location, Stretch, SstIdris and Metaupdte through RunModule.
#include <fstream>

#include "platform/base/files.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/errors.hpp"
#include "run_fixture.hpp"

using namespace algebra_test;
using gis::DataType;

namespace {

class RunFrames : public RunTest {};

TEST_F(RunFrames, InitialFromTemplateKeepsTheFrameExactly) {
  gis::Frame f = gridFrame(3, 2);
  f.minX = 500000.123456789;
  f.maxX = 500030.123456789;
  f.minY = 4649999.987654321;
  f.maxY = 4650019.987654321;
  f.refSystem = "utm-31n";
  put("tpl.rst", f, std::vector<float>(6, 1));
  run("Initial", "o.rst*2*1*0.7*1*tpl.rst");
  gis::Raster o = get("o.rst");
  EXPECT_EQ(o.cells, std::vector<float>(6, 0.7f));
  EXPECT_EQ(o.doc.dataType, DataType::Real);
  EXPECT_EQ(o.frame().minX, f.minX);
  EXPECT_EQ(o.frame().maxY, f.maxY);
  EXPECT_EQ(o.frame().refSystem, "utm-31n");
  EXPECT_EQ(o.doc.valueUnits, "unspecified");
  run("Initial", "o.rst*1*1*0*1*tpl.rst*");
  o = get("o.rst");
  EXPECT_EQ(o.doc.dataType, DataType::Integer);
  EXPECT_EQ(o.doc.valueUnits, "unspecified");
  run("Initial", "o.rst*1*1*3*1*tpl*m");
  EXPECT_EQ(get("o.rst").doc.valueUnits, "m");
  run("Initial", "o.rst*3*1*1*1*tpl.rst");
  EXPECT_EQ(get("o.rst").doc.dataType, DataType::Real);
  run("Initial", "o.rst*1*1*0.5*1*tpl.rst");  // a non-whole value widens to real
  EXPECT_EQ(get("o.rst").doc.dataType, DataType::Real);
}

TEST_F(RunFrames, InitialWithFrameInTheLine) {
  run("Initial", "g.rst*3*1*1*2*4*2*/some/georef/latlong.ref*deg*-10*10*30*40*1.0*undefined");
  const gis::Raster g = get("g.rst");
  EXPECT_EQ(g.frame().cols, 4);
  EXPECT_EQ(g.frame().rows, 2);
  EXPECT_EQ(g.frame().refSystem, "latlong");
  EXPECT_EQ(g.frame().refUnits, "deg");
  EXPECT_EQ(g.frame().minX, -10);
  EXPECT_EQ(g.frame().maxY, 40);
  EXPECT_EQ(g.doc.valueUnits, "undefined");
  EXPECT_EQ(g.cells, std::vector<float>(8, 1));
  runFails("Initial", "g.rst*4*1*1*1*g.rst", {"parameter 2", "data type must be 1, 2 or 3"});
  runFails("Initial", "g.rst*1*1*1*2*4*2*plane*m*10*-10*30*40*1*u", {"parameter 11"});
  runFails("Initial", "g.rst*1*1*1*2*4.5*2*plane*m*-10*10*30*40*1*u", {"parameter 6"});
  runFails("Initial", "g.rst*1*1*1*1*none.rst", {"parameter 6", "none.rst"});
  runFails("Initial", "g.rst*1*1*1*1*g.rst*m*x", {"8 parameters"});
}

TEST_F(RunFrames, WindowByCoordinatesAndTemplate) {
  std::vector<float> cells(100);
  for (int i = 0; i < 100; ++i) cells[std::size_t(i)] = float(i);
  put("big.rst", gridFrame(10, 10), cells, DataType::Integer);
  run("Window", "big.rst*w.rst*2*21*79*49.5*30.5*0");
  const gis::Raster w = get("w.rst");
  EXPECT_EQ(w.doc.dataType, DataType::Integer);
  EXPECT_EQ(w.frame().cols, 3);
  EXPECT_EQ(w.frame().rows, 5);
  EXPECT_EQ(w.frame().minX, 20);
  EXPECT_EQ(w.frame().maxY, 80);
  EXPECT_EQ(w.frame().minY, 30);
  EXPECT_EQ(w.cells[0], 22);
  EXPECT_EQ(w.cells.back(), 64);
  runFails("Window", "big.rst*w2.rst*2*200*80*300*30*0", {"lies outside"});
  // Template with its own origin and a margin beyond the input.
  put("tpl.rst", gridFrame(12, 12, -10, 10, -10), std::vector<float>(144, 0));
  run("Window", "big.rst*t.rst*3*tpl.rst");
  const gis::Raster t = get("t.rst");
  EXPECT_EQ(t.frame().minX, -10);
  EXPECT_EQ(t.frame().cols, 12);
  EXPECT_EQ(t.cells[0], 0);      // margin
  EXPECT_EQ(t.cells[13], 0);     // input row 0, column 0
  EXPECT_EQ(t.cells[12 * 10 + 10], 99);
}

TEST_F(RunFrames, ExpandKeepsBoundsAndType) {
  put("s.rst", gridFrame(2, 1, 0, 10), {1, 2}, DataType::Integer);
  run("Expand", "s.rst*e.rst*2");
  const gis::Raster e = get("e.rst");
  EXPECT_EQ(e.frame().cols, 4);
  EXPECT_EQ(e.frame().rows, 2);
  EXPECT_EQ(e.frame().maxX, 20);
  EXPECT_EQ(e.doc.dataType, DataType::Integer);
  EXPECT_EQ(e.cells, (std::vector<float>{1, 1, 2, 2, 1, 1, 2, 2}));
  runFails("Expand", "s.rst*e.rst*0", {"parameter 3 (factor) '0': factor must be at least 1"});
}

TEST_F(RunFrames, PixelLocationCentres) {
  put("g.rst", gridFrame(3, 2, 0.5, 1, 0.5), std::vector<float>(6, 0));
  run("Pixel_location", "g.rst*1*x.rst*y.rst");
  EXPECT_EQ(get("x.rst").cells, (std::vector<float>{1, 2, 3, 1, 2, 3}));
  EXPECT_EQ(get("y.rst").cells, (std::vector<float>{2, 2, 2, 1, 1, 1}));
  run("Pixel_location", "g.rst*3*phi.rst");
  EXPECT_EQ(get("phi.rst").cells, (std::vector<float>{2, 2, 2, 1, 1, 1}));
  runFails("Pixel_location", "g.rst*3*a.rst*b.rst", {"4 parameters"});
}

TEST_F(RunFrames, StretchToBytes) {
  std::vector<float> cells(101);
  for (int i = 0; i <= 100; ++i) cells[std::size_t(i)] = float(i) / 10;
  put("img.rst", gridFrame(101, 1), cells);
  run("Stretch", "img.rst*b.rst*3*1*5*N*0*255");
  const gis::Raster b = get("b.rst");
  EXPECT_EQ(b.doc.dataType, DataType::Byte);
  EXPECT_EQ(b.cells[5], 0);
  EXPECT_EQ(b.cells[50], 128);
  EXPECT_EQ(b.cells[95], 255);
  runFails("Stretch", "img.rst*b.rst*3*1*50*N*0*255", {"parameter 5"});
}

TEST_F(RunFrames, SstIdrisRowsBeforeColumns) {
  std::ofstream(path("q.asc")) << "1\r\n2\r\n3\r\n4\r\n1\r\n2\r\n";
  run("SstIdris", "q.asc*q.rst*1*2*3*plane*m*1*0*30*0*20");
  const gis::Raster q = get("q.rst");
  EXPECT_EQ(q.frame().rows, 2);
  EXPECT_EQ(q.frame().cols, 3);
  EXPECT_EQ(q.doc.dataType, DataType::Integer);
  EXPECT_EQ(q.cells, (std::vector<float>{1, 2, 3, 4, 1, 2}));
  runFails("SstIdris", "q.asc*q2.rst*1*3*3*plane*m*1*0*30*0*20", {"holds 6 values, 9 expected"});
}

TEST_F(RunFrames, MetaupdteRewritesOnlyTheFlagLines) {
  put("r1.rst", gridFrame(2, 1), {1, 2});
  put("r2.rst", gridFrame(2, 1), {3, 4});
  std::ofstream(path("grp.rgf")) << "2\r\nr1\r\nr2\r\n";
  const auto before = lines("r1.rdc");
  run("Metaupdte", "1*grp.rgf*21*0");
  run("Metaupdte", "1*grp*22*Background");
  for (const char* doc : {"r1.rdc", "r2.rdc"}) {
    const auto after = lines(doc);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
      if (before[i].starts_with("flag value")) {
        EXPECT_EQ(after[i], "flag value  : 0");
      } else if (before[i].starts_with("flag def")) {
        EXPECT_EQ(after[i], "flag def'n  : Background");
      } else if (std::string(doc) == "r1.rdc") {
        EXPECT_EQ(after[i], before[i]);
      }
    }
  }
  EXPECT_EQ(gis::Engine::instance().ReadRasterDocField(path("r2.rst").string(), 26), "Background");
  EXPECT_EQ(get("r1.rst").cells, (std::vector<float>{1, 2}));
  runFails("Metaupdte", "1*grp.rgf*23*0", {"parameter 3"});
  runFails("Metaupdte", "1*grp.rgf*22*sometimes", {"parameter 4"});
}

}  // namespace
