/*
 * A Qt window that collects the layers and parameters for the CEQUeau model and runs one of two
 * commands from its accept button: "Preprocesar" makes a basin from an elevation and hydrometric
 * stations, optionally deepening rivers and lakes and moving stations onto them, and "Procesar"
 * lays a grid of squares over an existing basin and writes the model files. The "Generar" and
 * "Existente" radio buttons switch which groups show and the button's caption, and edtChange reads
 * that caption to decide whether the button is enabled. Spins and read-only edits recompute
 * derived values (deepening width, relocation radius, square side, grid extent) from the
 * elevation's cell side. Each run records the files it wrote in stationsMade_, elevationMade_ and
 * basinMade_, and requireOwnProducts checks those records before a later run reads the files back.
 * hydro() switches symbols, captions, window placement, temporary-file cleanup and the step after
 * preprocessing to the older build's behaviour.
 */
#include "cequeau/WtrCqu.hpp"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSizePolicy>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>

#include "cequeau/basin_grid.hpp"
#include "cequeau/deepening.hpp"
#include "cequeau/link_layers.hpp"
#include "cequeau/model_files.hpp"
#include "cequeau/preprocess.hpp"
#include "gisattr/gisattr.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/command.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui.hpp"

namespace cequeau {
namespace {

using ui::q;
using ui::s;
using gis::engine;

// A spin box with a range, a starting value, a step and a UTF-8 tooltip.
QSpinBox* spin(int lo, int hi, int value, const char* hint, int step = 1) {
  auto* sp = new QSpinBox;
  sp->setRange(lo, hi);
  sp->setValue(value);
  sp->setSingleStep(step);
  sp->setToolTip(QString::fromUtf8(hint));
  return sp;
}

// A spin changed with its arrows only: its text takes no typing.
QSpinBox* arrowsOnly(QSpinBox* sp) {
  // The spin's inner line edit becomes read-only; if no line edit child is found, the spin is
  // returned unchanged.
  if (auto* edit = sp->findChild<QLineEdit*>()) edit->setReadOnly(true);
  return sp;
}

QLineEdit* readOnly() {
  auto* e = new QLineEdit;
  e->setReadOnly(true);
  return e;
}

}  // namespace

QString TfrmWtrCqu::number(double v) { return q(base::formatGeneral(v)); }
// The form writes its read-only numbers itself, with "." always.
double TfrmWtrCqu::valueOf(const QLineEdit* e) {
  // Text that does not parse reads as 0, so an empty or malformed field yields 0 rather than an
  // error.
  return typedNumber(s(e->text()), e->isReadOnly() ? base::Convention::Point : base::Convention::Unsettled).value_or(0);
}

// The four groups are built top to bottom, followed by the buttons, the hiding of the later modes
// and the signal wiring; the window is top-level, stays on top and deletes itself when closed.
TfrmWtrCqu::TfrmWtrCqu(QWidget* parent, LinkBuild build) : QWidget(parent, Qt::Window), build_(build) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Modelink (Julio 2008)");
  setWindowFlag(Qt::WindowStaysOnTopHint);
  auto* main = new QVBoxLayout(this);

  auto* grbIn1 = new QGroupBox(QString::fromUtf8("Capas cartográficas requeridas"));
  auto* g1 = new QGridLayout(grbIn1);
  rdbCncPrp = new QRadioButton("Generar");
  rdbCncYes = new QRadioButton("Existente");
  rdbCncPrp->setChecked(true);
  // The starting basin name is shown until CquCreateCncFNm computes a planned one.
  edtCnc = new QLineEdit("Cnc0x0x0.vct");
  btnCnc = new QPushButton("...");
  edtAlt = new QLineEdit;
  btnAlt = new QPushButton("...");
  edtEHd = new QLineEdit;
  btnEHd = new QPushButton(".vct");
  btnEHdTbl = new QPushButton(".tbl");
  btnEHdTbl->setToolTip(QString::fromUtf8("Conversión de una tabla con coordenadas en un vector de puntos"));
  g1->addWidget(rdbCncPrp, 0, 0);
  g1->addWidget(rdbCncYes, 0, 1);
  g1->addWidget(new QLabel(QString::fromUtf8("Cuenca hidrográfica ")), 1, 0);
  g1->addWidget(edtCnc, 1, 1);
  g1->addWidget(btnCnc, 1, 2);
  g1->addWidget(new QLabel("Altitud"), 2, 0);
  g1->addWidget(edtAlt, 2, 1);
  g1->addWidget(btnAlt, 2, 2);
  g1->addWidget(new QLabel(QString::fromUtf8("Estaciones hidrométricas")), 3, 0);
  g1->addWidget(edtEHd, 3, 1);
  g1->addWidget(btnEHd, 3, 2);
  g1->addWidget(btnEHdTbl, 3, 3);
  main->addWidget(grbIn1);

  grbIn2 = new QGroupBox;
  auto* g2 = new QGridLayout(grbIn2);
  edtOcp = new QLineEdit;
  btnOcp = new QPushButton("...");
  edtEMt = new QLineEdit;
  btnEMt = new QPushButton(".vct");
  btnEMtTbl = new QPushButton(".tbl");
  btnEMtTbl->setToolTip(btnEHdTbl->toolTip());
  auto* lblOcp = new QLabel(QString::fromUtf8("Ocupación del suelo"));
  lblOcp->setToolTip(QString::fromUtf8("1-Lagos, 2-Bosques, 3-Ciénegas, 4-Otros"));
  g2->addWidget(lblOcp, 0, 0);
  g2->addWidget(edtOcp, 0, 1);
  g2->addWidget(btnOcp, 0, 2);
  g2->addWidget(new QLabel(QString::fromUtf8("Estaciones meteorológicas")), 1, 0);
  g2->addWidget(edtEMt, 1, 1);
  g2->addWidget(btnEMt, 1, 2);
  g2->addWidget(btnEMtTbl, 1, 3);
  main->addWidget(grbIn2);

