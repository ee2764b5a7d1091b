/*
 * Turns station values into maps over a study zone and into a zone table for the water-balance
 * runs. The helpers resolve the zone raster for a raster, group or grid zone, and check grids and
 * station coverage before anything runs. They interpolate station fields to rasters (Interpol or
 * trend surfaces), mask each step map by the zone, add or average the steps into a total, and
 * write per-zone means into a database table linked to a polygon vector. Most work runs engine
 * modules on files in the working folder, with temporary names that start with "~$~". makeZoneMaps
 * comes before makeZoneTable: the table reads the masked maps and totals it leaves, and its
 * ZoneMapsMade tells whether the group means files are already written. A group is handled member
 * by member, each member raster holding one zone.
 */
#include "hydrocycle/zones.hpp"

#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "cequeau/station_cells.hpp"
#include "gisattr/gisattr.hpp"
#include "hydrocycle/HdrCcl_Utl.hpp"
#include "hydrocycle/names.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/db/database.hpp"
#include "platform/db/ddl.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/modules/algebra/algebra.hpp"
#include "platform/gis/modules/surface/parallel.hpp"
#include "platform/gis/errors.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/refsys.hpp"
#include "platform/gis/values.hpp"
#include "platform/gis/zone_listing.hpp"
#include "platform/ui/ui.hpp"

namespace hydrocycle {
namespace {

namespace fs = std::filesystem;

using gis::engine;

// Every number handed to a module or a text file is formatted this one way.
std::string num(double v) { return base::formatGeneral(v); }

// A raster the run made or was given, found without case as the modules find their inputs.
gis::Raster readInput(const std::string& file) {
  // A FormatError is turned into "not found" only when no file resolves under that name; otherwise
  // the original error propagates. rgb24 rasters are refused after reading.
  gis::Raster r;
  try {
    r = gis::readRaster(file);  // a temporary held in memory is read from there
  } catch (const gis::FormatError&) {
    if (!base::resolveExisting(file)) throw std::runtime_error("No se encontró el raster " + file + ".");
    throw;
  }
  if (r.doc.dataType == gis::DataType::Rgb24) throw std::runtime_error(file + ": data type rgb24 not supported");
  return r;
}

// Both frames are described in the message, so the user sees which of the two grids differs.
void requireSameGrid(const gis::Raster& a, const std::string& aName, const gis::Raster& b, const std::string& bName) {
  if (!a.frame().sameGrid(b.frame()))
    throw std::runtime_error("Las rejillas de " + aName + " (" + a.frame().describe() + ") y " + bName + " (" +
                             b.frame().describe() + ") no coinciden.");
}

// The zone means (the engine's Extract statistic 4) of one map over one group raster, into the
// values file an Extract run would have written.
// The zones of a group raster, worked out once for the means of all its maps.
std::unique_ptr<gis::algebra::ZoneIndex> zoneIndex(const gis::Raster& zones, const std::string& zoneFile) {
  // NotWholeCell is rethrown with the zone file's name in front, so the message names the raster
  // at fault.
  try {
    return std::make_unique<gis::algebra::ZoneIndex>(zones.cells, zones.frame().cols);
  } catch (const gis::algebra::NotWholeCell& e) {
    throw std::runtime_error(zoneFile + ": " + e.what());
  }
}

void writeZoneMeans(const gis::Raster& zones, const gis::algebra::ZoneIndex& index, const std::string& zoneFile,
                    const gis::Raster& values, const std::string& map, const std::string& avl) {
  // The grids are checked before any mean is taken; the mean of each zone is written as a values
  // file.
  requireSameGrid(zones, zoneFile, values, map);
  gis::writeValues(avl, gis::algebra::extract(index, zones.cells, values.cells, gis::algebra::Statistic::Mean));
}

// W + "~$~Vlm_" + j + "_" + c + ".avl": the means of column c (from 1) over group raster j (from 1).
std::string groupMeansFile(const std::string& w, std::size_t j, std::size_t c) {
  // For example, j = 2 and c = 3 give W + "~$~Vlm_2_3.avl".
  return w + "~$~Vlm_" + std::to_string(j) + "_" + std::to_string(c) + ".avl";
}

void removeFile(const std::string& file) {
  // The error_code overload keeps a failed removal from throwing; a missing file is simply
  // skipped.
  std::error_code ec;
  if (auto found = base::resolveExisting(file)) fs::remove(*found, ec);
}

}  // namespace

// Columns and rows come from documentation fields 4 and 5 and the bounds from fields 9 to 12; the
// counts are truncated to int.
ZoneFrame readZoneFrame(const std::string& zoneRaster) {
  auto field = [&](int code) { return gis::rasterDocNumber(zoneRaster, code); };
  ZoneFrame f;
  f.cols = int(field(4));
  f.rows = int(field(5));
  f.minX = field(9);
  f.maxX = field(10);
  f.minY = field(11);
  f.maxY = field(12);
  return f;
}

std::string makeGridZone(const std::string& workingFolder, const StudyGrid& grid) {
  // The output name is fixed, the same one zoneRasterOf returns for a grid zone, so it is always
  // rewritten in place.
  const std::string out = workingFolder + "~$~Rgn.rst";
  engine().runModule("Initial", {out, "1", "1", "1", "2", std::to_string(grid.cols), std::to_string(grid.rows),
                                 grid.refSystem, grid.refUnits, num(grid.minX), num(grid.maxX), num(grid.minY),
                                 num(grid.maxY), "1.0", grid.refUnits});
  return out;
}

std::vector<std::string> groupMembers(const std::string& groupFile) {
  std::vector<std::string> lines = base::readTextLines(groupFile);
  std::vector<std::string> names;
  // The first line is skipped. Each later line is trimmed of spaces and tabs, and only trailing
  // empty names are dropped: {"2", " a ", "", "b", ""} gives {"a", "", "b"}.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string s = lines[i];
    std::size_t b = s.find_first_not_of(" \t");
    std::size_t e = s.find_last_not_of(" \t");
    names.push_back(b == std::string::npos ? std::string() : s.substr(b, e - b + 1));
  }
  while (!names.empty() && names.back().empty()) names.pop_back();
  return names;
}

