// The engine's map operations: DisplayFile, AddLayer and PickFile.
#include "platform/gis/mapview/display.hpp"

#include <QApplication>
#include <QDialog>

#include "platform/base/files.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/errors.hpp"
#include "platform/gis/mapview/layer.hpp"
#include "platform/gis/mapview/map_window.hpp"
#include "platform/gis/picker/picker.hpp"
#include "platform/ui/command.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/ui.hpp"

namespace gis {

namespace {

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  const auto e = s.find_last_not_of(" \t\r\n");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// The folders a name is looked for in: as given when it has a folder, else W then R1..Rn.
std::vector<fs::path> baseFolders(const std::string& text, const fs::path& working, const std::vector<fs::path>& resources) {
  const fs::path p(text);
  if (p.is_absolute()) return {fs::path()};
  if (text.find('/') != std::string::npos) return {working};
  std::vector<fs::path> out{working};
  out.insert(out.end(), resources.begin(), resources.end());
  return out;
}

std::optional<fs::path> existingFile(const std::vector<fs::path>& folders, const std::string& name) {
  for (const fs::path& folder : folders) {
    const fs::path candidate = folder.empty() ? fs::path(name) : folder / name;
    std::optional<fs::path> found;
    try {
      found = base::resolveExisting(candidate.string());
    } catch (const std::exception& e) {
      throw FormatError(e.what());
    }
    std::error_code ec;
    if (found && fs::is_regular_file(*found, ec)) return found;
  }
  return std::nullopt;
}

std::vector<fs::path> engineFolders(const Engine& engine) {
  std::vector<fs::path> out{engine.GetWorkingFolder()};
  for (int i = 1; i <= engine.GetResourceFolderCount(); ++i) out.emplace_back(engine.GetResourceFolder(i));
  return out;
}

void needGui(const char* operation) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
    throw FormatError(std::string(operation) + ": map windows need the graphical interface");
}

// A new map window stands apart, beside the form that opened it (ui::placeApart).
void placeNewMapWindow(MapWindow* window) {
  // The form whose handler or command opens it (the active window when no form is known).
  QWidget* opener = ui::ownerFor(nullptr);
  // A dialog of a running command (or any box) stands for the form that owns it.
  while (opener && qobject_cast<QDialog*>(opener) && opener->parentWidget()) opener = opener->parentWidget()->window();
  ui::placeApart(window, opener);
}

std::unique_ptr<MapLayer> loadLayer(const Engine& engine, const std::string& file, const std::string& symbol, int kind,
                                    std::string* name) {
  std::vector<fs::path> resources;
  for (int i = 1; i <= engine.GetResourceFolderCount(); ++i) resources.emplace_back(engine.GetResourceFolder(i));
  const LayerSource source = resolveLayerSource(file, kind, engine.GetWorkingFolder(), resources);
  const std::vector<fs::path> folders = engineFolders(engine);
  std::unique_ptr<MapLayer> layer;
  switch (source.kind) {
    case LayerSource::Kind::Raster: layer = loadRasterLayer(source.file, trim(symbol), folders); break;
    case LayerSource::Kind::Vector: layer = loadVectorLayer(source.file, trim(symbol), folders); break;
    case LayerSource::Kind::Collection:
      layer = loadCollectionLayer(source.file, source.field, trim(symbol), folders);
      break;
  }
  layer->name = layerDisplayName(file, source);
  if (!layer->warning.empty()) qWarning("map layer %s: %s", layer->name.c_str(), layer->warning.c_str());
  if (name) *name = layer->name;
  return layer;
}

}  // namespace

