/*
 * Builds and runs the specific and total rates form: a numerator and a divisor collection, a field
 * grid, options (rate factor, confidence intervals, direct or indirect standardization, smoothing,
 * spatialization) and an output collection. FieldGrid takes drops only from the form's field lists
 * and reports them, and Ctrl+Delete, as signals that the form connects to its own slots. The
 * constructor lays out the three columns, locks the scratch database derived from the working
 * folder and wires every control. The standardization handlers add "Direct" and "Indirect" columns
 * to the field grid from the scratch database. request() gathers the controls into a RateRequest,
 * and btnYesClick checks it, confirms the output collection, runs runRates inside a ui::Command
 * and shows the output table.
 */
#include "health/HltMsrRte.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>
#include <optional>

#include "gisattr/gisattr.hpp"
#include "health/Hlt.hpp"
#include "health/measure_inputs.hpp"
#include "health/surface_box.hpp"
#include "health/rates.hpp"
#include "health/scratch.hpp"
#include "health/smoothing.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/db/database.hpp"
#include "platform/db/table_image.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/command.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/table_view.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui.hpp"
#include "tabletools/table_navigator.hpp"

namespace health {

namespace {

using ui::q;
using ui::s;
using gis::engine;

// Renders a double in the general numeric format as a QString; used for the smoothing unit label
// and the total standardized rate.
QString number(double v) { return q(base::formatGeneral(v)); }

// A spin box whose value is changed by its arrows only, or typed in as well.
void typing(QSpinBox* spin, bool allowed) {
  // Only the spin box's inner line edit is made read-only, so its arrows and arrow keys still step
  // the value. If no inner edit is found, nothing changes.
  if (auto* edit = spin->findChild<QLineEdit*>()) edit->setReadOnly(!allowed);
}

}  // namespace

// Only a drag whose source is a QListWidget is accepted. Drags from other widgets or from outside
// the application have no such source and are ignored.
void FieldGrid::dragEnterEvent(QDragEnterEvent* e) {
  if (qobject_cast<QListWidget*>(e->source()))
    e->acceptProposedAction();
  else
    e->ignore();
}

// The same test is repeated on every move, so the cursor shows a refusal anywhere over the grid
// for a foreign drag.
void FieldGrid::dragMoveEvent(QDragMoveEvent* e) {
  if (qobject_cast<QListWidget*>(e->source()))
    e->acceptProposedAction();
  else
    e->ignore();
}

// The base table's drop handling is not called, so no items are inserted by QTableWidget itself.
// The dropped list is handed to whoever handles listDropped, and a drop from anything else is
// neither accepted nor reported.
void FieldGrid::dropEvent(QDropEvent* e) {
  if (auto* list = qobject_cast<QListWidget*>(e->source())) {
    e->acceptProposedAction();
    emit listDropped(list);
  }
}

// Ctrl+Delete is detected on key release, and the event is still passed to the base class.
void FieldGrid::keyReleaseEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Delete && (e->modifiers() & Qt::ControlModifier)) emit ctrlDelete();
  QTableWidget::keyReleaseEvent(e);
}

