// The demographic command's rasters at the size of a state: a square frame of side x side cells
// (4000 by default, 16 M cells) with 3,000 rectangular municipalities and 1,000 localities;
// the distribution indicator with its surface by "Distancia ponderada", then the arid-zones
// indicator (De Martonne) with the domestic consumption, whose temperature average is one more
// Extract. Each case prints its wall time and the time of every module it ran; the surface is
// checked to keep each municipality's population.
//   waterpop_surfaces_bench [side]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "gisattr/gisattr.hpp"
#include "platform/db/database.hpp"
#include "platform/db/ddl.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/module.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/vector.hpp"
#include "waterpop/demography.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Elapsed seconds since t0, read from the steady clock.
double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Module name mapped to its accumulated seconds and number of runs; the wrappers fill it, and
// report prints and empties it.
std::map<std::string, std::pair<double, int>> times;

void wrapModules() {
  // Each listed module is replaced by a wrapper that times the original, so every run goes through
  // the timing without changes to the commands.
  for (const char* name : {"Initial", "Convert", "Polyras", "Area", "Assign", "Overlay", "VctAssign", "Interpol",
                           "Disaggregate", "Reclass", "Scalar", "Extract"}) {
    const gis::ModuleFunction* fn = gis::findModule(name);
    // A name that is not registered, or whose function is empty, is skipped and stays unwrapped.
    if (!fn || !*fn) continue;
    // The original function is copied before the replacement, so the wrapper keeps calling it
    // after the registry holds the wrapper.
    gis::ModuleFunction inner = *fn;
    gis::replaceModule(name, [inner, label = std::string(name)](gis::ModuleContext& ctx) {
      const auto t0 = Clock::now();
      inner(ctx);
      auto& slot = times[label];
      // The times are added only after inner returns, so a run that throws is not counted.
      slot.first += since(t0);
      ++slot.second;
    });
  }
}

