#include "terrain/typed_number.hpp"

#include "platform/base/numtext.hpp"

namespace terrain {

std::string ambiguousTyped(const std::string& field, const std::string& text) {
  const std::string problem = base::typedProblem(text);
  if (problem.empty()) return {};
  return field + " \"" + text + "\" " + problem;
}

}  // namespace terrain
