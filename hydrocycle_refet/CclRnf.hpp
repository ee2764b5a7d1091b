#pragma once
// The runoff form of the second build: "P x Ce", the runoff of each precipitation raster as its
// product with one runoff-coefficient raster, or "Balance", the first build's water balance
// (P - ETP - Inf by the zone raster) on this form's images. Each input is a single raster or a
// raster group.
#include <QPointer>
#include <QWidget>

#include "hydrocycle_refet/series.hpp"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace refet {

class TfrmCclRnf : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmCclRnf(QWidget* caller = nullptr);

  QComboBox* cmbMthRnf;
  QLineEdit* edtPrc;
  QPushButton* btnPrc;
  QLabel* lblLstPrc;
  QLabel* lblEvp;
  QLineEdit* edtEvp;
  QPushButton* btnEvp;
  QLabel* lblLstEvp;
  QLabel* lblInf;
  QLineEdit* edtInf;
  QPushButton* btnInf;
  QLabel* lblLstInf;
  QCheckBox* chbRgn;
  QPushButton* btnObtWsh;
  QLineEdit* edtRgn;
  QPushButton* btnRgn;
  QLineEdit* edtOut;
  QPushButton* btnOut;
  QPushButton *btnYes, *btnEnd, *btnHlp;

  const ImageList& precipitation() const { return prc_; }
  const ImageList& secondInput() const { return evp_; }

 public slots:
  void btnPrcClick();
  void btnEvpClick();
  void btnInfClick();
  void btnRgnClick();
  void chbRgnClick();
  void cmbMthRnfChange();
  void btnOutClick();
  void btnYesAll();
  void btnYesClick();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build();
  void pickList(QLineEdit* edit, QPushButton* button, QLabel* label, ImageList& list);

  ImageList prc_, evp_, inf_;
  std::string zone_;
  std::string outFile_;
  QPointer<QWidget> caller_;
};

}  // namespace refet
