// Temporaries held in memory through the real engine: the same module chain run with holding on
// and off must leave folders that are the same file for file and byte for byte, while on the way
// nothing temporary reaches the disk unless something looks for its file.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "platform/base/files.hpp"
#include "platform/base/testing/folders.hpp"
#include "platform/base/testing/tempdir.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/errors.hpp"
#include "platform/gis/held_rasters.hpp"
#include "platform/gis/module.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/testing/gis_testing.hpp"
#include "platform/gis/vector.hpp"

namespace {

namespace fs = std::filesystem;
using Folder = std::map<std::string, std::string>;
using testsupport::folderBytes;
using testsupport::folderDifferences;
using testsupport::TempDir;

const gis::Frame kFrame = gistest::cellFrame(5, 4, 10, 1000, 2000);

// Elevations in quarters, so that the chain's products and sums are exact in 4-byte reals.
float dem(int c, int r) { return 0.5f + 1.75f * float(c) - 2.25f * float(r); }

struct Step {
  std::string module, line;
};

// The chain every test starts with: a constant, a scaled input, their sum, classes of the sum, a
// result the user keeps (from two temporaries), and a temporary nothing reads again.
const std::vector<Step> kChain{
    {"Initial", "~$~a.rst*1*1*3*1*dem.rst"},
    {"Scalar", "dem.rst*~$~b.rst*3*2.5"},
    {"Overlay", "1*~$~a.rst*~$~b.rst*~$~c.rst"},
    {"Reclass", "i*~$~c.rst*~$~d.rst*2*1*-999*10*2*10*999999*-9999*1"},
    {"Overlay", "3*~$~d.rst*~$~c.rst*kept.rst"},
    {"Scalar", "~$~c.rst*~$~e.rst*1*0.5"},
    {"Overlay", "1*~$~e.rst*~$~C.rst*~$~e.rst"},  // in place, an input named in another case
};

// The cells of ~$~c and of the kept result, worked out here.
float sumCell(int c, int r) { return 3.0f + 2.5f * dem(c, r); }
float keptCell(int c, int r) { return (sumCell(c, r) < 10 ? 1.0f : 2.0f) * sumCell(c, r); }

std::vector<std::string> temporariesOnDisk(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& [name, bytes] : folderBytes(folder))
    if (name.rfind("~$~", 0) == 0) out.push_back(name);
  return out;
}

// Holding on or off for the life of the object; on again afterwards.
class Holding {
 public:
  explicit Holding(bool on) { gis::setTemporariesInMemory(on); }
  ~Holding() { gis::setTemporariesInMemory(true); }
  Holding(const Holding&) = delete;
  Holding& operator=(const Holding&) = delete;
};

// A working folder with the chain's input and a point, a line and a polygon layer on its grid.
class HeldFolder {
 public:
  HeldFolder() : folders_(dir.folder()) {
    std::vector<float> cells(kFrame.cellCount());
    for (int r = 0; r < kFrame.rows; ++r)
      for (int c = 0; c < kFrame.cols; ++c) cells[std::size_t(r) * kFrame.cols + c] = dem(c, r);
    gis::writeRaster(dir / "dem.rst", kFrame, gis::DataType::Real, cells);
    const double x0 = kFrame.minX, y0 = kFrame.minY;
    vector("pts", gis::ObjectType::Point, {{4, {{{x0 + 15, y0 + 5}}}}, {9, {{{x0 + 35, y0 + 25}}}}});
    vector("line", gis::ObjectType::Line, {{6, {{{x0 + 5, y0 + 35}, {x0 + 45, y0 + 35}}}}});
    vector("poly", gis::ObjectType::Polygon,
           {{7, {{{x0 + 10, y0 + 10}, {x0 + 10, y0 + 30}, {x0 + 30, y0 + 30}, {x0 + 30, y0 + 10}, {x0 + 10, y0 + 10}}}}});
  }

  void run(const Step& s) { gis::Engine::instance().RunModule(s.module, s.line); }
  std::string w() const { return dir.folder(); }

  TempDir dir{"held_rasters_"};

 private:
  void vector(const std::string& name, gis::ObjectType type, const std::vector<gis::Feature>& features) {
    gis::VectorDoc doc;
    doc.objectType = type;
    gis::writeVector(dir / (name + ".vct"), type, features, doc);
  }
  gistest::EngineFolders folders_;
};

