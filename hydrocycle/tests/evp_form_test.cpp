// The evapotranspiration form driven as a user would: opened from the main form, its pickers,
// modes and checks, and both commands run from "Aceptar" on small fixtures.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "fixture.hpp"
#include "hydrocycle/HdrCcl.hpp"
#include "hydrocycle/HdrCcl_Evp.hpp"
#include "hydrocycle/widgets.hpp"
#include "hydrocycle/zone_picker.hpp"
#include "platform/base/files.hpp"
#include "platform/ui/testing.hpp"

using namespace hydrocycle;
using hctest::Station;
namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kMonths{"TEne", "TFeb", "TMar", "TAbr", "TMay", "TJun",
                                       "TJul", "TAgo", "TSep", "TOct", "TNov", "TDic"};

std::vector<Station> stations() {
  const double xy[][2] = {{-74.3, 8.6}, {-73.1, 2.2}, {-71.4, 9.4}, {-72.6, 5.1}, {-70.5, 3.3}, {-71.9, 0.7}};
  std::vector<Station> st;
  for (int i = 0; i < 6; ++i) {
    Station s{i + 1, xy[i][0], xy[i][1], {}};
    for (std::size_t m = 0; m < 12; ++m) s.values[kMonths[m]] = 15 + i + double(m % 5);
    s.values["TAnual"] = 12 + 2.5 * i;
    s.values["PAnual"] = 600 + 230 * i;
    st.push_back(s);
  }
  return st;
}

// The frame of the zone rasters, in the stations' geographic coordinates.
gis::Frame geoFrame() {
  gis::Frame f = gistest::frame(20, 10, -76, -68, 0, 10);
  f.refSystem = "latlong";
  f.refUnits = "deg";
  return f;
}

std::vector<std::string> fields() {
  std::vector<std::string> f = kMonths;
  f.push_back("TAnual");
  f.push_back("PAnual");
  return f;
}

// Selects the named entries of a list and double-clicks them over.
void addFields(QListWidget* from, const std::vector<std::string>& names) {
  for (const std::string& n : names) {
    from->clearSelection();
    auto found = from->findItems(QString::fromStdString(n), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << n;
    found.front()->setSelected(true);
    emit from->itemDoubleClicked(found.front());
  }
}

}  // namespace

class EvpForm : public hctest::WorkFolder {
 protected:
  void SetUp() override {
    collection("clima", stations(), fields(), "latlong");
    raster("zonas", geoFrame(), [](int c, int r) { return r == 0 ? 0.f : (c < 10 ? 1.f : 2.f); });
  }
};

TEST_F(EvpForm, TheMainFormOpensItAndGetsItBackOnClose) {
  TfrmCclHdr main;
  main.show();
  EXPECT_TRUE(main.lblEvp->isEnabled());
  TfrmEvp* form = main.lblEvpClick();
  EXPECT_FALSE(main.isVisible());
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Evapotranspiración"));
  EXPECT_EQ(form->pos(), QPoint(0, 78));
  // Monthly mode at start: precipitation greyed, Turc greyed, the grid's button waits for stations.
  EXPECT_TRUE(form->rdbETm->isChecked());
  EXPECT_FALSE(form->edtVlxPrc->isEnabled());
  EXPECT_FALSE(form->cmbETa->isEnabled());
  EXPECT_FALSE(form->btnVctVlx->isEnabled());
  EXPECT_FALSE(form->btnRstTmp->isVisible());
  EXPECT_FALSE(form->btnObtWsh->isVisible());
  EXPECT_FALSE(form->pnlKcKs->isVisible());
  EXPECT_FALSE(form->cmbDtsFlt->isVisible());
  EXPECT_EQ(form->cmbMthEt0->currentText(), "Hargreaves-Samani");
  EXPECT_EQ(form->lblVlx->text(), QString::fromUtf8("Temperatura media mensual:"));
  form->btnClsClick();
  EXPECT_TRUE(main.isVisible());
}

