// The forms driven as a user drives them: pick, choose fields, accept; split a field from the
// table-to-points form and convert the split fields.
#include <QApplication>
#include <QFormLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <fstream>

#include "fixture.hpp"
#include "platform/base/files.hpp"
#include "platform/db/database.hpp"
#include "platform/ui/table_view.hpp"
#include "platform/ui/testing.hpp"
#include "tabletools/CnvTblVlx.hpp"
#include "tabletools/FldSpr.hpp"

namespace {

using tabletools_test::fixtures;

class Forms : public tabletools_test::WorkFolder {};

tabletools::TfrmFldSpr* openDialog() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<tabletools::TfrmFldSpr*>(w)) return d;
  return nullptr;
}

TEST_F(Forms, HemisphereBoxesFollowTheDegreesBox) {
  tabletools::TfrmCnvTblVlx f;
  auto& x = f.X;
  EXPECT_TRUE(x.chbPos->isChecked() && x.chbNeg->isChecked());
  x.chb1->setChecked(true);  // "Grados"
  EXPECT_FALSE(x.chbPos->isChecked());
  EXPECT_TRUE(x.chb2->isEnabled() && x.chb4->isEnabled());
  x.chbNeg->setChecked(false);  // at least one hemisphere stays checked
  EXPECT_TRUE(x.chbPos->isChecked());
  x.chb4->setChecked(true);
  EXPECT_TRUE(x.cmb4->isVisibleTo(&f));
  EXPECT_FALSE(x.chbPos->isVisibleTo(&f));
  x.chb1->setChecked(false);
  // Both checked again: a negative decimal value keeps its sign.
  EXPECT_TRUE(x.chbPos->isChecked() && x.chbNeg->isChecked());
  EXPECT_FALSE(x.chb4->isChecked() || x.chb2->isEnabled());
  auto rq = f.request();
  EXPECT_TRUE(rq.x.positive && rq.x.negative);
  f.edtOutVlx->setText("puntos.vlx");
  EXPECT_EQ(f.edtOutVlx->text().toStdString(), "puntos");
}

TEST_F(Forms, WhatTheReadingCouldNotKeepIsSaidAtThePick) {
  std::ofstream(data() + "Schema.ini") << "[est.csv]\nColNameHeader=True\nCol1=Clave Short\n";
  std::ofstream(data() + "est.csv") << "Clave,Lon,Lat\n70000,-99.5,19.25\n2,-98.5,19.5\n";
  ui::testing::ScriptedUi ui;
  tabletools::TfrmCnvTblVlx f;
  f.show();
  ui.choosePickFile(data() + "est.csv");
  ui.expectMessage("campo Clave");
  f.btnInpDBsClick();
  EXPECT_EQ(f.cmbInpTbl->currentText().toStdString(), "est#csv");
}

