// The external-data preparation through the real engine and database layer: a six-record table,
// three polygons as a vector and as a collection, each extraction mode, the questions and the
// refusals.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <cmath>
#include <sstream>

#include "fixture.hpp"
#include "gisattr/gisattr.hpp"
#include "platform/db/database.hpp"
#include "platform/db/ddl.hpp"
#include "platform/db/sources/table_source.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/vector.hpp"
#include "platform/ui/testing.hpp"
#include "tabletools/external_data.hpp"
#include "platform/base/testing/folders.hpp"

namespace {

using namespace tabletools;
using V = std::vector<std::string>;
namespace fs = std::filesystem;

struct Record {
  int mun, edad;
  std::string causa;
  double casos;
};

const char* kCsv =
    "Mun,Edad,Causa,Sexo,Casos\n"
    "1,0,A,H,3\n"
    "1,5,B,M,-99999\n"
    "2,0,A,M,1\n"
    "2,5,A,H,2\n"
    "3,5,B,H,4\n"
    "1,0,C,M,5\n";

std::vector<Record> records() {
  std::vector<Record> out;
  std::istringstream in(kCsv);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string mun, edad, causa, sexo, casos;
    std::getline(f, mun, ',');
    std::getline(f, edad, ',');
    std::getline(f, causa, ',');
    std::getline(f, sexo, ',');
    std::getline(f, casos, ',');
    out.push_back({std::stoi(mun), std::stoi(edad), causa, std::stod(casos)});
  }
  return out;
}

gis::Feature square(double id, double x0, double y0, double side) {
  return {id, {{{x0, y0}, {x0, y0 + side}, {x0 + side, y0 + side}, {x0 + side, y0}, {x0, y0}}}};
}

class ExternalData : public tabletools_test::WorkFolder {
 protected:
  void SetUp() override {
    WorkFolder::SetUp();
    std::ofstream(data() + "casos.csv") << kCsv;
    input = std::make_unique<db::Database>(db::openSource(data() + "casos.csv", ".csv"));
    gis::VectorDoc doc;
    doc.refSystem = "plane";
    doc.refUnits = "m";
    gis::writeVector(data() + "mun.vct", gis::ObjectType::Polygon,
                     {square(1, 0, 0, 10), square(2, 10, 0, 10), square(3, 20, 0, 10)}, doc);
    gis::writeVector(data() + "zona.vct", gis::ObjectType::Polygon, {square(1, 0, 0, 20)}, doc);
    // The collection: the same polygons with a table keyed by "Clave".
    {
      db::Database c = db::create(data() + "muni.mdb");
      db::createTable(c, "Municipios", {{"Clave", "int"}, {"Nombre", "Text"}});
      for (int i = 1; i <= 3; ++i) c.exec("INSERT INTO \"Municipios\" VALUES (?, ?)", {i, "M" + std::to_string(i)});
    }
    gisattr::CreateVlx(data() + "muni.vlx", data() + "mun.vct", data() + "muni.mdb", "Municipios", "Clave");
  }

  TPrmNde tree() {
    return TPrmNde({"Unidad médica", "Edad", "Causa", ""}, {"Mun", "Edad", "Causa", "Sexo", "Casos"},
                   [this](const LevelListing& l) { return listLevelValues(*input, "casos#csv", l); });
  }
  // Spatial unit Mun, columns by Edad, tables by Causa, every value each.
  TPrmNde standardTree() {
    TPrmNde t = tree();
    t.setLevelField("Mun");
    t.selectParameter(TPrmNde::kFields);
    t.setLevelField("Edad");
    t.selectParameter(TPrmNde::kTables);
    t.setLevelField("Causa");
    return t;
  }
  ExternalDataRequest request(const TPrmNde& t, const std::string& spatial = "mun.vct") {
    ExternalDataRequest r;
    r.workingFolder = W();
    r.table = "casos#csv";
    r.spatial.file = data() + spatial;
    r.spatial.collection = spatial.ends_with(".vlx");
    r.spatial.outputRefSystem = "plane";
    r.tree = t.parameters();
    r.outputName = "salida";
    r.outputDatabase = W() + "salida.mdb";
    r.display = false;
    return r;
  }
  // Column -> (link -> value) of an output table.
  std::map<std::string, std::map<long long, double>> table(const std::string& name, const std::string& link = "SptLnk") {
    db::Database d = db::open(W() + "salida.mdb");
    std::map<std::string, std::map<long long, double>> out;
    db::Cursor c = d.query("SELECT * FROM " + db::quoteId(name));
    int linkAt = -1;
    for (int i = 0; i < c.columnCount(); ++i)
      if (c.columnName(i) == link) linkAt = i;
    while (c.next())
      for (int i = 0; i < c.columnCount(); ++i)
        if (i != linkAt) out[c.columnName(i)][c.value(linkAt).integer()] = c.value(i).number().value_or(-1);
    return out;
  }
  std::unique_ptr<db::Database> input;
};

TEST_F(ExternalData, CountsPerEntityInATablePerValue) {
  ui::testing::ScriptedUi ui;
  ExternalDataResult r = prepareExternalData(*input, request(standardTree()));
  EXPECT_FALSE(r.cancelled);
  EXPECT_EQ(r.tables, (V{"A", "B", "C"}));
  // Same reference system, no extraction: the picked vector itself is named in the link files.
  EXPECT_EQ(r.outputVector, data() + "mun.vct");
  for (const std::string t : {"A", "B", "C"}) {
    auto got = table(t);
    ASSERT_EQ(got.size(), 2u) << t;
    for (int edad : {0, 5})
      for (long long mun = 1; mun <= 3; ++mun) {
        int expected = 0;
        for (const auto& rec : records())
          if (rec.causa == t && rec.edad == edad && rec.mun == mun) ++expected;
        EXPECT_EQ(got[std::to_string(edad)][mun], expected) << t << " " << edad << " " << mun;
      }
    std::string vct, database, tbl, link;
    gisattr::ReadVlx(W() + "salida!" + t + ".vlx", vct, database, tbl, link);
    EXPECT_EQ(vct, "mun");
    EXPECT_EQ(database, "salida");
    EXPECT_EQ(tbl, t);
    EXPECT_EQ(link, "SptLnk");
  }
  EXPECT_EQ(ui.verify(), "");
}

TEST_F(ExternalData, ClassesOverACollectionWithSums) {
  ui::testing::ScriptedUi ui;
  TPrmNde t = standardTree();
  // Two classes of causes: two tables named by them.
  t.stepClass(1);
  t.nameClass("AyB");
  t.addSelection({"A", "B"});
  t.stepClass(2);
  t.nameClass("Otras");
  t.addSelection({"C"});
  // Columns: the ages as values and a class of both.
  t.selectParameter(TPrmNde::kFields);
  t.stepClass(1);
  t.nameClass("Todas");
  t.addSelection({"0", "5"});
  ExternalDataRequest rq = request(t, "muni.vlx");
  rq.spatial.linkFields = {"Clave"};
  ExternalDataResult r = prepareExternalData(*input, rq);
  EXPECT_EQ(r.tables, (V{"AyB", "Otras"}));
  EXPECT_EQ(r.link, "Clave");
  auto got = table("AyB", "Clave");
  // The collection's table keeps its link and adds the spatial key.
  EXPECT_EQ(got["SptLnk"], (std::map<long long, double>{{1, 1}, {2, 2}, {3, 3}}));
  for (long long mun = 1; mun <= 3; ++mun) {
    int all = 0;
    for (const auto& rec : records())
      if ((rec.causa == "A" || rec.causa == "B") && rec.mun == mun) ++all;
    EXPECT_EQ(got["Todas"][mun], all) << mun;
  }
  EXPECT_EQ(table("Otras", "Clave")["Todas"], (std::map<long long, double>{{1, 1}, {2, 0}, {3, 0}}));
  std::string vct, database, tbl, link;
  gisattr::ReadVlx(W() + "salida!Otras.vlx", vct, database, tbl, link);
  EXPECT_EQ(vct, "mun");
  EXPECT_EQ(link, "Clave");
  EXPECT_EQ(ui.verify(), "");
}

