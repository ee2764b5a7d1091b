// The link form on the demo working folder, as a new user runs it: "Generar" with the rivers
// deepened and the stations moved onto them, then "Existente" with land cover and climate stations
// to the CEQUEAU files.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cequeau/WtrCqu.hpp"
#include "cequeau/cequeauparams/parameters.hpp"
#include "cequeau/hydroimport/hydro_import.hpp"
#include "cequeau/link_layers.hpp"
#include "cequeau/preprocess.hpp"
#include "cequeau/resultgraph/graphic_headers.hpp"
#include "cequeau/tests/drainage_chain.hpp"
#include "cequeau/tests/fixture.hpp"
#include "gisattr/gisattr.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/base/testing/folders.hpp"
#include "platform/db/database.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/vector.hpp"
#include "platform/ui/scripted.hpp"
#include "tools/demo_data/demo_data.hpp"

namespace {

namespace fs = std::filesystem;

class DemoRun : public cequeau_test::HomeFolder {
 protected:
  void SetUp() override {
    cequeau_test::HomeFolder::SetUp();
    demo::writeDemoFolder(W());  // the demo is written into the engine's working folder
  }
};

// Whitespace-separated fields of a line.
std::vector<std::string> fields(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string f; in >> f;) out.push_back(f);
  return out;
}

