#include <unistd.h>

#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/errors.hpp"
#include "platform/gis/held_rasters.hpp"
#include "platform/gis/module.hpp"

namespace gis {
namespace {

const char* defaultExtension(Role role) {
  switch (role) {
    case Role::Raster: return ".rst";
    case Role::Vector: return ".vct";
    case Role::Values: return ".avl";
    case Role::Group: return ".rgf";
    case Role::ClassFile: return ".rcl";
    case Role::RefSystem: return ".ref";
    case Role::Other: return "";
  }
  return "";
}

const char* roleWord(Role role) {
  switch (role) {
    case Role::Raster: return "raster";
    case Role::Vector: return "vector";
    case Role::Values: return "values file";
    case Role::Group: return "raster group";
    case Role::ClassFile: return "class file";
    case Role::RefSystem: return "reference system";
    case Role::Other: return "file";
  }
  return "file";
}

std::string withExtension(const std::string& name, Role role) {
  std::string ext = defaultExtension(role);
  if (ext.empty()) return name;
  if (name.size() >= ext.size() && base::equalsNoCase(std::string_view(name).substr(name.size() - ext.size()), ext))
    return name;
  return name + ext;
}

std::string trimmed(std::string_view s) {
  std::size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b, e - b + 1));
}

// "3", "3 or 4", "3, 4 or 7".
std::string countList(std::initializer_list<int> counts) {
  std::string out;
  std::size_t i = 0;
  for (int c : counts) {
    if (i > 0) out += (i + 1 == counts.size()) ? " or " : ", ";
    out += std::to_string(c);
    ++i;
  }
  return out;
}

// The problem part of a FormatError ("'<file>': <problem>" -> "<problem>").
std::string problemOf(const std::string& what, const std::string& file) {
  std::string prefix = "'" + file + "': ";
  if (what.starts_with(prefix)) return what.substr(prefix.size());
  return what;
}

bool existsAnyCase(const fs::path& p) {
  try {
    return base::resolveExisting(p.string()).has_value();
  } catch (const std::exception&) {
    return true;  // two spellings exist: something is there
  }
}

}  // namespace

ModuleContext::ModuleContext(std::string module, std::vector<std::string> params, std::string title)
    : module_(std::move(module)), params_(std::move(params)), title_(std::move(title)) {
  for (auto& p : params_) p = trimmed(p);
}

const std::string& ModuleContext::param(int n) const {
  if (n < 1 || std::size_t(n) > params_.size())
    throw ModuleError(module_ + ": parameter " + std::to_string(n) + " missing (" + std::to_string(params_.size()) +
                      " parameters given)");
  return params_[std::size_t(n - 1)];
}

void ModuleContext::expectCount(std::initializer_list<int> counts) const {
  for (int c : counts)
    if (std::size_t(c) == params_.size()) return;
  fail(std::to_string(params_.size()) + " parameters, expected " + countList(counts));
}

double ModuleContext::number(int n, std::string_view role) const {
  const std::string& text = param(n);
  auto v = base::parseNumber(text);
  if (!v) {
    if (text.find(',') != std::string::npos) fail(n, role, "not a number (the decimal point is '.')");
    fail(n, role, "not a number");
  }
  return *v;
}

long long ModuleContext::whole(int n, std::string_view role) const {
  const std::string& text = param(n);
  auto v = base::parseWhole(text);
  if (!v) {
    if (base::parseNumber(text)) fail(n, role, "not a whole number");
    if (text.find(',') != std::string::npos) fail(n, role, "not a number (the decimal point is '.')");
    fail(n, role, "not a number");
  }
  return *v;
}

std::string ModuleContext::flag(int n, std::string_view role, std::initializer_list<std::string_view> allowed) const {
  const std::string& text = param(n);
  std::string list;
  for (std::string_view a : allowed) {
    if (base::equalsNoCase(text, a)) {
      std::string up(text);
      for (char& c : up)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
      return up;
    }
    list += list.empty() ? "" : ", ";
    list += a;
  }
  fail(n, role, "expected one of " + list);
}

std::vector<fs::path> ModuleContext::searchFolders() const {
  const Settings& s = Engine::instance().settings();
  std::vector<fs::path> out;
  out.emplace_back(s.workingFolder);
  for (const auto& r : s.resourceFolders) out.emplace_back(r);
  return out;
}

