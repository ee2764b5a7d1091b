// The water-balance commands at the size of a real basin study: a DEM of about 10 million cells
// (3163 x 3163 cells of 10 m), land cover and soil type as polygons, and series of 30 annual steps.
//   water_balance_bench [case...]   cases: kemap infiltration runoff (all by default; the runoff
//                                   reads the infiltration series, the infiltration the Ke map)
//   WB_BENCH_SIZE=1000 water_balance_bench   a smaller frame
// Each case prints its wall time and the time of every module it ran, with the number of runs.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "hydrocycle/inf_command.hpp"
#include "hydrocycle/rnf_command.hpp"
#include "hydrocycle/zones.hpp"
#include "module_times.hpp"
#include "platform/base/files.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/raster.hpp"

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::since;

constexpr int kSteps = 30;

struct Data {
  fs::path dir;
  std::string w;
};

void writeList(const fs::path& file, const std::vector<std::string>& names) {
  std::vector<std::string> lines{std::to_string(names.size())};
  lines.insert(lines.end(), names.begin(), names.end());
  base::writeTextLines(file, lines);
}

// A DEM of hills, land cover and soil in smooth patches (then polygons), a zone raster with a
// background rim; four precipitation and two evapotranspiration rasters that the 30-step series
// take in turn.
Data makeData(int size) {
  Data d;
  d.dir = fs::temp_directory_path() / ("water_balance_bench_" + std::to_string(::getpid()));
  fs::remove_all(d.dir);
  fs::create_directories(d.dir);
  d.w = d.dir.string() + "/";
  gis::Settings s = gis::Engine::instance().settings();
  s.workingFolder = d.w;
  s.resourceFolders.clear();
  gis::Engine::instance().setSettings(s);

  gis::Frame f;
  f.cols = f.rows = size;
  const double cell = 10.0 * 3163 / size;
  f.minX = 500000;
  f.maxX = f.minX + size * cell;
  f.minY = 2100000;
  f.maxY = f.minY + size * cell;
  f.refSystem = "utm-14n";
  f.refUnits = "m";
  const std::size_t n = f.cellCount();
  std::vector<float> dem(n), cover(n), soil(n), zone(n);
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.cols; ++c) {
      const std::size_t i = std::size_t(r) * f.cols + c;
      const double u = double(c) / f.cols, v = double(r) / f.rows;
      const double z = 400 + 1500 * (u + v) / 2 + 250 * std::sin(13 * u) * std::cos(11 * v);
      dem[i] = float(std::round(z * 10) / 10);
      cover[i] = float(1 + int(2.5 + 2.4 * std::sin(7 * u + 3 * v)) % 5);
      soil[i] = float(1 + int(1.5 + 1.4 * std::cos(5 * v - 4 * u)) % 3);
      zone[i] = (r == 0 || c == 0 || r == f.rows - 1 || c == f.cols - 1) ? 0.f : 1.f;
    }
  gis::writeRaster(d.dir / "dem.rst", f, gis::DataType::Real, dem);
  gis::writeRaster(d.dir / "coberturaR.rst", f, gis::DataType::Integer, cover);
  gis::writeRaster(d.dir / "sueloR.rst", f, gis::DataType::Integer, soil);
  gis::writeRaster(d.dir / "zona.rst", f, gis::DataType::Integer, zone);
  gis::Engine::instance().runModule("PolyVec", {"coberturaR.rst", "1", "cobertura.vct", "Y", "0"});
  gis::Engine::instance().runModule("PolyVec", {"sueloR.rst", "1", "suelo.vct", "Y", "0"});
  std::vector<float> cells(n);
  for (int k = 0; k < 4; ++k) {
    for (std::size_t i = 0; i < n; ++i) cells[i] = float(60 + 40 * k + 0.00001 * double(i % 1000003));
    gis::writeRaster(d.dir / ("p" + std::to_string(k) + ".rst"), f, gis::DataType::Real, cells);
  }
  for (int k = 0; k < 2; ++k) {
    for (std::size_t i = 0; i < n; ++i) cells[i] = float(30 - 10 * k);
    gis::writeRaster(d.dir / ("e" + std::to_string(k) + ".rst"), f, gis::DataType::Real, cells);
  }
  std::vector<std::string> ps, es;
  for (int i = 0; i < kSteps; ++i) {
    ps.push_back("p" + std::to_string(i % 4));
    es.push_back("e" + std::to_string(i % 2));
  }
  writeList(d.dir / "lluvia.ts", ps);
  writeList(d.dir / "etp.ts", es);
  return d;
}

