// The main form's navigation and the precipitation form's handlers, driven as a user would.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMimeData>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <functional>

#include "fixture.hpp"
#include "hydrocycle/HdrCcl.hpp"
#include "hydrocycle/HdrCcl_Evp.hpp"
#include "hydrocycle/HdrCcl_Inf.hpp"
#include "hydrocycle/HdrCcl_Prc.hpp"
#include "hydrocycle/HdrCcl_Rnf.hpp"
#include "hydrocycle/widgets.hpp"
#include "platform/base/testing/other_program.hpp"
#include "platform/gis/mapview/map_window.hpp"
#include "platform/ui/testing.hpp"

using namespace hydrocycle;

class Forms : public hctest::WorkFolder {};

TEST_F(Forms, ClimateLabelsOpenTheRegressionVariantAndPrecipitationTheOther) {
  TfrmCclHdr main;
  main.show();
  EXPECT_EQ(main.size(), QSize(473, 416));
  EXPECT_EQ(main.windowTitle(), QString::fromUtf8("Ciclo hidrológico (26 mar 2012)"));
  EXPECT_EQ(main.lblPrc->pos(), QPoint(167, 32));
  EXPECT_EQ(main.imgEHd->pos(), QPoint(373, 279));

  TfrmPrc* climate = main.lblDtsClmClick();
  EXPECT_FALSE(main.isVisible());
  EXPECT_EQ(climate->windowTitle(), QString::fromUtf8("Datos Climatológicos"));
  EXPECT_TRUE(climate->rdbRgs->isVisible());
  EXPECT_TRUE(climate->edtMNA->isVisible());
  EXPECT_FALSE(climate->edtMNA->isEnabled());
  EXPECT_EQ(climate->lblVlx->text(), QString::fromUtf8("Variable climatológica:"));
  climate->close();  // the caller comes back at 78 from the top
  EXPECT_TRUE(main.isVisible());
  EXPECT_EQ(main.pos(), QPoint(0, 78));

  TfrmPrc* prc = main.lblPrcClick();
  EXPECT_EQ(prc->windowTitle(), QString::fromUtf8("Precipitación"));
  EXPECT_FALSE(prc->rdbRgs->isVisible());
  EXPECT_EQ(prc->lblVlx->text(), QString::fromUtf8("Precipitación:"));
  prc->close();
  EXPECT_TRUE(main.isVisible());
}

TEST_F(Forms, EveryControlOfThePictureIsAvailable) {
  TfrmCclHdr main;
  for (QWidget* w : std::initializer_list<QWidget*>{main.lblPrc, main.lblDtsClm, main.lblEvp, main.imgWshDlm,
                                                    main.imgWshPrm, main.btnHdrMdl, main.lblRnf, main.imgEHd,
                                                    main.lblInf, main.btnGpr}) {
    EXPECT_TRUE(w->isEnabled());
    EXPECT_FALSE(w->toolTip().contains(QString::fromUtf8("no disponible")));
  }
  EXPECT_EQ(main.cmbGpr->count(), 3);
  EXPECT_EQ(main.cmbGpr->currentIndex(), 0);
}

TEST_F(Forms, TrendAndInterpolSetTheSpinEdit) {
  TfrmPrc form;
  form.cmbMthInt->setCurrentText("Trend");
  EXPECT_EQ(form.SpeVlu->value(), 4);
  EXPECT_EQ(form.SpeVlu->maximum(), 9);
  EXPECT_EQ(form.edtExp->text(), QString::fromUtf8("Orden de superficie para ajustar"));
  form.cmbMthInt->setCurrentText("Interpol");
  EXPECT_EQ(form.SpeVlu->value(), 1);
  EXPECT_EQ(form.SpeVlu->maximum(), 2);
}

TEST_F(Forms, EmptyFieldsAreRefused) {
  ui::testing::ScriptedUi ui;
  TfrmPrc form;
  form.setClimateVariant();
  ui.expectValidation("Llenar campos en blanco.");
  form.btnYesClick();
  EXPECT_EQ(ui.shown(ui::Kind::Validation).size(), 1u);
}

