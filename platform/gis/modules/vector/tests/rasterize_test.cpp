// Vector to raster: PointRas, LineRas and PolyRas on small grids, lines and polygons also against
// GDAL's rasterizer.
#include <gdal_alg.h>
#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "platform/gis/errors.hpp"
#include "vecgeom.hpp"

using gis::Feature;
using gis::Point2;
using namespace gis::vecops;
using vectest::frame;

namespace {

Feature point(double id, double x, double y) { return Feature{id, {{Point2{x, y}}}}; }

Feature multi(double id, std::vector<std::vector<Point2>> parts) { return Feature{id, std::move(parts)}; }

// GDAL's burn of the same geometries (ids as burn values, in order) onto cells of the same frame.
std::vector<float> gdalBurn(const gis::Frame& f, const std::vector<float>& start,
                            const std::vector<OGRGeometry*>& geoms, const std::vector<double>& ids,
                            bool allTouched) {
  GDALAllRegister();
  auto* mem = GetGDALDriverManager()->GetDriverByName("MEM");
  std::unique_ptr<GDALDataset> ds(mem->Create("", f.cols, f.rows, 1, GDT_Float32, nullptr));
  double gt[6] = {f.minX, f.cellWidth(), 0, f.maxY, 0, -f.cellHeight()};
  ds->SetGeoTransform(gt);
  auto cells = start;
  EXPECT_EQ(ds->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, f.cols, f.rows, cells.data(), f.cols,
                                           f.rows, GDT_Float32, 0, 0),
            CE_None);
  int band = 1;
  char** options = allTouched ? CSLSetNameValue(nullptr, "ALL_TOUCHED", "TRUE") : nullptr;
  std::vector<OGRGeometryH> handles;
  for (auto* g : geoms) handles.push_back(OGRGeometry::ToHandle(g));
  EXPECT_EQ(GDALRasterizeGeometries(GDALDataset::ToHandle(ds.get()), 1, &band, int(handles.size()),
                                    handles.data(), nullptr, nullptr, ids.data(), options, nullptr,
                                    nullptr),
            CE_None);
  CSLDestroy(options);
  EXPECT_EQ(ds->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, f.cols, f.rows, cells.data(), f.cols,
                                           f.rows, GDT_Float32, 0, 0),
            CE_None);
  return cells;
}

}  // namespace

struct CellCase {
  double x, y;
  int col, row;  // -1: outside
};

TEST(CellOf, EdgesBelongToTheCellRightAndBelowExceptAtTheFarEdges) {
  const auto f = frame(3, 2, 10, 40, 100, 120);  // cells 10 x 10
  const CellCase cases[] = {
      {10, 120, 0, 0},     // top-left corner
      {20, 115, 1, 0},     // on the edge between columns 0 and 1
      {15, 110, 0, 1},     // on the edge between rows 0 and 1
      {40, 115, 2, 0},     // on the max X edge: last column
      {15, 100, 0, 1},     // on the min Y edge: last row
      {40, 100, 2, 1},     // bottom-right corner
      {9.999, 110, -1, -1},
      {40.001, 110, -1, -1},
      {25, 120.001, -1, -1},
      {25, 99.999, -1, -1},
  };
  for (const auto& c : cases) {
    auto cell = cellOf(f, c.x, c.y);
    if (c.col < 0) {
      EXPECT_FALSE(cell) << c.x << " " << c.y;
    } else {
      ASSERT_TRUE(cell) << c.x << " " << c.y;
      EXPECT_EQ(cell->first, c.col) << c.x << " " << c.y;
      EXPECT_EQ(cell->second, c.row) << c.x << " " << c.y;
    }
  }
}