std::string zoneRasterOf(const ZoneSource& zone, const std::string& workingFolder) {
  switch (zone.kind) {
    case ZoneKind::Raster:
      return zone.fullName;
    case ZoneKind::Group: {
      std::vector<std::string> members = groupMembers(zone.fullName);
      if (members.empty()) throw std::runtime_error("El grupo de rasters " + zone.fullName + " no nombra ningún raster.");
      // A group stands for its first member, looked up in the group's own folder.
      return zone.folder + members.front() + ".rst";
    }
    case ZoneKind::Grid:
      return workingFolder + "~$~Rgn.rst";
    case ZoneKind::None:
      break;
  }
  throw std::runtime_error("No se ha elegido la zona de estudio.");
}

std::string makeStationRaster(const std::string& w, const std::string& stationVector,
                              const std::string& zoneRaster) {
  const std::string out = w + "~$~0001_0.rst";
  // A raster on the zone raster's grid is made first, and the station vector is then written into
  // it by PointRas.
  engine().runModule("Initial", {out, "2", "1", "0", "1", zoneRaster});
  engine().runModule("PointRas", {stationVector, out, "1"});
  return out;
}

namespace {

// The study-zone grid's frame with the bounds as makeGridZone writes them into the documentation.
gis::Frame studyGridFrame(const StudyGrid& grid) {
  gis::Frame f;
  f.cols = grid.cols;
  f.rows = grid.rows;
  // The bounds pass through generalTextValue so they equal the values makeGridZone writes as text,
  // and grid comparisons see the same numbers as the written raster.
  f.minX = base::generalTextValue(grid.minX);
  f.maxX = base::generalTextValue(grid.maxX);
  f.minY = base::generalTextValue(grid.minY);
  f.maxY = base::generalTextValue(grid.maxY);
  f.refSystem = grid.refSystem;
  f.refUnits = grid.refUnits;
  return f;
}

}  // namespace

