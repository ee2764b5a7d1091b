#include "platform/ui/screen.hpp"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QMargins>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QVariant>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>

#include "platform/ui/ui.hpp"

namespace ui {

namespace {

QRect availableAt(const QPoint& point, const QWidget* window) {
  QScreen* screen = QGuiApplication::screenAt(point);
  if (!screen && window) screen = window->screen();
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, kSmallScreenWidth, kSmallScreenUsableHeight);
}

// Where a window's client area lies within its frame, kept while the window is on the screen: once
// it is hidden Qt forgets its frame, and a window placed then would come back shifted by it.
const char* const kFrameOffset = "ui_frameOffset";

// A window first shown without a window to own it, and a window shown at least once.
const char* const kUnowned = "ui_unowned";
const char* const kShownBefore = "ui_shownBefore";

// Where placeOnScreen put a window's frame before the window manager had framed it.
const char* const kWantedFrame = "ui_wantedFrame";

// A window apart, the frame placeApart gave it, and when it was placed (a count of the program's
// windows apart).
const char* const kApart = "ui_apart";
const char* const kApartFrame = "ui_apartFrame";
const char* const kApartPlaced = "ui_apartPlaced";

// Once `w` is framed, moves its frame where placeOnScreen wanted it, if it landed elsewhere (a
// position taken for the client area's on the way to the screen). A busy window manager may take
// seconds to frame a window, and may place it only after Qt has learnt its frame, so the window is
// looked at for about five seconds until framed and then for about one more.
void settleFrame(QPointer<QWidget> w, int triesLeft, int checksAfterFramed = 20) {
  if (!w || !w->isVisible()) return;
  const QVariant wanted = w->property(kWantedFrame);
  if (!wanted.isValid()) return;
  if (w->frameGeometry() == w->geometry()) {
    if (triesLeft > 0) QTimer::singleShot(20, w, [w, triesLeft] { settleFrame(w, triesLeft - 1); });
    return;
  }
  // Only the fault is mended: the client area standing where the frame should. A window moved
  // elsewhere since stays where it was moved.
  if (w->geometry().topLeft() == wanted.toPoint() && w->frameGeometry().topLeft() != wanted.toPoint()) {
    w->setProperty(kWantedFrame, QVariant());
    w->move(wanted.toPoint());
    return;
  }
  if (checksAfterFramed > 0) {
    QTimer::singleShot(50, w, [w, checksAfterFramed] { settleFrame(w, 0, checksAfterFramed - 1); });
    return;
  }
  w->setProperty(kWantedFrame, QVariant());
}

void rememberFrameOffset(QWidget* w) {
  if (!w->isVisible()) return;
  const QPoint offset = w->geometry().topLeft() - w->frameGeometry().topLeft();
  if (!offset.isNull()) w->setProperty(kFrameOffset, offset);
}

// Tells the window manager that `owner` owns `window` (WM_TRANSIENT_FOR). Qt writes it for dialogs
// only, and clears it whenever it shows a plain window, so plain windows get it after each show.
void ownOnDisplay(QWidget* window, QWidget* owner) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) return;
  xcb_connection_t* c = x11->connection();
  const xcb_window_t id = xcb_window_t(window->winId());
  const xcb_window_t ownerId = xcb_window_t(owner->window()->winId());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &ownerId);
  xcb_flush(c);
}

// The client windows on the display as the window manager stacks them, bottom first
// (_NET_CLIENT_LIST_STACKING); empty without an X display or a window manager keeping the list.
std::vector<WId> stackedOnDisplay() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !x11->connection()) return {};
  xcb_connection_t* c = x11->connection();
  static const char name[] = "_NET_CLIENT_LIST_STACKING";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof name - 1, name), nullptr);
  if (!atom) return {};
  const xcb_atom_t list = atom->atom;
  std::free(atom);
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (list == XCB_ATOM_NONE || !screen) return {};
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(c, xcb_get_property(c, 0, screen->root, list, XCB_ATOM_WINDOW, 0, 1 << 16), nullptr);
  if (!reply) return {};
  std::vector<WId> stacked;
  if (reply->format == 32) {
    const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    stacked.assign(ids, ids + xcb_get_property_value_length(reply) / 4);
  }
  std::free(reply);
  return stacked;
}

