// The health data preparation at the size of a national series: 1,500,000 death records into 30
// yearly tables x 18 age groups x 2,500 municipalities with "Cuenta"; the same records read from
// a .csv; and the "Intersectar" extraction of the 2,500 polygons on the default grid.
//   data_preparation_bench [records] [polygons per side]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "gisattr/gisattr.hpp"
#include "platform/db/database.hpp"
#include "platform/db/sources/table_source.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/vector.hpp"
#include "tabletools/external_data.hpp"

namespace {

namespace fs = std::filesystem;

// Runs fn once and returns its wall time in seconds. The steady clock is not moved by changes to
// the system clock. Results leave fn only through what its lambda captures by reference.
template <class Fn>
double seconds(Fn&& fn) {
  const auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Builds one tree parameter in values mode with a single level on `field` that lists the given
// values. For example, every("Edad", "Edad", ages) gives one level of 18 values, "0" to "17".
tabletools::PrmParameter every(const std::string& caption, const std::string& field, std::vector<std::string> values) {
  tabletools::PrmParameter p{caption, tabletools::kModeValues, {}};
  p.levels.push_back({field, true, std::move(values), {}});
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  // Defaults to 1,500,000 records and 50 per side, so 2,500 polygons. std::atol and std::atoi
  // return 0 for a non-numeric argument.
  const long records = argc > 1 ? std::atol(argv[1]) : 1500000;
  const int side = argc > 2 ? std::atoi(argv[2]) : 50;
  const int polygons = side * side;
  // The folder name carries the process id, so runs at the same time do not share files.
  fs::path dir = fs::temp_directory_path() / ("health_prep_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string W = dir.string() + "/";
  // The engine's working folder is changed on a copy of its settings, and the copy is written back
  // before any file is made.
  gis::Settings settings = gis::Engine::instance().settings();
  settings.workingFolder = W;
  gis::Engine::instance().setSettings(settings);

  {
    std::ofstream csv(dir / "defunciones.csv");
    csv << "Mun,Edad,Anio,Sexo,Causa\n";
    // The fixed seed 5 writes the same file on every run. Mun draws 1..polygons to match the
    // polygon ids below. Edad has 18 values and Anio 30 (1980..2009), matching the ages and years
    // lists.
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> mun(1, polygons), edad(0, 17), anio(1980, 2009), sexo(1, 2), causa(0, 99);
    for (long i = 0; i < records; ++i)
      csv << mun(rng) << ',' << edad(rng) << ',' << anio(rng) << ',' << sexo(rng) << ",A" << causa(rng) << '\n';
  }
  std::vector<gis::Feature> squares;
  for (int r = 0; r < side; ++r)
    for (int c = 0; c < side; ++c) {
      const double x = c * 1000, y = r * 1000;
      // Ids run row by row from 1, so with side 50 the square at r = 1, c = 0 gets id 51 and the
      // last gets 2,500, the same range as the Mun values. Each ring repeats its first point to
      // close it.
      squares.push_back({double(r * side + c + 1), {{{x, y}, {x, y + 1000}, {x + 1000, y + 1000}, {x + 1000, y}, {x, y}}}});
    }
  gis::VectorDoc doc;
  doc.refSystem = "plane";
  gis::writeVector(dir / "mun.vct", gis::ObjectType::Polygon, squares, doc);
  // The extent: the lower-left quarter of the municipalities.
  const double half = side * 500.0;
  gis::writeVector(dir / "region.vct", gis::ObjectType::Polygon,
                   {{1, {{{0, 0}, {0, half}, {half, half}, {half, 0}, {0, 0}}}}}, doc);

  // Gives `input` a value so the timed lambda can reassign it. Only openSource is inside the
  // timing.
  db::Database input = db::Database::openImage("none");
  const double read = seconds([&] { input = db::openSource(dir / "defunciones.csv", ".csv", "defunciones"); });
  std::printf("%ld records read from a %.0f MB .csv: %.2f s\n", records, double(fs::file_size(dir / "defunciones.csv")) / 1e6,
              read);

  // The values are the same decimal strings the .csv holds, for example "1980".
  std::vector<std::string> muns, ages, years;
  for (int i = 1; i <= polygons; ++i) muns.push_back(std::to_string(i));
  for (int i = 0; i < 18; ++i) ages.push_back(std::to_string(i));
  for (int y = 1980; y < 2010; ++y) years.push_back(std::to_string(y));
  tabletools::ExternalDataRequest rq;
  rq.preparation = tabletools::Preparation::Health;
  rq.workingFolder = W;
  rq.table = "defunciones";
  rq.spatial.file = W + "mun.vct";
  rq.spatial.outputRefSystem = "plane";
  // The parameters, in order, are: space by Mun, age by Edad, period by Anio, and a fourth
  // parameter with an empty caption and no levels.
  rq.tree = {every("Espacio", "Mun", muns), every("Edad", "Edad", ages), every("Periodo", "Anio", years),
             tabletools::PrmParameter{"", tabletools::kModeValues, {}}};
  rq.outputName = "salud";
  rq.outputDatabase = W + "salud.mdb";
  rq.display = false;
  tabletools::ExternalDataResult r;
  double t = seconds([&] { r = tabletools::prepareExternalData(input, rq); });
  std::printf("%ld records, %d municipalities, %zu tables of %zu columns: %.2f s\n", records, polygons,
              r.tables.size(), ages.size(), t);

  // A copy, so the extraction settings do not change rq.spatial.
  tabletools::SpatialEntities spatial = rq.spatial;
  spatial.extraction = tabletools::Extraction::Intersect;
  spatial.extentFile = W + "region.vct";
  // The plan is made before timing starts. Only runSpatialSteps is timed.
  tabletools::SpatialPlan plan = tabletools::planSpatialEntities(spatial, W + "region_out.mdb");
  t = seconds([&] { tabletools::runSpatialSteps(spatial, plan, W); });
  std::printf("extraction of %d polygons: %.2f s\n", polygons, t);
  fs::remove_all(dir);
  return 0;
}
