// Reference evapotranspiration at stations: the solar geometry and the three formulas against
// published worked examples and hand computation, and the station files through the engine.
#include <gtest/gtest.h>

#include <filesystem>

#include "fixture.hpp"
#include "hydrocycle/evapotranspiration.hpp"
#include "platform/base/files.hpp"

using namespace hydrocycle;
namespace fs = std::filesystem;

namespace {

constexpr double kMJPerLangley = 0.04184;

std::vector<std::string> months() {
  return {"TEne", "TFeb", "TMar", "TAbr", "TMay", "TJun", "TJul", "TAgo", "TSep", "TOct", "TNov", "TDic"};
}

std::map<std::string, double> allMonths(double t) {
  std::map<std::string, double> v;
  for (const std::string& m : months()) v[m] = t;
  return v;
}

}  // namespace

// FAO-56 Examples 8 (20 S, 3 September: 32.2 MJ m-2 d-1), 18 (Brussels, 50 48' N, 6 July: 41.09)
// and 20 (Lyon, 45 43' N, mid-July: 40.6). Spencer's series differs from FAO's Eq. 21 to 24 by
// about 2 % at most.
TEST(EvapotranspirationCore, ExtraterrestrialRadiationMatchesFaoExamples) {
  struct Case {
    double latitude;
    int day;
    double faoMJ;
  };
  for (const Case& c : {Case{-20, 246, 32.2}, Case{50 + 48 / 60.0, 187, 41.09}, Case{45 + 43 / 60.0, 196, 40.6}}) {
    const double mj = extraterrestrialRadiation(c.latitude, c.day) * kMJPerLangley;
    EXPECT_NEAR(mj / c.faoMJ, 1.0, 0.02) << c.latitude << " day " << c.day << ": " << mj;
  }
  // Example 20's 40.6 MJ is 16.6 mm/day of evaporation; the station formula reads 0.01708 x Ra.
  EXPECT_NEAR(0.01708 * extraterrestrialRadiation(45 + 43 / 60.0, 196), 16.6, 0.35);
}

TEST(EvapotranspirationCore, WorkedNumbersOfTheEquatorInMarch) {
  // J = 74: E0 1.01137, d -0.04253 rad, ws pi/2, Ra 907.4 ly, 15.50 mm; 25 C gives 2.906 mm a
  // day and 90.1 mm in March; February counts 28 days.
  EXPECT_NEAR(eccentricityFactor(74), 1.01137, 1e-5);
  EXPECT_NEAR(solarDeclination(74), -0.04253, 1e-5);
  EXPECT_NEAR(sunsetHourAngle(0, solarDeclination(74)), M_PI / 2, 1e-12);
  EXPECT_NEAR(extraterrestrialRadiation(0, 74), 907.4, 0.05);
  EXPECT_NEAR(0.01708 * extraterrestrialRadiation(0, 74), 15.50, 0.005);
  EXPECT_NEAR(hargreavesMonth(0, 25, 2) / 31, 2.906, 0.0005);
  EXPECT_NEAR(hargreavesMonth(0, 25, 2), 90.1, 0.05);
  EXPECT_NEAR(hargreavesMonth(0, 25, 1), 28 * 0.0075 * 0.01708 * extraterrestrialRadiation(0, 46) * 25, 1e-9);
  EXPECT_EQ(hargreavesMonth(0, 0, 5), 0.0);
  EXPECT_LT(hargreavesMonth(0, -10, 5), 0.0);
  // Sunrise-to-sunset tables with the same -0.833 degrees give about 12 h 07 min at the equator.
  EXPECT_NEAR(dayLength(0, 74), 12.11, 0.005);
  for (int j : kMidMonthDay) EXPECT_NEAR(dayLength(0, j), 12 + 7 / 60.0, 1.5 / 60) << j;
}

