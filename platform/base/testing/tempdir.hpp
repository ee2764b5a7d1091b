#pragma once
// Test support shared by every test program: a private temporary folder removed afterwards, and
// whole-file bytes in and out. Header-only and free of GoogleTest, so any test may include it.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace testsupport {

namespace fs = std::filesystem;

// A new, empty folder under the system's temporary folder, removed with everything in it when the
// object goes. Random names keep parallel test programs (ctest -j) apart.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "suite_test_") {
    std::random_device rd;
    path_ = fs::temp_directory_path() / (prefix + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  // The folder with a trailing "/", as the engine's folder settings are written.
  std::string folder() const { return path_.string() + "/"; }
  // Writes a small file at a path relative to the folder, making its folders.
  void touch(const std::string& rel, const std::string& content = "x") const {
    fs::create_directories((path_ / rel).parent_path());
    std::ofstream(path_ / rel, std::ios::binary) << content;
  }

 private:
  fs::path path_;
};

// The bytes of a file ("" when it cannot be read: the test's own assertions say what was expected).
inline std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file with the bytes.
inline void writeAll(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

}  // namespace testsupport
