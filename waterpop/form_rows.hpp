#pragma once
// What the indicator forms share: the process-wide strings of the input collection, the criteria
// rows, the variable rows (a table and field each, from the input database or one of their own),
// the output name controls and the progress line of a command.
#include <QObject>
#include <QString>
#include <string>
#include <vector>

#include "platform/base/numtext.hpp"
#include "waterpop/collection.hpp"
#include "waterpop/layout.hpp"
#include "waterpop/output.hpp"
#include "waterpop/water_use.hpp"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace waterpop {

// A number typed into a form's field, named by `what` ("El máximo de \"Indicador ...\""), as
// base::parseTyped reads it under the form's `convention`: "" when it reads one way or is no
// number at all (the form says so in its own words); for a text that reads two ways ("1,700") the
// refusal naming the field, the text and both readings.
std::string typedNumberProblem(const std::string& what, const std::string& text,
                               base::Convention convention = base::Convention::Unsettled);

// The strings the main form's unit owns for the whole run: the input collection the water-use or
// the demographic form read last (a form opened later sees it), and the localities collection of
// the demographic form.
struct WtrPplStrings {
  InputCollection collection;
  std::string localitiesVector;
  std::string localitiesTable;
};
WtrPplStrings& WtrPpl();

// The criteria rows of a form: a label and a combo each, hidden until a layout shows them.
class CriteriaRows {
 public:
  // Makes `count` rows in `container`, one every `step` pixels from `top`.
  CriteriaRows(QWidget* container, int count, int top = 4, int step = 26);
  std::vector<QLabel*> lblClcMth;
  std::vector<QComboBox*> cmbClcMth;

  // Hides every row, then shows the layout's rows from the first, each with its first item chosen.
  void apply(const std::vector<CriteriaRow>& rows);
  // The chosen (or typed) texts of the first `count` combos; "" for hidden ones.
  std::vector<std::string> texts(int count) const;
  // The combo that follows the row labelled `label`, by offset (nullptr when none).
  QComboBox* after(const std::string& label, int offset) const;
};

// The variable rows: a caption, a table, a field, and "BD externa" for a database of the row's own.
class VariableRows : public QObject {
  Q_OBJECT
 public:
  VariableRows(QWidget* container, int count, int top = 26, int step = 27);

  QLabel* lblTbl;  // "Tablas:"
  QLabel* lblFld;  // "Campos:"
  QLabel* lblExt;  // "BD externa"
  std::vector<QLabel*> lblVrb;
  std::vector<QComboBox*> cbbTblSlt;
  std::vector<QComboBox*> cbbFldSlc;
  std::vector<QCheckBox*> chbExtDB;

  // The database of the collection (the rows without a database of their own read it).
  void setInputDatabase(const std::string& path) { input_ = path; }
  // Every table combo gets the input database's tables, the first chosen, and its fields.
  void fillTables();
  // Shows the first rows with these captions and hides the others (their choices stay).
  void layout(const std::vector<std::string>& captions);
  void showHeaders(bool shown);
  int shownCount() const { return shown_; }

  // The row's own database, or the input database.
  std::string database(int row) const;
  // The database named when the row has one of its own ("" otherwise).
  const std::string& external(int row) const { return external_[std::size_t(row)]; }
  // Gives the row the database of its own `database` ("" for the input database), its tables
  // and the first one's fields, as a click on "BD externa" would.
  void setExternal(int row, const std::string& database);
  // Table and field chosen in a row, with its own database.
  RowSource source(int row) const;

 public slots:
  // The fields of the table chosen in the row.
  void tableChange(int row);
  // "BD externa" clicked: a database of the row's own, or back to the input database.
  void extDbClick(int row);

 private:
  void listTables(int row, const std::string& database);
  std::string input_;
  std::vector<std::string> external_;
  int shown_ = 0;
};

// Places a window in the middle of the screen's available area.
void centreOnScreen(QWidget* window);

// The GIS file picker for the input collection (kind 41, "*.vlx"): a form in its normal state is
// minimised while the picker is open and restored after. Returns the answer ("" when cancelled).
std::string pickInputCollection(QWidget* form);

// The input collection group at the top of a form: "Colección vectorial", the link file's edit and
// its "..." picker. A pick, Return or a double click on the edit reads the collection into
// WtrPpl().collection and gives the variable rows its database; a pick also shows its vector.
class CollectionInput : public QObject {
  Q_OBJECT
 public:
  explicit CollectionInput(QWidget* form);
  // The rows that read the collection's database (made after the group, set before any read).
  void setRows(VariableRows* rows) { rows_ = rows; }

  QGroupBox* grbVlx;
  QLineEdit* edtVLXOpn;
  QPushButton* btnBrwVlx;

  // "..." (or a double click on the edit): the GIS picker, then the collection read and shown.
  void browse();
  // Reads the collection named in the edit (Return).
  void read();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* form_;
  VariableRows* rows_ = nullptr;
};

// The output controls: the save dialog ("..."), the suggested name (double click on the edit).
void pickOutput(QLineEdit* edit, OutputNames& names);
void suggestOutput(QLineEdit* edit, OutputNames& names);

// The overwrite question for an output collection: true when nothing is there or the user
// answered Yes.
bool confirmOutput(const OutputFiles& files);

}  // namespace waterpop
