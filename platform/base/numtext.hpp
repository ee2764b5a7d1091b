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

// How the numbers of a table, a column or a form are written: which of "." and "," is the decimal
// separator (the other then separates thousands). Unsettled where nothing says.
enum class Convention { Unsettled, Point, Comma };

// A number written by a person or by software of any locale: "." or "," as decimal separator, the
// other one as thousands separator in groups of three, blanks around, an exponent after a decimal
// part. Many texts settle their own reading: "12,5", "0,125", "1332,500", "8.599,0" and "1.234.567"
// are written with a decimal comma; "12.5", "0.125", "1,234.5" and "1,234,567" with a decimal point.
// One kind of text does not: a whole part of one to three digits not starting with 0, one separator
// and exactly three digits ("10,121", "1.205", "-98,575") is a thousands group or three decimals,
// and only the convention of its column or file tells which. Whole numbers ("17", "-3") settle
// nothing and are read alike under any convention.
struct NumberText {
  enum class Kind { NotNumber, Number, Ambiguous };
  Kind kind = Kind::NotNumber;
  double value = 0;                             // Number: the value
  Convention settles = Convention::Unsettled;  // the convention the text shows by itself
  double asThousands = 0, asDecimal = 0;       // Ambiguous: its two readings
  char separator = 0;                          // Ambiguous: the one separator written
};
// Reads `text` under `convention`: an ambiguous text is read by it when settled; a text that shows
// the other convention is no number under a settled one (its column mixes both). An empty or blank
// text is no number.
NumberText readNumberText(std::string_view text, Convention convention = Convention::Unsettled);

// The typed text as the suite writes numbers, its digits as written (a typed number handed on as
// text, e.g. into a module line): thousands separators left out and the decimal separator "."
// ("-12,5" is "-12.5", "1.234,50" is "1234.50", "1,300" under a decimal comma "1.300" and under a
// decimal point "1300"); a text that is no number has every "," as ".".
std::string typedDecimalPoint(std::string_view text, Convention convention = Convention::Unsettled);

// "1205 con separador de miles o 1.205 con punto decimal" / "10121 con separador de miles o 10.121
// con coma decimal": the two readings of an ambiguous text, for a message.
std::string bothReadings(const NumberText& n);
// How to write an ambiguous text so that it reads one way: "escriba el número sin separador de
// miles (10121) o con cuatro decimales (10,1210)".
std::string unambiguousRemedy(const NumberText& n, std::string_view text);

// A number typed by a user into a form: readNumberText with the form's convention ("0,7" and "0.7"
// are 0.7, "1.234,5" is 1234.5). A text that is not a number, an empty one, and an ambiguous one
// that the form does not settle ("1,700", "1.700") are nullopt: callers report it in their own
// words, naming both readings of an ambiguous one (typedProblem).
std::optional<double> parseTyped(std::string_view text, Convention convention = Convention::Unsettled);
// "" when `text` reads as parseTyped reads it, or is no number at all; for an ambiguous text what
// the user must know: "puede ser 1700 con separador de miles o 1.7 con coma decimal: escriba ...".
std::string typedProblem(std::string_view text, Convention convention = Convention::Unsettled);
// The same naming the field: "" or "<field> "<text>" puede ser 1700 con separador de miles o ...".
std::string typedFieldProblem(const std::string& field, std::string_view text,
                              Convention convention = Convention::Unsettled);



}  // namespace base
