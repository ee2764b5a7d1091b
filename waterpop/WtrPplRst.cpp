#include "waterpop/WtrPplRst.hpp"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <climits>
#include <stdexcept>

#include "gisattr/gisattr.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui.hpp"
#include "waterpop/evaluation.hpp"
#include "waterpop/form_rows.hpp"

namespace waterpop {

using ui::q;
using ui::s;

namespace {

std::string& refSystemOfVector() {
  static std::string text;
  return text;
}

QLabel* label(const char* text, QWidget* parent, int x, int y, int w = 60) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  l->setGeometry(x, y, w, 18);
  return l;
}

// A typed number, or an error naming the control.
double typed(const QString& text, const char* what) {
  const std::string t = s(text.trimmed());
  if (std::string p = typedNumberProblem(std::string("La ") + what, t); !p.empty()) throw std::runtime_error(p);
  const auto v = base::parseTyped(t);
  if (!v) throw std::runtime_error(std::string(what) + ": \"" + s(text) + "\" no es un número.");
  return *v;
}

}  // namespace

const std::string& vectorRefSystem() { return refSystemOfVector(); }

TfrmRst::TfrmRst(QWidget* opener) : QWidget(nullptr), opener_(opener) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  setWindowTitle(QString::fromUtf8("Parámetros de referencia espacial"));
  setFixedSize(372, 236);
  centreOnScreen(this);

  grbSpt = new QGroupBox(QString::fromUtf8("Espacialización"), this);
  grbSpt->setGeometry(8, 6, 356, 186);
  label("Resolución :", grbSpt, 12, 28, 80);
  cmbRsl = new QComboBox(grbSpt);
  cmbRsl->setEditable(true);
  cmbRsl->addItems({"10", "50", "100", "500", "1000", "5000"});
  cmbRsl->setCurrentIndex(-1);
  cmbRsl->setGeometry(96, 25, 90, 22);
  lblUnt = label("", grbSpt, 194, 28, 150);
  lblUnt->hide();
  label("Min.", grbSpt, 96, 56);
  label("Max.", grbSpt, 196, 56);
  label("X :", grbSpt, 66, 78, 24);
  label("Y :", grbSpt, 66, 106, 24);
  edtXmn = new QLineEdit(grbSpt);
  edtXmn->setGeometry(96, 75, 94, 22);
  edtXmx = new QLineEdit(grbSpt);
  edtXmx->setGeometry(196, 75, 94, 22);
  edtXmx->setReadOnly(true);
  edtYmn = new QLineEdit(grbSpt);
  edtYmn->setGeometry(96, 103, 94, 22);
  edtYmx = new QLineEdit(grbSpt);
  edtYmx->setGeometry(196, 103, 94, 22);
  edtYmx->setReadOnly(true);
  label("Col.", grbSpt, 12, 134, 30);
  speCls = new QSpinBox(grbSpt);
  speCls->setGeometry(44, 131, 90, 22);
  label("Lin.", grbSpt, 150, 134, 30);
  speRws = new QSpinBox(grbSpt);
  speRws->setGeometry(182, 131, 90, 22);
  for (QSpinBox* s : {speCls, speRws}) {
    // Arrows only: the spin keeps no limits of its own, the handler keeps at least one.
    s->setRange(0, INT_MAX);
    if (auto* edit = s->findChild<QLineEdit*>()) edit->setReadOnly(true);
  }
  chbRst = new QCheckBox("Imagen de referencia :", grbSpt);
  chbRst->setGeometry(12, 160, 160, 20);
  edtRst = new QLineEdit(grbSpt);
  edtRst->setGeometry(174, 159, 140, 22);
  // It names the raster whose frame the dialog took; a name typed there would take none, so the
  // picker ("..." or a double click) is its only road.
  edtRst->setReadOnly(true);
  btnRst = new QPushButton("...", grbSpt);
  btnRst->setGeometry(318, 158, 30, 24);
  btnRst->setAutoDefault(false);
  edtRst->hide();
  btnRst->hide();
  grbSpt->setEnabled(false);

  btnOkRst = new QPushButton("Aceptar", this);
  btnOkRst->setGeometry(104, 202, 80, 26);
  btnClsRst = new QPushButton("Cancelar", this);
  btnClsRst->setGeometry(192, 202, 80, 26);
  btnHlp = new QPushButton("Ayuda", this);  // no help for this dialog
  btnHlp->setGeometry(280, 202, 80, 26);
  for (QPushButton* b : {btnOkRst, btnClsRst, btnHlp}) b->setAutoDefault(false);

  auto guarded = [this](void (TfrmRst::*slot)()) {
    return [this, slot] { ui::guard(this, [&] { (this->*slot)(); }); };
  };
  connect(cmbRsl, &QComboBox::activated, this, guarded(&TfrmRst::cmbRslChange));
  connect(cmbRsl->lineEdit(), &QLineEdit::editingFinished, this, guarded(&TfrmRst::cmbRslChange));
  connect(speCls, &QSpinBox::valueChanged, this, guarded(&TfrmRst::speClsChange));
  connect(speRws, &QSpinBox::valueChanged, this, guarded(&TfrmRst::speRwsChange));
  connect(edtXmn, &QLineEdit::editingFinished, this, guarded(&TfrmRst::edtXmnChange));
  connect(edtYmn, &QLineEdit::editingFinished, this, guarded(&TfrmRst::edtYmnChange));
  connect(chbRst, &QCheckBox::clicked, this, guarded(&TfrmRst::chbRstClick));
  connect(btnRst, &QPushButton::clicked, this, guarded(&TfrmRst::btnRstClick));
  connect(btnOkRst, &QPushButton::clicked, this, &TfrmRst::btnOkRstClick);
  connect(btnClsRst, &QPushButton::clicked, this, &TfrmRst::btnClsRstClick);
  edtRst->installEventFilter(this);

  ui::guard(this, [&] {
    const InputCollection& c = WtrPpl().collection;
    if (!c.read) throw std::runtime_error("Leer primero la colección vectorial de entrada.");
    std::string file = collectionVector(c), folder, bare, ext = ".vct";
    gisattr::PthFNmExt(file, folder, bare, ext);
    propose(folder + bare + ".vdc");
  });
}