TEST_F(EvpForm, TheChecksOfBothModes) {
  ui::testing::ScriptedUi ui;
  TfrmEvp form;
  ui.expectValidation("Llenar campos en blanco.");
  form.btnOkClick();
  EXPECT_EQ(ui.shown(ui::Kind::Validation).back().caption, "Error");

  // The collection before any zone: the study-zone grid becomes the zone, and counts as filled.
  ui.choosePickFile(w + "clima.vlx");
  form.btnVlxClick();
  EXPECT_EQ(form.edtVlx->text(), "clima");
  EXPECT_EQ(form.zone().kind, ZoneKind::Grid);
  EXPECT_TRUE(form.btnVctVlx->font().bold());
  EXPECT_TRUE(form.grbSpt->isEnabled());
  EXPECT_FALSE(form.cmbDtsFlt->isHidden());
  EXPECT_EQ(form.lsbItm->count(), 15);
  form.edtMdbOut->setText("balance");
  form.edtVlxOut->setText("Eto");

  std::vector<std::string> eleven(kMonths.begin(), kMonths.end() - 1);
  addFields(form.lsbItm, eleven);
  ui.expectValidation("Agregar campo(s) de temperatura.");
  form.btnOkClick();
  addFields(form.lsbItm, {"TDic", "TAnual"});  // thirteen
  ui.expectValidation("Agregar campo(s) de temperatura.");
  form.btnOkClick();
  // Delete takes the selected entry out; the link field among the twelve is not a month.
  form.lsbSlc->clearSelection();
  form.lsbSlc->item(12)->setSelected(true);
  form.lsbSlc->item(11)->setSelected(true);
  QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
  QCoreApplication::sendEvent(form.lsbSlc, &del);
  EXPECT_EQ(form.lsbSlc->count(), 11);
  addFields(form.lsbItm, {"IdEst"});
  ui.expectValidation("Agregar campo(s) de temperatura.");
  form.btnOkClick();
  delete form.lsbSlc->item(11);
  addFields(form.lsbItm, {"TEne"});
  ui.expectValidation("Campo 'TEne' aparece dos veces");
  form.btnOkClick();
  form.cmbDtsFlt->setEditText("x");
  delete form.lsbSlc->item(11);
  addFields(form.lsbItm, {"TDic"});
  ui.expectValidation("Datos faltantes 'x': no es un número.");
  form.btnOkClick();
  EXPECT_FALSE(fs::exists(dir / "balance.mdb"));

  // Annual: one temperature field, and the precipitation as a collection field or a raster.
  form.rdbETa->setChecked(true);
  form.rdbETaClick();
  EXPECT_TRUE(form.btnVlx->font().bold());
  EXPECT_FALSE(form.btnRstTmp->isHidden());
  EXPECT_EQ(form.lblVlx->text(), QString::fromUtf8("Temperatura media anual:"));
  form.cmbDtsFlt->setEditText("-99999");
  ui.expectValidation("Llenar campos en blanco.");  // no precipitation yet
  form.btnOkClick();
  ui.choosePickFile(w + "clima.vlx");
  form.btnVlxPrcClick();
  EXPECT_EQ(form.lsbItmPrc->count(), 15);
  form.lsbSlc->clear();
  ui.expectValidation("Agregar un campo para temperatura.");
  form.btnOkClick();
  addFields(form.lsbItm, {"TAnual", "TEne"});
  ui.expectValidation("Solo un campo para temperatura.");
  form.btnOkClick();
  delete form.lsbSlc->item(1);
  ui.expectValidation("Agregar un campo para precipitación.");
  form.btnOkClick();
  addFields(form.lsbItmPrc, {"PAnual", "TAnual"});
  ui.expectValidation("Solo un campo para precipitación.");
  form.btnOkClick();
  EXPECT_TRUE(ui.problems().empty()) << ui.problems().front();
  EXPECT_FALSE(fs::exists(dir / "balance.mdb"));

  // Cancelling the precipitation pickers empties the edit; the collection picker the lists too.
  ui.choosePickFile("");
  form.btnRstPrcClick();
  EXPECT_TRUE(form.edtVlxPrc->text().isEmpty());
  EXPECT_EQ(form.lsbSlcPrc->count(), 2);
  ui.choosePickFile("");
  form.btnVlxPrcClick();
  EXPECT_EQ(form.lsbSlcPrc->count(), 0);
  EXPECT_EQ(form.lsbItmPrc->count(), 0);
  // Cancelling the others changes nothing.
  ui.choosePickFile("");
  form.btnVlxClick();
  EXPECT_EQ(form.edtVlx->text(), "clima");
  EXPECT_EQ(form.lsbItm->count(), 15);

  // A temperature raster, then back to monthly: the raster is no monthly input.
  ui.choosePickFile(w + "zonas.rst");
  form.btnRstTmpClick();
  EXPECT_EQ(form.edtVlx->text(), "zonas");
  EXPECT_TRUE(form.btnRstTmp->font().bold());
  EXPECT_FALSE(form.lsbItm->isEnabled());
  form.rdbETm->setChecked(true);
  form.rdbETmClick();
  EXPECT_TRUE(form.edtVlx->text().isEmpty());
}

TEST_F(EvpForm, AZoneRasterReplacesTheGridAndEmptiesItsControls) {
  ui::testing::ScriptedUi ui;
  TfrmEvp form;
  ui.choosePickFile(w + "clima.vlx");
  form.btnVlxClick();
  ASSERT_EQ(form.zone().kind, ZoneKind::Grid);
  ui.choosePickFile(w + "zonas.rst");
  form.btnRgnRstClick();
  EXPECT_EQ(form.zone().kind, ZoneKind::Raster);
  EXPECT_EQ(form.edtRgn->text(), "zonas");
  EXPECT_TRUE(form.btnRgnRst->font().bold());
  EXPECT_FALSE(form.btnVctVlx->font().bold());
  EXPECT_FALSE(form.grbSpt->isEnabled());
  EXPECT_EQ(form.zones->cmbRsl->count(), 0);
  EXPECT_TRUE(form.zones->edtXmn->text().isEmpty());
}