fs::path ModuleContext::input(int n, Role role) const {
  const std::string& given = param(n);
  if (given.empty()) fail(n, roleWord(role), "no file named");
  std::string name = withExtension(base::normalizeSeparators(given), role);
  const Settings& s = Engine::instance().settings();
  std::vector<fs::path> folders;
  fs::path p(name);
  if (name.find('/') != std::string::npos) {
    // A name with a folder is looked for there only (a relative folder is under the working folder).
    folders.push_back(p.is_absolute() ? fs::path() : fs::path(s.workingFolder));
  } else {
    if (role == Role::RefSystem) folders.emplace_back(s.georefFolder);
    folders.emplace_back(s.workingFolder);
    for (const auto& r : s.resourceFolders) folders.emplace_back(r);
  }
  std::string searched;
  for (const auto& folder : folders) {
    fs::path candidate = folder.empty() ? p : folder / p;
    if (auto h = held::find(candidate)) return h->rst;
    try {
      if (auto found = base::resolveExisting(candidate.string())) {
        std::error_code ec;
        if (fs::is_directory(*found, ec)) fail(n, roleWord(role), "'" + found->string() + "' is a folder");
        return *found;
      }
    } catch (const ModuleError&) {
      throw;
    } catch (const std::exception& e) {
      fail(n, roleWord(role), e.what());
    }
    searched += searched.empty() ? "" : ", ";
    searched += folder.empty() ? p.parent_path().string() + "/" : folder.string();
  }
  fail(n, roleWord(role), "'" + fs::path(name).filename().string() + "' not found in " + searched);
}

fs::path ModuleContext::output(int n, Role role) const {
  const std::string& given = param(n);
  if (given.empty()) fail(n, "output " + std::string(roleWord(role)), "no file named");
  const std::string normal = base::normalizeSeparators(given);
  // The file part must name a file: "/", "dir/", "dir/." and a bare extension ("/.rst") name none.
  {
    const std::string filePart = normal.substr(normal.find_last_of('/') + 1);
    const std::string ext = defaultExtension(role);
    const bool bareExtension = !ext.empty() && base::equalsNoCase(filePart, ext);
    if (filePart.empty() || filePart == "." || filePart == ".." || bareExtension)
      fail(n, "output " + std::string(roleWord(role)), "no file name after the folder");
  }
  std::string name = withExtension(normal, role);
  const Settings& s = Engine::instance().settings();
  fs::path p(name);
  if (p.is_relative()) p = fs::path(s.workingFolder) / p;
  fs::path folder = p.parent_path();
  std::error_code ec;
  // Folders are found without case like files, but never created.
  if (!fs::is_directory(folder, ec)) {
    std::optional<fs::path> found;
    try {
      found = base::resolveExisting(folder.string());
    } catch (const std::exception& e) {
      fail(n, "output " + std::string(roleWord(role)), e.what());
    }
    if (!found || !fs::is_directory(*found, ec))
      fail(n, "output " + std::string(roleWord(role)), "folder '" + folder.string() + "/' does not exist");
    folder = *found;
    p = folder / p.filename();
  }
  if (::access(folder.c_str(), W_OK) != 0)
    fail(n, "output " + std::string(roleWord(role)), "folder '" + folder.string() + "/' is not writable");
  // A raster held in memory is replaced there: nothing on disk to look at.
  if (held::find(p)) return p;
  // A read-only output (or its documentation) is refused, not silently replaced.
  const std::string role2 = "output " + std::string(roleWord(role));
  std::vector<fs::path> files{p};
  if (role == Role::Raster || role == Role::Vector || role == Role::Values) {
    std::string doc = p.string();
    doc.replace(doc.size() - 2, 2, "dc");
    files.emplace_back(doc);
  }
  for (const fs::path& f : files) {
    std::optional<fs::path> found;
    try {
      found = base::resolveExisting(f.string());
    } catch (const std::exception&) {
    }
    if (found && base::isReadOnlyFile(*found))
      fail(n, role2, "'" + found->string() + "' is read-only; it is not replaced");
  }
  if (!existsAnyCase(p)) newOutputs_.push_back(p);
  return p;
}

namespace {

// "<Module>: parameter <n> (<role>) '<text>': ", the start of a message about one parameter.
std::string parameterLead(const std::string& module, const std::vector<std::string>& params, int n,
                          std::string_view role) {
  std::string text = (n >= 1 && std::size_t(n) <= params.size()) ? params[std::size_t(n - 1)] : std::string();
  return module + ": parameter " + std::to_string(n) + " (" + std::string(role) + ") '" + text + "': ";
}

}  // namespace

