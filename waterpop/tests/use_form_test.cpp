// The water-use form driven as a user would: layouts, rows with a database of their own, the
// output question, and the refusals before anything is written.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

#include "fixture.hpp"
#include "platform/base/testing/folders.hpp"
#include "platform/ui/testing.hpp"
#include "waterpop/WtrPplUse.hpp"
#include "waterpop/form_rows.hpp"

namespace wptest {
namespace {

using namespace waterpop;

// Each test starts from a work folder holding municipios.mdb with the Municipios and Agua tables,
// a two-entity collection over Municipios keyed by Clave, and externa.mdb with a Servicio table
// that only a row's own-database check box brings in.
class UseForm : public WorkFolder {
 protected:
  void SetUp() override {
    // Resets the shared state that WtrPpl() returns, so a collection read by an earlier test does
    // not count as read here; the tests check WtrPpl().collection.read directly.
    WtrPpl() = {};
    // Entity 1 has 100 people, 90 of them with water; entity 2 has 50, 10 with water.
    table("municipios.mdb", "Municipios",
          {{"Clave", "Integer"}, {"Nombre", "Text(20)"}, {"Pob", "Integer"}, {"PobAgua", "Integer"}},
          {{1, "A", 100, 90}, {2, "B", 50, 10}});
    // A second table in the same database, so each row's table combo lists two tables: Agua and
    // Municipios.
    table("municipios.mdb", "Agua", {{"Clave", "Integer"}, {"Litros", "Integer"}}, {{1, 1000}, {2, 500}});
    collection("municipios", "Municipios", "Clave", 2);
    table("externa.mdb", "Servicio", {{"Clave", "Integer"}, {"ConAgua", "Integer"}}, {{1, 45}, {2, 5}});
  }
  void check(TfrmWtrPplUse& f, std::initializer_list<int> items) {
    // Clears all five indicator items first, so the call sets exactly the given items and check(f,
    // {}) leaves none checked.
    for (int i = 0; i < 5; ++i) f.CLBInxInc->item(i)->setCheckState(Qt::Unchecked);
    // Items are numbered from 1 as the form shows them; item n is list row n - 1.
    for (int i : items) f.CLBInxInc->item(i - 1)->setCheckState(Qt::Checked);
  }
  static int shownCriteria(TfrmWtrPplUse& f) {
    int n = 0;
    // Counts by each combo's own hidden flag rather than by isVisible, which also depends on every
    // parent being shown.
    for (QComboBox* c : f.criteria().cmbClcMth) n += !c->isHidden();
    return n;
  }
  static int shownRows(TfrmWtrPplUse& f) {
    int n = 0;
    // A variable row is counted by its label; each row has one label in lblVrb.
    for (QLabel* l : f.rows().lblVrb) n += !l->isHidden();
    return n;
  }
  // Picks the collection through the GIS chooser as the "..." button does.
  void pickCollection(TfrmWtrPplUse& f, ui::testing::ScriptedUi& ui) {
    // The scripted chooser's answer must be queued before the click that opens it.
    ui.choosePickFile(w + "municipios.vlx");
    f.btnBrwVlxClick();
  }
};

TEST_F(UseForm, LayoutsFollowTheChecksAndCriteria) {
  TfrmWtrPplUse f;
  f.show();
  // The title is checked right after show, before any item is checked.
  EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Rivendo - Características del uso de agua"));
  EXPECT_LE(f.height(), 720);
  // Item 5 alone shows 7 criteria and 6 variable rows.
  check(f, {5});
  EXPECT_EQ(shownCriteria(f), 7);
  EXPECT_EQ(shownRows(f), 6);
  EXPECT_TRUE(f.criteria().cmbClcMth[3]->isEditable());  // the income minimum takes a typed number
  check(f, {1, 2, 3, 4, 5});
  EXPECT_EQ(shownCriteria(f), 8);
  // Criterion 3 set to computing the indices adds rows until there are 13, the last one PIB.
  f.criteria().cmbClcMth[2]->setCurrentText(QString::fromUtf8("Calcular índices"));
  EXPECT_EQ(shownRows(f), 13);
  EXPECT_EQ(f.rows().lblVrb[12]->text(), "PIB");
  EXPECT_TRUE(f.rows().lblTbl->isVisible());
  // The persons basis in criterion 1 relabels the first row as the total population and leaves 11
  // rows.
  f.criteria().cmbClcMth[0]->setCurrentText("Personas");
  EXPECT_EQ(f.rows().lblVrb[0]->text(), QString::fromUtf8("Población total"));
  EXPECT_EQ(shownRows(f), 4 + 1 + 6);
  // With no item checked, every criterion and row is hidden, and so is the table header label.
  check(f, {});
  EXPECT_EQ(shownCriteria(f), 0);
  EXPECT_EQ(shownRows(f), 0);
  EXPECT_FALSE(f.rows().lblTbl->isVisible());
}

// The collection input: a double click on its edit picks through the GIS chooser, Return reads
// the name typed; both give the variable rows the collection's tables.
TEST_F(UseForm, CollectionInputPicksOnDoubleClickAndReadsOnReturn) {
  // One scripted UI outlives both forms in this test.
  ui::testing::ScriptedUi ui;
  {
    TfrmWtrPplUse f;
    f.show();
    ui.choosePickFile(w + "municipios.vlx");
    // The event carries both the local point (5, 5) and its global position; sendEvent delivers it
    // at once, so the pick has finished by the next line.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), f.edtVLXOpn->mapToGlobal(QPointF(5, 5)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(f.edtVLXOpn, &dbl);
    EXPECT_EQ(f.edtVLXOpn->text().toStdString(), w + "municipios.vlx");
    // Reading the collection is recorded in the shared state, not only in the edit.
    EXPECT_TRUE(WtrPpl().collection.read);
    EXPECT_EQ(f.rows().cbbTblSlt[0]->count(), 2);  // Agua, Municipios
  }
  // Shared state is reset so that the Return path below is seen to read the collection on its own.
  WtrPpl() = {};
  TfrmWtrPplUse f;
  f.show();
  f.edtVLXOpn->setText(QString::fromStdString(w + "municipios.vlx"));
  // Emitting returnPressed stands for the user pressing Enter in the edit.
  emit f.edtVLXOpn->returnPressed();
  EXPECT_TRUE(WtrPpl().collection.read);
  EXPECT_EQ(f.rows().cbbTblSlt[0]->count(), 2);
}

TEST_F(UseForm, ARunWithARowOfItsOwnDatabaseAndTheOverwriteQuestion) {
  ui::testing::ScriptedUi ui;
  TfrmWtrPplUse f;
  f.show();
  pickCollection(f, ui);
  EXPECT_EQ(f.rows().cbbTblSlt[0]->count(), 2);  // Agua, Municipios
  // Items 1 and 4 with the persons basis and litres show three rows: population, people with water
  // and water.
  check(f, {1, 4});
  f.criteria().cmbClcMth[0]->setCurrentText("Personas");
  f.criteria().cmbClcMth[1]->setCurrentText("Litros (L)");
  ASSERT_EQ(shownRows(f), 3);
  // tableChange is called after the table is set, so the field combo holds that table's fields
  // before a field is chosen.
  auto choose = [&](int row, const char* table, const char* field) {
    f.rows().cbbTblSlt[std::size_t(row)]->setCurrentText(table);
    f.rows().tableChange(row);
    f.rows().cbbFldSlc[std::size_t(row)]->setCurrentText(field);
  };
  choose(0, "Municipios", "Pob");
  // Queued before the click, because clicking the row's check box opens the file chooser.
  ui.chooseOpenFile(w + "externa.mdb");
  f.rows().chbExtDB[1]->click();
  // The row now lists externa.mdb's only table, with its first field selected.
  EXPECT_EQ(f.rows().cbbTblSlt[1]->currentText(), "Servicio");
  EXPECT_EQ(f.rows().cbbFldSlc[1]->currentText(), "Clave");
  choose(1, "Servicio", "ConAgua");
  choose(2, "Agua", "Litros");
  // A name without extension; the run writes salida.vlx and salida.mdb in the working folder.
  f.edtSveVlx->setText("salida");
  f.bttOKClick();
  ASSERT_TRUE(fs::exists(dir / "salida.vlx"));
  EXPECT_EQ(value("salida.mdb", "CrcUsoAgu", "ISA", 1), 55.0);  // 45 of 100 people served
  EXPECT_EQ(value("salida.mdb", "CrcUsoAgu", "IADPC", 2), 0.01);  // 500 L for 50 people
  // The OK button is enabled again once the run ends.
  EXPECT_TRUE(f.bttOK->isEnabled());

  // Snapshot of the database, to show that the refused runs below leave it untouched.
  const std::string mdb = testsupport::readAll(dir / "salida.mdb");
  // Answering No to the question naming salida.vlx stops the run before the database is rewritten.
  ui.answerOverwrite(ui::Answer::No, "salida.vlx");
  // The name with its extension names the same output as before.
  f.edtSveVlx->setText("salida.vlx");
  f.bttOKClick();
  EXPECT_EQ(testsupport::readAll(dir / "salida.mdb"), mdb);
  // A database without its link file is asked for too.
  fs::remove(dir / "salida.vlx");
  // With the link file gone, the question names the database; Cancel writes neither file.
  ui.answerOverwrite(ui::Answer::Cancel, "salida.mdb");
  f.bttOKClick();
  EXPECT_EQ(testsupport::readAll(dir / "salida.mdb"), mdb);
  EXPECT_FALSE(fs::exists(dir / "salida.vlx"));
  // Yes lets the run go ahead and write the link file again.
  ui.answerOverwrite(ui::Answer::Yes, "salida.mdb");
  f.bttOKClick();
  EXPECT_TRUE(fs::exists(dir / "salida.vlx"));
}

TEST_F(UseForm, CancellingARowsDatabaseKeepsTheInputTables) {
  ui::testing::ScriptedUi ui;
  TfrmWtrPplUse f;
  f.show();
  pickCollection(f, ui);
  check(f, {1});
  // An empty path stands for cancelling the file chooser.
  ui.chooseOpenFile("");
  f.rows().chbExtDB[2]->click();
  // The check box is left unchecked, the row has no database of its own, and it keeps the input
  // tables with Agua and its first field Clave selected.
  EXPECT_FALSE(f.rows().chbExtDB[2]->isChecked());
  EXPECT_EQ(f.rows().external(2), "");
  EXPECT_EQ(f.rows().cbbTblSlt[2]->currentText(), "Agua");
  EXPECT_EQ(f.rows().cbbFldSlc[2]->currentText(), "Clave");
}

TEST_F(UseForm, RefusalsBeforeAnythingIsWritten) {
  ui::testing::ScriptedUi ui;
  TfrmWtrPplUse f;
  f.show();
  check(f, {1});
  // With no output name, the click raises no scripted validation at all.
  f.bttOKClick();  // no output name: nothing at all
  f.edtSveVlx->setText("salida");
  // Each expected refusal is queued before the click that raises it.
  ui.expectValidation("Llenar todos los campos en blanco.");
  f.bttOKClick();  // no collection read

  pickCollection(f, ui);
  check(f, {5});
  // An income minimum of 0 and a text that is no number are both refused with the same message
  // about the PIB limits.
  f.criteria().cmbClcMth[3]->setCurrentText("0");  // income minimum
  ui.expectValidation("Los límites de PIB");
  f.bttOKClick();
  f.criteria().cmbClcMth[3]->setCurrentText("abc");
  ui.expectValidation("Los límites de PIB");
  f.bttOKClick();

  check(f, {1});
  // The output name given is that of the input database.
  f.edtSveVlx->setText("municipios");
  ui.expectValidation("La base de datos de salida es también una de entrada");
  f.bttOKClick();
  f.edtSveVlx->setText("a*b");
  ui.expectValidation("no debe tener");
  f.bttOKClick();
  // None of the refused clicks wrote the output database.
  EXPECT_FALSE(fs::exists(dir / "salida.mdb"));
}

// The collection the edit names is the one the run reads, the one whose tables fill the rows: a
// name typed over it and not read (no Enter), one that is not found, or an emptied edit is refused
// before anything is written.
TEST_F(UseForm, TheRunReadsTheCollectionItsEditNames) {
  // A second collection whose Municipios has different people with water, so a run that read it
  // would give other results.
  table("otros.mdb", "Municipios",
        {{"Clave", "Integer"}, {"Nombre", "Text(20)"}, {"Pob", "Integer"}, {"PobAgua", "Integer"}},
        {{1, "A", 100, 10}, {2, "B", 50, 50}});
  collection("otros", "Municipios", "Clave", 2);
  const struct {
    const char* typed;
    std::string refusal;
  } rows[] = {
      {"otros.vlx", "La colección \"otros.vlx\" no se ha leído (la leída es " + w +
                        "municipios.vlx): pulse Intro en su campo para leerla, o elíjala con \"...\"."},
      {"nada", "No se encontró la colección \"nada\": escriba el nombre de un archivo de liga vectorial (.vlx) que "
               "exista y pulse Intro, o elíjalo con \"...\"."},
      {"", "Llenar todos los campos en blanco."},
  };
  // Each case builds a fresh scripted UI and form and reads municipios.vlx through the chooser
  // before the edit is overwritten without Enter.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    ui::testing::ScriptedUi ui;
    TfrmWtrPplUse f;
    f.show();
    pickCollection(f, ui);
    check(f, {1});
    f.criteria().cmbClcMth[0]->setCurrentText("Personas");
    for (auto [r, field] : {std::pair{0, "Pob"}, std::pair{1, "PobAgua"}}) {
      f.rows().cbbTblSlt[std::size_t(r)]->setCurrentText("Municipios");
      f.rows().tableChange(r);
      f.rows().cbbFldSlc[std::size_t(r)]->setCurrentText(field);
    }
    f.edtSveVlx->setText("salida");
    f.edtVLXOpn->setText(row.typed);
    // Folder snapshot taken after the form is set up and before the click, so only the click
    // itself is measured.
    const auto bytes = testsupport::folderBytes(dir);
    const auto ids = testsupport::folderIdentities(dir);
    ui.expectValidation(row.refusal);
    f.bttOKClick();
    // verify must report nothing, so the queued refusal must be the one the click raised.
    EXPECT_EQ(ui.verify(), "");
    EXPECT_TRUE(testsupport::folderDifferences(bytes, testsupport::folderBytes(dir)).empty());
    EXPECT_EQ(testsupport::folderIdentities(dir), ids);
    // No link file is written, as well as no change to any file already in the folder.
    EXPECT_FALSE(fs::exists(dir / "salida.vlx"));
  }
}

}  // namespace
}  // namespace wptest
