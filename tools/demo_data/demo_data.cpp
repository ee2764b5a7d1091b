#include "tools/demo_data/demo_data.hpp"

// The demo is a small mountain basin in central Mexico (UTM zone 14 north): a main valley running
// north to south with a western tributary, draining to one outlet on the southern edge. The DEM
// is a closed-form terrain (each point rises with its distance from the nearest channel) plus
// seeded noise that fades out towards the valley floors, so every run writes the same bytes; the
// few cells left in hollows are raised just enough that every cell drains off the grid along a
// falling path (no depression, no flat: pitremoval changes nothing). The sub-basins come from the engine's own
// hydrology (pitremoval, Runoff, watershed) so they are the ones a user would delimit by hand.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <queue>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "gisattr/gisattr.hpp"
#include "platform/base/files.hpp"
#include "platform/db/database.hpp"
#include "platform/db/ddl.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/rgf.hpp"
#include "platform/gis/vector.hpp"
#include "tools/demo_data/cequeau_inputs.hpp"
#include "tools/demo_data/cequeau_layers.hpp"
#include "tools/demo_data/climate_daily.hpp"
#include "tools/demo_data/land.hpp"
#include "tools/demo_data/municipalities.hpp"
#include "tools/demo_data/demography.hpp"
#include "tools/demo_data/terrain_inputs.hpp"
#include "tools/demo_data/water_use.hpp"

namespace demo {
namespace {

namespace fs = std::filesystem;

constexpr int kCols = 300, kRows = 250;
constexpr double kCell = 100;
constexpr double kMinX = 540000, kMinY = 2130000;  // about 98.6 W, 19.3 N
constexpr double kLowest = 400, kHighest = 2200;
constexpr std::uint32_t kSeed = 20240611;

const std::array<const char*, 12> kMonths = {"Ene", "Feb", "Mar", "Abr", "May", "Jun",
                                             "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"};
// Share of the annual rain per month: a summer rainy season (June to September), a dry winter.
const std::array<double, 12> kRainShare = {0.015, 0.010, 0.012, 0.022, 0.060, 0.170,
                                           0.215, 0.205, 0.170, 0.080, 0.026, 0.015};
// Monthly mean temperature at sea level (°C): warmest in May, before the rains.
const std::array<double, 12> kSeaLevelTemp = {21.0, 22.5, 25.0, 27.0, 28.0, 27.0,
                                              25.8, 25.8, 25.4, 24.6, 23.0, 21.4};
constexpr double kLapseRate = 0.0065;  // °C per metre

// A generator whose numbers do not depend on the standard library's distributions (those differ
// between implementations); mt19937 itself is fully specified.
class Random {
 public:
  explicit Random(std::uint32_t seed) : gen_(seed) {}
  double uniform() { return double(gen_()) / 4294967296.0; }             // [0, 1)
  double symmetric() { return 2 * uniform() - 1; }                        // [-1, 1)

 private:
  std::mt19937 gen_;
};

struct Segment {
  double u0, v0, u1, v1;  // unit square, v up (north)
  double z0, z1;          // channel bed at each end, before scaling
};

// Main valley from the outlet (south edge) northwards; the tributary enters from the north-west,
// shorter than the valley above the confluence, so the valley holds the basin's longest stream.
// Three short streams of neighbouring basins leave the frame to the west, east and north, so
// the basin has a divide inside the frame and land outside it.
const std::array<Segment, 7> kChannels = {{
    {0.50, 0.00, 0.47, 0.30, 0, 170},
    {0.47, 0.30, 0.52, 0.62, 170, 380},
    {0.52, 0.62, 0.56, 0.93, 380, 670},
    {0.24, 0.70, 0.47, 0.30, 560, 170},
    {0.16, 0.30, 0.00, 0.14, 480, 300},
    {0.86, 0.40, 1.00, 0.22, 520, 330},
    {0.88, 0.86, 0.93, 1.00, 820, 660},
}};

// The terrain of the nearest channel at a point of the unit square, and the distance to that
// channel in metres.
struct ChannelPoint {
  double z, distance;
};

ChannelPoint channelTerrain(double u, double v) {
  ChannelPoint best{1e300, 0};
  for (const Segment& s : kChannels) {
    const double du = s.u1 - s.u0, dv = s.v1 - s.v0;
    double t = ((u - s.u0) * du + (v - s.v0) * dv) / (du * du + dv * dv);
    t = std::clamp(t, 0.0, 1.0);
    const double pu = s.u0 + t * du, pv = s.v0 + t * dv;
    const double d = std::hypot((u - pu) * kCols, (v - pv) * kRows) * kCell;  // metres
    // Concave slopes: steep near the ridges, gentle near the bed.
    const double z = s.z0 + t * (s.z1 - s.z0) + 0.11 * d + 2.0e-6 * d * d;
    if (z < best.z) best = {z, d};
  }
  return best;
}

// Smooth noise: a seeded lattice of values, interpolated with a smooth step, three octaves.
class ValueNoise {
 public:
  explicit ValueNoise(Random& rnd) {
    for (auto& v : lattice_) v = rnd.symmetric();
  }
  double at(double x, double y) const {  // x, y in lattice units, >= 0
    const int i = int(x), j = int(y);
    const double fx = smooth(x - i), fy = smooth(y - j);
    const double a = node(i, j), b = node(i + 1, j), c = node(i, j + 1), d = node(i + 1, j + 1);
    return (a + (b - a) * fx) * (1 - fy) + (c + (d - c) * fx) * fy;
  }

