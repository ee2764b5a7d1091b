// .vct/.vdc: byte layout, round trips, foreign documentation spellings, corrupt files, and GDAL's
// Idrisi vector driver as an independent reader of what we write.
#include <gtest/gtest.h>
#include <gdal.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>
#include <cpl_conv.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/gis/errors.hpp"
#include "platform/gis/vector.hpp"
#include "vecref_util.hpp"

using namespace gis;
using vecref_test::Bytes;
using vecref_test::TempDir;

namespace {

Feature point(double id, double x, double y) { return Feature{id, {{{x, y}}}}; }

std::string crlf(std::initializer_list<const char*> lines) {
  std::string s;
  for (const char* l : lines) s += std::string(l) + "\r\n";
  return s;
}

VectorDoc docIn(const std::string& ref = "plane") {
  VectorDoc d;
  d.refSystem = ref;
  d.refUnits = "m";
  return d;
}

}  // namespace

TEST(VecrefVector, TwoPointFileIsByteExact) {
  TempDir dir;
  VectorDoc doc = docIn("C:\\georef\\UTM-31N.ref");
  writeVector(dir / "pts.vct", ObjectType::Point, {point(1, 10.5, 20.25), point(2, -3, 4)}, doc,
              {.title = "", .valueUnits = "identifiers"});
  const std::string expected =
      Bytes().header(1, 2).f64(1).f64(10.5).f64(20.25).f64(2).f64(-3).f64(4).data;
  EXPECT_EQ(vecref_test::readAll(dir / "pts.vct"), expected);
  EXPECT_EQ(vecref_test::readAll(dir / "pts.vdc"),
            crlf({"file format : IDRISI Vector A.1", "file title  : ", "id type     : integer",
                  "file type   : binary", "object type : point", "ref. system : utm-31n", "ref. units  : m",
                  "unit dist.  : 1", "min. X      : -3", "max. X      : 10.5", "min. Y      : 4",
                  "max. Y      : 20.25", "pos'n error : unknown", "resolution  : unknown", "min. value  : 1",
                  "max. value  : 2", "display min : 1", "display max : 2", "value units : identifiers",
                  "value error : unknown", "flag value  : none", "flag def'n  : none", "legend cats : 0"}));
}

