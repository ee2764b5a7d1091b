/*
 * Builds Spanish refusal messages for when a calculation's input layers disagree: reference
 * systems that cannot be burnt together, rasters on different grids, features or points that reach
 * no cell of a grid, systems that cannot be projected, and units that give no ground lengths or no
 * metres. The helpers in `layers` find a layer's file and read its raster frame, and unitsOf reads
 * system, units and bounds from a raster frame, a vector's .vdc document, or the frame held by a
 * layer that has no file. The LayerCheck methods chain, and each runs only while problem_ is
 * empty, so the first problem found is the one kept; require() throws it. A missing file or one
 * that raises gis::FormatError makes a check pass rather than refuse.
 */
#include "gisattr/agreement.hpp"
#include "gisattr/agreement_layers.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>

#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/errors.hpp"
#include "platform/gis/modules/vector/vector_ops.hpp"
#include "platform/gis/refsys.hpp"
#include "platform/gis/vector.hpp"

namespace gisattr {

namespace layers {

namespace fs = std::filesystem;

std::string num(double v) { return base::formatGeneral(v); }

std::string capitalised(std::string s) {
  // The cast keeps the argument to std::toupper non-negative for bytes above 127; only the first
  // byte changes.
  if (!s.empty()) s[0] = char(std::toupper(static_cast<unsigned char>(s[0])));
  return s;
}

// A layer with no file is named by `what` alone, for example "el ráster"; otherwise the file name
// follows it.
std::string named(const Layer& l) { return l.file.empty() ? l.what : l.what + " " + l.file; }

// The comparison ignores case, so both ".vct" and ".VCT" count as vector files.
bool isVector(const fs::path& file) { return base::equalsNoCase(file.extension().string(), ".vct"); }

// Gives nothing for an empty name, a name that does not resolve, or a path that is not a regular
// file, such as a directory.
std::optional<fs::path> located(const std::string& file) {
  if (file.empty()) return std::nullopt;
  const auto found = base::resolveExisting(file);
  if (!found || !fs::is_regular_file(*found)) return std::nullopt;
  return found;
}

std::optional<fs::path> located(const Layer& l) { return located(l.file); }

// A layer without a file returns its own frame, which may itself be empty; a file that fails to
// parse as a raster gives nothing, so later checks skip it.
std::optional<gis::Frame> gridOf(const Layer& l) {
  if (l.file.empty()) return l.frame;
  const auto found = located(l);
  if (!found) return std::nullopt;
  try {
    return gis::readRasterFrame(*found).frame;
  } catch (const gis::FormatError&) {
    return std::nullopt;
  }
}

}  // namespace layers

using namespace layers;

namespace {

namespace fs = std::filesystem;

// What a layer's documentation says of where it lies: its reference system, units and bounds.
struct Units {
  std::string system, units;
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  double unitDist = 1;
};
// Gives nothing when the layer cannot be found or its documentation is missing or unreadable, and
// the checks that depend on it then pass.
std::optional<Units> unitsOf(const Layer& l) {
  if (l.file.empty()) {
    if (!l.frame) return std::nullopt;
    const gis::Frame& f = *l.frame;
    return Units{f.refSystem, f.refUnits, f.minX, f.maxX, f.minY, f.maxY, f.unitDist};
  }
  const auto found = located(l);
  if (!found) return std::nullopt;
  try {
    if (isVector(*found)) {
      // A vector's documentation is the sibling file with the .vdc extension, so roads.vct is read
      // from roads.vdc; the path is copied because replace_extension changes it in place.
      const fs::path vdc = fs::path(*found).replace_extension(".vdc");
      const auto doc = base::resolveExisting(vdc.string());
      if (!doc) return std::nullopt;
      const gis::VectorDoc d = gis::readVectorDoc(*doc);
      return Units{d.refSystem, d.refUnits, d.minX, d.maxX, d.minY, d.maxY, d.unitDist};
    }
    const gis::Frame f = gis::readRasterFrame(*found).frame;
    return Units{f.refSystem, f.refUnits, f.minX, f.maxX, f.minY, f.maxY, f.unitDist};
  } catch (const gis::FormatError&) {
    return std::nullopt;
  }
}

// The reference system a layer's documentation names.
std::optional<std::string> systemOf(const Layer& l) {
  const auto u = unitsOf(l);
  return u ? std::optional<std::string>(u->system) : std::nullopt;
}

// Whether a layer (in `system`, canonical) gives no ground lengths: latitude/longitude, or units the
// engine cannot turn into metres.
bool inDegrees(const Layer& l, const std::string& system) {
  // Units that cannot be read give false here, so an unreadable layer is never the one chosen as
  // being in degrees.
  if (system == "latlong") return true;
  const auto u = unitsOf(l);
  return u && !gis::metresPerUnit(u->units);
}

std::string bounds(const gis::Frame& f) {
  return "X de " + num(f.minX) + " a " + num(f.maxX) + ", Y de " + num(f.minY) + " a " + num(f.maxY);
}

}  // namespace

// rfind at position 0 tests for the prefix "el ", turning "el mapa" into "del mapa" and "la capa"
// into "de la capa".
std::string ofWhat(const std::string& what) {
  return what.rfind("el ", 0) == 0 ? "del " + what.substr(3) : "de " + what;
}

// Returns "" when either system cannot be read or burnableSystems accepts the pair; both names are
// shown in canonical form.
std::string systemMismatch(const Layer& layer, const Layer& grid, const std::string& consequence,
                          const std::string& remedy) {
  const auto a = systemOf(layer);
  if (!a) return {};
  const auto b = systemOf(grid);
  if (!b || gis::vecops::burnableSystems(*a, *b)) return {};
  const std::string sa = gis::canonicalRefName(*a), sb = gis::canonicalRefName(*b);
  // The layer to project is the one that leaves both in a system of ground units: projecting into
  // latitude/longitude only trades this refusal for the next one.
  const bool reverse = inDegrees(grid, sb) && !inDegrees(layer, sa);
  // Example: a layer in "utm-14n" and a grid in "latlong" set reverse, so the message suggests
  // projecting the grid to "utm-14n" instead of the layer into degrees.
  const Layer& moved = reverse ? grid : layer;
  // Only the file name, without its folder, is offered as what to project.
  const std::string name = moved.file.empty() ? moved.what : fs::path(moved.file).filename().string();
  const std::string target = reverse ? sa : sb;
  // An empty consequence or remedy is replaced by the general sentence, so callers can pass "" to
  // get the default wording.
  return capitalised(named(layer)) + (layer.plural ? " están" : " está") + " en el sistema de referencia \"" + sa +
         "\" y " + named(grid) + " en \"" + sb + "\": " +
         (consequence.empty() ? "una capa no se puede situar sobre la otra" : consequence) + ". " +
         (remedy.empty() ? "Use capas de un mismo sistema de referencia: proyecte " + name + " al sistema \"" +
                               target + "\" con el módulo Project, o elija una capa en ese sistema."
                         : remedy);
}

// Each readable raster is compared with the first readable one, and the first that differs ends
// the search; unreadable rasters are skipped, and fewer than two readable rasters give "".
std::string gridMismatch(const std::vector<Layer>& rasters, const std::string& remedy) {
  const Layer* first = nullptr;
  gis::Frame firstFrame;
  for (const Layer& l : rasters) {
    const auto frame = gridOf(l);
    if (!frame) continue;
    if (!first) {
      first = &l;
      firstFrame = *frame;
      continue;
    }
    if (firstFrame.sameGrid(*frame)) continue;
    auto described = [](const Layer& n, const gis::Frame& f) {
      return ofWhat(n.what) + (n.file.empty() ? "" : " " + n.file) + " (" + f.describe() + ")";
    };
    return "Las rejillas " + described(*first, firstFrame) + " y " + described(l, *frame) +
           " no coinciden: el cálculo combina sus celdas una a una. " +
           (remedy.empty() ? "Use rasters de una misma rejilla: las mismas columnas y filas, y los mismos límites."
                           : remedy);
  }
  return {};
}

LayerCheck& LayerCheck::sameSystem(const Layer& layer, const Layer& grid, const std::string& consequence,
                                   const std::string& remedy) {
  // Keeps an earlier problem: only the first failing check in a chain is reported.
  if (problem_.empty()) problem_ = systemMismatch(layer, grid, consequence, remedy);
  return *this;
}

LayerCheck& LayerCheck::sameGrid(const std::vector<Layer>& rasters, const std::string& remedy) {
  if (problem_.empty()) problem_ = gridMismatch(rasters, remedy);
  return *this;
}

namespace {

// The layer's features and the grid they are burnt onto, when both can be read, the layer holds
// features, and their reference systems agree: features in another system than the grid fall
// where their numbers say, which is the system check's refusal, not the cell checks'.
std::optional<std::pair<gis::Vector, gis::Frame>> burntOnto(const Layer& features, const Layer& grid) {
  const auto found = located(features);
  const auto frame = gridOf(grid);
  if (!found || !frame) return std::nullopt;
  gis::Vector v;
  try {
    v = gis::readVector(*found);
  } catch (const gis::FormatError&) {
    return std::nullopt;
  }
  // A layer with no features has nothing that could fall off the grid, so it passes.
  if (v.features.empty()) return std::nullopt;
  if (!gis::vecops::burnableSystems(v.doc.refSystem, frame->refSystem)) return std::nullopt;
  // Moving the vector avoids copying every feature into the pair.
  return std::pair{std::move(v), *frame};
}

// The refusal of points of `v` (read from `points`) that fall in no cell of `frame`, or "".
std::string pointsOff(const gis::Vector& v, const gis::Frame& frame, const Layer& points, const Layer& grid,
                      LayerCheck::Points which, const std::string& consequence, const std::string& remedy) {
  // A feature counts as on the grid when any of its vertices falls in a cell; p0 keeps its first
  // vertex for the message about a single stray point.
  std::vector<std::string> off;
  const gis::Point2* firstOff = nullptr;
  bool anyOn = false;
  for (const gis::Feature& f : v.features) {
    bool on = false;
    const gis::Point2* p0 = nullptr;
    for (const auto& part : f.parts)
      for (const gis::Point2& p : part) {
        if (!p0) p0 = &p;
        on = on || gis::vecops::cellOf(frame, p.x, p.y).has_value();
      }
    // A feature with no vertices is neither on nor off and is ignored.
    if (!p0) continue;
    if (on) {
      anyOn = true;
      continue;
    }
    if (!firstOff) firstOff = p0;
    off.push_back(num(f.id));
  }
  if (off.empty()) return {};
  const std::string where =
      ofWhat(grid.what) + (grid.file.empty() ? "" : " " + grid.file) + " (" + bounds(frame) + ")";
  const std::string end = consequence + ". " + (remedy.empty() ? "Elija puntos dentro de esos límites." : remedy);
  // In Some mode one point on the grid is enough: the refusal comes only when no point falls in a
  // cell.
  if (which == LayerCheck::Points::Some)
    return anyOn ? std::string() : "Todos los puntos de " + named(points) + " quedan fuera " + where + ": " + end;
  // With one stray point the message gives its coordinates, taken from that feature's first
  // vertex.
  if (off.size() == 1)
    return "El punto " + off.front() + " de " + named(points) + " (" + num(firstOff->x) + ", " + num(firstOff->y) +
           ") queda fuera " + where + ": " + end;
  return "Los puntos " + base::spanishList(off, kListed) + " de " + named(points) + " quedan fuera " + where + ": " +
         end;
}


}  // namespace

// Point layers are handled by pointsOff, and every other object type is tested with marksACell per
// feature.
LayerCheck& LayerCheck::featuresOn(const Layer& features, const Layer& grid, Points which,
                                   const std::string& consequence, const std::string& remedy) {
  if (!problem_.empty()) return *this;
  const auto layer = burntOnto(features, grid);
  if (!layer) return *this;
  const auto& [v, frame] = *layer;
  if (v.doc.objectType == gis::ObjectType::Point) {
    problem_ = pointsOff(v, frame, features, grid, which, consequence, remedy);
    return *this;
  }
  std::vector<std::string> off;
  for (const gis::Feature& f : v.features)
    if (!gis::vecops::marksACell(frame, f, v.doc.objectType)) off.push_back(num(f.id));
  // Example in Some mode: with 3 features and 2 reaching no cell, 2 < 3 and the check passes; with
  // all 3 off it refuses with "Ningún elemento".
  if (off.empty() || (which == Points::Some && off.size() < v.features.size())) return *this;
  const std::string where = ofWhat(grid.what) + (grid.file.empty() ? "" : " " + grid.file) + " (" + bounds(frame) + ")";
  const std::string end =
      consequence + ". " + (remedy.empty() ? "Elija elementos que lleguen a celdas dentro de esos límites." : remedy);
  if (which == Points::Some)
    problem_ = "Ningún elemento de " + named(features) + " marca una celda " + where + ": " + end;
  else if (off.size() == 1)
    problem_ =
        "El elemento " + off.front() + " de " + named(features) + " no marca ninguna celda " + where + ": " + end;
  else
    problem_ = "Los elementos " + base::spanishList(off, kListed) + " de " + named(features) +
               " no marcan ninguna celda " + where + ": " + end;
  return *this;
}

// Layers that cannot be read, or whose features are not points, pass this check unchanged.
LayerCheck& LayerCheck::pointsOn(const Layer& points, const Layer& grid, Points which,
                                 const std::string& consequence, const std::string& remedy) {
  if (!problem_.empty()) return *this;
  const auto layer = burntOnto(points, grid);
  if (layer && layer->first.doc.objectType == gis::ObjectType::Point)
    problem_ = pointsOff(layer->first, layer->second, points, grid, which, consequence, remedy);
  return *this;
}

LayerCheck& LayerCheck::projectable(const Layer& layer, const std::string& system, const std::string& consequence,
                                    const std::string& remedy) {
  if (!problem_.empty()) return *this;
  const auto from = systemOf(layer);
  if (!from) return *this;
  const auto found = located(layer);
  // Passes the folder holding the layer's file, or an empty path for a layer without one; a layer
  // whose system cannot be read passes.
  const auto refusal =
      gis::vecops::projectionRefusal(*from, system, found ? found->parent_path() : fs::path());
  if (!refusal) return *this;
  const std::string a = gis::canonicalRefName(*from), b = gis::canonicalRefName(system);
  const std::string failing = gis::canonicalRefName(refusal->system);
  // A Plane refusal means the failing system has no place on the Earth; any other kind means its
  // definition was not found or could not be read, and the message and default remedy differ to
  // match.
  const bool plane = refusal->kind == gis::vecops::ProjectionRefusal::Kind::Plane;
  problem_ = capitalised(named(layer)) + (layer.plural ? " están" : " está") + " en el sistema de referencia \"" + a +
             "\", que no se puede proyectar a \"" + b + "\" (" +
             (plane ? "el sistema \"" + failing + "\" no sitúa sus coordenadas sobre la Tierra"
                    : "no se encontró o no se pudo leer el sistema \"" + failing + "\"") +
             "): " + consequence + ". " +
             (!remedy.empty() ? remedy
              : plane         ? "Use capas en un sistema de referencia con lugar sobre la Tierra (latlong, utm-14n...)."
                              : "Ponga el archivo \"" + failing +
                            ".ref\" en la carpeta de sistemas de referencia o en la de trabajo, o elija otro sistema.");
  return *this;
}

namespace {

// A layer's units and system when it gives no ground lengths (groundUnits), or no metres
// (`metres`); nothing when it does, or when its documentation cannot be read.
struct UnitsFault {
  std::string system;
  Units units;
  bool length = false;  // a length the engine converts, but not metres
};
// Passes when the system is not latlong and its units convert to metres, and, if metres are
// required, the units are metres with a unit distance of 1. Example: units in feet with metres
// required give a fault with length true; latlong or unknown units give length false.
std::optional<UnitsFault> unitsFault(const Layer& layer, bool metres) {
  const auto system = systemOf(layer);
  const auto u = unitsOf(layer);
  if (!system || !u) return std::nullopt;
  const std::string sys = gis::canonicalRefName(*system);
  const auto perUnit = gis::metresPerUnit(u->units);
  if (sys != "latlong" && perUnit && (!metres || (*perUnit == 1 && u->unitDist == 1))) return std::nullopt;
  return UnitsFault{sys, *u, sys != "latlong" && perUnit.has_value()};
}

std::string unitsProblem(const Layer& layer, const std::string& consequence, const std::string& remedy, bool metres) {
  const auto fault = unitsFault(layer, metres);
  if (!fault) return {};
  // The unit distance is shown only when it differs from 1.
  const std::string units = "en unidades \"" + fault->units.units + "\"" +
                            (fault->units.unitDist == 1 ? std::string() : " de distancia unitaria " + num(fault->units.unitDist));
  return capitalised(named(layer)) + (layer.plural ? " están" : " está") + " en el sistema de referencia \"" +
         fault->system + "\", " +
         (fault->length ? units + ", y el cálculo toma sus coordenadas como metros: "
                        : units + ", que no dan distancias ni áreas sobre el terreno: ") +
         consequence + ". " +
         (!remedy.empty() ? remedy : projectIntoMetres(layer) + ", o elija una capa en un sistema así.");
}

}  // namespace

// Returns "" unless the layer is in latlong. Example: bounds centred at longitude -99 and latitude
// 19 give (81)/6 = 13.5, truncated to 13, plus 1, which is "utm-14n".
std::string utmZoneOf(const Layer& layer) {
  const auto system = systemOf(layer);
  const auto u = unitsOf(layer);
  if (!system || !u || gis::canonicalRefName(*system) != "latlong") return {};
  const double lon = (u->minX + u->maxX) / 2, lat = (u->minY + u->maxY) / 2;
  // The test is written negated so that a NaN centre, which fails every comparison, also gives "",
  // as does a latitude outside -80 to 84.
  if (!(lon >= -180 && lon <= 180 && lat >= -80 && lat <= 84)) return {};
  // Longitude exactly 180 would give zone 61, so the result is capped at 60; since lon + 180 is
  // never negative here, int() acts as floor.
  const int z = std::min(60, int((lon + 180) / 6) + 1);
  // Zones below 10 are padded to two digits, so zone 5 north becomes "utm-05n".
  return std::string("utm-") + (z < 10 ? "0" : "") + std::to_string(z) + (lat >= 0 ? "n" : "s");
}

// Used as the default remedy of the units checks; a zone is suggested only when utmZoneOf can
// derive one.
std::string projectIntoMetres(const Layer& layer) {
  const std::string name = layer.file.empty() ? layer.what : fs::path(layer.file).filename().string();
  const std::string zone = utmZoneOf(layer);
  return "Proyecte " + name + " a un sistema de referencia en metros" +
         (zone.empty() ? std::string() : " (\"" + zone + "\", por ejemplo)") + " con el módulo Project";
}

std::string groundUnitsProblem(const Layer& layer, const std::string& consequence, const std::string& remedy) {
  return unitsProblem(layer, consequence, remedy, false);
}

std::string metresProblem(const Layer& layer, const std::string& consequence, const std::string& remedy) {
  return unitsProblem(layer, consequence, remedy, true);
}

LayerCheck& LayerCheck::groundUnits(const Layer& layer, const std::string& consequence, const std::string& remedy) {
  if (problem_.empty()) problem_ = groundUnitsProblem(layer, consequence, remedy);
  return *this;
}

LayerCheck& LayerCheck::inMetres(const Layer& layer, const std::string& consequence, const std::string& remedy) {
  if (problem_.empty()) problem_ = metresProblem(layer, consequence, remedy);
  return *this;
}

// Does nothing when every check in the chain passed.
void LayerCheck::require() const {
  if (!problem_.empty()) throw std::runtime_error(problem_);
}

}  // namespace gisattr
