#pragma once
// The small run of a benchmark: with SUITE_BENCH_SMOKE set (the test of the label "bench" sets
// it), the sizes that no argument of the benchmark sets become small, so that the run shows in
// seconds that the benchmark still works. Its times mean nothing.
#include <cstdlib>

namespace bench {

inline bool smoke() {
  const char* s = std::getenv("SUITE_BENCH_SMOKE");
  return s && *s && *s != '0';
}

// `full` in a measuring run, `small` in the small run.
template <class T>
T sized(T full, T small) {
  return smoke() ? small : full;
}

}  // namespace bench
