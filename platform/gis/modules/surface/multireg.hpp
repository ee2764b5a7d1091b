#pragma once
// MULTIREG: ordinary least squares of a values file on others, with the report the callers read.
#include <map>
#include <string>
#include <vector>

namespace gis {

class ModuleContext;

using ValuesById = std::map<long long, double>;

struct Regression {
  int observations = 0;  // ids present in every file
  int variables = 0;     // independent variables
  std::vector<double> coefficients;    // intercept first, then one per variable in list order
  std::vector<double> standardErrors;  // same order
  std::vector<double> tValues;         // coefficient / standard error
  double r2 = 0, adjustedR2 = 0, f = 0, standardError = 0;
  ValuesById predicted, residuals;
};

// Observations are the ids present in the dependent file and in every independent file (matched
// by id, not by line). Throws std::invalid_argument with the problem text when there are fewer
// than variables + 2 observations or the design is singular (a constant or collinear variable).
Regression multipleRegression(const std::vector<ValuesById>& independents, const ValuesById& dependent);

// The most precise general-format text of v that fits `width` characters ("25.123456",
// "-0.006523", "1.2345E-7"), right-aligned in that width.
std::string fitNumber(double v, int width);

// The report: lines 1 to 28 a header (padded with blank lines), line 29 the intercept, line 29 + j
// the coefficient of variable j. A coefficient line is a label left-aligned in 12 characters, the
// coefficient in 9, two blanks, its standard error in 9, two blanks, its t value in 8; readers
// take the 9 characters that begin 29 characters before the end of the line.
std::vector<std::string> regressionReport(const Regression& reg, const std::string& dependentName,
                                          const std::vector<std::string>& variableNames);

// RunModule "MULTIREG": 1*<list.id$>*<dependent.avl>*<predicted.avl>*<residuals.avl>; the report is
// written beside the predicted values as "<bare name>.txt".
void runMultireg(ModuleContext& ctx);

}  // namespace gis