// root_ starts as an empty node tree. Its children are looked up by the group number in speVlx,
// and a group's children by the table number in speTbl.
TfrmHltMsrRte::TfrmHltMsrRte(QWidget* caller) : caller_(caller), root_(std::make_unique<TNde>()) {
  // Closing the form destroys it, so nothing may keep a pointer to it past closeEvent.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromUtf8("Medidas de salud - tasas específicas y totales"));
  move(0, 70);

  auto* main = new QHBoxLayout(this);
  // Left: the collections.
  auto* left = new QVBoxLayout();
  main->addLayout(left);
  auto* numbers = new QGridLayout();
  lblVlx = new QLabel("Grupo");
  lblTbl = new QLabel("Tabla ");
  speVlx = new QSpinBox();
  speTbl = new QSpinBox();
  // Group and table numbers both run from 1 to 9 and can only be stepped with the arrows, never
  // typed.
  for (QSpinBox* sp : {speVlx, speTbl}) {
    sp->setRange(1, 9);
    sp->setValue(1);
    typing(sp, false);
  }
  numbers->addWidget(lblVlx, 0, 0);
  numbers->addWidget(lblTbl, 0, 1);
  numbers->addWidget(speVlx, 1, 0);
  numbers->addWidget(speTbl, 1, 1);
  left->addLayout(numbers);

  // Builds one input group in the left column: a name edit, its ".vlx" picker button, an editable
  // table combo that starts disabled, and a multi-selection field list that feeds the grid by
  // double-click or drag. The pointer arguments are references, so the form's members are the ones
  // assigned.
  auto group = [&](const char* caption, QGroupBox*& box, QLineEdit*& edt, QPushButton*& btn, QComboBox*& cmb,
                   QListWidget*& lsb) {
    box = new QGroupBox(QString::fromUtf8(caption));
    auto* g = new QGridLayout(box);
    edt = new QLineEdit();
    btn = new QPushButton(".vlx");
    btn->setFixedWidth(40);
    cmb = new QComboBox();
    cmb->setEditable(true);
    cmb->setEnabled(false);
    lsb = new QListWidget();
    lsb->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lsb->setDragEnabled(true);
    lsb->setToolTip(QString::fromUtf8("Doble-clic o arrastrar"));
    lsb->setFixedHeight(90);
    box->setMinimumWidth(200);
    g->addWidget(edt, 0, 0);
    g->addWidget(btn, 0, 1);
    g->addWidget(cmb, 1, 0, 1, 2);
    g->addWidget(lsb, 2, 0, 1, 2);
    left->addWidget(box);
  };
  group("Numerador", grbNmr, edtNmrVlx, btnNmrVlx, cmbNmrTbl, lsbNmrFld);
  group("Divisor", grbDvd, edtDvdVlx, btnDvdVlx, cmbDvdTbl, lsbDvdFld);
  grbOut = new QGroupBox("Resultado");
  grbOut->setMinimumWidth(200);
  {
    auto* g = new QGridLayout(grbOut);
    edtOutVlx = new QLineEdit();
    btnOutVlx = new QPushButton(".vlx");
    btnOutVlx->setFixedWidth(40);
    edtOutTbl = new QLineEdit();
    lblOutMdb = new QLabel("Base de datos :");
    edtOutMdb = new QLineEdit();
    btnOutMdb = new QPushButton(".mdb");
    g->addWidget(edtOutVlx, 0, 0);
    g->addWidget(btnOutVlx, 0, 1);
    g->addWidget(edtOutTbl, 1, 0, 1, 2);
    // The database row of the result group is created but hidden.
    for (QWidget* wdg : {static_cast<QWidget*>(lblOutMdb), static_cast<QWidget*>(edtOutMdb),
                         static_cast<QWidget*>(btnOutMdb)})
      wdg->hide();
    left->addWidget(grbOut);
  }
  left->addStretch();

  // Centre: the field grid and the data grid.
  auto* centre = new QVBoxLayout();
  main->addLayout(centre, 1);
  lblFld = new QLabel("Campos");
  // One row and three columns. Row 0 holds the numerator, divisor and result captions that
  // setGroupCaptions writes, and field rows are added below it.
  sgrFld = new FieldGrid(1, 3);
  sgrFld->setToolTip("Ctrl-Supr para borrar una línea");
  sgrFld->setAcceptDrops(true);
  // Item views receive drops on their viewport, so the viewport must accept drops as well as the
  // widget.
  sgrFld->viewport()->setAcceptDrops(true);
  sgrFld->setDragDropMode(QAbstractItemView::DropOnly);
  sgrFld->horizontalHeader()->hide();
  sgrFld->verticalHeader()->hide();
  sgrFld->setMinimumWidth(420);
  sgrFld->horizontalHeader()->setDefaultSectionSize(84);
  centre->addWidget(lblFld);
  centre->addWidget(sgrFld, 1);
  DBG = new ui::PagedTableView();
  DBG->setFixedHeight(180);
  DBN = new tabletools::TableNavigator(DBG);
  // Hidden until a table is shown; their space is kept so nothing below them moves.
  for (QWidget* w : {static_cast<QWidget*>(DBG), static_cast<QWidget*>(DBN)}) {
    QSizePolicy keep = w->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    w->setSizePolicy(keep);
    w->hide();
  }
  centre->addWidget(DBN);
  centre->addWidget(DBG);

  // Right: the options and the buttons.
  auto* right = new QVBoxLayout();
  main->addLayout(right);
  grbOpt = new QGroupBox("Opciones");
  auto* o = new QGridLayout(grbOpt);
  lblFct = new QLabel("Tasa x");
  cmbFct = new QComboBox();
  cmbFct->addItems({"1", "10", "100", "1000", "10000", "100000"});
  // Index 2 selects "100", the default multiplier of the rate.
  cmbFct->setCurrentIndex(2);
  lblHab = new QLabel("hab.");
  o->addWidget(lblFct, 0, 0);
  o->addWidget(cmbFct, 0, 1);
  o->addWidget(lblHab, 0, 2);
  edtWll = new QLineEdit("100");
  lblWll = new QLabel("% del periodo en salud");
  o->addWidget(edtWll, 1, 0);
  o->addWidget(lblWll, 1, 1, 1, 2);
  // The healthy-share edit starts hidden; while it is hidden, request() sends "100".
  edtWll->hide();
  lblWll->hide();
  chbCnf = new QCheckBox("Intervalos de confianza a");
  edtCnf = new QLineEdit("95.0");
  // Enabled only while chbCnf is checked (chbCnfClick).
  edtCnf->setEnabled(false);
  edtCnf->setFixedWidth(50);
  lblCnf = new QLabel("%");
  o->addWidget(chbCnf, 2, 0);
  o->addWidget(edtCnf, 2, 1);
  o->addWidget(lblCnf, 2, 2);
  grbStn = new QGroupBox(QString::fromUtf8("Estandarización"));
  {
    auto* g = new QGridLayout(grbStn);
    chbDrc = new QCheckBox("Directa");
    chbInd = new QCheckBox("Indirecta");
    lblTtlStnRte = new QLabel(QString::fromUtf8("Tasa total (pobl. estánd.) :"));
    edtTtlStnRte = new QLineEdit();
    g->addWidget(chbDrc, 0, 0);
    g->addWidget(chbInd, 0, 1);
    g->addWidget(lblTtlStnRte, 1, 0);
    g->addWidget(edtTtlStnRte, 1, 1);
    lblTtlStnRte->hide();
    edtTtlStnRte->hide();
  }
  // Hidden at start. request() reads the Direct and Indirect boxes only while this group is
  // visible within the form.
  grbStn->hide();
  o->addWidget(grbStn, 3, 0, 1, 3);
  chbSmt = new QCheckBox(QString::fromUtf8("Suavización"));
  chbSpt = new QCheckBox(QString::fromUtf8("Espacialización"));
  o->addWidget(chbSmt, 4, 0);
  o->addWidget(chbSpt, 4, 1, 1, 2);

  grbSmt = new QGroupBox(QString::fromUtf8("Suavización"));
  {
    auto* g = new QGridLayout(grbSmt);
    cmbSmt = new QComboBox();
    cmbSmt->addItems({QString::fromUtf8("Estimador baysiano empírico"), QString::fromUtf8("Media móvil espacial ponderada")});
    rdbSmtLcl = new QRadioButton("Local");
    rdbSmtGlb = new QRadioButton("Global");
    rdbSmtLcl->setChecked(true);
    lblSmtNgh = new QLabel("Vecindad :");
    cmbSmtNgh = new QComboBox();
    cmbSmtNgh->addItems({"Orden", "Distancia"});
    speSmtNgh = new QSpinBox();
    speSmtNgh->setRange(1, 5);
    typing(speSmtNgh, false);
    lblSmtUnt = new QLabel();
    lblSmtUnt->hide();
    chbSmtRst = new QCheckBox(QString::fromUtf8("Población por celda :"));
    chbSmtRst->hide();
    edtSmtRst = new QLineEdit();
    btnSmtRst = new QPushButton(".rst");
    btnSmtRst->setFixedWidth(40);
    edtSmtRst->hide();
    btnSmtRst->hide();
    g->addWidget(new QLabel(QString::fromUtf8("Método :")), 0, 0);
    g->addWidget(cmbSmt, 0, 1, 1, 3);
    g->addWidget(rdbSmtLcl, 1, 0);
    g->addWidget(rdbSmtGlb, 1, 1);
    g->setVerticalSpacing(3);
    g->addWidget(lblSmtNgh, 2, 0);
    g->addWidget(cmbSmtNgh, 2, 1);
    g->addWidget(speSmtNgh, 2, 2);
    g->addWidget(lblSmtUnt, 2, 3);
    g->addWidget(chbSmtRst, 3, 0, 1, 2);
    g->addWidget(edtSmtRst, 3, 2);
    g->addWidget(btnSmtRst, 3, 3);
  }
  grbSmt->hide();
  o->addWidget(grbSmt, 5, 0, 1, 3);

  // The surface box is built on the working folder. Its controls are aliased into the form's own
  // members so the form can reach them by their usual names.
  grbSpt = new SurfaceFrameBox(this, engine().GetWorkingFolder());
  cmbSpt = grbSpt->cmbSpt;
  cmbRsl = grbSpt->cmbRsl;
  edtXmn = grbSpt->edtXmn;
  edtYmn = grbSpt->edtYmn;
  edtXmx = grbSpt->edtXmx;
  edtYmx = grbSpt->edtYmx;
  speCls = grbSpt->speCls;
  speRws = grbSpt->speRws;
  lblUnt = grbSpt->lblUnt;
  chbRst = grbSpt->chbRst;
  edtRst = grbSpt->edtRst;
  btnRst = grbSpt->btnRst;
  rdbSptRfr = grbSpt->rdbSptRfr;
  rdbSptCut = grbSpt->rdbSptCut;
  o->addWidget(grbSpt, 6, 0, 1, 3);
  // The options group starts disabled, and "Aceptar" starts disabled too.
  grbOpt->setEnabled(false);
  right->addWidget(grbOpt);
  right->addStretch();
  auto* buttons = new QHBoxLayout();
  btnYes = new QPushButton("Aceptar");
  btnYes->setEnabled(false);
  btnEnd = new QPushButton("Cerrar");
  btnHlp = new QPushButton("Ayuda");
  buttons->addWidget(btnYes);
  buttons->addWidget(btnEnd);
  buttons->addWidget(btnHlp);
  right->addLayout(buttons);

  // Must run after grbOut exists, because the third grid header copies grbOut's title.
  setGroupCaptions(grbNmr->title(), grbDvd->title());

  workingFolder_ = engine().GetWorkingFolder();
  scratch_ = scratchPath(workingFolder_);
  // Takes the lock on the scratch database at once, inside ui::guard as the other handlers do;
  // holdScratch is called again before each run.
  ui::guard(this, [&] { holdScratch(); });

  connect(btnNmrVlx, &QPushButton::clicked, this, &TfrmHltMsrRte::btnNmrVlxClick);
  connect(btnDvdVlx, &QPushButton::clicked, this, &TfrmHltMsrRte::btnDvdVlxClick);
  connect(cmbNmrTbl, &QComboBox::currentTextChanged, this, &TfrmHltMsrRte::cmbNmrTblChange);
  connect(cmbDvdTbl, &QComboBox::currentTextChanged, this, &TfrmHltMsrRte::cmbDvdTblChange);
  // A double-click on a field adds the list's selected fields through addFields with dropped left
  // false.
  connect(lsbNmrFld, &QListWidget::itemDoubleClicked, this, [this] { addFields(lsbNmrFld); });
  connect(lsbDvdFld, &QListWidget::itemDoubleClicked, this, [this] { addFields(lsbDvdFld); });
  connect(sgrFld, &FieldGrid::listDropped, this, &TfrmHltMsrRte::addFields);
  connect(sgrFld, &FieldGrid::ctrlDelete, this, &TfrmHltMsrRte::sgrFldCtrlDelete);
  connect(speVlx, &QSpinBox::valueChanged, this, &TfrmHltMsrRte::speVlxChange);
  connect(speTbl, &QSpinBox::valueChanged, this, &TfrmHltMsrRte::speTblChange);
  connect(btnOutVlx, &QPushButton::clicked, this, &TfrmHltMsrRte::btnOutVlxClick);
  connect(edtOutVlx, &QLineEdit::editingFinished, this, &TfrmHltMsrRte::edtOutVlxExit);
  connect(edtOutTbl, &QLineEdit::editingFinished, this, &TfrmHltMsrRte::edtOutTblExit);
  // Any change of the numerator or divisor name re-evaluates the form through btnYesAll.
  connect(edtNmrVlx, &QLineEdit::textChanged, this, &TfrmHltMsrRte::btnYesAll);
  connect(edtDvdVlx, &QLineEdit::textChanged, this, &TfrmHltMsrRte::btnYesAll);
  connect(chbDrc, &QCheckBox::clicked, this, &TfrmHltMsrRte::chbDrcClick);
  connect(chbInd, &QCheckBox::clicked, this, &TfrmHltMsrRte::chbIndClick);
  connect(chbCnf, &QCheckBox::clicked, this, &TfrmHltMsrRte::chbCnfClick);
  connect(chbSmt, &QCheckBox::clicked, this, &TfrmHltMsrRte::chbSmtClick);
  connect(rdbSmtGlb, &QRadioButton::clicked, this, &TfrmHltMsrRte::rdbSmtGlbClick);
  connect(rdbSmtLcl, &QRadioButton::clicked, this, &TfrmHltMsrRte::rdbSmtLclClick);
  connect(cmbSmtNgh, &QComboBox::currentIndexChanged, this, &TfrmHltMsrRte::cmbSmtNghChange);
  connect(speSmtNgh, &QSpinBox::valueChanged, this, &TfrmHltMsrRte::speSmtNghChange);
  connect(chbSmtRst, &QCheckBox::clicked, this, &TfrmHltMsrRte::chbSmtRstClick);
  connect(btnSmtRst, &QPushButton::clicked, this, &TfrmHltMsrRte::btnSmtRstClick);
  connect(chbSpt, &QCheckBox::clicked, this, &TfrmHltMsrRte::chbSptClick);
  // A reference raster changes the grid the neighbourhoods were measured on.
  connect(grbSpt, &SurfaceFrameBox::referenceChosen, this, [this] { dropNeighbourhoodTables(scratch_); });
  connect(btnYes, &QPushButton::clicked, this, &TfrmHltMsrRte::btnYesClick);
  connect(btnEnd, &QPushButton::clicked, this, &TfrmHltMsrRte::btnEndClick);
  // Double-clicks on the edits pick, as the buttons beside them do; typing an edit empty forgets
  // the stored entry.
  for (QLineEdit* e : {edtNmrVlx, edtDvdVlx, edtOutVlx, edtSmtRst}) e->installEventFilter(this);
  // A collection's tables and fields are read when it is picked, and the run reads what was read
  // then: a name typed over the pick would show a collection the run does not read.
  for (QLineEdit* e : {edtNmrVlx, edtDvdVlx}) e->setReadOnly(true);
}