  grbPrp = new QGroupBox("Preprocesamiento para generar cuenca");
  auto* gp = new QGridLayout(grbPrp);
  const char* relocHint = "Distancia de tolerancia para la ubicación de estación hidrométrica";
  chbHdrRst = new QCheckBox("Matricial");
  chbHdrVct = new QCheckBox("Vectorial");
  chbEHd = new QCheckBox("Reubicar estaciones hidrométricas sobre el río en un radio de");
  // All three checkboxes share the relocation tooltip.
  for (QCheckBox* c : {chbHdrRst, chbHdrVct, chbEHd}) c->setToolTip(QString::fromUtf8(relocHint));
  edtHdrRst = new QLineEdit;
  btnHdrRst = new QPushButton("...");
  gp->addWidget(new QLabel(QString::fromUtf8("Profundizar hidrografía :")), 0, 0);
  gp->addWidget(chbHdrRst, 0, 1);
  gp->addWidget(chbHdrVct, 0, 2);
  gp->addWidget(edtHdrRst, 1, 1, 1, 3);
  gp->addWidget(btnHdrRst, 1, 4);
  grbHdrVct = new QGroupBox;
  auto* gv = new QGridLayout(grbHdrVct);
  // Spin value v selects slot v-1 of rivers or of lakes, so the range 1 to 9 bounds that index.
  speHdrLne = arrowsOnly(spin(1, 9, 1, "Min = 1, Max = 9"));
  speHdrPlg = arrowsOnly(spin(1, 9, 1, "Min = 1, Max = 9"));
  edtHdrLne = new QLineEdit;
  edtHdrPlg = new QLineEdit;
  btnHdrLne = new QPushButton("...");
  btnHdrPlg = new QPushButton("...");
  gv->addWidget(new QLabel(QString::fromUtf8("Ríos")), 0, 0);
  gv->addWidget(speHdrLne, 0, 1);
  gv->addWidget(edtHdrLne, 0, 2);
  gv->addWidget(btnHdrLne, 0, 3);
  gv->addWidget(new QLabel("Lagos"), 1, 0);
  gv->addWidget(speHdrPlg, 1, 1);
  gv->addWidget(edtHdrPlg, 1, 2);
  gv->addWidget(btnHdrPlg, 1, 3);
  gp->addWidget(grbHdrVct, 2, 0, 1, 5);
  edtHdrRsl = readOnly();
  speHdr = newWidthFactorSpin();
  edtHdrWdt = readOnly();
  lblHdrWdtUnt = new QLabel("...");
  cmbHdrDpt = newDepthCombo();
  lblHdrDptUnt = new QLabel("...");
  lblHdrRsl1 = new QLabel("Lado de celda");
  lblHdrRsl2 = new QLabel("de la Altitud");
  lblHdrMlt = new QLabel("X");
  lblHdrIgl = new QLabel("=");
  lblHdrWdt = new QLabel("Anchura");
  lblHdrDpt = new QLabel("Profundidad");
  lblHdrDpt->setToolTip("Valor positivo (entero o real)");
  gp->addWidget(lblHdrRsl1, 3, 0);
  gp->addWidget(edtHdrRsl, 3, 1);
  gp->addWidget(lblHdrMlt, 3, 2);
  gp->addWidget(speHdr, 3, 3);
  gp->addWidget(lblHdrRsl2, 4, 0);
  auto* widthLabels = new QHBoxLayout;
  widthLabels->addWidget(lblHdrIgl);
  widthLabels->addWidget(lblHdrWdt);
  gp->addLayout(widthLabels, 4, 2);
  gp->addWidget(edtHdrWdt, 4, 3);
  gp->addWidget(lblHdrWdtUnt, 4, 4);
  gp->addWidget(lblHdrDpt, 5, 2);
  gp->addWidget(cmbHdrDpt, 5, 3);
  gp->addWidget(lblHdrDptUnt, 5, 4);
  gp->addWidget(chbEHd, 6, 0, 1, 5);
  edtEHdRsl = readOnly();
  speEHd = arrowsOnly(spin(1, 99, 1, "Entero entre 1 y 99"));
  edtEHdBfr = readOnly();
  lblEHdUnt = new QLabel("...");
  gp->addWidget(edtEHdRsl, 7, 1);
  lblEHdMlt = new QLabel("X");
  lblEHdIgl = new QLabel("=");
  gp->addWidget(lblEHdMlt, 7, 2);
  gp->addWidget(speEHd, 7, 3);
  gp->addWidget(lblEHdIgl, 8, 2);
  gp->addWidget(edtEHdBfr, 8, 3);
  gp->addWidget(lblEHdUnt, 8, 4);
  main->addWidget(grbPrp);

