// Jet's arithmetic and text rules, registered as SQL functions on every connection, so that the
// statements of the suite give the results Jet gave (halves rounded to even, natural logarithm,
// real division, "&" joins that ignore Null ...). Names that are SQLite keywords take other names:
// LeftStr and RightStr for Left and Right (join keywords), Pow for "^", Div for "/", Cat for "&".
// Common argument rule (Jet's implicit conversion): NULL in gives NULL out unless stated; numbers
// pass; a text that is a number once trimmed is converted; any other text is a type mismatch.
// A result that is not finite becomes NULL for that cell, and the command goes on.
#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/base/numtext.hpp"
#include "platform/db/database.hpp"
#include "platform/base/utf8.hpp"

namespace db {

namespace {

constexpr const char* kMismatch = "tipo de datos no coincide";
constexpr const char* kOverflow = "desbordamiento";
constexpr const char* kBadArgument = "llamada a procedimiento o argumento no válido";

// A numeric argument as read by number(): isInt says whether i or d holds it, so an integer keeps
// all 64 bits instead of passing through double. value() gives a double either way, which loses
// exactness above 2^53.
struct Num {
  bool isInt = false;
  std::int64_t i = 0;
  double d = 0;
  double value() const { return isInt ? double(i) : d; }
};

// Error means number() or whole() has already set the error result, so the caller must only
// return. Null leaves the result unset, and the caller decides.
enum class Got { Null, Number, Error };

// Jet's conversion of one argument to a number.
Got number(sqlite3_context* ctx, sqlite3_value* v, Num& out) {
  // Integers and reals pass with their storage type. Blobs and text that neither parser accepts
  // fall through to the mismatch error below.
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL:
      return Got::Null;
    case SQLITE_INTEGER:
      out.isInt = true;
      out.i = sqlite3_value_int64(v);
      return Got::Number;
    case SQLITE_FLOAT:
      out.isInt = false;
      out.d = sqlite3_value_double(v);
      return Got::Number;
    case SQLITE_TEXT: {
      std::string_view t(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                         size_t(sqlite3_value_bytes(v)));
      // Text with no ".", "e" or "E" is first tried as a whole number, so "12" stays integer 12.
      // "12.0" or "1E2" goes to parseNumber and becomes a real (12.0, 100.0). A whole text
      // parseWhole refuses also falls through to parseNumber.
      bool plainInteger = t.find_first_of(".eE") == std::string_view::npos;
      if (plainInteger) {
        if (auto w = base::parseWhole(t)) {
          out.isInt = true;
          out.i = *w;
          return Got::Number;
        }
      }
      if (auto d = base::parseNumber(t)) {
        out.isInt = false;
        out.d = *d;
        return Got::Number;
      }
      break;
    }
    default:
      break;
  }
  // Reached for blobs and for text that neither parser accepted.
  sqlite3_result_error(ctx, kMismatch, -1);
  return Got::Error;
}

// NaN and infinities become a NULL cell rather than an error. This is how sqrOf, logOf and divOf
// turn a domain error into NULL.
void resultReal(sqlite3_context* ctx, double d) {
  if (std::isfinite(d))
    sqlite3_result_double(ctx, d);
  else
    sqlite3_result_null(ctx);
}

// Text of a value as Cat prints it: integers in decimal, reals in the general number format.
std::string textOf(sqlite3_value* v) {
  // NULL gives "". Text and blob bytes are copied as stored. The byte count is read after the
  // pointer call, so it matches the form that call returned.
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
      return std::to_string(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
      return base::formatGeneral(sqlite3_value_double(v));
    case SQLITE_NULL:
      return {};
    default: {
      const void* p = sqlite3_value_type(v) == SQLITE_BLOB ? sqlite3_value_blob(v)
                                                           : static_cast<const void*>(sqlite3_value_text(v));
      int n = sqlite3_value_bytes(v);
      return p ? std::string(static_cast<const char*>(p), size_t(n)) : std::string();
    }
  }
}

// SQLITE_TRANSIENT makes SQLite copy the bytes, because s is usually a local that dies when the
// function returns.
void resultText(sqlite3_context* ctx, const std::string& s) {
  sqlite3_result_text64(ctx, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// A count or position argument: a number rounded to a whole number (halves to even).
Got whole(sqlite3_context* ctx, sqlite3_value* v, std::int64_t& out) {
  // Integers pass unchanged. Reals are rounded half to even through jetRound, e.g. 2.5 -> 2 and
  // 3.5 -> 4. Both are then held to the 32-bit Long range, and the negated test also catches NaN.
  Num n;
  Got g = number(ctx, v, n);
  if (g != Got::Number) return g;
  double r = n.isInt ? double(n.i) : jetRound(n.d, 0);
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) {
    sqlite3_result_error(ctx, kOverflow, -1);
    return Got::Error;
  }
  out = n.isInt ? n.i : std::int64_t(r);
  return Got::Number;
}

// ---- arithmetic ----

void fnRound(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  // The digit count is read before x, so a bad count is an error even when x is NULL. It must be a
  // whole number from 0 to 1000, else invalid-argument. An integer x comes back unchanged whatever
  // the count. Round(2.675, 2) gives 2.67, because the stored binary value lies just below 2.675.
  std::int64_t digits = 0;
  if (argc > 1) {
    Num n;
    Got g = number(ctx, argv[1], n);
    if (g == Got::Error) return;
    if (g == Got::Null) return sqlite3_result_null(ctx);
    double dv = n.value();
    if (dv < 0 || std::trunc(dv) != dv || dv > 1000) return sqlite3_result_error(ctx, kBadArgument, -1);
    digits = std::int64_t(dv);
  }
  Num x;
  Got g = number(ctx, argv[0], x);
  if (g == Got::Error) return;
  if (g == Got::Null) return sqlite3_result_null(ctx);
  if (x.isInt) return sqlite3_result_int64(ctx, x.i);
  resultReal(ctx, jetRound(x.d, int(digits)));
}

// Int floors and Fix truncates: Int(-2.5) = -3, Fix(-2.5) = -2. Integer arguments come back
// unchanged.
template <double (*F)(double)>
void fnFloorLike(sqlite3_context* ctx, int, sqlite3_value** argv) {
  Num x;
  Got g = number(ctx, argv[0], x);
  if (g == Got::Error) return;
  if (g == Got::Null) return sqlite3_result_null(ctx);
  if (x.isInt) return sqlite3_result_int64(ctx, x.i);
  resultReal(ctx, F(x.d));
}
double floorOf(double d) { return std::floor(d); }
double truncOf(double d) { return std::trunc(d); }

void fnAbs(sqlite3_context* ctx, int, sqlite3_value** argv) {
  Num x;
  Got g = number(ctx, argv[0], x);
  if (g == Got::Error) return;
  if (g == Got::Null) return sqlite3_result_null(ctx);
  // INT64 minimum has no positive int64, so it takes the real path and gives
  // 9223372036854775808.0.
  if (x.isInt && x.i != std::numeric_limits<std::int64_t>::min())
    return sqlite3_result_int64(ctx, x.i < 0 ? -x.i : x.i);
  resultReal(ctx, std::fabs(x.value()));
}

// The argument always goes through double, and a non-finite result becomes NULL, so Sqr(-1) and
// Log(0) give NULL.
template <double (*F)(double)>
void fnReal1(sqlite3_context* ctx, int, sqlite3_value** argv) {
  Num x;
  Got g = number(ctx, argv[0], x);
  if (g == Got::Error) return;
  if (g == Got::Null) return sqlite3_result_null(ctx);
  resultReal(ctx, F(x.value()));
}
// NaN outside the domain lets resultReal give NULL instead of NaN or negative infinity.
double sqrOf(double d) { return d < 0 ? std::nan("") : std::sqrt(d); }
double logOf(double d) { return d <= 0 ? std::nan("") : std::log(d); }
double expOf(double d) { return std::exp(d); }

// Reads the two numeric arguments of a binary function. False when the result is already set:
// an error, or Null because either argument is Null.
bool twoNumbers(sqlite3_context* ctx, sqlite3_value** argv, Num& a, Num& b) {
  // Both arguments are read before the NULL test, so a mismatch in either is an error even when
  // the other is NULL. An error in the first argument is reported first.
  Got ga = number(ctx, argv[0], a);
  if (ga == Got::Error) return false;
  Got gb = number(ctx, argv[1], b);
  if (gb == Got::Error) return false;
  if (ga == Got::Null || gb == Got::Null) {
    sqlite3_result_null(ctx);
    return false;
  }
  return true;
}

// Serves Pow and Div. Both always divide as reals, so Div(7, 2) = 3.5, and Div(1, 0) is NULL
// through divOf's NaN.
template <double (*F)(double, double)>
void fnReal2(sqlite3_context* ctx, int, sqlite3_value** argv) {
  Num a, b;
  if (!twoNumbers(ctx, argv, a, b)) return;
  resultReal(ctx, F(a.value(), b.value()));
}
double powOf(double a, double b) { return std::pow(a, b); }
double divOf(double a, double b) { return b == 0 ? std::nan("") : a / b; }

// Mod(7.5, 2): 7.5 rounds to 8, so the result is 0. Mod(-7, 3) = -1, because C++ % truncates
// toward zero. A zero divisor gives NULL, not an error.
void fnMod(sqlite3_context* ctx, int, sqlite3_value** argv) {
  Num a, b;
  if (!twoNumbers(ctx, argv, a, b)) return;
  // Jet rounds both operands to whole numbers first; the result takes the sign of a.
  double ra = a.isInt ? double(a.i) : jetRound(a.d, 0);
  double rb = b.isInt ? double(b.i) : jetRound(b.d, 0);
  // The bound stays below the int64 limit (about 9.22e18), so the casts below are defined. Integer
  // operands are checked through double too.
  if (!(std::fabs(ra) < 9.2e18 && std::fabs(rb) < 9.2e18)) return sqlite3_result_error(ctx, kOverflow, -1);
  std::int64_t ia = a.isInt ? a.i : std::int64_t(ra);
  std::int64_t ib = b.isInt ? b.i : std::int64_t(rb);
  if (ib == 0) return sqlite3_result_null(ctx);
  // A divisor of -1 always leaves 0. Answering directly avoids INT64_MIN % -1, which overflows in
  // C++.
  if (ib == -1) return sqlite3_result_int64(ctx, 0);
  sqlite3_result_int64(ctx, ia % ib);
}

// Instantiated for CLng, CInt and CByte. Integers are compared with the bounds exactly. Reals are
// rounded half to even and then checked, so CByte(255.5) rounds to 256 and is an overflow, while
// CByte(254.5) gives 254.
template <std::int64_t Lo, std::int64_t Hi>
void fnConvertWhole(sqlite3_context* ctx, int, sqlite3_value** argv) {
  Num x;
  Got g = number(ctx, argv[0], x);
  if (g == Got::Error) return;
  if (g == Got::Null) return sqlite3_result_null(ctx);
  double r = x.isInt ? double(x.i) : jetRound(x.d, 0);
  if (x.isInt ? (x.i < Lo || x.i > Hi) : !(r >= double(Lo) && r <= double(Hi)))
    return sqlite3_result_error(ctx, kOverflow, -1);
  sqlite3_result_int64(ctx, x.isInt ? x.i : std::int64_t(r));
}

// ---- text ----

void fnCat(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  // NULL arguments are skipped, and the result is NULL only when every argument is NULL. Cat(NULL,
  // 'a', 1) = 'a1'. Reals are written by formatGeneral.
  std::string out;
  bool any = false;
  for (int i = 0; i < argc; ++i) {
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) continue;
    any = true;
    out += textOf(argv[i]);
  }
  if (!any) return sqlite3_result_null(ctx);
  resultText(ctx, out);
}

// Jet's Val: blanks, tabs and line feeds are ignored anywhere; the longest leading number is
// read ("." decimal, E or D exponent, &H hexadecimal, &O octal); 0 when there is none.
double jetVal(std::string_view raw) {
  // Whitespace is dropped before parsing, so "1 2 3" reads as 123.
  std::string s;
  for (char c : raw)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') s.push_back(c);
  // At most 16 digits are read, and reading stops at the first character that is not a digit of
  // the base.
  if (s.size() >= 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h' || s[1] == 'O' || s[1] == 'o')) {
    bool hex = s[1] == 'H' || s[1] == 'h';
    std::uint64_t v = 0;
    size_t digits = 0;
    for (size_t i = 2; i < s.size(); ++i) {
      char c = s[i];
      int d = -1;
      if (c >= '0' && c <= '7') d = c - '0';
      else if (hex && c >= '8' && c <= '9') d = c - '0';
      else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
      if (d < 0 || digits >= 16) break;
      v = v * (hex ? 16 : 8) + std::uint64_t(d);
      ++digits;
    }
    // The literal is a 16-bit Integer when it fits there, else a 32-bit Long, as in Basic.
    if (v <= 0xFFFF) return double(std::int16_t(std::uint16_t(v)));
    if (v <= 0xFFFFFFFFull) return double(std::int32_t(std::uint32_t(v)));
    return double(v);
  }
  // An optional sign, digits, then an optional point and digits. mantissa counts the digits on
  // both sides, and with none ("abc", "-") the value is 0.
  size_t i = 0;
  std::string num;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) num.push_back(s[i++]);
  size_t mantissa = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') num.push_back(s[i++]), ++mantissa;
  if (i < s.size() && s[i] == '.') {
    num.push_back(s[i++]);
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') num.push_back(s[i++]), ++mantissa;
  }
  if (mantissa == 0) return 0.0;
  // An exponent is kept only when it has digits, so "12e" reads 12. D is written as E, so "1D2"
  // reads 100.
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    std::string exp = "E";
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) exp.push_back(s[j++]);
    size_t expDigits = 0;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') exp.push_back(s[j++]), ++expDigits;
    if (expDigits > 0) num += exp;
  }
  if (num == "+." || num == "-." || num == ".") return 0.0;
  // A text that parseNumber refuses gives infinity, which fnVal's resultReal turns into NULL.
  auto v = base::parseNumber(num);
  return v ? *v : std::numeric_limits<double>::infinity();
}

