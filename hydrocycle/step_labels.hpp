#pragma once
// The "Prefijo archivos de salida:" group of the water-balance forms: the step labels of a series
// ("Mensual" the months, "Anual" a span of years, "Manual" typed labels) in a one-column grid.
#include <QGroupBox>
#include <string>
#include <vector>

class QComboBox;
class QRadioButton;
class QTableWidget;

namespace hydrocycle {

class StepLabelBox : public QGroupBox {
  Q_OBJECT
 public:
  // `manualKeepsLabel`: "Manual" keeps the first row's label (the runoff form) rather than
  // emptying it (the infiltration form).
  explicit StepLabelBox(QWidget* parent = nullptr, bool manualKeepsLabel = false);

  QRadioButton* rdbMns;
  QRadioButton* rdbAnl;
  QRadioButton* rdbMnl;
  QComboBox* cbxIni;
  QComboBox* cbxFnl;
  QTableWidget* sGrFld;

  // The labels of the grid, top to bottom, blanks trimmed.
  std::vector<std::string> labels() const;
  // "Mensual" chosen and the twelve months set.
  void selectMonthly();

 public slots:
  void rdbMnsClick();
  void rdbAnlClick();
  void rdbMnlClick();
  void cbxIniChange();
  void cbxFnlChange();

 private:
  void setLabels(const std::vector<std::string>& labels);
  void setYears();
  bool manualKeepsLabel_;
  bool filling_ = false;
};

}  // namespace hydrocycle
