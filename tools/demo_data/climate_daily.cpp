#include "tools/demo_data/climate_daily.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "gisattr/gisattr.hpp"
#include "platform/db/database.hpp"
#include "platform/db/ddl.hpp"
#include "platform/gis/vector.hpp"

namespace demo {
namespace {

namespace fs = std::filesystem;

constexpr int kFirstYear = 2018, kYears = 3, kStations = 20;
constexpr double kFlag = -99999;
const std::array<const char*, 12> kMonths = {"Ene", "Feb", "Mar", "Abr", "May", "Jun",
                                             "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"};
// Monthly flow depth at the outlet (mm): the summer rains with a lag of a month.
const std::array<double, 12> kFlow = {4.1, 3.2, 2.6, 2.2, 2.5, 6.8, 17.5, 26.4, 31.0, 22.7, 10.3, 5.6};

// Numbers that do not depend on the standard library's distributions.
class Random {
 public:
  explicit Random(std::uint32_t seed) : gen_(seed) {}
  double uniform() { return double(gen_()) / 4294967296.0; }
  double symmetric() { return 2 * uniform() - 1; }

 private:
  std::mt19937 gen_;
};

int daysIn(int year, int month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

void freshDatabase(const fs::path& mdb) {
  std::error_code ec;
  fs::remove(mdb, ec);
  gisattr::CreateMdb(mdb.string());
}

}  // namespace

void writeDailyClimate(const fs::path& dir) {
  const fs::path mdb = dir / "diario.mdb";
  freshDatabase(mdb);
  db::Database d = db::open(mdb);
  std::vector<db::ColumnDef> columns{{"Est", "INTEGER"}, {"Periodo", "Text(6)"}, {"Var", "Text(3)"}};
  for (int k = 1; k <= 31; ++k) columns.push_back({"D" + std::to_string(k), "DOUBLE"});
  db::createTable(d, "Diario", columns);
  std::string sql = "INSERT INTO \"Diario\" VALUES (?1";
  for (std::size_t k = 2; k <= columns.size(); ++k) sql += ", ?" + std::to_string(k);
  sql += ")";
  Random rnd(20240918);
  db::Transaction tr = d.transaction();
  for (int s = 1; s <= kStations; ++s)
    for (int y = kFirstYear; y < kFirstYear + kYears; ++y)
      for (int m = 1; m <= 12; ++m) {
        char period[24];
        std::snprintf(period, sizeof period, "%04d%02d", y, m);
        const int n = daysIn(y, m);
        const bool wet = m >= 6 && m <= 9;
        for (const char* v : {"PRC", "TMP"}) {
          db::Params p{s, std::string(period), std::string(v)};
          for (int k = 1; k <= 31; ++k) {
            if (k > n) {
              p.emplace_back(nullptr);  // no such day
            } else if (rnd.uniform() < 0.004) {
              p.emplace_back(kFlag);  // not observed
            } else if (std::string(v) == "PRC") {
              // Rain on about half the days of the wet season, a few of the dry one.
              const double chance = wet ? 0.55 : 0.08;
              p.emplace_back(rnd.uniform() < chance ? std::round(rnd.uniform() * (wet ? 28 : 9) * 10) / 10 : 0.0);
            } else {
              const double mean = 18.5 + 3.5 * std::sin((m - 2) * 3.14159265 / 6) - 0.15 * s;
              p.emplace_back(std::round((mean + 2.5 * rnd.symmetric()) * 10) / 10);
            }
          }
          d.exec(sql, p);
        }
      }
  tr.commit();
}

void writeHydrometricStations(const fs::path& dir) {
  // The outlet on the southern edge, the upper valley and the western tributary.
  struct Gauge {
    int id;
    double x, y, share;
  };
  const Gauge gauges[] = {{101, 555000, 2130600, 1.0}, {102, 555600, 2145200, 0.55}, {103, 546000, 2150000, 0.3}};
  std::vector<gis::Feature> points;
  for (const Gauge& g : gauges) points.push_back({double(g.id), {{{g.x, g.y}}}});
  gis::VectorDoc doc;
  doc.objectType = gis::ObjectType::Point;
  doc.refSystem = "utm-14n";
  doc.refUnits = "m";
  gis::writeVector(dir / "aforos.vct", gis::ObjectType::Point, points, doc,
                   {"Estaciones hidrométricas", "identifiers"});

  Random rnd(20240919);
  for (const char* name : {"aforos", "simulado"}) {
    const bool simulated = std::string(name) == "simulado";
    const fs::path mdb = dir / (std::string(name) + ".mdb");
    freshDatabase(mdb);
    db::Database d = db::open(mdb);
    const std::string table = simulated ? "Simulado" : "Observado";
    std::vector<db::ColumnDef> columns{{"IdEst", "INTEGER"}};
    for (const char* m : kMonths) columns.push_back({m, "DOUBLE"});
    db::createTable(d, table, columns);
    std::string sql = "INSERT INTO " + db::quoteId(table) + " VALUES (?1";
    for (std::size_t k = 2; k <= columns.size(); ++k) sql += ", ?" + std::to_string(k);
    sql += ")";
    for (const Gauge& g : gauges) {
      db::Params p{g.id};
      // The model follows the observed flows with some error: more in the wet season.
      for (std::size_t i = 0; i < kFlow.size(); ++i)
        p.emplace_back(std::round(kFlow[i] * g.share * (simulated ? 1 + 0.15 * rnd.symmetric() : 1) * 100) / 100);
      d.exec(sql, p);
    }
    gisattr::CreateVlx((dir / (std::string(name) + ".vlx")).string(), (dir / "aforos.vct").string(),
                       mdb.string(), table, "IdEst");
  }
}

}  // namespace demo
