// The basin name, the grid placed around a basin, the square numbers, the checks made before a
// command and the grid built through the GIS with its count of squares.
#include <gtest/gtest.h>

#include <map>

#include "cequeau/basin_grid.hpp"
#include "cequeau/deepening.hpp"
#include "cequeau/tests/fixture.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/vector.hpp"
#include "platform/gis/zone_listing.hpp"

namespace {

using cequeau::BasinNameInput;

TEST(BasinName, PlannedFromTheDeepeningAndRelocationSettings) {
  struct Case {
    bool deepen;
    std::string widthCells, width, depth;
    bool relocate;
    std::string radiusCells, radius, current;
    std::optional<std::string> expected;
  } cases[] = {
      {true, "3", "75", "10", true, "2", "50", "Cnc0x0x0.vct", "Cnc3x10x2.vct"},
      {false, "3", "75", "10", false, "2", "50", "Cnc3x10x2.vct", "Cnc0x0x0.vct"},
      {true, "5", "125", "12.5", false, "1", "25", "", "Cnc5x12x0.vct"},   // halves to even
      {true, "5", "125", "13,5", false, "1", "25", "", "Cnc5x14x0.vct"},   // typed with a comma
      {true, "5", "", "10", true, "4", "100", "Cnc", "Cnc0x0x4.vct"},      // no width text
      {true, "5", "125", "", true, "4", "", "Cnc1.vct", "Cnc0x0x0.vct"},  // no depth, no radius text
      {true, "5", "125", "hondo", false, "1", "", "", "Cnc0x0x0.vct"},     // not a number
      {true, "3", "75", "10", true, "2", "50", "MiCuenca.vct", std::nullopt},  // typed by the user
  };
  for (const Case& c : cases) {
    BasinNameInput in{c.deepen, c.widthCells, c.width, c.depth, c.relocate, c.radiusCells, c.radius, c.current};
    EXPECT_EQ(cequeau::plannedBasinName(in), c.expected) << c.depth << " " << c.current;
  }
  EXPECT_EQ(cequeau::basinPathOf("Cnc3x10x2.vct"), "Cnc3x10x2");
  EXPECT_EQ(cequeau::basinPathOf("Cuenca"), "Cuenca");
  EXPECT_EQ(cequeau::basinPathOf(".vct"), "");
}

TEST(GridOrigin, PlacesTheGridAroundTheBasin) {
  struct Case {
    cequeau::Bounds b;
    double cell;
    long long factor;
    long long west, south, columns, rows;
    double east, north;
  } cases[] = {
      // 25 x 20 = 500: 4444 div 500 + 3 = 11 columns, 750 div 500 + 3 = 4 rows.
      {{1234, 5678, 200, 950}, 25, 20, 500, -500, 11, 4, 6000, 1500},
      // Truncation and division toward zero: -1234.5 -> -1234 div 500 = -2 -> -1000 - 500.
      {{-1234.5, -100, -99.9, 400}, 25, 20, -1500, -500, 5, 3, 1000, 1000},
      // A side of 254.5 rounds to 254 (halves to even) for the origin and counts; the edges
      // take 254.5: west 3 x 254 - 254 = 508, east 508 + 6 x 254.5.
      {{1000, 2000, 0, 600}, 0.5, 509, 508, -254, 6, 5, 508 + 6 * 254.5, -254 + 5 * 254.5},
      // 253.5 rounds to 254 as well.
      {{1000, 2000, 0, 600}, 0.5, 507, 508, -254, 6, 5, 508 + 6 * 253.5, -254 + 5 * 253.5},
  };
  for (const Case& c : cases) {
    const auto g = cequeau::gridOrigin(c.b, c.cell, c.factor);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->west, c.west);
    EXPECT_EQ(g->south, c.south);
    EXPECT_EQ(g->columns, c.columns);
    EXPECT_EQ(g->rows, c.rows);
    EXPECT_DOUBLE_EQ(g->east, c.east);
    EXPECT_DOUBLE_EQ(g->north, c.north);
  }
  // Sides that round to 0 (an elevation in degrees) are refused; 0.75 rounds to 1.
  EXPECT_FALSE(cequeau::gridOrigin({0, 1, 0, 1}, 0.00083, 10));
  EXPECT_FALSE(cequeau::gridOrigin({0, 1, 0, 1}, 0.5, 1));
  EXPECT_TRUE(cequeau::gridOrigin({0, 1, 0, 1}, 0.75, 1));
}

TEST(SquareNumbers, ColumnTimesHundredPlusRowFromTheSouthWest) {
  // First column 10, first row 10, 3 columns and 2 rows, in raster order (north row first).
  EXPECT_EQ(cequeau::squareNumbers(10, 10, 3, 2), (std::vector<int>{1011, 1111, 1211, 1010, 1110, 1210}));
  EXPECT_EQ(cequeau::squareNumber(99, 1), 9901);
  for (auto [f, even] : std::vector<std::pair<long long, long long>>{{11, 10}, {10, 10}, {1, 1}, {2, 2}, {99999, 99998}})
    EXPECT_EQ(cequeau::evenFactor(f), even) << f;
}

