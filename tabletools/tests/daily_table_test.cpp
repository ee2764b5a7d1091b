// Repair of daily tables: non-existent days, special codes, the flip of days into rows, refusals.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "fixture.hpp"
#include "platform/db/database.hpp"
#include "platform/db/sources/table_source.hpp"
#include "tabletools/daily_table.hpp"

namespace {

using tabletools::DailyTableRequest;
using tabletools::SpecialPair;

struct Row {
  long long est, year, month;
  std::map<int, std::optional<double>> special;  // day -> value other than the day number
};

// Rows of the fixture: day i holds i unless listed.
const std::vector<Row> kRows = {
    {1, 1900, 2, {}},
    {1, 2000, 2, {}},
    {2, 2001, 4, {{1, -99999.0}}},
    {2, 2001, 5, {{5, -1.0}}},
    {3, 2002, -1, {{2, 0.0}, {3, 99999.0}, {7, std::nullopt}}},
};

std::optional<double> dayValue(const Row& r, int day) {
  auto it = r.special.find(day);
  return it == r.special.end() ? std::optional<double>(day) : it->second;
}

std::vector<std::string> dayFields() {
  std::vector<std::string> out;
  for (int i = 1; i <= 31; ++i) out.push_back("D" + std::to_string(i));
  return out;
}

class DailyTable : public tabletools_test::WorkFolder {
 protected:
  // A suite database with table "Lluvia": Est, Anio, Mes and D1..D31 (integers).
  std::string makeDatabase(const std::string& name = "clima.mdb") {
    std::string path = data() + name;
    db::Database d = db::create(path);
    std::string sql = "CREATE TABLE \"Lluvia\" (\"Est\" INTEGER, \"Anio\" INTEGER, \"Mes\" INTEGER";
    for (int i = 1; i <= 31; ++i) sql += ", \"D" + std::to_string(i) + "\" INTEGER";
    d.exec(sql + ")");
    for (const Row& r : kRows) {
      db::Params p{r.est, r.year, r.month};
      std::string ins = "INSERT INTO \"Lluvia\" VALUES (?, ?, ?";
      for (int i = 1; i <= 31; ++i) {
        ins += ", ?";
        auto v = dayValue(r, i);
        if (v) p.emplace_back(static_cast<long long>(*v));
        else p.emplace_back(nullptr);
      }
      d.exec(ins + ")", p);
    }
    return path;
  }

  DailyTableRequest request(const std::string& table, const std::string& out) {
    DailyTableRequest r;
    r.table = table;
    r.yearField = "Anio";
    r.monthField = "Mes";
    r.dayFields = dayFields();
    r.otherFields = {"Est", "Anio", "Mes"};
    r.outputDatabase = out;
    r.outputTable = "LluviaNdt";
    return r;
  }

