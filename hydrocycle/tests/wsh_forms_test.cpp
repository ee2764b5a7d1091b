// The watershed delimitation and parameters forms driven as a user would: pickers, checks,
// questions, the run and what the forms show afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>

#include "fixture.hpp"
#include "hydrocycle/HdrCcl.hpp"
#include "hydrocycle/HdrCcl_Evp.hpp"
#include "hydrocycle/HdrCcl_Prc.hpp"
#include "hydrocycle/HdrCcl_WshDlm.hpp"
#include "hydrocycle/HdrCcl_WshPrm.hpp"
#include "hydrocycle/zone_picker.hpp"
#include "platform/base/testing/folders.hpp"
#include "platform/base/testing/other_program.hpp"
#include "platform/ui/click_label.hpp"
#include "platform/ui/table_view.hpp"
#include "platform/ui/testing.hpp"
#include "platform/ui/testing/folder_hindrance.hpp"

using namespace hydrocycle;
namespace fs = std::filesystem;

namespace {

// 11 x 60 cells of 100 m falling 10 m per cell southward along column 5, 50 m per cell sideways.
float valley(int c, int r) { return float(100 + 10 * (59 - r) + 50 * std::abs(c - 5)); }

}  // namespace

class WshForms : public hctest::WorkFolder {
 protected:
  gis::Frame f = gistest::cellFrame(11, 60, 100);
  void outlets(const std::vector<std::pair<long long, int>>& idRow) {
    std::vector<gis::Feature> features;
    for (const auto& [id, row] : idRow) features.push_back({double(id), {{{f.centreX(5), f.centreY(row)}}}});
    gis::VectorDoc doc;
    doc.objectType = gis::ObjectType::Point;
    gis::writeVector(dir / "salidas.vct", gis::ObjectType::Point, features, doc);
  }
};

TEST_F(WshForms, MainFormOpensBothFormsAndTheyBringItBack) {
  TfrmCclHdr main;
  main.show();
  EXPECT_TRUE(main.imgWshDlm->isEnabled());
  EXPECT_TRUE(main.imgWshPrm->isEnabled());
  TfrmWshDlm* dlm = main.imgWshDlmClick();
  EXPECT_FALSE(main.isVisible());
  EXPECT_EQ(dlm->windowTitle(), QString::fromUtf8("Delimitación de cuencas"));
  EXPECT_TRUE(dlm->rdbWshAcm->isChecked());
  EXPECT_FALSE(dlm->edtRvr->isVisibleTo(dlm));
  dlm->rdbWshALR->click();
  EXPECT_TRUE(dlm->edtRvr->isVisibleTo(dlm));
  EXPECT_EQ(dlm->btnWshRsl->text(), ".rst");
  dlm->rdbWshAcm->click();
  EXPECT_EQ(dlm->btnWshRsl->text(), ".rgf");
  dlm->close();
  EXPECT_TRUE(main.isVisible());
  TfrmWshPrm* prm = main.imgWshPrmClick();
  EXPECT_EQ(prm->windowTitle(), QString::fromUtf8("Parámetros de cuenca"));
  EXPECT_FALSE(prm->grbCHp->isVisibleTo(prm));
  prm->close();
  EXPECT_TRUE(main.isVisible());
}

TEST_F(WshForms, DelimitationChecksAsksAndRunsStayingOpenForTheMainForm) {
  raster("mna", f, valley);
  outlets({{4, 19}, {7, 59}});
  ui::testing::ScriptedUi ui;
  QWidget caller;
  auto* form = new TfrmWshDlm(&caller);
  form->show();
  ui.expectValidation("Llenar todos los campos en blanco.");
  form->btnOkClick();
  ui.choosePickFile(w + "mna.rst");
  form->btnAltClick();
  EXPECT_EQ(form->edtAlt->text(), "mna");
  ui.choosePickFile(w + "salidas.vct");
  form->btnWshDlmClick();
  EXPECT_EQ(form->edtWshDlm->text(), "salidas");
  ui.chooseSaveFile("/elsewhere/cu.rgf");
  form->btnWshRslClick();
  EXPECT_EQ(form->edtWshRsl->text(), "cu");
  form->btnOkClick();
  EXPECT_EQ(base::readTextLines(w + "cu.rgf"), (std::vector<std::string>{"2", "cu_4", "cu_7"}));
  EXPECT_TRUE(form->isVisible());  // opened by the main form: it stays
  // The same name again: nothing is replaced unless the answer is Yes.
  fs::remove(dir / "cu_4.rst");
  ui.answerQuestion(ui::Answer::No, "Output file already exists. Overwrite?");
  form->btnOkClick();
  EXPECT_FALSE(fs::exists(dir / "cu_4.rst"));
  ui.answerQuestion(ui::Answer::Yes, "Output file already exists. Overwrite?");
  form->btnOkClick();
  EXPECT_TRUE(fs::exists(dir / "cu_4.rst"));
  // A cancelled picker empties its edit.
  ui.choosePickFile("");
  form->btnWshDlmClick();
  EXPECT_TRUE(form->edtWshDlm->text().isEmpty());
  EXPECT_TRUE(form->outlets().empty());
  form->close();
  EXPECT_EQ(ui.verify(), "");
}

