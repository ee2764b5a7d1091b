/*
 * Builds the solar-radiation window and runs solarRadiation for an elevation model, an optional
 * zone mask, a turbidity, a unit and an output prefix. The pickers store full paths beside the
 * bare names shown in the edits. btnYesClick resolves those paths with chosenFile and validates
 * them with solProblem, then runs under a ui::Command whose progress callback fills a bar with day
 * counts or a wrapping step label. A scoped HideProgress hides the progress row and restores the
 * form's size when btnYesClick returns or unwinds.
 */
#include "terrain/Sol.hpp"

#include <QCoreApplication>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/gis/engine.hpp"
#include "platform/ui/command.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/ui.hpp"
#include "terrain/form_parts.hpp"
#include "terrain/sol_command.hpp"

namespace terrain {

TfrmSol::TfrmSol(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromUtf8("Radiación solar (21 mar 2012)"));
  auto* main = new QVBoxLayout(this);

  grbInp = new QGroupBox("Entradas", this);
  auto* gi = new QGridLayout(grbInp);
  lblInpDEM = new QLabel("Altitud : ", grbInp);
  edtInpDEM = new QLineEdit(grbInp);
  btnInpDEM = new QPushButton(".rst", grbInp);
  chbMsk = new QCheckBox("Zona :", grbInp);
  edtMsk = new QLineEdit(grbInp);
  btnMsk = new QPushButton(".rst", grbInp);
  lblCld = new QLabel("Nubosidad : ", grbInp);
  edtCld = new QLineEdit(grbInp);
  btnCld = new QPushButton(".rst", grbInp);
  gi->addWidget(lblInpDEM, 0, 0);
  gi->addWidget(edtInpDEM, 0, 1);
  gi->addWidget(btnInpDEM, 0, 2);
  gi->addWidget(chbMsk, 1, 0);
  gi->addWidget(edtMsk, 1, 1);
  gi->addWidget(btnMsk, 1, 2);
  gi->addWidget(lblCld, 2, 0);
  gi->addWidget(edtCld, 2, 1);
  gi->addWidget(btnCld, 2, 2);
  // The zone row waits for chbMsk, and the cloud row waits for a method that enables it.
  for (QWidget* w : {static_cast<QWidget*>(edtMsk), static_cast<QWidget*>(btnMsk), static_cast<QWidget*>(lblCld),
                     static_cast<QWidget*>(edtCld), static_cast<QWidget*>(btnCld)})
    w->setEnabled(false);
  main->addWidget(grbInp);

  grbPrm = new QGroupBox(QString::fromUtf8("Parámetros"), this);
  auto* gp = new QGridLayout(grbPrm);
  cmbMtd = new QComboBox(grbPrm);
  // Only the noon model on the slope is offered: the hourly model with clouds is not finished.
  cmbMtd->addItem("UNITAR");
  cmbUnt = new QComboBox(grbPrm);
  cmbUnt->addItems({"W m-2", "cal cm-2 min-1 (ly min-1)"});
  edtTrb = new QLineEdit("0.7", grbPrm);
  cmbTmp = new QComboBox(grbPrm);
  cmbTmp->addItems({"Diario", "Mensual", "Anual"});
  prgOut = new QProgressBar(grbPrm);
  // The bar counts days 1 to 365.
  prgOut->setRange(1, 365);
  lblPrg = new QLabel("Progreso", grbPrm);
  gp->addWidget(new QLabel(QString::fromUtf8("Método :"), grbPrm), 0, 0);
  gp->addWidget(cmbMtd, 0, 1);
  gp->addWidget(new QLabel("Unidad :", grbPrm), 1, 0);
  gp->addWidget(cmbUnt, 1, 1);
  gp->addWidget(new QLabel("Turbiedad :", grbPrm), 2, 0);
  gp->addWidget(edtTrb, 2, 1);
  gp->addWidget(new QLabel("Temporalidad :", grbPrm), 3, 0);
  gp->addWidget(cmbTmp, 3, 1);
  gp->addWidget(lblPrg, 4, 0);
  gp->addWidget(prgOut, 4, 1);
  lblStp = new QLabel(grbPrm);
  lblStp->setWordWrap(true);
  gp->addWidget(lblStp, 5, 0, 1, 2);
  // The progress row keeps its space while hidden.
  ui::keepSpaceWhenHidden({lblPrg, prgOut});
  lblPrg->hide();
  prgOut->hide();
  lblStp->hide();
  main->addWidget(grbPrm);

  grbOut = new QGroupBox("Resultado", this);
  auto* go = new QGridLayout(grbOut);
  edtOut = new QLineEdit("RdcSlr", grbOut);
  go->addWidget(new QLabel("Prefijo :", grbOut), 0, 0);
  go->addWidget(edtOut, 0, 1);
  main->addWidget(grbOut);

  main->addLayout(buttonRow(this, btnYes, btnEnd, btnHlp));

