#pragma once
// Spreads independent blocks of work (rows, tiles) over the machine's cores. The modules of this
// family are called synchronously; the threads live only for the duration of one call.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace gis::surface {

// Threads to use: the machine's cores, or HYDRO_GIS_THREADS when set (benchmarks compare with
// single-threaded tools that way).
inline unsigned workerThreads() {
  static const unsigned n = [] {
    if (const char* env = std::getenv("HYDRO_GIS_THREADS"); env && std::atoi(env) > 0) return unsigned(std::atoi(env));
    return std::max(1u, std::thread::hardware_concurrency());
  }();
  return n;
}

// Calls fn(i) for every i in [0, count), from up to workerThreads() threads, blocks handed out in
// order. The first exception thrown by fn is rethrown after all threads stop.
template <class Fn>
void parallelFor(long long count, Fn&& fn) {
  if (count <= 0) return;
  unsigned threads = workerThreads();
  if (threads == 1 || count == 1) {
    for (long long i = 0; i < count; ++i) fn(i);
    return;
  }
  threads = unsigned(std::min<long long>(threads, count));
  std::atomic<long long> next{0};
  std::exception_ptr failure;
  std::mutex failureLock;
  auto worker = [&] {
    try {
      for (long long i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) fn(i);
    } catch (...) {
      std::lock_guard lock(failureLock);
      if (!failure) failure = std::current_exception();
      next.store(count);
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(threads - 1);
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  for (auto& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace gis::surface
