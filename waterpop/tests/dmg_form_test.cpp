// The demographic form driven as a user would: the criteria layouts of the checked indicators, the
// census list, and runs from "Aceptar".
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>

#include "fixture.hpp"
#include "platform/base/testing/folders.hpp"
#include "platform/ui/click_label.hpp"
#include "platform/ui/testing.hpp"
#include "platform/ui/testing/screen_fit.hpp"
#include "platform/ui/text.hpp"
#include "waterpop/WtrPpl.hpp"
#include "waterpop/WtrPplDmg.hpp"
#include "waterpop/form_rows.hpp"

namespace wptest {
namespace {

using namespace waterpop;
using ui::s;

// Each test starts from a work folder holding municipios.mdb, its collection "municipios" keyed by
// Clave, and otros.mdb; tests that need more tables or collections add them after SetUp.
class DmgForm : public WorkFolder {
 protected:
  void SetUp() override {
    // Assigns a default value to whatever WtrPpl() returns, so state left by an earlier test does
    // not carry into this one.
    WtrPpl() = {};
    table("municipios.mdb", "Municipios",
          {{"Clave", "Integer"}, {"Nombre", "Text(20)"}, {"Pob", "Double"}, {"Agua", "Double"}},
          {{1, "A", 10000, 2000000}, {2, "B", 100, 1000}});
    // Entity 1 gains 200 per decade (1000, 1200, 1400) and entity 2 loses 100 per decade (500,
    // 400, 300); the growth and projection numbers checked in GrowthAndProjectionsFromAceptar come
    // from these rows.
    table("municipios.mdb", "Censos", {{"Clave", "Integer"}, {"P2000", "Double"}, {"P2010", "Double"}, {"P2020", "Double"}},
          {{1, 1000, 1200, 1400}, {2, 500, 400, 300}});
    collection("municipios", "Municipios", "Clave", 2);
    // A second database whose only table, Censo2010, is what the form lists when a census is moved
    // to a database of its own.
    table("otros.mdb", "Censo2010", {{"Clave", "Integer"}, {"Habitantes", "Double"}}, {{1, 1250}, {2, 390}});
  }
  // The first five items are unchecked before the given ones are checked, so each call replaces
  // the checked set instead of adding to it.
  static void check(TfrmWtrPplDmg& f, std::initializer_list<int> items) {
    for (int i = 0; i < 5; ++i) f.CLBInxInc->item(i)->setCheckState(Qt::Unchecked);
    for (int i : items) f.CLBInxInc->item(i)->setCheckState(Qt::Checked);
  }
  // Hidden rows are skipped, so the size of the result is the number of criteria rows the current
  // layout shows, in order.
  static std::vector<std::string> captions(TfrmWtrPplDmg& f) {
    std::vector<std::string> c;
    for (QLabel* l : f.lblClcMth)
      if (!l->isHidden()) c.push_back(s(l->text()));
    return c;
  }
  static std::vector<std::string> variables(TfrmWtrPplDmg& f) {
    std::vector<std::string> c;
    for (QLabel* l : f.rows().lblVrb)
      if (!l->isHidden()) c.push_back(s(l->text()));
    return c;
  }
  // WATERPOP_SCREENSHOTS=<folder> (under Xvfb) keeps a picture of the form as it stands.
  static void screenshot(QWidget& f, const char* name) {
    // Without the variable nothing is written, so no test result depends on it.
    if (const char* folder = std::getenv("WATERPOP_SCREENSHOTS"))
      f.grab().save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
  }
  // The scripted answer is queued before the browse click, because the picker that the click opens
  // takes the next queued answer.
  void pickCollection(TfrmWtrPplDmg& f, ui::testing::ScriptedUi& ui) {
    ui.choosePickFile(w + "municipios.vlx");
    f.btnBrwVlxClick();
  }
  // The growth over the censuses P2000, P2010 and P2020 of "Censos", ten years apart.
  void censuses(TfrmWtrPplDmg& f, ui::testing::ScriptedUi& ui) {
    // The year spin is moved to each census before its table and field are set, so they are stored
    // for that census. The spin refuses to leave a census that has no table and field, so each
    // census is completed before moving on.
    pickCollection(f, ui);
    check(f, {ICP});
    f.speCns[0]->setValue(3);
    f.speCns[1]->setValue(10);
    f.cmbClcMth[2]->setCurrentText("2000");
    // NmrCns builds the census list from the count, spacing and first year just set;
    // CensusListAndRateChoices shows that this call is what enables the year spin.
    f.NmrCns();
    const char* fields[3] = {"P2000", "P2010", "P2020"};
    for (int k = 0; k < 3; ++k) {
      f.spePplYrs->setValue(2000 + 10 * k);
      f.rows().cbbTblSlt[0]->setCurrentText("Censos");
      f.rows().tableChange(0);
      f.rows().cbbFldSlc[0]->setCurrentText(fields[k]);
    }
  }
};

TEST_F(DmgForm, LayoutsOfTheCheckedIndicators) {
  TfrmWtrPplDmg f;
  f.show();
  ui::testing::expectFitsSmallScreen(f, "Características demográficas");
  // rows is how many captions are visible, first is the top caption, frameButton is whether
  // btnRfrPrm shows, and variableRows are the visible variable labels in order.
  struct Case {
    std::vector<int> items;
    std::size_t rows;
    const char* first;
    bool frameButton;
    std::vector<std::string> variableRows;
  };
  const std::string pop = "Población total", water = "Agua total disponible";
  const std::vector<Case> cases = {
      {{IPZA}, 8, "Imagen de población distribuida", false, {pop}},
      {{IDP}, 4, "Distribución de la población por", true, {pop}},
      {{IDP, ICDEA}, 5, "Distribución de la población por", true,
       {pop, "Población clase popular", "Población clase media", "Población clase residencial"}},
      {{ICDEA}, 1, "Imagen de temperatura (C)", false,
       {"Población clase popular", "Población clase media", "Población clase residencial"}},
      {{IEH}, 1, "Agua total disponible en", false, {pop, water}},
      {{ICDEA, IEH}, 2, "Imagen de temperatura (C)", false,
       {pop, "Población clase popular", "Población clase media", "Población clase residencial", water}},
      {{IDP, IPZA, ICDEA, ICP, IEH}, 13, "Distribución de la población por", false,
       {pop, "Población clase popular", "Población clase media", "Población clase residencial", water}},
      {{}, 0, "", false, {}},
  };
  // Every case starts with nothing checked, so its layout reflects only its own items and not
  // those of the case before.
  for (const Case& c : cases) {
    for (int i = 0; i < 5; ++i) f.CLBInxInc->item(i)->setCheckState(Qt::Unchecked);
    for (int i : c.items) f.CLBInxInc->item(i)->setCheckState(Qt::Checked);
    const auto got = captions(f);
    ASSERT_EQ(got.size(), c.rows) << c.first;
    // With no criteria rows there is no first caption to compare.
    if (c.rows) {
      EXPECT_EQ(got[0], c.first);
    }
    EXPECT_EQ(f.btnRfrPrm->isVisible(), c.frameButton) << c.first;
    EXPECT_EQ(variables(f), c.variableRows) << c.first;
  }
  check(f, {IDP, ICDEA});
  screenshot(f, "TfrmWtrPplDmg_idp");
  // IPZA alone: the "Crear" link, the method and localities rows disabled until it is used.
  check(f, {IPZA});
  EXPECT_TRUE(f.lblCrtPplDst->isVisible());
  screenshot(f, "TfrmWtrPplDmg_ipza");
  EXPECT_FALSE(f.cmbClcMth[1]->isEnabled());
  EXPECT_TRUE(f.btnOpn[0]->isVisible());
  EXPECT_EQ(s(f.lblClcMth[5]->text()), "Imagen de temperatura (C)");
  EXPECT_TRUE(f.btnOpn[6]->isVisible());
  // Using the link turns its text into "Existe", disables the row-0 method and enables the row-1
  // method.
  f.lblCrtPplDstClick();
  EXPECT_EQ(f.lblCrtPplDst->text(), "Existe");
  EXPECT_FALSE(f.cmbClcMth[0]->isEnabled());
  EXPECT_TRUE(f.cmbClcMth[1]->isEnabled());
  // Row 2 and its open button follow the row-1 choice: index 1 enables them, and index 0 disables
  // row 2 again.
  f.cmbClcMth[1]->setCurrentIndex(1);  // "Distancia ponderada"
  EXPECT_TRUE(f.cmbClcMth[2]->isEnabled());
  EXPECT_TRUE(f.btnOpn[2]->isEnabled());
  f.cmbClcMth[1]->setCurrentIndex(0);
  EXPECT_FALSE(f.cmbClcMth[2]->isEnabled());
  // Everything, projecting: 16 rows, the unit row last.
  check(f, {IDP, IPZA, ICDEA, ICP, IEH});
  // The lookup is by caption, leading spaces included, and the ASSERT stops the test before a
  // wrong index is used in the clicks below.
  const int P = f.rowOf("      Proyectar población");
  ASSERT_EQ(P, 11);
  // Checking projection grows the full layout from 13 to 16 rows with the unit row still last;
  // unchecking it returns to 13 with the unit row at index 12.
  f.chbMth[std::size_t(P)]->click();
  EXPECT_EQ(captions(f).size(), 16u);
  EXPECT_EQ(captions(f).back(), "Agua total disponible en");
  screenshot(f, "TfrmWtrPplDmg_todo");
  f.chbMth[std::size_t(P)]->click();
  EXPECT_EQ(captions(f).size(), 13u);
  EXPECT_EQ(s(f.lblClcMth[12]->text()), "Agua total disponible en");
}

// Minimised while its collection picker is open and restored after; a new layout of the criteria
// starts at its first row whatever the panel showed before; the "Existe" link stands whole left of
// the first row's list.
TEST_F(DmgForm, PickerScrollAndTheExistsLink) {
  // Records whether the form was ever minimised. It returns false so that every event still
  // reaches the form.
  struct StateWatch : QObject {
    bool minimised = false;
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::WindowStateChange && static_cast<QWidget*>(o)->isMinimized()) minimised = true;
      return false;
    }
  } watch;
  TfrmWtrPplDmg f;
  f.show();
  // Installed before the picker is opened, so the minimise that happens inside pickCollection is
  // recorded.
  f.installEventFilter(&watch);
  ui::testing::ScriptedUi ui;
  pickCollection(f, ui);
  EXPECT_TRUE(watch.minimised);
  EXPECT_FALSE(f.isMinimized());
  EXPECT_EQ(s(f.edtVLXOpn->text()), w + "municipios.vlx");

