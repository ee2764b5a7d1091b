// The precipitation command at the size of a real basin study: a 2000 x 2000 zone raster of 50
// zones (cells of 50 m, UTM 14 north), 300 stations with twelve monthly fields, a DEM of the same
// frame and a zone group of 10 rasters, all written into a temporary working folder.
//   precipitation_bench [case...]   cases: interpol trend group regression (all by default)
//   PRC_BENCH_SIZE=500 precipitation_bench   a smaller frame (for callgrind)
// Each case prints its wall time, the time of every module it ran (summed by module name, with
// the number of runs) and the time outside the modules; the database steps are timed apart.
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
#include "hydrocycle/HdrCcl_Utl.hpp"
#include "module_times.hpp"
#include "hydrocycle/prc_command.hpp"
#include "platform/db/database.hpp"
#include "platform/db/ddl.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/module.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/rgf.hpp"
#include "platform/gis/vector.hpp"

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::since;

const char* const kMonths[12] = {"Ene", "Feb", "Mar", "Abr", "May", "Jun", "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"};
const int kZones = bench::sized(50, 5), kStations = bench::sized(300, 30), kGroup = bench::sized(10, 2);

using bench::ModuleTimes;
using bench::report;

void wrapModules() {
  bench::wrapModules({"Initial", "PointRas", "Assign", "Vctassign", "Interpol", "Convert", "Trend", "Reclass", "Overlay",
                      "Scalar", "Extract", "PolyVec", "MULTIREG", "Area", "Group", "Concat", "Histo", "Stretch"});
}

struct Data {
  fs::path dir;
  std::string w;
  gis::Frame frame;
};

// Voronoi zones of 50 seeds (identifiers 1..50) with a background rim of zeros one cell wide,
// a DEM rising to the north-east with hills, 300 stations with rain rising with altitude.
Data makeData(int size) {
  Data d;
  d.dir = fs::temp_directory_path() / ("precipitation_bench_" + std::to_string(::getpid()));
  fs::remove_all(d.dir);
  fs::create_directories(d.dir);
  d.w = d.dir.string() + "/";
  gis::Settings s = gis::Engine::instance().settings();
  s.workingFolder = d.w;
  s.resourceFolders.clear();
  gis::Engine::instance().setSettings(s);

  gis::Frame& f = d.frame;
  f.cols = f.rows = size;
  const double cell = 50.0 * 2000 / size;
  f.minX = 500000;
  f.maxX = f.minX + size * cell;
  f.minY = 2100000;
  f.maxY = f.minY + size * cell;
  f.refSystem = "utm-14n";
  f.refUnits = "m";

  std::mt19937 rng(20240611);
  std::uniform_real_distribution<double> ux(f.minX, f.maxX), uy(f.minY, f.maxY), u01(0, 1);
  std::vector<std::pair<double, double>> seeds(kZones);
  for (auto& p : seeds) p = {ux(rng), uy(rng)};

  std::vector<float> zones(f.cellCount()), dem(f.cellCount());
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.cols; ++c) {
      const double x = f.centreX(c), y = f.centreY(r);
      const std::size_t i = std::size_t(r) * f.cols + c;
      const double u = (x - f.minX) / (f.maxX - f.minX), v = (y - f.minY) / (f.maxY - f.minY);
      dem[i] = float(std::round((400 + 1500 * (u + v) / 2 + 120 * std::sin(9 * u) * std::cos(7 * v)) * 10) / 10);
      if (r == 0 || c == 0 || r == f.rows - 1 || c == f.cols - 1) continue;
      int best = 0;
      double bestD = 1e300;
      for (int k = 0; k < kZones; ++k) {
        const double dd = std::hypot(x - seeds[std::size_t(k)].first, y - seeds[std::size_t(k)].second);
        if (dd < bestD) bestD = dd, best = k + 1;
      }
      zones[i] = float(best);
    }
  gis::writeRaster(d.dir / "zonas.rst", f, gis::DataType::Integer, zones);
  gis::writeRaster(d.dir / "dem.rst", f, gis::DataType::Real, dem);

  // The group: ten rasters, each one zone carrying its own code.
  std::vector<std::string> members;
  for (int k = 1; k <= kGroup; ++k) {
    std::vector<float> one(zones.size());
    for (std::size_t i = 0; i < one.size(); ++i) one[i] = zones[i] == float(k) ? float(k) : 0.f;
    members.push_back("zona" + std::to_string(k));
    gis::writeRaster(d.dir / (members.back() + ".rst"), f, gis::DataType::Integer, one);
  }
  gis::writeGroup(d.dir / "zonas.rgf", members);

  std::vector<gis::Feature> points;
  std::vector<db::Params> rows;
  for (int id = 1; id <= kStations; ++id) {
    const double x = std::round(ux(rng) / 10) * 10, y = std::round(uy(rng) / 10) * 10;
    const int c = std::clamp(int((x - f.minX) / f.cellWidth()), 0, f.cols - 1);
    const int r = std::clamp(int((f.maxY - y) / f.cellHeight()), 0, f.rows - 1);
    const double z = dem[std::size_t(r) * f.cols + c];
    points.push_back({double(id), {{{x, y}}}});
    db::Params p{id, x, y, z};
    const double annual = 520 + 0.45 * z;
    for (int m = 0; m < 12; ++m) {
      const double share = (m >= 5 && m <= 8) ? 0.18 : 0.035;
      // A few stations miss a month, as real records do.
      p.emplace_back(u01(rng) < 0.03 ? -99999.0 : std::round(annual * share * (0.8 + 0.4 * u01(rng)) * 10) / 10);
    }
    rows.push_back(std::move(p));
  }
  gis::VectorDoc doc;
  doc.objectType = gis::ObjectType::Point;
  doc.refSystem = "utm-14n";
  doc.refUnits = "m";
  gis::writeVector(d.dir / "estaciones.vct", gis::ObjectType::Point, points, doc);
  gisattr::CreateMdb(d.w + "estaciones.mdb");
  {
    db::Database db = db::open(d.dir / "estaciones.mdb");
    std::vector<db::ColumnDef> cols{{"IdEst", "INTEGER"}, {"X", "DOUBLE"}, {"Y", "DOUBLE"}, {"Altitud", "DOUBLE"}};
    for (const char* m : kMonths) cols.push_back({std::string("P") + m, "DOUBLE"});
    db::createTable(db, "estaciones", cols);
    std::string sql = "INSERT INTO " + db::quoteId("estaciones") + " VALUES (?1";
    for (std::size_t k = 2; k <= cols.size(); ++k) sql += ", ?" + std::to_string(k);
    sql += ")";
    db::Transaction tr = db.transaction();
    for (const db::Params& p : rows) db.exec(sql, p);
    tr.commit();
  }
  gisattr::CreateVlx(d.w + "estaciones.vlx", d.w + "estaciones.vct", d.w + "estaciones.mdb", "estaciones", "IdEst");
  return d;
}