// Runs `work` in a new folder inside a scope, holding on or off, and gives the folder once the
// scope has finished (`after` sees it then).
Folder runScope(bool hold, const std::function<void(HeldFolder&)>& work,
                const std::function<void(HeldFolder&)>& after = {}) {
  HeldFolder f;
  Holding holding(hold);
  {
    gis::TemporariesInMemory scope;
    work(f);
    scope.finish();
  }
  if (after) after(f);
  return folderBytes(f.dir.path());
}

void expectSame(const Folder& byFiles, const Folder& held) {
  EXPECT_FALSE(byFiles.empty());
  const std::vector<std::string> diff = folderDifferences(byFiles, held);
  EXPECT_TRUE(diff.empty()) << ::testing::PrintToString(diff);
}

TEST(HeldRasters, ChainStaysInMemoryAndLeavesTheFolderOfAFileByFileRun) {
  const Folder byFiles = runScope(false, [](HeldFolder& f) {
    for (const Step& s : kChain) f.run(s);
    EXPECT_EQ(temporariesOnDisk(f.dir.path()).size(), 10u);  // holding off: each run writes its files
  });
  const Folder held = runScope(true, [](HeldFolder& f) {
    for (const Step& s : kChain) {
      SCOPED_TRACE(s.module + " " + s.line);
      f.run(s);
      EXPECT_EQ(temporariesOnDisk(f.dir.path()), std::vector<std::string>{});
    }
    // The kept result is written in the background, made from the held temporaries; whatever
    // looks for its file finds it written.
    ASSERT_TRUE(base::resolveExisting((f.dir / "kept.rst").string()).has_value());
    ASSERT_TRUE(fs::exists(f.dir / "kept.rst"));
    ASSERT_TRUE(fs::exists(f.dir / "kept.rdc"));
    const gis::Raster kept = gis::readRaster(f.dir / "kept.rst");
    const gis::Raster sum = gis::readRaster(f.dir / "~$~c.rst");  // from memory
    for (int r = 0; r < kFrame.rows; ++r)
      for (int c = 0; c < kFrame.cols; ++c) {
        ASSERT_EQ(kept.at(c, r), keptCell(c, r)) << c << "," << r;
        ASSERT_EQ(sum.at(c, r), sumCell(c, r)) << c << "," << r;
      }
    EXPECT_EQ(sum.doc.dataType, gis::DataType::Real);
    EXPECT_EQ(gis::readRasterDoc(f.dir / "~$~d.rdc").dataType, gis::DataType::Integer);
    EXPECT_EQ(temporariesOnDisk(f.dir.path()), std::vector<std::string>{});
  });
  expectSame(byFiles, held);
  EXPECT_EQ(held.count("~$~e.rst"), 1u);  // written when the scope ended
}

