#pragma once
// The demo's municipalities: 30 polygons over the demo frame with their cases of a disease, deaths
// and population by age group, as four collections on one vector (municipios, casos, defunciones,
// poblacion).
#include <filesystem>

#include "platform/gis/raster.hpp"

namespace demo {

inline constexpr int kMunicipalityColumns = 6, kMunicipalityRows = 5;
inline constexpr const char* kAgeGroups[] = {"E00_14", "E15_29", "E30_44", "E45_59", "E60_74", "E75_mas"};

void writeMunicipalities(const std::filesystem::path& dir, const gis::Frame& frame);

}  // namespace demo
