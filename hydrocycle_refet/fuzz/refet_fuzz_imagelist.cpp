// libFuzzer target: the image lists of hydrocycle2's runoff form, read from a raster group
// (.rgf) directly and through the series files (.tsf, .ts) whose group lies beside them.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "hydrocycle_refet/series.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace fs = std::filesystem;
  static const fs::path dir = [] {
    fs::path p = fs::temp_directory_path() / ("refet-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
  }();
  auto write = [&](const char* name) {
    std::ofstream(dir / name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
  };
  write("serie.rgf");
  write("serie.tsf");
  write("serie.ts");
  for (const char* name : {"serie.rgf", "serie.tsf", "serie.ts", "serie"}) {
    try {
      (void)refet::readImageList((dir / name).string());
    } catch (const std::exception&) {
    }
  }
  return 0;
}
