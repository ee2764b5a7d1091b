// The preparation form's parameter tree and reference table.
#include "tabletools/Prp.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>

#include "gisattr/gisattr.hpp"
#include "platform/base/files.hpp"
#include "platform/db/database.hpp"
#include "platform/db/sources/table_source.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/table_view.hpp"
#include "platform/ui/text.hpp"
#include "tabletools/pair_editor.hpp"

namespace tabletools {

namespace {

using ui::q;
using ui::s;
using gis::engine;


}  // namespace

// ---- the parameter tree ----

void TfrmPrp::showParameterControls() {
  // Further parameters start at kFirstOther. For those, the class spin and its label are hidden,
  // and the number spin and name combo are enabled. For the spatial, fields and tables parameters
  // it is the other way round.
  const int p = tree_->current();
  const bool other = p >= TPrmNde::kFirstOther;
  lblGrp->setVisible(!other);
  speGrp->setVisible(!other);
  spePrm->setEnabled(other);
  cmbPrm->setEnabled(other);
  // The operations only while the fields parameter is edited.
  grbOpr->setVisible(p == TPrmNde::kFields);
}

void TfrmPrp::showClass() {
  // syncing_ stays true while the controls are set from the tree, and is cleared before returning.
  syncing_ = true;
  speGrp->setValue(tree_->klass());
  // The operation and name controls of a class are shown only while the class number is above 0.
  const bool klass = tree_->klass() > 0;
  for (QWidget* w : {static_cast<QWidget*>(lblGrpOpr), static_cast<QWidget*>(cmbGrpOpr),
                     static_cast<QWidget*>(lblGrpNme), static_cast<QWidget*>(edtGrp)})
    w->setVisible(klass);
  // currentClass may give null, and then the name box is emptied.
  const PrmClass* c = tree_->currentClass();
  edtGrp->setText(c ? q(c->name) : QString());
  lsbSlc->clear();
  for (const auto& v : tree_->selection()) lsbSlc->addItem(q(v));
  syncing_ = false;
}

void TfrmPrp::showLevel() {
  syncing_ = true;
  // Mirrors the tree's values/fields choice in the radios and hides the value-only controls in
  // fields mode. It ends with showClass and btnYesAll, so the class part and the accept button
  // always follow the level.
  const bool fields = tree_->fieldsChecked();
  speFld->setValue(tree_->level());
  cmbFld->setCurrentText(q(tree_->shownField()));
  rdbVls->setChecked(!fields);
  rdbAgr->setChecked(fields);
  const bool choose = tree_->valuesFieldsEnabled();
  rdbVls->setEnabled(choose);
  rdbAgr->setEnabled(choose);
  grbSlc->setTitle(QString::fromUtf8(fields ? "Campos del parámetro" : "Valores del parámetro"));
  cmbFld->setVisible(!fields);
  btnFldSpr->setVisible(!fields);
  chbRng->setVisible(!fields);
  lsbItm->clear();
  for (const auto& v : tree_->items()) lsbItm->addItem(q(v));
  // Indexes the parameter list with current(), so the tree must hold a current parameter in range.
  const auto& p = tree_->parameters()[size_t(tree_->current())];
  // A class can be chosen only when the level shows a field and the parameter is not in
  // kModeValuesFields mode.
  speGrp->setEnabled(!tree_->shownField().empty() && p.mode != kModeValuesFields);
  // The health build aggregates values by counting only.
  if (health() && tree_->current() == TPrmNde::kFields) cmbOpr->setEnabled(fields);
  syncing_ = false;
  showClass();
  btnYesAll();
}

void TfrmPrp::rdbPrmClick(int index) {
  if (!tree_) return;
  {
    // Blocked so that resetting the number to 1 does not run spePrmChange, which would step a
    // further parameter before selectParameter has switched to the new one.
    QSignalBlocker block(spePrm);
    spePrm->setValue(1);
  }
  tree_->selectParameter(index);
  QRadioButton* radios[] = {rdbGgr, rdbFld, rdbTbl, rdbPrm};
  // Indices 3 and above all check the fourth radio: for example, index 5 checks rdbPrm.
  radios[std::clamp(index, 0, 3)]->setChecked(true);
  if (index >= TPrmNde::kFirstOther) {
    syncing_ = true;
    cmbPrm->setCurrentText(q(tree_->parameters()[size_t(tree_->current())].caption));
    syncing_ = false;
  }
  showParameterControls();
  showLevel();
}

void TfrmPrp::rdbVlsClick() {
  // The mode is read before chooseValues changes it. The operation combos go back to index 0 and
  // are disabled only when the parameter was leaving fields mode.
  const bool wasFields = tree_->parameters()[size_t(tree_->current())].mode == kModeFields;
  tree_->chooseValues();
  if (wasFields) {
    for (QComboBox* c : {cmbOpr, cmbGrpOpr}) {
      c->setCurrentIndex(0);
      c->setEnabled(false);
    }
  }
  showLevel();
}

void TfrmPrp::rdbAgrClick() {
  tree_->chooseFields();
  // Choosing fields always sets both operation combos to index 1 and enables them.
  for (QComboBox* c : {cmbOpr, cmbGrpOpr}) {
    c->setCurrentIndex(1);
    c->setEnabled(true);
  }
  showLevel();
}

void TfrmPrp::spePrmChange(int v) {
  if (!tree_ || tree_->current() < TPrmNde::kFirstOther) return;
  // stepOther returns the number it actually reached, which may differ from v. The spin is set to
  // that number with its signals blocked, so this handler does not run again.
  const int n = tree_->stepOther(v);
  syncing_ = true;
  {
    QSignalBlocker block(spePrm);
    spePrm->setValue(n);
  }
  // Further parameter n sits at index n + 2 of the parameter list: n = 1 is index 3.
  cmbPrm->setCurrentText(q(tree_->parameters()[size_t(n) + 2].caption));
  syncing_ = false;
  showLevel();
}

void TfrmPrp::cmbPrmChange() {
  if (!tree_ || tree_->current() < TPrmNde::kFirstOther) return;
  // nameOther gives the number the typed name now belongs to. The controls are resynced only when
  // that number differs from the spin.
  const int n = tree_->nameOther(spePrm->value(), s(cmbPrm->currentText()));
  if (n != spePrm->value()) {
    syncing_ = true;
    {
      QSignalBlocker block(spePrm);
      spePrm->setValue(n);
    }
    cmbPrm->setCurrentText(q(tree_->parameters()[size_t(n) + 2].caption));
    syncing_ = false;
    showLevel();
  }
}

void TfrmPrp::speFldChange(int k) {
  if (!tree_) return;
  tree_->stepLevel(k);
  showLevel();
}

void TfrmPrp::cmbFldChange() {
  if (!tree_) return;
  // In fields mode the level's field is the kFieldsLevel marker, not the combo's text.
  tree_->setLevelField(tree_->fieldsChecked() ? std::string(kFieldsLevel) : s(cmbFld->currentText()));
  showLevel();
}

void TfrmPrp::speGrpChange(int c) {
  if (!tree_) return;
  tree_->stepClass(c);
  showClass();
}

void TfrmPrp::edtGrpEnter() {
  // Class 0 takes no name. An unchanged name is not sent to the tree again.
  if (!tree_ || tree_->klass() == 0) return;
  const PrmClass* c = tree_->currentClass();
  if (c && c->name == s(edtGrp->text())) return;
  tree_->nameClass(s(edtGrp->text()));
  showClass();
}

void TfrmPrp::lsbItmDblClick() {
  if (!tree_) return;
  std::vector<std::string> picked;
  // All highlighted items are collected in list order and added in one call.
  for (int i = 0; i < lsbItm->count(); ++i)
    if (lsbItm->item(i)->isSelected()) picked.push_back(s(lsbItm->item(i)->text()));
  tree_->addSelection(picked);
  showClass();
  btnYesAll();
}

void TfrmPrp::lsbSlcDelete() {
  if (!tree_) return;
  std::vector<int> positions;
  // Positions of the highlighted entries, in ascending order, are what deleteSelection removes.
  for (int i = 0; i < lsbSlc->count(); ++i)
    if (lsbSlc->item(i)->isSelected()) positions.push_back(i);
  tree_->deleteSelection(positions);
  showClass();
  btnYesAll();
}

void TfrmPrp::chbRngClick() {
  // The range grid and the selection list take turns in the same place.
  sgrRng->setVisible(chbRng->isChecked());
  lsbSlc->setVisible(!chbRng->isChecked());
}

void TfrmPrp::chbFldAgrClick() { cmbFldAgr->setEnabled(chbFldAgr->isChecked()); }

void TfrmPrp::chbFlgClick() {
  const bool on = chbFlg->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(speFlg), static_cast<QWidget*>(cmbFlgInp), static_cast<QWidget*>(cmbFlgOut)})
    w->setEnabled(on);
  // Unchecking also empties the pair editor, so no pairs stay in use.
  if (!on && pairEditor_) pairEditor_->clear();
}

