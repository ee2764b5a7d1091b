#pragma once
// The demographic run's state and the table helpers its source files share; internal to the
// demographic indicators (demography.cpp, demography_check.cpp, demography_surfaces.cpp,
// demography_indicators.cpp, demography_growth.cpp, demography_projections.cpp).
#include <cstddef>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "platform/base/numtext.hpp"
#include "platform/db/database.hpp"
#include "platform/db/ddl.hpp"
#include "platform/gis/engine.hpp"
#include "waterpop/collection.hpp"
#include "waterpop/demography.hpp"
#include "waterpop/indicator_tables.hpp"
#include "waterpop/output.hpp"

namespace waterpop::detail {

// A number as the modules read it.
inline std::string num(double v) { return base::formatGeneral(v); }

// Whether an indicator that reads the total population is checked.
inline bool hasPopulationItems(const DemographicItems& c) { return c[IDP] || c[IPZA] || c[IEH]; }

// Messages list at most this many entities, then say how many more.
inline constexpr std::size_t kListed = 10;

// "table"."column", both quoted.
std::string col(const std::string& table, const std::string& column);
// a INNER JOIN b ON a.linkA = b.linkB.
std::string join(const std::string& a, const std::string& b, const std::string& linkA, const std::string& linkB);
// Double columns of these names.
std::vector<db::ColumnDef> reals(std::initializer_list<std::string> names);

// A copy of a row of the user's tables into the output: where it is read and what it becomes.
struct Copy {
  RowSource source;
  std::string table;   // target table
  std::string column;  // target column
};

// The run's state: the request, the collection, the output build, the names of the tables.
class Run {
 public:
  Run(const DemographyRequest& r, InputCollection in, OutputBuild& out)
      : r_(r), in_(std::move(in)), out_(out), W_(gis::Engine::instance().GetWorkingFolder()) {}

  void copies(const std::vector<Copy>& copies, int& step, int steps);
  void idp(PieceSet& result);
  void ipza(PieceSet& result, PieceSet& annex);
  void icdea(PieceSet& result);
  void icp(PieceSet& result);
  void ieh(double factor, PieceSet& result);

  const std::string& link() const { return link_; }
  DemographyResult result;
  std::vector<std::string> made;  // the output-named rasters made, removed when the run fails

 private:
  db::Database& d() { return out_.database(); }
  std::string identifierRaster();
  std::string populationSurface(const std::string& ids, bool display);
  std::map<long long, double> extract(const std::string& zones, const std::string& values, int statistic,
                                       const std::string& avl);
  void valuesTable(const std::string& table, const std::string& column, const std::map<long long, double>& values);
  std::string censusTable(int i) const { return "~$~PblTtl" + std::to_string(year(i)); }
  std::string censusField(int i) const { return "Pbl" + std::to_string(year(i)); }
  int year(int i) const { return r_.firstYear + i * r_.yearsBetween; }
  void rateTables(bool geometric, const std::string& t1, const std::string& f1, const std::string& t2,
                  const std::string& f2, const std::string& out, const std::string& field);
  void censusJoin();
  void correlations();
  void projections();
  void leastSquares();
  void module(const std::string& name, const std::vector<std::string>& params) {
    gis::Engine::instance().runModule(name, params);
  }
  void display(const std::string& file, const std::string& palette) {
    result.rasters.push_back(file);
    if (r_.display) gis::Engine::instance().DisplayFile(file, palette, 0, 1, 0, 0, 0, -1, file);
  }
  std::string base() const { return out_.files().base; }

  const DemographyRequest& r_;
  InputCollection in_;
  OutputBuild& out_;
  std::string W_;
  std::string link_;
  // The convention of the link field each copy was read from, by the copy's table: the copies keep
  // the link's values as the user's table holds them.
  std::map<std::string, db::Convention> linkConventions_;
  bool joined_ = false;
};

}  // namespace waterpop::detail
