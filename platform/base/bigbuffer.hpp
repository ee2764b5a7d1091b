#pragma once
// Large blocks of memory backed by huge pages where the system allows it.
//
// A raster of tens of millions of cells needs hundreds of megabytes; touching that memory for the
// first time in 4 KiB pages costs more than the algorithms themselves (and more than reading the
// file) on virtual machines: about 0.8 s per 144 MB measured on the build machine, against 0.03 s
// with 2 MiB pages.
#include <cstddef>
#include <vector>

namespace base {

// Asks the kernel for transparent huge pages on the 2 MiB-aligned part of [p, p + bytes). Advice
// only: ignored where huge pages are off.
void adviseHugePages(void* p, std::size_t bytes);

// An anonymous mapping of `bytes`, advised for huge pages; throws std::bad_alloc when it fails.
void* mapLarge(std::size_t bytes);
void unmapLarge(void* p, std::size_t bytes);

// Keeps freed raster-sized blocks in the process for the next allocation instead of handing them
// back to the system. Every module run reads its rasters into fresh vectors and frees them at the
// end; the C library's default gives the freed top of the heap back once more than twice the last
// large block is free, so the next run faults every page in again (on virtual machines that
// costs more than reading the file: 45 ms per 16 MB touched against 1 ms for memory kept). Blocks
// up to 32 MiB (the largest the allocator serves from its heap) come from the heap, and up to
// 1 GiB of free heap is kept. Process-wide and idempotent; called once by the GIS module registry.
void keepFreedMemory();

// Large blocks are mapped directly and advised for huge pages; small ones come from the heap.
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
    return static_cast<T*>(mapLarge(bytes));
  }
  void deallocate(T* p, std::size_t n) {
    const std::size_t bytes = n * sizeof(T);
    if (bytes < kThreshold)
      ::operator delete(p);
    else
      unmapLarge(p, bytes);
  }
  template <class U>
  bool operator==(const HugePageAllocator<U>&) const {
    return true;
  }
};

// Scratch arrays of one element per cell.
template <class T>
using BigBuffer = std::vector<T, HugePageAllocator<T>>;

// Reserves room for n elements in an ordinary vector and advises huge pages on blocks of 8 MiB and
// more (for vectors whose type other code shares, such as a raster's cells).
template <class T>
void reserveLarge(std::vector<T>& v, std::size_t n) {
  v.reserve(n);
  if (n * sizeof(T) >= (std::size_t(8) << 20)) adviseHugePages(v.data(), n * sizeof(T));
}

}  // namespace base
