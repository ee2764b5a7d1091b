// The vector family's command lines through RunModule in a temporary working folder; every vector
// written is read back by GDAL's Idrisi driver.
#include <cpl_conv.h>
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <fstream>

#include "platform/base/files.hpp"
#include "platform/base/testing/tempdir.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/errors.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/values.hpp"
#include "platform/gis/vector.hpp"
#include "vecgeom.hpp"

namespace fs = std::filesystem;
using gis::Feature;
using gis::ObjectType;
using gis::Point2;

namespace {

class RunVector : public ::testing::Test {
 protected:
  void SetUp() override {
    GDALAllRegister();
    CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");
    saved_ = gis::Engine::instance().settings();
    gis::Settings s;
    s.workingFolder = dir_.folder();
    s.georefFolder = (fs::path(SUITE_SOURCE_DIR) / "platform/gis/georef").string() + "/";
    gis::Engine::instance().setSettings(s);
  }
  void TearDown() override {
    gis::Engine::instance().setSettings(saved_);
  }

  void run(const std::string& module, const std::string& line, const std::string& title = {}) {
    gis::Engine::instance().RunModule(module, line, -1, title.empty() ? "none" : title, "none", 0, 0, -1);
  }
  std::string runError(const std::string& module, const std::string& line) {
    try {
      run(module, line);
    } catch (const gis::ModuleError& e) {
      return e.what();
    }
    ADD_FAILURE() << module << " " << line << " did not fail";
    return {};
  }

  void raster(const std::string& name, gis::Frame f, std::vector<float> cells,
              gis::DataType type = gis::DataType::Integer) {
    gis::writeRaster(dir_ / name, f, type, cells);
  }
  void vector(const std::string& name, ObjectType type, const std::vector<Feature>& features,
              const std::string& ref = "plane") {
    gis::VectorDoc doc;
    doc.refSystem = ref;
    doc.refUnits = ref == "latlong" ? "deg" : "m";
    gis::writeVector(dir_ / name, type, features, doc);
  }

