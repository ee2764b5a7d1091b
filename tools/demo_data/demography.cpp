#include "tools/demo_data/demography.hpp"

// The last census is the municipality's population by age group. The earlier ones follow one of
// three histories, in turn: steady growth (geometric), a slow decline, and growth that levels off
// towards a ceiling (logistic). The classes split the population; the water available is a few
// hundred to a few thousand cubic metres per person. The climate follows the altitude: 6.5 °C less
// and about 500 mm more per 1000 m, so the low valley is dry and the mountains humid.
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <system_error>

#include "gisattr/gisattr.hpp"
#include "platform/db/database.hpp"
#include "platform/db/ddl.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/vector.hpp"
#include "tools/demo_data/municipalities.hpp"

namespace demo {

namespace {

namespace fs = std::filesystem;

constexpr int kFirstCensus = 1980, kCensusStep = 10, kCensuses = 5;

db::Database freshDatabase(const fs::path& mdb) {
  std::error_code ec;
  fs::remove(mdb, ec);
  gisattr::CreateMdb(mdb.string());
  return db::open(mdb);
}

void insertAll(db::Database& d, const std::string& table, std::size_t columns, const std::vector<db::Params>& rows) {
  std::string sql = "INSERT INTO " + db::quoteId(table) + " VALUES (?1";
  for (std::size_t k = 2; k <= columns; ++k) sql += ", ?" + std::to_string(k);
  sql += ")";
  db::Transaction t = d.transaction();
  for (const db::Params& p : rows) d.exec(sql, p);
  t.commit();
}

}  // namespace

void writeDemography(const fs::path& dir, const gis::Frame& f, const std::vector<float>& dem) {
  std::mt19937 rnd(19800101);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  auto between = [&](double a, double b) { return a + (b - a) * unit(rnd); };

  // Climate on the DEM's grid.
  {
    std::vector<float> t(dem.size()), p(dem.size());
    for (std::size_t i = 0; i < dem.size(); ++i) {
      t[i] = float(std::round((27.0 - 0.0065 * dem[i]) * 100) / 100);
      p[i] = float(std::round(250 + 0.5 * (dem[i] - 400)));
    }
    gis::WriteOptions o;
    o.title = "Temperatura media anual (demostración)";
    o.valueUnits = "C";
    gis::writeRaster(dir / "temperatura.rst", f, gis::DataType::Real, t, o);
    o.title = "Precipitación anual (demostración)";
    o.valueUnits = "mm";
    gis::writeRaster(dir / "precipitacion.rst", f, gis::DataType::Real, p, o);
  }

  // The municipalities' cells, to place the localities inside them.
  std::map<long long, std::vector<std::size_t>> cells;
  {
    gis::Engine& e = gis::Engine::instance();
    const std::string ids = (dir / "~$~MunIds.rst").string();
    e.runModule("Initial", {ids, "1", "1", "0", "1", (dir / "dem.rst").string(), "classes"});
    e.runModule("PolyRas", {(dir / "municipios.vct").string(), ids, "1"});
    const gis::Raster r = gis::readRaster(ids);
    for (std::size_t i = 0; i < r.cells.size(); ++i)
      if (r.cells[i] > 0) cells[(long long)std::llround(r.cells[i])].push_back(i);
    std::error_code ec;
    fs::remove(ids, ec);
    fs::remove(dir / "~$~MunIds.rdc", ec);
  }

  std::vector<long long> ids, people;
  {
    db::Database p = db::open(dir / "poblacion.mdb", db::Access::ReadOnly);
    std::string sum;
    for (const char* g : kAgeGroups) sum += (sum.empty() ? "" : " + ") + db::quoteId(g);
    db::Cursor c = p.query("SELECT \"IdMun\", " + sum + " FROM \"Poblacion\" ORDER BY \"IdMun\"");
    while (c.next()) {
      ids.push_back(c.value(0).integer());
      people.push_back(c.value(1).integer());
    }
  }

  std::vector<db::Params> rows, localities;
  std::vector<gis::Feature> points;
  long long locality = 0;
  for (std::size_t k = 0; k < ids.size(); ++k) {
    const double last = double(people[k]);
    // Census i counted back from the last one, t years before it.
    std::vector<double> census(kCensuses);
    const int history = int(k % 3);
    const double rate = history == 0 ? between(0.015, 0.035) : between(0.004, 0.012);
    // Past the curve's turning point already in the first census: every decade grows less.
    const double ceiling = last * between(1.02, 1.08), slope = between(0.03, 0.05);
    for (int i = 0; i < kCensuses; ++i) {
      const double t = double((kCensuses - 1 - i) * kCensusStep);
      double v = last;
      if (history == 0) v = last / std::pow(1 + rate, t);              // growing
      if (history == 1) v = last * std::pow(1 + rate, t);              // shrinking
      if (history == 2) {                                              // levelling off
        const double m = ceiling / last - 1;
        v = ceiling / (1 + m * std::exp(slope * t));
      }
      census[std::size_t(i)] = std::round(v);
    }
    const double popular = between(0.45, 0.7), middle = between(0.2, 1 - popular - 0.03);
    const long long nPopular = std::llround(last * popular), nMiddle = std::llround(last * middle);
    db::Params r{ids[k], "Municipio " + std::to_string(ids[k]), people[k], nPopular, nMiddle,
                 people[k] - nPopular - nMiddle, std::round(last * between(300, 3000))};
    for (double v : census) r.emplace_back(v);
    rows.push_back(r);

    // Two to four localities hold most of the people.
    const auto& own = cells[ids[k]];
    if (own.empty()) continue;
    const int n = 2 + int(unit(rnd) * 3);
    double left = last * between(0.7, 0.9);
    for (int j = 0; j < n; ++j) {
      const std::size_t cell = own[std::size_t(unit(rnd) * double(own.size())) % own.size()];
      const int col = int(cell % std::size_t(f.cols)), row = int(cell / std::size_t(f.cols));
      const double share = j + 1 == n ? left : std::round(left * between(0.4, 0.7));
      left -= share;
      ++locality;
      points.push_back({double(locality), {{{f.centreX(col), f.centreY(row)}}}});
      localities.push_back({locality, "Localidad " + std::to_string(locality), ids[k], std::round(share)});
    }
  }

  std::vector<db::ColumnDef> columns{{"IdMun", "INTEGER"},       {"Nombre", "Text(50)"},  {"Poblacion", "INTEGER"},
                                     {"PobPopular", "INTEGER"},  {"PobMedia", "INTEGER"}, {"PobResidencial", "INTEGER"},
                                     {"AguaDisponible", "DOUBLE"}};
  for (int i = 0; i < kCensuses; ++i) columns.push_back({"P" + std::to_string(kFirstCensus + i * kCensusStep), "INTEGER"});
  {
    db::Database d = freshDatabase(dir / "datosdemograficos.mdb");
    db::createTable(d, "Demografia", columns);
    insertAll(d, "Demografia", columns.size(), rows);
  }
  gisattr::CreateVlx((dir / "datosdemograficos.vlx").string(), (dir / "municipios.vct").string(),
                     (dir / "datosdemograficos.mdb").string(), "Demografia", "IdMun");

  gis::VectorDoc doc;
  doc.title = "Localidades (demostración)";
  doc.objectType = gis::ObjectType::Point;
  doc.refSystem = f.refSystem;
  doc.refUnits = f.refUnits;
  gis::writeVector(dir / "localidades.vct", gis::ObjectType::Point, points, doc);
  const std::vector<db::ColumnDef> loc{{"IdLoc", "INTEGER"}, {"Nombre", "Text(50)"}, {"IdMun", "INTEGER"},
                                       {"Habitantes", "INTEGER"}};
  {
    db::Database d = freshDatabase(dir / "localidades.mdb");
    db::createTable(d, "Localidades", loc);
    insertAll(d, "Localidades", loc.size(), localities);
  }
  gisattr::CreateVlx((dir / "localidades.vlx").string(), (dir / "localidades.vct").string(),
                     (dir / "localidades.mdb").string(), "Localidades", "IdLoc");
}

}  // namespace demo
