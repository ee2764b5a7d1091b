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

PrincipalStation principalStation(const FinalizeRequest& r) {
  namespace hydro = gis::hydro;
  using gis::algebra::columnUnder;
  using gis::algebra::rowUnder;
  const std::string& W = r.files.workingFolder;
  gis::Raster dem = gis::readRaster(r.workingElevation + ".rst");
  const gis::Frame frame = dem.frame();
  // The stations as the model places them: their cells of the squares' grid, where the model reads
  // each one's square, kept where that square is of the basin. Each is followed down from the cell
  // of the elevation that gives the model its altitude there (the Window's rule, whatever the
  // elevation's origin).
  const gis::Raster placed = gis::readRaster(W + "~$~EHd.rst");
  const gis::Raster squares = gis::readRaster(W + "~$~CdrCnc.rst");
  const gis::Frame& grid = placed.frame();
  if (!squares.frame().sameGrid(grid))
    throw std::runtime_error("Las estaciones hidrométricas (" + W + "~$~EHd.rst) y los cuadros de la cuenca (" + W +
                             "~$~CdrCnc.rst) no están en la misma rejilla.");
  std::vector<std::pair<std::size_t, float>> stations;
  for (std::size_t i = 0; i < placed.cells.size(); ++i) {
    if (placed.cells[i] == 0 || squares.cells[i] == 0) continue;
    const int c = int(i % std::size_t(grid.cols)), row = int(i / std::size_t(grid.cols));
    const int demColumn = columnUnder(frame, grid.centreX(c)), demRow = rowUnder(frame, grid.centreY(row));
    if (demColumn < 0 || demRow < 0) continue;
    stations.emplace_back(std::size_t(demRow) * std::size_t(frame.cols) + std::size_t(demColumn), placed.cells[i]);
  }

  hydro::fillDepressions(frame, dem.cells);
  base::BigBuffer<std::int8_t> dir(frame.cellCount());
  hydro::d8Directions(frame, dem.cells, dir);
  // The stations by cell of the elevation, in the elevations' place: each cell holds 1 + the index
  // of its group of stations (more than one where the elevation's cells are larger than the
  // squares' and two stations of neighbouring cells share one).
  std::span<float> at(dem.cells);
  std::fill(at.begin(), at.end(), 0.0f);
  std::vector<std::size_t> cells;
  std::vector<std::vector<float>> ids;
  for (const auto& [cell, id] : stations) {
    if (at[cell] == 0) {
      cells.push_back(cell);
      ids.emplace_back();
      at[cell] = float(ids.size());
    }
    std::vector<float>& here = ids[std::size_t(at[cell]) - 1];
    if (std::find(here.begin(), here.end(), id) == here.end()) here.push_back(id);
  }
  PrincipalStation out;
  if (cells.empty()) return out;
  // Each station's water, followed down from its cell, meets another station of the basin or none.
  // The stations whose water meets none are the last on the way of every station above them: when
  // one station alone is last, the water of every other station passes it. The basin may reach
  // below it (a basin delimited at a confluence or a reservoir further down): the cells there drain
  // past every gauge and say nothing of which gauge is below the others.
  std::vector<float> last;
  const std::size_t most = frame.cellCount();
  for (const std::size_t cell : cells) {
    std::ptrdiff_t next = hydro::receiverOf(frame, cell, dir[cell]);
    for (std::size_t steps = 0; next >= 0 && at[std::size_t(next)] == 0 && steps < most; ++steps)
      next = hydro::receiverOf(frame, std::size_t(next), dir[std::size_t(next)]);
    if (next >= 0 && at[std::size_t(next)] != 0) continue;
    for (const float id : ids[std::size_t(at[cell]) - 1])
      if (std::find(last.begin(), last.end(), id) == last.end()) last.push_back(id);
  }
  std::sort(last.begin(), last.end());
  for (const float id : last) out.lastOnTheirWay.push_back(static_cast<long long>(std::trunc(id)));
  if (out.lastOnTheirWay.size() == 1) out.station = out.lastOnTheirWay.front();
  return out;
}

namespace {

// The closing message's word when no gauge is below every other: `taken` stands first instead.
std::string noPrincipalNote(const PrincipalStation& p, const std::string& taken) {
  std::vector<std::string> last;
  for (const long long id : p.lastOnTheirWay) last.push_back(std::to_string(id));
  std::string s = "Ninguna estación hidrométrica drena toda la cuenca: ";
  if (last.size() > 1)
    s += "el agua de las estaciones " + base::spanishList(last) +
         " no pasa por ninguna otra estación, así que ninguna queda aguas abajo de todas las demás. ";
  else
    s += "ninguna queda aguas abajo de todas las demás. ";
  return s + "Se tomó como estación principal la " + taken +
         ", la de identificador más bajo: el archivo de cuenca (.Bv) le da el área de toda la cuenca y el índice "
         "de estaciones (.Dhm) la pone primera, aunque el agua de las otras estaciones no pase por ella. Para "
         "que el modelo tenga una estación principal a la salida, añada una estación aguas abajo de las demás o "
         "elija una cuenca que desagüe por una de ellas.";
}

}  // namespace

ModelWritten finalizeModel(const FinalizeRequest& r) {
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
  // The principal station, first in the station table: the gauge below every other.
  const PrincipalStation principal = principalStation(r);
  // The stations are first looked for on the whole squares, whose layer the grid made in both
  // modes; the quarters of divided squares exist only once the physiography has made them, so
  // their stations are read again then, before any file is committed.
  ModelFilesRequest wholeSquares = r.files;
  wholeSquares.wholeSquares = true;
  auto hyd = readHydrometricStations(wholeSquares, principal.station);
  if (hyd.empty()) throw std::runtime_error(kNoHydrometricStation);
  PendingFiles pending;
  const std::string F = CquCreatePrj(r.files, pending);
  PhyRequest phy = r.physiography;
  phy.folder = F;
  CquCreatePhy(phy, pending);
  if (!r.files.wholeSquares) {
    hyd = readHydrometricStations(r.files, principal.station);
    if (hyd.empty()) throw std::runtime_error(kNoHydrometricStation);
  }
  CquCreateBv(r.files, F, hyd, pending);
  const auto met = CquCreatePah(r.files, F, pending);
  CquCreateDhm(r.files, F, hyd, met, pending);
  commitModelFiles(pending);
  linkCdrEnt(phy);
  ModelWritten written{F, {}};
  if (!principal.station && hyd.size() > 1) written.note = noPrincipalNote(principal, hyd.front().id);
  return written;
}

}  // namespace cequeau
