/*
 * Turns a BurdenRequest into tables in a scratch database and then into an output collection.
 * burdenRequestProblem checks the request. evaluateBurden copies the age-group tables into the
 * scratch database, builds the life table when needed and returns the standard and mean-age life
 * expectancies. acceptBurden builds the burden tables from those copies and writes the result
 * collection, surface and value check. acceptBurden needs evaluateBurden to run first: it refuses
 * when the copied group table is missing, and with lifeExp plus yld or yll it joins the life table
 * evaluateBurden built. The intermediate tables share the "~$~" prefix and are joined on the
 * common link field.
 */
#include "health/burden_run.hpp"

#include <stdexcept>

#include "gisattr/gisattr.hpp"
#include "health/scratch.hpp"
#include "platform/db/database.hpp"
#include "platform/db/ddl.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/ui.hpp"

namespace health {

namespace {

using db::quoteId;

const char* const kCases = "GrpCasos";
const char* const kDeaths = "GrpDefun";
const char* const kPeople = "GrpPobl";
// The six life-table steps that buildLifeTable builds in this order, each reading earlier ones;
// all six are dropped before a rebuild.
const char* const kLifeTables[] = {"~$~03M", "~$~04Q", "~$~05I", "~$~06L", "~$~07T", "~$~08E"};

// One result name per grid row, in row order; these are the group columns of every scratch table.
std::vector<std::string> results(const BurdenRequest& r) {
  std::vector<std::string> out;
  for (const BurdenRow& row : r.rows) out.push_back(row.result);
  return out;
}

// f points to a string member of BurdenRow, so the same helper yields the cases, deaths or
// population names.
template <typename Field>
std::vector<std::string> fields(const BurdenRequest& r, Field f) {
  std::vector<std::string> out;
  for (const BurdenRow& row : r.rows) out.push_back(row.*f);
  return out;
}

void require(const std::string& problem) {
  if (!problem.empty()) throw std::runtime_error(problem);
}

// The link file over a group table is named after its input table; an input table whose name
// cannot be a file name gets none.
bool fileNameFor(const std::string& table) { return table.find_first_of("/\\*") == std::string::npos; }

}  // namespace

// The precedence is lifeExp, then yll, then yld: with yld and yll checked, the mortality
// collection supplies the link and, through outputVector, the polygons.
std::string commonLink(const BurdenRequest& r) {
  if (r.indices.lifeExp) return r.population.link;
  if (r.indices.yll) return r.mortality.link;
  return r.morbidity.link;
}

std::string outputVector(const BurdenRequest& r) {
  if (r.indices.lifeExp) return r.population.vector;
  if (r.indices.yll) return r.mortality.vector;
  return r.morbidity.vector;
}

// Returns the first problem found as a message, or an empty string when the request can run.
std::string burdenRequestProblem(const BurdenRequest& r) {
  const BurdenIndices& in = r.indices;
  if (!in.any()) return "Elegir al menos un índice a calcular.";
  if (r.rows.empty()) return "Falta al menos un grupo de edad en el cuadro de parámetros.";
  if (std::string p = resultNamesProblem(results(r)); !p.empty()) return p;
  // Checks the collection, then that every row names its field; lines are counted from 1.
  const auto need = [&](const BurdenCollection& c, const char* group, std::string BurdenRow::*f,
                        const char* column) -> std::string {
    if (c.database.empty() || c.table.empty()) return std::string("Falta la colección de \"") + group + "\".";
    if (c.link.empty()) return std::string("La colección de \"") + group + "\" no tiene campo de liga.";
    for (std::size_t i = 0; i < r.rows.size(); ++i)
      if ((r.rows[i].*f).empty())
        return std::string("Falta el campo \"") + column + "\" de la línea " + std::to_string(i + 1) + ".";
    return {};
  };
  std::string p;
  if (in.yld && !(p = need(r.morbidity, "Morbilidad", &BurdenRow::cases, kCases)).empty()) return p;
  if ((in.yll || in.lifeExp) && !(p = need(r.mortality, "Mortalidad", &BurdenRow::deaths, kDeaths)).empty()) return p;
  if ((in.lifeExp || in.asRate) && !(p = need(r.population, "Populación", &BurdenRow::population, kPeople)).empty())
    return p;
  // The last group's life expectancy at the mean age is extrapolated from the two groups before
  // it, so three are needed.
  if (in.yll && r.rows.size() < 3)
    return "La esperanza de vida a la edad media necesita al menos tres grupos de edad.";
  for (std::size_t i = 1; (in.yll || in.lifeExp) && i < r.rows.size(); ++i)
    if (!(r.rows[i].lower > r.rows[i - 1].lower))
      return "La edad mínima de la línea " + std::to_string(i + 1) + " debe ser mayor que la de la línea " +
             std::to_string(i) + ".";
  if (r.output.empty()) return "Falta el nombre de la colección de resultado.";
  try {
    db::checkNewName(r.output);
  } catch (const db::Error& e) {
    return e.what();
  }
  // Written as !(factor > 0), so a NaN factor is refused too.
  if (in.asRate && !(r.factor > 0)) return "El factor de la tasa debe ser mayor que 0.";
  // A reference raster in another system than the polygons would fail the surface after the
  // table is written.
  if (r.surface) {
    SurfaceRequest surface = *r.surface;
    surface.divisorVector = outputVector(r);
    return surfaceSystemProblem(surface);
  }
  return {};
}

// The six tables are written inside one transaction that is committed only after the last step.
void buildLifeTable(const std::string& scratch, const std::string& link, const std::vector<BurdenRow>& rows) {
  const std::size_t n = rows.size();
  if (n == 0) throw std::runtime_error("Falta al menos un grupo de edad en el cuadro de parámetros.");
  db::Database s = openScratch(scratch);
  db::Transaction t = s.transaction();
  for (const char* table : kLifeTables) db::dropTable(s, table);
  const std::string D = quoteId("~$~" + std::string(kDeaths)), P = quoteId("~$~" + std::string(kPeople));
  const std::string L = quoteId(link);
  // F(i) names group i's column, and the name is the same in every table.
  auto F = [&](std::size_t i) { return rows[i].result; };
  std::vector<db::ColumnDef> reals;
  for (const BurdenRow& row : rows) reals.push_back({row.result, "DOUBLE"});

  // Death rates, and the crude rate of the totals.
  std::string sql = "SELECT " + P + "." + L + " AS " + L;
  for (std::size_t i = 0; i < n; ++i)
    sql += ", Round(Div(" + D + "." + quoteId(F(i)) + ", " + P + "." + quoteId(F(i)) + "), 5) AS " + quoteId(F(i));
  sql += ", Round(Div(" + D + ".\"Ttl\", " + P + ".\"Ttl\"), 5) AS \"Ttl\" FROM " + D + " INNER JOIN " + P + " ON " + D +
         "." + L + " = " + P + "." + L + " ORDER BY " + D + "." + s.rowKey("~$~" + std::string(kDeaths));
  std::vector<db::ColumnDef> withTotal = reals;
  withTotal.push_back({"Ttl", "DOUBLE"});
  db::selectInto(s, "~$~03M", sql, {}, withTotal);
  indexKey(s, "~$~03M", link);

  // Probabilities of dying within each group, the ages bound as numbers.
  db::Params p;
  sql = "SELECT " + L;
  // q = w·m / (1 + b·m), where w is the group width and b the span from the mean age to the next
  // lower limit. Limits 0 and 5, mean 2.5 and m = 0.01 give 0.05 / 1.025 ≈ 0.04878; the last group
  // gets q = 1.
  for (std::size_t i = 0; i + 1 < n; ++i) {
    p.emplace_back(rows[i + 1].lower - rows[i].lower);
    p.emplace_back(rows[i + 1].lower - rows[i].mean);
    // Each group pushes two parameters, so group i binds ?(2i+1) and ?(2i+2).
    const std::string w = "?" + std::to_string(p.size() - 1), b = "?" + std::to_string(p.size());
    sql += ", Round(Div(" + w + " * " + quoteId(F(i)) + ", 1 + " + b + " * " + quoteId(F(i)) + "), 5) AS " + quoteId(F(i));
  }
  sql += ", 1 AS " + quoteId(F(n - 1)) + " FROM \"~$~03M\" ORDER BY rowid";
  db::selectInto(s, "~$~04Q", sql, p, reals);
  indexKey(s, "~$~04Q", link);

  // Survivors out of 100000, whole persons group by group.
  db::selectInto(s, "~$~05I", "SELECT " + L + ", 100000 AS " + quoteId(F(0)) + " FROM \"~$~04Q\" ORDER BY rowid", {},
                 {{F(0), "INTEGER"}});
  // Columns are added one at a time because each is filled from the one before: l_i = l_{i−1}·(1 −
  // q_{i−1}), e.g. 100000 × (1 − 0.04878) = 95122.
  for (std::size_t i = 1; i < n; ++i) {
    db::addColumn(s, "~$~05I", {F(i), "integer"});
    s.exec("UPDATE \"~$~05I\" SET " + quoteId(F(i)) + " = CLng(\"~$~05I\"." + quoteId(F(i - 1)) + " * (1 - q." +
           quoteId(F(i - 1)) + ")) FROM \"~$~04Q\" AS q WHERE \"~$~05I\"." + L + " = q." + L);
  }
  indexKey(s, "~$~05I", link);

  // Person-years lived within each group.
  p.clear();
  sql = "SELECT l." + L;
  // L_i = w·l_{i+1} + h·l_i·q_i, where h is the mean age minus the lower limit; in the example, 5
  // × 95122 + 2.5 × 100000 × 0.04878 ≈ 487805. The last group uses l·q/m instead.
  for (std::size_t i = 0; i + 1 < n; ++i) {
    p.emplace_back(rows[i + 1].lower - rows[i].lower);
    p.emplace_back(rows[i].mean - rows[i].lower);
    const std::string w = "?" + std::to_string(p.size() - 1), h = "?" + std::to_string(p.size());
    sql += ", Round(" + w + " * l." + quoteId(F(i + 1)) + " + " + h + " * l." + quoteId(F(i)) + " * q." + quoteId(F(i)) +
           ", 0) AS " + quoteId(F(i));
  }
  sql += ", Round(Div(l." + quoteId(F(n - 1)) + " * q." + quoteId(F(n - 1)) + ", m." + quoteId(F(n - 1)) + "), 0) AS " +
         quoteId(F(n - 1));
  sql += " FROM (\"~$~05I\" AS l INNER JOIN \"~$~04Q\" AS q ON l." + L + " = q." + L + ") INNER JOIN \"~$~03M\" AS m ON l." +
         L + " = m." + L + " ORDER BY l.rowid";
  db::selectInto(s, "~$~06L", sql, p, reals);
  indexKey(s, "~$~06L", link);

  // Person-years remaining, from the last group down.
  db::selectInto(s, "~$~07T", "SELECT " + L + ", " + quoteId(F(n - 1)) + " FROM \"~$~06L\" ORDER BY rowid");
  // i runs from n−2 down to 0, so each T_i = T_{i+1} + L_i adds to a column already filled; the
  // last group's T is its own L.
  for (std::size_t i = n - 1; i-- > 0;) {
    db::addColumn(s, "~$~07T", {F(i), "integer"});
    s.exec("UPDATE \"~$~07T\" SET " + quoteId(F(i)) + " = CLng(\"~$~07T\"." + quoteId(F(i + 1)) + " + y." + quoteId(F(i)) +
           ") FROM \"~$~06L\" AS y WHERE \"~$~07T\"." + L + " = y." + L);
  }
  indexKey(s, "~$~07T", link);

  // Life expectancy at each lower limit.
  sql = "SELECT T." + L;
  // Life expectancy at each lower limit is T_i / l_i, rounded to two places.
  for (std::size_t i = 0; i < n; ++i)
    sql += ", Round(Div(T." + quoteId(F(i)) + ", l." + quoteId(F(i)) + "), 2) AS " + quoteId(F(i));
  sql += " FROM \"~$~07T\" AS T INNER JOIN \"~$~05I\" AS l ON T." + L + " = l." + L + " ORDER BY T.rowid";
  db::selectInto(s, "~$~08E", sql, {}, reals);
  indexKey(s, "~$~08E", link);
  t.commit();
}

std::vector<double> buildBurdenTable(const std::string& scratch, BurdenKind kind, const BurdenRequest& r) {
  const bool yld = kind == BurdenKind::Disability;
  const std::string target = yld ? "~$~AVD" : "~$~AVP";
  const std::string group = quoteId(std::string("~$~") + (yld ? kCases : kDeaths));
  // Without age weighting, K is passed as 0.
  const double K = r.ageWeighting ? r.K : 0;
  std::vector<double> perPerson;
  // Disability uses each row's duration and weight; life lost uses the life expectancy at the mean
  // age and a weight of 1.
  for (const BurdenRow& row : r.rows)
    perPerson.push_back(yld ? burdenPerPerson(kind, r.r, K, r.beta, r.C, row.mean, row.duration, row.weight)
                            : burdenPerPerson(kind, r.r, K, r.beta, r.C, row.mean, row.atMean, 1));
  db::Database s = openScratch(scratch);
  db::Transaction t = s.transaction();
  db::dropTable(s, target);
  const std::string L = quoteId(commonLink(r));
  std::string sql = "SELECT " + group + "." + L;
  db::Params p;
  std::vector<db::ColumnDef> types;
  // Each group column is multiplied by its own per-person value, bound as ?(i+1), and rounded to
  // four places.
  for (std::size_t i = 0; i < r.rows.size(); ++i) {
    p.emplace_back(perPerson[i]);
    sql += ", Round(?" + std::to_string(i + 1) + " * " + quoteId(r.rows[i].result) + ", 4) AS " + quoteId(r.rows[i].result);
    types.push_back({r.rows[i].result, "DOUBLE"});
  }
  sql += " FROM " + group + " ORDER BY rowid";
  db::selectInto(s, target, sql, p, types);
  db::addColumn(s, target, {"Ttl", "float"});
  // Ttl sums the columns, each rounded to two places; the leading 0 keeps the expression valid.
  std::string sum = "0";
  for (const BurdenRow& row : r.rows) sum += " + Round(" + quoteId(row.result) + ", 2)";
  s.exec("UPDATE " + quoteId(target) + " SET \"Ttl\" = " + sum);
  indexKey(s, target, commonLink(r));
  t.commit();
  return perPerson;
}

BurdenEvaluation evaluateBurden(const BurdenRequest& r) {
  require(burdenRequestProblem(r));
  const BurdenIndices& in = r.indices;
  const std::string link = commonLink(r);
  ScratchRebuild rb;
  rb.workingFolder = r.workingFolder;
  rb.scratch = r.scratch;
  rb.key = link;
  rb.vector = outputVector(r);
  rb.results = results(r);
  // The vector of each group's link file is the one the result describes at that step.
  if (in.yld) rb.groups.push_back({r.morbidity.database, r.morbidity.table, r.morbidity.link, kCases,
                                   fields(r, &BurdenRow::cases), r.morbidity.vector});
  // When lifeExp alone brings in deaths, the link file uses the population vector, which is the
  // output vector in that case.
  if (in.yll || in.lifeExp)
    rb.groups.push_back({r.mortality.database, r.mortality.table, r.mortality.link, kDeaths,
                         fields(r, &BurdenRow::deaths), in.yll ? r.mortality.vector : r.population.vector});
  if (in.lifeExp || in.asRate)
    rb.groups.push_back({r.population.database, r.population.table, r.population.link, kPeople,
                         fields(r, &BurdenRow::population), r.population.vector});
  ui::progress("Copia de los grupos de edad");
  rebuildScratch(rb);
  // Only groups whose input table name can be a file name have their Ttl displayed.
  if (r.display)
    for (const ScratchGroup& g : rb.groups)
      if (fileNameFor(g.table)) {
        const std::string field = "~$~" + g.table + ".Ttl";
        gis::Engine::instance().DisplayFile(field, "PolyUnipolarWpurple", 1, 1, 1, 1, 0, -1, field);
      }

  BurdenEvaluation e;
  std::vector<double> standard;
  for (const BurdenRow& row : r.rows) standard.push_back(row.standard);
  // With lifeExp alone, the life table is left to acceptBurden; otherwise it is built here, either
  // to replace the standard for yll or to be joined in by acceptBurden.
  if (in.lifeExp && (in.yld || in.yll)) {
    ui::progress("Tabla de vida");
    buildLifeTable(r.scratch, link, r.rows);
    if (in.yll) {
      // The population's own life expectancy (the totals row) takes the place of the standard.
      db::Database s = db::open(r.scratch, db::Access::ReadOnly);
      // The totals row is the one whose link is -1; column 0 is the link, so group i is column
      // i+1.
      db::Cursor c = s.query("SELECT * FROM \"~$~08E\" WHERE " + quoteId(link) + " = ?1", {-1});
      if (!c.next()) throw std::runtime_error("La tabla de vida no tiene la fila de los totales.");
      for (std::size_t i = 0; i < r.rows.size(); ++i) {
        const auto v = c.value(int(i) + 1).number();
        if (!v)
          throw std::runtime_error("La esperanza de vida del total no se puede calcular en el grupo " + r.rows[i].result +
                                   " (población o defunciones en cero).");
        standard[i] = *v;
      }
      e.standard = standard;
    }
  }
  if (in.yll) {
    std::vector<double> X, M;
    for (const BurdenRow& row : r.rows) X.push_back(row.lower), M.push_back(row.mean);
    // Uses the rows' standard values unless the life table replaced them above.
    e.atMean = lifeExpectancyAtMeanAge(standard, X, M);
  }
  return e;
}

BurdenResult acceptBurden(const BurdenRequest& r) {
  require(burdenRequestProblem(r));
  const BurdenIndices& in = r.indices;
  const std::string link = commonLink(r);
  const std::string out = "~$~" + r.output;
  {
    db::Database s = openScratch(r.scratch);
    db::Transaction t = s.transaction();
    // The group table of the first checked index must already have been copied by evaluateBurden.
    if (!s.findTable("~$~" + std::string(in.yld ? kCases : in.yll || in.lifeExp ? kDeaths : kPeople)))
      throw std::runtime_error("Los grupos de edad no están copiados: pulsar \"Calcular\".");
    for (const std::string& name : {std::string("~$~AVD"), std::string("~$~AVP"), out}) db::dropTable(s, name);
    // Without yld or yll the life table is rebuilt below, so the old one is dropped; otherwise the
    // table evaluateBurden built is kept for the join.
    if (!in.yld && !in.yll) db::dropTable(s, "~$~08E");
    t.commit();
  }
  BurdenResult res;
  const std::string F1 = r.rows.front().result;
  const std::string people = quoteId(std::string("~$~") + kPeople), table = quoteId("~$~08E");
  const std::string L = quoteId(link);
  std::string sql;
  db::Params p;
  std::vector<db::ColumnDef> types;
  if (in.yld || in.yll) {
    ui::progress("Años de vida ajustados");
    if (in.yld) res.yldPerPerson = buildBurdenTable(r.scratch, BurdenKind::Disability, r);
    if (in.yll) res.yllPerPerson = buildBurdenTable(r.scratch, BurdenKind::LifeLost, r);
    TmpRmv(r.scratch, results(r));
    const bool both = in.yld && in.yll;
    const std::string X = both ? "AVAD" : in.yld ? "AVD" : "AVP";
    const std::string first = quoteId(both || in.yld ? "~$~AVD" : "~$~AVP");
    std::string total;
    // With both indices, AVAD is the sum of the two Ttl totals and becomes the reported field.
    if (both) {
      sql = "SELECT \"~$~AVD\"." + L + ", \"~$~AVD\".\"Ttl\" AS \"AVD\", \"~$~AVP\".\"Ttl\" AS \"AVP\", \"~$~AVD\".\"Ttl\" + "
            "\"~$~AVP\".\"Ttl\" AS \"AVAD\"";
      total = "\"~$~AVD\".\"Ttl\" + \"~$~AVP\".\"Ttl\"";
      types = {{"AVD", "DOUBLE"}, {"AVP", "DOUBLE"}, {"AVAD", "DOUBLE"}};
    } else {
      sql = "SELECT " + first + "." + L + ", " + first + ".\"Ttl\" AS " + quoteId(X);
      total = first + ".\"Ttl\"";
      types = {{X, "DOUBLE"}};
    }
    res.field = X;
    if (in.asRate) {
      p.emplace_back(r.factor);
      // Rate = factor × total / population total, with a zero population replaced by 1; e.g.
      // factor 1000, total 250 and population 50000 give 5.
      sql += ", Round(Div(?1 * (" + total + "), iif(" + people + ".\"Ttl\" = 0, 1, " + people + ".\"Ttl\")), 2) AS " +
             quoteId(X + "tsa");
      types.push_back({X + "tsa", "DOUBLE"});
      // The rate field, not the count, is then the field written, displayed and surfaced.
      res.field = X + "tsa";
    }
    if (in.lifeExp) {
      // EspVida is the life table's first group column, the expectancy at the first lower limit.
      sql += ", Round(" + table + "." + quoteId(F1) + ", 2) AS \"EspVida\"";
      types.push_back({"EspVida", "DOUBLE"});
    }
    std::string from = both ? "\"~$~AVD\" INNER JOIN \"~$~AVP\" ON \"~$~AVD\"." + L + " = \"~$~AVP\"." + L : first;
    // Each further table wraps the previous join in parentheses and joins on the first burden
    // table's link.
    if (in.asRate) from = "(" + from + ") INNER JOIN " + people + " ON " + first + "." + L + " = " + people + "." + L;
    if (in.lifeExp) from = "(" + from + ") INNER JOIN " + table + " ON " + first + "." + L + " = " + table + "." + L;
    sql += " FROM " + from + " ORDER BY " + first + ".rowid";
  } else {
    ui::progress("Tabla de vida");
    buildLifeTable(r.scratch, link, r.rows);
    TmpRmv(r.scratch, results(r));
    res.field = "EspVida";
    // With only lifeExp checked, the result is just the first group column of the freshly built
    // life table.
    sql = "SELECT " + L + ", Round(" + quoteId(F1) + ", 2) AS \"EspVida\" FROM " + table + " ORDER BY rowid";
    types = {{"EspVida", "DOUBLE"}};
  }
  {
    db::Database s = openScratch(r.scratch);
    db::Transaction t = s.transaction();
    // The result table is committed in its own transaction before the collection is written from
    // it.
    db::selectInto(s, out, sql, p, types);
    t.commit();
  }
  ui::progress("Colección de resultado");
  const std::string vector = outputVector(r);
  const OutputCollection collection{r.workingFolder, r.output, r.output, vector, link};
  writeOutputCollection(r.scratch, out, collection, res.field, res.field);
  gis::Engine& e = gis::Engine::instance();
  if (r.display)
    e.DisplayFile(r.output + "." + res.field, "Health", 1, 1, 1, 1, 0, -1, r.output + "." + res.field);
  if (r.surface) {
    SurfaceRequest sf = *r.surface;
    sf.divisorVector = vector;
    sf.values = res.field + ".avl";
    sf.palette = "Health";
    sf.layer = collection.collectionPath() + "." + res.field;
    sf.layerSymbol = "UniWhite";
    sf.layerFlag = 0;
    res.surface = makeSurface(r.workingFolder, sf, res.field, r.caption, r.display);
  }
  res.polygonsWithoutValue = polygonsWithoutValue(r.scratch, out, link, res.field, vector);
  gisattr::DeleteTmp(r.workingFolder, "~$~");
  return res;
}

}  // namespace health
