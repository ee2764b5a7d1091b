#pragma once
// Test support of the GIS engine and its modules: raster frames built in one line, and the
// engine's folders pointed at a test's own folder for the life of an object.
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/gis/engine.hpp"
#include "platform/gis/module.hpp"
#include "platform/gis/raster.hpp"

namespace gistest {

// `message` with the counters of the temporary names in it dropped ("x.rdc.~tmp17" gives
// "x.rdc.~tmp"), so that messages of two runs compare.
inline std::string withoutTemporaryNumbers(std::string message) {
  for (std::size_t at = message.find("~tmp"); at != std::string::npos; at = message.find("~tmp", at + 4)) {
    std::size_t end = at + 4;
    while (end < message.size() && message[end] >= '0' && message[end] <= '9') ++end;
    message.erase(at + 4, end - at - 4);
  }
  return message;
}

// A frame of cols x rows cells over [minX, maxX] x [minY, maxY].
inline gis::Frame frame(int cols, int rows, double minX, double maxX, double minY, double maxY) {
  gis::Frame f;
  f.cols = cols;
  f.rows = rows;
  f.minX = minX;
  f.maxX = maxX;
  f.minY = minY;
  f.maxY = maxY;
  return f;
}

// A frame of square cells of side `cell` whose lower-left corner is (minX, minY).
inline gis::Frame cellFrame(int cols, int rows, double cell, double minX = 0, double minY = 0) {
  return frame(cols, rows, minX, minX + cols * cell, minY, minY + rows * cell);
}

// Points the engine at a working folder (and resource folders) for the life of the object, and
// restores the settings it had afterwards.
class EngineFolders {
 public:
  explicit EngineFolders(const std::string& working, std::vector<std::string> resources = {})
      : saved_(gis::Engine::instance().settings()) {
    gis::Settings s = saved_;
    s.workingFolder = working;
    s.resourceFolders = std::move(resources);
    gis::Engine::instance().setSettings(s);
  }
  ~EngineFolders() { gis::Engine::instance().setSettings(saved_); }
  EngineFolders(const EngineFolders&) = delete;
  EngineFolders& operator=(const EngineFolders&) = delete;

 private:
  gis::Settings saved_;
};

// For its life, a module fails with "<Module>: <problem>" on the lines `when` picks, as it would on
// a full disk, and runs as usual on the others: a command made to fail at one given step.
class FailingModule {
 public:
  FailingModule(std::string name, std::function<bool(const gis::ModuleContext&)> when, std::string problem)
      : name_(std::move(name)) {
    const gis::ModuleFunction* fn = gis::findModule(name_);
    if (!fn) throw std::logic_error("no module " + name_);
    original_ = *fn;
    gis::replaceModule(name_, [inner = original_, when = std::move(when), problem = std::move(problem)](
                                  gis::ModuleContext& ctx) {
      if (when(ctx)) ctx.fail(problem);
      inner(ctx);
    });
  }
  ~FailingModule() { gis::replaceModule(name_, original_); }
  FailingModule(const FailingModule&) = delete;
  FailingModule& operator=(const FailingModule&) = delete;

 private:
  std::string name_;
  gis::ModuleFunction original_;
};

}  // namespace gistest
