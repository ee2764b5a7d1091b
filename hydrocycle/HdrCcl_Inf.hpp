#pragma once
// The infiltration form: elevation model, land cover and soil type (or a ready runoff-coefficient
// raster), precipitation and evapotranspiration (one raster each or two series lists), the study
// zone, the step labels and the names of the results.
#include <QPointer>
#include <QWidget>
#include <string>

#include "hydrocycle/balance.hpp"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace hydrocycle {

class StepLabelBox;
struct InfRequest;

// What the pickers chose. It lives as long as the program: a new opening of the form starts with
// fresh controls, while these stay until a picker replaces them.
struct InfPaths {
  std::string dem;
  std::string cover, coverKind;
  std::string soil, soilKind;
  SeriesInput precipitation;
  SeriesInput evapotranspiration;
  std::string zone;
  std::string keInput;
};

class TfrmInf : public QWidget {
  Q_OBJECT
 public:
  // `caller` is shown again when the form closes.
  explicit TfrmInf(QWidget* caller = nullptr);
  ~TfrmInf() override;

  static InfPaths& paths();

  QGroupBox* grbBGd;
  QLabel* lblMna;
  QLineEdit* edtMna;
  QPushButton* btnMna;
  QLabel* lblCSu;
  QLineEdit* edtCsu;
  QPushButton* btnCSuVct;
  QPushButton* btnCSuRst;
  QLabel* lblTSu;
  QLineEdit* edtTSu;
  QPushButton* btnTSuVct;
  QPushButton* btnTSuRst;
  QLabel* lblPrc;
  QLineEdit* edtPrc;
  QPushButton* btnPrcRst;
  QPushButton* btnPrcRgf;
  QLabel* lblEvp;
  QLineEdit* edtEvp;
  QPushButton* btnEvpRst;
  QPushButton* btnEvpRgf;
  QLabel* lblRgn;
  QLineEdit* edtRgn;
  QPushButton* btnRgnRst;
  QLabel* lbllsbPrc;
  QListWidget* lsbPrc;
  QLabel* lbllsbEvp;
  QListWidget* lsbEvp;
  QCheckBox* chbKe;
  QLineEdit* EdtKeInp;
  QPushButton* btnKeInp;
  QGroupBox* grbRsl;
  QLabel* lblMdbOut;
  QLineEdit* edtMdbOut;
  QPushButton* btnMdbOut;
  QLabel* lblVlxOut;
  QLineEdit* edtVlxOut;
  QPushButton* btnVlxOut;
  QLabel* Label2;
  QLineEdit* edtKe;
  QPushButton* btnKe;
  StepLabelBox* grbPrf;
  QPushButton* btnOk;
  QPushButton* btnCls;
  QPushButton* btnHlp;

 public slots:
  void btnMnaClick();
  void btnCSuVctClick();
  void btnCSuRstClick();
  void btnTSuVctClick();
  void btnTSuRstClick();
  void btnPrcRstClick();
  void btnPrcRgfClick();
  void btnEvpRstClick();
  void btnEvpRgfClick();
  void btnRgnRstClick();
  void btnKeInpClick();
  void btnVlxOutClick();
  void btnKeClick();
  void btnMdbOutClick();
  void chbKeClick();
  void btnOkClick();
  void btnClsClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void build();
  void showLists(bool shown);
  bool readRequest(InfRequest& request);
  QPointer<QWidget> caller_;
};

}  // namespace hydrocycle
