/*
 * Builds and runs a form that turns a table of a read-only .mdb database, with a points vector,
 * into a vector link (.vlx) collection through runStationPrep. Picking a database fills the table
 * combo; picking a table fills the field combo and the day-field list and forgets every earlier
 * choice. The Parameters radio group picks one of the slots 0 to 11 laid out by kBase and kFields;
 * each slot keeps its field and value groups, and each value list is narrowed by the values chosen
 * in earlier slots of the same parameter. Handlers set updating_ around their own control changes
 * so the guarded connections skip them; readRequest gathers the request and btnYesClick validates,
 * confirms and runs it.
 */
#include "hydrocycle/ClSPrp.hpp"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <filesystem>

#include "gisattr/gisattr.hpp"
#include "hydrocycle/station_prep.hpp"
#include "hydrocycle/widgets.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/command.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/table_view.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui.hpp"
#include "tabletools/CnvTblVlx.hpp"
#include "tabletools/table_navigator.hpp"

namespace hydrocycle {
namespace {

namespace fs = std::filesystem;

using gis::engine;
using ui::q;
using ui::s;

// Buttons here are never auto-default; the optional hint becomes the tooltip.
QPushButton* button(const char* text, QWidget* parent, const char* hint = nullptr) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  if (hint) b->setToolTip(QString::fromUtf8(hint));
  b->setAutoDefault(false);
  return b;
}

QLabel* label(const char* text, QWidget* parent) { return new QLabel(QString::fromUtf8(text), parent); }

// A spin box whose text cannot be typed into, so its value only steps within min..max.
QSpinBox* arrowsOnly(QWidget* parent, int min, int max, int value) {
  auto* sp = new QSpinBox(parent);
  sp->setRange(min, max);
  sp->setValue(value);
  sp->findChild<QLineEdit*>()->setReadOnly(true);
  return sp;
}

// A multi-selection list that can only be dragged from; it feeds a FieldDropList through
// setSource.
QListWidget* valueList(QWidget* parent) {
  auto* l = new QListWidget(parent);
  l->setSelectionMode(QAbstractItemView::ExtendedSelection);
  l->setDragEnabled(true);
  l->setDragDropMode(QAbstractItemView::DragOnly);
  return l;
}

// First slot of each parameter, and how many fields it has.
constexpr int kBase[3] = {0, 9, 11};
// Parameter 0 (Espacio) uses slots 0 to 8, 1 (Tiempo) slots 9 and 10, 2 (Variable) slot 11;
// readRequest reads the first slot of each: 0, 9 and 11.
constexpr int kFields[3] = {9, 2, 1};

// Placeholder shown in a selection list whose group holds no values; the drop and Delete handlers
// strip it before storing a group.
const char* const kAll = "*";

}  // namespace

// Deletes itself on close and stays on top; the fixed-size layout keeps the window at its built
// size. Only the Hydrocycle build places itself on screen here.
TfrmClSPrp::TfrmClSPrp(QWidget* caller, ClSPrpBuild build) : QWidget(nullptr), caller_(caller), build_(build) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  setWindowTitle(QString::fromUtf8(caption));
  buildControls();
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  adjustSize();
  if (build_ == ClSPrpBuild::Hydrocycle) ui::placeOnScreen(this, {0, 78});
}

TfrmClSPrp::~TfrmClSPrp() {
  // The grids read the connections: they let go first.
  DBGInp->clearTable();
  DBGRfr->clearTable();
}

