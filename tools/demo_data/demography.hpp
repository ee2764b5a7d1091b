#pragma once
// The demo's demographic data for the demographic form: per municipality five censuses ten years
// apart (growing, shrinking and levelling towns), the population by social class and the water
// available (collection "datosdemograficos"), the localities with their inhabitants (collection
// "localidades", points), and the annual mean temperature and precipitation on the DEM's grid.
#include <filesystem>
#include <vector>

#include "platform/gis/raster.hpp"

namespace demo {

// Needs the DEM, the municipalities and their population by age group written first.
void writeDemography(const std::filesystem::path& dir, const gis::Frame& frame, const std::vector<float>& dem);

}  // namespace demo