TEST_F(Forms, PickConvertAndSplitFromTheForm) {
  std::ofstream(data() + "est.csv") << "Clave,Lon,Lat\n1,\"99°30'36\"\"\",19.25\n2,\"98°15'0\"\"\",19.5\n";
  ui::testing::ScriptedUi ui;
  tabletools::TfrmCnvTblVlx f;
  f.show();
  ui.choosePickFile(data() + "est.csv");
  f.btnInpDBsClick();
  EXPECT_EQ(f.edtInpDBs->text().toStdString(), "est");
  EXPECT_EQ(f.btnInpDBs->text().toStdString(), ".csv");
  EXPECT_EQ(f.cmbInpTbl->currentText().toStdString(), "est#csv");
  EXPECT_FALSE(f.cmbInpTbl->isEnabled());
  EXPECT_EQ(f.cmbLnk->currentText().toStdString(), "Autonumérica");

  // Split "Lon" by degree, minute and second marks.
  f.X.cmb1->setCurrentText("Lon");
  ASSERT_TRUE(f.X.btnFldSpr->isEnabled());
  f.btnFldSprClick(true);
  EXPECT_FALSE(f.isEnabled());
  tabletools::TfrmFldSpr* d = openDialog();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->cmbFld->currentText().toStdString(), "Lon");
  // "Separador" hides the position rows with their labels, and "Posición" brings them back.
  auto labelOf = [&](QWidget* field) {
    return static_cast<QFormLayout*>(field->parentWidget()->layout())->labelForField(field);
  };
  ASSERT_NE(labelOf(d->spePst1), nullptr);
  EXPECT_TRUE(labelOf(d->spePst1)->isVisibleTo(d));
  d->rdbSpr->setChecked(true);
  d->rdbSprClick();
  for (QWidget* field : {static_cast<QWidget*>(d->spePst1), static_cast<QWidget*>(d->spePst2)}) {
    EXPECT_FALSE(field->isVisibleTo(d));
    EXPECT_FALSE(labelOf(field)->isVisibleTo(d));
  }
  EXPECT_TRUE(d->cmbSpr->isVisibleTo(d));
  d->rdbPst->setChecked(true);
  d->rdbPstClick();
  EXPECT_TRUE(labelOf(d->spePst2)->isVisibleTo(d));
  EXPECT_FALSE(d->cmbSpr->isVisibleTo(d));
  d->rdbSpr->setChecked(true);
  d->rdbSprClick();
  d->edtFld->setText("G");
  d->cmbSpr->setCurrentText("°");
  d->edtFldExit();
  d->speFld->setValue(3);  // not before subfield 2 is stored
  EXPECT_EQ(d->speFld->value(), 2);
  d->edtFld->setText("M");
  d->cmbSpr->setCurrentText("'");
  d->edtFldExit();
  d->speFld->setValue(3);
  d->edtFld->setText("S");
  d->cmbSpr->setCurrentText("\"");
  d->edtFldExit();
  d->edtOut->setText("est2");
  ASSERT_TRUE(d->btnYes->isEnabled());
  ASSERT_TRUE(d->btnYesClick());
  EXPECT_EQ(f.cmbInpTbl->currentText().toStdString(), "est2");
  d->btnEndClick();
  QApplication::processEvents();
  EXPECT_TRUE(f.isEnabled());

  f.cmbLnk->setCurrentText("Clave");
  f.X.chb1->setChecked(true);
  f.X.cmb1->setCurrentText("G");
  f.X.chb2->setChecked(true);
  f.X.cmb2->setCurrentText("M");
  f.X.chb3->setChecked(true);
  f.X.cmb3->setCurrentText("S");
  f.X.chbNeg->setChecked(true);  // "Oeste" only
  f.Y.cmb1->setCurrentText("Lat");
  f.edtOutVlx->setText("ptos");
  ASSERT_TRUE(f.btnYes->isEnabled());
  ASSERT_TRUE(f.btnYesClick());
  db::Database out = db::open(W() + "ptos.mdb");
  EXPECT_NEAR(out.scalar("SELECT \"LngDcm\" FROM \"ptos\" WHERE \"Clave\" = 1").real(), -99.51, 1e-9);
  EXPECT_NEAR(out.scalar("SELECT \"LngDcm\" FROM \"ptos\" WHERE \"Clave\" = 2").real(), -98.25, 1e-9);
  EXPECT_TRUE(std::filesystem::exists(W() + "ptos.vct"));

  // A second run asks before replacing the link file; "No" changes nothing.
  ui.answerOverwrite(ui::Answer::No);
  EXPECT_TRUE(f.btnYesClick());
  f.close();
}

// The column of a grid whose header is `name` (-1 when none).
int gridColumn(const QAbstractItemModel& m, const QString& name) {
  for (int c = 0; c < m.columnCount(); ++c)
    if (m.headerData(c, Qt::Horizontal).toString() == name) return c;
  return -1;
}

TEST_F(Forms, GridShowsTheWholeInputTableAndThenTheResult) {
  {
    std::ofstream csv(data() + "diario.csv");
    csv << "Id,X,Y\n";
    for (int i = 1; i <= 3000; ++i) csv << i << "," << 500000 + i << "," << 2000000 + 2 * i << "\n";
  }
  ui::testing::ScriptedUi ui;
  tabletools::TfrmCnvTblVlx f;
  f.show();
  ui.choosePickFile(data() + "diario.csv");
  f.btnInpDBsClick();
  ASSERT_TRUE(f.DBG->isVisible());
  const QAbstractItemModel* in = f.DBG->model();
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(in->rowCount(), 3000);  // every row, read as the grid is scrolled
  const int id = gridColumn(*in, "Id");
  ASSERT_GE(id, 0);
  EXPECT_EQ(in->data(in->index(2999, id)).toString(), "3000");
  EXPECT_FALSE(in->flags(in->index(0, 0)) & Qt::ItemIsEditable);

  f.cmbLnk->setCurrentText("Id");
  f.X.cmb1->setCurrentText("X");
  f.Y.cmb1->setCurrentText("Y");
  f.edtOutVlx->setText("diario");
  ASSERT_TRUE(f.btnYes->isEnabled());
  ASSERT_TRUE(f.btnYesClick());
  const QAbstractItemModel* out = f.DBG->model();
  ASSERT_NE(out, nullptr);
  EXPECT_NE(out, in);
  EXPECT_EQ(out->rowCount(), 3000);
  EXPECT_GE(gridColumn(*out, "Id"), 0);
  EXPECT_EQ(out->data(out->index(2999, gridColumn(*out, "Id"))).toString(), "3000");
  // The result shown does not keep the output database from being written again.
  ui.answerOverwrite(ui::Answer::Yes);
  EXPECT_TRUE(f.btnYesClick());
  EXPECT_EQ(f.DBG->model()->rowCount(), 3000);
  f.close();
}

