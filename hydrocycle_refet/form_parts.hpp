#pragma once
// Small pieces the second build's task forms share: their picker buttons.
#include <QPushButton>

namespace refet {

// A small push button with its hint, not a default button of the form.
inline QPushButton* smallButton(const char* text, QWidget* parent, const char* hint = nullptr, int width = 40) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  if (hint) b->setToolTip(QString::fromUtf8(hint));
  b->setAutoDefault(false);
  b->setFixedWidth(width);
  return b;
}

}  // namespace refet
