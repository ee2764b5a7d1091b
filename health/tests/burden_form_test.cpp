// The burden form driven as a user would, offscreen: the main form's labels, the index boxes and
// their interlocks, collections picked, fields added, "Calcular", "Aceptar" with a surface.
#include <QApplication>
#include <QCoreApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <cstdlib>
#include <tuple>

#include "fixture.hpp"
#include "health/Hlt.hpp"
#include "health/HltMsrBrd.hpp"
#include "health/surface_box.hpp"
#include "platform/gis/raster.hpp"
#include "platform/ui/click_label.hpp"
#include "platform/ui/table_view.hpp"
#include "platform/ui/testing.hpp"
#include "platform/ui/testing/folder_hindrance.hpp"
#include "tabletools/table_navigator.hpp"

namespace {

namespace fs = std::filesystem;
using namespace health;
using healthtest::box;
using Texts = std::vector<std::string>;

class BurdenForm : public healthtest::WorkFolder {
 protected:
  // Four municipalities with cases, deaths and people in three age groups.
  void demo() {
    polygons("Mun", {box(1, 0, 0, 10, 10), box(2, 10, 0, 20, 10), box(3, 0, 10, 10, 20), box(4, 10, 10, 20, 20)});
    const std::vector<std::string> f{"E0a4", "E5a9", "E10ymas"};
    collection("Cas", "Mun", "Casos", f, {{1, {50, 0, 0}}, {2, {4, 8, 2}}, {3, {20, 10, 5}}, {4, {0, 0, 1}}});
    collection("Def", "Mun", "Defunciones", f, {{1, {1, 0, 0}}, {2, {2, 1, 9}}, {3, {1, 1, 12}}, {4, {0, 1, 6}}});
    collection("Pob", "Mun", "Poblacion", f,
               {{1, {1000, 500, 500}}, {2, {800, 900, 400}}, {3, {650, 1000, 900}}, {4, {523, 1200, 300}}});
  }
  static void selectFields(QListWidget* list) {
    for (int i = 1; i < list->count(); ++i) list->item(i)->setSelected(true);  // not the link field
  }
  static Texts header(const TfrmHltMsrBrd& f) {
    Texts out;
    for (int c = 0; c < f.sgrSlc->columnCount(); ++c) out.push_back(f.sgrSlc->item(0, c)->text().toStdString());
    return out;
  }
};

TEST_F(BurdenForm, EachLabelOpensTheFormWithItsIndexAndTheInterlocks) {
  TfrmHlt main;
  main.show();
  main.spbMsr->click();
  QPointer<TfrmHltMsrBrd> f = main.lblBrdClick(main.lblBrd);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->windowTitle(), QString::fromUtf8("Índices sintéticos en salud"));
  EXPECT_FALSE(main.isVisible());
  EXPECT_TRUE(f->chbDly->isChecked());
  EXPECT_TRUE(f->chbYLD->isChecked() && f->chbYLL->isChecked() && f->chbBrdRte->isChecked());
  EXPECT_FALSE(f->chbYLD->isEnabled() || f->chbYLL->isEnabled());
  EXPECT_TRUE(f->grbMrb->isEnabled() && f->grbMrt->isEnabled() && f->grbPpl->isEnabled());
  EXPECT_TRUE(f->grbDly->isEnabled() && f->grbYLD->isEnabled());
  EXPECT_EQ(header(*f), (Texts{"GrpCasos", "GrpDefun", "GrpPobl", "GrpFinal", "Edad min.", "Edad media", "Esp. estnd.",
                               "Duración", "Peso"}));
  EXPECT_TRUE(f->sgrSlc->isVisible());
  // Unchecked, it releases the two and "como tasa x"; the grid hides with no index left.
  f->chbDly->click();
  EXPECT_FALSE(f->chbYLD->isChecked() || f->chbYLL->isChecked() || f->chbBrdRte->isChecked());
  EXPECT_TRUE(f->chbYLD->isEnabled() && f->chbYLL->isEnabled());
  EXPECT_FALSE(f->grbMrb->isEnabled() || f->grbMrt->isEnabled() || f->grbPpl->isEnabled() || f->grbDly->isEnabled());
  EXPECT_FALSE(f->sgrSlc->isVisible());
  EXPECT_FALSE(f->btnYes->isEnabled());
  // "AVD +" then "AVP" checks "AVAD =" again.
  f->chbYLD->click();
  EXPECT_TRUE(f->chbBrdRte->isChecked());
  EXPECT_EQ(header(*f), (Texts{"GrpCasos", "GrpPobl", "GrpFinal", "Edad min.", "Edad media", "Duración", "Peso"}));
  f->chbYLL->click();
  EXPECT_TRUE(f->chbDly->isChecked());
  EXPECT_FALSE(f->chbYLL->isEnabled());
  f->close();
  EXPECT_TRUE(main.isVisible());

