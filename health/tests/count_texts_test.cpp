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

}  // namespace
