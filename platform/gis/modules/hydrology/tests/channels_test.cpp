// Channel deepening and point snapping: against the closed formula, brute-force searches that
// share no code with the functions, and the module chains the functions stand for.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gis/modules/hydrology/hydrology.hpp"
#include "platform/gis/modules/hydrology/tests/grids.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/testing/gis_testing.hpp"
#include "platform/gis/testing/module_run.hpp"

namespace gis {
namespace {

using hydrotest::at;

std::string text(double v) {
  std::ostringstream s;
  s.precision(17);
  s << v;
  return s.str();
}

// The lowering of every cell by the definition: the full depth on the channel cells (1 and
// above), the sloping band measured from the nearest non-zero cell centre over all cells.
std::vector<float> deepenedByBruteForce(const Frame& f, const std::vector<float>& dem, const std::vector<float>& hyd,
                                        double width, double depth) {
  const double h = width / 2;
  std::vector<float> out = dem;
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.cols; ++c) {
      double best = std::numeric_limits<double>::infinity();
      for (int rr = 0; rr < f.rows; ++rr)
        for (int cc = 0; cc < f.cols; ++cc)
          if (hyd[at(f, cc, rr)] != 0)
            best = std::min(best, std::hypot(f.centreX(cc) - f.centreX(c), f.centreY(rr) - f.centreY(r)));
      const float v = hyd[at(f, c, r)];
      if (v >= 1) out[at(f, c, r)] = float(dem[at(f, c, r)] - depth);
      else if (v == 0 && best < h) out[at(f, c, r)] = float(dem[at(f, c, r)] - depth * (1 - best / h));
    }
  return out;
}

TEST(DeepenChannels, LowersByTheDepthFallingToZeroAtHalfTheWidth) {
  // Cells of 25, width 150, depth 10: the channel column lowered by 10, a cell 25 away by
  // 10 x (1 - 25/75), 50 away by 10 x (1 - 50/75), 75 and beyond not at all. The channel holds
  // river classes 1 to 5.
  const Frame f = gistest::cellFrame(11, 3, 25, 500000, 4000000);
  std::vector<float> hyd(f.cellCount(), 0), dem(f.cellCount(), 100);
  for (int r = 0; r < 3; ++r) hyd[at(f, 5, r)] = float(1 + 2 * r);
  const std::size_t channels = hydro::deepenChannels(f, dem, hyd, 150, 10);
  EXPECT_EQ(channels, 3u);
  const struct { int offset; double lowering; } cases[] = {
      {0, 10}, {1, 10 * (1 - 25.0 / 75)}, {2, 10 * (1 - 50.0 / 75)}, {3, 0}, {4, 0}, {5, 0}};
  for (const auto& k : cases)
    for (int r = 0; r < 3; ++r)
      for (int side : {-1, 1}) {
        SCOPED_TRACE(testing::Message() << "offset " << k.offset << " row " << r << " side " << side);
        EXPECT_NEAR(dem[at(f, 5 + side * k.offset, r)], 100 - k.lowering, 1e-4);
      }
  EXPECT_NEAR(dem[at(f, 4, 0)], 100 - 6.6667, 1e-4);
}

TEST(DeepenChannels, NonZeroCellsBelowOneAreEdgesOfTheTrenchButNotLowered) {
  // One row of cells of 25, width 150 (h = 75), depth 10: a channel cell (3) at column 2 and
  // cells of 0.5 and -2 at columns 8 and 12. The trench is measured from every non-zero cell:
  // column 9 lies 25 from the 0.5 and is lowered by 10 x (1 - 25/75); column 10 lies 50 from both
  // the 0.5 and the -2; the two cells themselves stay, as does column 5 (75 from the channel).
  const Frame f = gistest::cellFrame(15, 1, 25);
  std::vector<float> hyd(15, 0), dem(15, 100);
  hyd[2] = 3;
  hyd[8] = 0.5f;
  hyd[12] = -2;
  EXPECT_EQ(hydro::deepenChannels(f, dem, hyd, 150, 10), 1u);
  const double a = 10 * (1 - 25.0 / 75), b = 10 * (1 - 50.0 / 75);
  const double lowering[15] = {b, a, 10, a, b, 0, b, a, 0, a, b, a, 0, a, b};
  for (int c = 0; c < 15; ++c) EXPECT_NEAR(dem[std::size_t(c)], 100 - lowering[c], 1e-4) << "column " << c;
}

TEST(DeepenChannels, MatchesTheDefinitionAcrossStripsAndOblongCells) {
  // More rows than one strip, so channels above and below a strip boundary reach across it;
  // cells 20 wide and 15 high, in feet (unit distance 0.3048).
  Frame f = gistest::frame(5, 1300, 0, 100, 0, 1300 * 15.0);
  f.unitDist = 0.3048;
  std::mt19937 gen(7);
  std::uniform_real_distribution<float> height(50, 60);
  std::vector<float> dem(f.cellCount()), hyd(f.cellCount(), 0);
  for (float& v : dem) v = height(gen);
  for (int r : {3, 505, 515, 520, 1100, 1299}) hyd[at(f, r % 5, r)] = 2;
  hyd[at(f, 2, 700)] = 0.9f;  // an edge of the trench, not a channel
  // The brute force measures in reference units: scale the frame for it instead of the distances.
  Frame scaled = f;
  scaled.maxX *= f.unitDist;
  scaled.maxY *= f.unitDist;
  scaled.unitDist = 1;
  const std::vector<float> expected = deepenedByBruteForce(scaled, dem, hyd, 40, 3);
  std::vector<float> got = dem;
  hydro::deepenChannels(f, got, hyd, 40, 3);
  int lowered = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    ASSERT_NEAR(got[i], expected[i], 1e-4) << "cell " << i;
    lowered += got[i] != dem[i];
  }
  EXPECT_GT(lowered, 6 * 5);  // the band reaches several rows around each channel cell
}

