// The health-rate command at the sizes users meet, in a temporary working folder:
//   health_bench [case...]   cases: rates yearly neighbourhood surface burden (all by default)
// rates: 3,000 municipalities x 18 age groups, direct and indirect standardisation, interval,
//        global empirical Bayes (maps aside).
// yearly: 30 tables of the same collections, each copied into the scratch database and run.
// neighbourhood: 2,500 polygons (50 x 50 squares) on the extent grid: "Orden", "Distancia" k = 3,
//        then local empirical Bayes on the built table.
// surface: the rates of the 2,500 polygons on 5000 x 4000 cells, "Matricial" and cubic trend.
// burden: 3,000 municipalities x 18 age groups, "AVAD =" as a rate with life expectancy: the
//        evaluation (copies and life table) and the acceptance (maps aside).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/smoke.hpp"
#include "gisattr/gisattr.hpp"
#include "health/burden_run.hpp"
#include "health/rates.hpp"
#include "health/scratch.hpp"
#include "health/smoothing.hpp"
#include "platform/db/database.hpp"
#include "platform/db/ddl.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/grid_frame.hpp"
#include "platform/gis/vector.hpp"
#include "platform/ui/ui.hpp"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
// Seconds on the steady clock since t0.
double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The 18 age groups. ageFields names them by their lower bound, so a = 17 gives "E85".
constexpr int kGroups = 18;

