// The main form's panel and presets, and the rate form driven as a user would, offscreen.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QApplication>
#include <fstream>
#include <algorithm>
#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include "fixture.hpp"
#include "health/Hlt.hpp"
#include "health/HltMsrRte.hpp"
#include "health/tnde.hpp"
#include "platform/base/testing/other_program.hpp"
#include "platform/ui/click_label.hpp"
#include "platform/gis/raster.hpp"
#include "platform/ui/table_view.hpp"
#include "platform/ui/testing.hpp"
#include "platform/ui/testing/folder_hindrance.hpp"
#include "platform/base/testing/folders.hpp"
#include "tabletools/table_navigator.hpp"

namespace {

namespace fs = std::filesystem;
using namespace health;
using healthtest::box;

class Forms : public healthtest::WorkFolder {
 protected:
  // Four municipalities with deaths and population in three age groups.
  void demo() {
    polygons("Mun", {box(1, 0, 0, 10, 10), box(2, 10, 0, 20, 10), box(3, 0, 10, 10, 20), box(4, 10, 10, 20, 20)});
    collection("Def", "Mun", "Defunciones", {"e0", "e1", "e2"},
               {{1, {1, 2, 30}}, {2, {0, 4, 12}}, {3, {2, 3, 40}}, {4, {1, 1, 9}}});
    collection("Pob", "Mun", "Poblacion", {"e0", "e1", "e2"},
               {{1, {500, 900, 700}}, {2, {800, 1500, 400}}, {3, {650, 1000, 900}}, {4, {523, 1200, 300}}});
  }
  static void selectAll(QListWidget* list) {
    for (int i = 0; i < list->count(); ++i) list->item(i)->setSelected(true);
  }
};

TEST_F(Forms, MeasuresPanelTogglesExactlyItsEightControls) {
  TfrmHlt main;
  main.show();
  EXPECT_EQ(main.windowTitle(), QString::fromUtf8("Cadena de infección (25 may 2011)"));
  EXPECT_EQ(main.imgHlt->size(), QSize(500, 355));
  EXPECT_EQ(main.pos(), QPoint(0, 70));
  EXPECT_FALSE(main.pnlMsr->isVisible());
  EXPECT_FALSE(main.spbFnt->isEnabled());
  const QList<QWidget*> eight{main.lblCnt, main.lblExp, main.lblSrv, main.lblRsk, main.lblTrn, main.btnStr, main.btnHlp};
  main.spbMsr->click();
  EXPECT_TRUE(main.pnlMsr->isVisible());
  for (QWidget* w : eight) EXPECT_FALSE(w->isEnabled());
  EXPECT_FALSE(main.btnHltPrp->isEnabled());
  main.spbMsr->click();
  EXPECT_FALSE(main.pnlMsr->isVisible());
  for (QWidget* w : eight) EXPECT_TRUE(w->isEnabled());
  EXPECT_TRUE(main.btnHltPrp->isEnabled());
  EXPECT_EQ(main.btnHltPrp->toolTip(), "Prepoceso de datos");
  // The burden labels open their form.
  for (QWidget* w : {main.lblBrd, main.lblAVD, main.lblAVP, main.lblLfE}) EXPECT_TRUE(w->isEnabled());
  // Under construction: a message, and the main form comes back.
  ui::testing::ScriptedUi ui;
  ui.expectMessage("En construcción...");
  emit main.lblRsk->clicked();
  EXPECT_TRUE(main.isVisible());
}

TEST_F(Forms, PresetsSetCaptionsGroupsAndTheStructureLabels) {
  TfrmHlt main;
  main.show();
  main.spbMsr->click();
  main.structure()->cmbTbl->setCurrentText("Factor");
  main.structure()->cmbGrp->setCurrentText("Sexo");
  struct Case {
    ClickLabel* label;
    const char *caption, *numerator, *divisor;
    bool factor, share, standard;
  };
  const Case cases[] = {
      {main.lblFtl, "Letalidad", "Mortalidad", "Morbilidad", false, false, false},
      {main.lblWtrMrb, "Proporción de casos por causa", "Morbilidad", "Morbilidad Total", false, false, false},
      {main.lblWtrMrt, "Proporción de defunciones por causa", "Mortalidad", "Mortalidad Total", false, false, false},
      {main.lblInsMrb, "Incidencia instantánea", "Morbilidad", "Población", true, true, false},
      {main.lblStnMrt, "Tasa de mortalidad ajustada", "Mortalidad", "Población", true, false, true},
  };
  for (const Case& c : cases) {
    QPointer<TfrmHltMsrRte> f = main.openMeasure(c.label);
    ASSERT_TRUE(f);
    EXPECT_FALSE(main.isVisible());
    EXPECT_EQ(f->windowTitle(), QString::fromUtf8(c.caption));
    EXPECT_EQ(f->grbNmr->title(), QString::fromUtf8(c.numerator));
    EXPECT_EQ(f->sgrFld->item(0, 0)->text(), QString::fromUtf8(c.numerator));
    EXPECT_EQ(f->sgrFld->item(0, 1)->text(), QString::fromUtf8(c.divisor));
    EXPECT_EQ(f->cmbFct->isVisibleTo(f), c.factor);
    EXPECT_EQ(f->edtWll->isVisibleTo(f), c.share);
    EXPECT_EQ(f->grbStn->isVisibleTo(f), c.standard);
    EXPECT_EQ(f->lblTbl->text(), "Causa");  // "Factor" shows as "Causa"
    EXPECT_EQ(f->lblVlx->text(), "Sexo");
    EXPECT_EQ(f->lblFld->text(), "Edad");
    EXPECT_FALSE(f->chbDrc->isChecked());
    // The form fits a 1366 x 768 screen with every group unfolded.
    f->chbSmt->click();
    f->chbSpt->click();
    f->adjustSize();
    EXPECT_LE(f->frameGeometry().width(), 1366);
    EXPECT_LE(f->height(), 720);
    f->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(main.isVisible());
  }
  QPointer<TfrmHltPpl> p = main.lblPplClick();
  EXPECT_EQ(p->lblTbl->text(), QString::fromUtf8("Población"));
  EXPECT_FALSE(p->btnYes->isEnabled());
  p->btnEndClick();
}

TEST_F(Forms, StoredChoicesStepBackToTheLastCompleteEntry) {
  TNde root;
  NdeSet(&root, 1, 0, "a.vlx");
  NdeSet(&root, 1, 1, "b.vlx");
  EXPECT_EQ(NdeCount(&root), 1);
  NdeSet(&root, 2, 2, "c.vlx");
  EXPECT_EQ(NdeChild(&root, 2)->prev, NdeChild(&root, 1));
  EXPECT_EQ(NdeChild(&root, 2)->slot[2], "c.vlx");
  NdeDel(&root, 1);
  EXPECT_EQ(NdeCount(&root), 1);
  EXPECT_EQ(root.first->slot[2], "c.vlx");
  EXPECT_EQ(root.first->prev, nullptr);

  TfrmHltMsrRte f;
  f.show();
  // Group 1 is incomplete: group 2 steps back to 1.
  f.speVlx->setValue(2);
  EXPECT_EQ(f.speVlx->value(), 1);
  f.speTbl->setValue(2);
  EXPECT_EQ(f.speTbl->value(), 1);
}

// An analyst's run: deaths and population picked, age groups added, "Directa" kept, interval,
// local smoothing and a surface; the rates land in the output collection and on a raster.
TEST_F(Forms, AdjustedMortalityRunWritesRatesIntervalsSmoothingAndSurface) {
  demo();
  TfrmHlt main;
  main.show();
  main.spbMsr->click();
  QPointer<TfrmHltMsrRte> f = main.openMeasure(main.lblStnMrt);
  ui::testing::ScriptedUi ui;
  ui.choosePickFile(w + "Def.vlx");
  f->btnNmrVlxClick();
  EXPECT_EQ(f->edtNmrVlx->text(), "Def");
  EXPECT_EQ(f->edtOutVlx->text(), "OutDef");
  EXPECT_EQ(f->cmbNmrTbl->currentText(), "Defunciones");
  EXPECT_EQ(f->edtOutTbl->text(), "Defunciones");
  ui.choosePickFile(w + "Pob.vlx");
  f->btnDvdVlxClick();
  EXPECT_EQ(f->frame().cols, 20);
  selectAll(f->lsbNmrFld);
  f->lsbNmrFld->item(0)->setSelected(false);  // not the link field
  f->addFields(f->lsbNmrFld);
  EXPECT_FALSE(f->btnYes->isEnabled());
  selectAll(f->lsbDvdFld);
  f->lsbDvdFld->item(0)->setSelected(false);
  f->addFields(f->lsbDvdFld);
  ASSERT_TRUE(f->btnYes->isEnabled());
  EXPECT_TRUE(f->grbOpt->isEnabled());
  // The smallest population total (523 + 1200 + 300 = 2023) proposes "1000".
  EXPECT_EQ(f->cmbFct->currentText(), "1000");
  EXPECT_TRUE(f->chbDrc->isChecked());
  ASSERT_EQ(f->sgrFld->columnCount(), 4);
  EXPECT_EQ(f->sgrFld->item(0, 3)->text(), "Direct");
  EXPECT_EQ(f->sgrFld->item(1, 2)->text(), "e0");
  // Indirect too: its column follows, the total rate is filled.
  f->chbInd->click();
  EXPECT_EQ(f->sgrFld->item(0, 4)->text(), "Indirect");
  EXPECT_FALSE(f->edtTtlStnRte->text().isEmpty());
  f->chbCnf->click();
  f->chbSmt->click();
  f->chbSpt->click();
  EXPECT_EQ(f->edtXmx->text(), "20");
  f->cmbRsl->setCurrentText("2");
  EXPECT_EQ(f->speCls->value(), 10);
  f->btnYesClick();
  // The run told its steps (rates, result, smoothing, collection, surface) and gave "Aceptar" back.
  std::vector<std::string> steps;
  for (const auto& p : ui.progressReports()) steps.push_back(p.text);
  EXPECT_NE(std::find(steps.begin(), steps.end(), "Tasas"), steps.end());
  EXPECT_NE(std::find(steps.begin(), steps.end(), "Superficie TtlDrc_x_1000"), steps.end());
  EXPECT_TRUE(f->btnYes->isEnabled());
  const auto cols = columns(w + "OutDef.mdb", "Defunciones");
  EXPECT_EQ(cols, (std::vector<std::string>{"IdMun", "TtlDrc_x_1000", "TtlInd", "RSM", "TtlCrd", "TtlDrc_x_1000Smt",
                                            "TtlDrc_x_1000Cnf"}));
  const auto rows = table(w + "OutDef.mdb", "Defunciones");
  EXPECT_EQ(rows.size(), 4u);
  // Crude rate of municipality 2: 16 deaths over 2700 persons, per 1000.
  EXPECT_DOUBLE_EQ(*rows.at(2)[4].number(), db::jetRound(16.0 / 2700 * 1000, 2));
  const gis::Raster surface = gis::readRaster(dir / "TtlDrc_x_1000.rst");
  EXPECT_EQ(surface.frame().cols, 10);
  EXPECT_FLOAT_EQ(surface.at(7, 7), float(*rows.at(2)[1].number()));
  EXPECT_TRUE(f->DBG->isVisible());
  ASSERT_TRUE(f->DBG->pagedModel());
  EXPECT_EQ(f->DBG->pagedModel()->table(), "Defunciones");
  f->DBN->last();
  EXPECT_EQ(f->DBG->currentIndex().row(), 3);
  f->DBN->prior();
  EXPECT_EQ(f->DBG->currentIndex().row(), 2);
  f->DBN->first();
  EXPECT_EQ(f->DBG->currentIndex().row(), 0);
  // A second press asks before replacing the collection; "No" leaves it.
  ui.answerOverwrite(ui::Answer::No);
  f->btnYesClick();
  EXPECT_TRUE(fs::exists(dir / "OutDef.mdb"));
  // A run during which the output name is emptied ends with "Aceptar" and the options as the
  // inputs now say: off.
  ui.answerOverwrite(ui::Answer::Yes).answerQuestion(ui::Answer::Yes, "Overwrite");
  ui.onProgress([&](const ui::ProgressReport&) { f->edtOutVlx->clear(); });
  f->btnYesClick();
  ui.onProgress({});
  EXPECT_TRUE(f->edtOutVlx->text().isEmpty());
  EXPECT_FALSE(f->btnYes->isEnabled());
  EXPECT_FALSE(f->grbOpt->isEnabled());
  f->close();
  EXPECT_TRUE(ui.verify().empty()) << ui.verify();
}

TEST_F(Forms, DuplicateResultNamesAreRefusedBeforeTheScratchIsDropped) {
  demo();
  TfrmHltMsrRte f;
  f.show();
  ui::testing::ScriptedUi ui;
  ui.choosePickFile(w + "Def.vlx");
  f.btnNmrVlxClick();
  ui.choosePickFile(w + "Pob.vlx");
  f.btnDvdVlxClick();
  f.lsbNmrFld->item(1)->setSelected(true);
  f.addFields(f.lsbNmrFld);
  f.lsbDvdFld->item(1)->setSelected(true);
  f.addFields(f.lsbDvdFld);
  ASSERT_TRUE(f.btnYes->isEnabled());
  f.lsbNmrFld->clearSelection();
  f.lsbNmrFld->item(1)->setSelected(true);
  f.addFields(f.lsbNmrFld);
  ui.expectValidation("\"e0\"");
  f.addFields(f.lsbDvdFld);  // the same divisor field again: the same result name
  EXPECT_FALSE(f.btnYes->isEnabled());
  // The scratch tables of the last complete inputs are still there.
  EXPECT_EQ(columns(f.scratch(), "~$~Divisor"), (std::vector<std::string>{"IdMun", "e0", "Ttl"}));
}

TEST_F(Forms, HelpOpensTheReadableCopyOrSaysItIsMissing) {
  gis::Settings saved = gis::Engine::instance().settings(), s = saved;
  s.programFolder = w;
  gis::Engine::instance().setSettings(s);
  TfrmHlt main;
  {
    ui::testing::ScriptedUi ui;
    ui.expectMessage("Mods/Hlt.hlp");
    main.btnHlpClick();
  }
  temp.touch("Mods/Hlt.html", "<html></html>");
  {
    ui::testing::ScriptedUi ui;
    ui.expectHelp("Mods/Hlt.html");
    main.btnHlpClick();
  }
  gis::Engine::instance().setSettings(saved);
}

}  // namespace

