#pragma once
// The main form of healthchain: a picture of the chain of infection whose measures panel opens
// the rate form preset for each measure; the structure form that names the dimensions of the
// user's health data; the picture of transmission models; and the population form.
#include <QPointer>
#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class QCheckBox;
class QListWidget;
class QRadioButton;

namespace ui {
class ClickLabel;
}

namespace health {

using ui::ClickLabel;
class TfrmHltMsrRte;
class TfrmHltPrp;
class TfrmHltMsrBrd;

// The pictures, drawn at start so the program ships no image files.
QPixmap drawInfectionChain();     // 500 x 355
QPixmap drawTransmissionModel();  // 699 x 268
QPixmap drawMeasuresDiagram(int width, int height);

class TfrmHltStr : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmHltStr(QWidget* mainForm);
  QGroupBox* grbStr;
  QLineEdit* edtRcr;
  QComboBox* cmbFld;
  QComboBox* cmbTbl;
  QComboBox* cmbGrp;
  QPushButton* btnYes;
  QPushButton* btnHlp;
 public slots:
  void btnYesClick();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QPointer<QWidget> main_;
};

class TfrmHltTrn : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmHltTrn(QWidget* mainForm);
  QLabel* img;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QPointer<QWidget> main_;
};

class TfrmHltPpl : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmHltPpl(QWidget* mainForm);
  QLabel* lblVlx;
  QLabel* lblTbl;
  QLabel* lblFld;
  QSpinBox* speVlx;
  QSpinBox* speTbl;
  QSpinBox* speItv;
  QGroupBox* grbPpl;
  QLineEdit* edtVlx;
  QPushButton* btnVlx;
  QComboBox* cmbTbl;
  QListWidget* lsbFld;
  QComboBox* cmbMth;
  QCheckBox* chbBfr;
  QCheckBox* chbBtw;
  QCheckBox* chbAft;
  QPushButton* btnYes;
  QPushButton* btnEnd;
  QPushButton* btnHlp;
 public slots:
  void btnEndClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  QPointer<QWidget> main_;
};

class TfrmHlt : public QWidget {
  Q_OBJECT
 public:
  TfrmHlt();
  ~TfrmHlt() override;

  QLabel* imgHlt;
  ClickLabel* lblCnt;
  ClickLabel* lblSrv;
  ClickLabel* lblExp;
  ClickLabel* lblRsk;
  QToolButton* spbFnt;
  QToolButton* spbSrv;
  QToolButton* spbExp;
  ClickLabel* lblTrn;
  QLabel* lblMsr;
  QToolButton* spbMsr;
  QPushButton* btnStr;
  QPushButton* btnHltPrp;
  QPushButton* btnHlp;

  QWidget* pnlMsr;
  ClickLabel* lblFtl;
  ClickLabel* lblWtrMrb;
  ClickLabel* lblWtrMrt;
  ClickLabel* lblCmlMrb;
  ClickLabel* lblPrbMrt;
  ClickLabel* lblInsMrb;
  ClickLabel* lblCmlMrt;
  ClickLabel* lblStnMrb;
  ClickLabel* lblStnMrt;
  ClickLabel* lblBrd;
  ClickLabel* lblAVD;
  ClickLabel* lblAVP;
  ClickLabel* lblLfE;
  ClickLabel* lblPpl;
  QPushButton* btnMsrHlp;

  TfrmHltStr* structure() const { return frmHltStr_; }

 public slots:
  void lblTmpClick();
  TfrmHltTrn* lblTrnClick();
  void spbMsrClick();
  void btnHltStrClick();
  TfrmHltPrp* btnHltPrpClick();
  void btnHlpClick();
  TfrmHltPpl* lblPplClick();
  // The rate form preset for the clicked measure label; nullptr when refused (another program
  // works on the scratch database of the working folder).
  TfrmHltMsrRte* openMeasure(ClickLabel* label);
  // The burden form with the clicked label's index checked; nullptr when refused, as above.
  TfrmHltMsrBrd* lblBrdClick(ClickLabel* label);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QString structureText(QComboBox* combo, const char* factorShownAs) const;
  bool scratchFree();
  TfrmHltStr* frmHltStr_;
};

}  // namespace health
