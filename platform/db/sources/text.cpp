// Delimited text files, read as the Jet text driver read them: a Schema.ini beside the file with a
// section for it decides delimiter, header, character set, decimal symbol and column names and
// types; without one the delimiter is "," (";" or tab when the first line has no "," but one of
// them: files saved by a spreadsheet under a Spanish locale) and column types are guessed from
// all rows. A program that knows the layout of its table gives the separator and reads every field
// as written (TextLayout).
#include <iconv.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <map>

#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/base/utf8.hpp"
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

// Bytes in the given code set to UTF-8 through iconv. Text that is all ASCII is the same in every
// code set read here but UTF-16, and is kept as it is.
std::string convert(std::string&& bytes, const char* from, const fs::path& file) {
  const bool asciiCompatible = std::string_view(from) != "UTF-16LE";
  if (asciiCompatible &&
      std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return std::move(bytes);
  iconv_t cd = iconv_open("UTF-8", from);
  if (cd == reinterpret_cast<iconv_t>(-1))
    throw Error(SQLITE_MISUSE, "Juego de caracteres no disponible (" + std::string(from) + ") para " + file.string());
  std::string out;
  out.resize(bytes.size() + bytes.size() / 2 + 16);
  char* in = bytes.data();
  std::size_t inLeft = bytes.size();
  std::size_t used = 0;
  while (true) {
    char* o = out.data() + used;
    std::size_t outLeft = out.size() - used;
    std::size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
    used = out.size() - outLeft;
    if (rc != std::size_t(-1)) break;
    if (errno != E2BIG) {
      iconv_close(cd);
      throw Error(SQLITE_MISUSE, "El archivo " + file.string() + " no está en el juego de caracteres " + from + ".");
    }
    out.resize(out.size() + inLeft * 2 + 64);
  }
  iconv_close(cd);
  out.resize(used);
  return out;
}

bool validUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    if (base::utf8::isRawByte(base::utf8::next(s, i))) return false;
  }
  return true;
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

// Reads the text record by record: quoted fields may hold the delimiter, doubled quotes and line
// ends; unquoted fields are trimmed, and an empty one is NULL. A record's fields are kept in one
// buffer that is reused, so reading costs no allocation per field.
class RecordReader {
 public:
  RecordReader(std::string_view text, char delim, bool quoting, char quote)
      : text_(text), delim_(delim), quoting_(quoting), quote_(quote) {}

  // The next record that is not blank; false at the end of the text.
  bool next() {
    while (pos_ < text_.size()) {
      read();
      if (!(ends_.size() == 1 && null_[0])) return true;
    }
    return false;
  }
  std::size_t size() const { return ends_.size(); }
  bool isNull(std::size_t i) const { return null_[i]; }
  std::string_view field(std::size_t i) const {
    std::size_t b = i ? ends_[i - 1] : 0;
    return std::string_view(buf_).substr(b, ends_[i] - b);
  }

 private:
  static bool blank(char c) { return c == ' ' || c == '\t'; }

  void endField(std::size_t fieldStart, bool wasQuoted) {
    if (!wasQuoted) {
      // Unquoted text is trimmed of blanks on both sides.
      std::size_t e = buf_.size();
      while (e > fieldStart && blank(buf_[e - 1])) --e;
      std::size_t b = fieldStart;
      while (b < e && blank(buf_[b])) ++b;
      if (b > fieldStart) buf_.erase(fieldStart, b - fieldStart), e -= b - fieldStart;
      buf_.resize(e);
    }
    null_.push_back(!wasQuoted && buf_.size() == fieldStart);
    ends_.push_back(buf_.size());
  }

