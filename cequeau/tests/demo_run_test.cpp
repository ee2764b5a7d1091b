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
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cequeau/WtrCqu.hpp"
#include "cequeau/cequeauparams/parameters.hpp"
#include "cequeau/hydroimport/hydro_import.hpp"
#include "cequeau/resultgraph/graphic_headers.hpp"
#include "cequeau/tests/drainage_chain.hpp"
#include "cequeau/tests/fixture.hpp"
#include "platform/base/files.hpp"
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
