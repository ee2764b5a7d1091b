// pointshift: the relocation against the module chain it stands for, run point by point through
// RunModule (window, distance, weighting, maximum, marking, first marked cell), on a 7 x 7 raster.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "fixture.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/vector.hpp"
#include "terrain/form_parts.hpp"
#include "terrain/rps_command.hpp"

namespace {

namespace fs = std::filesystem;

struct Moved {
  double x, y;
};

class PointShift : public terraintest::WorkFolder {
 protected:
  // 7 x 7 cells of 10 m from (0, 0); the weight rises to 40 at column 5, row 1 (from the top), with
  // two cells of 20 at equal distance from the point of the tie case.
  void SetUp() override {
    f.cols = f.rows = 7;
    f.maxX = f.maxY = 70;
    raster("peso", f, [](int c, int r) {
      if (c == 5 && r == 1) return 40.f;
      if ((c == 1 && r == 4) || (c == 3 && r == 4)) return 20.f;
      return float(c + r);
    });
    raster("mascara", f, [](int c, int r) { return c == 6 && r >= 5 ? 1.f : 0.f; });
  }

  // The chain for one point: the window of radius R around the point's cell, weighted by the
  // distance in cells + 1, the cells within 0.00001 of the maximum marked, the first one listed.
  Moved chain(const std::string& A, double x, double y, int R) {
    gis::Engine& e = gis::Engine::instance();
    base::writeFileAtomically(dir / "~$~Inp1.xyz",
                              base::formatPascal(x) + " " + base::formatPascal(y) + " 1\r\n");
    e.RunModule("XYZIdris", "1*1*" + w + "~$~Inp1.xyz*" + w + "~$~Inp0.vct*plane*m*1");
    e.RunModule("Convert", w + "~$~Inp0.vct*" + w + "~$~Inp1.vct*V*1*2*2");
    const double c = 10;
    const int column = int(std::trunc(x / c)), row = int(std::trunc(y / c));
    const double x0 = std::max(0.0, (column - R) * c), x1 = std::min(70.0, (column + R + 1) * c);
    const double y0 = std::max(0.0, (row - R) * c), y1 = std::min(70.0, (row + R + 1) * c);
    auto g = [](double v) { return base::formatGeneral(v); };
    e.RunModule("Window", A + ".rst*" + w + "~$~Inp1Rnf.rst*2*" + g(x0) + "*" + g(y1) + "*" + g(x1) + "*" + g(y0) + "*0");
    e.RunModule("Initial", w + "~$~Inp1.rst*1*1*0*1*" + w + "~$~Inp1Rnf.rst*");
    e.RunModule("Rastervector", "1*1*" + w + "~$~Inp1.vct*" + w + "~$~Inp1.rst*2");
    e.RunModule("Distance", w + "~$~Inp1.rst*" + w + "~$~Inp1Dst.rst");
    e.RunModule("Scalar", w + "~$~Inp1Dst.rst*" + w + "~$~Inp1Cld.rst*4*10");
    e.RunModule("Scalar", w + "~$~Inp1Cld.rst*" + w + "~$~Inp1Pnd.rst*1*1");
    e.RunModule("Overlay", "42*" + w + "~$~Inp1Rnf.rst*" + w + "~$~Inp1Pnd.rst*" + w + "~$~Inp1RnfPnd.rst");
    const double m = *base::parseNumber(e.ReadRasterDocField(w + "~$~Inp1RnfPnd.rdc", 14));
    const std::string lo = g(m - 0.00001);
    e.RunModule("Reclass", "I*" + w + "~$~Inp1RnfPnd.rst*" + w + "~$~Inp1RnfMxm.rst*2*0*0*" + lo + "*1*" + lo + "*" +
                               g(m) + "*-9999*1");
    e.RunModule("Rastervector", "2*1*" + w + "~$~Inp1RnfMxm.rst*" + w + "~$~Inp1RnfMxm.vct");
    e.RunModule("XYZIdris", "2*1*" + w + "~$~Inp1RnfMxm.vct*" + w + "~$~Out1.xyz*");
    std::istringstream first(base::readFileBytes(dir / "~$~Out1.xyz"));
    Moved out{};
    first >> out.x >> out.y;
    return out;
  }

  void points(const std::vector<std::pair<double, double>>& xy) {
    std::vector<gis::Feature> features;
    for (std::size_t i = 0; i < xy.size(); ++i) features.push_back({double(i + 1), {{{xy[i].first, xy[i].second}}}});
    gis::writeVector(dir / "puntos.vct", gis::ObjectType::Point, features, gis::VectorDoc{});
  }

