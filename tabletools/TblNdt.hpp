#pragma once
// TfrmTblNdt, "Preprocesar datos temporales (oct 08)": the window of timeprep. The user picks a
// daily table, its year and month fields and the 31 day fields, ticks the treatments and gets the
// repaired (or day-per-row) table in an output database (prepareDailyTable).
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "tabletools/FldSpr.hpp"
#include "tabletools/daily_table.hpp"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;

namespace db {
class Database;
class PickedSource;
}

namespace ui {
class PagedTableView;
}

namespace tabletools {

class SpecialPairEditor;

class TfrmTblNdt : public QWidget, public FieldSplitHost {
  Q_OBJECT
 public:
  explicit TfrmTblNdt(QWidget* parent = nullptr);
  ~TfrmTblNdt() override;

  // Handlers, public so that tests drive the form as a user does.
  void btnInpMdbClick();
  // The pick's second half: a file (full path) becomes the input source. False when refused.
  bool openInput(const std::string& file);
  void cmbInpTblChange();
  void lsbFldDayDblClick();  // also the drop of a drag from lsbFldDay onto lsbSlcDay
  void lsbSlcDayDelete();    // the Delete key in lsbSlcDay
  void btnOutMdbClick();
  void btnYesAll();
  void chbFlgClick();
  void btnFldSprClick();
  void chbInpTblClick();
  void btnHlpClick();
  bool btnYesClick();
  void btnEndClick();

  // What the command gets from the controls.
  DailyTableRequest request() const;
  const std::vector<SpecialPair>& pairs() const;
  // The database the edit names: the one chosen (in the dialog, or beside the input) while the
  // edit shows its name, else the name typed, in the working folder.
  std::string outputDatabase() const;

  QLineEdit *edtInpMdb, *edtOutMdb, *edtNdt;
  QPushButton *btnInpMdb, *btnOutMdb, *btnFldSpr, *btnYes, *btnEnd, *btnHlp;
  QComboBox *cmbInpTbl, *cmbOutTbl, *cmbYrs, *cmbMth, *cmbNdt, *cmbFlgInp, *cmbFlgOut;
  QCheckBox *chbInpTbl, *chbNdt, *chbFlg, *chbDay;
  QListWidget *lsbFldDay, *lsbSlcDay;
  QSpinBox* speFlg;
  QProgressBar* barDay;
  ui::PagedTableView* DBGInp;

  // FieldSplitHost
  db::Database& splitSource() override;
  std::string splitDatabaseText() const override;
  std::string splitTable() const override;
  std::vector<std::string> splitFields() const override;
  int splitSelectedField() const override;
  void splitDone(const std::string& newTable) override;
  void splitClosed() override;

 signals:
  void closed();

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  void refillFieldList();
  // Before a run reads the input: the file read again when it changed since the pick, the field
  // lists filled anew with the choices kept; refused when a chosen table or field is gone.
  void renewInput();
  std::vector<std::string> tableFields_;
  SpecialPairEditor* pairEditor_;
  QPointer<TfrmFldSpr> split_;
  std::unique_ptr<db::PickedSource> input_;
  std::string outputPath_;
};

}  // namespace tabletools
