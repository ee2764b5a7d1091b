#include "cequeau/station_cells.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "gisattr/agreement.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/modules/vector/vector_ops.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/refsys.hpp"

namespace cequeau {
namespace {

using Cell = std::pair<int, int>;

// Messages list at most this many stations (or cells), then say how many more: a box of hundreds
// would not fit the screen.
constexpr std::size_t kListed = 10;

// The stations of shared cells, a list for each of the first cells (at most kListed) of `total`,
// parted by "; ": "1 y 2; 12, 3 y 4"; beyond them, "1 y 2; 3 y 4; y 2 celdas más".
std::string cellGroups(const std::vector<std::string>& cells, std::size_t total) {
  std::string out;
  for (std::size_t i = 0; i < cells.size() && i < kListed; ++i) out += (i > 0 ? "; " : "") + cells[i];
  if (total > kListed) out += "; y " + std::to_string(total - kListed) + " celdas más";
  return out;
}

std::string idList(const std::vector<double>& ids) { return base::formatGeneralList(ids, kListed); }

// The grid as the messages name it: what it is and, once made, its raster.
std::string gridName(const StationGrid& grid) { return grid.what + (grid.raster.empty() ? "" : " " + grid.raster); }

// The stations file read as a layer the grid can take, with the grid's frame.
struct Layer {
  gis::Vector points;
  gis::Frame frame;
};

gis::Frame frameOf(const StationGrid& grid) {
  return grid.frame ? *grid.frame : gis::readRasterFrame(grid.raster).frame;
}

// The stations of `stations` and the grid (its frame `frame`) in systems that differ are refused,
// by the layer check every command shares.
void requireSameSystem(const std::string& stations, const StationGrid& grid, const gis::Frame& frame) {
  gisattr::Layer on{grid.what, grid.raster, std::nullopt};
  if (grid.raster.empty()) on.frame = frame;
  gisattr::LayerCheck()
      .sameSystem({"las " + grid.many + " de", stations, std::nullopt, true}, on,
                  "las estaciones no se pueden situar en sus celdas",
                  grid.otherSystem.empty() ? "Elija estaciones en el sistema de referencia \"" +
                                                 gis::canonicalRefName(frame.refSystem) + "\"."
                                           : grid.otherSystem)
      .require();
}

Layer readLayer(const std::string& stations, const StationGrid& grid) {
  Layer l{gis::readVector(stations), {}};
  const std::string ofStations = "de " + stations;
  if (l.points.doc.objectType != gis::ObjectType::Point)
    throw std::runtime_error("Las " + grid.many + " " + ofStations + " son una capa de " +
                             (l.points.doc.objectType == gis::ObjectType::Line ? "líneas" : "polígonos") +
                             ": se necesita una capa de puntos. Elija el archivo vectorial de puntos de las "
                             "estaciones.");
  l.frame = frameOf(grid);
  requireSameSystem(stations, grid, l.frame);
  return l;
}

// Checks the stations as the burning takes them. `filed` are the features of the file; `moved`,
// when the relocation moved them, the same features at their new places (nullptr: where the file
// puts them); `placesKnown` false when a relocation is still to come; `identifiersOnly`: only
// whether each cell keeps its station's identifier as itself.
void judge(const std::string& stations, const StationGrid& grid, StationIds ids, const gis::Frame& frame,
           const std::vector<gis::Feature>& filed, const std::vector<gis::Feature>* moved, int radius,
           bool placesKnown, bool identifiersOnly = false) {
  // The features as burnt: identifiers as the run takes them, at the places it burns them.
  std::vector<gis::Feature> burnt = filed;
  if (ids == StationIds::Rounded || ids == StationIds::RoundedWhole) gis::vecops::roundIds(burnt);
  // Each station read back from its own cells by its identifier.
  const bool readBack = ids == StationIds::Whole || ids == StationIds::RoundedWhole;
  if (moved) {
    if (moved->size() != filed.size())
      throw std::logic_error("relocated stations: " + std::to_string(moved->size()) + " for " +
                             std::to_string(filed.size()) + " in " + stations);
    for (std::size_t i = 0; i < burnt.size(); ++i) burnt[i].parts = (*moved)[i].parts;
  }
  const std::vector<gis::vecops::MarkedCell> marked = gis::vecops::markedCells(frame, burnt);
  const auto cellIndex = [&](const Cell& c) {
    return std::size_t(c.second) * std::size_t(frame.cols) + std::size_t(c.first);
  };
  std::unordered_map<std::size_t, const gis::vecops::MarkedCell*> left;  // cell -> what it is left with
  for (const auto& m : marked) left[m.cell] = &m;

  // The stations on the grid, each once, in the file's order, with the cells they mark.
  struct OnGrid {
    std::size_t feature;
    float kept;  // the identifier as the cell keeps it
    std::vector<std::size_t> cells;
  };
  std::vector<OnGrid> on;
  for (std::size_t i = 0; i < burnt.size(); ++i) {
    OnGrid s{i, gis::keptCellValue(float(burnt[i].id)), {}};
    for (const auto& part : burnt[i].parts)
      for (const gis::Point2& p : part)
        if (const auto cell = gis::vecops::cellOf(frame, p.x, p.y)) s.cells.push_back(cellIndex(*cell));
    if (!s.cells.empty()) on.push_back(std::move(s));
  }

  const std::string ofStations = "de " + stations;
  const std::string onWhat = gridName(grid);
  const bool someRequired = grid.someRequired && !identifiersOnly;
  if (on.empty()) {
    if (!someRequired) return;
    throw std::runtime_error("Ninguna de las " + grid.many + " " + ofStations + " está sobre " + onWhat + ": " +
                             grid.consequence + ". Elija estaciones dentro de " + grid.what + ".");
  }
  // What the stations that lose their cells cost: the basin or import of those alone, while another
  // cell is left other than 0; otherwise everything.
  bool anyCellLeft = false;
  for (const auto& m : marked) anyCellLeft = anyCellLeft || m.value != 0;
  const auto consequence = [&](bool one) {
    return anyCellLeft ? (one ? grid.leftOutOne : grid.leftOutMany) : grid.consequence;
  };
  const auto those = [&](bool one) {
    return (one ? "La " + grid.one + " " : "Las " + grid.many + " ") + ofStations +
           (one ? " que está sobre " : " que están sobre ") + onWhat;
  };
  // A 0 or a number that the rounding made, noted as such.
  const std::string rounded = " (redondeado a número entero)";
  // Stations named by their identifiers as the file has them, each rounded one noted.
  const auto named = [&](const std::vector<std::size_t>& features) {
    std::vector<std::string> texts;
    for (const std::size_t f : features)
      texts.push_back(base::formatGeneral(filed[f].id) + (burnt[f].id != filed[f].id ? rounded : ""));
    return base::spanishList(texts, kListed);
  };
  const auto identifiers = [&](const std::vector<std::size_t>& features) {
    return (features.size() == 1 ? " tiene el identificador " : " tienen los identificadores ") + named(features);
  };

  // Identifiers no cell keeps: beyond a 4-byte real, the cell is left 0.
  {
    std::vector<std::size_t> lost;
    for (const OnGrid& s : on)
      if (s.kept == 0 && burnt[s.feature].id != 0) lost.push_back(s.feature);
    if (!lost.empty()) {
      const bool one = lost.size() == 1;
      throw std::runtime_error(
          those(one) + identifiers(lost) + (one ? ", que no cabe" : ", que no caben") +
          " en una celda de la imagen en la que se marcan las estaciones (un número real de 4 bytes, de hasta "
          "3.4E38 en valor absoluto): " + (one ? "su celda quedaría" : "sus celdas quedarían") +
          " en 0, el fondo de la imagen, y " +
          consequence(one) +
          ". Dé a las estaciones identificadores más pequeños.");
    }
  }
  // Identifiers beyond the whole numbers a cell keeps exactly: the station would be marked with
  // another number (16777217 as 16777216), or the raster it is burnt into not written at all.
  {
    std::vector<std::size_t> inexact;
    for (const OnGrid& s : on)
      if (gis::beyondExactWholes(burnt[s.feature].id)) inexact.push_back(s.feature);
    if (!inexact.empty()) {
      const bool one = inexact.size() == 1;
      const std::string limit = base::formatGeneral(gis::kExactWholeLimit);
      throw std::runtime_error(
          those(one) + identifiers(inexact) + ", más allá de " + limit +
          " en valor absoluto: una celda de la imagen en la que se marcan las estaciones (un número real de 4 "
          "bytes) no guarda exactamente los números enteros mayores, así que " +
          (one ? "la estación no quedaría marcada con su identificador"
               : "las estaciones no quedarían marcadas con sus identificadores") +
          ". Dé a las estaciones identificadores de hasta " + limit + " en valor absoluto.");
    }
  }
  if (identifiersOnly) return;
  // Identifiers read back from the cells as whole numbers: whole as given, not only as the cell
  // keeps them (7.0000001 is kept as 7, and would take station 7's values).
  if (ids == StationIds::Whole) {
    std::vector<std::size_t> fractional;
    for (const OnGrid& s : on)
      if (std::trunc(burnt[s.feature].id) != burnt[s.feature].id) fractional.push_back(s.feature);
    if (!fractional.empty()) {
      const bool one = fractional.size() == 1;
      throw std::runtime_error(those(one) + identifiers(fractional) +
                               (one ? ", que no es un número entero" : ", que no son números enteros") +
                               ": las estaciones se leen de sus celdas por su identificador entero. Dé a las "
                               "estaciones identificadores enteros.");
    }
  }

  const auto roundedToZero = [&](std::size_t f) { return burnt[f].id == 0 && filed[f].id != 0; };
  const std::string background = "0 es el fondo de la imagen en la que se marcan las estaciones, así que no ";
  const std::string why = ". Dé a las estaciones identificadores distintos de 0.";

  // Every station on the grid is 0.
  bool allZero = true, anyRounded = false;
  for (const OnGrid& s : on) {
    allZero = allZero && s.kept == 0;
    anyRounded = anyRounded || roundedToZero(s.feature);
  }
  if (allZero) {
    if (!someRequired) return;
    const bool one = on.size() == 1;
    throw std::runtime_error(those(one) + (one ? " tiene el identificador 0" : " tienen todas el identificador 0") +
                             (anyRounded ? rounded : "") + ": " + background +
                             (one ? "marcaría" : "marcarían") + " ninguna celda y " + grid.consequence + why);
  }
  if (!placesKnown) return;

  // Stations other than 0 on cells of the grid outside the part where they are read back.
  if (grid.readArea) {
    std::vector<std::size_t> outside;
    for (const OnGrid& s : on)
      if (s.kept != 0 && std::any_of(s.cells.begin(), s.cells.end(),
                                     [&](std::size_t cell) { return grid.readArea->cells.at(cell) == 0; }))
        outside.push_back(s.feature);
    if (!outside.empty()) {
      const bool one = outside.size() == 1;
      throw std::runtime_error((one ? "La " + grid.one + " " : "Las " + grid.many + " ") + named(outside) + " " +
                               ofStations + (one ? " está sobre " : " están sobre ") + onWhat + " pero fuera de " +
                               grid.readArea->name + ": " +
                               (one ? grid.readArea->outsideOne : grid.readArea->outsideMany) + ".");
    }
  }

  // Stations other than 0 whose cells are left with another value: a later 0, the background; or,
  // where each station is read back from its cells by its identifier, a later station of another
  // identifier. (Burnt for a basin, the later station names it: no loss.)
  const auto filedCell = [&](std::size_t f) -> std::optional<Cell> {
    const auto& parts = filed[f].parts;
    if (parts.empty() || parts.front().empty()) return std::nullopt;
    return gis::vecops::cellOf(frame, parts.front().front().x, parts.front().front().y);
  };
  std::vector<double> erased, lost;
  std::vector<bool> isErased(burnt.size(), false);
  std::vector<bool> isEraser(burnt.size(), false);
  std::vector<std::size_t> taken;  // cells another identifier took from a station, each once
  std::unordered_set<double> lostSeen;
  std::unordered_set<std::size_t> takenSeen;
  bool byRounding = false, broughtTogether = false;
  for (const OnGrid& s : on) {
    if (s.kept == 0) continue;
    const double id = burnt[s.feature].id;
    for (const std::size_t cell : s.cells) {
      const gis::vecops::MarkedCell& m = *left.at(cell);
      if (m.value == s.kept) continue;
      if (m.value == 0) {
        if (!isErased[s.feature]) erased.push_back(id);
        isErased[s.feature] = true;
        isEraser[m.feature] = true;
        byRounding = byRounding || roundedToZero(m.feature);
        broughtTogether = broughtTogether || (moved && filedCell(s.feature) != filedCell(m.feature));
      } else if (readBack) {
        if (lostSeen.insert(id).second) lost.push_back(id);
        if (takenSeen.insert(cell).second) taken.push_back(cell);
      }
    }
  }
  if (!erased.empty()) {
    std::size_t erasers = 0;
    for (const bool e : isEraser) erasers += e;
    const bool one = erased.size() == 1;
    const std::string together =
        broughtTogether ? "la reubicación de las estaciones sobre el río en un radio de " + std::to_string(radius) +
                              (radius == 1 ? " celda" : " celdas") + " las lleva a la misma celda, y "
                        : "";
    throw std::runtime_error(
        (one ? "La " + grid.one + " " : "Las " + grid.many + " ") + idList(erased) +
        " " + ofStations + (one ? " comparte su celda de " : " comparten sus celdas de ") + onWhat + " con " +
        (erasers == 1 ? "una estación" : "estaciones") + " de identificador 0" + (byRounding ? rounded : "") +
        (erasers == 1 ? " que se marca después: " : " que se marcan después: ") + together + background +
        (one ? "marcaría" : "marcarían") + " ninguna celda y " + consequence(one) + why);
  }
  if (lost.empty()) return;
  // The stations of each listed cell, each identifier once, in the file's order: one pass over the
  // stations, whatever the number of cells.
  const std::size_t shown = std::min(taken.size(), kListed);
  std::unordered_map<std::size_t, std::size_t> slot;  // a listed cell's place among them
  for (std::size_t k = 0; k < shown; ++k) slot.emplace(taken[k], k);
  std::vector<std::vector<double>> here(shown);
  std::vector<std::unordered_set<double>> hereSeen(shown);
  for (const OnGrid& s : on) {
    if (s.kept == 0) continue;
    const double id = burnt[s.feature].id;
    for (const std::size_t cell : s.cells)
      if (const auto it = slot.find(cell); it != slot.end() && hereSeen[it->second].insert(id).second)
        here[it->second].push_back(id);
  }
  std::vector<std::string> cells;
  for (const std::vector<double>& ids : here) cells.push_back(idList(ids));
  const std::string listed = cellGroups(cells, taken.size());
  const bool oneCell = taken.size() == 1, one = lost.size() == 1;
  throw std::runtime_error(
      (oneCell ? "Las " + grid.many + " " + listed + " " + ofStations + " comparten una celda de " + onWhat
               : "Las " + grid.many + " " + ofStations + " comparten celdas de " + onWhat + " (" + listed + ")") +
      ": cada estación se lee de su celda por su identificador, y " +
      (oneCell ? "la celda guarda" : "cada celda guarda") + " solo el de la última que se marca, así que " +
      (one ? "la estación " + idList(lost) + " se quedaría sin celda y " + grid.leftOutOne
           : "las estaciones " + idList(lost) + " se quedarían sin celda y " + grid.leftOutMany) +
      ". Ponga una sola estación en cada celda, o " +
      (grid.smallerCells.empty() ? "elija para " + grid.what + " una imagen de celdas más pequeñas"
                                 : grid.smallerCells) +
      ".");
}

}  // namespace

void requireStationsMarkCells(const std::string& stations, const StationGrid& grid, StationIds ids, bool relocating) {
  const Layer l = readLayer(stations, grid);
  judge(stations, grid, ids, l.frame, l.points.features, nullptr, 0, !relocating);
}

void requireRelocatedStationsMarkCells(const std::string& stations, const StationGrid& grid, StationIds ids,
                                       const std::vector<gis::Feature>& moved, int radius) {
  const Layer l = readLayer(stations, grid);
  judge(stations, grid, ids, l.frame, l.points.features, &moved, radius, true);
}

void requireStationSystem(const std::string& stations, const StationGrid& grid) {
  // Only the documentation: the points are read by the checks and the run that follow.
  requireSameSystem(stations, grid, frameOf(grid));
}

void requireStationIdsKept(const std::string& stations, const StationGrid& grid) {
  const gis::Vector points = gis::readVector(stations);
  if (points.doc.objectType != gis::ObjectType::Point) return;
  const gis::Frame frame = frameOf(grid);
  if (!gis::vecops::burnableSystems(points.doc.refSystem, frame.refSystem)) return;
  judge(stations, grid, StationIds::AsStored, frame, points.features, nullptr, 0, true, true);
}

}  // namespace cequeau
