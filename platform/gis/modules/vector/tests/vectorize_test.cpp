// Raster to vector: PointVec, LineVec and PolyVec on small grids, PolyVec also against GDAL's
// polygonizer.
#include <gdal_alg.h>
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>

#include <map>
#include <random>

#include "platform/gis/errors.hpp"
#include "vecgeom.hpp"

using gis::Feature;
using gis::Point2;
using namespace gis::vecops;
using vectest::frame;

namespace {

std::vector<Point2> pts(std::initializer_list<std::pair<double, double>> xy) {
  std::vector<Point2> out;
  for (auto [x, y] : xy) out.push_back({x, y});
  return out;
}

void expectRing(const std::vector<Point2>& got, const std::vector<Point2>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t k = 0; k < got.size(); ++k) {
    EXPECT_DOUBLE_EQ(got[k].x, want[k].x) << "vertex " << k;
    EXPECT_DOUBLE_EQ(got[k].y, want[k].y) << "vertex " << k;
  }
}

}  // namespace

TEST(PointVec, OnePointPerNonZeroCellRowMajorAtCentres) {
  const auto f = frame(3, 3, 100, 130, 200, 230);
  const std::vector<float> cells{0, 5, 0,  //
                                 0, 0, 0,  //
                                 7, 0, 2.5f};
  auto points = pointsFromCells(f, cells);
  ASSERT_EQ(points.size(), 3u);
  const double want[3][3] = {{5, 115, 225}, {7, 105, 205}, {2.5, 125, 205}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(points[k].id, want[k][0]);
    ASSERT_EQ(points[k].parts.size(), 1u);
    ASSERT_EQ(points[k].parts[0].size(), 1u);
    EXPECT_DOUBLE_EQ(points[k].parts[0][0].x, want[k][1]);
    EXPECT_DOUBLE_EQ(points[k].parts[0][0].y, want[k][2]);
  }
  EXPECT_TRUE(pointsFromCells(f, std::vector<float>(9, 0)).empty());
}

TEST(LineVec, WalksPathsFromAnEndAndNumbersSetsInRowMajorOrder) {
  // Set 1: an L with a diagonal step; set 2: one lone cell; cells hold any non-zero value.
  const auto f = frame(5, 4, 0, 50, 0, 40);
  const std::vector<float> cells{0, 0, 0, 0, 4,  //
                                 1, 0, 0, 0, 0,  //
                                 1, 0, 0, 0, 0,  //
                                 0, 1, 3, 3, 0};
  auto lines = linesFromCells(f, cells);
  ASSERT_EQ(lines.size(), 2u);
  // The lone cell (4, 0) comes first in row-major order.
  EXPECT_EQ(lines[0].id, 1);
  expectRing(lines[0].parts.at(0), pts({{45, 35}, {45, 35}}));
  EXPECT_EQ(lines[1].id, 2);
  // Ends (0,1) and (3,3) both have one neighbour; (0,1) is first in row-major order.
  expectRing(lines[1].parts.at(0), pts({{5, 25}, {5, 15}, {15, 5}, {25, 5}, {35, 5}}));
}

TEST(LineVec, StaircaseTakesEdgeNeighboursBeforeDiagonals) {
  const auto f = frame(3, 2, 0, 3, 0, 2);
  const std::vector<float> cells{1, 1, 0,  //
                                 0, 1, 1};
  auto lines = linesFromCells(f, cells);
  ASSERT_EQ(lines.size(), 1u);
  expectRing(lines[0].parts.at(0), pts({{0.5, 1.5}, {1.5, 1.5}, {1.5, 0.5}, {2.5, 0.5}}));
}

TEST(LineVec, BranchFailsNamingTheCell) {
  const auto f = frame(5, 3, 0, 5, 0, 3);
  const std::vector<float> cells{0, 0, 2, 0, 0,  //
                                 0, 0, 2, 0, 0,  //
                                 2, 2, 2, 2, 2};
  try {
    linesFromCells(f, cells);
    FAIL() << "a branching set must fail";
  } catch (const gis::ModuleError& e) {
    EXPECT_STREQ(e.what(), "LineVec: cells of value 2 branch at column 2, row 1");
  }
}

