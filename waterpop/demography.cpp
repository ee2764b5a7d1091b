// The demographic command's run: the form's captions and rows, the copies of the user's tables
// into the output, the run of the checked indicators from end to end and its closing message.
#include "waterpop/demography.hpp"
#include "waterpop/demography_run.hpp"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "gisattr/gisattr.hpp"
#include "platform/db/ddl.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/ui.hpp"
#include "waterpop/collection.hpp"
#include "waterpop/indicator_tables.hpp"
#include "waterpop/output.hpp"

namespace waterpop {

namespace fs = std::filesystem;
using db::quoteId;

// Indexed by DemographicItem (IDP = 0 up to IEH = 4), so the order of these captions must follow
// that enum.
const std::array<const char*, 5> kDemographicCaptions = {
    "Indicador de distribución de población", "Indicador de población en zonas áridas",
    "Indicador del consumo doméstico estimado de agua", "Indicador de crecimiento de la población",
    "Índice de estrés hídrico"};

// AvailableWater breaks out of the switch to the final return, which is also what any value
// outside the listed cases gets.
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

// Total population is asked for by IDP, IPZA, ICP or IEH; the three classes by ICDEA; the water by
// IEH. For example, ICDEA with IEH gives Population, PopularClass, MiddleClass, ResidentialClass,
// AvailableWater.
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

namespace detail {

std::string col(const std::string& table, const std::string& column) { return quoteId(table) + "." + quoteId(column); }

std::string join(const std::string& a, const std::string& b, const std::string& linkA, const std::string& linkB) {
  return quoteId(a) + " INNER JOIN " + quoteId(b) + " ON " + col(a, linkA) + " = " + col(b, linkB);
}

// Every name becomes a column of type Double.
std::vector<db::ColumnDef> reals(std::initializer_list<std::string> names) {
  std::vector<db::ColumnDef> defs;
  for (const std::string& n : names) defs.push_back({n, "Double"});
  return defs;
}

// Groups the copies by resolved source database, slot 0 being the collection's database even when
// no copy reads it. Sources that SourceDatabases could not attach are copied first, each through
// its own connection that attaches the build. The attached ones are copied last through the
// build's connection into "main".
void Run::copies(const std::vector<Copy>& copies, int& step, int steps) {
  std::vector<std::string> paths{in_.databasePath};
  std::vector<std::vector<const Copy*>> bySource(1);
  for (const Copy& c : copies) {
    const std::string path = c.source.database.empty() ? in_.databasePath : resolveDatabase(c.source.database);
    // Linear search: an index equal to paths.size() means a new source, and bySource grows with
    // paths so the two stay parallel.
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
  // Each copy writes the row's link under the build's link column name link_ and the field under
  // c.column. It also records, per target table, the decimal convention of the link column.
  auto copy = [&](db::Database& from, const std::string& schema, const Copy& c, const std::string& target) {
    ui::progress("Lectura de " + c.source.table + "." + c.source.field, ++step, steps);
    const std::string table = requireTable(from, c.source.table, schema);
    const std::string rowLink = requireColumn(from, table, in_.linkField, schema);
    const std::string field = requireColumn(from, table, c.source.field, schema);
    // A source read through its own connection is its "main"; an attached one goes by its schema.
    const std::string src = quoteId(schema.empty() ? "main" : schema) + "." + quoteId(table);
    // Checked before the run (demographyProblem): every value a number or empty.
    const NumberCopy value = numberCopy(from, table, field, src + "." + quoteId(field), schema);
    linkConventions_[c.table] = numberConvention(from, table, rowLink, schema);
    db::selectInto(from, c.table,
                   "SELECT " + src + "." + quoteId(rowLink) + " AS " + quoteId(link_) + ", " + value.sql + " AS " +
                       quoteId(c.column) + " FROM " + src,
                   {}, {{c.column, value.type}}, target);
  };
  // When the input database is attached, the loop below skips slot 0, yet copies from unattached
  // sources already need link_, so it is resolved here first.
  if (!sources.schema(0).empty()) {
    inputTable = requireTable(out, in_.table, sources.schema(0));
    link_ = requireColumn(out, inputTable, in_.linkField, sources.schema(0));
  }
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (!sources.schema(i).empty()) continue;
    db::Database src = openSourceDatabase(paths[i]);
    // Attaching the build lets the source's connection write into it; each source commits its own
    // transaction.
    db::Attachment att = src.attach(out_.buildPath());
    db::Transaction tx = src.transaction();
    // Only reached when the input database is read apart: the identity table is then made from
    // that connection.
    if (i == 0) {
      ui::progress("Identificación de las entidades", ++step, steps);
      inputTable = requireTable(src, in_.table);
      link_ = requireColumn(src, inputTable, in_.linkField);
      makeIdentityTable(src, inputTable, link_, att.schema());
    }
    for (const Copy* c : bySource[i]) copy(src, "", *c, att.schema());
    tx.commit();
  }
  // The identity table of an attached input is made in the build's connection, after the
  // unattached sources and before the attached copies.
  if (!sources.schema(0).empty()) {
    ui::progress("Identificación de las entidades", ++step, steps);
    makeIdentityTable(out, inputTable, link_, "main", sources.schema(0));
  }
  for (std::size_t i = 0; i < paths.size(); ++i)
    if (!sources.schema(i).empty())
      for (const Copy* c : bySource[i]) copy(out, sources.schema(i), *c, "main");
}

// Removes the rasters a failed run made under the output's name.
struct MadeFiles {
  // The destructor removes each made file and its companion, whose name swaps the last two
  // characters for "dc" (e.g. "x.rst" and "x.rdc"), unless keep was set.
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
using detail::hasPopulationItems;
using detail::MadeFiles;
using detail::Run;

// Each empty-census sentence takes its own line; the overflow sentence follows. For example,
// overflow entities "7" and "12" end with "La proyección de 2 entidad(es) ... : 7, 12."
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
  // demographyProblem has already read this collection successfully, so the result is not checked
  // again.
  ReadInputCollection(r.collection, in);
  OutputBuild out(outputFiles(withVlxExtension(r.output)));
  Run run(r, in, out);
  MadeFiles made{&run.made};
  const DemographicItems& c = r.items;

