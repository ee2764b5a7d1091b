// The layers a command burns onto, or combines with, another input's grid are checked before
// anything is written, on the demo folder as a user meets it, with layers from other sources: the
// demo's vectors projected to latitude and longitude by the engine's Project, its basin rasters cut
// to another extent by Window, an outlet (a point, an area) 30 km off the elevation model. Each is
// refused in Spanish naming the user's file, with the folder left as it was; the demo's own layers
// pass.
#include <gtest/gtest.h>

#include <QLineEdit>

#include <functional>

#include "fixture.hpp"
#include "hydrocycle/HdrCcl_Inf.hpp"
#include "hydrocycle/HdrCcl_WshDlm.hpp"
#include "hydrocycle/HdrCcl_WshPrm.hpp"
#include "hydrocycle/inf_command.hpp"
#include "hydrocycle/ke_map.hpp"
#include "hydrocycle/wsh_command.hpp"
#include "platform/base/files.hpp"
#include "platform/base/testing/folders.hpp"
#include "platform/gis/rgf.hpp"
#include "platform/ui/testing.hpp"
#include "tools/demo_data/demo_data.hpp"

using namespace hydrocycle;
namespace fs = std::filesystem;

namespace {

// The demo's elevation model: 300 x 250 cells of 100 m from (540000, 2130000), utm-14n.
const char* const kDemBounds = "X de 540000 a 570000, Y de 2130000 a 2155000";
// The grid as the refusals print it: 300 columns of 100 m span 540000 to 570000 and 250 rows span
// 2130000 to 2155000, the same extent kDemBounds spells out.
const char* const kDemGrid = "300x250 [540000 570000 2130000 2155000]";
// Window's cut of a demo raster, 10 cells in from each side.
const char* const kCutGrid = "280x230 [541000 569000 2131000 2154000]";

}  // namespace

