// The rates form's inputs: the fields grid, the collections and their tables, the output names.
#include "health/HltMsrRte.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include <memory>
#include <vector>

#include "gisattr/gisattr.hpp"
#include "health/measure_inputs.hpp"
#include "health/scratch.hpp"
#include "platform/base/folder_hold.hpp"
#include "platform/db/database.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/table_view.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui.hpp"
#include "tabletools/table_navigator.hpp"

namespace health {

namespace {

using ui::q;
using ui::s;
using gis::engine;

// The text after the last "/" or "\".
std::string lastComponent(const std::string& path) {
  const auto p = path.find_last_of("/\\");
  return p == std::string::npos ? path : path.substr(p + 1);
}

}  // namespace

void TfrmHltMsrRte::setCell(int row, int col, const QString& text) {
  auto* item = new QTableWidgetItem(text);
  // The field names are chosen from the lists; result names and standards are typed.
  if (col < 2) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
  sgrFld->setItem(row, col, item);
}

QString TfrmHltMsrRte::cell(int col, int row) const {
  auto* item = sgrFld->item(row, col);
  return item ? item->text() : QString();
}

int TfrmHltMsrRte::measureRows() const { return sgrFld->rowCount() - 1; }

std::vector<std::string> TfrmHltMsrRte::column(int col) const {
  std::vector<std::string> out;
  for (int r = 1; r < sgrFld->rowCount(); ++r) out.push_back(s(cell(col, r)));
  return out;
}

int TfrmHltMsrRte::columnOf(const QString& header) const {
  for (int c = 3; c < sgrFld->columnCount(); ++c)
    if (cell(c, 0) == header) return c;
  return -1;
}

void TfrmHltMsrRte::removeColumn(const QString& header) {
  const int c = columnOf(header);
  if (c >= 0) sgrFld->removeColumn(c);
}

bool TfrmHltMsrRte::pickCollection(Collection& c, QLineEdit* edit, QComboBox* tables, int slot,
                                   const std::function<void()>& beforeChange) {
  Collection picked = c;
  const std::string bare = pickInputCollection(this, workingFolder_, picked);
  if (bare.empty()) return false;
  beforeChange();
  c = picked;
  NdeSet(root_.get(), speVlx->value(), slot, c.vlx);
  fillTables(tables, c);
  // Showing the name evaluates the inputs; the same file picked again does too, though the name does
  // not change (its grid column was cleared).
  if (edit->text() == q(bare))
    btnYesAll();
  else
    edit->setText(q(bare));
  return true;
}

void TfrmHltMsrRte::btnNmrVlxClick() {
  ui::guard(this, [&] {
    // The form changes only once the picked file has been read.
    const bool picked = pickCollection(nmr_, edtNmrVlx, cmbNmrTbl, 0, [&] {
      btnYes->setEnabled(false);
      for (int r = 1; r < sgrFld->rowCount(); ++r) setCell(r, 0, {});
      setGroupCaptions(grbNmr->title(), grbDvd->title());
      while (sgrFld->columnCount() > 3) sgrFld->removeColumn(3);
    });
    if (!picked) return;
    cmbNmrTblChange();
    edtOutVlx->setText("Out" + edtNmrVlx->text());
    outPath_ = workingFolder_ + s(edtOutVlx->text());
    NdeSet(root_.get(), speVlx->value(), 2, outPath_);
    if (chbSpt->isChecked()) {
      chbSpt->setChecked(false);
      chbSptClick();
    }
  });
}

gis::GridFrame TfrmHltMsrRte::vectorFrame() const { return gis::GridFrame::fromVectorDoc(dvd_.vector + ".vdc"); }

void TfrmHltMsrRte::btnDvdVlxClick() {
  ui::guard(this, [&] {
    const bool picked = pickCollection(dvd_, edtDvdVlx, cmbDvdTbl, 1, [&] {
      btnYes->setEnabled(false);
      for (int r = 1; r < sgrFld->rowCount(); ++r) setCell(r, 1, {});
      setGroupCaptions(grbNmr->title(), grbDvd->title());
      while (sgrFld->columnCount() > 3) sgrFld->removeColumn(3);
      if (chbSpt->isChecked()) {
        chbSpt->setChecked(false);
        chbSptClick();
      }
    });
    if (!picked) return;
    cmbDvdTblChange();
    std::string vct = dvd_.vector, folder, bare, ext = ".vct";
    if (gisattr::PthFNmExt(vct, folder, bare, ext)) {
      dvd_.vector = folder + bare;
      grbSpt->frame = vectorFrame();
      vectorRef_ = grbSpt->vectorRef = grbSpt->frame.refSystem;
      vectorUnits_ = grbSpt->frame.refUnits;
    }
  });
}

void TfrmHltMsrRte::tableChanged(Collection& c, QComboBox* combo, QListWidget* list, int slot) {
  DBG->hide();
  DBN->hide();
  DBG->clearTable();
  const std::string text = s(combo->currentText());
  if (groupNode()) {
    NdeSet(groupNode(), speTbl->value(), slot, text);
    if (slot == 0 && !text.empty()) {
      edtOutTbl->setText(q(text));
      NdeSet(groupNode(), speTbl->value(), 2, text);
    }
  }
  if (fillFields(list, c.database, text)) showTable(c.database, text);
  c.table = text;
}

void TfrmHltMsrRte::cmbNmrTblChange() {
  ui::guard(this, [&] { tableChanged(nmr_, cmbNmrTbl, lsbNmrFld, 0); });
  if (cmbNmrTbl->currentText().isEmpty() && groupNode() && tableNode()) NdeDel(groupNode(), speTbl->value());
}

void TfrmHltMsrRte::cmbDvdTblChange() {
  ui::guard(this, [&] { tableChanged(dvd_, cmbDvdTbl, lsbDvdFld, 1); });
}

void TfrmHltMsrRte::showTable(const std::string& database, const std::string& table) {
  showTable(db::open(database, db::Access::ReadOnly), table);
}

void TfrmHltMsrRte::showTable(db::Database&& database, const std::string& table) {
  DBG->showTable(std::move(database), table);
  DBG->show();
  DBN->show();
}

void TfrmHltMsrRte::storeGrid() {
  const int g = speVlx->value();
  if (!NdeChild(root_.get(), g)) NdeSet(root_.get(), g, 0, nmr_.vlx);
  TNde* table = NdeSet(NdeChild(root_.get(), g), speTbl->value(), 0, s(cmbNmrTbl->currentText()));
  for (int r = 1; r < sgrFld->rowCount(); ++r)
    for (int c = 0; c < 3; ++c) NdeSet(table, r, c, s(cell(c, r)));
}

void TfrmHltMsrRte::addFields(QListWidget* list) {
  changeInputs([&] {
    const int col = list == lsbNmrFld ? 0 : 1;
    for (int i = 0; i < list->count(); ++i) {
      QListWidgetItem* item = list->item(i);
      if (!item->isSelected()) continue;
      int r = 1;
      while (r < sgrFld->rowCount() && !cell(col, r).isEmpty()) ++r;
      if (r == sgrFld->rowCount()) sgrFld->insertRow(r);
      setCell(r, col, item->text());
      if (col == 1) setCell(r, 2, item->text());
    }
    storeGrid();
    yesAll();
    if (col == 1) chooseFactor();
  });
}

void TfrmHltMsrRte::chooseFactor() {
  // Only once the divisor group table exists; at most "100000".
  const std::string f = factorForSmallestTotal(scratch_, s(cell(1, 0)));
  if (!f.empty()) cmbFct->setCurrentText(q(f));
}

void TfrmHltMsrRte::sgrFldCtrlDelete() {
  changeInputs([&] {
    const int row = sgrFld->currentRow();
    if (row < 1) return;
    if (tableNode()) NdeDel(tableNode(), row);
    sgrFld->removeRow(row);
    if (row - 1 < int(indirectFull_.size())) indirectFull_.erase(indirectFull_.begin() + (row - 1));
    yesAll();
    chooseFactor();
  });
}

void TfrmHltMsrRte::speVlxChange() {
  if (stepping_) return;
  const int n = speVlx->value();
  if (n > 1) {
    TNde* below = NdeChild(root_.get(), n - 1);
    if (!below || below->slot[0].empty() || below->slot[1].empty() || below->slot[2].empty()) {
      speVlx->setValue(n - 1);
      return;
    }
  }
  TNde* g = groupNode();
  QSignalBlocker b1(edtNmrVlx), b2(edtDvdVlx);
  edtNmrVlx->setText(g ? q(lastComponent(g->slot[0])) : QString());
  edtDvdVlx->setText(g ? q(lastComponent(g->slot[1])) : QString());
  edtOutVlx->setText(g ? q(lastComponent(g->slot[2])) : QString());
  stepping_ = true;
  speTbl->setValue(1);
  stepping_ = false;
  speTblChange();
}

void TfrmHltMsrRte::speTblChange() {
  if (stepping_) return;
  const int n = speTbl->value();
  if (!groupNode() && n != 1) {
    speTbl->setValue(1);
    return;
  }
  if (n > 1) {
    TNde* below = NdeChild(groupNode(), n - 1);
    if (!below || below->slot[0].empty() || below->slot[1].empty() || below->slot[2].empty()) {
      speTbl->setValue(n - 1);
      return;
    }
  }
  sgrFld->setRowCount(1);
  TNde* t = tableNode();
  {
    QSignalBlocker b1(cmbNmrTbl), b2(cmbDvdTbl);
    cmbNmrTbl->setCurrentText(t ? q(t->slot[0]) : QString());
    cmbDvdTbl->setCurrentText(t ? q(t->slot[1]) : QString());
  }
  edtOutTbl->setText(t ? q(t->slot[2]) : QString());
  for (TNde* row = t ? t->first : nullptr; row; row = row->next) {
    const int r = sgrFld->rowCount();
    sgrFld->insertRow(r);
    for (int c = 0; c < 3; ++c) setCell(r, c, q(row->slot[c]));
  }
  cmbNmrTblChange();
  cmbDvdTblChange();
}

void TfrmHltMsrRte::btnOutVlxClick() {
  const std::string path = chooseOutputCollection(workingFolder_);
  if (path.empty()) return;
  changeInputs([&] {
    outPath_ = path;
    NdeSet(root_.get(), speVlx->value(), 2, path);
    edtOutVlx->setText(q(lastComponent(path)));
    yesAll();
  });
}

void TfrmHltMsrRte::edtOutVlxDblClick() {
  changeInputs([&] {
    edtOutVlx->setText(q(engine().SuggestFileName()));
    outPath_ = workingFolder_ + s(edtOutVlx->text());
    NdeSet(root_.get(), speVlx->value(), 2, outPath_);
    yesAll();
  });
}

void TfrmHltMsrRte::edtOutVlxExit() {
  if (!edtOutVlx->text().isEmpty() && edtOutVlx->isModified()) {
    edtOutVlx->setModified(false);
    btnYesAll();
  }
}

void TfrmHltMsrRte::edtOutTblExit() {
  if (groupNode()) NdeSet(groupNode(), speTbl->value(), 2, s(edtOutTbl->text()));
}

bool TfrmHltMsrRte::inputsComplete() const {
  bool complete = measureRows() >= (grbStn->isVisibleTo(this) ? 2 : 1);
  for (int r = 1; r < sgrFld->rowCount(); ++r)
    complete = complete && !cell(0, r).isEmpty() && !cell(1, r).isEmpty();
  return complete && !edtNmrVlx->text().isEmpty() && !edtDvdVlx->text().isEmpty() && !edtOutVlx->text().isEmpty();
}

void TfrmHltMsrRte::yesRule() {
  const bool on = inputsComplete() && resultNamesProblem(column(2)).empty();
  btnYes->setEnabled(on);
  grbOpt->setEnabled(on);
}

// What an input change may alter before its evaluation rebuilds the scratch tables: the grid (its
// cells, rows and columns), the stored choices, the standard rates behind their cells, the output
// name and path, and what "Aceptar" and the options were.
struct TfrmHltMsrRte::InputsBefore {
  std::vector<std::vector<std::unique_ptr<QTableWidgetItem>>> cells;
  int currentRow = -1, currentColumn = -1;
  std::unique_ptr<TNde> root;
  std::vector<double> indirectFull;
  std::string outPath;
  QString outName;
  bool outModified = false;
  bool accept = false, options = false;
};

std::unique_ptr<TfrmHltMsrRte::InputsBefore> TfrmHltMsrRte::inputsNow() const {
  auto now = std::make_unique<InputsBefore>();
  for (int r = 0; r < sgrFld->rowCount(); ++r) {
    auto& row = now->cells.emplace_back();
    for (int c = 0; c < sgrFld->columnCount(); ++c) {
      const QTableWidgetItem* item = sgrFld->item(r, c);
      row.emplace_back(item ? item->clone() : nullptr);
    }
  }
  now->currentRow = sgrFld->currentRow();
  now->currentColumn = sgrFld->currentColumn();
  now->root = NdeCopy(*root_);
  now->indirectFull = indirectFull_;
  now->outPath = outPath_;
  now->outName = edtOutVlx->text();
  now->outModified = edtOutVlx->isModified();
  now->accept = btnYes->isEnabled();
  now->options = grbOpt->isEnabled();
  return now;
}

void TfrmHltMsrRte::putBack(const InputsBefore& before) {
  sgrFld->clearContents();
  sgrFld->setRowCount(int(before.cells.size()));
  sgrFld->setColumnCount(before.cells.empty() ? sgrFld->columnCount() : int(before.cells.front().size()));
  for (std::size_t r = 0; r < before.cells.size(); ++r)
    for (std::size_t c = 0; c < before.cells[r].size(); ++c)
      if (before.cells[r][c]) sgrFld->setItem(int(r), int(c), before.cells[r][c]->clone());
  sgrFld->setCurrentCell(before.currentRow, before.currentColumn);
  root_ = NdeCopy(*before.root);
  indirectFull_ = before.indirectFull;
  outPath_ = before.outPath;
  edtOutVlx->setText(before.outName);
  edtOutVlx->setModified(before.outModified);
  btnYes->setEnabled(before.accept);
  grbOpt->setEnabled(before.options);
}

void TfrmHltMsrRte::changeInputs(const std::function<void()>& change) {
  if (changing_ > 0) {
    change();
    return;
  }
  struct Changing {
    int& depth;
    explicit Changing(int& d) : depth(d) { ++depth; }
    ~Changing() { --depth; }
  } changing(changing_);
  ui::guard(this, [&] {
    const std::unique_ptr<InputsBefore> before = inputsNow();
    try {
      change();
    } catch (const base::FolderWaitGivenUp&) {
      // The user chose not to wait for another program in the working folder: nothing was rebuilt,
      // so the change goes too, and the rest of the handler with it (the guard says nothing).
      putBack(*before);
      throw;
    }
  });
}

void TfrmHltMsrRte::btnYesAll() {
  changeInputs([&] { yesAll(); });
}

void TfrmHltMsrRte::yesAll() {
  {
    const bool complete = inputsComplete();
    auto enable = [&](bool on) {
      btnYes->setEnabled(on);
      grbOpt->setEnabled(on);
    };
    if (!complete) {
      enable(false);
      return;
    }
    const std::vector<std::string> results = column(2);
    if (std::string p = resultNamesProblem(results); !p.empty()) {
      enable(false);
      ui::validation(p);
      return;
    }
    QString out = edtOutVlx->text();
    if (out.size() > 4 && out[out.size() - 4] == '.') out.chop(4);
    edtOutVlx->setText(out);
    if (lastComponent(outPath_) != s(out)) outPath_ = engine().GetWorkingFolder() + s(out);
    ScratchRebuild rb;
    rb.workingFolder = workingFolder_;
    rb.scratch = scratch_;
    rb.key = dvd_.link;
    rb.vector = dvd_.vector;
    rb.results = results;
    rb.groups = {{nmr_.database, nmr_.table, nmr_.link, s(cell(0, 0)), column(0), {}},
                 {dvd_.database, dvd_.table, dvd_.link, s(cell(1, 0)), column(1), {}}};
    holdScratch();
    try {
      rebuildScratch(rb);
    } catch (const std::exception&) {
      // Not rebuilt (its error box says why): no run on the tables of the inputs before; the next
      // change of an input rebuilds them. A wait given up puts the inputs before back instead
      // (changeInputs).
      enable(false);
      throw;
    }
    enable(true);
    if (grbStn->isVisibleTo(this)) {
      // The standards are rebuilt with the group tables they come from.
      if (chbDrc->isChecked()) rebuildDirect();
      if (chbInd->isChecked()) rebuildIndirect();
      if (!chbDrc->isChecked() && !chbInd->isChecked()) {
        chbDrc->setChecked(true);
        chbDrcClick();
      }
    }
  }
}

}  // namespace health
