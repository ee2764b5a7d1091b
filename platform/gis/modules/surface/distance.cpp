#include "platform/gis/modules/surface/distance.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/gis/module.hpp"
#include "platform/gis/modules/surface/parallel.hpp"

namespace gis {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// One row of the transform: out[c] = min over q of (step (c - q))^2 + f[q], by the lower envelope
// of the parabolas rooted at the finite f[q] (Felzenszwalb and Huttenlocher).
void envelope(const double* f, double* out, int n, double step, std::vector<int>& v, std::vector<double>& z) {
  v.resize(n);
  z.resize(n + 1);
  int k = -1;
  const double s2 = step * step;
  for (int q = 0; q < n; ++q) {
    if (!std::isfinite(f[q])) continue;
    const double fq = f[q] + s2 * double(q) * q;
    while (k >= 0) {
      const int p = v[k];
      const double s = (fq - (f[p] + s2 * double(p) * p)) / (2 * s2 * double(q - p));
      if (s > z[k]) {
        ++k;
        v[k] = q;
        z[k] = s;
        z[k + 1] = kInf;
        break;
      }
      --k;
    }
    if (k < 0) {
      k = 0;
      v[0] = q;
      z[0] = -kInf;
      z[1] = kInf;
    }
  }
  if (k < 0) {
    std::fill(out, out + n, kInf);
    return;
  }
  int j = 0;
  for (int c = 0; c < n; ++c) {
    while (z[j + 1] < c) ++j;
    const double d = step * (c - v[j]);
    out[c] = d * d + f[v[j]];
  }
}

}  // namespace

std::vector<double> squaredDistanceToNonZero(int cols, int rows, std::span<const float> cells,
                                             double cellWidth, double cellHeight) {
  const std::size_t n = std::size_t(cols) * rows;
  if (cells.size() != n) throw std::invalid_argument("cells differ from the grid");
  // Pass 1, along each column: distance in rows to the nearest non-zero cell of the column. The
  // sweeps go row by row over all columns at once, which keeps the memory access sequential.
  // Bands of columns go to different threads.
  std::vector<double> g(n);
  const int band = 256;
  surface::parallelFor((cols + band - 1) / band, [&](long long b) {
    const int c0 = int(b) * band, c1 = std::min(cols, c0 + band);
    std::vector<int> last(c1 - c0, -1);
    for (int r = 0; r < rows; ++r) {
      const float* in = cells.data() + std::size_t(r) * cols;
      double* out = g.data() + std::size_t(r) * cols;
      for (int c = c0; c < c1; ++c) {
        if (in[c] != 0) last[c - c0] = r;
        out[c] = last[c - c0] < 0 ? kInf : double(r - last[c - c0]);
      }
    }
    std::fill(last.begin(), last.end(), -1);
    for (int r = rows - 1; r >= 0; --r) {
      const float* in = cells.data() + std::size_t(r) * cols;
      double* out = g.data() + std::size_t(r) * cols;
      for (int c = c0; c < c1; ++c) {
        if (in[c] != 0) last[c - c0] = r;
        const double below = last[c - c0] < 0 ? kInf : double(last[c - c0] - r);
        const double rowsAway = std::min(out[c], below);
        out[c] = std::isfinite(rowsAway) ? (rowsAway * cellHeight) * (rowsAway * cellHeight) : kInf;
      }
    }
  });
  // Pass 2, along each row, in place (one copy of the row per thread): large grids are the normal
  // case and a second full array costs more in page faults than the transform itself.
  surface::parallelFor(rows, [&](long long r) {
    thread_local std::vector<int> v;
    thread_local std::vector<double> z, row;
    double* line = g.data() + std::size_t(r) * cols;
    row.assign(line, line + cols);
    envelope(row.data(), line, cols, cellWidth, v, z);
  });
  return g;
}

