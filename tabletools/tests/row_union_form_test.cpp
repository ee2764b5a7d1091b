// The row-union form: entries kept with their files, the entry spin, the output name, "Aceptar".
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <memory>

#include "fixture.hpp"
#include "platform/base/testing/tempdir.hpp"
#include "platform/db/database.hpp"
#include "platform/ui/testing.hpp"
#include "platform/ui/testing/screen_fit.hpp"
#include "tabletools/TblMrg.hpp"
#include "tabletools/row_union.hpp"

namespace {

using tabletools_test::fixtures;

class RowUnionForm : public tabletools_test::WorkFolder {};

TEST_F(RowUnionForm, EntriesSpinOutputAndAccept) {
  std::ofstream(data() + "a.csv") << "x\n1\n";
  {
    db::Database d = db::create(data() + "b.mdb");
    d.exec("CREATE TABLE \"Zeta\" (\"x\" INTEGER)");
    d.exec("CREATE TABLE \"Alfa\" (\"x\" INTEGER)");
  }
  ui::testing::ScriptedUi ui;
  auto* f = new tabletools::TfrmTblMrg;
  f->setAttribute(Qt::WA_DeleteOnClose, false);
  std::unique_ptr<QWidget> owner(f);
  ui::testing::expectFitsSmallScreen(*f, "Unión de los renglones de varias tablas");
  ASSERT_EQ(f->entries().size(), 1u);  // the first entry exists, empty
  EXPECT_EQ(f->edtTblClv->text().toStdString(), "1");

  ui.choosePickFile(data() + "a.csv");
  f->btnInpDBsClick();
  EXPECT_EQ(f->edtInpDBs->text().toStdString(), "a");
  EXPECT_EQ(f->btnInpDBs->text().toStdString(), ".csv");
  EXPECT_EQ(f->cmbInpTbl->currentText().toStdString(), "a#csv");
  ASSERT_EQ(f->entries().size(), 1u);
  EXPECT_EQ(f->entries()[0].path, data() + "a.csv");
  EXPECT_EQ(f->entries()[0].kind, ".csv");
  EXPECT_EQ(f->entries()[0].key, "1");

  // Entry 2 is new: empty names and its number as key; entry 3 waits for entry 2.
  f->speInpTbl->setValue(2);
  EXPECT_TRUE(f->edtInpDBs->text().isEmpty());
  EXPECT_EQ(f->btnInpDBs->text().toStdString(), "...");
  EXPECT_EQ(f->edtTblClv->text().toStdString(), "2");
  f->speInpTbl->setValue(3);
  EXPECT_EQ(f->speInpTbl->value(), 2);
  ui.choosePickFile(data() + "b.mdb");
  f->btnInpDBsClick();
  EXPECT_EQ(f->cmbInpTbl->count(), 2);
  EXPECT_EQ(f->cmbInpTbl->currentText().toStdString(), "Alfa");
  f->cmbInpTbl->setCurrentText("Zeta");
  ASSERT_EQ(f->entries().size(), 2u);
  EXPECT_EQ(f->entries()[1].table, "Zeta");
  EXPECT_EQ(f->entries()[1].path, data() + "b.mdb");
  f->speInpTbl->setValue(3);
  EXPECT_EQ(f->speInpTbl->value(), 3);
  // Back on entry 1: its names come back.
  f->speInpTbl->setValue(2);
  f->speInpTbl->setValue(1);
  EXPECT_EQ(f->edtInpDBs->text().toStdString(), "a");
  EXPECT_EQ(f->cmbInpTbl->currentText().toStdString(), "a#csv");
  EXPECT_EQ(f->btnInpDBs->text().toStdString(), ".csv");

  EXPECT_FALSE(f->btnYes->isEnabled());
  f->edtOutMdb->setText("union.mdb");
  EXPECT_EQ(f->edtOutMdb->text().toStdString(), "union");
  EXPECT_FALSE(f->btnYes->isEnabled());
  f->edtOutTbl->setText("todas");
  EXPECT_TRUE(f->btnYes->isEnabled());
  // "Aceptar" appends the rows: one from a.csv (key 1), none from the empty Zeta (key 2).
  ui.expectMessage("Tabla todas: 1 renglón de 2 tablas.");
  f->btnYes->click();
  EXPECT_EQ(ui.verify(), "");
  {
    db::Database out = db::open(W() + "union.mdb", db::Access::ReadOnly);
    EXPECT_EQ(out.rowCount("todas"), 1);
    EXPECT_EQ(out.scalar("SELECT \"ClvTbl\" FROM \"todas\"").integer(), 1);
  }
  // A second run replaces the table only after the question; "No" keeps it.
  ui.answerQuestion(ui::Answer::No, "Output table todas already exists. Overwrite?");
  f->btnYes->click();
  EXPECT_EQ(ui.verify(), "");
}

// Three sources of different kinds: a workbook sheet, a delimited text and a database table.
// Columns are matched without case and kept in the order they first appear, each widened to
// what all its sources hold; every row carries its entry's key; the rows come in entry order.
TEST_F(RowUnionForm, AcceptAppendsTheRowsOfEveryKind) {
  const auto xls = fixtures() / "excel" / "estaciones.xls";
  if (!std::filesystem::exists(xls)) GTEST_SKIP() << "fixtures missing";
  std::ofstream(data() + "nuevas.csv") << "clave,NOMBRE,Altitud,Fuente\n2001,Uno,1500.5,campo\n";
  {
    db::Database d = db::create(data() + "otras.mdb");
    d.exec("CREATE TABLE \"Otras\" (\"Clave\" TEXT, \"Nombre\" TEXT, \"Altitud\" INTEGER)");
    d.exec("INSERT INTO \"Otras\" VALUES ('A7', 'Siete', 900), ('B8', NULL, 950)");
  }
  ui::testing::ScriptedUi ui;
  auto* f = new tabletools::TfrmTblMrg;
  f->setAttribute(Qt::WA_DeleteOnClose, false);
  std::unique_ptr<QWidget> owner(f);
  f->show();
  const std::pair<std::string, std::string> picks[] = {
      {xls.string(), "Estaciones$"}, {data() + "nuevas.csv", "nuevas#csv"}, {data() + "otras.mdb", "Otras"}};
  for (int k = 1; k <= 3; ++k) {
    f->speInpTbl->setValue(k);
    ui.choosePickFile(picks[k - 1].first);
    f->btnInpDBsClick();
    f->cmbInpTbl->setCurrentText(QString::fromStdString(picks[k - 1].second));
  }
  f->edtTblClv->setText("30");  // the third entry's key typed
  f->edtTblClv->editingFinished();
  f->edtOutMdb->setText("union");
  f->edtOutTbl->setText("estaciones");
  ui.expectMessage("Tabla estaciones: 11 renglones de 3 tablas.");
  f->btnYes->click();
  EXPECT_EQ(ui.verify(), "");

  db::Database out = db::open(W() + "union.mdb", db::Access::ReadOnly);
  std::vector<std::string> names;
  std::map<std::string, std::string> words;
  for (const db::ColumnInfo& c : out.columns("estaciones")) {
    names.push_back(c.name);
    words[c.name] = c.typeWord;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"ClvTbl", "Clave", "Nombre", "Longitud", "Latitud", "Altitud", "Ene",
                                             "Feb", "Mar", "Abr", "May", "Jun", "Jul", "Ago", "Sep", "Oct", "Nov", "Dic",
                                             "Fuente"}));
  EXPECT_EQ(words["ClvTbl"], "integer");
  EXPECT_EQ(words["Clave"], "string");  // "A7" among the keys
  EXPECT_EQ(words["Altitud"], "real");  // 1500.5
  EXPECT_EQ(words["Fuente"], "string");
  std::vector<std::vector<std::string>> rows;
  db::Cursor c = out.query("SELECT \"ClvTbl\", \"Clave\", \"Nombre\", \"Altitud\", \"Fuente\", \"Longitud\" "
                           "FROM \"estaciones\" ORDER BY rowid");
  while (c.next()) {
    std::vector<std::string> r;
    for (int i = 0; i < 6; ++i) r.push_back(c.value(i).isNull() ? "<nulo>" : c.value(i).toText());
    rows.push_back(r);
  }
  ASSERT_EQ(rows.size(), 11u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"1", "1001", "Presa Norte", "1200", "<nulo>", "-99.0123"}));
  EXPECT_EQ(rows[4][2], "Tres Ríos");
  EXPECT_EQ(rows[8], (std::vector<std::string>{"2", "2001", "Uno", "1500.5", "campo", "<nulo>"}));
  EXPECT_EQ(rows[9], (std::vector<std::string>{"30", "A7", "Siete", "900", "<nulo>", "<nulo>"}));
  EXPECT_EQ(rows[10], (std::vector<std::string>{"30", "B8", "<nulo>", "950", "<nulo>", "<nulo>"}));
}

