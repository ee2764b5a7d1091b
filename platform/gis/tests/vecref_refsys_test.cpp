// Reference systems: names, .ref reading and writing, the shipped georef files, lookup order, and
// PROJ (through OGR) as the judge of our PROJ strings.
#include <gtest/gtest.h>
#include <ogr_srs_api.h>
#include <cpl_conv.h>

#include <cmath>

#include "platform/gis/errors.hpp"
#include "platform/gis/refsys.hpp"
#include "vecref_util.hpp"

using namespace gis;
using vecref_test::TempDir;

TEST(VecrefRefsys, CanonicalNames) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plane", "plane"},           {"PLANE.REF", "plane"},
      {"C:\\idrisi\\georef\\Plane.ref", "plane"},
      {"latlong", "latlong"},       {"LatLong.ref", "latlong"},
      {"lat/long", "latlong"},      {"/opt/georef/latlong.ref", "latlong"},
      {"utm-14n", "utm-14n"},       {"UTM-14N.ref", "utm-14n"},
      {"utm-1n", "utm-01n"},        {"/g/utm-1S", "utm-01s"},
      {"utm-61n", "utm-61n"},       {"utm-00n", "utm-00n"},
      {"  Mexico_LCC.ref ", "Mexico_LCC"}, {"G:/refs/Mexico_LCC", "Mexico_LCC"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(canonicalRefName(in), out) << in;
}

TEST(VecrefRefsys, ShippedGeorefFilesAreWhatTheGeneratorWrites) {
  const fs::path georef = fs::path(SUITE_SOURCE_DIR) / "platform/gis/georef";
  const auto names = shippedRefNames();
  ASSERT_EQ(names.size(), 122u);
  for (const std::string& name : names) {
    std::string expected;
    for (const std::string& line : refSystemLines(*builtinRefSystem(name))) expected += line + "\r\n";
    EXPECT_EQ(vecref_test::readAll(georef / (name + ".ref")), expected) << name;
  }
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(georef)) files += e.path().extension() == ".ref";
  EXPECT_EQ(files, 122u);
}

TEST(VecrefRefsys, LinesTheSuiteReadsByPosition) {
  // Line 2 (projection, "none" only for geographic) and line 13 (units) are read by position.
  const fs::path georef = fs::path(SUITE_SOURCE_DIR) / "platform/gis/georef";
  struct Case {
    const char* file;
    const char* line2;
    const char* line13;
  };
  for (const Case& c : {Case{"latlong.ref", "projection  : none", "units       : deg"},
                        Case{"plane.ref", "projection  : plane", "units       : m"},
                        Case{"utm-14n.ref", "projection  : Transverse Mercator", "units       : m"}}) {
    const std::string text = vecref_test::readAll(georef / c.file);
    std::vector<std::string> lines;
    for (std::size_t p = 0, e; (e = text.find("\r\n", p)) != std::string::npos; p = e + 2)
      lines.push_back(text.substr(p, e - p));
    ASSERT_GE(lines.size(), 14u);
    EXPECT_EQ(lines[1], c.line2) << c.file;
    EXPECT_EQ(lines[12], c.line13) << c.file;
  }
  const RefSystem r = readRefSystem(georef / "utm-14s.ref");
  EXPECT_EQ(r.originLong, -99);
  EXPECT_EQ(r.originY, 10000000);
  EXPECT_EQ(*r.scale, 0.9996);
  EXPECT_EQ(r.minorAxis, 6356752.314245179);  // published WGS 84 value, b = a (1 - f)
}

TEST(VecrefRefsys, ReadsForeignFilesByLabel) {
  // LF, unpadded labels, another order, Windows-1252, two standard lines.
  const std::string text =
      "ref.system:Lambert M\xE9xico\nprojection : Lambert Conformal Conic\nunits:m\n"
      "datum : NAD27\ndelta WGS84 : -12 130 190\nellipsoid : Clarke 1866\nmajor s-ax : 6378206.4\n"
      "minor s-ax : 6356583.8\norigin long : -102\norigin lat : 12\norigin X : 2500000\norigin Y : 0\n"
      "scale fac : na\nparameters : 2\nstand ln 1 : 17.5\nstand ln 2 : 29.5";
  const RefSystem r = parseRefSystem(text, "lcc.ref");
  EXPECT_EQ(r.title, "Lambert M\xC3\xA9xico");
  EXPECT_EQ(r.deltaX, -12);
  EXPECT_EQ(r.deltaZ, 190);
  EXPECT_FALSE(r.scale);
  ASSERT_EQ(r.standardLines.size(), 2u);
  EXPECT_EQ(r.standardLines[1], 29.5);
  // Written back in the GIS's order and read again.
  std::string again;
  for (const auto& l : refSystemLines(r)) again += l + "\r\n";
  const RefSystem r2 = parseRefSystem(again, "again.ref");
  EXPECT_EQ(projString(r2, "again"), projString(r, "lcc"));
  EXPECT_EQ(refSystemLines(r)[13], "parameters  : 2");

  const std::vector<std::pair<std::string, std::string>> bad = {
      {"ref. system : x\nunits : m\n", "'projection'"},
      {"projection : Transverse Mercator\nmajor s-ax : 6378137,0\n", "'6378137,0'"},
      {"projection : Transverse Mercator\nparameters : 2\nstand ln 1 : 10\n", "'stand ln 2'"},
      {"projection : Transverse Mercator\ndelta WGS84 : 1 2\n", "delta WGS84"},
      {"projection : Transverse Mercator\nparameters : 7\n", "parameters"},
  };
  for (const auto& [t, message] : bad) {
    try {
      parseRefSystem(t, "bad.ref");
      ADD_FAILURE() << t;
    } catch (const FormatError& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("bad.ref"), std::string::npos) << e.what();
    }
  }
}