  testsupport::TempDir dir_;
  gis::Settings saved_;
};

gis::Frame utmFrame(int cols, int rows, double minX, double minY, double cell) {
  auto f = vectest::frame(cols, rows, minX, minX + cols * cell, minY, minY + rows * cell);
  f.refSystem = "utm-31n";
  return f;
}

// GDAL's own UTM 31N -> WGS 84 transformation (x = longitude, y = latitude), the oracle of Project.
std::unique_ptr<OGRCoordinateTransformation> utm31ToLatLong() {
  OGRSpatialReference utm, geo;
  utm.importFromEPSG(32631);
  geo.importFromEPSG(4326);
  utm.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  geo.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  return std::unique_ptr<OGRCoordinateTransformation>(OGRCreateCoordinateTransformation(&utm, &geo));
}

// What GDAL's Idrisi driver reads: ids and geometries in file order, and the layer's extent.
struct GdalRead {
  std::vector<double> ids;
  std::vector<std::unique_ptr<OGRGeometry>> geoms;
  OGREnvelope extent;
};
GdalRead gdalRead(const fs::path& vct) {
  GdalRead out;
  std::unique_ptr<GDALDataset> ds(
      GDALDataset::Open(vct.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
  EXPECT_TRUE(ds) << vct;
  if (!ds) return out;
  OGRLayer* layer = ds->GetLayer(0);
  EXPECT_EQ(layer->GetExtent(&out.extent, TRUE), OGRERR_NONE) << vct;
  layer->ResetReading();
  while (OGRFeature* f = layer->GetNextFeature()) {
    out.ids.push_back(f->GetFieldAsDouble("id"));
    out.geoms.emplace_back(f->StealGeometry());
    OGRFeature::DestroyFeature(f);
  }
  return out;
}

std::unique_ptr<OGRGeometry> geometry(ObjectType type, const Feature& f) {
  if (type == ObjectType::Point) return std::make_unique<OGRPoint>(f.parts[0][0].x, f.parts[0][0].y);
  if (type == ObjectType::Line) return vectest::ogrLine(f.parts[0]);
  return vectest::ogrPolygon(f);
}

// GDAL reads the same ids and geometries (vertex for vertex) as the features meant to be written.
void expectGdalReads(const fs::path& vct, ObjectType type, const std::vector<Feature>& want) {
  auto got = gdalRead(vct);
  ASSERT_EQ(got.ids.size(), want.size()) << vct;
  for (std::size_t k = 0; k < want.size(); ++k) {
    EXPECT_EQ(got.ids[k], want[k].id) << vct << " feature " << k;
    auto w = geometry(type, want[k]);
    EXPECT_TRUE(got.geoms[k] && got.geoms[k]->Equals(w.get())) << vct << " feature " << k;
    if (type == ObjectType::Polygon && got.geoms[k]) {
      // Exactly the rings written, in their order.
      const OGRPolygon* p = got.geoms[k]->toPolygon();
      ASSERT_EQ(std::size_t(p->getNumInteriorRings() + 1), want[k].parts.size());
      EXPECT_EQ(std::size_t(p->getExteriorRing()->getNumPoints()), want[k].parts[0].size());
    }
  }
}

gis::Raster readBack(const fs::path& rst) { return gis::readRaster(rst); }

}  // namespace

TEST_F(RunVector, PolyVecRegionsToPolygonsGdalReadsThem) {
  const auto f = utmFrame(3, 3, 430000, 4580000, 100);
  raster("zones.rst", f, {1, 1, 1, 1, 0, 1, 2, 2, 1});
  run("Polyvec", "zones*1*zones.vct*Y*0", "Infiltración");
  auto want = gis::vecops::polygonsFromCells(f, std::vector<float>{1, 1, 1, 1, 0, 1, 2, 2, 1}, 0.0);
  ASSERT_EQ(want.size(), 2u);
  expectGdalReads(dir_ / "zones.vct", ObjectType::Polygon, want);
  auto doc = gis::readVectorDoc(dir_ / "zones.vdc");
  EXPECT_EQ(doc.title, "Infiltración");
  EXPECT_EQ(doc.refSystem, "utm-31n");
  EXPECT_EQ(doc.objectType, ObjectType::Polygon);
  EXPECT_EQ(doc.minValue, 1);
  EXPECT_EQ(doc.maxValue, 2);
  auto got = gdalRead(dir_ / "zones.vct");
  EXPECT_EQ(got.extent.MinX, f.minX);
  EXPECT_EQ(got.extent.MaxY, f.maxY);
}

TEST_F(RunVector, PolyVecNOnAnAllZeroRasterGivesItsFrame) {
  const auto f = utmFrame(4, 2, 500000, 4100000, 30);
  raster("~$~ExtOut.rst", f, std::vector<float>(8, 0));
  run("PolyVec", "~$~ExtOut.rst*1*~$~ExtOut.vct*N");
  auto doc = gis::readVectorDoc(dir_ / "~$~ExtOut.vdc");
  EXPECT_EQ(doc.minX, f.minX);
  EXPECT_EQ(doc.maxX, f.maxX);
  EXPECT_EQ(doc.minY, f.minY);
  EXPECT_EQ(doc.maxY, f.maxY);
  auto got = gdalRead(dir_ / "~$~ExtOut.vct");
  ASSERT_EQ(got.ids.size(), 1u);
  EXPECT_EQ(got.ids[0], 0);
  // Rastervector's form of the same run.
  run("Rastervector", "2*3*~$~ExtOut.rst*1*~$~Ext2.vct*N");
  EXPECT_EQ(gdalRead(dir_ / "~$~Ext2.vct").ids.size(), 1u);
}

TEST_F(RunVector, PointVecXyzRoundTripAndPointRasBurn) {
  const auto f = utmFrame(3, 2, 430000, 4580000, 100);
  raster("~$~Pnt000.rst", f, {0, 12, 0, 7, 0, 0});
  run("PointVec", "~$~Pnt000.rst*~$~Pnt009.vct");
  const std::vector<Feature> want{{12, {{{430150, 4580150}}}}, {7, {{{430050, 4580050}}}}};
  expectGdalReads(dir_ / "~$~Pnt009.vct", ObjectType::Point, want);

  run("XYZIDRIS", "2*1*~$~Pnt009.vct*~$~Lngax01.XYZ*");
  EXPECT_EQ(base::readTextLines(dir_ / "~$~Lngax01.XYZ"),
            (std::vector<std::string>{"430150 4580150 12", "430050 4580050 7"}));
  run("XYZIdris", "1*1*~$~Lngax01.XYZ*~$~Back.vct*utm-31n*m*1.0", "Puntos");
  expectGdalReads(dir_ / "~$~Back.vct", ObjectType::Point, want);
  auto doc = gis::readVectorDoc(dir_ / "~$~Back.vdc");
  EXPECT_EQ(doc.refSystem, "utm-31n");
  EXPECT_EQ(doc.title, "Puntos");

  // Burn into an existing raster: station cells take their ids, the others keep theirs.
  raster("~$~0001_1.rst", f, std::vector<float>(6, 5));
  run("Pointras", "~$~Back.vct*~$~0001_1.rst*1");
  EXPECT_EQ(readBack(dir_ / "~$~0001_1.rst").cells, (std::vector<float>{5, 12, 5, 7, 5, 5}));
  raster("~$~EH1.rst", f, std::vector<float>(6, 0));
  run("Rastervector", "1*1*~$~Back.vct*~$~EH1.rst*2");
  EXPECT_EQ(readBack(dir_ / "~$~EH1.rst").cells, (std::vector<float>{0, 1, 0, 1, 0, 0}));
  // A missing raster asks for Initial.
  EXPECT_NE(runError("PointRas", "~$~Back.vct*~$~None.rst*1").find("make it with Initial first"),
            std::string::npos);
}

// What PointRas leaves in each cell, read back by GDAL, is what markedCells says the raster keeps
// there: the last point of a cell wins, a later 0 included, and an identifier beyond a 4-byte real
// leaves 0; cells no point reaches keep their values.
TEST_F(RunVector, PointRasLeavesEachCellWhatMarkedCellsSays) {
  const auto f = utmFrame(3, 2, 430000, 4580000, 100);
  const std::vector<Feature> points{{4, {{{430050, 4580150}}}},   // column 0, row 0
                                    {1e39, {{{430150, 4580150}}}},  // column 1, row 0
                                    {7, {{{430050, 4580050}}}},   // column 0, row 1
                                    {0, {{{430060, 4580040}}}},   // the same cell, later
                                    {0.4, {{{430150, 4580050}}}},  // column 1, row 1
                                    {9, {{{431000, 4580050}}}}};  // off the frame
  gis::VectorDoc doc;
  doc.refSystem = "utm-31n";
  gis::writeVector(dir_ / "est.vct", ObjectType::Point, points, doc);
  raster("est.rst", f, std::vector<float>(6, 5));
  run("PointRas", "est.vct*est.rst*1");

  std::vector<float> gdal(6);
  {
    std::unique_ptr<GDALDataset> ds(GDALDataset::Open((dir_ / "est.rst").c_str(), GDAL_OF_RASTER));
    ASSERT_TRUE(ds);
    ASSERT_EQ(ds->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, 3, 2, gdal.data(), 3, 2, GDT_Float32, 0, 0, nullptr),
              CE_None);
  }
  EXPECT_EQ(gdal, (std::vector<float>{4, 0, 5, 0, 0.4f, 5}));
  std::vector<float> marked(6, 5);
  std::vector<std::size_t> by(6, 99);
  for (const gis::vecops::MarkedCell& m : gis::vecops::markedCells(f, points)) {
    marked[m.cell] = m.value;
    by[m.cell] = m.feature;
  }
  EXPECT_EQ(marked, gdal);
  EXPECT_EQ(by, (std::vector<std::size_t>{0, 1, 99, 3, 4, 99}));
}

// A 4-byte real cell holds whole numbers exactly up to +-16777216 (2^24): 16777217 would be kept
// as 16777216. Into a raster whose cells are written whole, a burn module refuses an identifier
// beyond that, as the feature gives it, when the feature marks a cell; the raster keeps its bytes.
struct BurnLimitCase {
  const char* what;
  const char* module;
  const char* line;  // b.vct is the layer, st.rst the raster made by Initial
  ObjectType type;
  std::vector<Feature> features;
  int initialType;          // 1 integer, 2 real
  const char* refused;      // the message, or nullptr: burnt
  std::vector<float> cells;  // after the burn
};

TEST_F(RunVector, BurnRefusesIdentifiersBeyondTheWholesACellHoldsExactly) {
  const auto f = utmFrame(3, 2, 430000, 4580000, 100);
  const Point2 c10{430150, 4580150}, c01{430050, 4580050}, c21{430250, 4580050}, off{431000, 4580050};
  const std::vector<Point2> row0{{430010, 4580150}, {430290, 4580150}};
  const std::vector<Point2> whole{{430000, 4580200}, {430300, 4580200}, {430300, 4580000},
                                  {430000, 4580000}, {430000, 4580200}};
  const std::vector<Point2> noCentre{{430010, 4580010}, {430010, 4580040}, {430040, 4580010}, {430010, 4580010}};
  const std::vector<float> zeros(6, 0);
  const std::string msg = ": identifiers beyond +-16777216 cannot be stored exactly in a raster (";
  const std::string pointMsg = "PointRas: parameter 2 (raster) 'st.rst'" + msg;
  const std::string refusals[] = {pointMsg + "16777217)", pointMsg + "-16777217)",
                                  pointMsg + "16777217, -16777300)",
                                  "LineRas: parameter 2 (raster) 'st.rst'" + msg + "16777217)",
                                  "PolyRas: parameter 2 (raster) 'st.rst'" + msg + "-16777217)",
                                  "Rastervector: parameter 4 (raster) 'st.rst'" + msg + "16777217)"};
  const BurnLimitCase cases[] = {
      {"one past the limit", "PointRas", "b.vct*st.rst*1", ObjectType::Point, {{16777217, {{c10}}}}, 1,
       refusals[0].c_str(), zeros},
      {"the limit itself, both signs", "PointRas", "b.vct*st.rst*1", ObjectType::Point,
       {{16777216, {{c10}}}, {-16777216, {{c01}}}}, 1, nullptr, {0, 16777216, 0, -16777216, 0, 0}},
      {"one past the negative limit", "PointRas", "b.vct*st.rst", ObjectType::Point, {{-16777217, {{c01}}}}, 1,
       refusals[1].c_str(), zeros},
      {"each identifier named once", "PointRas", "b.vct*st.rst*1", ObjectType::Point,
       {{16777217, {{c10}}}, {-16777300, {{c01}}}, {16777217, {{c21}}}, {3, {{c21}}}}, 1, refusals[2].c_str(),
       zeros},
      {"off the frame", "PointRas", "b.vct*st.rst*1", ObjectType::Point, {{5, {{c10}}}, {16777217, {{off}}}}, 1,
       nullptr, {0, 5, 0, 0, 0, 0}},
      {"real raster", "PointRas", "b.vct*st.rst*1", ObjectType::Point, {{16777217, {{c10}}}}, 2, nullptr,
       {0, 16777216, 0, 0, 0, 0}},
      {"a fraction makes the cells real", "PointRas", "b.vct*st.rst*1", ObjectType::Point,
       {{16777217, {{c10}}}, {0.5, {{c01}}}}, 1, nullptr, {0, 16777216, 0, 0.5f, 0, 0}},
      {"counts", "PointRas", "b.vct*st.rst*2", ObjectType::Point, {{16777217, {{c10}}}, {16777219, {{c10}}}}, 1,
       nullptr, {0, 2, 0, 0, 0, 0}},
      {"line", "LineRas", "b.vct*st.rst", ObjectType::Line, {{16777217, {row0}}}, 1, refusals[3].c_str(), zeros},
      {"polygon", "PolyRas", "b.vct*st.rst*1", ObjectType::Polygon, {{-16777217, {whole}}}, 1,
       refusals[4].c_str(), zeros},
      {"line through Rastervector", "Rastervector", "1*2*b.vct*st.rst", ObjectType::Line,
       {{7, {row0}}, {16777217, {row0}}}, 1, refusals[5].c_str(), zeros},
      {"line off the frame", "Rastervector", "1*2*b.vct*st.rst", ObjectType::Line,
       {{7, {row0}}, {16777217, {{{431000, 4580150}, {432000, 4580050}}}}}, 1, nullptr, {7, 7, 7, 0, 0, 0}},
      {"polygon over no cell centre", "Rastervector", "1*3*b.vct*st.rst", ObjectType::Polygon,
       {{2, {whole}}, {16777217, {noCentre}}}, 1, nullptr, {2, 2, 2, 2, 2, 2}},
  };
  raster("tpl.rst", f, zeros);
  for (const BurnLimitCase& c : cases) {
    SCOPED_TRACE(c.what);
    vector("b.vct", c.type, c.features, "utm-31n");
    run("Initial", "st.rst*" + std::to_string(c.initialType) + "*1*0*1*tpl.rst");
    const std::string rst = base::readFileBytes(dir_ / "st.rst"), rdc = base::readFileBytes(dir_ / "st.rdc");
    if (c.refused) {
      EXPECT_EQ(runError(c.module, c.line), c.refused);
      EXPECT_EQ(base::readFileBytes(dir_ / "st.rst"), rst);
      EXPECT_EQ(base::readFileBytes(dir_ / "st.rdc"), rdc);
    } else {
      run(c.module, c.line);
    }
    EXPECT_EQ(readBack(dir_ / "st.rst").cells, c.cells);
  }
}

// A layer of many points beyond the limit, each on a cell of its own, five identifiers twice: the
// refusal names the first ten identifiers, in the layer's order, and counts the rest once each.
TEST_F(RunVector, BurnRefusalOfManyIdentifiersNamesTenAndCountsTheRest) {
  const int cols = 200, rows = 101;
  const auto f = utmFrame(cols, rows, 430000, 4580000, 10);
  const auto at = [&](int k) { return Point2{430005.0 + 10 * (k % cols), 4581005.0 - 10 * (k / cols)}; };
  std::vector<Feature> points;
  for (int k = 0; k < cols * (rows - 1); ++k) points.push_back({16777217.0 + k, {{at(k)}}});
  for (int k = 0; k < 5; ++k) points.push_back({16777217.0 + k, {{at(cols * (rows - 1) + k)}}});  // the last row
  vector("b.vct", ObjectType::Point, points, "utm-31n");
  raster("st.rst", f, std::vector<float>(std::size_t(cols) * rows, 0));
  run("Initial", "whole.rst*1*1*0*1*st.rst");
  EXPECT_EQ(runError("PointRas", "b.vct*whole.rst*1"),
            "PointRas: parameter 2 (raster) 'whole.rst': identifiers beyond +-16777216 cannot be stored exactly in a "
            "raster (16777217, 16777218, 16777219, 16777220, 16777221, 16777222, 16777223, 16777224, 16777225, "
            "16777226 and 19990 more)");
}

TEST_F(RunVector, LineVecExportImportAndLineRas) {
  const auto f = utmFrame(4, 3, 430000, 4580000, 10);
  raster("~$~PthRvr001.rst", f, {1, 0, 0, 0,  //
                                 0, 1, 1, 0,  //
                                 0, 0, 0, 1});
  run("LineVec", "~$~PthRvr001.rst*~$~Rvr009.vct");
  const std::vector<Feature> want{
      {1, {{{430005, 4580025}, {430015, 4580015}, {430025, 4580015}, {430035, 4580005}}}}};
  expectGdalReads(dir_ / "~$~Rvr009.vct", ObjectType::Line, want);

  run("Convert", "~$~Rvr009.vct*~$~Rvr.vxp*V*2*1*2");
  auto lines = base::readTextLines(dir_ / "~$~Rvr.vxp");
  EXPECT_EQ(lines.size(), 7u + 10 + 2);  // header, a block of 10 for two vertices, one per further vertex
  run("Convert", "2*~$~Rvr.vxp*~$~Flow.vct*2*2*2");
  expectGdalReads(dir_ / "~$~Flow.vct", ObjectType::Line, want);
  EXPECT_FALSE(gis::readVectorDoc(dir_ / "~$~Flow.vdc").integerIds);  // a = 2: real ids

  raster("~$~rio.rst", f, std::vector<float>(12, 0));
  run("LineRas", "~$~Flow.vct*~$~rio.rst");
  EXPECT_EQ(readBack(dir_ / "~$~rio.rst").cells,
            (std::vector<float>{1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1}));

  // Profile of the line over a DEM holding 10 * column + row.
  std::vector<float> dem(12);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) dem[r * 4 + c] = float(10 * c + r);
  raster("dem.rst", f, dem);
  run("Profile", "1*~$~Rvr009.vct*dem*Y*~$~tmp003.ipf", "sent from lcc");
  auto ipf = base::readTextLines(dir_ / "~$~tmp003.ipf");
  ASSERT_GE(ipf.size(), 5u);
  EXPECT_EQ(ipf[4], "0 0");
  const double length = 2 * std::sqrt(200.0) + 10;
  auto last = ipf.back();
  EXPECT_NEAR(std::stod(last.substr(0, last.find(' '))), length, 1e-9);
  EXPECT_EQ(last.substr(last.find(' ') + 1), "32");
}