TfrmHltMsrRte::~TfrmHltMsrRte() = default;

// Sets both group titles and mirrors them, with the result group's title, into grid row 0. Missing
// header items are created. Headers get only ItemIsEnabled, so they can be neither edited nor
// selected, and a button-coloured background sets them apart from field rows.
void TfrmHltMsrRte::setGroupCaptions(const QString& numerator, const QString& divisor) {
  grbNmr->setTitle(numerator);
  grbDvd->setTitle(divisor);
  auto header = [&](int col, const QString& text) {
    auto* item = sgrFld->item(0, col);
    if (!item) sgrFld->setItem(0, col, item = new QTableWidgetItem());
    item->setText(text);
    item->setFlags(Qt::ItemIsEnabled);
    item->setBackground(palette().button());
  };
  header(0, numerator);
  header(1, divisor);
  header(2, grbOut->title());
}

// Double-clicks on the watched edits run the same handlers as the buttons beside them. On key
// release, an emptied numerator, divisor or output edit deletes the node stored for the current
// group number, if there is one.
bool TfrmHltMsrRte::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    if (watched == edtNmrVlx) btnNmrVlxClick();
    if (watched == edtDvdVlx) btnDvdVlxClick();
    if (watched == edtOutVlx) edtOutVlxDblClick();
    if (watched == edtSmtRst) btnSmtRstClick();
  } else if (event->type() == QEvent::KeyRelease) {
    auto* k = static_cast<QKeyEvent*>(event);
    auto* e = qobject_cast<QLineEdit*>(watched);
    if (e && e->text().isEmpty() && (e == edtNmrVlx || e == edtDvdVlx || e == edtOutVlx) &&
        NdeChild(root_.get(), speVlx->value()))
      NdeDel(root_.get(), speVlx->value());
    // Return or Enter in a non-empty output edit re-evaluates the form.
    if (watched == edtOutVlx && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !edtOutVlx->text().isEmpty())
      btnYesAll();
  }
  // The base filter does not consume the event, so the edits still receive every event after this
  // handling.
  return QWidget::eventFilter(watched, event);
}