// Numbers come back unchanged with their type. Text and blobs go through jetVal.
void fnVal(sqlite3_context* ctx, int, sqlite3_value** argv) {
  switch (sqlite3_value_type(argv[0])) {
    case SQLITE_NULL:
      return sqlite3_result_null(ctx);
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
      return sqlite3_result_value(ctx, argv[0]);
    default:
      resultReal(ctx, jetVal(textOf(argv[0])));
  }
}

// The string is tested for NULL before the count is read, so a bad count in a NULL string is no
// error. A NULL or negative count gives NULL. Counts are in UTF-8 characters, not bytes.
// RightStr('abcde', 2) cuts at character 3 and returns 'de'.
void fnLeftRight(sqlite3_context* ctx, int, sqlite3_value** argv, bool left) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  std::int64_t n = 0;
  Got g = whole(ctx, argv[1], n);
  if (g == Got::Error) return;
  if (g == Got::Null || n < 0) return sqlite3_result_null(ctx);
  std::string s = textOf(argv[0]);
  size_t len = base::utf8::length(s);
  // A count at or past the length returns the whole text.
  if (size_t(n) >= len) return resultText(ctx, s);
  size_t cut = base::utf8::offsetOf(s, left ? size_t(n) : len - size_t(n));
  resultText(ctx, left ? s.substr(0, cut) : s.substr(cut));
}
void fnLeftStr(sqlite3_context* ctx, int argc, sqlite3_value** argv) { fnLeftRight(ctx, argc, argv, true); }
void fnRightStr(sqlite3_context* ctx, int argc, sqlite3_value** argv) { fnLeftRight(ctx, argc, argv, false); }