hydrocycle::SeriesInput series(const Data& d, const std::string& name) {
  return {d.w + name + ".ts", ".ts", d.w, hydrocycle::groupMembers(d.w + name + ".ts")};
}

template <class Work>
bool runCase(const char* name, Work&& work) {
  bench::ModuleTimes times;
  bench::currentTimes() = &times;
  const auto t0 = Clock::now();
  try {
    work();
  } catch (const std::exception& e) {
    bench::currentTimes() = nullptr;
    std::fprintf(stderr, "water_balance_bench: %s: %s\n", name, e.what());
    return false;
  }
  bench::currentTimes() = nullptr;
  bench::report(name, since(t0), times);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int size = 3163;
  if (const char* e = std::getenv("WB_BENCH_SIZE"); e && *e) size = std::max(50, std::atoi(e));
  std::vector<std::string> cases(argv + 1, argv + argc);
  if (cases.empty()) cases = {"kemap", "infiltration", "runoff"};
  auto wanted = [&](const char* c) { return std::find(cases.begin(), cases.end(), c) != cases.end(); };

  auto t0 = Clock::now();
  Data d = makeData(size);
  std::printf("data: %d x %d cells (%.1f M), cover and soil polygons, series of %d steps (%.2f s to write)\n", size,
              size, double(size) * size / 1e6, kSteps, since(t0));
  bench::wrapModules({"Surface", "Reclass", "Initial", "Convert", "PolyRas", "Overlay", "Scalar", "Extract", "PolyVec"});

  const std::vector<std::string> labels = hydrocycle::stepLabels(hydrocycle::StepMode::Annual, 1971, 1970 + kSteps);
  bool ok = true;
  hydrocycle::InfRequest inf;
  inf.workingFolder = d.w;
  inf.ke = {d.w, d.w + "dem.rst", d.w + "cobertura.vct", ".vct", d.w + "suelo.vct", ".vct", "Ke"};
  inf.zone = d.w + "zona.rst";
  inf.precipitation = series(d, "lluvia");
  inf.evapotranspiration = series(d, "etp");
  inf.labels = labels;
  inf.database = "balance";
  inf.result = "Inf";
  inf.display = false;
  if (wanted("kemap") || wanted("infiltration") || wanted("runoff"))
    ok = runCase("Ke map from a DEM with cover and soil polygons", [&] { hydrocycle::CalcKeMap(inf.ke); }) && ok;
  if (ok && (wanted("infiltration") || wanted("runoff"))) {
    inf.givenKe = true;
    inf.keRaster = d.w + "Ke.rst";
    ok = runCase("Infiltration series of 30 steps", [&] { hydrocycle::RunInf(inf); }) && ok;
  }
  if (ok && wanted("runoff")) {
    hydrocycle::RnfRequest rnf;
    rnf.workingFolder = d.w;
    rnf.zone = inf.zone;
    rnf.precipitation = inf.precipitation;
    rnf.evapotranspiration = inf.evapotranspiration;
    rnf.infiltration = series(d, "Inf");
    rnf.labels = labels;
    rnf.database = "balance";
    rnf.result = "Esc";
    rnf.display = false;
    ok = runCase("Runoff series of 30 steps", [&] { hydrocycle::RunRnf(rnf); }) && ok;
  }
  if (!std::getenv("WB_BENCH_KEEP")) fs::remove_all(d.dir);
  return ok ? 0 : 1;
}
