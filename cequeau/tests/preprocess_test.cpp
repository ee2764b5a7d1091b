// From an elevation model and stations to the CEQUEAU files: deepening, relocation and basin, then
// the grid, its count and the finalisation, on a synthetic valley.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <filesystem>
#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <cstdlib>

#include "cequeau/WtrCqu.hpp"
#include "cequeau/basin_grid.hpp"
#include "platform/ui/scripted.hpp"
#include "cequeau/preprocess.hpp"
#include "cequeau/tests/fixture.hpp"
#include "platform/db/database.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/vector.hpp"
#include "platform/base/testing/folders.hpp"

namespace {

namespace fs = std::filesystem;

class Valley : public cequeau_test::WorkFolder {
 protected:
  // 40 x 40 cells of 25 m: a valley along column 20 falling to the south, 2 m per cell across
  // and 1 m per cell along it; the river raster holds column 20.
  gis::Frame frame() const {
    gis::Frame f;
    f.cols = 40;
    f.rows = 40;
    f.minX = 500000;
    f.maxX = 501000;
    f.minY = 4000000;
    f.maxY = 4001000;
    f.refSystem = "utm-31n";
    return f;
  }
  void SetUp() override {
    cequeau_test::WorkFolder::SetUp();
    const gis::Frame f = frame();
    std::vector<float> dem(f.cellCount()), river(f.cellCount(), 0), cover(f.cellCount(), 2);
    for (int r = 0; r < 40; ++r)
      for (int c = 0; c < 40; ++c) {
        dem[std::size_t(r) * 40 + c] = float(500 + 2 * std::abs(c - 20) + (39 - r));
        if (c == 20) river[std::size_t(r) * 40 + c] = 1;
        if (c < 10) cover[std::size_t(r) * 40 + c] = 1;
      }
    gis::writeRaster(data() + "Alt.rst", f, gis::DataType::Real, dem);
    gis::writeRaster(data() + "Rio.rst", f, gis::DataType::Byte, river);
    gis::writeRaster(data() + "Ocp.rst", f, gis::DataType::Byte, cover);
    gis::VectorDoc doc;
    doc.refSystem = "utm-31n";
    // Station 7 two cells east of the river in row 30; station 8 off the elevation.
    gis::Feature s7, s8;
    s7.id = 7;
    s7.parts = {{{f.centreX(22), f.centreY(30)}}};
    s8.id = 8;
    s8.parts = {{{400000, 4000500}}};
    gis::writeVector(data() + "EHd.vct", gis::ObjectType::Point, {s7, s8}, doc);
    gis::Feature m;
    m.id = 3;
    m.parts = {{{f.centreX(15), f.centreY(10)}}};
    gis::writeVector(data() + "EMt.vct", gis::ObjectType::Point, {m}, doc);
  }
};

TEST_F(Valley, FromTheElevationToTheModelFiles) {
  cequeau::PreprocessRequest pre;
  pre.workingFolder = W();
  pre.elevation = data() + "Alt";
  pre.stations = data() + "EHd";
  pre.hydrography = cequeau::Hydrography::Raster;
  pre.hydrographyRaster = data() + "Rio";
  pre.widthCells = "3";
  pre.width = "75";
  pre.depth = "10";
  pre.relocate = true;
  pre.radius = 3;
  pre.basinEdit = *cequeau::plannedBasinName({true, "3", "75", "10", true, "3", "75", "Cnc0x0x0.vct"});
  const auto res = cequeau::preprocessBasin(pre);
  EXPECT_EQ(res.basinName, "Cnc3x10x3");
  EXPECT_EQ(res.workingElevation, W() + "AltMdf3x10");
  EXPECT_EQ(res.stations, W() + "EHdMdf3");
  ASSERT_EQ(res.unmoved.size(), 1u);
  EXPECT_EQ(res.unmoved[0].rfind("8 (", 0), 0u);
  EXPECT_NE(cequeau::unmovedMessage(res.unmoved).find("8 (400000, 4000500)"), std::string::npos);

  // The river lowered by 10, its neighbours by 10 x (1 - 25 / 37.5), the rest unchanged.
  const gis::Raster deep = gis::readRaster(res.workingElevation + ".rst");
  EXPECT_NEAR(deep.at(20, 5), 500 + 34 - 10, 1e-4);
  EXPECT_NEAR(deep.at(21, 5), 500 + 2 + 34 - 10 * (1 - 25 / 37.5), 1e-4);
  EXPECT_NEAR(deep.at(22, 5), 500 + 4 + 34, 1e-4);
  // Station 7 moved onto the river, station 8 kept, both with their ids and order.
  const gis::Vector moved = gis::readVector(res.stations + ".vct");
  ASSERT_EQ(moved.features.size(), 2u);
  EXPECT_EQ(moved.features[0].id, 7);
  EXPECT_DOUBLE_EQ(moved.features[0].parts[0][0].x, frame().centreX(20));
  EXPECT_DOUBLE_EQ(moved.features[0].parts[0][0].y, frame().centreY(30));
  EXPECT_DOUBLE_EQ(moved.features[1].parts[0][0].x, 400000);
  // The basin: the valley above the station drains to it; nothing below.
  const gis::Raster basin = gis::readRaster(res.basin + ".rst");
  EXPECT_EQ(basin.at(0, 0), 1);
  EXPECT_EQ(basin.at(20, 30), 1);
  EXPECT_EQ(basin.at(20, 31), 0);
  EXPECT_TRUE(fs::exists(res.basin + ".vct"));

  // The grid around the basin (squares of 4 cells, 100 m) and its count.
  double x0, x1, y0, y1;
  gis::Engine::instance().GetVectorBounds(res.basin + ".vct", x0, x1, y0, y1);
  const auto g = cequeau::gridOrigin({x0, x1, y0, y1}, 25, 4);
  ASSERT_TRUE(g);
  cequeau::GridRequest gr;
  gr.workingFolder = W();
  gr.basin = res.basin;
  gr.subFolder = "4";
  gr.west = double(g->west);
  gr.east = g->east;
  gr.south = double(g->south);
  gr.north = g->north;
  gr.columns = int(g->columns);
  gr.rows = int(g->rows);
  gr.factor = 4;
  const auto grid = cequeau::buildGrid(gr);
  // The squares holding a basin cell, from the cells' centres.
  std::set<std::pair<int, int>> squares;
  for (int r = 0; r < 40; ++r)
    for (int c = 0; c < 40; ++c)
      if (basin.at(c, r))
        squares.insert({int(std::floor((frame().centreX(c) - gr.west) / 100)),
                        int(std::floor((frame().centreY(r) - gr.south) / 100))});
  EXPECT_EQ(grid.squares, int(squares.size()));

  cequeau::FinalizeRequest fin;
  fin.files.workingFolder = W();
  fin.files.home = home();
  fin.files.basin = "VALLE";
  fin.files.subFolder = "4";
  fin.files.meteoStations = data() + "EMt";
  fin.physiography.workingFolder = W();
  fin.physiography.basinId = "VALLE";
  fin.physiography.subFolder = "4";
  fin.physiography.grid = grid.grid;
  fin.physiography.basin = res.basin;
  fin.physiography.geometry = {double(g->west), double(g->south), 100, 10, 10, 4, true};
  fin.physiography.east = g->east;
  fin.physiography.north = g->north;
  fin.physiography.columns = gr.columns;
  fin.physiography.rows = gr.rows;
  fin.elevation = data() + "Alt";
  fin.workingElevation = res.workingElevation;
  fin.landCover = data() + "Ocp";
  fin.stations = res.stations;
  const std::string F = cequeau::finalizeModel(fin).folder;
  for (const char* ext : {".prj", ".Phy", ".Bv", ".Pah", ".Dhm"})
    EXPECT_TRUE(fs::exists(F + "VALLE4" + ext)) << ext;
  auto base = db::open(W() + "CdrEnt.mdb", db::Access::ReadOnly);
  EXPECT_EQ(base.rowCount("CdrEnt"), std::int64_t(squares.size()));
  EXPECT_EQ(gis::readVector(W() + "CquFlj4.vct").features.size(), squares.size());
}

TEST_F(Valley, NoStationOnTheGridWritesNothing) {
  using cequeau::FinalizeRequest;
  cequeau::FinalizeRequest fin;
  // A grid of one square far from the stations: the finalisation stops before the first file.
  gis::Frame f = frame();
  f.cols = 4;
  f.rows = 4;
  f.maxX = f.minX + 100;
  f.maxY = f.minY + 100;
  gis::writeRaster(W() + "~$~Cdr.rst", f, gis::DataType::Integer, std::vector<float>(16, 1010));
  gis::writeRaster(W() + "~$~CdrCnc.rst", f, gis::DataType::Integer, std::vector<float>(16, 1010));
  fin.files.workingFolder = W();
  fin.files.home = home();
  fin.files.basin = "VALLE";
  fin.elevation = data() + "Alt";
  fin.workingElevation = data() + "Alt";
  fin.landCover = data() + "Ocp";
  fin.stations = data() + "EMt";  // a point layer whose one station lies outside this grid
  fin.files.meteoStations = data() + "EMt";
  fin.physiography.basin = data() + "Rio";
  try {
    cequeau::finalizeModel(fin);
    ADD_FAILURE() << "no station on the grid, yet the finalisation ran";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), cequeau::kNoHydrometricStation);
  }
  EXPECT_FALSE(fs::exists(home() + "/Cqu"));

  // Inputs missing or named only by a typed text are refused before any module runs.
  const struct {
    std::string FinalizeRequest::*field;
    std::string value, message;
  } missing[] = {{&cequeau::FinalizeRequest::landCover, "", "Falta la ocupación del suelo"},
                 {&cequeau::FinalizeRequest::landCover, data() + "NoOcp", "No se encuentra la ocupación del suelo: " + data() + "NoOcp.rst."},
                 {&cequeau::FinalizeRequest::elevation, "", "Falta la altitud:"},
                 {&cequeau::FinalizeRequest::stations, data() + "NoEHd", "No se encuentran las estaciones hidrométricas"}};
  for (const auto& m : missing) {
    cequeau::FinalizeRequest bad = fin;
    bad.*m.field = m.value;
    const std::string problem = cequeau::finalizeInputsProblem(bad, bad.physiography.basin);
    EXPECT_EQ(problem.rfind(m.message, 0), 0u) << problem;
    fs::remove(W() + "~$~Alt.rst");
    EXPECT_THROW(cequeau::finalizeModel(bad), std::runtime_error);
    EXPECT_FALSE(fs::exists(W() + "~$~Alt.rst")) << m.message;  // no module ran
  }
  cequeau::FinalizeRequest noMeteo = fin;
  noMeteo.files.meteoStations.clear();
  EXPECT_EQ(cequeau::finalizeInputsProblem(noMeteo, fin.physiography.basin).rfind("Faltan las estaciones meteorológicas", 0), 0u);
}

