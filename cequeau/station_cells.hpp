#pragma once
// Whether hydrometric stations mark their cells of the grid they are burnt into. The link form's
// "Preprocesar" burns them into the elevation's grid for their basin, and hydroimport's vector
// route into the study zone's grid for its station list: a station whose cell is left 0 (the
// background) drops out of the basin or of the import, and stations that mark no cell at all give
// an empty basin, or an import of no station, reported as a success.
#include <optional>
#include <string>
#include <vector>

#include "platform/gis/raster.hpp"
#include "platform/gis/vector.hpp"

namespace cequeau {

// The grid the stations are burnt into, as the messages name it.
struct StationGrid {
  std::string raster;       // full path, with ".rst"; "" for a grid still to be made (`frame`)
  std::string what;         // "la altitud", "la zona de estudio"
  std::string consequence;  // what burning stations that mark no cell would give: "la cuenca no tendría celdas"
  std::string leftOutOne;   // what losing one station's cell would give: "la cuenca no incluiría la de esa estación"
  std::string leftOutMany;  // the same for several: "la cuenca no incluiría las de esas estaciones"
  // The stations, as the messages name one and several.
  std::string one = "estación hidrométrica";
  std::string many = "estaciones hidrométricas";
  // The grid's frame, when its raster is not made yet; otherwise read from `raster`.
  std::optional<gis::Frame> frame;
  // false: stations that mark no cell at all (all off the grid, or all 0) are left out without a
  // word, as the run leaves them out.
  bool someRequired = true;
  // The remedy for two stations in one cell after "Ponga una sola estación en cada celda, o ";
  // "" for "elija para <what> una imagen de celdas más pequeñas".
  std::string smallerCells;
  // A part of the grid outside which a station is read back wrong (the basin): the grid's cells,
  // row by row from the north, 0 outside it; its name in the messages ("la cuenca hidrográfica
  // X.vct"); and what a station outside it would give, with the remedy, for one and for several.
  struct ReadArea {
    std::vector<float> cells;
    std::string name, outsideOne, outsideMany;
  };
  std::optional<ReadArea> readArea;
  // The remedy for stations in another reference system than the grid's; "" for "Elija
  // estaciones en el sistema de referencia <the grid's>.".
  std::string otherSystem;
};

// How the burning takes the identifiers: as the stations file holds them; rounded to whole numbers
// (half to even), as a whole-number copy of the stations is burnt; as the file holds them, each
// to be read back from its cells as a whole number; or rounded so, each read back from its cells.
enum class StationIds { AsStored, Rounded, Whole, RoundedWhole };

// Throws std::runtime_error with a Spanish message naming the stations file (full path, with
// ".vct") when a station on the grid would be left without its cell, checked in the burning's own
// order and by its own code: a point layer; the reference system of the grid, where both name one;
// at least one point on the grid (a point on its east or south edge lies on its last column or
// row); each identifier on the grid one a cell keeps as itself (not beyond a 4-byte real, nor
// beyond the whole numbers it holds exactly, gis::kExactWholeLimit, judged as the run burns it;
// whole as given, with StationIds::Whole); not every one 0, the background (these two "at least"
// rules only with StationGrid::someRequired); with StationGrid::readArea, none other than 0 on a
// cell outside that area; no station other than 0 whose cell a later 0 takes
// (gis::vecops::markedCells: the last point of a cell wins); and, with StationIds::Whole or
// RoundedWhole, where each station is read back from its own cell, none whose cell a later station
// of another identifier takes. Lists of stations in the messages stop after ten, saying how many
// more. Reads both files and writes nothing; a file that cannot be read throws as its reader does.
// `relocating`: the run moves the stations onto the rivers before burning them, so which of them
// share a cell is known only then (requireRelocatedStationsMarkCells); the rest is checked here.
void requireStationsMarkCells(const std::string& stations, const StationGrid& grid,
                              StationIds ids = StationIds::AsStored, bool relocating = false);

// The same once the relocation moved the stations, before it writes them: `moved` are the
// stations of the file, in its order, each where the relocation put it (the identifiers are taken
// from the file, as `ids` says). A 0 that the relocation brought onto another station's cell is
// refused saying so, with the radius (cells) it searched.
void requireRelocatedStationsMarkCells(const std::string& stations, const StationGrid& grid, StationIds ids,
                                       const std::vector<gis::Feature>& moved, int radius);

// Only the reference systems, for a run that places the stations on the grid's cells however it
// spreads their values: refused with the same message when the stations and the grid name systems
// that differ (gis::vecops::burnableSystems, the burning's own rule). Reads both files and writes
// nothing.
void requireStationSystem(const std::string& stations, const StationGrid& grid);

// Only the identifiers, for a station raster of real cells read back by identifier, where two
// stations in one cell or a 0 are the run's own business: each station on the grid must have an
// identifier a cell keeps as itself (not beyond a 4-byte real, nor beyond gis::kExactWholeLimit),
// refused with the same messages. A layer the burning itself refuses (not points, another
// reference system) is left to it. Reads both files and writes nothing.
void requireStationIdsKept(const std::string& stations, const StationGrid& grid);

}  // namespace cequeau