TEST(EvapotranspirationCore, PolarDayAndNightAreClampedNotNaN) {
  EXPECT_NEAR(dayLength(80, 166), 24.0, 1e-9);
  EXPECT_NEAR(dayLength(80, 349), 0.0, 1e-9);
  EXPECT_NEAR(sunsetHourAngle(80, solarDeclination(166)), M_PI, 1e-12);
  EXPECT_NEAR(sunsetHourAngle(80, solarDeclination(349)), 0.0, 1e-12);
  EXPECT_GT(extraterrestrialRadiation(80, 166), 0.0);
  EXPECT_NEAR(extraterrestrialRadiation(80, 349), 0.0, 1e-9);
  EXPECT_NEAR(extraterrestrialRadiation(-80, 166), 0.0, 1e-9);
}

// The Thornthwaite example of PyETo's tests (its day lengths and results rounded in the source).
TEST(EvapotranspirationCore, ThornthwaiteMatchesThePublishedExample) {
  const std::array<double, 12> t{2.1, 2.5, 4.8, 7.1, 8.3, 10.7, 13.4, 14.5, 11.1, 8.2, 5.4, 3.7};
  const std::array<double, 12> n{9.4, 10.6, 11.9, 13.4, 14.6, 15.2, 14.9, 13.9, 12.6, 11.1, 9.8, 9.1};
  const std::array<double, 12> expected{10.67, 14.08, 28.49, 45.85, 57.47, 75.20,
                                        89.91, 90.29, 64.26, 43.34, 26.24, 17.31};
  const std::array<double, 12> pet = thornthwaiteMonths(t, n);
  for (std::size_t m = 0; m < 12; ++m) EXPECT_NEAR(pet[m], expected[m], 4.0) << "month " << m + 1;
}

TEST(EvapotranspirationCore, ThornthwaiteRulesOfTheWorkedCases) {
  std::array<double, 12> twenty;
  twenty.fill(20);
  const double i = thornthwaiteHeatIndex(twenty);
  EXPECT_NEAR(i, 97.88, 0.005);
  EXPECT_NEAR(thornthwaiteExponent(i), 2.1408, 0.00006);  // 2.14075 printed to four decimals
  EXPECT_NEAR(thornthwaiteUnadjusted(20, i, thornthwaiteExponent(i)), 73.87, 0.005);
  std::array<double, 12> n{};
  for (std::size_t m = 0; m < 12; ++m) n[m] = dayLength(0, kMidMonthDay[m]);
  const auto pet = thornthwaiteMonths(twenty, n);
  EXPECT_NEAR(pet[2], 77.0, 0.05);
  EXPECT_NEAR(pet[1], 69.6, 0.05);

  std::array<double, 12> cold;
  cold.fill(-3);
  cold[4] = 0;
  EXPECT_EQ(thornthwaiteHeatIndex(cold), 0.0);
  EXPECT_EQ(thornthwaiteExponent(0), 0.49239);
  for (double v : thornthwaiteMonths(cold, n)) EXPECT_EQ(v, 0.0);

  // Above 26.5 C the table, interpolated by half degrees; from 37.5 C on 185.
  struct Case {
    double t, u;
  };
  for (const Case& c : {Case{26.5, 135.0}, Case{27.25, 141.6}, Case{33.5, 179.0}, Case{37.5, 185.0}, Case{40, 185.0},
                        Case{-99999, -99999}, Case{0, 0}, Case{-4, 0}})
    EXPECT_NEAR(thornthwaiteUnadjusted(c.t, i, thornthwaiteExponent(i)), c.u, 1e-9) << c.t;
}

TEST(EvapotranspirationCore, TurcByHand) {
  // T 20, P 1200: L = 300 + 500 + 400 = 1200, ETr = 1200 / sqrt(1.9) = 870.6.
  EXPECT_NEAR(turc(20, 1200), 870.6, 0.05);
  // T 25, P 400: L = 1706.25, P / L = 0.234 < 0.316, where the formula gives 409.3 mm, more than
  // it rained: the method takes ETr = P.
  EXPECT_EQ(turc(25, 400), 400);
  // T 22.14, P 424 (a demo zone cell): L = 1396.0, P / L = 0.304; the formula gives 425.6.
  EXPECT_EQ(turc(22.14, 424), 424);
}

