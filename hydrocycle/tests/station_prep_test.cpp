// The climate-station preparation on small daily tables: every monthly value of the output is
// checked against a plain loop over the fixture's rows, with the cases that matter written out.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <set>

#include "fixture.hpp"
#include "hydrocycle/station_prep.hpp"
#include "platform/base/files.hpp"
#include "platform/ui/testing.hpp"

using namespace hydrocycle;
namespace fs = std::filesystem;

namespace {

using Day = std::optional<double>;
using Days = std::array<Day, 31>;

struct DailyRow {
  long long station;
  std::string period;  // "YYYYMM"
  std::string variable;
  Days days;
};

Days all(double v) {
  Days d;
  d.fill(v);
  return d;
}

Days counting() {  // day k holds k
  Days d;
  for (int k = 0; k < 31; ++k) d[std::size_t(k)] = k + 1;
  return d;
}

// The month's value as a user computes it by hand: the first row of the station, year, month and
// variable; total and average need every day of the month (day 29 of February only in a leap
// year); minimum and maximum take the days present.
std::optional<double> byHand(const std::vector<DailyRow>& rows, long long station, long long year, int month,
                             MonthOperation op, double flag, int decimals, const std::string& variable) {
  for (const DailyRow& r : rows) {
    if (r.station != station || r.variable != variable || std::stoll(r.period.substr(0, 4)) != year ||
        std::stoi(r.period.substr(r.period.size() - 2)) != month)
      continue;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int n = month == 2 ? (leap ? 29 : 28) : std::array{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}[month - 1];
    double sum = 0;
    bool missing = false;
    std::optional<double> lo, hi;
    for (int k = 0; k < n; ++k) {
      const Day& d = r.days[std::size_t(k)];
      if (!d || *d == flag) {
        missing = true;
        continue;
      }
      sum += *d;
      lo = lo ? std::min(*lo, *d) : *d;
      hi = hi ? std::max(*hi, *d) : *d;
    }
    const double scale = std::pow(10.0, decimals);
    switch (op) {
      case MonthOperation::Total:
        if (missing) return std::nullopt;
        return std::round(sum * scale) / scale;
      case MonthOperation::Average:
        if (missing) return std::nullopt;
        return std::round(sum / n * scale) / scale;
      case MonthOperation::Minimum:
        return lo;
      case MonthOperation::Maximum:
        return hi;
    }
  }
  return std::nullopt;
}

class StationPrep : public hctest::WorkFolder {
 protected:
  // A daily table "Diario" (Est INTEGER, Periodo TEXT, Var TEXT, day fields) in `database`.
  void daily(const std::string& database, const std::vector<DailyRow>& rows,
             const std::vector<std::string>& dayNames, const std::string& table = "Diario") {
    db::Database d = base::resolveExisting((dir / database).string()) ? db::open(dir / database)
                                                                      : db::create(dir / database);
    std::vector<db::ColumnDef> defs{{"Est", "INTEGER"}, {"Periodo", "Text(6)"}, {"Var", "Text(10)"}};
    for (const std::string& n : dayNames) defs.push_back({n, "Float"});
    db::createTable(d, table, defs);
    std::string sql = "INSERT INTO " + db::quoteId(table) + " VALUES (?1, ?2, ?3";
    for (int k = 0; k < 31; ++k) sql += ", ?" + std::to_string(k + 4);
    sql += ")";
    for (const DailyRow& r : rows) {
      db::Params p{r.station, r.period, r.variable};
      for (const Day& day : r.days) {
        if (day) p.emplace_back(*day);
        else p.emplace_back(nullptr);
      }
      d.exec(sql, p);
    }
  }

  static std::vector<std::string> dNames() {
    std::vector<std::string> n;
    for (int k = 1; k <= 31; ++k) n.push_back("d" + std::to_string(k));
    return n;
  }