const std::vector<SpecialPair>& TfrmPrp::pairs() const {
  // A static empty list keeps the returned reference valid when there is no pair editor.
  static const std::vector<SpecialPair> none;
  return pairEditor_ ? pairEditor_->pairs() : none;
}

// ---- reference table ----

void TfrmPrp::chbRfrClick() {
  grbRfr->setVisible(chbRfr->isChecked());
  // The grid appears only when a reference database is open as well as checked.
  DBGRfr->setVisible(chbRfr->isChecked() && reference_);
}

void TfrmPrp::btnRfrMdbClick() {
  // The health build looks up an Access database only.
  std::string picked = health() ? engine().PickFile(24, "*.mdb", 1, 0, 0)
                                : engine().PickFile(21, "*.mdb,*.dbf,*.xls,*.csv,*.sav,*.txt", 1, 3, 0);
  if (picked.empty()) return;
  std::string name = picked, folder, bare, ext = health() ? ".mdb" : "";
  if (!gisattr::PthFNmExt(name, folder, bare, ext)) return;
  const std::string kind = base::lowerCase(ext);
  edtRfrMdb->setText(q(bare));
  btnRfrMdb->setText(q(kind));
  // Only .mdb and .xls files are opened. Other kinds show their name and kind, but no tables are
  // listed.
  if (kind != ".mdb" && kind != ".xls") return;
  DBGRfr->clearTable();
  reference_ = std::make_unique<db::Database>(db::openSource(name, kind));
  cmbRfrTbl->clear();
  for (const auto& t : reference_->tables())
    if (kind == ".mdb" || (!t.empty() && t.back() == '$')) cmbRfrTbl->addItem(q(t));
  // The first listed table is shown at once.
  if (cmbRfrTbl->count() > 0) cmbRfrTblChange();
}

void TfrmPrp::cmbRfrTblChange() {
  if (!reference_ || cmbRfrTbl->currentText().isEmpty()) return;
  const std::string table = s(cmbRfrTbl->currentText());
  DBGRfr->showTable(*reference_, table);
  DBGRfr->setVisible(chbRfr->isChecked());
  cmbRfrFld->clear();
  for (const auto& c : reference_->columns(table)) cmbRfrFld->addItem(q(c.name));
  // No field is preselected.
  cmbRfrFld->setCurrentIndex(-1);
}

}  // namespace tabletools