TEST(VecrefVector, PolygonWithHoleIsByteExactCountsFirstClosedAndOriented) {
  TempDir dir;
  // Outer ring given counter-clockwise and open, hole given clockwise and open: written closed,
  // outer clockwise, hole counter-clockwise, all counts before all vertices.
  Feature f{7, {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {{2, 2}, {2, 8}, {8, 8}, {8, 2}}}};
  writeVector(dir / "poly.vct", ObjectType::Polygon, {f}, docIn());
  Bytes b;
  b.header(3, 1).f64(7).f64(0).f64(10).f64(0).f64(10).u32(2).u32(10).u32(5).u32(5);
  for (auto [x, y] : {std::pair{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}) b.f64(x).f64(y);
  for (auto [x, y] : {std::pair{2, 2}, {8, 2}, {8, 8}, {2, 8}, {2, 2}}) b.f64(x).f64(y);
  EXPECT_EQ(vecref_test::readAll(dir / "poly.vct"), b.data);
}

TEST(VecrefVector, OneLineRecordLayout) {
  TempDir dir;
  writeVector(dir / "l.vct", ObjectType::Line, {Feature{3, {{{5, 1}, {2, 9}, {4, 4}}}}}, docIn());
  Bytes b;
  b.header(2, 1).f64(3).f64(2).f64(5).f64(1).f64(9).u32(3).f64(5).f64(1).f64(2).f64(9).f64(4).f64(4);
  EXPECT_EQ(vecref_test::readAll(dir / "l.vct"), b.data);
}

TEST(VecrefVector, RoundTripsEveryObjectType) {
  TempDir dir;
  struct Case {
    ObjectType type;
    std::vector<Feature> features;
    bool integer;
  };
  const std::vector<Case> cases = {
      {ObjectType::Point, {point(1, 0.1, 0.2), point(1, 1e7, -5e6), point(40, 3, 3)}, true},
      {ObjectType::Point, {point(1.5, 0, 0), point(-2.25, 1, 1)}, false},
      {ObjectType::Line, {Feature{1, {{{0, 0}, {1, 1}}}}, Feature{2, {{{5, 5}, {6, 7}, {8, 1}, {0.125, 3}}}}}, true},
      // Outer clockwise, hole counter-clockwise, closed: written as given.
      {ObjectType::Polygon,
       {Feature{9, {{{0, 0}, {0, 4}, {4, 4}, {4, 0}, {0, 0}}, {{1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}}}}},
       true},
      {ObjectType::Point, {}, true},
  };
  for (const Case& c : cases) {
    writeVector(dir / "rt.vct", c.type, c.features, docIn("latlong"));
    const Vector v = readVector(dir / "rt.vct");
    EXPECT_EQ(v.doc.objectType, c.type);
    EXPECT_EQ(v.doc.integerIds, c.integer);
    EXPECT_EQ(v.doc.refSystem, "latlong");
    ASSERT_EQ(v.features.size(), c.features.size());
    for (std::size_t k = 0; k < c.features.size(); ++k) {
      EXPECT_EQ(v.features[k].id, c.features[k].id);
      ASSERT_EQ(v.features[k].parts.size(), c.features[k].parts.size());
      for (std::size_t p = 0; p < c.features[k].parts.size(); ++p) {
        ASSERT_EQ(v.features[k].parts[p].size(), c.features[k].parts[p].size());
        for (std::size_t i = 0; i < c.features[k].parts[p].size(); ++i) {
          EXPECT_EQ(v.features[k].parts[p][i].x, c.features[k].parts[p][i].x);
          EXPECT_EQ(v.features[k].parts[p][i].y, c.features[k].parts[p][i].y);
        }
      }
    }
    if (c.features.empty()) {
      EXPECT_EQ(vecref_test::readAll(dir / "rt.vct").size(), 261u);
      EXPECT_EQ(v.doc.minX, 0);
      EXPECT_EQ(v.doc.maxValue, 0);
    }
  }
}

TEST(VecrefVector, FeatureWithIslandBecomesOneRecordPerOuterRing) {
  TempDir dir;
  // Ring 0 outer; ring 1 outside it (an island) with ring 2 inside the island (its hole).
  Feature f{4,
            {{{0, 0}, {0, 2}, {2, 2}, {2, 0}, {0, 0}},
             {{10, 10}, {10, 20}, {20, 20}, {20, 10}, {10, 10}},
             {{12, 12}, {18, 12}, {18, 18}, {12, 18}, {12, 12}}}};
  writeVector(dir / "isl.vct", ObjectType::Polygon, {f}, docIn());
  const Vector v = readVector(dir / "isl.vct");
  ASSERT_EQ(v.features.size(), 2u);
  EXPECT_EQ(v.features[0].id, 4);
  EXPECT_EQ(v.features[1].id, 4);
  EXPECT_EQ(v.features[0].parts.size(), 1u);
  EXPECT_EQ(v.features[1].parts.size(), 2u);
  EXPECT_EQ(v.features[1].parts[1][0].x, 12);
  EXPECT_EQ(v.doc.maxX, 20);
}

TEST(VecrefVector, WritingReplacesAFileSpelledInOtherCase) {
  TempDir dir;
  writeVector(dir / "Rios.VCT", ObjectType::Point, {point(1, 0, 0)}, docIn());
  writeVector(dir / "rios.vct", ObjectType::Point, {point(2, 0, 0), point(3, 1, 1)}, docIn());
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"rios.vct", "rios.vdc"}));
  EXPECT_EQ(readVector(dir / "RIOS.vct").features.size(), 2u);
}

