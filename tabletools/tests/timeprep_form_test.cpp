// The daily-table repair form driven as a user drives it: pick, choose the fields and days, set
// pairs, accept; the field separation of its build.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "fixture.hpp"
#include "platform/base/testing/folders.hpp"
#include "platform/db/database.hpp"
#include "platform/ui/testing.hpp"
#include "platform/ui/testing/screen_fit.hpp"
#include "tabletools/FldSpr.hpp"
#include "tabletools/TblNdt.hpp"

namespace {

class TimeprepForm : public tabletools_test::WorkFolder {
 protected:
  // est.csv: Periodo ("1999/02"), Est, D1..D31; day i holds i, day 3 of the second row -99999.
  std::string writeCsv() {
    std::ostringstream csv;
    csv << "Periodo,Est";
    for (int i = 1; i <= 31; ++i) csv << ",D" << i;
    csv << "\n";
    for (const char* p : {"1999/02/", "2000/04/"}) {
      csv << p << ",7";
      for (int i = 1; i <= 31; ++i) csv << "," << (std::string(p) == "2000/04/" && i == 3 ? -99999 : i);
      csv << "\n";
    }
    std::ofstream(data() + "est.csv") << csv.str();
    return data() + "est.csv";
  }

  static void chooseDays(tabletools::TfrmTblNdt& f, int count) {
    for (int k = 0; k < count; ++k) {
      f.lsbFldDay->clearSelection();
      auto items = f.lsbFldDay->findItems("D" + QString::number(k + 1), Qt::MatchExactly);
      ASSERT_EQ(items.size(), 1);
      items[0]->setSelected(true);
      f.lsbFldDayDblClick();
    }
  }
};

tabletools::TfrmFldSpr* openDialog() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<tabletools::TfrmFldSpr*>(w); d && d->isVisible()) return d;
  return nullptr;
}

