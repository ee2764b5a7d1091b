// The demo working folder, read back through GDAL (the raster and vector oracle), the database and
// the shared attribute library, as hydrocycle will read it.
#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <queue>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "gisattr/gisattr.hpp"
#include "platform/base/files.hpp"
#include "platform/base/testing/tempdir.hpp"
#include "platform/db/database.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/rgf.hpp"
#include "platform/gis/vector.hpp"
#include "tools/demo_data/demo_data.hpp"

namespace fs = std::filesystem;

namespace {

const char* const kMonths[12] = {"Ene", "Feb", "Mar", "Abr", "May", "Jun", "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"};

struct Grid {
  int cols = 0, rows = 0;
  double gt[6] = {};
  std::vector<double> cells;
  double at(int c, int r) const { return cells[std::size_t(r) * cols + c]; }
};

Grid readWithGdal(const fs::path& file, std::string* wkt = nullptr) {
  GDALAllRegister();
  std::unique_ptr<GDALDataset> ds(GDALDataset::Open(file.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  if (!ds) throw std::runtime_error("GDAL cannot open " + file.string());
  Grid g;
  g.cols = ds->GetRasterXSize();
  g.rows = ds->GetRasterYSize();
  ds->GetGeoTransform(g.gt);
  if (wkt) *wkt = ds->GetProjectionRef();
  g.cells.resize(std::size_t(g.cols) * g.rows);
  if (ds->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, g.cols, g.rows, g.cells.data(), g.cols, g.rows, GDT_Float64, 0,
                                     0) != CE_None)
    throw std::runtime_error("GDAL cannot read " + file.string());
  return g;
}

class DemoFolder : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tmp_ = std::make_unique<testsupport::TempDir>();
    dir_ = tmp_->path() / "demo";
    demo::writeDemoFolder(dir_);
  }
  static void TearDownTestSuite() { tmp_.reset(); }
  static inline std::unique_ptr<testsupport::TempDir> tmp_;
  static fs::path dir_;
};
fs::path DemoFolder::dir_;

TEST_F(DemoFolder, WritesEveryFileAndNoTemporaries) {
  for (const char* name : {"dem.rst", "dem.rdc", "zonas.rst", "zonas.rdc", "zonas.rgf", "zona1.rst", "zona2.rst",
                           "zona3.rst", "estaciones.vct", "estaciones.vdc", "estaciones.mdb", "estaciones.vlx",
                           "estaciones!estaciones.adc", "usoagua.mdb", "usoagua.vlx", "demografia.mdb", "demografia.vlx",
                           "ocupacion.rst", "ocupacion.rdc", "rios.vct", "rios.vdc", "hidrometricas.vct",
                           "hidrometricas.vdc", "diario.mdb", "aforos.vct", "aforos.mdb", "aforos.vlx",
                           "simulado.mdb", "simulado.vlx", "cobertura.rst", "tiposuelo.rst", "tiposuelo.vct",
                           "README.txt", "salidas.vct", "salidas.vdc", "rio.vct", "rio.vdc", "hidrometrico.csv",
                           "hidrometricas.txt", "resultados.csv", "parametros.Pah"})
    EXPECT_TRUE(fs::is_regular_file(dir_ / name)) << name;
  for (const auto& e : fs::directory_iterator(dir_)) {
    const std::string name = e.path().filename().string();
    EXPECT_FALSE(name.starts_with("~$~") || name.find(".~tmp") != std::string::npos) << name;
  }
}

