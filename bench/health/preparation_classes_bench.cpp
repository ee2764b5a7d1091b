// "Preprocesar" with many table classes: a small .csv (one record per class, 100 municipalities)
// whose causes are grouped into N classes of the tables parameter, one output table each. The
// classes are made through the parameter tree as the form makes them, then the preparation runs.
//   preparation_classes_bench [classes...]   (3000 6000 by default)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/db/database.hpp"
#include "platform/db/sources/table_source.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/vector.hpp"
#include "tabletools/external_data.hpp"
#include "tabletools/parameter_tree.hpp"

namespace {

namespace fs = std::filesystem;

template <class Fn>
double seconds(Fn&& fn) {
  const auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Fixed width with zero padding, so 42 gives "C00042".
std::string cause(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "C%05d", i);
  return b;
}

void runCase(int classes) {
  // Every case in a run uses the same path, so the folder is cleared before use.
  const fs::path dir = fs::temp_directory_path() / ("prep_classes_bench_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string W = dir.string() + "/";
  gis::Settings settings = gis::Engine::instance().settings();
  settings.workingFolder = W;
  gis::Engine::instance().setSettings(settings);
  {
    std::ofstream csv(dir / "casos.csv");
    csv << "Mun,Edad,Causa,Casos\n";
    // Row i gets Mun (i % 100) + 1, Edad i % 18, a cause of its own and a count of 1, so each
    // class has exactly one record.
    for (int i = 0; i < classes; ++i) csv << (i % 100) + 1 << ',' << (i % 18) << ',' << cause(i) << ",1\n";
  }
  std::vector<gis::Feature> squares;
  for (int r = 0; r < 10; ++r)
    for (int c = 0; c < 10; ++c) {
      const double x = c * 1000, y = r * 1000;
      squares.push_back({double(r * 10 + c + 1), {{{x, y}, {x, y + 1000}, {x + 1000, y + 1000}, {x + 1000, y}, {x, y}}}});
    }
  gis::VectorDoc doc;
  doc.refSystem = "plane";
  gis::writeVector(dir / "mun.vct", gis::ObjectType::Polygon, squares, doc);

  db::Database input = db::openSource(dir / "casos.csv", ".csv");
  // The lister reads level values from "casos#csv", the same table name the request uses.
  tabletools::TPrmNde tree({"Espacio", "Edad", "Causa", ""}, {"Mun", "Edad", "Causa", "Casos"},
                           [&](const tabletools::LevelListing& l) { return tabletools::listLevelValues(input, "casos#csv", l); });
  // Follows the steps the form takes. Class i + 1 is named "K" plus the cause and selects only
  // that cause. For example, class 1 is "KC00000" and selects "C00000".
  const double treeTime = seconds([&] {
    tree.setLevelField("Mun");
    tree.selectParameter(tabletools::TPrmNde::kFields);
    tree.setLevelField("Edad");
    tree.selectParameter(tabletools::TPrmNde::kTables);
    tree.setLevelField("Causa");
    for (int i = 0; i < classes; ++i) {
      tree.stepClass(i + 1);
      tree.nameClass("K" + cause(i));
      tree.addSelection({cause(i)});
    }
  });
  tabletools::ExternalDataRequest rq;
  rq.preparation = tabletools::Preparation::Health;
  rq.workingFolder = W;
  rq.table = "casos#csv";
  rq.spatial.file = W + "mun.vct";
  rq.spatial.outputRefSystem = "plane";
  rq.tree = tree.parameters();
  rq.outputName = "salud";
  rq.outputDatabase = W + "salud.mdb";
  rq.display = false;
  tabletools::ExternalDataResult r;
  const double run = seconds([&] { r = tabletools::prepareExternalData(input, rq); });
  std::printf("%d classes from a %.0f KB .csv: classes made in %.2f s; %zu tables written in %.2f s\n", classes,
              double(fs::file_size(dir / "casos.csv")) / 1e3, treeTime, r.tables.size(), run);
  fs::remove_all(dir);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> cases;
  for (int i = 1; i < argc; ++i) cases.push_back(std::atoi(argv[i]));
  // With no arguments, the cases are 3000 and 6000 classes.
  if (cases.empty()) cases = {3000, 6000};
  for (int n : cases) runCase(n);
  return 0;
}
