#include "hydrocycle/names.hpp"

#include <stdexcept>

namespace hydrocycle {

std::string fileNameProblem(std::string_view name) {
  if (name.empty()) return "the name is empty";
  if (name.find('*') != std::string_view::npos) return "a name cannot hold \"*\"";
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
    return "a name cannot hold a folder separator";
  if (name.find("..") != std::string_view::npos) return "a name cannot hold \"..\"";
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f) return "a name cannot hold control characters";
  return {};
}

void requireFileName(std::string_view name, std::string_view role) {
  std::string problem = fileNameProblem(name);
  if (!problem.empty())
    throw std::runtime_error(std::string(role) + " '" + std::string(name) + "': " + problem);
}

}  // namespace hydrocycle
