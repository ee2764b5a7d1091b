#include "platform/base/numtext.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

namespace {

struct GeneralCase {
  double value;
  const char* text;
};

// Published outputs of the Pascal runtime's general format (15 digits), plus closed-form cases.
const GeneralCase kGeneral[] = {
    {4.903e-9, "4.903E-9"},
    {0.1, "0.1"},
    {1.0 / 3.0, "0.333333333333333"},
    {2.0 / 3.0, "0.666666666666667"},
    {5.0 / 9.0, "0.555555555555556"},
    {1e20, "1E20"},
    {1e100, "1E100"},
    {-0.0, "0"},
    {0.0, "0"},
    {12.0, "12"},
    {-12.5, "-12.5"},
    {1200.0, "1200"},
    {0.3, "0.3"},
    {0.1 + 0.2, "0.3"},  // 0.30000000000000004 at 15 digits
    {1234567890.123456789, "1234567890.12346"},
    {1234567890123456.123, "1.23456789012346E15"},
    {999999999999999.0, "999999999999999"},
    {1e15, "1E15"},
    {0.123456789012345678, "0.123456789012346"},
    {1.234567890123456789e308, "1.23456789012346E308"},
    {0.0000442615029219009, "4.42615029219009E-5"},
    {0.000442615029219009, "0.000442615029219009"},
    {0.0001, "0.0001"},
    {0.00001, "1E-5"},
    {-2.5e-7, "-2.5E-7"},
    {0.0174532925199433, "0.0174532925199433"},
    {static_cast<double>(123.456f), "123.456001281738"},
    {static_cast<double>(0.1f), "0.100000001490116"},
};

TEST(NumText, GeneralFormat) {
  for (const auto& c : kGeneral) EXPECT_EQ(base::formatGeneral(c.value), c.text) << c.text;
}

TEST(NumText, GeneralFormatOtherPrecision) {
  EXPECT_EQ(base::formatGeneral(static_cast<double>(123.456f), 7), "123.456");
  EXPECT_EQ(base::formatGeneral(1000.0, 9), "1000");
  EXPECT_EQ(base::formatGeneral(1.0 / 3.0, 7), "0.3333333");
  EXPECT_EQ(base::formatGeneral(12345678.0, 7), "1.234568E7");
}

TEST(NumText, GeneralTextValueIsWhatTheTextReadsBack) {
  EXPECT_EQ(base::generalTextValue(540000), 540000);
  EXPECT_EQ(base::generalTextValue(0.1), 0.1);
  // 1/3 keeps 15 significant digits, as its text does.
  EXPECT_EQ(base::generalTextValue(1.0 / 3), 0.333333333333333);
  EXPECT_NE(base::generalTextValue(1.0 / 3), 1.0 / 3);
}

TEST(NumText, GeneralList) {
  EXPECT_EQ(base::formatGeneralList({}), "");
  EXPECT_EQ(base::formatGeneralList({7}), "7");
  EXPECT_EQ(base::formatGeneralList({7, 4}), "7 y 4");
  EXPECT_EQ(base::formatGeneralList({2, 0.5, 1e39}), "2, 0.5 y 1E39");
  // Beyond `most`, the first ones and how many more.
  EXPECT_EQ(base::formatGeneralList({1, 2, 3}, 3), "1, 2 y 3");
  EXPECT_EQ(base::formatGeneralList({1, 2, 3, 4, 5}, 2), "1, 2 y 3 más");
  EXPECT_EQ(base::spanishList({"a", "b (c)"}, 1), "a y 1 más");
}

TEST(NumText, GeneralFormatIgnoresLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  std::string saved = old ? old : "C";
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "es_ES.UTF-8"))
    GTEST_SKIP() << "no comma-decimal locale installed";
  EXPECT_EQ(base::formatGeneral(2.5), "2.5");
  EXPECT_EQ(base::formatFixed(2.5, 2), "2.50");
  EXPECT_EQ(base::formatPascal(1200.0), " 1.20000000000000E+0003");
  EXPECT_EQ(base::parseNumber("2.5"), 2.5);
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(NumText, NonFinite) {
  EXPECT_EQ(base::formatGeneral(std::numeric_limits<double>::infinity()), "INF");
  EXPECT_EQ(base::formatGeneral(-std::numeric_limits<double>::infinity()), "-INF");
  EXPECT_EQ(base::formatGeneral(std::nan("")), "NAN");
}