// Mid(s, start[, length]): characters from position start (1-based).
void fnMid(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  // The count is read and checked before start < 1 is tested, so a mismatch in the count wins.
  // Mid('abcdef', 2, 3): from is the byte offset of character index 1, rest is 'bcdef', and
  // cutting 3 characters leaves 'bcd'. Without a length, count stays -1 and the whole rest is
  // returned.
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  std::int64_t start = 0, count = -1;
  Got g = whole(ctx, argv[1], start);
  if (g != Got::Number) return g == Got::Null ? sqlite3_result_null(ctx) : void();
  if (argc > 2) {
    g = whole(ctx, argv[2], count);
    if (g != Got::Number) return g == Got::Null ? sqlite3_result_null(ctx) : void();
    if (count < 0) return sqlite3_result_null(ctx);
  }
  if (start < 1) return sqlite3_result_null(ctx);
  std::string s = textOf(argv[0]);
  size_t from = base::utf8::offsetOf(s, size_t(start - 1));
  std::string_view rest = std::string_view(s).substr(from);
  if (count >= 0) rest = rest.substr(0, base::utf8::offsetOf(rest, size_t(count)));
  resultText(ctx, std::string(rest));
}

// InStr([start,] s1, s2): character position of s2 in s1 from start, compared without case as
// Jet's text comparison; 0 when absent; start when s2 is empty.
void fnInStr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  std::int64_t start = 1;
  // k indexes s1: 0 with two arguments, 1 when a start is given.
  int k = 0;
  if (argc == 3) {
    Got g = whole(ctx, argv[0], start);
    if (g != Got::Number) return g == Got::Null ? sqlite3_result_null(ctx) : void();
    if (start < 1) return sqlite3_result_null(ctx);
    k = 1;
  }
  if (sqlite3_value_type(argv[k]) == SQLITE_NULL || sqlite3_value_type(argv[k + 1]) == SQLITE_NULL)
    return sqlite3_result_null(ctx);
  std::string hay = textOf(argv[k]), needle = textOf(argv[k + 1]);
  size_t hayLen = base::utf8::length(hay), needleLen = base::utf8::length(needle);
  // A start past the text gives 0. An empty s2 may start one past the end: InStr(4, 'abc', '') =
  // 4, but InStr(5, 'abc', '') = 0.
  if (size_t(start) > hayLen + (needleLen == 0 ? 1 : 0)) return sqlite3_result_int64(ctx, 0);
  if (needleLen == 0) return sqlite3_result_int64(ctx, start);
  size_t pos = base::utf8::offsetOf(hay, size_t(start - 1));
  // The scan steps one character at a time, with p as its 1-based position. span is the byte
  // length of needleLen characters of tail, and the scan stops once fewer than needleLen
  // characters remain. InStr('aXbx', 'x') = 2, since case is ignored.
  for (std::int64_t p = start; pos < hay.size(); ++p) {
    std::string_view tail = std::string_view(hay).substr(pos);
    size_t span = base::utf8::offsetOf(tail, needleLen);
    if (span == tail.size() && base::utf8::length(tail) < needleLen) break;
    if (equalsNoCase(tail.substr(0, span), needle)) return sqlite3_result_int64(ctx, p);
    base::utf8::next(hay, pos);
  }
  sqlite3_result_int64(ctx, 0);
}

