#pragma once
// A working folder of its own per test, with the engine pointed at it, and writers of the small
// rasters, station collections and groups the tests run the commands on. The QApplication is the
// program's one (app.cpp).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "gisattr/gisattr.hpp"
#include "hydrocycle/zone_picker.hpp"
#include "platform/base/files.hpp"
#include "platform/base/testing/folders.hpp"
#include "platform/base/testing/tempdir.hpp"
#include "platform/db/database.hpp"
#include "platform/db/ddl.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/held_rasters.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/testing/gis_testing.hpp"
#include "platform/gis/vector.hpp"
#include "platform/ui/ui.hpp"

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

// Temperatures that fall with altitude, a little off the line (so that the regression report's
// coefficients fill their columns), at six stations over an elevation model of 20 x 10 cells of
// 100 m from (0, 0) whose cell (c, r) holds altitude(c, r); with the least-squares line of
// temperature on altitude, by the closed form of one variable.
struct LapseRate {
  std::vector<Station> stations;  // field "Tmp"
  double intercept = 0, slope = 0;
};
inline LapseRate lapseRate(const std::function<float(int, int)>& altitude) {
  LapseRate out;
  const double xy[][2] = {{130, 870}, {910, 640}, {1720, 910}, {420, 180}, {1330, 260}, {1910, 470}};
  const double noise[] = {0.31, -0.22, 0.14, -0.43, 0.27, -0.07};
  std::vector<double> alts, temps;
  for (int i = 0; i < 6; ++i) {
    int c = int(xy[i][0] / 100), row = int((1000 - xy[i][1]) / 100);
    alts.push_back(altitude(c, row));
    temps.push_back(20.123456 - 0.0065 * alts.back() + noise[i]);
    out.stations.push_back({i + 1, xy[i][0], xy[i][1], {{"Tmp", temps.back()}}});
  }
  double ma = 0, mt = 0;
  for (int i = 0; i < 6; ++i) ma += alts[std::size_t(i)] / 6, mt += temps[std::size_t(i)] / 6;
  double sxy = 0, sxx = 0;
  for (int i = 0; i < 6; ++i) {
    sxy += (alts[std::size_t(i)] - ma) * (temps[std::size_t(i)] - mt);
    sxx += (alts[std::size_t(i)] - ma) * (alts[std::size_t(i)] - ma);
  }
  out.slope = sxy / sxx;
  out.intercept = mt - out.slope * ma;
  return out;
}