std::string studyGridProblem(const ZoneSource& zone, const StudyGrid& grid) {
  if (zone.kind != ZoneKind::Grid) return {};
  // What Initial needs to make "~$~Rgn.rst": an extent, whole columns and rows, and a named system.
  const gis::Frame f = studyGridFrame(grid);
  // The negated comparisons also refuse NaN bounds.
  if (!(f.minX < f.maxX) || !(f.minY < f.maxY) || f.cols < 1 || f.rows < 1)
    return "La rejilla de la zona de estudio no está calculada: elija primero la colección de estaciones y luego "
           "\"vct-vlx\", que toma la rejilla de la extensión de las estaciones (o elija una zona de estudio .rst o "
           ".rgf).";
  if (gis::canonicalRefName(f.refSystem).empty())
    return "La rejilla de la zona de estudio no tiene sistema de referencia: la documentación de las estaciones (o de "
           "la imagen de referencia) de la que se tomó no lo nombra. Nombre el sistema de referencia en esa "
           "documentación, o elija una imagen de referencia o una zona de estudio .rst o .rgf.";
  return {};
}

void requireZoneStations(const std::string& w, const std::string& stationVector, const ZoneSource& zone,
                         const StudyGrid& grid, bool byIdentifier) {
  // Checks are skipped, not failed, when the station vector, the group file or the zone raster
  // does not exist.
  if (!base::resolveExisting(stationVector) || zone.kind == ZoneKind::None) return;
  if (zone.kind == ZoneKind::Group && !base::resolveExisting(zone.fullName)) return;
  cequeau::StationGrid g{"", "la zona de estudio", "ninguna estación entraría en el ajuste",
                         "esa estación quedaría fuera del ajuste", "esas estaciones quedarían fuera del ajuste"};
  g.one = "estación";
  g.many = "estaciones";
  g.otherSystem = "Elija una zona de estudio en el sistema de referencia de las estaciones.";
  if (zone.kind == ZoneKind::Grid) {
    // A grid zone is checked against its frame; a raster or group zone is checked against the zone
    // raster file, which for a group is its first member.
    g.frame = studyGridFrame(grid);
  } else {
    const std::string zoneRaster = zoneRasterOf(zone, w);
    if (!base::resolveExisting(zoneRaster)) return;
    g.raster = zoneRaster;
  }
  cequeau::requireStationSystem(stationVector, g);
  if (byIdentifier) cequeau::requireStationIdsKept(stationVector, g);
}

std::vector<GridPart> zoneGridParts(const ZoneSource& zone, const StudyGrid& grid) {
  const std::string what = "la zona de estudio";
  switch (zone.kind) {
    case ZoneKind::Raster:
      return {{what, zone.fullName, {}}};
    case ZoneKind::Group: {
      std::vector<GridPart> parts;
      // A group whose file is missing yields no parts, so there is nothing to compare; otherwise
      // there is one part per member.
      if (!base::resolveExisting(zone.fullName)) return parts;
      for (const std::string& g : groupMembers(zone.fullName)) parts.push_back({what, zone.folder + g + ".rst", {}});
      return parts;
    }
    case ZoneKind::Grid:
      // The grid part carries an empty file name and the frame instead.
      return {{what, "", studyGridFrame(grid)}};
    case ZoneKind::None:
      break;
  }
  return {};
}

std::string gridsProblem(const std::vector<GridPart>& parts, const std::string& remedy) {
  // An empty remedy selects the default advice about making the maps on one grid.
  return gisattr::gridMismatch(parts, remedy.empty() ? "Use rasters de una misma rejilla: haga los mapas, por ejemplo, "
                                                       "con la misma zona de estudio o la misma imagen de referencia en "
                                                       "\"Precipitación\"."
                                                     : remedy);
}

void interpolateFields(const std::string& w, InterpolationMethod method, int parameter,
                       const std::string& stationVector, const std::vector<std::string>& fields,
                       const std::string& zoneRaster, const std::string& valuesPrefix) {
  std::vector<Interpolation> jobs;
  // Field f reads W + prefix + f + ".avl" and writes "~$~" + f + ".rst", labelled f.
  for (const std::string& f : fields) jobs.push_back({w + valuesPrefix + f + ".avl", "~$~" + f + ".rst", f});
  interpolateValues(w, method, parameter, stationVector, jobs, zoneRaster);
}

