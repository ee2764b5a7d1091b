#pragma once
// A working folder of its own for each test, with the shipped reference-system files as the
// engine's georef folder.
#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_api.h>

#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/testing/folders.hpp"
#include "platform/base/testing/tempdir.hpp"
#include "platform/gis/engine.hpp"

namespace tabletools_test {

namespace fs = std::filesystem;

inline fs::path fixtures() { return fs::path(SUITE_FIXTURES_DIR); }

struct Point {
  double x, y;
  long long id;
};

// The points of an IDRISI vector as GDAL reads them.
inline std::vector<Point> readByGdal(const std::string& vct) {
  GDALAllRegister();
  std::vector<Point> out;
  GDALDatasetH ds = GDALOpenEx(vct.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  EXPECT_NE(ds, nullptr) << vct;
  if (!ds) return out;
  OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
  OGR_L_ResetReading(layer);
  while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
    OGRGeometryH g = OGR_F_GetGeometryRef(f);
    int idField = OGR_F_GetFieldIndex(f, "id");
    long long id = idField >= 0 ? OGR_F_GetFieldAsInteger64(f, idField) : OGR_F_GetFID(f);
    out.push_back({OGR_G_GetX(g, 0), OGR_G_GetY(g, 0), id});
    OGR_F_Destroy(f);
  }
  GDALClose(ds);
  return out;
}

// Saves the window as shown, when TABLETOOLS_SCREENSHOTS names a folder (run under Xvfb to look at
// the forms as a user sees them).
inline void screenshot(QWidget& window, const std::string& name) {
  if (const char* folder = std::getenv("TABLETOOLS_SCREENSHOTS"))
    window.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}

class WorkFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "work");
    fs::create_directories(root_ / "data");
    saved_ = gis::Engine::instance().settings();
    gis::Settings s = saved_;
    s.workingFolder = W();
    s.georefFolder = G();
    s.resourceFolders = {};
    gis::Engine::instance().setSettings(s);
  }
  void TearDown() override {
    gis::Engine::instance().setSettings(saved_);
  }
  std::string W() const { return root_.folder() + "work/"; }
  std::string data() const { return root_.folder() + "data/"; }
  static std::string G() { return std::string(SUITE_SOURCE_DIR) + "/platform/gis/georef/"; }

  // Runs `command`, which must throw `refusal`, and expects the working folder as it was: the same
  // files with the same bytes, inodes and modification times.
  template <typename Command>
  void expectRefusedAsItWas(Command command, const std::string& refusal) {
    const auto bytes = testsupport::folderBytes(W());
    const auto identities = testsupport::folderIdentities(W());
    try {
      command();
      ADD_FAILURE() << "ran";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), refusal);
    }
    EXPECT_TRUE(testsupport::folderDifferences(bytes, testsupport::folderBytes(W())).empty());
    EXPECT_EQ(testsupport::folderIdentities(W()), identities);
  }

 private:
  testsupport::TempDir root_;
  gis::Settings saved_;
};

}  // namespace tabletools_test
