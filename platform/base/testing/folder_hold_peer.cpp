// Another program for the tests of folder holds (platform/base/tests/folder_hold_test.cpp):
//   folder_hold_peer try FOLDER    exits 0 when it could hold the folder at once, 3 when not
//   folder_hold_peer hold FOLDER   holds the folder (waiting as long as it takes), prints "held",
//                                  and lets it go when its standard input ends or gives a line
// A folder that cannot be held at all: prints "refused: " and the message, exits 4.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/base/folder_hold.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: folder_hold_peer try|hold FOLDER\n");
    return 2;
  }
  const std::string mode = argv[1];
  ::alarm(120);  // a test that went wrong never leaves this program behind
  try {
    if (mode == "try") return base::FolderHold(argv[2], base::FolderHold::Wait::No).holding() ? 0 : 3;
    if (mode != "hold") return 2;
    base::FolderHold hold(argv[2]);
    std::printf("%s\n", hold.holding() ? "held" : "not held");
    std::fflush(stdout);
    char c;
    while (::read(0, &c, 1) == 1 && c != '\n') {
    }
    return 0;
  } catch (const base::FolderHoldError& e) {
    std::printf("refused: %s\n", e.what());
    std::fflush(stdout);
    return 4;
  }
}
