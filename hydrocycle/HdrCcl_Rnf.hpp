#pragma once
// The runoff form: precipitation, evapotranspiration and infiltration (one raster each or three
// series lists), the study zone, the method ("Balance"), the step labels and the result names.
#include <QPointer>
#include <QWidget>
#include <string>

#include "hydrocycle/balance.hpp"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace hydrocycle {

class StepLabelBox;
struct RnfRequest;

// What the pickers chose, kept while the program lives (a new opening starts with fresh controls).
struct RnfPaths {
  SeriesInput precipitation;
  SeriesInput evapotranspiration;
  SeriesInput infiltration;
  std::string zone;
};

class TfrmRnf : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmRnf(QWidget* caller = nullptr);
  ~TfrmRnf() override;

  static RnfPaths& paths();

  QGroupBox* grbBGd;
  QLabel* lblPrc;
  QLineEdit* edtPrc;
  QPushButton* btnPrcRst;
  QPushButton* btnPrcRgf;
  QLabel* lblEvp;
  QLineEdit* edtEvp;
  QPushButton* btnEvpRst;
  QPushButton* btnEvpRgf;
  QLabel* lblInf;
  QLineEdit* edtInf;
  QPushButton* btnInfRst;
  QPushButton* btnInfRgf;
  QLabel* lblRgn;
  QLineEdit* edtRgn;
  QPushButton* btnRgn;
  QLabel* lbllsbPrc;
  QListWidget* lsbPrc;
  QLabel* lbllsbEvp;
  QListWidget* lsbEvp;
  QLabel* lbllsbInf;
  QListWidget* lsbInf;
  QGroupBox* grbMth;
  QLabel* lblMthRnf;
  QComboBox* cmbMthRnf;
  QGroupBox* grbRsl;
  QLabel* lblMdbOut;
  QLineEdit* edtMdbOut;
  QPushButton* btnMdbOut;
  QLabel* lblVlxOut;
  QLineEdit* edtVlxOut;
  QPushButton* btnRnfRsl;
  StepLabelBox* grbPrf;
  QPushButton* bttOk;
  QPushButton* bttCls;
  QPushButton* bttHlp;

 public slots:
  void btnPrcRstClick();
  void btnPrcRgfClick();
  void btnEvpRstClick();
  void btnEvpRgfClick();
  void btnInfRstClick();
  void btnInfRgfClick();
  void btnRgnClick();
  void btnRnfRslClick();
  void btnMdbOutClick();
  void bttOkClick();
  void bttClsClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void build();
  void showLists(bool shown);
  bool readRequest(RnfRequest& request);
  QPointer<QWidget> caller_;
};

}  // namespace hydrocycle
