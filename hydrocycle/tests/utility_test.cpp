// The shared routines on small files: cleanup masks, zone identifiers, polygon merging of large
// groups, the study-zone grid rules and the split of a station table.
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "gisattr/gisattr.hpp"
#include "hydrocycle/HdrCcl_Utl.hpp"
#include "hydrocycle/names.hpp"
#include "hydrocycle/prc_command.hpp"
#include "hydrocycle/zones.hpp"
#include "platform/base/files.hpp"
#include "platform/gis/values.hpp"

using namespace hydrocycle;

class Utility : public hctest::WorkFolder {};

TEST_F(Utility, DeleteTmpFilesKeepsTheResults) {
  for (const char* name : {"~$~Rgn.rst", "~&&1.txt", "idrtmp.rdc", "~$~Interpol.id$", "Schema.ini", "~$~DtsTmp.mdb",
                           "Prc.rst", "Prc.vlx", "lluvia.mdb", "notes~$~.txt"})
    base::writeTextLines(dir / name, {"x"});
  TfrmUtl().DeleteTmpFiles(w);
  // The user's Schema.ini describes their text tables: the cleanup leaves it.
  EXPECT_EQ(files(), (std::vector<std::string>{"Prc.rst", "Prc.vlx", "Schema.ini", "lluvia.mdb", "notes~$~.txt"}));
}

TEST_F(Utility, CountIdsAndCreateIdAvl) {
  raster("z", gistest::frame(4, 1, 0, 4, 0, 1), [](int c, int) { return float(c); });
  int count = 0;
  std::string name;
  TfrmUtl utl;
  utl.CountIds(w, w + "z.rst", count, name);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(name, "~$~IdWsh");
  std::vector<long long> ids;
  utl.CreateIdAvl(w, name, count, ids);
  EXPECT_EQ(ids, (std::vector<long long>{0, 1, 2, 3}));
  for (int k = 1; k <= 3; ++k) {
    auto lines = base::readTextLines(dir / ("~$~IdWsh_" + std::to_string(k) + ".avl"));
    EXPECT_EQ(lines, (std::vector<std::string>{std::to_string(k) + " " + std::to_string(k)}));
    EXPECT_EQ(base::readTextLines(dir / ("~$~IdWsh_" + std::to_string(k) + ".adc"))[3], "records     : 1");
  }
}

TEST_F(Utility, ZonesWithoutBackgroundKeepTheirFirstZone) {
  // Zones 4, 7 and 9 cover the whole raster: no 0 cell, so the listing has no background line.
  raster("z", gistest::frame(4, 1, 0, 4, 0, 1), [](int c, int) { return c == 0 ? 4.f : c == 3 ? 9.f : 7.f; });
  int count = 0;
  std::string name;
  TfrmUtl utl;
  utl.CountIds(w, w + "z.rst", count, name);
  EXPECT_EQ(count, 4);  // three zones and the place of the background
  std::vector<long long> ids;
  utl.CreateIdAvl(w, name, count, ids);
  EXPECT_EQ(ids, (std::vector<long long>{0, 4, 7, 9}));
  for (int k = 1; k <= 3; ++k)
    EXPECT_EQ(base::readTextLines(dir / ("~$~IdWsh_" + std::to_string(k) + ".avl")),
              (std::vector<std::string>{std::to_string(ids[std::size_t(k)]) + " " + std::to_string(ids[std::size_t(k)])}));
  EXPECT_FALSE(std::filesystem::exists(dir / "~$~IdWsh_4.avl"));
  // A listing that holds fewer zones than asked for is an error, not a shorter list.
  EXPECT_THROW(utl.CreateIdAvl(w, name, 5, ids), std::runtime_error);
}

