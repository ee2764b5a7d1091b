// The evapotranspiration command run through the real engine on small fixtures: zone tables
// checked against zone means computed here from the fixture (station values by the formulas,
// spread by an inverse-distance weighting or a least-squares plane of our own), and the files the
// runs leave in the working folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "fixture.hpp"
#include "hydrocycle/evapotranspiration.hpp"
#include "hydrocycle/evp_command.hpp"
#include "platform/base/files.hpp"
#include "platform/ui/command.hpp"
#include "platform/ui/testing.hpp"

using namespace hydrocycle;
using hctest::idw;
using hctest::Station;
namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kMonths{"TEne", "TFeb", "TMar", "TAbr", "TMay", "TJun",
                                       "TJul", "TAgo", "TSep", "TOct", "TNov", "TDic"};

// Stations in geographic coordinates (longitude, latitude), monthly temperatures of a southern
// and a northern climate, an annual mean and an annual precipitation.
std::vector<Station> stations() {
  const double xy[][2] = {{-74.3, 8.6}, {-73.1, 2.2}, {-71.4, 9.4}, {-72.6, 5.1}, {-70.5, 3.3}, {-71.9, 0.7}};
  std::vector<Station> st;
  for (int i = 0; i < 6; ++i) {
    Station s{i + 1, xy[i][0], xy[i][1], {}};
    for (std::size_t m = 0; m < 12; ++m) s.values[kMonths[m]] = 14 + 1.5 * i + 3 * std::sin(0.5 * double(m) + i);
    s.values["TAnual"] = 12 + 2.5 * i;
    s.values["PAnual"] = 600 + 230 * i - 35 * i * i;
    st.push_back(s);
  }
  return st;
}

std::vector<std::string> allFields() {
  std::vector<std::string> f = kMonths;
  f.push_back("TAnual");
  f.push_back("PAnual");
  return f;
}

// The station values of one month as the values file holds them (one decimal).
std::vector<Station> stationEto(bool thornthwaite) {
  std::vector<Station> out = stations();
  for (Station& s : out) {
    const double lat = std::round(s.y * 100) / 100;
    std::array<double, 12> t{}, n{};
    for (std::size_t m = 0; m < 12; ++m) {
      t[m] = s.values.at(kMonths[m]);
      n[m] = dayLength(lat, kMidMonthDay[m]);
    }
    const std::array<double, 12> th = thornthwaiteMonths(t, n);
    for (std::size_t m = 0; m < 12; ++m) {
      const double v = thornthwaite ? th[m] : hargreavesMonth(lat, t[m], int(m));
      s.values[kMonths[m]] = std::round(v * 10) / 10;
    }
  }
  return out;
}

// 20 x 10 cells over 76 W..68 W, 0..10 N, in the stations' system; row 0 is background, zone 1
// the west, zone 2 the east.
gis::Frame zoneFrame() {
  gis::Frame f = gistest::frame(20, 10, -76, -68, 0, 10);
  f.refSystem = "latlong";
  f.refUnits = "deg";
  return f;
}
float twoZones(int c, int r) { return r == 0 ? 0.f : (c < 10 ? 1.f : 2.f); }

std::vector<std::string> leftovers(const std::vector<std::string>& files) {
  std::vector<std::string> out;
  for (const std::string& f : files)
    if (f.rfind("~$~", 0) == 0 || base::maskMatch("*.id$", f)) out.push_back(f);
  return out;
}

bool has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

class EvpRun : public hctest::WorkFolder {
 protected:
  EvpRequest monthly(ZoneSource zone) {
    EvpRequest r;
    r.workingFolder = w;
    r.mode = EvpMode::Monthly;
    r.collection = w + "clima.vlx";
    r.months = kMonths;
    r.zone = zone;
    r.resultDatabase = "balance";
    r.result = "Eto";
    r.display = false;
    return r;
  }
  EvpRequest annual(ZoneSource zone, EvpInput t, EvpInput p) {
    EvpRequest r = monthly(zone);
    r.mode = EvpMode::Annual;
    r.months.clear();
    r.temperature = t;
    r.precipitation = p;
    r.result = "Turc";
    return r;
  }
  void SetUp() override { collection("clima", stations(), allFields(), "latlong"); }
};

