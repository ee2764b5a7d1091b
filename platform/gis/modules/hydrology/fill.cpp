// Depression filling by Priority-Flood (Barnes, Lehman & Mulla 2014), improved variant, with the
// slope climbing of Zhou, Sun & Fu (2016) to spare the heap.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/base/bigbuffer.hpp"
#include "platform/gis/modules/hydrology/hydrology.hpp"

namespace gis::hydro {
namespace {

// Elevations as unsigned keys in the same order (negative reals flipped whole, positive ones
// above them), so that a key's bits can pick its bucket.
std::uint32_t keyOf(float z) {
  const auto u = std::bit_cast<std::uint32_t>(z + 0.0f);  // + 0 folds -0 into 0
  return (u & 0x80000000u) ? ~u : (u | 0x80000000u);
}

// Monotone priority queue (radix heap, Ahuja, Mehlhorn, Orlin & Tarjan 1990): a flood never pushes
// a cell below the level last taken, so a cell can be filed in the bucket of the highest bit in
// which its key differs from that level. Taking from bucket 0 is O(1); an empty bucket 0 is refilled
// by spreading the lowest non-empty bucket, each cell moving at most 32 times and usually only a
// few. Appends and sequential scans instead of a binary heap's jumps through a heap of millions of
// cells make the flood several times faster on large grids.
class RadixQueue {
 public:
  struct Item {
    std::uint32_t key;
    std::uint32_t cell;
  };
  bool empty() const { return size_ == 0; }
  void push(float z, std::uint32_t cell) {
    const std::uint32_t key = keyOf(z);
    buckets_[bucketOf(key)].push_back({key, cell});
    ++size_;
  }
  // A cell that pop() will return after `ahead` more pops if nothing lower is pushed meanwhile, or
  // none (used only to prefetch).
  bool peek(std::size_t ahead, std::uint32_t& cell) const {
    const auto& b = buckets_[0];
    if (b.size() <= ahead) return false;
    cell = b[b.size() - 1 - ahead].cell;
    return true;
  }
  // The cell of lowest key (any of them when several share it).
  std::uint32_t pop() {
    if (buckets_[0].empty()) {
      int b = 1;
      while (buckets_[b].empty()) ++b;
      base::BigBuffer<Item>& from = buckets_[b];
      std::uint32_t low = from[0].key;
      for (const Item& it : from) low = std::min(low, it.key);
      last_ = low;
      for (const Item& it : from) buckets_[bucketOf(it.key)].push_back(it);
      // A large bucket once spread gives its memory back: the cells moved on to lower buckets,
      // and keeping every bucket's largest size at once would cost more than the grid itself.
      if (from.capacity() > kKeptItems) base::BigBuffer<Item>().swap(from);
      else from.clear();
    }
    const std::uint32_t cell = buckets_[0].back().cell;
    buckets_[0].pop_back();
    --size_;
    return cell;
  }

 private:
  int bucketOf(std::uint32_t key) const { return key == last_ ? 0 : 32 - std::countl_zero(key ^ last_); }
  static constexpr std::size_t kKeptItems = std::size_t(1) << 16;
  base::BigBuffer<Item> buckets_[33];
  std::uint32_t last_ = 0;
  std::size_t size_ = 0;
};

// Whether each cell has entered a queue already: one bit a cell, so that the marks of a grid of
// tens of millions of cells stay in the cache. An inner cell's eight marks are read as three
// runs of three bits (the rows above, at and below it) and turned into a mask of its open
// neighbours by a table, so that the few open ones are found without testing all eight.
class ClosedMarks {
 public:
  explicit ClosedMarks(std::size_t n) : bits_((n + 7) / 8 + 1, 0) {}
  bool closed(std::uint32_t i) const { return (bits_[i >> 3] >> (i & 7)) & 1; }
  void close(std::uint32_t i) { bits_[i >> 3] |= std::uint8_t(1u << (i & 7)); }
  const std::uint8_t* byteOf(std::uint32_t i) const { return bits_.data() + (i >> 3); }
  // Bit k set for each neighbour k (N, NE, E, SE, S, SW, W, NW) of an inner cell not yet closed.
  unsigned openAround(std::uint32_t i, std::uint32_t cols) const {
    return kOpen[run(i - cols - 1) | run(i - 1) << 3 | run(i + cols - 1) << 6];
  }

