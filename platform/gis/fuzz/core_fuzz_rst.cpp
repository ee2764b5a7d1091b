// libFuzzer target: the .rst cell reader. The first three bytes choose the type, the file type
// and the size; the rest is the data file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/gis/errors.hpp"
#include "platform/gis/raster.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  gis::RasterDoc doc;
  doc.dataType = static_cast<gis::DataType>(data[0] % 4);
  doc.ascii = (data[0] & 4) != 0 && doc.dataType != gis::DataType::Rgb24;
  doc.frame.cols = 1 + data[1] % 64;
  doc.frame.rows = 1 + data[2] % 64;
  doc.frame.maxX = doc.frame.cols;
  doc.frame.maxY = doc.frame.rows;
  try {
    gis::Raster r = gis::parseRaster(doc, std::string_view(reinterpret_cast<const char*>(data + 3), size - 3), "fuzz.rst");
    if (r.cells.size() != doc.frame.cellCount()) __builtin_trap();
  } catch (const gis::FormatError&) {
  }
  return 0;
}
