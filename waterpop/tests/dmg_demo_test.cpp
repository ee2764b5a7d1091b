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
#include <functional>
#include <map>

#include "fixture.hpp"
#include "platform/base/testing/folders.hpp"
#include "platform/base/numtext.hpp"
#include "platform/base/testing/folders.hpp"
#include "platform/gis/raster.hpp"
#include "platform/ui/testing.hpp"
#include "tools/demo_data/demo_data.hpp"
#include "waterpop/WtrPplDmg.hpp"
#include "waterpop/WtrPplRst.hpp"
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
  // The demo folder as `files` held it: files made since removed, map windows closed.
  void restore(const std::map<std::string, std::string>& files) {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget->inherits("gis::MapWindow")) widget->close();
    testsupport::restoreFolder(dir, files);
    WtrPpl() = {};
  }
  // "Aceptar" refused in one box that says `refusal`, with the folder as it was and the form
  // ready for another try.
  void expectRefused(TfrmWtrPplDmg& f, ui::testing::ScriptedUi& ui, const std::string& refusal) {
    const auto bytes = testsupport::folderBytes(dir);
    const auto identities = testsupport::folderIdentities(dir);
    ui.expectValidation(refusal);
    f.bttOKClick();
    const std::vector<ui::Shown> boxes = ui.shown(ui::Kind::Validation);
    EXPECT_EQ(boxes.size(), 1u);
    if (!boxes.empty()) {
      EXPECT_EQ(boxes[0].text, refusal);
    }
    EXPECT_EQ(testsupport::folderDifferences(bytes, testsupport::folderBytes(dir)), std::vector<std::string>{});
    EXPECT_EQ(testsupport::folderIdentities(dir), identities);
    EXPECT_TRUE(f.bttOK->isEnabled());
  }
  // Replaces a layer of the demo (name with its extension) by what `make` writes under `other`, as
  // a layer from another source would stand in its place.
  void replaceLayer(const std::string& name, const std::string& other, const std::function<void()>& make) {
    make();
    const std::string doc = name.substr(0, name.size() - 2) + "dc", otherDoc = other.substr(0, other.size() - 2) + "dc";
    fs::rename(dir / other, dir / name);
    fs::rename(dir / otherDoc, dir / doc);
  }
  static void choose(TfrmWtrPplDmg& f, int row, const char* field) {
    f.rows().cbbTblSlt[std::size_t(row)]->setCurrentText("Demografia");
    f.rows().tableChange(row);
    f.rows().cbbFldSlc[std::size_t(row)]->setCurrentText(field);
  }
  // The growth over the demo's five censuses, ten years apart from 1980: the census list made.
  void fiveCensuses(TfrmWtrPplDmg& f, ui::testing::ScriptedUi& ui) {
    ui.choosePickFile(w + "datosdemograficos.vlx");
    f.btnBrwVlxClick();
    f.CLBInxInc->item(ICP)->setCheckState(Qt::Checked);
    f.speCns[0]->setValue(5);
    f.speCns[1]->setValue(10);
    f.cmbClcMth[2]->setCurrentText("1980");
    f.NmrCns();
  }
  // The worked example of the demo's README: the surface after the localities, the arid zones,
  // the domestic consumption and the water stress, into "dmg".
  void fillWorkedExample(TfrmWtrPplDmg& f, ui::testing::ScriptedUi& ui) {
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
  }
};

