// The link form from "Preprocesar" to the CEQUEAU files on a real elevation model (geographic
// coordinates, projected to UTM zone 14 north with GDAL), its results read back through GDAL and
// SQLite and checked against the basin cell by cell.
#include <gdal_priv.h>
#include <gdal_utils.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cequeau/WtrCqu.hpp"
#include "cequeau/tests/drainage_chain.hpp"
#include "cequeau/tests/fixture.hpp"
#include "platform/db/database.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/vector.hpp"
#include "platform/ui/scripted.hpp"

namespace {

namespace fs = std::filesystem;

constexpr double kCell = 90;

struct Grid {
  int cols = 0, rows = 0;
  double gt[6] = {};
  std::vector<double> cells;
  double at(int c, int r) const { return cells[std::size_t(r) * cols + c]; }
};

Grid readBand(GDALDataset* ds) {
  Grid g;
  g.cols = ds->GetRasterXSize();
  g.rows = ds->GetRasterYSize();
  ds->GetGeoTransform(g.gt);
  g.cells.resize(std::size_t(g.cols) * g.rows);
  if (ds->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, g.cols, g.rows, g.cells.data(), g.cols, g.rows, GDT_Float64, 0,
                                     0) != CE_None)
    throw std::runtime_error("GDAL cannot read a band");
  return g;
}