  check(f, {IDP, IPZA, ICDEA, ICP, IEH});
  QScrollBar* bar = f.scbClc->verticalScrollBar();
  // Without a scroll range, scrolling to the end and seeing 0 afterwards would prove nothing.
  ASSERT_GT(bar->maximum(), 0);
  bar->setValue(bar->maximum());
  check(f, {IPZA});
  EXPECT_EQ(bar->value(), 0);

  f.lblCrtPplDstClick();
  ASSERT_EQ(f.lblCrtPplDst->text(), "Existe");
  const QRect link = f.lblCrtPplDst->geometry();
  EXPECT_GE(link.width(), f.lblCrtPplDst->fontMetrics().horizontalAdvance("Existe"));
  // The link's right edge must lie left of where the row-0 list begins, and its width must hold
  // the whole word.
  EXPECT_LT(link.right(), f.cmbClcMth[0]->geometry().left());
  EXPECT_EQ(ui.verify(), "");
}

TEST_F(DmgForm, CensusListAndRateChoices) {
  ui::testing::ScriptedUi ui;
  TfrmWtrPplDmg f;
  f.show();
  pickCollection(f, ui);
  check(f, {ICP});
  // Rows are found by caption, and only the census count is pinned to a position.
  const int n = f.rowOf("Número de censos"), y = f.rowOf("Año inicial de datos de población"),
            rate = f.rowOf("Tasa de crecimiento demografico"), t = f.rowOf("Tiempo entre censos (años)");
  ASSERT_EQ(n, 0);
  // With two censuses the rate list offers two methods. With three, "Autoajustar" is added and
  // selected, and its coefficient edit shows "1.00". Dropping back to two removes it, selects
  // "Geométrica" and hides the edit.
  EXPECT_EQ(f.cmbClcMth[std::size_t(rate)]->count(), 2);
  f.speCns[std::size_t(t)]->setValue(10);
  f.cmbClcMth[std::size_t(y)]->setCurrentText("2000");
  f.NmrCns();
  EXPECT_TRUE(f.spePplYrs->isEnabled());
  // CnsLst holds one entry per census, so this count follows the census-count spin.
  EXPECT_EQ(f.CnsLst().size(), 2u);
  f.speCns[std::size_t(n)]->setValue(3);
  EXPECT_EQ(f.cmbClcMth[std::size_t(rate)]->count(), 3);
  EXPECT_EQ(f.cmbClcMth[std::size_t(rate)]->currentText(), "Autoajustar");
  EXPECT_TRUE(f.edtCrrCfc[std::size_t(rate)]->isVisible());
  EXPECT_EQ(f.edtCrrCfc[std::size_t(rate)]->text(), "1.00");
  f.speCns[std::size_t(n)]->setValue(2);
  EXPECT_EQ(f.cmbClcMth[std::size_t(rate)]->count(), 2);
  EXPECT_EQ(f.cmbClcMth[std::size_t(rate)]->currentText(), QString::fromUtf8("Geométrica"));
  EXPECT_FALSE(f.edtCrrCfc[std::size_t(rate)]->isVisible());
  f.speCns[std::size_t(n)]->setValue(3);
  ASSERT_EQ(f.CnsLst().size(), 3u);
  // The spin cannot pass a census without its table and field.
  f.rows().cbbTblSlt[0]->setCurrentIndex(-1);
  // The current census has no table, so the spin stays at 2000 and the counter label stays at 1.
  f.spePplYrs->setValue(2010);
  EXPECT_EQ(f.spePplYrs->value(), 2000);
  EXPECT_EQ(f.lblYrsSlc02->text(), "1");
  f.rows().cbbTblSlt[0]->setCurrentText("Censos");
  f.rows().tableChange(0);
  f.rows().cbbFldSlc[0]->setCurrentText("P2000");
  f.spePplYrs->setValue(2010);
  EXPECT_EQ(f.spePplYrs->value(), 2010);
  EXPECT_EQ(f.lblYrsSlc02->text(), "2");
  EXPECT_EQ(f.CnsLst()[0].Fld, "P2000");
  // A census in a database of its own; each census shows its own database again.
  ui.chooseOpenFile(w + "otros.mdb");
  f.rows().chbExtDB[0]->click();
  EXPECT_EQ(f.rows().cbbTblSlt[0]->currentText(), "Censo2010");
  f.rows().cbbFldSlc[0]->setCurrentText("Habitantes");
  EXPECT_EQ(f.CnsLst()[1].Cnn, w + "otros.mdb");
  // Going back to 2000 restores that census's own database, table and field, and going to 2010
  // brings back otros.mdb and Habitantes.
  f.spePplYrs->setValue(2000);
  EXPECT_FALSE(f.rows().chbExtDB[0]->isChecked());
  EXPECT_EQ(f.rows().cbbTblSlt[0]->currentText(), "Censos");
  EXPECT_EQ(f.rows().cbbFldSlc[0]->currentText(), "P2000");
  f.spePplYrs->setValue(2010);
  EXPECT_TRUE(f.rows().chbExtDB[0]->isChecked());
  EXPECT_EQ(f.rows().cbbFldSlc[0]->currentText(), "Habitantes");
  // The grid shows one row per census. Judging by the values, column 0 holds the year, column 1
  // the table and column 2 the field.
  f.Button1Click();
  ASSERT_EQ(f.StringGrid1->rowCount(), 3);
  EXPECT_EQ(f.StringGrid1->item(1, 0)->text(), "2010");
  EXPECT_EQ(f.StringGrid1->item(1, 2)->text(), "Habitantes");
  EXPECT_EQ(f.StringGrid1->item(0, 1)->text(), "Censos");
  screenshot(f, "TfrmWtrPplDmg_censos");
}