  StationPrepRequest request(MonthOperation op, const std::vector<std::string>& days = dNames()) {
    StationPrepRequest r;
    r.workingFolder = w;
    r.inputDatabase = w + "clima.mdb";
    r.table = "Diario";
    r.stationField = "Est";
    r.periodField = "Periodo";
    r.variableField = "Var";
    r.variableValue = "PRC";
    r.dayFields = days;
    r.operation = op;
    r.decimals = 2;
    r.flag = "-99999";
    r.output = "mensual";
    r.pointsVector = "estaciones.vct";
    return r;
  }

  // Output rows keyed by (station, year): the 12 months.
  std::map<std::pair<long long, long long>, std::array<db::Value, 12>> output(const std::string& base) {
    std::map<std::pair<long long, long long>, std::array<db::Value, 12>> out;
    db::Database d = db::open(dir / (base + ".mdb"), db::Access::ReadOnly);
    db::Cursor c = d.query("SELECT * FROM " + db::quoteId(base));
    while (c.next()) {
      std::array<db::Value, 12> months;
      for (int j = 0; j < 12; ++j) months[std::size_t(j)] = c.value(j + 2);
      out[{*c.value(0).number(), *c.value(1).number()}] = months;
    }
    return out;
  }

  // Every cell of the output against the hand computation.
  void expectByHand(const std::vector<DailyRow>& rows, const StationPrepRequest& r) {
    auto out = output(stationPrepBase(r.output));
    std::set<std::pair<long long, long long>> keys;
    for (const DailyRow& row : rows) keys.insert({row.station, std::stoll(row.period.substr(0, 4))});
    ASSERT_EQ(out.size(), keys.size());
    for (const auto& key : keys) {
      ASSERT_TRUE(out.count(key)) << key.first << " " << key.second;
      for (int j = 1; j <= 12; ++j) {
        auto expected = byHand(rows, key.first, key.second, j, r.operation, -99999, r.decimals, r.variableValue);
        const db::Value& got = out[key][std::size_t(j - 1)];
        if (!expected) {
          EXPECT_TRUE(got.isNull()) << key.first << "/" << key.second << " month " << j << ": " << got.toText();
        } else {
          ASSERT_TRUE(got.number()) << key.first << "/" << key.second << " month " << j;
          EXPECT_NEAR(*got.number(), *expected, 1e-9) << key.first << "/" << key.second << " month " << j;
        }
      }
    }
  }
};

// The cases of one table: each row is one station, year and month of "PRC" (and a "TMP" row
// that must not count).
std::vector<DailyRow> caseRows() {
  std::vector<DailyRow> rows;
  rows.push_back({1, "200001", "PRC", all(2)});  // 31 days of 2
  for (const char* y : {"2000", "2004", "1900", "2001"}) rows.push_back({2, std::string(y) + "02", "PRC", counting()});
  Days flagged = all(3);
  flagged[9] = -99999;
  rows.push_back({3, "200003", "PRC", flagged});  // a flagged day
  Days firstMissing = counting(), inside = counting(), last = counting();
  firstMissing[0] = firstMissing[1] = std::nullopt;
  inside[14] = -99999;
  inside[3] = std::nullopt;
  last[29] = last[28] = std::nullopt;  // April: days 29 and 30 missing
  rows.push_back({4, "200101", "PRC", firstMissing});
  rows.push_back({4, "200105", "PRC", inside});
  rows.push_back({4, "200104", "PRC", last});
  Days none;  // no day present
  rows.push_back({4, "200106", "PRC", none});
  Days common = counting();
  common[28] = common[29] = common[30] = std::nullopt;  // a common February without days 29-31
  rows.push_back({5, "200102", "PRC", common});
  rows.push_back({6, "200107", "TMP", all(20)});  // only another variable: a row of empty months
  rows.push_back({1, "200007", "TMP", all(50)});
  return rows;
}

}  // namespace

TEST_F(StationPrep, EveryOperationMatchesTheHandComputation) {
  const std::vector<DailyRow> rows = caseRows();
  daily("clima.mdb", rows, dNames());
  for (MonthOperation op :
       {MonthOperation::Total, MonthOperation::Average, MonthOperation::Minimum, MonthOperation::Maximum}) {
    SCOPED_TRACE(int(op));
    ui::testing::ScriptedUi ui;
    StationPrepRequest r = request(op);
    EXPECT_EQ(runStationPrep(r), w + "mensual.mdb");
    expectByHand(rows, r);
  }
}