void ModuleContext::fail(int n, std::string_view role, std::string_view problem) const {
  throw ModuleError(parameterLead(module_, params_, n, role) + std::string(problem));
}

void ModuleContext::fail(std::string_view problem) const { throw ModuleError(module_ + ": " + std::string(problem)); }

namespace {

// The module's message for an input raster the reader refused: the reader names the file at
// fault, the data file (named already) or its documentation.
ModuleError unreadable(const std::string& module, int n, const fs::path& file, const FormatError& e) {
  std::string what = e.what();
  std::string problem = problemOf(what, file.string());
  if (problem == what) {
    fs::path doc = docPathFor(file);
    problem = problemOf(what, doc.string());
    if (problem != what) problem += " (in '" + doc.filename().string() + "')";
  }
  return ModuleError(module + ": parameter " + std::to_string(n) + " '" + file.string() + "': " + problem);
}

}  // namespace

Raster ModuleContext::readRaster(int n) const {
  fs::path file = input(n, Role::Raster);
  Raster r;
  try {
    r = gis::readRaster(file);
  } catch (const FormatError& e) {
    throw unreadable(module_, n, file, e);
  }
  if (r.doc.dataType == DataType::Rgb24)
    throw ModuleError(module_ + ": parameter " + std::to_string(n) + " '" + file.string() +
                      "': data type rgb24 not supported");
  return r;
}

std::shared_ptr<const Raster> ModuleContext::readRasterShared(int n) const {
  const fs::path file = input(n, Role::Raster);
  if (auto h = held::find(file); h && !h->taken) return std::shared_ptr<const Raster>(h, &h->raster);
  return std::make_shared<const Raster>(readRaster(n));
}

std::unique_ptr<RasterBlocks> ModuleContext::rasterBlocks(int n) const {
  fs::path file = input(n, Role::Raster);
  std::unique_ptr<RasterBlocks> r;
  try {
    r = std::make_unique<RasterBlocks>(file);
  } catch (const FormatError& e) {
    throw unreadable(module_, n, file, e);
  }
  if (r->doc().dataType == DataType::Rgb24)
    throw ModuleError(module_ + ": parameter " + std::to_string(n) + " '" + file.string() +
                      "': data type rgb24 not supported");
  return r;
}

void ModuleContext::requireFrame(const Frame& f) const {
  if (auto problem = frameProblem(f)) fail(*problem);
}

const std::string& ModuleContext::docText(int n, std::string_view role) const {
  const std::string& text = param(n);
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) fail(n, role, "holds a control character (a line break or tab), which would break its documentation line");
  return text;
}

void ModuleContext::requireSameGrid(const Frame& a, int na, const Frame& b, int nb) const {
  if (a.sameGrid(b)) return;
  auto text = [&](int n) {
    return (n >= 1 && std::size_t(n) <= params_.size()) ? params_[std::size_t(n - 1)] : std::string();
  };
  throw ModuleError(module_ + ": parameter " + std::to_string(nb) + " '" + text(nb) + "': grid " + b.describe() +
                    " differs from '" + text(na) + "' " + a.describe());
}

DataType ModuleContext::writeRaster(int n, const Frame& frame, DataType requested, std::span<const float> cells,
                                    const std::string& valueUnits) const {
  std::vector<float> none;
  return writeCells(n, frame, requested, cells, none, valueUnits);
}

DataType ModuleContext::writeRaster(int n, const Frame& frame, DataType requested, std::vector<float>&& cells,
                                    const std::string& valueUnits) const {
  return writeCells(n, frame, requested, {}, cells, valueUnits);
}

DataType ModuleContext::writeCells(int n, const Frame& frame, DataType requested, std::span<const float> cells,
                                   std::vector<float>& owned, const std::string& valueUnits) const {
  fs::path file = output(n, Role::Raster);
  WriteOptions options;
  options.title = title_;
  options.valueUnits = valueUnits.empty() ? std::string("unknown") : valueUnits;
  // A write finished in the background that fails is told as the catch below tells it.
  held::OutputWords words([lead = parameterLead(module_, params_, n, "output raster"),
                           name = file.string()](const std::string& what) { return lead + problemOf(what, name); });
  try {
    if (owned.empty() && !cells.empty()) return gis::writeRaster(file, frame, requested, cells, options);
    return gis::writeRaster(file, frame, requested, std::move(owned), options);
  } catch (const FormatError& e) {
    fail(n, "output raster", problemOf(e.what(), file.string()));
  }
}

}  // namespace gis
