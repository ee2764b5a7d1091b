// The climate-station preparation form driven as a user drives it: the database and table, the
// station, period and variable fields with the variable's value, the 31 day fields, the output
// name, and the return to the caller.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include "fixture.hpp"
#include "platform/base/testing/folders.hpp"
#include "hydrocycle/ClSPrp.hpp"
#include "hydrocycle/HdrCcl.hpp"
#include "hydrocycle/widgets.hpp"
#include "platform/ui/table_view.hpp"
#include "platform/ui/testing.hpp"
#include "tabletools/CnvTblVlx.hpp"

using namespace hydrocycle;
namespace fs = std::filesystem;

namespace {

class StationPrepForm : public hctest::WorkFolder {
 protected:
  // Two stations, two years, January and February of precipitation and temperature.
  void dailyTable() {
    db::Database d = db::create(dir / "clima.mdb");
    std::vector<db::ColumnDef> defs{{"Est", "INTEGER"}, {"Periodo", "Text(6)"}, {"Var", "Text(10)"}};
    for (int k = 1; k <= 31; ++k) defs.push_back({"d" + std::to_string(k), "Float"});
    db::createTable(d, "Diario", defs);
    for (long long est : {1, 2})
      for (const char* y : {"2000", "2001"})
        for (const char* m : {"01", "02"})
          for (const char* v : {"PRC", "TMP"}) {
            std::string sql = "INSERT INTO \"Diario\" VALUES (?1, ?2, ?3";
            db::Params p{est, std::string(y) + m, v};
            for (int k = 1; k <= 31; ++k) {
              sql += ", ?" + std::to_string(k + 3);
              p.emplace_back(double(est * (std::string(v) == "PRC" ? 1 : 10)));
            }
            d.exec(sql + ")", p);
          }
  }

  // Chooses `field` for the current parameter's field number.
  static void chooseField(TfrmClSPrp& f, const char* field) {
    f.cmbFld->setCurrentText(field);
    f.cmbFldChange();
  }
  static void chooseParameter(TfrmClSPrp& f, QRadioButton* b) {
    b->setChecked(true);
    f.rdgPrmClick();
  }
  static void chooseValues(TfrmClSPrp& f, const std::vector<std::string>& values) {
    f.lsbItm->clearSelection();
    for (int i = 0; i < f.lsbItm->count(); ++i)
      for (const std::string& v : values)
        if (f.lsbItm->item(i)->text().toStdString() == v) f.lsbItm->item(i)->setSelected(true);
    f.lsbSlc->dropFrom(f.lsbItm);
  }
  static void chooseDays(TfrmClSPrp& f, int n) {
    f.lsbFldDay->clearSelection();
    for (int k = 1; k <= n; ++k)
      f.lsbFldDay->findItems(QString("d%1").arg(k > 31 ? 31 : k), Qt::MatchExactly)[0]->setSelected(true);
    f.lsbSlcDay->dropFrom(f.lsbFldDay);
    if (n > 31) {  // one field twice
      f.lsbFldDay->clearSelection();
      f.lsbFldDay->findItems("d1", Qt::MatchExactly)[0]->setSelected(true);
      f.lsbSlcDay->dropFrom(f.lsbFldDay);
    }
  }
  // Picks clima.mdb and chooses Est, Periodo and Var as space, time and variable fields.
  void chooseInputFields(TfrmClSPrp& f, ui::testing::ScriptedUi& ui) {
    ui.choosePickFile(w + "clima.mdb");
    f.btnMdbInpClick();
    chooseField(f, "Est");
    chooseParameter(f, f.rdbTime);
    chooseField(f, "Periodo");
    chooseParameter(f, f.rdbVariable);
    chooseField(f, "Var");
  }
  static std::vector<std::string> listed(const QListWidget* l) {
    std::vector<std::string> out;
    for (int i = 0; i < l->count(); ++i) out.push_back(l->item(i)->text().toStdString());
    return out;
  }
};

}  // namespace