// The host closed (or deleted) while its field separation is open: the dialog closes with it and
// never calls back into the deleted form.
TEST_F(Forms, ClosingTheHostReleasesItsSplitDialog) {
  std::ofstream(data() + "est.csv") << "Clave,Lon,Lat\n1,\"99 30\",19.25\n";
  ui::testing::ScriptedUi ui;
  for (bool closeBox : {true, false}) {
    auto* f = new tabletools::TfrmCnvTblVlx;
    f->show();
    ASSERT_TRUE(f->openInput(data() + "est.csv"));
    f->X.cmb1->setCurrentText("Lon");
    f->btnFldSprClick(true);
    QPointer<tabletools::TfrmFldSpr> d(openDialog());
    ASSERT_TRUE(d);
    d->show();
    if (closeBox)
      f->close();  // the host's close box while the dialog is open
    else
      delete f;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (d) d->close();  // must not reach the deleted host
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(d);
  }
}

// Rows without a coordinate are counted in a message after the run; a source without tables
// leaves no fields of the previous table and no "Aceptar"; a binary file under a text name is
// named as not a text table.
TEST_F(Forms, WhatTheUserIsToldAboutRowsSourcesAndFiles) {
  std::ofstream(data() + "est.csv") << "Clave,Lon,Lat\n1,-99.5,19.25\n2,,19.5\n3,-98,19\n";
  db::create(data() + "vacia.mdb");
  std::ofstream(data() + "libro.csv", std::ios::binary) << std::string("\xD0\xCF\x11\xE0\0\0\0\0,1\r\n", 12);
  ui::testing::ScriptedUi ui;
  tabletools::TfrmCnvTblVlx f;
  f.show();
  ui.choosePickFile(data() + "est.csv");
  f.btnInpDBs->click();
  f.cmbLnk->setCurrentText("Clave");
  f.X.cmb1->setCurrentText("Lon");
  f.Y.cmb1->setCurrentText("Lat");
  f.edtOutVlx->setText("ptos");
  ASSERT_TRUE(f.btnYes->isEnabled());
  ui.expectMessage("1 registro sin X o sin Y no dio punto; la colección ptos tiene 2 puntos.");
  ASSERT_TRUE(f.btnYesClick());
  EXPECT_EQ(ui.verify(), "");

  ui.choosePickFile(data() + "vacia.mdb");
  ui.expectError("La base de datos no tiene tablas.");
  f.btnInpDBs->click();
  EXPECT_EQ(ui.verify(), "");
  EXPECT_EQ(f.X.cmb1->count(), 0);
  EXPECT_EQ(f.Y.cmb1->count(), 0);
  EXPECT_EQ(f.cmbLnk->count(), 0);
  EXPECT_FALSE(f.btnYes->isEnabled());

  ui.choosePickFile(data() + "libro.csv");
  ui.expectError("libro.csv no es una tabla de texto");
  f.btnInpDBs->click();
  EXPECT_EQ(ui.verify(), "");
  f.close();
}

TEST_F(Forms, UnknownKindRefusedAtThePick) {
  std::ofstream(data() + "notas.doc") << "x";
  ui::testing::ScriptedUi ui;
  tabletools::TfrmCnvTblVlx f;
  ui.choosePickFile(data() + "notas.doc");
  ui.expectValidation("no es una tabla");
  f.btnInpDBsClick();
  EXPECT_TRUE(f.edtInpDBs->text().isEmpty());
}

}  // namespace
