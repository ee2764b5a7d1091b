#include "platform/ui/screen.hpp"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QWindow>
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

// Gives the windows without an owner the window that opened them (see screen.hpp).
class WindowOwnership : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (!w->isWindow() || w->parentWidget()) return false;
    const Qt::WindowType type = w->windowType();
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool) return false;
    QWindow* handle = w->windowHandle();
    if (!handle || handle->transientParent()) return false;
    QWidget* owner = ownerFor(nullptr);
    if (!owner || owner->window() == w || !owner->window()->windowHandle()) return false;
    handle->setTransientParent(owner->window()->windowHandle());
    if (!w->testAttribute(Qt::WA_Moved)) return false;
    const QRect available = owner->window()->screen() ? owner->window()->screen()->availableGeometry() : QRect();
    if (available.isValid()) {
      const QPoint fitted = placeWithin(available, frameSizeOf(w), w->pos());
      if (fitted != w->pos()) w->move(fitted);
    }
    return false;
  }
};

void installWindowOwnership() {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  static WindowOwnership* filter = nullptr;
  if (filter) return;
  filter = new WindowOwnership;
  filter->moveToThread(qApp->thread());
  filter->setParent(qApp);
  qApp->installEventFilter(filter);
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
  window->move(placeWithin(availableAt(wanted, window), frameSizeOf(window), wanted));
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

}  // namespace ui
