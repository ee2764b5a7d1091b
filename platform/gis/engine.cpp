#include "platform/gis/engine.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <new>
#include <stdexcept>
#include <optional>
#include <set>

#include "platform/base/files.hpp"
#include "platform/base/folder_hold.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/doclines.hpp"
#include "platform/gis/held_rasters.hpp"
#include "platform/gis/errors.hpp"
#include "platform/gis/module.hpp"

#ifndef HYDRO_GIS_GEOREF_DIR
#define HYDRO_GIS_GEOREF_DIR ""
#endif

namespace gis {
namespace {

std::string trim(std::string_view s) {
  std::size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b, e - b + 1));
}

std::string asFolder(std::string text, const fs::path& base = {}) {
  text = base::normalizeSeparators(trim(text));
  if (text.empty()) return text;
  if (text.starts_with("~/")) {
    if (const char* home = std::getenv("HOME")) text = std::string(home) + text.substr(1);
  }
  fs::path p(text);
  if (p.is_relative() && !base.empty()) p = base / p;
  std::string s = p.lexically_normal().string();
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

fs::path executableFolder() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return fs::current_path(ec);
  return exe.parent_path();
}

std::string defaultGeorefFolder() {
  // An installed copy beside the program wins over the source tree the build was made from.
  fs::path exeDir = executableFolder();
  std::error_code ec;
  for (const fs::path& p : {exeDir / "georef", exeDir / ".." / "share" / "hydrosuite" / "georef"})
    if (fs::is_directory(p, ec)) return asFolder(p.string());
  return asFolder(HYDRO_GIS_GEOREF_DIR);
}

fs::path settingsFile() {
  if (const char* env = std::getenv("HYDRO_GIS_SETTINGS"); env && *env) return fs::path(env);
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return fs::path(xdg) / "hydrosuite" / "gis.ini";
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".config" / "hydrosuite" / "gis.ini";
  return {};
}

// Splits a "*"-joined line; every parameter trimmed. An empty line has no parameters.
std::vector<std::string> splitLine(const std::string& line) {
  std::vector<std::string> out;
  if (trim(line).empty()) return out;
  std::size_t start = 0;
  while (true) {
    std::size_t star = line.find('*', start);
    out.push_back(trim(std::string_view(line).substr(start, star == std::string::npos ? std::string::npos : star - start)));
    if (star == std::string::npos) break;
    start = star + 1;
  }
  return out;
}

// After a failed run: the outputs that did not exist before the run and that the run itself
// placed (data and documentation files), each only while it is still the file the run wrote, so
// that what another run wrote under the same name meanwhile, or a file the run never wrote (an
// orphan documentation file), stays.
void removeOutputsOf(const ModuleContext& ctx, const base::CommitJournal& journal) {
  held::dropRunOutputs();
  std::vector<fs::path> doomed;
  for (const fs::path& p : ctx.newOutputs()) {
    doomed.push_back(p.lexically_normal());
    std::string ext = base::lowerCase(p.extension().string());
    if (ext == ".rst" || ext == ".vct" || ext == ".avl") {
      std::string s = p.string();
      s.replace(s.size() - 2, 2, "dc");
      doomed.push_back(fs::path(s).lexically_normal());
    }
  }
  for (const base::CommittedFile& f : journal.files())
    if (std::find(doomed.begin(), doomed.end(), f.path.lexically_normal()) != doomed.end())
      base::CommitJournal::removeIfStillOurs(f);
}

void dispatch(const std::string& moduleText, std::vector<std::string> params, const std::string& title) {
  // A module writes its outputs ("~$~" temporaries among them) holding the working folder, as a
  // command does for its whole run (a command's own modules have it already).
  base::FolderHold hold;
  // Temporaries the caller said this run reads last go when it ends, whatever the outcome.
  held::beginRun();
  struct EndRun {
    ~EndRun() {
      try {
        held::endRun();
      } catch (...) {
      }
    }
  } endRun;
  // A kept raster of an earlier run that could not be written ends the command.
  held::throwWriteFailure();
  std::string name = trim(moduleText);
  const ModuleFunction* fn = findModule(name);
  if (!fn || !*fn) throw ModuleError("RunModule: unknown module '" + name + "'");
  // The title becomes the "file title" line of every output's documentation.
  for (unsigned char c : title)
    if (c < 0x20 || c == 0x7F)
      throw ModuleError(name + ": title '" + title +
                        "' holds a control character (a line break or tab), which would break its documentation line");
  ModuleContext ctx(name, std::move(params), title);
  base::CommitJournal journal;
  try {
    (*fn)(ctx);
  } catch (const ModuleError&) {
    removeOutputsOf(ctx, journal);
    throw;
  } catch (const std::bad_alloc&) {
    removeOutputsOf(ctx, journal);
    throw ModuleError(name + ": not enough memory for the rasters of this run");
  } catch (const std::length_error&) {
    removeOutputsOf(ctx, journal);
    throw ModuleError(name + ": not enough memory for the rasters of this run");
  } catch (const std::exception& e) {
    removeOutputsOf(ctx, journal);
    throw ModuleError(name + ": " + e.what());
  }
}