TEST_F(RunVector, PolygonWithIslandAndHoleSurvivesExportImportAndBurns) {
  const auto f = utmFrame(6, 6, 0, 0, 1);
  auto square = [](double a, double b) {
    return std::vector<Point2>{{a, b}, {b, b}, {b, a}, {a, a}, {a, b}};
  };
  auto hole = [](double a, double b) {
    return std::vector<Point2>{{a, b}, {a, a}, {b, a}, {b, b}, {a, b}};
  };
  // Feature 1: the 0..6 square with a 1..5 hole; feature 2: the island 2..4 inside the hole.
  vector("lake.vct", ObjectType::Polygon,
         {{3, {square(0, 6), hole(1, 5)}}, {4, {square(2, 4)}}}, "utm-31n");
  run("Convert", "lake.vct*~$~lake.vxp*V*1*1*2");
  run("Convert", "~$~lake.vxp*~$~lake2.vct*V*1*2*2");
  expectGdalReads(dir_ / "~$~lake2.vct", ObjectType::Polygon,
                  {{3, {square(0, 6), hole(1, 5)}}, {4, {square(2, 4)}}});
  raster("lake.rst", f, std::vector<float>(36, 0));
  run("PolyRas", "~$~lake2.vct*lake.rst*1");
  auto cells = readBack(dir_ / "lake.rst").cells;
  const std::vector<float> want{3, 3, 3, 3, 3, 3,  //
                                3, 0, 0, 0, 0, 3,  //
                                3, 0, 4, 4, 0, 3,  //
                                3, 0, 4, 4, 0, 3,  //
                                3, 0, 0, 0, 0, 3,  //
                                3, 3, 3, 3, 3, 3};
  EXPECT_EQ(cells, want);
  raster("lake3.rst", f, std::vector<float>(36, 0));
  run("Rastervector", "1*3*~$~lake2.vct*lake3.rst");
  EXPECT_EQ(readBack(dir_ / "lake3.rst").cells, want);
  EXPECT_NE(runError("Rastervector", "1*1*~$~lake2.vct*lake3.rst").find("a point layer is needed"),
            std::string::npos);
}

