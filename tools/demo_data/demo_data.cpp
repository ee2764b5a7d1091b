// demo_data <folder>: a small synthetic watershed to try the suite on: an elevation model with a
// valley (UTM zone 14 north), a zone raster of three sub-basins with its raster group, and a station
// collection (point vector, SQLite table, vector link file) of 20 stations with twelve monthly
// precipitation fields (Ene..Dic) and twelve monthly temperature fields (T_Ene..T_Dic).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gisattr/gisattr.hpp"
#include "platform/base/files.hpp"
#include "platform/db/database.hpp"
#include "platform/db/ddl.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/rgf.hpp"
#include "platform/gis/vector.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int kCols = 300, kRows = 240;
constexpr double kCell = 30, kMinX = 520000, kMinY = 2150000;
const char* const kMonths[12] = {"Ene", "Feb", "Mar", "Abr", "May", "Jun", "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"};
// A summer rainy season, as on the Mexican plateau (mm), and mean temperatures at sea level (°C).
const double kRain[12] = {12, 8, 10, 22, 55, 150, 185, 170, 140, 60, 15, 10};
const double kTemp[12] = {19, 20.5, 23, 25, 26.5, 26, 25, 25, 24.5, 23, 21, 19.5};

// Elevation: a valley running north to south, its floor sloping down to the south.
double altitude(double x, double y) {
  const double u = (x - kMinX) / (kCols * kCell), v = (y - kMinY) / (kRows * kCell);
  const double floor = 1400 + 500 * v;
  const double side = 900 * std::pow(std::abs(u - 0.5 - 0.05 * std::sin(6 * v)) * 2, 1.4);
  return floor + side + 25 * std::sin(20 * u) * std::cos(15 * v);
}

// Sub-basins: the west slope, the east slope and the valley floor's southern outlet reach.
int subBasin(double x, double y) {
  const double u = (x - kMinX) / (kCols * kCell), v = (y - kMinY) / (kRows * kCell);
  if (v < 0.3) return 3;
  return u < 0.5 + 0.05 * std::sin(6 * v) ? 1 : 2;
}

double centreX(int c) { return kMinX + (c + 0.5) * kCell; }
double centreY(int r) { return kMinY + (kRows - r - 0.5) * kCell; }

gis::Frame frame() {
  gis::Frame f;
  f.cols = kCols;
  f.rows = kRows;
  f.minX = kMinX;
  f.maxX = kMinX + kCols * kCell;
  f.minY = kMinY;
  f.maxY = kMinY + kRows * kCell;
  f.refSystem = "utm-14n";
  f.refUnits = "m";
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: demo_data <folder>\n");
    return 2;
  }
  const fs::path dir = argv[1];
  fs::create_directories(dir);
  const gis::Frame f = frame();

  std::vector<float> dem(f.cellCount()), zones(f.cellCount());
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kCols; ++c) {
      dem[std::size_t(r) * kCols + c] = float(altitude(centreX(c), centreY(r)));
      zones[std::size_t(r) * kCols + c] = float(subBasin(centreX(c), centreY(r)));
    }
  gis::writeRaster(dir / "mna.rst", f, gis::DataType::Real, dem, {"Modelo numérico de altitud", "m"});
  gis::writeRaster(dir / "subcuencas.rst", f, gis::DataType::Integer, zones, {"Subcuencas", "identifiers"});
  std::vector<std::string> members;
  for (int k = 1; k <= 3; ++k) {
    std::vector<float> one(f.cellCount());
    for (std::size_t i = 0; i < one.size(); ++i) one[i] = zones[i] == float(k) ? float(k) : 0.f;
    const std::string name = "subcuenca" + std::to_string(k);
    gis::writeRaster(dir / (name + ".rst"), f, gis::DataType::Integer, one, {"Subcuenca " + std::to_string(k), "identifiers"});
    members.push_back(name);
  }
  gis::writeGroup(dir / "subcuencas.rgf", members);

  // Twenty stations on a jittered 5 x 4 lattice, so that every part of the valley has some.
  std::vector<gis::Feature> points;
  const fs::path dbFile = dir / "estaciones.mdb";
  std::error_code ec;
  fs::remove(dbFile, ec);
  db::Database d = db::create(dbFile);
  std::vector<db::ColumnDef> defs{{"IdEst", "INTEGER"}, {"Nombre", "Text(40)"}, {"Altitud", "Float"}};
  for (const char* m : kMonths) defs.push_back({m, "Float"});
  for (const char* m : kMonths) defs.push_back({std::string("T_") + m, "Float"});
  db::createTable(d, "Estaciones", defs);
  std::string sql = "INSERT INTO \"Estaciones\" VALUES (?1, ?2, ?3";
  for (int k = 0; k < 24; ++k) sql += ", ?" + std::to_string(k + 4);
  sql += ")";
  unsigned seed = 12345;
  auto jitter = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return double((seed >> 8) % 1000) / 1000.0 - 0.5;
  };
  db::Transaction tr = d.transaction();
  for (int id = 1; id <= 20; ++id) {
    const int i = (id - 1) % 5, j = (id - 1) / 5;
    const double x = kMinX + (i + 0.5 + 0.6 * jitter()) * kCols * kCell / 5;
    const double y = kMinY + (j + 0.5 + 0.6 * jitter()) * kRows * kCell / 4;
    const double z = altitude(x, y);
    points.push_back({double(id), {{{x, y}}}});
    db::Params p{id, "Estación " + std::to_string(id), std::round(z)};
    // Rain grows with altitude (about 6 % per 100 m); temperature falls 6.5 °C per 1000 m.
    for (int m = 0; m < 12; ++m)
      p.emplace_back(std::round(kRain[m] * (1 + 0.0006 * (z - 1400)) * (1 + 0.15 * jitter()) * 10) / 10);
    for (int m = 0; m < 12; ++m) p.emplace_back(std::round((kTemp[m] - 0.0065 * z + 0.4 * jitter()) * 10) / 10);
    d.exec(sql, p);
  }
  tr.commit();
  gis::VectorDoc doc;
  doc.objectType = gis::ObjectType::Point;
  doc.refSystem = "utm-14n";
  doc.refUnits = "m";
  gis::writeVector(dir / "estaciones.vct", gis::ObjectType::Point, points, doc, {"Estaciones climatológicas"});
  gisattr::CreateVlx((dir / "estaciones.vlx").string(), "estaciones", dbFile.string(), "Estaciones", "IdEst");
  std::printf("demo working folder written: %s\n", fs::absolute(dir).string().c_str());
  return 0;
}
