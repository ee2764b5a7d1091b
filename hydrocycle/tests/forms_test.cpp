// The main form's navigation and the precipitation form's handlers, driven as a user would.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

#include "fixture.hpp"
#include "hydrocycle/HdrCcl.hpp"
#include "hydrocycle/HdrCcl_Prc.hpp"
#include "hydrocycle/widgets.hpp"
#include "platform/ui/testing.hpp"

using namespace hydrocycle;

class Forms : public hctest::WorkFolder {};

TEST_F(Forms, ClimateLabelsOpenTheRegressionVariantAndPrecipitationTheOther) {
  TfrmCclHdr main;
  main.show();
  EXPECT_EQ(main.size(), QSize(473, 416));
  EXPECT_EQ(main.windowTitle(), QString::fromUtf8("Ciclo hidrológico (26 mar 2012)"));
  EXPECT_EQ(main.lblPrc->pos(), QPoint(167, 32));
  EXPECT_EQ(main.imgEHd->pos(), QPoint(373, 279));

  TfrmPrc* climate = main.lblDtsClmClick();
  EXPECT_FALSE(main.isVisible());
  EXPECT_EQ(climate->windowTitle(), QString::fromUtf8("Datos Climatológicos"));
  EXPECT_TRUE(climate->rdbRgs->isVisible());
  EXPECT_TRUE(climate->edtMNA->isVisible());
  EXPECT_FALSE(climate->edtMNA->isEnabled());
  EXPECT_EQ(climate->lblVlx->text(), QString::fromUtf8("Variable climatológica:"));
  climate->close();  // the caller comes back at 78 from the top
  EXPECT_TRUE(main.isVisible());
  EXPECT_EQ(main.pos(), QPoint(0, 78));

  TfrmPrc* prc = main.lblPrcClick();
  EXPECT_EQ(prc->windowTitle(), QString::fromUtf8("Precipitación"));
  EXPECT_FALSE(prc->rdbRgs->isVisible());
  EXPECT_EQ(prc->lblVlx->text(), QString::fromUtf8("Precipitación:"));
  prc->close();
  EXPECT_TRUE(main.isVisible());
}

TEST_F(Forms, FormsNotYetBuiltAreDisabledAndSaySo) {
  TfrmCclHdr main;
  for (QWidget* w : std::initializer_list<QWidget*>{main.lblEvp, main.imgWshDlm, main.imgWshPrm, main.btnHdrMdl,
                                                    main.lblRnf, main.imgEHd, main.lblInf, main.btnGpr}) {
    EXPECT_FALSE(w->isEnabled());
    EXPECT_TRUE(w->toolTip().contains(QString::fromUtf8("no disponible")));
  }
  EXPECT_TRUE(main.lblPrc->isEnabled());
  EXPECT_EQ(main.cmbGpr->count(), 3);
  EXPECT_EQ(main.cmbGpr->currentIndex(), 0);
}

TEST_F(Forms, TrendAndInterpolSetTheSpinEdit) {
  TfrmPrc form;
  form.cmbMthInt->setCurrentText("Trend");
  EXPECT_EQ(form.SpeVlu->value(), 4);
  EXPECT_EQ(form.SpeVlu->maximum(), 9);
  EXPECT_EQ(form.edtExp->text(), QString::fromUtf8("Orden de superficie para ajustar"));
  form.cmbMthInt->setCurrentText("Interpol");
  EXPECT_EQ(form.SpeVlu->value(), 1);
  EXPECT_EQ(form.SpeVlu->maximum(), 2);
}

TEST_F(Forms, EmptyFieldsAreRefused) {
  ui::testing::ScriptedUi ui;
  TfrmPrc form;
  form.setClimateVariant();
  ui.expectValidation("Llenar campos en blanco.");
  form.btnYesClick();
  EXPECT_EQ(ui.shown(ui::Kind::Validation).size(), 1u);
}

TEST_F(Forms, CollectionPickedSelectsTheStudyGridAndRunGoesAhead) {
  collection("est", {{1, 130.4, 870, {{"Ene", 10}}}, {2, 1910, 120.2, {{"Ene", 20}}}, {3, 900, 500, {{"Ene", 30}}}},
             {"Ene"});
  ui::testing::ScriptedUi ui;
  TfrmPrc form;
  ui.choosePickFile(w + "est.vlx");
  form.btnVlxInClick();
  EXPECT_EQ(form.edtVlx->text(), "est");
  EXPECT_EQ(form.lsbItm->count(), 2);
  EXPECT_EQ(form.zone().kind, ZoneKind::Grid);
  EXPECT_TRUE(form.btnVctVlx->font().bold());
  // Extent 130.4..1910 x 120.2..870: cell size ceil(1780 / 1000) = 2.
  EXPECT_EQ(form.cmbRsl->currentText(), "2");
  EXPECT_EQ(form.edtXmn->text(), "130");
  EXPECT_EQ(form.speCls->value(), 890);
  EXPECT_EQ(form.edtXmx->text(), "1910");
  // A cell size not above 0 becomes 1.
  form.cmbRsl->setEditText("0");
  form.cmbRslChange();
  EXPECT_EQ(form.cmbRsl->currentText(), "1");
  EXPECT_EQ(form.speCls->value(), 1780);
  form.cmbRsl->setEditText("100");
  form.cmbRslChange();

  // No fields yet.
  form.edtMdbOut->setText("clima");
  form.edtVlxOut->setText("Prc");
  ui.expectValidation("Falta agregar campos a procesar");
  form.btnYesClick();
  form.lsbItm->item(1)->setSelected(true);
  form.lsbItmDblClick();
  ASSERT_EQ(form.lsbSlc->count(), 1);
  form.btnYesClick();
  auto table = rows("clima.mdb", "Prc");
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0][0].integer(), 1);

  // Again: the database and then the table exist; "No" to the table stops.
  ui.answerQuestion(ui::Answer::Yes, "Output file DataBase exists. Overwrite?");
  ui.answerQuestion(ui::Answer::No, "Output table DataBase exists. Overwrite?");
  form.btnYesClick();
}

TEST_F(Forms, NamesThatWouldBreakAModuleLineAreRefused) {
  collection("est", {{1, 100, 100, {{"Ene", 10}}}, {2, 900, 500, {{"Ene", 20}}}}, {"Ene"});
  ui::testing::ScriptedUi ui;
  TfrmPrc form;
  ui.choosePickFile(w + "est.vlx");
  form.btnVlxInClick();
  form.lsbSlc->addItem("Ene");
  form.edtMdbOut->setText("clima");
  for (const char* bad : {"a*b", "../x", "a/b"}) {
    form.edtVlxOut->setText(bad);
    ui.expectValidation(bad);
    form.btnYesClick();
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "clima.mdb"));
}