void distanceToNonZeroInPlace(const Frame& frame, std::span<float> cells) {
  const int cols = frame.cols, rows = frame.rows;
  const std::size_t n = frame.cellCount();
  if (cells.size() != n) throw std::invalid_argument("cells differ from the grid");
  const double cellWidth = frame.cellWidth() * frame.unitDist, cellHeight = frame.cellHeight() * frame.unitDist;
  if (rows > (1 << 24)) {  // more rows than a 4-byte real counts exactly: through the doubles
    const auto d2 = squaredDistanceToNonZero(cols, rows, cells, cellWidth, cellHeight);
    if (d2.empty() || !std::isfinite(d2[0])) throw std::invalid_argument("no source cell (non-zero)");
    for (std::size_t i = 0; i < n; ++i) cells[i] = float(std::sqrt(d2[i]));
    return;
  }
  // The transform of squaredDistanceToNonZero over the cells themselves, so that the module holds
  // one raster. Pass 1 writes over each cell its distance in rows to the nearest non-zero cell of
  // its column (exact as a 4-byte real); a non-zero cell becomes 0, the only cell at 0 rows.
  constexpr float inf = std::numeric_limits<float>::infinity();
  const int band = 256;
  surface::parallelFor((cols + band - 1) / band, [&](long long b) {
    const int c0 = int(b) * band, c1 = std::min(cols, c0 + band);
    std::vector<int> last(c1 - c0, -1);
    for (int r = 0; r < rows; ++r) {
      float* p = cells.data() + std::size_t(r) * cols;
      for (int c = c0; c < c1; ++c) {
        if (p[c] != 0) last[c - c0] = r;
        p[c] = last[c - c0] < 0 ? inf : float(r - last[c - c0]);
      }
    }
    std::fill(last.begin(), last.end(), -1);
    for (int r = rows - 1; r >= 0; --r) {
      float* p = cells.data() + std::size_t(r) * cols;
      for (int c = c0; c < c1; ++c) {
        if (p[c] == 0) last[c - c0] = r;
        const float below = last[c - c0] < 0 ? inf : float(last[c - c0] - r);
        p[c] = std::min(p[c], below);
      }
    }
  });
  // A column with a non-zero cell is finite all along, its first row too.
  if (n == 0 || std::none_of(cells.begin(), cells.begin() + cols, [](float v) { return std::isfinite(v); }))
    throw std::invalid_argument("no source cell (non-zero)");
  // Pass 2, along each row, in the same arithmetic as squaredDistanceToNonZero.
  surface::parallelFor(rows, [&](long long r) {
    thread_local std::vector<int> v;
    thread_local std::vector<double> z, f, d2;
    float* line = cells.data() + std::size_t(r) * cols;
    f.resize(std::size_t(cols));
    d2.resize(std::size_t(cols));
    for (int c = 0; c < cols; ++c) {
      const double rowsAway = line[c];
      f[c] = std::isfinite(rowsAway) ? (rowsAway * cellHeight) * (rowsAway * cellHeight) : kInf;
    }
    envelope(f.data(), d2.data(), cols, cellWidth, v, z);
    for (int c = 0; c < cols; ++c) line[c] = float(std::sqrt(d2[c]));
  });
}

std::vector<float> distanceToNonZero(const Frame& frame, std::span<const float> cells) {
  std::vector<float> out(cells.begin(), cells.end());
  distanceToNonZeroInPlace(frame, out);
  return out;
}

std::vector<float> bufferZones(const Frame& frame, std::span<const float> cells, double width,
                               float target, float inside, float outside) {
  if (!(width > 0)) throw std::invalid_argument("the buffer width must be greater than 0");
  const auto d2 = squaredDistanceToNonZero(frame.cols, frame.rows, cells, frame.cellWidth() * frame.unitDist,
                                           frame.cellHeight() * frame.unitDist);
  std::vector<float> out(d2.size());
  surface::parallelFor(frame.rows, [&](long long r) {
    const std::size_t b = std::size_t(r) * frame.cols, e = b + frame.cols;
    for (std::size_t i = b; i < e; ++i)
      out[i] = cells[i] != 0 ? target : std::sqrt(d2[i]) <= width ? inside : outside;
  });
  return out;
}

void runDistance(ModuleContext& ctx) {
  ctx.expectCount({2});
  Raster in = ctx.readRaster(1);
  try {
    distanceToNonZeroInPlace(in.frame(), in.cells);
  } catch (const std::invalid_argument& e) {
    ctx.fail(std::string(e.what()) + " in '" + ctx.param(1) + "'");
  }
  ctx.writeRaster(2, in.frame(), DataType::Real, std::move(in.cells), in.frame().refUnits);
}

void runBuffer(ModuleContext& ctx) {
  ctx.expectCount({6});
  const double target = ctx.number(3, "value of the targets");
  const double inside = ctx.number(4, "value within the width");
  const double outside = ctx.number(5, "value elsewhere");
  const double width = ctx.number(6, "width");
  if (!(width > 0)) ctx.fail(6, "width", "must be greater than 0");
  const Raster in = ctx.readRaster(1);
  const auto out = bufferZones(in.frame(), in.cells, width, float(target), float(inside), float(outside));
  ctx.writeRaster(2, in.frame(), DataType::Integer, std::move(out));
}

}  // namespace gis