// A DEM of 300 x 250 cells of 100 m in UTM zone 14 north, as GDAL's IDRISI driver reads it.
TEST_F(DemoFolder, GdalReadsTheDemWithItsGeoreference) {
  std::string wkt;
  const Grid g = readWithGdal(dir_ / "dem.rst", &wkt);
  EXPECT_EQ(g.cols, 300);
  EXPECT_EQ(g.rows, 250);
  EXPECT_DOUBLE_EQ(g.gt[1], 100);
  EXPECT_DOUBLE_EQ(g.gt[5], -100);
  EXPECT_EQ(g.gt[2], 0);
  EXPECT_EQ(g.gt[4], 0);
  // The frame lies in the zone's own range of eastings (about 166 to 834 km) and in the tropics.
  EXPECT_GT(g.gt[0], 166000);
  EXPECT_LT(g.gt[0] + 300 * 100, 834000);
  EXPECT_GT(g.gt[3], 1500000);
  EXPECT_LT(g.gt[3], 3000000);

  OGRSpatialReference fromFile, utm14n;
  ASSERT_EQ(fromFile.importFromWkt(wkt.c_str()), OGRERR_NONE) << wkt;
  ASSERT_EQ(utm14n.importFromEPSG(32614), OGRERR_NONE);
  const char* const options[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES", "CRITERION=EQUIVALENT", nullptr};
  EXPECT_TRUE(fromFile.IsSame(&utm14n, options)) << wkt;

  double lo = 1e300, hi = -1e300;
  for (double v : g.cells) lo = std::min(lo, v), hi = std::max(hi, v);
  EXPECT_GE(lo, 350);
  EXPECT_LE(hi, 2250);
  EXPECT_GT(hi - lo, 1500);

  // Every zone raster shares the DEM's grid.
  for (const char* name : {"zonas.rst", "zona1.rst", "zona2.rst", "zona3.rst"}) {
    const Grid z = readWithGdal(dir_ / name);
    EXPECT_EQ(z.cols, g.cols) << name;
    EXPECT_EQ(z.rows, g.rows) << name;
    for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(z.gt[k], g.gt[k]) << name;
  }
}

// Codes 0..3 only, each sub-basin non-empty and in one piece, the outside non-empty too, and the
// lowest cell of the DEM (the outlet) in the lowest sub-basin.
TEST_F(DemoFolder, ZonesPartitionTheBasinIntoThreeConnectedSubBasins) {
  const Grid z = readWithGdal(dir_ / "zonas.rst");
  const Grid dem = readWithGdal(dir_ / "dem.rst");
  std::map<int, std::size_t> count;
  for (double v : z.cells) {
    ASSERT_EQ(v, std::floor(v));
    ++count[int(v)];
  }
  EXPECT_EQ(count.size(), 4u);
  for (int k = 0; k <= 3; ++k) EXPECT_GT(count[k], std::size_t(z.cells.size() / 20)) << "zone " << k;
  EXPECT_EQ(count[0] + count[1] + count[2] + count[3], z.cells.size());

  for (int k = 1; k <= 3; ++k) {
    // 8-connected flood from the first cell of the zone must reach all of it.
    std::vector<char> seen(z.cells.size(), 0);
    std::size_t first = 0;
    while (z.cells[first] != k) ++first;
    std::queue<std::size_t> q;
    q.push(first);
    seen[first] = 1;
    std::size_t reached = 0;
    while (!q.empty()) {
      const std::size_t i = q.front();
      q.pop();
      ++reached;
      const int c = int(i % z.cols), r = int(i / z.cols);
      for (int dr = -1; dr <= 1; ++dr)
        for (int dc = -1; dc <= 1; ++dc) {
          const int cc = c + dc, rr = r + dr;
          if (cc < 0 || rr < 0 || cc >= z.cols || rr >= z.rows) continue;
          const std::size_t j = std::size_t(rr) * z.cols + cc;
          if (!seen[j] && z.cells[j] == k) seen[j] = 1, q.push(j);
        }
    }
    EXPECT_EQ(reached, count[k]) << "zone " << k << " is in pieces";
  }

  std::size_t lowest = 0;
  for (std::size_t i = 1; i < dem.cells.size(); ++i)
    if (dem.cells[i] < dem.cells[lowest]) lowest = i;
  EXPECT_EQ(z.cells[lowest], 3);
}

// The group lists zona1..zona3, each holding its own code inside its sub-basin and 0 elsewhere.
TEST_F(DemoFolder, ZoneGroupHasOneRasterPerSubBasin) {
  const std::vector<std::string> names = gis::readGroupNames(dir_ / "zonas.rgf");
  ASSERT_EQ(names, (std::vector<std::string>{"zona1", "zona2", "zona3"}));
  EXPECT_EQ(base::readTextLines(dir_ / "zonas.rgf").front(), "3");
  const Grid zones = readWithGdal(dir_ / "zonas.rst");
  for (int k = 1; k <= 3; ++k) {
    const Grid one = readWithGdal(dir_ / ("zona" + std::to_string(k) + ".rst"));
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < one.cells.size(); ++i)
      wrong += one.cells[i] != (zones.cells[i] == k ? double(k) : 0.0);
    EXPECT_EQ(wrong, 0u) << "zona" << k;
  }
}

// The one-zone raster for infiltration and runoff: 1 on every cell of the basin, 0 outside.
TEST_F(DemoFolder, BasinZoneIsTheWholeBasinAsZoneOne) {
  const Grid zones = readWithGdal(dir_ / "zonas.rst");
  const Grid basin = readWithGdal(dir_ / "cuenca.rst");
  ASSERT_EQ(basin.cells.size(), zones.cells.size());
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < basin.cells.size(); ++i) wrong += basin.cells[i] != (zones.cells[i] != 0 ? 1.0 : 0.0);
  EXPECT_EQ(wrong, 0u);
}

struct StationRow {
  int id;
  double x, y, alt;
  double p[12], t[12];
};

std::vector<StationRow> readStations(const fs::path& mdb) {
  db::Database d = db::open(mdb, db::Access::ReadOnly);
  std::string sql = "SELECT IdEst, X, Y, Altitud";
  for (const char* m : kMonths) sql += std::string(", P") + m;
  for (const char* m : kMonths) sql += std::string(", T") + m;
  sql += " FROM estaciones ORDER BY IdEst";
  std::vector<StationRow> out;
  db::Cursor cur = d.query(sql);
  while (cur.next()) {
    StationRow s{};
    s.id = int(cur.value(0).integer());
    s.x = *cur.value(1).number();
    s.y = *cur.value(2).number();
    s.alt = *cur.value(3).number();
    for (int m = 0; m < 12; ++m) s.p[m] = *cur.value(4 + m).number(), s.t[m] = *cur.value(16 + m).number();
    out.push_back(s);
  }
  return out;
}