Grid readWithGdal(const fs::path& file) {
  GDALAllRegister();
  std::unique_ptr<GDALDataset> ds(GDALDataset::Open(file.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  if (!ds) throw std::runtime_error("GDAL cannot open " + file.string());
  return readBand(ds.get());
}

// The fixture projected to UTM 14 N at 90 m, cut to the rectangle that the projected footprint
// covers whole (two cells inside it), so that no cell is without data.
const fs::path kRealDem = fs::path(SUITE_FIXTURES_DIR) / "dem" / "real_dem_wgs84.tif";

Grid projectedFixture(const char* resampling = "bilinear") {
  GDALAllRegister();
  const fs::path& tif = kRealDem;
  GDALDatasetH src = GDALOpenEx(tif.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (!src) throw std::runtime_error("GDAL cannot open " + tif.string());
  double gt[6];
  GDALGetGeoTransform(src, gt);
  const int w = GDALGetRasterXSize(src), h = GDALGetRasterYSize(src);
  OGRSpatialReference wgs, utm;
  wgs.importFromEPSG(4326);
  utm.importFromEPSG(32614);
  wgs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  utm.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  std::unique_ptr<OGRCoordinateTransformation> ct(OGRCreateCoordinateTransformation(&wgs, &utm));
  double xs[4] = {gt[0], gt[0] + w * gt[1], gt[0], gt[0] + w * gt[1]};
  double ys[4] = {gt[3], gt[3], gt[3] + h * gt[5], gt[3] + h * gt[5]};  // UL, UR, LL, LR
  ct->Transform(4, xs, ys);
  const double x0 = std::ceil((std::max(xs[0], xs[2]) + 2 * kCell) / kCell) * kCell;
  const double x1 = std::floor((std::min(xs[1], xs[3]) - 2 * kCell) / kCell) * kCell;
  const double y0 = std::ceil((std::max(ys[2], ys[3]) + 2 * kCell) / kCell) * kCell;
  const double y1 = std::floor((std::min(ys[0], ys[1]) - 2 * kCell) / kCell) * kCell;
  const std::vector<std::string> args = {"-of", "MEM", "-t_srs", "EPSG:32614", "-tr", "90", "90", "-r", resampling,
                                         "-te", std::to_string(x0), std::to_string(y0), std::to_string(x1),
                                         std::to_string(y1)};
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  GDALWarpAppOptions* options = GDALWarpAppOptionsNew(argv.data(), nullptr);
  int failed = 0;
  GDALDatasetH out = GDALWarp("", nullptr, 1, &src, options, &failed);
  GDALWarpAppOptionsFree(options);
  GDALClose(src);
  if (!out || failed) throw std::runtime_error("GDAL could not project the fixture");
  Grid g = readBand(GDALDataset::FromHandle(out));
  GDALClose(out);
  return g;
}

class RealDem : public cequeau_test::HomeFolder {
 protected:
  void SetUp() override {
    cequeau_test::HomeFolder::SetUp();
    if (!fs::exists(kRealDem)) GTEST_SKIP() << "fixture missing: " << kRealDem;
  }

  // The fixture projected (with `resampling`) and written as data/Alt.rst, with the accumulation of
  // its filled surface and the gauge cell: the river cell of largest accumulation below 20,000
  // cells, away from the edges.
  struct Projected {
    gis::Frame frame;
    std::vector<float> cells;
    gis::Raster acc;
    int gaugeC = 0, gaugeR = 0;
  };
  Projected writeProjected(const char* resampling, gis::DataType type) {
    const Grid dem = projectedFixture(resampling);
    Projected p;
    gis::Frame& f = p.frame;
    f.cols = dem.cols;
    f.rows = dem.rows;
    f.minX = dem.gt[0];
    f.maxX = dem.gt[0] + dem.cols * kCell;
    f.maxY = dem.gt[3];
    f.minY = dem.gt[3] - dem.rows * kCell;
    f.refSystem = "utm-14n";
    f.refUnits = "m";
    p.cells.assign(dem.cells.begin(), dem.cells.end());
    gis::WriteOptions o;
    o.valueUnits = "m";
    gis::writeRaster(data() + "Alt.rst", f, type, p.cells, o);
    gis::Engine& engine = gis::Engine::instance();
    engine.runModule("pitremoval", {data() + "Alt.rst", data() + "Fill.rst"});
    engine.runModule("Runoff", {data() + "Fill.rst", data() + "Acc.rst", "N", "none", "none", "none", "none"});
    p.acc = gis::readRaster(data() + "Acc.rst");
    for (int r = 30; r < f.rows - 30; ++r)
      for (int c = 30; c < f.cols - 30; ++c)
        if (p.acc.at(c, r) < 20000 && p.acc.at(c, r) > p.acc.at(p.gaugeC, p.gaugeR)) {
          p.gaugeC = c;
          p.gaugeR = r;
        }
    EXPECT_GT(p.acc.at(p.gaugeC, p.gaugeR), 1000);
    return p;
  }
};

// The real model on its own integer heights (nearest-neighbour projection, as a user's DEM comes):
// neighbouring squares along the rivers share their lowest elevation, and still every chain of K1
// reaches the outlet or a square beside the basin's edge, without a cycle.
TEST_F(RealDem, IntegerHeightsDrainEverySquareOutOfTheBasin) {
  const Projected p = writeProjected("near", gis::DataType::Integer);
  for (float z : p.cells) ASSERT_EQ(z, std::round(z));
  const gis::Frame& f = p.frame;
  const int bestC = p.gaugeC, bestR = p.gaugeR;
  const std::vector<float>& cells = p.cells;
  gis::writeRaster(data() + "Ocp.rst", f, gis::DataType::Byte, std::vector<float>(cells.size(), 2));
  gis::VectorDoc doc;
  doc.refSystem = "utm-14n";
  gis::writeVector(data() + "EHd.vct", gis::ObjectType::Point, {{5, {{{f.centreX(bestC), f.centreY(bestR)}}}}}, doc);
  gis::writeVector(data() + "EMt.vct", gis::ObjectType::Point, {{1, {{{f.centreX(bestC), f.centreY(bestR - 20)}}}}},
                   doc);

  ui::ScriptedInteraction ui;
  ui::InteractionScope use(ui);
  auto* form = new cequeau::TfrmWtrCqu;
  ui.choosePickFile(data() + "Alt.rst");
  form->btnAltClick();
  ui.choosePickFile(data() + "EHd.vct");
  form->btnEHdClick();
  form->btnYesClick();
  ASSERT_EQ(form->btnYes->text(), "Procesar");
  ui.choosePickFile(data() + "Ocp.rst");
  form->btnOcpClick();
  ui.choosePickFile(data() + "EMt.vct");
  form->btnEMtClick();
  ui.answerQuestion(ui::Answer::Yes, "cuadros enteros intersectan la cuenca");
  ui.expectMessage("Archivos para CEQUeau generados");
  form->btnYesClick();
  EXPECT_EQ(ui.verify(), "");

  const auto squares = cequeau_test::readSquares(W() + "CdrEnt.mdb");
  const auto ends = cequeau_test::followChains(squares);
  ASSERT_GT(ends.whole, 100u);
  EXPECT_FALSE(ends.cycle);
  EXPECT_TRUE(ends.interiorEnds.empty()) << ends.interiorEnds.size() << " interior dead ends; " << ends.endingInside
                                         << " of " << ends.squares << " squares end there";

  // Divided squares on the same basin give their model files too, the station in its quarter.
  const std::string F = home() + "/Cqu/work/10/";
  for (const char* ext : {".Phy", ".Bv", ".Pah", ".Dhm"}) fs::remove(F + "work10" + ext);
  form->rdbCdrDvd->setChecked(true);
  form->rdbCdrDvdClick();
  ui.answerQuestion(ui::Answer::Yes, "cuadros enteros intersectan la cuenca");
  ui.expectMessage("Archivos para CEQUeau generados en la carpeta " + F);
  form->btnYesClick();
  EXPECT_EQ(ui.verify(), "");
  delete form;
  for (const char* ext : {".prj", ".Phy", ".Bv", ".Pah", ".Dhm"}) EXPECT_TRUE(fs::exists(F + "work10" + ext)) << ext;
  const std::string bv = testsupport::readAll(F + "work10.Bv");
  ASSERT_GT(bv.size(), 19u);
  EXPECT_EQ(bv.rfind("STAPRIN   ", 0), 0u) << bv;
  EXPECT_NE(std::string("ABCD").find(bv[17]), std::string::npos) << bv;
}

TEST_F(RealDem, FromPreprocesarToTheModelFiles) {
  const Projected p = writeProjected("bilinear", gis::DataType::Real);
  const gis::Frame& f = p.frame;
  const gis::Raster& acc = p.acc;
  const int bestC = p.gaugeC, bestR = p.gaugeR;
  const std::vector<float>& cells = p.cells;
  ASSERT_GT(f.cols, 250);
  ASSERT_GT(f.rows, 300);
  for (float z : cells) ASSERT_TRUE(z > 100 && z < 400) << z;  // no cell without data
  gis::VectorDoc doc;
  doc.refSystem = "utm-14n";
  gis::writeVector(data() + "EHd.vct", gis::ObjectType::Point, {{5, {{{f.centreX(bestC + 1), f.centreY(bestR)}}}}},
                   doc);
  gis::writeVector(data() + "EMt.vct", gis::ObjectType::Point,
                   {{1, {{{f.centreX(bestC), f.centreY(bestR - 20)}}}}, {2, {{{f.centreX(bestC - 25), f.centreY(bestR)}}}}},
                   doc);
  std::vector<float> cover(cells.size());
  for (std::size_t i = 0; i < cover.size(); ++i) cover[i] = cells[i] < 180 ? 3 : cells[i] < 210 ? 4 : cells[i] < 240 ? 2 : 1;
  gis::writeRaster(data() + "Ocp.rst", f, gis::DataType::Byte, cover);

  ui::ScriptedInteraction ui;
  ui::InteractionScope use(ui);
  auto* form = new cequeau::TfrmWtrCqu;
  ui.choosePickFile(data() + "Alt.rst");
  form->btnAltClick();
  EXPECT_EQ(form->edtAltRsl->text(), "90");
  ui.choosePickFile(data() + "EHd.vct");
  form->btnEHdClick();
  form->chbEHd->setChecked(true);
  form->chbEHdClick();
  form->speEHd->setValue(2);
  EXPECT_EQ(form->edtCnc->text(), "Cnc0x0x2.vct");
  ASSERT_TRUE(form->btnYes->isEnabled());
  form->btnYesClick();
  ASSERT_EQ(form->btnYes->text(), "Procesar");

  // The station went to the cell of largest accumulation / (distance in cells + 1) within 2 cells,
  // the first from the top on a tie; the basin holds it and everything draining to it.
  int movedC = -1, movedR = -1;
  double bestWeight = -1;
  for (int r = bestR - 2; r <= bestR + 2; ++r)
    for (int c = bestC + 1 - 2; c <= bestC + 1 + 2; ++c) {
      const double weight = acc.at(c, r) / (std::hypot(c - (bestC + 1), r - bestR) + 1);
      if (weight > bestWeight) {
        bestWeight = weight;
        movedC = c;
        movedR = r;
      }
    }
  const gis::Vector moved = gis::readVector(W() + "EHdMdf2.vct");
  ASSERT_EQ(moved.features.size(), 1u);
  EXPECT_DOUBLE_EQ(moved.features[0].parts[0][0].x, f.centreX(movedC));
  EXPECT_DOUBLE_EQ(moved.features[0].parts[0][0].y, f.centreY(movedR));
  const Grid basin = readWithGdal(W() + "Cnc0x0x2.rst");
  ASSERT_EQ(basin.cols, f.cols);
  std::size_t basinCells = 0;
  for (double v : basin.cells) basinCells += v != 0;
  EXPECT_EQ(basin.at(movedC, movedR), 1);
  EXPECT_EQ(double(basinCells), acc.at(movedC, movedR));  // the accumulation counts the cell itself

  // The squares meeting the basin, from the basin cells read with GDAL and the grid on the form.
  const double west = form->edtCdrXmn->text().toDouble(), south = form->edtCdrYmn->text().toDouble();
  const double side = form->edtCdrRsl->text().toDouble();
  EXPECT_EQ(side, 900);
  const int firstColumn = form->speCdrCl1->value(), firstRow = form->speCdrRw1->value();
  std::set<int> squares;
  for (int r = 0; r < basin.rows; ++r)
    for (int c = 0; c < basin.cols; ++c)
      if (basin.at(c, r) != 0) {
        const double x = basin.gt[0] + (c + 0.5) * basin.gt[1], y = basin.gt[3] + (r + 0.5) * basin.gt[5];
        squares.insert((firstColumn + int(std::floor((x - west) / side))) * 100 + firstRow +
                       int(std::floor((y - south) / side)));
      }
  ASSERT_GT(squares.size(), 20u);

  ui.choosePickFile(data() + "Ocp.rst");
  form->btnOcpClick();
  ui.choosePickFile(data() + "EMt.vct");
  form->btnEMtClick();
  ASSERT_TRUE(form->btnYes->isEnabled());
  ui.answerQuestion(ui::Answer::Yes, std::to_string(squares.size()) + " cuadros enteros intersectan la cuenca");
  const std::string F = home() + "/Cqu/work/10/";
  ui.expectMessage("Archivos para CEQUeau generados en la carpeta " + F);
  form->btnYesClick();
  EXPECT_EQ(ui.verify(), "");
  delete form;
  for (const char* ext : {".prj", ".Phy", ".Bv", ".Pah", ".Dhm"}) EXPECT_TRUE(fs::exists(F + "work10" + ext)) << ext;

  // CdrEnt: one record per square meeting the basin, its shares adding up to the whole square.
  db::Database d = db::open(W() + "CdrEnt.mdb", db::Access::ReadOnly);
  db::Cursor rows = d.query("SELECT \"CdrEnt\", \"%1\" + \"%2\" + \"%3\" + \"%4\" FROM \"CdrEnt\"");
  std::set<int> recorded;
  while (rows.next()) {
    const auto row = rows.row();
    recorded.insert(int(row[0].number().value_or(-1)));
    EXPECT_EQ(row[1].number().value_or(-1), 100) << row[0].number().value_or(-1);
  }
  EXPECT_EQ(recorded, squares);

  // The flow arrows, read with GDAL: each starts at the centre of a recorded square.
  GDALAllRegister();
  std::unique_ptr<GDALDataset> arrows(GDALDataset::Open((W() + "CquFlj10.vct").c_str(), GDAL_OF_VECTOR));
  ASSERT_TRUE(arrows);
  std::size_t count = 0;
  for (auto& feature : *arrows->GetLayer(0)) {
    const auto* line = dynamic_cast<const OGRLineString*>(feature->GetGeometryRef());
    ASSERT_NE(line, nullptr);
    const double i = (line->getX(0) - west) / side - 0.5, j = (line->getY(0) - south) / side - 0.5;
    EXPECT_NEAR(i, std::round(i), 1e-6);
    EXPECT_NEAR(j, std::round(j), 1e-6);
    EXPECT_TRUE(recorded.count((firstColumn + int(std::round(i))) * 100 + firstRow + int(std::round(j))));
    ++count;
  }
  EXPECT_GE(count, squares.size());
}

}  // namespace
