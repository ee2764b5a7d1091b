// VctAssign's selection, XYZIDRIS's point text and Profile's samples.
#include <gtest/gtest.h>

#include "platform/gis/errors.hpp"
#include "vecgeom.hpp"

using gis::Feature;
using gis::Point2;
using namespace gis::vecops;
using vectest::frame;

TEST(VctAssign, KeepsListedFeaturesInOrderWithTheValueAsId) {
  const std::vector<Feature> in{{3, {{{1, 1}}}}, {0, {{{2, 2}}}}, {7, {{{3, 3}}}},
                                {3, {{{4, 4}}}}, {2.5, {{{5, 5}}}}, {9, {{{6, 6}}}}};
  // "0 ..." is listed but no feature has id 0 ... except the second one, which must match.
  const std::map<long long, double> values{{0, -1}, {3, 95.3}, {9, 12}, {2, 4}};
  auto out = assignIds(in, values);
  ASSERT_EQ(out.size(), 4u);
  const double ids[] = {95.3, -1, 95.3, 12};
  const double xs[] = {1, 2, 4, 6};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(out[k].id, ids[k]);
    EXPECT_EQ(out[k].parts[0][0].x, xs[k]);
  }
  EXPECT_TRUE(assignIds(in, {{100, 1}}).empty());
}

TEST(Xyz, LinesAreXYIdInFeatureOrder) {
  const std::vector<Feature> pts{{12, {{{456789.5, 4100000.25}}}}, {-3, {{{-71.12345678901234, 0.00001}}}}};
  EXPECT_EQ(xyzLines(pts),
            (std::vector<std::string>{"456789.5 4100000.25 12", "-71.1234567890123 1E-5 -3"}));
}

TEST(Xyz, ParsesAnyNumberTextAndSkipsEmptyLines) {
  auto pts = parseXyzLines({" 4.56789500000000E+0005  4.10000000000000E+0006  1.20000000000000E+0001",
                            "", "-71.500000 -33.250000 7 extra words", "  \t ", "1e3\t2e3\t12.0"},
                           "p.txt");
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_EQ(pts[0].parts[0][0].x, 456789.5);
  EXPECT_EQ(pts[0].parts[0][0].y, 4100000);
  EXPECT_EQ(pts[0].id, 12);
  EXPECT_EQ(pts[1].parts[0][0].x, -71.5);
  EXPECT_EQ(pts[1].id, 7);
  EXPECT_EQ(pts[2].parts[0][0].y, 2000);
  EXPECT_EQ(pts[2].id, 12);
  EXPECT_TRUE(parseXyzLines({}, "e.txt").empty());
}

TEST(Xyz, BadLinesNameTheLine) {
  const struct {
    std::vector<std::string> lines;
    const char* message;
  } cases[] = {
      {{"1 2 3", "4 5"}, "XYZIDRIS: 'p.txt' line 2: x, y and identifier expected"},
      {{"1 2 3.5"}, "XYZIDRIS: 'p.txt' line 1: identifier '3.5' is not a whole number"},
      {{"", "1,5 2 3"}, "XYZIDRIS: 'p.txt' line 2: coordinate '1,5' is not a number"},
  };
  for (const auto& c : cases) {
    try {
      parseXyzLines(c.lines, "p.txt");
      ADD_FAILURE() << c.message;
    } catch (const gis::ModuleError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(Profile, SamplesEveryCellWidthEveryVertexAndTheEnd) {
  // Cells 10 wide; values 1..4 left to right on the single row.
  const auto f = frame(4, 1, 0, 40, 0, 10);
  const std::vector<float> cells{1, 2, 3, 4};
  // From x = 5 to 35 with a vertex at 12: length 30.
  auto s = profileAlong({{5, 5}, {12, 5}, {35, 5}}, f, cells, "dem.rst");
  const std::vector<std::pair<double, double>> want{{0, 1}, {7, 2}, {10, 2}, {20, 3}, {30, 4}};
  ASSERT_EQ(s.size(), want.size());
  for (std::size_t k = 0; k < s.size(); ++k) {
    EXPECT_DOUBLE_EQ(s[k].distance, want[k].first) << k;
    EXPECT_EQ(s[k].value, want[k].second) << k;
  }
  auto text = profileText(s, "line.vct", "dem.rst", 1);
  ASSERT_EQ(text.size(), 4u + s.size());
  EXPECT_EQ(text[2], "5 points");
  EXPECT_EQ(text[4], "0 1");
  EXPECT_EQ(text.back(), "30 4");
}

TEST(Profile, DiagonalLineEndsAtItsLength) {
  const auto f = frame(3, 4, 0, 30, 0, 40);
  std::vector<float> cells(12);
  for (int k = 0; k < 12; ++k) cells[k] = float(k);
  auto s = profileAlong({{0, 40}, {30, 0}}, f, cells, "dem.rst");
  // Length 50, cell width 10: 0, 10, ..., 50.
  ASSERT_EQ(s.size(), 6u);
  EXPECT_DOUBLE_EQ(s.back().distance, 50);
  EXPECT_EQ(s.front().value, 0);   // top-left cell
  EXPECT_EQ(s.back().value, 11);   // bottom-right corner belongs to the last cell
  // (6, 32), (12, 24), (18, 16): cells (0, 0), (1, 1), (1, 2).
  EXPECT_EQ(s[1].value, 0);
  EXPECT_EQ(s[2].value, 4);
  EXPECT_EQ(s[3].value, 7);
}

TEST(Profile, PointOutsideTheRasterFails) {
  const auto f = frame(2, 1, 0, 20, 0, 10);
  try {
    profileAlong({{5, 5}, {25, 5}}, f, std::vector<float>{1, 2}, "dem.rst");
    FAIL();
  } catch (const gis::ModuleError& e) {
    EXPECT_STREQ(e.what(), "Profile: point at distance 20 lies outside 'dem.rst'");
  }
}
