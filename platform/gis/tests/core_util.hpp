#pragma once
// Temporary folders and byte helpers of the engine core tests.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/gis/engine.hpp"

namespace coretest {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("gis_core_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  std::string folder() const { return path_.string() + "/"; }

 private:
  fs::path path_;
};

inline std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void spit(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// Points the engine at a working folder (and resource folders) for one test, and restores the
// settings it had afterwards.
class EngineFolders {
 public:
  explicit EngineFolders(const std::string& work, std::vector<std::string> resources = {})
      : saved_(gis::Engine::instance().settings()) {
    gis::Settings s = saved_;
    s.workingFolder = work;
    s.resourceFolders = std::move(resources);
    gis::Engine::instance().setSettings(s);
  }
  ~EngineFolders() { gis::Engine::instance().setSettings(saved_); }

 private:
  gis::Settings saved_;
};

}  // namespace coretest