void fnUCase(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return sqlite3_result_null(ctx);
  resultText(ctx, upperCase(textOf(argv[0])));
}

// Nz(x[, y]): y (or "") when x is NULL.
void fnNz(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  // A non-NULL x comes back with its own type. Nz(NULL) is "", and Nz(NULL, NULL) is NULL.
  if (sqlite3_value_type(argv[0]) != SQLITE_NULL) return sqlite3_result_value(ctx, argv[0]);
  if (argc > 1) return sqlite3_result_value(ctx, argv[1]);
  sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
}

// Num(x), Num(x, c): a value of a user's table read by readNumber's rule, under the convention c
// ("." or ","; "" or NULL for none). Whole numbers written without a separator or exponent stay
// integers, as Jet's conversion keeps them.
void fnNum(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  // Numbers pass unchanged. Text with no ".", ",", "e" or "E" that parses whole becomes an
  // integer, so '12' gives 12. Other text goes through readNumber, with the convention taken from
  // the first character of a text second argument. NULL or any other second argument leaves it
  // Unsettled.
  const int type = sqlite3_value_type(argv[0]);
  if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) return sqlite3_result_value(ctx, argv[0]);
  if (type == SQLITE_NULL) return sqlite3_result_null(ctx);
  if (type == SQLITE_TEXT) {
    std::string_view t(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])), size_t(sqlite3_value_bytes(argv[0])));
    if (t.find_first_of(".,eE") == std::string_view::npos)
      if (auto w = base::parseWhole(t)) return sqlite3_result_int64(ctx, *w);
    Convention c = Convention::Unsettled;
    if (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_TEXT) {
      const char* s = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
      if (s[0] == '.') c = Convention::Point;
      else if (s[0] == ',') c = Convention::Comma;
    }
    const NumberRead r = readNumber(Value(t), c);
    // Kind None gives NULL. NotNumber text and blobs fall to the mismatch error.
    if (r.kind == NumberRead::Kind::None) return sqlite3_result_null(ctx);
    if (r.kind == NumberRead::Kind::Number) return sqlite3_result_double(ctx, r.value);
  }
  sqlite3_result_error(ctx, kMismatch, -1);
}