// Walks the whole form in the order a user would: pick the CSV, split Periodo through the dialog,
// choose the day fields, set special-value pairs, then accept. Each handler is called by hand, so
// setting a widget's value alone does not run the matching slot.
TEST_F(TimeprepForm, SplitThePeriodThenRepairAndFlip) {
  std::string csv = writeCsv();
  ui::testing::ScriptedUi ui;
  tabletools::TfrmTblNdt f;
  f.show();
  // The scripted picker answers the next file dialog, so the click that follows loads est.csv
  // without a real dialog.
  ui.choosePickFile(csv);
  f.btnInpMdbClick();
  EXPECT_EQ(f.edtInpMdb->text().toStdString(), "est");
  EXPECT_EQ(f.edtOutMdb->text().toStdString(), "est");
  EXPECT_EQ(f.btnInpMdb->text().toStdString(), ".csv");
  EXPECT_EQ(f.cmbOutTbl->currentText().toStdString(), "est#csvndt");
  EXPECT_EQ(f.outputDatabase(), W() + "est.mdb");
  EXPECT_TRUE(f.chbInpTbl->isVisibleTo(&f));

  // The period becomes year and month through the field separation of this build.
  f.cmbYrs->setCurrentText("Periodo");
  // The form stays disabled while the split dialog is open and is enabled again once the dialog
  // closes.
  f.btnFldSprClick();
  EXPECT_FALSE(f.isEnabled());
  tabletools::TfrmFldSpr* d = openDialog();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->cmbFld->currentText().toStdString(), "Periodo");
  EXPECT_TRUE(d->btnYes->isEnabled());     // this build accepts at once
  EXPECT_EQ(d->cmbSpr->count(), 6);        // single marks only
  // The split options are entered in order: Anio with "/" as separator, then the spinner moves to
  // the second output field, which is named Mes. Each edtFldExit call commits the name just typed.
  d->rdbSpr->setChecked(true);
  d->rdbSprClick();
  d->edtFld->setText("Anio");
  d->cmbSpr->setCurrentText("/");
  d->edtFldExit();
  d->speFld->setValue(2);
  d->edtFld->setText("Mes");
  d->edtFldExit();
  d->chbDlt->setChecked(true);
  d->edtOut->setText("partido");
  // The accepted output table "partido" becomes the form's current input table, as the later check
  // expects.
  ASSERT_TRUE(d->btnYesClick());
  d->close();
  EXPECT_TRUE(f.isEnabled());
  EXPECT_EQ(f.cmbInpTbl->currentText().toStdString(), "partido");

  f.cmbYrs->setCurrentText("Anio");
  f.cmbMth->setCurrentText("Mes");
  // With only D1..D30 chosen, accept stays off, and help reports the validation that asks for 31
  // fields.
  chooseDays(f, 30);
  EXPECT_FALSE(f.btnYes->isEnabled());
  ui.expectValidation("Se debe seleccionar 31 campos para los días.");
  f.btnHlpClick();
  {
    // Adds D31 alone, the same way chooseDays adds each day, to reach exactly 31.
    auto items = f.lsbFldDay->findItems("D31", Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    f.lsbFldDay->clearSelection();
    items[0]->setSelected(true);
    f.lsbFldDayDblClick();
  }
  EXPECT_TRUE(f.btnYes->isEnabled());
  EXPECT_EQ(f.edtNdt->text().toStdString(), "30");  // what the table holds on 30 February

  // Deleting a day field gives it back to the other fields, in table order.
  f.lsbSlcDay->clearSelection();
  // Index 30 is the 31st chosen day, D31, so removing it drops the count back to 30 and disables
  // accept again.
  f.lsbSlcDay->item(30)->setSelected(true);
  f.lsbSlcDayDelete();
  EXPECT_FALSE(f.btnYes->isEnabled());
  EXPECT_EQ(f.lsbFldDay->count(), 4);  // Anio, Mes, Est, D31
  EXPECT_EQ(f.lsbFldDay->item(3)->text().toStdString(), "D31");
  f.lsbFldDay->clearSelection();
  f.lsbFldDay->item(3)->setSelected(true);
  f.lsbFldDayDblClick();
  EXPECT_TRUE(f.btnYes->isEnabled());

  // Pairs: pair 2 cannot be reached before pair 1 is complete; emptying an output empties only it.
  f.chbFlg->setChecked(true);
  f.chbFlgClick();
  EXPECT_TRUE(f.cmbFlgInp->isEnabled());
  // Pair 1 has no values yet, so asking for pair 2 snaps the spinner back to 1.
  f.speFlg->setValue(2);
  EXPECT_EQ(f.speFlg->value(), 1);
  f.cmbFlgInp->setCurrentText("-99999");
  f.cmbFlgOut->setCurrentText("<Quitar línea>");
  // Once pair 1 is complete, pair 2 can be reached and starts with an empty input. Going back to
  // pair 1 shows its stored input again.
  f.speFlg->setValue(2);
  EXPECT_EQ(f.speFlg->value(), 2);
  EXPECT_TRUE(f.cmbFlgInp->currentText().isEmpty());
  f.cmbFlgInp->setCurrentText("<Vacío>");
  f.cmbFlgOut->setCurrentText("0");
  f.speFlg->setValue(1);
  EXPECT_EQ(f.cmbFlgInp->currentText().toStdString(), "-99999");
  // Clearing the output changes only pair 1: pairs() still holds both entries, and pair 2 keeps
  // "<Vacío>".
  f.cmbFlgOut->setCurrentText("");
  ASSERT_EQ(f.pairs().size(), 2u);
  EXPECT_EQ(f.pairs()[0].output, "");
  EXPECT_EQ(f.pairs()[1].input, "<Vacío>");
  // An incomplete pair is refused when accepting, and nothing is written.
  ui.expectError("par de datos especiales 1");
  EXPECT_FALSE(f.btnYesClick());
  // The refused accept must not create est.mdb. The next line completes pair 1 again so the real
  // run can go ahead.
  EXPECT_FALSE(std::filesystem::exists(W() + "est.mdb"));
  f.cmbFlgOut->setCurrentText("<Quitar línea>");

  f.chbDay->setChecked(true);
  f.cmbOutTbl->setCurrentText("diario");
  ui.expectMessage("Los valores inexistentes de la tabla partido han sido sustituidos por 0 en la tabla diario");
  ui.expectMessage("La sustitución de datos especiales se completó.");
  ui.expectMessage("Los días están en un nuevo campo.");
  // One accept runs the pair substitution and moves the days into their own field into table
  // diario, and it reports each step through the scripted messages. Afterwards accept is still
  // enabled and progress has been reported.
  ASSERT_TRUE(f.btnYesClick());
  EXPECT_TRUE(f.btnYes->isEnabled());
  EXPECT_FALSE(ui.progressReports().empty());
  db::Database out = db::open(W() + "est.mdb");
  // One source row survives (the other holds -99999): 31 rows, February 1999 without day 29.
  EXPECT_EQ(out.rowCount("diario"), 31);
  // Day 29 of February 1999 holds 0 because missing values are replaced by 0. Mes keeps the text
  // "02" taken from splitting "1999/02/".
  EXPECT_EQ(out.scalar("SELECT \"ValDia\" FROM \"diario\" WHERE \"Dia\" = 29"), db::Value(0));
  EXPECT_EQ(out.scalar("SELECT \"ValDia\" FROM \"diario\" WHERE \"Dia\" = 28"), db::Value(28));
  EXPECT_EQ(out.scalar("SELECT \"Mes\" FROM \"diario\" WHERE \"Dia\" = 1"), db::Value("02"));
  EXPECT_EQ(ui.verify(), "");
}

