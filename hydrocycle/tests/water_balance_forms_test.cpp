// The infiltration and runoff forms driven as a user would: pickers and boxes answered through
// the scripted interaction, runs made through the real engine.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <cstdlib>

#include "fixture.hpp"
#include "hydrocycle/HdrCcl.hpp"
#include "hydrocycle/HdrCcl_Inf.hpp"
#include "hydrocycle/HdrCcl_Rnf.hpp"
#include "hydrocycle/balance.hpp"
#include "hydrocycle/step_labels.hpp"
#include "hydrocycle/zones.hpp"
#include "platform/base/files.hpp"
#include "platform/base/testing/folders.hpp"
#include "platform/base/testing/other_program.hpp"
#include "platform/ui/testing.hpp"
#include "platform/ui/testing/screen_fit.hpp"

using namespace hydrocycle;
namespace fs = std::filesystem;

namespace {

const gis::Frame kFrame = gistest::cellFrame(4, 3, 100, 400000, 2100000);

// HYDROCYCLE_SCREENSHOTS=<folder> (under Xvfb) keeps a picture of a form as filled here.
void screenshot(QWidget& form, const std::string& name) {
  if (const char* folder = std::getenv("HYDROCYCLE_SCREENSHOTS")) {
    form.show();
    QCoreApplication::processEvents();
    form.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
  }
}

}  // namespace

class BalanceForms : public hctest::WorkFolder {
 protected:
  void SetUp() override {
    TfrmInf::paths() = {};
    TfrmRnf::paths() = {};
    raster("zona", kFrame, [](int, int r) { return r == 0 ? 0.f : 1.f; });
    raster("ke", kFrame, [](int, int) { return 0.5f; });
    std::vector<std::string> ps, es, is;
    for (int m = 0; m < 12; ++m) {
      const std::string k = std::to_string(m);
      raster("p" + k, kFrame, [m](int, int) { return float(100 + m); });
      raster("e" + k, kFrame, [](int, int) { return 20.f; });
      raster("i" + k, kFrame, [](int, int) { return 30.f; });
      ps.push_back("p" + k);
      es.push_back("e" + k);
      is.push_back("i" + k);
    }
    list("lluvia", ps);
    list("etp", es);
    list("infil", is);
  }
  void list(const std::string& name, const std::vector<std::string>& steps) {
    std::vector<std::string> lines{std::to_string(steps.size())};
    lines.insert(lines.end(), steps.begin(), steps.end());
    base::writeTextLines(dir / (name + ".ts"), lines);
  }
  static bool bold(const QPushButton* b) { return b->font().bold(); }
};

TEST_F(BalanceForms, MainFormOpensBothAndTakesThemBack) {
  TfrmCclHdr main;
  main.show();
  TfrmInf* inf = main.lblInfClick();
  EXPECT_FALSE(main.isVisible());
  EXPECT_EQ(inf->windowTitle(), QString::fromUtf8("Infiltración"));
  EXPECT_EQ(inf->pos(), QPoint(0, 78));
  inf->btnClsClick();
  EXPECT_TRUE(main.isVisible());
  TfrmRnf* rnf = main.lblRnfClick();
  EXPECT_EQ(rnf->windowTitle(), QString::fromUtf8("Escurrimiento"));
  EXPECT_FALSE(main.isVisible());
  rnf->bttClsClick();
  EXPECT_TRUE(main.isVisible());
}