TEST(EvapotranspirationCore, StationLinesArePaddedToFiveAndFour) {
  EXPECT_EQ(stationValueLine(12, 95.3), "   12 95.3");
  EXPECT_EQ(stationValueLine(3, 7.3), "    3  7.3");
  EXPECT_EQ(stationValueLine(123456, 1234.56), "123456 1234.6");
  EXPECT_EQ(stationValueLine(7, -10.04), "    7 -10.0");
}

class StationFiles : public hctest::WorkFolder {
 protected:
  StationFields fields(const std::string& name, const std::string& missing = "-99999") {
    StationFields s;
    s.workingFolder = w;
    s.collectionFolder = w;
    s.vector = name;
    s.stationDatabase = w + name + ".mdb";
    s.table = "Estaciones";
    s.linkField = "IdEst";
    s.months = months();
    s.missingValue = missing;
    return s;
  }
  std::vector<std::string> lines(const std::string& file) { return base::readTextLines(dir / file); }
};

// Latitudes of UTM 31 N stations against GDAL/PROJ
// (echo "430000 4500000" | gdaltransform -s_srs EPSG:32631 -t_srs EPSG:4326 -output_xy, ...).
TEST_F(StationFiles, UtmStationsAreProjectedAndPairedByIdentifier) {
  std::vector<hctest::Station> st{{5, 600000, 5000000, allMonths(10)},
                                  {2, 430000, 4500000, allMonths(12)},
                                  {9, 350000, 100000, allMonths(25)},
                                  {4, 500000, 4400000, allMonths(-99999)}};
  st[1].values["TMar"] = 14;
  collection("utm", st, months(), "utm-31n");
  const auto before = fs::last_write_time(dir / "utm.mdb");
  const auto bytes = base::readTextLines(dir / "utm.mdb");

  GetStationLatitudes(fields("utm"));
  // Station 4 has the missing value: left out of every file. Latitudes rounded to two decimals.
  EXPECT_EQ(lines("~$~Ltt.avl"), (std::vector<std::string>{"5 45.1500", "2 40.6500", "9 0.9000"}));
  EXPECT_EQ(lines("~$~TMar.avl"), (std::vector<std::string>{"5 10.0000", "2 14.0000", "9 25.0000"}));
  EXPECT_EQ(rows("~$~DtsTmp.mdb", "LttTem").size(), 3u);
  EXPECT_EQ(columns("~$~DtsTmp.mdb", "LttTem").size(), 14u);
  // The station database is only read.
  EXPECT_EQ(fs::last_write_time(dir / "utm.mdb"), before);
  EXPECT_EQ(base::readTextLines(dir / "utm.mdb"), bytes);

  CalcEtoHargreaves(w, months());
  const std::vector<std::string> march = lines("~$~Et0_TMar.avl");
  ASSERT_EQ(march.size(), 3u);
  EXPECT_EQ(march[0], stationValueLine(5, hargreavesMonth(45.15, 10, 2)));
  EXPECT_EQ(march[1], stationValueLine(2, hargreavesMonth(40.65, 14, 2)));
  EXPECT_EQ(march[2], stationValueLine(9, hargreavesMonth(0.90, 25, 2)));
  // Hand check of station 9: 0.0075 x 0.01708 x Ra(0.9 N, day 74) x 25 x 31.
  EXPECT_NEAR(hargreavesMonth(0.90, 25, 2), 90.1, 0.3);
  const std::vector<std::string> adc = lines("~$~Et0_TMar.adc");
  ASSERT_EQ(adc.size(), 29u);
  EXPECT_EQ(adc[3], "records     : 3");
  EXPECT_EQ(adc[6], "data type   : real");
  EXPECT_EQ(adc[8], "min. value  : 5");
  EXPECT_EQ(adc[9], "max. value  : 9");
  EXPECT_EQ(adc[18], "data type   : real");
  EXPECT_EQ(adc[21], "max. value  : 1");
  EXPECT_EQ(adc[28], "legend cats : 0");

  CalcEtoThornthwaite(w, months());
  const std::vector<std::string> july = lines("~$~Et0_TJul.avl");
  ASSERT_EQ(july.size(), 3u);
  std::array<double, 12> t{}, n{};
  for (std::size_t m = 0; m < 12; ++m) {
    t[m] = m == 2 ? 14 : 12;
    n[m] = dayLength(40.65, kMidMonthDay[m]);
  }
  EXPECT_EQ(july[1], stationValueLine(2, thornthwaiteMonths(t, n)[6]));
  EXPECT_EQ(lines("~$~Et0_TJul.adc")[6], "data type   : integer");
}

