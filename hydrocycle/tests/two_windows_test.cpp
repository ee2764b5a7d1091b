// Two forms of hydrocycle on one working folder, writing their products under the same names:
// each form shows, and reads again later, what its own run made. The other window runs right
// after the first one's run has let the folder go, before the first form reads anything back.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

#include "fixture.hpp"
#include "hydrocycle/HdrCcl_WshPrm.hpp"
#include "hydrocycle/wsh_command.hpp"
#include "platform/ui/table_view.hpp"
#include "platform/ui/testing/after_run.hpp"

using namespace hydrocycle;
namespace fs = std::filesystem;

namespace {

// 11 x 60 cells of 100 m falling 10 m per cell southward along column 5, 50 m per cell sideways.
float valley(int c, int r) { return float(100 + 10 * (59 - r) + 50 * std::abs(c - 5)); }

QImage pixels(const QImage& i) { return i.convertToFormat(QImage::Format_ARGB32); }

// Every cell of a grid as shown, row by row.
std::vector<std::string> cells(const QAbstractItemModel& m) {
  std::vector<std::string> out;
  for (int r = 0; r < m.rowCount(); ++r)
    for (int c = 0; c < m.columnCount(); ++c) out.push_back(m.data(m.index(r, c)).toString().toStdString());
  return out;
}

class TwoWindows : public hctest::WorkFolder {
 protected:
  gis::Frame f = gistest::cellFrame(11, 60, 100);

  // Watersheds of outlets on the valley's stream (identifier, row), delimited one beside the
  // other into W + name + ".rst".
  void watersheds(const std::string& name, const std::vector<std::pair<long long, int>>& idRow) {
    std::vector<gis::Feature> features;
    for (const auto& [id, row] : idRow) features.push_back({double(id), {{{f.centreX(5), f.centreY(row)}}}});
    gis::VectorDoc doc;
    doc.objectType = gis::ObjectType::Point;
    gis::writeVector(dir / (name + "_salidas.vct"), gis::ObjectType::Point, features, doc);
    WshDlmRequest r;
    r.workingFolder = w;
    r.dem = w + "mna.rst";
    r.outlets = w + name + "_salidas.vct";
    r.method = WshMethod::Independent;
    r.result = name;
    r.display = false;
    RunWshDlm(r);
  }

  // A parameters form on the elevation model and the watersheds `region`, with the outputs named
  // alike in every window.
  void fill(ui::testing::ScriptedUi& ui, TfrmWshPrm& form, const std::string& region) {
    ui.choosePickFile(w + "mna.rst");
    form.btnAltClick();
    ui.choosePickFile(w + region + ".rst");
    form.btnRgnRstClick();
    form.edtVlxOut->setText("param");
    form.edtImgCP->setText("cauce");
    form.edtImgCHp->setText("curva");
  }
};

// The results panel shows the parameter table and the first watershed's pictures of the form's
// own run, and the watershed chooser shows a later watershed's bitmaps only while they are still
// the ones the run made: a bitmap another window made since is refused, naming it.
TEST_F(TwoWindows, TheParametersFormShowsItsOwnRun) {
  raster("mna", f, valley);
  watersheds("mias", {{4, 29}, {7, 59}});  // two watersheds: the head down to row 29, the rest
  watersheds("otras", {{4, 49}});          // one larger watershed 4
  std::vector<std::string> alone;          // the parameter table a run alone shows
  for (const bool otherWindow : {false, true}) {
    SCOPED_TRACE(otherWindow ? "another window runs right after" : "alone");
    for (const char* old : {"param.mdb", "param.vct", "param.vlx"}) fs::remove(dir / old);
    ui::testing::AfterRunUi ui;
    TfrmWshPrm mine, other;
    fill(ui, mine, "mias");
    fill(ui, other, "otras");
    QImage myCurve4, myProfile4;
    auto keepMine = [&] {
      myCurve4 = QImage(QString::fromStdString(w + "curva_4.bmp"));
      myProfile4 = QImage(QString::fromStdString(w + "cauce_4.bmp"));
    };
    ui.afterNextRun([&] {
      keepMine();
      if (!otherWindow) return;
      ui.answerQuestion(ui::Answer::Yes, "Output file DataBase exists. Overwrite?");
      other.btnYesClick();
    });
    mine.btnYesClick();
    ASSERT_TRUE(mine.grbCHp->isVisibleTo(&mine));
    ASSERT_FALSE(myCurve4.isNull());
    if (otherWindow) {
      // The other window's watershed 4 is not this one's: its bitmaps differ.
      ASSERT_NE(pixels(QImage(QString::fromStdString(w + "curva_4.bmp"))), pixels(myCurve4));
      ASSERT_NE(other.DBGRfr->pagedModel(), nullptr);
      EXPECT_EQ(other.DBGRfr->pagedModel()->rowCount(), 1);
    }
    ASSERT_NE(mine.DBGRfr->pagedModel(), nullptr);
    EXPECT_EQ(mine.DBGRfr->pagedModel()->rowCount(), 2);
    if (otherWindow)
      EXPECT_EQ(cells(*mine.DBGRfr->pagedModel()), alone);
    else
      alone = cells(*mine.DBGRfr->pagedModel());
    EXPECT_EQ(pixels(mine.imgCHp->pixmap().toImage()), pixels(myCurve4));
    EXPECT_EQ(pixels(mine.imgCP->pixmap().toImage()), pixels(myProfile4));

    // Watershed 7 is this run's alone: shown.
    ASSERT_EQ(mine.cbxImgCHp->count(), 2);
    mine.cbxImgCHp->setCurrentIndex(1);
    EXPECT_EQ(pixels(mine.imgCHp->pixmap().toImage()), pixels(QImage(QString::fromStdString(w + "curva_7.bmp"))));
    // Back to watershed 4: the other window's bitmap is refused, and no picture stays beside it.
    if (otherWindow)
      ui.expectError("El archivo " + w + "curva_4.bmp ya no es el que hizo esta ventana: otro programa lo "
                     "reemplazó. Ejecute de nuevo \"Aceptar\".");
    mine.cbxImgCHp->setCurrentIndex(0);
    if (otherWindow) {
      EXPECT_TRUE(mine.imgCHp->pixmap().isNull());
      EXPECT_TRUE(mine.imgCP->pixmap().isNull());
    } else {
      EXPECT_EQ(pixels(mine.imgCHp->pixmap().toImage()), pixels(myCurve4));
      EXPECT_EQ(pixels(mine.imgCP->pixmap().toImage()), pixels(myProfile4));
    }
    EXPECT_EQ(ui.verify(), "");
  }
}

}  // namespace
