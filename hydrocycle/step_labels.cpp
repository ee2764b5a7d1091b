/*
 * Implements the group box that builds a series' step labels in a one-column grid. Each
 * radio-button slot clears and refills the two combo boxes, shows or hides them, then rewrites the
 * grid through setLabels. Later combo activations recompute the grid: from the year span through
 * setYears in "Anual", or from a count in "Manual". `filling_` is raised while the combos are
 * cleared and filled, so the change slots return without acting during that refill.
 */
#include "hydrocycle/step_labels.hpp"

#include <QComboBox>
#include <QHeaderView>
#include <QRadioButton>
#include <QTableWidget>

#include "hydrocycle/zones.hpp"

namespace hydrocycle {

StepLabelBox::StepLabelBox(QWidget* parent, bool manualKeepsLabel)
    : QGroupBox(QString::fromUtf8("Prefijo archivos de salida:"), parent), manualKeepsLabel_(manualKeepsLabel) {
  setFixedSize(300, 176);
  rdbMns = new QRadioButton(QString::fromUtf8("Mensual"), this);
  rdbAnl = new QRadioButton(QString::fromUtf8("Anual"), this);
  rdbMnl = new QRadioButton(QString::fromUtf8("Manual"), this);
  rdbMns->setGeometry(8, 18, 80, 18);
  rdbAnl->setGeometry(8, 36, 80, 18);
  rdbMnl->setGeometry(8, 54, 80, 18);
  cbxIni = new QComboBox(this);
  cbxFnl = new QComboBox(this);
  cbxIni->setGeometry(8, 80, 80, 24);
  cbxFnl->setGeometry(8, 112, 80, 24);
  cbxIni->setVisible(false);
  cbxFnl->setVisible(false);
  sGrFld = new QTableWidget(this);
  sGrFld->setColumnCount(1);
  sGrFld->horizontalHeader()->setVisible(false);
  sGrFld->horizontalHeader()->setStretchLastSection(true);
  sGrFld->verticalHeader()->setDefaultSectionSize(20);
  sGrFld->verticalHeader()->setVisible(false);
  sGrFld->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  sGrFld->setGeometry(100, 18, 192, 150);
  // The box opens in "Mensual" with the monthly labels, the same state that rdbMnsClick leaves.
  rdbMns->setChecked(true);
  setLabels(stepLabels(StepMode::Monthly));

  connect(rdbMns, &QRadioButton::clicked, this, &StepLabelBox::rdbMnsClick);
  connect(rdbAnl, &QRadioButton::clicked, this, &StepLabelBox::rdbAnlClick);
  connect(rdbMnl, &QRadioButton::clicked, this, &StepLabelBox::rdbMnlClick);
  connect(cbxIni, &QComboBox::activated, this, &StepLabelBox::cbxIniChange);
  connect(cbxFnl, &QComboBox::activated, this, &StepLabelBox::cbxFnlChange);
}

std::vector<std::string> StepLabelBox::labels() const {
  std::vector<std::string> out;
  for (int r = 0; r < sGrFld->rowCount(); ++r) {
    const QTableWidgetItem* item = sGrFld->item(r, 0);
    // A row with no item gives an empty string, so the result always has one entry per grid row.
    out.push_back(item ? item->text().trimmed().toStdString() : std::string());
  }
  return out;
}

void StepLabelBox::setLabels(const std::vector<std::string>& labels) {
  // The grid always keeps at least one row.
  const int rows = std::max<int>(1, int(labels.size()));
  // Setting the row count drops any rows left from a longer earlier list; with no labels the
  // single row gets an empty item.
  sGrFld->setRowCount(rows);
  for (int r = 0; r < rows; ++r)
    sGrFld->setItem(r, 0, new QTableWidgetItem(r < int(labels.size()) ? QString::fromStdString(labels[std::size_t(r)])
                                                                         : QString()));
}

void StepLabelBox::selectMonthly() {
  rdbMns->setChecked(true);
  rdbMnsClick();
}

void StepLabelBox::rdbMnsClick() {
  filling_ = true;
  cbxIni->clear();
  cbxFnl->clear();
  cbxIni->setVisible(false);
  cbxFnl->setVisible(false);
  filling_ = false;
  setLabels(stepLabels(StepMode::Monthly));
}

void StepLabelBox::rdbAnlClick() {
  filling_ = true;
  cbxIni->clear();
  cbxFnl->clear();
  for (int y = 1900; y <= 2099; ++y) {
    cbxIni->addItem(QString::number(y));
    cbxFnl->addItem(QString::number(y));
  }
  // Both combos hold 1900 to 2099, and the default span 1971 to 2000 is turned into labels by
  // setYears below.
  cbxIni->setCurrentText("1971");
  cbxFnl->setCurrentText("2000");
  // "Manual" moves cbxFnl up into cbxIni's place, so "Anual" puts it back below cbxIni.
  cbxFnl->move(8, 112);
  cbxIni->setVisible(true);
  cbxFnl->setVisible(true);
  filling_ = false;
  setYears();
}

void StepLabelBox::rdbMnlClick() {
  // The first label is read before the grid changes; setLabels keeps at least one row, so the
  // empty case arises only with no rows at all.
  const std::string kept = labels().empty() ? std::string() : labels().front();
  filling_ = true;
  cbxIni->clear();
  cbxFnl->clear();
  cbxFnl->move(8, 80);
  cbxFnl->setVisible(true);
  cbxIni->setVisible(false);
  // The count runs from 1 to 50 and starts at 1, and the grid keeps one row until a count is
  // activated.
  for (int i = 1; i <= 50; ++i) cbxFnl->addItem(QString::number(i));
  cbxFnl->setCurrentIndex(0);
  filling_ = false;
  setLabels({manualKeepsLabel_ ? kept : std::string()});
}

void StepLabelBox::setYears() {
  const int first = cbxIni->currentText().toInt();
  const int last = cbxFnl->currentText().toInt();
  if (last < first) {
    // A final year before the initial one leaves a single row with its old label.
    const std::vector<std::string> old = labels();
    setLabels({old.empty() ? std::string() : old.front()});
    return;
  }
  setLabels(stepLabels(StepMode::Annual, first, last));
}

void StepLabelBox::cbxIniChange() {
  if (filling_) return;
  setYears();
}

void StepLabelBox::cbxFnlChange() {
  if (filling_) return;
  if (rdbAnl->isChecked()) {
    setYears();
    return;
  }
  // In "Mensual" both combos are hidden, so neither branch runs and the grid stays as it is.
  if (rdbMnl->isChecked()) setLabels(stepLabels(StepMode::Manual, 0, 0, cbxFnl->currentText().toInt()));
}

}  // namespace hydrocycle
