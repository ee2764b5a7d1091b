// libFuzzer target: the documentation of a values file (.adc), every field read by its code as the
// forms read it.
#include "platform/gis/fuzz/fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::writeInput("valores.adc", data, size);
  auto& e = gis::Engine::instance();
  for (int code = 0; code <= 40; ++code)
    for (int index : {0, 1, 2}) {
      try {
        (void)e.ReadRasterDocField("valores.avl", code, index);
      } catch (const std::runtime_error&) {  // FormatError and ModuleError: refusals
      }
    }
  return 0;
}