  auto guarded = [this](void (TfrmSol::*slot)()) { return [this, slot] { ui::guard(this, [&] { (this->*slot)(); }); }; };
  connect(btnInpDEM, &QPushButton::clicked, this, guarded(&TfrmSol::btnInpDEMClick));
  connect(btnMsk, &QPushButton::clicked, this, guarded(&TfrmSol::btnMskClick));
  connect(chbMsk, &QCheckBox::clicked, this, guarded(&TfrmSol::chbMskClick));
  connect(cmbMtd, &QComboBox::currentTextChanged, this, guarded(&TfrmSol::cmbMtdChange));
  connect(cmbUnt, &QComboBox::currentTextChanged, this, guarded(&TfrmSol::cmbMtdChange));
  for (QLineEdit* e : {edtInpDEM, edtMsk, edtCld, edtTrb, edtOut})
    connect(e, &QLineEdit::textChanged, this, guarded(&TfrmSol::btnYesAll));
  connect(btnYes, &QPushButton::clicked, this, guarded(&TfrmSol::btnYesClick));
  connect(btnEnd, &QPushButton::clicked, this, guarded(&TfrmSol::btnEndClick));
  connect(btnHlp, &QPushButton::clicked, this, guarded(&TfrmSol::btnHlpClick));
  onDoubleClick(edtInpDEM, [this] { btnInpDEMClick(); });
  // A double-click picks a zone only while chbMsk has enabled the row.
  onDoubleClick(edtMsk, [this] { if (edtMsk->isEnabled()) btnMskClick(); });
  onDoubleClick(edtOut, [this] { edtOutDblClick(); });

  placeForm(this, 70, true);
}

void TfrmSol::btnInpDEMClick() {
  if (auto p = pickAndResolve(1, "*.rst", ".rst")) {
    demFile_ = p->full;
    edtInpDEM->setText(q(p->bare));
  }
}

void TfrmSol::btnMskClick() {
  if (auto p = pickAndResolve(1, "*.rst", ".rst")) {
    maskFile_ = p->full;
    edtMsk->setText(q(p->bare));
  }
}

void TfrmSol::chbMskClick() {
  edtMsk->setEnabled(chbMsk->isChecked());
  btnMsk->setEnabled(chbMsk->isChecked());
  btnYesAll();
}

void TfrmSol::cmbMtdChange() {
  const bool helios = cmbMtd->currentText() == "Helios";
  for (QWidget* w : {static_cast<QWidget*>(lblCld), static_cast<QWidget*>(edtCld), static_cast<QWidget*>(btnCld)})
    w->setEnabled(helios);
}

void TfrmSol::btnYesAll() {
  // A run needs an elevation name, plus a zone name only while the zone is checked.
  btnYes->setEnabled(!edtInpDEM->text().isEmpty() && (!chbMsk->isChecked() || !edtMsk->text().isEmpty()));
}

void TfrmSol::edtOutDblClick() { edtOut->setText(q(gis::Engine::instance().SuggestFileName())); }

void TfrmSol::btnHlpClick() {
  ui::message("UNITAR: radiación solar potencial al mediodía solar sobre la pendiente del terreno, "
              "R = S0 · τ^(1/cos z) · cos i, con la declinación de Cooper, δ = 23.45 sin(360 (284 + n) / 365).");
}

void TfrmSol::btnYesClick() {
  ui::Command command(this, btnYes, [this] { btnYesAll(); });
  SolRequest r;
  r.workingFolder = gis::Engine::instance().GetWorkingFolder();
  r.dem = chosenFile(edtInpDEM, demFile_, ".rst");
  // An empty result means the shown name resolved to no file.
  if (r.dem.empty()) {
    ui::validation("No se encontró el modelo de altitud " + s(edtInpDEM->text()));
    return;
  }
  if (chbMsk->isChecked()) {
    r.mask = chosenFile(edtMsk, maskFile_, ".rst");
    if (r.mask.empty()) {
      ui::validation("No se encontró la zona " + s(edtMsk->text()));
      return;
    }
  }
  r.turbidity = s(edtTrb->text());
  r.unit = s(cmbUnt->currentText());
  r.prefix = s(edtOut->text());
  if (std::string problem = solProblem(r); !problem.empty()) {
    ui::validation(problem);
    return;
  }
  // The bar and its label show the days while the year is computed.
  lblPrg->show();
  prgOut->show();
  // The bar restarts at its minimum, day 1.
  prgOut->setValue(1);
  prgOut->setFormat(QString());  // no day of an earlier run
  // Built only after validation has passed, so its destructor hides the row and resizes the form
  // on every exit from here on, including an exception from the run.
  struct HideProgress {
    TfrmSol* f;
    QSize size;  // the form's before the run: a long step shown below the bar may have grown it
    ~HideProgress() {
      f->lblPrg->hide();
      f->prgOut->hide();
      f->lblStp->hide();
      f->lblStp->setMinimumHeight(0);
      // The form's least size without the line before it is resized: the group's layout, then
      // the form's, redone now (each asks the next in a layout request of its own).
      for (int level = 0; level < 3; ++level) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      f->resize(size);
    }
  } hide{this, size()};
  command.showProgressIn([this](const std::string& text, long long done, long long total) {
    // The days go in the bar; a step without a count (a wait for the working folder, with the
    // folder named) does not fit it and shows whole below it, the form growing to its lines.
    if (total == 0) {
      lblStp->setText(q(text));
      // The minimum height is the label's wrapped height at the group's content width, so the
      // layout grows the form to show every line.
      lblStp->setMinimumHeight(lblStp->heightForWidth(grbPrm->layout()->contentsRect().width()));
      lblStp->show();
      return;
    }
    lblStp->hide();
    lblStp->setMinimumHeight(0);
    // A count below 1 leaves the bar where it is, since 1 is its minimum; the text replaces the
    // bar's own format.
    if (done >= 1) prgOut->setValue(int(done));
    prgOut->setFormat(q(text));
  });
  command.run([&] { solarRadiation(r); });
}

void TfrmSol::btnEndClick() { close(); }

}  // namespace terrain