TEST_F(BalanceForms, InfiltrationStartsAsDesignedAndFitsTheScreen) {
  TfrmInf form;
  EXPECT_FALSE(form.edtEvp->isEnabled());
  EXPECT_FALSE(form.btnEvpRst->isEnabled());
  EXPECT_FALSE(form.btnEvpRgf->isEnabled());
  EXPECT_FALSE(form.chbKe->isChecked());
  EXPECT_TRUE(form.edtMna->isReadOnly());
  ui::testing::expectFitsSmallScreen(form, "TfrmInf");
  EXPECT_FALSE(form.lsbPrc->isVisible());
  EXPECT_FALSE(form.grbPrf->isVisible());
  EXPECT_FALSE(form.EdtKeInp->isVisible());
  EXPECT_EQ(form.grbPrf->labels(), stepLabels(StepMode::Monthly));
  const QSize before = form.size();

  ui::testing::ScriptedUi ui;
  ui.choosePickFile(w + "lluvia.ts");
  form.btnPrcRgfClick();
  EXPECT_EQ(ui.shown(ui::Kind::PickFile).back().caption, "7");
  EXPECT_EQ(form.edtPrc->text(), "lluvia");
  EXPECT_EQ(form.lsbPrc->count(), 12);
  EXPECT_EQ(form.lsbPrc->item(0)->text(), "p0");
  EXPECT_TRUE(form.lsbPrc->isVisible());
  EXPECT_TRUE(form.grbPrf->isVisible());
  EXPECT_TRUE(form.btnEvpRgf->isEnabled());
  EXPECT_FALSE(form.btnEvpRst->isEnabled());
  EXPECT_TRUE(bold(form.btnPrcRgf));
  EXPECT_FALSE(bold(form.btnPrcRst));
  // What a pick shows takes the space kept for it.
  EXPECT_EQ(form.size(), before);
  ui::testing::expectFitsSmallScreen(form, "TfrmInf with a series");

  form.chbKe->setChecked(true);
  form.chbKeClick();
  EXPECT_TRUE(form.EdtKeInp->isVisible());
  // Picked only, as every input of the form: the run reads the raster its picker chose.
  EXPECT_TRUE(form.EdtKeInp->isReadOnly());
  EXPECT_FALSE(form.edtMna->isEnabled());
  EXPECT_FALSE(form.btnCSuVct->isEnabled());
  EXPECT_FALSE(form.edtKe->isVisible());
  form.chbKe->setChecked(false);
  form.chbKeClick();
  EXPECT_TRUE(form.edtMna->isEnabled());
  EXPECT_TRUE(form.edtKe->isVisible());
  screenshot(form, "TfrmInf");
}

TEST_F(BalanceForms, StepLabelsOfBothForms) {
  StepLabelBox inf(nullptr, false), rnf(nullptr, true);
  for (StepLabelBox* box : {&inf, &rnf}) {
    box->rdbAnl->setChecked(true);
    box->rdbAnlClick();
    ASSERT_EQ(box->labels().size(), 30u);
    EXPECT_EQ(box->labels().front(), "1971");
    EXPECT_EQ(box->labels().back(), "2000");
    box->cbxIni->setCurrentText("1995");
    box->cbxIniChange();
    EXPECT_EQ(box->labels(), (std::vector<std::string>{"1995", "1996", "1997", "1998", "1999", "2000"}));
    // A final year before the initial one: one row, its old label kept.
    box->cbxFnl->setCurrentText("1990");
    box->cbxFnlChange();
    EXPECT_EQ(box->labels(), (std::vector<std::string>{"1995"}));
    box->rdbMnl->setChecked(true);
    box->rdbMnlClick();
    EXPECT_FALSE(box->cbxIni->isVisible() && box->isVisible());
    EXPECT_EQ(box->cbxFnl->count(), 50);
    EXPECT_EQ(box->cbxFnl->currentText(), "1");
    box->cbxFnl->setCurrentText("3");
    box->cbxFnlChange();
    EXPECT_EQ(box->labels(), (std::vector<std::string>{"", "", ""}));
    box->selectMonthly();
    EXPECT_EQ(box->labels().size(), 12u);
  }
  // "Manual" empties the row in the infiltration form and keeps it in the runoff form.
  inf.rdbMnl->setChecked(true);
  inf.rdbMnlClick();
  EXPECT_EQ(inf.labels(), (std::vector<std::string>{""}));
  rnf.rdbMnl->setChecked(true);
  rnf.rdbMnlClick();
  EXPECT_EQ(rnf.labels(), (std::vector<std::string>{"Ene"}));
}

