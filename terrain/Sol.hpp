#pragma once
// The solar-radiation form: an elevation model, an optional zone, the method, unit and turbidity,
// and the prefix of the daily and monthly rasters.
#include <QWidget>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace terrain {

class TfrmSol : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmSol(QWidget* parent = nullptr);

  QGroupBox* grbInp;
  QLabel* lblInpDEM;
  QLineEdit* edtInpDEM;
  QPushButton* btnInpDEM;
  QCheckBox* chbMsk;
  QLineEdit* edtMsk;
  QPushButton* btnMsk;
  QLabel* lblCld;
  QLineEdit* edtCld;
  QPushButton* btnCld;
  QGroupBox* grbPrm;
  QComboBox* cmbMtd;
  QComboBox* cmbUnt;
  QLineEdit* edtTrb;
  QComboBox* cmbTmp;
  QProgressBar* prgOut;
  QLabel* lblPrg;
  QLabel* lblStp;  // a step without a day count (a wait for the folder), whole over several lines
  QGroupBox* grbOut;
  QLineEdit* edtOut;
  QPushButton* btnYes;
  QPushButton* btnEnd;
  QPushButton* btnHlp;

  // Handlers, named as the form's design names them.
  void btnInpDEMClick();
  void btnMskClick();
  void chbMskClick();
  void cmbMtdChange();
  void btnYesAll();
  void edtOutDblClick();
  void btnHlpClick();
  void btnYesClick();
  void btnEndClick();

  const std::string& demFile() const { return demFile_; }
  const std::string& maskFile() const { return maskFile_; }

 private:
  std::string demFile_;   // full names of the chosen rasters
  std::string maskFile_;
};

}  // namespace terrain
