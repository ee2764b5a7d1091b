// mainstream: the main stream of a station's watershed on synthetic valleys, its measures against
// the geometry, and the collection it writes.
#include <gtest/gtest.h>

#include <QLayout>
#include <QPushButton>

#include <cmath>

#include "fixture.hpp"
#include "platform/db/database.hpp"
#include "platform/db/ddl.hpp"
#include "platform/gis/vector.hpp"
#include "terrain/rvr_command.hpp"

namespace {

namespace fs = std::filesystem;

class MainStream : public terraintest::WorkFolder {
 protected:
  // 40 x 60 cells of 25 m. The channel runs down column 20 from row 5 past the station in row 56
  // (straight), or, when bent, west along row 5 from column 35 to column 20 first. The land
  // rises 3 m a cell away from the channel and 1 m a cell upstream along it. With a threshold of
  // 100 cells the stream starts in row 6 (the rows drain 40 cells each into the channel).
  void valley(bool bent) {
    f.cols = 40;
    f.rows = 60;
    f.minX = 500000;
    f.maxX = 501000;
    f.minY = 4000000;
    f.maxY = 4001500;
    f.refSystem = "utm-14n";
    f.refUnits = "m";
    raster("alt", f, [bent](int c, int r) {
      // The bent branch: rows 0 to 8 east of column 20 drain to row 5, which falls west.
      if (bent && c > 20 && r <= 8) {
        const double off = std::abs(r - 5) + std::max(0, c - 35), along = 50 + (c - 20);
        if (r < 5 || off < c - 20) return float(500 + along + 3 * off);
      }
      // Above the channel's head the land falls north, off the model.
      if (r < 5) return float(600 - 2 * (5 - r) + 3 * std::abs(c - 20));
      // The channel down column 20, 1 m a cell; the sides 3 m a cell.
      return float(500 + (55 - r) + 3 * std::abs(c - 20));
    });
    gis::VectorDoc doc;
    doc.refSystem = f.refSystem;
    gis::writeVector(dir / "estacion.vct", gis::ObjectType::Point, {{7, {{{f.centreX(20), f.centreY(56)}}}}}, doc);
  }

  terrain::MainStreamRequest request(const std::string& name) const {
    terrain::MainStreamRequest r;
    r.workingFolder = w;
    r.dem = w + "alt.rst";
    r.station = w + "estacion.vct";
    r.threshold = "100";
    r.name = name;
    return r;
  }

  static double lengthOf(const gis::Feature& line) {
    double L = 0;
    const auto& p = line.parts.at(0);
    for (std::size_t i = 1; i < p.size(); ++i) L += std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
    return L;
  }

