// Squares on flats: Flow leaves -1 where no neighbouring square is strictly lower; those squares of
// the filled surface take the direction across their flat to its exit, and every chain of K1
// reaches the outlet or a square beside the basin's edge.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cequeau/basin_grid.hpp"
#include "cequeau/physiography.hpp"
#include "cequeau/preprocess.hpp"
#include "cequeau/tests/drainage_chain.hpp"
#include "cequeau/tests/fixture.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/vector.hpp"

namespace {

namespace fs = std::filesystem;

// A grid of 9 x 5 squares: the border cut (outside), a flat of five whole squares in the middle
// row, at 10, between a higher square to the west and the exit to the east.
struct FlatCase {
  const char* what;
  float exitValue;      // the filled surface at column 7 of the middle row
  float exitDirection;  // what Flow gave there
  std::vector<float> expected;  // the middle row after, columns 1 to 7
};

TEST(FlatSquares, TakeTheDirectionAcrossTheFlatToItsExit) {
  gis::Frame f;
  f.cols = 9;
  f.rows = 5;
  f.minX = 0;
  f.maxX = 900;
  f.minY = 0;
  f.maxY = 500;
  const FlatCase cases[] = {
      // A lower whole square east of the flat, beside the cut border: Flow points the flat's last
      // square at it; the rest of the flat follows eastward; the exit itself keeps -1 (the Part's
      // stub, by the cut square).
      {"lower exit", 5, -1, {180, 90, 90, 90, 90, 90, -1}},
      // The flat reaches the square beside the cut border at its own level: it drains there.
      {"exit beside a cut square", 10, -1, {180, 90, 90, 90, 90, 90, -1}},
      // An exit with a direction of its own keeps it.
      {"exit draining south", 10, 180, {180, 90, 90, 90, 90, 90, 180}},
  };
  for (const FlatCase& c : cases) {
    std::vector<float> filled(f.cellCount(), -10000), cut(f.cellCount(), 1), flow(f.cellCount(), 360);
    for (int r = 1; r <= 3; ++r)
      for (int col = 1; col <= 7; ++col) {
        const std::size_t i = std::size_t(r) * 9 + std::size_t(col);
        cut[i] = 0;
        filled[i] = 30;
        flow[i] = r == 1 ? 180 : 360;  // rows above and below drain into the middle row
      }
    const std::size_t mid = 2 * 9;
    filled[mid + 1] = 30;
    flow[mid + 1] = 180;  // the higher square west of the flat (Flow gave it a direction)
    for (int col = 2; col <= 6; ++col) {
      filled[mid + std::size_t(col)] = 10;
      flow[mid + std::size_t(col)] = -1;
    }
    filled[mid + 7] = c.exitValue;
    flow[mid + 7] = c.exitDirection;
    if (c.exitValue < 10) flow[mid + 6] = 90;  // Flow finds the lower exit from the flat's last square
    const std::vector<float> cutBefore(flow.begin(), flow.begin() + 9);
    cequeau::resolveFlatSquares(f, filled, cut, flow);
    for (int col = 1; col <= 7; ++col)
      EXPECT_EQ(flow[mid + std::size_t(col)], c.expected[std::size_t(col - 1)]) << c.what << ", column " << col;
    EXPECT_EQ(std::vector<float>(flow.begin(), flow.begin() + 9), cutBefore) << c.what << ": cut squares unchanged";
    EXPECT_EQ(flow[9 + 3], 180) << c.what << ": Flow's directions kept";
  }
}

// An integer valley whose river runs level for 20 cells (five squares of 4 cells) before falling
// again to the station.
class IntegerValley : public cequeau_test::WorkFolder {
 protected:
  static float along(int r) { return float(r < 8 ? 39 - r : r <= 27 ? 31 : 58 - r); }
  gis::Frame frame() const {
    gis::Frame f;
    f.cols = 40;
    f.rows = 40;
    f.minX = 500000;
    f.maxX = 501000;
    f.minY = 4000000;
    f.maxY = 4001000;
    f.refSystem = "utm-31n";
    return f;
  }
  void SetUp() override {
    cequeau_test::WorkFolder::SetUp();
    const gis::Frame f = frame();
    std::vector<float> dem(f.cellCount()), cover(f.cellCount(), 2);
    for (int r = 0; r < 40; ++r)
      for (int c = 0; c < 40; ++c) dem[std::size_t(r) * 40 + c] = float(500 + 2 * std::abs(c - 20)) + along(r);
    gis::writeRaster(data() + "Alt.rst", f, gis::DataType::Integer, dem);
    gis::writeRaster(data() + "Ocp.rst", f, gis::DataType::Byte, cover);
    gis::VectorDoc doc;
    doc.refSystem = "utm-31n";
    gis::writeVector(data() + "EHd.vct", gis::ObjectType::Point, {{7, {{{f.centreX(20), f.centreY(34)}}}}}, doc);
    gis::writeVector(data() + "EMt.vct", gis::ObjectType::Point, {{3, {{{f.centreX(15), f.centreY(10)}}}}}, doc);
  }
};

// The chain from the elevation to CdrEnt through the commands, as the form runs them.
void runChain(const std::string& W, const std::string& data, const std::string& home, long long factor,
              double cellSide) {
  cequeau::PreprocessRequest pre;
  pre.workingFolder = W;
  pre.elevation = data + "Alt";
  pre.stations = data + "EHd";
  pre.basinEdit = "Cnc0x0x0.vct";
  const auto res = cequeau::preprocessBasin(pre);
  double x0, x1, y0, y1;
  gis::Engine::instance().GetVectorBounds(res.basin + ".vct", x0, x1, y0, y1);
  const auto g = cequeau::gridOrigin({x0, x1, y0, y1}, cellSide, factor);
  ASSERT_TRUE(g);
  cequeau::GridRequest gr;
  gr.workingFolder = W;
  gr.basin = res.basin;
  gr.subFolder = std::to_string(factor);
  gr.west = double(g->west);
  gr.east = g->east;
  gr.south = double(g->south);
  gr.north = g->north;
  gr.columns = int(g->columns);
  gr.rows = int(g->rows);
  gr.factor = factor;
  const auto grid = cequeau::buildGrid(gr);
  cequeau::FinalizeRequest fin;
  fin.files.workingFolder = W;
  fin.files.home = home;
  fin.files.basin = "CHAIN";
  fin.files.subFolder = gr.subFolder;
  fin.files.meteoStations = data + "EMt";
  fin.physiography.workingFolder = W;
  fin.physiography.basinId = "CHAIN";
  fin.physiography.subFolder = gr.subFolder;
  fin.physiography.grid = grid.grid;
  fin.physiography.basin = res.basin;
  fin.physiography.geometry = {double(g->west), double(g->south), g->side, 10, 10, factor, true};
  fin.physiography.east = g->east;
  fin.physiography.north = g->north;
  fin.physiography.columns = gr.columns;
  fin.physiography.rows = gr.rows;
  fin.elevation = data + "Alt";
  fin.workingElevation = res.workingElevation;
  fin.landCover = data + "Ocp";
  fin.stations = res.stations;
  cequeau::finalizeModel(fin);
}

TEST_F(IntegerValley, EveryChainReachesTheOutletOrTheBasinEdge) {
  runChain(W(), data(), home(), 4, 25);
  const auto squares = cequeau_test::readSquares(W() + "CdrEnt.mdb");
  const auto ends = cequeau_test::followChains(squares);
  ASSERT_GT(ends.whole, 20u);
  EXPECT_FALSE(ends.cycle);
  EXPECT_TRUE(ends.interiorEnds.empty()) << ends.interiorEnds.size() << " interior dead ends, first "
                                         << (ends.interiorEnds.empty() ? 0 : ends.interiorEnds.front()) << "; "
                                         << ends.endingInside << " of " << ends.squares << " squares end there";
  // The river squares along the level reach (column 20 of the elevation: the square column
  // holding it) drain south, square after square.
  const int riverColumn = 10 + int(std::floor((frame().centreX(20) - 499900) / 100));
  int southward = 0;
  for (const auto& [square, row] : squares)
    if (square / 100 == riverColumn && row.k1 == std::to_string(square - 1)) ++southward;
  EXPECT_GE(southward, 5);
}

}  // namespace