// A growth run from the form: three censuses, geometric rate, two arithmetic projections.
TEST_F(DmgForm, GrowthAndProjectionsFromAceptar) {
  ui::testing::ScriptedUi ui;
  TfrmWtrPplDmg f;
  f.show();
  censuses(f, ui);
  f.cmbClcMth[3]->setCurrentIndex(0);  // "Geométrica"
  f.chbMth[4]->click();
  // Two projections five years apart from 2020 give the tables PryArtPbl1 for 2025 and PryArtPbl2
  // for 2030.
  f.speCns[5]->setValue(2);
  f.speCns[6]->setValue(5);
  f.edtSveVlx->setText("pob");
  f.bttOKClick();
  ASSERT_TRUE(fs::exists(dir / "pob.vlx"));
  // (1400/1200)^0.1 − 1 ≈ 0.01553, times 100 is 1.553, which rounds half-even to one decimal as
  // 1.6.
  EXPECT_EQ(value("pob.mdb", "CrcDmgAgu", "ICPgmt 2010-2020", 1), halfEven((std::pow(1400.0 / 1200, 0.1) - 1) * 100, 1));
  // Entity 1 keeps gaining 200 per decade from 1400 in 2020, giving 1600 in 2030. Entity 2 keeps
  // losing 100 per decade from 300, giving 250 in 2025.
  EXPECT_EQ(value("pob.mdb", "PryArtPbl2", "PryArtPbl 2030", 1), 1600.0);
  EXPECT_EQ(value("pob.mdb", "PryArtPbl1", "PryArtPbl 2025", 2), 250.0);
  EXPECT_TRUE(f.bttOK->isEnabled());
}

