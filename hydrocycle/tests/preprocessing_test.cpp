// The preprocessing list of the main form: the table-to-points item opens hydrocycle's build of
// the conversion form in place of the main form, and closing it brings the main form back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QStandardItemModel>
#include <QToolButton>

#include "fixture.hpp"
#include "hydrocycle/HdrCcl.hpp"
#include "platform/ui/testing.hpp"
#include "tabletools/CnvTblVlx.hpp"

using namespace hydrocycle;

class Preprocessing : public hctest::WorkFolder {};

TEST_F(Preprocessing, TableToPointsOpensInPlaceOfTheMainFormAndReturns) {
  ui::testing::ScriptedUi ui;
  TfrmCclHdr main;
  main.show();
  // Only the item whose form exists is offered; the button follows the chosen item.
  auto* model = qobject_cast<QStandardItemModel*>(main.cmbGpr->model());
  ASSERT_NE(model, nullptr);
  EXPECT_FALSE(model->item(0)->isEnabled());
  EXPECT_TRUE(model->item(1)->isEnabled());  // the CEQUEAU form's altitude adjustment
  EXPECT_TRUE(model->item(2)->isEnabled());
  EXPECT_EQ(main.cmbGpr->currentIndex(), 0);
  EXPECT_FALSE(main.btnGpr->isEnabled());
  EXPECT_EQ(main.btnGprClick(), nullptr);  // nothing opens for an item not built
  EXPECT_TRUE(main.isVisible());

  main.cmbGpr->setCurrentText(QString::fromUtf8("Conversión de una tabla en un vector de puntos"));
  ASSERT_TRUE(main.btnGpr->isEnabled());
  main.btnGpr->click();
  EXPECT_FALSE(main.isVisible());
  tabletools::TfrmCnvTblVlx* form = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<tabletools::TfrmCnvTblVlx*>(w); f && f->isVisible()) form = f;
  ASSERT_NE(form, nullptr);
  QPointer<tabletools::TfrmCnvTblVlx> alive(form);
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Conversión de una tabla en un vector de puntos"));
  EXPECT_EQ(form->callerBlanks(), 0);  // the main form's code
  EXPECT_EQ(form->build(), tabletools::Build::Hydrocycle);
  // A window of its own, not a child of the hidden main form: closing a map window while it is
  // open must not leave the program without a visible primary window.
  EXPECT_EQ(form->parentWidget(), nullptr);
  EXPECT_EQ(form->pos(), QPoint(0, 78));

  form->close();
  EXPECT_TRUE(main.isVisible());
  EXPECT_EQ(main.pos(), QPoint(0, 78));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(alive);  // released
}