void interpolateValues(const std::string& w, InterpolationMethod method, int parameter,
                       const std::string& stationVector, const std::vector<Interpolation>& jobs,
                       const std::string& zoneRaster) {
  // Interpol gets the zone raster's column and row counts and, through the written file, its
  // bounds.
  const ZoneFrame frame = readZoneFrame(zoneRaster);
  if (method == InterpolationMethod::Interpol) {
    base::writeTextLines(w + "~$~Interpol.id$", {num(frame.minX), num(frame.maxX), num(frame.minY), num(frame.maxY)});
    for (std::size_t i = 0; i < jobs.size(); ++i) {
      const Interpolation& job = jobs[i];
      ui::progress("Interpolación del campo " + job.label, (long long)i + 1, (long long)jobs.size());
      // Each job gets its own vector, numbered by its index.
      const std::string vct = "~$~Vct_" + std::to_string(i) + ".vct";
      engine().runModule("Vctassign", {stationVector, vct, job.values});
      engine().runModule("Interpol", {"1", vct, job.raster, "m", "1", std::to_string(parameter), "N", "2",
                                      "2", std::to_string(frame.cols), std::to_string(frame.rows), "W",
                                      "~$~interpol.id$"});
    }
    return;
  }
  // The station raster is made once and shared by every job's Assign.
  const std::string stations = makeStationRaster(w, stationVector, zoneRaster);
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const Interpolation& job = jobs[i];
    ui::progress("Superficie de tendencia del campo " + job.label, (long long)i + 1, (long long)jobs.size());
    // The surface needs as many stations with a value as it has terms: said here in the user's
    // words (stations of a field), before the module would refuse its cells.
    const std::size_t terms = std::size_t(parameter + 1) * std::size_t(parameter + 2) / 2;
    std::size_t stationsWithValue = 0;
    for (const std::string& line : base::readTextLines(job.values))
      if (line.find_first_not_of(" \t\r") != std::string::npos) ++stationsWithValue;
    if (stationsWithValue < terms)
      throw std::runtime_error("La superficie de tendencia de orden " + std::to_string(parameter) + " necesita al menos " +
                               std::to_string(terms) + " estaciones con valor en el campo " + job.label + "; hay " +
                               std::to_string(stationsWithValue) + ". Elija un orden menor o más estaciones.");
    const std::string k = std::to_string(i);
    // Assign, Convert and Trend use per-job temporaries suffixed with k, so the jobs do not
    // overwrite each other's rasters.
    engine().runModule("Assign", {stations, "~$~0002_" + k + ".rst", job.values});
    engine().runModule("Convert", {"~$~0002_" + k + ".rst", "~$~0003_" + k + ".rst", "I", "2", "2", "2"});
    engine().runModule("Trend", {"~$~0003_" + k + ".rst", job.raster, "N", std::to_string(parameter)},
                       "sent from lcc");
  }
}

// A total is made only for two steps or more, and only when the mode is not None.
bool makesTotal(const ZoneRun& run) { return run.steps.size() >= 2 && run.total != TotalMode::None; }

void maskValues(const std::string& mask, const std::string& values, const std::string& out) {
  engine().runModule("Overlay", {"3", mask, values, out});
  // The values raster's documentation field 15 (its value units) is copied onto the masked output.
  engine().WriteDocField(out, 15, engine().ReadRasterDocField(values, 15));
}

