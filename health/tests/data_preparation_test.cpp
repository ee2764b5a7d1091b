// "Preparar datos de salud" as a user drives it from "Preprocesar": the structure form's words, a
// table of death records by municipality, age and year into yearly tables with a column per age
// class, the collection handed over by the table-to-points form, and the main form coming back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <chrono>
#include <fstream>

#include "fixture.hpp"
#include "health/Hlt.hpp"
#include "health/HltPrp.hpp"
#include "platform/base/testing/folders.hpp"
#include "platform/ui/testing.hpp"
#include "tabletools/CnvTblVlx.hpp"
#include "tabletools/FldSpr.hpp"

namespace {

using health::TfrmHlt;
using health::TfrmHltPrp;
using tabletools::TPrmNde;
namespace fs = std::filesystem;

class DataPreparation : public healthtest::WorkFolder {
 protected:
  void SetUp() override {
    std::ofstream(w + "defunciones.csv") << "Mun,Edad,Anio,Causa\n"
                                            "1,0,2000,A01\n1,1,2000,A01\n1,30,2000,A02\n2,0,2000,A01\n"
                                            "2,1,2001,A01\n3,45,2001,A02\n1,0,2001,A01\n";
    polygons("Mun", {healthtest::box(1, 0, 0, 10, 10), healthtest::box(2, 10, 0, 20, 10), healthtest::box(3, 20, 0, 30, 10)});
  }
  static void choose(TfrmHltPrp& f, const char* field) {
    f.cmbFld->setCurrentText(field);
    f.cmbFldChange();
  }
  static void pick(QListWidget* l, const std::vector<std::string>& values) {
    l->clearSelection();
    for (int i = 0; i < l->count(); ++i)
      for (const auto& v : values)
        if (l->item(i)->text().toStdString() == v) l->item(i)->setSelected(true);
  }
};

TEST_F(DataPreparation, YearlyTablesOfAgeClassesFromPreprocesar) {
  ui::testing::ScriptedUi ui;
  TfrmHlt main;
  main.show();
  QPointer<TfrmHltPrp> f = main.btnHltPrpClick();
  ASSERT_TRUE(f);
  EXPECT_FALSE(main.isVisible());
  EXPECT_EQ(f->windowTitle(), "Preparar datos de salud");
  EXPECT_EQ(f->rdbGgr->text(), "Espacio");
  EXPECT_EQ(f->rdbFld->text(), main.structure()->cmbFld->currentText());
  EXPECT_EQ(f->rdbTbl->text(), main.structure()->cmbTbl->currentText());
  EXPECT_EQ(f->grbOut->title(), "Resultado (" + main.structure()->cmbGrp->currentText() + ")");
  EXPECT_EQ(f->cmbPrm->count(), main.structure()->cmbGrp->count() - 1);
  EXPECT_EQ(f->cmbFlgInp->currentText(), "-99999");
  EXPECT_EQ(f->cmbFlgOut->currentText(), "0");
  // A text table is known by its bare name.
  ASSERT_TRUE(f->openInput(w + "defunciones.csv"));
  EXPECT_EQ(f->cmbInpTbl->currentText(), "defunciones");
  choose(*f, "Mun");
  f->rdbPrmClick(TPrmNde::kFields);
  choose(*f, "Edad");
  f->speGrp->setValue(1);
  f->edtGrp->setText("Menores");
  f->edtGrpEnter();
  pick(f->lsbItm, {"0", "1"});
  f->lsbItmDblClick();
  f->speGrp->setValue(2);
  f->edtGrp->setText("Adultos");
  f->edtGrpEnter();
  pick(f->lsbItm, {"30", "45"});
  f->lsbItmDblClick();
  f->rdbPrmClick(TPrmNde::kTables);
  choose(*f, "Anio");
  f->rdbPrmClick(TPrmNde::kFirstOther);
  f->cmbPrm->setCurrentText("Causa");
  choose(*f, "Causa");
  pick(f->lsbItm, {"A01"});
  f->lsbItmDblClick();
  EXPECT_FALSE(f->btnYes->isEnabled());
  ASSERT_TRUE(f->openSpatial(w + "Mun.vct", false));
  f->edtOut->setText("salud");
  ASSERT_TRUE(f->btnYes->isEnabled());
  EXPECT_TRUE(f->btnYesClick());
  // Cause A01 only: per municipality the records aged 0 or 1, by year.
  db::Database d = db::open(w + "salud.mdb");
  auto column = [&](const char* table, const char* col) {
    std::map<long long, double> out;
    db::Cursor c = d.query("SELECT \"SptLnk\", " + db::quoteId(col) + " FROM " + db::quoteId(table));
    while (c.next()) out[c.value(0).integer()] = *c.value(1).number();
    return out;
  };
  EXPECT_EQ(column("2000", "Menores"), (std::map<long long, double>{{1, 2}, {2, 1}, {3, 0}}));
  EXPECT_EQ(column("2001", "Menores"), (std::map<long long, double>{{1, 1}, {2, 1}, {3, 0}}));
  EXPECT_EQ(column("2000", "Adultos"), (std::map<long long, double>{{1, 0}, {2, 0}, {3, 0}}));
  EXPECT_TRUE(fs::exists(w + "salud!2000.vlx"));
  EXPECT_TRUE(fs::exists(w + "salud!2001.vlx"));
  // Closing brings the main form back.
  f->btnEndClick();
  EXPECT_TRUE(main.isVisible());
  EXPECT_EQ(ui.verify(), "");
}

TEST_F(DataPreparation, CollectionHandedOverByTheTableToPointsForm) {
  ui::testing::ScriptedUi ui;
  collection("Pozos", "Mun", "Pozos", {"a"}, {{1, {1}}, {2, {2}}, {3, {3}}});
  TfrmHlt main;
  main.show();
  QPointer<TfrmHltPrp> f = main.btnHltPrpClick();
  ASSERT_TRUE(f->openInput(w + "defunciones.csv"));
  choose(*f, "Mun");
  // The form stands aside while the table-to-points form is open.
  f->btnSptTblClick();
  ASSERT_TRUE(f->pointsForm());
  EXPECT_TRUE(f->pointsForm()->isVisible());
  EXPECT_FALSE(f->isVisible());
  EXPECT_EQ(f->pointsForm()->windowTitle(), "Conversion de una tabla en un vector de puntos");
  emit f->pointsForm()->collectionReady(QString::fromStdString(w + "Pozos.vlx"));
  EXPECT_EQ(f->edtSpt->text(), "Pozos");
  EXPECT_TRUE(f->btnSptVlx->font().bold());
  EXPECT_EQ(f->linkFields(), std::vector<std::string>{"IdMun"});
  // The extent pickers: ".vct" of polygons and ".rst".
  ASSERT_TRUE(f->btnExtRst);
  EXPECT_EQ(f->btnExt->text(), ".vct");
  // It comes back when that form closes, with the collection and the choices made before.
  f->pointsForm()->close();
  EXPECT_TRUE(f->isVisible());
  EXPECT_FALSE(main.isVisible());
  EXPECT_EQ(f->edtSpt->text(), "Pozos");
  EXPECT_EQ(f->tree()->parameters()[TPrmNde::kSpace].levels.size(), 1u);
  f->close();
  EXPECT_EQ(ui.verify(), "");
}

// A record code "cause/age/sex" split into two fields through "|": the dialog works on the form's
// input, the form switches to the new table with a fresh tree, and the run groups by the parts.
TEST_F(DataPreparation, FieldSplitThroughTheForm) {
  std::ofstream(w + "registros.csv") << "Mun,Codigo,Anio\n"
                                        "1,A01/0/H,2000\n1,A01/1/M,2000\n2,A02/0/M,2000\n2,A01/ 5/H,2001\n3,A01/0/H,2001\n";
  ui::testing::ScriptedUi ui;
  TfrmHlt main;
  QPointer<TfrmHltPrp> f = main.btnHltPrpClick();
  ASSERT_TRUE(f);
  // The form keeps a hidden dialog from the start, which follows the chosen input.
  QPointer<tabletools::TfrmFldSpr> hidden = f->hiddenSplitForm();
  ASSERT_TRUE(hidden);
  EXPECT_FALSE(hidden->isVisible());
  ui.choosePickFile(w + "registros.csv");
  f->btnInpMdbClick();
  EXPECT_EQ(hidden->edtInpMdb->text(), "registros");
  EXPECT_EQ(hidden->cmbInpTbl->currentText(), "registros");
  choose(*f, "Mun");  // a level of the old table, gone with the split
  f->cmbFld->setCurrentText("Codigo");
  f->btnFldSprClick();
  QPointer<tabletools::TfrmFldSpr> d = f->splitForm();
  ASSERT_TRUE(d);
  EXPECT_NE(d, hidden);
  EXPECT_TRUE(d->isVisible());
  EXPECT_FALSE(f->isEnabled());
  EXPECT_EQ(d->edtInpMdb->text(), "registros");
  EXPECT_EQ(d->cmbFld->currentText(), "Codigo");
  d->rdbSpr->setChecked(true);
  d->rdbSprClick();
  d->edtFld->setText("Causa");
  d->cmbSpr->setCurrentText("/");
  d->edtFldExit();
  d->speFld->setValue(2);
  d->edtFld->setText("Edad");
  d->edtFldExit();
  d->chbDlt->setChecked(true);
  d->edtOut->setText("separados");
  ASSERT_TRUE(d->btnYesClick());
  // The new table is selected with its fields in place of the split one, and the tree is new.
  EXPECT_FALSE(f->isEnabled());
  EXPECT_EQ(f->cmbInpTbl->currentText(), "separados");
  std::vector<std::string> fields;
  for (int i = 0; i < f->cmbFld->count(); ++i) fields.push_back(f->cmbFld->itemText(i).toStdString());
  EXPECT_EQ(fields, (std::vector<std::string>{"Mun", "Causa", "Edad", "Anio"}));
  EXPECT_TRUE(f->tree()->parameters()[TPrmNde::kSpace].levels.empty());
  {
    // The subfields keep their blanks.
    db::Cursor c = f->splitSource().query("SELECT \"Edad\" FROM \"separados\" WHERE \"Mun\" = 2 AND \"Anio\" = 2001");
    ASSERT_TRUE(c.next());
    EXPECT_EQ(c.value(0).toText(), " 5");
  }
  d->close();
  EXPECT_TRUE(f->isEnabled());

  // Per municipality and year, the records of cause A01 aged 0.
  choose(*f, "Mun");
  f->rdbPrmClick(TPrmNde::kFields);
  choose(*f, "Edad");
  pick(f->lsbItm, {"0"});
  f->lsbItmDblClick();
  f->rdbPrmClick(TPrmNde::kTables);
  choose(*f, "Anio");
  f->rdbPrmClick(TPrmNde::kFirstOther);
  f->cmbPrm->setCurrentText("Causa");
  choose(*f, "Causa");
  pick(f->lsbItm, {"A01"});
  f->lsbItmDblClick();
  ASSERT_TRUE(f->openSpatial(w + "Mun.vct", false));
  f->edtOut->setText("salud");
  ASSERT_TRUE(f->btnYes->isEnabled());
  EXPECT_TRUE(f->btnYesClick());
  db::Database out = db::open(w + "salud.mdb");
  auto column = [&](const char* table) {
    std::map<long long, double> m;
    db::Cursor c = out.query("SELECT \"SptLnk\", \"0\" FROM " + db::quoteId(table));
    while (c.next()) m[c.value(0).integer()] = *c.value(1).number();
    return m;
  };
  EXPECT_EQ(column("2000"), (std::map<long long, double>{{1, 1}, {2, 0}, {3, 0}}));
  EXPECT_EQ(column("2001"), (std::map<long long, double>{{1, 0}, {2, 0}, {3, 1}}));

  // Closing the form while a dialog is open closes the dialog too.
  f->btnFldSprClick();
  d = f->splitForm();
  ASSERT_TRUE(d);
  f->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(f);
  EXPECT_FALSE(d);
  EXPECT_FALSE(hidden);
  EXPECT_TRUE(main.isVisible());
  EXPECT_EQ(ui.verify(), "");
}

// The table rewritten after the pick and before "Aceptar": the run reads it as it is then, its
// "{*}" lists listed anew (an age the pick did not see, another gone), or it refuses, saying that
// the file changed and to pick it again, when a field the tree uses is gone.
TEST_F(DataPreparation, ATableRewrittenAfterThePickIsReadAsItIsAtAceptar) {
  struct Case {
    const char* name;
    const char* header;
    const char* refusal;  // nullptr: runs
  };
  const std::vector<Case> cases = {
      {"rewritten", "Mun,Edad,Anio,Causa\n", nullptr},
      {"a field renamed", "Mun,Edad,Year,Causa\n", "la tabla defunciones ya no tiene el campo Anio"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string csv = w + "defunciones.csv";
    std::ofstream(csv) << "Mun,Edad,Anio,Causa\n1,0,2000,A01\n1,1,2000,A01\n1,30,2000,A02\n2,0,2000,A01\n"
                          "2,1,2001,A01\n3,45,2001,A02\n1,0,2001,A01\n";
    fs::remove(dir / "salud.mdb");
    ui::testing::ScriptedUi ui;
    TfrmHlt main;
    QPointer<TfrmHltPrp> f = main.btnHltPrpClick();
    ASSERT_TRUE(f);
    ASSERT_TRUE(f->openInput(csv));
    choose(*f, "Mun");
    f->rdbPrmClick(TPrmNde::kFields);
    choose(*f, "Edad");
    f->rdbPrmClick(TPrmNde::kTables);
    choose(*f, "Anio");
    ASSERT_TRUE(f->openSpatial(w + "Mun.vct", false));
    f->edtOut->setText("salud");
    ASSERT_TRUE(f->btnYes->isEnabled());
    // Municipality 3's record is now of age 30; nobody is 45 any more, municipality 2 has one of 60.
    const auto before = fs::last_write_time(csv);
    std::ofstream(csv, std::ios::trunc) << c.header
                                        << "1,0,2000,A01\n1,1,2000,A01\n1,30,2000,A02\n2,0,2000,A01\n"
                                           "2,60,2001,A01\n3,30,2001,A02\n1,0,2001,A01\n";
    fs::last_write_time(csv, before + std::chrono::seconds(2));
    if (c.refusal) {
      const auto bytes = testsupport::folderBytes(w);
      ui.expectError("El archivo " + csv + " cambió después de elegirlo: " + c.refusal + ". Vuelva a elegirlo.");
      EXPECT_FALSE(f->btnYesClick());
      EXPECT_TRUE(testsupport::folderDifferences(bytes, testsupport::folderBytes(w)).empty());
    } else {
      ASSERT_TRUE(f->btnYesClick());
      EXPECT_EQ(columns(w + "salud.mdb", "2001"), (std::vector<std::string>{"SptLnk", "0", "1", "30", "60"}));
      auto row = table(w + "salud.mdb", "2001");
      ASSERT_EQ(row.size(), 3u);
      // Municipality 3: one record aged 30; municipality 2: one aged 60.
      EXPECT_EQ(row[3][3].number(), 1.0);
      EXPECT_EQ(row[2][4].number(), 1.0);
      EXPECT_EQ(row[2][2].number(), 0.0);
    }
    f->close();
    EXPECT_EQ(ui.verify(), "");
  }
}

// The reference table is looked up in an Access database.
TEST_F(DataPreparation, ReferenceTableFromAnAccessDatabase) {
  collection("Claves", "Mun", "Municipios", {"Pob"}, {{1, {10}}, {2, {20}}});
  ui::testing::ScriptedUi ui;
  TfrmHlt main;
  QPointer<TfrmHltPrp> f = main.btnHltPrpClick();
  f->chbRfr->setChecked(true);
  f->chbRfrClick();
  ui.choosePickFile(w + "Claves");
  f->btnRfrMdbClick();
  ASSERT_EQ(ui.shown(ui::Kind::PickFile).size(), 1u);
  EXPECT_EQ(ui.shown(ui::Kind::PickFile).back().caption, "24");
  EXPECT_EQ(ui.shown(ui::Kind::PickFile).back().text, "*.mdb");
  EXPECT_EQ(f->edtRfrMdb->text(), "Claves");
  EXPECT_EQ(f->cmbRfrTbl->currentText(), "Municipios");
  EXPECT_EQ(f->cmbRfrFld->count(), 2);
  f->close();
  EXPECT_EQ(ui.verify(), "");
}

// A link file that is not one, picked for the spatial entities: the message the rate and burden
// forms give for it, naming it, and the spatial entities as they were.
TEST_F(DataPreparation, MalformedLinkFileForTheSpatialEntities) {
  collection("Claves", "Mun", "Municipios", {"Pob"}, {{1, {10}}, {2, {20}}});
  ui::testing::ScriptedUi ui;
  TfrmHlt main;
  QPointer<TfrmHltPrp> f = main.btnHltPrpClick();
  ASSERT_TRUE(f);
  ui.choosePickFile(w + "Claves.vlx");
  f->btnSptVlx->click();
  ASSERT_EQ(f->edtSpt->text(), "Claves");
  ASSERT_EQ(f->cmbSptLnk->currentText(), "IdMun");
  for (const char* text : {"vector file : \ndatabase    : \0\n", "no es un archivo de enlace\n", ""}) {
    std::ofstream(dir / "malo.vlx", std::ios::binary) << text;
    ui.choosePickFile(w + "malo.vlx");
    ui.expectError("El archivo " + w +
                   "malo.vlx no es un archivo de enlace vectorial válido: le falta el vector, la base de datos, la "
                   "tabla o el campo de enlace.");
    f->btnSptVlx->click();
    EXPECT_EQ(f->edtSpt->text(), "Claves");
    EXPECT_EQ(f->cmbSptLnk->currentText(), "IdMun");
    EXPECT_TRUE(f->cmbSptLnk->isEnabled());
  }
  f->close();
  EXPECT_EQ(ui.verify(), "");
}

}  // namespace
