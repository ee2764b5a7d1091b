#pragma once
// The reference-evapotranspiration form of the second build: method, temperature rasters and their
// unit, elevation model or annual precipitation, optional zone mask and the output name. "Aceptar"
// runs the method's chain (refet.hpp) behind the progress dialog and shows the result.
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace refet {

struct RefEtRequest;

class TfrmCclEvp : public QWidget {
  Q_OBJECT
 public:
  // `caller` is shown again when the form closes.
  explicit TfrmCclEvp(QWidget* caller = nullptr);

  QGroupBox* grbEvpClc;
  QComboBox* cmbETo;
  QGroupBox* grbOut;
  QLineEdit* edtOut;
  QPushButton* btnOut;
  QGroupBox* grbInp;
  QComboBox* cmbTpr;
  QCheckBox *chbTmd, *chbTmn, *chbTmx;
  QLineEdit *edtTmd, *edtTmn, *edtTmx;
  QPushButton *btnTmd, *btnTmn, *btnTmx;
  QGroupBox* grbFAO;
  QCheckBox *chbWnd, *chbHmd, *chbRdt;
  QLineEdit *edtWnd, *edtHmd, *edtRdt;
  QPushButton *btnWnd, *btnHmd, *btnRdt;
  QGroupBox* grbDEM;
  QLineEdit* edtDEM;
  QPushButton* btnDEM;
  QGroupBox* grbPrc;
  QLineEdit* edtPrc;
  QPushButton* btnPrc;
  QCheckBox* chbMsk;
  QPushButton* btnWsh;
  QLineEdit* edtMsk;
  QPushButton* btnMsk;
  QCheckBox* chbTmp;
  QPushButton* btnYes;
  QPushButton* btnEnd;
  QPushButton* btnHlp;

  // The picked files (folder, name and extension), as the pickers keep them.
  struct Stored {
    std::string tmd, tmn, tmx, dem, prc, msk;
  };
  const Stored& stored() const { return stored_; }
  // The request the controls describe: each file the one its edit names, picked or typed. A typed
  // name that is not found leaves its file "" and, with `missing`, the refusal naming it.
  RefEtRequest request(std::string* missing = nullptr) const;

 public slots:
  void cmbEToChange();
  void btnYesAll();
  void btnTmdClick();
  void btnTmnClick();
  void btnTmxClick();
  void btnPrcClick();
  void btnDEMClick();
  void btnMskClick();
  void btnOutClick();
  void btnYesClick();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build();
  // Shows or hides the edit and button of a box; unchecking empties the edit and resets the button.
  void boxToggled(QCheckBox* box, QLineEdit* edit, QPushButton* button);
  // A picker: kind and mask of the GIS chooser; the chosen file goes to `edit` (bare name) and
  // `slot`; `caption` says whether the button shows the extension.
  void pick(int kind, const char* mask, QLineEdit* edit, QPushButton* button, std::string& slot, bool caption);

  Stored stored_;
  QPointer<QWidget> caller_;
};

}  // namespace refet
