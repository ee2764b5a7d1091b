// The precipitation command run through the real engine on small fixtures; zone tables checked
// against zone means computed here directly from the fixture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>

#include "fixture.hpp"
#include "hydrocycle/HdrCcl_Utl.hpp"
#include "hydrocycle/prc_command.hpp"
#include "platform/base/files.hpp"
#include "platform/db/sources/table_source.hpp"
#include "platform/ui/command.hpp"
#include "platform/ui/testing.hpp"

using namespace hydrocycle;
using hctest::idw;
using hctest::Station;
namespace fs = std::filesystem;

namespace {

// 20 x 10 cells of 100 m; row 0 is background, zone 1 the west half, zone 2 the east half.
float twoZones(int c, int r) { return r == 0 ? 0.f : (c < 10 ? 1.f : 2.f); }

std::vector<Station> stations() {
  return {{1, 130, 870, {{"Ene", 120}, {"Feb", 95}}},   {2, 910, 640, {{"Ene", 80}, {"Feb", 60}}},
          {3, 1720, 910, {{"Ene", 40}, {"Feb", 35}}},  {4, 420, 180, {{"Ene", 150}, {"Feb", 110}}},
          {5, 1330, 260, {{"Ene", 60}, {"Feb", 55}}},  {6, 1910, 470, {{"Ene", 30}, {"Feb", -99999}}}};
}

std::vector<std::string> leftovers(const std::vector<std::string>& files) {
  std::vector<std::string> out;
  for (const std::string& f : files)
    if (f.rfind("~$~", 0) == 0 || base::maskMatch("*.id$", f)) out.push_back(f);
  return out;
}

}  // namespace

class PrcRun : public hctest::WorkFolder {
 protected:
  // "Ene" and "Feb" of the stations over the three watersheds of "cuencas.rgf", parameter 1.
  PrcRequest groupRequest(TotalMode total) const {
    PrcRequest r;
    r.workingFolder = w;
    r.collection = w + "estaciones.vlx";
    r.fields = {"Ene", "Feb"};
    r.zone = {ZoneKind::Group, w, "cuencas", w + "cuencas.rgf"};
    r.parameter = 1;
    r.total = total;
    r.resultDatabase = "lluvia";
    r.result = "PrcG";
    r.display = false;
    return r;
  }
};