TEST(VecrefRefsys, LookupOrderAndBuiltins) {
  TempDir georef, doc, work, res;
  auto put = [](const fs::path& p, const std::string& title) {
    RefSystem r = *builtinRefSystem("utm-31n");
    r.title = title;
    writeRefSystem(p, r);
  };
  RefSearch where{georef.path(), doc.path(), work.path(), {res.path()}};
  put(res / "Mine.ref", "resource");
  EXPECT_EQ(resolveRefSystem("mine", where).title, "resource");
  put(work / "mine.ref", "working");
  EXPECT_EQ(resolveRefSystem("MINE.ref", where).title, "working");
  put(doc / "MINE.REF", "doc");
  EXPECT_EQ(resolveRefSystem("Mine", where).title, "doc");
  put(georef / "mine.ref", "georef");
  EXPECT_EQ(resolveRefSystem("mine", where).title, "georef");
  // A path names its own file, with or without ".ref".
  put(work / "other.ref", "path");
  EXPECT_EQ(resolveRefSystem((work / "other").string(), where).title, "path");
  EXPECT_EQ(resolveRefSystem((work / "other.ref").string(), where).title, "path");

  // Built-ins without files; a file wins over the built-in definition.
  EXPECT_TRUE(resolveRefSystem("plane", where).isPlane());
  EXPECT_TRUE(resolveRefSystem("lat/long", where).isGeographic());
  EXPECT_EQ(resolveRefSystem("utm-5s", where).originLong, -153);
  put(georef / "utm-05s.ref", "from file");
  EXPECT_EQ(resolveRefSystem("UTM-5S", where).title, "from file");

  try {
    resolveRefSystem("nowhere", where);
    ADD_FAILURE();
  } catch (const FormatError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("'nowhere'"), std::string::npos) << what;
    EXPECT_NE(what.find(res.path().string()), std::string::npos) << what;
  }
}

TEST(VecrefRefsys, UnitsAndRefusals) {
  EXPECT_EQ(*metresPerUnit("mi"), 1609.344);
  EXPECT_EQ(*metresPerUnit("Feet"), 0.3048);
  EXPECT_EQ(*metresPerUnit("km"), 1000);
  EXPECT_FALSE(metresPerUnit("furlong"));
  EXPECT_THROW(projString(*builtinRefSystem("plane"), "plane"), FormatError);
  RefSystem odd = *builtinRefSystem("utm-31n");
  odd.projection = "Polyconic of Mars";
  try {
    projString(odd, "mars");
    ADD_FAILURE();
  } catch (const FormatError& e) {
    EXPECT_NE(std::string(e.what()).find("Polyconic of Mars"), std::string::npos);
  }
  odd = *builtinRefSystem("utm-31n");
  odd.units = "furlong";
  EXPECT_THROW(projString(odd, "x"), FormatError);
}

// ---------------------------------------------------------------------------------------------
// PROJ through OGR: our definitions transform as the published ones do.

namespace {

OGRSpatialReferenceH srsFromProj(const std::string& proj) {
  OGRSpatialReferenceH s = OSRNewSpatialReference(nullptr);
  EXPECT_EQ(OSRImportFromProj4(s, proj.c_str()), OGRERR_NONE) << proj;
  OSRSetAxisMappingStrategy(s, OAMS_TRADITIONAL_GIS_ORDER);
  return s;
}

OGRSpatialReferenceH srsFromText(const char* text) {
  OGRSpatialReferenceH s = OSRNewSpatialReference(nullptr);
  EXPECT_EQ(OSRSetFromUserInput(s, text), OGRERR_NONE) << text;
  OSRSetAxisMappingStrategy(s, OAMS_TRADITIONAL_GIS_ORDER);
  return s;
}

// (x, y) from `from` to `to`.
std::pair<double, double> transform(OGRSpatialReferenceH from, OGRSpatialReferenceH to, double x, double y) {
  OGRCoordinateTransformationH ct = OCTNewCoordinateTransformation(from, to);
  EXPECT_NE(ct, nullptr);
  double z = 0;
  EXPECT_TRUE(OCTTransform(ct, 1, &x, &y, &z));
  OCTDestroyCoordinateTransformation(ct);
  return {x, y};
}

}  // namespace

