#include "platform/ui/application.hpp"

#include <exception>

#include "platform/ui/ui.hpp"

namespace ui {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const ScriptError&) {
    throw;  // a test's script was not followed: the test reports it
  } catch (...) {
    // Shown as the guard shows it, in the window the user was working in; the event counts as
    // handled and the program goes on.
    const std::exception_ptr escaped = std::current_exception();
    guard(QApplication::activeWindow(), [&] { std::rethrow_exception(escaped); });
    return true;
  }
}

}  // namespace ui
