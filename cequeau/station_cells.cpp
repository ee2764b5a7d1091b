#include "cequeau/station_cells.hpp"

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <unordered_map>

#include "platform/gis/modules/vector/vector_ops.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/refsys.hpp"
#include "platform/gis/vector.hpp"

namespace cequeau {

void requireStationsMarkCells(const std::string& stations, const StationGrid& grid, StationIds ids) {
  const gis::Vector points = gis::readVector(stations);
  const std::string ofStations = "de " + stations;
  if (points.doc.objectType != gis::ObjectType::Point)
    throw std::runtime_error("Las estaciones hidrométricas " + ofStations + " son una capa de " +
                             (points.doc.objectType == gis::ObjectType::Line ? "líneas" : "polígonos") +
                             ": se necesita una capa de puntos. Elija el archivo vectorial de puntos de las "
                             "estaciones.");
  const gis::Frame frame = gis::readRasterFrame(grid.raster).frame;
  if (!gis::vecops::burnableSystems(points.doc.refSystem, frame.refSystem)) {
    const std::string a = gis::canonicalRefName(points.doc.refSystem), b = gis::canonicalRefName(frame.refSystem);
    throw std::runtime_error("Las estaciones hidrométricas " + ofStations + " están en el sistema de referencia \"" +
                             a + "\" y " + grid.what + " " + grid.raster + " en \"" + b +
                             "\": las estaciones no se pueden situar en sus celdas. Elija estaciones en el sistema "
                             "de referencia \"" + b + "\".");
  }

  // The cells the burning would mark, each with the identifier it would be left with.
  std::unordered_map<std::size_t, float> burnt;
  std::size_t onGrid = 0, zeroIds = 0;
  bool roundedToZero = false;  // an identifier other than 0 that the rounding makes 0
  for (const gis::Feature& f : points.features) {
    const float id = float(ids == StationIds::Rounded ? std::nearbyint(f.id) : f.id);
    for (const auto& part : f.parts)
      for (const gis::Point2& p : part)
        if (const auto cell = gis::vecops::cellOf(frame, p.x, p.y)) {
          burnt[std::size_t(cell->second) * std::size_t(frame.cols) + std::size_t(cell->first)] = id;
          ++onGrid;
          zeroIds += id == 0;
          roundedToZero = roundedToZero || (ids == StationIds::Rounded && id == 0 && f.id != 0);
        }
  }
  for (const auto& [cell, id] : burnt)
    if (id != 0) return;

  if (onGrid == 0)
    throw std::runtime_error("Ninguna de las estaciones hidrométricas " + ofStations + " está sobre " + grid.what +
                             " " + grid.raster + ": " + grid.consequence + ". Elija estaciones dentro de " +
                             grid.what + ".");
  const bool one = onGrid == 1;
  const std::string those = (one ? "La estación hidrométrica " : "Las estaciones hidrométricas ") + ofStations +
                            (one ? " que está sobre " : " que están sobre ") + grid.what + " " + grid.raster;
  const std::string rounded = roundedToZero ? " (redondeado a número entero)" : "";
  const std::string why = ": 0 es el fondo de la imagen en la que se marcan las estaciones, así que no " +
                          std::string(one ? "marcaría" : "marcarían") + " ninguna celda y " + grid.consequence +
                          ". Dé a las estaciones identificadores distintos de 0.";
  if (zeroIds == onGrid)
    throw std::runtime_error(those + (one ? " tiene el identificador 0" : " tienen todas el identificador 0") +
                             rounded + why);
  throw std::runtime_error(those + " comparten sus celdas con estaciones de identificador 0" + rounded +
                           " que se marcan después" + why);
}

}  // namespace cequeau
