#include "hydrocycle/prc_command.hpp"

#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "gisattr/gisattr.hpp"
#include "hydrocycle/HdrCcl_Utl.hpp"
#include "hydrocycle/names.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/db/database.hpp"
#include "platform/db/ddl.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/held_rasters.hpp"
#include "platform/gis/zone_listing.hpp"
#include "platform/ui/ui.hpp"

namespace hydrocycle {
namespace {

namespace fs = std::filesystem;

using gis::engine;

// "id value" lines rewritten without the background (identifier 0).
void dropBackground(const std::string& file) {
  std::vector<std::string> kept;
  for (const gis::ZoneValue& z : gis::readZoneListing(file))
    kept.push_back(std::to_string(z.zone) + " " + base::formatGeneral(z.value));
  base::writeTextLines(file, kept);
}

// The 9 characters that begin 29 characters before the end of a report line, counting the last
// character as 1 (the coefficient column of the regression report).
double coefficientOf(const std::string& line, const std::string& where) {
  if (line.size() < 30) throw std::runtime_error(where + ": the line is too short for a coefficient");
  std::string text = line.substr(line.size() - 30, 9);
  auto v = base::parseNumber(text);
  if (!v) throw std::runtime_error(where + ": '" + text + "' is not a coefficient");
  return *v;
}

}  // namespace

std::string prcNamesProblem(const PrcRequest& r) {
  if (std::string p = fileNameProblem(r.result); !p.empty()) return "Resultado '" + r.result + "': " + p;
  // R becomes the result table's name too: the rules of names that become tables.
  try {
    db::checkNewName(r.result);
  } catch (const db::Error& e) {
    return "Resultado '" + r.result + "': " + e.what();
  }
  if (std::string p = fileNameProblem(r.resultDatabase); !p.empty())
    return "Base de Datos '" + r.resultDatabase + "': " + p;
  if (!base::parseTyped(r.missingValue))
    return typedNumberRefusal("Datos faltantes", r.missingValue,
                              "Datos faltantes '" + r.missingValue + "': no es un número.");
  std::vector<std::string> steps;
  std::string vector, database, table, link;
  for (const std::string& f : r.fields) steps.push_back(f);
  if (std::string p = stepNamesProblem(steps, r.total != TotalMode::None && steps.size() >= 2); !p.empty())
    return "Campo " + p;
  return {};
}

bool resultDatabaseExists(const std::string& w, const std::string& database) {
  return base::resolveExisting(w + database + ".mdb").has_value();
}

bool resultTableExists(const std::string& w, const std::string& database, const std::string& table) {
  auto file = base::resolveExisting(w + database + ".mdb");
  if (!file) return false;
  db::Database d = db::open(*file, db::Access::ReadOnly);
  return d.findTable(table).has_value();
}

std::pair<double, double> regressOnAltitude(const std::string& w, const std::string& stations, const std::string& f,
                                            std::size_t index, const std::string& dem) {
  const std::string i = std::to_string(index);
  const std::string values = w + "~$~" + f + ".avl";
  engine().runModule("Assign", {stations, "~$~0002_" + i + ".rst", values});
  // Every station of the values file becomes "id id" (the file has no header line to skip).
  std::vector<std::string> ids;
  for (const std::string& line : base::readTextLines(values)) {
    std::istringstream in(line);
    std::string id;
    if (in >> id) ids.push_back(id + " " + id);
  }
  base::writeTextLines(values, ids);
  engine().runModule("Assign", {stations, "~$~0003_" + i + ".rst", values});
  engine().runModule("Extract", {"~$~0003_" + i + ".rst", "~$~0002_" + i + ".rst", "1", "1", "~$~Vlm_" + i + ".avl"});
  engine().runModule("Extract", {"~$~0003_" + i + ".rst", dem, "1", "1", "~$~Vlm_" + i + "_" + i + ".avl"});
  dropBackground(w + "~$~Vlm_" + i + ".avl");
  dropBackground(w + "~$~Vlm_" + i + "_" + i + ".avl");
  base::writeTextLines(w + "~$~Reg" + i + ".id$", {w + "~$~Vlm_" + i + "_" + i + ".avl"});
  engine().runModule("MULTIREG", {"1", w + "~$~Reg" + i + ".id$", w + "~$~Vlm_" + i + ".avl",
                                  "~$~Reg_" + i + ".avl", "~$~Reg1_" + i + ".avl"});
  const std::string report = w + "~$~Reg_" + i + ".txt";
  std::vector<std::string> lines = base::readTextLines(report);
  if (lines.size() < 30) throw std::runtime_error(report + ": the regression report has fewer than 30 lines");
  const double intercept = coefficientOf(lines[28], report + " line 29");
  const double slope = coefficientOf(lines[29], report + " line 30");
  const std::string rgr = w + "~$~Reg" + i + ".Rgr";
  base::writeTextLines(rgr, {base::formatGeneral(intercept) + " " + base::formatGeneral(slope)});
  engine().runModule("SCALAR", {dem, "~$~Reg00_" + i + ".rst", "3", base::formatGeneral(slope)});
  engine().runModule("SCALAR", {"~$~Reg00_" + i + ".rst", "~$~" + f + ".rst", "1", base::formatGeneral(intercept)});
  return {intercept, slope};
}

void requirePrcInputsAgree(const PrcRequest& r) {
  if (const std::string p = studyGridProblem(r.zone, r.grid); !p.empty()) throw std::runtime_error(p);
  std::string vlx = r.collection, folder, bare, ext = ".vlx";
  gisattr::PthFNmExt(vlx, folder, bare, ext);
  std::string vector, stationDb, table, link;
  TfrmUtl().ReadVlxInfo(vlx, vector, stationDb, table, link);
  // Every chosen field holds numbers (a decimal comma is one) or nothing, station by station, and
  // the stations' identifiers are whole numbers, as the values files hand them to the engine.
  if (const std::string p = stationValuesProblem(vlx, r.fields); !p.empty()) throw std::runtime_error(p);
  // The surface and the regression take each station's values from its cell of the station
  // raster, by identifier.
  requireZoneStations(r.workingFolder, folder + vector + ".vct", r.zone, r.grid,
                      r.regression || r.method == InterpolationMethod::Trend);
  // The maps are made on the zone raster's grid (a group's first raster) and masked with each zone
  // raster.
  const std::vector<GridPart> zone = zoneGridParts(r.zone, r.grid);
  if (const std::string p = gridsProblem(zone); !p.empty()) throw std::runtime_error(p);
  // The regression takes the altitude of the stations' cells and makes the maps from the model.
  if (r.regression && !zone.empty()) {
    const std::string remedy = r.zone.kind == ZoneKind::Grid
                                   ? "Elija de nuevo el modelo numérico de altitud: la zona de estudio toma su rejilla."
                                   : "Elija un modelo numérico de altitud de la rejilla de la zona de estudio.";
    if (const std::string p = gridsProblem({zone.front(), {"el modelo numérico de altitud", r.dem, {}}}, remedy);
        !p.empty())
      throw std::runtime_error(p);
  }
}

void runPrecipitation(const PrcRequest& r) {
  const std::string& w = r.workingFolder;
  if (std::string problem = prcNamesProblem(r); !problem.empty()) throw std::runtime_error(problem);
  if (r.fields.empty()) throw std::runtime_error("No hay campos para procesar.");
  // The temporaries stay in memory until the cleanup at the end deletes them.
  gis::TemporariesInMemory held;
  TfrmUtl utl;
  ui::progress("Lectura de los campos de las estaciones");
  std::string vlx = r.collection, folder, bare, ext = ".vlx";
  gisattr::PthFNmExt(vlx, folder, bare, ext);
  std::string vector, stationDb, table, link;
  utl.ReadVlxInfo(vlx, vector, stationDb, table, link);
  requirePrcInputsAgree(r);
  const std::string database = w + r.resultDatabase + ".mdb";
  gisattr::CreateMdb(database);
  auto stationFile = base::resolveExisting(folder + stationDb + ".mdb");
  if (!stationFile) throw std::runtime_error("No se encontró la base de datos de estaciones " + folder + stationDb + ".mdb.");
  utl.SplitTblAvl(w, w + "~$~DtsTmp.mdb", r.fields, stationFile->string(), table, link, r.missingValue);

  // The link field gets no values file, so it is no step of the maps either.
  std::vector<std::string> steps;
  for (const std::string& f : r.fields)
    if (!db::equalsNoCase(f, link)) steps.push_back(f);
  if (steps.empty()) throw std::runtime_error("El único campo elegido, " + link + ", es el campo de enlace de la colección.");

  if (r.zone.kind == ZoneKind::Grid) {
    ui::progress("Zona de estudio");
    makeGridZone(w, r.grid);
  }
  const std::string zoneRaster = zoneRasterOf(r.zone, w);
  const std::string stationVector = folder + vector + ".vct";
  if (!r.regression) {
    interpolateFields(w, r.method, r.parameter, stationVector, steps, zoneRaster);
  } else {
    const std::string stations = makeStationRaster(w, stationVector, zoneRaster);
    for (std::size_t i = 0; i < steps.size(); ++i) {
      ui::progress("Regresión con la altitud del campo " + steps[i], (long long)i + 1, (long long)steps.size());
      regressOnAltitude(w, stations, steps[i], i, r.dem);
    }
  }

  ZoneRun run;
  run.workingFolder = w;
  run.zone = r.zone;
  if (run.zone.kind == ZoneKind::Grid) {
    run.zone.folder = w;
    run.zone.name = "~$~Rgn";
    run.zone.fullName = zoneRaster;
  }
  run.zoneRaster = zoneRaster;
  run.result = r.result;
  run.steps = steps;
  run.total = r.total;
  run.display = r.display;
  const ZoneMapsMade made = makeZoneMaps(run);
  ui::progress("Tabla por zonas " + r.result);
  makeZoneTable(run, database, made);
  utl.DeleteTmpFiles(w);
  held.finish();
}

}  // namespace hydrocycle