// A result replaced after "Yes": the old one goes only once the run holds the working folder.
// While another program's command runs there, this run waits with the folder as it was, the old
// result included; then it replaces it.
TEST_F(WshForms, AResultToReplaceStaysWhileAnotherProgramHoldsTheFolder) {
  raster("mna", f, valley);
  outlets({{4, 19}});
  ui::testing::ScriptedUi ui;
  TfrmWshDlm form;
  form.show();
  form.rdbWshInd->click();
  ui.choosePickFile(w + "mna.rst");
  form.btnAltClick();
  ui.choosePickFile(w + "salidas.vct");
  form.btnWshDlmClick();
  ui.chooseSaveFile(w + "cuenca.rst");
  form.btnWshRslClick();
  form.btnOkClick();
  ASSERT_TRUE(fs::exists(dir / "cuenca.rst"));
  ASSERT_TRUE(fs::exists(dir / "cuenca.rdc"));
  testsupport::writeAll(dir / "cuenca.rst", "the result of the run before");

  testsupport::OtherProgram other(std::string(SUITE_BINARY_DIR) + "/tests/folder_hold_peer", {"hold", w});
  ASSERT_EQ(other.line(), "held");
  const auto before = testsupport::folderBytes(dir);  // the other program's lock file in it
  bool waited = false;
  std::vector<std::string> changedWhileWaiting;
  ui.onProgress([&](const ui::ProgressReport& step) {
    if (step.text != "Esperando a que otro programa termine en la carpeta de trabajo " + w) return;
    if (!waited) changedWhileWaiting = testsupport::folderDifferences(before, testsupport::folderBytes(dir));
    waited = true;
    other.send("");  // the other program ends
  });
  ui.answerQuestion(ui::Answer::Yes, "Output file already exists. Overwrite?");
  form.btnOkClick();
  other.send("");  // when the run never waited
  EXPECT_EQ(other.exitCode(), 0);
  EXPECT_TRUE(waited);
  EXPECT_TRUE(changedWhileWaiting.empty()) << ::testing::PrintToString(changedWhileWaiting);
  EXPECT_NE(testsupport::readAll(dir / "cuenca.rst"), "the result of the run before");
  EXPECT_EQ(gis::readRaster(dir / "cuenca.rst").frame().cols, f.cols);
  EXPECT_EQ(ui.verify(), "");
}