// The grid controls show no reference raster: unticked, its name empty and hidden with its button.
inline void expectNoReferenceRaster(const hydrocycle::ZonePicker& zones) {
  EXPECT_FALSE(zones.chbRst->isChecked());
  EXPECT_TRUE(zones.edtRst->text().isEmpty());
  EXPECT_TRUE(zones.edtRst->isHidden());
  EXPECT_TRUE(zones.btnRst->isHidden());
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

  // Runs `command`, which must throw `refusal`, and expects the folder as it was: the same files
  // with the same bytes, inodes and modification times.
  void expectRefusedAsItWas(const std::function<void()>& command, const std::string& refusal) {
    const auto bytes = testsupport::folderBytes(dir);
    const auto identities = testsupport::folderIdentities(dir);
    try {
      command();
      ADD_FAILURE() << "ran";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), refusal);
    }
    EXPECT_TRUE(testsupport::folderDifferences(bytes, testsupport::folderBytes(dir)).empty())
        << ::testing::PrintToString(testsupport::folderDifferences(bytes, testsupport::folderBytes(dir)));
    EXPECT_EQ(testsupport::folderIdentities(dir), identities);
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

  // Every table of a database: its columns, then its rows as text, sorted.
  std::map<std::string, std::vector<std::string>> databaseContents(const std::string& database) {
    db::Database d = db::open(dir / database, db::Access::ReadOnly);
    std::map<std::string, std::vector<std::string>> out;
    for (const std::string& table : d.tables()) {
      std::string head;
      for (const auto& c : d.columns(table)) head += c.name + " " + c.declaredType + "|";
      std::vector<std::string> lines;
      db::Cursor c = d.query("SELECT * FROM " + db::quoteId(table));
      while (c.next()) {
        std::string line;
        for (const db::Value& v : c.row()) line += (v.isNull() ? std::string("(null)") : v.toText()) + "|";
        lines.push_back(line);
      }
      std::sort(lines.begin(), lines.end());
      lines.insert(lines.begin(), head);
      out[table] = lines;
    }
    return out;
  }

  // Makes `field` of a table a column of a type that converts nothing, with the values it holds: a
  // spreadsheet's column, which holds texts such as "1.150" as written beside numbers (a column of
  // numbers would keep "1.150" as 1.15).
  static void untypedColumn(db::Database& d, const std::string& table, const std::string& field) {
    const std::string t = db::quoteId(table), f = db::quoteId(field);
    d.exec("ALTER TABLE " + t + " RENAME COLUMN " + f + " TO \"~old\"");
    d.exec("ALTER TABLE " + t + " ADD COLUMN " + f + " BLOB");
    d.exec("UPDATE " + t + " SET " + f + " = \"~old\"");
    d.exec("ALTER TABLE " + t + " DROP COLUMN \"~old\"");
  }

  // What a run left in the folder, but the input database `input`: the bytes of each file, and the
  // tables and rows of each database (a database's bytes may differ with the same rows).
  struct Outputs {
    std::map<std::string, std::string> files;
    std::map<std::string, std::map<std::string, std::vector<std::string>>> databases;
  };
  Outputs outputs(const std::string& input) {
    Outputs out;
    for (auto& [name, bytes] : testsupport::folderBytes(dir)) {
      if (name == input) continue;
      if (base::maskMatch("*.mdb", name)) out.databases[name] = databaseContents(name);
      else out.files[name] = std::move(bytes);
    }
    return out;
  }

  // Runs `command` on the station table `table` of database `database` with `texts` stored in it
  // (field, identifier of the record in "IdEst", value), after `inputs` made the folder, then again
  // on a fresh folder with the numbers they stand for (`numbers`) stored as numbers: the two runs
  // must leave the same outputs. A field that gets texts is made such a column in both runs
  // (untypedColumn).
  using StoredValues = std::vector<std::tuple<std::string, long long, db::Value>>;
  void expectTheRunOfTheNumbers(const std::function<void()>& inputs, const std::string& database,
                                const std::string& table, const StoredValues& texts, const StoredValues& numbers,
                                const std::function<void()>& command) {
    Outputs runs[2];
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE(k == 0 ? "texts" : "numbers");
      for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
      inputs();
      {
        db::Database d = db::open(dir / database, db::Access::ReadWrite);
        const std::string t = db::quoteId(table);
        std::vector<std::string> fields;
        for (const auto& [field, id, value] : texts)
          if (std::find(fields.begin(), fields.end(), field) == fields.end()) fields.push_back(field);
        for (const std::string& field : fields) untypedColumn(d, table, field);
        for (const auto& [field, id, value] : k == 0 ? texts : numbers)
          d.exec("UPDATE " + t + " SET " + db::quoteId(field) + " = ?1 WHERE \"IdEst\" = ?2", {value, id});
      }
      try {
        command();
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
        return;
      }
      runs[k] = outputs(database);
    }
    EXPECT_FALSE(runs[1].files.empty());
    EXPECT_TRUE(testsupport::folderDifferences(runs[1].files, runs[0].files).empty())
        << ::testing::PrintToString(testsupport::folderDifferences(runs[1].files, runs[0].files));
    EXPECT_EQ(runs[0].databases, runs[1].databases);
  }

  // Runs a command twice in this folder, emptied and given the same inputs before each run: once
  // with every temporary written to its files as the modules run, once with the temporaries held
  // in memory. The two runs must leave the same files with the same bytes; a database whose bytes
  // differ must hold the same tables with the same rows. The held run must also have kept
  // temporary rasters off the disk while it ran.
  void expectTheSameFolderHeldOrNot(const std::function<void()>& inputs, const std::function<void()>& command) {
    struct Run {
      std::map<std::string, std::string> files;
      std::map<std::string, std::map<std::string, std::vector<std::string>>> databases;
      std::size_t mostTemporaries = 0;  // temporary rasters on disk at a progress report
    };
    Run runs[2];
    for (bool hold : {false, true}) {
      SCOPED_TRACE(hold ? "held in memory" : "file by file");
      for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
      inputs();
      Run& run = runs[hold ? 1 : 0];
      gis::setTemporariesInMemory(hold);
      try {
        ui::ProgressScope watch([&](const std::string&, long long, long long) {
          run.mostTemporaries = std::max(run.mostTemporaries, base::listMatching(dir, "~$~*.rst").size());
        });
        command();
      } catch (...) {
        gis::setTemporariesInMemory(true);
        throw;
      }
      gis::setTemporariesInMemory(true);
      run.files = testsupport::folderBytes(dir);
      for (const auto& [name, bytes] : run.files)
        if (base::maskMatch("*.mdb", name)) run.databases[name] = databaseContents(name);
    }
    std::vector<std::string> byContents;
    for (const auto& [name, tables] : runs[0].databases) {
      auto other = runs[1].databases.find(name);
      if (other == runs[1].databases.end() || runs[0].files[name] == runs[1].files[name]) continue;
      byContents.push_back(name);
      EXPECT_EQ(tables, other->second) << name;
    }
    const std::vector<std::string> diff = testsupport::folderDifferences(runs[0].files, runs[1].files, byContents);
    EXPECT_TRUE(diff.empty()) << ::testing::PrintToString(diff);
    EXPECT_GT(runs[0].files.size(), 0u);
    EXPECT_GT(runs[0].mostTemporaries, 0u) << "the command reported no progress while its temporaries were on disk";
    EXPECT_LT(runs[1].mostTemporaries, runs[0].mostTemporaries);
  }

  testsupport::TempDir temp{"hydrocycle_"};
  const fs::path dir = temp.path();
  const std::string w = temp.folder();
  gistest::EngineFolders folders{w};
};

}  // namespace hctest
