// The climate-station preparation on a daily table of stations x years x 12 months x 3 variables
// (default 1,000 x 30: 1.08 million rows): the monthly averages of one variable, and the time the
// grid of the daily table takes to show its first rows.
//   QT_QPA_PLATFORM=offscreen station_prep_bench [stations] [years] [operation: + / < >]
#include <unistd.h>

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "hydrocycle/station_prep.hpp"
#include "platform/db/database.hpp"
#include "platform/ui/table_view.hpp"

namespace {

namespace fs = std::filesystem;

template <class Fn>
double seconds(Fn&& fn) {
  const auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int stations = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int years = argc > 2 ? std::atoi(argv[2]) : 30;
  const std::string op = argc > 3 ? argv[3] : "/";
  fs::path dir = fs::temp_directory_path() / ("station_prep_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path mdb = dir / "clima.mdb";
  const char* variables[] = {"PRC", "TMX", "TMN"};
  double tWrite = seconds([&] {
    db::Database d = db::create(mdb);
    std::string create = "CREATE TABLE \"Diario\" (\"Est\" INTEGER, \"Periodo\" TEXT(6) COLLATE NOCASE, "
                         "\"Var\" TEXT(3) COLLATE NOCASE";
    std::string insert = "INSERT INTO \"Diario\" VALUES (?, ?, ?";
    for (int i = 1; i <= 31; ++i) {
      create += ", \"D" + std::to_string(i) + "\" DOUBLE";
      insert += ", ?";
    }
    d.exec(create + ")");
    insert += ")";
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> value(0, 40);
    std::uniform_int_distribution<int> pick(0, 999);
    auto tx = d.transaction();
    for (int s = 1; s <= stations; ++s)
      for (int y = 1980; y < 1980 + years; ++y)
        for (int m = 1; m <= 12; ++m)
          for (const char* v : variables) {
            char period[24];
            std::snprintf(period, sizeof period, "%04d%02d", y, m);
            db::Params p{s, std::string(period), std::string(v)};
            for (int i = 1; i <= 31; ++i) p.emplace_back(pick(rng) == 0 ? -99999.0 : value(rng));
            d.exec(insert, p);
          }
    tx.commit();
  });
  std::printf("%d daily rows written in %.2f s\n", stations * years * 36, tWrite);

  double tGrid = seconds([&] {
    ui::PagedTableView grid;
    grid.showTable(db::open(mdb, db::Access::ReadOnly), "Diario");
    grid.resize(600, 300);
    grid.show();
    QCoreApplication::processEvents();
  });
  std::printf("grid of the daily table shown: %.3f s\n", tGrid);

  hydrocycle::StationPrepRequest r;
  r.workingFolder = dir.string() + "/";
  r.inputDatabase = mdb.string();
  r.table = "Diario";
  r.stationField = "Est";
  r.periodField = "Periodo";
  r.variableField = "Var";
  r.variableValue = "TMX";
  for (int i = 1; i <= 31; ++i) r.dayFields.push_back("D" + std::to_string(i));
  r.operation = op == "+"   ? hydrocycle::MonthOperation::Total
                : op == "<" ? hydrocycle::MonthOperation::Minimum
                : op == ">" ? hydrocycle::MonthOperation::Maximum
                            : hydrocycle::MonthOperation::Average;
  r.output = "mensual";
  r.pointsVector = "estaciones";
  double tRun = seconds([&] { hydrocycle::runStationPrep(r); });
  std::printf("monthly values (%s) of %d stations x %d years: %.2f s\n", op.c_str(), stations, years, tRun);
  fs::remove_all(dir);
  return 0;
}