TEST_F(PrcRun, InterpolOnZoneRasterWithSum) {
  auto f = gistest::frame(20, 10, 0, 2000, 0, 1000);
  raster("zonas", f, twoZones);
  gis::Engine::instance().WriteDocField(w + "zonas.rst", 15, "identifiers");
  collection("estaciones", stations(), {"Ene", "Feb"});
  // A user's text table described by a Schema.ini in the working folder.
  base::writeTextLines(dir / "Schema.ini", {"[datos.csv]", "ColNameHeader=False", "Format=Delimited(;)",
                                            "Col1=Clave Integer", "Col2=Lluvia Double"});
  base::writeTextLines(dir / "datos.csv", {"1;12.5", "2;30"});

  PrcRequest r;
  r.workingFolder = w;
  r.collection = w + "estaciones.vlx";
  r.fields = {"Ene", "Feb", "IdEst"};  // the link field chosen too gets no map
  r.zone = {ZoneKind::Raster, w, "zonas", w + "zonas.rst"};
  r.method = InterpolationMethod::Interpol;
  r.parameter = 2;
  r.total = TotalMode::Sum;
  r.resultDatabase = "lluvia";
  r.result = "Prc";
  r.display = false;
  runPrecipitation(r);

  EXPECT_EQ(columns("lluvia.mdb", "Prc"), (std::vector<std::string>{"ClvRgn", "Ene", "Feb", "Total"}));
  auto table = rows("lluvia.mdb", "Prc");
  ASSERT_EQ(table.size(), 2u);
  for (int zone = 1; zone <= 2; ++zone) {
    double ene = 0, feb = 0;
    int n = 0;
    for (int row = 0; row < f.rows; ++row)
      for (int c = 0; c < f.cols; ++c) {
        if (twoZones(c, row) != zone) continue;
        ene += idw(stations(), "Ene", f.centreX(c), f.centreY(row), 2);
        feb += idw(stations(), "Feb", f.centreX(c), f.centreY(row), 2);  // station 6 is missing in Feb
        ++n;
      }
    const auto& t = table[std::size_t(zone - 1)];
    EXPECT_EQ(t[0].integer(), zone);
    EXPECT_NEAR(*t[1].number(), ene / n, 0.051);
    EXPECT_NEAR(*t[2].number(), feb / n, 0.051);
    EXPECT_NEAR(*t[3].number(), (ene + feb) / n, 0.051);
  }
  auto names = files();
  EXPECT_TRUE(leftovers(names).empty()) << leftovers(names).front();
  // The cleanup leaves the user's Schema.ini: the table still reads with its own column names.
  ASSERT_TRUE(std::filesystem::exists(dir / "Schema.ini"));
  {
    db::Database csv = db::openSource(dir / "datos.csv", ".csv");
    std::vector<std::string> cols;
    for (const auto& c : csv.columns(db::sourceTableName(dir / "datos.csv"))) cols.push_back(c.name);
    EXPECT_EQ(cols, (std::vector<std::string>{"Clave", "Lluvia"}));
  }
  for (const char* expected : {"Prc_Ene.rst", "Prc_Feb.rst", "Prc_Total.rst", "Prc.ts", "Prc.vct", "Prc.vlx", "lluvia.mdb"})
    EXPECT_TRUE(std::find(names.begin(), names.end(), expected) != names.end()) << expected;
  EXPECT_EQ(base::readTextLines(dir / "Prc.ts"), (std::vector<std::string>{"2", "Prc_Ene", "Prc_Feb"}));
  std::vector<std::string> vlx = base::readTextLines(dir / "Prc.vlx");
  ASSERT_EQ(vlx.size(), 5u);
  EXPECT_EQ(vlx[0], "vector file : Prc");
  EXPECT_EQ(vlx[3], "table       : Prc");
  EXPECT_EQ(vlx[4], "link field  : ClvRgn");
  gis::Vector zones = gis::readVector(dir / "Prc.vct");
  std::vector<double> ids;
  for (const auto& feature : zones.features) ids.push_back(feature.id);
  EXPECT_EQ(ids, (std::vector<double>{1, 2}));
  // The masked maps and their total carry the units of the interpolated values, not the zone
  // mask's "identifiers".
  for (const char* map : {"Prc_Ene.rst", "Prc_Feb.rst", "Prc_Total.rst"})
    EXPECT_EQ(gis::readRaster(dir / map).doc.valueUnits, "m") << map;
}

// Station values written as text, as spreadsheets and text files leave them: a decimal comma is
// read as the decimal separator, in a text field or a number field; a mark such as "n/d" is refused
// before anything is written, naming the table, the field, the station and the value.
TEST_F(PrcRun, StationValuesWrittenAsTextAreReadAsNumbersOrRefused) {
  auto f = gistest::frame(20, 10, 0, 2000, 0, 1000);
  raster("zonas", f, twoZones);
  gis::Engine::instance().WriteDocField(w + "zonas.rst", 15, "identifiers");
  collection("estaciones", stations(), {"Ene", "Feb"});
  std::vector<Station> expected = stations();
  const char* texts[] = {"12,5", "30", " 7,25 ", "40", "11", "9,5"};
  {
    db::Database d = db::open(dir / "estaciones.mdb", db::Access::ReadWrite);
    d.exec("ALTER TABLE \"Estaciones\" ADD COLUMN \"Mar\" TEXT");
    for (std::size_t i = 0; i < expected.size(); ++i) {
      d.exec("UPDATE \"Estaciones\" SET \"Mar\" = ?1 WHERE \"IdEst\" = ?2", {std::string(texts[i]), expected[i].id});
      expected[i].values["Mar"] = std::stod(std::regex_replace(texts[i], std::regex(","), "."));
    }
    d.exec("UPDATE \"Estaciones\" SET \"Ene\" = '120,0' WHERE \"IdEst\" = 1");  // text in a number field
  }
  PrcRequest r;
  r.workingFolder = w;
  r.collection = w + "estaciones.vlx";
  r.fields = {"Ene", "Mar"};
  r.zone = {ZoneKind::Raster, w, "zonas", w + "zonas.rst"};
  r.method = InterpolationMethod::Interpol;
  r.parameter = 2;
  r.resultDatabase = "lluvia";
  r.result = "Prc";
  r.display = false;
  runPrecipitation(r);
  const auto table = rows("lluvia.mdb", "Prc");
  ASSERT_EQ(table.size(), 2u);
  for (int zone = 1; zone <= 2; ++zone) {
    double ene = 0, mar = 0;
    int n = 0;
    for (int row = 0; row < f.rows; ++row)
      for (int c = 0; c < f.cols; ++c) {
        if (twoZones(c, row) != zone) continue;
        ene += idw(expected, "Ene", f.centreX(c), f.centreY(row), 2);
        mar += idw(expected, "Mar", f.centreX(c), f.centreY(row), 2);
        ++n;
      }
    EXPECT_NEAR(*table[std::size_t(zone - 1)][1].number(), ene / n, 0.051);
    EXPECT_NEAR(*table[std::size_t(zone - 1)][2].number(), mar / n, 0.051);
  }

  {
    db::Database d = db::open(dir / "estaciones.mdb", db::Access::ReadWrite);
    d.exec("UPDATE \"Estaciones\" SET \"Mar\" = 'n/d' WHERE \"IdEst\" = 2");
  }
  r.result = "Prc2";
  expectRefusedAsItWas([&] { runPrecipitation(r); },
                       "El campo Mar de la tabla Estaciones (estaciones.mdb) tiene \"n/d\" en el registro IdEst 2, que "
                       "no es un número: el campo debe tener números, con punto o coma decimal, o quedar vacío donde "
                       "no hay dato.");
}

