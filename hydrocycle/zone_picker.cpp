/*
 * Builds and drives the study-zone controls: a read-only zone edit with three pickers, and a group
 * box holding the grid's resolution, bounds, columns, rows and an optional reference raster.
 * Picking a raster or a group records it in zone_, then empties and disables the grid controls.
 * "vct-vlx" shows grid_ and makes the grid the zone; if no grid exists yet, it first takes one
 * from the collection documentation. Each user edit of the grid forgets the reference raster,
 * changes grid_ through its setter and refills every field with showGrid. updating_ stays raised
 * while the code itself fills the fields, so the change signals this causes return early in the
 * slots. Every slot runs inside ui::guard with the top-level window, which is handed what the
 * slots throw, such as a refused typed number.
 */
#include "hydrocycle/zone_picker.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <stdexcept>

#include "gisattr/gisattr.hpp"
#include "hydrocycle/HdrCcl_Utl.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui.hpp"

namespace hydrocycle {
namespace {

using gis::engine;

using ui::q;
using ui::s;

// A number typed by the user: "." or "," as decimal separator; one that reads two ways ("1,700")
// is refused naming both readings.
double typedNumber(const QString& text, const char* what) {
  // parseTyped yields an empty optional for text it cannot read. The refusal text then comes from
  // typedNumberRefusal, given the trimmed text and a fallback message that quotes the text as
  // typed.
  auto v = base::parseTyped(s(text.trimmed()));
  if (!v)
    throw std::runtime_error(
        typedNumberRefusal(what, s(text.trimmed()), std::string(what) + " '" + s(text) + "' no es un número."));
  return *v;
}

// The buttons are not auto-default, so pressing Enter in one of the form's edits does not click
// one of them.
QPushButton* button(const char* text, QWidget* parent, const char* hint = nullptr) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  if (hint) b->setToolTip(QString::fromUtf8(hint));
  b->setAutoDefault(false);
  return b;
}

// The file is taken by value, so whatever PthFNmExt does with its first argument stays local; only
// the bare name is returned.
std::string bareName(std::string file) {
  std::string folder, bare, ext;
  gisattr::PthFNmExt(file, folder, bare, ext);
  return bare;
}

}  // namespace