 private:
  // The marks of cells s, s + 1 and s + 2 as bits 0, 1 and 2.
  unsigned run(std::uint32_t s) const {
    const std::uint8_t* p = bits_.data() + (s >> 3);
    return ((unsigned(p[0]) | unsigned(p[1]) << 8) >> (s & 7)) & 7u;
  }
  // From the nine marks of the 3 x 3 block (bits 0-2 the row above, west to east, 3-5 the
  // cell's row, 6-8 the row below) to the open-neighbour mask.
  static constexpr std::array<std::uint8_t, 512> kOpen = [] {
    constexpr int kBit[8] = {1, 2, 5, 8, 7, 6, 3, 0};  // N, NE, E, SE, S, SW, W, NW in the block
    std::array<std::uint8_t, 512> t{};
    for (unsigned b = 0; b < 512; ++b)
      for (int k = 0; k < 8; ++k)
        if (!((b >> kBit[k]) & 1)) t[b] |= std::uint8_t(1u << k);
    return t;
  }();
  base::BigBuffer<std::uint8_t> bits_;  // one spare byte for run() at the last cells
};

// The rows above, at and below a cell, in both arrays. Always inlined: as a call of its own GCC
// finds it free of effects and drops it.
[[gnu::always_inline]] inline void prefetchRows(const float* dem, const ClosedMarks& marks, std::uint32_t cell,
                                                int cols, std::size_t n) {
  __builtin_prefetch(dem + cell);
  __builtin_prefetch(marks.byteOf(cell));
  if (cell >= std::uint32_t(cols) && cell + std::size_t(cols) < n) {
    __builtin_prefetch(dem + cell - cols);
    __builtin_prefetch(dem + cell + cols);
    __builtin_prefetch(marks.byteOf(cell - cols));
    __builtin_prefetch(marks.byteOf(cell + cols));
  }
}

}  // namespace

std::size_t fillDepressions(const Frame& frame, std::span<float> dem) {
  const int cols = frame.cols, rows = frame.rows;
  const std::size_t n = frame.cellCount();
  if (n == 0) return 0;
  if (n > UINT32_MAX) throw std::length_error("depression filling: more than 4294967295 cells");
  ClosedMarks marks(n);
  RadixQueue open;
  // The plain queue of cells inside a depression: all at the level of the cell that spilled into
  // them, so FIFO order is as good as priority order and costs O(1). Consumed from `head`; it is
  // rewound whenever it runs empty, so it only grows to the largest single flood.
  base::BigBuffer<std::uint32_t> pit;
  std::size_t head = 0;

  // Every border cell is closed before anything else, so every cell that a flood or a climb
  // reaches is an inner one: only cells taken from the priority queue can lie on the border.
  auto seed = [&](int c, int r) {
    const std::size_t i = std::size_t(r) * cols + c;
    if (marks.closed(std::uint32_t(i))) return;
    marks.close(std::uint32_t(i));
    open.push(dem[i], std::uint32_t(i));
  };
  for (int c = 0; c < cols; ++c) {
    seed(c, 0);
    seed(c, rows - 1);
  }
  for (int r = 1; r < rows - 1; ++r) {
    seed(0, r);
    seed(cols - 1, r);
  }
  const auto ucols = std::uint32_t(cols);
  auto onBorder = [&](std::uint32_t cell) {
    if (cell < ucols || std::size_t(cell) >= n - ucols) return true;
    const std::uint32_t c = cell % ucols;
    return c == 0 || c == ucols - 1;
  };
  // The open neighbours of a cell as a mask (bit k for direction k).
  auto openNeighbours = [&](std::uint32_t cell, bool inner) -> unsigned {
    if (inner) return marks.openAround(cell, ucols);
    const int r = int(cell / ucols), c = int(cell % ucols);
    unsigned mask = 0;
    for (int k = 0; k < 8; ++k) {
      const int rr = r + kRowStep[k], cc = c + kColStep[k];
      if (rr < 0 || rr >= rows || cc < 0 || cc >= cols) continue;
      if (!marks.closed(std::uint32_t(std::int64_t(rr) * cols + cc))) mask |= 1u << k;
    }
    return mask;
  };

  std::ptrdiff_t offset[8];
  for (int k = 0; k < 8; ++k) offset[k] = std::ptrdiff_t(kRowStep[k]) * cols + kColStep[k];

  // Cells reached above the flood level keep their own elevation (they drain through the cell that
  // reached them), and so do the cells above them reached by climbing on: all are settled at once
  // through a plain stack (Zhou, Sun & Fu 2016, "An efficient variant of the Priority-Flood
  // algorithm"). A settled cell needs the priority queue only if it may spill into a cell not yet
  // reached, which is then no higher than itself. Most such neighbours are reached by later climbs
  // before the flood rises, so the candidates are kept aside and only those with a neighbour still
  // open when the flood at this level is over enter the queue: a few percent of a real DEM's cells.
  base::BigBuffer<std::uint32_t> climb, spill;
  auto settleSlope = [&](std::uint32_t start) {
    climb.push_back(start);
    while (!climb.empty()) {
      const std::uint32_t cell = climb.back();
      climb.pop_back();
      const float z = dem[cell];
      bool spills = false;
      for (unsigned m = marks.openAround(cell, ucols); m != 0; m &= m - 1) {
        const auto nb = std::uint32_t(std::ptrdiff_t(cell) + offset[std::countr_zero(m)]);
        if (dem[nb] > z) {
          marks.close(nb);
          climb.push_back(nb);
        } else {
          spills = true;
        }
      }
      if (spills) spill.push_back(cell);
    }
    climb.clear();
  };
  auto queueSpills = [&] {
    for (std::uint32_t cell : spill)
      if (marks.openAround(cell, ucols) != 0) open.push(dem[cell], cell);
    spill.clear();
  };

  // The cells a flood takes next are scattered over hundreds of megabytes; asking for the rows of
  // a cell some steps ahead lets the memory fetches overlap instead of stalling one by one.
  constexpr std::size_t kAhead = 12;

  std::size_t raised = 0;
  while (true) {
    std::uint32_t cell;
    bool inner = true;
    if (head < pit.size()) {
      if (head + kAhead < pit.size()) prefetchRows(dem.data(), marks, pit[head + kAhead], cols, n);
      cell = pit[head++];
    } else {
      pit.clear();
      head = 0;
      queueSpills();
      if (open.empty()) break;
      cell = open.pop();
      inner = !onBorder(cell);
      std::uint32_t next;
      if (open.peek(kAhead, next)) prefetchRows(dem.data(), marks, next, cols, n);
    }
    const float z = dem[cell];
    for (unsigned m = openNeighbours(cell, inner); m != 0; m &= m - 1) {
      const auto nb = std::uint32_t(std::ptrdiff_t(cell) + offset[std::countr_zero(m)]);
      if (marks.closed(nb)) continue;  // reached meanwhile by a climb from another neighbour
      marks.close(nb);
      if (dem[nb] <= z) {
        if (dem[nb] < z) ++raised;
        dem[nb] = z;
        pit.push_back(nb);
      } else {
        settleSlope(nb);
      }
    }
  }
  return raised;
}

}  // namespace gis::hydro