// ---- documentation fields -------------------------------------------------------------------

enum class DocKind { Raster, Vector };

struct FieldRef {
  const char* label;
  bool required;
};

// Labels of the single-line fields by code, shared by both kinds.
const FieldRef* singleField(int code) {
  static const FieldRef title{"file title", false}, fileType{"file type", true}, dataType{"data type", true},
      columns{"columns", true}, rows{"rows", true}, refSystem{"ref. system", false}, refUnits{"ref. units", false},
      unitDist{"unit dist.", false}, minX{"min. X", true}, maxX{"max. X", true}, minY{"min. Y", true},
      maxY{"max. Y", true}, minV{"min. value", false}, maxV{"max. value", false}, units{"value units", false},
      legend{"legend cats", false}, posErr{"pos'n error", false}, resolution{"resolution", false},
      valErr{"value error", false}, flagV{"flag value", false}, flagD{"flag def'n", false},
      idType{"id type", true}, objType{"object type", true}, format{"file format", false},
      dmin{"display min", false}, dmax{"display max", false};
  switch (code) {
    case 1: return &title;
    case 2: return &fileType;
    case 3: return &dataType;
    case 4: return &columns;
    case 5: return &rows;
    case 6: return &refSystem;
    case 7: return &refUnits;
    case 8: return &unitDist;
    case 9: return &minX;
    case 10: return &maxX;
    case 11: return &minY;
    case 12: return &maxY;
    case 13: return &minV;
    case 14: return &maxV;
    case 15: return &units;
    case 16: return &legend;
    case 19: return &posErr;
    case 21: return &resolution;
    case 23: return &valErr;
    case 25: return &flagV;
    case 26: return &flagD;
    case 36: return &idType;
    case 37: return &objType;
    case 38: return &format;
    case 39: return &dmin;
    case 40: return &dmax;
    default: return nullptr;
  }
}

// Multi-line fields: count codes 28, 30, 32, 34.
const char* countedLabel(int code) {
  switch (code) {
    case 28: return "comment";
    case 30: return "lineage";
    case 32: return "consistency";
    case 34: return "completeness";
    default: return nullptr;
  }
}

[[noreturn]] void fieldError(const fs::path& file, int code, const std::string& problem) {
  throw FormatError("'" + file.string() + "': field " + std::to_string(code) + ": " + problem);
}

// Codes of one line out of many, with the label of their lines: 29, 31, 33, 35 after their counts.
const char* indexedLabel(int code) {
  switch (code) {
    case 29: return "comment";
    case 31: return "lineage";
    case 33: return "consistency";
    case 35: return "completeness";
    default: return nullptr;
  }
}

// A legend line "code <n> : <caption>": the code as written when the label is one, else nullopt.
// Codes wider than the padding push the separator right, so the label is read up to it.
std::optional<std::string> legendCode(const DocLines& d, std::size_t i) {
  std::string lab = d.label(i);
  if (lab.size() < 5 || base::lowerCase(lab.substr(0, 4)) != "code") return std::nullopt;
  std::string code = trim(std::string_view(lab).substr(4));
  if (!base::parseWhole(code)) return std::nullopt;
  return code;
}

// Line `index` (from 1) of the lines `isLine` selects, or an error naming file, code and index.
template <class Pred>
std::size_t indexedLine(const DocLines& d, const fs::path& file, int code, int index, Pred isLine) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < d.size(); ++i)
    if (isLine(i)) {
      ++n;
      if (index > 0 && n == std::size_t(index)) return i;
    }
  fieldError(file, code, "line index " + std::to_string(index) +
                             (n == 0 ? std::string(": the file holds no such line")
                                     : " is outside 1.." + std::to_string(n)));
}

DocKind kindOf(const fs::path& doc, const DocLines& d) {
  std::string ext = base::lowerCase(doc.extension().string());
  if (ext == ".vdc") return DocKind::Vector;
  if (ext == ".rdc") return DocKind::Raster;
  std::string format = base::lowerCase(d.get("file format").value_or(""));
  return format.find("vector") != std::string::npos ? DocKind::Vector : DocKind::Raster;
}

