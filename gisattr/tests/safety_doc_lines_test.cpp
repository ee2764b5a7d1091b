// Names read from a database become lines of the documentation and link files. A column or table
// name holding a line break (a quoted CSV header copied into a database makes one) must not add
// lines of its own to those files: one name, one line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "gisattr/gisattr.hpp"
#include "platform/base/files.hpp"
#include "platform/db/database.hpp"
#include "platform/gis/engine.hpp"

namespace {

namespace fs = std::filesystem;

class SafetyDocLines : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir_ = (fs::temp_directory_path() /
            ("gisattr_safety_" + std::to_string(::getpid()) + "_" + std::to_string(rd()) + std::to_string(rd())))
               .string() +
           "/";
    fs::create_directories(dir_);
    db::Database d = db::create(dir_ + "base.mdb");
    d.exec("CREATE TABLE zones (ClvRgn INTEGER, \"Pop\nrecords     : 99\nfile type   : binary\" DOUBLE)");
    d.exec("INSERT INTO zones VALUES (1, 10), (2, 22.5)");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string dir_;
};

TEST_F(SafetyDocLines, ColumnNameWithLineBreaksStaysOneLineOfTheAdc) {
  gisattr::CreateAdc(dir_ + "base.mdb", "zones");
  const std::vector<std::string> adc = base::readTextLines(dir_ + "base!zones.adc");
  // Header and two blocks of twelve lines, as for any table of two columns.
  ASSERT_EQ(adc.size(), 5u + 2u * 12u);
  EXPECT_EQ(adc[2], "file type   : Access");
  EXPECT_EQ(adc[3], "records     : 2");
  EXPECT_EQ(adc[17].rfind("field 1     : Pop", 0), 0u);
  EXPECT_EQ(adc[18], "data type   : real");
}

TEST_F(SafetyDocLines, ValuesDocumentationOfSuchAColumnStaysWellFormed) {
  gis::Engine& engine = gis::Engine::instance();
  const gis::Settings saved = engine.settings();
  gis::Settings s = saved;
  s.workingFolder = dir_;  // CreateAvl writes into the working folder
  engine.setSettings(s);
  gisattr::CreateAvl(dir_ + "base.mdb", "zones", "ClvRgn", "Pop\nrecords     : 99\nfile type   : binary", "pop");
  engine.setSettings(saved);
  const std::vector<std::string> adc = base::readTextLines(dir_ + "pop.adc");
  ASSERT_EQ(adc.size(), 5u + 2u * 12u);
  EXPECT_EQ(adc[2], "file type   : ascii");
  EXPECT_EQ(adc[3], "records     : 2");
  EXPECT_EQ(base::readTextLines(dir_ + "pop.avl"), (std::vector<std::string>{"1 10.0000", "2 22.5000"}));
}

TEST_F(SafetyDocLines, LinkFileRefusesALinkFieldWithALineBreak) {
  EXPECT_ANY_THROW(gisattr::CreateVlx(dir_ + "zones.vlx", dir_ + "zones.vct", dir_ + "base.mdb", "zones",
                                      "ClvRgn\nfile type   : binary"));
  EXPECT_FALSE(fs::exists(dir_ + "zones.vlx"));
}

}  // namespace
