#pragma once
// Number text of the suite and of the GIS files: always "." as decimal point, never the locale's.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// The general number format (Delphi's FloatToStr): the value rounded to 15 significant digits,
// trailing zeros removed, "." always, a decimal point only when needed ("12"). Exponent form when the
// rounded value is below 1E-4 in magnitude or has more than 15 digits before the point: one digit,
// the others after a point, "E", a "-" only for negative exponents, no leading zeros ("4.903E-9",
// "1E20", "1.23456789012346E15"). -0 prints "0"; non-finite values "NAN", "INF", "-INF".
std::string formatGeneral(double v);
// The same with another number of significant digits (1..17): 7 for Single-like texts, 9, ...
std::string formatGeneral(double v, int precision);
// The number its general text reads back as: what a module line or a documentation field written
// with formatGeneral keeps of `v` (15 significant digits).
double generalTextValue(double v);

// Texts as a Spanish list: "a", "a y b", "a, b y c" ("" for none). Beyond `most` items, the first
// `most` and how many more: "a, b y 3 más", so that a message box of hundreds still fits a screen.
std::string spanishList(const std::vector<std::string>& items, std::size_t most = std::size_t(-1));

// Numbers as a Spanish list of general texts: "7", "7 y 4", "2, 5 y 9" ("" for none); `most` as
// for spanishList.
std::string formatGeneralList(const std::vector<double>& values, std::size_t most = std::size_t(-1));

// Fixed number of decimals, "." always: formatFixed(2.5, 4) == "2.5000". -0 prints as "0.0000".
std::string formatFixed(double v, int decimals);

// Shortest fixed-notation text that reads back as the same double, no exponent; whole numbers
// without a decimal point; -0 is "0". Used for documentation-file numbers.
std::string formatRoundTrip(double v);

// Pascal's default real text: 23 characters, e.g. " 4.56789500000000E+0005", "-1.00000000000000E-0003".
std::string formatPascal(double v);

// Locale-free parse of a whole text as a number: optional leading/trailing blanks, optional sign,
// "." decimal point, exponent "E"/"e" with any number of digits; ".5" and "5." accepted.
// A "," or any other character makes it fail (nullopt). Non-finite results fail.
std::optional<double> parseNumber(std::string_view text);

// parseNumber and a whole-number check: "12" and "12.0" give 12, "12.5" gives nullopt.
std::optional<long long> parseWhole(std::string_view text);

// A number typed by a user: as parseNumber, with "," read as the decimal point too ("0,7" and "0.7"
// are 0.7). A text with both, or with two of them ("1.234,5", "1,2,3"), is not a number (nullopt),
// as is an empty text: callers report it in their own words.
std::optional<double> parseTyped(std::string_view text);

// The typed text with every "," as "." (a typed number handed on as text, e.g. into a module line).
std::string typedDecimalPoint(std::string_view text);

}  // namespace base
