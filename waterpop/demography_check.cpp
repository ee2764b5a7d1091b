// The demographic command's checks before a run: the rows, rasters, localities and censuses the
// checked indicators need, the layers' agreement with the identifier raster's grid, the entities'
// identifiers and the numbers of the fields the run reads.
#include "waterpop/demography.hpp"
#include "waterpop/demography_run.hpp"

#include <cmath>
#include <set>

#include "gisattr/agreement.hpp"
#include "gisattr/gisattr.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/vector.hpp"
#include "waterpop/collection.hpp"
#include "waterpop/output.hpp"

namespace waterpop {

using detail::hasPopulationItems;
using detail::kListed;

namespace {

// The entities are burnt into the identifier raster "~$~IdnEnt.rst" and read back from its cells by
// their whole identifiers (Area, Assign, Extract, then the joins on IdnEnt). A cell is a 4-byte
// real: beyond gis::kExactWholeLimit it does not keep every whole number (16777217 is kept as
// 16777216, or the raster is not written), and a fractional identifier is either refused by the
// modules that read the cells back or kept as a whole one (5.0000001 as 5); 0 is the raster's
// background, whose cells count as no entity's. Every entity of the vector counts, on the grid or
// not. A vector that cannot be found is left to the run.
std::string entityIdentifierProblem(const InputCollection& in) {
  std::string vector = collectionVector(in), folder, bare, ext = ".vct";
  if (!gisattr::PthFNmExt(vector, folder, bare, ext)) return {};
  std::vector<double> beyond, fractional;
  bool zero = false;
  std::set<double> seen;
  for (const gis::Feature& f : gis::readVector(vector).features) {
    if (!seen.insert(f.id).second) continue;
    if (gis::beyondExactWholes(f.id))
      beyond.push_back(f.id);
    else if (std::trunc(f.id) != f.id)
      fractional.push_back(f.id);
    else if (f.id == 0)
      zero = true;
  }
  const std::string where = ", en el vector y en el campo de liga " + in.linkField + " de sus tablas.";
  if (beyond.empty() && fractional.empty() && zero)
    return "Una entidad de " + vector +
           " tiene el identificador 0, el del fondo de la imagen en la que se marcan las entidades: sus celdas "
           "se tomarían por celdas sin entidad y la entidad quedaría fuera de los resultados. Dé a la entidad un "
           "identificador distinto de 0" + where;
  const std::vector<double>& named = beyond.empty() ? fractional : beyond;
  if (named.empty()) return {};
  const bool one = named.size() == 1;
  const std::string those = (one ? "La entidad de " : "Las entidades de ") + vector +
                            (one ? " tiene el identificador " : " tienen los identificadores ") +
                            base::formatGeneralList(named, kListed);
  if (beyond.empty())
    return those + (one ? ", que no es un número entero" : ", que no son números enteros") +
           ": las entidades se leen de sus celdas por su identificador entero. Dé a las entidades "
           "identificadores enteros" + where;
  const std::string limit = base::formatGeneral(gis::kExactWholeLimit);
  return those + ", más allá de " + limit +
         " en valor absoluto: una celda de la imagen en la que se marcan las entidades (un número real de 4 "
         "bytes) no guarda exactamente los números enteros mayores, así que " +
         (one ? "la entidad no quedaría marcada con su identificador"
              : "las entidades no quedarían marcadas con sus identificadores") +
         ". Dé a las entidades identificadores de hasta " + limit + " en valor absoluto" + where;
}

bool makesPopulationSurface(const DemographyRequest& r);
bool localitiesSurface(const DemographyRequest& r);

// The fields the run reads as numbers, each checked by the one reader before anything is written.
// An empty value is no value: the entity's result that needs it stays empty (the censuses' rates
// and projections, the classes, the water, a locality left out of the surface), except for the
// distribution indicator, whose share of the total would change every other entity's share.
std::string fieldNumbersProblem(const DemographyRequest& r, const InputCollection& in) {
  const DemographicItems& c = r.items;
  std::vector<NumberField> fields;
  auto add = [&](const RowSource& row, bool emptyAllowed) {
    const std::string database = row.database.empty() ? in.databasePath : resolveDatabase(row.database);
    fields.push_back({database, row.table, row.field, in.linkField, emptyAllowed});
  };
  if (hasPopulationItems(c)) add(r.rows.at(DemographicRole::Population), !c[IDP]);
  if (makesPopulationSurface(r)) {
    // The surface assigns each population to its entity's cells by the link field: the
    // identifiers are numbers too.
    const RowSource& row = r.rows.at(DemographicRole::Population);
    const std::string database = row.database.empty() ? in.databasePath : resolveDatabase(row.database);
    fields.push_back({database, row.table, in.linkField, in.linkField, false});
  }
  if (c[ICDEA])
    for (DemographicRole role : {DemographicRole::PopularClass, DemographicRole::MiddleClass,
                                 DemographicRole::ResidentialClass})
      add(r.rows.at(role), true);
  if (c[IEH]) add(r.rows.at(DemographicRole::AvailableWater), true);
  if (c[ICP])
    for (const RowSource& census : r.censuses) add(census, true);
  if (localitiesSurface(r)) {
    InputCollection loc;
    ReadInputCollection(r.localities, loc);
    // The localities' identifiers name their points in the engine: numbers too.
    fields.push_back({loc.databasePath, r.localitiesTable, loc.linkField, loc.linkField, false});
    fields.push_back({loc.databasePath, r.localitiesTable, r.localitiesField, loc.linkField, true});
  }
  return numberFieldsProblem(fields);
}

// Whether the run makes a population surface: IDP's own surface, or the one IPZA makes ("Crear")
// when it has none given.
bool makesPopulationSurface(const DemographyRequest& r) {
  const DemographicItems& c = r.items;
  return (c[IDP] && !c[IPZA]) || (c[IPZA] && (c[IDP] || r.createPopulation));
}

// Whether that surface is made from the localities.
bool localitiesSurface(const DemographyRequest& r) {
  return makesPopulationSurface(r) && r.distribution != Distribution::Uniform;
}

// A raster named in the form's lists (a bare name, in the working folder) or picked, as the
// modules find it.
std::string rasterFile(const std::string& name) {
  std::string file = name, folder, bare, ext = ".rst";
  gisattr::PthFNmExt(file, folder, bare, ext);
  return file;
}

// What the run burns or lays cell by cell on the grid of the entities' identifiers: the entities
// and the localities are burnt onto it or interpolated over it (PolyRas, Interpol), so they name
// its reference system; the climate and population rasters are combined with it cell by cell
// (Overlay, Extract), so they lie on it. That grid is the temperature's with the arid zones or with
// the consumption alone, else the frame of "Definir parámetros de referencia".
std::string layersProblem(const DemographyRequest& r, const InputCollection& in) {
  const DemographicItems& c = r.items;
  if (!c[IDP] && !c[IPZA] && !c[ICDEA]) return {};
  const gisattr::Layer temperature{"la imagen de temperatura", rasterFile(r.temperature)};
  const bool onFrame = c[IDP] && !c[IPZA];
  const gisattr::Layer frame{"el marco de \"Definir parámetros de referencia\"", "", r.frame.frame()};
  const gisattr::Layer& grid = onFrame ? frame : temperature;
  gisattr::LayerCheck check;
  if (c[IPZA]) {
    std::vector<gisattr::Layer> rasters{temperature, {"la imagen de precipitación", rasterFile(r.precipitation)}};
    if (!c[IDP] && !r.createPopulation)
      rasters.push_back({"la imagen de población distribuida", rasterFile(r.populationRaster)});
    check.sameGrid(rasters);
  }
  if (onFrame && c[ICDEA])
    check.sameGrid({frame, temperature},
                   "Use en \"Definir parámetros de referencia\" la imagen de temperatura como imagen de referencia.");
  const std::string otherFrame =
      onFrame ? "Elija en \"Definir parámetros de referencia\" una imagen de referencia en el sistema del vector, o "
                "ninguna."
              : std::string();
  check.sameSystem({"el vector de las entidades", collectionVector(in)}, grid,
                   "las entidades no se pueden marcar en sus celdas", otherFrame);
  if (localitiesSurface(r)) {
    InputCollection loc;
    if (ReadInputCollection(r.localities, loc))
      check.sameSystem({"el vector de las localidades", collectionVector(loc)}, grid,
                       "la población de las localidades no se puede repartir en sus celdas");
  }
  return check.problem();
}

std::string fileNameProblem(const std::string& text, const std::string& what) {
  if (text.find_first_of("*/\\") != std::string::npos || text.find("..") != std::string::npos)
    return "El " + what + " \"" + text + "\" no debe tener \"*\", \"/\", \"\\\" ni \"..\".";
  return {};
}

}  // namespace

std::string demographyProblem(const DemographyRequest& r) {
  InputCollection in;
  if (!ReadInputCollection(r.collection, in)) return kFillBlanks;
  const auto cut = r.output.find_last_of("/\\");
  const std::string name = cut == std::string::npos ? r.output : r.output.substr(cut + 1);
  if (name.empty()) return kFillBlanks;
  if (std::string p = outputNameProblem(name); !p.empty()) return p;
  const DemographicItems& c = r.items;
  if (c[ICP] && hasPopulationItems(c)) return kGrowthWithPopulation;
  for (DemographicRole role : demographicRoles(c)) {
    if (c[ICP] && role == DemographicRole::Population) continue;  // the censuses stand for it
    auto it = r.rows.find(role);
    if (it == r.rows.end() || it->second.table.empty() || it->second.field.empty()) return kFillBlanks;
  }
  std::vector<std::string> inputs{in.databasePath};
  for (const auto& [role, row] : r.rows)
    if (!row.database.empty()) inputs.push_back(resolveDatabase(row.database));
  try {
    if (localitiesSurface(r)) {
      InputCollection loc;
      if (!ReadInputCollection(r.localities, loc) || r.localitiesTable.empty() || r.localitiesField.empty())
        return "Falta la colección de localidades, su tabla o su campo de población.";
      if (std::string p = fileNameProblem(r.localitiesField, "campo"); !p.empty()) return p;
      inputs.push_back(loc.databasePath);
    }
    if (c[IDP] && !c[IPZA] && !r.frameAccepted) return kNeedFrame;
    if ((c[IPZA] || c[ICDEA]) && r.temperature.empty()) return "Falta la imagen de temperatura.";
    if (c[IPZA]) {
      if (r.precipitation.empty()) return "Falta la imagen de precipitación.";
      if (!c[IDP] && !r.createPopulation && r.populationRaster.empty()) return "Falta la imagen de población distribuida.";
    }
    if (std::string p = layersProblem(r, in); !p.empty()) return p;
    if ((c[IDP] || c[IPZA]) && r.rows.count(DemographicRole::Population))
      if (std::string p = fileNameProblem(r.rows.at(DemographicRole::Population).field, "campo"); !p.empty()) return p;
    // IDP's surface, IPZA and ICDEA burn the entities into their identifier raster.
    if (c[IDP] || c[IPZA] || c[ICDEA])
      if (std::string p = entityIdentifierProblem(in); !p.empty()) return p;
  } catch (const std::exception& e) {
    return e.what();
  }
  if (c[ICP]) {
    if (r.censuses.size() < 2) return kNeedCensuses;
    for (const RowSource& s : r.censuses) {
      if (s.table.empty() || s.field.empty()) return kNeedCensuses;
      if (!s.database.empty()) inputs.push_back(resolveDatabase(s.database));
    }
    if (r.yearsBetween < 1) return "El tiempo entre censos debe ser de al menos un año.";
    if (r.project && (r.projection == Projection::Logistic || r.projection == Projection::LeastSquares) &&
        r.censuses.size() < 3)
      return kNeedThreeCensuses;
    if (r.project && (r.projections < 1 || r.yearsBetweenProjections < 1))
      return "El número de proyecciones y el tiempo entre ellas deben ser de al menos 1.";
  }
  if (std::string p = sameDatabaseProblem(outputFiles(withVlxExtension(r.output)).database, inputs); !p.empty())
    return p;
  try {
    return fieldNumbersProblem(r, in);
  } catch (const std::exception& e) {
    return e.what();
  }
}

}  // namespace waterpop