TEST(DeepenChannels, WithoutChannelsOrWidthAndBadArguments) {
  const Frame f = gistest::cellFrame(4, 4, 10);
  std::vector<float> dem(16, 5), hyd(16, 0);
  EXPECT_EQ(hydro::deepenChannels(f, dem, hyd, 100, 2), 0u);
  EXPECT_EQ(dem, std::vector<float>(16, 5));
  hyd[at(f, 1, 1)] = 1;
  EXPECT_EQ(hydro::deepenChannels(f, dem, hyd, 0, 2), 1u);  // width 0: the channel cell only
  EXPECT_EQ(dem[at(f, 1, 1)], 3);
  EXPECT_EQ(dem[at(f, 2, 1)], 5);
  EXPECT_THROW(hydro::deepenChannels(f, dem, hyd, 100, 0), std::invalid_argument);
  EXPECT_THROW(hydro::deepenChannels(f, dem, hyd, -1, 2), std::invalid_argument);
  EXPECT_THROW(hydro::deepenChannels(f, dem, hyd, std::nan(""), 2), std::invalid_argument);
}

class ChannelChains : public gistest::ModuleRun {
 protected:
  double docMax(const std::string& name) { return readRasterDoc(dir_ / name).maxValue; }
};

TEST_F(ChannelChains, DeepeningEqualsTheModuleChainCellByCell) {
  // The module chain of the deepening, line by line, on river classes 0 to 5.
  const Frame f = gistest::cellFrame(9, 8, 25, 300000, 5000000);
  std::vector<float> hyd(f.cellCount(), 0), dem(f.cellCount());
  for (int i = 0; i < 8; ++i) hyd[at(f, std::min(i, 6), i)] = float(1 + i % 5);
  // Non-zero cells that are no channels: the distance starts from them too. The chain would
  // lower them by their value x the depth (raise the -3); the function leaves them as they are.
  hyd[at(f, 8, 0)] = 0.5f;
  hyd[at(f, 0, 7)] = -3;
  for (std::size_t i = 0; i < dem.size(); ++i) dem[i] = 200 + float(i % 7) * 1.5f;
  writeRaster(dir_ / "hyd.rst", f, DataType::Real, hyd);
  writeRaster(dir_ / "alt.rst", f, DataType::Real, dem);
  const std::string W = w(), width = "150", depth = "10";
  const double hv = 150.0 / 2;
  const std::string h = text(hv), r = text(hv / 10);
  run("Reclass", "I*" + W + "hyd.rst*" + W + "~$~HdrRcl.rst*2*1*1*" + text(docMax("hyd.rdc") + 1) + "*-9999*1");
  run("Scalar", W + "~$~HdrRcl.rst*" + W + "~$~HdrDpt.rst*3*" + depth);
  run("Distance", W + "hyd.rst*" + W + "~$~HdrDst.rst");
  run("Reclass", "I*" + W + "~$~HdrDst.rst*" + W + "~$~HdrWdt1.rst*2*0*" + h + "*" +
                     text(docMax("~$~HdrDst.rdc") + 1) + "*-9999*2");
  run("Scalar", W + "~$~HdrWdt1.rst*" + W + "~$~HdrWdt2.rst*2*" + h);
  run("Scalar", W + "~$~HdrWdt2.rst*" + W + "~$~HdrWdt3.rst*3*-1");
  run("Reclass", "I*" + W + "~$~HdrWdt3.rst*" + W + "~$~HdrWdt4.rst*2*0*" + h + "*" +
                     text(docMax("~$~HdrWdt3.rdc") + 1) + "*-9999*2");
  run("Scalar", W + "~$~HdrWdt4.rst*" + W + "~$~HdrWdt5.rst*4*" + r);
  run("Overlay", "1*" + W + "~$~HdrWdt5.rst*" + W + "~$~HdrDpt.rst*" + W + "~$~HdrWdtDpt.rst");
  run("Overlay", "2*" + W + "alt.rst*" + W + "~$~HdrWdtDpt.rst*" + W + "AltMdf.rst");
  const Raster chain = readRaster(dir_ / "AltMdf.rst");
  std::vector<float> got = dem;
  hydro::deepenChannels(f, got, hyd, 150, 10);
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (hyd[i] != 0 && hyd[i] < 1) EXPECT_EQ(got[i], dem[i]) << "cell " << i;
    else EXPECT_NEAR(got[i], chain.cells[i], 1e-4) << "cell " << i;
  }
  EXPECT_LT(got[at(f, 7, 0)], dem[at(f, 7, 0)]);  // beside the 0.5, 25 from it
}