  grbCdr = new QGroupBox(QString::fromUtf8("Parámetros para CEQUeau"));
  auto* gc = new QGridLayout(grbCdr);
  rdbCdrEnt = new QRadioButton("enteros");
  rdbCdrDvd = new QRadioButton("divididos");
  rdbCdrDvd->setToolTip("Cada cuadro se divide en 4 parciales");
  rdbCdrEnt->setChecked(true);
  gc->addWidget(new QLabel("Cuadros"), 0, 0);
  gc->addWidget(rdbCdrEnt, 0, 1);
  gc->addWidget(rdbCdrDvd, 0, 2);
  edtAltRsl = readOnly();
  // Square side = elevation cell side × this factor (see speCdrFctChange), starting at 10.
  speCdrFct = spin(1, 99999, 10, "Entero entre 1 y 99999");
  edtCdrRsl = readOnly();
  lblCdrUnt = new QLabel("...");
  gc->addWidget(new QLabel("Lado de celda de la altitud"), 1, 0);
  gc->addWidget(edtAltRsl, 1, 1);
  gc->addWidget(new QLabel("X"), 1, 2);
  gc->addWidget(speCdrFct, 1, 3);
  gc->addWidget(new QLabel("= Lado del cuadro para CEQUeau"), 2, 0, 1, 2);
  gc->addWidget(edtCdrRsl, 2, 2);
  gc->addWidget(lblCdrUnt, 2, 3);
  // The minimum corner is typed; the maximum edits are read-only and computed as minimum + count ×
  // side.
  edtCdrXmn = new QLineEdit("0");
  edtCdrYmn = new QLineEdit("0");
  edtCdrXmx = readOnly();
  edtCdrYmx = readOnly();
  edtCdrXmx->setText("0");
  edtCdrYmx->setText("0");
  gc->addWidget(new QLabel("Min."), 3, 1);
  gc->addWidget(new QLabel("Max."), 3, 2);
  gc->addWidget(new QLabel("X :"), 4, 0);
  gc->addWidget(edtCdrXmn, 4, 1);
  gc->addWidget(edtCdrXmx, 4, 2);
  gc->addWidget(new QLabel("Y :"), 5, 0);
  gc->addWidget(edtCdrYmn, 5, 1);
  gc->addWidget(edtCdrYmx, 5, 2);
  // The counts hold what the grid origin writes, even beyond 99: a grid whose last column or row
  // passes 99 is refused with a message before processing rather than cut short here.
  speCdrCl1 = arrowsOnly(spin(1, 99, 10, "Entero entre 1 y 99"));
  speCdrRw1 = arrowsOnly(spin(1, 99, 10, "Entero entre 1 y 99"));
  speCdrNCl = arrowsOnly(spin(1, 9999, 1, "Entero entre 1 y 99"));
  speCdrNRw = arrowsOnly(spin(1, 9999, 1, "Entero entre 1 y 99"));
  gc->addWidget(new QLabel("Inicial"), 6, 1);
  gc->addWidget(new QLabel("Total"), 6, 2);
  gc->addWidget(new QLabel("Col.:"), 7, 0);
  gc->addWidget(speCdrCl1, 7, 1);
  gc->addWidget(speCdrNCl, 7, 2);
  gc->addWidget(new QLabel("Lin.:"), 8, 0);
  gc->addWidget(speCdrRw1, 8, 1);
  gc->addWidget(speCdrNRw, 8, 2);
  lblPrD = new QLabel("Carpeta principal : ");
  lblPrD->setToolTip(QString::fromUtf8("Identificador de estación principal"));
  edtPrD = new QLineEdit;
  // Main folder and subfolder names are limited to 8 characters.
  edtPrD->setMaxLength(8);
  edtPrD->setToolTip(QString::fromUtf8("Identificador de la cuenca o de estación"));
  auto* lblSbD = new QLabel("Subcarpeta :");
  lblSbD->setToolTip("Factor para calcular cuadro");
  edtSbD = new QLineEdit;
  edtSbD->setMaxLength(8);
  edtSbD->setToolTip(QString::fromUtf8("Identificador de parámetros seleccionados"));
  lblPrD->setWordWrap(true);
  gc->addWidget(lblPrD, 9, 0, 1, 2);
  gc->addWidget(edtPrD, 9, 2);
  gc->addWidget(lblSbD, 10, 0, 1, 2);
  gc->addWidget(edtSbD, 10, 2);
  main->addWidget(grbCdr);

  auto* buttons = new QHBoxLayout;
  btnYes = new QPushButton("Preprocesar");
  // Disabled until edtChange finds the inputs its mode needs.
  btnYes->setEnabled(false);
  btnEnd = new QPushButton("Cerrar");
  btnHlp = new QPushButton("Ayuda");
  buttons->addStretch();
  buttons->addWidget(btnYes);
  buttons->addWidget(btnEnd);
  buttons->addWidget(btnHlp);
  main->addLayout(buttons);

  // These controls keep their room while hidden, so showing them does not shift the layout;
  // adjustAsAltitude turns this off for its narrowed form.
  ui::keepSpaceWhenHidden({btnCnc, edtHdrRst, btnHdrRst, grbHdrVct});
  btnCnc->hide();
  edtHdrRst->hide();
  btnHdrRst->hide();
  grbHdrVct->hide();
  // The form starts in Generar: the Existente groups are hidden, and deepening and relocation stay
  // disabled until their boxes are checked.
  grbIn2->hide();
  grbCdr->hide();
  setDeepeningEnabled(false);
  setRelocationEnabled(false);

