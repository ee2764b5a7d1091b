/*
 * Builds the disease-burden form and runs its computation. The index boxes (AVAD, AVD, AVP, life
 * expectancy, burden as a rate) enable the morbidity, mortality and population groups and lay out
 * the BurdenGrid `grid_`, which `showGrid` mirrors into the `sgrSlc` table. Fields picked from
 * those collections become grid rows. Each change goes through `evaluate`, which checks
 * completeness, builds a BurdenRequest from the edits and the grid, runs `evaluateBurden` and
 * writes its standard and at-mean numbers back into the grid before "Aceptar" is enabled.
 * "Aceptar" builds the request again with acceptance checks, confirms the output collection, runs
 * `acceptBurden`, appends per-person columns and shows the written table. A lock on the working
 * folder's scratch path is taken at construction and retried before every run.
 */
#include "health/HltMsrBrd.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

#include "gisattr/gisattr.hpp"
#include "health/Hlt.hpp"
#include "health/scratch.hpp"
#include "health/surface_box.hpp"
#include "platform/base/folder_hold.hpp"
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
// Turns UTF-8 literals into QString so captions with accented letters show correctly; captions
// without them go to Qt directly.
QString u(const char* t) { return QString::fromUtf8(t); }
using gis::engine;

// Returns the text after the last slash or backslash, or the whole path when it has none:
// "C:\data\out.vlx" gives "out.vlx". `evaluate` uses it to tell whether `outPath_` still matches
// the name shown in `edtOutVlx`.
std::string lastComponent(const std::string& path) {
  const auto p = path.find_last_of("/\\");
  return p == std::string::npos ? path : path.substr(p + 1);
}

// The parameter grid's normal height in pixels; `kGrowth` is added while `spbWnd` is down, giving
// 400.
constexpr int kGridHeight = 150;
constexpr int kGrowth = 250;

}  // namespace

// Ctrl+C and Ctrl+V are turned into signals so that the form copies and pastes through `grid_`,
// not through the widget's own item texts. Every other key, with or without Ctrl, goes on to
// FieldGrid.
void ParameterGrid::keyPressEvent(QKeyEvent* e) {
  if (e->modifiers() & Qt::ControlModifier) {
    if (e->key() == Qt::Key_C) {
      emit copyRequested();
      return;
    }
    if (e->key() == Qt::Key_V) {
      emit pasteRequested();
      return;
    }
  }
  FieldGrid::keyPressEvent(e);
}

