// The demographic run's population growth: the rates of each census pair (geometric, exponential
// or either by the correlation of the censuses) and the fits of the four curves per entity.
#include "waterpop/demography_run.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/database.hpp"
#include "platform/db/ddl.hpp"
#include "platform/ui/ui.hpp"
#include "waterpop/indicator_tables.hpp"

namespace waterpop::detail {

using db::quoteId;

namespace {

// Pearson's correlation of (x, y); nullopt when the term under the root is 0 or below.
std::optional<double> pearson(const std::vector<double>& x, const std::vector<double>& y) {
  // The count is held as a double, so the products `n * sxx` and `n * sxy` below are computed in
  // floating point. An empty `x` leaves every sum at 0, so `under` is 0 and the function returns
  // nullopt.
  const double n = double(x.size());
  double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sx += x[i];
    sy += y[i];
    sxx += x[i] * x[i];
    syy += y[i] * y[i];
    sxy += x[i] * y[i];
  }
  // This is the product of the two spread terms, each equal to n² times a variance. A constant
  // series makes its factor 0. Example: y = {3, 3} gives 2·18 − 6² = 0, so the function returns
  // nullopt instead of dividing by zero.
  const double under = (n * sxx - sx * sx) * (n * syy - sy * sy);
  // The test is written as `!(under > 0)` so that a NaN product is also turned away, not only zero
  // or negative values.
  if (!(under > 0)) return std::nullopt;
  return (n * sxy - sx * sy) / std::sqrt(under);
}

}  // namespace

