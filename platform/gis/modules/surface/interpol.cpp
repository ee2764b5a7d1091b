#include "platform/gis/modules/surface/interpol.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/errors.hpp"
#include "platform/gis/module.hpp"
#include "platform/gis/modules/surface/parallel.hpp"
#include "platform/gis/vector.hpp"

namespace gis {
namespace {

// Chebyshev nodes per axis of a block. With the distant stations at least one block extent away,
// the interpolation error of their sum falls below 1e-9 of its size (tests hold it to the direct sum).
constexpr int kNodes = 12;

// Stations as separate coordinate arrays: the inner loops run over them.
struct StationSet {
  std::vector<double> x, y, v;
  std::size_t size() const { return x.size(); }
  void clear() {
    x.clear();
    y.clear();
    v.clear();
  }
  void add(double sx, double sy, double sv) {
    x.push_back(sx);
    y.push_back(sy);
    v.push_back(sv);
  }
};

struct Sums {
  double num = 0, den = 0;
  double onSum = 0;  // stations on the point itself (weighted average only)
  int on = 0;
};

struct Settings {
  InterpolModel model;
  double halfPower;  // p / 2: weights are (d^2)^(-p/2)
  double floor2;     // gravity model: d^2 floored at (half a cell width)^2
  double on2;        // d^2 at or below which a station counts as on the cell centre
};

// Kind 2: p = 2, kind 1: p = 1, kind 0: any other exponent (pow).
template <int Kind>
inline double inversePower(double d2, double halfPower) {
  if constexpr (Kind == 2) {
    return 1.0 / d2;
  } else if constexpr (Kind == 1) {
    return 1.0 / std::sqrt(d2);
  } else {
    return std::pow(d2, -halfPower);
  }
}

template <int Kind, bool Gravity>
inline void accumulate(const StationSet& s, double px, double py, const Settings& k, Sums& out) {
  const std::size_t n = s.size();
  const double* xs = s.x.data();
  const double* ys = s.y.data();
  const double* vs = s.v.data();
  double num = 0, den = 0;
  std::size_t i = 0;
  if constexpr (!Gravity) {
    // Four independent sums keep the divisions in flight; a station on the point (rare) sends
    // the whole point through the careful loop below.
    double n4[4] = {0, 0, 0, 0}, d4[4] = {0, 0, 0, 0};
    bool on = false;
    for (; i + 4 <= n; i += 4) {
      for (int l = 0; l < 4; ++l) {
        const double dx = xs[i + l] - px, dy = ys[i + l] - py;
        const double d2 = dx * dx + dy * dy;
        on |= d2 <= k.on2;
        const double w = inversePower<Kind>(d2, k.halfPower);
        n4[l] += w * vs[i + l];
        d4[l] += w;
      }
    }
    if (on) {
      i = 0;
    } else {
      num = (n4[0] + n4[1]) + (n4[2] + n4[3]);
      den = (d4[0] + d4[1]) + (d4[2] + d4[3]);
    }
  }
  for (; i < n; ++i) {
    const double dx = xs[i] - px, dy = ys[i] - py;
    const double d2 = dx * dx + dy * dy;
    if constexpr (Gravity) {
      num += vs[i] * inversePower<Kind>(std::max(d2, k.floor2), k.halfPower);
    } else {
      if (d2 <= k.on2) {
        out.onSum += vs[i];
        ++out.on;
        continue;
      }
      const double w = inversePower<Kind>(d2, k.halfPower);
      num += w * vs[i];
      den += w;
    }
  }
  out.num += num;
  out.den += den;
}

template <int Kind, bool Gravity>
inline float finish(const Sums& s) {
  if constexpr (Gravity) {
    return float(s.num);
  } else {
    if (s.on > 0) return float(s.onSum / s.on);
    return float(s.num / s.den);
  }
}

// Chebyshev points of the first kind on [a, b] and their barycentric weights.
void chebyshev(double a, double b, double* nodes, double* weights) {
  for (int j = 0; j < kNodes; ++j) {
    const double t = (2 * j + 1) * std::numbers::pi / (2 * kNodes);
    nodes[j] = 0.5 * (a + b) + 0.5 * (b - a) * std::cos(t);
    weights[j] = ((j % 2) ? -1.0 : 1.0) * std::sin(t);
  }
}

// Lagrange basis values of the nodes at each position (positions.size() x kNodes).
void lagrangeRows(const std::vector<double>& positions, const double* nodes, const double* weights,
                  std::vector<double>& out) {
  out.assign(positions.size() * kNodes, 0.0);
  for (std::size_t i = 0; i < positions.size(); ++i) {
    double* row = out.data() + i * kNodes;
    const double x = positions[i];
    int exact = -1;
    double total = 0;
    for (int j = 0; j < kNodes; ++j) {
      const double diff = x - nodes[j];
      if (diff == 0) {
        exact = j;
        break;
      }
      row[j] = weights[j] / diff;
      total += row[j];
    }
    if (exact >= 0) {
      std::fill(row, row + kNodes, 0.0);
      row[exact] = 1.0;
    } else {
      for (int j = 0; j < kNodes; ++j) row[j] /= total;
    }
  }
}

class Interpolator {
 public:
  Interpolator(std::span<const Station> stations, const Frame& frame, InterpolModel model,
               double exponent)
      : frame_(frame) {
    if (stations.empty()) throw std::invalid_argument("Interpol: no point to interpolate from");
    if (!(exponent > 0) || !std::isfinite(exponent))
      throw std::invalid_argument("Interpol: the distance exponent must be greater than 0");
    if (frame.cols <= 0 || frame.rows <= 0)
      throw std::invalid_argument("Interpol: the grid has no cells");
    for (const auto& s : stations) all_.add(s.x, s.y, s.value);
    const double cw = frame.cellWidth(), ch = frame.cellHeight();
    settings_.model = model;
    settings_.halfPower = exponent / 2;
    settings_.floor2 = 0.25 * cw * cw;
    const double small = 1e-9 * std::min(cw, ch);
    settings_.on2 = small * small;
    kind_ = exponent == 2 ? 2 : exponent == 1 ? 1 : 0;
    xs_.resize(frame.cols);
    ys_.resize(frame.rows);
    for (int c = 0; c < frame.cols; ++c) xs_[c] = frame.centreX(c);
    for (int r = 0; r < frame.rows; ++r) ys_[r] = frame.centreY(r);
  }

