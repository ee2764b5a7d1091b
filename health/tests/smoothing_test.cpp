// Empirical Bayes and moving-average smoothing, the neighbourhood weights against the GIS chain
// that selects, windows and buffers one polygon at a time, and the rate surface end to end.
#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <sstream>

#include "fixture.hpp"
#include "health/smoothing.hpp"
#include "platform/base/files.hpp"
#include "platform/base/testing/folders.hpp"
#include "platform/gis/raster.hpp"

namespace {

namespace fs = std::filesystem;
using healthtest::box;
using healthtest::WorkFolder;

// The extent grid of a vector: minima down, maxima up, about 1000 cells on the longer side.
gis::Frame extentGrid(double minX, double maxX, double minY, double maxY) {
  gis::Frame f;
  f.minX = std::floor(minX), f.minY = std::floor(minY);
  const double mx = std::ceil(maxX), my = std::ceil(maxY);
  const double res = std::ceil(std::max(mx - f.minX, my - f.minY) / 1000);
  f.cols = int(std::ceil((mx - f.minX) / res));
  f.rows = int(std::ceil((my - f.minY) / res));
  f.maxX = f.minX + f.cols * res;
  f.maxY = f.minY + f.rows * res;
  return f;
}

class Smoothing : public WorkFolder {
 protected:
  // Marshall's example as six municipalities in a row.
  void sixInARow() {
    std::vector<gis::Feature> f;
    for (int i = 0; i < 6; ++i) f.push_back(box(i + 1, 10.0 * i, 0, 10.0 * i + 10, 10));
    polygons("Mun", f);
    const double cases[] = {1, 12, 0, 9, 30, 4}, pop[] = {200, 4000, 800, 1500, 10000, 250};
    std::map<long long, std::vector<std::optional<double>>> n, d;
    for (int i = 0; i < 6; ++i) n[i + 1] = {cases[i]}, d[i + 1] = {pop[i]};
    collection("Def", "Mun", "Defunciones", {"c"}, n);
    collection("Pob", "Mun", "Poblacion", {"p"}, d);
    scratch({"c"}, {"p"}, {"a"});
  }
  // Six municipalities of 10 x 10 in a row in "utm-14n", i deaths among 100 i people in the i-th.
  void sixTensInARow() {
    std::vector<gis::Feature> f;
    for (int i = 0; i < 6; ++i) f.push_back(box(i + 1, 10.0 * i, 0, 10.0 * i + 10, 10));
    polygons("Mun", f, "utm-14n");
    std::map<long long, std::vector<std::optional<double>>> n, d;
    for (int i = 1; i <= 6; ++i) n[i] = {double(i)}, d[i] = {100.0 * i};
    collection("Def", "Mun", "Defunciones", {"c"}, n);
    collection("Pob", "Mun", "Poblacion", {"p"}, d);
    scratch({"c"}, {"p"}, {"a"});
  }
  health::SmoothingRequest smoothing(const gis::Frame& frame) {
    health::SmoothingRequest s;
    s.divisorVector = w + "Mun";
    s.frame = frame;
    return s;
  }
  std::vector<double> estimates() {
    std::vector<double> out;
    for (const auto& [id, row] : table(scratchDb, "~$~Smt")) out.push_back(*row[9].number());
    return out;
  }
  // The early check gives `refusal`, and so does the run, as refusedAsItWas; with no refusal, the
  // run gives the six rates with every polygon on a cell.
  void refusedOrSixRates(const health::RateRequest& q, const std::string& refusal) {
    EXPECT_EQ(health::rateRequestProblem(q), refusal);
    if (!refusal.empty()) return refusedAsItWas(q, refusal);
    EXPECT_EQ(health::runRates(q).polygonsWithoutCells, 0);
    EXPECT_EQ(table(w + "OutDef.mdb", "Tasas").size(), 6u);
  }
  // The run refuses the request with `refusal` and leaves the folder as it was, byte for byte.
  void refusedAsItWas(const health::RateRequest& q, const std::string& refusal) {
    const auto bytes = testsupport::folderBytes(dir);
    const auto identities = testsupport::folderIdentities(dir);
    try {
      health::runRates(q);
      ADD_FAILURE() << "not refused";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), refusal);
    }
    EXPECT_EQ(testsupport::folderDifferences(bytes, testsupport::folderBytes(dir)), std::vector<std::string>{});
    EXPECT_EQ(testsupport::folderIdentities(dir), identities);
  }
};