// The correlation coefficient of "Autoajustar" typed so that it reads two ways ("1,000": 1000 with
// a thousands separator, 1 with a decimal comma) is refused naming it and both readings, before
// anything is written; "0,95" is 0.95.
TEST_F(DmgForm, ACoefficientThatReadsTwoWays) {
  ui::testing::ScriptedUi ui;
  TfrmWtrPplDmg f;
  f.show();
  censuses(f, ui);
  ASSERT_EQ(f.cmbClcMth[3]->currentText(), "Autoajustar");
  f.edtCrrCfc[3]->setText("1,000");
  f.edtSveVlx->setText("pob");
  // The folder is captured before the click, so any file the refused run wrote or changed would
  // show up as a difference.
  const auto bytes = testsupport::folderBytes(dir);
  ui.expectValidation(
      "El coeficiente de correlación es \"1,000\", que puede ser 1000 con separador de miles o 1.000 con coma "
      "decimal: escriba el número sin separador de miles (1000) o con cuatro decimales (1,0000).");
  f.bttOKClick();
  EXPECT_EQ(testsupport::folderDifferences(bytes, testsupport::folderBytes(dir)), std::vector<std::string>{});
  // With two digits after the comma there is only one reading, 0.95, and the run goes ahead.
  f.edtCrrCfc[3]->setText("0,95");
  f.bttOKClick();
  EXPECT_TRUE(fs::exists(dir / "pob.vlx"));
  EXPECT_EQ(ui.verify(), "");
}