// The texts of a station field are read by the one decimal convention the field shows over the
// table: beside decimal commas "226,500" is 226.5 and "1.150" is 1150, beside decimal points
// "10,121" is 10121; identifiers too. Each run leaves what the run on the same values stored as
// numbers leaves, in "Precipitación" and with the regression of "Datos climatológicos".
TEST_F(PrcRun, StationTextsAreReadByTheConventionOfTheirField) {
  const struct Case {
    const char* name;
    StoredValues texts, numbers;
    bool regression;
  } cases[] = {
      {"three decimals beside a decimal comma",
       {{"Ene", 3, "226,500"}, {"Ene", 5, "256,50"}},
       {{"Ene", 3, 226.5}, {"Ene", 5, 256.5}},
       false},
      {"a point that groups thousands beside a decimal comma",
       {{"Ene", 1, "1.150"}, {"Ene", 2, "16,8"}},
       {{"Ene", 1, 1150.0}, {"Ene", 2, 16.8}},
       false},
      {"a comma that groups thousands beside a decimal point, with the regression",
       {{"Feb", 4, "10,121"}, {"Feb", 1, "95.5"}},
       {{"Feb", 4, 10121.0}, {"Feb", 1, 95.5}},
       true},
      {"identifiers beside a decimal comma",
       {{"IdEst", 3, "3,000"}, {"IdEst", 5, "5,0"}},
       {{"IdEst", 3, 3.0}, {"IdEst", 5, 5.0}},
       false},
  };
  const auto f = gistest::frame(20, 10, 0, 2000, 0, 1000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectTheRunOfTheNumbers(
        [&] {
          raster("zonas", f, twoZones);
          raster("mna", f, [](int col, int row) { return float(1000 + 50 * col + 20 * row); });
          collection("estaciones", stations(), {"Ene", "Feb"});
        },
        "estaciones.mdb", "Estaciones", c.texts, c.numbers, [&] {
          PrcRequest r;
          r.workingFolder = w;
          r.collection = w + "estaciones.vlx";
          r.fields = {"Ene", "Feb"};
          r.zone = {ZoneKind::Raster, w, "zonas", w + "zonas.rst"};
          r.parameter = 2;
          r.regression = c.regression;
          r.dem = w + "mna.rst";
          r.resultDatabase = "lluvia";
          r.result = "Prc";
          r.display = false;
          runPrecipitation(r);
        });
  }
}