  // Wraps a member slot so that it runs inside ui::guard for this form; the member pointer is
  // captured by value in the returned lambda.
  auto guarded = [this](auto slot) { return [this, slot] { ui::guard(this, [&] { (this->*slot)(); }); }; };
  connect(btnAlt, &QPushButton::clicked, this, guarded(&TfrmWtrCqu::btnAltClick));
  connect(btnEHd, &QPushButton::clicked, this, guarded(&TfrmWtrCqu::btnEHdClick));
  connect(btnCnc, &QPushButton::clicked, this, guarded(&TfrmWtrCqu::btnCncClick));
  connect(btnOcp, &QPushButton::clicked, this, guarded(&TfrmWtrCqu::btnOcpClick));
  connect(btnEMt, &QPushButton::clicked, this, guarded(&TfrmWtrCqu::btnEMtClick));
  connect(btnHdrRst, &QPushButton::clicked, this, guarded(&TfrmWtrCqu::btnHdrRstClick));
  connect(btnHdrLne, &QPushButton::clicked, this, guarded(&TfrmWtrCqu::btnHdrLneClick));
  connect(btnHdrPlg, &QPushButton::clicked, this, guarded(&TfrmWtrCqu::btnHdrPlgClick));
  // The table button passes itself to its handler, so it is wrapped by hand rather than through
  // guarded.
  connect(btnEHdTbl, &QPushButton::clicked, this, [this] { ui::guard(this, [&] { btnEHdTblClick(btnEHdTbl); }); });
  connect(btnEMtTbl, &QPushButton::clicked, this, guarded(&TfrmWtrCqu::btnEMtTblClick));
  connect(rdbCncPrp, &QRadioButton::clicked, this, guarded(&TfrmWtrCqu::rdbCncPrpClick));
  connect(rdbCncYes, &QRadioButton::clicked, this, guarded(&TfrmWtrCqu::rdbCncYesClick));
  connect(chbHdrRst, &QCheckBox::clicked, this, guarded(&TfrmWtrCqu::chbHdrRstClick));
  connect(chbHdrVct, &QCheckBox::clicked, this, guarded(&TfrmWtrCqu::chbHdrVctClick));
  connect(chbEHd, &QCheckBox::clicked, this, guarded(&TfrmWtrCqu::chbEHdClick));
  connect(rdbCdrEnt, &QRadioButton::clicked, this, guarded(&TfrmWtrCqu::rdbCdrEntClick));
  connect(rdbCdrDvd, &QRadioButton::clicked, this, guarded(&TfrmWtrCqu::rdbCdrDvdClick));
  for (QLineEdit* e : {edtAlt, edtEHd, edtCnc, edtOcp, edtEMt, edtHdrRst, edtPrD, edtSbD})
    connect(e, &QLineEdit::textChanged, this, guarded(&TfrmWtrCqu::edtChange));
  connect(edtHdrLne, &QLineEdit::textChanged, this, [this] {
    ui::guard(this, [&] {
      // Clearing the river edit empties the current slot, which speHdrLneChange then treats as
      // free when the spin steps.
      if (edtHdrLne->text().isEmpty()) rivers[std::size_t(speHdrLne->value() - 1)].clear();
      edtChange();
    });
  });
  connect(edtHdrPlg, &QLineEdit::textChanged, this, [this] {
    ui::guard(this, [&] {
      if (edtHdrPlg->text().isEmpty()) lakes[std::size_t(speHdrPlg->value() - 1)].clear();
      edtChange();
    });
  });
  connect(speHdrLne, &QSpinBox::valueChanged, this, guarded(&TfrmWtrCqu::speHdrLneChange));
  connect(speHdrPlg, &QSpinBox::valueChanged, this, guarded(&TfrmWtrCqu::speHdrPlgChange));
  connect(speHdr, &QSpinBox::valueChanged, this, guarded(&TfrmWtrCqu::speHdrChange));
  connect(speEHd, &QSpinBox::valueChanged, this, guarded(&TfrmWtrCqu::speEHdChange));
  // The planned basin name includes the width and the radius, so changes to either rename it.
  for (QLineEdit* e : {edtHdrWdt, edtEHdBfr})
    connect(e, &QLineEdit::textChanged, this, guarded(&TfrmWtrCqu::CquCreateCncFNm));
  connect(cmbHdrDpt, &QComboBox::currentTextChanged, this, guarded(&TfrmWtrCqu::CquCreateCncFNm));
  connect(speCdrFct, &QSpinBox::valueChanged, this, guarded(&TfrmWtrCqu::speCdrFctChange));
  connect(speCdrFct, &QSpinBox::editingFinished, this, [this] {
    // Typing can bypass the step of 2 set for divided squares, so the typed factor is passed
    // through evenFactor again when editing ends.
    if (rdbCdrDvd->isChecked()) speCdrFct->setValue(int(evenFactor(speCdrFct->value())));
  });
  connect(edtCdrRsl, &QLineEdit::textChanged, this, guarded(&TfrmWtrCqu::edtCdrRslChange));
  // Changing either the first column or the column count recomputes the grid's east edge, and the
  // same holds for rows and the north edge.
  for (QSpinBox* sp : {speCdrCl1, speCdrNCl}) connect(sp, &QSpinBox::valueChanged, this, guarded(&TfrmWtrCqu::speCdrNClChange));
  for (QSpinBox* sp : {speCdrRw1, speCdrNRw}) connect(sp, &QSpinBox::valueChanged, this, guarded(&TfrmWtrCqu::speCdrNRwChange));
  connect(edtCdrXmn, &QLineEdit::textChanged, this, guarded(&TfrmWtrCqu::speCdrNClChange));
  connect(edtCdrYmn, &QLineEdit::textChanged, this, guarded(&TfrmWtrCqu::speCdrNRwChange));
  connect(btnYes, &QPushButton::clicked, this, guarded(&TfrmWtrCqu::btnYesClick));
  connect(btnEnd, &QPushButton::clicked, this, &QWidget::close);
  connect(btnHlp, &QPushButton::clicked, this, guarded(&TfrmWtrCqu::btnHlpClick));
  for (QLineEdit* e : {edtAlt, edtOcp, edtEMt, edtEHd, edtCnc, edtHdrRst, edtHdrLne, edtHdrPlg}) e->installEventFilter(this);
  // The input layers are only picked: each pick reads what the run needs then (the elevation's
  // cell side and units, the squares laid around the basin, the rivers and lakes kept slot by
  // slot), so a name typed over one would show a layer the run does not read. The basin's edit
  // takes typing only in "Generar", where it names the basin the run makes.
  for (QLineEdit* e : {edtAlt, edtOcp, edtEMt, edtEHd, edtHdrRst, edtHdrLne, edtHdrPlg}) e->setReadOnly(true);
  // The basin edit accepts typing only while Generar is checked.
  edtCnc->setReadOnly(!rdbCncPrp->isChecked());

  if (hydro()) {
    // The older build's pickers' buttons name the kind.
    btnAlt->setText(".rst");
    btnOcp->setText(".rst");
    btnCnc->setText(".vct");
  }

  adjustSize();
  // The older build places the window lower, at y = 78.
  ui::placeOnScreen(this, hydro() ? QPoint(0, 78) : QPoint(0, 0));
}

void TfrmWtrCqu::fitToContents() {
  // A top-level window grows with its contents but never shrinks by itself: after a switch of
  // mode it takes the size of what it now shows, and stays on the screen. Hidden controls tell no
  // layout of a change in the room they keep, so every size is asked anew.
  for (QWidget* w : findChildren<QWidget*>()) w->updateGeometry();
  for (QLayout* l : findChildren<QLayout*>()) l->invalidate();
  if (layout()) {
    layout()->invalidate();
    layout()->activate();
  }
  adjustSize();
  resize(sizeHint().expandedTo(minimumSizeHint()));
  // Placement is redone only when the window is visible; at construction the constructor places
  // it.
  if (isVisible()) ui::placeOnScreen(this, pos());
}

// setChecked does not emit clicked, so the mode's handler is called directly; hiding both radios
// then keeps the form in Existente.
void TfrmWtrCqu::adjustAsModel() {
  setWindowTitle("Modelink");
  rdbCncYes->setChecked(true);
  rdbCncYesClick();
  rdbCncPrp->hide();
  rdbCncYes->hide();
  fitToContents();
}

