#include "waterpop/indicator_tables.hpp"

#include "platform/db/ddl.hpp"

namespace waterpop {

namespace {

using db::quoteId;

std::string col(const std::string& table, const std::string& column) {
  return quoteId(table) + "." + quoteId(column);
}

// "a INNER JOIN b ON a.link = b.link"
std::string join(const std::string& a, const std::string& b, const std::string& link) {
  return quoteId(a) + " INNER JOIN " + quoteId(b) + " ON " + col(a, link) + " = " + col(b, link);
}

std::vector<db::ColumnDef> kReal(std::initializer_list<const char*> names) {
  std::vector<db::ColumnDef> defs;
  for (const char* n : names) defs.push_back({n, "Double"});
  return defs;
}

// The three access indicators differ only in their names.
struct AccessNames {
  const char* dwellingsTable;  // dwellings with the service
  const char* dwellingsColumn;
  const char* peopleTable;  // people with the service
  const char* peopleColumn;
  const char* served;  // served people (basis "Viviendas")
  const char* indicator;
  const char* table;
};

void accessIndicator(db::Database& out, const std::string& link, bool dwellings, const AccessNames& n,
                     PieceSet& result, PieceSet& annex) {
  const std::string L = quoteId(link);
  if (dwellings) {
    // The share is taken from the served population once rounded.
    const std::string served = quoteId(n.served);
    db::selectInto(out, n.table,
                   "SELECT " + L + ", " + served + ", Round(100 - Div(" + served + ", \"OcpVvn\") * 100, 1) AS " +
                       quoteId(n.indicator) + " FROM (SELECT " + col("TmpNmrVvn", link) + " AS " + L +
                       ", \"TmpOcpVvn\".\"OcpVvn\" AS \"OcpVvn\", Round(Div(\"TmpOcpVvn\".\"OcpVvn\", "
                       "\"TmpNmrVvn\".\"NmrVvn\") * " +
                       col(n.dwellingsTable, n.dwellingsColumn) + ", 0) AS " + served + " FROM (" +
                       join("TmpNmrVvn", "TmpOcpVvn", link) + ") INNER JOIN " + quoteId(n.dwellingsTable) + " ON " +
                       col("TmpOcpVvn", link) + " = " + col(n.dwellingsTable, link) + ")",
                   {}, kReal({n.served, n.indicator}));
  } else {
    db::selectInto(out, n.table,
                   "SELECT " + col("TmpPblTtl", link) + ", Round(100 - Div(" + col(n.peopleTable, n.peopleColumn) +
                       ", \"TmpPblTtl\".\"PblTtl\") * 100, 1) AS " + quoteId(n.indicator) + " FROM " +
                       join(n.peopleTable, "TmpPblTtl", link),
                   {}, kReal({n.indicator}));
  }
  result.add(n.table, n.indicator, link);
  // On the basis "Personas" there is no served population to annex.
  annex.add(n.table, dwellings ? n.served : "", link);
}

}  // namespace

void PieceSet::add(const std::string& table, const std::string& column, const std::string& link) {
  if (!column.empty()) columns_ += ", " + col(table, column);
  openings_ += "(";
  joins_ += " INNER JOIN " + quoteId(table) + " ON \"IdnGgr\".\"IdnEnt\" = " + col(table, link) + ")";
}

std::string PieceSet::select() const {
  return "SELECT \"IdnGgr\".\"IdnEnt\", \"IdnGgr\".\"NmbEnt\"" + columns_ + " FROM " + openings_ + "\"IdnGgr\"" +
         joins_;
}

void makeIdentityTable(db::Database& connection, const std::string& table, const std::string& link,
                       const std::string& schema, const std::string& sourceSchema) {
  std::string name = link;
  for (const db::ColumnInfo& c : connection.columns(table, sourceSchema))
    if (c.name != link) {
      name = c.name;
      break;
    }
  db::selectInto(connection, "IdnGgr",
                 "SELECT " + quoteId(sourceSchema) + "." + quoteId(table) + "." + quoteId(link) + " AS \"IdnEnt\", " +
                     quoteId(sourceSchema) + "." + quoteId(table) + "." + quoteId(name) + " AS \"NmbEnt\" FROM " +
                     quoteId(sourceSchema) + "." + quoteId(table) + " ORDER BY " + quoteId(sourceSchema) + "." + quoteId(table) + "." +
                     connection.rowKey(table, sourceSchema),
                 {}, {}, schema);
}

void clcIAAP(db::Database& out, const std::string& link, bool dwellings, PieceSet& result, PieceSet& annex) {
  accessIndicator(out, link, dwellings, {"TmpVvnAgu", "VvnAgu", "TmpPblAgu", "PblAgu", "PSrvAgu", "ISA", "IncSrvAgu"},
                  result, annex);
}

void clcIASS(db::Database& out, const std::string& link, bool dwellings, PieceSet& result, PieceSet& annex) {
  accessIndicator(out, link, dwellings,
                  {"TmpVvnSrvSnt", "VvnSrvSnt", "TmpPblSnt", "PblSnt", "PSrvSnt", "ISS", "IncSrvSnt"}, result, annex);
}

void clcIASD(db::Database& out, const std::string& link, bool dwellings, PieceSet& result, PieceSet& annex) {
  accessIndicator(out, link, dwellings,
                  {"TmpVvnSrvDrn", "VvnSrvDrn", "TmpPblDrn", "PblDrn", "PSrvDrn", "ISD", "IncSrvDrn"}, result, annex);
}

void clcIADPC(db::Database& out, const std::string& link, double factor, PieceSet& result) {
  db::selectInto(out, "IncAguDsp",
                 "SELECT " + col("TmpPTotal", link) +
                     ", Round(Div(\"TmpQTotal\".\"QTotal\" * ?1, \"TmpPTotal\".\"PTotal\"), 3) AS \"IADPC\" FROM " +
                     join("TmpPTotal", "TmpQTotal", link),
                 {factor}, kReal({"IADPC"}));
  result.add("IncAguDsp", "IADPC", link);
}

void clcISEH(db::Database& out, const std::string& link, double factor, const HdiSettings& s, PieceSet& result,
             PieceSet& annex) {
  const std::string L = quoteId(link);
  if (s.incomeTotal) {
    db::selectInto(out, "TmpPIBpc",
                   "SELECT " + col("TmpPIB", link) + ", Div(\"TmpPIB\".\"PIB\", \"TmpPTotal\".\"PTotal\") AS \"PIBpc\" FROM " +
                       join("TmpPIB", "TmpPTotal", link),
                   {}, kReal({"PIBpc"}));
    db::dropTable(out, "TmpPIB");
    db::selectInto(out, "TmpPIB", "SELECT " + L + ", \"PIBpc\" AS \"PIB\" FROM \"TmpPIBpc\"");
  }
  if (s.computeEducation) {
    db::selectInto(out, "TmpIAA",
                   "SELECT " + col("TmpPblAdl", link) +
                       ", Div(\"TmpAdlAlf\".\"AdlAlf\", \"TmpPblAdl\".\"PblAdl\") AS \"InxAlfAdl\" FROM " +
                       join("TmpPblAdl", "TmpAdlAlf", link),
                   {}, kReal({"InxAlfAdl"}));
    db::selectInto(out, "TmpIBM",
                   "SELECT " + col("TmpEddEsc", link) +
                       ", Div(\"TmpPblEsc\".\"PblEsc\", \"TmpEddEsc\".\"EddEsc\") AS \"InxBrtMtr\" FROM " +
                       join("TmpEddEsc", "TmpPblEsc", link),
                   {}, kReal({"InxBrtMtr"}));
  }
  db::selectInto(out, "TmpIE",
                 "SELECT " + col("TmpIAA", link) +
                     ", Div(2, 3) * \"TmpIAA\".\"InxAlfAdl\" + Div(1, 3) * \"TmpIBM\".\"InxBrtMtr\" AS \"InxEdc\" FROM " +
                     join("TmpIAA", "TmpIBM", link),
                 {}, kReal({"InxEdc"}));
  // With the indices given, the life-expectancy goalposts are the usual 25 and 85 years.
  const double lifeMin = s.computeEducation ? s.lifeMin : 25, lifeMax = s.computeEducation ? s.lifeMax : 85;
  db::selectInto(out, "TmpIEV",
                 "SELECT " + L + ", Div(\"EspVda\" - ?1, ?2 - ?1) AS \"InxEspVda\" FROM \"TmpEspVda\"",
                 {lifeMin, lifeMax}, kReal({"InxEspVda"}));
  db::selectInto(out, "TmpIPIB",
                 "SELECT " + L +
                     ", iif(\"PIB\" = 0, 0, iif(\"PIB\" IS NULL OR \"PIB\" < 0, NULL, "
                     "Div(Div(Log(\"PIB\"), Log(10)) - Div(Log(?1), Log(10)), Div(Log(?2), Log(10)) - "
                     "Div(Log(?1), Log(10))))) AS \"InxPIBp\" FROM \"TmpPIB\"",
                 {s.incomeMin, s.incomeMax}, kReal({"InxPIBp"}));
  db::selectInto(out, "InxDsrHmn",
                 "SELECT " + col("TmpIE", link) +
                     ", Div(1, 3) * \"TmpIE\".\"InxEdc\" + Div(1, 3) * \"TmpIEV\".\"InxEspVda\" + Div(1, 3) * "
                     "\"TmpIPIB\".\"InxPIBp\" AS \"IDH\" FROM (" +
                     join("TmpIE", "TmpIEV", link) + ") INNER JOIN \"TmpIPIB\" ON " + col("TmpIE", link) + " = " +
                     col("TmpIPIB", link),
                 {}, kReal({"IDH"}));
  db::selectInto(out, "InxEstHrd",
                 "SELECT " + col("TmpPTotal", link) +
                     ", Div(Div(1000000, Div(\"TmpQTotal\".\"QTotal\" * ?1, \"TmpPTotal\".\"PTotal\")), 100) AS \"IEH\" "
                     "FROM " +
                     join("TmpPTotal", "TmpQTotal", link),
                 {factor}, kReal({"IEH"}));
  db::selectInto(out, "InxSclEstHrd",
                 "SELECT " + col("InxDsrHmn", link) +
                     ", iif(\"InxDsrHmn\".\"IDH\" IS NULL OR \"InxDsrHmn\".\"IDH\" = 0, NULL, "
                     "Round(Div(Div(\"InxEstHrd\".\"IEH\", \"InxDsrHmn\".\"IDH\"), 2), 1)) AS \"ISEH\" FROM " +
                     join("InxEstHrd", "InxDsrHmn", link),
                 {}, kReal({"ISEH"}));
  result.add("InxSclEstHrd", "ISEH", link);
  annex.add("InxDsrHmn", "IDH", link);
}

}  // namespace waterpop
