/*
 * Edits the frame of the rate surface: the resolution, the minimum bounds and the counts of
 * columns and rows, or a whole frame read from a reference raster. Each edit goes through the
 * frame's setters first, then the widgets derived from it are rewritten with their signals
 * blocked, so one rewrite never sets off another handler. Any hand edit of the frame drops the
 * reference image, since the frame no longer matches that raster. request() copies the frame, with
 * the kind picked in the combo, into a SurfaceRequest for makeSurface.
 */
#include "health/surface_box.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <stdexcept>

#include "gisattr/gisattr.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui.hpp"

namespace health {

namespace {

using ui::q;
using ui::s;
// Numbers are written with base::formatGeneral, the same formatting makeSurface uses for the
// bounds it passes to Initial.
QString number(double v) { return q(base::formatGeneral(v)); }

// A typed number: "." or "," as decimal separator.
std::optional<double> typedNumber(const QString& text) { return base::parseTyped(s(text)); }

// The layout keeps the widget's space while it is hidden, so the grid does not shift when the
// reference image is shown or hidden.
void keepSpace(QWidget* w) {
  QSizePolicy keep = w->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  w->setSizePolicy(keep);
}

}  // namespace

SurfaceFrameBox::SurfaceFrameBox(QWidget* form, std::string workingFolder)
    : QGroupBox(QString::fromUtf8("Espacialización")), form_(form), workingFolder_(std::move(workingFolder)) {
  auto* g = new QGridLayout(this);
  cmbSpt = new QComboBox();
  cmbSpt->addItems({"Matricial", QString::fromUtf8("Tendencia cúbica"), QString::fromUtf8("Tendencia cuadrática"),
                    "Tendencia lineal"});
  cmbRsl = new QComboBox();
  cmbRsl->setEditable(true);
  cmbRsl->addItems({"10", "50", "100", "500", "1000", "5000"});
  edtXmn = new QLineEdit();
  edtYmn = new QLineEdit();
  edtXmx = new QLineEdit();
  edtYmx = new QLineEdit();
  edtXmx->setReadOnly(true);
  edtYmx->setReadOnly(true);
  speCls = new QSpinBox();
  speRws = new QSpinBox();
  for (QSpinBox* sp : {speCls, speRws}) {
    // The wide range lets a value below 1 reach countChanged, which passes it to the frame and
    // then puts the spin box back to 1.
    sp->setRange(-1000000000, 1000000000);
    // Changed by the arrows, not typed in.
    if (auto* edit = sp->findChild<QLineEdit*>()) edit->setReadOnly(true);
  }
  lblUnt = new QLabel();
  // Never shown; it holds the frame's units, which request() reads back as refUnits.
  lblUnt->hide();
  chbRst = new QCheckBox("Imagen de referencia :");
  edtRst = new QLineEdit();
  // The reference raster's frame is read when it is picked: its name is shown, not typed.
  edtRst->setReadOnly(true);
  btnRst = new QPushButton(".rst");
  btnRst->setFixedWidth(40);
  edtRst->hide();
  btnRst->hide();
  rdbSptRfr = new QRadioButton("Dimensiones");
  rdbSptCut = new QRadioButton(QString::fromUtf8("Extracción"));
  rdbSptRfr->setChecked(true);
  g->setVerticalSpacing(3);
  g->addWidget(cmbSpt, 0, 0, 1, 3);
  g->addWidget(new QLabel(QString::fromUtf8("Resolución :")), 1, 0);
  g->addWidget(cmbRsl, 1, 1, 1, 2);
  g->addWidget(new QLabel("Min."), 2, 1);
  g->addWidget(new QLabel("Max."), 2, 2);
  g->addWidget(new QLabel("X :"), 3, 0);
  g->addWidget(edtXmn, 3, 1);
  g->addWidget(edtXmx, 3, 2);
  g->addWidget(new QLabel("Y :"), 4, 0);
  g->addWidget(edtYmn, 4, 1);
  g->addWidget(edtYmx, 4, 2);
  auto* counts = new QHBoxLayout();
  counts->addWidget(new QLabel("Col."));
  counts->addWidget(speCls, 1);
  counts->addWidget(new QLabel("Lin."));
  counts->addWidget(speRws, 1);
  g->addLayout(counts, 5, 0, 1, 3);
  g->addWidget(chbRst, 6, 0);
  g->addWidget(edtRst, 6, 1);
  g->addWidget(btnRst, 6, 2, Qt::AlignLeft);
  g->addWidget(rdbSptRfr, 7, 0, 1, 2);
  g->addWidget(rdbSptCut, 7, 2);
  // The bounds share the width evenly.
  g->setColumnStretch(1, 1);
  g->setColumnStretch(2, 1);
  edtXmn->setMinimumWidth(70);
  edtYmn->setMinimumWidth(70);
  // The reference image's name and button keep their place while hidden.
  keepSpace(edtRst);
  keepSpace(btnRst);
  // The box starts hidden until setChecked(true) fills it from the frame and shows it.
  hide();

  connect(chbRst, &QCheckBox::clicked, this, &SurfaceFrameBox::chbRstClick);
  connect(btnRst, &QPushButton::clicked, this, &SurfaceFrameBox::btnRstClick);
  connect(cmbRsl, &QComboBox::currentTextChanged, this, &SurfaceFrameBox::cmbRslChange);
  connect(cmbRsl->lineEdit(), &QLineEdit::editingFinished, this, &SurfaceFrameBox::cmbRslExit);
  connect(speCls, &QSpinBox::valueChanged, this, &SurfaceFrameBox::speClsChange);
  connect(speRws, &QSpinBox::valueChanged, this, &SurfaceFrameBox::speRwsChange);
  connect(edtXmn, &QLineEdit::textEdited, this, &SurfaceFrameBox::edtXmnChange);
  connect(edtYmn, &QLineEdit::textEdited, this, &SurfaceFrameBox::edtYmnChange);
  // The filter lets a double-click on the read-only name open the file picker, as the button does.
  edtRst->installEventFilter(this);
}

bool SurfaceFrameBox::eventFilter(QObject* watched, QEvent* event) {
  // The event is still passed on, so the line edit handles it as usual.
  if (watched == edtRst && event->type() == QEvent::MouseButtonDblClick) btnRstClick();
  return QGroupBox::eventFilter(watched, event);
}

void SurfaceFrameBox::writeFrame() {
  // Without the blockers, setting these texts would run cmbRslChange, countChanged and
  // minimumChanged, which drop the reference image and rewrite the frame. The maxima need no
  // blocker because no handler is connected to them.
  const QSignalBlocker b1(cmbRsl), b2(speCls), b3(speRws), b4(edtXmn), b5(edtYmn);
  cmbRsl->setCurrentText(number(frame.cellSize));
  lblUnt->setText(q(frame.refUnits));
  edtXmn->setText(number(frame.minX));
  edtYmn->setText(number(frame.minY));
  edtXmx->setText(number(frame.maxX));
  edtYmx->setText(number(frame.maxY));
  speCls->setValue(frame.cols);
  speRws->setValue(frame.rows);
}

// When off, the frame becomes one cell of the current cell size at the origin: with a cell size of
// 100, one column and one row from 0 to 100 on both axes.
void SurfaceFrameBox::setChecked(bool on) {
  if (on) {
    writeFrame();
    show();
    return;
  }
  hide();
  edtRst->hide();
  btnRst->hide();
  frame.cols = frame.rows = 1;
  frame.minX = frame.minY = 0;
  frame.maxX = frame.maxY = frame.cellSize;
  const QSignalBlocker b1(cmbRsl), b2(speCls), b3(speRws), b4(edtXmn), b5(edtYmn);
  cmbRsl->setCurrentText("1");
  speCls->setValue(1);
  speRws->setValue(1);
  edtXmn->setText("0");
  edtYmn->setText("0");
  edtXmx->clear();
  edtYmx->clear();
  edtRst->clear();
}

void SurfaceFrameBox::chbRstClick() {
  edtRst->setVisible(chbRst->isChecked());
  btnRst->setVisible(chbRst->isChecked());
}

void SurfaceFrameBox::btnRstClick() {
  ui::guard(this, [&] {
    // The form is minimised while the picker is open and restored afterwards, even when nothing is
    // picked.
    if (form_) form_->showMinimized();
    const std::string answer = ui::pickFile(1, "*.rst", workingFolder_);
    if (form_) form_->showNormal();
    if (answer.empty()) return;
    std::string file = answer, folder, bare, ext = ".rst";
    gisattr::PthFNmExt(file, folder, bare, ext);
    // The raster's documentation replaces the whole frame. A reference system other than
    // vectorRef, compared without case, only brings a warning and the frame is kept.
    frame = gis::GridFrame::fromRasterDoc(file);
    if (!base::equalsNoCase(frame.refSystem, vectorRef))
      ui::message("Warning : Ref. system different from vector of population");
    writeFrame();
    chbRst->setChecked(true);
    edtRst->setText(q(referenceWithExtension ? bare + ".rst" : bare));
    edtRst->show();
    btnRst->show();
    // Emitted once the frame and its widgets are written.
    emit referenceChosen();
  });
}

void SurfaceFrameBox::dropReferenceImage() {
  chbRst->setChecked(false);
  edtRst->hide();
  edtRst->clear();
  btnRst->hide();
}

std::string SurfaceFrameBox::resolutionProblem() const {
  // An empty result means the text parses. Otherwise the text of base::typedProblem is used, or
  // "no es un número" when it gives none.
  if (typedNumber(cmbRsl->currentText())) return {};
  if (std::string p = base::typedProblem(s(cmbRsl->currentText()).c_str()); !p.empty())
    return "La resolución \"" + s(cmbRsl->currentText()) + "\" " + p;
  return "La resolución \"" + s(cmbRsl->currentText()) + "\" no es un número.";
}

void SurfaceFrameBox::cmbRslExit() {
  // Reported only when editing finishes; cmbRslChange ignores unparsable text at each keystroke.
  if (std::string p = resolutionProblem(); !p.empty()) ui::validation(p);
}

void SurfaceFrameBox::cmbRslChange() {
  // Text that does not parse leaves the frame as it was.
  const auto v = typedNumber(cmbRsl->currentText());
  if (!v) return;
  ui::guard(this, [&] {
    dropReferenceImage();
    frame.setCellSize(*v);
    const QSignalBlocker b2(speCls), b3(speRws);
    speCls->setValue(frame.cols);
    speRws->setValue(frame.rows);
    edtXmx->setText(number(frame.maxX));
    edtYmx->setText(number(frame.maxY));
  });
}

void SurfaceFrameBox::countChanged(bool columns) {
  QSpinBox* spin = columns ? speCls : speRws;
  dropReferenceImage();
  // The frame takes the spin box's value even when it is below 1; only the display is clamped
  // afterwards.
  if (columns)
    frame.setCols(spin->value());
  else
    frame.setRows(spin->value());
  if (spin->value() < 1) {
    const QSignalBlocker b(spin);
    spin->setValue(1);
  }
  (columns ? edtXmx : edtYmx)->setText(number(columns ? frame.maxX : frame.maxY));
}

void SurfaceFrameBox::minimumChanged(bool x) {
  QLineEdit* edit = x ? edtXmn : edtYmn;
  // An empty field is ignored, so clearing it before typing raises nothing.
  if (edit->text().isEmpty()) return;
  ui::guard(this, [&] {
    const auto v = typedNumber(edit->text());
    if (!v) {
      const std::string text = s(edit->text()), problem = base::typedProblem(text);
      throw std::runtime_error(std::string("El mínimo de ") + (x ? "X" : "Y") + " \"" + text + "\" " +
                               (problem.empty() ? "no es un número." : problem));
    }
    // The reference image is dropped only once the text parses, so a bad entry leaves the
    // reference image and the frame as they were.
    dropReferenceImage();
    if (x)
      frame.setMinX(*v);
    else
      frame.setMinY(*v);
    (x ? edtXmx : edtYmx)->setText(number(x ? frame.maxX : frame.maxY));
  });
}

void SurfaceFrameBox::speClsChange() { countChanged(true); }
void SurfaceFrameBox::speRwsChange() { countChanged(false); }
void SurfaceFrameBox::edtXmnChange() { minimumChanged(true); }
void SurfaceFrameBox::edtYmnChange() { minimumChanged(false); }

// The kind comes from the combo's text: "Matricial" and any other item surfaceKindOf does not name
// give Matrix. The units come from lblUnt, which writeFrame fills from frame.refUnits.
SurfaceRequest SurfaceFrameBox::request(const std::string& vector) const {
  SurfaceRequest sf;
  sf.kind = surfaceKindOf(s(cmbSpt->currentText()));
  sf.frame.cols = frame.cols;
  sf.frame.rows = frame.rows;
  sf.frame.minX = frame.minX, sf.frame.maxX = frame.maxX, sf.frame.minY = frame.minY, sf.frame.maxY = frame.maxY;
  sf.frame.refSystem = frame.refSystem;
  sf.frame.refUnits = s(lblUnt->text());
  sf.divisorVector = vector;
  return sf;
}

}  // namespace health
