#pragma once
// What a module sees of a RunModule call, and the registry of modules.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gis/raster.hpp"

namespace gis {

namespace fs = std::filesystem;

// File roles decide the default extension and the search rules of names in a line.
enum class Role { Raster, Vector, Values, Group, ClassFile, RefSystem, Other };

class ModuleContext {
 public:
  ModuleContext(std::string module, std::vector<std::string> params, std::string title);

  const std::string& module() const { return module_; }
  const std::string& title() const { return title_; }
  std::size_t count() const { return params_.size(); }
  // Parameter n, counted from 1 as the messages count them, blanks trimmed.
  const std::string& param(int n) const;

  // Fails unless the count is one of the given ones: "<Module>: <k> parameters, expected <list>".
  void expectCount(std::initializer_list<int> counts) const;

  // Numbers and flags of the line; failures name the parameter.
  double number(int n, std::string_view role) const;
  long long whole(int n, std::string_view role) const;
  // The flag upper-cased, checked against the allowed values (compared without case).
  std::string flag(int n, std::string_view role, std::initializer_list<std::string_view> allowed) const;

  // An existing input: default extension by role; without folder: working folder, then resource
  // folders; found case-insensitively. Fails naming module, parameter and folders searched.
  fs::path input(int n, Role role) const;
  // An output path: default extension by role, working folder when no folder; the folder must exist.
  fs::path output(int n, Role role) const;

  // Error naming the module and parameter n: "<Module>: parameter <n> (<role>) '<text>': <problem>".
  [[noreturn]] void fail(int n, std::string_view role, std::string_view problem) const;
  // Whole-line error: "<Module>: <problem>".
  [[noreturn]] void fail(std::string_view problem) const;

  // Fails when a frame the module builds (typed in the line, read from a text) cannot be made:
  // "<Module>: <problem of the frame>", e.g. more cells than the engine holds.
  void requireFrame(const Frame& f) const;
  // Parameter n as text that becomes a documentation line (units, reference system names): a
  // control character (a line break among them) would add or change lines, so it fails naming
  // the parameter.
  const std::string& docText(int n, std::string_view role) const;

  // Reads an input raster, failing with the module's message on a bad file.
  Raster readRaster(int n) const;
  // The same for an input that is only read: a raster held in memory is shared, not copied.
  std::shared_ptr<const Raster> readRasterShared(int n) const;
  // The same read a block of cells at a time (see RasterBlocks), for work that takes each cell once.
  std::unique_ptr<RasterBlocks> rasterBlocks(int n) const;
  // Fails when the grids of two inputs differ (message names both files and both grids).
  void requireSameGrid(const Frame& a, int na, const Frame& b, int nb) const;
  // Writes an output raster with the module's title; the value units default to "unknown".
  DataType writeRaster(int n, const Frame& frame, DataType requested, std::span<const float> cells,
                       const std::string& valueUnits = "unknown") const;
  // The same taking the cells: a raster held in memory keeps them without a copy.
  DataType writeRaster(int n, const Frame& frame, DataType requested, std::vector<float>&& cells,
                       const std::string& valueUnits = "unknown") const;

  // The working folder and the resource folders, each ending with "/".
  std::vector<fs::path> searchFolders() const;
  // Outputs resolved through output() that did not exist before this run; a failed run removes
  // them (with their documentation files) so that it leaves nothing half made.
  const std::vector<fs::path>& newOutputs() const { return newOutputs_; }

 private:
  // Writes `cells`, or `owned` (taken) when it holds the cells.
  DataType writeCells(int n, const Frame& frame, DataType requested, std::span<const float> cells,
                      std::vector<float>& owned, const std::string& valueUnits) const;

  std::string module_;
  std::vector<std::string> params_;
  std::string title_;
  mutable std::vector<fs::path> newOutputs_;
};

using ModuleFunction = std::function<void(ModuleContext&)>;

// Registers a module under its name (case-insensitive lookup). A name already registered, in any
// case, throws std::logic_error: each name has one module.
void registerModule(std::string_view name, ModuleFunction fn);
// Puts another function in place of a registered module (a wrapper that times it, for one); a name
// not registered throws std::logic_error.
void replaceModule(std::string_view name, ModuleFunction fn);
// The function of a module, or nullptr.
const ModuleFunction* findModule(std::string_view name);

// Each family of modules registers its members; called once from the registry.
void registerRasterAlgebraModules();   // modules/algebra/...
void registerVectorModules();          // modules/vector/...
void registerSurfaceModules();         // modules/surface/...
void registerHydrologyModules();       // modules/hydrology/...

}  // namespace gis
