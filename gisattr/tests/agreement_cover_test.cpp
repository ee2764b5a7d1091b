// The cover check against the engine: a raster sampled over an area by Window leaves 0 in exactly
// the area's cells that the check counts as outside it, and the check names raster, area and count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gisattr/agreement.hpp"
#include "gisattr/tests/fixture.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/vector.hpp"

namespace {

using gisattr::Area;
using gisattr::LayerCheck;
using gisattr_test::GisFolders;

gis::Frame frame(int cols, int rows, double minX, double minY, double cell, const std::string& system = "utm-14n") {
  gis::Frame f;
  f.cols = cols;
  f.rows = rows;
  f.minX = minX;
  f.maxX = minX + cols * cell;
  f.minY = minY;
  f.maxY = minY + rows * cell;
  f.refSystem = system;
  return f;
}

// The grid the area is taken on: 10 x 8 cells of 30 m, X 400000 to 400300, Y 2000000 to 2000240.
const gis::Frame kGrid = frame(10, 8, 400000, 2000000, 30);

class Cover : public GisFolders {
 protected:
  std::string raster(const std::string& name, const gis::Frame& f, const std::vector<float>& cells) {
    const std::string file = W() + name + ".rst";
    gis::writeRaster(file, f, gis::DataType::Real, cells);
    return file;
  }
  // A raster of 7 in every cell: a 0 after Window is a cell outside it.
  std::string sevens(const std::string& name, const gis::Frame& f) {
    return raster(name, f, std::vector<float>(f.cellCount(), 7.0f));
  }
  // The area on kGrid, 1 in every cell but those of the first row and the first column: columns
  // 1 to 9, rows 1 to 7, 63 cells, touching the east and south edges.
  std::string basin() {
    std::vector<float> cells(kGrid.cellCount(), 0.0f);
    for (int r = 1; r < kGrid.rows; ++r)
      for (int c = 1; c < kGrid.cols; ++c) cells[std::size_t(r) * kGrid.cols + c] = 1;
    return raster("cuenca", kGrid, cells);
  }
  // Polygons on kGrid's coordinates.
  std::string polygons(const std::string& name, const std::vector<gis::Feature>& features) {
    const std::string file = W() + name + ".vct";
    gis::VectorDoc doc;
    doc.objectType = gis::ObjectType::Polygon;
    doc.refSystem = "utm-14n";
    gis::writeVector(file, gis::ObjectType::Polygon, features, doc);
    return file;
  }
  // The engine's count: cells of the area on kGrid (its raster windowed onto kGrid, or its polygons
  // burnt by PolyRas) that the raster, windowed onto kGrid, leaves 0; and the area's cells.
  std::pair<std::size_t, std::size_t> engineCount(const std::string& rasterFile, const std::string& areaFile) {
    gis::Engine& e = gis::engine();
    const std::string grid = sevens("plantilla", kGrid);
    const std::string area = W() + "area_en_rejilla.rst";
    if (areaFile.ends_with(".vct")) {
      e.runModule("Initial", {area, "1", "1", "0", "1", grid, "m"});
      e.runModule("PolyRas", {areaFile, area, "1"});
    } else {
      e.runModule("Window", {areaFile, area, "3", grid});
    }
    e.runModule("Window", {rasterFile, W() + "muestra.rst", "3", grid});
    const std::vector<float> a = gis::readRaster(area).cells, s = gis::readRaster(W() + "muestra.rst").cells;
    std::size_t outside = 0, cells = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      cells += a[i] != 0;
      outside += a[i] != 0 && s[i] == 0;
    }
    return {outside, cells};
  }
};