// The stations' identifiers go to the engine as numbers in the values files: written as text
// they are read by the one rule for users' tables, and a record without one names no station;
// a code such as "E-03", a mark or a number that is not whole is refused before anything is
// written, naming the table, the field, the record and the value, in "Precipitación" and in
// "Datos climatológicos" (the regression on altitude).
TEST_F(PrcRun, StationIdentifiersWrittenAsTextAreReadOrRefused) {
  const auto f = gistest::frame(20, 10, 0, 2000, 0, 1000);
  raster("zonas", f, twoZones);
  raster("mna", f, [](int c, int r) { return float(1000 + 50 * c + 20 * r); });
  const std::string notWhole =
      ": el campo debe tener identificadores, números enteros, o quedar vacío donde no hay dato.";
  const struct Case {
    const char* name;
    std::vector<std::string> changes;  // statements on the station database
    bool regression;
    std::string refusal;  // "" when the maps are made
  } cases[] = {
      {"a code", {{"UPDATE \"Estaciones\" SET \"IdEst\" = 'E-03' WHERE \"IdEst\" = 3"}}, false,
       "El campo IdEst de la tabla Estaciones (estaciones.mdb) tiene \"E-03\" en el registro 3, que no es un "
       "número" + notWhole},
      {"a mark, with the regression", {{"UPDATE \"Estaciones\" SET \"IdEst\" = 'n/d' WHERE \"IdEst\" = 5"}}, true,
       "El campo IdEst de la tabla Estaciones (estaciones.mdb) tiene \"n/d\" en el registro 5, que no es un "
       "número" + notWhole},
      {"a number that is not whole", {{"UPDATE \"Estaciones\" SET \"IdEst\" = 3.5 WHERE \"IdEst\" = 3"}}, false,
       "El campo IdEst de la tabla Estaciones (estaciones.mdb) tiene \"3.5\" en el registro 3, que no es un "
       "número entero" + notWhole},
      {"numbers written as text in a text field",
       {{"CREATE TABLE \"Texto\" (\"IdEst\" TEXT, \"Ene\" Float, \"Feb\" Float)"},
        {"INSERT INTO \"Texto\" SELECT CASE WHEN \"IdEst\" = 3 THEN '3,0' ELSE ' ' || \"IdEst\" END, \"Ene\", "
         "\"Feb\" FROM \"Estaciones\""},
        {"DROP TABLE \"Estaciones\""},
        {"ALTER TABLE \"Texto\" RENAME TO \"Estaciones\""}},
       false, ""},
      {"a record without an identifier", {{"INSERT INTO \"Estaciones\" VALUES (NULL, 12.5, 7.5)"}}, false, ""},
      {"a record without an identifier, with the regression",
       {{"INSERT INTO \"Estaciones\" VALUES (NULL, 12.5, 7.5)"}}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir / "estaciones.mdb");
    collection("estaciones", stations(), {"Ene", "Feb"});
    {
      db::Database d = db::open(dir / "estaciones.mdb", db::Access::ReadWrite);
      for (const std::string& sql : c.changes) d.exec(sql);
    }
    PrcRequest r;
    r.workingFolder = w;
    r.collection = w + "estaciones.vlx";
    r.fields = {"Ene"};
    r.zone = {ZoneKind::Raster, w, "zonas", w + "zonas.rst"};
    r.parameter = 2;
    r.regression = c.regression;
    r.dem = w + "mna.rst";
    r.resultDatabase = "lluvia";
    r.result = "Prc";
    r.display = false;
    if (!c.refusal.empty()) {
      expectRefusedAsItWas([&] { runPrecipitation(r); }, c.refusal);
      continue;
    }
    runPrecipitation(r);
    const auto table = rows("lluvia.mdb", "Prc");
    ASSERT_EQ(table.size(), 2u);
    // The six stations, and only they, by their identifiers.
    double a = 0, b = 0;
    if (c.regression) {
      // The least-squares line of January on the altitude of the stations' cells.
      std::vector<double> alt, ene;
      for (const Station& st : stations()) {
        alt.push_back(1000 + 50 * int(st.x / 100) + 20 * int((1000 - st.y) / 100));
        ene.push_back(st.values.at("Ene"));
      }
      double ma = 0, me = 0;
      for (std::size_t i = 0; i < alt.size(); ++i) ma += alt[i] / 6, me += ene[i] / 6;
      double sxy = 0, sxx = 0;
      for (std::size_t i = 0; i < alt.size(); ++i) {
        sxy += (alt[i] - ma) * (ene[i] - me);
        sxx += (alt[i] - ma) * (alt[i] - ma);
      }
      b = sxy / sxx;
      a = me - b * ma;
    }
    for (int zone = 1; zone <= 2; ++zone) {
      double sum = 0;
      int n = 0;
      for (int row = 0; row < f.rows; ++row)
        for (int col = 0; col < f.cols; ++col) {
          if (twoZones(col, row) != zone) continue;
          sum += c.regression ? a + b * (1000 + 50 * col + 20 * row)
                              : idw(stations(), "Ene", f.centreX(col), f.centreY(row), 2);
          ++n;
        }
      EXPECT_NEAR(*table[std::size_t(zone - 1)][1].number(), sum / n, 0.051) << zone;
    }
    EXPECT_TRUE(leftovers(files()).empty());
  }
}

