// Times the raster reader and writer and the simplest modules through RunModule in one process,
// as a chain of programs runs them: every case is repeated and the median reported.
//   raster_io_bench [side] [repeats] [folder]
// With side 4000 (16 M cells) a real raster is 64 MB. Disaggregate runs on a raster of 1 M cells
// with 1,000 entities.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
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

void timeCase(const char* name, int repeats, const std::function<void()>& work) {
  std::vector<double> t;
  for (int i = 0; i < repeats; ++i) {
    const auto t0 = Clock::now();
    work();
    t.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
  }
  std::printf("  %-34s median %6.3f s  (min %6.3f, max %6.3f, %d runs)\n", name, median(t),
              *std::min_element(t.begin(), t.end()), *std::max_element(t.begin(), t.end()), repeats);
  std::fflush(stdout);
}

gis::Frame squareFrame(int n) {
  gis::Frame f;
  f.cols = f.rows = n;
  f.maxX = f.maxY = n * 30.0;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 4000;
  const int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
  const fs::path dir = argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path() / "raster-io-bench";
  fs::create_directories(dir);
  gis::Settings s;
  s.workingFolder = dir.string() + "/";
  gis::Engine::instance().setSettings(s);

  const gis::Frame f = squareFrame(n);
  const std::size_t cells = f.cellCount();
  {
    std::vector<float> real(cells), whole(cells), small(cells);
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < cells; ++i) {
      seed = seed * 1664525u + 1013904223u;
      real[i] = float(500 + (seed >> 8) % 100000 / 100.0);
      whole[i] = float(int((seed >> 8) % 60000) - 30000);
      small[i] = float((seed >> 16) % 256);
    }
    gis::writeRaster(dir / "real.rst", f, gis::DataType::Real, real);
    gis::writeRaster(dir / "int.rst", f, gis::DataType::Integer, whole);
    gis::writeRaster(dir / "byte.rst", f, gis::DataType::Byte, small);
  }
  std::printf("raster %d x %d = %zu cells\n", n, n, cells);

  for (const char* type : {"real", "int", "byte"}) {
    const fs::path in = dir / (std::string(type) + ".rst");
    gis::Raster r = gis::readRaster(in);
    const gis::DataType t = r.doc.dataType;
    timeCase((std::string("readRaster ") + type).c_str(), repeats, [&] { r = gis::readRaster(in); });
    timeCase((std::string("writeRaster ") + type).c_str(), repeats,
             [&] { gis::writeRaster(dir / "copy.rst", f, t, r.cells); });
  }

  auto& engine = gis::Engine::instance();
  timeCase("RunModule Overlay 1 (add)", repeats, [&] { engine.RunModule("Overlay", "1*real.rst*int.rst*o.rst"); });
  timeCase("RunModule Overlay 3 (integer)", repeats, [&] { engine.RunModule("Overlay", "3*int.rst*byte.rst*o.rst"); });
  timeCase("RunModule Scalar 3 (multiply)", repeats, [&] { engine.RunModule("Scalar", "real.rst*s.rst*3*0.5"); });
  timeCase("RunModule Transform 5 (sqrt)", repeats, [&] { engine.RunModule("Transform", "real.rst*t.rst*5"); });
  timeCase("chain Scalar/Overlay/Transform", repeats, [&] {
    engine.RunModule("Scalar", "real.rst*c1.rst*3*0.5");
    engine.RunModule("Overlay", "1*c1.rst*real.rst*c2.rst");
    engine.RunModule("Transform", "c2.rst*c3.rst*5");
  });

  {
    const gis::Frame g = squareFrame(1000);
    std::vector<float> ids(g.cellCount()), density(g.cellCount()), weights(g.cellCount());
    for (int r = 0; r < 1000; ++r)
      for (int c = 0; c < 1000; ++c) {
        const std::size_t i = std::size_t(r) * 1000 + c;
        ids[i] = float(1 + (r / 25) * 25 + c / 40);  // 40 x 25 blocks of 25 x 40 cells
        density[i] = float(50 + (i * 7919) % 200);
        weights[i] = float((i * 104729) % 17);
      }
    gis::writeRaster(dir / "ids.rst", g, gis::DataType::Integer, ids);
    gis::writeRaster(dir / "dns.rst", g, gis::DataType::Real, density);
    gis::writeRaster(dir / "w.rst", g, gis::DataType::Real, weights);
    timeCase("RunModule Disaggregate (1 M cells)", repeats,
             [&] { engine.RunModule("Disaggregate", "ids.rst*dns.rst*w.rst*d.rst"); });
    // The same entities under identifiers spread over almost 4 million (codes of a census), then
    // over 10 million.
    for (const float spread : {3999.0f, 9973.0f}) {
      std::vector<float> coded(ids);
      for (float& v : coded) v = 1 + (v - 1) * spread;
      gis::writeRaster(dir / "ids2.rst", g, gis::DataType::Real, coded);
      timeCase(spread < 5000 ? "RunModule Disaggregate (ids < 4 M)" : "RunModule Disaggregate (ids < 10 M)",
               repeats, [&] { engine.RunModule("Disaggregate", "ids2.rst*dns.rst*w.rst*d.rst"); });
    }
  }
  fs::remove_all(dir);
  return 0;
}
