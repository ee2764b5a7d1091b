// The demographic run's rasters: the entities' identifier raster, the population surface (a
// uniform density, or the localities' populations disaggregated over it) and the values the
// modules extract by zones.
#include "waterpop/demography_run.hpp"

#include <cmath>
#include <fstream>
#include <stdexcept>

#include "platform/db/database.hpp"
#include "platform/db/ddl.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/grid_frame.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/values.hpp"
#include "waterpop/collection.hpp"

namespace waterpop::detail {

using db::quoteId;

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
    // The identifiers as the user's table holds them, read by their field's convention; the
    // populations were read into numbers by the copy. Both checked before the run.
    const db::Convention ids = linkConventions_["TmpPblTtl"];
    while (c.next()) {
      const db::NumberRead id = db::readNumber(c.value(0), ids), v = db::readNumber(c.value(1));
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
    const db::Convention ids = numberConvention(ld, table, id), counts = numberConvention(ld, table, people);
    db::Cursor c = ld.query("SELECT " + quoteId(id) + ", " + quoteId(people) + " FROM " + quoteId(table) +
                            " ORDER BY " + ld.rowKey(table));
    while (c.next()) {
      const db::NumberRead key = db::readNumber(c.value(0), ids), v = db::readNumber(c.value(1), counts);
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

}  // namespace waterpop::detail
