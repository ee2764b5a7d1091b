// Two windows of healthchain on one working folder, each making a product of the same name: what a
// window shows or reads back later is what its own command made, or it says that another program
// replaced it and which step to run again; never the other window's product.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include <fstream>
#include <functional>
#include <optional>

#include "fixture.hpp"
#include "health/HltMsrBrd.hpp"
#include "health/HltMsrRte.hpp"
#include "health/Hlt.hpp"
#include "health/HltPrp.hpp"
#include "platform/base/testing/other_program.hpp"
#include "platform/gis/mapview/map_window.hpp"
#include "platform/ui/table_view.hpp"
#include "platform/ui/testing.hpp"
#include "tabletools/CnvTblVlx.hpp"
#include "tabletools/Prp.hpp"

namespace {

namespace fs = std::filesystem;
using namespace health;
using healthtest::box;

class TwoWindows : public healthtest::WorkFolder {
 protected:
  void SetUp() override {
    polygons("Mun", {box(1, 0, 0, 10, 10), box(2, 10, 0, 20, 10), box(3, 0, 10, 10, 20), box(4, 10, 10, 20, 20)});
  }
  // More municipalities than a page of the data grid holds: 20 columns by 15 rows of squares.
  static constexpr int kMany = 300;
  void manyMunicipalities() {
    std::vector<gis::Feature> squares;
    for (int id = 1; id <= kMany; ++id)
      squares.push_back(box(id, (id - 1) % 20 * 10, (id - 1) / 20 * 10, (id - 1) % 20 * 10 + 10, (id - 1) / 20 * 10 + 10));
    polygons("Mun", squares);
  }
  // A collection over the municipalities with one row per municipality, its fields by `row`.
  void collectionOfMany(const std::string& name, const std::string& table, const std::vector<std::string>& fields,
                        const std::function<std::vector<std::optional<double>>(int)>& row) {
    std::map<long long, std::vector<std::optional<double>>> rows;
    for (int id = 1; id <= kMany; ++id) rows[id] = row(id);
    collection(name, "Mun", table, fields, rows);
  }
  static void selectFields(QListWidget* list) {
    for (int i = 1; i < list->count(); ++i) list->item(i)->setSelected(true);  // not the link field
  }
  // The text of the grid's cell in column `header` on the row whose first cell is `key`.
  static std::string shown(const ui::PagedTableView& grid, const std::string& key, const std::string& header) {
    const QAbstractItemModel* m = grid.model();
    if (!m) return "(no table)";
    int col = -1;
    for (int c = 0; c < m->columnCount(); ++c)
      if (m->headerData(c, Qt::Horizontal).toString().toStdString() == header) col = c;
    if (col < 0) return "(no column " + header + ")";
    for (int r = 0; r < m->rowCount(); ++r)
      if (m->data(m->index(r, 0)).toString().toStdString() == key) return m->data(m->index(r, col)).toString().toStdString();
    return "(no row " + key + ")";
  }
  static std::string number(double v) { return base::formatGeneral(v); }
};

// The rate form shows in its data grid the output table its run wrote. The grid reads its rows a
// page at a time as they come into sight: the rows past the first page, scrolled to after another
// window's run wrote its own rates under the same name, are still this run's.
TEST_F(TwoWindows, RateFormShowsTheRatesItsOwnRunWrote) {
  manyMunicipalities();
  collectionOfMany("DefA", "Defunciones", {"e0", "e1"}, [](int id) { return std::vector<std::optional<double>>{id % 3, id % 4}; });
  collectionOfMany("DefB", "Defunciones", {"e0", "e1"},
                   [](int id) { return std::vector<std::optional<double>>{id % 3 + 5, id % 4 + 5}; });
  collectionOfMany("Pob", "Poblacion", {"e0", "e1"}, [](int id) { return std::vector<std::optional<double>>{1000, 2000 + id}; });
  ui::testing::ScriptedUi ui;
  auto complete = [&](TfrmHltMsrRte& f, const std::string& deaths) {
    f.setAttribute(Qt::WA_DeleteOnClose, false);
    ui.choosePickFile(w + deaths + ".vlx");
    f.btnNmrVlxClick();
    ui.choosePickFile(w + "Pob.vlx");
    f.btnDvdVlxClick();
    selectFields(f.lsbNmrFld);
    f.addFields(f.lsbNmrFld);
    selectFields(f.lsbDvdFld);
    f.addFields(f.lsbDvdFld);
    f.cmbFct->setCurrentText("1000");
    f.edtOutVlx->setText("Tasas");
  };
  TfrmHltMsrRte a, b;
  complete(a, "DefA");
  ASSERT_TRUE(a.btnYes->isEnabled());
  a.btnYesClick();
  complete(b, "DefB");
  ASSERT_TRUE(b.btnYes->isEnabled());
  ui.answerOverwrite(ui::Answer::Yes).answerQuestion(ui::Answer::Yes, "Overwrite");
  b.btnYesClick();
  // Municipality 299, on the grid's second page: 2 + 3 deaths in 3299 people for A, 7 + 8 for B;
  // per 1000, two decimals.
  EXPECT_EQ(table(w + "Tasas.mdb", "Defunciones").at(299)[1].number(), db::jetRound(15.0 / 3299 * 1000, 2));
  EXPECT_EQ(shown(*a.DBG, "299", "TtlCrd_x_1000"), number(db::jetRound(5.0 / 3299 * 1000, 2)));
  EXPECT_EQ(shown(*b.DBG, "299", "TtlCrd_x_1000"), number(db::jetRound(15.0 / 3299 * 1000, 2)));
  EXPECT_EQ(ui.verify(), "");
}

// The same for the burden form's "Aceptar": years lived with disability of its own cases.
TEST_F(TwoWindows, BurdenFormShowsTheBurdenItsOwnRunWrote) {
  manyMunicipalities();
  const std::vector<std::string> ages{"E0a4", "E5a9", "E10ymas"};
  collectionOfMany("CasA", "Casos", ages, [](int id) { return std::vector<std::optional<double>>{id % 5 * 10, 0, 0}; });
  collectionOfMany("CasB", "Casos", ages, [](int) { return std::vector<std::optional<double>>{5, 5, 5}; });
  collectionOfMany("Pob", "Poblacion", ages, [](int) { return std::vector<std::optional<double>>{1000, 500, 500}; });
  ui::testing::ScriptedUi ui;
  auto complete = [&](TfrmHltMsrBrd& f, const std::string& cases) {
    f.setAttribute(Qt::WA_DeleteOnClose, false);
    f.chbYLD->click();
    ui.choosePickFile(w + cases + ".vlx");
    f.btnMrbVlxClick();
    ui.choosePickFile(w + "Pob.vlx");
    f.btnPplVlxClick();
    selectFields(f.lsbMrbFld);
    f.addFields(f.lsbMrbFld);
    selectFields(f.lsbPplFld);
    f.addFields(f.lsbPplFld);
    f.edtOutVlx->setText("Carga");
    f.Button1->click();
  };
  TfrmHltMsrBrd a, b;
  complete(a, "CasA");
  ASSERT_TRUE(a.btnYes->isEnabled());
  a.btnYesClick();
  complete(b, "CasB");
  ASSERT_TRUE(b.btnYes->isEnabled());
  ui.answerOverwrite(ui::Answer::Yes).answerQuestion(ui::Answer::Yes, "Overwrite");
  b.btnYesClick();
  // Municipality 299, on the grid's second page: A's 40 cases of the first group, 0.2 years each
  // at weight 0.4, against B's 5 of each group.
  const auto written = table(w + "Carga.mdb", "Carga");
  ASSERT_TRUE(written.count(299));
  EXPECT_NE(*written.at(299)[1].number(), 3.2);
  EXPECT_EQ(shown(*b.DBG, "299", "AVD"), number(*written.at(299)[1].number()));
  EXPECT_EQ(shown(*a.DBG, "299", "AVD"), "3.2");
  EXPECT_EQ(ui.verify(), "");
}

}  // namespace