TEST_F(EvpRun, MonthlyHargreavesInterpolOnAZoneRaster) {
  const gis::Frame f = zoneFrame();
  raster("zonas", f, twoZones);
  EvpRequest r = monthly({ZoneKind::Raster, w, "zonas", w + "zonas.rst"});
  r.parameter = 2;
  ui::testing::ScriptedUi ui;
  ui::runCommand(nullptr, nullptr, [&] { RunEvp(r); });

  std::vector<std::string> expectedColumns{"ClvRgn"};
  for (const std::string& m : kMonths) expectedColumns.push_back(m);
  expectedColumns.push_back("Total");
  EXPECT_EQ(columns("balance.mdb", "Eto"), expectedColumns);
  const auto table = rows("balance.mdb", "Eto");
  ASSERT_EQ(table.size(), 2u);
  const std::vector<Station> eto = stationEto(false);
  for (int zone = 1; zone <= 2; ++zone) {
    std::array<double, 12> sum{};
    int n = 0;
    for (int row = 0; row < f.rows; ++row)
      for (int c = 0; c < f.cols; ++c) {
        if (twoZones(c, row) != zone) continue;
        for (std::size_t m = 0; m < 12; ++m) sum[m] += idw(eto, kMonths[m], f.centreX(c), f.centreY(row), 2);
        ++n;
      }
    const auto& t = table[std::size_t(zone - 1)];
    EXPECT_EQ(t[0].integer(), zone);
    double total = 0;
    for (std::size_t m = 0; m < 12; ++m) {
      EXPECT_NEAR(*t[m + 1].number(), sum[m] / n, 0.051) << kMonths[m];
      total += sum[m] / n;
      // Plausible values for 14 to 25 C: 1.5 to 6 mm a day.
      EXPECT_GT(*t[m + 1].number(), 1.5 * kMonthDays[m]);
      EXPECT_LT(*t[m + 1].number(), 6.0 * kMonthDays[m]);
    }
    EXPECT_NEAR(*t[13].number(), total, 0.06);
  }

  const auto names = files();
  EXPECT_TRUE(leftovers(names).empty()) << leftovers(names).front();
  for (const std::string& m : kMonths) EXPECT_TRUE(has(names, "Eto_" + m + ".rst")) << m;
  for (const char* expected : {"Eto_Total.rst", "Eto.ts", "Eto.vct", "Eto.vlx", "balance.mdb"})
    EXPECT_TRUE(has(names, expected)) << expected;
  std::vector<std::string> ts{"12"};
  for (const std::string& m : kMonths) ts.push_back("Eto_" + m);
  EXPECT_EQ(base::readTextLines(dir / "Eto.ts"), ts);
  const std::vector<std::string> vlx = base::readTextLines(dir / "Eto.vlx");
  ASSERT_EQ(vlx.size(), 5u);
  EXPECT_EQ(vlx[0], "vector file : Eto");
  EXPECT_EQ(vlx[4], "link field  : ClvRgn");
  // The progress names the steps the user can follow.
  bool interpolation = false;
  for (const auto& p : ui.progressReports()) interpolation |= p.text == "Interpolación del campo TDic";
  EXPECT_TRUE(interpolation);
}

// Trend of order 1 on the study-zone grid: with the stations on cell centres the surface is the
// least-squares plane of the station values, whose mean over the symmetric grid is its value at
// the grid's centre.
TEST_F(EvpRun, MonthlyThornthwaiteTrendOnTheStudyGrid) {
  EvpRequest r = monthly({ZoneKind::Grid, w, "~$~Rgn", {}});
  r.method = StationMethod::Thornthwaite;
  r.interpolation = InterpolationMethod::Trend;
  r.parameter = 1;
  // Cells of 0.1 degree; the stations' coordinates are all cell centres of this grid.
  r.grid = {"latlong", "deg", 0.1, -76, -68, 0, 10, 80, 100};
  r.collection = w + "centros.vlx";
  collection("centros", [] {
    auto st = stations();
    for (Station& s : st) {
      s.x = std::floor(s.x * 10) / 10 + 0.05;
      s.y = std::floor(s.y * 10) / 10 + 0.05;
    }
    return st;
  }(), allFields(), "latlong");
  RunEvp(r);

  const auto table = rows("balance.mdb", "Eto");
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0][0].integer(), 1);
  std::vector<Station> st = stations();
  for (Station& s : st) {
    s.x = std::floor(s.x * 10) / 10 + 0.05;
    s.y = std::floor(s.y * 10) / 10 + 0.05;
  }
  // Station values at the moved latitudes.
  const double cx = -72, cy = 5;
  double total = 0;
  for (std::size_t m = 0; m < 12; ++m) {
    // Least squares v = a + b (x - cx) + c (y - cy); at the centre it is a.
    double sxx = 0, sxy = 0, syy = 0, sx = 0, sy = 0, sv = 0, sxv = 0, syv = 0;
    const double n = double(st.size());
    for (const Station& s : st) {
      const double lat = std::round(s.y * 100) / 100;
      std::array<double, 12> t{}, len{};
      for (std::size_t k = 0; k < 12; ++k) {
        t[k] = s.values.at(kMonths[k]);
        len[k] = dayLength(lat, kMidMonthDay[k]);
      }
      const double v = std::round(thornthwaiteMonths(t, len)[m] * 10) / 10;
      const double x = s.x - cx, y = s.y - cy;
      sx += x, sy += y, sv += v, sxx += x * x, syy += y * y, sxy += x * y, sxv += x * v, syv += y * v;
    }
    // Solve the 3 x 3 normal equations by Cramer's rule.
    const double A[3][3] = {{n, sx, sy}, {sx, sxx, sxy}, {sy, sxy, syy}};
    const double B[3] = {sv, sxv, syv};
    auto det = [](const double m3[3][3]) {
      return m3[0][0] * (m3[1][1] * m3[2][2] - m3[1][2] * m3[2][1]) -
             m3[0][1] * (m3[1][0] * m3[2][2] - m3[1][2] * m3[2][0]) +
             m3[0][2] * (m3[1][0] * m3[2][1] - m3[1][1] * m3[2][0]);
    };
    double A0[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) A0[i][j] = j == 0 ? B[i] : A[i][j];
    const double a = det(A0) / det(A);
    EXPECT_NEAR(*table[0][m + 1].number(), a, 0.06) << kMonths[m];
    total += *table[0][m + 1].number();
  }
  EXPECT_NEAR(*table[0][13].number(), total, 0.6);
  const auto names = files();
  EXPECT_TRUE(leftovers(names).empty());
  EXPECT_TRUE(has(names, "Eto.vlx"));  // the monthly command makes the grid's collection
  EXPECT_TRUE(has(names, "Eto_Total.rst"));
}