ZoneMapsMade makeZoneMaps(const ZoneRun& run) {
  const std::string& w = run.workingFolder;
  const std::string& r = run.result;
  const std::string t = r + "_Total";
  const std::size_t n = run.steps.size();
  const bool total = makesTotal(run);

  // A group gives one mask per member with outputs prefixed "member_"; any other zone gives one
  // mask, run.zoneRaster, with no prefix.
  std::vector<std::pair<std::string, std::string>> masks;  // zone raster, prefix of the outputs
  if (run.zone.kind == ZoneKind::Group) {
    for (const std::string& g : groupMembers(run.zone.fullName)) {
      requireFileName(g, "Raster del grupo");
      masks.emplace_back(run.zone.folder + g + ".rst", g + "_");
    }
  } else {
    masks.emplace_back(run.zoneRaster, "");
  }
  // The zero raster is laid out on run.zoneRaster's grid, and every added map is checked against
  // that grid.
  engine().runModule("Initial", {"~$~IntAdd_0.rst", "2", "1", "0", "1", run.zoneRaster});
  // The total is a chain of additions from the zero raster, each partial sum a temporary raster
  // that only the next addition reads. The additions are made here, with the engine's own
  // addition, on cells read once: each partial sum holds the 4-byte reals the chain of rasters
  // would have held, and only the last is written, for the module that makes the total. The
  // zero raster is real (Initial with data type 2), so every partial sum is written as real.
  // For a zone group the zone means of every map are taken from the cells read for the total
  // (and for them alone where no total is made), so each map is read once after it is written.
  const bool means = run.zone.kind == ZoneKind::Group;
  // With Sum, n - 1 maps are added in memory and the last is added by the Overlay module. With the
  // other mode, all n are added and the sum goes to Scalar with n. For n = 12 the partial is
  // "~$~IntAdd_11.rst" or "~$~IntAdd_12.rst".
  const std::size_t added = !total ? 0 : run.total == TotalMode::Sum ? n - 1 : n;
  gis::Raster zero;
  if (total) zero = readInput(w + "~$~IntAdd_0.rst");
  const long long maps = (long long)(masks.size() * n);
  for (std::size_t j = 0; j < masks.size(); ++j) {
    // Named copies, not bindings: lambdas below capture them.
    const std::string& zoneRaster = masks[j].first;
    const std::string& prefix = masks[j].second;
    // This member's (or the zone's) mask for the step maps is rebuilt into "~$~0001.rst" before
    // its steps.
    engine().runModule("Reclass", {"i", zoneRaster, "~$~0001.rst", "2", "0", "0", "0", "1", "1", "999999", "-9999", "1"});
    for (std::size_t k = 0; k < n; ++k) {
      const std::string& s = run.steps[k];
      ui::progress("Mapa por zonas " + prefix + r + "_" + s, (long long)(j * n + k) + 1, maps);
      // Each step's interpolated "~$~" + s + ".rst" is masked into prefix + r + "_" + s + ".rst".
      maskValues("~$~0001.rst", "~$~" + s + ".rst", prefix + r + "_" + s + ".rst");
    }
    if (total || means) ui::progress(total ? "Total de " + prefix + r : "Medias por zona de " + prefix + r, 0, 0);
    gis::Raster zones;
    std::unique_ptr<gis::algebra::ZoneIndex> index;
    if (means) {
      // Zones and their index are needed only for group means; they are shared read-only by the
      // parallel reads below.
      zones = readInput(zoneRaster);
      index = zoneIndex(zones, zoneRaster);
    }
    gis::Raster sum;
    if (total) sum = zero;
    // A few maps at a time are read and their zone means taken side by side (each mean sums its
    // cells in order, as alone); the additions follow in the maps' order.
    const std::size_t count = means ? n : added;
    // Batches hold at most four maps, fewer when there are fewer worker threads, which caps how
    // many rasters are held at once.
    const std::size_t together = std::min<std::size_t>(4, gis::surface::workerThreads());
    for (std::size_t first = 0; first < count; first += together) {
      const std::size_t last = std::min(count, first + together);
      std::vector<gis::Raster> steps(last - first);
      auto mapOf = [&](std::size_t k) { return w + prefix + r + "_" + run.steps[k] + ".rst"; };
      // Each worker fills only its own slot of steps, and for a group writes that map's own means
      // file.
      gis::surface::parallelFor((long long)(last - first), [&](long long i) {
        const std::size_t k = first + std::size_t(i);
        steps[std::size_t(i)] = readInput(mapOf(k));
        if (means)
          writeZoneMeans(zones, *index, zoneRaster, steps[std::size_t(i)], mapOf(k), groupMeansFile(w, j + 1, k + 1));
      });
      // The additions follow in map order after each batch; the k < added test leaves out the last
      // map under Sum, while its means are still taken.
      for (std::size_t k = first; k < last && k < added; ++k) {
        const gis::Raster& step = steps[k - first];
        requireSameGrid(sum, "~$~IntAdd_0.rst", step, mapOf(k));
        gis::algebra::overlay(sum.cells, step.cells, 1);
      }
    }
    if (total) {
      // The partial is named by how many maps it holds.
      const std::string partial = w + "~$~IntAdd_" + std::to_string(added) + ".rst";
      gis::WriteOptions options;
      // The total is in the units of the maps it adds (the zero start raster has none).
      options.valueUnits = engine().ReadRasterDocField(w + prefix + r + "_" + run.steps[0] + ".rst", 15);
      gis::writeRaster(partial, sum.frame(), gis::DataType::Real, sum.cells, options);
      if (run.total == TotalMode::Sum)
        engine().runModule("Overlay", {"1", partial, w + prefix + r + "_" + run.steps[n - 1] + ".rst", prefix + t + ".rst"});
      else
        engine().runModule("Scalar", {partial, prefix + t + ".rst", "4", std::to_string(n)});
      // The total's means go to column n + 1, after the n step columns.
      if (means) {
        const std::string map = w + prefix + t + ".rst";
        writeZoneMeans(zones, *index, zoneRaster, readInput(map), map, groupMeansFile(w, j + 1, n + 1));
      }
    }
    const std::string series = w + prefix + r + ".ts";
    // The old series file is removed first. The new one lists n on its first line, then one map
    // name per step.
    removeFile(series);
    std::vector<std::string> lines{std::to_string(n)};
    for (const std::string& s : run.steps) lines.push_back(prefix + r + "_" + s);
    base::writeTextLines(series, lines);
    if (total && run.display) engine().DisplayFile(w + prefix + t, "unipolarwblue", 0, 1, 0, 0, 0, -1);
  }
  // The flag tells makeZoneTable whether the group means files already exist.
  return {means};
}