// With 0 as the missing value a station at latitude 0.00 keeps its latitude, and every later
// station keeps its own; the stations with a month at 0 are left out, and the Hargreaves filter
// drops identifiers not above 0 and values of -50 or below.
TEST_F(StationFiles, ZeroMissingValueAndTheHargreavesFilter) {
  std::vector<hctest::Station> st{{1, -70, 0, allMonths(20)},
                                  {2, -70, 10, allMonths(20)},
                                  {3, -70, 20, allMonths(20)},
                                  {0, -70, 30, allMonths(20)},
                                  {6, -70, -5, allMonths(-30)}};
  st[2].values["TJun"] = 0;
  collection("geo", st, months(), "latlong");
  GetStationLatitudes(fields("geo", "0"));
  EXPECT_EQ(lines("~$~Ltt.avl"), (std::vector<std::string>{"1 0.0000", "2 10.0000", "0 30.0000", "6 -5.0000"}));
  CalcEtoHargreaves(w, months());
  const std::vector<std::string> jan = lines("~$~Et0_TEne.avl");
  ASSERT_EQ(jan.size(), 2u);
  EXPECT_EQ(jan[0], stationValueLine(1, hargreavesMonth(0, 20, 0)));
  EXPECT_EQ(jan[1], stationValueLine(2, hargreavesMonth(10, 20, 0)));
  EXPECT_EQ(lines("~$~Et0_TEne.adc")[3], "records     : 2");
  CalcEtoThornthwaite(w, months());
  EXPECT_EQ(lines("~$~Et0_TEne.avl").size(), 4u);  // no filter
}

TEST_F(StationFiles, PlaneStationsHaveNoLatitude) {
  collection("pl", {{1, 0, 0, allMonths(20)}}, months());
  try {
    GetStationLatitudes(fields("pl"));
    FAIL();
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("plane"), std::string::npos) << e.what();
  }
}

TEST_F(StationFiles, TurcChainThroughTheEngineMatchesTheFormula) {
  const gis::Frame f = gistest::cellFrame(4, 2, 10);
  // Column 3 holds cells where the formula alone exceeds P (T 22.14, P 424 gives 425.6; T 25,
  // P 400 gives 409.3): there ETr = P.
  auto t = [](int c, int r) { return c == 3 ? (r == 0 ? 22.14f : 25.f) : float(5 + 10 * c + r); };
  auto p = [](int c, int r) { return c == 3 ? (r == 0 ? 424.f : 400.f) : float(300 + 450 * c + 100 * r); };
  raster("T", f, t);
  raster("P", f, p);
  CalcTurc(w + "T.rst", "P.rst");
  const gis::Raster out = gis::readRaster(dir / "~$~ETr.rst");
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(out.cells[std::size_t(r * 4 + c)], turc(t(c, r), p(c, r)), 0.05) << c << r;
  EXPECT_NEAR(out.cells[3], 424, 1e-3);
  EXPECT_NEAR(out.cells[7], 400, 1e-3);
}
