// The CEQUEAU link's commands at the size of a regional elevation model: 6,000 x 6,000 cells of
// 25 m (36 M cells), vector rivers, 200 hydrometric stations one cell beside them.
//   cequeau_bench                 every case, each in a process of its own (peak memory per case)
//   cequeau_bench make DIR        writes the data into DIR
//   cequeau_bench trench DIR      the deepening alone, width 3 cells, depth 10
//   cequeau_bench snap DIR        the accumulation, then 200 and 5,000 stations snapped within 3 cells
//   cequeau_bench pre DIR         "Preprocesar": deepening from the river lines, relocation, basin
//   cequeau_bench proc DIR F C    "Procesar" with factor F and first column and row C: grid, count,
//                                 finalisation
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/smoke.hpp"
#include "cequeau/basin_grid.hpp"
#include "cequeau/preprocess.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/modules/hydrology/hydrology.hpp"
#include "platform/gis/modules/surface/distance.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/vector.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

const int kSide = bench::sized(6000, 600);
constexpr double kCell = 25, kMinX = 500000, kMinY = 4000000;

double peakMiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;
}

void report(const char* label, double seconds) {
  std::printf("  %-58s %7.2f s   peak %6.0f MiB\n", label, seconds, peakMiB());
  std::fflush(stdout);
}

gis::Frame frame() {
  gis::Frame f;
  f.cols = f.rows = kSide;
  f.minX = kMinX;
  f.maxX = kMinX + kSide * kCell;
  f.minY = kMinY;
  f.maxY = kMinY + kSide * kCell;
  f.refSystem = "utm-14n";
  f.refUnits = "m";
  return f;
}

std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  return x ^ (x >> 33);
}

// A main river down the middle from north to south, and on each side ten tributaries falling
// diagonally into it; the terrain rises 0.1 m per metre away from the nearest river and 0.01 m per
// metre northwards, with half a metre of roughness.
void make(const fs::path& dir) {
  fs::create_directories(dir);
  const gis::Frame f = frame();
  const double w = f.maxX - f.minX;
  std::vector<gis::Feature> lines;
  lines.push_back({1, {{{f.minX + w / 2, f.maxY}, {f.minX + w / 2, f.minY}}}});
  for (int k = 0; k < 10; ++k) {
    const double y0 = f.maxY - (k + 0.5) * (f.maxY - f.minY) / 10.5;
    lines.push_back({double(2 + 2 * k), {{{f.minX + 0.03 * w, y0}, {f.minX + w / 2, y0 - 0.15 * w}}}});
    lines.push_back({double(3 + 2 * k), {{{f.maxX - 0.03 * w, y0 - 0.05 * w}, {f.minX + w / 2, y0 - 0.2 * w}}}});
  }
  gis::VectorDoc doc;
  doc.refSystem = f.refSystem;
  doc.objectType = gis::ObjectType::Line;
  gis::writeVector(dir / "rios.vct", gis::ObjectType::Line, lines, doc);

  std::vector<float> cells(f.cellCount(), 0);
  gis::writeRaster(dir / "canal.rst", f, gis::DataType::Byte, cells);
  gis::Engine::instance().runModule("Rastervector", {"1", "2", (dir / "rios.vct").string(), (dir / "canal.rst").string()});
  const std::vector<float> distance = gis::distanceToNonZero(f, gis::readRaster(dir / "canal.rst").cells);
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.cols; ++c) {
      const std::size_t i = std::size_t(r) * f.cols + c;
      const double rough = double(mix(i) >> 11) / double(1ULL << 53) - 0.5;
      cells[i] = float(300 + 0.01 * (f.rows - r) * kCell + 0.1 * distance[i] + rough);
    }
  gis::WriteOptions o;
  o.valueUnits = "m";
  gis::writeRaster(dir / "alt.rst", f, gis::DataType::Real, cells, o);
  // Land cover: four bands of classes across the rivers' directions.
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = float(1 + (i / f.cols / 700 + i % f.cols / 900) % 4);
  gis::writeRaster(dir / "ocupacion.rst", f, gis::DataType::Byte, cells);

  // Stations: one cell east of the river lines, spread along them; station 1 near the outlet.
  const gis::Raster channel = gis::readRaster(dir / "canal.rst");
  std::vector<gis::Feature> stations;
  stations.push_back({1, {{{f.minX + w / 2 + kCell, f.minY + 40 * kCell}}}});
  std::uint64_t seed = 1;
  while (stations.size() < 200) {
    seed = mix(seed + 0x9e3779b97f4a7c15ULL);
    const int c = int(seed % std::uint64_t(f.cols - 2)) + 1, r = int((seed >> 32) % std::uint64_t(f.rows - 2)) + 1;
    if (channel.at(c, r) != 0 && channel.at(c + 1, r) == 0)
      stations.push_back({double(stations.size() + 1), {{{f.centreX(c + 1), f.centreY(r)}}}});
  }
  doc.objectType = gis::ObjectType::Point;
  gis::writeVector(dir / "hidrometricas.vct", gis::ObjectType::Point, stations, doc);
  std::vector<gis::Feature> meteo;
  for (int k = 0; k < 30; ++k)
    meteo.push_back({double(k + 1), {{{f.minX + (k % 6 + 0.5) * w / 6, f.minY + (k / 6 + 0.5) * w / 5}}}});
  gis::writeVector(dir / "meteo.vct", gis::ObjectType::Point, meteo, doc);
}

