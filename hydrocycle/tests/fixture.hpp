#pragma once
// A working folder of its own per test, with the engine pointed at it, and writers of the small
// rasters, station collections and groups the tests run the commands on. The QApplication is the
// program's one (app.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gisattr/gisattr.hpp"
#include "platform/base/files.hpp"
#include "platform/base/testing/tempdir.hpp"
#include "platform/db/database.hpp"
#include "platform/db/ddl.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/testing/gis_testing.hpp"
#include "platform/gis/vector.hpp"

namespace hctest {

namespace fs = std::filesystem;

struct Station {
  long long id;
  double x, y;
  std::map<std::string, double> values;
};

// Inverse-distance weighting at a point as the interpolation module documents it: weights d^-p,
// a point on stations takes their mean, missing values left out.
inline double idw(const std::vector<Station>& st, const std::string& field, double x, double y, double p,
                  double missing = -99999) {
  double num = 0, den = 0, onSum = 0;
  int on = 0;
  for (const Station& s : st) {
    const double v = s.values.at(field);
    if (v == missing) continue;
    const double d = std::hypot(s.x - x, s.y - y);
    if (d == 0) {
      onSum += v;
      ++on;
      continue;
    }
    num += std::pow(d, -p) * v;
    den += std::pow(d, -p);
  }
  return on ? onSum / on : num / den;
}

class WorkFolder : public ::testing::Test {
 protected:
  // A raster whose cell (c, r) holds value(c, r).
  void raster(const std::string& name, const gis::Frame& f, const std::function<float(int, int)>& value) {
    std::vector<float> cells(f.cellCount());
    for (int r = 0; r < f.rows; ++r)
      for (int c = 0; c < f.cols; ++c) cells[std::size_t(r) * f.cols + c] = value(c, r);
    gis::writeRaster(dir / (name + ".rst"), f, gis::DataType::Real, cells);
  }

  // Point vector, SQLite table and .vlx of a station collection; the link field is "IdEst".
  void collection(const std::string& name, const std::vector<Station>& stations, const std::vector<std::string>& fields,
                  const std::string& refSystem = "plane") {
    std::vector<gis::Feature> features;
    for (const Station& s : stations) features.push_back({double(s.id), {{{s.x, s.y}}}});
    gis::VectorDoc doc;
    doc.objectType = gis::ObjectType::Point;
    doc.refSystem = refSystem;
    if (refSystem == "latlong") doc.refUnits = "deg";
    gis::writeVector(dir / (name + ".vct"), gis::ObjectType::Point, features, doc);
    db::Database d = db::create(dir / (name + ".mdb"));
    std::vector<db::ColumnDef> defs{{"IdEst", "INTEGER"}};
    for (const std::string& f : fields) defs.push_back({f, "Float"});
    db::createTable(d, "Estaciones", defs);
    for (const Station& s : stations) {
      std::string sql = "INSERT INTO \"Estaciones\" VALUES (?1";
      db::Params p{s.id};
      for (std::size_t i = 0; i < fields.size(); ++i) {
        sql += ", ?" + std::to_string(i + 2);
        p.emplace_back(s.values.at(fields[i]));
      }
      d.exec(sql + ")", p);
    }
    gisattr::CreateVlx(w + name + ".vlx", name, w + name + ".mdb", "Estaciones", "IdEst");
  }

  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Rows of a table ordered by its first column.
  std::vector<std::vector<db::Value>> rows(const std::string& database, const std::string& table) {
    db::Database d = db::open(dir / database, db::Access::ReadOnly);
    std::vector<std::vector<db::Value>> out;
    db::Cursor c = d.query("SELECT * FROM " + db::quoteId(table) + " ORDER BY 1");
    while (c.next()) out.push_back(c.row());
    return out;
  }
  std::vector<std::string> columns(const std::string& database, const std::string& table) {
    db::Database d = db::open(dir / database, db::Access::ReadOnly);
    std::vector<std::string> names;
    for (const auto& c : d.columns(table)) names.push_back(c.name);
    return names;
  }

  testsupport::TempDir temp{"hydrocycle_"};
  const fs::path dir = temp.path();
  const std::string w = temp.folder();
  gistest::EngineFolders folders{w};
};

}  // namespace hctest