TEST_F(StationPrepForm, OpenedFromTheMainFormItRunsAndReturns) {
  dailyTable();
  ui::testing::ScriptedUi ui;
  TfrmCclHdr main;
  main.show();
  main.cmbGpr->setCurrentIndex(0);
  ASSERT_TRUE(main.btnGpr->isEnabled());
  main.btnGpr->click();
  EXPECT_FALSE(main.isVisible());
  TfrmClSPrp* found = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<TfrmClSPrp*>(w); f && f->isVisible()) found = f;
  ASSERT_NE(found, nullptr);
  QPointer<TfrmClSPrp> form(found);
  TfrmClSPrp& f = *found;
  EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Preparar datos de estaciones climatológicas "));
  EXPECT_EQ(f.callerBlanks(), 1);
  EXPECT_EQ(f.pos().x(), 0);  // at the left; as near the top's 78 pixels as its height allows
  EXPECT_LE(f.pos().y(), 78);
  EXPECT_FALSE(f.btnYes->isEnabled());

  ui.choosePickFile(w + "clima.mdb");
  f.btnMdbInpClick();
  EXPECT_EQ(f.edtMdbIn->text(), "clima.mdb");
  EXPECT_EQ(f.cmbTblIn->currentText(), "Diario");
  EXPECT_TRUE(f.DBGInp->isVisible());
  EXPECT_EQ(f.lsbFldDay->count(), 34);

  chooseField(f, "Est");
  EXPECT_EQ(listed(f.lsbItm), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(listed(f.lsbSlc), (std::vector<std::string>{"*"}));
  chooseParameter(f, f.rdbTime);
  chooseField(f, "Periodo");
  chooseParameter(f, f.rdbVariable);
  EXPECT_TRUE(f.grbOpr->isVisible());
  EXPECT_FALSE(f.speFld->isVisible());
  chooseField(f, "Var");
  EXPECT_EQ(listed(f.lsbItm), (std::vector<std::string>{"PRC", "TMP"}));
  chooseValues(f, {"TMP"});
  EXPECT_EQ(listed(f.lsbSlc), (std::vector<std::string>{"TMP"}));  // the "*" goes
  EXPECT_EQ(*f.slot(11).groups[0], (std::vector<std::string>{"TMP"}));
  EXPECT_EQ(f.slot(0).field, "Est");
  EXPECT_EQ(f.slot(9).field, "Periodo");

  // "Aceptar" wants 31 day fields and an output name.
  chooseDays(f, 30);
  f.edtVlxOut->setText("mensual");
  EXPECT_FALSE(f.btnYes->isEnabled());
  f.lsbSlcDay->clear();
  chooseDays(f, 32);
  EXPECT_FALSE(f.btnYes->isEnabled());
  f.lsbSlcDay->clear();
  chooseDays(f, 31);
  EXPECT_TRUE(f.btnYes->isEnabled());

  f.rdbOprTtl->setChecked(true);
  ui.expectMessage("Base de datos " + w + "mensual.mdb creada.");
  f.btnYesClick();
  EXPECT_EQ(ui.verify(), "");
  EXPECT_EQ(f.edtVlxOut->text(), "mensual.vlx");
  EXPECT_EQ(f.outputPath(), w + "mensual.vlx");
  auto rows = this->rows("mensual.mdb", "mensual");
  ASSERT_EQ(rows.size(), 4u);
  // Temperature of station 1: 31 days of 10 in January; 29 in February 2000, 28 in 2001.
  EXPECT_DOUBLE_EQ(*rows[0][2].number(), 310);
  EXPECT_DOUBLE_EQ(*rows[0][3].number(), 290);
  EXPECT_DOUBLE_EQ(*rows[1][3].number(), 280);
  EXPECT_TRUE(rows[0][4].isNull());
  EXPECT_FALSE(ui.progressReports().empty());

  // A second run asks before replacing the collection; "No" leaves it.
  f.rdbOprAvr->setChecked(true);
  ui.answerOverwrite(ui::Answer::No, "Output file " + w + "mensual.vlx already exists. Overwrite?");
  f.btnYesClick();
  EXPECT_DOUBLE_EQ(*this->rows("mensual.mdb", "mensual")[0][2].number(), 310);
  ui.answerOverwrite(ui::Answer::Yes);
  ui.expectMessage("creada.");
  f.btnYesClick();
  EXPECT_DOUBLE_EQ(*this->rows("mensual.mdb", "mensual")[0][2].number(), 10);
  EXPECT_EQ(ui.verify(), "");

  f.btnEndClick();
  EXPECT_TRUE(main.isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(form);
}

TEST_F(StationPrepForm, AnEmptyVariableGroupAndABadFlagAreRefused) {
  dailyTable();
  ui::testing::ScriptedUi ui;
  TfrmClSPrp f;
  chooseInputFields(f, ui);
  chooseDays(f, 31);
  f.edtVlxOut->setText("m.vlx");
  ui.expectValidation("Llenar campos en blanco.");
  f.btnYesClick();
  chooseValues(f, {"PRC"});
  // The Delete key empties the group: "*" shows and the group is empty again.
  f.lsbSlc->item(0)->setSelected(true);
  f.lsbSlcKeyDown();
  EXPECT_EQ(listed(f.lsbSlc), (std::vector<std::string>{"*"}));
  ui.expectValidation("Llenar campos en blanco.");
  f.btnYesClick();
  chooseValues(f, {"PRC"});
  f.cmbFlg->setCurrentText("falta");
  ui.expectValidation("'falta' no es un número");
  f.btnYesClick();
  EXPECT_EQ(ui.verify(), "");
  EXPECT_FALSE(fs::exists(dir / "m.mdb"));
  EXPECT_FALSE(fs::exists(dir / "m.vlx"));
}

TEST_F(StationPrepForm, SlotsAndGroupsFollowTheRules) {
  dailyTable();
  ui::testing::ScriptedUi ui;
  TfrmClSPrp f;
  ui.choosePickFile(w + "clima.mdb");
  f.btnMdbInpClick();
  // A second field of a parameter only after the first one.
  f.speFld->setValue(2);
  EXPECT_EQ(f.speFld->value(), 1);
  chooseField(f, "Est");
  chooseValues(f, {"2"});
  // The second "Espacio" field lists only the values of the rows the first one chose.
  f.speFld->setValue(2);
  EXPECT_EQ(f.speFld->value(), 2);
  chooseField(f, "Periodo");
  EXPECT_EQ(listed(f.lsbItm), (std::vector<std::string>{"200001", "200002", "200101", "200102"}));
  // Group 2 only after group 1 exists.
  f.speSlc->setValue(1);
  f.speSlc->setValue(2);
  EXPECT_EQ(f.speSlc->value(), 1);
  EXPECT_FALSE(f.chbSlc->isVisible());

  // Only one of "Tiempo" and "Variable" can be the ungrouped parameter.
  chooseParameter(f, f.rdbTime);
  f.chbSlc->setChecked(true);
  f.chbSlcClick();
  EXPECT_EQ(f.ungrouped(), 1);
  chooseParameter(f, f.rdbVariable);
  f.chbSlc->setChecked(true);
  f.chbSlcClick();
  EXPECT_FALSE(f.chbSlc->isChecked());
  EXPECT_EQ(f.ungrouped(), 1);
  chooseParameter(f, f.rdbTime);
  EXPECT_TRUE(f.chbSlc->isChecked());
  f.chbSlc->setChecked(false);
  f.chbSlcClick();
  EXPECT_EQ(f.ungrouped(), 0);

  // Another table empties every slot.
  f.cmbTblInChange();
  EXPECT_TRUE(f.slot(0).field.empty());
  EXPECT_FALSE(f.slot(0).groups[0]);
  EXPECT_EQ(ui.verify(), "");
}

TEST_F(StationPrepForm, TheTableToPointsFormHandsItsVectorBack) {
  ui::testing::ScriptedUi ui;
  auto* f = new TfrmClSPrp;
  f->setWindowTitle(QString::fromUtf8(TfrmClSPrp::caption) + " ");
  QPointer<TfrmClSPrp> alive(f);
  f->show();
  f->btnTblClick();
  EXPECT_FALSE(f->isVisible());
  tabletools::TfrmCnvTblVlx* conversion = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* c = qobject_cast<tabletools::TfrmCnvTblVlx*>(w); c && c->isVisible()) conversion = c;
  ASSERT_NE(conversion, nullptr);
  EXPECT_EQ(conversion->callerBlanks(), 3);
  EXPECT_EQ(conversion->build(), tabletools::Build::Hydrocycle);
  emit conversion->resultReady("puntos.vct");
  conversion->close();
  EXPECT_TRUE(f->isVisible());
  EXPECT_EQ(f->edtVct->text(), "puntos.vct");
  f->close();
  delete conversion;
}