void useFolder(const fs::path& dir) {
  gis::Settings s = gis::Engine::instance().settings();
  s.workingFolder = (fs::absolute(dir) / "work" / "").string();
  fs::create_directories(s.workingFolder);
  gis::Engine::instance().setSettings(s);
}

void trench(const fs::path& dir) {
  gis::Raster dem = gis::readRaster(dir / "alt.rst");
  const gis::Raster channel = gis::readRaster(dir / "canal.rst");
  const auto t0 = Clock::now();
  gis::hydro::deepenChannels(dem.frame(), dem.cells, channel.cells, 3 * kCell, 10);
  report("trench, width 75 m, depth 10", since(t0));
}

void snap(const fs::path& dir) {
  useFolder(dir);
  const std::string W = gis::Engine::instance().GetWorkingFolder();
  auto t0 = Clock::now();
  gis::Engine::instance().runModule("Pitremoval", {(dir / "alt.rst").string(), W + "~$~AltPFr.rst"});
  report("depression filling", since(t0));
  t0 = Clock::now();
  gis::Engine::instance().runModule("Runoff", {W + "~$~AltPFr.rst", W + "~$~AltRnf.rst", "N", "none", "none", "none", "none"});
  report("accumulation", since(t0));
  t0 = Clock::now();
  const gis::Raster acc = gis::readRaster(W + "~$~AltRnf.rst");
  report("accumulation read", since(t0));
  const gis::Vector stations = gis::readVector(dir / "hidrometricas.vct");
  std::vector<gis::hydro::PointXY> points;
  for (const gis::Feature& s : stations.features) points.push_back({s.parts[0][0].x, s.parts[0][0].y});
  t0 = Clock::now();
  auto moved = gis::hydro::snapToAttraction(acc.frame(), acc.cells, points, 3, 0);
  report("snapping of 200 stations, radius 3", since(t0));
  std::vector<gis::hydro::PointXY> many;
  for (int k = 0; k < 5000; ++k) many.push_back(points[std::size_t(k) % points.size()]);
  t0 = Clock::now();
  moved = gis::hydro::snapToAttraction(acc.frame(), acc.cells, many, 3, 0);
  report("snapping of 5,000 stations, radius 3", since(t0));
}

void pre(const fs::path& dir) {
  useFolder(dir);
  cequeau::PreprocessRequest r;
  r.workingFolder = gis::Engine::instance().GetWorkingFolder();
  r.elevation = (dir / "alt").string();
  r.stations = (dir / "hidrometricas").string();
  r.basinEdit = "Cnc3x10x2.vct";
  r.hydrography = cequeau::Hydrography::Vector;
  r.rivers = {(dir / "rios").string()};
  r.widthCells = "3";
  r.width = "75";
  r.depth = "10";
  r.relocate = true;
  r.radius = 2;
  const auto t0 = Clock::now();
  const cequeau::PreprocessResult res = cequeau::preprocessBasin(r);
  report("Preprocesar (vector rivers, relocation, basin)", since(t0));
  std::printf("    %zu stations kept their place\n", res.unmoved.size());
}

