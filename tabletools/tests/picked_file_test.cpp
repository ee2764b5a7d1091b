// A table picked in a form and rewritten before "Aceptar": the run reads the file as it is when it
// starts, with the form's lists listed anew and its choices kept, or, where a table or field the
// form uses is gone, refuses saying that the file changed and to pick it again, writing nothing.
// The forms that keep the image of their picked table: datastruct's "Preparar datos externos",
// table2points and timeprep.
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <sstream>

#include "fixture.hpp"
#include "gisattr/gisattr.hpp"
#include "platform/base/testing/folders.hpp"
#include "platform/db/database.hpp"
#include "platform/gis/vector.hpp"
#include "platform/ui/testing.hpp"
#include "tabletools/CnvTblVlx.hpp"
#include "tabletools/FldSpr.hpp"
#include "tabletools/Prp.hpp"
#include "tabletools/TblNdt.hpp"
#include "tabletools/datastruct_program.hpp"

namespace {

using namespace tabletools;
namespace fs = std::filesystem;
using V = std::vector<std::string>;

class PickedFile : public tabletools_test::WorkFolder {
 protected:
  // Rewrites the file, its modification time moved on: a rewrite within one tick of a coarse
  // clock would otherwise keep the time of the text it replaces.
  static void rewrite(const std::string& file, const std::string& text) {
    const auto before = fs::last_write_time(file);
    std::ofstream(file, std::ios::trunc) << text;
    fs::last_write_time(file, before + std::chrono::seconds(2));
  }
  // Presses "Aceptar", which must refuse with `refusal`, and expects the working folder as it was.
  template <typename Form>
  void expectRefusal(ui::testing::ScriptedUi& ui, Form& f, const std::string& refusal) {
    const auto bytes = testsupport::folderBytes(W());
    ui.expectError(refusal);
    EXPECT_FALSE(f.btnYesClick());
    EXPECT_TRUE(testsupport::folderDifferences(bytes, testsupport::folderBytes(W())).empty());
  }
  std::string changed(const std::string& file, const std::string& what) const {
    return "El archivo " + data() + file + " cambió después de elegirlo: " + what + ". Vuelva a elegirlo.";
  }
};

// ---- datastruct ----

const char* kCases = "Mun,Edad,Causa,Casos\n1,0,A,3\n1,5,B,2\n2,0,A,1\n2,5,A,2\n3,5,B,4\n1,0,C,5\n";

class DatastructPicked : public PickedFile {
 protected:
  void SetUp() override {
    PickedFile::SetUp();
    std::ofstream(data() + "casos.csv") << kCases;
    gis::VectorDoc doc;
    doc.refSystem = "plane";
    std::vector<gis::Feature> squares;
    for (int i = 1; i <= 3; ++i) {
      const double x0 = 10.0 * (i - 1);
      squares.push_back({double(i), {{{x0, 0}, {x0, 10}, {x0 + 10, 10}, {x0 + 10, 0}, {x0, 0}}}});
    }
    gis::writeVector(W() + "mun.vct", gis::ObjectType::Polygon, squares, doc);
    {
      db::Database c = db::create(W() + "muni.mdb");
      c.exec("CREATE TABLE \"Mun\" (\"Clave\" INTEGER)");
      for (int i = 1; i <= 3; ++i) c.exec("INSERT INTO \"Mun\" VALUES (?)", {i});
    }
    gisattr::CreateVlx(W() + "muni.vlx", W() + "mun.vct", W() + "muni.mdb", "Mun", "Clave");
  }
  static void chooseField(TfrmPrp& f, const char* field) {
    f.cmbFld->setCurrentText(field);
    f.cmbFldChange();
  }
  // Municipalities by age (a count per value), a table per cause, every value "{*}".
  static void countByAge(TfrmPrp& f) {
    chooseField(f, "Mun");
    f.rdbPrmClick(TPrmNde::kFields);
    chooseField(f, "Edad");
    f.rdbPrmClick(TPrmNde::kTables);
    chooseField(f, "Causa");
  }
  void aim(TfrmPrp& f) {
    ASSERT_TRUE(f.openSpatial(W() + "muni.vlx", true));
    f.edtOut->setText("salida");
    ASSERT_TRUE(f.btnYes->isEnabled());
  }
  // Column `column` of output table `table`, by municipality (NULL as -1).
  std::map<long long, double> column(const std::string& table, const std::string& column) const {
    db::Database d = db::open(W() + "salida.mdb");
    std::map<long long, double> out;
    db::Cursor c = d.query("SELECT \"Clave\", " + db::quoteId(column) + " FROM " + db::quoteId(table));
    while (c.next()) out[c.value(0).integer()] = c.value(1).number().value_or(-1);
    return out;
  }
};

TEST_F(DatastructPicked, ARewrittenTableIsReadAsItIsAtAceptar) {
  struct Case {
    const char* name;
    std::string text;
    // Expected: output table, column, values by municipality.
    std::vector<std::tuple<std::string, std::string, std::map<long long, double>>> columns;
    V tables;             // the tables of the output database
    std::string refusal;  // "": runs
  };
  const std::vector<Case> cases = {
      // Same size: municipality 3's record of cause B is now of age 0.
      {"a record changed",
       "Mun,Edad,Causa,Casos\n1,0,A,3\n1,5,B,2\n2,0,A,1\n2,5,A,2\n3,0,B,4\n1,0,C,5\n",
       {{"B", "0", {{1, 0}, {2, 0}, {3, 1}}}, {"B", "5", {{1, 1}, {2, 0}, {3, 0}}}},
       {"A", "B", "C"},
       ""},
      // A cause and an age the pick did not see: "{*}" takes them.
      {"a cause and an age added", std::string(kCases) + "3,9,D,1\n",
       {{"D", "9", {{1, 0}, {2, 0}, {3, 1}}}, {"B", "9", {{1, 0}, {2, 0}, {3, 0}}}, {"B", "5", {{1, 1}, {2, 0}, {3, 1}}}},
       {"A", "B", "C", "D"},
       ""},
      {"the field of the ages renamed", "Mun,Anios,Causa,Casos\n1,0,A,3\n", {}, {}, "la tabla casos#csv ya no tiene el campo Edad"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(data() + "casos.csv") << kCases;
    fs::remove(W() + "salida.mdb");
    for (const char* t : {"A", "B", "C", "D"}) fs::remove(W() + "salida!" + t + ".vlx");
    ui::testing::ScriptedUi ui;
    DatastructProgram program;
    TfrmPrp& f = *program.preparation;
    ASSERT_TRUE(f.openInput(data() + "casos.csv"));
    countByAge(f);
    aim(f);
    rewrite(data() + "casos.csv", c.text);
    if (!c.refusal.empty()) {
      expectRefusal(ui, f, changed("casos.csv", c.refusal));
      EXPECT_FALSE(fs::exists(W() + "salida.mdb"));
      // Picked again, the file is what the form offers.
      ASSERT_TRUE(f.openInput(data() + "casos.csv"));
      EXPECT_EQ(f.cmbFld->itemText(1).toStdString(), "Anios");
      EXPECT_EQ(ui.verify(), "");
      continue;
    }
    ASSERT_TRUE(f.btnYesClick());
    for (const auto& [table, col, values] : c.columns) EXPECT_EQ(column(table, col), values) << table << "." << col;
    db::Database d = db::open(W() + "salida.mdb");
    V tables;
    for (const auto& t : d.tables())
      if (t.rfind("~$~", 0) != 0) tables.push_back(t);
    EXPECT_EQ(tables, c.tables);
    // The form lists the file as it is now.
    f.rdbPrmClick(TPrmNde::kTables);
    V items;
    for (int i = 0; i < f.lsbItm->count(); ++i) items.push_back(f.lsbItm->item(i)->text().toStdString());
    EXPECT_EQ(items, V(c.tables));
    EXPECT_EQ(ui.verify(), "");
  }
}

TEST_F(DatastructPicked, AValueFixedAfterARefusalIsReadAtTheNextAceptar) {
  std::ofstream(data() + "casos.csv") << "Mun,Edad,Causa,Casos\n1,0,A,3\n2,0,A,n/d\n3,0,A,9\n";
  ui::testing::ScriptedUi ui;
  DatastructProgram program;
  TfrmPrp& f = *program.preparation;
  ASSERT_TRUE(f.openInput(data() + "casos.csv"));
  chooseField(f, "Mun");
  // The cases summed: the fields parameter takes the field Casos.
  f.rdbPrmClick(TPrmNde::kFields);
  f.rdbAgrClick();
  f.lsbItm->clearSelection();
  f.lsbItm->findItems("Casos", Qt::MatchExactly).front()->setSelected(true);
  f.lsbItmDblClick();
  f.rdbPrmClick(TPrmNde::kTables);
  chooseField(f, "Causa");
  aim(f);
  expectRefusal(ui, f, "n/d");
  rewrite(data() + "casos.csv", "Mun,Edad,Causa,Casos\n1,0,A,3\n2,0,A,4\n3,0,A,9\n");
  ASSERT_TRUE(f.btnYesClick());
  EXPECT_EQ(column("A", "Casos"), (std::map<long long, double>{{1, 3}, {2, 4}, {3, 9}}));
  EXPECT_EQ(ui.verify(), "");
}

// ---- table2points ----

class PointsPicked : public PickedFile {
 protected:
  void SetUp() override {
    PickedFile::SetUp();
    std::ofstream(data() + "est.csv") << "Clave,X,Y\n1,500100,2000100\n2,500300,2000300\n";
  }
  static void choose(TfrmCnvTblVlx& f) {
    f.cmbLnk->setCurrentText("Clave");
    f.X.cmb1->setCurrentText("X");
    f.Y.cmb1->setCurrentText("Y");
    f.edtOutVlx->setText("puntos");
    ASSERT_TRUE(f.btnYes->isEnabled());
  }
  // The points written, in the table's order, as GDAL reads them.
  std::vector<std::pair<double, double>> points() const {
    std::vector<std::pair<double, double>> out;
    for (const auto& p : tabletools_test::readByGdal(W() + "puntos.vct")) out.emplace_back(p.x, p.y);
    return out;
  }
};

TEST_F(PointsPicked, ARewrittenTableIsReadAsItIsAtAceptar) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::pair<double, double>> points;
  };
  const std::vector<Case> cases = {
      {"a coordinate changed, same size", "Clave,X,Y\n1,500150,2000100\n2,500300,2000300\n",
       {{500150, 2000100}, {500300, 2000300}}},
      {"a point added and a field added", "Clave,Nombre,X,Y\n1,a,500100,2000100\n2,b,500300,2000300\n3,c,500500,2000500\n",
       {{500100, 2000100}, {500300, 2000300}, {500500, 2000500}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(data() + "est.csv") << "Clave,X,Y\n1,500100,2000100\n2,500300,2000300\n";
    for (const char* e : {".vlx", ".vct", ".vdc", ".mdb"}) fs::remove(W() + "puntos" + e);
    ui::testing::ScriptedUi ui;
    TfrmCnvTblVlx f;
    f.show();
    ASSERT_TRUE(f.openInput(data() + "est.csv"));
    choose(f);
    rewrite(data() + "est.csv", c.text);
    ASSERT_TRUE(f.btnYesClick());
    EXPECT_EQ(points(), c.points);
    // The choices stay on the lists of the file as it is now.
    EXPECT_EQ(f.cmbLnk->currentText().toStdString(), "Clave");
    EXPECT_EQ(f.X.cmb1->currentText().toStdString(), "X");
    EXPECT_EQ(f.Y.cmb1->currentText().toStdString(), "Y");
    EXPECT_EQ(f.X.cmb1->count(), std::string(c.text).rfind("Clave,Nombre", 0) == 0 ? 4 : 3);
    f.close();
    EXPECT_EQ(ui.verify(), "");
  }
}

TEST_F(PointsPicked, AChosenFieldGoneIsRefused) {
  ui::testing::ScriptedUi ui;
  TfrmCnvTblVlx f;
  f.show();
  ASSERT_TRUE(f.openInput(data() + "est.csv"));
  choose(f);
  rewrite(data() + "est.csv", "Clave,X,Lat\n1,500100,2000100\n2,500300,2000300\n");
  expectRefusal(ui, f, changed("est.csv", "la tabla est#csv ya no tiene el campo Y"));
  EXPECT_FALSE(fs::exists(W() + "puntos.vct"));
  f.close();
  EXPECT_EQ(ui.verify(), "");
}

TEST_F(PointsPicked, AValueFixedAfterARefusalIsReadAtTheNextAceptar) {
  std::ofstream(data() + "est.csv") << "Clave,X,Y\n1,n/d,2000100\n2,500300,2000300\n";
  ui::testing::ScriptedUi ui;
  TfrmCnvTblVlx f;
  f.show();
  ASSERT_TRUE(f.openInput(data() + "est.csv"));
  choose(f);
  expectRefusal(ui, f, "n/d");
  rewrite(data() + "est.csv", "Clave,X,Y\n1,500100,2000100\n2,500300,2000300\n");
  ASSERT_TRUE(f.btnYesClick());
  EXPECT_EQ(points(), (std::vector<std::pair<double, double>>{{500100, 2000100}, {500300, 2000300}}));
  f.close();
  EXPECT_EQ(ui.verify(), "");
}

// ---- timeprep ----

class TimeprepPicked : public PickedFile {
 protected:
  // Anio, Mes, then the fields `extra` ("Est,Obs", or none) holding "x", D1..D31 (D5 called
  // `fifthDay`): February 1999, day i holding i * `scale`.
  static std::string table(const std::string& extra, int scale, const std::string& fifthDay = "D5") {
    std::ostringstream csv;
    csv << "Anio,Mes" << (extra.empty() ? "" : "," + extra);
    for (int i = 1; i <= 31; ++i) csv << "," << (i == 5 ? fifthDay : "D" + std::to_string(i));
    csv << "\n1999,2";
    if (!extra.empty())
      for (std::size_t n = std::count(extra.begin(), extra.end(), ',') + 1; n > 0; --n) csv << ",x";
    for (int i = 1; i <= 31; ++i) csv << "," << i * scale;
    csv << "\n";
    return csv.str();
  }
  static void choose(TfrmTblNdt& f) {
    f.cmbYrs->setCurrentText("Anio");
    f.cmbMth->setCurrentText("Mes");
    for (int k = 1; k <= 31; ++k) {
      f.lsbFldDay->clearSelection();
      auto items = f.lsbFldDay->findItems("D" + QString::number(k), Qt::MatchExactly);
      ASSERT_EQ(items.size(), 1);
      items[0]->setSelected(true);
      f.lsbFldDayDblClick();
    }
    f.cmbOutTbl->setCurrentText("reparada");
    ASSERT_TRUE(f.btnYes->isEnabled());
  }
};

TEST_F(TimeprepPicked, ARewrittenTableIsReadAsItIsAtAceptar) {
  struct Case {
    const char* name;
    std::string text;
    double fifth;  // day 5 in the output
    V fields;      // the output's fields before the days
  };
  const std::vector<Case> cases = {
      {"the days rewritten", table("Est", 11), 55, {"Anio", "Mes", "Est"}},
      {"a field dropped", table("", 1), 5, {"Anio", "Mes"}},
      {"a field added", table("Est,Obs", 1), 5, {"Anio", "Mes", "Est", "Obs"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(data() + "est.csv") << table("Est", 1);
    fs::remove(W() + "est.mdb");
    ui::testing::ScriptedUi ui;
    TfrmTblNdt f;
    f.show();
    ASSERT_TRUE(f.openInput(data() + "est.csv"));
    choose(f);
    rewrite(data() + "est.csv", c.text);
    ui.expectMessage("Los valores inexistentes");
    ASSERT_TRUE(f.btnYesClick());
    db::Database out = db::open(W() + "est.mdb");
    EXPECT_EQ(out.scalar("SELECT \"D5\" FROM \"reparada\"").number(), c.fifth);
    V fields;
    for (const auto& col : out.columns("reparada"))
      if (col.name.rfind("D", 0) != 0) fields.push_back(col.name);
    EXPECT_EQ(fields, c.fields);
    // The fields not chosen as days are those of the file as it is now.
    V others;
    for (int i = 0; i < f.lsbFldDay->count(); ++i) others.push_back(f.lsbFldDay->item(i)->text().toStdString());
    EXPECT_EQ(others, c.fields);
    f.close();
    EXPECT_EQ(ui.verify(), "");
  }
}

TEST_F(TimeprepPicked, ADayFieldGoneIsRefused) {
  std::ofstream(data() + "est.csv") << table("Est", 1);
  ui::testing::ScriptedUi ui;
  TfrmTblNdt f;
  f.show();
  ASSERT_TRUE(f.openInput(data() + "est.csv"));
  choose(f);
  rewrite(data() + "est.csv", table("Est", 1, "Dia5"));
  expectRefusal(ui, f, changed("est.csv", "la tabla est#csv ya no tiene el campo D5"));
  EXPECT_FALSE(fs::exists(W() + "est.mdb"));
  f.close();
  EXPECT_EQ(ui.verify(), "");
}

// A table split from the file as it was: the run refuses it once the file changed, since the split
// was made from what the file held then.
TEST_F(TimeprepPicked, ATableSplitFromTheOldFileIsRefused) {
  std::ofstream(data() + "est.csv") << table("Est", 1);
  ui::testing::ScriptedUi ui;
  TfrmTblNdt f;
  f.show();
  ASSERT_TRUE(f.openInput(data() + "est.csv"));
  f.cmbYrs->setCurrentText("Est");
  f.btnFldSprClick();
  QPointer<TfrmFldSpr> d;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* s = qobject_cast<TfrmFldSpr*>(w); s && s->isVisible()) d = s;
  ASSERT_TRUE(d);
  d->edtOut->setText("partes");
  ASSERT_TRUE(d->btnYesClick());
  d->close();
  ASSERT_EQ(f.cmbInpTbl->currentText().toStdString(), "partes");
  choose(f);
  rewrite(data() + "est.csv", table("Est", 11));
  expectRefusal(ui, f, changed("est.csv", "la tabla partes se hizo con lo que tenía entonces"));
  EXPECT_FALSE(fs::exists(W() + "est.mdb"));
  f.close();
  EXPECT_EQ(ui.verify(), "");
}

}  // namespace
