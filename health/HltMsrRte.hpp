#pragma once
// The rate form: numerator and divisor collections, the field pairs of the specific measures, the
// output collection, and the options (factor, share of the period in health, interval,
// standardisation, smoothing, surface). Its "Aceptar" runs runRates.
#include <QPointer>
#include <QTableWidget>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "health/measure_inputs.hpp"
#include "health/scratch.hpp"
#include "health/surface_box.hpp"
#include "health/tnde.hpp"
#include "platform/gis/grid_frame.hpp"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace tabletools {
class TableNavigator;
}
namespace ui {
class PagedTableView;
}

namespace health {

struct RateRequest;

// The field grid: accepts field names dragged from the two field lists.
class FieldGrid : public QTableWidget {
  Q_OBJECT
 public:
  using QTableWidget::QTableWidget;
 signals:
  void listDropped(QListWidget* source);
  void ctrlDelete();

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
};

class TfrmHltMsrRte : public QWidget {
  Q_OBJECT
 public:
  // `caller` (the main form) is hidden while the form is shown and shown again when it closes.
  explicit TfrmHltMsrRte(QWidget* caller = nullptr);
  ~TfrmHltMsrRte() override;

  // Input side.
  QLabel* lblVlx;
  QSpinBox* speVlx;
  QLabel* lblTbl;
  QSpinBox* speTbl;
  QGroupBox* grbNmr;
  QLineEdit* edtNmrVlx;
  QPushButton* btnNmrVlx;
  QComboBox* cmbNmrTbl;
  QListWidget* lsbNmrFld;
  QGroupBox* grbDvd;
  QLineEdit* edtDvdVlx;
  QPushButton* btnDvdVlx;
  QComboBox* cmbDvdTbl;
  QListWidget* lsbDvdFld;
  QGroupBox* grbOut;
  QLineEdit* edtOutVlx;
  QPushButton* btnOutVlx;
  QLineEdit* edtOutTbl;
  QLabel* lblOutMdb;
  QLineEdit* edtOutMdb;
  QPushButton* btnOutMdb;
  QLabel* lblFld;
  FieldGrid* sgrFld;
  ui::PagedTableView* DBG;
  tabletools::TableNavigator* DBN;

  // Options.
  QGroupBox* grbOpt;
  QLabel* lblFct;
  QComboBox* cmbFct;
  QLabel* lblHab;
  QLabel* lblWll;
  QLineEdit* edtWll;
  QCheckBox* chbCnf;
  QLineEdit* edtCnf;
  QLabel* lblCnf;
  QGroupBox* grbStn;
  QCheckBox* chbDrc;
  QCheckBox* chbInd;
  QLabel* lblTtlStnRte;
  QLineEdit* edtTtlStnRte;
  QCheckBox* chbSmt;
  QCheckBox* chbSpt;

  QGroupBox* grbSmt;
  QComboBox* cmbSmt;
  QRadioButton* rdbSmtLcl;
  QRadioButton* rdbSmtGlb;
  QLabel* lblSmtNgh;
  QComboBox* cmbSmtNgh;
  QSpinBox* speSmtNgh;
  QLabel* lblSmtUnt;
  QCheckBox* chbSmtRst;
  QLineEdit* edtSmtRst;
  QPushButton* btnSmtRst;

  SurfaceFrameBox* grbSpt;
  QComboBox* cmbSpt;
  QComboBox* cmbRsl;
  QLineEdit* edtXmn;
  QLineEdit* edtYmn;
  QLineEdit* edtXmx;
  QLineEdit* edtYmx;
  QSpinBox* speCls;
  QSpinBox* speRws;
  QLabel* lblUnt;
  QCheckBox* chbRst;
  QLineEdit* edtRst;
  QPushButton* btnRst;
  QRadioButton* rdbSptRfr;
  QRadioButton* rdbSptCut;

  QPushButton* btnYes;
  QPushButton* btnEnd;
  QPushButton* btnHlp;

