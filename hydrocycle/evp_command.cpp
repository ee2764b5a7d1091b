#include "hydrocycle/evp_command.hpp"

#include <filesystem>
#include <map>
#include <stdexcept>

#include "gisattr/gisattr.hpp"
#include "hydrocycle/HdrCcl_Utl.hpp"
#include "hydrocycle/evapotranspiration.hpp"
#include "hydrocycle/names.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/db/database.hpp"
#include "platform/db/ddl.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/held_rasters.hpp"
#include "platform/gis/values.hpp"
#include "platform/gis/zone_listing.hpp"
#include "platform/ui/ui.hpp"

namespace hydrocycle {
namespace {

namespace fs = std::filesystem;

using gis::engine;

// A station collection as its vector link file names it.
struct Collection {
  std::string folder, bare, vector, database, table, link;
  std::string databaseFile() const { return folder + database + ".mdb"; }
  std::string vectorFile() const { return folder + vector + ".vct"; }
};

Collection readCollection(const std::string& vlx) {
  Collection c;
  std::string file = vlx, ext = ".vlx";
  gisattr::PthFNmExt(file, c.folder, c.bare, ext);
  TfrmUtl().ReadVlxInfo(file, c.vector, c.database, c.table, c.link);
  return c;
}

// Whether the result table B of database D would be the station table of this collection.
bool isCollectionTable(const std::string& w, const std::string& database, const std::string& result,
                       const std::string& vlx) {
  if (vlx.empty()) return false;
  auto out = base::resolveExisting(w + database + ".mdb");
  if (!out) return false;
  Collection c;
  try {
    c = readCollection(vlx);
  } catch (const std::exception&) {
    return false;
  }
  auto stations = base::resolveExisting(c.databaseFile());
  return stations && db::sameFile(*out, *stations) && db::equalsNoCase(c.table, result);
}

// ZoneRun of the command's zone, the grid's "~$~Rgn" as a zone raster of W.
ZoneRun zoneRun(const EvpRequest& r, const std::string& zoneRaster) {
  ZoneRun run;
  run.workingFolder = r.workingFolder;
  run.zone = r.zone;
  if (run.zone.kind == ZoneKind::Grid) run.zone = {ZoneKind::Grid, r.workingFolder, "~$~Rgn", zoneRaster};
  run.zoneRaster = zoneRaster;
  run.result = r.result;
  run.display = r.display;
  return run;
}

void runMonthly(const EvpRequest& r, const std::string& database, const std::string& zoneRaster) {
  const std::string& w = r.workingFolder;
  const Collection c = readCollection(r.collection);
  ui::progress("Latitud de las estaciones", 1, 4);
  StationFields s;
  s.workingFolder = w;
  s.collectionFolder = c.folder;
  s.vector = c.vector;
  s.stationDatabase = c.databaseFile();
  s.table = c.table;
  s.linkField = c.link;
  s.months = r.months;
  s.missingValue = r.missingValue;
  GetStationLatitudes(s);
  if (r.method == StationMethod::Thornthwaite) {
    ui::progress("Evapotranspiración de referencia (Thornthwaite)", 2, 4);
    CalcEtoThornthwaite(w, r.months);
  } else {
    ui::progress("Evapotranspiración de referencia (Hargreaves-Samani)", 2, 4);
    CalcEtoHargreaves(w, r.months);
  }
  interpolateFields(w, r.interpolation, r.parameter, c.vectorFile(), r.months, zoneRaster, "~$~Et0_");

  ZoneRun run = zoneRun(r, zoneRaster);
  run.steps = r.months;
  run.total = TotalMode::Sum;  // the year is always the sum of its months, and always shown
  const ZoneMapsMade made = makeZoneMaps(run);
  ui::progress("Tabla por zonas " + r.result);
  makeZoneTable(run, database, made);
}

// A values file of one field of a collection, the stations holding the missing value (or none)
// left out, as for the month fields; numbers held as text are read as the month fields' are.
std::string fieldValues(const EvpRequest& r, const Collection& c, const std::string& field, const std::string& name) {
  requireFileName(field, "Campo");
  const auto stations = base::resolveExisting(c.databaseFile());
  if (!stations) throw std::runtime_error("No se encontró la base de datos de estaciones " + c.databaseFile() + ".");
  TfrmUtl().SplitFieldAvl(r.workingFolder + "~$~DtsTmp.mdb", field, name, stations->string(), c.table, c.link,
                          r.missingValue);
  return r.workingFolder + name + ".avl";
}

// The raster of an annual input: the picked raster, or the field's station values interpolated
// onto the zone grid as W + `interpolated` + f + ".rst".
std::string annualInput(const EvpRequest& r, const EvpInput& in, const std::string& valuesName,
                        const std::string& interpolated, const std::string& zoneRaster) {
  if (!in.collection) return in.file;
  const Collection c = readCollection(in.file);
  const std::string values = fieldValues(r, c, in.field, valuesName + in.field);
  const std::string raster = interpolated + in.field + ".rst";
  interpolateValues(r.workingFolder, r.interpolation, r.parameter, c.vectorFile(), {{values, raster, in.field}},
                    zoneRaster);
  return r.workingFolder + raster;
}

// The zone rasters that mask the results, with the prefix of each one's outputs.
std::vector<std::pair<std::string, std::string>> masks(const EvpRequest& r, const std::string& zoneRaster) {
  std::vector<std::pair<std::string, std::string>> out;
  if (r.zone.kind == ZoneKind::Group) {
    for (const std::string& g : groupMembers(r.zone.fullName)) {
      requireFileName(g, "Raster del grupo");
      out.emplace_back(r.zone.folder + g + ".rst", g + "_");
    }
  } else {
    out.emplace_back(zoneRaster, "");
  }
  return out;
}

void MakeTurcMaps(const EvpRequest& r, const std::string& zoneRaster) {
  const std::string& w = r.workingFolder;
  ui::progress("Temperatura media anual", 1, 4);
  const std::string t = annualInput(r, r.temperature, "~$~Temp_", "~$~IntTmp", zoneRaster);
  ui::progress("Precipitación anual", 2, 4);
  const std::string p = annualInput(r, r.precipitation, "~$~Prc_", "~$~IntPrc", zoneRaster);
  ui::progress("Evapotranspiración de Turc", 3, 4);
  CalcTurc(t, p);
  for (const auto& [zones, prefix] : masks(r, zoneRaster)) {
    engine().runModule("Reclass", {"i", zones, "~$~0001.rst", "2", "0", "0", "0", "1", "1", "999999", "-9999", "1"});
    maskValues("~$~0001.rst", "~$~ETr.rst", prefix + r.result + ".rst");
    if (r.display) engine().DisplayFile(w + prefix + r.result + ".rst", "unipolarwblue", 0, 1, 0, 0, 0, -1);
  }
}

void SaveAnnualZoneTable(const EvpRequest& r, const std::string& database, const std::string& zoneRaster) {
  const std::string& w = r.workingFolder;
  ui::progress("Tabla por zonas " + r.result, 4, 4);
  const std::string listing = w + "~$~Vlm_1.avl";
  if (r.zone.kind == ZoneKind::Group) {
    const std::vector<std::string> members = groupMembers(r.zone.fullName);
    std::vector<std::string> lines{"0 0"};
    for (std::size_t j = 0; j < members.size(); ++j) {
      const std::string n = std::to_string(j + 1);
      const std::string file = "~$~Vlm_" + n + "_" + n + ".avl";
      engine().runModule("Extract", {r.zone.folder + members[j] + ".rst", w + members[j] + "_" + r.result + ".rst", "1",
                                     "4", file});
      const std::vector<gis::ZoneValue> listed = gis::readZoneListing(w + file);
      if (listed.empty()) throw std::runtime_error(w + file + ": the group raster '" + members[j] + "' holds no zone");
      lines.push_back(std::to_string(listed.front().zone) + " " + base::formatGeneral(listed.front().value));
    }
    base::writeTextLines(listing, lines);
  } else {
    engine().runModule("Extract", {zoneRaster, w + r.result + ".rst", "1", "4", "~$~Vlm_1.avl"});
  }
  const std::map<long long, double> means = gis::readValues(listing);

  db::Database d = db::open(database);
  {
    db::Transaction tr = d.transaction();
    db::dropTable(d, r.result);
    db::createTable(d, r.result, {{"ClvRgn", "INTEGER"}, {"Anual", "Float"}});
    const std::string sql = "INSERT INTO " + db::quoteId(r.result) + " (\"ClvRgn\", \"Anual\") VALUES (?1, Round(?2, 1))";
    for (const auto& [zone, value] : means)
      if (zone != 0) d.exec(sql, {zone, value});
    tr.commit();
  }

  // The zone collection: the zone raster's polygons when it has a background, the group's merged
  // polygons; none for the study-zone grid.
  if (r.zone.kind == ZoneKind::Group) {
    TfrmUtl utl;
    int count = 0;
    std::vector<std::string> lines;
    utl.ReadLines(r.zone.fullName, count, lines);
    utl.MergeRstPolygons(r.zone.name, r.zone.folder, count, lines);
    gisattr::CreateVlx(w + r.result, r.zone.name, database, r.result, "ClvRgn");
  } else if (r.zone.kind == ZoneKind::Raster && means.count(0)) {
    engine().runModule("PolyVec", {r.zone.fullName, "1", r.result + ".vct", "Y", "0"});
    gisattr::CreateVlx(w + r.result, r.result, database, r.result, "ClvRgn");
  } else {
    return;
  }
  if (r.display) engine().DisplayFile(w + r.result + ".ClvRgn", "Qual", 1, 0, 0, 0, 0, -1);
}

}  // namespace

std::string evpRequestProblem(const EvpRequest& r) {
  if (std::string p = fileNameProblem(r.result); !p.empty()) return "Resultado '" + r.result + "': " + p;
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
  if (r.mode == EvpMode::Monthly) {
    if (r.months.size() != 12) return "Agregar campo(s) de temperatura.";
    std::string link;
    try {
      link = readCollection(r.collection).link;
    } catch (const std::exception&) {
    }
    for (const std::string& f : r.months)
      if (!link.empty() && db::equalsNoCase(f, link)) return "Agregar campo(s) de temperatura.";
    if (std::string p = stepNamesProblem(r.months, true); !p.empty()) return "Campo " + p;
    if (isCollectionTable(r.workingFolder, r.resultDatabase, r.result, r.collection))
      return "La tabla de resultados " + r.result + " es la tabla de las estaciones: elija otro nombre.";
  } else {
    for (const EvpInput* in : {&r.temperature, &r.precipitation}) {
      if (in->collection) {
        if (std::string p = fileNameProblem(in->field); !p.empty()) return "Campo '" + in->field + "': " + p;
        if (isCollectionTable(r.workingFolder, r.resultDatabase, r.result, in->file))
          return "La tabla de resultados " + r.result + " es la tabla de las estaciones: elija otro nombre.";
      }
    }
  }
  return {};
}

void requireEvpInputsAgree(const EvpRequest& r) {
  const std::string& w = r.workingFolder;
  if (const std::string p = studyGridProblem(r.zone, r.grid); !p.empty()) throw std::runtime_error(p);
  // The trend surface takes each station's values from its cell of the station raster, by
  // identifier.
  std::vector<std::string> collections;
  if (r.mode == EvpMode::Monthly) collections.push_back(r.collection);
  for (const EvpInput* in : {&r.temperature, &r.precipitation})
    if (r.mode != EvpMode::Monthly && in->collection) collections.push_back(in->file);
  // The station values the run reads, and the stations' identifiers, read as numbers.
  if (r.mode == EvpMode::Monthly) {
    if (const std::string p = stationValuesProblem(r.collection, r.months); !p.empty()) throw std::runtime_error(p);
  } else {
    for (const EvpInput* in : {&r.temperature, &r.precipitation})
      if (in->collection)
        if (const std::string p = stationValuesProblem(in->file, {in->field}); !p.empty()) throw std::runtime_error(p);
  }
  for (const std::string& vlx : collections)
    requireZoneStations(w, readCollection(vlx).vectorFile(), r.zone, r.grid,
                        r.interpolation == InterpolationMethod::Trend);
  // Turc combines the cells of the temperature and the precipitation, interpolated onto the zone
  // raster's grid (a group's first raster) or given as rasters, and masks them with each zone
  // raster; a given raster is found as the modules find a bare name, in the working folder.
  std::vector<GridPart> parts;
  const std::pair<const EvpInput*, const char*> inputs[] = {{&r.temperature, "la temperatura"},
                                                            {&r.precipitation, "la precipitación"}};
  for (const auto& [in, what] : inputs)
    if (r.mode == EvpMode::Annual && !in->collection)
      parts.push_back({what, fs::path(in->file).is_absolute() ? in->file : w + in->file, {}});
  for (GridPart& p : zoneGridParts(r.zone, r.grid)) parts.push_back(std::move(p));
  if (const std::string p = gridsProblem(parts); !p.empty()) throw std::runtime_error(p);
}

void RunEvp(const EvpRequest& r) {
  const std::string& w = r.workingFolder;
  if (std::string problem = evpRequestProblem(r); !problem.empty()) throw std::runtime_error(problem);
  // The temporaries stay in memory until the cleanup at the end deletes them.
  gis::TemporariesInMemory held;
  requireEvpInputsAgree(r);
  const std::string database = w + r.resultDatabase + ".mdb";
  gisattr::CreateMdb(database);
  if (r.zone.kind == ZoneKind::Grid) {
    ui::progress("Zona de estudio");
    makeGridZone(w, r.grid);
  }
  const std::string zoneRaster = zoneRasterOf(r.zone, w);
  if (r.mode == EvpMode::Monthly) {
    runMonthly(r, database, zoneRaster);
  } else {
    MakeTurcMaps(r, zoneRaster);
    SaveAnnualZoneTable(r, database, zoneRaster);
  }
  TfrmUtl().DeleteTmpFiles(w);
  held.finish();
}

}  // namespace hydrocycle
