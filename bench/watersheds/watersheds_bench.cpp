// Speed of the watershed commands on synthetic DEMs with pits.
//
//   watersheds_bench [size] [parameters size] [folder]
//
// On a size x size DEM (default 4000): "Acumulativa" with 20 outlets, "Ambos lados del río" with
// 20 watersheds; on a second DEM (default 3200 x 3200, about 10 M cells) the parameters of 10
// watersheds. The outlets are the cells of largest flow accumulation, at least 150 cells apart.
// Times go to standard output; nothing is asserted.
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "hydrocycle/wsh_command.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/vector.hpp"

namespace fs = std::filesystem;

namespace {

double seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::uint64_t mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// A basin draining south: a regional slope, sinuous valleys every 400 cells, and decimetre
// roughness that makes pits everywhere.
gis::Frame writeDem(const fs::path& dir, int size) {
  gis::Frame f;
  f.cols = f.rows = size;
  f.maxX = f.maxY = size * 30.0;
  std::vector<float> z(f.cellCount());
  for (int r = 0; r < size; ++r)
    for (int c = 0; c < size; ++c) {
      const double x = c + 60 * std::sin(r / 170.0);
      const double d = std::fabs(std::fmod(x, 400.0) - 200);  // distance to the nearest valley
      const double rough = double(mix(std::uint64_t(r) * 100003u + std::uint64_t(c)) >> 11) / double(1ull << 53);
      z[std::size_t(r) * size + c] = float(2000 - 0.3 * r + 0.8 * d + 0.5 * rough);
    }
  gis::writeRaster(dir / "mna.rst", f, gis::DataType::Real, z);
  return f;
}

// Point outlets at the cells of largest accumulation, at least `gap` cells apart.
void writeOutlets(const fs::path& dir, const gis::Frame& f, int count, int gap) {
  gis::Engine& e = gis::Engine::instance();
  e.runModule("pitremoval", {"mna.rst", "~$~b_fill.rst"});
  e.runModule("Runoff", {"~$~b_fill.rst", "~$~b_acc.rst", "n", "none", "none", "none", "none"});
  const gis::Raster acc = gis::readRaster(dir / "~$~b_acc.rst");
  std::vector<std::size_t> order(acc.cells.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::partial_sort(order.begin(), order.begin() + std::min<std::size_t>(order.size(), 200000), order.end(),
                    [&](std::size_t a, std::size_t b) { return acc.cells[a] > acc.cells[b]; });
  std::vector<gis::Feature> points;
  std::vector<std::pair<int, int>> taken;
  for (std::size_t k = 0; k < std::min<std::size_t>(order.size(), 200000) && int(points.size()) < count; ++k) {
    const int c = int(order[k] % std::size_t(f.cols)), r = int(order[k] / std::size_t(f.cols));
    bool far = true;
    for (const auto& [tc, tr] : taken) far = far && std::max(std::abs(tc - c), std::abs(tr - r)) >= gap;
    if (!far) continue;
    taken.push_back({c, r});
    points.push_back({double(points.size() + 1), {{{f.centreX(c), f.centreY(r)}}}});
  }
  gis::VectorDoc doc;
  doc.objectType = gis::ObjectType::Point;
  gis::writeVector(dir / "salidas.vct", gis::ObjectType::Point, points, doc);
  doc.objectType = gis::ObjectType::Line;
  gis::writeVector(dir / "rio.vct", gis::ObjectType::Line,
                   {{1.0, {{{f.maxX / 2 + 15, f.maxY}, {f.maxX / 2 + 15, f.minY}}}}}, doc);
  std::printf("  %zu outlets\n", points.size());
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  const int size = argc > 1 ? std::atoi(argv[1]) : 4000;
  const int prmSize = argc > 2 ? std::atoi(argv[2]) : 3200;
  const fs::path dir = argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path() / "watersheds_bench";
  fs::create_directories(dir);
  gis::Engine& e = gis::Engine::instance();
  gis::Settings s = e.settings();
  s.workingFolder = fs::absolute(dir).string() + "/";
  e.setSettings(s);
  const std::string w = s.workingFolder;

  std::printf("DEM %d x %d in %s\n", size, size, w.c_str());
  gis::Frame f = writeDem(dir, size);
  writeOutlets(dir, f, 20, 150);
  hydrocycle::WshDlmRequest d;
  d.workingFolder = w;
  d.dem = w + "mna.rst";
  d.outlets = w + "salidas.vct";
  d.stream = w + "rio.vct";
  d.display = false;
  auto t0 = std::chrono::steady_clock::now();
  d.method = hydrocycle::WshMethod::Accumulative;
  d.result = "acu";
  hydrocycle::RunWshDlm(d);
  std::printf("Acumulativa, 20 outlets: %.1f s\n", seconds(t0));
  t0 = std::chrono::steady_clock::now();
  d.method = hydrocycle::WshMethod::BothSides;
  d.result = "lados";
  hydrocycle::RunWshDlm(d);
  std::printf("Ambos lados del río, 20 watersheds: %.1f s\n", seconds(t0));

  std::printf("DEM %d x %d for the parameters\n", prmSize, prmSize);
  f = writeDem(dir, prmSize);
  writeOutlets(dir, f, 10, 150);
  d.method = hydrocycle::WshMethod::Independent;
  d.result = "cuencas";
  hydrocycle::RunWshDlm(d);
  hydrocycle::WshPrmRequest p;
  p.workingFolder = w;
  p.dem = w + "mna.rst";
  p.regionKind = ".rst";
  p.regionFile = w + "cuencas.rst";
  p.regionFolder = w;
  p.increment = "30";
  p.collection = "param";
  p.channel = "cauce";
  p.curve = "curva";
  p.display = false;
  t0 = std::chrono::steady_clock::now();
  hydrocycle::RunWshPrm(p);
  std::printf("Parameters of 10 watersheds: %.1f s\n", seconds(t0));
  return 0;
}
