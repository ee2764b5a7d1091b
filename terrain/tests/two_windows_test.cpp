// Two windows of one terrain tool on one working folder, each making its product under the same
// name: a window's later step uses only what it made itself (the deepened model "prf" hands to the
// relocation), and each run shows the product it wrote, not the one another window wrote as soon
// as the folder was free.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "fixture.hpp"
#include "platform/base/files.hpp"
#include "platform/gis/mapview/map_window.hpp"
#include "platform/gis/vector.hpp"
#include "platform/ui/testing.hpp"
#include "platform/ui/testing/after_run.hpp"
#include "terrain/PntRps.hpp"
#include "terrain/RvrPrc.hpp"
#include "terrain/WtrPrf.hpp"
#include "terrain/slot_spin.hpp"

namespace {

namespace fs = std::filesystem;

void closeMaps() {
  for (gis::MapWindow* m : gis::mapWindows()) m->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// 9 x 8 cells of 10 m, a plane falling 1 m a row to the south. A river down column 2 ("rioA") or
// column 6 ("rioB") deepened by 10 m on its own cells (width factor 1) takes the flow of the
// columns beside it: the flow at its foot is 24 cells, three columns', against 8 in a column of
// the plane and 1 in a column beside the river. So with radius 1 the point in column 3 of the
// bottom row moves onto river A's foot and the one in column 5 onto river B's, each only when
// the model is deepened along that river (8 / 1 beats 8 / 2 elsewhere; 24 / 2 beats 1 / 1).
class TwoWindows : public terraintest::WorkFolder {
 protected:
  void SetUp() override {
    f.cols = 9;
    f.rows = 8;
    f.maxX = 90;
    f.maxY = 80;
    raster("dem", f, plane);
    gis::VectorDoc doc;
    doc.objectType = gis::ObjectType::Line;
    gis::writeVector(dir / "rioA.vct", gis::ObjectType::Line, {{1, {{{25, 80}, {25, 0}}}}}, doc);
    gis::writeVector(dir / "rioB.vct", gis::ObjectType::Line, {{1, {{{65, 80}, {65, 0}}}}}, doc);
    gis::writeVector(dir / "puntos.vct", gis::ObjectType::Point, {{1, {{{35, 5}}}}, {2, {{{55, 5}}}}}, gis::VectorDoc{});
    closeMaps();
  }
  void TearDown() override { closeMaps(); }

  static float plane(int, int r) { return float(100 + (7 - r)); }

  // Where the points went: (x of point 1, x of point 2), both on the bottom row.
  std::pair<double, double> relocated(const std::string& name) {
    const gis::Vector v = gis::readVector(dir / (name + ".vct"));
    EXPECT_EQ(v.features.size(), 2u);
    if (v.features.size() != 2) return {};
    EXPECT_EQ(v.features[0].parts[0][0].y, 5);
    EXPECT_EQ(v.features[1].parts[0][0].y, 5);
    return {v.features[0].parts[0][0].x, v.features[1].parts[0][0].x};
  }
  static constexpr std::pair<double, double> kAlongA{25, 55}, kAlongB{35, 65};

  // The column of a model's trench: the column whose cells lie 10 m below the plane; -1 when none.
  int trenchColumn(const gis::Raster& model) const {
    for (int c = 0; c < f.cols; ++c)
      if (model.at(c, 3) < plane(c, 3) - 5) return c;
    return -1;
  }

  // A pointshift window with the points picked.
  std::unique_ptr<terrain::TfrmPntRps> pointShift(ui::ScriptedInteraction& ui) {
    auto form = std::make_unique<terrain::TfrmPntRps>();
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    ui.choosePickFile(w + "puntos.vct");
    form->btnInpClick();
    return form;
  }
  // "prf" on a pointshift window: the plane deepened along `river` into "dem1x10", handed over.
  void deepen(ui::ScriptedInteraction& ui, terrain::TfrmPntRps& form, const std::string& river) {
    terrain::TfrmAltPrf* prf = form.btnPrfClick();
    pickModelAndRiver(ui, *prf, river);
    ASSERT_TRUE(prf->btnYes->isEnabled());
    prf->btnYesClick();
    prf->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(form.edtWgh->text(), "dem1x10");
  }
  void pickModelAndRiver(ui::ScriptedInteraction& ui, terrain::TfrmAltPrf& prf, const std::string& river) {
    ui.choosePickFile(w + "dem.rst");
    prf.btnAltClick();
    ui.choosePickFile(w + river + ".vct");
    ASSERT_TRUE(prf.rivers->pick());
    EXPECT_EQ(prf.edtAltPrf->text(), "dem1x10");
  }

  // The layers of the open map windows drawn from `file` (found by name, without folder).
  static std::vector<const gis::MapLayer*> layersOf(const std::string& file) {
    std::vector<const gis::MapLayer*> found;
    for (gis::MapWindow* m : gis::mapWindows())
      for (const auto& layer : m->layers())
        if (base::equalsNoCase(layer->file.filename().string(), file)) found.push_back(layer.get());
    return found;
  }

  gis::Frame f;
};

// pointshift: "prf" deepens the model and hands it over as the relocation's weight; another window
// deepens a model under the same name before the relocation runs.
TEST_F(TwoWindows, TheRelocationWeighsOnlyTheModelItsOwnPrfMade) {
  std::string lone;  // the relocation's vector when no other window worked in the folder
  const struct {
    const char* between;
    const char* otherRiver;   // the river the other window deepens along; null: no other window
    bool userPicksTheModel;   // the user then picks "dem1x10" with ".rst" in the first window
    std::pair<double, double> expected;  // zero: refused
  } cases[] = {
      {"nothing", nullptr, false, kAlongA},
      {"another window deepens along the same river", "rioA", false, kAlongA},
      {"another window deepens along another river", "rioB", false, {}},
      {"another window deepens along another river, and the user picks its model", "rioB", true, kAlongB},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.between);
    for (const char* ext : {".vct", ".vdc"}) fs::remove(dir / (std::string("puntos_1") + ext));
    ui::testing::ScriptedUi ui;
    auto first = pointShift(ui);
    deepen(ui, *first, "rioA");
    EXPECT_EQ(trenchColumn(read("dem1x10")), 2);
    if (c.otherRiver) {
      auto second = pointShift(ui);
      deepen(ui, *second, c.otherRiver);
    }
    if (c.userPicksTheModel) {
      ui.choosePickFile(w + "dem1x10.rst");
      first->btnWghClick();
    }
    ASSERT_TRUE(first->btnYes->isEnabled());
    const bool refused = c.expected == std::pair<double, double>{};
    if (refused) {
      ui.expectError("El archivo " + w + "dem1x10.rst ya no es el que hizo esta ventana: otro programa lo reemplazó. "
                     "Ejecute de nuevo la profundización (\"prf\").");
      first->btnYes->click();
      EXPECT_FALSE(fs::exists(dir / "puntos_1.vct"));
      // Deepened again along its own river, the window relocates on it.
      deepen(ui, *first, "rioA");
      first->btnYes->click();
      EXPECT_EQ(relocated("puntos_1"), kAlongA);
    } else {
      first->btnYes->click();
      EXPECT_EQ(relocated("puntos_1"), c.expected);
    }
    // A run on the window's own model is the lone window's, byte for byte.
    if (!c.otherRiver) {
      lone = base::readFileBytes(dir / "puntos_1.vct");
    } else if (refused || c.expected == kAlongA) {
      EXPECT_EQ(base::readFileBytes(dir / "puntos_1.vct"), lone);
    }
    EXPECT_EQ(ui.verify(), "");
  }
}

// Each run shows the product it wrote, though another window writes its own under the same name
// as soon as the run has let the working folder go: the deepened model of channeldeepen (and of
// pointshift's "prf"), the relocated points of pointshift and the main stream of mainstream.
TEST_F(TwoWindows, EachRunShowsWhatItWrote) {
  raster("demA", f, [](int c, int r) { return plane(c, r) - (c == 2 ? 10.f : 0.f); });
  raster("demB", f, [](int c, int r) { return plane(c, r) - (c == 6 ? 10.f : 0.f); });
  gis::writeVector(dir / "estacionA.vct", gis::ObjectType::Point, {{1, {{{25, 5}}}}}, gis::VectorDoc{});
  gis::writeVector(dir / "estacionB.vct", gis::ObjectType::Point, {{1, {{{65, 5}}}}}, gis::VectorDoc{});
  using Run = std::function<void()>;
  struct Case {
    const char* what;
    std::string shown;  // the product's file as the map layers name it
    // The two windows made ready: the first's run and the second's.
    std::function<std::pair<Run, Run>(ui::testing::AfterRunUi&, std::vector<std::shared_ptr<QWidget>>&)> windows;
    // Whose product a layer shows: "A" (the first window's), "B" or "?".
    std::function<std::string(const gis::MapLayer&)> whose;
  };
  const Case cases[] = {
      {"channeldeepen", "dem1x10.rst",
       [this](ui::testing::AfterRunUi& ui, std::vector<std::shared_ptr<QWidget>>& keep) {
         std::pair<Run, Run> runs;
         for (const char* river : {"rioA", "rioB"}) {
           auto form = std::make_shared<terrain::TfrmAltPrf>();
           form->setAttribute(Qt::WA_DeleteOnClose, false);
           pickModelAndRiver(ui, *form, river);
           keep.push_back(form);
           (river[3] == 'A' ? runs.first : runs.second) = [form] { form->btnYesClick(); };
         }
         return runs;
       },
       [this](const gis::MapLayer& l) { return std::string(trenchColumn(l.raster) == 2 ? "A" : trenchColumn(l.raster) == 6 ? "B" : "?"); }},
      {"pointshift", "puntos_1.vct",
       [this](ui::testing::AfterRunUi& ui, std::vector<std::shared_ptr<QWidget>>& keep) {
         std::pair<Run, Run> runs;
         for (const char* model : {"demA", "demB"}) {
           std::shared_ptr<terrain::TfrmPntRps> form = pointShift(ui);
           ui.choosePickFile(w + model + ".rst");
           form->btnWghClick();
           keep.push_back(form);
           (model[3] == 'A' ? runs.first : runs.second) = [form] { form->btnYesClick(); };
         }
         return runs;
       },
       [](const gis::MapLayer& l) {
         if (l.vector.features.size() != 2) return std::string("?");
         const std::pair<double, double> x{l.vector.features[0].parts[0][0].x, l.vector.features[1].parts[0][0].x};
         return std::string(x == kAlongA ? "A" : x == kAlongB ? "B" : "?");
       }},
      {"mainstream", "principal.vct",
       [this](ui::testing::AfterRunUi& ui, std::vector<std::shared_ptr<QWidget>>& keep) {
         std::pair<Run, Run> runs;
         for (const char* which : {"A", "B"}) {
           auto form = std::make_shared<terrain::TFrmRvrPrc>();
           form->setAttribute(Qt::WA_DeleteOnClose, false);
           ui.choosePickFile(w + "dem" + which + ".rst");
           form->btnAltClick();
           ui.choosePickFile(w + "estacion" + which + ".vct");
           form->btnEHdVctClick();
           form->edtUmb->setText("5");
           form->edtRvr->setText("principal");
           keep.push_back(form);
           (*which == 'A' ? runs.first : runs.second) = [form, &ui, which] {
             if (*which == 'B') ui.answerQuestion(ui::Answer::Yes, "Output file DataBase exists. Overwrite?");
             form->btnOkClick();
           };
         }
         return runs;
       },
       [](const gis::MapLayer& l) {
         if (l.vector.features.empty() || l.vector.features[0].parts.empty()) return std::string("?");
         const double x = l.vector.features[0].parts[0].front().x;
         return std::string(x == 25 ? "A" : x == 65 ? "B" : "?");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    closeMaps();
    ui::testing::AfterRunUi ui;
    std::vector<std::shared_ptr<QWidget>> windows;
    const auto [first, second] = c.windows(ui, windows);
    closeMaps();  // the inputs' maps
    ui.afterNextRun(second);
    first();
    // The first window's map and the second's, each with its own product.
    std::map<std::string, int> shown;
    for (const gis::MapLayer* layer : layersOf(c.shown)) ++shown[c.whose(*layer)];
    EXPECT_EQ(shown, (std::map<std::string, int>{{"A", 1}, {"B", 1}}));
    EXPECT_EQ(ui.verify(), "");
  }
}

}  // namespace