// Lays the form out in three columns: options on the left, the input and output collections in the
// middle, and the grids and buttons on the right. The working folder is read once here and used
// for the scratch path, the pickers and the surface box. If taking the scratch lock fails inside
// `ui::guard`, `holdScratch` tries again before each run, because it only creates the lock while
// none is held.
TfrmHltMsrBrd::TfrmHltMsrBrd(QWidget* caller) : caller_(caller) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setWindowTitle("Carga de enfermedades");
  move(0, 70);
  workingFolder_ = engine().GetWorkingFolder();

  auto* main = new QHBoxLayout(this);
  // Left: indices, constants, disability, spatialisation.
  auto* left = new QVBoxLayout();
  main->addLayout(left);
  grbIdx = new QGroupBox(u("Índices a calcular"));
  {
    auto* g = new QGridLayout(grbIdx);
    g->setVerticalSpacing(2);
    chbDly = new QCheckBox("AVAD =");
    chbDly->setToolTip(u("Años de Vida Ajustados por Discapacidad"));
    chbYLD = new QCheckBox("AVD +");
    chbYLD->setToolTip(u("Años de Vida perdidos por Discapacidad"));
    chbYLL = new QCheckBox("AVP");
    chbYLL->setToolTip(u("Años de Vida perdidos por muerte Prematura"));
    chbLfE = new QCheckBox("Esperanza de vida");
    chbBrdRte = new QCheckBox("como tasa x");
    chbBrdRte->setToolTip(u("Carga divida por población"));
    cmbFct = new QComboBox();
    cmbFct->addItems({"1", "10", "100", "1000", "10000", "100000"});
    // Index 2 is "100", the default rate factor.
    cmbFct->setCurrentIndex(2);
    g->addWidget(chbDly, 0, 0);
    g->addWidget(chbYLD, 1, 0);
    g->addWidget(chbYLL, 1, 1);
    g->addWidget(chbLfE, 2, 0, 1, 2);
    g->addWidget(chbBrdRte, 3, 0);
    g->addWidget(cmbFct, 3, 1);
  }
  left->addWidget(grbIdx);
  grbDly = new QGroupBox("Constantes");
  {
    auto* g = new QGridLayout(grbDly);
    g->setVerticalSpacing(2);
    chbR = new QCheckBox("Descuento :");
    chbR->setToolTip("Tasa de descuento en el tiempo");
    lblR = new QLabel("r =");
    edtR = new QLineEdit("0");
    chbAge = new QCheckBox("Edad :");
    chbAge->setToolTip(u("Constantes de ponderación por edad"));
    lblK = new QLabel("K =");
    edtK = new QLineEdit("1.0");
    lblB = new QLabel("B =");
    edtB = new QLineEdit("0.04");
    lblC = new QLabel("C =");
    edtC = new QLineEdit("0.1658");
    g->addWidget(chbR, 0, 0);
    g->addWidget(lblR, 0, 1);
    g->addWidget(edtR, 0, 2);
    g->addWidget(chbAge, 1, 0);
    g->addWidget(lblK, 1, 1);
    g->addWidget(edtK, 1, 2);
    g->addWidget(lblB, 2, 1);
    g->addWidget(edtB, 2, 2);
    g->addWidget(lblC, 3, 1);
    g->addWidget(edtC, 3, 2);
    // The hidden constants keep their space, so the group does not resize when `chbR` or `chbAge`
    // shows them.
    for (QWidget* w : std::initializer_list<QWidget*>{lblR, edtR, lblK, edtK, lblB, edtB, lblC, edtC}) {
      QSizePolicy keep = w->sizePolicy();
      keep.setRetainSizeWhenHidden(true);
      w->setSizePolicy(keep);
      w->hide();
    }
  }
  // Enabled only while AVD or AVP is checked (see their handlers).
  grbDly->setEnabled(false);
  left->addWidget(grbDly);
  grbYLD = new QGroupBox();
  {
    auto* g = new QGridLayout(grbYLD);
    g->setVerticalSpacing(2);
    edtYLDTme = new QLineEdit("0.2");
    edtYLDTme->setToolTip(u("Duración de la discapacidad"));
    edtYLDWgh = new QLineEdit("0.4");
    edtYLDWgh->setToolTip("Peso de la discapacidad");
    edtYLDLfE = new QLineEdit("3");
    edtYLDLfE->setToolTip(u("Esperanza de vida para el último grupo abierto"));
    g->addWidget(new QLabel(u("Duración :")), 0, 0);
    g->addWidget(edtYLDTme, 0, 1);
    g->addWidget(new QLabel("Peso :"), 1, 0);
    g->addWidget(edtYLDWgh, 1, 1);
    g->addWidget(new QLabel("Esperanza de vida final :"), 2, 0);
    g->addWidget(edtYLDLfE, 2, 1);
    for (QLineEdit* e : {edtYLDTme, edtYLDWgh, edtYLDLfE}) e->setFixedWidth(60);
  }
  grbYLD->setEnabled(false);
  left->addWidget(grbYLD);
  grbSpt = new SurfaceFrameBox(this, workingFolder_);
  grbSpt->referenceWithExtension = true;
  left->addWidget(grbSpt);
  left->addStretch();

  // Middle: the collections and the result.
  auto* middle = new QVBoxLayout();
  main->addLayout(middle);
  // Builds one input group: a name edit, a ".vlx" picker button, a disabled table combo and a
  // field list. The list allows several selected fields and drags them onto `sgrSlc`. The box
  // stays disabled until an index needs that collection.
  auto group = [&](const char* caption, QGroupBox*& box, QLineEdit*& edt, QPushButton*& btn, QComboBox*& cmb,
                   QListWidget*& lsb) {
    box = new QGroupBox(u(caption));
    auto* g = new QGridLayout(box);
    g->setVerticalSpacing(2);
    edt = new QLineEdit();
    btn = new QPushButton(".vlx");
    btn->setFixedWidth(40);
    cmb = new QComboBox();
    cmb->setEnabled(false);
    lsb = new QListWidget();
    lsb->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lsb->setDragEnabled(true);
    lsb->setToolTip(u("Doble-clic o arrastrar"));
    lsb->setFixedHeight(72);
    box->setFixedWidth(220);
    box->setEnabled(false);
    g->addWidget(edt, 0, 0);
    g->addWidget(btn, 0, 1);
    g->addWidget(cmb, 1, 0, 1, 2);
    g->addWidget(lsb, 2, 0, 1, 2);
    middle->addWidget(box);
  };
  group("Morbilidad", grbMrb, edtMrbVlx, btnMrbVlx, cmbMrbTbl, lsbMrbFld);
  group("Mortalidad", grbMrt, edtMrtVlx, btnMrtVlx, cmbMrtTbl, lsbMrtFld);
  group("Populación", grbPpl, edtPplVlx, btnPplVlx, cmbPplTbl, lsbPplFld);
  grbOut = new QGroupBox("Resultado");
  grbOut->setFixedWidth(220);
  {
    auto* g = new QGridLayout(grbOut);
    g->setVerticalSpacing(2);
    edtOutVlx = new QLineEdit();
    btnOutVlx = new QPushButton(".vlx");
    btnOutVlx->setFixedWidth(40);
    edtOutTbl = new QLineEdit();
    chbSpt = new QCheckBox(u("Espacialización"));
    g->addWidget(edtOutVlx, 0, 0);
    g->addWidget(btnOutVlx, 0, 1);
    g->addWidget(edtOutTbl, 1, 0, 1, 2);
    g->addWidget(chbSpt, 2, 0, 1, 2);
    QSizePolicy keep = chbSpt->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    chbSpt->setSizePolicy(keep);
    // Shown only after a pick whose role is the grid's last fixed column (see `pick`); hidden, it
    // keeps its place in the layout.
    chbSpt->hide();
  }
  grbOut->setEnabled(false);
  middle->addWidget(grbOut);
  middle->addStretch();

  // Right: the parameter grid, the data grid and the buttons.
  auto* right = new QVBoxLayout();
  main->addLayout(right, 1);
  auto* top = new QHBoxLayout();
  lblVlx = new QLabel("Grupo");
  speVlx = new QSpinBox();
  lblTbl = new QLabel("Tabla ");
  speTbl = new QSpinBox();
  for (QSpinBox* sp : {speVlx, speTbl}) {
    sp->setRange(1, 9);
    sp->setFixedWidth(50);
  }
  lblFld = new QLabel("Campos");
  chbSlc = new QCheckBox("Editar");
  chbSlc->setChecked(true);
  spbWnd = new QToolButton();
  spbWnd->setCheckable(true);
  spbWnd->setArrowType(Qt::DownArrow);
  spbWnd->setToolTip(u("Aumentar ventana de parámetros"));
  top->addWidget(lblVlx);
  top->addWidget(speVlx);
  top->addWidget(lblTbl);
  top->addWidget(speTbl);
  top->addSpacing(12);
  top->addWidget(lblFld);
  top->addStretch();
  top->addWidget(chbSlc);
  top->addWidget(spbWnd);
  right->addLayout(top);
  // The starting size is replaced at once by `showGrid`, which takes the row and column counts
  // from `grid_`. The table stays hidden until `grid_.visible()` says otherwise.
  sgrSlc = new ParameterGrid(2, 5);
  sgrSlc->setToolTip("Ctrl-Supr para borrar una línea");
  sgrSlc->setAcceptDrops(true);
  sgrSlc->viewport()->setAcceptDrops(true);
  sgrSlc->setDragDropMode(QAbstractItemView::DropOnly);
  sgrSlc->horizontalHeader()->hide();
  sgrSlc->verticalHeader()->hide();
  sgrSlc->horizontalHeader()->setDefaultSectionSize(70);
  sgrSlc->verticalHeader()->setDefaultSectionSize(20);
  sgrSlc->setMinimumWidth(640);
  // Kept in a member so that `spbWndClick` can switch between 150 and 400 pixels.
  gridHeight_ = kGridHeight;
  sgrSlc->setFixedHeight(gridHeight_);
  {
    QSizePolicy keep = sgrSlc->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    sgrSlc->setSizePolicy(keep);
  }
  sgrSlc->hide();
  right->addWidget(sgrSlc);
  DBG = new ui::PagedTableView();
  DBG->setFixedHeight(150);
  DBN = new tabletools::TableNavigator(DBG);
  for (QWidget* w : {static_cast<QWidget*>(DBG), static_cast<QWidget*>(DBN)}) {
    QSizePolicy keep = w->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    w->setSizePolicy(keep);
    w->hide();
  }
  right->addWidget(DBN);
  right->addWidget(DBG);
  right->addStretch();
  auto* buttons = new QHBoxLayout();
  Button1 = new QPushButton("Calcular");
  Button1->setToolTip(u("Cálculo intermedio antes de Aceptar"));
  btnYes = new QPushButton("Aceptar");
  btnYes->setEnabled(false);
  btnEnd = new QPushButton("Cerrar");
  btnHlp = new QPushButton("Ayuda");
  // On a line of its own above the buttons.
  lblWhy = new QLabel();
  lblWhy->setWordWrap(true);
  lblWhy->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lblWhy->hide();
  right->addWidget(lblWhy);
  buttons->addStretch();
  buttons->addWidget(Button1);
  buttons->addWidget(btnYes);
  buttons->addWidget(btnEnd);
  buttons->addWidget(btnHlp);
  right->addLayout(buttons);

  // Each Input ties a collection's widgets to the grid role that its fields fill. The first
  // member, the collection itself, starts empty and is set only by `pick`.
  mrb_ = {{}, grbMrb, edtMrbVlx, cmbMrbTbl, lsbMrbFld, GridRole::Cases};
  mrt_ = {{}, grbMrt, edtMrtVlx, cmbMrtTbl, lsbMrtFld, GridRole::Deaths};
  ppl_ = {{}, grbPpl, edtPplVlx, cmbPplTbl, lsbPplFld, GridRole::Population};

  // The scratch database of the working folder. Holding its lock keeps other runs on the same
  // folder out while this form is open.
  scratch_ = scratchPath(workingFolder_);
  ui::guard(this, [&] { holdScratch(); });

  connect(chbDly, &QCheckBox::clicked, this, &TfrmHltMsrBrd::chbDlyClick);
  connect(chbYLD, &QCheckBox::clicked, this, &TfrmHltMsrBrd::chbYLDClick);
  connect(chbYLL, &QCheckBox::clicked, this, &TfrmHltMsrBrd::chbYLLClick);
  connect(chbLfE, &QCheckBox::clicked, this, &TfrmHltMsrBrd::chbLfEClick);
  connect(chbBrdRte, &QCheckBox::clicked, this, &TfrmHltMsrBrd::chbBrdRteClick);
  connect(chbR, &QCheckBox::clicked, this, &TfrmHltMsrBrd::chbRClick);
  connect(chbAge, &QCheckBox::clicked, this, &TfrmHltMsrBrd::chbAgeClick);
  connect(chbSlc, &QCheckBox::clicked, this, &TfrmHltMsrBrd::chbSlcClick);
  connect(spbWnd, &QToolButton::clicked, this, &TfrmHltMsrBrd::spbWndClick);
  // A double-click adds the list's selected fields, and a drop onto the grid adds them with
  // `dropped` set, so `grid_` knows which way they arrived.
  for (QListWidget* l : {lsbMrbFld, lsbMrtFld, lsbPplFld})
    connect(l, &QListWidget::itemDoubleClicked, this, [this, l] { addFields(l, false); });
  connect(sgrSlc, &FieldGrid::listDropped, this, [this](QListWidget* l) { addFields(l, true); });
  connect(sgrSlc, &FieldGrid::ctrlDelete, this, &TfrmHltMsrBrd::sgrSlcCtrlDelete);
  connect(sgrSlc, &ParameterGrid::copyRequested, this, &TfrmHltMsrBrd::sgrSlcCopy);
  connect(sgrSlc, &ParameterGrid::pasteRequested, this, &TfrmHltMsrBrd::sgrSlcPaste);
  // `showGrid` blocks this signal and sets `showing_`, so only the user's own edits reach
  // `cellEdited`.
  connect(sgrSlc, &QTableWidget::cellChanged, this, &TfrmHltMsrBrd::cellEdited);
  connect(btnMrbVlx, &QPushButton::clicked, this, &TfrmHltMsrBrd::btnMrbVlxClick);
  connect(btnMrtVlx, &QPushButton::clicked, this, &TfrmHltMsrBrd::btnMrtVlxClick);
  connect(btnPplVlx, &QPushButton::clicked, this, &TfrmHltMsrBrd::btnPplVlxClick);
  // The collection edits are read-only, so only `pick` changes their text, and every change
  // re-evaluates the form.
  for (QLineEdit* e : {edtMrbVlx, edtMrtVlx, edtPplVlx}) connect(e, &QLineEdit::textChanged, this, &TfrmHltMsrBrd::btnYesAll);
  connect(btnOutVlx, &QPushButton::clicked, this, &TfrmHltMsrBrd::btnOutVlxClick);
  connect(chbSpt, &QCheckBox::clicked, this, &TfrmHltMsrBrd::chbSptClick);
  connect(Button1, &QPushButton::clicked, this, &TfrmHltMsrBrd::Button1Click);
  connect(btnYes, &QPushButton::clicked, this, &TfrmHltMsrBrd::btnYesClick);
  connect(btnEnd, &QPushButton::clicked, this, &TfrmHltMsrBrd::btnEndClick);
  // The disability edits write into the grid when left after typing or on Enter.
  const auto edits = [this](QLineEdit* e, void (BurdenGrid::*set)(const std::string&)) {
    connect(e, &QLineEdit::editingFinished, this, [this, e, set] {
      if (e->text().isEmpty() || !e->isModified()) return;
      e->setModified(false);
      ui::guard(this, [&] {
        (grid_.*set)(s(e->text()));
        showGrid();
      });
    });
  };
  edits(edtYLDTme, &BurdenGrid::setDurations);
  edits(edtYLDWgh, &BurdenGrid::setWeights);
  edits(edtYLDLfE, &BurdenGrid::setLastGroupYears);
  // Double-clicks on these edits are caught in `eventFilter`.
  for (QLineEdit* e : {edtMrbVlx, edtMrtVlx, edtPplVlx, edtOutVlx}) e->installEventFilter(this);
  // A collection's tables and fields are read when it is picked, and the run reads what was read
  // then: a name typed over the pick would show a collection the run does not read.
  for (QLineEdit* e : {edtMrbVlx, edtMrtVlx, edtPplVlx}) e->setReadOnly(true);

  // "como tasa x" starts checked.
  setBox(chbBrdRte, true);
}

