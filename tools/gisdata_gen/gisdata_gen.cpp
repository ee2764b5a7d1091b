// gisdata_gen <georef folder> <symbols folder>
// Writes the shipped .ref files (latlong, plane, the 120 UTM zones on WGS 84) and the shipped .smp
// palettes. Run it after changing their definitions and commit what it writes:
//   build/bin/gisdata_gen platform/gis/georef platform/gis/symbols
#include <exception>
#include <filesystem>
#include <iostream>

#include "platform/gis/palette.hpp"
#include "platform/gis/refsys.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: gisdata_gen <georef folder> <symbols folder>\n";
    return 2;
  }
  try {
    const std::filesystem::path georef = argv[1], symbols = argv[2];
    std::filesystem::create_directories(georef);
    std::filesystem::create_directories(symbols);
    for (const std::string& name : gis::shippedRefNames())
      gis::writeRefSystem(georef / (name + ".ref"), *gis::builtinRefSystem(name));
    for (const std::string& name : gis::shippedPaletteNames())
      gis::writePalette(symbols / (name + ".smp"), *gis::shippedPalette(name));
  } catch (const std::exception& e) {
    std::cerr << "gisdata_gen: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
