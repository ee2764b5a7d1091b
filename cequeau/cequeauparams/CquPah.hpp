#pragma once
// TfrmCqo of cequeauparams, "Parámetros del modelo Cequeau": the model's simulation period and
// parameters, loaded from a parameter CSV or imported from a parameter file (.Pah), saved again
// and turned into constant rasters on a study zone's frame.
#include <QWidget>
#include <map>
#include <string>

#include "cequeau/cequeauparams/parameters.hpp"
#include "cequeau/kept_path.hpp"

class QLineEdit;
class QPushButton;
class QSpinBox;

namespace cequeauparams {

class TfrmCqo : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmCqo(QWidget* parent = nullptr);

  // Handlers, public so that tests drive the form as a user does.
  void btnRstClick();
  void btnOutClick();
  void btnCsvClick();
  void btnPAHClick();
  void btnYesClick();
  void btnEndClick();

  // The values the controls hold (NAME, RST as kept, PATH, dates, parameters).
  Values values() const;
  // The edit of a parameter by its name ("CIN", "Q0", ...).
  QLineEdit* edit(const std::string& name) const { return edits_.at(name); }
  QSpinBox* spin(const std::string& name) const { return spins_.at(name); }

  QSpinBox* speStrDay;
  QSpinBox* speStrMnt;
  QSpinBox* speStrYrd;
  QSpinBox* speEndDay;
  QSpinBox* speEndMnt;
  QSpinBox* speEndYrd;
  QLineEdit* edtJOEVA;
  QLineEdit* edtRst;
  QPushButton* btnRst;
  QLineEdit* edtOut;
  QPushButton* btnOut;
  QLineEdit* edtNme;
  QLineEdit* edtCsv;
  QPushButton* btnCsv;
  QLineEdit* edtPAH;
  QPushButton* btnPAH;
  QLineEdit *edtCIN, *edtCVMAR, *edtCVNB, *edtCVNH, *edtCVSB, *edtCVSI, *edtXINFMA;
  QLineEdit *edtHINF, *edtHINT, *edtHMAR, *edtHNAP, *edtHPOT, *edtHSOL, *edtHRIMP;
  QLineEdit *edtEVNAP, *edtTRI, *edtXAA, *edtXIT, *edtXLA;
  QLineEdit *edtHSINI, *edtHNINI, *edtHMINI, *edtQ0;
  QLineEdit *edtEXXKT, *edtZN;
  QPushButton* btnYes;
  QPushButton* btnEnd;
  QLineEdit* edtMsg;

 private:
  // Fills the controls from loaded or imported values (those present only). Dates that are not
  // whole numbers in the spins' ranges refuse the whole load with a message: false.
  bool showValues(const Values& v, bool loaded);

  std::map<std::string, QLineEdit*> edits_;
  std::map<std::string, QSpinBox*> spins_;
  cequeau::KeptPath raster_;  // the study-zone raster, picked or loaded
};

}  // namespace cequeauparams
