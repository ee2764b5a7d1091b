#pragma once
// Whole folders compared file by file: every file name and every byte, and each file's identity on
// disk. Header-only and free of GoogleTest, so any test may include it.
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/base/testing/tempdir.hpp"

namespace testsupport {

// Every file of a folder (its subfolders left out) by name, with its bytes.
inline std::map<std::string, std::string> folderBytes(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.is_regular_file()) files[e.path().filename().string()] = readAll(e.path());
  return files;
}

// Every file of a folder (its subfolders left out) by name, with what tells it from a file of the
// same bytes written in its place: "inode <i>, modified <seconds>.<nanoseconds>". A file written
// again, even with the very bytes it had, or replaced under its name, shows here.
inline std::map<std::string, std::string> folderIdentities(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(folder)) {
    struct stat st {};
    if (!e.is_regular_file() || ::stat(e.path().c_str(), &st) != 0) continue;
    files[e.path().filename().string()] = "inode " + std::to_string(st.st_ino) + ", modified " +
                                          std::to_string(st.st_mtim.tv_sec) + "." +
                                          std::to_string(st.st_mtim.tv_nsec);
  }
  return files;
}

// What tells two folder contents apart, one line a file ("only in the first: x", "only in the
// second: x", "bytes differ: x (n and m bytes, first difference at k)"); empty when they are the
// same. Files named in `skip` are left to the caller (say a database whose bytes may differ while
// its tables hold the same rows).
inline std::vector<std::string> folderDifferences(const std::map<std::string, std::string>& first,
                                                  const std::map<std::string, std::string>& second,
                                                  const std::vector<std::string>& skip = {}) {
  auto skipped = [&](const std::string& name) {
    for (const std::string& s : skip)
      if (s == name) return true;
    return false;
  };
  std::vector<std::string> out;
  for (const auto& [name, bytes] : first) {
    if (skipped(name)) continue;
    auto it = second.find(name);
    if (it == second.end()) {
      out.push_back("only in the first: " + name);
    } else if (it->second != bytes) {
      std::size_t at = 0;
      while (at < bytes.size() && at < it->second.size() && bytes[at] == it->second[at]) ++at;
      out.push_back("bytes differ: " + name + " (" + std::to_string(bytes.size()) + " and " +
                    std::to_string(it->second.size()) + " bytes, first difference at " + std::to_string(at) + ")");
    }
  }
  for (const auto& [name, bytes] : second)
    if (!skipped(name) && !first.count(name)) out.push_back("only in the second: " + name);
  return out;
}

// Puts a folder back as `files` (folderBytes) held it: what was made since is removed, subfolders
// too, and each file of `files` is written again with its bytes.
inline void restoreFolder(const fs::path& folder, const std::map<std::string, std::string>& files) {
  for (const auto& e : fs::directory_iterator(folder))
    if (!files.count(e.path().filename().string())) fs::remove_all(e.path());
  for (const auto& [name, bytes] : files) writeAll(folder / name, bytes);
}

}  // namespace testsupport
