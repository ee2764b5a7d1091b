#pragma once
// Number text of the suite and of the GIS files: always "." as decimal point, never the locale's.
#include <optional>
#include <string>
#include <string_view>

namespace base {

// The general number format: shortest text of at most 15 significant digits that reads back
// to the value rounded to 15 digits; "." always; whole numbers without decimals ("12");
// exponent form "E" with sign only when negative and no leading zeros ("4.903E-9", "1E+20" -> "1E+20")
// for magnitudes below 1E-4 or at or above 1E+15.
std::string formatGeneral(double v);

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

}  // namespace base
