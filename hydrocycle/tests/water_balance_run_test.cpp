// The infiltration and runoff commands through the real engine on small rasters; cells and zone
// tables checked against values worked out by hand from the fixtures.
#include <gtest/gtest.h>

#include <cmath>

#include "fixture.hpp"
#include "hydrocycle/inf_command.hpp"
#include "hydrocycle/rnf_command.hpp"
#include "hydrocycle/zones.hpp"
#include "platform/base/files.hpp"
#include "platform/gis/errors.hpp"

using namespace hydrocycle;
namespace fs = std::filesystem;

namespace {

// 4 x 3 cells of 100 m; row 0 is the background (0), rows 1 and 2 the study zone.
const gis::Frame kFrame = gistest::cellFrame(4, 3, 100, 400000, 2100000);
bool west(int c) { return c < 2; }

std::vector<std::string> temporaries(const std::vector<std::string>& files) {
  std::vector<std::string> out;
  for (const std::string& f : files)
    if (f.rfind("~$~", 0) == 0) out.push_back(f);
  return out;
}

}  // namespace

class WaterBalance : public hctest::WorkFolder {
 protected:
  void SetUp() override {
    raster("zona", kFrame, [](int, int r) { return r == 0 ? 0.f : 1.f; });
    raster("ke", kFrame, [](int c, int) { return west(c) ? 0.2f : 0.6f; });
  }
  void constant(const std::string& name, float v) {
    raster(name, kFrame, [v](int, int) { return v; });
  }
  void westEast(const std::string& name, float westValue, float eastValue) {
    raster(name, kFrame, [=](int c, int) { return west(c) ? westValue : eastValue; });
  }
  SeriesInput series(const std::string& name, const std::vector<std::string>& steps) {
    std::vector<std::string> lines{std::to_string(steps.size())};
    lines.insert(lines.end(), steps.begin(), steps.end());
    base::writeTextLines(dir / (name + ".ts"), lines);
    return {w + name + ".ts", ".ts", w, groupMembers(w + name + ".ts")};
  }
  SeriesInput single(const std::string& name) { return {w + name + ".rst", ".rst", w, {}}; }
  gis::Raster read(const std::string& name) { return gis::readRaster(dir / (name + ".rst")); }
  // Every cell of the study zone (rows 1 and 2) as west and east expect.
  void expectZone(const std::string& name, double westValue, double eastValue) {
    SCOPED_TRACE(name);
    const gis::Raster r = read(name);
    for (int row = 1; row <= 2; ++row)
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(r.at(c, row), west(c) ? westValue : eastValue, 1e-4) << c << "," << row;
  }
  InfRequest infRequest() {
    InfRequest r;
    r.workingFolder = w;
    r.givenKe = true;
    r.keRaster = w + "ke.rst";
    r.zone = w + "zona.rst";
    r.database = "balance";
    r.result = "Inf";
    r.display = false;
    return r;
  }
  RnfRequest rnfRequest() {
    RnfRequest r;
    r.workingFolder = w;
    r.zone = w + "zona.rst";
    r.database = "balance";
    r.result = "Esc";
    r.display = false;
    return r;
  }
};

// P - P x Ke: west cells keep 80 % of P, east cells 40 %.
TEST_F(WaterBalance, InfiltrationSeriesStepByStep) {
  // a: P 100, ETP 20: 80 and 40 (mean 60, within P - ETP = 80).
  // b: P 100, ETP 60: the mean 60 exceeds 40, so the step is scaled by the first of 0.9, 0.8, 0.7,
  //    0.6 with 40 - 60 c > 0, that is 0.6: 48 and 24.
  // c: P 10 below ETP 50: zero. d: P equal to ETP: zero.
  const float p[] = {100, 100, 10, 30}, e[] = {20, 60, 50, 30};
  std::vector<std::string> ps, es;
  for (int i = 0; i < 4; ++i) {
    constant("p" + std::to_string(i), p[i]);
    constant("e" + std::to_string(i), e[i]);
    ps.push_back("p" + std::to_string(i));
    es.push_back("e" + std::to_string(i));
  }
  InfRequest r = infRequest();
  r.precipitation = series("lluvia", ps);
  r.evapotranspiration = series("etp", es);
  r.labels = {"a", "b", "c", "d"};
  RunInf(r);

  expectZone("Inf_a", 80, 40);
  expectZone("Inf_b", 48, 24);
  expectZone("Inf_c", 0, 0);
  expectZone("Inf_d", 0, 0);
  expectZone("Inf_Total", 128, 64);
  EXPECT_EQ(base::readTextLines(dir / "Inf.ts"), (std::vector<std::string>{"4", "Inf_a", "Inf_b", "Inf_c", "Inf_d"}));
  EXPECT_EQ(columns("balance.mdb", "Inf"), (std::vector<std::string>{"ClvRgn", "a", "b", "c", "d", "Total"}));
  const auto table = rows("balance.mdb", "Inf");
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0][0].integer(), 1);
  const double expected[] = {60, 36, 0, 0, 96};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(*table[0][std::size_t(i) + 1].number(), expected[i], 1e-9) << i;
  for (const char* f : {"Inf.vct", "Inf.vlx"}) EXPECT_TRUE(fs::exists(dir / f)) << f;
  EXPECT_TRUE(temporaries(files()).empty()) << temporaries(files()).front();
}

