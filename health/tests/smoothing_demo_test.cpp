// The demo's municipalities in the rate form's local smoothing as a new user meets them with other
// layers than the demo's: the municipalities in kilometres or in feet (the same polygons, their
// coordinates divided by 1000 or by 0.3048), and a population per cell that covers only part of
// them (a constant raster cut by Window to X 540000..560000). Each is refused at "Aceptar", before
// any question or file, naming the files; the folder stays as it was, byte for byte.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>
#include <functional>

#include "fixture.hpp"
#include "health/Hlt.hpp"
#include "health/HltMsrRte.hpp"
#include "platform/base/testing/folders.hpp"
#include "platform/gis/raster.hpp"
#include "platform/ui/testing.hpp"
#include "tools/demo_data/demo_data.hpp"

namespace {

using namespace health;

class SmoothingDemo : public healthtest::WorkFolder {
 protected:
  void SetUp() override { demo::writeDemoFolder(dir); }

  // municipios<suffix>.vct: the demo's municipalities with their coordinates divided by `perUnit`
  // metres and documented in `units`, with the population's collection over them.
  void municipalitiesIn(const std::string& suffix, const std::string& units, double perUnit) {
    gis::Vector v = gis::readVector(dir / "municipios.vct");
    ASSERT_EQ(v.doc.refUnits, "m");
    for (gis::Feature& f : v.features)
      for (auto& part : f.parts)
        for (gis::Point2& p : part) p = {p.x / perUnit, p.y / perUnit};
    v.doc.refUnits = units;
    gis::writeVector(dir / ("municipios" + suffix + ".vct"), gis::ObjectType::Polygon, v.features, v.doc);
    gisattr::CreateVlx(w + "poblacion" + suffix + ".vlx", w + "municipios" + suffix + ".vct", w + "poblacion.mdb",
                       "Poblacion", "IdMun");
  }

  // "Tasa de mortalidad ajustada" with deaths over the population of `divisor`, the six age groups
  // of each list added.
  QPointer<TfrmHltMsrRte> adjustedRate(TfrmHlt& main, ui::testing::ScriptedUi& ui, const std::string& divisor) {
    main.show();
    main.spbMsr->click();
    QPointer<TfrmHltMsrRte> f = main.openMeasure(main.lblStnMrt);
    ui.choosePickFile(w + "defunciones.vlx");
    f->btnNmrVlxClick();
    ui.choosePickFile(w + divisor);
    f->btnDvdVlxClick();
    for (QListWidget* list : {f->lsbNmrFld, f->lsbDvdFld}) {
      for (int i = 1; i < list->count(); ++i) list->item(i)->setSelected(true);
      f->addFields(list);
    }
    EXPECT_TRUE(f->btnYes->isEnabled());
    return f;
  }

