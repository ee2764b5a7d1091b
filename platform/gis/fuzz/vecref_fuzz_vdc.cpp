// libFuzzer target: the .vdc reader, and the writer's lines for whatever it accepted.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/gis/errors.hpp"
#include "platform/gis/vector.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const gis::VectorDoc doc =
        gis::parseVectorDoc(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.vdc");
    gis::vectorDocLines(doc);
  } catch (const gis::FormatError&) {
  }
  return 0;
}
