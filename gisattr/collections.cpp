// Vector link files (.vlx) and new databases.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "gisattr/gisattr.hpp"
#include "gisattr/vlx_lines.hpp"
#include "platform/base/files.hpp"
#include "platform/db/database.hpp"

namespace gisattr {
namespace {

namespace fs = std::filesystem;

// Reads the link file; false when it is not there.
bool readLinkFile(const std::string& vlxFile, std::string& vctName, std::string& dbName, std::string& table,
                  std::string& linkField) {
  std::string file = vlxFile, folder, bare, ext = ".vlx";
  if (!PthFNmExt(file, folder, bare, ext)) return false;
  LinkFileValues values = parseLinkFileLines(base::readTextLines(file));
  std::string vct = std::move(values.vector);
  std::string database = std::move(values.database);
  std::string tbl = std::move(values.table);
  std::string link = std::move(values.linkField);

  // The table's documentation lies beside the database, where CreateAdc writes it.
  std::string dbPath = database, dbFolder, dbBare, dbExt = ".mdb";
  if (PthFNmExt(dbPath, dbFolder, dbBare, dbExt)) {
    std::error_code ec;
    auto adc = base::resolveExisting(dbFolder + dbBare + "!" + tbl + ".adc");
    if (!adc || !fs::is_regular_file(*adc, ec)) CreateAdc(dbPath, tbl);
  }

  vctName = std::move(vct);
  dbName = std::move(database);
  table = std::move(tbl);
  linkField = std::move(link);
  return true;
}

}  // namespace

LinkFileValues parseLinkFileLines(const std::vector<std::string>& lines) {
  constexpr std::size_t labelWidth = 14;  // 12 characters of label and ": "
  auto valueOf = [&](std::size_t index) {
    if (index >= lines.size() || lines[index].size() < labelWidth) return std::string();
    return lines[index].substr(labelWidth);
  };
  LinkFileValues v;
  v.vector = valueOf(0);
  if (v.vector.size() >= 4 && base::equalsNoCase(std::string_view(v.vector).substr(v.vector.size() - 4), ".vct"))
    v.vector.resize(v.vector.size() - 4);
  v.database = valueOf(1);
  v.fileType = valueOf(2);
  v.table = valueOf(3);
  v.linkField = valueOf(4);
  v.lineCount = lines.size();
  return v;
}

namespace {

// The link file's place and lines, and the database's name as resolved for the documentation.
struct LinkFileText {
  fs::path target;
  std::vector<std::string> lines;
  std::string database;
};

LinkFileText linkFileText(const std::string& vlxFile, const std::string& vctFile, const std::string& dbFile,
                          const std::string& table, const std::string& linkField, bool resolveLinkFile = true) {
  std::string file = vlxFile, folder, bare, ext = ".vlx";
  if (resolveLinkFile) {
    PthFNmExt(file, folder, bare, ext);  // found or not, the completed name is where it goes
  } else {
    const fs::path p(file);
    bare = p.stem().string();
  }

  std::string vct = vctFile, vctFolder, vctBare, vctExt = ".vct";
  PthFNmExt(vct, vctFolder, vctBare, vctExt);
  std::string database = dbFile, dbFolder, dbBare, dbExt = ".mdb";
  PthFNmExt(database, dbFolder, dbBare, dbExt);

  // Each value is one line of the link file: a line break inside one would add lines that readers
  // take for the values after it.
  for (const std::string& value : {vctBare, dbBare, table, linkField})
    if (value.find_first_of("\r\n") != std::string::npos)
      throw std::runtime_error("the name '" + value + "' holds a line break and cannot be written in the link file '" +
                               file + "'");
  return {fs::path(file),
          {"vector file : " + vctBare, "database    : " + dbBare, "file type   : Access", "table       : " + table,
           "link field  : " + linkField},
          database};
}

}  // namespace

void CreateVlx(const std::string& vlxFile, const std::string& vctFile, const std::string& dbFile,
               const std::string& table, const std::string& linkField) {
  const LinkFileText t = linkFileText(vlxFile, vctFile, dbFile, table, linkField);
  base::removeCaseVariants(t.target);
  base::writeTextLines(t.target, t.lines);
  CreateAdc(t.database, table);
}

void CreateVlxs(const std::vector<std::string>& vlxFiles, const std::vector<std::string>& tables,
                const std::string& vctFile, const std::string& dbFile, const std::string& linkField) {
  if (vlxFiles.size() != tables.size()) throw std::invalid_argument("CreateVlxs: one link file per table expected");
  if (tables.empty()) return;
  // Written together: the link files' folder is read once for their case variants (commitFiles),
  // not once per file. A full name ending in ".vlx" is where its file goes.
  std::vector<std::pair<fs::path, fs::path>> moves;
  std::string database = dbFile;
  try {
    for (std::size_t i = 0; i < tables.size(); ++i) {
      const fs::path given(vlxFiles[i]);
      const bool complete = given.is_absolute() && base::equalsNoCase(given.extension().string(), ".vlx");
      const LinkFileText t = linkFileText(vlxFiles[i], vctFile, dbFile, tables[i], linkField, !complete);
      database = t.database;
      moves.emplace_back(base::writeTemporaryBeside(t.target, base::textLinesBytes(t.lines)), t.target);
    }
    base::commitFiles(moves);
  } catch (...) {
    std::error_code ec;
    for (const auto& m : moves) fs::remove(m.first, ec);
    throw;
  }
  CreateAdcs(database, tables);
}

void ReadVlx(const std::string& vlxFile, std::string& vctName, std::string& dbName, std::string& table,
             std::string& linkField) {
  readLinkFile(vlxFile, vctName, dbName, table, linkField);
}

void CreateAdcVlx(const std::string& vlxFile) {
  std::string vct, database, table, link;
  readLinkFile(vlxFile, vct, database, table, link);
}

void CreateAvlVlx(const std::string& vlxFile, const std::string& valueField, const std::string& outName) {
  std::string vct, database, table, link;
  // Returning quietly would only move the failure to the caller's first read of the missing values file.
  if (!readLinkFile(vlxFile, vct, database, table, link))
    throw std::runtime_error("the vector link file '" + vlxFile + "' was not found");
  CreateAvl(database, table, link, valueField, outName);
}

void CreateMdb(const std::string& dbFile) {
  std::string file = dbFile, folder, bare, ext = ".mdb";
  if (PthFNmExt(file, folder, bare, ext)) return;
  db::create(file);  // a missing folder fails here, naming the file
}

}  // namespace gisattr