TEST(HeldRasters, TheTemporaryCleanupDropsHeldRastersUnwritten) {
  // The cleanup as a command does it: held rasters of the mask go, then the matching files.
  auto cleanup = [](const fs::path& folder, const std::string& mask) {
    gis::discardTemporaries(folder, mask);
    for (const fs::path& p : base::listMatching(folder, mask)) fs::remove(p);
  };
  struct Case {
    std::string mask;
    std::vector<std::string> left;  // temporaries the held run still writes at the end
    bool halves = false;            // the mask names one file of each raster: they are written
  };
  for (const Case& k : {Case{"~$~*.*", {}}, Case{"~$~C*.*", {"~$~a", "~$~b", "~$~d", "~$~e"}},
                        Case{"~$~?.rst", {}, true}, Case{"~&&*.*", {"~$~a", "~$~b", "~$~c", "~$~d", "~$~e"}}}) {
    SCOPED_TRACE(k.mask);
    const Folder byFiles = runScope(false, [&](HeldFolder& f) {
      for (const Step& s : kChain) f.run(s);
      cleanup(f.dir.path(), k.mask);
    });
    const Folder held = runScope(
        true,
        [&](HeldFolder& f) {
          // A raster of the same name in another folder is not one the cleanup means.
          fs::create_directory(f.dir / "sub");
          gis::Engine::instance().RunModule("Initial", f.w() + "sub/~$~c.rst*1*1*1*1*dem.rst");
          for (const Step& s : kChain) f.run(s);
          gis::discardTemporaries(f.dir.path(), k.mask);
          // Nothing was written on the way: what the cleanup dropped never reaches the disk.
          EXPECT_EQ(temporariesOnDisk(f.dir.path()).size(), k.halves ? 10u : 0u);
          EXPECT_FALSE(fs::exists(f.dir / "sub/~$~c.rst"));
          cleanup(f.dir.path(), k.mask);
        },
        [](HeldFolder& f) { EXPECT_TRUE(fs::exists(f.dir / "sub/~$~c.rst")); });
    expectSame(byFiles, held);
    std::vector<std::string> left;
    for (const auto& [name, bytes] : held)
      if (name.rfind("~$~", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".rst")
        left.push_back(name.substr(0, name.size() - 4));
    EXPECT_EQ(left, k.left);
  }
  // One temporary by name: out of memory, and off the disk when a spill had written it.
  setenv("HYDRO_GIS_HOLD_MB", "0", 1);
  const Folder held = runScope(true, [](HeldFolder& f) {
    for (const Step& s : kChain) f.run(s);
    gis::discardTemporary(f.dir / "~$~B.RST");
    gis::discardTemporary(f.dir / "~$~e.rst");
  });
  unsetenv("HYDRO_GIS_HOLD_MB");
  EXPECT_EQ(held.count("~$~b.rst") + held.count("~$~b.rdc") + held.count("~$~e.rst") + held.count("~$~e.rdc"), 0u);
  EXPECT_EQ(held.count("~$~a.rst") + held.count("~$~c.rst") + held.count("~$~d.rst"), 3u);
}

TEST(HeldRasters, WhatLooksForTheFileFindsItWrittenFirst) {
  struct Case {
    const char* name;
    std::function<void(HeldFolder&, bool hold)> work;
  };
  const std::vector<Case> cases{
      {"file lookup",
       [](HeldFolder& f, bool) {
         const auto found = base::resolveExisting(f.w() + "~$~C.RST");
         ASSERT_TRUE(found.has_value());
         EXPECT_EQ(found->filename(), "~$~c.rst");
         EXPECT_TRUE(fs::exists(f.dir / "~$~c.rdc"));
         EXPECT_EQ(gis::readRaster(*found).at(4, 0), sumCell(4, 0));
       }},
      {"documentation field read",
       [](HeldFolder& f, bool hold) {
         gis::Engine& e = gis::Engine::instance();
         EXPECT_EQ(e.ReadRasterDocField("~$~d", 14), "2");
         EXPECT_EQ(e.ReadRasterDocField("~$~c.rst", 13), "-12.625");
         // A field is read from the documentation held with the cells: nothing is written for it.
         EXPECT_EQ(fs::exists(f.dir / "~$~d.rst"), !hold);
       }},
      {"documentation field write",
       [](HeldFolder& f, bool) {
         gis::Engine::instance().WriteDocField("~$~c.rst", 9, "1010");
         // The next run reads the new bounds with the cells.
         f.run({"Scalar", "~$~c.rst*~$~f.rst*1*1"});
         const gis::RasterDoc d = gis::readRasterDoc(f.dir / "~$~f.rdc");
         EXPECT_EQ(d.frame.minX, 1010);
         EXPECT_EQ(gis::readRaster(f.dir / "~$~f.rst").at(0, 0), sumCell(0, 0) + 1);
       }},
      {"documentation rewritten",
       [](HeldFolder& f, bool) {
         gis::RasterDoc d = gis::readRasterDoc(f.dir / "~$~e.rdc");
         d.title = "media";
         gis::writeRasterDoc(f.dir / "~$~e.rdc", d);
         f.run({"Overlay", "1*~$~e.rst*~$~e.rst*~$~g.rst"});
       }},
      {"points burnt",
       [](HeldFolder& f, bool) {
         f.run({"Initial", "~$~burn.rst*1*1*0*1*dem.rst"});
         f.run({"PointRas", "pts.vct*~$~burn.rst"});
         f.run({"Overlay", "1*~$~burn.rst*~$~c.rst*~$~g.rst"});
         EXPECT_EQ(gis::readRaster(f.dir / "~$~burn.rst").at(1, 3), 4.0f);
       }},
      {"line burnt",
       [](HeldFolder& f, bool) {
         f.run({"Initial", "~$~burn.rst*1*1*0*1*dem.rst"});
         f.run({"LineRas", "line.vct*~$~Burn.rst"});
         f.run({"Overlay", "3*~$~burn.rst*~$~c.rst*~$~g.rst"});
         EXPECT_EQ(gis::readRaster(f.dir / "~$~burn.rst").at(2, 0), 6.0f);
       }},
      {"polygon burnt into a real raster",
       [](HeldFolder& f, bool) {
         f.run({"Initial", "~$~burn.rst*2*1*0.5*1*dem.rst"});
         f.run({"PolyRas", "poly.vct*~$~burn.rst"});
         f.run({"Overlay", "1*~$~burn.rst*~$~c.rst*~$~g.rst"});
         const gis::Raster b = gis::readRaster(f.dir / "~$~burn.rst");
         EXPECT_EQ(b.at(1, 1), 7.0f);
         EXPECT_EQ(b.at(0, 0), 0.5f);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Folder byFiles = runScope(false, [&](HeldFolder& f) {
      for (const Step& s : kChain) f.run(s);
      k.work(f, false);
    });
    const Folder held = runScope(true, [&](HeldFolder& f) {
      for (const Step& s : kChain) f.run(s);
      k.work(f, true);
    });
    expectSame(byFiles, held);
  }
}

TEST(HeldRasters, NoMemoryBudgetStillLeavesTheSameFolder) {
  const auto chain = [](HeldFolder& f) {
    for (const Step& s : kChain) f.run(s);
    f.run({"Initial", "~$~burn.rst*1*1*0*1*dem.rst"});
    f.run({"PolyRas", "poly.vct*~$~burn.rst"});
    f.run({"Overlay", "1*~$~burn.rst*~$~e.rst*~$~g.rst"});
    gis::discardTemporary(f.dir / "~$~a.rst");
  };
  const Folder byFiles = runScope(false, chain);
  setenv("HYDRO_GIS_HOLD_MB", "0", 1);
  std::vector<std::string> spilled;
  const Folder held = runScope(true, [&](HeldFolder& f) {
    chain(f);
    spilled = temporariesOnDisk(f.dir.path());
  });
  unsetenv("HYDRO_GIS_HOLD_MB");
  EXPECT_FALSE(spilled.empty()) << "a budget of 0 holds one raster at most";
  expectSame(byFiles, held);
}

TEST(HeldRasters, LastUsesAreTheLastRunsNamingEachTemporary) {
  const fs::path w = "/data/work";
  const std::vector<std::vector<std::string>> runs{
      {"~$~a.rst", "kept.rst", "~$~idrtemp.rcl"},
      {"~$~A", "~$~b.rst", "/other/~$~c.rst"},
      {"i", "~$~B.RST", "~$~d.rst", "3", "~$~idrtemp.rcl"},
      {"/other/~$~C", "~$~d"},
  };
  const std::vector<std::vector<fs::path>> want{
      {}, {w / "~$~A.rst"}, {w / "~$~B.RST"}, {w / "~$~d.rst", "/other/~$~C.rst"}};
  std::vector<std::vector<fs::path>> got = gis::lastUses(runs, w);
  for (auto& g : got) std::sort(g.begin(), g.end());
  EXPECT_EQ(got, want);
}

std::uint32_t bitsOf(float v) { return std::bit_cast<std::uint32_t>(v); }

std::vector<std::uint32_t> bitsOf(std::span<const float> cells) {
  std::vector<std::uint32_t> out;
  for (float v : cells) out.push_back(bitsOf(v));
  return out;
}

TEST(HeldRasters, NonFiniteAndNegativeZeroReadBackAsTheFileGivesThem) {
  constexpr float nan = std::numeric_limits<float>::quiet_NaN();
  constexpr float inf = std::numeric_limits<float>::infinity();
  const gis::Frame f = gistest::cellFrame(3, 2, 1);
  struct Case {
    const char* name;
    gis::DataType type;
    std::vector<float> cells;
  };
  const std::vector<Case> cases{
      {"real", gis::DataType::Real, {nan, inf, -inf, -0.0f, 1.5f, -2.25f}},
      {"real with -0 only", gis::DataType::Real, {-0.0f, 0.0f, -0.0f, 3.0f, -0.0f, 1e-30f}},
      {"integer", gis::DataType::Integer, {nan, -0.0f, 3, -inf, 7, inf}},
      {"byte", gis::DataType::Byte, {-0.0f, nan, 7, inf, 255, 0}},
      {"integer widened to real", gis::DataType::Integer, {nan, -0.0f, 3.5f, -inf, 40000, 1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<std::uint32_t> fromFile, fromMemory, blocks, shared;
    const Folder byFiles = runScope(false, [&](HeldFolder& d) {
      gis::writeRaster(d.dir / "~$~v.rst", f, k.type, k.cells);
      fromFile = bitsOf(gis::readRaster(d.dir / "~$~v.rst").cells);
      d.run({"Overlay", "1*~$~v.rst*~$~v.rst*~$~w.rst"});
    });
    const Folder held = runScope(true, [&](HeldFolder& d) {
      gis::writeRaster(d.dir / "~$~v.rst", f, k.type, std::vector<float>(k.cells));
      EXPECT_FALSE(fs::exists(d.dir / "~$~v.rst"));
      fromMemory = bitsOf(gis::readRaster(d.dir / "~$~v.rst").cells);
      gis::RasterBlocks b(d.dir / "~$~v.rst");
      for (auto part = b.next(4); !part.empty(); part = b.next(4))
        for (float v : part) blocks.push_back(bitsOf(v));
      d.run({"Overlay", "1*~$~v.rst*~$~v.rst*~$~w.rst"});
    });
    EXPECT_EQ(fromMemory, fromFile);
    EXPECT_EQ(blocks, fromFile);
    expectSame(byFiles, held);
  }
}

TEST(HeldRasters, NamesDifferingOnlyInCaseAreOneRaster) {
  const auto chain = [](HeldFolder& f) {
    f.run({"Initial", "~$~a.rst*1*1*5*1*dem.rst"});
    f.run({"Scalar", "~$~A.rst*~$~B.rst*3*2"});
    EXPECT_EQ(gis::readRaster(f.dir / "~$~b.RST").at(0, 0), 10.0f);
    f.run({"Initial", "~$~b.rst*1*1*4*1*dem.rst"});
    f.run({"Overlay", "1*~$~A*~$~B*~$~Sum.rst"});
    EXPECT_EQ(gis::readRaster(f.dir / "~$~sum.rst").at(2, 2), 9.0f);
  };
  for (bool before : {false, true}) {
    SCOPED_TRACE(before ? "a spelling on disk before" : "nothing on disk before");
    auto work = [&](HeldFolder& f) {
      if (before) {
        const std::vector<float> ones(kFrame.cellCount(), 1.0f);
        gis::writeRaster(f.dir / "~$~A.rst", kFrame, gis::DataType::Integer, ones);
      }
      chain(f);
    };
    const Folder byFiles = [&] {
      HeldFolder f;
      Holding off(false);
      work(f);
      return folderBytes(f.dir.path());
    }();
    // The older spelling is written before the scope opens: it is on disk.
    const Folder held = [&] {
      HeldFolder f;
      if (before) {
        const std::vector<float> ones(kFrame.cellCount(), 1.0f);
        gis::writeRaster(f.dir / "~$~A.rst", kFrame, gis::DataType::Integer, ones);
      }
      {
        gis::TemporariesInMemory scope;
        chain(f);
        EXPECT_EQ(fs::exists(f.dir / "~$~A.rst"), before);
        scope.finish();
      }
      return folderBytes(f.dir.path());
    }();
    expectSame(byFiles, held);
    EXPECT_EQ(held.count("~$~a.rst") + held.count("~$~b.rst") + held.count("~$~sum.rst"), 2u);
    EXPECT_EQ(held.count("~$~Sum.rst"), 1u);
    EXPECT_EQ(held.count("~$~A.rst"), 0u);
  }
}

TEST(HeldRasters, AFailedRunLeavesNoHeldOutputBehind) {
  gis::registerModule("HeldWritesThenFails", [](gis::ModuleContext& ctx) {
    const std::vector<float> cells(kFrame.cellCount(), 2.0f);
    for (int n = 1; n <= 3; ++n) ctx.writeRaster(n, kFrame, gis::DataType::Real, cells);
    ctx.fail("late failure");
  });
  const auto work = [](HeldFolder& f) {
    for (const Step& s : kChain) f.run(s);
    // The outputs new to the folder go with the failed run; ~$~c was there before: it keeps what
    // the run wrote, as its file would.
    EXPECT_THROW(f.run({"HeldWritesThenFails", "~$~new.rst*~$~C.rst*kept2.rst"}), gis::ModuleError);
    f.run({"Scalar", "~$~c.rst*~$~h.rst*1*0"});
    EXPECT_EQ(gis::readRaster(f.dir / "~$~h.rst").at(3, 3), 2.0f);
  };
  const Folder byFiles = runScope(false, work);
  const Folder held = runScope(true, work);
  expectSame(byFiles, held);
  EXPECT_EQ(held.count("~$~new.rst") + held.count("kept2.rst"), 0u);
}

TEST(HeldRasters, AKeptRasterThatCannotBeWrittenEndsTheCommandAsAFileByFileRunWould) {
  // A folder where the documentation of kept2 goes: every write of kept2 fails when it commits.
  const Step failing{"Overlay", "1*~$~a.rst*~$~b.rst*kept2.rst"};
  struct Case {
    const char* name;
    std::function<void(HeldFolder&)> next;  // what the command does after the failing run
    std::vector<std::string> racing;        // outputs a held run may have made before it heard
  };
  const std::vector<Case> cases{
      {"the command ends", [](HeldFolder&) {}, {}},
      {"the next run reads it", [](HeldFolder& f) { f.run({"Scalar", "kept2.rst*~$~k.rst*3*2"}); }, {}},
      {"its file is looked for",
       [](HeldFolder& f) {
         if (!base::resolveExisting(f.w() + "KEPT2.RDC")) throw gis::ModuleError("kept2.rdc not found");
       },
       {}},
      {"the next run writes another kept raster",
       [](HeldFolder& f) { f.run({"Overlay", "3*~$~a.rst*~$~b.rst*kept3.rst"}); },
       {"kept3.rst", "kept3.rdc"}},
      {"the next runs touch neither",
       [](HeldFolder& f) {
         f.run({"Scalar", "dem.rst*~$~z.rst*3*1"});
         f.run({"Scalar", "~$~z.rst*~$~y.rst*3*1"});
       },
       {"~$~z.rst", "~$~z.rdc", "~$~y.rst", "~$~y.rdc"}},
  };
  // The command's message, with its folder and the numbers of temporary names taken out, and the
  // folder it leaves; whatever it held has left memory: once its temporaries' files are deleted,
  // none can be read.
  struct End {
    std::string message;
    Folder folder;
  };
  const auto command = [&](bool hold, const Case& k) {
    HeldFolder f;
    fs::create_directory(f.dir / "kept2.rdc");
    Holding holding(hold);
    End end;
    try {
      gis::TemporariesInMemory scope;
      for (const Step& s : kChain) f.run(s);
      f.run(failing);
      k.next(f);
      scope.finish();
    } catch (const std::exception& e) {
      end.message = e.what();
    }
    for (std::size_t at; (at = end.message.find(f.w())) != std::string::npos;) end.message.replace(at, f.w().size(), "W/");
    end.message = gistest::withoutTemporaryNumbers(end.message);
    end.folder = folderBytes(f.dir.path());
    for (const fs::path& p : base::listMatching(f.dir.path(), "~$~*.*")) fs::remove(p);
    EXPECT_THROW(gis::readRaster(f.dir / "~$~c.rst"), gis::FormatError);
    EXPECT_THROW(gis::readRaster(f.dir / "~$~e.rst"), gis::FormatError);
    return end;
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const End byFiles = command(false, k);
    End held = command(true, k);
    EXPECT_EQ(byFiles.message.rfind("Overlay: parameter 4 (output raster) 'kept2.rst': cannot rename 'W/kept2.rdc.~tmp' "
                                    "to 'W/kept2.rdc': ",
                                    0),
              0u)
        << byFiles.message;
    EXPECT_EQ(held.message, byFiles.message);
    // The earlier outputs are whole; the one that failed is not there.
    for (const std::string& name : k.racing) held.folder.erase(name);
    expectSame(byFiles.folder, held.folder);
    EXPECT_EQ(held.folder.count("kept.rst") + held.folder.count("kept.rdc"), 2u);
    EXPECT_EQ(held.folder.count("kept2.rst"), 0u);
  }
}

}  // namespace
