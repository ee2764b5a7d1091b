// File-name completion (PthFNmExt) and the documentation-name rule (Idc).
#include <filesystem>
#include <system_error>

#include "gisattr/gisattr.hpp"
#include "platform/base/files.hpp"
#include "platform/gis/engine.hpp"

namespace gisattr {
namespace {

namespace fs = std::filesystem;

// The file as it is on disk when `path` names a plain file (found as written or, failing that,
// without case as the engine finds names); nothing for a folder or a missing file.
std::optional<fs::path> existingFile(const std::string& path) {
  std::optional<fs::path> found = base::resolveExisting(path);
  std::error_code ec;
  if (!found || !fs::is_regular_file(*found, ec)) return std::nullopt;
  return found;
}

// Takes the on-disk spelling of a found file into the four parts, keeping
// fileName == folder + bareName + ext.
void adoptSpelling(const fs::path& found, std::string& fileName, std::string& folder,
                   std::string& bareName, std::string& ext) {
  std::string onDisk = found.filename().string();
  std::string parent = found.parent_path().string();
  if (!parent.empty() && parent.back() != '/') parent += '/';
  folder = parent;
  // The extension keeps its length; only the spelling of its letters can differ.
  if (!ext.empty() && onDisk.size() >= ext.size()) {
    bareName = onDisk.substr(0, onDisk.size() - ext.size());
    ext = onDisk.substr(onDisk.size() - ext.size());
  } else {
    bareName = onDisk;
  }
  fileName = folder + bareName + ext;
}

}  // namespace

bool PthFNmExt(std::string& fileName, std::string& folder, std::string& bareName, std::string& ext) {
  if (fileName.empty()) return false;

  // "\" never belongs to a name here: both separators mean a folder, and "/" is what Linux opens.
  const std::string name = base::normalizeSeparators(fileName);
  const std::size_t slash = name.rfind('/');
  const std::string path = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
  const std::string base = name.substr(path.size());

  // Only a dot of the base starts an extension; a dot in a folder name does not.
  const std::size_t dot = base.rfind('.');
  if (ext.empty() && dot != std::string::npos) ext = base.substr(dot);
  bareName = dot == std::string::npos ? base : base.substr(0, dot);
  folder = path;
  fileName = folder + bareName + ext;

  if (!folder.empty()) {
    auto found = existingFile(fileName);
    if (found) adoptSpelling(*found, fileName, folder, bareName, ext);
    return found.has_value();
  }

  // A bare name: the folders are asked of the GIS on every call, never remembered.
  const gis::Engine& engine = gis::Engine::instance();
  std::vector<std::string> folders;
  folders.push_back(engine.GetGeorefFolder());
  folders.push_back(engine.GetWorkingFolder());
  const int n = engine.GetResourceFolderCount();
  for (int i = 1; i <= n; ++i) folders.push_back(engine.GetResourceFolder(i));

  const std::string wanted = bareName + ext;
  for (const std::string& candidate : folders) {
    if (candidate.empty()) continue;  // an unset folder must not mean the current directory
    std::string where = base::normalizeSeparators(candidate);
    if (where.back() != '/') where += '/';
    if (auto found = existingFile(where + wanted)) {
      folder = where;
      fileName = folder + wanted;
      adoptSpelling(*found, fileName, folder, bareName, ext);
      return true;
    }
  }
  folder = base::normalizeSeparators(engine.GetWorkingFolder());
  if (!folder.empty() && folder.back() != '/') folder += '/';
  fileName = folder + bareName + ext;
  return false;
}

std::string Idc(const std::string& fileName) {
  if (fileName.size() < 2) return "dc";
  return fileName.substr(0, fileName.size() - 2) + "dc";
}

}  // namespace gisattr
