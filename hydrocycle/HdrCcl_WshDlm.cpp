/*
 * Collects an elevation model, outlet features, an optional main stream and a result name, then
 * runs the watershed delimitation with the method set by three radio buttons. Each picker stores
 * the full file in a member and shows only the bare name in its read-only edit. Whichever of the
 * elevation model and a vector input is picked second puts that vector on the map. Accept builds a
 * WshDlmRequest from those members, checks it, offers to overwrite an existing result and runs it
 * through a ui::Command. When the caption's trailing blanks name a task form, the form then closes
 * and hands the result back.
 */
#include "hydrocycle/HdrCcl_WshDlm.hpp"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <filesystem>

#include "gisattr/gisattr.hpp"
#include "hydrocycle/wsh_command.hpp"
#include "platform/base/files.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/command.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui.hpp"

namespace hydrocycle {
namespace {

namespace fs = std::filesystem;

using gis::engine;
using ui::q;

QPushButton* button(const char* text, QWidget* parent) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setAutoDefault(false);
  return b;
}

// The full name of a pick and the bare name its edit shows.
std::string bareName(std::string& file, std::string ext) {
  // PthFNmExt splits the pick into folder and bare name; only the bare name is returned, and the
  // folder is dropped.
  std::string folder, bare;
  gisattr::PthFNmExt(file, folder, bare, ext);
  return bare;
}

// Picks the display symbol from the code vectorObjectType returns for the outlet file; any code
// other than 1 or 2 gets the third symbol.
const char* outletSymbol(int type) {
  switch (type) {
    case 1: return "Pnt_C04UniformRed1";
    case 2: return "LineSldUniformBlue2";
    default: return "PolyOutUniformBlack1";
  }
}

}  // namespace

TfrmWshDlm::TfrmWshDlm(QWidget* caller, int blanks, HandBack handBack)
    : QWidget(nullptr), caller_(caller), handBack_(std::move(handBack)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  // The `blanks` spaces appended here are what callerBlanks counts at Accept.
  setWindowTitle(QString::fromUtf8("Delimitación de cuencas") + QString(blanks, ' '));
  auto* main = new QVBoxLayout(this);

  grbTpeDlm = new QGroupBox(QString::fromUtf8("Método de Delimitación"), this);
  auto* methods = new QVBoxLayout(grbTpeDlm);
  rdbWshAcm = new QRadioButton(QString::fromUtf8("Acumulativa"), grbTpeDlm);
  rdbWshInd = new QRadioButton(QString::fromUtf8("Independiente"), grbTpeDlm);
  rdbWshALR = new QRadioButton(QString::fromUtf8("Ambos lados del río"), grbTpeDlm);
  rdbWshAcm->setChecked(true);
  for (QRadioButton* b : {rdbWshAcm, rdbWshInd, rdbWshALR}) methods->addWidget(b);
  main->addWidget(grbTpeDlm);

  grbBGd = new QGroupBox(QString::fromUtf8("Base de Geodatos"), this);
  auto* g = new QGridLayout(grbBGd);
  // Each input row puts its label across grid row 2r and the edit and button in row 2r + 1, so the
  // stream row (r = 2) uses rows 4 and 5. Double-clicks on the edit act as its button.
  auto row = [&](int r, QLabel*& label, const char* text, QLineEdit*& edit, QPushButton*& b, const char* ext) {
    label = new QLabel(QString::fromUtf8(text), grbBGd);
    edit = new QLineEdit(grbBGd);
    edit->setReadOnly(true);
    b = button(ext, grbBGd);
    b->setFixedWidth(40);
    g->addWidget(label, 2 * r, 0, 1, 2);
    g->addWidget(edit, 2 * r + 1, 0);
    g->addWidget(b, 2 * r + 1, 1);
    edit->installEventFilter(this);
  };
  row(0, lblAlt, "Modelo Numérico de Altitud:", edtAlt, btnAlt, ".rst");
  row(1, lblWshDlm, "Elemento(s) para la delimitación:", edtWshDlm, btnWshDlm, ".vct");
  row(2, lblRvr, "Corriente principal:", edtRvr, btnRvr, ".vct");
  // The stream row starts hidden, since only the both-sides method asks for a stream.
  ui::keepSpaceWhenHidden({lblRvr, edtRvr, btnRvr});
  for (QWidget* w : {static_cast<QWidget*>(lblRvr), static_cast<QWidget*>(edtRvr), static_cast<QWidget*>(btnRvr)})
    w->setVisible(false);
  main->addWidget(grbBGd);

  grbRsl = new QGroupBox(QString::fromUtf8("Resultados"), this);
  grbRsl->setStyleSheet("QGroupBox { color: blue; }");
  auto* rg = new QGridLayout(grbRsl);
  lblWshRsl = new QLabel(QString::fromUtf8("Cuenca(s):"), grbRsl);
  edtWshRsl = new QLineEdit(grbRsl);
  // Unlike the inputs, the result edit stays editable so a name can be typed.
  edtWshRsl->installEventFilter(this);
  btnWshRsl = button(".rgf", grbRsl);
  btnWshRsl->setFixedWidth(40);
  rg->addWidget(lblWshRsl, 0, 0, 1, 2);
  rg->addWidget(edtWshRsl, 1, 0);
  rg->addWidget(btnWshRsl, 1, 1);
  main->addWidget(grbRsl);

  auto* buttons = new QHBoxLayout();
  btnOk = button("Aceptar", this);
  btnCls = button("Cerrar", this);
  btnHlp = button("Ayuda", this);  // no action
  for (QPushButton* b : {btnOk, btnCls, btnHlp}) buttons->addWidget(b);
  main->addLayout(buttons);
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  setMinimumWidth(253);
  adjustSize();
  ui::placeOnScreen(this, {0, 78});

  auto bind = [this](QAbstractButton* b, void (TfrmWshDlm::*slot)()) {
    connect(b, &QAbstractButton::clicked, this, [this, slot] { ui::guard(this, [&] { (this->*slot)(); }); });
  };
  bind(rdbWshAcm, &TfrmWshDlm::rdbWshAcmClick);
  bind(rdbWshInd, &TfrmWshDlm::rdbWshIndClick);
  bind(rdbWshALR, &TfrmWshDlm::rdbWshALRClick);
  bind(btnAlt, &TfrmWshDlm::btnAltClick);
  bind(btnWshDlm, &TfrmWshDlm::btnWshDlmClick);
  bind(btnRvr, &TfrmWshDlm::btnRvrClick);
  bind(btnWshRsl, &TfrmWshDlm::btnWshRslClick);
  bind(btnOk, &TfrmWshDlm::btnOkClick);
  bind(btnCls, &TfrmWshDlm::btnClsClick);
}