TEST_F(WaterBalance, InfiltrationFactorIsLoweredByTenths) {
  EXPECT_EQ(infFactor(100, 20, 60), 1.0);
  EXPECT_NEAR(infFactor(100, 60, 60), 0.6, 1e-12);
  EXPECT_NEAR(infFactor(100, 91, 60), 0.1, 1e-12);
  // Past 0.1 the next tenth lands just above 0, the limit the scaling tends to.
  const double tiny = infFactor(100, 99.9999, 60);
  EXPECT_GT(tiny, 0);
  EXPECT_LT(tiny, 1e-15);
}

TEST_F(WaterBalance, InfiltrationOneRaster) {
  struct Case {
    float p, e;
    double west, east;
  };
  // The one-raster run gives zero where the series would scale down, and for P <= ETP.
  for (const Case& k : {Case{100, 20, 80, 40}, Case{100, 60, 0, 0}, Case{10, 50, 0, 0}, Case{30, 30, 0, 0}}) {
    SCOPED_TRACE(k.e);
    constant("p", k.p);
    constant("e", k.e);
    InfRequest r = infRequest();
    r.precipitation = single("p");
    r.evapotranspiration = single("e");
    RunInf(r);
    expectZone("Inf", k.west, k.east);
  }
  // The database is made, and stays without tables.
  db::Database d = db::open(dir / "balance.mdb", db::Access::ReadOnly);
  EXPECT_TRUE(d.tables().empty());
  EXPECT_FALSE(fs::exists(dir / "Inf.ts"));
}

// Twelve months with the coefficient map made from the layers: a gentle plane (slope class 1),
// cover 1 and soil 1 everywhere give Ke 0.60, so each month keeps 40 % of its precipitation.
TEST_F(WaterBalance, InfiltrationTwelveMonthsFromTheLayers) {
  raster("mna", kFrame, [](int c, int) { return float(500 + 0.5 * c); });
  constant("cobertura", 1);
  constant("suelo", 1);
  std::vector<std::string> ps, es;
  for (int m = 0; m < 12; ++m) {
    constant("p" + std::to_string(m), float(100 + 10 * m));
    constant("e" + std::to_string(m), 20);
    ps.push_back("p" + std::to_string(m));
    es.push_back("e" + std::to_string(m));
  }
  InfRequest r = infRequest();
  r.givenKe = false;
  r.ke = {w, w + "mna.rst", w + "cobertura.rst", ".rst", w + "suelo.rst", ".rst", "CoefKe"};
  r.precipitation = series("lluvia", ps);
  r.evapotranspiration = series("etp", es);
  r.labels = stepLabels(StepMode::Monthly);
  RunInf(r);

  expectZone("CoefKe", 0.6, 0.6);
  const std::vector<std::string> months = stepLabels(StepMode::Monthly);
  std::vector<std::string> list{"12"};
  double total = 0;
  for (int m = 0; m < 12; ++m) {
    expectZone("Inf_" + months[std::size_t(m)], 0.4 * (100 + 10 * m), 0.4 * (100 + 10 * m));
    list.push_back("Inf_" + months[std::size_t(m)]);
    total += 0.4 * (100 + 10 * m);
  }
  EXPECT_EQ(total, 744);
  expectZone("Inf_Total", 744, 744);
  EXPECT_EQ(base::readTextLines(dir / "Inf.ts"), list);
  EXPECT_EQ(columns("balance.mdb", "Inf").size(), 14u);
  const auto table = rows("balance.mdb", "Inf");
  ASSERT_EQ(table.size(), 1u);
  EXPECT_NEAR(*table[0][1].number(), 40, 1e-9);
  EXPECT_NEAR(*table[0][12].number(), 84, 1e-9);
  EXPECT_NEAR(*table[0][13].number(), 744, 1e-9);
  EXPECT_TRUE(temporaries(files()).empty()) << temporaries(files()).front();
}

