// A Schema.ini beside a text file is read with it. A column number in it sets how many columns the
// table has, so a number no table can hold ("Col2000000000") must be refused with a message, not
// make the reader build two thousand million column names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/db/database.hpp"
#include "platform/db/sources/table_source.hpp"

namespace {

namespace fs = std::filesystem;

class SafetySchemaIni : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir_ = fs::temp_directory_path() /
           ("platform_db_safety_ini_" + std::to_string(::getpid()) + "_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(dir_);
    std::ofstream(dir_ / "datos.csv") << "a,b\n1,2\n";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void schema(const std::string& colLine) {
    std::ofstream(dir_ / "Schema.ini") << "[datos.csv]\nFormat=CSVDelimited\nColNameHeader=True\n" << colLine << "\n";
  }
  fs::path dir_;
};

TEST_F(SafetySchemaIni, ColumnNumbersBeyondWhatATableHoldsAreRefused) {
  for (const char* line : {"Col2000000000=x Text", "Col99999999999999999999=x Text", "Col2001=x Text"}) {
    schema(line);
    EXPECT_THROW(db::openSource(dir_ / "datos.csv", ".csv"), db::Error) << line;
  }
}

TEST_F(SafetySchemaIni, ColumnNumbersWithinTheTableStillName) {
  schema("Col2=Valor Long");
  db::Database d = db::openSource(dir_ / "datos.csv", ".csv");
  auto cols = d.columns("datos#csv");
  ASSERT_EQ(cols.size(), 2u);
  EXPECT_EQ(cols[1].name, "Valor");
  EXPECT_EQ(cols[1].typeWord, "integer");
}

}  // namespace