TEST_F(ExternalData, FieldColumnsWithSpecialValues) {
  ui::testing::ScriptedUi ui;
  TPrmNde t = standardTree();
  t.selectParameter(TPrmNde::kTables);
  t.stepClass(1);
  t.nameClass("Todas");
  t.addSelection({"A", "B", "C"});
  t.selectParameter(TPrmNde::kFields);
  t.chooseFields();
  t.addSelection({"Casos"});
  ExternalDataRequest rq = request(t);
  rq.valueAggregate = Aggregate::Sum;
  // -99999 counts as 0 in the field column; without the pair it would be summed.
  rq.replaceSpecial = true;
  rq.pairs = {{"-99999", "0"}};
  prepareExternalData(*input, rq);
  EXPECT_EQ(table("Todas")["Casos"], (std::map<long long, double>{{1, 8}, {2, 3}, {3, 4}}));
  // The pair removing its rows drops the record altogether.
  rq.pairs = {{"-99999", kRemoveRow}};
  rq.valueAggregate = Aggregate::Count;
  ui.answerOverwrite(ui::Answer::Yes, "salida!Todas.vlx");
  prepareExternalData(*input, rq);
  EXPECT_EQ(table("Todas")["Casos"], (std::map<long long, double>{{1, 2}, {2, 2}, {3, 1}}));
  EXPECT_EQ(ui.verify(), "");
}

// A "<Quitar línea>" pair removes its records from every table they belong to, and only those; the
// other pairs still apply; no working table is left in the output database.
TEST_F(ExternalData, SpecialPairsOverSeveralTablesLeaveNoWorkingTables) {
  ui::testing::ScriptedUi ui;
  TPrmNde t = standardTree();
  t.selectParameter(TPrmNde::kFields);
  t.chooseFields();
  t.addSelection({"Casos"});
  ExternalDataRequest rq = request(t);
  rq.valueAggregate = Aggregate::Sum;
  rq.replaceSpecial = true;
  rq.pairs = {{"-99999", kRemoveRow}, {"3", "7"}};
  EXPECT_EQ(prepareExternalData(*input, rq).tables, (V{"A", "B", "C"}));
  // A: 3 counts as 7 in municipality 1, 1 + 2 in 2; B: the record of -99999 goes, 4 in 3; C: 5 in 1.
  EXPECT_EQ(table("A")["Casos"], (std::map<long long, double>{{1, 7}, {2, 3}, {3, 0}}));
  EXPECT_EQ(table("B")["Casos"], (std::map<long long, double>{{1, 0}, {2, 0}, {3, 4}}));
  EXPECT_EQ(table("C")["Casos"], (std::map<long long, double>{{1, 5}, {2, 0}, {3, 0}}));
  db::Database d = db::open(W() + "salida.mdb");
  EXPECT_EQ(d.tables(), (V{"A", "B", "C"}));
  EXPECT_EQ(d.columns("A")[1].typeWord, "real");
  EXPECT_EQ(ui.verify(), "");
}

TEST_F(ExternalData, ExtractionModes) {
  // The same entities as points: "Cortar" keeps those inside the extent, as "Intersectar" does.
  gis::VectorDoc doc;
  doc.refSystem = "plane";
  doc.refUnits = "m";
  gis::writeVector(data() + "pozos.vct", gis::ObjectType::Point,
                   {{1, {{{5, 5}}}}, {2, {{{15, 5}}}}, {3, {{{25, 5}}}}}, doc);
  struct Case {
    Extraction mode;
    std::string spatial;
    std::vector<std::string> spatialValues;  // selected values of the spatial unit
    std::map<long long, double> rows;         // column "0" of table A
  };
  const Case cases[] = {
      {Extraction::Tabular, "mun.vct", {"1", "3"}, {{1, 1}, {3, 0}}},
      {Extraction::Intersect, "mun.vct", {}, {{1, 1}, {2, 1}}},
      {Extraction::Clip, "mun.vct", {}, {{1, 1}, {2, 1}}},
      {Extraction::Clip, "pozos.vct", {}, {{1, 1}, {2, 1}}},
  };
  for (const Case& c : cases) {
    ui::testing::ScriptedUi ui;
    TPrmNde t = standardTree();
    if (!c.spatialValues.empty()) {
      t.selectParameter(TPrmNde::kSpace);
      t.addSelection(c.spatialValues);
    }
    ExternalDataRequest rq = request(t, c.spatial);
    rq.spatial.extraction = c.mode;
    rq.spatial.extentFile = data() + "zona.vct";
    if (fs::exists(W() + "salida.vct")) ui.answerOverwrite(ui::Answer::Yes, "salida.vct");
    for (const char* n : {"A", "B", "C"})
      if (fs::exists(W() + "salida!" + std::string(n) + ".vlx")) ui.answerOverwrite(ui::Answer::Yes);
    ExternalDataResult r = prepareExternalData(*input, rq);
    EXPECT_EQ(r.outputVector, W() + "salida.vct");
    EXPECT_EQ(table("A")["0"], c.rows) << int(c.mode);
    std::string vct, database, tbl, link;
    gisattr::ReadVlx(W() + "salida!A.vlx", vct, database, tbl, link);
    EXPECT_EQ(vct, "salida");
    EXPECT_EQ(ui.verify(), "") << int(c.mode);
  }
  // The working files are gone, the export of the output vector stays.
  for (const auto& e : fs::directory_iterator(W())) EXPECT_NE(e.path().filename().string().rfind("~$~", 0), 0u) << e.path();
}

TEST_F(ExternalData, RefusedQuestionLeavesEverythingAsItWas) {
  {
    ui::testing::ScriptedUi ui;
    prepareExternalData(*input, request(standardTree()));
  }
  const auto before = table("B");
  const auto stamp = fs::last_write_time(W() + "salida.mdb");
  ui::testing::ScriptedUi ui;
  // The second table's link file is refused: the first is not rewritten, D not touched.
  ui.answerOverwrite(ui::Answer::Yes, "salida!A.vlx").answerOverwrite(ui::Answer::No, "salida!B.vlx");
  TPrmNde t = standardTree();
  t.selectParameter(TPrmNde::kFields);
  t.setLevelField("Sexo");
  ExternalDataResult r = prepareExternalData(*input, request(t));
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(table("B"), before);
  EXPECT_EQ(fs::last_write_time(W() + "salida.mdb"), stamp);
  EXPECT_EQ(ui.verify(), "");
}

