// The hydrology modules through RunModule, with the command lines the callers send, in a temporary
// working folder; outputs read back with the engine's reader.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gis/engine.hpp"
#include "platform/gis/errors.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/testing/gis_testing.hpp"
#include "platform/gis/testing/module_run.hpp"

namespace gis {
namespace {

namespace fs = std::filesystem;

class HydrologyRun : public gistest::ModuleRun {
 protected:
  static Frame frame(int cols, int rows, double cell = 30) {
    return gistest::cellFrame(cols, rows, cell, 500000, 4600000);
  }
  void raster(const std::string& name, int cols, int rows, const std::vector<float>& cells,
              DataType type = DataType::Integer) {
    writeRaster(dir_ / name, frame(cols, rows), type, cells);
  }
  Raster read(const std::string& name) { return readRaster(dir_ / name); }
};

TEST_F(HydrologyRun, PitremovalFillsThePitAndKeepsTheType) {
  raster("dem.rst", 5, 5, {9, 9, 9, 9, 9,  9, 8, 8, 8, 9,  9, 8, 1, 8, 7,  9, 8, 8, 8, 9,  9, 9, 9, 9, 9});
  for (const char* name : {"pitremoval", "Pitremoval", "PitRemoval"}) {
    run(name, w() + "dem.rst*~$~Alt.rst");
    const Raster out = read("~$~Alt.rst");
    EXPECT_EQ(out.doc.dataType, DataType::Integer);
    EXPECT_EQ(out.at(2, 2), 8);
    EXPECT_EQ(out.doc.minValue, 7);
  }
  // A real DEM stays real, its fractions kept; names without ".rst" get it.
  raster("real.rst", 3, 3, {5.5f, 5.5f, 5.5f, 5.5f, 1.25f, 5.5f, 5.5f, 5.5f, 4.75f}, DataType::Real);
  run("pitremoval", "real*~$~AltPtr");
  const Raster out = read("~$~AltPtr.rst");
  EXPECT_EQ(out.doc.dataType, DataType::Real);
  EXPECT_EQ(out.at(1, 1), 4.75f);
}

TEST_F(HydrologyRun, PitremovalLetsTheCutSquaresDrainTheBasin) {
  // The drainage grid's line: -10000 on cut and outside squares, joined to the margin.
  constexpr float N = -10000;
  raster("~$~ZmnOutNeg.rst", 6, 5,
         {N, N, N, N, N, N,  N, 50, 40, 45, N, N,  N, 60, 30, 55, N, N,  N, 70, 65, 80, 90, N,  N, N, N, N, N, N});
  run("PitRemoval", w() + "~$~ZmnOutNeg.rst*" + w() + "~$~ZmnSinPit.rst");
  const Raster out = read("~$~ZmnSinPit.rst");
  const std::vector<float> expected = {N, N, N, N, N, N,  N, 50, 40, 45, N, N,  N, 60, 40, 55, N, N,
                                       N, 70, 65, 80, 90, N,  N, N, N, N, N, N};
  EXPECT_EQ(out.cells, expected);
}

TEST_F(HydrologyRun, FlowWritesAzimuthsAndMinusOne) {
  // Squares at 9999 around a small basin falling to the north-east corner square (1).
  raster("~$~Zmn9999.rst", 4, 3, {9999, 9999, 9999, 1,  9999, 5, 4, 9999,  9999, 6, 9999, 9999});
  run("Flow", w() + "~$~Zmn9999.rst*" + w() + "~$~Flj9999.rst*N*N");
  const Raster out = read("~$~Flj9999.rst");
  EXPECT_EQ(out.doc.dataType, DataType::Integer);
  // (1,1)=5: only 4 to the east is lower; (2,1)=4: the 1 to the north-east; (1,2)=6: 2 / sqrt 2
  // to the north-east beats 1 / 1 to the north. The walls drain into the basin; the corner 1 has
  // no lower neighbour: -1.
  EXPECT_EQ(out.at(1, 1), 90);
  EXPECT_EQ(out.at(2, 1), 45);
  EXPECT_EQ(out.at(1, 2), 45);
  EXPECT_EQ(out.at(3, 0), -1);
  EXPECT_EQ(out.at(0, 1), 90);  // 9999 beside 5: east
  for (float v : out.cells) EXPECT_TRUE(v == -1 || (v >= 45 && v <= 360 && std::fmod(v, 45) == 0)) << v;
  EXPECT_EQ(failure("Flow", "~$~Zmn9999.rst*x.rst*N*Y"), "Flow: parameter 4 (option) 'Y': expected one of N");
  EXPECT_EQ(failure("Flow", "~$~Zmn9999.rst*x.rst*N"), "Flow: 3 parameters, expected 4");
}

TEST_F(HydrologyRun, RunoffCountsEveryCellDrainingThroughTheOutlet) {
  // A flat of 5 in a rim of 9, outlet 4 on the east border: all 25 cells reach the outlet.
  raster("~$~AltPtr.rst", 5, 5, {9, 9, 9, 9, 9,  9, 5, 5, 5, 9,  9, 5, 5, 5, 4,  9, 5, 5, 5, 9,  9, 9, 9, 9, 9});
  for (const char* flag : {"n", "N", "y"}) {
    run("Runoff", std::string("~$~AltPtr.rst*~$~Rnf000.rst*") + flag + "*none*none*none*none");
    const Raster out = read("~$~Rnf000.rst");
    EXPECT_EQ(out.doc.dataType, DataType::Real);
    EXPECT_EQ(out.at(4, 2), 25);
    EXPECT_EQ(out.doc.maxValue, 25);  // what 2.132 reads as the outlet's count
    EXPECT_EQ(out.doc.minValue, 1);   // ridge cells count themselves
  }
  EXPECT_EQ(failure("Runoff", "~$~AltPtr.rst*a.rst*n*w.rst*none*none*none"),
            "Runoff: parameter 4 (option file) 'w.rst': expected one of none");
  EXPECT_FALSE(fs::exists(dir_ / "a.rst"));
}

TEST_F(HydrologyRun, WatershedLabelsNestedSeedsInBothLineForms) {
  // Rows drain west; seeds 7 and 40001 (above the integer range) on row 1.
  std::vector<float> dem(18), seeds(18, 0);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 6; ++c) dem[std::size_t(r) * 6 + c] = float(c);
  raster("~$~Alt.rst", 6, 3, dem);
  seeds[7] = 7;
  seeds[10] = 3;
  raster("~$~Pnt000.rst", 6, 3, seeds);
  run("watershed", "~$~Alt.rst*~$~WshALR.rst*n*~$~Pnt000.rst*n*n");
  const std::vector<float> expected = {0, 0, 0, 0, 0, 0,  0, 7, 7, 7, 3, 3,  0, 0, 0, 0, 0, 0};
  Raster out = read("~$~WshALR.rst");
  EXPECT_EQ(out.doc.dataType, DataType::Integer);
  EXPECT_EQ(out.cells, expected);

