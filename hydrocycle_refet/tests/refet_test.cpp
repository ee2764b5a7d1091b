// Reference evapotranspiration on rasters: the FAO Penman-Monteith chain against a per-cell
// reference written from FAO Irrigation and Drainage Paper 56, Turc against hand computation, the
// temperature conversion, and the in-memory evaluation against the module runs.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <optional>

#include "hydrocycle_refet/refet.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/base/testing/folders.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/testing/gis_testing.hpp"
#include "platform/gis/testing/module_run.hpp"

namespace {

namespace fs = std::filesystem;
using refet::ChainStep;
using testsupport::folderBytes;

constexpr double kPi = std::numbers::pi;

// FAO-56, chapter 3, with switches for what this method does differently. Defaults are FAO-56's.
struct Fao56 {
  int day = 0;
  double latitudeDeg = 0;
  double z = 0;
  double tmax = 0, tmin = 0;
  // Switches
  bool deltaFromEs = false;           // slope of the vapour-pressure curve on es instead of e(Tmean)
  double gammaCoefficient = 0.665e-3;  // gamma = coefficient x P
  double kelvinAero = 273;             // in 900 / (T + 273)
  bool engineDomains = false;          // arccos clamped, sqrt of a negative 0, zero divisor 0
  std::optional<double> rs, ea, u2;   // measured values, else the estimates of this method
  double tmeanOverride = NAN;          // Tmean given separately (the method reads a Tmean raster)

