/*
 * Turns doubles into the suite's locale-free number texts and reads number texts back.
 * formatGeneral and formatPascal lay out the rounded digits and decimal exponent that toDecimal
 * yields, while formatFixed and formatRoundTrip use std::to_chars. parseNumber is the strict
 * reader underneath: parseWhole falls back to it, and readNumberText rewrites a text of either
 * separator convention into its grammar before handing it over. parseTyped, typedDecimalPoint and
 * typedProblem all start from readNumberText, so its verdict (number, no number or ambiguous)
 * decides what they return.
 */
#include "platform/base/numtext.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace base {

namespace {

// Digits and decimal exponent of v rounded to `precision` significant digits: v ~ 0.d1d2... x 10^exp10.
// snprintf with "%.*e" rounds the exact binary value and ignores the locale for its digits; only the
// radix character could depend on LC_NUMERIC, so it is read back positionally, not by its value.
struct Decimal {
  std::string digits;  // without trailing zeros, at least one digit
  int exp10 = 0;       // position of the decimal point relative to the first digit
  bool negative = false;
};

// Example: 1234.5 at precision 15 prints "1.23450000000000e+03". The digits "123450000000000" are
// trimmed to "12345", and exponent 3 gives exp10 4, that is 0.12345 x 10^4.
Decimal toDecimal(double v, int precision) {
  Decimal d;
  // -0.0 has its sign bit set but is not marked negative, so no formatter writes "-0".
  d.negative = std::signbit(v) && v != 0.0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", precision - 1, std::fabs(v));
  // buf: "d" [radix "ddd"] "e" sign digits
  std::string mant;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') mant.push_back(*p);
  int e = *p == 'e' ? std::atoi(p + 1) : 0;
  while (mant.size() > 1 && mant.back() == '0') mant.pop_back();
  d.digits = mant;
  d.exp10 = e + 1;
  if (d.digits == "0") {
    d.exp10 = 0;
    d.negative = false;
  }
  return d;
}

std::string nonFinite(double v) {
  if (std::isnan(v)) return "NAN";
  return v < 0 ? "-INF" : "INF";
}

}  // namespace

std::string formatGeneral(double v) { return formatGeneral(v, 15); }

std::string formatGeneral(double v, int precision) {
  if (!std::isfinite(v)) return nonFinite(v);
  if (precision < 1) precision = 1;
  if (precision > 17) precision = 17;
  Decimal d = toDecimal(v, precision);
  std::string out;
  if (d.negative) out.push_back('-');
  if (d.digits == "0") return "0";
  const int n = int(d.digits.size());
  // 4.903e-9 gives digits "4903" and exp10 -8, so "4.903E-9". 1e20 at precision 15 gives exp10 21
  // > 15, so "1E20". 0.0001 has exp10 -3 and stays fixed.
  if (d.exp10 > precision || d.exp10 < -3) {
    out.push_back(d.digits[0]);
    if (n > 1) {
      out.push_back('.');
      out.append(d.digits, 1, std::string::npos);
    }
    out.push_back('E');
    out += std::to_string(d.exp10 - 1);  // "-9", "20": sign only when negative, no leading zeros
    return out;
  }
  // 0.0012 ("12", exp10 -2) gives "0.0012". 1200 ("12", exp10 4) is padded to "1200". 12.5 ("125",
  // exp10 2) takes its point after two digits.
  if (d.exp10 <= 0) {
    out += "0.";
    out.append(size_t(-d.exp10), '0');
    out += d.digits;
  } else if (n <= d.exp10) {
    out += d.digits;
    out.append(size_t(d.exp10 - n), '0');
  } else {
    out.append(d.digits, 0, size_t(d.exp10));
    out.push_back('.');
    out.append(d.digits, size_t(d.exp10), std::string::npos);
  }
  return out;
}

std::string spanishList(const std::vector<std::string>& items, std::size_t most) {
  std::string out;
  // " y " goes before an item only when it is the last of all items, so a cut list keeps commas
  // and ends with the count of the rest. Five items with most 2 give "a, b y 3 más".
  const std::size_t shown = std::min(items.size(), most);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) out += i + 1 == items.size() ? " y " : ", ";
    out += items[i];
  }
  if (shown < items.size()) out += " y " + std::to_string(items.size() - shown) + " más";
  return out;
}

// "NAN" and "INF" fail parseNumber, so a non-finite v comes back as itself.
double generalTextValue(double v) { return parseNumber(formatGeneral(v)).value_or(v); }