// Counts spaces from the end of the caption, so a form made with 3 blanks gives 3; the fixed title
// ends in a letter, so none of its own spaces count.
int TfrmWshDlm::callerBlanks() const {
  const QString t = windowTitle();
  int n = 0;
  for (int i = int(t.size()) - 1; i >= 0 && t[i] == ' '; --i) ++n;
  return n;
}

bool TfrmWshDlm::eventFilter(QObject* watched, QEvent* event) {
  // Handled double-clicks return true and go no further; any other watched object or event passes
  // to QWidget.
  if (event->type() == QEvent::MouseButtonDblClick) {
    if (watched == edtAlt) ui::guard(this, [&] { btnAltClick(); });
    else if (watched == edtWshDlm) ui::guard(this, [&] { btnWshDlmClick(); });
    else if (watched == edtRvr) ui::guard(this, [&] { btnRvrClick(); });
    else if (watched == edtWshRsl) ui::guard(this, [&] { edtWshRsl->setText(q(engine().SuggestFileName())); });
    else return QWidget::eventFilter(watched, event);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TfrmWshDlm::closeEvent(QCloseEvent* event) {
  // caller_ is a QPointer, so a caller already destroyed reads as null here.
  ui::bringBackCaller(caller_, QPoint(0, 78));
  QWidget::closeEvent(event);
}

void TfrmWshDlm::rdbWshAcmClick() {
  // The button text only labels the result type; btnWshRslClick and btnOkClick read the radio
  // buttons themselves.
  btnWshRsl->setText(".rgf");
  for (QWidget* w : {static_cast<QWidget*>(lblRvr), static_cast<QWidget*>(edtRvr), static_cast<QWidget*>(btnRvr)})
    w->setVisible(false);
}

void TfrmWshDlm::rdbWshIndClick() {
  btnWshRsl->setText(".rst");
  for (QWidget* w : {static_cast<QWidget*>(lblRvr), static_cast<QWidget*>(edtRvr), static_cast<QWidget*>(btnRvr)})
    w->setVisible(false);
}

void TfrmWshDlm::rdbWshALRClick() {
  btnWshRsl->setText(".rst");
  for (QWidget* w : {static_cast<QWidget*>(lblRvr), static_cast<QWidget*>(edtRvr), static_cast<QWidget*>(btnRvr)})
    w->setVisible(true);
}

void TfrmWshDlm::addOutletLayer() {
  // With no outlet pick there is no layer to add.
  if (edtWshDlm->text().isEmpty()) return;
  const int type = vectorObjectType(outlets_);
  engine().AddLayer(outlets_, outletSymbol(type), 1, 0, 255);
}

void TfrmWshDlm::btnAltClick() {
  std::string picked = engine().PickFile(1, {}, 1, 0, 0);
  // A cancelled or empty pick clears the elevation model instead of keeping the previous one.
  if (picked.empty()) {
    dem_.clear();
    edtAlt->clear();
    return;
  }
  const std::string bare = bareName(picked, ".rst");
  dem_ = picked;
  edtAlt->setText(q(bare));
  // The elevation model is displayed first, then the stream and outlets picked earlier are added,
  // stream before outlets.
  engine().DisplayFile(dem_, "Quant", 0, 1, 0, 0, 0, -1);
  if (!edtRvr->text().isEmpty()) engine().AddLayer(stream_, "LineSldUniformBlue2", 1, 0, 255);
  addOutletLayer();
}

void TfrmWshDlm::btnWshDlmClick() {
  std::string picked = engine().PickFile(2, {}, 1, 0, 0);
  if (picked.empty()) {
    outlets_.clear();
    edtWshDlm->clear();
    return;
  }
  const std::string bare = bareName(picked, ".vct");
  outlets_ = picked;
  edtWshDlm->setText(q(bare));
  // Without an elevation model the layer waits; btnAltClick adds it once one is picked.
  if (!edtAlt->text().isEmpty()) addOutletLayer();
}

void TfrmWshDlm::btnRvrClick() {
  std::string picked = engine().PickFile(36, {}, 1, 0, 0);
  if (picked.empty()) {
    stream_.clear();
    edtRvr->clear();
    return;
  }
  const std::string bare = bareName(picked, ".vct");
  stream_ = picked;
  edtRvr->setText(q(bare));
  if (!edtAlt->text().isEmpty()) engine().AddLayer(stream_, "LineSldUniformBlue2", 1, 0, 255);
}

void TfrmWshDlm::btnWshRslClick() {
  const std::string w = engine().GetWorkingFolder();
  // The accumulative method gets a raster group file, the others a raster file. Cancelling leaves
  // the edit unchanged.
  const bool group = rdbWshAcm->isChecked();
  std::string chosen =
      group ? ui::saveFile("", "Raster group files (*.rgf)|*.rgf", w, engine().SuggestFileName() + ".rgf", "rgf")
            : ui::saveFile("", "Raster files (*.rst)|*.rst", w, engine().SuggestFileName() + ".rst", "rst");
  if (chosen.empty()) return;
  edtWshRsl->setText(q(bareName(chosen, group ? ".rgf" : ".rst")));
}

void TfrmWshDlm::btnOkClick() {
  ui::Command command(this, btnOk);
  WshDlmRequest r;
  r.workingFolder = engine().GetWorkingFolder();
  r.method = rdbWshAcm->isChecked() ? WshMethod::Accumulative
             : rdbWshInd->isChecked() ? WshMethod::Independent
                                      : WshMethod::BothSides;
  r.result = edtWshRsl->text().trimmed().toStdString();
  // Blank fields are checked first, then wshDlmProblem; either failure returns before the command
  // runs. The stream is required only for the both-sides method.
  if (edtAlt->text().isEmpty() || edtWshDlm->text().isEmpty() || r.result.empty() ||
      (r.method == WshMethod::BothSides && edtRvr->text().isEmpty())) {
    ui::validation("Llenar todos los campos en blanco.");
    return;
  }
  r.dem = dem_;
  r.outlets = outlets_;
  r.stream = stream_;
  if (std::string problem = wshDlmProblem(r); !problem.empty()) {
    ui::validation(problem);
    return;
  }
  const std::string result = wshDlmResultFile(r);
  std::vector<std::string> old;
  if (base::resolveExisting(result)) {
    // Any answer other than Yes cancels. On Yes, the result, plus a raster result's .rdc in the
    // working folder, is queued for removal inside the run.
    if (ui::question("Output file already exists. Overwrite?", "Warning", ui::Buttons::YesNoCancel,
                     ui::Icon::Warning) != ui::Answer::Yes)
      return;
    old.push_back(result);
    if (r.method != WshMethod::Accumulative) old.push_back(r.workingFolder + r.result + ".rdc");
  }
  command.run([&] {
    // The old result goes once the run holds the folder: while another program's command runs
    // there, the folder stays as it is.
    for (const std::string& f : old)
      if (auto found = base::resolveExisting(f)) fs::remove(*found);
    RunWshDlm(r);
  });
  const int blanks = callerBlanks();
  // Codes 0 and 4, or no hand-back, leave the form open here.
  if (blanks == 0 || blanks == 4 || !handBack_) return;
  const bool group = r.method == WshMethod::Accumulative;
  // The evapotranspiration form takes the bare name of a raster result, the others the full name.
  const std::string text = blanks == 3 && !group ? r.result : result;
  // The hand-back is copied before close() because the form deletes itself on close; closeEvent
  // brings the caller back before the hand-back runs.
  HandBack handBack = handBack_;
  close();
  handBack(text, result, group);
}

void TfrmWshDlm::btnClsClick() { close(); }

void TfrmWshDlm::restrictToRegion(const std::string& kind) {
  // A raster region forces the independent method and calls its handler directly, since setChecked
  // does not emit clicked. A group region leaves only the default accumulative method. Any other
  // kind changes nothing.
  if (kind == ".rst") {
    rdbWshAcm->setEnabled(false);
    rdbWshInd->setChecked(true);
    rdbWshIndClick();
  } else if (kind == ".rgf") {
    rdbWshInd->setEnabled(false);
    rdbWshALR->setEnabled(false);
  }
}

}  // namespace hydrocycle
