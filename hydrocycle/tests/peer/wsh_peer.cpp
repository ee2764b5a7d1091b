// The other program of the tests of two programs on one working folder (wsh_run_test.cpp):
//   hydrocycle_wsh_peer FOLDER RESULT PAUSE
// runs "Ambos lados del río" in FOLDER through its form and the command runner, as hydrocycle
// does, writing RESULT. At its first progress step starting with PAUSE it prints "holding" and
// goes on only once a line comes on its standard input (or that input ends). Exits 0 when the
// run succeeded with no unexpected box, 1 when it failed, 4 when it never reached PAUSE.
#include <unistd.h>

#include <QApplication>

#include <cstdio>
#include <exception>
#include <string>

#include "hydrocycle/tests/peer/both_sides_form.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/scripted.hpp"
#include "platform/ui/ui.hpp"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: hydrocycle_wsh_peer FOLDER RESULT PAUSE\n");
    return 2;
  }
  ::alarm(300);  // a test that went wrong never leaves this program behind
  const std::string w = argv[1], result = argv[2], pause = argv[3];
  QApplication app(argc, argv);
  gis::Settings settings = gis::engine().settings();
  settings.workingFolder = w;
  gis::engine().setSettings(settings);

  ui::ScriptedInteraction ui;
  ui::InteractionScope use(ui);
  bool paused = false;
  ui.onProgress([&](const ui::ProgressReport& step) {
    if (paused || step.text.rfind(pause, 0) != 0) return;
    paused = true;
    std::printf("holding\n");
    std::fflush(stdout);
    char c;
    while (::read(0, &c, 1) == 1 && c != '\n') {
    }
  });
  try {
    hctest::runBothSidesForm(ui, w, result);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "hydrocycle_wsh_peer: %s\n", e.what());
    return 1;
  }
  if (const std::string problems = ui.verify(); !problems.empty()) {
    std::fprintf(stderr, "hydrocycle_wsh_peer: %s\n", problems.c_str());
    return 1;
  }
  if (!paused) {
    std::fprintf(stderr, "hydrocycle_wsh_peer: no step began with '%s'\n", pause.c_str());
    return 4;
  }
  return 0;
}