TEST_F(WaterBalance, OneStepSeriesTotalIsTheStep) {
  constant("p", 100);
  constant("e", 20);
  InfRequest r = infRequest();
  r.precipitation = series("lluvia", {"p"});
  r.evapotranspiration = series("etp", {"e"});
  r.labels = {"Unico"};
  RunInf(r);
  expectZone("Inf_Unico", 80, 40);
  expectZone("Inf_Total", 80, 40);
  EXPECT_EQ(columns("balance.mdb", "Inf"), (std::vector<std::string>{"ClvRgn", "Unico", "Total"}));
}

TEST_F(WaterBalance, RunoffSeries) {
  // x, y: 100 - 30 - 69.9375 = 0.0625 in every cell (0.1 each in the table, rounded).
  // z: P 10 below ETP 40: zero raster and 0.
  // w: 50 - 20 - (80 west, 10 east): cells -60 (kept at 0) and 20; the zone value -15.
  // v: P equal to ETP: zero raster and 0, although P - ETP - Inf would be 5.
  struct Step {
    float p, e, infWest, infEast;
  };
  const Step steps[] = {{100, 30, 69.9375f, 69.9375f}, {100, 30, 69.9375f, 69.9375f}, {10, 40, 5, 5}, {50, 20, 80, 10},
                        {30, 30, -5, -5}};
  std::vector<std::string> ps, es, is;
  for (int i = 0; i < 5; ++i) {
    const std::string k = std::to_string(i);
    constant("p" + k, steps[i].p);
    constant("e" + k, steps[i].e);
    westEast("i" + k, steps[i].infWest, steps[i].infEast);
    ps.push_back("p" + k);
    es.push_back("e" + k);
    is.push_back("i" + k);
  }
  RnfRequest r = rnfRequest();
  r.precipitation = series("lluvia", ps);
  r.evapotranspiration = series("etp", es);
  r.infiltration = series("inf", is);
  r.labels = {"x", "y", "z", "w", "v"};
  RunRnf(r);

  expectZone("Esc_x", 0.0625, 0.0625);
  expectZone("Esc_y", 0.0625, 0.0625);
  expectZone("Esc_z", 0, 0);
  expectZone("Esc_w", 0, 20);
  expectZone("Esc_v", 0, 0);
  expectZone("Esc_Total", 0.125, 20.125);
  EXPECT_EQ(columns("balance.mdb", "Esc"), (std::vector<std::string>{"ClvRgn", "x", "y", "z", "w", "v", "Total"}));
  const auto table = rows("balance.mdb", "Esc");
  ASSERT_EQ(table.size(), 1u);
  // [Total] rounds the sum of the unrounded steps once: -14.875 gives -14.9 (the rounded steps
  // would sum to -14.8).
  const double expected[] = {0.1, 0.1, 0, -15, 0, -14.9};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(*table[0][std::size_t(i) + 1].number(), expected[i], 1e-9) << i;
  EXPECT_FALSE(fs::exists(dir / "Esc.ts"));
  for (const char* f : {"Esc.vct", "Esc.vlx"}) EXPECT_TRUE(fs::exists(dir / f)) << f;
  EXPECT_TRUE(temporaries(files()).empty()) << temporaries(files()).front();
}