 private:
  static double smooth(double t) { return t * t * (3 - 2 * t); }
  double node(int i, int j) const { return lattice_[std::size_t((j % kN) * kN + (i % kN))]; }
  static constexpr int kN = 64;
  std::array<double, kN * kN> lattice_{};
};

gis::Frame demoFrame() {
  gis::Frame f;
  f.cols = kCols;
  f.rows = kRows;
  f.minX = kMinX;
  f.maxX = kMinX + kCols * kCell;
  f.minY = kMinY;
  f.maxY = kMinY + kRows * kCell;
  f.refSystem = "utm-14n";
  f.refUnits = "m";
  f.unitDist = 1;
  return f;
}

// Raises every cell that cannot drain off the grid along a strictly falling path until it can:
// Priority-Flood with a step (Barnes, Lehman & Mulla 2014, "Priority-Flood+epsilon") on whole
// decimetres. The border cells are the outlets; a cell taken from the queue gives every
// neighbour not yet reached that is not above it its own level plus one decimetre. Every cell
// but the border ones then has a strictly lower neighbour, so flow crosses the filled stretches
// of a valley on a slope of one decimetre per cell and the model holds no depression and no flat.
void drainToBorder(const gis::Frame& f, std::vector<std::int32_t>& dm) {
  using Entry = std::pair<std::int32_t, std::size_t>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
  std::vector<char> reached(dm.size(), 0);
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.cols; ++c)
      if (r == 0 || c == 0 || r == f.rows - 1 || c == f.cols - 1) {
        const std::size_t i = std::size_t(r) * f.cols + c;
        reached[i] = 1;
        open.push({dm[i], i});
      }
  while (!open.empty()) {
    const auto [level, i] = open.top();
    open.pop();
    const int r = int(i / std::size_t(f.cols)), c = int(i % std::size_t(f.cols));
    for (int dr = -1; dr <= 1; ++dr)
      for (int dc = -1; dc <= 1; ++dc) {
        const int rr = r + dr, cc = c + dc;
        if ((dr == 0 && dc == 0) || rr < 0 || cc < 0 || rr >= f.rows || cc >= f.cols) continue;
        const std::size_t j = std::size_t(rr) * f.cols + cc;
        if (reached[j]) continue;
        reached[j] = 1;
        dm[j] = std::max(dm[j], level + 1);
        open.push({dm[j], j});
      }
  }
}

std::vector<float> makeDem(const gis::Frame& f, Random& rnd) {
  ValueNoise noise(rnd);
  std::vector<double> z(f.cellCount());
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.cols; ++c) {
      const double u = (c + 0.5) / f.cols, v = 1 - (r + 0.5) / f.rows;
      const double hills = 40 * noise.at(c / 25.0, r / 25.0) + 15 * noise.at(c / 8.0 + 7, r / 8.0 + 3) +
                           4 * noise.at(c / 3.0 + 11, r / 3.0 + 5);
      // The hills fade out towards the valley floors, so the beds keep their fall to the outlet.
      const ChannelPoint channel = channelTerrain(u, v);
      z[std::size_t(r) * f.cols + c] = channel.z + hills * channel.distance / (channel.distance + 500);
    }
  const auto [lo, hi] = std::minmax_element(z.begin(), z.end());
  const double zmin = *lo, scale = (kHighest - kLowest) / (*hi - *lo);
  // Elevations to the decimetre, as a surveyed model would carry them.
  std::vector<std::int32_t> dm(z.size());
  for (std::size_t i = 0; i < z.size(); ++i) dm[i] = std::int32_t(std::lround((kLowest + (z[i] - zmin) * scale) * 10));
  drainToBorder(f, dm);
  std::vector<float> cells(z.size());
  for (std::size_t i = 0; i < z.size(); ++i) cells[i] = float(dm[i] / 10.0);
  return cells;
}