TfrmHltMsrBrd::~TfrmHltMsrBrd() = default;

// A double-click on a collection edit opens its picker, as its ".vlx" button does, and one on the
// output edit fills in a suggested name. The event still goes on to QWidget.
bool TfrmHltMsrBrd::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    if (watched == edtMrbVlx) btnMrbVlxClick();
    if (watched == edtMrtVlx) btnMrtVlxClick();
    if (watched == edtPplVlx) btnPplVlxClick();
    if (watched == edtOutVlx) edtOutVlxDblClick();
  }
  return QWidget::eventFilter(watched, event);
}

// The calling form is hidden while this one shows and brought back on close. `WA_DeleteOnClose`
// makes the close destroy this form.
void TfrmHltMsrBrd::showEvent(QShowEvent* event) {
  ui::hideCaller(caller_);
  QWidget::showEvent(event);
}

void TfrmHltMsrBrd::closeEvent(QCloseEvent* event) {
  ui::bringBackCaller(caller_);
  QWidget::closeEvent(event);
}

void TfrmHltMsrBrd::btnEndClick() { close(); }

// Reads the index boxes as they stand now; the grid layout, completeness, and the request all
// start from it.
BurdenIndices TfrmHltMsrBrd::indices() const {
  BurdenIndices in;
  in.daly = chbDly->isChecked();
  in.yld = chbYLD->isChecked();
  in.yll = chbYLL->isChecked();
  in.lifeExp = chbLfE->isChecked();
  in.asRate = chbBrdRte->isChecked();
  return in;
}

