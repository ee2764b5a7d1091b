#pragma once
// For GoogleTest programs: the scripted boxes, and something another window does right after a
// command's work has ended and let the working folder go, before the handler that ran it goes on.
// What a form then reads of its run's products tells whether it reads its own or the other's.
//
//   ui::testing::AfterRunUi ui;
//   ui.afterNextRun([&] { other.btnYesClick(); });   // the other window's run, once
//   form.btnYesClick();                              // reads back after the other window wrote
#include <functional>
#include <utility>

#include "platform/ui/testing.hpp"

namespace ui::testing {

class AfterRunUi : public ScriptedUi {
 public:
  // `act` runs once, after the next command's work (not after a work that failed).
  void afterNextRun(std::function<void()> act) { after_ = std::move(act); }

  void runWork(QWidget* owner, const std::function<void()>& work, const ProgressSink& display) override {
    ScriptedUi::runWork(owner, work, display);
    if (auto act = std::exchange(after_, {})) act();
  }

 private:
  std::function<void()> after_;
};

}  // namespace ui::testing