// Gives every window the window that opened it as its owner (see screen.hpp).
class WindowOwnership : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!watched->isWidgetType()) return false;
    const QEvent::Type kind = event->type();
    if (kind == QEvent::Move || kind == QEvent::Hide) {
      auto* w = static_cast<QWidget*>(watched);
      if (w->isWindow()) rememberFrameOffset(w);
      return false;
    }
    if (kind != QEvent::Show) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (!w->isWindow()) return false;
    // Off the screen (the offscreen platform of the tests) no window manager frames anything.
    if (w->property(kWantedFrame).isValid() && QGuiApplication::platformName() != QLatin1String("offscreen")) {
      QPointer<QWidget> self(w);
      QTimer::singleShot(0, w, [self] { settleFrame(self, 250); });
    }
    // A window apart has no owner: the window manager stacks and minimises it on its own.
    if (w->property(kApart).toBool()) return false;
    const Qt::WindowType type = w->windowType();
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool) return false;
    QWindow* handle = w->windowHandle();
    if (!handle) return false;
    // A window first shown with no window to own it (a program's main form) stays without owner
    // when shown again, whichever window is active then.
    if (w->property(kUnowned).toBool()) return false;
    QWidget* owner = w->parentWidget() ? w->parentWidget()->window() : nullptr;
    const bool ownerChosen = !owner;
    if (!owner) {
      if (type != Qt::Window && handle->transientParent()) return false;
      owner = ownerFor(nullptr);
    }
    if (!owner || owner->window() == w || !owner->window()->windowHandle()) {
      if (!w->property(kShownBefore).toBool()) w->setProperty(kUnowned, true);
      w->setProperty(kShownBefore, true);
      return false;
    }
    w->setProperty(kShownBefore, true);
    owner = owner->window();
    if (type == Qt::Window) {
      if (owner->isVisible() && !owner->isMinimized()) {
        QPointer<QWidget> self(w), by(owner);
        QTimer::singleShot(0, w, [self, by] {
          if (self && by && self->isVisible()) ownOnDisplay(self, by);
        });
      }
    } else {
      handle->setTransientParent(owner->windowHandle());
    }
    if (!ownerChosen || !w->testAttribute(Qt::WA_Moved)) return false;
    const QRect available = owner->screen() ? owner->screen()->availableGeometry() : QRect();
    if (available.isValid()) {
      const QPoint fitted = placeWithin(available, frameSizeOf(w), w->pos());
      if (fitted != w->pos()) w->move(fitted);
    }
    return false;
  }
};

// Called while the application object is being built: it is not a QApplication yet, and a
// program without widgets never sends the events the filter looks at.
void installWindowOwnership() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  auto* filter = new WindowOwnership;
  filter->setParent(app);
  app->installEventFilter(filter);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installWindowOwnership)

QPoint placeWithin(const QRect& available, const QSize& frame, const QPoint& wanted) {
  int x = std::min(wanted.x(), available.right() + 1 - frame.width());
  int y = std::min(wanted.y(), available.bottom() + 1 - frame.height());
  x = std::max(x, available.left());
  y = std::max(y, available.top());
  return {x, y};
}

QSize frameSizeOf(const QWidget* window) {
  const QRect frame = window->frameGeometry();
  if (window->isVisible() && frame.size() != window->size()) return frame.size();
  return window->size() + QSize(2 * kBorderAllowance, kTitleBarAllowance + kBorderAllowance);
}