  gis::Frame f;
};

TEST_F(MainStream, StraightAndBentStreams) {
  for (bool bent : {false, true}) {
    valley(bent);
    const std::string N = bent ? "curva" : "recta";
    const terrain::MainStreamResult res = terrain::traceMainStream(request(N));
    const gis::Vector line = gis::readVector(dir / (N + ".vct"));
    ASSERT_EQ(line.features.size(), 1u) << N;
    const double L = lengthOf(line.features[0]);
    ASSERT_TRUE(res.row.le) << N;
    EXPECT_NEAR(*res.row.le, L / 1000, 0.0051) << N;  // the profile runs along the line
    EXPECT_EQ(res.row.clvCnc, 1) << N;                 // a point station without a watershed
    EXPECT_DOUBLE_EQ(res.row.altMin, 499) << N;
    ASSERT_TRUE(res.row.sh) << N;
    if (!bent) {
      EXPECT_NEAR(L, 50 * 25, 1e-6);
      EXPECT_DOUBLE_EQ(res.row.ld, 1.25);
      EXPECT_DOUBLE_EQ(*res.row.sh, 2);
      EXPECT_DOUBLE_EQ(res.row.altMax, 549);
    } else {
      EXPECT_GT(L, 60 * 25);
      EXPECT_LT(*res.row.sh, 1.9);
    }
    // The row, read back from the database of the collection.
    db::Database d = db::open(dir / (N + ".mdb"), db::Access::ReadOnly);
    db::Cursor c = d.query("SELECT ClvCnc, AltMax_m, AltMin_m, Le_km, Ld_km, Sh FROM " + db::quoteId(N));
    ASSERT_TRUE(c.next());
    const auto row = c.row();
    EXPECT_EQ(row[0].number(), 1);
    EXPECT_EQ(row[3].number(), res.row.le);
    EXPECT_EQ(row[5].number(), res.row.sh);
    EXPECT_FALSE(c.next());
    EXPECT_TRUE(fs::exists(dir / (N + ".vlx")));
  }
}

TEST_F(MainStream, WatershedGivesTheStationIdAndTablesAreReplacedWhateverTheirCase) {
  valley(false);
  raster("cuenca", f, [](int, int) { return 1.f; });
  {
    db::Database d = db::create(dir / "RIO.mdb");
    db::createTable(d, "rio", {{"x", "Integer"}});
    db::createTable(d, "otra", {{"x", "Integer"}});
  }
  terrain::MainStreamRequest r = request("RIO");
  r.useWatershed = true;
  r.watershed = w + "cuenca.rst";
  r.watershedVector = false;
  const terrain::MainStreamResult res = terrain::traceMainStream(r);
  EXPECT_EQ(res.row.clvCnc, 7);
  db::Database d = db::open(dir / "RIO.mdb", db::Access::ReadOnly);
  const auto tables = d.tables();
  EXPECT_EQ(tables, (std::vector<std::string>{"otra", "RIO"}));
}

TEST_F(MainStream, RefusalsAndAThresholdThatLeavesNoStream) {
  valley(false);
  const struct {
    const char* threshold;
    const char* name;
    const char* message;
  } refused[] = {{"0", "rio", "Valor del umbral para corrientes : número positivo."},
                 {"-5", "rio", "Valor del umbral para corrientes : número positivo."},
                 {"muchos", "rio", "Valor del umbral para corrientes : número positivo."},
                 {"1,700", "rio",
                  "Valor del umbral para corrientes \"1,700\" puede ser 1700 con separador de miles o 1.700 con coma "
                  "decimal: escriba el número sin separador de miles (1700) o con cuatro decimales (1,7000)."},
                 {"20", "sub/rio", "sin carpeta"},
                 {"20", "", "Llenar todos los campos en blanco."}};
  for (const auto& c : refused) {
    terrain::MainStreamRequest r = request(c.name);
    r.threshold = c.threshold;
    EXPECT_NE(terrain::mainStreamProblem(r).find(c.message), std::string::npos) << c.threshold << " " << c.name;
    EXPECT_THROW(terrain::traceMainStream(r), std::runtime_error);
  }
  EXPECT_FALSE(fs::exists(dir / "rio.mdb"));

  const terrain::MainStreamResult res = terrain::traceMainStream([&] {
    terrain::MainStreamRequest r = request("nada");
    r.threshold = "100000";
    return r;
  }());
  EXPECT_FALSE(res.row.sh);
  if (!res.row.le) {
    ASSERT_FALSE(res.warnings.empty());
    EXPECT_EQ(res.warnings[0], "No se pudo medir la longitud de la corriente principal.");
  }
  db::Database d = db::open(dir / "nada.mdb", db::Access::ReadOnly);
  EXPECT_TRUE(d.scalar("SELECT Sh FROM nada").isNull());
}

}  // namespace

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "platform/base/testing/folders.hpp"
#include "platform/ui/testing.hpp"
#include "platform/ui/testing/screen_fit.hpp"
#include "terrain/RvrPrc.hpp"