TEST_F(PrcRun, TrendOnStudyGridGivesThePlaneAtItsCentre) {
  // Values on a plane: an order-1 surface is exact, and its mean over the grid is its centre value.
  auto plane = [](double x, double y) { return 100 + 0.02 * x + 0.01 * y; };
  std::vector<Station> st;
  // Stations on cell centres of the grid below, so that the fitted points lie on the plane.
  const double xy[][2] = {{175, 125}, {1825, 875}, {925, 525}, {425, 775}, {1525, 225}, {1225, 675}};
  for (int i = 0; i < 6; ++i) st.push_back({i + 1, xy[i][0], xy[i][1], {{"Ene", plane(xy[i][0], xy[i][1])}}});
  collection("est", st, {"Ene"});

  PrcRequest r;
  r.workingFolder = w;
  r.collection = w + "est.vlx";
  r.fields = {"Ene"};
  r.grid = {"plane", "m", 50, 0, 2000, 0, 1000, 40, 20};
  r.zone = {ZoneKind::Grid, w, "~$~Rgn", {}};
  r.method = InterpolationMethod::Trend;
  r.parameter = 1;
  r.total = TotalMode::Sum;  // one step: no total all the same
  r.resultDatabase = "clima";
  r.result = "Tnd";
  r.display = false;
  runPrecipitation(r);

  EXPECT_EQ(columns("clima.mdb", "Tnd"), (std::vector<std::string>{"ClvRgn", "Ene"}));
  auto table = rows("clima.mdb", "Tnd");
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0][0].integer(), 1);
  const double cx = (r.grid.minX + r.grid.maxX) / 2, cy = (r.grid.minY + r.grid.maxY) / 2;
  EXPECT_NEAR(*table[0][1].number(), plane(cx, cy), 0.051);
  auto names = files();
  EXPECT_TRUE(leftovers(names).empty());
  EXPECT_TRUE(std::find(names.begin(), names.end(), "Tnd_Total.rst") == names.end());
  EXPECT_TRUE(std::find(names.begin(), names.end(), "Tnd.vlx") != names.end());
}

TEST_F(PrcRun, ATrendOrderTooHighForTheStationsSaysStationsAndRecordsItsSteps) {
  std::vector<Station> st;
  const double xy[][2] = {{175, 125}, {1825, 875}, {925, 525}, {425, 775}, {1525, 225}, {1225, 675}};
  for (int i = 0; i < 6; ++i) st.push_back({i + 1, xy[i][0], xy[i][1], {{"Ene", 10.0 + i}, {"Feb", 20.0 + i}}});
  collection("est", st, {"Ene", "Feb"});
  PrcRequest r;
  r.workingFolder = w;
  r.collection = w + "est.vlx";
  r.fields = {"Ene", "Feb"};
  r.grid = {"plane", "m", 50, 0, 2000, 0, 1000, 40, 20};
  r.zone = {ZoneKind::Grid, w, "~$~Rgn", {}};
  r.method = InterpolationMethod::Trend;
  r.parameter = 4;  // 15 terms
  r.resultDatabase = "clima";
  r.result = "Tnd";
  r.display = false;
  ui::testing::ScriptedUi ui;
  try {
    ui::runCommand(nullptr, nullptr, [&] { runPrecipitation(r); });
    ADD_FAILURE() << "an order-4 surface on 6 stations ran";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("necesita al menos 15 estaciones con valor en el campo Ene; hay 6"),
              std::string::npos)
        << e.what();
  }
  // The steps reached so far were reported: the first field of two.
  ASSERT_FALSE(ui.progressReports().empty());
  EXPECT_EQ(ui.progressReports().back().text, "Superficie de tendencia del campo Ene");
  EXPECT_EQ(ui.progressReports().back().done, 1);
  EXPECT_EQ(ui.progressReports().back().total, 2);
}

