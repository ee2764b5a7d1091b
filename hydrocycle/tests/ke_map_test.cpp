// The runoff-coefficient map through the real engine on small rasters: coefficients checked
// against the published table's values written out here, the slope against GDAL's Horn slope.
#include <gtest/gtest.h>

#include <gdal.h>
#include <gdal_utils.h>

#include <cmath>

#include "fixture.hpp"
#include "hydrocycle/ke_map.hpp"
#include "platform/base/files.hpp"
#include "platform/ui/ui.hpp"

using namespace hydrocycle;

namespace {

// Slope class 1 coefficients of a few cover and soil classes; each slope class above adds 0.05.
double expectedKe(int cover, int soil, int slopeClass) {
  struct Row {
    int cover, soil;
    double first;
  };
  const Row rows[] = {{1, 1, 0.60}, {1, 2, 0.50}, {1, 3, 0.30}, {2, 2, 0.40}, {3, 1, 0.45}, {4, 3, 0.10}, {5, 3, 0.05}};
  for (const Row& r : rows)
    if (r.cover == cover && r.soil == soil) return r.first + 0.05 * (slopeClass - 1);
  return 0;  // a cover or soil value outside the classes
}

std::size_t countRuns(const std::vector<KeRun>& runs, const std::string& module, const std::string& about) {
  std::size_t n = 0;
  for (const KeRun& r : runs) {
    if (r.module != module) continue;
    for (const std::string& p : r.params)
      if (p.find(about) != std::string::npos) {
        ++n;
        break;
      }
  }
  return n;
}

}  // namespace

class KeMap : public hctest::WorkFolder {
 protected:
  // 6 x 4 cells of 100 m; elevation rises `step` m per column, so inner cells have a slope of
  // `step` percent (whole steps are exact in the cells' 4-byte reals).
  void planeDem(double step) {
    raster("mna", frame, [&](int c, int) { return float(1000 + step * c); });
  }
  KeRequest request(const std::string& coverKind, const std::string& soilKind) const {
    return {w, w + "mna.rst", w + "cobertura" + coverKind, coverKind, w + "suelo" + soilKind, soilKind, "Ke"};
  }
  const gis::Frame frame = gistest::cellFrame(6, 4, 100, 500000, 2000000);
};

TEST_F(KeMap, RunsFollowTheLayerKinds) {
  EXPECT_EQ(keMapRuns(request(".rst", ".rst")).size(), 253u);
  EXPECT_EQ(keMapRuns(request(".vct", ".vct")).size(), 259u);
  const auto runs = keMapRuns(request(".rst", ".vct"));
  EXPECT_EQ(runs.size(), 256u);
  EXPECT_EQ(countRuns(runs, "Initial", "CSuelo") + countRuns(runs, "PolyRas", "CSuelo"), 0u);
  EXPECT_EQ(countRuns(runs, "Initial", "TSuelo") + countRuns(runs, "Convert", "TSuelo") +
                countRuns(runs, "PolyRas", "TSuelo"),
            3u);
  // The raster cover is classified straight from its file.
  EXPECT_EQ(runs[6].params, (std::vector<std::string>{"i", w + "cobertura.rst", "~$~CSuelo_1.rst", "2", "0", "0", "1", "1",
                                                      "1", "2", "0", "2", "999999", "-9999", "1"}));
  // The soil operand of cover x soil goes without extension; the last sum writes the result.
  EXPECT_EQ(countRuns(runs, "Overlay", "~$~TSuelo_3"), 5u);
  EXPECT_EQ(runs.back().params, (std::vector<std::string>{"1", "~$~Ke_75.rst", "~$~Ke73.rst", "Ke.rst"}));
  std::size_t coefficients = 0;
  for (const KeRun& r : runs) coefficients += r.coefficient ? 1 : 0;
  EXPECT_EQ(coefficients, 75u);
  EXPECT_EQ(keClassLines(0.65), (std::vector<std::string>{"0.65 1 2", "-9999"}));
  EXPECT_EQ(keClassLines(0.6), (std::vector<std::string>{"0.6 1 2", "-9999"}));
  EXPECT_EQ(keClassLines(0.05), (std::vector<std::string>{"0.05 1 2", "-9999"}));
}