// The trend surface takes each station's values from its cell of a station raster of 4-byte reals,
// by identifier: 16777217 would be kept as 16777216 and take that station's value. Refused before
// anything is written, monthly and annual, on the study grid and on a zone raster.
TEST_F(EvpRun, TheTrendRefusesIdentifiersTheStationRasterWouldNotKeep) {
  raster("zonas", zoneFrame(), twoZones);
  std::vector<Station> st = stations();
  st[4].id = 16777216;
  st[5].id = 16777217;
  collection("grande", st, allFields(), "latlong");
  const std::string refusal =
      "tiene el identificador 16777217, más allá de 16777216 en valor absoluto: una celda de la imagen en la que "
      "se marcan las estaciones (un número real de 4 bytes) no guarda exactamente los números enteros mayores, así "
      "que la estación no quedaría marcada con su identificador. Dé a las estaciones identificadores de hasta "
      "16777216 en valor absoluto.";
  EvpRequest onGrid = monthly({ZoneKind::Grid, w, "~$~Rgn", {}});
  onGrid.collection = w + "grande.vlx";
  onGrid.method = StationMethod::Thornthwaite;
  onGrid.grid = {"latlong", "deg", 0.1, -76, -68, 0, 10, 80, 100};
  EvpRequest onZones = annual({ZoneKind::Raster, w, "zonas", w + "zonas.rst"}, {w + "clima.vlx", true, "TAnual"},
                              {w + "grande.vlx", true, "PAnual"});
  const struct {
    const char* name;
    EvpRequest& request;
    std::string refusal;
  } cases[] = {
      {"monthly on the grid", onGrid,
       "La estación de " + w + "grande.vct que está sobre la zona de estudio " + refusal},
      {"annual on the zones", onZones,
       "La estación de " + w + "grande.vct que está sobre la zona de estudio " + w + "zonas.rst " + refusal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.request.interpolation = InterpolationMethod::Trend;
    c.request.parameter = 1;
    expectRefusedAsItWas([&] { RunEvp(c.request); }, c.refusal);
    // The inverse distance assigns the values to the points themselves: any identifier is kept.
    c.request.interpolation = InterpolationMethod::Interpol;
    RunEvp(c.request);
    EXPECT_FALSE(rows("balance.mdb", c.request.result).empty());
  }
}

TEST_F(EvpRun, MonthlyOnARasterGroupGivesSeriesPerWatershedAndOneTable) {
  const gis::Frame f = zoneFrame();
  const std::vector<std::string> members{"c1", "c2", "c3"};
  for (int k = 1; k <= 3; ++k) {
    std::vector<float> cells(f.cellCount());
    for (int r = 0; r < f.rows; ++r)
      for (int c = 0; c < f.cols; ++c) cells[std::size_t(r) * f.cols + c] = (r > 0 && c / 7 + 1 == k) ? float(10 * k) : 0.f;
    gis::writeRaster(dir / (members[std::size_t(k - 1)] + ".rst"), f, gis::DataType::Integer, cells);
  }
  base::writeTextLines(dir / "cuencas.rgf", {"3", "c1", "c2", "c3"});
  EvpRequest r = monthly({ZoneKind::Group, w, "cuencas", w + "cuencas.rgf"});
  RunEvp(r);

  const auto table = rows("balance.mdb", "Eto");
  ASSERT_EQ(table.size(), 3u);
  const std::vector<Station> eto = stationEto(false);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(table[std::size_t(k - 1)][0].integer(), 10 * k);
    double jul = 0;
    int n = 0;
    for (int row = 1; row < f.rows; ++row)
      for (int c = 0; c < f.cols; ++c)
        if (c / 7 + 1 == k) {
          jul += idw(eto, "TJul", f.centreX(c), f.centreY(row), 1);
          ++n;
        }
    EXPECT_NEAR(*table[std::size_t(k - 1)][7].number(), jul / n, 0.051) << k;
  }
  const auto names = files();
  for (const std::string& g : members) {
    EXPECT_TRUE(has(names, g + "_Eto_TEne.rst")) << g;
    EXPECT_TRUE(has(names, g + "_Eto_Total.rst")) << g;
    EXPECT_EQ(base::readTextLines(dir / (g + "_Eto.ts")).size(), 13u) << g;
  }
  EXPECT_TRUE(has(names, "Eto.vlx"));
  EXPECT_EQ(base::readTextLines(dir / "Eto.vlx")[0], "vector file : cuencas");
  EXPECT_TRUE(leftovers(names).empty());
}