TEST(VecrefVector, WriterRefusesShapesTheFormatCannotHold) {
  TempDir dir;
  EXPECT_THROW(writeVector(dir / "a.vct", ObjectType::Line, {Feature{1, {{{0, 0}}}}}, docIn()), FormatError);
  EXPECT_THROW(writeVector(dir / "a.vct", ObjectType::Polygon, {Feature{1, {{{0, 0}, {1, 1}, {0, 0}}}}}, docIn()),
               FormatError);
  EXPECT_THROW(writeVector(dir / "a.vct", ObjectType::Point, {Feature{1, {{{0, 0}, {1, 1}}}}}, docIn()),
               FormatError);
  EXPECT_THROW(writeVector(dir / "a.vct", ObjectType::Point, {point(NAN, 0, 0)}, docIn()), FormatError);
  EXPECT_FALSE(fs::exists(dir / "a.vct"));
}

TEST(VecrefVector, ReaderClosesOpenRingsAndDropsDegenerateOnes) {
  TempDir dir;
  Bytes b;
  b.header(3, 1).f64(1).zeros(32).u32(2).u32(6).u32(4).u32(2);
  for (auto [x, y] : {std::pair{0, 0}, {0, 3}, {3, 3}, {3, 0}, {1, 1}, {1, 1}}) b.f64(x).f64(y);
  vecref_test::writeAll(dir / "open.vct", b.data);
  const Vector v = readVector(dir / "open.vct");
  ASSERT_EQ(v.features.size(), 1u);
  ASSERT_EQ(v.features[0].parts.size(), 1u);
  ASSERT_EQ(v.features[0].parts[0].size(), 5u);
  EXPECT_EQ(v.features[0].parts[0][4].x, 0);
  EXPECT_EQ(v.features[0].parts[0][4].y, 0);
  // No .vdc: the documentation comes from the data.
  EXPECT_EQ(v.doc.objectType, ObjectType::Polygon);
  EXPECT_EQ(v.doc.maxX, 3);
}

TEST(VecrefVector, CorruptFilesGiveClearErrors) {
  TempDir dir;
  const std::string twoPoints = Bytes().header(1, 2).f64(1).f64(0).f64(0).f64(2).f64(1).f64(1).data;
  std::string threePromised = twoPoints;
  threePromised[1] = 3;
  std::string textType = twoPoints;
  textType[0] = 4;
  std::string oddType = twoPoints;
  oddType[0] = 9;
  struct Case {
    std::string name;
    std::string bytes;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"short", std::string(100, '\0'), "261-byte header"},
      {"promise", threePromised, "record 3"},
      {"text", textType, "text features"},
      {"type", oddType, "unknown feature type 9"},
      {"zeroparts", Bytes().header(3, 1).f64(1).zeros(32).u32(0).u32(0).zeros(64).data, "without parts"},
      {"sum", Bytes().header(3, 1).f64(1).zeros(32).u32(2).u32(5).u32(4).u32(4).zeros(160).data, "sum to 8"},
      {"hugepoly", Bytes().header(3, 1).f64(1).zeros(32).u32(1).u32(0xFFFFFFFFu).u32(0xFFFFFFFFu).data,
       "overrun"},
      {"hugeline", Bytes().header(2, 1).f64(1).zeros(32).u32(0x7FFFFFFFu).zeros(32).data, "overrun"},
      {"hugecount", Bytes().header(1, 0xFFFFFFFFu).data, "record 1"},
      {"nan", Bytes().header(1, 1).f64(NAN).f64(0).f64(0).data, "non-finite"},
  };
  for (const Case& c : cases) {
    const fs::path p = dir / (c.name + ".vct");
    vecref_test::writeAll(p, c.bytes);
    try {
      readVector(p);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const FormatError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(c.message), std::string::npos) << c.name << ": " << what;
      EXPECT_NE(what.find(c.name + ".vct"), std::string::npos) << c.name << ": " << what;
    }
  }
}