TEST_F(KeMap, CoefficientsBySlopeCoverAndSoil) {
  // Inner cells (columns 1 to 4, rows 1 and 2) carry these cover and soil values; the border is 0.
  const int cover[2][4] = {{1, 5, 2, 3}, {4, 0, 6, 1}};
  const int soil[2][4] = {{1, 3, 2, 1}, {3, 1, 2, 4}};
  auto inner = [](int c, int r) { return c >= 1 && c <= 4 && r >= 1 && r <= 2; };
  raster("cobertura", frame, [&](int c, int r) { return inner(c, r) ? float(cover[r - 1][c - 1]) : 0.f; });
  raster("suelo", frame, [&](int c, int r) { return inner(c, r) ? float(soil[r - 1][c - 1]) : 0.f; });
  struct Case {
    double slope;
    int slopeClass;
  };
  // At a class bound the upper class holds.
  for (const Case& k : {Case{0.5, 1}, Case{1, 2}, Case{5, 3}, Case{20, 4}, Case{50, 5}, Case{60, 5}}) {
    SCOPED_TRACE(k.slope);
    planeDem(k.slope);
    std::size_t runs = 0;
    {
      // The coefficient file holds its two lines whenever a run reads it.
      ui::ProgressScope watch([&](const std::string&, long long, long long) {
        ++runs;
        if (auto rcl = base::resolveExisting(w + "~$~idrtemp.rcl")) {
          EXPECT_EQ(base::readTextLines(*rcl).size(), 2u);
        }
      });
      CalcKeMap(request(".rst", ".rst"));
    }
    EXPECT_EQ(runs, 253u);
    const gis::Raster ke = gis::readRaster(dir / "Ke.rst");
    for (int r = 1; r <= 2; ++r)
      for (int c = 1; c <= 4; ++c)
        EXPECT_NEAR(ke.at(c, r), expectedKe(cover[r - 1][c - 1], soil[r - 1][c - 1], k.slopeClass), 1e-6)
            << "cell " << c << "," << r;
    EXPECT_EQ(ke.at(0, 0), 0.f);
  }
  for (const std::string& f : files()) EXPECT_NE(f.rfind("~$~", 0), 0u) << f;
}

TEST_F(KeMap, VectorSoilIsBurntOnTheElevationGrid) {
  planeDem(60);
  raster("cobertura", frame, [](int, int) { return 1.f; });
  // Soil 1 under columns 0-1, 2 under 2-3, 3 under 4-5.
  std::vector<gis::Feature> polygons;
  for (int s = 1; s <= 3; ++s) {
    const double x0 = frame.minX + (s - 1) * 200, x1 = x0 + 200;
    polygons.push_back({double(s), {{{x0, frame.minY}, {x0, frame.maxY}, {x1, frame.maxY}, {x1, frame.minY}, {x0, frame.minY}}}});
  }
  gis::VectorDoc doc;
  doc.objectType = gis::ObjectType::Polygon;
  gis::writeVector(dir / "suelo.vct", gis::ObjectType::Polygon, polygons, doc);
  CalcKeMap(request(".rst", ".vct"));
  const gis::Raster ke = gis::readRaster(dir / "Ke.rst");
  for (int r = 1; r <= 2; ++r) {
    EXPECT_NEAR(ke.at(1, r), 0.80, 1e-6);
    EXPECT_NEAR(ke.at(2, r), 0.70, 1e-6);
    EXPECT_NEAR(ke.at(3, r), 0.70, 1e-6);
    EXPECT_NEAR(ke.at(4, r), 0.50, 1e-6);
  }
}