void TfrmClSPrp::buildControls() {
  auto* main = new QHBoxLayout(this);
  auto* left = new QVBoxLayout();
  auto* right = new QVBoxLayout();
  main->addLayout(left);
  main->addLayout(right);
  // In the Stationprep build the database and points edits accept typed names; otherwise they are
  // read-only and filled only by the pickers.
  const bool typed = build_ == ClSPrpBuild::Stationprep;

  // Datos disponibles
  grbDts = new QGroupBox(QString::fromUtf8("Datos disponibles"), this);
  auto* g = new QGridLayout(grbDts);
  g->addWidget(label("Base de datos (.mdb) :", grbDts), 0, 0);
  edtMdbIn = new QLineEdit(grbDts);
  edtMdbIn->setReadOnly(!typed);
  g->addWidget(edtMdbIn, 0, 1);
  btnMdbInp = button("...", grbDts);
  g->addWidget(btnMdbInp, 0, 2);
  g->addWidget(label("Tabla :", grbDts), 1, 0);
  cmbTblIn = new QComboBox(grbDts);
  g->addWidget(cmbTblIn, 1, 1);
  g->addWidget(label("Puntos :", grbDts), 2, 0);
  edtVct = new QLineEdit(grbDts);
  edtVct->setReadOnly(!typed);
  g->addWidget(edtVct, 2, 1);
  auto* vctButtons = new QHBoxLayout();
  btnVct = button(".vct", grbDts);
  btnTbl = button(".tbl", grbDts, "Conversión de una tabla con coordenadas en un vector de puntos");
  vctButtons->addWidget(btnVct);
  vctButtons->addWidget(btnTbl);
  g->addLayout(vctButtons, 2, 2);
  left->addWidget(grbDts);

  // Parámetros, Campo(s), Selección
  auto* prmRow = new QHBoxLayout();
  rdgPrm = new QGroupBox(QString::fromUtf8("Parámetros"), this);
  auto* pl = new QVBoxLayout(rdgPrm);
  rdbSpace = new QRadioButton(QString::fromUtf8("Espacio"), rdgPrm);
  rdbTime = new QRadioButton(QString::fromUtf8("Tiempo"), rdgPrm);
  rdbVariable = new QRadioButton(QString::fromUtf8("Variable"), rdgPrm);
  // The button ids 0 to 2 are the parameter numbers read by parameter() and used as kBase and
  // kFields indexes.
  prm_ = new QButtonGroup(this);
  prm_->addButton(rdbSpace, 0);
  prm_->addButton(rdbTime, 1);
  prm_->addButton(rdbVariable, 2);
  rdbSpace->setChecked(true);
  for (QRadioButton* b : {rdbSpace, rdbTime, rdbVariable}) pl->addWidget(b);
  prmRow->addWidget(rdgPrm);
  auto* grbFld = new QGroupBox(QString::fromUtf8("Campo(s)"), this);
  auto* fl = new QVBoxLayout(grbFld);
  speFld = arrowsOnly(grbFld, 1, 9, 1);
  cmbFld = new QComboBox(grbFld);
  cmbFld->setMinimumWidth(150);
  fl->addWidget(speFld);
  fl->addWidget(cmbFld);
  fl->addStretch();
  prmRow->addWidget(grbFld, 1);
  left->addLayout(prmRow);

  auto* grbSlc = new QGroupBox(QString::fromUtf8("Selección"), this);
  auto* sl = new QGridLayout(grbSlc);
  sl->addWidget(label("Valores del campo :", grbSlc), 0, 0);
  auto* groupRow = new QHBoxLayout();
  groupRow->addWidget(label("Grupo :", grbSlc));
  // Picks which value group (0 to 5) of the current slot is shown and edited in lsbSlc.
  speSlc = arrowsOnly(grbSlc, 0, 5, 0);
  groupRow->addWidget(speSlc);
  // Desagrupado is shown for group 0 only; chbSlcClick lets only one of Tiempo and Variable keep
  // it checked.
  chbSlc = new QCheckBox(QString::fromUtf8("Desagrupado :"), grbSlc);
  chbSlc->setLayoutDirection(Qt::RightToLeft);
  chbSlc->setChecked(true);
  groupRow->addWidget(chbSlc);
  groupRow->addStretch();
  sl->addLayout(groupRow, 0, 1);
  lsbItm = valueList(grbSlc);
  // Receives values dragged from lsbItm; each drop becomes the current group in lsbSlcDragDrop.
  lsbSlc = new FieldDropList(grbSlc);
  lsbSlc->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lsbSlc->setSource(lsbItm);
  lsbItm->setFixedHeight(110);
  lsbSlc->setFixedHeight(110);
  sl->addWidget(lsbItm, 1, 0);
  sl->addWidget(lsbSlc, 1, 1);
  left->addWidget(grbSlc);

  auto* grbDay = new QGroupBox(QString::fromUtf8("Campos de los 31 días"), this);
  auto* dl = new QHBoxLayout(grbDay);
  lsbFldDay = valueList(grbDay);
  lsbSlcDay = new FieldDropList(grbDay);
  lsbSlcDay->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lsbSlcDay->setSource(lsbFldDay);
  lsbFldDay->setFixedHeight(130);
  lsbSlcDay->setFixedHeight(130);
  dl->addWidget(lsbFldDay);
  dl->addWidget(lsbSlcDay);
  left->addWidget(grbDay);

  // Referencia
  auto* grbRfr = new QGroupBox(QString::fromUtf8("Referencia (optional)"), this);
  auto* rl = new QGridLayout(grbRfr);
  rl->addWidget(label("Base (.mdb) :", grbRfr), 0, 0);
  edtMdbRfr = new QLineEdit(grbRfr);
  edtMdbRfr->setReadOnly(true);
  rl->addWidget(edtMdbRfr, 0, 1);
  btnRfr = button("...", grbRfr);
  rl->addWidget(btnRfr, 0, 2);
  rl->addWidget(label("Tabla  :", grbRfr), 1, 0);
  cmbTblRfr = new QComboBox(grbRfr);
  rl->addWidget(cmbTblRfr, 1, 1, 1, 2);
  rl->addWidget(label("Clave :", grbRfr), 2, 0);
  cmbFldRfr = new QComboBox(grbRfr);
  rl->addWidget(cmbFldRfr, 2, 1, 1, 2);
  right->addWidget(grbRfr);

  // Operation, shown with "Variable"
  grbOpr = new QGroupBox(QString::fromUtf8("Operación"), this);
  auto* ol = new QHBoxLayout(grbOpr);
  rdbOprTtl = new QRadioButton("+", grbOpr);
  rdbOprTtl->setToolTip(QString::fromUtf8("Total mensual"));
  rdbOprAvr = new QRadioButton("/", grbOpr);
  rdbOprAvr->setToolTip(QString::fromUtf8("Promedio mensual"));
  rdbOprMnm = new QRadioButton("<", grbOpr);
  rdbOprMnm->setToolTip(QString::fromUtf8("Min. mensual"));
  rdbOprMxm = new QRadioButton(">", grbOpr);
  rdbOprMxm->setToolTip(QString::fromUtf8("Max. mensual"));
  rdbOprAvr->setChecked(true);
  for (QRadioButton* b : {rdbOprTtl, rdbOprAvr, rdbOprMnm, rdbOprMxm}) ol->addWidget(b);
  ol->addWidget(label("Dec. :", grbOpr));
  speOpr = arrowsOnly(grbOpr, 0, 10, 1);
  ol->addWidget(speOpr);
  ol->addWidget(label("Dato faltante :", grbOpr));
  cmbFlg = new QComboBox(grbOpr);
  cmbFlg->setEditable(true);
  // The missing-data flag is editable, so any typed value is sent as text in the request.
  cmbFlg->addItems({"-99999", "-1", "0", "99999"});
  cmbFlg->setCurrentText("-99999");
  ol->addWidget(cmbFlg);
  // Hidden until Variable is picked; rdgPrmClick toggles it.
  grbOpr->setVisible(false);
  right->addWidget(grbOpr);

  // Resultado
  auto* grbRsl = new QGroupBox(QString::fromUtf8("Resultado"), this);
  auto* ul = new QHBoxLayout(grbRsl);
  ul->addWidget(label("Colección vectorial (.vlx) :", grbRsl));
  edtVlxOut = new QLineEdit(grbRsl);
  ul->addWidget(edtVlxOut);
  btnVlxOut = button("...", grbRsl);
  ul->addWidget(btnVlxOut);
  right->addWidget(grbRsl);

  DBGInp = new ui::PagedTableView(this);
  DBNInp = new tabletools::TableNavigator(DBGInp, this);
  DBGRfr = new ui::PagedTableView(this);
  DBNRfr = new tabletools::TableNavigator(DBGRfr, this);
  // Each source bundles its edit, table combo and grid so openDatabase can fill either one.
  input_.edit = edtMdbIn;
  input_.tables = cmbTblIn;
  input_.grid = DBGInp;
  reference_.edit = edtMdbRfr;
  reference_.tables = cmbTblRfr;
  reference_.grid = DBGRfr;
  DBGInp->setFixedSize(420, 200);
  DBGRfr->setFixedSize(420, 90);
  // The grids and navigators stay hidden until a table is shown in them.
  for (QWidget* w : std::initializer_list<QWidget*>{DBGInp, DBNInp, DBGRfr, DBNRfr}) {
    right->addWidget(w);
    w->setVisible(false);
  }
  right->addStretch();

  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  btnYes = button("Aceptar", this);
  btnYes->setEnabled(false);
  btnEnd = button("Cerrar", this);
  btnHlp = button("Ayuda", this);  // no action
  buttons->addWidget(btnYes);
  buttons->addWidget(btnEnd);
  buttons->addWidget(btnHlp);
  right->addLayout(buttons);

  // The small buttons keep the width of their captions.
  for (QPushButton* b : {btnMdbInp, btnVct, btnTbl, btnRfr, btnVlxOut}) b->setFixedWidth(48);

  // What a pick shows or hides keeps its place.
  ui::keepSpaceWhenHidden({grbOpr, speFld, chbSlc, DBGInp, DBNInp, DBGRfr, DBNRfr});

  // Double-clicks on these edits and the Delete key on the two selection lists are handled in
  // eventFilter.
  for (QWidget* w : std::initializer_list<QWidget*>{edtMdbIn, edtMdbRfr, edtVct, edtVlxOut, lsbSlc, lsbSlcDay})
    w->installEventFilter(this);

  // Wraps a handler so it is skipped while updating_ is set, that is while another handler is
  // changing controls itself, and otherwise runs it through ui::guard.
  auto guarded = [this](void (TfrmClSPrp::*slot)()) {
    return [this, slot] {
      if (!updating_) ui::guard(this, [&] { (this->*slot)(); });
    };
  };
  connect(btnMdbInp, &QPushButton::clicked, this, guarded(&TfrmClSPrp::btnMdbInpClick));
  connect(btnRfr, &QPushButton::clicked, this, guarded(&TfrmClSPrp::btnRfrClick));
  connect(cmbTblIn, &QComboBox::activated, this, guarded(&TfrmClSPrp::cmbTblInChange));
  connect(cmbTblRfr, &QComboBox::activated, this, guarded(&TfrmClSPrp::cmbTblRfrChange));
  connect(btnVct, &QPushButton::clicked, this, guarded(&TfrmClSPrp::btnVctClick));
  connect(btnTbl, &QPushButton::clicked, this, guarded(&TfrmClSPrp::btnTblClick));
  connect(btnVlxOut, &QPushButton::clicked, this, guarded(&TfrmClSPrp::btnVlxOutClick));
  connect(edtVlxOut, &QLineEdit::textChanged, this, guarded(&TfrmClSPrp::btnYesAll));
  connect(btnYes, &QPushButton::clicked, this, guarded(&TfrmClSPrp::btnYesClick));
  connect(btnEnd, &QPushButton::clicked, this, guarded(&TfrmClSPrp::btnEndClick));
  connect(prm_, &QButtonGroup::idClicked, this, guarded(&TfrmClSPrp::rdgPrmClick));
  connect(speFld, &QSpinBox::valueChanged, this, guarded(&TfrmClSPrp::speFldChange));
  connect(cmbFld, &QComboBox::activated, this, guarded(&TfrmClSPrp::cmbFldChange));
  connect(cmbFldRfr, &QComboBox::activated, this, guarded(&TfrmClSPrp::cmbFldChange));
  connect(speSlc, &QSpinBox::valueChanged, this, guarded(&TfrmClSPrp::speSlcChange));
  connect(chbSlc, &QCheckBox::clicked, this, guarded(&TfrmClSPrp::chbSlcClick));
  connect(lsbSlc, &FieldDropList::fieldsDropped, this, guarded(&TfrmClSPrp::lsbSlcDragDrop));
  connect(lsbSlcDay, &FieldDropList::fieldsDropped, this, guarded(&TfrmClSPrp::lsbSlcDayDragDrop));
  if (typed) {
    // A typed database name is opened when editing ends, unless it is empty or is the name of the
    // file already open; a relative name is joined to the working folder. This handler does not
    // check updating_.
    connect(edtMdbIn, &QLineEdit::editingFinished, this, [this] {
      ui::guard(this, [&] {
        const std::string typedName = s(edtMdbIn->text().trimmed());
        if (typedName.empty() || typedName == fs::path(input_.file).filename().string()) return;
        std::string file = typedName;
        if (!fs::path(file).is_absolute()) file = engine().GetWorkingFolder() + file;
        openInput(file);
      });
    });
    connect(edtVct, &QLineEdit::editingFinished, this, guarded(&TfrmClSPrp::btnYesAll));
  }
}

