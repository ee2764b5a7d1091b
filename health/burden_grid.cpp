/*
 * Keeps the burden form's parameter grid as rows of text, with row 0 holding the captions and
 * columns_ giving each GridRole's column, or -1 when the role is absent. layout decides which
 * roles get columns. addFields and recomputeParameters fill the group rows, and editCell,
 * setLastGroupYears, setDurations and setWeights keep the derived cells in step with single edits.
 * Text is parsed only when read, through numberAt and numbers, which name the row and caption of a
 * bad cell. unmatched_ flags standard values the lookup left at 0, and setCell clears a flag once
 * that cell is written.
 */
#include "health/burden_grid.hpp"

#include <algorithm>
#include <stdexcept>

#include "health/burden.hpp"
#include "platform/base/numtext.hpp"

namespace health {

namespace {

// One entry per GridRole, shared by the captions table and columns_.
constexpr int kRoles = 10;

// The enum's order indexes both captions and columns_, so a new role must take the same place in
// each.
int index(GridRole r) { return int(r); }

std::string text(double v) { return base::formatGeneral(v); }

}  // namespace

const char* captionOf(GridRole role) {
  static const char* const captions[kRoles] = {"GrpCasos",   "GrpDefun",    "GrpPobl",  "GrpFinal", "Edad min.",
                                               "Edad media", "Esp. estnd.", "Esp. med.", "Duración", "Peso"};
  return captions[index(role)];
}

// A text that parseTyped rejects with a specific problem reports that problem; any other rejection
// says it is not a number.
double editNumber(const std::string& t, const std::string& caption) {
  const auto n = base::parseTyped(t);
  if (!n && !base::typedProblem(t).empty())
    throw std::runtime_error("El valor de \"" + caption + "\", \"" + t + "\", " + base::typedProblem(t));
  if (!n) throw std::runtime_error("El valor de \"" + caption + "\" no es un número: \"" + t + "\".");
  return *n;
}

BurdenGrid::BurdenGrid() { layout({}); }

void BurdenGrid::setColumn(GridRole role, int col) {
  columns_[index(role)] = col;
  // A negative col only records that the role is absent; row 0 gets a caption just for a real
  // column.
  if (col >= 0) cells_[0][std::size_t(col)] = captionOf(role);
}

void BurdenGrid::layout(const BurdenIndices& in) {
  indices_ = in;
  // Every role starts absent, so roles not placed below report -1.
  std::fill(std::begin(columns_), std::end(columns_), -1);
  // Room for the largest layout (nine columns) while the captions are placed.
  cells_.assign(2, std::vector<std::string>(9));
  unmatched_.clear();
  visible_ = in.any();
  // With no index checked, the grid keeps two empty rows of five columns and places no role.
  if (!visible_) {
    for (auto& row : cells_) row.resize(5);
    return;
  }
  // Example: with yld, yll and daly checked, Cases is 0, Deaths 1, Result 2, Lower 3, Mean 4,
  // Standard 5, Duration 6 and Weight 7, which gives eight columns; with only yll, Deaths is 0,
  // Result 1, Lower 2, Mean 3 and Standard 4.
  int c = 0;
  if (in.yld) {
    setColumn(GridRole::Cases, c++);
    if (in.daly || in.lifeExp) setColumn(GridRole::Deaths, c++);
  } else {
    setColumn(GridRole::Deaths, c++);
  }
  if (in.lifeExp || in.asRate) setColumn(GridRole::Population, c++);
  setColumn(GridRole::Result, c);
  setColumn(GridRole::Lower, c + 1);
  setColumn(GridRole::Mean, c + 2);
  // count stays 5 only when neither yll nor yld is checked, which leaves lifeExp: Deaths and
  // Population put Result at 2 and Mean at 4.
  int count = 5, d = c + 3;
  if (in.yll) {
    setColumn(GridRole::Standard, c + 3);
    d = count = c + 4;
  }
  if (in.yld) {
    setColumn(GridRole::Duration, d);
    setColumn(GridRole::Weight, d + 1);
    count = d + 2;
  }
  // Trims the nine placeholder columns to the layout's width; AtMean is never placed here and is
  // appended later by setNumbers.
  for (auto& row : cells_) row.resize(std::size_t(count));
}

int BurdenGrid::column(GridRole role) const { return columns_[index(role)]; }

const std::string& BurdenGrid::cell(int row, int col) const {
  static const std::string none;
  // Out-of-range reads return a shared empty string, so copy and texts can cross the edges.
  if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount()) return none;
  return cells_[std::size_t(row)][std::size_t(col)];
}