  struct Case {
    ClickLabel* label;
    QCheckBox* TfrmHltMsrBrd::*box;
    Texts columns;
  };
  const Case cases[] = {
      {main.lblAVD, &TfrmHltMsrBrd::chbYLD,
       {"GrpCasos", "GrpPobl", "GrpFinal", "Edad min.", "Edad media", "Duración", "Peso"}},
      {main.lblAVP, &TfrmHltMsrBrd::chbYLL, {"GrpDefun", "GrpPobl", "GrpFinal", "Edad min.", "Edad media", "Esp. estnd."}},
      {main.lblLfE, &TfrmHltMsrBrd::chbLfE, {"GrpDefun", "GrpPobl", "GrpFinal", "Edad min.", "Edad media"}},
  };
  for (const Case& c : cases) {
    QPointer<TfrmHltMsrBrd> g = main.lblBrdClick(c.label);
    EXPECT_TRUE(((*g).*c.box)->isChecked());
    EXPECT_FALSE(g->chbDly->isChecked());
    EXPECT_EQ(header(*g), c.columns);
    g->close();
  }
  // "Esperanza de vida" alone: "como tasa x" unchecked keeps "Populación" enabled.
  QPointer<TfrmHltMsrBrd> g = main.lblBrdClick(main.lblLfE);
  g->chbBrdRte->click();
  EXPECT_TRUE(g->grbPpl->isEnabled());
  g->chbLfE->click();
  EXPECT_FALSE(g->grbPpl->isEnabled() || g->grbMrt->isEnabled());
  // The constants (enabled by "AVD +"): discount and age weighting show their edits with the
  // published values.
  EXPECT_FALSE(g->grbDly->isEnabled());
  g->chbYLD->click();
  EXPECT_TRUE(g->grbDly->isEnabled());
  g->chbR->click();
  EXPECT_TRUE(g->edtR->isVisible());
  EXPECT_EQ(g->edtR->text(), "0.03");
  g->chbR->click();
  EXPECT_EQ(g->edtR->text(), "0");
  g->edtK->setText("2");
  g->chbAge->click();
  EXPECT_TRUE(g->edtC->isVisible());
  EXPECT_EQ(g->edtK->text(), "1.0");
  g->close();
}

// The collections' tables and fields, and the reference raster's frame, are read when picked and
// the run reads those: their edits show the pick and take no typing.
TEST_F(BurdenForm, CollectionAndReferenceEditsArePickedOnly) {
  TfrmHltMsrBrd f;
  const struct {
    const char* name;
    QLineEdit* edit;
  } edits[] = {{"edtMrbVlx", f.edtMrbVlx}, {"edtMrtVlx", f.edtMrtVlx}, {"edtPplVlx", f.edtPplVlx},
               {"edtRst", f.grbSpt->edtRst}};
  for (const auto& e : edits) EXPECT_TRUE(e.edit->isReadOnly()) << e.name;
  EXPECT_FALSE(f.edtOutVlx->isReadOnly());  // the result's name is typed
}

TEST_F(BurdenForm, ClosingTheMainFormWithBurdenFormsOpenLeavesNoWindow) {
  auto* main = new TfrmHlt;
  main->show();
  QPointer<TfrmHlt> guard(main);
  main->spbMsr->click();
  QPointer<TfrmHltMsrBrd> a = main->lblBrdClick(main->lblAVP);
  a->btnEndClick();
  QCoreApplication::processEvents();
  EXPECT_TRUE(main->isVisible());
  QPointer<TfrmHltMsrBrd> b = main->lblBrdClick(main->lblLfE);
  QPointer<TfrmHltMsrBrd> c = main->lblBrdClick(main->lblBrd);
  main->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(guard);
  EXPECT_FALSE(a || b || c);
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->isVisible()) << w->windowTitle().toStdString();
}