// The README's worked example, with the demo's numbering (1 at the outlet, 2 on the tributary)
// and with the gauges numbered as a national network may number them, the outlet's 8: either way
// the principal station of the basin file is the outlet's, in its square, with the whole basin's
// area, and the station index names it first.
TEST_F(DemoRun, FromGenerarToTheModelFiles) {
  const gis::Vector demoStations = gis::readVector(W() + "hidrometricas.vct");
  ASSERT_EQ(demoStations.features.size(), 2u);
  ASSERT_EQ(demoStations.features[0].id, 1);  // near the outlet
  ASSERT_EQ(demoStations.features[1].id, 2);  // on the tributary
  const struct {
    const char* name;
    const char* stations;
    int outlet;
  } numberings[] = {{"the demo's numbering", "hidrometricas", 1}, {"the outlet's gauge numbered 8", "hidrometricas8", 8}};
  gis::Vector renumbered = demoStations;
  renumbered.features[0].id = 8;
  gis::writeVector(W() + "hidrometricas8.vct", gis::ObjectType::Point, renumbered.features, renumbered.doc);
  for (const auto& numbering : numberings) {
    SCOPED_TRACE(numbering.name);
    ui::ScriptedInteraction ui;
    ui::InteractionScope use(ui);
    auto* form = new cequeau::TfrmWtrCqu;

    ui.choosePickFile(W() + "dem.rst");
    form->btnAltClick();
    EXPECT_EQ(form->edtAltRsl->text(), "100");
    ui.choosePickFile(W() + numbering.stations + ".vct");
    form->btnEHdClick();
    form->chbHdrVct->setChecked(true);
    form->chbHdrVctClick();
    ui.choosePickFile(W() + "rios.vct");
    form->btnHdrLneClick();
    EXPECT_EQ(form->edtHdrLne->text(), "rios.vct");
    form->chbEHd->setChecked(true);
    form->chbEHdClick();
    form->speEHd->setValue(2);
    EXPECT_EQ(form->edtCnc->text(), "Cnc1x10x2.vct");
    ASSERT_TRUE(form->btnYes->isEnabled());
    form->btnYesClick();

    // The basin drains to both stations: station 2, one cell beside its river, was moved onto it.
    ASSERT_TRUE(fs::exists(W() + "Cnc1x10x2.vct"));
    const gis::Vector moved = gis::readVector(W() + "EHdMdf2.vct");
    const gis::Vector rivers = gis::readVector(W() + "rios.vct");
    ASSERT_EQ(moved.features.size(), 2u);
    bool onRiver = false;
    for (const gis::Point2& p : rivers.features[1].parts[0])
      onRiver |= std::hypot(p.x - moved.features[1].parts[0][0].x, p.y - moved.features[1].parts[0][0].y) < 1e-6;
    EXPECT_TRUE(onRiver);
    const gis::Raster basin = gis::readRaster(W() + "Cnc1x10x2.rst");
    const gis::Raster zones = gis::readRaster(W() + "zonas.rst");
    std::size_t both = 0, zoneCells = 0, basinCells = 0;
    for (std::size_t i = 0; i < basin.cells.size(); ++i) {
      zoneCells += zones.cells[i] != 0;
      basinCells += basin.cells[i] != 0;
      both += zones.cells[i] != 0 && basin.cells[i] != 0;
    }
    // Station 1 lies a little above the demo's outlet: most of the demo basin, nothing outside it.
    EXPECT_GT(basinCells, zoneCells * 8 / 10);
    EXPECT_EQ(both, basinCells);

    ASSERT_EQ(form->btnYes->text(), "Procesar");
    ui.choosePickFile(W() + "ocupacion.rst");
    form->btnOcpClick();
    ui.choosePickFile(W() + "estaciones.vct");
    form->btnEMtClick();
    ASSERT_TRUE(form->btnYes->isEnabled());
    ui.answerQuestion(ui::Answer::Yes, "cuadros enteros intersectan la cuenca");
    const std::string F = home() + "/Cqu/work/10/";
    ui.expectMessage("Archivos para CEQUeau generados en la carpeta " + F);
    form->btnYesClick();
    for (const char* ext : {".prj", ".Phy", ".Bv", ".Pah", ".Dhm"}) EXPECT_TRUE(fs::exists(F + "work10" + ext)) << ext;
    EXPECT_TRUE(fs::exists(W() + "CquFlj10.vct"));
    EXPECT_TRUE(fs::exists(W() + "CquCdr10.vct"));
    db::Database d = db::open(W() + "CdrEnt.mdb", db::Access::ReadOnly);
    EXPECT_GT(d.rowCount("CdrEnt"), 100);
    // Every chain of K1 reaches the outlet or a square beside the basin's edge.
    const auto ends = cequeau_test::followChains(cequeau_test::readSquares(W() + "CdrEnt.mdb"));
    EXPECT_FALSE(ends.cycle);
    EXPECT_TRUE(ends.interiorEnds.empty()) << ends.interiorEnds.size() << " interior dead ends";

    // The principal station: the outlet's gauge in its square (counted from the grid's south-west
    // corner, first column and row 10), the basin's cells of 100 m x 100 m as its area in km2, and
    // one other station.
    const gis::Point2 at = moved.features[0].parts[0][0];
    ASSERT_EQ(moved.features[0].id, numbering.outlet);
    const double side = form->edtCdrRsl->text().toDouble();
    const int column = 10 + int(std::floor((at.x - form->edtCdrXmn->text().toDouble()) / side));
    const int row = 10 + int(std::floor((at.y - form->edtCdrYmn->text().toDouble()) / side));
    const std::string outlet = std::to_string(numbering.outlet);
    const auto bv = base::readTextLines(F + "work10.Bv");
    ASSERT_EQ(bv.size(), 2u);
    const auto principal = fields(bv[0]);
    ASSERT_EQ(principal.size(), 7u) << bv[0];
    EXPECT_EQ(principal[0], "STAPRIN");
    EXPECT_EQ(principal[1], std::to_string(column));
    EXPECT_EQ(principal[2], std::to_string(row));
    EXPECT_EQ(principal[3], "A");
    EXPECT_EQ(principal[4], outlet);
    EXPECT_NEAR(std::stod(principal[5]), double(basinCells) * 0.01, 0.005);
    EXPECT_EQ(principal[6], "1");
    // The worked example's numbers (README): square 25 11, 429.63 km2.
    EXPECT_EQ(principal, (std::vector<std::string>{"STAPRIN", "25", "11", "A", outlet, "429.63", "1"}));
    const std::string dhm = testsupport::readAll(F + "work10.Dhm");
    EXPECT_NE(dhm.find("STADEB1   " + outlet + " "), std::string::npos) << dhm;
    EXPECT_NE(dhm.find("STADEB2   2 "), std::string::npos) << dhm;
    EXPECT_EQ(ui.verify(), "");
    delete form;
  }
}

