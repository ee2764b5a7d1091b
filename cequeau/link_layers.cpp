#include "cequeau/link_layers.hpp"

#include <filesystem>
#include <optional>

#include "cequeau/basin_grid.hpp"
#include "cequeau/deepening.hpp"
#include "gisattr/agreement.hpp"
#include "platform/base/files.hpp"

namespace cequeau {

namespace fs = std::filesystem;

std::string preprocessLayersProblem(const PreprocessRequest& r) {
  if (r.hydrography == Hydrography::None) return {};
  return deepeningLayersProblem(deepeningOf(r));
}

std::string squaresLayersProblem(const FinalizeRequest& r, const std::string& basin) {
  // The squares take the system of the basin's polygons; a basin given as a raster alone, its own.
  const bool polygons = fs::is_regular_file(basin + ".vct");
  const gisattr::Layer squares{"la cuenca hidrográfica", basin + (polygons ? ".vct" : ".rst")};
  const std::string cut = "sus celdas no se pueden llevar a los cuadros del modelo";
  gisattr::LayerCheck check;
  check.sameSystem({"la altitud", r.elevation + ".rst"}, squares, cut);
  if (!r.workingElevation.empty() && r.workingElevation != r.elevation)
    check.sameSystem({"la altitud de trabajo", r.workingElevation + ".rst"}, squares, cut);
  check.sameSystem({"la ocupación del suelo", r.landCover + ".rst"}, squares, cut);
  // A station layer is cut as a raster when there is one; its points are the station checks'.
  if (fs::exists(r.stations + ".rst"))
    check.sameSystem({"las estaciones hidrométricas", r.stations + ".rst", std::nullopt, true}, squares, cut);
  if (const auto meteo = base::resolveExisting(r.files.meteoStations + ".rst"))
    check.sameSystem({"las estaciones meteorológicas", meteo->string(), std::nullopt, true}, squares, cut);
  if (polygons) check.sameSystem({"la cuenca hidrográfica", basin + ".rst"}, squares, cut);
  // The squares' side is the elevation's cell side times the factor, taken as metres: the model's
  // files give it, and the basin's area, in kilometres.
  const std::string inKm = "el lado de los cuadros y el área de la cuenca se dan en kilómetros";
  check.inMetres({"la altitud", r.elevation + ".rst"}, inKm).inMetres(squares, inKm);
  return check.problem();
}

std::string squaresCoverProblem(const FinalizeRequest& r, const GridRequest& g) {
  // The basin's cells on the squares: its raster windowed when there is one, else its polygons burnt.
  // It is named by its polygons, the file the user chose, when there are some.
  const bool raster = fs::is_regular_file(g.basin + ".rst");
  const bool polygons = fs::is_regular_file(g.basin + ".vct");
  // The squares take the reference system of the basin's polygons: without their documentation the
  // grid cannot be built, which the run reports.
  std::optional<gis::Frame> squares;
  try {
    squares = squaresFrame(g);
  } catch (const std::exception&) {
    return {};
  }
  const gisattr::Area basin{{"la cuenca hidrográfica", g.basin + (polygons ? ".vct" : ".rst")}, squares,
                            raster ? g.basin + ".rst" : g.basin + ".vct"};
  const std::string zero = "el modelo las tomaría con una altitud de 0 m";
  const bool working = !r.workingElevation.empty() && r.workingElevation != r.elevation;
  gisattr::LayerCheck check;
  check.covers({"la altitud", r.elevation + ".rst"}, basin,
               zero + " en la altitud media de sus cuadros" + (working ? "" : " y al trazar su drenaje"));
  if (working)
    check.covers({"la altitud de trabajo", r.workingElevation + ".rst"}, basin,
                 zero + " al trazar el drenaje de sus cuadros");
  check.covers({"la ocupación del suelo", r.landCover + ".rst"}, basin,
               "el modelo las tomaría sin lagos, bosques ni pantanos");
  return check.problem();
}

}  // namespace cequeau
