// The test program's own entry point: defined here so that no other main() reachable through the
// engine's library is linked in its place.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