TEST(PolyVec, TwoRegionsAndAHole) {
  const auto f = frame(3, 3, 0, 3, 10, 13);
  const std::vector<float> cells{1, 1, 1,  //
                                 1, 2, 1,  //
                                 1, 1, 1};
  auto polys = polygonsFromCells(f, cells, 0.0);
  ASSERT_EQ(polys.size(), 2u);
  EXPECT_EQ(polys[0].id, 1);
  ASSERT_EQ(polys[0].parts.size(), 2u);
  // Outer ring clockwise from the top-left corner, a vertex at every cell corner.
  expectRing(polys[0].parts[0], pts({{0, 13}, {1, 13}, {2, 13}, {3, 13}, {3, 12}, {3, 11}, {3, 10},
                                     {2, 10}, {1, 10}, {0, 10}, {0, 11}, {0, 12}, {0, 13}}));
  // The hole counter-clockwise.
  expectRing(polys[0].parts[1], pts({{1, 11}, {2, 11}, {2, 12}, {1, 12}, {1, 11}}));
  EXPECT_EQ(polys[1].id, 2);
  ASSERT_EQ(polys[1].parts.size(), 1u);
  expectRing(polys[1].parts[0], pts({{1, 12}, {2, 12}, {2, 11}, {1, 11}, {1, 12}}));
  EXPECT_LT(vectest::signedArea2(polys[0].parts[0]), 0);
  EXPECT_GT(vectest::signedArea2(polys[0].parts[1]), 0);
}

struct RegionCase {
  const char* name;
  int cols, rows;
  std::vector<float> cells;
  std::optional<double> background;
  std::vector<double> ids;  // features in order
};

class PolyVecRegions : public ::testing::TestWithParam<RegionCase> {};

TEST_P(PolyVecRegions, FeatureIdsInOrderOfFirstCell) {
  const auto& c = GetParam();
  auto polys = polygonsFromCells(frame(c.cols, c.rows, 0, c.cols, 0, c.rows), c.cells, c.background);
  std::vector<double> ids;
  for (const auto& p : polys) ids.push_back(p.id);
  EXPECT_EQ(ids, c.ids);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PolyVecRegions,
    ::testing::Values(
        // One value in two separate regions gives two features.
        RegionCase{"RegionsOneTwoOne", 3, 1, {1, 2, 1}, 0.0, {1, 2, 1}},
        // Cells touching at a corner only are separate regions (4-connectivity).
        RegionCase{"DiagonalApart", 2, 2, {1, 0, 0, 1}, 0.0, {1, 1}},
        RegionCase{"BackgroundLeftOut", 3, 2, {0, 0, 3, 0, 4, 4}, 0.0, {3, 4}},
        RegionCase{"NoBackgroundKeepsZero", 3, 2, {0, 0, 3, 0, 4, 4}, std::nullopt, {0, 3, 4}},
        RegionCase{"OtherBackground", 2, 2, {-1, 5, 5, -1}, -1.0, {5, 5}},
        RegionCase{"AllBackground", 2, 2, {0, 0, 0, 0}, 0.0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PolyVec, AllZeroRasterWithoutBackgroundReturnsItsFrame) {
  const auto f = frame(4, 3, 500000, 500120, 4100000, 4100090);
  auto polys = polygonsFromCells(f, std::vector<float>(12, 0), std::nullopt);
  ASSERT_EQ(polys.size(), 1u);
  EXPECT_EQ(polys[0].id, 0);
  ASSERT_EQ(polys[0].parts.size(), 1u);
  EXPECT_EQ(polys[0].parts[0].size(), 2u * (4 + 3) + 1);  // every cell corner of the border
  auto e = extentOf(polys);
  EXPECT_EQ(e.minX, f.minX);
  EXPECT_EQ(e.maxX, f.maxX);
  EXPECT_EQ(e.minY, f.minY);
  EXPECT_EQ(e.maxY, f.maxY);
}

TEST(PolyVec, IslandInAHoleIsAFeatureOfItsOwn) {
  const std::vector<float> cells{1, 1, 1, 1, 1,  //
                                 1, 0, 0, 0, 1,  //
                                 1, 0, 1, 0, 1,  //
                                 1, 0, 0, 0, 1,  //
                                 1, 1, 1, 1, 1};
  auto polys = polygonsFromCells(frame(5, 5, 0, 5, 0, 5), cells, 0.0);
  ASSERT_EQ(polys.size(), 2u);
  EXPECT_EQ(polys[0].parts.size(), 2u);  // the frame ring with a 3 x 3 hole
  EXPECT_DOUBLE_EQ(vectest::signedArea2(polys[0].parts[1]), 2 * 9.0);
  EXPECT_EQ(polys[1].parts.size(), 1u);
  EXPECT_DOUBLE_EQ(vectest::signedArea2(polys[1].parts[0]), -2 * 1.0);
}

namespace {

// GDAL's polygonizer on the same cells: polygons grouped by value.
std::multimap<double, std::unique_ptr<OGRGeometry>> gdalPolygons(const gis::Frame& f,
                                                                 const std::vector<float>& cells,
                                                                 std::optional<double> background) {
  GDALAllRegister();
  auto* mem = GetGDALDriverManager()->GetDriverByName("MEM");
  std::unique_ptr<GDALDataset> ds(mem->Create("", f.cols, f.rows, 1, GDT_Float32, nullptr));
  std::unique_ptr<GDALDataset> maskDs(mem->Create("", f.cols, f.rows, 1, GDT_Byte, nullptr));
  double gt[6] = {f.minX, f.cellWidth(), 0, f.maxY, 0, -f.cellHeight()};
  ds->SetGeoTransform(gt);
  auto data = cells;
  EXPECT_EQ(ds->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, f.cols, f.rows, data.data(), f.cols,
                                           f.rows, GDT_Float32, 0, 0),
            CE_None);
  std::vector<GByte> mask(cells.size());
  for (std::size_t k = 0; k < cells.size(); ++k)
    mask[k] = background && cells[k] == float(*background) ? 0 : 1;
  EXPECT_EQ(maskDs->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, f.cols, f.rows, mask.data(), f.cols,
                                               f.rows, GDT_Byte, 0, 0),
            CE_None);
  auto* memv = GetGDALDriverManager()->GetDriverByName("Memory");
  std::unique_ptr<GDALDataset> out(memv->Create("", 0, 0, 0, GDT_Unknown, nullptr));
  OGRLayer* layer = out->CreateLayer("p", nullptr, wkbPolygon, nullptr);
  OGRFieldDefn field("v", OFTReal);
  layer->CreateField(&field);
  EXPECT_EQ(GDALFPolygonize(ds->GetRasterBand(1), maskDs->GetRasterBand(1), layer, 0, nullptr,
                            nullptr, nullptr),
            CE_None);
  std::multimap<double, std::unique_ptr<OGRGeometry>> result;
  layer->ResetReading();
  while (OGRFeature* feat = layer->GetNextFeature()) {
    result.emplace(feat->GetFieldAsDouble(0), feat->StealGeometry());
    OGRFeature::DestroyFeature(feat);
  }
  return result;
}

}  // namespace

