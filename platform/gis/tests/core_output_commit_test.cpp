// Outputs between runs: a failed run removes only what it wrote itself, pairs of files are written
// together, read-only outputs are refused.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>

#include "core_util.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/errors.hpp"
#include "platform/gis/module.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/values.hpp"

namespace {

using namespace coretest;

std::string messageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

const gis::Frame kFrame = gistest::frame(2, 1, 0, 2, 0, 1);

// The raster another run writes: every cell `value`.
void otherRunWrites(const fs::path& rst, float value) {
  std::thread([&] {
    const float cells[2] = {value, value};
    gis::writeRaster(rst, kFrame, gis::DataType::Real, cells);
  }).join();
}

TEST(OutputCommit, AFailedRunLeavesWhatAnotherRunWroteMeanwhile) {
  TempDir work;
  EngineFolders folders(work.folder());
  auto& e = gis::Engine::instance();
  // The run names its output, another run writes that name, then the run fails.
  gis::registerModule("CoreOtherWritesFirst", [](gis::ModuleContext& ctx) {
    otherRunWrites(ctx.output(1, gis::Role::Raster), 9);
    ctx.fail("late failure");
  });
  EXPECT_EQ(messageOf([&] { e.RunModule("CoreOtherWritesFirst", "out"); }), "CoreOtherWritesFirst: late failure");
  ASSERT_TRUE(fs::exists(work / "out.rst"));
  EXPECT_EQ(gis::readRaster(work / "out.rst").cells, std::vector<float>(2, 9.0f));
  fs::remove(work / "out.rst");
  fs::remove(work / "out.rdc");

  // The run writes its output, another run replaces it, then the run fails: the other's stays.
  gis::registerModule("CoreOtherReplaces", [](gis::ModuleContext& ctx) {
    const float cells[2] = {1, 1};
    ctx.writeRaster(1, kFrame, gis::DataType::Real, cells);
    otherRunWrites(ctx.output(1, gis::Role::Raster), 7);
    ctx.fail("late failure");
  });
  EXPECT_THROW(e.RunModule("CoreOtherReplaces", "out"), gis::ModuleError);
  ASSERT_TRUE(fs::exists(work / "out.rdc"));
  EXPECT_EQ(gis::readRaster(work / "out.rst").cells, std::vector<float>(2, 7.0f));
  fs::remove(work / "out.rst");
  fs::remove(work / "out.rdc");

  // Its own output alone is removed, data and documentation.
  gis::registerModule("CoreOwnOutput", [](gis::ModuleContext& ctx) {
    const float cells[2] = {1, 1};
    ctx.writeRaster(1, kFrame, gis::DataType::Real, cells);
    ctx.fail("late failure");
  });
  EXPECT_THROW(e.RunModule("CoreOwnOutput", "out"), gis::ModuleError);
  EXPECT_FALSE(fs::exists(work / "out.rst"));
  EXPECT_FALSE(fs::exists(work / "out.rdc"));
}

TEST(OutputCommit, AnOrphanDocumentationFileTheRunNeverWroteStays) {
  TempDir work;
  EngineFolders folders(work.folder());
  writeAll(work / "orphan.rdc", "someone's documentation");
  gis::registerModule("CoreNamesThenFails", [](gis::ModuleContext& ctx) {
    ctx.output(1, gis::Role::Raster);
    ctx.fail("fails before writing");
  });
  EXPECT_THROW(gis::Engine::instance().RunModule("CoreNamesThenFails", "orphan"), gis::ModuleError);
  EXPECT_EQ(readAll(work / "orphan.rdc"), "someone's documentation");
}

TEST(OutputCommit, ValuesAndTheirDocumentationAreReplacedTogether) {
  TempDir work;
  gis::writeValues(work / "v.avl", {{1, 5}});
  const std::string oldValues = readAll(work / "v.avl");
  // The documentation cannot be replaced (a folder holds its name): the values stay as they were.
  fs::remove(work / "v.adc");
  fs::create_directories(work / "v.adc" / "x");
  EXPECT_THROW(gis::writeValues(work / "v.avl", {{2, 7}}), gis::FormatError);
  EXPECT_EQ(readAll(work / "v.avl"), oldValues);
  // The same holds for a raster pair.
  const float one[2] = {1, 1}, two[2] = {2, 2};
  gis::writeRaster(work / "r.rst", kFrame, gis::DataType::Real, one);
  const std::string oldCells = readAll(work / "r.rst");
  fs::remove(work / "r.rdc");
  fs::create_directories(work / "r.rdc" / "x");
  EXPECT_THROW(gis::writeRaster(work / "r.rst", kFrame, gis::DataType::Real, two), gis::FormatError);
  EXPECT_EQ(readAll(work / "r.rst"), oldCells);
}

TEST(OutputCommit, TwoWritersOfOnePairLeaveAMatchingPair) {
  TempDir work;
  // Two writers commit the same raster name again and again; after each round the data file and
  // its documentation on disk come from the same writer (extremes equal to the cells).
  for (int round = 0; round < 20; ++round) {
    auto writer = [&](float v) {
      const float cells[2] = {v, v};
      for (int i = 0; i < 5; ++i) gis::writeRaster(work / "pair.rst", kFrame, gis::DataType::Real, cells);
    };
    std::thread a(writer, 1.0f), b(writer, 2.0f);
    a.join();
    b.join();
    const gis::Raster r = gis::readRaster(work / "pair.rst");
    ASSERT_EQ(r.doc.maxValue, r.cells[0]) << "round " << round;
  }
}

TEST(OutputCommit, ReadOnlyOutputsAreRefusedNamingThem) {
  TempDir work;
  EngineFolders folders(work.folder());
  auto& e = gis::Engine::instance();
  const float one[2] = {1, 1};
  const auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  for (const char* locked : {"out.rst", "out.rdc"}) {
    gis::writeRaster(work / "out.rst", kFrame, gis::DataType::Real, one);
    const std::string before = readAll(work / "out.rst");
    fs::permissions(work / locked, readOnly);
    std::string m = messageOf([&] { e.RunModule("Initial", "out*2*1*5*1*out"); });
    EXPECT_EQ(m, "Initial: parameter 1 (output raster) 'out': '" + (work / locked).string() +
                     "' is read-only; it is not replaced");
    EXPECT_EQ(readAll(work / "out.rst"), before);
    EXPECT_EQ(fs::status(work / locked).permissions() & fs::perms::all, readOnly);
    fs::permissions(work / locked, fs::perms::owner_write, fs::perm_options::add);
  }
  // Values files too (the documentation of an Extract listing).
  gis::writeValues(work / "list.avl", {{1, 2}});
  fs::permissions(work / "list.adc", readOnly);
  gis::ModuleContext ctx("Extract", {"z", "r", "list"}, "");
  std::string m = messageOf([&] { ctx.output(3, gis::Role::Values); });
  EXPECT_NE(m.find("list.adc' is read-only"), std::string::npos) << m;
}

// An output name without a file part writes nothing anywhere (not "/.rst" at the root).
TEST(OutputCommit, NamesWithoutAFilePartAreRefused) {
  TempDir work;
  EngineFolders folders(work.folder());
  auto& e = gis::Engine::instance();
  const float one[2] = {1, 1};
  gis::writeRaster(work / "out.rst", kFrame, gis::DataType::Real, one);  // the frame Initial copies
  for (std::string name : {"/", "sub/", "/.rst", ".rst", "sub/.", "..", "sub\\"}) {
    fs::create_directories(work / "sub");
    std::string m = messageOf([&] { e.RunModule("Initial", name + "*2*1*5*1*out"); });
    EXPECT_EQ(m, "Initial: parameter 1 (output raster) '" + name + "': no file name after the folder") << name;
  }
  EXPECT_FALSE(fs::exists(work / ".rst"));
  EXPECT_FALSE(fs::exists(work / "sub" / ".rst"));
  // Values outputs likewise.
  gis::ModuleContext ctx("Extract", {"z", "r", "/"}, "");
  EXPECT_NE(messageOf([&] { ctx.output(3, gis::Role::Values); }).find("no file name after the folder"), std::string::npos);
}

}  // namespace
