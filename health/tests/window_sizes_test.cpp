// Every window of healthchain fits a 1366 x 768 screen with a taskbar, in its largest state, and a
// collection picked in the rate form moves nothing else. The table lists the windows; a form added
// to the program joins it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <cstdlib>
#include <functional>
#include <memory>

#include "fixture.hpp"
#include "health/Hlt.hpp"
#include "health/HltMsrBrd.hpp"
#include "health/HltPrp.hpp"
#include "health/HltMsrRte.hpp"
#include "health/surface_box.hpp"
#include "platform/ui/table_view.hpp"
#include "tabletools/table_navigator.hpp"
#include "platform/ui/testing.hpp"
#include "platform/ui/testing/screen_fit.hpp"

using namespace health;

namespace {

// One row of the table: the name used in failure messages and screenshot file names, and a factory
// for the window in the state to check.
struct WindowCase {
  const char* name;
  std::function<QWidget*()> make;  // a new top-level window, deleted by the test
};

// Each factory opens its window with optional controls shown or checked, so the size measured is
// the one the window reaches at its largest.
const WindowCase kWindows[] = {
    {"Cadena de infección", [] { return new TfrmHlt; }},
    {"Cadena de infección, medidas desplegadas",
     [] {
       auto* f = new TfrmHlt;
       f->spbMsr->click();
       return f;
     }},
    {"Estructura", [] { return new TfrmHltStr(nullptr); }},
    {"Modelos de transmisión", [] { return new TfrmHltTrn(nullptr); }},
    {"Población", [] { return new TfrmHltPpl(nullptr); }},
    {"Preparar datos de salud", [] { return new TfrmHltPrp(nullptr, nullptr); }},
    {"Tasa de mortalidad ajustada, todas las opciones",
     [] {
       // Shows the controls that stay hidden until other choices are made and clicks each option
       // box, so every part of the rate form is on screen at once.
       auto* f = new TfrmHltMsrRte;
       f->edtWll->show();
       f->lblWll->show();
       f->grbStn->show();
       f->lblTtlStnRte->show();
       f->edtTtlStnRte->show();
       f->grbOpt->setEnabled(true);
       f->chbSmt->click();
       f->chbSpt->click();
       f->chbSmtRst->show();
       f->chbRst->click();
       return f;
     }},
    {"Índices sintéticos en salud, AVD", [] {
       auto* f = new TfrmHltMsrBrd;
       f->chbYLD->click();
       return f;
     }},
    {"Índices sintéticos en salud, AVP", [] {
       auto* f = new TfrmHltMsrBrd;
       f->chbYLL->click();
       return f;
     }},
    {"Índices sintéticos en salud, esperanza de vida", [] {
       auto* f = new TfrmHltMsrBrd;
       f->chbLfE->click();
       return f;
     }},
    {"Índices sintéticos en salud, todos los índices, cuadro ampliado y espacialización",
     [] {
       // Checks every index box, shows and checks the spatialization box with its option, presses
       // the enlarged-table button and shows the grid and navigator.
       auto* f = new TfrmHltMsrBrd;
       f->chbDly->click();
       f->chbLfE->click();
       f->chbR->click();
       f->chbAge->click();
       f->chbSpt->show();
       f->chbSpt->setChecked(true);
       f->grbSpt->setChecked(true);
       f->grbSpt->chbRst->click();
       f->spbWnd->click();
       f->DBG->show();
       f->DBN->show();
       return f;
     }},
};

// The fixture's work folder supplies polygons, collection and the folder path w used below.
class WindowSizes : public healthtest::WorkFolder {};

TEST_F(WindowSizes, EveryWindowFitsASmallScreenWithATaskbar) {
  for (const WindowCase& c : kWindows) {
    // The unique_ptr deletes each window at the end of its pass; WA_DeleteOnClose is turned off so
    // a close cannot delete it a second time.
    std::unique_ptr<QWidget> window(c.make());
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    ui::testing::expectFitsSmallScreen(*window, c.name);
    // HEALTHCHAIN_SCREENSHOTS=<folder> (under Xvfb) keeps a picture of each window.
    if (const char* folder = std::getenv("HEALTHCHAIN_SCREENSHOTS"))
      window->grab().save(QString::fromLocal8Bit(folder) + "/" + QString::fromUtf8(c.name) + ".png");
  }
}

// Builds a polygon layer with one box and a collection on it, records where every visible control
// sits, scripts the file picker to answer with that collection, and checks that picking the
// numerator changed no place.
TEST_F(WindowSizes, PickingACollectionMovesNothing) {
  polygons("Mun", {healthtest::box(1, 0, 0, 10, 10)});
  collection("Def", "Mun", "Defunciones", {"a"}, {{1, {1}}});
  TfrmHltMsrRte f;
  f.setAttribute(Qt::WA_DeleteOnClose, false);
  // Shown first, so its controls are visible and laid out when their places are recorded.
  f.show();
  const auto before = ui::testing::visiblePlaces(f);
  ui::testing::ScriptedUi ui;
  ui.choosePickFile(w + "Def.vlx");
  f.btnNmrVlxClick();
  ui::testing::expectNothingMoved(f, before, "numerator picked");
}

}  // namespace
