// Removal of the temporary files of a folder.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include "gisattr/cleanup.hpp"
#include "gisattr/gisattr.hpp"
#include "platform/base/files.hpp"
#include "platform/base/folder_hold.hpp"
#include "platform/gis/held_rasters.hpp"

namespace gisattr {

namespace {

// Holds `dir` for a cleanup. A cleanup whose wait the user gave up, or whose folder cannot be held,
// leaves the temporaries to the next cleanup: false, nothing may be removed.
bool holdForCleanup(std::optional<base::FolderHold>& hold, const std::filesystem::path& dir) {
  try {
    hold.emplace(dir);
    return true;
  } catch (const base::FolderWaitGivenUp&) {
    return false;
  } catch (const base::FolderHoldError&) {
    return false;
  }
}

}  // namespace

void DeleteTmp(const std::string& folder, const std::string& prefix) {
  namespace fs = std::filesystem;
  // An empty prefix would make the mask "*.*" and empty the whole folder.
  if (prefix.empty()) throw std::invalid_argument("DeleteTmp: no prefix given for the temporary files");
  if (folder.empty()) throw std::invalid_argument("DeleteTmp: no folder given");
  const fs::path dir(base::normalizeSeparators(folder));
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) throw std::runtime_error("the folder '" + folder + "' does not exist");
  // Never while another program's command runs in the folder: its temporaries have these names.
  std::optional<base::FolderHold> hold;
  if (!holdForCleanup(hold, dir)) return;

  // One listing, taken before anything is deleted; names are matched, never joined to a relative
  // path, so the current directory plays no part.
  const std::string ownMask = prefix + "*.*";
  // Those the engine holds in memory go without ever being written.
  gis::discardTemporaries(dir, ownMask);
  for (const fs::path& file : base::listMatching(dir, "*")) {
    const std::string name = file.filename().string();
    if (name.empty() || name.front() == '.') continue;  // hidden files are not ours to clean
    if (!base::maskMatch(ownMask, name) && !base::maskMatch("idrtmp*.*", name)) continue;
    std::error_code rec;
    fs::remove(file, rec);  // in use or protected: passed over, as the cleanup always did
  }
}

void DeleteTmpFiles(const std::string& folder) {
  std::optional<base::FolderHold> hold;  // one hold for the whole cleanup
  if (!holdForCleanup(hold, base::normalizeSeparators(folder))) return;
  // "~$~*.*" covers "~$~DtsTmp.mdb"; the library's cleanup also takes "idrtmp*.*".
  DeleteTmp(folder, "~$~");
  DeleteTmp(folder, "~&&");
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    const std::string name = entry.path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    // A Schema.ini is never ours (the suite writes none): it describes the user's text tables.
    if (base::maskMatch("*.id$", name)) {
      std::error_code rm;
      std::filesystem::remove(entry.path(), rm);  // a file in use is passed over
    }
  }
}

}  // namespace gisattr
