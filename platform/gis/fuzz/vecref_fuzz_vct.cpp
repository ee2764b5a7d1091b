// libFuzzer target: the .vct reader must refuse any bytes with FormatError, never crash, hang or
// allocate beyond what the bytes can hold.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/gis/errors.hpp"
#include "platform/gis/vector.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    gis::parseVectorData(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.vct");
  } catch (const gis::FormatError&) {
  }
  return 0;
}