  std::vector<float> direct() const {
    std::vector<float> cells(frame_.cellCount());
    surface::parallelFor(frame_.rows, [&](long long r) {
      directBlock(all_, 0, frame_.cols, int(r), int(r) + 1, cells.data());
    });
    return cells;
  }

  std::vector<float> fast() const {
    // Block side balancing the exact near sums (which grow with the block's area) against the
    // node sums (which shrink with it): about sqrt(nodes * sqrt(cells) / 3) cells.
    const double side = std::sqrt(kNodes * std::sqrt(double(frame_.cellCount())) / 3.0);
    const int block = std::clamp(int(side), 2 * kNodes, 256);
    const int bx = (frame_.cols + block - 1) / block, by = (frame_.rows + block - 1) / block;
    std::vector<float> cells(frame_.cellCount());
    surface::parallelFor((long long)bx * by, [&](long long t) {
      const int c0 = int(t % bx) * block, r0 = int(t / bx) * block;
      tile(c0, std::min(c0 + block, frame_.cols), r0, std::min(r0 + block, frame_.rows), cells.data());
    });
    return cells;
  }

 private:
  template <class Fn>
  void dispatch(Fn&& fn) const {
    const bool gravity = settings_.model == InterpolModel::Gravity;
    switch (kind_) {
      case 2: gravity ? fn.template operator()<2, true>() : fn.template operator()<2, false>(); break;
      case 1: gravity ? fn.template operator()<1, true>() : fn.template operator()<1, false>(); break;
      default: gravity ? fn.template operator()<0, true>() : fn.template operator()<0, false>(); break;
    }
  }