// The snapped cell by a search written from the definition: every cell of the raster whose
// column and row are within the radius of the point's cell, its weight from the centres'
// coordinates, each step kept as a 4-byte real, the first of the greatest (less the tolerance)
// in row order from the top.
hydro::SnappedPoint snappedByBruteForce(const Frame& f, const std::vector<float>& att, double x, double y,
                                        int radius, double tolerance) {
  hydro::SnappedPoint s;
  s.x = x;
  s.y = y;
  if (x < f.minX || x > f.maxX || y < f.minY || y > f.maxY) return s;
  int pc = -1, pr = -1;
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.cols; ++c)
      if (std::abs(f.centreX(c) - x) <= f.cellWidth() / 2 && std::abs(f.centreY(r) - y) <= f.cellHeight() / 2 &&
          pc < 0) {
        pc = c;
        pr = r;
      }
  std::vector<std::pair<int, float>> values;
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.cols; ++c) {
      if (std::abs(c - pc) > radius || std::abs(r - pr) > radius) continue;
      const float d = float(std::hypot(f.centreX(c) - f.centreX(pc), f.centreY(r) - f.centreY(pr)));
      const float inCells = float(double(d) / f.cellWidth());
      values.emplace_back(int(at(f, c, r)), float(double(att[at(f, c, r)]) / double(float(inCells + 1.0))));
    }
  double best = -1e300;
  for (const auto& v : values) best = std::max(best, double(v.second));
  for (const auto& v : values)
    if (double(v.second) >= best - tolerance) {
      s.status = hydro::SnappedPoint::Moved;
      s.col = v.first % f.cols;
      s.row = v.first / f.cols;
      s.x = f.centreX(s.col);
      s.y = f.centreY(s.row);
      break;
    }
  return s;
}