// A change made by code runs the box's own handler, as a click does.
void TfrmHltMsrBrd::setBox(QCheckBox* box, bool checked) {
  // The equal-state return keeps the handlers from calling each other without end. For example,
  // `chbYLDClick` sets AVAD, whose handler sets AVD again, and that call stops here because AVD is
  // already checked.
  if (box->isChecked() == checked) return;
  box->setChecked(checked);
  if (box == chbDly) chbDlyClick();
  if (box == chbYLD) chbYLDClick();
  if (box == chbYLL) chbYLLClick();
  if (box == chbLfE) chbLfEClick();
  if (box == chbBrdRte) chbBrdRteClick();
}

// AVAD is AVD plus AVP, so checking it checks both and locks them, and unchecking it clears both
// along with the rate box. Checking it runs AVP's handler (mortality, constants, rate on) and then
// AVD's handler (morbidity, disability on); AVD's handler finds AVAD already checked. `layoutGrid`
// runs once per handler, and the last run sees the final state.
void TfrmHltMsrBrd::chbDlyClick() {
  const bool on = chbDly->isChecked();
  setBox(chbYLL, on);
  chbYLL->setEnabled(!on);
  setBox(chbYLD, on);
  chbYLD->setEnabled(!on);
  setBox(chbBrdRte, on);
  layoutGrid();
}