// An analyst's run: AVAD per 100 with life expectancy, the three collections picked, their age
// groups added, "Calcular", then "Aceptar" with a surface.
TEST_F(BurdenForm, DalyRunFromPickedCollectionsToTheMappedSurface) {
  demo();
  TfrmHlt main;
  main.show();
  QPointer<TfrmHltMsrBrd> f = main.lblBrdClick(main.lblBrd);
  f->chbLfE->click();
  ui::testing::ScriptedUi ui;
  ui.choosePickFile(w + "Cas.vlx");
  f->btnMrbVlxClick();
  EXPECT_EQ(f->edtMrbVlx->text(), "Cas");
  EXPECT_EQ(f->cmbMrbTbl->currentText(), "Casos");
  EXPECT_EQ(f->lsbMrbFld->count(), 4);
  EXPECT_TRUE(f->DBG->isVisible());
  ui.choosePickFile(w + "Def.vlx");
  f->btnMrtVlxClick();
  EXPECT_FALSE(f->chbSpt->isVisible());
  ui.choosePickFile(w + "Pob.vlx");
  f->btnPplVlxClick();
  EXPECT_TRUE(f->chbSpt->isVisible());  // the last group's collection is picked
  selectFields(f->lsbMrbFld);
  f->addFields(f->lsbMrbFld);
  selectFields(f->lsbMrtFld);
  f->addFields(f->lsbMrtFld, true);
  EXPECT_FALSE(f->btnYes->isEnabled());
  selectFields(f->lsbPplFld);
  f->addFields(f->lsbPplFld);
  EXPECT_EQ(f->grid().texts(GridRole::Result), (Texts{"E0a4", "E5a9", "E10ymas"}));
  EXPECT_EQ(f->grid().texts(GridRole::Lower), (Texts{"0", "5", "10"}));
  EXPECT_TRUE(f->grbOut->isEnabled());
  EXPECT_FALSE(f->btnYes->isEnabled());  // no output name yet
  f->edtOutVlx->setText("Carga.vlx");
  f->Button1->click();
  ASSERT_TRUE(f->btnYes->isEnabled());
  EXPECT_EQ(f->edtOutVlx->text(), "Carga");
  EXPECT_EQ(f->edtOutTbl->text(), "Carga");
  // The population's own expectancy is the standard, and "Esp. med." follows from it.
  EXPECT_NE(f->grid().column(GridRole::AtMean), -1);
  const Texts standard = f->grid().texts(GridRole::Standard);
  EXPECT_FALSE(standard[0].empty());
  f->chbSpt->click();
  EXPECT_TRUE(f->grbSpt->isVisible());
  EXPECT_EQ(f->grbSpt->edtXmx->text(), "20");
  f->grbSpt->cmbRsl->setCurrentText("2");
  f->btnYesClick();
  EXPECT_TRUE(f->btnYes->isEnabled());
  EXPECT_EQ(columns(w + "Carga.mdb", "Carga"),
            (std::vector<std::string>{"IdMun", "AVD", "AVP", "AVAD", "AVADtsa", "EspVida"}));
  const auto rows = table(w + "Carga.mdb", "Carga");
  ASSERT_EQ(rows.size(), 4u);
  // Municipality 1: 50 cases x 0.2 x 0.4 = 4 years lived with disability.
  EXPECT_EQ(rows.at(1)[1].number(), 4);
  const double avad = *rows.at(1)[3].number();
  EXPECT_DOUBLE_EQ(*rows.at(1)[4].number(), db::jetRound(100 * avad / 2000, 2));
  // The per-person values joined the grid; the result shows in the data grid.
  const int cols = f->sgrSlc->columnCount();
  EXPECT_EQ(f->sgrSlc->item(0, cols - 2)->text(), "AVD");
  EXPECT_EQ(f->sgrSlc->item(1, cols - 2)->text(), "0.08");
  EXPECT_EQ(f->sgrSlc->item(0, cols - 1)->text(), "AVP");
  EXPECT_TRUE(f->DBG->isVisible());
  ASSERT_TRUE(f->DBG->pagedModel());
  EXPECT_EQ(f->DBG->pagedModel()->table(), "Carga");
  const gis::Raster surface = gis::readRaster(dir / "AVADtsa.rst");
  EXPECT_EQ(surface.frame().cols, 10);
  EXPECT_FLOAT_EQ(surface.at(2, 7), float(*rows.at(1)[4].number()));
  EXPECT_TRUE(fs::exists(dir / "AVADtsa.avl"));
  // A second press asks before replacing the collection; "No" leaves it.
  ui.answerOverwrite(ui::Answer::No);
  f->btnYesClick();
  EXPECT_TRUE(fs::exists(dir / "Carga.mdb"));
  // A run during which the cases collection is emptied ends with "Aceptar" and the output group
  // as the inputs now say: off; with only the output name emptied the group stays on.
  ui.answerOverwrite(ui::Answer::Yes).answerQuestion(ui::Answer::Yes, "Overwrite");
  ui.onProgress([&](const ui::ProgressReport&) { f->edtOutVlx->clear(); });
  f->btnYesClick();
  EXPECT_FALSE(f->btnYes->isEnabled());
  EXPECT_TRUE(f->grbOut->isEnabled());
  f->edtOutVlx->setText("Carga");
  ui.answerOverwrite(ui::Answer::Yes).answerQuestion(ui::Answer::Yes, "Overwrite");
  ui.onProgress([&](const ui::ProgressReport&) { f->edtMrbVlx->clear(); });
  f->btnYesClick();
  ui.onProgress({});
  EXPECT_FALSE(f->btnYes->isEnabled());
  EXPECT_FALSE(f->grbOut->isEnabled());
  f->close();
  EXPECT_TRUE(ui.verify().empty()) << ui.verify();
}