ZonePicker::ZonePicker(QWidget* parent) : QWidget(parent) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  auto* zoneRow = new QHBoxLayout();
  lblRgn = new QLabel(QString::fromUtf8("Zona de estudio:"), this);
  zoneRow->addWidget(lblRgn);
  edtRgn = new QLineEdit(this);
  edtRgn->setReadOnly(true);
  btnRgnRst = button(".rst", this, "Archivo raster");
  btnRgnRgf = button(".rgf", this, "Grupo de archivos raster");
  btnVctVlx = button("vct-vlx", this, "Archivo vectorial");
  zoneRow->addWidget(edtRgn);
  zoneRow->addWidget(btnRgnRst);
  zoneRow->addWidget(btnRgnRgf);
  zoneRow->addWidget(btnVctVlx);
  v->addLayout(zoneRow);

  grbSpt = new QGroupBox(QString::fromUtf8("Límites de la zona de estudio"), this);
  grbSpt->setEnabled(false);
  auto* sg = new QGridLayout(grbSpt);
  sg->addWidget(new QLabel(QString::fromUtf8("Resolución :"), grbSpt), 0, 0);
  cmbRsl = new QComboBox(grbSpt);
  cmbRsl->setEditable(true);
  cmbRsl->addItems({"10", "50", "100", "500", "1000", "5000"});
  // Index -1 leaves the editable list showing no resolution until a grid is shown.
  cmbRsl->setCurrentIndex(-1);
  sg->addWidget(cmbRsl, 0, 1);
  lblUnt = new QLabel("...", grbSpt);
  lblUnt->setVisible(false);
  sg->addWidget(lblUnt, 0, 2);
  sg->addWidget(new QLabel(QString::fromUtf8("Mínimo"), grbSpt), 1, 1);
  sg->addWidget(new QLabel(QString::fromUtf8("Máximo"), grbSpt), 1, 2);
  sg->addWidget(new QLabel("X :", grbSpt), 2, 0);
  sg->addWidget(new QLabel("Y :", grbSpt), 3, 0);
  edtXmn = new QLineEdit(grbSpt);
  edtYmn = new QLineEdit(grbSpt);
  edtXmx = new QLineEdit(grbSpt);
  edtYmx = new QLineEdit(grbSpt);
  // Only the minima, resolution, columns and rows are typed; the maxima are read-only and are only
  // ever written by showGrid from grid_.
  edtXmx->setReadOnly(true);
  edtYmx->setReadOnly(true);
  sg->addWidget(edtXmn, 2, 1);
  sg->addWidget(edtXmx, 2, 2);
  sg->addWidget(edtYmn, 3, 1);
  sg->addWidget(edtYmx, 3, 2);
  sg->addWidget(new QLabel("Col.", grbSpt), 2, 3);
  sg->addWidget(new QLabel("Lin.", grbSpt), 3, 3);
  speCls = new QSpinBox(grbSpt);
  speRws = new QSpinBox(grbSpt);
  for (QSpinBox* sp : {speCls, speRws}) {
    // Counts run from 0. clearGridControls empties the spin text, and speClsChange and
    // speRwsChange return on that empty text.
    sp->setRange(0, 100000000);
    sp->setValue(1);
    sp->findChild<QLineEdit*>()->setReadOnly(true);  // arrows only
  }
  sg->addWidget(speCls, 2, 4);
  sg->addWidget(speRws, 3, 4);
  chbRst = new QCheckBox(QString::fromUtf8("Imagen de referencia :"), grbSpt);
  edtRst = new QLineEdit(grbSpt);
  edtRst->setReadOnly(true);
  btnRst = button(".rst", grbSpt);
  edtRst->setVisible(false);
  btnRst->setVisible(false);
  sg->addWidget(chbRst, 4, 0, 1, 2);
  sg->addWidget(edtRst, 4, 2, 1, 2);
  sg->addWidget(btnRst, 4, 4);
  v->addWidget(grbSpt);

  // The filter turns a double click on the read-only zone edit into the raster picker (see
  // eventFilter).
  edtRgn->installEventFilter(this);
  // What a pick shows or hides keeps its place: nothing below moves.
  ui::keepSpaceWhenHidden({lblUnt, edtRst, btnRst});

  // guarded turns a member-slot pointer into a lambda that calls it inside ui::guard, so every
  // connection below is wrapped the same way.
  auto guarded = [this](void (ZonePicker::*slot)()) {
    return [this, slot] { ui::guard(window(), [&] { (this->*slot)(); }); };
  };
  connect(btnRgnRst, &QPushButton::clicked, this, guarded(&ZonePicker::btnRgnRstClick));
  connect(btnRgnRgf, &QPushButton::clicked, this, guarded(&ZonePicker::btnRgnRgfClick));
  connect(btnVctVlx, &QPushButton::clicked, this, guarded(&ZonePicker::btnVctVlxClick));
  connect(btnRst, &QPushButton::clicked, this, guarded(&ZonePicker::btnRstClick));
  // The resolution reacts both to choosing a list item and to finishing typing in the list's edit.
  connect(cmbRsl, &QComboBox::activated, this, guarded(&ZonePicker::cmbRslChange));
  connect(cmbRsl->lineEdit(), &QLineEdit::editingFinished, this, guarded(&ZonePicker::cmbRslChange));
  connect(edtXmn, &QLineEdit::editingFinished, this, guarded(&ZonePicker::edtXmnChange));
  connect(edtYmn, &QLineEdit::editingFinished, this, guarded(&ZonePicker::edtYmnChange));
  // valueChanged also fires when showGrid sets the values; the updating_ check in the slot stops
  // that from re-entering.
  connect(speCls, &QSpinBox::valueChanged, this, guarded(&ZonePicker::speClsChange));
  connect(speRws, &QSpinBox::valueChanged, this, guarded(&ZonePicker::speRwsChange));
  connect(chbRst, &QCheckBox::clicked, this, guarded(&ZonePicker::chbRstClick));
}