TEST(PointRas, LastPointWinsAndCountsAndOtherCellsKept) {
  const auto f = frame(3, 2, 0, 3, 0, 2);
  const std::vector<Feature> points{point(4, 0.2, 1.8), point(6, 0.7, 1.1), point(8, 3, 0),
                                    point(9, 5, 5)};
  std::vector<float> ids(6, -1);
  burnPoints(f, ids, points, PointBurn::Identifier);
  EXPECT_EQ(ids, (std::vector<float>{6, -1, -1, -1, -1, 8}));
  std::vector<float> counts(6, -1);
  burnPoints(f, counts, points, PointBurn::Count);
  EXPECT_EQ(counts, (std::vector<float>{2, -1, -1, -1, -1, 1}));
}

TEST(LineRas, DiagonalThroughCornersTakesOnlyTheCellsItCrosses) {
  const auto f = frame(3, 3, 0, 3, 0, 3);
  std::vector<float> cells(9, 0);
  burnLines(f, cells, {Feature{7, {{{0.5, 2.5}, {2.5, 0.5}}}}});
  EXPECT_EQ(cells, (std::vector<float>{7, 0, 0, 0, 7, 0, 0, 0, 7}));
  // Along a cell edge: the row below it.
  std::vector<float> edge(9, 0);
  burnLines(f, edge, {Feature{3, {{{0.5, 1}, {2.5, 1}}}}});
  EXPECT_EQ(edge, (std::vector<float>{0, 0, 0, 0, 0, 0, 3, 3, 3}));
}

TEST(LineRas, LaterLinesOverwriteAndOtherCellsKept) {
  const auto f = frame(3, 1, 0, 3, 0, 1);
  std::vector<float> cells{9, 9, 9};
  burnLines(f, cells, {Feature{1, {{{0.2, 0.5}, {1.5, 0.5}}}}, Feature{2, {{{1.2, 0.3}, {1.8, 0.6}}}}});
  EXPECT_EQ(cells, (std::vector<float>{1, 2, 9}));
}

TEST(LineRas, AgreesWithGdalAllTouched) {
  const auto f = frame(23, 17, 300, 300 + 23 * 25.0, 700, 700 + 17 * 25.0);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> ux(f.minX - 40, f.maxX + 40), uy(f.minY - 40, f.maxY + 40);
  for (int round = 0; round < 30; ++round) {
    std::vector<Feature> lines;
    std::vector<std::unique_ptr<OGRLineString>> geoms;
    std::vector<OGRGeometry*> raw;
    std::vector<double> ids;
    for (int n = 0; n < 3; ++n) {
      std::vector<Point2> line;
      for (int k = 0; k < 2 + int(rng() % 4); ++k) line.push_back({ux(rng), uy(rng)});
      lines.push_back(Feature{double(n + 1), {line}});
      geoms.push_back(vectest::ogrLine(line));
      raw.push_back(geoms.back().get());
      ids.push_back(n + 1);
    }
    std::vector<float> ours(f.cellCount(), 0);
    burnLines(f, ours, lines);
    auto theirs = gdalBurn(f, std::vector<float>(f.cellCount(), 0), raw, ids, true);
    int differ = 0;
    for (std::size_t k = 0; k < ours.size(); ++k) differ += ours[k] != theirs[k];
    EXPECT_EQ(differ, 0) << "round " << round;
  }
}

TEST(PolyRas, CentresInsideTakeTheIdHolesStayOutIslandsComeBack) {
  // 6 x 6 cells of 1: an outer square (0..6), a hole (1..5), an island in the hole (2..4) in one
  // feature, then a later polygon over cell (5, 0).
  const auto f = frame(6, 6, 0, 6, 0, 6);
  auto square = [](double a, double b) {
    return std::vector<Point2>{{a, b}, {a, a}, {b, a}, {b, b}, {a, b}};
  };
  std::vector<float> cells(36, -1);
  burnPolygons(f, cells,
               {multi(5, {square(0, 6), square(1, 5), square(2, 4)}),
                multi(8, {{{4.8, 6}, {6, 6}, {6, 4.8}, {4.8, 6}}})});
  const std::vector<float> want{5, 5, 5, 5, 5, 8,   //
                                5, -1, -1, -1, -1, 5,  //
                                5, -1, 5, 5, -1, 5,    //
                                5, -1, 5, 5, -1, 5,    //
                                5, -1, -1, -1, -1, 5,  //
                                5, 5, 5, 5, 5, 5};
  EXPECT_EQ(cells, want);
}

