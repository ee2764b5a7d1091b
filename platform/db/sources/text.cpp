// Delimited text files, read as the Jet text driver read them: a Schema.ini beside the file with a
// section for it decides delimiter, header, character set, decimal symbol and column names and
// types; without one the delimiter is "," (";" or tab when the first line has no "," but one of
// them: files saved by a spreadsheet under a Spanish locale) and column types are guessed from
// all rows.
#include <iconv.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <map>

#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/db/sources/sources.hpp"

namespace db::sources {

namespace {

std::string trim(std::string_view s) {
  std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  std::size_t e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

std::string lower(std::string_view s) { return base::lowerCase(s); }

// Bytes in the given code set to UTF-8 through iconv.
std::string convert(std::string_view bytes, const char* from, const fs::path& file) {
  iconv_t cd = iconv_open("UTF-8", from);
  if (cd == reinterpret_cast<iconv_t>(-1))
    throw Error(SQLITE_MISUSE, "Juego de caracteres no disponible (" + std::string(from) + ") para " + file.string());
  std::string out(bytes.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char* o = out.data();
  std::size_t outLeft = out.size();
  std::size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  if (rc == std::size_t(-1))
    throw Error(SQLITE_MISUSE, "El archivo " + file.string() + " no está en el juego de caracteres " + from + ".");
  out.resize(out.size() - outLeft);
  return out;
}

struct ColSpec {
  std::string name;
  std::string type;  // declared type
};

struct Schema {
  bool found = false;
  char delimiter = ',';
  bool header = true;
  std::string charset;  // iconv name, "" = guess
  char decimal = '.';
  bool quoting = true;
  char quote = '"';
  std::map<int, ColSpec> cols;
};

std::string schemaType(std::string word, int width) {
  word = lower(word);
  if (word == "bit") return "BIT";
  if (word == "byte") return "TINYINT";
  if (word == "short") return "SMALLINT";
  if (word == "long" || word == "integer") return "INTEGER";
  if (word == "currency") return "CURRENCY";
  if (word == "single") return "REAL";
  if (word == "double" || word == "float") return "DOUBLE";
  if (word == "datetime" || word == "date") return "DATETIME";
  if (word == "text" || word == "char")
    return "TEXT(" + std::to_string(width > 0 ? width : 255) + ") COLLATE NOCASE";
  if (word == "memo" || word == "longchar") return "LONGTEXT COLLATE NOCASE";
  return {};
}

const char* codePage(const std::string& value) {
  std::string v = lower(value);
  if (v == "ansi" || v == "1252") return "CP1252";
  if (v == "oem" || v == "850") return "CP850";
  if (v == "unicode" || v == "1200") return "UTF-16LE";
  if (v == "65001") return "UTF-8";
  if (v == "437") return "CP437";
  if (v == "28591") return "ISO-8859-1";
  return nullptr;
}

Schema readSchema(const fs::path& file) {
  Schema s;
  std::optional<fs::path> ini = base::resolveExisting((file.parent_path() / "Schema.ini").string());
  if (!ini) return s;
  std::vector<std::string> lines = base::readTextLines(*ini);
  bool inSection = false;
  for (const std::string& raw : lines) {
    std::string line = trim(raw);
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[') {
      std::size_t close = line.find(']');
      std::string name = line.substr(1, close == std::string::npos ? std::string::npos : close - 1);
      inSection = base::equalsNoCase(trim(name), file.filename().string());
      if (inSection) s.found = true;
      continue;
    }
    if (!inSection) continue;
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    std::string key = lower(trim(line.substr(0, eq)));
    std::string value = trim(line.substr(eq + 1));
    if (key == "format") {
      std::string v = lower(value);
      if (v == "csvdelimited") {
        s.delimiter = ',';
      } else if (v == "tabdelimited") {
        s.delimiter = '\t';
      } else if (v.rfind("delimited(", 0) == 0 && v.size() >= 12 && v.back() == ')') {
        s.delimiter = value[10];
      } else if (v == "fixedlength") {
        throw Error(SQLITE_MISUSE, "El archivo " + file.string() +
                                       " está descrito como de ancho fijo en Schema.ini: no se lee.");
      }
    } else if (key == "colnameheader") {
      s.header = lower(value) != "false";
    } else if (key == "characterset") {
      const char* cp = codePage(value);
      if (!cp) throw Error(SQLITE_MISUSE, "Juego de caracteres desconocido en Schema.ini: " + value);
      s.charset = cp;
    } else if (key == "decimalsymbol") {
      if (!value.empty()) s.decimal = value[0];
    } else if (key == "textdelimiter") {
      if (lower(value) == "none")
        s.quoting = false;
      else if (!value.empty())
        s.quote = value[0];
    } else if (key.size() > 3 && key.rfind("col", 0) == 0 &&
               std::all_of(key.begin() + 3, key.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      // The number sets how many columns the table gets: no more than a table can hold (SQLite's
      // 2,000), so a wrong or hostile Schema.ini cannot make the reader allocate without end.
      const std::string digits = key.substr(3);
      if (digits.size() > 4 || std::stoi(digits) > 2000)
        throw Error(SQLITE_MISUSE, "Número de columna fuera de rango en Schema.ini (" + key + "=" + value +
                                       "): una tabla tiene como mucho 2000 campos.");
      int n = std::stoi(digits);
      std::string name, rest;
      if (!value.empty() && value[0] == '"') {
        std::size_t end = value.find('"', 1);
        name = value.substr(1, end == std::string::npos ? std::string::npos : end - 1);
        rest = end == std::string::npos ? "" : trim(value.substr(end + 1));
      } else {
        std::size_t sp = value.find(' ');
        name = value.substr(0, sp);
        rest = sp == std::string::npos ? "" : trim(value.substr(sp + 1));
      }
      std::string word = rest.substr(0, rest.find(' '));
      int width = 0;
      std::size_t w = lower(rest).find("width");
      if (w != std::string::npos) width = std::atoi(rest.c_str() + w + 5);
      std::string type = word.empty() ? std::string() : schemaType(word, width);
      if (!word.empty() && type.empty())
        throw Error(SQLITE_MISUSE, "Tipo desconocido en Schema.ini (" + key + "=" + value + ")");
      s.cols[n] = ColSpec{name, type};
    }
  }
  return s;
}

// Splits the text into records of fields; quoted fields may hold the delimiter, doubled quotes
// and line ends.
std::vector<std::vector<std::optional<std::string>>> splitRecords(const std::string& text, char delim,
                                                                  bool quoting, char quote) {
  std::vector<std::vector<std::optional<std::string>>> records;
  std::vector<std::optional<std::string>> rec;
  std::string field;
  bool quoted = false, wasQuoted = false, any = false;
  auto endField = [&] {
    std::string v = wasQuoted ? field : trim(field);
    rec.push_back(v.empty() && !wasQuoted ? std::nullopt : std::optional<std::string>(v));
    field.clear();
    wasQuoted = false;
  };
  auto endRecord = [&] {
    endField();
    bool blank = rec.size() == 1 && !rec[0];
    if (!blank) records.push_back(std::move(rec));
    rec.clear();
    any = false;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c == quote) {
        if (i + 1 < text.size() && text[i + 1] == quote) {
          field += quote;
          ++i;
        } else {
          quoted = false;
        }
      } else {
        field += c;
      }
      continue;
    }
    if (quoting && c == quote && trim(field).empty()) {
      field.clear();
      quoted = wasQuoted = true;
      any = true;
    } else if (c == delim) {
      endField();
      any = true;
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      endRecord();
    } else {
      field += c;
      any = true;
    }
  }
  if (any || !field.empty()) endRecord();
  return records;
}

bool isIntegerText(const std::string& s) {
  std::size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
  if (i >= s.size()) return false;
  for (std::size_t k = i; k < s.size(); ++k)
    if (s[k] < '0' || s[k] > '9') return false;
  if (s.size() - i > 10) return false;
  long long v = std::stoll(s);
  return v >= INT_MIN && v <= INT_MAX;
}

}  // namespace

Database openText(const fs::path& file, const std::string& table) {
  Schema schema = readSchema(file);
  std::string bytes = base::readFileBytes(file);
  std::string text;
  if (!schema.charset.empty()) {
    text = convert(bytes, schema.charset.c_str(), file);
  } else {
    text = base::toUtf8(bytes);  // valid UTF-8 as it is, else Windows-1252
  }
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);