// Each test starts from a freshly written demo folder with the disagreeing layers built beside it;
// `w` is joined straight to file names, so it holds the folder path with its trailing separator.
class LayerAgreement : public hctest::WorkFolder {
 protected:
  void SetUp() override {
    demo::writeDemoFolder(dir);
    gis::Engine& e = gis::Engine::instance();
    // The projected copies get the suffix "_ll" and leave the demo's own vectors untouched, so the
    // rows can set a latlong layer against the untouched utm-14n model.
    for (const char* v : {"tiposuelo", "salidas", "rio"})
      e.RunModule("Project", "2*" + w + v + ".vct*utm-14n.ref*" + w + v + "_ll.vct*latlong.ref");
    // The four corners match kCutGrid: 10 cells of 100 m in from each side gives 541000 to 569000
    // (280 columns) and 2131000 to 2154000 (230 rows).
    for (const char* r : {"cuenca", "zona2"})
      e.RunModule("Window", w + r + ".rst*" + w + r + "_280.rst*2*541000*2154000*569000*2131000*0");
    // A group file lists its member count and then its rasters; zona1 keeps the model's grid and
    // zona2_280 does not, so the refusal must name the member that disagrees rather than the
    // group.
    base::writeTextLines(dir / "cuencas_280.rgf", {"2", "zona1", "zona2_280"});
    // The model, its basin and the group of sub-basins in latitude and longitude, as elevation
    // models are often distributed: Project onto one frame of degrees over the demo's valley.
    for (const char* r : {"dem", "cuenca", "zona1", "zona2", "zona3"})
      e.RunModule("Project", "1*" + w + r + ".rst*utm-14n.ref*" + w + r + "_ll.rst*latlong.ref*-98.62*-98.33*19.26*"
                             "19.49*290*230*0*1");
    // All three members are in degrees, so the group row is refused for its model in degrees, as
    // the single basin is.
    base::writeTextLines(dir / "zonas_ll.rgf", {"3", "zona1_ll", "zona2_ll", "zona3_ll"});
    // The demo's three outlets and a fourth 30 km east of the model.
    gis::Vector outlets = gis::readVector(dir / "salidas.vct");
    // Feature 4 at x = 600000 lies 30000 m past the model's east edge at 570000; its id is the
    // "punto 4" in the refusal.
    outlets.features.push_back({4.0, {{{600000, 2140000}}}});
    gis::writeVector(dir / "salidas_fuera.vct", gis::ObjectType::Point, outlets.features, outlets.doc);
    // An outlet area 30 km east of the model.
    gis::VectorDoc doc = outlets.doc;
    // The copied document keeps the outlets' reference system, so the off-model polygon fails only
    // on position, not on system.
    doc.objectType = gis::ObjectType::Polygon;
    // The main stream moved 30 km east, off the model.
    gis::Vector stream = gis::readVector(dir / "rio.vct");
    // Only the first feature's vertices are moved, each by 30000 m east.
    for (auto& part : stream.features.front().parts)
      for (gis::Point2& p : part) p.x += 30000;
    gis::writeVector(dir / "rio_fuera.vct", gis::ObjectType::Line, stream.features, stream.doc);
    // A closed 1000 m square from (600000, 2140000) to (601000, 2141000), entirely east of the
    // model, so it marks no cell.
    gis::writeVector(dir / "cuenca_fuera.vct", gis::ObjectType::Polygon,
                     {{1.0, {{{600000, 2140000}, {600000, 2141000}, {601000, 2141000}, {601000, 2140000},
                              {600000, 2140000}}}}},
                     doc);
  }
  // A delimitation request on the demo model; the rows vary only the outlets, the method and the
  // stream, and `display` is off so nothing is shown.
  WshDlmRequest delimitation(const std::string& outlets, WshMethod method, const std::string& stream = "rio") const {
    WshDlmRequest d;
    d.workingFolder = w;
    d.dem = w + "dem.rst";
    d.outlets = w + outlets + ".vct";
    d.stream = w + stream + ".vct";
    d.method = method;
    d.result = "cu";
    d.display = false;
    return d;
  }
  WshPrmRequest parameters(const std::string& region, const std::string& kind, const std::string& dem = "dem") const {
    WshPrmRequest p;
    p.workingFolder = w;
    p.dem = w + dem + ".rst";
    p.regionKind = kind;
    // `kind` carries its dot (".rst" or ".rgf"), so the same name builds either a single raster or
    // a group file.
    p.regionFile = w + region + kind;
    p.regionFolder = w;
    p.increment = "100";
    p.collection = "prmw";
    p.channel = "cauce";
    p.curve = "curva";
    p.display = false;
    return p;
  }
  // The demo's worked example of infiltration, on single rasters of the model's grid.
  InfRequest infiltration(const std::string& cover, const std::string& soil) const {
    InfRequest r;
    r.workingFolder = w;
    // Each input's extension is taken from the name given, so the same helper passes a raster or a
    // vector as cover or soil.
    r.ke = {w, w + "dem.rst", w + cover, fs::path(cover).extension().string(), w + soil,
            fs::path(soil).extension().string(), "Ke"};
    // The demo basin raster serves as precipitation, evapotranspiration and zone, so only the
    // cover and soil layers vary between rows.
    r.precipitation = {w + "cuenca.rst", ".rst", w, {}};
    r.evapotranspiration = {w + "cuenca.rst", ".rst", w, {}};
    r.zone = w + "cuenca.rst";
    r.database = "balance";
    r.result = "Inf";
    r.display = false;
    return r;
  }
  // Static, so it cannot reach `w`: the model's path is written as "/DEM" and filled in later by
  // withFolder. `plural` switches "está" to "están"; the remedy names only the file's base name,
  // e.g. "proyecte rio_ll.vct".
  static std::string latlong(const std::string& layer, const std::string& file, const std::string& consequence,
                             bool plural = false) {
    return layer + " " + file + (plural ? " están" : " está") +
           " en el sistema de referencia \"latlong\" y el modelo numérico de altitud " +
           "/DEM en \"utm-14n\": " + consequence + ". Use capas de un mismo sistema de referencia: proyecte " +
           fs::path(file).filename().string() + " al sistema \"utm-14n\" con el módulo Project, o elija una capa en "
           "ese sistema.";
  }
  // The refusal of an elevation model in degrees for the basin parameters.
  std::string inDegrees(const std::string& dem) const {
    // The full path appears as the name of the model, while the remedy uses `dem` as given, here
    // "dem_ll.rst".
    return "El modelo numérico de altitud " + w + dem + " está en el sistema de referencia \"latlong\", en unidades "
           "\"deg\", que no dan distancias ni áreas sobre el terreno: el área y el perímetro de las cuencas y la "
           "longitud de sus cauces se miden en metros. Proyecte " + dem + " a un sistema de referencia en metros "
           "(\"utm-14n\", por ejemplo) con el módulo Project y delimite las cuencas sobre el modelo proyectado con "
           "\"Delimitación de cuencas\".";
  }
  // Replaces each "/DEM" left by latlong with the model's full path, w + "dem.rst".
  std::string withFolder(std::string s) const {
    for (std::size_t at; (at = s.find("/DEM")) != std::string::npos;) s.replace(at, 4, w + "dem.rst");
    return s;
  }
};