// The worked example's basin (Cnc1x10x2, after its "Preprocesar") in "Existente" (cequeaulink) and
// in "Modelink" (hydrocycle's build), with the gauges where the relocation left them but gauge 1 at
// (554790, 2132010), inside the basin's outlet cell, 40 m east and 40 m south of its centre, and
// with the demo's elevation or the same values on a grid whose origin moved 30 m, or half a cell,
// east and north. The model puts gauge 1 in the outlet's square, whatever the elevation's grid:
// gauge 2's water passes it, so 1 is the principal station, with the whole basin's area, first in
// the station index, and the closing message has nothing to add. The basin given as its raster
// and polygons, or as polygons only.
TEST_F(DemoRun, ThePrincipalStationIsWhereTheModelPutsTheGauges) {
  gis::Engine& e = gis::Engine::instance();
  {
    // The worked example's "Preprocesar".
    ui::ScriptedInteraction ui;
    ui::InteractionScope use(ui);
    auto form = std::make_unique<cequeau::TfrmWtrCqu>();
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    ui.choosePickFile(W() + "dem.rst");
    form->btnAltClick();
    ui.choosePickFile(W() + "hidrometricas.vct");
    form->btnEHdClick();
    form->chbHdrVct->setChecked(true);
    form->chbHdrVctClick();
    ui.choosePickFile(W() + "rios.vct");
    form->btnHdrLneClick();
    form->chbEHd->setChecked(true);
    form->chbEHdClick();
    form->speEHd->setValue(2);
    ASSERT_EQ(form->edtCnc->text(), "Cnc1x10x2.vct");
    form->btnYesClick();
    ASSERT_EQ(ui.verify(), "");
  }
  gisattr::DeleteTmp(W(), "~$~");
  gis::Vector gauges = gis::readVector(W() + "EHdMdf2.vct");
  ASSERT_EQ(gauges.features.size(), 2u);
  ASSERT_EQ(gauges.features[0].id, 1);
  const gis::Point2 gauge1{554790, 2132010};
  gauges.features[0].parts = {{gauge1}};
  gis::writeVector(W() + "aforos.vct", gis::ObjectType::Point, gauges.features, gauges.doc);
  // The basin's cell under gauge 1 is its outlet: of the basin, and the cell south of it is not.
  const gis::Raster basin = gis::readRaster(W() + "Cnc1x10x2.rst");
  const int outletColumn = int(std::floor((gauge1.x - 540000) / 100));
  const int outletRow = int(std::floor((2155000 - gauge1.y) / 100));
  ASSERT_NE(basin.at(outletColumn, outletRow), 0);
  ASSERT_EQ(basin.at(outletColumn, outletRow + 1), 0);
  std::size_t basinCells = 0;
  for (float v : basin.cells) basinCells += v != 0;
  // The basin as polygons only.
  for (const char* ext : {".vct", ".vdc"}) fs::copy_file(W() + "Cnc1x10x2" + ext, W() + "CuencaPoligonos" + ext);
  // The demo's elevation with its origin moved.
  const auto movedElevation = [&](const std::string& name, double by) {
    for (const char* ext : {".rst", ".rdc"}) fs::copy_file(W() + "dem" + ext, W() + name + ext);
    e.WriteDocField(W() + name + ".rdc", 9, base::formatGeneral(540000 + by));
    e.WriteDocField(W() + name + ".rdc", 10, base::formatGeneral(570000 + by));
    e.WriteDocField(W() + name + ".rdc", 11, base::formatGeneral(2130000 + by));
    e.WriteDocField(W() + name + ".rdc", 12, base::formatGeneral(2155000 + by));
  };
  movedElevation("demMas30", 30);
  movedElevation("demMasMediaCelda", 50);

  // "Procesar" on the form of `build` with `elevation` and `basinName` picked: the basin file and
  // the station index it wrote, and its closing message.
  struct Written {
    std::string bv, dhm, closing;
  };
  const auto demoFiles = testsupport::folderBytes(W());
  const std::string F = home() + "/Cqu/work/10/";
  const auto process = [&](cequeau::LinkBuild build, const std::string& elevation, const std::string& basinName) {
    testsupport::restoreFolder(W(), demoFiles);
    fs::remove_all(home() + "/Cqu");
    ui::ScriptedInteraction ui;
    ui::InteractionScope use(ui);
    auto form = std::make_unique<cequeau::TfrmWtrCqu>(nullptr, build);
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    if (build == cequeau::LinkBuild::Hydrocycle) {
      form->adjustAsModel();
    } else {
      form->rdbCncYes->setChecked(true);
      form->rdbCncYesClick();
    }
    ui.choosePickFile(W() + elevation + ".rst");
    form->btnAltClick();
    ui.choosePickFile(W() + "aforos.vct");
    form->btnEHdClick();
    ui.choosePickFile(W() + basinName + ".vct");
    form->btnCncClick();
    ui.choosePickFile(W() + "ocupacion.rst");
    form->btnOcpClick();
    ui.choosePickFile(W() + "estaciones.vct");
    form->btnEMtClick();
    Written out;
    EXPECT_TRUE(form->btnYes->isEnabled());
    ui.answerQuestion(ui::Answer::Yes, "cuadros enteros intersectan la cuenca");
    ui.expectMessage("Archivos para CEQUeau generados en la carpeta " + F);
    form->btnYesClick();
    EXPECT_EQ(ui.verify(), "");
    const auto messages = ui.shown(ui::Kind::Message);
    if (!messages.empty()) out.closing = messages.back().text;
    out.bv = testsupport::readAll(F + "work10.Bv");
    out.dhm = testsupport::readAll(F + "work10.Dhm");
    // With the demo's elevation, the grid lies on its cells: gauge 1's square, counted from the
    // grid's south-west corner (first column and row 10); the basin's cells of 100 m x 100 m as its
    // area in km2; one other station.
    if (elevation == "dem") {
      const double side = form->edtCdrRsl->text().toDouble();
      const int column = 10 + int(std::floor((gauge1.x - form->edtCdrXmn->text().toDouble()) / side));
      const int row = 10 + int(std::floor((gauge1.y - form->edtCdrYmn->text().toDouble()) / side));
      const auto bv = base::readTextLines(F + "work10.Bv");
      EXPECT_EQ(bv.size(), 2u);
      EXPECT_EQ(bv.empty() ? std::vector<std::string>{} : fields(bv[0]),
                (std::vector<std::string>{"STAPRIN", std::to_string(column), std::to_string(row), "A", "1",
                                          base::formatGeneral(double(basinCells) / 100), "1"}));
      EXPECT_NE(out.dhm.find("STADEB1   1 "), std::string::npos) << out.dhm;
      EXPECT_NE(out.dhm.find("STADEB2   2 "), std::string::npos) << out.dhm;
    }
    return out;
  };
  // The elevation's origin moved, with the basin as raster and polygons or polygons only. (Half a
  // cell puts the elevation's cell centres on the basin's cell corners, where its polygons burnt
  // take in the outlet's cell whichever grid: the basin raster only.)
  const struct {
    const char* elevation;
    const char* basin;
  } rows[] = {{"demMas30", "Cnc1x10x2"}, {"demMas30", "CuencaPoligonos"}, {"demMasMediaCelda", "Cnc1x10x2"}};
  for (const cequeau::LinkBuild build : {cequeau::LinkBuild::Cequeaulink, cequeau::LinkBuild::Hydrocycle}) {
    SCOPED_TRACE(build == cequeau::LinkBuild::Hydrocycle ? "hydrocycle's Modelink" : "cequeaulink's Existente");
    Written demo;
    {
      SCOPED_TRACE("the demo's elevation");
      demo = process(build, "dem", "Cnc1x10x2");
      ASSERT_EQ(demo.closing, "Archivos para CEQUeau generados en la carpeta " + F);
    }
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(row.elevation) + ", " + row.basin);
      const Written moved = process(build, row.elevation, row.basin);
      EXPECT_EQ(moved.bv, demo.bv);
      EXPECT_EQ(moved.dhm, demo.dhm);
      EXPECT_EQ(moved.closing, demo.closing);
    }
  }
}