// Here a collection picked while the grid is the zone draws the grid anew from its stations: the
// reference raster that set the grid before is no longer ticked.
TEST_F(EvpForm, AnotherCollectionRedrawsTheGridWithoutTheReferenceRaster) {
  ui::testing::ScriptedUi ui;
  TfrmEvp form;
  ui.choosePickFile(w + "clima.vlx");
  form.btnVlxClick();
  ui.choosePickFile(w + "zonas.rst");
  form.zones->btnRstClick();
  ASSERT_TRUE(form.zones->chbRst->isChecked());
  ASSERT_EQ(form.zones->speCls->value(), 20);
  ui.choosePickFile(w + "clima.vlx");
  form.btnVlxClick();
  EXPECT_EQ(form.zone().kind, ZoneKind::Grid);
  EXPECT_NE(form.zones->speCls->value(), 20);
  hctest::expectNoReferenceRaster(*form.zones);
}

TEST_F(EvpForm, CoefficientEditsColourTheirFactor) {
  TfrmEvp form;
  form.edtKcCns->setText("0.8");
  EXPECT_EQ(form.lblKcExp->styleSheet(), "color: black");
  form.edtKcCns->setText("1");
  EXPECT_EQ(form.lblKcExp->styleSheet(), "color: grey");
  form.edtKsCns->setText("1,2");
  EXPECT_EQ(form.lblKsExp->styleSheet(), "color: black");
}

TEST_F(EvpForm, MonthlyRunFromAcceptAsksAboutTheDatabaseFirst) {
  ui::testing::ScriptedUi ui;
  TfrmEvp form;
  ui.choosePickFile(w + "clima.vlx");
  form.btnVlxClick();
  ui.choosePickFile(w + "zonas.rst");
  form.btnRgnRstClick();
  addFields(form.lsbItm, kMonths);
  form.cmbMthEt0->setCurrentText("Thornthwaite");
  form.edtMdbOut->setText("balance.mdb");
  form.edtVlxOut->setText("Eto");
  {
    db::Database d = db::create(dir / "balance.mdb");
    db::createTable(d, "Otra", {{"x", "INTEGER"}});
  }
  ui.answerQuestion(ui::Answer::No, "Output file DataBase exists. Overwrite?");
  form.btnOkClick();
  EXPECT_FALSE(fs::exists(dir / "Eto.vlx"));
  ui.answerQuestion(ui::Answer::Yes, "Output file DataBase exists. Overwrite?");
  form.btnOkClick();
  EXPECT_TRUE(ui.problems().empty()) << ui.problems().front();
  EXPECT_TRUE(form.btnOk->isEnabled());
  EXPECT_TRUE(fs::exists(dir / "Eto.vlx"));
  EXPECT_TRUE(fs::exists(dir / "Eto.ts"));
  EXPECT_EQ(rows("balance.mdb", "Eto").size(), 2u);
  EXPECT_EQ(columns("balance.mdb", "Eto").back(), "Total");
  EXPECT_EQ(rows("balance.mdb", "Otra").size(), 0u);
  bool thornthwaite = false;
  for (const auto& p : ui.progressReports()) thornthwaite |= p.text.find("Thornthwaite") != std::string::npos;
  EXPECT_TRUE(thornthwaite);
}

TEST_F(EvpForm, AnnualRunWithAPrecipitationRaster) {
  raster("lluvia", geoFrame(), [](int c, int) { return float(700 + 40 * c); });
  ui::testing::ScriptedUi ui;
  TfrmEvp form;
  form.rdbETa->setChecked(true);
  form.rdbETaClick();
  ui.choosePickFile(w + "zonas.rst");
  form.btnRgnRstClick();
  ui.choosePickFile(w + "clima.vlx");
  form.btnVlxClick();
  addFields(form.lsbItm, {"TAnual"});
  ui.choosePickFile(w + "lluvia.rst");
  form.btnRstPrcClick();
  form.cmbMthInt->setCurrentText("Trend");
  EXPECT_EQ(form.SpeVlu->value(), 4);
  form.SpeVlu->setValue(1);
  form.edtMdbOut->setText("anual");
  form.edtVlxOut->setText("Turc");
  form.btnOkClick();
  EXPECT_TRUE(ui.problems().empty()) << ui.problems().front();
  const auto table = rows("anual.mdb", "Turc");
  ASSERT_EQ(table.size(), 2u);
  // Annual mean temperatures of about 12 to 25 C and 700 to 1460 mm: Turc gives 300 to 1300 mm.
  for (const auto& row : table) {
    EXPECT_GT(*row[1].number(), 300);
    EXPECT_LT(*row[1].number(), 1300);
  }
  EXPECT_TRUE(fs::exists(dir / "Turc.rst"));
  EXPECT_TRUE(fs::exists(dir / "Turc.vlx"));
}
