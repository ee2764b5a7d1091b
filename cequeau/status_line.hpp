#pragma once
// The status line of the CEQUEAU forms as the progress display of their commands
// (ui::Command::showProgressIn): each step of the work, with its count when it has one; what it
// shows when the display is made comes back when the run never starts.
#include "platform/ui/command.hpp"

class QLineEdit;

namespace cequeau {

ui::ProgressDisplay statusLine(QLineEdit* status);

}  // namespace cequeau