// Layers from other sources beside the demo's: the rivers projected to latitude and longitude by
// the engine's Project, a river raster on another grid than the elevation (the elevation cut to
// 280 x 230 cells by Window), and in "Existente" a land cover documented in latitude and longitude.
// Each would be burnt onto, or cut to, a grid of another reference system, or combined cell by cell
// with another grid: refused in front of the form, in Spanish, naming the user's files, with the
// folder as it was.
TEST_F(DemoRun, LayersThatDoNotAgree) {
  enum class Road { VectorRivers, RiverRaster, Existente };
  gis::Engine& e = gis::Engine::instance();
  const std::string utm = " en \"utm-14n\": ";
  const struct {
    const char* name;
    Road road;
    std::function<void()> alter;
    std::string refusal;
    std::function<void()> afterBasin = [] {};  // on the basin "Preprocesar" made
  } cases[] = {
      {"rivers in degrees", Road::VectorRivers,
       [&] {
         e.runModule("Project", {"2", W() + "rios.vct", "utm-14n", W() + "geo.vct", "latlong"});
         fs::rename(W() + "geo.vct", W() + "rios.vct");
         fs::rename(W() + "geo.vdc", W() + "rios.vdc");
       },
       "La capa de ríos " + W() + "rios.vct está en el sistema de referencia \"latlong\" y el modelo de altitud " +
           W() + "dem.rst" + utm + "sus cauces no se pueden marcar en sus celdas. Use capas de un mismo sistema de referencia: proyecte rios.vct "
           "al sistema \"utm-14n\" con el módulo Project, o elija una capa en ese sistema."},
      {"river raster cut to 280 x 230", Road::RiverRaster,
       [&] {
         e.runModule("Window", {W() + "dem.rst", W() + "rios280.rst", "2", "541000", "2154000", "569000", "2131000", "0"});
       },
       "Las rejillas del modelo de altitud " + W() + "dem.rst (300x250 [540000 570000 2130000 2155000]) y de la "
           "hidrografía " + W() + "rios280.rst (280x230 [541000 569000 2131000 2154000]) no coinciden: el cálculo "
           "combina sus celdas una a una. Use rasters de una misma rejilla: las mismas columnas y filas, y los mismos "
           "límites."},
      {"land cover in degrees", Road::Existente,
       [&] { e.WriteDocField(W() + "ocupacion.rdc", 6, "latlong"); },
       "La ocupación del suelo " + W() + "ocupacion.rst está en el sistema de referencia \"latlong\" y la cuenca "
           "hidrográfica " + W() + "Cnc0x0x0.vct" + utm + "sus celdas no se pueden llevar a los cuadros del modelo. "
           "Use capas de un mismo sistema de referencia: proyecte ocupacion.rst al sistema \"utm-14n\" con el "
           "módulo Project, o elija una capa en ese sistema."},
      // The basin in degrees: the layer to project is the basin, to the elevation's system; an
      // elevation projected to latitude/longitude would only be refused next.
      {"basin in degrees", Road::Existente,
       [&] {},
       "La altitud " + W() + "dem.rst está en el sistema de referencia \"utm-14n\" y la cuenca hidrográfica " + W() +
           "Cnc0x0x0.vct en \"latlong\": sus celdas no se pueden llevar a los cuadros del modelo. Use capas de un "
           "mismo sistema de referencia: proyecte Cnc0x0x0.vct al sistema \"utm-14n\" con el módulo Project, o elija "
           "una capa en ese sistema.",
       [&] {
         e.WriteDocField(W() + "Cnc0x0x0.vdc", 6, "latlong");
         e.WriteDocField(W() + "Cnc0x0x0.rdc", 6, "latlong");
       }},
  };
  const auto demoFiles = testsupport::folderBytes(W());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::restoreFolder(W(), demoFiles);
    c.alter();
    ui::ScriptedInteraction ui;
    ui::InteractionScope use(ui);
    auto form = std::make_unique<cequeau::TfrmWtrCqu>();
    ui.choosePickFile(W() + "dem.rst");
    form->btnAltClick();
    ui.choosePickFile(W() + "hidrometricas.vct");
    form->btnEHdClick();
    if (c.road == Road::VectorRivers) {
      form->chbHdrVct->setChecked(true);
      form->chbHdrVctClick();
      ui.choosePickFile(W() + "rios.vct");
      form->btnHdrLneClick();
    } else if (c.road == Road::RiverRaster) {
      form->chbHdrRst->setChecked(true);
      form->chbHdrRstClick();
      ui.choosePickFile(W() + "rios280.rst");
      form->btnHdrRstClick();
    } else {
      form->btnYesClick();  // "Preprocesar": the basin of the stations
      ASSERT_EQ(form->btnYes->text(), "Procesar");
      ASSERT_EQ(form->edtCnc->text(), "Cnc0x0x0.vct");
      c.afterBasin();
      ui.choosePickFile(W() + "ocupacion.rst");
      form->btnOcpClick();
      ui.choosePickFile(W() + "estaciones.vct");
      form->btnEMtClick();
    }
    ASSERT_TRUE(form->btnYes->isEnabled());
    const auto bytes = testsupport::folderBytes(W());
    const auto identities = testsupport::folderIdentities(W());
    ui.expectValidation(c.refusal);
    EXPECT_NO_THROW(form->btnYesClick());
    EXPECT_EQ(ui.verify(), "");
    const std::vector<ui::Shown> boxes = ui.shown(ui::Kind::Validation);
    EXPECT_EQ(boxes.size(), 1u);
    if (!boxes.empty()) {
      EXPECT_EQ(boxes[0].text, c.refusal);
    }
    EXPECT_EQ(testsupport::folderDifferences(bytes, testsupport::folderBytes(W())), std::vector<std::string>{});
    EXPECT_EQ(testsupport::folderIdentities(W()), identities);
  }
}