// Marshall (1991): global and local empirical Bayes; the local values are spdep's EBlocal with
// GeoDa's variance over the first-order neighbours and the polygon itself.
TEST_F(Smoothing, EmpiricalBayesMatchesMarshallsEstimates) {
  sixInARow();
  const std::vector<double> global{0.0035581, 0.0030863, 0.0020949, 0.0047453, 0.0030406, 0.0053303};
  const std::vector<double> local{0.0030952, 0.0026, 0.0024138, 0.0040026, 0.0030645, 0.0058885};
  for (bool isGlobal : {true, false}) {
    auto q = request({"a"});
    q.factor = "1000";
    q.smoothing = smoothing(extentGrid(0, 60, 0, 10));
    q.smoothing->global = isGlobal;
    const health::RateResult r = health::runRates(q);
    EXPECT_EQ(r.polygonsWithoutCells, 0);
    const std::vector<double> e = estimates();
    const std::vector<double>& expected = isGlobal ? global : local;
    ASSERT_EQ(e.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(e[i], expected[i], 5e-8) << (isGlobal ? "global " : "local ") << i + 1;
    // The output column: the estimate times the factor, two decimals.
    const auto out = table(w + "OutDef.mdb", "Tasas");
    EXPECT_EQ(columns(w + "OutDef.mdb", "Tasas"), (std::vector<std::string>{"IdMun", "TtlCrd_x_1000", "TtlCrd_x_1000Smt"}));
    EXPECT_DOUBLE_EQ(*out.at(5)[2].number(), db::jetRound(e[4] * 1000, 2));
  }
  // Entity 2's neighbourhood has a negative variance estimate: the estimate is the mean m.
  const auto rows = table(scratchDb, "~$~Smt");
  EXPECT_DOUBLE_EQ(*rows.at(2)[7].number(), 0);  // v
  EXPECT_DOUBLE_EQ(*rows.at(2)[9].number(), *rows.at(2)[6].number());  // E = m
}

TEST_F(Smoothing, MovingAverageAndEmptyMeans) {
  sixInARow();
  auto q = request({"a"});
  q.smoothing = smoothing(extentGrid(0, 60, 0, 10));
  q.smoothing->method = health::SmoothingMethod::MovingAverage;
  health::runRates(q);
  // Population-weighted mean of the rates of polygons 1 and 2: (1 + 12) / (200 + 4000).
  EXPECT_NEAR(estimates()[0], 13.0 / 4200, 1e-15);
  EXPECT_NEAR(estimates()[3], 39.0 / 12300, 1e-15);
  // No cases anywhere: m = v = 0, the weight of the own rate is 0 and the estimate 0.
  {
    db::Database s = db::open(w + "Def.mdb");
    s.exec("UPDATE \"Defunciones\" SET \"c\" = 0");
  }
  scratch({"c"}, {"p"}, {"a"});
  q.smoothing->method = health::SmoothingMethod::EmpiricalBayes;
  q.smoothing->global = true;
  health::runRates(q);
  for (double e : estimates()) EXPECT_EQ(e, 0);
}

// The weights of the one-pass neighbourhood equal those of the GIS chain run polygon by polygon:
// select the polygon (VctAssign), window its extent plus the buffer width, keep it alone
// (Reclass), buffer it, and take per polygon of the window the buffer's maximum ("Orden") or the
// population inside the buffer ("Distancia").
TEST_F(Smoothing, NeighbourhoodWeightsEqualThePolygonByPolygonChain) {
  polygons("Mun", {box(1, 0, 0, 10, 10), box(2, 10, 0, 30, 5), box(3, 10, 5, 20, 20), box(4, 0, 10, 10, 20),
                   box(5, 20, 5, 30, 20), box(6, 30.1, 19.1, 30.4, 19.4)});
  std::map<long long, std::vector<std::optional<double>>> n, d;
  for (int i = 1; i <= 6; ++i) n[i] = {double(i)}, d[i] = {100.0 * i};
  collection("Def", "Mun", "Defunciones", {"c"}, n);
  collection("Pob", "Mun", "Poblacion", {"p"}, d);
  scratch({"c"}, {"p"}, {"a"});
  const gis::Frame frame = extentGrid(0, 30.4, 0, 20);
  ASSERT_EQ(frame.cols, 31);
  gis::Engine& e = gis::Engine::instance();

  for (const auto kind : {health::NeighbourhoodKind::Order, health::NeighbourhoodKind::Distance}) {
    auto s = smoothing(frame);
    s.kind = kind;
    s.k = 2;
    const std::string name = health::neighbourhoodName(s);
    EXPECT_EQ(name, kind == health::NeighbourhoodKind::Order ? "~$~NghOrd2" : "~$~NghDst2");
    EXPECT_EQ(health::SmtNgh(w, scratchDb, name, "Población", "IdMun", s), 1) << "polygon 6 covers no cell centre";
    std::map<std::pair<long long, long long>, double> made;
    for (const auto& row : [&] {
           db::Database x = db::open(scratchDb, db::Access::ReadOnly);
           std::vector<std::vector<db::Value>> rows;
           db::Cursor c = x.query("SELECT * FROM " + db::quoteId(name));
           while (c.next()) rows.push_back(c.row());
           return rows;
         }())
      made[{row[0].integer(), row[1].integer()}] = *row[2].number();

    const double res = 1, b = kind == health::NeighbourhoodKind::Order ? res + 1 : 2 * res + 1;
    const double M = std::stod(e.ReadRasterDocField(w + "~$~Plg.rdc", 14)) + 1;
    std::map<std::pair<long long, long long>, double> chain;
    for (long long i = 1; i <= 6; ++i) {
      health::writeSelectionValues(w, i);
      e.RunModule("VctAssign", w + "Mun.vct*~$~Slc.vct*~$~Slc.avl");
      auto field = [&](int code) { return std::stod(e.ReadVectorDocField(w + "~$~Slc.vdc", code)); };
      const double x0 = std::max(field(9) - b, frame.minX), x1 = std::min(field(10) + b, frame.maxX);
      const double y0 = std::max(field(11) - b, frame.minY), y1 = std::min(field(12) + b, frame.maxY);
      auto t = [](double v) { return base::formatGeneral(v); };
      e.RunModule("Window", "~$~Plg.rst*~$~PlgWnd.rst*2*" + t(x0) + "*" + t(y1) + "*" + t(x1) + "*" + t(y0) + "*0");
      const std::string I = std::to_string(i), I1 = std::to_string(i + 1);
      e.RunModule("Reclass", "I*~$~PlgWnd.rst*~$~SlcWnd.rst*2*0*0*" + I + "*1*" + I + "*" + I1 + "*0*" + I1 + "*" + t(M) +
                                 "*-9999*1");
      e.RunModule("Buffer", "~$~SlcWnd.rst*~$~BfrWnd.rst*1*1*0*" + t(b));
      if (kind == health::NeighbourhoodKind::Order) {
        e.RunModule("Extract", "~$~PlgWnd.rst*~$~BfrWnd.rst*1*2*~$~Ngh.avl");
      } else {
        e.RunModule("Window", "~$~DvdCll.rst*~$~DvdWnd.rst*3*~$~PlgWnd.rst");
        e.RunModule("Overlay", "3*~$~PlgWnd.rst*~$~BfrWnd.rst*~$~PlgBfrWnd.rst");
        e.RunModule("Extract", "~$~PlgBfrWnd.rst*~$~DvdWnd.rst*1*3*~$~Ngh.avl");
      }
      for (const std::string& line : base::readTextLines(dir / "~$~Ngh.avl")) {
        std::istringstream in(line);
        long long j;
        double v;
        if (!(in >> j >> v) || j == 0) continue;
        const double weight = kind == health::NeighbourhoodKind::Order ? v * 100.0 * j : v;
        if (weight != 0) chain[{j, i}] = weight;
      }
    }
    ASSERT_EQ(made.size(), chain.size());
    for (const auto& [pair, weight] : chain) {
      ASSERT_TRUE(made.count(pair)) << pair.first << " in " << pair.second;
      EXPECT_NEAR(made[pair], weight, 1e-9 * std::abs(weight)) << pair.first << " in " << pair.second;
    }
    // Polygon 1's neighbourhood of order 1 reaches polygons 2, 3 (corner) and 4, itself included.
    if (kind == health::NeighbourhoodKind::Order) {
      std::set<long long> reached;
      for (const auto& [pair, weight] : made)
        if (pair.second == 1) reached.insert(pair.first);
      EXPECT_EQ(reached, (std::set<long long>{1, 2, 3, 4}));
    }
  }
  // The table is reused while its inputs are the same, with its count of polygons without cells,
  // and dropped when the frame changes.
  auto s = smoothing(frame);
  s.k = 2;
  EXPECT_EQ(health::SmtNgh(w, scratchDb, "~$~NghOrd2", "Población", "IdMun", s), 1);
  health::dropNeighbourhoodTables(scratchDb);
  db::Database x = db::open(scratchDb, db::Access::ReadOnly);
  EXPECT_TRUE(x.tablesWithPrefix("~$~Ngh").empty());
  EXPECT_TRUE(x.findTable("~$~Población"));
}

// The neighbourhood table is kept for the inputs it was made from: the same inputs reuse it and
// give its count of polygons without cells again (a second run says what the first said); another
// vector, frame, size or population per cell, or a table without the record of its inputs (left by
// an earlier build's run), make it again. A row that the build would not write marks a reused table.
TEST_F(Smoothing, NeighbourhoodTableIsReusedOnlyForItsInputs) {
  // Polygon 6 covers no cell centre of the 1-unit grid.
  std::vector<gis::Feature> mun{box(1, 0, 0, 10, 10), box(2, 10, 0, 20, 10), box(3, 20, 0, 30, 10),
                                box(4, 30, 0, 40, 10), box(5, 40, 0, 50, 10), box(6, 50.1, 5.1, 50.4, 5.4)};
  polygons("Mun", mun);
  std::map<long long, std::vector<std::optional<double>>> n, d;
  for (int i = 1; i <= 6; ++i) n[i] = {double(i)}, d[i] = {100.0 * i};
  collection("Def", "Mun", "Defunciones", {"c"}, n);
  collection("Pob", "Mun", "Poblacion", {"p"}, d);
  scratch({"c"}, {"p"}, {"a"});
  const gis::Frame frame = extentGrid(0, 50.4, 0, 10);
  // Two runs say the same: one polygon without cells.
  for (int run = 1; run <= 2; ++run) {
    auto q = request({"a"});
    q.smoothing = smoothing(frame);
    EXPECT_EQ(health::runRates(q).polygonsWithoutCells, 1) << "run " << run;
  }
  const std::string name = "~$~NghOrd1";
  auto mark = [&] {
    db::Database x = db::open(scratchDb);
    x.exec("INSERT INTO " + db::quoteId(name) + " VALUES (99, 99, 1)");
  };
  auto reused = [&] {
    db::Database x = db::open(scratchDb, db::Access::ReadOnly);
    return x.scalar("SELECT Count(*) FROM " + db::quoteId(name) + " WHERE \"Ctr\" = 99").integer() == 1;
  };
  gis::Frame finer = frame;
  finer.cols *= 2;
  finer.rows *= 2;
  struct Row {
    const char* change;
    std::function<void(health::SmoothingRequest&)> apply;
    bool reuse;
    int without;
  };
  const Row rows[] = {
      {"nothing", [](health::SmoothingRequest&) {}, true, 1},
      {"the frame", [&](health::SmoothingRequest& r) { r.frame = finer; }, false, 0},
      {"the size", [&](health::SmoothingRequest& r) { r.k = 2; }, false, 1},
      {"the vector's polygons",
       [&](health::SmoothingRequest&) {
         std::vector<gis::Feature> bigger = mun;
         bigger.back() = box(6, 50, 0, 60, 10);
         polygons("Mun", bigger);
       },
       false, 0},
      {"the population per cell",
       [&](health::SmoothingRequest& r) {
         gis::writeRaster(dir / "PobCll.rst", frame, gis::DataType::Real, std::vector<float>(frame.cellCount(), 2.0f));
         r.kind = health::NeighbourhoodKind::Distance;
         r.populationRaster = w + "PobCll";
       },
       false, 1},
      {"no record of its inputs",
       [&](health::SmoothingRequest&) {
         db::Database x = db::open(scratchDb);
         db::dropTable(x, "~$~NghInputs");
       },
       false, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.change);
    polygons("Mun", mun);
    fs::remove(dir / "PobCll.rst");
    fs::remove(dir / "PobCll.rdc");
    auto r = smoothing(frame);
    ASSERT_EQ(health::SmtNgh(w, scratchDb, name, "Población", "IdMun", r), 1);
    mark();
    row.apply(r);
    EXPECT_EQ(health::SmtNgh(w, scratchDb, name, "Población", "IdMun", r), row.without);
    EXPECT_EQ(reused(), row.reuse);
  }
}

TEST_F(Smoothing, SelectionValuesAreWrittenByteForByte) {
  health::writeSelectionValues(w, 17);
  EXPECT_EQ(base::readFileBytes(dir / "~$~Slc.avl"), "17 1");
  const std::string adc = base::readFileBytes(dir / "~$~Slc.adc");
  EXPECT_EQ(adc.substr(0, 34), "file format : IDRISI Values A.1\r\nf");
  EXPECT_NE(adc.find("\r\nmin. value  : 17\r\nmax. value  : 17\r\ndisplay min : 17\r\n"), std::string::npos);
  EXPECT_NE(adc.find("value units : identifiers\r\n"), std::string::npos);
  EXPECT_EQ(adc.substr(adc.size() - 15), "legend cats : 0");  // no line end after the last line
  EXPECT_EQ(std::count(adc.begin(), adc.end(), '\n'), 28);
}

// The surface: the polygons rasterised, each holding its rate ("Matricial"), or a trend surface
// cut to the study region.
TEST_F(Smoothing, SurfaceHoldsTheRatesAndTheTrendIsCutToTheRegion) {
  polygons("Mun", {box(1, 0, 0, 10, 10), box(2, 10, 0, 20, 10), box(3, 20, 0, 30, 10), box(4, 0, 10, 10, 20)});
  collection("Def", "Mun", "Defunciones", {"c"}, {{1, {1}}, {2, {2}}, {3, {3}}, {4, {4}}});
  collection("Pob", "Mun", "Poblacion", {"p"}, {{1, {100}}, {2, {100}}, {3, {100}}, {4, {100}}});
  scratch({"c"}, {"p"}, {"a"});
  const gis::Frame frame = extentGrid(0, 30, 0, 20);
  for (const auto kind : {health::SurfaceKind::Matrix, health::SurfaceKind::LinearTrend}) {
    auto q = request({"a"});
    health::SurfaceRequest surface;
    surface.kind = kind;
    surface.frame = frame;
    surface.divisorVector = w + "Mun";
    q.surface = surface;
    const health::RateResult r = health::runRates(q);
    const gis::Raster R = gis::readRaster(dir / r.surface);
    ASSERT_EQ(R.frame().cols, 30);
    ASSERT_EQ(R.frame().rows, 20);
    if (kind == health::SurfaceKind::Matrix) {
      EXPECT_EQ(r.surface, "TtlCrd_x_100.rst");
      EXPECT_FLOAT_EQ(R.at(5, 15), 1);   // polygon 1 (lower left)
      EXPECT_FLOAT_EQ(R.at(25, 15), 3);  // polygon 3
      EXPECT_FLOAT_EQ(R.at(5, 5), 4);    // polygon 4 (upper left)
      EXPECT_FLOAT_EQ(R.at(25, 5), 0);   // no polygon
    } else {
      EXPECT_EQ(r.surface, "TtlCrd_x_100Tr1.rst");
      EXPECT_FLOAT_EQ(R.at(25, 5), 0);  // outside the study region
      // The plane through the four polygons' cells rises to the east and the north.
      EXPECT_LT(R.at(5, 15), R.at(25, 15));
      EXPECT_LT(R.at(5, 15), R.at(5, 5));
    }
    EXPECT_FALSE(fs::exists(dir / "~$~Msk.rst"));  // the run's temporary files are removed
  }
}

// Entity 3 stored in two parts and without population (divisor 0): the local smoothing counts
// identifiers, so no polygon is said to miss every cell, and the estimate of the entity with a
// zero divisor is the mean m (C = 0): globally all cases over all people, locally those of its
// neighbours 2 and 4 (its own weight, a divisor of 0, is left out). The closing count names it as
// the one polygon without a rate.
TEST_F(Smoothing, ZeroDivisorEstimateIsTheMeanAndPartsCountOnce) {
  std::vector<gis::Feature> f;
  for (int i = 0; i < 6; ++i)
    if (i == 2) {
      f.push_back(box(3, 20, 0, 25, 10));
      f.push_back(box(3, 25, 0, 30, 10));
    } else {
      f.push_back(box(i + 1, 10.0 * i, 0, 10.0 * i + 10, 10));
    }
  polygons("Mun", f);
  const double cases[] = {1, 12, 0, 9, 30, 4}, pop[] = {200, 4000, 0, 1500, 10000, 250};
  std::map<long long, std::vector<std::optional<double>>> n, d;
  for (int i = 0; i < 6; ++i) n[i + 1] = {cases[i]}, d[i + 1] = {pop[i]};
  collection("Def", "Mun", "Defunciones", {"c"}, n);
  collection("Pob", "Mun", "Poblacion", {"p"}, d);
  scratch({"c"}, {"p"}, {"a"});
  struct Case {
    bool global;
    double mean;  // m of entity 3
  };
  const Case cases3[] = {{true, 56.0 / 15950}, {false, 21.0 / 5500}};
  for (const Case& c : cases3) {
    SCOPED_TRACE(c.global ? "global" : "local");
    auto q = request({"a"});
    q.factor = "1000";
    q.smoothing = smoothing(extentGrid(0, 60, 0, 10));
    q.smoothing->global = c.global;
    const health::RateResult r = health::runRates(q);
    EXPECT_EQ(r.polygonsWithoutCells, 0);
    EXPECT_EQ(r.polygonsWithoutValue, 1);
    const auto rows = table(scratchDb, "~$~Smt");
    ASSERT_TRUE(rows.at(3)[9].number().has_value());
    EXPECT_NEAR(*rows.at(3)[6].number(), c.mean, 1e-12);  // m
    EXPECT_NEAR(*rows.at(3)[9].number(), c.mean, 1e-12);  // E
    const auto out = table(w + "OutDef.mdb", "Tasas");
    EXPECT_TRUE(out.at(3)[1].isNull());  // the crude rate stays empty
    EXPECT_DOUBLE_EQ(*out.at(3)[2].number(), db::jetRound(c.mean * 1000, 2));
  }
}

// A trend surface counts the cells of an entity whose rate is 0: the plane equals the
// least-squares plane through the centres of every cell of the rasterised polygons (normal
// equations solved here), polygon 3 included with z = 0.
TEST_F(Smoothing, TrendCountsATrueZeroRate) {
  polygons("Mun", {box(1, 0, 0, 10, 10), box(2, 10, 0, 20, 10), box(3, 20, 0, 30, 10), box(4, 0, 10, 10, 20)});
  collection("Def", "Mun", "Defunciones", {"c"}, {{1, {1}}, {2, {2}}, {3, {0}}, {4, {4}}});
  collection("Pob", "Mun", "Poblacion", {"p"}, {{1, {100}}, {2, {100}}, {3, {100}}, {4, {100}}});
  scratch({"c"}, {"p"}, {"a"});
  auto q = request({"a"});
  health::SurfaceRequest surface;
  surface.kind = health::SurfaceKind::LinearTrend;
  surface.frame = extentGrid(0, 30, 0, 20);
  surface.divisorVector = w + "Mun";
  q.surface = surface;
  const health::RateResult r = health::runRates(q);
  const gis::Raster R = gis::readRaster(dir / r.surface);
  // Sums of the normal equations over the cell centres of the four polygons.
  auto rate = [](double x, double y) { return y > 10 ? (x < 10 ? 4.0 : -1.0) : (x < 10 ? 1.0 : x < 20 ? 2.0 : 0.0); };
  double m[3][4] = {};
  for (int row = 0; row < 20; ++row)
    for (int col = 0; col < 30; ++col) {
      const double x = col + 0.5, y = 20 - row - 0.5, z = rate(x, y);
      if (z < 0) continue;
      const double v[3] = {1, x, y};
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) m[i][j] += v[i] * v[j];
        m[i][3] += v[i] * z;
      }
    }
  for (int i = 0; i < 3; ++i)  // Gauss-Jordan
    for (int k = 0; k < 3; ++k) {
      if (k == i) continue;
      const double f = m[k][i] / m[i][i];
      for (int j = 0; j < 4; ++j) m[k][j] -= f * m[i][j];
    }
  const double a = m[0][3] / m[0][0], b = m[1][3] / m[1][1], c = m[2][3] / m[2][2];
  for (const auto& [col, row] : {std::pair{5, 15}, {25, 15}, {15, 5}, {5, 5}, {28, 19}}) {
    const double x = col + 0.5, y = 20 - row - 0.5;
    if (rate(x, y) < 0) continue;
    EXPECT_NEAR(R.at(col, row), a + b * x + c * y, 1e-4) << col << " " << row;
  }
  EXPECT_FLOAT_EQ(R.at(25, 5), 0);  // outside the study region
}

