// The CEQUEAU link form as a user drives it: its size in both modes and after any switch, the
// double click on every picker's edit, spins that take no typing, labels enabled with their
// controls, the depth taken as typed, and hydrocycle's "Ajuste de altitud" opening.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <cstdlib>
#include <memory>

#include "cequeau/WtrCqu.hpp"
#include "cequeau/tests/fixture.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/vector.hpp"
#include "platform/ui/scripted.hpp"
#include "platform/ui/testing.hpp"
#include "platform/ui/testing/screen_fit.hpp"
#include "tabletools/CnvTblVlx.hpp"

namespace {

namespace fs = std::filesystem;

// With CEQUEAU_SCREENSHOTS set to a folder, the form is also saved there as "<name>.png".
void screenshot(QWidget* form, const std::string& name) {
  if (const char* folder = std::getenv("CEQUEAU_SCREENSHOTS"))
    form->grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
}

void doubleClick(QWidget* w) {
  QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

void key(QWidget* w, int code, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
  QApplication::sendEvent(w, &release);
}

// Types digits and points as a keyboard does.
void type(QWidget* w, const std::string& text) {
  for (char c : text) key(w, c == '.' ? Qt::Key_Period : Qt::Key_0 + (c - '0'), QString(QChar(c)));
}

void leave(QWidget* w) {
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(w, &out);
}

class LinkForm : public cequeau_test::WorkFolder {
 protected:
  void SetUp() override {
    cequeau_test::WorkFolder::SetUp();
    gis::Frame f;
    f.cols = 20;
    f.rows = 20;
    f.minX = 500000;
    f.maxX = 500500;
    f.minY = 4000000;
    f.maxY = 4000500;
    f.refSystem = "utm-31n";
    std::vector<float> dem(f.cellCount());
    for (std::size_t i = 0; i < dem.size(); ++i) dem[i] = float(100 + i % 20 + i / 20);
    gis::writeRaster(data() + "Alt.rst", f, gis::DataType::Real, dem);
    gis::writeRaster(data() + "Ocp.rst", f, gis::DataType::Byte, std::vector<float>(f.cellCount(), 2));
    gis::writeRaster(data() + "Rio.rst", f, gis::DataType::Byte, std::vector<float>(f.cellCount(), 0));
    gis::VectorDoc doc;
    doc.refSystem = "utm-31n";
    gis::writeVector(data() + "EHd.vct", gis::ObjectType::Point, {{1, {{{500100, 4000100}}}}}, doc);
    gis::writeVector(data() + "EMt.vct", gis::ObjectType::Point, {{2, {{{500200, 4000200}}}}}, doc);
    gis::writeVector(data() + "Rio1.vct", gis::ObjectType::Line, {{1, {{{500000, 4000250}, {500500, 4000250}}}}}, doc);
    gis::writeVector(data() + "Lago1.vct", gis::ObjectType::Polygon,
                     {{1, {{{500100, 4000100}, {500200, 4000100}, {500200, 4000200}, {500100, 4000100}}}}}, doc);
    gis::writeVector(data() + "Cnc.vct", gis::ObjectType::Polygon,
                     {{1, {{{500100, 4000100}, {500300, 4000100}, {500300, 4000300}, {500100, 4000100}}}}}, doc);
    // An elevation in geographic degrees: cells of 0.025, squares of 0.25 with the factor 10.
    gis::Frame g = f;
    g.minX = -99.5;
    g.maxX = -99.0;
    g.minY = 19.0;
    g.maxY = 19.5;
    g.refSystem = "latlong";
    gis::writeRaster(data() + "Grados.rst", g, gis::DataType::Real, dem);
  }
};

TEST_F(LinkForm, FitsTheScreenInBothModesAfterEverySwitch) {
  ui::ScriptedInteraction ui;
  ui::InteractionScope use(ui);
  auto form = std::make_unique<cequeau::TfrmWtrCqu>();
  form->setAttribute(Qt::WA_DeleteOnClose, false);
  ui::testing::expectFitsSmallScreen(*form, "Generar");
  const QSize generar = form->size();
  screenshot(form.get(), "cequeaulink_generar");
  ui.choosePickFile(data() + "Alt.rst");
  form->btnAltClick();
  // A long working folder widens the main-folder caption of Existente.
  for (int round = 0; round < 3; ++round) {
    form->rdbCncYes->setChecked(true);
    form->rdbCncYesClick();
    QCoreApplication::processEvents();
    ui::testing::expectFitsSmallScreen(*form, "Existente, round " + std::to_string(round));
    if (round == 0) screenshot(form.get(), "cequeaulink_existente");
    form->chbHdrVct->setChecked(true);
    form->rdbCncPrp->setChecked(true);
    form->rdbCncPrpClick();
    QCoreApplication::processEvents();
    ui::testing::expectFitsSmallScreen(*form, "Generar, round " + std::to_string(round));
    EXPECT_LE(form->height(), generar.height() + 2) << "round " << round << ": Generar grew from " << generar.height();
  }
  screenshot(form.get(), "cequeaulink_generar_again");
}

TEST_F(LinkForm, DoubleClickOnEveryPickerEditPicks) {
  ui::ScriptedInteraction ui;
  ui::InteractionScope use(ui);
  auto form = std::make_unique<cequeau::TfrmWtrCqu>();
  form->setAttribute(Qt::WA_DeleteOnClose, false);
  form->chbHdrRst->setChecked(true);
  form->chbHdrRstClick();
  const struct {
    QLineEdit* edit;
    std::string file, shown;
    const std::string* path;
  } pickers[] = {
      {form->edtAlt, "Alt.rst", "Alt.rst", &form->elevation},     {form->edtEHd, "EHd.vct", "EHd.vct", &form->hydroStations},
      {form->edtHdrRst, "Rio.rst", "Rio.rst", &form->hydrography}, {form->edtOcp, "Ocp.rst", "Ocp.rst", &form->landCover},
      {form->edtEMt, "EMt.vct", "EMt.vct", &form->meteoStations},  {form->edtCnc, "Cnc.vct", "Cnc.vct", &form->basin},
  };
  for (const auto& p : pickers) {
    ui.choosePickFile(data() + p.file);
    doubleClick(p.edit);
    EXPECT_EQ(p.edit->text().toStdString(), p.shown) << p.file;
    EXPECT_EQ(*p.path, data() + p.file.substr(0, p.file.size() - 4)) << p.file;
  }
  form->chbHdrVct->setChecked(true);
  form->chbHdrVctClick();
  ui.choosePickFile(data() + "Rio1.vct");
  doubleClick(form->edtHdrLne);
  EXPECT_EQ(form->rivers[0], data() + "Rio1");
  ui.choosePickFile(data() + "Lago1.vct");
  doubleClick(form->edtHdrPlg);
  EXPECT_EQ(form->lakes[0], data() + "Lago1");
  EXPECT_EQ(ui.verify(), "");
}

// Each input layer is read as its picker read it (the elevation's side, the squares around the
// basin, the rivers and lakes slot by slot): its edit takes no typing that the run would not read.
// The basin's edit is typed in only in "Generar", where it names the basin the run makes.
TEST_F(LinkForm, InputLayerEditsArePickedOnly) {
  ui::ScriptedInteraction ui;
  ui::InteractionScope use(ui);
  auto form = std::make_unique<cequeau::TfrmWtrCqu>();
  form->setAttribute(Qt::WA_DeleteOnClose, false);
  const struct {
    const char* name;
    QLineEdit* edit;
  } edits[] = {{"edtAlt", form->edtAlt},       {"edtOcp", form->edtOcp},       {"edtEMt", form->edtEMt},
               {"edtEHd", form->edtEHd},       {"edtHdrRst", form->edtHdrRst}, {"edtHdrLne", form->edtHdrLne},
               {"edtHdrPlg", form->edtHdrPlg}};
  for (const char* mode : {"Generar", "Existente"}) {
    if (std::string(mode) == "Existente") {
      form->rdbCncYes->setChecked(true);
      form->rdbCncYesClick();
    }
    for (const auto& e : edits) EXPECT_TRUE(e.edit->isReadOnly()) << e.name << " in " << mode;
    EXPECT_EQ(form->edtCnc->isReadOnly(), std::string(mode) == "Existente") << "edtCnc in " << mode;
  }
  form->rdbCncPrp->setChecked(true);
  form->rdbCncPrpClick();
  EXPECT_FALSE(form->edtCnc->isReadOnly()) << "edtCnc back in Generar";
  EXPECT_EQ(ui.verify(), "");
}

// The table-to-points form's vector becomes the stations the run reads, not only the name shown
// over the stations picked before.
TEST_F(LinkForm, StationsFromATableAreTheOnesTheRunReads) {
  ui::ScriptedInteraction ui;
  ui::InteractionScope use(ui);
  auto form = std::make_unique<cequeau::TfrmWtrCqu>();
  form->setAttribute(Qt::WA_DeleteOnClose, false);
  gis::VectorDoc doc;
  doc.refSystem = "utm-31n";
  gis::writeVector(W() + "Tabla.vct", gis::ObjectType::Point, {{7, {{{500300, 4000300}}}}}, doc);
  const struct {
    const char* name;
    QPushButton* button;
    QLineEdit* edit;
    std::string picked;
    const std::string* path;
  } rows[] = {{"hydrometric", form->btnEHdTbl, form->edtEHd, "EHd.vct", &form->hydroStations},
              {"meteorological", form->btnEMtTbl, form->edtEMt, "EMt.vct", &form->meteoStations}};
  for (const auto& r : rows) {
    ui.choosePickFile(data() + r.picked);
    doubleClick(r.edit);
    r.button->click();
    tabletools::TfrmCnvTblVlx* table = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* t = qobject_cast<tabletools::TfrmCnvTblVlx*>(w)) table = t;
    ASSERT_NE(table, nullptr) << r.name;
    emit table->resultReady("Tabla.vct");
    EXPECT_EQ(r.edit->text().toStdString(), "Tabla.vct") << r.name;
    EXPECT_EQ(*r.path, W() + "Tabla") << r.name;
    table->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  EXPECT_EQ(ui.verify(), "");
}

TEST_F(LinkForm, SpinsTakeArrowsOnlyAndLabelsFollowTheirControls) {
  ui::ScriptedInteraction ui;
  ui::InteractionScope use(ui);
  auto form = std::make_unique<cequeau::TfrmWtrCqu>();
  form->setAttribute(Qt::WA_DeleteOnClose, false);
  form->show();
  // Typing into a spin changes nothing (an even width factor cannot get in); the arrows step.
  for (QSpinBox* sp : {form->speHdr, form->speHdrLne, form->speHdrPlg, form->speEHd, form->speCdrCl1, form->speCdrRw1,
                       form->speCdrNCl, form->speCdrNRw}) {
    sp->setEnabled(true);
    const int before = sp->value();
    key(sp, Qt::Key_End);
    type(sp, "4");
    key(sp, Qt::Key_Return);
    leave(sp);
    EXPECT_EQ(sp->value(), before) << sp->toolTip().toStdString();
  }
  key(form->speHdr, Qt::Key_Up);
  key(form->speHdr, Qt::Key_Up);
  EXPECT_EQ(form->speHdr->value(), 5);
  // The factor of the squares takes typing.
  form->speCdrFct->selectAll();
  type(form->speCdrFct, "12");
  key(form->speCdrFct, Qt::Key_Return);
  EXPECT_EQ(form->speCdrFct->value(), 12);

  // The deepening and relocation labels are disabled and enabled with their controls.
  const std::vector<QLabel*> deepening = {form->lblHdrRsl1, form->lblHdrRsl2, form->lblHdrMlt, form->lblHdrIgl,
                                          form->lblHdrWdt,  form->lblHdrDpt,  form->lblHdrWdtUnt, form->lblHdrDptUnt};
  const std::vector<QLabel*> relocation = {form->lblEHdMlt, form->lblEHdIgl, form->lblEHdUnt};
  for (QLabel* l : deepening) EXPECT_FALSE(l->isEnabled()) << l->text().toStdString();
  for (QLabel* l : relocation) EXPECT_FALSE(l->isEnabled()) << l->text().toStdString();
  form->chbHdrRst->setChecked(true);
  form->chbHdrRstClick();
  for (QLabel* l : deepening) EXPECT_TRUE(l->isEnabled()) << l->text().toStdString();
  form->chbEHd->setChecked(true);
  form->chbEHdClick();
  for (QLabel* l : relocation) EXPECT_TRUE(l->isEnabled()) << l->text().toStdString();
  form->chbHdrRst->setChecked(false);
  form->chbHdrRstClick();
  for (QLabel* l : deepening) EXPECT_FALSE(l->isEnabled()) << l->text().toStdString();
}

TEST_F(LinkForm, TypedDepthIsTakenExactlyAsTyped) {
  ui::ScriptedInteraction ui;
  ui::InteractionScope use(ui);
  auto form = std::make_unique<cequeau::TfrmWtrCqu>();
  form->setAttribute(Qt::WA_DeleteOnClose, false);
  form->show();
  ui.choosePickFile(data() + "Alt.rst");
  form->btnAltClick();
  form->chbHdrRst->setChecked(true);
  form->chbHdrRstClick();
  form->activateWindow();
  QCoreApplication::processEvents();
  for (const char* typed : {"5", "2.5", "7"}) {
    QLineEdit* edit = form->cmbHdrDpt->lineEdit();
    edit->setFocus();
    QCoreApplication::processEvents();
    edit->selectAll();
    key(edit, Qt::Key_Delete);
    type(edit, typed);
    key(edit, Qt::Key_Return);
    leave(edit);
    EXPECT_EQ(form->cmbHdrDpt->currentText().toStdString(), typed);
  }
  EXPECT_EQ(form->edtCnc->text().toStdString(), "Cnc1x7x0.vct");
  EXPECT_EQ(form->cmbHdrDpt->count(), 19);  // nothing added to the list
}

// "Existente" places the squares around the basin once the basin and the elevation (which gives
// the squares' side) are both known, whichever is picked first, in both builds; an elevation whose
// square side is under one unit is refused in either order, once.
TEST_F(LinkForm, ExistentePlacesTheSquaresOnceTheBasinAndTheElevationAreBothKnown) {
  // Cnc.vct spans X 500100 to 500300 and Y 4000100 to 4000300, and Alt.rst has cells of 25 m:
  // squares of 250 m with the factor 10, the west and south edges one square beyond the bounds
  // taken down to a multiple of 250 (500000 and 4000000), and 200 div 250 + 3 = 3 squares a side.
  const std::string degrees = "es menor que 1 unidad: la altitud parece estar en grados";
  const struct {
    const char* name;
    cequeau::LinkBuild build;
    bool basinFirst;
    const char* elevation;
    std::string refusal;  // "" when the squares are placed
  } rows[] = {
      {"elevation first", cequeau::LinkBuild::Cequeaulink, false, "Alt.rst", ""},
      {"basin first", cequeau::LinkBuild::Cequeaulink, true, "Alt.rst", ""},
      {"hydrocycle, elevation first", cequeau::LinkBuild::Hydrocycle, false, "Alt.rst", ""},
      {"hydrocycle, basin first", cequeau::LinkBuild::Hydrocycle, true, "Alt.rst", ""},
      {"degrees, elevation first", cequeau::LinkBuild::Cequeaulink, false, "Grados.rst", degrees},
      {"degrees, basin first", cequeau::LinkBuild::Cequeaulink, true, "Grados.rst", degrees},
      {"hydrocycle, degrees, basin first", cequeau::LinkBuild::Hydrocycle, true, "Grados.rst", degrees},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ui::testing::ScriptedUi ui;
    auto form = std::make_unique<cequeau::TfrmWtrCqu>(nullptr, row.build);
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    if (row.build == cequeau::LinkBuild::Hydrocycle) {
      form->adjustAsModel();
    } else {
      form->rdbCncYes->setChecked(true);
      form->rdbCncYesClick();
    }
    const auto pickBasin = [&] {
      ui.choosePickFile(data() + "Cnc.vct");
      form->btnCncClick();
    };
    const auto pickElevation = [&] {
      ui.choosePickFile(data() + row.elevation);
      form->btnAltClick();
    };
    if (!row.refusal.empty()) ui.expectValidation("El lado del cuadro (0.25) " + row.refusal);
    if (row.basinFirst) {
      pickBasin();
      pickElevation();
    } else {
      pickElevation();
      pickBasin();
    }
    EXPECT_EQ(ui.verify(), "");
    if (!row.refusal.empty()) continue;
    EXPECT_EQ(form->edtCdrRsl->text(), "250");
    EXPECT_EQ(form->edtCdrXmn->text(), "499750");
    EXPECT_EQ(form->edtCdrYmn->text(), "3999750");
    EXPECT_EQ(form->speCdrNCl->value(), 3);
    EXPECT_EQ(form->speCdrNRw->value(), 3);
    EXPECT_EQ(form->edtCdrXmx->text(), "500500");
    EXPECT_EQ(form->edtCdrYmx->text(), "4000500");
  }
}

// hydrocycle's "Ajuste de altitud y estaciones en red": only the input layers and the
// preprocessing group, without an empty band where the hidden hydrography controls would go.
TEST_F(LinkForm, AltitudeAdjustmentShowsItsPreprocessingGroupWithoutAnEmptyBand) {
  ui::ScriptedInteraction ui;
  ui::InteractionScope use(ui);
  auto form = std::make_unique<cequeau::TfrmWtrCqu>(nullptr, cequeau::LinkBuild::Hydrocycle);
  form->setAttribute(Qt::WA_DeleteOnClose, false);
  form->adjustAsAltitude();
  form->show();
  QCoreApplication::processEvents();
  screenshot(form.get(), "cequeaulink_altitude");
  EXPECT_TRUE(form->grbIn2->isHidden());
  EXPECT_TRUE(form->grbCdr->isHidden());
  EXPECT_FALSE(form->grbPrp->isHidden());
  // The deepening controls follow the hydrography choices directly, and the form is no taller
  // than what it shows.
  auto top = [&](QWidget* w) { return w->mapTo(form.get(), QPoint(0, 0)).y(); };
  const int gap = top(form->lblHdrRsl1) - (top(form->chbHdrRst) + form->chbHdrRst->height());
  EXPECT_LT(gap, 30) << "an empty band of " << gap << " px under the hydrography choices";
  EXPECT_LE(form->height(), form->sizeHint().height() + 2);
  ui::testing::expectFitsSmallScreen(*form, "Ajuste de altitud");
  // Choosing "Vectorial" still shows the river and lake slots.
  form->chbHdrVct->setChecked(true);
  form->chbHdrVctClick();
  QCoreApplication::processEvents();
  EXPECT_TRUE(form->grbHdrVct->isVisible());
  ui::testing::expectFitsSmallScreen(*form, "Ajuste de altitud, Vectorial");
}

}  // namespace
