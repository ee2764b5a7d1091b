#pragma once
// The layers of the demo basin that the CEQUEAU link form asks for: land cover in the model's four
// classes, the rivers as lines, and two hydrometric stations beside them.
#include <filesystem>

namespace demo {

// Reads dem.rst of `dir` and writes ocupacion.rst, rios.vct and hidrometricas.vct beside it.
void writeCequeauLayers(const std::filesystem::path& dir);

}  // namespace demo