TEST(VecrefVector, IntegerIdTypeRefusesFractionalIds) {
  TempDir dir;
  writeVector(dir / "r.vct", ObjectType::Point, {point(1.5, 0, 0)}, docIn());
  VectorDoc d = readVectorDoc(dir / "r.vdc");
  EXPECT_FALSE(d.integerIds);
  d.integerIds = true;
  writeVectorDoc(dir / "r.vdc", d);
  EXPECT_THROW(
      {
        try {
          readVector(dir / "r.vct");
        } catch (const FormatError& e) {
          EXPECT_NE(std::string(e.what()).find("not whole"), std::string::npos);
          throw;
        }
      },
      FormatError);
}

TEST(VecrefVector, DocumentationReaderAcceptsForeignSpellings) {
  struct Case {
    std::string text;
    double maxX;
    std::string title;
    std::string ref;
  };
  const std::vector<Case> cases = {
      // LF line ends, unpadded labels, "=" separator, "ref.system", a title holding ":".
      {"file format:IDRISI Vector A.1\nfile title: a: b\nid type=real\nobject type:Line\nref.system:lat/long\n"
       "min. X:0\nmax. X:5.5\nmin. Y:0\nmax. Y:1",
       5.5, "a: b", "latlong"},
      // Windows-1252 title, upper-case keywords, last line without a line end, blank lines.
      {"file format : idrisi vector a.1\r\nfile title  : Cuenca \xE9\r\n\r\nobject type : LINE\r\n"
       "ref. system : ..\\georef\\UTM-14N.REF\r\nmin. X      : 1\r\nmax. X      : 2\r\nmin. Y      : 3\r\n"
       "max. Y      : 4",
       2, "Cuenca \xC3\xA9", "utm-14n"},
  };
  for (const Case& c : cases) {
    const VectorDoc d = parseVectorDoc(c.text, "x.vdc");
    EXPECT_EQ(d.objectType, ObjectType::Line);
    EXPECT_EQ(d.maxX, c.maxX);
    EXPECT_EQ(d.title, c.title);
    EXPECT_EQ(d.refSystem, c.ref);
  }
  const std::string good = "file format : IDRISI Vector A.1\nobject type : point\nmin. X : 0\nmax. X : 1\n"
                           "min. Y : 0\nmax. Y : 1\n";
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"object type : point\nmin. X : 0\nmax. X : 1\nmin. Y : 0\nmax. Y : 1\n", "'file format'"},
      {"file format : IDRISI Vector A.1\nmin. X : 0\nmax. X : 1\nmin. Y : 0\nmax. Y : 1\n", "'object type'"},
      {"file format : IDRISI Vector A.1\nobject type : point\nmin. X : 0\nmax. X : 1\nmin. Y : 0\n", "'max. Y'"},
      {good + "max. X : 1,5\n", ""},  // the first max. X wins; a second one is ignored
      {"file format : IDRISI Vector A.1\nobject type : point\nmin. X : 0\nmax. X : 1,5\nmin. Y : 0\nmax. Y : 1\n",
       "'1,5'"},
      {"file format : IDRISI Vector A.1\nobject type : text\nmin. X : 0\nmax. X : 1\nmin. Y : 0\nmax. Y : 1\n",
       "'text'"},
      {"file format : IDRISI Raster A.1\nobject type : point\nmin. X : 0\nmax. X : 1\nmin. Y : 0\nmax. Y : 1\n",
       "file format"},
  };
  for (const auto& [text, message] : bad) {
    if (message.empty()) {
      EXPECT_NO_THROW(parseVectorDoc(text, "bad.vdc"));
      continue;
    }
    try {
      parseVectorDoc(text, "bad.vdc");
      ADD_FAILURE() << "no error for " << text;
    } catch (const FormatError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("bad.vdc"), std::string::npos) << e.what();
    }
  }
}

TEST(VecrefVector, DocumentationRewriteKeepsForeignLines) {
  const std::string text =
      "file format : IDRISI Vector A.1\r\nobject type : polygon\r\nmin. X : 0\r\nmax. X : 1\r\nmin. Y : 0\r\n"
      "max. Y : 1\r\npos'n error : 2.5\r\nlegend cats : 1\r\ncode      1 : Bosque\r\nlineage     : digitised\r\n";
  const VectorDoc d = parseVectorDoc(text, "f.vdc");
  const auto lines = vectorDocLines(d);
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[12], "pos'n error : 2.5");
  EXPECT_EQ(lines[22], "legend cats : 1");
  EXPECT_EQ(lines[23], "code      1 : Bosque");
  EXPECT_EQ(lines[24], "lineage     : digitised");
}