  terrain::RelocateRequest request(int R) const {
    terrain::RelocateRequest r;
    r.workingFolder = w;
    r.input = w + "puntos";
    r.output = w + "puntos_" + std::to_string(R);
    r.elevation = false;
    r.weight = w + "peso";
    r.radius = R;
    return r;
  }
  // The request with the raster mask "mascara"; without `weighted`, the mask alone attracts.
  terrain::RelocateRequest maskRequest(int R, bool weighted) const {
    terrain::RelocateRequest r = request(R);
    r.attraction = weighted;
    if (!weighted) r.weight.clear();
    r.mask = true;
    r.rasterMasks[0] = w + "mascara";
    return r;
  }

  gis::Frame f;
};

TEST_F(PointShift, EachPointGoesWhereTheChainPutsIt) {
  const struct {
    const char* what;
    double x, y;
    int R;
  } cases[] = {
      {"radius 1 at the west border", 3, 35, 1},
      {"own cell wins", 55, 55, 1},
      {"a tie: the first from the top wins", 25, 25, 1},
      {"radius 3 reaches the peak", 35, 35, 3},
      {"on the south-west corner", 0, 0, 1},
  };
  for (const auto& c : cases) {
    points({{c.x, c.y}});
    const terrain::RelocateResult res = terrain::relocatePoints(request(c.R));
    EXPECT_TRUE(res.kept.empty()) << c.what;
    const gis::Vector out = gis::readVector(dir / ("puntos_" + std::to_string(c.R) + ".vct"));
    ASSERT_EQ(out.features.size(), 1u) << c.what;
    const Moved expected = chain(w + "peso", c.x, c.y, c.R);
    EXPECT_DOUBLE_EQ(out.features[0].parts[0][0].x, expected.x) << c.what;
    EXPECT_DOUBLE_EQ(out.features[0].parts[0][0].y, expected.y) << c.what;
    EXPECT_EQ(out.features[0].id, 1) << c.what;
  }
}

// Points off the raster whose window still meets it move within the part of the window on the
// raster, their distances counted from their own cell beyond the edge; the others keep their place.
TEST_F(PointShift, PointsOffTheRasterWithinTheRadius) {
  points({{-4, 15}, {-25, 15}, {-35, 15}});
  const terrain::RelocateResult res = terrain::relocatePoints(request(2));
  ASSERT_EQ(res.kept.size(), 1u);
  EXPECT_EQ(res.kept[0], "3 (-35, 15)");
  const gis::Vector out = gis::readVector(dir / "puntos_2.vct");
  ASSERT_EQ(out.features.size(), 3u);
  // -4 truncates to column 0: the cell of 20 one column east and one row north wins,
  // 20 / (1.414 + 1) against at most 8 / (2.236 + 1) elsewhere.
  EXPECT_DOUBLE_EQ(out.features[0].parts[0][0].x, 15);
  EXPECT_DOUBLE_EQ(out.features[0].parts[0][0].y, 25);
  // -25 is column -2: only column 0 is left, and its bottom cell, 6 / (2.236 + 1), wins.
  EXPECT_DOUBLE_EQ(out.features[1].parts[0][0].x, 5);
  EXPECT_DOUBLE_EQ(out.features[1].parts[0][0].y, 5);
  EXPECT_DOUBLE_EQ(out.features[2].parts[0][0].x, -35);
}

TEST_F(PointShift, MaskOnlyAndAPointFarOutside) {
  // With the mask alone each point goes to the nearest mask cell of its window.
  points({{45, 5}, {500, 500}, {45, 25}});
  const terrain::RelocateResult res = terrain::relocatePoints(maskRequest(2, false));
  // Point 2 is far outside; point 3's window (columns 2 to 6, rows 2 to 6 from the top) reaches
  // the mask in column 6.
  ASSERT_EQ(res.kept.size(), 1u);
  EXPECT_EQ(res.kept[0], "2 (500, 500)");
  EXPECT_NE(terrain::keptMessage(res.kept).find("2 (500, 500)"), std::string::npos);
  const gis::Vector out = gis::readVector(dir / "puntos_2.vct");
  ASSERT_EQ(out.features.size(), 3u);
  const Moved first = chain(w + "~$~Msk", 45, 5, 2);
  EXPECT_DOUBLE_EQ(out.features[0].parts[0][0].x, first.x);
  EXPECT_DOUBLE_EQ(out.features[0].parts[0][0].y, first.y);
  EXPECT_DOUBLE_EQ(first.x, 65);
  EXPECT_DOUBLE_EQ(out.features[1].parts[0][0].x, 500);  // kept
  const Moved third = chain(w + "~$~Msk", 45, 25, 2);
  EXPECT_DOUBLE_EQ(out.features[2].parts[0][0].x, third.x);
  EXPECT_DOUBLE_EQ(out.features[2].parts[0][0].y, third.y);
  // The user's mask was not written.
  EXPECT_FLOAT_EQ(read("mascara").at(0, 0), 0);
}

// A mask near one point and more than R cells from another: the first goes onto the mask; the
// window of the second holds no attraction (all 0, where the chain marks no cell), so it keeps its
// coordinates and is listed in the closing message. With the mask alone and with the weight times
// the mask.
TEST_F(PointShift, APointWithoutAttractionInItsWindowKeepsItsPlace) {
  for (const bool weighted : {false, true}) {
    SCOPED_TRACE(weighted ? "weight times the mask" : "the mask alone");
    points({{55, 5}, {15, 55}});
    const terrain::RelocateResult res = terrain::relocatePoints(maskRequest(2, weighted));
    const gis::Vector out = gis::readVector(dir / "puntos_2.vct");
    ASSERT_EQ(out.features.size(), 2u);
    // Point 1 (column 5, bottom row): the mask cell east of it, at one cell (1 / 2, or 12 / 2),
    // beats the one north-east (1 / 2.414, or 11 / 2.414).
    EXPECT_DOUBLE_EQ(out.features[0].parts[0][0].x, 65);
    EXPECT_DOUBLE_EQ(out.features[0].parts[0][0].y, 5);
    EXPECT_DOUBLE_EQ(out.features[1].parts[0][0].x, 15);
    EXPECT_DOUBLE_EQ(out.features[1].parts[0][0].y, 55);
    EXPECT_EQ(out.features[1].id, 2);
    ASSERT_EQ(res.kept, std::vector<std::string>{"2 (15, 55)"});
    EXPECT_NE(terrain::keptMessage(res.kept).find("\n2 (15, 55)"), std::string::npos);
    // The chain marks no cell in that window.
    chain(res.attraction, 15, 55, 2);
    EXPECT_EQ(text("~$~Out1.xyz"), "");
  }
}

TEST_F(PointShift, VectorMasksAreBurntIntoACopyAndFramesAreChecked) {
  points({{15, 15}});
  gis::VectorDoc doc;
  doc.objectType = gis::ObjectType::Polygon;
  gis::writeVector(dir / "zona.vct", gis::ObjectType::Polygon, {{1, {{{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0}}}}},
                   doc);
  terrain::RelocateRequest r = maskRequest(1, true);
  r.vectorMasks[0] = w + "zona";
  const auto before = base::readFileBytes(dir / "mascara.rst");
  terrain::relocatePoints(r);
  EXPECT_EQ(base::readFileBytes(dir / "mascara.rst"), before);
  // Weight times the mask: within the window only the polygon's cells count.
  const gis::Vector out = gis::readVector(dir / "puntos_1.vct");
  const Moved expected = chain(w + "~$~Atr", 15, 15, 1);
  EXPECT_DOUBLE_EQ(out.features[0].parts[0][0].x, expected.x);
  EXPECT_DOUBLE_EQ(out.features[0].parts[0][0].y, expected.y);
  EXPECT_LT(expected.x, 20);
  EXPECT_LT(expected.y, 20);

  // Refusals: vector masks alone have no frame; a raster of another grid.
  terrain::RelocateRequest alone = request(1);
  alone.attraction = false;
  alone.weight.clear();
  alone.mask = true;
  alone.vectorMasks[0] = w + "zona";
  EXPECT_EQ(terrain::relocateProblem(alone), "Se requiere un raster de peso o una máscara matricial para el marco.");
  gis::Frame other = f;
  other.cols = 8;
  other.maxX = 80;
  raster("otra", other, [](int, int) { return 1.f; });
  terrain::RelocateRequest mixed = request(1);
  mixed.mask = true;
  mixed.rasterMasks[0] = w + "otra";
  EXPECT_NE(terrain::relocateProblem(mixed).find("otra.rst"), std::string::npos);
  EXPECT_THROW(terrain::relocatePoints(mixed), std::runtime_error);
}

}  // namespace

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "platform/ui/testing.hpp"
#include "platform/ui/testing/screen_fit.hpp"
#include "platform/base/testing/folders.hpp"
#include "terrain/PntRps.hpp"
#include "terrain/WtrPrf.hpp"
#include "terrain/slot_spin.hpp"
#include "tabletools/CnvTblVlx.hpp"

