#pragma once
// Spreads independent blocks of work (rows, tiles) over the machine's cores. The modules of this
// family are called synchronously; the threads live only for the duration of one call.
#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace gis::surface {

// Calls fn(i) for every i in [0, count), from up to hardware_concurrency threads, blocks handed
// out in order. The first exception thrown by fn is rethrown after all threads stop.
template <class Fn>
void parallelFor(long long count, Fn&& fn) {
  if (count <= 0) return;
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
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