// ---------------------------------------------------------------------------------------------
// GDAL's Idrisi vector driver reads what we write.

namespace {

struct GdalSetup {
  GdalSetup() {
    CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");
    GDALAllRegister();
  }
};

struct OgrFeatureView {
  double id;
  std::string wkt;
};

std::vector<OgrFeatureView> ogrRead(const fs::path& vct, OGREnvelope& extent, std::string& utmZone) {
  static GdalSetup setup;
  const char* drivers[] = {"Idrisi", nullptr};
  GDALDatasetH ds = GDALOpenEx(vct.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr);
  if (!ds) return {};
  OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
  std::vector<OgrFeatureView> out;
  OGR_L_GetExtent(layer, &extent, FALSE);
  utmZone.clear();
  if (OGRSpatialReferenceH srs = OGR_L_GetSpatialRef(layer)) {
    int north = 0;
    const int zone = OSRGetUTMZone(srs, &north);
    utmZone = std::to_string(zone) + (north ? "n" : "s");
  }
  OGR_L_ResetReading(layer);
  while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
    OgrFeatureView v;
    v.id = OGR_F_GetFieldAsDouble(f, OGR_F_GetFieldIndex(f, "id"));
    char* wkt = nullptr;
    OGR_G_ExportToWkt(OGR_F_GetGeometryRef(f), &wkt);
    v.wkt = wkt ? wkt : "";
    CPLFree(wkt);
    out.push_back(v);
    OGR_F_Destroy(f);
  }
  GDALClose(ds);
  return out;
}

}  // namespace

TEST(VecrefVector, GdalReadsWhatWeWrite) {
  TempDir dir;
  struct Case {
    ObjectType type;
    std::vector<Feature> features;
    std::vector<std::string> wkt;
    std::array<double, 4> extent;  // min X, max X, min Y, max Y
  };
  const std::vector<Case> cases = {
      {ObjectType::Point,
       {point(1, 500000.5, 4000000.25), point(2, 500100, 4000100)},
       {"POINT (500000.5 4000000.25)", "POINT (500100 4000100)"},
       {500000.5, 500100, 4000000.25, 4000100}},
      {ObjectType::Line,
       {Feature{11, {{{500000, 4000000}, {500010, 4000020}, {500030, 4000005}}}}},
       {"LINESTRING (500000 4000000,500010 4000020,500030 4000005)"},
       {500000, 500030, 4000000, 4000020}},
      {ObjectType::Polygon,
       {Feature{5, {{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}}, {{2, 2}, {8, 2}, {8, 8}, {2, 8}, {2, 2}}}},
        Feature{6, {{{20, 0}, {20, 5}, {25, 5}, {20, 0}}}}},
       {"POLYGON ((0 0,0 10,10 10,10 0,0 0),(2 2,8 2,8 8,2 8,2 2))", "POLYGON ((20 0,20 5,25 5,20 0))"},
       {0, 25, 0, 10}},
  };
  for (const Case& c : cases) {
    const fs::path p = dir / ("g" + std::to_string(int(c.type)) + ".vct");
    writeVector(p, c.type, c.features, docIn("utm-31n"));
    OGREnvelope extent;
    std::string zone;
    const auto got = ogrRead(p, extent, zone);
    ASSERT_EQ(got.size(), c.features.size()) << p;
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].id, c.features[k].id);
      EXPECT_EQ(got[k].wkt, c.wkt[k]);
    }
    EXPECT_EQ(extent.MinX, c.extent[0]);
    EXPECT_EQ(extent.MaxX, c.extent[1]);
    EXPECT_EQ(extent.MinY, c.extent[2]);
    EXPECT_EQ(extent.MaxY, c.extent[3]);
    EXPECT_EQ(zone, "31n");
  }
}
