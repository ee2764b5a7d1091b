// Times radarrain: a month of hourly radar files (conversion and series), then a year of series
// from hourly rasters already made.
//   radarrain_bench [radar cells] [folder]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/smoke.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/vector.hpp"
#include "platform/ui/ui.hpp"
#include "terrain/rdr_command.hpp"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
  const int cells = argc > 1 ? std::atoi(argv[1]) : 100000;
  const fs::path folder = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "radarrain_bench";
  fs::remove_all(folder);
  fs::create_directories(folder / "St4");
  const std::string w = folder.string() + "/";
  gis::Settings s = gis::Engine::instance().settings();
  s.workingFolder = w;
  gis::Engine::instance().setSettings(s);

  // Radar cells on a 400-column grid of 0.04 degrees.
  std::vector<gis::Feature> points;
  for (int k = 1; k <= cells; ++k)
    points.push_back({double(k), {{{-105 + 0.04 * ((k - 1) % 400), 25 + 0.04 * ((k - 1) / 400)}}}});
  gis::VectorDoc doc;
  doc.objectType = gis::ObjectType::Point;
  doc.refSystem = "latlong";
  doc.refUnits = "deg";
  gis::writeVector(w + "hrapgeonmr.vct", gis::ObjectType::Point, points, doc);
  std::vector<float> values(static_cast<std::size_t>(cells));
  // Every hour of July; of its first two days in the small run, the others missing.
  for (int day = 1; day <= bench::sized(31, 2); ++day)
    for (int h = 0; h < 24; ++h) {
      for (int k = 0; k < cells; ++k) values[std::size_t(k)] = float(((k * 7919 + day * 131 + h * 17) % 97) * 0.1);
      char name[32];
      std::snprintf(name, sizeof name, "ST4p_200807%02d%02d", day, h);
      std::ofstream(folder / "St4" / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * 4));
    }

  terrain::RdrRequest r;
  r.workingFolder = w;
  r.radarFolder = w + "St4/";
  r.firstMonth = r.lastMonth = 7;
  r.firstYear = r.lastYear = 2008;
  r.xMin = "-102";
  r.xMax = "-100";
  r.yMin = "28";
  r.yMax = "30";
  r.columns = r.rows = bench::sized(20, 4);
  r.firstColumn = r.firstRow = 10;
  r.outputRefSystem = gis::Engine::instance().GetGeorefFolder() + "latlong";
  Clock::time_point t0 = Clock::now(), seriesStart{};
  ui::ProgressScope progress([&](const std::string& text, long long, long long) {
    if (seriesStart == Clock::time_point{} && text.rfind("Series", 0) == 0) seriesStart = Clock::now();
  });
  terrain::radarSeries(r);
  const Clock::time_point t1 = Clock::now();
  std::printf("a month of %d-cell radar files onto 20 x 20 squares: %.2f s (conversion %.2f s, series %.2f s)\n", cells,
              std::chrono::duration<double>(t1 - t0).count(), std::chrono::duration<double>(seriesStart - t0).count(),
              std::chrono::duration<double>(t1 - seriesStart).count());
  std::fflush(stdout);

  // A year of series: the month's rasters copied to every month of 2008 (the 31st kept only
  // where the month has one); July and August in the small run.
  const int firstMonth = bench::sized(1, 7), lastMonth = bench::sized(12, 8);
  std::vector<fs::path> july;
  for (const auto& e : fs::directory_iterator(folder / "U14"))
    if (e.path().extension() == ".rst") july.push_back(e.path());
  for (int m = firstMonth; m <= lastMonth; ++m)
    if (m != 7)
      for (const fs::path& p : july) {
        const fs::directory_entry e(p);
        const std::string name = e.path().filename().string();
        char target[32];
        std::snprintf(target, sizeof target, "2008%02d%s", m, name.substr(6).c_str());
        fs::copy_file(e.path(), folder / "U14" / target, fs::copy_options::overwrite_existing);
        fs::copy_file(fs::path(e.path()).replace_extension(".rdc"),
                      folder / "U14" / fs::path(target).replace_extension(".rdc"), fs::copy_options::overwrite_existing);
      }
  r.convert = false;
  r.radarFolder = w + "U14/";
  r.firstMonth = firstMonth;
  r.lastMonth = lastMonth;
  const Clock::time_point t2 = Clock::now();
  terrain::radarSeries(r);
  std::printf("a year of series for 400 squares: %.2f s\n", std::chrono::duration<double>(Clock::now() - t2).count());
  fs::remove_all(folder);
  return 0;
}