std::string formatGeneralList(const std::vector<double>& values, std::size_t most) {
  std::vector<std::string> texts;
  texts.reserve(values.size());
  for (const double v : values) texts.push_back(formatGeneral(v));
  return spanishList(texts, most);
}

std::string formatFixed(double v, int decimals) {
  if (!std::isfinite(v)) return nonFinite(v);
  if (decimals < 0) decimals = 0;
  char buf[400];
  // -0.001 at 2 decimals prints "-0.00" here; the step below drops that sign.
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  std::string out(buf, r.ptr);
  // A value that rounds to zero prints without its sign: "-0.00" would read as a different number.
  if (!out.empty() && out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  return out;
}

std::string formatRoundTrip(double v) {
  if (!std::isfinite(v)) return nonFinite(v);
  if (v == 0.0) return "0";
  char buf[400];
  // Without a precision, fixed to_chars writes the fewest digits that read back as the same
  // double, so 1e21 prints all 22 whole digits. The smallest subnormal needs about 326 characters,
  // within the buffer.
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

std::string formatPascal(double v) {
  std::string out;
  if (!std::isfinite(v)) {
    std::string t = std::isnan(v) ? "Nan" : (v < 0 ? "-Inf" : "+Inf");
    return std::string(23 - t.size(), ' ') + t;
  }
  // Pascal writes 15 significant digits: one before the point, 14 after, and a signed
  // four-digit exponent; the first character is the sign, a blank for positive values.
  Decimal d = toDecimal(v, 15);
  out.push_back(d.negative ? '-' : ' ');
  std::string digits = d.digits;
  // Padding to 15 digits always leaves 14 after the point. 456789.5 gives digits "4567895" and
  // exp10 6, so the exponent is +5: " 4.56789500000000E+0005".
  digits.resize(15, '0');
  out.push_back(digits[0]);
  out.push_back('.');
  out.append(digits, 1, std::string::npos);
  int e = d.digits == "0" ? 0 : d.exp10 - 1;
  out.push_back('E');
  out.push_back(e < 0 ? '-' : '+');
  char eb[16];
  std::snprintf(eb, sizeof eb, "%04d", std::abs(e));
  out += eb;
  return out;
}

std::optional<double> parseNumber(std::string_view text) {
  auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  size_t b = 0, e = text.size();
  while (b < e && isBlank(text[b])) ++b;
  while (e > b && isBlank(text[e - 1])) --e;
  std::string_view t = text.substr(b, e - b);
  if (t.empty()) return std::nullopt;
  // Check the grammar ourselves: from_chars would also take "inf", "nan" and hex forms.
  size_t i = 0;
  bool negative = false;
  if (t[i] == '+' || t[i] == '-') {
    negative = t[i] == '-';
    ++i;
  }
  size_t start = i;
  size_t intDigits = 0, fracDigits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++intDigits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++fracDigits;
  }
  // At least one digit is needed around the point, so ".", "+" and "-." fail while "5." and ".5"
  // pass.
  if (intDigits + fracDigits == 0) return std::nullopt;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return std::nullopt;
  }
  if (i != t.size()) return std::nullopt;
  // body holds the text without its sign, which is applied at the end, so "-0" gives -0.0.
  std::string body(t.substr(start));
  if (body[0] == '.') body.insert(body.begin(), '0');  // keep from_chars on its documented grammar
  double value = 0;
  auto r = std::from_chars(body.data(), body.data() + body.size(), value);
  if (r.ec == std::errc::result_out_of_range) {
    // Too small for a double is zero; too large is not a finite number.
    size_t ep = body.find_first_of("eE");
    // Underflow shows as a '-' right after the exponent letter, or as a whole part of zeros only
    // (the first non-'0' character is the point), as in "0.000…01" with hundreds of zeros.
    bool tinyExponent = ep != std::string::npos && body[ep + 1] == '-';
    bool zeroWholePart = body.find_first_not_of('0') == body.find('.');
    if (!tinyExponent && !zeroWholePart) return std::nullopt;
    value = 0.0;
  } else if (r.ec != std::errc() || r.ptr != body.data() + body.size()) {
    return std::nullopt;
  }
  if (!std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

std::optional<long long> parseWhole(std::string_view text) {
  // Plain integer texts are read exactly, beyond the 2^53 of a double.
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  std::string_view t = text.substr(b, e - b);
  if (!t.empty()) {
    // from_chars takes a '-' for a signed integer but not a '+', so a single '+' is stripped here.
    // The digits[0] check refuses "++5".
    std::string_view digits = (t[0] == '+') ? t.substr(1) : t;
    long long n = 0;
    // This reads "9007199254740993" exactly, which a double cannot hold. A text with a point or
    // exponent, or out of range, falls through to parseNumber.
    auto r = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (r.ec == std::errc() && r.ptr == digits.data() + digits.size() && !digits.empty() &&
        digits[0] != '+')
      return n;
  }
  auto v = parseNumber(text);
  if (!v || std::trunc(*v) != *v) return std::nullopt;
  // Only values in [-2^63, 2^63) are cast, which keeps the cast defined. "1e19" gives nullopt, and
  // "1.2e1" gives 12.
  if (*v < -9223372036854775808.0 || *v >= 9223372036854775808.0) return std::nullopt;
  return static_cast<long long>(*v);
}


namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Groups of a whole part written with thousands separators `sep`: the first of one to three digits,
// every other of three ("1.234.567", "12,345").
bool validGroups(std::string_view whole, char sep) {
  std::size_t start = 0;
  bool first = true;
  while (true) {
    const std::size_t next = whole.find(sep, start);
    const std::string_view group = whole.substr(start, next == std::string_view::npos ? whole.npos : next - start);
    if (group.empty() || group.size() > 3) return false;
    if (!first && group.size() != 3) return false;
    for (char c : group)
      if (!isDigit(c)) return false;
    if (first && group.size() > 1 && group[0] == '0') return false;
    first = false;
    if (next == std::string_view::npos) return true;
    start = next + 1;
  }
}

Convention decimalOf(char sep) { return sep == '.' ? Convention::Point : Convention::Comma; }

}  // namespace

NumberText readNumberText(std::string_view text, Convention convention) {
  NumberText out;
  std::size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  std::string_view t = text.substr(b, e - b);
  if (t.empty()) return out;
  std::string sign;
  if (t[0] == '+' || t[0] == '-') {
    if (t[0] == '-') sign = "-";
    t.remove_prefix(1);
  }
  // The mantissa and an exponent after it.
  const std::size_t ep = t.find_first_of("eE");
  const std::string_view mantissa = t.substr(0, ep);
  const std::string_view exponent = ep == std::string_view::npos ? std::string_view() : t.substr(ep);
  // The mantissa may hold only digits and both separators, and the exponent an optional sign and
  // at least one digit.
  if (mantissa.empty() || mantissa.find_first_not_of("0123456789.,") != std::string_view::npos) return out;
  if (!exponent.empty()) {
    std::string_view x = exponent.substr(1);
    if (!x.empty() && (x[0] == '+' || x[0] == '-')) x.remove_prefix(1);
    if (x.empty() || x.find_first_not_of("0123456789") != std::string_view::npos) return out;
  }
  const auto points = std::count(mantissa.begin(), mantissa.end(), '.');
  const auto commas = std::count(mantissa.begin(), mantissa.end(), ',');
  // `whole` and `fraction` as digits, `grouped` by `group` (0 for none), `decimal` the decimal separator.
  std::string whole, fraction;
  char decimal = 0, group = 0;
  if (points == 0 && commas == 0) {
    whole = mantissa;
  } else if (points > 0 && commas > 0) {
    // Both: the last one written is the decimal separator, once, after every group.
    const std::size_t last = mantissa.find_last_of(".,");
    decimal = mantissa[last];
    group = decimal == '.' ? ',' : '.';
    // "1.234,5" has ',' last, so ',' is the decimal separator and '.' the group. "1.2,3" fails
    // validGroups because the later group "2" is short.
    if (std::count(mantissa.begin(), mantissa.end(), decimal) != 1) return out;
    const std::string_view w = mantissa.substr(0, last);
    if (!validGroups(w, group)) return out;
    fraction = mantissa.substr(last + 1);
    for (char c : w)
      if (c != group) whole += c;
  } else if (points + commas >= 2) {
    // One kind, several times: thousands groups of a whole number.
    group = points ? '.' : ',';
    if (!exponent.empty() || !validGroups(mantissa, group)) return out;
    for (char c : mantissa)
      if (c != group) whole += c;
  } else {
    const char sep = points ? '.' : ',';
    const std::size_t at = mantissa.find(sep);
    const std::string_view w = mantissa.substr(0, at), f = mantissa.substr(at + 1);
    if (w.empty() && f.empty()) return out;
    // Only this shape is ambiguous, such as "1,205". "0,125" (leading zero) and "1332,500" (four
    // whole digits) fail the test and read as decimals.
    if (exponent.empty() && w.size() >= 1 && w.size() <= 3 && w[0] != '0' && f.size() == 3) {
      // A thousands group or three decimals.
      out.separator = sep;
      out.asThousands = *parseNumber(sign + std::string(w) + std::string(f));
      out.asDecimal = *parseNumber(sign + std::string(w) + "." + std::string(f));
      // Ambiguous is returned only here, under an unsettled convention. A settled one picks the
      // reading: "1,205" is 1.205 under Comma and 1205 under Point. settles stays Unsettled either
      // way.
      if (convention == Convention::Unsettled) {
        out.kind = NumberText::Kind::Ambiguous;
        return out;
      }
      out.kind = NumberText::Kind::Number;
      out.value = decimalOf(sep) == convention ? out.asDecimal : out.asThousands;
      return out;
    }
    decimal = sep;
    whole = w;
    fraction = f;
  }
  if (decimal) out.settles = decimalOf(decimal);
  else if (group) out.settles = group == '.' ? Convention::Comma : Convention::Point;
  if (out.settles != Convention::Unsettled && convention != Convention::Unsettled && out.settles != convention)
    return out;  // a text of the other convention: no number under this one
  // The rewritten text has "." as its point and keeps the exponent: "-1.234,5e2" becomes
  // "-1234.5e2".
  const auto v = parseNumber(sign + whole + (decimal ? "." + fraction : std::string()) + std::string(exponent));
  if (!v) return out;
  out.kind = NumberText::Kind::Number;
  out.value = *v;
  return out;
}

std::string typedDecimalPoint(std::string_view text, Convention convention) {
  const NumberText n = readNumberText(text, convention);
  char group = 0;
  if (n.kind == NumberText::Kind::Number) {
    const auto points = std::count(text.begin(), text.end(), '.');
    const auto commas = std::count(text.begin(), text.end(), ',');
    // Example: "1,300" keeps its ',' under Comma and becomes "1.300", but drops it under Point and
    // becomes "1300". With both kinds, the kind not written last is dropped. With several of one
    // kind, that kind is dropped.
    if (n.separator) group = decimalOf(n.separator) == convention ? 0 : n.separator;
    else if (points && commas) group = text[text.find_last_of(".,")] == '.' ? ',' : '.';
    else if (points > 1) group = '.';
    else if (commas > 1) group = ',';
  }
  std::string t;
  t.reserve(text.size());
  // Any ',' still kept is a decimal separator and becomes ".". An ambiguous text or one that is no
  // number drops nothing.
  for (char c : text) {
    if (c == group) continue;
    t.push_back(c == ',' ? '.' : c);
  }
  return t;
}

std::string bothReadings(const NumberText& n) {
  // Three decimals keep the digits as typed: "1,700" gives "1700 con separador de miles o 1.700
  // con coma decimal".
  return formatGeneral(n.asThousands) + " con separador de miles o " + formatFixed(n.asDecimal, 3) +
         (n.separator == '.' ? " con punto decimal" : " con coma decimal");
}

std::string unambiguousRemedy(const NumberText& n, std::string_view text) {
  std::size_t b = text.find_first_not_of(" \t");
  std::size_t e = text.find_last_not_of(" \t");
  // One more '0' gives four decimals, which the ambiguous shape refuses: "10,121" becomes
  // "10,1210".
  std::string t = b == std::string_view::npos ? std::string() : std::string(text.substr(b, e - b + 1));
  return "escriba el número sin separador de miles (" + formatGeneral(n.asThousands) + ") o con cuatro decimales (" +
         t + "0)";
}

std::optional<double> parseTyped(std::string_view text, Convention convention) {
  const NumberText n = readNumberText(text, convention);
  if (n.kind != NumberText::Kind::Number) return std::nullopt;
  return n.value;
}

std::string typedFieldProblem(const std::string& field, std::string_view text, Convention convention) {
  const std::string problem = typedProblem(text, convention);
  return problem.empty() ? problem : field + " \"" + std::string(text) + "\" " + problem;
}

std::string typedProblem(std::string_view text, Convention convention) {
  const NumberText n = readNumberText(text, convention);
  // readNumberText returns Ambiguous only under Convention::Unsettled, so under a settled
  // convention this is always empty.
  if (n.kind != NumberText::Kind::Ambiguous) return {};
  return "puede ser " + bothReadings(n) + ": " + unambiguousRemedy(n, text) + ".";
}

}  // namespace base
