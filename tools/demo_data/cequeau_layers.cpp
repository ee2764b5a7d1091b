#include "tools/demo_data/cequeau_layers.hpp"

// The rivers follow the channel the engine's own hydrology routes on the DEM (the cells of largest
// accumulation, downstream from a head), so deepening them changes the DEM where water already
// runs, and the stations can be moved onto them within a cell or two.
#include <algorithm>
#include <cmath>
#include <string>
#include <system_error>
#include <vector>

#include "platform/gis/engine.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/vector.hpp"

namespace demo {
namespace {

namespace fs = std::filesystem;

// The cell of largest accumulation within `radius` cells of a point of the unit square.
std::size_t largestNear(const gis::Raster& acc, double u, double v, int radius) {
  const gis::Frame& f = acc.frame();
  const int c0 = int(u * f.cols), r0 = int((1 - v) * f.rows);
  std::size_t best = 0;
  float bestAcc = -1;
  for (int r = std::max(0, r0 - radius); r <= std::min(f.rows - 1, r0 + radius); ++r)
    for (int c = std::max(0, c0 - radius); c <= std::min(f.cols - 1, c0 + radius); ++c)
      if (acc.at(c, r) > bestAcc) {
        bestAcc = acc.at(c, r);
        best = std::size_t(r) * f.cols + c;
      }
  return best;
}

// From `head` downstream: each step goes to the neighbour of largest accumulation, as long as it
// drains more than the cell it leaves; the trace stops there, or on a cell of `stopOn`.
std::vector<std::size_t> traceDown(const gis::Raster& acc, std::size_t head, const std::vector<char>& stopOn) {
  const gis::Frame& f = acc.frame();
  std::vector<std::size_t> path{head};
  std::size_t at = head;
  while (!stopOn[at]) {
    const int c = int(at % std::size_t(f.cols)), r = int(at / std::size_t(f.cols));
    std::size_t next = at;
    float best = acc.cells[at];
    for (int dr = -1; dr <= 1; ++dr)
      for (int dc = -1; dc <= 1; ++dc) {
        const int cc = c + dc, rr = r + dr;
        if ((dc == 0 && dr == 0) || cc < 0 || rr < 0 || cc >= f.cols || rr >= f.rows) continue;
        const std::size_t k = std::size_t(rr) * f.cols + cc;
        if (acc.cells[k] > best) {
          best = acc.cells[k];
          next = k;
        }
      }
    if (next == at) break;
    path.push_back(next);
    at = next;
  }
  return path;
}

gis::Feature lineOf(double id, const std::vector<std::size_t>& cells, const gis::Frame& f) {
  gis::Feature line;
  line.id = id;
  line.parts.emplace_back();
  for (std::size_t k : cells)
    line.parts[0].push_back({f.centreX(int(k % std::size_t(f.cols))), f.centreY(int(k / std::size_t(f.cols)))});
  return line;
}

void removeRaster(const fs::path& rst) {
  std::error_code ec;
  fs::remove(rst, ec);
  fs::remove(gis::docPathFor(rst), ec);
}

}  // namespace

void writeCequeauLayers(const fs::path& dir) {
  gis::Engine& engine = gis::Engine::instance();
  const std::string filled = (dir / "~$~CquFill.rst").string(), accName = (dir / "~$~CquAcc.rst").string();
  engine.runModule("pitremoval", {(dir / "dem.rst").string(), filled});
  engine.runModule("Runoff", {filled, accName, "N", "none", "none", "none", "none"});
  const gis::Raster acc = gis::readRaster(accName);
  removeRaster(filled);
  removeRaster(accName);
  const gis::Raster dem = gis::readRaster(dir / "dem.rst");
  const gis::Frame& f = dem.frame();

  // Rivers: 1 the main valley from its head to the outlet, 2 the western tributary down to where
  // it meets the main valley.
  std::vector<char> none(f.cellCount(), 0), onMain(f.cellCount(), 0);
  const std::vector<std::size_t> main = traceDown(acc, largestNear(acc, 0.55, 0.86, 6), none);
  for (std::size_t k : main) onMain[k] = 1;
  const std::vector<std::size_t> tributary = traceDown(acc, largestNear(acc, 0.24, 0.70, 6), onMain);
  gis::VectorDoc doc;
  doc.refSystem = "utm-14n";
  doc.refUnits = "m";
  doc.objectType = gis::ObjectType::Line;
  gis::writeVector(dir / "rios.vct", gis::ObjectType::Line, {lineOf(1, main, f), lineOf(2, tributary, f)}, doc,
                   {"Ríos", "identifiers"});

  // Hydrometric stations: 1 near the outlet on the main river, 2 halfway down the tributary one
  // cell east of it (moved onto the river when the form is asked to).
  const std::size_t outlet = main[main.size() * 9 / 10], halfway = tributary[tributary.size() / 2];
  const auto x = [&](std::size_t k) { return f.centreX(int(k % std::size_t(f.cols))); };
  const auto y = [&](std::size_t k) { return f.centreY(int(k / std::size_t(f.cols))); };
  doc.objectType = gis::ObjectType::Point;
  gis::writeVector(dir / "hidrometricas.vct", gis::ObjectType::Point,
                   {{1, {{{x(outlet), y(outlet)}}}}, {2, {{{x(halfway) + f.cellWidth(), y(halfway)}}}}}, doc,
                   {"Estaciones hidrométricas", "identifiers"});

  // Land cover: 1 a lake on the upper main valley, 3 marshes along the rivers in the low ground,
  // 2 forests on the heights, 4 the rest.
  std::vector<char> river(f.cellCount(), 0);
  for (const auto* line : {&main, &tributary})
    for (std::size_t k : *line) river[k] = 1;
  const std::size_t lakeCentre = main[main.size() / 5];
  const int lc = int(lakeCentre % std::size_t(f.cols)), lr = int(lakeCentre / std::size_t(f.cols));
  const auto [lo, hi] = std::minmax_element(dem.cells.begin(), dem.cells.end());
  const float low = *lo + 0.2f * (*hi - *lo), high = *lo + 0.4f * (*hi - *lo);
  std::vector<float> cover(f.cellCount(), 4);
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.cols; ++c) {
      const std::size_t k = std::size_t(r) * f.cols + c;
      bool nearRiver = false;
      for (int dr = -3; dr <= 3 && !nearRiver; ++dr)
        for (int dc = -3; dc <= 3 && !nearRiver; ++dc) {
          const int cc = c + dc, rr = r + dr;
          nearRiver = cc >= 0 && rr >= 0 && cc < f.cols && rr < f.rows && river[std::size_t(rr) * f.cols + cc];
        }
      if (std::hypot(c - lc, r - lr) <= 6)
        cover[k] = 1;
      else if (nearRiver && dem.cells[k] < low)
        cover[k] = 3;
      else if (dem.cells[k] > high)
        cover[k] = 2;
    }
  gis::WriteOptions o{"Ocupación del suelo", "classes", false,
                      {{1, "Lagos"}, {2, "Bosques"}, {3, "Ciénegas"}, {4, "Otros"}}};
  gis::writeRaster(dir / "ocupacion.rst", f, gis::DataType::Byte, cover, o);
}

}  // namespace demo
