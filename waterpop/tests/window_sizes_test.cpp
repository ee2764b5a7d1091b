// Every window of waterpop fits a 1366 x 768 screen with a taskbar, and what a pick or a check shows
// moves nothing else. The table lists the windows; a form added to the program joins it.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListWidget>

#include <functional>
#include <memory>

#include "fixture.hpp"
#include "platform/gis/mapview/map_window.hpp"
#include "platform/ui/testing.hpp"
#include "platform/ui/testing/screen_fit.hpp"
#include "waterpop/WtrPpl.hpp"
#include "waterpop/WtrPplEvl.hpp"
#include "waterpop/WtrPplRst.hpp"
#include "waterpop/WtrPplDmg.hpp"
#include "waterpop/WtrPplUse.hpp"
#include "waterpop/form_rows.hpp"

namespace wptest {
namespace {

using namespace waterpop;

struct WindowCase {
  const char* name;
  std::function<QWidget*()> make;  // a new top-level window, deleted by the test
};

const WindowCase kWindows[] = {
    {"Rivendo", [] { return new TfrmWtrPpl; }},
    {"Características del uso de agua", [] { return new TfrmWtrPplUse; }},
    {"Evaluación", [] { return new TfrmWtrPplEvl; }},
    {"Características demográficas", [] { return new TfrmWtrPplDmg; }},
    {"Parámetros de referencia espacial", [] { return new TfrmRst; }},
};

class WindowSizes : public WorkFolder {
 protected:
  void SetUp() override {
    gis::VectorDoc doc;
    doc.objectType = gis::ObjectType::Polygon;
    doc.minX = 0, doc.maxX = 5000, doc.minY = 0, doc.maxY = 3000;
    gis::writeVectorDoc(dir / "zona.vdc", doc);
    testsupport::writeAll(dir / "zona.vct", "");
    gisattr::CreateVlx(w + "zona.vlx", "zona", w + "zona.mdb", "T", "Id");
    WtrPpl() = {};
    ASSERT_TRUE(ReadInputCollection(w + "zona.vlx", WtrPpl().collection));
  }
};

TEST_F(WindowSizes, EveryWindowFitsASmallScreenWithATaskbar) {
  for (const WindowCase& c : kWindows) {
    std::unique_ptr<QWidget> window(c.make());
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    ui::testing::expectFitsSmallScreen(*window, c.name);
  }
}

TEST_F(WindowSizes, ChecksShowRowsWithoutMovingTheRest) {
  TfrmWtrPplUse use;
  use.show();
  QCoreApplication::processEvents();
  const auto places = ui::testing::visiblePlaces(use);
  for (int i = 0; i < 5; ++i) use.CLBInxInc->item(i)->setCheckState(Qt::Checked);
  ui::testing::expectNothingMoved(use, places, "indicators checked");

  TfrmRst rst;
  rst.show();
  QCoreApplication::processEvents();
  const auto before = ui::testing::visiblePlaces(rst);
  rst.chbRst->click();
  ui::testing::expectNothingMoved(rst, before, "reference raster checked");
}

}  // namespace
}  // namespace wptest