TEST(SnapToAttraction, AgreesWithABruteForceSearch) {
  const Frame f = gistest::cellFrame(23, 17, 25, 400000, 4500000);
  std::mt19937 gen(11);
  std::uniform_int_distribution<int> acc(1, 40);
  std::vector<float> att(f.cellCount());
  for (float& v : att) v = float(acc(gen));  // small whole values: many ties after weighting
  std::uniform_real_distribution<double> px(f.minX, f.maxX), py(f.minY, f.maxY);
  std::vector<hydro::PointXY> points;
  for (int i = 0; i < 300; ++i) points.push_back({px(gen), py(gen)});
  points.push_back({f.minX, f.minY});  // the corners
  points.push_back({f.maxX, f.maxY});
  for (int radius : {0, 1, 3, 30})
    for (double tol : {0.0, 0.00001, 0.5}) {
      const auto got = hydro::snapToAttraction(f, att, points, radius, tol);
      ASSERT_EQ(got.size(), points.size());
      for (std::size_t i = 0; i < points.size(); ++i) {
        const auto want = snappedByBruteForce(f, att, points[i].x, points[i].y, radius, tol);
        SCOPED_TRACE(testing::Message() << "point " << i << " radius " << radius << " tolerance " << tol);
        ASSERT_EQ(got[i].status, want.status);
        EXPECT_EQ(got[i].col, want.col);
        EXPECT_EQ(got[i].row, want.row);
        EXPECT_EQ(got[i].x, want.x);
        EXPECT_EQ(got[i].y, want.y);
      }
    }
}

TEST(SnapToAttraction, CornerWindowTiesOffRasterAndTolerance) {
  const Frame f = gistest::cellFrame(10, 10, 25, 1000, 2000);
  std::vector<float> att(f.cellCount(), 1);
  // A station in the south-west corner with radius 3: the window is 4 x 4 cells. A huge value just
  // outside it (4 columns east) is not seen; the largest inside wins.
  att[at(f, 4, 9)] = 1e6f;
  att[at(f, 3, 7)] = 50;  // distance sqrt(9 + 4) cells: 50 / 4.6056 = 10.86
  att[at(f, 1, 6)] = 30;  // distance sqrt(1 + 9): 30 / 4.1623 = 7.21
  hydro::PointXY corner{1001, 2001};
  auto s = hydro::snapToAttraction(f, att, {&corner, 1}, 3, 0)[0];
  ASSERT_EQ(s.status, hydro::SnappedPoint::Moved);
  EXPECT_EQ(s.col, 3);
  EXPECT_EQ(s.row, 7);
  EXPECT_DOUBLE_EQ(s.x, 1000 + 3.5 * 25);
  EXPECT_DOUBLE_EQ(s.y, 2000 + 2.5 * 25);

  // Ties: (col 5, row 3) and (col 3, row 5) are both sqrt(2) cells from the point at (4, 4): the
  // one of the upper row wins.
  std::vector<float> flat(f.cellCount(), 1);
  flat[at(f, 3, 5)] = 20;
  flat[at(f, 5, 3)] = 20;
  hydro::PointXY mid{f.centreX(4), f.centreY(4)};
  s = hydro::snapToAttraction(f, flat, {&mid, 1}, 2, 0)[0];
  EXPECT_EQ(s.col, 5);
  EXPECT_EQ(s.row, 3);
  // A value lower by less than the tolerance earlier in row order wins within the tolerance only.
  flat[at(f, 5, 3)] = 19.99999f;
  flat[at(f, 3, 5)] = 20;
  s = hydro::snapToAttraction(f, flat, {&mid, 1}, 2, 0)[0];
  EXPECT_EQ(s.row, 5);
  s = hydro::snapToAttraction(f, flat, {&mid, 1}, 2, 0.00001)[0];
  EXPECT_EQ(s.row, 3);

  // A point already on the best cell goes to that cell's centre; points off the raster or on a
  // window without any finite value keep their place.
  std::vector<float> nan(f.cellCount(), std::numeric_limits<float>::quiet_NaN());
  nan[at(f, 8, 1)] = 3;
  const std::vector<hydro::PointXY> pts = {{1000 + 8 * 25 + 3, 2000 + 8 * 25 + 20}, {999, 2100}, {1100, 2251},
                                           {1010, 2010}};
  const auto all = hydro::snapToAttraction(f, nan, pts, 1, 0);
  EXPECT_EQ(all[0].status, hydro::SnappedPoint::Moved);
  EXPECT_DOUBLE_EQ(all[0].x, 1000 + 8.5 * 25);
  EXPECT_DOUBLE_EQ(all[0].y, 2000 + 8.5 * 25);
  for (int i : {1, 2}) {
    EXPECT_EQ(all[i].status, hydro::SnappedPoint::OffGrid);
    EXPECT_EQ(all[i].x, pts[i].x);
    EXPECT_EQ(all[i].y, pts[i].y);
  }
  EXPECT_EQ(all[3].status, hydro::SnappedPoint::NoCandidate);
  EXPECT_EQ(all[3].x, 1010);
}

