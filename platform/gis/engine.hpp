#pragma once
// The GIS engine behind the automation operations the suite calls. One engine per process;
// every Server reference reaches it.
#include <filesystem>
#include <string>
#include <vector>

namespace gis {

namespace fs = std::filesystem;

// The engine's settings: folders of the current project. Read from the settings file named by
// the environment variable HYDRO_GIS_SETTINGS, else "$XDG_CONFIG_HOME/hydrosuite/gis.ini"
// (or ~/.config/hydrosuite/gis.ini). Lines "key=value": workdir, resource (repeatable), georef,
// program. Without settings the working folder is the current directory.
struct Settings {
  std::string workingFolder;                 // ends with "/"
  std::vector<std::string> resourceFolders;  // each ends with "/"
  std::string georefFolder;                  // ends with "/"
  std::string programFolder;                 // ends with "/"

  static Settings load();
  void save(const fs::path& file) const;
};

class Engine {
 public:
  static Engine& instance();

  // Folders (every folder text ends with "/").
  std::string GetWorkingFolder() const;
  std::string GetGeorefFolder() const;
  std::string GetProgramFolder() const;
  int GetResourceFolderCount() const;
  std::string GetResourceFolder(int index) const;  // index from 1

  // Runs a module on a "*"-joined parameter line. Throws ModuleError.
  void RunModule(const std::string& module, const std::string& line, int a = -1,
                 const std::string& title1 = {}, const std::string& title2 = {}, int b = 0,
                 int c = 0, int d = -1);
  // The same with the parameters as a list (a parameter holding "*" is refused).
  void runModule(const std::string& module, const std::vector<std::string>& params,
                 const std::string& title1 = {});

  // One documentation field by its code. The codes of one line out of many (17/18 caption/code
  // of a legend line, 29/31/33/35 comment/lineage/consistency/completeness line) take the line's
  // index, counted from 1 (the automation interface passes it through its error-code argument;
  // codes of single fields ignore it). 16, 28, 30, 32, 34 give the counts.
  std::string ReadRasterDocField(const std::string& file, int code, int index = 0) const;
  std::string ReadVectorDocField(const std::string& file, int code, int index = 0) const;
  void WriteDocField(const std::string& file, int code, const std::string& text);
  void GetVectorBounds(const std::string& vector, double& minX, double& maxX, double& minY,
                       double& maxY) const;
  std::string SuggestFileName() const;

  // Map windows and the file chooser (mapview/display.cpp; they need a QApplication).
  // A new map window showing a raster (kind 0) or vector (kind 1), or a collection field
  // "<collection>.<field>", through the palette or symbol named; it becomes the current window.
  // The title is `title`, else the file's name. The flags between have no effect.
  void DisplayFile(const std::string& file, const std::string& symbol, int kind, int a = 1, int b = 0, int c = 0,
                   int d = 0, int e = -1, const std::string& title = {});
  // Adds a layer to the current map window (a new window when none is open).
  void AddLayer(const std::string& file, const std::string& symbol, int a = 1, int b = 0, int c = 255);
  // The typed file chooser: the chosen file's full path, "plane" for that reference system,
  // "" when cancelled. The last three arguments have no effect.
  std::string PickFile(int kind, const std::string& mask = {}, int a = 1, int b = 0, int c = 0);

  // Re-reads the settings (tests change them between cases).
  void reload();
  const Settings& settings() const { return settings_; }
  void setSettings(const Settings& s) { settings_ = s; }

 private:
  Engine();
  // The documentation file of a data or documentation name (with or without extension; a bare
  // name is looked for in the working folder, then the resource folders).
  fs::path documentationFile(const std::string& file, bool vectorFirst) const;
  Settings settings_;
};

// The process's engine, for the forms and commands that run modules.
inline Engine& engine() { return Engine::instance(); }

}  // namespace gis
