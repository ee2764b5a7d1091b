/*
 * Resolves what a form's edit shows to a file: the picker's own result while the edit still shows
 * its name, otherwise the shown name tried under each offered extension, returning the first one
 * PthFNmExt finds.
 */
#include "tabletools/typed_name.hpp"

#include <QString>

#include <filesystem>

#include "gisattr/gisattr.hpp"
#include "platform/base/files.hpp"
#include "platform/gis/engine.hpp"

namespace tabletools {

namespace fs = std::filesystem;

std::string typedFile(const std::string& shown, const std::string& picked, const std::vector<std::string>& exts) {
  if (shown.empty()) return {};
  if (!picked.empty()) {
    const fs::path p(base::normalizeSeparators(picked));
    if (p.stem().string() == shown || p.filename().string() == shown) return picked;
  }
  std::string name = base::normalizeSeparators(shown);
  // A relative name with a folder part is anchored in the working folder, e.g. "sub/dem" becomes
  // the working folder plus "sub/dem"; a bare name is left for PthFNmExt to look up.
  if (name.find('/') != std::string::npos && !fs::path(name).is_absolute())
    name = gis::Engine::instance().GetWorkingFolder() + name;
  // The name's own extension first, when it is one the picker offers.
  const std::string own = fs::path(name).extension().string();
  std::vector<std::string> order;
  for (const std::string& e : exts)
    if (!own.empty() && QString::fromStdString(e).compare(QString::fromStdString(own), Qt::CaseInsensitive) == 0)
      order.push_back(e);
  for (const std::string& e : exts)
    if (order.empty() || e != order.front()) order.push_back(e);
  for (const std::string& e : order) {
    // Each attempt starts from the unchanged name, because PthFNmExt gets its own copy to fill in
    // and return.
    std::string file = name, folder, bare, ext = e;
    if (gisattr::PthFNmExt(file, folder, bare, ext)) return file;
  }
  return {};
}

}  // namespace tabletools