// Rasters cut short, shifted by half a cell or on another grid: refused exactly when Window leaves
// a 0 in a cell of the area, with its count; the west and north edges hold the centres on them, the
// east and south ones do not.
TEST_F(Cover, CountsTheCellsWindowLeavesOutside) {
  struct Row {
    const char* name;
    gis::Frame raster;
    std::size_t outside;  // by hand
  };
  const Row rows[] = {
      {"the same grid", kGrid, 0},
      {"one column short on the east", frame(9, 8, 400000, 2000000, 30), 7},
      {"one column short on the west and one row on the north, where the area has no cells",
       frame(9, 7, 400030, 2000000, 30), 0},
      {"half a cell west: the last column's centres on its east edge", frame(10, 8, 399985, 2000000, 30), 7},
      {"a cell and a half east: the area's first column's centres on its west edge", frame(10, 8, 400045, 2000000, 30), 0},
      {"half a cell north: the last row's centres on its south edge", frame(10, 8, 400000, 2000015, 30), 9},
      {"a cell and a half south: the area's first row's centres on its north edge", frame(10, 8, 400000, 1999955, 30), 0},
      {"a coarser grid over the area", frame(5, 4, 400000, 2000000, 60), 0},
      {"a coarser grid a cell short on the south", frame(5, 3, 400000, 2000060, 60), 18},
      {"a finer grid one of its cells short on the east", frame(39, 32, 400000, 2000000, 7.5), 0},
      {"a finer grid two of its cells short on the east", frame(38, 32, 400000, 2000000, 7.5), 7},
  };
  const std::string area = basin();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string file = sevens("ocupacion", row.raster);
    const auto [outside, cells] = engineCount(file, area);
    EXPECT_EQ(outside, row.outside);
    EXPECT_EQ(cells, 63u);
    const std::string problem =
        LayerCheck().covers({"la ocupación del suelo", file}, {{"la cuenca", area}}, "tomarían el valor 0").problem();
    EXPECT_EQ(problem.empty(), outside == 0) << problem;
    if (outside != 0) {
      EXPECT_NE(problem.find(": " + std::to_string(outside) + " de sus 63 celdas quedan fuera, y tomarían el valor 0."),
                std::string::npos)
          << problem;
    }
  }
}

// The message: the raster with its bounds, the area, the count, the consequence, and the extent a
// raster must cover.
TEST_F(Cover, NamesRasterAreaCountAndTheExtentToCover) {
  const std::string area = basin();
  const std::string file = sevens("ocupacion", frame(9, 8, 400000, 2000000, 30));
  EXPECT_EQ(LayerCheck().covers({"la ocupación del suelo", file}, {{"la cuenca", area}}, "tomarían el valor 0").problem(),
            "La ocupación del suelo " + file + " (X de 400000 a 400270, Y de 2000000 a 2000240) no cubre la cuenca " +
                area + ": 7 de sus 63 celdas quedan fuera, y tomarían el valor 0. Elija un raster que cubra al menos X "
                "de 400030 a 400300, Y de 2000000 a 2000210, la extensión de la cuenca.");
  // Named by the polygons the user chose, its cells those of the raster read beside them.
  const std::string chosen = polygons("cuenca", {{1, {{{400100, 2000100}, {400100, 2000130}, {400130, 2000130},
                                                      {400130, 2000100}, {400100, 2000100}}}}});
  EXPECT_EQ(
      LayerCheck().covers({"la ocupación del suelo", file}, {{"la cuenca", chosen}, kGrid, area}, "tomarían el valor 0")
          .problem(),
      "La ocupación del suelo " + file + " (X de 400000 a 400270, Y de 2000000 a 2000240) no cubre la cuenca " + chosen +
          ": 7 de sus 63 celdas quedan fuera, y tomarían el valor 0. Elija un raster que cubra al menos X de 400030 a "
          "400300, Y de 2000000 a 2000210, la extensión de la cuenca.");
  // One cell, and a remedy of the command's own.
  std::vector<float> one(kGrid.cellCount(), 0.0f);
  one[std::size_t(3) * kGrid.cols + 9] = 4;
  const std::string single = raster("una", kGrid, one);
  EXPECT_EQ(LayerCheck().covers({"la altitud", file}, {{"la zona", single}}, "su altitud sería 0", "Otra.").problem(),
            "La altitud " + file + " (X de 400000 a 400270, Y de 2000000 a 2000240) no cubre la zona " + single +
                ": su única celda queda fuera, y su altitud sería 0. Otra.");
}

