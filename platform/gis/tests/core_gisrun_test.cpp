// The developers' command-line tool of the engine: exit codes and output.
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

#include "core_util.hpp"
#include "platform/gis/raster.hpp"

namespace {

using namespace coretest;

struct Result {
  int code = -1;
  std::string output;
};

Result run(const std::string& command) {
  Result r;
  std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) r.output += buf;
  int status = ::pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

TEST(GisRun, DocFieldsAndModuleErrors) {
  const fs::path tool = fs::path(SUITE_BINARY_DIR) / "bin" / "gis-run";
  if (!fs::exists(tool)) GTEST_SKIP() << "gis-run is not built";
  TempDir t;
  gis::Frame f;
  f.cols = 3;
  f.rows = 2;
  f.maxX = 3;
  f.maxY = 2;
  const float cells[] = {1, 2, 3, 4, 5, 6};
  gis::writeRaster(t / "a.rst", f, gis::DataType::Integer, cells);

  Result r = run(quoted(tool.string()) + " --doc " + quoted((t / "a.rst").string()) + " 4");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.output, "3\n");
  r = run(quoted(tool.string()) + " --doc " + quoted((t / "a.rst").string()) + " 3");
  EXPECT_EQ(r.output, "0\n");
  r = run(quoted(tool.string()) + " --workdir " + quoted(t.folder()) + " NoSuchModule 'a*b'");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.output, "gis-run: RunModule: unknown module 'NoSuchModule'\n");
  r = run(quoted(tool.string()));
  EXPECT_EQ(r.code, 2);
  // A code or an index that is not a number is named as such.
  r = run(quoted(tool.string()) + " --doc " + quoted((t / "a.rst").string()) + " abc");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.output, "gis-run: the code must be a number, not 'abc'\n");
  r = run(quoted(tool.string()) + " --doc " + quoted((t / "a.rst").string()) + " 17 x2");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.output, "gis-run: the index must be a number, not 'x2'\n");
}

}  // namespace