// SQLite hands collation strings with lengths and no terminator, hence the sized views.
int collateNoCase(void*, int n1, const void* p1, int n2, const void* p2) {
  return compareNoCase(std::string_view(static_cast<const char*>(p1), size_t(n1)),
                       std::string_view(static_cast<const char*>(p2), size_t(n2)));
}

}  // namespace

// Non-finite x, and more than 340 decimals, come back unchanged. Negative decimals count as 0. If
// the fixed text does not read back, x is returned. jetRound(0.5, 0) = 0 and jetRound(1.5, 0) = 2.
double jetRound(double x, int decimals) {
  if (!std::isfinite(x) || decimals > 340) return x;
  if (decimals < 0) decimals = 0;
  // The fixed-decimal text of the exact binary value, an exact tie to the even digit, read back.
  auto r = base::parseNumber(base::formatFixed(x, decimals));
  return r ? *r : x;
}

// NULL, and text of only blanks and tabs, give a default-built NumberRead. Integer and real values
// are numbers, and blobs are NotNumber. Other text keeps readNumberText's result: its parsed text,
// the convention it settles, and whether it was ambiguous.
NumberRead readNumber(const Value& v, Convention convention) {
  if (v.isNull()) return {};
  if (v.isInteger()) return {NumberRead::Kind::Number, double(v.integer())};
  if (v.isReal()) return {NumberRead::Kind::Number, v.real()};
  if (!v.isText()) return {NumberRead::Kind::NotNumber, 0};
  const std::string& t = v.text();
  if (t.find_first_not_of(" \t") == std::string::npos) return {};
  NumberRead r;
  r.text = base::readNumberText(t, convention);
  r.settles = r.text.settles;
  if (r.text.kind == base::NumberText::Kind::Number) {
    r.kind = NumberRead::Kind::Number;
    r.value = r.text.value;
  } else {
    r.kind = NumberRead::Kind::NotNumber;
    r.ambiguous = r.text.kind == base::NumberText::Kind::Ambiguous;
  }
  return r;
}

