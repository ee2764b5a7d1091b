// The evapotranspiration command at the size of a real basin study: a 3200 x 3200 zone raster of
// 50 zones (cells of 31.25 m, UTM 14 north), 1,000 stations with twelve monthly temperatures and
// an annual temperature and precipitation, and a zone group of 10 rasters, all written into a
// temporary working folder; and the station values alone for 10,000 stations.
//   evapotranspiration_bench [case...]   cases: interpol trend group annual stations (all by default)
//   EVP_BENCH_SIZE=800 evapotranspiration_bench   a smaller frame
// Each case prints its wall time, the time of every module it ran (summed by module name, with
// the number of runs) and the time outside the modules.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/smoke.hpp"
#include "gisattr/gisattr.hpp"
#include "module_times.hpp"
#include "hydrocycle/evapotranspiration.hpp"
#include "hydrocycle/evp_command.hpp"
#include "platform/db/database.hpp"
#include "platform/db/ddl.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/rgf.hpp"
#include "platform/gis/vector.hpp"

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::since;

const char* const kMonths[12] = {"Ene", "Feb", "Mar", "Abr", "May", "Jun", "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"};
const int kZones = bench::sized(50, 5), kGroup = bench::sized(10, 2);

// Every run through the engine is counted per module name.
void wrapModules() {
  bench::wrapModules({"Initial", "PointRas", "Assign", "Vctassign", "Interpol", "Convert", "Trend", "Reclass", "Overlay",
                      "Scalar", "Extract", "PolyVec", "Project", "XYZIDRIS", "Transform"});
}

struct Data {
  fs::path dir;
  std::string w;
  gis::Frame frame;
};

std::vector<std::string> temperatureFields() {
  std::vector<std::string> f;
  for (const char* m : kMonths) f.push_back(std::string("T") + m);
  return f;
}

// A station collection of n stations over the frame: twelve monthly temperatures, an annual mean
// and an annual precipitation.
void writeStations(const Data& d, const std::string& name, int n, std::mt19937& rng) {
  const gis::Frame& f = d.frame;
  std::uniform_real_distribution<double> ux(f.minX, f.maxX), uy(f.minY, f.maxY), u01(0, 1);
  std::vector<gis::Feature> points;
  std::vector<db::Params> rows;
  for (int id = 1; id <= n; ++id) {
    const double x = std::round(ux(rng)), y = std::round(uy(rng));
    points.push_back({double(id), {{{x, y}}}});
    db::Params p{id};
    const double base = 12 + 10 * u01(rng);
    for (int m = 0; m < 12; ++m) p.emplace_back(std::round((base + 4 * std::sin(0.52 * (m - 3))) * 10) / 10);
    p.emplace_back(base);
    p.emplace_back(std::round(500 + 900 * u01(rng)));
    rows.push_back(std::move(p));
  }
  gis::VectorDoc doc;
  doc.objectType = gis::ObjectType::Point;
  doc.refSystem = "utm-14n";
  doc.refUnits = "m";
  gis::writeVector(d.dir / (name + ".vct"), gis::ObjectType::Point, points, doc);
  gisattr::CreateMdb(d.w + name + ".mdb");
  db::Database db = db::open(d.dir / (name + ".mdb"));
  std::vector<db::ColumnDef> cols{{"IdEst", "INTEGER"}};
  for (const std::string& t : temperatureFields()) cols.push_back({t, "DOUBLE"});
  cols.push_back({"TAnual", "DOUBLE"});
  cols.push_back({"PAnual", "DOUBLE"});
  db::createTable(db, "estaciones", cols);
  std::string sql = "INSERT INTO " + db::quoteId("estaciones") + " VALUES (?1";
  for (std::size_t k = 2; k <= cols.size(); ++k) sql += ", ?" + std::to_string(k);
  sql += ")";
  db::Transaction tr = db.transaction();
  for (const db::Params& p : rows) db.exec(sql, p);
  tr.commit();
  gisattr::CreateVlx(d.w + name + ".vlx", d.w + name + ".vct", d.w + name + ".mdb", "estaciones", "IdEst");
}