// The morbidity and disability groups follow this box. The constants group and the rate box stay
// on while AVP is checked. Checking AVD while AVP is already checked also checks AVAD.
void TfrmHltMsrBrd::chbYLDClick() {
  if (chbYLD->isChecked()) {
    grbMrb->setEnabled(true);
    grbYLD->setEnabled(true);
    grbDly->setEnabled(true);
    setBox(chbBrdRte, true);
    if (chbYLL->isChecked()) setBox(chbDly, true);
  } else {
    grbMrb->setEnabled(false);
    grbYLD->setEnabled(false);
    if (!chbYLL->isChecked()) {
      grbDly->setEnabled(false);
      setBox(chbBrdRte, false);
    }
  }
  layoutGrid();
}

// Unchecking AVP leaves the mortality group enabled while life expectancy still needs it. The
// constants and the rate box are cleared only when AVD is off as well.
void TfrmHltMsrBrd::chbYLLClick() {
  if (chbYLL->isChecked()) {
    grbMrt->setEnabled(true);
    grbDly->setEnabled(true);
    setBox(chbBrdRte, true);
    if (chbYLD->isChecked()) setBox(chbDly, true);
  } else {
    if (!chbLfE->isChecked()) grbMrt->setEnabled(false);
    if (!chbYLD->isChecked()) {
      grbDly->setEnabled(false);
      setBox(chbBrdRte, false);
    }
  }
  layoutGrid();
}

// Life expectancy needs deaths and population. On uncheck, each group stays enabled while the
// other index that uses it (AVP, or the rate box) is still checked.
void TfrmHltMsrBrd::chbLfEClick() {
  if (chbLfE->isChecked()) {
    grbMrt->setEnabled(true);
    grbPpl->setEnabled(true);
  } else {
    if (!chbYLL->isChecked()) grbMrt->setEnabled(false);
    if (!chbBrdRte->isChecked()) grbPpl->setEnabled(false);
  }
  layoutGrid();
}

void TfrmHltMsrBrd::chbBrdRteClick() {
  // While life expectancy is checked, the population group is needed whatever this box says, so
  // nothing changes and the grid is not laid out again.
  if (chbLfE->isChecked()) return;
  grbPpl->setEnabled(chbBrdRte->isChecked());
  layoutGrid();
}

// The request always reads `edtR`, so turning the box off writes "0" and the run gets no discount.
// Turning it on proposes 0.03.
void TfrmHltMsrBrd::chbRClick() {
  const bool on = chbR->isChecked();
  lblR->setVisible(on);
  edtR->setVisible(on);
  edtR->setText(on ? "0.03" : "0");
}

// Checking the box restores the default constants. Unchecking it hides them, and the request then
// ignores them.
void TfrmHltMsrBrd::chbAgeClick() {
  const bool on = chbAge->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{lblK, edtK, lblB, edtB, lblC, edtC}) w->setVisible(on);
  if (on) {
    edtK->setText("1.0");
    edtB->setText("0.04");
    edtC->setText("0.1658");
  }
}

// With "Editar" off, no trigger opens a cell editor; copy, paste and Ctrl-Supr still work through
// the key handler.
void TfrmHltMsrBrd::chbSlcClick() {
  sgrSlc->setEditTriggers(chbSlc->isChecked() ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                                    QAbstractItemView::AnyKeyPressed
                                              : QAbstractItemView::NoEditTriggers);
}

// Grows or shrinks the parameter grid by `kGrowth` and resizes the window to fit.
void TfrmHltMsrBrd::spbWndClick() {
  const bool down = spbWnd->isChecked();
  gridHeight_ = kGridHeight + (down ? kGrowth : 0);
  sgrSlc->setFixedHeight(gridHeight_);
  spbWnd->setArrowType(down ? Qt::UpArrow : Qt::DownArrow);
  spbWnd->setToolTip(down ? u("Reducir ventana de parámetros") : u("Aumentar ventana de parámetros"));
  adjustSize();
}

// Rebuilds `grid_` for the checked indices, mirrors it into the table, and re-evaluates whether
// the form can be accepted.
void TfrmHltMsrBrd::layoutGrid() {
  grid_.layout(indices());
  showGrid();
  btnYesAll();
}

// Redraws every cell from `grid_`. Row 0 (captions) and the fixed input-field columns cannot be
// edited and take the button colour. The signal blocker and `showing_` keep this refill from
// reaching `cellEdited`.
void TfrmHltMsrBrd::showGrid() {
  showing_ = true;
  const QSignalBlocker block(sgrSlc);
  sgrSlc->setRowCount(grid_.rowCount());
  sgrSlc->setColumnCount(grid_.columnCount());
  const int fixed = grid_.fixedColumns();
  for (int r = 0; r < grid_.rowCount(); ++r)
    for (int c = 0; c < grid_.columnCount(); ++c) {
      auto* item = new QTableWidgetItem(q(grid_.cell(r, c)));
      if (r == 0 || c < fixed) {
        // Captions and the input fields are not typed.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setBackground(palette().button());
      }
      sgrSlc->setItem(r, c, item);
    }
  // Columns as wide as their captions and values, 60 pixels at least.
  sgrSlc->resizeColumnsToContents();
  for (int c = 0; c < sgrSlc->columnCount(); ++c)
    if (sgrSlc->columnWidth(c) < 60) sgrSlc->setColumnWidth(c, 60);
  sgrSlc->setVisible(grid_.visible());
  showing_ = false;
}

