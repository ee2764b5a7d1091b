#include <map>
#include <mutex>
#include <stdexcept>
#include <string>

#include "platform/base/bigbuffer.hpp"
#include "platform/base/files.hpp"
#include "platform/gis/module.hpp"

namespace gis {
namespace {

std::map<std::string, ModuleFunction>& table() {
  static std::map<std::string, ModuleFunction> modules;
  return modules;
}

void registerAll() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Every run reads and frees rasters of the same size as the last: keep the memory for the next.
    base::keepFreedMemory();
    registerRasterAlgebraModules();
    registerVectorModules();
    registerSurfaceModules();
    registerHydrologyModules();
  });
}

}  // namespace

void registerModule(std::string_view name, ModuleFunction fn) {
  const bool added = table().emplace(base::lowerCase(name), std::move(fn)).second;
  if (!added) throw std::logic_error("module " + std::string(name) + " is registered twice");
}

void replaceModule(std::string_view name, ModuleFunction fn) {
  registerAll();
  auto it = table().find(base::lowerCase(name));
  if (it == table().end()) throw std::logic_error("module " + std::string(name) + " is not registered");
  it->second = std::move(fn);
}

const ModuleFunction* findModule(std::string_view name) {
  registerAll();
  auto it = table().find(base::lowerCase(name));
  return it == table().end() ? nullptr : &it->second;
}

}  // namespace gis
