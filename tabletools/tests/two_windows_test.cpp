// Two table-to-points forms on one working folder, converting under the same output name: what a
// form shows of its conversion (the result table and the map of the collection) is the collection
// its own run wrote, also when the other window writes that name as soon as the run has let the
// folder go.
#include <QPushButton>
#include <QLineEdit>
#include <QComboBox>

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "fixture.hpp"
#include "platform/gis/mapview/map_window.hpp"
#include "platform/ui/table_view.hpp"
#include "platform/ui/testing/after_run.hpp"
#include "tabletools/CnvTblVlx.hpp"

namespace {

class TwoWindows : public tabletools_test::WorkFolder {
 protected:
  // A table of `rows` points, identifiers from `first` on.
  void table(const std::string& name, int rows, int first) {
    std::ofstream csv(data() + name + ".csv");
    csv << "Id,X,Y\n";
    for (int i = 0; i < rows; ++i) csv << first + i << "," << 500000 + 10 * i << "," << 2000000 + 20 * i << "\n";
  }
  void fill(ui::testing::ScriptedUi& ui, tabletools::TfrmCnvTblVlx& f, const std::string& table,
            const std::string& out) {
    ui.choosePickFile(data() + table + ".csv");
    f.btnInpDBsClick();
    f.cmbLnk->setCurrentText("Id");
    f.X.cmb1->setCurrentText("X");
    f.Y.cmb1->setCurrentText("Y");
    f.edtOutVlx->setText(QString::fromStdString(out));
  }
};

// The identifiers shown in a grid's first column.
std::set<long long> gridIds(const QAbstractItemModel& m) {
  std::set<long long> ids;
  for (int r = 0; r < m.rowCount(); ++r) ids.insert(m.data(m.index(r, 0)).toLongLong());
  return ids;
}

std::set<long long> layerIds(const gis::MapWindow& w) {
  std::set<long long> ids;
  for (const gis::Feature& f : w.layers().front()->vector.features) ids.insert((long long)f.id);
  return ids;
}

TEST_F(TwoWindows, EachFormShowsTheCollectionItsRunWrote) {
  table("a", 3, 1);   // identifiers 1 to 3
  table("b", 5, 11);  // identifiers 11 to 15
  const std::set<long long> mine{1, 2, 3}, others{11, 12, 13, 14, 15};
  for (const bool otherWindow : {false, true}) {
    SCOPED_TRACE(otherWindow ? "another window converts right after" : "alone");
    const std::string out = otherWindow ? "puntos2" : "puntos1";
    ui::testing::AfterRunUi ui;
    tabletools::TfrmCnvTblVlx a, b;
    fill(ui, a, "a", out);
    fill(ui, b, "b", out);
    if (otherWindow)
      ui.afterNextRun([&] {
        ui.answerOverwrite(ui::Answer::Yes, out);
        EXPECT_TRUE(b.btnYesClick());
      });
    std::set<gis::MapWindow*> before;
    for (gis::MapWindow* m : gis::mapWindows()) before.insert(m);
    ASSERT_TRUE(a.btnYes->isEnabled());
    EXPECT_TRUE(a.btnYesClick());
    // The files are the last writer's.
    EXPECT_EQ(tabletools_test::readByGdal(W() + out + ".vct").size(), otherWindow ? 5u : 3u);
    // What the first form shows is its own collection.
    ASSERT_NE(a.DBG->model(), nullptr);
    EXPECT_EQ(gridIds(*a.DBG->model()), mine);
    std::vector<std::set<long long>> shown;
    for (gis::MapWindow* m : gis::mapWindows())
      if (!before.count(m)) shown.push_back(layerIds(*m));
    if (otherWindow) {
      EXPECT_EQ(shown, (std::vector<std::set<long long>>{mine, others}));
      ASSERT_NE(b.DBG->model(), nullptr);
      EXPECT_EQ(gridIds(*b.DBG->model()), others);
    } else {
      EXPECT_EQ(shown, std::vector<std::set<long long>>{mine});
    }
    for (gis::MapWindow* m : gis::mapWindows())
      if (!before.count(m)) m->close();
    EXPECT_EQ(ui.verify(), "");
  }
}

}  // namespace