TEST_F(Forms, CollectionPickedSelectsTheStudyGridAndRunGoesAhead) {
  collection("est", {{1, 130.4, 870, {{"Ene", 10}}}, {2, 1910, 120.2, {{"Ene", 20}}}, {3, 900, 500, {{"Ene", 30}}}},
             {"Ene"});
  ui::testing::ScriptedUi ui;
  TfrmPrc form;
  ui.choosePickFile(w + "est.vlx");
  form.btnVlxInClick();
  EXPECT_EQ(form.edtVlx->text(), "est");
  EXPECT_EQ(form.lsbItm->count(), 2);
  EXPECT_EQ(form.zone().kind, ZoneKind::Grid);
  EXPECT_TRUE(form.btnVctVlx->font().bold());
  // Extent 130.4..1910 x 120.2..870: cell size ceil(1780 / 1000) = 2.
  EXPECT_EQ(form.cmbRsl->currentText(), "2");
  EXPECT_EQ(form.edtXmn->text(), "130");
  EXPECT_EQ(form.speCls->value(), 890);
  EXPECT_EQ(form.edtXmx->text(), "1910");
  // A cell size not above 0 becomes 1.
  form.cmbRsl->setEditText("0");
  form.cmbRslChange();
  EXPECT_EQ(form.cmbRsl->currentText(), "1");
  EXPECT_EQ(form.speCls->value(), 1780);
  form.cmbRsl->setEditText("100");
  form.cmbRslChange();

  // No fields yet.
  form.edtMdbOut->setText("clima");
  form.edtVlxOut->setText("Prc");
  ui.expectValidation("Falta agregar campos a procesar");
  form.btnYesClick();
  form.lsbItm->item(1)->setSelected(true);
  form.lsbItmDblClick();
  ASSERT_EQ(form.lsbSlc->count(), 1);
  form.btnYesClick();
  auto table = rows("clima.mdb", "Prc");
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0][0].integer(), 1);

  // Again: the database and then the table exist; "No" to the table stops.
  ui.answerQuestion(ui::Answer::Yes, "Output file DataBase exists. Overwrite?");
  ui.answerQuestion(ui::Answer::No, "Output table DataBase exists. Overwrite?");
  form.btnYesClick();
}

TEST_F(Forms, NamesThatWouldBreakAModuleLineOrATableAreRefused) {
  collection("est", {{1, 100, 100, {{"Ene", 10}}}, {2, 900, 500, {{"Ene", 20}}}}, {"Ene"});
  ui::testing::ScriptedUi ui;
  TfrmPrc form;
  ui.choosePickFile(w + "est.vlx");
  form.btnVlxInClick();
  form.lsbSlc->addItem("Ene");
  form.edtMdbOut->setText("clima");
  // The result name becomes the result table too, so the characters a table name cannot hold
  // and SQLite's own prefix are refused with the module-line ones.
  for (const char* bad : {"a*b", "../x", "a/b", "a!b", "a`b", "a[b", "a]b", "a.b", "sqlite_x", "SQLite_x"}) {
    form.edtVlxOut->setText(bad);
    ui.expectValidation(bad);
    form.btnYesClick();
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "clima.mdb"));
}

TEST_F(Forms, DatabaseNameTypedWithItsExtensionNamesThatDatabase) {
  collection("est", {{1, 100, 100, {{"Ene", 10}}}, {2, 900, 500, {{"Ene", 20}}}}, {"Ene"});
  ui::testing::ScriptedUi ui;
  TfrmPrc form;
  ui.choosePickFile(w + "est.vlx");
  form.btnVlxInClick();
  form.lsbSlc->addItem("Ene");
  form.edtMdbOut->setText("clima.MDB");
  form.edtVlxOut->setText("Prc");
  form.btnYesClick();
  EXPECT_EQ(rows("clima.mdb", "Prc").size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(dir / "clima.MDB.mdb"));
  EXPECT_FALSE(std::filesystem::exists(dir / "clima.mdb.mdb"));
  // Typed again with the extension, the same database is the one that exists.
  form.edtMdbOut->setText("clima.mdb");
  form.edtVlxOut->setText("Prc2");
  ui.answerQuestion(ui::Answer::No, "Output file DataBase exists. Overwrite?");
  form.btnYesClick();
  EXPECT_EQ(ui.verify(), "");
  for (gis::MapWindow* m : gis::mapWindows()) m->close();
}

namespace {

std::vector<std::string> texts(const QListWidget* list) {
  std::vector<std::string> out;
  for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
  return out;
}

}  // namespace

