#pragma once
// The demo working folder: a synthetic valley DEM, its three sub-basins as a zone raster and a
// raster group, and a collection of climate stations with monthly precipitation and temperature.
#include <filesystem>

namespace demo {

// Writes every demo file into `folder` (created when missing; existing demo files are replaced).
// Throws on any failure (file, database or GIS module).
void writeDemoFolder(const std::filesystem::path& folder);

}  // namespace demo
