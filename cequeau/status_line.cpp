#include "cequeau/status_line.hpp"

#include <QLineEdit>
#include <QPointer>

namespace cequeau {

ui::ProgressDisplay statusLine(QLineEdit* status) {
  const QPointer<QLineEdit> line = status;
  ui::ProgressDisplay display;
  display.show = [line](const std::string& text, long long done, long long total) {
    if (!line) return;
    const QString shown = QString::fromStdString(
        total > 0 ? text + " (" + std::to_string(done + 1) + " de " + std::to_string(total) + ")" : text);
    line->setText(shown);  // the cursor at its end: a long text shows its end (a folder it names)
    line->setToolTip(shown);  // and the whole of it under the pointer
  };
  if (status)
    display.putBack = [line, text = status->text(), tip = status->toolTip(), cursor = status->cursorPosition()] {
      if (!line) return;
      line->setText(text);
      line->setToolTip(tip);
      line->setCursorPosition(cursor);
    };
  return display;
}

}  // namespace cequeau
