#pragma once
// The precipitation and climate-variable form: a station collection, the fields to map, the zones,
// the method, and the names of the results.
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
struct PrcRequest;

class TfrmPrc : public QWidget {
  Q_OBJECT
 public:
  // `caller` is shown again when the form closes.
  explicit TfrmPrc(QWidget* caller = nullptr);
  ~TfrmPrc() override;

  // The "Datos Climatológicos" variant, with the regression on altitude offered.
  void setClimateVariant();
  // The caption above the list of chosen fields (the second build names what the fields hold).
  void setSelectionCaption(const QString& text);

  // Controls, named as the users' manual names them.
  QGroupBox* grbBGd;
  QLabel* lblVlx;
  QLineEdit* edtVlx;
  QPushButton* btnVlxIn;
  QLabel* lblDtsFlt;
  QComboBox* cmbDtsFlt;
  QLabel* lblMNA;
  QLineEdit* edtMNA;
  QPushButton* btnMNA;
  QPushButton* btnObtWsh;
  QListWidget* lsbItm;
  FieldDropList* lsbSlc;
  QLabel* lblSlc;
  QRadioButton* rdbAdd;
  QRadioButton* rdbAvg;
  ZonePicker* zones;  // the zone edit, its pickers and the grid group below
  QLineEdit* edtRgn;
  QPushButton* btnRgnRst;
  QPushButton* btnRgnRgf;
  QPushButton* btnVctVlx;
  QGroupBox* grbSpt;
  QComboBox* cmbRsl;
  QLabel* lblUnt;
  QLineEdit* edtXmn;
  QLineEdit* edtYmn;
  QLineEdit* edtXmx;
  QLineEdit* edtYmx;
  QSpinBox* speCls;
  QSpinBox* speRws;
  QCheckBox* chbRst;
  QLineEdit* edtRst;
  QPushButton* btnRst;
  QGroupBox* grbMth;
  QRadioButton* rdbInt;
  QComboBox* cmbMthInt;
  QLabel* edtExp;
  QSpinBox* SpeVlu;
  QRadioButton* rdbRgs;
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

  // What the pickers chose (kept while the form lives).
  const ZoneSource& zone() const;
  const StudyGrid& grid() const;
  const std::string& collection() const { return collection_; }

 public slots:
  void btnVlxInClick();
  void btnRgnRstClick();
  void btnRgnRgfClick();
  void btnVctVlxClick();
  void btnRstClick();
  void btnMNAClick();
  void btnVlxOutClick();
  void btnMdbOutClick();
  void cmbRslChange();
  void edtXmnChange();
  void edtYmnChange();
  void speClsChange();
  void speRwsChange();
  void chbRstClick();
  void cmbMthIntChange();
  void rdbIntClick();
  void rdbRgsClick();
  void lsbItmDblClick();
  void lsbItmClick();
  void lsbSlcDelete();
  void btnYesClick();
  void btnEndClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void build();
  void addStationLayer();
  void setTotalOptions();
  bool readRequest(PrcRequest& request);

  QPointer<QWidget> caller_;  // guarded: the caller may be gone when this form closes
  std::string collection_;  // full name of the .vlx
  std::string collectionFolder_, vector_, database_, table_, link_;
  std::string dem_;
};

}  // namespace hydrocycle
