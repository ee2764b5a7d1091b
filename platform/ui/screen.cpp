#include "platform/ui/screen.hpp"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QVariant>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>
#include <QScreen>
#include <QWidget>

#include <algorithm>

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

void placeOnScreen(QWidget* window, const QPoint& wanted) {
  const QPoint frame = placeWithin(availableAt(wanted, window), frameSizeOf(window), wanted);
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
