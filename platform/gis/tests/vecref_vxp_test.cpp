// Vector export text: the exact line layout other programs read by position, and the importer.
#include <gtest/gtest.h>

#include "platform/gis/errors.hpp"
#include "platform/gis/vxp.hpp"
#include "vecref_util.hpp"

using namespace gis;
using vecref_test::TempDir;

namespace {

VxpLayer layer(ObjectType type, std::vector<Feature> features, bool integer = true) {
  VxpLayer l;
  l.name = "rios";
  l.type = type;
  l.refSystem = "utm-14n";
  l.refUnits = "m";
  l.integerIds = integer;
  l.features = std::move(features);
  return l;
}

}  // namespace

TEST(VecrefVxp, OneTwoVertexLineIsSeventeenLines) {
  TempDir dir;
  writeVxp(dir / "l.vxp", layer(ObjectType::Line, {Feature{12, {{{350000.5, 2100000}, {350100, 2099950.25}}}}}));
  EXPECT_EQ(vecref_test::readAll(dir / "l.vxp"),
            "Vector Layer Name  : rios\r\n"
            "Vector Layer Type  : Line\r\n"
            "Reference System   : utm-14n\r\n"
            "Reference Units    : m\r\n"
            "Unit Distance      : 1\r\n"
            "ID/Value Type      : Integer\r\n"
            "Number of Features : 1\r\n"
            "\r\n"
            "Feature Number     : 1\r\n"
            "ID or Value        : 12\r\n"
            "Minimum X          : 350000.5\r\n"
            "Maximum X          : 350100\r\n"
            "Minimum Y          : 2099950.25\r\n"
            "Maximum Y          : 2100000\r\n"
            "Number of Vertices : 2\r\n"
            "Coordinates (X,Y)  : 350000.5 2100000\r\n"
            "                   : 350100 2099950.25\r\n");
}

TEST(VecrefVxp, PointLayerHasFourLinesPerFeature) {
  for (int n : {0, 1, 3}) {
    std::vector<Feature> pts;
    for (int i = 0; i < n; ++i) pts.push_back(Feature{double(100 + i), {{{i * 0.5, 1e-5 * i}}}});
    const auto lines = vxpLines(layer(ObjectType::Point, pts));
    ASSERT_EQ(lines.size(), std::size_t(7 + 4 * n));
    EXPECT_EQ(lines[1], "Vector Layer Type  : Point");
    EXPECT_EQ(lines[6], "Number of Features : " + std::to_string(n));
    if (n == 3) {
      // Per point: empty line, number, id, coordinates read from character 22 on.
      EXPECT_EQ(lines[15], "");
      EXPECT_EQ(lines[16], "Feature Number     : 3");
      EXPECT_EQ(lines[17], "ID or Value        : 102");
      EXPECT_EQ(lines[18], "Coordinates (X,Y)  : 1 2E-5");
    }
  }
}

TEST(VecrefVxp, PolygonPartsAndRealIds) {
  const Feature f{2.5,
                  {{{0, 0}, {0, 4}, {4, 4}, {4, 0}}, {{1, 1}, {2, 1}, {2, 2}, {1, 1}}}};
  const auto lines = vxpLines(layer(ObjectType::Polygon, {f}, false));
  EXPECT_EQ(lines[1], "Vector Layer Type  : Polygon");
  EXPECT_EQ(lines[5], "ID/Value Type      : Real");
  EXPECT_EQ(lines[9], "ID or Value        : 2.5");
  EXPECT_EQ(lines[14], "Number of Vertices : 9");
  EXPECT_EQ(lines[15], "Number of Parts    : 2");
  EXPECT_EQ(lines[16], "Vertices per Part  : 5 4");
  EXPECT_EQ(lines[17], "Coordinates (X,Y)  : 0 0");
  EXPECT_EQ(lines.size(), 17u + 9u - 1u + 1u);
  // A one-ring polygon has no parts lines.
  const auto one = vxpLines(layer(ObjectType::Polygon, {Feature{1, {{{0, 0}, {0, 4}, {4, 4}, {0, 0}}}}}));
  EXPECT_EQ(one[15], "Coordinates (X,Y)  : 0 0");
  EXPECT_THROW(vxpLines(layer(ObjectType::Point, {Feature{1.5, {{{0, 0}}}}})), FormatError);
}