void ConventionScan::add(const Value& v) {
  // Keeps the first text that settles the point convention and the first that settles the comma
  // convention. It stops looking once both are found, since result() cannot change after that.
  if (!v.isText() || (point && comma)) return;
  const Convention c = base::readNumberText(v.text()).settles;
  if (c == Convention::Point && !point) point = v;
  if (c == Convention::Comma && !comma) comma = v;
}

// Call after add() on each value. Both conventions seen means a mixed column (Unsettled), one
// means that one, none means the fallback.
Convention ConventionScan::result(Convention fallback) const {
  if (point && comma) return Convention::Unsettled;
  if (point) return Convention::Point;
  if (comma) return Convention::Comma;
  return fallback;
}

// numSql("x", Comma) gives Num(x, ','), and Unsettled gives Num(x), the one-argument form. The
// column text is pasted as given, so the caller supplies any quoting.
std::string numSql(std::string_view column, Convention c) {
  const char* argument = c == Convention::Point ? ", '.'" : c == Convention::Comma ? ", ','" : "";
  return "Num(" + std::string(column) + argument + ")";
}

// Each name and argument count is a separate registration, so Round(x) and Round(x, d) both reach
// fnRound, and Cat's -1 takes any count. Names such as Round and Abs replace SQLite's built-ins of
// the same name on this connection. DETERMINISTIC lets SQLite reuse results, and INNOCUOUS allows
// the functions in views and triggers.
void registerFunctions(sqlite3* db) {
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
  using Fn = void (*)(sqlite3_context*, int, sqlite3_value**);
  struct Entry {
    const char* name;
    int args;
    Fn fn;
  };
  static const Entry kFunctions[] = {
      {"Round", 1, fnRound},
      {"Round", 2, fnRound},
      {"Int", 1, fnFloorLike<floorOf>},
      {"Fix", 1, fnFloorLike<truncOf>},
      {"Abs", 1, fnAbs},
      {"Sqr", 1, fnReal1<sqrOf>},
      {"Log", 1, fnReal1<logOf>},
      {"Exp", 1, fnReal1<expOf>},
      {"Pow", 2, fnReal2<powOf>},
      {"Div", 2, fnReal2<divOf>},
      {"Mod", 2, fnMod},
      {"CLng", 1, fnConvertWhole<-2147483648LL, 2147483647LL>},
      {"CInt", 1, fnConvertWhole<-32768, 32767>},
      {"CByte", 1, fnConvertWhole<0, 255>},
      {"Cat", -1, fnCat},
      {"Val", 1, fnVal},
      {"Num", 1, fnNum},
      {"Num", 2, fnNum},
      {"LeftStr", 2, fnLeftStr},
      {"RightStr", 2, fnRightStr},
      {"Mid", 2, fnMid},
      {"Mid", 3, fnMid},
      {"InStr", 2, fnInStr},
      {"InStr", 3, fnInStr},
      {"UCase", 1, fnUCase},
      {"Nz", 1, fnNz},
      {"Nz", 2, fnNz},
  };
  for (const auto& f : kFunctions) {
    // There is no user data and no destructor. Aggregate callbacks are absent, so each function is
    // scalar.
    int rc = sqlite3_create_function_v2(db, f.name, f.args, flags, nullptr, f.fn, nullptr, nullptr, nullptr);
    // The first failure throws, and the functions registered before it stay registered.
    if (rc != SQLITE_OK) throw Error(rc, std::string("no se pudo registrar ") + f.name);
  }
  // Registering NOCASE replaces SQLite's built-in collation of that name, so COLLATE NOCASE
  // columns compare through compareNoCase.
  int rc = sqlite3_create_collation_v2(db, "NOCASE", SQLITE_UTF8, nullptr, collateNoCase, nullptr);
  if (rc != SQLITE_OK) throw Error(rc, "no se pudo registrar NOCASE");
}

}  // namespace db