void makeZoneTable(const ZoneRun& run, const std::string& database, const ZoneMapsMade& made) {
  const std::string& w = run.workingFolder;
  const std::string& r = run.result;
  const std::string t = r + "_Total";
  const std::size_t n = run.steps.size();
  const bool total = makesTotal(run);
  const std::size_t columns = n + (total ? 1 : 0);
  // Columns 0 to n - 1 are the step maps and column n is the total.
  auto columnRaster = [&](std::size_t c, const std::string& prefix) {
    return w + prefix + (c < n ? r + "_" + run.steps[c] : t) + ".rst";
  };

  if (run.zone.kind == ZoneKind::Group) {
    const std::vector<std::string> members = groupMembers(run.zone.fullName);
    // Each group raster is read once for all its columns (rather than once per Extract run).
    for (std::size_t j = 0; j < members.size() && !made.groupMeansWritten; ++j) {
      const std::string zoneFile = run.zone.folder + members[j] + ".rst";
      const gis::Raster zones = readInput(zoneFile);
      const auto index = zoneIndex(zones, zoneFile);
      for (std::size_t c = 0; c < columns; ++c) {
        const std::string map = columnRaster(c, members[j] + "_");
        writeZoneMeans(zones, *index, zoneFile, readInput(map), map, groupMeansFile(w, j + 1, c + 1));
      }
    }
    for (std::size_t c = 0; c < columns; ++c) {
      // Each column's file starts with the line "0 0" and then has one line per member: that
      // member's zone and its mean.
      std::vector<std::string> lines{"0 0"};
      for (std::size_t j = 0; j < members.size(); ++j) {
        const std::string file = groupMeansFile(w, j + 1, c + 1);
        // The raster's zone is its one identifier other than the background.
        const std::vector<gis::ZoneValue> listed = gis::readZoneListing(file);
        // A member raster with no zone stops the run rather than leaving a row out.
        if (listed.empty()) throw std::runtime_error(file + ": the group raster '" + members[j] + "' holds no zone");
        lines.push_back(std::to_string(listed.front().zone) + " " + num(listed.front().value));
      }
      base::writeTextLines(w + "~$~Vlm_" + std::to_string(c + 1) + ".avl", lines);
    }
  } else {
    // Without a group, the Extract module writes each column's means file directly.
    for (std::size_t c = 0; c < columns; ++c)
      engine().runModule("Extract", {run.zoneRaster, columnRaster(c, ""), "1", "4",
                                     "~$~Vlm_" + std::to_string(c + 1) + ".avl"});
  }

  // Zones other than the background, in the order of the first column; every column is matched
  // by zone.
  std::vector<long long> zones;
  std::vector<std::map<long long, double>> values(columns);
  for (std::size_t c = 0; c < columns; ++c) {
    // Zones are ordered as in the first column; a zone missing from the first column gets no row.
    for (const auto& [zone, value] : gis::readZoneListing(w + "~$~Vlm_" + std::to_string(c + 1) + ".avl")) {
      if (c == 0) zones.push_back(zone);
      values[c].emplace(zone, value);
    }
  }

  db::Database d = db::open(database);
  std::vector<db::ColumnDef> defs{{"ClvRgn", "INTEGER"}};
  for (const std::string& s : run.steps) defs.push_back({s, "Float"});
  if (total) defs.push_back({"Total", "Float"});
  std::string sql = "INSERT INTO " + db::quoteId(r) + " (";
  std::string marks;
  for (std::size_t i = 0; i < defs.size(); ++i) {
    sql += (i ? ", " : "") + db::quoteId(defs[i].name);
    // The first mark is the zone key; every value is rounded to one decimal, as in "?1, Round(?2,
    // 1), Round(?3, 1)".
    marks += i ? ", Round(?" + std::to_string(i + 1) + ", 1)" : "?1";
  }
  sql += ") VALUES (" + marks + ")";
  {
    // The earlier table is replaced in the same transaction: a failure keeps it.
    db::Transaction tr = d.transaction();
    db::dropTable(d, r);
    db::createTable(d, r, defs);
    for (long long zone : zones) {
      db::Params p{zone};
      for (std::size_t c = 0; c < columns; ++c) {
        auto it = values[c].find(zone);
        // A zone without a value in a column gets NULL there.
        if (it == values[c].end()) p.emplace_back(nullptr);
        else p.emplace_back(it->second);
      }
      d.exec(sql, p);
    }
    tr.commit();
  }

  std::string dbFile = database, dbFolder, dbBare, dbExt = ".mdb";
  gisattr::PthFNmExt(dbFile, dbFolder, dbBare, dbExt);
  // For a group the member rasters are merged into polygons under the group's name; otherwise
  // PolyVec makes r.vct from the zone raster. Either way the link file ties the polygons to column
  // ClvRgn of table r.
  if (run.zone.kind == ZoneKind::Group) {
    TfrmUtl utl;
    int count = 0;
    std::vector<std::string> lines;
    utl.ReadLines(run.zone.fullName, count, lines);
    utl.MergeRstPolygons(run.zone.name, run.zone.folder, count, lines);
    gisattr::CreateVlx(w + r, run.zone.name, database, r, "ClvRgn");
  } else {
    engine().runModule("PolyVec", {run.zoneRaster, "1", r + ".vct", "Y", "0"});
    gisattr::CreateVlx(w + r, r, database, r, "ClvRgn");
  }
  if (run.display) engine().DisplayFile(w + r + ".ClvRgn", "Qual", 1, 0, 0, 0, 0, -1);
}