TEST_F(PrcRun, InterpolOnZoneGroupGivesOneRowPerRaster) {
  auto f = gistest::frame(20, 10, 0, 2000, 0, 1000);
  // Three watersheds, each its own raster holding its identifier.
  auto block = [](int id) {
    return [id](int c, int) -> float { return (c / 7 + 1 == id) ? float(id * 10) : 0.f; };
  };
  raster("w10", f, block(1));
  raster("w20", f, block(2));
  raster("w30", f, block(3));
  base::writeTextLines(dir / "cuencas.rgf", {"3", "w10", "w20", "w30"});
  collection("estaciones", stations(), {"Ene", "Feb"});
  runPrecipitation(groupRequest(TotalMode::Average));

  auto table = rows("lluvia.mdb", "PrcG");
  ASSERT_EQ(table.size(), 3u);
  for (int id = 1; id <= 3; ++id) {
    double ene = 0, feb = 0;
    int n = 0;
    for (int row = 0; row < f.rows; ++row)
      for (int c = 0; c < f.cols; ++c)
        if (c / 7 + 1 == id) {
          ene += idw(stations(), "Ene", f.centreX(c), f.centreY(row), 1);
          feb += idw(stations(), "Feb", f.centreX(c), f.centreY(row), 1);
          ++n;
        }
    const auto& t = table[std::size_t(id - 1)];
    EXPECT_EQ(t[0].integer(), id * 10);
    EXPECT_NEAR(*t[1].number(), ene / n, 0.051);
    EXPECT_NEAR(*t[2].number(), feb / n, 0.051);
    EXPECT_NEAR(*t[3].number(), (ene + feb) / 2 / n, 0.051);
  }
  auto names = files();
  EXPECT_TRUE(leftovers(names).empty());
  for (const char* expected : {"w10_PrcG_Ene.rst", "w30_PrcG_Total.rst", "w20_PrcG.ts", "cuencas.vct", "PrcG.vlx"})
    EXPECT_TRUE(std::find(names.begin(), names.end(), expected) != names.end()) << expected;
  EXPECT_EQ(gis::readVector(dir / "cuencas.vct").features.size(), 3u);
  EXPECT_EQ(base::readTextLines(dir / "PrcG.vlx")[0], "vector file : cuencas");
}

TEST_F(PrcRun, RegressionOnAltitudeFollowsTheLapseRate) {
  auto f = gistest::frame(20, 10, 0, 2000, 0, 1000);
  auto altitude = [](int c, int r) { return float(1000 + 50 * c + 20 * r); };
  raster("mna", f, altitude);
  raster("zonas", f, twoZones);
  const hctest::LapseRate fit = hctest::lapseRate(altitude);
  const double slope = fit.slope, intercept = fit.intercept;
  collection("est", fit.stations, {"Tmp"});

  PrcRequest r;
  r.workingFolder = w;
  r.collection = w + "est.vlx";
  r.fields = {"Tmp"};
  r.zone = {ZoneKind::Raster, w, "zonas", w + "zonas.rst"};
  r.regression = true;
  r.dem = w + "mna.rst";
  r.resultDatabase = "clima";
  r.result = "Tmp";
  r.display = false;
  runPrecipitation(r);

  auto table = rows("clima.mdb", "Tmp");
  ASSERT_EQ(table.size(), 2u);
  for (int zone = 1; zone <= 2; ++zone) {
    double sum = 0;
    int n = 0;
    for (int row = 0; row < f.rows; ++row)
      for (int c = 0; c < f.cols; ++c)
        if (twoZones(c, row) == zone) {
          sum += intercept + slope * altitude(c, row);
          ++n;
        }
    EXPECT_NEAR(*table[std::size_t(zone - 1)][1].number(), sum / n, 0.051);
  }
  EXPECT_TRUE(leftovers(files()).empty());
}

TEST_F(PrcRun, ExistingTableIsReplaced) {
  auto f = gistest::frame(20, 10, 0, 2000, 0, 1000);
  raster("zonas", f, twoZones);
  collection("estaciones", stations(), {"Ene", "Feb"});
  {
    db::Database d = db::create(dir / "lluvia.mdb");
    d.exec("CREATE TABLE \"prc\" (x INTEGER)");
  }
  PrcRequest r;
  r.workingFolder = w;
  r.collection = w + "estaciones.vlx";
  r.fields = {"Ene"};
  r.zone = {ZoneKind::Raster, w, "zonas", w + "zonas.rst"};
  r.resultDatabase = "lluvia";
  r.result = "Prc";  // another spelling of the table that is there
  r.display = false;
  EXPECT_TRUE(resultTableExists(w, "lluvia", "Prc"));
  runPrecipitation(r);
  db::Database d = db::open(dir / "lluvia.mdb", db::Access::ReadOnly);
  EXPECT_EQ(d.tables(), (std::vector<std::string>{"Prc"}));
  EXPECT_EQ(rows("lluvia.mdb", "Prc").size(), 2u);
}