// Passes the typed text and the last-group life expectancy to `grid_`, then redraws so the table
// shows what `grid_` kept.
void TfrmHltMsrBrd::cellEdited(int row, int col) {
  if (showing_) return;
  const QTableWidgetItem* item = sgrSlc->item(row, col);
  const std::string text = item ? s(item->text()) : std::string();
  ui::guard(this, [&] { grid_.editCell(row, col, text, s(edtYLDLfE->text())); });
  showGrid();
}

// Maps a field list to its Input; it returns nullptr for any other list, and `addFields` then does
// nothing.
TfrmHltMsrBrd::Input* TfrmHltMsrBrd::inputOf(QListWidget* list) {
  if (list == lsbMrbFld) return &mrb_;
  if (list == lsbMrtFld) return &mrt_;
  if (list == lsbPplFld) return &ppl_;
  return nullptr;
}

// Collects the selected field names in list order. They are added to the grid under the list's
// role, together with the three disability edit texts.
void TfrmHltMsrBrd::addFields(QListWidget* list, bool dropped) {
  ui::guard(this, [&] {
    const Input* in = inputOf(list);
    if (!in) return;
    std::vector<std::string> names;
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->isSelected()) names.push_back(s(list->item(i)->text()));
    grid_.addFields(in->role, names, dropped, s(edtYLDTme->text()), s(edtYLDWgh->text()), s(edtYLDLfE->text()));
    showGrid();
  });
  btnYesAll();
}

// Only the first selection range is copied, in the text form that `grid_.copy` gives.
void TfrmHltMsrBrd::sgrSlcCopy() {
  const QList<QTableWidgetSelectionRange> ranges = sgrSlc->selectedRanges();
  if (ranges.isEmpty()) return;
  const QTableWidgetSelectionRange& r = ranges.first();
  QApplication::clipboard()->setText(q(grid_.copy(r.topRow(), r.leftColumn(), r.bottomRow(), r.rightColumn())));
}

// Pastes at the top-left of the first selection, or at the current cell when nothing is selected.
// Row 0 (captions) and the state with no current cell are refused.
void TfrmHltMsrBrd::sgrSlcPaste() {
  const QList<QTableWidgetSelectionRange> ranges = sgrSlc->selectedRanges();
  int top = sgrSlc->currentRow(), left = sgrSlc->currentColumn();
  if (!ranges.isEmpty()) top = ranges.first().topRow(), left = ranges.first().leftColumn();
  if (top < 1 || left < 0) return;
  grid_.paste(top, left, s(QApplication::clipboard()->text()));
  showGrid();
}

// Deletes the current row; row 0, the captions, can never be deleted.
void TfrmHltMsrBrd::sgrSlcCtrlDelete() {
  const int row = sgrSlc->currentRow();
  if (row < 1) return;
  grid_.deleteRow(row);
  showGrid();
  btnYesAll();
}

// Opens the database read-only for display in the paged view.
void TfrmHltMsrBrd::showTable(const std::string& database, const std::string& table) {
  showTable(db::open(database, db::Access::ReadOnly), table);
}

void TfrmHltMsrBrd::showTable(db::Database&& database, const std::string& table) {
  DBG->showTable(std::move(database), table);
  DBG->show();
  DBN->show();
}

// Works on a copy `c`, so a cancelled or failed pick leaves `in.c` and the form unchanged; an
// empty `bare` means the pick was cancelled. Once a file is read, the shown table and the grid's
// results are cleared. When the role fills the last fixed column, spatialisation is unchecked
// first, because its frame came from the previous vector.
void TfrmHltMsrBrd::pick(Input& in) {
  ui::guard(this, [&] {
    // The form changes only once the picked file has been read.
    InputCollection c = in.c;
    const std::string bare = pickInputCollection(this, workingFolder_, c);
    if (bare.empty()) return;
    DBG->hide();
    DBN->hide();
    DBG->clearTable();
    grid_.clearFromResult();
    showGrid();
    const bool lastGroup = grid_.column(in.role) >= 0 && grid_.column(in.role) == grid_.fixedColumns() - 1;
    if (lastGroup && chbSpt->isChecked()) {
      chbSpt->setChecked(false);
      chbSptClick();
    }
    // The vector with its folder, for the output collection and the surface.
    std::string vct = c.vector, folder, name, ext = ".vct";
    // When the split succeeds, the vector is stored without its extension, because `chbSptClick`
    // adds ".vdc" to it.
    if (gisattr::PthFNmExt(vct, folder, name, ext)) c.vector = folder + name;
    in.c = c;
    fillTables(in.tables, in.c);
    if (fillFields(in.fields, in.c.database, in.c.table)) showTable(in.c.database, in.c.table);
    if (lastGroup) chbSpt->show();
    // Showing the name evaluates the inputs; the same file picked again does too, though the name
    // does not change: its results were cleared above, and "Aceptar" must not stay on over them.
    if (in.edit->text() == q(bare))
      btnYesAll();
    else
      in.edit->setText(q(bare));
  });
}

// The three input pickers differ only in the Input they fill.
void TfrmHltMsrBrd::btnMrbVlxClick() { pick(mrb_); }
void TfrmHltMsrBrd::btnMrtVlxClick() { pick(mrt_); }
void TfrmHltMsrBrd::btnPplVlxClick() { pick(ppl_); }

// The full chosen path is kept in `outPath_`; the edit shows only its last component.
void TfrmHltMsrBrd::btnOutVlxClick() {
  const std::string path = chooseOutputCollection(workingFolder_);
  if (path.empty()) return;
  outPath_ = path;
  edtOutVlx->setText(q(lastComponent(path)));
  btnYesAll();
}