namespace {

// Moves `window`'s frame to `frame` (its top-left corner), where the window manager frames it.
void moveFrameTo(QWidget* window, const QPoint& frame) {
  QVariant offset = window->property(kFrameOffset);
  if (!offset.isValid()) {
    // Never framed yet: the window manager frames it as it frames the program's other windows.
    for (QWidget* other : QApplication::topLevelWidgets())
      if (other != window && other->isVisible() && !other->isMinimized() && other->frameGeometry() != other->geometry() &&
          other->windowType() == window->windowType()) {
        offset = other->geometry().topLeft() - other->frameGeometry().topLeft();
        break;
      }
  }
  const bool frameKnown = window->isVisible() && window->frameGeometry() != window->geometry();
  // Checked again once the window manager has framed the window (see WindowOwnership).
  if (!frameKnown && window->isWindow()) window->setProperty(kWantedFrame, frame);
  if (window->isWindow() && !frameKnown && window->testAttribute(Qt::WA_WState_Created) && offset.isValid()) {
    // Shown before, and hidden now or shown again but not framed yet: Qt takes a position then for
    // the client area's, so the client area goes where the frame will put it.
    window->setGeometry(QRect(frame + offset.toPoint(), window->size()));
    return;
  }
  window->move(frame);
}

}  // namespace

void placeOnScreen(QWidget* window, const QPoint& wanted) {
  moveFrameTo(window, placeWithin(availableAt(wanted, window), frameSizeOf(window), wanted));
}

void placeBeside(QWidget* window, const QWidget* opener) {
  const QSize frame = frameSizeOf(window);
  if (!opener || !opener->isVisible()) {
    const QRect available = availableAt(QPoint(0, 0), window);
    window->move(placeWithin(available, frame, available.topLeft()));
    return;
  }
  const QRect o = opener->frameGeometry();
  const QRect available = availableAt(o.center(), opener);
  QPoint wanted(o.right() + 1, o.top());
  if (wanted.x() + frame.width() > available.right() + 1 && o.left() - frame.width() >= available.left())
    wanted = QPoint(o.left() - frame.width(), o.top());
  window->move(placeWithin(available, frame, wanted));
}

namespace {

long long area(const QRect& r) { return r.isEmpty() ? 0 : (long long)r.width() * r.height(); }

QRect within(const QRect& available, const QRect& r) { return {placeWithin(available, r.size(), r.topLeft()), r.size()}; }

// Pieces of a line, first and last point.
using Span = std::pair<int, int>;

// The pieces of `spans` outside from..to.
std::vector<Span> without(const std::vector<Span>& spans, int from, int to) {
  std::vector<Span> out;
  for (const Span& s : spans) {
    if (to < s.first || from > s.second) {
      out.push_back(s);
      continue;
    }
    if (s.first < from) out.push_back({s.first, from - 1});
    if (to < s.second) out.push_back({to + 1, s.second});
  }
  return out;
}

// The length of the longest piece of `spans`, and of what is left of them outside from..to.
int longest(const std::vector<Span>& spans) {
  int most = 0;
  for (const Span& s : spans) most = std::max(most, s.second - s.first + 1);
  return most;
}
int longestWithout(const std::vector<Span>& spans, int from, int to) {
  int most = 0;
  for (const Span& s : spans) {
    if (to < s.first || from > s.second)
      most = std::max(most, s.second - s.first + 1);
    else
      most = std::max({most, from - s.first, s.second - to});
  }
  return most;
}

// How far apart two corners are, in the larger of the two directions.
int apartBy(const QPoint& a, const QPoint& b) { return std::max(std::abs(a.x() - b.x()), std::abs(a.y() - b.y())); }

// What the window manager adds around the client area of a new window apart: the frame of one
// already on the screen, else that of `opener` or of another framed window of the program (with
// room below for the grip a window manager may add to a window that can be resized), else the
// usual allowances.
QMargins apartFrameMargins(const QWidget* opener) {
  auto framed = [](const QWidget* w) {
    return w && w->isVisible() && !w->isMinimized() && w->frameGeometry() != w->geometry();
  };
  auto marginsOf = [](const QWidget* w) {
    const QRect f = w->frameGeometry(), g = w->geometry();
    return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
  };
  const QWidget* like = nullptr;
  for (QWidget* other : QApplication::topLevelWidgets())
    if (framed(other) && other->property(kApart).toBool()) return marginsOf(other);
  if (framed(opener)) like = opener;
  for (QWidget* other : QApplication::topLevelWidgets())
    if (!like && framed(other) && other->windowType() == Qt::Window) like = other;
  if (!like) return {kBorderAllowance, kTitleBarAllowance, kBorderAllowance, kBorderAllowance};
  QMargins m = marginsOf(like);
  m.setBottom(std::max(m.bottom(), kBorderAllowance));
  return m;
}

// Where a window apart stands: where it is being put, else its frame on the screen, else where
// placeApart put it (no window manager frames it).
QRect apartFrameOf(const QWidget* w) {
  const QVariant wanted = w->property(kWantedFrame);
  if (wanted.isValid()) return {wanted.toPoint(), frameSizeOf(w)};
  if (w->frameGeometry() != w->geometry()) return w->frameGeometry();
  const QRect placed = w->property(kApartFrame).toRect();
  return placed.isValid() && placed.topLeft() == w->pos() ? placed : w->frameGeometry();
}

}  // namespace