  static double e0(double t) { return 0.6108 * std::exp(17.27 * t / (t + 237.3)); }
  double tmean() const { return std::isnan(tmeanOverride) ? (tmax + tmin) / 2 : tmeanOverride; }
  double dr() const { return 1 + 0.033 * std::cos(2 * kPi * day / 365); }
  double delta() const { return 0.409 * std::sin(2 * kPi * day / 365 - 1.39); }
  double phi() const { return latitudeDeg * kPi / 180; }
  double ws() const {
    double a = -std::tan(phi()) * std::tan(delta());
    if (engineDomains) a = std::clamp(a, -1.0, 1.0);
    return std::acos(a);
  }
  double ra() const {
    return 24 * 60 / kPi * 0.082 * dr() *
           (ws() * std::sin(phi()) * std::sin(delta()) + std::cos(phi()) * std::cos(delta()) * std::sin(ws()));
  }
  double pressure() const { return 101.3 * std::pow((293 - 0.0065 * z) / 293, 5.26); }
  double gamma() const { return gammaCoefficient * pressure(); }
  double es() const { return (e0(tmax) + e0(tmin)) / 2; }
  double eaValue() const { return ea ? *ea : e0(tmin); }
  double slope() const {
    const double t = tmean();
    return 4098 * (deltaFromEs ? es() : e0(t)) / ((t + 237.3) * (t + 237.3));
  }
  double rsValue() const {
    if (rs) return *rs;
    const double range = tmax - tmin;
    return 0.16 * (range < 0 && engineDomains ? 0 : std::sqrt(range)) * ra();
  }
  double rso() const { return (0.75 + 2e-5 * z) * ra(); }
  double rnl() const {
    const double k4 = (std::pow(tmax + 273.16, 4) + std::pow(tmin + 273.16, 4)) / 2;
    const double ratio = rso() == 0 && engineDomains ? 0 : rsValue() / rso();
    return 4.903e-9 * k4 * (0.34 - 0.14 * std::sqrt(eaValue())) * (1.35 * ratio - 0.35);
  }
  double rn() const { return 0.77 * rsValue() - rnl(); }
  double eto() const {
    const double u = u2 ? *u2 : 2.0;
    const double num = 0.408 * slope() * rn() + gamma() * 900 / (tmean() + kelvinAero) * u * (es() - eaValue());
    const double den = slope() + gamma() * (1 + 0.34 * u);
    return den == 0 && engineDomains ? 0 : num / den;
  }
};

TEST(RefEtFao56Reference, ReproducesThePublishedExamples) {
  // Example 8: 20 degrees S, 3 September (day 246).
  Fao56 ex8;
  ex8.day = 246;
  ex8.latitudeDeg = -20;
  EXPECT_NEAR(ex8.dr(), 0.985, 0.0005);
  EXPECT_NEAR(ex8.delta(), 0.120, 0.0005);
  EXPECT_NEAR(ex8.ws(), 1.527, 0.0005);
  EXPECT_NEAR(ex8.ra(), 32.2, 0.05);

  // Example 18: Brussels (50 48' N, 100 m), 6 July (day 187), with measured Rs, ea and u2.
  Fao56 ex18;
  ex18.day = 187;
  ex18.latitudeDeg = 50 + 48.0 / 60;
  ex18.z = 100;
  ex18.tmax = 21.5;
  ex18.tmin = 12.3;
  ex18.rs = 22.07;
  ex18.ea = 1.409;
  ex18.u2 = 2.078;
  EXPECT_NEAR(ex18.ra(), 41.09, 0.01);
  EXPECT_NEAR(ex18.rso(), 30.90, 0.01);
  EXPECT_NEAR(ex18.rnl(), 3.71, 0.01);
  EXPECT_NEAR(ex18.rn(), 13.28, 0.01);
  EXPECT_NEAR(ex18.eto(), 3.9, 0.05);

  // Example 20's Ra: Lyon (45 43' N), 15 July (day 196).
  Fao56 ex20;
  ex20.day = 196;
  ex20.latitudeDeg = 45 + 43.0 / 60;
  EXPECT_NEAR(ex20.ra(), 40.6, 0.05);
}

TEST(RefEtSolarTerms, DayFifteenAsTheMethodWritesThem) {
  const refet::SolarTerms t = refet::solarTerms(15);
  EXPECT_NEAR(t.dr, 1.0319, 0.00005);
  EXPECT_NEAR(t.delta, -0.37022, 0.000005);
  EXPECT_NEAR(t.raFactor, 38.785, 0.0005);
}

TEST(RefEtLines, FaoChainHasTheStatedRunsAndNumbers) {
  const auto plain = refet::faoSteps("/d/tmd", "/d/tmn", "/d/tmx", "/d/dem", "", "eto");
  ASSERT_EQ(plain.size(), 73u);
  const auto masked = refet::faoSteps("/d/tmd", "/d/tmn", "/d/tmx", "/d/dem", "/m/zona", "eto");
  ASSERT_EQ(masked.size(), 74u);
  EXPECT_EQ(plain[0].module, "Scalar");
  EXPECT_EQ(plain[0].line, "/d/dem.rst*~$~001.rst*3*-0.0065");
  EXPECT_EQ(plain[22].module, "Pixel_location");
  EXPECT_EQ(plain[22].line, "/d/dem.rst*3*~$~phi.rst");
  EXPECT_EQ(plain[23].line, "~$~phi.rst*~$~phiRdn.rst*3*0.0174532925199433");
  // tan, sin and cos of the declination of day 15 and the Ra factor, in the general format.
  const double d = refet::solarTerms(15).delta;
  EXPECT_EQ(plain[26].line, "~$~002.rst*~$~003.rst*3*" + base::formatGeneral(std::tan(d)));
  EXPECT_EQ(plain[30].line, "~$~002.rst*~$~003.rst*3*" + base::formatGeneral(std::sin(d)));
  EXPECT_EQ(plain[34].line, "~$~006.rst*~$~007.rst*3*" + base::formatGeneral(std::cos(d)));
  EXPECT_EQ(plain[36].line.substr(0, 26), "~$~008.rst*~$~Ra.rst*3*38.");
  EXPECT_EQ(plain[37].line, "2*/d/tmx.rst*/d/tmn.rst*~$~001.rst");
  EXPECT_EQ(plain[51].line, "~$~006.rst*~$~007.rst*3*4.903E-9");
  EXPECT_EQ(plain[66].line, "~$~005.rst*~$~006.rst*3*2");
  EXPECT_EQ(plain[70].line, "~$~gma.rst*~$~010.rst*3*1.68");
  EXPECT_EQ(plain[72].line, "4*~$~009.rst*~$~011.rst*eto.rst");
  EXPECT_EQ(masked[72].line, "4*~$~009.rst*~$~011.rst*~$~ETo.rst");
  EXPECT_EQ(masked[73].line, "3*~$~ETo.rst*/m/zona.rst*eto.rst");
  const auto turc = refet::turcSteps("/d/p", "/d/t", "", "etr");
  ASSERT_EQ(turc.size(), 17u);
  EXPECT_EQ(turc[0].line, "/d/p.rst*~$~001.rst*6");
  EXPECT_EQ(turc[10].line, "4*/d/p.rst*~$~010.rst*~$~011.rst");
  EXPECT_EQ(turc[16].line, "1*~$~011.rst*~$~016.rst*etr.rst");
  EXPECT_EQ(refet::turcSteps("/d/p", "/d/t", "/m/z", "etr").size(), 18u);
}

class RefEtRun : public gistest::ModuleRun {
 protected:
  // A latitude-longitude raster of 3 x 4 cells whose rows lie at 70 N, 40 N, 10 N and 20 S.
  gis::Frame latlong() const {
    gis::Frame f = gistest::frame(3, 4, -60, -57, -35, 85);
    f.refSystem = "latlong";
    f.refUnits = "deg";
    return f;
  }
  void put(const fs::path& file, const gis::Frame& f, std::vector<float> cells) {
    gis::writeRaster(file, f, gis::DataType::Real, cells);
  }
  std::vector<float> cells(const fs::path& file) { return gis::readRaster(file).cells; }