namespace {

TEST_F(PointShift, FormBoxesNamesAndSubForms) {
  ui::testing::ScriptedUi ui;
  auto* form = new terrain::TfrmPntRps;
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Reubicación de puntos"));
  ui::testing::expectFitsSmallScreen(*form, "TfrmPntRps");
  terraintest::screenshot(form, "TfrmPntRps");
  EXPECT_TRUE(form->chbAtr->isChecked());
  EXPECT_FALSE(form->grbMsk->isEnabled());
  EXPECT_FALSE(form->grbPrm->isEnabled());
  EXPECT_TRUE(form->rasterMasks->edit->isHidden());
  // The raster-mask spin refuses 0 while the vector spin is 0 too; it cannot skip an empty slot.
  form->vectorMasks->spin->setValue(0);
  EXPECT_EQ(form->vectorMasks->value(), 1);
  form->rasterMasks->spin->setValue(2);
  EXPECT_EQ(form->rasterMasks->value(), 1);
  EXPECT_FALSE(form->rasterMasks->edit->isHidden());
  // Attraction and mask are never both off.
  form->chbAtr->click();
  EXPECT_FALSE(form->chbAtr->isChecked());
  EXPECT_TRUE(form->chbMsk->isChecked());
  EXPECT_TRUE(form->grbMsk->isEnabled());
  form->chbMsk->click();
  EXPECT_TRUE(form->chbAtr->isChecked());
  EXPECT_FALSE(form->chbMsk->isChecked());
  // "prf" only with "Altitud".
  form->rdbWgh->click();
  EXPECT_TRUE(form->btnPrf->isHidden());
  form->rdbAlt->click();
  EXPECT_FALSE(form->btnPrf->isHidden());

  // The output follows the radius while its name is the default one.
  points({{15, 15}});
  ui.choosePickFile(w + "puntos.vct");
  form->btnInpClick();
  EXPECT_EQ(form->edtInp->text(), "puntos.vct");
  EXPECT_EQ(form->edtOut->text(), "puntos_1");
  form->speRps->setValue(3);
  EXPECT_EQ(form->edtOut->text(), "puntos_3");
  EXPECT_EQ(form->output, w + "puntos_3");

  // "prf": the deepening form in this form's place; its run hands the model over as the weight
  // without enabling the parameters.
  terrain::TfrmAltPrf* prf = form->btnPrfClick();
  QPointer<terrain::TfrmAltPrf> alive(prf);
  EXPECT_FALSE(form->isVisible());
  emit prf->deepened("peso", terrain::q(w + "peso"));
  EXPECT_EQ(form->edtWgh->text(), "peso");
  EXPECT_EQ(form->weight, w + "peso");
  EXPECT_FALSE(form->grbPrm->isEnabled());
  prf->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(alive);
  EXPECT_TRUE(form->isVisible());

  // "tbl": the table-to-points form, captioned as table2points' build, in this form's place.
  QWidget* tbl = form->btnMdbVctClick();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(tbl->windowTitle(), "Conversion de una tabla en un vector de puntos");
  tbl->close();
  EXPECT_TRUE(form->isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // A run with the weight ("Peso") on the radius of 3: the point goes to the peak.
  form->rdbWgh->click();
  ui.choosePickFile(w + "peso.rst");
  form->btnWghClick();
  EXPECT_TRUE(form->grbPrm->isEnabled());
  EXPECT_EQ(form->edtRpsRsl->text(), "10");
  EXPECT_EQ(form->edtRpsBfr->text(), "30");
  ASSERT_TRUE(form->btnYes->isEnabled());
  form->btnYesClick();
  const gis::Vector out = gis::readVector(dir / "puntos_3.vct");
  ASSERT_EQ(out.features.size(), 1u);
  const Moved expected = chain(w + "peso", 15, 15, 3);
  EXPECT_DOUBLE_EQ(out.features[0].parts[0][0].x, expected.x);
  EXPECT_DOUBLE_EQ(out.features[0].parts[0][0].y, expected.y);
  EXPECT_EQ(ui.verify(), "");
  delete form;
}

// The run from the form, "Peso" times the raster mask: the closing message lists the point whose
// window holds no attraction.
TEST_F(PointShift, FormListsThePointsThatKeepTheirPlace) {
  ui::testing::ScriptedUi ui;
  auto* form = new terrain::TfrmPntRps;
  points({{55, 5}, {15, 55}});
  ui.choosePickFile(w + "puntos.vct");
  form->btnInpClick();
  form->rdbWgh->click();
  ui.choosePickFile(w + "peso.rst");
  form->btnWghClick();
  form->chbMsk->click();
  form->rasterMasks->spin->setValue(1);
  ui.choosePickFile(w + "mascara.rst");
  ASSERT_TRUE(form->rasterMasks->pick());
  form->speRps->setValue(2);
  ASSERT_TRUE(form->btnYes->isEnabled());
  ui.expectMessage("Estos puntos conservan sus coordenadas (su ventana queda fuera del raster o no tiene celda de "
                   "máxima atracción):\n2 (15, 55)");
  form->btnYesClick();
  const gis::Vector out = gis::readVector(dir / "puntos_2.vct");
  ASSERT_EQ(out.features.size(), 2u);
  EXPECT_DOUBLE_EQ(out.features[0].parts[0][0].x, 65);
  EXPECT_DOUBLE_EQ(out.features[1].parts[0][0].x, 15);
  EXPECT_DOUBLE_EQ(out.features[1].parts[0][0].y, 55);
  EXPECT_EQ(ui.verify(), "");
  delete form;
}

// The files the form's edits name, picked or typed over the picked name: the run takes the typed
// ones (against the module chain on them), and refuses a name that is not found before anything
// is written.
TEST_F(PointShift, TheRunTakesTheFilesTheEditsName) {
  points({{15, 15}});
  gis::writeVector(dir / "otros.vct", gis::ObjectType::Point, {{1, {{{45, 25}}}}}, gis::VectorDoc{});
  raster("peso2", f, [](int c, int r) { return c == 0 && r == 6 ? 100.f : 1.f; });
  raster("mascara2", f, [](int c, int r) { return c == 0 && r >= 5 ? 1.f : 0.f; });
  struct Row {
    std::string name;
    std::function<void(terrain::TfrmPntRps&, ui::testing::ScriptedUi&)> fill;
    std::string refusal;            // "" when it runs
    std::string attraction;         // the raster the chain weighs
    double x = 0, y = 0;            // the point the chain moves
    std::string pickedAttraction;   // what the picked files would give, to tell the two apart
    double pickedX = 0, pickedY = 0;
  };
  auto maskAlone = [this](terrain::TfrmPntRps& form, ui::testing::ScriptedUi& ui) {
    form.chbMsk->click();
    form.chbAtr->click();
    form.rasterMasks->spin->setValue(1);
    ui.choosePickFile(w + "mascara.rst");
    ASSERT_TRUE(form.rasterMasks->pick());
  };
  const std::vector<Row> rows{
      {"points typed", [](auto& form, auto&) { form.edtInp->setText("otros.vct"); }, "", "peso", 45, 25, "peso", 15, 15},
      {"weight typed", [](auto& form, auto&) { form.edtWgh->setText("peso2"); }, "", "peso2", 15, 15, "peso", 15, 15},
      {"raster mask typed",
       [&](auto& form, auto& ui) {
         maskAlone(form, ui);
         form.rasterMasks->edit->setText("mascara2");
       },
       "", "mascara2", 15, 15, "mascara", 15, 15},
      {"points not found", [](auto& form, auto&) { form.edtInp->setText("nada.vct"); },
       "No se encontró el vector de puntos \"nada.vct\": escriba el nombre de uno que exista o elíjalo con \".vct\"."},
      {"weight not found", [](auto& form, auto&) { form.edtWgh->setText("nada"); },
       "No se encontró el raster de atracción \"nada\""},
      {"mask not found",
       [&](auto& form, auto& ui) {
         maskAlone(form, ui);
         form.rasterMasks->edit->setText("nada");
       },
       "No se encontró la máscara matricial 1 \"nada\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove(dir / "puntos_3.vct");
    fs::remove(dir / "puntos_3.vdc");
    ui::testing::ScriptedUi ui;
    auto form = std::make_unique<terrain::TfrmPntRps>();
    ui.choosePickFile(w + "puntos.vct");
    form->btnInpClick();
    form->rdbWgh->click();
    ui.choosePickFile(w + "peso.rst");
    form->btnWghClick();
    form->speRps->setValue(3);
    row.fill(*form, ui);
    ASSERT_TRUE(form->btnYes->isEnabled());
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
    const gis::Vector out = gis::readVector(dir / "puntos_3.vct");
    ASSERT_EQ(out.features.size(), 1u);
    const Moved expected = chain(w + row.attraction, row.x, row.y, 3);
    const Moved picked = chain(w + row.pickedAttraction, row.pickedX, row.pickedY, 3);
    EXPECT_TRUE(expected.x != picked.x || expected.y != picked.y);
    EXPECT_DOUBLE_EQ(out.features[0].parts[0][0].x, expected.x);
    EXPECT_DOUBLE_EQ(out.features[0].parts[0][0].y, expected.y);
  }
}

}  // namespace
