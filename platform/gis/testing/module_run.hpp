#pragma once
// A test of GIS modules run through RunModule, as the callers send their lines, in a working
// folder of its own (the engine's settings otherwise at their defaults).
#include <gtest/gtest.h>

#include <string>

#include "platform/base/testing/tempdir.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/errors.hpp"

namespace gistest {

class ModuleRun : public ::testing::Test {
 protected:
  void SetUp() override {
    gis::Settings s;
    s.workingFolder = dir_.folder();
    gis::Engine::instance().setSettings(s);
  }

  // The working folder, with its trailing "/".
  std::string w() const { return dir_.folder(); }
  void run(const std::string& module, const std::string& line, const std::string& title = {}) {
    gis::Engine::instance().RunModule(module, line, -1, title);
  }
  // The message of a failing run ("" when it did not fail).
  std::string failure(const std::string& module, const std::string& line) {
    try {
      run(module, line);
    } catch (const gis::ModuleError& e) {
      return e.what();
    }
    return {};
  }

  testsupport::TempDir dir_;
};

}  // namespace gistest