// Counts kept as text in a numeric field, as spreadsheets leave them: a decimal comma is a decimal
// separator and an empty text no value, in a sum, a mean and a class's sum; a mark that is no number
// ("n/d") is refused naming the table, the field, the record and the value, before anything is
// written. Before, "12,5" was summed as 12 and "n/d" or "" as 0.
TEST_F(ExternalData, NumbersWrittenAsTextInANumericFieldAreReadOrRefused) {
  ui::testing::ScriptedUi ui;
  {
    db::Database d = db::create(data() + "texto.mdb");
    d.exec("CREATE TABLE \"Casos\" (\"Mun\" INTEGER, \"Edad\" INTEGER, \"Causa\" TEXT, \"Casos\" DOUBLE, "
           "\"Otros\" DOUBLE)");
    d.exec("INSERT INTO \"Casos\" VALUES (1, 0, 'A', 3, 1), (1, 5, 'A', '12,5', 2), (2, 0, 'A', 1, ''), "
           "(2, 5, 'A', 2, '0,5'), (3, 5, 'A', 4, 1)");
  }
  input = std::make_unique<db::Database>(db::openSource(data() + "texto.mdb", ".mdb"));
  TPrmNde t({"U", "E", "C", ""}, {"Mun", "Edad", "Causa", "Casos", "Otros"},
            [this](const LevelListing& l) { return listLevelValues(*input, "Casos", l); });
  t.setLevelField("Mun");
  t.selectParameter(TPrmNde::kTables);
  t.setLevelField("Causa");
  t.selectParameter(TPrmNde::kFields);
  t.chooseFields();
  t.addSelection({"Casos", "Otros"});
  t.stepClass(1);
  t.nameClass("Total");
  t.addSelection({"Casos", "Otros"});
  ExternalDataRequest rq = request(t);
  rq.table = "Casos";
  rq.valueAggregate = Aggregate::Sum;
  rq.classAggregate = Aggregate::Sum;
  prepareExternalData(*input, rq);
  EXPECT_EQ(table("A")["Casos"], (std::map<long long, double>{{1, 15.5}, {2, 3}, {3, 4}}));
  EXPECT_EQ(table("A")["Otros"], (std::map<long long, double>{{1, 3}, {2, 0.5}, {3, 1}}));
  EXPECT_EQ(table("A")["Total"], (std::map<long long, double>{{1, 18.5}, {2, 3.5}, {3, 5}}));
  // A mean leaves the empty value out: entity 2's "Otros" is 0,5 alone.
  rq.valueAggregate = Aggregate::Avg;
  ui.answerOverwrite(ui::Answer::Yes, "salida!A.vlx");
  prepareExternalData(*input, rq);
  EXPECT_EQ(table("A")["Otros"], (std::map<long long, double>{{1, 1.5}, {2, 0.5}, {3, 1}}));
  EXPECT_EQ(ui.verify(), "");

  const std::string tail = ", que no es un número: el campo debe tener números, con punto o coma decimal, o quedar "
                           "vacío donde no hay dato.";
  struct Case {
    const char* field;
    const char* value;
    Aggregate values;
    std::string refusal;
  };
  for (const Case& c : {Case{"Casos", "n/d", Aggregate::Sum,
                             "El campo Casos de la tabla Casos tiene \"n/d\" en el registro Mun 2, Causa A" + tail},
                        // A class's members are summed whatever the operation of the values.
                        Case{"Otros", "<5", Aggregate::Count,
                             "El campo Otros de la tabla Casos tiene \"<5\" en el registro Mun 2, Causa A" + tail}}) {
    SCOPED_TRACE(c.value);
    input.reset();
    {
      db::Database d = db::open(data() + "texto.mdb");
      d.exec("UPDATE \"Casos\" SET " + db::quoteId(c.field) + " = ? WHERE \"Mun\" = 2 AND \"Edad\" = 5", {c.value});
    }
    input = std::make_unique<db::Database>(db::openSource(data() + "texto.mdb", ".mdb"));
    rq.valueAggregate = c.values;
    expectRefusedAsItWas([&] { prepareExternalData(*input, rq); }, c.refusal);
    {
      db::Database d = db::open(data() + "texto.mdb");
      d.exec("UPDATE \"Casos\" SET \"Casos\" = 2, \"Otros\" = '0,5' WHERE \"Mun\" = 2 AND \"Edad\" = 5");
    }
  }
}