// Turc from two station fields, interpolated with Interpol (exponent 1), masked with the zones.
TEST_F(EvpRun, AnnualTurcFromStationFields) {
  const gis::Frame f = zoneFrame();
  raster("zonas", f, twoZones);
  // A station with the missing value in its annual precipitation is left out of that field only.
  std::vector<Station> st = stations();
  st[2].values["PAnual"] = -99999;
  collection("anual", st, allFields(), "latlong");
  EvpRequest r = annual({ZoneKind::Raster, w, "zonas", w + "zonas.rst"}, {w + "anual.vlx", true, "TAnual"},
                        {w + "anual.vlx", true, "PAnual"});
  RunEvp(r);

  EXPECT_EQ(columns("balance.mdb", "Turc"), (std::vector<std::string>{"ClvRgn", "Anual"}));
  const auto table = rows("balance.mdb", "Turc");
  ASSERT_EQ(table.size(), 2u);
  for (int zone = 1; zone <= 2; ++zone) {
    double sum = 0;
    int n = 0;
    for (int row = 0; row < f.rows; ++row)
      for (int c = 0; c < f.cols; ++c) {
        if (twoZones(c, row) != zone) continue;
        sum += turc(idw(st, "TAnual", f.centreX(c), f.centreY(row), 1),
                    idw(st, "PAnual", f.centreX(c), f.centreY(row), 1));
        ++n;
      }
    EXPECT_EQ(table[std::size_t(zone - 1)][0].integer(), zone);
    EXPECT_NEAR(*table[std::size_t(zone - 1)][1].number(), sum / n, 0.06);
  }
  const auto names = files();
  EXPECT_TRUE(has(names, "Turc.rst"));
  EXPECT_TRUE(has(names, "Turc.vlx"));  // the zone raster has a background
  EXPECT_TRUE(has(names, "Turc.vct"));
  EXPECT_TRUE(leftovers(names).empty());
}

// A station value as the values file holds it: printed with one decimal.
double oneDecimal(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", v);
  return std::strtod(text, nullptr);
}

// Turc's annual evapotranspiration written out here from its formula: L = 300 + 25 T + 0.05 T^3,
// ETr = P / sqrt(0.9 + P^2 / L^2), and never more than P.
double turcByHand(double t, double p) {
  const double l = 300 + 25 * t + 0.05 * t * t * t;
  const double etr = p / std::sqrt(0.9 + (p * p) / (l * l));
  return etr < p ? etr : p;
}

// Station values held as text, as spreadsheets and imported tables leave them, on the annual
// road (Turc from two station fields): read by the one rule for users' tables, a decimal comma as
// the decimal separator and an empty cell as no value (the station left out of that field, as the
// missing value leaves it); any other text, in a value or in the stations' identifiers, refused
// before anything is written, naming the table, the field, the record and the value.
TEST_F(EvpRun, AnnualStationValuesWrittenAsTextAreReadOrRefused) {
  const gis::Frame f = zoneFrame();
  raster("zonas", f, twoZones);
  const std::string notANumber =
      ", que no es un número: el campo debe tener números, con punto o coma decimal, o quedar vacío donde no hay "
      "dato.";
  const struct Case {
    const char* name;
    const char* field;
    long long station;
    db::Value stored;
    std::optional<double> read;  // the value the run must take; -99999 for none
    std::string refusal;         // "" when the run computes
  } cases[] = {
      {"a decimal comma in a precipitation", "PAnual", 3, "16,8", 16.8, ""},
      {"a larger one", "PAnual", 3, "400,5", 400.5, ""},
      {"a decimal comma in a temperature", "TAnual", 2, "16,8", 16.8, ""},
      {"an empty precipitation", "PAnual", 3, "", -99999, ""},
      {"a mark in a precipitation", "PAnual", 3, "n/d", {},
       "El campo PAnual de la tabla Estaciones (anual.mdb) tiene \"n/d\" en el registro IdEst 3" + notANumber},
      {"a comma that may separate thousands", "PAnual", 4, "1,250", {},
       "El campo PAnual de la tabla Estaciones (anual.mdb) tiene \"1,250\" en el registro IdEst 4, que puede ser 1250 con separador de miles o 1.250 con coma decimal, y ningún otro valor del campo dice cuál: escriba el número sin separador de miles (1250) o con cuatro decimales (1,2500)."},
      {"an identifier written as a code", "IdEst", 3, "E-03", {},
       "El campo IdEst de la tabla Estaciones (anual.mdb) tiene \"E-03\" en el registro 3, que no es un número: el "
       "campo debe tener identificadores, números enteros, o quedar vacío donde no hay dato."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir / "anual.mdb");
    collection("anual", stations(), allFields(), "latlong");
    {
      db::Database d = db::open(dir / "anual.mdb", db::Access::ReadWrite);
      d.exec("UPDATE \"Estaciones\" SET " + db::quoteId(c.field) + " = ?1 WHERE \"IdEst\" = ?2", {c.stored, c.station});
    }
    EvpRequest r = annual({ZoneKind::Raster, w, "zonas", w + "zonas.rst"}, {w + "anual.vlx", true, "TAnual"},
                          {w + "anual.vlx", true, "PAnual"});
    if (!c.refusal.empty()) {
      expectRefusedAsItWas([&] { RunEvp(r); }, c.refusal);
      continue;
    }
    RunEvp(r);
    std::vector<Station> st = stations();
    st[std::size_t(c.station - 1)].values[c.field] = *c.read;
    const auto table = rows("balance.mdb", "Turc");
    ASSERT_EQ(table.size(), 2u);
    for (int zone = 1; zone <= 2; ++zone) {
      double sum = 0;
      int n = 0;
      for (int row = 0; row < f.rows; ++row)
        for (int col = 0; col < f.cols; ++col) {
          if (twoZones(col, row) != zone) continue;
          sum += turcByHand(idw(st, "TAnual", f.centreX(col), f.centreY(row), 1),
                            idw(st, "PAnual", f.centreX(col), f.centreY(row), 1));
          ++n;
        }
      EXPECT_NEAR(*table[std::size_t(zone - 1)][1].number(), sum / n, 0.06) << zone;
    }
    EXPECT_TRUE(leftovers(files()).empty());
  }
}

