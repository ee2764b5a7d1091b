// The CEQUEAU link form as hydrocycle opens it: "MH" gives "Modelink" in Existente, the second
// preprocessing item the altitude and stations adjustment in Generar; both return to the main form.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include "cequeau/WtrCqu.hpp"
#include "fixture.hpp"
#include "hydrocycle/HdrCcl.hpp"
#include "platform/gis/vector.hpp"
#include "platform/ui/testing.hpp"
#include "platform/ui/testing/screen_fit.hpp"
#include "tabletools/CnvTblVlx.hpp"

using namespace hydrocycle;
namespace fs = std::filesystem;

namespace {

class CequeauVariant : public hctest::WorkFolder {
 protected:
  // 30 x 30 cells of 25 m: a valley along column 15 falling to the south; station 4 on the river
  // in row 25, with a fractional identifier that the form's copy rounds.
  void SetUp() override {
    gis::Frame f;
    f.cols = 30;
    f.rows = 30;
    f.minX = 500000;
    f.maxX = 500750;
    f.minY = 4000000;
    f.maxY = 4000750;
    f.refSystem = "utm-31n";
    raster("Alt", f, [](int c, int r) { return float(500 + 2 * std::abs(c - 15) + (29 - r)); });
    gis::VectorDoc doc;
    doc.refSystem = "utm-31n";
    gis::writeVector(dir / "EHd.vct", gis::ObjectType::Point, {{4.4, {{{f.centreX(15), f.centreY(25)}}}}}, doc);
  }

  static void released() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_F(CequeauVariant, ModelinkOpensInExistenteAndReturns) {
  ui::testing::ScriptedUi ui;
  TfrmCclHdr main;
  main.show();
  ASSERT_TRUE(main.btnHdrMdl->isEnabled());
  main.btnHdrMdl->click();
  EXPECT_FALSE(main.isVisible());
  cequeau::TfrmWtrCqu* form = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<cequeau::TfrmWtrCqu*>(w); f && f->isVisible()) form = f;
  ASSERT_NE(form, nullptr);
  QPointer<cequeau::TfrmWtrCqu> alive(form);
  EXPECT_EQ(form->build(), cequeau::LinkBuild::Hydrocycle);
  EXPECT_EQ(form->windowTitle(), "Modelink");
  EXPECT_EQ(form->parentWidget(), nullptr);
  EXPECT_EQ(form->pos(), QPoint(0, 78));
  EXPECT_TRUE(form->rdbCncYes->isChecked());
  EXPECT_TRUE(form->rdbCncPrp->isHidden());
  EXPECT_TRUE(form->rdbCncYes->isHidden());
  EXPECT_EQ(form->btnYes->text(), "Procesar");
  EXPECT_FALSE(form->grbCdr->isHidden());
  EXPECT_FALSE(form->grbIn2->isHidden());
  EXPECT_TRUE(form->grbPrp->isHidden());
  // The older build's inputs are picked, not typed, and its buttons name the kind of file.
  for (QLineEdit* e : {form->edtAlt, form->edtOcp, form->edtEMt, form->edtEHd}) EXPECT_TRUE(e->isReadOnly());
  EXPECT_EQ(form->btnAlt->text(), ".rst");
  EXPECT_EQ(form->btnOcp->text(), ".rst");
  EXPECT_EQ(form->btnCnc->text(), ".vct");
  ui::testing::expectFitsSmallScreen(*form, "Modelink");

  form->btnEnd->click();
  EXPECT_TRUE(main.isVisible());
  EXPECT_EQ(main.pos(), QPoint(0, 78));
  released();
  EXPECT_FALSE(alive);
  EXPECT_EQ(ui.verify(), "");
}

TEST_F(CequeauVariant, AltitudeAdjustmentStaysInGenerarAndKeepsItsFiles) {
  ui::testing::ScriptedUi ui;
  TfrmCclHdr main;
  main.show();
  main.cmbGpr->setCurrentText(QString::fromUtf8("Ajuste de altitud y estaciones en red"));
  ASSERT_TRUE(main.btnGpr->isEnabled());
  EXPECT_EQ(main.btnGprClick(), nullptr);  // not the table-to-points form
  EXPECT_FALSE(main.isVisible());
  cequeau::TfrmWtrCqu* form = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<cequeau::TfrmWtrCqu*>(w); f && f->isVisible()) form = f;
  ASSERT_NE(form, nullptr);
  QPointer<cequeau::TfrmWtrCqu> alive(form);
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Ajuste de altitud y estaciones en red"));
  EXPECT_TRUE(form->rdbCncPrp->isChecked());
  EXPECT_TRUE(form->rdbCncPrp->isHidden());
  EXPECT_TRUE(form->rdbCncYes->isHidden());
  EXPECT_FALSE(form->grbPrp->isHidden());
  EXPECT_TRUE(form->grbIn2->isHidden());
  EXPECT_TRUE(form->grbCdr->isHidden());
  EXPECT_EQ(form->btnYes->text(), "Preprocesar");
  ui::testing::expectFitsSmallScreen(*form, "Ajuste de altitud y estaciones en red");

