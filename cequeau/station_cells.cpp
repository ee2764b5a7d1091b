#include "cequeau/station_cells.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/base/numtext.hpp"
#include "platform/gis/modules/vector/vector_ops.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/refsys.hpp"

namespace cequeau {
namespace {

using Cell = std::pair<int, int>;

// The stations file read as a layer the grid can take, with the grid's frame.
struct Layer {
  gis::Vector points;
  gis::Frame frame;
};

Layer readLayer(const std::string& stations, const StationGrid& grid) {
  Layer l{gis::readVector(stations), {}};
  const std::string ofStations = "de " + stations;
  if (l.points.doc.objectType != gis::ObjectType::Point)
    throw std::runtime_error("Las estaciones hidrométricas " + ofStations + " son una capa de " +
                             (l.points.doc.objectType == gis::ObjectType::Line ? "líneas" : "polígonos") +
                             ": se necesita una capa de puntos. Elija el archivo vectorial de puntos de las "
                             "estaciones.");
  l.frame = gis::readRasterFrame(grid.raster).frame;
  if (!gis::vecops::burnableSystems(l.points.doc.refSystem, l.frame.refSystem)) {
    const std::string a = gis::canonicalRefName(l.points.doc.refSystem), b = gis::canonicalRefName(l.frame.refSystem);
    throw std::runtime_error("Las estaciones hidrométricas " + ofStations + " están en el sistema de referencia \"" +
                             a + "\" y " + grid.what + " " + grid.raster + " en \"" + b +
                             "\": las estaciones no se pueden situar en sus celdas. Elija estaciones en el sistema "
                             "de referencia \"" + b + "\".");
  }
  return l;
}

// Checks the stations as the burning takes them. `filed` are the features of the file; `moved`,
// when the relocation moved them, the same features at their new places (nullptr: where the file
// puts them); `placesKnown` false when a relocation is still to come.
void judge(const std::string& stations, const StationGrid& grid, StationIds ids, const gis::Frame& frame,
           const std::vector<gis::Feature>& filed, const std::vector<gis::Feature>* moved, int radius,
           bool placesKnown) {
  // The features as burnt: identifiers as the run takes them, at the places it burns them.
  std::vector<gis::Feature> burnt = filed;
  if (ids == StationIds::Rounded) gis::vecops::roundIds(burnt);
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
  const std::string onWhat = grid.what + " " + grid.raster;
  if (on.empty())
    throw std::runtime_error("Ninguna de las estaciones hidrométricas " + ofStations + " está sobre " + onWhat + ": " +
                             grid.consequence + ". Elija estaciones dentro de " + grid.what + ".");
  // What the stations that lose their cells cost: the basin or import of those alone, while another
  // cell is left other than 0; otherwise everything.
  bool anyCellLeft = false;
  for (const auto& m : marked) anyCellLeft = anyCellLeft || m.value != 0;
  const auto consequence = [&](bool one) {
    return anyCellLeft ? (one ? grid.leftOutOne : grid.leftOutMany) : grid.consequence;
  };
  const auto those = [&](bool one) {
    return (one ? "La estación hidrométrica " : "Las estaciones hidrométricas ") + ofStations +
           (one ? " que está sobre " : " que están sobre ") + onWhat;
  };
  const auto identifiers = [](const std::vector<double>& v) {
    return (v.size() == 1 ? " tiene el identificador " : " tienen los identificadores ") +
           base::formatGeneralList(v);
  };

  // Identifiers no cell keeps: beyond a 4-byte real, the cell is left 0.
  {
    std::vector<double> lost;
    for (const OnGrid& s : on)
      if (s.kept == 0 && burnt[s.feature].id != 0) lost.push_back(burnt[s.feature].id);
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
    std::vector<double> inexact;
    for (const OnGrid& s : on)
      if (gis::beyondExactWholes(burnt[s.feature].id)) inexact.push_back(burnt[s.feature].id);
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
  // Identifiers read back from the cells as whole numbers.
  if (ids == StationIds::Whole) {
    std::vector<double> fractional;
    for (const OnGrid& s : on)
      if (std::trunc(s.kept) != s.kept) fractional.push_back(burnt[s.feature].id);
    if (!fractional.empty()) {
      const bool one = fractional.size() == 1;
      throw std::runtime_error(those(one) + identifiers(fractional) +
                               (one ? ", que no es un número entero" : ", que no son números enteros") +
                               ": las estaciones se leen de sus celdas por su identificador entero. Dé a las "
                               "estaciones identificadores enteros.");
    }
  }

  // A 0 that the rounding made, noted as such.
  const auto roundedToZero = [&](std::size_t f) { return burnt[f].id == 0 && filed[f].id != 0; };
  const std::string rounded = " (redondeado a número entero)";
  const std::string background = "0 es el fondo de la imagen en la que se marcan las estaciones, así que no ";
  const std::string why = ". Dé a las estaciones identificadores distintos de 0.";

  // Every station on the grid is 0.
  bool allZero = true, anyRounded = false;
  for (const OnGrid& s : on) {
    allZero = allZero && s.kept == 0;
    anyRounded = anyRounded || roundedToZero(s.feature);
  }
  if (allZero) {
    const bool one = on.size() == 1;
    throw std::runtime_error(those(one) + (one ? " tiene el identificador 0" : " tienen todas el identificador 0") +
                             (anyRounded ? rounded : "") + ": " + background +
                             (one ? "marcaría" : "marcarían") + " ninguna celda y " + grid.consequence + why);
  }
  if (!placesKnown) return;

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
      } else if (ids == StationIds::Whole) {
        if (std::find(lost.begin(), lost.end(), id) == lost.end()) lost.push_back(id);
        if (std::find(taken.begin(), taken.end(), cell) == taken.end()) taken.push_back(cell);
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
        (one ? "La estación hidrométrica " : "Las estaciones hidrométricas ") + base::formatGeneralList(erased) +
        " " + ofStations + (one ? " comparte su celda de " : " comparten sus celdas de ") + onWhat + " con " +
        (erasers == 1 ? "una estación" : "estaciones") + " de identificador 0" + (byRounding ? rounded : "") +
        (erasers == 1 ? " que se marca después: " : " que se marcan después: ") + together + background +
        (one ? "marcaría" : "marcarían") + " ninguna celda y " + consequence(one) + why);
  }
  if (lost.empty()) return;
  // The stations of each such cell, each identifier once, in the file's order.
  std::string listed;
  for (const std::size_t cell : taken) {
    std::vector<double> here;
    for (const OnGrid& s : on) {
      const double id = burnt[s.feature].id;
      if (s.kept != 0 && std::find(s.cells.begin(), s.cells.end(), cell) != s.cells.end() &&
          std::find(here.begin(), here.end(), id) == here.end())
        here.push_back(id);
    }
    listed += (listed.empty() ? "" : "; ") + base::formatGeneralList(here);
  }
  const bool oneCell = taken.size() == 1, one = lost.size() == 1;
  throw std::runtime_error(
      (oneCell ? "Las estaciones hidrométricas " + listed + " " + ofStations + " comparten una celda de " + onWhat
               : "Las estaciones hidrométricas " + ofStations + " comparten celdas de " + onWhat + " (" + listed +
                     ")") +
      ": cada estación se lee de su celda por su identificador, y " +
      (oneCell ? "la celda guarda" : "cada celda guarda") + " solo el de la última que se marca, así que " +
      (one ? "la estación " + base::formatGeneralList(lost) + " se quedaría sin celda y " + grid.leftOutOne
           : "las estaciones " + base::formatGeneralList(lost) + " se quedarían sin celda y " + grid.leftOutMany) +
      ". Ponga una sola estación en cada celda, o elija para " + grid.what + " una imagen de celdas más pequeñas.");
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

}  // namespace cequeau
