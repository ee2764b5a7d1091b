// Where a window apart (a map window) opens beside the form that opened it: the side with the most
// free room, sized to it down to its least size, over part of the form only where no side has
// that room, and a cascade of several that never puts one on another.
#include <gtest/gtest.h>

#include <QApplication>
#include <QRegion>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/ui/screen.hpp"

namespace {

// A 1366 x 768 screen without panels and a window manager whose frames add 1 pixel around and a
// 20-pixel title bar: a map's 1000 x 660 client area wants a 1002 x 681 frame, its least 480 x 360
// one a 482 x 381 frame, and the cascade steps by 20.
const QRect kScreen(0, 0, 1366, 768);
const QSize kWanted(1002, 681);
const QSize kLeast(482, 381);
constexpr int kStep = 20;

std::string text(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

QRect apart(const QRect& form, const std::vector<QRect>& taken = {}) {
  return ui::frameApart(kScreen, form, kWanted, kLeast, kStep, taken);
}

struct Case {
  const char* what;
  QRect form;
  QRect expected;
};

TEST(WindowApart, OpensInTheFreeRoomBesideItsFormOrOverItsSmallestPart) {
  const Case cases[] = {
      // A task form at the top left: the room on its right, the map as wide as it.
      {"form at the left", {0, 78, 480, 600}, {480, 78, 886, 681}},
      // mainstream's form on the right: more room on its left than below it.
      {"small form at the right", {820, 70, 230, 315}, {0, 70, 820, 681}},
      // A wide form along the top of the screen: the room below it.
      {"wide form at the top", {0, 0, 1366, 200}, {0, 200, 1002, 568}},
      // No side with room for the least map: at the screen's edge on the side where least of it is
      // covered (235 free columns on the right, none on the left, 70 and 78 rows below and above).
      {"wide form at the left", {0, 78, 1131, 620}, {884, 78, 482, 681}},
      // 400 free columns on the left, 470 on the right: the right covers 12 columns of the form.
      {"tall form in the middle", {400, 0, 496, 768}, {884, 0, 482, 681}},
      // No form: the top left of the screen.
      {"no form", {}, {0, 0, 1002, 681}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QRect frame = apart(c.form);
    EXPECT_EQ(frame, c.expected) << text(frame);
    EXPECT_TRUE(kScreen.contains(frame)) << text(frame);
    EXPECT_GE(frame.width(), kLeast.width());
    EXPECT_GE(frame.height(), kLeast.height());
  }
}

// A form that does not stay on top in the middle of the screen, with buttons near its right edge:
// the map that must lie over part of it takes the side where it covers none of them.
TEST(WindowApart, OverAFormTheSideThatCoversNoneOfItsControls) {
  const QRect form(378, 110, 610, 547);
  // As much of the form either way: the right, as a form that stays in front of it would have it.
  EXPECT_EQ(apart(form), QRect(884, 87, 482, 681)) << text(apart(form));
  const std::vector<QRect> buttons{{885, 170, 80, 22}, {897, 621, 80, 22}, {554, 487, 239, 22}};
  const QRect clear = ui::frameApart(kScreen, form, kWanted, kLeast, kStep, {}, buttons);
  EXPECT_EQ(clear, QRect(0, 87, 482, 681)) << text(clear);
  // Controls do not move a map that has room beside its form.
  EXPECT_EQ(ui::frameApart(kScreen, {0, 78, 480, 600}, kWanted, kLeast, kStep, {}, {{470, 600, 80, 22}}),
            QRect(480, 78, 886, 681));
}

// Each further map a title bar's height further from the form and down, smaller by as much, never
// over the form while the room beside it holds the least map; slots freed are taken again.
TEST(WindowApart, MapsOfAFormCascadeAwayFromItWithoutCoveringIt) {
  const QRect form(0, 78, 480, 600);
  std::vector<QRect> open;
  const std::vector<QRect> expected{{480, 78, 886, 681}, {500, 98, 866, 670}, {520, 118, 846, 650},
                                    {540, 138, 826, 630}};
  for (const QRect& e : expected) {
    const QRect frame = apart(form, open);
    EXPECT_EQ(frame, e) << text(frame);
    open.push_back(frame);
  }
  // Twenty more: never within half a step of one already open, never over the form, on the screen.
  for (int k = 0; k < 20; ++k) {
    const QRect frame = apart(form, open);
    for (const QRect& other : open)
      EXPECT_TRUE(std::abs(frame.x() - other.x()) >= kStep / 2 || std::abs(frame.y() - other.y()) >= kStep / 2)
          << text(frame) << " on " << text(other);
    EXPECT_FALSE(frame.intersects(form)) << text(frame);
    EXPECT_TRUE(kScreen.contains(frame)) << text(frame);
    EXPECT_GE(frame.width(), kLeast.width());
    EXPECT_GE(frame.height(), kLeast.height());
    open.push_back(frame);
  }
  // The first map closed: the next takes its place once the second, which it would hide, has been
  // moved away; one moved by a few pixels still holds it.
  EXPECT_EQ(apart(form, {expected[1].translated(-500, 0)}), expected[0]);
  EXPECT_EQ(apart(form, {expected[0].translated(3, 3)}), expected[1]);
}

// A form that narrows after opening two maps: the next map, wider than they are, still leaves
// their title bars in sight, a step below the last.
TEST(WindowApart, AFormNarrowedMeanwhileLeavesItsMapsTitlesInSight) {
  std::vector<QRect> open;
  for (int k = 0; k < 2; ++k) open.push_back(apart(QRect(0, 78, 480, 600), open));
  const QRect frame = apart(QRect(0, 78, 397, 600), open);
  for (const QRect& other : open)
    EXPECT_FALSE(frame.contains(other.topLeft() + QPoint(1, 1))) << text(frame) << " over the title of " << text(other);
  EXPECT_EQ(frame.topLeft(), QPoint(437, 118)) << text(frame);
}

// Maps that must lie over part of the form step down the screen's edge, never further over the
// form, each still a map apart.
TEST(WindowApart, MapsOverPartOfTheFormCascadeToo) {
  const QRect form(0, 78, 1131, 620);
  std::vector<QRect> open;
  for (const QRect& e : std::vector<QRect>{{884, 78, 482, 681}, {884, 98, 482, 670}, {884, 118, 482, 650}}) {
    const QRect frame = apart(form, open);
    EXPECT_EQ(frame, e) << text(frame);
    open.push_back(frame);
  }
}

// Many maps of one form, on every side it may have them: each opens where its title bar and most of
// it can be seen. Its top-left corner is more than half a step from every open map's, and where the
// maps must lie over part of the form, none lies half a step or more deeper over it (in its width or
// its height) or over more of its controls than the first.
struct ManyMaps {
  const char* what;
  QRect available;
  QRect form;
  std::vector<QRect> controls;  // none: the form stays on top
  int maps;
};

TEST(WindowApart, ManyMapsOfAFormEachOpenWhereItCanBeSeen) {
  // A centred wide form on the small screen: no side with room for the least map.
  const QRect small(0, 0, 1366, 720);
  const QRect centred(233, 40, 900, 600);
  const ManyMaps cases[] = {
      {"right of the form", kScreen, {0, 78, 480, 600}, {}, 24},
      {"below the form", kScreen, {0, 0, 1366, 200}, {}, 24},
      {"left of the form", kScreen, {820, 70, 230, 315}, {}, 24},
      {"above the form", kScreen, {183, 400, 1000, 368}, {}, 24},
      {"over a form on top, no side with room", small, centred, {}, 24},
      // Its left part holds a button: the maps keep to the right.
      {"over a form not on top, no side with room", small, centred, {{260, 590, 80, 24}, {700, 590, 80, 24}}, 18},
      {"over a wide form at the left", kScreen, {0, 78, 1131, 620}, {}, 16},
      // A form nearly centred on a screen with a panel below: a pixel more of it under a map on its
      // left than on its right, or the other way round.
      {"over a form a pixel right of the centre", {0, 0, 1366, 740}, {117, 78, 1131, 621}, {}, 24},
      {"over a form a pixel left of the centre", {0, 0, 1366, 740}, {118, 78, 1131, 621}, {}, 24},
  };
  for (const ManyMaps& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<QRect> open;
    QSize firstDepth;
    int firstCovered = 0;
    auto covered = [&](const QRect& frame) {
      return std::count_if(c.controls.begin(), c.controls.end(), [&](const QRect& b) { return b.intersects(frame); });
    };
    for (int k = 0; k < c.maps; ++k) {
      const QRect frame = ui::frameApart(c.available, c.form, kWanted, kLeast, kStep, open, c.controls);
      const QRect under = frame.intersected(c.form);
      const QSize depth(std::max(under.width(), 0), std::max(under.height(), 0));
      if (k == 0) {
        firstDepth = depth;
        firstCovered = int(covered(frame));
      }
      EXPECT_TRUE(c.available.contains(frame)) << k << ": " << text(frame);
      EXPECT_GE(frame.width(), kLeast.width()) << k << ": " << text(frame);
      EXPECT_GE(frame.height(), kLeast.height()) << k << ": " << text(frame);
      EXPECT_LT(2 * (depth.width() - firstDepth.width()), kStep) << k << ": " << text(frame) << " deeper over the form";
      EXPECT_LT(2 * (depth.height() - firstDepth.height()), kStep) << k << ": " << text(frame) << " deeper over the form";
      EXPECT_LE(covered(frame), firstCovered) << k << ": " << text(frame);
      for (const QRect& other : open)
        EXPECT_GT(std::max(std::abs(frame.x() - other.x()), std::abs(frame.y() - other.y())), kStep / 2)
            << k << ": " << text(frame) << " on " << text(other);
      open.push_back(frame);
    }
  }
}

// Where a map's title bar can be seen: along its middle, the pieces no map opened after it covers.
// It is in sight while one piece is a title bar's height long (where the user sees it and takes it).
std::vector<std::pair<int, int>> titleInSight(const std::vector<QRect>& open, std::size_t i) {
  const QRect& t = open[i];
  QRegion line(QRect(t.left(), t.top() + kStep / 2, t.width(), 1));
  for (std::size_t j = i + 1; j < open.size(); ++j) line -= open[j];
  std::vector<std::pair<int, int>> pieces;
  for (const QRect& piece : line) pieces.emplace_back(piece.left(), piece.right());
  return pieces;
}

// Whether a piece of `pieces`, `frame` laid over them, is a title bar's height long.
bool leftInSight(const std::vector<std::pair<int, int>>& pieces, int y, const QRect& frame) {
  for (auto [first, last] : pieces) {
    if (y < frame.top() || y > frame.bottom() || last < frame.left() || first > frame.right()) {
      if (last - first + 1 >= kStep) return true;
    } else if (frame.left() - first >= kStep || last - frame.right() >= kStep) {
      return true;
    }
  }
  return false;
}

// Forms whose free side holds one column (or one row) of maps, and forty maps, far more than the
// side holds with their title bars in sight. Every map keeps the rules of the table above, and its
// place is as good as the best one on the screen, tried at every pixel at the least size (which
// covers least): on no open map's corner; taking out of sight as few open maps' title bars as there
// (none while some place leaves them all in sight); more than half a step from every open map's
// corner where such a place hides no more; and the newest map whose title bar it hides no newer
// than there: of places hiding as many, it covers the oldest.
TEST(WindowApart, MapsOfAOneColumnSideHideTheFewestTitlesThenTheOldest) {
  const ManyMaps cases[] = {
      // hydrocycle's "Evapotranspiración": on top at the left, only 235 columns free at its right.
      {"beside a wide form on top at the left", kScreen, {0, 78, 1131, 621}, {}, 40},
      {"a strip right of a form one map wide", kScreen, {0, 78, 884, 620}, {}, 40},
      {"a form the screen's height leaving one map's width at the right", kScreen, {0, 0, 884, 768}, {}, 40},
      {"a strip left of a form at the right, a little wider than a map", kScreen, {500, 60, 866, 480}, {}, 40},
      {"a strip below a wide form one map high", {0, 0, 1024, 768}, {0, 0, 1024, 387}, {}, 40},
  };
  for (const ManyMaps& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<QRect> open;
    QSize firstDepth;
    auto depthOf = [&](const QRect& frame) {
      const QRect under = frame.intersected(c.form);
      return QSize(std::max(under.width(), 0), std::max(under.height(), 0));
    };
    auto noDeeper = [&](const QRect& frame) {
      const QSize depth = depthOf(frame);
      return 2 * (depth.width() - firstDepth.width()) < kStep && 2 * (depth.height() - firstDepth.height()) < kStep;
    };
    int fullAfter = -1;  // the first map for which no place leaves every title bar in sight
    for (int k = 0; k < c.maps; ++k) {
      std::vector<std::vector<std::pair<int, int>>> sight;
      for (std::size_t i = 0; i < open.size(); ++i) sight.push_back(titleInSight(open, i));
      // How good a place is, better first: on no open map's corner; the fewest title bars in sight
      // it takes out of sight; more than half a step from every corner; the newest it hides.
      struct Merit {
        bool onOne = false;
        int hidden = 0;
        bool near = false;
        int newest = -1;
        auto key() const { return std::tuple(onOne, hidden, near, newest); }
      };
      auto meritOf = [&](const QRect& frame) {
        int d = std::numeric_limits<int>::max();
        for (const QRect& other : open)
          d = std::min(d, std::max(std::abs(frame.x() - other.x()), std::abs(frame.y() - other.y())));
        Merit m{d == 0, 0, 2 * d <= kStep, -1};
        for (int i = int(open.size()) - 1; i >= 0; --i) {
          const int y = open[i].top() + kStep / 2;
          if (leftInSight(sight[i], y, QRect()) && !leftInSight(sight[i], y, frame)) {
            if (m.newest < 0) m.newest = i;
            ++m.hidden;
          }
        }
        return m;
      };
      std::optional<Merit> best;
      if (k > 0)
        for (int y = c.available.top(); y + kLeast.height() - 1 <= c.available.bottom(); ++y)
          for (int x = c.available.left(); x + kLeast.width() - 1 <= c.available.right(); ++x) {
            const QRect place(QPoint(x, y), kLeast);
            if (!noDeeper(place)) continue;
            const Merit m = meritOf(place);
            if (!best || m.key() < best->key()) best = m;
          }
      const QRect frame = ui::frameApart(c.available, c.form, kWanted, kLeast, kStep, open, c.controls);
      if (k == 0) firstDepth = depthOf(frame);
      EXPECT_TRUE(c.available.contains(frame)) << k << ": " << text(frame);
      EXPECT_GE(frame.width(), kLeast.width()) << k << ": " << text(frame);
      EXPECT_GE(frame.height(), kLeast.height()) << k << ": " << text(frame);
      EXPECT_TRUE(noDeeper(frame)) << k << ": " << text(frame) << " deeper over the form";
      if (best) {
        if (best->hidden > 0 && fullAfter < 0) fullAfter = k;
        const Merit m = meritOf(frame);
        EXPECT_EQ(m.onOne, best->onOne) << k << ": " << text(frame) << " on an open map";
        EXPECT_EQ(m.hidden, best->hidden) << k << ": " << text(frame) << " hides " << m.hidden << " title bars";
        EXPECT_EQ(m.near, best->near) << k << ": " << text(frame) << " within half a step of an open map";
        EXPECT_LE(m.newest, best->newest) << k << ": " << text(frame) << " hides the title bar of map " << m.newest
                                          << " where it could leave every map after " << best->newest << " in sight";
      }
      open.push_back(frame);
    }
    // The side is full long before the fortieth map: the rule for covering was put to the test.
    EXPECT_GT(fullAfter, 0);
  }
}

// hydrocycle's "Evapotranspiración" over a group of three zones, run five times: each run opens
// four maps in the column right of the form, which holds sixteen with their title bars in sight.
// After the fifth, 17 of the 20 title bars are in sight. The sixteen maps stand at tops 78..378,
// their title bars' middles at rows 88..388; a map of the fifth run, 381 rows high at least, covers
// the middles from its top on for 381 rows: line 388 where its top is 8 or more, else the fifteen
// at 88..368. Map 17 hides the fewest, map 16's alone, at the column's foot (tops 369..387), and so
// does each map after it; there the run's title bars share 19 rows, two at most in sight (a step's
// half apart and more): 15 + 2, the most that hiding the fewest at each map can leave (at its
// first, 16 of 17).
TEST(WindowApart, TitleBarsInSightAfterFiveRunsOfFourMapsBesideAWideForm) {
  const QRect form(0, 78, 1131, 621);
  const int inSightAfterRun[] = {4, 8, 12, 16, 17};
  std::vector<QRect> open;
  for (int run = 1; run <= 5; ++run) {
    for (int k = 0; k < 4; ++k) open.push_back(apart(form, open));
    int inSight = 0;
    std::string seen;
    for (std::size_t i = 0; i < open.size(); ++i) {
      const bool shown = leftInSight(titleInSight(open, i), open[i].top() + kStep / 2, QRect());
      inSight += shown;
      seen += "\n  " + text(open[i]) + (shown ? "" : ", title out of sight");
    }
    EXPECT_EQ(inSight, inSightAfterRun[run - 1]) << "after run " << run << seen;
  }
}

// A form nearly centred with no room on either side: its maps take turns on its two sides, each a
// step below the one before on its side, instead of all going to the side a pixel less over it.
TEST(WindowApart, MapsOverACentredFormTakeTurnsOnItsTwoSides) {
  const QRect available(0, 0, 1366, 740);
  for (const QRect& form : {QRect(117, 78, 1131, 621), QRect(118, 78, 1131, 621)}) {
    SCOPED_TRACE(text(form));
    std::vector<QRect> open;
    for (int k = 0; k < 8; ++k) open.push_back(ui::frameApart(available, form, kWanted, kLeast, kStep, open));
    const int firstSide = open[0].left() == available.left() ? 0 : 1;
    for (int k = 0; k < 8; ++k) {
      const bool left = open[k].left() == available.left();
      EXPECT_TRUE(left || open[k].right() == available.right()) << k << ": " << text(open[k]);
      EXPECT_EQ(left ? 0 : 1, (firstSide + k) % 2) << k << ": " << text(open[k]) << " on the same side as the one before";
      if (k >= 2) {
        EXPECT_EQ(open[k].top() - open[k - 2].top(), kStep) << k << ": " << text(open[k]);
      }
    }
  }
}

// mainstream's form at the right: the maps cascade down its left, then a step in from the screen's
// edge. The first closed, the next leaves every open map's title bar in sight instead of taking the
// freed place, where it would cover the title bars of the maps that stepped in after the first run.
TEST(WindowApart, AFreedPlaceIsTakenOnlyWhereItLeavesTheTitlesInSight) {
  const QRect form(820, 70, 230, 315);
  std::vector<QRect> open;
  for (int k = 0; k < 18; ++k) open.push_back(apart(form, open));
  ASSERT_EQ(open[0].topLeft(), QPoint(0, 70));
  ASSERT_EQ(open[16].topLeft(), QPoint(20, 70));
  ASSERT_EQ(open[17].topLeft(), QPoint(20, 90));
  open.erase(open.begin());
  const QRect frame = apart(form, open);
  for (const QRect& other : open)
    EXPECT_FALSE(frame.contains(other.topLeft() + QPoint(1, 1))) << text(frame) << " over the title of " << text(other);
  EXPECT_EQ(frame.topLeft(), QPoint(20, 110)) << text(frame);
}

// A map window is made a window apart, sized and placed beside its form.
TEST(WindowApart, PlacesAWindowBesideItsOpener) {
  QWidget form;
  form.resize(300, 400);
  form.move(0, 40);
  form.show();
  QWidget map;
  map.resize(1000, 660);
  ui::placeApart(&map, &form);
  EXPECT_TRUE(ui::isApart(&map));
  EXPECT_FALSE(ui::isApart(&form));
  map.show();
  QApplication::processEvents();
  const QRect available = form.screen()->availableGeometry();
  EXPECT_TRUE(available.contains(map.frameGeometry())) << text(map.frameGeometry()) << " in " << text(available);
  EXPECT_FALSE(map.frameGeometry().intersects(form.frameGeometry())) << text(map.frameGeometry());
  EXPECT_GE(map.width(), ui::kLeastApartWidth);
  EXPECT_GE(map.height(), ui::kLeastApartHeight);
  // A second one is not put on the first.
  QWidget second;
  second.resize(1000, 660);
  ui::placeApart(&second, &form);
  second.show();
  QApplication::processEvents();
  EXPECT_NE(second.frameGeometry().topLeft(), map.frameGeometry().topLeft());
  EXPECT_FALSE(second.frameGeometry().intersects(form.frameGeometry())) << text(second.frameGeometry());
}

}  // namespace