// The calling window is hidden while this form shows and brought back when it closes.
void TfrmHltMsrRte::showEvent(QShowEvent* event) {
  ui::hideCaller(caller_);
  QWidget::showEvent(event);
}

void TfrmHltMsrRte::closeEvent(QCloseEvent* event) {
  ui::bringBackCaller(caller_);
  QWidget::closeEvent(event);
}

void TfrmHltMsrRte::btnEndClick() { close(); }

// The current group's node is the root's child numbered by speVlx. The table node is that group's
// child numbered by speTbl.
TNde* TfrmHltMsrRte::groupNode() const { return NdeChild(root_.get(), speVlx->value()); }
TNde* TfrmHltMsrRte::tableNode() const { return NdeChild(groupNode(), speTbl->value()); }

// Builds the standard from the divisor header, the divisor's link field and the result column,
// then writes it into a "Direct" column appended when absent. Grid row r takes standard[r-1]
// because row 0 is the header. For example, with 3 field rows and a 2-entry standard, row 3 is
// left empty.
void TfrmHltMsrRte::rebuildDirect() {
  const std::vector<long long> standard = buildDirectStandard(scratch_, s(cell(1, 0)), dvd_.link, column(2));
  int c = columnOf("Direct");
  if (c < 0) {
    c = sgrFld->columnCount();
    sgrFld->insertColumn(c);
    sgrFld->setItem(0, c, new QTableWidgetItem("Direct"));
    sgrFld->item(0, c)->setFlags(Qt::ItemIsEnabled);
  }
  for (int r = 1; r < sgrFld->rowCount(); ++r)
    sgrFld->setItem(r, c, new QTableWidgetItem(r - 1 < int(standard.size()) ? QString::number(standard[r - 1]) : ""));
}