// As in adjustAsModel, Generar is fixed by calling its handler directly and hiding the choice.
void TfrmWtrCqu::adjustAsAltitude() {
  setWindowTitle("Ajuste de altitud y estaciones en red");
  rdbCncPrp->setChecked(true);
  rdbCncPrpClick();
  rdbCncPrp->hide();
  rdbCncYes->hide();
  // Narrowed to the preprocessing group: the hydrography controls take room only once chosen
  // (the form refits to them), so no empty band stands where they are hidden.
  for (QWidget* w : std::initializer_list<QWidget*>{edtHdrRst, btnHdrRst, grbHdrVct}) {
    QSizePolicy p = w->sizePolicy();
    p.setRetainSizeWhenHidden(false);
    w->setSizePolicy(p);
  }
  fitToContents();
}

void TfrmWtrCqu::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  // hydrocycle's build goes back to the form that opened it, whatever its caption reads: a form
  // closed without showing its opener would leave the program running without a window.
  if (hydro()) emit closed();
}

// The older build uses the C04 symbols and the other build the C08 ones; the flag picks the
// hydrometric or the meteorological symbol.
std::string TfrmWtrCqu::stationSymbol(bool hydrometric) const {
  if (hydro()) return hydrometric ? "Pnt_C04UniformBlue2" : "Pnt_C04UniformBlue4";
  return hydrometric ? "Pnt_C08UniformBlue2" : "Pnt_C08UniformBlue4";
}

void TfrmWtrCqu::setDeepeningEnabled(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{lblHdrRsl1, lblHdrRsl2, edtHdrRsl, lblHdrMlt, speHdr, lblHdrIgl,
                                                    edtHdrWdt, lblHdrWdt, lblHdrDpt, cmbHdrDpt, lblHdrWdtUnt,
                                                    lblHdrDptUnt})
    w->setEnabled(on);
}

void TfrmWtrCqu::setRelocationEnabled(bool on) {
  for (QWidget* w : std::initializer_list<QWidget*>{edtEHdRsl, lblEHdMlt, speEHd, lblEHdIgl, edtEHdBfr, lblEHdUnt})
    w->setEnabled(on);
}

// Returns unless checked. Generar makes the basin name editable, shows only the preprocessing
// group, and sets the caption that edtChange and btnYesClick read.
void TfrmWtrCqu::rdbCncPrpClick() {
  if (!rdbCncPrp->isChecked()) return;
  edtCnc->setReadOnly(false);
  btnCnc->hide();
  grbIn2->hide();
  grbCdr->hide();
  grbPrp->show();
  btnYes->setText("Preprocesar");
  CquCreateCncFNm();
  edtChange();
  fitToContents();
}

void TfrmWtrCqu::rdbCncYesClick() {
  if (!rdbCncYes->isChecked()) return;
  // The basin must be picked in this mode, so the edit is cleared and made read-only.
  edtCnc->clear();
  edtCnc->setReadOnly(true);
  btnCnc->show();
  grbPrp->hide();
  grbIn2->show();
  grbCdr->show();
  ModelFilesRequest r;
  lblPrD->setText(q(mainFolderCaption(r)));
  std::string W = engine().GetWorkingFolder();
  while (!W.empty() && (W.back() == '/' || W.back() == '\\')) W.pop_back();
  const auto slash = W.find_last_of("/\\");
  // Defaults to the last part of the working folder, cut to 8 characters; "/data/cuenca_norte/"
  // becomes "cuenca_n" once trailing separators are stripped.
  edtPrD->setText(q(slash == std::string::npos ? W : W.substr(slash + 1)).left(8));
  // The subfolder defaults to the current square factor.
  edtSbD->setText(QString::number(speCdrFct->value()));
  btnYes->setText("Procesar");
  edtChange();
  fitToContents();
}

void TfrmWtrCqu::chbHdrRstClick() {
  if (chbHdrRst->isChecked()) {
    // Raster and vector deepening exclude each other: checking one clears the other and hides its
    // controls.
    chbHdrVct->setChecked(false);
    grbHdrVct->hide();
    // Cleared so a new raster must be picked after each check.
    edtHdrRst->clear();
    edtHdrRst->show();
    btnHdrRst->show();
    setDeepeningEnabled(true);
  } else {
    edtHdrRst->hide();
    btnHdrRst->hide();
    setDeepeningEnabled(false);
  }
  CquCreateCncFNm();
  edtChange();
  fitToContents();
}

void TfrmWtrCqu::chbHdrVctClick() {
  if (chbHdrVct->isChecked()) {
    chbHdrRst->setChecked(false);
    edtHdrRst->hide();
    btnHdrRst->hide();
    grbHdrVct->show();
    // Clearing these edits fires their handlers, which empty the slots currently shown.
    edtHdrLne->clear();
    edtHdrPlg->clear();
    setDeepeningEnabled(true);
  } else {
    grbHdrVct->hide();
    setDeepeningEnabled(false);
  }
  CquCreateCncFNm();
  edtChange();
  fitToContents();
}

void TfrmWtrCqu::chbEHdClick() {
  setRelocationEnabled(chbEHd->isChecked());
  CquCreateCncFNm();
}

void TfrmWtrCqu::rdbCdrDvdClick() {
  // Divided squares take the factor from evenFactor and step it by 2; whole squares go back to a
  // step of 1.
  speCdrFct->setValue(int(evenFactor(speCdrFct->value())));
  speCdrFct->setSingleStep(2);
}

void TfrmWtrCqu::rdbCdrEntClick() { speCdrFct->setSingleStep(1); }

void TfrmWtrCqu::edtChange() {
  // Both modes need the elevation, the hydrometric stations and the basin edit to be non-empty.
  const bool base = !edtAlt->text().isEmpty() && !edtEHd->text().isEmpty() && !edtCnc->text().isEmpty();
  bool on;
  if (btnYes->text() != "Procesar") {
    if (chbHdrRst->isChecked())
      on = base && !edtHdrRst->text().isEmpty();
    else if (chbHdrVct->isChecked())
      on = base && (!edtHdrLne->text().isEmpty() || !edtHdrPlg->text().isEmpty());
    else
      on = base;
  } else {
    // Procesar also needs the land cover, the meteorological stations and a main folder name.
    on = base && !edtOcp->text().isEmpty() && !edtEMt->text().isEmpty() && !edtPrD->text().isEmpty();
  }
  btnYes->setEnabled(on);
}