TEST_F(DmgDemo, SurfacesAridZonesConsumptionAndStress) {
  ui::testing::ScriptedUi ui;
  TfrmWtrPplDmg f;
  f.show();
  fillWorkedExample(f, ui);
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
  fiveCensuses(f, ui);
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

// The growth over the demo's five censuses with a census held as text, as a spreadsheet keeps it,
// by both rates: municipality 5's census of 2000 written "8599,0" gives every row 8599 gives; "n/d"
// is refused in front of the form, naming the field, the record and the value, before anything is
// written.
TEST_F(DmgDemo, ACensusWrittenAsText) {
  auto census = [&](const db::Value& v) {
    db::Database d = db::open(dir / "datosdemograficos.mdb");
    d.exec("UPDATE \"Demografia\" SET \"P2000\" = ?1 WHERE \"IdMun\" = 5", {v});
  };
  auto everyTable = [&](const std::string& database) {
    std::map<std::string, std::vector<Row>> all;
    for (const std::string& t : tables(database)) all[t] = rows(database, t);
    return all;
  };
  for (const char* rate : {"Geométrica", "Autoajustar"}) {
    SCOPED_TRACE(rate);
    const auto demo = testsupport::folderBytes(dir);
    ui::testing::ScriptedUi ui;
    TfrmWtrPplDmg f;
    f.show();
    fiveCensuses(f, ui);
    f.cmbClcMth[3]->setCurrentText(QString::fromUtf8(rate));
    ASSERT_EQ(f.cmbClcMth[3]->currentText(), QString::fromUtf8(rate));
    for (int k = 0; k < 5; ++k) {
      f.spePplYrs->setValue(1980 + 10 * k);
      choose(f, 0, ("P" + std::to_string(1980 + 10 * k)).c_str());
    }
    f.chbMth[4]->click();
    f.speCns[5]->setValue(2);
    f.speCns[6]->setValue(10);
    f.cmbClcMth[7]->setCurrentText(QString::fromUtf8("Mínimos cuadrados"));
    f.edtSveVlx->setText("numeros");
    f.bttOKClick();
    ASSERT_TRUE(fs::exists(dir / "numeros.vlx"));
    const auto numbers = everyTable("numeros.mdb");
    ASSERT_EQ(numbers.at("CrcDmgAgu").size(), 30u);
    ASSERT_EQ(db::open(dir / "datosdemograficos.mdb", db::Access::ReadOnly)
                  .scalar("SELECT \"P2000\" FROM \"Demografia\" WHERE \"IdMun\" = 5")
                  .number(),
              8599);
    census(db::Value("8599,0"));
    f.edtSveVlx->setText("texto");
    f.bttOKClick();
    ASSERT_TRUE(fs::exists(dir / "texto.vlx"));
    EXPECT_EQ(everyTable("texto.mdb"), numbers);
    census(db::Value("n/d"));
    f.edtSveVlx->setText("nd");
    expectRefused(f, ui,
                  "El campo P2000 de la tabla Demografia (datosdemograficos.mdb) tiene \"n/d\" en el registro IdMun 5, "
                  "que no es un número: el campo debe tener números, con punto o coma decimal, o quedar vacío donde "
                  "no hay dato.");
    f.close();
    restore(demo);
  }
}

// The demo's five censuses written in text fields as a spreadsheet with decimal commas writes them,
// with a point between thousands ("5.434", "869"), by the least-squares projection after
// "Autoajustar": each census field is read by one convention. Beside a value of the field that
// shows the decimal comma (municipality 5's "8.599,0"), "5.434" is 5434 and the run gives every row
// the numbers give; with every value so written ("5.434,0") too; with nothing in a field that says
// which, "5.434" is refused in front of the form naming the field, the record, the value and both
// of its readings, before anything is written.
TEST_F(DmgDemo, CensusesWrittenWithThousandsSeparators) {
  const std::vector<std::string> years{"1980", "1990", "2000", "2010", "2020"};
  auto grouped = [](long long n) {
    std::string digits = std::to_string(n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
      if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
      out += digits[i];
    }
    return out;
  };
  {
    db::Database d = db::open(dir / "datosdemograficos.mdb");
    for (const std::string& y : years) d.exec("ALTER TABLE \"Demografia\" ADD COLUMN \"T" + y + "\" Text(20)");
  }
  // The texts of the censuses: `decimals` gives every value ",0"; `settling` only municipality 5's.
  auto write = [&](bool decimals, bool settling) {
    db::Database d = db::open(dir / "datosdemograficos.mdb");
    auto tx = d.transaction();
    for (const std::string& y : years) {
      std::vector<std::pair<long long, long long>> values;
      db::Cursor c = d.query("SELECT \"IdMun\", \"P" + y + "\" FROM \"Demografia\"");
      while (c.next()) values.emplace_back(c.value(0).integer(), c.value(1).integer());
      for (const auto& [id, n] : values)
        d.exec("UPDATE \"Demografia\" SET \"T" + y + "\" = ?1 WHERE \"IdMun\" = ?2",
               {grouped(n) + (decimals || (settling && id == 5) ? ",0" : ""), id});
    }
    tx.commit();
  };
  auto everyTable = [&](const std::string& database) {
    std::map<std::string, std::vector<Row>> all;
    for (const std::string& t : tables(database)) all[t] = rows(database, t);
    return all;
  };
  write(false, true);
  ui::testing::ScriptedUi ui;
  TfrmWtrPplDmg f;
  f.show();
  fiveCensuses(f, ui);
  ASSERT_EQ(f.cmbClcMth[3]->currentText(), "Autoajustar");
  f.edtCrrCfc[3]->setText("0.99");
  f.chbMth[4]->click();
  f.speCns[5]->setValue(3);
  f.speCns[6]->setValue(10);
  f.cmbClcMth[7]->setCurrentText(QString::fromUtf8("Mínimos cuadrados"));
  auto fields = [&](const char* prefix) {
    for (int k = 0; k < 5; ++k) {
      f.spePplYrs->setValue(1980 + 10 * k);
      choose(f, 0, (prefix + years[std::size_t(k)]).c_str());
    }
  };
  fields("P");
  f.edtSveVlx->setText("numeros");
  f.bttOKClick();
  ASSERT_TRUE(fs::exists(dir / "numeros.vlx"));
  const auto numbers = everyTable("numeros.mdb");
  ASSERT_EQ(numbers.at("CrcDmgAgu").size(), 30u);

  fields("T");
  f.edtSveVlx->setText("miles");
  f.bttOKClick();
  ASSERT_TRUE(fs::exists(dir / "miles.vlx"));
  EXPECT_EQ(everyTable("miles.mdb"), numbers);

  write(true, false);
  f.edtSveVlx->setText("decimales");
  f.bttOKClick();
  ASSERT_TRUE(fs::exists(dir / "decimales.vlx"));
  EXPECT_EQ(everyTable("decimales.mdb"), numbers);

  write(false, false);
  // The first census's first value of four to six digits, in table order.
  db::Database d = db::open(dir / "datosdemograficos.mdb", db::Access::ReadOnly);
  // None of a million or more, whose two points would show the decimal comma.
  ASSERT_LT(*d.scalar("SELECT Max(\"P1980\") FROM \"Demografia\"").number(), 1e6);
  db::Cursor c = d.query("SELECT \"IdMun\", \"P1980\" FROM \"Demografia\" WHERE \"P1980\" BETWEEN 1000 AND 999999 "
                         "ORDER BY rowid LIMIT 1");
  ASSERT_TRUE(c.next());
  const Row first = c.row();
  const long long n = first[1].integer();
  const long long others =
      *d.scalar("SELECT Count(*) FROM \"Demografia\" WHERE \"P1980\" BETWEEN 1000 AND 999999").number() - 1;
  ASSERT_GT(others, 1);
  const std::string text = grouped(n);
  f.edtSveVlx->setText("ambiguo");
  expectRefused(f, ui,
                "El campo T1980 de la tabla Demografia (datosdemograficos.mdb) tiene \"" + text +
                    "\" en el registro IdMun " + first[0].toText() + ", que puede ser " + std::to_string(n) +
                    " con separador de miles o " + base::formatFixed(double(n) / 1000, 3) +
                    " con punto decimal, y ningún otro valor del campo dice cuál: escriba el número sin separador de "
                    "miles (" + std::to_string(n) + ") o con cuatro decimales (" + text + "0). Otros " +
                    std::to_string(others) + " registros están en el mismo caso.");
}

// Municipalities 5 and 6 relabelled, in the vector and in the Demografia table. Every road that
// burns the entities into their identifier raster refuses identifiers a 4-byte real cell does not
// keep as themselves (beyond 16777216, or not whole), in front of the form and before anything is
// written; up to 16777216 the relabelled municipalities get the values they had as 5 and 6.
TEST_F(DmgDemo, RelabelledMunicipalities) {
  enum class Road { Consumption, Distribution, WorkedExample };
  const std::string vector = w + "municipios.vct";
  const std::string beyond =
      ", más allá de 16777216 en valor absoluto: una celda de la imagen en la que se marcan las entidades (un "
      "número real de 4 bytes) no guarda exactamente los números enteros mayores, así que ";
  const std::string remedy = "en valor absoluto, en el vector y en el campo de liga IdMun de sus tablas.";
  const std::string past16777216 = "La entidad de " + vector + " tiene el identificador 16777217" + beyond +
                                   "la entidad no quedaría marcada con su identificador. Dé a las entidades "
                                   "identificadores de hasta 16777216 " + remedy;
  const struct {
    double five, six;
    Road road;
    std::string refusal;  // "" when the run is made
  } cases[] = {
      {16777216, 16777217, Road::Consumption, past16777216},
      {16777216, 16777217, Road::Distribution, past16777216},
      {16777216, 16777217, Road::WorkedExample, past16777216},
      // Locality codes of nine digits.
      {150570001, 150570003, Road::WorkedExample,
       "Las entidades de " + vector + " tienen los identificadores 150570001 y 150570003" + beyond +
           "las entidades no quedarían marcadas con sus identificadores. Dé a las entidades identificadores de "
           "hasta 16777216 " + remedy},
      // A cell keeps 5.0000001 as 5: municipality 6 would be read back as municipality 5.
      {5, 5.0000001, Road::Consumption,
       "La entidad de " + vector + " tiene el identificador 5.0000001, que no es un número entero: las "
           "entidades se leen de sus celdas por su identificador entero. Dé a las entidades identificadores "
           "enteros, en el vector y en el campo de liga IdMun de sus tablas."},
      // 0 is the background of the identifier raster: municipality 5 would have no cell.
      {0, 6, Road::Consumption,
       "Una entidad de " + vector + " tiene el identificador 0, el del fondo de la imagen en la que se marcan "
           "las entidades: sus celdas se tomarían por celdas sin entidad y la entidad quedaría fuera de los "
           "resultados. Dé a la entidad un identificador distinto de 0, en el vector y en el campo de liga IdMun "
           "de sus tablas."},
      {16777214, 16777215, Road::Consumption, ""},
      {16777214, 16777215, Road::Distribution, ""},
      {16777214, 16777215, Road::WorkedExample, ""},
  };
  // The demo folder as written, with municipalities 5 and 6 relabelled.
  const auto demoFiles = testsupport::folderBytes(dir);
  auto relabel = [&](double five, double six) {
    restore(demoFiles);
    gis::Vector v = gis::readVector(dir / "municipios.vct");
    for (gis::Feature& feature : v.features) feature.id = feature.id == 5 ? five : feature.id == 6 ? six : feature.id;
    gis::writeVector(dir / "municipios.vct", v.doc.objectType, v.features, v.doc, {v.doc.title, v.doc.valueUnits});
    db::Database d = db::open(dir / "datosdemograficos.mdb");
    d.exec("UPDATE \"Demografia\" SET \"IdMun\" = CASE \"IdMun\" WHEN 5 THEN ?1 WHEN 6 THEN ?2 ELSE \"IdMun\" END",
           {five, six});
  };
  auto fill = [&](TfrmWtrPplDmg& f, ui::testing::ScriptedUi& ui, Road road) {
    if (road == Road::WorkedExample) return fillWorkedExample(f, ui);
    ui.choosePickFile(w + "datosdemograficos.vlx");
    f.btnBrwVlxClick();
    if (road == Road::Consumption) {
      f.CLBInxInc->item(ICDEA)->setCheckState(Qt::Checked);
      f.cmbClcMth[0]->setCurrentText("temperatura");
      choose(f, 0, "PobPopular");
      choose(f, 1, "PobMedia");
      choose(f, 2, "PobResidencial");
    } else {
      f.CLBInxInc->item(IDP)->setCheckState(Qt::Checked);
      ASSERT_EQ(f.cmbClcMth[0]->currentText(), "Densidad uniforme");
      f.btnRfrPrmClick();
      ASSERT_TRUE(f.frameDialog());
      f.frameDialog()->btnOkRstClick();
      choose(f, 0, "Poblacion");
    }
    f.edtSveVlx->setText("dmg");
  };
  // The rows of the results by municipality, 5 and 6 under their old numbers.
  using Results = std::map<double, Row>;
  auto results = [&](double five, double six) {
    Results out;
    for (const char* table : {"CrcDmgAgu", "Anexo"})
      for (Row r : rows("dmg.mdb", table)) {
        double id = *r[0].number();
        id = id == five ? 5 : id == six ? 6 : id;
        r.erase(r.begin());
        Row& row = out[id];
        row.insert(row.end(), r.begin(), r.end());
      }
    return out;
  };
  std::map<Road, Results> demo;  // each road on the demo's own numbers
  for (const auto& c : cases) {
    SCOPED_TRACE(base::formatGeneral(c.six) + " road " + std::to_string(int(c.road)));
    if (c.refusal.empty() && !demo.count(c.road)) {
      relabel(5, 6);
      ui::testing::ScriptedUi ui;
      TfrmWtrPplDmg f;
      f.show();
      fill(f, ui, c.road);
      f.bttOKClick();
      ASSERT_TRUE(fs::exists(dir / "dmg.vlx"));
      demo[c.road] = results(5, 6);
      ASSERT_EQ(demo[c.road].size(), 30u);
    }
    relabel(c.five, c.six);
    ui::testing::ScriptedUi ui;
    TfrmWtrPplDmg f;
    f.show();
    fill(f, ui, c.road);
    if (c.refusal.empty()) {
      f.bttOKClick();
      ASSERT_TRUE(fs::exists(dir / "dmg.vlx"));
      const Results got = results(c.five, c.six);
      ASSERT_EQ(got.size(), 30u);
      for (const auto& [id, row] : demo[c.road]) {
        ASSERT_TRUE(got.count(id)) << id;
        ASSERT_EQ(got.at(id).size(), row.size()) << id;
        for (std::size_t k = 0; k < row.size(); ++k)
          EXPECT_EQ(got.at(id)[k].toText(), row[k].toText()) << "municipality " << id << " column " << k;
      }
      continue;
    }
    expectRefused(f, ui, c.refusal);
  }
}

// Layers from other sources beside the demo's: the municipalities or the localities projected to
// latitude and longitude by the engine's Project, the precipitation cut to 280 x 230 cells by
// Window, the frame of the population surface taken from a raster in another system than the
// municipalities. The run would burn the entities or the localities onto a grid of another system,
// or combine the climate rasters cell by cell: each is refused in front of the form, in Spanish,
// naming the user's files, with the folder as it was.
TEST_F(DmgDemo, LayersThatDoNotAgree) {
  enum class Road { WorkedExample, Consumption, DistributionOnTemperatureFrame };
  gis::Engine& e = gis::Engine::instance();
  auto toLatLong = [&](const std::string& name) {
    replaceLayer(name + ".vct", "geo.vct",
                 [&] { e.runModule("Project", {"2", w + name + ".vct", "utm-14n", w + "geo.vct", "latlong"}); });
  };
  const std::string project = "Use capas de un mismo sistema de referencia: proyecte ";
  const std::string entities = "El vector de las entidades " + w +
                               "municipios.vct está en el sistema de referencia \"latlong\" y ";
  const std::string notMarked = " en \"utm-14n\": las entidades no se pueden marcar en sus celdas. ";
  const struct {
    const char* name;
    Road road;
    std::function<void()> alter;
    std::string refusal;
  } cases[] = {
      {"municipalities in degrees, arid zones", Road::WorkedExample, [&] { toLatLong("municipios"); },
       entities + "la imagen de temperatura " + w + "temperatura.rst" + notMarked + project +
           "municipios.vct al sistema \"utm-14n\" con el módulo Project, o elija una capa en ese sistema."},
      {"municipalities in degrees, consumption", Road::Consumption, [&] { toLatLong("municipios"); },
       entities + "la imagen de temperatura " + w + "temperatura.rst" + notMarked + project +
           "municipios.vct al sistema \"utm-14n\" con el módulo Project, o elija una capa en ese sistema."},
      {"municipalities in degrees, frame of the temperature", Road::DistributionOnTemperatureFrame,
       [&] { toLatLong("municipios"); },
       entities + "el marco de \"Definir parámetros de referencia\"" + notMarked +
           "Elija en \"Definir parámetros de referencia\" una imagen de referencia en el sistema del vector, o "
           "ninguna."},
      {"localities in degrees", Road::WorkedExample, [&] { toLatLong("localidades"); },
       "El vector de las localidades " + w + "localidades.vct está en el sistema de referencia \"latlong\" y la "
           "imagen de temperatura " + w + "temperatura.rst en \"utm-14n\": la población de las localidades no se "
           "puede repartir en sus celdas. " + project +
           "localidades.vct al sistema \"utm-14n\" con el módulo Project, o elija una capa en ese sistema."},
      {"precipitation cut to 280 x 230", Road::WorkedExample,
       [&] {
         replaceLayer("precipitacion.rst", "cut.rst", [&] {
           e.runModule("Window",
                       {w + "precipitacion.rst", w + "cut.rst", "2", "541000", "2154000", "569000", "2131000", "0"});
         });
       },
       "Las rejillas de la imagen de temperatura " + w + "temperatura.rst (300x250 [540000 570000 2130000 2155000]) "
           "y de la imagen de precipitación " + w + "precipitacion.rst (280x230 [541000 569000 2131000 2154000]) no "
           "coinciden: el cálculo combina sus celdas una a una. Use rasters de una misma rejilla: las mismas "
           "columnas y filas, y los mismos límites."},
  };
  const auto demoFiles = testsupport::folderBytes(dir);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restore(demoFiles);
    c.alter();
    ui::testing::ScriptedUi ui;
    TfrmWtrPplDmg f;
    f.show();
    if (c.road == Road::WorkedExample) {
      fillWorkedExample(f, ui);
    } else {
      ui.choosePickFile(w + "datosdemograficos.vlx");
      f.btnBrwVlxClick();
      if (c.road == Road::Consumption) {
        f.CLBInxInc->item(ICDEA)->setCheckState(Qt::Checked);
        f.cmbClcMth[0]->setCurrentText("temperatura");
        choose(f, 0, "PobPopular");
        choose(f, 1, "PobMedia");
        choose(f, 2, "PobResidencial");
      } else {
        f.CLBInxInc->item(IDP)->setCheckState(Qt::Checked);
        f.btnRfrPrmClick();
        ASSERT_TRUE(f.frameDialog());
        f.frameDialog()->chbRst->click();
        ui.choosePickFile(w + "temperatura.rst").expectMessage("Warning : Ref. system different from the original vector");
        f.frameDialog()->btnRstClick();
        f.frameDialog()->btnOkRstClick();
        choose(f, 0, "Poblacion");
      }
      f.edtSveVlx->setText("dmg");
    }
    expectRefused(f, ui, c.refusal);
  }
}