TEST_F(RunVector, ConvertCopiesWithIntegerOrRealIds) {
  vector("st.vct", ObjectType::Point, {{12.5, {{{1, 1}}}}, {13.5, {{{2, 2}}}}, {7, {{{3, 3}}}}});
  run("Convert", "2*st.vct*~$~InpInt.vct*1*2*2");
  expectGdalReads(dir_ / "~$~InpInt.vct", ObjectType::Point,
                  {{12, {{{1, 1}}}}, {14, {{{2, 2}}}}, {7, {{{3, 3}}}}});  // half to even
  EXPECT_TRUE(gis::readVectorDoc(dir_ / "~$~InpInt.vdc").integerIds);
  run("Convert", "2*~$~InpInt.vct*~$~Real.vct*2*2*2");
  EXPECT_FALSE(gis::readVectorDoc(dir_ / "~$~Real.vdc").integerIds);
  // A point export: 7 + 4n lines, ids whole.
  run("Convert", "2*st.vct*~$~st.vxp*1*1*2");
  auto lines = base::readTextLines(dir_ / "~$~st.vxp");
  EXPECT_EQ(lines.size(), 7u + 4 * 3);
}

TEST_F(RunVector, VctAssignKeepsListedIdsWithTheirValues) {
  vector("st.vct", ObjectType::Point, {{1, {{{1, 1}}}}, {2, {{{2, 5}}}}, {3, {{{9, 9}}}}});
  gis::writeValues(dir_ / "~$~Et0.avl", {{0, 1}, {1, 95.3}, {3, 12}});
  run("Vctassign", "st.vct*~$~Vct_1.vct*~$~Et0.avl", "Tabular extraction");
  expectGdalReads(dir_ / "~$~Vct_1.vct", ObjectType::Point, {{95.3, {{{1, 1}}}}, {12, {{{9, 9}}}}});
  auto doc = gis::readVectorDoc(dir_ / "~$~Vct_1.vdc");
  EXPECT_FALSE(doc.integerIds);
  EXPECT_EQ(doc.minX, 1);
  EXPECT_EQ(doc.maxY, 9);
  EXPECT_EQ(doc.minValue, 12);
  EXPECT_EQ(doc.maxValue, 95.3);
  gis::writeValues(dir_ / "none.avl", {{8, 1}});
  EXPECT_EQ(runError("VctAssign", "st.vct*~$~Vct_2.vct*none.avl"),
            "VctAssign: no identifier of 'st.vct' is listed in 'none.avl'");
  EXPECT_FALSE(fs::exists(dir_ / "~$~Vct_2.vct"));
}

