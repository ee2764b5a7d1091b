#pragma once
// A temporary working folder for module runs through the engine, with helpers to write input
// rasters and to read outputs back both through our reader and through GDAL (the oracle).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/gis/engine.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/testing/module_run.hpp"

namespace algebra_test {

namespace fs = std::filesystem;

gis::Frame gridFrame(int cols, int rows, double minX = 0, double cell = 10, double minY = 0,
                     const std::string& units = "m");

// Cells of a raster as GDAL reads them (band 1 as 4-byte reals); fails the test when GDAL
// cannot open it.
std::vector<float> gdalCells(const fs::path& rst, int* cols = nullptr, int* rows = nullptr,
                             double geoTransform[6] = nullptr);

class RunTest : public gistest::ModuleRun {
 protected:
  fs::path path(const std::string& name) const { return dir_ / name; }
  void put(const std::string& name, const gis::Frame& f, const std::vector<float>& cells,
           gis::DataType type = gis::DataType::Real);
  // Runs and expects a ModuleError whose message holds every one of the texts.
  void runFails(const std::string& module, const std::string& line,
                std::initializer_list<std::string> texts);
  // Reads an output with our reader and checks that GDAL reads the same cells.
  gis::Raster get(const std::string& name);
  std::vector<std::string> lines(const std::string& name) const;
};

}  // namespace algebra_test