TEST(NumText, Fixed) {
  struct C {
    double v;
    int d;
    const char* text;
  } cases[] = {
      {2.5, 4, "2.5000"}, {-0.0, 4, "0.0000"}, {-0.001, 2, "0.00"}, {1.005, 2, "1.00"},  // 1.00499999...
      {2.675, 2, "2.67"}, {0.125, 2, "0.12"},  // exact binary tie goes to even
      {123.456, 0, "123"}, {-1.5, 1, "-1.5"}, {1e20, 1, "100000000000000000000.0"},
      {99.995, 6, "99.995000"},
  };
  for (const auto& c : cases) EXPECT_EQ(base::formatFixed(c.v, c.d), c.text) << c.text;
}

TEST(NumText, RoundTrip) {
  struct C {
    double v;
    const char* text;
  } cases[] = {
      {0.1, "0.1"}, {-0.0, "0"}, {12.0, "12"}, {1e20, "100000000000000000000"},
      {0.1 + 0.2, "0.30000000000000004"}, {-123.25, "-123.25"}, {1e-7, "0.0000001"},
      {static_cast<double>(0.1f), "0.10000000149011612"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base::formatRoundTrip(c.v), c.text);
    EXPECT_EQ(base::parseNumber(base::formatRoundTrip(c.v)), c.v);
  }
}

TEST(NumText, Pascal) {
  struct C {
    double v;
    const char* text;
  } cases[] = {
      {456789.5, " 4.56789500000000E+0005"},
      {1200.0, " 1.20000000000000E+0003"},
      {-0.001, "-1.00000000000000E-0003"},
      {0.0, " 0.00000000000000E+0000"},
      {1.0 / 3.0, " 3.33333333333333E-0001"},
      {-2.0 / 3.0, "-6.66666666666667E-0001"},
      {1e300, " 1.00000000000000E+0300"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base::formatPascal(c.v), c.text);
    EXPECT_EQ(std::string(c.text).size(), 23u);
  }
}

