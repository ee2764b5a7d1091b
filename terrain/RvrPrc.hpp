#pragma once
// TFrmRvrPrc: the main stream of a hydrometric station's watershed, traced on an elevation model
// and measured into a one-row table of a line collection. The main window of mainstream.
#include <QWidget>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace terrain {

class TFrmRvrPrc : public QWidget {
  Q_OBJECT
 public:
  explicit TFrmRvrPrc(QWidget* parent = nullptr);
  // The client area of the form, fixed.
  static constexpr int kWidth = 228, kHeight = 294;

  QLineEdit* edtAlt;
  QPushButton* btnAlt;
  QLineEdit* edtEHd;
  QPushButton *btnEHdVct, *btnEHdRst;
  QCheckBox* cbxWsh;
  QLineEdit* edtWsh;
  QPushButton *btnWshVct, *btnWshRst;
  QLineEdit* edtUmb;
  QLineEdit* edtRvr;
  QPushButton *btnRvr, *btnOk, *btnCls, *btnHlp;

  void btnAltClick();
  void btnEHdVctClick();
  void btnEHdRstClick();
  void btnWshVctClick();
  void btnWshRstClick();
  void cbxWshClick();
  void btnRvrClick();
  void edtRvrDblClick();
  void btnOkClick();

  // The unit's state: full names with extension.
  std::string dem, station, watershed;
  bool stationVector = true, watershedVector = true;
};

}  // namespace terrain