// A reference raster in another system than the polygons is refused before anything is
// written; the Part's warning is the form's.
TEST_F(Smoothing, SurfaceInAnotherReferenceSystemIsRefusedFirst) {
  polygons("Mun", {box(1, 0, 0, 10, 10), box(2, 10, 0, 20, 10)});
  collection("Def", "Mun", "Defunciones", {"c"}, {{1, {1}}, {2, {2}}});
  collection("Pob", "Mun", "Poblacion", {"p"}, {{1, {100}}, {2, {100}}});
  scratch({"c"}, {"p"}, {"a"});
  auto q = request({"a"});
  health::SurfaceRequest surface;
  surface.frame = extentGrid(0, 20, 0, 10);
  surface.frame.refSystem = "utm-14n";
  surface.divisorVector = w + "Mun";
  q.surface = surface;
  EXPECT_NE(health::rateRequestProblem(q).find("sistema de referencia"), std::string::npos);
  try {
    health::runRates(q);
    ADD_FAILURE() << "not refused";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("utm-14n"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(dir / "OutDef.mdb"));
  EXPECT_FALSE(fs::exists(dir / "OutDef.vlx"));
}

// The user's layers against the divisor's polygons, by the burning's rule (PolyRas): a population
// per cell, or a surface frame, in another reference system than the polygons is refused before
// anything is written, naming the files, with the folder as it was; the same system written with
// its file's name is the same system, and the run goes on.
TEST_F(Smoothing, LayersAgreeWithThePolygonsByTheBurningsRule) {
  sixTensInARow();
  const gis::Frame grid = extentGrid(0, 60, 0, 10);
  struct Row {
    const char* name;
    const char* populationSystem;  // "" for no population per cell
    const char* surfaceSystem;     // "" for no surface
    std::string refusal;           // "" when the run goes on
  };
  const Row rows[] = {
      {"population per cell in degrees", "latlong", "",
       "La población por celda " + w + "PobCll.rst está en el sistema de referencia \"latlong\" y el vector de las "
       "entidades " + w + "Mun.vct en \"utm-14n\": la población no se puede situar en las celdas de los polígonos. "
       "Use capas de un mismo sistema de referencia: proyecte PobCll.rst al sistema \"utm-14n\" con el módulo "
       "Project, o elija una capa en ese sistema."},
      {"surface frame in degrees", "", "latlong",
       "El vector de las entidades " + w + "Mun.vct está en el sistema de referencia \"utm-14n\" y el marco de "
       "\"Espacialización\" en \"latlong\": los polígonos no se pueden situar en sus celdas. Elija en "
       "\"Espacialización\" una imagen de referencia en el sistema de referencia del vector, o ninguna."},
      {"population per cell and frame named by the system's file", "utm-14n.ref", "utm-14n.ref", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove(dir / "OutDef.mdb");
    fs::remove(dir / "OutDef.vlx");
    auto q = request({"a"});
    if (*row.populationSystem) {
      gis::Frame p = grid;
      p.refSystem = row.populationSystem;
      gis::writeRaster(dir / "PobCll.rst", p, gis::DataType::Real, std::vector<float>(p.cellCount(), 1.0f));
      auto s = smoothing(p);
      s.kind = health::NeighbourhoodKind::Distance;
      s.frame.refSystem = "utm-14n";
      s.populationRaster = w + "PobCll";
      q.smoothing = s;
      health::dropNeighbourhoodTables(scratchDb);
    }
    if (*row.surfaceSystem) {
      health::SurfaceRequest surface;
      surface.frame = grid;
      surface.frame.refSystem = row.surfaceSystem;
      surface.divisorVector = w + "Mun";
      q.surface = surface;
    }
    if (row.refusal.empty()) {
      EXPECT_EQ(health::rateRequestProblem(q), "");
      const health::RateResult r = health::runRates(q);
      EXPECT_TRUE(fs::exists(dir / "OutDef.mdb"));
      EXPECT_FALSE(r.surface.empty());
      continue;
    }
    EXPECT_EQ(health::rateRequestProblem(q), row.refusal);
    refusedAsItWas(q, row.refusal);
  }
}

// Municipalities in latitude and longitude, as statistics offices distribute them: the frame of
// whole units over them is one cell of a degree, so that local smoothing would find every
// neighbourhood empty and the surface would be one cell. Both are refused before anything is
// written, naming the vector, its system and units and the UTM zone to project it to; global
// smoothing measures nothing on the ground and runs.
TEST_F(Smoothing, NeighbourhoodsAndSurfacesInDegreesAreRefusedFirst) {
  std::vector<gis::Feature> f;
  for (int i = 0; i < 6; ++i) f.push_back(box(i + 1, -99.3 + 0.05 * i, 19.2, -99.25 + 0.05 * i, 19.25));
  gis::VectorDoc doc;
  doc.objectType = gis::ObjectType::Polygon;
  doc.refSystem = "latlong";
  doc.refUnits = "deg";
  gis::writeVector(dir / "Mun.vct", gis::ObjectType::Polygon, f, doc);
  std::map<long long, std::vector<std::optional<double>>> n, d;
  for (int i = 1; i <= 6; ++i) n[i] = {double(i)}, d[i] = {100.0 * i};
  collection("Def", "Mun", "Defunciones", {"c"}, n);
  collection("Pob", "Mun", "Poblacion", {"p"}, d);
  scratch({"c"}, {"p"}, {"a"});
  gis::Frame grid = extentGrid(-99.3, -99.0, 19.2, 19.25);
  ASSERT_EQ(grid.cols * grid.rows, 1);
  grid.refSystem = "latlong";
  grid.refUnits = "deg";
  const std::string said = "El vector de las entidades " + w + "Mun.vct está en el sistema de referencia \"latlong\", "
                           "en unidades \"deg\", que no dan distancias ni áreas sobre el terreno: ";
  const std::string remedy = ". Proyecte Mun.vct a un sistema de referencia en metros (\"utm-14n\", por ejemplo) con el "
                             "módulo Project y use el vector proyectado en la colección.";
  const std::string neighbourhood = said + "la vecindad de la suavización local se mide en celdas sobre el terreno" + remedy;
  struct Row {
    const char* name;
    std::function<void(health::RateRequest&)> set;
    std::string refusal;  // "" when the run goes on
  };
  const Row rows[] = {
      {"local empirical Bayes, order 1", [&](health::RateRequest& q) { q.smoothing = smoothing(grid); }, neighbourhood},
      {"local moving average, distance 3",
       [&](health::RateRequest& q) {
         q.smoothing = smoothing(grid);
         q.smoothing->method = health::SmoothingMethod::MovingAverage;
         q.smoothing->kind = health::NeighbourhoodKind::Distance;
         q.smoothing->k = 3;
       },
       neighbourhood},
      {"surface",
       [&](health::RateRequest& q) {
         health::SurfaceRequest surface;
         surface.frame = grid;
         surface.divisorVector = w + "Mun";
         q.surface = surface;
       },
       said + "las celdas del marco de \"Espacialización\" se miden sobre el terreno" + remedy},
      {"global smoothing",
       [&](health::RateRequest& q) {
         q.smoothing = smoothing(grid);
         q.smoothing->global = true;
       },
       ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto q = request({"a"});
    row.set(q);
    refusedOrSixRates(q, row.refusal);
  }
}

// Municipalities in kilometres or feet, or in metres with a unit distance other than 1: the
// neighbourhoods would take their cells and their margin of one metre in the layer's units and
// find other neighbours than the same municipalities in metres. Local smoothing, by order and by
// distance, is refused before anything is written, naming the vector, its system and units; global
// smoothing measures nothing on the ground and runs.
TEST_F(Smoothing, NeighbourhoodsOfPolygonsNotInMetresAreRefusedFirst) {
  std::map<long long, std::vector<std::optional<double>>> n, d;
  for (int i = 1; i <= 6; ++i) n[i] = {double(i)}, d[i] = {100.0 * i};
  collection("Def", "Mun", "Defunciones", {"c"}, n);
  collection("Pob", "Mun", "Poblacion", {"p"}, d);
  struct Row {
    const char* name;
    const char* units;
    double unitDist;
    double perUnit;  // metres per coordinate unit
    std::function<void(health::SmoothingRequest&)> set;
    std::string refusal;  // "" when the run goes on
  };
  const std::string remedy = ". Proyecte Mun.vct a un sistema de referencia en metros con el módulo Project y use el "
                             "vector proyectado en la colección.";
  auto said = [&](const std::string& units) {
    return "El vector de las entidades " + w + "Mun.vct está en el sistema de referencia \"utm-14n\", en unidades " +
           units + ", y el cálculo toma sus coordenadas como metros: la vecindad de la suavización local daría otros "
           "vecinos que con el vector en metros" + remedy;
  };
  const Row rows[] = {
      {"kilometres, order 1", "km", 1, 1000, [](health::SmoothingRequest&) {}, said("\"km\"")},
      {"feet, distance 3", "ft", 1, 0.3048,
       [](health::SmoothingRequest& s) {
         s.method = health::SmoothingMethod::MovingAverage;
         s.kind = health::NeighbourhoodKind::Distance;
         s.k = 3;
       },
       said("\"ft\"")},
      {"metres of unit distance 1000, order 2", "m", 1000, 1000, [](health::SmoothingRequest& s) { s.k = 2; },
       said("\"m\" de distancia unitaria 1000")},
      {"kilometres, global", "km", 1, 1000, [](health::SmoothingRequest& s) { s.global = true; }, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove(dir / "OutDef.mdb");
    fs::remove(dir / "OutDef.vlx");
    // Six municipalities of 10 km in a row, in the row's units.
    std::vector<gis::Feature> f;
    const double k = 1000 / row.perUnit;
    for (int i = 0; i < 6; ++i)
      f.push_back(box(i + 1, 540000 / row.perUnit + 10 * k * i, 2130000 / row.perUnit,
                      540000 / row.perUnit + 10 * k * (i + 1), 2130000 / row.perUnit + 10 * k));
    gis::VectorDoc doc;
    doc.objectType = gis::ObjectType::Polygon;
    doc.refSystem = "utm-14n";
    doc.refUnits = row.units;
    doc.unitDist = row.unitDist;
    gis::writeVector(dir / "Mun.vct", gis::ObjectType::Polygon, f, doc);
    scratch({"c"}, {"p"}, {"a"});
    auto q = request({"a"});
    const gis::VectorDoc written = gis::readVectorDoc(dir / "Mun.vdc");
    q.smoothing = smoothing(extentGrid(written.minX, written.maxX, written.minY, written.maxY));
    q.smoothing->frame.refSystem = "utm-14n";
    q.smoothing->frame.refUnits = row.units;
    row.set(*q.smoothing);
    refusedOrSixRates(q, row.refusal);
  }
}

// A population per cell short of the polygons: the neighbourhoods of the polygons that leave it
// would come from their few cells inside, or from none. Refused before anything is written, naming
// the raster and its bounds, the vector, how many of the polygons' cells on the raster's grid fall
// outside it (Window's rule: the east and south edges are outside; on the vector's extent grid when
// the raster's grid grown to the polygons would be too large) and the extent to cover. A
// raster that covers the polygons on another grid (shifted by half a cell), or on a coarser one,
// is taken.
TEST_F(Smoothing, PopulationPerCellShortOfThePolygonsIsRefusedFirst) {
  // 600 cells of 1 x 1 between X 0 and 60.
  sixTensInARow();
  auto grid = [](double minX, double maxX, double minY, double maxY, double cell) {
    gis::Frame g;
    g.minX = minX, g.maxX = maxX, g.minY = minY, g.maxY = maxY;
    g.cols = int(std::lround((maxX - minX) / cell)), g.rows = int(std::lround((maxY - minY) / cell));
    g.refSystem = "utm-14n";
    return g;
  };
  const std::string consequence =
      ", y la vecindad de los polígonos que salen de ella se tomaría solo de sus celdas dentro, o quedaría vacía. ";
  auto refusal = [&](const std::string& bounds, const std::string& outside, const std::string& extent) {
    return "La población por celda " + w + "PobCll.rst (" + bounds + ") no cubre el vector de las entidades " + w +
           "Mun.vct: " + outside + " fuera" + consequence + "Elija un raster que cubra al menos " + extent +
           ", la extensión del vector de las entidades.";
  };
  struct Row {
    const char* name;
    gis::Frame raster;
    std::string refusal;  // "" when the run goes on
  };
  const Row rows[] = {
      {"cut at X 40", grid(0, 40, 0, 10, 1),
       refusal("X de 0 a 40, Y de 0 a 10", "200 de sus 600 celdas quedan", "X de 0 a 60, Y de 0 a 10")},
      // The polygons' top row of half cells lies above the raster.
      {"cut at Y 9.5, cells of a half", grid(0, 60, 0, 9.5, 0.5),
       refusal("X de 0 a 60, Y de 0 a 9.5", "120 de sus 2400 celdas quedan", "X de 0 a 60, Y de 0 a 10")},
      // Grown by a cell of 2 on each side, the grid gives the polygons 5 rows of 30 cells.
      {"cut at X 2 and 58, cells of 2", grid(2, 58, -10, 20, 2),
       refusal("X de 2 a 58, Y de -10 a 20", "10 de sus 150 celdas quedan", "X de 0 a 60, Y de 0 a 10")},
      // Grown to the polygons, the raster's grid would be too large: they are counted on their own
      // extent grid of 60 x 10 cells.
      {"far off, cells of a hundredth", grid(1e6, 1e6 + 10, 0, 10, 0.01),
       refusal("X de 1000000 a 1000010, Y de 0 a 10", "sus 600 celdas quedan", "X de 0 a 60, Y de 0 a 10")},
      {"shifted by half a cell, covering", grid(-0.5, 60.5, -0.5, 10.5, 1), ""},
      {"coarser, covering", grid(-5, 65, -5, 15, 5), ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove(dir / "OutDef.mdb");
    fs::remove(dir / "OutDef.vlx");
    gis::writeRaster(dir / "PobCll.rst", row.raster, gis::DataType::Real,
                     std::vector<float>(row.raster.cellCount(), 2.0f));
    health::dropNeighbourhoodTables(scratchDb);
    auto q = request({"a"});
    // The form's frame with a population per cell is the raster's own grid.
    q.smoothing = smoothing(row.raster);
    q.smoothing->kind = health::NeighbourhoodKind::Distance;
    q.smoothing->k = 2;
    q.smoothing->populationRaster = w + "PobCll";
    refusedOrSixRates(q, row.refusal);
  }
}

}  // namespace
