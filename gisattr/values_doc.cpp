// Values documentation (.adc) of a table's columns, and values files (.avl) of one column.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "gisattr/gisattr.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/db/database.hpp"
#include "platform/gis/engine.hpp"

namespace gisattr {
namespace {

namespace fs = std::filesystem;

// A name or title as the text of one documentation line: a column name may hold line breaks or
// other control characters (a quoted CSV header copied into a database), which would otherwise
// start lines of their own in the file; they are written as blanks.
std::string oneLine(std::string text) {
  for (char& ch : text)
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) ch = ' ';
  return text;
}

// "field " + the number left-aligned in three characters + "   : ", so the value starts at column 15.
std::string fieldLabel(std::size_t number) {
  std::string n = std::to_string(number);
  if (n.size() < 3) n.resize(3, ' ');
  return "field " + n + "   : ";
}

// Minimum and maximum of a numeric column as text, "na" when it holds no number. Only numbers take
// part: a stray text in a numeric column (possible in SQLite, never in the tables the suite makes)
// must not become the maximum.
std::pair<std::string, std::string> columnRange(const db::Database& database, const std::string& table,
                                                const std::string& column) {
  const std::string c = db::quoteId(column);
  db::Cursor cur = database.query("SELECT min(" + c + ") AS mnV, max(" + c + ") AS mxV FROM " +
                                  db::quoteId(table) + " WHERE typeof(" + c + ") IN ('integer','real')");
  if (!cur.next()) return {"na", "na"};
  db::Value mn = cur.value(0), mx = cur.value(1);
  return {mn.isNull() ? "na" : mn.toText(), mx.isNull() ? "na" : mx.toText()};
}

bool isNumericWord(const std::string& typeWord) { return typeWord == "integer" || typeWord == "real"; }

// columnRange of every numeric column of a table ({"na", "na"} for the others), read in one pass:
// thousands of tables would otherwise be read once per column. Numbers sort before texts and
// blobs, so a column whose plain maximum is a number (or empty) holds nothing else and its plain
// minimum and maximum are its range; a column with a stray text is read on its own.
std::vector<std::pair<std::string, std::string>> columnRanges(const db::Database& database, const std::string& table,
                                                              const std::vector<db::ColumnInfo>& columns) {
  std::vector<std::pair<std::string, std::string>> out(columns.size(), {"na", "na"});
  std::vector<std::size_t> numeric;
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (isNumericWord(columns[i].typeWord)) numeric.push_back(i);
  const std::size_t kPerQuery = 400;  // two results a column, well under SQLite's limit
  for (std::size_t first = 0; first < numeric.size(); first += kPerQuery) {
    const std::size_t last = std::min(numeric.size(), first + kPerQuery);
    std::string select;
    for (std::size_t k = first; k < last; ++k) {
      const std::string c = db::quoteId(columns[numeric[k]].name);
      select += (select.empty() ? "" : ", ") + ("min(" + c + "), max(" + c + ")");
    }
    db::Cursor cur = database.query("SELECT " + select + " FROM " + db::quoteId(table));
    if (!cur.next()) continue;
    for (std::size_t k = first; k < last; ++k) {
      const db::Value mn = cur.value(int(2 * (k - first))), mx = cur.value(int(2 * (k - first) + 1));
      if (mx.isNull())
        continue;
      else if (mx.isNumber())
        out[numeric[k]] = {mn.toText(), mx.toText()};
      else
        out[numeric[k]] = columnRange(database, table, columns[numeric[k]].name);
    }
  }
  return out;
}

void appendFieldLines(std::vector<std::string>& lines, std::size_t number, const std::string& name,
                      const std::string& typeWord, const std::string& mn, const std::string& mx) {
  lines.push_back(fieldLabel(number) + oneLine(name));
  lines.push_back("data type   : " + typeWord);
  lines.push_back("format      : 0");
  lines.push_back("min. value  : " + mn);
  lines.push_back("max. value  : " + mx);
  lines.push_back("display min : " + mn);
  lines.push_back("display max : " + mx);
  lines.push_back("value units : value");
  lines.push_back("value error : unknown");
  lines.push_back("flag value  : none");
  lines.push_back("flag def'n  : na");
  lines.push_back("legend cats : 0");
}

void appendFieldBlock(std::vector<std::string>& lines, std::size_t number, const std::string& name,
                      const std::string& typeWord, const db::Database& database, const std::string& table,
                      const std::string& storedColumn) {
  std::string mn = "na", mx = "na";
  if (isNumericWord(typeWord)) std::tie(mn, mx) = columnRange(database, table, storedColumn);
  appendFieldLines(lines, number, name, typeWord, mn, mx);
}

std::vector<std::string> headerLines(const std::string& title, const std::string& fileType,
                                     std::int64_t records, std::size_t fields) {
  return {"file format : IDRISI Values A.1", "file title  : " + oneLine(title), "file type   : " + fileType,
          "records     : " + std::to_string(records), "fields      : " + std::to_string(fields)};
}

// Writes the lines where an output of that name belongs: another spelling of the same name is
// replaced, as the GIS on Windows would have overwritten it.
void writeOutputLines(const fs::path& file, const std::vector<std::string>& lines) {
  base::removeCaseVariants(file);
  base::writeTextLines(file, lines);
}

// One value of a values-file line. Whole-number columns give integers, floating columns four
// decimals after ".", text columns their text between double quotes; an empty value stays empty.
void appendValue(std::string& out, const db::Value& v, const std::string& typeWord) {
  if (v.isNull() || v.isBlob()) return;
  if (v.isText()) {
    out += '"';
    for (char ch : v.text()) {
      if (ch == '"') out += '"';
      out += ch;
    }
    out += '"';
    return;
  }
  if (typeWord == "string") {
    out += '"' + v.toText() + '"';
    return;
  }
  if (v.isInteger() && typeWord != "real") {
    out += std::to_string(v.integer());
    return;
  }
  const double x = *v.number();
  if (typeWord == "integer" && std::isfinite(x) && x == std::trunc(x) && std::fabs(x) < 9.0e15) {
    out += std::to_string(static_cast<long long>(x));
    return;
  }
  out += base::formatFixed(x, 4);
}

// Streams the values file into a temporary name beside it and renames it at the end, so a failed
// read leaves the previous file (or none), never half of one.
void writeValuesFile(const fs::path& avl, const db::Database& database, const std::string& table,
                     const db::ColumnInfo& id, const db::ColumnInfo& value) {
  db::Cursor cur = database.query("SELECT " + db::quoteId(id.name) + ", " + db::quoteId(value.name) +
                                  " FROM " + db::quoteId(table) + " ORDER BY " + database.rowKey(table));
  const fs::path tmp = base::temporaryBeside(avl);
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write '" + avl.string() + "': the folder is missing or not writable");
  bool ok = true;
  try {
    std::string buffer;
    buffer.reserve(1 << 16);
    while (cur.next()) {
      appendValue(buffer, cur.value(0), id.typeWord);
      buffer += ' ';
      appendValue(buffer, cur.value(1), value.typeWord);
      buffer += "\r\n";
      if (buffer.size() >= (1 << 16) - 256) {
        ok = ok && std::fwrite(buffer.data(), 1, buffer.size(), f) == buffer.size();
        buffer.clear();
      }
    }
    ok = ok && (buffer.empty() || std::fwrite(buffer.data(), 1, buffer.size(), f) == buffer.size());
  } catch (...) {
    std::fclose(f);
    std::error_code ec;
    fs::remove(tmp, ec);
    throw;
  }
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) {
    std::error_code ec;
    fs::remove(tmp, ec);
    throw std::runtime_error("cannot write '" + avl.string() + "' (disk full?)");
  }
  base::removeCaseVariants(avl);
  try {
    base::replaceFile(tmp, avl);
  } catch (...) {
    std::error_code ec;
    fs::remove(tmp, ec);
    throw;
  }
}

