// The water-use and evaluation commands at the size of a national census: 5,000 municipalities
// with their counts spread over three databases (the collection's, a services database and an
// indices database), all five water-use indicators, then an evaluation of ten indicators.
//   waterpop_bench [entities]   (5000 by default)
// Each step prints its wall time.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "gisattr/gisattr.hpp"
#include "platform/db/database.hpp"
#include "platform/db/ddl.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/ui.hpp"
#include "waterpop/demography.hpp"
#include "waterpop/evaluation.hpp"
#include "waterpop/water_use.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Elapsed seconds since t0, read from the steady clock so that changes to the system clock do not
// skew the measured times.
double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Processor time of the process so far (user + system), to tell the work from waiting on a busy
// machine or on the disk.
double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // User and system times are summed separately for seconds and microseconds and then joined; e.g.
  // 1 s 500000 µs of user time and 0 s 250000 µs of system time give 1.75.
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// A table of `n` entities: the key "Clave" and one integer or real column per name.
void table(const fs::path& file, const std::string& name, const std::vector<std::string>& columns, int n,
           std::mt19937& rng, bool withName) {
  // An existing file is opened rather than recreated, so several tables could share one database;
  // each call in this program names its own file.
  db::Database d = fs::exists(file) ? db::open(file) : db::create(file);
  // The key comes first, and the order of defs is the order of the positional parameters in the
  // INSERT below.
  std::vector<db::ColumnDef> defs{{"Clave", "Integer"}};
  if (withName) defs.push_back({"Nombre", "Text(40)"});
  for (const std::string& c : columns) defs.push_back({c, "Double"});
  db::createTable(d, name, defs);
  std::string sql = "INSERT INTO " + db::quoteId(name) + " VALUES (?1";
  // One placeholder per column definition: Municipios, with its name and four counts, has six
  // definitions and gets "?1, ?2, ?3, ?4, ?5, ?6".
  for (std::size_t k = 2; k <= defs.size(); ++k) sql += ", ?" + std::to_string(k);
  sql += ")";
  std::uniform_real_distribution<double> u(0.2, 1.0);
  // All n rows are inserted inside one transaction, which is committed after the loop.
  auto tx = d.transaction();
  for (int id = 1; id <= n; ++id) {
    db::Params p{id};
    if (withName) p.emplace_back("Municipio " + std::to_string(id));
    // people lies between 410 and 2010, and each count is round(people * u), so no count exceeds
    // people; e.g. u = 0.5 gives 1010 people, then u = 0.25 gives a count of 253.
    const double people = std::round(2000 * u(rng)) + 10;
    for (std::size_t k = 0; k < columns.size(); ++k) p.emplace_back(std::round(people * u(rng)));
    // p holds the id, then the name when there is one, then one value per column, matching the
    // order of defs.
    d.exec(sql, p);
  }
  tx.commit();
}

}  // namespace

