// Vector to raster: burning points (PointRas), lines (LineRas) and polygons (PolyRas) into the
// cells of an existing raster. Cells no feature reaches keep their values.
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "platform/base/files.hpp"
#include "platform/gis/errors.hpp"
#include "platform/gis/modules/vector/vector_ops.hpp"
#include "platform/gis/refsys.hpp"

namespace gis::vecops {
namespace {

void checkSize(const Frame& frame, std::span<const float> cells) {
  if (frame.cols <= 0 || frame.rows <= 0 || cells.size() != frame.cellCount())
    throw ModuleError("raster of " + std::to_string(frame.cols) + "x" + std::to_string(frame.rows) +
                      " cells holds " + std::to_string(cells.size()) + " values");
}

// Position in cell units: u grows with x from min X, v grows downwards from max Y.
struct CellPos {
  double u, v;
};
CellPos toCells(const Frame& f, double x, double y) {
  return {(x - f.minX) * f.cols / (f.maxX - f.minX), (f.maxY - y) * f.rows / (f.maxY - f.minY)};
}

// Clips the segment a-b (cell units) to the frame [0, cols] x [0, rows] (Liang-Barsky).
bool clip(const Frame& f, CellPos& a, CellPos& b) {
  double t0 = 0, t1 = 1;
  const double du = b.u - a.u, dv = b.v - a.v;
  const double p[4] = {-du, du, -dv, dv};
  const double q[4] = {a.u, f.cols - a.u, a.v, f.rows - a.v};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0) {
      if (q[k] < 0) return false;
      continue;
    }
    double t = q[k] / p[k];
    if (p[k] < 0) t0 = std::max(t0, t);
    else t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  const CellPos a0 = a;
  if (t0 > 0) a = {a0.u + t0 * du, a0.v + t0 * dv};
  if (t1 < 1) b = {a0.u + t1 * du, a0.v + t1 * dv};
  return true;
}

int cellIndex(double w, int n) {
  int k = int(std::floor(w));
  return std::clamp(k, 0, n - 1);
}

}  // namespace

std::optional<std::pair<int, int>> cellOf(const Frame& frame, double x, double y) {
  if (!(x >= frame.minX && x <= frame.maxX && y >= frame.minY && y <= frame.maxY)) return {};
  const CellPos p = toCells(frame, x, y);
  return std::pair{cellIndex(p.u, frame.cols), cellIndex(p.v, frame.rows)};
}

bool burnableSystems(const std::string& vectorSystem, const std::string& rasterSystem) {
  const std::string a = canonicalRefName(vectorSystem), b = canonicalRefName(rasterSystem);
  return a.empty() || b.empty() || base::equalsNoCase(a, b);
}

std::vector<MarkedCell> markedCells(const Frame& frame, const std::vector<Feature>& points) {
  std::vector<MarkedCell> marked;
  std::unordered_map<std::size_t, std::size_t> at;  // cell -> its place in `marked`
  for (std::size_t i = 0; i < points.size(); ++i) {
    const float value = keptCellValue(float(points[i].id));
    for (const auto& part : points[i].parts)
      for (const Point2& p : part) {
        const auto cell = cellOf(frame, p.x, p.y);
        if (!cell) continue;  // outside the frame: skipped
        const std::size_t k = std::size_t(cell->second) * std::size_t(frame.cols) + std::size_t(cell->first);
        const auto [it, added] = at.try_emplace(k, marked.size());
        if (added) marked.push_back({k, value, i});
        else marked[it->second] = {k, value, i};
      }
  }
  return marked;
}

void burnPoints(const Frame& frame, std::span<float> cells, const std::vector<Feature>& points,
                PointBurn mode) {
  checkSize(frame, cells);
  if (mode == PointBurn::Identifier) {
    for (const MarkedCell& m : markedCells(frame, points)) cells[m.cell] = m.value;
    return;
  }
  std::unordered_map<std::size_t, float> counts;
  for (const Feature& f : points)
    for (const auto& part : f.parts)
      for (const Point2& p : part)
        if (const auto cell = cellOf(frame, p.x, p.y)) {
          const std::size_t k = std::size_t(cell->second) * frame.cols + cell->first;
          cells[k] = ++counts[k];
        }
}

