// The terrain tools on a square elevation model of TERRAIN_BENCH_SIZE cells a side (default 6000,
// 36 M cells of 25 m), in a temporary folder.
//   terrain_bench [relocate] [deepen] [mainstream]   (every case by default)
// "relocate": pointshift's run on "Altitud" (the flow of the model), 2,000 stations, radius 10.
// "deepen": channeldeepen's run with factor 5 from twenty river lines burnt onto the model.
// "mainstream": mainstream's run for a station at the outlet of one valley, the model's length.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "module_times.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/vector.hpp"
#include "terrain/prf_command.hpp"
#include "terrain/rps_command.hpp"
#include "terrain/rvr_command.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

void report(const char* label, double seconds) {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  std::printf("  %-50s %7.2f s   peak %6.0f MiB\n", label, seconds, u.ru_maxrss / 1024.0);
  std::fflush(stdout);
}

gis::Frame benchFrame(int size) {
  gis::Frame f;
  f.cols = f.rows = size;
  f.minX = 500000;
  f.maxX = f.minX + size * 25.0;
  f.minY = 4000000;
  f.maxY = f.minY + size * 25.0;
  f.refSystem = "utm-14n";
  return f;
}

void relocate(const fs::path& dir, int size) {
  const gis::Frame f = benchFrame(size);
  // Valleys across the model every 200 cells, rising northwards, with a little roughness.
  std::vector<float> dem(f.cellCount());
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.cols; ++c)
      dem[std::size_t(r) * f.cols + c] =
          float(300 + 0.5 * (f.rows - r) + 0.2 * std::abs(c % 200 - 100) + 0.1 * ((c * 7 + r * 13) % 5));
  gis::writeRaster(dir / "altr.rst", f, gis::DataType::Real, dem);
  // 2,000 stations three cells east of the valley floors, from the north edge down: on thirty
  // valleys at 6000 cells, on as many as the model has when it is smaller.
  std::vector<gis::Feature> points;
  const int valleys = std::max(1, std::min(30, size / 200));
  const double rowStep = 2.9 * (size - 100) / 5900.0;
  for (int k = 0; k < 2000; ++k)
    points.push_back(
        {double(k + 1), {{{f.minX + (100 + 200 * (k % valleys) + 3) * 25.0, f.maxY - (50 + rowStep * k) * 25.0}}}});
  gis::VectorDoc doc;
  doc.refSystem = f.refSystem;  // the model's system, as the shared check requires
  gis::writeVector(dir / "estaciones.vct", gis::ObjectType::Point, points, doc);
  terrain::RelocateRequest r;
  r.workingFolder = (dir / "").string();
  r.input = (dir / "estaciones").string();
  r.output = (dir / "estaciones_10").string();
  r.weight = (dir / "altr").string();
  r.radius = 10;
  const auto t0 = Clock::now();
  const terrain::RelocateResult res = terrain::relocatePoints(r);
  report("relocate, 2,000 stations, radius 10, Altitud", since(t0));
  std::printf("    %zu stations kept their place\n", res.kept.size());
}

void mainstream(const fs::path& dir, int size) {
  gis::Frame f = benchFrame(size);
  f.refUnits = "m";
  // Smooth valleys whose sides fall to their floor, which falls south: no pits on the way.
  std::vector<float> dem(f.cellCount());
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.cols; ++c)
      dem[std::size_t(r) * f.cols + c] = float(300 + 0.5 * (f.rows - r) + 2 * std::abs(c % 200 - 100));
  gis::writeRaster(dir / "altm.rst", f, gis::DataType::Real, dem);
  gis::VectorDoc doc;
  doc.refSystem = f.refSystem;
  gis::writeVector(dir / "salida.vct", gis::ObjectType::Point,
                   {{1, {{{f.centreX(300), f.centreY(f.rows - 2)}}}}}, doc);
  terrain::MainStreamRequest r;
  r.workingFolder = (dir / "").string();
  r.dem = (dir / "altm.rst").string();
  r.station = (dir / "salida.vct").string();
  r.threshold = "1000";
  r.name = "principal";
  bench::ModuleTimes times;
  bench::currentTimes() = &times;
  const auto t0 = Clock::now();
  const terrain::MainStreamResult res = terrain::traceMainStream(r);
  const double wall = since(t0);
  bench::currentTimes() = nullptr;
  report("mainstream, a valley of the model's length", wall);
  bench::report("mainstream", wall, times);
  std::printf("    Le %.2f km, Ld %.2f km\n", res.row.le.value_or(-1), res.row.ld);
}

void deepen(const fs::path& dir, int size) {
  const gis::Frame f = benchFrame(size);
  std::vector<float> dem(f.cellCount());
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.cols; ++c) dem[std::size_t(r) * f.cols + c] = float(500 + 0.3 * r + 20 * std::sin(c * 0.01));
  gis::writeRaster(dir / "alt.rst", f, gis::DataType::Real, dem);
  std::vector<gis::Feature> lines;
  const double w = f.maxX - f.minX;
  for (int k = 0; k < 20; ++k)
    lines.push_back({double(k + 1), {{{f.minX + (k + 0.5) * w / 20, f.maxY}, {f.minX + (k + 0.8) * w / 20, f.minY}}}});
  gis::VectorDoc doc;
  doc.refSystem = f.refSystem;
  doc.objectType = gis::ObjectType::Line;
  gis::writeVector(dir / "rios.vct", gis::ObjectType::Line, lines, doc);

  terrain::DeepenRequest r;
  r.workingFolder = (dir / "").string();
  r.model = (dir / "alt").string();
  r.output = (dir / "alt5x10").string();
  r.rivers[0] = (dir / "rios").string();
  r.width = "125";
  r.depth = "10";
  const auto t0 = Clock::now();
  terrain::deepenElevation(r);
  report("deepen, factor 5, 20 river lines", since(t0));
}

}  // namespace

int main(int argc, char** argv) {
  const char* sizeText = std::getenv("TERRAIN_BENCH_SIZE");
  const int size = sizeText ? std::atoi(sizeText) : 6000;
  bool all = argc < 2, doDeepen = all, doRelocate = all, doMainstream = all;
  for (int i = 1; i < argc; ++i) {
    doMainstream |= std::string(argv[i]) == "mainstream";
    doDeepen |= std::string(argv[i]) == "deepen";
    doRelocate |= std::string(argv[i]) == "relocate";
  }
  const fs::path dir = fs::temp_directory_path() / ("terrain_bench_" + std::to_string(getpid()));
  fs::create_directories(dir);
  gis::Settings s = gis::Engine::instance().settings();
  s.workingFolder = (dir / "").string();
  gis::Engine::instance().setSettings(s);
  bench::wrapModules({"Initial", "PointRas", "PolyRas", "Reclass", "watershed", "Runoff", "Overlay", "cost", "Pathway",
                      "Extract", "LineVec", "Vctassign", "Profile", "PointVec", "XYZIDRIS"});
  std::printf("terrain_bench: %d x %d cells\n", size, size);
  int rc = 0;
  try {
    if (doRelocate) relocate(dir, size);
    if (doDeepen) deepen(dir, size);
    if (doMainstream) mainstream(dir, size);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "terrain_bench: %s\n", e.what());
    rc = 1;
  }
  fs::remove_all(dir);
  return rc;
}