namespace {

using health::TfrmHltPrp;
using tabletools::TPrmNde;

// "Preparar datos de salud" takes the collection that its table-to-points form writes as its
// spatial entities, and reads it in its own run later: by then another window may have converted
// another table under the same name.
class HandedCollection : public TwoWindows {
 protected:
  void SetUp() override {
    TwoWindows::SetUp();
    std::ofstream(w + "defunciones.csv") << "Mun,Edad,Anio\n1,0,2000\n1,1,2000\n2,0,2000\n3,30,2000\n4,1,2000\n";
    // The same four municipalities as points; the other table lacks the fourth.
    std::ofstream(w + "centrosA.csv") << "Mun,X,Y\n1,5,5\n2,15,5\n3,5,15\n4,15,15\n";
    std::ofstream(w + "centrosB.csv") << "Mun,X,Y\n1,5,5\n2,15,5\n3,5,15\n";
  }
  // The form with the records' parameters chosen: Espacio by "Mun", one class "Menores" of ages 0
  // and 1, a table per year.
  QPointer<TfrmHltPrp> form(health::TfrmHlt& main) {
    QPointer<TfrmHltPrp> f = main.btnHltPrpClick();
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_TRUE(f->openInput(w + "defunciones.csv"));
    choose(*f, "Mun");
    f->rdbPrmClick(TPrmNde::kFields);
    choose(*f, "Edad");
    f->speGrp->setValue(1);
    f->edtGrp->setText("Menores");
    f->edtGrpEnter();
    for (int i = 0; i < f->lsbItm->count(); ++i)
      f->lsbItm->item(i)->setSelected(f->lsbItm->item(i)->text() == "0" || f->lsbItm->item(i)->text() == "1");
    f->lsbItmDblClick();
    f->rdbPrmClick(TPrmNde::kTables);
    choose(*f, "Anio");
    f->edtOut->setText("salud");
    return f;
  }
  static void choose(TfrmHltPrp& f, const char* field) {
    f.cmbFld->setCurrentText(field);
    f.cmbFldChange();
  }
  // A table of points converted to the collection "Centros" by a table-to-points form.
  static void convert(ui::testing::ScriptedUi& ui, tabletools::TfrmCnvTblVlx& points, const std::string& table) {
    ui.choosePickFile(table);
    points.btnInpDBsClick();
    points.cmbLnk->setCurrentText("Mun");
    points.X.cmb1->setCurrentText("X");
    points.Y.cmb1->setCurrentText("Y");
    points.edtOutVlx->setText("Centros");
    ASSERT_TRUE(points.btnYes->isEnabled());
    ASSERT_TRUE(points.btnYesClick());
  }
  // Municipalities with a row in the year's table, and their "Menores".
  std::map<long long, double> minors() {
    std::map<long long, double> out;
    db::Database d = db::open(w + "salud.mdb", db::Access::ReadOnly);
    db::Cursor c = d.query("SELECT \"SptLnk\", \"Menores\" FROM \"2000\"");
    while (c.next()) out[c.value(0).integer()] = *c.value(1).number();
    return out;
  }
};

TEST_F(HandedCollection, ALoneWindowRunsOnTheCollectionItsConversionWrote) {
  ui::testing::ScriptedUi ui;
  health::TfrmHlt main;
  QPointer<TfrmHltPrp> f = form(main);
  f->btnSptTblClick();
  ASSERT_TRUE(f->pointsForm());
  convert(ui, *f->pointsForm(), w + "centrosA.csv");
  EXPECT_EQ(f->edtSpt->text(), "Centros");
  EXPECT_EQ(f->linkFields(), std::vector<std::string>{"Mun"});
  ASSERT_TRUE(f->btnYes->isEnabled());
  EXPECT_TRUE(f->btnYesClick());
  EXPECT_EQ(minors(), (std::map<long long, double>{{1, 2}, {2, 1}, {3, 0}, {4, 1}}));
  EXPECT_EQ(ui.verify(), "");
}

// Another window converts another table to "Centros" after this form took its collection: the
// run refuses, naming the file and the step, and writes nothing; a collection the user then picks
// is theirs and runs.
TEST_F(HandedCollection, ACollectionReplacedMeanwhileIsRefused) {
  ui::testing::ScriptedUi ui;
  health::TfrmHlt main;
  QPointer<TfrmHltPrp> f = form(main);
  f->btnSptTblClick();
  convert(ui, *f->pointsForm(), w + "centrosA.csv");
  ASSERT_EQ(f->edtSpt->text(), "Centros");
  tabletools::TfrmCnvTblVlx other;
  ui.answerOverwrite(ui::Answer::Yes, "Centros.vlx");
  convert(ui, other, w + "centrosB.csv");
  ui.expectError(std::string("El archivo ") + w + "Centros");
  EXPECT_FALSE(f->btnYesClick());
  const auto errors = ui.shown(ui::Kind::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].text.find("otro programa lo reemplazó. " + std::string(tabletools::kPointsAgain)), std::string::npos)
      << errors[0].text;
  EXPECT_FALSE(fs::exists(w + "salud.mdb"));
  // Picked by the user through ".vlx": the three municipalities of the other table.
  ui.choosePickFile(w + "Centros.vlx");
  f->btnSptVlxClick();
  EXPECT_TRUE(f->btnYesClick());
  EXPECT_EQ(minors(), (std::map<long long, double>{{1, 2}, {2, 1}, {3, 0}}));
  EXPECT_EQ(ui.verify(), "");
}