// Boxes as the scripted interaction answers them, and something another window or program does
// while the squares question is open.
class QuestionHook : public ui::ScriptedInteraction {
 public:
  std::function<void()> duringQuestion;
  ui::Answer show(const ui::Box& box) override {
    if (box.kind == ui::Kind::Question && duringQuestion) std::exchange(duringQuestion, {})();
    return ScriptedInteraction::show(box);
  }
};

// Rasters sampled over the basin in "Procesar" (both builds; the basin "Preprocesar" makes, and one
// picked in "Existente"): a land cover or an elevation cut 1 km short of the basin (Window to
// 541000..569000 x 2131000..2154000) would give the basin's cells outside it 0: refused in front of
// the form, naming the raster, the basin and how many of its cells lie outside, with the working
// folder and the model folder as they were. A land cover shifted by half a cell, or on a grid of
// 200 m cells, still holds every cell of the basin: the model is written.
TEST_F(DemoRun, RastersSampledOverTheBasinCoverIt) {
  gis::Engine& e = gis::Engine::instance();
  enum class Road { Generated, Existente, Modelink };
  // The basin of the demo's stations, as "Preprocesar" makes it without deepening or relocation.
  cequeau::PreprocessRequest pre;
  pre.workingFolder = W();
  pre.elevation = W() + "dem";
  pre.stations = W() + "hidrometricas";
  pre.basinEdit = "Cnc0x0x0.vct";
  cequeau::preprocessBasin(pre);
  gisattr::DeleteTmp(W(), "~$~");
  const std::string basinFile = W() + "Cnc0x0x0.rst";
  const gis::Raster basin = gis::readRaster(basinFile);
  // By hand: the squares lie on the elevation's 100 m cells, so the basin's cells on them are its
  // own; those whose centres lie outside 541000..569000 x 2131000..2154000, and the extent of all.
  const gis::Frame& f = basin.frame();
  ASSERT_EQ(f.minX, 540000);
  ASSERT_EQ(f.maxY, 2155000);
  ASSERT_EQ(f.cellWidth(), 100);
  std::size_t cells = 0, outside = 0;
  int col0 = f.cols, col1 = -1, row0 = f.rows, row1 = -1;
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.cols; ++c) {
      if (basin.at(c, r) == 0) continue;
      const double x = 540050 + 100 * c, y = 2154950 - 100 * r;
      ++cells;
      outside += x < 541000 || x > 569000 || y < 2131000 || y > 2154000;
      col0 = std::min(col0, c), col1 = std::max(col1, c), row0 = std::min(row0, r), row1 = std::max(row1, r);
    }
  ASSERT_GT(outside, 0u);
  const auto n = [](double v) { return base::formatGeneral(v); };
  const std::string shortOf = " (X de 541000 a 569000, Y de 2131000 a 2154000) no cubre la cuenca hidrográfica " +
                              W() + "Cnc0x0x0.vct: " + std::to_string(outside) + " de sus " + std::to_string(cells) +
                              " celdas quedan fuera, y el modelo las tomaría ";
  const std::string remedy = ". Elija un raster que cubra al menos X de " + n(540000 + 100 * col0) + " a " +
                             n(540000 + 100 * (col1 + 1)) + ", Y de " + n(2155000 - 100 * (row1 + 1)) + " a " +
                             n(2155000 - 100 * row0) + ", la extensión de la cuenca hidrográfica.";
  // Replaces a layer of the demo with what a module line makes of it.
  const auto replace = [&](const std::string& name, const std::vector<std::string>& line) {
    e.runModule(line.front(), std::vector<std::string>(line.begin() + 1, line.end()));
    fs::rename(W() + "nuevo.rst", W() + name + ".rst");
    fs::rename(W() + "nuevo.rdc", W() + name + ".rdc");
  };
  const auto cut = [&](const std::string& name) {
    replace(name, {"Window", W() + name + ".rst", W() + "nuevo.rst", "2", "541000", "2154000", "569000", "2131000", "0"});
  };
  const struct {
    const char* name;
    std::vector<Road> roads;
    std::function<void()> alter;
    std::string refusal;  // "" when the model is written
    bool duringQuestion = false;  // the layer changes while the squares question is open
  } cases[] = {
      {"land cover 1 km short", {Road::Generated, Road::Existente, Road::Modelink}, [&] { cut("ocupacion"); },
       "La ocupación del suelo " + W() + "ocupacion.rst" + shortOf + "sin lagos, bosques ni pantanos" + remedy},
      {"elevation 1 km short", {Road::Generated, Road::Existente, Road::Modelink}, [&] { cut("dem"); },
       "La altitud " + W() + "dem.rst" + shortOf +
           "con una altitud de 0 m en la altitud media de sus cuadros y al trazar su drenaje" + remedy},
      {"land cover cut while the squares question is open", {Road::Existente}, [&] { cut("ocupacion"); },
       "La ocupación del suelo " + W() + "ocupacion.rst" + shortOf + "sin lagos, bosques ni pantanos" + remedy, true},
      {"land cover shifted by half a cell", {Road::Existente},
       [&] {
         e.WriteDocField(W() + "ocupacion.rdc", 9, "540050");
         e.WriteDocField(W() + "ocupacion.rdc", 10, "570050");
         e.WriteDocField(W() + "ocupacion.rdc", 11, "2130050");
         e.WriteDocField(W() + "ocupacion.rdc", 12, "2155050");
       },
       ""},
      {"land cover on a grid of 200 m cells", {Road::Modelink},
       [&] {
         e.runModule("Initial", {W() + "plantilla.rst", "1", "1", "0", "2", "151", "126", "utm-14n", "m", "539900",
                                 "570100", "2129900", "2155100", "1", "undefined"});
         replace("ocupacion", {"Window", W() + "ocupacion.rst", W() + "nuevo.rst", "3", W() + "plantilla.rst"});
       },
       ""},
  };
  const auto demoFiles = testsupport::folderBytes(W());
  for (const auto& c : cases)
    for (const Road road : c.roads) {
      SCOPED_TRACE(std::string(c.name) + (road == Road::Generated   ? ", Generar"
                                          : road == Road::Existente ? ", Existente"
                                                                    : ", hydrocycle's Modelink"));
      testsupport::restoreFolder(W(), demoFiles);
      fs::remove_all(home() + "/Cqu");
      QuestionHook ui;
      ui::InteractionScope use(ui);
      auto form = std::make_unique<cequeau::TfrmWtrCqu>(
          nullptr, road == Road::Modelink ? cequeau::LinkBuild::Hydrocycle : cequeau::LinkBuild::Cequeaulink);
      form->setAttribute(Qt::WA_DeleteOnClose, false);
      if (road == Road::Modelink) form->adjustAsModel();
      if (road == Road::Existente) {
        form->rdbCncYes->setChecked(true);
        form->rdbCncYesClick();
      }
      ui.choosePickFile(W() + "dem.rst");
      form->btnAltClick();
      ui.choosePickFile(W() + "hidrometricas.vct");
      form->btnEHdClick();
      if (road == Road::Generated) {
        form->btnYesClick();  // "Preprocesar": the basin of the stations, then "Existente"
        ASSERT_EQ(form->btnYes->text(), "Procesar");
        ASSERT_EQ(form->edtCnc->text(), "Cnc0x0x0.vct");
      } else {
        ui.choosePickFile(W() + "Cnc0x0x0.vct");
        form->btnCncClick();
      }
      // The user's layer as it is when "Procesar" reads it.
      if (!c.duringQuestion) c.alter();
      ui.choosePickFile(W() + "ocupacion.rst");
      form->btnOcpClick();
      ui.choosePickFile(W() + "estaciones.vct");
      form->btnEMtClick();
      ASSERT_TRUE(form->btnYes->isEnabled());
      const auto bytes = testsupport::folderBytes(W());
      const auto identities = testsupport::folderIdentities(W());
      if (c.refusal.empty()) {
        ui.answerQuestion(ui::Answer::Yes, "cuadros enteros intersectan la cuenca");
        ui.expectMessage("Archivos para CEQUeau generados en la carpeta " + home() + "/Cqu/work/10/");
        form->btnYesClick();
        EXPECT_EQ(ui.verify(), "");
        EXPECT_TRUE(fs::exists(home() + "/Cqu/work/10/work10.Phy"));
        continue;
      }
      if (c.duringQuestion) {
        // The grid is built and the question asked; the run after it reads the layer again.
        ui.duringQuestion = c.alter;
        ui.answerQuestion(ui::Answer::Yes, "cuadros enteros intersectan la cuenca");
        ui.expectError(c.refusal);
        EXPECT_NO_THROW(form->btnYes->click());
        EXPECT_EQ(ui.verify(), "");
        const std::vector<ui::Shown> boxes = ui.shown(ui::Kind::Error);
        EXPECT_EQ(boxes.size(), 1u);
        if (!boxes.empty()) {
          EXPECT_EQ(boxes[0].text, c.refusal);
        }
        EXPECT_FALSE(fs::exists(home() + "/Cqu")) << "no model folder";
        EXPECT_FALSE(fs::exists(W() + "CdrEnt.mdb"));
        continue;
      }
      ui.expectValidation(c.refusal);
      EXPECT_NO_THROW(form->btnYesClick());
      EXPECT_EQ(ui.verify(), "");
      const std::vector<ui::Shown> boxes = ui.shown(ui::Kind::Validation);
      EXPECT_EQ(boxes.size(), 1u);
      if (!boxes.empty()) {
        EXPECT_EQ(boxes[0].text, c.refusal);
      }
      EXPECT_EQ(testsupport::folderDifferences(bytes, testsupport::folderBytes(W())), std::vector<std::string>{});
      EXPECT_EQ(testsupport::folderIdentities(W()), identities);
      EXPECT_FALSE(fs::exists(home() + "/Cqu")) << "no model folder";
    }

  // A working elevation (the deepened one "Preprocesar" makes) short of the basin loses the drainage
  // of its cells; the elevation, then, only their altitude.
  testsupport::restoreFolder(W(), demoFiles);
  e.runModule("Window", {W() + "dem.rst", W() + "AltMdf.rst", "2", "541000", "2154000", "569000", "2131000", "0"});
  const gis::VectorDoc doc = gis::readVectorDoc(W() + "Cnc0x0x0.vdc");
  const auto placed = cequeau::gridOrigin({doc.minX, doc.maxX, doc.minY, doc.maxY}, 100, 10);
  ASSERT_TRUE(placed);
  cequeau::GridRequest g;
  g.workingFolder = W();
  g.basin = W() + "Cnc0x0x0";
  g.west = double(placed->west), g.south = double(placed->south), g.east = placed->east, g.north = placed->north;
  g.columns = int(placed->columns), g.rows = int(placed->rows);
  cequeau::FinalizeRequest fin;
  fin.elevation = W() + "dem";
  fin.workingElevation = W() + "AltMdf";
  fin.landCover = W() + "ocupacion";
  EXPECT_EQ(cequeau::squaresCoverProblem(fin, g),
            "La altitud de trabajo " + W() + "AltMdf.rst" + shortOf +
                "con una altitud de 0 m al trazar el drenaje de sus cuadros" + remedy);
  fin.elevation = W() + "AltMdf";
  fin.workingElevation = W() + "dem";
  EXPECT_EQ(cequeau::squaresCoverProblem(fin, g),
            "La altitud " + W() + "AltMdf.rst" + shortOf + "con una altitud de 0 m en la altitud media de sus cuadros" +
                remedy);
  fin.elevation = fin.workingElevation;
  EXPECT_EQ(cequeau::squaresCoverProblem(fin, g), "");
}

