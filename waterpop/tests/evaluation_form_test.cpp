// The evaluation form driven as a user would: group and row states, the table extremes, the two
// weight helpers, the refusals and a run with its overwrite question.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "fixture.hpp"
#include "platform/base/testing/folders.hpp"
#include "platform/ui/testing.hpp"
#include "waterpop/WtrPplEvl.hpp"

namespace wptest {
namespace {

using namespace waterpop;

class EvaluationForm : public WorkFolder {
 protected:
  void SetUp() override {
    table("dmg.mdb", "CrcDmgAgu", {{"IdnEnt", "Integer"}, {"NmbEnt", "Text(20)"}, {"IDP", "Double"}, {"ICP", "Double"}},
          {{1, "A", 80.0, 1.0}, {2, "B", 20.0, 2.0}});
    collection("dmg", "CrcDmgAgu", "IdnEnt", 2);
    table("uso.mdb", "CrcUsoAgu", {{"IdnEnt", "Integer"}, {"NmbEnt", "Text(20)"}, {"ISA", "Double"}},
          {{1, "A", 10.0}, {2, "B", 60.0}});
    collection("uso", "CrcUsoAgu", "IdnEnt", 2);
  }
  void openGroup(TfrmWtrPplEvl&, EvaluationGroupControls& g, const std::string& vlx, ui::testing::ScriptedUi& ui) {
    g.chb->click();
    ui.choosePickFile(w + vlx);
    g.btnVlx->click();
  }
  void chooseRow(EvaluationGroupControls& g, int row, const char* field) {
    g.chbInc[std::size_t(row)]->click();
    g.cmbInc[std::size_t(row)]->setCurrentText(field);
    emit g.cmbInc[std::size_t(row)]->activated(g.cmbInc[std::size_t(row)]->currentIndex());
  }
};

TEST_F(EvaluationForm, GroupsRowsAndBounds) {
  ui::testing::ScriptedUi ui;
  TfrmWtrPplEvl f;
  f.show();
  EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Rivendo - Evaluación"));
  EXPECT_LE(f.width(), 1366);
  EXPECT_LE(f.height(), 720);
  EXPECT_FALSE(f.dmg.edtVlx->isEnabled());
  EXPECT_FALSE(f.dmg.chbInc[0]->isEnabled());
  EXPECT_TRUE(f.dmg.lblIgl->isEnabled());

  openGroup(f, f.dmg, "dmg.vlx", ui);
  EXPECT_TRUE(f.dmg.edtVlx->isEnabled());
  EXPECT_TRUE(f.dmg.chbInc[4]->isEnabled());
  EXPECT_FALSE(f.dmg.cmbInc[0]->isEnabled());
  EXPECT_EQ(f.dmg.cmbInc[0]->count(), 4);
  EXPECT_EQ(f.dmg.cmbInc[0]->currentIndex(), -1);

  f.dmg.chbInc[0]->click();
  EXPECT_TRUE(f.dmg.cmbInc[0]->isEnabled());
  EXPECT_TRUE(f.dmg.edtPso[0]->isEnabled());
  EXPECT_FALSE(f.dmg.edtMnm[0]->isEnabled());  // no field yet
  f.dmg.cmbInc[0]->setCurrentText("IDP");
  f.cmbIncChange(f.dmg, 0);
  EXPECT_TRUE(f.dmg.chbLmt[0]->isEnabled());
  EXPECT_EQ(f.dmg.edtMxm[0]->text(), "100");

  // Table extremes, then back to the defaults when nothing was edited.
  f.dmg.chbLmt[0]->click();
  EXPECT_EQ(f.dmg.edtMnm[0]->text(), "20");
  EXPECT_EQ(f.dmg.edtMxm[0]->text(), "80");
  f.dmg.chbLmt[0]->click();
  EXPECT_EQ(f.dmg.edtMnm[0]->text(), "0");
  EXPECT_EQ(f.dmg.edtMxm[0]->text(), "100");
  // Editing a bound unchecks the box and keeps the edited value.
  f.dmg.chbLmt[0]->click();
  f.dmg.edtMnm[0]->setText("5");
  EXPECT_FALSE(f.dmg.chbLmt[0]->isChecked());
  EXPECT_EQ(f.dmg.edtMnm[0]->text(), "5");
  EXPECT_EQ(f.dmg.edtMxm[0]->text(), "80");
  // Another field resets the bounds.
  f.dmg.cmbInc[0]->setCurrentText("ICP");
  f.cmbIncChange(f.dmg, 0);
  EXPECT_EQ(f.dmg.edtMnm[0]->text(), "0");
  EXPECT_EQ(f.dmg.edtMxm[0]->text(), "100");

  // Unchecking a row empties its weight; unchecking the group keeps the weights' state.
  f.dmg.edtPso[0]->setText("0.5");
  f.dmg.chbInc[0]->click();
  EXPECT_EQ(f.dmg.edtPso[0]->text(), "");
  EXPECT_FALSE(f.dmg.edtPso[0]->isEnabled());
  f.dmg.chbInc[1]->click();
  f.dmg.chb->click();
  EXPECT_TRUE(f.dmg.edtPso[1]->isEnabled());
  EXPECT_FALSE(f.dmg.cmbInc[1]->isEnabled());
}

// "Extremos de tabla" writes the table's extremes whole (11.92, 513.922, 12345), keeps its box
// checked, shows them in full, and the evaluation uses them: the entity at the maximum gets 1.
TEST_F(EvaluationForm, TableExtremesAreWrittenWholeAndUsed) {
  table("ext.mdb", "CrcDmgAgu", {{"IdnEnt", "Integer"}, {"NmbEnt", "Text(20)"}, {"IDP", "Double"}, {"ICP", "Double"}},
        {{1, "A", 1.5, 513.922}, {2, "B", 11.92, 12345.0}});
  collection("ext", "CrcDmgAgu", "IdnEnt", 2);
  ui::testing::ScriptedUi ui;
  TfrmWtrPplEvl f;
  f.show();
  openGroup(f, f.dmg, "ext.vlx", ui);
  chooseRow(f.dmg, 0, "IDP");
  chooseRow(f.dmg, 1, "ICP");
  struct Case {
    int row;
    const char *min, *max;
  };
  for (const Case& c : {Case{0, "1.5", "11.92"}, Case{1, "513.922", "12345"}}) {
    const std::size_t r = std::size_t(c.row);
    f.dmg.chbLmt[r]->click();
    EXPECT_TRUE(f.dmg.chbLmt[r]->isChecked()) << c.row;
    EXPECT_EQ(f.dmg.edtMnm[r]->text(), c.min);
    EXPECT_EQ(f.dmg.edtMxm[r]->text(), c.max);
    for (QLineEdit* e : {f.dmg.edtMnm[r], f.dmg.edtMxm[r]})
      EXPECT_LE(e->fontMetrics().horizontalAdvance(e->text()), e->width() - 8) << e->text().toStdString();
  }
  f.dmg.chbInc[1]->click();  // the evaluation on IDP alone
  f.dmg.edtPso[0]->setText("1");
  f.edtSveEvl->setText("evl");
  f.btnEvlClick();
  EXPECT_EQ(value("evl.mdb", "EvlFnl", "EvlDmg", 2), 1.0);
  EXPECT_EQ(value("evl.mdb", "EvlFnl", "EvlDmg", 1), 0.0);
  EXPECT_EQ(ui.verify(), "");
}

// A number typed so that it reads two ways ("1,700": 1700 with a thousands separator, 1.7 with a
// decimal comma) is refused naming its field and both readings, before anything is written, where
// it would have made every score a thousand times too large; "0,5" is 0.5, and "1700" the bound
// the form offers. The table's extremes the form writes itself ("1.205") are read with the decimal
// point it wrote them with.
TEST_F(EvaluationForm, TypedNumbersReadOneWay) {
  ui::testing::ScriptedUi ui;
  TfrmWtrPplEvl f;
  f.show();
  openGroup(f, f.use, "uso.vlx", ui);
  chooseRow(f.use, 3, "ISA");  // the water available per inhabitant, from 0 to 1700 by default
  ASSERT_EQ(f.use.edtMxm[3]->text(), "1700");
  f.use.edtMxm[3]->setText("1,700");
  f.use.edtPso[3]->setText("0,5");
  f.edtSveEvl->setText("evl");
  ui.expectValidation(
      "El máximo de \"Indicador de agua disponible per cápita\" es \"1,700\", que puede ser 1700 con separador de "
      "miles o 1.700 con coma decimal: escriba el número sin separador de miles (1700) o con cuatro decimales "
      "(1,7000).");
  f.btnEvlClick();
  EXPECT_FALSE(fs::exists(dir / "evl.vlx"));
  EXPECT_FALSE(fs::exists(dir / "evl.mdb"));
  f.use.edtMxm[3]->setText("1700");
  f.use.edtPso[3]->setText("1,000");
  ui.expectValidation(
      "El peso específico de \"Indicador de agua disponible per cápita\" en Características del uso de agua es "
      "\"1,000\", que puede ser 1000 con separador de miles o 1.000 con coma decimal: escriba el número sin separador "
      "de miles (1000) o con cuatro decimales (1,0000).");
  f.btnEvlClick();
  EXPECT_FALSE(fs::exists(dir / "evl.vlx"));
  f.use.edtPso[3]->setText("0,5");
  f.btnEvlClick();
  ASSERT_TRUE(fs::exists(dir / "evl.vlx"));
  // ISA 10 and 60 over 0..1700, weighed by 0.5.
  EXPECT_EQ(value("evl.mdb", "EvlFnl", "EvlUse", 1), halfEven(10.0 / 1700 * 0.5, 3));
  EXPECT_EQ(value("evl.mdb", "EvlFnl", "EvlUse", 2), halfEven(60.0 / 1700 * 0.5, 3));

  // The extremes 0.5 and 1.205 of a table, as the form writes them, are the bounds of a run.
  table("ext.mdb", "CrcUsoAgu", {{"IdnEnt", "Integer"}, {"NmbEnt", "Text(20)"}, {"ISA", "Double"}},
        {{1, "A", 0.5}, {2, "B", 1.205}});
  collection("ext", "CrcUsoAgu", "IdnEnt", 2);
  TfrmWtrPplEvl g;
  g.show();
  openGroup(g, g.use, "ext.vlx", ui);
  chooseRow(g.use, 0, "ISA");
  g.use.chbLmt[0]->click();
  ASSERT_EQ(g.use.edtMnm[0]->text(), "0.5");
  ASSERT_EQ(g.use.edtMxm[0]->text(), "1.205");
  g.use.edtPso[0]->setText("1");
  g.edtSveEvl->setText("extremos");
  g.btnEvlClick();
  ASSERT_TRUE(fs::exists(dir / "extremos.vlx"));
  EXPECT_EQ(value("extremos.mdb", "EvlFnl", "EvlUse", 1), 0.0);
  EXPECT_EQ(value("extremos.mdb", "EvlFnl", "EvlUse", 2), 1.0);
  EXPECT_EQ(ui.verify(), "");
}

TEST_F(EvaluationForm, WeightHelpers) {
  ui::testing::ScriptedUi ui;
  TfrmWtrPplEvl f;
  openGroup(f, f.use, "uso.vlx", ui);
  for (int i : {0, 1, 3}) f.use.chbInc[std::size_t(i)]->click();
  f.lblIglClick(f.use);
  for (int i : {0, 1, 3}) EXPECT_EQ(f.use.edtPso[std::size_t(i)]->text(), "0.333333333333333");
  EXPECT_EQ(f.use.edtPso[2]->text(), "");
  f.use.chbInc[3]->click();
  f.use.edtPso[0]->setText("0.2");
  f.use.edtPso[1]->setText("0.3");
  f.lblAdjClick(f.use);
  EXPECT_EQ(f.use.edtPso[0]->text(), "0.45");
  EXPECT_EQ(f.use.edtPso[1]->text(), "0.55");
  f.use.edtPso[0]->setText("0.7");
  f.use.edtPso[1]->setText("0.6");
  ui.expectValidation("La suma de estos pesos es mayor a 1");
  f.lblAdjClick(f.use);
  EXPECT_EQ(f.use.edtPso[0]->text(), "0.7");
}

TEST_F(EvaluationForm, RefusalsAndARun) {
  ui::testing::ScriptedUi ui;
  TfrmWtrPplEvl f;
  f.show();
  f.btnEvlClick();  // nothing chosen and no output name: nothing at all
  f.edtSveEvl->setText("evl");
  ui.expectValidation(kMarkGroup);
  f.btnEvlClick();

  openGroup(f, f.dmg, "dmg.vlx", ui);
  ui.expectValidation(kMarkIndicator);
  f.btnEvlClick();
  chooseRow(f.dmg, 0, "IDP");
  ui.expectValidation("Llenar todos los campos de \"Peso especifico\" en Características demográficas");
  f.btnEvlClick();
  f.dmg.edtPso[0]->setText("1.5");
  ui.expectValidation(kWeightRange);
  f.btnEvlClick();
  f.dmg.edtPso[0]->setText("1");

  openGroup(f, f.use, "uso.vlx", ui);
  chooseRow(f.use, 0, "ISA");
  f.use.edtPso[0]->setText("1");
  f.btnEvlClick();
  ASSERT_TRUE(fs::exists(dir / "evl.vlx"));
  // (0.8 - 0.1) / (0.8 + 0.1) and (0.2 - 0.6) / (0.2 + 0.6).
  EXPECT_EQ(value("evl.mdb", "EvlFnl", "EvlTesvalo", 1), halfEven(0.7 / 0.9, 3));
  EXPECT_EQ(value("evl.mdb", "EvlFnl", "EvlTesvalo", 2), -0.5);

  const std::string mdb = testsupport::readAll(dir / "evl.mdb");
  f.dmg.edtPso[0]->setText("0.5");
  ui.answerOverwrite(ui::Answer::No, "evl.vlx");
  f.btnEvlClick();
  EXPECT_EQ(testsupport::readAll(dir / "evl.mdb"), mdb);
  ui.answerOverwrite(ui::Answer::Yes, "evl.vlx");
  f.btnEvlClick();
  EXPECT_EQ(value("evl.mdb", "EvlFnl", "EvlDmg", 1), 0.4);
}

// Each group's collection is the one its edit names, the one whose fields fill the indicators: a
// name typed over the read one, one not found, or an emptied edit is refused before anything is
// written.
TEST_F(EvaluationForm, EachGroupReadsTheCollectionItsEditNames) {
  const struct {
    bool demographic;
    const char* typed;
    const char* refusal;
  } rows[] = {
      {true, "uso.vlx", "La colección \"uso.vlx\" no se ha leído"},
      {false, "nada", "No se encontró la colección \"nada\""},
      {true, "", "Llenar todos los campos en blanco."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    ui::testing::ScriptedUi ui;
    TfrmWtrPplEvl f;
    f.show();
    f.edtSveEvl->setText("evl");
    openGroup(f, f.dmg, "dmg.vlx", ui);
    chooseRow(f.dmg, 0, "IDP");
    f.dmg.edtPso[0]->setText("1");
    openGroup(f, f.use, "uso.vlx", ui);
    chooseRow(f.use, 0, "ISA");
    f.use.edtPso[0]->setText("1");
    (row.demographic ? f.dmg : f.use).edtVlx->setText(row.typed);
    const auto bytes = testsupport::folderBytes(dir);
    const auto ids = testsupport::folderIdentities(dir);
    ui.expectValidation(row.refusal);
    f.btnEvlClick();
    EXPECT_EQ(ui.verify(), "");
    EXPECT_TRUE(testsupport::folderDifferences(bytes, testsupport::folderBytes(dir)).empty());
    EXPECT_EQ(testsupport::folderIdentities(dir), ids);
    EXPECT_FALSE(fs::exists(dir / "evl.vlx"));
  }
}

}  // namespace
}  // namespace wptest