hydrocycle::PrcRequest baseRequest(const Data& d) {
  hydrocycle::PrcRequest r;
  r.workingFolder = d.w;
  r.collection = d.w + "estaciones.vlx";
  for (const char* m : kMonths) r.fields.push_back(std::string("P") + m);
  r.zone = {hydrocycle::ZoneKind::Raster, d.w, "zonas", d.w + "zonas.rst"};
  r.resultDatabase = "lluvia";
  r.display = false;
  return r;
}

void runCase(const char* name, const hydrocycle::PrcRequest& r) {
  ModuleTimes times;
  bench::currentTimes() = &times;
  const auto t0 = Clock::now();
  hydrocycle::runPrecipitation(r);
  const double wall = since(t0);
  bench::currentTimes() = nullptr;
  report(name, wall, times);
}

// The database steps of a run by themselves: the split of the station table into values files
// (the command's first step) and a zone table of 50 zones x 13 columns written and read back.
void databaseTimes(const Data& d) {
  hydrocycle::TfrmUtl utl;
  std::vector<std::string> fields;
  for (const char* m : kMonths) fields.push_back(std::string("P") + m);
  auto t0 = Clock::now();
  utl.SplitTblAvl(d.w, d.w + "~$~DtsTmp.mdb", fields, d.w + "estaciones.mdb", "estaciones", "IdEst", "-99999");
  const double split = since(t0);
  utl.DeleteTmpFiles(d.w);
  std::printf("\n== database: split of the station table into 12 values files %.3f s\n", split);
}

}  // namespace

int main(int argc, char** argv) {
  int size = 2000;
  if (const char* e = std::getenv("PRC_BENCH_SIZE"); e && *e) size = std::max(50, std::atoi(e));
  std::vector<std::string> cases(argv + 1, argv + argc);
  if (cases.empty()) cases = {"interpol", "trend", "group", "regression"};
  auto wanted = [&](const char* c) { return std::find(cases.begin(), cases.end(), c) != cases.end(); };

  auto t0 = Clock::now();
  Data d = makeData(size);
  std::printf("data: %d x %d zone raster of %d zones, %d stations x 12 months, group of %d, DEM (%.2f s to write)\n",
              size, size, kZones, kStations, kGroup, since(t0));
  wrapModules();

  try {
    databaseTimes(d);
    if (wanted("interpol")) {
      hydrocycle::PrcRequest r = baseRequest(d);
      r.method = hydrocycle::InterpolationMethod::Interpol;
      r.parameter = 2;
      r.total = hydrocycle::TotalMode::Sum;
      r.result = "PrcIdw";
      runCase("Interpol p=2 on the zone raster, total map (sum)", r);
    }
    if (wanted("trend")) {
      hydrocycle::PrcRequest r = baseRequest(d);
      r.method = hydrocycle::InterpolationMethod::Trend;
      r.parameter = 2;
      r.result = "PrcTnd";
      runCase("Trend order 2 on the zone raster", r);
    }
    if (wanted("group")) {
      hydrocycle::PrcRequest r = baseRequest(d);
      r.zone = {hydrocycle::ZoneKind::Group, d.w, "zonas", d.w + "zonas.rgf"};
      r.method = hydrocycle::InterpolationMethod::Interpol;
      r.parameter = 2;
      r.total = hydrocycle::TotalMode::Average;
      r.result = "PrcGrp";
      runCase("Interpol p=2 on a zone group of 10 rasters, total map (average)", r);
    }
    if (wanted("regression")) {
      hydrocycle::PrcRequest r = baseRequest(d);
      r.regression = true;
      r.dem = d.w + "dem.rst";
      r.result = "PrcReg";
      runCase("Altitude regression on the DEM", r);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "precipitation_bench: %s\n", e.what());
    fs::remove_all(d.dir);
    return 1;
  }
  if (!std::getenv("PRC_BENCH_KEEP")) fs::remove_all(d.dir);
  return 0;
}
