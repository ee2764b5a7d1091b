/*
 * Checks a point-relocation request and carries it out by running GIS modules on working files
 * named "~$~…" in the working folder. relocateProblem returns the first problem found, and
 * relocatePoints refuses any request that has one. The raster masks are overlaid into one mask,
 * the vector masks are burnt onto it and it is reclassed, and then it is combined with the weight
 * raster, or with the Runoff of the elevation model, into an attraction raster. Each point is
 * snapped within its window of that raster and written back as a vector in the output. keptMessage
 * lists the points that did not move.
 */
#include "terrain/rps_command.hpp"

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "gisattr/agreement.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/modules/hydrology/hydrology.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/vector.hpp"

namespace terrain {
namespace {

namespace fs = std::filesystem;

// True when at least one of the nine slots names a layer.
bool anyName(const std::array<std::string, 9>& slots) {
  for (const std::string& s : slots)
    if (!s.empty()) return true;
  return false;
}

// Copies a raster and its documentation file.
void copyRaster(const std::string& from, const std::string& to) {
  // Overwriting lets a working copy left by an earlier run be replaced; a failed copy throws
  // std::filesystem::filesystem_error.
  fs::copy_file(from + ".rst", to + ".rst", fs::copy_options::overwrite_existing);
  fs::copy_file(from + ".rdc", to + ".rdc", fs::copy_options::overwrite_existing);
}

}  // namespace

std::string relocateProblem(const RelocateRequest& r) {
  if (r.input.empty() || r.output.empty()) return "Llenar campos en blanco.";
  if (!r.attraction && !r.mask) return "Elija un factor de atracción, una máscara o ambos.";
  if (r.attraction && r.weight.empty()) return "Llenar campos en blanco.";
  // Only the first raster slot counts here: with slot 1 empty and slot 2 filled and no vector
  // mask, the request is answered "Llenar campos en blanco.".
  const bool rasterMask = r.mask && !r.rasterMasks[0].empty();
  const bool vectorMask = r.mask && anyName(r.vectorMasks);
  if (r.mask && !rasterMask && !vectorMask) return "Llenar campos en blanco.";
  // Vector masks alone give no grid to burn them on; the blank mask of relocatePoints is made from
  // the weight raster.
  if (vectorMask && !rasterMask && !r.attraction)
    return "Se requiere un raster de peso o una máscara matricial para el marco.";
  // The rasters are combined cell by cell (Overlay) on the grid of the first, the vector masks are
  // burnt onto it (Rastervector), and the points are found on it and written back in its reference
  // system: points in another system would all keep their numbers under the grid's system.
  std::vector<gisattr::Layer> rasters;
  if (r.attraction) rasters.push_back({r.elevation ? "el modelo de altitud" : "el raster de peso", r.weight + ".rst"});
  if (r.mask)
    for (std::size_t k = 0; k < r.rasterMasks.size(); ++k)
      if (!r.rasterMasks[k].empty())
        rasters.push_back({"la máscara matricial " + std::to_string(k + 1), r.rasterMasks[k] + ".rst"});
  gisattr::LayerCheck check;
  if (rasters.empty()) return {};
  // The grid is the weight raster when there is an attraction, otherwise the first filled raster
  // mask.
  check.sameGrid(rasters);
  const gisattr::Layer& grid = rasters.front();
  if (r.mask)
    for (std::size_t k = 0; k < r.vectorMasks.size(); ++k)
      if (!r.vectorMasks[k].empty())
        check.sameSystem({"la máscara vectorial " + std::to_string(k + 1), r.vectorMasks[k] + ".vct"}, grid,
                         "sus zonas no se pueden marcar en la rejilla de la atracción");
  check.sameSystem({"los puntos originales", r.input + ".vct", std::nullopt, true}, grid,
                   "sus celdas no se pueden buscar en la rejilla, y los puntos reubicados quedarían con sus "
                   "números en el otro sistema");
  return check.problem();
}

// Empty when every point moved, otherwise a heading followed by one line for each kept point.
std::string keptMessage(const std::vector<std::string>& kept) {
  if (kept.empty()) return {};
  std::string s = "Estos puntos conservan sus coordenadas (su ventana queda fuera del raster o no tiene celda de "
                  "máxima atracción):";
  for (const std::string& k : kept) s += "\n" + k;
  return s;
}

RelocateResult relocatePoints(const RelocateRequest& r) {
  // The request's problem message becomes the exception's text.
  if (const std::string problem = relocateProblem(r); !problem.empty()) throw std::runtime_error(problem);
  gis::Engine& engine = gis::Engine::instance();
  const std::string& W = r.workingFolder;
  std::string weight = r.weight, M;
  if (r.mask) {
    M = r.rasterMasks[0];
    // Chaining starts only when slot 2 is filled; with slots 1, 2 and 4 filled, Msk2 overlays slot
    // 2 on slot 1 and Msk4 overlays slot 4 on Msk2.
    if (!r.rasterMasks[1].empty()) {
      for (int n = 2; n <= 9; ++n) {
        const std::string& mask = r.rasterMasks[std::size_t(n - 1)];
        if (mask.empty()) continue;
        const std::string next = W + "~$~Msk" + std::to_string(n);
        engine.runModule("Overlay", {"7", mask + ".rst", M + ".rst", next + ".rst"});
        M = next;
      }
    }
    if (anyName(r.vectorMasks)) {
      // No raster mask: a blank mask is made with Initial from the weight raster and its units.
      if (M.empty()) {
        const std::string units = engine.ReadRasterDocField(weight + ".rdc", 7);
        engine.runModule("Initial", {W + "~$~Msk0.rst", "1", "1", "0", "1", weight + ".rst", units});
        M = W + "~$~Msk0";
      } else if (M == r.rasterMasks[0]) {
        // The vectors are burnt into a working copy: the user's mask is never written.
        copyRaster(M, W + "~$~Msk0");
        M = W + "~$~Msk0";
      }
      for (const std::string& v : r.vectorMasks) {
        if (v.empty()) continue;
        const std::string type = engine.ReadVectorDocField(v + ".vdc", 37);
        std::vector<std::string> line = {"1", type, v + ".vct", M + ".rst"};
        if (type != "2") line.push_back("1");
        engine.runModule("Rastervector", line);
      }
    }
    // Whatever M is at this point, the reclassed mask is always written to "~$~Msk".
    engine.RunModule("Reclass", "I*" + M + ".rst*" + W + "~$~Msk.rst*2*1*1*99999*1*-99999*0*-9999*1");
    M = W + "~$~Msk";
  }
  // An elevation model is turned into its Runoff raster, which then serves as the weight.
  if (r.attraction && r.elevation) {
    engine.runModule("Runoff", {weight + ".rst", W + "~$~Wgh.rst", "N", "none", "none", "none", "none"});
    weight = W + "~$~Wgh";
  }
  RelocateResult out;
  if (r.attraction && r.mask) {
    engine.runModule("Overlay", {"3", weight + ".rst", M + ".rst", W + "~$~Atr.rst"});
    out.attraction = W + "~$~Atr";
  } else {
    // Weight alone, or the reclassed mask alone, is used directly as the attraction.
    out.attraction = r.attraction ? weight : M;
  }

  // The points with whole-number identifiers, each moved within its window of the attraction,
  // read once.
  engine.runModule("Convert", {r.input + ".vct", W + "~$~InpInt.vct", "V", "1", "2", "2"});
  const gis::Vector points = gis::readVector(W + "~$~InpInt.vct");
  const gis::Raster A = gis::readRaster(out.attraction + ".rst");
  std::vector<gis::hydro::PointXY> xy;
  // Features with no geometry get NaN coordinates so that xy, moved and points.features stay
  // aligned by index.
  for (const gis::Feature& f : points.features)
    xy.push_back(f.parts.empty() || f.parts[0].empty() ? gis::hydro::PointXY{NAN, NAN}
                                                      : gis::hydro::PointXY{f.parts[0][0].x, f.parts[0][0].y});
  const auto moved = gis::hydro::snapToAttraction(A.frame(), A.cells, xy, r.radius, 0.00001, true);
  std::string text;
  for (std::size_t i = 0; i < moved.size(); ++i) {
    const long long id = (long long)points.features[i].id;
    // Every status other than Moved is reported with the point's original coordinates.
    if (moved[i].status != gis::hydro::SnappedPoint::Moved)
      out.kept.push_back(std::to_string(id) + " (" + base::formatGeneral(xy[i].x) + ", " +
                         base::formatGeneral(xy[i].y) + ")");
    // Points whose result is not finite are left out of the output, while kept points with finite
    // coordinates are still written.
    if (!std::isfinite(moved[i].x) || !std::isfinite(moved[i].y)) continue;
    text += base::formatPascal(moved[i].x) + " " + base::formatPascal(moved[i].y) + " " + std::to_string(id) + "\r\n";
  }
  // One "x y id" line per point, with CRLF endings.
  base::writeFileAtomically(W + "~$~Out.xyz", text);
  const std::string rdc = out.attraction + ".rdc";
  // The attraction raster's documentation fields 6 to 8 go with the text file, so that the points
  // are given that raster's system.
  engine.runModule("XYZIdris", {"1", "1", W + "~$~Out.xyz", W + "~$~Out.vct", engine.ReadRasterDocField(rdc, 6),
                                engine.ReadRasterDocField(rdc, 7), engine.ReadRasterDocField(rdc, 8)});
  engine.runModule("Convert", {W + "~$~Out.vct", r.output + ".vct", "V", "1", "2", "2"});
  return out;
}

}  // namespace terrain
