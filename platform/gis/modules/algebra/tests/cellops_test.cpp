// Cell-by-cell operations on tiny rasters with hand-computed results.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "platform/gis/modules/algebra/algebra.hpp"

using namespace gis::algebra;

namespace {

struct OverlayCase {
  int op;
  float a, b, expected;
};

TEST(Overlay, OperationTable) {
  const OverlayCase cases[] = {
      {1, 2.5f, 4.0f, 6.5f},      {2, 2.5f, 4.0f, -1.5f},      {3, 2.5f, 4.0f, 10.0f},
      {4, 3.0f, 4.0f, 0.75f},     {41, 3.0f, 4.0f, 0.75f},     {42, 3.0f, 4.0f, 0.75f},
      {4, 3.0f, 0.0f, 0.0f},      {41, -3.0f, 0.0f, 0.0f},     {42, 0.0f, 0.0f, 0.0f},
      {6, 2.0f, 10.0f, 1024.0f},  {6, 0.7f, 2.0f, 0.49f},      {6, 0.0f, -1.0f, 0.0f},
      {6, -8.0f, 0.5f, 0.0f},     {6, -2.0f, 3.0f, -8.0f},     {7, 5.0f, 9.0f, 5.0f},
      {7, 0.0f, 9.0f, 9.0f},      {7, -1.0f, 9.0f, -1.0f},     {1, 3e38f, 3e38f, 0.0f},
      {1, 20000.0f, 20000.0f, 40000.0f},
  };
  for (const auto& c : cases) {
    std::vector<float> a{c.a};
    const std::vector<float> b{c.b};
    overlay(a, b, c.op);
    EXPECT_FLOAT_EQ(a[0], c.expected) << "op " << c.op << " a " << c.a << " b " << c.b;
  }
}

TEST(Overlay, ValidCodesAndIntegerResult) {
  for (int op : {1, 2, 3, 4, 41, 42, 6, 7}) EXPECT_TRUE(overlayOpValid(op)) << op;
  for (int op : {0, 5, 8, 43, -1}) EXPECT_FALSE(overlayOpValid(op)) << op;
  for (int op : {1, 2, 3, 7}) EXPECT_TRUE(overlayKeepsInteger(op));
  for (int op : {4, 41, 42, 6}) EXPECT_FALSE(overlayKeepsInteger(op));
}

TEST(Overlay, WholeRasterInPlace) {
  std::vector<float> a{1, 2, 3, 4, 5, 6};
  const std::vector<float> b{6, 5, 4, 3, 2, 1};
  overlay(a, b, 2);
  EXPECT_EQ(a, (std::vector<float>{-5, -3, -1, 1, 3, 5}));
}

TEST(Scalar, OperationTable) {
  struct Case {
    int op;
    double value;
    float in, expected;
  } cases[] = {
      {1, 300, -10.5f, 289.5f},  {2, 32, 50, 18},         {3, -1, 4, -4},
      {3, 0.555555555555556, 18, 10.000000000000008f},    {4, 4, 10, 2.5f},
      {5, 3, -2, -8},            {5, 2, -3, 9},           {5, 0.5, -4, 0},
      {5, -1, 0, 0},             {1, 4.903E-9, 1, 1.000000004903f},
  };
  for (const auto& c : cases) {
    std::vector<float> a{c.in};
    scalar(a, c.op, c.value);
    EXPECT_FLOAT_EQ(a[0], c.expected) << "op " << c.op << " value " << c.value;
  }
}

TEST(Scalar, DivisionByZeroRefused) {
  std::vector<float> a{1, 2};
  EXPECT_THROW(scalar(a, 4, 0.0), std::invalid_argument);
  EXPECT_FALSE(scalarOpValid(6));
  EXPECT_TRUE(scalarOpValid(5));
}

TEST(Transform, OperationTable) {
  const double pi = std::numbers::pi;
  struct Case {
    int op;
    float in;
    double expected;
  } cases[] = {
      {1, 4, 0.25},   {1, 0, 0},          {3, 1, std::exp(1.0)}, {3, 1000, 0},
      {5, 16, 4},     {5, -1, 0},         {6, -3, 9},            {7, float(pi / 6), 0.5},
      {8, 0, 1},      {9, float(pi / 4), 1}, {11, 1, 0},         {11, -1, pi},
      {11, 1.5f, 0},  {11, -2, pi},       {11, 0.5f, pi / 3},    {13, 180, pi},
      {13, 90, pi / 2},
  };
  for (const auto& c : cases) {
    std::vector<float> a{c.in};
    transform(a, c.op);
    EXPECT_NEAR(a[0], c.expected, 1e-6) << "op " << c.op << " in " << c.in;
  }
  for (int op : {0, 2, 4, 10, 12, 14}) EXPECT_FALSE(transformOpValid(op)) << op;
}

std::vector<ReclassClass> triples(std::initializer_list<double> numbers) {
  std::vector<ReclassClass> out;
  auto it = numbers.begin();
  while (it != numbers.end()) {
    ReclassClass c;
    c.newValue = *it++;
    c.from = *it++;
    c.to = *it++;
    out.push_back(c);
  }
  return out;
}

TEST(Reclass, ClassRules) {
  struct Case {
    const char* what;
    std::vector<ReclassClass> classes;
    bool real;
    std::vector<float> in, expected;
  } cases[] = {
      {"zone mask: 0 stays 0, [1,999999) -> 1", triples({0, 0, 0, 1, 1, 999999}), false,
       {0, 1, 5, 999999, -3}, {0, 1, 1, 999999, -3}},
      {"exactly 0 -> 20000 (from = to)", triples({20000, 0, 0}), false, {0, 1, -1}, {20000, 1, -1}},
      {"value 1 only; unmatched kept", triples({1, 1, 1, 0, 2, 9999}), false,
       {0, 1, 2, 3, 9999}, {0, 1, 0, 0, 9999}},
      {"[1,S) with S = 0.8 matches nothing", triples({0, 1, 0.8}), true, {0.5f, 1, 2}, {0.5f, 1, 2}},
      {"-9999 as a bound: one class, -10000 kept", triples({0, -9999, 0}), true,
       {-10000, -9999, -5, 0, 3}, {-10000, 0, 0, 0, 3}},
      {"overlapping classes: the first wins", triples({1, 0, 10, 2, 5, 20}), false,
       {0, 5, 9, 10, 15}, {1, 1, 1, 2, 2}},
      {"half-open upper bound", triples({7, 1, 99999}), false, {99998, 99999, 1}, {7, 99999, 7}},
      {"patch 1 -> 1, patches 2..9998 -> 2", triples({0, 0, 1, 1, 1, 2, 2, 2, 9999}), false,
       {0, 1, 2, 9998, 9999}, {0, 1, 2, 2, 9999}},
      {"streams -> 1, [0,1) -> -1", triples({1, 1, 99999999, -1, 0, 1}), true,
       {0, 0.5f, 1, 250}, {-1, -1, 1, 1}},
  };
  for (auto& c : cases) {
    std::vector<float> cells = c.in;
    reclass(cells, c.classes, c.real);
    EXPECT_EQ(cells, c.expected) << c.what;
  }
}

TEST(Reclass, BoundsComparedAsFourByteReals) {
  // The maximum of a real raster, read back from its documentation as a double, is 0.1f widened;
  // a bound typed as "0.1" must still catch that cell ("from mx to mx").
  const float cell = 0.1f;
  std::vector<float> cells{cell, 0.0f, 0.05f};
  reclass(cells, triples({0, 0, 0.1, 1, 0.1, 0.1}), true);
  EXPECT_EQ(cells, (std::vector<float>{1, 0, 0}));
  // [lo, m) with lo = m - 0.00001: the maximum keeps its own value.
  std::vector<float> top{123.456f, 123.45599f};
  reclass(top, triples({0, 0, 123.45599, 1, 123.45599, 123.456}), true);
  EXPECT_EQ(top, (std::vector<float>{123.456f, 1}));
}

TEST(Convert, RoundHalfEven) {
  std::vector<float> cells{0.5f, 1.5f, 2.5f, -0.5f, -1.5f, 12.7f, 3.2f};
  roundHalfEven(cells);
  EXPECT_EQ(cells, (std::vector<float>{0, 2, 2, -0.0f, -2, 13, 3}));
}

TEST(ExactCellValue, ShortestTextOfTheStoredReal) {
  EXPECT_EQ(exactCellValue(123.456f), 123.456);
  EXPECT_EQ(exactCellValue(0.1f), 0.1);
  EXPECT_EQ(exactCellValue(12.0f), 12.0);
  EXPECT_EQ(float(exactCellValue(1.0f / 3.0f)), 1.0f / 3.0f);
}

}  // namespace
