#include "terrain/prf_command.hpp"

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "gisattr/gisattr.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/modules/hydrology/hydrology.hpp"
#include "platform/gis/raster.hpp"

namespace terrain {
namespace {

namespace fs = std::filesystem;


}  // namespace

std::string deepenProblem(const DeepenRequest& r) {
  if (r.width.empty() || r.depth.empty()) return "Llenar campos en blanco.";
  const auto depth = base::parseTyped(r.depth);
  if (!depth || !std::isfinite(*depth) || *depth <= 0) return "Profundidad : valor positivo (entero o real).";
  const auto width = base::parseTyped(r.width);
  if (!width || !std::isfinite(*width) || *width < 0) return "Anchura no válida: \"" + r.width + "\".";
  if (!r.vector && r.hydrographyRaster.empty()) return "Llenar campos en blanco.";
  if (fs::path(r.output + ".rst").lexically_normal() == fs::path(r.model + ".rst").lexically_normal())
    return "La altitud profundizada " + r.output + ".rst no puede reemplazar a la altitud original.";
  return {};
}

std::string sizeSuffix(int factor, const std::string& depth) {
  const auto d = base::parseTyped(depth);
  if (!d || !std::isfinite(*d)) return {};
  return std::to_string(factor) + "x" + base::formatGeneral(std::nearbyint(*d));
}

void deepenElevation(const DeepenRequest& r) {
  if (const std::string problem = deepenProblem(r); !problem.empty()) throw std::runtime_error(problem);
  gis::Engine& engine = gis::Engine::instance();
  const std::string& W = r.workingFolder;
  std::string hydrography = r.hydrographyRaster;
  if (r.vector) {
    const std::string units = engine.ReadRasterDocField(r.model + ".rdc", 7);
    engine.runModule("Initial", {W + "~$~Hdr.rst", "1", "1", "0", "1", r.model + ".rst", units});
    for (std::size_t k = 0; k < 9; ++k) {
      if (!r.rivers[k].empty()) engine.runModule("Rastervector", {"1", "2", r.rivers[k] + ".vct", W + "~$~Hdr.rst"});
      if (!r.lakes[k].empty()) engine.runModule("Rastervector", {"1", "3", r.lakes[k] + ".vct", W + "~$~Hdr.rst"});
    }
    hydrography = W + "~$~Hdr";
  }
  gis::Raster dem = gis::readRaster(r.model + ".rst");
  const gis::Raster channels = gis::readRaster(hydrography + ".rst");
  if (!dem.frame().sameGrid(channels.frame()))
    throw std::runtime_error("La hidrografía " + hydrography + ".rst no tiene la malla de la altitud " + r.model +
                             ".rst.");
  if (gis::hydro::deepenChannels(dem.frame(), dem.cells, channels.cells, *base::parseTyped(r.width), *base::parseTyped(r.depth)) == 0)
    throw std::runtime_error("La hidrografía " + hydrography + ".rst no tiene celdas de río o lago (valor 1 o más).");
  gis::WriteOptions o;
  o.title = r.output + ".rst";
  o.valueUnits = dem.doc.valueUnits;
  gis::writeRaster(r.output + ".rst", dem.frame(), gis::DataType::Real, dem.cells, o);
  gisattr::DeleteTmp(W, "~$~");
}

}  // namespace terrain
