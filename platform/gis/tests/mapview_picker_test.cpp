// The typed file chooser: what each kind offers, and PickFile answering through the scripted
// interaction.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QTimer>

#include "platform/gis/picker/picker.hpp"
#include "platform/gis/tests/mapview_util.hpp"
#include "platform/ui/testing.hpp"

namespace {

namespace mt = mapview_test;
namespace fs = std::filesystem;

std::vector<std::string> names(const std::vector<fs::path>& files) {
  std::vector<std::string> out;
  for (const auto& f : files) out.push_back(f.filename().string());
  return out;
}

class Chooser : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* n : {"a.rst", "B.RST", "x.vlx", "y.mdb", "Y2.MDB", "z.txt", "g.rgf", "s.ts", "t.tsf", "k.kvd",
                          "utm-14n.ref", "notes"})
      base::writeFileAtomically(dir / n, "x");
    mt::writeFeatures(dir / "pts.vct", gis::ObjectType::Point, {mt::pointFeature(1, 0, 0)});
    mt::writeFeatures(dir / "lin.vct", gis::ObjectType::Line, {{1, {{{0, 0}, {1, 1}}}}});
    mt::writeFeatures(dir / "POL.VCT", gis::ObjectType::Polygon, {mt::squareFeature(1, 0, 0, 1)});
    base::writeFileAtomically(dir / "nodoc.vct", "x");  // a vector without documentation
  }
  mt::TempDir dir;
};

TEST_F(Chooser, EachKindOffersItsFiles) {
  struct Case {
    int kind;
    std::string mask;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases{
      {1, "", {"a.rst", "B.RST"}},
      {1, "*.rst", {"a.rst", "B.RST"}},
      {2, "", {"lin.vct", "nodoc.vct", "POL.VCT", "pts.vct"}},
      {7, "", {"s.ts"}},
      {9, "*.ref", {"utm-14n.ref"}},
      {61, "", {"utm-14n.ref"}},
      {21, "*.mdb,*.dbf,*.xls,*.csv,*.txt", {"y.mdb", "Y2.MDB", "z.txt"}},
      {21, "*.rst,*.rgf,*.tsf", {"a.rst", "B.RST", "g.rgf", "t.tsf"}},
      {21, "*.kvd", {"k.kvd"}},
      {24, "*.mdb", {"y.mdb", "Y2.MDB"}},
      {35, "*.vct", {"pts.vct"}},
      {36, "", {"lin.vct"}},
      {37, "*.vct", {"POL.VCT"}},
      {41, "*.vlx", {"x.vlx"}},
      {41, "", {"x.vlx"}},
      {60, "", {"g.rgf"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(names(gis::pickCandidates(dir.path(), c.kind, c.mask)), c.expected) << c.kind << " " << c.mask;
}

TEST_F(Chooser, ReferenceSystemKindsAnswerPlaneAsAWord) {
  EXPECT_TRUE(gis::pickOffersPlane(9));
  EXPECT_TRUE(gis::pickOffersPlane(61));
  EXPECT_FALSE(gis::pickOffersPlane(1));
  EXPECT_EQ(gis::pickAnswer(61, "/g/PLANE.ref"), "plane");
  EXPECT_EQ(gis::pickAnswer(9, "/g/utm-14n.ref"), "/g/utm-14n.ref");
  EXPECT_EQ(gis::pickAnswer(1, "/w/plane.ref"), "/w/plane.ref");
  EXPECT_EQ(gis::pickAnswer(1, ""), "");
}

TEST_F(Chooser, PickFileGoesThroughTheInteractionInTheWorkingFolder) {
  mt::app();
  mt::TempDir res;
  mt::EngineFolders folders(dir.folder(), {res.folder()});
  gis::Engine& engine = gis::Engine::instance();
  ui::testing::ScriptedUi ui;
  ui.choosePickFile(dir.folder() + "a.rst");
  EXPECT_EQ(engine.PickFile(1, "*.rst", 1, 0, 0), dir.folder() + "a.rst");
  ui.choosePickFile("");  // cancelled
  EXPECT_EQ(engine.PickFile(37, "*.vct", 3, 3, 0), "");
  ui.choosePickFile("plane");
  EXPECT_EQ(engine.PickFile(61, "*.ref"), "plane");
  const auto shown = ui.shown(ui::Kind::PickFile);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].caption, "1");
  EXPECT_EQ(shown[0].text, "*.rst");
  EXPECT_EQ(shown[0].detail, dir.folder());
  EXPECT_EQ(shown[1].caption, "37");
  // Reference systems open in the georef folder.
  EXPECT_EQ(shown[2].detail, engine.GetGeorefFolder());
}

// The chooser on screen (found among the top-level windows, so that a test never waits on it).
QFileDialog* openDialog() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) return d;
  return nullptr;
}

TEST_F(Chooser, TheDialogOffersPlaneForReferenceSystemsAndCancelsToNothing) {
  mt::app();
  ui::PickRequest request;
  request.kind = 61;
  request.mask = "*.ref";
  request.startFolder = dir.folder();
  request.offeredFolders = {dir.folder()};
  // Pressed as a user would, once the dialog is up.
  QTimer::singleShot(100, [] {
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    for (auto* b : dialog->findChildren<QPushButton*>())
      if (b->text() == "plane") return b->click();
    ADD_FAILURE() << "no plane button";
    dialog->reject();
  });
  EXPECT_EQ(gis::runPickDialog(request, nullptr), "plane");

  request.kind = 1;
  request.mask.clear();
  QTimer::singleShot(100, [] {
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->findChildren<QPushButton*>().size() > 0);
    for (auto* b : dialog->findChildren<QPushButton*>()) EXPECT_NE(b->text(), "plane");
    dialog->reject();
  });
  EXPECT_EQ(gis::runPickDialog(request, nullptr), "");
}

}  // namespace