  char delim = schema.delimiter;
  char decimal = schema.decimal;
  if (!schema.found) {
    std::string first = text.substr(0, text.find_first_of("\r\n"));
    if (first.find(',') == std::string::npos) {
      if (first.find(';') != std::string::npos) {
        delim = ';';
        decimal = ',';
      } else if (first.find('\t') != std::string::npos) {
        delim = '\t';
      }
    }
  }
  auto records = splitRecords(text, delim, schema.quoting, schema.quote);

  std::size_t ncols = 0;
  std::vector<std::string> raw;
  std::size_t firstData = 0;
  if (schema.header && !records.empty()) {
    for (const auto& f : records[0]) raw.push_back(f.value_or(""));
    firstData = 1;
  }
  ncols = raw.size();
  if (!schema.cols.empty()) ncols = std::max<std::size_t>(ncols, std::size_t(schema.cols.rbegin()->first));
  if (!schema.header)
    for (std::size_t r = 0; r < records.size(); ++r) ncols = std::max(ncols, records[r].size());
  raw.resize(ncols);
  std::vector<std::string> fixedTypes(ncols);
  for (const auto& [n, spec] : schema.cols) {
    if (n < 1 || std::size_t(n) > ncols) continue;
    if (!spec.name.empty()) raw[std::size_t(n - 1)] = spec.name;
    fixedTypes[std::size_t(n - 1)] = spec.type;
  }
  std::vector<std::string> names = columnNames(raw);

