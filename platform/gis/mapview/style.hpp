#pragma once
// How a layer is drawn, from the palette or symbol-file name a command passes. The GIS's symbol
// files are not public, so the style is read from the name itself:
//   Pnt_C04UniformRed1    points, red, size 1          LineSldUniformBlue2   solid blue lines, width 2
//   PolyOutUniformBlack1  black polygon outlines       PolySldUniformBlue3   blue filled polygons
//   PolyUnipolarWred      polygons filled in graduated colours of the "UnipolarWred" palette
//   LineWdeQualW4         wide lines in "Qual" colours  Qual, Health...        graduated colours
//   UniWhite              one colour (white)
// Palettes are looked up by name without case: a .smp file of the given folders, then the
// palettes the engine ships, then the ramps the names describe (UnipolarW<colour>, Bipolar<XYZ>
// with letters B blue, K black, R red, G green, W white, Y yellow, P purple, O orange).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gis/palette.hpp"
#include "platform/gis/vector.hpp"

namespace gis {

struct VectorStyle {
  Rgb colour{0, 0, 0};     // uniform colour
  int size = 1;            // the name's digit: point size step, line or outline width
  bool fill = false;       // polygons filled (uniform colour or graduated), else outlined
  bool dashed = false;
  bool graduated = false;  // colours by value through `palette`
  Palette palette;
  std::string paletteName;  // as found ("Qual", "UnipolarWred"...)
  bool qualitative = false; // categories: whole codes 0..255 take their own palette entry
};

// A colour by its English word ("red", "Blue", "grey"...); nullopt for other words.
std::optional<Rgb> colourWord(std::string_view word);

// A palette by name (with or without ".smp"), searched as described above; nullopt when the name
// is none of those.
std::optional<Palette> findNamedPalette(std::string_view name, const std::vector<fs::path>& folders,
                                        std::string* foundName = nullptr);

// The palette of a raster. An empty name or "default" gives "Quant"; an unknown name gives "Quant"
// too, with a warning in `warning`.
Palette rasterPalette(std::string_view name, const std::vector<fs::path>& folders, std::string* chosenName,
                      std::string* warning);

// The default style of a kind of vector: dark red points, dark blue lines, black outlines.
VectorStyle defaultVectorStyle(ObjectType type);

// The style a symbol name describes for a vector of `type`. An empty name or "default" gives the
// default style; a name that cannot be read gives it too, with a warning in `warning`.
VectorStyle vectorStyle(std::string_view symbol, ObjectType type, const std::vector<fs::path>& folders,
                        std::string* warning);

}  // namespace gis
