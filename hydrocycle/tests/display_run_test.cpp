// One run of the precipitation form with its maps shown: the map windows must hold the zone raster
// with the stations, the total map and the result collection, as the engine's map windows list them.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <set>

#include "fixture.hpp"
#include "hydrocycle/HdrCcl.hpp"
#include "hydrocycle/HdrCcl_Prc.hpp"
#include "hydrocycle/widgets.hpp"
#include "platform/gis/mapview/map_window.hpp"
#include "platform/ui/progress_dialog.hpp"
#include "platform/ui/testing.hpp"

using namespace hydrocycle;

namespace {

struct LayerSeen {
  gis::MapLayer::Kind kind;
  std::string name, symbol, file, field;
  bool operator==(const LayerSeen&) const = default;
};

std::ostream& operator<<(std::ostream& o, const LayerSeen& l) {
  return o << "{" << (l.kind == gis::MapLayer::Kind::Raster ? "raster " : "vector ") << l.name << " " << l.symbol
           << " " << l.file << " " << l.field << "}";
}

// The layers of each map window opened since `before`, oldest window first.
std::vector<std::vector<LayerSeen>> newWindows(const std::set<gis::MapWindow*>& before) {
  std::vector<std::vector<LayerSeen>> out;
  for (gis::MapWindow* w : gis::mapWindows()) {
    if (before.count(w)) continue;
    std::vector<LayerSeen> layers;
    for (const auto& l : w->layers())
      layers.push_back({l->kind, l->name, l->symbol, l->file.filename().string(), l->field});
    out.push_back(layers);
  }
  return out;
}

std::set<gis::MapWindow*> openWindows() {
  auto all = gis::mapWindows();
  return {all.begin(), all.end()};
}

}  // namespace

class DisplayRun : public hctest::WorkFolder {};

TEST_F(DisplayRun, MapWindowsHoldTheZonesTheTotalAndTheCollection) {
  auto f = gistest::frame(20, 10, 0, 2000, 0, 1000);
  raster("zonas", f, [](int c, int r) { return r == 0 ? 0.f : (c < 10 ? 1.f : 2.f); });
  collection("est",
             {{1, 130, 870, {{"Ene", 120}, {"Feb", 95}}},
              {2, 910, 640, {{"Ene", 80}, {"Feb", 60}}},
              {3, 1720, 910, {{"Ene", 40}, {"Feb", 35}}},
              {4, 1330, 260, {{"Ene", 60}, {"Feb", 55}}}},
             {"Ene", "Feb"});
  const std::set<gis::MapWindow*> before = openWindows();
  using K = gis::MapLayer::Kind;

  ui::testing::ScriptedUi ui;
  TfrmCclHdr main;
  main.show();
  TfrmPrc* form = main.lblPrcClick();
  ui.choosePickFile(w + "est.vlx");
  form->btnVlxInClick();
  ui.choosePickFile(w + "zonas.rst");
  form->btnRgnRstClick();
  // The zone raster in a new window, the stations added on top of it.
  EXPECT_EQ(newWindows(before),
            (std::vector<std::vector<LayerSeen>>{{{K::Raster, "zonas.rst", "Quant", "zonas.rst", ""},
                                                  {K::Vector, "est.vct", "Pnt_C04UniformWhite1", "est.vct", ""}}}));

  form->lsbItm->item(1)->setSelected(true);
  form->lsbItm->item(2)->setSelected(true);
  form->lsbItmDblClick();
  form->lsbItmClick();  // two fields: "Suma"
  ASSERT_TRUE(form->rdbAdd->isChecked());
  form->edtMdbOut->setText("lluvia");
  form->edtVlxOut->setText("Prc");
  form->btnYesClick();

  auto windows = newWindows(before);
  ASSERT_EQ(windows.size(), 3u);
  EXPECT_EQ(windows[1], (std::vector<LayerSeen>{{K::Raster, "Prc_Total", "unipolarwblue", "Prc_Total.rst", ""}}));
  EXPECT_EQ(windows[2], (std::vector<LayerSeen>{{K::Vector, "Prc.ClvRgn", "Qual", "Prc.vct", "ClvRgn"}}));
  // The collection window draws each zone polygon by its key in the zone table.
  gis::MapWindow* collectionWindow = gis::mapWindows().back();
  const gis::MapLayer& zones = *collectionWindow->layers().front();
  std::vector<double> keys = zones.values;
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<double>{1, 2}));
  // The total drawn is the sum of the two step maps, cell by cell.
  const gis::MapLayer& total = *gis::mapWindows()[gis::mapWindows().size() - 2]->layers().front();
  gis::Raster ene = gis::readRaster(dir / "Prc_Ene.rst");
  gis::Raster feb = gis::readRaster(dir / "Prc_Feb.rst");
  ASSERT_EQ(total.raster.cells.size(), ene.cells.size());
  for (std::size_t i = 0; i < ene.cells.size(); i += 17)
    EXPECT_NEAR(total.raster.cells[i], ene.cells[i] + feb.cells[i], 1e-3) << i;

  // Again with the same names: both questions answered Yes, the table is written anew and the
  // maps are shown again.
  ui.answerQuestion(ui::Answer::Yes, "Output file DataBase exists. Overwrite?");
  ui.answerQuestion(ui::Answer::Yes, "Output table DataBase exists. Overwrite?");
  form->btnYesClick();
  EXPECT_EQ(newWindows(before).size(), 5u);
  EXPECT_EQ(rows("lluvia.mdb", "Prc").size(), 2u);
  EXPECT_EQ(columns("lluvia.mdb", "Prc"), (std::vector<std::string>{"ClvRgn", "Ene", "Feb", "Total"}));

  form->close();
  EXPECT_TRUE(main.isVisible());
  for (gis::MapWindow* m : gis::mapWindows())
    if (!before.count(m)) m->close();
}

namespace {

// The scripted boxes with the program's own runner: the work on a worker thread behind the
// progress dialog, as a user meets it.
class ThreadedUi : public ui::testing::ScriptedUi {
 public:
  void runWork(QWidget* owner, const std::function<void()>& work, const ui::ProgressSink&) override {
    ui::runWithProgressDialog(owner, work, 0);
  }
};

}  // namespace

TEST_F(DisplayRun, ARunOnAWorkerThreadOpensItsMapsOnTheGuiThread) {
  auto f = gistest::frame(20, 10, 0, 2000, 0, 1000);
  raster("zonas", f, [](int c, int) { return c < 10 ? 1.f : 2.f; });
  collection("est", {{1, 130, 870, {{"Ene", 120}}}, {2, 910, 640, {{"Ene", 80}}}, {3, 1720, 910, {{"Ene", 40}}}},
             {"Ene"});
  const std::set<gis::MapWindow*> before = openWindows();
  ThreadedUi ui;
  TfrmPrc form;
  form.show();
  ui.choosePickFile(w + "est.vlx");
  form.btnVlxInClick();
  ui.choosePickFile(w + "zonas.rst");
  form.btnRgnRstClick();
  form.lsbSlc->addItem("Ene");
  form.edtMdbOut->setText("lluvia");
  form.edtVlxOut->setText("Prc");
  form.btnYesClick();
  EXPECT_TRUE(form.btnOk->isEnabled());
  EXPECT_EQ(rows("lluvia.mdb", "Prc").size(), 2u);
  auto windows = newWindows(before);
  ASSERT_EQ(windows.size(), 2u);  // the zones with the stations, then the result collection
  for (gis::MapWindow* m : gis::mapWindows()) {
    EXPECT_EQ(m->thread(), QCoreApplication::instance()->thread());
    if (!before.count(m)) m->close();
  }
}
