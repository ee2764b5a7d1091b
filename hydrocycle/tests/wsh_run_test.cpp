// The watershed commands run through the real engine on hand-made elevation models whose
// watersheds, channels and measures are known by hand, and checked against published formulas.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "fixture.hpp"
#include <QPushButton>

#include "hydrocycle/tests/peer/both_sides_form.hpp"
#include "hydrocycle/wsh_command.hpp"
#include "platform/base/files.hpp"
#include "platform/base/testing/other_program.hpp"
#include "platform/gis/rgf.hpp"
#include "platform/gis/vector.hpp"
#include "platform/ui/testing.hpp"
#include "tools/demo_data/demo_data.hpp"

using namespace hydrocycle;
namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A V valley of 21 x 30 cells of 100 m draining south along column 10: every cell runs diagonally
// into the valley (a drop of 30 m over 141 m beats 20 m over 100 m), so the area upstream of the
// valley cell of row r is the cells (c, q) with q + |c - 10| <= r; the last row drains sideways,
// so the outlet of the last row takes the whole grid.
float vValley(int c, int r) { return float(1000 - 10 * r + 20 * std::abs(c - 10)); }
int upstreamOf(int c, int r, int row) { return row == 29 || r + std::abs(c - 10) <= row ? 1 : 0; }

}  // namespace

class WshRun : public hctest::WorkFolder {
 protected:
  gis::Frame valley = gistest::cellFrame(21, 30, 100);

  void outlets(const std::string& name, const std::vector<std::pair<long long, int>>& idRow) {
    std::vector<gis::Feature> features;
    for (const auto& [id, row] : idRow) features.push_back({double(id), {{{valley.centreX(10), valley.centreY(row)}}}});
    gis::VectorDoc doc;
    doc.objectType = gis::ObjectType::Point;
    gis::writeVector(dir / (name + ".vct"), gis::ObjectType::Point, features, doc);
  }
  void stream(const std::string& name) {
    gis::VectorDoc doc;
    doc.objectType = gis::ObjectType::Line;
    gis::writeVector(dir / (name + ".vct"), gis::ObjectType::Line,
                     {{1.0, {{{valley.centreX(10), 3000}, {valley.centreX(10), 0}}}}}, doc);
  }
  WshDlmRequest request(WshMethod method, const std::string& result) {
    WshDlmRequest r;
    r.workingFolder = w;
    r.dem = w + "mna.rst";
    r.outlets = w + "salidas.vct";
    r.stream = w + "rio.vct";
    r.method = method;
    r.result = result;
    r.display = false;
    return r;
  }
};

TEST_F(WshRun, AccumulativeMakesOneWatershedPerOutletAndTheGroup) {
  raster("mna", valley, vValley);
  outlets("salidas", {{4, 9}, {7, 19}, {9, 29}});
  RunWshDlm(request(WshMethod::Accumulative, "cu"));
  EXPECT_EQ(base::readTextLines(w + "cu.rgf"), (std::vector<std::string>{"3", "cu_4", "cu_7", "cu_9"}));
  for (const auto& [id, row] : std::vector<std::pair<int, int>>{{4, 9}, {7, 19}, {9, 29}}) {
    gis::Raster shed = gis::readRaster(dir / ("cu_" + std::to_string(id) + ".rst"));
    for (int r = 0; r < valley.rows; ++r)
      for (int c = 0; c < valley.cols; ++c)
        ASSERT_EQ(shed.cells[std::size_t(r) * 21 + c], float(id * upstreamOf(c, r, row))) << id << " " << c << "," << r;
    gis::Vector layer = gis::readVector(dir / ("cu_" + std::to_string(id) + ".vct"));
    ASSERT_EQ(layer.features.size(), 1u);
    EXPECT_EQ(layer.features[0].id, id);
  }
  for (const std::string& f : files()) EXPECT_NE(f.rfind("~$~", 0), 0u) << f;
}