TEST_F(LayerAgreement, LayersThatDoNotAgreeAreRefusedBeforeAnythingIsWritten) {
  // These preconditions stop the test if Window or Project did not produce the layers the rows
  // rely on, since otherwise a refusal could fail for the wrong reason.
  ASSERT_EQ(gis::readRasterFrame(dir / "cuenca_280.rst").frame.describe(), kCutGrid);
  ASSERT_EQ(gis::readVector(dir / "salidas_ll.vct").doc.refSystem, "latlong");
  const std::string gridRemedy = "no coinciden: el cálculo combina sus celdas una a una. Use un límite de cuenca de la "
                                 "rejilla del modelo numérico de altitud, por ejemplo el que da \"Delimitación de "
                                 "cuencas\" con ese modelo.";
  const std::string burnt = "sus polígonos no se pueden marcar en la rejilla del modelo";
  // One refused case: a label for failure traces, the command to run, and the exact message it
  // must give.
  struct Row {
    const char* what;
    std::function<void()> command;
    std::string refusal;
  };
  const Row rows[] = {
      {"parameters of a basin raster cut to 280 x 230", [&] { RunWshPrm(parameters("cuenca_280", ".rst")); },
       "Las rejillas del modelo numérico de altitud " + w + "dem.rst (" + kDemGrid +
           ") y del límite de cuenca " + w + "cuenca_280.rst (" + kCutGrid + ") " + gridRemedy},
      {"parameters of a group with a raster cut to 280 x 230", [&] { RunWshPrm(parameters("cuencas_280", ".rgf")); },
       "Las rejillas del modelo numérico de altitud " + w + "dem.rst (" + kDemGrid +
           ") y del límite de cuenca " + w + "zona2_280.rst (" + kCutGrid + ") " + gridRemedy},
      {"parameters on a model and basin in latitude and longitude",
       [&] { RunWshPrm(parameters("cuenca_ll", ".rst", "dem_ll")); }, inDegrees("dem_ll.rst")},
      {"parameters of a group in latitude and longitude",
       [&] { RunWshPrm(parameters("zonas_ll", ".rgf", "dem_ll")); }, inDegrees("dem_ll.rst")},
      {"outlets in latitude and longitude",
       [&] { RunWshDlm(delimitation("salidas_ll", WshMethod::Accumulative)); },
       withFolder(latlong("Los elementos para la delimitación", w + "salidas_ll.vct",
                          "una capa no se puede situar sobre la otra", true))},
      {"main stream in latitude and longitude",
       [&] { RunWshDlm(delimitation("salidas", WshMethod::BothSides, "rio_ll")); },
       withFolder(latlong("La corriente principal", w + "rio_ll.vct", "una capa no se puede situar sobre la otra"))},
      {"an outlet 30 km off the model", [&] { RunWshDlm(delimitation("salidas_fuera", WshMethod::Independent)); },
       "El punto 4 de los elementos para la delimitación " + w + "salidas_fuera.vct (600000, 2140000) queda fuera "
       "del modelo numérico de altitud " + w + "dem.rst (" + kDemBounds + "): sin una celda marcada no hay cuenca "
       "que delimitar. Elija puntos dentro de esos límites."},
      {"an outlet polygon 30 km off the model",
       [&] { RunWshDlm(delimitation("cuenca_fuera", WshMethod::Independent)); },
       "El elemento 1 de los elementos para la delimitación " + w + "cuenca_fuera.vct no marca ninguna celda del "
       "modelo numérico de altitud " + w + "dem.rst (" + kDemBounds + "): sin una celda marcada no hay cuenca que "
       "delimitar. Elija elementos que lleguen a celdas dentro de esos límites."},
      {"the main stream 30 km off the model",
       [&] { RunWshDlm(delimitation("salidas", WshMethod::BothSides, "rio_fuera")); },
       "Ningún elemento de la corriente principal " + w + "rio_fuera.vct marca una celda del modelo numérico de "
       "altitud " + w + "dem.rst (" + kDemBounds + "): ninguna cuenca se dividiría en sus dos lados. Elija elementos "
       "que lleguen a celdas dentro de esos límites."},
      {"soil vector in latitude and longitude",
       [&] { RunInf(infiltration("cobertura.rst", "tiposuelo_ll.vct")); },
       withFolder(latlong("El tipo de suelo", w + "tiposuelo_ll.vct", burnt))},
      {"cover vector in latitude and longitude",
       [&] { RunInf(infiltration("tiposuelo_ll.vct", "tiposuelo.vct")); },
       withFolder(latlong("La cobertura del suelo", w + "tiposuelo_ll.vct", burnt))},
      {"the coefficient map alone, soil in latitude and longitude",
       [&] { CalcKeMap(infiltration("cobertura.rst", "tiposuelo_ll.vct").ke); },
       withFolder(latlong("El tipo de suelo", w + "tiposuelo_ll.vct", burnt))},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // SCOPED_TRACE tags any failure with the row's label, so a failing refusal points to its case
    // among the twelve.
    expectRefusedAsItWas(row.command, row.refusal);
  }
  // The demo's own layers agree.
  EXPECT_EQ(wshPrmProblem(parameters("cuenca", ".rst")), "");
  EXPECT_EQ(wshPrmProblem(parameters("zonas", ".rgf")), "");
  // All three delimitation methods accept the demo's outlets and stream.
  for (WshMethod m : {WshMethod::Accumulative, WshMethod::Independent, WshMethod::BothSides})
    EXPECT_EQ(wshDlmProblem(delimitation("salidas", m)), "");
  // The delimitation takes a model in degrees: it measures nothing on the ground.
  {
    WshDlmRequest d = delimitation("salidas_ll", WshMethod::Independent);
    // With both the model and the outlets in latlong the layers agree, so delimitation accepts the
    // pair.
    d.dem = w + "dem_ll.rst";
    EXPECT_EQ(wshDlmProblem(d), "");
  }
  EXPECT_EQ(infProblem(infiltration("cobertura.rst", "tiposuelo.vct")), "");
  // A vector cover with a raster soil also passes: the mix of kinds is not what is checked.
  EXPECT_EQ(infProblem(infiltration("tiposuelo.vct", "tiposuelo.rst")), "");
}

