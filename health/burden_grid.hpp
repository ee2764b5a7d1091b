#pragma once
// The parameter grid of the disease-burden form as plain data: one row per age group (row 0 holds
// the captions), all cells text, and the rules that lay it out for the checked indices, fill it from
// field names, follow the user's edits, copy and paste blocks and delete rows. The form's grid
// widget only shows this model.
#include <string>
#include <vector>

namespace health {

// The indices checked on the burden form.
struct BurdenIndices {
  bool daly = false;     // "AVAD ="
  bool yld = false;      // "AVD +"
  bool yll = false;      // "AVP"
  bool lifeExp = false;  // "Esperanza de vida"
  bool asRate = false;   // "como tasa x"
  bool any() const { return daly || yld || yll || lifeExp; }
};

enum class GridRole { Cases, Deaths, Population, Result, Lower, Mean, Standard, AtMean, Duration, Weight };

// The caption of a role's column ("GrpCasos", ..., "Peso").
const char* captionOf(GridRole role);

class BurdenGrid {
 public:
  BurdenGrid();

  // Lays the grid out anew for the indices: every cell cleared, one empty group row, the columns
  // of the checked indices; hidden when no index but "como tasa x" is checked.
  void layout(const BurdenIndices& indices);

  bool visible() const { return visible_; }
  int rowCount() const { return int(cells_.size()); }
  int columnCount() const { return cells_.empty() ? 0 : int(cells_[0].size()); }
  int groupCount() const { return rowCount() - 1; }
  // Columns before the result column hold the input fields and are not edited.
  int fixedColumns() const { return column(GridRole::Result); }
  // The column of a role, -1 when the layout has none.
  int column(GridRole role) const;
  const BurdenIndices& indices() const { return indices_; }

  const std::string& cell(int row, int col) const;
  void setCell(int row, int col, const std::string& text);
  // The texts of rows 1.. of a role's column (empty texts when the layout lacks it).
  std::vector<std::string> texts(GridRole role) const;
  // The numbers of rows 1.. of a role's column; an empty, "?" or other non-numeric cell is refused
  // with a message naming its row and caption, and so is a standard life expectancy that the
  // lookup left at 0 (a 0 typed or pasted by the user is a number).
  std::vector<double> numbers(GridRole role) const;

  // Field names of the list of `target` (cases, deaths or population) into the first empty cells
  // of its column, rows added as needed; the last group column also names the group's result.
  // Then the parameter columns of every row: lower limits from the names of column 0, mean ages,
  // duration and weight, standard life expectancy ("?" for unmatched rows when `dropped`, else "0").
  // `lastGroupYears` ("Esperanza de vida final :") is checked first.
  void addFields(GridRole target, const std::vector<std::string>& names, bool dropped,
                 const std::string& duration, const std::string& weight, const std::string& lastGroupYears);

  // Life expectancy at the mean age ("Esp. med.") from "Esp. estnd.", "Edad min." and "Edad media";
  // the column is appended when missing. Fewer than three groups or a cell that is not a number is
  // refused before any cell is written.
  void fillLifeExpectancyAtMeanAge();

  // A cell typed by the user: the text is kept; a lower limit moves the mean ages around it, a
  // standard life expectancy the "Esp. med." values around it (when that column exists).
  void editCell(int row, int col, const std::string& text, const std::string& lastGroupYears);

  // The disability edits into every group row.
  void setDurations(const std::string& text);
  void setWeights(const std::string& text);
  // "Esperanza de vida final :": the last group's mean age becomes its lower limit plus the value.
  void setLastGroupYears(const std::string& text);

  // A role's column filled with numbers (rows 1..).
  void setNumbers(GridRole role, const std::vector<double>& values);
  // A new last column with a caption and one number per group.
  void appendColumn(const std::string& caption, const std::vector<double>& values);

  // Empties every group row from the result column to the last column.
  void clearFromResult();

  // The block's text: cells joined by tabs, rows by CR LF, nothing after the last row.
  std::string copy(int top, int left, int bottom, int right) const;
  // A block of text written from (top, left): lines split at CR LF, CR or LF, cells at tabs; cells
  // outside the grid, in the caption row or in the input-field columns are skipped and the grid
  // does not grow; nothing after a final line break.
  void paste(int top, int left, const std::string& text);
  // Rows below `row` move up; the grid keeps one group row at least.
  void deleteRow(int row);

 private:
  void setColumn(GridRole role, int col);
  void recomputeParameters(bool dropped, const std::string& duration, const std::string& weight, double lastYears);
  double numberAt(int row, int col) const;

  std::vector<std::vector<std::string>> cells_;
  // Per row: its standard life expectancy is the 0 the lookup left for an age group it does not
  // hold; refused as a number until something is written over it.
  std::vector<char> unmatched_;
  int columns_[10];
  BurdenIndices indices_;
  bool visible_ = false;
};

// A number typed into an edit of the form, or a message naming the edit.
double editNumber(const std::string& text, const std::string& caption);

}  // namespace health
