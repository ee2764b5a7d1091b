// Times the reference evapotranspiration of the second build on a latitude-longitude model of
// size x size cells (default 3162, about 10 million) with three temperature rasters: FAO
// Penman-Monteith in memory (temporaries deleted and kept) and through the module runs, Turc, and
// twelve "P x Ce" products.
//   refet_bench [size] [folder] [--modules]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "hydrocycle_refet/refet.hpp"
#include "hydrocycle_refet/series.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/raster.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

}  // namespace

int main(int argc, char** argv) {
  const int size = argc > 1 ? std::atoi(argv[1]) : 3162;
  const fs::path folder = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "refet_bench";
  bool modules = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--modules") == 0) modules = true;
  fs::remove_all(folder);
  fs::create_directories(folder / "in");
  const std::string w = folder.string() + "/", in = (folder / "in").string() + "/";
  gis::Settings s = gis::Engine::instance().settings();
  s.workingFolder = w;
  gis::Engine::instance().setSettings(s);

  gis::Frame f;
  f.cols = f.rows = size;
  f.minX = -80;
  f.maxX = -60;
  f.minY = -30;
  f.maxY = 10;
  f.refSystem = "latlong";
  f.refUnits = "deg";
  const std::size_t n = f.cellCount();
  std::vector<float> dem(n), tmn(n), tmx(n), tmd(n), p(n), ce(n);
  for (int r = 0; r < size; ++r)
    for (int c = 0; c < size; ++c) {
      const std::size_t i = std::size_t(r) * size + c;
      dem[i] = float(200 + 2500 * std::sin(c * 0.004) * std::sin(c * 0.004) + 0.2 * r);
      tmn[i] = float(22 - dem[i] * 0.0065 - 6);
      tmx[i] = float(22 - dem[i] * 0.0065 + 6);
      tmd[i] = (tmn[i] + tmx[i]) / 2;
      p[i] = float(600 + 400 * std::cos(r * 0.003));
      ce[i] = float(0.1 + 0.5 * (c % 7) / 7.0);
    }
  const auto t0 = Clock::now();
  for (auto [name, cells] : {std::pair{"dem", &dem}, std::pair{"tmn", &tmn}, std::pair{"tmx", &tmx},
                             std::pair{"tmd", &tmd}, std::pair{"p", &p}})
    gis::writeRaster(in + name + ".rst", f, gis::DataType::Real, *cells);
  gis::writeRaster(w + "ce.rst", f, gis::DataType::Real, ce);
  std::printf("%d x %d cells (%zu), inputs written in %.2f s\n", size, size, n, seconds(t0));

  refet::RefEtRequest r;
  r.workingFolder = w;
  r.tmd = in + "tmd.rst";
  r.tmn = in + "tmn.rst";
  r.tmx = in + "tmx.rst";
  r.dem = in + "dem.rst";
  r.out = "eto";
  auto time = [&](const char* what) {
    const auto t = Clock::now();
    refet::referenceEt(r);
    std::printf("%-44s %.2f s\n", what, seconds(t));
  };
  time("FAO, in memory, temporaries deleted");
  r.deleteTemporaries = false;
  time("FAO, in memory, temporaries kept");
  if (modules) {
    r.inMemory = false;
    time("FAO, 73 module runs, temporaries kept");
    r.inMemory = true;
  }
  r.deleteTemporaries = true;
  r.method = refet::Method::Turc;
  r.precipitation = in + "p.rst";
  time("Turc, in memory");

  std::vector<std::string> months;
  for (int m = 0; m < 12; ++m) {
    const std::string name = "p" + std::to_string(m);
    fs::copy_file(in + "p.rst", w + name + ".rst");
    fs::copy_file(in + "p.rdc", w + name + ".rdc");
    months.push_back(w + name + ".rst");
  }
  const auto t = Clock::now();
  refet::runPxCe(months, w + "ce.rst", "esc");
  std::printf("%-44s %.2f s\n", "P x Ce, twelve products", seconds(t));
  fs::remove_all(folder);
  return 0;
}
