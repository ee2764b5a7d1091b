// stationprep: the climate-station preparation form as a program's main window, and its ".tbl"
// converter opened in its place.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>

#include "hydrocycle/ClSPrp.hpp"
#include "platform/base/testing/tempdir.hpp"
#include "platform/gis/testing/gis_testing.hpp"
#include "tabletools/CnvTblVlx.hpp"

namespace {

tabletools::TfrmCnvTblVlx* visibleConverter() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<tabletools::TfrmCnvTblVlx*>(w); f && f->isVisible()) return f;
  return nullptr;
}

TEST(StationPrep, MainWindowWithItsConverterInItsPlace) {
  testsupport::TempDir dir;
  gistest::EngineFolders folders(dir.folder());
  QPointer<hydrocycle::TfrmClSPrp> form = new hydrocycle::TfrmClSPrp(nullptr, hydrocycle::ClSPrpBuild::Stationprep);
  form->show();
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Preparar datos de estaciones climatológicas"));
  EXPECT_EQ(form->callerBlanks(), 0);  // a program's main window
  ASSERT_EQ(visibleConverter(), nullptr);

  // Each press makes a new converter, captioned as table2points' build, with latlong both ways.
  for (int press = 0; press < 2; ++press) {
    form->btnTbl->click();
    tabletools::TfrmCnvTblVlx* converter = visibleConverter();
    ASSERT_NE(converter, nullptr);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(converter->windowTitle(), "Conversion de una tabla en un vector de puntos");
    EXPECT_EQ(converter->inputRefPath, gis::Engine::instance().GetGeorefFolder() + "latlong.ref");
    EXPECT_EQ(converter->outputRefPath, gis::Engine::instance().GetGeorefFolder() + "latlong.ref");
    QPointer<tabletools::TfrmCnvTblVlx> alive(converter);
    converter->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(form->isVisible());
  }
  // "Cerrar" releases the form (the program ends with it).
  form->btnEnd->click();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());
}

TEST(StationPrep, ConverterClosedAfterTheFormLeavesNothingBehind) {
  testsupport::TempDir dir;
  gistest::EngineFolders folders(dir.folder());
  auto* form = new hydrocycle::TfrmClSPrp(nullptr, hydrocycle::ClSPrpBuild::Stationprep);
  form->show();
  form->btnTbl->click();
  QPointer<tabletools::TfrmCnvTblVlx> converter = visibleConverter();
  ASSERT_FALSE(converter.isNull());
  form->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // The converter closes after its caller is gone, without reaching for it.
  converter->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(converter.isNull());
}

}  // namespace