  ui.choosePickFile(w + "Alt.rst");
  form->btnAltClick();
  EXPECT_EQ(form->edtAltRsl->text(), "25");
  // The pick writes nothing into the working folder: the form keeps the picked stations, and the
  // command copies them with whole-number identifiers when it runs.
  ui.choosePickFile(w + "EHd.vct");
  form->btnEHdClick();
  EXPECT_EQ(form->edtEHd->text(), "EHd.vct");
  EXPECT_EQ(form->hydroStations, w + "EHd");
  EXPECT_FALSE(fs::exists(dir / "~$~intEHd.vct"));
  EXPECT_EQ(form->edtCnc->text(), "Cnc0x0x0.vct");
  ASSERT_TRUE(form->btnYes->isEnabled());

  form->btnYes->click();
  // The run made the copy with whole-number identifiers, and the form still holds what it shows.
  const gis::Vector copy = gis::readVector(dir / "~$~intEHd.vct");
  ASSERT_EQ(copy.features.size(), 1u);
  EXPECT_EQ(copy.features[0].id, 4);
  EXPECT_EQ(form->hydroStations, w + "EHd");
  // The basin is built, the form stays in Generar with its planned name, and its temporary files
  // stay in the working folder.
  EXPECT_TRUE(fs::exists(dir / "Cnc0x0x0.vct"));
  EXPECT_TRUE(fs::exists(dir / "Cnc0x0x0.rst"));
  const gis::Raster basin = gis::readRaster(dir / "Cnc0x0x0.rst");
  EXPECT_EQ(basin.cells[std::size_t(10) * 30 + 15], 1.0f);  // upstream on the river
  EXPECT_EQ(basin.cells[std::size_t(28) * 30 + 15], 0.0f);  // downstream of the station
  EXPECT_TRUE(form->rdbCncPrp->isChecked());
  EXPECT_EQ(form->btnYes->text(), "Preprocesar");
  EXPECT_EQ(form->edtCnc->text(), "Cnc0x0x0.vct");
  EXPECT_TRUE(form->grbCdr->isHidden());
  EXPECT_TRUE(fs::exists(dir / "~$~intEHd.vct"));
  EXPECT_TRUE(fs::exists(dir / "~$~AltPFr.rst"));

  form->close();
  EXPECT_TRUE(main.isVisible());
  released();
  EXPECT_FALSE(alive);
  EXPECT_EQ(ui.verify(), "");
}

TEST_F(CequeauVariant, TableButtonsTellTheirCallerByTheCaption) {
  ui::testing::ScriptedUi ui;
  TfrmCclHdr main;
  main.show();
  cequeau::TfrmWtrCqu* form = main.btnHdrMdlClick();
  ASSERT_NE(form, nullptr);
  for (QPushButton* button : {form->btnEHdTbl, form->btnEMtTbl}) {
    const int blanks = button == form->btnEHdTbl ? 1 : 2;
    button->click();
    EXPECT_FALSE(form->isVisible());
    tabletools::TfrmCnvTblVlx* table = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* t = qobject_cast<tabletools::TfrmCnvTblVlx*>(w); t && t->isVisible()) table = t;
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->build(), tabletools::Build::Hydrocycle);
    EXPECT_EQ(table->callerBlanks(), blanks);
    EXPECT_TRUE(table->windowTitle().startsWith(QString::fromUtf8("Conversión de una tabla en un vector de puntos")));
    table->close();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(main.isVisible());
    released();
  }
  form->close();
  EXPECT_TRUE(main.isVisible());
  released();
  EXPECT_EQ(ui.verify(), "");
}

}  // namespace
