/*
 * Splits a chosen or typed file path into a KeptPath, and turns a form's folder text into the
 * folder a run uses. pick lets the library's PthFNmExt complete and split the chosen name, assign
 * splits the path itself, and typedFolder trims final separators and puts relative text in the GIS
 * working folder.
 */
#include "cequeau/kept_path.hpp"

#include <filesystem>

#include "gisattr/gisattr.hpp"
#include "platform/base/files.hpp"
#include "platform/gis/engine.hpp"

namespace cequeau {

bool KeptPath::pick(int kind, const std::string& mask, const std::string& forcedExt) {
  std::string chosen = gis::Engine::instance().PickFile(kind, mask);
  if (chosen.empty()) return false;
  std::string f, n, e = forcedExt;
  gisattr::PthFNmExt(chosen, f, n, e);
  path = chosen;
  folder = f;
  name = n;
  ext = e;
  return true;
}

void KeptPath::assign(const std::string& fullPath) {
  path = fullPath;
  const std::size_t slash = fullPath.find_last_of("/\\");
  // For "C:\d\b.rst" this gives folder "C:\d\", name "b" and ext ".rst". The dot is searched only
  // in the part after the folder, so a dot in a folder name is ignored.
  folder = slash == std::string::npos ? std::string() : fullPath.substr(0, slash + 1);
  const std::string file = fullPath.substr(folder.size());
  const std::size_t dot = file.find_last_of('.');
  ext = dot == std::string::npos ? std::string() : file.substr(dot);
  name = dot == std::string::npos ? file : file.substr(0, dot);
}

std::string typedFolder(const std::string& text) {
  std::string folder = text;
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  const std::string typed = base::normalizeSeparators(folder);
  if (typed.find_first_not_of(" \t") != std::string::npos && !std::filesystem::path(typed).is_absolute())
    folder = gis::Engine::instance().GetWorkingFolder() + typed;
  return folder;
}

}  // namespace cequeau