// The squares' side is the elevation's cells times the factor taken as metres, and the model's
// files give it and the basin's area in kilometres: an elevation in degrees (with the land cover
// and the basin, so that the systems agree) or in kilometres is refused before any module runs,
// naming the file, its system and units.
TEST_F(Valley, ElevationNotInMetresIsRefusedBeforeAnyModule) {
  gis::Engine& e = gis::Engine::instance();
  cequeau::FinalizeRequest fin;
  fin.files.workingFolder = W();
  fin.files.home = home();
  fin.files.basin = "VALLE";
  fin.elevation = data() + "Alt";
  fin.workingElevation = data() + "Alt";
  fin.landCover = data() + "Ocp";
  fin.stations = data() + "EHd";
  fin.files.meteoStations = data() + "EMt";
  fin.physiography.basin = data() + "Rio";
  ASSERT_EQ(cequeau::finalizeInputsProblem(fin, fin.physiography.basin), "");
  const std::string inKm = "el lado de los cuadros y el área de la cuenca se dan en kilómetros. Proyecte Alt.rst a un "
                           "sistema de referencia en metros";
  const struct {
    const char* name;
    std::function<void()> alter;
    std::string refusal;
  } rows[] = {
      {"in kilometres", [&] { e.WriteDocField(data() + "Alt.rdc", 7, "km"); },
       "La altitud " + data() + "Alt.rst está en el sistema de referencia \"utm-31n\", en unidades \"km\", y el cálculo "
       "toma sus coordenadas como metros: " + inKm + " con el módulo Project, o elija una capa en un sistema así."},
      {"in degrees",
       [&] {
         for (const char* r : {"Alt.rdc", "Ocp.rdc", "Rio.rdc"}) {
           e.WriteDocField(data() + r, 6, "latlong");
           e.WriteDocField(data() + r, 7, "deg");
         }
       },
       "La altitud " + data() + "Alt.rst está en el sistema de referencia \"latlong\", en unidades \"deg\", que no dan "
       "distancias ni áreas sobre el terreno: " + inKm + " con el módulo Project, o elija una capa en un sistema así."},
  };
  const auto before = testsupport::folderBytes(data());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    testsupport::restoreFolder(data(), before);
    row.alter();
    EXPECT_EQ(cequeau::finalizeInputsProblem(fin, fin.physiography.basin), row.refusal);
    try {
      cequeau::finalizeModel(fin);
      ADD_FAILURE() << "ran";
    } catch (const std::runtime_error& x) {
      EXPECT_EQ(std::string(x.what()), row.refusal);
    }
    EXPECT_FALSE(fs::exists(W() + "~$~Alt.rst"));  // no module ran
    EXPECT_FALSE(fs::exists(home() + "/Cqu"));
  }
}

