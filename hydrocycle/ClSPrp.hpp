#pragma once
// The climate-station preparation form "Preparar datos de estaciones climatológicas": a daily
// table of climate stations becomes a table of monthly values per station and year, joined to the
// stations' points by a vector link file. hydrocycle's main form opens it (one blank ending the
// caption); stationprep shows it as its main window (the designed caption).
#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/database.hpp"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace tabletools {
class TableNavigator;
}
namespace ui {
class PagedTableView;
}

namespace hydrocycle {

class FieldDropList;
struct StationPrepRequest;

// Which program carries the form: hydrocycle (a task form placed at the left, ".tbl" opening
// hydrocycle's table-to-points form in its place) or stationprep (its main window: its designed
// place, edits that take typed names, ".tbl" opening the converter beside it).
enum class ClSPrpBuild { Hydrocycle, Stationprep };

class TfrmClSPrp : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* caption = "Preparar datos de estaciones climatológicas";

  // `caller` is the form shown again when this one closes with the caller's caption (one trailing
  // blank, set by the caller with setWindowTitle). Without it the form is a program's main window.
  explicit TfrmClSPrp(QWidget* caller = nullptr, ClSPrpBuild build = ClSPrpBuild::Hydrocycle);
  ~TfrmClSPrp() override;

  ClSPrpBuild build() const { return build_; }
  // The caller code: the number of blanks ending the caption (1: hydrocycle's main form; 0: the
  // main window of a program).
  int callerBlanks() const;

  // Parameter slots: 12 fields ("Espacio" 0-8, "Tiempo" 9-10, "Variable" 11), each with 6 value
  // groups that are absent or a list of values.
  struct Slot {
    std::string field;
    std::array<std::optional<std::vector<std::string>>, 6> groups;
  };
  const Slot& slot(int index) const { return slots_[std::size_t(index)]; }
  // 0 none, 1 "Tiempo", 2 "Variable".
  int ungrouped() const { return ungrouped_; }

  QGroupBox* grbDts;
  QLineEdit* edtMdbIn;
  QPushButton* btnMdbInp;
  QComboBox* cmbTblIn;
  QLineEdit* edtVct;
  QPushButton* btnVct;
  QPushButton* btnTbl;
  QGroupBox* rdgPrm;
  QRadioButton* rdbSpace;
  QRadioButton* rdbTime;
  QRadioButton* rdbVariable;
  QSpinBox* speFld;
  QComboBox* cmbFld;
  QListWidget* lsbItm;
  QSpinBox* speSlc;
  FieldDropList* lsbSlc;
  QCheckBox* chbSlc;
  QListWidget* lsbFldDay;
  FieldDropList* lsbSlcDay;
  QLineEdit* edtMdbRfr;
  QPushButton* btnRfr;
  QComboBox* cmbTblRfr;
  QComboBox* cmbFldRfr;
  QGroupBox* grbOpr;
  QRadioButton* rdbOprTtl;
  QRadioButton* rdbOprAvr;
  QRadioButton* rdbOprMnm;
  QRadioButton* rdbOprMxm;
  QSpinBox* speOpr;
  QComboBox* cmbFlg;
  QLineEdit* edtVlxOut;
  QPushButton* btnVlxOut;
  QPushButton* btnYes;
  QPushButton* btnEnd;
  QPushButton* btnHlp;
  ui::PagedTableView* DBGInp;
  tabletools::TableNavigator* DBNInp;
  ui::PagedTableView* DBGRfr;
  tabletools::TableNavigator* DBNRfr;

  // The kept output path and points vector path.
  const std::string& outputPath() const { return outputPath_; }
  const std::string& vectorPath() const { return vectorPath_; }

 public slots:
  void btnMdbInpClick();
  // The pick's second half: the database file (full name) becomes the input.
  void openInput(const std::string& file);
  void btnRfrClick();
  void cmbTblInChange();
  void cmbTblRfrChange();
  void btnVctClick();
  void btnVlxOutClick();
  void edtVlxOutDblClick();
  void btnYesAll();
  void btnTblClick();
  void btnYesClick();
  void btnEndClick();
  void rdgPrmClick();
  void speFldChange();
  void cmbFldChange();
  void speSlcChange();
  void chbSlcClick();
  // A drop of the selected values of lsbItm onto lsbSlc, and of lsbFldDay onto lsbSlcDay.
  void lsbSlcDragDrop();
  void lsbSlcDayDragDrop();
  // The Delete key on lsbSlc and lsbSlcDay.
  void lsbSlcKeyDown();
  void lsbSlcDayKeyDown();

 signals:
  void closed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildControls();
  int parameter() const;  // 0 "Espacio", 1 "Tiempo", 2 "Variable"
  int currentSlot() const;
  void showGroup();
  bool readRequest(StationPrepRequest& request);

  QPointer<QWidget> caller_;
  ClSPrpBuild build_;
  std::array<Slot, 12> slots_;
  int ungrouped_ = 0;
  std::string outputPath_, vectorPath_;
  // A database picked for the input or the reference, with the controls that show it.
  struct Source {
    QLineEdit* edit = nullptr;
    QComboBox* tables = nullptr;
    ui::PagedTableView* grid = nullptr;
    std::string file;
    std::optional<db::Database> db;
  };
  // Opens the database of a pick (a message when it is missing) and lists its tables.
  bool openDatabase(const std::string& picked, Source& source);
  Source input_, reference_;
  bool updating_ = false;
  QButtonGroup* prm_;
};

}  // namespace hydrocycle
