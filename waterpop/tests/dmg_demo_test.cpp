// The demographic form on the demo municipalities, as a new user tries it: the population surface
// made from the localities, the arid zones, the domestic consumption and the water stress in one
// run; then the growth over the five censuses with its projections.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include "fixture.hpp"
#include "platform/gis/raster.hpp"
#include "platform/ui/testing.hpp"
#include "tools/demo_data/demo_data.hpp"
#include "waterpop/WtrPplDmg.hpp"
#include "waterpop/form_rows.hpp"

namespace wptest {
namespace {

using namespace waterpop;

class DmgDemo : public WorkFolder {
 protected:
  void SetUp() override {
    demo::writeDemoFolder(dir);
    gis::Settings s = gis::Engine::instance().settings();
    s.workingFolder = w;
    gis::Engine::instance().setSettings(s);
    WtrPpl() = {};
  }
  void TearDown() override {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->inherits("gis::MapWindow")) widget->close();
  }
  static void choose(TfrmWtrPplDmg& f, int row, const char* field) {
    f.rows().cbbTblSlt[std::size_t(row)]->setCurrentText("Demografia");
    f.rows().tableChange(row);
    f.rows().cbbFldSlc[std::size_t(row)]->setCurrentText(field);
  }
};

TEST_F(DmgDemo, SurfacesAridZonesConsumptionAndStress) {
  ui::testing::ScriptedUi ui;
  TfrmWtrPplDmg f;
  f.show();
  ui.choosePickFile(w + "datosdemograficos.vlx");
  f.btnBrwVlxClick();
  for (int i : {IDP, IPZA, ICDEA, IEH}) f.CLBInxInc->item(i)->setCheckState(Qt::Checked);
  ASSERT_EQ(f.rowOf("Distribución de la población por"), 0);
  f.cmbClcMth[0]->setCurrentIndex(1);  // "Distancia ponderada"
  ASSERT_TRUE(f.btnOpn[1]->isEnabled());
  ui.choosePickFile(w + "localidades.vlx");
  f.pickerClick(1);
  EXPECT_EQ(f.cmbClcMth[2]->currentText(), "Localidades");
  f.cmbClcMth[3]->setCurrentText("Habitantes");
  ASSERT_EQ(f.cmbClcMth[3]->currentText(), "Habitantes");
  f.cmbClcMth[4]->setCurrentText("temperatura");
  f.cmbClcMth[5]->setCurrentText("precipitacion");
  choose(f, 0, "Poblacion");
  choose(f, 1, "PobPopular");
  choose(f, 2, "PobMedia");
  choose(f, 3, "PobResidencial");
  choose(f, 4, "AguaDisponible");
  f.edtSveVlx->setText("dmg");
  f.bttOKClick();
  ASSERT_TRUE(fs::exists(dir / "dmg.vlx"));
  EXPECT_EQ(columns("dmg.mdb", "CrcDmgAgu"),
            (std::vector<std::string>{"IdnEnt", "NmbEnt", "IDP", "IPZA", "ICDEA(L/día)", "IEH"}));
  const std::vector<Row> result = rows("dmg.mdb", "CrcDmgAgu");
  ASSERT_EQ(result.size(), 30u);
  double idp = 0;
  int dry = 0, humid = 0;
  for (const Row& r : result) {
    ASSERT_TRUE(r[2].isNumber() && r[3].isNumber() && r[4].isNumber() && r[5].isNumber()) << r[0].toText();
    idp += *r[2].number();
    dry += *r[3].number() > 50;
    humid += *r[3].number() < 50;
  }
  EXPECT_NEAR(idp, 100, 1e-3);
  EXPECT_GT(dry, 0);
  EXPECT_GT(humid, 0);
  // The surface after the localities keeps the population of the municipalities.
  db::Database d = db::open(dir / "datosdemograficos.mdb", db::Access::ReadOnly);
  const double people = *d.scalar("SELECT sum(\"Poblacion\") FROM \"Demografia\"").number();
  double total = 0;
  for (float v : gis::readRaster(dir / "dmg_DstPnd.rst").cells) total += v;
  EXPECT_NEAR(total, people, people * 1e-4);
  EXPECT_TRUE(fs::exists(dir / "dmg_MrtDry.rst"));
}

TEST_F(DmgDemo, GrowthOverFiveCensusesWithProjections) {
  ui::testing::ScriptedUi ui;
  TfrmWtrPplDmg f;
  f.show();
  ui.choosePickFile(w + "datosdemograficos.vlx");
  f.btnBrwVlxClick();
  f.CLBInxInc->item(ICP)->setCheckState(Qt::Checked);
  f.speCns[0]->setValue(5);
  f.speCns[1]->setValue(10);
  f.cmbClcMth[2]->setCurrentText("1980");
  f.NmrCns();
  ASSERT_EQ(f.CnsLst().size(), 5u);
  EXPECT_EQ(f.cmbClcMth[3]->currentText(), "Autoajustar");
  f.edtCrrCfc[3]->setText("0.99");
  for (int k = 0; k < 5; ++k) {
    f.spePplYrs->setValue(1980 + 10 * k);
    ASSERT_EQ(f.spePplYrs->value(), 1980 + 10 * k);
    choose(f, 0, ("P" + std::to_string(1980 + 10 * k)).c_str());
  }
  f.chbMth[4]->click();
  f.speCns[5]->setValue(3);
  f.speCns[6]->setValue(10);
  f.cmbClcMth[7]->setCurrentText(QString::fromUtf8("Mínimos cuadrados"));
  f.edtSveVlx->setText("crecimiento");
  f.bttOKClick();
  ASSERT_TRUE(fs::exists(dir / "crecimiento.vlx"));
  EXPECT_EQ(rows("crecimiento.mdb", "CrcDmgAgu").size(), 30u);
  const std::vector<Row> p3 = rows("crecimiento.mdb", "PryPbl3");
  ASSERT_GE(p3.size(), 30u);
  // Growing towns are projected above their last census, shrinking ones below.
  db::Database d = db::open(dir / "datosdemograficos.mdb", db::Access::ReadOnly);
  int checkedTowns = 0;
  for (const Row& r : p3) {
    if (r[1].isNull()) continue;
    const db::Value last = d.scalar("SELECT \"P2020\" FROM \"Demografia\" WHERE \"IdMun\" = ?1", {r[0]});
    const db::Value first = d.scalar("SELECT \"P1980\" FROM \"Demografia\" WHERE \"IdMun\" = ?1", {r[0]});
    if (*first.number() < *last.number()) {
      EXPECT_GT(*r[1].number(), *last.number() * 0.98) << r[0].toText() << " " << r[2].toText();
    } else {
      EXPECT_LT(*r[1].number(), *last.number()) << r[0].toText() << " " << r[2].toText();
    }
    ++checkedTowns;
  }
  EXPECT_GE(checkedTowns, 30);
}

}  // namespace
}  // namespace wptest