TEST_F(RunVector, ProjectVectorUtmToLatLongAndBack) {
  const std::vector<Point2> pts{{431234.5, 4581234.25}, {712345.75, 5712345.5}};
  vector("st.vct", ObjectType::Point, {{1, {{pts[0]}}}, {2, {{pts[1]}}}}, "utm-31n");
  run("Project", "2*st.vct*" + gis::Engine::instance().settings().georefFolder +
                     "utm-31n.ref*~$~Lat.vct*latlong",
      "Puntos");
  run("Project", "2*~$~Lat.vct*latlong.ref*~$~Utm.vct*UTM-31N");
  const auto t = utm31ToLatLong();
  auto lat = gdalRead(dir_ / "~$~Lat.vct");
  auto back = gdalRead(dir_ / "~$~Utm.vct");
  ASSERT_EQ(lat.ids.size(), 2u);
  ASSERT_EQ(back.ids.size(), 2u);
  for (int k = 0; k < 2; ++k) {
    double x = pts[k].x, y = pts[k].y;
    ASSERT_TRUE(t->Transform(1, &x, &y));
    EXPECT_NEAR(lat.geoms[k]->toPoint()->getX(), x, 1e-9);
    EXPECT_NEAR(lat.geoms[k]->toPoint()->getY(), y, 1e-9);
    EXPECT_NEAR(back.geoms[k]->toPoint()->getX(), pts[k].x, 1e-3);
    EXPECT_NEAR(back.geoms[k]->toPoint()->getY(), pts[k].y, 1e-3);
  }
  auto doc = gis::readVectorDoc(dir_ / "~$~Lat.vdc");
  EXPECT_EQ(doc.refSystem, "latlong");
  EXPECT_EQ(doc.refUnits, "deg");
  EXPECT_EQ(gis::readVectorDoc(dir_ / "~$~Utm.vdc").refSystem, "utm-31n");
  // latlong to latlong is a copy.
  run("Project", "2*~$~Lat.vct*latlong*~$~Lat2.vct*latlong.ref");
  EXPECT_EQ(gdalRead(dir_ / "~$~Lat2.vct").geoms[1]->toPoint()->getX(), lat.geoms[1]->toPoint()->getX());
  EXPECT_EQ(runError("Project", "2*st.vct*plane*~$~P.vct*latlong"),
            "Project: cannot transform between 'plane' and 'latlong'");
  EXPECT_NE(runError("Project", "2*st.vct*utm-31n*~$~P.vct*nowhere").find("nowhere"), std::string::npos);
}

