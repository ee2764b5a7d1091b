// Palettes: the .smp layout, the shipped files, lookup by name, and GDAL reading a palette beside a
// raster.
#include <gtest/gtest.h>
#include <gdal.h>
#include <cpl_conv.h>

#include "platform/gis/errors.hpp"
#include "platform/gis/palette.hpp"
#include "vecref_util.hpp"

using namespace gis;
using vecref_test::TempDir;

TEST(VecrefPalette, LayoutHeaderAndRoundTrip) {
  TempDir dir;
  Palette p;
  for (int i = 0; i < 256; ++i) p.colours[i] = {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2)};
  writePalette(dir / "p.smp", p);
  const std::string bytes = vecref_test::readAll(dir / "p.smp");
  ASSERT_EQ(bytes.size(), 786u);
  EXPECT_EQ(bytes.substr(0, 18), std::string("[Idrisi]\x01\x0b\x08\x12\xff\x00\x00\x00\xff\x00", 18));
  EXPECT_EQ(bytes.substr(18 + 3 * 200, 3), std::string("\xc8\x37\x64", 3));
  EXPECT_EQ(readPalette(dir / "P.SMP").colours, p.colours);
}

TEST(VecrefPalette, ShortFilesFillWithBlackOrAreRefused) {
  const std::string header("[Idrisi]\x01\x0b\x08\x12\xff\x00\x00\x00\xff\x00", 18);
  const Palette p = parsePalette(header + "\x01\x02\x03\x04\x05\x06\x07", "short.smp");
  EXPECT_EQ(p.colours[1], (Rgb{4, 5, 6}));
  EXPECT_EQ(p.colours[2], (Rgb{0, 0, 0}));
  try {
    parsePalette(header + "\x01\x02", "tiny.smp");
    ADD_FAILURE();
  } catch (const FormatError& e) {
    EXPECT_NE(std::string(e.what()).find("tiny.smp"), std::string::npos);
  }
}

TEST(VecrefPalette, ValueToColour) {
  Palette p;
  for (int i = 0; i < 256; ++i) p.colours[i] = {std::uint8_t(i), 0, 0};
  struct Case {
    double value, min, max;
    int index;
  };
  for (const Case& c : {Case{0, 0, 255, 0}, Case{17, 0, 255, 17}, Case{255, 0, 255, 255}, Case{-5, 0, 255, 0},
                        Case{900, 0, 255, 255}, Case{10, 10, 20, 0}, Case{20, 10, 20, 255}, Case{15, 10, 20, 128},
                        Case{3, 3, 3, 0}, Case{4, 3, 3, 255}})
    EXPECT_EQ(paletteColour(p, c.value, c.min, c.max).r, c.index) << c.value << " in " << c.min << ".." << c.max;
}

TEST(VecrefPalette, ShippedPalettesAreWhatTheGeneratorWritesAndFoundWithoutCase) {
  const fs::path symbols = fs::path(SUITE_SOURCE_DIR) / "platform/gis/symbols";
  for (const std::string& name : shippedPaletteNames())
    EXPECT_EQ(vecref_test::readAll(symbols / (name + ".smp")), paletteBytes(*shippedPalette(name))) << name;
  // The spellings the programs use.
  for (const char* name : {"Quant", "quant", "Qual", "qual", "Grey", "unipolarwblue", "UnipolarWblue",
                           "UnipolarWred", "Health", "NDVI", "uniblack", "UniBlack", "UniWhite", "UniRed"}) {
    EXPECT_TRUE(shippedPalette(name)) << name;
    const auto file = findPaletteFile(name, {fs::path("/nonexistent"), symbols});
    ASSERT_TRUE(file) << name;
    EXPECT_EQ(readPalette(*file).colours, shippedPalette(name)->colours) << name;
  }
  EXPECT_FALSE(shippedPalette("default"));
  EXPECT_EQ(shippedPalette("Grey.smp")->colours[77], (Rgb{77, 77, 77}));
  EXPECT_EQ(shippedPalette("unired")->colours[3], (Rgb{255, 0, 0}));
}

TEST(VecrefPalette, GdalReadsThePaletteBesideAByteRaster) {
  CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");
  GDALAllRegister();
  TempDir dir;
  // A 4 x 1 byte raster written by hand, so that this test needs nothing but the palette code.
  vecref_test::writeAll(dir / "r.rst", std::string("\x00\x01\x7f\xff", 4));
  vecref_test::writeAll(
      dir / "r.rdc",
      "file format : IDRISI Raster A.1\r\nfile title  : \r\ndata type   : byte\r\nfile type   : binary\r\n"
      "columns     : 4\r\nrows        : 1\r\nref. system : plane\r\nref. units  : m\r\nunit dist.  : 1\r\n"
      "min. X      : 0\r\nmax. X      : 4\r\nmin. Y      : 0\r\nmax. Y      : 1\r\npos'n error : unknown\r\n"
      "resolution  : 1\r\nmin. value  : 0\r\nmax. value  : 255\r\ndisplay min : 0\r\ndisplay max : 255\r\n"
      "value units : unknown\r\nvalue error : unknown\r\nflag value  : none\r\nflag def'n  : none\r\n"
      "legend cats : 0\r\n");
  const Palette quant = *shippedPalette("Quant");
  writePalette(dir / "r.smp", quant);
  GDALDatasetH ds = GDALOpenEx((dir / "r.rst").c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  ASSERT_NE(ds, nullptr);
  GDALColorTableH table = GDALGetRasterColorTable(GDALGetRasterBand(ds, 1));
  ASSERT_NE(table, nullptr);
  ASSERT_GE(GDALGetColorEntryCount(table), 256);
  for (int i : {0, 1, 100, 200, 255}) {
    const GDALColorEntry* e = GDALGetColorEntry(table, i);
    EXPECT_EQ(e->c1, quant.colours[i].r) << i;
    EXPECT_EQ(e->c2, quant.colours[i].g) << i;
    EXPECT_EQ(e->c3, quant.colours[i].b) << i;
  }
  GDALClose(ds);
}