namespace {

// Calls mark(column, row) for each cell the line part crosses, as LineRas marks them: the cells of
// its vertices, then each segment's cells; stops at the first mark that returns false.
template <class Mark>
void lineCells(const Frame& frame, const std::vector<Point2>& part, Mark&& mark) {
  const int cols = frame.cols, rows = frame.rows;
  for (const Point2& p : part)
    if (auto cell = cellOf(frame, p.x, p.y))
      if (!mark(cell->first, cell->second)) return;
  for (std::size_t s = 1; s < part.size(); ++s) {
    CellPos a = toCells(frame, part[s - 1].x, part[s - 1].y);
    CellPos b = toCells(frame, part[s].x, part[s].y);
    if (!clip(frame, a, b)) continue;
    // Grid traversal (Amanatides & Woo): visit each cell whose inside the segment crosses;
    // through an exact corner it steps diagonally, touching neither side cell.
    int c = cellIndex(a.u, cols), r = cellIndex(a.v, rows);
    const double du = b.u - a.u, dv = b.v - a.v;
    const int sc = du > 0 ? 1 : (du < 0 ? -1 : 0);
    const int sr = dv > 0 ? 1 : (dv < 0 ? -1 : 0);
    const double inf = std::numeric_limits<double>::infinity();
    double tx = sc > 0 ? (c + 1 - a.u) / du : (sc < 0 ? (c - a.u) / du : inf);
    double ty = sr > 0 ? (r + 1 - a.v) / dv : (sr < 0 ? (r - a.v) / dv : inf);
    const double dtx = sc ? 1 / std::abs(du) : inf, dty = sr ? 1 / std::abs(dv) : inf;
    if (!mark(c, r)) return;
    for (;;) {
      const double t = std::min(tx, ty);
      if (t >= 1) break;
      if (tx <= ty) {
        c += sc;
        tx += dtx;
      }
      if (ty <= t) {
        r += sr;
        ty += dty;
      }
      if (c < 0 || r < 0 || c >= cols || r >= rows) break;
      if (!mark(c, r)) return;
    }
  }
}

// Calls mark(column, row) for each cell whose centre lies inside the polygon (its rings combined
// even-odd), as PolyRas marks them, row by row; stops at the first mark that returns false. Only
// the rows firstRow to endRow - 1 are looked at: each row is worked out on its own, so that a row
// gets the same cells whichever rows are looked at with it. `crossings` is working space kept
// between polygons.
template <class Mark>
void polygonCells(const Frame& frame, const Feature& f, std::vector<std::pair<int, double>>& crossings,
                  Mark&& mark, int firstRow = 0, int endRow = std::numeric_limits<int>::max()) {
  const int cols = frame.cols, rows = std::min(frame.rows, endRow);
  const double ch = frame.cellHeight(), cw = frame.cellWidth();
  crossings.clear();  // row, x where a ring crosses the row's centre line
  for (const auto& ring : f.parts) {
    const std::size_t n = ring.size();
    for (std::size_t e = 0; e < n; ++e) {
      const Point2& p = ring[e];
      const Point2& q = ring[(e + 1) % n];  // open rings are closed here
      if (p.y == q.y) continue;
      const double ylo = std::min(p.y, q.y), yhi = std::max(p.y, q.y);
      // Rows whose centre line y satisfies ylo <= y < yhi (half-open: a vertex counts once).
      int r = std::max({0, firstRow, int(std::floor((frame.maxY - yhi) / ch - 0.5)) - 1});
      for (; r < rows; ++r) {
        const double y = frame.centreY(r);
        if (y >= yhi) continue;
        if (y < ylo) break;
        crossings.emplace_back(r, p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y));
      }
    }
  }
  std::sort(crossings.begin(), crossings.end());
  for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
    const int r = crossings[k].first;
    if (crossings[k + 1].first != r) {  // odd count on a row: unclosed geometry, resync
      --k;
      continue;
    }
    const double xa = crossings[k].second, xb = crossings[k + 1].second;
    // Columns whose centre x satisfies xa <= x < xb.
    int c = std::max(0, int(std::floor((xa - frame.minX) / cw - 0.5)) - 1);
    for (; c < cols; ++c) {
      const double x = frame.centreX(c);
      if (x < xa) continue;
      if (x >= xb) break;
      if (!mark(c, r)) return;
    }
  }
}

}  // namespace

void burnLines(const Frame& frame, std::span<float> cells, const std::vector<Feature>& lines) {
  checkSize(frame, cells);
  const std::size_t cols = std::size_t(frame.cols);
  for (const Feature& f : lines) {
    const float id = float(f.id);
    for (const auto& part : f.parts)
      lineCells(frame, part, [&](int c, int r) {
        cells[std::size_t(r) * cols + std::size_t(c)] = id;
        return true;
      });
  }
}

void burnPolygons(const Frame& frame, std::span<float> cells,
                  const std::vector<Feature>& polygons) {
  checkSize(frame, cells);
  burnPolygonRows(frame, 0, cells, polygons);
}

void burnPolygonRows(const Frame& frame, int firstRow, std::span<float> cells,
                     const std::vector<Feature>& polygons) {
  const std::size_t cols = std::size_t(frame.cols);
  if (frame.cols <= 0 || firstRow < 0 || cells.size() % cols != 0 ||
      std::size_t(firstRow) + cells.size() / cols > std::size_t(std::max(frame.rows, 0)))
    throw ModuleError("rows " + std::to_string(firstRow) + " and on of a raster of " + std::to_string(frame.cols) +
                      "x" + std::to_string(frame.rows) + " cells cannot hold " + std::to_string(cells.size()) +
                      " values");
  const int endRow = firstRow + int(cells.size() / cols);
  std::vector<std::pair<int, double>> crossings;
  for (const Feature& f : polygons) {
    const float id = float(f.id);
    polygonCells(
        frame, f, crossings,
        [&](int c, int r) {
          cells[std::size_t(r - firstRow) * cols + std::size_t(c)] = id;
          return true;
        },
        firstRow, endRow);
  }
}

bool marksACell(const Frame& frame, const Feature& feature, ObjectType type) {
  bool marked = false;
  auto found = [&](int, int) {
    marked = true;
    return false;
  };
  switch (type) {
    case ObjectType::Point:
      for (const auto& part : feature.parts)
        for (const Point2& p : part)
          if (cellOf(frame, p.x, p.y)) return true;
      return false;
    case ObjectType::Line:
      for (const auto& part : feature.parts) {
        lineCells(frame, part, found);
        if (marked) return true;
      }
      return false;
    case ObjectType::Polygon: {
      std::vector<std::pair<int, double>> crossings;
      polygonCells(frame, feature, crossings, found);
      return marked;
    }
  }
  return false;
}

}  // namespace gis::vecops