TEST_F(StationPrep, NamedCases) {
  daily("clima.mdb", caseRows(), dNames());
  ui::testing::ScriptedUi ui;
  runStationPrep(request(MonthOperation::Average));
  auto out = output("mensual");
  auto month = [&](long long st, long long y, int j) { return out.at({st, y})[std::size_t(j - 1)]; };
  EXPECT_DOUBLE_EQ(*month(1, 2000, 1).number(), 2);
  // February: 1..29 over 29 days is 15 in a leap year; 1..28 over 28 is 14.5 in a common one.
  EXPECT_DOUBLE_EQ(*month(2, 2000, 2).number(), 15);
  EXPECT_DOUBLE_EQ(*month(2, 2004, 2).number(), 15);
  EXPECT_DOUBLE_EQ(*month(2, 1900, 2).number(), 14.5);
  EXPECT_DOUBLE_EQ(*month(2, 2001, 2).number(), 14.5);
  EXPECT_TRUE(month(3, 2000, 3).isNull());               // a flagged day empties the average
  EXPECT_DOUBLE_EQ(*month(5, 2001, 2).number(), 14.5);  // day 29 empty in a common year counts nothing
  for (int j = 1; j <= 12; ++j) EXPECT_TRUE(month(6, 2001, j).isNull());  // a station without the variable

  runStationPrep(request(MonthOperation::Minimum));
  out = output("mensual");
  EXPECT_DOUBLE_EQ(*month(4, 2001, 1).number(), 3);  // missing days first
  EXPECT_DOUBLE_EQ(*month(4, 2001, 5).number(), 1);  // missing days inside
  EXPECT_DOUBLE_EQ(*month(4, 2001, 4).number(), 1);  // missing days last
  EXPECT_TRUE(month(4, 2001, 6).isNull());           // no day present
  runStationPrep(request(MonthOperation::Maximum));
  out = output("mensual");
  EXPECT_DOUBLE_EQ(*month(4, 2001, 1).number(), 31);
  EXPECT_DOUBLE_EQ(*month(4, 2001, 5).number(), 31);
  EXPECT_DOUBLE_EQ(*month(4, 2001, 4).number(), 28);  // April without days 29 and 30
  EXPECT_DOUBLE_EQ(*month(2, 2001, 2).number(), 28);  // day 29 of a common February is not a day
  EXPECT_DOUBLE_EQ(*month(2, 2000, 2).number(), 29);

  // The link file joins the table to the points by station, written after the table.
  EXPECT_EQ(base::readTextLines(dir / "mensual.vlx"),
            (std::vector<std::string>{"vector file : estaciones", "database    : mensual", "file type   : Access",
                                      "table       : mensual", "link field  : ClvEst"}));
  EXPECT_EQ(columns("mensual.mdb", "mensual"),
            (std::vector<std::string>{"ClvEst", "Ans", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
  // The year is a whole number, stored and declared as one (2000, not 2000.0).
  db::Database d = db::open(dir / "mensual.mdb", db::Access::ReadOnly);
  for (const db::ColumnInfo& c : d.columns("mensual"))
    if (c.name == "Ans") {
      EXPECT_NE(base::lowerCase(c.declaredType).find("int"), std::string::npos) << c.declaredType;
    }
  db::Cursor years = d.query("SELECT \"Ans\" FROM \"mensual\"");
  while (years.next()) EXPECT_TRUE(years.value(0).isInteger()) << years.value(0).toText();
}

TEST_F(StationPrep, DayFieldsNamedAsMonthsAndALeftoverScratchTable) {
  std::vector<std::string> numbered;
  for (int k = 1; k <= 31; ++k) numbered.push_back(std::to_string(k));
  const std::vector<DailyRow> rows = caseRows();
  daily("clima.mdb", rows, numbered);
  {
    // A failed run of the past left its scratch table and an output table.
    db::Database out = db::create(dir / "mensual.mdb");
    db::createTable(out, "tmp0", {{"x", "Float"}});
    db::createTable(out, "MENSUAL", {{"x", "Float"}});
  }
  for (MonthOperation op : {MonthOperation::Minimum, MonthOperation::Total}) {
    ui::testing::ScriptedUi ui;
    StationPrepRequest r = request(op, numbered);
    runStationPrep(r);
    expectByHand(rows, r);
  }
  db::Database out = db::open(dir / "mensual.mdb", db::Access::ReadOnly);
  EXPECT_EQ(out.tables(), (std::vector<std::string>{"mensual"}));
}

TEST_F(StationPrep, ProblemsAreFoundBeforeAnythingIsWritten) {
  daily("clima.mdb", caseRows(), dNames());
  struct Case {
    std::function<void(StationPrepRequest&)> change;
    std::string message;
  } cases[] = {
      {[](StationPrepRequest& r) { r.variableValue.clear(); }, "Llenar campos en blanco."},
      {[](StationPrepRequest& r) { r.stationField.clear(); }, "Llenar campos en blanco."},
      {[](StationPrepRequest& r) { r.periodField.clear(); }, "Llenar campos en blanco."},
      {[](StationPrepRequest& r) { r.dayFields.pop_back(); }, "31"},
      {[](StationPrepRequest& r) { r.flag = "nada"; }, "'nada' no es un número"},
      {[](StationPrepRequest& r) { r.flag = "1,700"; },
       "El dato faltante '1,700': puede ser 1700 con separador de miles o 1.700 con coma decimal: escriba el número "
       "sin separador de miles (1700) o con cuatro decimales (1,7000)."},
      {[](StationPrepRequest& r) { r.output = "tmp0"; }, "reservado"},
      {[](StationPrepRequest& r) { r.output = "a[b]"; }, "a[b]"},
      // The output table would be the input table.
      {[](StationPrepRequest& r) { r.output = "clima.vlx", r.table = "clima"; }, "elija otro nombre"},
  };
  {
    db::Database d = db::open(dir / "clima.mdb");
    db::createTable(d, "CLIMA", {{"x", "Float"}});
  }
  for (const Case& c : cases) {
    StationPrepRequest r = request(MonthOperation::Average);
    c.change(r);
    const std::string problem = stationPrepProblem(r);
    EXPECT_NE(problem.find(c.message), std::string::npos) << problem;
  }
  EXPECT_EQ(stationPrepProblem(request(MonthOperation::Average)), "");
  EXPECT_FALSE(fs::exists(dir / "mensual.mdb"));
  EXPECT_FALSE(fs::exists(dir / "mensual.vlx"));
}

TEST_F(StationPrep, AVariableValueIsTypedByItsField) {
  // A numeric variable field takes a number, bound as one; a text that is no number is refused.
  {
    db::Database d = db::create(dir / "clima.mdb");
    std::vector<db::ColumnDef> defs{{"Est", "INTEGER"}, {"Periodo", "Text(6)"}, {"Var", "INTEGER"}};
    for (const auto& n : StationPrep::dNames()) defs.push_back({n, "Float"});
    db::createTable(d, "Diario", defs);
    std::string sql = "INSERT INTO \"Diario\" VALUES (7, '200103', 2";
    for (int k = 0; k < 31; ++k) sql += ", 4";
    d.exec(sql + ")");
  }
  ui::testing::ScriptedUi ui;
  StationPrepRequest r = request(MonthOperation::Total);
  r.variableValue = "2";
  runStationPrep(r);
  EXPECT_DOUBLE_EQ(*output("mensual").at({7, 2001})[2].number(), 124);
  r.variableValue = "PRC";
  EXPECT_THROW(runStationPrep(r), std::runtime_error);
  // A typed value that reads two ways is refused naming both readings.
  r.variableValue = "2.000";
  expectRefusedAsItWas([&] { runStationPrep(r); },
                       "El valor '2.000' del campo Var puede ser 2000 con separador de miles o 2.000 con punto decimal: "
                       "escriba el número sin separador de miles (2000) o con cuatro decimales (2.0000).");
}

TEST_F(StationPrep, OutputNames) {
  EXPECT_EQ(withVlxExtension("m"), "m.vlx");
  EXPECT_EQ(withVlxExtension("ab"), "ab.vlx");
  EXPECT_EQ(withVlxExtension("mensual.txt"), "mensual.txt");
  EXPECT_EQ(stationPrepBase("mensual.txt"), "mensual");
  EXPECT_EQ(stationPrepBase("m"), "m");
}

TEST_F(StationPrep, AnAccessInputIsOnlyRead) {
  const fs::path nwind = fs::path(SUITE_FIXTURES_DIR) / "access" / "nwind.mdb";
  if (!fs::exists(nwind)) GTEST_SKIP() << "fixtures missing";
  fs::copy_file(nwind, dir / "nwind.mdb");
  const std::string before = base::readFileBytes(dir / "nwind.mdb");
  // Employees by hire date: a date is no year and month AAAAMM (its month would be read from the
  // hour), so the run is refused naming the table read through the Access file, and the value.
  StationPrepRequest r = request(MonthOperation::Average, std::vector<std::string>(31, "EmployeeID"));
  r.inputDatabase = w + "nwind.mdb";
  r.table = "Employees";
  r.stationField = "EmployeeID";
  r.periodField = "HireDate";
  r.variableField = "ReportsTo";
  r.variableValue = "2";
  ui::testing::ScriptedUi ui;
  std::string firstHire;
  {
    db::Database image = db::open(dir / "nwind.mdb", db::Access::ReadOnly);
    firstHire = image.scalar("SELECT \"HireDate\" FROM \"Employees\" ORDER BY rowid LIMIT 1").toText();
  }
  ASSERT_FALSE(firstHire.empty());
  try {
    runStationPrep(r);
    ADD_FAILURE() << "ran";
  } catch (const std::exception& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find("El campo HireDate de la tabla Employees (nwind.mdb) tiene \"" + firstHire + "\""),
              std::string::npos) << m;
    EXPECT_NE(m.find("AAAAMM"), std::string::npos) << m;
  }
  EXPECT_FALSE(fs::exists(dir / "mensual.mdb"));
  EXPECT_FALSE(fs::exists(dir / "mensual.vlx"));
  EXPECT_EQ(base::readFileBytes(dir / "nwind.mdb"), before);
  // An Access file is never an output.
  r.output = "nwind";
  r.table = "Employees";
  EXPECT_THROW(runStationPrep(r), std::exception);
  EXPECT_EQ(base::readFileBytes(dir / "nwind.mdb"), before);
}

TEST_F(StationPrep, AFailedRunLeavesTheEarlierTableAndNoScratchTable) {
  const std::vector<DailyRow> rows = caseRows();
  daily("clima.mdb", rows, dNames());
  ui::testing::ScriptedUi ui;
  StationPrepRequest r = request(MonthOperation::Total);
  runStationPrep(r);
  const auto before = output("mensual");
  const std::string link = base::readFileBytes(dir / "mensual.vlx");
  {
    // A period whose year is not a number stops the next run before it writes anything.
    db::Database d = db::open(dir / "clima.mdb");
    std::string sql = "INSERT INTO \"Diario\" (\"Est\", \"Periodo\", \"Var\") VALUES (9, '20X001', 'PRC')";
    d.exec(sql);
  }
  r.output = "mensual";
  r.pointsVector = "otros.vct";
  try {
    runStationPrep(r);
    ADD_FAILURE() << "the run went through";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("tiene \"20X001\" en el registro Est 9"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("AAAAMM"), std::string::npos) << e.what();
  }
  EXPECT_EQ(output("mensual"), before);
  db::Database out = db::open(dir / "mensual.mdb", db::Access::ReadOnly);
  EXPECT_EQ(out.tables(), (std::vector<std::string>{"mensual"}));
  EXPECT_EQ(base::readFileBytes(dir / "mensual.vlx"), link);
}

namespace {

// A daily table as a spreadsheet gives it: every field text, the days included.
class StationPrepTexts : public StationPrep {
 protected:
  struct TextRow {
    long long station;
    std::string period, variable;
    std::array<std::string, 31> days;
  };
  void textDaily(const std::vector<TextRow>& rows) {
    db::Database d = db::create(dir / "clima.mdb");
    std::vector<db::ColumnDef> defs{{"Est", "INTEGER"}, {"Periodo", "Text(10)"}, {"Var", "Text(10)"}};
    for (const std::string& n : dNames()) defs.push_back({n, "Text(10)"});
    db::createTable(d, "Diario", defs);
    std::string sql = "INSERT INTO \"Diario\" VALUES (?1, ?2, ?3";
    for (int k = 0; k < 31; ++k) sql += ", ?" + std::to_string(k + 4);
    sql += ")";
    for (const TextRow& r : rows) {
      db::Params p{r.station, r.period, r.variable};
      for (const std::string& day : r.days) p.emplace_back(day);
      d.exec(sql, p);
    }
  }
  static std::array<std::string, 31> texts(const std::string& v) {
    std::array<std::string, 31> a;
    a.fill(v);
    return a;
  }
  // The rows of the fixture: June with "12,5" on day 3 and a mark on day 31, which June lacks;
  // July with an empty day 5; a common February with a mark on day 29; another variable's row
  // with marks, which the run does not read.
  std::vector<TextRow> spreadsheetRows() {
    TextRow june{1, "201806", "PRC", texts("1")}, july{1, "201807", "PRC", texts("3")},
        february{1, "201902", "PRC", texts("2")}, temperature{1, "201806", "TMP", texts("n/d")};
    june.days[2] = "12,5";
    june.days[30] = "-";
    july.days[4] = "";
    february.days[28] = "n/d";
    february.days[29] = february.days[30] = "";
    return {june, july, february, temperature};
  }
};

TEST_F(StationPrepTexts, DayTextsAreReadAsNumbersWithEitherDecimalSeparator) {
  textDaily(spreadsheetRows());
  // The same days as numbers, for the hand computation: an empty text is a missing day.
  Days june = all(1), july = all(3), february = all(2);
  june[2] = 12.5;
  july[4] = std::nullopt;
  const std::vector<DailyRow> byHandRows{{1, "201806", "PRC", june}, {1, "201807", "PRC", july},
                                         {1, "201902", "PRC", february}};
  for (MonthOperation op : {MonthOperation::Total, MonthOperation::Average, MonthOperation::Maximum}) {
    SCOPED_TRACE(int(op));
    ui::testing::ScriptedUi ui;
    StationPrepRequest r = request(op);
    runStationPrep(r);
    expectByHand(byHandRows, r);
  }
  // The last run took the maximum: June's is the 12.5 of day 3, not 12.
  auto out = output("mensual");
  EXPECT_DOUBLE_EQ(*out.at({1, 2018})[5].number(), 12.5);
}

// The days of a field are read by the one decimal convention the field shows on the rows read:
// beside "16,8", "1.150" is 1150, beside "256,50", "226,500" is 226.5, beside "0.5", "10,121" is
// 10121. Each run leaves the table the run on the same days stored as numbers leaves.
TEST_F(StationPrepTexts, DayTextsAreReadByTheConventionOfTheirField) {
  const struct Case {
    const char* name;
    const char *june, *july;  // day 3 of June and of July
    double juneDay, julyDay;
  } cases[] = {
      {"a point that groups thousands beside a decimal comma", "1.150", "16,8", 1150, 16.8},
      {"three decimals beside a decimal comma", "226,500", "256,50", 226.5, 256.5},
      {"a comma that groups thousands beside a decimal point", "10,121", "0.5", 10121, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TextRow> rows = spreadsheetRows();
    rows[0].days[2] = c.june;
    rows[1].days[2] = c.july;
    // The same days as numbers: an empty text, and a day the month lacks, no value.
    Days june = all(1), july = all(3), february = all(2);
    june[2] = c.juneDay;
    june[30] = std::nullopt;
    july[2] = c.julyDay;
    july[4] = std::nullopt;
    february[28] = february[29] = february[30] = std::nullopt;
    const std::vector<DailyRow> numbers{{1, "201806", "PRC", june},
                                        {1, "201807", "PRC", july},
                                        {1, "201902", "PRC", february},
                                        {1, "201806", "TMP", Days{}}};
    std::map<std::string, std::vector<std::string>> runs[2];
    for (int k = 0; k < 2; ++k) {
      for (const char* f : {"clima.mdb", "mensual.mdb", "mensual.vlx"}) fs::remove(dir / f);
      if (k == 0) textDaily(rows);
      else daily("clima.mdb", numbers, dNames());
      ui::testing::ScriptedUi ui;
      try {
        runStationPrep(request(MonthOperation::Total));
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
        break;
      }
      runs[k] = databaseContents("mensual.mdb");
    }
    EXPECT_EQ(runs[0], runs[1]);
  }
}

TEST_F(StationPrepTexts, AMarkInADayOrAPeriodInAnotherFormIsRefusedBeforeAnythingIsWritten) {
  struct Refusal {
    std::function<void(std::vector<TextRow>&)> change;
    std::string message;
  };
  const std::string number =
      ", que no es un número: el campo debe tener números, con punto o coma decimal, o quedar vacío donde no "
      "hay dato.";
  const std::string period =
      ", que no es un año y un mes: el campo debe tener el año y el mes en la forma AAAAMM (por ejemplo 201803).";
  const Refusal refusals[] = {
      {[](std::vector<TextRow>& rows) { rows[1].days[9] = "n/d"; },
       "El campo d10 de la tabla Diario (clima.mdb) tiene \"n/d\" en el registro Est 1, Periodo 201807" + number},
      {[](std::vector<TextRow>& rows) { rows[0].days[0] = "<0,1"; rows[1].days[0] = "s/d"; },
       "El campo d1 de la tabla Diario (clima.mdb) tiene \"<0,1\" en el registro Est 1, Periodo 201806" + number +
           " Otro día más está en el mismo caso."},
      {[](std::vector<TextRow>& rows) { rows[1].days[2] = "0.5"; },
       "El campo d3 de la tabla Diario (clima.mdb) tiene \"12,5\" con coma decimal en el registro Est 1, Periodo "
       "201806 y \"0.5\" con punto decimal en el registro Est 1, Periodo 201807: escriba todos sus números con el "
       "mismo separador decimal."},
      {[](std::vector<TextRow>& rows) { rows[3].period = "2018-03-01"; },
       "El campo Periodo de la tabla Diario (clima.mdb) tiene \"2018-03-01\" en el registro Est 1" + period},
      {[](std::vector<TextRow>& rows) { rows[2].period = "01/2018"; },
       "El campo Periodo de la tabla Diario (clima.mdb) tiene \"01/2018\" en el registro Est 1" + period},
  };
  for (const Refusal& c : refusals) {
    SCOPED_TRACE(c.message);
    std::vector<TextRow> rows = spreadsheetRows();
    fs::remove(dir / "clima.mdb");
    textDaily(rows);
    // An earlier run's collection, which the refused run must leave as it is.
    {
      ui::testing::ScriptedUi ui;
      runStationPrep(request(MonthOperation::Total));
    }
    {
      std::vector<TextRow> bad = rows;
      c.change(bad);
      fs::remove(dir / "clima.mdb");
      textDaily(bad);
    }
    ui::testing::ScriptedUi ui;
    StationPrepRequest r = request(MonthOperation::Total);
    EXPECT_EQ(stationPrepDataProblem(r), c.message);
    expectRefusedAsItWas([&] { runStationPrep(r); }, c.message);
    EXPECT_EQ(ui.verify(), "");
  }
}

}  // namespace
