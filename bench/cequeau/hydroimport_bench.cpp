// hydroimport on a 30-year monthly-row table of 300 stations (108,000 rows, about 3.3 million
// values) and a 1,000 x 1,000-cell study zone, in a temporary folder.
//   hydroimport_bench [files] [rasters]   (both by default)
// "files": the whole period (10,958 days) through the station-list route, which makes no raster.
// "rasters": the vector route over 60 days, with the time per daily raster.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/smoke.hpp"
#include "cequeau/hydroimport/hydro_import.hpp"
#include "platform/base/files.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/vector.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

const int kStations = bench::sized(300, 5), kYears = bench::sized(30, 2), kSide = bench::sized(1000, 100);

}  // namespace

int main(int argc, char** argv) {
  bool files = argc < 2, rasters = argc < 2;
  for (int i = 1; i < argc; ++i) {
    files |= std::string(argv[i]) == "files";
    rasters |= std::string(argv[i]) == "rasters";
  }
  const fs::path root = fs::temp_directory_path() / ("hydroimport_bench_" + std::to_string(getpid()));
  fs::create_directories(root / "out");
  gis::Settings s = gis::Engine::instance().settings();
  s.workingFolder = root.string() + "/";
  gis::Engine::instance().setSettings(s);

  std::mt19937 rng(7);
  gis::Frame f;
  f.cols = f.rows = kSide;
  f.minX = 0;
  f.maxX = f.maxY = kSide * 100.0;
  f.minY = 0;
  gis::writeRaster(root / "zona.rst", f, gis::DataType::Integer, std::vector<float>(f.cellCount(), 1));
  std::vector<gis::Feature> points;
  std::string list;
  for (int i = 1; i <= kStations; ++i) {
    gis::Feature p;
    p.id = 1000 + i;
    p.parts = {{{std::uniform_real_distribution<>(0, f.maxX)(rng), std::uniform_real_distribution<>(0, f.maxY)(rng)}}};
    points.push_back(p);
    list += std::to_string(1000 + i) + "\r\n";
  }
  gis::writeVector(root / "est.vct", gis::ObjectType::Point, points, gis::VectorDoc{});
  base::writeFileAtomically(root / "lista.txt", list);

  auto t0 = Clock::now();
  std::string table = "Estacion,Anio,Mes";
  for (int d = 1; d <= 31; ++d) table += ",D" + std::to_string(d);
  table += "\r\n";
  std::uniform_int_distribution<int> flow(0, 99999);
  char buf[32];
  for (int st = 1; st <= kStations; ++st)
    for (int y = 1970; y < 1970 + kYears; ++y)
      for (int m = 1; m <= 12; ++m) {
        table += std::to_string(1000 + st) + "," + std::to_string(y) + "," + std::to_string(m);
        for (int d = 1; d <= 31; ++d) {
          const int v = flow(rng);
          if (v % 50 == 0) {
            table += ",-1000";
          } else {
            std::snprintf(buf, sizeof buf, ",%d.%02d", v / 100, v % 100);
            table += buf;
          }
        }
        table += "\r\n";
      }
  base::writeFileAtomically(root / "hid.csv", table);
  std::printf("table: %d rows, %.1f MB, written in %.2f s\n", kStations * kYears * 12, table.size() / 1e6, since(t0));

  hydroimport::ImportRequest r;
  r.outputFolder = (root / "out").string();
  r.table = (root / "hid.csv").string();
  r.prefix = "Q";
  r.startYear = 1970;
  r.endYear = 1970 + kYears - 1;
  r.endMonth = 12;
  r.endDay = 31;
  if (files) {
    r.vectorRoute = false;
    r.stationList = (root / "lista.txt").string();
    t0 = Clock::now();
    const auto res = hydroimport::importHydrometric(r);
    std::printf("files: %zu days, %zu values in %.2f s\n", res.days, res.values, since(t0));
  }
  if (rasters) {
    r.vectorRoute = true;
    r.stationVector = (root / "est.vct").string();
    r.zoneRaster = (root / "zona.rst").string();
    r.endYear = 1970;
    r.endMonth = 3;
    r.endDay = 1;
    // one day first: the station raster and the list, made once per run
    r.endMonth = 1;
    r.endDay = 1;
    t0 = Clock::now();
    hydroimport::importHydrometric(r);
    const double once = since(t0);
    r.endMonth = 3;
    r.endDay = 1;
    t0 = Clock::now();
    const auto res = hydroimport::importHydrometric(r);
    const double t = since(t0);
    std::printf("vector route with rasters: %zu days in %.2f s (one day: %.2f s), %.3f s a day\n", res.days, t, once,
                (t - once) / double(res.days - 1));
  }
  fs::remove_all(root);
  return 0;
}