QRect frameApart(const QRect& available, const QRect& opener, const QSize& wanted, const QSize& least, int step,
                 const std::vector<QRect>& taken, const std::vector<QRect>& controls) {
  const QRect a = available;
  const QSize want = wanted.boundedTo(a.size());
  const QSize need = least.boundedTo(want);
  step = std::max(step, 1);
  const QRect o = opener.intersected(a);

  // The sides of the form: the free space there, and the way its windows cascade (away from the
  // form, and down or right along it).
  struct Side {
    QRect space;
    QPoint away;
    bool beside;  // left or right of the form, else above or below it
  };
  std::vector<Side> sides;
  if (o.isEmpty()) {
    sides.push_back({a, {1, 1}, true});
  } else {
    sides = {{QRect(QPoint(o.right() + 1, a.top()), a.bottomRight()), {1, 1}, true},
             {QRect(a.topLeft(), QPoint(o.left() - 1, a.bottom())), {-1, 1}, true},
             {QRect(QPoint(a.left(), o.bottom() + 1), a.bottomRight()), {1, 1}, false},
             {QRect(a.topLeft(), QPoint(a.right(), o.top() - 1)), {1, -1}, false}};
  }

  // The side where the window gets the most room without covering the form; where none has room
  // for its least size, the side where it covers the fewest of the form's controls, then the least
  // of the form (it lies at the screen's edge then).
  auto coveredControls = [&](const QRect& frame) {
    return int(std::count_if(controls.begin(), controls.end(), [&](const QRect& c) { return c.intersects(frame); }));
  };
  struct Start {
    const Side* side;
    QRect frame;
    bool roomy;
    int covered;
  };
  std::vector<Start> starts;
  const Start* best = nullptr;
  long long bestShown = -1;
  for (const Side& side : sides) {
    const QSize room(std::max(side.space.width(), 0), std::max(side.space.height(), 0));
    QSize size = want.boundedTo(room);
    const bool roomy = size.width() >= need.width() && size.height() >= need.height();
    if (!roomy) size = size.expandedTo(need);
    QPoint corner;
    if (side.beside) {
      const bool right = side.away.x() > 0;
      corner.setX(roomy ? (right ? side.space.left() : side.space.right() + 1 - size.width())
                        : (right ? a.right() + 1 - size.width() : a.left()));
      corner.setY(o.isEmpty() ? a.top() : o.top());
    } else {
      const bool below = side.away.y() > 0;
      corner.setY(roomy ? (below ? side.space.top() : side.space.bottom() + 1 - size.height())
                        : (below ? a.bottom() + 1 - size.height() : a.top()));
      corner.setX(o.left());
    }
    const QRect frame = within(a, QRect(corner, size));
    starts.push_back({&side, frame, roomy, roomy ? 0 : coveredControls(frame)});
  }
  for (const Start& start : starts) {
    const long long shown = area(start.frame) - area(start.frame.intersected(o));
    if (best && (best->roomy > start.roomy ||
                 (best->roomy == start.roomy && (start.covered > best->covered ||
                                                 (start.covered == best->covered && shown <= bestShown)))))
      continue;
    best = &start;
    bestShown = shown;
  }
  const bool fits = best->roomy;
  const QRect base = best->frame;

  // Over the form, no window lies deeper over it than the first, in its width or its height, nor
  // over more of its controls.
  auto depthOf = [&](const QRect& r) {
    const QRect under = r.intersected(o);
    return QSize(std::max(under.width(), 0), std::max(under.height(), 0));
  };
  const QSize firstDepth = depthOf(base);
  auto noDeeper = [&](const QRect& r) {
    if (fits) return true;
    // Less than half a step deeper (a title bar's height, say) counts as no deeper: a centred form
    // lies a pixel deeper under a window on one side than on the other.
    const QSize depth = depthOf(r);
    return 2 * (depth.width() - firstDepth.width()) < step && 2 * (depth.height() - firstDepth.height()) < step &&
           coveredControls(r) <= best->covered;
  };

  // The cascade: each window a step further from the form and along it, smaller by as much while
  // it has room there; once it has run out of room, the next starts a step further from the form,
  // or, where the screen's edge holds the windows' corners (left of or above the form), a step in
  // from that edge. Windows over part of the form never step towards it: beside it they step down
  // the screen's edge, above or below it along it; and every other side where a window lies no
  // deeper over the form than the first takes windows in turn with it.
  struct Cascade {
    QRect base, room;
    QPoint along, sideways;
  };
  std::vector<Cascade> cascades;
  auto addCascade = [&](const Start& start) {
    const Side& side = *start.side;
    if (fits)
      cascades.push_back({start.frame, side.space.intersected(a), side.away,
                          side.beside ? QPoint(side.away.x(), 0) : QPoint(0, side.away.y())});
    else
      cascades.push_back({start.frame, a, side.beside ? QPoint(0, 1) : QPoint(side.away.x(), 0), QPoint()});
  };
  addCascade(*best);
  if (!fits)
    for (const Start& start : starts)
      if (&start != best && !start.roomy && start.covered <= best->covered && noDeeper(start.frame)) addCascade(start);
  auto slot = [&](const Cascade& c, int k, int round) {
    QRect moved(c.base.topLeft() + c.along * (k * step), c.base.size());
    const QPoint shift = c.sideways * (round * step);
    if (shift.x() < 0 || shift.y() < 0) {
      moved.setLeft(std::max(moved.left(), c.room.left()) - shift.x());
      moved.setTop(std::max(moved.top(), c.room.top()) - shift.y());
    } else {
      moved.translate(shift);
    }
    const QRect inRoom = moved.intersected(c.room);
    if (inRoom.width() >= need.width() && inRoom.height() >= need.height()) return inRoom;
    return within(c.room, QRect(moved.topLeft(), need.expandedTo(inRoom.size()).boundedTo(c.base.size())));
  };
  constexpr int kSlots = 16;
  std::vector<QRect> places;
  for (int round = 0; round < (fits ? kSlots : 1); ++round)
    for (int k = 0; k < kSlots; ++k)
      for (const Cascade& c : cascades) {
        const QRect r = slot(c, k, round);
        if (noDeeper(r)) places.push_back(r);
      }

  auto distance = [&](const QRect& r) {
    int nearest = std::numeric_limits<int>::max();
    for (const QRect& t : taken) nearest = std::min(nearest, apartBy(r.topLeft(), t.topLeft()));
    return nearest;
  };
  auto apart = [&](int d) { return 2LL * d > step; };

  // The open windows' title bars in sight: along the middle of each, the pieces that no window
  // opened after it (in front of it) covers; a title bar is in sight while one piece is a title
  // bar's height long at least, where the user sees it and can take it.
  const int titleSpan = step;
  struct Title {
    int index;  // in `taken`
    int y;
    std::vector<Span> pieces;
  };
  std::vector<Title> titles;
  for (std::size_t i = 0; i < taken.size(); ++i) {
    const QRect& t = taken[i];
    Title title{int(i), t.top() + step / 2, {{t.left(), t.right()}}};
    if (title.y > t.bottom()) continue;
    auto cut = [&](const QRect& c) {
      if (c.top() <= title.y && title.y <= c.bottom()) title.pieces = without(title.pieces, c.left(), c.right());
    };
    for (std::size_t j = i + 1; j < taken.size(); ++j) cut(taken[j]);
    if (longest(title.pieces) >= titleSpan) titles.push_back(std::move(title));
  }
  // The open windows whose title bars `r`, in front of them, would take out of sight: newest first.
  auto hiddenBy = [&](const QRect& r, std::vector<int>& hidden) {
    hidden.clear();
    for (auto t = titles.rbegin(); t != titles.rend(); ++t)
      if (r.top() <= t->y && t->y <= r.bottom() && longestWithout(t->pieces, r.left(), r.right()) < titleSpan)
        hidden.push_back(t->index);
  };

  // The first place of the cascade more than half a step from every open window's corner and
  // leaving every title bar in sight.
  std::vector<int> hidden;
  for (const QRect& r : places) {
    if (!apart(distance(r))) continue;
    hiddenBy(r, hidden);
    if (hidden.empty()) return r;
  }

  // The cascade taken: any place in its room, better first: on no open window's corner; then hiding
  // the fewest title bars (none where a place leaves them all in sight); then more than half a step
  // from every open window's corner; then hiding the oldest windows' (of two places hiding as many,
  // the one leaving the newest window in sight where they differ); then, apart, a place of the
  // cascade, then the place a step on from the newest window, then a whole step from every corner,
  // then no deeper over the form than the first at all, then the farthest; not apart, the farthest,
  // then no deeper.
  struct Candidate {
    QRect frame;
    int place;  // its index among the cascade's places; -1: a corner, taken at the least size
    bool next;  // a step on from the newest window
    int d;
    std::vector<int> hidden;
  };
  // No deeper over the form than the first at all.
  auto shallow = [&](const QRect& r) {
    const QSize depth = depthOf(r);
    return depth.width() <= firstDepth.width() && depth.height() <= firstDepth.height();
  };
  auto better = [&](const Candidate& a, const Candidate& b) {
    if ((a.d > 0) != (b.d > 0)) return a.d > 0;
    if (a.hidden.size() != b.hidden.size()) return a.hidden.size() < b.hidden.size();
    const bool apartA = apart(a.d), apartB = apart(b.d);
    if (apartA != apartB) return apartA;
    if (a.hidden != b.hidden) return std::lexicographical_compare(a.hidden.begin(), a.hidden.end(), b.hidden.begin(), b.hidden.end());
    const bool shallowA = shallow(a.frame), shallowB = shallow(b.frame);
    if (!apartA) return a.d != b.d ? a.d > b.d : shallowA != shallowB ? shallowA : a.next && !b.next;
    const auto order = [](const Candidate& c) { return c.place < 0 ? std::numeric_limits<int>::max() : c.place; };
    if (order(a) != order(b)) return order(a) < order(b);
    if (a.next != b.next) return a.next;
    if ((a.d >= step) != (b.d >= step)) return a.d >= step;
    if (shallowA != shallowB) return shallowA;
    return a.d > b.d;
  };
  std::optional<Candidate> chosen;
  Candidate tried{};
  auto consider = [&](const QRect& frame, int place, bool next) {
    tried.frame = frame;
    tried.place = place;
    tried.next = next;
    tried.d = distance(frame);
    // Nothing makes up for a corner on another's when the best so far is on none.
    if (chosen && chosen->d > 0 && tried.d == 0) return;
    hiddenBy(frame, tried.hidden);
    if (!chosen || better(tried, *chosen)) chosen = tried;
  };
  for (std::size_t k = 0; k < places.size(); ++k) consider(places[k], int(k), false);

  // The corners tried, for a window of the least size: the room's edges, lines half a step apart
  // through the first window's corner, and every line past which what such a window covers changes
  // (past an open window's corner, past the middle of a title bar or a title bar's height into a
  // piece of it in sight, past the form's edge or a control's, a step on from the newest window).
  // Wherever in the room a window of the least size stands apart, or leaves title bars in sight,
  // moved left and then up it meets one of these corners before that changes.
  const QRect room = cascades.front().room;
  const int lastX = room.right() + 1 - need.width(), lastY = room.bottom() + 1 - need.height();
  if (lastX < room.left() || lastY < room.top()) return chosen ? chosen->frame : base;
  std::vector<int> xs{room.left(), lastX}, ys{room.top(), lastY};
  const int half = std::max(step / 2, 1);
  for (int x = base.left() - (base.left() - room.left()) / half * half; x <= lastX; x += half) xs.push_back(x);
  for (int y = base.top() - (base.top() - room.top()) / half * half; y <= lastY; y += half) ys.push_back(y);
  for (const QRect& t : taken)
    for (int by : {1, step / 2 + 1, step}) {
      xs.push_back(t.left() + by);
      ys.push_back(t.top() + by);
    }
  for (const Title& t : titles) {
    ys.push_back(t.y + 1);
    for (const Span& piece : t.pieces) xs.push_back(piece.first + titleSpan);
  }
  if (!fits && !o.isEmpty()) {
    const int wider = firstDepth.width() + (step - 1) / 2, taller = firstDepth.height() + (step - 1) / 2;
    xs.insert(xs.end(), {o.right() + 1, o.right() + 1 - wider});
    ys.insert(ys.end(), {o.bottom() + 1, o.bottom() + 1 - taller});
    for (const QRect& c : controls) {
      xs.push_back(c.right() + 1);
      ys.push_back(c.bottom() + 1);
    }
  }
  QPoint next(-1, -1);
  if (!taken.empty()) {
    next = taken.back().topLeft() + cascades.front().along * step;
    next = {std::clamp(next.x(), room.left(), lastX), std::clamp(next.y(), room.top(), lastY)};
    xs.push_back(next.x());
    ys.push_back(next.y());
  }
  auto inRoom = [](std::vector<int>& v, int first, int last) {
    v.erase(std::remove_if(v.begin(), v.end(), [&](int p) { return p < first || p > last; }), v.end());
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
  };
  inRoom(xs, room.left(), lastX);
  inRoom(ys, room.top(), lastY);
  for (int y : ys)
    for (int x : xs) {
      const QRect r(QPoint(x, y), need);
      if (noDeeper(r)) consider(r, -1, QPoint(x, y) == next);
    }
  if (!chosen) return base;
  if (chosen->place >= 0) return chosen->frame;

  // A corner taken: the window grows from it towards the size of the first, as far as it covers no
  // more title bars and lies no deeper over the form; of its width or its height grown first, the
  // one giving it more room.
  const QPoint corner = chosen->frame.topLeft();
  const QSize most = QRect(corner, base.size()).intersected(room).size().expandedTo(need);
  auto holds = [&](const QSize& size) {
    const QRect r(corner, size);
    if (!noDeeper(r)) return false;
    hiddenBy(r, hidden);
    return hidden == chosen->hidden;
  };
  // The largest of `from`..`to` that `ok` holds for, `from` known to hold.
  auto largest = [](int from, int to, const auto& ok) {
    while (from < to) {
      const int mid = from + (to - from + 1) / 2;
      if (ok(mid)) from = mid;
      else to = mid - 1;
    }
    return from;
  };
  QSize grown = need;
  for (bool widthFirst : {true, false}) {
    QSize size = need;
    for (int dimension = 0; dimension < 2; ++dimension) {
      if ((dimension == 0) == widthFirst)
        size.setWidth(largest(size.width(), most.width(), [&](int w) { return holds({w, size.height()}); }));
      else
        size.setHeight(largest(size.height(), most.height(), [&](int h) { return holds({size.width(), h}); }));
    }
    if (area(QRect(corner, size)) > area(QRect(corner, grown))) grown = size;
  }
  return {corner, grown};
}

