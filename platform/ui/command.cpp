#include "platform/ui/command.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QWidget>

#include <exception>

#include "platform/ui/ui.hpp"

namespace ui {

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
  if (!isGuiThread()) {
    // Already inside some work: no second dialog.
    work();
    return;
  }
  OwnerScope owner(form_.data());
  current().runWork(form_.data(), work, display_);
}

void runCommand(QWidget* form, QWidget* acceptButton, const std::function<void()>& work,
                std::function<void()> enablingRule) {
  Command command(form, acceptButton, std::move(enablingRule));
  command.run(work);
}

}  // namespace ui
