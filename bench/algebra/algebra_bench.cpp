// Times the map-algebra modules on a 6000 x 6000 real raster (36 million cells).
//   algebra_bench [size] [folder]
// For each module: the cell work on rasters already in memory, then the whole RunModule (read the
// inputs, compute, write the output through a temporary name) in a child process, whose peak
// resident memory is reported beside the size of its input and output rasters.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/gis/engine.hpp"
#include "platform/gis/modules/algebra/algebra.hpp"
#include "platform/gis/raster.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Best of three runs of the cell work.
double timeBest(const std::function<void()>& setup, const std::function<void()>& work) {
  double best = 1e30;
  for (int i = 0; i < 3; ++i) {
    setup();
    const auto t0 = Clock::now();
    work();
    best = std::min(best, seconds(t0, Clock::now()));
  }
  return best;
}

// Runs the module in a child process: wall time and peak resident memory (MB) of the child.
void runChild(const std::string& module, const std::string& line, double inputOutputMb) {
  const auto t0 = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    try {
      gis::Engine::instance().RunModule(module, line);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s failed: %s\n", module.c_str(), e.what());
      _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  rusage ru{};
  wait4(pid, &status, 0, &ru);
  const double wall = seconds(t0, Clock::now());
  std::printf("  RunModule %-8s %-42s %6.3f s  peak RSS %6.0f MB (inputs + output %4.0f MB)%s\n",
              module.c_str(), line.c_str(), wall, double(ru.ru_maxrss) / 1024.0, inputOutputMb,
              WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : "  FAILED");
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 6000;
  const fs::path dir = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "algebra-bench";
  fs::create_directories(dir);
  gis::Settings s;
  s.workingFolder = dir.string() + "/";
  gis::Engine::instance().setSettings(s);

  gis::Frame f;
  f.cols = f.rows = n;
  f.maxX = f.maxY = n * 30.0;
  const std::size_t cells = f.cellCount();
  std::vector<float> a(cells), b(cells), zones(cells);
  // A smooth surface with some noise, a second one, and 1,000 zones as 40 x 25 blocks.
  std::uint32_t seed = 12345;
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) {
      const std::size_t i = std::size_t(r) * n + c;
      seed = seed * 1664525u + 1013904223u;
      a[i] = float(500 + 0.05 * r + 0.03 * c + (seed >> 24) / 64.0);
      b[i] = float((seed >> 8) % 1000) / 10.0f;  // 0..99.9, zeros included
      zones[i] = float(1 + (r * 25 / n) * 40 + (c * 40 / n));
    }
  const double mb = double(cells) * 4 / (1024.0 * 1024.0);
  std::printf("raster %d x %d = %zu cells (%.0f MB as 4-byte reals)\n", n, n, cells, mb);

  std::vector<float> work;
  const auto copyA = [&] { work = a; };
  std::printf("cell work in memory (best of 3):\n");
  std::printf("  Overlay 1 (add)          %6.3f s\n", timeBest(copyA, [&] { gis::algebra::overlay(work, b, 1); }));
  std::printf("  Overlay 4 (divide)       %6.3f s\n", timeBest(copyA, [&] { gis::algebra::overlay(work, b, 4); }));
  std::printf("  Scalar 3 (multiply)      %6.3f s\n", timeBest(copyA, [&] { gis::algebra::scalar(work, 3, 0.5); }));
  const std::vector<gis::algebra::ReclassClass> classes{{1, 0, 520}, {2, 520, 600}, {3, 600, 999999}};
  std::printf("  Reclass (3 classes)      %6.3f s\n", timeBest(copyA, [&] { gis::algebra::reclass(work, classes, true); }));
  std::map<long long, double> out;
  std::printf("  Extract 4 (1,000 zones)  %6.3f s\n",
              timeBest([] {}, [&] { out = gis::algebra::extract(zones, a, n, gis::algebra::Statistic::Mean); }));
  std::printf("    (%zu zones)\n", out.size());

  gis::writeRaster(dir / "a.rst", f, gis::DataType::Real, a);
  gis::writeRaster(dir / "b.rst", f, gis::DataType::Real, b);
  gis::writeRaster(dir / "zones.rst", f, gis::DataType::Integer, zones);
  std::vector<float>().swap(a);
  std::vector<float>().swap(b);
  std::vector<float>().swap(zones);
  std::vector<float>().swap(work);

  for (int k = 0; k < 2; ++k) {
    const auto t0 = Clock::now();
    gis::Raster r = gis::readRaster(dir / "a.rst");
    const auto t1 = Clock::now();
    gis::writeRaster(dir / "copy.rst", f, gis::DataType::Real, r.cells);
    const auto t2 = Clock::now();
    std::printf("engine I/O alone: readRaster %.3f s, writeRaster %.3f s\n", seconds(t0, t1), seconds(t1, t2));
  }
  std::printf("whole module runs (files in %s):\n", dir.c_str());
  runChild("Overlay", "1*a.rst*b.rst*o.rst", 3 * mb);
  runChild("Overlay", "4*a.rst*b.rst*o.rst", 3 * mb);
  runChild("Scalar", "a.rst*s.rst*3*0.5", 2 * mb);
  runChild("Reclass", "i*a.rst*r.rst*2*1*0*520*2*520*600*3*600*999999*-9999*1", 2 * mb);
  runChild("Extract", "zones.rst*a.rst*1*4*e.avl", 2 * mb);
  fs::remove_all(dir);
  return 0;
}
