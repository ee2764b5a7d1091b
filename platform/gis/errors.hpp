#pragma once
#include <stdexcept>
#include <string>

namespace gis {

// A file that cannot be read or written as its format says (names the file and what was wrong).
struct FormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A module run that failed: "<Module>: parameter <n> (<role>) '<text>': <problem>" or "<Module>: <problem>".
struct ModuleError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace gis