// Prints the wall time, each module's runs and seconds, and the rest as "(other)", which is wall
// minus the sum of module times; it then empties the table so the next case starts from zero.
void report(const char* name, double wall) {
  std::printf("\n== %s: %.2f s\n", name, wall);
  double modules = 0;
  for (const auto& [module, v] : times) {
    std::printf("   %-12s %3d runs %8.3f s\n", module.c_str(), v.second, v.first);
    modules += v.first;
  }
  std::printf("   %-12s          %8.3f s\n", "(other)", wall - modules);
  std::fflush(stdout);
  times.clear();
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const int side = argc > 1 ? std::atoi(argv[1]) : 4000;
    // A 60 by 50 lattice gives 3000 municipalities.
    const int columns = 60, rows = 50, n = columns * rows, localities = 1000;
    // The folder name includes the process id, and any earlier folder at that path is removed
    // first.
    const fs::path dir = fs::temp_directory_path() / ("waterpop_surfaces_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string w = dir.string() + "/";
    gis::Settings s = gis::Engine::instance().settings();
    s.workingFolder = w;
    s.resourceFolders.clear();
    gis::Engine::instance().setSettings(s);
    // Wrapping happens before any command runs, so every module call below is timed.
    wrapModules();

    const auto t0 = Clock::now();
    std::mt19937 rng(16000000);
    std::uniform_real_distribution<double> u(0, 1);
    // Municipalities: a lattice of rectangles over the frame (1 unit per cell).
    std::vector<gis::Feature> polygons;
    // With the default side of 4000, each rectangle is about 66.67 units wide and 80 high.
    const double cw = double(side) / columns, ch = double(side) / rows;
    for (int j = 0; j < rows; ++j)
      for (int i = 0; i < columns; ++i) {
        const double x = i * cw, y = j * ch;
        // The ids run from 1 to 3000, row by row, matching Clave in the table; each ring is closed
        // by repeating its first corner.
        polygons.push_back({double(j * columns + i + 1), {{{x, y}, {x + cw, y}, {x + cw, y + ch}, {x, y + ch}, {x, y}}}});
      }
    gis::VectorDoc doc;
    doc.objectType = gis::ObjectType::Polygon;
    gis::writeVector(dir / "municipios.vct", gis::ObjectType::Polygon, polygons, doc);
    std::vector<gis::Feature> points;
    // Each locality gets one random point inside the frame; the braced list draws x before y.
    for (int k = 1; k <= localities; ++k) points.push_back({double(k), {{{u(rng) * side, u(rng) * side}}}});
    doc.objectType = gis::ObjectType::Point;
    gis::writeVector(dir / "localidades.vct", gis::ObjectType::Point, points, doc);
    {
      db::Database d = db::create(dir / "municipios.mdb");
      db::createTable(d, "Municipios", {{"Clave", "Integer"}, {"Nombre", "Text(40)"}, {"Pob", "Double"},
                                        {"Plr", "Double"}, {"Mda", "Double"}, {"Rsd", "Double"}});
      auto tx = d.transaction();
      for (int id = 1; id <= n; ++id) {
        // Populations range from 1000 to 51000; the residential class takes what is left after the
        // rounded 60% and 30%, so the three classes add up exactly to Pob.
        const double people = std::round(1000 + 50000 * u(rng));
        d.exec("INSERT INTO \"Municipios\" VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
               {id, "M" + std::to_string(id), people, std::round(people * 0.6), std::round(people * 0.3),
                people - std::round(people * 0.6) - std::round(people * 0.3)});
      }
      tx.commit();
      db::Database l = db::create(dir / "localidades.mdb");
      db::createTable(l, "Localidades", {{"Clave", "Integer"}, {"Habitantes", "Double"}});
      auto lt = l.transaction();
      // Localities hold between 100 and 20100 inhabitants.
      for (int k = 1; k <= localities; ++k) l.exec("INSERT INTO \"Localidades\" VALUES (?1, ?2)", {k, std::round(100 + 20000 * u(rng))});
      lt.commit();
    }
    gisattr::CreateVlx(w + "municipios.vlx", "municipios", w + "municipios.mdb", "Municipios", "Clave");
    gisattr::CreateVlx(w + "localidades.vlx", "localidades", w + "localidades.mdb", "Localidades", "Clave");
    gis::Frame f;
    f.cols = f.rows = side;
    f.maxX = f.maxY = side;
    std::vector<float> t(f.cellCount()), p(f.cellCount());
    for (std::size_t i = 0; i < t.size(); ++i) {
      // x and y are the column and row fractions of the frame: temperature rises from 12 to 26
      // across the columns, and precipitation from 200 to 1100 across the rows.
      const double x = double(i % std::size_t(side)) / side, y = double(i / std::size_t(side)) / side;
      t[i] = float(12 + 14 * x);
      p[i] = float(200 + 900 * y);
    }
    gis::writeRaster(dir / "temperatura.rst", f, gis::DataType::Real, t);
    gis::writeRaster(dir / "precipitacion.rst", f, gis::DataType::Real, p);
    std::printf("data: %d x %d cells, %d municipalities, %d localities (%.2f s to write)\n", side, side, n, localities,
                since(t0));
    // Cleared so the first report counts only the demographic command's modules.
    times.clear();

    using waterpop::DemographicRole;
    waterpop::DemographyRequest r;
    r.collection = w + "municipios.vlx";
    r.output = w + "pob.vlx";
    r.items[waterpop::IDP] = true;
    r.rows[DemographicRole::Population] = {"Municipios", "Pob", ""};
    // The accepted frame matches the rasters: side by side cells of one unit each.
    r.frameAccepted = true;
    r.frame.refSystem = "plane";
    r.frame.refUnits = "m";
    r.frame.maxX = r.frame.maxY = side;
    r.frame.cols = r.frame.rows = side;
    // The surface distributes the population with the localities' Habitantes field as weights.
    r.distribution = waterpop::Distribution::WeightedDistance;
    r.localities = w + "localidades.vlx";
    r.localitiesTable = "Localidades";
    r.localitiesField = "Habitantes";
    auto t1 = Clock::now();
    waterpop::runDemography(r);
    report("IDP with the surface by \"Distancia ponderada\"", since(t1));

    // Each municipality keeps its population.
    {
      // The command's surface and its entity-id raster are read back; the id of each cell tells
      // which municipality its value belongs to.
      const gis::Raster surface = gis::readRaster(dir / "pob_DstPnd.rst");
      const gis::Raster ids = gis::readRaster(dir / "~$~IdnEnt.rst");
      // Indexed by id from 0 to n; slot 0 gathers cells whose id is 0.
      std::vector<double> total(std::size_t(n) + 1, 0);
      for (std::size_t i = 0; i < surface.cells.size(); ++i) total[std::size_t(ids.cells[i])] += surface.cells[i];
      db::Database d = db::open(dir / "municipios.mdb", db::Access::ReadOnly);
      db::Cursor c = d.query("SELECT \"Clave\", \"Pob\" FROM \"Municipios\"");
      double worst = 0;
      while (c.next()) {
        const double want = *c.value(1).number();
        // Relative difference between the summed surface and the table's population; only the
        // largest is kept.
        worst = std::max(worst, std::fabs(total[std::size_t(c.value(0).integer())] - want) / want);
      }
      std::printf("   largest relative difference of a municipality's total: %.2e %s\n", worst,
                  worst < 1e-4 ? "(kept)" : "(NOT KEPT)");
      // Returning here skips the removal, so the folder stays for inspection.
      if (worst >= 1e-4) return 1;
    }

    // Only the indicator flags and the settings below change; the frame, localities and population
    // row carry over from the first case.
    r.items = {};
    r.items[waterpop::IPZA] = true;
    r.items[waterpop::ICDEA] = true;
    // Population is created with a uniform distribution, using the temperature and precipitation
    // rasters named below.
    r.createPopulation = true;
    r.distribution = waterpop::Distribution::Uniform;
    r.temperature = "temperatura";
    r.precipitation = "precipitacion";
    r.rows[DemographicRole::PopularClass] = {"Municipios", "Plr", ""};
    r.rows[DemographicRole::MiddleClass] = {"Municipios", "Mda", ""};
    r.rows[DemographicRole::ResidentialClass] = {"Municipios", "Rsd", ""};
    t1 = Clock::now();
    waterpop::runDemography(r);
    report("IPZA (De Martonne) with ICDEA", since(t1));
    fs::remove_all(dir);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "waterpop_surfaces_bench: %s\n", e.what());
    return 1;
  }
}