// The cell of largest accumulation within `radius` cells of a point of the unit square: the
// channel as the engine routes it, whatever the noise did to the drawn channel line.
std::size_t channelCellNear(const gis::Raster& acc, double u, double v, int radius) {
  const gis::Frame& f = acc.frame();
  const int c0 = int(u * f.cols), r0 = int((1 - v) * f.rows);
  std::size_t best = 0;
  float bestAcc = -1;
  for (int r = std::max(0, r0 - radius); r <= std::min(f.rows - 1, r0 + radius); ++r)
    for (int c = std::max(0, c0 - radius); c <= std::min(f.cols - 1, c0 + radius); ++c)
      if (acc.at(c, r) > bestAcc) {
        bestAcc = acc.at(c, r);
        best = std::size_t(r) * f.cols + c;
      }
  return best;
}

void removeIfThere(const fs::path& p) {
  std::error_code ec;
  fs::remove(p, ec);
  fs::remove(gis::docPathFor(p), ec);
}

// The sub-basins' outlets as points (salidas.vct, identifiers 1 to 3, at the seed cells' centres)
// and the main stream as one line from the head of the main valley down to the basin's outlet
// (rio.vct), for the watershed delimitation.
void writeOutletsAndStream(const fs::path& dir, const gis::Frame& f, const std::vector<float>& seedCells) {
  std::vector<gis::Feature> points;
  for (int id = 1; id <= 3; ++id)
    for (std::size_t i = 0; i < seedCells.size(); ++i)
      if (seedCells[i] == float(id)) {
        const int c = int(i % std::size_t(f.cols)), r = int(i / std::size_t(f.cols));
        points.push_back({double(id), {{{f.centreX(c), f.centreY(r)}}}});
      }
  gis::VectorDoc doc;
  doc.objectType = gis::ObjectType::Point;
  doc.refSystem = f.refSystem;
  doc.refUnits = f.refUnits;
  gis::writeVector(dir / "salidas.vct", gis::ObjectType::Point, points, doc, {"Salidas de subcuencas", "identifiers"});
  std::vector<gis::Point2> line;
  for (int k = 2; k >= 0; --k) {
    const Segment& s = kChannels[std::size_t(k)];
    if (k == 2) line.push_back({f.minX + s.u1 * (f.maxX - f.minX), f.minY + s.v1 * (f.maxY - f.minY)});
    line.push_back({f.minX + s.u0 * (f.maxX - f.minX), f.minY + std::max(s.v0, 0.001) * (f.maxY - f.minY)});
  }
  doc.objectType = gis::ObjectType::Line;
  gis::writeVector(dir / "rio.vct", gis::ObjectType::Line, {{1.0, {line}}}, doc, {"Corriente principal", "identifiers"});
}

