#pragma once
// TfrmWtrCqu: the CEQUEAU link form. "Generar" builds the basin of the hydrometric stations from
// the elevation model (optionally after deepening the rivers and moving the stations onto them);
// "Existente" lays the grid of CEQUEAU squares over a basin and writes the model's input files.
#include <QPointer>
#include <QWidget>
#include <array>
#include <string>

#include "platform/base/made_files.hpp"

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace tabletools {
class TfrmCnvTblVlx;
}

namespace cequeau {

// The two builds of the form: cequeaulink's, and the older one hydrocycle opens from its main
// form ("MH" or "Ajuste de altitud y estaciones en red"), which returns to that form on closing.
enum class LinkBuild { Cequeaulink, Hydrocycle };

class TfrmWtrCqu : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmWtrCqu(QWidget* parent = nullptr, LinkBuild build = LinkBuild::Cequeaulink);
  LinkBuild build() const { return build_; }

  // hydrocycle's two openings: "Modelink" (Existente, no mode radios) and "Ajuste de altitud y
  // estaciones en red" (Generar, no mode radios, only the preprocessing group).
  void adjustAsModel();
  void adjustAsAltitude();

  QRadioButton *rdbCncPrp, *rdbCncYes;
  QLineEdit *edtCnc, *edtAlt, *edtEHd;
  QPushButton *btnCnc, *btnAlt, *btnEHd, *btnEHdTbl;
  QGroupBox* grbIn2;
  QLineEdit *edtOcp, *edtEMt;
  QPushButton *btnOcp, *btnEMt, *btnEMtTbl;
  QGroupBox* grbPrp;
  QCheckBox *chbHdrRst, *chbHdrVct, *chbEHd;
  QLineEdit* edtHdrRst;
  QPushButton* btnHdrRst;
  QGroupBox* grbHdrVct;
  QSpinBox *speHdrLne, *speHdrPlg, *speHdr, *speEHd;
  QLineEdit *edtHdrLne, *edtHdrPlg, *edtHdrRsl, *edtHdrWdt, *edtEHdRsl, *edtEHdBfr;
  QPushButton *btnHdrLne, *btnHdrPlg;
  QComboBox* cmbHdrDpt;
  QLabel *lblHdrWdtUnt, *lblHdrDptUnt, *lblEHdUnt, *lblCdrUnt, *lblPrD;
  // The labels of the deepening and relocation controls, enabled and disabled with them.
  QLabel *lblHdrRsl1, *lblHdrRsl2, *lblHdrMlt, *lblHdrIgl, *lblHdrWdt, *lblHdrDpt, *lblEHdMlt, *lblEHdIgl;
  QGroupBox* grbCdr;
  QRadioButton *rdbCdrEnt, *rdbCdrDvd;
  QLineEdit *edtAltRsl, *edtCdrRsl, *edtCdrXmn, *edtCdrYmn, *edtCdrXmx, *edtCdrYmx, *edtPrD, *edtSbD;
  QSpinBox *speCdrFct, *speCdrCl1, *speCdrRw1, *speCdrNCl, *speCdrNRw;
  QPushButton *btnYes, *btnEnd, *btnHlp;

  // Handlers, public so that tests drive the form as a user does.
  void btnAltClick();
  void btnEHdClick();
  void btnCncClick();
  void btnOcpClick();
  void btnEMtClick();
  void btnHdrRstClick();
  void btnHdrLneClick();
  void btnHdrPlgClick();
  void btnEHdTblClick(QPushButton* clicked);
  void btnEMtTblClick();
  void rdbCncPrpClick();
  void rdbCncYesClick();
  void chbHdrRstClick();
  void chbHdrVctClick();
  void chbEHdClick();
  void rdbCdrDvdClick();
  void rdbCdrEntClick();
  void edtChange();
  void speHdrLneChange();
  void speHdrPlgChange();
  void speHdrChange();
  void speEHdChange();
  void speCdrFctChange();
  void edtCdrRslChange();
  void speCdrNClChange();
  void speCdrNRwChange();
  void CquCreateCncFNm();
  void CquConvertCncCdr(const std::string& basin);
  void btnYesClick();
  void btnHlpClick();

  // The form state: paths are folder + bare name, without extension.
  std::string elevation, workingElevation, landCover, meteoStations, hydroStations, hydrography, basin, grid;
  std::array<std::string, 9> rivers, lakes;

 signals:
  // hydrocycle's build, once closed: its opener shows itself again.
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  // A double click on a picker's edit opens its picker.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CquPreprocesar();
  void CquProcesar();
  // Real numbers in the edits: the general format with up to 15 significant digits, and back (0
  // for a text that is no number).
  static QString number(double v);
  static double valueOf(const QLineEdit* e);
  void setDeepeningEnabled(bool on);
  void setRelocationEnabled(bool on);
  // The form's size after a change of what it shows: as small as its contents, on the screen.
  void fitToContents();
  // Picks a file; false when cancelled. `path` gets folder + bare name, the edit bare name + ext.
  bool pick(int kind, const char* mask, const char* ext, QLineEdit* edit, std::string& path);
  // The point vector the table-to-points form made, taken as the hydrometric (or meteorological)
  // stations as a pick of it would take them.
  void takeTableStations(bool hydrometric, const QString& vector);
  void addLayer(const std::string& file, const std::string& symbol);
  bool hydro() const { return build_ == LinkBuild::Hydrocycle; }
  // The symbol files of the station layers (hydrometric or meteorological) of this build.
  std::string stationSymbol(bool hydrometric) const;
  // Before a command reads what this form's "Preprocesar" made and the form still works on (the
  // relocated stations, the deepened elevation, the basin), inside the command's hold: throws
  // base::MadeFileReplaced when another window or program made its own file of the name since.
  void requireOwnProducts(bool ofStations, bool ofElevation, bool ofBasin) const;
  LinkBuild build_;
  // The files of those products as "Preprocesar" left them. Each counts only while the form's
  // state still names that file; a pick of the user's drops it.
  base::MadeFiles stationsMade_, elevationMade_, basinMade_;
  QPointer<tabletools::TfrmCnvTblVlx> tableForm_;
  bool settingGrid_ = false;
};

}  // namespace cequeau
