#include "platform/gis/grid_frame.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/base/numtext.hpp"
#include "platform/gis/engine.hpp"

namespace gis {
namespace {

// Columns or rows over an extent: extent / cell size rounded up, at least 1. A quotient within
// rounding noise of a whole number is that number (0.9 / 0.3 gives 3 columns, not 4).
int countOver(double extent, double cellSize) {
  double q = extent / cellSize;
  const double nearest = std::round(q);
  if (std::abs(q - nearest) <= 1e-9 * std::max(1.0, std::abs(q))) q = nearest;
  q = std::ceil(q);
  if (!(q <= double(std::numeric_limits<int>::max())))
    throw std::runtime_error("La resolución " + base::formatGeneral(cellSize) + " da demasiadas columnas o líneas (" +
                             base::formatGeneral(q) + ").");
  return std::max(1, int(q));
}

double docNumber(const std::string& text, const std::string& file, int code) {
  auto v = base::parseNumber(text);
  if (!v) throw std::runtime_error(file + ": documentation field " + std::to_string(code) + " '" + text +
                                   "' is not a number");
  return *v;
}

// The documentation file of a raster: its name up to the last "." + ".rdc".
std::string rdcOf(const std::string& raster) {
  std::size_t slash = raster.find_last_of("/\\");
  std::size_t dot = raster.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return raster + ".rdc";
  return raster.substr(0, dot) + ".rdc";
}

}  // namespace

Frame GridFrame::frame() const {
  Frame f;
  f.cols = cols;
  f.rows = rows;
  f.minX = base::generalTextValue(minX);
  f.maxX = base::generalTextValue(maxX);
  f.minY = base::generalTextValue(minY);
  f.maxY = base::generalTextValue(maxY);
  f.refSystem = refSystem;
  f.refUnits = refUnits;
  return f;
}

double rasterDocNumber(const std::string& raster, int code) {
  const std::string rdc = rdcOf(raster);
  return docNumber(Engine::instance().ReadRasterDocField(rdc, code), rdc, code);
}

GridFrame GridFrame::fromExtent(double minX, double maxX, double minY, double maxY, std::string refSystem,
                                std::string refUnits) {
  GridFrame g;
  g.refSystem = std::move(refSystem);
  g.refUnits = std::move(refUnits);
  g.minX = std::floor(minX);
  g.maxX = std::ceil(maxX);
  g.minY = std::floor(minY);
  g.maxY = std::ceil(maxY);
  // A single point has no extent: cell size 1 rather than a division by zero.
  g.cellSize = std::max(1.0, std::ceil(std::max(g.maxX - g.minX, g.maxY - g.minY) / 1000.0));
  g.cols = countOver(g.maxX - g.minX, g.cellSize);
  g.rows = countOver(g.maxY - g.minY, g.cellSize);
  g.maxX = g.minX + g.cols * g.cellSize;
  g.maxY = g.minY + g.rows * g.cellSize;
  return g;
}

GridFrame GridFrame::fromVectorDoc(const std::string& vdc) {
  const Engine& e = Engine::instance();
  auto field = [&](int code) { return docNumber(e.ReadVectorDocField(vdc, code), vdc, code); };
  const double minX = field(9), maxX = field(10), minY = field(11), maxY = field(12);
  return fromExtent(minX, maxX, minY, maxY, e.ReadVectorDocField(vdc, 6), e.ReadVectorDocField(vdc, 7));
}

GridFrame GridFrame::fromRasterDoc(const std::string& raster) {
  const Engine& e = Engine::instance();
  const std::string rdc = rdcOf(raster);
  auto field = [&](int code) { return rasterDocNumber(rdc, code); };
  GridFrame g;
  g.minX = field(9);
  g.maxX = field(10);
  g.minY = field(11);
  g.maxY = field(12);
  g.cols = int(field(4));
  g.rows = int(field(5));
  if (g.cols < 1 || g.rows < 1) throw std::runtime_error(rdc + ": a raster of " + std::to_string(g.cols) + " columns and " +
                                                         std::to_string(g.rows) + " rows");
  g.refSystem = e.ReadRasterDocField(rdc, 6);
  g.refUnits = e.ReadRasterDocField(rdc, 7);
  g.cellSize = (g.maxX - g.minX) / g.cols;
  if ((g.maxY - g.minY) / g.rows != g.cellSize) g.maxY = g.minY + g.rows * g.cellSize;
  return g;
}

void GridFrame::setCellSize(double size) {
  cellSize = size > 0 ? size : 1.0;
  cols = countOver(maxX - minX, cellSize);
  rows = countOver(maxY - minY, cellSize);
  maxX = minX + cols * cellSize;
  maxY = minY + rows * cellSize;
}

void GridFrame::setMinX(double x) {
  minX = x;
  maxX = minX + cols * cellSize;
}

void GridFrame::setMinY(double y) {
  minY = y;
  maxY = minY + rows * cellSize;
}

void GridFrame::setCols(int c) {
  cols = std::max(1, c);
  maxX = minX + cols * cellSize;
}

void GridFrame::setRows(int r) {
  rows = std::max(1, r);
  maxY = minY + rows * cellSize;
}

}  // namespace gis