// The first problem found is returned. Names are compared in upper case, so "ene" and "Ene" clash.
// ClvRgn is always reserved, and Total only when a total column is made.
std::string stepNamesProblem(const std::vector<std::string>& steps, bool withTotal) {
  std::set<std::string> seen;
  for (const std::string& s : steps) {
    std::string problem = fileNameProblem(s);
    if (problem.empty() && s.find(']') != std::string::npos) problem = "un nombre no puede contener \"]\"";
    if (!problem.empty()) return "'" + s + "': " + problem;
    if (!seen.insert(db::upperCase(s)).second) return "'" + s + "' aparece dos veces";
    if (db::equalsNoCase(s, "ClvRgn") || (withTotal && db::equalsNoCase(s, "Total")))
      return "'" + s + "' es el nombre de una columna de la tabla de zonas";
  }
  return {};
}

// Monthly gives twelve labels. Annual gives first to last inclusive, none when first > last.
// Manual gives count empty labels, none when count is negative.
std::vector<std::string> stepLabels(StepMode mode, int first, int last, int count) {
  switch (mode) {
    case StepMode::Monthly:
      return {"Ene", "Feb", "Mar", "Abr", "May", "Jun", "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"};
    case StepMode::Annual: {
      std::vector<std::string> years;
      for (int y = first; y <= last; ++y) years.push_back(std::to_string(y));
      return years;
    }
    case StepMode::Manual:
      return std::vector<std::string>(std::size_t(std::max(count, 0)));
  }
  return {};
}

}  // namespace hydrocycle
