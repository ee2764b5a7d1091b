#include "waterpop/demography.hpp"
#include "waterpop/demography_run.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <stdexcept>

#include "gisattr/agreement.hpp"
#include "gisattr/gisattr.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/db/ddl.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/grid_frame.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/values.hpp"
#include "platform/gis/vector.hpp"
#include "platform/ui/ui.hpp"
#include "waterpop/collection.hpp"
#include "waterpop/indicator_tables.hpp"
#include "waterpop/output.hpp"

namespace waterpop {

namespace fs = std::filesystem;
using db::quoteId;

const std::array<const char*, 5> kDemographicCaptions = {
    "Indicador de distribución de población", "Indicador de población en zonas áridas",
    "Indicador del consumo doméstico estimado de agua", "Indicador de crecimiento de la población",
    "Índice de estrés hídrico"};

const char* demographicRoleCaption(DemographicRole role) {
  switch (role) {
    case DemographicRole::Population:
      return "Población total";
    case DemographicRole::PopularClass:
      return "Población clase popular";
    case DemographicRole::MiddleClass:
      return "Población clase media";
    case DemographicRole::ResidentialClass:
      return "Población clase residencial";
    case DemographicRole::AvailableWater:
      break;
  }
  return "Agua total disponible";
}

std::vector<DemographicRole> demographicRoles(const DemographicItems& c) {
  std::vector<DemographicRole> roles;
  if (c[IDP] || c[IPZA] || c[ICP] || c[IEH]) roles.push_back(DemographicRole::Population);
  if (c[ICDEA]) {
    roles.push_back(DemographicRole::PopularClass);
    roles.push_back(DemographicRole::MiddleClass);
    roles.push_back(DemographicRole::ResidentialClass);
  }
  if (c[IEH]) roles.push_back(DemographicRole::AvailableWater);
  return roles;
}

namespace {

// Pearson's correlation of (x, y); nullopt when the term under the root is 0 or below.
std::optional<double> pearson(const std::vector<double>& x, const std::vector<double>& y) {
  const double n = double(x.size());
  double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sx += x[i];
    sy += y[i];
    sxx += x[i] * x[i];
    syy += y[i] * y[i];
    sxy += x[i] * y[i];
  }
  const double under = (n * sxx - sx * sx) * (n * syy - sy * sy);
  if (!(under > 0)) return std::nullopt;
  return (n * sxy - sx * sy) / std::sqrt(under);
}

std::string num(double v) { return base::formatGeneral(v); }

bool hasPopulationItems(const DemographicItems& c) { return c[IDP] || c[IPZA] || c[IEH]; }

// Messages list at most this many entities, then say how many more.
constexpr std::size_t kListed = 10;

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

namespace detail {

std::string col(const std::string& table, const std::string& column) { return quoteId(table) + "." + quoteId(column); }

std::string join(const std::string& a, const std::string& b, const std::string& linkA, const std::string& linkB) {
  return quoteId(a) + " INNER JOIN " + quoteId(b) + " ON " + col(a, linkA) + " = " + col(b, linkB);
}

std::vector<db::ColumnDef> reals(std::initializer_list<std::string> names) {
  std::vector<db::ColumnDef> defs;
  for (const std::string& n : names) defs.push_back({n, "Double"});
  return defs;
}

void Run::copies(const std::vector<Copy>& copies, int& step, int steps) {
  std::vector<std::string> paths{in_.databasePath};
  std::vector<std::vector<const Copy*>> bySource(1);
  for (const Copy& c : copies) {
    const std::string path = c.source.database.empty() ? in_.databasePath : resolveDatabase(c.source.database);
    const auto at = std::size_t(std::find(paths.begin(), paths.end(), path) - paths.begin());
    if (at == paths.size()) {
      paths.push_back(path);
      bySource.emplace_back();
    }
    bySource[at].push_back(&c);
  }
  db::Database& out = d();
  const SourceDatabases sources(out, paths);
  std::string inputTable;
  auto copy = [&](db::Database& from, const std::string& schema, const Copy& c, const std::string& target) {
    ui::progress("Lectura de " + c.source.table + "." + c.source.field, ++step, steps);
    const std::string table = requireTable(from, c.source.table, schema);
    const std::string rowLink = requireColumn(from, table, in_.linkField, schema);
    const std::string field = requireColumn(from, table, c.source.field, schema);
    const std::string src = quoteId(schema.empty() ? "main" : schema) + "." + quoteId(table);
    // Checked before the run (demographyProblem): every value a number or empty.
    const NumberCopy value = numberCopy(from, table, field, src + "." + quoteId(field), schema);
    db::selectInto(from, c.table,
                   "SELECT " + src + "." + quoteId(rowLink) + " AS " + quoteId(link_) + ", " + value.sql + " AS " +
                       quoteId(c.column) + " FROM " + src,
                   {}, {{c.column, value.type}}, target);
  };
  if (!sources.schema(0).empty()) {
    inputTable = requireTable(out, in_.table, sources.schema(0));
    link_ = requireColumn(out, inputTable, in_.linkField, sources.schema(0));
  }
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (!sources.schema(i).empty()) continue;
    db::Database src = openSourceDatabase(paths[i]);
    db::Attachment att = src.attach(out_.buildPath());
    db::Transaction tx = src.transaction();
    if (i == 0) {
      ui::progress("Identificación de las entidades", ++step, steps);
      inputTable = requireTable(src, in_.table);
      link_ = requireColumn(src, inputTable, in_.linkField);
      makeIdentityTable(src, inputTable, link_, att.schema());
    }
    for (const Copy* c : bySource[i]) copy(src, "", *c, att.schema());
    tx.commit();
  }
  if (!sources.schema(0).empty()) {
    ui::progress("Identificación de las entidades", ++step, steps);
    makeIdentityTable(out, inputTable, link_, "main", sources.schema(0));
  }
  for (std::size_t i = 0; i < paths.size(); ++i)
    if (!sources.schema(i).empty())
      for (const Copy* c : bySource[i]) copy(out, sources.schema(i), *c, "main");
}

void Run::valuesTable(const std::string& table, const std::string& column, const std::map<long long, double>& values) {
  db::createTable(d(), table, {{"IdnEnt", "Integer"}, {column, "Double"}});
  const std::string sql = "INSERT INTO " + quoteId(table) + " VALUES (?1, ?2)";
  for (const auto& [id, v] : values) d().exec(sql, {db::Value(std::int64_t(id)), db::Value(v)});
}

std::map<long long, double> Run::extract(const std::string& zones, const std::string& values, int statistic,
                                         const std::string& avl) {
  module("Extract", {zones, values, "1", std::to_string(statistic), avl});
  return gis::readValues(W_ + avl);
}

// The entity identifiers: "~$~IdnEnt.rst" on the accepted frame.
std::string Run::identifierRaster() {
  gis::Engine& e = gis::Engine::instance();
  const std::string vector = collectionVector(in_);
  const std::string vdcFile = vector.substr(0, vector.size() - 4) + ".vdc";
  const gis::GridFrame& f = r_.frame;
  auto field = [&](int code) { return e.ReadVectorDocField(vdcFile, code); };
  std::string unitDist = field(8);
  if (unitDist.empty()) unitDist = "1";
  module("Initial", {"~$~IdnEnt.rst", "2", "1", "0", "2", std::to_string(f.cols), std::to_string(f.rows),
                     f.refSystem.empty() ? field(6) : f.refSystem, f.refUnits.empty() ? field(7) : f.refUnits,
                     num(f.minX), num(f.maxX), num(f.minY), num(f.maxY), unitDist, field(15)});
  module("Convert", {"2", vector, "~$~IdnEnt.vct", "2", "2", "2"});
  module("Polyras", {"~$~IdnEnt.vct", "~$~IdnEnt.rst", "1"});
  return "~$~IdnEnt.rst";
}

// The uniform density and, by localities, the disaggregated population; returns the raster.
std::string Run::populationSurface(const std::string& ids, bool show) {
  const std::string field = r_.rows.at(DemographicRole::Population).field;
  // The density: each entity's population over its cells.
  module("Area", {ids, "1", "1", "~$~AreaCll.rst"});
  std::map<long long, double> populations;
  {
    db::Cursor c = d().query("SELECT " + col("TmpPblTtl", link_) + ", \"TmpPblTtl\".\"PblTtl\" FROM \"TmpPblTtl\"");
    while (c.next()) {
      // Both read by the one reader, and checked before the run.
      const db::NumberRead id = db::readNumber(c.value(0)), v = db::readNumber(c.value(1));
      if (id.kind == db::NumberRead::Kind::None) continue;
      if (id.kind != db::NumberRead::Kind::Number || id.value != std::floor(id.value) || std::fabs(id.value) >= 9.0e15)
        throw std::runtime_error("El campo de liga " + link_ + " debe tener identificadores enteros (" +
                                 c.value(0).toText() + ").");
      if (v.kind == db::NumberRead::Kind::Number) populations[static_cast<long long>(id.value)] = v.value;
    }
  }
  gis::writeValues(W_ + "~$~" + field + ".avl", populations);
  module("Assign", {ids, "~$~TtlPpl.rst", "~$~" + field + ".avl"});
  const bool uniform = r_.distribution == Distribution::Uniform;
  const std::string density = uniform ? base() + "_DnsUnf.rst" : "~$~PplDns.rst";
  module("Overlay", {"42", "~$~TtlPpl.rst", "~$~AreaCll.rst", density});
  if (uniform) made.push_back(W_ + density);
  if (uniform) {
    if (show) display(W_ + density, "Qual");
    return W_ + density;
  }
  // The localities: their populations as points, interpolated over the density's grid.
  InputCollection loc;
  ReadInputCollection(r_.localities, loc);
  {
    // Read by the one reader (checked before the run); a locality without a population is left out.
    db::Database ld = openSourceDatabase(loc.databasePath);
    const std::string table = requireTable(ld, r_.localitiesTable);
    const std::string id = requireColumn(ld, table, loc.linkField);
    const std::string people = requireColumn(ld, table, r_.localitiesField);
    std::map<long long, double> values;
    db::Cursor c = ld.query("SELECT " + quoteId(id) + ", " + quoteId(people) + " FROM " + quoteId(table) +
                            " ORDER BY " + ld.rowKey(table));
    while (c.next()) {
      const db::NumberRead key = db::readNumber(c.value(0)), v = db::readNumber(c.value(1));
      if (v.kind != db::NumberRead::Kind::Number) continue;
      if (key.kind != db::NumberRead::Kind::Number || key.value != std::floor(key.value) || std::fabs(key.value) >= 9.0e15)
        throw std::runtime_error("El campo de liga " + id + " de la tabla " + table +
                                 " debe tener identificadores enteros (" + c.value(0).toText() + ").");
      values.emplace(static_cast<long long>(key.value), v.value);
    }
    gis::writeValues(W_ + "~$~" + r_.localitiesField + ".avl", values);
  }
  module("VctAssign", {collectionVector(loc), "~$~TtlPpl_Lcl.vct", "~$~" + r_.localitiesField + ".avl"});
  // The density's grid as its documentation gives it.
  auto grid = [&](int code) { return num(gis::rasterDocNumber(W_ + density, code)); };
  {
    std::ofstream wnd(W_ + "~$~WndPrm.txt", std::ios::binary | std::ios::trunc);
    wnd << grid(9) << "\r\n" << grid(10) << "\r\n" << grid(11) << "\r\n" << grid(12) << "\r\n";
    if (!wnd) throw std::runtime_error("No se pudo escribir " + W_ + "~$~WndPrm.txt.");
  }
  const int method = r_.distribution == Distribution::WeightedDistance ? 1 : 2;
  module("Interpol", {"1", "~$~TtlPpl_Lcl.vct", "~$~SrfInt.rst", "Population", std::to_string(method), "2", "N", "2",
                      "2", grid(4), grid(5), "w", "~$~WndPrm.txt"});
  const std::string out = base() + (method == 1 ? "_DstPnd.rst" : "_MdlGrv.rst");
  module("Disaggregate", {ids, W_ + density, "~$~SrfInt.rst", out});
  made.push_back(W_ + out);
  if (show) display(W_ + out, "Quant");
  return W_ + out;
}

void Run::idp(PieceSet& result) {
  ui::progress("Indicador de distribución de población", 0, 0);
  db::selectInto(d(), "TmpSmaPbl", "SELECT Sum(\"TmpPblTtl\".\"PblTtl\") AS \"SmaPbl\" FROM \"TmpPblTtl\"", {}, reals({"SmaPbl"}));
  db::selectInto(d(), "IncDstPbl",
                 "SELECT " + col("TmpPblTtl", link_) +
                     ", Round(Div(\"TmpPblTtl\".\"PblTtl\", \"TmpSmaPbl\".\"SmaPbl\") * 100, 5) AS \"IDP\" FROM "
                     "\"TmpPblTtl\", \"TmpSmaPbl\"",
                 {}, reals({"IDP"}));
  result.add("IncDstPbl", "IDP", link_);
  if (r_.items[IPZA]) return;
  ui::progress("Imagen de identificadores", 0, 0);
  populationSurface(identifierRaster(), true);
}

void Run::ipza(PieceSet& result, PieceSet& annex) {
  gis::Engine& e = gis::Engine::instance();
  ui::progress("Identificadores sobre la imagen de temperatura", 0, 0);
  const std::string vector = collectionVector(in_);
  const std::string vdc = vector.substr(0, vector.size() - 4) + ".vdc";
  std::string type = e.ReadVectorDocField(vdc, 36);
  if (type.empty()) type = "1";
  module("Initial", {"~$~IdnEnt.rst", type, "1", "0", "1", r_.temperature, "classes"});
  module("Polyras", {vector, "~$~IdnEnt.rst", "1"});
  const auto minimum = base::parseNumber(e.ReadVectorDocField(vdc, 13));
  const auto maximum = base::parseNumber(e.ReadVectorDocField(vdc, 14));
  if (!minimum || !maximum) throw std::runtime_error("El vector " + vector + " no documenta sus identificadores extremos.");
  const std::string M = num(std::floor(*maximum) + 1);
  module("Reclass", {"i", "~$~IdnEnt.rst", "~$~BoolMask.rst", "2", "0", "-99999", num(*minimum), "1", num(*minimum), M,
                     "-9999", "1"});

  // The population per cell: picked, or made on the temperature grid.
  std::string P;
  if (r_.items[IDP] || r_.createPopulation) {
    ui::progress("Imagen de población", 0, 0);
    P = populationSurface("~$~IdnEnt.rst", true);
  } else {
    P = r_.populationRaster;
  }

  ui::progress("Grado de humedad", 0, 0);
  const std::string B = base();
  std::string D;
  if (r_.dryness == Dryness::DeMartonne) {
    module("Scalar", {r_.temperature, "~$~tpr.rst", "1", "10"});
    module("Overlay", {"42", r_.precipitation, "~$~tpr.rst", "~$~MrtClc.rst"});
    module("Overlay", {"3", "~$~MrtClc.rst", "~$~BoolMask.rst", B + "_MrtClc.rst"});
    made.push_back(W_ + B + "_MrtClc.rst");
    module("Reclass", {"i", B + "_MrtClc.rst", "~$~MrtDry.rst", "2", "1", "-99", "20", "2", "20", "9999999", "-9999", "1"});
    module("Overlay", {"3", "~$~MrtDry.rst", "~$~BoolMask.rst", B + "_MrtDry.rst"});
    made.push_back(W_ + B + "_MrtDry.rst");
    D = B + "_MrtDry.rst";
    display(W_ + B + "_MrtClc.rst", "NDVI");
  } else {
    module("Overlay", {"42", r_.precipitation, r_.temperature, B + "_LngClc.rst"});
    made.push_back(W_ + B + "_LngClc.rst");
    module("Reclass", {"i", B + "_LngClc.rst", "~$~LngDry.rst", "2", "1", "-99", "40", "2", "40", "9999999", "-9999", "1"});
    module("Overlay", {"3", "~$~LngDry.rst", "~$~BoolMask.rst", B + "_LngDry.rst"});
    made.push_back(W_ + B + "_LngDry.rst");
    D = B + "_LngDry.rst";
    display(W_ + B + "_LngClc.rst", "NDVI");
  }
  display(W_ + D, "Qual");

  struct Pass {
    const char *c1, *c2, *value, *prefix, *share, *shareTable, *zone;
  };
  const Pass passes[2] = {{"1", "0", "PplDryZns", "~$~Dry", "IPZA", "IncPblZnsArd", "ZnsArd"},
                          {"0", "1", "PplHmdZns", "~$~Hmd", "%PplHmdZns", "~$~PplHmdZns", "ZnsHmd"}};
  for (const Pass& p : passes) {
    ui::progress(std::string("Población en zonas ") + (p.c1[0] == '1' ? "áridas" : "húmedas"), 0, 0);
    module("Reclass", {"i", D, "~$~DryRcl.rst", "2", "0", "0", "1", p.c1, "1", "2", p.c2, "2", "10", "-9999", "1"});
    module("Overlay", {"3", "~$~DryRcl.rst", "~$~IdnEnt.rst", "~$~DryOvr.rst"});
    const std::string T = p.prefix, V = p.value, Z = p.zone, PZ = std::string("Pbl") + p.zone;
    valuesTable(T + "01", V, extract("~$~DryOvr.rst", P, 3, "~$~DryPpl.avl"));
    db::selectInto(d(), T + "02", "SELECT " + quoteId(T + "01") + ".* FROM " + quoteId(T + "01") + " WHERE " + col(T + "01", "IdnEnt") + " <> 0");
    db::selectInto(d(), T + "03",
                   "SELECT " + col("TmpPblTtl", link_) + ", " + col(T + "02", V) + " FROM \"TmpPblTtl\" LEFT JOIN " +
                       quoteId(T + "02") + " ON " + col("TmpPblTtl", link_) + " = " + col(T + "02", "IdnEnt"));
    db::selectInto(d(), Z,
                   "SELECT " + col(T + "03", link_) + ", IIF(" + col(T + "03", V) + " IS NULL, 0, Round(" +
                       col(T + "03", V) + ", 0)) AS " + quoteId(PZ) + " FROM " + quoteId(T + "03"),
                   {}, reals({PZ}));
    db::selectInto(d(), p.shareTable,
                   "SELECT " + col("TmpPblTtl", link_) + ", Round(Div(" + col(Z, PZ) +
                       ", \"TmpPblTtl\".\"PblTtl\") * 100, 1) AS " + quoteId(p.share) + " FROM " + quoteId(Z) +
                       " INNER JOIN \"TmpPblTtl\" ON " + col(Z, link_) + " = " + col("TmpPblTtl", link_),
                   {}, reals({p.share}));
  }
  result.add("IncPblZnsArd", "IPZA", link_);
  annex.add("ZnsArd", "PblZnsArd", link_);
}

void Run::icdea(PieceSet& result) {
  ui::progress("Temperatura media de las entidades", 0, 0);
  std::string ids = "~$~IdnEnt.rst";
  if (!r_.items[IDP] && !r_.items[IPZA]) {
    module("Initial", {ids, "2", "1", "0", "1", r_.temperature, "classes"});
    module("Polyras", {collectionVector(in_), ids, "1"});
  }
  valuesTable("~$~Tpr", "~$~TprMdaAnl", extract(ids, r_.temperature, 4, "~$~AvrTpr.avl"));
  db::Database& o = d();
  db::selectInto(o, "Tpr",
                 "SELECT \"~$~Tpr\".\"IdnEnt\", Round(\"~$~Tpr\".\"~$~TprMdaAnl\", 1) AS \"TprMdaAnl\" FROM \"~$~Tpr\" "
                 "WHERE \"~$~Tpr\".\"IdnEnt\" <> 0", {},
                 reals({"TprMdaAnl"}));
  struct Class {
    const char *tag, *pop;
    int low, mid, high;
  };
  const Class classes[3] = {{"Rsd", "~$~PblClsRsd", 250, 300, 400},
                            {"Mda", "~$~PblClsMda", 195, 205, 230},
                            {"Plr", "~$~PblClsPlr", 100, 130, 185}};
  for (const Class& c : classes) {
    const std::string t = c.tag;
    db::selectInto(o, "~$~CnsCls" + t,
                   "SELECT \"Tpr\".\"IdnEnt\", CASE WHEN \"Tpr\".\"TprMdaAnl\" IS NULL THEN NULL WHEN "
                   "\"Tpr\".\"TprMdaAnl\" < 18 THEN " +
                       std::to_string(c.low) + " WHEN \"Tpr\".\"TprMdaAnl\" <= 22 THEN " + std::to_string(c.mid) + " ELSE " +
                       std::to_string(c.high) + " END AS " + quoteId("~$~Cns" + t) + " FROM \"Tpr\"",
                   {}, reals({"~$~Cns" + t}));
    const std::string out = "Cns" + t + "(L/día)";
    db::selectInto(o, "CnsTtl" + t,
                   "SELECT " + col("~$~CnsCls" + t, "IdnEnt") + ", " + col(c.pop, "~$~Cls" + t) + " * " + col("~$~CnsCls" + t, "~$~Cns" + t) +
                       " AS " + quoteId(out) + " FROM " + join(c.pop, "~$~CnsCls" + t, link_, "IdnEnt"),
                   {}, reals({out}));
  }
  db::selectInto(o, "IncCnsDmsEstAgu",
                 "SELECT \"CnsTtlRsd\".\"IdnEnt\", \"CnsTtlRsd\".\"CnsRsd(L/día)\" + \"CnsTtlMda\".\"CnsMda(L/día)\" + "
                 "\"CnsTtlPlr\".\"CnsPlr(L/día)\" AS \"ICDEA(L/día)\" FROM (\"CnsTtlRsd\" INNER JOIN \"CnsTtlMda\" ON "
                 "\"CnsTtlRsd\".\"IdnEnt\" = \"CnsTtlMda\".\"IdnEnt\") INNER JOIN \"CnsTtlPlr\" ON \"CnsTtlRsd\".\"IdnEnt\" = "
                 "\"CnsTtlPlr\".\"IdnEnt\"",
                 {}, reals({"ICDEA(L/día)"}));
  for (const Class& c : classes) {
    const std::string t = c.tag;
    db::selectInto(o, "CnsPrc" + t,
                   "SELECT \"IncCnsDmsEstAgu\".\"IdnEnt\", Round(Div(" + col("CnsTtl" + t, "Cns" + t + "(L/día)") +
                       " * 100, \"IncCnsDmsEstAgu\".\"ICDEA(L/día)\"), 1) AS " + quoteId("PcjCns" + t) +
                       " FROM \"IncCnsDmsEstAgu\" INNER JOIN " + quoteId("CnsTtl" + t) +
                       " ON \"IncCnsDmsEstAgu\".\"IdnEnt\" = " + col("CnsTtl" + t, "IdnEnt"),
                   {}, reals({"PcjCns" + t}));
  }
  db::selectInto(o, "~$~PblClsTtl",
                 "SELECT " + col("~$~PblClsMda", link_) + ", " + col("~$~PblClsPlr", "~$~ClsPlr") + " + " +
                     col("~$~PblClsMda", "~$~ClsMda") + " + " + col("~$~PblClsRsd", "~$~ClsRsd") +
                     " AS \"PblClsTtl\" FROM (" + join("~$~PblClsMda", "~$~PblClsPlr", link_, link_) +
                     ") INNER JOIN \"~$~PblClsRsd\" ON " + col("~$~PblClsPlr", link_) + " = " +
                     col("~$~PblClsRsd", link_),
                 {}, reals({"PblClsTtl"}));
  db::selectInto(o, "CnsHab",
                 "SELECT " + col("~$~PblClsTtl", link_) +
                     ", Div(\"IncCnsDmsEstAgu\".\"ICDEA(L/día)\", \"~$~PblClsTtl\".\"PblClsTtl\") AS \"ICDEA(L/día/Hab)\" "
                     "FROM " +
                     join("~$~PblClsTtl", "IncCnsDmsEstAgu", link_, "IdnEnt"),
                 {}, reals({"ICDEA(L/día/Hab)"}));
  result.add("IncCnsDmsEstAgu", "ICDEA(L/día)", "IdnEnt");
}

void Run::ieh(double factor, PieceSet& result) {
  ui::progress("Índice de estrés hídrico", 0, 0);
  db::selectInto(d(), "InxEstHrd",
                 "SELECT " + col("TmpPblTtl", link_) +
                     ", Round(Div(1000000, Div(\"~$~QTotal\".\"QTotal\" * ?1, \"TmpPblTtl\".\"PblTtl\")) / 100, 1) AS "
                     "\"IEH\" FROM " +
                     join("TmpPblTtl", "~$~QTotal", link_, link_),
                 {factor}, reals({"IEH"}));
  result.add("InxEstHrd", "IEH", link_);
}

// One rate table of a census pair (the same table for both censuses: no join).
void Run::rateTables(bool geometric, const std::string& t1, const std::string& f1, const std::string& t2,
                     const std::string& f2, const std::string& out, const std::string& field) {
  const std::string p1 = col(t1, f1), p2 = col(t2, f2);
  const std::string from = t1 == t2 ? quoteId(t1) : join(t1, t2, link_, link_);
  const std::string t = std::to_string(r_.yearsBetween);
  const std::string value =
      geometric ? "CASE WHEN " + p1 + " = 0 OR " + p1 + " IS NULL THEN NULL ELSE Round((Pow(Div(" + p2 + ", " + p1 +
                      "), 1.0 / " + t + ") - 1) * 100, 1) END"
                : "CASE WHEN " + p1 + " = 0 OR " + p1 + " IS NULL OR " + p2 + " = 0 OR " + p2 +
                      " IS NULL THEN NULL ELSE Round((1.0 / " + t + ") * Log(Div(" + p2 + ", " + p1 + ")) * 100, 1) END";
  db::selectInto(d(), out, "SELECT " + col(t1, link_) + ", " + value + " AS " + quoteId(field) + " FROM " + from, {},
                 reals({field}));
}

// [~$~PblCnj]: every census of the entities present in all of them, as reals.
void Run::censusJoin() {
  if (joined_) return;
  joined_ = true;
  const int n = int(r_.censuses.size());
  std::string cols = col(censusTable(0), link_), from;
  for (int i = 0; i < n; ++i) cols += ", " + col(censusTable(i), censusField(i));
  from = std::string(std::size_t(n - 1), '(') + quoteId(censusTable(0));
  for (int i = 0; i + 1 < n; ++i)
    from += " INNER JOIN " + quoteId(censusTable(i + 1)) + " ON " + col(censusTable(i), link_) + " = " +
            col(censusTable(i + 1), link_) + ")";
  std::vector<db::ColumnDef> types;
  for (int i = 0; i < n; ++i) types.push_back({censusField(i), "Double"});
  db::selectInto(d(), "~$~PblCnj", "SELECT " + cols + " FROM " + from, {}, types);
}

// The four correlations per entity (year or ln year against P or ln P) and the coefficients of the
// four curves, into [~$~Fit]: link, rLnl, rExp, rLgr, rPtn, and A, B of each curve.
void Run::correlations() {
  censusJoin();
  const int n = int(r_.censuses.size());
  std::vector<double> years, lnYears;
  for (int i = 0; i < n; ++i) {
    years.push_back(year(i));
    lnYears.push_back(std::log(double(year(i))));
  }
  db::Database& o = d();
  const std::string linkType = o.columns("~$~PblCnj")[0].declaredType;
  std::vector<db::ColumnDef> defs{{link_, linkType.empty() ? "Double" : linkType}};
  for (const char* c : {"rLnl", "rExp", "rLgr", "rPtn", "ALnl", "BLnl", "AExp", "BExp", "ALgr", "BLgr", "APtn", "BPtn"})
    defs.push_back({c, "Double"});
  db::createTable(o, "~$~Fit", defs);
  std::vector<std::pair<db::Value, std::vector<std::optional<double>>>> rows;
  {
    db::Cursor c = o.query("SELECT * FROM \"~$~PblCnj\"");
    while (c.next()) {
      std::vector<std::optional<double>> p;
      for (int i = 0; i < n; ++i) p.push_back(c.value(i + 1).number());
      rows.emplace_back(c.value(0), std::move(p));
    }
  }
  // Least squares of y on x: B = (nΣxy − ΣxΣy) / (nΣx² − (Σx)²), A = (Σy − BΣx) / n.
  auto fit = [&](const std::vector<double>& x, const std::vector<double>& y, double& a, double& b) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int i = 0; i < n; ++i) {
      sx += x[std::size_t(i)];
      sy += y[std::size_t(i)];
      sxx += x[std::size_t(i)] * x[std::size_t(i)];
      sxy += x[std::size_t(i)] * y[std::size_t(i)];
    }
    b = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    a = (sy - b * sx) / n;
  };
  const std::string insert = "INSERT INTO \"~$~Fit\" VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)";
  auto opt = [](std::optional<double> v) { return v && std::isfinite(*v) ? db::Value(*v) : db::Value(); };
  for (const auto& [key, p] : rows) {
    db::Params v{key};
    const bool all = std::all_of(p.begin(), p.end(), [](const auto& x) { return x.has_value(); });
    std::vector<double> P, lnP;
    bool logs = all;
    if (all)
      for (const auto& x : p) {
        P.push_back(*x);
        if (*x > 0)
          lnP.push_back(std::log(*x));
        else
          logs = false;
      }
    // A sum of P or of ln P of 0 gives no correlation, as a constant series does.
    auto sumIsZero = [](const std::vector<double>& y) {
      double s = 0, s2 = 0;
      for (double x : y) s += x, s2 += x * x;
      return s == 0 || s2 == 0;
    };
    const bool linear = all && !sumIsZero(P);
    logs = logs && !sumIsZero(lnP);
    const auto rLnl = linear ? pearson(years, P) : std::nullopt;
    const auto rExp = logs ? pearson(years, lnP) : std::nullopt;
    const auto rLgr = linear ? pearson(lnYears, P) : std::nullopt;
    const auto rPtn = logs ? pearson(lnYears, lnP) : std::nullopt;
    for (const auto& r : {rLnl, rExp, rLgr, rPtn}) v.push_back(opt(r));
    double a = 0, b = 0;
    auto put = [&](bool ok, const std::vector<double>& x, const std::vector<double>& y, bool expA) {
      if (!ok) {
        v.resize(v.size() + 2);
        return;
      }
      fit(x, y, a, b);
      v.push_back(opt(expA ? std::exp(a) : a));
      v.push_back(opt(b));
    };
    put(linear, years, P, false);
    put(logs, years, lnP, true);
    put(linear, lnYears, P, false);
    put(logs, lnYears, lnP, true);
    o.exec(insert, v);
  }
}