  void read() {
    buf_.clear();
    ends_.clear();
    null_.clear();
    std::size_t fieldStart = 0;
    bool quoted = false, wasQuoted = false;
    const std::size_t n = text_.size();
    while (pos_ < n) {
      char c = text_[pos_];
      if (quoted) {
        // Up to the next quote in one piece.
        std::size_t q = text_.find(quote_, pos_);
        if (q == std::string_view::npos) {
          buf_.append(text_.substr(pos_));
          pos_ = n;
          break;
        }
        buf_.append(text_.substr(pos_, q - pos_));
        if (q + 1 < n && text_[q + 1] == quote_) {
          buf_ += quote_;
          pos_ = q + 2;
        } else {
          quoted = false;
          pos_ = q + 1;
        }
        continue;
      }
      if (c == delim_) {
        endField(fieldStart, wasQuoted);
        fieldStart = buf_.size();
        wasQuoted = false;
        ++pos_;
      } else if (c == '\n' || c == '\r') {
        pos_ += (c == '\r' && pos_ + 1 < n && text_[pos_ + 1] == '\n') ? 2 : 1;
        endField(fieldStart, wasQuoted);
        return;
      } else if (quoting_ && c == quote_ && allBlank(fieldStart)) {
        buf_.resize(fieldStart);
        quoted = wasQuoted = true;
        ++pos_;
      } else {
        // A run of plain characters at once.
        std::size_t e = pos_ + 1;
        while (e < n) {
          char d = text_[e];
          if (d == delim_ || d == '\n' || d == '\r' || (quoting_ && d == quote_)) break;
          ++e;
        }
        buf_.append(text_.substr(pos_, e - pos_));
        pos_ = e;
      }
    }
    endField(fieldStart, wasQuoted);
  }

  bool allBlank(std::size_t from) const {
    for (std::size_t i = from; i < buf_.size(); ++i)
      if (!blank(buf_[i])) return false;
    return true;
  }

  std::string_view text_;
  char delim_;
  bool quoting_;
  char quote_;
  std::size_t pos_ = 0;
  std::string buf_;
  std::vector<std::size_t> ends_;
  std::vector<char> null_;
};

bool isIntegerText(std::string_view s) {
  std::size_t i = (s[0] == '-' || s[0] == '+') ? 1 : 0;
  if (i >= s.size() || s.size() - i > 10) return false;
  long long v = 0;
  for (std::size_t k = i; k < s.size(); ++k) {
    if (s[k] < '0' || s[k] > '9') return false;
    v = v * 10 + (s[k] - '0');
  }
  if (s[0] == '-') v = -v;
  return v >= INT_MIN && v <= INT_MAX;
}

// What a column's values allow as its type, gathered over every row.
struct Guess {
  bool any = false, allInt = true;
  bool numP = true, numC = true, numU = true;  // every value a number under each convention
  bool point = false, comma = false;           // a value shows a decimal point / comma
  std::size_t longest = 0;
};

// The convention that values show: one of them, none, or both (Unsettled, `mixed`).
Convention shown(bool point, bool comma) {
  return point && !comma ? Convention::Point : comma && !point ? Convention::Comma : Convention::Unsettled;
}

// The range of a Schema.ini integer type.
struct IntegerRange {
  bool integer = false;
  double lo = 0, hi = 0;
  const char* word = "";
};

IntegerRange integerRange(const std::string& declared) {
  if (declared == "INTEGER") return {true, -2147483648.0, 2147483647.0, "Long"};
  if (declared == "SMALLINT") return {true, -32768.0, 32767.0, "Short"};
  if (declared == "TINYINT") return {true, 0.0, 255.0, "Byte"};
  return {};
}

}  // namespace

