#pragma once
// The status line of the CEQUEAU forms as the progress display of their commands
// (ui::Command::showProgressIn): each step of the work, with its count when it has one.
#include "platform/ui/ui.hpp"

class QLineEdit;

namespace cequeau {

ui::ProgressSink statusLine(QLineEdit* status);

}  // namespace cequeau
