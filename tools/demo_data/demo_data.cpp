#include "tools/demo_data/demo_data.hpp"

#include <stdexcept>

namespace demo {

void writeDemoFolder(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  throw std::runtime_error("demo_data: not written yet");
}

}  // namespace demo
