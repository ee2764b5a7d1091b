// The raster frame dialog: the proposal from the collection's vector, the user's changes and a
// reference raster, checked against frames worked out by hand.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>

#include "fixture.hpp"
#include "platform/gis/raster.hpp"
#include "platform/ui/testing.hpp"
#include "waterpop/WtrPplRst.hpp"
#include "waterpop/form_rows.hpp"

namespace wptest {
namespace {

using namespace waterpop;

class FrameDialog : public WorkFolder {
 protected:
  // A collection whose vector documents these bounds, read as the indicator forms read it.
  void vectorWithBounds(double minX, double maxX, double minY, double maxY) {
    gis::VectorDoc doc;
    doc.objectType = gis::ObjectType::Polygon;
    doc.minX = minX, doc.maxX = maxX, doc.minY = minY, doc.maxY = maxY;
    gis::writeVectorDoc(dir / "zona.vdc", doc);
    testsupport::writeAll(dir / "zona.vct", "");
    gisattr::CreateVlx(w + "zona.vlx", "zona", w + "zona.mdb", "T", "Id");
    WtrPpl() = {};
    ASSERT_TRUE(ReadInputCollection(w + "zona.vlx", WtrPpl().collection));
  }
  static std::vector<std::string> shown(const TfrmRst& f) {
    return {f.cmbRsl->currentText().toStdString(), f.edtXmn->text().toStdString(), f.edtXmx->text().toStdString(),
            f.edtYmn->text().toStdString(),        f.edtYmx->text().toStdString(), std::to_string(f.speCls->value()),
            std::to_string(f.speRws->value())};
  }
};

TEST_F(FrameDialog, TheProposalOfTheWorkedExample) {
  vectorWithBounds(0.4, 2500.2, 10.7, 1010.1);
  TfrmRst f;
  f.show();
  EXPECT_EQ(f.windowTitle(), QString::fromUtf8("Parámetros de referencia espacial"));
  EXPECT_TRUE(f.grbSpt->isEnabled());
  EXPECT_TRUE(f.lblUnt->isVisible());
  EXPECT_EQ(f.lblUnt->text(), "m");
  // Bounds 0, 2501, 10, 1011; cell 3; 834 x 334 cells; maxima 2502 and 1012.
  EXPECT_EQ(shown(f), (std::vector<std::string>{"3", "0", "2502", "10", "1012", "834", "334"}));
  EXPECT_FALSE(f.edtRst->isVisible());
}

TEST_F(FrameDialog, UserChanges) {
  vectorWithBounds(0.4, 2500.2, 10.7, 1010.1);
  ui::testing::ScriptedUi ui;
  TfrmRst f;
  f.show();
  struct Case {
    const char* typed;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases{
      {"100", {"100", "0", "2600", "10", "1110", "26", "11"}},
      {"0", {"1", "0", "2600", "10", "1110", "2600", "1100"}},  // not above 0: 1
      {"-5", {"1", "0", "2600", "10", "1110", "2600", "1100"}},
      {"1000", {"1000", "0", "3000", "10", "2010", "3", "2"}},  // the extent can only grow
  };
  for (const Case& c : cases) {
    f.cmbRsl->setEditText(c.typed);
    f.cmbRslChange();
    EXPECT_EQ(shown(f), c.want) << c.typed;
  }
  f.cmbRsl->setEditText("abc");
  EXPECT_THROW(f.cmbRslChange(), std::runtime_error);
  EXPECT_EQ(shown(f), cases.back().want);  // the values before stay

  f.speCls->setValue(0);  // below 1: 1
  EXPECT_EQ(f.speCls->value(), 1);
  EXPECT_EQ(f.edtXmx->text(), "1000");
  f.speRws->setValue(5);
  EXPECT_EQ(f.edtYmx->text(), "5010");
  f.edtXmn->setText("-500");
  f.edtXmnChange();
  EXPECT_EQ(f.edtXmx->text(), "500");
  EXPECT_EQ(f.frame().maxX, f.frame().minX + f.frame().cols * f.frame().cellSize);
}

// A coordinate typed so that it reads two ways ("1,700": 1700 with a thousands separator, 1.7 with
// a decimal comma) is refused naming it and both readings, and the frame stays; "0,5" is 0.5.
TEST_F(FrameDialog, ATypedCoordinateThatReadsTwoWays) {
  vectorWithBounds(0.4, 2500.2, 10.7, 1010.1);
  ui::testing::ScriptedUi ui;
  TfrmRst f;
  f.show();
  const auto before = shown(f);
  f.edtXmn->setText("1,700");
  try {
    f.edtXmnChange();
    ADD_FAILURE() << "1,700 read";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "La X mínima es \"1,700\", que puede ser 1700 con separador de miles o 1.700 con coma decimal: escriba "
              "el número sin separador de miles (1700) o con cuatro decimales (1,7000).");
  }
  EXPECT_EQ(shown(f), before);
  f.edtXmn->setText("0,5");
  f.edtXmnChange();
  EXPECT_EQ(f.frame().minX, 0.5);
}

TEST_F(FrameDialog, AReferenceRaster) {
  vectorWithBounds(0.4, 2500.2, 10.7, 1010.1);
  gis::Frame r = gistest::frame(100, 50, 0, 1000, 0, 600);
  r.refSystem = "utm-14n";
  r.refUnits = "m";
  gis::writeRaster(dir / "ref.rst", r, gis::DataType::Real, std::vector<float>(r.cellCount(), 1.0f));
  ui::testing::ScriptedUi ui;
  TfrmRst f;
  f.show();
  const auto proposal = shown(f);
  ui.choosePickFile("");
  f.chbRst->click();
  f.btnRstClick();  // cancelled: nothing changes
  EXPECT_EQ(shown(f), proposal);

  ui.choosePickFile(w + "ref.rst").expectMessage("Warning : Ref. system different from the original vector");
  f.btnRstClick();
  // Cell 1000 / 100 = 10; 50 rows of 10 from 0 give a Y maximum of 500.
  EXPECT_EQ(shown(f), (std::vector<std::string>{"10", "0", "1000", "0", "500", "100", "50"}));
  EXPECT_TRUE(f.chbRst->isChecked());
  EXPECT_EQ(f.edtRst->text(), "ref.rst");
  EXPECT_TRUE(f.edtRst->isVisible());

  f.edtYmn->setText("20");
  f.edtYmnChange();
  EXPECT_FALSE(f.chbRst->isChecked());
  EXPECT_FALSE(f.edtRst->isVisible());
  EXPECT_EQ(f.edtRst->text(), "");
  EXPECT_EQ(f.edtYmx->text(), "520");
}

TEST_F(FrameDialog, AVectorWithoutExtentAndTheOpener) {
  vectorWithBounds(5, 5, 7, 7);
  QWidget opener;
  opener.setEnabled(false);
  auto* f = new TfrmRst(&opener);
  f->show();
  EXPECT_EQ(shown(*f), (std::vector<std::string>{"1", "5", "6", "7", "8", "1", "1"}));
  f->btnOkRstClick();
  EXPECT_TRUE(f->accepted());
  EXPECT_FALSE(f->isVisible());
  EXPECT_TRUE(opener.isEnabled());

  opener.setEnabled(false);
  QPointer<TfrmRst> g = new TfrmRst(&opener);
  g->show();
  g->btnClsRstClick();
  EXPECT_TRUE(opener.isEnabled());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(g.isNull());  // cancelled: released
  delete f;
}

TEST_F(FrameDialog, NoCollectionRead) {
  WtrPpl() = {};
  ui::testing::ScriptedUi ui;
  ui.expectError("Leer primero la colección vectorial de entrada.");
  TfrmRst f;
  EXPECT_FALSE(f.grbSpt->isEnabled());
  EXPECT_FALSE(f.proposed());
}

// The reference raster's edit names the raster whose frame the dialog took: it cannot be typed
// into (a typed name would take no frame), and its picker is reached by a double click.
TEST_F(FrameDialog, TheReferenceRasterIsNamedByItsPickerOnly) {
  vectorWithBounds(0.4, 2500.2, 10.7, 1010.1);
  gis::Frame r = gistest::frame(100, 50, 0, 1000, 0, 600);
  gis::writeRaster(dir / "ref.rst", r, gis::DataType::Real, std::vector<float>(r.cellCount(), 1.0f));
  ui::testing::ScriptedUi ui;
  TfrmRst f;
  f.show();
  f.chbRst->click();
  EXPECT_TRUE(f.edtRst->isReadOnly());
  ui.choosePickFile(w + "ref.rst");
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), f.edtRst->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(f.edtRst, &dbl);
  EXPECT_EQ(f.edtRst->text(), "ref.rst");
  EXPECT_EQ(shown(f), (std::vector<std::string>{"10", "0", "1000", "0", "500", "100", "50"}));
  EXPECT_EQ(ui.verify(), "");
}

}  // namespace
}  // namespace wptest