TEST_F(BalanceForms, InfiltrationRefusesWhatCannotRun) {
  ui::testing::ScriptedUi ui;
  TfrmInf form;
  ui.expectValidation("Llenar campos en blanco.");
  form.btnOkClick();

  ui.choosePickFile(w + "lluvia.ts").choosePickFile(w + "zona.rst");
  form.btnPrcRgfClick();
  form.btnRgnRstClick();
  form.edtMdbOut->setText("balance");
  form.edtVlxOut->setText("Inf");
  // A ready coefficient raster is required once the box is ticked.
  form.chbKe->setChecked(true);
  form.chbKeClick();
  ui.choosePickFile(w + "etp.ts");
  form.btnEvpRgfClick();
  ui.expectValidation("Llenar campos en blanco.");
  form.btnOkClick();

  ui.choosePickFile(w + "ke.rst");
  form.btnKeInpClick();
  // Annual labels (30) for 12 steps.
  form.grbPrf->rdbAnl->setChecked(true);
  form.grbPrf->rdbAnlClick();
  ui.expectValidation("Los nombres de los archivos de Salida no son iguales.");
  form.btnOkClick();
  form.grbPrf->selectMonthly();

  // The evapotranspiration picked through its raster picker while the precipitation is a series.
  ui.choosePickFile(w + "etp.ts");
  form.btnEvpRstClick();
  EXPECT_EQ(ui.shown(ui::Kind::PickFile).back().caption, "7");
  ui.expectValidation("Los archivos de Precipitación y Evapotranspiración no son iguales.");
  form.btnOkClick();
  EXPECT_FALSE(fs::exists(dir / "balance.mdb"));
  EXPECT_EQ(ui.verify(), "");
}

TEST_F(BalanceForms, InfiltrationSeriesRunFromTheForm) {
  { db::Database d = db::create(dir / "balance.mdb"); }
  ui::testing::ScriptedUi ui;
  TfrmInf form;
  ui.choosePickFile(w + "lluvia.ts").choosePickFile(w + "etp.ts").choosePickFile(w + "zona.rst").choosePickFile(w + "ke.rst");
  form.btnPrcRgfClick();
  form.btnEvpRgfClick();
  form.btnRgnRstClick();
  form.chbKe->setChecked(true);
  form.chbKeClick();
  form.btnKeInpClick();
  form.edtMdbOut->setText("balance.mdb");
  form.edtVlxOut->setText("Inf");
  // Only "Yes" goes on.
  ui.answerQuestion(ui::Answer::No, "Output file DataBase exists. Overwrite?");
  form.btnOkClick();
  EXPECT_FALSE(fs::exists(dir / "Inf_Ene.rst"));

  bool disabledWhileRunning = true;
  ui.onProgress([&](const ui::ProgressReport&) { disabledWhileRunning = disabledWhileRunning && !form.btnOk->isEnabled(); });
  ui.answerQuestion(ui::Answer::Yes, "Output file DataBase exists. Overwrite?");
  form.btnOkClick();
  EXPECT_EQ(ui.verify(), "");
  EXPECT_TRUE(disabledWhileRunning);
  EXPECT_TRUE(form.btnOk->isEnabled());
  EXPECT_GE(ui.progressReports().size(), 12u);
  // P - P x 0.5 in each month: 50 + m / 2.
  const gis::Raster dic = gis::readRaster(dir / "Inf_Dic.rst");
  EXPECT_NEAR(dic.at(1, 1), 55.5, 1e-4);
  EXPECT_TRUE(fs::exists(dir / "Inf_Total.rst"));
  EXPECT_EQ(base::readTextLines(dir / "Inf.ts").size(), 13u);
  EXPECT_EQ(columns("balance.mdb", "Inf").size(), 14u);
  EXPECT_TRUE(fs::exists(dir / "Inf.vlx"));
}

