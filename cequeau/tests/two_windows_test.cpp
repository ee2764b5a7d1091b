// Two CEQUEAU link forms of hydrocycle's build on one working folder ("Ajuste de altitud y
// estaciones en red" and "Modelink"): each run works on the stations its own form shows, whatever
// the other window picks, and whatever another program writes or cleans in the folder between the
// pick and the run or while the squares question is open.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "cequeau/WtrCqu.hpp"
#include "cequeau/basin_grid.hpp"
#include "cequeau/model_files.hpp"
#include "cequeau/tests/fixture.hpp"
#include "gisattr/gisattr.hpp"
#include "platform/base/files.hpp"
#include "platform/base/testing/folders.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/testing/gis_testing.hpp"
#include "platform/gis/vector.hpp"
#include "platform/ui/testing.hpp"

namespace {

namespace fs = std::filesystem;
using cequeau::TfrmWtrCqu;

// 30 x 30 cells of 25 m with a valley along column 15 falling to the south:
// z = 500 + 2 |c - 15| + (29 - r), row 0 to the north. Off the valley the steepest fall is the
// diagonal towards the valley and south (a drop of 3 over sqrt 2, against 2 across and 1 south),
// so every cell runs diagonally into the valley and then south along it: a station on the valley
// in row R drains exactly the cells with r + |c - 15| <= R: 555 cells for a station in row 25,
// 81 for one in row 8.
constexpr int kSize = 30, kValley = 15;
constexpr double kWest = 500000, kSouth = 4000000, kSide = 25;

std::size_t cellsDrainingTo(int stationRow) {
  std::size_t n = 0;
  for (int r = 0; r < kSize; ++r)
    for (int c = 0; c < kSize; ++c) n += r + std::abs(c - kValley) <= stationRow;
  return n;
}

double centreX(int c) { return kWest + (c + 0.5) * kSide; }
double centreY(int r) { return kSouth + (kSize - r - 0.5) * kSide; }

// A station file of the valley: one station on the river, its identifier and its row.
struct Station {
  const char* file;
  double id;
  const char* idText;  // as the copy with whole-number identifiers writes it
  int row;
};
const Station kLow{"Bajo", 4.4, "4", 25};  // low on the river: most of the valley
const Station kHigh{"Alto", 7, "7", 8};    // high up: its head only

// Boxes as the scripted interaction answers them, and something another window or program does
// while the squares question is open.
class QuestionUi : public ui::testing::ScriptedUi {
 public:
  std::function<void()> duringQuestion;
  ui::Answer show(const ui::Box& box) override {
    if (box.kind == ui::Kind::Question && duringQuestion) std::exchange(duringQuestion, {})();
    return ScriptedUi::show(box);
  }
};

class TwoWindows : public cequeau_test::HomeFolder {
 protected:
  void SetUp() override {
    cequeau_test::HomeFolder::SetUp();
    gis::Frame f;
    f.cols = kSize;
    f.rows = kSize;
    f.minX = kWest;
    f.maxX = kWest + kSize * kSide;
    f.minY = kSouth;
    f.maxY = kSouth + kSize * kSide;
    f.refSystem = "utm-31n";
    std::vector<float> dem(f.cellCount());
    for (int r = 0; r < kSize; ++r)
      for (int c = 0; c < kSize; ++c)
        dem[std::size_t(r) * kSize + c] = float(500 + 2 * std::abs(c - kValley) + (29 - r));
    gis::writeRaster(data() + "Alt.rst", f, gis::DataType::Real, dem);
    gis::writeRaster(data() + "Ocp.rst", f, gis::DataType::Byte, std::vector<float>(f.cellCount(), 2));
    gis::VectorDoc doc;
    doc.refSystem = "utm-31n";
    for (const Station& s : {kLow, kHigh})
      gis::writeVector(data() + s.file + ".vct", gis::ObjectType::Point,
                       {{s.id, {{{centreX(kValley), centreY(s.row)}}}}}, doc);
    gis::writeVector(data() + "EMt.vct", gis::ObjectType::Point, {{2, {{{centreX(3), centreY(3)}}}}}, doc);
    const std::vector<gis::Point2> ring = {
        {f.minX, f.minY}, {f.minX, f.maxY}, {f.maxX, f.maxY}, {f.maxX, f.minY}, {f.minX, f.minY}};
    gis::writeVector(data() + "Cnc.vct", gis::ObjectType::Polygon, {{1, {ring}}}, doc);
  }
  // hydrocycle's form as "Ajuste de altitud y estaciones en red" with the elevation and the stations
  // picked, or as "Modelink" with every layer picked.
  enum class Opening { Altitude, Model };
  std::unique_ptr<TfrmWtrCqu> hydrocycleForm(ui::ScriptedInteraction& ui, Opening opening, const Station& s) {
    auto form = std::make_unique<TfrmWtrCqu>(nullptr, cequeau::LinkBuild::Hydrocycle);
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    if (opening == Opening::Model)
      form->adjustAsModel();
    else
      form->adjustAsAltitude();
    ui.choosePickFile(data() + "Alt.rst");
    form->btnAltClick();
    ui.choosePickFile(data() + s.file + ".vct");
    form->btnEHdClick();
    if (opening == Opening::Model) {
      ui.choosePickFile(data() + "Cnc.vct");
      form->btnCncClick();
      ui.choosePickFile(data() + "Ocp.rst");
      form->btnOcpClick();
      ui.choosePickFile(data() + "EMt.vct");
      form->btnEMtClick();
    }
    return form;
  }

  // Cells of the basin the last "Preprocesar" built.
  std::size_t basinCells() const {
    const gis::Raster basin = gis::readRaster(W() + "Cnc0x0x0.rst");
    std::size_t n = 0;
    for (float v : basin.cells) n += v != 0;
    return n;
  }

  // "Procesar" answered yes; the basin file's main-station line it wrote.
  std::string process(QuestionUi& ui, TfrmWtrCqu& form) {
    ui.answerQuestion(ui::Answer::Yes, "cuadros enteros intersectan la cuenca");
    ui.expectMessage("Archivos para CEQUeau generados en la carpeta");
    EXPECT_TRUE(form.btnYes->isEnabled());
    form.btnYes->click();
    const std::string bv = home() + "/Cqu/work/10/work10.Bv";
    const auto lines = base::readTextLines(bv);
    return lines.empty() ? std::string() : lines.front();
  }

  // The beginning of the main-station line for station `s` on the grid the form shows: its square
  // counted from the grid's south-west corner (whole squares), and its identifier.
  static std::string stationLine(const TfrmWtrCqu& form, const Station& s) {
    const double side = form.edtCdrRsl->text().toDouble();
    const double west = form.edtCdrXmn->text().toDouble(), south = form.edtCdrYmn->text().toDouble();
    const int column = form.speCdrCl1->value() + int(std::floor((centreX(kValley) - west) / side));
    const int row = form.speCdrRw1->value() + int(std::floor((centreY(s.row) - south) / side));
    auto right3 = [](int v) {
      const std::string t = std::to_string(v);
      return std::string(t.size() < 3 ? 3 - t.size() : 0, ' ') + t;
    };
    return "STAPRIN   " + right3(column) + right3(row) + " A " + s.idText + " ";
  }

  // cequeaulink's form with the elevation and the stations picked, in "Generar".
  std::unique_ptr<TfrmWtrCqu> cequeaulinkForm(ui::ScriptedInteraction& ui, const Station& s) {
    auto form = std::make_unique<TfrmWtrCqu>(nullptr, cequeau::LinkBuild::Cequeaulink);
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    ui.choosePickFile(data() + "Alt.rst");
    form->btnAltClick();
    ui.choosePickFile(data() + s.file + ".vct");
    form->btnEHdClick();
    EXPECT_EQ(form->edtCnc->text(), "Cnc0x0x0.vct");  // the default basin name
    return form;
  }

