// libFuzzer target: resultgraph's results table, whose first five lines become the headers of the
// graphics files written beside it.
#include <exception>

#include "cequeau/resultgraph/graphic_headers.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static cequeaufuzz::Silent silent;
  static ui::InteractionScope use(silent);
  std::string_view in = cequeaufuzz::view(data, size);
  // The first byte picks the separator the user chose.
  const char* separators[] = {",", ";", " ", "\t"};
  const std::string sep = in.empty() ? "," : separators[static_cast<unsigned char>(in[0]) % 4];
  const auto csv = cequeaufuzz::write("resultados.csv", in.empty() ? in : in.substr(1));
  try {
    resultgraph::writeGraphicHeaders(csv.string(), sep);
  } catch (const std::exception&) {
  }
  return 0;
}