LayerSource resolveLayerSource(const std::string& text, int kind, const fs::path& workingFolder,
                               const std::vector<fs::path>& resourceFolders) {
  const std::string original = trim(text);
  const std::string t = base::normalizeSeparators(original);
  if (t.empty()) throw FormatError("no layer named");
  const std::vector<fs::path> folders = baseFolders(t, workingFolder, resourceFolders);
  const fs::path asPath(t);
  const std::string ext = base::lowerCase(asPath.extension().string());

  if (ext == ".rst" || ext == ".vct") {
    if (auto f = existingFile(folders, t))
      return {ext == ".rst" ? LayerSource::Kind::Raster : LayerSource::Kind::Vector, *f, {}};
  }
  std::vector<std::pair<const char*, LayerSource::Kind>> order;
  if (kind == 0) order = {{".rst", LayerSource::Kind::Raster}};
  else if (kind == 1) order = {{".vct", LayerSource::Kind::Vector}};
  else order = {{".vct", LayerSource::Kind::Vector}, {".rst", LayerSource::Kind::Raster}};
  for (const auto& [added, k] : order)
    if (auto f = existingFile(folders, t + added)) return {k, *f, {}};

  // A collection field: the field may hold dots, "/" and blanks, the collection's name dots.
  for (std::size_t dot = t.rfind('.'); dot != std::string::npos && dot > 0; dot = t.rfind('.', dot - 1)) {
    const std::string prefix = t.substr(0, dot);
    const std::string field = original.substr(dot + 1);
    if (trim(field).empty() || prefix.back() == '/') {
      if (dot == 0) break;
      continue;
    }
    if (auto f = existingFile(baseFolders(prefix, workingFolder, resourceFolders), prefix + ".vlx"))
      return {LayerSource::Kind::Collection, *f, field};
    if (dot == 0) break;
  }
  const char* what = kind == 0 ? "raster" : kind == 1 ? "vector" : "raster or vector";
  throw FormatError("'" + original + "': no " + what + " or collection field of that name");
}

std::string layerDisplayName(const std::string& text, const LayerSource& source) {
  if (source.kind == LayerSource::Kind::Collection) return source.file.stem().string() + "." + source.field;
  return fs::path(base::normalizeSeparators(trim(text))).filename().string();
}

void Engine::DisplayFile(const std::string& file, const std::string& symbol, int kind, int a, int b, int c, int d,
                         int e, const std::string& title) {
  needGui("DisplayFile");
  // Windows are made on the GUI thread; a command's work waits there for its map.
  if (!ui::isGuiThread()) {
    ui::onGuiThread([&] { DisplayFile(file, symbol, kind, a, b, c, d, e, title); });
    return;
  }
  std::string name;
  // The layer is read first so that a missing file leaves no empty window behind.
  auto layer = loadLayer(*this, file, symbol, kind == 1 ? 1 : 0, &name);
  const std::string shown = trim(title).empty() ? name : title;
  MapWindow* window = openMapWindow(QString::fromStdString(shown));
  placeNewMapWindow(window);
  window->addLayer(std::move(layer));
  window->show();
  window->raise();
}

void Engine::AddLayer(const std::string& file, const std::string& symbol, int a, int b, int c) {
  needGui("AddLayer");
  if (!ui::isGuiThread()) {
    ui::onGuiThread([&] { AddLayer(file, symbol, a, b, c); });
    return;
  }
  std::string name;
  auto layer = loadLayer(*this, file, symbol, -1, &name);
  MapWindow* window = currentMapWindow();
  if (!window) {
    window = openMapWindow(QString::fromStdString(name));
    placeNewMapWindow(window);
  }
  window->addLayer(std::move(layer));
  window->show();
}

std::string Engine::PickFile(int kind, const std::string& mask, [[maybe_unused]] int a, [[maybe_unused]] int b,
                             [[maybe_unused]] int c) {
  installPickDialog();
  std::vector<std::string> offered;
  std::string start = GetWorkingFolder();
  // Reference systems live in the georef folder: the chooser opens there.
  if (pickOffersPlane(kind)) {
    start = GetGeorefFolder();
    offered.push_back(start);
  }
  offered.push_back(GetWorkingFolder());
  for (int i = 1; i <= GetResourceFolderCount(); ++i) offered.push_back(GetResourceFolder(i));
  return ui::pickFile(kind, trim(mask), start, offered);
}

}  // namespace gis
