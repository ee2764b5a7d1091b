/*
 * Places and builds the grid of CEQUEAU squares around a basin through the GIS engine. gridOrigin
 * computes the grid's edges and size, and gridProblem checks the typed values before any command
 * runs. buildGrid then runs a fixed chain of engine modules over temporary rasters in the working
 * folder, each step reading the previous one's output, and finishes by counting the squares that
 * meet the basin. squaresFrame and basinOnFrame compute in memory the frame and the basin cells
 * that buildGrid writes as "~$~Cdr.rst" and "~$~Cnc.rst".
 */
#include "cequeau/basin_grid.hpp"

#include <cmath>
#include <filesystem>

#include "cequeau/deepening.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/modules/algebra/algebra.hpp"
#include "platform/gis/modules/vector/vector_ops.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/vector.hpp"
#include "platform/gis/zone_listing.hpp"

namespace cequeau {
namespace {

namespace fs = std::filesystem;

using gis::engine;
std::string num(double v) { return base::formatGeneral(v); }
bool hasText(const std::string& s) { return !s.empty(); }

}  // namespace

const char* const kSquaresCaption = "Total de cuadros enteros para CEQUeau";

// readNumberText classifies the text. An ambiguous text such as "1,700" is decided by parseTyped
// under `settled`, a plain number is returned as read, and anything else gives nullopt.
std::optional<double> typedNumber(std::string_view text, base::Convention settled) {
  const base::NumberText n = base::readNumberText(text);
  if (n.kind == base::NumberText::Kind::Ambiguous) return base::parseTyped(text, settled);
  if (n.kind == base::NumberText::Kind::Number) return n.value;
  return std::nullopt;
}

std::optional<std::string> plannedBasinName(const BasinNameInput& in) {
  // "0x0" stands for no deepening. The suffix replaces it only when deepening is checked, a width
  // is typed and deepeningSuffix returns a non-empty text.
  std::string deepening = "0x0";
  if (in.deepen && hasText(in.width))
    if (const std::string suffix = deepeningSuffix(in.widthCells, in.depth); !suffix.empty()) deepening = suffix;
  // The relocation part is the radius spin's text only when relocation is checked and a radius is
  // typed; otherwise it is "0". A suffix of "3x10" with a radius of 2 cells gives "Cnc3x10x2.vct".
  const std::string relocation = in.relocate && hasText(in.radius) ? in.radiusCells : "0";
  // rfind with position 0 tests for the "Cnc" prefix. An empty edit, or one that already holds a
  // planned name, gets the new name.
  if (hasText(in.current) && in.current.rfind("Cnc", 0) != 0) return std::nullopt;
  return "Cnc" + deepening + "x" + relocation + ".vct";
}

std::string basinPathOf(const std::string& editText) {
  const std::string ext = ".vct";
  // Only an exact lowercase ".vct" ending is removed, so "basin.VCT" is returned whole.
  if (editText.size() >= ext.size() && editText.compare(editText.size() - ext.size(), ext.size(), ext) == 0)
    return editText.substr(0, editText.size() - ext.size());
  return editText;
}

// A worked example: minX 1234.7, maxX 5678.2, a cell side of 25 and a factor of 10 give a side of
// 250 and d = 250. The width truncates to 4443, and 4443 / 250 = 17, plus 3 gives 20 columns. The
// west edge is 1234 / 250 = 4, times 250 = 1000, less 250 = 750. The east edge is 750 + 20 × 250 =
// 5750.
std::optional<GridPlacement> gridOrigin(const Bounds& basin, double cellSide, long long factor) {
  GridPlacement g;
  g.side = cellSide * double(factor);
  const double rounded = std::nearbyint(g.side);
  // The negated comparison also rejects a NaN side, and isfinite rejects an infinite one.
  if (!(rounded >= 1) || !std::isfinite(rounded)) return std::nullopt;
  const long long d = (long long)rounded;
  // Integer division truncates toward zero, so a minX of -1234 gives -4 × 250 − 250 = -1250 as the
  // west edge.
  g.columns = (long long)std::trunc(basin.maxX - basin.minX) / d + 3;
  g.rows = (long long)std::trunc(basin.maxY - basin.minY) / d + 3;
  g.west = ((long long)std::trunc(basin.minX) / d) * d - d;
  g.south = ((long long)std::trunc(basin.minY) / d) * d - d;
  // Because east and north use the unrounded side, a side of 249.6 (d = 250) puts the east edge
  // off west + columns × d.
  g.east = double(g.west) + double(g.columns) * g.side;
  g.north = double(g.south) + double(g.rows) * g.side;
  return g;
}

// Rows run from the top down and columns west to east. Columns 10–11 and rows 10–11 give 1011,
// 1111, 1010, 1110.
std::vector<int> squareNumbers(int firstColumn, int firstRow, int columns, int rows) {
  std::vector<int> out;
  out.reserve(std::size_t(columns) * std::size_t(rows));
  for (int r = rows - 1; r >= 0; --r)
    for (int c = 0; c < columns; ++c) out.push_back(squareNumber(firstColumn + c, firstRow + r));
  return out;
}

// A factor of 7 gives 6, a factor of 1 gives 0 and is raised to 1, and a factor of 0 also gives 1.
long long evenFactor(long long factor) { return std::max(1LL, (factor / 2) * 2); }

// The checks run in order, and the first failure is the message returned. For example, a first
// column of 10 with 91 columns makes the last column 100, which is refused.
std::string gridProblem(const GridValues& g) {
  if (std::string p = base::typedFieldProblem("El borde oeste de la malla", g.west); !p.empty()) return p;
  if (std::string p = base::typedFieldProblem("El borde sur de la malla", g.south); !p.empty()) return p;
  if (!typedNumber(g.west)) return "El borde oeste de la malla \"" + g.west + "\" no es un número.";
  if (!typedNumber(g.south)) return "El borde sur de la malla \"" + g.south + "\" no es un número.";
  if (g.factor < 1) return "El factor " + std::to_string(g.factor) + " no es válido: debe ser 1 o más.";
  const double side = g.cellSide * double(g.factor);
  // The negated comparison also fails, and so reports a problem, when the side is NaN.
  if (!(std::nearbyint(side) >= 1))
    return "El lado del cuadro (" + num(side) +
           ") es menor que 1 unidad: la altitud parece estar en grados. Use una altitud en coordenadas "
           "planas o un factor mayor.";
  if (g.divided && g.factor < 2)
    return "Los cuadros divididos requieren un factor de 2 o más (factor actual: " + std::to_string(g.factor) + ").";
  const long long lastColumn = g.firstColumn + g.columns - 1, lastRow = g.firstRow + g.rows - 1;
  if (lastColumn > 99)
    return "La última columna de la malla sería " + std::to_string(lastColumn) +
           ", mayor que 99: use un factor mayor o una columna inicial menor.";
  if (lastRow > 99)
    return "La última línea de la malla sería " + std::to_string(lastRow) +
           ", mayor que 99: use un factor mayor o una línea inicial menor.";
  return {};
}

GridResult buildGrid(const GridRequest& r) {
  const std::string& W = r.workingFolder;
  GridResult out;
  out.grid = W + "CquCdr" + r.subFolder;
  const std::string refSystem = engine().ReadVectorDocField(r.basin + ".vdc", 6);
  const std::string refUnits = engine().ReadVectorDocField(r.basin + ".vdc", 7);
  const std::string unitDist = engine().ReadVectorDocField(r.basin + ".vdc", 8);
  // The grid raster first takes column and row numbers as its coordinates, each from the first
  // value minus 0.5. For first column 10 and 20 columns, x runs from 9.5 to 29.5, so each cell
  // centre falls on a whole column number. The X and Y location rasters and the constant 100 are
  // then combined into the XY raster that becomes the grid.
  const std::string x0 = num(r.firstColumn - 0.5), x1 = num(r.firstColumn + r.columns - 0.5);
  const std::string y0 = num(r.firstRow - 0.5), y1 = num(r.firstRow + r.rows - 0.5);
  engine().runModule("Initial", {W + "~$~XY_.rst", "1", "1", "0", "2", std::to_string(r.columns),
                                 std::to_string(r.rows), refSystem, refUnits, x0, x1, y0, y1, unitDist, "undefined"});
  engine().runModule("Pixel_location", {W + "~$~XY_.rst", "1", W + "~$~X.rst", W + "~$~Y.rst"});
  engine().runModule("Scalar", {W + "~$~X.rst", W + "~$~X_.rst", "3", "100"});
  engine().runModule("Overlay", {"1", W + "~$~X_.rst", W + "~$~Y.rst", W + "~$~XY.rst"});
  if (r.olderBuild)
    engine().RunModule("Convert", "~$~XY.rst*" + out.grid + ".rst*I*1*2*2");
  else
    engine().runModule("Convert", {"1", W + "~$~XY.rst", out.grid + ".rst", "1", "2", "2"});
  // The documentation bounds are replaced with the real edges before the vector and the expanded
  // raster are made from this raster.
  engine().WriteDocField(out.grid + ".rdc", 9, num(r.west));
  engine().WriteDocField(out.grid + ".rdc", 10, num(r.east));
  engine().WriteDocField(out.grid + ".rdc", 11, num(r.south));
  engine().WriteDocField(out.grid + ".rdc", 12, num(r.north));
  if (r.olderBuild)
    engine().runModule("Rastervector", {"2", "3", out.grid + ".rst", "1", out.grid + ".vct", "Y", "0"});
  else
    engine().runModule("Rastervector", {"2", "3", out.grid + ".rst", "1", out.grid + ".vct", "N"});
  // The expansion splits each square into factor × factor cells, the size squaresFrame gives.
  engine().runModule("Expand", {out.grid + ".rst", W + "~$~Cdr.rst", std::to_string(r.factor)});
  // A basin raster is windowed onto the expanded squares. Without one, an empty raster on their
  // frame receives the basin polygons. basinOnFrame follows the same two paths.
  if (fs::exists(r.basin + ".rst")) {
    engine().runModule("Window", {r.basin + ".rst", W + "~$~Cnc.rst", "3", W + "~$~Cdr.rst"});
  } else {
    engine().runModule("Initial", {W + "~$~Cnc.rst", "1", "1", "0", "1", W + "~$~Cdr.rst", "m"});
    engine().runModule("Rastervector", {"1", "3", r.basin + ".vct", W + "~$~Cnc.rst"});
  }
  // A basin of another identifier than 1 would multiply the square numbers and counts below.
  {
    gis::Raster basin = gis::readRaster(W + "~$~Cnc.rst");
    // Every nonzero cell becomes 1 and all others 0; the raster is rewritten as bytes.
    for (float& v : basin.cells) v = v != 0 ? 1.0f : 0.0f;
    gis::rewriteRaster(W + "~$~Cnc.rst", gis::DataType::Byte, basin.cells);
  }
  engine().runModule("Overlay", {"3", W + "~$~Cdr.rst", W + "~$~Cnc.rst", W + "~$~CdrCnc.rst"});
  engine().runModule("Extract", {W + "~$~CdrCnc.rst", W + "~$~Cnc.rst", "1", "3", W + "~$~PhyCll.avl"});
  // The number of zones listed in the ".avl" file is the count of squares.
  out.squares = int(gis::countZones(W + "~$~PhyCll.avl"));
  return out;
}

gis::Frame squaresFrame(const GridRequest& r) {
  gis::Frame f;
  // The frame has columns × factor cells across, for example 20 × 10 = 200, and rows × factor
  // cells down.
  f.cols = int(r.columns * r.factor);
  f.rows = int(r.rows * r.factor);
  // The bounds go through the documentation as text.
  f.minX = base::generalTextValue(r.west);
  f.maxX = base::generalTextValue(r.east);
  f.minY = base::generalTextValue(r.south);
  f.maxY = base::generalTextValue(r.north);
  f.refSystem = engine().ReadVectorDocField(r.basin + ".vdc", 6);
  f.refUnits = engine().ReadVectorDocField(r.basin + ".vdc", 7);
  // A distance unit field that does not read as a number counts as 1.
  f.unitDist = base::parseNumber(engine().ReadVectorDocField(r.basin + ".vdc", 8)).value_or(1.0);
  return f;
}

std::vector<float> basinOnSquares(const GridRequest& r) { return basinOnFrame(r.basin, squaresFrame(r)); }

// A basin raster is resampled onto `frame`. Otherwise the cells start at zero and the basin
// polygons are burnt into them, so cells outside the basin stay 0.
std::vector<float> basinOnFrame(const std::string& basin, const gis::Frame& frame) {
  if (fs::exists(basin + ".rst")) {
    const gis::Raster raster = gis::readRaster(basin + ".rst");
    return gis::algebra::resampleToFrame(raster.cells, raster.frame(), frame);
  }
  std::vector<float> cells(frame.cellCount(), 0.0f);
  gis::vecops::burnPolygons(frame, cells, gis::readVector(basin + ".vct").features);
  return cells;
}

std::string squaresQuestion(int squares) {
  return std::to_string(squares) + " cuadros enteros intersectan la cuenca. Generar archivos para CEQUeau?";
}

}  // namespace cequeau