  auto asNumber = [&](const std::string& s) -> std::optional<double> {
    if (decimal == '.') return base::parseNumber(s);
    std::string t = s;
    if (t.find('.') != std::string::npos) return std::nullopt;
    std::replace(t.begin(), t.end(), decimal, '.');
    return base::parseNumber(t);
  };

  // Types: stated in Schema.ini, else guessed from every row.
  std::vector<std::string> types(ncols);
  for (std::size_t c = 0; c < ncols; ++c) {
    if (!fixedTypes[c].empty()) {
      types[c] = fixedTypes[c];
      continue;
    }
    bool allInt = true, allNum = true, any = false;
    std::size_t longest = 0;
    for (std::size_t r = firstData; r < records.size(); ++r) {
      if (c >= records[r].size() || !records[r][c]) continue;
      const std::string& v = *records[r][c];
      any = true;
      longest = std::max(longest, v.size());
      if (!isIntegerText(v)) allInt = false;
      if (!asNumber(v)) allNum = allInt = false;
    }
    types[c] = !any ? "TEXT(255) COLLATE NOCASE"
               : allInt ? "INTEGER"
               : allNum ? "DOUBLE"
                        : textColumnType(longest);
  }

  Database image = Database::openImage(file.string());
  TableLoader load(image, table, names, types);
  std::vector<Value> row(ncols);
  for (std::size_t r = firstData; r < records.size(); ++r) {
    for (std::size_t c = 0; c < ncols; ++c) {
      if (c >= records[r].size() || !records[r][c]) {
        row[c] = Value();
        continue;
      }
      const std::string& v = *records[r][c];
      std::string word = typeWord(types[c]);
      if (word == "integer" || types[c] == "TINYINT") {
        auto d = asNumber(v);
        row[c] = d ? Value(static_cast<long long>(jetRound(*d, 0))) : Value();
      } else if (word == "real" || types[c] == "CURRENCY") {
        auto d = asNumber(v);
        row[c] = d ? Value(*d) : Value();
      } else if (types[c] == "BIT") {
        std::string l = lower(v);
        row[c] = Value(l == "true" || l == "-1" || l == "1" || l == "yes" ? -1 : 0);
      } else {
        row[c] = Value(v);
      }
    }
    load.add(row);
  }
  load.finish();
  image.seal();
  return image;
}

}  // namespace db::sources
