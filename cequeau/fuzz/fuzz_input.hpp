#pragma once
// The input of a CEQUEAU fuzz target as files of a folder of this process's own, and an
// interaction that answers every box as a user pressing OK would, with no window.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/ui/ui.hpp"

namespace cequeaufuzz {

namespace fs = std::filesystem;

inline const fs::path& folder() {
  static const fs::path dir = [] {
    fs::path p = fs::temp_directory_path() / ("cequeau-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
  }();
  return dir;
}

inline fs::path write(const std::string& name, std::string_view bytes) {
  fs::path file = folder() / name;
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
  return file;
}

inline std::string_view view(const std::uint8_t* data, std::size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

class Silent : public ui::Interaction {
 public:
  ui::Answer show(const ui::Box& box) override { return ui::closedAnswer(box.buttons); }
  std::string browseFolder(const std::string&, const std::string&) override { return {}; }
  std::string openFile(const ui::FileDialog&) override { return {}; }
  std::string saveFile(const ui::FileDialog&) override { return {}; }
  std::string pickFile(const ui::PickRequest&) override { return {}; }
  bool openDocument(const std::string&) override { return false; }
};

}  // namespace cequeaufuzz
