// The demographic command end to end on small municipalities: the shares, surfaces and dryness
// through the GIS engine on small rasters, the consumption bands, the water stress, the growth
// rates and the projections. Expected values come from the indicators' definitions and from the
// population curves that generate the censuses, computed here.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include <Eigen/Dense>

#include "fixture.hpp"
#include "platform/gis/raster.hpp"
#include "waterpop/demography.hpp"

namespace wptest {
namespace {

using waterpop::DemographicRole;
using waterpop::DemographyRequest;
using waterpop::RowSource;

class Demography : public WorkFolder {
 protected:
  // Municipalities 1..n (10 x 10 squares along X) with the integer columns given.
  void municipalities(const std::vector<std::string>& fields, const std::vector<std::vector<double>>& values) {
    std::vector<db::ColumnDef> cols{{link_, "Integer"}, {"Nombre", "Text(40)"}};
    for (const std::string& f : fields) cols.push_back({f, "Double"});
    std::vector<Row> rows;
    for (std::size_t i = 0; i < values.size(); ++i) {
      Row r;
      r.reserve(values[i].size() + 2);
      r.emplace_back(std::int64_t(i + 1));
      r.emplace_back("M" + std::to_string(i + 1));
      for (double v : values[i]) r.emplace_back(v);
      rows.push_back(r);
    }
    table("municipios.mdb", "Municipios", cols, rows);
    collection("municipios", "Municipios", link_, int(values.size()));
    count_ = int(values.size());
  }
  DemographyRequest request() {
    DemographyRequest r;
    r.collection = "municipios";
    r.output = w + "pob.vlx";
    return r;
  }
  static RowSource row(const std::string& field) { return {"Municipios", field, ""}; }
  // The frame of the municipalities, one cell per unit.
  gis::GridFrame unitFrame() const {
    gis::GridFrame f;
    f.refSystem = "plane";
    f.refUnits = "m";
    f.minX = 0;
    f.maxX = 10.0 * count_;
    f.minY = 0;
    f.maxY = 10;
    f.cols = 10 * count_;
    f.rows = 10;
    f.cellSize = 1;
    return f;
  }
  // A raster on that frame whose cells are given by a function of (column, row).
  template <class F>
  void raster(const std::string& name, F value) {
    gis::Frame f;
    f.cols = 10 * count_;
    f.rows = 10;
    f.maxX = 10.0 * count_;
    f.maxY = 10;
    std::vector<float> cells(f.cellCount());
    for (int r = 0; r < f.rows; ++r)
      for (int c = 0; c < f.cols; ++c) cells[std::size_t(r * f.cols + c)] = float(value(c, r));
    gis::writeRaster(dir / (name + ".rst"), f, gis::DataType::Real, cells);
  }
  // The total of a raster over each municipality's cells.
  std::map<int, double> totals(const std::string& name) const {
    const gis::Raster rst = gis::readRaster(dir / name);
    std::map<int, double> t;
    for (int r = 0; r < rst.frame().rows; ++r)
      for (int c = 0; c < rst.frame().cols; ++c) t[c / 10 + 1] += rst.at(c, r);
    return t;
  }
  int count_ = 0;
  std::string link_ = "Clave";  // the collection's link field
};

void expectValue(std::optional<double> got, std::optional<double> want, const std::string& what) {
  ASSERT_EQ(got.has_value(), want.has_value()) << what;
  if (want) {
    EXPECT_NEAR(*got, *want, 1e-9) << what;
  }
}

// IDP with the uniform density on the accepted frame: shares of the total, the density per cell
// times the cells of each entity gives back its population.
TEST_F(Demography, DistributionSharesAndUniformDensity) {
  municipalities({"Pob"}, {{100}, {300}, {600}});
  DemographyRequest r = request();
  r.items[waterpop::IDP] = true;
  r.rows[DemographicRole::Population] = row("Pob");
  r.frameAccepted = true;
  r.frame = unitFrame();
  waterpop::runDemography(r);
  expectValue(value("pob.mdb", "IncDstPbl", "IDP", 1), 10, "IDP 1");
  expectValue(value("pob.mdb", "IncDstPbl", "IDP", 2), 30, "IDP 2");
  expectValue(value("pob.mdb", "IncDstPbl", "IDP", 3), 60, "IDP 3");
  expectValue(value("pob.mdb", "CrcDmgAgu", "IDP", 3), 60, "result table");
  EXPECT_EQ(columns("pob.mdb", "Anexo"), (std::vector<std::string>{"IdnEnt", "NmbEnt"}));
  const auto t = totals("pob_DnsUnf.rst");
  EXPECT_NEAR(t.at(1), 100, 1e-3);
  EXPECT_NEAR(t.at(2), 300, 1e-3);
  EXPECT_NEAR(t.at(3), 600, 1e-3);
  EXPECT_NEAR(gis::readRaster(dir / "pob_DnsUnf.rst").at(0, 0), 1.0, 1e-6);  // 100 people over 100 cells
  const std::vector<std::string> made = tables("pob.mdb");
  for (const char* kept : {"TmpPblTtl", "TmpSmaPbl", "IncDstPbl", "IdnGgr", "CrcDmgAgu", "Anexo"})
    EXPECT_NE(std::find(made.begin(), made.end(), std::string(kept)), made.end()) << kept;
  EXPECT_TRUE(fs::exists(dir / "pob.vlx"));
}

TEST_F(Demography, DistributionOfEqualAndOfZeroPopulations) {
  municipalities({"Uno", "Cero"}, {{1, 0}, {1, 0}, {1, 0}});
  DemographyRequest r = request();
  r.items[waterpop::IDP] = true;
  r.rows[DemographicRole::Population] = row("Uno");
  r.frameAccepted = true;
  r.frame = unitFrame();
  waterpop::runDemography(r);
  for (long long id = 1; id <= 3; ++id) expectValue(value("pob.mdb", "IncDstPbl", "IDP", id), 33.33333, "1/3");
  r.rows[DemographicRole::Population] = row("Cero");
  waterpop::runDemography(r);
  for (long long id = 1; id <= 3; ++id) expectValue(value("pob.mdb", "IncDstPbl", "IDP", id), std::nullopt, "sum 0");
}

// By localities: the population of each entity is spread after the interpolated surface of its
// localities and keeps its total; the density stays under its working name.
TEST_F(Demography, DisaggregatedByLocalitiesKeepsEachTotal) {
  municipalities({"Pob"}, {{100}, {300}, {600}});
  std::vector<gis::Feature> points{{1, {{{2, 5}}}}, {2, {{{14, 3}}}}, {3, {{{18, 8}}}}, {4, {{{25, 5}}}}};
  gis::VectorDoc doc;
  doc.objectType = gis::ObjectType::Point;
  gis::writeVector(dir / "localidades.vct", gis::ObjectType::Point, points, doc);
  table("localidades.mdb", "Localidades", {{"Clave", "Integer"}, {"Habitantes", "Double"}},
        {{db::Value(std::int64_t(1)), db::Value(50.0)},
         {db::Value(std::int64_t(2)), db::Value(200.0)},
         {db::Value(std::int64_t(3)), db::Value(20.0)},
         {db::Value(std::int64_t(4)), db::Value(500.0)}});
  gisattr::CreateVlx(w + "localidades.vlx", "localidades", w + "localidades.mdb", "Localidades", "Clave");
  for (auto method : {waterpop::Distribution::WeightedDistance, waterpop::Distribution::Gravity}) {
    DemographyRequest r = request();
    r.items[waterpop::IDP] = true;
    r.rows[DemographicRole::Population] = row("Pob");
    r.frameAccepted = true;
    r.frame = unitFrame();
    r.distribution = method;
    r.localities = "localidades";
    r.localitiesTable = "Localidades";
    r.localitiesField = "Habitantes";
    waterpop::runDemography(r);
    const std::string out = method == waterpop::Distribution::WeightedDistance ? "pob_DstPnd.rst" : "pob_MdlGrv.rst";
    const auto t = totals(out);
    EXPECT_NEAR(t.at(1), 100, 1e-2) << out;
    EXPECT_NEAR(t.at(2), 300, 1e-2) << out;
    EXPECT_NEAR(t.at(3), 600, 1e-2) << out;
    EXPECT_TRUE(fs::exists(dir / "~$~PplDns.rst"));
    EXPECT_FALSE(fs::exists(dir / "pob_DnsUnf.rst"));
    // Nearer the big locality of entity 2, more people.
    const gis::Raster d = gis::readRaster(dir / out);
    EXPECT_GT(d.at(14, 6), d.at(19, 0)) << out;
  }
}

// IPZA on a picked population raster: 10 people per cell, 25 dry cells in entity 1, entity 2 humid
// with cells exactly at the threshold, entity 3 dry. De Martonne P/(T+10) below 20 and Lang P/T
// below 40 are dry; at T = 10 both thresholds fall at P = 400.
TEST_F(Demography, PopulationInAridZonesByBothIndices) {
  municipalities({"Pob"}, {{1000}, {1000}, {1000}});
  raster("temperatura", [](int, int) { return 10.0; });
  raster("poblacion", [](int, int) { return 10.0; });
  raster("precipitacion", [](int c, int r) {
    if (c < 10) return (r < 5 && c < 5) ? 300.0 : 500.0;  // 25 dry cells
    if (c < 20) return (r == 0) ? 400.0 : 800.0;          // at the threshold: humid
    return 399.0;
  });
  const double tenC = 10;
  EXPECT_LT(300 / (tenC + 10), 20);
  EXPECT_EQ(400 / (tenC + 10), 20);
  EXPECT_EQ(400 / tenC, 40);
  for (auto method : {waterpop::Dryness::DeMartonne, waterpop::Dryness::Lang}) {
    DemographyRequest r = request();
    r.items[waterpop::IPZA] = true;
    r.rows[DemographicRole::Population] = row("Pob");
    r.populationRaster = "poblacion";
    r.temperature = "temperatura";
    r.precipitation = "precipitacion";
    r.dryness = method;
    waterpop::runDemography(r);
    const std::string what = method == waterpop::Dryness::DeMartonne ? "De Martonne" : "Lang";
    expectValue(value("pob.mdb", "ZnsArd", "PblZnsArd", 1), 250, what);
    expectValue(value("pob.mdb", "IncPblZnsArd", "IPZA", 1), 25.0, what);
    expectValue(value("pob.mdb", "ZnsArd", "PblZnsArd", 2), 0, what);
    expectValue(value("pob.mdb", "IncPblZnsArd", "IPZA", 2), 0, what);
    expectValue(value("pob.mdb", "IncPblZnsArd", "IPZA", 3), 100, what);
    expectValue(value("pob.mdb", "ZnsHmd", "PblZnsHmd", 2), 1000, what);
    expectValue(value("pob.mdb", "Anexo", "PblZnsArd", 1), 250, what);
    for (const std::string& t : tables("pob.mdb")) EXPECT_NE(t.rfind("~$~", 0), 0u) << t;
  }
  EXPECT_TRUE(fs::exists(dir / "pob_MrtDry.rst"));
  EXPECT_TRUE(fs::exists(dir / "pob_LngDry.rst"));
}

// ICDEA alone: its own identifier raster on the temperature grid; the bands of the rounded mean.
TEST_F(Demography, DomesticConsumptionByTemperatureBands) {
  municipalities({"Plr", "Mda", "Rsd"}, {{1000, 500, 100}, {1000, 500, 100}, {1000, 500, 100}, {1000, 500, 100}});
  const double means[4] = {15.0, 22.04, 22.06, 18.0};
  raster("temperatura", [&](int c, int) { return means[c / 10]; });
  DemographyRequest r = request();
  r.items[waterpop::ICDEA] = true;
  r.rows[DemographicRole::PopularClass] = row("Plr");
  r.rows[DemographicRole::MiddleClass] = row("Mda");
  r.rows[DemographicRole::ResidentialClass] = row("Rsd");
  r.temperature = "temperatura";
  waterpop::runDemography(r);
  // Litres per person and day of popular, middle and residential classes per band.
  auto consumption = [](double p, double m, double res) { return 1000 * p + 500 * m + 100 * res; };
  expectValue(value("pob.mdb", "CnsTtlPlr", "CnsPlr(L/día)", 1), 100000, "popular");
  expectValue(value("pob.mdb", "CnsTtlMda", "CnsMda(L/día)", 1), 97500, "media");
  expectValue(value("pob.mdb", "CnsTtlRsd", "CnsRsd(L/día)", 1), 25000, "residencial");
  expectValue(value("pob.mdb", "IncCnsDmsEstAgu", "ICDEA(L/día)", 1), consumption(100, 195, 250), "15.0");
  expectValue(value("pob.mdb", "CnsPrcPlr", "PcjCnsPlr", 1), 44.9, "share popular");
  expectValue(value("pob.mdb", "CnsPrcMda", "PcjCnsMda", 1), 43.8, "share media");
  expectValue(value("pob.mdb", "CnsPrcRsd", "PcjCnsRsd", 1), 11.2, "share residencial");
  expectValue(value("pob.mdb", "CnsHab", "ICDEA(L/día/Hab)", 1), 222500.0 / 1600, "per person");
  expectValue(value("pob.mdb", "Tpr", "TprMdaAnl", 2), 22.0, "22.04");
  expectValue(value("pob.mdb", "IncCnsDmsEstAgu", "ICDEA(L/día)", 2), consumption(130, 205, 300), "22.04");
  expectValue(value("pob.mdb", "Tpr", "TprMdaAnl", 3), 22.1, "22.06");
  expectValue(value("pob.mdb", "IncCnsDmsEstAgu", "ICDEA(L/día)", 3), consumption(185, 230, 400), "22.06");
  expectValue(value("pob.mdb", "IncCnsDmsEstAgu", "ICDEA(L/día)", 4), consumption(130, 205, 300), "18.0");
  expectValue(value("pob.mdb", "CrcDmgAgu", "ICDEA(L/día)", 4), consumption(130, 205, 300), "result");
}

// IEH = (1,000,000 / water per person in m3) / 100: 2,000,000 m3 for 10,000 people gives 50.0,
// the same in litres; no population or no water gives Null.
TEST_F(Demography, WaterStressInCubicMetresAndLitres) {
  municipalities({"Pob", "M3", "Litros"}, {{10000, 2000000, 2e9}, {0, 1000, 1e6}, {100, 0, 0}});
  for (auto unit : {waterpop::WaterUnit::CubicMetres, waterpop::WaterUnit::Litres}) {
    DemographyRequest r = request();
    r.items[waterpop::IEH] = true;
    r.rows[DemographicRole::Population] = row("Pob");
    r.rows[DemographicRole::AvailableWater] = row(unit == waterpop::WaterUnit::Litres ? "Litros" : "M3");
    r.unit = unit;
    waterpop::runDemography(r);
    expectValue(value("pob.mdb", "InxEstHrd", "IEH", 1), 50.0, "IEH");
    expectValue(value("pob.mdb", "InxEstHrd", "IEH", 2), std::nullopt, "no population");
    expectValue(value("pob.mdb", "InxEstHrd", "IEH", 3), std::nullopt, "no water");
    expectValue(value("pob.mdb", "CrcDmgAgu", "IEH", 1), 50.0, "result");
  }
}

class Growth : public Demography {
 protected:
  // Censuses as fields C0, C1... of the municipalities' table.
  void censuses(const std::vector<std::vector<double>>& perEntity) {
    std::vector<std::string> fields;
    for (std::size_t i = 0; i < perEntity.front().size(); ++i) fields.push_back("C" + std::to_string(i));
    municipalities(fields, perEntity);
  }
  DemographyRequest growth(int first, int step) {
    DemographyRequest r = request();
    r.items[waterpop::ICP] = true;
    r.firstYear = first;
    r.yearsBetween = step;
    for (int i = 0; i < int(columns("municipios.mdb", "Municipios").size()) - 2; ++i)
      r.censuses.push_back(row("C" + std::to_string(i)));
    return r;
  }
};

TEST_F(Growth, GeometricAndExponentialRates) {
  censuses({{1000, 2000}, {0, 500}, {500, 0}});
  DemographyRequest r = growth(2000, 10);
  waterpop::runDemography(r);
  expectValue(value("pob.mdb", "IncCrcPbl0", "ICPgmt 2000-2010", 1),
              halfEven((std::pow(2.0, 0.1) - 1) * 100, 1), "geometric");
  EXPECT_EQ(value("pob.mdb", "IncCrcPbl0", "ICPgmt 2000-2010", 1), 7.2);
  expectValue(value("pob.mdb", "IncCrcPbl0", "ICPgmt 2000-2010", 2), std::nullopt, "earlier 0");
  expectValue(value("pob.mdb", "IncCrcPbl0", "ICPgmt 2000-2010", 3), -100.0, "later 0");
  expectValue(value("pob.mdb", "CrcDmgAgu", "ICPgmt 2000-2010", 1), 7.2, "result");
  r.rate = waterpop::RateMethod::Exponential;
  waterpop::runDemography(r);
  expectValue(value("pob.mdb", "IncCrcPbl0", "ICPexp 2000-2010", 1), halfEven(std::log(2.0) / 10 * 100, 1), "exp");
  EXPECT_EQ(value("pob.mdb", "IncCrcPbl0", "ICPexp 2000-2010", 1), 6.9);
  expectValue(value("pob.mdb", "IncCrcPbl0", "ICPexp 2000-2010", 3), std::nullopt, "later 0");
}

TEST_F(Growth, EveryPairKeepsItsTableAndTheLastEntersTheResult) {
  censuses({{1000, 1100, 1331}});
  const auto result = waterpop::runDemography(growth(1990, 10));
  EXPECT_EQ(result.icpField, "ICPgmt 2000-2010");
  expectValue(value("pob.mdb", "IncCrcPbl0", "ICPgmt 1990-2000", 1), halfEven((std::pow(1.1, 0.1) - 1) * 100, 1), "0");
  expectValue(value("pob.mdb", "IncCrcPbl1", "ICPgmt 2000-2010", 1), halfEven((std::pow(1.21, 0.1) - 1) * 100, 1), "1");
  EXPECT_EQ(columns("pob.mdb", "CrcDmgAgu"), (std::vector<std::string>{"IdnEnt", "NmbEnt", "ICPgmt 2000-2010"}));
}

// Auto-adjusted: an exact exponential series has a correlation of year and ln P of 1 within
// rounding (either side), so a threshold just below 1 sends it to the exponential rate; a falling
// population (negative correlation) and a series with a zero take the geometric one.
TEST_F(Growth, AutoAdjustedRateSplitsByCorrelation) {
  std::vector<double> expo, falling{3000, 2500, 2200, 2000}, linear{1000, 1100, 1200, 1300}, zero{0, 10, 20, 30};
  for (int i = 0; i < 4; ++i) expo.push_back(1000 * std::exp(0.1 * 10 * i));  // 10.0 exponential, 10.5 geometric
  censuses({expo, falling, linear, zero});
  DemographyRequest r = growth(1980, 10);
  r.rate = waterpop::RateMethod::AutoAdjust;
  r.coefficient = 0.999999;
  waterpop::runDemography(r);
  const std::string F = "ICPatj 2000-2010";
  expectValue(value("pob.mdb", "CrcDmgAgu", F, 1), halfEven(std::log(expo[3] / expo[2]) / 10 * 100, 1), "exp");
  expectValue(value("pob.mdb", "CrcDmgAgu", F, 2), halfEven((std::pow(2000.0 / 2200, 0.1) - 1) * 100, 1), "falling");
  expectValue(value("pob.mdb", "CrcDmgAgu", F, 3), halfEven((std::pow(1300.0 / 1200, 0.1) - 1) * 100, 1), "linear");
  expectValue(value("pob.mdb", "CrcDmgAgu", F, 4), halfEven((std::pow(30.0 / 20, 0.1) - 1) * 100, 1), "zero");
}

TEST_F(Growth, ArithmeticAndGeometricProjections) {
  censuses({{1000, 1200}});
  DemographyRequest r = growth(2000, 10);
  r.project = true;
  r.projections = 2;
  r.yearsBetweenProjections = 5;
  waterpop::runDemography(r);
  expectValue(value("pob.mdb", "PryArtPbl1", "PryArtPbl 2015", 1), 1300, "art 1");
  expectValue(value("pob.mdb", "PryArtPbl2", "PryArtPbl 2020", 1), 1400, "art 2");
  r.projection = waterpop::Projection::Geometric;
  waterpop::runDemography(r);
  expectValue(value("pob.mdb", "PryGmtPbl1", "PryGmtPbl 2015", 1), 1315, "gmt 1");
  expectValue(value("pob.mdb", "PryGmtPbl2", "PryGmtPbl 2020", 1), 1440, "gmt 2");
}

// Logistic: K = 2000, M = 1, A = ln(1/3)/10 from 1000, 1500, 1800; a curve of chosen K, M, A read
// back; K not above the censuses, or P0·P2 = P1², give Null.
TEST_F(Growth, LogisticProjection) {
  const double K = 50000, M = 4, A = -0.03;
  auto curve = [&](double t) { return K / (1 + M * std::exp(A * t)); };
  censuses({{1000, 1500, 1800}, {curve(0), curve(10), curve(20)}, {1000, 2000, 4000}, {1000, 1000, 1000}});
  DemographyRequest r = growth(1990, 10);
  r.project = true;
  r.projection = waterpop::Projection::Logistic;
  r.projections = 2;
  r.yearsBetweenProjections = 10;
  waterpop::runDemography(r);
  expectValue(value("pob.mdb", "PryLgsPbl1", "PryLgsPbl 2020", 1), 1929, "1929");
  EXPECT_EQ(halfEven(2000 / (1 + std::exp(std::log(1.0 / 3) / 10 * 30)), 0), 1929);
  expectValue(value("pob.mdb", "PryLgsPbl1", "PryLgsPbl 2020", 2), halfEven(curve(30), 0), "curve 30");
  expectValue(value("pob.mdb", "PryLgsPbl2", "PryLgsPbl 2030", 2), halfEven(curve(40), 0), "curve 40");
  expectValue(value("pob.mdb", "PryLgsPbl1", "PryLgsPbl 2020", 3), std::nullopt, "K below");
  expectValue(value("pob.mdb", "PryLgsPbl1", "PryLgsPbl 2020", 4), std::nullopt, "K denominator 0");
}

// Least squares: series generated by each curve are projected by that curve.
TEST_F(Growth, LeastSquaresPicksTheGeneratingCurve) {
  const int years[5] = {10, 20, 30, 40, 50};
  std::vector<double> lin, ex, lg, pw, flat{500, 500, 500, 500, 500};
  for (int y : years) {
    lin.push_back(1000 + 25.0 * y);
    ex.push_back(300 * std::exp(0.04 * y));
    lg.push_back(200 + 1000 * std::log(double(y)));
    pw.push_back(3 * std::pow(double(y), 1.7));
  }
  censuses({lin, ex, lg, pw, flat});
  DemographyRequest r = growth(10, 10);
  r.project = true;
  r.projection = waterpop::Projection::LeastSquares;
  r.projections = 1;
  r.yearsBetweenProjections = 10;
  waterpop::runDemography(r);
  const std::vector<Row> got = rows("pob.mdb", "PryPbl1");
  ASSERT_GE(got.size(), 5u);
  std::map<long long, std::pair<double, std::string>> by;
  for (const Row& row : got)
    if (!row[1].isNull()) by[row[0].integer()] = {*row[1].number(), row[2].text()};
  EXPECT_EQ(by[1].second, "Lnl");
  EXPECT_EQ(by[1].first, 1000 + 25.0 * 60);
  EXPECT_EQ(by[2].second, "Exp");
  EXPECT_EQ(by[2].first, halfEven(300 * std::exp(0.04 * 60), 0));
  EXPECT_EQ(by[3].second, "Lgr");
  EXPECT_EQ(by[3].first, halfEven(200 + 1000 * std::log(60.0), 0));
  EXPECT_EQ(by[4].second, "Pnt");
  EXPECT_EQ(by[4].first, halfEven(3 * std::pow(60.0, 1.7), 0));
  // The same population at every census has no correlation: a row with Nulls.
  EXPECT_EQ(by.count(5), 0u);
  EXPECT_EQ(got.back()[0].integer(), 5);
}

// Least squares on censuses that no curve generates exactly: the curve of the strongest correlation
// (computed here) projected with the coefficients of an Eigen fit of that curve.
TEST_F(Growth, LeastSquaresAgreesWithAnEigenFit) {
  const std::vector<double> years{10, 20, 30, 40, 50, 60};
  const std::vector<std::vector<double>> series{{1000, 1180, 1270, 1490, 1610, 1700},
                                                {800, 950, 1210, 1500, 2050, 2500},
                                                {5000, 4700, 4650, 4300, 4200, 3900},
                                                {300, 900, 1200, 1380, 1500, 1640}};
  censuses(series);
  DemographyRequest r = growth(10, 10);
  r.project = true;
  r.projection = waterpop::Projection::LeastSquares;
  r.projections = 2;
  r.yearsBetweenProjections = 5;
  waterpop::runDemography(r);
  auto correlation = [](const std::vector<double>& x, const std::vector<double>& y) {
    Eigen::Map<const Eigen::VectorXd> X(x.data(), Eigen::Index(x.size())), Y(y.data(), Eigen::Index(y.size()));
    const Eigen::VectorXd dx = X.array() - X.mean(), dy = Y.array() - Y.mean();
    return dx.dot(dy) / std::sqrt(dx.squaredNorm() * dy.squaredNorm());
  };
  for (std::size_t e = 0; e < series.size(); ++e) {
    std::vector<double> lnYears, lnP;
    for (double y : years) lnYears.push_back(std::log(y));
    for (double p : series[e]) lnP.push_back(std::log(p));
    const double rs[4] = {std::abs(correlation(years, series[e])), std::abs(correlation(years, lnP)),
                          std::abs(correlation(lnYears, series[e])), std::abs(correlation(lnYears, lnP))};
    const int best = int(std::max_element(rs, rs + 4) - rs);
    const std::vector<double>& x = best == 0 || best == 1 ? years : lnYears;
    const std::vector<double>& y = best == 0 || best == 2 ? series[e] : lnP;
    Eigen::MatrixXd A(x.size(), 2);
    for (std::size_t i = 0; i < x.size(); ++i) A.row(Eigen::Index(i)) << 1.0, x[i];
    const Eigen::VectorXd c =
        A.colPivHouseholderQr().solve(Eigen::Map<const Eigen::VectorXd>(y.data(), Eigen::Index(y.size())));
    const double year = 70;
    const double X = best == 0 || best == 1 ? year : std::log(year);
    const double fitted = best == 0 || best == 2 ? c(0) + c(1) * X : std::exp(c(0) + c(1) * X);
    const char* tags[4] = {"Lnl", "Exp", "Lgr", "Pnt"};
    const std::vector<Row> got = rows("pob.mdb", "PryPbl2");
    ASSERT_GT(got.size(), e);
    EXPECT_EQ(got[e][2].text(), tags[best]) << e;
    EXPECT_NEAR(*got[e][1].number(), halfEven(fitted, 0), 1.0) << e << " " << tags[best];
  }
}

// Curves that leave the doubles: the exponential projection becomes Null and keeps its row; a
// potential curve that cannot give the first projection gives way to the best of the others.
TEST_F(Growth, LeastSquaresBeyondTheLargestNumber) {
  std::vector<double> expo, power;
  for (double y : {10.0, 20.0, 30.0, 40.0, 50.0}) {
    expo.push_back(1e10 * std::exp(2 * (y - 10)));
    power.push_back(std::pow(y, 80.0));  // up to 1e136: its squares still fit
  }
  censuses({expo, power});
  DemographyRequest r = growth(10, 10);
  r.project = true;
  r.projection = waterpop::Projection::LeastSquares;
  r.projections = 1;
  r.yearsBetweenProjections = 9950;  // the year 10000: 1e320 on the potential curve
  waterpop::runDemography(r);
  const std::vector<Row> got = rows("pob.mdb", "PryPbl1");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0][2].text(), "Exp");
  EXPECT_TRUE(got[0][1].isNull());
  ASSERT_TRUE(got[1][2].isText());
  EXPECT_NE(got[1][2].text(), "Pnt");
}