void Run::icp(PieceSet& resultSet) {
  const int n = int(r_.censuses.size());
  db::Database& o = d();
  auto pairField = [&](const char* prefix, int k) {
    return std::string(prefix) + " " + std::to_string(year(k)) + "-" + std::to_string(year(k + 1));
  };
  // A census without a value for an entity (an empty cell) leaves empty what needs it: say which.
  for (int i = 0; i < n; ++i) {
    std::vector<std::string> ids;
    long long count = 0;
    db::Cursor c = o.query("SELECT " + col(censusTable(i), link_) + " FROM " + quoteId(censusTable(i)) + " WHERE " +
                           col(censusTable(i), censusField(i)) + " IS NULL ORDER BY 1");
    while (c.next())
      if (count++ < static_cast<long long>(kListed)) ids.push_back(c.value(0).toText());
    if (count == 0) continue;
    std::string list;
    for (const std::string& id : ids) list += (list.empty() ? "" : ", ") + id;
    if (count > static_cast<long long>(ids.size()))
      list += " y " + std::to_string(count - static_cast<long long>(ids.size())) + " más";
    const RowSource& s = r_.censuses[std::size_t(i)];
    result.emptyCensuses.push_back("El campo " + s.field + " de la tabla " + s.table + " (censo de " +
                                   std::to_string(year(i)) + ") está vacío en " +
                                   (count == 1 ? "el registro " : "los registros ") + link_ + " " + list +
                                   ": las tasas de crecimiento y las proyecciones que usan ese censo quedan vacías " +
                                   (count == 1 ? "para esa entidad." : "para esas entidades."));
  }
  std::string table, field;
  if (r_.rate != RateMethod::AutoAdjust) {
    const bool g = r_.rate == RateMethod::Geometric;
    for (int k = 0; k + 1 < n; ++k) {
      ui::progress("Tasa de crecimiento " + pairField("", k), k + 1, n - 1);
      rateTables(g, censusTable(k), censusField(k), censusTable(k + 1), censusField(k + 1),
                 "IncCrcPbl" + std::to_string(k), pairField(g ? "ICPgmt" : "ICPexp", k));
    }
    table = "IncCrcPbl" + std::to_string(n - 2);
    field = pairField(r_.rate == RateMethod::Geometric ? "ICPgmt" : "ICPexp", n - 2);
  } else {
    ui::progress("Correlación de los censos", 0, 0);
    correlations();
    db::selectInto(o, "~$~CnsExp",
                   "SELECT \"~$~PblCnj\".* FROM " + join("~$~PblCnj", "~$~Fit", link_, link_) +
                       " WHERE \"~$~Fit\".\"rExp\" >= ?1",
                   {r_.coefficient});
    db::selectInto(o, "~$~CnsGmt",
                   "SELECT \"~$~PblCnj\".* FROM " + join("~$~PblCnj", "~$~Fit", link_, link_) +
                       " WHERE \"~$~Fit\".\"rExp\" < ?1 OR \"~$~Fit\".\"rExp\" IS NULL",
                   {r_.coefficient});
    for (int k = 0; k + 1 < n; ++k) {
      ui::progress("Tasa de crecimiento " + pairField("", k), k + 1, n - 1);
      const std::string K = std::to_string(k), F = pairField("ICP", k);
      rateTables(true, "~$~CnsGmt", censusField(k), "~$~CnsGmt", censusField(k + 1), "~$~CrcGmtPbl" + K, F);
      rateTables(false, "~$~CnsExp", censusField(k), "~$~CnsExp", censusField(k + 1), "~$~CrcExpPbl" + K, F);
      const std::string atj = pairField("ICPatj", k);
      db::selectInto(o, "~$~ICPatj" + K,
                     "SELECT " + col("u", link_) + ", " + col("u", F) + " AS " + quoteId(atj) + ", " +
                         col("u", "RteTpe") + " FROM (SELECT " + quoteId("~$~CrcExpPbl" + K) + ".*, 'Exp' AS \"RteTpe\" FROM " +
                         quoteId("~$~CrcExpPbl" + K) + " UNION ALL SELECT " + quoteId("~$~CrcGmtPbl" + K) + ".*, 'Gmt' FROM " +
                         quoteId("~$~CrcGmtPbl" + K) + ") AS \"u\" ORDER BY " + col("u", link_) + " ASC",
                     {}, {{atj, "Double"}, {"RteTpe", "TEXT (3)"}});
    }
    table = "~$~ICPatj" + std::to_string(n - 2);
    field = pairField("ICPatj", n - 2);
  }
  if (r_.project) projections();
  result.icpField = field;
  resultSet.add(table, field, link_);
}