// Zones 1 (western tributary), 2 (upper main valley) and 3 (the rest of the basin down to the
// outlet), 0 outside; written as zonas.rst and as the group zonas.rgf of zona1..zona3.
std::vector<float> writeZones(const fs::path& dir, const gis::Frame& f) {
  gis::Engine& gisEngine = gis::Engine::instance();
  const std::string filled = (dir / "~$~DemFill.rst").string(), acc = (dir / "~$~DemAcc.rst").string(),
                    seeds = (dir / "~$~Seeds.rst").string(), zones = (dir / "zonas.rst").string();
  gisEngine.runModule("pitremoval", {(dir / "dem.rst").string(), filled});
  gisEngine.runModule("Runoff", {filled, acc, "N", "none", "none", "none", "none"});
  const gis::Raster accumulation = gis::readRaster(acc);

  // Seeds: each branch about 2 km above the confluence, and the outlet: the highest
  // accumulation anywhere (the whole basin passes through it).
  std::vector<float> seedCells(f.cellCount(), 0.f);
  seedCells[channelCellNear(accumulation, 0.425, 0.38, 5)] = 1;
  seedCells[channelCellNear(accumulation, 0.485, 0.38, 5)] = 2;
  seedCells[std::size_t(std::max_element(accumulation.cells.begin(), accumulation.cells.end()) -
                        accumulation.cells.begin())] = 3;
  gis::writeRaster(seeds, f, gis::DataType::Integer, seedCells);
  writeOutletsAndStream(dir, f, seedCells);
  gisEngine.runModule("watershed", {filled, zones, "n", seeds, "n", "n"});

  gis::Raster z = gis::readRaster(zones);
  gis::WriteOptions zoneOptions{"Subcuencas", "identifiers", false,
                                {{1, "Afluente oeste"}, {2, "Valle alto"}, {3, "Valle bajo"}}};
  gis::writeRaster(zones, f, gis::DataType::Integer, z.cells, zoneOptions);

  // A zone group holds one raster per zone, each carrying its own zone code, so that the zone
  // table gets one row per raster keyed by that code.
  std::vector<std::string> members;
  for (int k = 1; k <= 3; ++k) {
    std::vector<float> one(z.cells.size());
    for (std::size_t i = 0; i < one.size(); ++i) one[i] = z.cells[i] == float(k) ? float(k) : 0.f;
    const std::string name = "zona" + std::to_string(k);
    gis::WriteOptions o;
    o.title = "Subcuenca " + std::to_string(k);
    o.valueUnits = "identifiers";
    gis::writeRaster(dir / (name + ".rst"), f, gis::DataType::Integer, one, o);
    members.push_back(name);
  }
  gis::writeGroup(dir / "zonas.rgf", members);
  for (const std::string& t : {filled, acc, seeds}) removeIfThere(t);
  return z.cells;
}

// The whole basin as one zone (1 inside, 0 outside), for the forms that work on a single zone
// (infiltration and runoff): written as cuenca.rst from zonas.rst.
void writeBasinZone(const fs::path& dir) {
  const gis::Raster zones = gis::readRaster(dir / "zonas.rst");
  std::vector<float> basin(zones.cells.size());
  for (std::size_t i = 0; i < basin.size(); ++i) basin[i] = zones.cells[i] != 0 ? 1.f : 0.f;
  gis::WriteOptions o{"Cuenca", "identifiers", false, {{1, "Cuenca"}}};
  gis::writeRaster(dir / "cuenca.rst", zones.frame(), gis::DataType::Integer, basin, o);
}

struct Station {
  int id;
  double x, y, z;
};

// Twenty stations on a jittered 5 x 4 lattice over the whole frame, so the basin and its
// surroundings all have some, each at least 1 km inside the frame.
std::vector<Station> placeStations(const gis::Frame& f, const std::vector<float>& dem, Random& rnd) {
  std::vector<Station> out;
  const double w = f.maxX - f.minX, h = f.maxY - f.minY;
  for (int id = 1; id <= 20; ++id) {
    const int i = (id - 1) % 5, j = (id - 1) / 5;
    double x = f.minX + (i + 0.5 + 0.35 * rnd.symmetric()) * w / 5;
    double y = f.maxY - (j + 0.5 + 0.35 * rnd.symmetric()) * h / 4;
    // Rounded to 10 m, as station coordinates are usually published.
    x = std::round(std::clamp(x, f.minX + 1000, f.maxX - 1000) / 10) * 10;
    y = std::round(std::clamp(y, f.minY + 1000, f.maxY - 1000) / 10) * 10;
    const int c = int((x - f.minX) / f.cellWidth()), r = int((f.maxY - y) / f.cellHeight());
    out.push_back({id, x, y, std::round(double(dem[std::size_t(r) * f.cols + c]) * 10) / 10});
  }
  return out;
}