// Works like rebuildDirect for the "Indirect" column. The cells show each rate with five decimals,
// while indirectFull_ keeps the full values so request() can recognise unedited cells. The total
// standardized rate goes into edtTtlStnRte.
void TfrmHltMsrRte::rebuildIndirect() {
  const IndirectStandard st = buildIndirectStandard(scratch_, s(cell(0, 0)), s(cell(1, 0)), dvd_.link, column(2));
  int c = columnOf("Indirect");
  if (c < 0) {
    c = sgrFld->columnCount();
    sgrFld->insertColumn(c);
    sgrFld->setItem(0, c, new QTableWidgetItem("Indirect"));
    sgrFld->item(0, c)->setFlags(Qt::ItemIsEnabled);
  }
  indirectFull_ = st.rates;
  for (int r = 1; r < sgrFld->rowCount(); ++r)
    sgrFld->setItem(r, c,
                    new QTableWidgetItem(r - 1 < int(st.rates.size()) ? q(base::formatFixed(st.rates[r - 1], 5)) : ""));
  edtTtlStnRte->setText(number(st.total));
}

// Turning direct on while indirect is on removes and rebuilds the Indirect column, so Direct
// always stands before Indirect. Turning direct off while indirect is off checks indirect instead,
// so at least one method stays selected. The two handlers call each other only after checking the
// other box, so the recursion stops after one step.
void TfrmHltMsrRte::chbDrcClick() {
  ui::guard(this, [&] {
    if (chbDrc->isChecked()) {
      const bool ind = chbInd->isChecked();
      if (ind) removeColumn("Indirect");
      rebuildDirect();
      if (ind) rebuildIndirect();
    } else {
      removeColumn("Direct");
      if (!chbInd->isChecked()) {
        chbInd->setChecked(true);
        chbIndClick();
      }
    }
  });
}