  // Presses "Aceptar" expecting the refusal, with the folder as it was.
  void refusedAsItWas(ui::testing::ScriptedUi& ui, TfrmHltMsrRte& f, const std::string& refusal) {
    const auto bytes = testsupport::folderBytes(dir);
    const auto identities = testsupport::folderIdentities(dir);
    ui.expectValidation(refusal);
    f.btnYesClick();
    EXPECT_EQ(ui.verify(), "");
    EXPECT_EQ(testsupport::folderDifferences(bytes, testsupport::folderBytes(dir)), std::vector<std::string>{});
    EXPECT_EQ(testsupport::folderIdentities(dir), identities);
  }
};

// Local smoothing by order and by distance over the municipalities in kilometres and in feet.
TEST_F(SmoothingDemo, MunicipalitiesNotInMetresAreRefused) {
  struct Row {
    const char* name;
    const char* suffix;
    const char* units;
    double perUnit;
    bool distance;
  };
  const Row rows[] = {{"kilometres, Orden 1", "_km", "km", 1000, false},
                      {"feet, Orden 1", "_ft", "ft", 0.3048, false},
                      {"kilometres, Distancia 20", "_km", "km", 1000, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    municipalitiesIn(row.suffix, row.units, row.perUnit);
    TfrmHlt main;
    ui::testing::ScriptedUi ui;
    QPointer<TfrmHltMsrRte> f = adjustedRate(main, ui, std::string("poblacion") + row.suffix + ".vlx");
    f->chbSmt->click();
    if (row.distance) {
      f->cmbSmtNgh->setCurrentIndex(1);
      f->speSmtNgh->setValue(20);
    }
    const std::string vector = std::string("municipios") + row.suffix + ".vct";
    refusedAsItWas(ui, *f,
                   "El vector de las entidades " + w + vector + " está en el sistema de referencia \"utm-14n\", en "
                   "unidades \"" + row.units + "\", y el cálculo toma sus coordenadas como metros: la vecindad de la "
                   "suavización local daría otros vecinos que con el vector en metros. Proyecte " + vector +
                   " a un sistema de referencia en metros con el módulo Project y use el vector proyectado en la "
                   "colección.");
    f->close();
  }
}

// "Distancia" 20 with a population per cell cut to X 540000..560000: the municipalities tile the
// demo's frame (X 540000..570000, Y 2130000..2155000), so on the raster's grid of 100 m they hold
// its 300 x 250 cells, and the 100 columns east of X 560000 fall outside.
TEST_F(SmoothingDemo, PopulationPerCellShortOfTheMunicipalitiesIsRefused) {
  const gis::Frame frame = gis::readRasterFrame(dir / "dem.rst").frame;
  ASSERT_EQ(frame.cols, 300);
  ASSERT_EQ(frame.rows, 250);
  gis::writeRaster(dir / "pobcte.rst", frame, gis::DataType::Real, std::vector<float>(frame.cellCount(), 3.0f));
  gis::Engine::instance().RunModule("Window", "pobcte.rst*pobcll.rst*2*540000*2155000*560000*2130000*0");
  ASSERT_EQ(gis::readRasterFrame(dir / "pobcll.rst").frame.cols, 200);
  TfrmHlt main;
  ui::testing::ScriptedUi ui;
  QPointer<TfrmHltMsrRte> f = adjustedRate(main, ui, "poblacion.vlx");
  f->chbSmt->click();
  f->cmbSmtNgh->setCurrentIndex(1);
  f->speSmtNgh->setValue(20);
  f->chbSmtRst->click();
  ui.choosePickFile(w + "pobcll.rst");
  f->btnSmtRstClick();
  refusedAsItWas(ui, *f,
                 "La población por celda " + w + "pobcll.rst (X de 540000 a 560000, Y de 2130000 a 2155000) no cubre "
                 "el vector de las entidades " + w + "municipios.vct: 25000 de sus 75000 celdas quedan fuera, y la "
                 "vecindad de los polígonos que salen de ella se tomaría solo de sus celdas dentro, o quedaría vacía. "
                 "Elija un raster que cubra al menos X de 540000 a 570000, Y de 2130000 a 2155000, la extensión del "
                 "vector de las entidades.");
  // The whole raster is taken: every municipality gets its smoothed rate.
  ui.choosePickFile(w + "pobcte.rst");
  f->btnSmtRstClick();
  f->btnYesClick();
  EXPECT_EQ(ui.verify(), "");
  const std::string out = w + f->edtOutVlx->text().toStdString() + ".mdb";
  const std::string name = f->edtOutTbl->text().toStdString();
  const std::vector<std::string> names = columns(out, name);
  const auto smoothed = std::find_if(names.begin(), names.end(), [](const std::string& c) { return c.ends_with("Smt"); });
  ASSERT_NE(smoothed, names.end());
  const auto rows = table(out, name);
  EXPECT_EQ(rows.size(), 30u);
  for (const auto& [id, row] : rows) EXPECT_TRUE(row[std::size_t(smoothed - names.begin())].number()) << id;
  f->close();
}

}  // namespace