void BurdenGrid::setCell(int row, int col, const std::string& t) {
  // Writes outside the grid are dropped; setCell never grows the grid.
  if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount()) return;
  cells_[std::size_t(row)][std::size_t(col)] = t;
  // Whatever is written over a standard value the lookup left at 0 is the user's own.
  if (col == column(GridRole::Standard) && std::size_t(row) < unmatched_.size()) unmatched_[std::size_t(row)] = 0;
}

std::vector<std::string> BurdenGrid::texts(GridRole role) const {
  std::vector<std::string> out;
  const int c = column(role);
  for (int r = 1; r < rowCount(); ++r) out.push_back(c < 0 ? std::string() : cell(r, c));
  return out;
}

double BurdenGrid::numberAt(int row, int col) const {
  const std::string& t = cell(row, col);
  const auto n = base::parseTyped(t);
  if (!n && !base::typedProblem(t).empty())
    throw std::runtime_error("La celda \"" + cell(0, col) + "\" de la línea " + std::to_string(row) + ", \"" + t +
                             "\", " + base::typedProblem(t));
  if (!n)
    throw std::runtime_error("La celda \"" + cell(0, col) + "\" de la línea " + std::to_string(row) +
                             (t.empty() ? " está vacía." : " no es un número: \"" + t + "\"."));
  return *n;
}

std::vector<double> BurdenGrid::numbers(GridRole role) const {
  const int c = column(role);
  if (c < 0) throw std::runtime_error(std::string("El cuadro de parámetros no tiene la columna \"") + captionOf(role) + "\".");
  std::vector<double> out;
  for (int r = 1; r < rowCount(); ++r) {
    // The flag is checked before parsing, because the lookup's "0" would otherwise parse as a
    // valid number.
    if (role == GridRole::Standard && std::size_t(r) < unmatched_.size() && unmatched_[std::size_t(r)])
      throw std::runtime_error("La celda \"" + cell(0, c) + "\" de la línea " + std::to_string(r) +
                               " quedó en 0: su grupo de edad no está en la tabla estándar. Escriba su valor.");
    out.push_back(numberAt(r, c));
  }
  return out;
}

void BurdenGrid::addFields(GridRole target, const std::vector<std::string>& names, bool dropped,
                           const std::string& duration, const std::string& weight, const std::string& lastGroupYears) {
  const int col = column(target);
  if (col < 0) return;
  // Parsed before any cell is written, so a bad final life expectancy leaves the grid untouched.
  const double lastYears = editNumber(lastGroupYears, "Esperanza de vida final :");
  // The column just before Result is the last input group column; its names are copied into Result
  // as well.
  const bool lastGroupColumn = col == fixedColumns() - 1;
  for (const std::string& name : names) {
    int r = 1;
    while (r < rowCount() && !cell(r, col).empty()) ++r;
    if (r == rowCount()) cells_.emplace_back(std::size_t(columnCount()));
    setCell(r, col, name);
    if (lastGroupColumn) setCell(r, column(GridRole::Result), name);
  }
  recomputeParameters(dropped, duration, weight, lastYears);
}

