#pragma once
// Whether the layers a command was given agree with one another, checked before the command writes
// anything (before its questions, databases, rasters and temporaries): a vector burnt onto, or a
// raster laid over, another input's grid names the same reference system; rasters combined cell by
// cell lie on one grid; the points a command must find on a raster lie on it. Each rule is the
// engine's own (the burning's system rule, the grid rule of the modules that combine rasters, the
// cell a point falls in), so what this check lets through the modules take, and what they would
// refuse part way, in English and naming temporaries, is refused here in Spanish naming the user's
// files. Only documentation is read, apart from the points of a point layer: a check costs nothing
// next to the run on rasters of tens of millions of cells. A file that is missing or cannot be read
// is left out of the check: the run reports it as it reports any other.
#include <optional>
#include <string>
#include <vector>

#include "platform/gis/raster.hpp"

namespace gisattr {

// A layer of the user's as the messages name it.
struct Layer {
  // What it is, with its article: "el modelo numérico de altitud", "la capa de suelos". The
  // messages put it before the file's name; a sentence that starts with it starts in capitals.
  std::string what;
  // The file as the command reads it, full path with ".rst" or ".vct"; "" for a grid that the
  // command makes itself and has not made yet (`frame`).
  std::string file;
  // That grid's frame (with its reference system), when there is no file.
  std::optional<gis::Frame> frame = std::nullopt;
  // `what` names several things ("las estaciones de"): the verbs agree with it.
  bool plural = false;
};

// "de la zona de estudio", "del modelo numérico de altitud": `what` after "de".
std::string ofWhat(const std::string& what);

// An area a command describes, as the cells it works on: the cells of a grid that are not 0 once
// the area's layer is laid onto that grid by the engine's rules (a raster windowed, Window's cell
// under each centre; polygons burnt, PolyRas's cells whose centre they hold).
struct Area {
  // The raster (other than 0 inside) or polygons whose cells make the area, as the messages name it.
  Layer layer;
  // The grid the command works on, when it lays the area onto another grid than the raster's own
  // (a grid it makes itself, not made yet); polygons need it.
  std::optional<gis::Frame> on = std::nullopt;
  // The file whose cells make the area when it is not the one named: the raster the command reads
  // beside the polygons the user chose.
  std::string cellsFrom = {};
};

// Collects the checks of one command in order and keeps the first refusal; the checks after a
// refusal read nothing.
class LayerCheck {
 public:
  // `layer` (a vector burnt onto the grid of `grid`, or a raster laid over it) and `grid` name
  // different reference systems, by the burning's rule (both named and not the same system). The
  // message says what follows (`consequence`, default: the one cannot be laid over the other) and
  // what to do (`remedy`, default: project the layer into the grid's system; when only the grid is
  // in latitude/longitude, project the grid into the layer's system, since a layer in degrees is
  // no remedy).
  LayerCheck& sameSystem(const Layer& layer, const Layer& grid, const std::string& consequence = {},
                         const std::string& remedy = {});

  // The rasters are not all on the grid of the first one that can be read (gis::Frame::sameGrid:
  // the same columns and rows and the same bounds within a millionth of a cell). The message names
  // the first and the first that differs, with their grids, then `remedy` (default: use rasters of
  // one grid).
  LayerCheck& sameGrid(const std::vector<Layer>& rasters, const std::string& remedy = {});

  // Points of the point layer `points` that fall in no cell of the grid of `grid`
  // (gis::vecops::cellOf, the cell the burning marks): every point with Points::Each, none at all
  // with Points::Some. The messages name the points by identifier and say what the run would do
  // without them (`consequence`) and what to do (`remedy`, default: choose points within the
  // grid's bounds, which they give). A layer of lines or polygons, an empty one, and points in
  // another reference system (the system check's refusal) are left alone.
  enum class Points { Each, Some };
  LayerCheck& pointsOn(const Layer& points, const Layer& grid, Points which, const std::string& consequence,
                       const std::string& remedy = {});

  // The reference system of `layer` cannot be carried into `system` (a name, ".ref" file or path
  // as a module line gives it) by the Project module's rule (gis::vecops::projectionRefusal): a
  // system the engine cannot find or read, or "plane" on one side only. The message names the
  // layer and both systems, says what follows (`consequence`) and what to do (`remedy`, default:
  // by the kind of refusal). A layer whose documentation cannot be read is left alone.
  LayerCheck& projectable(const Layer& layer, const std::string& system, const std::string& consequence,
                          const std::string& remedy = {});

  // `layer` gives no lengths or areas on the ground: its reference units are not a length the
  // engine converts to metres (the rule of the modules that measure areas, lengths and distances:
  // "deg", "radians", unknown units) or its system is latitude/longitude. The message names the
  // layer, its system and units, says what follows (`consequence`) and what to do (`remedy`,
  // default: project the layer to a system in metres, naming its UTM zone when its bounds give
  // one). A layer whose documentation cannot be read is left alone.
  LayerCheck& groundUnits(const Layer& layer, const std::string& consequence, const std::string& remedy = {});