TEST_F(WshForms, ParametersFormOpensDelimitationAndReceivesTheResult) {
  raster("mna", f, valley);
  outlets({{4, 19}, {7, 59}});
  ui::testing::ScriptedUi ui;
  auto* prm = new TfrmWshPrm;
  prm->show();
  ui.choosePickFile(w + "mna.rst");
  prm->btnAltClick();
  EXPECT_EQ(prm->edtPhp->text(), "100");
  // A model of 7.5 m cells gives a whole increment of 8, which the run accepts.
  raster("fino", gistest::frame(4, 2, 0, 30, 0, 15), [](int c, int r) { return float(100 + c + r); });
  ui.choosePickFile(w + "fino.rst");
  prm->btnAltClick();
  EXPECT_EQ(prm->edtPhp->text(), "8");
  ui.choosePickFile(w + "mna.rst");
  prm->btnAltClick();
  prm->btnObtWshClick();
  auto* dlm = qobject_cast<TfrmWshDlm*>(QApplication::activeWindow());
  if (!dlm)
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = qobject_cast<TfrmWshDlm*>(w); d && d->isVisible()) dlm = d;
  ASSERT_NE(dlm, nullptr);
  EXPECT_EQ(dlm->windowTitle(), QString::fromUtf8("Delimitación de cuencas     "));
  EXPECT_FALSE(prm->isVisible());
  dlm->rdbWshInd->click();
  ui.choosePickFile(w + "mna.rst");
  dlm->btnAltClick();
  ui.choosePickFile(w + "salidas.vct");
  dlm->btnWshDlmClick();
  dlm->edtWshRsl->setText("cuencas");
  dlm->btnOkClick();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(prm->isVisible());
  EXPECT_EQ(prm->edtRgn->text().toStdString(), w + "cuencas.rst");
  EXPECT_EQ(prm->regionKind(), ".rst");
  EXPECT_EQ(prm->regionFile(), w + "cuencas.rst");

  // Empty outputs: a message, and "Aceptar" stays usable.
  ui.expectValidation("Llenar campos en blanco.");
  prm->btnYesClick();
  EXPECT_TRUE(prm->btnYes->isEnabled());
  prm->edtVlxOut->setText("Tmp_Wsh");
  prm->edtImgCP->setText("cauce");
  prm->edtImgCHp->setText("curva");
  ui.expectValidation("Tmp_Wsh");
  prm->btnYesClick();
  prm->edtVlxOut->setText("param");
  prm->edtPhp->setText("28.5");
  ui.expectValidation("'28.5' is not a valid integer value");
  prm->btnYesClick();
  EXPECT_FALSE(fs::exists(dir / "param.mdb"));
  prm->edtPhp->setText("100");
  prm->btnYesClick();
  EXPECT_TRUE(prm->grbCHp->isVisible());
  EXPECT_EQ(prm->cbxImgCHp->count(), 2);
  EXPECT_EQ(prm->cbxImgCHp->itemText(0), "4");
  EXPECT_FALSE(prm->imgCHp->pixmap().isNull());
  EXPECT_EQ(prm->imgCP->pixmap().size(), QSize(473, 177));
  ASSERT_NE(prm->DBGRfr->pagedModel(), nullptr);
  EXPECT_EQ(prm->DBGRfr->pagedModel()->rowCount(), 2);
  for (const char* out : {"curva_4.bmp", "curva_7.bmp", "cauce_4.bmp", "cauce_7.vct", "param.vlx"})
    EXPECT_TRUE(fs::exists(dir / out)) << out;
  // A second run asks before replacing the database.
  ui.answerQuestion(ui::Answer::Cancel, "Output file DataBase exists. Overwrite?");
  prm->btnYesClick();
  // One that never starts (its wait for the working folder given up, or the folder refused) leaves
  // the results of the run before on the form.
  for (ui::testing::Hindrance kind : ui::testing::kHindrances) {
    SCOPED_TRACE(ui::testing::hindranceName(kind));
    {
      ui::testing::FolderHindrance hindered(kind, w, ui);
      ui.answerQuestion(ui::Answer::Yes, "Output file DataBase exists. Overwrite?");
      prm->btnYes->click();
    }
    EXPECT_TRUE(prm->grbCHp->isVisible());
    EXPECT_EQ(prm->cbxImgCHp->count(), 2);
    ASSERT_NE(prm->DBGRfr->pagedModel(), nullptr);
    EXPECT_EQ(prm->DBGRfr->pagedModel()->rowCount(), 2);
    EXPECT_TRUE(prm->btnYes->isEnabled());
    EXPECT_EQ(ui.verify(), "");
  }
  // Watershed 7 chosen while its pictures cannot be read: the chooser goes back to watershed 4,
  // whose pictures it shows, rather than show 7 beside them; once the folder is free, 7's own.
  ASSERT_EQ(prm->cbxImgCHp->currentIndex(), 0);
  const QImage curve4 = prm->imgCHp->pixmap().toImage(), profile4 = prm->imgCP->pixmap().toImage();
  ASSERT_FALSE(curve4.isNull());
  for (ui::testing::Hindrance kind : ui::testing::kHindrances) {
    SCOPED_TRACE(ui::testing::hindranceName(kind));
    {
      ui::testing::FolderHindrance hindered(kind, w, ui);
      prm->cbxImgCHp->setCurrentIndex(1);
    }
    EXPECT_EQ(prm->cbxImgCHp->currentText(), "4");
    EXPECT_EQ(prm->imgCHp->pixmap().toImage(), curve4);
    EXPECT_EQ(prm->imgCP->pixmap().toImage(), profile4);
    EXPECT_EQ(ui.verify(), "");
  }
  prm->cbxImgCHp->setCurrentIndex(1);
  auto argb = [](const QImage& i) { return i.convertToFormat(QImage::Format_ARGB32); };
  EXPECT_EQ(argb(prm->imgCHp->pixmap().toImage()), argb(QImage(QString::fromStdString(w + "curva_7.bmp"))));
  EXPECT_NE(argb(prm->imgCHp->pixmap().toImage()), argb(curve4));
  prm->close();
  EXPECT_EQ(ui.verify(), "");
}

