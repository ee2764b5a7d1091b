// LayerCheck::covers: whether a raster sampled over an area holds every cell of it.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "gisattr/agreement.hpp"
#include "gisattr/agreement_layers.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/errors.hpp"
#include "platform/gis/modules/algebra/algebra.hpp"
#include "platform/gis/modules/vector/vector_ops.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/vector.hpp"

namespace gisattr {

using namespace layers;

namespace {

namespace fs = std::filesystem;
using gis::algebra::columnUnder;
using gis::algebra::rowUnder;

// Cells read at a time from an area raster on its own grid.
constexpr std::size_t kBlock = std::size_t(1) << 20;

// What the documentation of the area's layer says: the grid its cells are taken on, the bounds
// that hold them and its reference system.
struct AreaDoc {
  fs::path file;
  bool polygons = false;
  gis::Frame grid;
  gis::Frame doc;  // a raster's own grid
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  std::string system;
};

std::optional<AreaDoc> areaDoc(const Area& area) {
  const auto found = located(area.cellsFrom.empty() ? area.layer.file : area.cellsFrom);
  if (!found) return std::nullopt;
  AreaDoc d;
  d.file = *found;
  try {
    if (isVector(*found)) {
      const auto vdc = base::resolveExisting(fs::path(*found).replace_extension(".vdc").string());
      if (!vdc || !area.on) return std::nullopt;
      const gis::VectorDoc doc = gis::readVectorDoc(*vdc);
      if (doc.objectType != gis::ObjectType::Polygon) return std::nullopt;
      d.polygons = true;
      d.minX = doc.minX, d.maxX = doc.maxX, d.minY = doc.minY, d.maxY = doc.maxY;
      d.system = doc.refSystem;
    } else {
      const gis::Frame f = gis::readRasterFrame(*found).frame;
      d.minX = f.minX, d.maxX = f.maxX, d.minY = f.minY, d.maxY = f.maxY;
      d.system = f.refSystem;
      d.grid = d.doc = f;
    }
  } catch (const gis::FormatError&) {
    return std::nullopt;
  }
  if (area.on) d.grid = *area.on;
  if (gis::frameProblem(d.grid)) return std::nullopt;
  return d;
}

// The first and last of `n` positions whose `centre` lies in [lo, hi], or nullopt when none does.
template <class Centre>
std::optional<std::pair<int, int>> within(int n, double lo, double hi, Centre centre) {
  std::optional<std::pair<int, int>> out;
  for (int k = 0; k < n; ++k) {
    const double c = centre(k);
    if (!(c >= lo && c <= hi)) continue;
    if (!out) out = std::pair{k, k};
    out->second = k;
  }
  return out;
}

// The area's cells, counted against the raster, with the extent they span.
struct Count {
  std::size_t cells = 0, outside = 0;
  int col0 = 0, col1 = -1, row0 = 0, row1 = -1;
  void add(int col, int row, bool in) {
    if (cells++ == 0) col0 = col1 = col, row0 = row1 = row;
    col0 = std::min(col0, col), col1 = std::max(col1, col);
    row0 = std::min(row0, row), row1 = std::max(row1, row);
    outside += !in;
  }
};

// Counts the cells of the area (other than 0 on its grid) and those whose centres the raster of
// frame `r` does not hold.
Count counted(const AreaDoc& d, const gis::Frame& r) {
  const gis::Frame& g = d.grid;
  std::vector<char> colIn(std::size_t(g.cols)), rowIn(std::size_t(g.rows));
  for (int c = 0; c < g.cols; ++c) colIn[std::size_t(c)] = columnUnder(r, g.centreX(c)) >= 0;
  for (int k = 0; k < g.rows; ++k) rowIn[std::size_t(k)] = rowUnder(r, g.centreY(k)) >= 0;
  Count n;
  auto cellsOf = [&](std::span<const float> cells, std::size_t first) {
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (cells[i] == 0) continue;
      const std::size_t at = first + i;
      const int col = int(at % std::size_t(g.cols)), row = int(at / std::size_t(g.cols));
      n.add(col, row, colIn[std::size_t(col)] && rowIn[std::size_t(row)]);
    }
  };
  if (d.polygons) {
    std::vector<float> cells(g.cellCount(), 0.0f);
    gis::vecops::burnPolygons(g, cells, gis::readVector(d.file).features);
    cellsOf(cells, 0);
  } else if (g.sameGrid(d.doc)) {
    // On its own grid the raster is read a block at a time.
    gis::RasterBlocks blocks(d.file);
    std::size_t first = 0;
    for (auto b = blocks.next(kBlock); !b.empty(); b = blocks.next(kBlock)) {
      cellsOf(b, first);
      first += b.size();
    }
  } else {
    // Windowed onto the command's grid, as Window takes it.
    const gis::Raster a = gis::readRaster(d.file);
    cellsOf(gis::algebra::resampleToFrame(a.cells, a.frame(), g), 0);
  }
  return n;
}

}  // namespace

LayerCheck& LayerCheck::covers(const Layer& raster, const Area& area, const std::string& consequence,
                               const std::string& remedy) {
  if (!problem_.empty()) return *this;
  const auto found = located(raster.file);
  if (!found) return *this;
  gis::Frame r;
  try {
    r = gis::readRasterFrame(*found).frame;
  } catch (const gis::FormatError&) {
    return *this;
  }
  const auto d = areaDoc(area);
  if (!d || !gis::vecops::burnableSystems(r.refSystem, d->system)) return *this;
  const gis::Frame& g = d->grid;
  // The cells of the grid that can be in the area have their centres within its bounds: when the
  // raster holds the corners of that block of centres it holds them all, and nothing more is read.
  const auto cols = within(g.cols, d->minX, d->maxX, [&](int c) { return g.centreX(c); });
  const auto rows = within(g.rows, d->minY, d->maxY, [&](int k) { return g.centreY(k); });
  if (!cols || !rows) return *this;
  if (columnUnder(r, g.centreX(cols->first)) >= 0 && columnUnder(r, g.centreX(cols->second)) >= 0 &&
      rowUnder(r, g.centreY(rows->first)) >= 0 && rowUnder(r, g.centreY(rows->second)) >= 0)
    return *this;
  Count n;
  try {
    n = counted(*d, r);
  } catch (const gis::FormatError&) {
    return *this;
  }
  if (n.outside == 0) return *this;
  const double cw = g.cellWidth(), ch = g.cellHeight();
  const std::string extent = "X de " + num(g.minX + n.col0 * cw) + " a " + num(g.minX + (n.col1 + 1) * cw) +
                             ", Y de " + num(g.maxY - (n.row1 + 1) * ch) + " a " + num(g.maxY - n.row0 * ch);
  const std::string outside = n.cells == 1      ? "su única celda queda"
                              : n.outside == n.cells ? "sus " + std::to_string(n.cells) + " celdas quedan"
                              : std::to_string(n.outside) + " de sus " + std::to_string(n.cells) +
                                    (n.outside == 1 ? " celdas queda" : " celdas quedan");
  problem_ = capitalised(named(raster)) + " (X de " + num(r.minX) + " a " + num(r.maxX) + ", Y de " + num(r.minY) +
             " a " + num(r.maxY) + ") no cubre " + named(area.layer) + ": " + outside + " fuera, y " + consequence + ". " +
             (remedy.empty() ? "Elija un raster que cubra al menos " + extent + ", la extensión " +
                                   ofWhat(area.layer.what) + "."
                             : remedy);
  return *this;
}

}  // namespace gisattr
