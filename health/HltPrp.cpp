#include "health/HltPrp.hpp"

#include <QComboBox>
#include <QLineEdit>
#include <QShowEvent>

#include "health/Hlt.hpp"
#include "platform/ui/screen.hpp"

namespace health {

TfrmHltPrp::TfrmHltPrp(TfrmHltStr* structure, QWidget* mainForm)
    : tabletools::TfrmPrp(nullptr, tabletools::Preparation::Health), structure_(structure), main_(mainForm) {
  connect(this, &tabletools::TfrmPrp::closed, this, [this] { ui::bringBackCaller(main_); });
}

void TfrmHltPrp::showEvent(QShowEvent* event) {
  tabletools::TfrmPrp::showEvent(event);
  if (event->spontaneous()) return;
  ui::hideCaller(main_);
  // Back from the table-to-points form, the choices made so far stay.
  if (!structure_ || worded_) return;
  worded_ = true;
  // The dimensions' words of the structure form; the collection words less the one chosen name
  // the further parameters.
  std::vector<std::string> others;
  for (int i = 0; i < structure_->cmbGrp->count(); ++i)
    if (i != structure_->cmbGrp->currentIndex()) others.push_back(structure_->cmbGrp->itemText(i).toStdString());
  setWords(structure_->edtRcr->text(), structure_->cmbFld->currentText(), structure_->cmbTbl->currentText(),
           structure_->cmbGrp->currentText(), others);
}

}  // namespace health