  void directBlock(const StationSet& set, int c0, int c1, int r0, int r1, float* cells) const {
    dispatch([&]<int Kind, bool Gravity>() {
      for (int r = r0; r < r1; ++r) {
        float* out = cells + std::size_t(r) * frame_.cols;
        for (int c = c0; c < c1; ++c) {
          Sums s;
          accumulate<Kind, Gravity>(set, xs_[c], ys_[r], settings_, s);
          out[c] = finish<Kind, Gravity>(s);
        }
      }
    });
  }

  void tile(int c0, int c1, int r0, int r1, float* cells) const {
    const int nc = c1 - c0, nr = r1 - r0;
    if (nc < 2 * kNodes || nr < 2 * kNodes) {
      directBlock(all_, c0, c1, r0, r1, cells);
      return;
    }
    // Box of the block's cell centres and the margin beyond which a station is "distant".
    const double x0 = xs_[c0], x1 = xs_[c1 - 1];
    const double y0 = ys_[r1 - 1], y1 = ys_[r0];
    const double margin = std::max(x1 - x0, y1 - y0);
    StationSet near, far;
    for (std::size_t i = 0; i < all_.size(); ++i) {
      const double x = all_.x[i], y = all_.y[i];
      const bool isNear = x >= x0 - margin && x <= x1 + margin && y >= y0 - margin && y <= y1 + margin;
      (isNear ? near : far).add(x, y, all_.v[i]);
    }
    if (far.size() == 0) {
      directBlock(near, c0, c1, r0, r1, cells);
      return;
    }
    double nodeX[kNodes], nodeY[kNodes], weightX[kNodes], weightY[kNodes];
    chebyshev(x0, x1, nodeX, weightX);
    chebyshev(y0, y1, nodeY, weightY);
    // Sums of the distant stations at the nodes: num[j][k], den[j][k] for node (x_j, y_k).
    double num[kNodes][kNodes], den[kNodes][kNodes];
    dispatch([&]<int Kind, bool Gravity>() {
      for (int j = 0; j < kNodes; ++j)
        for (int k = 0; k < kNodes; ++k) {
          Sums s;
          accumulate<Kind, Gravity>(far, nodeX[j], nodeY[k], settings_, s);
          num[j][k] = s.num;
          den[j][k] = s.den;
        }
    });
    std::vector<double> lx, ly;
    lagrangeRows(std::vector<double>(xs_.begin() + c0, xs_.begin() + c1), nodeX, weightX, lx);
    lagrangeRows(std::vector<double>(ys_.begin() + r0, ys_.begin() + r1), nodeY, weightY, ly);
    dispatch([&]<int Kind, bool Gravity>() {
      for (int r = 0; r < nr; ++r) {
        // Collapse the y direction for this row first: rowNum[j] = sum_k num[j][k] Ly[r][k].
        const double* lyr = ly.data() + std::size_t(r) * kNodes;
        double rowNum[kNodes], rowDen[kNodes];
        for (int j = 0; j < kNodes; ++j) {
          double a = 0, b = 0;
          for (int k = 0; k < kNodes; ++k) {
            a += num[j][k] * lyr[k];
            b += den[j][k] * lyr[k];
          }
          rowNum[j] = a;
          rowDen[j] = b;
        }
        const double py = ys_[r0 + r];
        float* out = cells + std::size_t(r0 + r) * frame_.cols;
        for (int c = 0; c < nc; ++c) {
          const double* lxc = lx.data() + std::size_t(c) * kNodes;
          Sums s;
          for (int j = 0; j < kNodes; ++j) {
            s.num += rowNum[j] * lxc[j];
            s.den += rowDen[j] * lxc[j];
          }
          accumulate<Kind, Gravity>(near, xs_[c0 + c], py, settings_, s);
          out[c0 + c] = finish<Kind, Gravity>(s);
        }
      }
    });
  }