  // Mean, minimum and maximum temperature and elevation of 12 cells, one with Tmx below Tmn.
  void makeInputs(const fs::path& folder) {
    fs::create_directories(folder);
    const gis::Frame f = latlong();
    put(folder / "tmn.rst", f, {12.3f, 5, 0, -4, 18, 20.5f, 9, 2, 7, 15, 11, 3});
    put(folder / "tmx.rst", f, {21.5f, 16, 8, 6, 31, 34, 20, 12, 19, 27, 9, 14});
    put(folder / "tmd.rst", f, {16.9f, 10.5f, 4, 1, 24.5f, 27.25f, 14.5f, 7, 13, 21, 10, 8.5f});
    put(folder / "dem.rst", f, {100, 0, 2500, 4000, 30, 800, 1500, 10, 350, 1200, 600, 2000});
    put(folder / "zona.rst", f, {1, 1, 0, 1, 0, 1, 1, 1, 0, 1, 1, 1});
  }

  refet::RefEtRequest fao(const fs::path& folder) {
    refet::RefEtRequest r;
    r.workingFolder = w();
    r.tmd = (folder / "tmd.rst").string();
    r.tmn = (folder / "tmn.rst").string();
    r.tmx = (folder / "tmx.rst").string();
    r.dem = (folder / "dem.rst").string();
    r.out = "eto";
    return r;
  }
};

TEST_F(RefEtRun, FaoChainMatchesTheReferenceWithTheMethodsDepartures) {
  const fs::path in = dir_.path() / "clima";
  makeInputs(in);
  for (bool masked : {false, true}) {
    refet::RefEtRequest r = fao(in);
    if (masked) r.mask = (in / "zona.rst").string();
    refet::referenceEt(r);
    const auto eto = cells(dir_.path() / "eto.rst");
    const auto tmn = cells(in / "tmn.rst"), tmx = cells(in / "tmx.rst"), tmd = cells(in / "tmd.rst"),
               dem = cells(in / "dem.rst"), zona = cells(in / "zona.rst");
    const gis::Frame f = latlong();
    for (int row = 0; row < f.rows; ++row)
      for (int col = 0; col < f.cols; ++col) {
        const std::size_t i = std::size_t(row) * f.cols + col;
        Fao56 ref;
        ref.day = 15;
        ref.latitudeDeg = f.centreY(row);
        ref.z = dem[i];
        ref.tmax = tmx[i];
        ref.tmin = tmn[i];
        ref.tmeanOverride = tmd[i];
        ref.deltaFromEs = true;
        ref.gammaCoefficient = 0.000664742;
        ref.engineDomains = true;
        const double expected = ref.eto() * (masked ? zona[i] : 1.0);
        EXPECT_NEAR(eto[i], expected, 1e-4 * std::max(1.0, std::abs(expected)))
            << "cell " << col << "," << row << (masked ? " masked" : "");
      }
    // A warm cell at 10 N in January has a few millimetres a day.
    EXPECT_GT(eto[6], 2.0);
    EXPECT_LT(eto[6], 6.0);
    // Only the result is left in W: the temporaries are removed.
    for (const auto& [name, bytes] : folderBytes(dir_.path())) EXPECT_EQ(name.rfind("~$~", 0), std::string::npos) << name;
  }
  // The cells above the polar circle have no sun on day 15 (and the one with Tmx below Tmn no
  // radiation term): the reference above agrees with the chain there too.
  Fao56 polar;
  polar.day = 15;
  polar.latitudeDeg = 70;
  polar.engineDomains = true;
  EXPECT_EQ(polar.ra(), 0.0);
}

TEST_F(RefEtRun, InMemoryLeavesTheFoldersAsTheModuleRunsDo) {
  const fs::path in = dir_.path() / "clima";
  makeInputs(in);
  std::map<std::string, std::string> byModules, inMemory;
  for (bool memory : {false, true}) {
    for (const auto& e : fs::directory_iterator(dir_.path()))
      if (e.is_regular_file()) fs::remove(e.path());
    refet::RefEtRequest r = fao(in);
    r.mask = (in / "zona.rst").string();
    r.unit = refet::TemperatureUnit::Fahrenheit;
    r.deleteTemporaries = false;
    r.inMemory = memory;
    refet::referenceEt(r);
    (memory ? inMemory : byModules) = folderBytes(dir_.path());
    // The converted rasters lie beside their sources.
    EXPECT_TRUE(fs::exists(in / "tmn~C~.rst"));
  }
  ASSERT_GT(byModules.size(), 30u);
  ASSERT_EQ(byModules.size(), inMemory.size());
  for (const auto& [name, bytes] : byModules) {
    ASSERT_TRUE(inMemory.count(name)) << name;
    EXPECT_EQ(inMemory[name], bytes) << name;
  }
  // Every named and numbered temporary holds its last value.
  for (const char* t : {"~$~P.rst", "~$~gma.rst", "~$~Ea.rst", "~$~Emx.rst", "~$~Es.rst", "~$~D.rst", "~$~phi.rst",
                        "~$~phiRdn.rst", "~$~Ws.rst", "~$~Ra.rst", "~$~Rs.rst", "~$~Rso.rst", "~$~Rns.rst",
                        "~$~Rnl.rst", "~$~Rn.rst", "~$~ETo.rst", "~$~001.rst", "~$~014.rst", "eto.rst"})
    EXPECT_TRUE(inMemory.count(t)) << t;
}

TEST_F(RefEtRun, TurcGivesTheHandComputedAnnualValue) {
  const fs::path in = dir_.path() / "anual";
  fs::create_directories(in);
  const gis::Frame f = gistest::cellFrame(2, 1, 1000);
  put(in / "p.rst", f, {800, 0});
  put(in / "t.rst", f, {20, 10});
  refet::RefEtRequest r;
  r.workingFolder = w();
  r.method = refet::Method::Turc;
  r.tmd = (in / "t.rst").string();
  r.precipitation = (in / "p.rst").string();
  r.out = "etr";
  refet::referenceEt(r);
  const auto etr = cells(dir_.path() / "etr.rst");
  // L = 300 + 25 x 20 + 0.05 x 20^3 = 1200; 800 / sqrt(0.9 + 800^2 / 1200^2) = 689.95.
  EXPECT_NEAR(etr[0], 689.95, 0.01);
  EXPECT_EQ(etr[1], 0);
}

TEST_F(RefEtRun, ConversionIsDerivedFromThePickedNameEveryRun) {
  const fs::path in = dir_.path() / "otra carpeta";
  fs::create_directories(in);
  const gis::Frame f = gistest::cellFrame(2, 1, 1000);
  put(in / "t.rst", f, {200, 95});
  put(in / "p.rst", f, {800, 800});
  refet::RefEtRequest r;
  r.workingFolder = w();
  r.method = refet::Method::Turc;
  r.unit = refet::TemperatureUnit::CelsiusTimes10;
  r.tmd = (in / "t.rst").string();
  r.precipitation = (in / "p.rst").string();
  r.out = "etr";
  const auto steps = refet::refEtSteps(r);
  EXPECT_EQ(steps[0].line, (in / "t").string() + ".rst*" + (in / "t").string() + "~C~.rst*4*10");
  EXPECT_EQ(steps[2].line, (in / "t").string() + "~C~.rst*~$~002.rst*5*3");
  for (int run = 0; run < 2; ++run) {
    refet::referenceEt(r);
    EXPECT_EQ(cells(in / "t~C~.rst")[0], 20.0f);  // converted once, not again on the second run
    EXPECT_FALSE(fs::exists(in / "t~C~~C~.rst"));
    EXPECT_NEAR(cells(dir_.path() / "etr.rst")[0], 689.95, 0.01);
  }
  r.unit = refet::TemperatureUnit::Fahrenheit;
  const auto f2 = refet::refEtSteps(r);
  EXPECT_EQ(f2[0].line, (in / "t").string() + ".rst*~$~001.rst*2*32");
  EXPECT_EQ(f2[1].line, "~$~001.rst*" + (in / "t").string() + "~C~.rst*3*0.555555555555556");
}

TEST_F(RefEtRun, RefusesWhatTheMethodCannotUse) {
  const fs::path in = dir_.path() / "clima";
  makeInputs(in);
  refet::RefEtRequest r = fao(in);
  r.tmn.clear();
  EXPECT_EQ(refet::refEtProblem(r), "Falta la temperatura mínima.");
  r = fao(in);
  base::writeTextLines(in / "grupo.rgf", {"1", "tmd"});
  r.tmd = (in / "grupo.rgf").string();
  EXPECT_EQ(refet::refEtProblem(r), "Se requiere un raster (.rst).");
  r = fao(in);
  r.out = "../fuera";
  EXPECT_NE(refet::refEtProblem(r), "");
  r = fao(in);
  r.method = refet::Method::Hargreaves;
  EXPECT_EQ(refet::refEtProblem(r), "Método no disponible en esta versión.");
  EXPECT_THROW(refet::referenceEt(r), std::runtime_error);
  EXPECT_FALSE(fs::exists(dir_.path() / "eto.rst"));
  // The chain combines the cells of its rasters: an elevation on another grid is refused before
  // anything runs, naming both.
  r = fao(in);
  put(in / "dem.rst", gistest::cellFrame(2, 2, 1), {1, 2, 3, 4});
  EXPECT_EQ(refet::refEtProblem(r),
            "Las rejillas de la temperatura media " + (in / "tmd.rst").string() + " (3x4 [-60 -57 -35 85]) y del "
            "modelo de elevación " + (in / "dem.rst").string() + " (2x2 [0 2 0 2]) no coinciden: el cálculo combina "
            "sus celdas una a una. Use rasters de una misma rejilla: haga los mapas, por ejemplo, con la misma zona "
            "de estudio o la misma imagen de referencia en \"Precipitación\".");
  EXPECT_THROW(refet::referenceEt(r), std::runtime_error);
  EXPECT_FALSE(fs::exists(dir_.path() / "eto.rst"));
  // A failing step stops the chain with the module's message: a data file shorter than its
  // documentation.
  makeInputs(in);
  fs::resize_file(in / "dem.rst", 8);
  try {
    refet::referenceEt(r);
    ADD_FAILURE() << "no failure";
  } catch (const gis::ModuleError& e) {
    EXPECT_NE(std::string(e.what()).find("Scalar"), std::string::npos) << e.what();
  }
}

TEST_F(RefEtRun, GroupCountAndMembers) {
  const fs::path in = dir_.path() / "g";
  fs::create_directories(in);
  base::writeTextLines(in / "meses.rgf", {"3", "ene", "feb", "mar"});
  EXPECT_EQ(refet::RgfImgCnt((in / "meses.rgf").string()), 3);
  EXPECT_EQ(refet::RgfImgCnt((in / "meses.tsf").string()), 3);
  EXPECT_EQ(refet::RgfImgNme((in / "meses.rgf").string(), 3), (in / "mar").string());
  EXPECT_EQ(refet::RgfImgCnt((in / "x.rst").string()), 1);
  EXPECT_EQ(refet::RgfImgNme((in / "x.rst").string(), 5), (in / "x").string());
}

}  // namespace