// Table and field names become parts of file names here; a separator would place the file in
// another folder, so such a name is refused before anything is written.
void requireFileNamePart(const std::string& text, const char* what) {
  for (char ch : text)
    if (ch == '/' || ch == '\\' || static_cast<unsigned char>(ch) < 0x20)
      throw std::runtime_error(std::string("the ") + what + " '" + text +
                               "' cannot be part of a file name (it holds \"/\", \"\\\" or a control character)");
}

db::ColumnInfo requireColumn(const db::Database& database, const std::string& table, const std::string& field,
                             const std::string& dbFile) {
  std::optional<std::string> stored = database.findColumn(table, field);
  if (stored)
    for (const db::ColumnInfo& c : database.columns(table))
      if (c.name == *stored) return c;
  throw std::runtime_error("the table '" + table + "' of the database '" + dbFile + "' has no field '" + field + "'");
}

std::vector<std::string> documentTable(db::Database& database, const std::string& file, const std::string& table,
                                       const std::string& storedName) {
  requireFileNamePart(table, "table name");

  const std::vector<db::ColumnInfo> columns = database.columns(storedName);
  std::vector<std::string> lines = headerLines("Database: " + file + "; Table: " + table, "Access",
                                               database.rowCount(storedName), columns.size());
  lines.reserve(5 + 12 * columns.size());
  const std::vector<std::pair<std::string, std::string>> ranges = columnRanges(database, storedName, columns);
  for (std::size_t i = 0; i < columns.size(); ++i)
    appendFieldLines(lines, i, columns[i].name, columns[i].typeWord, ranges[i].first, ranges[i].second);
  return lines;
}

}  // namespace