TEST_F(Utility, ZoneTableOfZonesWithoutBackgroundKeepsTheFirstZone) {
  auto f = gistest::frame(4, 1, 0, 4, 0, 1);
  raster("zonas", f, [](int c, int) { return c < 2 ? 1.f : float(c); });  // zones 1, 1, 2, 3
  raster("~$~Ene", f, [](int c, int) { return 10.f * float(c + 1); });   // 10 20 30 40
  raster("~$~Feb", f, [](int c, int) { return 2.f * float(c + 1); });    // 2 4 6 8
  gisattr::CreateMdb(w + "r.mdb");
  ZoneRun run;
  run.workingFolder = w;
  run.zone = {ZoneKind::Raster, w, "zonas", w + "zonas.rst"};
  run.zoneRaster = w + "zonas.rst";
  run.result = "Prc";
  run.steps = {"Ene", "Feb"};
  run.total = TotalMode::Average;
  run.display = false;
  makeZoneTable(run, w + "r.mdb", makeZoneMaps(run));
  auto table = rows("r.mdb", "Prc");
  // Zone means by hand: zone 1 over cells 1 and 2, zones 2 and 3 one cell each; the total is the
  // average of the two maps.
  const double expected[3][4] = {{1, 15, 3, 9}, {2, 30, 6, 18}, {3, 40, 8, 24}};
  ASSERT_EQ(table.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(table[i][0].integer(), expected[i][0]);
    for (std::size_t c = 1; c < 4; ++c) EXPECT_DOUBLE_EQ(*table[i][c].number(), expected[i][c]) << i << " " << c;
  }
}

TEST_F(Utility, ExtentGridOfTheWorkedExample) {
  // Two stations at the corners of the extent 0.4..2499.6 x 10.2..1300.7.
  collection("est", {{1, 0.4, 10.2, {{"v", 1}}}, {2, 2499.6, 1300.7, {{"v", 2}}}}, {"v"});
  StudyGrid g;
  TfrmUtl().ExtentGrid(w + "est.vlx", g.refUnits, g.refSystem, g.cols, g.rows, g.cellSize, g.minX, g.maxX, g.minY,
                       g.maxY);
  EXPECT_EQ(g.minX, 0);
  EXPECT_EQ(g.minY, 10);
  EXPECT_EQ(g.cellSize, 3);
  EXPECT_EQ(g.cols, 834);
  EXPECT_EQ(g.rows, 431);
  EXPECT_EQ(g.maxX, 2502);
  EXPECT_EQ(g.maxY, 1303);
  EXPECT_EQ(g.refUnits, "m");
}

TEST_F(Utility, ExtentGridOfASinglePointIsOneCell) {
  collection("one", {{1, 500.5, 700.5, {{"v", 1}}}}, {"v"});
  StudyGrid g;
  TfrmUtl().ExtentGrid(w + "one.vlx", g.refUnits, g.refSystem, g.cols, g.rows, g.cellSize, g.minX, g.maxX, g.minY,
                       g.maxY);
  EXPECT_EQ(g.cellSize, 1);
  EXPECT_EQ(g.cols, 1);
  EXPECT_EQ(g.rows, 1);
}

TEST_F(Utility, StudyGridRules) {
  StudyGrid g;
  g.minX = 1000;
  g.maxX = 2000;
  g.setCellSize(50);
  EXPECT_EQ(g.cols, 20);
  EXPECT_EQ(g.maxX, 2000);
  g.setCols(0);
  EXPECT_EQ(g.cols, 1);
  EXPECT_EQ(g.maxX, 1050);
  g.setCellSize(-5);
  EXPECT_EQ(g.cellSize, 1.0);
}

TEST_F(Utility, MergeRstPolygonsNumbersFeaturesAcrossAGroupOfAnySize) {
  auto f = gistest::frame(5, 1, 0, 5, 0, 1);
  // 1, 2 and 1 polygons, then 9 more rasters of one polygon each: 13 rasters in all.
  raster("r1", f, [](int c, int) { return c == 0 ? 1.f : 0.f; });
  raster("r2", f, [](int c, int) { return (c == 0 || c == 2) ? 2.f : 0.f; });
  raster("r3", f, [](int c, int) { return c == 4 ? 3.f : 0.f; });
  std::vector<std::string> lines{"13", "r1", "r2", "r3"};
  for (int k = 4; k <= 13; ++k) {
    raster("r" + std::to_string(k), f, [k](int c, int) { return c == k % 5 ? float(k) : 0.f; });
    if (k <= 13) lines.push_back("r" + std::to_string(k));
  }
  lines.resize(14);
  TfrmUtl().MergeRstPolygons("todas", w, int(lines.size()), lines);
  auto vxp = base::readTextLines(dir / "~$~todas.vxp");
  EXPECT_EQ(vxp[0], "Vector Layer Name  : todas");
  EXPECT_EQ(vxp[6], "Number of Features : 14");
  gis::Vector v = gis::readVector(dir / "todas.vct");
  ASSERT_EQ(v.features.size(), 14u);
  EXPECT_EQ(v.features[0].id, 1);
  EXPECT_EQ(v.features[1].id, 2);
  EXPECT_EQ(v.features[2].id, 2);
  EXPECT_EQ(v.features[3].id, 3);
  EXPECT_EQ(v.features[13].id, 13);
}

