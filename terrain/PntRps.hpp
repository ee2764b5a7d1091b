#pragma once
// TfrmPntRps: moves the points of a point vector to the cell of largest attraction near each (the
// flow of an elevation model, a weight raster, masks, or weight times mask). The main window of
// pointshift; "tbl" makes the points from a table, "prf" deepens the elevation model first.
#include <QPointer>
#include <QWidget>
#include <string>

#include "platform/base/made_files.hpp"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace terrain {

class SlotSpin;
class TfrmAltPrf;

class TfrmPntRps : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmPntRps(QWidget* parent = nullptr);

  QLineEdit* edtInp;
  QPushButton *btnInp, *btnMdbVct;
  QCheckBox* chbAtr;
  QGroupBox* grbAtr;
  QRadioButton *rdbAlt, *rdbWgh;
  QPushButton* btnPrf;
  QLineEdit* edtWgh;
  QPushButton* btnWgh;
  QCheckBox* chbMsk;
  QGroupBox* grbMsk;
  SlotSpin *vectorMasks, *rasterMasks;  // speMskVct/edtMskVct/btnMskVct and speMskRst/edtMskRst/btnMskRst
  QGroupBox* grbPrm;
  QLineEdit* edtRpsRsl;
  QSpinBox* speRps;
  QLineEdit* edtRpsBfr;
  QLabel* lblRpsUnt;
  QLineEdit* edtOut;
  QPushButton *btnOut, *btnYes, *btnEnd, *btnHlp;

  void btnInpClick();
  void btnWghClick();
  void btnYesAll();
  void speRpsChange();
  void chbAtrClick();
  void chbMskClick();
  void rdbAltClick();
  void rdbWghClick();
  void btnOutClick();
  void edtOutDblClick();
  void edtOutExit();
  void btnHlpClick();
  // The sub-forms they open (null while none is open).
  QWidget* btnMdbVctClick();
  TfrmAltPrf* btnPrfClick();
  void btnYesClick();

  // The unit's state: folder + name, without extension.
  std::string input, weight, output, suffix;

 private:
  // The deepened model "prf" handed over as the weight, as its run left it; empty for a weight the
  // user picked.
  base::MadeFiles weightMade_;
  // After a weight raster or a raster mask was picked: display, resolution and layers.
  void rasterPicked(const std::string& raster);
  void rasterNotPicked();
};

}  // namespace terrain