TEST_F(Forms, FieldsDraggedOrDoubleClickedKeepTheTablesOrder) {
  collection("est", {{1, 100, 100, {{"Ene", 1}, {"Feb", 2}, {"Mar", 3}}}, {2, 900, 500, {{"Ene", 1}, {"Feb", 2}, {"Mar", 3}}}},
             {"Ene", "Feb", "Mar"});
  ui::testing::ScriptedUi ui;
  TfrmPrc form;
  ui.choosePickFile(w + "est.vlx");
  form.btnVlxInClick();
  ASSERT_EQ(texts(form.lsbItm), (std::vector<std::string>{"IdEst", "Ene", "Feb", "Mar"}));
  // Picked Mar first, then Ene: the fields still come in the table's order.
  form.lsbItm->item(3)->setSelected(true);
  form.lsbItm->item(1)->setSelected(true);

  // A drag starts on the table's list and every drag is welcome on the chosen list.
  EXPECT_TRUE(form.lsbItm->dragEnabled());
  EXPECT_TRUE(form.lsbSlc->acceptDrops());
  QMimeData mime;
  mime.setText("Ene");
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(form.lsbSlc->viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  // A drop that comes from outside the program adds nothing (the event has no source here).
  QDropEvent outside(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(form.lsbSlc->viewport(), &outside);
  EXPECT_EQ(form.lsbSlc->count(), 0);
  EXPECT_FALSE(form.lsbSlc->dropFrom(form.lsbSlc));
  EXPECT_EQ(form.lsbSlc->count(), 0);

  // The drop from the table's list appends its selection; the table's list keeps its fields.
  // Two fields offer the totals at once, with no click in the table's list.
  EXPECT_FALSE(form.rdbAdd->isEnabled());
  EXPECT_TRUE(form.lsbSlc->dropFrom(form.lsbItm));
  EXPECT_EQ(texts(form.lsbSlc), (std::vector<std::string>{"Ene", "Mar"}));
  EXPECT_EQ(form.lsbItm->count(), 4);
  EXPECT_TRUE(form.rdbAdd->isEnabled());
  EXPECT_TRUE(form.rdbAvg->isEnabled());
  EXPECT_TRUE(form.rdbAdd->isChecked());
  // A choice of "Promedio" stays when a further field is double-clicked in.
  form.rdbAvg->setChecked(true);
  form.lsbItm->clearSelection();
  form.lsbItm->item(2)->setSelected(true);
  form.lsbItmDblClick();
  EXPECT_EQ(texts(form.lsbSlc), (std::vector<std::string>{"Ene", "Mar", "Feb"}));
  EXPECT_TRUE(form.rdbAvg->isChecked());
  form.rdbAdd->setChecked(true);

  // A click in the table's list keeps the totals; Delete down to one field takes them away.
  form.lsbItmClick();
  EXPECT_TRUE(form.rdbAdd->isEnabled());
  EXPECT_TRUE(form.rdbAdd->isChecked());
  form.lsbSlc->item(0)->setSelected(true);
  form.lsbSlc->item(1)->setSelected(true);
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QCoreApplication::sendEvent(form.lsbSlc, &del);
  EXPECT_EQ(texts(form.lsbSlc), (std::vector<std::string>{"Feb"}));
  EXPECT_FALSE(form.rdbAdd->isEnabled());
  EXPECT_FALSE(form.rdbAdd->isChecked());
  EXPECT_FALSE(form.rdbAvg->isChecked());
  // Double-clicked back to two fields: the totals return, "Suma" checked.
  form.lsbItm->clearSelection();
  form.lsbItm->item(1)->setSelected(true);
  form.lsbItmDblClick();
  EXPECT_TRUE(form.rdbAdd->isEnabled());
  EXPECT_TRUE(form.rdbAdd->isChecked());
}

TEST_F(Forms, ReferenceRasterSetsTheGridAndWarnsOfAnotherReferenceSystem) {
  collection("est", {{1, 100, 100, {{"Ene", 1}}}, {2, 900, 500, {{"Ene", 2}}}}, {"Ene"});
  // 10 x 4 cells over 500..1500 x 0..500: cells 100 wide, 125 high.
  auto f = gistest::frame(10, 4, 500, 1500, 0, 500);
  f.refSystem = "latlong";
  f.refUnits = "deg";
  raster("ref", f, [](int, int) { return 1.f; });
  raster("same", gistest::frame(4, 2, 0, 400, 0, 200), [](int, int) { return 1.f; });
  collection("otra", {{1, 3000, 3000, {{"Ene", 1}}}, {2, 9000, 7000, {{"Ene", 2}}}}, {"Ene"});

  ui::testing::ScriptedUi ui;
  TfrmPrc form;
  ui.choosePickFile(w + "est.vlx");
  form.btnVlxInClick();
  ASSERT_TRUE(form.grbSpt->isEnabled());
  form.chbRst->setChecked(true);
  form.chbRstClick();
  EXPECT_FALSE(form.btnRst->isHidden());

  ui.choosePickFile(w + "ref.rst");
  ui.expectMessage("Warning : Ref. system different from vector of population");
  form.btnRstClick();
  EXPECT_EQ(ui.shown(ui::Kind::PickFile).back().text, "*.rst");
  // The run goes on: the raster's frame, with max Y brought to min Y + rows x cell size.
  EXPECT_EQ(form.cmbRsl->currentText(), "100");
  EXPECT_EQ(form.edtXmn->text(), "500");
  EXPECT_EQ(form.edtXmx->text(), "1500");
  EXPECT_EQ(form.edtYmn->text(), "0");
  EXPECT_EQ(form.edtYmx->text(), "400");
  EXPECT_EQ(form.speCls->value(), 10);
  EXPECT_EQ(form.speRws->value(), 4);
  EXPECT_EQ(form.lblUnt->text(), "deg");
  EXPECT_EQ(form.grid().refSystem, "latlong");
  EXPECT_TRUE(form.chbRst->isChecked());
  EXPECT_EQ(form.edtRst->text(), "ref");
  EXPECT_FALSE(form.edtRst->isHidden());

  // A raster in the collection's own system says nothing.
  ui.choosePickFile(w + "same.rst");
  form.btnRstClick();
  EXPECT_EQ(ui.shown(ui::Kind::Message).size(), 1u);
  EXPECT_EQ(form.edtRst->text(), "same");

  // Another collection adds its stations: the grid and its reference raster stay.
  ui.choosePickFile(w + "otra.vlx");
  form.btnVlxInClick();
  EXPECT_EQ(form.edtVlx->text(), "otra");
  EXPECT_EQ(form.speCls->value(), 4);
  EXPECT_EQ(form.edtXmx->text(), "400");
  EXPECT_TRUE(form.chbRst->isChecked());
  EXPECT_EQ(form.edtRst->text(), "same");

  // Any grid edit forgets the reference raster.
  form.speCls->setValue(0);
  EXPECT_EQ(form.speCls->value(), 1);
  EXPECT_EQ(form.edtXmx->text(), "100");
  hctest::expectNoReferenceRaster(*form.zones);
  for (gis::MapWindow* m : gis::mapWindows()) m->close();
}

TEST_F(Forms, ZoneRasterAfterTheGridEmptiesAndGreysIt) {
  collection("est", {{1, 100, 100, {{"Ene", 1}}}, {2, 900, 500, {{"Ene", 2}}}}, {"Ene"});
  raster("zonas", gistest::frame(4, 2, 0, 1000, 0, 600), [](int c, int) { return float(c % 2 + 1); });
  raster("ref", gistest::frame(8, 4, 100, 900, 100, 500), [](int, int) { return 1.f; });
  ui::testing::ScriptedUi ui;
  TfrmPrc form;
  ui.choosePickFile(w + "est.vlx");
  form.btnVlxInClick();
  ASSERT_EQ(form.zone().kind, ZoneKind::Grid);
  ui.choosePickFile(w + "ref.rst");
  form.btnRstClick();
  ASSERT_TRUE(form.chbRst->isChecked());
  ui.choosePickFile(w + "zonas.rst");
  form.btnRgnRstClick();
  EXPECT_EQ(form.zone().kind, ZoneKind::Raster);
  EXPECT_EQ(form.edtRgn->text(), "zonas");
  EXPECT_TRUE(form.btnRgnRst->font().bold());
  EXPECT_FALSE(form.btnVctVlx->font().bold());
  EXPECT_FALSE(form.grbSpt->isEnabled());
  EXPECT_EQ(form.cmbRsl->count(), 0);  // the list of sizes is gone until the form opens again
  for (QLineEdit* e : {form.edtXmn, form.edtXmx, form.edtYmn, form.edtYmx}) EXPECT_TRUE(e->text().isEmpty());
  EXPECT_TRUE(form.speCls->text().isEmpty());
  // "vct-vlx" brings the grid back.
  form.btnVctVlxClick();
  EXPECT_TRUE(form.grbSpt->isEnabled());
  EXPECT_TRUE(form.edtRgn->text().isEmpty());
  EXPECT_EQ(form.edtXmn->text(), "100");
  EXPECT_EQ(form.zone().kind, ZoneKind::Grid);
  // The reference raster's name went with the zone raster: its tick goes too.
  hctest::expectNoReferenceRaster(*form.zones);
  for (gis::MapWindow* m : gis::mapWindows()) m->close();
}

// The zone may come before the collection here too, from the watershed delimitation, which hands
// its zone raster back: "vct-vlx" then shows the stations' grid all the same, the one the
// collection alone gives (130.4..1910 x 120.2..870: cell ceil(1780 / 1000) = 2, 890 x 375 cells
// from 130, 120), and the run makes the same zone table.
TEST_F(Forms, VctVlxShowsTheStationsGridAfterADelimitedZone) {
  collection("est", {{1, 130.4, 870, {{"Ene", 10}}}, {2, 1910, 120.2, {{"Ene", 20}}}, {3, 900, 500, {{"Ene", 30}}}},
             {"Ene"});
  raster("cuenca", gistest::frame(4, 2, 0, 2000, 0, 1000), [](int, int) { return 1.f; });
  std::vector<std::vector<db::Value>> first;
  for (const bool delimitedFirst : {false, true}) {
    SCOPED_TRACE(delimitedFirst ? "the delimited zone, then the collection" : "the collection");
    ui::testing::ScriptedUi ui;
    TfrmPrc form;
    if (delimitedFirst) form.zones->useDelimitedZone("cuenca", w + "cuenca.rst", false);
    ui.choosePickFile(w + "est.vlx");
    form.btnVlxInClick();
    ASSERT_TRUE(form.btnVctVlx->isEnabled());
    form.btnVctVlx->click();
    EXPECT_EQ(form.zone().kind, ZoneKind::Grid);
    EXPECT_TRUE(form.grbSpt->isEnabled());
    EXPECT_EQ(form.cmbRsl->currentText(), "2");
    EXPECT_EQ(form.edtXmn->text(), "130");
    EXPECT_EQ(form.edtXmx->text(), "1910");
    EXPECT_EQ(form.edtYmn->text(), "120");
    EXPECT_EQ(form.edtYmx->text(), "870");
    EXPECT_EQ(form.speCls->value(), 890);
    EXPECT_EQ(form.speRws->value(), 375);
    form.lsbSlc->addItem("Ene");
    form.edtMdbOut->setText(delimitedFirst ? "despues" : "antes");
    form.edtVlxOut->setText("Prc");
    form.btnYesClick();
    EXPECT_EQ(ui.verify(), "");
    const auto table = rows(delimitedFirst ? "despues.mdb" : "antes.mdb", "Prc");
    if (!delimitedFirst) {
      first = table;
      ASSERT_EQ(first.size(), 1u);
    } else {
      EXPECT_EQ(table, first);
    }
    for (gis::MapWindow* m : gis::mapWindows()) m->close();
  }
}

TEST_F(Forms, RegressionWithoutElevationModelIsRefused) {
  collection("est", {{1, 100, 100, {{"Tmp", 10}}}, {2, 900, 500, {{"Tmp", 8}}}}, {"Tmp"});
  ui::testing::ScriptedUi ui;
  TfrmPrc form;
  form.setClimateVariant();
  ui.choosePickFile(w + "est.vlx");
  form.btnVlxInClick();
  form.lsbSlc->addItem("Tmp");
  form.edtMdbOut->setText("clima");
  form.edtVlxOut->setText("Tmp");
  form.rdbRgs->setChecked(true);
  form.rdbRgsClick();
  EXPECT_EQ(form.lblVlx->text(), "Temperatura:");
  EXPECT_TRUE(form.btnMNA->isEnabled());
  EXPECT_FALSE(form.cmbMthInt->isEnabled());
  ui.expectValidation("Llenar campos en blanco.");
  form.btnYesClick();
  EXPECT_EQ(ui.shown(ui::Kind::Validation).front().caption, "Mensaje");
  EXPECT_FALSE(std::filesystem::exists(dir / "clima.mdb"));
  // Back to interpolation: the elevation model is no longer asked for.
  form.rdbInt->setChecked(true);
  form.rdbIntClick();
  EXPECT_FALSE(form.btnMNA->isEnabled());
  EXPECT_EQ(form.lblVlx->text(), QString::fromUtf8("Variable climatológica:"));
  form.btnYesClick();
  EXPECT_EQ(rows("clima.mdb", "Tmp").size(), 1u);
  for (gis::MapWindow* m : gis::mapWindows()) m->close();
}

// The elevation model sets the study-zone grid; a collection picked after it (another one, as
// after a refusal) adds its stations and leaves that grid, so the regression runs on the model's
// cells. Back to interpolation, the grid is the stations' again and no longer the model's.
TEST_F(Forms, ACollectionPickedAfterTheElevationModelKeepsItsGrid) {
  auto altitude = [](int c, int r) { return float(1000 + 50 * c + 20 * r); };
  raster("mna", gistest::frame(20, 10, 0, 2000, 0, 1000), altitude);
  const hctest::LapseRate fit = hctest::lapseRate(altitude);
  collection("est", fit.stations, {"Tmp"});
  collection("previa", {{1, 100, 100, {{"Tmp", 10}}}, {2, 900, 500, {{"Tmp", 8}}}}, {"Tmp"});
  ui::testing::ScriptedUi ui;
  TfrmPrc form;
  form.setClimateVariant();
  ui.choosePickFile(w + "previa.vlx");
  form.btnVlxInClick();
  form.rdbRgs->setChecked(true);
  form.rdbRgsClick();
  ui.choosePickFile(w + "mna.rst");
  form.btnMNAClick();
  ui.choosePickFile(w + "est.vlx");
  form.btnVlxInClick();
  EXPECT_EQ(form.edtVlx->text(), "est");
  EXPECT_EQ(form.zone().kind, ZoneKind::Grid);
  EXPECT_EQ(form.cmbRsl->currentText(), "100");
  EXPECT_EQ(form.edtXmn->text(), "0");
  EXPECT_EQ(form.edtYmx->text(), "1000");
  EXPECT_EQ(form.speCls->value(), 20);
  EXPECT_EQ(form.speRws->value(), 10);
  EXPECT_TRUE(form.chbRst->isChecked());
  EXPECT_EQ(form.edtRst->text(), "mna");

  form.lsbItm->findItems("Tmp", Qt::MatchExactly).front()->setSelected(true);
  form.lsbItmDblClick();
  form.edtMdbOut->setText("clima");
  form.edtVlxOut->setText("Tmp");
  form.btnYesClick();
  EXPECT_TRUE(ui.shown(ui::Kind::Error).empty());
  // One zone over the model's 20 x 10 cells: the mean of the fitted line over its altitudes.
  double sum = 0;
  for (int r = 0; r < 10; ++r)
    for (int c = 0; c < 20; ++c) sum += fit.intercept + fit.slope * altitude(c, r);
  auto table = rows("clima.mdb", "Tmp");
  ASSERT_EQ(table.size(), 1u);
  EXPECT_NEAR(*table[0][1].number(), sum / 200, 0.051);

  form.rdbInt->setChecked(true);
  form.rdbIntClick();
  EXPECT_EQ(form.cmbRsl->currentText(), "2");  // the stations' extent: 1780 wide
  hctest::expectNoReferenceRaster(*form.zones);
  for (gis::MapWindow* m : gis::mapWindows()) m->close();
}

// "Aceptar" refuses inputs that do not agree before the question about the result database, with
// the folder as it was: a zone raster in another reference system than the stations, and the
// regression on a study grid edited after the elevation model gave it its grid. The model picked
// again, the regression runs.
TEST_F(Forms, InputsThatDoNotAgreeAreRefusedBeforeTheQuestion) {
  auto utm = gistest::frame(20, 10, 0, 2000, 0, 1000);
  utm.refSystem = "utm-14n";
  auto degrees = gistest::frame(20, 10, -99.2, -99.0, 19.0, 19.1);
  degrees.refSystem = "latlong";
  degrees.refUnits = "deg";
  raster("zonasgeo", degrees, [](int c, int) { return float(c / 10 + 1); });
  raster("mna", utm, [](int c, int r) { return float(1000 + 50 * c + 20 * r); });
  collection("est",
             {{1, 130, 870, {{"Tmp", 12.4}}}, {2, 910, 640, {{"Tmp", 8.9}}}, {3, 1720, 910, {{"Tmp", 7.1}}},
              {4, 420, 180, {{"Tmp", 11.8}}}},
             {"Tmp"}, "utm-14n");
  { db::Database earlier = db::create(dir / "clima.mdb"); }  // the question about it would come first
  ui::testing::ScriptedUi ui;
  TfrmPrc form;
  form.setClimateVariant();
  ui.choosePickFile(w + "est.vlx");
  form.btnVlxInClick();
  form.lsbSlc->addItem("Tmp");
  form.edtMdbOut->setText("clima");
  form.edtVlxOut->setText("Tmp");
  auto refusedAsItWas = [&](const std::string& refusal) {
    const auto bytes = testsupport::folderBytes(dir);
    const auto identities = testsupport::folderIdentities(dir);
    ui.expectError(refusal);
    form.btnOk->click();
    EXPECT_TRUE(testsupport::folderDifferences(bytes, testsupport::folderBytes(dir)).empty());
    EXPECT_EQ(testsupport::folderIdentities(dir), identities);
  };
  ui.choosePickFile(w + "zonasgeo.rst");
  form.btnRgnRstClick();
  refusedAsItWas("zonasgeo.rst en \"latlong\": las estaciones no se pueden situar en sus celdas.");

  form.btnVctVlxClick();
  form.rdbRgs->setChecked(true);
  form.rdbRgsClick();
  ui.choosePickFile(w + "mna.rst");
  form.btnMNAClick();
  form.speCls->setValue(21);
  refusedAsItWas("Elija de nuevo el modelo numérico de altitud: la zona de estudio toma su rejilla.");

  ui.choosePickFile(w + "mna.rst");
  form.btnMNAClick();
  ui.answerQuestion(ui::Answer::Yes, "Output file DataBase exists. Overwrite?");
  form.btnYesClick();
  EXPECT_EQ(rows("clima.mdb", "Tmp").size(), 1u);
  for (gis::MapWindow* m : gis::mapWindows()) m->close();
}

TEST_F(Forms, MainFormTextsAreReadWhole) {
  TfrmCclHdr main;
  main.show();
  // Every item of the preprocessing list fits the list's text field, left of btnGpr.
  QStyleOptionComboBox opt;
  opt.initFrom(main.cmbGpr);
  const QRect field =
      main.cmbGpr->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, main.cmbGpr);
  for (int i = 0; i < main.cmbGpr->count(); ++i)
    EXPECT_LE(main.cmbGpr->fontMetrics().horizontalAdvance(main.cmbGpr->itemText(i)), field.width())
        << main.cmbGpr->itemText(i).toStdString();
  EXPECT_LE(main.cmbGpr->geometry().right(), main.btnGpr->geometry().left());
  // Captions are as wide as their text and stay inside the picture.
  for (ClickLabel* l : {main.lblPrc, main.lblDtsClm, main.lblDtsClm1, main.lblEvp, main.lblRnf, main.lblInf}) {
    EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
    EXPECT_LE(l->geometry().right(), 473) << l->text().toStdString();
  }
}

// A file that is no collection, picked after one that is: the form keeps the first collection and
// says, in Spanish, what is wrong with the file picked.
TEST_F(Forms, AWrongFilePickedAsACollectionChangesNothing) {
  collection("est", {{1, 100, 100, {{"Ene", 10}}}, {2, 900, 500, {{"Ene", 20}}}}, {"Ene"});
  base::writeTextLines(w + "README.txt", {"Datos de prueba", "sin más"});
  base::writeTextLines(w + "notas.vlx", {"una nota"});
  base::writeTextLines(w + "sola.vlx", {"vector file : est", "database    : nada", "file type   : Access",
                                        "table       : est", "link field  : ID"});
  ui::testing::ScriptedUi ui;
  TfrmPrc form;
  ui.choosePickFile(w + "est.vlx");
  form.btnVlxInClick();
  const int fields = form.lsbItm->count();
  const struct {
    const char* file;
    const char* says;
  } cases[] = {
      {"README.txt", "El archivo README.txt no es una colección de vectores (.vlx)."},
      {"notas.vlx", "El archivo notas.vlx no es una colección de vectores"},
      {"sola.vlx", "La base de datos nada.mdb de la colección sola.vlx no se encontró"},
  };
  for (const auto& c : cases) {
    ui.choosePickFile(w + c.file).expectValidation(c.says);
    form.btnVlxInClick();
    EXPECT_EQ(form.edtVlx->text(), "est") << c.file;
    EXPECT_EQ(form.lsbItm->count(), fields) << c.file;
    EXPECT_EQ(form.collection(), w + "est.vlx") << c.file;
  }
}

// What the user typed is refused in Spanish, naming the box and the text.
TEST_F(Forms, TypedValuesThatAreNoNumbersAreRefusedInSpanish) {
  collection("est", {{1, 100, 100, {{"Ene", 10}}}, {2, 900, 500, {{"Ene", 20}}}}, {"Ene"});
  ui::testing::ScriptedUi ui;
  TfrmPrc form;
  ui.choosePickFile(w + "est.vlx");
  form.btnVlxInClick();
  const QString cell = form.cmbRsl->currentText();
  form.cmbRsl->setEditText("abc");
  ui.expectError("Resolución 'abc' no es un número.");
  EXPECT_FALSE(ui::guard(&form, [&] { form.cmbRslChange(); }));
  // A number that reads two ways is refused naming both readings.
  form.cmbRsl->setEditText("1,000");
  ui.expectError("Resolución '1,000': puede ser 1000 con separador de miles o 1.000 con coma decimal: escriba el "
                 "número sin separador de miles (1000) o con cuatro decimales (1,0000).");
  EXPECT_FALSE(ui::guard(&form, [&] { form.cmbRslChange(); }));
  form.cmbRsl->setEditText(cell);
  form.lsbSlc->addItem("Ene");
  form.edtMdbOut->setText("clima");
  form.edtVlxOut->setText("Prc");
  form.cmbDtsFlt->setEditText("n/a");
  ui.expectValidation("Datos faltantes 'n/a': no es un número.");
  form.btnYesClick();
  form.cmbDtsFlt->setEditText("-99.999");
  ui.expectValidation("Datos faltantes '-99.999': puede ser -99999 con separador de miles o -99.999 con punto "
                      "decimal: escriba el número sin separador de miles (-99999) o con cuatro decimales (-99.9990).");
  form.btnYesClick();
}

// "Aceptar" is disabled while the run goes, and the run tells its steps (field k of n, map k of n).
TEST_F(Forms, TheRunDisablesAcceptAndTellsItsSteps) {
  collection("est", {{1, 100, 100, {{"Ene", 10}, {"Feb", 1}}}, {2, 900, 500, {{"Ene", 20}, {"Feb", 2}}},
                     {3, 500, 900, {{"Ene", 30}, {"Feb", 3}}}},
             {"Ene", "Feb"});
  ui::testing::ScriptedUi ui;
  TfrmPrc form;
  ui.choosePickFile(w + "est.vlx");
  form.btnVlxInClick();
  form.lsbSlc->addItem("Ene");
  form.lsbSlc->addItem("Feb");
  form.edtMdbOut->setText("clima");
  form.edtVlxOut->setText("Prc");
  int enabledDuringRun = 0;
  ui.onProgress([&](const ui::ProgressReport&) { enabledDuringRun += form.btnOk->isEnabled() ? 1 : 0; });
  form.btnYesClick();
  EXPECT_EQ(enabledDuringRun, 0);
  EXPECT_TRUE(form.btnOk->isEnabled());
  std::vector<std::string> steps;
  for (const auto& p : ui.progressReports())
    if (p.total > 0) steps.push_back(p.text + " " + std::to_string(p.done) + "/" + std::to_string(p.total));
  EXPECT_EQ(steps, (std::vector<std::string>{"Interpolación del campo Ene 1/2", "Interpolación del campo Feb 2/2",
                                             "Mapa por zonas Prc_Ene 1/2", "Mapa por zonas Prc_Feb 2/2"}));
}

// The result names of the four balance forms ask the same save dialogs: the database as "Ms Access"
// and the collection as a vector link file (the infiltration and runoff forms name theirs
// "Archivo de liga vectorial"), both proposed in the working folder; only the bare name is kept.
TEST_F(Forms, ResultNameDialogsOfTheBalanceForms) {
  struct Case {
    const char* form;
    std::function<void()> click;
    std::function<QString()> shown;
    const char* filter;
    const char* ext;
  };
  TfrmPrc prc;
  TfrmEvp evp;
  auto* inf = new TfrmInf;
  auto* rnf = new TfrmRnf;
  const char* mdb = "Ms Access (*.Mdb)|*.Mdb";
  const char* vlx = "Vector link file (*.vlx)|*.vlx";
  const char* liga = "Archivo de liga vectorial (*.vlx)|*.vlx";
  const std::vector<Case> cases{
      {"Prc mdb", [&] { prc.btnMdbOutClick(); }, [&] { return prc.edtMdbOut->text(); }, mdb, ".Mdb"},
      {"Prc vlx", [&] { prc.btnVlxOutClick(); }, [&] { return prc.edtVlxOut->text(); }, vlx, ".vlx"},
      {"Evp mdb", [&] { evp.btnMdbOutClick(); }, [&] { return evp.edtMdbOut->text(); }, mdb, ".Mdb"},
      {"Evp vlx", [&] { evp.btnVlxOutClick(); }, [&] { return evp.edtVlxOut->text(); }, vlx, ".vlx"},
      {"Inf mdb", [&] { inf->btnMdbOutClick(); }, [&] { return inf->edtMdbOut->text(); }, mdb, ".Mdb"},
      {"Inf vlx", [&] { inf->btnVlxOutClick(); }, [&] { return inf->edtVlxOut->text(); }, liga, ".vlx"},
      {"Rnf mdb", [&] { rnf->btnMdbOutClick(); }, [&] { return rnf->edtMdbOut->text(); }, mdb, ".Mdb"},
      {"Rnf vlx", [&] { rnf->btnRnfRslClick(); }, [&] { return rnf->edtVlxOut->text(); }, liga, ".vlx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    ui::testing::ScriptedUi ui;
    ui.chooseSaveFile(std::string("/elsewhere/lluvia") + c.ext);
    c.click();
    EXPECT_EQ(c.shown(), "lluvia");
    const std::vector<ui::Shown> dialogs = ui.shown(ui::Kind::SaveFile);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].text, c.filter);
    EXPECT_EQ(dialogs[0].detail.substr(0, w.size() + 1), w + "|");
    EXPECT_TRUE(dialogs[0].detail.ends_with(c.ext)) << dialogs[0].detail;
    // Cancelled: the name stays.
    ui.chooseSaveFile("");
    c.click();
    EXPECT_EQ(c.shown(), "lluvia");
    EXPECT_EQ(ui.verify(), "");
  }
  delete inf;
  delete rnf;
}