Database openText(const fs::path& file, const std::string& table, std::vector<std::string>* warnings,
                  const TextLayout& layout) {
  Schema schema = readSchema(file);
  if (layout.asWritten) {
    // The program knows the layout: a header line, and no type to state.
    schema.header = true;
    schema.cols.clear();
  }
  std::string text;
  {
    std::string bytes = base::readFileBytes(file);
    if (!schema.charset.empty())
      text = convert(std::move(bytes), schema.charset.c_str(), file);
    else if (validUtf8(bytes))
      text = std::move(bytes);
    else
      text = base::toUtf8(bytes);  // Windows-1252
  }
  // A text table holds no NUL character: such a file is binary data under a text name.
  if (text.find('\0') != std::string::npos)
    throw Error(SQLITE_NOTADB, "El archivo " + file.string() + " no es una tabla de texto: contiene datos binarios.");
  std::string_view body(text);
  if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);

  char delim = layout.delimiter ? layout.delimiter : schema.delimiter;
  char decimal = schema.decimal;
  if (!schema.found && !layout.delimiter) {
    std::string_view first = body.substr(0, body.find_first_of("\r\n"));
    if (first.find(',') == std::string_view::npos) {
      if (first.find(';') != std::string_view::npos) {
        delim = ';';
        decimal = ',';
      } else if (first.find('\t') != std::string_view::npos) {
        delim = '\t';
      }
    }
  }

  // The decimal convention of the file where its values settle none: the one a Schema.ini states;
  // else a decimal comma where the first line suggested ";" with decimal commas, a decimal point in a
  // file delimited by "," (where a decimal comma cannot be written unquoted); none for others.
  const Convention statedConvention = schema.found || decimal == ','
                                ? (decimal == ',' ? Convention::Comma : Convention::Point)
                                : delim == ',' ? Convention::Point
                                               : Convention::Unsettled;
  // A value as a number under a column's convention.
  auto asNumber = [&](std::string_view s, Convention c) -> std::optional<double> {
    const base::NumberText n = base::readNumberText(s, c);
    if (n.kind != base::NumberText::Kind::Number) return std::nullopt;
    return n.value;
  };
  auto tooMany = [&](std::size_t n) {
    return Error(SQLITE_TOOBIG, "El archivo " + file.string() + " tiene " + std::to_string(n) +
                                    " columnas; una tabla tiene como mucho " + std::to_string(kMaxColumns) +
                                    " campos.");
  };

  // First pass: the names, the number of columns and what each column's values allow.
  std::vector<std::string> raw;
  std::size_t ncols = 0;
  {
    RecordReader header(body, delim, schema.quoting, schema.quote);
    if (schema.header && header.next()) {
      if (header.size() > kMaxColumns) throw tooMany(header.size());
      for (std::size_t i = 0; i < header.size(); ++i) raw.emplace_back(header.field(i));
    }
  }
  ncols = raw.size();
  if (!schema.cols.empty()) ncols = std::max<std::size_t>(ncols, std::size_t(schema.cols.rbegin()->first));
  std::vector<Guess> guess(ncols);
  // Columns whose type the Schema.ini states need no guessing (its column numbers are at most
  // kMaxColumns).
  std::vector<char> typeStated(kMaxColumns + 1, 0);
  for (const auto& [n, spec] : schema.cols)
    if (n >= 1 && std::size_t(n) <= kMaxColumns && !spec.type.empty()) typeStated[std::size_t(n - 1)] = 1;
  auto stated = [&](std::size_t c) { return typeStated[c] != 0; };
  std::size_t longLines = 0;
  struct {
    bool point = false, comma = false;
  } seen;  // in the whole file
  {
    RecordReader in(body, delim, schema.quoting, schema.quote);
    if (schema.header) in.next();
    while (in.next()) {
      std::size_t n = in.size();
      if ((!schema.header || layout.asWritten) && n > ncols) {
        if (n > kMaxColumns) throw tooMany(n);
        ncols = n;
        guess.resize(ncols);
      }
      if (n > ncols) ++longLines;
      for (std::size_t c = 0; c < std::min(n, ncols); ++c) {
        if (in.isNull(c) || stated(c)) continue;
        std::string_view v = in.field(c);
        Guess& g = guess[c];
        g.any = true;
        g.longest = std::max(g.longest, v.size());
        // What the value settles, and under which conventions it is a number.
        const base::NumberText n = base::readNumberText(v);
        if (n.settles == Convention::Point) g.point = seen.point = true;
        if (n.settles == Convention::Comma) g.comma = seen.comma = true;
        if (layout.asWritten) continue;
        if (g.allInt && !isIntegerText(v)) g.allInt = false;
        if (n.kind == base::NumberText::Kind::NotNumber) g.numP = g.numC = g.numU = false;
        if (n.kind == base::NumberText::Kind::Ambiguous) g.numU = false;
      }
    }
  }
  if (ncols > kMaxColumns) throw tooMany(ncols);
  raw.resize(ncols);
  std::vector<std::string> types(ncols);
  for (const auto& [n, spec] : schema.cols) {
    if (n < 1 || std::size_t(n) > ncols) continue;
    if (!spec.name.empty()) raw[std::size_t(n - 1)] = spec.name;
    types[std::size_t(n - 1)] = spec.type;
  }
  std::vector<std::string> names = columnNames(raw);

  // Each column's convention: the one its values show, else the file's (shown by its values, else
  // stated); a column that shows both stays text, for the reader of its numbers to name.
  const Convention fileConvention = seen.point != seen.comma ? shown(seen.point, seen.comma) : statedConvention;
  std::vector<Convention> conventions(ncols, fileConvention);
  for (std::size_t c = 0; c < ncols; ++c) {
    const Guess& g = guess[c];
    if (g.point || g.comma) conventions[c] = shown(g.point, g.comma);
  }
  auto allNumbers = [&](std::size_t c) {
    const Guess& g = guess[c];
    if (g.point && g.comma) return false;
    switch (conventions[c]) {
      case Convention::Point: return g.numP;
      case Convention::Comma: return g.numC;
      default: return g.numU;
    }
  };

  // Types: stated in Schema.ini, else guessed from every row.
  enum class K { Integer, Real, Bit, Text };
  std::vector<K> kinds(ncols);
  std::vector<IntegerRange> ranges(ncols);
  for (std::size_t c = 0; c < ncols; ++c) {
    if (layout.asWritten) {
      types[c] = textColumnType(guess[c].longest);
    } else if (types[c].empty()) {
      const Guess& g = guess[c];
      types[c] = !g.any        ? "TEXT(255) COLLATE NOCASE"
                 : g.allInt      ? "INTEGER"
                 : allNumbers(c) ? "DOUBLE"
                                 : textColumnType(g.longest);
    }
    std::string word = typeWord(types[c]);
    ranges[c] = integerRange(types[c]);
    kinds[c] = ranges[c].integer                                ? K::Integer
               : word == "real" || types[c] == "CURRENCY"      ? K::Real
               : types[c] == "BIT"                              ? K::Bit
                                                                : K::Text;
  }

  // Second pass: every record bound straight into the insert. A value that its stated type cannot
  // hold (not a number, not whole, out of range) is stored as NULL and counted for a warning.
  std::vector<std::size_t> refused(ncols, 0);
  Database image = Database::openImage(file.string());
  image.setDecimal(table, fileConvention);
  TableLoader load(image, table, names, types);
  {
    RecordReader in(body, delim, schema.quoting, schema.quote);
    if (schema.header) in.next();
    while (in.next()) {
      std::size_t n = in.size();
      for (std::size_t c = 0; c < ncols; ++c) {
        int col = int(c + 1);
        if (c >= n) {
          load.bindNull(col);
          continue;
        }
        if (in.isNull(c)) {
          // As written, an empty field is an empty text: NULL is the column a line does not reach.
          if (layout.asWritten)
            load.bindText(col, std::string_view("", 0));  // not a null pointer, which binds NULL
          else
            load.bindNull(col);
          continue;
        }
        std::string_view v = in.field(c);
        switch (kinds[c]) {
          case K::Integer: {
            auto d = asNumber(v, conventions[c]);
            if (d && std::trunc(*d) == *d && *d >= ranges[c].lo && *d <= ranges[c].hi) {
              load.bindInteger(col, static_cast<long long>(*d));
            } else {
              ++refused[c];
              load.bindNull(col);
            }
            break;
          }
          case K::Real: {
            auto d = asNumber(v, conventions[c]);
            if (d) {
              load.bindReal(col, *d);
            } else {
              ++refused[c];
              load.bindNull(col);
            }
            break;
          }
          case K::Bit: {
            std::string l = lower(v);
            load.bindInteger(col, l == "true" || l == "-1" || l == "1" || l == "yes" ? -1 : 0);
            break;
          }
          case K::Text:
            load.bindText(col, v);
            break;
        }
      }
      load.insertBound();
    }
  }
  load.finish();
  image.seal();
  if (warnings) {
    for (std::size_t c = 0; c < ncols; ++c) {
      if (!refused[c]) continue;
      bool one = refused[c] == 1;
      std::string what = kinds[c] == K::Integer
                             ? std::string(one ? " valor que no es un entero" : " valores que no son enteros") +
                                   " dentro del rango de su tipo (" + ranges[c].word + ")"
                             : std::string(one ? " valor que no es un número" : " valores que no son números");
      warnings->push_back("El archivo " + file.string() + ": en el campo " + names[c] + ", " +
                          std::to_string(refused[c]) + what + (one ? " se leyó como nulo." : " se leyeron como nulos."));
    }
    if (longLines)
      warnings->push_back("El archivo " + file.string() + ": " + std::to_string(longLines) +
                          (longLines == 1 ? " línea tiene" : " líneas tienen") +
                          " más campos que la cabecera; los de más no se leyeron.");
  }
  return image;
}

}  // namespace db::sources