// Voronoi zones of 50 seeds (identifiers 1..50) with a background rim one cell wide, and the group
// of the first ten zones, each raster carrying its own code.
Data makeData(int size) {
  Data d;
  d.dir = fs::temp_directory_path() / ("evapotranspiration_bench_" + std::to_string(::getpid()));
  fs::remove_all(d.dir);
  fs::create_directories(d.dir);
  d.w = d.dir.string() + "/";
  gis::Settings s = gis::Engine::instance().settings();
  s.workingFolder = d.w;
  s.resourceFolders.clear();
  gis::Engine::instance().setSettings(s);

  gis::Frame& f = d.frame;
  f.cols = f.rows = size;
  const double cell = 100000.0 / size;
  f.minX = 500000;
  f.maxX = f.minX + size * cell;
  f.minY = 2100000;
  f.maxY = f.minY + size * cell;
  f.refSystem = "utm-14n";
  f.refUnits = "m";

  std::mt19937 rng(20261214);
  std::uniform_real_distribution<double> ux(f.minX, f.maxX), uy(f.minY, f.maxY);
  std::vector<std::pair<double, double>> seeds(kZones);
  for (auto& p : seeds) p = {ux(rng), uy(rng)};
  std::vector<float> zones(f.cellCount());
  for (int r = 1; r < f.rows - 1; ++r)
    for (int c = 1; c < f.cols - 1; ++c) {
      const double x = f.centreX(c), y = f.centreY(r);
      int best = 0;
      double bestD = 1e300;
      for (int k = 0; k < kZones; ++k) {
        const double dx = x - seeds[std::size_t(k)].first, dy = y - seeds[std::size_t(k)].second;
        if (dx * dx + dy * dy < bestD) bestD = dx * dx + dy * dy, best = k + 1;
      }
      zones[std::size_t(r) * f.cols + c] = float(best);
    }
  gis::writeRaster(d.dir / "zonas.rst", f, gis::DataType::Integer, zones);
  std::vector<std::string> members;
  for (int k = 1; k <= kGroup; ++k) {
    std::vector<float> one(zones.size());
    for (std::size_t i = 0; i < one.size(); ++i) one[i] = zones[i] == float(k) ? float(k) : 0.f;
    members.push_back("zona" + std::to_string(k));
    gis::writeRaster(d.dir / (members.back() + ".rst"), f, gis::DataType::Integer, one);
  }
  gis::writeGroup(d.dir / "zonas.rgf", members);
  writeStations(d, "estaciones", bench::sized(1000, 50), rng);
  writeStations(d, "muchas", bench::sized(10000, 200), rng);
  return d;
}

hydrocycle::EvpRequest monthly(const Data& d) {
  hydrocycle::EvpRequest r;
  r.workingFolder = d.w;
  r.collection = d.w + "estaciones.vlx";
  r.months = temperatureFields();
  r.zone = {hydrocycle::ZoneKind::Raster, d.w, "zonas", d.w + "zonas.rst"};
  r.resultDatabase = "balance";
  r.result = "Eto";
  r.display = false;
  return r;
}

template <class F>
void runCase(const char* name, F&& work) {
  bench::ModuleTimes times;
  bench::currentTimes() = &times;
  const auto t0 = Clock::now();
  work();
  bench::report(name, since(t0), times);
  bench::currentTimes() = nullptr;
}

bool wanted(int argc, char** argv, const char* name) {
  if (argc < 2) return true;
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == name) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const char* sizeText = std::getenv("EVP_BENCH_SIZE");
  const int size = sizeText ? std::max(10, std::atoi(sizeText)) : 3200;
  wrapModules();
  const auto t0 = Clock::now();
  const Data d = makeData(size);
  std::printf("data (%d x %d cells, 1,000 and 10,000 stations) written in %.2f s\n", size, size, since(t0));
  try {
    if (wanted(argc, argv, "interpol")) runCase("monthly, Interpol", [&] { hydrocycle::RunEvp(monthly(d)); });
    if (wanted(argc, argv, "trend"))
      runCase("monthly, Trend order 2, Thornthwaite", [&] {
        auto r = monthly(d);
        r.interpolation = hydrocycle::InterpolationMethod::Trend;
        r.parameter = 2;
        r.method = hydrocycle::StationMethod::Thornthwaite;
        hydrocycle::RunEvp(r);
      });
    if (wanted(argc, argv, "group"))
      runCase("monthly, Interpol, group of 10", [&] {
        auto r = monthly(d);
        r.zone = {hydrocycle::ZoneKind::Group, d.w, "zonas", d.w + "zonas.rgf"};
        hydrocycle::RunEvp(r);
      });
    if (wanted(argc, argv, "annual"))
      runCase("annual Turc, Interpol of both fields", [&] {
        auto r = monthly(d);
        r.mode = hydrocycle::EvpMode::Annual;
        r.months.clear();
        r.temperature = {d.w + "estaciones.vlx", true, "TAnual"};
        r.precipitation = {d.w + "estaciones.vlx", true, "PAnual"};
        r.result = "Turc";
        hydrocycle::RunEvp(r);
      });
    if (wanted(argc, argv, "annual")) {
      std::vector<float> t(d.frame.cellCount()), p(d.frame.cellCount());
      for (std::size_t i = 0; i < t.size(); ++i) {
        t[i] = float(8 + 20.0 * double(i % 997) / 997);
        p[i] = float(300 + 1500.0 * double(i % 1009) / 1009);
      }
      gis::writeRaster(d.dir / "tanual.rst", d.frame, gis::DataType::Real, t);
      gis::writeRaster(d.dir / "panual.rst", d.frame, gis::DataType::Real, p);
      runCase("Turc on two rasters (CalcTurc alone)", [&] { hydrocycle::CalcTurc(d.w + "tanual.rst", d.w + "panual.rst"); });
    }
    if (wanted(argc, argv, "stations"))
      runCase("latitudes and both methods, 10,000 stations", [&] {
        hydrocycle::StationFields s;
        s.workingFolder = d.w;
        s.collectionFolder = d.w;
        s.vector = "muchas";
        s.stationDatabase = d.w + "muchas.mdb";
        s.table = "estaciones";
        s.linkField = "IdEst";
        s.months = temperatureFields();
        hydrocycle::GetStationLatitudes(s);
        hydrocycle::CalcEtoHargreaves(d.w, s.months);
        hydrocycle::CalcEtoThornthwaite(d.w, s.months);
      });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "failed: %s\n", e.what());
    fs::remove_all(d.dir);
    return 1;
  }
  fs::remove_all(d.dir);
  return 0;
}
