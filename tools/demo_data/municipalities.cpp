#include "tools/demo_data/municipalities.hpp"

// The municipalities tile the demo frame: a 6 x 5 lattice of about 5 km whose inner corners are
// shifted by up to 1 km, so every polygon is a four-sided figure and neighbours share their edges.
// Each municipality has its own size and age structure and its own mortality level; deaths follow
// the age-specific rates of a life table shape, so the crude and the adjusted rates differ. Cases of
// a disease follow age-specific incidences with the same local risk.

#include <cmath>
#include <fstream>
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

// Annual deaths per person by age group (a Mexican-like profile).
constexpr double kDeathRate[] = {0.0012, 0.0011, 0.0021, 0.0052, 0.0150, 0.0650};
// Annual cases per person by age group of the demo's disease (most among children and the old).
constexpr double kCaseRate[] = {0.030, 0.012, 0.010, 0.012, 0.016, 0.022};
// Share of each age group in a young and in an old population.
constexpr double kYoung[] = {0.34, 0.27, 0.20, 0.11, 0.06, 0.02};
constexpr double kOld[] = {0.20, 0.20, 0.20, 0.18, 0.13, 0.09};

void collectionTable(const fs::path& dir, const std::string& name, const std::string& table,
                     const std::vector<db::ColumnDef>& columns, const std::vector<db::Params>& rows) {
  const fs::path mdb = dir / (name + ".mdb");
  std::error_code ec;
  fs::remove(mdb, ec);
  gisattr::CreateMdb(mdb.string());
  db::Database d = db::open(mdb);
  db::createTable(d, table, columns);
  std::string sql = "INSERT INTO " + db::quoteId(table) + " VALUES (?1";
  for (std::size_t k = 2; k <= columns.size(); ++k) sql += ", ?" + std::to_string(k);
  sql += ")";
  db::Transaction t = d.transaction();
  for (const db::Params& p : rows) d.exec(sql, p);
  t.commit();
  gisattr::CreateVlx((dir / (name + ".vlx")).string(), (dir / "municipios.vct").string(), mdb.string(), table,
                     "IdMun");
}

}  // namespace

void writeMunicipalities(const fs::path& dir, const gis::Frame& f) {
  std::mt19937 rnd(20240612);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const int C = kMunicipalityColumns, R = kMunicipalityRows;
  const double w = (f.maxX - f.minX) / C, h = (f.maxY - f.minY) / R;
  // Lattice corners; the border stays on the frame.
  std::vector<gis::Point2> corner(std::size_t((C + 1) * (R + 1)));
  for (int j = 0; j <= R; ++j)
    for (int i = 0; i <= C; ++i) {
      double x = f.minX + i * w, y = f.minY + j * h;
      if (i > 0 && i < C) x += (unit(rnd) - 0.5) * 0.4 * w;
      if (j > 0 && j < R) y += (unit(rnd) - 0.5) * 0.4 * h;
      corner[std::size_t(j * (C + 1) + i)] = {std::round(x), std::round(y)};
    }
  auto at = [&](int i, int j) { return corner[std::size_t(j * (C + 1) + i)]; };
  std::vector<gis::Feature> polygons;
  std::vector<db::Params> names, deaths, people, cases;
  // The cases draw from a stream of their own, so deaths and people stay as they were.
  std::mt19937 sick(20240613);
  for (int j = R - 1, id = 1; j >= 0; --j)
    for (int i = 0; i < C; ++i, ++id) {
      polygons.push_back({double(id), {{at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1), at(i, j)}}});
      names.push_back({id, "Municipio " + std::to_string(id)});
      // Size from 2,000 to 60,000 inhabitants; towns in the valley are larger and younger.
      const double size = 2000 * std::pow(30.0, unit(rnd));
      const double youth = unit(rnd);
      const double risk = 0.7 + 0.6 * unit(rnd);
      db::Params d{id}, p{id}, c{id};
      for (int a = 0; a < 6; ++a) {
        const double n = std::round(size * (youth * kYoung[a] + (1 - youth) * kOld[a]));
        const double expected = n * kDeathRate[a] * risk;
        // A deterministic scatter around the expected count, never below 0 nor above n.
        const double dead = std::min(n, std::max(0.0, std::round(expected + (unit(rnd) - 0.5) * 2 * std::sqrt(expected))));
        p.emplace_back(n);
        d.emplace_back(dead);
        c.emplace_back(std::round(n * kCaseRate[a] * risk * (0.6 + 0.8 * unit(sick))));
      }
      cases.push_back(c);
      deaths.push_back(d);
      people.push_back(p);
    }
  gis::VectorDoc doc;
  doc.objectType = gis::ObjectType::Polygon;
  doc.refSystem = f.refSystem;
  doc.refUnits = f.refUnits;
  gis::writeVector(dir / "municipios.vct", gis::ObjectType::Polygon, polygons, doc, {"Municipios", "identifiers"});
  std::vector<db::ColumnDef> counts{{"IdMun", "INTEGER"}};
  for (const char* g : kAgeGroups) counts.push_back({g, "INTEGER"});
  collectionTable(dir, "municipios", "Municipios", {{"IdMun", "INTEGER"}, {"Nombre", "Text(50)"}}, names);
  collectionTable(dir, "casos", "Casos", counts, cases);
  collectionTable(dir, "defunciones", "Defunciones", counts, deaths);
  collectionTable(dir, "poblacion", "Poblacion", counts, people);

  // The same deaths as records, one per death, for the health data preparation: an age inside
  // the death's group, a year of 2008 to 2010, the sex and a cause.
  const char* causes[] = {"A09", "C34", "E11", "I21", "J18"};
  std::ofstream records(dir / "registros.csv", std::ios::binary);
  records << "IdMun,Edad,Anio,Sexo,Causa\r\n";
  for (const db::Params& d : deaths)
    for (int a = 0; a < 6; ++a)
      for (long long k = 0; k < (long long)*d[std::size_t(a + 1)].number(); ++k) {
        const int age = a * 15 + int(unit(rnd) * (a == 5 ? 21 : 15));
        records << d[0].integer() << ',' << age << ',' << 2008 + int(unit(rnd) * 3) << ','
                << (unit(rnd) < 0.5 ? "H" : "M") << ',' << causes[int(unit(rnd) * 5)] << "\r\n";
      }
}

}  // namespace demo