// "Cerrar" removes the working folder's temporaries; while another program holds the folder (a
// command of its own runs there) the cleanup waits, saying so, and removes nothing before that
// program has let go.
TEST_F(Forms, PrecipitationCloseWaitsForAnotherProgramsCommandInTheFolder) {
  testsupport::writeAll(dir / "~$~Prc.rst", "a temporary of the other program");
  testsupport::OtherProgram other(std::string(SUITE_BINARY_DIR) + "/tests/folder_hold_peer", {"hold", w});
  ASSERT_EQ(other.line(), "held");
  ui::testing::ScriptedUi ui;
  bool waited = false, keptMeanwhile = false;
  ui.onProgress([&](const ui::ProgressReport& step) {
    if (step.text != "Esperando a que otro programa termine en la carpeta de trabajo " + w) return;
    waited = true;
    keptMeanwhile = std::filesystem::exists(dir / "~$~Prc.rst");
    other.send("");  // the other program ends
  });
  TfrmPrc form;
  form.show();
  form.btnCls->click();
  other.send("");  // when the cleanup never waited
  EXPECT_EQ(other.exitCode(), 0);
  EXPECT_TRUE(waited);
  EXPECT_TRUE(keptMeanwhile);
  EXPECT_FALSE(std::filesystem::exists(dir / "~$~Prc.rst"));
  EXPECT_FALSE(form.isVisible());
}