  // A river raster along `column` on the elevation's grid, "Rio<column>": along the valley, or
  // along column 5.
  std::string riverAlong(int column) const {
    const std::string rivers = data() + "Rio" + std::to_string(column) + ".rst";
    if (!fs::exists(rivers)) {
      const gis::Raster dem = gis::readRaster(data() + "Alt.rst");
      std::vector<float> river(dem.cells.size(), 0);
      for (int r = 0; r < kSize; ++r) river[std::size_t(r) * kSize + column] = 1;
      gis::writeRaster(rivers, dem.frame(), gis::DataType::Byte, river);
    }
    return rivers;
  }

  // cequeaulink's form deepening the river along `column` 1 cell wide and 10 deep, into "AltMdf1x10".
  std::unique_ptr<TfrmWtrCqu> deepeningForm(ui::ScriptedInteraction& ui, const Station& s, int column) {
    auto form = cequeaulinkForm(ui, s);
    form->chbHdrRst->setChecked(true);
    form->chbHdrRstClick();
    ui.choosePickFile(riverAlong(column));
    form->btnHdrRstClick();
    EXPECT_EQ(form->edtCnc->text(), "Cnc1x10x0.vct");
    return form;
  }

  // "Existente" after "Preprocesar": the land cover and the meteorological stations picked.
  void existente(ui::ScriptedInteraction& ui, TfrmWtrCqu& form) {
    ASSERT_EQ(form.btnYes->text(), "Procesar");
    ui.choosePickFile(data() + "Ocp.rst");
    form.btnOcpClick();
    ui.choosePickFile(data() + "EMt.vct");
    form.btnEMtClick();
  }