// The form is never shown here. The checks cover its defaults, the validations that help lists,
// and how the pairs reset.
TEST_F(TimeprepForm, HelpAndTreatmentBoxes) {
  ui::testing::ScriptedUi ui;
  tabletools::TfrmTblNdt f;
  EXPECT_EQ(f.windowTitle().toStdString(), "Preprocesar datos temporales (oct 08)");
  EXPECT_TRUE(f.chbNdt->isChecked());
  EXPECT_FALSE(f.btnYes->isEnabled());
  f.chbNdt->setChecked(false);
  ui.expectValidation("Hay que seleccionar a lo menos un tratamiento.");
  ui.expectValidation("Se debe seleccionar 31 campos para los días.");
  f.btnHlpClick();
  // Unchecking the special values forgets the pairs.
  f.chbFlg->setChecked(true);
  f.chbFlgClick();
  f.cmbFlgInp->setCurrentText("-1");
  f.cmbFlgOut->setCurrentText("0");
  // Pair 1 is complete at this point, so the spinner really reaches 2 before the special values
  // are unchecked.
  f.speFlg->setValue(2);
  f.chbFlg->setChecked(false);
  f.chbFlgClick();
  EXPECT_TRUE(f.pairs().empty());
  EXPECT_EQ(f.speFlg->value(), 1);
  EXPECT_FALSE(f.cmbFlgInp->isEnabled());
  EXPECT_EQ(ui.verify(), "");
}

// When the input is an .mdb, the proposed output database is the input file itself, and both of
// its tables are listed. The 33 day candidates are Anio, Mes and D1..D31.
TEST_F(TimeprepForm, SuiteDatabaseTakesTheResultBesideItsTable) {
  std::string mdb = data() + "clima.mdb";
  {
    db::Database d = db::create(mdb);
    std::string sql = "CREATE TABLE \"Lluvia\" (\"Anio\" INTEGER, \"Mes\" INTEGER";
    for (int i = 1; i <= 31; ++i) sql += ", \"D" + std::to_string(i) + "\" INTEGER";
    d.exec(sql + ")");
    d.exec("CREATE TABLE \"Otra\" (\"x\" INTEGER)");
  }
  ui::testing::ScriptedUi ui;
  tabletools::TfrmTblNdt f;
  ui.choosePickFile(mdb);
  f.btnInpMdbClick();
  EXPECT_EQ(f.outputDatabase(), mdb);
  EXPECT_EQ(f.cmbInpTbl->count(), 2);
  EXPECT_EQ(f.cmbInpTbl->currentText().toStdString(), "Lluvia");
  EXPECT_EQ(f.lsbFldDay->count(), 33);
  // The save dialog chooses another database.
  ui.chooseSaveFile(W() + "otra.mdb");
  f.btnOutMdbClick();
  EXPECT_EQ(f.outputDatabase(), W() + "otra.mdb");
  EXPECT_EQ(f.edtOutMdb->text().toStdString(), "otra.mdb");
  EXPECT_EQ(ui.verify(), "");
}