// A field whose type is text (a TEXT field of a database, a CSV column with one quoted "12,5") is read
// as a number field is, through the one reader, in both preparations: summed as a field column and
// as a class member, "12,5" is 12.5 and an empty text no value; a mark or a thousands-ambiguous
// comma is refused naming the table, the field, the record and the value, with the working folder
// as it was. Before, the whole field was refused as text.
TEST_F(ExternalData, TextFieldsAreReadThroughTheOneReader) {
  const std::string tail = ", que no es un número: el campo debe tener números, con punto o coma decimal, o quedar "
                           "vacío donde no hay dato.";
  const std::string tenThousand =
      "El campo Casos de la tabla Casos tiene \"10,121\" en el registro Mun 1, Causa A, que puede ser 10121 con separador de miles o 10.121 con coma decimal, y ningún otro valor del campo dice cuál: escriba el número sin separador de miles (10121) o con cuatro decimales (10,1210).";
  struct Case {
    Preparation preparation;
    const char* value;  // "Casos" of municipality 1's second record, beside 3 in its first
    // By hand: the sum of Casos per municipality and the class Total (Casos + Otros) of municipality 1.
    double casos1, total1;
    std::string refusal;  // instead of the numbers
    const char* casos2 = "1";  // "Casos" of municipality 2, and its number by hand
    double casos2Value = 1;
  };
  const std::string mixed =
      "El campo Casos de la tabla Casos tiene \"0,5\" con coma decimal en el registro Mun 2, Causa A y \"5.5\" con "
      "punto decimal en el registro Mun 1, Causa A: escriba todos sus números con el mismo separador decimal.";
  const Case cases[] = {
      // The field's other values settle how a text that reads two ways is read: beside "0,5" the
      // point of "10.121" separates thousands, beside "0.5" the comma of "10,121" does.
      {Preparation::Datastruct, "10.121", 10124, 10127, "", "0,5", 0.5},
      {Preparation::Datastruct, "10,121", 10124, 10127, "", "0.5", 0.5},
      {Preparation::Datastruct, "5.5", 0, 0, mixed, "0,5", 0.5},
      {Preparation::Health, "10.121", 10124, 10127, "", "0,5", 0.5},
      {Preparation::Health, "10,121", 10124, 10127, "", "0.5", 0.5},
      // Datastruct: a class skips an empty member; (3 + 1) + (12.5 + 2).
      {Preparation::Datastruct, "12,5", 15.5, 18.5, ""},
      {Preparation::Datastruct, "", 3, 6, ""},
      {Preparation::Datastruct, "n/d", 0, 0, "El campo Casos de la tabla Casos tiene \"n/d\" en el registro Mun 1, Causa A" + tail},
      {Preparation::Datastruct, "10,121", 0, 0, tenThousand},
      // Health: a class is the plain sum of its members, empty when one is.
      {Preparation::Health, "12,5", 15.5, 18.5, ""},
      {Preparation::Health, "", 3, 4, ""},
      {Preparation::Health, "n/d", 0, 0, "El campo Casos de la tabla Casos tiene \"n/d\" en el registro Mun 1, Causa A" + tail},
      {Preparation::Health, "10,121", 0, 0, tenThousand},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.preparation == Preparation::Health ? "health " : "datastruct ") + c.value);
    ui::testing::ScriptedUi ui;
    input.reset();
    fs::remove(data() + "texto.mdb");
    {
      db::Database d = db::create(data() + "texto.mdb");
      d.exec("CREATE TABLE \"Casos\" (\"Mun\" INTEGER, \"Edad\" INTEGER, \"Causa\" TEXT, \"Casos\" TEXT, "
             "\"Otros\" TEXT)");
      d.exec("INSERT INTO \"Casos\" VALUES (1, 0, 'A', '3', '1'), (1, 5, 'A', ?1, '2'), (2, 0, 'A', ?2, '0,5'), "
             "(3, 5, 'A', '4', '1')",
             {c.value, c.casos2});
    }
    input = std::make_unique<db::Database>(db::openSource(data() + "texto.mdb", ".mdb"));
    TPrmNde t({"U", "E", "C", ""}, {"Mun", "Edad", "Causa", "Casos", "Otros"},
              [this](const LevelListing& l) { return listLevelValues(*input, "Casos", l); });
    t.setLevelField("Mun");
    t.selectParameter(TPrmNde::kTables);
    t.setLevelField("Causa");
    t.selectParameter(TPrmNde::kFields);
    t.chooseFields();
    t.addSelection({"Casos", "Otros"});
    t.stepClass(1);
    t.nameClass("Total");
    t.addSelection({"Casos", "Otros"});
    ExternalDataRequest rq = request(t);
    rq.preparation = c.preparation;
    rq.table = "Casos";
    rq.valueAggregate = Aggregate::Sum;
    rq.classAggregate = Aggregate::Sum;
    for (const char* f : {"salida.mdb", "salida!A.vlx"}) fs::remove(W() + f);
    if (!c.refusal.empty()) {
      expectRefusedAsItWas([&] { prepareExternalData(*input, rq); }, c.refusal);
      continue;
    }
    prepareExternalData(*input, rq);
    EXPECT_EQ(table("A")["Casos"], (std::map<long long, double>{{1, c.casos1}, {2, c.casos2Value}, {3, 4}}));
    EXPECT_EQ(table("A")["Otros"], (std::map<long long, double>{{1, 3}, {2, 0.5}, {3, 1}}));
    EXPECT_EQ(table("A")["Total"], (std::map<long long, double>{{1, c.total1}, {2, c.casos2Value + 0.5}, {3, 5}}));
    EXPECT_EQ(ui.verify(), "");
  }

  // A CSV column with one quoted "12,5" among whole numbers: a mean, a minimum and a maximum read
  // it as 12.5 too (by hand, municipality 1 holds 3 and 12.5).
  std::ofstream(data() + "citado.csv") << "Mun,Causa,Casos\n1,A,3\n1,A,\"12,5\"\n2,A,1\n";
  input = std::make_unique<db::Database>(db::openSource(data() + "citado.csv", ".csv"));
  TPrmNde t({"U", "E", "C", ""}, {"Mun", "Causa", "Casos"},
            [this](const LevelListing& l) { return listLevelValues(*input, "citado#csv", l); });
  t.setLevelField("Mun");
  t.selectParameter(TPrmNde::kTables);
  t.setLevelField("Causa");
  t.selectParameter(TPrmNde::kFields);
  t.chooseFields();
  t.addSelection({"Casos"});
  for (const auto& [aggregate, expected] : {std::pair{Aggregate::Sum, 15.5}, std::pair{Aggregate::Avg, 7.75},
                                            std::pair{Aggregate::Min, 3.0}, std::pair{Aggregate::Max, 12.5}}) {
    SCOPED_TRACE(aggregateFunction(aggregate));
    ui::testing::ScriptedUi ui;
    ExternalDataRequest rq = request(t);
    rq.table = "citado#csv";
    rq.valueAggregate = aggregate;
    for (const char* f : {"salida.mdb", "salida!A.vlx"}) fs::remove(W() + f);
    prepareExternalData(*input, rq);
    EXPECT_EQ(table("A")["Casos"], (std::map<long long, double>{{1, expected}, {2, 1}, {3, 0}}));
    EXPECT_EQ(ui.verify(), "");
  }
}

// The spatial key identifies the entity of each record: a text or a fraction in it would count the
// record to no entity (or to the one whose number it starts with). It is refused naming the table,
// the field, the record and the value, before anything is written; "2,0" is entity 2.
TEST_F(ExternalData, ASpatialKeyThatIsNoWholeNumberIsRefused) {
  const std::string whole = ", que no es un número entero: el campo debe tener identificadores, números enteros, o "
                            "quedar vacío donde no hay dato.";
  struct Case {
    const char* key;  // the second record's municipality
    std::string refusal;
  };
  for (const Case& c : {Case{"2,0", ""}, Case{"E-03", "El campo Mun de la tabla claves#csv tiene \"E-03\" en el registro 2, que no es un número" +
                                                  whole.substr(whole.find(':'))},
                        Case{"2,5", "El campo Mun de la tabla claves#csv tiene \"2.5\" en el registro 2" + whole}}) {
    SCOPED_TRACE(c.key);
    ui::testing::ScriptedUi ui;
    std::ofstream(data() + "claves.csv", std::ios::trunc)
        << "Mun,Edad,Causa\n1,0,A\n\"" << c.key << "\",5,A\n3,5,A\n";
    input = std::make_unique<db::Database>(db::openSource(data() + "claves.csv", ".csv"));
    TPrmNde t({"U", "E", "C", ""}, {"Mun", "Edad", "Causa"},
              [this](const LevelListing& l) { return listLevelValues(*input, "claves#csv", l); });
    t.setLevelField("Mun");
    t.selectParameter(TPrmNde::kFields);
    t.setLevelField("Edad");
    t.selectParameter(TPrmNde::kTables);
    t.setLevelField("Causa");
    ExternalDataRequest rq = request(t);
    rq.table = "claves#csv";
    for (const char* f : {"salida.mdb", "salida!A.vlx"}) fs::remove(W() + f);
    if (!c.refusal.empty()) {
      expectRefusedAsItWas([&] { prepareExternalData(*input, rq); }, c.refusal);
      continue;
    }
    prepareExternalData(*input, rq);
    EXPECT_EQ(table("A")["5"], (std::map<long long, double>{{1, 0}, {2, 1}, {3, 1}}));
    EXPECT_EQ(ui.verify(), "");
  }
}