  seeds[10] = 40001;
  raster("~$~Ext.rst", 6, 3, seeds, DataType::Real);
  run("Watershed", w() + "~$~Alt.rst*" + w() + "basin.rst*N*" + w() + "~$~Ext.rst*N");
  out = read("basin.rst");
  EXPECT_EQ(out.doc.dataType, DataType::Real);  // widened, never wrapped
  EXPECT_EQ(out.at(5, 1), 40001);
  EXPECT_EQ(out.at(2, 1), 7);

  raster("small.rst", 5, 3, std::vector<float>(15, 1));
  EXPECT_NE(failure("watershed", "~$~Alt.rst*x.rst*n*small.rst*n*n").find("differs from"), std::string::npos);
}

TEST_F(HydrologyRun, WatershedLabelsEveryCellOfSeedsReadInSeveralBlocks) {
  // A plane falling south: every cell drains straight down its column (1 against 1 / sqrt 2 for the
  // diagonals), so each cell takes the seed at the foot of its column. More cells than one block
  // of the seeds' reading (2^20), integer seeds.
  const int cols = 1030, rows = 1030;
  std::vector<float> dem(std::size_t(cols) * rows), seeds(dem.size(), 0);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) dem[std::size_t(r) * cols + c] = float(rows - r);
  for (int c = 0; c < cols; ++c) seeds[std::size_t(rows - 1) * cols + c] = float(c % 300 + 1);
  raster("plane.rst", cols, rows, dem);
  raster("foot.rst", cols, rows, seeds);
  run("watershed", "plane.rst*basins.rst*n*foot.rst*n*n");
  const Raster out = read("basins.rst");
  std::size_t wrong = 0;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) wrong += out.at(c, r) != float(c % 300 + 1);
  EXPECT_EQ(wrong, 0u);
}