namespace {

class RateForm : public Forms {
 protected:
  // A rate form with standardisation over the demo collections, both lists added.
  void complete(TfrmHltMsrRte& f, ui::testing::ScriptedUi& ui) {
    if (!fs::exists(dir / "Def.mdb")) demo();
    f.grbStn->show();
    f.show();
    ui.choosePickFile(w + "Def.vlx");
    f.btnNmrVlxClick();
    ui.choosePickFile(w + "Pob.vlx");
    f.btnDvdVlxClick();
    for (QListWidget* l : {f.lsbNmrFld, f.lsbDvdFld}) {
      for (int i = 1; i < l->count(); ++i) l->item(i)->setSelected(true);
      f.addFields(l);
    }
  }
};

TEST_F(RateForm, FrameHandlersKeepTheMaximaOnTheGrid) {
  // A divisor vector from 0.4 to 2999.6 in X and 10 to 1510 in Y.
  polygons("Mun", {box(1, 0.4, 10, 1500, 1510), box(2, 1500, 10, 2999.6, 1510)});
  collection("Pob", "Mun", "Poblacion", {"p"}, {{1, {10}}, {2, {20}}});
  TfrmHltMsrRte f;
  f.show();
  ui::testing::ScriptedUi ui;
  ui.choosePickFile(w + "Pob.vlx");
  f.btnDvdVlxClick();
  f.grbOpt->setEnabled(true);  // as complete inputs leave it
  f.chbSpt->click();
  EXPECT_EQ(f.cmbRsl->currentText(), "3");
  EXPECT_EQ(f.edtXmn->text(), "0");
  EXPECT_EQ(f.edtXmx->text(), "3000");
  EXPECT_EQ(f.edtYmn->text(), "10");
  EXPECT_EQ(f.edtYmx->text(), "1510");
  EXPECT_EQ(f.speCls->value(), 1000);
  EXPECT_EQ(f.speRws->value(), 500);
  f.cmbRsl->setCurrentText("0");  // not above 0: 1
  EXPECT_EQ(f.speCls->value(), 3000);
  EXPECT_EQ(f.edtYmx->text(), "1510");
  f.speCls->setValue(10);
  EXPECT_EQ(f.edtXmx->text(), "10");
  f.edtXmn->setText("-5");
  emit f.edtXmn->textEdited("-5");
  EXPECT_EQ(f.edtXmx->text(), "5");
  ui.expectError("\"abc\"");
  f.edtYmn->setText("abc");
  emit f.edtYmn->textEdited("abc");
  EXPECT_EQ(f.frame().minY, 10);  // the frame keeps its values
  // A reference raster whose rows do not fit its columns' cell size: max Y moves to fit.
  gis::writeRaster(dir / "ref.rst", gistest::frame(10, 4, 0, 100, 0, 50), gis::DataType::Real,
                   std::vector<float>(40, 1.0f));
  f.chbRst->click();
  EXPECT_TRUE(f.btnRst->isVisible());
  ui.choosePickFile(w + "ref.rst");
  f.btnRstClick();
  EXPECT_EQ(f.edtRst->text(), "ref");
  EXPECT_EQ(f.edtYmx->text(), "40");
  // Unchecking gives a one-cell frame at the origin.
  f.chbSpt->click();
  EXPECT_EQ(f.frame().cols, 1);
  EXPECT_EQ(f.frame().minX, 0);
  EXPECT_FALSE(f.grbSpt->isVisible());
}

// The numerator's and divisor's tables and fields, and the reference raster's frame, are read when
// picked and the run reads those: their edits show the pick and take no typing.
TEST_F(RateForm, CollectionAndReferenceEditsArePickedOnly) {
  TfrmHltMsrRte f;
  const struct {
    const char* name;
    QLineEdit* edit;
  } edits[] = {{"edtNmrVlx", f.edtNmrVlx}, {"edtDvdVlx", f.edtDvdVlx}, {"edtRst", f.edtRst}};
  for (const auto& e : edits) EXPECT_TRUE(e.edit->isReadOnly()) << e.name;
  EXPECT_FALSE(f.edtOutVlx->isReadOnly());  // the result's name is typed
}

TEST_F(RateForm, StandardisationsRowsAndUneditedStandardRates) {
  TfrmHltMsrRte f;
  ui::testing::ScriptedUi ui;
  complete(f, ui);
  ASSERT_TRUE(f.btnYes->isEnabled());
  EXPECT_TRUE(f.chbDrc->isChecked());
  f.chbInd->click();
  // Unchecking the last checked standardisation checks the other one.
  f.chbDrc->click();
  EXPECT_TRUE(f.chbInd->isChecked());
  f.chbInd->click();
  EXPECT_TRUE(f.chbDrc->isChecked());
  EXPECT_FALSE(f.chbInd->isChecked());
  f.chbInd->click();
  // An unedited "Indirect" cell feeds its full value; an edited one what was typed.
  RateRequest r = f.request();
  ASSERT_EQ(r.indirectCells.size(), 3u);
  EXPECT_EQ(r.indirectCells[0], base::formatGeneral(4.0 / 2473));  // deaths 0-14 over population 0-14
  EXPECT_EQ(r.directCells.size(), 3u);
  f.sgrFld->item(1, 4)->setText("0,002");
  EXPECT_EQ(f.request().indirectCells[0], "0.002");
  // Ctrl+Del forgets a row; with standardisation one row is not enough.
  f.sgrFld->setCurrentCell(3, 2);
  f.sgrFldCtrlDelete();
  f.sgrFld->setCurrentCell(2, 2);
  f.sgrFldCtrlDelete();
  EXPECT_EQ(f.sgrFld->rowCount(), 2);
  EXPECT_FALSE(f.btnYes->isEnabled());
  ASSERT_NE(f.root(), nullptr);
  EXPECT_EQ(NdeCount(NdeChild(NdeChild(f.root(), 1), 1)), 1);
}

TEST_F(RateForm, SmoothingControlsFollowScopeAndNeighbourhood) {
  TfrmHltMsrRte f;
  f.show();
  f.grbOpt->setEnabled(true);  // as complete inputs leave it
  f.chbSmt->click();
  EXPECT_TRUE(f.grbSmt->isVisible());
  f.rdbSmtGlb->click();
  EXPECT_FALSE(f.cmbSmt->isEnabled());
  EXPECT_FALSE(f.cmbSmtNgh->isVisible());
  f.rdbSmtLcl->click();
  EXPECT_TRUE(f.cmbSmtNgh->isVisible());
  f.cmbSmtNgh->setCurrentIndex(1);
  EXPECT_TRUE(f.chbSmtRst->isVisible());
  EXPECT_TRUE(f.lblSmtUnt->isVisible());
  f.speSmtNgh->setValue(12);
  EXPECT_EQ(f.speSmtNgh->value(), 12);  // unlimited for "Distancia"
  f.cmbSmtNgh->setCurrentIndex(0);
  EXPECT_EQ(f.speSmtNgh->maximum(), 5);
  EXPECT_FALSE(f.chbSmtRst->isVisible());
  f.chbSmt->click();
  EXPECT_FALSE(f.grbSmt->isVisible());
}

}  // namespace