TEST_F(ExternalData, RefusalsBeforeAnythingIsWritten) {
  ui::testing::ScriptedUi ui;
  auto refused = [&](ExternalDataRequest rq, const std::string& words) {
    try {
      prepareExternalData(*input, rq);
      ADD_FAILURE() << "not refused: " << words;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(words), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(W() + "salida.mdb")) << words;
  };
  // Values and fields mixed in one parameter.
  {
    TPrmNde t = standardTree();
    t.selectParameter(TPrmNde::kFields);
    t.stepLevel(2);
    t.chooseFields();
    ExternalDataRequest rq = request(t);
    refused(rq, "no está disponible");
  }
  // A table name that a value cannot give.
  {
    std::ofstream(data() + "malos.csv") << "Mun,Edad,Causa\n1,0,a.b\n2,5,x\n";
    input = std::make_unique<db::Database>(db::openSource(data() + "malos.csv", ".csv"));
    TPrmNde t({"U", "E", "C", ""}, {"Mun", "Edad", "Causa"},
              [this](const LevelListing& l) { return listLevelValues(*input, "malos#csv", l); });
    t.setLevelField("Mun");
    t.selectParameter(TPrmNde::kFields);
    t.setLevelField("Edad");
    t.selectParameter(TPrmNde::kTables);
    t.setLevelField("Causa");
    ExternalDataRequest rq = request(t);
    rq.table = "malos#csv";
    refused(rq, "\"a.b\"");
    // Columns that would repeat the key column.
    t.selectParameter(TPrmNde::kFields);
    t.stepClass(1);
    t.nameClass("SPTLNK");
    t.addSelection({"0"});
    t.selectParameter(TPrmNde::kTables);
    t.addSelection({"x"});
    rq.tree = t.parameters();
    refused(rq, "SPTLNK");
  }
  EXPECT_EQ(ui.verify(), "");
}

// A values tree over text values counts them, whatever the classes' operation says while there
// are no classes (a choice left hidden from an earlier "campos" run); a run refused after its
// database was made leaves no database behind.
TEST_F(ExternalData, TextValuesCountedAndARefusedRunLeavesNoDatabase) {
  ui::testing::ScriptedUi ui;
  TPrmNde t = tree();
  t.setLevelField("Mun");
  t.selectParameter(TPrmNde::kFields);
  t.setLevelField("Causa");
  t.selectParameter(TPrmNde::kTables);
  t.setLevelField("Sexo");
  ExternalDataRequest rq = request(t);
  rq.valueAggregate = Aggregate::Count;
  rq.classAggregate = Aggregate::Sum;
  prepareExternalData(*input, rq);
  // Table H: municipality 1 has one A and no C (its C is M), municipality 3 one B.
  EXPECT_EQ(table("H")["A"], (std::map<long long, double>{{1, 1}, {2, 1}, {3, 0}}));
  EXPECT_EQ(table("H")["B"], (std::map<long long, double>{{1, 0}, {2, 0}, {3, 1}}));

  // A spatial key that is not whole is found by the tabular extraction, after the database was
  // made: the database goes again.
  std::ofstream(data() + "medios.csv") << "Mun,Edad,Causa\n1.5,0,A\n";
  input = std::make_unique<db::Database>(db::openSource(data() + "medios.csv", ".csv"));
  TPrmNde m({"U", "E", "C", ""}, {"Mun", "Edad", "Causa"},
            [this](const LevelListing& l) { return listLevelValues(*input, "medios#csv", l); });
  m.setLevelField("Mun");
  m.selectParameter(TPrmNde::kFields);
  m.setLevelField("Edad");
  m.selectParameter(TPrmNde::kTables);
  m.setLevelField("Causa");
  ExternalDataRequest bad = request(m);
  bad.table = "medios#csv";
  bad.outputName = "otra";
  bad.outputDatabase = W() + "otra.mdb";
  bad.spatial.extraction = Extraction::Tabular;
  bad.spatial.extentFile = data() + "zona.vct";
  if (fs::exists(W() + "otra.vct")) ui.answerOverwrite(ui::Answer::Yes);
  try {
    prepareExternalData(*input, bad);
    ADD_FAILURE() << "not refused";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("1.5"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(W() + "otra.mdb"));
  EXPECT_TRUE(fs::exists(W() + "salida.mdb"));  // the earlier run's database stays
  EXPECT_EQ(ui.verify(), "");
}

TEST(ExternalDataSql, SpecialValueChainPairOneInnermost) {
  const SqlPiece c = specialValueChain("V", true, {{"<Vacío>", "0"}, {"-1", kRemoveRow}, {"99999", "<Vacío>"}});
  EXPECT_EQ(c.sql, "IIf(\"V\" = ?, NULL, IIf(\"V\" IS NULL, ?, \"V\"))");
  EXPECT_EQ(c.params, (db::Params{99999LL, 0LL}));
  EXPECT_THROW(specialValueChain("V", true, {{"1", "x"}}), std::runtime_error);
  EXPECT_EQ(specialValueChain("T", false, {{"*", "?"}}).params, (db::Params{"*", "?"}));
}

}  // namespace

namespace {

TEST_F(ExternalData, ProjectedIntoTheOutputReferenceSystem) {
  // The polygons in UTM zone 14 N; the results in latitude and longitude, or, with an extent in
  // zone 14 N too, in zone 15 N (a grid of degrees would be too coarse for the extraction).
  gis::VectorDoc doc;
  doc.refSystem = "utm-14n";
  doc.refUnits = "m";
  auto utm = [](double id, double x0) { return square(id, 500000 + x0 * 1000, 2000000, 10000); };
  gis::writeVector(data() + "munutm.vct", gis::ObjectType::Polygon, {utm(1, 0), utm(2, 10), utm(3, 20)}, doc);
  gis::writeVector(data() + "zonautm.vct", gis::ObjectType::Polygon, {square(1, 499000, 1999000, 20000)}, doc);
  for (bool extract : {false, true}) {
    ui::testing::ScriptedUi ui;
    ExternalDataRequest rq = request(standardTree(), "munutm.vct");
    rq.spatial.outputRefSystem = extract ? "utm-15n" : "latlong";
    if (extract) {
      rq.spatial.extraction = Extraction::Intersect;
      rq.spatial.extentFile = data() + "zonautm.vct";
      ui.answerOverwrite(ui::Answer::Yes, "salida.vct");
      for (int i = 0; i < 3; ++i) ui.answerOverwrite(ui::Answer::Yes, ".vlx");
    }
    ExternalDataResult r = prepareExternalData(*input, rq);
    EXPECT_EQ(r.outputVector, W() + "salida.vct");
    const gis::Vector out = gis::readVector(W() + "salida.vct");
    EXPECT_EQ(out.doc.refSystem, rq.spatial.outputRefSystem);
    if (!extract) {
      EXPECT_LT(out.doc.maxX, -98.0);  // the east edge of zone 14 N is the meridian 96 W
      EXPECT_GT(out.doc.minY, 18.0);
    } else {
      EXPECT_LT(out.doc.maxX, 500000.0);  // west of zone 15 N's central meridian
    }
    std::set<long long> ids;
    for (const auto& f : out.features) ids.insert(std::llround(f.id));
    EXPECT_EQ(ids, extract ? (std::set<long long>{1, 2}) : (std::set<long long>{1, 2, 3})) << extract;
    EXPECT_EQ(table("A")["0"].size(), ids.size());
    EXPECT_EQ(ui.verify(), "");
  }
}

}  // namespace