// The evaluation waits for another program's command in the working folder. "Calcular" given up on
// inputs already evaluated leaves the form as it was. An input change given up (the output renamed)
// keeps the change, leaves "Aceptar" off and says why beside it; "Calcular" tries again. "Aceptar"
// whose run never starts (a wait given up, a refused folder) leaves the table shown. The same file
// picked again clears the grid's results as any pick does, and "Aceptar" goes off with them.
TEST_F(BurdenForm, AGivenUpEvaluationSaysWhyAndCanBeTriedAgain) {
  demo();
  TfrmHltMsrBrd f;
  f.setAttribute(Qt::WA_DeleteOnClose, false);
  f.chbDly->click();  // AVAD = AVD + AVP, as a rate
  f.show();
  ui::testing::ScriptedUi ui;
  for (auto [button, file, list] : {std::tuple{&TfrmHltMsrBrd::btnMrbVlxClick, "Cas.vlx", f.lsbMrbFld},
                                    std::tuple{&TfrmHltMsrBrd::btnMrtVlxClick, "Def.vlx", f.lsbMrtFld},
                                    std::tuple{&TfrmHltMsrBrd::btnPplVlxClick, "Pob.vlx", f.lsbPplFld}}) {
    ui.choosePickFile(w + file);
    (f.*button)();
    selectFields(list);
    f.addFields(list);
  }
  f.edtOutVlx->setText("Carga");
  const int e = f.grid().column(GridRole::Standard);
  for (int row = 1; row <= 3; ++row) f.sgrSlc->item(row, e)->setText(QString::number(85 - 5 * row));
  f.Button1->click();
  ASSERT_TRUE(f.btnYes->isEnabled());
  ASSERT_EQ(f.grid().groupCount(), 3);
  const Texts standard = f.grid().texts(GridRole::Standard);
  using ui::testing::Hindrance;
  {
    ui::testing::FolderHindrance hindered(Hindrance::WaitGivenUp, w, ui);
    f.Button1->click();
  }
  EXPECT_EQ(ui.shown(ui::Kind::FolderWait).size(), 1u);
  EXPECT_TRUE(f.btnYes->isEnabled());
  EXPECT_FALSE(f.lblWhy->isVisible());
  EXPECT_EQ(f.grid().texts(GridRole::Standard), standard);
  EXPECT_EQ(ui.verify(), "");

  {
    ui::testing::FolderHindrance hindered(Hindrance::WaitGivenUp, w, ui);
    f.edtOutVlxDblClick();  // the engine's name for a new output collection
  }
  EXPECT_EQ(ui.shown(ui::Kind::FolderWait).size(), 2u);
  EXPECT_NE(f.edtOutVlx->text(), "Carga");
  EXPECT_FALSE(f.btnYes->isEnabled());
  EXPECT_TRUE(f.lblWhy->isVisible());
  const std::string why = f.lblWhy->text().toStdString();
  EXPECT_TRUE(why.starts_with("No se calculó: se dejó de esperar a que otro programa termine en la carpeta de trabajo\n" +
                              dir.string()) &&
              why.ends_with(". «Calcular» lo intenta de nuevo."))
      << why;
  EXPECT_EQ(ui.verify(), "");
  f.Button1->click();
  EXPECT_TRUE(f.btnYes->isEnabled());
  EXPECT_FALSE(f.lblWhy->isVisible());

  ASSERT_TRUE(f.DBG->isVisible() && f.DBG->pagedModel());
  const std::string shown = f.DBG->pagedModel()->table();
  for (Hindrance kind : ui::testing::kHindrances) {
    SCOPED_TRACE(ui::testing::hindranceName(kind));
    {
      ui::testing::FolderHindrance hindered(kind, w, ui);
      f.btnYesClick();
    }
    EXPECT_TRUE(f.DBG->isVisible() && f.DBN->isVisible());
    ASSERT_TRUE(f.DBG->pagedModel());
    EXPECT_EQ(f.DBG->pagedModel()->table(), shown);
    EXPECT_TRUE(f.btnYes->isEnabled());
    EXPECT_FALSE(fs::exists(dir / (f.edtOutVlx->text().toStdString() + ".mdb")));
    EXPECT_EQ(ui.verify(), "");
  }

  ui.choosePickFile(w + "Pob.vlx");
  f.btnPplVlxClick();
  EXPECT_EQ(f.grid().texts(GridRole::Result), Texts(3, ""));
  EXPECT_FALSE(f.btnYes->isEnabled());
  EXPECT_EQ(ui.verify(), "");
}

