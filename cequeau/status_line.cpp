#include "cequeau/status_line.hpp"

#include <QLineEdit>
#include <QPointer>

namespace cequeau {

ui::ProgressSink statusLine(QLineEdit* status) {
  return [line = QPointer<QLineEdit>(status)](const std::string& text, long long done, long long total) {
    if (!line) return;
    const QString shown = QString::fromStdString(
        total > 0 ? text + " (" + std::to_string(done + 1) + " de " + std::to_string(total) + ")" : text);
    line->setText(shown);  // the cursor at its end: a long text shows its end (a folder it names)
    line->setToolTip(shown);  // and the whole of it under the pointer
  };
}

}  // namespace cequeau