// A number typed into a cequeau form: a text that settles its reading is read by it whatever the
// form settles; one that reads two ways only by what the form settles (its own numbers, "." always).
TEST(Checks, TypedNumbersReadByWhatTheFormSettles) {
  using C = base::Convention;
  const struct {
    const char* text;
    C settled;
    std::optional<double> value;
  } cases[] = {{"1.125", C::Point, 1.125}, {"1,700", C::Point, 1700},   {"1,700", C::Comma, 1.7},
               {"1,700", C::Unsettled, std::nullopt}, {"1.700", C::Unsettled, std::nullopt},
               {"0,5", C::Point, 0.5},     {"1.234,5", C::Point, 1234.5}, {"12.5", C::Comma, 12.5}};
  for (const auto& c : cases) EXPECT_EQ(cequeau::typedNumber(c.text, c.settled), c.value) << c.text;
}

TEST(Checks, RefuseWhatWouldFailOrCollideBeforeAnyCommand) {
  // One rule for both deepening forms (cequeaulink and channeldeepen): an empty depth is refused
  // like any depth that is not a number above 0, and the width factor stays odd.
  const struct {
    const char *cells, *width, *depth, *problem;
  } deepening[] = {{"3", "75", "10", ""},
                   {"1", "25", "0,5", ""},
                   {"3", "75", "", "Profundidad : valor positivo (entero o real). El campo está vacío."},
                   {"3", "75", "0", "Profundidad : valor positivo (entero o real). \"0\" no lo es."},
                   {"3", "75", "-2", "Profundidad : valor positivo (entero o real). \"-2\" no lo es."},
                   {"3", "75", "diez", "Profundidad : valor positivo (entero o real). \"diez\" no lo es."},
                   {"3", "75", "inf", "Profundidad : valor positivo (entero o real). \"inf\" no lo es."},
                   {"3", "", "10", "Llenar campos en blanco."},
                   {"3", "-1", "10", "Anchura no válida: \"-1\"."},
                   {"4", "100", "10", "El factor de anchura \"4\" no es válido: debe ser un entero impar entre 1 y 99."},
                   {"0", "0", "10", "El factor de anchura \"0\" no es válido: debe ser un entero impar entre 1 y 99."},
                   // A typed depth that reads two ways is refused naming both readings; the width is
                   // the one the form shows (cell side 0.375 x 3), written with "." always.
                   {"3", "75", "1,500",
                    "Profundidad \"1,500\" puede ser 1500 con separador de miles o 1.500 con coma decimal: escriba el "
                    "número sin separador de miles (1500) o con cuatro decimales (1,5000)."},
                   {"3", "1.125", "10", ""}};
  for (const auto& c : deepening)
    EXPECT_EQ(cequeau::deepeningProblem(c.cells, c.width, c.depth), c.problem) << c.cells << "/" << c.depth;

  cequeau::GridValues ok{"500", "-500", 25, 20, 10, 10, 11, 4, false};
  EXPECT_EQ(cequeau::gridProblem(ok), "");
  struct Case {
    void (*change)(cequeau::GridValues&);
    const char* fragment;
  } cases[] = {
      {[](cequeau::GridValues& g) { g.west = "abc"; }, "\"abc\""},
      {[](cequeau::GridValues& g) { g.west = "1.500"; },
       "El borde oeste de la malla \"1.500\" puede ser 1500 con separador de miles o 1.500 con punto decimal: escriba "
       "el número sin separador de miles (1500) o con cuatro decimales (1.5000)."},
      {[](cequeau::GridValues& g) { g.south = "-2,250"; },
       "El borde sur de la malla \"-2,250\" puede ser -2250 con separador de miles o -2.250 con coma decimal"},
      {[](cequeau::GridValues& g) { g.south = ""; }, "sur"},
      {[](cequeau::GridValues& g) { g.cellSide = 0.0008; }, "grados"},
      {[](cequeau::GridValues& g) { g.columns = 91; }, "100"},  // 10 + 91 - 1
      {[](cequeau::GridValues& g) { g.firstRow = 97; }, "línea"},
      {[](cequeau::GridValues& g) { g.divided = true, g.factor = 1, g.cellSide = 500; }, "factor de 2"},
  };
  for (const Case& c : cases) {
    cequeau::GridValues g = ok;
    c.change(g);
    EXPECT_NE(cequeau::gridProblem(g).find(c.fragment), std::string::npos) << cequeau::gridProblem(g);
  }
  cequeau::GridValues edge = ok;
  edge.columns = 90;  // last column 99
  edge.firstRow = 96;  // last row 99
  EXPECT_EQ(cequeau::gridProblem(edge), "");
  EXPECT_EQ(cequeau::squaresQuestion(0), "0 cuadros enteros intersectan la cuenca. Generar archivos para CEQUeau?");
}

