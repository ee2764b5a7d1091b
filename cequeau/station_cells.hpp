#pragma once
// Whether hydrometric stations would mark any cell of the grid they are burnt into. The link
// form's "Preprocesar" burns them into the elevation's grid for their basin, and hydroimport's
// vector route into the study zone's grid for its station list: stations that mark no cell would
// give an empty basin, or an import of no station, reported as a success.
#include <string>

namespace cequeau {

// The grid the stations are burnt into, as the messages name it.
struct StationGrid {
  std::string raster;       // full path, with ".rst"
  std::string what;         // "la altitud", "la zona de estudio"
  std::string consequence;  // what burning stations that mark no cell would give: "la cuenca no tendría celdas"
};

// How the burning takes the identifiers: as the stations file holds them, or rounded to whole
// numbers (half to even), as a whole-number copy of the stations is burnt.
enum class StationIds { AsStored, Rounded };

// Throws std::runtime_error with a Spanish message naming the stations file (full path, with
// ".vct") when they would mark no cell of the grid, checked in the burning's own order and by its
// own rules: a point layer; the reference system of the grid, where both name one; at least one
// point on the grid (a point on its east or south edge lies on its last column or row) whose cell
// is left other than 0, the background, once every point is burnt (the last point of a shared cell
// wins). Reads both files and writes nothing; a file that cannot be read throws as its reader does.
void requireStationsMarkCells(const std::string& stations, const StationGrid& grid,
                              StationIds ids = StationIds::AsStored);

}  // namespace cequeau