TEST_F(WshRun, IndependentAndBothSidesCodeEachOutletsOwnArea) {
  raster("mna", valley, vValley);
  outlets("salidas", {{4, 9}, {7, 19}, {9, 29}});
  stream("rio");
  auto own = [](int c, int r) { return upstreamOf(c, r, 9) ? 4 : upstreamOf(c, r, 19) ? 7 : upstreamOf(c, r, 29) ? 9 : 0; };
  RunWshDlm(request(WshMethod::Independent, "ind"));
  gis::Raster ind = gis::readRaster(dir / "ind.rst");
  for (int r = 0; r < valley.rows; ++r)
    for (int c = 0; c < valley.cols; ++c) ASSERT_EQ(ind.cells[std::size_t(r) * 21 + c], float(own(c, r))) << c << "," << r;
  EXPECT_EQ(gis::readVector(dir / "ind.vct").features.size(), 3u);

  RunWshDlm(request(WshMethod::BothSides, "lados"));
  gis::Raster sides = gis::readRaster(dir / "lados.rst");
  for (int r = 0; r < valley.rows; ++r)
    for (int c = 0; c < valley.cols; ++c) {
      const int v = own(c, r);
      // West of the stream and the stream itself side 1, east side 2.
      const int want = v == 0 ? 0 : 10 * v + (c <= 10 ? 1 : 2);
      ASSERT_EQ(sides.cells[std::size_t(r) * 21 + c], float(want)) << c << "," << r;
    }
  EXPECT_TRUE(fs::exists(dir / "lados.vct"));
}

TEST_F(WshRun, BothSidesAboveTheIntegerRangeRewritesTheDisplayMinimum) {
  raster("mna", valley, vValley);
  outlets("salidas", {{4000, 9}, {4001, 29}});
  stream("rio");
  RunWshDlm(request(WshMethod::BothSides, "alto"));
  std::vector<std::string> rdc = base::readTextLines(w + "alto.rdc");
  ASSERT_GE(rdc.size(), 18u);
  EXPECT_EQ(rdc[17], "display min : 40000.0000000");
  EXPECT_FALSE(fs::exists(dir / "alto.vct"));
  gis::Raster sides = gis::readRaster(dir / "alto.rst");
  EXPECT_EQ(sides.cells[0 * 21 + 10], 40001.f);
  EXPECT_EQ(sides.cells[29 * 21 + 20], 40012.f);
}

