#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/gis/modules/surface/multireg.hpp"

namespace gis {
namespace {

std::string problemOf(const std::vector<ValuesById>& xs, const ValuesById& y) {
  try {
    multipleRegression(xs, y);
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return {};
}

TEST(Multireg, SimpleRegressionMatchesTextbookFormulas) {
  // Rainfall against altitude at six stations (ids not in line order, one id only in one file).
  const ValuesById altitude = {{3, 120}, {5, 340}, {7, 560}, {9, 800}, {11, 910}, {13, 1200}, {99, 50}};
  const ValuesById rain = {{3, 610}, {5, 655}, {7, 700}, {9, 790}, {11, 800}, {13, 900}, {42, 1}};
  const auto reg = multipleRegression({altitude}, rain);
  ASSERT_EQ(reg.observations, 6);
  // b1 = Sxy / Sxx, b0 = mean y - b1 mean x, s^2 = SSE / (n - 2), SE(b1) = s / sqrt(Sxx),
  // SE(b0) = s sqrt(1/n + mean x^2 / Sxx).
  const double xs[] = {120, 340, 560, 800, 910, 1200}, ys[] = {610, 655, 700, 790, 800, 900};
  double mx = 0, my = 0;
  for (int i = 0; i < 6; ++i) mx += xs[i] / 6, my += ys[i] / 6;
  double sxx = 0, sxy = 0, syy = 0;
  for (int i = 0; i < 6; ++i) {
    sxx += (xs[i] - mx) * (xs[i] - mx);
    sxy += (xs[i] - mx) * (ys[i] - my);
    syy += (ys[i] - my) * (ys[i] - my);
  }
  const double b1 = sxy / sxx, b0 = my - b1 * mx;
  const double sse = syy - b1 * sxy, s = std::sqrt(sse / 4);
  EXPECT_NEAR(reg.coefficients[0], b0, 1e-9);
  EXPECT_NEAR(reg.coefficients[1], b1, 1e-12);
  EXPECT_NEAR(reg.standardErrors[1], s / std::sqrt(sxx), 1e-12);
  EXPECT_NEAR(reg.standardErrors[0], s * std::sqrt(1.0 / 6 + mx * mx / sxx), 1e-9);
  EXPECT_NEAR(reg.tValues[1], b1 / (s / std::sqrt(sxx)), 1e-9);
  EXPECT_NEAR(reg.r2, sxy * sxy / (sxx * syy), 1e-12);
  EXPECT_NEAR(reg.standardError, s, 1e-9);
  EXPECT_EQ(reg.predicted.size(), 6u);
  EXPECT_NEAR(reg.predicted.at(9), b0 + b1 * 800, 1e-9);
  EXPECT_NEAR(reg.residuals.at(9), 790 - (b0 + b1 * 800), 1e-9);
  EXPECT_EQ(reg.residuals.count(99), 0u);
}

TEST(Multireg, TwoVariablesMatchNormalEquations) {
  ValuesById x1, x2, y;
  for (int i = 1; i <= 12; ++i) {
    x1[i] = 100.0 * i + (i % 3) * 17;
    x2[i] = std::sin(i) * 40 + 3 * i;
    y[i] = 5 + 0.8 * x1[i] - 2.5 * x2[i] + ((i * 7) % 5 - 2) * 3.0;
  }
  const auto reg = multipleRegression({x1, x2}, y);
  Eigen::MatrixXd a(12, 3);
  Eigen::VectorXd b(12);
  for (int i = 1; i <= 12; ++i) {
    a.row(i - 1) << 1, x1[i], x2[i];
    b(i - 1) = y[i];
  }
  const Eigen::VectorXd beta = (a.transpose() * a).ldlt().solve(a.transpose() * b);
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(reg.coefficients[j], beta(j), 1e-7 * std::max(1.0, std::fabs(beta(j))));
  const Eigen::VectorXd e = b - a * beta;
  const Eigen::MatrixXd cov = (e.squaredNorm() / 9) * (a.transpose() * a).inverse();
  for (int j = 0; j < 3; ++j) EXPECT_NEAR(reg.standardErrors[j], std::sqrt(cov(j, j)), 1e-7 * std::sqrt(cov(j, j)));
}

TEST(Multireg, ExactFitAndErrors) {
  const ValuesById x = {{1, 1}, {2, 2}, {3, 3}, {4, 5}};
  ValuesById y;
  for (auto [id, v] : x) y[id] = 2 + 3 * v;
  const auto reg = multipleRegression({x}, y);
  EXPECT_NEAR(reg.coefficients[0], 2, 1e-12);
  EXPECT_NEAR(reg.coefficients[1], 3, 1e-12);
  EXPECT_NEAR(reg.r2, 1, 1e-12);

  EXPECT_EQ(problemOf({{{1, 5}, {2, 6}}}, {{1, 1}, {2, 2}, {3, 3}}), "2 observations, at least 3 needed for 1 variable");
  EXPECT_EQ(problemOf({{{1, 5}, {2, 6}, {3, 1}}, {{1, 5}, {2, 6}, {3, 1}}}, {{1, 1}, {2, 2}, {3, 3}}),
            "3 observations, at least 4 needed for 2 variables");
  const ValuesById flat = {{1, 700}, {2, 700}, {3, 700}, {4, 700}};
  EXPECT_NE(problemOf({flat}, {{1, 1}, {2, 2}, {3, 3}, {4, 9}}).find("singular design"), std::string::npos);
  const ValuesById a = {{1, 1}, {2, 4}, {3, 2}, {4, 8}, {5, 3}}, twice = {{1, 2}, {2, 8}, {3, 4}, {4, 16}, {5, 6}};
  EXPECT_NE(problemOf({a, twice}, {{1, 1}, {2, 2}, {3, 3}, {4, 9}, {5, 4}}).find("singular design"), std::string::npos);
}

TEST(Multireg, NumbersFitTheirColumns) {
  struct Case {
    double v;
    int width;
    const char* text;
  };
  const Case cases[] = {{25.123456, 9, "25.123456"},  {-0.006523, 9, "-0.006523"}, {1.0 / 3, 9, "0.3333333"},
                        {-1.0 / 3, 9, "-0.333333"},   {12, 9, "       12"},        {123456789012.0, 9, "1.2346E11"},
                        {-4.903e-9, 9, "-4.903E-9"}, {2.5, 8, "     2.5"},        {1234.56789, 8, "1234.568"}};
  for (const auto& c : cases) EXPECT_EQ(fitNumber(c.v, c.width), c.text) << c.v;
}

TEST(Multireg, ReportPutsCoefficientsWhereTheCallersReadThem) {
  ValuesById alt, rain;
  for (int i = 1; i <= 8; ++i) {
    alt[i] = 150.0 * i;
    rain[i] = 25.123456 + 0.4 * alt[i] + (i % 2 ? 3 : -3);
  }
  const auto reg = multipleRegression({alt}, rain);
  const auto lines = regressionReport(reg, "~$~Vlm_1", {"~$~Vlm_1_1"});
  ASSERT_EQ(lines.size(), 30u);
  for (int i : {28, 29}) {
    const std::string& line = lines[std::size_t(i)];
    ASSERT_EQ(line.size(), 42u);
    // Copy(line, Length(line) - 29, 9) in the callers' 1-based indexing.
    const std::string field = line.substr(line.size() - 30, 9);
    EXPECT_NEAR(std::stod(field), reg.coefficients[std::size_t(i - 28)],
                1e-6 * std::max(1.0, std::fabs(reg.coefficients[std::size_t(i - 28)])))
        << line;
  }
  EXPECT_EQ(lines[28].substr(0, 12), "Intercept   ");
  EXPECT_EQ(lines[29].substr(0, 12), "~$~Vlm_1_1  ");
}

}  // namespace
}  // namespace gis