TEST_F(HydrologyRun, CostAndPathwayFindTheMainChannel) {
  // Friction 1 with a barrier (-1) in column 1 of rows 0 and 1; the outlet in the top-left corner.
  raster("~$~Rvr003.rst", 4, 3, {1, -1, 1, 1,  1, -1, 1, 1,  1, 1, 1, 1}, DataType::Real);
  raster("~$~Pnt000.rst", 4, 3, {1, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0});
  run("cost", "2*~$~Pnt000.rst*~$~Rvr003.rst*#*~$~Cost000.rst*1");
  const Raster cost = read("~$~Cost000.rst");
  EXPECT_EQ(cost.doc.dataType, DataType::Real);
  EXPECT_EQ(cost.at(1, 0), -1);
  EXPECT_FLOAT_EQ(cost.at(3, 0), float(1 + 3 * std::sqrt(2.0)));  // the farthest cell
  EXPECT_FLOAT_EQ(float(cost.doc.maxValue), float(1 + 3 * std::sqrt(2.0)));
  EXPECT_EQ(cost.doc.minValue, -1);

  raster("~$~Cost001.rst", 4, 3, {0, 0, 0, 1,  0, 0, 0, 0,  0, 0, 0, 0});
  run("Pathway", "~$~Cost000.rst*~$~Cost001.rst*~$~RvrPrn_1.rst*y*q");
  const Raster path = read("~$~RvrPrn_1.rst");
  EXPECT_EQ(path.doc.dataType, DataType::Integer);
  const std::vector<float> expected = {1, 0, 0, 1,  1, 0, 1, 0,  0, 1, 0, 0};
  EXPECT_EQ(path.cells, expected);
}

TEST_F(HydrologyRun, CostAndPathwayRefuseWhatTheyCannotDo) {
  raster("f.rst", 3, 1, {1, -1, 1}, DataType::Real);
  raster("s.rst", 3, 1, {1, 0, 0});
  raster("none.rst", 3, 1, {0, 0, 0});
  EXPECT_EQ(failure("Cost", "2*none.rst*f.rst*#*c.rst*1"),
            "Cost: parameter 2 (source raster) 'none.rst': no source cell (every cell is 0)");
  EXPECT_EQ(failure("Cost", "2*s.rst*f.rst*100*c.rst*1"),
            "Cost: parameter 4 (maximum cost) '100': expected # (no maximum)");
  EXPECT_EQ(failure("Cost", "3*s.rst*f.rst*#*c.rst*1"), "Cost: parameter 1 (option) '3': expected 2");
  EXPECT_FALSE(fs::exists(dir_ / "c.rst"));

  run("Cost", "2*s.rst*f.rst*#*c.rst*1");  // column 2 lies behind the barrier: -1
  raster("t.rst", 3, 1, {0, 0, 1});
  EXPECT_EQ(failure("Pathway", "c.rst*t.rst*p.rst*y*q"), "Pathway: target at column 2, row 0 is unreachable");
  EXPECT_EQ(failure("Pathway", "c.rst*none.rst*p.rst*y*q"),
            "Pathway: parameter 2 (target raster) 'none.rst': no target cell (every cell is 0)");
  EXPECT_FALSE(fs::exists(dir_ / "p.rst"));
}

}  // namespace
}  // namespace gis