class GridRun : public cequeau_test::WorkFolder {
 protected:
  // A rectangular basin of id 7 from X 102 to 178 and Y 212 to 258 on 10 m cells: with a factor of
  // 4 (squares of 40) the grid starts at X 40, Y 160 with 4 columns and 4 rows, and the basin's
  // cell centres fall in columns 11 to 13 (2, 4 and 2 cells) and rows 11 and 12 (3 and 2 cells).
  void basinPolygon() {
    gis::Feature f;
    f.id = 7;
    f.parts = {{{102, 212}, {178, 212}, {178, 258}, {102, 258}, {102, 212}}};
    gis::VectorDoc doc;
    doc.refSystem = "utm-17n";
    gis::writeVector(data() + "Cuenca.vct", gis::ObjectType::Polygon, {f}, doc);
  }
  cequeau::GridRequest request() {
    const auto g = cequeau::gridOrigin({102, 178, 212, 258}, 10, 4);
    cequeau::GridRequest r;
    r.workingFolder = W();
    r.basin = data() + "Cuenca";
    r.subFolder = "4";
    r.west = double(g->west);
    r.east = g->east;
    r.south = double(g->south);
    r.north = g->north;
    r.columns = int(g->columns);
    r.rows = int(g->rows);
    r.factor = 4;
    return r;
  }
  void expectSquares(const cequeau::GridResult& got) {
    EXPECT_EQ(got.grid, W() + "CquCdr4");
    EXPECT_EQ(got.squares, 6);
    const gis::Raster grid = gis::readRaster(got.grid + ".rst");
    EXPECT_EQ(grid.frame().cols, 4);
    EXPECT_EQ(grid.frame().rows, 4);
    EXPECT_DOUBLE_EQ(grid.frame().minX, 40);
    EXPECT_DOUBLE_EQ(grid.frame().maxX, 200);
    EXPECT_DOUBLE_EQ(grid.frame().minY, 160);
    EXPECT_DOUBLE_EQ(grid.frame().maxY, 320);
    EXPECT_EQ(grid.cells, (std::vector<float>{1013, 1113, 1213, 1313, 1012, 1112, 1212, 1312, 1011, 1111, 1211,
                                              1311, 1010, 1110, 1210, 1310}));
    EXPECT_TRUE(std::filesystem::exists(got.grid + ".vct"));
    const gis::Raster basin = gis::readRaster(W() + "~$~Cnc.rst");
    EXPECT_EQ(basin.frame().cols, 16);
    float total = 0;
    for (float v : basin.cells) {
      EXPECT_TRUE(v == 0 || v == 1) << v;
      total += v;
    }
    EXPECT_EQ(total, 8 * 5);
    std::map<long long, double> counts;
    for (const auto& z : gis::readZoneListing(W() + "~$~PhyCll.avl")) counts[z.zone] = z.value;
    const std::map<long long, double> expected = {{1111, 6}, {1112, 4}, {1211, 12}, {1212, 8}, {1311, 6}, {1312, 4}};
    EXPECT_EQ(counts, expected);
  }
};

TEST_F(GridRun, PolygonBasinIsBurntOntoTheSquaresAndCounted) {
  basinPolygon();
  expectSquares(cequeau::buildGrid(request()));
}

// The squares' frame is known before anything is written, as the grid's run then makes it, bounds
// that do not fall on whole numbers included.
TEST_F(GridRun, TheSquaresFrameIsTheOneTheGridMakes) {
  basinPolygon();
  for (const double shift : {0.0, 1.0 / 3}) {
    SCOPED_TRACE(shift);
    cequeau::GridRequest r = request();
    r.west += shift;
    r.east += shift;
    r.south -= shift;
    r.north -= shift;
    const gis::Frame planned = cequeau::squaresFrame(r);
    cequeau::buildGrid(r);
    const gis::Frame made = gis::readRasterFrame(W() + "~$~Cdr.rst").frame;
    EXPECT_EQ(planned.cols, made.cols);
    EXPECT_EQ(planned.rows, made.rows);
    EXPECT_EQ(planned.minX, made.minX);
    EXPECT_EQ(planned.maxX, made.maxX);
    EXPECT_EQ(planned.minY, made.minY);
    EXPECT_EQ(planned.maxY, made.maxY);
    EXPECT_EQ(planned.refSystem, made.refSystem);
    EXPECT_EQ(planned.refUnits, made.refUnits);
    EXPECT_EQ(planned.unitDist, made.unitDist);
  }
}

TEST_F(GridRun, RasterBasinBesideThePolygonsIsWindowed) {
  basinPolygon();
  // The basin raster on a larger frame, with the basin's id 7 rather than 1.
  const gis::Frame f = [] {
    gis::Frame fr;
    fr.cols = 30;
    fr.rows = 30;
    fr.minX = 0;
    fr.maxX = 300;
    fr.minY = 100;
    fr.maxY = 400;
    fr.refSystem = "utm-17n";
    return fr;
  }();
  std::vector<float> cells(f.cellCount(), 0);
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.cols; ++c)
      if (f.centreX(c) > 102 && f.centreX(c) < 178 && f.centreY(r) > 212 && f.centreY(r) < 258)
        cells[std::size_t(r) * f.cols + c] = 7;
  gis::writeRaster(data() + "Cuenca.rst", f, gis::DataType::Integer, cells);
  expectSquares(cequeau::buildGrid(request()));
}

}  // namespace