TEST(PolyRas, AgreesWithGdalRasterize) {
  const auto f = frame(31, 19, -120, -120 + 31 * 2.0, 40, 40 + 19 * 2.0);
  std::mt19937 rng(99);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int round = 0; round < 25; ++round) {
    std::vector<Feature> polys;
    std::vector<std::unique_ptr<OGRPolygon>> geoms;
    std::vector<OGRGeometry*> raw;
    std::vector<double> ids;
    for (int n = 0; n < 3; ++n) {
      // A star-shaped ring around a random centre, with a smaller hole around the same centre.
      const double cx = f.minX + unit(rng) * 62, cy = f.minY + unit(rng) * 38;
      const int k = 5 + int(rng() % 6);
      std::vector<Point2> outer, hole;
      for (int i = 0; i <= k; ++i) {
        const double a = 2 * M_PI * (i % k) / k;
        const double r = 6 + 10 * unit(rng);
        outer.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
        hole.push_back({cx + 2.5 * std::cos(-a), cy + 2.5 * std::sin(-a)});
      }
      outer.back() = outer.front();
      hole.back() = hole.front();
      Feature feat{double(n + 10), {outer}};
      if (round % 2) feat.parts.push_back(hole);
      geoms.push_back(vectest::ogrPolygon(feat));
      raw.push_back(geoms.back().get());
      ids.push_back(feat.id);
      polys.push_back(std::move(feat));
    }
    std::vector<float> ours(f.cellCount(), 0);
    burnPolygons(f, ours, polys);
    auto theirs = gdalBurn(f, std::vector<float>(f.cellCount(), 0), raw, ids, false);
    int differ = 0;
    for (std::size_t k = 0; k < ours.size(); ++k) differ += ours[k] != theirs[k];
    EXPECT_EQ(differ, 0) << "round " << round;
  }
}

// A band of rows burnt alone takes GDAL's cells of those rows, whichever rows the band holds; a
// band beyond the frame is refused.
TEST(PolyRas, ABandOfRowsAsGdalsRows) {
  const auto f = frame(23, 17, 300, 300 + 23 * 3.0, 10, 10 + 17 * 3.0);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> unit(0, 1);
  for (int round = 0; round < 20; ++round) {
    std::vector<Feature> polys;
    std::vector<std::unique_ptr<OGRPolygon>> geoms;
    std::vector<OGRGeometry*> raw;
    std::vector<double> ids;
    for (int n = 0; n < 3; ++n) {
      const double cx = f.minX + unit(rng) * 69, cy = f.minY + unit(rng) * 51;
      const int k = 4 + int(rng() % 5);
      std::vector<Point2> ring;
      for (int i = 0; i <= k; ++i) {
        const double a = 2 * M_PI * (i % k) / k, r = 5 + 20 * unit(rng);
        ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
      }
      ring.back() = ring.front();
      polys.push_back({double(n + 1), {ring}});
      geoms.push_back(vectest::ogrPolygon(polys.back()));
      raw.push_back(geoms.back().get());
      ids.push_back(n + 1);
    }
    const auto theirs = gdalBurn(f, std::vector<float>(f.cellCount(), 0), raw, ids, false);
    const int first = int(rng() % 17), count = 1 + int(rng() % std::uint32_t(17 - first));
    std::vector<float> band(std::size_t(count) * 23, 0);
    burnPolygonRows(f, first, band, polys);
    EXPECT_TRUE(std::equal(band.begin(), band.end(), theirs.begin() + first * 23))
        << "round " << round << ", rows " << first << " to " << first + count - 1;
  }
  std::vector<float> beyond(2 * 23);
  EXPECT_THROW(burnPolygonRows(f, 16, beyond, {}), gis::ModuleError);
  std::vector<float> partRow(30);
  EXPECT_THROW(burnPolygonRows(f, 0, partRow, {}), gis::ModuleError);
}

