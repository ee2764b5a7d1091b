// datastruct as a user drives it: the start-up, the words of the structure form on the preparation
// form, the parameter tree through the form's controls, a run end to end and the closing of
// either window.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QApplication>
#include <QSpinBox>

#include <fstream>

#include "fixture.hpp"
#include "gisattr/gisattr.hpp"
#include "platform/db/database.hpp"
#include "platform/gis/vector.hpp"
#include "platform/ui/testing.hpp"
#include "platform/ui/testing/screen_fit.hpp"
#include "tabletools/CnvTblVlx.hpp"
#include "tabletools/FldSpr.hpp"
#include "tabletools/Prp.hpp"
#include "tabletools/Str.hpp"
#include "tabletools/TblMrg.hpp"
#include "tabletools/datastruct_program.hpp"

namespace {

using namespace tabletools;
using V = std::vector<std::string>;
namespace fs = std::filesystem;

gis::Feature square(double id, double x0, double side) {
  return {id, {{{x0, 0}, {x0, side}, {x0 + side, side}, {x0 + side, 0}, {x0, 0}}}};
}

class Datastruct : public tabletools_test::WorkFolder {
 protected:
  void SetUp() override {
    WorkFolder::SetUp();
    std::ofstream(data() + "casos.csv") << "Mun,Edad,Causa,Casos\n"
                                           "1,0,A,3\n1,5,B,2\n2,0,A,1\n2,5,A,2\n3,5,B,4\n1,0,C,5\n";
    gis::VectorDoc doc;
    doc.refSystem = "plane";
    gis::writeVector(data() + "mun.vct", gis::ObjectType::Polygon, {square(1, 0, 10), square(2, 10, 10), square(3, 20, 10)},
                     doc);
    gis::writeVector(data() + "pozos.vct", gis::ObjectType::Point, {{1, {{{5, 5}}}}}, doc);
  }
  static V items(const QListWidget* l) {
    V out;
    for (int i = 0; i < l->count(); ++i) out.push_back(l->item(i)->text().toStdString());
    return out;
  }
  static void pick(QListWidget* l, const V& values) {
    l->clearSelection();
    for (int i = 0; i < l->count(); ++i)
      if (std::find(values.begin(), values.end(), l->item(i)->text().toStdString()) != values.end())
        l->item(i)->setSelected(true);
  }
  static void chooseField(TfrmPrp& f, const char* field) {
    f.cmbFld->setCurrentText(field);
    f.cmbFldChange();
  }
};

TEST_F(Datastruct, StartUpWordsAndClosingEitherForm) {
  for (bool closeStructure : {true, false}) {
    ui::testing::ScriptedUi ui;
    auto program = std::make_unique<DatastructProgram>();
    int finished = 0;
    QObject::connect(program.get(), &DatastructProgram::finished, [&] { ++finished; });
    TfrmStr* str = program->structure;
    TfrmPrp* prp = program->preparation;
    EXPECT_TRUE(str->isVisible());
    EXPECT_TRUE(prp->isVisible());
    EXPECT_TRUE(prp->isEnabled());
    EXPECT_FALSE(program->split->isVisible());
    EXPECT_FALSE(program->merge->isVisible());
    // The default theme's words, then another theme's.
    EXPECT_EQ(prp->rdbGgr->text(), QString::fromUtf8("Unidad médica"));
    EXPECT_EQ(prp->rdbFld->text(), "Edad");
    EXPECT_EQ(prp->rdbTbl->text(), "Causa");
    EXPECT_EQ(prp->grbOut->title(), "Resultado (Periodo)");
    EXPECT_EQ(prp->cmbPrm->count(), 2);  // "Sexo", "Coleccion(es)"
    str->cmbThm->setCurrentText("Agua");
    EXPECT_EQ(prp->rdbGgr->text(), QString::fromUtf8("Estación"));
    EXPECT_EQ(prp->rdbTbl->text(), QString::fromUtf8("Día"));
    EXPECT_EQ(prp->grbOut->title(), "Resultado (Meses)");
    // "Estructura" disables the preparation form until the structure form is accepted.
    str->btnYesClick();
    EXPECT_FALSE(str->isVisible());
    prp->bbtStrClick();
    EXPECT_FALSE(prp->isEnabled());
    EXPECT_TRUE(str->isVisible());
    str->btnYesClick();
    EXPECT_TRUE(prp->isEnabled());
    tabletools_test::screenshot(*str, "TfrmStr");
    if (closeStructure) str->close();
    else prp->btnEndClick();
    QCoreApplication::processEvents();
    EXPECT_GE(finished, 1);
    EXPECT_TRUE(!program->structure || !program->structure->isVisible());
    EXPECT_TRUE(!program->preparation || !program->preparation->isVisible());
  }
}

TEST_F(Datastruct, TreeThroughTheControls) {
  ui::testing::ScriptedUi ui;
  DatastructProgram program;
  TfrmPrp& f = *program.preparation;
  EXPECT_FALSE(f.btnYes->isEnabled());
  ASSERT_TRUE(f.openInput(data() + "casos.csv"));
  EXPECT_EQ(f.edtInpMdb->text(), "casos");
  // Level 2 of the spatial unit waits for level 1.
  f.speFld->setValue(2);
  EXPECT_EQ(f.speFld->value(), 1);
  chooseField(f, "Mun");
  EXPECT_EQ(items(f.lsbItm), (V{"1", "2", "3"}));
  EXPECT_EQ(items(f.lsbSlc), V{"{*}"});
  pick(f.lsbItm, {"1", "3"});
  f.lsbItmDblClick();
  EXPECT_EQ(items(f.lsbSlc), (V{"1", "3"}));
  // The fields parameter: the operations show; a class needs a member before the next.
  f.rdbPrmClick(TPrmNde::kFields);
  EXPECT_TRUE(f.grbOpr->isVisible());
  EXPECT_TRUE(f.rdbAgr->isEnabled());
  chooseField(f, "Edad");
  f.speGrp->setValue(2);
  EXPECT_EQ(f.speGrp->value(), 1);
  EXPECT_TRUE(f.edtGrp->isVisible());
  EXPECT_EQ(f.edtGrp->text(), "Edad1");
  f.edtGrp->setText("Todas");
  f.edtGrpEnter();
  pick(f.lsbItm, {"0", "5"});
  f.lsbItmDblClick();
  EXPECT_EQ(f.tree()->parameters()[1].levels[0].classes[0].name, "Todas");
  // "campos" for the tables parameter leaves the fields parameter without the choice.
  f.rdbPrmClick(TPrmNde::kTables);
  EXPECT_FALSE(f.grbOpr->isVisible());
  f.rdbAgrClick();
  EXPECT_EQ(f.grbSlc->title(), QString::fromUtf8("Campos del parámetro"));
  EXPECT_EQ(items(f.lsbItm), (V{"Mun", "Edad", "Causa", "Casos"}));
  f.rdbPrmClick(TPrmNde::kFields);
  EXPECT_FALSE(f.rdbVls->isEnabled());
  f.rdbPrmClick(TPrmNde::kTables);
  f.rdbVlsClick();
  chooseField(f, "Causa");
  EXPECT_TRUE(f.tree()->complete());
  // A second further parameter waits for the first to have a level.
  f.rdbPrmClick(TPrmNde::kFirstOther);
  EXPECT_TRUE(f.spePrm->isEnabled());
  f.spePrm->setValue(2);
  EXPECT_EQ(f.spePrm->value(), 1);
  // The output name loses a typed extension; "Aceptar" waits for the spatial entities.
  f.edtOut->setText("salida.mdb");
  EXPECT_EQ(f.edtOut->text(), "salida");
  EXPECT_FALSE(f.btnYes->isEnabled());
  ASSERT_TRUE(f.openSpatial(data() + "mun.vct", false));
  EXPECT_EQ(f.edtOutRfS->text(), "plane");
  EXPECT_TRUE(f.btnYes->isEnabled());
  // "Intersectar" needs an extent; a point vector is refused as one.
  f.chbExt->setChecked(true);
  f.chbExtClick();
  f.cmbExt->setCurrentIndex(1);
  EXPECT_FALSE(f.btnYes->isEnabled());
  ui.expectMessage("The object type of the vector file must be Polygon.");
  EXPECT_FALSE(f.openExtent(data() + "pozos.vct"));
  EXPECT_TRUE(f.openExtent(data() + "mun.vct"));
  EXPECT_TRUE(f.btnYes->isEnabled());
  f.cmbExt->setCurrentIndex(0);
  EXPECT_TRUE(f.edtExt->text().isEmpty());
  // Special-value pairs: emptying a combo empties only its own pair.
  f.rdbPrmClick(TPrmNde::kFields);
  f.chbFlg->setChecked(true);
  f.chbFlgClick();
  f.cmbFlgInp->setCurrentText("-99999");
  f.cmbFlgOut->setCurrentText("0");
  f.speFlg->setValue(2);
  f.cmbFlgInp->setCurrentText("-1");
  f.cmbFlgOut->setCurrentText("<Vacío>");
  f.speFlg->setValue(1);
  f.cmbFlgInp->setCurrentText("");
  tabletools_test::screenshot(f, "TfrmPrp_fields");
  ASSERT_EQ(f.pairs().size(), 2u);
  EXPECT_EQ(f.pairs()[1].input, "-1");
  EXPECT_THROW(f.request(), std::runtime_error);
  ui.expectMessage("Espacio");
  f.btnHlpClick();
  EXPECT_EQ(ui.verify(), "");
}

TEST_F(Datastruct, RunThroughTheFormOnACollection) {
  ui::testing::ScriptedUi ui;
  // The collection in the working folder, where the link files of the results find its vector.
  for (const char* e : {".vct", ".vdc"}) fs::copy_file(data() + "mun" + e, W() + "mun" + e);
  {
    db::Database c = db::create(W() + "muni.mdb");
    c.exec("CREATE TABLE \"Mun\" (\"Clave\" INTEGER, \"Estado\" INTEGER, \"Nombre\" TEXT)");
    for (int i = 1; i <= 3; ++i) c.exec("INSERT INTO \"Mun\" VALUES (?, ?, ?)", {i, 0, "M" + std::to_string(i)});
  }
  gisattr::CreateVlx(W() + "muni.vlx", W() + "mun.vct", W() + "muni.mdb", "Mun", "Clave");
  DatastructProgram program;
  TfrmPrp& f = *program.preparation;
  ASSERT_TRUE(f.openInput(data() + "casos.csv"));
  chooseField(f, "Mun");
  f.rdbPrmClick(TPrmNde::kFields);
  chooseField(f, "Edad");
  f.rdbPrmClick(TPrmNde::kTables);
  chooseField(f, "Causa");
  ASSERT_TRUE(f.openSpatial(W() + "muni.vlx", true));
  EXPECT_TRUE(f.cmbSptLnk->isEnabled());
  EXPECT_EQ(f.cmbSptLnk->currentText(), "Clave");
  EXPECT_EQ(f.linkFields(), V{"Clave"});
  // A second link field, emptied again: the first stays.
  f.speSptLnk->setValue(3);
  EXPECT_EQ(f.speSptLnk->value(), 2);
  f.cmbSptLnk->setCurrentText("Estado");
  EXPECT_EQ(f.linkFields(), (V{"Clave", "Estado"}));
  f.cmbSptLnk->setCurrentIndex(0);
  EXPECT_EQ(f.linkFields(), V{"Clave"});
  f.edtOut->setText("salida");
  ASSERT_TRUE(f.btnYes->isEnabled());
  tabletools_test::screenshot(f, "TfrmPrp_collection");
  EXPECT_TRUE(f.btnYesClick());
  for (const char* t : {"A", "B", "C"}) EXPECT_TRUE(fs::exists(W() + "salida!" + std::string(t) + ".vlx")) << t;
  db::Database d = db::open(W() + "salida.mdb");
  // Entity 1 has one record of cause A at age 0.
  EXPECT_EQ(d.scalar("SELECT \"0\" FROM \"A\" WHERE \"Clave\" = 1").number(), 1.0);
  EXPECT_EQ(d.rowCount("C"), 3);
  EXPECT_EQ(ui.verify(), "");
}

TEST_F(Datastruct, OpenedFormsAndScreenSize) {
  ui::testing::ScriptedUi ui;
  DatastructProgram program;
  TfrmPrp& f = *program.preparation;
  ui::testing::expectFitsSmallScreen(f, "Preparar datos externos");
  f.btnSptTblClick();
  ASSERT_TRUE(f.pointsForm());
  EXPECT_EQ(f.pointsForm()->windowTitle(), "Tabla > vector de puntos (mar 2008)");
  EXPECT_EQ(f.pointsForm()->build(), Build::Mar2008);
  tabletools_test::screenshot(*f.pointsForm(), "TfrmCnvTblVlx_datastruct");
  EXPECT_TRUE(f.isEnabled());
  f.pointsForm()->close();
  f.btnTblMrgClick();
  EXPECT_FALSE(f.isEnabled());
  QCoreApplication::processEvents();
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* m = qobject_cast<TfrmTblMrg*>(w); m && m->isVisible()) m->close();
  EXPECT_TRUE(f.isEnabled());
  f.btnEndClick();
  EXPECT_EQ(ui.verify(), "");
}

}  // namespace
