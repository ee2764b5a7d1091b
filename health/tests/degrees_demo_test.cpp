// The demo's municipalities in latitude and longitude, as statistics offices distribute them (the
// engine's Project of municipios.vct, with the population's table over it), in the rate and burden
// forms as a new user meets them: local smoothing and "Espacialización" are refused at "Aceptar",
// before any question or file, naming the vector and the UTM zone to project it to; the folder
// stays as it was, byte for byte.
#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <functional>

#include "fixture.hpp"
#include "health/Hlt.hpp"
#include "health/HltMsrBrd.hpp"
#include "health/HltMsrRte.hpp"
#include "platform/base/testing/folders.hpp"
#include "platform/ui/testing.hpp"
#include "tools/demo_data/demo_data.hpp"

namespace {

using namespace health;

class DegreesDemo : public healthtest::WorkFolder {
 protected:
  void SetUp() override {
    demo::writeDemoFolder(dir);
    gis::Engine::instance().RunModule(
        "Project", "2*" + w + "municipios.vct*utm-14n.ref*" + w + "municipios_ll.vct*latlong.ref");
    gisattr::CreateVlx(w + "poblacion_ll.vlx", w + "municipios_ll.vct", w + "poblacion.mdb", "Poblacion", "IdMun");
  }
  static void allButTheLink(QListWidget* list) {
    for (int i = 1; i < list->count(); ++i) list->item(i)->setSelected(true);
  }
  // Presses "Aceptar" expecting the refusal, with the folder as it was.
  void refusedAsItWas(ui::testing::ScriptedUi& ui, const std::function<void()>& accept, const std::string& refusal) {
    const auto bytes = testsupport::folderBytes(dir);
    const auto identities = testsupport::folderIdentities(dir);
    ui.expectValidation(refusal);
    accept();
    EXPECT_EQ(ui.verify(), "");
    EXPECT_EQ(testsupport::folderDifferences(bytes, testsupport::folderBytes(dir)), std::vector<std::string>{});
    EXPECT_EQ(testsupport::folderIdentities(dir), identities);
  }
  std::string refusal(const std::string& consequence) const {
    return "El vector de las entidades " + w + "municipios_ll.vct está en el sistema de referencia \"latlong\", en "
           "unidades \"deg\", que no dan distancias ni áreas sobre el terreno: " + consequence + ". Proyecte "
           "municipios_ll.vct a un sistema de referencia en metros (\"utm-14n\", por ejemplo) con el módulo Project y "
           "use el vector proyectado en la colección.";
  }
};

TEST_F(DegreesDemo, AdjustedRateSmoothingAndSurfaceAreRefused) {
  ASSERT_EQ(gis::readVectorDoc(dir / "municipios_ll.vdc").refUnits, "deg");
  TfrmHlt main;
  main.show();
  main.spbMsr->click();
  QPointer<TfrmHltMsrRte> f = main.openMeasure(main.lblStnMrt);
  ui::testing::ScriptedUi ui;
  ui.choosePickFile(w + "defunciones.vlx");
  f->btnNmrVlxClick();
  ui.choosePickFile(w + "poblacion_ll.vlx");
  f->btnDvdVlxClick();
  allButTheLink(f->lsbNmrFld);
  f->addFields(f->lsbNmrFld);
  allButTheLink(f->lsbDvdFld);
  f->addFields(f->lsbDvdFld);
  ASSERT_TRUE(f->btnYes->isEnabled());
  // The frame offered over the municipalities: one cell of a degree.
  EXPECT_EQ(f->frame().cols * f->frame().rows, 1);
  {
    SCOPED_TRACE("Suavización local");
    f->chbSmt->click();
    refusedAsItWas(ui, [&] { f->btnYesClick(); },
                   refusal("la vecindad de la suavización local se mide en celdas sobre el terreno"));
  }
  {
    SCOPED_TRACE("Espacialización");
    f->chbSmt->click();
    f->chbSpt->click();
    refusedAsItWas(ui, [&] { f->btnYesClick(); },
                   refusal("las celdas del marco de \"Espacialización\" se miden sobre el terreno"));
  }
  f->close();
}

TEST_F(DegreesDemo, BurdenSurfaceIsRefused) {
  TfrmHlt main;
  main.show();
  main.spbMsr->click();
  QPointer<TfrmHltMsrBrd> f = main.lblBrdClick(main.lblBrd);
  f->chbLfE->click();
  ui::testing::ScriptedUi ui;
  for (auto [button, file, list] :
       {std::tuple{&TfrmHltMsrBrd::btnMrbVlxClick, "casos.vlx", f->lsbMrbFld},
        std::tuple{&TfrmHltMsrBrd::btnMrtVlxClick, "defunciones.vlx", f->lsbMrtFld},
        std::tuple{&TfrmHltMsrBrd::btnPplVlxClick, "poblacion_ll.vlx", f->lsbPplFld}}) {
    ui.choosePickFile(w + file);
    ((*f).*button)();
    allButTheLink(list);
    f->addFields(list, true);
  }
  f->edtOutVlx->setText("CargaDemo");
  f->Button1->click();
  ASSERT_TRUE(f->btnYes->isEnabled());
  f->chbSpt->click();
  refusedAsItWas(ui, [&] { f->btnYesClick(); },
                 refusal("las celdas del marco de \"Espacialización\" se miden sobre el terreno"));
  f->close();
}

}  // namespace