// Mirrors chbDrcClick. It also shows the total standardized rate only while indirect is on and
// re-checks direct when both would be off.
void TfrmHltMsrRte::chbIndClick() {
  ui::guard(this, [&] {
    if (chbInd->isChecked()) {
      lblTtlStnRte->show();
      edtTtlStnRte->show();
      rebuildIndirect();
    } else {
      lblTtlStnRte->hide();
      edtTtlStnRte->hide();
      removeColumn("Indirect");
      if (!chbDrc->isChecked()) {
        chbDrc->setChecked(true);
        chbDrcClick();
      }
    }
  });
}

void TfrmHltMsrRte::chbCnfClick() { edtCnf->setEnabled(chbCnf->isChecked()); }

void TfrmHltMsrRte::chbSmtClick() { grbSmt->setVisible(chbSmt->isChecked()); }

// Global smoothing always uses the first method, empirical Bayes, and hides the neighbourhood and
// population-raster controls. request() maps global to EmpiricalBayes whatever the combo says.
void TfrmHltMsrRte::rdbSmtGlbClick() {
  cmbSmt->setCurrentIndex(0);
  cmbSmt->setEnabled(false);
  for (QWidget* wdg : {static_cast<QWidget*>(lblSmtNgh), static_cast<QWidget*>(cmbSmtNgh),
                       static_cast<QWidget*>(speSmtNgh), static_cast<QWidget*>(lblSmtUnt),
                       static_cast<QWidget*>(chbSmtRst), static_cast<QWidget*>(edtSmtRst),
                       static_cast<QWidget*>(btnSmtRst)})
    wdg->hide();
  chbSmtRst->setChecked(false);
}

void TfrmHltMsrRte::rdbSmtLclClick() {
  cmbSmt->setEnabled(true);
  lblSmtNgh->show();
  cmbSmtNgh->show();
  speSmtNgh->show();
  cmbSmtNghChange();
}

// Distance neighbourhoods take a typed value from 1 to 1000000; order neighbourhoods take 1 to 5
// by arrows only. Each change of kind resets the value to 1, and leaving distance also drops the
// population-raster choice.
void TfrmHltMsrRte::cmbSmtNghChange() {
  const bool distance = cmbSmtNgh->currentIndex() == 1;
  chbSmtRst->setVisible(distance);
  typing(speSmtNgh, distance);
  speSmtNgh->setRange(1, distance ? 1000000 : 5);
  speSmtNgh->setValue(1);
  lblSmtUnt->setVisible(distance);
  if (!distance) {
    chbSmtRst->setChecked(false);
    edtSmtRst->hide();
    btnSmtRst->hide();
  }
  rewriteSmtUnits();
}

