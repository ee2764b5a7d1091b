// Extract, Assign, Area, Perim, Group and Disaggregate through RunModule.
#include <cmath>
#include <fstream>

#include "platform/gis/errors.hpp"
#include "run_fixture.hpp"

using namespace algebra_test;
using gis::DataType;

namespace {

class RunZones : public RunTest {
 protected:
  void SetUp() override {
    RunTest::SetUp();
    put("z.rst", gridFrame(4, 3), {0, 3, 3, 5, 0, 3, 5, 5, 0, 0, 5, 5}, DataType::Integer);
    put("v.rst", gridFrame(4, 3), {1, 2, 4, 6, 0, 0, 7, 1.5f, 9, 0, -2, 123.456f});
  }
};

TEST_F(RunZones, ExtractStatisticsFilesAndRecordCount) {
  struct Case {
    std::string stat;
    std::vector<std::string> lines;
  } cases[] = {
      {"1", {"0 0", "3 0", "5 -2"}},
      {"2", {"0 9", "3 4", "5 123.456"}},
      // The stored cell 123.456f is 123.45600128173828: total 135.95600128173828, mean / 5.
      {"3", {"0 10", "3 6", "5 135.956001281738"}},
      {"4", {"0 2.5", "3 2", "5 27.1912002563477"}},
  };
  for (const auto& c : cases) {
    run("Extract", "z.rst*v.rst*1*" + c.stat + "*out.avl");
    EXPECT_EQ(lines("out.avl"), c.lines) << "statistic " << c.stat;
    const auto adc = lines("out.adc");
    ASSERT_GE(adc.size(), 4u);
    EXPECT_EQ(adc[3], "records     : 3");
  }
}

TEST_F(RunZones, ExtractOverMoreCellsThanOneReadBlock) {
  // 300 x 300 cells (more than the values' read blocks, so that zone 4's rows cross a block's
  // end): zone = row / 50, value = column, stored as integer, byte, real and ascii. Each zone is
  // 50 rows of 0..299: total 50 x 44,850, mean 149.5.
  std::vector<float> zones(90000), values(90000);
  for (int r = 0; r < 300; ++r)
    for (int c = 0; c < 300; ++c) {
      zones[std::size_t(r) * 300 + c] = float(r / 50);
      values[std::size_t(r) * 300 + c] = float(c);
    }
  put("zz.rst", gridFrame(300, 300), zones, DataType::Integer);
  const struct {
    const char* stat;
    const char* value;
  } cases[] = {{"1", "0"}, {"2", "299"}, {"3", "2242500"}, {"4", "149.5"}};
  for (DataType t : {DataType::Integer, DataType::Real}) {
    put("vv.rst", gridFrame(300, 300), values, t);
    for (const auto& c : cases) {
      run("Extract", std::string("zz.rst*vv.rst*1*") + c.stat + "*out.avl");
      std::vector<std::string> expected;
      for (int z = 0; z < 6; ++z) expected.push_back(std::to_string(z) + " " + c.value);
      EXPECT_EQ(lines("out.avl"), expected) << "statistic " << c.stat;
    }
  }
  // Byte values and ascii values: the same zones, value = column / 2 (0..149).
  for (float& v : values) v = std::floor(v / 2);
  gis::WriteOptions ascii;
  ascii.ascii = true;
  gis::writeRaster(path("va.rst"), gridFrame(300, 300), DataType::Real, values, ascii);
  put("vb.rst", gridFrame(300, 300), values, DataType::Byte);
  for (const char* v : {"va.rst", "vb.rst"}) {
    run("Extract", std::string("zz.rst*") + v + "*1*3*out.avl");
    EXPECT_EQ(lines("out.avl").back(), "5 1117500") << v;  // 50 rows x 2 x (0 + ... + 149)
  }
}

TEST_F(RunZones, ExtractIdentifiersAndNoInventedBackground) {
  run("Extract", "z.rst*z.rst*1*1*ids");
  EXPECT_EQ(lines("ids.avl"), (std::vector<std::string>{"0 0", "3 3", "5 5"}));
  put("basin.rst", gridFrame(2, 2), {7, 7, 2, 7}, DataType::Integer);
  put("alt.rst", gridFrame(2, 2), {1, 2, 3, 4});
  run("Extract", "basin.rst*alt.rst*1*4*m.avl");
  EXPECT_EQ(lines("m.avl"), (std::vector<std::string>{"2 3", "7 2.33333333333333"}));
  EXPECT_EQ(lines("m.adc")[3], "records     : 2");
}

TEST_F(RunZones, ExtractRefusals) {
  put("other.rst", gridFrame(4, 3, 0, 20), std::vector<float>(12, 0));
  runFails("Extract", "z.rst*other.rst*1*4*o.avl", {"z.rst", "other.rst", "4x3"});
  runFails("Extract", "z.rst*v.rst*1*5*o.avl", {"parameter 4"});
  runFails("Extract", "z.rst*v.rst*2*4*o.avl", {"parameter 3"});
  runFails("Extract", "v.rst*z.rst*1*4*o.avl", {"parameter 1", "column 3, row 1", "not a whole number"});
  EXPECT_FALSE(fs::exists(path("o.avl")));
  EXPECT_FALSE(fs::exists(path("o.adc")));
}

TEST_F(RunZones, AssignValuesFileWithNullsAndUnlistedIds) {
  std::ofstream(path("vals.avl")) << "3.0000 12.5000\r\n5\r\n0 -1\r\n";
  run("Assign", "z.rst*a.rst*vals.avl");
  const gis::Raster a = get("a.rst");
  EXPECT_EQ(a.doc.dataType, DataType::Real);
  EXPECT_EQ(a.cells, (std::vector<float>{-1, 12.5f, 12.5f, 0, -1, 12.5f, 0, 0, -1, -1, 0, 0}));
  std::ofstream(path("empty.avl")) << "";
  run("Assign", "z.rst*a.rst*empty");
  EXPECT_EQ(get("a.rst").cells, std::vector<float>(12, 0));
  std::ofstream(path("bad.avl")) << "1 x\r\n";
  runFails("Assign", "z.rst*a2.rst*bad.avl", {"parameter 3"});
}

TEST_F(RunZones, AreaSquareKilometresAndCellCounts) {
  // 900 cells of 30 m in class 1, 100 of class 0.
  std::vector<float> cells(1000, 1);
  for (int i = 900; i < 1000; ++i) cells[std::size_t(i)] = 0;
  put("cls.rst", gridFrame(40, 25, 0, 30), cells, DataType::Integer);
  run("Area", "cls.rst*2*6*area.avl");
  EXPECT_EQ(lines("area.avl"), (std::vector<std::string>{"0 0.09", "1 0.81"}));
  EXPECT_EQ(lines("area.adc")[3], "records     : 2");
  run("Area", "z.rst*1*1*cnt.rst");
  EXPECT_EQ(get("cnt.rst").cells, (std::vector<float>{4, 3, 3, 5, 4, 3, 5, 5, 4, 4, 5, 5}));
  put("ft.rst", gridFrame(1, 1, 0, 1000, 0, "ft"), {1});
  run("Area", "ft.rst*2*6*ft.avl");
  EXPECT_EQ(lines("ft.avl"), (std::vector<std::string>{"1 0.09290304"}));
  put("deg.rst", gridFrame(2, 1, 0, 1, 0, "deg"), {1, 1});
  runFails("Area", "deg.rst*2*6*d.avl", {"reference units 'deg' cannot give km"});
  runFails("Area", "z.rst*2*5*d.avl", {"parameter 3"});
}

TEST_F(RunZones, PerimeterOfABlock) {
  const int n = 32;
  std::vector<float> cells(std::size_t(n * n), 0);
  for (int r = 1; r <= 30; ++r)
    for (int c = 1; c <= 30; ++c) cells[std::size_t(r * n + c)] = 1;
  put("blk.rst", gridFrame(n, n, 0, 30), cells, DataType::Integer);
  run("Perim", "blk.rst*2*4*p.avl");
  EXPECT_EQ(lines("p.avl"), (std::vector<std::string>{"0 7.44", "1 3.6"}));
  // Same classes in the same order as Area and Extract.
  run("Area", "blk.rst*2*6*a.avl");
  run("Extract", "blk.rst*blk.rst*1*1*e.avl");
  EXPECT_EQ(lines("a.avl").size(), 2u);
  EXPECT_EQ(lines("e.avl"), (std::vector<std::string>{"0 0", "1 1"}));
  runFails("Perim", "blk.rst*2*3*p.avl", {"parameter 3"});
}

TEST_F(RunZones, GroupPatches) {
  put("w.rst", gridFrame(4, 2), {3, 3, 0, 3, 0, 3, 0, 3}, DataType::Integer);
  run("Group", "w.rst*N*g.rst*1*0");
  const gis::Raster g = get("g.rst");
  EXPECT_EQ(g.doc.dataType, DataType::Integer);
  EXPECT_EQ(g.cells, (std::vector<float>{1, 1, 0, 2, 0, 1, 0, 2}));
  runFails("Group", "w.rst*X*g.rst*1*0", {"parameter 2"});
}

TEST_F(RunZones, DisaggregateConservesTotals) {
  put("ids.rst", gridFrame(3, 2), {1, 1, 1, 2, 2, 0});
  put("dns.rst", gridFrame(3, 2), {10, 10, 10, 5, 5, 99});
  put("w.rst", gridFrame(3, 2), {1, 2, 3, 0, 0, 4});
  run("Disaggregate", "ids.rst*dns.rst*w.rst*out.rst");
  EXPECT_EQ(get("out.rst").cells, (std::vector<float>{5, 10, 15, 5, 5, 0}));
  put("w2.rst", gridFrame(3, 3), std::vector<float>(9, 1));
  runFails("Disaggregate", "ids.rst*dns.rst*w2.rst*out.rst", {"w2.rst", "ids.rst"});
}

}  // namespace