// The README's worked examples of hydroimport, resultgraph and cequeauparams on the demo's own
// inputs.
TEST_F(DemoRun, SmallProgramsRunTheirWorkedExamples) {
  ui::ScriptedInteraction ui;
  ui::InteractionScope use(ui);
  hydroimport::ImportRequest r;
  r.outputFolder = W() + "importacion";
  r.vectorRoute = true;
  r.stationVector = W() + "hidrometricas.vct";
  r.zoneRaster = W() + "zonas.rst";
  r.table = W() + "hidrometrico.csv";
  r.prefix = "Q";
  r.startYear = r.endYear = 2019;
  r.endDay = 31;
  r.endMonth = 3;
  ASSERT_EQ(hydroimport::importProblem(r), "");
  const auto imported = hydroimport::importHydrometric(r);
  EXPECT_EQ(imported.days, 90u);
  EXPECT_EQ(imported.values, 2u * 90 - 5);  // station 2 did not record 10 to 14 March
  EXPECT_TRUE(imported.rasters);
  EXPECT_EQ(hydroimport::importWarnings(imported), "");
  EXPECT_TRUE(fs::exists(W() + "importacion/Q20190314.rst"));

  ui.expectMessage("1900");
  ASSERT_TRUE(resultgraph::writeGraphicHeaders(W() + "resultados.csv", ","));
  for (const char* name : {"GRAPHIC.DJO", "GRAPHIC.TPF", "GRAPHIC.HSN"}) EXPECT_TRUE(fs::exists(W() + name)) << name;

  cequeauparams::ParamsRequest p;
  p.values = cequeauparams::importPah(W() + "parametros.Pah");
  p.values["RST"] = W() + "zonas.rst";
  p.values["PATH"] = W() + "parametros";
  p.outputFolder = W() + "parametros";
  p.raster = W() + "zonas.rst";
  ASSERT_EQ(cequeauparams::paramsProblem(p), "");
  cequeauparams::writeParameters(p, "", [] { return std::string(); });
  std::size_t rasters = 0;
  for (const auto& e : fs::directory_iterator(W() + "parametros")) rasters += e.path().extension() == ".rst";
  EXPECT_EQ(rasters, 32u);
  EXPECT_TRUE(fs::exists(W() + "parametros/parametros.csv"));
  EXPECT_EQ(ui.verify(), "");
}

}  // namespace