// Takes the engine's suggested name and places it in the working folder.
void TfrmHltMsrBrd::edtOutVlxDblClick() {
  edtOutVlx->setText(q(engine().SuggestFileName()));
  outPath_ = workingFolder_ + s(edtOutVlx->text());
  btnYesAll();
}

// Creates the lock only when none is held, so repeated calls are cheap and the lock lives as long
// as the form.
void TfrmHltMsrBrd::holdScratch() {
  if (!scratchLock_) scratchLock_ = std::make_unique<ScratchLock>(scratch_);
}

// The surface frame and reference system come from the vector document of the population
// collection when its group is enabled, else morbidity's, else mortality's.
void TfrmHltMsrBrd::chbSptClick() {
  ui::guard(this, [&] {
    if (chbSpt->isChecked()) {
      const Input& in = grbPpl->isEnabled() ? ppl_ : grbMrb->isEnabled() ? mrb_ : mrt_;
      grbSpt->frame = gis::GridFrame::fromVectorDoc(in.c.vector + ".vdc");
      grbSpt->vectorRef = grbSpt->frame.refSystem;
    }
    grbSpt->setChecked(chbSpt->isChecked());
  });
}

// True when at least one index is checked, each collection that a checked index needs has a name
// and no empty grid cell for its role, and every Result cell is filled. For example, AVD alone
// also checks the rate box, so it needs both the morbidity and the population inputs.
bool TfrmHltMsrBrd::complete() const {
  const BurdenIndices in = indices();
  if (!in.any()) return false;
  const auto filled = [&](GridRole role, const QLineEdit* edit) {
    if (edit->text().isEmpty()) return false;
    for (const std::string& t : grid_.texts(role))
      if (t.empty()) return false;
    return true;
  };
  if (in.yld && !filled(GridRole::Cases, edtMrbVlx)) return false;
  if ((in.yll || in.lifeExp) && !filled(GridRole::Deaths, edtMrtVlx)) return false;
  if ((in.lifeExp || in.asRate) && !filled(GridRole::Population, edtPplVlx)) return false;
  for (const std::string& t : grid_.texts(GridRole::Result))
    if (t.empty()) return false;
  return true;
}

// Strips a three-letter extension: "out.vlx" gives "out" and "x.vlx" gives "x". A name of four
// characters or fewer, such as "a.bc", is kept whole.
std::string TfrmHltMsrBrd::outputName() const {
  QString out = edtOutVlx->text();
  if (out.size() > 4 && out[out.size() - 4] == '.') out.chop(4);
  return s(out);
}

// Any `std::runtime_error` thrown here, from `editNumber`, `grid_.numbers` or the surface check,
// is caught by `readRequest` and shown to the user as a message.
BurdenRequest TfrmHltMsrBrd::request(bool acceptance) const {
  BurdenRequest r;
  r.workingFolder = workingFolder_;
  r.scratch = scratch_;
  r.indices = indices();
  const BurdenIndices& in = r.indices;
  r.factor = editNumber(s(cmbFct->currentText()), "como tasa x");
  r.r = editNumber(s(edtR->text()), "r =");
  r.ageWeighting = chbAge->isChecked();
  if (r.ageWeighting) {
    r.K = editNumber(s(edtK->text()), "K =");
    r.beta = editNumber(s(edtB->text()), "B =");
    r.C = editNumber(s(edtC->text()), "C =");
  }
  r.morbidity = {mrb_.c.database, mrb_.c.table, mrb_.c.link, mrb_.c.vector};
  r.mortality = {mrt_.c.database, mrt_.c.table, mrt_.c.link, mrt_.c.vector};
  r.population = {ppl_.c.database, ppl_.c.table, ppl_.c.link, ppl_.c.vector};
  const auto cases = grid_.texts(GridRole::Cases), deaths = grid_.texts(GridRole::Deaths),
             people = grid_.texts(GridRole::Population), results = grid_.texts(GridRole::Result);
  // The numbers each step reads, checked cell by cell before anything is written.
  const std::vector<double> lower = grid_.numbers(GridRole::Lower), mean = grid_.numbers(GridRole::Mean);
  std::vector<double> standard, atMean, duration, weight;
  // Evaluation reads the standard values from the grid. At acceptance they are only checked, so
  // that a row with a missing value is named. The at-mean, duration and weight numbers are read
  // only at acceptance, once evaluation has written them.
  if (in.yll && !in.lifeExp && !acceptance) standard = grid_.numbers(GridRole::Standard);
  // At "Aceptar" too, a standard value the lookup could not give is refused naming its row.
  if (in.yll && !in.lifeExp && acceptance) grid_.numbers(GridRole::Standard);
  if (in.yll && acceptance) atMean = grid_.numbers(GridRole::AtMean);
  if (in.yld && acceptance) duration = grid_.numbers(GridRole::Duration), weight = grid_.numbers(GridRole::Weight);
  // Row i of the request takes entry i of every role, counted over the Result rows.
  for (std::size_t i = 0; i < results.size(); ++i) {
    BurdenRow row;
    row.cases = cases[i], row.deaths = deaths[i], row.population = people[i], row.result = results[i];
    row.lower = lower[i], row.mean = mean[i];
    if (!standard.empty()) row.standard = standard[i];
    if (!atMean.empty()) row.atMean = atMean[i];
    if (!duration.empty()) row.duration = duration[i], row.weight = weight[i];
    r.rows.push_back(row);
  }
  r.output = outputName();
  // A resolution problem is thrown like a bad number, so `readRequest` shows it and nothing runs.
  if (chbSpt->isChecked()) {
    if (std::string p = grbSpt->resolutionProblem(); !p.empty()) throw std::runtime_error(p);
    r.surface = grbSpt->request(outputVector(r));
  }
  r.caption = s(windowTitle());
  return r;
}

