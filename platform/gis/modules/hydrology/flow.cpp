// D8 directions, flat routing, accumulation and watershed labelling.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "platform/base/bigbuffer.hpp"
#include "platform/gis/modules/hydrology/hydrology.hpp"

namespace gis::hydro {

int azimuthOf(int direction) {
  static constexpr int kAzimuth[8] = {360, 45, 90, 135, 180, 225, 270, 315};
  return direction >= 0 && direction < 8 ? kAzimuth[direction] : -1;
}

namespace {

// Two cells at a time for the inner cells of a row (one SSE2 register of doubles), with the same
// arithmetic as one at a time (each drop and slope in double, the first of equal slopes kept), but
// without a branch per neighbour: on rough terrain which neighbour wins is unpredictable, and the
// mispredicted branches cost more than the arithmetic.
using Doubles2 = double __attribute__((vector_size(16)));
using Codes2 = std::int64_t __attribute__((vector_size(16)));

// Directions of cells [from, to) of inner row `mid` (rows above and below exist, and every cell in
// the range has both horizontal neighbours); returns where it stopped (an even number of cells
// from `from`). Each pair's eight comparisons form a chain (each waits for the one before), so
// `kPairs` pairs run side by side to keep the processor busy.
int steepestOfRow(const float* up, const float* mid, const float* down, const double inverse[8], int from, int to,
                  std::int8_t* dir) {
  const float* row[8] = {up, up, mid, down, down, down, mid, up};
  constexpr int kPairs = 4;
  int c = from;
  auto pairs = [&](auto count) {
    constexpr int n = decltype(count)::value;
    Doubles2 z[n], best[n];
    Codes2 bestK[n];
    for (int j = 0; j < n; ++j) {
      z[j] = Doubles2{mid[c + 2 * j], mid[c + 2 * j + 1]};
      best[j] = Doubles2{0, 0};
      bestK[j] = Codes2{kNoDirection, kNoDirection};
    }
    for (int k = 0; k < 8; ++k) {
      const float* p = row[k] + c + kColStep[k];
      for (int j = 0; j < n; ++j) {
        const Doubles2 slope = (z[j] - Doubles2{p[2 * j], p[2 * j + 1]}) * inverse[k];
        const Codes2 steeper = slope > best[j];
        best[j] = steeper ? slope : best[j];
        bestK[j] = steeper ? Codes2{k, k} : bestK[j];
      }
    }
    for (int j = 0; j < n; ++j) {
      dir[c + 2 * j] = std::int8_t(bestK[j][0]);
      dir[c + 2 * j + 1] = std::int8_t(bestK[j][1]);
    }
    c += 2 * n;
  };
  while (c + 2 * kPairs <= to) pairs(std::integral_constant<int, kPairs>());
  while (c + 2 <= to) pairs(std::integral_constant<int, 1>());
  return c;
}

}  // namespace

void steepestDescent(const Frame& frame, std::span<const float> dem, std::span<std::int8_t> dir) {
  const int cols = frame.cols, rows = frame.rows;
  const double w = frame.cellWidth(), h = frame.cellHeight();
  double inverse[8];
  std::ptrdiff_t offset[8];
  for (int k = 0; k < 8; ++k) {
    const double dx = kColStep[k] * w, dy = kRowStep[k] * h;
    inverse[k] = 1.0 / std::sqrt(dx * dx + dy * dy);
    offset[k] = std::ptrdiff_t(kRowStep[k]) * cols + kColStep[k];
  }
  // One cell, any position: neighbours outside the grid are skipped.
  auto one = [&](int r, int c) {
    const std::size_t i = std::size_t(r) * cols + c;
    const double z = dem[i];
    double best = 0;
    int bestK = kNoDirection;
    for (int k = 0; k < 8; ++k) {
      const int rr = r + kRowStep[k], cc = c + kColStep[k];
      if (rr < 0 || rr >= rows || cc < 0 || cc >= cols) continue;
      const double slope = (z - dem[std::ptrdiff_t(i) + offset[k]]) * inverse[k];
      if (slope > best) {
        best = slope;
        bestK = k;
      }
    }
    dir[i] = std::int8_t(bestK);
  };
  for (int r = 0; r < rows; ++r) {
    int c = 0;
    if (r > 0 && r < rows - 1 && cols > 2) {
      const float* mid = dem.data() + std::size_t(r) * cols;
      one(r, 0);
      c = steepestOfRow(mid - cols, mid, mid + cols, inverse, 1, cols - 1, dir.data() + std::size_t(r) * cols);
    }
    for (; c < cols; ++c) one(r, c);
  }
}

namespace {

// A first-in first-out queue of cell indices in a ring, doubled (in order) when full but never
// beyond `limit`, the number of cells that will ever be added.
class FifoRing {
 public:
  explicit FifoRing(std::size_t limit)
      : cells_(std::clamp<std::size_t>(limit, 1, std::size_t(1) << 14)), limit_(limit) {}
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  // The j-th cell from the front (j < size()).
  std::uint32_t at(std::size_t j) const {
    const std::size_t k = head_ + j;
    return cells_[k < cells_.size() ? k : k - cells_.size()];
  }
  void push(std::uint32_t cell) {
    if (size_ == cells_.size()) grow();
    std::size_t k = head_ + size_;
    cells_[k < cells_.size() ? k : k - cells_.size()] = cell;
    ++size_;
  }
  std::uint32_t pop() {
    const std::uint32_t cell = cells_[head_];
    if (++head_ == cells_.size()) head_ = 0;
    --size_;
    return cell;
  }

