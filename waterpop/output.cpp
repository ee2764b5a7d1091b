#include "waterpop/output.hpp"

#include <filesystem>
#include <stdexcept>

#include "gisattr/gisattr.hpp"
#include "platform/base/files.hpp"
#include "platform/base/run_temporaries.hpp"
#include "platform/db/ddl.hpp"

namespace waterpop {

namespace fs = std::filesystem;

std::string withVlxExtension(const std::string& typed) {
  if (typed.size() >= 4 && typed[typed.size() - 4] == '.') return typed.substr(0, typed.size() - 4) + ".vlx";
  return typed + ".vlx";
}

std::string outputNameProblem(const std::string& typed) {
  for (unsigned char c : typed)
    if (c < 0x20 || c == 0x7f) return "El nombre de salida no debe tener caracteres de control.";
  if (typed.find_first_of("*/\\") != std::string::npos || typed.find("..") != std::string::npos)
    return "El nombre de salida \"" + typed + "\" no debe tener \"*\", \"/\", \"\\\" ni \"..\".";
  return {};
}

void chooseOutput(const std::string& dialogPath, OutputNames& names) {
  names.path = dialogPath;
  const auto cut = dialogPath.find_last_of("/\\");
  names.fileName = cut == std::string::npos ? dialogPath : dialogPath.substr(cut + 1);
  names.folder = cut == std::string::npos ? std::string() : dialogPath.substr(0, cut + 1);
}

std::string outputPath(const std::string& typed, OutputNames& names, const std::string& workingFolder) {
  const std::string name = withVlxExtension(typed);
  if (name != names.fileName) {
    names.folder = workingFolder;
    names.fileName = name;
  }
  if (names.folder.empty()) names.folder = workingFolder;
  if (names.folder.back() != '/' && names.folder.back() != '\\') names.folder += '/';
  names.path = names.folder + names.fileName;
  return names.path;
}

OutputFiles outputFiles(const std::string& vlxPath) {
  OutputFiles f;
  f.vlx = base::normalizeSeparators(vlxPath);
  const auto cut = f.vlx.find_last_of('/');
  f.folder = cut == std::string::npos ? std::string() : f.vlx.substr(0, cut + 1);
  const std::string name = f.vlx.substr(f.folder.size());
  f.base = name.size() >= 4 ? name.substr(0, name.size() - 4) : name;
  f.database = f.folder + f.base + ".mdb";
  return f;
}

std::string existingOutput(const OutputFiles& files) {
  for (const std::string& p : {files.vlx, files.database})
    if (auto found = base::resolveExisting(p)) return found->string();
  return {};
}

std::string sameDatabaseProblem(const std::string& outputDatabase, const std::vector<std::string>& inputs) {
  const auto out = base::resolveExisting(outputDatabase);
  if (!out) return {};
  for (const std::string& in : inputs)
    if (!in.empty() && fs::exists(in) && db::sameFile(*out, in)) return kOutputIsInput;
  return {};
}

OutputBuild::OutputBuild(OutputFiles files) : files_(std::move(files)) {
  // The database is built under a temporary named after the run; those of killed runs go first.
  const fs::path database(files_.database);
  base::removeDeadRunTemporaries(database.has_parent_path() ? database.parent_path() : fs::path("."), "waterpop");
  build_ = base::runTemporaryBeside(database, "waterpop").string();
}

OutputBuild::~OutputBuild() {
  db_.reset();
  if (!committed_) {
    std::error_code ec;
    fs::remove(build_, ec);
  }
}

db::Database& OutputBuild::database() {
  if (!db_) db_ = std::make_unique<db::Database>(db::open(build_));
  return *db_;
}

void OutputBuild::closeDatabase() { db_.reset(); }

void OutputBuild::dropWithPrefix(const std::string& prefix) {
  db::Database& d = database();
  for (const std::string& t : d.tablesWithPrefix(prefix)) db::dropTable(d, t);
}

void OutputBuild::commit(const std::string& vectorFile, const std::string& table, const std::string& linkField) {
  db_.reset();
  // The database of another spelling is the one the GIS would have replaced.
  base::removeCaseVariants(files_.database);
  base::replaceFile(build_, files_.database);
  committed_ = true;
  gisattr::CreateVlx(files_.vlx, vectorFile, files_.database, table, linkField);
}

}  // namespace waterpop
