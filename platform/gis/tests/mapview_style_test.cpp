// Styles read from the symbol and palette names the suite's commands pass.
#include <gtest/gtest.h>

#include "platform/gis/mapview/layer.hpp"
#include "platform/gis/mapview/style.hpp"
#include "platform/gis/palette.hpp"
#include "platform/gis/tests/mapview_util.hpp"

namespace {

using gis::ObjectType;
using gis::Rgb;
namespace mt = mapview_test;

enum class Hue { Red, Blue, Black, White, None };

bool looksLike(Rgb c, Hue h) {
  switch (h) {
    case Hue::Red: return c.r > 150 && c.g < 90 && c.b < 90;
    case Hue::Blue: return c.b > 150 && c.r < 90 && c.g < 120;
    case Hue::Black: return c.r < 40 && c.g < 40 && c.b < 40;
    case Hue::White: return c.r > 230 && c.g > 230 && c.b > 230;
    case Hue::None: return true;
  }
  return false;
}

struct StyleCase {
  const char* symbol;
  ObjectType type;
  bool graduated;
  Hue hue;        // uniform colour
  int size;
  bool fill;
  const char* palette;  // graduated: the palette found
};

class SymbolNames : public ::testing::TestWithParam<StyleCase> {};

TEST_P(SymbolNames, GiveTheStyleTheyDescribe) {
  const StyleCase& c = GetParam();
  std::string warning;
  const gis::VectorStyle s = gis::vectorStyle(c.symbol, c.type, {}, &warning);
  EXPECT_EQ(warning, "") << c.symbol;
  EXPECT_EQ(s.graduated, c.graduated) << c.symbol;
  if (!c.graduated) {
    EXPECT_TRUE(looksLike(s.colour, c.hue)) << c.symbol;
  }
  EXPECT_EQ(s.size, c.size) << c.symbol;
  EXPECT_EQ(s.fill, c.fill) << c.symbol;
  if (c.graduated) {
    EXPECT_TRUE(base::equalsNoCase(s.paletteName, c.palette)) << c.symbol << " " << s.paletteName;
    if (auto shipped = gis::shippedPalette(c.palette)) {
      EXPECT_EQ(s.palette.colours, shipped->colours) << c.symbol;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    FromTheCommands, SymbolNames,
    ::testing::Values(StyleCase{"Pnt_C04UniformRed1", ObjectType::Point, false, Hue::Red, 1, false, ""},
                      StyleCase{"Pnt_C08UniformBlue4", ObjectType::Point, false, Hue::Blue, 4, false, ""},
                      StyleCase{"pnt_c04uniformwhite1", ObjectType::Point, false, Hue::White, 1, false, ""},
                      StyleCase{"LineSldUniformBlue2", ObjectType::Line, false, Hue::Blue, 2, false, ""},
                      StyleCase{"LineSldUniformWhite1", ObjectType::Line, false, Hue::White, 1, false, ""},
                      StyleCase{"PolyOutUniformBlack1", ObjectType::Polygon, false, Hue::Black, 1, false, ""},
                      StyleCase{"PolyOutUniformRed2", ObjectType::Polygon, false, Hue::Red, 2, false, ""},
                      StyleCase{"PolySldUniformBlue3", ObjectType::Polygon, false, Hue::Blue, 3, true, ""},
                      StyleCase{"UniWhite", ObjectType::Polygon, false, Hue::White, 1, false, ""},
                      StyleCase{"uniblack", ObjectType::Line, false, Hue::Black, 1, false, ""},
                      StyleCase{"Qual", ObjectType::Polygon, true, Hue::None, 1, true, "Qual"},
                      StyleCase{"qual.smp", ObjectType::Point, true, Hue::None, 2, false, "Qual"},
                      StyleCase{"PolyUnipolarWred", ObjectType::Polygon, true, Hue::None, 1, true, "UnipolarWred"},
                      StyleCase{"PolyUnipolarWblue", ObjectType::Polygon, true, Hue::None, 1, true, "UnipolarWblue"},
                      StyleCase{"Health", ObjectType::Polygon, true, Hue::None, 1, true, "Health"},
                      StyleCase{"LineWdeQualW4", ObjectType::Line, true, Hue::None, 4, false, "Qual"}));

TEST(SymbolNames, RampsNamedButNotShippedFollowTheirNames) {
  std::string warning;
  const gis::VectorStyle purple = gis::vectorStyle("PolyUnipolarWpurple", ObjectType::Polygon, {}, &warning);
  EXPECT_EQ(warning, "");
  ASSERT_TRUE(purple.graduated);
  EXPECT_TRUE(looksLike(purple.palette.colours[0], Hue::White));
  const Rgb top = purple.palette.colours[255];
  EXPECT_TRUE(top.r > top.g && top.b > top.g) << int(top.r) << " " << int(top.g) << " " << int(top.b);

  const gis::VectorStyle bkr = gis::vectorStyle("PolyBipolarBKR", ObjectType::Polygon, {}, &warning);
  EXPECT_EQ(warning, "");
  ASSERT_TRUE(bkr.graduated);
  EXPECT_TRUE(bkr.palette.colours[0].b > bkr.palette.colours[0].r);  // blue end
  EXPECT_TRUE(looksLike(bkr.palette.colours[128], Hue::Black));        // black middle
  EXPECT_TRUE(looksLike(bkr.palette.colours[255], Hue::Red));          // red end
}

TEST(SymbolNames, UnknownNamesFallBackToTheKindsDefaultWithAWarning) {
  for (ObjectType t : {ObjectType::Point, ObjectType::Line, ObjectType::Polygon}) {
    for (const char* name : {"Pnt_C04UniformChartreuse1", "NoSuchSymbol", "PolySldWhatever2", "Line"}) {
      std::string warning;
      const gis::VectorStyle s = gis::vectorStyle(name, t, {}, &warning);
      const gis::VectorStyle d = gis::defaultVectorStyle(t);
      EXPECT_NE(warning.find(name), std::string::npos) << name;
      EXPECT_EQ(s.colour, d.colour);
      EXPECT_EQ(s.size, d.size);
      EXPECT_FALSE(s.graduated);
    }
    std::string warning;
    gis::vectorStyle("", t, {}, &warning);
    EXPECT_EQ(warning, "") << "no symbol is the default, not a fault";
  }
}

TEST(RasterPalettes, FoundWithoutCaseAndUnknownNamesShowQuant) {
  std::string name, warning;
  gis::Palette p = gis::rasterPalette("quant", {}, &name, &warning);
  EXPECT_EQ(name, "Quant");
  EXPECT_EQ(p.colours, gis::shippedPalette("Quant")->colours);
  for (const char* n : {"Qual", "Grey", "unipolarwblue", "UnipolarWred", "Health", "NDVI", "uniblack"}) {
    warning.clear();
    p = gis::rasterPalette(n, {}, &name, &warning);
    EXPECT_EQ(warning, "") << n;
    EXPECT_EQ(p.colours, gis::shippedPalette(n)->colours) << n;
  }
  warning.clear();
  p = gis::rasterPalette("NoSuchPalette", {}, &name, &warning);
  EXPECT_EQ(name, "Quant");
  EXPECT_NE(warning.find("NoSuchPalette"), std::string::npos);
  warning.clear();
  gis::rasterPalette("default", {}, &name, &warning);
  EXPECT_EQ(warning, "");
}

TEST(RasterPalettes, AUsersPaletteFileWinsOverOursOfTheSameName) {
  mt::TempDir dir;
  gis::Palette mine;
  for (int i = 0; i < 256; ++i) mine.colours[std::size_t(i)] = {std::uint8_t(i), 7, 7};
  gis::writePalette(dir / "QUANT.smp", mine);
  std::string name, warning;
  const gis::Palette p = gis::rasterPalette("Quant", {dir.path()}, &name, &warning);
  EXPECT_EQ(p.colours, mine.colours);
}

TEST(RasterColours, DisplayMinAndMaxTakeTheFirstAndLastColourClamped) {
  mt::TempDir dir;
  // Cells 0..9 in one row; the documentation's display range is the cells' range.
  std::vector<float> cells;
  for (int i = 0; i < 10; ++i) cells.push_back(float(i));
  mt::writeGrid(dir / "r.rst", 10, 1, 1.0, cells);
  auto layer = gis::loadRasterLayer(dir / "r.rst", "Grey", {});
  ASSERT_EQ(layer->displayMin, 0);
  ASSERT_EQ(layer->displayMax, 9);
  auto rgb = [](unsigned c) { return Rgb{std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c)}; };
  const gis::Palette grey = *gis::shippedPalette("Grey");
  EXPECT_EQ(rgb(layer->cellColour(0)), grey.colours[0]);
  EXPECT_EQ(rgb(layer->cellColour(9)), grey.colours[255]);
  EXPECT_EQ(rgb(layer->cellColour(-100)), grey.colours[0]);
  EXPECT_EQ(rgb(layer->cellColour(1000)), grey.colours[255]);
  // 4.5 of 0..9 is half way: entry 127.5, rounded up.
  EXPECT_EQ(rgb(layer->cellColour(4.5f)), grey.colours[128]);
  // The drawn image holds the same colours, one pixel per cell.
  const QImage image = gis::renderCells(*layer, 0, 0, 10, 1, 1);
  ASSERT_EQ(image.width(), 10);
  EXPECT_EQ(rgb(image.pixel(0, 0)), grey.colours[0]);
  EXPECT_EQ(rgb(image.pixel(9, 0)), grey.colours[255]);
}

TEST(RasterColours, LargeRastersGetCoarseCopiesThatAgreeWithTheCells) {
  mt::TempDir dir;
  const int n = 2100;
  std::vector<float> cells(std::size_t(n) * n);
  for (int r = 0; r < n; ++r)
    for (int c = 0; c < n; ++c) cells[std::size_t(r) * n + c] = float((c / 300 + r / 300) % 7);
  mt::writeGrid(dir / "big.rst", n, n, 10.0, cells, gis::DataType::Byte);
  auto layer = gis::loadRasterLayer(dir / "big.rst", "Qual", {});
  ASSERT_GE(layer->pyramid.size(), 3u);
  // Level 1 keeps every second cell each way, level k every 2^k-th.
  for (std::size_t k = 0; k < layer->pyramid.size(); ++k) {
    const int step = 2 << k;
    const QImage& img = layer->pyramid[k];
    EXPECT_EQ(img.width(), (n + step - 1) / step);
    for (int j : {0, img.height() / 2, img.height() - 1})
      for (int i : {0, img.width() / 3, img.width() - 1}) {
        const int c = std::min(i * step + step / 2, n - 1), r = std::min(j * step + step / 2, n - 1);
        EXPECT_EQ(img.pixel(i, j), layer->cellColour(cells[std::size_t(r) * n + c])) << k << " " << i << " " << j;
      }
  }
}

}  // namespace