// Names that cannot be a table, an output table that is one of the entries, and a failure while
// reading: refused, and nothing is written.
TEST(RowUnion, RefusalsWriteNothing) {
  testsupport::TempDir dir;
  const std::string w = dir.folder();
  {
    db::Database d = db::create(w + "datos.mdb");
    d.exec("CREATE TABLE \"T\" (\"x\" INTEGER)");
    d.exec("INSERT INTO \"T\" VALUES (1)");
  }
  tabletools::RowUnionRequest r;
  r.sources = {{w + "datos.mdb", ".mdb", "T", "1"}};
  r.outputDatabase = w + "union.mdb";
  r.outputTable = "a*b";
  EXPECT_NE(tabletools::rowUnionProblem(r).find("Tabla de salida"), std::string::npos);
  r.outputTable = "t";
  r.outputDatabase = w + "datos.mdb";
  EXPECT_NE(tabletools::rowUnionProblem(r).find("es una de las entradas"), std::string::npos);
  EXPECT_THROW(tabletools::unionRows(r), std::runtime_error);
  r.outputDatabase = w + "union.mdb";
  r.outputTable = "u";
  r.sources.push_back({w + "datos.mdb", ".mdb", "NoEsta", "2"});
  EXPECT_THROW(tabletools::unionRows(r), std::runtime_error);
  EXPECT_FALSE(std::filesystem::exists(w + "union.mdb"));
}

}  // namespace