namespace {

// Chains whose names are overwritten, read in place, read twice in one step, or integer: the
// in-memory evaluation leaves every file as the module runs do.
TEST_F(RefEtRun, ChainInMemoryMatchesModuleRunsOnAwkwardNames) {
  const gis::Frame f = gistest::cellFrame(4, 3, 10);
  const std::vector<std::vector<ChainStep>> chains = {
      {{"Scalar", "a.rst*~$~001.rst*3*2"},
       {"Scalar", "~$~001.rst*~$~001.rst*1*0.5"},  // in place
       {"Overlay", "1*~$~001.rst*~$~001.rst*~$~002.rst"},  // one raster twice
       {"Scalar", "a.rst*~$~001.rst*2*1"},  // overwritten after its last read
       {"Overlay", "3*~$~001.rst*~$~002.rst*r.rst"}},
      // Integer inputs keep an integer result through Overlay 1; a division makes it real.
      {{"Overlay", "1*i.rst*i.rst*s"}, {"Overlay", "4*s*i*q"}, {"Transform", "q*t*5"}},
      {{"Pixel_location", "a.rst*1*x.rst*y.rst"}, {"Overlay", "2*x*y*d"}},
  };
  for (std::size_t c = 0; c < chains.size(); ++c) {
    std::map<std::string, std::string> results[2];
    for (int memory = 0; memory < 2; ++memory) {
      for (const auto& e : fs::directory_iterator(dir_.path())) fs::remove(e.path());
      put(dir_.path() / "a.rst", f, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
      gis::writeRaster(dir_.path() / "i.rst", f, gis::DataType::Integer,
                       std::vector<float>{1, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
      refet::ChainOptions o;
      o.workingFolder = w();
      o.inMemory = memory == 1;
      refet::runChain(chains[c], o);
      results[memory] = folderBytes(dir_.path());
    }
    ASSERT_EQ(results[0].size(), results[1].size()) << "chain " << c;
    for (const auto& [name, bytes] : results[0]) EXPECT_EQ(results[1][name], bytes) << "chain " << c << " " << name;
  }
  EXPECT_EQ(gis::readRasterDoc(dir_.path() / "d.rdc").dataType, gis::DataType::Real);
}

}  // namespace

#include "hydrocycle/evapotranspiration.hpp"

namespace {

// The second build's Turc on rasters and the first build's give the same annual values.
TEST_F(RefEtRun, TurcEqualsTheFirstBuildsTurc) {
  // The last cell, T 22.14 and P 424: L = 1396.0 and P / L = 0.304 < 0.316, where the formula
  // alone gives 425.6 mm, more than it rained; the method takes ETr = P = 424 there.
  const gis::Frame f = gistest::cellFrame(4, 2, 500);
  const std::vector<float> t = {20, 10, 0, -5, 27.5f, 14.2f, 25, 22.14f}, p = {800, 1500, 300, 0, 2200, 640, 400, 424};
  put(dir_.path() / "t.rst", f, t);
  put(dir_.path() / "p.rst", f, p);
  refet::RefEtRequest r;
  r.workingFolder = w();
  r.method = refet::Method::Turc;
  r.tmd = w() + "t.rst";
  r.precipitation = w() + "p.rst";
  r.out = "etr";
  r.deleteTemporaries = false;
  refet::referenceEt(r);
  hydrocycle::CalcTurc(w() + "t.rst", w() + "p.rst");
  const auto second = cells(dir_.path() / "etr.rst"), first = cells(dir_.path() / "~$~ETr.rst");
  for (std::size_t i = 0; i < second.size(); ++i) {
    EXPECT_NEAR(second[i], first[i], 1e-4 * std::max(1.0f, std::abs(first[i]))) << i;
    EXPECT_NEAR(second[i], hydrocycle::turc(t[i], p[i]), 0.05) << i;
  }
  EXPECT_NEAR(second[6], 400, 1e-3);
  EXPECT_NEAR(second[7], 424, 1e-3);
  EXPECT_NEAR(first[7], 424, 1e-3);
}

}  // namespace