// Counts the blanks at the end of the window title: "Title " gives 1, "Title   " gives 3.
// closeEvent brings the caller back only for exactly one.
int TfrmClSPrp::callerBlanks() const {
  const QString t = windowTitle();
  int n = 0;
  while (n < t.size() && t[t.size() - 1 - n] == ' ') ++n;
  return n;
}

// checkedId is -1 when no button is checked; max maps that case to Espacio.
int TfrmClSPrp::parameter() const { return std::max(0, prm_->checkedId()); }
// Index into slots_: Tiempo (base 9) with the field spin at 2 gives slot 10.
int TfrmClSPrp::currentSlot() const { return kBase[parameter()] + speFld->value() - 1; }

// Double-clicks on the edits act like their "..." buttons, except that the output edit gets a
// suggested name; Delete on a selection list removes its selected values.
bool TfrmClSPrp::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    if (watched == edtMdbIn) ui::guard(this, [&] { btnMdbInpClick(); });
    else if (watched == edtMdbRfr) ui::guard(this, [&] { btnRfrClick(); });
    else if (watched == edtVct) ui::guard(this, [&] { btnVctClick(); });
    else if (watched == edtVlxOut) ui::guard(this, [&] { edtVlxOutDblClick(); });
    else return QWidget::eventFilter(watched, event);
    // The double-click is consumed so the edit does not handle it too.
    return true;
  }
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    if (watched == lsbSlc) {
      ui::guard(this, [&] { lsbSlcKeyDown(); });
      return true;
    }
    if (watched == lsbSlcDay) {
      ui::guard(this, [&] { lsbSlcDayKeyDown(); });
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// The grids release the connections before the databases are reset; closed is emitted before the
// base class finishes closing.
void TfrmClSPrp::closeEvent(QCloseEvent* event) {
  DBGInp->clearTable();
  DBGRfr->clearTable();
  input_.db.reset();
  reference_.db.reset();
  if (callerBlanks() == 1) ui::bringBackCaller(caller_, QPoint(0, 78));
  emit closed();
  QWidget::closeEvent(event);
}

// An empty answer from the picker means nothing was chosen, and nothing changes.
void TfrmClSPrp::btnMdbInpClick() {
  std::string picked = engine().PickFile(24, "*.mdb");
  if (picked.empty()) return;
  openInput(picked);
}

// Whatever extension was picked, the .mdb of the same folder and name is opened; a missing file is
// reported and leaves the source unchanged. The tables are listed before anything is replaced, so
// a failing open keeps the previous database.
bool TfrmClSPrp::openDatabase(const std::string& picked, Source& source) {
  std::string file = picked, folder, bare, ext = ".mdb";
  gisattr::PthFNmExt(file, folder, bare, ext);
  auto found = base::resolveExisting(folder + bare + ".mdb");
  if (!found) {
    ui::validation("No existe la base de datos " + folder + bare + ".mdb.");
    return false;
  }
  db::Database d = db::open(*found, db::Access::ReadOnly);
  std::vector<std::string> tables = d.tables();
  // The grid lets go of the old connection before it closes.
  source.grid->clearTable();
  source.db = std::move(d);
  source.file = found->string();
  source.edit->setText(q(bare + ".mdb"));
  // Refilling the combo must not run the guarded handlers.
  updating_ = true;
  source.tables->clear();
  for (const std::string& t : tables) source.tables->addItem(q(t));
  // The first table is selected, or none when the database has no tables.
  source.tables->setCurrentIndex(tables.empty() ? -1 : 0);
  updating_ = false;
  return true;
}

// Filling the table combo runs no handler, so the first table's fields are loaded here before
// Aceptar is re-evaluated.
void TfrmClSPrp::openInput(const std::string& picked) {
  if (!openDatabase(picked, input_)) return;
  cmbTblInChange();
  btnYesAll();
}

void TfrmClSPrp::btnRfrClick() {
  std::string picked = engine().PickFile(24, "*.mdb");
  if (picked.empty()) return;
  // The reference table is loaded only when the database opened.
  if (openDatabase(picked, reference_)) cmbTblRfrChange();
}

// A new table clears every list and all the slots, so no field or group chosen on another table
// survives.
void TfrmClSPrp::cmbTblInChange() {
  DBGInp->setVisible(false);
  DBNInp->setVisible(false);
  updating_ = true;
  cmbFld->clear();
  lsbFldDay->clear();
  lsbSlc->clear();
  lsbItm->clear();
  lsbSlcDay->clear();
  updating_ = false;
  slots_ = {};
  // With no database or table the lists stay empty and only Aceptar is re-evaluated.
  if (!input_.db || cmbTblIn->currentIndex() < 0) {
    btnYesAll();
    return;
  }
  const std::string table = s(cmbTblIn->currentText());
  DBGInp->showTable(*input_.db, table);
  DBGInp->setVisible(true);
  DBNInp->setVisible(true);
  updating_ = true;
  for (const db::ColumnInfo& c : input_.db->columns(table)) {
    cmbFld->addItem(q(c.name));
    lsbFldDay->addItem(q(c.name));
  }
  // No field is selected until the user picks one.
  cmbFld->setCurrentIndex(-1);
  updating_ = false;
  btnYesAll();
}

// Same as the input table, but the reference keeps no slots and does not touch Aceptar.
void TfrmClSPrp::cmbTblRfrChange() {
  DBGRfr->setVisible(false);
  DBNRfr->setVisible(false);
  cmbFldRfr->clear();
  if (!reference_.db || cmbTblRfr->currentIndex() < 0) return;
  const std::string table = s(cmbTblRfr->currentText());
  DBGRfr->showTable(*reference_.db, table);
  DBGRfr->setVisible(true);
  DBNRfr->setVisible(true);
  updating_ = true;
  for (const db::ColumnInfo& c : reference_.db->columns(table)) cmbFldRfr->addItem(q(c.name));
  cmbFldRfr->setCurrentIndex(-1);
  updating_ = false;
}

// vectorPath_ keeps the picked full path while the edit shows only the name; a name PthFNmExt
// rejects leaves both unchanged.
void TfrmClSPrp::btnVctClick() {
  std::string picked = engine().PickFile(2, "*.vct");
  if (picked.empty()) return;
  std::string file = picked, folder, bare, ext = ".vct";
  if (!gisattr::PthFNmExt(file, folder, bare, ext)) return;
  vectorPath_ = file;
  edtVct->setText(q(bare + ".vct"));
  btnYesAll();
}

// outputPath_ keeps the full path from the dialog; readRequest uses it only while the edit still
// shows its file name.
void TfrmClSPrp::btnVlxOutClick() {
  const std::string w = engine().GetWorkingFolder();
  std::string chosen =
      ui::saveFile("", "Vector link files (*.vlx)|*.vlx", w, engine().SuggestFileName() + ".vlx", "vlx");
  if (chosen.empty()) return;
  outputPath_ = chosen;
  edtVlxOut->setText(q(fs::path(base::normalizeSeparators(chosen)).filename().string()));
  btnYesAll();
}

// Only the edit changes; outputPath_ keeps its old path, so readRequest falls back to the working
// folder unless the names match.
void TfrmClSPrp::edtVlxOutDblClick() {
  edtVlxOut->setText(q(engine().SuggestFileName() + ".vlx"));
  btnYesAll();
}

// Aceptar needs a database name, exactly 31 day fields and an output name; every other check waits
// for readRequest.
void TfrmClSPrp::btnYesAll() {
  btnYes->setEnabled(!edtMdbIn->text().isEmpty() && lsbSlcDay->count() == 31 && !edtVlxOut->text().isEmpty());
}

void TfrmClSPrp::btnTblClick() {
  if (build_ == ClSPrpBuild::Stationprep) {
    // stationprep's converter: a new one at each press, in place of this form (hidden until the
    // converter closes), both reference systems latlong; the user then picks the vector it made.
    auto* form = new tabletools::TfrmCnvTblVlx(nullptr, tabletools::Build::Current);
    form->setWindowTitle("Conversion de una tabla en un vector de puntos");
    form->setAttribute(Qt::WA_DeleteOnClose);
    // self turns null if this form is deleted before the converter signals.
    QPointer<TfrmClSPrp> self(this);
    connect(form, &tabletools::TfrmCnvTblVlx::closed, this, [self] { ui::bringBackCaller(self); });
    ui::showTask(form, this);
    return;
  }
  // hydrocycle's converter, opened in place of this form (three blanks: this form's code); its
  // vector comes back into edtVct.
  auto* form = new tabletools::TfrmCnvTblVlx(nullptr, tabletools::Build::Hydrocycle);
  form->setWindowTitle(QString::fromUtf8("Conversión de una tabla en un vector de puntos") + "   ");
  QPointer<TfrmClSPrp> self(this);
  connect(form, &tabletools::TfrmCnvTblVlx::resultReady, this, [self](const QString& vector) {
    if (!self) return;
    self->edtVct->setText(vector);
    // The converter's answer is a name; the full path is made from the working folder.
    self->vectorPath_ = engine().GetWorkingFolder() + s(vector);
    self->btnYesAll();
  });
  connect(form, &tabletools::TfrmCnvTblVlx::closed, this, [self] { ui::bringBackCaller(self, QPoint(0, 78)); });
  ui::showTask(form, this);
}

void TfrmClSPrp::btnEndClick() { close(); }

// Switching parameter returns the field spin to 1 with that parameter's maximum. Desagrupado is
// checked for Espacio, or when this parameter is the one holding it: with ungrouped_ = 1 it is
// checked for Tiempo and cleared for Variable. Variable, with its single field, hides the field
// spin and shows the operation box.
void TfrmClSPrp::rdgPrmClick() {
  const int p = parameter();
  updating_ = true;
  speFld->setValue(1);
  speFld->setMaximum(kFields[p]);
  updating_ = false;
  chbSlc->setChecked(p == 0 || (ungrouped_ != 0 && ungrouped_ == p));
  speFld->setVisible(p != 2);
  grbOpr->setVisible(p == 2);
  speFldChange();
}

// A field cannot be chosen before the one ahead of it: with the spin at 3 under Espacio and slot 1
// empty, it goes back to 2. The combo then shows the slot's stored field, or nothing when findText
// finds none.
void TfrmClSPrp::speFldChange() {
  const int f = speFld->value();
  if (f > 1 && slots_[std::size_t(currentSlot() - 1)].field.empty()) {
    updating_ = true;
    speFld->setValue(f - 1);
    updating_ = false;
  }
  updating_ = true;
  cmbFld->setCurrentIndex(cmbFld->findText(q(slots_[std::size_t(currentSlot())].field)));
  updating_ = false;
  cmbFldChange();
}

// Showing a field resets the group spin to 0 and Desagrupado to checked; with no field, database
// or table the slot is emptied.
void TfrmClSPrp::cmbFldChange() {
  lsbItm->clear();
  lsbSlc->clear();
  updating_ = true;
  speSlc->setValue(0);
  updating_ = false;
  chbSlc->setChecked(true);
  Slot& current = slots_[std::size_t(currentSlot())];
  if (cmbFld->currentText().isEmpty() || !input_.db || cmbTblIn->currentIndex() < 0) {
    current = {};
    return;
  }
  const std::string table = s(cmbTblIn->currentText());
  const std::string field = s(cmbFld->currentText());
  auto column = input_.db->findColumn(table, field);
  // A field missing from the table is an error that stops the handler before the slot changes.
  if (!column) throw std::runtime_error("La tabla " + table + " no tiene el campo " + field + ".");
  std::string sql = "SELECT DISTINCT " + db::quoteId(*column) + " FROM " + db::quoteId(table);
  // The values of the fields chosen before this one, in every group, narrow the list.
  db::Params params;
  std::string filter;
  std::vector<db::ColumnInfo> columns = input_.db->columns(table);
  // Only earlier slots of the current parameter filter, and every value is joined with OR: earlier
  // values A and B give " WHERE (col = ?1) OR (col = ?2)".
  for (int k = kBase[parameter()]; k < currentSlot(); ++k) {
    const Slot& earlier = slots_[std::size_t(k)];
    if (earlier.field.empty()) continue;
    auto earlierColumn = input_.db->findColumn(table, earlier.field);
    if (!earlierColumn) continue;
    std::string word;
    for (const db::ColumnInfo& c : columns)
      if (c.name == *earlierColumn) word = c.typeWord;
    for (const auto& group : earlier.groups) {
      if (!group) continue;
      for (const std::string& v : *group) {
        filter += std::string(filter.empty() ? " WHERE (" : " OR (") + db::quoteId(*earlierColumn) + " = ?" +
                  std::to_string(params.size() + 1) + ")";
        // Values are bound as text for string columns, as numbers when the text parses, and as
        // text otherwise.
        if (word == "string") {
          params.emplace_back(v);
        } else if (auto n = base::parseNumber(v)) {
          params.emplace_back(*n);
        } else {
          params.emplace_back(v);
        }
      }
    }
  }
  // ORDER BY 1 sorts the distinct values of the one selected column.
  db::Cursor c = input_.db->query(sql + filter + " ORDER BY 1", params);
  while (c.next()) lsbItm->addItem(q(c.value(0).toText()));
  if (lsbItm->count() > 0) lsbItm->setCurrentRow(0);
  // The field is stored in the slot only after its values were read.
  current.field = field;
  showGroup();
}

// An unset group and an empty group both show the placeholder alone.
void TfrmClSPrp::showGroup() {
  lsbSlc->clear();
  const auto& group = slots_[std::size_t(currentSlot())].groups[std::size_t(speSlc->value())];
  if (!group) {
    lsbSlc->addItem(kAll);
    return;
  }
  if (group->empty()) lsbSlc->addItem(kAll);
  for (const std::string& v : *group) lsbSlc->addItem(q(v));
}

// Group g above 1 needs group g-1 set: with groups 0 and 1 unset, moving to 2 returns to 1. Group
// 1 is reachable even when group 0 is unset.
void TfrmClSPrp::speSlcChange() {
  const int g = speSlc->value();
  const Slot& current = slots_[std::size_t(currentSlot())];
  if (g > 1 && !current.groups[std::size_t(g - 1)]) {
    updating_ = true;
    speSlc->setValue(g - 1);
    updating_ = false;
  }
  showGroup();
  // Desagrupado is offered only for group 0.
  chbSlc->setVisible(speSlc->value() == 0);
}

// ungrouped_ is 0 or the parameter (1 Tiempo, 2 Variable) holding Desagrupado; checking it under
// the other parameter is undone. Espacio is not tracked.
void TfrmClSPrp::chbSlcClick() {
  const int p = parameter();
  if (p == 1 || p == 2) {
    if (chbSlc->isChecked()) {
      if (ungrouped_ == 0) ungrouped_ = p;
      else if (ungrouped_ != p) chbSlc->setChecked(false);
    } else if (ungrouped_ == p) {
      ungrouped_ = 0;
    }
  }
  // The group spin is disabled only at group 0 with Desagrupado unchecked.
  speSlc->setEnabled(!(speSlc->value() == 0 && !chbSlc->isChecked()));
}

// After a drop a leading placeholder is removed and the whole list becomes the current group.
void TfrmClSPrp::lsbSlcDragDrop() {
  if (lsbSlc->count() > 0 && lsbSlc->item(0)->text() == kAll) delete lsbSlc->item(0);
  std::vector<std::string> values;
  for (int i = 0; i < lsbSlc->count(); ++i) values.push_back(s(lsbSlc->item(i)->text()));
  slots_[std::size_t(currentSlot())].groups[std::size_t(speSlc->value())] = values;
}

// Delete does nothing on an unset group; a group emptied here stays set, holding no values, and
// shows the placeholder again.
void TfrmClSPrp::lsbSlcKeyDown() {
  auto& group = slots_[std::size_t(currentSlot())].groups[std::size_t(speSlc->value())];
  if (!group) return;
  for (QListWidgetItem* item : lsbSlc->selectedItems()) delete item;
  std::vector<std::string> values;
  for (int i = 0; i < lsbSlc->count(); ++i)
    if (lsbSlc->item(i)->text() != kAll) values.push_back(s(lsbSlc->item(i)->text()));
  group = values;
  if (values.empty()) {
    lsbSlc->clear();
    lsbSlc->addItem(kAll);
  }
}

// The day fields only count for Aceptar; their order in the list is the order sent.
void TfrmClSPrp::lsbSlcDayDragDrop() { btnYesAll(); }

void TfrmClSPrp::lsbSlcDayKeyDown() {
  for (QListWidgetItem* item : lsbSlcDay->selectedItems()) delete item;
  btnYesAll();
}

// Gathers the request from the controls and reports the first problem found. The output path stays
// the dialog's while the edit shows its name: after picking C:/w/a.vlx and typing b, the output
// becomes b.vlx in the working folder and outputPath_ follows it.
bool TfrmClSPrp::readRequest(StationPrepRequest& r) {
  r.workingFolder = engine().GetWorkingFolder();
  // An output name without extension gets ".vlx", in the edit too.
  const std::string typed = s(edtVlxOut->text().trimmed());
  const std::string o = withVlxExtension(typed);
  if (!typed.empty() && o != typed) edtVlxOut->setText(q(o));
  // The table and fields chosen are those of the database opened; a name typed over its name
  // (one that was not found, or not yet opened with Enter) is not it.
  const std::string shownDatabase = s(edtMdbIn->text().trimmed());
  if (!input_.file.empty() && shownDatabase != fs::path(input_.file).filename().string()) {
    ui::validation("La base de datos \"" + shownDatabase + "\" no está abierta: la tabla y los campos elegidos son los de " +
                   input_.file + ". Escriba el nombre de una base de datos que exista y pulse Intro, o elíjala con \"...\".");
    return false;
  }
  r.inputDatabase = input_.file;
  r.table = s(cmbTblIn->currentText());
  // The first field of each parameter: slots 0, 9 and 11.
  r.stationField = slots_[0].field;
  r.periodField = slots_[9].field;
  r.variableField = slots_[11].field;
  const auto& group = slots_[11].groups[0];
  // The first value of Variable's group 0, or empty when that group is unset or empty.
  r.variableValue = group && !group->empty() ? group->front() : std::string();
  for (int i = 0; i < lsbSlcDay->count(); ++i) r.dayFields.push_back(s(lsbSlcDay->item(i)->text()));
  // Average is taken when none of the other operations is checked.
  r.operation = rdbOprTtl->isChecked()   ? MonthOperation::Total
                : rdbOprMnm->isChecked() ? MonthOperation::Minimum
                : rdbOprMxm->isChecked() ? MonthOperation::Maximum
                                         : MonthOperation::Average;
  r.decimals = speOpr->value();
  r.flag = s(cmbFlg->currentText().trimmed());
  // An empty name is passed as it is; otherwise the name with its .vlx extension.
  r.output = typed.empty() ? typed : o;
  r.pointsVector = s(edtVct->text().trimmed());
  if (std::string problem = stationPrepProblem(r); !problem.empty()) {
    ui::validation(problem);
    return false;
  }
  // The link file goes where the dialog put it when that is still the name in the edit.
  if (!outputPath_.empty() && fs::path(base::normalizeSeparators(outputPath_)).filename().string() == r.output)
    r.outputPath = outputPath_;
  else
    r.outputPath = outputPath_ = r.workingFolder + r.output;
  return true;
}

// Reads and checks the request, checks the data, asks before overwriting an existing output, then
// runs the preparation and names the database it made.
void TfrmClSPrp::btnYesClick() {
  ui::Command command(this, btnYes, [this] { btnYesAll(); });
  StationPrepRequest r;
  if (!readRequest(r)) return;
  // A value the run cannot read is refused before the question and before anything is written.
  if (std::string problem = stationPrepDataProblem(r); !problem.empty()) {
    ui::validation(problem);
    return;
  }
  // Refusing to overwrite stops before anything is written.
  if (base::resolveExisting(r.outputPath) && !ui::confirmOverwrite(r.outputPath)) return;
  std::string m;
  command.run([&] { m = runStationPrep(r); });
  ui::message("Base de datos " + m + " creada.");
}

}  // namespace hydrocycle
