#pragma once
// Small pieces the second build's task forms share: their picker buttons, and bringing the caller
// back (at the hub's place) when a form closes.
#include <QPointer>
#include <QPushButton>

#include "platform/ui/screen.hpp"

namespace refet {

// A small push button with its hint, not a default button of the form.
inline QPushButton* smallButton(const char* text, QWidget* parent, const char* hint = nullptr, int width = 40) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  if (hint) b->setToolTip(QString::fromUtf8(hint));
  b->setAutoDefault(false);
  b->setFixedWidth(width);
  return b;
}

// Shows the caller again at the left edge, 70 pixels from the top, when it is still there.
inline void showCaller(const QPointer<QWidget>& caller) {
  if (!caller) return;
  ui::placeOnScreen(caller, {0, 70});
  caller->show();
  caller->raise();
}

}  // namespace refet
