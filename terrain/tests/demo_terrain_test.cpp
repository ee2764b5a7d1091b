// The three terrain tools on the demo working folder, as a new user chains them: the rivers burnt
// into the elevation model (through pointshift's "prf"), the hydrometric stations moved onto the
// flow of the deepened model, and the main stream of the outlet station.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "fixture.hpp"
#include "platform/db/database.hpp"
#include "platform/gis/vector.hpp"
#include "platform/ui/testing.hpp"
#include "terrain/PntRps.hpp"
#include "terrain/RvrPrc.hpp"
#include "terrain/WtrPrf.hpp"
#include "terrain/slot_spin.hpp"
#include "tools/demo_data/demo_data.hpp"

namespace {

namespace fs = std::filesystem;

class TerrainDemo : public terraintest::WorkFolder {};

TEST_F(TerrainDemo, DeepenRelocateAndTraceTheMainStream) {
  demo::writeDemoFolder(dir);
  ui::testing::ScriptedUi ui;

  auto* shift = new terrain::TfrmPntRps;
  ui.choosePickFile(w + "hidrometricas.vct");
  shift->btnInpClick();
  terrain::TfrmAltPrf* prf = shift->btnPrfClick();
  ui.choosePickFile(w + "dem.rst");
  prf->btnAltClick();
  prf->speHdr->setValue(3);
  ui.choosePickFile(w + "rios.vct");
  prf->rivers->pick();
  EXPECT_EQ(prf->edtAltPrf->text(), "dem3x10");
  prf->btnYesClick();
  const gis::Raster dem = read("dem"), deepened = read("dem3x10");
  const gis::Vector rivers = gis::readVector(dir / "rios.vct");
  const auto& mouth = rivers.features[0].parts[0].back();
  const int c = int((mouth.x - dem.frame().minX) / 100), r = int((dem.frame().maxY - mouth.y) / 100);
  EXPECT_NEAR(deepened.at(c, r), dem.at(c, r) - 10, 1e-3);  // a river cell lowered by the depth
  EXPECT_EQ(shift->edtWgh->text(), "dem3x10");
  prf->close();

  // The stations onto the flow of the deepened model, within 2 cells.
  ui.choosePickFile(w + "dem3x10.rst");
  shift->btnWghClick();
  shift->speRps->setValue(2);
  EXPECT_EQ(shift->edtOut->text(), "hidrometricas_2");
  ASSERT_TRUE(shift->btnYes->isEnabled());
  shift->btnYesClick();
  const gis::Vector moved = gis::readVector(dir / "hidrometricas_2.vct");
  ASSERT_EQ(moved.features.size(), 2u);
  delete shift;

  // The main stream of the stations' basin on the deepened model.
  auto* stream = new terrain::TFrmRvrPrc;
  ui.choosePickFile(w + "dem3x10.rst");
  stream->btnAltClick();
  ui.choosePickFile(w + "hidrometricas_2.vct");
  stream->btnEHdVctClick();
  stream->edtRvr->setText("principal");
  stream->btnOkClick();
  db::Database d = db::open(dir / "principal.mdb", db::Access::ReadOnly);
  db::Cursor row = d.query("SELECT ClvCnc, AltMax_m, AltMin_m, Le_km, Ld_km, Sh FROM principal");
  ASSERT_TRUE(row.next());
  const auto v = row.row();
  EXPECT_EQ(v[0].number(), 1);
  EXPECT_GT(*v[1].number(), *v[2].number());  // the far end lies above the station
  EXPECT_GT(*v[3].number(), 5);                // km along a valley of the demo
  EXPECT_LE(*v[4].number(), *v[3].number());
  EXPECT_GT(*v[5].number(), 0);
  EXPECT_LE(*v[5].number(), 2);
  EXPECT_TRUE(fs::exists(dir / "principal.vct"));
  EXPECT_TRUE(fs::exists(dir / "principal.vlx"));
  EXPECT_EQ(ui.verify(), "");
  delete stream;
}

}  // namespace
