#include "gisattr/names.hpp"

#include <stdexcept>

#include "platform/base/files.hpp"

namespace gisattr {

std::string fileNameProblem(std::string_view name) {
  if (name.empty()) return "el nombre está vacío";
  if (name.find('*') != std::string_view::npos) return "un nombre no puede contener \"*\"";
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
    return "un nombre no puede contener un separador de carpetas";
  if (name.find("..") != std::string_view::npos) return "un nombre no puede contener \"..\"";
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f) return "un nombre no puede contener caracteres de control";
  return {};
}

std::string withoutMdbExtension(std::string_view typed) {
  constexpr std::string_view ext = ".mdb";
  if (typed.size() >= ext.size() && base::equalsNoCase(typed.substr(typed.size() - ext.size()), ext))
    typed.remove_suffix(ext.size());
  return std::string(typed);
}

void requireFileName(std::string_view name, std::string_view role) {
  std::string problem = fileNameProblem(name);
  if (!problem.empty())
    throw std::runtime_error(std::string(role) + " '" + std::string(name) + "': " + problem);
}

}  // namespace gisattr
