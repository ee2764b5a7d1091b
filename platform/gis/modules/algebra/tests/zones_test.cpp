// Zone statistics, identifiers, areas, perimeters, patches and disaggregation on tiny rasters.
#include <gtest/gtest.h>

#include "platform/gis/modules/algebra/algebra.hpp"

using namespace gis::algebra;

namespace {

// 4 x 3 zones {0, 3, 5} and values.
const std::vector<float> kZones{0, 3, 3, 5,
                                0, 3, 5, 5,
                                0, 0, 5, 5};
const std::vector<float> kValues{1, 2, 4, 6,
                                 0, 0, 7, 1.5f,
                                 9, 0, -2, 3};

TEST(Extract, StatisticsPerZoneAscendingWithBackgroundFirst) {
  using M = std::map<long long, double>;
  EXPECT_EQ(extract(kZones, kValues, 4, Statistic::Minimum), (M{{0, 0}, {3, 0}, {5, -2}}));
  EXPECT_EQ(extract(kZones, kValues, 4, Statistic::Maximum), (M{{0, 9}, {3, 4}, {5, 7}}));
  EXPECT_EQ(extract(kZones, kValues, 4, Statistic::Total), (M{{0, 10}, {3, 6}, {5, 15.5}}));
  // Mean counts the zero-valued cells: zone 3 = (2 + 4 + 0) / 3.
  EXPECT_EQ(extract(kZones, kValues, 4, Statistic::Mean), (M{{0, 2.5}, {3, 2}, {5, 15.5 / 5}}));
}

TEST(Extract, NoBackgroundLineWhenNoZeroCell) {
  const std::vector<float> z{7, 7, 2, 2};
  const std::vector<float> v{1, 3, 5, 5};
  const auto out = extract(z, v, 2, Statistic::Mean);
  EXPECT_EQ(out, (std::map<long long, double>{{2, 5}, {7, 2}}));
}

TEST(Extract, SameRasterTwiceListsIdentifiers) {
  const auto out = extract(kZones, kZones, 4, Statistic::Minimum);
  EXPECT_EQ(out, (std::map<long long, double>{{0, 0}, {3, 3}, {5, 5}}));
}

TEST(Extract, TotalOfMaskIsCellCount) {
  const std::vector<float> mask{0, 1, 1, 0, 1, 1};
  const std::vector<float> zones{4, 4, 4, 4, 4, 4};
  EXPECT_EQ(extract(zones, mask, 3, Statistic::Total), (std::map<long long, double>{{4, 4}}));
}

TEST(Extract, MinimumAndMaximumAreTheStoredCellsExactly) {
  const std::vector<float> z{1, 1};
  const std::vector<float> v{123.456f, 0.1f};
  EXPECT_EQ(extract(z, v, 2, Statistic::Maximum).at(1), 123.456);
  EXPECT_EQ(extract(z, v, 2, Statistic::Minimum).at(1), 0.1);
}

TEST(Extract, SparseIdentifiersAndNegativeZones) {
  // Identifiers far apart take the hashed path; the result is the same.
  const std::vector<float> z{-5, 16000000, 16000000, 0, -5, 3};
  const std::vector<float> v{1, 2, 4, 8, 3, 5};
  const auto out = extract(z, v, 3, Statistic::Total);
  EXPECT_EQ(out, (std::map<long long, double>{{-5, 4}, {0, 8}, {3, 5}, {16000000, 6}}));
}

TEST(Extract, ZoneNotWholeNamesTheCell) {
  const std::vector<float> z{1, 2, 3, 2.5f};
  const std::vector<float> v{0, 0, 0, 0};
  try {
    extract(z, v, 2, Statistic::Mean);
    FAIL() << "no error";
  } catch (const NotWholeCell& e) {
    EXPECT_EQ(e.col, 1);
    EXPECT_EQ(e.row, 1);
    EXPECT_NE(std::string(e.what()).find("2.5"), std::string::npos);
  }
}

TEST(Assign, ListedValuesElseZero) {
  struct Case {
    const char* what;
    std::map<long long, double> values;
    std::vector<float> in, expected;
  } cases[] = {
      {"listed and unlisted", {{1, 10.5}, {3, -2}}, {0, 1, 2, 3, 4}, {0, 10.5f, 0, -2, 0}},
      {"0 listed", {{0, 7}, {2, 1}}, {0, 1, 2}, {7, 0, 1}},
      {"empty values file", {}, {0, 1, 2}, {0, 0, 0}},
      {"sparse identifiers", {{-1, 1}, {50000000, 2}}, {-1, 50000000, 7}, {1, 2, 0}},
  };
  for (auto& c : cases) {
    std::vector<float> cells = c.in;
    assign(cells, 1, c.values);
    EXPECT_EQ(cells, c.expected) << c.what;
  }
  std::vector<float> bad{1, 1.5f};
  EXPECT_THROW(assign(bad, 2, {{1, 1}}), NotWholeCell);
}

TEST(Area, CountsAndSizePerCell) {
  EXPECT_EQ(classCounts(kZones, 4), (std::map<long long, std::uint64_t>{{0, 4}, {3, 3}, {5, 5}}));
  std::vector<float> cells = kZones;
  classSizePerCell(cells, 4, 1.0);
  EXPECT_EQ(cells, (std::vector<float>{4, 3, 3, 5, 4, 3, 5, 5, 4, 4, 5, 5}));
}

TEST(Perim, BlockOfThirtyByThirtyCellsOfThirtyMetres) {
  // A 30 x 30 block of class 1 inside a 32 x 32 raster of 0, cells of 30 m: 4 x 900 m.
  const int n = 32;
  std::vector<float> cells(std::size_t(n * n), 0.0f);
  for (int r = 1; r <= 30; ++r)
    for (int c = 1; c <= 30; ++c) cells[std::size_t(r * n + c)] = 1;
  const auto p = classPerimeters(cells, n, n, 30, 30);
  EXPECT_DOUBLE_EQ(p.at(1), 3600.0);
  // Class 0: the ring's outer border (4 x 32 cells) and its inner edge (4 x 30 cells).
  EXPECT_DOUBLE_EQ(p.at(0), (4 * 32 + 4 * 30) * 30.0);
}

TEST(Perim, NonSquareCellsAndBorders) {
  // 2 x 1: classes 1 | 2; cell width 10, height 4.
  const std::vector<float> cells{1, 2};
  const auto p = classPerimeters(cells, 2, 1, 10, 4);
  EXPECT_DOUBLE_EQ(p.at(1), 2 * 10 + 2 * 4);
  EXPECT_DOUBLE_EQ(p.at(2), 2 * 10 + 2 * 4);
}

TEST(Area, Units) {
  EXPECT_EQ(metresPerUnit("m"), 1.0);
  EXPECT_EQ(metresPerUnit("km"), 1000.0);
  EXPECT_EQ(metresPerUnit("ft"), 0.3048);
  EXPECT_EQ(metresPerUnit("mi"), 1609.344);
  EXPECT_FALSE(metresPerUnit("deg"));
  EXPECT_FALSE(metresPerUnit("radians"));
  EXPECT_FALSE(metresPerUnit("furlongs"));
}

TEST(Group, PatchesNumberedInRowOrder) {
  // 5 x 4
  const std::vector<float> in{1, 1, 0, 2, 2,
                              0, 1, 0, 0, 2,
                              3, 0, 1, 0, 0,
                              3, 3, 0, 1, 1};
  const std::vector<float> four{1, 1, 0, 2, 2,
                                0, 1, 0, 0, 2,
                                3, 0, 4, 0, 0,
                                3, 3, 0, 5, 5};
  EXPECT_EQ(group(in, 5, 4, false), four);
  // With diagonals the 1 at (2,2) joins patch 1 and the 1s at the bottom join it too.
  const std::vector<float> eight{1, 1, 0, 2, 2,
                                 0, 1, 0, 0, 2,
                                 3, 0, 1, 0, 0,
                                 3, 3, 0, 1, 1};
  EXPECT_EQ(group(in, 5, 4, true), eight);
}

TEST(Group, EqualValuesOnlyAndZeroNeverNumbered) {
  const std::vector<float> in{5, 6, 6, 0, 0, 5};
  EXPECT_EQ(group(in, 3, 2, false), (std::vector<float>{1, 2, 2, 0, 0, 3}));
}

TEST(Disaggregate, TotalsConservedByWeight) {
  // Entities 1 (3 cells) and 2 (2 cells), 0 outside. Density in persons per cell.
  const std::vector<float> ids{1, 1, 1, 2, 2, 0};
  const std::vector<float> density{10, 10, 10, 5, 5, 99};
  const std::vector<float> weights{1, 2, 3, 0, 0, 4};
  const auto out = disaggregate(ids, density, weights, 3);
  // Entity 1: total 30 spread 1:2:3; entity 2: weights sum 0, total 10 spread evenly.
  EXPECT_EQ(out, (std::vector<float>{5, 10, 15, 5, 5, 0}));
}

TEST(Disaggregate, NegativeWeightSpreadsEvenly) {
  const std::vector<float> ids{4, 4};
  const std::vector<float> density{3, 5};
  const std::vector<float> weights{-1, 3};
  EXPECT_EQ(disaggregate(ids, density, weights, 2), (std::vector<float>{4, 4}));
}

}  // namespace
