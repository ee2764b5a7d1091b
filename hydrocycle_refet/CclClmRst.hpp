#pragma once
// The monthly time-series set-up of the second build: picking a raster group writes its ".tsf"
// beside it; a second panel fills a raster frame from a raster or a vector. "Aceptar" has no
// action in this version.
#include <QPointer>
#include <QWidget>

#include "platform/gis/grid_frame.hpp"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace refet {

class TfrmCclClmRst : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmCclClmRst(QWidget* caller = nullptr);

  QLineEdit* edtInpRgf;
  QPushButton* btnInpRgf;
  QSpinBox *speM1, *speY1, *speM2, *speY2;
  QLineEdit* edtInpRfS;
  QPushButton* btnInpRfS;
  QComboBox* cmbInpUnt;
  QCheckBox* chbTsf;
  QCheckBox* chbUnt;
  QComboBox* edtOutUnt;
  QCheckBox* chbExt;
  QLineEdit* edtExt;
  QPushButton* btnExt;
  QCheckBox* chbOutRfS;
  QLineEdit* edtOutRfS;
  QPushButton* btnOutRfS;
  QLineEdit *edtOutXmn, *edtOutXmx, *edtOutYmn, *edtOutYmx;
  QComboBox* cmbOutRsl;
  QSpinBox *speOutCls, *speOutRws;
  QLabel* lblOutUnt;
  QLineEdit* edtOutTsf;
  QPushButton* btnOutTsf;
  QCheckBox* chbTmp;
  QPushButton *btnYes, *btnEnd, *btnHlp;

  // The frame of the last source and its resolved reference-system file.
  const gis::GridFrame& frame() const { return frame_; }
  const std::string& refSystemFile() const { return refSystemFile_; }

 public slots:
  void btnInpRgfClick();
  void chbExtClick();
  void btnExtClick();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build();
  // Resolves a reference system named in a documentation file; shows its bare name.
  void takeRefSystem(const std::string& name);

  gis::GridFrame frame_;
  std::string source_;
  std::string refSystemFile_;
  QPointer<QWidget> caller_;
};

}  // namespace refet
