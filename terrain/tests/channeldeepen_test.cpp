// channeldeepen: the trench burnt from river and lake vectors or a hydrography raster, checked
// against distances GDAL's proximity computes; the refusals; the form's slots, output name and run.
#include <gdal_alg.h>
#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <cmath>
#include <functional>
#include <memory>

#include "fixture.hpp"
#include "platform/base/testing/folders.hpp"
#include "platform/gis/vector.hpp"
#include "platform/ui/testing.hpp"
#include "platform/ui/testing/screen_fit.hpp"
#include "terrain/PntRps.hpp"
#include "terrain/WtrPrf.hpp"
#include "terrain/prf_command.hpp"
#include "terrain/slot_spin.hpp"

namespace {

namespace fs = std::filesystem;

// 15 x 15 cells of 10 m: a plane at 100 m; a river down column 7 (id 1), a lake over the cells of
// columns 11 to 13 and rows 2 to 4 (id 2).
class ChannelDeepen : public terraintest::WorkFolder {
 protected:
  void SetUp() override {
    f.cols = f.rows = 15;
    f.minX = 0;
    f.maxX = 150;
    f.minY = 0;
    f.maxY = 150;
    raster("dem", f, [](int, int) { return 100.f; });
    gis::VectorDoc doc;
    doc.objectType = gis::ObjectType::Line;
    gis::writeVector(dir / "rio.vct", gis::ObjectType::Line, {{1, {{{75, 150}, {75, 0}}}}}, doc);
    doc.objectType = gis::ObjectType::Polygon;
    gis::writeVector(dir / "lago.vct", gis::ObjectType::Polygon,
                     {{2, {{{110, 140}, {140, 140}, {140, 110}, {110, 110}, {110, 140}}}}}, doc);
  }

  terrain::DeepenRequest request(int factor, const std::string& depth) const {
    terrain::DeepenRequest r;
    r.workingFolder = w;
    r.model = w + "dem";
    r.output = w + "dem" + terrain::sizeSuffix(factor, depth);
    r.rivers[0] = w + "rio";
    r.lakes[0] = w + "lago";
    r.widthCells = std::to_string(factor);
    r.width = std::to_string(factor * 10);
    r.depth = depth;
    return r;
  }