namespace {

// The health preparation over the same tree: one slice per table, one missing-data value in field
// mode, plain class sums, "real" columns.
class HealthData : public ExternalData {
 protected:
  void SetUp() override {
    ExternalData::SetUp();
    std::ofstream(data() + "defun.csv") << "Mun,Edad,Causa,H0,H1\n"
                                           "1,0,A01,2,1\n"
                                           "1,1,A02,1,-99999\n"
                                           "2,1,A01,0,3\n"
                                           "2,7,B10,4,4\n"
                                           "3,0,C_20,1,\n"
                                           "1,7,B10,5,5\n";
    input = std::make_unique<db::Database>(db::openSource(data() + "defun.csv", ".csv"));
  }
  TPrmNde healthTree() {
    TPrmNde t({"Espacio", "Edad", "Causa", ""}, {"Mun", "Edad", "Causa", "H0", "H1"},
              [this](const LevelListing& l) { return listLevelValues(*input, "defun#csv", l); });
    t.setLevelField("Mun");
    t.selectParameter(TPrmNde::kTables);
    t.setLevelField("Causa");
    t.addSelection({"A01", "A02"});
    t.stepClass(1);
    t.nameClass("Resto");
    t.addSelection({"B10", "C_20"});
    return t;
  }
  ExternalDataRequest healthRequest(const TPrmNde& t) {
    ExternalDataRequest r = request(t);
    r.preparation = Preparation::Health;
    r.table = "defun#csv";
    return r;
  }
};

TEST_F(HealthData, ValueTablesThenClassTablesCountingAgeClasses) {
  ui::testing::ScriptedUi ui;
  TPrmNde t = healthTree();
  t.selectParameter(TPrmNde::kFields);
  t.setLevelField("Edad");
  t.stepClass(1);
  t.nameClass("Ninos");
  t.addSelection({"0", "1"});
  {
    // A neighbourhood table of another run survives; other working tables go.
    db::Database d = db::create(W() + "salida.mdb");
    d.exec("CREATE TABLE \"~$~NghOrd1\" (\"x\" INTEGER)");
    d.exec("CREATE TABLE \"~$~SlcViejo\" (\"x\" INTEGER)");
  }
  ExternalDataResult r = prepareExternalData(*input, healthRequest(t));
  EXPECT_EQ(r.tables, (V{"A01", "A02", "Resto"}));
  // "Cuenta" of ages 0 and 1 per entity; an entity without records is 0.
  EXPECT_EQ(table("A01")["Ninos"], (std::map<long long, double>{{1, 1}, {2, 1}, {3, 0}}));
  EXPECT_EQ(table("A02")["Ninos"], (std::map<long long, double>{{1, 1}, {2, 0}, {3, 0}}));
  // The class of causes with a value holding "_" takes its records as a whole value.
  EXPECT_EQ(table("Resto")["Ninos"], (std::map<long long, double>{{1, 0}, {2, 0}, {3, 1}}));
  db::Database d = db::open(W() + "salida.mdb");
  EXPECT_TRUE(d.findTable("~$~NghOrd1"));
  EXPECT_FALSE(d.findTable("~$~SlcViejo"));
  // Each table is filled from the records without a working table of its own.
  EXPECT_FALSE(d.findTable("~$~SlcResto"));
  EXPECT_FALSE(d.findTable("~$~A01_0"));
  EXPECT_EQ(d.columns("A01")[1].typeWord, "real");
  EXPECT_EQ(ui.verify(), "");
}

// Entity 2 stored in two parts (two features with its identifier): one row per entity in both
// preparations, with and without "Intersectar", and its records counted once.
TEST_F(HealthData, OneRowPerEntityOfAPolygonStoredInTwoParts) {
  gis::VectorDoc doc;
  doc.refSystem = "plane";
  doc.refUnits = "m";
  gis::writeVector(data() + "partes.vct", gis::ObjectType::Polygon,
                   {square(1, 0, 0, 10), {2, {{{10, 0}, {10, 10}, {15, 10}, {15, 0}, {10, 0}}}},
                    {2, {{{15, 0}, {15, 10}, {20, 10}, {20, 0}, {15, 0}}}}, square(3, 20, 0, 10)},
                   doc);
  struct Case {
    Preparation preparation;
    Extraction extraction;
    std::map<long long, double> rows;  // "Ninos" of table A01 per entity
  };
  const Case cases[] = {
      {Preparation::Health, Extraction::None, {{1, 1}, {2, 1}, {3, 0}}},
      {Preparation::Health, Extraction::Intersect, {{1, 1}, {2, 1}}},
      {Preparation::Datastruct, Extraction::None, {{1, 1}, {2, 1}, {3, 0}}},
      {Preparation::Datastruct, Extraction::Intersect, {{1, 1}, {2, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.preparation)) + " " + std::to_string(int(c.extraction)));
    ui::testing::ScriptedUi ui;
    TPrmNde t = healthTree();
    t.selectParameter(TPrmNde::kFields);
    t.setLevelField("Edad");
    t.stepClass(1);
    t.nameClass("Ninos");
    t.addSelection({"0", "1"});
    ExternalDataRequest rq = healthRequest(t);
    rq.preparation = c.preparation;
    rq.spatial.file = data() + "partes.vct";
    rq.spatial.extraction = c.extraction;
    rq.spatial.extentFile = data() + "zona.vct";
    fs::remove(W() + "salida.mdb");
    fs::remove(W() + "salida.vct");
    for (const char* n : {"A01", "A02", "Resto"}) fs::remove(W() + "salida!" + std::string(n) + ".vlx");
    prepareExternalData(*input, rq);
    db::Database d = db::open(W() + "salida.mdb");
    EXPECT_EQ(d.scalar("SELECT count(*) FROM \"A01\"").integer(), (long long)c.rows.size());
    EXPECT_EQ(table("A01")["Ninos"], c.rows);
    EXPECT_EQ(ui.verify(), "");
  }
}

TEST_F(HealthData, FieldModeCountsTheMissingValueAsItsOutput) {
  ui::testing::ScriptedUi ui;
  TPrmNde t = healthTree();
  t.selectParameter(TPrmNde::kFields);
  t.chooseFields();
  // A fields level still on "{*}" has no defined columns.
  ExternalDataRequest rq = healthRequest(t);
  EXPECT_THROW(prepareExternalData(*input, rq), std::runtime_error);
  t.addSelection({"H0", "H1"});
  t.stepClass(1);
  t.nameClass("Total");
  t.addSelection({"H0", "H1"});
  rq = healthRequest(t);
  rq.valueAggregate = Aggregate::Sum;
  rq.classAggregate = Aggregate::Sum;
  prepareExternalData(*input, rq);
  // -99999 counts as 0, in the field column and in the class sum; an empty member leaves the
  // record's class empty (entity 3 of "Resto").
  EXPECT_EQ(table("A02")["H1"], (std::map<long long, double>{{1, 0}, {2, 0}, {3, 0}}));
  EXPECT_EQ(table("A02")["Total"], (std::map<long long, double>{{1, 1}, {2, 0}, {3, 0}}));
  EXPECT_EQ(table("Resto")["Total"], (std::map<long long, double>{{1, 10}, {2, 8}, {3, 0}}));
  // "Null" as the input stands for the empty cells; a second run asks about the link files.
  rq.missingInput = "Null";
  rq.missingOutput = "100";
  for (const char* n : {"A01", "A02", "Resto"}) ui.answerOverwrite(ui::Answer::Yes, std::string("salida!") + n);
  prepareExternalData(*input, rq);
  EXPECT_EQ(table("Resto")["H1"], (std::map<long long, double>{{1, 5}, {2, 4}, {3, 100}}));
  rq.missingOutput = "cero";
  EXPECT_THROW(prepareExternalData(*input, rq), std::runtime_error);
  EXPECT_EQ(ui.verify(), "");
}

}  // namespace

