#pragma once
// Helpers of the map view and chooser tests: one QApplication for the program (the offscreen
// platform under ctest), a private working folder the engine is pointed at, small files.
#include <QApplication>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/files.hpp"
#include "platform/base/testing/tempdir.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/testing/gis_testing.hpp"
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

using gistest::EngineFolders;
using testsupport::TempDir;

// A cols x rows raster over [0, cols*cell] x [0, rows*cell] with the given cells (top row first).
inline void writeGrid(const fs::path& rst, int cols, int rows, double cell, const std::vector<float>& cells,
                      gis::DataType type = gis::DataType::Real) {
  gis::writeRaster(rst, gistest::cellFrame(cols, rows, cell), type, cells);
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