std::string codeOfWord(const fs::path& file, int code, const std::string& word,
                       std::initializer_list<std::pair<const char*, const char*>> table) {
  std::string w = base::lowerCase(word);
  for (const auto& [k, v] : table)
    if (w == k) return v;
  fieldError(file, code, "unknown value '" + word + "'");
}

std::string readField(const fs::path& docFile, const DocLines& d, int code, int index) {
  DocKind kind = kindOf(docFile, d);
  if (const char* lab = countedLabel(code)) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < d.size(); ++i)
      if (d.key(i) == labelKey(lab)) ++n;
    return std::to_string(n);
  }
  if (const char* lab = indexedLabel(code)) {
    std::string key = labelKey(lab);
    return d.value(indexedLine(d, docFile, code, index, [&](std::size_t i) { return d.key(i) == key; }));
  }
  if (code == 17 || code == 18) {
    std::size_t i = indexedLine(d, docFile, code, index, [&](std::size_t i) { return legendCode(d, i).has_value(); });
    return code == 17 ? d.value(i) : *legendCode(d, i);
  }
  if (code == 20 || code == 22 || code == 24 || code == 27) fieldError(docFile, code, "reserved field");
  const FieldRef* f = singleField(code);
  if (!f) fieldError(docFile, code, "unknown field code");
  if (kind == DocKind::Raster && (code == 36 || code == 37))
    fieldError(docFile, code, "is a vector field; this is raster documentation");
  if (kind == DocKind::Vector && (code >= 3 && code <= 5))
    fieldError(docFile, code, "is a raster field; this is vector documentation");
  std::size_t i = d.find(f->label);
  if (i == DocLines::npos) {
    if (f->required) fieldError(docFile, code, "missing line '" + std::string(f->label) + "'");
    return {};
  }
  std::string value = d.value(i);
  switch (code) {
    case 2:
      return codeOfWord(docFile, code, value, {{"ascii", "0"}, {"binary", "1"}, {"packed binary", "2"}});
    case 3:
      return codeOfWord(docFile, code, value,
                        {{"integer", "0"}, {"real", "1"}, {"byte", "2"}, {"rgb24", "3"}, {"rgb8", "4"}});
    case 36:
      return codeOfWord(docFile, code, value, {{"integer", "1"}, {"real", "2"}});
    case 37:
      return codeOfWord(docFile, code, value, {{"point", "1"}, {"line", "2"}, {"polygon", "3"}, {"text", "4"}});
    default:
      return value;
  }
}

}  // namespace

// ---- settings -------------------------------------------------------------------------------

Settings Settings::load() {
  Settings s;
  std::error_code ec;
  fs::path file = settingsFile();
  if (!file.empty() && fs::is_regular_file(file, ec)) {
    fs::path base = file.parent_path();
    std::vector<std::string> lines;
    try {
      lines = base::readTextLines(file);
    } catch (const std::exception&) {
      lines.clear();  // an unreadable settings file counts as none
    }
    for (const std::string& raw : lines) {
      std::string line = trim(raw);
      if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == '[') continue;
      std::size_t eq = line.find('=');
      if (eq == std::string::npos) continue;
      std::string key = base::lowerCase(trim(line.substr(0, eq)));
      std::string value = trim(line.substr(eq + 1));
      if (value.empty()) continue;
      if (key == "workdir") s.workingFolder = asFolder(value, base);
      else if (key == "resource") s.resourceFolders.push_back(asFolder(value, base));
      else if (key == "georef") s.georefFolder = asFolder(value, base);
      else if (key == "program") s.programFolder = asFolder(value, base);
    }
  }
  if (s.workingFolder.empty()) s.workingFolder = asFolder(fs::current_path(ec).string());
  if (s.georefFolder.empty()) s.georefFolder = defaultGeorefFolder();
  if (s.programFolder.empty()) s.programFolder = asFolder(executableFolder().string());
  return s;
}

void Settings::save(const fs::path& file) const {
  std::vector<std::string> lines;
  lines.push_back("workdir=" + workingFolder);
  for (const auto& r : resourceFolders) lines.push_back("resource=" + r);
  lines.push_back("georef=" + georefFolder);
  lines.push_back("program=" + programFolder);
  base::writeTextLines(file, lines);
}

// ---- engine ---------------------------------------------------------------------------------

namespace {

// The commands of the program hold the engine's working folder (platform/base/folder_hold.hpp).
const bool folderSourceSet =
    (base::setWorkingFolderSource([] { return Engine::instance().GetWorkingFolder(); }), true);

}  // namespace