// The texts of a station field are read by the one decimal convention the field shows: beside
// decimal commas, "1.150" is 1150 and "226,500" is 226.5. Each run leaves what the run on the
// same values stored as numbers leaves.
TEST_F(EvpRun, AnnualStationTextsAreReadByTheConventionOfTheirField) {
  const struct Case {
    const char* name;
    StoredValues texts, numbers;
  } cases[] = {
      {"a point that groups thousands beside a decimal comma",
       {{"PAnual", 3, "16,8"}, {"PAnual", 4, "1.150"}},
       {{"PAnual", 3, 16.8}, {"PAnual", 4, 1150.0}}},
      {"three decimals beside a decimal comma",
       {{"PAnual", 3, "226,500"}, {"PAnual", 5, "256,50"}},
       {{"PAnual", 3, 226.5}, {"PAnual", 5, 256.5}}},
      {"the same in the temperature",
       {{"TAnual", 2, "14,250"}, {"TAnual", 6, "24,5"}},
       {{"TAnual", 2, 14.25}, {"TAnual", 6, 24.5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectTheRunOfTheNumbers(
        [&] {
          raster("zonas", zoneFrame(), twoZones);
          collection("anual", stations(), allFields(), "latlong");
        },
        "anual.mdb", "Estaciones", c.texts, c.numbers, [&] {
          RunEvp(annual({ZoneKind::Raster, w, "zonas", w + "zonas.rst"}, {w + "anual.vlx", true, "TAnual"},
                        {w + "anual.vlx", true, "PAnual"}));
        });
  }
}

// The same on the monthly road (Hargreaves-Samani at the stations): an empty month leaves the
// station out of every month, as the missing value does; a mark in a month or in an identifier is
// refused before the result database, the scratch databases and the latitudes are written.
TEST_F(EvpRun, MonthlyStationTemperaturesWrittenAsTextAreReadOrRefused) {
  const gis::Frame f = zoneFrame();
  raster("zonas", f, twoZones);
  const struct Case {
    const char* name;
    const char* field;
    long long station;
    db::Value stored;
    std::optional<double> read;  // the value the run must take; -99999 leaves the station out
    std::string refusal;
  } cases[] = {
      {"a decimal comma", "TJun", 3, "16,8", 16.8, ""},
      {"an empty month", "TJun", 3, "", -99999, ""},
      {"a mark in a month", "TJun", 3, "n/d", {},
       "El campo TJun de la tabla Estaciones (clima.mdb) tiene \"n/d\" en el registro IdEst 3, que no es un número: "
       "el campo debe tener números, con punto o coma decimal, o quedar vacío donde no hay dato."},
      {"a mark in an identifier", "IdEst", 5, "n/d", {},
       "El campo IdEst de la tabla Estaciones (clima.mdb) tiene \"n/d\" en el registro 5, que no es un número: el "
       "campo debe tener identificadores, números enteros, o quedar vacío donde no hay dato."},
      {"an identifier that is not whole", "IdEst", 5, "5,5", {},
       "El campo IdEst de la tabla Estaciones (clima.mdb) tiene \"5,5\" en el registro 5, que no es un número "
       "entero: el campo debe tener identificadores, números enteros, o quedar vacío donde no hay dato."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir / "clima.mdb");
    collection("clima", stations(), allFields(), "latlong");
    {
      db::Database d = db::open(dir / "clima.mdb", db::Access::ReadWrite);
      d.exec("UPDATE \"Estaciones\" SET " + db::quoteId(c.field) + " = ?1 WHERE \"IdEst\" = ?2", {c.stored, c.station});
    }
    EvpRequest r = monthly({ZoneKind::Raster, w, "zonas", w + "zonas.rst"});
    r.parameter = 2;
    if (!c.refusal.empty()) {
      expectRefusedAsItWas([&] { RunEvp(r); }, c.refusal);
      continue;
    }
    RunEvp(r);
    // Each station's months by the method, from its temperatures as the values files hold them
    // (four decimals), at its latitude rounded to two decimals; a station left out takes no part
    // in any month.
    std::vector<Station> eto;
    for (Station s : stations()) {
      if (s.id == c.station) s.values[c.field] = *c.read;
      if (s.values.at(c.field) == -99999) continue;
      const double lat = std::round(s.y * 100) / 100;
      for (std::size_t m = 0; m < 12; ++m)
        s.values[kMonths[m]] =
            oneDecimal(hargreavesMonth(lat, std::round(s.values.at(kMonths[m]) * 1e4) / 1e4, int(m)));
      eto.push_back(s);
    }
    const auto table = rows("balance.mdb", "Eto");
    ASSERT_EQ(table.size(), 2u);
    for (int zone = 1; zone <= 2; ++zone) {
      std::array<double, 12> sum{};
      int n = 0;
      for (int row = 0; row < f.rows; ++row)
        for (int col = 0; col < f.cols; ++col) {
          if (twoZones(col, row) != zone) continue;
          for (std::size_t m = 0; m < 12; ++m) sum[m] += idw(eto, kMonths[m], f.centreX(col), f.centreY(row), 2);
          ++n;
        }
      for (std::size_t m = 0; m < 12; ++m)
        EXPECT_NEAR(*table[std::size_t(zone - 1)][m + 1].number(), sum[m] / n, 0.051) << zone << " " << kMonths[m];
    }
    EXPECT_TRUE(leftovers(files()).empty());
  }
}

// The same on the monthly road: a month's texts are read by the convention the month shows over
// the whole station table, and the identifiers by theirs.
TEST_F(EvpRun, MonthlyStationTextsAreReadByTheConventionOfTheirField) {
  const struct Case {
    const char* name;
    StoredValues texts, numbers;
  } cases[] = {
      {"three decimals beside a decimal comma",
       {{"TJun", 3, "16,800"}, {"TJun", 2, "15,25"}},
       {{"TJun", 3, 16.8}, {"TJun", 2, 15.25}}},
      {"three decimals beside a decimal point",
       {{"TEne", 1, "14.250"}, {"TEne", 4, "18.5"}},
       {{"TEne", 1, 14.25}, {"TEne", 4, 18.5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectTheRunOfTheNumbers(
        [&] {
          raster("zonas", zoneFrame(), twoZones);
          collection("clima", stations(), allFields(), "latlong");
        },
        "clima.mdb", "Estaciones", c.texts, c.numbers, [&] {
          EvpRequest r = monthly({ZoneKind::Raster, w, "zonas", w + "zonas.rst"});
          r.parameter = 2;
          RunEvp(r);
        });
  }
}

// A temperature field on the study grid with a precipitation raster: only the temperature is
// interpolated, and the grid gets a table but no collection.
TEST_F(EvpRun, AnnualWithAPrecipitationRasterOnTheGrid) {
  EvpRequest r = annual({ZoneKind::Grid, w, "~$~Rgn", {}}, {w + "clima.vlx", true, "TAnual"}, {w + "lluvia.rst", false, ""});
  r.grid = {"latlong", "deg", 0.5, -76, -68, 0, 10, 16, 20};
  const gis::Frame f = gistest::cellFrame(16, 20, 0.5, -76, 0);
  raster("lluvia", f, [](int c, int) { return float(800 + 50 * c); });
  gis::Engine::instance().WriteDocField(w + "lluvia.rst", 15, "mm");
  RunEvp(r);

  const auto table = rows("balance.mdb", "Turc");
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0][0].integer(), 1);
  double sum = 0;
  for (int row = 0; row < f.rows; ++row)
    for (int c = 0; c < f.cols; ++c) sum += turc(idw(stations(), "TAnual", f.centreX(c), f.centreY(row), 1), 800 + 50 * c);
  EXPECT_NEAR(*table[0][1].number(), sum / f.cellCount(), 0.06);
  const auto names = files();
  EXPECT_FALSE(has(names, "Turc.vlx"));
  EXPECT_TRUE(has(names, "Turc.rst"));
  // The masked result is in the precipitation's units, not in the study zone's.
  EXPECT_EQ(gis::readRaster(dir / "Turc.rst").doc.valueUnits, "mm");
}

// Two rasters on a zone raster without background: the table without a collection. An existing
// database keeps its other tables, and its earlier table of the same name is replaced.
TEST_F(EvpRun, AnnualFromRastersKeepsTheDatabasesOtherTables) {
  const gis::Frame f = gistest::cellFrame(4, 3, 100);
  raster("zn", f, [](int c, int) { return float(c < 2 ? 3 : 4); });
  raster("tm", f, [](int c, int r) { return float(10 + c + r); });
  raster("pp", f, [](int c, int r) { return float(900 - 20 * c + 40 * r); });
  {
    db::Database d = db::create(dir / "balance.mdb");
    db::createTable(d, "Otra", {{"x", "INTEGER"}});
    db::createTable(d, "TURC", {{"viejo", "INTEGER"}});
  }
  EvpRequest r = annual({ZoneKind::Raster, w, "zn", w + "zn.rst"}, {w + "tm.rst", false, ""}, {"pp.rst", false, ""});
  RunEvp(r);
  const auto table = rows("balance.mdb", "Turc");
  ASSERT_EQ(table.size(), 2u);
  for (int zone = 3; zone <= 4; ++zone) {
    double sum = 0;
    for (int row = 0; row < 3; ++row)
      for (int c = (zone == 3 ? 0 : 2); c < (zone == 3 ? 2 : 4); ++c) sum += turc(10 + c + row, 900 - 20 * c + 40 * row);
    EXPECT_NEAR(*table[std::size_t(zone - 3)][1].number(), sum / 6, 0.051);
  }
  EXPECT_EQ(columns("balance.mdb", "Turc"), (std::vector<std::string>{"ClvRgn", "Anual"}));
  EXPECT_EQ(rows("balance.mdb", "Otra").size(), 0u);
  const auto names = files();
  EXPECT_FALSE(has(names, "Turc.vlx"));
  EXPECT_FALSE(has(names, "Turc.vct"));
}

TEST_F(EvpRun, BadRequestsAreRefusedBeforeAnythingIsWritten) {
  raster("zonas", zoneFrame(), twoZones);
  const ZoneSource zone{ZoneKind::Raster, w, "zonas", w + "zonas.rst"};
  struct Case {
    std::function<void(EvpRequest&)> change;
    std::string message;
  };
  const std::vector<Case> cases{
      {[](EvpRequest& r) { r.months.pop_back(); }, "Agregar campo(s) de temperatura."},
      {[](EvpRequest& r) { r.months.push_back("TAnual"); }, "Agregar campo(s) de temperatura."},
      {[](EvpRequest& r) { r.months[5] = "IdEst"; }, "Agregar campo(s) de temperatura."},
      {[](EvpRequest& r) { r.months[5] = "TEne"; }, "Campo 'TEne' aparece dos veces"},
      {[](EvpRequest& r) { r.months[5] = "total"; }, "Campo 'total' es el nombre de una columna de la tabla de zonas"},
      {[](EvpRequest& r) { r.missingValue = "nada"; }, "Datos faltantes 'nada': no es un número."},
      {[](EvpRequest& r) { r.missingValue = "1,700"; },
       "Datos faltantes '1,700': puede ser 1700 con separador de miles o 1.700 con coma decimal: escriba el número "
       "sin separador de miles (1700) o con cuatro decimales (1,7000)."},
      {[](EvpRequest& r) { r.result = "a*b"; }, "Resultado 'a*b'"},
      {[](EvpRequest& r) { r.resultDatabase = "../x"; }, "Base de Datos '../x'"},
      {[](EvpRequest& r) {
         r.resultDatabase = "clima";
         r.result = "estaciones";
       },
       "La tabla de resultados estaciones es la tabla de las estaciones: elija otro nombre."},
  };
  for (const Case& c : cases) {
    EvpRequest r = monthly(zone);
    c.change(r);
    const std::string problem = evpRequestProblem(r);
    EXPECT_EQ(problem.substr(0, c.message.size()), c.message) << problem;
    EXPECT_THROW(RunEvp(r), std::runtime_error);
  }
  EXPECT_FALSE(fs::exists(dir / "balance.mdb"));
  EXPECT_EQ(rows("clima.mdb", "Estaciones").size(), 6u);
  EXPECT_TRUE(evpRequestProblem(monthly(zone)).empty());
}

// Inputs that do not agree are refused before anything is written, with the folder as it was:
// Turc on a temperature and a precipitation raster of two grids, which it combines cell by cell;
// stations in another reference system than the zone raster, monthly and annual; and the study
// grid as the zone while it is not made (no stations were known when it was chosen) or has no
// reference system, which its raster cannot be made without. Turc on rasters of the zone's grid
// runs.
TEST_F(EvpRun, InputsThatDoNotAgreeAreRefusedBeforeAnythingIsWritten) {
  const gis::Frame f = zoneFrame();
  raster("zonas", f, twoZones);
  raster("tm", f, [](int c, int r) { return float(10 + c + r); });
  raster("pp", f, [](int c, int r) { return float(900 - 20 * c + 40 * r); });
  gis::Frame coarse = gistest::frame(10, 5, -76, -68, 0, 10);
  coarse.refSystem = "latlong";
  coarse.refUnits = "deg";
  raster("ppgruesa", coarse, [](int c, int r) { return float(900 - 40 * c + 80 * r); });
  gis::Frame utm = gistest::frame(20, 10, 300000, 1100000, 0, 1100000);
  utm.refSystem = "utm-18n";
  raster("zonasutm", utm, twoZones);
  const ZoneSource zones{ZoneKind::Raster, w, "zonas", w + "zonas.rst"};
  const ZoneSource zonesUtm{ZoneKind::Raster, w, "zonasutm", w + "zonasutm.rst"};
  const std::string otherSystem =
      "Las estaciones de " + w + "clima.vct están en el sistema de referencia \"latlong\" y la zona de estudio " + w +
      "zonasutm.rst en \"utm-18n\": las estaciones no se pueden situar en sus celdas. Elija una zona de estudio en el "
      "sistema de referencia de las estaciones.";
  auto onStudyGrid = [&](const StudyGrid& grid) {
    EvpRequest r = monthly({ZoneKind::Grid, w, "~$~Rgn", {}});
    r.grid = grid;
    return r;
  };
  StudyGrid unnamed = gis::GridFrame::fromExtent(-76, -68, 0, 10);  // the stations' grid without its system
  ASSERT_TRUE(unnamed.refSystem.empty());
  const struct {
    const char* name;
    EvpRequest request;
    std::string refusal;  // "" when the table is made
  } cases[] = {
      {"Turc on one grid", annual(zones, {w + "tm.rst", false, ""}, {w + "pp.rst", false, ""}), ""},
      {"Turc on two grids", annual(zones, {w + "tm.rst", false, ""}, {w + "ppgruesa.rst", false, ""}),
       "Las rejillas de la temperatura " + w + "tm.rst (20x10 [-76 -68 0 10]) y de la precipitación " + w +
           "ppgruesa.rst (10x5 [-76 -68 0 10]) no coinciden: el cálculo combina sus celdas una a una. Use rasters de "
           "una misma rejilla: haga los mapas, por ejemplo, con la misma zona de estudio o la misma imagen de "
           "referencia en \"Precipitación\"."},
      {"monthly, stations in another system", monthly(zonesUtm), otherSystem},
      {"annual from the stations in another system",
       annual(zonesUtm, {w + "clima.vlx", true, "TAnual"}, {w + "clima.vlx", true, "PAnual"}), otherSystem},
      {"monthly on a study grid not made", onStudyGrid({}),
       "La rejilla de la zona de estudio no está calculada: elija primero la colección de estaciones y luego "
       "\"vct-vlx\", que toma la rejilla de la extensión de las estaciones (o elija una zona de estudio .rst o .rgf)."},
      {"monthly on a study grid without a reference system", onStudyGrid(unnamed),
       "La rejilla de la zona de estudio no tiene sistema de referencia: la documentación de las estaciones (o de la "
       "imagen de referencia) de la que se tomó no lo nombra. Nombre el sistema de referencia en esa documentación, o "
       "elija una imagen de referencia o una zona de estudio .rst o .rgf."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.refusal.empty()) {
      RunEvp(c.request);
      EXPECT_EQ(rows("balance.mdb", c.request.result).size(), 2u);
      continue;
    }
    expectRefusedAsItWas([&] { RunEvp(c.request); }, c.refusal);
  }
}

// Run with its temporaries held in memory, the maps and tables of a raster group leave the folder
// a run writing them file by file leaves, monthly and annual.
TEST_F(EvpRun, HeldTemporariesOnARasterGroupLeaveTheFolderOfAFileByFileRun) {
  const gis::Frame f = zoneFrame();
  const ZoneSource group{ZoneKind::Group, w, "cuencas", w + "cuencas.rgf"};
  auto inputs = [&] {
    collection("clima", stations(), allFields(), "latlong");
    for (int k = 1; k <= 3; ++k) {
      std::vector<float> cells(f.cellCount());
      for (int r = 0; r < f.rows; ++r)
        for (int c = 0; c < f.cols; ++c) cells[std::size_t(r) * f.cols + c] = (r > 0 && c / 7 + 1 == k) ? float(10 * k) : 0.f;
      gis::writeRaster(dir / ("c" + std::to_string(k) + ".rst"), f, gis::DataType::Integer, cells);
    }
    base::writeTextLines(dir / "cuencas.rgf", {"3", "c1", "c2", "c3"});
  };
  {
    SCOPED_TRACE("monthly");
    expectTheSameFolderHeldOrNot(inputs, [&] { RunEvp(monthly(group)); });
  }
  {
    SCOPED_TRACE("annual");
    expectTheSameFolderHeldOrNot(inputs, [&] {
      RunEvp(annual(group, {w + "clima.vlx", true, "TAnual"}, {w + "clima.vlx", true, "PAnual"}));
    });
  }
}
