/*
 * Exercises the raster library from both ends: it writes rasters, compares the bytes and
 * documentation text with hand-made expectations, and reads them back. Each test works in its own
 * TempDir. The requested data type is only a request: writeRaster returns the type it actually
 * stored, widening when the cells do not fit, and the tests check that return value, the stored
 * cells and the extremes in the documentation together. Reading is tolerant of documentation
 * spelling, but bad files fail with a FormatError that names the file. rewriteRaster, frame
 * geometry and the lookup of a raster's documentation path are covered too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core_util.hpp"
#include "platform/gis/errors.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/testing/gis_testing.hpp"

namespace {

using namespace coretest;
using gis::DataType;

using gistest::frame;

// Returns line `lineNo`, counted from 1, of a documentation file whose lines end in CRLF as the
// writer produces them. Each pass of the loop skips one line by moving past its "\r\n", so lineNo
// 16 lands on "min. value" in the layout checked below.
std::string docLineOf(const fs::path& rdc, int lineNo) {
  std::string all = readAll(rdc);
  std::size_t pos = 0;
  for (int i = 1; i < lineNo; ++i) pos = all.find("\r\n", pos) + 2;
  return all.substr(pos, all.find("\r\n", pos) - pos);
}

// Hand-written from the A.1 layout: a 2 x 2 integer raster, bytes of data and documentation.
TEST(RasterLayout, TwoByTwoIntegerIsByteExact) {
  TempDir t;
  gis::WriteOptions o;
  o.title = "fixture";
  const float cells[] = {1, 2, 3, -4};
  // frame's arguments are cols, rows, minX, maxX, minY, maxY, so this is 2 x 2 over x 0..20 and y
  // 0..10. The cells fit two-byte integers, so the requested Integer is kept.
  auto written = gis::writeRaster(t / "fx.rst", frame(2, 2, 0, 20, 0, 10), DataType::Integer, cells, o);
  EXPECT_EQ(written, DataType::Integer);
  // Two-byte little-endian cells: -4 is 0xFFFC, stored as FC FF.
  EXPECT_EQ(readAll(t / "fx.rst"), std::string("\x01\x00\x02\x00\x03\x00\xFC\xFF", 8));
  // The resolution line shows the cell width, 20 / 2 = 10, although cells here are 5 high. The
  // value and display extremes are the cell extremes -4 and 3.
  const std::string expected =
      "file format : IDRISI Raster A.1\r\n"
      "file title  : fixture\r\n"
      "data type   : integer\r\n"
      "file type   : binary\r\n"
      "columns     : 2\r\n"
      "rows        : 2\r\n"
      "ref. system : plane\r\n"
      "ref. units  : m\r\n"
      "unit dist.  : 1\r\n"
      "min. X      : 0\r\n"
      "max. X      : 20\r\n"
      "min. Y      : 0\r\n"
      "max. Y      : 10\r\n"
      "pos'n error : unknown\r\n"
      "resolution  : 10\r\n"
      "min. value  : -4\r\n"
      "max. value  : 3\r\n"
      "display min : -4\r\n"
      "display max : 3\r\n"
      "value units : unknown\r\n"
      "value error : unknown\r\n"
      "flag value  : none\r\n"
      "flag def'n  : none\r\n"
      "legend cats : 0\r\n";
  EXPECT_EQ(readAll(t / "fx.rdc"), expected);
  // Nothing else is left in the folder (temporaries renamed away).
  int n = 0;
  // Counting entries: exactly the .rst and the .rdc, so no temporary file survives the write.
  for (auto& e : fs::directory_iterator(t.path())) (void)e, ++n;
  EXPECT_EQ(n, 2);
}

TEST(RasterRoundTrip, EveryTypeBinaryAndAscii) {
  struct Case {
    DataType type;
    bool ascii;
    std::vector<float> cells;
  };
  // Byte and Integer cases hit both ends of their ranges. Real includes a tiny and a near-maximum
  // float. Rgb24 cells pack a colour as 0xRRGGBB and have only a binary case.
  const Case cases[] = {
      {DataType::Byte, false, {0, 1, 254, 255, 7, 9}},
      {DataType::Byte, true, {0, 1, 254, 255, 7, 9}},
      {DataType::Integer, false, {-32768, 32767, 0, -1, 12, 5}},
      {DataType::Integer, true, {-32768, 32767, 0, -1, 12, 5}},
      {DataType::Real, false, {0.1f, -1e-30f, 3.4e38f, 123.456f, 0, -7.25f}},
      {DataType::Real, true, {0.1f, -1e-30f, 3.4e38f, 123.456f, 0, -7.25f}},
      {DataType::Rgb24, false, {0, 16777215, 0x102030, 0xFF0000, 0x00FF00, 0x0000FF}},
  };
  for (const auto& c : cases) {
    TempDir t;
    gis::WriteOptions o;
    o.ascii = c.ascii;
    o.title = "r";
    o.valueUnits = "mm";
    // minX -10.5 is not a whole number; cells are still (19.5 + 10.5) / 3 = 10 wide and (120 -
    // 100) / 2 = 10 high.
    auto f = frame(3, 2, -10.5, 19.5, 100, 120);
    f.refSystem = "utm-31n";
    f.refUnits = "m";
    // ASSERT, not EXPECT: every case's cells fit their type, so any widening here is a fault in
    // the writer and the checks below would be meaningless.
    ASSERT_EQ(gis::writeRaster(t / "r.rst", f, c.type, c.cells, o), c.type);
    gis::Raster r = gis::readRaster(t / "r.rst");
    EXPECT_EQ(r.doc.dataType, c.type);
    EXPECT_EQ(r.doc.ascii, c.ascii);
    EXPECT_EQ(r.doc.title, "r");
    EXPECT_EQ(r.doc.valueUnits, "mm");
    EXPECT_TRUE(r.frame().sameGrid(f));
    EXPECT_EQ(r.frame().minX, -10.5);
    EXPECT_EQ(r.frame().refSystem, "utm-31n");
    ASSERT_EQ(r.cells.size(), c.cells.size());
    for (std::size_t i = 0; i < c.cells.size(); ++i)
      EXPECT_EQ(r.cells[i], c.cells[i]) << gis::dataTypeWord(c.type) << " cell " << i;
    // For single-band types, the value extremes and the display extremes all equal the cell
    // extremes.
    if (c.type != DataType::Rgb24) {
      float mn = *std::min_element(c.cells.begin(), c.cells.end());
      float mx = *std::max_element(c.cells.begin(), c.cells.end());
      EXPECT_EQ(r.doc.minValue, double(mn));
      EXPECT_EQ(r.doc.maxValue, double(mx));
      EXPECT_EQ(r.doc.displayMin, double(mn));
      EXPECT_EQ(r.doc.displayMax, double(mx));
    } else {
      // Six cells of three bytes each.
      ASSERT_EQ(r.rgb.size(), 18u);
      // Stored B, G, R: the third cell 0x102030 is red 0x10, green 0x20, blue 0x30.
      EXPECT_EQ(r.rgb[6], 0x30);
      EXPECT_EQ(r.rgb[7], 0x20);
      EXPECT_EQ(r.rgb[8], 0x10);
      // RGB extremes are written per channel. The cells 0 and 0xFFFFFF give each channel 0 and
      // 255.
      EXPECT_EQ(docLineOf(t / "r.rdc", 16), "min. value  : 0 0 0");
      EXPECT_EQ(docLineOf(t / "r.rdc", 17), "max. value  : 255 255 255");
    }
  }
}

// A raster larger than the blocks the engine reads and writes at once, with a non-finite cell
// far from the start: every type's bytes are encoded here by hand and compared with the file,
// then read back from the file and from memory.
TEST(RasterLayout, LargeRastersAreByteExact) {
  // 210,700 cells: 210,700 bytes as Byte and 842,800 as Real.
  const int cols = 301, rows = 700;  // 210,700 cells
  const std::size_t n = std::size_t(cols) * rows;
  // Appends the low `bytes` bytes of `bits`, least significant first.
  auto le = [](std::string& out, std::uint32_t bits, int bytes) {
    for (int k = 0; k < bytes; ++k) out.push_back(char((bits >> (8 * k)) & 0xFF));
  };
  struct Case {
    DataType type;
    float (*cell)(std::size_t);
  };
  // Byte cycles through 0..255. Integer steps by 7919 modulo 65536, shifted to -32768..32767. Real
  // uses quarter steps from -100 to 149.75, all exact in a float.
  const Case cases[] = {
      {DataType::Byte, [](std::size_t i) { return float((i * 37) % 256); }},
      {DataType::Integer, [](std::size_t i) { return float(int((i * 7919) % 65536) - 32768); }},
      {DataType::Real, [](std::size_t i) { return float(i % 1000) * 0.25f - 100.0f; }},
  };
  for (const auto& c : cases) {
    std::vector<float> cells(n);
    for (std::size_t i = 0; i < n; ++i) cells[i] = c.cell(i);
    std::string expected;
    for (std::size_t i = 0; i < n; ++i) {
      const float v = cells[i];
      switch (c.type) {
        case DataType::Byte: le(expected, std::uint32_t(v), 1); break;
        // Through int16 and then uint16 gives the two's-complement bits, so -32768 becomes 0x8000.
        case DataType::Integer: le(expected, std::uint32_t(std::uint16_t(std::int16_t(v))), 2); break;
        default: {
          std::uint32_t bits;
          std::memcpy(&bits, &v, 4);
          // The expected bytes hold zero at 150001 because the NaN put there below must be written
          // as zero.
          le(expected, i == 150001 ? 0u : bits, 4);
        }
      }
    }
    // The NaN is set only after the expected bytes are built, so the encoder above never sees it.
    if (c.type == DataType::Real) cells[150001] = NAN;
    TempDir t;
    ASSERT_EQ(gis::writeRaster(t / "big.rst", frame(cols, rows, 0, cols, 0, rows), c.type, cells), c.type);
    const std::string bytes = readAll(t / "big.rst");
    ASSERT_EQ(bytes.size(), expected.size()) << gis::dataTypeWord(c.type);
    EXPECT_TRUE(bytes == expected) << gis::dataTypeWord(c.type);
    // The file now holds 0 at that cell, so the in-memory cells must say 0 as well for both
    // read-back comparisons.
    if (c.type == DataType::Real) cells[150001] = 0;
    const gis::Raster r = gis::readRaster(t / "big.rst");
    EXPECT_TRUE(r.cells == cells) << gis::dataTypeWord(c.type);
    // Decodes the hand-made bytes from memory with the documentation read from disk, which checks
    // the in-memory path against the same cells.
    const gis::Raster m = gis::parseRaster(r.doc, expected);
    EXPECT_TRUE(m.cells == cells) << gis::dataTypeWord(c.type);
    // A data file one byte short is refused, whole blocks read or not.
    writeAll(t / "big.rst", bytes.substr(0, bytes.size() - 1));
    EXPECT_THROW(gis::readRaster(t / "big.rst"), gis::FormatError);
  }
}

TEST(RasterLayout, ExtremesAreExactText) {
  struct Case {
    std::vector<float> cells;
    DataType type;
    const char* min;
    const char* max;
  };
  const Case cases[] = {
      // The shortest text that reads back to the same stored 4-byte real: callers put these
      // texts into Reclass lines and values files print the same cells the same way.
      {{0.1f, 123.456f}, DataType::Real, "0.1", "123.456"},
      {{12, 3}, DataType::Real, "3", "12"},
      {{-0.0f, 5e-8f}, DataType::Real, "0", "0.00000005"},
      {{1e20f, 2}, DataType::Real, "2", "100000002004087734272"},
      {{12, -3}, DataType::Integer, "-3", "12"},
  };
  for (const auto& c : cases) {
    TempDir t;
    gis::writeRaster(t / "x.rst", frame(2, 1, 0, 2, 0, 1), c.type, c.cells);
    EXPECT_EQ(docLineOf(t / "x.rdc", 16), std::string("min. value  : ") + c.min);
    EXPECT_EQ(docLineOf(t / "x.rdc", 17), std::string("max. value  : ") + c.max);
    EXPECT_EQ(docLineOf(t / "x.rdc", 18), std::string("display min : ") + c.min);
    EXPECT_EQ(docLineOf(t / "x.rdc", 19), std::string("display max : ") + c.max);
    // Parsing the text and rounding it to a 4-byte real gives back the stored cell.
    float mx = static_cast<float>(std::strtod(c.max, nullptr));
    EXPECT_EQ(mx, *std::max_element(c.cells.begin(), c.cells.end()));
  }
}

TEST(RasterWrite, IntegerWideningNeverWraps) {
  struct Case {
    std::vector<float> cells;
    DataType requested;
    DataType written;
  };
  // Integer widens to Real when a cell lies outside -32768..32767 or has a fraction. Byte widens
  // to Integer for whole cells outside 0..255 and to Real for fractions. -0.0 counts as the whole
  // number 0, so that Byte case stays Byte.
  const Case cases[] = {
      {{0, 32767}, DataType::Integer, DataType::Integer},
      {{-32768, 0}, DataType::Integer, DataType::Integer},
      {{0, 40000}, DataType::Integer, DataType::Real},
      {{-32769, 0}, DataType::Integer, DataType::Real},
      {{0, 1.5f}, DataType::Integer, DataType::Real},
      {{0, 255}, DataType::Byte, DataType::Byte},
      {{0, 300}, DataType::Byte, DataType::Integer},
      {{-1, 3}, DataType::Byte, DataType::Integer},
      {{0, 0.5f}, DataType::Byte, DataType::Real},
      {{1, 2}, DataType::Real, DataType::Real},
      {{-0.0f, 2}, DataType::Byte, DataType::Byte},
      {{0, 8388607.5f}, DataType::Integer, DataType::Real},
      {{-8388608, 16777216}, DataType::Integer, DataType::Real},
  };
  for (const auto& c : cases) {
    TempDir t;
    EXPECT_EQ(gis::writeRaster(t / "w.rst", frame(2, 1, 0, 2, 0, 1), c.requested, c.cells), c.written);
    gis::Raster r = gis::readRaster(t / "w.rst");
    EXPECT_EQ(r.doc.dataType, c.written);
    // The cells read back unchanged, so widening never lost a value.
    EXPECT_EQ(r.cells, c.cells);
  }
  // Identifiers a 4-byte real cannot hold exactly stop the write, naming the file.
  TempDir t;
  // 20000000 lies beyond 2^24 = 16777216, where a float no longer holds every whole number. The
  // write is refused rather than widened, and no file is left behind (checked at the end).
  const float big[] = {0, 20000000.0f};
  try {
    gis::writeRaster(t / "big.rst", frame(2, 1, 0, 2, 0, 1), DataType::Integer, big);
    FAIL();
  } catch (const gis::FormatError& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find("big.rst"), std::string::npos) << m;
    EXPECT_TRUE(m.ends_with("big.rst': identifiers beyond +-16777216 cannot be stored exactly in a raster "
                            "(extremes 0 and 20000000)"))
        << m;
  }
  EXPECT_FALSE(fs::exists(t / "big.rst"));
}

TEST(RasterWrite, NonFiniteCellsAreWrittenZero) {
  TempDir t;
  // NaN and infinity are both stored as 0. Here the zeros fall inside -2..5, so the extremes stay
  // -2 and 5.
  const float cells[] = {NAN, INFINITY, 5, -2};
  gis::writeRaster(t / "n.rst", frame(2, 2, 0, 2, 0, 2), DataType::Real, cells);
  gis::Raster r = gis::readRaster(t / "n.rst");
  EXPECT_EQ(r.cells, (std::vector<float>{0, 0, 5, -2}));
  EXPECT_EQ(r.doc.minValue, -2);
  EXPECT_EQ(r.doc.maxValue, 5);
}

TEST(RasterWrite, TypeAndExtremesSeeEveryCellOfALongRow) {
  // One odd cell among 37 cells of 1, at the start, inside the scan's blocks of eight and in the
  // remainder: the type and the extremes written must follow it wherever it is.
  struct Case {
    float odd;
    DataType requested;
    DataType written;
    float min, max;
  };
  // NaN and -INFINITY become 0, which pulls the minimum to 0 and leaves the type alone. 1e-40f is
  // a nonzero fraction, so Integer becomes Real with that minimum. 8388609 is whole but beyond the
  // Integer range.
  const Case cases[] = {
      {1.5f, DataType::Integer, DataType::Real, 1, 1.5},
      {-40000, DataType::Integer, DataType::Real, -40000, 1},
      {300, DataType::Byte, DataType::Integer, 1, 300},
      {-1, DataType::Byte, DataType::Integer, -1, 1},
      {NAN, DataType::Byte, DataType::Byte, 0, 1},
      {-INFINITY, DataType::Real, DataType::Real, 0, 1},
      {8388609, DataType::Integer, DataType::Real, 1, 8388609},
      {-8388607.5f, DataType::Integer, DataType::Real, -8388607.5, 1},
      {1e-40f, DataType::Integer, DataType::Real, 1e-40f, 1},
  };
  // Positions 0, 5 and 13 fall inside the first two blocks of eight. 32 and 36 fall in the five
  // cells left after 32.
  for (const auto& c : cases)
    for (std::size_t at : {0, 5, 13, 32, 36}) {
      TempDir t;
      std::vector<float> cells(37, 1.0f);
      cells[at] = c.odd;
      EXPECT_EQ(gis::writeRaster(t / "r.rst", frame(37, 1, 0, 37, 0, 1), c.requested, cells), c.written)
          << c.odd << " at " << at;
      gis::Raster r = gis::readRaster(t / "r.rst");
      // The extremes are doubles; narrowing to float compares them with the float case values.
      EXPECT_EQ(float(r.doc.minValue), c.min) << c.odd << " at " << at;
      EXPECT_EQ(float(r.doc.maxValue), c.max) << c.odd << " at " << at;
    }
}

TEST(RasterWrite, OutputMayReplaceItsInputAndOtherSpellings) {
  TempDir t;
  const float a[] = {1, 2};
  // Written as "Same.RST"; the assert accepts either spelling of the documentation extension.
  gis::writeRaster(t / "Same.RST", frame(2, 1, 0, 2, 0, 1), DataType::Integer, a);
  ASSERT_TRUE(fs::exists(t / "Same.RDC") || fs::exists(t / "Same.Rdc"));
  // Lookup ignores case, so this finds Same.RST.
  gis::Raster in = gis::readRaster(t / "same.rst");  // found without case
  for (float& v : in.cells) v *= 10;
  // The output is named with a different spelling of the input it replaces. Afterwards only the
  // new spelling exists, the folder holds just two files, and the cells are the new ones.
  gis::writeRaster(t / "same.rst", in.frame(), DataType::Integer, in.cells);
  EXPECT_FALSE(fs::exists(t / "Same.RST"));
  EXPECT_TRUE(fs::exists(t / "same.rst"));
  EXPECT_EQ(gis::readRaster(t / "same.rst").cells, (std::vector<float>{10, 20}));
  int n = 0;
  for (auto& e : fs::directory_iterator(t.path())) (void)e, ++n;
  EXPECT_EQ(n, 2);
}

TEST(RasterDoc, ReadByLabelInAnyOrderAndSpelling) {
  TempDir t;
  // LF line ends, unpadded labels, "=" separators, variants, blank lines, unknown lines.
  writeAll(t / "v.rdc",
       "file format : IDRISI Raster A.1\n"
       "rows=2\n"
       "columns:3\n"
       "DATA TYPE   : Integer\n"
       "file type   : ASCII\n"
       "\n"
       "ref.system  : C:\\Idrisi\\Georef\\UTM-14N.REF\n"
       "ref. units  : meters\n"
       "min. X      : 0\n"
       "max. X      : 3\n"
       "min. Y      : 0\n"
       "max. Y      : 2\n"
       "pos`n error : 2.5\n"
       "lineage     : made by hand\n"
       "flag def n  : background\n"
       "flag value  : 0\n"
       "legend cats : 2\n"
       "code      1 : Bosque\n"
       "code     12 : Agua: lagos\n"
       "comment     : two comments\n"
       "comment     : kept in order\n");
  // ASCII data: values separated by spaces, a tab and a CRLF.
  writeAll(t / "v.rst", "1 2 3\r\n4\t5 6");
  gis::Raster r = gis::readRaster(t / "v.rst");
  EXPECT_EQ(r.doc.dataType, DataType::Integer);
  EXPECT_TRUE(r.doc.ascii);
  EXPECT_EQ(r.frame().cols, 3);
  EXPECT_EQ(r.frame().rows, 2);
  // A path to a reference file keeps only its stem.
  EXPECT_EQ(r.frame().refSystem, "UTM-14N");
  // "meters" is stored as "m". The backtick in "pos`n error" and "flag def n" are accepted as the
  // usual labels.
  EXPECT_EQ(r.frame().refUnits, "m");
  EXPECT_EQ(r.doc.posError, "2.5");
  EXPECT_EQ(r.doc.flagDefn, "background");
  EXPECT_EQ(r.doc.flagValue, "0");
  EXPECT_EQ(r.cells, (std::vector<float>{1, 2, 3, 4, 5, 6}));
  ASSERT_EQ(r.doc.legend.size(), 2u);
  // Legend lines keep their numeric code. A colon inside the text after the first " : " stays part
  // of the text.
  EXPECT_EQ(r.doc.legend[1].first, 12);
  EXPECT_EQ(r.doc.legend[1].second, "Agua: lagos");
  EXPECT_EQ(r.doc.extraLines, (std::vector<std::string>{"lineage     : made by hand", "comment     : two comments",
                                                         "comment     : kept in order"}));
  // Written again, the legend and the kept lines follow line 24.
  gis::writeRasterDoc(t / "w.rdc", r.doc);
  std::string w = readAll(t / "w.rdc");
  EXPECT_NE(w.find("legend cats : 2\r\ncode      1 : Bosque\r\ncode     12 : Agua: lagos\r\nlineage     : made by hand\r\n"),
            std::string::npos)
      << w;
}

TEST(RasterRewrite, KeepsEveryOtherLineByteForByte) {
  TempDir t;
  const float a[] = {1, 2, 3, 4};
  gis::writeRaster(t / "b.rst", frame(2, 2, 0, 2, 0, 2), DataType::Integer, a);
  // A hand-set display min and an unknown line survive; display max followed the old max.
  std::string doc = readAll(t / "b.rdc");
  // "display min : 1" is 15 characters, replaced by a hand-set 0.
  doc.replace(doc.find("display min : 1"), 15, "display min : 0");
  doc += "lineage     : burnt later\r\n";
  writeAll(t / "b.rdc", doc);
  const float b[] = {1, 2, 3, 40000};
  // 40000 does not fit an integer, so the rewrite widens to Real.
  EXPECT_EQ(gis::rewriteRaster(t / "b.rst", DataType::Integer, b), DataType::Real);
  std::string after = readAll(t / "b.rdc");
  // The expected text differs from the old one only in the data type, the max value and the
  // display max, which had equalled the old max of 4. The hand-set display min and the appended
  // lineage line stay byte for byte.
  std::string expected = doc;
  expected.replace(expected.find("data type   : integer"), 21, "data type   : real");
  expected.replace(expected.find("max. value  : 4"), 15, "max. value  : 40000");
  expected.replace(expected.find("display max : 4"), 15, "display max : 40000");
  EXPECT_EQ(after, expected);
  EXPECT_EQ(gis::readRaster(t / "b.rst").cells, (std::vector<float>{1, 2, 3, 40000}));
}

TEST(RasterRead, BadFilesGiveClearErrors) {
  // 2 x 2 real cells, so a binary data file must hold exactly 16 bytes.
  const std::string goodDoc =
      "file format : IDRISI Raster A.1\r\nfile title  : \r\ndata type   : real\r\nfile type   : binary\r\n"
      "columns     : 2\r\nrows        : 2\r\nref. system : plane\r\nref. units  : m\r\nunit dist.  : 1\r\n"
      "min. X      : 0\r\nmax. X      : 2\r\nmin. Y      : 0\r\nmax. Y      : 2\r\n";
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string d = goodDoc;
    d.replace(d.find(from), from.size(), to);
    return d;
  };
  struct Case {
    std::string doc;
    std::string data;
    std::string expect;  // part of the message
  };
  // The cases are: sizes one byte either side of 16, unsupported storage or data types, a missing
  // line, a decimal comma, a negative row count, too few or too many ASCII values, and a bad ASCII
  // value located by line.
  const Case cases[] = {
      {goodDoc, std::string(15, '\0'), "holds 15 bytes"},
      {goodDoc, std::string(17, '\0'), "needs 16"},
      {replaced("binary", "packed binary"), "", "packed binary raster files are not supported; save it as binary in the GIS"},
      {replaced("real", "RGB8"), std::string(4, '\0'), "rgb8 is not supported"},
      {replaced("real", "complex"), "", "unknown data type 'complex'"},
      {replaced("columns     : 2\r\n", ""), "", "missing line 'columns'"},
      {replaced("max. Y      : 2", "max. Y      : 2,5"), "", "'max. Y' holds '2,5', not a number"},
      {replaced("rows        : 2", "rows        : -1"), "", "'rows' holds '-1'"},
      {replaced("binary", "ascii"), "1 2 3", "holds 3 values, its documentation says 4"},
      {replaced("binary", "ascii"), "1 2 3 4 5", "more than the 4 values"},
      {replaced("binary", "ascii"), "1 2\n3,5 4", "value 3 on line 2 is '3,5', not a number"},
  };
  for (const auto& c : cases) {
    TempDir t;
    writeAll(t / "bad.rdc", c.doc);
    writeAll(t / "bad.rst", c.data);
    try {
      gis::readRaster(t / "bad.rst");
      ADD_FAILURE() << "no error for " << c.expect;
    } catch (const gis::FormatError& e) {
      std::string m = e.what();
      EXPECT_NE(m.find(c.expect), std::string::npos) << m;
      // Every message names one of the two files, either bad.rst or bad.rdc.
      EXPECT_NE(m.find("bad.r"), std::string::npos) << m;  // the file is named
    }
  }
  TempDir t;
  // A data file without documentation is refused, and so is a file that does not exist, both as
  // FormatError.
  writeAll(t / "lone.rst", std::string(16, '\0'));
  EXPECT_THROW(gis::readRaster(t / "lone.rst"), gis::FormatError);
  EXPECT_THROW(gis::readRaster(t / "absent.rst"), gis::FormatError);
}

TEST(RasterFrame, GeometryAndComparison) {
  auto f = frame(4, 2, 100, 140, 10, 30);
  // Cells are (140 - 100) / 4 = 10 wide and (30 - 10) / 2 = 10 high.
  EXPECT_EQ(f.cellWidth(), 10);
  EXPECT_EQ(f.cellHeight(), 10);
  EXPECT_EQ(f.centreX(0), 105);
  // Row 0 is the top, so its centre is maxY minus half a cell: 30 - 5 = 25.
  EXPECT_EQ(f.centreY(0), 25);  // row 0 is the top
  auto g = f;
  // A shift of 1e-6 is tolerated by sameGrid; a shift of a whole unit at 602 is not, and neither
  // is a different row count.
  g.maxX += 1e-6;  // well within 1e-6 of a cell
  EXPECT_TRUE(f.sameGrid(g));
  g.maxX = 141;
  EXPECT_FALSE(f.sameGrid(g));
  g = f;
  g.rows = 3;
  EXPECT_FALSE(f.sameGrid(g));
  // Shown as cols x rows, then [minX maxX minY maxY].
  EXPECT_EQ(f.describe(), "4x2 [100 140 10 30]");
}

TEST(RasterDocPath, LastTwoCharactersAndCase) {
  TempDir t;
  writeAll(t / "A.RDC", "x");
  // The last two characters of the extension become "dc". An existing file found without regard to
  // case is returned with its own spelling.
  EXPECT_EQ(gis::docPathFor(t / "a.rst"), t / "A.RDC");
  EXPECT_EQ(gis::docPathFor(t / "n.rst"), t / "n.rdc");
  EXPECT_EQ(gis::docPathFor(t / "v.vct"), t / "v.vdc");
}

}  // namespace