namespace {

// An extraction whose extent would be marked on a grid of whole degrees: the results in latitude
// and longitude with a vector extent (in degrees already, or projected into them) or a raster extent
// in another system. Refused before anything is asked or written, naming the extent, the system and
// its units and suggesting a system in metres; with the results in a UTM zone the same extents run.
TEST_F(ExternalData, ExtractionOnAGridOfDegreesIsRefusedFirst) {
  gis::VectorDoc doc;
  doc.refSystem = "utm-14n";
  doc.refUnits = "m";
  auto utm = [](double id, double x0) { return square(id, 500000 + x0 * 1000, 2000000, 10000); };
  gis::writeVector(data() + "munutm.vct", gis::ObjectType::Polygon, {utm(1, 0), utm(2, 10), utm(3, 20)}, doc);
  gis::writeVector(data() + "zonautm.vct", gis::ObjectType::Polygon, {square(1, 499000, 1999000, 20000)}, doc);
  gis::Engine::instance().RunModule("Project", "2*" + data() + "zonautm.vct*utm-14n*" + data() + "zonall.vct*latlong");
  gis::Frame f;
  f.cols = 30;
  f.rows = 10;
  f.minX = 500000;
  f.maxX = 530000;
  f.minY = 2000000;
  f.maxY = 2010000;
  f.refSystem = "utm-14n";
  gis::writeRaster(data() + "zona.rst", f, gis::DataType::Real, std::vector<float>(f.cellCount(), 1.0f));
  const std::string grid = "la extracción marca la extensión en una rejilla de celdas sobre el terreno. Elija un "
                           "sistema de salida en metros (\"utm-14n\", por ejemplo), o una extensión raster en el "
                           "sistema de salida.";
  auto projected = [&](const std::string& extent) {
    return "La extensión " + data() + extent + " proyectada al sistema de salida está en el sistema de referencia "
           "\"latlong\", en unidades \"deg\", que no dan distancias ni áreas sobre el terreno: " + grid;
  };
  const struct {
    const char* extent;
    Extraction extraction;
    std::string refusal;
  } rows[] = {
      {"zonautm.vct", Extraction::Intersect, projected("zonautm.vct")},
      {"zona.rst", Extraction::Clip, projected("zona.rst")},
      {"zonall.vct", Extraction::Clip,
       "La extensión " + data() + "zonall.vct está en el sistema de referencia \"latlong\", en unidades \"deg\", que no "
       "dan distancias ni áreas sobre el terreno: " + grid},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.extent);
    ExternalDataRequest rq = request(standardTree(), "munutm.vct");
    rq.spatial.outputRefSystem = "latlong";
    rq.spatial.extraction = row.extraction;
    rq.spatial.extentFile = data() + row.extent;
    EXPECT_EQ(extentUnitsProblem(rq.spatial), row.refusal);
    const auto work = testsupport::folderBytes(W());
    const auto inputs = testsupport::folderBytes(data());
    ui::testing::ScriptedUi ui;
    try {
      prepareExternalData(*input, rq);
      ADD_FAILURE() << "ran";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), row.refusal);
    }
    EXPECT_EQ(testsupport::folderDifferences(work, testsupport::folderBytes(W())), std::vector<std::string>{});
    EXPECT_EQ(testsupport::folderDifferences(inputs, testsupport::folderBytes(data())), std::vector<std::string>{});
    EXPECT_EQ(ui.verify(), "");
    // In metres the same extent is taken.
    rq.spatial.outputRefSystem = "utm-14n";
    EXPECT_EQ(extentUnitsProblem(rq.spatial), "");
  }
}

// A raster extent: used as it is in the results' reference system (a real raster made whole
// first), turned into polygons and projected in another.
TEST_F(ExternalData, RasterExtentInTheSameAndInAnotherSystem) {
  gis::VectorDoc doc;
  doc.refSystem = "utm-14n";
  doc.refUnits = "m";
  auto utm = [](double id, double x0) { return square(id, 500000 + x0 * 1000, 2000000, 10000); };
  gis::writeVector(data() + "munutm.vct", gis::ObjectType::Polygon, {utm(1, 0), utm(2, 10), utm(3, 20)}, doc);
  // 1 over the first 19 km, 0 beyond: the extent reaches into polygon 2, not 3.
  gis::Frame f;
  f.cols = 30;
  f.rows = 10;
  f.minX = 500000;
  f.maxX = 530000;
  f.minY = 2000000;
  f.maxY = 2010000;
  f.refSystem = "utm-14n";
  std::vector<float> cells(f.cellCount());
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.cols; ++c) cells[size_t(r * f.cols + c)] = c < 19 ? 1.0f : 0.0f;
  gis::writeRaster(data() + "zona.rst", f, gis::DataType::Real, cells);
  for (const char* outRef : {"utm-14n", "utm-15n"}) {
    ui::testing::ScriptedUi ui;
    if (fs::exists(W() + "salida.vct")) ui.answerOverwrite(ui::Answer::Yes, "salida.vct");
    for (const char* n : {"A", "B", "C"})
      if (fs::exists(W() + "salida!" + std::string(n) + ".vlx")) ui.answerOverwrite(ui::Answer::Yes);
    ExternalDataRequest rq = request(standardTree(), "munutm.vct");
    rq.spatial.outputRefSystem = outRef;
    rq.spatial.extraction = Extraction::Clip;
    rq.spatial.extentFile = data() + "zona.rst";
    ExternalDataResult r = prepareExternalData(*input, rq);
    // GDAL reads the output vector: the entities inside the extent, in the results' system.
    std::set<long long> ids;
    for (const auto& p : tabletools_test::readByGdal(W() + "salida.vct")) ids.insert(p.id);
    EXPECT_EQ(ids, (std::set<long long>{1, 2})) << outRef;
    EXPECT_EQ(gis::readVector(W() + "salida.vct").doc.refSystem, outRef);
    EXPECT_EQ(table("B")["5"].size(), 2u) << outRef;
    EXPECT_EQ(ui.verify(), "") << outRef;
  }
}

}  // namespace

