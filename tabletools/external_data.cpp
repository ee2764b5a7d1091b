#include "tabletools/external_data.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <filesystem>
#include <stdexcept>

#include "gisattr/agreement.hpp"
#include "gisattr/field_numbers.hpp"
#include "gisattr/gisattr.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/db/ddl.hpp"
#include "platform/db/sources/table_source.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/grid_frame.hpp"
#include "platform/gis/refsys.hpp"
#include "platform/gis/values.hpp"
#include "platform/gis/vxp.hpp"
#include "platform/ui/ui.hpp"
#include "tabletools/extent_grid.hpp"
#include "tabletools/spatial_key.hpp"

namespace tabletools {

namespace {

const char* kSptLnk = "SptLnk";

std::string q(const std::string& id) { return db::quoteId(id); }

using gis::engine;

void run(const std::string& module, const std::string& line, const std::string& title = {}) {
  engine().RunModule(module, line, -1, title, title);
}

bool fileExists(const std::string& path) { return base::resolveExisting(path).has_value(); }

std::string folderOf(const std::string& path) {
  const std::string n = base::normalizeSeparators(path);
  const size_t slash = n.find_last_of('/');
  return slash == std::string::npos ? std::string() : n.substr(0, slash + 1);
}

std::string bareOf(const std::string& path) {
  const std::string n = base::normalizeSeparators(path);
  const size_t slash = n.find_last_of('/');
  std::string name = slash == std::string::npos ? n : n.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string extOf(const std::string& path) {
  const std::string n = base::normalizeSeparators(path);
  const size_t slash = n.find_last_of('/');
  const size_t dot = n.find_last_of('.');
  return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? std::string() : n.substr(dot);
}

const db::ColumnInfo& columnOf(const std::vector<db::ColumnInfo>& columns, const std::string& table,
                               const std::string& name) {
  for (const auto& c : columns)
    if (db::equalsNoCase(c.name, name)) return c;
  throw std::runtime_error("La tabla " + table + " no tiene el campo " + name + ".");
}

bool isNumericWord(const std::string& typeWord) { return typeWord == "integer" || typeWord == "real"; }

bool isEmptyText(const std::string& v) { return v == kEmptyValue || v == "Null"; }

// The value levels of a parameter: its levels up to a fields level.
std::vector<const PrmLevel*> valueLevels(const PrmParameter& p) {
  std::vector<const PrmLevel*> out;
  for (const auto& l : p.levels) {
    if (l.field == kFieldsLevel || l.field.empty()) break;
    out.push_back(&l);
  }
  return out;
}

db::Value boundNumber(const std::string& text, const std::string& what) {
  if (std::string p = base::typedProblem(text); !p.empty())
    throw std::runtime_error("El valor \"" + text + "\"" + (what.empty() ? "" : " " + what) + " " + p);
  std::optional<double> v = base::parseNumber(text);
  if (!v) throw std::runtime_error("El valor \"" + text + "\" no es un número " + what + ".");
  if (std::optional<long long> whole = base::parseWhole(text)) return db::Value(*whole);
  return db::Value(*v);
}

}  // namespace

const char* aggregateFunction(Aggregate a) {
  switch (a) {
    case Aggregate::Count: return "Count";
    case Aggregate::Sum: return "Sum";
    case Aggregate::Avg: return "Avg";
    case Aggregate::Min: return "Min";
    case Aggregate::Max: return "Max";
  }
  return "Count";
}

SqlPiece& SqlPiece::operator+=(const SqlPiece& other) {
  sql += other.sql;
  params.insert(params.end(), other.params.begin(), other.params.end());
  return *this;
}

std::string ParameterKey::describe() const {
  std::string out;
  for (const auto& f : fields) out += (out.empty() ? "" : ", ") + f;
  return out;
}

ParameterKey parameterKey(db::Database& input, const std::string& table, const PrmParameter& parameter) {
  ParameterKey key;
  const std::vector<db::ColumnInfo> columns = input.columns(table);
  for (const PrmLevel* l : valueLevels(parameter)) key.fields.push_back(columnOf(columns, table, l->field).name);
  if (key.fields.empty()) return key;
  if (key.fields.size() == 1) {
    key.sql = q(key.fields[0]);
    key.text = !isNumericWord(columnOf(columns, table, key.fields[0]).typeWord);
    return key;
  }
  // Several levels compare as their values joined by "_", the text the value listing shows.
  key.sql = "(Cat(";
  for (size_t i = 0; i < key.fields.size(); ++i) key.sql += (i ? ", '_', " : "") + q(key.fields[i]);
  key.sql += ") COLLATE NOCASE)";
  key.text = true;
  return key;
}

SqlPiece keyIn(const ParameterKey& key, const std::vector<std::string>& values) {
  SqlPiece piece;
  if (values.empty() || key.sql.empty()) return piece;
  piece.sql = key.sql + " IN (";
  for (size_t i = 0; i < values.size(); ++i) {
    piece.sql += i ? ", ?" : "?";
    if (key.text) piece.params.emplace_back(values[i]);
    else piece.params.push_back(boundNumber(values[i], "del campo " + key.describe()));
  }
  piece.sql += ")";
  return piece;
}

std::vector<std::string> restrictingValues(const PrmParameter& parameter) {
  std::vector<const PrmLevel*> levels = valueLevels(parameter);
  if (levels.empty()) return {};
  const PrmLevel& last = *levels.back();
  std::vector<std::string> out = last.entries;
  if (&last == &parameter.levels.back())
    for (const auto& c : last.classes) out.insert(out.end(), c.members.begin(), c.members.end());
  return out;
}

SqlPiece recordCondition(db::Database& input, const std::string& table, const std::vector<PrmParameter>& tree,
                         bool spatialOnly) {
  SqlPiece out;
  for (size_t i = 0; i < tree.size(); ++i) {
    if (int(i) == TPrmNde::kTables || (spatialOnly && int(i) != TPrmNde::kSpace)) continue;
    const PrmParameter& p = tree[i];
    if (p.mode.rfind(kModeValues, 0) != 0 || p.levels.empty() || p.levels[0].field == kFieldsLevel) continue;
    SqlPiece in = keyIn(parameterKey(input, table, p), restrictingValues(p));
    if (in.sql.empty()) continue;
    out.sql += out.sql.empty() ? " WHERE (" : " AND (";
    out += in;
    out.sql += ")";
  }
  return out;
}

void checkDataNames(const std::vector<std::string>& names, const std::vector<std::string>& reserved,
                    const std::string& what) {
  std::set<std::string> seen;
  for (const auto& r : reserved) seen.insert(db::foldCase(r));
  for (const auto& n : names) {
    try {
      db::checkNewName(n);
    } catch (const db::Error& e) {
      throw std::runtime_error("El valor \"" + n + "\" no puede ser nombre de " + what + ": " + e.what());
    }
    if (n.rfind("~$~", 0) == 0)
      throw std::runtime_error("El valor \"" + n + "\" no puede ser nombre de " + what +
                               ": los nombres que empiezan por \"~$~\" son de tablas de trabajo.");
    if (!seen.insert(db::foldCase(n)).second)
      throw std::runtime_error("El valor \"" + n + "\" daría dos veces el mismo nombre de " + what + ".");
  }
}

std::vector<OutputTable> outputTables(const PrmParameter& tables) {
  if (tables.levels.empty()) throw std::runtime_error("Hay que seleccionar campos para el parámetro \"" + tables.caption + "\".");
  const PrmLevel& last = tables.levels.back();
  if (last.field == kFieldsLevel)
    throw std::runtime_error("Las tablas por campos (\"campos\" en el parámetro \"" + tables.caption +
                             "\") no están disponibles: elija valores para ese parámetro.");
  std::vector<OutputTable> out;
  for (const auto& v : last.entries) out.push_back({v, {v}});
  for (const auto& c : last.classes) out.push_back({c.name, c.members});
  if (out.empty())
    throw std::runtime_error("El parámetro \"" + tables.caption + "\" no tiene valores ni clases que den tablas.");
  std::vector<std::string> names;
  for (const auto& t : out) names.push_back(t.name);
  checkDataNames(names, {}, "tabla");
  return out;
}

SqlPiece specialValueChain(const std::string& field, bool numeric, const std::vector<SpecialPair>& pairs,
                           bool asNumber, db::Convention convention) {
  const std::string value = asNumber ? gisattr::FieldConventions{{{field, convention}}}.num(field) : q(field);
  SqlPiece chain{value, {}};
  for (const auto& p : pairs) {
    if (p.output == kRemoveRow) continue;
    SqlPiece test;
    if (isEmptyText(p.input)) {
      test.sql = value + " IS NULL";
    } else if (numeric) {
      std::optional<double> v = base::parseNumber(p.input);
      if (!v) continue;  // a text code never equals a number
      test.sql = value + " = ?";
      test.params.push_back(boundNumber(p.input, ""));
    } else {
      test.sql = q(field) + " = ?";
      test.params.emplace_back(p.input);
    }
    SqlPiece out;
    if (isEmptyText(p.output)) {
      out.sql = "NULL";
    } else {
      out.sql = "?";
      if (numeric) out.params.push_back(boundNumber(p.output, "para el campo " + field));
      else out.params.emplace_back(p.output);
    }
    SqlPiece next{"IIf(", {}};
    next += test;
    next.sql += ", ";
    next += out;
    next.sql += ", ";
    next += chain;
    next.sql += ")";
    chain = std::move(next);
  }
  return chain;
}

std::string extentUnitsProblem(const SpatialEntities& spatial) {
  if (spatial.extraction != Extraction::Intersect && spatial.extraction != Extraction::Clip) return {};
  gis::Engine& gis = engine();
  std::string E = spatial.extentFile;
  const bool raster = base::lowerCase(extOf(E)) == ".rst" || base::lowerCase(extOf(E)) == ".rdc";
  if (raster) E = folderOf(E) + bareOf(E) + ".rst";
  std::string extRef;
  try {
    extRef = raster ? gis.ReadRasterDocField(E, 6) : gis.ReadVectorDocField(E, 6);
  } catch (const std::exception&) {
    return {};  // the run says what it cannot read
  }
  const std::string& outRef = spatial.outputRefSystem;
  const bool same = db::equalsNoCase(outRef, extRef);
  // A raster in the results' system is marked on its own grid (extentGrid).
  if (raster && same) return {};
  const gisattr::Layer extent{"la extensión", E};
  const std::string consequence = "la extracción marca la extensión en una rejilla de celdas sobre el terreno";
  // A system to suggest: the UTM zone of an extent in degrees, or the extent's own when it is one
  // of ground lengths.
  std::string suggested = gisattr::utmZoneOf(extent);
  if (suggested.empty() && !same && gisattr::groundUnitsProblem(extent, "-").empty())
    suggested = gis::canonicalRefName(base::normalizeSeparators(extRef));
  const std::string remedy = "Elija un sistema de salida en metros" +
                             (suggested.empty() ? std::string() : " (\"" + suggested + "\", por ejemplo)") +
                             ", o una extensión raster en el sistema de salida.";
  if (same) return gisattr::groundUnitsProblem(extent, consequence, remedy);
  // Otherwise the extent is projected into the results' system first, and takes its units.
  gis::Frame projected;
  try {
    const gis::Settings& settings = gis.settings();
    gis::RefSearch where;
    where.georefFolder = settings.georefFolder;
    where.workingFolder = settings.workingFolder;
    for (const auto& r : settings.resourceFolders) where.resourceFolders.emplace_back(r);
    const gis::RefSystem system = gis::resolveRefSystem(base::normalizeSeparators(outRef), where);
    if (system.isPlane()) return {};
    projected.refSystem = gis::canonicalRefName(base::normalizeSeparators(outRef));
    projected.refUnits = system.units;
  } catch (const std::exception&) {
    return {};  // the projection says what it cannot find
  }
  return gisattr::groundUnitsProblem({"la extensión " + E + " proyectada al sistema de salida", "", projected},
                                     consequence, remedy);
}

SpatialPlan planSpatialEntities(const SpatialEntities& spatial, const std::string& database) {
  SpatialPlan plan;
  if (spatial.collection) {
    std::string vlx = spatial.file, folder, bare, ext = ".vlx";
    if (!gisattr::PthFNmExt(vlx, folder, bare, ext))
      throw std::runtime_error("No se encuentra el archivo " + spatial.file + ".");
    std::string vct, dbName, table, link;
    gisattr::ReadVlx(vlx, vct, dbName, table, link);
    std::string v = vct, vf, vb, ve = ".vct";
    if (!gisattr::PthFNmExt(v, vf, vb, ve) && !fileExists(v = folder + vb + ".vct"))
      throw std::runtime_error("No se encuentra el vector " + vct + " de la colección " + vlx + ".");
    std::string d = dbName, df, dbb, de = ".mdb";
    if (!gisattr::PthFNmExt(d, df, dbb, de) && !fileExists(d = folder + dbb + ".mdb"))
      throw std::runtime_error("No se encuentra la base de datos " + dbName + " de la colección " + vlx + ".");
    plan.vector = v;
    plan.collectionDatabase = d;
    plan.collectionTable = table;
    plan.collectionLink = link;
    plan.link = link;
  } else {
    std::string v = spatial.file, vf, vb, ve = ".vct";
    if (!gisattr::PthFNmExt(v, vf, vb, ve)) throw std::runtime_error("No se encuentra el vector " + spatial.file + ".");
    plan.vector = v;
  }
  plan.refSystem = engine().ReadVectorDocField(plan.vector, 6);
  if (spatial.extraction == Extraction::None && db::equalsNoCase(spatial.outputRefSystem, plan.refSystem)) {
    plan.outputVector = plan.vector;
  } else {
    plan.outputVector = folderOf(database) + bareOf(database) + ".vct";
    plan.newOutputVector = true;
  }
  plan.workVector = plan.newOutputVector ? folderOf(database) + "~$~" + bareOf(database) + ".vct" : plan.outputVector;
  return plan;
}

void runSpatialSteps(const SpatialEntities& spatial, SpatialPlan& plan, const std::string& W) {
  gis::Engine& gis = engine();
  const std::string& outRef = spatial.outputRefSystem;
  std::string V = plan.vector;
  if (gis.ReadVectorDocField(V, 36) == "2") {
    ui::progress("Identificadores enteros del vector");
    run("Convert", "2*" + V + "*" + W + "~$~InpInt.vct*1*2*2");
    V = W + "~$~InpInt.vct";
  }
  if (!db::equalsNoCase(outRef, plan.refSystem)) {
    ui::progress("Proyección del vector a " + outRef);
    const std::string target = spatial.extraction != Extraction::None ? W + "~$~InpPrj.vct" : plan.workVector;
    run("Project", "2*" + V + "*" + plan.refSystem + "*" + target + "*" + outRef);
    V = target;
  }
  if (spatial.extraction == Extraction::Intersect || spatial.extraction == Extraction::Clip) {
    ui::progress("Extracción espacial");
    std::string E = spatial.extentFile;
    bool raster = base::lowerCase(extOf(E)) == ".rst" || base::lowerCase(extOf(E)) == ".rdc";
    if (raster) E = folderOf(E) + bareOf(E) + ".rst";
    const std::string extRef = raster ? gis.ReadRasterDocField(E, 6) : gis.ReadVectorDocField(E, 6);
    if (raster) {
      if (gis.ReadRasterDocField(E, 3) == "1") {
        run("Convert", "1*" + E + "*" + W + "~$~ExtInt.rst*1*2*2");
        E = W + "~$~ExtInt.rst";
      }
      if (!db::equalsNoCase(outRef, extRef)) {
        run("Polyvec", E + "*1*" + W + "~$~Ext.vct*Y*0");
        E = W + "~$~Ext.vct";
        raster = false;
      }
    }
    if (!raster) {
      if (gis.ReadVectorDocField(E, 36) == "2") {
        run("Convert", "2*" + E + "*" + W + "~$~ExtInt.vct*1*2*2");
        E = W + "~$~ExtInt.vct";
      }
      if (!db::equalsNoCase(outRef, extRef)) {
        run("Project", "2*" + E + "*" + extRef + "*" + W + "~$~ExtPrj.vct*" + outRef);
        E = W + "~$~ExtPrj.vct";
      }
    }
    const gis::GridFrame grid = extentGrid(folderOf(E) + bareOf(E), extOf(E));
    const std::string frame = std::to_string(grid.cols) + "*" + std::to_string(grid.rows) + "*" +
                              gis.GetGeorefFolder() + grid.refSystem + "*" + grid.refUnits + "*" +
                              base::formatGeneral(grid.minX) + "*" + base::formatGeneral(grid.maxX) + "*" +
                              base::formatGeneral(grid.minY) + "*" + base::formatGeneral(grid.maxY) + "*1*undefined";
    std::string R = E;
    if (!raster) {
      R = W + "~$~Ext.rst";
      run("Initial", R + "*1*1*0*2*" + frame);
      run("Polyras", E + "*" + R + "*1");
    }
    const double n = db::jetRound(gis::rasterDocNumber(R, 14) + 10, 0);
    run("Reclass", "I*" + R + "*" + W + "~$~ExtLmt.rst*2*1*1*" + base::formatGeneral(n) + "*-9999*1");
    run("Initial", W + "~$~Inp.rst*1*1*0*2*" + frame);
    const std::string masked = W + "~$~InpLmt.rst";
    if (gis.ReadVectorDocField(V, 37) == "1") {
      // Points keep the cells that fall inside the extent, for "Cortar" as for "Intersectar".
      run("Pointras", V + "*" + W + "~$~Inp.rst*1");
      run("Overlay", "3*" + W + "~$~ExtLmt.rst*" + W + "~$~Inp.rst*" + masked);
      run("Pointvec", masked + "*" + plan.workVector);
    } else {
      run("Polyras", V + "*" + W + "~$~Inp.rst*1");
      run("Overlay", "3*" + W + "~$~ExtLmt.rst*" + W + "~$~Inp.rst*" + masked);
      run("Extract", masked + "*" + masked + "*1*1*" + W + "~$~InpExtLmt.avl");
      run("VctAssign", V + "*" + plan.workVector + "*" + W + "~$~InpExtLmt.avl");
    }
  }
  plan.vector = V;
}

void runTabularExtraction(db::Database& input, const std::string& table, const std::string& keySql,
                          const SqlPiece& condition, const SpatialPlan& plan, const std::string& W) {
  ui::progress("Extracción tabular");
  std::map<long long, double> ids;
  db::Cursor c = input.query("SELECT DISTINCT " + keySql + " FROM " + q(table) + condition.sql, condition.params);
  while (c.next()) {
    const db::Value v = c.value(0);
    if (v.isNull()) continue;
    std::optional<double> x = v.number();
    if (!x || *x != std::floor(*x))
      throw std::runtime_error("La clave espacial " + v.toText() + " no es un número entero.");
    ids[(long long)*x] = *x;
  }
  gis::writeValues(W + "~$~Id2.avl", ids);
  run("VctAssign", plan.vector + "*" + plan.workVector + "*~$~Id2.avl", "Tabular extraction");
}

std::vector<long long> outputVectorIds(const SpatialPlan& plan, const std::string& W) {
  run("Convert", plan.workVector + "*tmpVctLnk.vxp*V*1*1*2");
  const gis::VxpLayer layer = gis::readVxp(W + "tmpVctLnk.vxp");
  // A polygon stored in several parts is one feature per part, all with its identifier: one
  // entity each, in the order of first appearance.
  std::vector<long long> ids;
  std::set<long long> seen;
  ids.reserve(layer.features.size());
  for (const auto& f : layer.features)
    if (seen.insert(std::llround(f.id)).second) ids.push_back(std::llround(f.id));
  return ids;
}

void commitOutputVector(const SpatialPlan& plan) {
  if (!plan.newOutputVector) return;
  const std::string work = folderOf(plan.workVector) + bareOf(plan.workVector);
  const std::string out = folderOf(plan.outputVector) + bareOf(plan.outputVector);
  base::commitFiles({{work + ".vct", out + ".vct"}, {work + ".vdc", out + ".vdc"}});
}

std::string externalOutputDatabase(const std::string& W, const std::string& outputName,
                                   const std::string& chosenDatabase) {
  if (!chosenDatabase.empty() && bareOf(chosenDatabase) == outputName) return chosenDatabase;
  return W + outputName + ".mdb";
}

namespace {

// The columns of the fields parameter: how each record gives its field columns, and how each
// output column aggregates them.
struct FieldColumns {
  std::vector<std::string> selectItems;  // over the input table, special values applied or not
  std::vector<db::Params> selectParams;
  std::vector<db::ColumnDef> computed;   // types of the computed items
  std::vector<std::string> workColumns;  // the field columns of the working tables
  std::vector<std::string> names;        // output columns: values, then classes
  std::vector<SqlPiece> aggregates;      // one per output column, over the reduced working table
  std::vector<std::string> numbers;      // fields of the input table the run reads as numbers
};

bool isTextAggregateRefused(Aggregate a) { return a == Aggregate::Sum || a == Aggregate::Avg; }

// `conventions`: those the check of the fields read as numbers settled (none before the check).
FieldColumns fieldColumns(db::Database& input, const ExternalDataRequest& rq, const ParameterKey& fk,
                          const gisattr::FieldConventions& conventions = {}) {
  const PrmParameter& fields = rq.tree[size_t(TPrmNde::kFields)];
  FieldColumns out;
  const char* A = aggregateFunction(rq.valueAggregate);
  const char* G = aggregateFunction(rq.classAggregate);
  const PrmLevel& last = fields.levels.back();
  if (fields.mode == kModeValues) {
    const std::string work = "Fld" + fk.fields.back();
    out.selectItems.push_back(fk.sql + " AS " + q(work));
    out.selectParams.push_back({});
    if (fk.fields.size() > 1) out.computed.push_back({work, "TEXT(255) COLLATE NOCASE"});
    out.workColumns.push_back(work);
    // The classes' operation counts only where there are classes: a hidden choice left from an
    // earlier run does not refuse a tree without them.
    if (fk.text && isTextAggregateRefused(rq.valueAggregate))
      throw std::runtime_error("Los valores de " + fk.describe() +
                               " son texto: no se pueden sumar ni promediar; elija \"Cuenta\", \"Mínimo\" o \"Máximo\".");
    if (fk.text && !last.classes.empty() && isTextAggregateRefused(rq.classAggregate))
      throw std::runtime_error("Los valores de " + fk.describe() + " son texto: la operación de las clases (" +
                               last.classes.front().name +
                               ") no puede sumar ni promediar; elija \"Cuenta\", \"Mínimo\" o \"Máximo\".");
    for (const auto& v : last.entries) {
      out.names.push_back(v);
      SqlPiece in = keyIn(ParameterKey{q(work), fk.fields, fk.text}, {v});
      SqlPiece a{std::string(A) + "(CASE WHEN " + in.sql + " THEN " + q(work) + " END)", in.params};
      out.aggregates.push_back(a);
    }
    for (const auto& c : last.classes) {
      out.names.push_back(c.name);
      SqlPiece in = keyIn(ParameterKey{q(work), fk.fields, fk.text}, c.members);
      if (in.sql.empty()) in.sql = "0";
      out.aggregates.push_back({std::string(G) + "(CASE WHEN " + in.sql + " THEN " + q(work) + " END)", in.params});
    }
    return out;
  }
  // A fields level: a column per field, and per class the sum of its member fields.
  const bool health = rq.preparation == Preparation::Health;
  if (health && last.every && last.classes.empty())
    throw std::runtime_error("Los campos del parámetro \"" + fields.caption +
                             "\" siguen en {*}: elija los campos o las clases; la tabla con todos los campos no está disponible.");
  const std::vector<db::ColumnInfo> columns = input.columns(rq.table);
  // `asNumber`: the field is among those checked to hold numbers, read through Num, its special
  // values compared and replaced as numbers whatever the field's type (a text column of a CSV file
  // or a TEXT field of a database holds numbers as text).
  auto item = [&](const std::string& f, bool asNumber = false) -> SqlPiece {
    const db::ColumnInfo& c = columnOf(columns, rq.table, f);
    const bool numeric = isNumericWord(c.typeWord) || asNumber;
    const db::Convention convention = conventions.of(c.name);
    if (health)
      return specialValueChain(c.name, numeric, {{rq.missingInput, rq.missingOutput}}, asNumber, convention);
    if (!rq.replaceSpecial) return {asNumber ? conventions.num(c.name) : q(c.name), {}};
    return specialValueChain(c.name, numeric, rq.pairs, asNumber, convention);
  };
  // A column of a field whose values are aggregated into a number (every operation but "Cuenta")
  // reads the field as numbers: a text field holding "12,5" and 3 sums to 15.5, a mark ("n/d") is
  // refused naming its record before anything is written.
  const bool valuesAsNumbers = rq.valueAggregate != Aggregate::Count;
  for (const auto& f : last.entries) {
    const db::ColumnInfo& c = columnOf(columns, rq.table, f);
    // A field of numbers keeps its values as they are in the records; a text field read as numbers
    // is turned into numbers there.
    const bool textAsNumber = valuesAsNumbers && !isNumericWord(c.typeWord);
    SqlPiece e = item(f, textAsNumber);
    out.selectItems.push_back(e.sql + " AS " + q(c.name));
    out.selectParams.push_back(e.params);
    if (rq.replaceSpecial || health || textAsNumber)
      out.computed.push_back(
          {c.name, isNumericWord(c.typeWord) || textAsNumber ? "DOUBLE" : "TEXT(255) COLLATE NOCASE"});
    out.workColumns.push_back(c.name);
    out.names.push_back(c.name);
    // The values were checked: a decimal comma is a number, an empty text none.
    if (valuesAsNumbers) {
      out.numbers.push_back(c.name);
      out.aggregates.push_back({std::string(A) + "(" + conventions.num(c.name) + ")", {}});
    } else {
      out.aggregates.push_back({std::string(A) + "(" + q(c.name) + ")", {}});
    }
  }
  for (const auto& cl : last.classes) {
    // Empty members are skipped; the class is empty only when all of them are.
    SqlPiece allNull{"CASE WHEN ", {}}, sum{"", {}};
    for (size_t i = 0; i < cl.members.size(); ++i) {
      const db::ColumnInfo& c = columnOf(columns, rq.table, cl.members[i]);
      out.numbers.push_back(c.name);
      SqlPiece e = item(cl.members[i], true);
      allNull.sql += i ? " AND " : "";
      allNull.sql += "(" + e.sql + ") IS NULL";
      allNull.params.insert(allNull.params.end(), e.params.begin(), e.params.end());
      sum.sql += i ? " + " : "";
      sum.sql += "coalesce(" + e.sql + ", 0)";
      sum.params.insert(sum.params.end(), e.params.begin(), e.params.end());
    }
    SqlPiece expr = cl.members.empty() ? SqlPiece{"NULL", {}} : allNull;
    if (health && !cl.members.empty()) {
      // A plain sum: one empty member leaves the class empty.
      expr = SqlPiece{"", {}};
      for (size_t i = 0; i < cl.members.size(); ++i) {
        expr.sql += i ? " + (" : "(";
        expr += item(cl.members[i], true);
        expr.sql += ")";
      }
    } else if (!cl.members.empty()) {
      expr.sql += " THEN NULL ELSE ";
      expr += sum;
      expr.sql += " END";
    }
    out.selectItems.push_back(expr.sql + " AS " + q(cl.name));
    out.selectParams.push_back(expr.params);
    out.computed.push_back({cl.name, "DOUBLE"});
    out.workColumns.push_back(cl.name);
    out.names.push_back(cl.name);
    out.aggregates.push_back({std::string(G) + "(" + q(cl.name) + ")", {}});
  }
  return out;
}

// Rows of the working table that hold a special value to remove, in any of its columns.
// Only the columns named in `only` are looked at.
void removeSpecialRows(db::Database& db, const std::string& schema, const std::string& work,
                       const std::vector<SpecialPair>& pairs, const std::vector<std::string>& only) {
  std::vector<db::ColumnInfo> columns;
  for (const auto& c : db.columns(work, schema))
    for (const auto& name : only)
      if (db::equalsNoCase(c.name, name)) {
        columns.push_back(c);
        break;
      }
  for (const auto& p : pairs) {
    if (p.output != kRemoveRow) continue;
    SqlPiece where;
    for (const auto& c : columns) {
      std::string term;
      db::Params params;
      if (isEmptyText(p.input)) {
        term = q(c.name) + " IS NULL";
      } else if (isNumericWord(c.typeWord) || c.typeWord == "unknown") {
        if (!base::parseNumber(p.input)) continue;
        term = q(c.name) + " = ?";
        params.push_back(boundNumber(p.input, ""));
      } else {
        term = q(c.name) + " = ?";
        params.emplace_back(p.input);
      }
      where.sql += where.sql.empty() ? "" : " OR ";
      where += SqlPiece{term, params};
    }
    if (!where.sql.empty()) db.exec("DELETE FROM " + q(schema) + "." + q(work) + " WHERE " + where.sql, where.params);
  }
}

std::string linkType(const db::ColumnInfo& c) {
  if (c.typeWord == "integer") return "int";
  if (c.typeWord == "string") return "Text";
  return "double";
}

}  // namespace

ExternalDataResult prepareExternalData(db::Database& input, const ExternalDataRequest& rq) {
  ExternalDataResult result;
  const std::string& W = rq.workingFolder;
  if (rq.tree.size() < 3) throw std::runtime_error("Faltan parámetros.");
  const PrmParameter& space = rq.tree[size_t(TPrmNde::kSpace)];
  const PrmParameter& fields = rq.tree[size_t(TPrmNde::kFields)];
  const PrmParameter& tables = rq.tree[size_t(TPrmNde::kTables)];

  // Checks, before anything is asked or written.
  ui::progress("Revisión de los parámetros");
  if (!input.findTable(rq.table)) throw std::runtime_error("No se encuentra la tabla " + rq.table + ".");
  std::vector<std::string> spaceFields;
  for (const PrmLevel* l : valueLevels(space)) spaceFields.push_back(l->field);
  if (spaceFields.empty() || space.mode != kModeValues) throw std::runtime_error("Hay que seleccionar campos para el parámetro \"Espacio\".");
  for (const PrmParameter* p : {&fields, &tables})
    if (p->levels.empty()) throw std::runtime_error("Hay que seleccionar campos para el parámetro \"" + p->caption + "\".");
  for (const auto& p : rq.tree)
    if (p.mode == kModeValuesFields)
      throw std::runtime_error("La combinación de valores y campos del parámetro \"" + p.caption +
                               "\" no está disponible.");
  if (rq.preparation == Preparation::Health)
    for (const std::string* v : {&rq.missingInput, &rq.missingOutput}) {
      if (std::string p = base::typedProblem(*v); !isEmptyText(*v) && !p.empty())
        throw std::runtime_error("El valor de datos faltantes \"" + *v + "\" " + p);
      if (!isEmptyText(*v) && !base::parseNumber(*v))
        throw std::runtime_error("El valor de datos faltantes \"" + *v + "\" no es un número ni \"Null\".");
    }
  try {
    db::checkNewName(rq.outputName);
  } catch (const db::Error& e) {
    throw std::runtime_error(std::string("Nombre de salida: ") + e.what());
  }
  if (db::sniff(rq.outputDatabase) == db::FileKind::Jet)
    throw std::runtime_error("La base de datos " + rq.outputDatabase + " es un archivo de Access: solo se puede leer.");
  if (std::string p = extentUnitsProblem(rq.spatial); !p.empty()) throw std::runtime_error(p);

  const SpatialKey K = spatialKey(input, rq.table, spaceFields);
  const std::vector<OutputTable> outs = outputTables(tables);
  const ParameterKey Yt = parameterKey(input, rq.table, tables);
  const ParameterKey Fk = parameterKey(input, rq.table, fields);
  if (fields.mode == kModeValues && Fk.fields.empty())
    throw std::runtime_error("Hay que seleccionar campos para el parámetro \"" + fields.caption + "\".");
  FieldColumns F = fieldColumns(input, rq, Fk);
  const SqlPiece C = recordCondition(input, rq.table, rq.tree, false);
  const SqlPiece C0 = recordCondition(input, rq.table, rq.tree, true);
  // The fields summed or averaged hold numbers on the records the run reads: a text in a numeric
  // field ("n/d", "<5") would otherwise count as 0.
  {
    gisattr::TableRows rows;
    rows.table = *input.findTable(rq.table);
    const std::vector<db::ColumnInfo> columns = input.columns(rq.table);
    for (const std::string& f : spaceFields) rows.keys.push_back(columnOf(columns, rq.table, f).name);
    rows.keys.insert(rows.keys.end(), Yt.fields.begin(), Yt.fields.end());
    if (C.sql.rfind(" WHERE ", 0) == 0) rows.where = C.sql.substr(7);
    rows.params = C.params;
    std::vector<std::string> numbers;
    for (const std::string& f : F.numbers)
      if (std::find(numbers.begin(), numbers.end(), f) == numbers.end()) numbers.push_back(f);
    gisattr::FieldConventions conventions;
    if (std::string p = gisattr::numbersProblem(input, rows, numbers, &conventions); !p.empty())
      throw std::runtime_error(p);
    // Each field read under the convention settled on those records.
    F = fieldColumns(input, rq, Fk, conventions);
  }
  // The condition of each table on the records kept by C (their table key in "~$~Tbl").
  const char* kTableKey = "~$~Tbl";
  std::vector<SqlPiece> Ct;
  for (const auto& t : outs) {
    SqlPiece in = keyIn(ParameterKey{q(kTableKey), Yt.fields, Yt.text}, t.members);
    if (in.sql.empty()) in.sql = "0";
    Ct.push_back({" WHERE " + in.sql, in.params});
  }

  const std::string& D = rq.outputDatabase;
  SpatialPlan plan = planSpatialEntities(rq.spatial, D);
  std::unique_ptr<db::Database> collection;
  std::string Kc;
  if (rq.spatial.collection) {
    if (db::equalsNoCase(plan.link, kSptLnk))
      throw std::runtime_error("El campo de enlace de la colección se llama " + plan.link +
                               ", como la columna de la clave espacial de las tablas de salida.");
    collection = std::make_unique<db::Database>(db::openSource(plan.collectionDatabase, ".mdb"));
    if (!collection->findTable(plan.collectionTable))
      throw std::runtime_error("La base de datos " + plan.collectionDatabase + " no tiene la tabla " +
                               plan.collectionTable + ".");
    std::vector<std::string> linkFields = rq.spatial.linkFields;
    if (linkFields.empty()) linkFields.push_back(plan.collectionLink);
    Kc = spatialKey(*collection, plan.collectionTable, linkFields).expression;
  }
  checkDataNames(F.names, {kSptLnk, plan.link}, "columna");
  result.database = D;
  result.outputVector = plan.outputVector;
  result.link = plan.link;

  // Every question before anything is written: a refusal changes nothing.
  if (plan.newOutputVector && fileExists(plan.outputVector) && !ui::confirmOverwrite(plan.outputVector)) {
    result.cancelled = true;
    return result;
  }
  for (const auto& t : outs) {
    const std::string vlx = W + rq.outputName + "!" + t.name + ".vlx";
    if (fileExists(vlx) && !ui::confirmOverwrite(vlx)) {
      result.cancelled = true;
      return result;
    }
  }

  runSpatialSteps(rq.spatial, plan, W);
  // A run refused from here on leaves no database of its own making behind.
  struct NewDatabase {
    std::string file;  // empty when the database was there before the run
    bool kept = false;
    ~NewDatabase() {
      std::error_code ec;
      if (!kept && !file.empty()) std::filesystem::remove(file, ec);
    }
  } newDatabase{fileExists(D) ? std::string() : D};
  if (!fileExists(D)) db::create(D);
  if (rq.spatial.extraction == Extraction::Tabular) runTabularExtraction(input, rq.table, K.expression, C0, plan, W);

  // The entities: the output vector's identifiers, or the collection's links with their keys.
  std::vector<long long> ids;
  std::vector<std::pair<db::Value, db::Value>> links;
  std::string linkDecl = "int";
  ui::progress("Entidades espaciales");
  if (!rq.spatial.collection) {
    ids = outputVectorIds(plan, W);
  } else {
    const std::vector<db::ColumnInfo> cols = collection->columns(plan.collectionTable);
    const db::ColumnInfo& link = columnOf(cols, plan.collectionTable, plan.link);
    linkDecl = linkType(link);
    db::Cursor c = collection->query("SELECT " + q(link.name) + ", " + Kc + " FROM " + q(plan.collectionTable));
    while (c.next()) links.emplace_back(c.value(0), c.value(1));
  }

  {
    db::Attachment out = input.attach(D, "out");
    const std::string s = out.schema();
    const std::string S = q(s) + ".";
    db::Transaction tx = input.transaction();
    // The tables of D read once: the working tables of an earlier run go, and an earlier output
    // table is known without looking it up again for each table written.
    std::set<std::string> earlier;
    for (const auto& name : input.tablesIn(s)) {
      if (name.rfind("~$~", 0) == 0 && name.rfind("~$~Ngh", 0) != 0)
        db::dropTable(input, name, s);
      else
        earlier.insert(db::foldCase(name));
    }
    // The records that pass C, read once with their key, field columns and table key; each table
    // then takes its own through an index rather than reading the whole input again.
    const std::string records = "~$~Records";
    if (input.findTableIn("temp", records)) db::dropTable(input, records, "temp");
    {
      std::string select = "SELECT " + K.expression + " AS " + q(kSptLnk);
      db::Params params;
      for (size_t i = 0; i < F.selectItems.size(); ++i) {
        select += ", " + F.selectItems[i];
        params.insert(params.end(), F.selectParams[i].begin(), F.selectParams[i].end());
      }
      select += ", " + Yt.sql + " AS " + q(kTableKey) + " FROM " + q(rq.table) + C.sql;
      params.insert(params.end(), C.params.begin(), C.params.end());
      std::vector<db::ColumnDef> computed = F.computed;
      computed.push_back({kSptLnk, "INTEGER"});
      if (Yt.fields.size() > 1) computed.push_back({kTableKey, "TEXT(255) COLLATE NOCASE"});
      ui::progress("Registros de la tabla " + rq.table);
      db::selectInto(input, records, select, params, computed, "temp");
      input.exec("CREATE INDEX \"temp\"." + q("~$~RecordsTbl") + " ON " + q(records) + " (" + q(kTableKey) + ")");
    }
    // The entities in their order, once: each table takes its rows from them by a join.
    const std::string entities = "~$~Entities";
    if (input.findTableIn("temp", entities)) db::dropTable(input, entities, "temp");
    db::createTable(input, entities, {{"l", linkDecl}, {"k", "int"}}, "temp");
    {
      const std::string insert = "INSERT INTO \"temp\"." + q(entities) + " (\"l\", \"k\") VALUES (?, ?)";
      if (!rq.spatial.collection)
        for (long long id : ids) input.exec(insert, {db::Value(id), db::Value(id)});
      else
        for (const auto& [l, k] : links) input.exec(insert, {l, k});
    }
    const bool health = rq.preparation == Preparation::Health;
    // A "<Quitar línea>" pair removes a record from every table it goes to: once, on the records.
    if (!health && rq.replaceSpecial) {
      std::vector<std::string> looked{kSptLnk};
      looked.insert(looked.end(), F.workColumns.begin(), F.workColumns.end());
      removeSpecialRows(input, "temp", records, rq.pairs, looked);
    }
    for (size_t ti = 0; ti < outs.size(); ++ti) {
      const std::string& T = outs[ti].name;
      ui::progress("Tabla " + T, (long long)ti + 1, (long long)outs.size());
      if (earlier.count(db::foldCase(T))) db::dropTable(input, T, s);
      // One row per spatial entity, every column declared at once: each ALTER TABLE would make
      // SQLite read the whole schema again, which grows with every table written.
      std::vector<db::ColumnDef> defs;
      if (!rq.spatial.collection)
        defs.push_back({plan.link, "int"});
      else
        defs.insert(defs.end(), {{plan.link, linkDecl}, {kSptLnk, "int"}});
      for (const auto& name : F.names) defs.push_back({name, health ? "real" : "double"});
      db::createTable(input, T, defs, s);
      // Every column of T in one pass over its records (taken from the records through the index
      // on their table key, no table of their own), grouped by entity, then into T (0 where an
      // entity has none).
      std::string grouped = "SELECT " + q(kSptLnk);
      db::Params gparams;
      for (size_t i = 0; i < F.names.size(); ++i) {
        grouped += ", " + F.aggregates[i].sql + " AS " + q("c" + std::to_string(i));
        gparams.insert(gparams.end(), F.aggregates[i].params.begin(), F.aggregates[i].params.end());
      }
      grouped += " FROM \"temp\"." + q(records) + Ct[ti].sql + " GROUP BY " + q(kSptLnk);
      gparams.insert(gparams.end(), Ct[ti].params.begin(), Ct[ti].params.end());
      std::string fill = "INSERT INTO " + S + q(T) + " SELECT e.\"l\"";
      if (rq.spatial.collection) fill += ", e.\"k\"";
      for (size_t i = 0; i < F.names.size(); ++i) fill += ", coalesce(g." + q("c" + std::to_string(i)) + ", 0)";
      fill += " FROM \"temp\"." + q(entities) + " AS e LEFT JOIN (" + grouped + ") AS g ON g." + q(kSptLnk) +
              " = e.\"k\" ORDER BY e.rowid";
      input.exec(fill, gparams);
      result.tables.push_back(T);
    }
    db::dropTable(input, records, "temp");
    db::dropTable(input, entities, "temp");
    tx.commit();
  }
  newDatabase.kept = true;
  commitOutputVector(plan);

  for (const auto& T : result.tables) result.linkFiles.push_back(W + rq.outputName + "!" + T + ".vlx");
  gisattr::CreateVlxs(result.linkFiles, result.tables, plan.outputVector, D, plan.link);
  if (rq.display)
    for (const auto& T : result.tables)
      engine().DisplayFile(W + rq.outputName + "!" + T + "." + plan.link, "Qual", 1, 1, 1, 1, 0, -1,
                           W + T + "." + plan.link);
  gisattr::DeleteTmp(W, "~$~");
  return result;
}

}  // namespace tabletools