void BurdenGrid::recomputeParameters(bool dropped, const std::string& duration, const std::string& weight,
                                     double lastYears) {
  std::vector<std::string> names;
  // Lower limits come from column 0's names, whichever role that column holds in this layout.
  for (int r = 1; r < rowCount(); ++r) names.push_back(cell(r, 0));
  const std::vector<int> limits = lowerLimitsFromNames(names);
  std::vector<double> x(limits.begin(), limits.end());
  std::vector<std::string> xText;
  for (int v : limits) xText.push_back(std::to_string(v));
  const std::vector<double> mean = meanAges(x, lastYears);
  for (int r = 1; r < rowCount(); ++r) {
    setCell(r, column(GridRole::Lower), xText[std::size_t(r - 1)]);
    setCell(r, column(GridRole::Mean), text(mean[std::size_t(r - 1)]));
  }
  if (indices_.yld) {
    setDurations(duration);
    setWeights(weight);
  }
  if (indices_.yll && !indices_.lifeExp) {
    const std::string unknown = dropped ? "?" : "0";
    const std::vector<std::string> standard = standardLifeExpectancies(xText, unknown);
    // Sized by rowCount rather than groupCount, so it is indexed by grid row and entry 0 is
    // unused.
    unmatched_.assign(std::size_t(rowCount()), 0);
    for (int r = 1; r < rowCount(); ++r) {
      // The flag is set after setCell, because setCell clears it for the standard column.
      setCell(r, column(GridRole::Standard), standard[std::size_t(r - 1)]);
      // A 0 the lookup left is as unknown as "?" (a standard life expectancy is never 0).
      unmatched_[std::size_t(r)] = !dropped && standard[std::size_t(r - 1)] == unknown;
    }
  }
}

void BurdenGrid::fillLifeExpectancyAtMeanAge() {
  // All three columns are read and checked before setNumbers writes, so a refusal leaves the grid
  // unchanged.
  const std::vector<double> E = numbers(GridRole::Standard);
  const std::vector<double> X = numbers(GridRole::Lower);
  const std::vector<double> M = numbers(GridRole::Mean);
  const std::vector<double> v = lifeExpectancyAtMeanAge(E, X, M);
  setNumbers(GridRole::AtMean, v);
}

void BurdenGrid::setNumbers(GridRole role, const std::vector<double>& values) {
  if (column(role) < 0) {
    // Only "Esp. med." comes and goes: it follows the last column.
    const int c = columnCount();
    for (auto& row : cells_) row.emplace_back();
    setColumn(role, c);
  }
  const int c = column(role);
  // Extra values are ignored, and rows without a value keep their text.
  for (int r = 1; r < rowCount() && std::size_t(r - 1) < values.size(); ++r) setCell(r, c, text(values[std::size_t(r - 1)]));
}

void BurdenGrid::appendColumn(const std::string& caption, const std::vector<double>& values) {
  const int c = columnCount();
  for (auto& row : cells_) row.emplace_back();
  setCell(0, c, caption);
  for (int r = 1; r < rowCount() && std::size_t(r - 1) < values.size(); ++r) setCell(r, c, text(values[std::size_t(r - 1)]));
}

void BurdenGrid::editCell(int row, int col, const std::string& t, const std::string& lastGroupYears) {
  setCell(row, col, t);
  // Edits to the caption row and cleared cells only store the text; nothing is recomputed.
  if (row < 1 || t.empty()) return;
  const int last = rowCount() - 1;
  const int xc = column(GridRole::Lower), mc = column(GridRole::Mean);
  // Example with lower limits 0, 5, 10 and lastYears 10: editing row 2 to 6 makes row 1's mean
  // (0+6)/2 = 3 and row 2's (6+10)/2 = 8; editing row 3 to 12 makes row 2's mean 9 and row 3's 12
  // + 10 = 22.
  if (col == xc) {
    // Every number is read before a cell is written.
    const double x = numberAt(row, xc);
    const double before = row > 1 ? numberAt(row - 1, xc) : 0;
    const double after = row == last ? editNumber(lastGroupYears, "Esperanza de vida final :") : numberAt(row + 1, xc);
    if (row > 1) setCell(row - 1, mc, text((before + x) / 2));
    setCell(row, mc, text(row == last ? x + after : (x + after) / 2));
    return;
  }
  const int ec = column(GridRole::Standard), vc = column(GridRole::AtMean);
  // numbers refuses an unmatched or non-numeric standard before any cell here is written.
  if (col == ec && vc >= 0) {
    const std::vector<double> E = numbers(GridRole::Standard);
    const std::vector<double> X = numbers(GridRole::Lower);
    const std::size_t n = E.size();
    if (n < 3) throw std::runtime_error("La esperanza de vida a la edad media necesita al menos tres grupos de edad.");
    // a and b are the third- and second-to-last groups, whose slope extrapolates the last group's
    // value.
    const std::size_t a = n - 3, b = n - 2;
    if (X[b] == X[a])
      throw std::runtime_error("Los grupos de edad " + std::to_string(a + 1) + " y " + std::to_string(b + 1) +
                               " tienen la misma edad mínima.");
    const std::size_t i = std::size_t(row - 1);
    // The edited row and the row before it get averages of adjacent standards. For the last row,
    // standards 20 and 16 at ages 60 and 65 with a last limit of 70 give 16 + 5 × (−4) / 5 = 12.
    if (row > 1) setCell(row - 1, vc, text((E[i - 1] + E[i]) / 2));
    if (row != last) setCell(row, vc, text((E[i] + E[i + 1]) / 2));
    setCell(last, vc, text(E[b] + (X[n - 1] - X[b]) * (E[b] - E[a]) / (X[b] - X[a])));
  }
}