TEST_F(TimeprepForm, FitsASmallScreenWithTheTableShown) {
  std::string csv = writeCsv();
  ui::testing::ScriptedUi ui;
  // The form is created on the heap with delete-on-close turned off, so the unique_ptr is its only
  // owner. The split dialog is declared later, so it is destroyed first and leaves f's children
  // before f itself is deleted.
  auto* f = new tabletools::TfrmTblNdt;
  f->setAttribute(Qt::WA_DeleteOnClose, false);
  std::unique_ptr<QWidget> owner(f);
  ui.choosePickFile(csv);
  f->btnInpMdbClick();
  // Turning on chbInpTbl and running its handler shows the table, so the size check covers the
  // form at its largest.
  f->chbInpTbl->setChecked(true);
  f->chbInpTblClick();
  ui::testing::expectFitsSmallScreen(*f, "Preprocesar datos temporales");
  auto split = std::make_unique<tabletools::TfrmFldSpr>(f, false);
  split->setAttribute(Qt::WA_DeleteOnClose, false);
  ui::testing::expectFitsSmallScreen(*split, "Separación de campo (timeprep)");
  EXPECT_EQ(ui.verify(), "");
}

// The result goes to the database the output edit names: a name typed over the one the form
// proposed (the input's own database) or the one the dialog chose is the database written, in the
// working folder; the database it replaced in the edit is left as it was.
TEST_F(TimeprepForm, TheResultGoesToTheDatabaseTheEditNames) {
  // The database holds one February 2001 row, where day i holds i. That gives each case a table
  // with data to convert.
  std::string mdb = data() + "clima.mdb";
  {
    db::Database d = db::create(mdb);
    std::string sql = "CREATE TABLE \"Lluvia\" (\"Anio\" INTEGER, \"Mes\" INTEGER";
    for (int i = 1; i <= 31; ++i) sql += ", \"D" + std::to_string(i) + "\" INTEGER";
    d.exec(sql + ")");
    std::string row = "INSERT INTO \"Lluvia\" VALUES (2001, 2";
    for (int i = 1; i <= 31; ++i) row += ", " + std::to_string(i);
    d.exec(row + ")");
  }
  // name labels the case in failure traces, choose sets the output database on a loaded form, and
  // written is the path the result must reach.
  struct Row {
    std::string name;
    std::function<void(tabletools::TfrmTblNdt&, ui::testing::ScriptedUi&)> choose;
    std::string written;
  };
  const std::vector<Row> rows{
      {"typed over the input's", [](auto& f, auto&) { f.edtOutMdb->setText("resultado"); }, W() + "resultado.mdb"},
      {"typed with its extension", [](auto& f, auto&) { f.edtOutMdb->setText("resultado2.mdb"); },
       W() + "resultado2.mdb"},
      {"typed over the dialog's",
       [this](auto& f, auto& ui) {
         // The dialog picks a file in the data folder, but the name typed afterwards wins. The
         // chosen file must never be created there.
         ui.chooseSaveFile(data() + "elegida.mdb");
         f.btnOutMdbClick();
         f.edtOutMdb->setText("resultado3");
       },
       W() + "resultado3.mdb"},
  };
  // Each case starts with its own scripted UI and form, so no output choice carries over from the
  // case before.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ui::testing::ScriptedUi ui;
    tabletools::TfrmTblNdt f;
    ui.choosePickFile(mdb);
    f.btnInpMdbClick();
    f.cmbYrs->setCurrentText("Anio");
    f.cmbMth->setCurrentText("Mes");
    chooseDays(f, 31);
    row.choose(f, ui);
    ASSERT_TRUE(f.btnYes->isEnabled());
    EXPECT_EQ(f.outputDatabase(), row.written);
    // The data folder's bytes and file identities are recorded before the run. Afterwards the
    // input database must be unchanged and no new file may appear.
    const auto bytes = testsupport::folderBytes(data());
    const auto ids = testsupport::folderIdentities(data());
    ui.expectMessage("Los valores inexistentes de la tabla Lluvia han sido sustituidos por 0");
    ASSERT_TRUE(f.btnYesClick());
    EXPECT_EQ(ui.verify(), "");
    EXPECT_TRUE(std::filesystem::exists(row.written));
    EXPECT_TRUE(testsupport::folderDifferences(bytes, testsupport::folderBytes(data())).empty());
    EXPECT_EQ(testsupport::folderIdentities(data()), ids);
    EXPECT_FALSE(std::filesystem::exists(data() + "elegida.mdb"));
    db::Database out = db::open(row.written, db::Access::ReadOnly);
    // The written database is opened read-only, and on failure the output table name is printed.
    EXPECT_TRUE(out.findTable(f.cmbOutTbl->currentText().toStdString())) << f.cmbOutTbl->currentText().toStdString();
  }
}

}  // namespace
