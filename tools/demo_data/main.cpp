// demo_data DIR: writes the demo working folder into DIR.
#include <cstdio>
#include <exception>

#include "tools/demo_data/demo_data.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: demo_data DIR\n");
    return 2;
  }
  try {
    demo::writeDemoFolder(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "demo_data: %s\n", e.what());
    return 1;
  }
  return 0;
}
