// libFuzzer target: the .rdc reader (labels, numbers, legend) and a rewrite of one line.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/gis/doclines.hpp"
#include "platform/gis/errors.hpp"
#include "platform/gis/raster.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    gis::parseRasterDoc(text, "fuzz.rdc");
  } catch (const gis::FormatError&) {
  }
  gis::DocLines lines = gis::DocLines::parse(text, "fuzz.rdc");
  if (std::size_t i = lines.find("max. X"); i != gis::DocLines::npos) lines.setValue(i, "1");
  (void)lines.bytes();
  return 0;
}
