#pragma once
// The disease-burden form: morbidity, mortality and population collections by age group, the
// indices to compute (years lived with disability, years of life lost, their sum, as a rate, life
// expectancy), the constants of the burden formula and the parameter grid; "Calcular" copies the
// inputs into the scratch database (evaluateBurden) and "Aceptar" writes the output collection
// (acceptBurden).
#include <QPointer>
#include <QWidget>
#include <string>

#include "health/HltMsrRte.hpp"
#include "health/burden_grid.hpp"
#include "health/burden_run.hpp"
#include "health/measure_inputs.hpp"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace tabletools {
class TableNavigator;
}
namespace ui {
class PagedTableView;
}

namespace health {

class SurfaceFrameBox;

// The parameter grid's widget: field lists dropped on it, Ctrl+C, Ctrl+V and Ctrl+Delete.
class ParameterGrid : public FieldGrid {
  Q_OBJECT
 public:
  using FieldGrid::FieldGrid;
 signals:
  void copyRequested();
  void pasteRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

class TfrmHltMsrBrd : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmHltMsrBrd(QWidget* caller = nullptr);
  ~TfrmHltMsrBrd() override;

  // Indices.
  QGroupBox* grbIdx;
  QCheckBox* chbDly;
  QCheckBox* chbYLD;
  QCheckBox* chbYLL;
  QCheckBox* chbLfE;
  QCheckBox* chbBrdRte;
  QComboBox* cmbFct;
  // Constants.
  QGroupBox* grbDly;
  QCheckBox* chbR;
  QLabel* lblR;
  QLineEdit* edtR;
  QCheckBox* chbAge;
  QLabel* lblK;
  QLineEdit* edtK;
  QLabel* lblB;
  QLineEdit* edtB;
  QLabel* lblC;
  QLineEdit* edtC;
  QGroupBox* grbYLD;
  QLineEdit* edtYLDTme;
  QLineEdit* edtYLDWgh;
  QLineEdit* edtYLDLfE;
  // Inputs.
  QGroupBox* grbMrb;
  QLineEdit* edtMrbVlx;
  QPushButton* btnMrbVlx;
  QComboBox* cmbMrbTbl;
  QListWidget* lsbMrbFld;
  QGroupBox* grbMrt;
  QLineEdit* edtMrtVlx;
  QPushButton* btnMrtVlx;
  QComboBox* cmbMrtTbl;
  QListWidget* lsbMrtFld;
  QGroupBox* grbPpl;
  QLineEdit* edtPplVlx;
  QPushButton* btnPplVlx;
  QComboBox* cmbPplTbl;
  QListWidget* lsbPplFld;
  QGroupBox* grbOut;
  QLineEdit* edtOutVlx;
  QPushButton* btnOutVlx;
  QLineEdit* edtOutTbl;
  QCheckBox* chbSpt;
  // Grid.
  QLabel* lblVlx;
  QSpinBox* speVlx;
  QLabel* lblTbl;
  QSpinBox* speTbl;
  QLabel* lblFld;
  QCheckBox* chbSlc;
  QToolButton* spbWnd;
  ParameterGrid* sgrSlc;
  SurfaceFrameBox* grbSpt;
  ui::PagedTableView* DBG;
  tabletools::TableNavigator* DBN;
  QPushButton* btnYes;
  QPushButton* btnEnd;
  QPushButton* btnHlp;
  QPushButton* Button1;
  // Why "Aceptar" is off when an evaluation did not happen for a reason the inputs do not show (its
  // wait for the working folder given up); hidden otherwise.
  QLabel* lblWhy;

  const BurdenGrid& grid() const { return grid_; }
  // What a run receives from the controls; the grid's numbers are read (and refused with a
  // message naming the cell) only as far as the step needs them.
  BurdenRequest request(bool acceptance) const;

 public slots:
  void chbDlyClick();
  void chbYLDClick();
  void chbYLLClick();
  void chbLfEClick();
  void chbBrdRteClick();
  void chbRClick();
  void chbAgeClick();
  void chbSlcClick();
  void spbWndClick();
  // Selected fields of a list into the grid (double-click: unmatched standards "0"; drop: "?").
  void addFields(QListWidget* list, bool dropped = false);
  void sgrSlcCopy();
  void sgrSlcPaste();
  void sgrSlcCtrlDelete();
  void btnMrbVlxClick();
  void btnMrtVlxClick();
  void btnPplVlxClick();
  void btnOutVlxClick();
  void edtOutVlxDblClick();
  void chbSptClick();
  // The evaluation after an input change: "Aceptar" on only once the grid is evaluated for these
  // inputs. Its wait for the working folder given up, "Aceptar" stays off and lblWhy says so.
  void btnYesAll();
  // "Calcular": the evaluation again on the same inputs; its wait given up leaves the form as it was.
  void Button1Click();
  // "Aceptar" and the output group enabled by the inputs alone: the rule a run ends with (btnYesAll
  // evaluates the grid besides).
  void yesRule();
  void btnYesClick();
  void btnEndClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Input {
    InputCollection c;
    QGroupBox* box;
    QLineEdit* edit;
    QComboBox* tables;
    QListWidget* fields;
    GridRole role;
  };
  BurdenIndices indices() const;
  void setBox(QCheckBox* box, bool checked);
  void layoutGrid();
  void showGrid();
  void cellEdited(int row, int col);
  void pick(Input& in);
  void showTable(const std::string& database, const std::string& table);
  void showTable(db::Database&& database, const std::string& table);  // a connection the grid keeps
  bool complete() const;
  bool readRequest(bool acceptance, BurdenRequest& r) const;
  std::string outputName() const;
  Input* inputOf(QListWidget* list);
  void evaluate(bool again);

  QPointer<QWidget> caller_;
  BurdenGrid grid_;
  std::string workingFolder_;
  std::string scratch_;
  std::unique_ptr<ScratchLock> scratchLock_;  // the scratch database kept off other programs
  void holdScratch();
  std::string outPath_;
  Input mrb_, mrt_, ppl_;
  int gridHeight_ = 0;
  bool showing_ = false;
};

}  // namespace health