void writeStations(const fs::path& dir, const std::vector<Station>& stations, Random& rnd) {
  const fs::path vct = dir / "estaciones.vct", mdb = dir / "estaciones.mdb", vlx = dir / "estaciones.vlx";
  std::vector<gis::Feature> points;
  for (const Station& s : stations) points.push_back({double(s.id), {{{s.x, s.y}}}});
  gis::VectorDoc doc;
  doc.objectType = gis::ObjectType::Point;
  doc.refSystem = "utm-14n";
  doc.refUnits = "m";
  gis::writeVector(vct, gis::ObjectType::Point, points, doc, {"Estaciones climatológicas", "identifiers"});

  std::error_code ec;
  fs::remove(mdb, ec);
  gisattr::CreateMdb(mdb.string());
  db::Database d = db::open(mdb);
  std::vector<db::ColumnDef> columns{{"IdEst", "INTEGER"}, {"Nombre", "Text(50)"}, {"X", "DOUBLE"},
                                     {"Y", "DOUBLE"},      {"Altitud", "DOUBLE"}};
  for (const char* m : kMonths) columns.push_back({std::string("P") + m, "DOUBLE"});
  for (const char* m : kMonths) columns.push_back({std::string("T") + m, "DOUBLE"});
  db::createTable(d, "estaciones", columns);

  std::string sql = "INSERT INTO " + db::quoteId("estaciones") + " VALUES (?1";
  for (std::size_t k = 2; k <= columns.size(); ++k) sql += ", ?" + std::to_string(k);
  sql += ")";
  db::Transaction tr = d.transaction();
  for (const Station& s : stations) {
    db::Params p{s.id, "Estación " + std::to_string(s.id), s.x, s.y, s.z};
    // Annual rain rises with altitude (orographic effect, about 0.45 mm per metre) around 700 mm
    // in the valley bottom; each station and month carries its own scatter.
    const double annual = (520 + 0.45 * s.z) * (1 + 0.08 * rnd.symmetric());
    for (double share : kRainShare)
      p.emplace_back(std::round(annual * share * (1 + 0.12 * rnd.symmetric()) * 10) / 10);
    const double siteOffset = 0.4 * rnd.symmetric();  // exposure, local setting
    for (double t0 : kSeaLevelTemp)
      p.emplace_back(std::round((t0 - kLapseRate * s.z + siteOffset + 0.2 * rnd.symmetric()) * 10) / 10);
    d.exec(sql, p);
  }
  tr.commit();
  gisattr::CreateVlx(vlx.string(), vct.string(), mdb.string(), "estaciones", "IdEst");
}

