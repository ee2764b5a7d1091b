#pragma once
// Helpers of the map view and chooser tests: one QApplication for the program (the offscreen
// platform under ctest), a private working folder the engine is pointed at, small files.
#include <QApplication>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/base/files.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/vector.hpp"

namespace mapview_test {

namespace fs = std::filesystem;

inline QApplication& app() {
  static int argc = 1;
  static char name[] = "platform_gis_tests";
  static char* argv[] = {name, nullptr};
  // Made once and kept to the end: widgets of any test may still be queued for deletion.
  static QApplication* instance =
      qobject_cast<QApplication*>(QCoreApplication::instance()) ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                                                : new QApplication(argc, argv);
  return *instance;
}

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("mapview_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  std::string folder() const { return path_.string() + "/"; }

 private:
  fs::path path_;
};

// Points the engine at a working folder (and resource folders) for the life of the object.
class EngineFolders {
 public:
  explicit EngineFolders(const std::string& working, std::vector<std::string> resources = {})
      : saved_(gis::Engine::instance().settings()) {
    gis::Settings s = saved_;
    s.workingFolder = working;
    s.resourceFolders = std::move(resources);
    gis::Engine::instance().setSettings(s);
  }
  ~EngineFolders() { gis::Engine::instance().setSettings(saved_); }

 private:
  gis::Settings saved_;
};

// A cols x rows raster over [0, cols*cell] x [0, rows*cell] with the given cells (top row first).
inline void writeGrid(const fs::path& rst, int cols, int rows, double cell, const std::vector<float>& cells,
                      gis::DataType type = gis::DataType::Real) {
  gis::Frame f;
  f.cols = cols, f.rows = rows;
  f.minX = 0, f.maxX = cols * cell, f.minY = 0, f.maxY = rows * cell;
  gis::writeRaster(rst, f, type, cells);
}

inline gis::Feature pointFeature(double id, double x, double y) { return {id, {{{x, y}}}}; }

inline gis::Feature squareFeature(double id, double x0, double y0, double side) {
  return {id, {{{x0, y0}, {x0, y0 + side}, {x0 + side, y0 + side}, {x0 + side, y0}, {x0, y0}}}};
}

inline void writeFeatures(const fs::path& vct, gis::ObjectType type, const std::vector<gis::Feature>& features) {
  gis::writeVector(vct, type, features, gis::VectorDoc{});
}

inline void writeVlx(const fs::path& vlx, const std::string& vector, const std::string& database,
                     const std::string& table, const std::string& link) {
  base::writeTextLines(vlx, {"vector file : " + vector, "database    : " + database, "file type   : Access",
                             "table       : " + table, "link field  : " + link});
}

}  // namespace mapview_test
