/*
 * A form that sets up a monthly time series from a raster group and, optionally, a raster frame
 * taken from a reference raster or vector. Picking a group reads the group file, shows its first
 * member and passes the group with the start and end month and year from the spin boxes to RgfTsf.
 * The study-zone panel fills frame_, source_ and refSystemFile_ from the picked file, and its
 * check boxes show, hide, enable or disable the extent and projection controls. Every button slot
 * runs inside ui::guard, and closing the form brings the caller back.
 */
#include "hydrocycle_refet/CclClmRst.hpp"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "gisattr/gisattr.hpp"
#include "hydrocycle_refet/series.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "hydrocycle_refet/form_parts.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui.hpp"

namespace refet {
namespace {

using gis::engine;
using ui::q;
using ui::s;

// Spin box limited to [lo, hi] that starts at `value`; the caller passes a value inside the range.
QSpinBox* spin(int lo, int hi, int value, QWidget* parent) {
  auto* sp = new QSpinBox(parent);
  sp->setRange(lo, hi);
  sp->setValue(value);
  return sp;
}

}  // namespace

// The window has no Qt parent and deletes itself on close; `caller` is kept in a QPointer so
// closeEvent can bring it back only while it still exists.
TfrmCclClmRst::TfrmCclClmRst(QWidget* caller) : QWidget(nullptr), caller_(caller) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(QString::fromUtf8("Ajuste de serie temporal"));
  build();
  // A fixed size constraint makes the form exactly as large as its contents, including the
  // controls whose space is kept while they are hidden.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  adjustSize();
  ui::placeOnScreen(this, {0, 70});
}