int main(int argc, char** argv) {
  // A non-numeric argument reads as 0 through atoi, and every loop below then writes no rows.
  const int n = argc > 1 ? std::atoi(argv[1]) : 5000;
  // The folder name includes the process id so concurrent runs do not share files, and anything
  // left at that path is removed first.
  const fs::path dir = fs::temp_directory_path() / ("waterpop_bench_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // w ends with "/" so file names can be appended to it directly.
  const std::string w = dir.string() + "/";
  gis::Settings s = gis::Engine::instance().settings();
  s.workingFolder = w;
  s.resourceFolders.clear();
  // The engine's working folder becomes the temporary folder and its resource folders are emptied
  // before any command runs.
  gis::Engine::instance().setSettings(s);

  // A fixed seed gives the same data for the same n; all tables draw from this one generator, so
  // their contents also depend on the order of the calls.
  std::mt19937 rng(20110602);
  table(dir / "municipios.mdb", "Municipios", {"Viv", "Ocp", "Pob", "Agua"}, n, rng, true);
  table(dir / "servicios.mdb", "Servicios", {"ConAgua", "ConSanitario", "ConDrenaje"}, n, rng, false);
  table(dir / "indices.mdb", "Indices", {"Adultos", "Alfabetas", "EdadEsc", "Escolares", "Vida", "PIB"}, n, rng, false);
  // The collection is built over Municipios, keyed by Clave.
  gisattr::CreateVlx(w + "municipios.vlx", "municipios", w + "municipios.mdb", "Municipios", "Clave");

  using waterpop::Role;
  waterpop::WaterUseRequest r;
  r.workingFolder = w;
  r.collection = w + "municipios.vlx";
  r.output = w + "uso.vlx";
  // Five true flags turn on all five water-use indicators.
  r.items = {true, true, true, true, true};
  r.education = waterpop::Education::Computed;
  const std::string services = w + "servicios.mdb", indices = w + "indices.mdb";
  // Each role names a table, a field and a database; an empty database refers to the collection's
  // own, while the services and indices rows name their separate files.
  r.rows[Role::OccupiedDwellings] = {"Municipios", "Viv", ""};
  r.rows[Role::DwellingOccupants] = {"Municipios", "Ocp", ""};
  r.rows[Role::DwellingsWithWater] = {"Servicios", "ConAgua", services};
  r.rows[Role::DwellingsWithToilet] = {"Servicios", "ConSanitario", services};
  r.rows[Role::DwellingsWithDrainage] = {"Servicios", "ConDrenaje", services};
  r.rows[Role::Population] = {"Municipios", "Pob", ""};
  r.rows[Role::AvailableWater] = {"Municipios", "Agua", ""};
  r.rows[Role::AdultPopulation] = {"Indices", "Adultos", indices};
  r.rows[Role::LiterateAdults] = {"Indices", "Alfabetas", indices};
  r.rows[Role::SchoolAgePopulation] = {"Indices", "EdadEsc", indices};
  r.rows[Role::SchoolPopulation] = {"Indices", "Escolares", indices};
  r.rows[Role::LifeExpectancy] = {"Indices", "Vida", indices};
  r.rows[Role::Income] = {"Indices", "PIB", indices};
  // WATERPOP_BENCH_STEPS=1 prints the time of each step of the commands.
  auto last = Clock::now();
  // The progress callback is installed only when the variable is set; otherwise the commands run
  // with no per-step printing.
  std::unique_ptr<ui::ProgressScope> steps;
  if (std::getenv("WATERPOP_BENCH_STEPS"))
    steps = std::make_unique<ui::ProgressScope>([&last](const std::string& text, long long, long long) {
      std::printf("   %.3f s, then %s\n", since(last), text.c_str());
      last = Clock::now();
    });
  auto t0 = Clock::now();
  // Processor time is sampled alongside wall time, so the difference shows how much of the wall
  // time was spent waiting.
  double c0 = cpuSeconds();
  waterpop::runWaterUse(r);
  std::printf("water use, five indicators, %d entities: %.3f s (processor %.3f s)\n", n, since(t0), cpuSeconds() - c0);

  // A demographic collection of the same entities with its five indicators.
  {
    db::Database d = db::create(dir / "dmg.mdb");
    db::createTable(d, "CrcDmgAgu", {{"IdnEnt", "Integer"}, {"NmbEnt", "Text(40)"}, {"IDP", "Double"},
                                     {"IPZA", "Double"}, {"ICDEA", "Double"}, {"ICP", "Double"}, {"IEH", "Double"}});
    std::uniform_real_distribution<double> u(0, 1);
    auto tx = d.transaction();
    for (int id = 1; id <= n; ++id)
      d.exec("INSERT INTO \"CrcDmgAgu\" VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
             {id, "Municipio " + std::to_string(id), 100 * u(rng), 100 * u(rng), 20 + 380 * u(rng), 2.5 * u(rng),
              20 * u(rng)});
    tx.commit();
  }
  gisattr::CreateVlx(w + "dmg.vlx", "municipios", w + "dmg.mdb", "CrcDmgAgu", "IdnEnt");
  waterpop::EvaluationRequest e;
  e.workingFolder = w;
  e.output = w + "evl.vlx";
  e.demographic = {true, w + "dmg.vlx", {}};
  e.waterUse = {true, w + "uso.vlx", {}};
  const char* dmgFields[5] = {"IDP", "IPZA", "ICDEA", "ICP", "IEH"};
  const char* useFields[5] = {"ISA", "ISS", "ISD", "IADPC", "ISEH"};
  for (int i = 0; i < 5; ++i) {
    // Each of the five rows per source carries 0.2 as its third value, so the five values add up
    // to 1.0 for each source.
    e.demographic.rows.push_back({i + 1, dmgFields[i], 0.2, 0, 100});
    e.waterUse.rows.push_back({i + 1, useFields[i], 0.2, 0, 100});
  }
  t0 = Clock::now();
  c0 = cpuSeconds();
  waterpop::runEvaluation(e);
  std::printf("evaluation, ten indicators, %d entities: %.3f s (processor %.3f s)\n", n, since(t0), cpuSeconds() - c0);

  // Growth: 20 censuses 5 years apart, every rate method, then 50 projections by each method.
  {
    std::vector<std::string> fields;
    for (int k = 0; k < 20; ++k) fields.push_back("C" + std::to_string(k));
    db::Database d = db::create(dir / "censos.mdb");
    std::vector<db::ColumnDef> defs{{"Clave", "Integer"}};
    for (const std::string& f : fields) defs.push_back({f, "Double"});
    db::createTable(d, "Censos", defs);
    std::string sql = "INSERT INTO \"Censos\" VALUES (?1";
    // Placeholders ?1 to ?21: the key plus the twenty census columns C0 to C19.
    for (int k = 2; k <= 21; ++k) sql += ", ?" + std::to_string(k);
    sql += ")";
    std::uniform_real_distribution<double> u(-0.01, 0.03);
    auto tx = d.transaction();
    for (int id = 1; id <= n; ++id) {
      db::Params p{id};
      // Starting populations run from 1000 to 1699 by id, and each entity draws one rate from
      // [-0.01, 0.03).
      double people = 1000 + id % 700, rate = u(rng);
      // Each census multiplies the previous one by exp(5 * rate); a rate of 0.02 gives a factor of
      // e^0.1 ≈ 1.105, so 1000, 1105, 1221, and so on.
      for (int k = 0; k < 20; ++k, people *= std::exp(5 * rate)) p.emplace_back(std::round(people));
      d.exec(sql, p);
    }
    tx.commit();
  }
  waterpop::DemographyRequest g;
  g.collection = w + "municipios.vlx";
  g.output = w + "crecimiento.vlx";
  g.items[waterpop::ICP] = true;
  g.firstYear = 1920;
  // Twenty censuses 5 years apart starting in 1920 end in 2015.
  g.yearsBetween = 5;
  for (int k = 0; k < 20; ++k) g.censuses.push_back({"Censos", "C" + std::to_string(k), w + "censos.mdb"});
  g.coefficient = 0.99;
  // Both rate methods are timed on the same request; each run writes to the same output
  // collection.
  for (auto rate : {waterpop::RateMethod::Geometric, waterpop::RateMethod::AutoAdjust}) {
    g.rate = rate;
    t0 = Clock::now();
    waterpop::runDemography(g);
    std::printf("growth rates (%s), 20 censuses, %d entities: %.3f s\n",
                rate == waterpop::RateMethod::Geometric ? "geometric" : "auto-adjusted", n, since(t0));
  }
  g.rate = waterpop::RateMethod::Geometric;
  g.project = true;
  g.projections = 50;
  const char* names[4] = {"arithmetic", "geometric", "logistic", "least squares"};
  for (int m = 0; m < 4; ++m) {
    // The loop index is converted to the enum, and names[m] supplies the label printed for that
    // value.
    g.projection = waterpop::Projection(m);
    t0 = Clock::now();
    waterpop::runDemography(g);
    std::printf("rates and 50 %s projections, %d entities: %.3f s\n", names[m], n, since(t0));
  }
  // The temporary folder with every database and collection is removed at the end.
  fs::remove_all(dir);
  return 0;
}