TEST_F(Valley, TheFormFromGenerarToTheModelFiles) {
  // The model folders go under the home folder: this test's own.
  const char* savedHome = std::getenv("HOME");
  const std::string saved = savedHome ? savedHome : "";
  setenv("HOME", home().c_str(), 1);
  struct Restore {
    std::string home;
    ~Restore() { setenv("HOME", home.c_str(), 1); }
  } restore{saved};

  ui::ScriptedInteraction ui;
  ui::InteractionScope use(ui);
  auto* form = new cequeau::TfrmWtrCqu;
  EXPECT_EQ(form->windowTitle(), "Modelink (Julio 2008)");
  EXPECT_EQ(form->edtCnc->text(), "Cnc0x0x0.vct");
  EXPECT_EQ(form->btnYes->text(), "Preprocesar");
  EXPECT_FALSE(form->btnYes->isEnabled());
  EXPECT_TRUE(form->grbCdr->isHidden());
  EXPECT_FALSE(form->speHdr->isEnabled());

  // The elevation: a cell side of 25 gives the derived sizes.
  ui.choosePickFile(data() + "Alt.rst");
  form->btnAltClick();
  EXPECT_EQ(form->edtAltRsl->text(), "25");
  EXPECT_EQ(form->edtHdrWdt->text(), "25");
  EXPECT_EQ(form->edtEHdBfr->text(), "25");
  EXPECT_EQ(form->edtCdrRsl->text(), "250");

  // Deepening with a raster, width 3 cells, relocation within 3 cells: the planned basin name.
  form->chbHdrRst->setChecked(true);
  form->chbHdrRstClick();
  EXPECT_TRUE(form->speHdr->isEnabled());
  form->speHdr->setValue(3);
  EXPECT_EQ(form->edtHdrWdt->text(), "75");
  form->chbEHd->setChecked(true);
  form->chbEHdClick();
  form->speEHd->setValue(3);
  EXPECT_EQ(form->edtCnc->text(), "Cnc3x10x3.vct");

  // Enabling: the stations, then the river raster.
  ui.choosePickFile(data() + "EHd.vct");
  form->btnEHdClick();
  EXPECT_FALSE(form->btnYes->isEnabled());
  ui.choosePickFile(data() + "Rio.rst");
  form->btnHdrRstClick();
  EXPECT_TRUE(form->btnYes->isEnabled());

  // A depth that is not above 0 is refused before anything runs.
  form->cmbHdrDpt->setCurrentText("0");
  ui.expectValidation("Profundidad : valor positivo");
  form->btnYesClick();
  EXPECT_FALSE(fs::exists(W() + "Cnc3x0x3.rst"));
  form->cmbHdrDpt->setCurrentText("10");

  // "Preprocesar": the basin, the station off the elevation named, then "Existente".
  ui.expectMessage("8 (400000, 4000500)");
  form->btnYesClick();
  EXPECT_TRUE(fs::exists(W() + "Cnc3x10x3.vct"));
  EXPECT_TRUE(form->rdbCncYes->isChecked());
  EXPECT_EQ(form->btnYes->text(), "Procesar");
  EXPECT_EQ(form->edtCnc->text(), "Cnc3x10x3.vct");
  EXPECT_FALSE(form->grbCdr->isHidden());
  EXPECT_EQ(form->edtPrD->text(), "work");
  EXPECT_FALSE(fs::exists(W() + "~$~AltPFr.rst"));  // the temporary files are gone
  // "Procesar" waits for the land cover and the meteorological stations.
  EXPECT_FALSE(form->btnYes->isEnabled());

  // Squares of 4 cells (100 m); the grid origin follows the factor.
  form->speCdrFct->setValue(4);
  EXPECT_EQ(form->edtCdrRsl->text(), "100");
  EXPECT_EQ(form->edtSbD->text(), "4");
  double x0, x1, y0, y1;
  gis::Engine::instance().GetVectorBounds(W() + "Cnc3x10x3.vct", x0, x1, y0, y1);
  const auto g = cequeau::gridOrigin({x0, x1, y0, y1}, 25, 4);
  EXPECT_EQ(form->edtCdrXmn->text().toStdString(), std::to_string(g->west));
  EXPECT_EQ(form->speCdrNCl->value(), g->columns);

  // A land cover typed rather than picked enables the button but is refused before any module.
  form->edtOcp->setText("Ocp.rst");
  EXPECT_FALSE(form->btnYes->isEnabled());
  ui.choosePickFile(data() + "EMt.vct");
  form->btnEMtClick();
  EXPECT_TRUE(form->btnYes->isEnabled());
  ui.expectValidation("Falta la ocupación del suelo: elija el archivo con el botón de su campo");
  form->btnYesClick();
  EXPECT_FALSE(fs::exists(W() + "CquCdr4.rst"));
  EXPECT_TRUE(form->btnYes->isEnabled());
  ui.choosePickFile(data() + "Ocp.rst");
  form->btnOcpClick();
  EXPECT_TRUE(form->btnYes->isEnabled());
  // A square size that is no number is refused before the grid is made (it used to give squares of 0).
  {
    const QString kept = form->edtCdrRsl->text();
    const QSignalBlocker quiet(form->edtCdrRsl);
    form->edtCdrRsl->setText("1OO");
    ui.expectValidation("La resolución de los cuadros \"1OO\" no es un número mayor que 0.");
    form->btnYesClick();
    EXPECT_FALSE(fs::exists(W() + "CdrEnt.mdb"));
    form->edtCdrRsl->setText(kept);
  }
  ui.answerQuestion(ui::Answer::Yes, "cuadros enteros intersectan la cuenca. Generar archivos para CEQUeau?");
  ui.expectMessage("Archivos para CEQUeau generados en la carpeta " + home() + "/Cqu/work/4/");
  form->btnYesClick();
  for (const char* ext : {".prj", ".Phy", ".Bv", ".Pah", ".Dhm"})
    EXPECT_TRUE(fs::exists(home() + "/Cqu/work/4/work4" + ext)) << ext;
  EXPECT_TRUE(fs::exists(W() + "CdrEnt.mdb"));
  EXPECT_TRUE(fs::exists(W() + "CquFlj4.vct"));
  EXPECT_TRUE(form->btnYes->isEnabled());

  // Divided squares: the stations are placed on the quarters, which the physiography makes.
  const std::string F = home() + "/Cqu/work/4/";
  for (const char* ext : {".Phy", ".Bv", ".Pah", ".Dhm"}) fs::remove(F + "work4" + ext);
  form->rdbCdrDvd->setChecked(true);
  form->rdbCdrDvdClick();
  EXPECT_EQ(form->speCdrFct->value(), 4);
  ui.answerQuestion(ui::Answer::Yes, "cuadros enteros intersectan la cuenca");
  ui.expectMessage("Archivos para CEQUeau generados en la carpeta " + F);
  form->btnYesClick();
  EXPECT_EQ(ui.verify(), "");
  for (const char* ext : {".prj", ".Phy", ".Bv", ".Pah", ".Dhm"}) EXPECT_TRUE(fs::exists(F + "work4" + ext)) << ext;
  EXPECT_TRUE(fs::exists(W() + "CquCdrDvd4.vct"));
  // The relocated station (column 20, row 30 of the elevation) in its square and quarter, by hand.
  const double x = frame().centreX(20) - double(g->west), y = frame().centreY(30) - double(g->south);
  const int column = 10 + int(std::floor(x / 100)), row = 10 + int(std::floor(y / 100));
  const double fx = x / 100 - std::floor(x / 100), fy = y / 100 - std::floor(y / 100);
  const char quarter = fy >= 0.5 ? (fx < 0.5 ? 'A' : 'B') : (fx < 0.5 ? 'D' : 'C');
  auto three = [](int v) { return (v < 10 ? "  " : v < 100 ? " " : "") + std::to_string(v); };
  const std::string expected = "STAPRIN   " + three(column) + three(row) + " " + quarter + " 7";
  EXPECT_EQ(testsupport::readAll(F + "work4.Bv").rfind(expected, 0), 0u) << testsupport::readAll(F + "work4.Bv");
  EXPECT_TRUE(form->btnYes->isEnabled());
  delete form;
}

}  // namespace
