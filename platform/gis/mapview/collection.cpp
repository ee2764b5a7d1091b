#include "platform/gis/mapview/collection.hpp"

#include <algorithm>
#include <set>

#include "platform/base/files.hpp"
#include "platform/db/database.hpp"
#include "platform/gis/errors.hpp"

namespace gis {

namespace {

std::string valueAfterLabel(const std::string& line) { return line.size() <= 14 ? std::string() : line.substr(14); }

std::optional<fs::path> findIn(const std::vector<fs::path>& folders, const std::vector<std::string>& names) {
  for (const fs::path& folder : folders)
    for (const std::string& n : names) {
      if (folder.empty() || n.empty()) continue;
      try {
        if (auto found = base::resolveExisting((folder / n).string()); found && fs::is_regular_file(*found))
          return found;
      } catch (const std::exception&) {
        // An ambiguous spelling in one folder does not hide the file from the next.
      }
    }
  return std::nullopt;
}

}  // namespace

VlxInfo readVlx(const fs::path& vlx) {
  std::vector<std::string> lines;
  try {
    lines = base::readTextLines(vlx);
  } catch (const std::exception& e) {
    throw FormatError(e.what());
  }
  if (lines.size() < 5)
    throw FormatError("vector link file '" + vlx.string() + "' has " + std::to_string(lines.size()) +
                      " lines; it needs 5");
  VlxInfo info;
  info.vector = valueAfterLabel(lines[0]);
  info.database = valueAfterLabel(lines[1]);
  info.fileType = valueAfterLabel(lines[2]);
  info.table = valueAfterLabel(lines[3]);
  info.linkField = valueAfterLabel(lines[4]);
  // Some writers put the extension on the vector's line.
  if (info.vector.size() > 4 && base::equalsNoCase(info.vector.substr(info.vector.size() - 4), ".vct"))
    info.vector.resize(info.vector.size() - 4);
  return info;
}

CollectionFiles resolveCollection(const fs::path& vlx, const std::vector<fs::path>& folders) {
  CollectionFiles out;
  out.info = readVlx(vlx);
  std::vector<fs::path> search = folders;
  search.push_back(vlx.parent_path());
  auto trimmed = [](std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return base::normalizeSeparators(s);
  };
  const std::string vectorName = trimmed(out.info.vector), dbName = trimmed(out.info.database);
  if (vectorName.empty()) throw FormatError("vector link file '" + vlx.string() + "' names no vector");
  if (dbName.empty()) throw FormatError("vector link file '" + vlx.string() + "' names no database");
  auto vector = findIn(search, {vectorName + ".vct"});
  if (!vector) throw FormatError("vector link file '" + vlx.string() + "': vector '" + vectorName + ".vct' not found");
  auto database = findIn(search, {dbName + ".mdb", dbName});
  if (!database)
    throw FormatError("vector link file '" + vlx.string() + "': database '" + dbName + ".mdb' not found");
  out.vector = *vector;
  out.database = *database;
  return out;
}

FieldColumn readFieldColumn(const fs::path& database, const std::string& table, const std::string& linkField,
                            const std::string& column) {
  FieldColumn out;
  try {
    db::Database d = db::open(database, db::Access::ReadOnly);
    auto storedTable = d.findTable(table);
    if (!storedTable) throw FormatError("database '" + database.string() + "' has no table '" + table + "'");
    auto storedLink = d.findColumn(*storedTable, linkField);
    if (!storedLink)
      throw FormatError("table '" + *storedTable + "' of '" + database.string() + "' has no link field '" +
                        linkField + "'");
    auto storedColumn = d.findColumn(*storedTable, column);
    if (!storedColumn)
      throw FormatError("table '" + *storedTable + "' of '" + database.string() + "' has no field '" + column + "'");
    out.column = *storedColumn;
    db::Cursor rows = d.query("SELECT " + db::quoteId(*storedLink) + ", " + db::quoteId(*storedColumn) + " FROM " +
                              db::quoteId(*storedTable));
    std::vector<std::pair<double, db::Value>> raw;
    while (rows.next()) {
      db::Value id = rows.value(0), v = rows.value(1);
      std::optional<double> key = id.number();
      if (!key && id.isText()) {
        try {
          std::size_t used = 0;
          double k = std::stod(id.text(), &used);
          if (used == id.text().size()) key = k;
        } catch (const std::exception&) {
        }
      }
      if (!key || v.isNull()) continue;
      if (!v.isNumber()) out.numeric = false;
      raw.emplace_back(*key, std::move(v));
    }
    if (out.numeric) {
      for (auto& [id, v] : raw) out.byId[id] = *v.number();
    } else {
      std::set<std::string> names;
      for (auto& [id, v] : raw) names.insert(v.toText());
      out.categories.assign(names.begin(), names.end());
      for (auto& [id, v] : raw) {
        auto it = std::lower_bound(out.categories.begin(), out.categories.end(), v.toText());
        out.byId[id] = double(it - out.categories.begin());
      }
    }
  } catch (const db::Error& e) {
    throw FormatError("database '" + database.string() + "': " + e.what());
  }
  return out;
}

}  // namespace gis