// The localities the row names are the collection its picker read: a name typed over it, one not
// found, or an emptied row is refused before anything is written.
TEST_F(DmgDemo, TheLocalitiesAreTheCollectionTheRowNames) {
  const struct {
    const char* typed;
    const char* refusal;
  } rows[] = {
      {"datosdemograficos", "La colección \"datosdemograficos\" no se ha leído (la leída es "},
      {"nada.vlx", "No se encontró la colección \"nada.vlx\": escriba el nombre de un archivo de liga vectorial (.vlx) "
                   "que exista, o elíjalo con el botón \"...\" de su fila."},
      {"", "Falta la colección de localidades, su tabla o su campo de población."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    ui::testing::ScriptedUi ui;
    TfrmWtrPplDmg f;
    f.show();
    fillWorkedExample(f, ui);
    f.cmbClcMth[1]->setCurrentText(row.typed);
    const auto bytes = testsupport::folderBytes(dir);
    const auto ids = testsupport::folderIdentities(dir);
    ui.expectValidation(row.refusal);
    f.bttOKClick();
    EXPECT_EQ(ui.verify(), "");
    EXPECT_TRUE(testsupport::folderDifferences(bytes, testsupport::folderBytes(dir)).empty());
    EXPECT_EQ(testsupport::folderIdentities(dir), ids);
  }
}

}  // namespace
}  // namespace wptest