namespace {

TEST_F(MainStream, FormAsksBeforeReusingADatabaseAndRuns) {
  valley(false);
  ui::testing::ScriptedUi ui;
  auto* form = new terrain::TFrmRvrPrc;
  EXPECT_EQ(form->windowTitle(), "Corriente Principal");
  EXPECT_EQ(form->edtUmb->text(), "250");
  EXPECT_TRUE(form->edtWsh->isHidden());
  ui::testing::expectFitsSmallScreen(*form, "TFrmRvrPrc");
  terraintest::screenshot(form, "TFrmRvrPrc");
  // A fixed client area of 228 x 294 without a maximise box, holding every control whole, the
  // watershed row included.
  form->show();
  EXPECT_EQ(form->size(), QSize(228, 294));
  EXPECT_EQ(form->minimumSize(), form->maximumSize());
  EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_LE(form->layout()->minimumSize().width(), 228);
  EXPECT_LE(form->layout()->minimumSize().height(), 294);
  for (QWidget* w : {static_cast<QWidget*>(form->btnOk), static_cast<QWidget*>(form->btnHlp),
                     static_cast<QWidget*>(form->btnRvr), static_cast<QWidget*>(form->btnEHdRst)})
    EXPECT_TRUE(form->rect().contains(QRect(w->mapTo(form, QPoint(0, 0)), w->size()))) << w->metaObject()->className();

  ui.expectValidation("Llenar todos los campos en blanco.");
  form->btnOkClick();
  ui.choosePickFile(w + "alt.rst");
  form->btnAltClick();
  ui.choosePickFile(w + "estacion.vct");
  form->btnEHdVctClick();
  EXPECT_EQ(form->edtEHd->text(), "estacion");
  form->edtUmb->setText("100");
  form->edtRvr->setText("rio");
  form->cbxWsh->click();
  EXPECT_FALSE(form->edtWsh->isHidden());
  ui.expectValidation("Llenar todos los campos en blanco.");
  form->btnOkClick();
  form->cbxWsh->click();

  // An existing database: "No" leaves it as it was; "Yes" keeps its other tables.
  {
    db::Database d = db::create(dir / "rio.mdb");
    db::createTable(d, "otra", {{"x", "Integer"}});
  }
  ui.answerQuestion(ui::Answer::No, "Output file DataBase exists. Overwrite?");
  form->btnOkClick();
  EXPECT_FALSE(fs::exists(dir / "rio.vct"));
  ui.answerQuestion(ui::Answer::Yes, "Output file DataBase exists. Overwrite?");
  form->btnOkClick();
  EXPECT_TRUE(fs::exists(dir / "rio.vct"));
  EXPECT_TRUE(fs::exists(dir / "rio.vlx"));
  db::Database d = db::open(dir / "rio.mdb", db::Access::ReadOnly);
  EXPECT_EQ(d.tables(), (std::vector<std::string>{"otra", "rio"}));
  EXPECT_EQ(d.scalar("SELECT Sh FROM rio").number(), 2);
  for (const std::string& name : files()) EXPECT_FALSE(name.starts_with("~$~")) << name;
  EXPECT_EQ(ui.verify(), "");
  delete form;
}

// The stream's lengths are the model's coordinates taken as metres, written in kilometres: a model
// documented in latitude and longitude (whatever units it names), in kilometres or in feet is
// refused before anything is written, naming the file, its system and units, and saying to
// project it.
TEST_F(MainStream, AModelWhoseCoordinatesAreNotMetresIsRefusedFirst) {
  valley(false);
  gis::Engine& e = gis::Engine::instance();
  const std::string project = ": la longitud de la corriente principal se mide en metros. Proyecte alt.rst a un "
                              "sistema de referencia en metros con el módulo Project, o elija una capa en un sistema así.";
  const std::string model = "El modelo numérico de altitud " + w + "alt.rst está en el sistema de referencia ";
  const struct {
    const char* system;
    const char* units;
    std::string refusal;
  } rows[] = {
      {"latlong", "m", model + "\"latlong\", en unidades \"m\", que no dan distancias ni áreas sobre el terreno" + project},
      {"latlong", "deg",
       model + "\"latlong\", en unidades \"deg\", que no dan distancias ni áreas sobre el terreno" + project},
      {"utm-14n", "km", model + "\"utm-14n\", en unidades \"km\", y el cálculo toma sus coordenadas como metros" + project},
      {"utm-14n", "ft", model + "\"utm-14n\", en unidades \"ft\", y el cálculo toma sus coordenadas como metros" + project},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.system) + " " + row.units);
    e.WriteDocField(w + "alt.rdc", 6, row.system);
    e.WriteDocField(w + "alt.rdc", 7, row.units);
    const auto bytes = testsupport::folderBytes(dir);
    const auto identities = testsupport::folderIdentities(dir);
    EXPECT_EQ(terrain::mainStreamProblem(request("rio")), row.refusal);
    try {
      terrain::traceMainStream(request("rio"));
      ADD_FAILURE() << "ran";
    } catch (const std::runtime_error& x) {
      EXPECT_EQ(std::string(x.what()), row.refusal);
    }
    EXPECT_EQ(testsupport::folderDifferences(bytes, testsupport::folderBytes(dir)), std::vector<std::string>{});
    EXPECT_EQ(testsupport::folderIdentities(dir), identities);
  }
}

// A station in another reference system, or off the model, is refused before the question about
// the existing database, and the folder stays as it was.
TEST_F(MainStream, FormRefusesLayersThatDisagreeBeforeItsQuestion) {
  valley(false);
  gis::VectorDoc doc;
  doc.refSystem = "latlong";
  doc.refUnits = "deg";
  gis::writeVector(dir / "grados.vct", gis::ObjectType::Point, {{1, {{{-99.0, 36.1}}}}}, doc);
  doc.refSystem = f.refSystem;
  doc.refUnits = "m";
  gis::writeVector(dir / "lejos.vct", gis::ObjectType::Point, {{1, {{{f.maxX + 30000, f.centreY(56)}}}}}, doc);
  {
    db::Database d = db::create(dir / "rio.mdb");
    db::createTable(d, "otra", {{"x", "Integer"}});
  }
  const struct {
    const char* station;
    const char* says;
  } rows[] = {{"grados.vct", " está en el sistema de referencia \"latlong\""},
               {"lejos.vct", " (531000, 4000087.5) queda fuera del modelo numérico de altitud"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.station);
    ui::testing::ScriptedUi ui;
    auto* form = new terrain::TFrmRvrPrc;
    ui.choosePickFile(w + "alt.rst");
    form->btnAltClick();
    ui.choosePickFile(w + row.station);
    form->btnEHdVctClick();
    form->edtRvr->setText("rio");
    const auto bytes = testsupport::folderBytes(dir);
    const auto identities = testsupport::folderIdentities(dir);
    ui.expectValidation(w + row.station + row.says);
    form->btnOkClick();
    EXPECT_EQ(ui.verify(), "");
    EXPECT_EQ(testsupport::folderDifferences(bytes, testsupport::folderBytes(dir)), std::vector<std::string>{});
    EXPECT_EQ(testsupport::folderIdentities(dir), identities);
    delete form;
  }
}

}  // namespace
