#pragma once
// One QApplication for a whole test program (boxes, cursors and widgets need it): made before the
// first test, deleted after the last. A test program registers it once, in a file of its own:
//   const auto* const registered = ::testing::AddGlobalTestEnvironment(new testsupport::QtApp("x_tests"));
#include <QApplication>

#include "platform/ui/application.hpp"
#include <QDir>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

namespace testsupport {

class QtApp : public ::testing::Environment {
 public:
  explicit QtApp(std::string programName) : name_(std::move(programName)) {}
  void SetUp() override {
    const std::string screenFile = useSmallScreen();
    argv_[0] = name_.data();
    app_ = new ui::Application(argc_, argv_);  // as the programs run
    if (!screenFile.empty()) std::remove(screenFile.c_str());  // read by the platform at start
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
  }

 private:
  // Under the offscreen platform the screen is the smallest the forms are made for (1366 x 768)
  // instead of the platform's 800 x 600, so windows are placed as on that screen.
  // Returns the settings file written, to remove once the application has read it.
  static std::string useSmallScreen() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || std::string(platform) != "offscreen") return {};
    const std::string file =
        QDir::tempPath().toStdString() + "/hydrosuite-offscreen-" + std::to_string(getpid()) + ".json";
    std::ofstream(file) << R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1366, "height": 768,)"
                        << R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + file).c_str(), 1);
    return file;
  }

  // QApplication keeps references to argc and argv: they live as long as the environment.
  std::string name_;
  int argc_ = 1;
  char* argv_[2] = {nullptr, nullptr};
  QApplication* app_ = nullptr;
};

}  // namespace testsupport