TEST_F(RunVector, ProjectRasterOntoAGivenFrame) {
  auto f = vectest::frame(3, 2, 2.0, 2.3, 41.5, 41.7);
  f.refSystem = "latlong";
  f.refUnits = "deg";
  raster("~$~GgrLtt.rst", f, {41.65f, 41.65f, 41.65f, 41.55f, 41.55f, 41.55f}, gis::DataType::Real);
  run("Project",
      "1*~$~GgrLtt.rst*latlong.ref*~$~Ltt.rst*utm-31n.ref*420000*440000*4600000*4620000*4*4*0*1");
  auto out = readBack(dir_ / "~$~Ltt.rst");
  EXPECT_EQ(out.doc.dataType, gis::DataType::Real);
  EXPECT_EQ(out.frame().cols, 4);
  EXPECT_EQ(out.frame().refSystem, "utm-31n");
  EXPECT_EQ(out.frame().maxX, 440000);
  const auto t = utm31ToLatLong();
  int inside = 0;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      double x = 420000 + 5000 * (c + 0.5), y = 4620000 - 5000 * (r + 0.5);
      ASSERT_TRUE(t->Transform(1, &x, &y));
      float want = 0;
      if (x >= 2.0 && x <= 2.3 && y >= 41.5 && y <= 41.7) want = y >= 41.6 ? 41.65f : 41.55f;
      inside += want != 0;
      EXPECT_EQ(out.at(c, r), want) << c << " " << r;
    }
  EXPECT_GT(inside, 4);
  EXPECT_LT(inside, 16);
}

TEST_F(RunVector, LineErrorsNameTheProblem) {
  EXPECT_EQ(runError("PolyVec", "a*2*b*Y*0"), "PolyVec: parameter 2 (option) '2': must be 1");
  EXPECT_NE(runError("PolyVec", "a*1*b*X").find("parameter 4"), std::string::npos);
  EXPECT_NE(runError("Convert", "a.vct*b.vxp*Q*1*1*2").find("parameter 3"), std::string::npos);
  EXPECT_NE(runError("Rastervector", "2*2*a.rst*b.vct").find("parameter 2"), std::string::npos);
  EXPECT_NE(runError("XYZIDRIS", "2*1*none.vct*out.xyz").find("not found"), std::string::npos);
}