TEST_F(DmgForm, WaterStressFromAceptarAndTheRefusals) {
  ui::testing::ScriptedUi ui;
  TfrmWtrPpl main;
  // Opening the demographic form hides the main window, and closing the form shows the main window
  // again.
  TfrmWtrPplDmg* f = main.lblDmgChr1Click();
  EXPECT_TRUE(f->isVisible());
  EXPECT_FALSE(main.isVisible());
  // Asking for the reference frame before any collection is chosen brings up this message instead.
  ui.expectMessage("Primero debe introdcir un archivo de liga vectorial (.vlx)");
  check(*f, {IDP});
  f->btnRfrPrmClick();
  pickCollection(*f, ui);
  // IDP without an accepted frame is refused, naming what is missing.
  f->rows().cbbTblSlt[0]->setCurrentText("Municipios");
  f->rows().cbbFldSlc[0]->setCurrentText("Pob");
  f->edtSveVlx->setText("pob");
  // IDP needs an accepted reference frame, and the refused run must leave no pob.vlx.
  ui.expectValidation("Definir parámetros de referencia");
  f->bttOKClick();
  EXPECT_FALSE(fs::exists(dir / "pob.vlx"));
  check(*f, {IEH});
  f->cmbClcMth[0]->setCurrentText("Litros (L)");
  f->rows().cbbTblSlt[0]->setCurrentText("Municipios");
  f->rows().tableChange(0);
  f->rows().cbbFldSlc[0]->setCurrentText("Pob");
  f->rows().cbbTblSlt[1]->setCurrentText("Municipios");
  f->rows().tableChange(1);
  f->rows().cbbFldSlc[1]->setCurrentText("Agua");
  EXPECT_EQ(f->rows().cbbFldSlc[1]->currentText(), "Agua");
  EXPECT_EQ(f->rows().lblVrb[1]->text(), "Agua total disponible");
  f->bttOKClick();
  ASSERT_TRUE(fs::exists(dir / "pob.vlx"));
  EXPECT_EQ(value("pob.mdb", "CrcDmgAgu", "IEH", 1), 50000.0);  // 2,000 m3 for 10,000 people
  f->close();
  EXPECT_TRUE(main.isVisible());
}

