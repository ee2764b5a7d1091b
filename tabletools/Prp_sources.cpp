// The preparation form's data: the input table, the spatial entities and the output.
#include "tabletools/Prp.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <stdexcept>

#include "gisattr/gisattr.hpp"
#include "platform/base/files.hpp"
#include "platform/base/folder_hold.hpp"
#include "platform/db/database.hpp"
#include "platform/db/sources/table_source.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/table_view.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui.hpp"
#include "tabletools/CnvTblVlx.hpp"
#include "tabletools/TblMrg.hpp"
#include "tabletools/link_file.hpp"
#include "tabletools/table_pick.hpp"
#include "tabletools/table_navigator.hpp"

namespace tabletools {

namespace {

using ui::q;
using ui::s;
using gis::engine;

void setBold(QPushButton* b, bool bold) {
  // Works on a copy of the button's font and sets it back.
  QFont f = b->font();
  f.setBold(bold);
  b->setFont(f);
}

std::string fileNameOf(const std::string& path) {
  // After separators are normalized to '/', the last component is returned: "a/b/out.mdb" gives
  // "out.mdb".
  std::string n = base::normalizeSeparators(path);
  size_t slash = n.find_last_of('/');
  return slash == std::string::npos ? n : n.substr(slash + 1);
}

// The name of a reference system as its ".ref" file gives it (line 2, lower case), or "none".
std::string ReadRefSystemName(const std::string& refSystem) {
  std::string name = refSystem, folder, bare, ext = ".ref";
  if (refSystem.empty() || !gisattr::PthFNmExt(name, folder, bare, ext)) return "none";
  const std::vector<std::string> lines = base::readTextLines(name);
  if (lines.size() < 2 || lines[1].size() < 14) return "none";
  return base::lowerCase(lines[1].substr(14));
}

// The file with the extension its picker is for, when the picker gave none.
std::string withExtension(const std::string& file, const char* ext) {
  // Only the file name part is searched for a dot, so "zona" becomes "zona.vct" while "zona.v2" is
  // returned unchanged.
  return base::lowerCase(fileNameOf(file)).find('.') == std::string::npos ? file + ext : file;
}


}  // namespace

// ---- input ----

void TfrmPrp::btnInpMdbClick() {
  // The health build leaves .sav out of its picker.
  const char* mask = health() ? "*.mdb,*.dbf,*.xls,*.csv,*.txt" : "*.mdb,*.dbf,*.xls,*.csv,*.sav,*.txt";
  std::string picked = engine().PickFile(21, mask, 1, 3, 0);
  if (picked.empty()) return;
  openInput(picked);
}

bool TfrmPrp::openInput(const std::string& file) {
  std::string name = file, folder, bare, ext;
  if (!gisattr::PthFNmExt(name, folder, bare, ext)) return false;
  const std::string kind = base::lowerCase(ext);
  // Unreadable kinds are refused with a message. The health build also refuses .sav.
  if (!db::isSourceKind(kind) || (health() && kind == ".sav")) {
    ui::validation("El archivo " + name + " no es una tabla que se pueda leer (.mdb, .dbf, .xls, .csv" +
                   (health() ? "" : ", .sav") + ", .txt).");
    return false;
  }
  // The health build knows a text table by its bare name.
  const std::string textName = health() && (kind == ".csv" || kind == ".txt") ? bare : std::string();
  // The new source is made before the old one is replaced. The grid is cleared first so it does
  // not keep showing data that is about to be released.
  auto source = std::make_unique<db::PickedSource>(name, kind, textName);
  DBGInp->clearTable();
  input_ = std::move(source);
  edtInpMdb->setText(q(bare));
  btnInpMdb->setText(q(kind));
  cmbInpTbl->clear();
  // Kinds with a table list fill the combo. Any other kind gets one fixed table, named after the
  // file, or in the health build after the bare name, with the combo disabled.
  if (db::sourceHasTableList(kind)) {
    for (const auto& t : input_->db().tables()) cmbInpTbl->addItem(q(t));
    cmbInpTbl->setEnabled(true);
  } else {
    cmbInpTbl->addItem(q(textName.empty() ? db::sourceTableName(name) : textName));
    cmbInpTbl->setEnabled(false);
  }
  if (split_) split_->FormShow();
  if (hiddenSplit_) hiddenSplit_->edtInpMdb->setText(q(bare));
  // This rebuilds the parameter tree, so every new input pick starts the parameters afresh. The
  // hidden split form copies the table only afterwards, once the combo holds it.
  cmbInpTblChange();
  if (hiddenSplit_) {
    hiddenSplit_->cmbInpTbl->clear();
    hiddenSplit_->cmbInpTbl->addItem(cmbInpTbl->currentText());
  }
  return true;
}

void TfrmPrp::cmbInpTblChange() {
  // Throws when there is no input or the table list is empty.
  if (!input_ || cmbInpTbl->currentText().isEmpty()) throw std::runtime_error("La base de datos no tiene tablas.");
  const std::string table = s(cmbInpTbl->currentText());
  tableFields_.clear();
  for (const auto& c : input_->db().columns(table)) tableFields_.push_back(c.name);
  DBGInp->showTable(input_->db(), table);
  chbInpTblClick();
  chbInpTbl->setVisible(true);
  {
    // Blocked so that emptying the field combo does not run cmbFldChange against the old tree
    // before buildTree replaces it.
    QSignalBlocker block(cmbFld);
    cmbFld->clear();
    for (const auto& f : tableFields_) cmbFld->addItem(q(f));
    cmbFld->setCurrentIndex(-1);
  }
  buildTree();
  rdbGgr->setChecked(true);
  rdbPrmClick(TPrmNde::kSpace);
}

void TfrmPrp::renewInput() {
  if (!input_) return;
  const std::string table = s(cmbInpTbl->currentText());
  std::optional<db::PickedSource> fresh = input_->renewed(table, tree_ ? tree_->namedFields() : std::vector<std::string>{});
  // No renewed source means there is nothing to reload.
  if (!fresh) return;
  // The grid lets go of the old image before it goes.
  DBGInp->clearTable();
  *input_ = std::move(*fresh);
  relistTableCombo(cmbInpTbl, input_->db(), table);
  tableFields_.clear();
  for (const auto& c : input_->db().columns(table)) tableFields_.push_back(c.name);
  DBGInp->showTable(input_->db(), table);
  // The field combo is refilled but keeps the field it showed.
  refillKeepingChoice(cmbFld, tableFields_);
  tree_->relist(tableFields_);
  showLevel();
  if (split_) split_->FormShow();
}

void TfrmPrp::chbInpTblClick() {
  DBGInp->setVisible(chbInpTbl->isChecked());
  DBNInp->setVisible(chbInpTbl->isChecked());
}

void TfrmPrp::btnTblMrgClick() {
  // Only one merge form exists at a time, and this form stays disabled until that form closes.
  if (merge_) {
    merge_->raise();
    return;
  }
  auto* form = new TfrmTblMrg;
  merge_ = form;
  connect(form, &TfrmTblMrg::closed, this, [this] { setEnabled(true); });
  setEnabled(false);
  form->show();
}

void TfrmPrp::btnFldSprClick() {
  // Throws only when neither a split dialog is open nor an input is picked.
  if (!split_ && !input_) throw std::runtime_error("Hay que elegir primero la tabla de entrada.");
  TfrmFldSpr::showFor(split_, this, this, false, [this](QWidget* dlg) { ui::placeBeside(dlg, this); });
}

// ---- spatial entities ----

void TfrmPrp::btnSptTblClick() {
  // Only one table-to-points form is open at a time.
  if (points_) {
    points_->raise();
    return;
  }
  // The table-to-points form leaves this form enabled. The health build takes the collection it
  // writes as its spatial entities, and stands aside while that form is open.
  if (health()) {
    points_ = new TfrmCnvTblVlx(nullptr, Build::Current);
    points_->setWindowTitle("Conversion de una tabla en un vector de puntos");
    connect(points_, &TfrmCnvTblVlx::collectionReady, this, [this](const QString& vlx) {
      ui::guard(this, [&] {
        // Read while the folder is held, and only while it is still the collection that form's run
        // wrote (another program may have written one of that name since); the run checks it again.
        const base::FolderHold hold(engine().GetWorkingFolder());
        // When the points form is already gone, made is empty.
        const base::MadeFiles made = points_ ? points_->made() : base::MadeFiles();
        // When the collection no longer matches what was made, this is refused with the
        // kPointsAgain text before any read.
        made.require(kPointsAgain);
        openSpatial(s(vlx), true, made);
      });
    });
    // This form comes back when the points form closes.
    connect(points_, &TfrmCnvTblVlx::closed, this, [this] { show(); });
    points_->show();
    hide();
    return;
  }
  // The datastruct build opens the points form with no link back, so its collection must be picked
  // with the ".vlx" button.
  points_ = new TfrmCnvTblVlx(nullptr, Build::Mar2008, Mar2008Caller::Datastruct);
  points_->show();
}

void TfrmPrp::btnSptVctClick() {
  std::string picked = engine().PickFile(2, "*.vct", 1, 0, 0);
  if (!picked.empty()) openSpatial(picked, false);
}

void TfrmPrp::btnSptVlxClick() {
  std::string picked = engine().PickFile(41, "*.vlx", 1, 0, 0);
  if (!picked.empty()) openSpatial(picked, true);
}

bool TfrmPrp::openSpatial(const std::string& file, bool collection, const base::MadeFiles& made) {
  // The default extension follows the button used.
  std::string name = file, folder, bare, ext = collection ? ".vlx" : ".vct";
  if (!gisattr::PthFNmExt(name, folder, bare, ext)) return false;
  std::string vector = name, link;
  std::unique_ptr<db::Database> table;
  std::string tableName;
  if (collection) {
    // The link file names the vector, database, table and link field. When the vector or database
    // cannot be resolved, the bare name is used in the collection's folder, for example folder +
    // "zonas.vct".
    const LinkFileNames names = readLinkFile(name);
    tableName = names.table;
    link = names.link;
    std::string v = names.vector, vf, vb, ve = ".vct";
    if (!gisattr::PthFNmExt(v, vf, vb, ve)) v = folder + vb + ".vct";
    vector = v;
    std::string d = names.database, df, dbb, de = ".mdb";
    if (!gisattr::PthFNmExt(d, df, dbb, de)) d = folder + dbb + ".mdb";
    table = std::make_unique<db::Database>(db::openSource(d, ".mdb"));
    // A database without the named table stops the pick before any control changes.
    if (!table->findTable(tableName))
      throw std::runtime_error("La base de datos " + d + " no tiene la tabla " + tableName + ".");
  }
  setBold(btnSptVct, !collection);
  setBold(btnSptVlx, collection);
  edtSpt->setText(q(bare));
  spatialPath_ = name;
  spatialCollection_ = collection;
  spatialMade_ = made;
  // The spatial-source update.
  DBGVct->clearTable();
  // collection_ becomes null for a plain vector.
  collection_ = std::move(table);
  linkFields_.clear();
  {
    // Blocked so that emptying the combo and resetting the spin do not write into linkFields_
    // through their handlers.
    QSignalBlocker block(cmbSptLnk);
    cmbSptLnk->clear();
    QSignalBlocker blockSpin(speSptLnk);
    speSptLnk->setValue(1);
  }
  for (QWidget* w : {static_cast<QWidget*>(lblSptLnk), static_cast<QWidget*>(speSptLnk),
                     static_cast<QWidget*>(cmbSptLnk), static_cast<QWidget*>(chbSptTbl)})
    w->setEnabled(collection);
  if (collection) {
    DBGVct->showTable(*collection_, tableName);
    {
      QSignalBlocker block(cmbSptLnk);
      // The empty first entry lets a link field be cleared.
      cmbSptLnk->addItem("");
      for (const auto& c : collection_->columns(tableName)) cmbSptLnk->addItem(q(c.name));
    }
    // The link field named in the link file is preselected. findText gives -1, meaning no choice,
    // when it is absent.
    cmbSptLnk->setCurrentIndex(cmbSptLnk->findText(q(link)));
  }
  chbSptTblClick();
  spatialRef_ = engine().ReadVectorDocField(vector, 6);
  // The output reference system follows the spatial entities only while no extent is chosen and
  // the name can be read.
  if (extentPath_.empty() && ReadRefSystemName(spatialRef_) != "none") edtOutRfS->setText(q(spatialRef_));
  if (collection)
    engine().DisplayFile(folder + bare + "." + link, "Qual", 1, 1, 1, 1, 0, -1, folder + bare + "." + link);
  else
    engine().DisplayFile(vector, "Qual", 1, 1, 0, 0, 0, -1, vector);
  btnYesAll();
  return true;
}

void TfrmPrp::chbSptTblClick() { DBGVct->setVisible(chbSptTbl->isChecked() && collection_); }

void TfrmPrp::speSptLnkChange(int k) {
  // The spin may go one place past the last link field, for the blank next slot. With 2 fields, a
  // value of 4 is set back to 3.
  if (size_t(k) > linkFields_.size() + 1) {
    QSignalBlocker block(speSptLnk);
    speSptLnk->setValue(k - 1);
    k -= 1;
  }
  QSignalBlocker block(cmbSptLnk);
  // Positions 1..size show their field, and position size + 1 shows blank.
  const std::string shown = size_t(k) <= linkFields_.size() ? linkFields_[size_t(k - 1)] : "";
  cmbSptLnk->setCurrentIndex(cmbSptLnk->findText(q(shown)));
}

void TfrmPrp::cmbSptLnkChange() {
  const size_t k = size_t(speSptLnk->value());
  // For example, fields {a,b}: emptying entry 2 leaves {a}, while emptying entry 1 leaves {"",b}.
  if (linkFields_.size() < k) linkFields_.resize(k);
  // An emptied combo empties only its own entry: the later fields keep their numbers.
  linkFields_[k - 1] = s(cmbSptLnk->currentText());
  while (!linkFields_.empty() && linkFields_.back().empty()) linkFields_.pop_back();
  btnYesAll();
}

// ---- output ----

void TfrmPrp::btnOutMdbClick() {
  gis::Engine& gis = engine();
  std::string chosen = ui::saveFile("", "MS Access (*.mdb)|*.mdb", gis.GetWorkingFolder(), gis.SuggestFileName(), "mdb");
  if (chosen.empty()) return;
  outputPath_ = chosen;
  // The edit shows only the file name. The full path is kept in outputPath_.
  edtOut->setText(q(fileNameOf(chosen)));
  btnYesAll();
}

void TfrmPrp::edtOutDblClick() {
  edtOut->setText(q(engine().SuggestFileName()));
  btnYesAll();
}

void TfrmPrp::edtOutChange() {
  const QString t = edtOut->text();
  // A four-character extension typed into the name is cut off, so "datos.mdb" becomes "datos".
  // This call then returns without btnYesAll.
  if (t.size() >= 4 && t[t.size() - 4] == '.') {
    edtOut->setText(t.left(t.size() - 4));
    return;
  }
  btnYesAll();
}

void TfrmPrp::btnOutRfSClick() {
  std::string picked = engine().PickFile(9, "*.ref", 1, 0, 0);
  if (picked.empty()) return;
  std::string name = picked, folder, bare, ext = ".ref";
  // "plane" is taken as it is, and any other pick only when it resolves as a ".ref" file.
  if (picked == "plane" || gisattr::PthFNmExt(name, folder, bare, ext)) edtOutRfS->setText(q(picked == "plane" ? picked : bare));
}

void TfrmPrp::chbExtClick() {
  lblOut->setText(chbExt->isChecked() ? "Base de datos : (+ .vct)" : "Base de datos :");
  cmbExt->setEnabled(chbExt->isChecked());
  cmbExtChange();
}

void TfrmPrp::cmbExtChange() {
  const bool on = cmbExt->isEnabled();
  // The extra operation combo is shown only for choice 2. Any choice other than 0 asks for an
  // extent, and choice 0 or an unchecked box clears it.
  cmbExtOpr->setVisible(on && cmbExt->currentIndex() == 2);
  const bool extent = on && cmbExt->currentIndex() != 0;
  edtExt->setEnabled(extent);
  btnExt->setEnabled(extent);
  if (btnExtRst) btnExtRst->setEnabled(extent);
  if (!extent) {
    extentPath_.clear();
    edtExt->clear();
    // In the datastruct build the button shows the extent's kind, so it goes back to "...".
    if (!health()) btnExt->setText("...");
  }
  btnYesAll();
}

void TfrmPrp::btnExtClick() {
  std::string picked = health() ? engine().PickFile(37, "*.vct", 1, 0, 0) : engine().PickFile(21, "*.rst,*.vct", 1, 3, 0);
  if (!picked.empty()) openExtent(health() ? withExtension(picked, ".vct") : picked);
}

void TfrmPrp::btnExtRstClick() {
  std::string picked = engine().PickFile(1, "*.rst", 1, 0, 0);
  if (!picked.empty()) openExtent(withExtension(picked, ".rst"));
}

bool TfrmPrp::openExtent(const std::string& file) {
  std::string name = file, folder, bare, ext;
  if (!gisattr::PthFNmExt(name, folder, bare, ext)) return false;
  const std::string kind = base::lowerCase(ext);
  std::string ref;
  if (kind == ".vct") {
    // A vector that fails this check also clears any extent picked before.
    if (engine().ReadVectorDocField(name, 37) != "3") {
      ui::message("The object type of the vector file must be Polygon.");
      extentPath_.clear();
      edtExt->clear();
      if (!health()) btnExt->setText("...");
      btnYesAll();
      return false;
    }
    ref = engine().ReadVectorDocField(name, 6);
    // The extent is drawn as a layer only when its reference system matches the spatial entities'
    // one.
    if (db::equalsNoCase(ref, spatialRef_)) engine().AddLayer(name, health() ? "PolyOutUniformRed2" : "Qual", 1, 0, 255);
  } else {
    // A raster's reference system comes from the ".rdc" file beside it.
    ref = engine().ReadRasterDocField(folder + bare + ".rdc", 6);
  }
  extentPath_ = name;
  edtExt->setText(q(bare));
  if (health()) {
    // The health build marks the kind with bold, and the datastruct build writes it on the button.
    setBold(btnExt, kind == ".vct");
    setBold(btnExtRst, kind != ".vct");
  } else {
    btnExt->setText(q(kind));
  }
  // A readable extent reference system overrides the one taken from the spatial entities.
  if (ReadRefSystemName(ref) != "none") edtOutRfS->setText(q(ref));
  btnYesAll();
  return true;
}

}  // namespace tabletools