TEST_F(BurdenForm, UnmatchedStandardsAreRefusedNamingTheCellAndTheGridEditsByKeyboard) {
  demo();
  TfrmHltMsrBrd f;
  f.setAttribute(Qt::WA_DeleteOnClose, false);
  f.chbYLL->click();
  f.chbBrdRte->click();
  f.show();
  ui::testing::ScriptedUi ui;
  ui.choosePickFile(w + "Def.vlx");
  f.btnMrtVlxClick();
  f.edtOutVlx->setText("Vida");
  // Dropped fields: limits 0, 5, 10 start with no "0 to 1" group, so the first row gets "?".
  selectFields(f.lsbMrtFld);
  ui.expectValidation("La celda \"Esp. estnd.\" de la línea 1 no es un número: \"?\".");
  emit f.sgrSlc->listDropped(f.lsbMrtFld);
  EXPECT_FALSE(f.btnYes->isEnabled());
  EXPECT_EQ(f.grid().column(GridRole::AtMean), -1);
  // Typed in, the evaluation goes on.
  const int e = f.grid().column(GridRole::Standard);
  f.sgrSlc->item(1, e)->setText("80");
  f.Button1->click();
  EXPECT_TRUE(f.btnYes->isEnabled());
  const int v = f.grid().column(GridRole::AtMean);
  ASSERT_NE(v, -1);
  EXPECT_EQ(f.grid().cell(1, v), "77.5");  // 80 - 2.5
  // Ctrl+C of a block and Ctrl+V elsewhere through the keyboard.
  const int x = f.grid().column(GridRole::Lower);
  f.sgrSlc->setRangeSelected(QTableWidgetSelectionRange(1, x, 1, x + 1), true);
  QKeyEvent copy(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
  QApplication::sendEvent(f.sgrSlc, &copy);
  EXPECT_EQ(QApplication::clipboard()->text(), "0\t2.5");
  f.sgrSlc->clearSelection();
  f.sgrSlc->setRangeSelected(QTableWidgetSelectionRange(3, x, 3, x), true);
  QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
  QApplication::sendEvent(f.sgrSlc, &paste);
  EXPECT_EQ(f.grid().cell(3, x), "0");
  EXPECT_EQ(f.grid().cell(3, x + 1), "2.5");
  // Ctrl+Delete removes the current row; two groups are too few for "Esp. med.".
  f.sgrSlc->setCurrentCell(2, x);
  ui.expectValidation("al menos tres grupos");
  QKeyEvent del(QEvent::KeyRelease, Qt::Key_Delete, Qt::ControlModifier);
  QApplication::sendEvent(f.sgrSlc, &del);
  EXPECT_EQ(f.grid().groupCount(), 2);
  EXPECT_FALSE(f.btnYes->isEnabled());
  // The grid grows and shrinks by 250 pixels.
  const int h = f.sgrSlc->height();
  f.spbWnd->click();
  QApplication::processEvents();
  EXPECT_EQ(f.sgrSlc->height(), h + 250);
  EXPECT_EQ(f.spbWnd->toolTip(), QString::fromUtf8("Reducir ventana de parámetros"));
  f.spbWnd->click();
  QApplication::processEvents();
  EXPECT_EQ(f.sgrSlc->height(), h);
}

}  // namespace