void writeReadme(const fs::path& dir) {
  base::writeTextLines(dir / "README.txt", {
      "Carpeta de trabajo de demostración (datos sintéticos, UTM zona 14 norte, metros)",
      "",
      "dem.rst         Modelo numérico de altitud: 300 x 250 celdas de 100 m, de 400 a 2200 m;",
      "                un valle principal con un afluente que drena a una sola salida al sur.",
      "zonas.rst       Tres subcuencas derivadas del modelo: 1 afluente oeste, 2 valle alto,",
      "                3 valle bajo hasta la salida; 0 fuera de la cuenca.",
      "zonas.rgf       Grupo de zonas: zona1, zona2 y zona3 (una subcuenca cada uno, con su código).",
      "cuenca.rst      La cuenca entera como una sola zona (1), para infiltración y escurrimiento.",
      "cobertura.rst   Cobertura del suelo sobre el marco del modelo: 1 zona urbana y suelo desnudo,",
      "                2 agricultura, 3 pastizal, 4 matorral, 5 bosque.",
      "tiposuelo.rst   Tipo de suelo: 1 arcilloso, 2 franco, 3 arenoso; tiposuelo.vct los mismos",
      "                tipos como polígonos.",
      "salidas.vct     Salidas de las tres subcuencas (puntos 1 a 3) para la delimitación de cuencas.",
      "rio.vct         Corriente principal (línea) del valle, de su cabecera a la salida.",
      "estaciones.vlx  Colección vectorial de 20 estaciones climatológicas:",
      "  estaciones.vct  los puntos de las estaciones (identificadores 1 a 20);",
      "  estaciones.mdb  la tabla \"estaciones\": IdEst, Nombre, X, Y, Altitud, la precipitación",
      "                  mensual PEne..PDic (mm) y la temperatura media mensual TEne..TDic (°C).",
      "",
      "municipios.vct  30 municipios (polígonos, identificadores 1 a 30) que cubren el marco;",
      "  municipios.vlx   su colección con la tabla \"Municipios\": IdMun, Nombre;",
      "  defunciones.vlx  defunciones anuales por grupo de edad (tabla \"Defunciones\": IdMun,",
      "                   E00_14, E15_29, E30_44, E45_59, E60_74, E75_mas);",
      "  poblacion.vlx    población por grupo de edad (tabla \"Poblacion\", los mismos campos).",
      "  casos.vlx        casos anuales de una enfermedad por grupo de edad (tabla \"Casos\", los",
      "                   mismos campos).",
      "registros.csv   las mismas defunciones, una por renglón: IdMun, Edad, Anio (2008 a 2010),",
      "                Sexo (H, M) y Causa (A09, C34, E11, I21, J18).",
      "",
      "Ejemplo: en hydrocycle, \"Precipitación\": colección estaciones.vlx, campos PEne..PDic,",
      "zonas zonas.rst o zonas.rgf, método Interpol o Trend.",
      "Ejemplo: en hydrocycle, \"Evapotranspiración\": \"ETo mensual\" con estaciones.vlx y TEne..TDic",
      "en orden de enero a diciembre; \"ETo anual\" (Turc) con los mapas de temperatura media y de",
      "precipitación total anuales que dé \"Precipitación\" (campos TEne..TDic con promedio, PEne..PDic con suma).",
      "Ejemplo: en hydrocycle, \"Infiltración\": modelo dem.rst, cobertura.rst, tiposuelo.vct, las",
      "series (.ts) de precipitación y evapotranspiración y la zona cuenca.rst (estas dos formas",
      "usan una sola zona: con zonas.rst solo tomarían la zona 1); después \"Escurrimiento\" con",
      "esas series, la de infiltración y la misma zona.",
      "Ejemplo: en hydrocycle, \"Delimitación de cuenca\": modelo dem, elementos salidas, método",
      "\"Acumulativa\"; después \"Parámetros de cuenca\": modelo dem y el grupo de cuencas que resulte.",
      "usoagua.vlx     Uso del agua en los mismos municipios (tabla \"UsoAgua\", campo de liga IdMun):",
      "                viviendas, ocupantes, viviendas y población con agua, sanitario y drenaje,",
      "                población, agua disponible (m3), población adulta y alfabeta, en edad escolar y",
      "                escolar, índices de alfabetización y matriculación, esperanza de vida, PIB total",
      "                y per cápita (US$ PPA).",
      "demografia.vlx  Características demográficas de los mismos municipios (tabla CrcDmgAgu:",
      "                IDP, IPZA, ICDEA, ICP, IEH), para la evaluación de waterpop.",
      "",
      "Ejemplo: en waterpop, \"Características del uso de agua\": colección usoagua.vlx, los cinco",
      "indicadores, cada variable con su campo de la tabla UsoAgua; después \"Evaluación\" con",
      "demografia.vlx y la colección que resulte.",
      "datosdemograficos.vlx  Datos demográficos de los mismos municipios (tabla \"Demografia\",",
      "                campo de liga IdMun): población total, por clase popular, media y",
      "                residencial, agua disponible (m3) y cinco censos P1980..P2020 (municipios",
      "                que crecen, que decrecen y que se estabilizan).",
      "localidades.vlx Localidades de cada municipio (puntos; tabla \"Localidades\": IdLoc, Nombre,",
      "                IdMun, Habitantes).",
      "temperatura.rst, precipitacion.rst  Temperatura media anual (C) y precipitación anual (mm)",
      "                sobre la malla del modelo de altitud.",
      "Ejemplo: en waterpop, \"Características demográficas\": colección datosdemograficos.vlx;",
      "zonas áridas con la imagen de población creada (\"Crear\", \"Distancia ponderada\",",
      "localidades.vlx, campo Habitantes), temperatura.rst y precipitacion.rst; o el crecimiento",
      "con 5 censos, 10 años entre censos, año inicial 1980 y sus proyecciones.",
      "Ejemplo: en healthchain, \"Medidas de salud\", \"Tasa de mortalidad ajustada\": numerador",
      "defunciones.vlx, divisor poblacion.vlx, los seis grupos de edad de cada lista al cuadro.",
      "",
      "ocupacion.rst      Ocupación del suelo en las clases de CEQUeau: 1 lagos, 2 bosques,",
      "                   3 ciénegas, 4 otros.",
      "rios.vct           Ríos (líneas): 1 el valle principal hasta la salida, 2 el afluente oeste.",
      "hidrometricas.vct  Dos estaciones hidrométricas: 1 sobre el río cerca de la salida, 2 una",
      "                   celda al este del afluente.",
      "",
      "Ejemplo: en cequeaulink, \"Generar\": Altitud dem.rst, estaciones hidrometricas.vct,",
      "\"Vectorial\" con el río rios.vct, \"Reubicar estaciones\" en un radio de 2; \"Preprocesar\".",
      "Después, en \"Existente\": ocupacion.rst y estaciones.vct, factor 10; \"Procesar\".",
      "",
      "diario.mdb      Datos diarios de las 20 estaciones (tabla \"Diario\": Est, Periodo AAAAMM, Var PRC",
      "                o TMP, días D1..D31; -99999 donde no se observó), 2018 a 2020.",
      "aforos.vlx      Tres estaciones de aforo (101 salida, 102 valle alto, 103 afluente) con la",
      "                lámina escurrida mensual observada Ene..Dic (mm); simulado.vlx la simulada.",
      "",
      "Ejemplo: en hydrocycle, \"Preparar datos de estaciones climatológicas\": diario.mdb, tabla",
      "Diario; Espacio: Est; Tiempo: Periodo; Variable: Var con PRC en el grupo; los días D1..D31;",
      "puntos estaciones.vct; el promedio o el total mensual. \"Estaciones Hidrométricas\": observado",
      "aforos.vlx y simulado simulado.vlx, los campos Ene..Dic de cada uno.",
      "",
      "Ejemplo: en healthchain, \"Carga de enfermedades\" con \"Esperanza de vida\": casos.vlx,",
      "defunciones.vlx y poblacion.vlx, los seis grupos de edad de cada lista al cuadro, un nombre",
      "de resultado, \"Calcular\" y \"Aceptar\" (con \"Espacialización\" si se quiere la superficie).",
      "Ejemplo: en healthchain, \"Preprocesar\": entrada registros.csv, entidades municipios.vct,",
      "Espacio IdMun, campos Edad con clases de edades, tablas Anio; una tabla por año con su .vlx.",
  });
}

}  // namespace