TEST_F(KeMap, CoverOnAnotherGridIsRefusedBeforeAnyRun) {
  planeDem(5);
  raster("cobertura", gistest::cellFrame(5, 4, 100, 500000, 2000000), [](int, int) { return 1.f; });
  raster("suelo", frame, [](int, int) { return 1.f; });
  try {
    CalcKeMap(request(".rst", ".rst"));
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("cobertura"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("rejilla"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "~$~Slope.rst"));
}

// The slope the map classifies (its first run) against GDAL's Horn slope in percent.
TEST_F(KeMap, SlopeAgreesWithGdal) {
  const gis::Frame f = gistest::cellFrame(40, 30, 25, 300000, 4000000);
  std::vector<float> dem(f.cellCount());
  raster("mna", f, [&](int c, int r) {
    const float z = float(800 + 60 * std::sin(c * 0.23) * std::cos(r * 0.19) + 4 * c - 1.5 * r);
    dem[std::size_t(r) * f.cols + c] = z;
    return z;
  });
  const KeRun surface = keMapRuns(request(".rst", ".rst")).front();
  ASSERT_EQ(surface.module, "Surface");
  gis::Engine::instance().runModule(surface.module, surface.params);
  const gis::Raster slope = gis::readRaster(dir / "~$~Slope.rst");

  GDALAllRegister();
  GDALDatasetH src = GDALCreate(GDALGetDriverByName("MEM"), "", f.cols, f.rows, 1, GDT_Float32, nullptr);
  double gt[6] = {f.minX, f.cellWidth(), 0, f.maxY, 0, -f.cellHeight()};
  GDALSetGeoTransform(src, gt);
  ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(src, 1), GF_Write, 0, 0, f.cols, f.rows, dem.data(), f.cols, f.rows,
                         GDT_Float32, 0, 0),
            CE_None);
  std::vector<std::string> args{"-of", "MEM", "-p", "-alg", "Horn"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  GDALDEMProcessingOptions* options = GDALDEMProcessingOptionsNew(argv.data(), nullptr);
  GDALDatasetH out = GDALDEMProcessing("", src, "slope", nullptr, options, nullptr);
  GDALDEMProcessingOptionsFree(options);
  ASSERT_NE(out, nullptr);
  std::vector<float> expected(f.cellCount());
  ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(out, 1), GF_Read, 0, 0, f.cols, f.rows, expected.data(), f.cols, f.rows,
                         GDT_Float32, 0, 0),
            CE_None);
  GDALClose(out);
  GDALClose(src);
  for (int r = 1; r < f.rows - 1; ++r)
    for (int c = 1; c < f.cols - 1; ++c) {
      const float g = expected[std::size_t(r) * f.cols + c];
      ASSERT_NEAR(slope.at(c, r), g, 2e-4 * std::max(1.0f, g)) << c << "," << r;
    }
}

// Run with its temporaries held in memory, the map leaves the folder a run writing them file by
// file leaves: with raster layers, and with vector layers burnt into rasters that Initial made.
TEST_F(KeMap, HeldTemporariesLeaveTheFolderOfAFileByFileRun) {
  const std::pair<std::string, std::string> kinds[] = {{".rst", ".rst"}, {".vct", ".vct"}};
  for (const auto& [coverKind, soilKind] : kinds) {
    SCOPED_TRACE(coverKind + " " + soilKind);
    auto inputs = [&] {
      // Slopes of every class across the columns.
      raster("mna", frame, [](int c, int r) { return float(1000 + 3 * c * c * c + 0.5 * r); });
      raster("cobertura", frame, [](int c, int r) { return float((c + 2 * r) % 6); });
      raster("suelo", frame, [](int c, int r) { return float((3 * c + r) % 4); });
      for (const std::string& name : {std::string("cobertura"), std::string("suelo")}) {
        std::vector<gis::Feature> polygons;
        for (int k = 1; k <= 3; ++k) {
          const double x0 = frame.minX + (k - 1) * 200, x1 = x0 + 200;
          polygons.push_back({double(name == "suelo" ? k : 6 - k),
                              {{{x0, frame.minY}, {x0, frame.maxY}, {x1, frame.maxY}, {x1, frame.minY}, {x0, frame.minY}}}});
        }
        gis::VectorDoc doc;
        doc.objectType = gis::ObjectType::Polygon;
        gis::writeVector(dir / (name + ".vct"), gis::ObjectType::Polygon, polygons, doc);
      }
    };
    expectTheSameFolderHeldOrNot(inputs, [&] { CalcKeMap(request(coverKind, soilKind)); });
  }
}
