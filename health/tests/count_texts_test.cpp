// Counts that reach the rate form as text, as spreadsheets and health statistics give them: numbers
// with a decimal comma are counted, marks such as "<5" (a suppressed count) or "n/d" are refused
// before the scratch database changes, naming the table, the field, the entity and the value.
#include "fixture.hpp"
#include "platform/base/testing/folders.hpp"

namespace {

namespace fs = std::filesystem;
using healthtest::box;

class CountTexts : public healthtest::WorkFolder {
 protected:
  // A collection whose count fields are text columns (as a spreadsheet column holding one mark
  // among its numbers arrives), keyed by "IdMun" over the vector "Mun".
  void textCollection(const std::string& name, const std::string& table, const std::vector<std::string>& fields,
                      const std::map<long long, std::vector<db::Value>>& rows) {
    collectionOf(name, "Mun", table, fields, "Text(10)", rows);
  }
  void set(const std::string& name, const std::string& table, const std::string& field, long long id,
           const db::Value& v) {
    db::Database d = db::open(dir / (name + ".mdb"));
    d.exec("UPDATE " + db::quoteId(table) + " SET " + db::quoteId(field) + " = ?1 WHERE \"IdMun\" = ?2", {v, id});
  }
  void municipalities() { polygons("Mun", {box(1, 0, 0, 10, 10), box(2, 10, 0, 20, 10)}); }
};

TEST_F(CountTexts, AMarkInACountIsRefusedBeforeTheScratchDatabaseChanges) {
  municipalities();
  const std::vector<std::string> ages{"E00_14", "E15_29"};
  textCollection("Def", "Defunciones", ages, {{1, {"4", "7"}}, {2, {"3", "9"}}});
  textCollection("Pob", "Poblacion", ages, {{1, {"1200", "900"}}, {2, {"800", "1100"}}});
  scratch(ages, ages, ages);
  struct Refusal {
    std::string collection, table, field;
    long long id;
    db::Value value;
    std::string message;
  };
  const std::string must =
      ", que no es un número: el campo debe tener números, con punto o coma decimal, o quedar vacío donde no "
      "hay dato.";
  const Refusal refusals[] = {
      {"Def", "Defunciones", "E00_14", 2, "<5",
       "El campo E00_14 de la tabla Defunciones (Def.mdb) tiene \"<5\" en el registro IdMun 2" + must},
      {"Pob", "Poblacion", "E15_29", 1, "n/d",
       "El campo E15_29 de la tabla Poblacion (Pob.mdb) tiene \"n/d\" en el registro IdMun 1" + must},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.message);
    db::Value before;
    {
      db::Database d = db::open(dir / (r.collection + ".mdb"), db::Access::ReadOnly);
      before = d.scalar("SELECT " + db::quoteId(r.field) + " FROM " + db::quoteId(r.table) + " WHERE \"IdMun\" = ?1",
                        {r.id});
    }
    set(r.collection, r.table, r.field, r.id, r.value);
    const auto bytes = testsupport::folderBytes(dir);
    const auto identities = testsupport::folderIdentities(dir);
    try {
      scratch(ages, ages, ages);
      ADD_FAILURE() << "rebuilt";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), r.message);
    }
    EXPECT_TRUE(testsupport::folderDifferences(bytes, testsupport::folderBytes(dir)).empty());
    EXPECT_EQ(testsupport::folderIdentities(dir), identities);
    set(r.collection, r.table, r.field, r.id, before);
  }
}

TEST_F(CountTexts, ADecimalCommaIsCounted) {
  municipalities();
  // Population estimates with a decimal comma; the deaths whole numbers written as text.
  textCollection("Def", "Defunciones", {"a", "b"}, {{1, {"10", "5"}}, {2, {"", "2"}}});
  textCollection("Pob", "Poblacion", {"a", "b"}, {{1, {"1000", "500,5"}}, {2, {"250,25", " 400 "}}});
  scratch({"a", "b"}, {"a", "b"}, {"a", "b"});
  const auto crude = [&] {
    auto q = request({"a", "b"});
    health::runRates(q);
    return table(scratchDb, "~$~03Crd");
  }();
  EXPECT_DOUBLE_EQ(*crude.at(1)[2].number(), 5 / 500.5);
  EXPECT_DOUBLE_EQ(*crude.at(2)[2].number(), 2 / 400.0);
  EXPECT_TRUE(crude.at(2)[1].isNull()) << "an empty count is no count";
  // The entity's total is a whole number of persons (1500.5 to even: 1500), as a Jet int holds it.
  EXPECT_DOUBLE_EQ(*table(w + "OutDef.mdb", "Tasas").at(1)[1].number(), db::jetRound(15.0 / 1500 * 100, 2));
}