  const Frame& frame_;
  StationSet all_;
  Settings settings_{};
  int kind_ = 0;
  std::vector<double> xs_, ys_;
};

}  // namespace

std::vector<float> interpolate(std::span<const Station> stations, const Frame& frame,
                               InterpolModel model, double exponent) {
  return Interpolator(stations, frame, model, exponent).fast();
}

std::vector<float> interpolateDirect(std::span<const Station> stations, const Frame& frame,
                                     InterpolModel model, double exponent) {
  return Interpolator(stations, frame, model, exponent).direct();
}

void runInterpol(ModuleContext& ctx) {
  ctx.expectCount({13});
  if (ctx.whole(1, "input kind") != 1) ctx.fail(1, "input kind", "must be 1 (point vector)");
  const fs::path pointsFile = ctx.input(2, Role::Vector);
  const std::string units = ctx.docText(4, "value units");
  const long long model = ctx.whole(5, "model");
  if (model != 1 && model != 2)
    ctx.fail(5, "model", "must be 1 (distance-weighted average) or 2 (potential model)");
  const double exponent = ctx.number(6, "distance exponent");
  if (!(exponent > 0)) ctx.fail(6, "distance exponent", "must be greater than 0");
  ctx.flag(7, "search option", {"N", "Y"});
  if (ctx.whole(8, "constant") != 2) ctx.fail(8, "constant", "must be 2");
  if (ctx.whole(9, "constant") != 2) ctx.fail(9, "constant", "must be 2");
  const long long cols = ctx.whole(10, "columns");
  const long long rows = ctx.whole(11, "rows");
  if (cols <= 0 || cols > 1000000) ctx.fail(10, "columns", "must be between 1 and 1000000");
  if (rows <= 0 || rows > 1000000) ctx.fail(11, "rows", "must be between 1 and 1000000");
  ctx.flag(12, "window mode", {"W"});
  const fs::path windowFile = ctx.input(13, Role::Other);

  // Window: min X, max X, min Y, max Y, one per line.
  std::vector<double> bounds;
  std::vector<std::string> lines;
  try {
    lines = base::readTextLines(windowFile);
  } catch (const std::exception& e) {
    ctx.fail(13, "window file", e.what());
  }
  for (const auto& line : lines) {
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    auto value = base::parseNumber(line);
    if (!value)
      ctx.fail(13, "window file", "line " + std::to_string(bounds.size() + 1) + " '" + line + "' is not a number");
    bounds.push_back(*value);
  }
  if (bounds.size() != 4)
    ctx.fail(13, "window file", "holds " + std::to_string(bounds.size()) +
                                    " numbers, expected 4 (min X, max X, min Y, max Y)");
  if (!(bounds[0] < bounds[1]) || !(bounds[2] < bounds[3]))
    ctx.fail(13, "window file", "inverted or empty window (min X " + base::formatGeneral(bounds[0]) +
                                    ", max X " + base::formatGeneral(bounds[1]) + ", min Y " +
                                    base::formatGeneral(bounds[2]) + ", max Y " +
                                    base::formatGeneral(bounds[3]) + ")");

  Vector points;
  try {
    points = readVector(pointsFile);
  } catch (const std::exception& e) {
    ctx.fail(2, "points", e.what());
  }
  if (points.doc.objectType != ObjectType::Point) ctx.fail(2, "points", "not a point vector");
  std::vector<Station> stations;
  stations.reserve(points.features.size());
  for (const auto& f : points.features)
    for (const auto& part : f.parts)
      for (const auto& p : part) stations.push_back({p.x, p.y, f.id});
  if (stations.empty()) ctx.fail(2, "points", "the vector holds no point");

  Frame frame;
  frame.cols = int(cols);
  frame.rows = int(rows);
  frame.minX = bounds[0];
  frame.maxX = bounds[1];
  frame.minY = bounds[2];
  frame.maxY = bounds[3];
  frame.refSystem = points.doc.refSystem;
  frame.refUnits = points.doc.refUnits;
  frame.unitDist = points.doc.unitDist;
  ctx.requireFrame(frame);
  const auto cells = interpolate(stations, frame,
                                 model == 1 ? InterpolModel::WeightedAverage : InterpolModel::Gravity,
                                 exponent);
  ctx.writeRaster(3, frame, DataType::Real, std::move(cells), units.empty() ? "unknown" : units);
}

}  // namespace gis
