#pragma once
// A working folder of its own per test, with the engine pointed at it, and small raster writers.
#include <gtest/gtest.h>

#include <QWidget>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/files.hpp"
#include "platform/base/testing/tempdir.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/testing/gis_testing.hpp"
#include "terrain/rdr_command.hpp"

namespace terraintest {

namespace fs = std::filesystem;

// With TERRAIN_SCREENSHOTS set to a folder, the form is also saved there as "<name>.png" (run the
// tests under Xvfb with the xcb platform to see the forms as a desktop draws them).
inline void screenshot(QWidget* form, const std::string& name) {
  if (const char* folder = std::getenv("TERRAIN_SCREENSHOTS"))
    form->grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}

// Every file and folder under `folder`, as paths relative to it, sorted: what a run that writes
// into subfolders, or makes them, would change.
inline std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    names.push_back(fs::relative(e.path(), folder).string() + (e.is_directory() ? "/" : ""));
  std::sort(names.begin(), names.end());
  return names;
}

// radarrain on the demo folder `w` as its README runs it: the storm of July 2002 onto the block of
// 6 x 5 squares over the model, in utm-14n.
inline terrain::RdrRequest demoRadarRequest(const std::string& w) {
  terrain::RdrRequest r;
  r.workingFolder = w;
  r.radarFolder = w + "St4/";
  r.firstMonth = r.lastMonth = 7;
  r.firstYear = r.lastYear = 2002;
  r.xMin = "540000";
  r.xMax = "570000";
  r.yMin = "2130000";
  r.yMax = "2155000";
  r.columns = 6;
  r.rows = 5;
  r.outputRefSystem = gis::Engine::instance().GetGeorefFolder() + "utm-14n";
  return r;
}

class WorkFolder : public ::testing::Test {
 protected:
  // A real raster whose cell (c, r) holds value(c, r); returns its full name.
  std::string raster(const std::string& name, const gis::Frame& f, const std::function<float(int, int)>& value) {
    std::vector<float> cells(f.cellCount());
    for (int r = 0; r < f.rows; ++r)
      for (int c = 0; c < f.cols; ++c) cells[std::size_t(r) * f.cols + c] = value(c, r);
    gis::writeRaster(dir / (name + ".rst"), f, gis::DataType::Real, cells);
    return w + name + ".rst";
  }

  gis::Raster read(const std::string& name) { return gis::readRaster(dir / (name + ".rst")); }

  std::vector<std::string> files(const std::string& sub = {}) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir / sub))
      if (e.is_regular_file()) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string text(const std::string& rel) const { return base::readFileBytes(dir / rel); }

  testsupport::TempDir temp{"terrain_"};
  const fs::path dir = temp.path();
  const std::string w = temp.folder();
  gistest::EngineFolders folders{w};
};

}  // namespace terraintest