// Precipitation maps of a zone group, their temporaries held in memory, leave the working folder
// of a run that writes every temporary as it goes.
TEST_F(PrcRun, HeldTemporariesLeaveTheFolderOfAFileByFileRun) {
  auto f = gistest::frame(20, 10, 0, 2000, 0, 1000);
  expectTheSameFolderHeldOrNot(
      [&] {
        for (int id = 1; id <= 3; ++id)
          raster("w" + std::to_string(id * 10), f, [id](int c, int) -> float { return (c / 7 + 1 == id) ? float(id * 10) : 0.f; });
        base::writeTextLines(dir / "cuencas.rgf", {"3", "w10", "w20", "w30"});
        collection("estaciones", stations(), {"Ene", "Feb"});
      },
      [&] { runPrecipitation(groupRequest(TotalMode::Sum)); });
}

// The surface and the regression take each station's values from its cell of a station raster of
// 4-byte reals, by identifier: 16777217 would be kept as 16777216 and take that station's value,
// 20000001 as 20000000 and take none. Such identifiers are refused before anything is written, on
// the study grid and on a zone raster alike; exactly +-16777216 are kept, and the inverse distance,
// which assigns the values to the points themselves, takes any identifier.
TEST_F(PrcRun, TheSurfaceAndTheRegressionRefuseIdentifiersTheStationRasterWouldNotKeep) {
  const auto f = gistest::frame(20, 10, 0, 2000, 0, 1000);
  raster("mna", f, [](int c, int r) { return float(1000 + 50 * c + 20 * r); });
  raster("zonas", f, twoZones);
  auto plane = [](double x, double y) { return 100 + 0.02 * x + 0.01 * y; };
  const double xy[][2] = {{175, 125}, {1825, 875}, {925, 525}, {425, 775}, {1525, 225}, {1225, 675}};
  auto stationsOf = [&](const char* name, const std::vector<long long>& ids) {
    std::vector<Station> st;
    for (std::size_t i = 0; i < ids.size(); ++i)
      st.push_back({ids[i], xy[i][0], xy[i][1], {{"Ene", plane(xy[i][0], xy[i][1])}}});
    collection(name, st, {"Ene"});
  };
  stationsOf("exactas", {1, 2, 3, 4, 16777216, -16777216});
  stationsOf("grande", {1, 2, 3, 4, 16777216, 16777217});
  stationsOf("veinte", {1, 2, 3, 4, 5, 20000001});
  const std::string beyond =
      ", más allá de 16777216 en valor absoluto: una celda de la imagen en la que se marcan las estaciones (un "
      "número real de 4 bytes) no guarda exactamente los números enteros mayores, así que la estación no quedaría "
      "marcada con su identificador. Dé a las estaciones identificadores de hasta 16777216 en valor absoluto.";
  enum class Road { Surface, Regression, InverseDistance };
  const struct {
    const char* stations;
    Road road;
    std::string refusal;  // "" when the maps are made
  } cases[] = {
      {"exactas", Road::Surface, ""},
      {"exactas", Road::Regression, ""},
      {"grande", Road::InverseDistance, ""},
      {"grande", Road::Surface,
       "La estación de " + w + "grande.vct que está sobre la zona de estudio tiene el identificador 16777217" + beyond},
      {"grande", Road::Regression,
       "La estación de " + w + "grande.vct que está sobre la zona de estudio " + w + "zonas.rst" +
           " tiene el identificador 16777217" + beyond},
      {"veinte", Road::Surface,
       "La estación de " + w + "veinte.vct que está sobre la zona de estudio tiene el identificador 20000001" + beyond},
      {"veinte", Road::Regression,
       "La estación de " + w + "veinte.vct que está sobre la zona de estudio " + w + "zonas.rst" +
           " tiene el identificador 20000001" + beyond},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.stations) + (c.road == Road::Surface      ? " by the surface"
                                            : c.road == Road::Regression ? " by the regression"
                                                                         : " by the inverse distance"));
    PrcRequest r;
    r.workingFolder = w;
    r.collection = w + c.stations + ".vlx";
    r.fields = {"Ene"};
    r.resultDatabase = "clima";
    r.result = "Ene";
    r.display = false;
    if (c.road == Road::Regression) {
      r.zone = {ZoneKind::Raster, w, "zonas", w + "zonas.rst"};
      r.regression = true;
      r.dem = w + "mna.rst";
    } else {
      r.grid = {"plane", "m", 50, 0, 2000, 0, 1000, 40, 20};
      r.zone = {ZoneKind::Grid, w, "~$~Rgn", {}};
      r.method = c.road == Road::Surface ? InterpolationMethod::Trend : InterpolationMethod::Interpol;
      r.parameter = c.road == Road::Surface ? 1 : 2;
    }
    if (c.refusal.empty()) {
      runPrecipitation(r);
      ASSERT_EQ(rows("clima.mdb", "Ene").size(), c.road == Road::Regression ? 2u : 1u);
      // On the plane, the surface's mean over the grid is the plane at the grid's centre.
      if (c.road == Road::Surface) EXPECT_NEAR(*rows("clima.mdb", "Ene")[0][1].number(), plane(1000, 500), 0.051);
      continue;
    }
    expectRefusedAsItWas([&] { runPrecipitation(r); }, c.refusal);
  }
}