// The collection the edit names is the one the run reads: a name typed over the read one and not
// read, one not found, or an emptied edit is refused before anything is written.
TEST_F(DmgForm, TheRunReadsTheCollectionItsEditNames) {
  // "otra" exists on disk but the picker never read it, so typing its name over the read
  // collection must be refused.
  table("otra.mdb", "Municipios", {{"Clave", "Integer"}, {"Pob", "Double"}, {"Agua", "Double"}},
        {{1, 10, 20}, {2, 10, 20}});
  collection("otra", "Municipios", "Clave", 2);
  const struct {
    const char* typed;
    const char* refusal;
  } rows[] = {
      {"otra", "La colección \"otra\" no se ha leído"},
      {"nada.vlx", "No se encontró la colección \"nada.vlx\""},
      {"", "Llenar todos los campos en blanco."},
  };
  // A fresh form and scripted UI for each row keep queued answers and form state from passing
  // between rows.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    ui::testing::ScriptedUi ui;
    TfrmWtrPplDmg f;
    f.show();
    pickCollection(f, ui);
    check(f, {IEH});
    f.cmbClcMth[0]->setCurrentText("Litros (L)");
    // The IEH layout needs two variables: population from Pob in row 0 and water from Agua in row
    // 1.
    for (auto [r, field] : {std::pair{0, "Pob"}, std::pair{1, "Agua"}}) {
      f.rows().cbbTblSlt[std::size_t(r)]->setCurrentText("Municipios");
      f.rows().tableChange(r);
      f.rows().cbbFldSlc[std::size_t(r)]->setCurrentText(field);
    }
    f.edtSveVlx->setText("pob");
    f.edtVLXOpn->setText(row.typed);
    // Both snapshots are taken after every edit and just before the click, so only the refused run
    // could make them differ.
    const auto bytes = testsupport::folderBytes(dir);
    const auto ids = testsupport::folderIdentities(dir);
    ui.expectValidation(row.refusal);
    f.bttOKClick();
    EXPECT_EQ(ui.verify(), "");
    EXPECT_TRUE(testsupport::folderDifferences(bytes, testsupport::folderBytes(dir)).empty());
    EXPECT_EQ(testsupport::folderIdentities(dir), ids);
    EXPECT_FALSE(fs::exists(dir / "pob.vlx"));
  }
}

}  // namespace
}  // namespace wptest
