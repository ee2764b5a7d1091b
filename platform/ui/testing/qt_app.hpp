#pragma once
// One QApplication for a whole test program (boxes, cursors and widgets need it): made before the
// first test, deleted after the last. A test program registers it once, in a file of its own:
//   const auto* const registered = ::testing::AddGlobalTestEnvironment(new testsupport::QtApp("x_tests"));
#include <QApplication>
#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace testsupport {

class QtApp : public ::testing::Environment {
 public:
  explicit QtApp(std::string programName) : name_(std::move(programName)) {}
  void SetUp() override {
    argv_[0] = name_.data();
    app_ = new QApplication(argc_, argv_);
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
  }

 private:
  // QApplication keeps references to argc and argv: they live as long as the environment.
  std::string name_;
  int argc_ = 1;
  char* argv_[2] = {nullptr, nullptr};
  QApplication* app_ = nullptr;
};

}  // namespace testsupport