// A count whose text reads two ways is read by its field: beside "500,5" the point of "1.205"
// separates thousands (1205), beside "500.5" the comma of "1,205" does; a field that shows both
// conventions is refused naming one of each, with the folder as it was.
TEST_F(CountTexts, AThreeDigitGroupIsReadByItsField) {
  municipalities();
  textCollection("Def", "Defunciones", {"a", "b"}, {{1, {"10", "5"}}, {2, {"", "2"}}});
  const struct {
    const char* b1;  // municipality 1's population b, beside municipality 2's
    const char* b2;
    std::string refusal;
  } cases[] = {
      {"500,5", "1.205", ""},
      {"500.5", "1,205", ""},
      {"500.5", "1,5",
       "El campo b de la tabla Poblacion (Pob.mdb) tiene \"1,5\" con coma decimal en el registro IdMun 2 y \"500.5\" "
       "con punto decimal en el registro IdMun 1: escriba todos sus números con el mismo separador decimal."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.b2);
    fs::remove(dir / "Pob.mdb");
    textCollection("Pob", "Poblacion", {"a", "b"}, {{1, {"1000", c.b1}}, {2, {"250", c.b2}}});
    if (!c.refusal.empty()) {
      const auto bytes = testsupport::folderBytes(dir);
      try {
        scratch({"a", "b"}, {"a", "b"}, {"a", "b"});
        ADD_FAILURE() << "rebuilt";
      } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), c.refusal);
      }
      EXPECT_TRUE(testsupport::folderDifferences(bytes, testsupport::folderBytes(dir)).empty());
      continue;
    }
    scratch({"a", "b"}, {"a", "b"}, {"a", "b"});
    auto q = request({"a", "b"});
    health::runRates(q);
    const auto crude = table(scratchDb, "~$~03Crd");
    EXPECT_DOUBLE_EQ(*crude.at(1)[2].number(), 5 / 500.5);
    EXPECT_DOUBLE_EQ(*crude.at(2)[2].number(), 2 / 1205.0);
  }
}

