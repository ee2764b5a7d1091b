// Two reference-evapotranspiration forms on one working folder with the same output name: the map
// a form opens shows the raster its own run computed, also when the other window writes that name
// as soon as the first run has let the folder go.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <set>

#include "hydrocycle_refet/CclEvp.hpp"
#include "platform/base/testing/tempdir.hpp"
#include "platform/gis/mapview/map_window.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/testing/gis_testing.hpp"
#include "platform/ui/testing/after_run.hpp"

namespace {

namespace fs = std::filesystem;
using refet::TfrmCclEvp;

class TwoWindows : public ::testing::Test {
 protected:
  std::string w() const { return dir_.folder(); }
  // Temperatures and elevations in degrees and metres for the FAO chain, in a folder of their own.
  void inputs(const std::string& folder, float warmer) {
    gis::Frame f = gistest::frame(2, 2, -70, -68, -20, -16);
    f.refSystem = "latlong";
    f.refUnits = "deg";
    fs::create_directories(dir_.path() / folder);
    auto put = [&](const char* name, std::vector<float> cells) {
      for (float& c : cells) c += warmer;
      gis::writeRaster(dir_.path() / folder / (std::string(name) + ".rst"), f, gis::DataType::Real, cells);
    };
    put("tmd", {25, 20, 15, 10});
    put("tmn", {18, 12, 6, 2});
    put("tmx", {32, 28, 24, 18});
    gis::writeRaster(dir_.path() / folder / "dem.rst", f, gis::DataType::Real, {300, 1200, 2500, 3800});
  }
  void fill(ui::testing::ScriptedUi& ui, TfrmCclEvp& form, const std::string& folder) {
    form.chbTmn->click();
    form.chbTmx->click();
    for (auto [button, name] : {std::pair{form.btnTmd, "tmd"}, std::pair{form.btnTmn, "tmn"},
                                std::pair{form.btnTmx, "tmx"}, std::pair{form.btnDEM, "dem"}}) {
      ui.choosePickFile((dir_.path() / folder / (std::string(name) + ".rst")).string());
      button->click();
    }
    form.edtOut->setText("eto");
  }
  testsupport::TempDir dir_;
  gistest::EngineFolders folders_{dir_.folder()};
};

TEST_F(TwoWindows, EachFormShowsTheRasterItsRunComputed) {
  inputs("frio", 0);
  inputs("calido", 8);
  std::vector<float> alone;  // the raster a run alone computes
  for (const bool otherWindow : {false, true}) {
    SCOPED_TRACE(otherWindow ? "another window runs right after" : "alone");
    ui::testing::AfterRunUi ui;
    TfrmCclEvp mine, other;
    fill(ui, mine, "frio");
    fill(ui, other, "calido");
    std::vector<float> myCells;
    ui.afterNextRun([&] {
      myCells = gis::readRaster(dir_.path() / "eto.rst").cells;
      if (otherWindow) other.btnYes->click();
    });
    std::set<gis::MapWindow*> before;
    for (gis::MapWindow* m : gis::mapWindows()) before.insert(m);
    ASSERT_TRUE(mine.btnYes->isEnabled());
    mine.btnYes->click();
    const std::vector<float> lastCells = gis::readRaster(dir_.path() / "eto.rst").cells;
    std::vector<std::vector<float>> shown;
    for (gis::MapWindow* m : gis::mapWindows())
      if (!before.count(m)) {
        shown.push_back(m->layers().front()->raster.cells);
        m->close();
      }
    ASSERT_EQ(myCells.size(), 4u);
    if (otherWindow)
      EXPECT_EQ(myCells, alone);
    else
      alone = myCells;
    if (otherWindow) {
      ASSERT_NE(lastCells, myCells);  // the other window's raster is another
      EXPECT_EQ(shown, (std::vector<std::vector<float>>{myCells, lastCells}));
    } else {
      EXPECT_EQ(shown, std::vector<std::vector<float>>{myCells});
    }
    EXPECT_EQ(ui.verify(), "");
  }
}

}  // namespace