TEST_F(Utility, SplitTblAvlLeavesOutMissingValuesAndTheLinkField) {
  collection("est", {{1, 0, 0, {{"Ene", -99999}, {"Feb", 3}}}, {2, 1, 1, {{"Ene", 12.5}, {"Feb", 4}}}}, {"Ene", "Feb"});
  TfrmUtl utl;
  utl.SplitTblAvl(w, w + "~$~DtsTmp.mdb", {"Ene", "IdEst", "Feb"}, w + "est.mdb", "Estaciones", "IdEst", "-99999");
  EXPECT_EQ(gis::readValues(dir / "~$~Ene.avl"), (std::map<long long, double>{{2, 12.5}}));
  EXPECT_EQ(gis::readValues(dir / "~$~Feb.avl"), (std::map<long long, double>{{1, 3}, {2, 4}}));
  EXPECT_FALSE(std::filesystem::exists(dir / "~$~IdEst.avl"));
  // A missing value that is not a number is refused before anything is read.
  EXPECT_THROW(utl.SplitTblAvl(w, w + "~$~DtsTmp.mdb", {"Ene"}, w + "est.mdb", "Estaciones", "IdEst", "0) OR (1=1"),
               std::runtime_error);
}

TEST(ResultNames, DatabaseNameLosesATypedMdbExtensionOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"lluvia", "lluvia"},     {"lluvia.mdb", "lluvia"}, {"lluvia.MDB", "lluvia"},  {"lluvia.Mdb", "lluvia"},
      {"x.mdb.mdb", "x.mdb"},   {"lluvia.txt", "lluvia.txt"}, {"lluviamdb", "lluviamdb"}, {"mdb", "mdb"},
      {"Año.mdb", "Año"}};
  for (const auto& [typed, bare] : cases) EXPECT_EQ(withoutMdbExtension(typed), bare) << typed;
}

TEST(ResultNames, TheResultNameFollowsTheRulesOfTableNames) {
  PrcRequest r;
  r.resultDatabase = "lluvia";
  r.fields = {"Ene"};
  for (const char* good : {"Prc", "Prc_2001", "Lluvia mayo", "Precipitación", "xsqlite_"}) {
    r.result = good;
    EXPECT_EQ(prcNamesProblem(r), "") << good;
  }
  for (const char* bad : {"a!b", "a`b", "a[b", "a]b", "a.b", "sqlite_t", "SQLITE_t", "a*b", "a/b", ""}) {
    r.result = bad;
    EXPECT_NE(prcNamesProblem(r), "") << bad;
  }
}

TEST(StepNames, Checks) {
  EXPECT_EQ(stepNamesProblem({"Ene", "Feb"}, true), "");
  EXPECT_NE(stepNamesProblem({"Ene", "ene"}, false), "");
  EXPECT_NE(stepNamesProblem({"Total", "Feb"}, true), "");
  EXPECT_EQ(stepNamesProblem({"Total"}, false), "");
  EXPECT_NE(stepNamesProblem({"a]b"}, false), "");
  EXPECT_NE(stepNamesProblem({""}, false), "");
  EXPECT_EQ(stepLabels(StepMode::Monthly).size(), 12u);
  EXPECT_EQ(stepLabels(StepMode::Annual).front(), "1971");
  EXPECT_EQ(stepLabels(StepMode::Annual).size(), 30u);
  EXPECT_EQ(stepLabels(StepMode::Manual, 0, 0, 3).size(), 3u);
}

