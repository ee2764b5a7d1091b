#pragma once
// A private set of GIS folders for each test: reference-system folder G, working folder W and two
// resource folders R1, R2 under one temporary root, put into the engine's settings for the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/files.hpp"
#include "platform/base/testing/tempdir.hpp"
#include "platform/db/database.hpp"
#include "platform/gis/engine.hpp"

namespace gisattr_test {

namespace fs = std::filesystem;

class GisFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* sub : {"georef", "work", "res1", "res2"}) fs::create_directories(root_ / sub);
    saved_ = gis::Engine::instance().settings();
    gis::Settings s = saved_;
    s.georefFolder = G();
    s.workingFolder = W();
    s.resourceFolders = {R1(), R2()};
    gis::Engine::instance().setSettings(s);
  }
  void TearDown() override {
    gis::Engine::instance().setSettings(saved_);
  }

  std::string T() const { return root_.folder(); }
  std::string G() const { return T() + "georef/"; }
  std::string W() const { return T() + "work/"; }
  std::string R1() const { return T() + "res1/"; }
  std::string R2() const { return T() + "res2/"; }

  static void touch(const std::string& file, const std::string& text = "x") {
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  static std::string bytes(const std::string& file) { return base::readFileBytes(file); }
  static std::vector<std::string> lines(const std::string& file) { return base::readTextLines(file); }

  // A new SQLite database holding the statements' tables.
  static db::Database makeDatabase(const std::string& file, const std::vector<std::string>& statements) {
    db::Database d = db::create(file);
    for (const auto& sql : statements) d.exec(sql);
    return d;
  }

 private:
  testsupport::TempDir root_;
  gis::Settings saved_;
};

}  // namespace gisattr_test
