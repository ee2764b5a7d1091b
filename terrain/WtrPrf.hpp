#pragma once
// TfrmAltPrf: burns rivers and lakes (or a hydrography raster) into an elevation model as a
// V-shaped trench. The main window of channeldeepen; in pointshift a sub-form whose run hands the
// deepened model over as the relocation's weight.
#include <QWidget>
#include <string>

#include "platform/base/made_files.hpp"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace terrain {

class SlotSpin;

enum class PrfHost { ChannelDeepen, PointShift };

class TfrmAltPrf : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmAltPrf(PrfHost host = PrfHost::ChannelDeepen, QWidget* parent = nullptr);

  QLineEdit* edtAlt;
  QPushButton* btnAlt;
  QRadioButton *rdbHdrVct, *rdbHdrRst;
  QGroupBox* grbHdrVct;
  SlotSpin *rivers, *lakes;  // speHdrLne/edtHdrLne/btnHdrLne and speHdrPlg/edtHdrPlg/btnHdrPlg
  QLineEdit* edtHdrRst;
  QPushButton* btnHdrRst;
  QGroupBox* grbPrm;
  QLineEdit* edtHdrRsl;
  QSpinBox* speHdr;
  QLineEdit* edtHdrWdt;
  QLabel *lblHdrWdtUnt, *lblHdrDptUnt;
  QComboBox* cmbHdrDpt;
  QLineEdit* edtAltPrf;
  QPushButton* btnAltPrf;
  QPushButton *btnYes, *btnEnd, *btnHlp;

  void btnAltClick();
  void btnHdrRstClick();
  void rdbHdrRstClick();
  void rdbHdrVctClick();
  // The height the shown controls need, the width kept.
  void fitToContents();
  void btnYesAll();
  void speHdrChange();
  void cmbHdrDptChange();
  void btnAltPrfClick();
  void edtAltPrfDblClick();
  void edtAltPrfExit();
  void btnHlpClick();
  void btnYesClick();

  // The unit's state: folder + name, without extension.
  std::string model, output, hydrographyRaster, suffix;

 signals:
  // pointshift: after a run, the deepened model's name as shown, its folder + name, and its files
  // as the run left them (the relocation reads the model only while it is still this run's).
  void deepened(const QString& name, const QString& path, const base::MadeFiles& made = {});
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 signals:
  void shown();

 private:
  PrfHost host_;
};

}  // namespace terrain