namespace {

// The health preparation reads each kind of record table the form offers: the stations of the
// workbook fixture, and the same records written as the suite's database, dBASE, and comma- and
// tab-delimited text. The workbook's CSV twin is the oracle; the names carry accents.
TEST_F(ExternalData, HealthPreparationReadsEachSourceKind) {
  const fs::path xls = tabletools_test::fixtures() / "excel" / "estaciones.xls";
  if (!fs::exists(xls)) GTEST_SKIP() << "fixtures missing";
  struct Station {
    std::vector<std::string> text;  // Clave, Nombre, Ene, Jun, Jul as the twin writes them
    long long clave;
    double ene, jun, jul;
  };
  std::vector<Station> stations;
  {
    std::ifstream in(tabletools_test::fixtures() / "excel" / "estaciones.csv");
    std::string line;
    std::getline(in, line);  // Clave,Nombre,Longitud,Latitud,Altitud,Ene,...,Jun,Jul,...
    while (std::getline(in, line)) {
      std::vector<std::string> f;
      std::istringstream ls(line);
      for (std::string x; std::getline(ls, x, ',');) f.push_back(x);
      stations.push_back({{f[0], f[1], f[5], f[10], f[11]}, std::stoll(f[0]), std::stod(f[5]), std::stod(f[10]),
                          std::stod(f[11])});
    }
  }
  ASSERT_EQ(stations.size(), 8u);
  const std::set<std::string> north{"Presa Norte", "San Miguel", "El Salto", "La Cañada"};
  const std::vector<std::string> south{"Tres Ríos", "Ojo de Agua", "Santa Fe", "Los Pinos"};
  std::vector<gis::Feature> squares;
  for (const Station& s : stations) squares.push_back(square(double(s.clave), double(s.clave - 1001) * 10, 0, 10));
  gis::VectorDoc doc;
  doc.refSystem = "plane";
  doc.refUnits = "m";
  gis::writeVector(data() + "est.vct", gis::ObjectType::Polygon, squares, doc);

  // The same records in each kind.
  const V header{"Clave", "Nombre", "Ene", "Jun", "Jul"};
  for (char delim : {',', '\t'}) {
    std::ofstream out(data() + (delim == ',' ? "est.csv" : "est.txt"));
    for (std::size_t i = 0; i < header.size(); ++i) out << (i ? std::string(1, delim) : "") << header[i];
    out << "\n";
    for (const Station& s : stations) {
      for (std::size_t i = 0; i < s.text.size(); ++i) out << (i ? std::string(1, delim) : "") << s.text[i];
      out << "\n";
    }
  }
  {
    db::Database d = db::create(data() + "est.mdb");
    db::createTable(d, "Estaciones", {{"Clave", "int"}, {"Nombre", "Text"}, {"Ene", "double"}, {"Jun", "double"},
                                      {"Jul", "double"}});
    for (const Station& s : stations)
      d.exec("INSERT INTO \"Estaciones\" VALUES (?, ?, ?, ?, ?)", {s.clave, s.text[1], s.ene, s.jun, s.jul});
  }
  {
    GDALAllRegister();
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), (data() + "est.dbf").c_str(), 0, 0, 0,
                                 GDT_Unknown, nullptr);
    ASSERT_NE(ds, nullptr);
    const char* opts[] = {"ENCODING=UTF-8", nullptr};
    OGRLayerH layer = GDALDatasetCreateLayer(ds, "est", nullptr, wkbNone, const_cast<char**>(opts));
    for (const std::string& name : header) {
      OGRFieldDefnH f = OGR_Fld_Create(name.c_str(), name == "Clave" ? OFTInteger : name == "Nombre" ? OFTString : OFTReal);
      OGR_Fld_SetWidth(f, name == "Nombre" ? 30 : 10);
      if (name != "Clave" && name != "Nombre") OGR_Fld_SetPrecision(f, 2);
      OGR_L_CreateField(layer, f, 1);
      OGR_Fld_Destroy(f);
    }
    for (const Station& s : stations) {
      OGRFeatureH feat = OGR_F_Create(OGR_L_GetLayerDefn(layer));
      OGR_F_SetFieldInteger(feat, 0, int(s.clave));
      OGR_F_SetFieldString(feat, 1, s.text[1].c_str());
      OGR_F_SetFieldDouble(feat, 2, s.ene);
      OGR_F_SetFieldDouble(feat, 3, s.jun);
      OGR_F_SetFieldDouble(feat, 4, s.jul);
      EXPECT_EQ(OGR_L_CreateFeature(layer, feat), OGRERR_NONE);
      OGR_F_Destroy(feat);
    }
    GDALClose(ds);
  }

  struct Kind {
    std::string file, kind, table, textName;
  };
  const std::vector<Kind> kinds{{data() + "est.mdb", ".mdb", "Estaciones", ""},
                                {xls.string(), ".xls", "Estaciones$", ""},
                                {data() + "est.dbf", ".dbf", "est", ""},
                                {data() + "est.csv", ".csv", "est", "est"},
                                {data() + "est.txt", ".txt", "est", "est"}};
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.kind);
    ui::testing::ScriptedUi ui;
    db::Database src = db::openSource(k.file, k.kind, k.textName);
    V fields;
    for (const auto& c : src.columns(k.table)) fields.push_back(c.name);
    // Stations by key; a table per half of the names; the months as columns and a class of two.
    TPrmNde t({"Espacio", "Meses", "Zona", ""}, fields,
              [&](const LevelListing& l) { return listLevelValues(src, k.table, l); });
    t.setLevelField("Clave");
    t.selectParameter(TPrmNde::kTables);
    t.setLevelField("Nombre");
    t.stepClass(1);
    t.nameClass("Norte");
    t.addSelection(V(north.begin(), north.end()));
    t.stepClass(2);
    t.nameClass("Sur");
    t.addSelection(south);
    t.selectParameter(TPrmNde::kFields);
    t.chooseFields();
    t.addSelection({"Ene", "Jun", "Jul"});
    t.stepClass(1);
    t.nameClass("Lluvias");
    t.addSelection({"Jun", "Jul"});
    ExternalDataRequest rq = request(t, "est.vct");
    rq.preparation = Preparation::Health;
    rq.table = k.table;
    rq.outputName = "salida" + k.kind.substr(1);
    rq.outputDatabase = W() + rq.outputName + ".mdb";
    rq.valueAggregate = Aggregate::Sum;
    rq.classAggregate = Aggregate::Sum;
    ExternalDataResult r = prepareExternalData(src, rq);
    EXPECT_EQ(r.tables, (V{"Norte", "Sur"}));
    db::Database out = db::open(rq.outputDatabase);
    for (const std::string table : {"Norte", "Sur"}) {
      std::map<long long, std::map<std::string, double>> got;
      db::Cursor c = out.query("SELECT \"SptLnk\", \"Ene\", \"Jun\", \"Jul\", \"Lluvias\" FROM " + db::quoteId(table));
      while (c.next())
        for (int i = 1; i < 5; ++i) got[c.value(0).integer()][c.columnName(i)] = c.value(i).number().value_or(-1);
      ASSERT_EQ(got.size(), stations.size()) << table;
      for (const Station& s : stations) {
        const bool in = north.count(s.text[1]) == (table == "Norte" ? 1u : 0u);
        auto& row = got[s.clave];
        EXPECT_NEAR(row["Ene"], in ? s.ene : 0, 1e-9) << table << " " << s.clave;
        EXPECT_NEAR(row["Jun"], in ? s.jun : 0, 1e-9) << table << " " << s.clave;
        EXPECT_NEAR(row["Jul"], in ? s.jul : 0, 1e-9) << table << " " << s.clave;
        EXPECT_NEAR(row["Lluvias"], in ? s.jun + s.jul : 0, 1e-9) << table << " " << s.clave;
      }
    }
    EXPECT_EQ(ui.verify(), "");
  }
}

}  // namespace
