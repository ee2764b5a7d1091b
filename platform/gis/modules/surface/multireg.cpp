#include "platform/gis/modules/surface/multireg.hpp"

#include <Eigen/Dense>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/errors.hpp"
#include "platform/gis/module.hpp"
#include "platform/gis/values.hpp"

namespace gis {

Regression multipleRegression(const std::vector<ValuesById>& independents, const ValuesById& dependent) {
  const int k = int(independents.size());
  if (k == 0) throw std::invalid_argument("no independent variable");
  std::vector<long long> ids;
  for (const auto& [id, value] : dependent) {
    bool everywhere = true;
    for (const auto& x : independents) everywhere = everywhere && x.count(id) > 0;
    if (everywhere) ids.push_back(id);
  }
  const int n = int(ids.size());
  if (n < k + 2)
    throw std::invalid_argument(std::to_string(n) + " observation" + (n == 1 ? "" : "s") + ", at least " +
                                std::to_string(k + 2) + " needed for " + std::to_string(k) + " variable" +
                                (k == 1 ? "" : "s"));
  Eigen::MatrixXd x(n, k + 1);
  Eigen::VectorXd y(n);
  for (int i = 0; i < n; ++i) {
    x(i, 0) = 1;
    for (int j = 0; j < k; ++j) x(i, j + 1) = independents[j].at(ids[i]);
    y(i) = dependent.at(ids[i]);
  }
  // Columns scaled to unit length so that the rank test does not depend on the variables' units.
  Eigen::VectorXd scale(k + 1);
  for (int j = 0; j <= k; ++j) {
    const double norm = x.col(j).norm();
    scale(j) = norm > 0 ? norm : 1;
  }
  const Eigen::MatrixXd xs = x * scale.cwiseInverse().asDiagonal();
  Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(xs);
  qr.setThreshold(1e-10);
  // A constant variable is a multiple of the intercept column; collinear variables likewise.
  if (qr.rank() < k + 1)
    throw std::invalid_argument("singular design: an independent variable is constant or a combination of the others");
  const Eigen::VectorXd beta = qr.solve(y).cwiseQuotient(scale);

  Regression out;
  out.observations = n;
  out.variables = k;
  const Eigen::VectorXd fitted = x * beta;
  const Eigen::VectorXd resid = y - fitted;
  const double sse = resid.squaredNorm();
  const double mean = y.mean();
  const double sst = (y.array() - mean).square().sum();
  const int dof = n - k - 1;
  out.r2 = sst > 0 ? 1 - sse / sst : 1;
  out.adjustedR2 = 1 - (1 - out.r2) * (n - 1) / dof;
  out.f = sse > 0 ? ((sst - sse) / k) / (sse / dof) : std::numeric_limits<double>::infinity();
  const double s2 = sse / dof;
  out.standardError = std::sqrt(s2);
  // Covariance of the coefficients: s^2 (X'X)^-1 = s^2 P R^-1 R^-T P' (in scaled columns).
  const Eigen::MatrixXd r = qr.matrixR().topLeftCorner(k + 1, k + 1).triangularView<Eigen::Upper>();
  const Eigen::MatrixXd rinv =
      r.triangularView<Eigen::Upper>().solve(Eigen::MatrixXd::Identity(k + 1, k + 1));
  const Eigen::MatrixXd inner = rinv * rinv.transpose();
  const auto& perm = qr.colsPermutation();
  out.coefficients.assign(k + 1, 0);
  out.standardErrors.assign(k + 1, 0);
  out.tValues.assign(k + 1, 0);
  for (int j = 0; j <= k; ++j) {
    const int pj = int(perm.indices()(j));  // column j of X P is column pj of X
    out.standardErrors[pj] = std::sqrt(s2 * inner(j, j)) / scale(pj);
  }
  for (int j = 0; j <= k; ++j) {
    out.coefficients[j] = beta(j);
    out.tValues[j] = out.standardErrors[j] > 0 ? beta(j) / out.standardErrors[j]
                                               : std::numeric_limits<double>::infinity();
  }
  for (int i = 0; i < n; ++i) {
    out.predicted[ids[i]] = fitted(i);
    out.residuals[ids[i]] = resid(i);
  }
  return out;
}

std::string fitNumber(double v, int width) {
  std::string text;
  if (!std::isfinite(v)) {
    text = std::isnan(v) ? "NAN" : v > 0 ? "INF" : "-INF";
  } else {
    for (int precision = 15; precision >= 1; --precision) {
      text = base::formatGeneral(v, precision);
      if (int(text.size()) <= width) break;
    }
  }
  if (int(text.size()) < width) text.insert(0, std::size_t(width - int(text.size())), ' ');
  return text;
}

std::vector<std::string> regressionReport(const Regression& reg, const std::string& dependentName,
                                          const std::vector<std::string>& variableNames) {
  std::vector<std::string> lines;
  lines.push_back("Multiple regression (ordinary least squares)");
  lines.push_back("");
  lines.push_back("Dependent variable   : " + dependentName);
  for (std::size_t j = 0; j < variableNames.size() && lines.size() < 14; ++j)
    lines.push_back("Independent " + std::to_string(j + 1) + std::string(j + 1 < 10 ? 9 : 8, ' ') + ": " +
                    variableNames[j]);
  lines.push_back("");
  lines.push_back("Observations (n)     : " + std::to_string(reg.observations));
  lines.push_back("Variables (k)        : " + std::to_string(reg.variables));
  lines.push_back("R squared            : " + base::formatGeneral(reg.r2));
  lines.push_back("Adjusted R squared   : " + base::formatGeneral(reg.adjustedR2));
  lines.push_back("F (" + std::to_string(reg.variables) + ", " + std::to_string(reg.observations - reg.variables - 1) +
                  ")" + std::string(std::max(0, 17 - int(std::to_string(reg.variables).size() +
                                                           std::to_string(reg.observations - reg.variables - 1).size())),
                                    ' ') +
                  ": " + (std::isfinite(reg.f) ? base::formatGeneral(reg.f) : std::string("INF")));
  lines.push_back("Std. error of est.   : " + base::formatGeneral(reg.standardError));
  while (lines.size() < 26) lines.push_back("");
  lines.push_back("variable    coefficient  std. error  t value");
  lines.push_back("");
  auto label = [](std::string name) {
    if (name.size() > 11) name.resize(11);
    name.resize(12, ' ');
    return name;
  };
  for (std::size_t j = 0; j < reg.coefficients.size(); ++j) {
    std::string name = j == 0 ? "Intercept" : (j - 1 < variableNames.size() ? variableNames[j - 1] : "X" + std::to_string(j));
    lines.push_back(label(name) + fitNumber(reg.coefficients[j], 9) + "  " + fitNumber(reg.standardErrors[j], 9) +
                    "  " + fitNumber(reg.tValues[j], 8));
  }
  return lines;
}

void runMultireg(ModuleContext& ctx) {
  ctx.expectCount({5});
  if (ctx.whole(1, "mode") != 1) ctx.fail(1, "mode", "must be 1 (values files)");
  const fs::path listFile = ctx.input(2, Role::Other);
  const fs::path dependentFile = ctx.input(3, Role::Values);
  const fs::path predictedFile = ctx.output(4, Role::Values);
  const fs::path residualFile = ctx.output(5, Role::Values);

  std::vector<std::string> lines;
  try {
    lines = base::readTextLines(listFile);
  } catch (const std::exception& e) {
    ctx.fail(2, "variable list", e.what());
  }
  std::vector<ValuesById> independents;
  std::vector<std::string> names;
  int lineNo = 0;
  for (const auto& raw : lines) {
    ++lineNo;
    const std::size_t b = raw.find_first_not_of(" \t"), e = raw.find_last_not_of(" \t");
    if (b == std::string::npos) continue;
    std::string name = base::normalizeSeparators(raw.substr(b, e - b + 1));
    if (name.size() < 4 || !base::equalsNoCase(std::string_view(name).substr(name.size() - 4), ".avl")) name += ".avl";
    // A listed name without a folder is looked for like any input: working folder, then resources.
    std::vector<fs::path> candidates;
    if (name.find('/') != std::string::npos) candidates.emplace_back(name);
    else
      for (const auto& folder : ctx.searchFolders()) candidates.push_back(folder / name);
    std::optional<fs::path> found;
    for (const auto& c : candidates) {
      try {
        found = base::resolveExisting(c.string());
      } catch (const std::exception& ex) {
        ctx.fail(2, "variable list", "line " + std::to_string(lineNo) + ": " + ex.what());
      }
      if (found) break;
    }
    if (!found) ctx.fail(2, "variable list", "line " + std::to_string(lineNo) + ": values file '" + name + "' not found");
    try {
      independents.push_back(readValues(*found));
    } catch (const std::exception& ex) {
      ctx.fail(2, "variable list", "line " + std::to_string(lineNo) + ": " + ex.what());
    }
    names.push_back(found->stem().string());
  }
  if (independents.empty()) ctx.fail(2, "variable list", "names no values file");
  ValuesById dependent;
  try {
    dependent = readValues(dependentFile);
  } catch (const std::exception& ex) {
    ctx.fail(3, "values file", ex.what());
  }
  Regression reg;
  try {
    reg = multipleRegression(independents, dependent);
  } catch (const std::invalid_argument& ex) {
    ctx.fail(ex.what());
  }
  writeValues(predictedFile, reg.predicted, ctx.title());
  writeValues(residualFile, reg.residuals, ctx.title());
  fs::path report = predictedFile;
  report.replace_extension(".txt");
  base::writeTextLines(report, regressionReport(reg, dependentFile.stem().string(), names));
}

}  // namespace gis