TEST_F(WshRun, AnOutletVectorOfTextIsRefusedBeforeAnythingRuns) {
  raster("mna", valley, vValley);
  outlets("salidas", {{4, 9}});
  std::vector<std::string> vdc = base::readTextLines(w + "salidas.vdc");
  for (std::string& line : vdc)
    if (line.rfind("object type", 0) == 0) line = "object type : text";
  base::writeTextLines(w + "salidas.vdc", vdc);
  try {
    RunWshDlm(request(WshMethod::Independent, "x"));
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("salidas"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(dir / "~$~Alt.rst"));
}

// ---------------------------------------------------------------------------------------------

TEST(WshClasses, ClassBoundsAndCountOfTheCurve) {
  HypsoClasses a = hypsoClasses(1234.7, 2456.2, 30);
  EXPECT_EQ(a.bottom, 1200);
  EXPECT_EQ(a.top, 2500);
  EXPECT_EQ(a.count, 43);
  EXPECT_EQ(hypsoClasses(1000, 1400, 200).count, 2);  // T - B = 500: Round(2.5) = 2
  EXPECT_EQ(hypsoClasses(1250, 1300, 10).top, 1400);
  double rh = 0;
  ASSERT_TRUE(hypsoRatio({100, 25}, {1000, 1010}, rh));  // areas 3 and 1
  EXPECT_DOUBLE_EQ(rh, 1.0);
  EXPECT_FALSE(hypsoRatio({100}, {1000}, rh));
}

TEST(WshClasses, IncrementIsTheCellWidthRoundedToAWholeNumberOfAtLeastOne) {
  struct Case {
    double width;
    long long increment;
  };
  for (const Case& c : {Case{100, 100}, Case{30, 30}, Case{7.5, 8}, Case{12.5, 13}, Case{28.4, 28},
                        Case{0.000833333, 1}, Case{0.5, 1}, Case{1, 1}})
    EXPECT_EQ(elevationIncrement(c.width), c.increment) << c.width;
}

class WshPrmRun : public hctest::WorkFolder {
 protected:
  WshPrmRequest request(const std::string& dem, const std::string& region, const std::string& increment) {
    WshPrmRequest r;
    r.workingFolder = w;
    r.dem = w + dem + ".rst";
    r.regionKind = ".rst";
    r.regionFile = w + region + ".rst";
    r.regionFolder = w;
    r.increment = increment;
    r.collection = "param";
    r.channel = "cauce";
    r.curve = "curva";
    r.display = false;
    return r;
  }
  std::map<std::string, db::Value> row(const std::string& table, long long id) {
    db::Database d = db::open(dir / "param.mdb", db::Access::ReadOnly);
    db::Cursor c = d.query("SELECT * FROM " + db::quoteId(table) + " WHERE ClvRgn = ?1", {id});
    std::map<std::string, db::Value> out;
    if (c.next())
      for (int i = 0; i < c.columnCount(); ++i) out[c.columnName(i)] = c.value(i);
    return out;
  }
};

// A straight valley of 11 x 300 cells of 100 m falling 10 m per cell southward; the sides fall
// 50 m per cell toward it, so no side cell gathers enough flow to be a stream (D / 550 = 6).
TEST_F(WshPrmRun, StraightValleyGivesItsChannelAndConcentrationTimes) {
  auto f = gistest::cellFrame(11, 300, 100);
  raster("mna", f, [](int c, int r) { return float(100 + 10 * (299 - r) + 50 * std::abs(c - 5)); });
  raster("cuenca", f, [](int, int) { return 3.f; });
  WshPrmResult result = RunWshPrm(request("mna", "cuenca", "100"));
  EXPECT_EQ(result.ids, std::vector<std::string>{"3"});
  auto p = row("param", 3);
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(columns("param.mdb", "param"),
            (std::vector<std::string>{"ClvRgn", "A_km2", "P_km", "Em_m", "Pm_g", "Pm_p", "Kc", "Rci", "Rh", "Lc_km",
                                      "La_km", "Sh", "Emx_m", "Emn_m", "Sc_p", "Tc_Kirpich_h", "Tc_CHPW_h"}));
  const double L = 29.9, H = 2990;  // from the top cell centre to the outlet cell centre
  EXPECT_NEAR(*p["Lc_km"].number(), L, 0.1);
  EXPECT_NEAR(*p["La_km"].number(), L, 0.01);
  EXPECT_NEAR(*p["Sh"].number(), 1.0, 0.01);
  EXPECT_DOUBLE_EQ(*p["Emx_m"].number(), 3090);
  EXPECT_DOUBLE_EQ(*p["Emn_m"].number(), 100);
  // The channel's own gradient, 10 %; its two end cells see themselves beyond the grid's edge, so
  // they get half of it: (298 x 10 + 2 x 5) / 300.
  EXPECT_NEAR(*p["Sc_p"].number(), (298 * 10 + 2 * 5) / 300.0, 0.005);
  EXPECT_DOUBLE_EQ(*p["A_km2"].number(), 33);
  EXPECT_DOUBLE_EQ(*p["P_km"].number(), 62.2);
  // Kirpich (1940): tc [min] = 0.0078 L^0.77 S^-0.385, L in feet, S in m/m.
  const double feet = L * 1000 / 0.3048;
  const double kirpich = 0.0078 * std::pow(feet, 0.77) * std::pow(H / (L * 1000), -0.385) / 60;
  EXPECT_NEAR(*p["Tc_Kirpich_h"].number(), kirpich, 0.02 * kirpich);
  // California Culverts Practice: tc [h] = (0.87 L^3 / H)^0.385, L in km, H in m.
  const double chpw = std::pow(0.87 * L * L * L / H, 0.385);
  EXPECT_NEAR(*p["Tc_CHPW_h"].number(), chpw, 0.01);
  for (const char* out : {"cauce_3.vct", "cauce_3.bmp", "curva_3.bmp", "param.vct", "param.vlx", "param.mdb"})
    EXPECT_TRUE(fs::exists(dir / out)) << out;
  gis::Vector channel = gis::readVector(dir / "cauce_3.vct");
  ASSERT_EQ(channel.features.size(), 1u);
  const auto& line = channel.features[0].parts[0];
  EXPECT_DOUBLE_EQ(line.front().y, f.centreY(0));  // from the source down to the outlet
  EXPECT_DOUBLE_EQ(line.back().y, f.centreY(299));
  for (const std::string& name : files()) EXPECT_NE(name.rfind("~$~", 0), 0u) << name;
}

// A square of 100 x 100 cells of 100 m inside a frame of background, on a plane rising 10 % to
// the north: A 100 km², P 40 km, Kc = 0.282 x 40 / 10, Rci = 4 pi 100 / 1600, slope 10 % and
// atan(0.1) in degrees, mean elevation the plane's mean over the square.
TEST_F(WshPrmRun, SquareWatershedMeasuresAndTheWorkedTimes) {
  auto f = gistest::cellFrame(104, 104, 100);
  raster("mna", f, [&](int, int r) { return float(0.1 * f.centreY(r)); });
  raster("cuenca", f, [](int c, int r) { return c >= 2 && c < 102 && r >= 2 && r < 102 ? 5.f : 0.f; });
  RunWshPrm(request("mna", "cuenca", "100"));
  auto p = row("param", 5);
  ASSERT_FALSE(p.empty());
  EXPECT_DOUBLE_EQ(*p["A_km2"].number(), 100);
  EXPECT_DOUBLE_EQ(*p["P_km"].number(), 40);
  EXPECT_DOUBLE_EQ(*p["Kc"].number(), 1.13);
  EXPECT_DOUBLE_EQ(*p["Rci"].number(), 0.79);
  EXPECT_DOUBLE_EQ(*p["Pm_p"].number(), 10);
  EXPECT_NEAR(*p["Pm_g"].number(), std::atan(0.1) * 180 / kPi, 0.005);
  EXPECT_NEAR(*p["Em_m"].number(), 0.1 * (200 + 10200) / 2, 0.005);
  // The Part's worked case through the same statement: Lc 10 km, a drop of 200 m.
  db::Database d = db::open(dir / "param.mdb");
  d.exec("CREATE TABLE \"Tmp_Rvr\" (\"Lc_km\" DOUBLE, \"Emx_m\" DOUBLE, \"Emn_m\" DOUBLE)");
  d.exec("INSERT INTO \"Tmp_Rvr\" VALUES (10, 1200, 1000)");
  auto tc = d.query(
      "SELECT Round(0.066 * Pow(\"Tmp_Rvr\".\"Lc_km\" / Sqr((\"Tmp_Rvr\".\"Emx_m\" - \"Tmp_Rvr\".\"Emn_m\") / "
      "(\"Tmp_Rvr\".\"Lc_km\" * 1000)), 0.77), 2), Round(Pow((0.8708 * Pow(\"Tmp_Rvr\".\"Lc_km\", 3)) / "
      "(\"Tmp_Rvr\".\"Emx_m\" - \"Tmp_Rvr\".\"Emn_m\"), 0.385), 2) FROM \"Tmp_Rvr\"");
  ASSERT_TRUE(tc.next());
  EXPECT_DOUBLE_EQ(*tc.value(0).number(), 1.75);
  EXPECT_DOUBLE_EQ(*tc.value(1).number(), 1.76);
  // The same case by Kirpich's feet-minute form and the culverts formula with 0.87.
  const double feet = 10000 / 0.3048;
  EXPECT_NEAR(0.0078 * std::pow(feet, 0.77) * std::pow(0.02, -0.385) / 60, 1.759, 0.001);
  EXPECT_NEAR(std::pow(0.87 * 1000 / 200, 0.385), 1.761, 0.001);
}

// Three watersheds of 300 x 300 cells of 10 m side by side: a tilted plane, a cone and a conical
// bowl. Strahler's integral gives HI = 1/2, 1/3 and 2/3, so Rh = (1 - HI) / HI = 1, 2 and 1/2.
TEST_F(WshPrmRun, HypsometricRatioFollowsStrahlersIntegral) {
  auto f = gistest::cellFrame(900, 300, 10);
  auto rho = [&](int c, int r) {
    const double x = (c % 300 + 0.5) * 10 - 1500, y = (r + 0.5) * 10 - 1500;
    return std::hypot(x, y) / 1500;
  };
  raster("mna", f, [&](int c, int r) {
    if (c < 300) return float(1000 + 1000 * (299.5 - r) / 300);
    if (c < 600) return float(1000 + 1000 * (1 - rho(c, r)));
    return float(1000 + 1000 * rho(c, r));
  });
  raster("cuenca", f, [&](int c, int r) {
    if (c < 300) return 1.f;
    return rho(c, r) < 1 ? float(c < 600 ? 2 : 3) : 0.f;
  });
  RunWshPrm(request("mna", "cuenca", "10"));
  EXPECT_NEAR(*row("param", 1)["Rh"].number(), 1.0, 0.02);
  EXPECT_NEAR(*row("param", 2)["Rh"].number(), 2.0, 0.05);
  EXPECT_NEAR(*row("param", 3)["Rh"].number(), 0.5, 0.02);
  // The plane's table: 100 classes of 10 m from 1000, each a hundredth of the area.
  auto table = rows("param.mdb", "Xcurva_1");
  ASSERT_EQ(table.size(), 100u);
  EXPECT_EQ(table[0][0].toText(), "1000");
  EXPECT_NEAR(*table[0][3].number(), 1, 0.01);
  EXPECT_NEAR(*table[0][4].number(), 100, 0.01);
}

// ---------------------------------------------------------------------------------------------
// The demo folder as a new user meets it: its three sub-basins delimited from their outlets, then
// their parameters from the group that the delimitation made.


class WshDemo : public hctest::WorkFolder {};

TEST_F(WshDemo, SubBasinsFromTheirOutletsAndTheirParameters) {
  demo::writeDemoFolder(dir);
  WshDlmRequest d;
  d.workingFolder = w;
  d.dem = w + "dem.rst";
  d.outlets = w + "salidas.vct";
  d.stream = w + "rio.vct";
  d.method = WshMethod::Independent;
  d.result = "subcuencas";
  d.display = false;
  RunWshDlm(d);
  // The same outlets on the same filled model: the demo's own sub-basins.
  EXPECT_EQ(gis::readRaster(dir / "subcuencas.rst").cells, gis::readRaster(dir / "zonas.rst").cells);
  d.method = WshMethod::Accumulative;
  d.result = "cu";
  RunWshDlm(d);
  EXPECT_EQ(base::readTextLines(w + "cu.rgf"), (std::vector<std::string>{"3", "cu_1", "cu_2", "cu_3"}));
  d.method = WshMethod::BothSides;
  d.result = "lados";
  RunWshDlm(d);
  gis::Raster sides = gis::readRaster(dir / "lados.rst");
  std::set<float> codes(sides.cells.begin(), sides.cells.end());
  EXPECT_TRUE(codes.count(31) && codes.count(32)) << "the main stream splits the lower valley";

  WshPrmRequest p;
  p.workingFolder = w;
  p.dem = w + "dem.rst";
  p.regionKind = ".rgf";
  p.regionFile = w + "cu.rgf";
  p.regionFolder = w;
  p.increment = "100";
  p.collection = "parametros";
  p.channel = "cauce";
  p.curve = "curva";
  p.display = false;
  WshPrmResult result = RunWshPrm(p);
  EXPECT_EQ(result.ids, (std::vector<std::string>{"1", "2", "3"}));
  auto table = rows("parametros.mdb", "parametros");
  ASSERT_EQ(table.size(), 3u);
  // Nested watersheds: each one holds the ones above it; the whole basin drains the most.
  EXPECT_GT(*table[2][1].number(), *table[0][1].number() + *table[1][1].number());
  for (const auto& row : table)
    for (std::size_t c = 1; c < row.size(); ++c) EXPECT_TRUE(row[c].number().has_value()) << c;
  for (const char* out : {"X_curva_1", "X_curva_3"}) EXPECT_FALSE(rows("parametros.mdb", out).empty()) << out;
  gis::Vector polygons = gis::readVector(dir / "parametros.vct");
  EXPECT_GE(polygons.features.size(), 3u);
}

TEST_F(WshRun, BothSidesCodesAWatershedTheStreamDoesNotSplitWithZero) {
  raster("mna", valley, vValley);
  outlets("salidas", {{4, 9}, {7, 19}, {9, 29}});
  // The stream runs only from row 15 down: it misses watershed 4, cuts into 7 without splitting it,
  // and splits 9 into its west and east sides.
  gis::VectorDoc doc;
  doc.objectType = gis::ObjectType::Line;
  gis::writeVector(dir / "rio.vct", gis::ObjectType::Line,
                   {{1.0, {{{valley.centreX(10), valley.centreY(15)}, {valley.centreX(10), 0}}}}}, doc);
  RunWshDlm(request(WshMethod::BothSides, "lados"));
  gis::Raster sides = gis::readRaster(dir / "lados.rst");
  for (int r = 0; r < valley.rows; ++r)
    for (int c = 0; c < valley.cols; ++c) {
      const int want = upstreamOf(c, r, 9)    ? 40
                       : upstreamOf(c, r, 19) ? 70
                                              : (c <= 10 ? 91 : 92);
      ASSERT_EQ(sides.cells[std::size_t(r) * 21 + c], float(want)) << c << "," << r;
    }
}

// A watershed of one cell beside a large one: its curve has one class row and its channel no
// length, so its ratio, sinuosity and concentration times are Null while its row stays; an older
// table of the collection's name is replaced and the database's other tables kept.
TEST_F(WshPrmRun, UndefinedMeasuresAreNullAndTheOldTableIsReplaced) {
  auto f = gistest::cellFrame(11, 300, 100);
  raster("mna", f, [](int c, int r) { return float(100 + 10 * (299 - r) + 50 * std::abs(c - 5)); });
  raster("cuenca", f, [](int c, int r) { return c == 0 && r == 0 ? 5.f : 3.f; });
  {
    gisattr::CreateMdb(w + "param.mdb");
    db::Database d = db::open(dir / "param.mdb");
    d.exec("CREATE TABLE \"PARAM\" (\"x\" INTEGER)");
    d.exec("CREATE TABLE \"otra\" (\"x\" INTEGER)");
  }
  RunWshPrm(request("mna", "cuenca", "100"));
  auto one = row("param", 5);
  ASSERT_FALSE(one.empty());
  EXPECT_DOUBLE_EQ(*one["A_km2"].number(), 0.01);
  EXPECT_DOUBLE_EQ(*one["P_km"].number(), 0.4);
  EXPECT_DOUBLE_EQ(*one["Kc"].number(), 1.13);
  EXPECT_DOUBLE_EQ(*one["Rci"].number(), 0.79);
  EXPECT_TRUE(one["Rh"].isNull());
  EXPECT_TRUE(one["Sh"].isNull());
  EXPECT_TRUE(one["Tc_Kirpich_h"].isNull());
  EXPECT_TRUE(one["Tc_CHPW_h"].isNull());
  EXPECT_DOUBLE_EQ(*one["Emx_m"].number(), 3340);
  EXPECT_DOUBLE_EQ(*one["Emn_m"].number(), 3340);
  auto big = row("param", 3);
  ASSERT_FALSE(big.empty());
  EXPECT_NEAR(*big["Sh"].number(), 1.0, 0.01);
  db::Database d = db::open(dir / "param.mdb", db::Access::ReadOnly);
  EXPECT_TRUE(d.findTable("otra").has_value());
  EXPECT_FALSE(d.findTable("Tmp_Wsh").has_value());
  EXPECT_FALSE(d.findTable("Tmp_Rvr").has_value());
  EXPECT_EQ(d.rowCount(*d.findTable("param")), 2);
}

// Run with its temporaries held in memory, each method leaves the folder a run writing them file
// by file leaves; "Ambos lados del río" chains the most of them.
TEST_F(WshRun, HeldTemporariesLeaveTheFolderOfAFileByFileRun) {
  for (WshMethod method : {WshMethod::BothSides, WshMethod::Independent, WshMethod::Accumulative}) {
    SCOPED_TRACE(int(method));
    auto inputs = [&] {
      raster("mna", valley, vValley);
      outlets("salidas", {{4, 9}, {7, 19}, {9, 29}});
      stream("rio");
    };
    expectTheSameFolderHeldOrNot(inputs, [&] { RunWshDlm(request(method, "lados")); });
  }
}

namespace {

std::string hex(unsigned long long n) {
  char text[32];
  std::snprintf(text, sizeof text, "%llx", n);
  return text;
}

}  // namespace

// Two programs on one working folder. Another program (hydrocycle_wsh_peer) runs "Ambos lados del
// río" through its form and is stopped half-way, holding the folder, when this one starts the same
// command on the same folder: this run waits, saying so through the command's progress, until the
// other has ended, and then runs. Both leave exactly what they leave run one after the other,
// with the temporaries on disk and held in memory.
TEST_F(WshRun, AnotherProgramsRunInTheFolderIsWaitedFor) {
  raster("mna", valley, vValley);
  outlets("salidas", {{4, 9}, {7, 19}, {9, 29}});
  stream("rio");
  struct Restore {
    ~Restore() { gis::setTemporariesInMemory(true); }
  } restore;
  for (bool hold : {false, true}) {
    SCOPED_TRACE(hold ? "temporaries held in memory" : "temporaries on disk");
    gis::setTemporariesInMemory(hold);
    testsupport::TempDir alone{"hydrocycle_"}, together{"hydrocycle_"};
    for (const auto& input : fs::directory_iterator(dir)) {
      fs::copy_file(input.path(), alone / input.path().filename().string());
      fs::copy_file(input.path(), together / input.path().filename().string());
    }
    {
      gistest::EngineFolders engineAt(alone.folder());
      ui::testing::ScriptedUi ui;
      hctest::runBothSidesForm(ui, alone.folder(), "ladosA");
      hctest::runBothSidesForm(ui, alone.folder(), "ladosB");
    }

    // Where an earlier build kept the folder's lock, another local user has put a link to nowhere:
    // that undoes nothing now.
    struct stat st {};
    ASSERT_EQ(::stat(together.path().c_str(), &st), 0);
    const fs::path oldLock = "/tmp/.hydrosuite-folder-" + hex(st.st_dev) + "-" + hex(st.st_ino) + ".lock";
    std::error_code ec;
    fs::remove(oldLock, ec);
    fs::create_symlink(together / "nowhere", oldLock);
    struct Unplant {
      fs::path at;
      ~Unplant() {
        std::error_code ec;
        fs::remove(at, ec);
      }
    } unplant{oldLock};

    gistest::EngineFolders engineAt(together.folder());
    testsupport::OtherProgram other(std::string(SUITE_BINARY_DIR) + "/tests/hydrocycle_wsh_peer",
                                    {together.folder(), "ladosA", "Lados del río"},
                                    {std::string("HYDRO_GIS_HOLD=") + (hold ? "1" : "0"), "QT_QPA_PLATFORM=offscreen"});
    ASSERT_EQ(other.line(), "holding");
    const std::string waiting = "Esperando a que otro programa termine en la carpeta de trabajo " + together.folder();
    bool waited = false;
    std::vector<std::string> filesWhenRunning;  // the folder at this run's first step after its wait
    ui::testing::ScriptedUi ui;
    ui.onProgress([&](const ui::ProgressReport& step) {
      if (step.text == waiting) {
        if (!waited) other.send("go on");
        waited = true;
      } else if (filesWhenRunning.empty()) {
        for (const auto& f : fs::directory_iterator(together.path())) filesWhenRunning.push_back(f.path().filename().string());
        std::sort(filesWhenRunning.begin(), filesWhenRunning.end());
      }
    });
    hctest::runBothSidesForm(ui, together.folder(), "ladosB");
    if (!waited) other.send("go on");
    EXPECT_EQ(other.exitCode(), 0);
    EXPECT_TRUE(waited) << "the run did not wait for the other program's";
    // When this run went on, the other one had ended: its result written, its temporaries gone.
    EXPECT_TRUE(std::count(filesWhenRunning.begin(), filesWhenRunning.end(), "ladosA.rst"))
        << ::testing::PrintToString(filesWhenRunning);
    for (const std::string& f : filesWhenRunning) EXPECT_NE(f.rfind("~$~", 0), 0u) << f;
    const std::vector<std::string> diff =
        testsupport::folderDifferences(testsupport::folderBytes(alone.path()), testsupport::folderBytes(together.path()));
    EXPECT_TRUE(diff.empty()) << ::testing::PrintToString(diff);
  }
}

// The other program's command holds the folder and its user has gone away: this run's wait is
// given up ("Cancelar"). No box, nothing in the folder changed, the form as it was; once the other
// program has let go, "Aceptar" again leaves what a lone run leaves.
TEST_F(WshRun, AWaitGivenUpChangesNothingAndTheNextRunIsRight) {
  raster("mna", valley, vValley);
  outlets("salidas", {{4, 9}, {7, 19}, {9, 29}});
  stream("rio");
  testsupport::TempDir alone{"hydrocycle_"};
  for (const auto& input : fs::directory_iterator(dir)) fs::copy_file(input.path(), alone / input.path().filename().string());
  {
    gistest::EngineFolders engineAt(alone.folder());
    ui::testing::ScriptedUi ui;
    hctest::runBothSidesForm(ui, alone.folder(), "lados");
  }
  const auto before = testsupport::folderBytes(dir);

  testsupport::OtherProgram other(std::string(SUITE_BINARY_DIR) + "/tests/folder_hold_peer", {"hold", w});
  ASSERT_EQ(other.line(), "held");
  ui::testing::ScriptedUi ui;
  hydrocycle::TfrmWshDlm form;
  form.show();
  hctest::fillBothSidesForm(ui, form, w, "lados");
  ASSERT_TRUE(form.btnOk->isEnabled());
  ui.giveUpFolderWait();
  form.btnOk->click();  // through its guard, as the user clicks it
  EXPECT_EQ(ui.verify(), "");  // the wait was shown and given up; no box
  ASSERT_EQ(ui.shown(ui::Kind::FolderWait).size(), 1u);
  EXPECT_EQ(ui.shown(ui::Kind::FolderWait)[0].text,
            "Esperando a que otro programa termine en la carpeta de trabajo " + w);
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(form.btnOk->isEnabled());
  other.send("");
  EXPECT_EQ(other.exitCode(), 0);
  const std::vector<std::string> unchanged =
      testsupport::folderDifferences(before, testsupport::folderBytes(dir));
  EXPECT_TRUE(unchanged.empty()) << ::testing::PrintToString(unchanged);

  form.btnOk->click();
  EXPECT_EQ(ui.verify(), "");
  const std::vector<std::string> diff =
      testsupport::folderDifferences(testsupport::folderBytes(alone.path()), testsupport::folderBytes(dir));
  EXPECT_TRUE(diff.empty()) << ::testing::PrintToString(diff);
}
