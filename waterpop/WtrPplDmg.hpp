#pragma once
// The demographic characteristics form: a collection of municipalities, the indicators to compute,
// the criteria (population image or its making, localities, climate images, censuses, growth rate
// and projections, water unit), a table and field for each variable (the first row gives each census
// its own while the census selector is shown), and the output collection.
#include <QPointer>
#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "waterpop/WtrPplRst.hpp"
#include "waterpop/demography.hpp"
#include "waterpop/output.hpp"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTableWidget;

namespace ui {
class ClickLabel;
}

namespace waterpop {

class CollectionInput;
class VariableRows;

// What a census holds: its year, table, field and database of its own ("" for the input's).
struct TRgsCns {
  std::string Yrs, Tbl, Fld, Cnn;
};

class TfrmWtrPplDmg : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kRows = 17;
  // `caller` (the main form) is shown again when the form closes.
  explicit TfrmWtrPplDmg(QWidget* caller = nullptr);
  ~TfrmWtrPplDmg() override;

  QGroupBox* grbVlx;
  QLineEdit* edtVLXOpn;
  QPushButton* btnBrwVlx;
  QListWidget* CLBInxInc;
  QGroupBox* grbClc;
  QScrollArea* scbClc;
  QPushButton* btnRfrPrm;
  ui::ClickLabel* lblCrtPplDst;
  // One criteria row: its label, list, spin, check box, picker and coefficient edit.
  std::array<QLabel*, kRows> lblClcMth{};
  std::array<QComboBox*, kRows> cmbClcMth{};
  std::array<QSpinBox*, kRows> speCns{};
  std::array<QCheckBox*, kRows> chbMth{};
  std::array<QPushButton*, kRows> btnOpn{};
  std::array<QLineEdit*, kRows> edtCrrCfc{};
  std::array<QLabel*, kRows> lblCrrCfc{};
  QGroupBox* grbVrb;
  QSpinBox* spePplYrs;
  QLabel* lblYrsSlc01;
  QLabel* lblYrsSlc02;
  QLineEdit* edtSveVlx;
  QPushButton* bttSveVlx;
  QPushButton* bttOK;
  QPushButton* bttCls;
  QPushButton* bttHlp;
  // The census list as a grid, for checking it: beyond the right edge, reached by the keyboard.
  QTableWidget* StringGrid1;
  QPushButton* Button1;

  VariableRows& rows() { return *rows_; }
  DemographicItems checked() const;
  // The number of criteria rows shown.
  int shownRows() const;
  // The row labelled `caption` (-1 when none is shown).
  int rowOf(const std::string& caption) const;
  const std::vector<TRgsCns>& CnsLst() const { return cnsLst_; }
  TfrmRst* frameDialog() const { return rst_; }
  // The request the controls give; false (after a message) when they cannot give one.
  bool readRequest(DemographyRequest& request);

 public slots:
  void CLBInxIncClickCheck();
  void cmbClcMthChange();
  void chbMth01Click();
  void NmrCns();
  void spePplYrsChange();
  void cmbClcMth12Change();
  void lblCrtPplDstClick();
  void btnRfrPrmClick();
  void pickerClick(int row);
  void btnBrwVlxClick();
  void edtVLXOpnKeyDown();
  void bttSveVlxClick();
  void edtSveVlxDblClick();
  void bttOKClick();
  void bttClsClick();
  void Button1Click();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  enum class Kind { Choice, File, Year, Spin, Check, List };
  void place(int row, const std::string& caption, Kind kind, const std::vector<std::string>& items = {});
  void readLocalities(int row);
  void storeCensus();
  bool censusMode() const;
  QPointer<QWidget> caller_;
  QPointer<TfrmRst> rst_;
  CollectionInput* collection_;
  VariableRows* rows_;
  OutputNames names_;
  std::vector<TRgsCns> cnsLst_;
  std::string localities_;  // link file of the localities read last
  int tmeCns_ = 1;
  bool laying_ = false;
};

}  // namespace waterpop