// A river drawn from (100.7, 200.2) to (300.9, 260.4); the outlet given at either end, or near
// the first vertex in one coordinate only.
TEST_F(Utility, OrientLineStartsTheLineAtThePointGiven) {
  const std::vector<gis::Point2> drawn{{100.7, 200.2}, {150, 250}, {220.5, 240}, {300.9, 260.4}};
  gis::VectorDoc doc;
  doc.objectType = gis::ObjectType::Line;
  gis::writeVector(dir / "rio.vct", gis::ObjectType::Line, {{1, {drawn}}}, doc);
  std::vector<gis::Point2> reversed(drawn.rbegin(), drawn.rend());

  struct Case {
    double x, y;  // the point given
    double truncX, truncY;
    bool reverse;
  };
  const Case cases[] = {
      {100.2, 200.9, 100, 200, false},  // the first vertex, once both are truncated
      {300.9, 260.4, 300, 260, true},   // the last vertex: the line was drawn the wrong way
      {100.5, 261.0, 100, 261, true},   // differs from the first vertex in Y only
  };
  TfrmUtl utl;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    std::filesystem::remove(dir / "~$~rvr_1.vxp");
    double x = c.x, y = c.y;
    utl.OrientLine(w + "rio.vct", w + "cauce.vct", x, y);
    EXPECT_EQ(x, c.truncX);
    EXPECT_EQ(y, c.truncY);
    gis::Vector out = gis::readVector(dir / "cauce.vct");
    ASSERT_EQ(out.features.size(), 1u);
    ASSERT_EQ(out.features[0].parts.size(), 1u);
    const auto& got = out.features[0].parts[0];
    const auto& want = c.reverse ? reversed : drawn;
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_DOUBLE_EQ(got[i].x, want[i].x) << i;
      EXPECT_DOUBLE_EQ(got[i].y, want[i].y) << i;
    }
    EXPECT_EQ(std::filesystem::exists(dir / "~$~rvr_1.vxp"), c.reverse);
    if (c.reverse) {
      // The export's layout: line 15 the vertex count, line 16 the first vertex.
      auto vxp = base::readTextLines(dir / "~$~rvr_1.vxp");
      ASSERT_GE(vxp.size(), 19u);
      EXPECT_EQ(vxp[15], "Coordinates (X,Y)  : 300.9 260.4");
      EXPECT_EQ(vxp[18], "                   : 100.7 200.2");
    }
  }
}

// A line of one vertex (which another program may write; this engine writes no such line), with
// the point given elsewhere: the reversed export holds that one vertex once, under its count of
// 1, so the engine's import names the real trouble (a line needs two vertices) rather than a
// count that does not match.
TEST_F(Utility, OrientLineOfOneVertexKeepsThatVertexOnce) {
  gis::VectorDoc doc;
  doc.objectType = gis::ObjectType::Line;
  gis::writeVector(dir / "rio.vct", gis::ObjectType::Line, {{1, {{{100.7, 200.2}, {300.9, 260.4}}}}}, doc);
  // The record after the 261-byte header: id (8 bytes), bounding box (32), vertex count (4), then
  // the vertices of 16 bytes; the count becomes 1 and the second vertex goes.
  std::string bytes = testsupport::readAll(dir / "rio.vct");
  ASSERT_EQ(bytes.size(), 261u + 8 + 32 + 4 + 2 * 16);
  bytes[301] = 1;
  bytes.resize(bytes.size() - 16);
  testsupport::writeAll(dir / "rio.vct", bytes);
  ASSERT_EQ(gis::readVector(dir / "rio.vct").features.at(0).parts.at(0).size(), 1u);

  double x = 300.9, y = 260.4;
  try {
    TfrmUtl().OrientLine(w + "rio.vct", w + "cauce.vct", x, y);
    ADD_FAILURE() << "a one-vertex line was written as a line";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("two vertices"), std::string::npos) << e.what();
  }
  auto vxp = base::readTextLines(dir / "~$~rvr_1.vxp");
  ASSERT_EQ(vxp.size(), 16u);
  EXPECT_EQ(base::readTextLines(dir / "~$~RvrVxp.vxp").at(14), vxp[14]);  // the count of 1 kept
  EXPECT_EQ(vxp[15], "Coordinates (X,Y)  : 100.7 200.2");
}
