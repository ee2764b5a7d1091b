#pragma once
// TfrmCqo of hydroimport, "Importación de archivos hidrométricos": a monthly-row hydrometric table
// into daily values files, their group file and daily rasters.
#include <QWidget>
#include <map>
#include <string>

#include "cequeau/kept_path.hpp"
#include "platform/base/made_files.hpp"

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace hydroimport {

struct ImportRequest;

class TfrmCqo : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmCqo(QWidget* parent = nullptr);

  // Handlers, public so that tests drive the form as a user does.
  void btnVctClick();
  void btnTxtClick();
  void btnRstClick();
  void btnCsvClick();
  void btnOutClick();
  void btnYesClick();
  void btnEndClick();
  void cmbNdtChange();
  void cmbSprChange();

  // The command's request as the controls and the kept paths give it.
  ImportRequest request() const;

  QLineEdit* edtVct;
  QPushButton* btnVct;
  QPushButton* btnTxt;
  QLineEdit* edtRst;
  QPushButton* btnRst;
  QLineEdit* edtCsv;
  QPushButton* btnCsv;
  QComboBox* cmbNdt;
  QComboBox* cmbSpr;
  QLineEdit* edtOut;
  QPushButton* btnOut;
  QLineEdit* edtPre;
  QSpinBox* speStrDay;
  QSpinBox* speStrMnt;
  QSpinBox* speStrYrd;
  QSpinBox* speEndDay;
  QSpinBox* speEndMnt;
  QSpinBox* speEndYrd;
  QPushButton* btnYes;
  QPushButton* btnEnd;
  QLineEdit* edtMsg;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  cequeau::KeptPath station_;  // the station vector, or the station list file
  cequeau::KeptPath zone_;     // the study-zone raster
  bool ndtFilled_ = false;
  bool sprFilled_ = false;
  // The station rasters "~$~EMt.rst" this form's vector-route imports made, by output folder: a
  // later import with a station list uses the one of its folder only while it is still this
  // form's (another window may import other stations into the same folder meanwhile).
  std::map<std::string, base::MadeFiles> stationRasters_;
};

}  // namespace hydroimport