void TfrmWtrCqu::speHdrLneChange() {
  const int v = speHdrLne->value();
  // A slot can be reached only once the slot below it is filled: stepping to v while slot v-1 is
  // empty moves back to v-1, which calls this handler again. With only slot 1 filled, 1→2 is
  // allowed and 2→3 returns to 2.
  if (v > 1 && rivers[std::size_t(v - 2)].empty()) {
    speHdrLne->setValue(v - 1);
    return;
  }
  const std::string& slot = rivers[std::size_t(v - 1)];
  // Only the file name of the slot's path is shown.
  edtHdrLne->setText(slot.empty() ? QString() : q(std::filesystem::path(slot).filename().string()));
}

void TfrmWtrCqu::speHdrPlgChange() {
  const int v = speHdrPlg->value();
  if (v > 1 && lakes[std::size_t(v - 2)].empty()) {
    speHdrPlg->setValue(v - 1);
    return;
  }
  const std::string& slot = lakes[std::size_t(v - 1)];
  edtHdrPlg->setText(slot.empty() ? QString() : q(std::filesystem::path(slot).filename().string()));
}

void TfrmWtrCqu::speHdrChange() {
  // Width = factor × cell side; a side of 30 and a factor of 3 give "90".
  if (!edtHdrRsl->text().isEmpty()) edtHdrWdt->setText(number(speHdr->value() * valueOf(edtHdrRsl)));
}

void TfrmWtrCqu::speEHdChange() {
  // The relocation radius is the spin's count times the cell side, computed the same way.
  if (!edtEHdRsl->text().isEmpty()) edtEHdBfr->setText(number(speEHd->value() * valueOf(edtEHdRsl)));
}

void TfrmWtrCqu::speCdrFctChange() {
  if (edtAltRsl->text().isEmpty()) return;
  // Square side = factor × cell side, e.g. 10 × 30 = 300; the subfolder follows the factor, and
  // the grid is laid again over a chosen basin while the grid group is shown.
  edtCdrRsl->setText(number(speCdrFct->value() * valueOf(edtAltRsl)));
  edtSbD->setText(QString::number(speCdrFct->value()));
  if (!edtCnc->text().isEmpty() && !grbCdr->isHidden()) CquConvertCncCdr(basin);
}

void TfrmWtrCqu::edtCdrRslChange() {
  // While settingGrid_ is set, the counts are being written elsewhere and this handler returns.
  if (edtCdrRsl->text().isEmpty() || settingGrid_) return;
  const double side = std::max(1.0, valueOf(edtCdrRsl));
  // Counts are the extent divided by the side, rounded up, with the side at least 1; X from 0 to
  // 1000 with side 300 gives ceil(3.33) = 4 columns.
  const int cols = int(std::ceil((valueOf(edtCdrXmx) - valueOf(edtCdrXmn)) / side));
  const int rows = int(std::ceil((valueOf(edtCdrYmx) - valueOf(edtCdrYmn)) / side));
  settingGrid_ = true;
  speCdrNCl->setValue(std::max(1, cols));
  speCdrNRw->setValue(std::max(1, rows));
  settingGrid_ = false;
  edtCdrXmx->setText(number(valueOf(edtCdrXmn) + speCdrNCl->value() * side));
  // The maximum edges then move out to whole squares: 0 + 4 × 300 = 1200.
  edtCdrYmx->setText(number(valueOf(edtCdrYmn) + speCdrNRw->value() * side));
}

void TfrmWtrCqu::speCdrNClChange() {
  // East edge = west + columns × side, computed only once both the side and the west edge are
  // filled.
  if (edtCdrRsl->text().isEmpty() || edtCdrXmn->text().isEmpty()) return;
  edtCdrXmx->setText(number(valueOf(edtCdrXmn) + speCdrNCl->value() * valueOf(edtCdrRsl)));
}

void TfrmWtrCqu::speCdrNRwChange() {
  if (edtCdrRsl->text().isEmpty() || edtCdrYmn->text().isEmpty()) return;
  edtCdrYmx->setText(number(valueOf(edtCdrYmn) + speCdrNRw->value() * valueOf(edtCdrRsl)));
}

void TfrmWtrCqu::CquCreateCncFNm() {
  // Runs only while the preprocessing group shows, i.e. in Generar.
  if (grbPrp->isHidden()) return;
  BasinNameInput in;
  in.deepen = chbHdrRst->isChecked() || chbHdrVct->isChecked();
  in.widthCells = QString::number(speHdr->value()).toStdString();
  in.width = s(edtHdrWdt->text());
  in.depth = s(cmbHdrDpt->currentText());
  in.relocate = chbEHd->isChecked();
  in.radiusCells = QString::number(speEHd->value()).toStdString();
  in.radius = s(edtEHdBfr->text());
  in.current = s(edtCnc->text());
  // When plannedBasinName returns no name, both the edit and basin stay as they were.
  if (const auto name = plannedBasinName(in)) {
    edtCnc->setText(q(*name));
    basin = basinPathOf(*name);
  }
}

void TfrmWtrCqu::CquConvertCncCdr(const std::string& basinPath) {
  // The squares' side comes from the elevation: a basin picked before it is placed once the
  // elevation's picker knows the side, and judged by that side then, not by the empty one now.
  if (edtAltRsl->text().isEmpty()) return;
  double x0, x1, y0, y1;
  // Bounds of the basin's vector in the order west, east, south, north.
  engine().GetVectorBounds(basinPath + ".vct", x0, x1, y0, y1);
  // gridOrigin returns nothing when the square side comes out below 1 unit, which is the case the
  // message reports.
  const auto g = gridOrigin({x0, x1, y0, y1}, valueOf(edtAltRsl), speCdrFct->value());
  if (!g) {
    ui::validation("El lado del cuadro (" + s(edtCdrRsl->text()) +
                   ") es menor que 1 unidad: la altitud parece estar en grados. Use una altitud en coordenadas "
                   "planas o un factor mayor.");
    return;
  }
  settingGrid_ = true;
  edtCdrXmn->setText(QString::number(g->west));
  edtCdrYmn->setText(QString::number(g->south));
  // Counts above a spin's maximum are clamped to it, while the maximum edges take the grid's own
  // east and north.
  speCdrNCl->setValue(int(std::min<long long>(g->columns, speCdrNCl->maximum())));
  speCdrNRw->setValue(int(std::min<long long>(g->rows, speCdrNRw->maximum())));
  settingGrid_ = false;
  edtCdrXmx->setText(number(g->east));
  edtCdrYmx->setText(number(g->north));
}

