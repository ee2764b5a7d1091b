#pragma once
// The evapotranspiration form: monthly reference evapotranspiration of a station collection's
// twelve monthly temperatures, or Turc's annual evapotranspiration of an annual temperature and
// precipitation (station fields or rasters), over the chosen zones.
#include <QPointer>
#include <QWidget>
#include <string>

#include "hydrocycle/zones.hpp"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace hydrocycle {

class FieldDropList;
class ZonePicker;
struct EvpRequest;

class TfrmEvp : public QWidget {
  Q_OBJECT
 public:
  static constexpr const char* caption = "Evapotranspiración";
  // `caller` is shown again when the form closes.
  explicit TfrmEvp(QWidget* caller = nullptr);
  ~TfrmEvp() override;

  // "Base de Geodatos"
  QGroupBox* grbBGd;
  QLabel* lblVlx;
  QLineEdit* edtVlx;
  QPushButton* btnVlx;
  QPushButton* btnRstTmp;
  QListWidget* lsbItm;
  FieldDropList* lsbSlc;
  QLabel* lblSlc;
  QLabel* lblDtsFlt;
  QComboBox* cmbDtsFlt;
  ZonePicker* zones;  // "Zona de estudio" with its pickers and the grid group
  QLineEdit* edtRgn;
  QPushButton* btnRgnRst;
  QPushButton* btnRgnRgf;
  QPushButton* btnVctVlx;
  QGroupBox* grbSpt;
  QPushButton* btnObtWsh;
  QLabel* lblVlxPrc;
  QLineEdit* edtVlxPrc;
  QPushButton* btnVlxPrc;
  QPushButton* btnRstPrc;
  QListWidget* lsbItmPrc;
  FieldDropList* lsbSlcPrc;
  QLabel* lblSlcPrc;
  QLabel* lblItm;
  QCheckBox* chbLmt;
  // "Métodos"
  QGroupBox* grbMth;
  QRadioButton* rdbETm;
  QComboBox* cmbMthEt0;
  QLabel* lblMthEt0;
  QRadioButton* rdbETa;
  QComboBox* cmbETa;
  QLabel* lblMthInt;
  QComboBox* cmbMthInt;
  QLabel* edtExp;
  QSpinBox* SpeVlu;
  // Crop and soil coefficients: kept out of sight, read by no command.
  QWidget* pnlKcKs;
  QRadioButton* rdbKcCns;
  QRadioButton* rdbKcVrb;
  QRadioButton* rdbKsCns;
  QRadioButton* rdbKsVrb;
  QLineEdit* edtKcCns;
  QLineEdit* edtKsCns;
  QLabel* lblKcExp;
  QLabel* lblKsExp;
  QLineEdit* edtKc;
  QLineEdit* edtKs;
  QPushButton* btnKc;
  QPushButton* btnKs;
  // "Resultados"
  QGroupBox* grbRsl;
  QLabel* lblMdbOut;
  QLineEdit* edtMdbOut;
  QPushButton* btnMdbOut;
  QLabel* lblVlxOut;
  QLineEdit* edtVlxOut;
  QPushButton* btnVlxOut;
  QPushButton* btnOk;
  QPushButton* btnCls;
  QPushButton* btnHlp;

  const ZoneSource& zone() const;
  const StudyGrid& grid() const;

 public slots:
  void btnVlxClick();
  void btnRstTmpClick();
  void btnVlxPrcClick();
  void btnRstPrcClick();
  void btnRgnRstClick();
  void btnRgnRgfClick();
  void btnVctVlxClick();
  // Opens the watershed delimitation; its result becomes the zone.
  void btnObtWshClick();
  void cmbMthIntChange();
  void rdbETmClick();
  void rdbETaClick();
  void lsbItmDblClick();
  void lsbItmPrcDblClick();
  void edtKcCnsChange();
  void edtKsCnsChange();
  void rdbKcCnsClick() {}
  void rdbKcVrbClick() {}
  void rdbKsCnsClick() {}
  void rdbKsVrbClick() {}
  void btnKcClick();
  void btnKsClick();
  void edtVlxOutDblClick();
  void btnVlxOutClick();
  void btnMdbOutClick();
  void btnOkClick();
  void btnClsClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void build();
  void addStationLayers();
  bool readRequest(EvpRequest& request);

  // What the pickers chose: a station collection (".vlx") or a raster (".rst") for each input.
  struct Input {
    std::string path, folder, ext;
    std::string vector;  // the collection's vector (bare)
    bool isCollection() const { return !path.empty() && ext == ".vlx"; }
  };
  QPointer<QWidget> caller_;  // guarded: the caller may be gone when this form closes
  Input temperature_, precipitation_;
  std::string link_;  // the temperature collection's link field
};

}  // namespace hydrocycle
