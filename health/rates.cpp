#include "health/rates.hpp"

#include <cmath>
#include <stdexcept>

#include "gisattr/gisattr.hpp"
#include "platform/base/numtext.hpp"
#include "platform/db/ddl.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/raster.hpp"
#include "platform/ui/ui.hpp"

namespace health {

using db::quoteId;

namespace {

const double kStandardSize = 100000;

std::string scratchTable(const std::string& header) { return quoteId("~$~" + header); }

std::vector<db::ColumnDef> doubles(const std::vector<std::string>& names) {
  std::vector<db::ColumnDef> defs;
  for (const std::string& n : names) defs.push_back({n, "double"});
  return defs;
}

}  // namespace

std::vector<long long> buildDirectStandard(const std::string& scratch, const std::string& divisorHeader,
                                           const std::string& key, const std::vector<std::string>& results) {
  db::Database s = openScratch(scratch);
  db::Transaction t = s.transaction();
  db::dropTable(s, "~$~04StnDvd");
  const std::string D = scratchTable(divisorHeader);
  // The totals row (key -1) doubles both sums; the ratio is the same with or without it.
  std::string sql = "SELECT -1 AS " + quoteId(key);
  std::vector<db::ColumnDef> types{{key, "int"}};
  for (const std::string& r : results) {
    sql += ", CLng(Round(Div(Sum(" + quoteId(r) + ") * ?1, Sum(\"Ttl\")), 0)) AS " + quoteId(r);
    types.push_back({r, "int"});
  }
  sql += ", CLng(?1) AS \"Ttl\" FROM " + D;
  types.push_back({"Ttl", "int"});
  db::selectInto(s, "~$~04StnDvd", sql, {kStandardSize}, types);
  std::vector<long long> out;
  {
    db::Cursor c = s.query("SELECT * FROM \"~$~04StnDvd\"");
    if (c.next())
      for (std::size_t i = 0; i < results.size(); ++i) {
        const db::Value v = c.value(int(i) + 1);
        out.push_back(v.isNull() ? 0 : std::llround(*v.number()));
      }
  }
  t.commit();
  return out;
}

IndirectStandard buildIndirectStandard(const std::string& scratch, const std::string& numeratorHeader,
                                       const std::string& divisorHeader, const std::string& key,
                                       const std::vector<std::string>& results) {
  db::Database s = openScratch(scratch);
  db::Transaction t = s.transaction();
  db::dropTable(s, "~$~06StnRte");
  const std::string N = scratchTable(numeratorHeader), D = scratchTable(divisorHeader);
  // Each group table summed on its own: a cross join of the two would scale every rate by the
  // ratio of their row counts.
  std::string n = "SELECT ", d = "SELECT ";
  for (std::size_t i = 0; i < results.size(); ++i) {
    n += "Sum(" + quoteId(results[i]) + ") AS \"n" + std::to_string(i) + "\", ";
    d += "Sum(" + quoteId(results[i]) + ") AS \"d" + std::to_string(i) + "\", ";
  }
  n += "Sum(\"Ttl\") AS \"nT\" FROM " + N;
  d += "Sum(\"Ttl\") AS \"dT\" FROM " + D;
  std::string sql = "SELECT -1 AS " + quoteId(key);
  std::vector<db::ColumnDef> types{{key, "int"}};
  for (std::size_t i = 0; i < results.size(); ++i) {
    sql += ", Div(a.\"n" + std::to_string(i) + "\", b.\"d" + std::to_string(i) + "\") AS " + quoteId(results[i]);
    types.push_back({results[i], "double"});
  }
  sql += ", Div(a.\"nT\", b.\"dT\") AS \"Ttl\" FROM (" + n + ") AS a, (" + d + ") AS b";
  types.push_back({"Ttl", "double"});
  db::selectInto(s, "~$~06StnRte", sql, {}, types);
  IndirectStandard out;
  {
    db::Cursor c = s.query("SELECT * FROM \"~$~06StnRte\"");
    if (c.next()) {
      for (std::size_t i = 0; i < results.size(); ++i) out.rates.push_back(c.value(int(i) + 1).number().value_or(0));
      out.total = c.value(int(results.size()) + 1).number().value_or(0);
    }
  }
  t.commit();
  return out;
}

std::string totalColumn(const RateRequest& r) {
  if (r.factorHidden && !r.direct && !r.indirect) return "Ttl_(%)";
  const std::string F = r.factorHidden ? "100" : r.factor;
  if (r.direct) return "TtlDrc_x_" + F;
  if (r.indirect) return "TtlInd_x_" + F;
  return "TtlCrd_x_" + F;
}

std::string rateRequestProblem(const RateRequest& r) {
  if (std::string p = resultNamesProblem(r.results); !p.empty()) return p;
  if (r.results.empty()) return "Elija al menos un par de campos.";
  if (!r.factorHidden) {
    const auto f = base::parseNumber(r.factor);
    if (!f || *f <= 0) return "El factor de la tasa \"" + r.factor + "\" no es un número mayor que 0.";
  }
  const auto wll = base::parseNumber(r.healthyShare);
  if (!wll || *wll < 0 || *wll > 100)
    return "El \"% del periodo en salud\" \"" + r.healthyShare + "\" no es un número entre 0 y 100.";
  if (r.direct) {
    if (r.directCells.size() != r.results.size()) return "Falta la población estándar de alguna línea.";
    for (std::size_t i = 0; i < r.results.size(); ++i) {
      const auto v = base::parseWhole(r.directCells[i]);
      if (!v || *v < 0)
        return "La población estándar \"" + r.directCells[i] + "\" de " + r.results[i] +
               " (columna Direct) no es un número entero.";
    }
  }
  if (r.indirect) {
    if (r.indirectCells.size() != r.results.size()) return "Falta la tasa estándar de alguna línea.";
    for (std::size_t i = 0; i < r.results.size(); ++i) {
      const auto v = base::parseNumber(r.indirectCells[i]);
      if (!v || *v < 0)
        return "La tasa estándar \"" + r.indirectCells[i] + "\" de " + r.results[i] +
               " (columna Indirect) no es un número.";
    }
    if (const auto v = base::parseNumber(r.totalStandardRate); !v || *v < 0)
      return "La tasa total de la población estándar \"" + r.totalStandardRate + "\" no es un número.";
  }
  try {
    db::checkNewName(r.output.table);
    db::checkNewName(r.output.name);
  } catch (const db::Error& e) {
    return e.what();
  }
  for (const std::string& res : r.results)
    if (db::equalsNoCase(res, r.key)) return "El nombre de resultado \"" + res + "\" es el del campo de enlace.";
  if (db::equalsNoCase(r.output.table, "~$~O") || r.output.table.rfind("~$~", 0) == 0)
    return "El nombre de la tabla de salida \"" + r.output.table + "\" está reservado.";
  // Rasters in another system than the polygons, polygons that give no lengths on the ground to a
  // frame or (in other units than metres) to a neighbourhood, and a population per cell short of
  // the polygons: refused before anything is written.
  if (r.smoothing) {
    if (std::string p = smoothingLayersProblem(*r.smoothing); !p.empty()) return p;
  }
  if (r.surface) return surfaceSystemProblem(*r.surface);
  return {};
}

RateResult runRates(const RateRequest& r) {
  if (std::string p = rateRequestProblem(r); !p.empty()) throw std::runtime_error(p);
  RateResult result;
  const std::string N = scratchTable(r.numeratorHeader), D = scratchTable(r.divisorHeader);
  const std::string L = quoteId(r.key);
  const double F = r.factorHidden ? 100 : *base::parseNumber(r.factor);
  const double W = *base::parseNumber(r.healthyShare);
  const std::string O = "~$~" + r.output.table;
  const std::string T = totalColumn(r);
  result.total = T;
  ui::progress("Tasas", 1, 4);
  {
    db::Database s = openScratch(r.scratch);
    db::Transaction t = s.transaction();
    // Tables of an earlier run.
    for (const char* name : {"~$~03Crd", "~$~05Drc", "~$~07Ind", "~$~O", "~$~Smt", "~$~Slc"}) db::dropTable(s, name);
    db::dropTable(s, O);
    long long T0 = 0;
    if (r.direct) {
      std::string set;
      db::Params p;
      for (std::size_t i = 0; i < r.results.size(); ++i) {
        const long long v = *base::parseWhole(r.directCells[i]);
        T0 += v;
        set += (i ? ", " : "") + quoteId(r.results[i]) + " = ?" + std::to_string(i + 1);
        p.emplace_back(v);
      }
      p.emplace_back(T0);
      s.exec("UPDATE \"~$~04StnDvd\" SET " + set + ", \"Ttl\" = ?" + std::to_string(p.size()), p);
    }
    if (r.indirect) {
      std::string set;
      db::Params p;
      for (std::size_t i = 0; i < r.results.size(); ++i) {
        set += (i ? ", " : "") + quoteId(r.results[i]) + " = ?" + std::to_string(i + 1);
        p.emplace_back(*base::parseNumber(r.indirectCells[i]));
      }
      p.emplace_back(*base::parseNumber(r.totalStandardRate));
      s.exec("UPDATE \"~$~06StnRte\" SET " + set + ", \"Ttl\" = ?" + std::to_string(p.size()), p);
    }
    // Crude rates: cases count for W percent of the period, everyone else for the whole period.
    std::string sql = "SELECT " + D + "." + L;
    std::vector<std::string> cols = r.results;
    cols.push_back("Ttl");
    for (const std::string& c : cols) {
      const std::string n = N + "." + quoteId(c), d = D + "." + quoteId(c);
      sql += ", IIf(" + d + " = 0, NULL, Div(" + n + ", " + d + " + (((?1 / 100.0) - 1.0) * " + n + "))) AS " +
             quoteId(c);
    }
    sql += " FROM " + N + " INNER JOIN " + D + " ON " + N + "." + L + " = " + D + "." + L + " ORDER BY " + D +
           ".rowid";
    db::selectInto(s, "~$~03Crd", sql, {W}, doubles(cols));
    if (r.direct) {
      sql = "SELECT c." + L;
      for (const std::string& x : r.results)
        sql += ", c." + quoteId(x) + " * s." + quoteId(x) + " AS " + quoteId(x);
      sql += " FROM \"~$~03Crd\" AS c, \"~$~04StnDvd\" AS s ORDER BY c.rowid";
      db::selectInto(s, "~$~05Drc", sql, {}, doubles(r.results));
      db::addColumn(s, "~$~05Drc", {"Ttl", "float"});
      std::string sum = "0";
      for (const std::string& x : r.results) sum += " + " + quoteId(x);
      s.exec("UPDATE \"~$~05Drc\" SET \"Ttl\" = Div(" + sum + ", ?1)", {T0});
    }
    if (r.indirect) {
      sql = "SELECT " + D + "." + L;
      for (const std::string& x : r.results)
        sql += ", " + D + "." + quoteId(x) + " * s." + quoteId(x) + " AS " + quoteId(x);
      sql += " FROM " + D + ", \"~$~06StnRte\" AS s ORDER BY " + D + ".rowid";
      db::selectInto(s, "~$~07Ind", sql, {}, doubles(r.results));
      db::addColumn(s, "~$~07Ind", {"Ttl", "float"});
      std::string sum = "0";
      for (const std::string& x : r.results) sum += " + \"~$~07Ind\"." + quoteId(x);
      s.exec("UPDATE \"~$~07Ind\" SET \"Ttl\" = Div(" + sum + ", " + D + ".\"Ttl\") FROM " + D + " WHERE \"~$~07Ind\"." +
             L + " = " + D + "." + L);
    }
    t.commit();
  }
  TmpRmv(r.scratch, r.results);
  ui::progress("Resultado", 2, 4);
  {
    db::Database s = openScratch(r.scratch);
    db::Transaction t = s.transaction();
    const std::string crd = "Round(c.\"Ttl\" * ?1, 2)";
    const std::string drc = "Round(d.\"Ttl\" * ?1, 2)";
    const std::string ind = "Round(Div(c.\"Ttl\", i.\"Ttl\") * s.\"Ttl\" * ?1, 2)";
    const std::string rsm = "Round(Div(c.\"Ttl\", i.\"Ttl\"), 4)";
    std::string sql;
    std::vector<db::ColumnDef> types;
    if (!r.direct && !r.indirect) {
      sql = "SELECT c." + L + " AS " + L + ", " + crd + " AS " + quoteId(T) + " FROM \"~$~03Crd\" AS c";
      types = doubles({T});
      result.resultTable = "~$~03Crd";
    } else if (r.direct && !r.indirect) {
      sql = "SELECT c." + L + " AS " + L + ", " + drc + " AS " + quoteId(T) + ", " + crd +
            " AS \"TtlCrd\" FROM \"~$~03Crd\" AS c INNER JOIN \"~$~05Drc\" AS d ON c." + L + " = d." + L;
      types = doubles({T, "TtlCrd"});
      result.resultTable = "~$~05Drc";
    } else if (!r.direct) {
      sql = "SELECT c." + L + " AS " + L + ", " + ind + " AS " + quoteId(T) + ", " + rsm + " AS \"RSM\", " + crd +
            " AS \"TtlCrd\" FROM \"~$~06StnRte\" AS s, \"~$~03Crd\" AS c INNER JOIN \"~$~07Ind\" AS i ON c." + L +
            " = i." + L;
      types = doubles({T, "RSM", "TtlCrd"});
      result.resultTable = "~$~07Ind";
    } else {
      sql = "SELECT c." + L + " AS " + L + ", " + drc + " AS " + quoteId(T) + ", " + ind + " AS \"TtlInd\", " + rsm +
            " AS \"RSM\", " + crd + " AS \"TtlCrd\" FROM \"~$~06StnRte\" AS s, \"~$~03Crd\" AS c INNER JOIN " +
            "\"~$~05Drc\" AS d ON c." + L + " = d." + L + " INNER JOIN \"~$~07Ind\" AS i ON c." + L + " = i." + L;
      types = doubles({T, "TtlInd", "RSM", "TtlCrd"});
      result.resultTable = "~$~05Drc";
    }
    db::selectInto(s, O, sql + " ORDER BY c.rowid", {F}, types);
    t.commit();
  }
  if (r.smoothing) {
    ui::progress("Suavización", 3, 4);
    result.polygonsWithoutCells =
        Smt(r.workingFolder, r.scratch, result.resultTable, r.divisorHeader, r.key, *r.smoothing);
    db::Database s = openScratch(r.scratch);
    db::Transaction t = s.transaction();
    db::addColumn(s, O, {T + "Smt", "float"});
    s.exec("UPDATE " + quoteId(O) + " SET " + quoteId(T + "Smt") + " = Round(x.\"E\" * ?1, 2) FROM \"~$~Smt\" AS x WHERE " +
               quoteId(O) + "." + L + " = x." + L,
           {F});
    t.commit();
  }
  if (r.interval) {
    db::Database s = openScratch(r.scratch);
    db::Transaction t = s.transaction();
    db::addColumn(s, O, {T + "Cnf", "float"});
    // Half-width of the normal-approximation interval of p = T / F over the entity's divisor
    // total; Null where the root or the division is undefined.
    s.exec("UPDATE " + quoteId(O) + " SET " + quoteId(T + "Cnf") + " = Round(1.96 * Sqr(Div(" + quoteId(O) + "." +
               quoteId(T) + " * (?1 - " + quoteId(O) + "." + quoteId(T) + "), " + D + ".\"Ttl\")), 2) FROM " + D +
               " WHERE " + quoteId(O) + "." + L + " = " + D + "." + L,
           {F});
    t.commit();
  }
  ui::progress("Colección de salida", 4, 4);
  writeOutputCollection(r.scratch, O, r.output, T);
  result.polygonsWithoutValue = polygonsWithoutValue(r.scratch, O, r.key, T, r.output.vector);
  const std::string collection = r.output.collectionPath();
  if (r.surface) {
    result.surface = makeSurface(r.workingFolder, *r.surface, T, r.caption, r.display);
  } else if (r.display) {
    gis::Engine& e = gis::Engine::instance();
    e.DisplayFile(collection + "." + T, "PolyUnipolarWred", 1, 1, 1, 1, 0, -1, r.output.table + "." + T);
    if (r.direct && r.indirect)
      e.DisplayFile(collection + ".TtlInd", "PolyUnipolarWred", 1, 1, 1, 1, 0, -1, r.output.table + "." + T);
  }
  gisattr::DeleteTmp(r.workingFolder, "~$~");
  return result;
}

}  // namespace health