TEST(VecrefVxp, RoundTripsAndReadsForeignText) {
  TempDir dir;
  const std::vector<VxpLayer> layers = {
      layer(ObjectType::Point, {Feature{1, {{{0.1, 0.2}}}}, Feature{7, {{{-5e6, 1e-7}}}}}),
      layer(ObjectType::Line, {Feature{3, {{{0, 0}, {1, 1}, {2, 0}}}}, Feature{4, {{{5, 5}, {6, 6}}}}}),
      layer(ObjectType::Polygon,
            {Feature{0.25, {{{0, 0}, {0, 4}, {4, 4}, {4, 0}, {0, 0}}, {{1, 1}, {2, 1}, {2, 2}, {1, 1}}}}}, false),
  };
  for (const VxpLayer& l : layers) {
    writeVxp(dir / "rt.vxp", l);
    const VxpLayer r = readVxp(dir / "RT.VXP");
    EXPECT_EQ(r.type, l.type);
    EXPECT_EQ(r.integerIds, l.integerIds);
    EXPECT_EQ(r.refSystem, "utm-14n");
    ASSERT_EQ(r.features.size(), l.features.size());
    for (std::size_t k = 0; k < l.features.size(); ++k) {
      EXPECT_EQ(r.features[k].id, l.features[k].id);
      ASSERT_EQ(r.features[k].parts.size(), l.features[k].parts.size());
      for (std::size_t p = 0; p < l.features[k].parts.size(); ++p) {
        ASSERT_EQ(r.features[k].parts[p].size(), l.features[k].parts[p].size());
        for (std::size_t i = 0; i < l.features[k].parts[p].size(); ++i) {
          EXPECT_DOUBLE_EQ(r.features[k].parts[p][i].x, l.features[k].parts[p][i].x);
          EXPECT_DOUBLE_EQ(r.features[k].parts[p][i].y, l.features[k].parts[p][i].y);
        }
      }
    }
  }
  // LF line ends, lower-case type word, a polygon whose rings are told apart by the repeated first
  // vertex, and more features than line 7 promises.
  const std::vector<std::string> foreign = {
      "Vector Layer Name  : x", "Vector Layer Type  : polygon", "Reference System   : plane",
      "Reference Units    : m", "Unit Distance      : 1", "ID/Value Type      : Integer",
      "Number of Features : 1", "", "Feature Number     : 1", "ID or Value        : 4",
      "Minimum X          : 0", "Maximum X          : 9", "Minimum Y          : 0", "Maximum Y          : 9",
      "Number of Vertices : 8", "Coordinates (X,Y)  : 0 0", "                   : 0 9",
      "                   : 9 9", "                   : 0 0", "                   : 5 5",
      "                   : 6 5", "                   : 6 6", "                   : 5 5", "",
      "Feature Number     : 2", "ID or Value        : 5", "Minimum X          : 0", "Maximum X          : 9",
      "Minimum Y          : 0", "Maximum Y          : 9", "Number of Vertices : 3",
      "Coordinates (X,Y)  : 0 0", "                   : 1 0", "                   : 1 1"};
  const VxpLayer r = parseVxp(foreign, "f.vxp");
  ASSERT_EQ(r.features.size(), 2u);
  EXPECT_EQ(r.features[0].parts.size(), 2u);
  EXPECT_EQ(r.features[0].parts[1].size(), 4u);
  EXPECT_EQ(r.features[1].parts[0].size(), 4u);  // closed on reading
}

TEST(VecrefVxp, MalformedTextNamesTheLine) {
  const std::vector<std::string> head = {"Vector Layer Name  : x", "Vector Layer Type  : Line",
                                         "Reference System   : plane", "Reference Units    : m",
                                         "Unit Distance      : 1", "ID/Value Type      : Integer"};
  auto file = [&](std::string count, std::vector<std::string> body) {
    std::vector<std::string> l = head;
    l.push_back("Number of Features : " + count);
    l.insert(l.end(), body.begin(), body.end());
    return l;
  };
  const std::vector<std::string> block = {"", "Feature Number     : 1", "ID or Value        : 1",
                                          "Number of Vertices : 2", "Coordinates (X,Y)  : 0 0",
                                          "                   : 1 1"};
  auto with = [&](std::size_t i, std::string text) {
    auto b = block;
    b[i] = text;
    return b;
  };
  struct Case {
    std::vector<std::string> lines;
    std::string message;
  };
  auto moreVertices = block;
  moreVertices.push_back("                   : 2 2");
  const std::vector<Case> cases = {
      {file("2", block), "'Number of Features' is 2"},
      {file("1", with(5, "Feature Number     : 2")), "1 vertex lines, not 2"},
      {file("1", moreVertices), "line 14: more vertex lines"},
      {file("1", with(4, "Coordinates (X,Y)  : 0,5 0")), "line 12: '0,5' is not a number"},
      {file("1", with(2, "ID or Value        : 1.5")), "not whole"},
      {file("1", with(3, "Vertex count       : 2")), "unexpected line"},
      {[&] {
         auto l = file("1", block);
         l[1] = "Vector Layer Type  : Text";
         return l;
       }(),
       "line 2: unknown layer type 'Text'"},
  };
  for (const Case& c : cases) {
    try {
      parseVxp(c.lines, "bad.vxp");
      ADD_FAILURE() << c.message;
    } catch (const FormatError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("bad.vxp"), std::string::npos) << e.what();
    }
  }
}