void TfrmWtrCqu::btnYesClick() {
  // However the command ends, the accept button follows the enabling rule of what the form now
  // shows (after "Preprocesar" the form is in Existente, whose inputs may still be missing).
  struct EnablingRule {
    TfrmWtrCqu* form;
    // The destructor also runs when a command throws, so the rule is applied on every way out.
    ~EnablingRule() { form->edtChange(); }
  } rule{this};
  if (btnYes->text() != "Preprocesar")
    CquProcesar();
  else
    CquPreprocesar();
  // hydrocycle's build leaves its temporary files (its stations copy among them) in place.
  if (!hydro()) gisattr::DeleteTmp(engine().GetWorkingFolder(), "~$~");
}

void TfrmWtrCqu::CquPreprocesar() {
  PreprocessRequest r;
  r.workingFolder = engine().GetWorkingFolder();
  r.elevation = elevation;
  r.stations = hydroStations;
  r.basinEdit = s(edtCnc->text());
  r.hydrography = chbHdrRst->isChecked() ? Hydrography::Raster : chbHdrVct->isChecked() ? Hydrography::Vector
                                                                                         : Hydrography::None;
  r.hydrographyRaster = hydrography;
  r.rivers.assign(rivers.begin(), rivers.end());
  r.lakes.assign(lakes.begin(), lakes.end());
  r.widthCells = QString::number(speHdr->value()).toStdString();
  r.width = s(edtHdrWdt->text());
  r.depth = s(cmbHdrDpt->currentText().trimmed());
  // Relocation needs both the checkbox and a radius text.
  r.relocate = chbEHd->isChecked() && !edtEHdBfr->text().isEmpty();
  r.radius = speEHd->value();
  r.olderBuild = hydro();
  r.wholeNumberIds = hydro();
  // The deepening values are validated only when a hydrography mode is chosen.
  if (r.hydrography != Hydrography::None)
    if (const std::string problem = deepeningProblem(r.widthCells, r.width, r.depth); !problem.empty()) {
      ui::validation(problem);
      return;
    }
  if (const std::string problem = preprocessLayersProblem(r); !problem.empty()) return ui::validation(problem);
  PreprocessResult res;
  {
    ui::Command command(this, btnYes, [this] { edtChange(); });
    command.run([&] {
      ui::progress("Cuenca de las estaciones hidrométricas", 0, 0);
      // Before preprocessing, only the stations record is checked.
      requireOwnProducts(true, false, false);
      // Stations that mark no cell of the elevation would give an empty basin and a grid laid
      // around nothing; one whose cell is lost, a basin without its catchment.
      requireStationsOnElevation(r.stations, r.elevation, hydro(), r.relocate);
      // A run that fails part way may have written some of this form's products again: those are
      // its own, and so are those still its own now; another program's stay refused.
      const base::MadeFiles::Remaking stations(stationsMade_), deepened(elevationMade_), basinFiles(basinMade_);
      try {
        res = preprocessBasin(r);
      } catch (...) {
        stationsMade_ = stations.afterFailure();
        elevationMade_ = deepened.afterFailure();
        basinMade_ = basinFiles.afterFailure();
        throw;
      }
      // What the later commands will read back, as this run leaves it.
      if (r.relocate) stationsMade_ = base::MadeFiles({res.stations + ".vct", res.stations + ".vdc"});
      // The elevation is recorded only when the run wrote a separate working elevation; otherwise
      // its record is emptied, so the picked elevation is never counted as this form's product.
      elevationMade_ = res.workingElevation != r.elevation
                           ? base::MadeFiles({res.workingElevation + ".rst", res.workingElevation + ".rdc"})
                           : base::MadeFiles();
      basinMade_ = base::MadeFiles({res.basin + ".rst", res.basin + ".rdc", res.basin + ".vct", res.basin + ".vdc"});
    });
  }
  workingElevation = res.workingElevation;
  // The stations the form shows stay its stations, unless the run moved them onto the rivers.
  if (r.relocate) hydroStations = res.stations;
  // The adjusted elevation is displayed only when deepening produced one that differs from the
  // picked elevation.
  if (r.hydrography != Hydrography::None && res.workingElevation != elevation)
    engine().DisplayFile(res.workingElevation + ".rst", "quant", 0, 1, 0, 0, 0, -1, elevation + ".rst");
  if (r.relocate) engine().AddLayer(res.stations + ".vct", stationSymbol(true), 1, 0, 255);
  engine().AddLayer(res.basin + ".vct", "PolyOutUniformBlue2", 1, 0, 255);
  if (const std::string m = unmovedMessage(res.unmoved); !m.empty()) ui::message(m);
  basin = res.basin;
  // hydrocycle's build stays in Generar: the adjusted elevation and stations are its result.
  if (hydro()) return;
  // setChecked does not emit clicked, so the handler is called directly; it clears the basin edit,
  // so the new name is set after it and the grid is then laid over the new basin.
  rdbCncYes->setChecked(true);
  rdbCncYesClick();
  edtCnc->setText(q(res.basinName + ".vct"));
  basin = res.basin;
  CquConvertCncCdr(basin);
}

