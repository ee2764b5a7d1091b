#pragma once
// What the infiltration and runoff commands share: their inputs (one raster or a series list of
// rasters), the checks made before anything is written, the mean of a raster over the study zone
// and the zone table written in one transaction.
#include <string>
#include <vector>

#include "hydrocycle/zones.hpp"

namespace hydrocycle {

// One quantity of a water-balance run: a raster, or a series list (".ts") whose entries name
// rasters of `folder`.
struct SeriesInput {
  std::string path;                // full path of the raster or of the series list
  std::string kind;                // ".rst" or ".ts"
  std::string folder;              // folder of the file, ending in "/"
  std::vector<std::string> steps;  // the list's entries (series only)

  bool series() const { return kind == ".ts"; }
  // folder + entry i + ".rst"
  std::string stepRaster(std::size_t i) const { return folder + steps[i] + ".rst"; }
};

// The texts the forms show for inputs that do not match.
extern const char* const kSeriesUnequal;  // "Los archivos de Precipitación y Evapotranspiración no son iguales."
extern const char* const kLabelsUnequal;  // "Los nombres de los archivos de Salida no son iguales."

// The rasters of an input as parts of a check of their grids (gridsProblem): the raster, or each
// step raster of the series.
std::vector<GridPart> seriesGridParts(const SeriesInput& input, const std::string& what);

// The first problem of the inputs taken together, or "": kinds that differ, series of different
// lengths, an empty series, or step labels not as many as the steps.
std::string seriesProblem(const std::vector<const SeriesInput*>& inputs, const std::vector<std::string>& labels);

// The first problem of the names a run writes, or "": the result R (a file name and a table
// name), the database, and for a series the step labels (columns beside [ClvRgn] and [Total]).
std::string balanceNamesProblem(const std::string& result, const std::string& database,
                                const std::vector<std::string>& labels, bool series);

// Infiltration and runoff work on the first zone of the zone raster. For a raster of several
// zones, the warning that names their count and the zone used; "" for one zone (and for a raster
// of cells that are not whole numbers, which the run refuses). The raster is only read: the
// notice writes nothing, so the forms give it before their run without holding the folder.
std::string firstZoneNotice(const std::string& zoneRaster);

// The mean of `raster` over the study zone: Extract of the zone raster, the raster, "1", "4" into
// W + avl; the first zone other than 0 of that listing. Throws when the zone raster holds none.
struct ZoneMean {
  long long zone = 0;
  double value = 0;
};
ZoneMean zoneMean(const std::string& workingFolder, const std::string& zoneRaster, const std::string& raster,
                  const std::string& avl);

// Replaces table `table` of `database` (full path) in one transaction: [ClvRgn] INTEGER and one
// Float column per name, one row per zone, values rounded to one decimal (halves to even).
struct ZoneRow {
  long long zone = 0;
  std::vector<double> values;
};
void replaceZoneTable(const std::string& database, const std::string& table, const std::vector<std::string>& columns,
                      const std::vector<ZoneRow>& rows);

// `out` = the cell-by-cell sum of the rasters `terms` (the engine's addition). The sums of all
// but the last term are made on cells read once, the partial sum written as W + `partial`, and
// one Overlay run adds the last term into `out`. One term is copied (Scalar by 1).
void sumRasters(const std::string& workingFolder, const std::vector<std::string>& terms, const std::string& partial,
                const std::string& out);

// The result collection R: the study zone as polygons (R.vct), the link file R.vlx tying it to
// table R of `database`, shown through [ClvRgn] when `display`.
void makeZoneCollection(const std::string& workingFolder, const std::string& zoneRaster, const std::string& result,
                        const std::string& database, bool display, const std::string& title = {});

}  // namespace hydrocycle
