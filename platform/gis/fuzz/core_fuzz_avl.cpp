// libFuzzer target: the .avl reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/gis/errors.hpp"
#include "platform/gis/values.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    gis::parseValues(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.avl");
  } catch (const gis::FormatError&) {
  }
  return 0;
}