Engine& Engine::instance() {
  static Engine engine;
  return engine;
}

Engine::Engine() : settings_(Settings::load()) {}

void Engine::reload() { settings_ = Settings::load(); }

std::string Engine::GetWorkingFolder() const { return settings_.workingFolder; }
std::string Engine::GetGeorefFolder() const { return settings_.georefFolder; }
std::string Engine::GetProgramFolder() const { return settings_.programFolder; }
int Engine::GetResourceFolderCount() const { return int(settings_.resourceFolders.size()); }

std::string Engine::GetResourceFolder(int index) const {
  if (index < 1 || index > GetResourceFolderCount())
    throw std::out_of_range("GetResourceFolder: index " + std::to_string(index) + " outside 1.." +
                            std::to_string(GetResourceFolderCount()));
  return settings_.resourceFolders[std::size_t(index - 1)];
}

void Engine::RunModule(const std::string& module, const std::string& line, [[maybe_unused]] int a,
                       const std::string& title1, [[maybe_unused]] const std::string& title2, [[maybe_unused]] int b,
                       [[maybe_unused]] int c, [[maybe_unused]] int d) {
  dispatch(module, splitLine(line), title1);
}

void Engine::runModule(const std::string& module, const std::vector<std::string>& params, const std::string& title1) {
  std::vector<std::string> clean;
  clean.reserve(params.size());
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (params[i].find('*') != std::string::npos)
      throw ModuleError(trim(module) + ": parameter " + std::to_string(i + 1) + " '" + params[i] +
                        "': a name holding '*' cannot be passed to the GIS");
    clean.push_back(trim(params[i]));
  }
  dispatch(module, std::move(clean), title1);
}

fs::path Engine::documentationFile(const std::string& file, bool vectorFirst) const {
  std::string text = base::normalizeSeparators(trim(file));
  if (text.empty()) throw FormatError("documentation field: no file named");
  fs::path p(text);
  std::vector<fs::path> candidates;
  std::string ext = base::lowerCase(p.extension().string());
  std::vector<std::string> names;
  if (ext == ".rst" || ext == ".vct" || ext == ".rdc" || ext == ".vdc" || ext == ".avl" || ext == ".adc") {
    std::string doc = text;
    doc.replace(doc.size() - 2, 2, "dc");
    names.push_back(doc);
  } else {
    names.push_back(text + (vectorFirst ? ".vdc" : ".rdc"));
    names.push_back(text + (vectorFirst ? ".rdc" : ".vdc"));
  }
  std::vector<fs::path> folders;
  bool bare = text.find('/') == std::string::npos;
  if (bare) {
    folders.push_back(settings_.workingFolder);
    for (const auto& r : settings_.resourceFolders) folders.push_back(r);
  } else if (p.is_relative()) {
    folders.push_back(settings_.workingFolder);
  } else {
    folders.push_back({});
  }
  for (const auto& folder : folders)
    for (const auto& n : names) {
      fs::path candidate = folder.empty() ? fs::path(n) : folder / n;
      try {
        if (auto found = base::resolveExisting(candidate.string())) return *found;
      } catch (const std::exception& e) {
        throw FormatError(e.what());
      }
    }
  throw FormatError("'" + text + "': documentation file '" + fs::path(names.front()).filename().string() +
                    "' not found");
}

// The raster held in memory that a documentation call names (a raster's name, with or without
// extension, as documentationFile finds it first), or null.
// The raster file a documentation call names first (a name with or without extension; a bare or
// relative one in the working folder), or empty.
fs::path rasterNamed(const std::string& file, const std::string& workingFolder) {
  std::string text = base::normalizeSeparators(trim(file));
  if (text.empty()) return {};
  const std::string ext = base::lowerCase(fs::path(text).extension().string());
  if (ext != ".rst" && ext != ".rdc") text += ".rst";
  fs::path p(text);
  if (p.is_relative()) p = fs::path(workingFolder) / p;
  return p;
}

std::shared_ptr<const held::Entry> heldRasterNamed(const std::string& file, const std::string& workingFolder) {
  if (!held::active()) return nullptr;
  const fs::path p = rasterNamed(file, workingFolder);
  return p.empty() ? nullptr : held::find(p);
}

fs::path heldDocName(const held::Entry& e) {
  std::string doc = e.rst.string();
  doc.replace(doc.size() - 2, 2, "dc");
  return doc;
}