TEST_F(BalanceForms, RunoffPickersAndRun) {
  ui::testing::ScriptedUi ui;
  TfrmRnf form;
  EXPECT_FALSE(form.btnEvpRst->isEnabled());
  EXPECT_FALSE(form.btnInfRgf->isEnabled());
  EXPECT_EQ(form.cmbMthRnf->count(), 1);
  EXPECT_EQ(form.cmbMthRnf->currentText(), "Balance");
  ui::testing::expectFitsSmallScreen(form, "TfrmRnf");
  EXPECT_FALSE(form.grbPrf->isVisible());
  const QSize before = form.size();

  ui.choosePickFile(w + "p0.rst");
  form.btnPrcRstClick();
  EXPECT_TRUE(form.btnEvpRst->isEnabled());
  EXPECT_TRUE(form.btnInfRst->isEnabled());
  EXPECT_FALSE(form.btnEvpRgf->isEnabled());
  EXPECT_FALSE(form.lsbPrc->isVisible());

  ui.choosePickFile(w + "lluvia.ts").choosePickFile(w + "etp.ts").choosePickFile(w + "infil.ts").choosePickFile(w + "zona.rst");
  form.btnPrcRgfClick();
  EXPECT_FALSE(form.btnEvpRst->isEnabled());
  EXPECT_TRUE(form.btnEvpRgf->isEnabled());
  EXPECT_TRUE(form.grbPrf->isVisible());
  EXPECT_TRUE(form.lsbInf->isVisible());
  EXPECT_EQ(form.size(), before);
  form.btnEvpRgfClick();
  form.btnInfRgfClick();
  form.btnRgnClick();
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(ui.shown(ui::Kind::PickFile)[i].caption, "7");
  EXPECT_EQ(form.lsbInf->count(), 12);
  EXPECT_TRUE(bold(form.btnInfRgf));
  form.edtMdbOut->setText("balance");
  form.edtVlxOut->setText("Esc");
  screenshot(form, "TfrmRnf");

  // Two labels for twelve steps.
  form.grbPrf->rdbMnl->setChecked(true);
  form.grbPrf->rdbMnlClick();
  form.grbPrf->cbxFnl->setCurrentText("2");
  form.grbPrf->cbxFnlChange();
  ui.expectValidation("Los nombres de los archivos de Salida no son iguales.");
  form.bttOkClick();
  form.grbPrf->selectMonthly();
  form.bttOkClick();
  EXPECT_EQ(ui.verify(), "");
  // 100 + m - 20 - 30 in every cell; the total 12 x 50 + 66.
  EXPECT_NEAR(gis::readRaster(dir / "Esc_Feb.rst").at(2, 2), 51, 1e-4);
  EXPECT_NEAR(gis::readRaster(dir / "Esc_Total.rst").at(2, 2), 666, 1e-3);
  const auto table = rows("balance.mdb", "Esc");
  ASSERT_EQ(table.size(), 1u);
  EXPECT_NEAR(*table[0][13].number(), 666, 1e-9);
}

// Both forms take the first zone of the zone raster: a raster of several zones is named, with
// the zone used, before the run; the run then goes on as before.
TEST_F(BalanceForms, SeveralZonesAreNamedBeforeTheRun) {
  raster("zonas", kFrame, [](int c, int r) { return r == 0 ? 0.f : c < 2 ? 4.f : c == 2 ? 6.f : 9.f; });
  ui::testing::ScriptedUi ui;
  TfrmRnf form;
  ui.choosePickFile(w + "p0.rst").choosePickFile(w + "e0.rst").choosePickFile(w + "i0.rst").choosePickFile(w + "zonas.rst");
  form.btnPrcRstClick();
  form.btnEvpRstClick();
  form.btnInfRstClick();
  form.btnRgnClick();
  form.edtMdbOut->setText("balance");
  form.edtVlxOut->setText("Esc");
  ui.expectMessage("La zona de estudio zonas tiene 3 zonas: el cálculo usa solo la zona 4");
  form.bttOkClick();
  EXPECT_EQ(ui.verify(), "");
  EXPECT_TRUE(fs::exists(dir / "Esc.rst"));
  EXPECT_FALSE(fs::exists(dir / "~$~ZnsCnt.avl"));

  TfrmInf inf;
  ui.choosePickFile(w + "p0.rst").choosePickFile(w + "e0.rst").choosePickFile(w + "zonas.rst").choosePickFile(w + "ke.rst");
  inf.btnPrcRstClick();
  inf.btnEvpRstClick();
  inf.btnRgnRstClick();
  inf.chbKe->setChecked(true);
  inf.chbKeClick();
  inf.btnKeInpClick();
  inf.edtMdbOut->setText("balance2");
  inf.edtVlxOut->setText("Inf");
  ui.expectMessage("tiene 3 zonas");
  inf.btnOkClick();
  EXPECT_EQ(ui.verify(), "");
  EXPECT_TRUE(fs::exists(dir / "Inf.rst"));
}