// Shows the neighbourhood in map units. For example, a cell size of 250 and a value of 4 read "x
// 250 = 1000" followed by the units. The units come from the divisor vector unless a population
// raster is chosen, in which case the frame's reference units are used.
void TfrmHltMsrRte::rewriteSmtUnits() {
  const double res = grbSpt->frame.cellSize;
  lblSmtUnt->setText("x " + number(res) + " = " + number(speSmtNgh->value() * res) + " " +
                     q(populationRaster_.empty() ? vectorUnits_ : grbSpt->frame.refUnits));
}

void TfrmHltMsrRte::speSmtNghChange() {
  // The unit label exists only for distance neighbourhoods.
  if (cmbSmtNgh->currentIndex() == 1) rewriteSmtUnits();
}

// Unchecking forgets the population raster and returns the frame to the divisor vector's frame
// when that vector is known. It drops the neighbourhood tables, which were measured on the other
// grid, and rewrites the surface frame if spatialization is on.
void TfrmHltMsrRte::chbSmtRstClick() {
  ui::guard(this, [&] {
    const bool on = chbSmtRst->isChecked();
    edtSmtRst->setVisible(on);
    btnSmtRst->setVisible(on);
    if (!on) {
      populationRaster_.clear();
      if (!dvd_.vector.empty()) grbSpt->frame = vectorFrame();
      dropNeighbourhoodTables(scratch_);
      if (chbSpt->isChecked()) grbSpt->writeFrame();
      rewriteSmtUnits();
    }
  });
}

// The form is minimized while the file is picked. A cancelled pick or a path that does not split
// leaves everything unchanged. populationRaster_ keeps folder plus bare name without the
// extension, and ".rst" is appended wherever the raster is read.
void TfrmHltMsrRte::btnSmtRstClick() {
  ui::guard(this, [&] {
    showMinimized();
    const std::string answer = ui::pickFile(1, "*.rst", workingFolder_);
    showNormal();
    if (answer.empty()) return;
    std::string file = answer, folder, bare, ext = ".rst";
    if (!gisattr::PthFNmExt(file, folder, bare, ext)) return;
    edtSmtRst->setText(q(bare));
    populationRaster_ = folder + bare;
    grbSpt->frame.fromReferenceRaster(populationRaster_ + ".rst");
    dropNeighbourhoodTables(scratch_);
    if (chbSpt->isChecked()) grbSpt->writeFrame();
    // The reference systems are compared case-insensitively; a mismatch only warns and does not
    // stop anything.
    if (!base::equalsNoCase(grbSpt->frame.refSystem, vectorRef_))
      ui::message("Warning : Ref. system (" + grbSpt->frame.refSystem + ") different from vector of population (" + vectorRef_ +
                  ")");
    rewriteSmtUnits();
  });
}

// The lock is created once; later calls keep the existing lock.
void TfrmHltMsrRte::holdScratch() {
  if (!scratchLock_) scratchLock_ = std::make_unique<ScratchLock>(scratch_);
}

const gis::GridFrame& TfrmHltMsrRte::frame() const { return grbSpt->frame; }

void TfrmHltMsrRte::chbSptClick() { grbSpt->setChecked(chbSpt->isChecked()); }

void TfrmHltMsrRte::btnRstClick() { grbSpt->btnRstClick(); }