  // Whether `line` begins with `expected`, showing both when it does not.
  static ::testing::AssertionResult begins(const std::string& line, const std::string& expected) {
    if (line.rfind(expected, 0) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << line << "\" does not begin with \"" << expected << "\"";
  }
};

// Two "Ajuste de altitud" windows on one folder: each "Preprocesar" builds the basin of the
// stations its own form shows, whatever happened in the folder since its pick.
TEST_F(TwoWindows, EachAltitudeAdjustmentBuildsTheBasinOfItsOwnStations) {
  const struct {
    const char* between;
    std::function<void()> act;
  } cases[] = {
      {"nothing", [] {}},
      {"another program's cleanup", [this] { gisattr::DeleteTmp(W(), "~$~"); }},
      {"another window's copy of other stations",
       [this] {
         gis::VectorDoc doc;
         doc.refSystem = "utm-31n";
         gis::writeVector(W() + "~$~intEHd.vct", gis::ObjectType::Point,
                          {{7, {{{centreX(kValley), centreY(kHigh.row)}}}}}, doc);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("between the pick and the run: ") + c.between);
    ui::testing::ScriptedUi ui;
    auto low = hydrocycleForm(ui, Opening::Altitude, kLow);
    auto high = hydrocycleForm(ui, Opening::Altitude, kHigh);  // the second window picks the other stations
    EXPECT_EQ(low->edtEHd->text(), "Bajo.vct");
    c.act();
    ASSERT_TRUE(low->btnYes->isEnabled());
    low->btnYes->click();
    EXPECT_EQ(basinCells(), cellsDrainingTo(kLow.row));
    // The copy the run made carries whole-number identifiers.
    const std::string copy = W() + "~$~intEHd.vct";
    EXPECT_TRUE(fs::exists(copy));
    if (fs::exists(copy)) {
      const std::vector<gis::Feature> stations = gis::readVector(copy).features;
      EXPECT_EQ(stations.size(), 1u);
      EXPECT_TRUE(!stations.empty() && stations[0].id == 4);
    }
    c.act();
    high->btnYes->click();
    EXPECT_EQ(basinCells(), cellsDrainingTo(kHigh.row));
    // And the first window again, after the second ran.
    low->btnYes->click();
    EXPECT_EQ(basinCells(), cellsDrainingTo(kLow.row));
  }
}

// Two "Modelink" windows on one folder: each "Procesar" writes the model files of its own
// stations, whatever another window picks or another program does while the question is open.
TEST_F(TwoWindows, EachModelinkWritesTheFilesOfItsOwnStations) {
  const struct {
    const char* during;
    std::function<void()> act;
  } cases[] = {
      {"nothing", {}},
      {"another program's cleanup", [this] { gisattr::DeleteTmp(W(), "~$~"); }},
      {"another window's grid of smaller squares",
       [this] {
         const auto g = cequeau::gridOrigin({kWest, kWest + kSize * kSide, kSouth, kSouth + kSize * kSide}, kSide, 5);
         ASSERT_TRUE(g);
         cequeau::GridRequest r;
         r.workingFolder = W();
         r.basin = data() + "Cnc";
         r.subFolder = "5";
         r.west = double(g->west);
         r.south = double(g->south);
         r.east = g->east;
         r.north = g->north;
         r.firstColumn = r.firstRow = 1;
         r.columns = int(g->columns);
         r.rows = int(g->rows);
         r.factor = 5;
         r.olderBuild = true;
         cequeau::buildGrid(r);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("while the squares question is open: ") + c.during);
    QuestionUi ui;
    auto low = hydrocycleForm(ui, Opening::Model, kLow);
    auto high = hydrocycleForm(ui, Opening::Model, kHigh);  // the second window picks the other stations
    ui.duringQuestion = c.act;
    EXPECT_TRUE(begins(process(ui, *low), stationLine(*low, kLow)));
    ui.duringQuestion = c.act;
    EXPECT_TRUE(begins(process(ui, *high), stationLine(*high, kHigh)));
  }
}

// The basin of a form: cells of the basin raster `name` in the working folder.
std::size_t cellsOf(const std::string& raster) {
  const gis::Raster basin = gis::readRaster(raster);
  std::size_t n = 0;
  for (float v : basin.cells) n += v != 0;
  return n;
}

// Relocation within one cell. A station on the valley stays in its cell, whose accumulation is
// above half of the next cell's down the river (a neighbour's weighs half as much): the station in
// row R still drains the cells of row R.
void relocateWithinOneCell(TfrmWtrCqu& form) {
  form.chbEHd->setChecked(true);
  form.chbEHdClick();
  form.speEHd->setValue(1);
}

// Two "Ajuste de altitud" windows relocating with the same radius write the same "EHdMdf1": the
// first window's next run moves its own stations again or refuses, naming the file, never builds
// the basin of the other window's stations. Alone, each run moves the stations it moved before.
TEST_F(TwoWindows, RelocatedStationsThatAnotherWindowReplacedAreNeverTakenForTheFormsOwn) {
  const std::string relocated = W() + "EHdMdf1.vct";
  {
    SCOPED_TRACE("a lone window");
    ui::testing::ScriptedUi ui;
    auto a = hydrocycleForm(ui, Opening::Altitude, kHigh);
    relocateWithinOneCell(*a);
    a->btnYes->click();
    EXPECT_EQ(cellsOf(W() + "Cnc0x0x1.rst"), cellsDrainingTo(kHigh.row));
    a->btnYes->click();  // from the stations it relocated
    EXPECT_EQ(cellsOf(W() + "Cnc0x0x1.rst"), cellsDrainingTo(kHigh.row));
    EXPECT_EQ(a->edtEHd->text(), "Alto.vct");
  }
  {
    SCOPED_TRACE("another window relocates other stations in between");
    ui::testing::ScriptedUi ui;
    auto a = hydrocycleForm(ui, Opening::Altitude, kHigh);
    auto b = hydrocycleForm(ui, Opening::Altitude, kLow);
    relocateWithinOneCell(*a);
    relocateWithinOneCell(*b);
    a->btnYes->click();
    EXPECT_EQ(cellsOf(W() + "Cnc0x0x1.rst"), cellsDrainingTo(kHigh.row));
    b->btnYes->click();
    EXPECT_EQ(cellsOf(W() + "Cnc0x0x1.rst"), cellsDrainingTo(kLow.row));
    const std::string before = testsupport::readAll(W() + "Cnc0x0x1.rst");
    ui.expectError("El archivo " + relocated + " ya no es el que hizo esta ventana: otro programa lo reemplazó. "
                   "Elija de nuevo las estaciones hidrométricas y ejecute de nuevo \"Preprocesar\".");
    a->btnYes->click();
    EXPECT_EQ(testsupport::readAll(W() + "Cnc0x0x1.rst"), before);  // nothing made of the other's stations
    EXPECT_TRUE(a->btnYes->isEnabled());
    // The stations picked again: the run relocates them.
    ui.choosePickFile(data() + std::string(kHigh.file) + ".vct");
    a->btnEHdClick();
    a->btnYes->click();
    EXPECT_EQ(cellsOf(W() + "Cnc0x0x1.rst"), cellsDrainingTo(kHigh.row));
    // The other window's own stations are now this window's file: it refuses in turn.
    ui.expectError("El archivo " + relocated + " ya no es el que hizo esta ventana");
    b->btnYes->click();
  }
  {
    SCOPED_TRACE("another window moves the same stations to the same place");
    ui::testing::ScriptedUi ui;
    auto a = hydrocycleForm(ui, Opening::Altitude, kHigh);
    auto b = hydrocycleForm(ui, Opening::Altitude, kHigh);
    relocateWithinOneCell(*a);
    relocateWithinOneCell(*b);
    a->btnYes->click();
    b->btnYes->click();
    a->btnYes->click();  // the same file as its own: moved on as alone
    EXPECT_EQ(cellsOf(W() + "Cnc0x0x1.rst"), cellsDrainingTo(kHigh.row));
  }
}

// Two cequeaulink windows with the default basin name: "Procesar" in the first lays its grid on
// the basin its own "Preprocesar" made, or refuses, naming the basin; never on the other's.
TEST_F(TwoWindows, ProcesarAfterAnotherWindowsPreprocesarUsesItsOwnBasinOrRefuses) {
  auto squaresAsked = [](const QuestionUi& ui) {
    const auto asked = ui.shown(ui::Kind::Question);
    return asked.empty() ? std::string() : asked.back().text;
  };
  const std::string basin = W() + "Cnc0x0x0";
  std::string alone;
  {
    SCOPED_TRACE("a lone window");
    QuestionUi ui;
    auto a = cequeaulinkForm(ui, kHigh);
    a->btnYes->click();
    EXPECT_EQ(cellsOf(basin + ".rst"), cellsDrainingTo(kHigh.row));
    existente(ui, *a);
    EXPECT_TRUE(begins(process(ui, *a), stationLine(*a, kHigh)));
    alone = squaresAsked(ui);
  }
  {
    SCOPED_TRACE("another window preprocesses other stations in between");
    QuestionUi ui;
    auto a = cequeaulinkForm(ui, kHigh);
    auto b = cequeaulinkForm(ui, kLow);
    a->btnYes->click();
    b->btnYes->click();
    EXPECT_EQ(cellsOf(basin + ".rst"), cellsDrainingTo(kLow.row));
    existente(ui, *a);
    fs::remove_all(home() + "/Cqu");
    ui.expectError("El archivo " + basin + ".rst ya no es el que hizo esta ventana: otro programa lo reemplazó. "
                   "Ejecute de nuevo \"Preprocesar\" en \"Generar\".");
    a->btnYes->click();
    EXPECT_TRUE(ui.shown(ui::Kind::Question).empty());  // no squares counted on the other basin
    EXPECT_FALSE(fs::exists(home() + "/Cqu"));
    EXPECT_TRUE(a->btnYes->isEnabled());
    // "Preprocesar" again makes the basin this window's own.
    a->rdbCncPrp->setChecked(true);
    a->rdbCncPrpClick();
    a->btnYes->click();
    existente(ui, *a);
    EXPECT_TRUE(begins(process(ui, *a), stationLine(*a, kHigh)));
    EXPECT_EQ(squaresAsked(ui), alone);
  }
  {
    SCOPED_TRACE("another window preprocesses the same stations in between");
    QuestionUi ui;
    auto a = cequeaulinkForm(ui, kHigh);
    auto b = cequeaulinkForm(ui, kHigh);
    a->btnYes->click();
    b->btnYes->click();
    existente(ui, *a);
    EXPECT_TRUE(begins(process(ui, *a), stationLine(*a, kHigh)));
    EXPECT_EQ(squaresAsked(ui), alone);
  }
  {
    SCOPED_TRACE("another window deepens other rivers into an elevation of the same name");
    QuestionUi ui;
    auto a = deepeningForm(ui, kHigh, kValley);
    auto b = deepeningForm(ui, kHigh, 5);
    a->btnYes->click();
    b->btnYes->click();
    existente(ui, *a);
    fs::remove_all(home() + "/Cqu");
    ui.expectError("El archivo " + W() + "AltMdf1x10.rst ya no es el que hizo esta ventana: otro programa lo "
                   "reemplazó. Ejecute de nuevo \"Preprocesar\" en \"Generar\".");
    a->btnYes->click();
    EXPECT_TRUE(ui.shown(ui::Kind::Question).empty());
    EXPECT_FALSE(fs::exists(home() + "/Cqu"));
  }
  {
    SCOPED_TRACE("another window relocates other stations into the same file");
    QuestionUi ui;
    auto a = cequeaulinkForm(ui, kHigh);
    auto b = cequeaulinkForm(ui, kLow);
    relocateWithinOneCell(*a);
    relocateWithinOneCell(*b);
    a->btnYes->click();
    b->btnYes->click();
    existente(ui, *a);
    // "Existente" shows "Procesar" only: the step to run again is named with its mode.
    ui.expectError("El archivo " + W() + "EHdMdf1.vct ya no es el que hizo esta ventana: otro programa lo "
                   "reemplazó. Elija de nuevo las estaciones hidrométricas y ejecute de nuevo \"Preprocesar\" en "
                   "\"Generar\".");
    a->btnYes->click();
    EXPECT_TRUE(ui.shown(ui::Kind::Question).empty());
    EXPECT_EQ(ui.verify(), "");
  }
  {
    SCOPED_TRACE("another window's basin while the squares question is open");
    QuestionUi ui;
    auto a = cequeaulinkForm(ui, kHigh);
    auto b = cequeaulinkForm(ui, kLow);
    a->btnYes->click();
    existente(ui, *a);
    ui.duringQuestion = [&] { b->btnYes->click(); };
    fs::remove_all(home() + "/Cqu");
    ui.answerQuestion(ui::Answer::Yes, "cuadros enteros intersectan la cuenca");
    ui.expectError("El archivo " + basin + ".rst ya no es el que hizo esta ventana");
    a->btnYes->click();
    EXPECT_FALSE(fs::exists(home() + "/Cqu/work/10/work10.Bv"));
  }
}

// A "Preprocesar" that fails part way takes for this window's own only what it wrote itself, or
// what was still its own as it began. Another window's deepened elevation of the same name, made
// before the failed run, is refused by the next "Procesar"; a lone window goes on as before.
TEST_F(TwoWindows, AFailedPreprocesarTakesNoOtherWindowsElevationForItsOwn) {
  // A river raster on the elevation's grid without a river cell: the run begins, and the deepening
  // refuses it before writing anything. (One on another grid is refused before the run begins.)
  gis::Frame other;
  other.cols = other.rows = kSize;
  other.minX = kWest;
  other.maxX = kWest + kSize * kSide;
  other.minY = kSouth;
  other.maxY = kSouth + kSize * kSide;
  other.refSystem = "utm-31n";
  const std::string otherGrid = data() + "RioSinCeldas.rst";
  gis::writeRaster(otherGrid, other, gis::DataType::Byte, std::vector<float>(other.cellCount(), 0));
  // Back to "Generar" with `rivers` picked, and a "Preprocesar" that fails: on rivers without a
  // cell, or after it deepened the elevation again.
  enum class Failing { OnTheGrid, AfterDeepening };
  auto failingPreprocesar = [&](QuestionUi& ui, TfrmWtrCqu& form, Failing how, const std::string& rivers) {
    form.rdbCncPrp->setChecked(true);
    form.rdbCncPrpClick();
    ui.choosePickFile(rivers);
    form.btnHdrRstClick();
    ASSERT_EQ(form.btnYes->text(), "Preprocesar");
    if (how == Failing::OnTheGrid) {
      ui.expectError("no tiene celdas de río o lago");
      form.btnYes->click();
    } else {
      // The step after the deepening fails, as on a full disk.
      gistest::FailingModule failing(
          "Pitremoval", [](const gis::ModuleContext&) { return true; }, "no queda espacio en el disco");
      ui.expectError("no queda espacio en el disco");
      form.btnYes->click();
    }
    EXPECT_EQ(ui.verify(), "");
  };
  // "Existente" with the deepened basin picked, and "Procesar".
  auto existenteWithItsBasin = [&](QuestionUi& ui, TfrmWtrCqu& form) {
    form.rdbCncYes->setChecked(true);
    form.rdbCncYesClick();
    ui.choosePickFile(W() + "Cnc1x10x0.vct");
    form.btnCncClick();
    existente(ui, form);
    fs::remove_all(home() + "/Cqu");
  };
  const struct {
    const char* what;
    Failing how;
    std::string rivers;  // of the failed run
  } lone[] = {{"before it wrote anything", Failing::OnTheGrid, otherGrid},
              {"after it deepened other rivers into its elevation", Failing::AfterDeepening, riverAlong(5)}};
  for (const auto& c : lone) {
    SCOPED_TRACE(std::string("a lone window whose Preprocesar fails ") + c.what);
    QuestionUi ui;
    auto a = deepeningForm(ui, kHigh, kValley);
    a->btnYes->click();
    failingPreprocesar(ui, *a, c.how, c.rivers);
    existenteWithItsBasin(ui, *a);
    EXPECT_TRUE(begins(process(ui, *a), stationLine(*a, kHigh)));
    EXPECT_EQ(ui.verify(), "");
  }
  {
    SCOPED_TRACE("another window deepens other rivers before this one's Preprocesar fails");
    QuestionUi ui;
    auto a = deepeningForm(ui, kHigh, kValley);
    auto b = deepeningForm(ui, kHigh, 5);
    a->btnYes->click();
    b->btnYes->click();
    failingPreprocesar(ui, *a, Failing::OnTheGrid, otherGrid);
    existenteWithItsBasin(ui, *a);
    ui.expectError("El archivo " + W() + "AltMdf1x10.rst ya no es el que hizo esta ventana: otro programa lo "
                   "reemplazó. Ejecute de nuevo \"Preprocesar\" en \"Generar\".");
    a->btnYes->click();
    EXPECT_TRUE(ui.shown(ui::Kind::Question).empty());  // no squares counted on the other elevation
    EXPECT_FALSE(fs::exists(home() + "/Cqu"));          // no model files
    EXPECT_EQ(ui.verify(), "");
  }
}

// The files of the default basin, by extension, as their bytes ("" for a file that is not there).
std::vector<std::string> basinFiles(const std::string& basin) {
  std::vector<std::string> bytes;
  for (const char* ext : {".rst", ".rdc", ".vct", ".vdc"})
    bytes.push_back(fs::exists(basin + ext) ? testsupport::readAll(basin + ext) : std::string());
  return bytes;
}

// A "Preprocesar" that fails after the basin's raster, while its polygons are written: the
// earlier basin is back whole (or there is none), and a new window's "Procesar" on it lays the
// grid of the earlier basin, never polygons of one basin over the raster of another.
TEST_F(TwoWindows, APreprocesarFailingBetweenTheBasinsRasterAndPolygonsLeavesTheEarlierBasinWhole) {
  const std::string basin = W() + "Cnc0x0x0";
  std::string alone;
  {
    QuestionUi ui;
    auto a = cequeaulinkForm(ui, kHigh);
    a->btnYes->click();
    existente(ui, *a);
    process(ui, *a);
    alone = ui.shown(ui::Kind::Question).back().text;
  }
  for (const bool earlier : {true, false}) {
    SCOPED_TRACE(earlier ? "over an earlier basin" : "where there was no basin");
    for (const char* ext : {".rst", ".rdc", ".vct", ".vdc"}) fs::remove(basin + ext);
    QuestionUi ui;
    auto a = cequeaulinkForm(ui, kHigh);
    if (earlier) {
      a->btnYes->click();
      a->rdbCncPrp->setChecked(true);
      a->rdbCncPrpClick();
    }
    const auto before = basinFiles(basin);
    ui.choosePickFile(data() + std::string(kLow.file) + ".vct");
    a->btnEHdClick();
    {
      gistest::FailingModule failing(
          "Rastervector",
          [](const gis::ModuleContext& m) {
            return m.count() >= 5 && fs::path(m.param(5)).filename() == "Cnc0x0x0.vct";
          },
          "no queda espacio en el disco");
      ui.expectError("no queda espacio en el disco");
      a->btnYes->click();
    }
    EXPECT_EQ(ui.verify(), "");
    EXPECT_EQ(a->btnYes->text(), "Preprocesar");
    EXPECT_TRUE(basinFiles(basin) == before);  // not printed: rasters
    for (const auto& e : fs::directory_iterator(W()))
      EXPECT_EQ(e.path().filename().string().find(".~"), std::string::npos) << e.path();
    if (!earlier) continue;
    auto b = cequeaulinkForm(ui, kHigh);
    b->rdbCncYes->setChecked(true);
    b->rdbCncYesClick();
    ui.choosePickFile(basin + ".vct");
    b->btnCncClick();
    existente(ui, *b);
    fs::remove_all(home() + "/Cqu");
    EXPECT_TRUE(begins(process(ui, *b), stationLine(*b, kHigh)));
    EXPECT_EQ(ui.shown(ui::Kind::Question).back().text, alone);
    EXPECT_EQ(ui.verify(), "");
  }
}

// Stations that would lose their cells of the elevation are refused at "Preprocesar" by their own
// cause, before anything is written: another layer than points, another reference system, no
// point on the grid, an identifier beyond a 4-byte real (its cell is left 0) or beyond the whole
// numbers such a cell keeps exactly, only points of identifier 0 (the background; hydrocycle's
// build burns its whole-number copy, where 0.4 is 0), or a later 0 in a station's cell, whether
// the file or the relocation onto the river puts it there, on the elevation as picked or deepened.
// Every file of the working folder is left as it was, bytes and inode and time alike (the basin,
// the relocated stations and the deepened elevation of the earlier run among them), and the form
// stays in "Generar". A station on the grid's south edge lies on its last row; stations on and off
// the grid give the basin of those on it; two numbered stations in one cell give the basin of that
// cell; and a 0 that the relocation keeps off the station's cell takes nothing from it. The same in
// both builds of the form.
TEST_F(TwoWindows, PreprocesarRefusesStationsThatMarkNoCellOfTheElevation) {
  const double east = kWest + kSize * kSide;
  const gis::Feature high7{7, {{{centreX(kValley), centreY(kHigh.row)}}}};
  const std::string elevation = data() + "Alt.rst";
  auto file = [&](const char* name) { return data() + name + ".vct"; };
  const std::string cause = "la cuenca no tendría celdas. Dé a las estaciones identificadores distintos de 0.";
  struct Case {
    const char* name;
    gis::ObjectType type;
    const char* refSystem;
    std::vector<gis::Feature> stations;
    std::string cequeaulink, hydrocycle;  // the refusal in each build, "" when the basin is made
    std::size_t cells;                    // of the basin when made
    int radius = 0;                       // of the relocation onto the river, cells (0: none)
    bool deepened = false;                // the elevation deepened along the valley's river first
  };
  const gis::Feature low4{4, {{{centreX(kValley), centreY(kLow.row)}}}};
  // Two cells down and one across from the station, a 0 the relocation moves to the river one cell
  // below it; one cell up and across, one it moves onto the station's own cell (the station stays:
  // no cell within 2 weighs more than its own).
  const gis::Feature zeroApart{0, {{{centreX(kValley + 1), centreY(kHigh.row)}}}};
  const gis::Feature zeroOnto{0, {{{centreX(kValley + 1), centreY(kHigh.row - 1)}}}};
  const std::vector<Case> cases = {
      {"Geograficas", gis::ObjectType::Point, "latlong", {{7, {{{-99.1, 19.4}}}}, {4, {{{-99.0, 19.5}}}}},
       "Las estaciones hidrométricas de " + file("Geograficas") +
           " están en el sistema de referencia \"latlong\" y la altitud " + elevation +
           " en \"utm-31n\": las estaciones no se pueden situar en sus celdas. Elija estaciones en el sistema de "
           "referencia \"utm-31n\".",
       "=", 0},
      {"Linea", gis::ObjectType::Line, "utm-31n", {{7, {{{600000, 2100000}, {601000, 2101000}}}}},
       "Las estaciones hidrométricas de " + file("Linea") +
           " son una capa de líneas: se necesita una capa de puntos. Elija el archivo vectorial de puntos de las "
           "estaciones.",
       "=", 0},
      {"Fuera", gis::ObjectType::Point, "utm-31n",
       {{3, {{{east + 1, centreY(kHigh.row)}}}}, {8, {{{600000, 2100000}}}}},
       "Ninguna de las estaciones hidrométricas de " + file("Fuera") + " está sobre la altitud " + elevation +
           ": la cuenca no tendría celdas. Elija estaciones dentro de la altitud.",
       "=", 0},
      {"Cero", gis::ObjectType::Point, "utm-31n", {{0, {{{centreX(kValley), centreY(kHigh.row)}}}}},
       "La estación hidrométrica de " + file("Cero") + " que está sobre la altitud " + elevation +
           " tiene el identificador 0: 0 es el fondo de la imagen en la que se marcan las estaciones, así que no "
           "marcaría ninguna celda y " + cause,
       "=", 0},
      {"CeroDespues", gis::ObjectType::Point, "utm-31n",
       {high7, {0, {{{centreX(kValley) + 1, centreY(kHigh.row) - 1}}}}, {12, {{{600000, 2100000}}}}},
       "La estación hidrométrica 7 de " + file("CeroDespues") + " comparte su celda de la altitud " + elevation +
           " con una estación de identificador 0 que se marca después: 0 es el fondo de la imagen en la que se "
           "marcan las estaciones, así que no marcaría ninguna celda y " + cause,
       "=", 0},
      // The 0 takes the cell of one of two stations: the basin would leave out that one's catchment.
      {"CeroEnUnaDeDos", gis::ObjectType::Point, "utm-31n",
       {high7, low4, {0, {{{centreX(kValley), centreY(kHigh.row)}}}}},
       "La estación hidrométrica 7 de " + file("CeroEnUnaDeDos") + " comparte su celda de la altitud " + elevation +
           " con una estación de identificador 0 que se marca después: 0 es el fondo de la imagen en la que se "
           "marcan las estaciones, así que no marcaría ninguna celda y la cuenca no incluiría la de esa estación. "
           "Dé a las estaciones identificadores distintos de 0.",
       "=", 0},
      // Whole numbers a 4-byte real cell does not keep exactly: 16777217 would be marked as
      // 16777216, and a raster holding 20000000 is not written.
      {"Grande", gis::ObjectType::Point, "utm-31n", {{16777217, {{{centreX(kValley), centreY(kHigh.row)}}}}},
       "La estación hidrométrica de " + file("Grande") + " que está sobre la altitud " + elevation +
           " tiene el identificador 16777217, más allá de 16777216 en valor absoluto: una celda de la imagen en la "
           "que se marcan las estaciones (un número real de 4 bytes) no guarda exactamente los números enteros "
           "mayores, así que la estación no quedaría marcada con su identificador. Dé a las estaciones "
           "identificadores de hasta 16777216 en valor absoluto.",
       "=", 0},
      {"OchoCifras", gis::ObjectType::Point, "utm-31n",
       {low4, {20000000, {{{centreX(kValley), centreY(kHigh.row)}}}}, {-16777218, {{{centreX(3), centreY(3)}}}}},
       "Las estaciones hidrométricas de " + file("OchoCifras") + " que están sobre la altitud " + elevation +
           " tienen los identificadores 20000000 y -16777218, más allá de 16777216 en valor absoluto: una celda de "
           "la imagen en la que se marcan las estaciones (un número real de 4 bytes) no guarda exactamente los "
           "números enteros mayores, así que las estaciones no quedarían marcadas con sus identificadores. Dé a "
           "las estaciones identificadores de hasta 16777216 en valor absoluto.",
       "=", 0},
      // Exactly the limit is kept as itself. Beyond it by a fraction, the identifier is refused as the
      // file has it; rounded to a whole number (hydrocycle's build), as the rounding makes it.
      {"Exacto", gis::ObjectType::Point, "utm-31n", {{16777216, {{{centreX(kValley), centreY(kHigh.row)}}}}}, "", "",
       cellsDrainingTo(kHigh.row)},
      {"Decimas", gis::ObjectType::Point, "utm-31n", {{16777216.4, {{{centreX(kValley), centreY(kHigh.row)}}}}},
       "La estación hidrométrica de " + file("Decimas") + " que está sobre la altitud " + elevation +
           " tiene el identificador 16777216.4, más allá de 16777216 en valor absoluto: una celda de la imagen en "
           "la que se marcan las estaciones (un número real de 4 bytes) no guarda exactamente los números enteros "
           "mayores, así que la estación no quedaría marcada con su identificador. Dé a las estaciones "
           "identificadores de hasta 16777216 en valor absoluto.",
       "", cellsDrainingTo(kHigh.row)},
      {"Redondeado", gis::ObjectType::Point, "utm-31n",
       {low4, {16777216.6, {{{centreX(kValley), centreY(kHigh.row)}}}}, {-16777216.6, {{{centreX(3), centreY(3)}}}}},
       "Las estaciones hidrométricas de " + file("Redondeado") + " que están sobre la altitud " + elevation +
           " tienen los identificadores 16777216.6 y -16777216.6, más allá de 16777216 en valor absoluto: una "
           "celda de la imagen en la que se marcan las estaciones (un número real de 4 bytes) no guarda "
           "exactamente los números enteros mayores, así que las estaciones no quedarían marcadas con sus "
           "identificadores. Dé a las estaciones identificadores de hasta 16777216 en valor absoluto.",
       "Las estaciones hidrométricas de " + file("Redondeado") + " que están sobre la altitud " + elevation +
           " tienen los identificadores 16777216.6 (redondeado a número entero) y -16777216.6 (redondeado a "
           "número entero), más allá de 16777216 en valor absoluto: una celda de la imagen en la que se marcan las "
           "estaciones (un número real de 4 bytes) no guarda exactamente los números enteros mayores, así que las "
           "estaciones no quedarían marcadas con sus identificadores. Dé a las estaciones identificadores de hasta "
           "16777216 en valor absoluto.",
       0},
      // Two numbered stations in one cell: the later one names the basin, which is the same.
      {"DosEnUnaCelda", gis::ObjectType::Point, "utm-31n",
       {high7, {8, {{{centreX(kValley) + 3, centreY(kHigh.row) - 3}}}}}, "", "", cellsDrainingTo(kHigh.row)},
      {"Enorme", gis::ObjectType::Point, "utm-31n", {{1e39, {{{centreX(kValley), centreY(kHigh.row)}}}}},
       "La estación hidrométrica de " + file("Enorme") + " que está sobre la altitud " + elevation +
           " tiene el identificador 1E39, que no cabe en una celda de la imagen en la que se marcan las "
           "estaciones (un número real de 4 bytes, de hasta 3.4E38 en valor absoluto): su celda quedaría en 0, "
           "el fondo de la imagen, y la cuenca no tendría celdas. Dé a las estaciones identificadores más "
           "pequeños.",
       "=", 0},
      {"CuatroDecimas", gis::ObjectType::Point, "utm-31n", {{0.4, {{{centreX(kValley), centreY(kHigh.row)}}}}},
       "",
       "La estación hidrométrica de " + file("CuatroDecimas") + " que está sobre la altitud " + elevation +
           " tiene el identificador 0 (redondeado a número entero): 0 es el fondo de la imagen en la que se "
           "marcan las estaciones, así que no marcaría ninguna celda y " + cause,
       cellsDrainingTo(kHigh.row)},
      // The valley's outlet: the cells of the lower corners run down to the south row and along it
      // into the valley, so the whole grid drains there.
      {"UltimaFila", gis::ObjectType::Point, "utm-31n", {{5, {{{centreX(kValley), kSouth}}}}}, "", "",
       std::size_t(kSize * kSize)},
      {"DentroYFuera", gis::ObjectType::Point, "utm-31n", {{3, {{{east + 1, centreY(kHigh.row)}}}}, high7}, "", "",
       cellsDrainingTo(kHigh.row)},
      // Relocated within 2 cells: first a 0 kept apart from the station, then one brought onto it.
      {"Apartadas", gis::ObjectType::Point, "utm-31n", {high7, zeroApart}, "", "", cellsDrainingTo(kHigh.row), 2},
      {"Reubicadas", gis::ObjectType::Point, "utm-31n", {high7, zeroOnto},
       "La estación hidrométrica 7 de " + file("Reubicadas") + " comparte su celda de la altitud " + elevation +
           " con una estación de identificador 0 que se marca después: la reubicación de las estaciones sobre el "
           "río en un radio de 2 celdas las lleva a la misma celda, y 0 es el fondo de la imagen en la que se "
           "marcan las estaciones, así que no marcaría ninguna celda y " + cause,
       "=", 0, 2},
      // The same once the valley is deepened by 10: the refused run's deepened elevation is put back
      // as the accepted one left it. Deepened, the cells beside the valley fall straight across into
      // it (12 against 13 over sqrt 2 diagonally), so a station in row R drains the valley down to R
      // and the cells with r + |c - 15| <= R + 1 off it: those of row R + 1 but its valley cell.
      {"ApartadasProfundas", gis::ObjectType::Point, "utm-31n", {high7, zeroApart}, "", "",
       cellsDrainingTo(kHigh.row + 1) - 1, 2, true},
      {"ReubicadasProfundas", gis::ObjectType::Point, "utm-31n", {high7, zeroOnto},
       "La estación hidrométrica 7 de " + file("ReubicadasProfundas") + " comparte su celda de la altitud " +
           elevation +
           " con una estación de identificador 0 que se marca después: la reubicación de las estaciones sobre el "
           "río en un radio de 2 celdas las lleva a la misma celda, y 0 es el fondo de la imagen en la que se "
           "marcan las estaciones, así que no marcaría ninguna celda y " + cause,
       "=", 0, 2, true},
  };
  for (const Case& c : cases) {
    gis::VectorDoc doc;
    doc.refSystem = c.refSystem;
    gis::writeVector(file(c.name), c.type, c.stations, doc);
  }
  for (const cequeau::LinkBuild build : {cequeau::LinkBuild::Cequeaulink, cequeau::LinkBuild::Hydrocycle}) {
    const bool hydro = build == cequeau::LinkBuild::Hydrocycle;
    SCOPED_TRACE(hydro ? "hydrocycle's build" : "cequeaulink's build");
    QuestionUi ui;
    auto form = hydro ? hydrocycleForm(ui, Opening::Altitude, kHigh) : cequeaulinkForm(ui, kHigh);
    form->btnYes->click();
    ASSERT_EQ(cellsOf(W() + "Cnc0x0x0.rst"), cellsDrainingTo(kHigh.row));
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      if (!hydro && form->btnYes->text() != "Preprocesar") {
        form->rdbCncPrp->setChecked(true);
        form->rdbCncPrpClick();
      }
      if (c.radius != 0 && !form->chbEHd->isChecked()) {
        form->speEHd->setValue(c.radius);
        form->chbEHd->setChecked(true);
        form->chbEHdClick();
      }
      if (c.deepened && !form->chbHdrRst->isChecked()) {
        form->chbHdrRst->setChecked(true);
        form->chbHdrRstClick();
        ui.choosePickFile(riverAlong(kValley));
        form->btnHdrRstClick();
      }
      const std::string basin = W() + (c.deepened ? "Cnc1x10x" : "Cnc0x0x") + std::to_string(c.radius);
      const auto bytes = testsupport::folderBytes(W());
      const auto identities = testsupport::folderIdentities(W());
      ui.choosePickFile(file(c.name));
      form->btnEHdClick();
      const std::string& refusal = hydro && c.hydrocycle != "=" ? c.hydrocycle : c.cequeaulink;
      if (!refusal.empty()) ui.expectError(refusal);
      form->btnYes->click();
      EXPECT_EQ(ui.verify(), "");
      if (refusal.empty()) {
        EXPECT_EQ(cellsOf(basin + ".rst"), c.cells);
        EXPECT_EQ(form->btnYes->text(), hydro ? "Preprocesar" : "Procesar");
        continue;
      }
      EXPECT_TRUE(testsupport::folderDifferences(bytes, testsupport::folderBytes(W())).empty())
          << ::testing::PrintToString(testsupport::folderDifferences(bytes, testsupport::folderBytes(W())));
      EXPECT_EQ(testsupport::folderIdentities(W()), identities);
      EXPECT_EQ(form->btnYes->text(), "Preprocesar");
      EXPECT_TRUE(form->btnYes->isEnabled());
    }
  }
}

// "Procesar" burns the stations again, into the squares' cells, and on "Existente" no "Preprocesar"
// of the form has checked them. Hydrometric stations that would mark no cell of the squares,
// identifiers a cell would not keep as themselves, stations whose cell keeps another identifier
// (each is read back from its own cell), and hydrometric stations on the squares outside the basin
// (given a square the grid does not have) are refused before the squares question, the working
// folder and the model folder as they were.
TEST_F(TwoWindows, ProcesarRefusesStationsThatWouldNotComeOutOfTheSquaresAsThemselves) {
  auto file = [&](const char* name) { return data() + name + ".vct"; };
  const double x = centreX(kValley), y = centreY(kHigh.row);
  // Inside the basin of the station high up, and so on the squares in both builds.
  const double metX = centreX(kValley), metY = centreY(2);
  const std::string beyond =
      ", más allá de 16777216 en valor absoluto: una celda de la imagen en la que se marcan las estaciones (un "
      "número real de 4 bytes) no guarda exactamente los números enteros mayores, así que la estación no quedaría "
      "marcada con su identificador. Dé a las estaciones identificadores de hasta 16777216 en valor absoluto.";
  struct Case {
    const char* name;
    bool meteorological;  // the file is picked for the meteorological stations
    std::vector<gis::Feature> stations;
    std::string refusal;  // "" when the model files are written; "{cuenca}" stands for the basin
    std::string dhm;      // then a text of the ".Dhm"
    std::string hydrocycle = "=";  // the refusal in hydrocycle's build, when it differs
    std::string bv;                // a text of the ".Bv"'s principal-station line
    // The texts of the ".Dhm" and the ".Bv" in hydrocycle's build, when they differ.
    std::string hydrocycleDhm = "=", hydrocycleBv = "=";
  };
  const std::string outsideBasin =
      " está sobre la cuadrícula de la cuenca pero fuera de la cuenca hidrográfica {cuenca}.vct: el modelo la "
      "situaría en un cuadro que la cuadrícula no tiene. Elija estaciones dentro de la cuenca, o una cuenca que las "
      "contenga.";
  const std::vector<Case> cases = {
      {"Grande", false, {{16777217, {{{x, y}}}}},
       "La estación hidrométrica de " + file("Grande") +
           " que está sobre la cuadrícula de la cuenca tiene el identificador 16777217" + beyond},
      {"OchoCifras", false, {{20000000, {{{x, y}}}}},
       "La estación hidrométrica de " + file("OchoCifras") +
           " que está sobre la cuadrícula de la cuenca tiene el identificador 20000000" + beyond},
      // As "Preprocesar" checks them: some on the squares, not all 0.
      {"Fuera", false, {{3, {{{kWest - 1000, y}}}}},
       "Ninguna de las estaciones hidrométricas de " + file("Fuera") +
           " está sobre la cuadrícula de la cuenca: el modelo no tendría ninguna estación hidrométrica. Elija "
           "estaciones dentro de la cuadrícula de la cuenca."},
      {"Cero", false, {{0, {{{x, y}}}}},
       "La estación hidrométrica de " + file("Cero") +
           " que está sobre la cuadrícula de la cuenca tiene el identificador 0: 0 es el fondo de la imagen en la "
           "que se marcan las estaciones, así que no marcaría ninguna celda y el modelo no tendría ninguna estación "
           "hidrométrica. Dé a las estaciones identificadores distintos de 0."},
      {"MetOchoCifras", true, {{20000000, {{{metX, metY}}}}},
       "La estación meteorológica de " + file("MetOchoCifras") +
           " que está sobre la cuadrícula de la cuenca tiene el identificador 20000000" + beyond},
      // A conventional and an automatic station at one site, 3 m apart.
      {"MetJuntas", true, {{2, {{{metX, metY}}}}, {3, {{{metX + 3, metY}}}}},
       "Las estaciones meteorológicas 2 y 3 de " + file("MetJuntas") +
           " comparten una celda de la cuadrícula de la cuenca: cada estación se lee de su celda por su "
           "identificador, y la celda guarda solo el de la última que se marca, así que la estación 2 se quedaría "
           "sin celda y el modelo no tendría los datos de esa estación. Ponga una sola estación en cada celda, o "
           "elija una altitud de celdas más pequeñas."},
      // Kept as 7 by a cell, it would take station 7's values.
      {"MetDecimal", true, {{7, {{{metX, metY}}}}, {7.0000001, {{{metX, centreY(5)}}}}},
       "La estación meteorológica de " + file("MetDecimal") +
           " que está sobre la cuadrícula de la cuenca tiene el identificador 7.0000001, que no es un número "
           "entero: las estaciones se leen de sus celdas por su identificador entero. Dé a las estaciones "
           "identificadores enteros."},
      {"MetExacta", true, {{16777216, {{{metX, metY}}}}}, "", "STAMET1   16777216  16777216.EMt"},
      // Two gauges at one site, 3 m apart: the model would have the later one only.
      {"DosEnUnaCelda", false, {{7, {{{x, y}}}}, {8, {{{x + 3, y - 3}}}}},
       "Las estaciones hidrométricas 7 y 8 de " + file("DosEnUnaCelda") +
           " comparten una celda de la cuadrícula de la cuenca: cada estación se lee de su celda por su "
           "identificador, y la celda guarda solo el de la última que se marca, así que la estación 7 se quedaría "
           "sin celda y el modelo no incluiría esa estación. Ponga una sola estación en cada celda, o elija una "
           "altitud de celdas más pequeñas."},
      // North of the elevation, on the squares' top row, which no basin reaches, beside a station inside.
      {"FueraDeLaCuenca", false, {{3, {{{x, kSouth + kSize * kSide + 100}}}}, {7, {{{x, y}}}}},
       "La estación hidrométrica 3 de " + file("FueraDeLaCuenca") + outsideBasin},
      // Downstream of the outlet of the basin of the station high up, in a square of that basin; inside
      // hydrocycle's basin, the whole elevation, where 7's water passes 9: 9 is the principal station.
      {"AguasAbajo", false, {{7, {{{x, y}}}}, {9, {{{x, centreY(kHigh.row + 1)}}}}},
       "La estación hidrométrica 9 de " + file("AguasAbajo") + outsideBasin, "STADEB1   9 ", "", " A 9 "},
      // The outlet's gauge 8 where the basin of the station high up drains out, and gauge 2 up a side
      // slope whose water runs down the valley to it: the principal station is 8, first in the
      // station index. hydrocycle's basin is the whole elevation, whose lower valley drains on past
      // both gauges: 2's water still passes 8, and 8 is first there too.
      {"SalidaYAfluente", false, {{2, {{{centreX(12), centreY(3)}}}}, {8, {{{x, y}}}}}, "", "STADEB1   8 ", "=",
       " A 8 "},
      // Burnt as they are by cequeaulink's build (16777215.6 kept by a cell as 16777216), read back as 8
      // and 16777216 by hydrocycle's.
      {"Decimales", false, {{7.5, {{{x, y}}}}, {16777215.6, {{{x, centreY(5)}}}}},
       "Las estaciones hidrométricas de " + file("Decimales") +
           " que están sobre la cuadrícula de la cuenca tienen los identificadores 7.5 y 16777215.6, que no son "
           "números enteros: las estaciones se leen de sus celdas por su identificador entero. Dé a las estaciones "
           "identificadores enteros.",
       "STADEB2   16777216  16777216.EHd", ""},
  };
  gis::VectorDoc doc;
  doc.refSystem = "utm-31n";
  for (const Case& c : cases) gis::writeVector(file(c.name), gis::ObjectType::Point, c.stations, doc);
  for (const cequeau::LinkBuild build : {cequeau::LinkBuild::Cequeaulink, cequeau::LinkBuild::Hydrocycle}) {
    const bool hydro = build == cequeau::LinkBuild::Hydrocycle;
    SCOPED_TRACE(hydro ? "hydrocycle's build" : "cequeaulink's build");
    QuestionUi ui;
    std::unique_ptr<TfrmWtrCqu> form;
    if (hydro) {
      form = hydrocycleForm(ui, Opening::Model, kHigh);
    } else {
      form = cequeaulinkForm(ui, kHigh);
      form->btnYes->click();
      existente(ui, *form);
    }
    ASSERT_FALSE(process(ui, *form).empty());
    const std::string model = home() + "/Cqu/work/10";
    const std::string basin = hydro ? data() + "Cnc" : W() + "Cnc0x0x0";
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      ui.choosePickFile(c.meteorological ? data() + kHigh.file + ".vct" : file(c.name));
      form->btnEHdClick();
      ui.choosePickFile(c.meteorological ? file(c.name) : data() + "EMt.vct");
      form->btnEMtClick();
      std::string refusal = hydro && c.hydrocycle != "=" ? c.hydrocycle : c.refusal;
      if (const auto at = refusal.find("{cuenca}"); at != std::string::npos) refusal.replace(at, 8, basin);
      if (refusal.empty()) {
        const std::string principal = process(ui, *form);
        EXPECT_EQ(ui.verify(), "");
        const std::string dhm = testsupport::readAll(model + "/work10.Dhm");
        EXPECT_NE(dhm.find(hydro && c.hydrocycleDhm != "=" ? c.hydrocycleDhm : c.dhm), std::string::npos) << dhm;
        EXPECT_NE(principal.find(hydro && c.hydrocycleBv != "=" ? c.hydrocycleBv : c.bv), std::string::npos)
            << principal;
        continue;
      }
      const auto bytes = testsupport::folderBytes(W()), modelBytes = testsupport::folderBytes(model);
      const auto identities = testsupport::folderIdentities(W()), modelIdentities = testsupport::folderIdentities(model);
      ui.expectError(refusal);
      form->btnYes->click();
      EXPECT_EQ(ui.verify(), "");  // and no squares question was asked
      EXPECT_TRUE(testsupport::folderDifferences(bytes, testsupport::folderBytes(W())).empty())
          << ::testing::PrintToString(testsupport::folderDifferences(bytes, testsupport::folderBytes(W())));
      EXPECT_EQ(testsupport::folderIdentities(W()), identities);
      EXPECT_EQ(testsupport::folderBytes(model), modelBytes);
      EXPECT_EQ(testsupport::folderIdentities(model), modelIdentities);
      EXPECT_TRUE(form->btnYes->isEnabled());
    }
  }
}

// A valley where rivers A (from the north-west) and B (from the north-east) meet in the middle and
// C goes on south to the outlet on the south edge, on the grid of the valley above (30 x 30 cells of
// 25 m, row 0 to the north): river cells A (r, r) and B (r, 30 - r) for rows r < 15, C (r, 15) for
// rows 15 to 29, the confluence (15, 15). z = 100 + 2 (29 - r) + 2 d, d the cells across to the
// nearest river of the row. Down a river the fall is 2 a row, diagonally along A and B (2 over
// sqrt 2 a cell's width) and straight along C (2), where a cell beside the next river cell lies
// level with it: each river cell drains to the next one down its river, and C leaves the grid at
// (29, 15). Off the rivers every cell drains into the nearest one.
//
// The principal station is the gauge that the water of every other gauge passes, first in the .Bv
// and the .Dhm, whatever its identifier and however far the basin reaches below it: the basin of
// "Preprocesar" (the gauges' own watershed, which drains out through the lowest gauge), and a
// basin delimited elsewhere, the whole valley down to the outlet on the south edge, given on
// "Existente" (cequeaulink) and on "Modelink" (hydrocycle's build). Where the gauges are on
// separate rivers (A and B, none on C), the lowest identifier stands first and the closing
// message says which station was taken and that no gauge drains the whole basin.
TEST_F(TwoWindows, ThePrincipalStationIsTheGaugeThatTheWaterOfEveryOtherGaugePasses) {
  constexpr int kConfluence = 15;
  {
    const gis::Raster valley = gis::readRaster(data() + "Alt.rst");
    std::vector<float> dem(valley.cells.size());
    for (int r = 0; r < kSize; ++r)
      for (int c = 0; c < kSize; ++c) {
        const int d = r < kConfluence ? std::min(std::abs(c - r), std::abs(c - (2 * kConfluence - r)))
                                      : std::abs(c - kConfluence);
        dem[std::size_t(r) * kSize + c] = float(100 + 2 * (29 - r) + 2 * d);
      }
    gis::writeRaster(data() + "Alt.rst", valley.frame(), gis::DataType::Real, dem);
  }
  struct Gauge {
    int id, row, column;
  };
  const Gauge onA{2, 8, 8}, onB{3, 8, 22}, atConfluence{4, kConfluence, kConfluence}, onC{5, 22, kConfluence};
  const std::string drainsNone = "Ninguna estación hidrométrica drena toda la cuenca";
  const struct Layout {
    const char* name;
    std::vector<Gauge> gauges;
    int principal;
    std::string note;  // of the closing message, "" for none
  } layouts[] = {
      {"DebajoDeLaConfluencia", {onA, onC}, 5, ""},
      {"EnLaConfluencia", {onA, onB, atConfluence}, 4, ""},
      {"EnLosTresRios", {onA, onB, onC}, 5, ""},
      {"SoloAfluentes", {onA, onB}, 2,
       drainsNone + ": el agua de las estaciones 2 y 3 no pasa por ninguna otra estación, así que ninguna queda "
                    "aguas abajo de todas las demás. Se tomó como estación principal la 2, la de identificador más "
                    "bajo: el archivo de cuenca (.Bv) le da el área de toda la cuenca y el índice de estaciones "
                    "(.Dhm) la pone primera, aunque el agua de las otras estaciones no pase por ella. Para que el "
                    "modelo tenga una estación principal a la salida, añada una estación aguas abajo de las demás o "
                    "elija una cuenca que desagüe por una de ellas."},
  };
  gis::VectorDoc doc;
  doc.refSystem = "utm-31n";
  for (const Layout& l : layouts) {
    std::vector<gis::Feature> points;
    for (const Gauge& g : l.gauges) points.push_back({double(g.id), {{{centreX(g.column), centreY(g.row)}}}});
    gis::writeVector(data() + l.name + ".vct", gis::ObjectType::Point, points, doc);
  }
  enum class Basin { Preprocesar, Existente, Modelink };
  for (const Basin basin : {Basin::Preprocesar, Basin::Existente, Basin::Modelink}) {
    SCOPED_TRACE(basin == Basin::Preprocesar ? "cequeaulink, the basin of \"Preprocesar\""
                 : basin == Basin::Existente ? "cequeaulink, \"Existente\" with the whole valley"
                                             : "hydrocycle's \"Modelink\" with the whole valley");
    for (const Layout& l : layouts) {
      SCOPED_TRACE(l.name);
      const Station picked{l.name, 0, "", 0};
      QuestionUi ui;
      std::unique_ptr<TfrmWtrCqu> form;
      if (basin == Basin::Modelink) {
        form = hydrocycleForm(ui, Opening::Model, picked);
      } else {
        form = cequeaulinkForm(ui, picked);
        if (basin == Basin::Preprocesar) {
          form->btnYes->click();
        } else {
          form->rdbCncYes->setChecked(true);
          form->rdbCncYesClick();
          ui.choosePickFile(data() + "Cnc.vct");
          form->btnCncClick();
        }
        existente(ui, *form);
      }
      fs::remove_all(home() + "/Cqu");
      const std::string bv = process(ui, *form);
      EXPECT_EQ(ui.verify(), "");
      // The principal station's square, counted from the grid's south-west corner (whole squares).
      const Gauge& principal =
          *std::find_if(l.gauges.begin(), l.gauges.end(), [&](const Gauge& g) { return g.id == l.principal; });
      const double side = form->edtCdrRsl->text().toDouble();
      const int column = form->speCdrCl1->value() +
                         int(std::floor((centreX(principal.column) - form->edtCdrXmn->text().toDouble()) / side));
      const int row = form->speCdrRw1->value() +
                      int(std::floor((centreY(principal.row) - form->edtCdrYmn->text().toDouble()) / side));
      char line[64];
      std::snprintf(line, sizeof line, "STAPRIN   %3d%3d A %-8d", column, row, l.principal);
      if (basin == Basin::Preprocesar) {
        EXPECT_TRUE(begins(bv, line));
      } else {
        // The whole valley: 900 cells of 25 m x 25 m, 0.5625 km2.
        EXPECT_EQ(bv, std::string(line) + "  0.5625" + cequeau::rightJustified(std::to_string(l.gauges.size() - 1), 7));
      }
      // The station index: the principal station, then the others by identifier.
      std::vector<int> order{l.principal};
      for (const Gauge& g : l.gauges)
        if (g.id != l.principal) order.push_back(g.id);
      std::sort(order.begin() + 1, order.end());
      std::vector<std::string> stadeb;
      for (const std::string& text : base::readTextLines(home() + "/Cqu/work/10/work10.Dhm"))
        if (text.rfind("STADEB", 0) == 0) stadeb.push_back(text.substr(0, 18));
      std::vector<std::string> expected;
      for (std::size_t k = 0; k < order.size(); ++k) {
        char head[32];
        std::snprintf(head, sizeof head, "STADEB%-4zu%-8d", k + 1, order[k]);
        expected.push_back(head);
      }
      EXPECT_EQ(stadeb, expected);
      const auto messages = ui.shown(ui::Kind::Message);
      ASSERT_FALSE(messages.empty());
      const std::string& closing = messages.back().text;
      EXPECT_EQ(closing.rfind("Archivos para CEQUeau generados en la carpeta " + home() + "/Cqu/work/10/", 0), 0u)
          << closing;
      if (l.note.empty())
        EXPECT_EQ(closing.find(drainsNone), std::string::npos) << closing;
      else
        EXPECT_EQ(closing.substr(closing.find("\n\n") == std::string::npos ? closing.size()
                                                                           : closing.find("\n\n") + 2),
                  l.note)
            << closing;
    }
  }
}

}  // namespace
