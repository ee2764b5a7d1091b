// The build of the table-to-points form that hydrocycle carries, driven as a user drives it: an
// Access database picked, degrees with the default hemispheres, the table copied into the output
// database with LngDcm/LttDcm, and a rectangle taken from a raster through Reclass and Polyvec.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "fixture.hpp"
#include "platform/base/files.hpp"
#include "platform/db/database.hpp"
#include "platform/gis/raster.hpp"
#include "platform/ui/testing.hpp"
#include "tabletools/CnvTblVlx.hpp"

namespace {

using tabletools::Build;
using tabletools::TfrmCnvTblVlx;
using tabletools_test::fixtures;
using tabletools_test::readByGdal;

// The results a form hands back to its caller.
struct Results {
  std::vector<std::string> names;
  explicit Results(TfrmCnvTblVlx* f) {
    QObject::connect(f, &TfrmCnvTblVlx::resultReady, [this](const QString& v) { names.push_back(v.toStdString()); });
  }
};

class HydrocycleBuild : public tabletools_test::WorkFolder {
 protected:
  // A suite database (SQLite ".mdb") with one table of stations.
  std::string stations(const char* rows) {
    const std::string file = data() + "estaciones.mdb";
    db::Database d = db::create(file);
    d.exec("CREATE TABLE \"Estaciones\" (\"Clave\" INTEGER, \"Nombre\" TEXT, \"GLon\" DOUBLE, \"MLon\" DOUBLE, "
           "\"GLat\" DOUBLE)");
    d.exec(std::string("INSERT INTO \"Estaciones\" VALUES ") + rows);
    d.exec("CREATE TABLE \"Otra\" (\"a\" INTEGER)");
    return file;
  }
};

TEST_F(HydrocycleBuild, StartsAsTheOlderBuild) {
  TfrmCnvTblVlx f(nullptr, Build::Hydrocycle);
  EXPECT_EQ(f.windowTitle().toStdString(), "Conversión de una tabla en un vector de puntos");
  EXPECT_EQ(f.pos(), QPoint(0, 78));
  EXPECT_EQ(f.callerBlanks(), 0);
  EXPECT_EQ(f.edtInpRfS->text().toStdString(), "latlong.ref");
  EXPECT_EQ(f.edtOutRfS->text().toStdString(), "latlong.ref");
  EXPECT_EQ(f.X.chb1->text().toStdString(), "dec. o X");
  EXPECT_EQ(f.Y.chb1->text().toStdString(), "dec. o Y");
  for (const TfrmCnvTblVlx::Axis* a : {&f.X, &f.Y}) {
    EXPECT_FALSE(a->chb1->isChecked());  // degrees
    EXPECT_TRUE(a->chb2->isEnabled());
    EXPECT_FALSE(a->chb3->isEnabled());
    EXPECT_FALSE(a->chb4->isVisibleTo(&f));
    EXPECT_FALSE(a->btnFldSpr->isVisibleTo(&f));
    EXPECT_TRUE(a->chbPos->isVisibleTo(&f) && a->chbNeg->isVisibleTo(&f));
  }
  EXPECT_TRUE(f.X.chbNeg->isChecked() && !f.X.chbPos->isChecked());  // "Oeste"
  EXPECT_TRUE(f.Y.chbPos->isChecked() && !f.Y.chbNeg->isChecked());  // "Norte"
  // "dec." checked: minutes and seconds go; unchecked again: minutes come back, hemispheres stay.
  f.X.chb2->setChecked(true);
  f.X.chb3->setChecked(true);
  f.X.chb1->setChecked(true);
  EXPECT_FALSE(f.X.chb2->isChecked() || f.X.chb2->isEnabled() || f.X.chb3->isChecked() || f.X.chb3->isEnabled());
  EXPECT_TRUE(f.X.chbNeg->isVisibleTo(&f));
  f.X.chb1->setChecked(false);
  EXPECT_TRUE(f.X.chb2->isEnabled());
  EXPECT_FALSE(f.X.chb3->isEnabled());
  // The output name keeps what is typed; ".vlx" is added when running.
  f.edtOutVlx->setText("puntos.vlx");
  EXPECT_EQ(f.edtOutVlx->text().toStdString(), "puntos.vlx");
  EXPECT_EQ(f.request().outputName, "puntos");
  // Two rectangle buttons, shown with the rectangle.
  ASSERT_NE(f.btnExtRst, nullptr);
  EXPECT_EQ(f.btnExt->text().toStdString(), ".vct");
  EXPECT_EQ(f.btnExtRst->text().toStdString(), ".rst");
  f.chbExt->setChecked(true);
  f.chbExtClick();
  EXPECT_TRUE(f.btnExt->isVisibleTo(&f) && f.btnExtRst->isVisibleTo(&f));
  f.setWindowTitle(f.windowTitle() + "  ");
  EXPECT_EQ(f.callerBlanks(), 2);
}

TEST_F(HydrocycleBuild, RealAccessFilesOnlyAreOffered) {
  auto nwind = fixtures() / "access" / "nwind.mdb";
  if (!std::filesystem::exists(nwind)) GTEST_SKIP() << "fixtures missing";
  std::ofstream(data() + "est.csv") << "K,X,Y\n1,-99,19\n";
  ui::testing::ScriptedUi ui;
  TfrmCnvTblVlx f(nullptr, Build::Hydrocycle);
  ASSERT_TRUE(f.openInput(nwind.string()));
  EXPECT_EQ(f.edtInpDBs->text().toStdString(), "nwind.mdb");
  EXPECT_EQ(f.cmbInpTbl->findText("Orders") >= 0, true);
  EXPECT_EQ(f.cmbInpTbl->currentIndex(), 0);
  f.cmbInpTbl->setCurrentText("Categories");
  f.cmbInpTblChange();
  EXPECT_EQ(f.cmbLnk->currentText().toStdString(), "CategoryID");
  // Anything but an Access database is refused and the form keeps its table.
  ui.expectValidation(".mdb");
  EXPECT_FALSE(f.openInput(data() + "est.csv"));
  EXPECT_EQ(f.edtInpDBs->text().toStdString(), "nwind.mdb");
}

TEST_F(HydrocycleBuild, DegreesFromAnAccessDatabaseIntoLngDcmAndLttDcm) {
  const std::string mdb = stations(
      "(1, 'Tres Ríos', 99, 30, 19.2549), (2, 'B', 98, 15, 18.5), (3, 'C', NULL, 10, 19), "
      "(4, 'D', 97.1234, NULL, 20.004)");
  ui::testing::ScriptedUi ui;
  TfrmCnvTblVlx f(nullptr, Build::Hydrocycle);
  Results result(&f);
  f.show();
  ui.choosePickFile(mdb);
  f.btnInpDBsClick();
  ASSERT_EQ(ui.shown(ui::Kind::PickFile).size(), 1u);
  EXPECT_EQ(ui.shown(ui::Kind::PickFile)[0].caption, "24");
  EXPECT_EQ(ui.shown(ui::Kind::PickFile)[0].text, "*.mdb");
  EXPECT_EQ(f.edtInpDBs->text().toStdString(), "estaciones.mdb");
  EXPECT_EQ(f.cmbInpTbl->count(), 2);
  EXPECT_EQ(f.cmbInpTbl->currentText().toStdString(), "Estaciones");
  // The link list is the table's fields, the first selected; there are no fresh numbers.
  EXPECT_EQ(f.cmbLnk->currentText().toStdString(), "Clave");
  EXPECT_EQ(f.cmbLnk->findText(QString::fromUtf8("Autonumérica")), -1);

  f.X.cmb1->setCurrentText("GLon");
  f.X.chb2->setChecked(true);
  f.X.cmb2->setCurrentText("MLon");
  f.Y.cmb1->setCurrentText("GLat");
  f.edtOutVlx->setText("ptos");
  ASSERT_TRUE(f.btnYes->isEnabled());
  // Latitude degrees alone are rounded to 2 decimals while 19.2549 holds 4: asked first.
  ui.answerQuestion(ui::Answer::Yes, "la fila 1 (Clave 1) pasaría de 19.2549 a 19.25");
  ui.expectMessage("1 registro sin X o sin Y no dio punto; la colección ptos tiene 3 puntos.");  // row 3
  ASSERT_TRUE(f.btnYesClick());
  EXPECT_EQ(f.edtOutVlx->text().toStdString(), "ptos.vlx");
  EXPECT_EQ(result.names, std::vector<std::string>{"ptos.vct"});
  EXPECT_TRUE(f.isVisible());  // opened by the main form (no blanks): the form stays

  // The whole table, in its own order, with the two coordinate fields added at the end. West by
  // default: degrees and minutes to 4 decimals; latitude degrees alone rounded to 2 decimals; an
  // empty minutes cell counts as 0; a row without degrees is dropped.
  db::Database out = db::open(W() + "ptos.mdb");
  std::vector<std::string> names;
  for (const auto& c : out.columns("ptos")) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Clave", "Nombre", "GLon", "MLon", "GLat", "LngDcm", "LttDcm"}));
  struct Row {
    long long id;
    double x, y;
  };
  const std::vector<Row> expected = {{1, -99.5, 19.25}, {2, -98.25, 18.5}, {4, -97.1234, 20.0}};
  EXPECT_EQ(out.rowCount("ptos"), 3);
  for (const Row& r : expected) {
    auto q = "SELECT \"LngDcm\", \"LttDcm\" FROM \"ptos\" WHERE \"Clave\" = " + std::to_string(r.id);
    db::Cursor c = out.query(q);
    ASSERT_TRUE(c.next()) << r.id;
    EXPECT_NEAR(*c.value(0).number(), r.x, 1e-9) << r.id;
    EXPECT_NEAR(*c.value(1).number(), r.y, 1e-9) << r.id;
  }
  EXPECT_EQ(out.scalar("SELECT \"Nombre\" FROM \"ptos\" WHERE \"Clave\" = 1").toText(), "Tres Ríos");

  auto vlx = base::readTextLines(W() + "ptos.vlx");
  ASSERT_EQ(vlx.size(), 5u);
  EXPECT_EQ(vlx[0], "vector file : ptos");
  EXPECT_EQ(vlx[4], "link field  : Clave");
  auto pts = readByGdal(W() + "ptos.vct");
  ASSERT_EQ(pts.size(), expected.size());
  for (std::size_t i = 0; i < pts.size(); ++i) {
    EXPECT_NEAR(pts[i].x, expected[i].x, 1e-6) << i;
    EXPECT_NEAR(pts[i].y, expected[i].y, 1e-6) << i;
    EXPECT_EQ(pts[i].id, expected[i].id) << i;
  }
  // That build leaves its point text in W; the scratch copy is gone.
  EXPECT_TRUE(base::resolveExisting(W() + "~$~XYZ.txt").has_value());
  EXPECT_FALSE(base::resolveExisting(W() + "~$~tmp.mdb").has_value());
  f.close();
}

TEST_F(HydrocycleBuild, FailedConversionWritesNoLinkFileAndKeepsTheFormOpen) {
  // The link file comes after the table: a link field with an empty value stops the run before it.
  const std::string mdb = stations("(1, 'A', 99, 0, 19), (NULL, 'B', 98, 0, 18)");
  ui::testing::ScriptedUi ui;
  auto* f = new TfrmCnvTblVlx(nullptr, Build::Hydrocycle);
  QPointer<TfrmCnvTblVlx> alive(f);
  f->setWindowTitle(f->windowTitle() + " ");  // a caller other than the main form
  Results result(f);
  f->show();
  ASSERT_TRUE(f->openInput(mdb));
  f->X.cmb1->setCurrentText("GLon");
  f->Y.cmb1->setCurrentText("GLat");
  f->edtOutVlx->setText("ptos");
  ui.expectError("Clave");
  EXPECT_FALSE(f->btnYesClick());
  EXPECT_FALSE(base::resolveExisting(W() + "ptos.vlx").has_value());
  EXPECT_FALSE(base::resolveExisting(W() + "ptos.vct").has_value());
  EXPECT_TRUE(result.names.empty());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(alive);
  EXPECT_TRUE(f->isVisible());

  // Mended, the same caller gets the result and the form closes itself.
  {
    db::Database d = db::open(mdb);
    d.exec("UPDATE \"Estaciones\" SET \"Clave\" = 2 WHERE \"Clave\" IS NULL");
  }
  ASSERT_TRUE(f->openInput(mdb));
  f->X.cmb1->setCurrentText("GLon");
  f->Y.cmb1->setCurrentText("GLat");
  EXPECT_TRUE(f->btnYesClick());
  EXPECT_EQ(result.names, std::vector<std::string>{"ptos.vct"});
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(alive);
}

TEST_F(HydrocycleBuild, RasterRectangleTracedThroughReclassAndPolyvec) {
  // Stations as positive longitudes (west implied), decimal.
  const std::string mdb = stations(
      "(1, 'dentro', 99.5, 0, 19.5), (2, 'al este', 98.5, 0, 19.5), (3, 'al norte', 99.25, 0, 20.5), "
      "(4, 'dentro', 99.1, 0, 19.05)");
  // The zone raster: 4 x 4 cells over -100..-99, 19..20, values 5 to 20.
  gis::Frame frame;
  frame.cols = frame.rows = 4;
  frame.minX = -100, frame.maxX = -99, frame.minY = 19, frame.maxY = 20;
  frame.refSystem = "latlong";
  frame.refUnits = "deg";
  std::vector<float> cells;
  for (int i = 0; i < 16; ++i) cells.push_back(float(5 + i));
  gis::writeRaster(data() + "zona.rst", frame, gis::DataType::Integer, cells);

  ui::testing::ScriptedUi ui;
  TfrmCnvTblVlx f(nullptr, Build::Hydrocycle);
  f.show();
  ASSERT_TRUE(f.openInput(mdb));
  f.X.chb1->setChecked(true);  // decimal
  f.Y.chb1->setChecked(true);
  f.X.cmb1->setCurrentText("GLon");
  f.Y.cmb1->setCurrentText("GLat");
  f.chbExt->setChecked(true);
  f.chbExtClick();
  ui.choosePickFile(data() + "zona.rst");
  f.btnExtRstClick();
  EXPECT_EQ(ui.shown(ui::Kind::PickFile).back().caption, "1");
  EXPECT_EQ(f.edtExt->text().toStdString(), "zona.rst");
  EXPECT_EQ(f.edtOutRfS->text().toStdString(), "latlong.ref");
  EXPECT_FALSE(f.edtOutRfS->isEnabled());
  EXPECT_FALSE(f.btnOutRfS->isVisibleTo(&f));  // locked to the raster's system
  EXPECT_EQ(f.edtXmn->text().toStdString(), "-100");
  EXPECT_EQ(f.edtYmx->text().toStdString(), "20");

  f.edtOutVlx->setText("zona_ptos");
  ASSERT_TRUE(f.btnYesClick());
  db::Database out = db::open(W() + "zona_ptos.mdb");
  EXPECT_EQ(out.scalar("SELECT count(*) FROM \"zona_ptos\" WHERE \"Nombre\" = 'dentro'").integer(), 2);
  EXPECT_EQ(out.rowCount("zona_ptos"), 2);
  EXPECT_NEAR(out.scalar("SELECT \"LngDcm\" FROM \"zona_ptos\" WHERE \"Clave\" = 4").real(), -99.1, 1e-9);

  // The traced outline is the raster's frame, as GDAL reads it; the bounds edits show it.
  GDALAllRegister();
  GDALDatasetH ds = GDALOpenEx((W() + "~$~ExtOut.vct").c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
  ASSERT_NE(ds, nullptr);
  OGREnvelope env;
  ASSERT_EQ(OGR_L_GetExtent(GDALDatasetGetLayer(ds, 0), &env, 1), OGRERR_NONE);
  GDALClose(ds);
  EXPECT_NEAR(env.MinX, -100, 1e-9);
  EXPECT_NEAR(env.MaxX, -99, 1e-9);
  EXPECT_NEAR(env.MinY, 19, 1e-9);
  EXPECT_NEAR(env.MaxY, 20, 1e-9);
  EXPECT_NEAR(std::stod(f.edtXmx->text().toStdString()), -99, 1e-9);
  EXPECT_NEAR(std::stod(f.edtYmn->text().toStdString()), 19, 1e-9);
  EXPECT_EQ(f.edtExt->text().toStdString(), "zona.rst");

  // A bound typed by hand detaches the raster and frees the output system again.
  f.edtXmn->setText("-99.6");
  f.edtXYExtExit();
  EXPECT_TRUE(f.edtExt->text().isEmpty());
  EXPECT_TRUE(f.edtOutRfS->isEnabled());
  EXPECT_TRUE(f.btnOutRfS->isVisibleTo(&f));
  f.close();
}

}  // namespace

namespace {

// Projected coordinates with the build's "Oeste" checked at start: asked before anything is
// written; "No" writes nothing, "Sí" converts as the boxes say.
TEST_F(HydrocycleBuild, AHemisphereOnProjectedCoordinatesIsAskedFirst) {
  const std::string mdb = stations("(1, 'A', 512000, 0, 2100000), (2, 'B', 515000, 0, 2150000)");
  ui::testing::ScriptedUi ui;
  TfrmCnvTblVlx f(nullptr, Build::Hydrocycle);
  ASSERT_TRUE(f.openInput(mdb));
  f.edtInpRfS->setText("utm-14n.ref");
  f.edtInpRfSExit();
  f.edtOutRfS->setText("utm-14n.ref");
  f.edtOutRfSExit();
  f.X.chb1->setChecked(true);  // "dec. o X": projected values
  f.Y.chb1->setChecked(true);
  f.X.cmb1->setCurrentText("GLon");
  f.Y.cmb1->setCurrentText("GLat");
  f.edtOutVlx->setText("ptos");
  ui.answerQuestion(ui::Answer::No, "es proyectado (unidades m) y la casilla \"Oeste\"");
  EXPECT_TRUE(f.btnYesClick());
  EXPECT_FALSE(base::resolveExisting(W() + "ptos.vlx").has_value());
  EXPECT_FALSE(base::resolveExisting(W() + "ptos.mdb").has_value());
  EXPECT_TRUE(f.btnYes->isEnabled());
}

// A value the run refuses asks nothing first: an easting "548,200" (thousands or a decimal comma?)
// under "Oeste" on projected coordinates is refused naming it before the hemisphere question, which
// would have read it as 548.2.
TEST_F(HydrocycleBuild, AValueTheRunRefusesIsRefusedBeforeAnyQuestion) {
  const std::string mdb = stations("(1, 'A', '548,200', 0, 2100000), (2, 'B', 515000, 0, 2150000)");
  ui::testing::ScriptedUi ui;
  TfrmCnvTblVlx f(nullptr, Build::Hydrocycle);
  ASSERT_TRUE(f.openInput(mdb));
  f.edtInpRfS->setText("utm-14n.ref");
  f.edtInpRfSExit();
  f.edtOutRfS->setText("utm-14n.ref");
  f.edtOutRfSExit();
  f.X.chb1->setChecked(true);
  f.Y.chb1->setChecked(true);
  f.X.cmb1->setCurrentText("GLon");
  f.Y.cmb1->setCurrentText("GLat");
  f.edtOutVlx->setText("ptos");
  ui.expectError("El campo GLon de la tabla Estaciones tiene \"548,200\" en el registro Clave 1, que puede ser 548200 "
                 "con separador de miles o 548.200 con coma decimal");
  f.btnYesClick();
  EXPECT_FALSE(base::resolveExisting(W() + "ptos.vlx").has_value());
  EXPECT_FALSE(base::resolveExisting(W() + "ptos.mdb").has_value());
}

}  // namespace