// The table-to-points form shows the table of the collection its run wrote and maps it while the
// run still holds the working folder; its grid, scrolled past the first page after another window
// converted another table to the same name, still shows its own points. So do the preparation
// form's map of the collection it takes.
TEST_F(HandedCollection, TheConversionShowsAndMapsItsOwnCollection) {
  {
    std::ofstream a(w + "muchosA.csv"), b(w + "muchosB.csv");
    a << "Mun,X,Y\n";
    b << "Mun,X,Y\n";
    for (int id = 1; id <= kMany; ++id) {
      a << id << "," << id << ",5\n";
      b << id << "," << 1000 + id << ",5\n";
    }
  }
  // Whether another program could hold the folder when each map window showed.
  struct MapsShown : QObject {
    std::string folder;
    std::vector<int> others;  // folder_hold_peer's answer: 3 when the folder was held
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Show && qobject_cast<gis::MapWindow*>(o))
        others.push_back(testsupport::OtherProgram(std::string(SUITE_BINARY_DIR) + "/tests/folder_hold_peer", {"try", folder})
                             .exitCode());
      return false;
    }
  } maps;
  maps.folder = w;
  qApp->installEventFilter(&maps);
  ui::testing::ScriptedUi ui;
  health::TfrmHlt main;
  QPointer<TfrmHltPrp> f = form(main);
  f->btnSptTblClick();
  QPointer<tabletools::TfrmCnvTblVlx> points = f->pointsForm();
  convert(ui, *points, w + "muchosA.csv");
  tabletools::TfrmCnvTblVlx other;
  ui.answerOverwrite(ui::Answer::Yes, "Centros.vlx");
  convert(ui, other, w + "muchosB.csv");
  qApp->removeEventFilter(&maps);
  EXPECT_EQ(shown(*other.DBG, "299", "X"), "1299");
  EXPECT_EQ(shown(*points->DBG, "299", "X"), "299");
  // The collection's map, the preparation form's map of it, and the other window's map.
  EXPECT_EQ(maps.others, (std::vector<int>{3, 3, 3}));
  EXPECT_EQ(ui.verify(), "");
}

}  // namespace