void placeApart(QWidget* window, const QWidget* opener) {
  window->setProperty(kApart, true);
  if (opener) opener = opener->window();
  if (opener == window || (opener && !opener->isVisible())) opener = nullptr;
  const QMargins m = apartFrameMargins(opener);
  const QSize margins(m.left() + m.right(), m.top() + m.bottom());
  const QRect available = availableAt(opener ? opener->frameGeometry().center() : QPoint(0, 0), opener ? opener : window);
  // The program's other windows apart, from the back to the front: as the window manager stacks
  // them, the user may have brought an older one to the front; those it does not list yet (not
  // mapped yet, or no window manager) in front, in the order they were placed.
  static qlonglong placed = 0;
  window->setProperty(kApartPlaced, ++placed);
  const std::vector<WId> stacked = stackedOnDisplay();
  struct Open {
    std::size_t stacked;
    qlonglong placed;
    QRect frame;
  };
  std::vector<Open> open;
  for (QWidget* other : QApplication::topLevelWidgets())
    if (other != window && other->isVisible() && other->property(kApart).toBool())
      open.push_back({std::size_t(std::find(stacked.begin(), stacked.end(), other->internalWinId()) - stacked.begin()),
                      other->property(kApartPlaced).toLongLong(), apartFrameOf(other)});
  std::sort(open.begin(), open.end(),
            [](const Open& a, const Open& b) { return std::tie(a.stacked, a.placed) < std::tie(b.stacked, b.placed); });
  std::vector<QRect> taken;
  for (const Open& o : open) taken.push_back(o.frame);
  // An opener not framed yet gets the frame it will have.
  QRect openerFrame = opener ? opener->frameGeometry() : QRect();
  if (opener && openerFrame == opener->geometry()) openerFrame = openerFrame.marginsAdded(m);
  // A form that does not stay in front of its windows keeps its controls clear where it can.
  std::vector<QRect> controls;
  if (opener && !(opener->windowFlags() & Qt::WindowStaysOnTopHint))
    for (const QWidget* c : opener->findChildren<QWidget*>())
      if (c->isVisible() && (qobject_cast<const QAbstractButton*>(c) || qobject_cast<const QLineEdit*>(c) ||
                             qobject_cast<const QComboBox*>(c) || qobject_cast<const QAbstractSpinBox*>(c)))
        controls.emplace_back(c->mapToGlobal(QPoint(0, 0)), c->size());
  const QRect frame = frameApart(available, openerFrame, window->size() + margins,
                                 QSize(kLeastApartWidth, kLeastApartHeight) + margins, m.top(), taken, controls);
  window->resize(frame.size() - margins);
  window->setProperty(kApartFrame, frame);
  moveFrameTo(window, frame.topLeft());
}

