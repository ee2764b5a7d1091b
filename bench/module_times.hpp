#pragma once
// Time per module name over one bench case. The registry's functions are wrapped once, so every
// run through the engine (whoever calls it) is counted without any change to the engine.
#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/gis/module.hpp"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

struct ModuleTimes {
  std::map<std::string, std::pair<double, int>> byName;
  double total() const {
    double t = 0;
    for (const auto& [name, v] : byName) t += v.first;
    return t;
  }
};

// The case being timed (null between cases).
inline ModuleTimes*& currentTimes() {
  static ModuleTimes* current = nullptr;
  return current;
}

inline void wrapModules(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const gis::ModuleFunction* fn = gis::findModule(name);
    if (!fn || !*fn) continue;
    gis::ModuleFunction inner = *fn;
    gis::replaceModule(name, [inner, label = std::string(name)](gis::ModuleContext& ctx) {
      const auto t0 = Clock::now();
      inner(ctx);
      if (ModuleTimes* current = currentTimes()) {
        auto& slot = current->byName[label];
        slot.first += since(t0);
        ++slot.second;
      }
    });
  }
}

// The case's wall time, then each module's time and runs, longest first, and the time outside.
inline void report(const char* name, double wall, const ModuleTimes& t) {
  std::printf("\n== %s: %.2f s\n", name, wall);
  std::vector<std::pair<std::string, std::pair<double, int>>> rows(t.byName.begin(), t.byName.end());
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second.first > b.second.first; });
  for (const auto& [module, v] : rows)
    std::printf("   %-10s %4d runs %8.3f s  (%4.1f%%)  %.3f s a run\n", module.c_str(), v.second, v.first,
                100 * v.first / wall, v.first / v.second);
  std::printf("   %-10s           %8.3f s  (%4.1f%%)\n", "(other)", wall - t.total(), 100 * (wall - t.total()) / wall);
  std::fflush(stdout);
}

}  // namespace bench
