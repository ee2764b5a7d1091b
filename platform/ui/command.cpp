#include "platform/ui/command.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QWidget>

#include <atomic>
#include <cstdio>
#include <exception>

#include "platform/base/folder_hold.hpp"
#include "platform/ui/ui.hpp"

namespace ui {

namespace {

// A command or cleanup that finds its working folder held by another program waits for it, and
// says so: in the command's progress (the dialog or the form's own display) and in a box with
// "Cancelar" that gives the wait up (the Qt interaction), on the standard error without a GUI.
// On the GUI thread (a cleanup) the windows keep repainting meanwhile.
bool waitForFolder(const std::string& folder, const base::FolderWait& wait) {
  return current().waitForFolder("Esperando a que otro programa termine en la carpeta de trabajo " + folder, wait);
}

const bool waiterSet = (base::setFolderWaiter(&waitForFolder), true);

}  // namespace

bool isGuiThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}

void onGuiThread(const std::function<void()>& call) {
  if (isGuiThread()) {
    call();
    return;
  }
  std::exception_ptr failure;
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [&] {
        try {
          call();
        } catch (...) {
          failure = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (failure) std::rethrow_exception(failure);
}

Command::Command(QWidget* form, QWidget* acceptButton, std::function<void()> enablingRule)
    : form_(form), button_(acceptButton), rule_(std::move(enablingRule)) {
  if (button_) {
    wasEnabled_ = button_->isEnabled();
    button_->setEnabled(false);
  }
}

Command::~Command() {
  if (button_ && wasEnabled_) button_->setEnabled(true);
  if (rule_ && form_) {
    try {
      rule_();
    } catch (...) {
      // A rule only sets controls; a destructor must not throw.
    }
  }
}

void Command::run(const std::function<void()>& work) {
  // The work holds the working folder from its start to its end (platform/base/folder_hold.hpp):
  // a command of another program on the same folder waits meanwhile, as this one waits for it.
  std::atomic<bool> started{false};
  auto held = [&] {
    base::FolderHold hold;
    started = true;
    if (start_) onGuiThread(start_);
    work();
  };
  putBack_ = false;
  if (!isGuiThread()) {
    // Already inside some work: no second dialog.
    held();
    return;
  }
  OwnerScope owner(form_.data());
  try {
    current().runWork(form_.data(), held, display_.show);
  } catch (const base::FolderWaitGivenUp&) {
    // The user chose not to wait: the display shows again what it showed before the click, not
    // the wait's text.
    putBackDisplay();
    throw;
  } catch (const base::FolderHoldError&) {
    // A folder refused (the working folder, or one the work holds first, such as an output
    // folder): nothing was done in it.
    putBackDisplay();
    throw;
  } catch (...) {
    if (!started) putBackDisplay();  // refused before anything ran
    throw;
  }
}

void Command::putBackDisplay() {
  putBack_ = true;
  if (display_.putBack && form_) display_.putBack();
}

void runCommand(QWidget* form, QWidget* acceptButton, const std::function<void()>& work,
                std::function<void()> enablingRule) {
  Command command(form, acceptButton, std::move(enablingRule));
  command.run(work);
}

}  // namespace ui