// Every projection and the auto-adjusted rate with the collection's link field named as the
// suite's own ("IdnEnt"), as the tests' ("Clave") and as healthchain's ("IdMun"): the same numbers,
// from the linear series 1000 + 25 t (t = 10 ... 50) computed here.
TEST_F(Growth, ProjectionsWithEveryLinkFieldName) {
  const double K = 4000, M = (K - 1750) / 1750, A = std::log(1750 * (K - 2000) / (2000 * (K - 1750))) / 10;
  struct Case {
    waterpop::Projection projection;
    std::string table, field;
    double value;
  };
  const Case cases[] = {
      {waterpop::Projection::Arithmetic, "PryArtPbl1", "PryArtPbl 60", 2250 + 250.0},
      {waterpop::Projection::Geometric, "PryGmtPbl1", "PryGmtPbl 60", halfEven(2250 * 2250.0 / 2000, 0)},
      {waterpop::Projection::Logistic, "PryLgsPbl1", "PryLgsPbl 60", halfEven(K / (1 + M * std::exp(A * 30)), 0)},
      {waterpop::Projection::LeastSquares, "PryPbl1", "PryPbl 60", 1000 + 25.0 * 60},
  };
  for (const std::string link : {"IdnEnt", "Clave", "IdMun"}) {
    link_ = link;
    fs::remove(dir / "municipios.mdb");
    censuses({{1250, 1500, 1750, 2000, 2250}, {1250, 1500, 1750, 2000, 2250}});
    for (const Case& c : cases) {
      SCOPED_TRACE(link + " " + c.table);
      DemographyRequest r = growth(10, 10);
      r.rate = waterpop::RateMethod::AutoAdjust;
      r.coefficient = 0.99;
      r.project = true;
      r.projection = c.projection;
      r.projections = 1;
      r.yearsBetweenProjections = 10;
      ASSERT_NO_THROW(waterpop::runDemography(r));
      for (long long id : {1, 2}) expectValue(value("pob.mdb", c.table, c.field, id), c.value, "projection");
      // 2250 over 2000 in ten years, geometric (r of year and ln P under 0.99).
      expectValue(value("pob.mdb", "CrcDmgAgu", "ICPatj 40-50", 2), halfEven((std::pow(1.125, 0.1) - 1) * 100, 1),
                  "rate");
    }
  }
}