// The zones are counted before the run, outside its hold of the working folder: from the raster
// where it lies, writing nothing. So the count neither waits for another program's command in the
// folder nor touches a file there (another window's temporary of the name a count once used stays
// as it was). The zones, by construction: 4, 6 and 9 over a background; -2 and 5 without one; one.
TEST_F(BalanceForms, TheZoneCountBeforeTheRunLeavesTheFolderAlone) {
  raster("zonas", kFrame, [](int c, int r) { return r == 0 ? 0.f : c < 2 ? 4.f : c == 2 ? 6.f : 9.f; });
  raster("sinfondo", kFrame, [](int c, int) { return c < 2 ? -2.f : 5.f; });
  testsupport::writeAll(dir / "~$~ZnsCnt.avl", "7 7\r\n");
  testsupport::OtherProgram other(std::string(SUITE_BINARY_DIR) + "/tests/folder_hold_peer", {"hold", w});
  ASSERT_EQ(other.line(), "held");
  const auto before = testsupport::folderBytes(dir);  // the other program's lock file in it
  ui::testing::ScriptedUi ui;
  bool waited = false;
  ui.onProgress([&](const ui::ProgressReport& step) {
    if (step.text.rfind("Esperando", 0) != 0) return;
    waited = true;
    other.send("");  // the other program ends, so that a count that waits does not wait for ever
  });
  const std::string tail = " (la primera); las demás quedan fuera. Para toda el área use un raster de una sola zona.";
  EXPECT_EQ(firstZoneNotice(w + "zonas.rst"),
            "La zona de estudio zonas tiene 3 zonas: el cálculo usa solo la zona 4" + tail);
  EXPECT_EQ(firstZoneNotice(w + "sinfondo.rst"),
            "La zona de estudio sinfondo tiene 2 zonas: el cálculo usa solo la zona -2" + tail);
  EXPECT_EQ(firstZoneNotice(w + "zona.rst"), "");
  EXPECT_FALSE(waited);
  const std::vector<std::string> diff = testsupport::folderDifferences(before, testsupport::folderBytes(dir));
  EXPECT_TRUE(diff.empty()) << ::testing::PrintToString(diff);
  other.send("");
  EXPECT_EQ(other.exitCode(), 0);
  EXPECT_EQ(ui.verify(), "");
}

TEST_F(BalanceForms, PathsOutliveTheFormAndControlsStartFresh) {
  ui::testing::ScriptedUi ui;
  {
    TfrmRnf form;
    ui.choosePickFile(w + "zona.rst");
    form.btnRgnClick();
  }
  EXPECT_EQ(TfrmRnf::paths().zone, w + "zona.rst");
  TfrmRnf again;
  EXPECT_TRUE(again.edtRgn->text().isEmpty());
  // A cancelled picker changes nothing.
  ui.choosePickFile("");
  again.btnRgnClick();
  EXPECT_EQ(TfrmRnf::paths().zone, w + "zona.rst");
}

// A double-click on an input edit opens the picker of the kind the precipitation allows.
TEST_F(BalanceForms, DoubleClickOnAnInputPicksTheAllowedKind) {
  ui::testing::ScriptedUi ui;
  TfrmRnf form;
  EXPECT_EQ(form.grbPrf->labels(), (std::vector<std::string>{""}));
  ui.choosePickFile(w + "lluvia.ts").choosePickFile(w + "etp.ts");
  form.btnPrcRgfClick();
  QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(form.edtEvp, &click);
  EXPECT_EQ(TfrmRnf::paths().evapotranspiration.kind, ".ts");
  EXPECT_EQ(form.lsbEvp->count(), 12);
  EXPECT_EQ(ui.verify(), "");
}
