// Speed and memory of the hydrology chain on a synthetic DEM of many pits.
//
//   hydrology_bench [size] [folder]
//
// Part 1 runs the algorithms on cells in memory (what the modules spend beyond file I/O). Part 2
// runs the modules through the engine on .rst files in [folder] (default: a new temporary folder),
// each in a child process, so that the peak resident memory of each module is measured alone.
// Figures go to standard output; nothing is asserted.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/gis/engine.hpp"
#include "platform/base/bigbuffer.hpp"
#include "platform/gis/modules/hydrology/hydrology.hpp"
#include "platform/gis/raster.hpp"

namespace fs = std::filesystem;
namespace hydro = gis::hydro;

namespace {

double seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::uint64_t mix(std::uint64_t x) {  // splitmix64: a cheap, repeatable hash for the terrain
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}
double unit(std::uint64_t a, std::uint64_t b, std::uint64_t salt) {
  return double(mix(a * 0x1000003ull ^ b * 0x9E37ull ^ salt) >> 11) / double(1ull << 53);
}

// Value noise: random heights on a lattice of the given spacing, smoothly interpolated.
double valueNoise(double x, double y, double spacing, std::uint64_t salt) {
  const double gx = x / spacing, gy = y / spacing;
  const double fx = std::floor(gx), fy = std::floor(gy);
  const auto ix = std::uint64_t(fx), iy = std::uint64_t(fy);
  double tx = gx - fx, ty = gy - fy;
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  const double a = unit(ix, iy, salt), b = unit(ix + 1, iy, salt);
  const double c = unit(ix, iy + 1, salt), d = unit(ix + 1, iy + 1, salt);
  return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Hills and valleys on a regional slope, with cell-scale roughness of a few decimetres that makes
// a pit of about every tenth cell, and closed basins of all sizes from the coarser octaves.
std::vector<float> syntheticDem(int size) {
  std::vector<float> dem(std::size_t(size) * size);
  for (int r = 0; r < size; ++r)
    for (int c = 0; c < size; ++c) {
      double z = 0.02 * (c + r);
      z += 400 * valueNoise(c, r, 1500, 1) + 120 * valueNoise(c, r, 300, 2) + 30 * valueNoise(c, r, 60, 3) +
           6 * valueNoise(c, r, 12, 4);
      z += 0.5 * unit(std::uint64_t(c), std::uint64_t(r), 5);
      dem[std::size_t(r) * size + c] = float(std::round(z * 100) / 100);  // centimetres, as DEMs are
    }
  return dem;
}

long peakKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void algorithms(int size) {
  gis::Frame f;
  f.cols = f.rows = size;
  f.maxX = f.maxY = size * 30.0;
  auto t0 = std::chrono::steady_clock::now();
  std::vector<float> dem = syntheticDem(size);
  std::printf("synthetic DEM %dx%d built in %.2f s\n", size, size, seconds(t0));
  const std::size_t n = dem.size();
  base::BigBuffer<std::int8_t> dir(n);
  std::size_t pits = 0;
  hydro::steepestDescent(f, dem, dir);
  for (int r = 1; r < size - 1; ++r)
    for (int c = 1; c < size - 1; ++c) pits += dir[std::size_t(r) * size + c] == hydro::kNoDirection;
  std::printf("  cells without a lower neighbour before filling: %zu (%.1f%%)\n", pits, 100.0 * pits / n);

  double total = 0;
  t0 = std::chrono::steady_clock::now();
  const std::size_t raised = hydro::fillDepressions(f, dem);
  double t = seconds(t0);
  total += t;
  std::printf("  fillDepressions   %6.2f s  (%zu cells raised)\n", t, raised);

  t0 = std::chrono::steady_clock::now();
  hydro::steepestDescent(f, dem, dir);
  base::BigBuffer<float> out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = float(hydro::azimuthOf(dir[i]));
  t = seconds(t0);
  total += t;
  std::printf("  Flow directions   %6.2f s\n", t);

  t0 = std::chrono::steady_clock::now();
  const std::size_t routed = hydro::routeFlats(f, dem, dir);
  std::uint32_t largest = 0;
  {
    base::BigBuffer<std::uint32_t> acc(n);
    hydro::accumulate(f, dir, acc);
    for (std::size_t i = 0; i < n; ++i) out[i] = float(acc[i]);
    t = seconds(t0);
    for (auto a : acc) largest = std::max(largest, a);
  }
  total += t;
  std::printf("  Runoff (flats + accumulation) %6.2f s  (%zu flat cells routed, largest %u)\n", t, routed,
              largest);

  t0 = std::chrono::steady_clock::now();
  hydro::steepestDescent(f, dem, dir);
  hydro::routeFlats(f, dem, dir);
  std::fill(out.begin(), out.end(), 0.0f);
  for (int k = 1; k <= 100; ++k) {  // a hundred scattered seeds
    const std::size_t i = std::size_t(mix(std::uint64_t(k)) % n);
    out[i] = float(k);
  }
  hydro::labelWatersheds(f, dir, out);
  t = seconds(t0);
  total += t;
  std::size_t labelled = 0;
  for (float v : out) labelled += v != 0;
  std::printf("  watershed (directions + labels) %6.2f s  (%zu cells labelled)\n", t, labelled);
  std::printf("  total %.2f s, peak resident %.0f MiB (one raster of reals = %.0f MiB)\n", total,
              peakKiB() / 1024.0, n * 4.0 / 1048576);
}

// Runs fn in a child process; returns its wall time and peak resident memory.
bool inChild(const char* label, const std::function<void()>& fn, double& total) {
  std::fflush(stdout);
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    try {
      fn();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", label, e.what());
      _exit(1);
    }
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  rusage u{};
  wait4(pid, &status, 0, &u);
  const double t = seconds(t0);
  const double cpu = double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
  total += t;
  std::printf("  %-40s %6.2f s wall %6.2f s cpu  peak %5.0f MiB%s\n", label, t, cpu, u.ru_maxrss / 1024.0,
              WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : "  FAILED");
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void modules(int size, const fs::path& folder) {
  gis::Frame f;
  f.cols = f.rows = size;
  f.maxX = f.maxY = size * 30.0;
  {
    std::vector<float> dem = syntheticDem(size);
    gis::writeRaster(folder / "dem.rst", f, gis::DataType::Real, dem);
    std::vector<float> seeds(dem.size(), 0);
    for (int k = 1; k <= 100; ++k) seeds[std::size_t(mix(std::uint64_t(k)) % seeds.size())] = float(k);
    gis::writeRaster(folder / "seeds.rst", f, gis::DataType::Integer, seeds);
  }
  const std::string w = folder.string() + "/";
  auto run = [&](std::string module, std::vector<std::string> params) {
    return [=] { gis::Engine::instance().runModule(module, params); };
  };
  std::printf("modules through the engine, files in %s:\n", folder.c_str());
  double total = 0;
  inChild("pitremoval dem*filled", run("pitremoval", {w + "dem.rst", w + "filled.rst"}), total);
  inChild("Flow filled*flow*N*N", run("Flow", {w + "filled.rst", w + "flow.rst", "N", "N"}), total);
  inChild("Runoff filled*acc*n*none*...",
          run("Runoff", {w + "filled.rst", w + "acc.rst", "n", "none", "none", "none", "none"}), total);
  inChild("watershed filled*wsh*n*seeds*n*n",
          run("watershed", {w + "filled.rst", w + "wsh.rst", "n", w + "seeds.rst", "n", "n"}), total);
  std::printf("  total %.2f s (one raster of reals = %.0f MiB)\n", total, double(f.cellCount()) * 4 / 1048576);
}

}  // namespace

int main(int argc, char** argv) {
  {
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    std::printf("load average at start %.1f (other work on the machine slows memory-bound steps)\n", load[0]);
  }
  const int size = argc > 1 ? std::atoi(argv[1]) : 6000;
  fs::path folder;
  bool own = false;
  if (argc > 2) {
    folder = argv[2];
  } else {
    folder = fs::temp_directory_path() / ("hydrology_bench_" + std::to_string(getpid()));
    own = true;
  }
  fs::create_directories(folder);
  double ignored = 0;
  std::printf("algorithms on cells in memory (each in its own process):\n");
  inChild("chain", [&] { algorithms(size); }, ignored);
  modules(size, folder);
  if (own) fs::remove_all(folder);
  return 0;
}
