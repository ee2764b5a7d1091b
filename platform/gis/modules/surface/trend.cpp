#include "platform/gis/modules/surface/trend.hpp"

#include <Eigen/Dense>
#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/gis/module.hpp"
#include "platform/gis/modules/surface/parallel.hpp"

namespace gis {
namespace {

// P_0..P_order at t by the three-term recurrence.
void legendre(double t, int order, double* p) {
  p[0] = 1;
  if (order >= 1) p[1] = t;
  for (int n = 1; n < order; ++n) p[n + 1] = ((2 * n + 1) * t * p[n] - n * p[n - 1]) / (n + 1);
}

// Centre and half-width of the cell centres along one axis (half-width 1 when there is one cell).
struct Axis {
  double centre = 0, half = 1;
  double operator()(double v) const { return (v - centre) / half; }
};

// Upper-triangular R and Q^T z of the least-squares problem of some points, so that partial
// results can be stacked and reduced again (the blocks are fitted in parallel).
struct Reduced {
  Eigen::MatrixXd r;
  Eigen::VectorXd qtz;
};

Reduced reduce(const Eigen::MatrixXd& a, const Eigen::VectorXd& b, int m) {
  Eigen::HouseholderQR<Eigen::MatrixXd> qr(a);
  Reduced out;
  const int rows = std::min<int>(m, int(a.rows()));
  out.r = qr.matrixQR().topRows(rows).triangularView<Eigen::Upper>();
  Eigen::VectorXd qtb = b;
  qtb.applyOnTheLeft(qr.householderQ().transpose());
  out.qtz = qtb.head(rows);
  return out;
}

}  // namespace

int trendTermCount(int order) { return (order + 1) * (order + 2) / 2; }

std::vector<float> trendSurface(const Frame& frame, std::span<const float> cells, int order) {
  if (order < 1 || order > 9) throw std::invalid_argument("order " + std::to_string(order) + " is not between 1 and 9");
  if (cells.size() != frame.cellCount()) throw std::invalid_argument("cells differ from the frame");
  const int m = trendTermCount(order);
  Axis ax, ay;
  ax.centre = 0.5 * (frame.centreX(0) + frame.centreX(frame.cols - 1));
  ay.centre = 0.5 * (frame.centreY(0) + frame.centreY(frame.rows - 1));
  if (frame.cols > 1) ax.half = 0.5 * (frame.centreX(frame.cols - 1) - frame.centreX(0));
  if (frame.rows > 1) ay.half = 0.5 * (frame.centreY(0) - frame.centreY(frame.rows - 1));

  // Terms in the order (i, j) with i + j <= order; design row = P_i(u) P_j(v).
  std::vector<std::pair<int, int>> terms;
  for (int d = 0; d <= order; ++d)
    for (int j = 0; j <= d; ++j) terms.push_back({d - j, j});
  const int stride = order + 1;
  std::vector<double> pu(std::size_t(frame.cols) * stride);
  for (int c = 0; c < frame.cols; ++c) legendre(ax(frame.centreX(c)), order, pu.data() + std::size_t(c) * stride);

  // Bands of rows reduced in parallel straight from the cells (no copy of the points), each by
  // blocks of design rows stacked under its running R.
  const int bandRows = std::max(1, int((std::size_t(1) << 16) / std::size_t(frame.cols)));
  const long long bands = (frame.rows + bandRows - 1) / bandRows;
  const Eigen::Index block = std::max<Eigen::Index>(8 * m, 1024);
  std::vector<Reduced> partial{std::size_t(bands)};
  std::vector<std::size_t> found(static_cast<std::size_t>(bands), 0);
  surface::parallelFor(bands, [&](long long k) {
    Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor> rows(block, m);
    Eigen::VectorXd values(block);
    Eigen::Index filled = 0;
    Reduced acc;
    auto flush = [&] {
      const Eigen::Index top = acc.r.rows();
      Eigen::MatrixXd a(top + filled, m);
      Eigen::VectorXd z(top + filled);
      if (top > 0) {
        a.topRows(top) = acc.r;
        z.head(top) = acc.qtz;
      }
      a.bottomRows(filled) = rows.topRows(filled);
      z.tail(filled) = values.head(filled);
      acc = reduce(a, z, m);
      filled = 0;
    };
    const int r0 = int(k) * bandRows, r1 = std::min(frame.rows, r0 + bandRows);
    std::size_t count = 0;
    for (int r = r0; r < r1; ++r) {
      double pv[10];
      legendre(ay(frame.centreY(r)), order, pv);
      const float* src = cells.data() + std::size_t(r) * frame.cols;
      for (int c = 0; c < frame.cols; ++c) {
        if (src[c] == 0) continue;
        const double* p = pu.data() + std::size_t(c) * stride;
        double* row = rows.row(filled).data();
        for (int t = 0; t < m; ++t) row[t] = p[terms[t].first] * pv[terms[t].second];
        values(filled) = double(src[c]);
        ++count;
        if (++filled == block) flush();
      }
    }
    if (filled > 0) flush();
    partial[std::size_t(k)] = std::move(acc);
    found[std::size_t(k)] = count;
  });
  std::size_t points = 0;
  for (std::size_t n : found) points += n;
  if (points < std::size_t(m))
    throw std::invalid_argument("order " + std::to_string(order) + " needs at least " + std::to_string(m) +
                                " non-zero cells, found " + std::to_string(points));
  Eigen::Index stacked = 0;
  for (const auto& p : partial) stacked += p.r.rows();
  Eigen::MatrixXd a(stacked, m);
  Eigen::VectorXd z(stacked);
  Eigen::Index at = 0;
  for (const auto& p : partial) {
    a.middleRows(at, p.r.rows()) = p.r;
    z.segment(at, p.r.rows()) = p.qtz;
    at += p.r.rows();
  }
  const Reduced total = reduce(a, z, m);

  // The small triangular system by SVD, which also tells whether the cells determine the surface
  // (cells on one line cannot fix a tilt across it).
  Eigen::JacobiSVD<Eigen::MatrixXd> svd(total.r, Eigen::ComputeFullU | Eigen::ComputeFullV);
  const auto& s = svd.singularValues();
  if (s.size() < m || !(s(m - 1) > 1e-10 * s(0)))
    throw std::invalid_argument("the " + std::to_string(points) +
                                " non-zero cells do not determine a surface of order " + std::to_string(order) +
                                " (they lie on a line or a curve of low order)");
  const Eigen::VectorXd coef = svd.solve(total.qtz);

  // Evaluation: collapse the y terms once per row, then one short sum per cell.
  std::vector<float> out(frame.cellCount());
  surface::parallelFor(frame.rows, [&](long long r) {
    double pv[10], byX[10] = {0};
    legendre(ay(frame.centreY(int(r))), order, pv);
    for (int t = 0; t < m; ++t) byX[terms[t].first] += coef(t) * pv[terms[t].second];
    float* row = out.data() + std::size_t(r) * frame.cols;
    for (int c = 0; c < frame.cols; ++c) {
      const double* p = pu.data() + std::size_t(c) * (order + 1);
      double v = 0;
      for (int i = 0; i <= order; ++i) v += byX[i] * p[i];
      row[c] = float(v);
    }
  });
  return out;
}

void runTrend(ModuleContext& ctx) {
  ctx.expectCount({4});
  ctx.flag(3, "report", {"N"});
  const long long order = ctx.whole(4, "order");
  if (order < 1 || order > 9) ctx.fail(4, "order", "must be a whole number from 1 to 9");
  const Raster in = ctx.readRaster(1);
  std::vector<float> cells;
  try {
    cells = trendSurface(in.frame(), in.cells, int(order));
  } catch (const std::invalid_argument& e) {
    ctx.fail(e.what());
  }
  ctx.writeRaster(2, in.frame(), DataType::Real, std::move(cells), in.doc.valueUnits);
}

}  // namespace gis