#include "platform/gis/engine.hpp"
#include "tools/demo_data/demo_data.hpp"

namespace {

using namespace health;

class BurdenDemo : public healthtest::WorkFolder {};

// The demo municipalities as a new user tries them: "Carga de enfermedades" with life expectancy,
// the three collections, their six age groups, a name, "Calcular", then "Aceptar" with a quadratic
// trend surface.
TEST_F(BurdenDemo, DemoMunicipalitiesGiveBurdenLifeExpectancyAndASurface) {
  demo::writeDemoFolder(dir);
  TfrmHlt main;
  main.show();
  main.spbMsr->click();
  QPointer<TfrmHltMsrBrd> f = main.lblBrdClick(main.lblBrd);
  f->chbLfE->click();
  ui::testing::ScriptedUi ui;
  for (auto [button, file, list] :
       {std::tuple{&TfrmHltMsrBrd::btnMrbVlxClick, "casos.vlx", f->lsbMrbFld},
        std::tuple{&TfrmHltMsrBrd::btnMrtVlxClick, "defunciones.vlx", f->lsbMrtFld},
        std::tuple{&TfrmHltMsrBrd::btnPplVlxClick, "poblacion.vlx", f->lsbPplFld}}) {
    ui.choosePickFile(w + file);
    ((*f).*button)();
    for (int i = 1; i < list->count(); ++i) list->item(i)->setSelected(true);
    f->addFields(list, true);
  }
  EXPECT_EQ(f->grid().texts(GridRole::Lower), (std::vector<std::string>{"0", "15", "30", "45", "60", "75"}));
  f->edtOutVlx->setText("CargaDemo");
  f->Button1->click();
  ASSERT_TRUE(f->btnYes->isEnabled());
  f->chbSpt->click();
  f->grbSpt->cmbSpt->setCurrentText(QString::fromUtf8("Tendencia cuadrática"));
  f->btnYesClick();
  const auto rows = table(w + "CargaDemo.mdb", "CargaDemo");
  ASSERT_EQ(rows.size(), 30u);
  for (const auto& [id, row] : rows) {
    ASSERT_EQ(row.size(), 6u);
    EXPECT_GT(*row[3].number(), 0) << id;                                   // AVAD
    EXPECT_NEAR(*row[3].number(), *row[1].number() + *row[2].number(), 1e-9);  // AVD + AVP
    EXPECT_GT(*row[5].number(), 50) << id;                                  // EspVida
    EXPECT_LT(*row[5].number(), 95) << id;
  }
  EXPECT_TRUE(fs::exists(dir / "AVADtsaTr2.rst"));
  // HEALTHCHAIN_SCREENSHOTS=<folder> (under Xvfb) keeps a picture of the filled form.
  if (const char* folder = std::getenv("HEALTHCHAIN_SCREENSHOTS")) f->grab().save(QString::fromLocal8Bit(folder) + "/TfrmHltMsrBrd.png");
  EXPECT_TRUE(ui.verify().empty()) << ui.verify();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->inherits("gis::MapWindow")) w->close();
  f->close();
}

}  // namespace