  // The day values of one output row (by station, year, month), in day order.
  static std::vector<db::Value> days(db::Database& d, const std::string& table, long long est, long long year,
                                     long long month) {
    std::string sql = "SELECT ";
    for (int i = 1; i <= 31; ++i) sql += std::string(i > 1 ? ", " : "") + "\"D" + std::to_string(i) + "\"";
    db::Cursor c = d.query(sql + " FROM " + db::quoteId(table) + " WHERE \"Est\" = ? AND \"Anio\" = ? AND \"Mes\" = ?",
                           {est, year, month});
    EXPECT_TRUE(c.next()) << est << " " << year << " " << month;
    return c.row();
  }
};

TEST_F(DailyTable, MissingDaysOnlyWritesTheOutputTableDirectly) {
  std::string mdb = makeDatabase();
  db::Database src = db::open(mdb);
  auto rq = request("Lluvia", mdb);
  rq.fillMissingDays = true;
  rq.missingDayValue = "-5";
  auto res = tabletools::prepareDailyTable(src, rq);
  EXPECT_EQ(res.messages, std::vector<std::string>{"Los valores inexistentes de la tabla Lluvia han sido sustituidos "
                                                   "por -5 en la tabla LluviaNdt"});
  db::Database d = db::open(mdb);
  EXPECT_EQ(d.tables(), (std::vector<std::string>{"Lluvia", "LluviaNdt"}));
  EXPECT_EQ(d.rowCount("LluviaNdt"), static_cast<long long>(kRows.size()));
  // February 1900 is not a leap year: 29, 30 and 31 replaced; 2000 is: only 30 and 31.
  auto feb1900 = days(d, "LluviaNdt", 1, 1900, 2);
  EXPECT_EQ(feb1900[27], db::Value(28));
  EXPECT_EQ(feb1900[28], db::Value(-5));
  EXPECT_EQ(feb1900[29], db::Value(-5));
  EXPECT_EQ(feb1900[30], db::Value(-5));
  auto feb2000 = days(d, "LluviaNdt", 1, 2000, 2);
  EXPECT_EQ(feb2000[28], db::Value(29));
  EXPECT_EQ(feb2000[29], db::Value(-5));
  EXPECT_EQ(feb2000[30], db::Value(-5));
  auto apr = days(d, "LluviaNdt", 2, 2001, 4);
  EXPECT_EQ(apr[29], db::Value(30));
  EXPECT_EQ(apr[30], db::Value(-5));
  auto may = days(d, "LluviaNdt", 2, 2001, 5);
  EXPECT_EQ(may[30], db::Value(31));
  // The input table is untouched.
  EXPECT_EQ(days(d, "Lluvia", 1, 1900, 2)[30], db::Value(31));
}

TEST_F(DailyTable, EmptyValueForMissingDaysWritesNull) {
  std::string mdb = makeDatabase();
  db::Database src = db::open(mdb);
  auto rq = request("Lluvia", mdb);
  rq.fillMissingDays = true;
  rq.missingDayValue = "<Vacío>";
  tabletools::prepareDailyTable(src, rq);
  db::Database d = db::open(mdb);
  auto feb = days(d, "LluviaNdt", 1, 1900, 2);
  EXPECT_TRUE(feb[28].isNull());
  EXPECT_TRUE(feb[30].isNull());
  EXPECT_EQ(feb[27], db::Value(28));
}

TEST_F(DailyTable, SpecialValuesReplaceAndRemoveRows) {
  std::string mdb = makeDatabase();
  db::Database src = db::open(mdb);
  auto rq = request("Lluvia", mdb);
  rq.replaceSpecial = true;
  // -1 becomes 0 in every field, month included; rows holding -99999 go; 0 and 99999 match numbers;
  // the empty day becomes 0 too (pair 5 wins over pair 4 for the same input).
  rq.pairs = {{"-99999", "<Quitar línea>"}, {"-1", "0"}, {"99999", "7"}, {"<Vacío>", "8"}, {"<Vacío>", "9"}, {"0", "<Vacío>"}};
  auto res = tabletools::prepareDailyTable(src, rq);
  EXPECT_EQ(res.messages, std::vector<std::string>{"La sustitución de datos especiales se completó."});
  db::Database d = db::open(mdb);
  long long expected = 0;
  for (const Row& r : kRows) {
    bool removed = false;
    for (int i = 1; i <= 31; ++i) removed = removed || dayValue(r, i) == std::optional<double>(-99999);
    expected += removed ? 0 : 1;
  }
  EXPECT_EQ(d.rowCount("LluviaNdt"), expected);
  EXPECT_EQ(d.scalar("SELECT count(*) FROM \"LluviaNdt\" WHERE \"Est\" = 2 AND \"Mes\" = 4").integer(), 0);
  EXPECT_EQ(days(d, "LluviaNdt", 2, 2001, 5)[4], db::Value(0));
  auto bad = days(d, "LluviaNdt", 3, 2002, 0);  // the month -1 became 0
  EXPECT_TRUE(bad[1].isNull());                  // 0 -> <Vacío>
  EXPECT_EQ(bad[2], db::Value(7));               // 99999 -> 7
  EXPECT_EQ(bad[6], db::Value(9));               // empty -> the higher pair
  // Only treatment 2: no flip, the working copy stays beside the result.
  EXPECT_TRUE(d.findTable("~$~NdtLluviaNdt"));
  EXPECT_EQ(d.columns("LluviaNdt")[3].typeWord, "integer");
}

TEST_F(DailyTable, TwoPairsWithOneInputTheHigherWins) {
  std::string mdb = makeDatabase();
  db::Database src = db::open(mdb);
  auto rq = request("Lluvia", mdb);
  rq.replaceSpecial = true;
  rq.pairs = {{"-1", "5"}, {"-1", "6"}};
  tabletools::prepareDailyTable(src, rq);
  db::Database d = db::open(mdb);
  EXPECT_EQ(days(d, "LluviaNdt", 2, 2001, 5)[4], db::Value(6));
  EXPECT_EQ(d.scalar("SELECT count(*) FROM \"LluviaNdt\" WHERE \"Mes\" = 6").integer(), 1);  // month -1
}

TEST_F(DailyTable, FlipGivesThirtyOneRowsPerSourceRow) {
  std::string mdb = makeDatabase();
  db::Database src = db::open(mdb);
  auto rq = request("Lluvia", mdb);
  rq.fillMissingDays = true;
  rq.missingDayValue = "<Vacío>";
  rq.flipDays = true;
  auto res = tabletools::prepareDailyTable(src, rq);
  ASSERT_EQ(res.messages.size(), 2u);
  EXPECT_EQ(res.messages[1], "Los días están en un nuevo campo.");
  db::Database d = db::open(mdb);
  EXPECT_EQ(d.rowCount("LluviaNdt"), static_cast<long long>(kRows.size()) * 31);
  auto cols = d.columns("LluviaNdt");
  ASSERT_EQ(cols.size(), 5u);
  EXPECT_EQ(cols[3].name, "Dia");
  EXPECT_EQ(cols[4].name, "ValDia");
  EXPECT_EQ(cols[4].typeWord, "integer");
  // Row by row against the fixture, in source order.
  db::Cursor c = d.query("SELECT \"Est\", \"Anio\", \"Mes\", \"Dia\", \"ValDia\" FROM \"LluviaNdt\" ORDER BY rowid");
  for (const Row& r : kRows)
    for (int day = 1; day <= 31; ++day) {
      ASSERT_TRUE(c.next());
      EXPECT_EQ(c.value(0), db::Value(r.est));
      EXPECT_EQ(c.value(2), db::Value(r.month));
      EXPECT_EQ(c.value(3), db::Value(day));
      bool missing = (r.month == 2 && (day > 29 || (day == 29 && !tabletools::isLeapYear(r.year)))) ||
                     (day == 31 && (r.month == 4 || r.month == 6 || r.month == 9 || r.month == 11));
      std::optional<double> v = missing ? std::nullopt : dayValue(r, day);
      if (v) EXPECT_EQ(c.value(4), db::Value(static_cast<long long>(*v))) << r.year << "-" << r.month << "-" << day;
      else EXPECT_TRUE(c.value(4).isNull()) << r.year << "-" << r.month << "-" << day;
    }
  EXPECT_FALSE(c.next());
}

TEST_F(DailyTable, TextSourceWithAllTreatmentsIntoNewDatabase) {
  // A delimited text with a station name, real values and an empty cell; the result database is
  // created in the working folder.
  std::ostringstream csv;
  csv << "Nombre,Anio,Mes";
  for (int i = 1; i <= 31; ++i) csv << ",D" << i;
  csv << "\n";
  const std::vector<std::string> lines = {"Ñuble,1999,2", "Talca,2000,6", "Maule,2000,7"};
  for (size_t k = 0; k < lines.size(); ++k) {
    csv << lines[k];
    for (int i = 1; i <= 31; ++i) {
      if (k == 2 && i == 3) csv << ",-99999";
      else if (k == 1 && i == 4) csv << ",";
      else csv << "," << i << ".5";
    }
    csv << "\n";
  }
  std::ofstream(data() + "est.csv") << csv.str();
  // Rows kept: the text's rows less the one holding -99999 (Maule).
  const long long kept = static_cast<long long>(lines.size()) - 1;

  db::Database src = db::openSource(data() + "est.csv", ".csv");
  auto rq = request("est#csv", W() + "est.mdb");
  rq.otherFields = {"Nombre", "Anio", "Mes"};
  rq.outputTable = "estndt";
  rq.fillMissingDays = true;
  rq.missingDayValue = "0";
  rq.replaceSpecial = true;
  rq.pairs = {{"-99999", "<Quitar línea>"}, {"<Vacío>", "-1"}};
  rq.flipDays = true;
  auto res = tabletools::prepareDailyTable(src, rq);
  EXPECT_EQ(res.messages.size(), 3u);
  db::Database d = db::open(W() + "est.mdb");
  EXPECT_EQ(d.rowCount("estndt"), kept * 31);
  auto cols = d.columns("estndt");
  EXPECT_EQ(cols[0].typeWord, "string");
  EXPECT_EQ(cols[4].typeWord, "real");
  EXPECT_EQ(d.scalar("SELECT \"ValDia\" FROM \"estndt\" WHERE \"Nombre\" = 'Ñuble' AND \"Dia\" = 29"), db::Value(0.0));
  EXPECT_EQ(d.scalar("SELECT \"ValDia\" FROM \"estndt\" WHERE \"Nombre\" = 'Ñuble' AND \"Dia\" = 28"), db::Value(28.5));
  EXPECT_EQ(d.scalar("SELECT \"ValDia\" FROM \"estndt\" WHERE \"Nombre\" = 'Talca' AND \"Dia\" = 4"), db::Value(-1.0));
  EXPECT_EQ(d.scalar("SELECT \"ValDia\" FROM \"estndt\" WHERE \"Nombre\" = 'Talca' AND \"Dia\" = 31"), db::Value(0.0));
  EXPECT_EQ(d.scalar("SELECT count(*) FROM \"estndt\" WHERE \"Nombre\" = 'Maule'").integer(), 0);
  // The working tables stay in the result database until the next run.
  EXPECT_TRUE(d.findTable("~$~Ndtestndt"));
  EXPECT_TRUE(d.findTable("~$~Flgestndt"));
}

TEST_F(DailyTable, RefusalsWriteNothing) {
  std::string mdb = makeDatabase();
  struct Case {
    const char* what;
    std::function<void(DailyTableRequest&)> change;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"output is the input", [](DailyTableRequest& r) { r.outputTable = "LLUVIA"; }, "es la tabla de entrada"},
      {"value not a number", [](DailyTableRequest& r) { r.missingDayValue = "abc"; }, "\"abc\", no es un número"},
      {"empty value", [](DailyTableRequest& r) { r.missingDayValue = ""; }, "no es un número ni <Vacío>"},
      {"pair without output", [](DailyTableRequest& r) { r.pairs = {{"-1", "0"}, {"-99999", ""}}; },
       "El par de datos especiales 2 está incompleto"},
      {"pair without input", [](DailyTableRequest& r) { r.pairs = {{"", "0"}}; }, "par de datos especiales 1"},
      {"text output for numbers", [](DailyTableRequest& r) { r.pairs = {{"-1", "x"}}; }, "no es un número y el campo"},
      {"thirty day fields", [](DailyTableRequest& r) { r.dayFields.pop_back(); },
       "Se debe seleccionar 31 campos para los días."},
      {"day field twice", [](DailyTableRequest& r) { r.dayFields[30] = "D1"; }, "dos veces"},
      {"working name", [](DailyTableRequest& r) { r.outputTable = "~$~x"; }, "reservado"},
      {"bad name", [](DailyTableRequest& r) { r.outputTable = "a/b"; }, "a/b"},
  };
  for (const auto& c : cases) {
    db::Database src = db::open(mdb);
    auto rq = request("Lluvia", mdb);
    rq.fillMissingDays = true;
    rq.missingDayValue = "0";
    rq.replaceSpecial = true;
    rq.flipDays = true;
    c.change(rq);
    try {
      tabletools::prepareDailyTable(src, rq);
      ADD_FAILURE() << c.what;
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
    db::Database d = db::open(mdb);
    EXPECT_EQ(d.tables(), std::vector<std::string>{"Lluvia"}) << c.what;
  }
  // A text source into a missing database: nothing created on refusal.
  std::ofstream(data() + "x.csv") << "A\n1\n";
  db::Database src = db::openSource(data() + "x.csv", ".csv");
  auto rq = request("x#csv", W() + "x.mdb");
  rq.dayFields.resize(3);
  EXPECT_THROW(tabletools::prepareDailyTable(src, rq), std::exception);
  EXPECT_FALSE(std::filesystem::exists(W() + "x.mdb"));
}

// The year and month say which days do not exist: one that is no number was read as 0 and its row
// left unfilled without a word. It is refused naming the table, the field, the row and the value,
// with the output database as it was.
TEST_F(DailyTable, AYearOrMonthThatIsNoNumberIsRefused) {
  std::string mdb = makeDatabase();
  const std::string out = W() + "salida.mdb";
  {
    db::Database src = db::open(mdb);
    auto rq = request("Lluvia", out);
    rq.fillMissingDays = true;
    rq.missingDayValue = "0";
    tabletools::prepareDailyTable(src, rq);
  }
  const std::string tail = ", que no es un número: el campo debe tener números, con punto o coma decimal, o quedar "
                           "vacío donde no hay dato.";
  struct Case {
    const char* set;
    std::string refusal;
  };
  for (const Case& c : {Case{"\"Mes\" = 'n/d' WHERE \"Est\" = 1 AND \"Anio\" = 1900",
                             "El campo Mes de la tabla Lluvia tiene \"n/d\" en el registro Est 1, Anio 1900" + tail},
                        Case{"\"Anio\" = 's/a' WHERE \"Est\" = 2 AND \"Mes\" = 4",
                             "El campo Anio de la tabla Lluvia tiene \"s/a\" en el registro Est 2, Anio s/a" + tail}}) {
    SCOPED_TRACE(c.set);
    std::filesystem::remove(mdb);
    makeDatabase();
    db::Database src = db::open(mdb);
    src.exec(std::string("UPDATE \"Lluvia\" SET ") + c.set);
    auto rq = request("Lluvia", out);
    rq.fillMissingDays = true;
    rq.missingDayValue = "0";
    expectRefusedAsItWas([&] { tabletools::prepareDailyTable(src, rq); }, c.refusal);
  }
}

// The flip makes every day a value of ValDia, a number field: a day written as text (a CSV column
// holding "1,25" among numbers) is read through the one reader, after the days that do not exist
// and the special values. "1,25" is 1.25 and an empty day no value; "n/d" and a thousands-ambiguous
// "1,250" are refused naming the table, the field, the row and the value, before anything is written,
// unless a special value replaces them or removes their row, or their day does not exist. Before,
// the text went into ValDia as it stood.
TEST_F(DailyTable, TheFlipReadsEveryDayAsANumber) {
  struct Case {
    const char* what;
    int month;           // of station 2's row
    int day;             // the day written as text in station 2's row
    const char* value;
    std::vector<SpecialPair> pairs;
    std::optional<double> valDia;  // ValDia of that day, by hand (nullopt: no value)
    long long rows;                // rows of the result
    std::string refusal;           // instead of a result
  };
  const std::string tail = ", que no es un número: el campo debe tener números, con punto o coma decimal, o quedar "
                           "vacío donde no hay dato.";
  const std::vector<Case> cases = {
      // A day's field is read by one convention: a decimal comma beside its decimal points is refused
      // naming one of each.
      {"a decimal comma", 4, 5, "1,25", {}, {}, 0,
       "El campo D5 de la tabla lluvia#csv tiene \"1,25\" con coma decimal en el registro Est 2, Anio 2001, Mes 4 y "
       "\"5.5\" con punto decimal en el registro Est 1, Anio 2000, Mes 3: escriba todos sus números con el mismo "
       "separador decimal."},
      {"a decimal comma a pair replaces", 4, 5, "1,25", {{"1,25", "1.25"}}, 1.25, 62, ""},
      // A typed number that reads two ways is refused naming both readings.
      {"a pair's output that reads two ways", 4, 5, "n/d", {{"n/d", "1,700"}}, {}, 0,
       "La salida del par de datos especiales 1, \"1,700\", puede ser 1700 con separador de miles o 1.700 con coma "
       "decimal: escriba el número sin separador de miles (1700) o con cuatro decimales (1,7000)."},
      {"a pair's output of four decimals", 4, 5, "n/d", {{"n/d", "1,7000"}}, 1.7, 62, ""},
      {"an empty day", 4, 5, "", {}, std::nullopt, 62, ""},
      {"a blank day", 4, 5, " ", {}, std::nullopt, 62, ""},
      // The column's other days are written with a decimal point: the comma separates thousands.
      {"a thousands comma", 4, 5, "1,250", {}, 1250, 62, ""},
      {"a mark", 4, 5, "n/d", {}, {}, 0,
       "El campo D5 de la tabla lluvia#csv tiene \"n/d\" en el registro Est 2, Anio 2001, Mes 4" + tail},
      {"a mark a pair empties", 4, 5, "n/d", {{"n/d", "<Vacío>"}}, std::nullopt, 62, ""},
      {"a mark a pair replaces", 4, 5, "n/d", {{"n/d", "0,5"}}, 0.5, 62, ""},
      {"a mark whose row goes", 4, 5, "n/d", {{"n/d", "<Quitar línea>"}}, {}, 31, ""},
      {"a mark on a day April has not", 4, 31, "n/d", {}, std::nullopt, 62, ""},
      {"a mark on a day May has", 5, 31, "n/d", {}, {}, 0,
       "El campo D31 de la tabla lluvia#csv tiene \"n/d\" en el registro Est 2, Anio 2001, Mes 5" + tail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Station 1 holds day + 0.5 on every day; station 2 the same but for the day written as text.
    std::ostringstream csv;
    csv << "Est,Anio,Mes";
    for (int i = 1; i <= 31; ++i) csv << ",D" << i;
    csv << "\n1,2000,3";
    for (int i = 1; i <= 31; ++i) csv << "," << i << ".5";
    csv << "\n2,2001," << c.month;
    for (int i = 1; i <= 31; ++i) csv << "," << (i == c.day ? "\"" + std::string(c.value) + "\"" : std::to_string(i) + ".5");
    csv << "\n";
    std::ofstream(data() + "lluvia.csv", std::ios::trunc) << csv.str();
    std::filesystem::remove(W() + "salida.mdb");
    db::Database src = db::openSource(data() + "lluvia.csv", ".csv");
    auto rq = request("lluvia#csv", W() + "salida.mdb");
    rq.fillMissingDays = true;
    rq.missingDayValue = "<Vacío>";
    rq.replaceSpecial = !c.pairs.empty();
    rq.pairs = c.pairs;
    rq.flipDays = true;
    if (!c.refusal.empty()) {
      expectRefusedAsItWas([&] { tabletools::prepareDailyTable(src, rq); }, c.refusal);
      continue;
    }
    tabletools::prepareDailyTable(src, rq);
    db::Database d = db::open(W() + "salida.mdb");
    EXPECT_EQ(d.columns("LluviaNdt")[4].typeWord, "real");
    EXPECT_EQ(d.rowCount("LluviaNdt"), c.rows);
    EXPECT_EQ(d.scalar("SELECT \"ValDia\" FROM \"LluviaNdt\" WHERE \"Est\" = 1 AND \"Dia\" = ?1", {c.day}),
              db::Value(c.day + 0.5));
    if (c.rows < 62) continue;
    const db::Value v =
        d.scalar("SELECT \"ValDia\" FROM \"LluviaNdt\" WHERE \"Est\" = 2 AND \"Dia\" = ?1", {c.day});
    if (c.valDia)
      EXPECT_EQ(v, db::Value(*c.valDia));
    else
      EXPECT_TRUE(v.isNull()) << v.toText();
    // Every other day of station 2 is its number, as a number.
    EXPECT_EQ(d.scalar("SELECT count(*) FROM \"LluviaNdt\" WHERE typeof(\"ValDia\") = 'text'").integer(), 0);
  }
}

TEST_F(DailyTable, FailedRunKeepsTheEarlierOutput) {
  std::string mdb = makeDatabase();
  {
    db::Database d = db::open(mdb);
    // A table whose copy fails after the old output is dropped: a column without a declared type.
    std::string sql = "CREATE TABLE \"Raro\" (\"Est\", \"Anio\" INTEGER, \"Mes\" INTEGER";
    for (int i = 1; i <= 31; ++i) sql += ", \"D" + std::to_string(i) + "\" INTEGER";
    d.exec(sql + ")");
  }
  db::Database src = db::open(mdb);
  auto rq = request("Lluvia", mdb);
  rq.flipDays = true;
  tabletools::prepareDailyTable(src, rq);
  auto again = request("Raro", mdb);
  again.flipDays = true;
  EXPECT_THROW(tabletools::prepareDailyTable(src, again), std::exception);
  db::Database d = db::open(mdb);
  EXPECT_EQ(d.rowCount("LluviaNdt"), static_cast<long long>(kRows.size()) * 31);
  EXPECT_TRUE(d.findTable("~$~NdtLluviaNdt"));
}

TEST_F(DailyTable, NoTreatmentCopiesTheTable) {
  std::string mdb = makeDatabase();
  db::Database src = db::open(mdb);
  auto res = tabletools::prepareDailyTable(src, request("Lluvia", mdb));
  EXPECT_TRUE(res.messages.empty());
  db::Database d = db::open(mdb);
  EXPECT_EQ(d.rowCount("LluviaNdt"), static_cast<long long>(kRows.size()));
  EXPECT_EQ(days(d, "LluviaNdt", 1, 1900, 2)[30], db::Value(31));
}

TEST(LeapYear, Gregorian) {
  EXPECT_FALSE(tabletools::isLeapYear(1900));
  EXPECT_TRUE(tabletools::isLeapYear(2000));
  EXPECT_TRUE(tabletools::isLeapYear(1996));
  EXPECT_FALSE(tabletools::isLeapYear(2001));
}

}  // namespace
