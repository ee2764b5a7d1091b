// Jet's documented results for the registered functions, checked through SQL.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/db/database.hpp"

namespace {

struct Case {
  const char* sql;  // an expression
  db::Value expected;
};

db::Value eval(db::Database& d, const std::string& expr) { return d.scalar("SELECT " + expr); }

void runTable(const std::vector<Case>& cases) {
  db::Database d = db::Database::openImage("functions");
  for (const auto& c : cases) {
    db::Value got = eval(d, c.sql);
    if (c.expected.isReal() && got.isReal())
      EXPECT_DOUBLE_EQ(got.real(), c.expected.real()) << c.sql;
    else
      EXPECT_EQ(got, c.expected) << c.sql << " gave " << got.toText();
  }
}

void expectError(const char* expr, const char* message) {
  db::Database d = db::Database::openImage("functions");
  try {
    eval(d, expr);
    ADD_FAILURE() << expr << " should fail";
  } catch (const db::Error& e) {
    EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << expr << ": " << e.what();
  }
}

TEST(JetFunctions, Round) {
  runTable({
      {"Round(2.5)", 2.0}, {"Round(3.5)", 4.0}, {"Round(-2.5)", -2.0}, {"Round(0.5)", 0.0},
      {"Round(1.5)", 2.0}, {"Round(2.25, 1)", 2.2}, {"Round(2.75, 1)", 2.8}, {"Round(0.125, 2)", 0.12},
      {"Round(2.675, 2)", 2.67},  // 2.67499999... in binary
      {"Round(12.3456, 1)", 12.3}, {"Round(7)", 7}, {"Round(7, 2)", 7}, {"Round(NULL)", nullptr},
      {"Round(1.005, 2)", 1.0}, {"Round('2.5')", 2.0}, {"Round(-0.4)", 0.0},
      {"Round(123456.789, 0)", 123457.0},
  });
  expectError("Round(1.5, -1)", "argumento no válido");
  expectError("Round(1.5, 1.5)", "argumento no válido");
  expectError("Round('x')", "tipo de datos no coincide");
}

TEST(JetFunctions, IntFix) {
  runTable({
      {"Int(-2.5)", -3.0}, {"Int(2.5)", 2.0}, {"Int(-2)", -2}, {"Int('2009')", 2009},
      {"Int(NULL)", nullptr}, {"Fix(-2.5)", -2.0}, {"Fix(2.7)", 2.0}, {"Fix(-8.4)", -8.0},
      {"Int(-8.4)", -9.0}, {"Int(LeftStr('200901', 4))", 2009},
  });
}

TEST(JetFunctions, Arithmetic) {
  const double e = std::exp(1.0);
  runTable({
      {"Div(1, 3)", 1.0 / 3.0}, {"Div(7, 2)", 3.5}, {"Div(5, 0)", nullptr}, {"Div(NULL, 2)", nullptr},
      {"Pow(2, 10)", 1024.0}, {"Pow(Pow(2, 3), 2)", 64.0}, {"-Pow(3, 2)", -9.0}, {"Pow(-8, 1.0/3)", nullptr},
      {"Pow(0, -1)", nullptr}, {"Pow(10, 400)", nullptr}, {"Pow(4, 0.5)", 2.0},
      {"Log(1)", 0.0}, {"Log(0)", nullptr}, {"Log(-1)", nullptr}, {"Log(100)", std::log(100.0)},
      {"Exp(1)", e}, {"Exp(1000)", nullptr}, {"Sqr(9)", 3.0}, {"Sqr(2)", std::sqrt(2.0)}, {"Sqr(-1)", nullptr},
      {"Abs(-3)", 3}, {"Abs(-2.5)", 2.5}, {"Abs(' -4 ')", 4},
      {"Mod(5.5, 2)", 0}, {"Mod(-7, 3)", -1}, {"Mod(7, -3)", 1}, {"Mod(10, 4)", 2}, {"Mod(4.5, 2)", 0},
      {"Mod(5, 0)", nullptr}, {"Mod(2009, 4)", 1},
      {"CLng(2.5)", 2}, {"CLng(3.5)", 4}, {"CLng(-2.5)", -2}, {"CLng('12')", 12}, {"CInt(32767)", 32767},
      {"CByte(255.4)", 255}, {"CLng(NULL)", nullptr},
  });
  EXPECT_DOUBLE_EQ(eval(*std::make_unique<db::Database>(db::Database::openImage("x")), "Log(Exp(1))").real(), 1.0);
  expectError("Abs('x')", "tipo de datos no coincide");
  expectError("Sqr('abc')", "tipo de datos no coincide");
  expectError("CLng(2147483648)", "desbordamiento");
  expectError("CInt(32768)", "desbordamiento");
  expectError("CByte(-1)", "desbordamiento");
  expectError("CLng(1e10)", "desbordamiento");
}

TEST(JetFunctions, Text) {
  runTable({
      {"Cat(NULL, '_', 'a')", "_a"}, {"Cat(1.0, '_', 2)", "1_2"}, {"Cat(NULL, NULL)", nullptr},
      {"Cat('A01', '_', 3)", "A01_3"}, {"Cat(0.1, '')", "0.1"}, {"Cat(4.903E-9)", "4.903E-9"},
      {"Cat(1.0/3)", "0.333333333333333"},
      {"Val('12abc')", 12.0}, {"Val(' 1 2')", 12.0}, {"Val('2a')", 2.0}, {"Val('abc')", 0.0},
      {"Val('  -3.5x')", -3.5}, {"Val('1.5E2')", 150.0}, {"Val('1D2')", 100.0}, {"Val('&HFF')", 255.0},
      {"Val('&O17')", 15.0}, {"Val('&HFFFF')", -1.0}, {"Val('1,5')", 1.0}, {"Val('')", 0.0},
      {"Val(NULL)", nullptr}, {"Val(7)", 7}, {"Val('.5')", 0.5}, {"Val('2e')", 2.0},
      {"LeftStr(200901, 4)", "2009"}, {"RightStr(200901, 2)", "01"}, {"LeftStr('Población', 5)", "Pobla"},
      {"RightStr('Población', 3)", "ión"}, {"LeftStr('abc', 10)", "abc"}, {"LeftStr('abc', -1)", nullptr},
      {"LeftStr(NULL, 2)", nullptr}, {"LeftStr('abc', 0)", ""}, {"RightStr(2.5, 1)", "5"},
      {"Mid('Población', 4, 3)", "lac"}, {"Mid('abcdef', 3)", "cdef"}, {"Mid('abc', 5)", ""},
      {"Mid('abc', 0)", nullptr}, {"Mid(NULL, 1)", nullptr},
      {"InStr('abcabc', 'c')", 3}, {"InStr(4, 'abcabc', 'c')", 6}, {"InStr('Río_Alto', '_')", 4},
      {"InStr('ABC', 'b')", 2}, {"InStr('abc', 'x')", 0}, {"InStr('abc', '')", 1},
      {"InStr('POBLACIÓN', 'ción')", 6}, {"InStr(NULL, 'a')", nullptr},
      {"UCase('población')", "POBLACIÓN"}, {"UCase('o')", "O"}, {"UCase(NULL)", nullptr},
      {"Nz(NULL, 0)", 0}, {"Nz(NULL)", ""}, {"Nz(5, 0)", 5},
  });
}

TEST(JetFunctions, NoCaseBeyondAscii) {
  db::Database d = db::Database::openImage("collation");
  d.exec("CREATE TABLE t (s TEXT(255) COLLATE NOCASE)");
  for (const char* s : {"Hombre", "HOMBRE", "Población", "POBLACIÓN", "poblacion"})
    d.exec("INSERT INTO t VALUES (?1)", {db::Value(s)});
  // Accent-sensitive: "poblacion" stays apart from "Población".
  EXPECT_EQ(d.scalar("SELECT count(*) FROM (SELECT DISTINCT s FROM t)").integer(), 3);
  EXPECT_EQ(d.scalar("SELECT count(*) FROM t WHERE s = 'población'").integer(), 2);
  EXPECT_EQ(d.scalar("SELECT 'á' = 'Á' COLLATE NOCASE").integer(), 1);
  EXPECT_EQ(d.scalar("SELECT 'ß' = 'SS' COLLATE NOCASE").integer(), 0);  // simple folding only
  EXPECT_EQ(d.scalar("SELECT min(s) FROM t").text(), "Hombre");
}

TEST(JetFunctions, UsableFromSchemaOfUntrustedFile) {
  // Views in a user's file may call our functions: they are registered innocuous.
  db::Database d = db::Database::openImage("views");
  d.exec("CREATE TABLE t (x DOUBLE)");
  d.exec("INSERT INTO t VALUES (2.5)");
  d.exec("CREATE VIEW v AS SELECT Round(x) AS r, Div(x, 2) AS h FROM t");
  EXPECT_EQ(d.scalar("SELECT r FROM v").real(), 2.0);
  EXPECT_EQ(d.scalar("SELECT h FROM v").real(), 1.25);
}

TEST(JetFunctions, JetRoundInCode) {
  EXPECT_EQ(db::jetRound(2.5, 0), 2.0);
  EXPECT_EQ(db::jetRound(-3.5, 0), -4.0);
  EXPECT_EQ(db::jetRound(0.125, 2), 0.12);
  EXPECT_EQ(db::jetRound(0.375, 2), 0.38);
  EXPECT_EQ(db::jetRound(1234.5678, 2), 1234.57);
}

}  // namespace
