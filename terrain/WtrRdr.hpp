#pragma once
// The radar form: the folder of radar files or hourly rasters, the period, the time shift, the
// value of a missing hour, and the block of CEQUEAU squares with its extent.
#include <QWidget>
#include <string>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace terrain {

struct RdrRequest;

class TfrmRdr : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmRdr(QWidget* parent = nullptr);

  QGroupBox* grbRdr;
  QLineEdit* edtRdr;
  QPushButton* btnRdr;
  QRadioButton* rdbRdr;
  QRadioButton* rdbRst;
  QSpinBox* speMhB;
  QSpinBox* speYrB;
  QSpinBox* speMhE;
  QSpinBox* speYrE;
  QSpinBox* speUTC;
  QSpinBox* speMsH;
  QGroupBox* grbCdr;
  QLineEdit* edtXmn;
  QLineEdit* edtXmx;
  QLineEdit* edtYmn;
  QLineEdit* edtYmx;
  QLineEdit* edtExt;
  QPushButton* btnExtVct;
  QPushButton* btnExtRst;
  QSpinBox* speCdrCl1;
  QSpinBox* speCdrRw1;
  QSpinBox* speCdrNCl;
  QSpinBox* speCdrNRw;
  QLineEdit* edtRfSOut;
  QPushButton* btnRfSOut;
  QPushButton* btnYes;
  QPushButton* btnEnd;
  QPushButton* btnHlp;

  void btnRdrClick();
  void rdbRdrClick();
  void rdbRstClick();
  void edtChange();
  void edtspeExit();
  void btnExtVctClick();
  void btnExtRstClick();
  void btnRfSOutClick();
  void btnHlpClick();
  void btnEndClick();
  void btnYesClick();

  // The request the controls describe.
  RdrRequest request() const;
  const std::string& outputRefSystem() const { return outputRefSystem_; }

 private:
  // The radar folder the edit names (a folder typed without its root, in the working folder).
  std::string radarFolder() const;
  // The block, extent and reference system from a layer of square numbers.
  void takeBlock(const std::string& file, bool vector);
  std::string outputRefSystem_;  // folder + name, without ".ref"
};

}  // namespace terrain