// Each case makes its own Folder, so cases never share files. The constructor creates a folder
// named with the process id and points the engine's working folder at it. w ends in a slash and is
// prefixed to every file name. The destructor uses an error_code so it does not throw, and it
// still removes the folder when a case throws.
struct Folder {
  fs::path dir;
  std::string w;
  Folder() {
    dir = fs::temp_directory_path() / ("health_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    w = dir.string() + "/";
    gis::Settings s = gis::Engine::instance().settings();
    s.workingFolder = w;
    gis::Engine::instance().setSettings(s);
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

std::vector<std::string> ageFields() {
  std::vector<std::string> f;
  for (int a = 0; a < kGroups; ++a) f.push_back("E" + std::to_string(a * 5));
  return f;
}

// n municipalities as a side x side lattice of squares of `cell` metres; deaths and population
// tables with `tables` yearly tables each.
void collections(const Folder& f, int side, double cell, int tables) {
  // Every loop and every table below uses the value returned by bench::sized.
  side = bench::sized(side, 6);
  std::vector<gis::Feature> polys;
  // Ids run row by row from 1, so id = j * side + i + 1. These are the IdMun keys of every table.
  for (int j = 0, id = 1; j < side; ++j)
    for (int i = 0; i < side; ++i, ++id) {
      const double x0 = i * cell, y0 = j * cell;
      polys.push_back({double(id), {{{x0, y0}, {x0 + cell, y0}, {x0 + cell, y0 + cell}, {x0, y0 + cell}, {x0, y0}}}});
    }
  gis::VectorDoc doc;
  doc.objectType = gis::ObjectType::Polygon;
  gis::writeVector(f.dir / "Mun.vct", gis::ObjectType::Polygon, polys, doc);
  std::mt19937 rnd(7);
  std::uniform_real_distribution<double> u(0, 1);
  const auto fields = ageFields();
  for (const char* name : {"Def", "Pob"}) {
    db::Database d = db::create(f.dir / (std::string(name) + ".mdb"));
    for (int t = 0; t < tables; ++t) {
      const std::string table = std::string(name) + std::to_string(2000 + t);
      std::vector<db::ColumnDef> defs{{"IdMun", "int"}};
      for (const auto& a : fields) defs.push_back({a, "int"});
      db::createTable(d, table, defs);
      // The placeholders are ?1 for IdMun and ?2 to ?19 for the 18 groups.
      std::string sql = "INSERT INTO " + db::quoteId(table) + " VALUES (?1";
      for (int a = 0; a < kGroups; ++a) sql += ", ?" + std::to_string(a + 2);
      sql += ")";
      // One transaction per table, committed after all its rows.
      db::Transaction tr = d.transaction();
      // Each table reseeds with 11 + t, so the data do not depend on how many tables came before.
      std::mt19937 r(11 + t);
      for (int id = 1; id <= side * side; ++id) {
        db::Params p{id};
        // The size is drawn between 500 and 20,500 and split evenly across the groups. For
        // example, 9,500 gives n = 528. Deaths are round(528 × 0.0005 × e^(0.25a) × u). For a = 17
        // that is at most about 18.5, and for a = 0 it rounds to 0.
        const double size = 500 + 20000 * u(r);
        for (int a = 0; a < kGroups; ++a) {
          const double n = std::round(size / kGroups);
          p.emplace_back(std::string(name) == "Pob" ? n : std::round(n * 0.0005 * std::exp(a * 0.25) * u(r)));
        }
        d.exec(sql, p);
      }
      tr.commit();
    }
    // Links Mun to the first year's table only, by IdMun.
    gisattr::CreateVlx(f.w + name + ".vlx", "Mun", f.w + name + ".mdb", std::string(name) + "2000", "IdMun");
  }
}

// The header names "Mortalidad" and "Población" must match the ones request() uses.
void rebuild(const Folder& f, int year) {
  health::ScratchRebuild r;
  r.workingFolder = f.w;
  r.scratch = health::scratchPath(f.w);
  r.key = "IdMun";
  r.vector = f.w + "Mun";
  r.results = ageFields();
  r.groups = {{f.w + "Def.mdb", "Def" + std::to_string(year), "IdMun", "Mortalidad", ageFields(), {}},
              {f.w + "Pob.mdb", "Pob" + std::to_string(year), "IdMun", "Población", ageFields(), {}}};
  health::rebuildScratch(r);
}

// Results are per 100,000. With standardise set, both standards are read from q.scratch, so
// rebuild must run first. The values are stored as decimal strings.
health::RateRequest request(const Folder& f, bool standardise) {
  health::RateRequest q;
  q.workingFolder = f.w;
  q.scratch = health::scratchPath(f.w);
  q.numeratorHeader = "Mortalidad";
  q.divisorHeader = "Población";
  q.key = "IdMun";
  q.results = ageFields();
  q.factor = "100000";
  q.output = {f.w, "OutDef", "Tasas", f.w + "Mun", "IdMun"};
  q.display = false;
  if (standardise) {
    q.direct = q.indirect = true;
    for (long long v : health::buildDirectStandard(q.scratch, "Población", "IdMun", q.results))
      q.directCells.push_back(std::to_string(v));
    const auto s = health::buildIndirectStandard(q.scratch, "Mortalidad", "Población", "IdMun", q.results);
    for (double v : s.rates) q.indirectCells.push_back(std::to_string(v));
    q.totalStandardRate = std::to_string(s.total);
  }
  return q;
}

void ratesCase() {
  Folder f;
  collections(f, 55, 1000, 1);  // 3,025 municipalities
  auto t0 = Clock::now();
  rebuild(f, 2000);
  std::printf("rates: scratch copy %.3f s\n", since(t0));
  // The standards are built before t0 is reset, so they are not part of the printed run time.
  auto q = request(f, true);
  q.interval = true;
  health::SmoothingRequest s;
  s.global = true;
  q.smoothing = s;
  t0 = Clock::now();
  health::runRates(q);
  std::printf("rates: 3025 x %d, direct + indirect + interval + global EB: %.3f s\n", kGroups, since(t0));
}

void yearlyCase() {
  Folder f;
  const int years = bench::sized(30, 2);
  collections(f, 55, 1000, years);
  const auto t0 = Clock::now();
  // Each year rebuilds the scratch data, builds its standards and writes its own output table, so
  // no year overwrites another. All of this is inside the timing.
  for (int y = 0; y < years; ++y) {
    rebuild(f, 2000 + y);
    auto q = request(f, true);
    q.interval = true;
    q.output.table = "Tasas" + std::to_string(2000 + y);
    health::runRates(q);
  }
  std::printf("yearly: 30 tables copied and run: %.3f s\n", since(t0));
}

void neighbourhoodCase() {
  Folder f;
  collections(f, 50, 1000, 1);
  rebuild(f, 2000);
  health::SmoothingRequest s;
  s.divisorVector = f.w + "Mun";
  // The smoothing frame is copied field by field from the grid frame read from Mun.vdc.
  const gis::GridFrame g = gis::GridFrame::fromVectorDoc(f.w + "Mun.vdc");
  s.frame.cols = g.cols, s.frame.rows = g.rows;
  s.frame.minX = g.minX, s.frame.maxX = g.maxX, s.frame.minY = g.minY, s.frame.maxY = g.maxY;
  auto q = request(f, false);
  for (auto kind : {health::NeighbourhoodKind::Order, health::NeighbourhoodKind::Distance}) {
    s.kind = kind;
    // Order uses k = 1 and Distance uses k = 3. Each table is built under neighbourhoodName(s).
    s.k = kind == health::NeighbourhoodKind::Order ? 1 : 3;
    const auto t0 = Clock::now();
    health::SmtNgh(f.w, q.scratch, health::neighbourhoodName(s), "Población", "IdMun", s);
    std::printf("neighbourhood: 2500 polygons on %d x %d, %s: %.3f s\n", g.cols, g.rows,
                kind == health::NeighbourhoodKind::Order ? "Orden" : "Distancia k = 3", since(t0));
  }
  q.smoothing = s;  // the "Distancia" table is there
  const auto t0 = Clock::now();
  health::runRates(q);
  std::printf("neighbourhood: run with local EB on the built table: %.3f s\n", since(t0));
}

void surfaceCase() {
  Folder f;
  collections(f, 50, 1000, 1);
  rebuild(f, 2000);
  for (auto kind : {health::SurfaceKind::Matrix, health::SurfaceKind::CubicTrend}) {
    auto q = request(f, false);
    health::SurfaceRequest s;
    s.kind = kind;
    s.divisorVector = f.w + "Mun";
    // At full size each cell is 10 m square: 50,000 / 5,000 and 40,000 / 4,000.
    s.frame.cols = bench::sized(5000, 250), s.frame.rows = bench::sized(4000, 200);
    s.frame.minX = 0, s.frame.maxX = 50000, s.frame.minY = 0, s.frame.maxY = 40000;
    q.surface = s;
    const auto t0 = Clock::now();
    health::runRates(q);
    std::printf("surface: 2500 polygons on 5000 x 4000, %s: %.3f s (run included)\n",
                kind == health::SurfaceKind::Matrix ? "Matricial" : "Tendencia cúbica", since(t0));
  }
}

}  // namespace

// "AVAD =" per 100,000 with life expectancy: the cases are the deaths' table, read a second time.
void burdenCase() {
  Folder f;
  collections(f, 55, 1000, 1);  // 3,025 municipalities
  health::BurdenRequest r;
  r.workingFolder = f.w;
  r.scratch = health::scratchPath(f.w);
  r.indices.daly = r.indices.yld = r.indices.yll = r.indices.lifeExp = r.indices.asRate = true;
  r.factor = 100000;
  // Morbidity and mortality both point at the same deaths table.
  r.morbidity = r.mortality = {f.w + "Def.mdb", "Def2000", "IdMun", f.w + "Mun"};
  r.population = {f.w + "Pob.mdb", "Pob2000", "IdMun", f.w + "Mun"};
  const auto names = ageFields();
  // Each group starts at a * 5. Its mean is the midpoint, except the last group (a = 17), which
  // gets 88 instead of 87.5. Duration and weight are the same for every group.
  for (int a = 0; a < kGroups; ++a) {
    health::BurdenRow row;
    row.cases = row.deaths = row.population = row.result = names[std::size_t(a)];
    row.lower = a * 5;
    row.mean = a + 1 < kGroups ? a * 5 + 2.5 : a * 5 + 3;
    row.duration = 0.2, row.weight = 0.4;
    r.rows.push_back(row);
  }
  r.output = "OutCarga";
  r.display = false;
  auto t0 = Clock::now();
  const health::BurdenEvaluation e = health::evaluateBurden(r);
  // acceptBurden reads the standard and atMean values that the evaluation returns, so evaluation
  // must come first.
  for (std::size_t i = 0; i < r.rows.size(); ++i) r.rows[i].standard = e.standard[i], r.rows[i].atMean = e.atMean[i];
  const double evaluation = since(t0);
  t0 = Clock::now();
  const health::BurdenResult res = health::acceptBurden(r);
  const double acceptance = since(t0);
  std::printf("burden: 3025 municipalities x %d groups, %s: evaluation %.3f s, acceptance %.3f s, together %.3f s\n",
              kGroups, res.field.c_str(), evaluation, acceptance, evaluation + acceptance);
}

int main(int argc, char** argv) {
  // Each step the command announces, with the time since the previous one.
  auto last = Clock::now();
  std::string step = "start";
  // On each announced step, the callback prints the previous step and its time if
  // HEALTH_BENCH_STEPS is set, then starts timing the new step. The two counts it receives are
  // ignored.
  ui::ProgressScope steps([&](const std::string& text, long long, long long) {
    if (std::getenv("HEALTH_BENCH_STEPS")) std::printf("    %-28s %.3f s\n", step.c_str(), since(last));
    step = text;
    last = Clock::now();
  });
  std::set<std::string> cases;
  for (int i = 1; i < argc; ++i) cases.insert(argv[i]);
  // No arguments selects every case. An unknown name matches nothing and is ignored.
  auto want = [&](const char* c) { return cases.empty() || cases.count(c); };
  try {
    if (want("rates")) ratesCase();
    if (want("yearly")) yearlyCase();
    if (want("neighbourhood")) neighbourhoodCase();
    if (want("surface")) surfaceCase();
    if (want("burden")) burdenCase();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "health_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
