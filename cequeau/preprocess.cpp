#include "cequeau/preprocess.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>

#include "cequeau/basin_grid.hpp"
#include "cequeau/deepening.hpp"
#include "cequeau/link_layers.hpp"
#include "cequeau/model_files.hpp"
#include "cequeau/station_cells.hpp"
#include "platform/base/bigbuffer.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/modules/algebra/algebra.hpp"
#include "platform/gis/modules/hydrology/hydrology.hpp"
#include "platform/gis/modules/vector/vector_ops.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/vector.hpp"

namespace cequeau {
namespace {

namespace fs = std::filesystem;
using gis::engine;

// hydrocycle's build's copy of the stations with whole-number identifiers, in the working folder.
constexpr const char* kWholeNumberStations = "~$~intEHd";

// The elevation as the station messages name it.
StationGrid elevationGrid(const std::string& elevation) {
  return {elevation + ".rst", "la altitud", "la cuenca no tendría celdas", "la cuenca no incluiría la de esa estación",
          "la cuenca no incluiría las de esas estaciones"};
}

}  // namespace

std::string unmovedMessage(const std::vector<std::string>& unmoved) {
  if (unmoved.empty()) return {};
  std::string s = "Estas estaciones hidrométricas conservan su ubicación (fuera de la altitud o sin celda de "
                  "mayor acumulación en su radio):";
  for (const std::string& u : unmoved) s += "\n" + u;
  return s;
}

DeepeningRequest deepeningOf(const PreprocessRequest& r) {
  DeepeningRequest d;
  d.workingFolder = r.workingFolder;
  d.model = r.elevation;
  d.output = r.workingFolder + "AltMdf" + deepeningSuffix(r.widthCells, r.depth);
  d.vector = r.hydrography == Hydrography::Vector;
  d.hydrographyRaster = r.hydrographyRaster;
  d.rivers = r.rivers;
  d.lakes = r.lakes;
  d.widthCells = r.widthCells;
  d.width = r.width;
  d.depth = r.depth;
  return d;
}

PreprocessResult preprocessBasin(const PreprocessRequest& r) {
  if (const std::string problem = preprocessLayersProblem(r); !problem.empty()) throw std::runtime_error(problem);
  const std::string& W = r.workingFolder;
  PreprocessResult out;
  out.workingElevation = r.elevation;
  out.stations = r.stations;
  out.basinName = basinPathOf(r.basinEdit);
  const std::string deepened = W + "AltMdf" + deepeningSuffix(r.widthCells, r.depth);

  // Which relocated stations share a cell is known only once they are moved, after the steps below
  // wrote their files: should the stations be refused then, those files are put back as they were.
  const std::string pitFree = W + "~$~AltPFr", accumulation = W + "~$~AltRnf";
  std::optional<base::FilesBeforeStep> beforeRelocation;
  if (r.relocate) {
    std::vector<fs::path> files;
    const auto add = [&](const std::string& name, std::initializer_list<const char*> exts) {
      for (const char* e : exts) files.push_back(name + e);
    };
    if (r.wholeNumberIds) add(W + kWholeNumberStations, {".vct", ".vdc"});
    if (r.hydrography != Hydrography::None) add(deepened, {".rst", ".rdc"});
    if (r.hydrography == Hydrography::Vector) add(burntHydrography(W), {".rst", ".rdc"});
    add(pitFree, {".rst", ".rdc"});
    add(accumulation, {".rst", ".rdc"});
    beforeRelocation.emplace(files);
  }
  try {
    if (r.wholeNumberIds) out.stations = wholeNumberStations(W, r.stations);
    if (r.hydrography != Hydrography::None) {
      const DeepeningRequest d = deepeningOf(r);
      deepenElevation(d);
      out.workingElevation = d.output;
    }
    engine().runModule("Pitremoval", {out.workingElevation + ".rst", pitFree + ".rst"});
    if (r.relocate)
      engine().runModule("Runoff", {pitFree + ".rst", accumulation + ".rst", "N", "none", "none", "none", "none"});
  } catch (...) {
    if (beforeRelocation) beforeRelocation->done();
    throw;
  }

  if (r.relocate) {
    const gis::Raster acc = gis::readRaster(accumulation + ".rst");
    gis::Vector points = gis::readVector(out.stations + ".vct");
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
    // The stations as the burning will take them, before they or the basin are written.
    requireRelocatedStationsMarkCells(r.stations + ".vct", elevationGrid(r.elevation),
                                      r.wholeNumberIds ? StationIds::Rounded : StationIds::AsStored,
                                      points.features, r.radius);
    beforeRelocation->done();
    out.stations = W + "EHdMdf" + std::to_string(r.radius);
    gis::writeVector(W + "EHdMdf.vct", gis::ObjectType::Point, points.features, points.doc);
    gis::writeVector(out.stations + ".vct", gis::ObjectType::Point, points.features, points.doc);
  }

  engine().runModule("Initial", {W + "~$~EHd.rst", "1", "1", "0", "1", out.workingElevation + ".rst", "m"});
  engine().runModule("Rastervector", {"1", "1", out.stations + ".vct", W + "~$~EHd.rst", "1"});
  engine().RunModule("Reclass", "I*" + W + "~$~EHd.rst*" + W + "~$~Ext.rst*2*1*1*99999*-9999*1");
  out.basin = W + out.basinName;
  // The basin is a pair made by two modules, the raster and then its polygons: a run that fails
  // between them puts the earlier pair back, so that no later command reads a new raster beside
  // old polygons as one basin.
  base::FilesBeforeStep earlierBasin(
      {out.basin + ".rst", out.basin + ".rdc", out.basin + ".vct", out.basin + ".vdc"});
  if (r.olderBuild)
    engine().RunModule("watershed", "~$~AltPFr.rst*" + out.basin + ".rst*n*~$~Ext.rst*n*n");
  else
    engine().runModule("Watershed", {pitFree + ".rst", out.basin + ".rst", "N", W + "~$~Ext.rst", "N"});
  engine().runModule("Rastervector", {"2", "3", out.basin + ".rst", "1", out.basin + ".vct", "Y", "0"});
  earlierBasin.done();
  return out;
}

void requireStationsOnElevation(const std::string& stations, const std::string& elevation, bool wholeNumberIds,
                                bool relocating) {
  requireStationsMarkCells(stations + ".vct", elevationGrid(elevation),
                           wholeNumberIds ? StationIds::Rounded : StationIds::AsStored, relocating);
}

std::string wholeNumberStations(const std::string& workingFolder, const std::string& stations) {
  // The older build names the copy without its folder: the GIS writes it into its working folder.
  engine().RunModule("Convert", stations + ".vct*" + kWholeNumberStations + ".vct*V*1*2*2");
  return workingFolder + kWholeNumberStations;
}

std::string finalizeInputsProblem(const FinalizeRequest& r, const std::string& basin) {
  auto exists = [](const std::string& path, std::initializer_list<const char*> exts) {
    for (const char* e : exts)
      if (fs::is_regular_file(path + e)) return true;
    return false;
  };
  const struct {
    const std::string& path;
    const char* what;
    bool plural;
    std::initializer_list<const char*> exts;
  } inputs[] = {{r.elevation, "la altitud", false, {".rst"}},
                {r.workingElevation.empty() ? r.elevation : r.workingElevation, "la altitud de trabajo", false, {".rst"}},
                {basin, "la cuenca hidrográfica", false, {".vct", ".rst"}},
                {r.landCover, "la ocupación del suelo", false, {".rst"}},
                {r.stations, "las estaciones hidrométricas", true, {".vct", ".rst"}},
                {r.files.meteoStations, "las estaciones meteorológicas", true, {".vct", ".rst"}}};
  for (const auto& in : inputs) {
    if (in.path.empty())
      return std::string(in.plural ? "Faltan " : "Falta ") + in.what +
             ": elija el archivo con el botón de su campo (un nombre escrito a mano no basta).";
    if (!exists(in.path, in.exts))
      return std::string(in.plural ? "No se encuentran " : "No se encuentra ") + in.what + ": " + in.path +
             *in.exts.begin() + ".";
  }
  return squaresLayersProblem(r, basin);
}

void requireStationsOnSquares(const FinalizeRequest& r, const GridRequest& g, bool wholeNumberIds) {
  const gis::Frame squares = squaresFrame(g);
  const std::string what = "la cuadrícula de la cuenca";
  if (!fs::exists(r.stations + ".rst")) {
    StationGrid grid{"", what, "el modelo no tendría ninguna estación hidrométrica",
                     "el modelo no incluiría esa estación", "el modelo no incluiría esas estaciones"};
    grid.frame = squares;
    grid.smallerCells = "elija una altitud de celdas más pequeñas";
    // Each station is read back from its cells by its identifier, with the square the basin gives
    // them: a station outside the basin would be given a square the grid does not have.
    const std::string remedy = ". Elija estaciones dentro de la cuenca, o una cuenca que las contenga";
    grid.readArea = StationGrid::ReadArea{
        basinOnSquares(g), "la cuenca hidrográfica " + g.basin + ".vct",
        "el modelo la situaría en un cuadro que la cuadrícula no tiene" + remedy,
        "el modelo las situaría en un cuadro que la cuadrícula no tiene" + remedy};
    requireStationsMarkCells(r.stations + ".vct", grid, wholeNumberIds ? StationIds::RoundedWhole : StationIds::Whole);
  }
  const std::string& meteo = r.files.meteoStations;
  if (!base::resolveExisting(meteo + ".rst")) {
    StationGrid grid{"", what, "el modelo no tendría ninguna estación meteorológica",
                     "el modelo no tendría los datos de esa estación", "el modelo no tendría los datos de esas estaciones"};
    grid.one = "estación meteorológica";
    grid.many = "estaciones meteorológicas";
    grid.frame = squares;
    grid.someRequired = false;
    grid.smallerCells = "elija una altitud de celdas más pequeñas";
    requireStationsMarkCells(meteo + ".vct", grid, StationIds::Whole);
  }
}

std::optional<long long> basinOutlet(const FinalizeRequest& r) {
  namespace hydro = gis::hydro;
  gis::Raster dem = gis::readRaster(r.workingElevation + ".rst");
  const gis::Frame frame = dem.frame();
  // The stations' cells on this grid, burnt or windowed as the finalisation takes them.
  std::vector<std::pair<std::size_t, float>> stations;
  if (fs::exists(r.stations + ".rst")) {
    const gis::Raster raster = gis::readRaster(r.stations + ".rst");
    const std::vector<float> cells = gis::algebra::resampleToFrame(raster.cells, raster.frame(), frame);
    for (std::size_t i = 0; i < cells.size(); ++i)
      if (cells[i] != 0) stations.emplace_back(i, cells[i]);
  } else {
    for (const auto& m : gis::vecops::markedCells(frame, gis::readVector(r.stations + ".vct").features))
      if (m.value != 0) stations.emplace_back(m.cell, m.value);
  }
  const std::vector<float> basin = basinOnFrame(r.physiography.basin, frame);

  hydro::fillDepressions(frame, dem.cells);
  base::BigBuffer<std::int8_t> dir(frame.cellCount());
  hydro::d8Directions(frame, dem.cells, dir);
  // The basin's stations seed the labelling, which takes the directions: where each station cell
  // drains to is noted first. The labels take the elevations' place.
  struct Seed {
    float id;
    std::ptrdiff_t next;  // the cell it drains to, -1 none
  };
  std::vector<Seed> seeds;
  std::span<float> labels(dem.cells);
  std::fill(labels.begin(), labels.end(), 0.0f);
  for (const auto& [cell, id] : stations)
    if (basin[cell] != 0) {
      seeds.push_back({id, hydro::receiverOf(frame, cell, dir[cell])});
      labels[cell] = id;
    }
  if (seeds.empty()) return std::nullopt;
  hydro::labelWatersheds(frame, dir, labels);
  // Each cell now holds the first station its water meets. A basin cell that meets none drains
  // out past them all.
  for (std::size_t i = 0; i < basin.size(); ++i)
    if (basin[i] != 0 && labels[i] == 0) return std::nullopt;
  // A station cell whose water goes on without meeting another station is the last station on the
  // way of every cell that drains to it; when one station alone has such cells, every cell of the
  // basin drains through it.
  std::optional<float> outlet;
  for (const Seed& s : seeds) {
    if (s.next >= 0 && labels[std::size_t(s.next)] != 0) continue;
    if (outlet && *outlet != s.id) return std::nullopt;
    outlet = s.id;
  }
  if (!outlet) return std::nullopt;
  return static_cast<long long>(std::trunc(*outlet));
}

std::string finalizeModel(const FinalizeRequest& r) {
  if (const std::string problem = finalizeInputsProblem(r, r.physiography.basin); !problem.empty())
    throw std::runtime_error(problem);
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
  // The principal station, first in the station table: the basin's outlet.
  const std::optional<long long> outlet = basinOutlet(r);
  // The stations are first looked for on the whole squares, whose layer the grid made in both
  // modes; the quarters of divided squares exist only once the physiography has made them, so
  // their stations are read again then, before any file is committed.
  ModelFilesRequest wholeSquares = r.files;
  wholeSquares.wholeSquares = true;
  auto hyd = readHydrometricStations(wholeSquares, outlet);
  if (hyd.empty()) throw std::runtime_error(kNoHydrometricStation);
  PendingFiles pending;
  const std::string F = CquCreatePrj(r.files, pending);
  PhyRequest phy = r.physiography;
  phy.folder = F;
  CquCreatePhy(phy, pending);
  if (!r.files.wholeSquares) {
    hyd = readHydrometricStations(r.files, outlet);
    if (hyd.empty()) throw std::runtime_error(kNoHydrometricStation);
  }
  CquCreateBv(r.files, F, hyd, pending);
  const auto met = CquCreatePah(r.files, F, pending);
  CquCreateDhm(r.files, F, hyd, met, pending);
  commitModelFiles(pending);
  linkCdrEnt(phy);
  return F;
}

}  // namespace cequeau