void writeDemoFolder(const std::filesystem::path& folder) {
  fs::create_directories(folder);
  const fs::path dir = fs::absolute(folder).lexically_normal();
  if (dir.string().find('*') != std::string::npos)
    throw std::runtime_error("demo_data: a folder whose name holds \"*\" cannot be a GIS working folder: " +
                             dir.string());

  // The modules resolve their outputs in the GIS working folder: make it the demo folder.
  gis::Engine& gisEngine = gis::Engine::instance();
  gis::Settings settings = gisEngine.settings();
  settings.workingFolder = (dir / "").string();
  gisEngine.setSettings(settings);

  Random rnd(kSeed);
  const gis::Frame f = demoFrame();
  const std::vector<float> dem = makeDem(f, rnd);
  gis::WriteOptions demOptions;
  demOptions.title = "Modelo numérico de altitud (demostración)";
  demOptions.valueUnits = "m";
  gis::writeRaster(dir / "dem.rst", f, gis::DataType::Real, dem, demOptions);
  writeZones(dir, f);
  writeBasinZone(dir);
  writeCequeauLayers(dir);
  writeLandLayers(dir, f, dem);
  writeStations(dir, placeStations(f, dem, rnd), rnd);
  writeMunicipalities(dir, f);
  writeWaterUse(dir);
  writeDailyClimate(dir);
  writeHydrometricStations(dir);
  writeDemography(dir, f, dem);
  writeReadme(dir);
  writeTerrainInputs(dir, f, dem);
  writeCequeauInputs(dir);
  appendCequeauInputsReadme(dir);
}

}  // namespace demo
