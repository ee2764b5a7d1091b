// libFuzzer target: cequeauparams' inputs, the 43-line parameter CSV (loaded by line number) and a
// parameter file's first lines (.Pah import), and the numbers read from their texts.
#include <exception>
#include <vector>

#include "cequeau/cequeauparams/parameters.hpp"
#include "fuzz_input.hpp"
#include "platform/base/files.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in = cequeaufuzz::view(data, size);
  const auto csv = cequeaufuzz::write("parametros.csv", in);
  cequeauparams::Values v = cequeauparams::csvValues(base::readTextLines(csv));
  for (const auto& [name, text] : v) {
    (void)cequeauparams::parameterNumber(text);
    (void)cequeauparams::xlaDegrees(text);
  }
  (void)cequeauparams::csvLines(v);
  try {
    cequeauparams::Values p = cequeauparams::importPah(cequeaufuzz::write("cuenca.Pah", in).string());
    (void)cequeauparams::csvLines(p);
  } catch (const std::exception&) {
  }
  return 0;
}