// The numerator and divisor headers come from grid row 0, the key is the divisor's link field and
// the results are grid column 2. Direct or indirect cells are read only when standardization is
// visible and checked.
RateRequest TfrmHltMsrRte::request() const {
  RateRequest r;
  r.workingFolder = workingFolder_;
  r.scratch = scratch_;
  r.numeratorHeader = s(cell(0, 0));
  r.divisorHeader = s(cell(1, 0));
  r.key = dvd_.link;
  r.results = column(2);
  const bool stn = grbStn->isVisibleTo(this);
  r.direct = stn && chbDrc->isChecked();
  r.indirect = stn && chbInd->isChecked();
  if (r.direct) r.directCells = column(columnOf("Direct"));
  if (r.indirect) {
    const int c = columnOf("Indirect");
    for (int row = 1; row < sgrFld->rowCount(); ++row) {
      const QString text = cell(c, row);
      // An unedited cell stands for the rate as computed, not for its five decimals.
      const std::size_t i = std::size_t(row - 1);
      // For example, a computed rate of 0.0123456789 shows as 0.01235. If the cell still reads
      // 0.01235, the full value is sent; any other text is sent as typed, with its decimal point
      // normalised.
      if (i < indirectFull_.size() && text == q(base::formatFixed(indirectFull_[i], 5)))
        r.indirectCells.push_back(base::formatGeneral(indirectFull_[i]));
      else
        r.indirectCells.push_back(base::typedDecimalPoint(s(text)));
    }
    r.totalStandardRate = base::typedDecimalPoint(s(edtTtlStnRte->text()));
  }
  r.healthyShare = edtWll->isVisibleTo(this) ? base::typedDecimalPoint(s(edtWll->text())) : "100";
  r.factorHidden = !cmbFct->isVisibleTo(this);
  // With the factor combo hidden, the factor is fixed at "100" and factorHidden tells the run so.
  r.factor = r.factorHidden ? "100" : s(cmbFct->currentText());
  r.interval = chbCnf->isChecked();
  if (chbSmt->isChecked()) {
    SmoothingRequest sm;
    sm.global = rdbSmtGlb->isChecked();
    sm.method = sm.global || cmbSmt->currentIndex() == 0 ? SmoothingMethod::EmpiricalBayes : SmoothingMethod::MovingAverage;
    sm.kind = cmbSmtNgh->currentIndex() == 1 ? NeighbourhoodKind::Distance : NeighbourhoodKind::Order;
    sm.k = speSmtNgh->value();
    sm.divisorVector = dvd_.vector;
    // The population raster's grid is used only when its box is checked, its edit is non-empty and
    // a path is stored. Otherwise the divisor vector's frame is used, and with neither the frame
    // stays default-constructed.
    const bool own = chbSmtRst->isChecked() && !edtSmtRst->text().isEmpty() && !populationRaster_.empty();
    gis::GridFrame g;
    if (own)
      g.fromReferenceRaster(populationRaster_ + ".rst");
    else if (!dvd_.vector.empty())
      g = vectorFrame();
    sm.frame.cols = g.cols;
    sm.frame.rows = g.rows;
    sm.frame.minX = g.minX, sm.frame.maxX = g.maxX, sm.frame.minY = g.minY, sm.frame.maxY = g.maxY;
    // Reference system and units always come from the divisor vector, even when the raster
    // supplies the grid.
    sm.frame.refSystem = vectorRef_;
    sm.frame.refUnits = vectorUnits_;
    if (own) sm.populationRaster = populationRaster_;
    r.smoothing = sm;
  }
  QString out = edtOutVlx->text();
  // Strips a four-character extension such as ".vlx": "tasas.vlx" becomes "tasas". A name of four
  // characters or fewer is kept whole.
  if (out.size() > 4 && out[out.size() - 4] == '.') out.chop(4);
  r.output = {workingFolder_, s(out), s(edtOutTbl->text()), dvd_.vector, dvd_.link};
  // A surface request is added only while spatialization is checked.
  if (chbSpt->isChecked()) r.surface = grbSpt->request(dvd_.vector);
  r.caption = s(windowTitle());
  return r;
}

// The ui::Command ends with yesRule, which decides whether "Aceptar" is on again. Checks run in
// order: surface resolution, then the request, then the scratch lock, then the output
// confirmation. Any refusal returns before the run starts.
void TfrmHltMsrRte::btnYesClick() {
  ui::guard(this, [&] {
    ui::Command command(this, btnYes, [this] { yesRule(); });
    // The table shown (an input's, or the result of the run before) goes as the run begins: a run
    // that never starts leaves it.
    command.atStart([this] {
      DBG->hide();
      DBN->hide();
      DBG->clearTable();
    });
    if (std::string p = chbSpt->isChecked() ? grbSpt->resolutionProblem() : ""; !p.empty()) {
      ui::validation(p);
      return;
    }
    const RateRequest r = request();
    if (std::string p = rateRequestProblem(r); !p.empty()) {
      ui::validation(p);
      return;
    }
    holdScratch();
    // Declining the output collection returns without running, and the shown table stays in place
    // because atStart has not yet run.
    if (!confirmOutputCollection(r.output)) return;
    RateResult result;
    std::optional<db::Database> made;
    command.run([&] {
      result = runRates(r);
      // The grid's copy of the output table, read while the run holds the folder.
      made.emplace(db::tableImage(r.output.databasePath(), r.output.table));
    });
    // The table image was read inside the run; the rvalue overload keeps its connection for the
    // grid.
    showTable(std::move(*made), r.output.table);
    // Polygons left without smoothed cells or without a value are reported after the table is
    // shown; neither count stops the result.
    if (result.polygonsWithoutCells > 0)
      ui::message(std::to_string(result.polygonsWithoutCells) +
                  " polígono(s) no cubren el centro de ninguna celda: su valor suavizado queda vacío.");
    if (result.polygonsWithoutValue > 0)
      ui::message(std::to_string(result.polygonsWithoutValue) + " polígono(s) del vector quedan sin valor de " +
                  result.total + ": su divisor (" + s(grbDvd->title()) + ") falta o es 0.");
  });
}

}  // namespace health