std::string Engine::ReadRasterDocField(const std::string& file, int code, int index) const {
  if (auto h = heldRasterNamed(file, settings_.workingFolder)) {
    const fs::path docFile = heldDocName(*h);
    return readField(docFile, DocLines::parse(h->docBytes, docFile), code, index);
  }
  const fs::path docFile = documentationFile(file, false);
  return readField(docFile, DocLines::read(docFile), code, index);
}

std::string Engine::ReadVectorDocField(const std::string& file, int code, int index) const {
  const fs::path docFile = documentationFile(file, true);
  return readField(docFile, DocLines::read(docFile), code, index);
}

namespace {

// A documentation field set in the lines of a documentation file, as WriteDocField does.
void setField(DocLines& d, const fs::path& docFile, int code, const std::string& text) {
  DocKind kind = kindOf(docFile, d);
  if (code >= 2 && code <= 5) fieldError(docFile, code, "the structure of a file cannot be changed");
  if (code == 36 || code == 37) fieldError(docFile, code, "the structure of a file cannot be changed");
  const FieldRef* f = singleField(code);
  if (!f) fieldError(docFile, code, "cannot be written through this call");
  if (text.find_first_of("\r\n") != std::string::npos) fieldError(docFile, code, "the text holds a line break");
  bool numeric = (code >= 8 && code <= 14) || code == 21 || code == 39 || code == 40;
  std::string value = trim(text);
  if (numeric) {
    auto v = base::parseNumber(value);
    if (!v) fieldError(docFile, code, "'" + text + "' is not a number (use '.' as decimal point)");
    value = base::formatRoundTrip(*v);
  }
  std::size_t i = d.find(f->label);
  if (i == DocLines::npos) fieldError(docFile, code, "missing line '" + std::string(f->label) + "'");
  d.setValue(i, value);
  // The resolution of a raster follows its bounds.
  if (kind == DocKind::Raster && (code == 9 || code == 10)) {
    auto cols = base::parseWhole(d.get("columns").value_or(""));
    auto minX = base::parseNumber(d.get("min. X").value_or(""));
    auto maxX = base::parseNumber(d.get("max. X").value_or(""));
    std::size_t r = d.find("resolution");
    if (cols && *cols > 0 && minX && maxX && r != DocLines::npos)
      d.setValue(r, base::formatRoundTrip((*maxX - *minX) / double(*cols)));
  }
}

}  // namespace

void Engine::WriteDocField(const std::string& file, int code, const std::string& text) {
  if (held::active()) {
    // A raster whose files are still being written gets the field in the bytes to write.
    const fs::path raster = rasterNamed(file, settings_.workingFolder);
    if (!raster.empty()) {
      std::string docName = raster.string();
      docName.replace(docName.size() - 2, 2, "dc");
      const bool edited = held::editWritingDoc(raster, [&](const std::string& bytes) {
        DocLines d = DocLines::parse(bytes, docName);
        setField(d, docName, code, text);
        return d.bytes();
      });
      if (edited) return;
    }
  }
  const auto held = heldRasterNamed(file, settings_.workingFolder);
  fs::path docFile = held ? heldDocName(*held) : documentationFile(file, false);
  DocLines d = held ? DocLines::parse(held->docBytes, docFile) : DocLines::read(docFile);
  setField(d, docFile, code, text);
  if (held) {
    held::setDocBytes(held->rst, d.bytes());
    return;
  }
  d.write(docFile);
}

void Engine::GetVectorBounds(const std::string& vector, double& minX, double& maxX, double& minY,
                             double& maxY) const {
  fs::path docFile = documentationFile(vector, true);
  DocLines d = DocLines::read(docFile);
  auto number = [&](const char* label) {
    std::string t = d.required(label);
    auto v = base::parseNumber(t);
    if (!v) throw FormatError("'" + docFile.string() + "': line '" + label + "' holds '" + t + "', not a number");
    return *v;
  };
  minX = number("min. X");
  maxX = number("max. X");
  minY = number("min. Y");
  maxY = number("max. Y");
}

std::string Engine::SuggestFileName() const {
  std::set<long long> taken;
  std::error_code ec;
  fs::directory_iterator it(settings_.workingFolder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::string name = base::lowerCase(it->path().filename().string());
    if (!name.starts_with("resultado")) continue;
    std::string rest = name.substr(9);
    std::size_t dot = rest.find('.');
    std::string digits = rest.substr(0, dot);
    if (digits.empty() || digits.size() > 15 || digits[0] == '0' || !std::all_of(digits.begin(), digits.end(), ::isdigit)) continue;
    taken.insert(std::stoll(digits));
  }
  long long n = 1;
  while (taken.count(n)) ++n;
  return "resultado" + std::to_string(n);
}

}  // namespace gis
