#pragma once
// Palettes of the GIS (.smp): 256 colours, index 0 for `display min`, index 255 for `display max`.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gis {

namespace fs = std::filesystem;

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

struct Palette {
  std::array<Rgb, 256> colours{};  // missing entries of a short file stay black
};

// Reads a .smp: the 18-byte header is skipped, up to 256 triplets follow. A file shorter than 21
// bytes (no colour at all) is refused with FormatError naming it.
Palette readPalette(const fs::path& smp);
Palette parsePalette(std::string_view bytes, const std::string& name);

// The 786 bytes of a .smp with the header GDAL writes ("[Idrisi]", 1, 11, 8, 18, 255, 0, 255).
std::string paletteBytes(const Palette& palette);
void writePalette(const fs::path& smp, const Palette& palette);

// The colour of a value: display min takes the first colour, display max the last, linearly
// between them and clamped outside. A byte raster shown 0..255 maps value = index.
Rgb paletteColour(const Palette& palette, double value, double displayMin, double displayMax);

// The palettes the project ships in platform/gis/symbols (our own colours), by file base name.
std::vector<std::string> shippedPaletteNames();
// A shipped palette by name, case-insensitive, with or without ".smp"; nullopt for other names.
std::optional<Palette> shippedPalette(std::string_view name);

// The .smp of a name (bare or with ".smp", matched case-insensitively) in the first folder that has
// it; nullopt when none does.
std::optional<fs::path> findPaletteFile(std::string_view name, const std::vector<fs::path>& folders);

}  // namespace gis
