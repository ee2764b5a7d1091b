#include <gtest/gtest.h>

#include "core_util.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/errors.hpp"
#include "platform/gis/raster.hpp"

namespace {

using namespace coretest;

// A raster documentation file written by hand (LF line ends, a hand-set display min, lineage).
const char* kRdc =
    "file format : IDRISI Raster A.1\n"
    "file title  : Elevaci\xC3\xB3n\n"
    "data type   : real\n"
    "file type   : binary\n"
    "columns     : 4\n"
    "rows        : 3\n"
    "ref. system : utm-14n\n"
    "ref. units  : m\n"
    "unit dist.  : 1\n"
    "min. X      : 500000\n"
    "max. X      : 500120\n"
    "min. Y      : 2000000\n"
    "max. Y      : 2000090\n"
    "pos'n error : unknown\n"
    "resolution  : 30\n"
    "min. value  : 0.10000000149011612\n"
    "max. value  : 123.45600128173828\n"
    "display min : -5\n"
    "display max : 123.45600128173828\n"
    "value units : m\n"
    "value error : unknown\n"
    "flag value  : none\n"
    "flag def'n  : none\n"
    "legend cats : 0\n"
    "lineage     : one\n"
    "lineage     : two\n"
    "comment     : c\n";

const char* kVdc =
    "file format : IDRISI Vector A.1\r\n"
    "file title  : \r\n"
    "id type     : real\r\n"
    "file type   : binary\r\n"
    "object type : polygon\r\n"
    "ref. system : latlong\r\n"
    "ref. units  : deg\r\n"
    "unit dist.  : 1\r\n"
    "min. X      : -99.5\r\n"
    "max. X      : -98\r\n"
    "min. Y      : 19.25\r\n"
    "max. Y      : 20\r\n"
    "pos'n error : unknown\r\n"
    "resolution  : unknown\r\n"
    "min. value  : 3\r\n"
    "max. value  : 17\r\n"
    "display min : 3\r\n"
    "display max : 17\r\n"
    "value units : identifiers\r\n"
    "value error : unknown\r\n"
    "flag value  : none\r\n"
    "flag def'n  : none\r\n"
    "legend cats : 0\r\n";

TEST(DocFields, RasterCodesTable) {
  TempDir t;
  writeAll(t / "dem.rdc", kRdc);
  writeAll(t / "dem.rst", std::string(48, '\0'));
  EngineFolders folders(t.folder());
  auto& e = gis::Engine::instance();
  struct Case {
    int code;
    const char* text;
  };
  const Case cases[] = {
      {1, "Elevaci\xC3\xB3n"}, {2, "1"}, {3, "1"}, {4, "4"}, {5, "3"}, {6, "utm-14n"}, {7, "m"}, {8, "1"},
      {9, "500000"}, {10, "500120"}, {11, "2000000"}, {12, "2000090"},
      {13, "0.10000000149011612"}, {14, "123.45600128173828"}, {15, "m"}, {16, "0"}, {19, "unknown"},
      {21, "30"}, {23, "unknown"}, {25, "none"}, {26, "none"}, {28, "1"}, {30, "2"}, {32, "0"}, {34, "0"},
      {38, "IDRISI Raster A.1"}, {39, "-5"}, {40, "123.45600128173828"},
  };
  for (const auto& c : cases) {
    // Full path with .rst, with .rdc, a bare name in the working folder, and through the vector call.
    EXPECT_EQ(e.ReadRasterDocField((t / "dem.rst").string(), c.code), c.text) << c.code;
    EXPECT_EQ(e.ReadRasterDocField((t / "DEM.RDC").string(), c.code), c.text) << c.code;
    EXPECT_EQ(e.ReadRasterDocField("dem", c.code), c.text) << c.code;
    EXPECT_EQ(e.ReadVectorDocField((t / "dem.rdc").string(), c.code), c.text) << c.code;
  }
}

TEST(DocFields, DataTypeCodes) {
  TempDir t;
  EngineFolders folders(t.folder());
  struct Case {
    const char* word;
    const char* code;
  };
  const Case cases[] = {{"integer", "0"}, {"real", "1"}, {"byte", "2"}, {"rgb24", "3"}, {"RGB8", "4"}, {"Integer", "0"}};
  for (const auto& c : cases) {
    std::string doc = kRdc;
    doc.replace(doc.find("real"), 4, c.word);
    writeAll(t / "x.rdc", doc);
    EXPECT_EQ(gis::Engine::instance().ReadRasterDocField((t / "x.rst").string(), 3), c.code) << c.word;
  }
}

TEST(DocFields, VectorCodesTable) {
  TempDir t;
  writeAll(t / "cuencas.vdc", kVdc);
  EngineFolders folders(t.folder());
  auto& e = gis::Engine::instance();
  struct Case {
    int code;
    const char* text;
  };
  const Case cases[] = {{1, ""},      {6, "latlong"}, {7, "deg"},       {9, "-99.5"}, {10, "-98"},
                        {11, "19.25"}, {12, "20"},     {13, "3"},         {14, "17"},   {15, "identifiers"},
                        {36, "2"},    {37, "3"},      {38, "IDRISI Vector A.1"}};
  for (const auto& c : cases) {
    EXPECT_EQ(e.ReadVectorDocField((t / "cuencas.vct").string(), c.code), c.text) << c.code;
    EXPECT_EQ(e.ReadVectorDocField("cuencas", c.code), c.text) << c.code;
  }
  double minX, maxX, minY, maxY;
  e.GetVectorBounds("cuencas", minX, maxX, minY, maxY);
  EXPECT_EQ(minX, -99.5);
  EXPECT_EQ(maxX, -98);
  EXPECT_EQ(minY, 19.25);
  EXPECT_EQ(maxY, 20);
  e.GetVectorBounds((t / "Cuencas.vct").string(), minX, maxX, minY, maxY);
  EXPECT_EQ(maxY, 20);
  EXPECT_THROW(e.GetVectorBounds("absent", minX, maxX, minY, maxY), gis::FormatError);

  struct Obj {
    const char* word;
    const char* code;
  };
  for (const Obj& o : {Obj{"point", "1"}, Obj{"line", "2"}, Obj{"polygon", "3"}, Obj{"text", "4"}}) {
    std::string doc = kVdc;
    doc.replace(doc.find("polygon"), 7, o.word);
    writeAll(t / "o.vdc", doc);
    EXPECT_EQ(e.ReadVectorDocField((t / "o.vct").string(), 37), o.code);
  }
}

TEST(DocFields, ErrorsNameFileAndCode) {
  TempDir t;
  writeAll(t / "dem.rdc", kRdc);
  writeAll(t / "v.vdc", kVdc);
  std::string noCols = kRdc;
  noCols.erase(noCols.find("columns"), noCols.find("rows") - noCols.find("columns"));
  writeAll(t / "nocols.rdc", noCols);
  EngineFolders folders(t.folder());
  auto& e = gis::Engine::instance();
  struct Case {
    std::string file;
    int code;
    std::string expect;
  };
  const Case cases[] = {
      {"dem.rst", 20, "field 20: reserved field"},
      {"dem.rst", 36, "field 36"},
      {"dem.rst", 37, "field 37"},
      {"dem.rst", 99, "field 99: unknown field code"},
      {"v.vct", 3, "field 3"},
      {"v.vct", 4, "field 4"},
      {"nocols.rst", 4, "missing line 'columns'"},
      {"absent.rst", 4, "absent"},
  };
  for (const auto& c : cases) {
    try {
      e.ReadRasterDocField(c.file, c.code);
      ADD_FAILURE() << c.file << " " << c.code;
    } catch (const gis::FormatError& err) {
      std::string m = err.what();
      EXPECT_NE(m.find(c.expect), std::string::npos) << m;
      EXPECT_NE(m.find(fs::path(c.file).stem().string()), std::string::npos) << m;
    }
  }
  // Counted lines that are absent count 0; a missing optional line is empty text.
  EXPECT_EQ(e.ReadRasterDocField("nocols.rst", 32), "0");
  std::string noTitle = kRdc;
  noTitle.erase(noTitle.find("file title"), noTitle.find("data type") - noTitle.find("file title"));
  writeAll(t / "notitle.rdc", noTitle);
  EXPECT_EQ(e.ReadRasterDocField("notitle", 1), "");
}

TEST(WriteDocField, ChangesOnlyTheLineAndTheResolution) {
  TempDir t;
  writeAll(t / "dem.rdc", kRdc);
  EngineFolders folders(t.folder());
  auto& e = gis::Engine::instance();
  e.WriteDocField((t / "dem.rst").string(), 10, " 500240.0 ");
  e.WriteDocField((t / "dem.rst").string(), 12, "2.0001E6");
  std::string expected = kRdc;
  expected.replace(expected.find("max. X      : 500120"), 20, "max. X      : 500240");
  expected.replace(expected.find("max. Y      : 2000090"), 21, "max. Y      : 2000100");
  expected.replace(expected.find("resolution  : 30"), 16, "resolution  : 60");
  EXPECT_EQ(readAll(t / "dem.rdc"), expected);
  EXPECT_EQ(e.ReadRasterDocField("dem", 10), "500240");
  EXPECT_EQ(e.ReadRasterDocField("dem", 21), "60");
  EXPECT_EQ(e.ReadRasterDocField("dem", 39), "-5");  // the hand-set display min survives

  e.WriteDocField("dem", 1, "Nuevo t\xC3\xADtulo");
  EXPECT_EQ(e.ReadRasterDocField("dem", 1), "Nuevo t\xC3\xADtulo");

  for (int code : {2, 3, 4, 5})
    EXPECT_THROW(e.WriteDocField("dem", code, "7"), gis::FormatError) << code;
  EXPECT_THROW(e.WriteDocField("dem", 9, "2,5"), gis::FormatError);
  EXPECT_THROW(e.WriteDocField("dem", 9, "abc"), gis::FormatError);
  EXPECT_THROW(e.WriteDocField("dem", 1, "two\nlines"), gis::FormatError);
  EXPECT_THROW(e.WriteDocField("absent", 9, "1"), gis::FormatError);
  EXPECT_EQ(e.ReadRasterDocField("dem", 9), "500000");
}

TEST(DocFields, ReadsWhatTheWriterWrote) {
  TempDir t;
  EngineFolders folders(t.folder());
  gis::Frame f;
  f.cols = 2;
  f.rows = 1;
  f.minX = 0;
  f.maxX = 2;
  f.minY = 0;
  f.maxY = 1;
  const float cells[] = {12, 20000};
  gis::writeRaster(t / "w.rst", f, gis::DataType::Integer, cells);
  auto& e = gis::Engine::instance();
  EXPECT_EQ(e.ReadRasterDocField("w", 3), "0");
  EXPECT_EQ(e.ReadRasterDocField("w", 13), "12");
  EXPECT_EQ(e.ReadRasterDocField("w", 14), "20000");
}

}  // namespace