TEST_F(WaterBalance, RunoffOneRasterOnTwoZones) {
  raster("zonas", kFrame, [](int c, int r) { return r == 0 ? 0.f : west(c) ? 1.f : 2.f; });
  westEast("i", 80, 20);
  // An earlier table of the same name and another table: the first is replaced, the other kept.
  {
    db::Database d = db::create(dir / "balance.mdb");
    db::createTable(d, "Otra", {{"Id", "INTEGER"}});
    db::createTable(d, "ESC", {{"Viejo", "INTEGER"}});
  }
  struct Case {
    float p, e;
    double west, east, zone1, zone2;
  };
  for (const Case& k : {Case{100, 30, 0, 50, -10, 50}, Case{10, 40, 0, 0, 0, 0}, Case{30, 30, 0, 0, 0, 0}}) {
    SCOPED_TRACE(k.p);
    constant("p", k.p);
    gis::Engine::instance().WriteDocField(w + "p.rst", 15, "mm");
    constant("e", k.e);
    RnfRequest r = rnfRequest();
    r.zone = w + "zonas.rst";
    r.precipitation = single("p");
    r.evapotranspiration = single("e");
    r.infiltration = single("i");
    RunRnf(r);
    expectZone("Esc", k.west, k.east);
    EXPECT_EQ(columns("balance.mdb", "Esc"), (std::vector<std::string>{"ClvRgn", "Esc"}));
    const auto table = rows("balance.mdb", "Esc");
    ASSERT_EQ(table.size(), 2u);
    EXPECT_EQ(table[0][0].integer(), 1);
    EXPECT_NEAR(*table[0][1].number(), k.zone1, 1e-9);
    EXPECT_EQ(table[1][0].integer(), 2);
    EXPECT_NEAR(*table[1][1].number(), k.zone2, 1e-9);
    // In the precipitation's units, the all-zero raster of no runoff too.
    EXPECT_EQ(gis::readRaster(dir / "Esc.rst").doc.valueUnits, "mm");
  }
  db::Database d = db::open(dir / "balance.mdb", db::Access::ReadOnly);
  EXPECT_TRUE(d.findTable("Otra").has_value());
}

TEST_F(WaterBalance, InputsThatDoNotMatchAreRefusedBeforeAnythingIsWritten) {
  for (const char* n : {"p0", "p1", "e0", "e1", "i0"}) constant(n, 1);
  // A raster of the same extent on cells of 50 m: its cells cannot be combined with the others'.
  raster("fina", gistest::cellFrame(8, 6, 50, 400000, 2100000), [](int, int) { return 1.f; });
  const SeriesInput p2 = series("p", {"p0", "p1"}), e2 = series("e", {"e0", "e1"}), e1 = series("e1", {"e0"}),
                    i1 = series("i", {"i0"}), pf = series("pf", {"p0", "fina"});
  const std::string otherGrid = "Las rejillas de la precipitación " + w + "p0.rst (4x3 [400000 400400 2100000 "
                                "2100300]) y de la evapotranspiración " + w + "fina.rst (8x6 [400000 400400 2100000 "
                                "2100300]) no coinciden";
  struct Case {
    SeriesInput p, e, i;
    std::vector<std::string> labels;
    std::string message;
  };
  const Case cases[] = {
      {p2, e1, p2, {"a", "b"}, kSeriesUnequal},
      {p2, single("e0"), p2, {"a", "b"}, kSeriesUnequal},
      {p2, e2, i1, {"a", "b"}, kSeriesUnequal},
      {p2, e2, p2, {"a"}, kLabelsUnequal},
      {p2, e2, p2, {"a", "A"}, "dos veces"},
      {p2, e2, p2, {"a", ""}, "vacío"},
      {p2, e2, p2, {"a", "Total"}, "Total"},
      {p2, e2, p2, {"a", "b]"}, "]"},
      {single("p0"), single("fina"), single("p0"), {}, otherGrid},
      {pf, e2, pf, {"a", "b"}, "Las rejillas de la precipitación " + w + "p0.rst (4x3 [400000 400400 2100000 "
                               "2100300]) y de la precipitación " + w + "fina.rst (8x6 [400000 400400 2100000 "
                               "2100300]) no coinciden"},
  };
  for (const Case& k : cases) {
    RnfRequest r = rnfRequest();
    r.precipitation = k.p;
    r.evapotranspiration = k.e;
    r.infiltration = k.i;
    r.labels = k.labels;
    EXPECT_NE(rnfProblem(r).find(k.message), std::string::npos) << rnfProblem(r) << " / " << k.message;
    EXPECT_THROW(RunRnf(r), std::runtime_error);
    if (k.i.path == k.p.path) {  // the same checks for infiltration (its two inputs)
      InfRequest f = infRequest();
      f.precipitation = k.p;
      f.evapotranspiration = k.e;
      f.labels = k.labels;
      EXPECT_NE(infProblem(f).find(k.message), std::string::npos) << infProblem(f) << " / " << k.message;
      EXPECT_THROW(RunInf(f), std::runtime_error);
    }
  }
  EXPECT_FALSE(fs::exists(dir / "balance.mdb"));
}

