// D8 directions, flat routing, accumulation and watershed labelling.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/base/bigbuffer.hpp"
#include "platform/gis/modules/hydrology/hydrology.hpp"

namespace gis::hydro {

int azimuthOf(int direction) {
  static constexpr int kAzimuth[8] = {360, 45, 90, 135, 180, 225, 270, 315};
  return direction >= 0 && direction < 8 ? kAzimuth[direction] : -1;
}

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
  for (int r = 0; r < rows; ++r) {
    const bool innerRow = r > 0 && r < rows - 1;
    const std::size_t base = std::size_t(r) * cols;
    for (int c = 0; c < cols; ++c) {
      const std::size_t i = base + c;
      const double z = dem[i];
      double best = 0;
      int bestK = kNoDirection;
      if (innerRow && c > 0 && c < cols - 1) {
        for (int k = 0; k < 8; ++k) {
          const double slope = (z - dem[std::ptrdiff_t(i) + offset[k]]) * inverse[k];
          if (slope > best) {
            best = slope;
            bestK = k;
          }
        }
      } else {
        for (int k = 0; k < 8; ++k) {
          const int rr = r + kRowStep[k], cc = c + kColStep[k];
          if (rr < 0 || rr >= rows || cc < 0 || cc >= cols) continue;
          const double slope = (z - dem[std::ptrdiff_t(i) + offset[k]]) * inverse[k];
          if (slope > best) {
            best = slope;
            bestK = k;
          }
        }
      }
      dir[i] = std::int8_t(bestK);
    }
  }
}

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
  // The queue holds flat cells only and is consumed from `head`.
  // Room for every waiting cell at once: grown by doubling, the queue of a DEM with large filled
  // depressions (tens of millions of flat cells) would be copied and faulted in several times over.
  base::BigBuffer<std::uint32_t> queue;
  {
    std::size_t waiting = 0;
    for (std::int8_t d : dir) waiting += d == kNoDirection;
    queue.reserve(waiting);
  }
  for (int r = 1; r < rows - 1; ++r) {
    const std::size_t base = std::size_t(r) * cols;
    for (std::size_t i = base + 1; i < base + cols - 1; ++i) {
      if (dir[i] != kNoDirection) continue;
      for (int k = 0; k < 8; ++k) {
        const std::size_t nb = std::size_t(std::ptrdiff_t(i) + offset[k]);
        const std::int8_t d = dir[nb];
        if ((d == kOffGrid || (d >= 0 && d < 8)) && dem[nb] == dem[i]) {
          dir[i] = std::int8_t(kFirstStep + k);
          queue.push_back(std::uint32_t(i));
          break;
        }
      }
    }
  }
  for (std::uint32_t i : queue) dir[i] = std::int8_t(dir[i] - kFirstStep);
  for (std::size_t head = 0; head < queue.size(); ++head) {
    const std::uint32_t i = queue[head];
    for (int k = 0; k < 8; ++k) {
      const std::size_t nb = std::size_t(std::ptrdiff_t(i) + offset[k]);
      if (dir[nb] != kNoDirection || dem[nb] != dem[i]) continue;
      dir[nb] = std::int8_t((k + 4) % 8);  // back toward the cell it was reached from
      queue.push_back(std::uint32_t(nb));
    }
  }
  forBorder([&](std::size_t i) {
    if (dir[i] == kOffGrid) dir[i] = kNoDirection;
  });
  return queue.size();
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

void accumulate(const Frame& frame, std::span<const std::int8_t> dir, std::span<std::uint8_t> donors,
                std::span<std::uint32_t> acc) {
  const std::size_t n = frame.cellCount();
  const Offsets receiverOf(frame);
  constexpr std::uint8_t kDone = 0xFF;
  std::fill(donors.begin(), donors.end(), std::uint8_t(0));
  for (std::size_t i = 0; i < n; ++i) {
    acc[i] = 1;
    const std::ptrdiff_t to = receiverOf(i, dir[i]);
    if (to >= 0) ++donors[std::size_t(to)];
  }
  // A cell whose donors are all counted passes its total on; the walk goes downstream as long as
  // the next cell has no donor left to wait for, and the outer loop starts a walk at every source.
  for (std::size_t i = 0; i < n; ++i) {
    if (donors[i] != 0) continue;
    std::size_t cell = i;
    while (true) {
      donors[cell] = kDone;
      const std::ptrdiff_t to = receiverOf(cell, dir[cell]);
      if (to < 0) break;
      acc[std::size_t(to)] += acc[cell];
      if (--donors[std::size_t(to)] != 0) break;
      cell = std::size_t(to);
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