bool isApart(const QWidget* window) { return window && window->property(kApart).toBool(); }

void placeSubForm(QWidget* window, const QWidget* opener, const QPoint& wanted) {
  const QSize frame = frameSizeOf(window);
  const QRect available = availableAt(opener ? opener->frameGeometry().center() : wanted, opener ? opener : window);
  const QRect there(wanted, frame);
  if (available.contains(there)) {
    window->move(wanted);
    return;
  }
  placeBeside(window, opener);
}

int execRaised(QDialog& dialog) {
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.show();
  dialog.raise();
  dialog.activateWindow();
  return dialog.exec();
}

void keepSpaceWhenHidden(std::initializer_list<QWidget*> controls) {
  for (QWidget* w : controls) {
    if (!w) continue;
    QSizePolicy policy = w->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    w->setSizePolicy(policy);
  }
}

namespace {
constexpr const char* kClosingProperty = "uiCallerClosing";
}  // namespace

void hideCaller(QWidget* caller) {
  if (caller) caller->hide();
}

void showTask(QWidget* task, QWidget* caller) {
  hideCaller(caller);
  task->show();
  task->raise();
}

void bringBackCaller(QWidget* caller, std::optional<QPoint> at) {
  if (!caller || caller->property(kClosingProperty).toBool()) return;
  if (at) placeOnScreen(caller, *at);
  caller->show();
  caller->raise();
}

void markClosing(QWidget* caller) {
  if (caller) caller->setProperty(kClosingProperty, true);
}

}  // namespace ui
