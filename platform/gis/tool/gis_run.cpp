// gis-run: runs one module of the engine against a working folder, or prints a documentation field.
//   gis-run [--workdir DIR] MODULE 'PARAM*LINE'
//   gis-run --doc FILE CODE [INDEX]     (INDEX: the line, from 1, of codes 17, 18, 29, 31, 33, 35)
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include "platform/base/numtext.hpp"
#include "platform/gis/engine.hpp"

namespace {

// A code or index of --doc: a whole number, or the run ends saying what was given.
int number(const char* what, const char* text) {
  auto n = base::parseWhole(text);
  if (!n || *n < 0 || *n > 1000000) throw std::runtime_error(std::string("the ") + what + " must be a number, not '" + text + "'");
  return int(*n);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    std::string workdir;
    int i = 1;
    if (i + 1 < argc && std::string(argv[i]) == "--workdir") {
      workdir = argv[i + 1];
      i += 2;
    }
    auto& engine = gis::Engine::instance();
    if (!workdir.empty()) {
      auto s = engine.settings();
      s.workingFolder = workdir.back() == '/' ? workdir : workdir + "/";
      engine.setSettings(s);
    }
    if (i + 2 < argc && i + 4 >= argc && std::string(argv[i]) == "--doc") {
      std::string file = argv[i + 1];
      int code = number("code", argv[i + 2]);
      int index = i + 3 < argc ? number("index", argv[i + 3]) : 0;
      bool vector = file.size() > 4 && (file.ends_with(".vct") || file.ends_with(".vdc"));
      std::printf("%s\n", (vector ? engine.ReadVectorDocField(file, code, index)
                                  : engine.ReadRasterDocField(file, code, index)).c_str());
      return 0;
    }
    if (i + 2 != argc) {
      std::fprintf(stderr,
                   "usage: gis-run [--workdir DIR] MODULE 'PARAM*LINE'\n"
                   "       gis-run --doc FILE CODE [INDEX]\n");
      return 2;
    }
    engine.RunModule(argv[i], argv[i + 1]);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gis-run: %s\n", e.what());
    return 1;
  }
}