void CreateAdc(const std::string& dbFile, const std::string& table) { CreateAdcs(dbFile, {table}); }

void CreateAdcs(const std::string& dbFile, const std::vector<std::string>& tables) {
  std::string file = dbFile, folder, bare, ext = ".mdb";
  if (!PthFNmExt(file, folder, bare, ext)) return;  // a collection documented before its database exists

  db::Database database = db::open(file, db::Access::ReadOnly);
  // The stored names by their folded form, the first in the database's order of names winning as
  // findTable's does.
  std::unordered_map<std::string, std::string> storedNames;
  for (const std::string& t : database.tables()) storedNames.emplace(db::foldCase(t), t);
  // Written together: the folder is read once for the files' case variants (commitFiles).
  std::vector<std::pair<fs::path, fs::path>> moves;
  try {
    for (const std::string& table : tables) {
      auto found = storedNames.find(db::foldCase(table));
      if (found == storedNames.end()) continue;
      const std::vector<std::string> lines = documentTable(database, file, table, found->second);
      const fs::path target(folder + bare + "!" + table + ".adc");
      moves.emplace_back(base::writeTemporaryBeside(target, base::textLinesBytes(lines)), target);
    }
    base::commitFiles(moves);
  } catch (...) {
    std::error_code ec;
    for (const auto& m : moves) fs::remove(m.first, ec);
    throw;
  }
}

void CreateAvl(const std::string& dbFile, const std::string& table, const std::string& idField,
               const std::string& valueField, const std::string& outName) {
  const std::string out = outName == "~$~" ? outName + valueField : outName;
  requireFileNamePart(out, "output name");

  std::string file = dbFile, folder, bare, ext = ".mdb";
  // Returning quietly here would only move the failure to the caller's first read of the missing file.
  if (!PthFNmExt(file, folder, bare, ext))
    throw std::runtime_error("the database '" + dbFile + "' was not found (looked for '" + file + "')");

  db::Database database = db::open(file, db::Access::ReadOnly);
  std::optional<std::string> stored = database.findTable(table);
  if (!stored) throw std::runtime_error("the database '" + file + "' has no table '" + table + "'");
  const db::ColumnInfo id = requireColumn(database, *stored, idField, file);
  const db::ColumnInfo value = requireColumn(database, *stored, valueField, file);

  std::string work = base::normalizeSeparators(gis::Engine::instance().GetWorkingFolder());
  if (!work.empty() && work.back() != '/') work += '/';

  std::vector<std::string> lines = headerLines(
      "Database: " + file + "; Table: " + table + "; Field: " + valueField, "ascii", database.rowCount(*stored), 2);
  appendFieldBlock(lines, 0, idField, id.typeWord, database, *stored, id.name);
  appendFieldBlock(lines, 1, valueField, value.typeWord, database, *stored, value.name);

  // The values first: a failure then leaves no documentation describing a file that was not written.
  writeValuesFile(fs::path(work + out + ".avl"), database, *stored, id, value);
  writeOutputLines(fs::path(work + out + ".adc"), lines);
}

}  // namespace gisattr
