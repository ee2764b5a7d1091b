// The one reading of a user's table field as a number or a year and month, and the refusals that
// name the table, the field, the row and the value.
#include <gtest/gtest.h>

#include <optional>
#include <variant>

#include "gisattr/field_numbers.hpp"
#include "platform/base/testing/tempdir.hpp"
#include "platform/db/ddl.hpp"

namespace {

namespace fs = std::filesystem;
using Kind = db::NumberRead::Kind;

// What a value stored in a user's table reads as: as a number in code, through Num in SQL, and as
// a period. The texts are those spreadsheets, health statistics and databases write.
struct Case {
  db::Value stored;
  Kind kind;
  double number;                         // when kind is Number
  std::optional<std::pair<int, int>> period;  // year and month, when it is one
};

const Case kCases[] = {
    {"12,5", Kind::Number, 12.5, {}},          // a decimal comma
    {"12.5", Kind::Number, 12.5, {}},
    {" 7 ", Kind::Number, 7, {}},
    {"-0,25", Kind::Number, -0.25, {}},
    {"<5", Kind::NotNumber, 0, {}},            // a suppressed count
    {"n/d", Kind::NotNumber, 0, {}},           // "no disponible"
    {"1.234,5", Kind::Number, 1234.5, {}},     // point groups before a decimal comma
    {"8.599,0", Kind::Number, 8599, {}},
    {"1.234,5,6", Kind::NotNumber, 0, {}},
    {"12 5", Kind::NotNumber, 0, {}},
    // One separator before exactly three digits, after one to three that do not start with 0, may
    // separate thousands (census figures, coordinates): alone, neither reading is taken.
    {"10,121", Kind::NotNumber, 0, {}},
    {"548,200", Kind::NotNumber, 0, {}},
    {"8,599", Kind::NotNumber, 0, {}},
    {"-98,575", Kind::NotNumber, 0, {}},
    {" 1,000 ", Kind::NotNumber, 0, {}},
    {"0,125", Kind::Number, 0.125, {}},         // a leading 0 is a decimal
    {"1332,5", Kind::Number, 1332.5, {}},
    {"1332,500", Kind::Number, 1332.5, {}},     // four digits before the comma: no thousands
    {"-98,575236", Kind::Number, -98.575236, {}},
    {"8599,0", Kind::Number, 8599, {}},
    {"595,0", Kind::Number, 595, {}},
    {"10,12", Kind::Number, 10.12, {}},
    {"1,234,567", Kind::Number, 1234567, {}},  // comma groups
    {"1.234.567", Kind::Number, 1234567, {}},  // point groups
    {"10.121", Kind::NotNumber, 0, {}},        // a point may separate thousands too
    {"1.205", Kind::NotNumber, 0, {}},
    {"10.12", Kind::Number, 10.12, {}},
    {"", Kind::None, 0, {}},                   // an empty cell
    {"  ", Kind::None, 0, {}},
    {nullptr, Kind::None, 0, {}},
    {3, Kind::Number, 3, {}},
    {2.5, Kind::Number, 2.5, {}},
    {"201803", Kind::Number, 201803, std::pair{2018, 3}},
    {201803, Kind::Number, 201803, std::pair{2018, 3}},
    {201812.0, Kind::Number, 201812, std::pair{2018, 12}},
    {"2018-03-01", Kind::NotNumber, 0, {}},    // a date, as spreadsheets write a period
    {"01/2018", Kind::NotNumber, 0, {}},       // month first
    {"201813", Kind::Number, 201813, {}},      // no month 13
    {"201800", Kind::Number, 201800, {}},
    {"20183", Kind::Number, 20183, {}},
    {" 201803", Kind::Number, 201803, {}},     // read as it stands, its year would be " 201"
};

TEST(FieldNumbers, EveryValueReadsByOneRule) {
  db::Database d = db::Database::openImage("numbers");
  for (const Case& c : kCases) {
    SCOPED_TRACE("value '" + c.stored.toText() + "'");
    const db::NumberRead r = db::readNumber(c.stored);
    EXPECT_EQ(int(r.kind), int(c.kind));
    if (c.kind == Kind::Number) EXPECT_DOUBLE_EQ(r.value, c.number);
    // Num reads the same in SQL: no value is NULL, a text that is no number stops the statement.
    if (c.kind == Kind::NotNumber) {
      EXPECT_THROW(d.scalar("SELECT Num(?1)", {c.stored}), db::Error);
    } else {
      const db::Value v = d.scalar("SELECT Num(?1)", {c.stored});
      if (c.kind == Kind::None) {
        EXPECT_TRUE(v.isNull());
      } else {
        EXPECT_DOUBLE_EQ(v.number().value_or(-1), c.number);
      }
    }
    const auto ym = gisattr::yearMonth(c.stored);
    EXPECT_EQ(ym.has_value(), c.period.has_value());
    if (ym && c.period) {
      EXPECT_EQ(ym->year, c.period->first);
      EXPECT_EQ(ym->month, c.period->second);
    }
  }
  // Whole numbers written as text stay whole, as the database's own conversion keeps them.
  EXPECT_TRUE(d.scalar("SELECT Num('12')").isInteger());
  EXPECT_TRUE(d.scalar("SELECT Num(7)").isInteger());
}

class FieldNumbersTable : public ::testing::Test {
 protected:
  void SetUp() override {
    db::Database d = db::create(file);
    db::createTable(d, "Defunciones", {{"IdMun", "INTEGER"}, {"E00_14", "Text(10)"}, {"E15_29", "Text(10)"}});
    const db::Params rows[] = {{1, "3", "2,5"}, {2, "<5", "4"}, {3, "", "n/d"}, {4, nullptr, "<5"}};
    for (const db::Params& p : rows) d.exec("INSERT INTO \"Defunciones\" VALUES (?1, ?2, ?3)", p);
  }
  testsupport::TempDir temp{"field_numbers_"};
  const fs::path file = temp.path() / "defunciones.mdb";
};

TEST_F(FieldNumbersTable, TheFirstValueThatIsNoNumberIsNamed) {
  db::Database d = db::open(file, db::Access::ReadOnly);
  gisattr::TableRows rows{"Defunciones", "defunciones.mdb", {"IdMun"}, {}, {}};
  EXPECT_EQ(gisattr::numbersProblem(d, rows, {"E00_14", "E15_29"}),
            "El campo E00_14 de la tabla Defunciones (defunciones.mdb) tiene \"<5\" en el registro IdMun 2, que "
            "no es un número: el campo debe tener números, con punto o coma decimal, o quedar vacío donde no hay "
            "dato. Otros 2 registros están en el mismo caso.");
  // Only the rows a command reads; without keys a row is named by its place.
  rows.where = "\"IdMun\" = ?1";
  rows.params = {3};
  rows.keys.clear();
  rows.source.clear();
  EXPECT_EQ(gisattr::numbersProblem(d, rows, {"E00_14", "E15_29"}),
            "El campo E15_29 de la tabla Defunciones tiene \"n/d\" en el registro 1, que no es un número: el campo "
            "debe tener números, con punto o coma decimal, o quedar vacío donde no hay dato.");
  rows.params = {1};
  EXPECT_EQ(gisattr::numbersProblem(d, rows, {"E00_14", "E15_29"}), "");
}

// A field's texts are read by one convention: the one they show, else the one its file shows. A text
// that reads two ways is refused naming both readings only where nothing settles it; a field that
// shows both conventions is refused naming one value of each.
TEST_F(FieldNumbersTable, AFieldIsReadByTheConventionItsTextsShow) {
  struct Case {
    const char* name;
    std::vector<const char*> values;  // Pob of IdMun 2, 3, 4
    std::string refusal;             // "" when read
    std::vector<double> read;         // Num(Pob, c) when read
  } cases[] = {
      {"decimal commas settle it", {"595,0", "10,121", "8,599"}, "", {595, 10.121, 8.599}},
      {"decimal points settle it", {"12.5", "10,121", "1.205"}, "", {12.5, 10121, 1.205}},
      {"point groups settle it", {"8.599,0", "1.205", "1,300"}, "", {8599, 1205, 1.3}},
      {"nothing settles it", {"595", "10,121", "8,599"},
       "El campo Pob de la tabla Censo (censo.mdb) tiene \"10,121\" en el registro IdMun 3, que puede ser 10121 "
       "con separador de miles o 10.121 con coma decimal, y ningún otro valor del campo dice cuál: escriba el "
       "número sin separador de miles (10121) o con cuatro decimales (10,1210). Otro registro más está en el "
       "mismo caso.",
       {}},
      {"a point alone", {"5.434", "7", "1.205"},
       "El campo Pob de la tabla Censo (censo.mdb) tiene \"5.434\" en el registro IdMun 2, que puede ser 5434 con "
       "separador de miles o 5.434 con punto decimal, y ningún otro valor del campo dice cuál: escriba el número "
       "sin separador de miles (5434) o con cuatro decimales (5.4340). Otro registro más está en el mismo caso.",
       {}},
      {"both conventions", {"1,300", "12,5", "0.5"},
       "El campo Pob de la tabla Censo (censo.mdb) tiene \"12,5\" con coma decimal en el registro IdMun 3 y \"0.5\" "
       "con punto decimal en el registro IdMun 4: escriba todos sus números con el mismo separador decimal.",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path censo = temp.path() / "censo.mdb";
    fs::remove(censo);
    {
      db::Database d = db::create(censo);
      db::createTable(d, "Censo", {{"IdMun", "INTEGER"}, {"Pob", "Text(10)"}});
      for (std::size_t i = 0; i < c.values.size(); ++i)
        d.exec("INSERT INTO \"Censo\" VALUES (?1, ?2)", {int(i + 2), c.values[i]});
    }
    db::Database d = db::open(censo, db::Access::ReadOnly);
    const gisattr::TableRows rows{"Censo", "censo.mdb", {"IdMun"}, {}, {}};
    gisattr::FieldConventions conventions;
    EXPECT_EQ(gisattr::numbersProblem(d, rows, {"Pob"}, &conventions), c.refusal);
    if (!c.refusal.empty()) continue;
    db::Cursor read = d.query("SELECT " + conventions.num("Pob") + " FROM \"Censo\" ORDER BY \"IdMun\"");
    for (const double expected : c.read) {
      ASSERT_TRUE(read.next());
      EXPECT_DOUBLE_EQ(read.value(0).number().value_or(-1), expected);
    }
  }
}

// The conventions alone, for a command that reads some of the rows itself: a field that shows
// both is refused naming one value of each; otherwise each field has the convention its texts show,
// whatever else they hold ("n/d" is left to the command).
TEST_F(FieldNumbersTable, ConventionsAloneAreSettledOverTheRows) {
  const fs::path censo = temp.path() / "censo.mdb";
  {
    db::Database d = db::create(censo);
    db::createTable(d, "Censo", {{"IdMun", "INTEGER"}, {"Pob", "Text(10)"}, {"Area", "Text(10)"}, {"Alt", "Float"}});
    d.exec("INSERT INTO \"Censo\" VALUES (2, '1.150', '12,5', 10)");
    d.exec("INSERT INTO \"Censo\" VALUES (3, '16,8', '0.5', 20)");
    d.exec("INSERT INTO \"Censo\" VALUES (4, 'n/d', NULL, 30)");
  }
  db::Database d = db::open(censo, db::Access::ReadOnly);
  const gisattr::TableRows rows{"Censo", "censo.mdb", {"IdMun"}, {}, {}};
  gisattr::FieldConventions conventions;
  EXPECT_EQ(gisattr::conventionsProblem(d, rows, {"Pob", "Alt"}, &conventions), "");
  EXPECT_EQ(conventions.of("Pob"), db::Convention::Comma);
  EXPECT_EQ(conventions.of("Alt"), db::Convention::Unsettled);
  EXPECT_DOUBLE_EQ(db::readNumber(std::string("1.150"), conventions.of("Pob")).value, 1150);
  EXPECT_EQ(gisattr::conventionsProblem(d, rows, {"Pob", "Area"}),
            "El campo Area de la tabla Censo (censo.mdb) tiene \"12,5\" con coma decimal en el registro IdMun 2 y "
            "\"0.5\" con punto decimal en el registro IdMun 3: escriba todos sus números con el mismo separador "
            "decimal.");
}

// Identifiers of entities, stations and points: whole numbers as the one reader reads them; a text,
// a fraction or a thousands-ambiguous comma is refused naming the row and the value, an empty one
// where the command needs every row to have its entity.
TEST_F(FieldNumbersTable, AnIdentifierIsAWholeNumber) {
  struct Case {
    db::Value stored;
    bool emptyAllowed;
    std::string refusal;  // "" when read as an identifier
  };
  const std::string whole = ": el campo debe tener identificadores, números enteros";
  const Case cases[] = {
      {17, false, ""},
      {"17", false, ""},
      {" 17 ", false, ""},
      {"17,0", false, ""},
      {17.0, false, ""},
      {"E-03", false, "El campo Est de la tabla Red (red.mdb) tiene \"E-03\" en el registro 2, que no es un número" +
                          whole + "."},
      {"n/d", true, "El campo Est de la tabla Red (red.mdb) tiene \"n/d\" en el registro 2, que no es un número" +
                        whole + ", o quedar vacío donde no hay dato."},
      {"12,5", false, "El campo Est de la tabla Red (red.mdb) tiene \"12,5\" en el registro 2, que no es un número "
                      "entero" + whole + "."},
      {2.5, false, "El campo Est de la tabla Red (red.mdb) tiene \"2.5\" en el registro 2, que no es un número "
                   "entero" + whole + "."},
      {"10,121", false, "El campo Est de la tabla Red (red.mdb) tiene \"10,121\" en el registro 2, que puede ser "
                        "10121 con separador de miles o 10.121 con coma decimal, y ningún otro valor del campo dice "
                        "cuál: escriba el número sin separador de miles (10121) o con cuatro decimales (10,1210)."},
      {"", false, "El campo Est de la tabla Red (red.mdb) está vacío en el registro 2" + whole + "."},
      {nullptr, false, "El campo Est de la tabla Red (red.mdb) está vacío en el registro 2" + whole + "."},
      {"", true, ""},
      {nullptr, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("value '" + c.stored.toText() + "'");
    {
      db::Database d = db::open(file);
      d.exec("DROP TABLE IF EXISTS \"Red\"");
      db::createTable(d, "Red", {{"Est", "Text(10)"}});
      for (const db::Value& v : {db::Value(1), c.stored, db::Value("3")}) d.exec("INSERT INTO \"Red\" VALUES (?1)", {v});
    }
    db::Database d = db::open(file, db::Access::ReadOnly);
    EXPECT_EQ(gisattr::identifiersProblem(d, {"Red", "red.mdb", {}, {}, {}}, "Est", c.emptyAllowed), c.refusal);
  }
}

TEST_F(FieldNumbersTable, APeriodMustBeAYearAndMonth) {
  {
    db::Database d = db::open(file);
    db::createTable(d, "Diario", {{"Est", "INTEGER"}, {"Periodo", "Text(10)"}});
    for (const db::Params& p : {db::Params{1, "201803"}, {1, "2018-03-01"}, {2, nullptr}})
      d.exec("INSERT INTO \"Diario\" VALUES (?1, ?2)", p);
  }
  db::Database d = db::open(file, db::Access::ReadOnly);
  gisattr::TableRows rows{"Diario", "diario.mdb", {"Est"}, {}, {}};
  EXPECT_EQ(gisattr::yearMonthProblem(d, rows, "Periodo"),
            "El campo Periodo de la tabla Diario (diario.mdb) tiene \"2018-03-01\" en el registro Est 1, que no es "
            "un año y un mes: el campo debe tener el año y el mes en la forma AAAAMM (por ejemplo 201803). Otro "
            "registro más está en el mismo caso.");
  rows.where = "\"Est\" = 2";
  EXPECT_EQ(gisattr::yearMonthProblem(d, rows, "Periodo"),
            "El campo Periodo de la tabla Diario (diario.mdb) está vacío en el registro Est 2: el campo debe tener "
            "el año y el mes en la forma AAAAMM (por ejemplo 201803).");
}

}  // namespace