// Turns a failed request into a validation message and false; callers then stop without running.
bool TfrmHltMsrBrd::readRequest(bool acceptance, BurdenRequest& r) const {
  // A cell or edit that is not a number is the user's to mend: a plain message naming it.
  try {
    r = request(acceptance);
    return true;
  } catch (const std::runtime_error& e) {
    ui::validation(e.what());
    return false;
  }
}

// The rule that the command in `btnYesClick` uses for "Aceptar": the inputs are complete and an
// output name is set.
void TfrmHltMsrBrd::yesRule() {
  const bool ok = complete();
  grbOut->setEnabled(ok);
  btnYes->setEnabled(ok && !edtOutVlx->text().isEmpty());
}

void TfrmHltMsrBrd::btnYesAll() { evaluate(false); }

void TfrmHltMsrBrd::Button1Click() { evaluate(true); }

// Runs after every change with `again` false, and from "Calcular" with it true. "Aceptar" is
// switched off before the run, so an evaluation that is refused or fails leaves it off; it is
// switched back on only once the computed numbers are in the grid.
void TfrmHltMsrBrd::evaluate(bool again) {
  const bool acceptBefore = btnYes->isEnabled();
  const bool whyBefore = !lblWhy->isHidden();
  const QString whyTextBefore = lblWhy->text();
  lblWhy->hide();
  const bool ok = complete();
  grbOut->setEnabled(ok);
  if (!ok || edtOutVlx->text().isEmpty()) {
    btnYes->setEnabled(false);
    return;
  }
  btnYes->setEnabled(false);
  ui::guard(this, [&] {
    const std::string name = outputName();
    edtOutVlx->setText(q(name));
    // When the typed name no longer matches the chosen path, the output goes to the working folder
    // under the typed name.
    if (lastComponent(outPath_) != name) outPath_ = engine().GetWorkingFolder() + name;
    edtOutTbl->setText(q(name));
    holdScratch();
    BurdenRequest r;
    if (!readRequest(false, r)) return;
    if (std::string p = burdenRequestProblem(r); !p.empty()) {
      ui::validation(p);
      return;
    }
    BurdenEvaluation e;
    try {
      ui::runCommand(this, Button1, [&] { e = evaluateBurden(r); });
    } catch (const base::FolderWaitGivenUp& given) {
      if (again) {
        // Nothing changed since the evaluation before: the form as it was before the click.
        btnYes->setEnabled(acceptBefore);
        lblWhy->setText(whyTextBefore);
        lblWhy->setVisible(whyBefore);
      } else {
        // The grid's numbers are those of the inputs before: no acceptance on them.
        // The folder starts a line: a line broken inside its name reads badly.
        lblWhy->setText(q("No se calculó: se dejó de esperar a que otro programa termine en la carpeta de trabajo\n" +
                          given.folder() + ". «Calcular» lo intenta de nuevo."));
        lblWhy->show();
      }
      throw;  // the rest of the handler does not run; the guard says nothing
    }
    // Writing these into the grid lets acceptance read the standard and at-mean values through
    // `grid_.numbers`.
    if (!e.standard.empty()) grid_.setNumbers(GridRole::Standard, e.standard);
    if (!e.atMean.empty()) grid_.setNumbers(GridRole::AtMean, e.atMean);
    showGrid();
    btnYes->setEnabled(true);
  });
}

// Runs the accepting computation. The command restores "Aceptar" through `yesRule` and clears the
// shown table only once the run starts.
void TfrmHltMsrBrd::btnYesClick() {
  ui::guard(this, [&] {
    ui::Command command(this, btnYes, [this] { yesRule(); });
    // The table shown (an input's, or the result of the run before) goes as the run begins: a run
    // that never starts leaves it.
    command.atStart([this] {
      DBG->hide();
      DBN->hide();
      DBG->clearTable();
    });
    holdScratch();
    BurdenRequest r;
    if (!readRequest(true, r)) return;
    if (std::string p = burdenRequestProblem(r); !p.empty()) {
      ui::validation(p);
      return;
    }
    // The output database and its table both take the output name.
    const OutputCollection out{workingFolder_, r.output, r.output, outputVector(r), commonLink(r)};
    if (!confirmOutputCollection(out)) return;
    BurdenResult res;
    // Filled inside the run, while the folder is still held, and shown after it.
    std::optional<db::Database> made;
    command.run([&] {
      res = acceptBurden(r);
      // The grid's copy of the output table, read while the run holds the folder.
      made.emplace(db::tableImage(out.databasePath(), out.table));
    });
    // The per-person AVD and AVP values join the grid as new columns.
    if (!res.yldPerPerson.empty()) grid_.appendColumn("AVD", res.yldPerPerson);
    if (!res.yllPerPerson.empty()) grid_.appendColumn("AVP", res.yllPerPerson);
    showGrid();
    showTable(std::move(*made), out.table);
    // Polygons of the vector with no population, or a population of 0, get no value, and their
    // count is reported.
    if (res.polygonsWithoutValue > 0)
      ui::message(std::to_string(res.polygonsWithoutValue) + " polígono(s) del vector quedan sin valor de " +
                  res.field + ": no tienen población o es 0.");
  });
}

}  // namespace health