TEST_F(StationPrepForm, AsAProgramsMainWindowItShowsNoCaller) {
  dailyTable();
  ui::testing::ScriptedUi ui;
  QWidget other;
  other.hide();
  auto* f = new TfrmClSPrp(&other, ClSPrpBuild::Stationprep);
  QPointer<TfrmClSPrp> alive(f);
  EXPECT_EQ(f->windowTitle(), QString::fromUtf8("Preparar datos de estaciones climatológicas"));
  EXPECT_EQ(f->callerBlanks(), 0);
  // The names can be typed: a database typed by name opens from the working folder.
  EXPECT_FALSE(f->edtMdbIn->isReadOnly());
  EXPECT_FALSE(f->edtVct->isReadOnly());
  f->edtMdbIn->setText("clima.mdb");
  emit f->edtMdbIn->editingFinished();
  EXPECT_EQ(f->cmbTblIn->currentText(), "Diario");
  f->show();
  f->btnEndClick();
  EXPECT_FALSE(other.isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(alive);
  EXPECT_EQ(ui.verify(), "");
}

// stationprep's typed database name: a name typed over the open database's, not found or not yet
// opened, is refused before anything is written (the table and fields chosen are the open
// database's); typed and opened with Enter, it is the one the run reads.
TEST_F(StationPrepForm, TheRunReadsTheDatabaseItsFieldNames) {
  dailyTable();
  fs::copy_file(dir / "clima.mdb", dir / "clima2.mdb");
  {
    db::Database d = db::open(dir / "clima2.mdb", db::Access::ReadWrite);
    d.exec("UPDATE \"Diario\" SET d1 = 100 WHERE Est = 1 AND Var = 'TMP'");
  }
  ui::testing::ScriptedUi ui;
  TfrmClSPrp f(nullptr, ClSPrpBuild::Stationprep);
  auto prepare = [&](const char* database) {
    f.edtMdbIn->setText(database);
    emit f.edtMdbIn->editingFinished();
    chooseParameter(f, f.rdbSpace);
    chooseField(f, "Est");
    chooseParameter(f, f.rdbTime);
    chooseField(f, "Periodo");
    chooseParameter(f, f.rdbVariable);
    chooseField(f, "Var");
    chooseValues(f, {"TMP"});
    chooseDays(f, 31);
    f.rdbOprTtl->setChecked(true);
    f.edtVlxOut->setText("mensual");
  };
  prepare("clima.mdb");
  struct Row {
    const char* typed;
    bool enter;  // Enter pressed (or the field left) after typing
    const char* validation;
  };
  const Row typedNames[] = {
      {"otra.mdb", true, "No existe la base de datos"},  // said when Enter is pressed
      {"clima2.mdb", false, nullptr},
  };
  for (const Row& row : typedNames) {
    SCOPED_TRACE(row.typed);
    f.edtMdbIn->setText(row.typed);
    if (row.validation) ui.expectValidation(row.validation);
    if (row.enter) emit f.edtMdbIn->editingFinished();
    const auto bytes = testsupport::folderBytes(dir);
    const auto ids = testsupport::folderIdentities(dir);
    ui.expectValidation(std::string("La base de datos \"") + row.typed + "\" no está abierta");
    f.btnYesClick();
    EXPECT_EQ(ui.verify(), "");
    EXPECT_TRUE(testsupport::folderDifferences(bytes, testsupport::folderBytes(dir)).empty());
    EXPECT_EQ(testsupport::folderIdentities(dir), ids);
  }
  // Opened with Enter: the run reads it (31 days of 10, but 100 on the 1st: 400 in January 2000).
  prepare("clima2.mdb");
  ui.expectMessage("Base de datos " + w + "mensual.mdb creada.");
  f.btnYesClick();
  EXPECT_EQ(ui.verify(), "");
  EXPECT_DOUBLE_EQ(*rows("mensual.mdb", "mensual")[0][2].number(), 400);
}

// A day holding a mark where a number belongs (a text stored in the numeric field, as other
// software leaves it) is named before the overwrite question, in both programs' builds, and the
// earlier collection stays as it was.
TEST_F(StationPrepForm, AMarkInADayIsRefusedBeforeTheQuestion) {
  for (ClSPrpBuild build : {ClSPrpBuild::Hydrocycle, ClSPrpBuild::Stationprep}) {
    SCOPED_TRACE(int(build));
    for (const char* f : {"clima.mdb", "mensual.mdb", "mensual.vlx"}) fs::remove(dir / f);
    dailyTable();
    ui::testing::ScriptedUi ui;
    TfrmClSPrp f(nullptr, build);
    chooseInputFields(f, ui);
    chooseValues(f, {"PRC"});
    chooseDays(f, 31);
    f.edtVlxOut->setText("mensual.vlx");
    ui.expectMessage("creada.");
    f.btnYesClick();
    {
      db::Database d = db::open(dir / "clima.mdb");
      d.exec("UPDATE \"Diario\" SET \"d10\" = 'n/d' WHERE \"Est\" = 1 AND \"Periodo\" = '200001' AND \"Var\" = 'PRC'");
    }
    expectRefusedAsItWas(
        [&] {
          ui.expectValidation(
              "El campo d10 de la tabla Diario (clima.mdb) tiene \"n/d\" en el registro Est 1, Periodo 200001, que "
              "no es un número: el campo debe tener números, con punto o coma decimal, o quedar vacío donde no hay "
              "dato.");
          f.btnYesClick();
          const std::string left = ui.verify();
          throw std::runtime_error(left.empty() ? "refused" : left);
        },
        "refused");
  }
}
