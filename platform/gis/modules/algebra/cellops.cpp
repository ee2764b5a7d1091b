// Cell-by-cell operations: Overlay, Scalar, Transform, Reclass and the integer rounding of Convert.
// Each operation is chosen once per raster and applied in a plain loop over the cells, so the
// compiler sees a branch-free body (no per-cell call through a pointer or switch).
#include <charconv>
#include <cmath>
#include <numbers>

#include "platform/gis/modules/algebra/algebra.hpp"
#include "platform/gis/modules/surface/parallel.hpp"

namespace gis::algebra {

namespace {

// A double result stored as a cell: 0 unless it is a finite 4-byte real.
inline float store(double r) {
  const float f = static_cast<float>(r);
  return std::isfinite(f) ? f : 0.0f;
}

// Calls body(begin, end) over [0, n): large rasters in blocks on the engine's threads (each cell
// is worked out on its own, so the blocks give what one pass gives).
template <class Body>
void inBlocks(std::size_t n, Body body) {
  constexpr std::size_t kBlock = std::size_t(1) << 16;
  if (n < 16 * kBlock || surface::workerThreads() == 1) {
    body(std::size_t(0), n);
    return;
  }
  surface::parallelFor((long long)((n + kBlock - 1) / kBlock), [&](long long k) {
    const std::size_t b = std::size_t(k) * kBlock;
    body(b, std::min(n, b + kBlock));
  });
}

template <class Op>
void binary(std::span<float> a, std::span<const float> b, Op op) {
  float* pa = a.data();
  const float* pb = b.data();
  inBlocks(a.size(), [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) pa[i] = store(op(double(pa[i]), double(pb[i])));
  });
}

template <class Op>
void unary(std::span<float> a, Op op) {
  float* pa = a.data();
  inBlocks(a.size(), [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) pa[i] = store(op(double(pa[i])));
  });
}

}  // namespace

NotWholeCell::NotWholeCell(int c, int r, float v)
    : std::runtime_error("cell at column " + std::to_string(c) + ", row " + std::to_string(r) +
                         " holds " + [v] {
                           char buf[32];
                           auto res = std::to_chars(buf, buf + sizeof buf, v);
                           return std::string(buf, res.ptr);
                         }() + ", not a whole number"),
      col(c),
      row(r),
      value(v) {}

double exactCellValue(float v) {
  if (!std::isfinite(v)) return 0;
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  double d = 0;
  std::from_chars(buf, res.ptr, d);
  return d;
}

bool overlayOpValid(long long op) {
  switch (op) {
    case 1: case 2: case 3: case 4: case 41: case 42: case 6: case 7: return true;
    default: return false;
  }
}

bool overlayKeepsInteger(long long op) { return op == 1 || op == 2 || op == 3 || op == 7; }

void overlay(std::span<float> first, std::span<const float> second, int op) {
  if (first.size() != second.size()) throw std::invalid_argument("overlay: sizes differ");
  switch (op) {
    case 1: binary(first, second, [](double a, double b) { return a + b; }); break;
    case 2: binary(first, second, [](double a, double b) { return a - b; }); break;
    case 3: binary(first, second, [](double a, double b) { return a * b; }); break;
    case 4: case 41: case 42:
      binary(first, second, [](double a, double b) { return b == 0 ? 0.0 : a / b; });
      break;
    case 6: binary(first, second, [](double a, double b) { return std::pow(a, b); }); break;
    case 7: binary(first, second, [](double a, double b) { return a != 0 ? a : b; }); break;
    default: throw std::invalid_argument("overlay: unknown operation " + std::to_string(op));
  }
}

bool scalarOpValid(long long op) { return op >= 1 && op <= 5; }

void scalar(std::span<float> cells, int op, double value) {
  switch (op) {
    case 1: unary(cells, [value](double a) { return a + value; }); break;
    case 2: unary(cells, [value](double a) { return a - value; }); break;
    case 3: unary(cells, [value](double a) { return a * value; }); break;
    case 4:
      if (value == 0) throw std::invalid_argument("division by zero");
      unary(cells, [value](double a) { return a / value; });
      break;
    case 5:
      // Whole exponents go through pow as well: pow(-2, 3) is -8, pow(-2, 0.5) is NaN -> 0.
      unary(cells, [value](double a) { return std::pow(a, value); });
      break;
    default: throw std::invalid_argument("scalar: unknown operation " + std::to_string(op));
  }
}

bool transformOpValid(long long op) {
  switch (op) {
    case 1: case 3: case 5: case 6: case 7: case 8: case 9: case 11: case 13: return true;
    default: return false;
  }
}

void transform(std::span<float> cells, int op) {
  switch (op) {
    case 1: unary(cells, [](double a) { return a == 0 ? 0.0 : 1.0 / a; }); break;
    case 3: unary(cells, [](double a) { return std::exp(a); }); break;
    case 5: unary(cells, [](double a) { return a < 0 ? 0.0 : std::sqrt(a); }); break;
    case 6: unary(cells, [](double a) { return a * a; }); break;
    case 7: unary(cells, [](double a) { return std::sin(a); }); break;
    case 8: unary(cells, [](double a) { return std::cos(a); }); break;
    case 9: unary(cells, [](double a) { return std::tan(a); }); break;
    case 11:
      // Beyond the polar circles the sunset-angle argument leaves [-1, 1]: the clamp gives
      // pi (polar day) or 0 (polar night), as FAO-56 does.
      unary(cells, [](double a) { return std::acos(a < -1 ? -1.0 : (a > 1 ? 1.0 : a)); });
      break;
    case 13: unary(cells, [](double a) { return a * (std::numbers::pi / 180.0); }); break;
    default: throw std::invalid_argument("transform: unknown operation " + std::to_string(op));
  }
}

void reclass(std::span<float> cells, const std::vector<ReclassClass>& classes, bool realInput) {
  // Every class becomes a half-open interval [lo, hi) of doubles: from == to becomes
  // [from, next double above from), which holds exactly the value from; from > to is dropped.
  struct Interval {
    double lo, hi;
    float value;
  };
  std::vector<Interval> iv;
  iv.reserve(classes.size());
  for (const ReclassClass& c : classes) {
    double from = c.from, to = c.to;
    if (realInput) {
      from = double(static_cast<float>(from));
      to = double(static_cast<float>(to));
    }
    if (from > to) continue;
    if (from == to) to = std::nextafter(from, INFINITY);
    iv.push_back({from, to, store(c.newValue)});
  }
  if (iv.empty()) return;
  const Interval* first = iv.data();
  const Interval* last = first + iv.size();
  float* p = cells.data();
  inBlocks(cells.size(), [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      const double v = p[i];
      for (const Interval* k = first; k != last; ++k) {
        if (k->lo <= v && v < k->hi) {
          p[i] = k->value;
          break;
        }
      }
    }
  });
}

void roundHalfEven(std::span<float> cells) {
  // The default floating-point rounding mode is to nearest, ties to even.
  for (float& v : cells) v = std::isfinite(v) ? std::nearbyint(v) : 0.0f;
}

}  // namespace gis::algebra