TEST(PolyVec, AgreesWithGdalPolygonize) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 20; ++round) {
    const int cols = 7 + round % 5, rows = 5 + round % 4;
    const auto f = frame(cols, rows, 1000, 1000 + 30.0 * cols, 2000, 2000 + 30.0 * rows);
    std::vector<float> cells(std::size_t(cols) * rows);
    for (auto& v : cells) v = float(rng() % 3);
    const std::optional<double> background = round % 2 ? std::optional<double>(0.0) : std::nullopt;
    auto ours = polygonsFromCells(f, cells, background);
    auto theirs = gdalPolygons(f, cells, background);
    ASSERT_EQ(ours.size(), theirs.size()) << "round " << round;
    // Per value: the same number of polygons, covering the same ground.
    std::map<double, std::vector<const Feature*>> byId;
    for (const auto& p : ours) byId[p.id].push_back(&p);
    for (const auto& [id, list] : byId) {
      EXPECT_EQ(list.size(), theirs.count(id)) << "round " << round << " value " << id;
      double ourArea = 0, theirArea = 0;
      OGRMultiPolygon ourAll, theirAll;
      for (const Feature* p : list) {
        auto g = vectest::ogrPolygon(*p);
        ourArea += g->get_Area();
        ourAll.addGeometryDirectly(g.release());
      }
      auto [lo, hi] = theirs.equal_range(id);
      for (auto it = lo; it != hi; ++it) {
        theirArea += it->second->toPolygon()->get_Area();
        theirAll.addGeometry(it->second.get());
      }
      EXPECT_DOUBLE_EQ(ourArea, theirArea) << "round " << round << " value " << id;
      std::unique_ptr<OGRGeometry> a(ourAll.UnionCascaded()), b(theirAll.UnionCascaded());
      ASSERT_TRUE(a && b);
      std::unique_ptr<OGRGeometry> diff(a->SymDifference(b.get()));
      ASSERT_TRUE(diff);
      EXPECT_LT(OGR_G_Area(OGRGeometry::ToHandle(diff.get())), 1e-6)
          << "round " << round << " value " << id;
    }
  }
}