 private:
  void grow() {
    base::BigBuffer<std::uint32_t> bigger(std::max(std::min(cells_.size() * 2, limit_), cells_.size() + 1));
    for (std::size_t j = 0; j < size_; ++j) bigger[j] = at(j);
    head_ = 0;
    cells_.swap(bigger);
  }
  base::BigBuffer<std::uint32_t> cells_;
  std::size_t limit_, head_ = 0, size_ = 0;
};

}  // namespace

std::size_t routeFlats(const Frame& frame, std::span<const float> dem, std::span<std::int8_t> dir) {
  const int cols = frame.cols, rows = frame.rows;
  if (rows < 3 || cols < 3) return 0;  // every cell is on the border
  if (frame.cellCount() > UINT32_MAX) throw std::length_error("flat routing: more than 4294967295 cells");
  std::ptrdiff_t offset[8];
  for (int k = 0; k < 8; ++k) offset[k] = std::ptrdiff_t(kRowStep[k]) * cols + kColStep[k];
  // While routing, border cells without a direction are marked as draining off the grid, so that
  // "waiting" is just kNoDirection and the cells of a flat, never on the border, have all eight
  // neighbours inside the grid: no bounds checks and no division per cell.
  constexpr std::int8_t kOffGrid = -2;
  constexpr std::int8_t kFirstStep = 16;  // routed in the scan below, not yet an exit for others
  auto forBorder = [&](auto&& fn) {
    for (int c = 0; c < cols; ++c) {
      fn(std::size_t(c));
      fn(std::size_t(rows - 1) * cols + c);
    }
    for (int r = 1; r < rows - 1; ++r) {
      fn(std::size_t(r) * cols);
      fn(std::size_t(r) * cols + cols - 1);
    }
  };
  forBorder([&](std::size_t i) {
    if (dir[i] == kNoDirection) dir[i] = kOffGrid;
  });
  // Breadth-first search by distance from the exits (cells with a direction, and border cells).
  // Distance 1: waiting cells beside an exit of their own elevation, pointed at the first such exit.
  // The queue holds flat cells only: those at the distance being taken and the next. It is a ring
  // that doubles when full, so that it holds a few rings of the flats at a time instead of room for
  // every waiting cell of a DEM with large filled depressions (tens of millions of them), each
  // page of which would be faulted in.
  std::size_t waiting = 0;
  for (std::int8_t d : dir) waiting += d == kNoDirection;
  FifoRing queue(waiting);
  for (int r = 1; r < rows - 1; ++r) {
    const std::size_t base = std::size_t(r) * cols;
    for (std::size_t i = base + 1; i < base + cols - 1; ++i) {
      if (dir[i] != kNoDirection) continue;
      for (int k = 0; k < 8; ++k) {
        const std::size_t nb = std::size_t(std::ptrdiff_t(i) + offset[k]);
        const std::int8_t d = dir[nb];
        if ((d == kOffGrid || (d >= 0 && d < 8)) && dem[nb] == dem[i]) {
          dir[i] = std::int8_t(kFirstStep + k);
          queue.push(std::uint32_t(i));
          break;
        }
      }
    }
  }
  for (std::size_t j = 0; j < queue.size(); ++j) {
    const std::uint32_t i = queue.at(j);
    dir[i] = std::int8_t(dir[i] - kFirstStep);
  }
  // The flats of a filled DEM hold millions of cells, taken ring by ring around their exits: asking
  // for the rows of a cell some steps ahead lets the memory fetches overlap.
  constexpr std::size_t kAhead = 16;
  std::size_t routed = 0;
  while (!queue.empty()) {
    if (queue.size() > kAhead) {
      const std::uint32_t a = queue.at(kAhead);
      for (const std::ptrdiff_t row : {-std::ptrdiff_t(cols), std::ptrdiff_t(0), std::ptrdiff_t(cols)}) {
        __builtin_prefetch(dir.data() + a + row);
        __builtin_prefetch(dem.data() + a + row);
      }
    }
    const std::uint32_t i = queue.pop();
    ++routed;
    for (int k = 0; k < 8; ++k) {
      const std::size_t nb = std::size_t(std::ptrdiff_t(i) + offset[k]);
      if (dir[nb] != kNoDirection || dem[nb] != dem[i]) continue;
      dir[nb] = std::int8_t((k + 4) % 8);  // back toward the cell it was reached from
      queue.push(std::uint32_t(nb));
    }
  }
  forBorder([&](std::size_t i) {
    if (dir[i] == kOffGrid) dir[i] = kNoDirection;
  });
  return routed;
}

void d8Directions(const Frame& frame, std::span<const float> dem, std::span<std::int8_t> dir) {
  steepestDescent(frame, dem, dir);
  routeFlats(frame, dem, dir);
}

namespace {

// Receivers by offset: the directions made here never point off the grid, so no division is needed
// per step (this runs tens of millions of times).
struct Offsets {
  std::ptrdiff_t step[9];
  explicit Offsets(const Frame& f) {
    for (int k = 0; k < 8; ++k) step[k] = std::ptrdiff_t(kRowStep[k]) * f.cols + kColStep[k];
    step[8] = 0;
  }
  std::ptrdiff_t operator()(std::size_t cell, std::int8_t d) const {
    return d >= 0 && d < 8 ? std::ptrdiff_t(cell) + step[d] : -1;
  }
};

}  // namespace

void accumulate(const Frame& frame, std::span<std::int8_t> dir, std::span<std::uint32_t> acc) {
  const std::size_t n = frame.cellCount();
  const Offsets receiverOf(frame);
  // Each cell's byte becomes its direction (0..7, or 8 for none) in the low half and the number
  // of donors still to wait for in the high half (at most 8), so that a step downstream touches
  // one byte array and the counts instead of three arrays. kDone marks a cell taken by a walk (or
  // a source without a receiver).
  auto* state = reinterpret_cast<std::uint8_t*>(dir.data());
  constexpr std::uint8_t kNone = 8, kOneDonor = 16, kDone = 0xF0;
  for (std::size_t i = 0; i < n; ++i) state[i] = state[i] < 8 ? state[i] : kNone;
  std::fill(acc.begin(), acc.end(), 1u);
  // The donors of a cell are the neighbours whose direction points back at it (neighbour k
  // drains to the cell when its direction is k + 4 mod 8): counted by looking at the neighbours,
  // sixteen cells at a time inside the grid, instead of each cell adding itself to its receiver.
  // Only the low halves are read, so the counts can be written as the rows go.
  const int cols = frame.cols, rows = frame.rows;
  auto countOne = [&](int r, int c) {
    unsigned count = 0;
    for (int k = 0; k < 8; ++k) {
      const int rr = r + kRowStep[k], cc = c + kColStep[k];
      if (rr < 0 || rr >= rows || cc < 0 || cc >= cols) continue;
      count += (state[std::size_t(rr) * cols + cc] & 15) == (k + 4) % 8;
    }
    state[std::size_t(r) * cols + c] = std::uint8_t(state[std::size_t(r) * cols + c] | count << 4);
  };
  using Bytes16 = std::uint8_t __attribute__((vector_size(16)));
  for (int r = 0; r < rows; ++r) {
    int c = 0;
    if (r > 0 && r < rows - 1 && cols > 2) {
      countOne(r, 0);
      std::uint8_t* row = state + std::size_t(r) * cols;
      for (c = 1; c + 16 <= cols - 1; c += 16) {
        Bytes16 count{}, fifteen, one;
        std::memset(&fifteen, 15, sizeof fifteen);  // vectors made whole: no scalar is widened
        std::memset(&one, 1, sizeof one);
        for (int k = 0; k < 8; ++k) {
          Bytes16 nb, towards;
          std::memcpy(&nb, row + std::ptrdiff_t(kRowStep[k]) * cols + c + kColStep[k], sizeof nb);
          std::memset(&towards, (k + 4) % 8, sizeof towards);
          count += (Bytes16)((nb & fifteen) == towards) & one;
        }
        Bytes16 mine;
        std::memcpy(&mine, row + c, sizeof mine);
        mine |= count << 4;
        std::memcpy(row + c, &mine, sizeof mine);
      }
    }
    for (; c < cols; ++c) countOne(r, c);
  }
  // A cell whose donors are all counted passes its total on, and the walk goes downstream as long
  // as the next cell has no donor left to wait for; the scan in row order starts a walk at every
  // source. A step needs the next cell's byte and count, far away in memory when the path crosses
  // rows, so several walks advance in turn: each asks for the cells of its next step and gives way,
  // and the fetches overlap instead of stalling one by one. A cell is marked done as soon as a walk
  // takes it, so the scan never starts a second walk there.
  struct Walk {
    std::size_t cell, to;  // `to` receives from `cell` at the next step
  };
  constexpr int kWalks = 8;
  Walk walks[kWalks];
  int active = 0;
  std::size_t scan = 0;
  // Starts a walk at the next source, if any; false once the scan is over.
  auto start = [&](Walk& w) {
    for (; scan < n; ++scan) {
      const std::uint8_t d = state[scan];
      if (d >= kOneDonor) continue;  // donors to wait for, or done
      state[scan] = std::uint8_t(d | kDone);
      if (d == kNone) continue;  // nothing to pass on
      w.cell = scan;
      w.to = std::size_t(std::ptrdiff_t(scan) + receiverOf.step[d]);
      __builtin_prefetch(state + w.to);
      __builtin_prefetch(acc.data() + w.to);
      ++scan;
      return true;
    }
    return false;
  };
  for (; active < kWalks && start(walks[active]); ++active) {
  }
  while (active > 0) {
    for (int j = 0; j < active;) {
      Walk& w = walks[j];
      const std::size_t to = w.to;
      acc[to] += acc[w.cell];
      const auto left = std::uint8_t(state[to] - kOneDonor);
      std::uint8_t d = kNone;
      if (left < kOneDonor) {  // every donor counted: the walk goes on from `to`
        state[to] = std::uint8_t(left | kDone);
        d = left;
      } else {
        state[to] = left;
      }
      if (d != kNone) {
        w.cell = to;
        w.to = std::size_t(std::ptrdiff_t(to) + receiverOf.step[d]);
        __builtin_prefetch(state + w.to);
        __builtin_prefetch(acc.data() + w.to);
        ++j;
      } else if (!start(w)) {
        w = walks[--active];  // the scan is over: the last walk takes this place
      } else {
        ++j;
      }
    }
  }
}

void labelWatersheds(const Frame& frame, std::span<std::int8_t> dir, std::span<float> labels) {
  const std::size_t n = frame.cellCount();
  constexpr std::int8_t kLabelled = 8;  // outside the direction codes
  const Offsets receiverOf(frame);
  for (std::size_t i = 0; i < n; ++i) {
    if (dir[i] == kLabelled) continue;
    // First walk: find the label at the end of the path.
    std::size_t cell = i;
    float label = 0;
    while (true) {
      if (dir[cell] == kLabelled || labels[cell] != 0) {
        label = labels[cell];
        break;
      }
      const std::ptrdiff_t to = receiverOf(cell, dir[cell]);
      if (to < 0) break;  // off the grid or into a pit: no seed on the way
      cell = std::size_t(to);
    }
    // Second walk: label the path up to that cell.
    cell = i;
    while (dir[cell] != kLabelled) {
      if (labels[cell] != 0) {  // a seed ends the path and keeps its own value
        dir[cell] = kLabelled;
        break;
      }
      labels[cell] = label;
      const std::ptrdiff_t to = receiverOf(cell, dir[cell]);
      dir[cell] = kLabelled;
      if (to < 0) break;
      cell = std::size_t(to);
    }
  }
}

}  // namespace gis::hydro