TEST_F(DemoFolder, CollectionOpensWithTwentyStationsAndTwentyFourMonthlyFields) {
  std::string vct = "x", mdb = "x", table = "x", link = "x";
  gisattr::ReadVlx((dir_ / "estaciones.vlx").string(), vct, mdb, table, link);
  EXPECT_EQ(vct, "estaciones");
  EXPECT_EQ(mdb, "estaciones");
  EXPECT_EQ(table, "estaciones");
  EXPECT_EQ(link, "IdEst");

  db::Database d = db::open(dir_ / "estaciones.mdb", db::Access::ReadOnly);
  EXPECT_EQ(d.rowCount("estaciones"), 20);
  std::map<std::string, std::string> types;
  for (const db::ColumnInfo& c : d.columns("estaciones")) types[c.name] = c.typeWord;
  EXPECT_EQ(types["IdEst"], "integer");
  EXPECT_EQ(types["Nombre"], "string");
  for (const char* f : {"X", "Y", "Altitud"}) EXPECT_EQ(types[f], "real") << f;
  for (const char* m : kMonths) {
    EXPECT_EQ(types[std::string("P") + m], "real") << m;
    EXPECT_EQ(types[std::string("T") + m], "real") << m;
  }
  EXPECT_EQ(types.size(), 5u + 24u);
  EXPECT_EQ(d.scalar("SELECT COUNT(DISTINCT IdEst) FROM estaciones WHERE IdEst BETWEEN 1 AND 20").integer(), 20);
}