void TfrmCclClmRst::build() {
  auto* main = new QVBoxLayout(this);
  auto* grbInp = new QGroupBox(QString::fromUtf8("Entrada"), this);
  auto* in = new QGridLayout(grbInp);
  in->addWidget(new QLabel(QString::fromUtf8("Grupo de imágenes :"), grbInp), 0, 0);
  edtInpRgf = new QLineEdit(grbInp);
  btnInpRgf = smallButton(".rgf", grbInp, nullptr, 44);
  in->addWidget(edtInpRgf, 0, 1, 1, 3);
  in->addWidget(btnInpRgf, 0, 4);
  in->addWidget(new QLabel(QString::fromUtf8("Mes :"), grbInp), 1, 1);
  in->addWidget(new QLabel(QString::fromUtf8("Año :"), grbInp), 1, 2);
  in->addWidget(new QLabel(QString::fromUtf8("Inicio :"), grbInp), 2, 0);
  // The defaults cover January 2000 to October 2010; the years allow 0 to 5000.
  speM1 = spin(1, 12, 1, grbInp);
  speY1 = spin(0, 5000, 2000, grbInp);
  in->addWidget(speM1, 2, 1);
  in->addWidget(speY1, 2, 2);
  in->addWidget(new QLabel(QString::fromUtf8("Final :"), grbInp), 3, 0);
  speM2 = spin(1, 12, 10, grbInp);
  speY2 = spin(0, 5000, 2010, grbInp);
  in->addWidget(speM2, 3, 1);
  in->addWidget(speY2, 3, 2);
  in->addWidget(new QLabel(QString::fromUtf8("Sistema de georeferencia : "), grbInp), 4, 0);
  edtInpRfS = new QLineEdit("latlong", grbInp);
  btnInpRfS = smallButton(".ref", grbInp, nullptr, 44);
  in->addWidget(edtInpRfS, 4, 1, 1, 3);
  in->addWidget(btnInpRfS, 4, 4);
  in->addWidget(new QLabel(QString::fromUtf8("Unidad :"), grbInp), 5, 0);
  cmbInpUnt = new QComboBox(grbInp);
  cmbInpUnt->addItem("mm/h");
  in->addWidget(cmbInpUnt, 5, 1);
  main->addWidget(grbInp);

  auto* grbOpt = new QGroupBox(QString::fromUtf8("Opciones"), this);
  auto* op = new QGridLayout(grbOpt);
  chbTsf = new QCheckBox(QString::fromUtf8("Crear .tsf"), grbOpt);
  op->addWidget(chbTsf, 0, 0, 1, 2);
  chbUnt = new QCheckBox(QString::fromUtf8("Convertir unidad a :"), grbOpt);
  edtOutUnt = new QComboBox(grbOpt);
  edtOutUnt->setEditable(true);
  edtOutUnt->addItem("mm");
  op->addWidget(chbUnt, 1, 0, 1, 2);
  op->addWidget(edtOutUnt, 1, 2);
  chbExt = new QCheckBox(QString::fromUtf8("Adecuar a zona de estudio"), grbOpt);
  edtExt = new QLineEdit(grbOpt);
  btnExt = smallButton("...", grbOpt, "*.rst,*.vct", 44);
  op->addWidget(chbExt, 2, 0, 1, 2);
  op->addWidget(edtExt, 2, 2, 1, 2);
  op->addWidget(btnExt, 2, 4);
  chbOutRfS = new QCheckBox(QString::fromUtf8("Cambiar proyección"), grbOpt);
  edtOutRfS = new QLineEdit(grbOpt);
  btnOutRfS = smallButton(".ref", grbOpt, nullptr, 44);
  op->addWidget(chbOutRfS, 3, 0, 1, 2);
  op->addWidget(edtOutRfS, 3, 2, 1, 2);
  op->addWidget(btnOutRfS, 3, 4);
  // These four controls start hidden, and their space is kept so the grid does not shift when the
  // check boxes show them.
  ui::keepSpaceWhenHidden({edtExt, btnExt, edtOutRfS, btnOutRfS});
  edtExt->setVisible(false);
  btnExt->setVisible(false);
  edtOutRfS->setText("latlong");
  edtOutRfS->setVisible(false);
  btnOutRfS->setVisible(false);

  op->addWidget(new QLabel(QString::fromUtf8("Resolución :"), grbOpt), 4, 0);
  cmbOutRsl = new QComboBox(grbOpt);
  cmbOutRsl->setEditable(true);
  cmbOutRsl->addItems({"10", "50", "100", "500", "1000", "5000"});
  op->addWidget(cmbOutRsl, 4, 1);
  lblOutUnt = new QLabel("...", grbOpt);
  op->addWidget(lblOutUnt, 4, 2);
  op->addWidget(new QLabel(QString::fromUtf8("Mínimo"), grbOpt), 5, 1);
  op->addWidget(new QLabel(QString::fromUtf8("Máximo"), grbOpt), 5, 2);
  op->addWidget(new QLabel("X :", grbOpt), 6, 0);
  op->addWidget(new QLabel("Y :", grbOpt), 7, 0);
  edtOutXmn = new QLineEdit("-180", grbOpt);
  edtOutXmx = new QLineEdit("180", grbOpt);
  edtOutYmn = new QLineEdit("-50", grbOpt);
  edtOutYmx = new QLineEdit("50", grbOpt);
  op->addWidget(edtOutXmn, 6, 1);
  op->addWidget(edtOutXmx, 6, 2);
  op->addWidget(edtOutYmn, 7, 1);
  op->addWidget(edtOutYmx, 7, 2);
  // The bounds stay read-only until "Adecuar a zona de estudio" is checked; until then they only
  // show the frame of the last source.
  for (QLineEdit* e : {edtOutXmn, edtOutXmx, edtOutYmn, edtOutYmx}) e->setEnabled(false);
  speOutCls = spin(1, 100000, 1, grbOpt);
  speOutRws = spin(1, 100000, 1, grbOpt);
  op->addWidget(new QLabel("Col.", grbOpt), 6, 3);
  op->addWidget(speOutCls, 6, 4);
  op->addWidget(new QLabel("Lin.", grbOpt), 7, 3);
  op->addWidget(speOutRws, 7, 4);
  main->addWidget(grbOpt);

  auto* grbRsl = new QGroupBox(QString::fromUtf8("Resultado"), this);
  auto* rs = new QGridLayout(grbRsl);
  edtOutTsf = new QLineEdit(grbRsl);
  btnOutTsf = smallButton(".tsf", grbRsl, nullptr, 44);
  rs->addWidget(edtOutTsf, 0, 0);
  rs->addWidget(btnOutTsf, 0, 1);
  chbTmp = new QCheckBox(QString::fromUtf8("Borrar resultados intermedios"), grbRsl);
  rs->addWidget(chbTmp, 1, 0, 1, 2);
  main->addWidget(grbRsl);

  auto* buttons = new QHBoxLayout();
  btnYes = new QPushButton(QString::fromUtf8("Aceptar"), this);
  btnEnd = new QPushButton(QString::fromUtf8("Cerrar"), this);
  btnHlp = new QPushButton(QString::fromUtf8("Ayuda"), this);
  // Nothing for "Aceptar" to do yet: the .tsf is written when the group is picked.
  btnYes->setEnabled(false);
  btnHlp->setEnabled(false);
  for (QPushButton* b : {btnYes, btnEnd, btnHlp}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  main->addLayout(buttons);

  // Wraps a member slot so any failure inside it is handled by ui::guard for this window instead
  // of escaping the Qt signal.
  auto guarded = [this](void (TfrmCclClmRst::*slot)()) {
    return [this, slot] { ui::guard(this, [&] { (this->*slot)(); }); };
  };
  connect(btnInpRgf, &QPushButton::clicked, this, guarded(&TfrmCclClmRst::btnInpRgfClick));
  // The ".tsf" button runs the same slot as the group button.
  connect(btnOutTsf, &QPushButton::clicked, this, guarded(&TfrmCclClmRst::btnInpRgfClick));
  connect(chbExt, &QCheckBox::clicked, this, guarded(&TfrmCclClmRst::chbExtClick));
  connect(btnExt, &QPushButton::clicked, this, guarded(&TfrmCclClmRst::btnExtClick));
  edtExt->installEventFilter(this);
  connect(btnEnd, &QPushButton::clicked, this, &QWidget::close);
}

// Both group buttons come here, so the chosen group's ".tsf" is written as soon as it is picked,
// with the months and years the spin boxes show at that moment.
void TfrmCclClmRst::btnInpRgfClick() {
  std::string chosen = engine().PickFile(60, "*.rgf");
  // A cancelled chooser changes nothing.
  if (chosen.empty()) return;
  std::string folder, bare, ext;
  gisattr::PthFNmExt(chosen, folder, bare, ext);
  // The group file is rebuilt with the ".rgf" extension from the parts of the chosen name,
  // whatever extension the chooser returned.
  const std::string rgf = folder + bare + ".rgf";
  const std::vector<std::string> lines = base::readTextLines(rgf);
  if (lines.size() < 2) {
    ui::validation("El grupo '" + rgf + "' no nombra ninguna imagen.");
    return;
  }
  edtInpRgf->setText(q(bare));
  std::string first = lines[1], rFolder, rBare, rExt = ".rst";
  while (!first.empty() && (first.back() == ' ' || first.back() == '\t')) first.pop_back();
  gisattr::PthFNmExt(first, rFolder, rBare, rExt);
  ui::message(first);
  RgfTsf(rgf, speM1->value(), speY1->value(), speM2->value(), speY2->value());
}

// A study zone fixes the output frame and its reference system, so checking it clears and locks
// "Cambiar proyección" and unlocks the bounds. Unchecking hides the zone controls again and gives
// the projection check and its controls back, hidden until a source shows them.
void TfrmCclClmRst::chbExtClick() {
  if (chbExt->isChecked()) {
    chbOutRfS->setChecked(false);
    chbOutRfS->setEnabled(false);
    edtExt->setVisible(true);
    btnExt->setVisible(true);
    for (QLineEdit* e : {edtOutXmn, edtOutXmx, edtOutYmn, edtOutYmx}) e->setEnabled(true);
  } else {
    edtExt->setVisible(false);
    btnExt->setVisible(false);
    for (QLineEdit* e : {edtOutXmn, edtOutXmx, edtOutYmn, edtOutYmx}) e->setEnabled(false);
    chbOutRfS->setChecked(false);
    chbOutRfS->setEnabled(true);
    edtOutRfS->setEnabled(true);
    btnOutRfS->setEnabled(true);
    edtOutRfS->setVisible(false);
    btnOutRfS->setVisible(false);
  }
}

// The named system is shown first as it stands; "plane" keeps that text and leaves refSystemFile_
// empty. Any other name is split with ".ref" preset as its extension. When that succeeds, the file
// the call leaves is kept as refSystemFile_ and only its bare name is shown; when it fails,
// refSystemFile_ stays empty.
void TfrmCclClmRst::takeRefSystem(const std::string& name) {
  edtOutRfS->setText(q(name));
  refSystemFile_.clear();
  if (name == "plane") return;
  std::string file = name, folder, bare, ext = ".ref";
  if (gisattr::PthFNmExt(file, folder, bare, ext)) {
    refSystemFile_ = file;
    edtOutRfS->setText(q(bare));
  }
}

void TfrmCclClmRst::btnExtClick() {
  std::string chosen = engine().PickFile(0, "*.rst,*.vct");
  std::string folder, bare, ext;
  // A cancelled choice, or a name that cannot be split, only hides the output system edit; frame_,
  // source_ and the bounds keep their previous values.
  if (chosen.empty() || !gisattr::PthFNmExt(chosen, folder, bare, ext)) {
    edtOutRfS->setVisible(false);
    return;
  }
  edtExt->setText(q(bare));
  // The button caption becomes the source's extension in lower case, so it shows whether a raster
  // or a vector was taken.
  btnExt->setText(q(ext).toLower());
  edtOutRfS->setVisible(true);
  const bool raster = q(ext).toLower() == ".rst";
  if (!raster) {
    const std::string vct = folder + bare + ".vct";
    // For a vector, documentation field 6 gives the reference system and field 7 is passed to the
    // frame as its units. The frame is built from the vector's bounds and the system text just
    // shown.
    takeRefSystem(engine().ReadVectorDocField(vct, 6));
    engine().DisplayFile(vct, "Qual", 1, 1, 0, 0, 0, -1, vct);
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    engine().GetVectorBounds(vct, minX, maxX, minY, maxY);
    frame_ = gis::GridFrame::fromExtent(minX, maxX, minY, maxY, s(edtOutRfS->text()),
                                        engine().ReadVectorDocField(vct, 7));
  } else {
    const std::string rst = folder + bare + ".rst";
    takeRefSystem(engine().ReadRasterDocField(rst, 6));
    engine().DisplayFile(rst, "Quant", 0, 1, 0, 0, 0, -1, rst);
    // A raster's frame, cell size included, comes straight from its documentation file.
    frame_ = gis::GridFrame::fromRasterDoc(rst);
  }
  // source_ holds folder plus bare name with no extension.
  source_ = folder + bare;
  lblOutUnt->setText(q(frame_.refUnits));
  edtOutXmn->setText(q(base::formatGeneral(frame_.minX)));
  edtOutXmx->setText(q(base::formatGeneral(frame_.maxX)));
  edtOutYmn->setText(q(base::formatGeneral(frame_.minY)));
  edtOutYmx->setText(q(base::formatGeneral(frame_.maxY)));
  // The cell size goes into the editable resolution box as its text, not as one of its listed
  // items.
  cmbOutRsl->setEditText(q(base::formatGeneral(frame_.cellSize)));
  speOutCls->setValue(frame_.cols);
  speOutRws->setValue(frame_.rows);
  edtOutRfS->setEnabled(false);
  btnOutRfS->setEnabled(false);
  // Projection change is checked whenever the input system's text differs from the source's: an
  // input of "latlong" with a source in any other system checks it.
  chbOutRfS->setChecked(edtInpRfS->text() != edtOutRfS->text());
}

// A double-click on the zone edit opens the same chooser as its button; the event is consumed.
// Everything else goes to QWidget.
bool TfrmCclClmRst::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edtExt && event->type() == QEvent::MouseButtonDblClick) {
    ui::guard(this, [&] { btnExtClick(); });
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// The caller is brought back at the same (0, 70) offset the form was placed at.
void TfrmCclClmRst::closeEvent(QCloseEvent* event) {
  ui::bringBackCaller(caller_, QPoint(0, 70));
  QWidget::closeEvent(event);
}

}  // namespace refet
