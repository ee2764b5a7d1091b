// libFuzzer target: the .ref reader and the PROJ string of whatever it accepted.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/gis/errors.hpp"
#include "platform/gis/refsys.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const gis::RefSystem r = gis::parseRefSystem(text, "fuzz.ref");
    gis::refSystemLines(r);
    gis::projString(r, "fuzz");
  } catch (const gis::FormatError&) {
  }
  gis::canonicalRefName(text);
  return 0;
}
