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
#include "platform/gis/mapview/map_window.hpp"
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

// One step a user takes on the form: "ETo anual", "ETo mensual", "vct-vlx", or a file picked as
// "estaciones: " (the temperature collection), "zona: " (a zone raster, or a group by its .rgf),
// "temperatura: " or "precipitación: " (rasters).
void take(TfrmEvp& form, ui::testing::ScriptedUi& ui, const std::string& w, const std::string& step) {
  if (step == "ETo anual") {
    form.rdbETa->setChecked(true);
    form.rdbETaClick();
    return;
  }
  if (step == "ETo mensual") {
    form.rdbETm->setChecked(true);
    form.rdbETmClick();
    return;
  }
  if (step == "vct-vlx") {
    ASSERT_TRUE(form.btnVctVlx->isEnabled());
    form.btnVctVlx->click();
    return;
  }
  const std::size_t colon = step.find(": ");
  ASSERT_NE(colon, std::string::npos) << step;
  const std::string role = step.substr(0, colon), file = step.substr(colon + 2);
  ui.choosePickFile(w + file);
  if (role == "estaciones") form.btnVlxClick();
  else if (role == "zona" && file.ends_with(".rgf")) form.btnRgnRgfClick();
  else if (role == "zona") form.btnRgnRstClick();
  else if (role == "temperatura") form.btnRstTmpClick();
  else if (role == "precipitación") form.btnRstPrcClick();
  else FAIL() << step;
}

std::vector<std::string> asText(const std::vector<std::vector<db::Value>>& table) {
  std::vector<std::string> out;
  for (const auto& row : table) {
    std::string line;
    for (const db::Value& v : row) line += v.toText() + "|";
    out.push_back(line);
  }
  return out;
}

void closeMapWindows() {
  for (gis::MapWindow* m : gis::mapWindows()) m->close();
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

// "vct-vlx" shows the stations' grid whichever came first, the zone or the collection: a zone
// raster or group picked before the collection (as for Turc on a zone raster, followed by "ETo
// mensual") must not leave the grid unmade. The grid is the one the rule of the stations' extent
// gives (-74.3..-70.5 x 0.7..9.4: whole degrees -75..-70 x 0..10, cell ceil(10 / 1000) rounded up
// to 1, so 5 x 10 cells), and every order runs to the zone table of the collection picked first.
TEST_F(EvpForm, VctVlxShowsTheStationsGridWhateverCameFirst) {
  base::writeTextLines(dir / "cuencas.rgf", {"1", "zonas"});
  const struct {
    const char* name;
    std::vector<std::string> steps;
  } cases[] = {
      {"the collection", {"estaciones: clima.vlx", "vct-vlx"}},
      {"the collection, then zonas.rst", {"estaciones: clima.vlx", "zona: zonas.rst", "vct-vlx"}},
      {"zonas.rst, then the collection", {"zona: zonas.rst", "estaciones: clima.vlx", "vct-vlx"}},
      {"a zone group, then the collection", {"zona: cuencas.rgf", "estaciones: clima.vlx", "vct-vlx"}},
      {"Turc's zone and stations, then ETo mensual",
       {"ETo anual", "zona: zonas.rst", "estaciones: clima.vlx", "ETo mensual", "vct-vlx"}},
  };
  std::vector<std::string> first;
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui::testing::ScriptedUi ui;
    TfrmEvp form;
    for (const std::string& step : c.steps) take(form, ui, w, step);
    EXPECT_EQ(form.zone().kind, ZoneKind::Grid);
    EXPECT_TRUE(form.grbSpt->isEnabled());
    EXPECT_TRUE(form.btnVctVlx->font().bold());
    EXPECT_TRUE(form.edtRgn->text().isEmpty());
    EXPECT_EQ(form.zones->cmbRsl->currentText(), "1");
    EXPECT_EQ(form.zones->edtXmn->text(), "-75");
    EXPECT_EQ(form.zones->edtXmx->text(), "-70");
    EXPECT_EQ(form.zones->edtYmn->text(), "0");
    EXPECT_EQ(form.zones->edtYmx->text(), "10");
    EXPECT_EQ(form.zones->speCls->value(), 5);
    EXPECT_EQ(form.zones->speRws->value(), 10);
    EXPECT_EQ(form.zones->lblUnt->text(), "deg");
    EXPECT_EQ(form.grid().refSystem, "latlong");
    hctest::expectNoReferenceRaster(*form.zones);

    addFields(form.lsbItm, kMonths);
    const std::string database = "r" + std::to_string(++run);
    form.edtMdbOut->setText(QString::fromStdString(database));
    form.edtVlxOut->setText("Eto");
    form.btnOkClick();
    EXPECT_EQ(ui.verify(), "");
    ASSERT_TRUE(fs::exists(dir / (database + ".mdb")));
    const std::vector<std::string> table = asText(rows(database + ".mdb", "Eto"));
    if (first.empty()) {
      first = table;
      ASSERT_EQ(first.size(), 1u);  // the grid is one zone
      EXPECT_EQ(first[0].substr(0, 2), "1|");
    } else {
      EXPECT_EQ(table, first);
    }
    closeMapWindows();
  }
}

