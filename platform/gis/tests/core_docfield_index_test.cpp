// Documentation fields of one line out of many: legend captions and codes, comment, lineage,
// consistency and completeness lines, addressed by an index counted from 1.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>

#include "core_util.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/errors.hpp"

namespace {

using namespace coretest;

// Written by hand: a legend whose third code is wider than the padding (the colon moves right) and
// whose second caption holds a colon; the multi-line fields interleaved, as an editor may leave them.
const char* kRdc =
    "file format : IDRISI Raster A.1\r\n"
    "file title  : Uso del suelo\r\n"
    "data type   : integer\r\n"
    "file type   : binary\r\n"
    "columns     : 2\r\n"
    "rows        : 2\r\n"
    "ref. system : plane\r\n"
    "ref. units  : m\r\n"
    "unit dist.  : 1\r\n"
    "min. X      : 0\r\n"
    "max. X      : 2\r\n"
    "min. Y      : 0\r\n"
    "max. Y      : 2\r\n"
    "pos'n error : unknown\r\n"
    "resolution  : 1\r\n"
    "min. value  : 1\r\n"
    "max. value  : 12345678\r\n"
    "display min : 1\r\n"
    "display max : 12345678\r\n"
    "value units : classes\r\n"
    "value error : unknown\r\n"
    "flag value  : none\r\n"
    "flag def'n  : none\r\n"
    "legend cats : 3\r\n"
    "code      1 : Bosque\r\n"
    "code     -2 : Agua: embalse\r\n"
    "code12345678 : Pastizal inducido\r\n"
    "lineage     : Digitalizado de la carta 1:50000\r\n"
    "comment     : Revisar el norte\r\n"
    "lineage     : Reclasificado en 2003\r\n"
    "completeness: Falta la hoja E14\r\n"
    "consistency : Sin huecos\r\n"
    "completeness: Sin nubes\r\n";

const char* kVdc =
    "file format : IDRISI Vector A.1\n"
    "file title  : Cuencas\n"
    "id type     : integer\n"
    "file type   : binary\n"
    "object type : polygon\n"
    "ref. system : plane\n"
    "ref. units  : m\n"
    "unit dist.  : 1\n"
    "min. X      : 0\n"
    "max. X      : 10\n"
    "min. Y      : 0\n"
    "max. Y      : 10\n"
    "pos'n error : unknown\n"
    "resolution  : unknown\n"
    "min. value  : 1\n"
    "max. value  : 2\n"
    "display min : 1\n"
    "display max : 2\n"
    "value units : identifiers\n"
    "value error : unknown\n"
    "flag value  : none\n"
    "flag def'n  : none\n"
    "legend cats : 2\n"
    "code      1 : Alta\n"
    "code      2 : Baja\n"
    "lineage     : De la red de 1998\n";

struct Case {
  int code;
  int index;
  const char* text;
};

TEST(DocFieldIndex, RasterLinesByIndex) {
  TempDir t;
  writeAll(t / "uso.rdc", kRdc);
  EngineFolders folders(t.folder());
  auto& e = gis::Engine::instance();
  const Case cases[] = {
      {16, 0, "3"},  // counts take no index
      {17, 1, "Bosque"},
      {18, 1, "1"},
      {17, 2, "Agua: embalse"},
      {18, 2, "-2"},
      {17, 3, "Pastizal inducido"},
      {18, 3, "12345678"},
      {28, 0, "1"},
      {29, 1, "Revisar el norte"},
      {30, 0, "2"},
      {31, 1, "Digitalizado de la carta 1:50000"},
      {31, 2, "Reclasificado en 2003"},
      {32, 0, "1"},
      {33, 1, "Sin huecos"},
      {34, 0, "2"},
      {35, 1, "Falta la hoja E14"},
      {35, 2, "Sin nubes"},
      {4, 7, "2"},  // a single field ignores the index
  };
  for (const auto& c : cases) {
    EXPECT_EQ(e.ReadRasterDocField("uso", c.code, c.index), c.text) << c.code << " " << c.index;
    EXPECT_EQ(e.ReadVectorDocField((t / "uso.rst").string(), c.code, c.index), c.text) << c.code << " " << c.index;
  }
  // Calls without an index keep answering the single fields as before.
  EXPECT_EQ(e.ReadRasterDocField("uso", 1), "Uso del suelo");
}

TEST(DocFieldIndex, VectorLinesByIndex) {
  TempDir t;
  writeAll(t / "cuencas.vdc", kVdc);
  EngineFolders folders(t.folder());
  auto& e = gis::Engine::instance();
  const Case cases[] = {
      {16, 0, "2"}, {17, 1, "Alta"}, {18, 1, "1"}, {17, 2, "Baja"}, {18, 2, "2"},
      {30, 0, "1"}, {31, 1, "De la red de 1998"}, {28, 0, "0"}, {34, 0, "0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(e.ReadVectorDocField("cuencas", c.code, c.index), c.text) << c.code << " " << c.index;
}

TEST(DocFieldIndex, IndexOutsideTheLinesNamesFileCodeAndIndex) {
  TempDir t;
  writeAll(t / "uso.rdc", kRdc);
  writeAll(t / "cuencas.vdc", kVdc);
  EngineFolders folders(t.folder());
  auto& e = gis::Engine::instance();
  struct Bad {
    const char* file;
    int code;
    int index;
  };
  const Bad cases[] = {
      {"uso.rst", 17, 0},  {"uso.rst", 17, 4},  {"uso.rst", 18, -1}, {"uso.rst", 29, 2},
      {"uso.rst", 31, 3},  {"uso.rst", 33, 2},  {"uso.rst", 35, 0},  {"cuencas.vct", 33, 1},
      {"cuencas.vct", 29, 1}, {"cuencas.vct", 18, 3},
  };
  for (const auto& c : cases) {
    try {
      e.ReadVectorDocField(c.file, c.code, c.index);
      ADD_FAILURE() << c.file << " " << c.code << " " << c.index;
    } catch (const gis::FormatError& err) {
      std::string m = err.what();
      EXPECT_NE(m.find(fs::path(c.file).stem().string()), std::string::npos) << m;
      EXPECT_NE(m.find("field " + std::to_string(c.code)), std::string::npos) << m;
      EXPECT_NE(m.find("index " + std::to_string(c.index)), std::string::npos) << m;
    }
  }
  // A call that gives no index for a line code is the same error (index 0).
  EXPECT_THROW(e.ReadRasterDocField("uso", 17), gis::FormatError);
}

TEST(DocFieldIndex, GisRunTakesAnIndex) {
  const fs::path tool = fs::path(SUITE_BINARY_DIR) / "bin" / "gis-run";
  if (!fs::exists(tool)) GTEST_SKIP() << "gis-run is not built";
  TempDir t;
  writeAll(t / "uso.rdc", kRdc);
  auto run = [&](const std::string& args, int& code) {
    std::string out;
    std::FILE* p = ::popen(("'" + tool.string() + "' --doc '" + (t / "uso.rst").string() + "' " + args + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    int status = ::pclose(p);
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
  };
  int code = -1;
  EXPECT_EQ(run("17 2", code), "Agua: embalse\n");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(run("31 2", code), "Reclasificado en 2003\n");
  EXPECT_EQ(run("4", code), "2\n");
  EXPECT_EQ(code, 0);
  std::string out = run("31 3", code);
  EXPECT_EQ(code, 1);
  EXPECT_NE(out.find("index 3"), std::string::npos) << out;
  run("31 1 9", code);  // one argument too many
  EXPECT_EQ(code, 2);
}

}  // namespace
