/*
 * Normalises, weights and sums the chosen indicator fields of one or two collections, and provides
 * the helpers behind the form's weight and bound buttons. runEvaluation first rejects any request
 * that evaluationProblem faults. For each checked group, normalise writes one "~<normalised>_i"
 * table per row. score then multiplies each by its weight and joins them all from "IdnGgr" into
 * "~EvlDmg" or "~EvlUse". The final table EvlFnl is built from those scores, every "~" table is
 * dropped, and the build is committed. Only the first group's normalise call makes the identity
 * table, and score reads "IdnGgr", so normalising must come before scoring.
 */
#include "waterpop/evaluation.hpp"

#include <stdexcept>

#include "platform/base/numtext.hpp"
#include "platform/db/ddl.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/ui.hpp"
#include "waterpop/collection.hpp"
#include "waterpop/form_rows.hpp"
#include "waterpop/indicator_tables.hpp"
#include "waterpop/output.hpp"

namespace waterpop {

namespace {

using db::quoteId;

// The names one group's tables and columns take.
struct GroupNames {
  const char* normalised;  // "DmgNrm"
  const char* weighted;    // "DmgPso"
  const char* score;       // "EvlDmg"
};
// The row index is appended to these prefixes as "_i" with i = row - 1, so demographic row 3 gives
// the table "~DmgNrm_2", column "DmgNrm_2".
const GroupNames kDemographic{"DmgNrm", "DmgPso", "EvlDmg"};
const GroupNames kWaterUse{"UseNrm", "UsePso", "EvlUse"};

// A group read: its collection and the link field as its table stores it.
struct ReadGroup {
  // table and link stay empty until runEvaluation resolves them, so an empty link marks a group
  // that is not in the run.
  InputCollection in;
  std::string table, link;
};

// The normalised values of each checked row, into "~<normalised>_<i>" of `target`, reading the
// group's table in `schema` of the connection.
void normalise(const EvaluationGroup& g, const GroupNames& n, const ReadGroup& rg, db::Database& from,
               const std::string& schema, const std::string& target, bool identity) {
  // Only the first group taking part asks for the identity table, which is made in the target
  // schema from its table and link.
  if (identity) makeIdentityTable(from, rg.table, rg.link, target, schema);
  for (const EvaluationRow& r : g.rows) {
    const std::string i = std::to_string(r.row - 1);
    const std::string column = std::string(n.normalised) + "_" + i;
    const std::string field = requireColumn(from, rg.table, r.field, schema);
    // Not clipped: values beyond the bounds fall below 0 or above 1.
    // Read by the one reader under the field's convention: checked before the run (evaluationProblem).
    const std::string value = numberCopy(from, rg.table, field, quoteId(field), schema).sql;
    // The normalised value is (value - min) / (max - min), with ?1 = min and ?2 = max; for example
    // bounds 20 and 400 with value 210 give 0.5. Equal bounds give 0 rather than dividing.
    db::selectInto(from, "~" + column,
                   "SELECT " + quoteId(rg.link) + ", iif(?2 = ?1, 0, Div(" + value + " - ?1, ?2 - ?1)) AS " +
                       quoteId(column) + " FROM " + quoteId(schema) + "." + quoteId(rg.table),
                   {r.min, r.max}, {{column, "Double"}}, target);
  }
}

// The weighted sum of a group's rows, into "~<score>".
void score(const EvaluationGroup& g, const GroupNames& n, const std::string& link, db::Database& d) {
  // sum collects the expression adding the weighted columns, chain the nested joins, and previous
  // the last table joined.
  std::string sum, chain;
  std::string previous;
  for (const EvaluationRow& r : g.rows) {
    const std::string i = std::to_string(r.row - 1);
    const std::string normalised = std::string(n.normalised) + "_" + i;
    const std::string weighted = std::string(n.weighted) + "_" + i;
    const std::string table = "~" + weighted;
    db::selectInto(d, table,
                   "SELECT " + quoteId(link) + ", " + quoteId(normalised) + " * ?1 AS " + quoteId(weighted) +
                       " FROM " + quoteId("~" + normalised),
                   {r.weight}, {{weighted, "Double"}});
    // For rows 1 and 3 the sum becomes "~DmgPso_0"."DmgPso_0" + "~DmgPso_2"."DmgPso_2".
    sum += (sum.empty() ? "" : " + ") + quoteId(table) + "." + quoteId(weighted);
    // The first join links "IdnGgr"."IdnEnt" to the table's link, and each later table joins on
    // the previous table's link. Because these are inner joins, an entity missing from any
    // weighted table gets no score row.
    if (chain.empty())
      chain = "(\"IdnGgr\" INNER JOIN " + quoteId(table) + " ON \"IdnGgr\".\"IdnEnt\" = " + quoteId(table) + "." +
              quoteId(link) + ")";
    else
      chain = "(" + chain + " INNER JOIN " + quoteId(table) + " ON " + quoteId(previous) + "." + quoteId(link) +
              " = " + quoteId(table) + "." + quoteId(link) + ")";
    previous = table;
  }
  // The result's link column takes its name from the group's link, but its values come from
  // "IdnGgr"."IdnEnt".
  db::selectInto(d, std::string("~") + n.score,
                 "SELECT \"IdnGgr\".\"IdnEnt\" AS " + quoteId(link) + ", " + sum + " AS " + quoteId(n.score) +
                     " FROM " + chain,
                 {}, {{n.score, "Double"}});
}

}  // namespace

// There are five entries per group, matching the 1 to 5 range of EvaluationRow::row that
// evaluationProblem enforces.
const std::array<EvaluationIndicator, 5> kDemographicIndicators = {{
    {"Indicador de distribución de la población", "0", "100", "%", "IDPMin", "IDPMax"},
    {"Indicador de población en zonas áridas", "0", "100", "%", "IDPZAMin", "IDPZAMax"},
    {"Indicador de consumo doméstico estimado de agua", "20", "400", "L/día", "ICDEAMin", "ICDEAMax"},
    {"Indicador de crecimiento de la población", "0", "2.5", "%", "ICPMin", "ICPMax"},
    {"Índice de estrés hídrico", "0", "20", "Adimensional", "IEHMin", "IEHMax"},
}};
const std::array<EvaluationIndicator, 5> kWaterUseIndicators = {{
    {"Indicador de no acceso a agua", "0", "100", "%", "IAASMin", "IAASMax"},
    {"Indicador de no acceso a sanitario", "0", "100", "%", "IASMin", "IASMax"},
    {"Indicador de no acceso a drenaje", "0", "100", "%", "IADMin", "IADMax"},
    {"Indicador de agua disponible per cápita", "0", "1700", "m3/hab", "IADPCMin", "IADPCMax"},
    {"Índice social de estrés hídrico", "0", "20", "Adimensional", "ISEHMin", "ISEHMax"},
}};

// A count of zero or less gives empty text.
std::string equalWeight(int count) { return count > 0 ? base::formatGeneral(1.0 / count) : std::string(); }

// The first problem found stops the adjustment and returns the weights untouched. Otherwise the
// shortfall 1 - sum is shared equally: "0.2" and "0.3" sum to 0.5, so each gains 0.25, giving
// "0.45" and "0.55".
WeightAdjustment adjustWeights(const std::vector<std::string>& weights) {
  WeightAdjustment a{weights, {}};
  std::vector<double> v;
  double sum = 0;
  for (const std::string& text : weights) {
    if (text.empty()) {
      a.message = "Llenar todos los campos de \"Peso específico\"";
      return a;
    }
    // The text's form is checked before it is parsed, so parseTyped failing below is a separate
    // case.
    if (std::string p = typedNumberProblem("El \"Peso específico\"", text); !p.empty()) {
      a.message = p;
      return a;
    }
    const auto typed = base::parseTyped(text);
    if (!typed) {
      a.message = "El \"Peso específico\" " + text + " no es un número.";
      return a;
    }
    const double x = *typed;
    // Written as !(x > 0) so that a NaN is refused as well.
    if (!(x > 0)) {
      a.message = "Los pesos deben ser mayores a cero";
      return a;
    }
    v.push_back(x);
    sum += x;
  }
  const double rest = 1 - sum;
  if (rest < 0) {
    a.message = "La suma de estos pesos es mayor a 1";
    return a;
  }
  // An empty list returns unchanged with no message.
  if (v.empty()) return a;
  for (std::size_t i = 0; i < v.size(); ++i) a.weights[i] = base::formatGeneral(v[i] + rest / double(v.size()));
  return a;
}

// The field is checked as a number field before it is read. Min and Max then run over numberCopy's
// expression, so text values are read as numbers under the field's convention.
std::pair<std::string, std::string> tableExtremes(const std::string& collection, const std::string& field) {
  InputCollection in;
  if (!ReadInputCollection(collection, in)) throw std::runtime_error("No existe la colección " + collection + ".");
  db::Database d = openSourceDatabase(in.databasePath);
  const std::string table = requireTable(d, in.table);
  if (std::string p = numberFieldsProblem({{in.databasePath, in.table, field, in.linkField, true}}); !p.empty())
    throw std::runtime_error(p);
  const std::string column = requireColumn(d, table, field);
  const std::string value = numberCopy(d, table, column, quoteId(column)).sql;
  const db::Value min = d.scalar("SELECT Min(" + value + ") FROM " + quoteId(table));
  const db::Value max = d.scalar("SELECT Max(" + value + ") FROM " + quoteId(table));
  // A field with no numeric value leaves Min or Max non-numeric, and that case throws.
  if (!min.isNumber() || !max.isNumber())
    throw std::runtime_error("El campo " + field + " no tiene valores numéricos en la tabla " + table + ".");
  return {min.toText(), max.toText()};
}

std::vector<std::string> resultFields(const std::string& collection, const std::string& resultTable) {
  InputCollection in;
  // An unreadable collection gives an empty list rather than an error.
  if (!ReadInputCollection(collection, in)) return {};
  db::Database d = openSourceDatabase(in.databasePath);
  std::vector<std::string> names;
  for (const db::ColumnInfo& c : d.columns(requireTable(d, resultTable))) names.push_back(c.name);
  return names;
}

// The checks run in a fixed order, and the first failing one is returned: a group is marked, each
// marked group has rows and a readable collection, each row has a field, a row number from 1 to 5
// and a weight in (0, 1], then the output name and database, then the fields' numbers. Exceptions
// from the last check are returned as text.
std::string evaluationProblem(const EvaluationRequest& r) {
  if (!r.demographic.checked && !r.waterUse.checked) return kMarkGroup;
  std::vector<std::string> inputs;
  for (const EvaluationGroup* g : {&r.demographic, &r.waterUse}) {
    if (!g->checked) continue;
    if (g->rows.empty()) return kMarkIndicator;
    InputCollection in;
    if (!ReadInputCollection(g->collection, in)) return kFillFields;
    inputs.push_back(in.databasePath);
    for (const EvaluationRow& row : g->rows) {
      if (row.field.empty() || row.row < 1 || row.row > 5) return kFillFields;
      if (!(row.weight > 0 && row.weight <= 1)) return kWeightRange;
    }
  }
  // The name is what follows the last slash or backslash, so an output ending in a separator has
  // an empty name and gets kFillFields.
  const auto cut = r.output.find_last_of("/\\");
  const std::string name = cut == std::string::npos ? r.output : r.output.substr(cut + 1);
  if (name.empty()) return kFillFields;
  if (std::string p = outputNameProblem(name); !p.empty()) return p;
  if (std::string p = sameDatabaseProblem(outputFiles(withVlxExtension(r.output)).database, inputs); !p.empty())
    return p;
  // The chosen fields are read as numbers; an empty value is no value, and leaves that entity's
  // score empty.
  std::vector<NumberField> fields;
  for (const EvaluationGroup* g : {&r.demographic, &r.waterUse}) {
    if (!g->checked) continue;
    InputCollection in;
    // The result is not tested here because the first loop already returned for any unreadable
    // collection.
    ReadInputCollection(g->collection, in);
    for (const EvaluationRow& row : g->rows) fields.push_back({in.databasePath, in.table, row.field, in.linkField, true});
  }
  try {
    return numberFieldsProblem(fields);
  } catch (const std::exception& e) {
    return e.what();
  }
}

void runEvaluation(const EvaluationRequest& r) {
  if (std::string p = evaluationProblem(r); !p.empty()) throw std::runtime_error(p);
  OutputBuild out(outputFiles(withVlxExtension(r.output)));
  ReadGroup dmg, use;
  const bool both = r.demographic.checked && r.waterUse.checked;
  // The groups taking part, the first giving the identity of the entities.
  struct Part {
    const EvaluationGroup* group;
    const GroupNames* names;
    ReadGroup* read;
  };
  std::vector<Part> parts;
  // The demographic group comes first when checked, so it supplies the identity table and the
  // output's key.
  if (r.demographic.checked) parts.push_back({&r.demographic, &kDemographic, &dmg});
  if (r.waterUse.checked) parts.push_back({&r.waterUse, &kWaterUse, &use});
  std::vector<std::string> paths;
  for (Part& p : parts) {
    ReadInputCollection(p.group->collection, p.read->in);
    paths.push_back(p.read->in.databasePath);
  }

  ui::progress("Normalización de los indicadores", 1, 4);
  {
    db::Database& d = out.database();
    const SourceDatabases sources(d, paths);
    // A group whose database cannot be attached (an Access file) writes through its own connection
    // first; the others are read in the build's one transaction.
    for (std::size_t k = 0; k < parts.size(); ++k) {
      if (!sources.schema(k).empty()) continue;
      ReadGroup& rg = *parts[k].read;
      db::Database src = openSourceDatabase(paths[k]);
      rg.table = requireTable(src, rg.in.table);
      rg.link = requireColumn(src, rg.table, rg.in.linkField);
      // The build's file is attached to the source's own connection, so the normalised tables are
      // written into the build through that schema.
      db::Attachment att = src.attach(out.buildPath());
      db::Transaction tx = src.transaction();
      normalise(*parts[k].group, *parts[k].names, rg, src, "main", att.schema(), k == 0);
      tx.commit();
    }
    // Everything read through the attached sources, plus scoring, the final table and the cleanup,
    // happens in this one transaction.
    db::Transaction tx = d.transaction();
    for (std::size_t k = 0; k < parts.size(); ++k) {
      if (sources.schema(k).empty()) continue;
      ReadGroup& rg = *parts[k].read;
      rg.table = requireTable(d, rg.in.table, sources.schema(k));
      rg.link = requireColumn(d, rg.table, rg.in.linkField, sources.schema(k));
      normalise(*parts[k].group, *parts[k].names, rg, d, sources.schema(k), "main", k == 0);
    }

    ui::progress("Suma ponderada", 2, 4);
    for (Part& p : parts) score(*p.group, *p.names, p.read->link, d);
    // The quoted links are empty for an unchecked group; only the branch of the checked groups
    // uses them.
    const std::string LD = dmg.link.empty() ? "" : quoteId(dmg.link), LU = use.link.empty() ? "" : quoteId(use.link);
    const std::vector<db::ColumnDef> types{{"EvlDmg", "Double"}, {"EvlUse", "Double"}, {"EvlTesvalo", "Double"}};
    // EvlTesvalo = (EvlDmg - EvlUse) / (EvlDmg + EvlUse), rounded to 3 places; scores 0.6 and 0.2
    // give 0.4 / 0.8 = 0.5. The inner join keeps only entities scored in both groups.
    if (both) {
      // Null where the two scores add up to 0, whatever their signs.
      db::selectInto(d, "EvlFnl",
                     "SELECT \"~EvlDmg\"." + LD +
                         ", Round(\"~EvlDmg\".\"EvlDmg\", 3) AS \"EvlDmg\", Round(\"~EvlUse\".\"EvlUse\", 3) AS "
                         "\"EvlUse\", Round(Div(\"~EvlDmg\".\"EvlDmg\" - \"~EvlUse\".\"EvlUse\", \"~EvlDmg\".\"EvlDmg\" + "
                         "\"~EvlUse\".\"EvlUse\"), 3) AS \"EvlTesvalo\" FROM \"~EvlDmg\" INNER JOIN \"~EvlUse\" ON "
                         "\"~EvlDmg\"." + LD + " = \"~EvlUse\"." + LU,
                     {}, types);
    } else if (r.demographic.checked) {
      db::selectInto(d, "EvlFnl",
                     "SELECT \"~EvlDmg\"." + LD + ", Round(\"~EvlDmg\".\"EvlDmg\", 3) AS \"EvlDmg\" FROM \"~EvlDmg\"",
                     {}, types);
    } else {
      db::selectInto(d, "EvlFnl",
                     "SELECT \"~EvlUse\"." + LU + ", Round(\"~EvlUse\".\"EvlUse\", 3) AS \"EvlUse\" FROM \"~EvlUse\"",
                     {}, types);
    }
    // Every temporary table (normalised, weighted and group scores) is dropped before the commit,
    // so only EvlFnl stays.
    for (const std::string& t : d.tablesWithPrefix("~")) db::dropTable(d, t);
    tx.commit();
  }  // the sources are detached before the build is closed

  ui::progress("Escritura de la colección", 3, 4);
  // The output's vector and link come from the demographic collection when it is checked,
  // otherwise from the water-use one.
  const ReadGroup& keyed = r.demographic.checked ? dmg : use;
  out.commit(keyed.in.vectorFile, "EvlFnl", keyed.link);
  ui::progress("Evaluación terminada", 4, 4);
  if (!r.display) return;
  const OutputFiles& f = out.files();
  // Both groups show the bipolar EvlTesvalo field; a single group shows its own score with the
  // unipolar palette.
  const std::string field = f.base + (both ? ".EvlTesvalo" : r.demographic.checked ? ".EvlDmg" : ".EvlUse");
  gis::Engine::instance().DisplayFile(f.folder + field, both ? "PolyBipolarBKR" : "PolyUnipolarWblue", 1, 1, 1, 0, 0,
                                      -1, field);
}

}  // namespace waterpop