// Windows of 3 x 3 cells around the centre of a 7 x 7 raster whose cells outside the window hold
// 50. A window whose greatest weighted value is exactly 0 holds no attraction and the point keeps
// its place, whatever negative cells the window holds; any non-zero maximum moves it, with either
// tolerance.
TEST(SnapToAttraction, WindowsWithoutAttractionKeepThePoint) {
  const Frame f = gistest::cellFrame(7, 7, 10, 500, 800);
  const hydro::PointXY p{f.centreX(3) - 2, f.centreY(3) + 4};
  const struct {
    const char* what;
    float window[3][3];  // rows from the top, columns from the west
    bool moves;
    int col, row;
  } cases[] = {
      {"all zero", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, false, -1, -1},
      {"one small non-zero cell", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0.001f}}, true, 4, 4},
      // -1 / 2 at one cell from the point against -8 / 2 and -8 / 2.414 elsewhere.
      {"all negative", {{-8, -1, -8}, {-8, -8, -8}, {-8, -8, -8}}, true, 3, 2},
      {"maximum 0 with negative cells", {{-3, -3, 0}, {-3, -3, -3}, {-0.000001f, -3, -3}}, false, -1, -1},
  };
  for (const auto& c : cases)
    for (double tolerance : {0.0, 0.00001}) {
      SCOPED_TRACE(testing::Message() << c.what << ", tolerance " << tolerance);
      std::vector<float> att(f.cellCount(), 50);
      for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col) att[at(f, 2 + col, 2 + r)] = c.window[r][col];
      const auto s = hydro::snapToAttraction(f, att, {&p, 1}, 1, tolerance)[0];
      if (c.moves) {
        ASSERT_EQ(s.status, hydro::SnappedPoint::Moved);
        EXPECT_EQ(s.col, c.col);
        EXPECT_EQ(s.row, c.row);
        EXPECT_DOUBLE_EQ(s.x, 500 + (c.col + 0.5) * 10);
        EXPECT_DOUBLE_EQ(s.y, 800 + 70 - (c.row + 0.5) * 10);
      } else {
        EXPECT_EQ(s.status, hydro::SnappedPoint::NoCandidate);
        EXPECT_EQ(s.x, p.x);
        EXPECT_EQ(s.y, p.y);
      }
    }
}

