#include "terrain/Tpg.hpp"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/base/files.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/command.hpp"
#include "platform/ui/ui.hpp"
#include "terrain/form_parts.hpp"
#include "terrain/tpg_command.hpp"

namespace terrain {

TfrmTpg::TfrmTpg(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromUtf8("Corrección topográfica (24 sep 2009)"));
  auto* main = new QVBoxLayout(this);

  grbInp = new QGroupBox("Entradas", this);
  auto* gi = new QGridLayout(grbInp);
  edtInp = new QLineEdit(grbInp);
  btnInp = new QPushButton("...", grbInp);
  btnInp->setToolTip("*.rst, *.rgf");
  edtInpDEM = new QLineEdit(grbInp);
  btnInpDEM = new QPushButton(".rst", grbInp);
  edtElv = new QLineEdit(grbInp);
  edtAzm = new QLineEdit(grbInp);
  gi->addWidget(new QLabel("Banda(s) :", grbInp), 0, 0);
  gi->addWidget(edtInp, 0, 1);
  gi->addWidget(btnInp, 0, 2);
  gi->addWidget(new QLabel(QString::fromUtf8("Modelo numérico de altitud : "), grbInp), 1, 0);
  gi->addWidget(edtInpDEM, 1, 1);
  gi->addWidget(btnInpDEM, 1, 2);
  gi->addWidget(new QLabel("Altura del sol : ", grbInp), 2, 0);
  gi->addWidget(edtElv, 2, 1);
  gi->addWidget(new QLabel("grados", grbInp), 2, 2);
  gi->addWidget(new QLabel("Azimut del sol : ", grbInp), 3, 0);
  gi->addWidget(edtAzm, 3, 1);
  gi->addWidget(new QLabel("grados", grbInp), 3, 2);
  main->addWidget(grbInp);

  grbStr = new QGroupBox("Stretch", this);
  auto* gs = new QGridLayout(grbStr);
  edtStr = new QLineEdit("2.5", grbStr);
  gs->addWidget(new QLabel(QString::fromUtf8("Saturación :"), grbStr), 0, 0);
  gs->addWidget(edtStr, 0, 1);
  gs->addWidget(new QLabel("%", grbStr), 0, 2);
  main->addWidget(grbStr);

  grbOut = new QGroupBox("Resultado", this);
  auto* go = new QGridLayout(grbOut);
  edtOut = new QLineEdit("Tpg", grbOut);
  go->addWidget(new QLabel("Sufijo :", grbOut), 0, 0);
  go->addWidget(edtOut, 0, 1);
  main->addWidget(grbOut);

  main->addLayout(buttonRow(this, btnYes, btnClose, btnHlp));  // "Ayuda" has no action.

  auto guarded = [this](void (TfrmTpg::*slot)()) { return [this, slot] { ui::guard(this, [&] { (this->*slot)(); }); }; };
  connect(btnInp, &QPushButton::clicked, this, guarded(&TfrmTpg::btnInpClick));
  connect(btnInpDEM, &QPushButton::clicked, this, guarded(&TfrmTpg::btnInpDEMClick));
  for (QLineEdit* e : {edtInp, edtInpDEM, edtElv, edtAzm, edtStr, edtOut})
    connect(e, &QLineEdit::textChanged, this, guarded(&TfrmTpg::btnYesAll));
  connect(btnYes, &QPushButton::clicked, this, guarded(&TfrmTpg::btnYesClick));
  connect(btnClose, &QPushButton::clicked, this, guarded(&TfrmTpg::btnCloseClick));
  onDoubleClick(edtInp, [this] { btnInpClick(); });
  onDoubleClick(edtInpDEM, [this] { btnInpDEMClick(); });
  onDoubleClick(edtOut, [this] { edtOutDblClick(); });

  placeForm(this, 70, true);
}

void TfrmTpg::btnInpClick() {
  if (auto p = pickAndResolve(21, "*.rst,*.rgf", "")) {
    bandFile_ = p->full;
    edtInp->setText(q(p->bare));
    btnInp->setText(q(base::lowerCase(p->ext)));
  }
}

void TfrmTpg::btnInpDEMClick() {
  if (auto p = pickAndResolve(1, "*.rst", ".rst")) {
    demFile_ = p->full;
    edtInpDEM->setText(q(p->bare));
  }
}

void TfrmTpg::edtOutDblClick() { edtOut->setText(q(gis::Engine::instance().SuggestFileName())); }

void TfrmTpg::btnYesAll() {
  bool filled = true;
  for (QLineEdit* e : {edtInp, edtInpDEM, edtElv, edtAzm, edtStr, edtOut}) filled = filled && !e->text().isEmpty();
  btnYes->setEnabled(filled);
}

void TfrmTpg::btnYesClick() {
  ui::Command command(this, btnYes, [this] { btnYesAll(); });
  TpgRequest r;
  r.workingFolder = gis::Engine::instance().GetWorkingFolder();
  const std::string ext = btnInp->text() == ".rgf" ? ".rgf" : ".rst";
  r.bands = chosenFile(edtInp, bandFile_, ext);
  if (r.bands.empty()) {
    ui::validation("No se encontró el archivo de bandas " + s(edtInp->text()));
    return;
  }
  r.dem = chosenFile(edtInpDEM, demFile_, ".rst");
  if (r.dem.empty()) {
    ui::validation("No se encontró el modelo numérico de altitud " + s(edtInpDEM->text()));
    return;
  }
  r.elevation = s(edtElv->text());
  r.azimuth = s(edtAzm->text());
  r.saturation = s(edtStr->text());
  r.suffix = s(edtOut->text());
  if (std::string problem = tpgProblem(r); !problem.empty()) {
    ui::validation(problem);
    return;
  }
  command.run([&] { topoCorrection(r); });
}

void TfrmTpg::btnCloseClick() { close(); }

}  // namespace terrain
