#pragma once
// Scratch arrays of one element per cell, backed by huge pages where the system allows it.
//
// A raster of tens of millions of cells needs hundreds of megabytes of scratch; touching that
// memory for the first time in 4 KiB pages costs more than the algorithms themselves on virtual
// machines (about 0.8 s per 144 MB measured on the build machine, against 0.03 s with 2 MiB pages).
// Large blocks are therefore mapped directly and marked for transparent huge pages; small ones
// come from the ordinary heap.
#include <sys/mman.h>

#include <cstddef>
#include <new>
#include <vector>

namespace gis::hydro {

template <class T>
struct HugePageAllocator {
  using value_type = T;
  static constexpr std::size_t kThreshold = std::size_t(1) << 21;

  HugePageAllocator() = default;
  template <class U>
  HugePageAllocator(const HugePageAllocator<U>&) {}

  T* allocate(std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kThreshold) return static_cast<T*>(::operator new(bytes));
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    madvise(p, bytes, MADV_HUGEPAGE);  // advice only: ignored where huge pages are off
    return static_cast<T*>(p);
  }
  void deallocate(T* p, std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kThreshold)
      ::operator delete(p);
    else
      munmap(p, bytes);
  }
  template <class U>
  bool operator==(const HugePageAllocator<U>&) const {
    return true;
  }
};

template <class T>
using BigBuffer = std::vector<T, HugePageAllocator<T>>;

}  // namespace gis::hydro