// Censuses near the largest real: the arithmetic projection beyond it is stored empty, not as
// infinity, and the closing message names the entity; an ordinary entity keeps its number.
TEST_F(Growth, ArithmeticProjectionBeyondTheLargestRealIsEmpty) {
  censuses({{1e308, 1.7e308}, {1000, 1200}});
  DemographyRequest r = growth(2000, 10);
  r.project = true;
  r.projections = 2;
  r.yearsBetweenProjections = 10;
  const waterpop::DemographyResult result = waterpop::runDemography(r);
  expectValue(value("pob.mdb", "PryArtPbl1", "PryArtPbl 2020", 1), std::nullopt, "beyond");
  expectValue(value("pob.mdb", "PryArtPbl2", "PryArtPbl 2030", 1), std::nullopt, "beyond");
  expectValue(value("pob.mdb", "PryArtPbl2", "PryArtPbl 2030", 2), 1600, "ordinary");
  EXPECT_EQ(result.overflowEntities, (std::vector<std::string>{"1"}));
  EXPECT_EQ(waterpop::demographyClosingMessage(result),
            "La proyección de 1 entidad(es) sale del rango de los números reales y queda vacía: 1.");
}

TEST_F(Growth, Refusals) {
  censuses({{1000, 1200}});
  DemographyRequest r = growth(2000, 10);
  r.items[waterpop::IDP] = true;
  r.rows[DemographicRole::Population] = row("C0");
  EXPECT_EQ(waterpop::demographyProblem(r), waterpop::kGrowthWithPopulation);
  r.items[waterpop::ICP] = false;
  EXPECT_EQ(waterpop::demographyProblem(r), waterpop::kNeedFrame);
  r = growth(2000, 10);
  r.project = true;
  r.projection = waterpop::Projection::Logistic;
  EXPECT_EQ(waterpop::demographyProblem(r), waterpop::kNeedThreeCensuses);
  r.projection = waterpop::Projection::Arithmetic;
  r.censuses[1].field.clear();
  EXPECT_EQ(waterpop::demographyProblem(r), waterpop::kNeedCensuses);
}