namespace {

// Closing the main form while task forms are open closes them all and ends cleanly; closing a task
// form first shows the main form again.
// The scratch database belongs to one program: while another holds it (its own descriptor with
// the lock), the measure forms are refused with a message and nothing opens; once it has ended the
// form opens and holds it in turn.
TEST_F(Forms, AnotherProgramOnTheScratchDatabaseIsRefused) {
  health::openScratch(scratchDb);
  const int other = ::open(scratchDb.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  TfrmHlt main;
  main.show();
  {
    ui::testing::ScriptedUi ui;
    ui.expectError("Otro programa está usando la base de datos de trabajo ~~~OutHlt.mdb");
    ui.expectError("Otro programa");
    EXPECT_EQ(main.openMeasure(main.lblCmlMrt), nullptr);
    EXPECT_EQ(main.lblBrdClick(main.lblBrd), nullptr);
    EXPECT_EQ(ui.verify(), "");
  }
  ::close(other);
  QPointer<TfrmHltMsrRte> f = main.openMeasure(main.lblCmlMrt);
  ASSERT_TRUE(f);
  const int again = ::open(scratchDb.c_str(), O_RDWR | O_CLOEXEC);
  EXPECT_NE(::flock(again, LOCK_EX | LOCK_NB), 0);
  ::close(again);
  delete f.data();
  const int after = ::open(scratchDb.c_str(), O_RDWR | O_CLOEXEC);
  EXPECT_EQ(::flock(after, LOCK_EX | LOCK_NB), 0);
  ::close(after);
}

// A link file that is not one, picked as numerator: a Spanish message naming it, and the form as
// it was (tables, grid column, output name).
TEST_F(RateForm, MalformedLinkFileLeavesTheFormAsItWas) {
  demo();
  TfrmHltMsrRte f;
  ui::testing::ScriptedUi ui;
  ui.choosePickFile(w + "Def.vlx");
  f.btnNmrVlxClick();
  selectAll(f.lsbNmrFld);
  f.lsbNmrFld->item(0)->setSelected(false);
  f.addFields(f.lsbNmrFld);
  const QString cell = f.sgrFld->item(1, 0)->text();
  for (const char* text : {"vector file : \ndatabase    : \0\n", "no es un archivo de enlace\n", ""}) {
    std::ofstream(dir / "malo.vlx", std::ios::binary) << text;
    ui.choosePickFile(w + "malo.vlx");
    ui.expectError("malo.vlx");
    f.btnNmrVlxClick();
    EXPECT_EQ(f.edtNmrVlx->text(), "Def");
    EXPECT_EQ(f.cmbNmrTbl->currentText(), "Defunciones");
    EXPECT_EQ(f.sgrFld->item(1, 0)->text(), cell);
    EXPECT_EQ(f.edtOutVlx->text(), "OutDef");
  }
  EXPECT_EQ(ui.verify(), "");
}

// An input change of the rate form rebuilds the scratch tables outside any command, and with them
// the "~$~" link files over the group tables in the working folder: while another program holds
// the folder (a command of its own runs there) the rebuild waits, saying so, and writes none of them
// before that program has let go; then the form is complete as usual.
TEST_F(RateForm, RebuildWaitsForAnotherProgramsCommandInTheFolder) {
  testsupport::OtherProgram other(std::string(SUITE_BINARY_DIR) + "/tests/folder_hold_peer", {"hold", w});
  ASSERT_EQ(other.line(), "held");
  TfrmHltMsrRte f;
  ui::testing::ScriptedUi ui;
  bool waited = false, writtenMeanwhile = false;
  ui.onProgress([&](const ui::ProgressReport& step) {
    if (!step.text.starts_with("Esperando a que otro programa termine en la carpeta de trabajo ")) return;
    waited = true;
    writtenMeanwhile = fs::exists(dir / "~$~Defunciones.vlx") || fs::exists(dir / "~$~Poblacion.vlx");
    other.send("");  // the other program ends
  });
  complete(f, ui);
  other.send("");  // when the rebuild never waited
  EXPECT_EQ(other.exitCode(), 0);
  EXPECT_TRUE(waited);
  EXPECT_FALSE(writtenMeanwhile);
  EXPECT_TRUE(fs::exists(dir / "~$~Defunciones.vlx"));
  EXPECT_TRUE(fs::exists(dir / "~$~Poblacion.vlx"));
  EXPECT_TRUE(f.btnYes->isEnabled());
  EXPECT_EQ(ui.verify(), "");
}

// What a user sees of the rate form's inputs: the grid's cells, the output name, "Aceptar", the
// options and the factor; and the stored choices of the current table.
std::vector<std::string> inputsShown(const TfrmHltMsrRte& f) {
  std::vector<std::string> shown;
  for (int r = 0; r < f.sgrFld->rowCount(); ++r)
    for (int c = 0; c < f.sgrFld->columnCount(); ++c)
      shown.push_back(f.sgrFld->item(r, c) ? f.sgrFld->item(r, c)->text().toStdString() : "-");
  shown.push_back("columns " + std::to_string(f.sgrFld->columnCount()));
  shown.push_back("output " + f.edtOutVlx->text().toStdString());
  shown.push_back(std::string("Aceptar ") + (f.btnYes->isEnabled() ? "on" : "off"));
  shown.push_back(std::string("options ") + (f.grbOpt->isEnabled() ? "on" : "off"));
  shown.push_back("factor " + f.cmbFct->currentText().toStdString());
  const TNde* table = NdeChild(NdeChild(f.root(), 1), 1);
  for (const TNde* row = table ? table->first : nullptr; row; row = row->next)
    shown.push_back("stored " + row->slot[0] + "|" + row->slot[1] + "|" + row->slot[2]);
  const TNde* group = NdeChild(f.root(), 1);
  shown.push_back("stored output " + (group ? group->slot[2] : std::string("-")));
  return shown;
}

// An input change whose rebuild of the scratch tables waits for another program's command in the
// working folder, the wait given up ("Cancelar"): the change is undone and its handler stops there,
// so the form is as before the change (its grid, stored choices, output, "Aceptar", options and
// factor), the scratch tables and their link files as they were, and no box. The same change
// again, once the other program has let go, rebuilds as usual.
TEST_F(RateForm, AChangeWhoseRebuildWaitIsGivenUpIsUndone) {
  struct Case {
    const char* what;
    bool divisorFields;  // the grid complete before the change
    std::function<void(TfrmHltMsrRte&, ui::testing::ScriptedUi&)> change;
    const char* typed;   // a text the user typed, which stays
  };
  const std::vector<Case> cases{
      {"the divisor's fields added to complete the grid", false,
       [](TfrmHltMsrRte& f, ui::testing::ScriptedUi&) {
         for (int i = 1; i < f.lsbDvdFld->count(); ++i) f.lsbDvdFld->item(i)->setSelected(true);
         f.addFields(f.lsbDvdFld);
       },
       nullptr},
      {"a row deleted", true,
       [](TfrmHltMsrRte& f, ui::testing::ScriptedUi&) {
         f.sgrFld->setCurrentCell(2, 2);
         f.sgrFldCtrlDelete();
       },
       nullptr},
      {"an output collection chosen", true,
       [this](TfrmHltMsrRte& f, ui::testing::ScriptedUi& ui) {
         ui.chooseSaveFile(w + "Tasas.vlx");
         f.btnOutVlxClick();
       },
       nullptr},
      {"an output name typed and left", true,
       [](TfrmHltMsrRte& f, ui::testing::ScriptedUi&) {
         f.edtOutVlx->setText("Tasas.vlx");
         f.edtOutVlx->setModified(true);
         f.edtOutVlxExit();
       },
       "output Tasas.vlx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TfrmHltMsrRte f;
    ui::testing::ScriptedUi ui;
    complete(f, ui);
    if (!c.divisorFields) {
      while (f.sgrFld->rowCount() > 1) {
        f.sgrFld->setCurrentCell(1, 0);
        f.sgrFldCtrlDelete();
      }
      for (int i = 1; i < f.lsbNmrFld->count(); ++i) f.lsbNmrFld->item(i)->setSelected(true);
      f.addFields(f.lsbNmrFld);
      ASSERT_FALSE(f.btnYes->isEnabled());
    } else {
      ASSERT_TRUE(f.btnYes->isEnabled());
    }
    std::vector<std::string> before = inputsShown(f);
    const auto files = testsupport::folderBytes(dir);
    {
      ui::testing::FolderHindrance hindered(ui::testing::Hindrance::WaitGivenUp, w, ui);
      c.change(f, ui);
      EXPECT_EQ(ui.shown(ui::Kind::FolderWait).size(), 1u);
    }
    if (c.typed)
      for (std::string& line : before)
        if (line.starts_with("output ")) line = c.typed;
    EXPECT_EQ(inputsShown(f), before);
    EXPECT_TRUE(testsupport::folderDifferences(files, testsupport::folderBytes(dir)).empty());
    EXPECT_EQ(ui.verify(), "");
    // Tried again: rebuilt, "Aceptar" on.
    for (const char* table : {"~$~Defunciones.vlx", "~$~Poblacion.vlx"}) fs::remove(dir / table);
    c.change(f, ui);
    EXPECT_TRUE(f.btnYes->isEnabled());
    EXPECT_TRUE(fs::exists(dir / "~$~Defunciones.vlx") && fs::exists(dir / "~$~Poblacion.vlx"));
    EXPECT_EQ(ui.verify(), "");
  }
}

// "Aceptar" whose run's wait for the working folder is given up, or whose working folder is refused:
// the table shown under the field grid stays, as do the grid and "Aceptar"; nothing is written.
TEST_F(RateForm, ARunThatNeverStartsLeavesTheTableShown) {
  TfrmHltMsrRte f;
  ui::testing::ScriptedUi ui;
  complete(f, ui);
  ASSERT_TRUE(f.DBG->isVisible());
  ASSERT_TRUE(f.DBG->pagedModel());
  const std::string shown = f.DBG->pagedModel()->table();
  const std::vector<std::string> before = inputsShown(f);
  for (ui::testing::Hindrance kind : ui::testing::kHindrances) {
    SCOPED_TRACE(ui::testing::hindranceName(kind));
    {
      ui::testing::FolderHindrance hindered(kind, w, ui);
      f.btnYesClick();
    }
    EXPECT_TRUE(f.DBG->isVisible());
    EXPECT_TRUE(f.DBN->isVisible());
    ASSERT_TRUE(f.DBG->pagedModel());
    EXPECT_EQ(f.DBG->pagedModel()->table(), shown);
    EXPECT_EQ(inputsShown(f), before);
    EXPECT_FALSE(fs::exists(dir / "OutDef.mdb"));
    EXPECT_EQ(ui.verify(), "");
  }
  f.btnYesClick();  // the folder free: the run, and its result shown
  EXPECT_TRUE(fs::exists(dir / "OutDef.mdb"));
  ASSERT_TRUE(f.DBG->pagedModel());
  EXPECT_EQ(f.DBG->pagedModel()->table(), "Defunciones");
  EXPECT_EQ(ui.verify(), "");
}

// "Resolución :" typed a character at a time: text that is not yet a number waits without a box;
// leaving the field or "Aceptar" reports it; a number sets the frame.
TEST_F(RateForm, ResolutionIsReportedWhenLeftNotWhileTyped) {
  demo();
  TfrmHltMsrRte f;
  f.show();
  ui::testing::ScriptedUi ui;
  ui.choosePickFile(w + "Def.vlx");
  f.btnNmrVlxClick();
  ui.choosePickFile(w + "Pob.vlx");
  f.btnDvdVlxClick();
  for (QListWidget* l : {f.lsbNmrFld, f.lsbDvdFld}) {
    selectAll(l);
    l->item(0)->setSelected(false);
    f.addFields(l);
  }
  f.chbSpt->click();
  const int cols = f.speCls->value();
  for (const char* typed : {"a", "ab", "abc", "-"}) f.cmbRsl->setCurrentText(typed);
  EXPECT_EQ(f.cmbRsl->currentText(), "-");
  EXPECT_EQ(f.speCls->value(), cols);  // the frame keeps its values
  EXPECT_EQ(ui.verify(), "");
  ui.expectValidation("La resolución \"-\" no es un número.");
  emit f.cmbRsl->lineEdit()->editingFinished();
  ui.expectValidation("La resolución \"-\" no es un número.");
  f.btnYesClick();
  EXPECT_FALSE(fs::exists(dir / "OutDef.mdb"));
  for (const char* typed : {"-", "-2", "2"}) f.cmbRsl->setCurrentText(typed);
  EXPECT_EQ(f.speCls->value(), 10);
  EXPECT_EQ(ui.verify(), "");
  // A resolution that reads two ways sets nothing and is reported naming both readings.
  f.cmbRsl->setCurrentText("1,500");
  EXPECT_EQ(f.speCls->value(), 10);
  ui.expectValidation("La resolución \"1,500\" puede ser 1500 con separador de miles o 1.500 con coma decimal: "
                      "escriba el número sin separador de miles (1500) o con cuatro decimales (1,5000).");
  emit f.cmbRsl->lineEdit()->editingFinished();
  EXPECT_EQ(ui.verify(), "");
}

TEST_F(Forms, ClosingInAnyOrderLeavesNoWindowBehind) {
  auto* main = new TfrmHlt;
  main->show();
  QPointer<TfrmHlt> guard(main);
  main->spbMsr->click();
  QPointer<TfrmHltMsrRte> a = main->openMeasure(main->lblFtl);
  a->close();
  QCoreApplication::processEvents();
  EXPECT_TRUE(main->isVisible());
  QPointer<TfrmHltMsrRte> b = main->openMeasure(main->lblCmlMrt);
  QPointer<TfrmHltTrn> t = main->lblTrnClick();
  main->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(guard);
  EXPECT_FALSE(b);
  EXPECT_FALSE(t);
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->isVisible()) << w->windowTitle().toStdString();
}

}  // namespace