TEST_F(WshForms, PrecipitationFormReceivesTheDelimitedGroupAsItsZone) {
  raster("mna", f, valley);
  outlets({{4, 19}, {7, 59}});
  ui::testing::ScriptedUi ui;
  auto* prc = new TfrmPrc;
  prc->show();
  prc->btnObtWshClick();
  TfrmWshDlm* dlm = nullptr;
  for (QWidget* t : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<TfrmWshDlm*>(t); d && d->isVisible()) dlm = d;
  ASSERT_NE(dlm, nullptr);
  EXPECT_EQ(dlm->windowTitle(), QString::fromUtf8("Delimitación de cuencas  "));
  ui.choosePickFile(w + "mna.rst");
  dlm->btnAltClick();
  ui.choosePickFile(w + "salidas.vct");
  dlm->btnWshDlmClick();
  dlm->edtWshRsl->setText("cu");
  dlm->btnOkClick();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(prc->isVisible());
  EXPECT_EQ(prc->edtRgn->text().toStdString(), w + "cu.rgf");
  EXPECT_EQ(prc->zone().kind, ZoneKind::Group);
  EXPECT_EQ(prc->zone().name, "cu");
  EXPECT_TRUE(prc->btnRgnRgf->font().bold());
  prc->close();
  EXPECT_EQ(ui.verify(), "");
}

// The caller's code decides what it receives: the evapotranspiration form the bare name of a
// raster result, the others the full name; with code 4 the form stays open.
TEST_F(WshForms, HandBackFollowsTheCallersCode) {
  raster("mna", f, valley);
  outlets({{4, 19}, {7, 59}});
  ui::testing::ScriptedUi ui;
  struct Case {
    int blanks;
    const char* result;
    std::string expected;  // "" when nothing is handed back
  } cases[] = {{3, "ind3", "ind3"}, {5, "ind5", w + "ind5.rst"}, {4, "ind4", ""}};
  for (const Case& k : cases) {
    QWidget caller;
    std::string received;
    auto* dlm = new TfrmWshDlm(&caller, k.blanks, [&](const std::string& text, const std::string&, bool group) {
      EXPECT_FALSE(group);
      received = text;
    });
    QPointer<TfrmWshDlm> alive(dlm);
    dlm->show();
    dlm->rdbWshInd->click();
    ui.choosePickFile(w + "mna.rst");
    dlm->btnAltClick();
    ui.choosePickFile(w + "salidas.vct");
    dlm->btnWshDlmClick();
    dlm->edtWshRsl->setText(k.result);
    dlm->btnOkClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(received, k.expected) << k.blanks;
    EXPECT_EQ(alive.isNull(), !k.expected.empty()) << k.blanks;
    if (alive) delete alive.data();
  }
  EXPECT_EQ(ui.verify(), "");
}

TEST_F(WshForms, EvapotranspirationFormReceivesTheBareNameOfARasterResult) {
  raster("mna", f, valley);
  outlets({{4, 19}, {7, 59}});
  ui::testing::ScriptedUi ui;
  auto* evp = new TfrmEvp;
  evp->show();
  evp->btnObtWshClick();
  TfrmWshDlm* dlm = nullptr;
  for (QWidget* t : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<TfrmWshDlm*>(t); d && d->isVisible()) dlm = d;
  ASSERT_NE(dlm, nullptr);
  EXPECT_EQ(dlm->windowTitle(), QString::fromUtf8("Delimitación de cuencas   "));
  EXPECT_TRUE(dlm->rdbWshAcm->isEnabled());  // no zone yet: every method
  dlm->rdbWshInd->click();
  ui.choosePickFile(w + "mna.rst");
  dlm->btnAltClick();
  ui.choosePickFile(w + "salidas.vct");
  dlm->btnWshDlmClick();
  dlm->edtWshRsl->setText("ind");
  dlm->btnOkClick();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(evp->isVisible());
  EXPECT_EQ(evp->edtRgn->text(), "ind");
  EXPECT_EQ(evp->zones->zone().fullName, w + "ind.rst");
  // A raster zone now: the next delimitation offers no accumulative method.
  evp->btnObtWshClick();
  for (QWidget* t : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<TfrmWshDlm*>(t); d && d->isVisible()) dlm = d;
  EXPECT_FALSE(dlm->rdbWshAcm->isEnabled());
  EXPECT_TRUE(dlm->rdbWshInd->isChecked());
  dlm->close();
  evp->close();
  EXPECT_EQ(ui.verify(), "");
}