void proc(const fs::path& dir, long long factor, int first) {
  useFolder(dir);
  const std::string W = gis::Engine::instance().GetWorkingFolder();
  const std::string basin = W + "Cnc3x10x2";
  if (!fs::exists(basin + ".vct")) {
    std::fprintf(stderr, "run \"pre\" on %s first\n", dir.c_str());
    std::exit(1);
  }
  double x0, x1, y0, y1;
  gis::Engine::instance().GetVectorBounds(basin + ".vct", x0, x1, y0, y1);
  const auto g = cequeau::gridOrigin({x0, x1, y0, y1}, kCell, factor);
  const std::string S = std::to_string(factor);
  cequeau::GridRequest gr;
  gr.workingFolder = W;
  gr.basin = basin;
  gr.subFolder = S;
  gr.west = double(g->west);
  gr.south = double(g->south);
  gr.east = g->east;
  gr.north = g->north;
  gr.firstColumn = gr.firstRow = first;
  gr.columns = int(g->columns);
  gr.rows = int(g->rows);
  gr.factor = factor;
  auto t0 = Clock::now();
  const cequeau::GridResult grid = cequeau::buildGrid(gr);
  const double tGrid = since(t0);
  char label[120];
  std::snprintf(label, sizeof label, "grid %lld x %lld, factor %lld: %d squares meet the basin", g->columns, g->rows,
                factor, grid.squares);
  report(label, tGrid);

  cequeau::FinalizeRequest fin;
  fin.files.workingFolder = W;
  fin.files.home = (fs::absolute(dir) / "home").string();
  fs::create_directories(fin.files.home);
  fin.files.basin = "BENCH";
  fin.files.subFolder = S;
  fin.files.meteoStations = (dir / "meteo").string();
  fin.physiography.workingFolder = W;
  fin.physiography.basinId = "BENCH";
  fin.physiography.subFolder = S;
  fin.physiography.grid = grid.grid;
  fin.physiography.basin = basin;
  fin.physiography.geometry = {gr.west, gr.south, double(factor) * kCell, first, first, factor, true};
  fin.physiography.east = gr.east;
  fin.physiography.north = gr.north;
  fin.physiography.columns = gr.columns;
  fin.physiography.rows = gr.rows;
  fin.elevation = (dir / "alt").string();
  fin.workingElevation = W + "AltMdf3x10";
  fin.landCover = (dir / "ocupacion").string();
  fin.stations = W + "EHdMdf2";
  t0 = Clock::now();
  cequeau::finalizeModel(fin);
  const double tFin = since(t0);
  report("finalisation (physiography, model files, CdrEnt)", tFin);
  report("Procesar with finalisation", tGrid + tFin);
}

int all() {
  const fs::path dir = fs::temp_directory_path() / ("cequeau_bench_" + std::to_string(getpid()));
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string d = "'" + dir.string() + "'";
  std::printf("cequeau_bench: %d x %d cells in %s\n", kSide, kSide, dir.c_str());
  int rc = 0;
  for (const std::string& args : {"make " + d, "trench " + d, "snap " + d, "pre " + d, "proc " + d + " 100 10",
                                 "proc " + d + " 64 1"}) {
    std::printf("%s\n", args.substr(0, args.find(' ')).c_str());
    std::fflush(stdout);
    rc |= std::system((self + " " + args).c_str());
    if (rc) break;
  }
  fs::remove_all(dir);
  return rc ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return all();
  const std::string what = argv[1];
  if (argc < 3) {
    std::fprintf(stderr, "usage: cequeau_bench [make|trench|snap|pre|proc] DIR [factor first]\n");
    return 2;
  }
  const fs::path dir = argv[2];
  try {
    const auto t0 = Clock::now();
    if (what == "make") {
      make(dir);
      report("data written", since(t0));
    } else if (what == "trench") {
      trench(dir);
    } else if (what == "snap") {
      snap(dir);
    } else if (what == "pre") {
      pre(dir);
    } else if (what == "proc" && argc >= 5) {
      proc(dir, std::atoll(argv[3]), std::atoi(argv[4]));
    } else {
      std::fprintf(stderr, "unknown case %s\n", what.c_str());
      return 2;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cequeau_bench %s: %s\n", what.c_str(), e.what());
    return 1;
  }
  return 0;
}