TEST(VecrefRefsys, ProjAgreesWithPublishedDefinitions) {
  CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");
  const fs::path georef = fs::path(SUITE_SOURCE_DIR) / "platform/gis/georef";
  struct Case {
    const char* file;
    const char* epsg;
    double x, y;  // in the projected system
  };
  OGRSpatialReferenceH wgs84 = srsFromText("EPSG:4326");
  OGRSpatialReferenceH ourLatlong = srsFromProj(projString(readRefSystem(georef / "latlong.ref"), "latlong"));
  for (const Case& c : {Case{"utm-31n.ref", "EPSG:32631", 448251.795, 5411932.678},
                        Case{"utm-14n.ref", "EPSG:32614", 500000, 2000000},
                        Case{"utm-19s.ref", "EPSG:32719", 350000, 6300000},
                        Case{"utm-60s.ref", "EPSG:32760", 700000, 5500000}}) {
    OGRSpatialReferenceH ours = srsFromProj(projString(readRefSystem(georef / c.file), c.file));
    OGRSpatialReferenceH published = srsFromText(c.epsg);
    const auto [lon1, lat1] = transform(ours, ourLatlong, c.x, c.y);
    const auto [lon2, lat2] = transform(published, wgs84, c.x, c.y);
    // 1e-8 degree is about 1 mm on the ground.
    EXPECT_NEAR(lon1, lon2, 1e-8) << c.file;
    EXPECT_NEAR(lat1, lat2, 1e-8) << c.file;
    // And back: latlong to the zone within 1 mm.
    const auto [x, y] = transform(wgs84, ours, lon2, lat2);
    EXPECT_NEAR(x, c.x, 1e-3) << c.file;
    EXPECT_NEAR(y, c.y, 1e-3) << c.file;
    OSRDestroySpatialReference(ours);
    OSRDestroySpatialReference(published);
  }
  OSRDestroySpatialReference(ourLatlong);
  OSRDestroySpatialReference(wgs84);
}

TEST(VecrefRefsys, GaussKrugerWithShiftTransformsAsProjsOwnDefinition) {
  // International 1924 ellipsoid with a datum shift of -148 136 90, Transverse Mercator; and a
  // Lambert conic with two standard parallels in miles.
  RefSystem gk;
  gk.projection = "Gauss-Kruger";
  gk.majorAxis = 6378388;
  gk.minorAxis = 6378388 * (1 - 1 / 297.0);
  gk.deltaX = -148;
  gk.deltaY = 136;
  gk.deltaZ = 90;
  gk.originLong = -75;
  gk.originLat = 4.5990472;
  gk.originX = 1000000;
  gk.originY = 1000000;
  gk.scale = 1;
  gk.units = "m";
  RefSystem lcc = gk;
  lcc.projection = "Lambert Conformal Conic";
  lcc.standardLines = {17.5, 29.5};
  lcc.units = "mi";
  lcc.scale.reset();
  struct Case {
    RefSystem ref;
    std::string reference;
  };
  const std::vector<Case> cases = {
      {gk, "+proj=tmerc +lat_0=4.5990472 +lon_0=-75 +k=1 +x_0=1000000 +y_0=1000000 +ellps=intl "
           "+towgs84=-148,136,90 +units=m +no_defs"},
      {lcc, "+proj=lcc +lat_0=4.5990472 +lon_0=-75 +lat_1=17.5 +lat_2=29.5 +x_0=1000000 +y_0=1000000 "
            "+ellps=intl +towgs84=-148,136,90 +to_meter=1609.344 +no_defs"},
  };
  OGRSpatialReferenceH wgs84 = srsFromText("EPSG:4326");
  for (const Case& c : cases) {
    OGRSpatialReferenceH ours = srsFromProj(projString(c.ref, "gk"));
    OGRSpatialReferenceH theirs = srsFromProj(c.reference);
    for (auto [lon, lat] : {std::pair{-74.08, 4.6}, {-76.5, 3.4}, {-72.9, 7.1}}) {
      const auto [x1, y1] = transform(wgs84, ours, lon, lat);
      const auto [x2, y2] = transform(wgs84, theirs, lon, lat);
      EXPECT_NEAR(x1, x2, 1e-3) << c.reference;
      EXPECT_NEAR(y1, y2, 1e-3) << c.reference;
    }
    OSRDestroySpatialReference(ours);
    OSRDestroySpatialReference(theirs);
  }
  OSRDestroySpatialReference(wgs84);
}
