// Channel deepening and the snapping of points to the greatest weighted attraction nearby.
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "platform/gis/modules/hydrology/hydrology.hpp"
#include "platform/gis/modules/surface/distance.hpp"

namespace gis::hydro {

std::size_t deepenChannels(const Frame& frame, std::span<float> dem, std::span<const float> channels,
                           double width, double depth) {
  const std::size_t n = frame.cellCount();
  if (dem.size() != n || channels.size() != n) throw std::invalid_argument("the rasters differ from the grid");
  if (!(depth > 0) || !std::isfinite(depth)) throw std::invalid_argument("the depth must be greater than 0");
  if (!(width >= 0) || !std::isfinite(width)) throw std::invalid_argument("the width must be 0 or more");
  const double h = width / 2;
  const double cw = frame.cellWidth() * frame.unitDist, ch = frame.cellHeight() * frame.unitDist;
  const int cols = frame.cols, rows = frame.rows;

  std::size_t channelCells = 0;
  for (std::size_t i = 0; i < n; ++i) channelCells += channels[i] >= 1 ? 1 : 0;
  if (channelCells == 0) return 0;

  if (h == 0) {
    for (std::size_t i = 0; i < n; ++i)
      if (channels[i] >= 1) dem[i] = float(double(dem[i]) - depth);
    return channelCells;
  }

  // A channel more than `reach` rows away is farther than h from every cell of a strip, so each
  // strip of rows only needs the channel cells of the strip widened by `reach` rows on both sides.
  const double reachRows = std::ceil(h / ch);
  const int reach = reachRows >= rows ? rows : int(reachRows);
  const int strip = std::max(512, 4 * reach);
  std::vector<float> mask;
  for (int r0 = 0; r0 < rows; r0 += strip) {
    const int r1 = std::min(rows, r0 + strip);
    const int e0 = std::max(0, r0 - reach), e1 = std::min(rows, r1 + reach);
    const std::size_t base = std::size_t(e0) * cols, count = std::size_t(e1 - e0) * cols;
    mask.assign(count, 0.0f);
    bool any = false;
    for (std::size_t i = 0; i < count; ++i)
      if (channels[base + i] != 0) {
        mask[i] = 1;
        any = true;
      }
    if (!any) continue;
    const std::vector<double> d2 = squaredDistanceToNonZero(cols, e1 - e0, mask, cw, ch);
    const double h2 = h * h;
    for (std::size_t i = std::size_t(r0 - e0) * cols, e = std::size_t(r1 - e0) * cols; i < e; ++i) {
      const double q = d2[i];
      if (!(q < h2)) continue;
      if (q == 0 && !(channels[base + i] >= 1)) continue;  // a non-zero cell that is no channel
      const double lowering = q == 0 ? depth : depth * (1 - std::sqrt(q) / h);
      float& cell = dem[base + i];
      cell = float(double(cell) - lowering);
    }
  }
  return channelCells;
}

std::vector<SnappedPoint> snapToAttraction(const Frame& frame, std::span<const float> attraction,
                                           std::span<const PointXY> points, int radius,
                                           double tolerance, bool overhang) {
  if (attraction.size() != frame.cellCount()) throw std::invalid_argument("the raster differs from the grid");
  if (radius < 0) throw std::invalid_argument("the radius must be 0 or more");
  const double cw = frame.cellWidth(), ch = frame.cellHeight();
  const double dw = cw * frame.unitDist, dh = ch * frame.unitDist;
  std::vector<SnappedPoint> out;
  out.reserve(points.size());
  for (const PointXY& p : points) {
    SnappedPoint s;
    s.x = p.x;
    s.y = p.y;
    const bool inside = p.x >= frame.minX && p.x <= frame.maxX && p.y >= frame.minY && p.y <= frame.maxY;
    if (!inside && !(overhang && std::isfinite(p.x) && std::isfinite(p.y))) {
      s.status = SnappedPoint::OffGrid;
      out.push_back(s);
      continue;
    }
    // Cells counted past the edges stay within int for any point whose window can meet the raster.
    const double limit = 4.0 * (double(frame.cols) + double(frame.rows) + radius) + 8;
    const double fc = std::clamp(std::trunc((p.x - frame.minX) / cw), -limit, limit);
    const double fl = std::clamp(std::trunc((p.y - frame.minY) / ch), -limit, limit);
    const int c = inside ? std::min(frame.cols - 1, int(fc)) : int(fc);
    const int l = inside ? std::min(frame.rows - 1, int(fl)) : int(fl);
    const int pr = frame.rows - 1 - l;  // the point's row from the top
    const int c0 = std::max(0, c - radius), c1 = std::min(frame.cols - 1, c + radius);
    const int r0 = std::max(0, pr - radius), r1 = std::min(frame.rows - 1, pr + radius);
    if (c0 > c1 || r0 > r1) {
      s.status = SnappedPoint::OffGrid;
      out.push_back(s);
      continue;
    }
    // Weighted values as the module chain stores them: each step rounded to a 4-byte real.
    auto weighted = [&](int col, int row) {
      const double dx = double(col - c) * dw, dy = double(row - pr) * dh;
      const float dist = float(std::sqrt(dx * dx + dy * dy));
      const float cells = float(double(dist) / cw);
      const float weight = float(double(cells) + 1.0);
      return float(double(attraction[std::size_t(row) * frame.cols + col]) / double(weight));
    };
    double best = -std::numeric_limits<double>::infinity();
    bool found = false;
    for (int r = r0; r <= r1; ++r)
      for (int col = c0; col <= c1; ++col) {
        const float v = weighted(col, r);
        if (std::isfinite(v) && v > best) {
          best = v;
          found = true;
        }
      }
    // A greatest weighted value of exactly 0 means no attraction near the point: the marking of
    // the maximum marks no cell of value 0, so the point keeps its place.
    if (!found || best == 0) {
      s.status = SnappedPoint::NoCandidate;
      out.push_back(s);
      continue;
    }
    const double floor = best - tolerance;
    for (int r = r0; r <= r1 && s.status != SnappedPoint::Moved; ++r)
      for (int col = c0; col <= c1; ++col) {
        const float v = weighted(col, r);
        if (std::isfinite(v) && double(v) >= floor) {
          s.status = SnappedPoint::Moved;
          s.col = col;
          s.row = r;
          s.x = frame.centreX(col);
          s.y = frame.centreY(r);
          break;
        }
      }
    out.push_back(s);
  }
  return out;
}

}  // namespace gis::hydro
