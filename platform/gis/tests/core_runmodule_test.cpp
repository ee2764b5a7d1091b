/*
 * Runs modules through the engine and a bare ModuleContext, checking what a module receives and
 * what callers see when things go wrong. A recorder module stores its last call in a process-wide
 * Seen, so a test can inspect how a parameter line was split and trimmed. The other tests cover:
 * messages that name the module and parameter, resolution of input and output names by role
 * against the working and resource folders, rasters written and read through the context, removal
 * of a failed run's outputs, registry rules, settings loading and engine folders with suggested
 * names. EngineFolders points the engine at a test folder for the scope of one test.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "core_util.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/errors.hpp"
#include "platform/gis/module.hpp"

namespace {

using namespace coretest;

// Holds what CoreRecorder received on its latest run; each run overwrites it.
struct Seen {
  std::string module;
  std::vector<std::string> params;
  std::string title;
};

Seen& seen() {
  static Seen s;
  return s;
}

// A module of the tests only: records what it was given. Registered once per process.
void registerRecorder() {
  // The registry refuses a second registration of a name, and several tests call this function, so
  // it registers only when the name is absent.
  if (gis::findModule("CoreRecorder")) return;
  gis::registerModule("CoreRecorder", [](gis::ModuleContext& ctx) {
    seen().module = ctx.module();
    seen().params.clear();
    // Parameters are numbered from 1 through count().
    for (std::size_t i = 1; i <= ctx.count(); ++i) seen().params.push_back(ctx.param(int(i)));
    seen().title = ctx.title();
  });
}

// Returns the message of any std::exception, or "(no error)", so a test can compare the exact text
// even when nothing was thrown.
std::string messageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(RunModule, SplitsTrimsAndDispatchesWithoutCase) {
  registerRecorder();
  auto& e = gis::Engine::instance();
  struct Case {
    std::string module, line;
    std::vector<std::string> params;
  };
  // Each piece between stars is trimmed, while inner spaces stay ("b c"). A trailing star and "**"
  // each give an empty parameter, and an empty line gives none. The module name matches without
  // regard to case or a trailing space.
  const Case cases[] = {
      {"CoreRecorder", "a*b*c", {"a", "b", "c"}},
      {"corerecorder", " a * b c *", {"a", "b c", ""}},
      {"CORERECORDER ", "~$~x**3", {"~$~x", "", "3"}},
      {"CoreRecorder", "single", {"single"}},
      {"CoreRecorder", "", {}},
  };
  for (const auto& c : cases) {
    // The fourth argument becomes the run's title. The remaining arguments have no effect visible
    // here.
    e.RunModule(c.module, c.line, -1, "Puntos", "ignored", 0, 0, -1);
    EXPECT_EQ(seen().params, c.params) << c.line;
    EXPECT_EQ(seen().title, "Puntos");
  }
  // In the list form, items are trimmed but not split, and the title is empty.
  e.runModule("coreRECORDER", {" x ", "y"});
  EXPECT_EQ(seen().params, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(seen().title, "");
}

TEST(RunModule, UnknownModuleAndStarInAName) {
  auto& e = gis::Engine::instance();
  EXPECT_EQ(messageOf([&] { e.RunModule("NoSuchModule", "a*b"); }), "RunModule: unknown module 'NoSuchModule'");
  registerRecorder();
  // A star inside a list item is refused with its position and text.
  std::string m = messageOf([&] { e.runModule("CoreRecorder", {"ok", "bad*name"}); });
  EXPECT_NE(m.find("parameter 2 'bad*name'"), std::string::npos) << m;
  EXPECT_THROW(e.runModule("CoreRecorder", {"a*b"}), gis::ModuleError);
}

TEST(ModuleContext, MessagesNameModuleAndParameter) {
  gis::ModuleContext ctx("Scalar", {"in", "2,5", "12.5", "x", "12.0", "w"}, "");
  struct Case {
    std::function<void()> call;
    std::string message;
  };
  // Allowed counts are joined with ", " and a final " or ". The decimal-point hint appears for
  // "2,5" but not for "x". A fraction is not a whole number.
  const Case cases[] = {
      {[&] { ctx.expectCount({2, 4}); }, "Scalar: 6 parameters, expected 2 or 4"},
      {[&] { ctx.expectCount({3, 4, 7}); }, "Scalar: 6 parameters, expected 3, 4 or 7"},
      {[&] { ctx.number(2, "constant"); }, "Scalar: parameter 2 (constant) '2,5': not a number (the decimal point is '.')"},
      {[&] { ctx.whole(3, "operation"); }, "Scalar: parameter 3 (operation) '12.5': not a whole number"},
      {[&] { ctx.number(4, "constant"); }, "Scalar: parameter 4 (constant) 'x': not a number"},
      {[&] { ctx.flag(4, "mode", {"W", "N"}); }, "Scalar: parameter 4 (mode) 'x': expected one of W, N"},
      {[&] { ctx.fail("division by zero"); }, "Scalar: division by zero"},
      {[&] { ctx.param(9); }, "Scalar: parameter 9 missing (6 parameters given)"},
  };
  for (const auto& c : cases) EXPECT_EQ(messageOf(c.call), c.message);
  EXPECT_NO_THROW(ctx.expectCount({6}));
  // "12.0" is accepted as whole.
  EXPECT_EQ(ctx.whole(5, "n"), 12);
  EXPECT_EQ(ctx.number(3, "n"), 12.5);
  // The flag matches "w" without regard to case and returns the listed spelling "W".
  EXPECT_EQ(ctx.flag(6, "mode", {"W", "N"}), "W");
}

TEST(ModuleContext, InputsAndOutputsByRole) {
  TempDir work, res;
  fs::create_directories(work / "U14");
  writeAll(work / "~$~Interpol.id$", "x");
  writeAll(work / "U14" / "H.rst", "x");
  writeAll(work / "ab.cd.rst", "x");
  writeAll(res / "Suelos.RST", "x");
  writeAll(res / "clases.rcl", "x");
  writeAll(work / "clases.rcl", "w");
  EngineFolders folders(work.folder(), {res.folder()});

  gis::ModuleContext ctx("Overlay",
                         {"~$~interpol.id$", work.folder() + "U14\\h.rst", "suelos", "ab.cd", "clases", "~$~TSuelo_2",
                          "nofolder/x", "missing", (work / "u14" / "new").string(), ""},
                         "");
  // With Role::Other no extension is added, and the name matches "~$~Interpol.id$" without regard
  // to case.
  EXPECT_EQ(ctx.input(1, gis::Role::Other), work / "~$~Interpol.id$");
  // A backslash path is resolved, and folder and file both match without regard to case.
  EXPECT_EQ(ctx.input(2, gis::Role::Raster), work / "U14" / "H.rst");
  // Not in the working folder, so the resource folder is searched, with .rst added.
  EXPECT_EQ(ctx.input(3, gis::Role::Raster), res / "Suelos.RST");
  // ".rst" is added even though the name already holds a dot.
  EXPECT_EQ(ctx.input(4, gis::Role::Raster), work / "ab.cd.rst");
  EXPECT_EQ(ctx.input(5, gis::Role::ClassFile), work / "clases.rcl");  // working folder first
  EXPECT_EQ(ctx.output(6, gis::Role::Raster), work / "~$~TSuelo_2.rst");
  // The existing folder is found under its own spelling "U14", and Role::Vector adds .vct.
  EXPECT_EQ(ctx.output(9, gis::Role::Vector), work / "U14" / "new.vct");

  std::string m = messageOf([&] { ctx.input(8, gis::Role::Raster); });
  // The message lists every folder that was searched.
  EXPECT_NE(m.find("Overlay: parameter 8 (raster) 'missing': 'missing.rst' not found in "), std::string::npos) << m;
  EXPECT_NE(m.find(work.folder()), std::string::npos) << m;
  EXPECT_NE(m.find(res.folder()), std::string::npos) << m;
  m = messageOf([&] { ctx.output(7, gis::Role::Raster); });
  EXPECT_NE(m.find("Overlay: parameter 7 (output raster) 'nofolder/x': folder '"), std::string::npos) << m;
  EXPECT_NE(m.find("does not exist"), std::string::npos) << m;
  m = messageOf([&] { ctx.input(10, gis::Role::Raster); });
  EXPECT_EQ(m, "Overlay: parameter 10 (raster) '': no file named");
}

TEST(ModuleContext, RastersThroughTheContext) {
  TempDir work;
  EngineFolders folders(work.folder());
  gis::Frame f;
  f.cols = 2;
  f.rows = 1;
  f.maxX = 2;
  f.maxY = 1;
  const float cells[] = {1, 2};
  // The third argument is the run's title, which goes into every raster the context writes.
  gis::ModuleContext ctx("Overlay", {"a", "b", "out", "bad"}, "sent from lcc");
  EXPECT_EQ(ctx.writeRaster(1, f, gis::DataType::Integer, cells, "mm"), gis::DataType::Integer);
  gis::Frame g = f;
  g.cols = 1;
  const float one[] = {5};
  ctx.writeRaster(2, g, gis::DataType::Real, one);
  gis::Raster a = ctx.readRaster(1);
  EXPECT_EQ(a.doc.title, "sent from lcc");  // the run's title goes into every output
  EXPECT_EQ(a.doc.valueUnits, "mm");
  gis::Raster b = ctx.readRaster(2);
  // The message names the later parameter and describes both grids.
  EXPECT_EQ(messageOf([&] { ctx.requireSameGrid(a.frame(), 1, b.frame(), 2); }),
            "Overlay: parameter 2 'b': grid 1x1 [0 2 0 1] differs from 'a' 2x1 [0 2 0 1]");
  writeAll(work / "bad.rst", "abc");
  // The library's error is prefixed with the module, the parameter and the full path.
  writeAll(work / "bad.rdc", "file format : IDRISI Raster A.1\r\ndata type   : real\r\nfile type   : packed binary\r\n");
  std::string m = messageOf([&] { ctx.readRaster(4); });
  EXPECT_EQ(m, "Overlay: parameter 4 '" + (work / "bad.rst").string() +
                   "': packed binary raster files are not supported; save it as binary in the GIS (in 'bad.rdc')");
}

TEST(RunModule, AFailedRunLeavesNoNewOutput) {
  TempDir work;
  EngineFolders folders(work.folder());
  writeAll(work / "old.rst", "keep");
  gis::registerModule("CoreTwoOutputs", [](gis::ModuleContext& ctx) {
    gis::Frame f;
    f.cols = 1;
    f.rows = 1;
    f.maxX = 1;
    f.maxY = 1;
    const float v[] = {1};
    ctx.writeRaster(1, f, gis::DataType::Real, v);
    ctx.output(2, gis::Role::Raster);
    // Parameter 2 was only named, never written. So the failure removes the first output's pair
    // and leaves the existing old.rst alone.
    ctx.fail(2, "output raster", "cannot be made");
  });
  auto& e = gis::Engine::instance();
  std::string m = messageOf([&] { e.RunModule("CoreTwoOutputs", "first*old"); });
  EXPECT_EQ(m, "CoreTwoOutputs: parameter 2 (output raster) 'old': cannot be made");
  EXPECT_FALSE(fs::exists(work / "first.rst"));
  EXPECT_FALSE(fs::exists(work / "first.rdc"));
  EXPECT_EQ(readAll(work / "old.rst"), "keep");  // an earlier file is untouched

  // Other errors thrown inside a module reach the caller as module errors.
  gis::registerModule("CoreThrows", [](gis::ModuleContext&) { throw std::runtime_error("boom"); });
  EXPECT_EQ(messageOf([&] { e.RunModule("CoreThrows", "x"); }), "CoreThrows: boom");
  EXPECT_THROW(e.RunModule("corethrows", "x"), gis::ModuleError);
}

TEST(Registry, EachNameHasOneModule) {
  // The families register without a clash; "Convert" is one module for rasters and vectors.
  ASSERT_NE(gis::findModule("Convert"), nullptr);
  EXPECT_THROW(gis::registerModule("Convert", [](gis::ModuleContext&) {}), std::logic_error);
  // "overlay" clashes with the registered "Overlay", since names compare without regard to case.
  EXPECT_THROW(gis::registerModule("overlay", [](gis::ModuleContext&) {}), std::logic_error);
  // A second registration, in any case, is refused and leaves the first in place.
  std::string ran;
  gis::registerModule("CoreOnce", [&](gis::ModuleContext&) { ran = "first"; });
  EXPECT_THROW(gis::registerModule("COREONCE", [&](gis::ModuleContext&) { ran = "second"; }), std::logic_error);
  gis::Engine::instance().RunModule("CoreOnce", "x");
  EXPECT_EQ(ran, "first");
  // A replacement is said as such and needs the name to exist.
  gis::replaceModule("coreonce", [&](gis::ModuleContext&) { ran = "replaced"; });
  gis::Engine::instance().RunModule("CoreOnce", "x");
  EXPECT_EQ(ran, "replaced");
  EXPECT_THROW(gis::replaceModule("CoreNeverRegistered", [](gis::ModuleContext&) {}), std::logic_error);
}

TEST(Settings, FileEnvironmentAndDefaults) {
  TempDir t;
  fs::create_directories(t / "work");
  writeAll(t / "gis.ini",
       "# folders of the project\n"
       "workdir = work\n"
       "resource=/data/r1\n"
       "resource=C:\\maps\\r2\\\n"
       "georef=/opt/georef\n"
       "program=/opt/gis/\n");
  // Saved here and restored at the end, so later tests see the environment as it was.
  const char* old = std::getenv("HYDRO_GIS_SETTINGS");
  std::string saved = old ? old : "";
  setenv("HYDRO_GIS_SETTINGS", (t / "gis.ini").c_str(), 1);
  gis::Settings s = gis::Settings::load();
  // The relative workdir is resolved against the settings file's folder and given a trailing '/'.
  EXPECT_EQ(s.workingFolder, (t / "work").string() + "/");  // relative to the settings file
  // "C:\maps\r2\" is not an absolute path on this platform, so it is joined to the settings folder
  // with its backslashes turned into '/'.
  EXPECT_EQ(s.resourceFolders, (std::vector<std::string>{"/data/r1/", (t / "C:/maps/r2").string() + "/"}));
  EXPECT_EQ(s.georefFolder, "/opt/georef/");
  EXPECT_EQ(s.programFolder, "/opt/gis/");

  // Saving and loading again gives back the same folders.
  s.save(t / "copy.ini");
  setenv("HYDRO_GIS_SETTINGS", (t / "copy.ini").c_str(), 1);
  gis::Settings again = gis::Settings::load();
  EXPECT_EQ(again.workingFolder, s.workingFolder);
  EXPECT_EQ(again.resourceFolders, s.resourceFolders);

  // Without settings: the current folder, our georef folder, the program's folder.
  setenv("HYDRO_GIS_SETTINGS", (t / "none.ini").c_str(), 1);
  gis::Settings d = gis::Settings::load();
  EXPECT_EQ(d.workingFolder, fs::current_path().string() + "/");
  EXPECT_TRUE(d.resourceFolders.empty());
  EXPECT_EQ(d.georefFolder.back(), '/');
  EXPECT_TRUE(fs::exists(d.georefFolder + "latlong.ref")) << d.georefFolder;
  EXPECT_EQ(d.programFolder.back(), '/');
  if (old) setenv("HYDRO_GIS_SETTINGS", saved.c_str(), 1);
  else unsetenv("HYDRO_GIS_SETTINGS");
}

TEST(Engine, FoldersAndSuggestedNames) {
  TempDir t;
  EngineFolders folders(t.folder(), {"/r1/", "/r2/"});
  auto& e = gis::Engine::instance();
  EXPECT_EQ(e.GetWorkingFolder(), t.folder());
  EXPECT_EQ(e.GetResourceFolderCount(), 2);
  EXPECT_EQ(e.GetResourceFolder(2), "/r2/");
  // Resource folders are numbered from 1, so 3 is out of range for two folders.
  EXPECT_THROW(e.GetResourceFolder(3), std::out_of_range);
  EXPECT_EQ(e.SuggestFileName(), "resultado1");
  writeAll(t / "resultado1.rst", "");
  writeAll(t / "RESULTADO2.vlx", "");
  writeAll(t / "resultado04.mdb", "");  // "04" is not "4"
  writeAll(t / "resultado3x.rst", "");
  // A number is taken once any file named "resultado" plus that number exists, in any case and
  // with any extension. "resultado04" does not take 4, and "resultado3x" does not take 3, so 3 is
  // the first free number.
  EXPECT_EQ(e.SuggestFileName(), "resultado3");
  writeAll(t / "Resultado3", "");
  // A file without an extension takes 3 as well.
  EXPECT_EQ(e.SuggestFileName(), "resultado4");
}

}  // namespace
