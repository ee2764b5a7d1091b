// The demographic run's indicator tables: distribution of the population, population in arid
// zones (De Martonne or Lang), estimated domestic water consumption and water stress.
#include "waterpop/demography_run.hpp"

#include <cmath>
#include <stdexcept>

#include "platform/base/numtext.hpp"
#include "platform/db/database.hpp"
#include "platform/db/ddl.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/ui.hpp"
#include "waterpop/collection.hpp"
#include "waterpop/indicator_tables.hpp"

namespace waterpop::detail {

using db::quoteId;

void Run::idp(PieceSet& result) {
  ui::progress("Indicador de distribución de población", 0, 0);
  // `TmpSmaPbl` has a single row holding the total population. The cross join below divides each
  // entity by it. Example: 250 out of 1000 gives 25.
  db::selectInto(d(), "TmpSmaPbl", "SELECT Sum(\"TmpPblTtl\".\"PblTtl\") AS \"SmaPbl\" FROM \"TmpPblTtl\"", {}, reals({"SmaPbl"}));
  db::selectInto(d(), "IncDstPbl",
                 "SELECT " + col("TmpPblTtl", link_) +
                     ", Round(Div(\"TmpPblTtl\".\"PblTtl\", \"TmpSmaPbl\".\"SmaPbl\") * 100, 5) AS \"IDP\" FROM "
                     "\"TmpPblTtl\", \"TmpSmaPbl\"",
                 {}, reals({"IDP"}));
  result.add("IncDstPbl", "IDP", link_);
  // When IPZA is also requested, `ipza` makes the population image itself, so the identifier image
  // is not built here.
  if (r_.items[IPZA]) return;
  ui::progress("Imagen de identificadores", 0, 0);
  populationSurface(identifierRaster(), true);
}

void Run::ipza(PieceSet& result, PieceSet& annex) {
  gis::Engine& e = gis::Engine::instance();
  ui::progress("Identificadores sobre la imagen de temperatura", 0, 0);
  const std::string vector = collectionVector(in_);
  // The document path is the vector path with its last four characters replaced by ".vdc".
  const std::string vdc = vector.substr(0, vector.size() - 4) + ".vdc";
  std::string type = e.ReadVectorDocField(vdc, 36);
  // An empty field 36 is treated as "1".
  if (type.empty()) type = "1";
  module("Initial", {"~$~IdnEnt.rst", type, "1", "0", "1", r_.temperature, "classes"});
  module("Polyras", {vector, "~$~IdnEnt.rst", "1"});
  const auto minimum = base::parseNumber(e.ReadVectorDocField(vdc, 13));
  const auto maximum = base::parseNumber(e.ReadVectorDocField(vdc, 14));
  // Both extreme identifiers must be numbers, because they set the range bounds of the Reclass
  // call below.
  if (!minimum || !maximum) throw std::runtime_error("El vector " + vector + " no documenta sus identificadores extremos.");
  // The upper bound is one above the floor of the maximum. Example: a maximum of 57.4 gives 58.
  const std::string M = num(std::floor(*maximum) + 1);
  module("Reclass", {"i", "~$~IdnEnt.rst", "~$~BoolMask.rst", "2", "0", "-99999", num(*minimum), "1", num(*minimum), M,
                     "-9999", "1"});

  // The population per cell: picked, or made on the temperature grid.
  std::string P;
  // The population image is built on the identifier grid when IDP is requested or
  // `createPopulation` is set. Otherwise the raster named in the request is used as it is.
  if (r_.items[IDP] || r_.createPopulation) {
    ui::progress("Imagen de población", 0, 0);
    P = populationSurface("~$~IdnEnt.rst", true);
  } else {
    P = r_.populationRaster;
  }

  ui::progress("Grado de humedad", 0, 0);
  const std::string B = base();
  std::string D;
  // The two branches differ in the Scalar step on temperature, which only this branch runs, and in
  // the bound passed to Reclass: 20 here and 40 in the other branch. Both branches mask their
  // results with `~$~BoolMask.rst`.
  if (r_.dryness == Dryness::DeMartonne) {
    module("Scalar", {r_.temperature, "~$~tpr.rst", "1", "10"});
    module("Overlay", {"42", r_.precipitation, "~$~tpr.rst", "~$~MrtClc.rst"});
    module("Overlay", {"3", "~$~MrtClc.rst", "~$~BoolMask.rst", B + "_MrtClc.rst"});
    // `made` collects the output files that are kept, each with the `W_` prefix.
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
    // Identifier 0 is dropped here.
    db::selectInto(d(), T + "02", "SELECT " + quoteId(T + "01") + ".* FROM " + quoteId(T + "01") + " WHERE " + col(T + "01", "IdnEnt") + " <> 0");
    // Starting from `TmpPblTtl` with a LEFT JOIN keeps every entity. An entity with no population
    // in the zone gets NULL, which the next step turns into 0.
    db::selectInto(d(), T + "03",
                   "SELECT " + col("TmpPblTtl", link_) + ", " + col(T + "02", V) + " FROM \"TmpPblTtl\" LEFT JOIN " +
                       quoteId(T + "02") + " ON " + col("TmpPblTtl", link_) + " = " + col(T + "02", "IdnEnt"));
    db::selectInto(d(), Z,
                   "SELECT " + col(T + "03", link_) + ", IIF(" + col(T + "03", V) + " IS NULL, 0, Round(" +
                       col(T + "03", V) + ", 0)) AS " + quoteId(PZ) + " FROM " + quoteId(T + "03"),
                   {}, reals({PZ}));
    // The share is rounded to one decimal. Example: 300 in the zone out of 1200 gives 25.0.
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
  // The identifier image is made here only when neither IDP nor IPZA runs. Otherwise an earlier
  // step is relied on to have left `~$~IdnEnt.rst`.
  if (!r_.items[IDP] && !r_.items[IPZA]) {
    module("Initial", {ids, "2", "1", "0", "1", r_.temperature, "classes"});
    module("Polyras", {collectionVector(in_), ids, "1"});
  }
  valuesTable("~$~Tpr", "~$~TprMdaAnl", extract(ids, r_.temperature, 4, "~$~AvrTpr.avl"));
  db::Database& o = d();
  // Identifier 0 is dropped, and the mean temperature is rounded to one decimal before it is
  // classed.
  db::selectInto(o, "Tpr",
                 "SELECT \"~$~Tpr\".\"IdnEnt\", Round(\"~$~Tpr\".\"~$~TprMdaAnl\", 1) AS \"TprMdaAnl\" FROM \"~$~Tpr\" "
                 "WHERE \"~$~Tpr\".\"IdnEnt\" <> 0", {},
                 reals({"TprMdaAnl"}));
  struct Class {
    const char *tag, *pop;
    int low, mid, high;
  };
  // Each class has three per-person values: one for a mean below 18, one for 18 to 22 inclusive,
  // and one above 22. Example: an Mda entity at 20 gets 205. A NULL temperature gives NULL.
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
    // The class total is the class population times the per-person value. Example: 1000 people of
    // class Rsd at 25 degrees give 400·1000 = 400000.
    db::selectInto(o, "CnsTtl" + t,
                   "SELECT " + col("~$~CnsCls" + t, "IdnEnt") + ", " + col(c.pop, "~$~Cls" + t) + " * " + col("~$~CnsCls" + t, "~$~Cns" + t) +
                       " AS " + quoteId(out) + " FROM " + join(c.pop, "~$~CnsCls" + t, link_, "IdnEnt"),
                   {}, reals({out}));
  }
  // The inner joins keep only entities present in all three class totals.
  db::selectInto(o, "IncCnsDmsEstAgu",
                 "SELECT \"CnsTtlRsd\".\"IdnEnt\", \"CnsTtlRsd\".\"CnsRsd(L/día)\" + \"CnsTtlMda\".\"CnsMda(L/día)\" + "
                 "\"CnsTtlPlr\".\"CnsPlr(L/día)\" AS \"ICDEA(L/día)\" FROM (\"CnsTtlRsd\" INNER JOIN \"CnsTtlMda\" ON "
                 "\"CnsTtlRsd\".\"IdnEnt\" = \"CnsTtlMda\".\"IdnEnt\") INNER JOIN \"CnsTtlPlr\" ON \"CnsTtlRsd\".\"IdnEnt\" = "
                 "\"CnsTtlPlr\".\"IdnEnt\"",
                 {}, reals({"ICDEA(L/día)"}));
  for (const Class& c : classes) {
    const std::string t = c.tag;
    // Each class's share of the total consumption, rounded to one decimal.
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
  // The consumption per inhabitant divides the total consumption by the sum of the three class
  // populations.
  db::selectInto(o, "CnsHab",
                 "SELECT " + col("~$~PblClsTtl", link_) +
                     ", Div(\"IncCnsDmsEstAgu\".\"ICDEA(L/día)\", \"~$~PblClsTtl\".\"PblClsTtl\") AS \"ICDEA(L/día/Hab)\" "
                     "FROM " +
                     join("~$~PblClsTtl", "IncCnsDmsEstAgu", link_, "IdnEnt"),
                 {}, reals({"ICDEA(L/día/Hab)"}));
  // This indicator is keyed by `IdnEnt`, not by `link_`.
  result.add("IncCnsDmsEstAgu", "ICDEA(L/día)", "IdnEnt");
}

void Run::ieh(double factor, PieceSet& result) {
  ui::progress("Índice de estrés hídrico", 0, 0);
  // The expression works out to PblTtl·10000 / (QTotal·factor). Example: QTotal = 5000000, factor
  // = 1 and PblTtl = 50000 give 100 per person, then 1000000/100/100 = 100.0.
  db::selectInto(d(), "InxEstHrd",
                 "SELECT " + col("TmpPblTtl", link_) +
                     ", Round(Div(1000000, Div(\"~$~QTotal\".\"QTotal\" * ?1, \"TmpPblTtl\".\"PblTtl\")) / 100, 1) AS "
                     "\"IEH\" FROM " +
                     join("TmpPblTtl", "~$~QTotal", link_, link_),
                 {factor}, reals({"IEH"}));
  result.add("InxEstHrd", "IEH", link_);
}

}  // namespace waterpop::detail
