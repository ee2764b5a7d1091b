// The cost of a module run in a working folder of many files against an empty one: every output
// written drops the files of its name in another case, which must not mean listing the folder per
// file written.
//   crowded_folder_bench [files] [repeats]   (60,000 files and 10 runs by default)
// Scalar on a 100 x 100 raster through RunModule in one process, each run to a new output name
// (looked up without case, then written); the first run of each folder (which learns the
// folder's names) is shown apart from the median of the others.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/gis/engine.hpp"
#include "platform/gis/raster.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Timing {
  double first, median;
};

Timing runIn(const fs::path& dir, int repeats) {
  gis::Settings s = gis::Engine::instance().settings();
  s.workingFolder = dir.string() + "/";
  gis::Engine::instance().setSettings(s);
  std::vector<double> t;
  double first = 0;
  for (int i = 0; i <= repeats; ++i) {
    const auto t0 = Clock::now();
    gis::Engine::instance().RunModule("Scalar", "in.rst*out" + std::to_string(i) + ".rst*3*0.5");
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (i == 0) first = ms;
    else t.push_back(ms);
  }
  return {first, median(t)};
}

}  // namespace

int main(int argc, char** argv) {
  const int files = argc > 1 ? std::atoi(argv[1]) : 60000;
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 10;
  const fs::path root = fs::temp_directory_path() / ("crowded_folder_bench_" + std::to_string(getpid()));
  const fs::path empty = root / "empty", crowded = root / "crowded";
  fs::create_directories(empty);
  fs::create_directories(crowded);
  for (int i = 0; i < files; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "dia_%05d.rst", i);
    std::ofstream(crowded / name).put('\0');
  }
  gis::Frame f;
  f.cols = f.rows = 100;
  f.maxX = f.maxY = 3000;
  std::vector<float> cells(f.cellCount());
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = float(i % 97);
  for (const fs::path& d : {empty, crowded}) gis::writeRaster(d / "in.rst", f, gis::DataType::Real, cells);

  const Timing a = runIn(empty, repeats), b = runIn(crowded, repeats);
  std::printf("Scalar on 100 x 100 cells, median of %d runs (first run apart)\n", repeats);
  std::printf("  empty folder         %8.3f ms   (first %8.3f ms)\n", a.median, a.first);
  std::printf("  folder of %6d files %8.3f ms   (first %8.3f ms)\n", files, b.median, b.first);
  std::printf("  difference           %8.3f ms\n", b.median - a.median);
  fs::remove_all(root);
  return 0;
}