  // The group captions and the grid headers (the presets of the main form).
  void setGroupCaptions(const QString& numerator, const QString& divisor);

  // What a run would receive from the controls (checked by runRates).
  RateRequest request() const;
  const gis::GridFrame& frame() const;
  const std::string& scratch() const { return scratch_; }
  TNde* root() const { return root_.get(); }

 public slots:
  void btnNmrVlxClick();
  void btnDvdVlxClick();
  void cmbNmrTblChange();
  void cmbDvdTblChange();
  // Fields of a list into the grid (double-click or drop): column 0 from the numerator's list,
  // column 1 (and 2) from the divisor's.
  void addFields(QListWidget* list);
  void sgrFldCtrlDelete();
  void speVlxChange();
  void speTblChange();
  void btnOutVlxClick();
  void edtOutVlxDblClick();
  void edtOutVlxExit();
  void edtOutTblExit();
  // The evaluation of the inputs: "Aceptar" and the options by them, and the scratch tables rebuilt
  // from them when they are complete. Its wait for the working folder given up, the form is put back
  // as it was before (the tables are still those of the inputs before).
  void btnYesAll();
  // Whether the inputs are complete, and "Aceptar" with its options enabled by that alone: the
  // rule a run ends with (btnYesAll rebuilds the scratch tables besides).
  bool inputsComplete() const;
  void yesRule();
  void chbDrcClick();
  void chbIndClick();
  void chbCnfClick();
  void chbSmtClick();
  void rdbSmtGlbClick();
  void rdbSmtLclClick();
  void cmbSmtNghChange();
  void speSmtNghChange();
  void chbSmtRstClick();
  void btnSmtRstClick();
  void chbSptClick();
  void btnRstClick();
  void btnYesClick();
  void btnEndClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using Collection = InputCollection;
  // An input change that ends in the evaluation (btnYesAll): made in a guard, and undone when the
  // rebuild's wait for the working folder is given up, so that the form and its scratch tables stay
  // those of the inputs before, and a second try is the same change again. Inside another change it
  // only runs (the outer one undoes all).
  void changeInputs(const std::function<void()>& change);
  struct InputsBefore;
  std::unique_ptr<InputsBefore> inputsNow() const;
  void putBack(const InputsBefore& before);
  void yesAll();
  // The picked link file into `c`, its tables into the combo; `beforeChange` runs once the file
  // has been read, before anything of the form changes. False when nothing was picked.
  bool pickCollection(Collection& c, QLineEdit* edit, QComboBox* tables, int slot,
                      const std::function<void()>& beforeChange);
  void tableChanged(Collection& c, QComboBox* combo, QListWidget* list, int slot);
  void showTable(const std::string& database, const std::string& table);
  void showTable(db::Database&& database, const std::string& table);  // a connection the grid keeps
  void storeGrid();
  void refillGrid();
  int columnOf(const QString& header) const;
  void removeColumn(const QString& header);
  int measureRows() const;
  QString cell(int col, int row) const;
  void setCell(int row, int col, const QString& text);
  std::vector<std::string> column(int col) const;
  void chooseFactor();
  void rebuildDirect();
  void rebuildIndirect();
  void rewriteSmtUnits();
  gis::GridFrame vectorFrame() const;
  TNde* groupNode() const;
  TNde* tableNode() const;

  QPointer<QWidget> caller_;
  std::unique_ptr<TNde> root_;
  std::string workingFolder_;
  std::string scratch_;
  std::unique_ptr<ScratchLock> scratchLock_;  // the scratch database kept off other programs
  void holdScratch();
  Collection nmr_, dvd_;
  std::string outPath_;
  std::string vectorRef_, vectorUnits_;
  std::string populationRaster_;
  std::vector<double> indirectFull_;  // the standard rates as computed, behind their 5-decimal cells
  bool stepping_ = false;
  int changing_ = 0;  // input changes under way (changeInputs)
};

}  // namespace health
