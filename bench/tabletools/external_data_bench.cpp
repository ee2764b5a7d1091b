// The external-data preparation on a statistics table of 1,000,000 records over a collection of
// 2,500 square polygons: 5 output tables (one per cause) of 20 value columns (one per age group),
// with the "Tabular" extraction.
//   external_data_bench [records] [polygons per side]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "gisattr/gisattr.hpp"
#include "platform/db/database.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/vector.hpp"
#include "tabletools/external_data.hpp"

namespace {

namespace fs = std::filesystem;

template <class Fn>
double seconds(Fn&& fn) {
  const auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

tabletools::PrmParameter every(const std::string& caption, const std::string& field, std::vector<std::string> values) {
  tabletools::PrmParameter p{caption, tabletools::kModeValues, {}};
  p.levels.push_back({field, true, std::move(values), {}});
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  const long records = argc > 1 ? std::atol(argv[1]) : 1000000;
  const int side = argc > 2 ? std::atoi(argv[2]) : 50;
  const int polygons = side * side;
  fs::path dir = fs::temp_directory_path() / ("external_data_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string W = dir.string() + "/";
  gis::Settings settings = gis::Engine::instance().settings();
  settings.workingFolder = W;
  gis::Engine::instance().setSettings(settings);

  const char* causes[] = {"A", "B", "C", "D", "E"};
  {
    db::Database d = db::create(dir / "casos.mdb");
    d.exec("CREATE TABLE \"Casos\" (\"Mun\" INTEGER, \"Edad\" INTEGER, \"Causa\" TEXT(255) COLLATE NOCASE, \"N\" DOUBLE)");
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> mun(1, polygons), edad(0, 19), causa(0, 4);
    auto tx = d.transaction();
    for (long i = 0; i < records; ++i)
      d.exec("INSERT INTO \"Casos\" VALUES (?, ?, ?, ?)", {mun(rng), edad(rng), causes[causa(rng)], double(i % 7)});
    tx.commit();
  }
  {
    std::vector<gis::Feature> squares;
    for (int r = 0; r < side; ++r)
      for (int c = 0; c < side; ++c) {
        const double x = c * 100, y = r * 100;
        squares.push_back({double(r * side + c + 1), {{{x, y}, {x, y + 100}, {x + 100, y + 100}, {x + 100, y}, {x, y}}}});
      }
    gis::VectorDoc doc;
    doc.refSystem = "plane";
    gis::writeVector(dir / "mun.vct", gis::ObjectType::Polygon, squares, doc);
    db::Database c = db::create(dir / "mun.mdb");
    c.exec("CREATE TABLE \"Mun\" (\"Clave\" INTEGER)");
    auto tx = c.transaction();
    for (int i = 1; i <= polygons; ++i) c.exec("INSERT INTO \"Mun\" VALUES (?)", {i});
    tx.commit();
  }
  gisattr::CreateVlx(W + "mun.vlx", W + "mun.vct", W + "mun.mdb", "Mun", "Clave");

  std::vector<std::string> muns, ages, tables;
  for (int i = 1; i <= polygons; ++i) muns.push_back(std::to_string(i));
  for (int i = 0; i < 20; ++i) ages.push_back(std::to_string(i));
  for (const char* c : causes) tables.push_back(c);
  tabletools::ExternalDataRequest rq;
  rq.workingFolder = W;
  rq.table = "Casos";
  rq.spatial.file = W + "mun.vlx";
  rq.spatial.collection = true;
  rq.spatial.linkFields = {"Clave"};
  rq.spatial.outputRefSystem = "plane";
  rq.spatial.extraction = tabletools::Extraction::Tabular;
  rq.tree = {every("Municipio", "Mun", muns), every("Edad", "Edad", ages), every("Causa", "Causa", tables),
             tabletools::PrmParameter{"", tabletools::kModeValues, {}}};
  rq.outputName = "salida";
  rq.outputDatabase = W + "salida.mdb";
  rq.display = false;
  db::Database input = db::open(dir / "casos.mdb");
  tabletools::ExternalDataResult r;
  const double t = seconds([&] { r = tabletools::prepareExternalData(input, rq); });
  std::printf("%ld records, %d polygons, %zu tables of %zu columns: %.2f s\n", records, polygons, r.tables.size(),
              ages.size(), t);
  fs::remove_all(dir);
  return 0;
}
