// Removal of the temporary files of a folder.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "gisattr/gisattr.hpp"
#include "platform/base/files.hpp"

namespace gisattr {

void DeleteTmp(const std::string& folder, const std::string& prefix) {
  namespace fs = std::filesystem;
  // An empty prefix would make the mask "*.*" and empty the whole folder.
  if (prefix.empty()) throw std::invalid_argument("DeleteTmp: no prefix given for the temporary files");
  if (folder.empty()) throw std::invalid_argument("DeleteTmp: no folder given");
  const fs::path dir(base::normalizeSeparators(folder));
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) throw std::runtime_error("the folder '" + folder + "' does not exist");

  // One listing, taken before anything is deleted; names are matched, never joined to a relative
  // path, so the current directory plays no part.
  const std::string ownMask = prefix + "*.*";
  for (const fs::path& file : base::listMatching(dir, "*")) {
    const std::string name = file.filename().string();
    if (name.empty() || name.front() == '.') continue;  // hidden files are not ours to clean
    if (!base::maskMatch(ownMask, name) && !base::maskMatch("idrtmp*.*", name)) continue;
    std::error_code rec;
    fs::remove(file, rec);  // in use or protected: passed over, as the cleanup always did
  }
}

}  // namespace gisattr
