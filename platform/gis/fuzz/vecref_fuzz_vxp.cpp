// libFuzzer target: the vector export (.vxp) reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gis/errors.hpp"
#include "platform/gis/vxp.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') lines.emplace_back();
    else lines.back().push_back(char(data[i]));
  }
  try {
    gis::parseVxp(lines, "fuzz.vxp");
  } catch (const gis::FormatError&) {
  }
  return 0;
}