TEST(PolyRas, BurningPolyVecOutputGivesTheRasterBack) {
  // Every cell centre lies inside exactly its own region's outline, holes and pinches included.
  std::mt19937 rng(5);
  const auto f = frame(40, 30, 500000, 501200, 4100000, 4100900);
  for (int round = 0; round < 5; ++round) {
    std::vector<float> cells(f.cellCount());
    for (auto& v : cells) v = float(1 + rng() % (2 + round));
    std::vector<float> burnt(f.cellCount(), 0);
    burnPolygons(f, burnt, polygonsFromCells(f, cells, std::nullopt));
    EXPECT_EQ(burnt, cells) << "round " << round;
  }
}

// Whether a feature marks a cell, told without cells to burn into: by hand on a 3 x 2 frame of
// cells of 1, then against the burns themselves on features in, across, beside and around a frame.
TEST(MarksACell, AsTheBurnsMarkCells) {
  const auto f = frame(3, 2, 0, 3, 0, 2);
  using gis::ObjectType;
  auto square = [](double x0, double y0, double x1, double y1) {
    return std::vector<Point2>{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}};
  };
  struct Case {
    const char* what;
    ObjectType type;
    Feature feature;
    bool marks;
  };
  const Case cases[] = {
      {"point inside", ObjectType::Point, point(1, 1.5, 0.5), true},
      {"point on the max X edge", ObjectType::Point, point(1, 3, 1), true},
      {"point off the frame", ObjectType::Point, point(1, 5, 5), false},
      {"second point of a feature inside", ObjectType::Point, multi(1, {{{5, 5}}, {{0.5, 0.5}}}), true},
      {"line off the frame", ObjectType::Line, multi(1, {{{4, 4}, {5, 5}}}), false},
      {"line across, both ends off", ObjectType::Line, multi(1, {{{-1, 1}, {4, 1}}}), true},
      {"line passing above the frame", ObjectType::Line, multi(1, {{{-1, 2.5}, {4, 2.5}}}), false},
      {"line from the top-right corner outwards", ObjectType::Line, multi(1, {{{3, 2}, {4, 3}}}), true},
      {"polygon holding a cell centre", ObjectType::Polygon, multi(1, {square(0.2, 0.2, 0.8, 0.8)}), true},
      {"polygon inside a cell, no centre", ObjectType::Polygon, multi(1, {square(0.1, 0.1, 0.3, 0.3)}), false},
      {"polygon off the frame", ObjectType::Polygon, multi(1, {square(4, 4, 6, 6)}), false},
      {"polygon around the frame", ObjectType::Polygon, multi(1, {square(-1, -1, 4, 3)}), true},
  };
  for (const Case& c : cases) EXPECT_EQ(marksACell(f, c.feature, c.type), c.marks) << c.what;

  std::mt19937 rng(17);
  std::uniform_real_distribution<double> near(-3, 6);
  for (int round = 0; round < 300; ++round) {
    const auto type = ObjectType(1 + round % 3);
    std::vector<Point2> part;
    const int n = type == ObjectType::Point ? 1 : 2 + int(rng() % 3);
    for (int i = 0; i < n; ++i) part.push_back({near(rng), near(rng) * 2 / 3});
    if (type == ObjectType::Polygon) part.push_back(part.front());
    const Feature feature{7, {part}};
    std::vector<float> cells(f.cellCount(), 0);
    if (type == ObjectType::Point) burnPoints(f, cells, {feature}, PointBurn::Identifier);
    if (type == ObjectType::Line) burnLines(f, cells, {feature});
    if (type == ObjectType::Polygon) burnPolygons(f, cells, {feature});
    const bool burnt = std::any_of(cells.begin(), cells.end(), [](float v) { return v != 0; });
    EXPECT_EQ(marksACell(f, feature, type), burnt) << "round " << round;
  }
}