// Inputs that do not agree are refused before anything is written, with the folder as it was: a
// zone raster documented in another reference system than the stations (its bounds in degrees,
// the stations' coordinates in metres), by the inverse distance, which would put every cell
// thousands of units from every station and give each zone the plain mean of the stations, and
// by the surface; the regression on a study grid edited after the elevation model gave it its
// grid; and the study grid as the zone while it is not made (no stations were known when it was
// chosen). The same inputs on one system and one grid run.
TEST_F(PrcRun, InputsThatDoNotAgreeAreRefusedBeforeAnythingIsWritten) {
  auto utm = gistest::frame(20, 10, 0, 2000, 0, 1000);
  utm.refSystem = "utm-14n";
  auto degrees = gistest::frame(20, 10, -99.2, -99.0, 19.0, 19.1);
  degrees.refSystem = "latlong";
  degrees.refUnits = "deg";
  raster("zonas", utm, twoZones);
  raster("zonasgeo", degrees, twoZones);
  raster("mna", utm, [](int c, int r) { return float(1000 + 50 * c + 20 * r); });
  collection("estaciones", stations(), {"Ene"}, "utm-14n");
  const StudyGrid modelGrid = gis::GridFrame::fromRasterDoc(w + "mna.rst");
  StudyGrid edited = modelGrid;
  edited.setCols(21);
  const std::string otherSystem =
      "Las estaciones de " + w + "estaciones.vct están en el sistema de referencia \"utm-14n\" y la zona de estudio " +
      w + "zonasgeo.rst en \"latlong\": las estaciones no se pueden situar en sus celdas. Elija una zona de estudio en "
      "el sistema de referencia de las estaciones.";
  enum class Road { InverseDistance, Surface, Regression };
  const struct {
    const char* zone;  // "" for the study grid
    Road road;
    StudyGrid grid;
    std::string refusal;  // "" when the maps are made
  } cases[] = {
      {"zonas", Road::InverseDistance, {}, ""},
      {"zonas", Road::Surface, {}, ""},
      {"zonasgeo", Road::InverseDistance, {}, otherSystem},
      {"zonasgeo", Road::Surface, {}, otherSystem},
      {"", Road::Regression, modelGrid, ""},
      {"", Road::Regression, edited,
       "Las rejillas de la zona de estudio (21x10 [0 2100 0 1000]) y del modelo numérico de altitud " + w +
           "mna.rst (20x10 [0 2000 0 1000]) no coinciden: el cálculo combina sus celdas una a una. Elija de nuevo el "
           "modelo numérico de altitud: la zona de estudio toma su rejilla."},
      {"", Road::InverseDistance, {},
       "La rejilla de la zona de estudio no está calculada: elija primero la colección de estaciones y luego "
       "\"vct-vlx\", que toma la rejilla de la extensión de las estaciones (o elija una zona de estudio .rst o .rgf)."},
  };
  for (const auto& c : cases) {
    const char* const roads[] = {" by the inverse distance", " by the surface", " by the regression"};
    SCOPED_TRACE(std::string(*c.zone ? c.zone : "the study grid") + roads[int(c.road)]);
    PrcRequest r;
    r.workingFolder = w;
    r.collection = w + "estaciones.vlx";
    r.fields = {"Ene"};
    r.resultDatabase = "clima";
    r.result = "Ene";
    r.display = false;
    if (*c.zone) r.zone = {ZoneKind::Raster, w, c.zone, w + c.zone + ".rst"};
    else r.zone = {ZoneKind::Grid, w, "~$~Rgn", {}};
    r.grid = c.grid;
    r.method = c.road == Road::Surface ? InterpolationMethod::Trend : InterpolationMethod::Interpol;
    r.regression = c.road == Road::Regression;
    r.dem = w + "mna.rst";
    if (c.refusal.empty()) {
      runPrecipitation(r);
      EXPECT_EQ(rows("clima.mdb", "Ene").size(), *c.zone ? 2u : 1u);
      continue;
    }
    expectRefusedAsItWas([&] { runPrecipitation(r); }, c.refusal);
  }
}