// With overhang, a point off the raster moves when its window meets the raster, its distances
// counted from its own cell beyond the edge; a window that misses the raster keeps the point.
TEST(SnapToAttraction, OverhangingWindows) {
  const Frame f = gistest::cellFrame(10, 10, 25, 1000, 2000);
  std::vector<float> att(f.cellCount(), 1);
  att[at(f, 0, 4)] = 9;  // first column, row 4 from the top
  att[at(f, 1, 5)] = 10;
  // 60 m west of the raster is column -2 (truncated toward zero), row 5 from the top: with radius
  // 2 only column 0 is left; 9 / (sqrt(4 + 1) + 1) = 2.78 beats 1 / 3 elsewhere.
  const std::vector<hydro::PointXY> pts = {{940, 2000 + 4.5 * 25}, {940 - 25, 2000 + 4.5 * 25}, {1010, 1990}};
  const auto off = hydro::snapToAttraction(f, att, pts, 2, 0);
  for (const auto& s : off) EXPECT_EQ(s.status, hydro::SnappedPoint::OffGrid);
  const auto on = hydro::snapToAttraction(f, att, pts, 2, 0, true);
  ASSERT_EQ(on[0].status, hydro::SnappedPoint::Moved);
  EXPECT_EQ(on[0].col, 0);
  EXPECT_EQ(on[0].row, 4);
  EXPECT_EQ(on[1].status, hydro::SnappedPoint::OffGrid);  // column -3: the window ends at column -1
  EXPECT_EQ(on[1].x, 940 - 25);
  // 10 m south of the raster truncates to row 0 from the bottom: an ordinary window.
  EXPECT_EQ(on[2].status, hydro::SnappedPoint::Moved);
}

TEST_F(ChannelChains, SnappingWeightsEqualTheModuleChain) {
  // The chain's weighting on a clipped window: the station cell burnt into zeros, Distance,
  // divided by the cell side, plus one, the accumulation divided by it. The maximum of the
  // chain's raster is the cell the function picks.
  const Frame f = gistest::cellFrame(6, 5, 30, 700000, 100000);
  std::vector<float> att(f.cellCount());
  for (std::size_t i = 0; i < att.size(); ++i) att[i] = float((i * 37) % 23 + 1);
  att[at(f, 1, 4)] = 61;
  const int pc = 2, pr = 3;
  std::vector<float> station(f.cellCount(), 0);
  station[at(f, pc, pr)] = 1;
  writeRaster(dir_ / "~$~EH1Rnf.rst", f, DataType::Real, att);
  writeRaster(dir_ / "~$~EH1.rst", f, DataType::Integer, station);
  const std::string W = w();
  run("Distance", W + "~$~EH1.rst*" + W + "~$~EH1Dst.rst");
  run("Scalar", W + "~$~EH1Dst.rst*" + W + "~$~EH1Cld.rst*4*" + text(f.cellWidth()));
  run("Scalar", W + "~$~EH1Cld.rst*" + W + "~$~EH1Pnd.rst*1*1");
  run("Overlay", "42*" + W + "~$~EH1Rnf.rst*" + W + "~$~EH1Pnd.rst*" + W + "~$~EH1RnfPnd.rst");
  const Raster weighted = readRaster(dir_ / "~$~EH1RnfPnd.rst");
  std::size_t first = 0;
  for (std::size_t i = 0; i < weighted.cells.size(); ++i)
    if (weighted.cells[i] > weighted.cells[first]) first = i;
  hydro::PointXY p{f.centreX(pc) + 3, f.centreY(pr) - 3};
  const auto s = hydro::snapToAttraction(f, att, {&p, 1}, 10, 0)[0];
  ASSERT_EQ(s.status, hydro::SnappedPoint::Moved);
  EXPECT_EQ(at(f, s.col, s.row), first);
  EXPECT_EQ(s.col, 1);
  EXPECT_EQ(s.row, 4);
}

}  // namespace
}  // namespace gis