  // As groundUnits, for a command that takes the layer's coordinates as metres (lengths given in m
  // or, divided by 1000, in km; a frame of whole metres): a layer in another length ("km", "ft")
  // or with a unit distance other than 1 is refused too, saying that the command takes its
  // coordinates as metres.
  LayerCheck& inMetres(const Layer& layer, const std::string& consequence, const std::string& remedy = {});

  // Another check of the command's own, in its place in the order: `problem` is called only while
  // no refusal has been found, and its text ("" when all is well) becomes the refusal.
  template <class F>
  LayerCheck& also(F&& problem) {
    if (problem_.empty()) problem_ = problem();
    return *this;
  }

  // Features of `features` that would mark no cell of the grid of `grid` when burnt as their layer's
  // type (gis::vecops::marksACell, the cell rules of PointRas, LineRas and PolyRas): every feature
  // with Points::Each, none at all with Points::Some. A layer of points is judged and named as
  // pointsOn does; lines and polygons are named by identifier, with `remedy` (default: choose
  // features that reach cells within the grid's bounds, which the messages give). An empty layer,
  // and one in another reference system (the system check's refusal), are left alone.
  LayerCheck& featuresOn(const Layer& features, const Layer& grid, Points which, const std::string& consequence,
                         const std::string& remedy = {});

  // Points of `points` whose cell on the grid of `grid` lies outside the limit `limit`, as the
  // basin masks take a limit: a raster limit (on that grid) by the value of the cell, a polygon
  // limit by the value burning it onto that grid with PolyRas leaves in the cell (the identifier of
  // the last polygon holding the cell's centre, 0 where none does); a cell is outside when that
  // value is in [0, 1), which the mask's reclassification makes 0. The points are those of a point
  // layer (each point's cell, gis::vecops::cellOf) or the cells of a raster on the grid that are
  // not 0, named by their value. Every point must lie inside: the message names the points, the
  // limit and, for one point, why its cell is outside, then says what follows (`consequence`) and
  // what to do (`remedy`, default: choose points inside the limit, or a limit that holds them). A
  // vector limit that is not of polygons is refused, since the limit is burnt as polygons. Points
  // off the grid, layers in another reference system than the grid, and rasters on another grid
  // are the other checks' refusals, and are left alone here, as are files that cannot be read.
  // Reads the points, the limit's polygons and, of a raster limit, the cells up to the last row of
  // a point.
  LayerCheck& pointsWithin(const Layer& points, const Layer& limit, const Layer& grid, const std::string& consequence,
                           const std::string& remedy = {});

  // Cells of `area` whose centres fall in no cell of the raster `raster` by Window's rule
  // (gis::algebra::columnUnder, rowUnder: the west and north edges inside, the east and south ones
  // outside), which a command that samples the raster over the area would take as 0. The message
  // names the raster with its bounds, the area, how many of its cells lie outside, says what
  // follows (`consequence`) and what to do (`remedy`, default: choose a raster that covers the
  // extent of the area's cells, which it gives). Only documentation is read while the raster holds
  // every cell centre of the grid within the area's documented bounds; the area's cells are read
  // only when it does not. A layer that cannot be read, an area of lines or points, and a raster in
  // another reference system than the area (the system check's refusal) are left alone.
  LayerCheck& covers(const Layer& raster, const Area& area, const std::string& consequence,
                     const std::string& remedy = {});

  // The first refusal, "" when everything agrees.
  const std::string& problem() const { return problem_; }
  // Throws std::runtime_error with the first refusal, if any.
  void require() const;

 private:
  std::string problem_;
};

// The single-check forms, for a command that has one thing to check.
std::string systemMismatch(const Layer& layer, const Layer& grid, const std::string& consequence = {},
                          const std::string& remedy = {});
std::string gridMismatch(const std::vector<Layer>& rasters, const std::string& remedy = {});
std::string groundUnitsProblem(const Layer& layer, const std::string& consequence, const std::string& remedy = {});
std::string metresProblem(const Layer& layer, const std::string& consequence, const std::string& remedy = {});

// The UTM zone of the layer's centre ("utm-14n"), when it lies in latitude/longitude on the Earth;
// "" otherwise.
std::string utmZoneOf(const Layer& layer);

// The default remedy of groundUnits and inMetres without its end: "Proyecte dem.rst a un sistema de
// referencia en metros ("utm-14n", por ejemplo) con el módulo Project", naming the UTM zone of the
// layer's centre when it lies in latitude/longitude. For a remedy that goes on to the next step.
std::string projectIntoMetres(const Layer& layer);

}  // namespace gisattr
