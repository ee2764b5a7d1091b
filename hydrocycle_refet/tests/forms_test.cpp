// The second build's hub and its own forms, driven as a user would: the hub's openers, the
// evapotranspiration form's checks and run, the time-series set-up and "P x Ce".
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include <gdal_priv.h>

#include "hydrocycle/HdrCcl_Prc.hpp"
#include "hydrocycle/rnf_command.hpp"
#include "hydrocycle_refet/CclClmRst.hpp"
#include "hydrocycle_refet/CclEvp.hpp"
#include "hydrocycle_refet/CclRnf.hpp"
#include "hydrocycle_refet/WtrCcl.hpp"
#include "hydrocycle_refet/refet.hpp"
#include "hydrocycle_refet/series.hpp"
#include "platform/base/files.hpp"
#include "platform/base/testing/folders.hpp"
#include "platform/base/testing/tempdir.hpp"
#include "platform/db/database.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/testing/gis_testing.hpp"
#include "platform/gis/vector.hpp"
#include "platform/ui/testing.hpp"
#include "platform/ui/testing/screen_fit.hpp"

namespace {

namespace fs = std::filesystem;
using namespace refet;

// Fixture shared by every test here. Each test gets a fresh temporary folder, and the engine
// folders are built on it, so the forms and runs use it as their working folder. dir_ is declared
// before folders_, so it is constructed first and its folder already exists when folders_ receives
// it.
class SecondBuild : public ::testing::Test {
 protected:
  void SetUp() override {}
  // The working folder as a string. Tests append bare file names straight to it, as in w() +
  // "tmd.rst", so the paths they build depend on how this string ends.
  std::string w() const { return dir_.folder(); }
  // Writes a raster of real cells on frame f. Every call passes as many values as the frame has
  // cells: a 2x2 frame takes 4, a 100x80 frame takes 8000, a 3x2 frame takes 6.
  void put(const fs::path& file, const gis::Frame& f, std::vector<float> cells) {
    gis::writeRaster(file, f, gis::DataType::Real, cells);
  }
  // Owns the temporary folder for the test's lifetime. folders_ below depends on it.
  testsupport::TempDir dir_;
  gistest::EngineFolders folders_{dir_.folder()};
};

// Drives the hub as a user would: its fixed layout, each of its eleven openers, the three
// preprocessing items and the help button. Each form opened from it must hide the hub, and the hub
// must reappear when that form closes.
TEST_F(SecondBuild, HubOpensEachFormWithItsCaptionAndComesBack) {
  TfrmWtrCcl hub;
  hub.show();
  // The hub's size, title, button geometries and the three preprocessing items are checked
  // exactly, so any layout change to the hub shows up here.
  EXPECT_EQ(hub.size(), QSize(474, 417));
  EXPECT_EQ(hub.windowTitle(), QString::fromUtf8("Ciclo hidrológico (30 jun 2010)"));
  EXPECT_EQ(hub.btnPrcPnt->geometry(), QRect(144, 33, 18, 18));
  EXPECT_EQ(hub.btnHdrMdl->geometry(), QRect(24, 196, 31, 21));
  EXPECT_EQ(hub.cmbGpr->count(), 3);

  // Pairs a hub member function with the caption its form must carry. Each opener returns the form
  // it opened, which lets the loop below treat all eleven openers alike through a pointer to
  // member.
  struct Opener {
    QWidget* (TfrmWtrCcl::*open)();
    const char* caption;
  };
  const Opener openers[] = {
      {&TfrmWtrCcl::btnPrcPntClick, "Precipitación"},
      {&TfrmWtrCcl::btnClmPntClick, "Datos climatológicos"},
      {&TfrmWtrCcl::btnPrcRstClick, "Ajuste de serie temporal de precipitación"},
      {&TfrmWtrCcl::btnClmRstClick, "Ajuste de serie temporal"},
      {&TfrmWtrCcl::btnEvpClick, "Evapotranspiración de referencia"},
      {&TfrmWtrCcl::lblRnfClick, "Escurrimiento"},
      {&TfrmWtrCcl::lblInfClick, "Infiltración"},
      {&TfrmWtrCcl::btnHdrMdlClick, "Modelink"},
      {&TfrmWtrCcl::imgEHdClick, "Estaciones Hidrométricas"},
      {&TfrmWtrCcl::imgWshDlmClick, "Delimitación de cuencas"},
      {&TfrmWtrCcl::imgWshPrmClick, "Parámetros de cuenca"},
  };
  // For every opener: the hub hides, the new form shows with its caption, closing the form
  // destroys it, and the hub shows again at (0, 70).
  for (const Opener& o : openers) {
    QWidget* first = (hub.*o.open)();
    ASSERT_NE(first, nullptr) << o.caption;
    EXPECT_FALSE(hub.isVisible()) << o.caption;
    EXPECT_TRUE(first->isVisible()) << o.caption;
    EXPECT_EQ(first->windowTitle(), QString::fromUtf8(o.caption));
    // QPointer becomes null once the widget is destroyed. This is how the check below sees that
    // the form was released and not merely hidden.
    QPointer<QWidget> closed = first;
    first->close();
    // Flushing DeferredDelete runs any pending deleteLater. Without this flush the released form
    // would still exist, and the isNull check would fail even though the release had been
    // scheduled.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull()) << o.caption << ": the form is released when it closes";
    EXPECT_TRUE(hub.isVisible()) << o.caption;
    EXPECT_EQ(hub.pos(), QPoint(0, 70));
    // Each click makes a new instance.
    QWidget* second = (hub.*o.open)();
    EXPECT_NE(second, nullptr);
    second->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The two climate-variable openers set this build's texts.
  auto* prc = static_cast<hydrocycle::TfrmPrc*>(hub.btnPrcPntClick());
  EXPECT_EQ(prc->lblSlc->text(), QString::fromUtf8("Campos de precipitación :"));
  prc->close();
  auto* clm = static_cast<hydrocycle::TfrmPrc*>(hub.btnClmPntClick());
  EXPECT_EQ(clm->lblSlc->text(), QString::fromUtf8("Campos de la variable :"));
  EXPECT_EQ(clm->lblVlxOut->text(), QString::fromUtf8("Variable climatológica:"));
  EXPECT_TRUE(clm->rdbRgs->isVisible());
  clm->close();
  // Item 0 of the preprocessing list opens the climate-station preparation as a main form's call.
  hub.cmbGpr->setCurrentIndex(0);
  EXPECT_TRUE(hub.btnGpr->isEnabled());
  QWidget* stations = hub.btnGprClick();
  ASSERT_NE(stations, nullptr);
  EXPECT_EQ(stations->windowTitle(), QString::fromUtf8("Preparar datos de estaciones climatológicas "));
  EXPECT_FALSE(hub.isVisible());
  stations->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(hub.isVisible());
  EXPECT_EQ(hub.pos(), QPoint(0, 70));
  // Item 2 of the preprocessing list opens the table-to-points form.
  hub.cmbGpr->setCurrentIndex(2);
  QWidget* points = hub.btnGprClick();
  ASSERT_NE(points, nullptr);
  EXPECT_FALSE(hub.isVisible());
  points->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(hub.isVisible());
  // Item 1 opens the CEQUEAU form as the altitude and stations adjustment.
  hub.cmbGpr->setCurrentIndex(1);
  ASSERT_TRUE(hub.btnGpr->isEnabled());
  QWidget* adjust = hub.btnGprClick();
  ASSERT_NE(adjust, nullptr);
  EXPECT_EQ(adjust->windowTitle(), QString::fromUtf8("Ajuste de altitud y estaciones en red"));
  EXPECT_FALSE(hub.isVisible());
  adjust->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(hub.isVisible());
  // "?" and the captions do nothing.
  hub.btnHlp->click();
  EXPECT_TRUE(hub.isVisible());
}

// The hub is created on the heap with WA_DeleteOnClose, so closing it and flushing deferred
// deletes destroys it while the evapotranspiration form it opened stays open. The form must then
// close and be destroyed without touching the destroyed hub.
TEST_F(SecondBuild, ClosingTheHubWhileAFormIsOpenLeavesNothingBehind) {
  QPointer<QWidget> form;
  {
    auto* hub = new TfrmWtrCcl();
    hub->setAttribute(Qt::WA_DeleteOnClose);
    hub->show();
    form = hub->btnEvpClick();
    hub->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // The form outlives the hub and closes without reaching for it.
  ASSERT_FALSE(form.isNull());
  form->close();
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());
}

// Every form of this build is measured against the small screen. The evapotranspiration form is
// measured a second time after the minimum, maximum and mask boxes are checked, since those boxes
// show more inputs and make the form larger.
TEST_F(SecondBuild, EveryFormFitsTheSmallScreen) {
  TfrmWtrCcl hub;
  ui::testing::expectFitsSmallScreen(hub, "hub");
  TfrmCclEvp evp;
  ui::testing::expectFitsSmallScreen(evp, "evapotranspiration");
  evp.chbTmn->click();
  evp.chbTmx->click();
  evp.chbMsk->click();
  ui::testing::expectFitsSmallScreen(evp, "evapotranspiration with every input");
  TfrmCclClmRst rst;
  ui::testing::expectFitsSmallScreen(rst, "time series");
  TfrmCclRnf rnf;
  ui::testing::expectFitsSmallScreen(rnf, "runoff");
}

using RefEtForm = SecondBuild;

// FAO is the default method and shows the FAO and elevation groups. Accept stays disabled until
// every raster the chosen method reads has been picked.
TEST_F(RefEtForm, MethodsShowTheirInputsAndAcceptNeedsWhatTheyRead) {
  TfrmCclEvp form;
  form.show();
  EXPECT_EQ(form.cmbETo->currentText(), QString::fromUtf8(kFao));
  EXPECT_TRUE(form.grbFAO->isVisible());
  EXPECT_TRUE(form.grbDEM->isVisible());
  EXPECT_FALSE(form.grbPrc->isVisible());
  EXPECT_FALSE(form.edtTmn->isVisible());
  EXPECT_FALSE(form.btnYes->isEnabled());
  EXPECT_EQ(form.cmbTpr->count(), 3);
  EXPECT_FALSE(form.cmbTpr->isEditable());

  // Four 2x2 rasters with one-metre cells and values 1 to 4. Only their existence matters, because
  // this test never presses accept.
  const gis::Frame f = gistest::cellFrame(2, 2, 1);
  for (const char* n : {"tmd.rst", "tmn.rst", "tmx.rst", "dem.rst"}) put(dir_.path() / n, f, {1, 2, 3, 4});
  // Each choosePickFile queues the answer for the next file chooser, so it must come before the
  // click that opens the chooser. The clicks consume the queued answers in order.
  ui::testing::ScriptedUi ui;
  ui.choosePickFile(w() + "tmd.rst");
  form.btnTmd->click();
  // A pick puts the bare name in the edit and shows the extension as the picker's caption.
  EXPECT_EQ(form.edtTmd->text(), "tmd");
  EXPECT_EQ(form.btnTmd->text(), ".rst");
  form.edtOut->setText("eto");
  ui.choosePickFile(w() + "dem.rst");
  form.btnDEM->click();
  EXPECT_EQ(form.btnDEM->text(), ".rst");  // this picker keeps its caption
  // FAO reads the minimum and maximum: not enough yet.
  EXPECT_FALSE(form.btnYes->isEnabled());
  // Checking minimum and maximum makes their edits appear. Only after both are picked is accept
  // enabled, matching what FAO reads.
  form.chbTmn->click();
  form.chbTmx->click();
  EXPECT_TRUE(form.edtTmn->isVisible());
  ui.choosePickFile(w() + "tmn.rst");
  form.btnTmn->click();
  ui.choosePickFile(w() + "tmx.rst");
  form.btnTmx->click();
  EXPECT_TRUE(form.btnYes->isEnabled());
  // Unchecking "media" empties its edit and resets its button: "Aceptar" waits for a new pick.
  form.chbTmd->click();
  EXPECT_TRUE(form.edtTmd->text().isEmpty());
  EXPECT_EQ(form.btnTmd->text(), "...");
  EXPECT_FALSE(form.btnYes->isEnabled());
  // A cancelled chooser empties the edit and the stored name.
  form.chbTmd->click();
  ui.choosePickFile("");
  form.btnTmd->click();
  EXPECT_TRUE(form.stored().tmd.empty());
  // Turc: the precipitation replaces the elevation model.
  form.cmbETo->setCurrentText(QString::fromUtf8(kTurc));
  EXPECT_FALSE(form.grbFAO->isVisible());
  EXPECT_FALSE(form.grbDEM->isVisible());
  EXPECT_TRUE(form.grbPrc->isVisible());
  form.cmbETo->setCurrentText(QString::fromUtf8(kThornthwaite));
  EXPECT_FALSE(form.grbDEM->isVisible());
  EXPECT_FALSE(form.grbPrc->isVisible());
}

// A full accept on a geographic 2x2 frame. Temperatures are given in tenths of a degree with the
// "C*10" unit, and the run must match a direct run on the degree rasters that the conversion
// wrote.
TEST_F(RefEtForm, AcceptRunsTheChainAndShowsTheResult) {
  const gis::Frame f = [] {
    gis::Frame g = gistest::frame(2, 2, -70, -68, -20, -16);
    g.refSystem = "latlong";
    g.refUnits = "deg";
    return g;
  }();
  const fs::path in = dir_.path() / "clima";
  fs::create_directories(in);
  // In tenths, 250 is 25.0 degrees. The minimum and maximum follow the same scale, so 180 and 320
  // bound the 250 of the first cell.
  put(in / "tmd.rst", f, {250, 200, 150, 100});  // tenths of a degree
  put(in / "tmn.rst", f, {180, 120, 60, 20});
  put(in / "tmx.rst", f, {320, 280, 240, 180});
  put(in / "dem.rst", f, {300, 1200, 2500, 3800});
  TfrmCclEvp form;
  form.show();
  ui::testing::ScriptedUi ui;
  form.chbTmn->click();
  form.chbTmx->click();
  for (auto [button, name] : {std::pair{form.btnTmd, "tmd"}, std::pair{form.btnTmn, "tmn"},
                              std::pair{form.btnTmx, "tmx"}, std::pair{form.btnDEM, "dem"}}) {
    ui.choosePickFile((in / (std::string(name) + ".rst")).string());
    button->click();
  }
  // This unit choice makes the run convert each temperature raster first. The converted copies are
  // written beside the inputs as "<name>~C~.rst".
  form.cmbTpr->setCurrentText("C*10");
  form.edtOut->setText("eto");
  ASSERT_TRUE(form.btnYes->isEnabled());
  form.btnYes->click();
  // verify returns an empty string when every scripted answer was consumed and nothing unscripted
  // was shown.
  EXPECT_EQ(ui.verify(), "");
  ASSERT_TRUE(fs::exists(dir_.path() / "eto.rst"));
  // The same request run on rasters already in degrees gives the same result.
  RefEtRequest direct = form.request();
  EXPECT_EQ(direct.unit, TemperatureUnit::CelsiusTimes10);
  direct.unit = TemperatureUnit::Celsius;
  direct.tmd = (in / "tmd~C~.rst").string();
  direct.tmn = (in / "tmn~C~.rst").string();
  direct.tmx = (in / "tmx~C~.rst").string();
  direct.out = "eto2";
  referenceEt(direct);
  EXPECT_EQ(base::readFileBytes(dir_.path() / "eto.rst"), base::readFileBytes(dir_.path() / "eto2.rst"));
  EXPECT_FALSE(ui.progressReports().empty());
  // The temporaries are gone, the converted rasters stay.
  EXPECT_FALSE(fs::exists(dir_.path() / "~$~Ra.rst"));
  EXPECT_TRUE(fs::exists(in / "tmd~C~.rst"));
  EXPECT_TRUE(form.btnYes->isEnabled());
}

// Hargreaves can be chosen and its inputs filled, but accept only reports that the method is
// unavailable. No output raster is created.
TEST_F(RefEtForm, MethodsWithoutComputationSaySoAndWriteNothing) {
  const gis::Frame f = gistest::cellFrame(2, 2, 1);
  for (const char* n : {"tmd.rst", "dem.rst"}) put(dir_.path() / n, f, {1, 2, 3, 4});
  TfrmCclEvp form;
  form.show();
  form.cmbETo->setCurrentText(QString::fromUtf8(kHargreaves));
  ui::testing::ScriptedUi ui;
  ui.choosePickFile(w() + "tmd.rst");
  form.btnTmd->click();
  ui.choosePickFile(w() + "dem.rst");
  form.btnDEM->click();
  form.edtOut->setText("eto");
  ASSERT_TRUE(form.btnYes->isEnabled());
  ui.expectValidation("Método no disponible en esta versión.");
  form.btnYes->click();
  EXPECT_FALSE(fs::exists(dir_.path() / "eto.rst"));
}

using TimeSeriesSetup = SecondBuild;

// Picking a raster group writes "<group>.tsf" beside it, using the form's month and year spins.
// The group's first line is its member count, and twelve member names follow.
TEST_F(TimeSeriesSetup, PickingAGroupWritesItsTsf) {
  const fs::path datos = dir_.path() / "datos";
  fs::create_directories(datos);
  base::writeTextLines(datos / "lluvia.rgf", {"12", "ene", "feb", "mar", "abr", "may", "jun", "jul", "ago", "sep",
                                              "oct", "nov", "dic"});
  TfrmCclClmRst form;
  form.show();
  ui::testing::ScriptedUi ui;
  ui.choosePickFile((datos / "lluvia.rgf").string());
  // The first raster is not found: its resolved name is shown all the same.
  ui.expectMessage("ene.rst");
  form.btnInpRgf->click();
  EXPECT_EQ(form.edtInpRgf->text(), "lluvia");
  const std::string bytes = base::readFileBytes(datos / "lluvia.tsf");
  const std::vector<std::string> lines = base::splitLines(bytes);
  ASSERT_EQ(lines.size(), 38u);
  EXPECT_NE(bytes.find("\r\n"), std::string::npos);
  EXPECT_EQ(lines[0], "Version     : IDRISI Time Series A.2");
  EXPECT_EQ(lines[6], "Start Date  : 1/01/2000");
  EXPECT_EQ(lines[8], "End Date    : 10/12/2010");
  EXPECT_EQ(lines[13], "Start Posn  : 1");
  // Each DoY is the middle of its month: January gives 31 / 2 = 15.5, and December gives the 334
  // days before it plus 15.5 = 349.5.
  EXPECT_EQ(lines[14], "DoY   1     : 15.5");
  EXPECT_EQ(lines[25], "DoY  12     : 349.5");
  EXPECT_EQ(lines[26], "Caption   1 : Jan");
  EXPECT_EQ(lines[37], "Caption  12 : Dec");
  // Picking again rewrites it with the spins of the moment; a cancel changes nothing.
  form.speM1->setValue(3);
  form.speY1->setValue(1995);
  ui.choosePickFile((datos / "lluvia.rgf").string());
  ui.expectMessage();
  form.btnOutTsf->click();
  EXPECT_EQ(base::splitLines(base::readFileBytes(datos / "lluvia.tsf"))[6], "Start Date  : 3/01/1995");
  // A cancelled chooser keeps the earlier group in the edit. Accept stays disabled here.
  ui.choosePickFile("");
  form.btnInpRgf->click();
  EXPECT_EQ(form.edtInpRgf->text(), "lluvia");
  EXPECT_FALSE(form.btnYes->isEnabled());
}

// With "frame from file" checked, the output extent, resolution, columns and rows are taken from a
// picked raster or vector. The projection box is disabled while that option is on.
TEST_F(TimeSeriesSetup, FrameFromAVectorAndFromARaster) {
  TfrmCclClmRst form;
  form.show();
  form.chbExt->click();
  EXPECT_TRUE(form.edtExt->isVisible());
  EXPECT_TRUE(form.edtOutXmn->isEnabled());
  EXPECT_FALSE(form.chbOutRfS->isEnabled());
  // A raster of 100 x 80 cells over X 0..1000 and Y 0..900: resolution 10, max Y 800.
  put(dir_.path() / "r.rst", gistest::frame(100, 80, 0, 1000, 0, 900), std::vector<float>(8000, 1));
  ui::testing::ScriptedUi ui;
  ui.choosePickFile(w() + "r.rst");
  form.btnExt->click();
  EXPECT_EQ(form.cmbOutRsl->currentText(), "10");
  EXPECT_EQ(form.edtOutYmx->text(), "800");
  EXPECT_EQ(form.speOutCls->value(), 100);
  EXPECT_EQ(form.speOutRws->value(), 80);
  EXPECT_EQ(form.btnExt->text(), ".rst");
  // "plane" differs from the input's "latlong": the projection box is checked.
  EXPECT_TRUE(form.chbOutRfS->isChecked());
  // A vector of bounds 0.4..2600.2 x 10.7..1200.1.
  std::vector<gis::Feature> points = {{1, {{{0.4, 10.7}}}}, {2, {{{2600.2, 1200.1}}}}};
  gis::writeVector(dir_.path() / "v.vct", gis::ObjectType::Point, points, gis::VectorDoc{});
  ui.choosePickFile(w() + "v.vct");
  form.btnExt->click();
  EXPECT_EQ(form.edtOutXmn->text(), "0");
  EXPECT_EQ(form.edtOutXmx->text(), "2601");
  EXPECT_EQ(form.edtOutYmn->text(), "10");
  EXPECT_EQ(form.edtOutYmx->text(), "1201");
  EXPECT_EQ(form.cmbOutRsl->currentText(), "3");
  EXPECT_EQ(form.speOutCls->value(), 867);
  EXPECT_EQ(form.speOutRws->value(), 397);
  // Unchecking the option hides the file edit and enables the projection box again, now unchecked.
  form.chbExt->click();
  EXPECT_FALSE(form.edtExt->isVisible());
  EXPECT_TRUE(form.chbOutRfS->isEnabled());
  EXPECT_FALSE(form.chbOutRfS->isChecked());
}

using RunoffPxCe = SecondBuild;

// "P x Ce" on a twelve-member group and a single coefficient raster. Each product is read back
// with GDAL, independently of the project's own raster reader, and must equal the cell-by-cell
// product.
TEST_F(RunoffPxCe, TwelveProductsAgainstGdal) {
  const gis::Frame f = gistest::cellFrame(3, 2, 100);
  std::vector<std::string> members = {"12"};
  for (int m = 0; m < 12; ++m) {
    std::vector<float> cells(6);
    // Month m holds 10m + i in cell i. For example, p3 holds 30 to 35, so with a coefficient of
    // 0.25 its second cell must come out as 31 x 0.25 = 7.75.
    for (int i = 0; i < 6; ++i) cells[i] = float(10 * m + i);
    put(dir_.path() / ("p" + std::to_string(m) + ".rst"), f, cells);
    members.push_back("p" + std::to_string(m));
  }
  base::writeTextLines(dir_.path() / "lluvia.rgf", members);
  put(dir_.path() / "ce.rst", f, {0.1f, 0.25f, 0.5f, 0, 1, 0.75f});
  TfrmCclRnf form;
  form.show();
  // The runoff form offers two methods, "P x Ce" by default. Accept is disabled until both images
  // are picked.
  EXPECT_EQ(form.cmbMthRnf->count(), 2);
  EXPECT_EQ(form.cmbMthRnf->currentText(), "P x Ce");
  EXPECT_FALSE(form.btnYes->isEnabled());
  ui::testing::ScriptedUi ui;
  ui.choosePickFile(w() + "lluvia.rgf");
  form.btnPrc->click();
  EXPECT_EQ(form.lblLstPrc->text(), QString::fromUtf8("12 imágenes"));
  EXPECT_EQ(form.precipitation().names.size(), 12u);
  ui.choosePickFile(w() + "ce.rst");
  form.btnEvp->click();
  EXPECT_EQ(form.lblLstEvp->text(), QString::fromUtf8("1 imagen"));
  form.edtOut->setText("esc");
  ASSERT_TRUE(form.btnYes->isEnabled());
  form.btnYes->click();
  EXPECT_EQ(ui.verify(), "");
  // GDAL drivers must be registered before GDALDataset::Open can recognise a file.
  GDALAllRegister();
  // Reads band 1 of a file as 3x2 floats. On a failed open or read it records a failure and
  // returns six zeros, so later comparisons fail instead of crashing.
  auto band = [](const fs::path& file) {
    GDALDatasetUniquePtr ds(GDALDataset::Open(file.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    EXPECT_TRUE(ds) << file;
    std::vector<float> v(6);
    if (ds && ds->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, 3, 2, v.data(), 3, 2, GDT_Float32, 0, 0) != CE_None)
      ADD_FAILURE() << file;
    return v;
  };
  const std::vector<float> ce = band(dir_.path() / "ce.rst");
  for (int m = 0; m < 12; ++m) {
    const std::vector<float> p = band(dir_.path() / ("p" + std::to_string(m) + ".rst"));
    // Products are named "<out>_<n>" with n counted from 0, matching the group's member order.
    const std::vector<float> out = band(dir_.path() / ("esc_" + std::to_string(m) + ".rst"));
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(out[i], p[i] * ce[i]) << m << "," << i;
  }
  // A group as coefficient computes nothing and says why; a cancel empties the list.
  ui.choosePickFile(w() + "lluvia.rgf");
  form.btnEvp->click();
  EXPECT_EQ(form.lblLstEvp->text(), QString::fromUtf8("12 imágenes"));
  ui.expectValidation("El coeficiente de escurrimiento debe ser una sola imagen.");
  form.btnYes->click();
  // A cancel on the precipitation picker empties its list and resets the label to "0 imagen",
  // which disables accept again.
  ui.choosePickFile("");
  form.btnPrc->click();
  EXPECT_EQ(form.lblLstPrc->text(), QString::fromUtf8("0 imagen"));
  EXPECT_TRUE(form.precipitation().names.empty());
  EXPECT_FALSE(form.btnYes->isEnabled());
}

// Rasters picked in another folder are read there, even with rasters of the same names in the
// working folder; a group member that is missing stops the run before any product is written,
// and an output name that would break the module line is refused.
TEST_F(RunoffPxCe, PickedRastersAreReadWhereTheyLie) {
  // A 2x1 frame of 100-unit cells. Inputs lie in "otra", while same-named decoys lie in the
  // working folder.
  const gis::Frame f = gistest::cellFrame(2, 1, 100);
  const fs::path other = dir_.path() / "otra";
  fs::create_directories(other);
  put(other / "p01.rst", f, {100, 200});
  put(other / "p02.rst", f, {10, 20});
  put(other / "ce.rst", f, {0.5f, 0.25f});
  base::writeTextLines(other / "lluvia.rgf", {"2", "P01", "p02"});  // a member spelt in another case
  // Decoys of the same names in the working folder.
  put(dir_.path() / "p01.rst", f, {1, 1});
  put(dir_.path() / "p02.rst", f, {1, 1});
  put(dir_.path() / "ce.rst", f, {9, 9});
  TfrmCclRnf form;
  ui::testing::ScriptedUi ui;
  ui.choosePickFile((other / "lluvia.rgf").string());
  form.btnPrc->click();
  ui.choosePickFile((other / "ce.rst").string());
  form.btnEvp->click();
  form.edtOut->setText("esc");
  form.btnYes->click();
  EXPECT_EQ(ui.verify(), "");
  // "P01" resolved to p01.rst in "otra". The expected values come only from that folder's rasters.
  EXPECT_EQ(gis::readRaster(dir_.path() / "esc_0.rst").cells, (std::vector<float>{50, 50}));
  EXPECT_EQ(gis::readRaster(dir_.path() / "esc_1.rst").cells, (std::vector<float>{5, 5}));
  // Products go to the working folder, never to the folder of the picked inputs.
  EXPECT_FALSE(fs::exists(other / "esc_0.rst"));

  // A group whose second member is missing: the message names it, and nothing is written.
  base::writeTextLines(other / "faltan.rgf", {"2", "p01", "P9"});
  ui.choosePickFile((other / "faltan.rgf").string());
  form.btnPrc->click();
  form.edtOut->setText("otro");
  ui.expectError((other / "P9.rst").string());
  form.btnYes->click();
  EXPECT_EQ(ui.verify(), "");
  EXPECT_FALSE(fs::exists(dir_.path() / "otro_0.rst"));
  // Nor does a name holding "*".
  EXPECT_THROW(runPxCe({(other / "p01.rst").string()}, (other / "ce.rst").string(), "a*b"), std::runtime_error);
  EXPECT_FALSE(fs::exists(dir_.path() / "a*b_0.rst"));
  // Nor a coefficient on another grid than a precipitation raster, whose cells it multiplies.
  put(other / "ce4.rst", gistest::cellFrame(4, 1, 50), {0.5f, 0.5f, 0.25f, 0.25f});
  try {
    runPxCe({(other / "p01.rst").string(), (other / "p02.rst").string()}, (other / "ce4.rst").string(), "esc4");
    ADD_FAILURE() << "ran";
  } catch (const std::runtime_error& e) {
    // Only the part of the message before " no coinciden" is compared. Each grid reads as columns
    // x rows [xmin xmax ymin ymax]: 4 x 50 = 200 and 1 x 50 = 50 for ce4; 2 x 100 = 200 and 1 x
    // 100 = 100 for p01.
    EXPECT_EQ(std::string(e.what()).substr(0, std::string(e.what()).find(" no coinciden")),
              "Las rejillas del coeficiente de escurrimiento " + (other / "ce4.rst").string() +
                  " (4x1 [0 200 0 50]) y de la precipitación " + (other / "p01.rst").string() + " (2x1 [0 200 0 100])");
  }
  EXPECT_FALSE(fs::exists(dir_.path() / "esc4_0.rst"));
}

// "Balance" runs the first build's water balance on the form's images, the kind of run taken from
// the precipitation pick: the same rasters and zone table as the first build's runoff on the same
// inputs, for single rasters and for groups.
TEST_F(RunoffPxCe, BalanceGivesTheFirstBuildsRunoff) {
  const gis::Frame f = gistest::cellFrame(3, 2, 100);
  put(dir_.path() / "zona.rst", f, {0, 1, 1, 1, 1, 0});
  put(dir_.path() / "p.rst", f, {100, 120, 80, 60, 50, 90});
  put(dir_.path() / "e.rst", f, {30, 30, 30, 30, 30, 30});
  put(dir_.path() / "i.rst", f, {20, 40, 10, 50, 10, 0});
  std::vector<std::string> ps{"3"}, es{"3"}, is{"3"};
  for (int k = 0; k < 3; ++k) {
    const std::string n = std::to_string(k);
    // Each step k differs: the first precipitation cell is 100 + 10k and the fourth
    // evapotranspiration cell is 20 + 30k, so mixing up the steps would change the outputs.
    put(dir_.path() / ("p" + n + ".rst"), f, {float(100 + 10 * k), 60, 80, 70, 90, 10});
    put(dir_.path() / ("e" + n + ".rst"), f, {20, 20, 20, float(20 + 30 * k), 20, 20});
    put(dir_.path() / ("i" + n + ".rst"), f, {10, 10, 50, 10, 10, 10});
    ps.push_back("p" + n), es.push_back("e" + n), is.push_back("i" + n);
  }
  base::writeTextLines(dir_.path() / "lluvia.rgf", ps);
  base::writeTextLines(dir_.path() / "etp.rgf", es);
  base::writeTextLines(dir_.path() / "inf.rgf", is);

  TfrmCclRnf form;
  ui::testing::ScriptedUi ui;
  form.cmbMthRnf->setCurrentText("Balance");
  // Choosing "Balance" relabels the second picker as evapotranspiration and enables the
  // infiltration input.
  EXPECT_EQ(form.lblEvp->text(), QString::fromUtf8("Evapotranspiración :"));
  EXPECT_TRUE(form.edtInf->isEnabled());
  // Queues three picks, which the three clicks consume in order: precipitation,
  // evapotranspiration, then infiltration. The output name is set and accept is pressed.
  auto run = [&](const std::string& p, const std::string& e, const std::string& i, const std::string& out) {
    ui.choosePickFile(w() + p).choosePickFile(w() + e).choosePickFile(w() + i);
    form.btnPrc->click();
    form.btnEvp->click();
    form.btnInf->click();
    form.edtOut->setText(QString::fromStdString(out));
    form.btnYes->click();
  };
  // Without a zone raster nothing runs.
  ui.expectValidation("Llenar campos en blanco.");
  run("p.rst", "e.rst", "i.rst", "bal");
  EXPECT_FALSE(fs::exists(dir_.path() / "bal.mdb"));
  // setChecked does not emit clicked, so the box's handler is called directly to apply the change
  // before the zone is picked.
  form.chbRgn->setChecked(true);
  form.chbRgnClick();
  ui.choosePickFile(w() + "zona.rst");
  form.btnRgn->click();
  run("p.rst", "e.rst", "i.rst", "bal");
  run("lluvia.rgf", "etp.rgf", "inf.rgf", "bals");
  EXPECT_EQ(ui.verify(), "");

  // The first build's runoff on the same inputs.
  auto input = [&](const std::string& file, const std::vector<std::string>& steps) {
    hydrocycle::SeriesInput in;
    in.path = w() + file;
    in.folder = w();
    in.kind = steps.empty() ? ".rst" : ".ts";
    in.steps = steps;
    return in;
  };
  // Drops the group's first line, which holds the member count, leaving only the step names.
  auto steps = [](const std::vector<std::string>& group) { return std::vector<std::string>(group.begin() + 1, group.end()); };
  // The reference runs do not display results, and they write "ref" and "refs" as both database
  // and result name, so they sit beside the form's "bal" and "bals".
  hydrocycle::RnfRequest r;
  r.workingFolder = w();
  r.zone = w() + "zona.rst";
  r.display = false;
  r.precipitation = input("p.rst", {});
  r.evapotranspiration = input("e.rst", {});
  r.infiltration = input("i.rst", {});
  r.database = r.result = "ref";
  hydrocycle::RunRnf(r);
  r.precipitation = input("lluvia.ts", steps(ps));
  r.evapotranspiration = input("etp.ts", steps(es));
  r.infiltration = input("inf.ts", steps(is));
  r.labels = {"1", "2", "3"};
  r.database = r.result = "refs";
  hydrocycle::RunRnf(r);

  // By hand, one raster: P - E - I where not negative, 0 outside the balance's clamp.
  EXPECT_EQ(gis::readRaster(dir_.path() / "bal.rst").cells, (std::vector<float>{50, 50, 40, 0, 10, 60}));
  EXPECT_EQ(gis::readRaster(dir_.path() / "bal.rst").cells, gis::readRaster(dir_.path() / "ref.rst").cells);
  // A group run writes one raster per label plus "_Total". Each must match the reference run's
  // raster of the same suffix.
  for (const char* k : {"_1", "_2", "_3", "_Total"})
    EXPECT_EQ(gis::readRaster(dir_.path() / (std::string("bals") + k + ".rst")).cells,
              gis::readRaster(dir_.path() / (std::string("refs") + k + ".rst")).cells)
        << k;
  // Reads every row of the table named after its database, ordered by the first column, so that
  // row order cannot make equal tables compare unequal.
  auto table = [&](const std::string& name) {
    db::Database d = db::open(dir_.path() / (name + ".mdb"), db::Access::ReadOnly);
    std::vector<std::vector<db::Value>> rows;
    db::Cursor c = d.query("SELECT * FROM " + db::quoteId(name) + " ORDER BY 1");
    while (c.next()) rows.push_back(c.row());
    return rows;
  };
  EXPECT_EQ(table("bal"), table("ref"));
  EXPECT_EQ(table("bals"), table("refs"));
  // The group run's table must hold exactly one row.
  EXPECT_EQ(table("bals").size(), 1u);
  // Both runs also write a ".vlx" file beside their outputs.
  for (const char* f : {"bal.vlx", "bals.vlx"}) EXPECT_TRUE(fs::exists(dir_.path() / f)) << f;
}

// A coefficient whose cells do not lie on the precipitation's is refused before the question
// about an existing database, and the folder is left as it was: another extent, and the same
// columns and rows shifted by half a cell.
TEST_F(RunoffPxCe, ACoefficientOnAnotherGridIsRefusedBeforeTheQuestion) {
  // The precipitation is 2x1 with 100-unit cells, on [0 200 0 100]. esc.mdb already exists, so a
  // run that passed validation would ask about overwriting it; only the refusal is scripted here.
  put(dir_.path() / "p.rst", gistest::cellFrame(2, 1, 100), {10, 20});
  base::writeTextLines(dir_.path() / "esc.mdb", {"x"});
  struct Row {
    const char* coefficient;
    gis::Frame frame;
    const char* grid;
  };
  const Row rows[] = {
      {"ce4", gistest::cellFrame(4, 1, 50), "4x1 [0 200 0 50]"},
      {"ce_mitad", gistest::cellFrame(2, 1, 100, 50), "2x1 [50 250 0 100]"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.coefficient);
    const std::string ce = w() + row.coefficient + ".rst";
    put(ce, row.frame, std::vector<float>(std::size_t(row.frame.cellCount()), 0.5f));
    TfrmCclRnf form;
    ui::testing::ScriptedUi ui;
    ui.choosePickFile(w() + "p.rst").choosePickFile(ce);
    form.btnPrc->click();
    form.btnEvp->click();
    form.edtOut->setText("esc");
    // Snapshots of the folder's bytes and file identities. Comparing them after the click shows
    // that the refusal wrote, replaced or touched nothing.
    const auto bytes = testsupport::folderBytes(dir_.path());
    const auto identities = testsupport::folderIdentities(dir_.path());
    ui.expectValidation("Las rejillas del coeficiente de escurrimiento " + ce + " (" + row.grid +
                        ") y de la precipitación " + w() + "p.rst (2x1 [0 200 0 100]) no coinciden: el cálculo "
                        "combina sus celdas una a una. Use rasters de una misma rejilla: haga los mapas, por ejemplo, "
                        "con la misma zona de estudio o la misma imagen de referencia en \"Precipitación\".");
    form.btnYes->click();
    EXPECT_EQ(ui.verify(), "");
    EXPECT_TRUE(testsupport::folderDifferences(bytes, testsupport::folderBytes(dir_.path())).empty());
    EXPECT_EQ(testsupport::folderIdentities(dir_.path()), identities);
  }
}

// An existing "<out>.mdb" triggers the overwrite question. Answering No writes no product;
// answering Yes runs and writes esc_0.
TEST_F(RunoffPxCe, AnExistingDatabaseIsAskedAbout) {
  const gis::Frame f = gistest::cellFrame(1, 1, 1);
  put(dir_.path() / "p.rst", f, {10});
  put(dir_.path() / "ce.rst", f, {0.5f});
  base::writeTextLines(dir_.path() / "esc.mdb", {"x"});
  TfrmCclRnf form;
  ui::testing::ScriptedUi ui;
  ui.choosePickFile(w() + "p.rst");
  form.btnPrc->click();
  ui.choosePickFile(w() + "ce.rst");
  form.btnEvp->click();
  form.edtOut->setText("esc");
  ui.answerQuestion(ui::Answer::No, "Output file DataBase exists. Overwrite?");
  form.btnYes->click();
  EXPECT_FALSE(fs::exists(dir_.path() / "esc_0.rst"));
  ui.answerQuestion(ui::Answer::Yes);
  form.btnYes->click();
  EXPECT_TRUE(fs::exists(dir_.path() / "esc_0.rst"));
}

// The files the evapotranspiration form's edits name, picked or typed over the picked name (in a
// folder of the working folder too): the run reads the typed ones, as the command given them
// does; a name that is not found is refused before anything is written.
TEST_F(RefEtForm, TheRunReadsTheFilesTheEditsName) {
  const gis::Frame f = [] {
    gis::Frame g = gistest::frame(2, 2, -70, -68, -20, -16);
    g.refSystem = "latlong";
    g.refUnits = "deg";
    return g;
  }();
  const fs::path in = dir_.path() / "clima";
  fs::create_directories(in);
  put(in / "tmd.rst", f, {25, 20, 15, 10});
  put(in / "tmn.rst", f, {18, 12, 6, 2});
  put(in / "tmx.rst", f, {32, 28, 24, 18});
  put(in / "dem.rst", f, {300, 1200, 2500, 3800});
  // dem2 reverses the elevations and lies in the working folder. tmx2 holds other maxima in
  // "clima". Either one changes the result compared with the picked files.
  put(dir_.path() / "dem2.rst", f, {3800, 2500, 1200, 300});
  put(in / "tmx2.rst", f, {35, 33, 31, 29});
  // type edits the form after all picks are made. typedFiles applies the same change to a copy of
  // the picked request, so a direct run can predict the form's output.
  struct Row {
    std::string name;
    std::function<void(TfrmCclEvp&)> type;
    std::string refusal;                                 // "" when it runs
    std::function<void(RefEtRequest&)> typedFiles;       // the command's request with the typed files
  };
  const std::vector<Row> rows{
      {"elevation typed", [](TfrmCclEvp& form) { form.edtDEM->setText("dem2"); }, "",
       [&](RefEtRequest& r) { r.dem = w() + "dem2.rst"; }},
      {"maximum typed in a folder", [](TfrmCclEvp& form) { form.edtTmx->setText("clima/tmx2.rst"); }, "",
       [&](RefEtRequest& r) { r.tmx = (in / "tmx2.rst").string(); }},
      {"maximum not found", [](TfrmCclEvp& form) { form.edtTmx->setText("nada"); },
       "No se encontró la temperatura máxima \"nada\": escriba el nombre de un archivo que exista (.rst, .rgf o .tsf) "
       "o elíjalo con \"...\".",
       nullptr},
      {"elevation not found", [](TfrmCclEvp& form) { form.edtDEM->setText("nada.rst"); },
       "No se encontró la altitud \"nada.rst\"", nullptr},
  };
  RefEtRequest picked;
  picked.workingFolder = w();
  picked.method = Method::Fao;
  picked.unit = TemperatureUnit::Celsius;
  picked.tmd = (in / "tmd.rst").string();
  picked.tmn = (in / "tmn.rst").string();
  picked.tmx = (in / "tmx.rst").string();
  picked.dem = (in / "dem.rst").string();
  picked.out = "eto_elegido";
  referenceEt(picked);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Each row starts without the previous row's eto output.
    for (const char* ext : {".rst", ".rdc"}) fs::remove(dir_.path() / ("eto" + std::string(ext)));
    TfrmCclEvp form;
    form.show();
    ui::testing::ScriptedUi ui;
    form.chbTmn->click();
    form.chbTmx->click();
    for (auto [button, name] : {std::pair{form.btnTmd, "tmd"}, std::pair{form.btnTmn, "tmn"},
                                std::pair{form.btnTmx, "tmx"}, std::pair{form.btnDEM, "dem"}}) {
      ui.choosePickFile((in / (std::string(name) + ".rst")).string());
      button->click();
    }
    form.edtOut->setText("eto");
    row.type(form);
    ASSERT_TRUE(form.btnYes->isEnabled());
    const auto bytes = testsupport::folderBytes(dir_.path());
    const auto ids = testsupport::folderIdentities(dir_.path());
    // Only the refusal rows script a validation. Rows that run must show nothing, or verify
    // reports it.
    if (!row.refusal.empty()) ui.expectValidation(row.refusal);
    form.btnYes->click();
    EXPECT_EQ(ui.verify(), "");
    if (!row.refusal.empty()) {
      EXPECT_TRUE(testsupport::folderDifferences(bytes, testsupport::folderBytes(dir_.path())).empty());
      EXPECT_EQ(testsupport::folderIdentities(dir_.path()), ids);
      continue;
    }
    // The form's output must equal the direct run on the typed files. It must also differ from the
    // run on the picked files, which shows the typed name was the one read.
    RefEtRequest direct = picked;
    row.typedFiles(direct);
    direct.out = "eto_escrito";
    referenceEt(direct);
    const std::string eto = base::readFileBytes(dir_.path() / "eto.rst");
    EXPECT_EQ(eto, base::readFileBytes(dir_.path() / "eto_escrito.rst"));
    EXPECT_NE(eto, base::readFileBytes(dir_.path() / "eto_elegido.rst"));
  }
}

// "Balance" on the zone its edit names, picked or typed over the picked name; a zone that is not
// found is refused before anything is written.
TEST_F(RunoffPxCe, BalanceOnTheZoneItsEditNames) {
  const gis::Frame f = gistest::cellFrame(3, 2, 100);
  put(dir_.path() / "zona.rst", f, {0, 1, 1, 1, 1, 0});
  put(dir_.path() / "zona2.rst", f, {1, 1, 0, 0, 1, 1});
  put(dir_.path() / "p.rst", f, {100, 120, 80, 60, 50, 90});
  put(dir_.path() / "e.rst", f, {30, 30, 30, 30, 30, 30});
  put(dir_.path() / "i.rst", f, {20, 40, 10, 50, 10, 0});
  struct Row {
    std::string typed, refusal, zone;
  };
  const std::vector<Row> rows{
      {"zona2", "", "zona2.rst"},
      {"nada", "No se encontró la zona \"nada\": escriba el nombre de un raster que exista o elíjalo con \"...\".", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    TfrmCclRnf form;
    ui::testing::ScriptedUi ui;
    form.cmbMthRnf->setCurrentText("Balance");
    ui.choosePickFile(w() + "p.rst").choosePickFile(w() + "e.rst").choosePickFile(w() + "i.rst");
    form.btnPrc->click();
    form.btnEvp->click();
    form.btnInf->click();
    form.chbRgn->setChecked(true);
    form.chbRgnClick();
    ui.choosePickFile(w() + "zona.rst");
    form.btnRgn->click();
    // The typed name replaces the picked zona.rst before accept is pressed.
    form.edtRgn->setText(QString::fromStdString(row.typed));
    form.edtOut->setText("bal");
    const auto bytes = testsupport::folderBytes(dir_.path());
    const auto ids = testsupport::folderIdentities(dir_.path());
    if (!row.refusal.empty()) ui.expectValidation(row.refusal);
    form.btnYes->click();
    EXPECT_EQ(ui.verify(), "");
    if (!row.refusal.empty()) {
      EXPECT_TRUE(testsupport::folderDifferences(bytes, testsupport::folderBytes(dir_.path())).empty());
      EXPECT_EQ(testsupport::folderIdentities(dir_.path()), ids);
      continue;
    }
    // The zone table of the first build's runoff on the typed zone, not on the picked one.
    auto table = [&](const std::string& name) {
      db::Database d = db::open(dir_.path() / (name + ".mdb"), db::Access::ReadOnly);
      std::vector<std::vector<db::Value>> out;
      db::Cursor c = d.query("SELECT * FROM " + db::quoteId(name) + " ORDER BY 1");
      while (c.next()) out.push_back(c.row());
      return out;
    };
    // Two reference runs on the same P, E and I: one on the typed zone, one on the picked zone.
    // The form's table must match the first and differ from the second.
    hydrocycle::RnfRequest r;
    r.workingFolder = w();
    r.display = false;
    for (auto [in, file] : {std::pair{&r.precipitation, "p.rst"}, std::pair{&r.evapotranspiration, "e.rst"},
                            std::pair{&r.infiltration, "i.rst"}}) {
      in->path = w() + file;
      in->folder = w();
      in->kind = ".rst";
    }
    r.zone = w() + row.zone;
    r.database = r.result = "escrita";
    hydrocycle::RunRnf(r);
    r.zone = w() + "zona.rst";
    r.database = r.result = "elegida";
    hydrocycle::RunRnf(r);
    EXPECT_EQ(table("bal"), table("escrita"));
    EXPECT_NE(table("bal"), table("elegida"));
  }
}

}  // namespace
