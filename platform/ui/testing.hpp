#pragma once
// For GoogleTest programs only: a scripted interaction that is current while it lives, turns
// every unexpected box into a test failure (the box then answers as if closed, so the code under
// test goes on as a user cancelling would) and fails the test when scripted answers are left.
//
//   ui::testing::ScriptedUi ui;
//   ui.answerOverwrite(ui::Answer::Yes);
//   form.btnYesClick();
#include <gtest/gtest.h>

#include "platform/ui/scripted.hpp"

namespace ui::testing {

class ScriptedUi : public ScriptedInteraction {
public:
  ScriptedUi() : ScriptedInteraction([](const std::string& what) { ADD_FAILURE() << "ui: " << what; }), scope_(*this) {}
  ~ScriptedUi() override {
    for (const std::string& l : leftOver()) ADD_FAILURE() << "ui: " << l;
  }

private:
  InteractionScope scope_;
};

}  // namespace ui::testing
