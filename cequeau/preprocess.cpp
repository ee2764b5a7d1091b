#include "cequeau/preprocess.hpp"

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "cequeau/basin_grid.hpp"
#include "cequeau/model_files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/modules/hydrology/hydrology.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/vector.hpp"

namespace cequeau {
namespace {

namespace fs = std::filesystem;
using gis::engine;

}  // namespace

std::string unmovedMessage(const std::vector<std::string>& unmoved) {
  if (unmoved.empty()) return {};
  std::string s = "Estas estaciones hidrométricas conservan su ubicación (fuera de la altitud o sin celda de "
                  "mayor acumulación en su radio):";
  for (const std::string& u : unmoved) s += "\n" + u;
  return s;
}

PreprocessResult preprocessBasin(const PreprocessRequest& r) {
  const std::string& W = r.workingFolder;
  PreprocessResult out;
  out.workingElevation = r.elevation;
  out.stations = r.stations;
  out.basinName = basinPathOf(r.basinEdit);

  const bool deepen = r.hydrography != Hydrography::None && !r.width.empty() && !r.depth.empty();
  if (deepen) {
    if (const std::string problem = deepeningProblem(r.widthCells, r.depth); !problem.empty())
      throw std::runtime_error(problem);
    const auto width = typedNumber(r.width);
    if (!width || *width < 0) throw std::runtime_error("La anchura \"" + r.width + "\" no es válida.");
    const double depth = *typedNumber(r.depth);
    std::string hydrography = r.hydrographyRaster;
    if (r.hydrography == Hydrography::Vector) {
      const std::string units = engine().ReadRasterDocField(r.elevation + ".rdc", 7);
      engine().runModule("Initial", {W + "~$~Hdr.rst", "1", "1", "0", "1", r.elevation + ".rst", units});
      const std::size_t slots = std::max(r.rivers.size(), r.lakes.size());
      for (std::size_t k = 0; k < slots; ++k) {
        if (k < r.rivers.size() && !r.rivers[k].empty())
          engine().runModule("Rastervector", {"1", "2", r.rivers[k] + ".vct", W + "~$~Hdr.rst"});
        if (k < r.lakes.size() && !r.lakes[k].empty())
          engine().runModule("Rastervector", {"1", "3", r.lakes[k] + ".vct", W + "~$~Hdr.rst"});
      }
      hydrography = W + "~$~Hdr";
    }
    gis::Raster dem = gis::readRaster(r.elevation + ".rst");
    const gis::Raster rivers = gis::readRaster(hydrography + ".rst");
    if (!dem.frame().sameGrid(rivers.frame()))
      throw std::runtime_error("La hidrografía " + hydrography + ".rst no tiene la malla de la altitud " +
                               r.elevation + ".rst.");
    if (gis::hydro::deepenChannels(dem.frame(), dem.cells, rivers.cells, *width, depth) == 0)
      throw std::runtime_error("La hidrografía " + hydrography + ".rst no tiene celdas de río (valor 1 o más).");
    const std::string suffix = r.widthCells + "x" + base::formatGeneral(std::nearbyint(depth));
    out.workingElevation = W + "AltMdf" + suffix;
    gis::WriteOptions o;
    o.title = r.elevation + ".rst";
    o.valueUnits = dem.doc.valueUnits;
    gis::writeRaster(out.workingElevation + ".rst", dem.frame(), gis::DataType::Real, dem.cells, o);
  }

  engine().runModule("Pitremoval", {out.workingElevation + ".rst", W + "~$~AltPFr.rst"});

  if (r.relocate) {
    engine().runModule("Runoff", {W + "~$~AltPFr.rst", W + "~$~AltRnf.rst", "N", "none", "none", "none", "none"});
    const gis::Raster acc = gis::readRaster(W + "~$~AltRnf.rst");
    gis::Vector points = gis::readVector(r.stations + ".vct");
    std::vector<gis::hydro::PointXY> xy;
    for (const gis::Feature& f : points.features)
      xy.push_back(f.parts.empty() || f.parts[0].empty() ? gis::hydro::PointXY{NAN, NAN}
                                                        : gis::hydro::PointXY{f.parts[0][0].x, f.parts[0][0].y});
    const auto moved = gis::hydro::snapToAttraction(acc.frame(), acc.cells, xy, r.radius, 0);
    for (std::size_t i = 0; i < moved.size(); ++i) {
      if (moved[i].status == gis::hydro::SnappedPoint::Moved) {
        points.features[i].parts = {{{moved[i].x, moved[i].y}}};
      } else {
        out.unmoved.push_back(base::formatGeneral(points.features[i].id) + " (" + base::formatGeneral(xy[i].x) +
                              ", " + base::formatGeneral(xy[i].y) + ")");
      }
    }
    out.stations = W + "EHdMdf" + std::to_string(r.radius);
    gis::writeVector(W + "EHdMdf.vct", gis::ObjectType::Point, points.features, points.doc);
    gis::writeVector(out.stations + ".vct", gis::ObjectType::Point, points.features, points.doc);
  }

  engine().runModule("Initial", {W + "~$~EHd.rst", "1", "1", "0", "1", out.workingElevation + ".rst", "m"});
  engine().runModule("Rastervector", {"1", "1", out.stations + ".vct", W + "~$~EHd.rst", "1"});
  engine().RunModule("Reclass", "I*" + W + "~$~EHd.rst*" + W + "~$~Ext.rst*2*1*1*99999*-9999*1");
  out.basin = W + out.basinName;
  if (r.olderBuild)
    engine().RunModule("watershed", "~$~AltPFr.rst*" + out.basin + ".rst*n*~$~Ext.rst*n*n");
  else
    engine().runModule("Watershed", {W + "~$~AltPFr.rst", out.basin + ".rst", "N", W + "~$~Ext.rst", "N"});
  engine().runModule("Rastervector", {"2", "3", out.basin + ".rst", "1", out.basin + ".vct", "Y", "0"});
  return out;
}

std::string finalizeModel(const FinalizeRequest& r) {
  const std::string& W = r.files.workingFolder;
  const std::string cdr = W + "~$~Cdr.rst";
  engine().runModule("Window", {r.elevation + ".rst", W + "~$~Alt.rst", "3", cdr});
  engine().runModule("Window", {r.workingElevation + ".rst", W + "~$~AltMdf.rst", "3", cdr});
  engine().runModule("Window", {r.landCover + ".rst", W + "~$~Ocp.rst", "3", cdr});
  if (fs::exists(r.stations + ".rst")) {
    engine().runModule("Window", {r.stations + ".rst", W + "~$~EHd.rst", "3", cdr});
  } else {
    engine().runModule("Initial", {W + "~$~EHd.rst", "1", "1", "0", "1", cdr, "m"});
    engine().runModule("Rastervector", {"1", "1", r.stations + ".vct", W + "~$~EHd.rst", "1"});
  }
  const auto hyd = readHydrometricStations(r.files);
  if (hyd.empty()) throw std::runtime_error(kNoHydrometricStation);
  PendingFiles pending;
  const std::string F = CquCreatePrj(r.files, pending);
  PhyRequest phy = r.physiography;
  phy.folder = F;
  CquCreatePhy(phy, pending);
  CquCreateBv(r.files, F, hyd, pending);
  const auto met = CquCreatePah(r.files, F, pending);
  CquCreateDhm(r.files, F, hyd, met, pending);
  commitModelFiles(pending);
  linkCdrEnt(phy);
  return F;
}

}  // namespace cequeau