// "Aceptar" refuses inputs that do not agree before its question about the result database, which
// it then never asks, and leaves the folder as it was: stations in another reference system than
// the zone raster; Turc on a temperature and a precipitation raster of two grids, which it combines
// cell by cell; and the study grid of stations whose documentation names no reference system, on
// which the grid's raster cannot be made.
TEST_F(EvpForm, InputsThatDoNotAgreeAreRefusedBeforeTheQuestion) {
  gis::Frame utm = gistest::frame(20, 10, 300000, 1100000, 0, 1100000);
  utm.refSystem = "utm-18n";
  raster("zonasutm", utm, [](int c, int r) { return r == 0 ? 0.f : (c < 10 ? 1.f : 2.f); });
  raster("tm", geoFrame(), [](int c, int r) { return float(10 + c + r); });
  gis::Frame coarse = gistest::frame(10, 5, -76, -68, 0, 10);
  coarse.refSystem = "latlong";
  coarse.refUnits = "deg";
  raster("ppgruesa", coarse, [](int c, int r) { return float(900 - 40 * c + 80 * r); });
  collection("sinref", stations(), fields(), "");
  { db::Database earlier = db::create(dir / "balance.mdb"); }  // the question about it would come first
  const struct {
    const char* name;
    std::vector<std::string> steps;
    std::string refusal;
  } cases[] = {
      {"monthly, stations in another system than the zone raster",
       {"estaciones: clima.vlx", "zona: zonasutm.rst"},
       "Las estaciones de " + w + "clima.vct están en el sistema de referencia \"latlong\" y la zona de estudio " + w +
           "zonasutm.rst en \"utm-18n\": las estaciones no se pueden situar en sus celdas. Elija una zona de estudio "
           "en el sistema de referencia de las estaciones."},
      {"Turc on rasters of two grids",
       {"ETo anual", "zona: zonas.rst", "temperatura: tm.rst", "precipitación: ppgruesa.rst"},
       "Las rejillas de la temperatura " + w + "tm.rst (20x10 [-76 -68 0 10]) y de la precipitación " + w +
           "ppgruesa.rst (10x5 [-76 -68 0 10]) no coinciden: el cálculo combina sus celdas una a una. Use rasters de "
           "una misma rejilla: haga los mapas, por ejemplo, con la misma zona de estudio o la misma imagen de "
           "referencia en \"Precipitación\"."},
      {"monthly on the grid of stations that name no reference system",
       {"zona: zonas.rst", "estaciones: sinref.vlx", "vct-vlx"},
       "La rejilla de la zona de estudio no tiene sistema de referencia: la documentación de las estaciones (o de la "
       "imagen de referencia) de la que se tomó no lo nombra. Nombre el sistema de referencia en esa documentación, o "
       "elija una imagen de referencia o una zona de estudio .rst o .rgf."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui::testing::ScriptedUi ui;
    TfrmEvp form;
    for (const std::string& step : c.steps) take(form, ui, w, step);
    if (form.rdbETm->isChecked()) addFields(form.lsbItm, kMonths);
    form.edtMdbOut->setText("balance");
    form.edtVlxOut->setText("Eto");
    const auto bytes = testsupport::folderBytes(dir);
    const auto identities = testsupport::folderIdentities(dir);
    ui.expectError(c.refusal);
    form.btnOk->click();
    EXPECT_TRUE(ui.shown(ui::Kind::Question).empty());
    EXPECT_EQ(ui.verify(), "");
    EXPECT_TRUE(testsupport::folderDifferences(bytes, testsupport::folderBytes(dir)).empty());
    EXPECT_EQ(testsupport::folderIdentities(dir), identities);
    EXPECT_TRUE(form.btnOk->isEnabled());
    closeMapWindows();
  }
}

TEST_F(EvpForm, CoefficientEditsColourTheirFactor) {
  TfrmEvp form;
  form.edtKcCns->setText("0.8");
  EXPECT_EQ(form.lblKcExp->styleSheet(), "color: black");
  form.edtKcCns->setText("1");
  EXPECT_EQ(form.lblKcExp->styleSheet(), "color: grey");
  form.edtKsCns->setText("1,2");
  EXPECT_EQ(form.lblKsExp->styleSheet(), "color: black");
  // A coefficient that reads two ways is refused naming both readings.
  ui::testing::ScriptedUi ui;
  ui.expectError("Ks '1,000': puede ser 1000 con separador de miles o 1.000 con coma decimal: escriba el número sin "
                 "separador de miles (1000) o con cuatro decimales (1,0000).");
  form.edtKsCns->setText("1,000");
  EXPECT_EQ(ui.verify(), "");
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
