// The demographic run's census projections: by rates or by the best fitting curve.
#include "waterpop/demography_run.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/db/database.hpp"
#include "platform/db/ddl.hpp"
#include "platform/ui/ui.hpp"

namespace waterpop::detail {

using db::quoteId;

void Run::projections() {
  const int n = int(r_.censuses.size());
  db::Database& o = d();
  // Projections count forward from the last census: `yearOf(k)` is `last` plus k steps.
  const int last = year(n - 1);
  const std::string T = std::to_string(r_.yearsBetween);
  auto yearOf = [&](int k) { return last + k * r_.yearsBetweenProjections; };
  switch (r_.projection) {
    case Projection::Arithmetic:
    case Projection::Geometric: {
      const bool art = r_.projection == Projection::Arithmetic;
      // Only the last two censuses are used.
      const std::string t1 = censusTable(n - 2), t2 = censusTable(n - 1);
      const std::string p1 = col(t1, censusField(n - 2)), p2 = col(t2, censusField(n - 1));
      for (int k = 1; k <= r_.projections; ++k) {
        ui::progress("Proyección " + std::to_string(yearOf(k)), k, r_.projections);
        const std::string dlt = std::to_string(k * r_.yearsBetweenProjections);
        const std::string name = std::string(art ? "PryArtPbl" : "PryGmtPbl");
        const std::string field = name + " " + std::to_string(yearOf(k));
        // Arithmetic: P2 + (P2 − P1)/T·Δ, not rounded. Geometric: P2·((P2/P1)^(1/T))^Δ, rounded.
        // Example with P1 = 1000, P2 = 1200, T = 10 and Δ = 10: arithmetic gives 1400 and
        // geometric gives 1440.
        const std::string value =
            art ? p2 + " + (Div(" + p2 + " - " + p1 + ", " + T + ") * " + dlt + ")"
                : "CASE WHEN " + p1 + " = 0 OR " + p1 + " IS NULL OR " + p2 + " = 0 OR " + p2 +
                      " IS NULL THEN NULL ELSE Round(" + p2 + " * Pow(Pow(Div(" + p2 + ", " + p1 + "), 1.0 / " + T +
                      "), " + dlt + "), 0) END";
        const std::string table = name + std::to_string(k);
        db::selectInto(o, table,
                       "SELECT " + col(t1, link_) + ", " + value + " AS " + quoteId(field) + " FROM " +
                           join(t1, t2, link_, link_),
                       {}, reals({field}));
        // A projection beyond the largest real (huge censuses) is stored empty, not as infinity.
        const std::string over = " WHERE " + col(table, field) + " > 1.7976931348623157e308 OR " + col(table, field) +
                                 " < -1.7976931348623157e308";
        {
          db::Cursor c = o.query("SELECT " + col(table, link_) + " FROM " + quoteId(table) + over);
          while (c.next()) {
            const std::string id = c.value(0).toText();
            if (std::find(result.overflowEntities.begin(), result.overflowEntities.end(), id) ==
                result.overflowEntities.end())
              result.overflowEntities.push_back(id);
          }
        }
        o.exec("UPDATE " + quoteId(table) + " SET " + quoteId(field) + " = NULL" + over);
      }
      return;
    }
    case Projection::Logistic: {
      // K, M and A once: they depend only on the three censuses.
      const std::string t0 = censusTable(n - 3), t1 = censusTable(n - 2), t2 = censusTable(n - 1);
      // Multiplying by 1.0 makes the SQL arithmetic real rather than integer.
      const std::string P0 = "(1.0 * " + col(t0, censusField(n - 3)) + ")", P1 = "(1.0 * " + col(t1, censusField(n - 2)) + ")",
                        P2 = "(1.0 * " + col(t2, censusField(n - 1)) + ")";
      const std::string from = "(" + join(t0, t1, link_, link_) + ") INNER JOIN " + quoteId(t2) + " ON " +
                               col(t1, link_) + " = " + col(t2, link_);
      // K = (2·P0·P1·P2 − P1²·(P0 + P2)) / (P0·P2 − P1²). Example: P0 = 100, P1 = 200, P2 = 300
      // give −4000000 / −10000 = 400.
      const std::string K = "Div(2 * " + P0 + " * " + P1 + " * " + P2 + " - " + P1 + " * " + P1 + " * (" + P0 + " + " +
                            P2 + "), " + P0 + " * " + P2 + " - " + P1 + " * " + P1 + ")";
      db::selectInto(o, "~$~PblLmt",
                     "SELECT " + col("x", link_) + ", \"x\".\"P0\", \"x\".\"P1\", \"x\".\"P2\", \"x\".\"K\" AS \"PblLmt\" FROM (SELECT " +
                         col(t0, link_) + ", " + P0 + " AS \"P0\", " + P1 + " AS \"P1\", " + P2 + " AS \"P2\", " + K +
                         " AS \"K\" FROM " + from + ") AS \"x\"",
                     {}, reals({"P0", "P1", "P2", "PblLmt"}));
      const std::string Lm = "\"~$~PblLmt\".\"PblLmt\"", Q0 = "\"~$~PblLmt\".\"P0\"", Q1 = "\"~$~PblLmt\".\"P1\"",
                        Q2 = "\"~$~PblLmt\".\"P2\"";
      // M and A are left empty unless K lies above all three censuses and P0 and P1 are non-zero.
      // This keeps the divisions and the logarithm below defined.
      const std::string bad = Lm + " IS NULL OR " + Lm + " <= " + Q0 + " OR " + Lm + " <= " + Q1 + " OR " + Lm + " <= " +
                              Q2 + " OR " + Q0 + " IS NULL OR " + Q0 + " = 0 OR " + Q1 + " IS NULL OR " + Q1 + " = 0";
      // M = (K − P0)/P0 and A = (1/T)·ln(P0·(K − P1) / (P1·(K − P0))). With the example above, M =
      // 3 and A = 0.1·ln(1/3). Then Δ = 10 gives 400/(1 + 3·1/3) = 200, which is P1 again.
      db::selectInto(o, "~$~PrmMA",
                     "SELECT " + col("~$~PblLmt", link_) + ", " + Lm + ", CASE WHEN " + bad + " THEN NULL ELSE (" + Lm +
                         " - " + Q0 + ") / " + Q0 + " END AS \"PrmM\", CASE WHEN " + bad + " THEN NULL ELSE (1.0 / " + T +
                         ") * Log((" + Q0 + " * (" + Lm + " - " + Q1 + ")) / (" + Q1 + " * (" + Lm + " - " + Q0 +
                         "))) END AS \"PrmA\" FROM \"~$~PblLmt\"",
                     {}, reals({"PrmM", "PrmA"}));
      for (int k = 1; k <= r_.projections; ++k) {
        ui::progress("Proyección " + std::to_string(yearOf(k)), k, r_.projections);
        // Δ is measured from the third-to-last census year, which is the origin of the curve.
        const std::string dlt = std::to_string(yearOf(k) - year(n - 3));
        const std::string field = "PryLgsPbl " + std::to_string(yearOf(k));
        db::selectInto(o, "PryLgsPbl" + std::to_string(k),
                       "SELECT " + col("~$~PrmMA", link_) + ", CASE WHEN \"~$~PrmMA\".\"PblLmt\" IS NULL OR "
                       "\"~$~PrmMA\".\"PrmM\" IS NULL OR \"~$~PrmMA\".\"PrmA\" IS NULL THEN NULL ELSE "
                       "Round(\"~$~PrmMA\".\"PblLmt\" / (1 + (\"~$~PrmMA\".\"PrmM\" * Exp(\"~$~PrmMA\".\"PrmA\" * " + dlt +
                           "))), 0) END AS " + quoteId(field) + " FROM \"~$~PrmMA\"",
                       {}, reals({field}));
      }
      return;
    }
    case Projection::LeastSquares:
      leastSquares();
      return;
  }
}

// Per entity the curve of the strongest correlation; ties: linear before logarithmic and exponential
// before potential, any other tie keeps both curves. The potential curve gives way to the best of the
// other three where it cannot give the first projection.
void Run::leastSquares() {
  // Under AutoAdjust, `icp` has already filled `~$~Fit`, so the correlations are computed here
  // only for the other rate methods.
  if (r_.rate != RateMethod::AutoAdjust) {
    ui::progress("Correlación de los censos", 0, 0);
    correlations();
  }
  db::Database& o = d();
  const std::string FL = col("~$~Fit", link_), CL = col("~$~Chosen", link_);
  // The potential curve is tested at the first projection year to decide whether it may stand.
  const int first = year(int(r_.censuses.size()) - 1) + r_.yearsBetweenProjections;
  // The value of each curve at a year, Null above 1e308 (potential and exponential).
  auto value = [&](const std::string& tag, int y) -> std::string {
    const std::string A = col("~$~Fit", "A" + tag), B = col("~$~Fit", "B" + tag), Y = std::to_string(y);
    if (tag == "Lnl") return "Round(" + A + " + " + B + " * " + Y + ", 0)";
    if (tag == "Lgr") return "Round(" + A + " + " + B + " * Log(" + Y + "), 0)";
    // The base-10 logarithm of the result gives its magnitude. Above 308 the value would exceed
    // the largest double, so it is stored as NULL.
    const std::string log10 =
        tag == "Exp" ? "(Log(" + A + ") + " + B + " * " + Y + ") / Log(10)" : "(Log(" + A + ") + " + B + " * Log(" + Y + ")) / Log(10)";
    return "CASE WHEN " + A + " <= 0 OR " + A + " IS NULL OR " + log10 + " > 308 THEN NULL ELSE Round(" +
           (tag == "Exp" ? A + " * Exp(" + B + " * " + Y + ")" : A + " * Pow(" + Y + ", " + B + ")") + ", 0) END";
  };
  // Correlations are compared by absolute value, so a strong negative correlation counts as
  // strong.
  auto ge = [](const char* a, const char* b) {
    return "Abs(" + col("~$~Fit", a) + ") >= Abs(" + col("~$~Fit", b) + ")";
  };
  // The entities of each curve.
  const std::string ptnNull = "(" + value("Ptn", first) + ") IS NULL";
  // Each curve is picked where its |r| is at least that of the other three. Linear, exponential
  // and logarithmic may also take an entity where potential would win but is NULL at the first
  // year. Ties can leave an entity under more than one tag.
  db::selectInto(o, "~$~Chosen",
                 "SELECT " + FL + ", 'Ptn' AS \"Tag\" FROM \"~$~Fit\" WHERE " + ge("rPtn", "rLnl") + " AND " +
                     ge("rPtn", "rExp") + " AND " + ge("rPtn", "rLgr") +
                     " UNION ALL SELECT " + FL + ", 'Lnl' FROM \"~$~Fit\" WHERE " + ge("rLnl", "rExp") + " AND " +
                     ge("rLnl", "rLgr") + " AND (" + ge("rLnl", "rPtn") + " OR (" + ge("rPtn", "rExp") + " AND " +
                     ge("rPtn", "rLgr") + " AND " + ptnNull + "))" +
                     " UNION ALL SELECT " + FL + ", 'Exp' FROM \"~$~Fit\" WHERE " + ge("rExp", "rLnl") + " AND " +
                     ge("rExp", "rLgr") + " AND (" + ge("rExp", "rPtn") + " OR (" + ge("rPtn", "rLnl") + " AND " +
                     ge("rPtn", "rLgr") + " AND " + ptnNull + "))" +
                     " UNION ALL SELECT " + FL + ", 'Lgr' FROM \"~$~Fit\" WHERE " + ge("rLgr", "rLnl") + " AND " +
                     ge("rLgr", "rExp") + " AND (" + ge("rLgr", "rPtn") + " OR (" + ge("rPtn", "rLnl") + " AND " +
                     ge("rPtn", "rExp") + " AND " + ptnNull + "))",
                 {}, {{"Tag", "TEXT (3)"}});
  // Linear wins over logarithmic, exponential over potential.
  for (const auto& [loser, winner] : {std::pair<const char*, const char*>{"Lgr", "Lnl"}, {"Ptn", "Exp"}})
    o.exec("DELETE FROM \"~$~Chosen\" WHERE \"~$~Chosen\".\"Tag\" = '" + std::string(loser) + "' AND " + CL +
           " IN (SELECT " + col("w", link_) + " FROM \"~$~Chosen\" AS \"w\" WHERE \"w\".\"Tag\" = '" + winner + "')");
  // The second name is the `AdjTpe` label stored for each curve. Ptn is stored as "Pnt".
  const std::pair<const char*, const char*> tags[4] = {{"Ptn", "Pnt"}, {"Lnl", "Lnl"}, {"Exp", "Exp"}, {"Lgr", "Lgr"}};
  for (int k = 1; k <= r_.projections; ++k) {
    const int y = year(int(r_.censuses.size()) - 1) + k * r_.yearsBetweenProjections;
    ui::progress("Proyección " + std::to_string(y), k, r_.projections);
    const std::string field = "PryPbl " + std::to_string(y), K = std::to_string(k);
    for (const auto& [tag, adj] : tags) {
      const std::string t = std::string("Pry") + tag + "Pbl" + K;
      db::selectInto(o, t,
                     "SELECT " + FL + ", " + value(tag, y) + " AS " + quoteId(field) + ", '" + adj +
                         "' AS \"AdjTpe\" FROM \"~$~Fit\" INNER JOIN \"~$~Chosen\" ON " + FL + " = " + CL +
                         " WHERE \"~$~Chosen\".\"Tag\" = '" + tag + "'",
                     {}, {{field, "Double"}, {"AdjTpe", "TEXT (3)"}});
      // Potential rows that are NULL at a later year are removed. Those entities then show an
      // empty value in the combined table.
      if (std::string(tag) == "Ptn") o.exec("DELETE FROM " + quoteId(t) + " WHERE " + col(t, field) + " IS NULL");
    }
    auto all = [&](const char* tag) {
      const std::string t = quoteId(std::string("Pry") + tag + "Pbl" + K);
      return "SELECT " + t + ".* FROM " + t;
    };
    // The LEFT JOIN from `IdnGgr` lists every identifier, with an empty value where no curve was
    // chosen. An entity kept under two tied curves gets one row per curve.
    db::selectInto(o, "PryPbl" + K,
                   "SELECT \"IdnGgr\".\"IdnEnt\", " + col("u", field) + ", \"u\".\"AdjTpe\" FROM \"IdnGgr\" LEFT JOIN (" +
                       all("Ptn") + " UNION ALL " + all("Lnl") + " UNION ALL " + all("Exp") + " UNION ALL " + all("Lgr") +
                       ") AS \"u\" ON \"IdnGgr\".\"IdnEnt\" = " + col("u", link_) + " ORDER BY \"IdnGgr\".\"IdnEnt\" ASC",
                   {}, {{field, "Double"}, {"AdjTpe", "TEXT (3)"}});
  }
}

}  // namespace waterpop::detail