void BurdenGrid::setDurations(const std::string& t) {
  // An empty text leaves the current values in place rather than blanking every row.
  if (const int c = column(GridRole::Duration); c >= 0 && !t.empty())
    for (int r = 1; r < rowCount(); ++r) setCell(r, c, t);
}

void BurdenGrid::setWeights(const std::string& t) {
  if (const int c = column(GridRole::Weight); c >= 0 && !t.empty())
    for (int r = 1; r < rowCount(); ++r) setCell(r, c, t);
}

void BurdenGrid::setLastGroupYears(const std::string& t) {
  if (t.empty()) return;
  const double years = editNumber(t, "Esperanza de vida final :");
  // For example, a last lower limit of 80 and 10 years give a mean age of 90.
  const int last = rowCount() - 1;
  const double x = numberAt(last, column(GridRole::Lower));
  setCell(last, column(GridRole::Mean), text(x + years));
}

void BurdenGrid::clearFromResult() {
  const int from = fixedColumns();
  // A hidden grid has no Result column, so fixedColumns is -1 and nothing is cleared.
  if (from < 0) return;
  for (int r = 1; r < rowCount(); ++r)
    for (int c = from; c < columnCount(); ++c) setCell(r, c, {});
}

std::string BurdenGrid::copy(int top, int left, int bottom, int right) const {
  std::string out;
  for (int r = top; r <= bottom; ++r) {
    if (r > top) out += "\r\n";
    for (int c = left; c <= right; ++c) {
      if (c > left) out += '\t';
      out += cell(r, c);
    }
  }
  return out;
}

void BurdenGrid::paste(int top, int left, const std::string& t) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;  // text after the last line break
  // Example: "1\t2\r\n3" gives the lines "1\t2" and "3", while "1\r\n" gives only "1"; a CR LF
  // pair counts as one break.
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char ch = t[i];
    if (ch == '\r' || ch == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      if (ch == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
    } else {
      line += ch;
      open = true;
    }
  }
  if (open) lines.push_back(line);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int row = top + int(i);
    // Lines past the last row are dropped.
    if (row >= rowCount()) break;
    std::size_t start = 0;
    for (int j = 0;; ++j) {
      const std::size_t tab = lines[i].find('\t', start);
      const std::string value = lines[i].substr(start, tab == std::string::npos ? std::string::npos : tab - start);
      // The captions and the input fields are not typed over.
      if (row >= 1 && left + j >= fixedColumns() && left + j < columnCount()) setCell(row, left + j, value);
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
  }
}

void BurdenGrid::deleteRow(int row) {
  if (row < 1 || row >= rowCount()) return;
  // The only group row is blanked instead of removed, so one group row always remains.
  if (rowCount() == 2) {
    std::fill(cells_[1].begin(), cells_[1].end(), std::string());
    unmatched_.clear();
    return;
  }
  cells_.erase(cells_.begin() + row);
  // unmatched_ is indexed by grid row, so it shifts with the rows.
  if (std::size_t(row) < unmatched_.size()) unmatched_.erase(unmatched_.begin() + row);
}

}  // namespace health