  std::vector<Copy> copies;
  auto row = [&](DemographicRole role) { return r.rows.at(role); };
  // The first string is the target table, the second its column. The total population goes to
  // TmpPblTtl, without the "~$~" prefix, so it survives the drop at the end.
  if (hasPopulationItems(c)) copies.push_back({row(DemographicRole::Population), "TmpPblTtl", "PblTtl"});
  if (c[ICDEA]) {
    copies.push_back({row(DemographicRole::PopularClass), "~$~PblClsPlr", "~$~ClsPlr"});
    copies.push_back({row(DemographicRole::MiddleClass), "~$~PblClsMda", "~$~ClsMda"});
    copies.push_back({row(DemographicRole::ResidentialClass), "~$~PblClsRsd", "~$~ClsRsd"});
  }
  if (c[ICP])
    for (std::size_t i = 0; i < r.censuses.size(); ++i) {
      // With firstYear 1990 and yearsBetween 10, the third census (i = 2) is labelled 2010: table
      // "~$~PblTtl2010", column "Pbl2010".
      const std::string y = std::to_string(r.firstYear + int(i) * r.yearsBetween);
      copies.push_back({r.censuses[i], "~$~PblTtl" + y, "Pbl" + y});
    }
  if (c[IEH]) copies.push_back({row(DemographicRole::AvailableWater), "~$~QTotal", "QTotal"});

  int step = 0;
  // One step per copy plus one for identifying the entities.
  const int steps = int(copies.size()) + 1;
  {
    // Called before the build's transaction opens, since SourceDatabases must attach outside any
    // transaction of the build.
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
    // The temporary "~$~" tables are dropped inside the same transaction, so they never reach the
    // committed output.
    for (const std::string& t : d.tablesWithPrefix("~$~")) db::dropTable(d, t);
    tx.commit();
  }
  ui::progress("Escritura de la colección", 0, 0);
  out.commit(in.vectorFile, "CrcDmgAgu", "IdnEnt");
  gisattr::CreateAdcVlx(out.files().vlx);
  // Set only after the output is committed; an exception before this lets MadeFiles remove the
  // run's rasters.
  made.keep = true;
  DemographyResult result = run.result;

  if (r.display) {
    const OutputFiles& f = out.files();
    // Indexed in DemographicItem order so that c[i] skips the unchecked indicators; the growth
    // field is the one the run named.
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
