#include "hydrocycle/balance.hpp"

#include <cstdint>
#include <map>
#include <stdexcept>

#include "gisattr/gisattr.hpp"
#include "hydrocycle/names.hpp"
#include "hydrocycle/zones.hpp"
#include "platform/db/database.hpp"
#include "platform/db/ddl.hpp"
#include "platform/base/files.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/modules/algebra/algebra.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/zone_listing.hpp"

namespace hydrocycle {

const char* const kSeriesUnequal = "Los archivos de Precipitación y Evapotranspiración no son iguales.";
const char* const kLabelsUnequal = "Los nombres de los archivos de Salida no son iguales.";

std::vector<GridPart> seriesGridParts(const SeriesInput& input, const std::string& what) {
  if (!input.series()) return {{what, input.path, {}}};
  std::vector<GridPart> parts;
  for (std::size_t i = 0; i < input.steps.size(); ++i) parts.push_back({what, input.stepRaster(i), {}});
  return parts;
}

std::string seriesProblem(const std::vector<const SeriesInput*>& inputs, const std::vector<std::string>& labels) {
  if (inputs.empty()) return {};
  const SeriesInput& first = *inputs.front();
  for (const SeriesInput* in : inputs) {
    if (in->kind != first.kind) return kSeriesUnequal;
    if (in->series() && in->steps.size() != first.steps.size()) return kSeriesUnequal;
  }
  if (!first.series()) return {};
  for (const SeriesInput* in : inputs)
    if (in->steps.empty()) return "La serie " + in->path + " no nombra ningún raster.";
  if (labels.size() != first.steps.size()) return kLabelsUnequal;
  return {};
}

std::string balanceNamesProblem(const std::string& result, const std::string& database,
                                const std::vector<std::string>& labels, bool series) {
  if (std::string p = fileNameProblem(result); !p.empty()) return "Resultado '" + result + "': " + p;
  try {
    db::checkNewName(result);
  } catch (const db::Error& e) {
    return "Resultado '" + result + "': " + e.what();
  }
  if (std::string p = fileNameProblem(database); !p.empty()) return "Base de Datos '" + database + "': " + p;
  if (series) {
    if (std::string p = stepNamesProblem(labels, true); !p.empty()) return "Prefijo " + p;
  } else if (db::equalsNoCase(result, "ClvRgn")) {
    return "Resultado '" + result + "' es el nombre de una columna de la tabla de zonas";
  }
  return {};
}

std::string firstZoneNotice(const std::string& zoneRaster) {
  // The zones are counted from the raster where it lies: nothing is written into the working
  // folder, so the notice, given before the run holds the folder, never meets a file of another
  // window or program there.
  const gis::Raster zones = gis::readRaster(zoneRaster);
  std::map<long long, std::uint64_t> counts;
  try {
    counts = gis::algebra::classCounts(zones.cells, zones.frame().cols);
  } catch (const gis::algebra::NotWholeCell&) {
    return {};  // the run refuses the raster, naming the cell
  }
  counts.erase(0);
  if (counts.size() < 2) return {};
  std::string folder, bare, ext, name = zoneRaster;
  gisattr::PthFNmExt(name, folder, bare, ext);
  return "La zona de estudio " + bare + " tiene " + std::to_string(counts.size()) +
         " zonas: el cálculo usa solo la zona " + std::to_string(counts.begin()->first) +
         " (la primera); las demás quedan fuera. Para toda el área use un raster de una sola zona.";
}

ZoneMean zoneMean(const std::string& w, const std::string& zoneRaster, const std::string& raster,
                  const std::string& avl) {
  gis::Engine::instance().runModule("Extract", {zoneRaster, raster, "1", "4", avl});
  const std::vector<gis::ZoneValue> zones = gis::readZoneListing(w + avl);
  if (zones.empty())
    throw std::runtime_error("La zona de estudio " + zoneRaster + " no tiene ninguna zona distinta de 0.");
  return {zones.front().zone, zones.front().value};
}

void replaceZoneTable(const std::string& database, const std::string& table, const std::vector<std::string>& columns,
                      const std::vector<ZoneRow>& rows) {
  db::Database d = db::open(database);
  db::Transaction tr = d.transaction();
  db::dropTable(d, table);
  std::vector<db::ColumnDef> defs{{"ClvRgn", "INTEGER"}};
  for (const std::string& c : columns) defs.push_back({c, "Float"});
  db::createTable(d, table, defs);
  std::string sql = "INSERT INTO " + db::quoteId(table) + " (";
  std::string marks;
  for (std::size_t i = 0; i < defs.size(); ++i) {
    sql += (i ? ", " : "") + db::quoteId(defs[i].name);
    marks += i ? ", Round(?" + std::to_string(i + 1) + ", 1)" : "?1";
  }
  sql += ") VALUES (" + marks + ")";
  for (const ZoneRow& row : rows) {
    db::Params p{row.zone};
    for (double v : row.values) p.emplace_back(v);
    d.exec(sql, p);
  }
  tr.commit();
}

namespace {

gis::Raster readTerm(const std::string& file) {
  auto found = base::resolveExisting(file);
  if (!found) throw std::runtime_error("No se encontró el raster " + file + ".");
  return gis::readRaster(*found);
}

}  // namespace

void sumRasters(const std::string& w, const std::vector<std::string>& terms, const std::string& partial,
                const std::string& out) {
  gis::Engine& engine = gis::Engine::instance();
  if (terms.empty()) throw std::runtime_error("No hay rasters que sumar para " + out + ".");
  if (terms.size() == 1) {
    engine.runModule("Scalar", {terms.front(), out, "3", "1"});
    return;
  }
  if (terms.size() == 2) {
    engine.runModule("Overlay", {"1", terms[0], terms[1], out});
    return;
  }
  // Each partial sum holds the 4-byte reals a chain of Overlay runs would have written.
  gis::Raster sum = readTerm(w + terms[0]);
  for (std::size_t i = 1; i + 1 < terms.size(); ++i) {
    const gis::Raster term = readTerm(w + terms[i]);
    if (!sum.frame().sameGrid(term.frame()))
      throw std::runtime_error("Las rejillas de " + terms[0] + " (" + sum.frame().describe() + ") y " + terms[i] +
                               " (" + term.frame().describe() + ") no coinciden.");
    gis::algebra::overlay(sum.cells, term.cells, 1);
  }
  gis::WriteOptions options;  // the total keeps the units of the rasters it adds
  if (!sum.doc.valueUnits.empty()) options.valueUnits = sum.doc.valueUnits;
  gis::writeRaster(w + partial, sum.frame(), gis::DataType::Real, sum.cells, options);
  engine.runModule("Overlay", {"1", partial, terms.back(), out});
}

void makeZoneCollection(const std::string& w, const std::string& zoneRaster, const std::string& result,
                        const std::string& database, bool display, const std::string& title) {
  gis::Engine& engine = gis::Engine::instance();
  engine.runModule("PolyVec", {zoneRaster, "1", result + ".vct", "Y", "0"}, title);
  gisattr::CreateVlx(w + result, result, database, result, "ClvRgn");
  if (display) engine.DisplayFile(w + result + ".ClvRgn", "Qual", 1, 1, 0, 0, 0, -1);
}

}  // namespace hydrocycle