void TfrmRst::propose(const std::string& vdc) {
  frame_ = gis::GridFrame::fromVectorDoc(vdc);
  refSystemOfVector() = frame_.refSystem;
  proposed_ = true;
  showFrame();
  grbSpt->setEnabled(true);
  lblUnt->show();
}

void TfrmRst::showFrame() {
  updating_ = true;
  cmbRsl->setEditText(q(base::formatGeneral(frame_.cellSize)));
  lblUnt->setText(q(frame_.refUnits));
  edtXmn->setText(q(base::formatGeneral(frame_.minX)));
  edtYmn->setText(q(base::formatGeneral(frame_.minY)));
  edtXmx->setText(q(base::formatGeneral(frame_.maxX)));
  edtYmx->setText(q(base::formatGeneral(frame_.maxY)));
  speCls->setValue(frame_.cols);
  speRws->setValue(frame_.rows);
  updating_ = false;
}

void TfrmRst::dropReference() {
  chbRst->setChecked(false);
  edtRst->clear();
  edtRst->hide();
  btnRst->hide();
}

void TfrmRst::cmbRslChange() {
  if (updating_ || cmbRsl->currentText().trimmed().isEmpty()) return;
  if (cmbRsl->currentText().trimmed() == q(base::formatGeneral(frame_.cellSize))) return;
  dropReference();
  try {
    frame_.setCellSize(typed(cmbRsl->currentText(), "Resolución"));
  } catch (...) {
    showFrame();  // the values before the change stay
    throw;
  }
  showFrame();
}

void TfrmRst::speClsChange() {
  if (updating_) return;
  dropReference();
  frame_.setCols(speCls->value());
  showFrame();
}

void TfrmRst::speRwsChange() {
  if (updating_) return;
  dropReference();
  frame_.setRows(speRws->value());
  showFrame();
}

void TfrmRst::edtXmnChange() {
  if (updating_ || edtXmn->text().trimmed().isEmpty()) return;
  // What the form wrote itself ("513.922", with a decimal point) is no change.
  if (edtXmn->text().trimmed() == q(base::formatGeneral(frame_.minX))) return;
  dropReference();
  try {
    frame_.setMinX(typed(edtXmn->text(), "X mínima"));
  } catch (...) {
    showFrame();
    throw;
  }
  showFrame();
}

void TfrmRst::edtYmnChange() {
  if (updating_ || edtYmn->text().trimmed().isEmpty()) return;
  if (edtYmn->text().trimmed() == q(base::formatGeneral(frame_.minY))) return;
  dropReference();
  try {
    frame_.setMinY(typed(edtYmn->text(), "Y mínima"));
  } catch (...) {
    showFrame();
    throw;
  }
  showFrame();
}

void TfrmRst::chbRstClick() {
  edtRst->setVisible(chbRst->isChecked());
  btnRst->setVisible(chbRst->isChecked());
}

void TfrmRst::btnRstClick() {
  const std::string picked = gis::Engine::instance().PickFile(1, "*.rst", 1, 0, 0);
  if (picked.empty()) return;  // a cancelled pick changes nothing
  std::string file = picked, folder, bare, ext = ".rst";
  gisattr::PthFNmExt(file, folder, bare, ext);
  const gis::GridFrame raster = gis::GridFrame::fromRasterDoc(folder + bare + ".rdc");
  if (raster.refSystem != vectorRefSystem()) ui::message("Warning : Ref. system different from the original vector");
  frame_ = raster;
  showFrame();
  updating_ = true;
  chbRst->setChecked(true);
  edtRst->setText(q(bare + ext));
  edtRst->show();
  btnRst->show();
  updating_ = false;
}

void TfrmRst::btnOkRstClick() {
  accepted_ = proposed_;
  hide();
  if (opener_) opener_->setEnabled(true);
}

void TfrmRst::btnClsRstClick() { close(); }

bool TfrmRst::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edtRst && event->type() == QEvent::MouseButtonDblClick) {
    ui::guard(this, [&] { btnRstClick(); });
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TfrmRst::closeEvent(QCloseEvent* event) {
  accepted_ = false;
  if (opener_) opener_->setEnabled(true);
  QWidget::closeEvent(event);
}

}  // namespace waterpop