  // GDAL's proximity (distance in georeferenced units to the cells of value 1 and above) of a
  // raster GDAL reads.
  std::vector<double> proximity(const std::string& hydrography) {
    GDALAllRegister();
    std::unique_ptr<GDALDataset> src(GDALDataset::Open(hydrography.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    EXPECT_TRUE(src);
    GDALDriver* mem = GetGDALDriverManager()->GetDriverByName("MEM");
    std::unique_ptr<GDALDataset> out(mem->Create("", f.cols, f.rows, 1, GDT_Float64, nullptr));
    double gt[6];
    src->GetGeoTransform(gt);
    out->SetGeoTransform(gt);
    const char* options[] = {"DISTUNITS=GEO", "VALUES=1,2", nullptr};
    EXPECT_EQ(GDALComputeProximity(src->GetRasterBand(1), out->GetRasterBand(1), const_cast<char**>(options), nullptr,
                                   nullptr),
              CE_None);
    std::vector<double> d(f.cellCount());
    EXPECT_EQ(out->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, f.cols, f.rows, d.data(), f.cols, f.rows, GDT_Float64, 0, 0),
              CE_None);
    return d;
  }

  gis::Frame f;
};

TEST_F(ChannelDeepen, SizeSuffixRoundsTheDepthHalfToEven) {
  const struct {
    int factor;
    const char* depth;
    const char* suffix;
  } cases[] = {{3, "2.5", "3x2"}, {3, "3.5", "3x4"}, {1, "10", "1x10"}, {5, "0,4", "5x0"}, {7, "abc", ""}};
  for (const auto& c : cases) EXPECT_EQ(terrain::sizeSuffix(c.factor, c.depth), c.suffix) << c.depth;
}

TEST_F(ChannelDeepen, TrenchFollowsTheDistanceToRiversAndLakes) {
  // Factor 3, depth 2.5: h = 15 m; the full depth on the river and the lake, 2.5 (15 - d) / 15
  // between, nothing from 15 m on. The hydrography as burnt is kept for GDAL (the run removes it).
  for (int factor : {1, 3, 5}) {
    terrain::DeepenRequest r = request(factor, "2.5");
    gis::Engine::instance().runModule("Initial", {w + "hdr.rst", "1", "1", "0", "1", w + "dem.rst", "m"});
    gis::Engine::instance().runModule("Rastervector", {"1", "2", w + "rio.vct", w + "hdr.rst"});
    gis::Engine::instance().runModule("Rastervector", {"1", "3", w + "lago.vct", w + "hdr.rst"});
    const std::vector<double> d = proximity(w + "hdr.rst");
    terrain::deepenElevation(r);
    const gis::Raster out = read("dem" + terrain::sizeSuffix(factor, "2.5"));
    const double h = factor * 10 / 2.0;
    int lowered = 0;
    for (std::size_t i = 0; i < d.size(); ++i) {
      const double trench = d[i] == 0 ? 2.5 : d[i] < h ? 2.5 * (h - d[i]) / h : 0;
      EXPECT_NEAR(out.cells[i], 100 - trench, 1e-4) << "factor " << factor << " cell " << i << " d " << d[i];
      lowered += out.cells[i] < 100;
    }
    // Factor 1 lowers only the river and lake cells: 15 + 9.
    if (factor == 1) {
      EXPECT_EQ(lowered, 24);
    } else {
      EXPECT_GT(lowered, 24);
    }
    EXPECT_FALSE(fs::exists(dir / "~$~Hdr.rst"));  // the temporary raster is removed after the run
  }
}

TEST_F(ChannelDeepen, HydrographyRasterAndRefusals) {
  raster("canal", f, [](int c, int) { return c == 2 ? 3.f : c == 9 ? 0.5f : 0.f; });  // 0.5 is no channel
  terrain::DeepenRequest r = request(3, "4");
  r.vector = false;
  r.hydrographyRaster = w + "canal";
  terrain::deepenElevation(r);
  const gis::Raster out = read("dem3x4");
  EXPECT_FLOAT_EQ(out.at(2, 5), 96);
  EXPECT_NEAR(out.at(3, 5), 100 - 4 * (15 - 10) / 15.0, 1e-4);
  EXPECT_FLOAT_EQ(out.at(9, 5), 100);

  const struct {
    const char* width;
    const char* depth;
    bool sameName;
    const char* message;
  } refused[] = {{"", "10", false, "Llenar campos en blanco."},
                 {"30", "", false, "Profundidad : valor positivo (entero o real)"},
                 {"30", "0", false, "Profundidad : valor positivo (entero o real)."},
                 {"30", "-2", false, "Profundidad : valor positivo (entero o real)."},
                 {"30", "diez", false, "Profundidad : valor positivo (entero o real)."},
                 {"30", "1,500", false,
                  "Profundidad \"1,500\" puede ser 1500 con separador de miles o 1.500 con coma decimal: escriba el "
                  "número sin separador de miles (1500) o con cuatro decimales (1,5000)."},
                 {"30", "10", true, "no puede reemplazar a la altitud original"}};
  for (const auto& c : refused) {
    terrain::DeepenRequest bad = request(3, "10");
    bad.width = c.width;
    bad.depth = c.depth;
    bad.output = c.sameName ? w + "dem" : w + "dem3x10Bad";
    EXPECT_NE(terrain::deepenProblem(bad).find(c.message), std::string::npos) << c.width << "/" << c.depth;
    EXPECT_THROW(terrain::deepenElevation(bad), std::runtime_error);
    EXPECT_FALSE(fs::exists(dir / "dem3x10Bad.rst"));
  }
  EXPECT_FLOAT_EQ(read("dem").at(7, 7), 100);  // the model itself untouched
}

// The twin slot rules, as the user steps the river and lake spins.
TEST_F(ChannelDeepen, SlotSpinsFillFromOneAndRestAtZeroOnlyBesideTheirTwin) {
  ui::testing::ScriptedUi ui;
  terrain::TfrmAltPrf form;
  terrain::SlotSpin& rivers = *form.rivers;
  terrain::SlotSpin& lakes = *form.lakes;
  EXPECT_EQ(rivers.value(), 1);
  EXPECT_EQ(lakes.value(), 0);
  EXPECT_TRUE(lakes.edit->isHidden());
  EXPECT_FALSE(rivers.edit->isHidden());

  struct Step {
    terrain::SlotSpin* spin;
    int set;
    const char* pick;  // a file picked after the step, or nullptr
    int riversAfter, lakesAfter;
    bool riverShown, lakeShown;
    const char* riverText;
  };
  const Step steps[] = {
      {&rivers, 0, nullptr, 1, 0, true, false, ""},         // both at 0 is refused
      {&rivers, 2, nullptr, 1, 0, true, false, ""},         // slot 1 empty: back to 1
      {&rivers, 1, "rio", 1, 0, true, false, "rio"},        // slot 1 filled
      {&rivers, 2, nullptr, 2, 0, true, false, ""},         // slot 2 shown, empty
      {&rivers, 3, nullptr, 2, 0, true, false, ""},         // slot 2 empty: back to 2
      {&rivers, 1, nullptr, 1, 0, true, false, "rio"},      // slot 1 shows its name again
      {&lakes, 1, "lago", 1, 1, true, true, "rio"},         // the lake spin shows its edit
      {&rivers, 0, nullptr, 1, 1, true, true, "rio"},       // a river edit with a name stays
  };
  for (const Step& s : steps) {
    s.spin->spin->setValue(s.set);
    if (s.pick) {
      ui.choosePickFile(w + s.pick + ".vct");
      ASSERT_TRUE(s.spin->pick());
    }
    const int i = int(&s - steps);
    EXPECT_EQ(rivers.value(), s.riversAfter) << "step " << i;
    EXPECT_EQ(lakes.value(), s.lakesAfter) << "step " << i;
    EXPECT_EQ(!rivers.edit->isHidden(), s.riverShown) << "step " << i;
    EXPECT_EQ(!lakes.edit->isHidden(), s.lakeShown) << "step " << i;
    EXPECT_EQ(rivers.edit->text().toStdString(), s.riverText) << "step " << i;
  }
  EXPECT_EQ(rivers.slot(1), w + "rio");
  EXPECT_EQ(lakes.slot(1), w + "lago");
  // Emptying the edit clears the slot the spin shows; "Vectorial" again empties both.
  rivers.edit->clear();
  EXPECT_EQ(rivers.slot(1), "");
  form.rdbHdrVct->click();
  EXPECT_EQ(lakes.slot(1), "");
  EXPECT_EQ(ui.verify(), "");
}

// A depth typed digit by digit stays as typed: the list does not complete "5" into "50".
TEST_F(ChannelDeepen, TypedDepthIsTakenExactlyAsTyped) {
  ui::testing::ScriptedUi ui;
  terrain::TfrmAltPrf form;
  form.show();
  ui.choosePickFile(w + "dem.rst");
  form.btnAltClick();
  form.activateWindow();
  QCoreApplication::processEvents();
  QLineEdit* edit = form.cmbHdrDpt->lineEdit();
  edit->setFocus();
  QCoreApplication::processEvents();
  edit->selectAll();
  auto key = [&](int code, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(edit, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QCoreApplication::sendEvent(edit, &release);
  };
  key(Qt::Key_Delete, {});
  key(Qt::Key_5, "5");
  key(Qt::Key_Return, {});
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QCoreApplication::sendEvent(edit, &out);
  EXPECT_EQ(form.cmbHdrDpt->currentText().toStdString(), "5");
  EXPECT_EQ(form.edtAltPrf->text().toStdString(), "dem1x5");
  // An even width factor cannot be typed either.
  EXPECT_TRUE(form.speHdr->findChild<QLineEdit*>()->isReadOnly());
}

TEST_F(ChannelDeepen, FormNamesTheOutputAndRuns) {
  ui::testing::ScriptedUi ui;
  auto* form = new terrain::TfrmAltPrf;
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Profundización"));
  EXPECT_FALSE(form->grbPrm->isEnabled());
  EXPECT_FALSE(form->btnYes->isEnabled());
  ui::testing::expectFitsSmallScreen(*form, "TfrmAltPrf");
  terraintest::screenshot(form, "TfrmAltPrf_channeldeepen");

  ui.choosePickFile(w + "dem.rst");
  form->btnAltClick();
  EXPECT_TRUE(form->grbPrm->isEnabled());
  EXPECT_EQ(form->edtHdrRsl->text(), "10");
  EXPECT_EQ(form->edtHdrWdt->text(), "10");
  EXPECT_EQ(form->edtAltPrf->text(), "dem1x10");
  EXPECT_EQ(form->output, w + "dem1x10");
  // The default name follows the factor and the depth.
  form->speHdr->setValue(3);
  EXPECT_EQ(form->edtHdrWdt->text(), "30");
  form->cmbHdrDpt->setCurrentText("2.5");
  EXPECT_EQ(form->edtAltPrf->text(), "dem3x2");
  EXPECT_EQ(form->output, w + "dem3x2");
  EXPECT_FALSE(form->btnYes->isEnabled());  // no river or lake yet
  ui.choosePickFile(w + "rio.vct");
  form->rivers->pick();
  EXPECT_TRUE(form->btnYes->isEnabled());

  // A depth of 0 is refused before anything runs.
  form->cmbHdrDpt->setCurrentText("0");
  ui.expectValidation("Profundidad : valor positivo (entero o real).");
  form->btnYesClick();
  EXPECT_FALSE(fs::exists(dir / "dem3x0.rst"));
  form->cmbHdrDpt->setCurrentText("2.5");
  EXPECT_EQ(form->edtAltPrf->text(), "dem3x2");

  form->btnYesClick();
  const gis::Raster out = read("dem3x2");
  EXPECT_FLOAT_EQ(out.at(7, 3), 97.5f);
  EXPECT_NEAR(out.at(8, 3), 100 - 2.5 * 5 / 15, 1e-4);

  // A name the user typed stays when the depth changes.
  form->edtAltPrf->setText("cauce");
  form->cmbHdrDpt->setCurrentText("20");
  EXPECT_EQ(form->edtAltPrf->text(), "cauce");
  EXPECT_EQ(ui.verify(), "");
  delete form;
}

// The form reads the numbers it shows itself ("." always): a cell side of 1.125 and a width of
// 3.375 are numbers, not texts that read two ways.
TEST_F(ChannelDeepen, TheFormReadsTheNumbersItShows) {
  gis::Frame fine = f;
  fine.maxX = fine.maxY = 15 * 1.125;
  raster("fino", fine, [](int, int) { return 100.f; });
  ui::testing::ScriptedUi ui;
  auto* form = new terrain::TfrmAltPrf;
  ui.choosePickFile(w + "fino.rst");
  form->btnAltClick();
  EXPECT_EQ(form->edtHdrRsl->text(), "1.125");
  form->speHdr->setValue(3);
  EXPECT_EQ(form->edtHdrWdt->text(), "3.375");
  terrain::DeepenRequest r = request(3, "10");
  r.model = w + "fino";
  r.output = w + "fino3x10";
  r.width = form->edtHdrWdt->text().toStdString();
  EXPECT_EQ(terrain::deepenProblem(r), "");
  EXPECT_EQ(ui.verify(), "");
  delete form;
}

// The result name of both terrain forms that keep one (the deepening and the point shift): the save
// dialog's choice without its extension, whatever its case, in the folder chosen; a double-click
// proposes the suggested name in the working folder; a typed name keeps the folder chosen before.
TEST_F(ChannelDeepen, OutputNamesOfTheTerrainForms) {
  struct Case {
    const char* form;
    std::function<void()> choose, suggest, typed;
    QLineEdit* edit;
    std::string* output;
    const char* filter;
    const char* chosen;
  };
  auto* prf = new terrain::TfrmAltPrf;
  auto* rps = new terrain::TfrmPntRps;
  const std::vector<Case> cases{
      {"channeldeepen", [&] { prf->btnAltPrfClick(); }, [&] { prf->edtAltPrfDblClick(); },
       [&] { prf->edtAltPrfExit(); }, prf->edtAltPrf, &prf->output, "Raster files (*.rst)|*.rst", "/otra/Cauce.RST"},
      {"pointshift", [&] { rps->btnOutClick(); }, [&] { rps->edtOutDblClick(); }, [&] { rps->edtOutExit(); },
       rps->edtOut, &rps->output, "Raster files (*.vct)|*.vct", "/otra/Cauce.VCT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.form);
    ui::testing::ScriptedUi ui;
    ui.chooseSaveFile(c.chosen);
    c.choose();
    EXPECT_EQ(c.edit->text(), "Cauce");
    EXPECT_EQ(*c.output, "/otra/Cauce");
    ASSERT_EQ(ui.shown(ui::Kind::SaveFile).size(), 1u);
    EXPECT_EQ(ui.shown(ui::Kind::SaveFile)[0].text, c.filter);
    c.edit->setText("rio");
    c.typed();
    EXPECT_EQ(*c.output, "/otra/rio");
    // Cancelled: nothing changes.
    ui.chooseSaveFile("");
    c.choose();
    EXPECT_EQ(*c.output, "/otra/rio");
    c.suggest();
    EXPECT_FALSE(c.edit->text().isEmpty());
    EXPECT_EQ(*c.output, w + c.edit->text().toStdString());
    EXPECT_EQ(ui.verify(), "");
  }
  delete prf;
  delete rps;
}

// "Matricial" puts the raster edit where the vector group stood and the form shrinks to it, with
// no empty band; "Vectorial" brings the group and the height back.
TEST_F(ChannelDeepen, RasterHydrographyTakesThePlaceOfTheVectorGroup) {
  ui::testing::ScriptedUi ui;
  auto* form = new terrain::TfrmAltPrf;
  form->show();
  const int vectorHeight = form->height();
  const auto top = [form](QWidget* w) { return w->mapTo(form, QPoint(0, 0)).y(); };
  const int groupTop = top(form->grbHdrVct);
  form->rdbHdrRst->click();
  EXPECT_TRUE(form->grbHdrVct->isHidden());
  EXPECT_FALSE(form->edtHdrRst->isHidden());
  EXPECT_NEAR(top(form->edtHdrRst), groupTop, 10);
  EXPECT_LE(top(form->grbPrm) - (top(form->edtHdrRst) + form->edtHdrRst->height()), 30);
  EXPECT_LT(form->height(), vectorHeight - form->grbHdrVct->height() / 2);
  form->rdbHdrVct->click();
  EXPECT_FALSE(form->grbHdrVct->isHidden());
  EXPECT_TRUE(form->edtHdrRst->isHidden());
  EXPECT_EQ(form->height(), vectorHeight);
  EXPECT_EQ(ui.verify(), "");
  delete form;
}

// The files the form's edits name, picked or typed over the picked name: the model, a river, a
// lake typed into an empty slot and the hydrography raster; a name that is not found is refused
// before anything is written.
TEST_F(ChannelDeepen, TheRunTakesTheFilesTheEditsName) {
  raster("dem2", f, [](int, int) { return 200.f; });
  gis::VectorDoc doc;
  doc.objectType = gis::ObjectType::Line;
  gis::writeVector(dir / "rio2.vct", gis::ObjectType::Line, {{1, {{{25, 150}, {25, 0}}}}}, doc);
  raster("canal", f, [](int c, int) { return c == 2 ? 3.f : 0.f; });
  raster("canal2", f, [](int c, int) { return c == 9 ? 3.f : 0.f; });
  struct Row {
    std::string name;
    std::function<void(terrain::TfrmAltPrf&, ui::testing::ScriptedUi&)> fill;
    std::string refusal;                          // "" when it runs
    std::vector<std::pair<int, int>> trench;      // cells at the full depth
    std::vector<std::pair<int, int>> untouched;   // cells left at the model's height
    float height = 100;                           // the model's height
  };
  auto raster = [this](terrain::TfrmAltPrf& form, ui::testing::ScriptedUi& ui) {
    form.rdbHdrRst->click();
    ui.choosePickFile(w + "canal.rst");
    form.btnHdrRstClick();
  };
  const std::vector<Row> rows{
      {"model typed", [](auto& form, auto&) { form.edtAlt->setText("dem2"); }, "", {{7, 3}}, {{2, 3}}, 200},
      {"river typed", [](auto& form, auto&) { form.rivers->edit->setText("rio2.vct"); }, "", {{2, 3}}, {{7, 3}}},
      {"lake typed",
       [](auto& form, auto&) {
         form.lakes->spin->setValue(1);
         form.lakes->edit->setText("lago");
       },
       "", {{7, 3}, {12, 3}}, {{2, 3}}},
      {"hydrography raster typed",
       [&](auto& form, auto& ui) {
         raster(form, ui);
         form.edtHdrRst->setText("canal2");
       },
       "", {{9, 3}}, {{2, 3}, {7, 3}}},
      {"model not found", [](auto& form, auto&) { form.edtAlt->setText("nada"); },
       "No se encontró la altitud \"nada\": escriba el nombre de uno que exista o elíjalo con \".rst\"."},
      {"river not found", [](auto& form, auto&) { form.rivers->edit->setText("nada"); },
       "No se encontró el río 1 \"nada\""},
      {"hydrography raster not found",
       [&](auto& form, auto& ui) {
         raster(form, ui);
         form.edtHdrRst->setText("nada");
       },
       "No se encontró la hidrografía \"nada\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (const char* ext : {".rst", ".rdc"}) fs::remove(dir / ("dem3x2" + std::string(ext)));
    ui::testing::ScriptedUi ui;
    auto form = std::make_unique<terrain::TfrmAltPrf>();
    ui.choosePickFile(w + "dem.rst");
    form->btnAltClick();
    form->speHdr->setValue(3);
    form->cmbHdrDpt->setCurrentText("2.5");
    ui.choosePickFile(w + "rio.vct");
    form->rivers->pick();
    row.fill(*form, ui);
    ASSERT_TRUE(form->btnYes->isEnabled());
    ASSERT_EQ(form->edtAltPrf->text(), "dem3x2");
    const auto bytes = testsupport::folderBytes(dir);
    const auto ids = testsupport::folderIdentities(dir);
    if (!row.refusal.empty()) ui.expectValidation(row.refusal);
    form->btnYesClick();
    EXPECT_EQ(ui.verify(), "");
    if (!row.refusal.empty()) {
      EXPECT_TRUE(testsupport::folderDifferences(bytes, testsupport::folderBytes(dir)).empty());
      EXPECT_EQ(testsupport::folderIdentities(dir), ids);
      continue;
    }
    const gis::Raster out = read("dem3x2");
    for (const auto& [c, r] : row.trench) EXPECT_FLOAT_EQ(out.at(c, r), row.height - 2.5f) << c << "," << r;
    for (const auto& [c, r] : row.untouched) EXPECT_FLOAT_EQ(out.at(c, r), row.height) << c << "," << r;
  }
}

}  // namespace