// One rate table of a census pair (the same table for both censuses: no join).
void Run::rateTables(bool geometric, const std::string& t1, const std::string& f1, const std::string& t2,
                     const std::string& f2, const std::string& out, const std::string& field) {
  const std::string p1 = col(t1, f1), p2 = col(t2, f2);
  // When both censuses are columns of one table, the rows are read straight from it. Otherwise the
  // two tables are matched on `link_`.
  const std::string from = t1 == t2 ? quoteId(t1) : join(t1, t2, link_, link_);
  const std::string t = std::to_string(r_.yearsBetween);
  // Geometric rate: ((P2/P1)^(1/t) − 1)·100, rounded to one decimal. Exponential rate:
  // (1/t)·ln(P2/P1)·100. Example with P1 = 1000, P2 = 1210, t = 10: both give 1.9. The geometric
  // form is left empty only for a zero or null P1. The exponential form also needs a non-zero P2,
  // because it takes a logarithm.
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
  // The join is built only once per run. Later calls reuse `~$~PblCnj` as it stands.
  if (joined_) return;
  joined_ = true;
  const int n = int(r_.censuses.size());
  std::string cols = col(censusTable(0), link_), from;
  for (int i = 0; i < n; ++i) cols += ", " + col(censusTable(i), censusField(i));
  // The code opens n − 1 parentheses, and each join closes one. For three censuses it builds ((A
  // INNER JOIN B ON …) INNER JOIN C ON …). Because the joins are inner, an entity missing from any
  // census is dropped. With a single census there is no join at all.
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
  // Column 0 of `~$~PblCnj` is the link and columns 1..n are the censuses in census order. The
  // read loop below depends on this layout.
  censusJoin();
  const int n = int(r_.censuses.size());
  std::vector<double> years, lnYears;
  for (int i = 0; i < n; ++i) {
    years.push_back(year(i));
    lnYears.push_back(std::log(double(year(i))));
  }
  db::Database& o = d();
  // The link column keeps the type it had in the joined table, and falls back to Double when no
  // type is declared.
  const std::string linkType = o.columns("~$~PblCnj")[0].declaredType;
  std::vector<db::ColumnDef> defs{{link_, linkType.empty() ? "Double" : linkType}};
  for (const char* c : {"rLnl", "rExp", "rLgr", "rPtn", "ALnl", "BLnl", "AExp", "BExp", "ALgr", "BLgr", "APtn", "BPtn"})
    defs.push_back({c, "Double"});
  db::createTable(o, "~$~Fit", defs);
  // All rows are read into memory and the cursor is closed, because its scope ends, before any
  // insert into `~$~Fit` is made.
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
    // Example with years {2000, 2010} and P {100, 200}: B = (1204000 − 1203000) / (16080200 −
    // 16080100) = 10 and A = (300 − 40100) / 2 = −19900. Check: −19900 + 10·2000 = 100.
    b = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    a = (sy - b * sx) / n;
  };
  const std::string insert = "INSERT INTO \"~$~Fit\" VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)";
  // Missing, infinite and NaN results are all stored as NULL.
  auto opt = [](std::optional<double> v) { return v && std::isfinite(*v) ? db::Value(*v) : db::Value(); };
  for (const auto& [key, p] : rows) {
    db::Params v{key};
    // If any census is empty for an entity, none of its curves are fitted.
    const bool all = std::all_of(p.begin(), p.end(), [](const auto& x) { return x.has_value(); });
    std::vector<double> P, lnP;
    bool logs = all;
    if (all)
      for (const auto& x : p) {
        P.push_back(*x);
        // A zero or negative census turns off only the two curves fitted on ln P. The linear and
        // logarithmic curves are still fitted.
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
    // The parameters go key first, then the four r values, then the A, B pairs. This matches the
    // 13 placeholders and the column order given in `defs`.
    for (const auto& r : {rLnl, rExp, rLgr, rPtn}) v.push_back(opt(r));
    double a = 0, b = 0;
    auto put = [&](bool ok, const std::vector<double>& x, const std::vector<double>& y, bool expA) {
      if (!ok) {
        // A curve that cannot be fitted still takes two NULL slots, so the coefficients of the
        // curves after it stay in their own columns.
        v.resize(v.size() + 2);
        return;
      }
      fit(x, y, a, b);
      // The exponential and potential curves are fitted on ln P, so the stored A is e^a. This
      // gives P = A·e^(B·year) or P = A·year^B.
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
  // Example: prefix "ICPgmt" with censuses 2000 and 2010 gives "ICPgmt 2000-2010". An empty prefix
  // gives " 2000-2010".
  auto pairField = [&](const char* prefix, int k) {
    return std::string(prefix) + " " + std::to_string(year(k)) + "-" + std::to_string(year(k + 1));
  };
  // A census without a value for an entity (an empty cell) leaves empty what needs it: say which.
  for (int i = 0; i < n; ++i) {
    std::vector<std::string> ids;
    long long count = 0;
    db::Cursor c = o.query("SELECT " + col(censusTable(i), link_) + " FROM " + quoteId(censusTable(i)) + " WHERE " +
                           col(censusTable(i), censusField(i)) + " IS NULL ORDER BY 1");
    // Every empty row is counted, but only the first `kListed` identifiers, in link order, are
    // kept for the message.
    while (c.next())
      if (count++ < static_cast<long long>(kListed)) ids.push_back(c.value(0).toText());
    if (count == 0) continue;
    std::string list;
    for (const std::string& id : ids) list += (list.empty() ? "" : ", ") + id;
    // The identifiers that were counted but not listed are summed up as "y N más".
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
    // With a fixed method there is one table per consecutive census pair, `IncCrcPbl0` to
    // `IncCrcPbl(n−2)`.
    for (int k = 0; k + 1 < n; ++k) {
      ui::progress("Tasa de crecimiento " + pairField("", k), k + 1, n - 1);
      rateTables(g, censusTable(k), censusField(k), censusTable(k + 1), censusField(k + 1),
                 "IncCrcPbl" + std::to_string(k), pairField(g ? "ICPgmt" : "ICPexp", k));
    }
    // Only the rate of the last census pair is reported as the run's result.
    table = "IncCrcPbl" + std::to_string(n - 2);
    field = pairField(r_.rate == RateMethod::Geometric ? "ICPgmt" : "ICPexp", n - 2);
  } else {
    ui::progress("Correlación de los censos", 0, 0);
    correlations();
    // Entities whose exponential correlation reaches the coefficient get exponential rates. All
    // others, including those with a NULL `rExp`, get geometric rates. The two conditions split
    // the fitted rows with no overlap.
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
      // Both rate tables use the same field name `F`, so their columns line up in the UNION ALL
      // below.
      rateTables(true, "~$~CnsGmt", censusField(k), "~$~CnsGmt", censusField(k + 1), "~$~CrcGmtPbl" + K, F);
      rateTables(false, "~$~CnsExp", censusField(k), "~$~CnsExp", censusField(k + 1), "~$~CrcExpPbl" + K, F);
      const std::string atj = pairField("ICPatj", k);
      // The union tags each row with the method that produced it, 'Exp' or 'Gmt', and sorts the
      // rows by link.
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

}  // namespace waterpop::detail