// Removes the rasters a failed run made under the output's name.
struct MadeFiles {
  std::vector<std::string>* files;
  bool keep = false;
  ~MadeFiles() {
    if (keep) return;
    for (const std::string& f : *files) {
      std::error_code ec;
      fs::remove(f, ec);
      fs::remove(f.substr(0, f.size() - 2) + "dc", ec);
    }
  }
};

}  // namespace detail

using detail::Copy;
using detail::MadeFiles;
using detail::Run;

std::string demographyClosingMessage(const DemographyResult& result) {
  std::string message;
  for (const std::string& s : result.emptyCensuses) message += (message.empty() ? "" : "\n") + s;
  if (result.overflowEntities.empty()) return message;
  std::string ids;
  for (std::size_t i = 0; i < result.overflowEntities.size(); ++i) ids += (i ? ", " : "") + result.overflowEntities[i];
  return message + (message.empty() ? "" : "\n") + "La proyección de " + std::to_string(result.overflowEntities.size()) +
         " entidad(es) sale del rango de los números reales y queda vacía: " + ids + ".";
}

DemographyResult runDemography(const DemographyRequest& r) {
  if (std::string p = demographyProblem(r); !p.empty()) throw std::runtime_error(p);
  InputCollection in;
  ReadInputCollection(r.collection, in);
  OutputBuild out(outputFiles(withVlxExtension(r.output)));
  Run run(r, in, out);
  MadeFiles made{&run.made};
  const DemographicItems& c = r.items;

  std::vector<Copy> copies;
  auto row = [&](DemographicRole role) { return r.rows.at(role); };
  if (hasPopulationItems(c)) copies.push_back({row(DemographicRole::Population), "TmpPblTtl", "PblTtl"});
  if (c[ICDEA]) {
    copies.push_back({row(DemographicRole::PopularClass), "~$~PblClsPlr", "~$~ClsPlr"});
    copies.push_back({row(DemographicRole::MiddleClass), "~$~PblClsMda", "~$~ClsMda"});
    copies.push_back({row(DemographicRole::ResidentialClass), "~$~PblClsRsd", "~$~ClsRsd"});
  }
  if (c[ICP])
    for (std::size_t i = 0; i < r.censuses.size(); ++i) {
      const std::string y = std::to_string(r.firstYear + int(i) * r.yearsBetween);
      copies.push_back({r.censuses[i], "~$~PblTtl" + y, "Pbl" + y});
    }
  if (c[IEH]) copies.push_back({row(DemographicRole::AvailableWater), "~$~QTotal", "QTotal"});

  int step = 0;
  const int steps = int(copies.size()) + 1;
  {
    run.copies(copies, step, steps);
    db::Database& d = out.database();
    db::Transaction tx = d.transaction();
    PieceSet result, annex;
    if (c[IDP]) run.idp(result);
    if (c[IPZA]) run.ipza(result, annex);
    if (c[ICDEA]) run.icdea(result);
    if (c[ICP]) run.icp(result);
    if (c[IEH]) run.ieh(waterUnitFactor(r.unit), result);
    ui::progress("Tablas de resultados", 0, 0);
    db::selectInto(d, "CrcDmgAgu", result.select());
    db::selectInto(d, "Anexo", annex.select());
    for (const std::string& t : d.tablesWithPrefix("~$~")) db::dropTable(d, t);
    tx.commit();
  }
  ui::progress("Escritura de la colección", 0, 0);
  out.commit(in.vectorFile, "CrcDmgAgu", "IdnEnt");
  gisattr::CreateAdcVlx(out.files().vlx);
  made.keep = true;
  DemographyResult result = run.result;

  if (r.display) {
    const OutputFiles& f = out.files();
    const std::string fields[5] = {"idp", "ipza", "ICDEA(L/día)", result.icpField, "ieh"};
    for (int i = 0; i < 5; ++i) {
      if (!c[std::size_t(i)]) continue;
      const std::string field = f.base + "." + fields[i];
      gis::Engine::instance().DisplayFile(f.folder + field, "PolyUnipolarWblue", 1, 1, 0, 0, 0, -1, field);
    }
  }
  return result;
}

}  // namespace waterpop