// The population of the adjusted rate as a census office writes it, in a text field: "595,0" and
// "12,5" are read as 595 and 12.5 (the crude and the direct rates of every municipality against a
// computation by hand), an empty cell is no value, and a thousands-ambiguous "10,121" or a mark
// "n/d" are refused naming the table, the field, the municipality and the value, never read as
// 10.121, with the folder as it was. A municipality identifier that is no whole number ("E-03")
// would count for no polygon yet in the standard: refused the same way.
TEST_F(CountTexts, AdjustedRateReadsThePopulationThroughTheOneReader) {
  polygons("Mun", {box(1, 0, 0, 10, 10), box(2, 10, 0, 20, 10), box(3, 20, 0, 30, 10)});
  const std::vector<std::string> ages{"E00_14", "E15_29"};
  const std::map<long long, std::vector<double>> deaths{{1, {4, 7}}, {2, {3, 9}}, {3, {2, 5}}};
  std::map<long long, std::vector<std::optional<double>>> n;
  for (const auto& [id, d] : deaths) n[id] = {d[0], d[1]};
  collection("Def", "Mun", "Defunciones", ages, n);
  struct Case {
    const char* value;      // municipality 3's population aged 15 to 29
    std::optional<double> read;  // as a number, by hand
    std::string refusal;
  };
  const std::string must =
      ", que no es un número: el campo debe tener números, con punto o coma decimal, o quedar vacío donde no "
      "hay dato.";
  const Case cases[] = {
      {"595,0", 595, ""},
      {"12,5", 12.5, ""},
      {"", std::nullopt, ""},
      {"10,121", std::nullopt,
       "El campo E15_29 de la tabla Poblacion (Pob.mdb) tiene \"10,121\" en el registro IdMun 3, que puede ser 10121 con separador de miles o 10.121 con coma decimal, y ningún otro valor del campo dice cuál: escriba el número sin separador de miles (10121) o con cuatro decimales (10,1210)."},
      {"n/d", std::nullopt,
       "El campo E15_29 de la tabla Poblacion (Pob.mdb) tiene \"n/d\" en el registro IdMun 3" + must},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    fs::remove(dir / "Pob.mdb");
    textCollection("Pob", "Poblacion", ages, {{1, {"1200", "900"}}, {2, {"800", "1100"}}, {3, {"400", c.value}}});
    if (!c.refusal.empty()) {
      const auto bytes = testsupport::folderBytes(dir);
      const auto identities = testsupport::folderIdentities(dir);
      try {
        scratch(ages, ages, ages);
        ADD_FAILURE() << "rebuilt";
      } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), c.refusal);
      }
      EXPECT_TRUE(testsupport::folderDifferences(bytes, testsupport::folderBytes(dir)).empty());
      EXPECT_EQ(testsupport::folderIdentities(dir), identities);
      continue;
    }
    scratch(ages, ages, ages);
    // By hand: the populations, the standard (each age group's share of the whole population in
    // 100000 persons) and the rates per 1000.
    const std::map<long long, std::vector<std::optional<double>>> people{
        {1, {1200, 900}}, {2, {800, 1100}}, {3, {400, c.read}}};
    if (!c.read) {
      auto q = request(ages);
      q.factor = "1000";
      health::runRates(q);
      const auto rows = table(w + "OutDef.mdb", "Tasas");
      EXPECT_TRUE(rows.at(3)[1].isNull()) << "an empty population gives no rate";
      EXPECT_DOUBLE_EQ(*rows.at(1)[1].number(), db::jetRound(11.0 / 2100 * 1000, 2));
      continue;
    }
    // Each entity's total is a whole number of persons (412.5 to even: 412), and the standard is
    // over the sum of those totals.
    double groups[2] = {0, 0}, persons = 0;
    for (const auto& [id, p] : people) {
      for (int a = 0; a < 2; ++a) groups[a] += *p[a];
      persons += std::nearbyint(*p[0] + *p[1]);
    }
    std::vector<long long> standard;
    for (int a = 0; a < 2; ++a) standard.push_back(std::llround(groups[a] * 100000 / persons));
    EXPECT_EQ(health::buildDirectStandard(scratchDb, "Población", "IdMun", ages), standard);
    auto q = request(ages);
    q.factor = "1000";
    q.direct = true;
    for (long long v : standard) q.directCells.push_back(std::to_string(v));
    health::runRates(q);
    const auto rows = table(w + "OutDef.mdb", "Tasas");
    for (const auto& [id, p] : people) {
      SCOPED_TRACE(id);
      const std::vector<double>& d = deaths.at(id);
      const double total = std::nearbyint(*p[0] + *p[1]);
      EXPECT_DOUBLE_EQ(*rows.at(id)[2].number(), db::jetRound((d[0] + d[1]) / total * 1000, 2));
      const double direct =
          (d[0] / *p[0] * double(standard[0]) + d[1] / *p[1] * double(standard[1])) / double(standard[0] + standard[1]);
      EXPECT_NEAR(*rows.at(id)[1].number(), db::jetRound(direct * 1000, 2), 1e-9);
    }
    // Municipality 3 with "595,0": 7 deaths in 995 persons, 7.04 per 1000.
    if (*c.read == 595) EXPECT_DOUBLE_EQ(*rows.at(3)[2].number(), 7.04);
  }

  // A municipality identifier that is no whole number.
  fs::remove(dir / "Pob.mdb");
  textCollection("Pob", "Poblacion", ages, {{1, {"1200", "900"}}, {2, {"800", "1100"}}, {3, {"400", "595"}}});
  set("Pob", "Poblacion", "IdMun", 3, "E-03");
  const auto bytes = testsupport::folderBytes(dir);
  try {
    scratch(ages, ages, ages);
    ADD_FAILURE() << "rebuilt";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()),
              "El campo IdMun de la tabla Poblacion (Pob.mdb) tiene \"E-03\" en el registro 3, que no es un número: "
              "el campo debe tener identificadores, números enteros.");
  }
  EXPECT_TRUE(testsupport::folderDifferences(bytes, testsupport::folderBytes(dir)).empty());
}

}  // namespace
