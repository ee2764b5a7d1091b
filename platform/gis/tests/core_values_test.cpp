#include <gtest/gtest.h>

#include "core_util.hpp"
#include "platform/gis/errors.hpp"
#include "platform/gis/rgf.hpp"
#include "platform/gis/values.hpp"

namespace {

using namespace coretest;

TEST(Values, ReadsEveryAcceptedForm) {
  TempDir t;
  writeAll(t / "v.avl",
       "1 10\r\n"
       "2\t-2.5\n"
       "\n"
       "  3    4.903E-9  extra\n"
       "12.0000 +.5\r\n"
       "7\r\n"        // an identifier without a value: absent
       "1 99\r\n"     // a repeated identifier: the first line wins
       "20 1e3");     // a last line without line end
  auto v = gis::readValues(t / "V.AVL");
  std::map<long long, double> expected{{1, 10}, {2, -2.5}, {3, 4.903e-9}, {12, 0.5}, {20, 1000}};
  EXPECT_EQ(v, expected);
}

TEST(Values, BadLinesNameFileAndLine) {
  struct Case {
    std::string text;
    std::string expect;
  };
  const Case cases[] = {
      {"1 2\r\n2 2,5\r\n", "line 2: value '2,5' is not a number"},
      {"1 \"texto\"\r\n", "line 1: value '\"texto\"' is not a number"},
      {"1.5 2\r\n", "line 1: identifier '1.5' is not a whole number"},
      {"abc 2\r\n", "line 1: identifier 'abc' is not a number"},
  };
  for (const auto& c : cases) {
    TempDir t;
    writeAll(t / "b.avl", c.text);
    try {
      gis::readValues(t / "b.avl");
      ADD_FAILURE() << c.expect;
    } catch (const gis::FormatError& e) {
      std::string m = e.what();
      EXPECT_NE(m.find(c.expect), std::string::npos) << m;
      EXPECT_NE(m.find("b.avl"), std::string::npos) << m;
    }
  }
  TempDir t;
  EXPECT_THROW(gis::readValues(t / "absent.avl"), gis::FormatError);
}

TEST(Values, WritesTheValuesAndTheTwoFieldDocumentation) {
  TempDir t;
  gis::writeValues(t / "z.avl", {{5, 0.25}, {0, 12}, {3, -1e-5}}, "Zonas");
  EXPECT_EQ(readAll(t / "z.avl"), "0 12\r\n3 -1E-5\r\n5 0.25\r\n");
  const std::string adc =
      "file format : IDRISI Values A.1\r\n"
      "file title  : Zonas\r\n"
      "file type   : ascii\r\n"
      "records     : 3\r\n"
      "fields      : 2\r\n"
      "field 0     : idr_id\r\n"
      "data type   : integer\r\n"
      "format      : 0\r\n"
      "min. value  : 0\r\n"
      "max. value  : 5\r\n"
      "display min : 0\r\n"
      "display max : 5\r\n"
      "value units : identifiers\r\n"
      "value error : unknown\r\n"
      "flag value  : none\r\n"
      "flag def'n  : na\r\n"
      "legend cats : 0\r\n"
      "field 1     : values\r\n"
      "data type   : real\r\n"
      "format      : 0\r\n"
      "min. value  : -1E-5\r\n"
      "max. value  : 12\r\n"
      "display min : -1E-5\r\n"
      "display max : 12\r\n"
      "value units : unspecified\r\n"
      "value error : unknown\r\n"
      "flag value  : none\r\n"
      "flag def'n  : na\r\n"
      "legend cats : 0\r\n";
  EXPECT_EQ(readAll(t / "z.adc"), adc);
  EXPECT_EQ(gis::readValues(t / "z.avl"), (std::map<long long, double>{{0, 12}, {3, -1e-5}, {5, 0.25}}));

  gis::writeValues(t / "w.avl", {{1, 3}, {2, 40000}});
  std::string w = readAll(t / "w.adc");
  EXPECT_NE(w.find("field 1     : values\r\ndata type   : integer\r\n"), std::string::npos) << w;
  EXPECT_NE(w.find("file title  : \r\n"), std::string::npos) << w;
}

TEST(Group, WritesBareNamesAndResolvesMembers) {
  TempDir t, res;
  fs::create_directories(t / "sub");
  writeAll(t / "Ene.rst", "");
  writeAll(t / "sub" / "feb.rst", "");
  writeAll(res / "Mar.RST", "");
  gis::writeGroup(t / "g.rgf", {"Ene", (t / "sub" / "feb.rst").string(), "mar.rst"});
  EXPECT_EQ(readAll(t / "g.rgf"), "3\r\nEne\r\nfeb\r\nmar\r\n");
  // The lines count, not line 1; trailing blanks and empty lines are ignored; members with a
  // folder or ".rst" are taken as they are.
  writeAll(t / "h.rgf", "7\r\nene  \r\n" + (t / "sub" / "FEB.rst").string() + "\r\nMAR.rst\r\n\r\n\r\n");
  EXPECT_EQ(gis::readGroupNames(t / "h.rgf"),
            (std::vector<std::string>{"ene", (t / "sub" / "FEB.rst").string(), "MAR.rst"}));
  auto members = gis::readGroup(t / "h.rgf", {res.path()});
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0], t / "Ene.rst");
  EXPECT_EQ(members[1], t / "sub" / "feb.rst");
  EXPECT_EQ(members[2], res / "Mar.RST");

  writeAll(t / "bad.rgf", "2\r\nene\r\nabril\r\n");
  try {
    gis::readGroup(t / "bad.rgf", {res.path()});
    FAIL();
  } catch (const gis::FormatError& e) {
    EXPECT_NE(std::string(e.what()).find("member 'abril' not found"), std::string::npos) << e.what();
  }
  writeAll(t / "nocount.rgf", "ene\r\n");
  EXPECT_THROW(gis::readGroupNames(t / "nocount.rgf"), gis::FormatError);
}

}  // namespace
