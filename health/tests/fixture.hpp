#pragma once
// A working folder per test with the engine pointed at it, and writers of the municipality
// collections (polygons, a table of counts per entity, the vector link file) the rate tests use.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gisattr/gisattr.hpp"
#include "health/rates.hpp"
#include "health/scratch.hpp"
#include "platform/base/numtext.hpp"
#include "platform/base/testing/tempdir.hpp"
#include "platform/db/database.hpp"
#include "platform/db/ddl.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/testing/gis_testing.hpp"
#include "platform/gis/vector.hpp"

namespace healthtest {

namespace fs = std::filesystem;

// A rectangle as a closed ring.
inline gis::Feature box(long long id, double x0, double y0, double x1, double y1) {
  return {double(id), {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}}};
}

class WorkFolder : public ::testing::Test {
 protected:
  void polygons(const std::string& name, const std::vector<gis::Feature>& features,
                const std::string& refSystem = "plane") {
    gis::VectorDoc doc;
    doc.objectType = gis::ObjectType::Polygon;
    doc.refSystem = refSystem;
    gis::writeVector(dir / (name + ".vct"), gis::ObjectType::Polygon, features, doc);
  }

  // A table keyed by "IdMun" with one column per field (nullopt = NULL), and its collection over
  // the vector `vector`.
  void collection(const std::string& name, const std::string& vector, const std::string& table,
                  const std::vector<std::string>& fields, const std::map<long long, std::vector<std::optional<double>>>& rows) {
    std::map<long long, std::vector<db::Value>> values;
    for (const auto& [id, counts] : rows) {
      std::vector<db::Value>& row = values[id];
      for (const std::optional<double>& v : counts) {
        if (v)
          row.emplace_back(*v);
        else
          row.emplace_back(nullptr);
      }
    }
    collectionOf(name, vector, table, fields, "int", values);
  }

  // The same with the fields' columns of type `type` holding `rows` as they are (texts, say).
  void collectionOf(const std::string& name, const std::string& vector, const std::string& table,
                    const std::vector<std::string>& fields, const std::string& type,
                    const std::map<long long, std::vector<db::Value>>& rows) {
    const fs::path file = dir / (name + ".mdb");
    db::Database d = db::sniff(file) == db::FileKind::Missing ? db::create(file) : db::open(file);
    std::vector<db::ColumnDef> defs{{"IdMun", "int"}};
    for (const std::string& f : fields) defs.push_back({f, type});
    db::createTable(d, table, defs);
    for (const auto& [id, values] : rows) {
      std::string sql = "INSERT INTO " + db::quoteId(table) + " VALUES (?1";
      db::Params p{id};
      for (std::size_t i = 0; i < values.size(); ++i) {
        sql += ", ?" + std::to_string(i + 2);
        p.push_back(values[i]);
      }
      d.exec(sql + ")", p);
    }
    gisattr::CreateVlx(w + name + ".vlx", vector, w + name + ".mdb", table, "IdMun");
  }

  // Numerator "Mortalidad" and divisor "Población" copied into the scratch database.
  void scratch(const std::vector<std::string>& nFields, const std::vector<std::string>& dFields,
               const std::vector<std::string>& results, const std::string& vector = "Mun") {
    health::ScratchRebuild r;
    r.workingFolder = w;
    r.scratch = scratchDb;
    r.key = "IdMun";
    r.vector = vector;
    r.results = results;
    r.groups = {{w + "Def.mdb", "Defunciones", "IdMun", "Mortalidad", nFields, {}},
                {w + "Pob.mdb", "Poblacion", "IdMun", "Población", dFields, {}}};
    health::rebuildScratch(r);
  }

  health::RateRequest request(const std::vector<std::string>& results) {
    health::RateRequest q;
    q.workingFolder = w;
    q.scratch = scratchDb;
    q.numeratorHeader = "Mortalidad";
    q.divisorHeader = "Población";
    q.key = "IdMun";
    q.results = results;
    q.output = {w, "OutDef", "Tasas", w + "Mun", "IdMun"};
    q.display = false;
    return q;
  }

  // Rows of a table keyed by its first column (integer keys).
  std::map<long long, std::vector<db::Value>> table(const std::string& database, const std::string& name) {
    db::Database d = db::open(database, db::Access::ReadOnly);
    std::map<long long, std::vector<db::Value>> out;
    db::Cursor c = d.query("SELECT * FROM " + db::quoteId(name));
    while (c.next()) out[c.value(0).isNull() ? -999 : std::llround(*c.value(0).number())] = c.row();
    return out;
  }
  std::vector<std::string> columns(const std::string& database, const std::string& name) {
    db::Database d = db::open(database, db::Access::ReadOnly);
    std::vector<std::string> out;
    for (const auto& c : d.columns(name)) out.push_back(c.name);
    return out;
  }

  testsupport::TempDir temp{"health_"};
  const fs::path dir = temp.path();
  const std::string w = temp.folder();
  const std::string scratchDb = health::scratchPath(w);
  gistest::EngineFolders folders{w};
};

}  // namespace healthtest