TEST(NumText, ParseNumber) {
  struct C {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"12", 12.0}, {" 12 ", 12.0}, {"-3.5", -3.5}, {"+3.5", 3.5}, {".5", 0.5}, {"5.", 5.0},
      {"4.903E-9", 4.903e-9}, {"1e20", 1e20}, {"1E+0005", 1e5}, {"0.1", 0.1},
      {"1e-400", 0.0},
      {"", std::nullopt}, {" ", std::nullopt}, {"2,5", std::nullopt}, {"1.2.3", std::nullopt},
      {"abc", std::nullopt}, {"12abc", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt},
      {"1e400", std::nullopt}, {"0x10", std::nullopt}, {".", std::nullopt}, {"-", std::nullopt},
      {"1e", std::nullopt}, {"0 OR 1=1", std::nullopt}, {"1 2", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(base::parseNumber(c.text), c.value) << "'" << c.text << "'";
}

TEST(NumText, ParseWhole) {
  struct C {
    const char* text;
    std::optional<long long> value;
  } cases[] = {
      {"12", 12}, {"12.0", 12}, {"-7", -7}, {" 3 ", 3}, {"1E3", 1000}, {"+4", 4},
      {"9007199254740993", 9007199254740993LL},  // beyond a double's exact integers
      {"12.5", std::nullopt}, {"x", std::nullopt}, {"", std::nullopt}, {"1e30", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(base::parseWhole(c.text), c.value) << "'" << c.text << "'";
}

TEST(NumText, ParseTyped) {
  struct C {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"0,7", 0.7}, {"0.7", 0.7}, {" 0,7 ", 0.7}, {"-2,5", -2.5}, {",5", 0.5}, {"5,", 5.0},
      {"12", 12.0}, {"1,5E3", 1500.0}, {"4.903E-9", 4.903e-9}, {"\t3,25\t", 3.25},
      {"", std::nullopt}, {" ", std::nullopt}, {",", std::nullopt}, {"1,2,3", std::nullopt},
      {"1.234,5", 1234.5}, {"1,234.5", 1234.5}, {"0,7 m", std::nullopt},
      {"1,700", std::nullopt}, {"1.700", std::nullopt}, {"1.2.3", std::nullopt}, {"12.34.567", std::nullopt},
      {"abc", std::nullopt}, {"nan", std::nullopt}, {"1e400", std::nullopt}, {"0,7;DROP", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(base::parseTyped(c.text), c.value) << "'" << c.text << "'";
  EXPECT_EQ(base::typedDecimalPoint("-12,5"), "-12.5");
  EXPECT_EQ(base::typedDecimalPoint("1,2,3"), "1.2.3");
  EXPECT_EQ(base::typedDecimalPoint("0.7"), "0.7");
  EXPECT_EQ(base::typedDecimalPoint("1.234,50"), "1234.50");
  EXPECT_EQ(base::typedDecimalPoint("1,234,567"), "1234567");
  EXPECT_EQ(base::typedDecimalPoint("1,300", base::Convention::Comma), "1.300");
  EXPECT_EQ(base::typedDecimalPoint("1.300", base::Convention::Comma), "1300");
  EXPECT_EQ(base::typedDecimalPoint("1,300", base::Convention::Point), "1300");
}

// Each text with the convention of its column or file: how it reads.
TEST(NumText, ReadNumberTextByConvention) {
  using K = base::NumberText::Kind;
  using C = base::Convention;
  const C U = C::Unsettled, P = C::Point, M = C::Comma;
  struct Case {
    const char* text;
    C convention;
    K kind;
    double value;   // Number
    C settles;
  } cases[] = {
      // Texts that settle their own reading.
      {"8.599,0", U, K::Number, 8599, M},      {"1.234.567", U, K::Number, 1234567, M},
      {"1,234.5", U, K::Number, 1234.5, P},    {"1,234,567", U, K::Number, 1234567, P},
      {"12,5", U, K::Number, 12.5, M},         {"0,125", U, K::Number, 0.125, M},
      {"1332,500", U, K::Number, 1332.5, M},   {"12.5", U, K::Number, 12.5, P},
      {"0.125", U, K::Number, 0.125, P},       {"-98,575236", U, K::Number, -98.575236, M},
      {" 595,0 ", U, K::Number, 595, M},       {"1,5E-03", U, K::Number, 0.0015, M},
      {"17", U, K::Number, 17, U},             {"-3", P, K::Number, -3, U},
      // Three digits after one separator: either reading, until a convention settles it.
      {"10,121", U, K::Ambiguous, 0, U},       {"1.205", U, K::Ambiguous, 0, U},
      {"-98,575", U, K::Ambiguous, 0, U},      {"10.121", U, K::Ambiguous, 0, U},
      {"1,300", M, K::Number, 1.3, U},         {"1.205", M, K::Number, 1205, U},
      {"1.205", P, K::Number, 1.205, U},       {"10,121", P, K::Number, 10121, U},
      {"1.300", M, K::Number, 1300, U},        {"-98,575", M, K::Number, -98.575, U},
      // A text of the other convention is no number under a settled one.
      {"12.5", M, K::NotNumber, 0, P},         {"12,5", P, K::NotNumber, 0, M},
      {"8.599,0", P, K::NotNumber, 0, M},
      // Not numbers whatever the convention.
      {"1.234,5,6", U, K::NotNumber, 0, U},    {"1,2,3", U, K::NotNumber, 0, U},
      {"12.34.567", U, K::NotNumber, 0, U},    {"1.23,5", U, K::NotNumber, 0, U},
      {"1,000E3", U, K::Number, 1000, M},         {"n/d", M, K::NotNumber, 0, U},
      {"", U, K::NotNumber, 0, U},             {"E-03", U, K::NotNumber, 0, U},
  };
  for (const auto& c : cases) {
    const base::NumberText n = base::readNumberText(c.text, c.convention);
    EXPECT_EQ(n.kind, c.kind) << "'" << c.text << "'";
    if (c.kind == K::Number) EXPECT_DOUBLE_EQ(n.value, c.value) << "'" << c.text << "'";
    EXPECT_EQ(n.settles, c.settles) << "'" << c.text << "'";
  }
  const base::NumberText a = base::readNumberText("1.205");
  EXPECT_EQ(base::bothReadings(a), "1205 con separador de miles o 1.205 con punto decimal");
  EXPECT_EQ(base::bothReadings(base::readNumberText("10,121")),
            "10121 con separador de miles o 10.121 con coma decimal");
  EXPECT_EQ(base::typedProblem("1,700"),
            "puede ser 1700 con separador de miles o 1.700 con coma decimal: escriba el número sin separador de "
            "miles (1700) o con cuatro decimales (1,7000).");
  EXPECT_EQ(base::typedProblem("0,5"), "");
  EXPECT_EQ(base::typedProblem("1,700", C::Comma), "");
  EXPECT_EQ(base::parseTyped("1,700", C::Comma), 1.7);
}

}  // namespace
