// File-name completion against the GIS folders, and the documentation-name rule.
#include <dlfcn.h>

#include <algorithm>

#include "gisattr/gisattr.hpp"
#include "gisattr/tests/fixture.hpp"

namespace gisattr_test {
namespace {

class PthFNmExtTest : public GisFolders {
 protected:
  // "{T}" "{W}" "{G}" "{R2}" stand for the test's folders; in `given` they are written with "\",
  // the way names typed on Windows arrive.
  std::string expand(std::string s, bool backslashes) const {
    const std::pair<std::string, std::string> keys[] = {{"{T}", T()}, {"{W}", W()}, {"{G}", G()}, {"{R2}", R2()}};
    for (const auto& [key, folder] : keys)
      for (std::size_t i; (i = s.find(key)) != std::string::npos;) {
        std::string f = folder;
        if (backslashes) std::replace(f.begin(), f.end(), '/', '\\');
        s.replace(i, key.size(), f);
      }
    return s;
  }
};

struct Case {
  const char* what;
  const char* given;
  const char* givenExt;
  bool result;
  const char* fileName;
  const char* folder;
  const char* bareName;
  const char* ext;
};

TEST_F(PthFNmExtTest, SplitsCompletesAndSearches) {
  touch(T() + "data/roads.vct");
  touch(G() + "latlong.ref");
  touch(W() + "latlong.ref");
  touch(W() + "soils.mdb");
  touch(R1() + "soils.mdb");
  touch(R2() + "dem.rst");
  touch(W() + "Basins.VLX");
  fs::create_directories(W() + "zones.vlx");  // a folder is not a file

  const Case cases[] = {
      {"named folder, file there", "{T}data\\roads.vct", "", true, "{T}data/roads.vct", "{T}data/", "roads", ".vct"},
      {"named folder, no file", "{T}data\\lakes.vct", "", false, "{T}data/lakes.vct", "{T}data/", "lakes", ".vct"},
      {"bare name found nowhere", "roads", ".vlx", false, "{W}roads.vlx", "{W}", "roads", ".vlx"},
      {"reference folder before working folder", "latlong.ref", "", true, "{G}latlong.ref", "{G}", "latlong", ".ref"},
      {"working folder before resources", "soils", ".mdb", true, "{W}soils.mdb", "{W}", "soils", ".mdb"},
      {"last resource folder", "dem", ".rst", true, "{R2}dem.rst", "{R2}", "dem", ".rst"},
      {"dot of a folder is no extension", "{T}my.data\\roads", "", false, "{T}my.data/roads", "{T}my.data/", "roads", ""},
      {"given extension replaces the name's", "{T}data\\table.xls", ".mdb", false, "{T}data/table.mdb", "{T}data/", "table", ".mdb"},
      {"bare name keeps given extension", "rivers.txt", ".vct", false, "{W}rivers.vct", "{W}", "rivers", ".vct"},
      {"found under another case", "basins", ".vlx", true, "{W}Basins.VLX", "{W}", "Basins", ".VLX"},
      {"a folder of that name is not the file", "zones", ".vlx", false, "{W}zones.vlx", "{W}", "zones", ".vlx"},
      {"forward slashes", "{T}data/roads", ".vct", true, "{T}data/roads.vct", "{T}data/", "roads", ".vct"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string file = expand(c.given, true), folder = "?", bare = "?", ext = c.givenExt;
    EXPECT_EQ(gisattr::PthFNmExt(file, folder, bare, ext), c.result);
    EXPECT_EQ(file, expand(c.fileName, false));
    EXPECT_EQ(folder, expand(c.folder, false));
    EXPECT_EQ(bare, c.bareName);
    EXPECT_EQ(ext, c.ext);
  }
}

TEST_F(PthFNmExtTest, EmptyNameChangesNothing) {
  std::string file, folder = "f/", bare = "b", ext = ".e";
  EXPECT_FALSE(gisattr::PthFNmExt(file, folder, bare, ext));
  EXPECT_EQ(file, "");
  EXPECT_EQ(folder, "f/");
  EXPECT_EQ(bare, "b");
  EXPECT_EQ(ext, ".e");
}

TEST_F(PthFNmExtTest, AsksTheGisOnEveryCall) {
  std::string file = "pop", folder, bare, ext = ".avl";
  EXPECT_FALSE(gisattr::PthFNmExt(file, folder, bare, ext));
  touch(R1() + "pop.avl");  // appears between two calls: nothing may be remembered
  file = "pop";
  EXPECT_TRUE(gisattr::PthFNmExt(file, folder, bare, ext));
  EXPECT_EQ(file, R1() + "pop.avl");
}

TEST(Idc, ReplacesTheLastTwoCharacters) {
  EXPECT_EQ(gisattr::Idc("C:\\w\\pop.avl"), "C:\\w\\pop.adc");
  EXPECT_EQ(gisattr::Idc("/w/dem.rst"), "/w/dem.rdc");
  EXPECT_EQ(gisattr::Idc("roads.vct"), "roads.vdc");
  EXPECT_EQ(gisattr::Idc("x"), "dc");
  EXPECT_EQ(gisattr::Idc(""), "dc");
}

// Programs reach the exports in the shared library, not in a copy linked into themselves.
TEST(Library, ExportsComeFromTheSharedLibrary) {
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&gisattr::PthFNmExt), &info), 0);
  EXPECT_NE(std::string(info.dli_fname).find("libgisattr.so"), std::string::npos) << info.dli_fname;
}

}  // namespace
}  // namespace gisattr_test
