// Depression filling by Priority-Flood (Barnes, Lehman & Mulla 2014), improved variant.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/gis/modules/hydrology/hydrology.hpp"

namespace gis::hydro {
namespace {

struct Open {
  float z;
  std::uint32_t cell;
};
// std heaps keep the largest on top; the flood wants the lowest.
struct Higher {
  bool operator()(const Open& a, const Open& b) const { return a.z > b.z; }
};

}  // namespace

std::size_t fillDepressions(const Frame& frame, std::span<float> dem) {
  const int cols = frame.cols, rows = frame.rows;
  const std::size_t n = frame.cellCount();
  if (n == 0) return 0;
  // One byte per cell: whether the cell has entered a queue already.
  std::vector<std::uint8_t> closed(n, 0);
  std::vector<Open> open;
  open.reserve(std::size_t(2) * (cols + rows) + 64);
  // The plain queue of cells inside a depression: all at the level of the cell that spilled into
  // them, so FIFO order is as good as priority order and costs O(1). Consumed from `head`; it is
  // rewound whenever it runs empty, so it only grows to the largest single flood.
  std::vector<std::uint32_t> pit;
  std::size_t head = 0;

  auto seed = [&](int c, int r) {
    const std::size_t i = std::size_t(r) * cols + c;
    if (closed[i]) return;
    closed[i] = 1;
    open.push_back({dem[i], std::uint32_t(i)});
  };
  for (int c = 0; c < cols; ++c) {
    seed(c, 0);
    seed(c, rows - 1);
  }
  for (int r = 1; r < rows - 1; ++r) {
    seed(0, r);
    seed(cols - 1, r);
  }
  std::make_heap(open.begin(), open.end(), Higher{});

  std::ptrdiff_t offset[8];
  for (int k = 0; k < 8; ++k) offset[k] = std::ptrdiff_t(kRowStep[k]) * cols + kColStep[k];

  std::size_t raised = 0;
  while (true) {
    std::uint32_t cell;
    if (head < pit.size()) {
      cell = pit[head++];
    } else {
      pit.clear();
      head = 0;
      if (open.empty()) break;
      std::pop_heap(open.begin(), open.end(), Higher{});
      cell = open.back().cell;
      open.pop_back();
    }
    const float z = dem[cell];
    const int r = int(cell / std::uint32_t(cols));
    const int c = int(cell - std::uint32_t(r) * std::uint32_t(cols));
    const bool inner = r > 0 && r < rows - 1 && c > 0 && c < cols - 1;
    for (int k = 0; k < 8; ++k) {
      if (!inner) {
        const int rr = r + kRowStep[k], cc = c + kColStep[k];
        if (rr < 0 || rr >= rows || cc < 0 || cc >= cols) continue;
      }
      const std::uint32_t nb = std::uint32_t(std::ptrdiff_t(cell) + offset[k]);
      if (closed[nb]) continue;
      closed[nb] = 1;
      if (dem[nb] <= z) {
        if (dem[nb] < z) ++raised;
        dem[nb] = z;
        pit.push_back(nb);
      } else {
        open.push_back({dem[nb], nb});
        std::push_heap(open.begin(), open.end(), Higher{});
      }
    }
  }
  return raised;
}

}  // namespace gis::hydro