// A run that fails (here a step raster the list names is missing) leaves the table of the
// earlier run as it was.
TEST_F(WaterBalance, FailedRunKeepsTheEarlierTable) {
  constant("p0", 100);
  constant("e0", 30);
  constant("i0", 20);
  RnfRequest r = rnfRequest();
  r.precipitation = series("lluvia", {"p0"});
  r.evapotranspiration = series("etp", {"e0"});
  r.infiltration = series("inf", {"i0"});
  r.labels = {"a"};
  RunRnf(r);
  r.infiltration = series("inf", {"falta"});
  EXPECT_THROW(RunRnf(r), std::exception);
  const auto table = rows("balance.mdb", "Esc");
  ASSERT_EQ(table.size(), 1u);
  EXPECT_NEAR(*table[0][1].number(), 50, 1e-9);
  EXPECT_NEAR(*table[0][2].number(), 50, 1e-9);
}

// Infiltration then runoff over series, their temporaries held in memory, leave the working
// folder of a run that writes every temporary as it goes.
TEST_F(WaterBalance, HeldTemporariesLeaveTheFolderOfAFileByFileRun) {
  std::vector<std::string> ps, es;
  const float p[] = {100, 100, 10}, e[] = {20, 60, 50};
  expectTheSameFolderHeldOrNot(
      [&] {
        SetUp();
        ps.clear();
        es.clear();
        for (int i = 0; i < 3; ++i) {
          constant("p" + std::to_string(i), p[i]);
          westEast("e" + std::to_string(i), e[i], e[i] / 2);
          ps.push_back("p" + std::to_string(i));
          es.push_back("e" + std::to_string(i));
        }
      },
      [&] {
        InfRequest inf = infRequest();
        inf.precipitation = series("lluvia", ps);
        inf.evapotranspiration = series("etp", es);
        inf.labels = {"a", "b", "c"};
        RunInf(inf);
        RnfRequest rnf = rnfRequest();
        rnf.precipitation = series("lluvia", ps);
        rnf.evapotranspiration = series("etp", es);
        rnf.infiltration = series("inf", {"Inf_a", "Inf_b", "Inf_c"});
        rnf.labels = {"a", "b", "c"};
        RunRnf(rnf);
      });
}

// A step map that cannot be written (a folder stands where its documentation goes) ends the
// command with the message of the module that wrote it, whether the command holds its
// temporaries or not; the step maps before it stay whole and nothing of the run stays in memory.
TEST_F(WaterBalance, AStepMapThatCannotBeWrittenEndsTheRunWithItsOwnMessage) {
  std::string message[2];
  std::map<std::string, std::string> left[2];
  for (bool hold : {false, true}) {
    SCOPED_TRACE(hold ? "held in memory" : "file by file");
    for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    SetUp();
    const float e[] = {20, 60, 50};
    std::vector<std::string> ps, es, is;
    for (int i = 0; i < 3; ++i) {
      const std::string k = std::to_string(i);
      constant("p" + k, 100);
      constant("e" + k, e[i]);
      constant("i" + k, 10);
      ps.push_back("p" + k);
      es.push_back("e" + k);
      is.push_back("i" + k);
    }
    fs::create_directory(dir / "Esc_y.rdc");
    RnfRequest r = rnfRequest();
    r.precipitation = series("lluvia", ps);
    r.evapotranspiration = series("etp", es);
    r.infiltration = series("inf", is);
    r.labels = {"x", "y", "z"};
    gis::setTemporariesInMemory(hold);
    try {
      RunRnf(r);
    } catch (const std::exception& failure) {
      message[hold] = failure.what();
    }
    gis::setTemporariesInMemory(true);
    message[hold] = gistest::withoutTemporaryNumbers(message[hold]);
    left[hold] = testsupport::folderBytes(dir);
    for (const fs::path& p : base::listMatching(dir, "~$~*.*")) fs::remove(p);
    EXPECT_THROW(gis::readRaster(dir / "~$~Rnf_2.rst"), gis::FormatError);
  }
  EXPECT_EQ(message[0], "Reclass: parameter 3 (output raster) 'Esc_y.rst': cannot rename '" + w +
                            "Esc_y.rdc.~tmp' to '" + w + "Esc_y.rdc': Is a directory");
  EXPECT_EQ(message[1], message[0]);
  for (const char* f : {"Esc_x.rst", "Esc_x.rdc"}) {
    ASSERT_EQ(left[0].count(f), 1u) << f;
    EXPECT_EQ(left[1][f], left[0][f]) << f;
  }
  EXPECT_EQ(left[0].count("Esc_y.rst") + left[1].count("Esc_y.rst"), 0u);
}