void TfrmWtrCqu::CquProcesar() {
  GridValues v;
  v.west = s(edtCdrXmn->text());
  v.south = s(edtCdrYmn->text());
  v.cellSide = valueOf(edtAltRsl);
  v.factor = speCdrFct->value();
  v.firstColumn = speCdrCl1->value();
  v.firstRow = speCdrRw1->value();
  v.columns = speCdrNCl->value();
  v.rows = speCdrNRw->value();
  v.divided = rdbCdrDvd->isChecked();
  // The grid values are checked before anything else is read or written.
  if (const std::string problem = gridProblem(v); !problem.empty()) {
    ui::validation(problem);
    return;
  }
  FinalizeRequest fin;
  fin.files.workingFolder = engine().GetWorkingFolder();
  fin.files.basin = s(edtPrD->text());
  fin.files.subFolder = s(edtSbD->text());
  fin.files.wholeSquares = rdbCdrEnt->isChecked();
  fin.files.meteoStations = meteoStations;
  fin.elevation = elevation;
  // With no preprocessing in this form, the picked elevation serves as the working one.
  fin.workingElevation = workingElevation.empty() ? elevation : workingElevation;
  fin.landCover = landCover;
  fin.stations = hydroStations;
  if (const std::string problem = modelNamesProblem(fin.files); !problem.empty()) {
    ui::validation(problem);
    return;
  }
  if (const std::string problem = finalizeInputsProblem(fin, basin); !problem.empty()) {
    ui::validation(problem);
    return;
  }
  GridRequest g;
  g.workingFolder = fin.files.workingFolder;
  g.basin = basin;
  g.subFolder = fin.files.subFolder;
  g.west = valueOf(edtCdrXmn);
  g.south = valueOf(edtCdrYmn);
  const auto side = typedNumber(s(edtCdrRsl->text()), base::Convention::Point);
  // The side is read again with "." and refused when it does not parse or is not greater than 0;
  // the negated test also refuses NaN.
  if (!side || !(*side > 0)) {
    ui::validation("La resolución de los cuadros \"" + s(edtCdrRsl->text()) + "\" no es un número mayor que 0.");
    return;
  }
  // East = west + columns × side; west 500000 with 12 columns of 300 gives 503600.
  g.east = g.west + v.columns * *side;
  g.north = g.south + v.rows * *side;
  g.firstColumn = v.firstColumn;
  g.firstRow = v.firstRow;
  g.columns = int(v.columns);
  g.rows = int(v.rows);
  g.factor = v.factor;
  g.olderBuild = hydro();
  // Every raster sampled over the basin holds its cells on the squares, before the grid is built.
  if (const std::string problem = squaresCoverProblem(fin, g); !problem.empty()) {
    ui::validation(problem);
    return;
  }
  ui::Command command(this, btnYes, [this] { edtChange(); });
  GridResult grid;
  command.run([&] {
    ui::progress("Malla de cuadros para CEQUeau", 0, 0);
    requireOwnProducts(true, true, true);
    // Stations that would not come out of their cells as themselves are refused before the grid
    // is written and the question asked.
    requireStationsOnSquares(fin, g, hydro());
    grid = buildGrid(g);
  });
  this->grid = grid.grid;
  engine().AddLayer(grid.grid + ".vct", "PolyOutUniformRed2", 1, 0, 255);
  // Only Yes continues; No or Cancel leave the grid displayed and write no model files.
  if (ui::question(squaresQuestion(grid.squares), kSquaresCaption, ui::Buttons::YesNoCancel) != ui::Answer::Yes)
    return;
  PhyRequest& phy = fin.physiography;
  phy.workingFolder = g.workingFolder;
  phy.basinId = fin.files.basin;
  phy.subFolder = fin.files.subFolder;
  phy.grid = grid.grid;
  phy.basin = basin;
  phy.geometry = {g.west, g.south, *side, g.firstColumn, g.firstRow, g.factor, fin.files.wholeSquares};
  phy.east = g.east;
  phy.north = g.north;
  phy.columns = g.columns;
  phy.rows = g.rows;
  ModelWritten written;
  // The same command runs the second step; the checks are repeated because the folder was free
  // while the question was open.
  command.run([&] {
    ui::progress("Archivos para CEQUeau", 0, 0);
    // While the question was open the folder was free: another window or program may have
    // replaced or removed the grid's temporaries since, so this run makes its own again, and
    // may have made its own basin, elevation or stations of this form's names, which it refuses.
    requireOwnProducts(true, true, true);
    requireStationsOnSquares(fin, g, hydro());
    if (const std::string problem = squaresCoverProblem(fin, g); !problem.empty()) throw std::runtime_error(problem);
    // The grid is written again and its result discarded; the earlier result supplies the grid's
    // name.
    buildGrid(g);
    // The older build replaces the stations with a copy from wholeNumberStations before the files
    // are written.
    if (hydro()) fin.stations = wholeNumberStations(fin.files.workingFolder, fin.stations);
    written = finalizeModel(fin);
  });
  engine().DisplayFile(g.workingFolder + "CdrEnt.CdrEnt", "PolyOutUniformRed2", 1, 1, 1, 1, 0, -1, "CdrEnt.CdrEnt");
  engine().AddLayer(basin + ".vct", "PolyOutUniformBlue2", 1, 0, 255);
  engine().AddLayer(g.workingFolder + "CquFlj" + g.subFolder + ".vct", "LineWdeQualW4", 1, 0, 255);
  std::string closing = "Archivos para CEQUeau generados en la carpeta " + written.folder;
  if (!written.note.empty()) closing += "\n\n" + written.note;
  ui::message(closing);
}

// Each flag checks its record only when the record covers the path now in use, and then require
// receives the message telling how to repeat the step.
void TfrmWtrCqu::requireOwnProducts(bool ofStations, bool ofElevation, bool ofBasin) const {
  // The stations first: their remedy (a new pick) is also the remedy of the others.
  // cequeaulink's "Existente" shows "Procesar" only: the step is named with its mode.
  const std::string preprocess = hydro() ? "\"Preprocesar\"." : "\"Preprocesar\" en \"Generar\".";
  if (ofStations && stationsMade_.records(hydroStations + ".vct"))
    stationsMade_.require("Elija de nuevo las estaciones hidrométricas y ejecute de nuevo " + preprocess);
  const std::string again = "Ejecute de nuevo " + preprocess;
  if (ofElevation && elevationMade_.records(workingElevation + ".rst")) elevationMade_.require(again);
  if (ofBasin && basinMade_.records(basin + ".vct")) basinMade_.require(again);
}

// Opens the help file found under the program folder's Mods subfolder.
void TfrmWtrCqu::btnHlpClick() { ui::openHelp(engine().GetProgramFolder() + "Mods/cequeauhelp.hlp"); }

}  // namespace cequeau