bool ZonePicker::eventFilter(QObject* watched, QEvent* event) {
  // The double click is consumed even when the raster button is disabled, so the edit gets no
  // other handling of it.
  if (watched == edtRgn && event->type() == QEvent::MouseButtonDblClick) {
    if (btnRgnRst->isEnabled()) ui::guard(window(), [&] { btnRgnRstClick(); });
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// The bold font marks which of the three pickers made the current zone.
void ZonePicker::setZoneButtonBold(QPushButton* bold) {
  for (QPushButton* b : {btnRgnRst, btnRgnRgf, btnVctVlx}) {
    QFont f = b->font();
    f.setBold(b == bold);
    b->setFont(f);
  }
}

void ZonePicker::clearGridControls() {
  updating_ = true;
  grbSpt->setEnabled(false);
  cmbRsl->clear();  // the list "10" to "5000" is gone until the form is opened again
  cmbRsl->setEditText({});
  for (QLineEdit* e : {edtXmn, edtXmx, edtYmn, edtYmx}) e->clear();
  // clear() empties the spin text rather than setting a value, which is what the spin slots test
  // for.
  speCls->clear();
  speRws->clear();
  resetReference();  // "vct-vlx" brings the grid back without the name of a reference raster
  updating_ = false;
}

void ZonePicker::showGrid() {
  updating_ = true;
  // Every field is rewritten from grid_, so a value the setters adjusted replaces what was typed.
  cmbRsl->setEditText(q(base::formatGeneral(grid_.cellSize)));
  edtXmn->setText(q(base::formatGeneral(grid_.minX)));
  edtXmx->setText(q(base::formatGeneral(grid_.maxX)));
  edtYmn->setText(q(base::formatGeneral(grid_.minY)));
  edtYmx->setText(q(base::formatGeneral(grid_.maxY)));
  speCls->setValue(grid_.cols);
  speRws->setValue(grid_.rows);
  lblUnt->setText(q(grid_.refUnits));
  lblUnt->setVisible(true);
  updating_ = false;
}

// Callers that change the grid by hand call this, since the grid then no longer comes from the
// reference raster.
void ZonePicker::resetReference() {
  chbRst->setChecked(false);
  edtRst->setVisible(false);
  edtRst->clear();
  btnRst->setVisible(false);
}

void ZonePicker::useGrid(const StudyGrid& grid) {
  grid_ = grid;
  // gridSet_ is raised before btnVctVlxClick so that it shows this grid instead of deriving one
  // from the documentation. Without a collection document it returns at once, and the grid is kept
  // but not chosen.
  gridSet_ = true;
  resetReference();
  btnVctVlxClick();
}

void ZonePicker::btnRgnRstClick() {
  std::string picked = engine().PickFile(1);
  // An empty pick leaves the zone and all controls unchanged.
  if (picked.empty()) return;
  std::string file = picked, folder, bare, ext;
  gisattr::PthFNmExt(file, folder, bare, ext);
  zone_ = {ZoneKind::Raster, folder, bare, picked};
  edtRgn->setEnabled(true);
  edtRgn->setText(q(bare));
  // Only the raster picker displays its file and emits zoneRasterShown; the group picker does
  // neither.
  engine().DisplayFile(picked, "Quant", 0);
  emit zoneRasterShown();
  setZoneButtonBold(btnRgnRst);
  // The grid controls are emptied and disabled, but grid_ and gridSet_ are kept, so a later
  // "vct-vlx" brings back the same grid.
  clearGridControls();
}

void ZonePicker::btnRgnRgfClick() {
  std::string picked = engine().PickFile(60);
  if (picked.empty()) return;
  std::string file = picked, folder, bare, ext;
  gisattr::PthFNmExt(file, folder, bare, ext);
  zone_ = {ZoneKind::Group, folder, bare, picked};
  edtRgn->setEnabled(true);
  edtRgn->setText(q(bare));
  setZoneButtonBold(btnRgnRgf);
  clearGridControls();
}

void ZonePicker::useDelimitedZone(const std::string& text, const std::string& file, bool group) {
  std::string f = file, folder, bare, ext;
  gisattr::PthFNmExt(f, folder, bare, ext);
  zone_ = {group ? ZoneKind::Group : ZoneKind::Raster, folder, bare, file};
  edtRgn->setEnabled(true);
  // Unlike the pickers, the edit shows the caller's text rather than the bare file name, and
  // nothing is displayed.
  edtRgn->setText(q(text));
  setZoneButtonBold(group ? btnRgnRgf : btnRgnRst);
  clearGridControls();
}

void ZonePicker::btnVctVlxClick() {
  if (collectionDoc_.empty()) return;
  // A zone raster or group picked before the collection left the grid unmade: the stations give
  // it now, as they do when the collection comes first (ExtentGrid reads the same documentation).
  if (!gridSet_) {
    grid_ = StudyGrid::fromVectorDoc(collectionDoc_);
    gridSet_ = true;
  }
  showGrid();
  grbSpt->setEnabled(true);
  edtRgn->clear();
  edtRgn->setEnabled(false);
  setZoneButtonBold(btnVctVlx);
  // The grid zone is named by the working folder and "~$~Rgn" with no full name: the raster that
  // makeGridZone writes there.
  zone_ = {ZoneKind::Grid, engine().GetWorkingFolder(), "~$~Rgn", {}};
}

void ZonePicker::applyReferenceRaster(const std::string& raster) {
  // The frame is built on a copy, so a throw from fromReferenceRaster leaves grid_ as it was.
  StudyGrid g = grid_;
  g.fromReferenceRaster(raster);
  if (!collectionDoc_.empty()) {
    std::string collectionRef = engine().ReadVectorDocField(collectionDoc_, 6);
    // The collection's reference system (documentation field 6) is compared without case; a
    // mismatch only warns and the raster is still applied.
    if (!base::equalsNoCase(collectionRef, g.refSystem))
      ui::message("Warning : Ref. system different from vector of population");
  }
  grid_ = g;
  gridSet_ = true;
  showGrid();
  chbRst->setChecked(true);
  edtRst->setText(q(bareName(raster)));
  edtRst->setVisible(true);
  btnRst->setVisible(true);
}

void ZonePicker::btnRstClick() {
  std::string picked = engine().PickFile(1, "*.rst");
  if (picked.empty()) return;
  applyReferenceRaster(picked);
}

void ZonePicker::cmbRslChange() {
  if (updating_ || cmbRsl->currentText().trimmed().isEmpty()) return;
  resetReference();
  // When typedNumber throws, grid_ keeps its old value and showGrid is not reached, so the field
  // keeps what was typed.
  grid_.setCellSize(typedNumber(cmbRsl->currentText(), "Resolución"));
  showGrid();
}

void ZonePicker::edtXmnChange() {
  if (updating_ || edtXmn->text().trimmed().isEmpty()) return;
  resetReference();
  grid_.setMinX(typedNumber(edtXmn->text(), "X"));
  showGrid();
}

void ZonePicker::edtYmnChange() {
  if (updating_ || edtYmn->text().trimmed().isEmpty()) return;
  resetReference();
  grid_.setMinY(typedNumber(edtYmn->text(), "Y"));
  showGrid();
}

void ZonePicker::speClsChange() {
  if (updating_ || speCls->text().isEmpty()) return;
  resetReference();
  grid_.setCols(speCls->value());
  showGrid();
}

void ZonePicker::speRwsChange() {
  if (updating_ || speRws->text().isEmpty()) return;
  resetReference();
  grid_.setRows(speRws->value());
  showGrid();
}

// Checking or unchecking only shows or hides the reference edit and button; the grid and the
// reference name are left as they are.
void ZonePicker::chbRstClick() {
  edtRst->setVisible(chbRst->isChecked());
  btnRst->setVisible(chbRst->isChecked());
}

}  // namespace hydrocycle
