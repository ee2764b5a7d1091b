#pragma once
// The raster frame a form proposes and the user adjusts before a raster is made on it: cell size,
// bounds, columns and rows, reference system and units. Every change keeps
// max X = min X + columns x cell size and max Y = min Y + rows x cell size.
#include <string>

#include "platform/gis/raster.hpp"

namespace gis {

struct GridFrame {
  std::string refSystem;
  std::string refUnits;
  double cellSize = 1;
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  int cols = 1, rows = 1;

  // The grid of about 1,000 cells on the longer side over an extent: minima rounded down and
  // maxima up to whole units, cell size = the longer extent / 1000 rounded up, columns and rows
  // = extent / cell size rounded up, maxima recomputed from them. An extent without width and
  // height (a single point) gets cell size 1 and one column and row.
  static GridFrame fromExtent(double minX, double maxX, double minY, double maxY, std::string refSystem = {},
                              std::string refUnits = {});
  // fromExtent over the bounds of a vector's documentation file (fields 9 to 12), with its
  // reference system (6) and units (7). `vdc` is the documentation file itself.
  static GridFrame fromVectorDoc(const std::string& vdc);
  // The raster's own grid from its documentation (`raster` is the raster or its .rdc): bounds,
  // columns, rows, reference system and units; cell size = X extent / columns, and max Y =
  // min Y + rows x cell size when the Y extent gives another cell size.
  static GridFrame fromRasterDoc(const std::string& raster);

  // Cell size typed or chosen: a value not above 0 becomes 1; columns and rows follow the
  // extent (rounded up) and both maxima follow them.
  void setCellSize(double size);
  void setMinX(double x);  // max X follows
  void setMinY(double y);  // max Y follows
  void setCols(int c);     // at least 1; max X follows
  void setRows(int r);     // at least 1; max Y follows
  // Takes the grid of a raster (fromRasterDoc).
  void fromReferenceRaster(const std::string& raster) { *this = fromRasterDoc(raster); }
  // The frame a raster made on this grid documents: its columns and rows, its bounds as the text a
  // module line gives them (base::formatGeneral), its reference system and units.
  Frame frame() const;
};

// A number of a raster's documentation (`raster` is the raster, named with or without its
// extension, or its .rdc) by its field code; throws naming the file and the field when the field
// does not hold a number.
double rasterDocNumber(const std::string& raster, int code);

}  // namespace gis