TEST_F(Demography, GridsOfTheClimateImagesMustAgree) {
  municipalities({"Pob"}, {{1000}, {1000}});
  raster("temperatura", [](int, int) { return 10.0; });
  raster("poblacion", [](int, int) { return 10.0; });
  gis::Frame other;
  other.cols = 10;
  other.rows = 10;
  other.maxX = 20;
  other.maxY = 10;
  gis::writeRaster(dir / "precipitacion.rst", other, gis::DataType::Real, std::vector<float>(100, 500.f));
  DemographyRequest r = request();
  r.items[waterpop::IPZA] = true;
  r.rows[DemographicRole::Population] = row("Pob");
  r.populationRaster = "poblacion";
  r.temperature = "temperatura";
  r.precipitation = "precipitacion";
  const std::string p = waterpop::demographyProblem(r);
  EXPECT_NE(p.find("temperatura"), std::string::npos) << p;
  EXPECT_NE(p.find("precipitacion"), std::string::npos) << p;
  EXPECT_THROW(waterpop::runDemography(r), std::runtime_error);
  EXPECT_FALSE(fs::exists(dir / "pob.mdb"));
}

// A run that fails after making rasters named after the output removes them; the working
// files stay.
TEST_F(Demography, AFailedRunRemovesTheRastersItMade) {
  municipalities({"Pob"}, {{1000}, {1000}});
  raster("temperatura", [](int, int) { return 10.0; });
  raster("precipitacion", [](int, int) { return 500.0; });
  // The precipitation's data is cut short: its documentation still gives the grid.
  fs::resize_file(dir / "precipitacion.rst", fs::file_size(dir / "precipitacion.rst") / 2);
  DemographyRequest r = request();
  r.items[waterpop::IDP] = true;
  r.items[waterpop::IPZA] = true;
  r.rows[DemographicRole::Population] = row("Pob");
  r.temperature = "temperatura";
  r.precipitation = "precipitacion";
  EXPECT_EQ(waterpop::demographyProblem(r), "");
  EXPECT_THROW(waterpop::runDemography(r), std::exception);
  EXPECT_FALSE(fs::exists(dir / "pob_DnsUnf.rst"));
  EXPECT_FALSE(fs::exists(dir / "pob.mdb"));
  EXPECT_FALSE(fs::exists(dir / "pob.vlx"));
  EXPECT_TRUE(fs::exists(dir / "~$~TtlPpl.rst"));
}

// A run that fails leaves the earlier collection as it was.
TEST_F(Demography, AFailedRunLeavesThePreviousOutput) {
  municipalities({"Pob", "Agua"}, {{10000, 2000000}});
  DemographyRequest r = request();
  r.items[waterpop::IEH] = true;
  r.rows[DemographicRole::Population] = row("Pob");
  r.rows[DemographicRole::AvailableWater] = row("Agua");
  waterpop::runDemography(r);
  r.rows[DemographicRole::AvailableWater] = row("NoExiste");
  EXPECT_THROW(waterpop::runDemography(r), std::runtime_error);
  expectValue(value("pob.mdb", "InxEstHrd", "IEH", 1), 50.0, "kept");
}

}  // namespace
}  // namespace wptest
