#pragma once
// A working folder and a home folder of their own for each test, with the shipped reference-system
// files as the engine's georef folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/testing/tempdir.hpp"
#include "platform/gis/engine.hpp"

namespace cequeau_test {

namespace fs = std::filesystem;

class WorkFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "work");
    fs::create_directories(root_ / "home");
    fs::create_directories(root_ / "data");
    saved_ = gis::Engine::instance().settings();
    gis::Settings s = saved_;
    s.workingFolder = W();
    s.georefFolder = G();
    s.resourceFolders = {};
    gis::Engine::instance().setSettings(s);
  }
  void TearDown() override { gis::Engine::instance().setSettings(saved_); }
  std::string W() const { return root_.folder() + "work/"; }
  std::string home() const { return root_.folder() + "home"; }
  std::string data() const { return root_.folder() + "data/"; }
  static std::string G() { return std::string(SUITE_SOURCE_DIR) + "/platform/gis/georef/"; }

 private:
  testsupport::TempDir root_;
  gis::Settings saved_;
};

// A working folder whose home folder is also the user's home ($HOME) while the test runs: the
// model files go to the home folder's "Cqu" tree.
class HomeFolder : public WorkFolder {
 protected:
  void SetUp() override {
    WorkFolder::SetUp();
    const char* h = std::getenv("HOME");
    savedHome_ = h ? h : "";
    setenv("HOME", home().c_str(), 1);
  }
  void TearDown() override {
    setenv("HOME", savedHome_.c_str(), 1);
    WorkFolder::TearDown();
  }

 private:
  std::string savedHome_;
};

// Lines joined with CR LF after each, as the model files are written.
inline std::string crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\r\n";
  return s;
}

}  // namespace cequeau_test
