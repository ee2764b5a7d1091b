// Work that changes or reads the frame: Window, Expand, Pixel_location, Stretch.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "platform/base/bigbuffer.hpp"
#include "platform/gis/modules/algebra/algebra.hpp"

namespace gis::algebra {

namespace {

// A position in cells; within 1e-6 of a cell of a whole number it is that number, so bounds
// computed by arithmetic on cell edges land on the edge they mean.
double snapped(double cellsFromOrigin) {
  const double r = std::round(cellsFromOrigin);
  return std::fabs(cellsFromOrigin - r) <= 1e-6 ? r : cellsFromOrigin;
}

// A key whose unsigned order is the order of the 4-byte reals (finite values).
inline std::uint32_t orderKey(float v) {
  const std::uint32_t u = std::bit_cast<std::uint32_t>(v);
  return (u & 0x80000000u) ? ~u : (u | 0x80000000u);
}

inline float fromOrderKey(std::uint32_t k) {
  return std::bit_cast<float>((k & 0x80000000u) ? (k & 0x7fffffffu) : ~k);
}

// The values of rank lo and hi (0-based, lo <= hi) of the cells in ascending order, as a full
// sort would give them, from two counting passes over the upper and lower halves of each key
// (no copy of the cells, whatever their repeats).
std::pair<float, float> ranked(std::span<const float> cells, std::size_t lo, std::size_t hi) {
  std::vector<std::size_t> high(65536, 0);
  for (float v : cells) ++high[orderKey(v) >> 16];
  auto locate = [](const std::vector<std::size_t>& counts, std::size_t rank, std::size_t& within) {
    std::size_t bin = 0;
    while (rank >= counts[bin]) rank -= counts[bin++];
    within = rank;
    return std::uint32_t(bin);
  };
  std::size_t loWithin = 0, hiWithin = 0;
  const std::uint32_t loBin = locate(high, lo, loWithin), hiBin = locate(high, hi, hiWithin);
  std::vector<std::size_t> lowLo(65536, 0), lowHi(65536, 0);
  for (float v : cells) {
    const std::uint32_t k = orderKey(v), bin = k >> 16;
    if (bin == loBin) ++lowLo[k & 0xffffu];
    if (bin == hiBin) ++lowHi[k & 0xffffu];
  }
  std::size_t unused = 0;
  const float a = fromOrderKey((loBin << 16) | locate(lowLo, loWithin, unused));
  const float b = fromOrderKey((hiBin << 16) | locate(lowHi, hiWithin, unused));
  return {a, b};
}

}  // namespace

std::optional<CellRange> windowByCoordinates(const Frame& f, double upperLeftX, double upperLeftY,
                                             double lowerRightX, double lowerRightY) {
  const double cw = f.cellWidth(), ch = f.cellHeight();
  const double left = snapped((upperLeftX - f.minX) / cw);
  const double right = snapped((lowerRightX - f.minX) / cw);
  const double top = snapped((f.maxY - upperLeftY) / ch);
  const double bottom = snapped((f.maxY - lowerRightY) / ch);
  // A cell overlaps with positive area when it starts before the far bound and ends after the
  // near one: [floor(near), ceil(far)).
  const double c0 = std::max(0.0, std::floor(left));
  const double c1 = std::min(double(f.cols), std::ceil(right));
  const double r0 = std::max(0.0, std::floor(top));
  const double r1 = std::min(double(f.rows), std::ceil(bottom));
  if (!(c1 > c0) || !(r1 > r0) || !(right > left) || !(bottom > top)) return std::nullopt;
  return CellRange{int(c0), int(c1), int(r0), int(r1)};
}

Frame cutFrame(const Frame& f, const CellRange& r) {
  Frame out = f;
  const double cw = f.cellWidth(), ch = f.cellHeight();
  out.cols = r.col1 - r.col0;
  out.rows = r.row1 - r.row0;
  // Edges that coincide with the input's keep its exact bounds.
  out.minX = r.col0 == 0 ? f.minX : f.minX + r.col0 * cw;
  out.maxX = r.col1 == f.cols ? f.maxX : f.minX + r.col1 * cw;
  out.maxY = r.row0 == 0 ? f.maxY : f.maxY - r.row0 * ch;
  out.minY = r.row1 == f.rows ? f.minY : f.maxY - r.row1 * ch;
  return out;
}

std::vector<float> cutCells(std::span<const float> cells, const Frame& f, const CellRange& r) {
  std::vector<float> out;
  out.reserve(std::size_t(r.col1 - r.col0) * std::size_t(r.row1 - r.row0));
  for (int row = r.row0; row < r.row1; ++row) {
    const float* src = cells.data() + std::size_t(row) * f.cols;
    out.insert(out.end(), src + r.col0, src + r.col1);
  }
  return out;
}

int columnUnder(const Frame& f, double x) {
  const double u = (x - f.minX) / f.cellWidth();
  return (u >= 0 && u < f.cols) ? int(std::floor(u)) : -1;
}

int rowUnder(const Frame& f, double y) {
  const double v = (f.maxY - y) / f.cellHeight();
  return (v >= 0 && v < f.rows) ? int(std::floor(v)) : -1;
}

std::vector<float> resampleToFrame(std::span<const float> cells, const Frame& f, const Frame& t) {
  std::vector<float> out(t.cellCount(), 0.0f);
  // Source column of each target column, -1 outside; computed once per column.
  std::vector<int> col(std::size_t(t.cols));
  for (int c = 0; c < t.cols; ++c) col[std::size_t(c)] = columnUnder(f, t.centreX(c));
  for (int r = 0; r < t.rows; ++r) {
    const int row = rowUnder(f, t.centreY(r));
    if (row < 0) continue;
    const float* src = cells.data() + std::size_t(row) * f.cols;
    float* dst = out.data() + std::size_t(r) * t.cols;
    for (int c = 0; c < t.cols; ++c)
      if (col[std::size_t(c)] >= 0) dst[c] = src[col[std::size_t(c)]];
  }
  return out;
}

std::vector<float> expand(std::span<const float> cells, int cols, int rows, int factor) {
  const std::size_t outCols = std::size_t(cols) * factor;
  std::vector<float> out(outCols * std::size_t(rows) * factor);
  for (int r = 0; r < rows; ++r) {
    float* first = out.data() + std::size_t(r) * factor * outCols;
    const float* src = cells.data() + std::size_t(r) * cols;
    for (int c = 0; c < cols; ++c) std::fill_n(first + std::size_t(c) * factor, factor, src[c]);
    for (int k = 1; k < factor; ++k) std::copy_n(first, outCols, first + k * outCols);
  }
  return out;
}

std::vector<float> cellCentresX(const Frame& f) {
  std::vector<float> out(f.cellCount());
  std::vector<float> row(std::size_t(f.cols));
  for (int c = 0; c < f.cols; ++c) row[std::size_t(c)] = static_cast<float>(f.centreX(c));
  for (int r = 0; r < f.rows; ++r) std::copy(row.begin(), row.end(), out.begin() + std::size_t(r) * f.cols);
  return out;
}

std::vector<float> cellCentresY(const Frame& f) {
  std::vector<float> out(f.cellCount());
  for (int r = 0; r < f.rows; ++r)
    std::fill_n(out.begin() + std::size_t(r) * f.cols, f.cols, static_cast<float>(f.centreY(r)));
  return out;
}

std::vector<float> stretch(std::span<const float> cells, double saturation, double outMin,
                           double outMax) {
  // Huge pages before the first touch: a raster-sized block costs far less to fault in.
  std::vector<float> out;
  out.reserve(cells.size());
  base::adviseHugePages(out.data(), cells.size() * sizeof(float));
  out.resize(cells.size());
  stretchInto(cells, saturation, outMin, outMax, out);
  return out;
}

void stretchInto(std::span<const float> cells, double saturation, double outMin, double outMax,
                 std::span<float> out) {
  if (out.size() != cells.size()) throw std::invalid_argument("stretch: sizes differ");
  if (cells.empty()) return;
  // Percentile p of n sorted values: the value at position p/100 x (n - 1), the low end taken
  // downward and the high end upward, so a saturation of 0 gives the minimum and maximum.
  const std::size_t n = cells.size();
  const double posLo = saturation / 100.0 * double(n - 1);
  const std::size_t kLo = std::size_t(std::floor(posLo));
  const std::size_t kHi = std::max(kLo, std::min(n - 1, std::size_t(std::ceil(double(n - 1) - posLo))));
  const auto [loValue, hiValue] = ranked(cells, kLo, kHi);
  const double lo = loValue, hi = hiValue;
  if (!(hi > lo)) {
    std::fill(out.begin(), out.end(), float(outMin));
    return;
  }
  const double scale = (outMax - outMin) / (hi - lo);
  // Halves to even by the addition of 1.5 x 2^52, exact for the magnitudes of a display scale
  // (much cheaper than a library call per cell); nearbyint beyond them.
  constexpr double kRound = 6755399441055744.0;
  const bool small = std::fabs(outMin) < 1e15 && std::fabs(outMax) < 1e15;
  for (std::size_t i = 0; i < n; ++i) {
    double v = outMin + (double(cells[i]) - lo) * scale;
    v = std::clamp(v, outMin, outMax);
    out[i] = float(small ? (v + kRound) - kRound : std::nearbyint(v));
  }
}

}  // namespace gis::algebra