// An area laid onto a grid the command works on: polygons burnt as PolyRas burns them, a raster on
// another grid windowed as Window takes it.
TEST_F(Cover, AnAreaOnTheCommandsGrid) {
  auto square = [](double id, double x0, double y0, double x1, double y1) {
    return gis::Feature{id, {{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}}}};
  };
  struct Row {
    const char* name;
    std::string area;
    gis::Frame raster;
    std::size_t outside, cells;  // by hand
  };
  const gis::Frame coarse = frame(5, 4, 400000, 2000000, 60);
  const Row rows[] = {
      // Columns 2 to 8 (centres 400075 to 400255), rows 1 to 5: 35 cells; column 8 lies beyond 400240.
      {"polygons, the raster short of them", polygons("zona", {square(3, 400061, 2000061, 400262, 2000212)}),
       frame(8, 8, 400000, 2000000, 30), 5, 35},
      {"polygons within the raster", polygons("zona", {square(3, 400061, 2000061, 400262, 2000212)}), kGrid, 0, 35},
      // A coarse raster of 1 windowed onto kGrid: every cell; the raster short of column 9.
      {"a raster on a coarser grid", raster("zona60", coarse, std::vector<float>(coarse.cellCount(), 1.0f)),
       frame(9, 8, 400000, 2000000, 30), 8, 80},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string file = sevens("altitud", row.raster);
    const auto [outside, cells] = engineCount(file, row.area);
    EXPECT_EQ(outside, row.outside);
    EXPECT_EQ(cells, row.cells);
    const std::string problem =
        LayerCheck().covers({"la altitud", file}, {{"la cuenca", row.area}, kGrid}, "x").problem();
    EXPECT_EQ(problem.empty(), row.outside == 0) << problem;
    if (row.outside != 0) {
      EXPECT_NE(problem.find(": " + std::to_string(row.outside) + " de sus " + std::to_string(row.cells) + " celdas"),
                std::string::npos)
          << problem;
    }
  }
}

// What the check leaves to others: a raster in another reference system (the system check's
// refusal), a missing file, polygons without the grid they are burnt onto, and an area without
// cells; the first refusal of the command stays the one given.
TEST_F(Cover, LeavesAlone) {
  const std::string area = basin();
  const std::string other = sevens("otro", frame(9, 8, 400000, 2000000, 30, "utm-13n"));
  const std::string zone = polygons("zona", {{1, {{{400061, 2000061}, {400061, 2000212}, {400262, 2000212},
                                                    {400262, 2000061}, {400061, 2000061}}}}});
  const std::string shortRaster = sevens("corta", frame(9, 8, 400000, 2000000, 30));
  EXPECT_EQ(LayerCheck().covers({"la altitud", other}, {{"la cuenca", area}}, "x").problem(), "");
  EXPECT_EQ(LayerCheck().covers({"la altitud", W() + "no.rst"}, {{"la cuenca", area}}, "x").problem(), "");
  EXPECT_EQ(LayerCheck().covers({"la altitud", shortRaster}, {{"la cuenca", W() + "no.rst"}}, "x").problem(), "");
  EXPECT_EQ(LayerCheck().covers({"la altitud", shortRaster}, {{"la cuenca", zone}}, "x").problem(), "");
  const std::string empty = raster("vacia", kGrid, std::vector<float>(kGrid.cellCount(), 0.0f));
  EXPECT_EQ(LayerCheck().covers({"la altitud", shortRaster}, {{"la cuenca", empty}}, "x").problem(), "");
  LayerCheck c;
  c.also([] { return std::string("antes"); }).covers({"la altitud", shortRaster}, {{"la cuenca", area}}, "x");
  EXPECT_EQ(c.problem(), "antes");
}

}  // namespace
