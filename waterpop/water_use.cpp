#include "waterpop/water_use.hpp"

#include <algorithm>
#include <stdexcept>

#include "gisattr/gisattr.hpp"
#include "platform/db/ddl.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/ui.hpp"
#include "waterpop/collection.hpp"
#include "waterpop/indicator_tables.hpp"
#include "waterpop/output.hpp"

namespace waterpop {

namespace {

using db::quoteId;

// A variable row copied into a "Tmp" table of the output: the role read, the table and the column.
struct Copy {
  Role role;
  std::string table;
  std::string column;
};

std::vector<Copy> copiesOf(const WaterUseRequest& r) {
  const bool dwellings = r.basis == Basis::Dwellings;
  std::vector<Copy> c;
  if (r.items[ISA] || r.items[ISS] || r.items[ISD]) {
    if (dwellings) {
      c.push_back({Role::OccupiedDwellings, "TmpNmrVvn", "NmrVvn"});
      c.push_back({Role::DwellingOccupants, "TmpOcpVvn", "OcpVvn"});
    } else {
      c.push_back({Role::Population, "TmpPblTtl", "PblTtl"});
    }
  }
  if (r.items[ISA])
    c.push_back(dwellings ? Copy{Role::DwellingsWithWater, "TmpVvnAgu", "VvnAgu"}
                          : Copy{Role::PeopleWithWater, "TmpPblAgu", "PblAgu"});
  if (r.items[ISS])
    c.push_back(dwellings ? Copy{Role::DwellingsWithToilet, "TmpVvnSrvSnt", "VvnSrvSnt"}
                          : Copy{Role::PeopleWithToilet, "TmpPblSnt", "PblSnt"});
  if (r.items[ISD])
    c.push_back(dwellings ? Copy{Role::DwellingsWithDrainage, "TmpVvnSrvDrn", "VvnSrvDrn"}
                          : Copy{Role::PeopleWithDrainage, "TmpPblDrn", "PblDrn"});
  if (r.items[IADPC] || r.items[ISEH]) {
    c.push_back({Role::Population, "TmpPTotal", "PTotal"});
    c.push_back({Role::AvailableWater, "TmpQTotal", "QTotal"});
  }
  if (r.items[ISEH]) {
    if (r.education == Education::Computed) {
      c.push_back({Role::AdultPopulation, "TmpPblAdl", "PblAdl"});
      c.push_back({Role::LiterateAdults, "TmpAdlAlf", "AdlAlf"});
      c.push_back({Role::SchoolAgePopulation, "TmpEddEsc", "EddEsc"});
      c.push_back({Role::SchoolPopulation, "TmpPblEsc", "PblEsc"});
    } else {
      c.push_back({Role::LiteracyIndex, "TmpIAA", "InxAlfAdl"});
      c.push_back({Role::EnrolmentIndex, "TmpIBM", "InxBrtMtr"});
    }
    c.push_back({Role::LifeExpectancy, "TmpEspVda", "EspVda"});
    c.push_back({Role::Income, "TmpPIB", "PIB"});
  }
  return c;
}

// The database a row reads: its own, or the input database.
std::string rowDatabase(const RowSource& row, const InputCollection& in) {
  return row.database.empty() ? in.databasePath : resolveDatabase(row.database);
}

}  // namespace

double waterUnitFactor(WaterUnit unit) {
  switch (unit) {
    case WaterUnit::CubicKilometres:
      return 1000000000;
    case WaterUnit::Litres:
      return 0.001;
    case WaterUnit::CubicMetres:
      break;
  }
  return 1;
}

std::vector<std::string> criteriaTexts(const WaterUseRequest& r) {
  std::vector<std::string> texts;
  if (r.items[ISA] || r.items[ISS] || r.items[ISD])
    texts.emplace_back(r.basis == Basis::Dwellings ? criteria::kDwellings : criteria::kPersons);
  if (r.items[IADPC] || r.items[ISEH])
    texts.emplace_back(r.unit == WaterUnit::CubicMetres       ? criteria::kCubicMetres
                       : r.unit == WaterUnit::CubicKilometres ? criteria::kCubicKilometres
                                                              : criteria::kLitres);
  if (r.items[ISEH]) {
    texts.emplace_back(r.education == Education::Given ? criteria::kIndicesGiven : criteria::kIndicesComputed);
    texts.emplace_back(r.income == IncomeForm::Total ? criteria::kIncomeTotal : criteria::kIncomePerCapita);
  }
  return texts;
}

std::vector<Role> requiredRoles(const WaterUseRequest& r) { return variableLayout(r.items, criteriaTexts(r)); }

std::string waterUseProblem(const WaterUseRequest& r) {
  InputCollection in;
  if (!ReadInputCollection(r.collection, in)) return kFillBlanks;
  for (Role role : requiredRoles(r)) {
    auto it = r.rows.find(role);
    if (it == r.rows.end() || it->second.table.empty() || it->second.field.empty()) return kFillBlanks;
  }
  const auto cut = r.output.find_last_of("/\\");
  const std::string name = cut == std::string::npos ? r.output : r.output.substr(cut + 1);
  if (name.empty()) return kFillBlanks;
  if (std::string p = outputNameProblem(name); !p.empty()) return p;
  if (r.items[ISEH] && !(r.incomeMin > 0 && r.incomeMax > r.incomeMin && r.lifeMax > r.lifeMin))
    return kBoundsProblem;
  std::vector<std::string> inputs{in.databasePath};
  for (const auto& [role, row] : r.rows) inputs.push_back(rowDatabase(row, in));
  if (std::string p = sameDatabaseProblem(outputFiles(withVlxExtension(r.output)).database, inputs); !p.empty())
    return p;
  // Every row is read as numbers; an empty value is no value, and leaves empty the indicators of
  // that entity that need it.
  std::vector<NumberField> fields;
  for (const Copy& c : copiesOf(r)) {
    const RowSource& row = r.rows.at(c.role);
    const NumberField f{rowDatabase(row, in), row.table, row.field, in.linkField, true};
    const bool seen = std::any_of(fields.begin(), fields.end(), [&](const NumberField& g) {
      return g.database == f.database && g.table == f.table && g.field == f.field;
    });
    if (!seen) fields.push_back(f);
  }
  try {
    return numberFieldsProblem(fields);
  } catch (const std::exception& e) {
    return e.what();
  }
}

void runWaterUse(const WaterUseRequest& r) {
  if (std::string p = waterUseProblem(r); !p.empty()) throw std::runtime_error(p);
  InputCollection in;
  ReadInputCollection(r.collection, in);
  OutputBuild out(outputFiles(withVlxExtension(r.output)));

  // Every row is copied, with the link field, into the output; the input database also gives the
  // identity of each entity. The input database comes first.
  const std::vector<Copy> copies = copiesOf(r);
  std::vector<std::string> paths{in.databasePath};
  std::vector<std::vector<const Copy*>> bySource(1);
  for (const Copy& c : copies) {
    const std::string path = rowDatabase(r.rows.at(c.role), in);
    const auto at = std::size_t(std::find(paths.begin(), paths.end(), path) - paths.begin());
    if (at == paths.size()) {
      paths.push_back(path);
      bySource.emplace_back();
    }
    bySource[at].push_back(&c);
  }

  int step = 0;
  const int steps = int(copies.size()) + 3;
  {
    db::Database& d = out.database();
    const SourceDatabases sources(d, paths);
    std::string inputTable, link;  // as the input database stores them
    // The copy of one row: the row's link column named as the input's, its field as the column.
    auto copy = [&](db::Database& from, const std::string& schema, const Copy& c, const std::string& target) {
      const RowSource& row = r.rows.at(c.role);
      ui::progress(std::string("Lectura de ") + roleCaption(c.role), ++step, steps);
      const std::string table = requireTable(from, row.table, schema);
      const std::string rowLink = requireColumn(from, table, in.linkField, schema);
      const std::string field = requireColumn(from, table, row.field, schema);
      // Checked before the run (waterUseProblem): every value a number or empty.
      const NumberCopy value = numberCopy(from, table, field, quoteId(field), schema);
      db::selectInto(from, c.table,
                     "SELECT " + quoteId(rowLink) + " AS " + quoteId(link) + ", " + value.sql + " AS " +
                         quoteId(c.column) + " FROM " + quoteId(schema.empty() ? "main" : schema) + "." + quoteId(table),
                     {}, {{c.column, value.type}}, target);
    };
    if (!sources.schema(0).empty()) {
      inputTable = requireTable(d, in.table, sources.schema(0));
      link = requireColumn(d, inputTable, in.linkField, sources.schema(0));
    }
    // Databases that cannot be attached (Access files) write their copies through their own
    // connection first, the input among them first.
    for (std::size_t i = 0; i < paths.size(); ++i) {
      if (!sources.schema(i).empty()) continue;
      db::Database src = openSourceDatabase(paths[i]);
      db::Attachment att = src.attach(out.buildPath());
      db::Transaction tx = src.transaction();
      if (i == 0) {
        ui::progress("Identificación de las entidades", ++step, steps);
        inputTable = requireTable(src, in.table);
        link = requireColumn(src, inputTable, in.linkField);
        makeIdentityTable(src, inputTable, link, att.schema());
      }
      for (const Copy* c : bySource[i]) copy(src, "", *c, att.schema());
      tx.commit();
    }

    // Everything else is written in one transaction.
    db::Transaction tx = d.transaction();
    if (!sources.schema(0).empty()) {
      ui::progress("Identificación de las entidades", ++step, steps);
      makeIdentityTable(d, inputTable, link, "main", sources.schema(0));
    }
    for (std::size_t i = 0; i < paths.size(); ++i)
      if (!sources.schema(i).empty())
        for (const Copy* c : bySource[i]) copy(d, sources.schema(i), *c, "main");

    ui::progress("Cálculo de los indicadores", ++step, steps);
    const double factor = waterUnitFactor(r.unit);
    PieceSet result, annex;
    const bool dwellings = r.basis == Basis::Dwellings;
    if (r.items[ISA]) clcIAAP(d, link, dwellings, result, annex);
    if (r.items[ISS]) clcIASS(d, link, dwellings, result, annex);
    if (r.items[ISD]) clcIASD(d, link, dwellings, result, annex);
    if (r.items[IADPC]) clcIADPC(d, link, factor, result);
    if (r.items[ISEH]) {
      HdiSettings hdi;
      hdi.computeEducation = r.education == Education::Computed;
      hdi.incomeTotal = r.income == IncomeForm::Total;
      hdi.incomeMin = r.incomeMin;
      hdi.incomeMax = r.incomeMax;
      hdi.lifeMin = r.lifeMin;
      hdi.lifeMax = r.lifeMax;
      clcISEH(d, link, factor, hdi, result, annex);
    }
    db::selectInto(d, "CrcUsoAgu", result.select());
    db::selectInto(d, "Anexo", annex.select());
    for (const std::string& t : d.tablesWithPrefix("Tmp")) db::dropTable(d, t);
    tx.commit();
  }  // the sources are detached before the build is closed

  ui::progress("Escritura de la colección", ++step, steps);
  out.commit(in.vectorFile, "CrcUsoAgu", "IdnEnt");

  if (!r.display) return;
  const OutputFiles& f = out.files();
  gis::Engine& gis = gis::Engine::instance();
  const char* const fields[5] = {"isa", "iss", "isd", "iadpc", "iseh"};
  for (int i = 0; i < 5; ++i) {
    if (!r.items[std::size_t(i)]) continue;
    const std::string field = f.base + "." + fields[i];
    gis.DisplayFile(f.folder + field, i == ISEH ? "PolyBipolarBKR" : "PolyUnipolarWblue", 1, 1, 1, 0, 0, -1, field);
  }
}

}  // namespace waterpop