// The point vector as GDAL reads it: ids 1..20 at the table's coordinates, inside the DEM frame,
// and each station's Altitud is the DEM cell under it.
TEST_F(DemoFolder, StationsMatchTheVectorAndTheDem) {
  GDALAllRegister();
  std::unique_ptr<GDALDataset> ds(
      GDALDataset::Open((dir_ / "estaciones.vct").c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
  ASSERT_TRUE(ds);
  OGRLayer* layer = ds->GetLayer(0);
  std::map<int, std::pair<double, double>> points;
  for (auto& feature : *layer) {
    const OGRPoint* p = feature->GetGeometryRef()->toPoint();
    // The IDRISI driver exposes the feature identifier as the "id" field.
    const int id = feature->GetFieldIndex("id") >= 0 ? feature->GetFieldAsInteger("id") : int(feature->GetFID());
    points[id] = {p->getX(), p->getY()};
  }
  const std::vector<StationRow> rows = readStations(dir_ / "estaciones.mdb");
  ASSERT_EQ(rows.size(), 20u);
  ASSERT_EQ(points.size(), 20u);
  const Grid dem = readWithGdal(dir_ / "dem.rst");
  std::set<std::pair<int, int>> cellsUsed;
  for (const StationRow& s : rows) {
    ASSERT_TRUE(points.count(s.id)) << s.id;
    EXPECT_NEAR(points[s.id].first, s.x, 1e-6);
    EXPECT_NEAR(points[s.id].second, s.y, 1e-6);
    const double c = (s.x - dem.gt[0]) / dem.gt[1], r = (s.y - dem.gt[3]) / dem.gt[5];
    ASSERT_GT(c, 0);
    ASSERT_GT(r, 0);
    ASSERT_LT(c, dem.cols);
    ASSERT_LT(r, dem.rows);
    EXPECT_NEAR(s.alt, dem.at(int(c), int(r)), 0.051) << "station " << s.id;
    cellsUsed.insert({int(c) / 60, int(r) / 62});  // spread: a 5 x 4 lattice of blocks
  }
  EXPECT_GE(cellsUsed.size(), 15u);
}

double pearson(const std::vector<double>& a, const std::vector<double>& b) {
  const double n = double(a.size());
  double ma = 0, mb = 0;
  for (std::size_t i = 0; i < a.size(); ++i) ma += a[i] / n, mb += b[i] / n;
  double sab = 0, saa = 0, sbb = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    sab += (a[i] - ma) * (b[i] - mb), saa += (a[i] - ma) * (a[i] - ma), sbb += (b[i] - mb) * (b[i] - mb);
  return sab / std::sqrt(saa * sbb);
}

double slope(const std::vector<double>& x, const std::vector<double>& y) {
  const double n = double(x.size());
  double mx = 0, my = 0;
  for (std::size_t i = 0; i < x.size(); ++i) mx += x[i] / n, my += y[i] / n;
  double sxy = 0, sxx = 0;
  for (std::size_t i = 0; i < x.size(); ++i) sxy += (x[i] - mx) * (y[i] - my), sxx += (x[i] - mx) * (x[i] - mx);
  return sxy / sxx;
}

// Annual rain grows with altitude; temperature falls about 6.5 °C per km; both have a seasonal
// cycle (wet, warm summer; dry winter).
TEST_F(DemoFolder, ClimateIsPlausibleForTheAltitudes) {
  const std::vector<StationRow> rows = readStations(dir_ / "estaciones.mdb");
  std::vector<double> alt, annualRain, meanTemp;
  for (const StationRow& s : rows) {
    double p = 0, t = 0;
    for (int m = 0; m < 12; ++m) {
      EXPECT_GE(s.p[m], 0) << s.id;
      EXPECT_GT(s.t[m], -10) << s.id;
      EXPECT_LT(s.t[m], 35) << s.id;
      p += s.p[m];
      t += s.t[m] / 12;
    }
    EXPECT_GT(s.p[6], 5 * s.p[0]) << "July against January, station " << s.id;
    EXPECT_GT(s.t[4], s.t[0]) << "May against January, station " << s.id;
    EXPECT_GT(p, 300) << s.id;
    EXPECT_LT(p, 2500) << s.id;
    alt.push_back(s.alt);
    annualRain.push_back(p);
    meanTemp.push_back(t);
  }
  EXPECT_GT(pearson(alt, annualRain), 0.6);
  EXPECT_NEAR(slope(alt, meanTemp) * 1000, -6.5, 1.0);
  EXPECT_LT(pearson(alt, meanTemp), -0.95);
}

TEST_F(DemoFolder, ReadmeNamesEveryFile) {
  std::string text;
  for (const std::string& line : base::readTextLines(dir_ / "README.txt")) text += line + "\n";
  for (const char* name : {"dem.rst", "zonas.rst", "zonas.rgf", "estaciones.vlx", "estaciones.vct", "estaciones.mdb",
                           "usoagua.vlx", "demografia.vlx", "ocupacion.rst", "rios.vct", "hidrometricas.vct",
                           "cobertura.rst", "tiposuelo.rst", "tiposuelo.vct", "salidas.vct", "rio.vct",
                           "diario.mdb", "aforos.vlx", "simulado.vlx", "hidrometrico.csv", "hidrometricas.txt",
                           "resultados.csv", "parametros.Pah"})
    EXPECT_NE(text.find(name), std::string::npos) << name;
}

// The water-use collection of the municipalities: counts that hold together (served dwellings and
// people within their totals, literates within the adults, the population that of the age groups),
// and the demographic collection of the same entities.
TEST_F(DemoFolder, WaterUseCountsHoldTogether) {
  db::Database d = db::open(dir_ / "usoagua.mdb", db::Access::ReadOnly);
  EXPECT_EQ(d.rowCount("UsoAgua"), 30);
  EXPECT_EQ(d.scalar("SELECT count(*) FROM \"UsoAgua\" WHERE \"VivAgua\" > \"Viviendas\" OR \"VivDrenaje\" > "
                     "\"Viviendas\" OR \"PobDrenaje\" > \"Poblacion\" OR \"AdultosAlfabetas\" > \"PobAdulta\" OR "
                     "\"PobEscolar\" > \"PobEdadEscolar\" OR \"Ocupantes\" > \"Poblacion\" OR \"Viviendas\" <= 0 OR "
                     "\"PobAdulta\" >= \"Poblacion\"")
                .integer(),
            0);
  db::Database p = db::open(dir_ / "poblacion.mdb", db::Access::ReadOnly);
  EXPECT_EQ(d.scalar("SELECT sum(\"Poblacion\") FROM \"UsoAgua\"").integer(),
            p.scalar("SELECT sum(\"E00_14\" + \"E15_29\" + \"E30_44\" + \"E45_59\" + \"E60_74\" + \"E75_mas\") FROM "
                     "\"Poblacion\"")
                .integer());
  std::string vector, database, table, link;
  gisattr::ReadVlx((dir_ / "usoagua.vlx").string(), vector, database, table, link);
  EXPECT_EQ(vector, "municipios");
  EXPECT_EQ(table, "UsoAgua");
  EXPECT_EQ(link, "IdMun");
  EXPECT_EQ(db::open(dir_ / "demografia.mdb", db::Access::ReadOnly).rowCount("CrcDmgAgu"), 30);
}

// The demographic data: the last census is the population, the classes add up to it, the three
// histories grow, shrink and level off; the localities hold part of their municipality's people;
// the climate follows the altitude (6.5 degrees less and 500 mm more per 1000 m).
TEST_F(DemoFolder, DemographicDataHoldsTogether) {
  db::Database d = db::open(dir_ / "datosdemograficos.mdb", db::Access::ReadOnly);
  EXPECT_EQ(d.rowCount("Demografia"), 30);
  EXPECT_EQ(d.scalar("SELECT count(*) FROM \"Demografia\" WHERE \"P2020\" <> \"Poblacion\" OR \"PobPopular\" + "
                     "\"PobMedia\" + \"PobResidencial\" <> \"Poblacion\" OR \"PobResidencial\" <= 0")
                .integer(),
            0);
  db::Database p = db::open(dir_ / "poblacion.mdb", db::Access::ReadOnly);
  EXPECT_EQ(d.scalar("SELECT sum(\"Poblacion\") FROM \"Demografia\"").integer(),
            p.scalar("SELECT sum(\"E00_14\" + \"E15_29\" + \"E30_44\" + \"E45_59\" + \"E60_74\" + \"E75_mas\") FROM "
                     "\"Poblacion\"")
                .integer());
  auto count = [&](const std::string& where) { return d.scalar("SELECT count(*) FROM \"Demografia\" WHERE " + where).integer(); };
  EXPECT_EQ(count("\"P1980\" < \"P1990\" AND \"P1990\" < \"P2000\" AND \"P2000\" < \"P2010\" AND \"P2010\" < \"P2020\""), 20);
  EXPECT_EQ(count("\"P1980\" > \"P1990\" AND \"P2010\" > \"P2020\""), 10);
  // Levelling off: the last decade grows less than the first.
  EXPECT_GE(count("\"P2020\" - \"P2010\" < \"P1990\" - \"P1980\" AND \"P1980\" < \"P2020\""), 10);
  db::Database l = db::open(dir_ / "localidades.mdb", db::Access::ReadOnly);
  EXPECT_GE(l.rowCount("Localidades"), 60);
  db::Attachment a = l.attach(dir_ / "datosdemograficos.mdb", "dmg");
  EXPECT_EQ(l.scalar("SELECT count(*) FROM (SELECT \"IdMun\", sum(\"Habitantes\") AS s FROM \"Localidades\" GROUP BY "
                     "\"IdMun\") AS t JOIN \"dmg\".\"Demografia\" AS m USING (\"IdMun\") WHERE t.s > m.\"Poblacion\" OR "
                     "t.s < 0.6 * m.\"Poblacion\"")
                .integer(),
            0);
  EXPECT_EQ(gis::readVector(dir_ / "localidades.vct").features.size(), std::size_t(l.rowCount("Localidades")));
  const gis::Raster dem = gis::readRaster(dir_ / "dem.rst"), t = gis::readRaster(dir_ / "temperatura.rst"),
                    r = gis::readRaster(dir_ / "precipitacion.rst");
  ASSERT_TRUE(t.frame().sameGrid(dem.frame()));
  ASSERT_TRUE(r.frame().sameGrid(dem.frame()));
  for (std::size_t i = 0; i < dem.cells.size(); i += 997) {
    EXPECT_NEAR(t.cells[i], 27.0 - 0.0065 * dem.cells[i], 0.01);
    EXPECT_NEAR(r.cells[i], 250 + 0.5 * (dem.cells[i] - 400), 0.5);
  }
}

// The same bytes on every run, and a second run over an existing folder replaces the files.
TEST_F(DemoFolder, RunsAreReproducible) {
  const fs::path again = dir_ / "again";
  demo::writeDemoFolder(again);
  demo::writeDemoFolder(again);
  for (const char* name : {"dem.rst", "dem.rdc", "zonas.rst", "zona2.rst", "estaciones.vct", "estaciones.vlx", "README.txt"})
    EXPECT_EQ(base::readFileBytes(again / name), base::readFileBytes(dir_ / name)) << name;
  EXPECT_EQ(db::open(again / "estaciones.mdb").rowCount("estaciones"), 20);
}

// The program as scripts/run calls it.
TEST(DemoDataProgram, WritesTheFolderAndRefusesWrongArguments) {
  const fs::path exe = fs::path(SUITE_BINARY_DIR) / "bin" / "demo_data";
  ASSERT_TRUE(fs::exists(exe));
  testsupport::TempDir tmp;
  const fs::path dir = tmp / "demo";
  EXPECT_EQ(std::system(("'" + exe.string() + "' '" + dir.string() + "' >/dev/null").c_str()), 0);
  EXPECT_TRUE(fs::exists(dir / "estaciones.vlx"));
  EXPECT_NE(std::system(("'" + exe.string() + "' 2>/dev/null").c_str()), 0);
}

}  // namespace

// Thirty municipalities tile the frame (GDAL's reader as the oracle of the polygons), with deaths
// and population by age group keyed by the same identifiers; no age group has more deaths than
// people, and the oldest group dies most.
TEST_F(DemoFolder, MunicipalitiesTileTheFrameWithDeathsAndPopulation) {
  GDALAllRegister();
  std::unique_ptr<GDALDataset> ds(
      GDALDataset::Open((dir_ / "municipios.vct").c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
  ASSERT_TRUE(ds);
  OGRLayer* layer = ds->GetLayer(0);
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->GetFeatureCount(), 30);
  double area = 0;
  layer->ResetReading();
  while (OGRFeature* f = layer->GetNextFeature()) {
    const double a = f->GetGeometryRef()->toPolygon()->get_Area();
    EXPECT_GT(a, 5e6);
    area += a;
    OGRFeature::DestroyFeature(f);
  }
  EXPECT_NEAR(area, 30000.0 * 25000.0, 1);

  db::Database deaths = db::open(dir_ / "defunciones.mdb", db::Access::ReadOnly);
  db::Database people = db::open(dir_ / "poblacion.mdb", db::Access::ReadOnly);
  db::Cursor d = deaths.query("SELECT * FROM \"Defunciones\" ORDER BY \"IdMun\"");
  db::Cursor p = people.query("SELECT * FROM \"Poblacion\" ORDER BY \"IdMun\"");
  int n = 0;
  double old = 0, young = 0, oldPeople = 0, youngPeople = 0;
  while (d.next() && p.next()) {
    ++n;
    EXPECT_EQ(d.value(0), p.value(0));
    for (int a = 1; a <= 6; ++a) EXPECT_LE(*d.value(a).number(), *p.value(a).number());
    young += *d.value(1).number(), youngPeople += *p.value(1).number();
    old += *d.value(6).number(), oldPeople += *p.value(6).number();
  }
  EXPECT_EQ(n, 30);
  EXPECT_GT(old / oldPeople, 10 * young / youngPeople);
  // Cases: as many rows, fewer than the people of each group, most among children and the old.
  db::Database sick = db::open(dir_ / "casos.mdb", db::Access::ReadOnly);
  db::Cursor c = sick.query("SELECT * FROM \"Casos\" ORDER BY \"IdMun\"");
  db::Cursor q = people.query("SELECT * FROM \"Poblacion\" ORDER BY \"IdMun\"");
  int m = 0;
  double children = 0, adults = 0;
  while (c.next() && q.next()) {
    ++m;
    EXPECT_EQ(c.value(0), q.value(0));
    for (int a = 1; a <= 6; ++a) EXPECT_LE(*c.value(a).number(), *q.value(a).number());
    children += *c.value(1).number() / *q.value(1).number();
    adults += *c.value(3).number() / *q.value(3).number();
  }
  EXPECT_EQ(m, 30);
  EXPECT_GT(children, 2 * adults);
  for (const char* name : {"municipios.vlx", "casos.vlx", "defunciones.vlx", "poblacion.vlx", "defunciones!Defunciones.adc"})
    EXPECT_TRUE(fs::is_regular_file(dir_ / name)) << name;
  // The death records add up to the deaths of each municipality and age group.
  std::map<std::pair<long long, int>, double> records;
  std::ifstream in(dir_ / "registros.csv");
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "IdMun,Edad,Anio,Sexo,Causa\r");
  while (std::getline(in, line)) {
    const long long id = std::stoll(line.substr(0, line.find(',')));
    const int age = std::stoi(line.substr(line.find(',') + 1));
    records[{id, std::min(age / 15, 5)}] += 1;
  }
  db::Cursor all = deaths.query("SELECT * FROM \"Defunciones\"");
  while (all.next())
    for (int a = 0; a < 6; ++a)
      EXPECT_EQ((records[{all.value(0).integer(), a}]), *all.value(a + 1).number()) << all.value(0).integer() << " " << a;
}

namespace {

struct OgrFeature {
  long long id;
  std::vector<std::pair<double, double>> points;
};

std::vector<OgrFeature> readWithOgr(const fs::path& file) {
  GDALAllRegister();
  std::unique_ptr<GDALDataset> ds(GDALDataset::Open(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
  if (!ds) throw std::runtime_error("GDAL cannot open " + file.string());
  std::vector<OgrFeature> out;
  OGRLayer* layer = ds->GetLayer(0);
  for (auto& feature : *layer) {
    OgrFeature f{feature->GetFID(), {}};
    const int idField = feature->GetFieldIndex("id");
    if (idField >= 0) f.id = feature->GetFieldAsInteger64(idField);
    const OGRGeometry* g = feature->GetGeometryRef();
    if (const auto* p = dynamic_cast<const OGRPoint*>(g)) f.points.push_back({p->getX(), p->getY()});
    if (const auto* l = dynamic_cast<const OGRLineString*>(g))
      for (int i = 0; i < l->getNumPoints(); ++i) f.points.push_back({l->getX(i), l->getY(i)});
    out.push_back(std::move(f));
  }
  return out;
}

}  // namespace

// The CEQUEAU layers: land cover of the four classes all present in the basin, the two rivers
// inside the basin, station 1 on the main river and station 2 one cell beside the tributary.
TEST_F(DemoFolder, CequeauLayersFitTheBasin) {
  const Grid zones = readWithGdal(dir_ / "zonas.rst");
  const Grid cover = readWithGdal(dir_ / "ocupacion.rst");
  ASSERT_EQ(cover.cols, zones.cols);
  ASSERT_EQ(cover.rows, zones.rows);
  std::map<int, int> inBasin;
  for (std::size_t i = 0; i < cover.cells.size(); ++i) {
    const double v = cover.cells[i];
    ASSERT_TRUE(v == 1 || v == 2 || v == 3 || v == 4) << v;
    if (zones.cells[i] != 0) ++inBasin[int(v)];
  }
  for (int k = 1; k <= 4; ++k) EXPECT_GT(inBasin[k], 20) << "class " << k;

  const auto zoneAt = [&](double x, double y) {
    const int c = int((x - zones.gt[0]) / zones.gt[1]), r = int((y - zones.gt[3]) / zones.gt[5]);
    return zones.at(c, r);
  };
  const std::vector<OgrFeature> rivers = readWithOgr(dir_ / "rios.vct");
  ASSERT_EQ(rivers.size(), 2u);
  for (const OgrFeature& river : rivers) {
    EXPECT_GT(river.points.size(), 40u);
    // Every vertex but possibly the last few at the outlet lies in the basin.
    std::size_t inside = 0;
    for (const auto& [x, y] : river.points) inside += zoneAt(x, y) != 0;
    EXPECT_GE(inside + 3, river.points.size());
  }
  const std::vector<OgrFeature> stations = readWithOgr(dir_ / "hidrometricas.vct");
  ASSERT_EQ(stations.size(), 2u);
  const auto nearest = [](const OgrFeature& line, std::pair<double, double> p) {
    double best = 1e300;
    for (const auto& [x, y] : line.points) best = std::min(best, std::hypot(x - p.first, y - p.second));
    return best;
  };
  EXPECT_NEAR(nearest(rivers[0], stations[0].points.at(0)), 0, 1e-6);
  EXPECT_NEAR(nearest(rivers[1], stations[1].points.at(0)), 100, 1e-6);
  for (const OgrFeature& s : stations) EXPECT_NE(zoneAt(s.points[0].first, s.points[0].second), 0);
}

// The daily table: every station, year, month and variable once, days past the month's end empty,
// a few days at the missing-value flag; the hydrometric collections read through their link files.
TEST_F(DemoFolder, DailyTableAndHydrometricStations) {
  db::Database d = db::open(dir_ / "diario.mdb", db::Access::ReadOnly);
  EXPECT_EQ(d.rowCount("Diario"), 20 * 3 * 12 * 2);
  EXPECT_EQ(d.scalar("SELECT count(*) FROM \"Diario\" WHERE \"Periodo\" LIKE '%02' AND \"D30\" IS NOT NULL").integer(), 0);
  EXPECT_EQ(d.scalar("SELECT count(*) FROM \"Diario\" WHERE \"Periodo\" = '202002' AND \"D29\" IS NULL").integer(), 0);
  EXPECT_GT(d.scalar("SELECT count(*) FROM \"Diario\" WHERE \"D5\" = -99999 OR \"D17\" = -99999 OR \"D26\" = -99999")
                .integer(),
            0);
  for (const char* name : {"aforos", "simulado"}) {
    std::string vct, mdb, table, link;
    gisattr::ReadVlx((dir_ / (std::string(name) + ".vlx")).string(), vct, mdb, table, link);
    EXPECT_EQ(vct, "aforos");
    EXPECT_EQ(link, "IdEst");
    db::Database h = db::open(dir_ / (mdb + ".mdb"), db::Access::ReadOnly);
    EXPECT_EQ(h.rowCount(table), 3);
    EXPECT_EQ(h.columns(table).size(), 13u);
  }
}

// Land cover 1 to 5 and soil type 1 to 3 on the DEM's grid, every cell classed and every class
// present; the soil polygons (GDAL's reader) cover the frame with the classes as identifiers.
TEST_F(DemoFolder, LandCoverAndSoilClassEveryCell) {
  const Grid dem = readWithGdal(dir_ / "dem.rst");
  struct Layer {
    const char* file;
    int classes;
  };
  for (const Layer& l : {Layer{"cobertura.rst", 5}, Layer{"tiposuelo.rst", 3}}) {
    SCOPED_TRACE(l.file);
    const Grid g = readWithGdal(dir_ / l.file);
    ASSERT_EQ(g.cols, dem.cols);
    ASSERT_EQ(g.rows, dem.rows);
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(g.gt[i], dem.gt[i]);
    std::map<int, std::size_t> counts;
    for (double v : g.cells) {
      ASSERT_EQ(v, std::round(v));
      ASSERT_GE(v, 1);
      ASSERT_LE(v, l.classes);
      ++counts[int(v)];
    }
    EXPECT_EQ(counts.size(), std::size_t(l.classes));
  }
  GDALAllRegister();
  std::unique_ptr<GDALDataset> ds(
      GDALDataset::Open((dir_ / "tiposuelo.vct").c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
  ASSERT_TRUE(ds);
  OGRLayer* layer = ds->GetLayer(0);
  ASSERT_TRUE(layer);
  double area = 0;
  std::set<long long> ids;
  layer->ResetReading();
  while (OGRFeature* f = layer->GetNextFeature()) {
    area += f->GetGeometryRef()->toPolygon()->get_Area();
    ids.insert(f->GetFieldAsInteger64(0));
    OGRFeature::DestroyFeature(f);
  }
  EXPECT_NEAR(area, 30000.0 * 25000.0, 1);
  EXPECT_EQ(ids, (std::set<long long>{1, 2, 3}));
}

// The model drains: every cell off the border has a strictly lower neighbour, so water leaves the
// grid from anywhere along a falling path and there is no depression or flat for the engine's
// pitremoval to fill (it changes no cell). Walking down to the lowest neighbour from every vertex
// of the main stream (rio.vct) and from the valley cell that once held a pit ends at the outlet,
// the lowest cell of the model, on the southern edge.
TEST_F(DemoFolder, DemDrainsToItsOutletWithoutDepressions) {
  const Grid dem = readWithGdal(dir_ / "dem.rst");
  const auto lowestNeighbour = [&](int c, int r) {
    std::pair<int, int> best{c, r};
    for (int dr = -1; dr <= 1; ++dr)
      for (int dc = -1; dc <= 1; ++dc) {
        const int cc = c + dc, rr = r + dr;
        if (cc < 0 || rr < 0 || cc >= dem.cols || rr >= dem.rows) continue;
        if (dem.at(cc, rr) < dem.at(best.first, best.second)) best = {cc, rr};
      }
    return best;
  };
  std::size_t undrained = 0;
  for (int r = 1; r + 1 < dem.rows; ++r)
    for (int c = 1; c + 1 < dem.cols; ++c) undrained += lowestNeighbour(c, r) == std::make_pair(c, r);
  EXPECT_EQ(undrained, 0u);

  testsupport::TempDir scratch;
  gis::Engine::instance().runModule("pitremoval", {(dir_ / "dem.rst").string(), (scratch / "lleno.rst").string()});
  const Grid filled = readWithGdal(scratch / "lleno.rst");
  std::size_t changed = 0;
  for (std::size_t i = 0; i < dem.cells.size(); ++i) changed += filled.cells[i] != dem.cells[i];
  EXPECT_EQ(changed, 0u);

  std::size_t lowest = 0;
  for (std::size_t i = 1; i < dem.cells.size(); ++i)
    if (dem.cells[i] < dem.cells[lowest]) lowest = i;
  const std::pair<int, int> outlet{int(lowest % std::size_t(dem.cols)), int(lowest / std::size_t(dem.cols))};
  EXPECT_EQ(outlet.second, dem.rows - 1);
  const auto walkDown = [&](int c, int r) {
    for (std::pair<int, int> next = lowestNeighbour(c, r); next != std::make_pair(c, r); next = lowestNeighbour(c, r))
      std::tie(c, r) = next;
    return std::make_pair(c, r);
  };
  std::vector<std::pair<int, int>> starts{{155, 98}};
  for (const OgrFeature& f : readWithOgr(dir_ / "rio.vct"))
    for (const auto& [x, y] : f.points)
      starts.push_back({int((x - dem.gt[0]) / dem.gt[1]), int((y - dem.gt[3]) / dem.gt[5])});
  ASSERT_GE(starts.size(), 4u);
  for (const auto& [c, r] : starts) EXPECT_EQ(walkDown(c, r), outlet) << "from column " << c << ", row " << r;
}

// What the terrain tools read: the radar cells over the frame (GDAL's reader and transformation
// as the oracle), one file of 99 little-endian reals per hour with hour 09 missing and hour 14
// all negative, the three image bands on the model's grid and their group, and the README naming
// them.
TEST_F(DemoFolder, RadarFilesAndImageBandsForTheTerrainTools) {
  const std::vector<OgrFeature> cells = readWithOgr(dir_ / "hrapgeonmr.vct");
  ASSERT_EQ(cells.size(), 99u);
  std::set<long long> ids;
  double lonMin = 1e9, lonMax = -1e9, latMin = 1e9, latMax = -1e9;
  for (const OgrFeature& c : cells) {
    ids.insert(c.id);
    lonMin = std::min(lonMin, c.points[0].first), lonMax = std::max(lonMax, c.points[0].first);
    latMin = std::min(latMin, c.points[0].second), latMax = std::max(latMax, c.points[0].second);
  }
  EXPECT_EQ(*ids.begin(), 1);
  EXPECT_EQ(*ids.rbegin(), 99);
  EXPECT_EQ(ids.size(), 99u);
  OGRSpatialReference utm, geo;
  utm.importFromEPSG(32614);
  geo.importFromEPSG(4326);
  utm.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  geo.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  std::unique_ptr<OGRCoordinateTransformation> toGeo(OGRCreateCoordinateTransformation(&utm, &geo));
  double xs[4] = {540000, 570000, 540000, 570000}, ys[4] = {2130000, 2130000, 2155000, 2155000};
  ASSERT_TRUE(toGeo->Transform(4, xs, ys));
  for (int k = 0; k < 4; ++k) {
    EXPECT_GT(xs[k], lonMin);
    EXPECT_LT(xs[k], lonMax);
    EXPECT_GT(ys[k], latMin);
    EXPECT_LT(ys[k], latMax);
  }

  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_ / "St4")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 23u);
  EXPECT_EQ(names.front(), "St4mx20020715.01");
  EXPECT_EQ(names.back(), "St4mx20020716.00");
  EXPECT_EQ(std::count(names.begin(), names.end(), "St4mx20020715.09"), 0);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(name.substr(5, 8), name == "St4mx20020716.00" ? "20020716" : "20020715");  // characters 6 to 13
    const std::string bytes = base::readFileBytes(dir_ / "St4" / name);
    ASSERT_EQ(bytes.size(), 99u * 4);
    float lo = 1e30f, hi = -1e30f;
    for (std::size_t k = 0; k < 99; ++k) {
      const auto b = [&](std::size_t j) { return std::uint32_t(std::uint8_t(bytes[4 * k + j])); };
      const std::uint32_t bits = b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24;  // least significant first
      float v;
      std::memcpy(&v, &bits, 4);
      lo = std::min(lo, v), hi = std::max(hi, v);
    }
    if (name == "St4mx20020715.14") EXPECT_LT(hi, 0);
    else EXPECT_GE(lo, 0);
    EXPECT_LE(hi, 50);
  }

  const Grid dem = readWithGdal(dir_ / "dem.rst");
  EXPECT_EQ(gis::readGroupNames(dir_ / "bandas.rgf"), (std::vector<std::string>{"banda1", "banda2", "banda3"}));
  for (const char* band : {"banda1.rst", "banda2.rst", "banda3.rst"}) {
    SCOPED_TRACE(band);
    const Grid g = readWithGdal(dir_ / band);
    ASSERT_EQ(g.cols, dem.cols);
    ASSERT_EQ(g.rows, dem.rows);
    for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(g.gt[i], dem.gt[i]);
    const auto [lo, hi] = std::minmax_element(g.cells.begin(), g.cells.end());
    EXPECT_GE(*lo, 0);
    EXPECT_LE(*hi, 255);
    EXPECT_GT(*hi - *lo, 50);
  }
  std::string text;
  for (const std::string& line : base::readTextLines(dir_ / "README.txt")) text += line + "\n";
  for (const char* name : {"St4\\", "hrapgeonmr.vct", "bandas.rgf", "estacion1.vct", "en channeldeepen", "en pointshift",
                           "en mainstream", "en solarrad", "en radarrain", "en topocorr"})
    EXPECT_NE(text.find(name), std::string::npos) << name;
}