// The forms refuse the same layers before their question about an existing result, and leave the
// folder as it was.
TEST_F(LayerAgreement, FormsRefuseBeforeTheirQuestion) {
  // The result databases and the "cu" group already exist, so each form would reach its question
  // about an existing result; the refusal must come first.
  for (const char* f : {"prmw.mdb", "balance.mdb"}) db::create(dir / f);
  gis::writeGroup(dir / "cu.rgf", {"zona1"});
  // Runs one form: `fill` answers its pickers and fields, `accept` presses its confirm button, and
  // the folder must match the snapshot taken after filling.
  auto asItWas = [&](const std::function<void(ui::testing::ScriptedUi&)>& fill, const std::function<void()>& accept,
                     const std::string& refusal) {
    ui::testing::ScriptedUi ui;
    fill(ui);
    // The snapshot comes after `fill`, so only what the confirm button does is compared.
    const auto bytes = testsupport::folderBytes(dir);
    const auto identities = testsupport::folderIdentities(dir);
    // The refusal is expected before `accept`; verify() then reports a box that did not come or
    // one that was not expected.
    ui.expectValidation(refusal);
    accept();
    EXPECT_EQ(ui.verify(), "");
    EXPECT_TRUE(testsupport::folderDifferences(bytes, testsupport::folderBytes(dir)).empty());
    EXPECT_EQ(testsupport::folderIdentities(dir), identities);
  };
  {
    SCOPED_TRACE("Parámetros de cuenca");
    TfrmWshPrm form;
    asItWas(
        [&](ui::testing::ScriptedUi& ui) {
          // The scripted answers are consumed in order: the first by btnAltClick, the second by
          // btnRgnRstClick.
          ui.choosePickFile(w + "dem.rst").choosePickFile(w + "cuenca_280.rst");
          form.btnAltClick();
          form.btnRgnRstClick();
          form.edtVlxOut->setText("prmw");
          form.edtImgCP->setText("cauce");
          form.edtImgCHp->setText("curva");
        },
        [&] { form.btnYesClick(); },
        "Las rejillas del modelo numérico de altitud " + w + "dem.rst (" + kDemGrid + ") y del límite de cuenca " + w +
            "cuenca_280.rst (" + kCutGrid + ") no coinciden: el cálculo combina sus celdas una a una. Use un límite de "
            "cuenca de la rejilla del modelo numérico de altitud, por ejemplo el que da \"Delimitación de cuencas\" "
            "con ese modelo.");
  }
  {
    SCOPED_TRACE("Parámetros de cuenca on a model in degrees");
    TfrmWshPrm form;
    asItWas(
        [&](ui::testing::ScriptedUi& ui) {
          ui.choosePickFile(w + "dem_ll.rst").choosePickFile(w + "cuenca_ll.rst");
          form.btnAltClick();
          form.btnRgnRstClick();
          form.edtVlxOut->setText("prmw");
          form.edtImgCP->setText("cauce");
          form.edtImgCHp->setText("curva");
        },
        [&] { form.btnYesClick(); }, inDegrees("dem_ll.rst"));
  }
  {
    SCOPED_TRACE("Delimitación de cuencas");
    TfrmWshDlm form;
    asItWas(
        [&](ui::testing::ScriptedUi& ui) {
          ui.choosePickFile(w + "dem.rst").choosePickFile(w + "salidas_ll.vct");
          form.btnAltClick();
          form.btnWshDlmClick();
          form.edtWshRsl->setText("cu");
        },
        [&] { form.btnOkClick(); },
        withFolder(latlong("Los elementos para la delimitación", w + "salidas_ll.vct",
                           "una capa no se puede situar sobre la otra", true)));
  }
  {
    SCOPED_TRACE("Infiltración");
    // TfrmInf::paths() is reached through the class rather than a form, so it is cleared before
    // this form is made, giving it no paths from earlier runs.
    TfrmInf::paths() = {};
    TfrmInf form;
    asItWas(
        [&](ui::testing::ScriptedUi& ui) {
          // Six answers in the order of the six buttons below: model, cover, soil, then the basin
          // raster for precipitation, evapotranspiration and the zone.
          ui.choosePickFile(w + "dem.rst")
              .choosePickFile(w + "cobertura.rst")
              .choosePickFile(w + "tiposuelo_ll.vct")
              .choosePickFile(w + "cuenca.rst")
              .choosePickFile(w + "cuenca.rst")
              .choosePickFile(w + "cuenca.rst");
          form.btnMnaClick();
          form.btnCSuRstClick();
          form.btnTSuVctClick();
          form.btnPrcRstClick();
          form.btnEvpRstClick();
          form.btnRgnRstClick();
          form.edtMdbOut->setText("balance");
          form.edtVlxOut->setText("Inf");
          form.edtKe->setText("Ke");
        },
        [&] { form.btnOkClick(); },
        withFolder(latlong("El tipo de suelo", w + "tiposuelo_ll.vct",
                           "sus polígonos no se pueden marcar en la rejilla del modelo")));
  }
}