// The same cleanup given up ("Cancelar" while it waits): the form closes, the other program's
// temporaries stay, and the next cleanup, once that program has let go, removes them.
TEST_F(Forms, PrecipitationCloseThatGivesUpWaitingLeavesTheTemporariesToTheNextCleanup) {
  testsupport::writeAll(dir / "~$~Prc.rst", "a temporary of the other program");
  testsupport::OtherProgram other(std::string(SUITE_BINARY_DIR) + "/tests/folder_hold_peer", {"hold", w});
  ASSERT_EQ(other.line(), "held");
  ui::testing::ScriptedUi ui;
  ui.giveUpFolderWait();
  {
    TfrmPrc form;
    form.show();
    form.btnCls->click();
    EXPECT_FALSE(form.isVisible());
  }
  EXPECT_EQ(ui.verify(), "");
  EXPECT_EQ(ui.shown(ui::Kind::FolderWait).size(), 1u);
  EXPECT_EQ(testsupport::readAll(dir / "~$~Prc.rst"), "a temporary of the other program");
  other.send("");
  EXPECT_EQ(other.exitCode(), 0);
  TfrmPrc next;
  next.show();
  next.btnCls->click();
  EXPECT_FALSE(std::filesystem::exists(dir / "~$~Prc.rst"));
}
