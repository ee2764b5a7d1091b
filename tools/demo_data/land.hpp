#pragma once
// The demo's land cover (classes 1 to 5) and soil type (classes 1 to 3) on the DEM's frame, every
// cell classed; the soil type also as polygons. They feed the runoff-coefficient map of hydrocycle.
#include <filesystem>
#include <vector>

#include "platform/gis/raster.hpp"

namespace demo {

// Writes cobertura.rst, tiposuelo.rst and tiposuelo.vct into `dir` (the GIS working folder).
void writeLandLayers(const std::filesystem::path& dir, const gis::Frame& frame, const std::vector<float>& dem);

}  // namespace demo
