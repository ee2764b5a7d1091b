// Every window of the program fits a 1366 x 768 screen with a taskbar, and what a pick shows or
// hides moves nothing else. The table lists the windows; a form added to the program joins it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <functional>
#include <memory>

#include "fixture.hpp"
#include "hydrocycle/HdrCcl.hpp"
#include "hydrocycle/HdrCcl_Evp.hpp"
#include "hydrocycle/HdrCcl_Prc.hpp"
#include "platform/gis/mapview/map_window.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/testing.hpp"
#include "platform/ui/testing/screen_fit.hpp"
#include "tabletools/CnvTblVlx.hpp"
#include "tabletools/FldSpr.hpp"

using namespace hydrocycle;

namespace {

struct WindowCase {
  const char* name;
  std::function<QWidget*()> make;  // a new top-level window, deleted by the test
};

const WindowCase kWindows[] = {
    {"Ciclo hidrológico", [] { return new TfrmCclHdr; }},
    {"Precipitación", [] { return new TfrmPrc; }},
    {"Datos Climatológicos",
     [] {
       auto* f = new TfrmPrc;
       f->setClimateVariant();
       return f;
     }},
    {"Evapotranspiración", [] { return new TfrmEvp; }},
    {"Evapotranspiración (ETo anual)",
     [] {
       auto* f = new TfrmEvp;
       f->rdbETa->setChecked(true);
       f->rdbETaClick();
       return f;
     }},
    {"Conversión de una tabla (hydrocycle)", [] { return new tabletools::TfrmCnvTblVlx(nullptr, tabletools::Build::Hydrocycle); }},
    {"Tabla > vector de puntos", [] { return new tabletools::TfrmCnvTblVlx; }},
    {"Separación de campo", [] { return new tabletools::TfrmFldSpr(nullptr); }},
    {"mapa", [] { return gis::openMapWindow("mapa"); }},
};

class WindowSizes : public hctest::WorkFolder {};

TEST_F(WindowSizes, EveryWindowFitsASmallScreenWithATaskbar) {
  for (const WindowCase& c : kWindows) {
    std::unique_ptr<QWidget> window(c.make());
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    ui::testing::expectFitsSmallScreen(*window, c.name);
  }
}

TEST(WindowPlace, AWindowIsMovedOnlyAsFarAsTheAvailableAreaNeeds) {
  const QRect laptop(0, 0, 1366, 728);  // 768 less a 40 px taskbar
  EXPECT_EQ(ui::placeWithin(laptop, {480, 600}, {0, 78}), QPoint(0, 78));
  EXPECT_EQ(ui::placeWithin(laptop, {480, 700}, {0, 78}), QPoint(0, 28));
  EXPECT_EQ(ui::placeWithin(laptop, {1000, 700}, {600, 78}), QPoint(366, 28));
  // Larger than the area: its top left corner stays on the screen.
  EXPECT_EQ(ui::placeWithin(laptop, {1500, 900}, {100, 100}), QPoint(0, 0));
  // A taskbar at the top or the left.
  EXPECT_EQ(ui::placeWithin(QRect(40, 30, 1326, 738), {480, 500}, {0, 0}), QPoint(40, 30));
}

TEST_F(WindowSizes, APickShowsMissingValuesAndTheGridWithoutMovingTheRest) {
  collection("est", {{1, 100, 100, {{"Ene", 10}}}, {2, 900, 500, {{"Ene", 20}}}}, {"Ene"});
  ui::testing::ScriptedUi ui;
  TfrmPrc form;
  form.show();
  QCoreApplication::processEvents();
  const QSize before = form.size();
  const auto places = ui::testing::visiblePlaces(form);
  ui.choosePickFile(w + "est.vlx");
  form.btnVlxInClick();
  ASSERT_TRUE(form.cmbDtsFlt->isVisible());
  ASSERT_TRUE(form.lblUnt->isVisible());
  ui::testing::expectNothingMoved(form, places, "collection picked");
  const auto picked = ui::testing::visiblePlaces(form);
  form.chbRst->setChecked(true);
  form.chbRstClick();
  ui::testing::expectNothingMoved(form, picked, "reference image box");
  EXPECT_EQ(form.size(), before);
}

TEST_F(WindowSizes, TableToPointsBoxesShowTheirFieldsWithoutMovingTheRest) {
  tabletools::TfrmCnvTblVlx form;
  form.show();
  QCoreApplication::processEvents();
  auto places = ui::testing::visiblePlaces(form);
  const QSize before = form.size();
  form.X.chb1->setChecked(true);  // "Grados": the hemisphere boxes appear
  form.X.chb2->setChecked(true);  // "Minutos": its field list appears
  form.X.chb4->setChecked(true);  // "Orientación": its list replaces the hemisphere boxes
  form.chbExt->setChecked(true);
  form.chbExtClick();
  ui::testing::expectNothingMoved(form, places, "boxes checked");
  EXPECT_EQ(form.size(), before);
}

}  // namespace
