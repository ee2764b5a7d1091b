#include "terrain/WtrPrf.hpp"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <filesystem>
#include <stdexcept>

#include "cequeau/deepening.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/grid_frame.hpp"
#include "platform/ui/command.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/ui.hpp"
#include "terrain/form_parts.hpp"
#include "terrain/prf_command.hpp"
#include "terrain/slot_spin.hpp"

namespace terrain {
namespace {

using gis::engine;

}  // namespace

TfrmAltPrf::TfrmAltPrf(PrfHost host, QWidget* parent) : QWidget(parent, Qt::Window), host_(host) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromUtf8("Profundización"));
  auto* main = new QVBoxLayout(this);

  auto* grbIn = new QGroupBox("Geodatos de entrada");
  auto* gi = new QGridLayout(grbIn);
  edtAlt = new QLineEdit;
  btnAlt = new QPushButton(".rst");
  gi->addWidget(new QLabel("Altitud original :"), 0, 0);
  gi->addWidget(edtAlt, 0, 1, 1, 2);
  gi->addWidget(btnAlt, 0, 3);
  rdbHdrVct = new QRadioButton("Vectorial");
  rdbHdrRst = new QRadioButton("Matricial");
  rdbHdrVct->setChecked(true);
  gi->addWidget(new QLabel(QString::fromUtf8("Hidrografía :")), 1, 0);
  gi->addWidget(rdbHdrVct, 1, 1);
  gi->addWidget(rdbHdrRst, 1, 2);
  grbHdrVct = new QGroupBox;
  auto* gv = new QGridLayout(grbHdrVct);
  rivers = new SlotSpin(this, 1, ".vct", 36, "*.vct");
  lakes = new SlotSpin(this, 0, ".vct", 37, "*.vct");
  rivers->setTwin(lakes);
  lakes->setTwin(rivers);
  gv->addWidget(new QLabel(QString::fromUtf8("Ríos")), 0, 0);
  gv->addWidget(rivers->spin, 0, 1);
  gv->addWidget(rivers->edit, 0, 2);
  gv->addWidget(rivers->button, 0, 3);
  gv->addWidget(new QLabel("Lagos"), 1, 0);
  gv->addWidget(lakes->spin, 1, 1);
  gv->addWidget(lakes->edit, 1, 2);
  gv->addWidget(lakes->button, 1, 3);
  gi->addWidget(grbHdrVct, 2, 0, 1, 4);
  edtHdrRst = new QLineEdit;
  btnHdrRst = new QPushButton(".rst");
  // The raster takes the place of the vector group: one or the other is shown.
  gi->addWidget(edtHdrRst, 2, 0, 1, 3);
  gi->addWidget(btnHdrRst, 2, 3);
  main->addWidget(grbIn);

  grbPrm = new QGroupBox(QString::fromUtf8("Parámetros de profundización"));
  auto* gp = new QGridLayout(grbPrm);
  edtHdrRsl = new QLineEdit;
  edtHdrRsl->setReadOnly(true);
  speHdr = cequeau::newWidthFactorSpin();
  edtHdrWdt = new QLineEdit;
  edtHdrWdt->setReadOnly(true);
  lblHdrWdtUnt = new QLabel("...");
  cmbHdrDpt = cequeau::newDepthCombo();
  lblHdrDptUnt = new QLabel("...");
  gp->addWidget(new QLabel("Lado de celda de la Altitud"), 0, 0);
  gp->addWidget(edtHdrRsl, 0, 1);
  gp->addWidget(new QLabel("X"), 0, 2);
  gp->addWidget(speHdr, 0, 3);
  gp->addWidget(new QLabel("Anchura :"), 1, 0);
  gp->addWidget(edtHdrWdt, 1, 1);
  gp->addWidget(lblHdrWdtUnt, 1, 2);
  gp->addWidget(new QLabel("Profundidad :"), 2, 0);
  gp->addWidget(cmbHdrDpt, 2, 1);
  gp->addWidget(lblHdrDptUnt, 2, 2);
  grbPrm->setEnabled(false);
  main->addWidget(grbPrm);

  auto* grbOut = new QGroupBox("Resultado");
  auto* go = new QGridLayout(grbOut);
  edtAltPrf = new QLineEdit;
  btnAltPrf = new QPushButton(".rst");
  go->addWidget(new QLabel("Altitud profundizada :"), 0, 0);
  go->addWidget(edtAltPrf, 0, 1);
  go->addWidget(btnAltPrf, 0, 2);
  main->addWidget(grbOut);

  QHBoxLayout* row = buttonRow(this, btnYes, btnEnd, btnHlp);
  btnHlp->setText(QString::fromUtf8("Créditos"));
  main->addLayout(row);

  // The river and lake edits keep their space while a spin hides them; the choice between vector
  // and raster hydrography resizes the form to what it shows.
  ui::keepSpaceWhenHidden({lakes->edit, lakes->button, rivers->edit, rivers->button});
  lakes->edit->hide();
  lakes->button->hide();
  edtHdrRst->hide();
  btnHdrRst->hide();

  auto guarded = [this](void (TfrmAltPrf::*slot)()) { return [this, slot] { ui::guard(this, [&] { (this->*slot)(); }); }; };
  connect(btnAlt, &QPushButton::clicked, this, guarded(&TfrmAltPrf::btnAltClick));
  onDoubleClick(edtAlt, [this] { btnAltClick(); });
  connect(btnHdrRst, &QPushButton::clicked, this, guarded(&TfrmAltPrf::btnHdrRstClick));
  onDoubleClick(edtHdrRst, [this] { btnHdrRstClick(); });
  connect(rdbHdrRst, &QRadioButton::clicked, this, guarded(&TfrmAltPrf::rdbHdrRstClick));
  connect(rdbHdrVct, &QRadioButton::clicked, this, guarded(&TfrmAltPrf::rdbHdrVctClick));
  for (QLineEdit* e : {edtAlt, edtHdrRst, edtAltPrf}) connect(e, &QLineEdit::textChanged, this, guarded(&TfrmAltPrf::btnYesAll));
  for (SlotSpin* set : {rivers, lakes}) {
    connect(set, &SlotSpin::editChanged, this, guarded(&TfrmAltPrf::btnYesAll));
    const char* symbol = set == rivers ? "LineSldUniformBlue3" : "PolySldUniformBlue3";
    connect(set, &SlotSpin::picked, this, [this, symbol](const std::string& slot) {
      if (!edtHdrRsl->text().isEmpty()) engine().AddLayer(slot + ".vct", symbol, 1, 0, 255);
    });
  }
  connect(speHdr, &QSpinBox::valueChanged, this, guarded(&TfrmAltPrf::speHdrChange));
  connect(cmbHdrDpt, &QComboBox::currentTextChanged, this, guarded(&TfrmAltPrf::cmbHdrDptChange));
  connect(btnAltPrf, &QPushButton::clicked, this, guarded(&TfrmAltPrf::btnAltPrfClick));
  onDoubleClick(edtAltPrf, [this] { edtAltPrfDblClick(); });
  onEditExit(edtAltPrf, [this] { edtAltPrfExit(); });
  connect(btnYes, &QPushButton::clicked, this, guarded(&TfrmAltPrf::btnYesClick));
  connect(btnEnd, &QPushButton::clicked, this, &QWidget::close);
  connect(btnHlp, &QPushButton::clicked, this, guarded(&TfrmAltPrf::btnHlpClick));

  placeForm(this, 0, true);
}

void TfrmAltPrf::btnAltClick() {
  const auto p = pickAndResolve(1, "*.rst", ".rst");
  if (!p) {
    grbPrm->setEnabled(false);
    return;
  }
  edtAlt->setText(q(p->bare));
  model = folderOf(p->full) + p->bare;
  suffix = sizeSuffix(speHdr->value(), s(cmbHdrDpt->currentText()));
  edtAltPrf->setText(q(p->bare + suffix));
  output = engine().GetWorkingFolder() + s(edtAltPrf->text());
  const std::string rdc = model + ".rdc";
  const double cols = gis::rasterDocNumber(rdc, 4);
  const double minX = gis::rasterDocNumber(rdc, 9);
  const double maxX = gis::rasterDocNumber(rdc, 10);
  edtHdrRsl->setText(q(base::formatGeneral(cols > 0 ? (maxX - minX) / cols : 0)));
  lblHdrWdtUnt->setText(q(engine().ReadRasterDocField(rdc, 7)));
  lblHdrDptUnt->setText(q(engine().ReadRasterDocField(rdc, 15)));
  edtHdrWdt->setText(q(base::formatGeneral(shownNumber(edtHdrRsl->text()) * speHdr->value())));
  engine().DisplayFile(model + ".rst", "quant", 0, 1, 0, 0, 0, -1, model + ".rst");
  for (int k = 1; k <= 9; ++k) {
    if (!rivers->slot(k).empty()) engine().AddLayer(rivers->slot(k) + ".vct", "LineSldUniformBlue3", 1, 0, 255);
    if (!lakes->slot(k).empty()) engine().AddLayer(lakes->slot(k) + ".vct", "PolySldUniformBlue3", 1, 0, 255);
  }
  grbPrm->setEnabled(true);
}

void TfrmAltPrf::btnHdrRstClick() {
  const auto p = pickAndResolve(1, "*.rst", ".rst");
  if (!p) return;
  edtHdrRst->setText(q(p->bare));
  hydrographyRaster = folderOf(p->full) + p->bare;
}

void TfrmAltPrf::rdbHdrRstClick() {
  edtHdrRst->clear();
  grbHdrVct->hide();
  edtHdrRst->show();
  btnHdrRst->show();
  fitToContents();
  btnYesAll();
}

void TfrmAltPrf::rdbHdrVctClick() {
  rivers->edit->clear();
  lakes->edit->clear();
  edtHdrRst->hide();
  btnHdrRst->hide();
  grbHdrVct->show();
  fitToContents();
  btnYesAll();
}

void TfrmAltPrf::fitToContents() {
  layout()->activate();
  resize(width(), sizeHint().height());
}

void TfrmAltPrf::btnYesAll() {
  bool on = !edtAlt->text().isEmpty() && !edtAltPrf->text().isEmpty();
  if (rdbHdrVct->isChecked())
    on = on && (!rivers->edit->text().isEmpty() || !lakes->edit->text().isEmpty());
  else
    on = on && !edtHdrRst->text().isEmpty();
  btnYes->setEnabled(on);
  if (on && rdbHdrVct->isChecked()) {
    // An empty slot beside a filled one steps back to the last slot in use.
    for (SlotSpin* set : {rivers, lakes})
      if (set->edit->text().isEmpty() && set->value() > 0) set->spin->setValue(set->value() - 1);
  }
}

void TfrmAltPrf::speHdrChange() {
  if (!edtHdrRsl->text().isEmpty())
    edtHdrWdt->setText(q(base::formatGeneral(shownNumber(edtHdrRsl->text()) * speHdr->value())));
  cmbHdrDptChange();
}

void TfrmAltPrf::cmbHdrDptChange() {
  const std::string shown = s(edtAltPrf->text());
  if (suffix.empty() || shown.size() < suffix.size() || shown.compare(shown.size() - suffix.size(), suffix.size(), suffix) != 0)
    return;
  const std::string stem = shown.substr(0, shown.size() - suffix.size());
  const std::string folder = folderOf(output);
  const std::string next = sizeSuffix(speHdr->value(), s(cmbHdrDpt->currentText()));
  if (next.empty()) return;  // a depth being typed that is no number yet
  suffix = next;
  edtAltPrf->setText(q(stem + suffix));
  output = folder + s(edtAltPrf->text());
}

void TfrmAltPrf::btnAltPrfClick() {
  if (chooseOutputName(edtAltPrf, output, ".rst")) btnYesAll();
}

void TfrmAltPrf::edtAltPrfDblClick() {
  suggestOutputName(edtAltPrf, output);
  btnYesAll();
}

void TfrmAltPrf::edtAltPrfExit() { typedOutputName(edtAltPrf, output); }

void TfrmAltPrf::btnHlpClick() {
  ui::message(s(QString::fromUtf8("Profundización de la hidrografía en un modelo de altitud: una zanja en V, la "
                                  "profundidad completa sobre ríos y lagos y nada desde la mitad de la anchura.")));
}

void TfrmAltPrf::btnYesClick() {
  DeepenRequest r;
  r.workingFolder = engine().GetWorkingFolder();
  // The files the edits name, picked or typed.
  if (!edtAlt->text().isEmpty()) {
    r.model = chosenBase(s(edtAlt->text()), model, ".rst");
    if (r.model.empty()) return ui::validation(notFoundMessage("la altitud", s(edtAlt->text()), ".rst"));
  }
  // A name typed without a folder goes to the working folder.
  r.output = output.empty() ? r.workingFolder + s(edtAltPrf->text()) : output;
  if (r.output.size() > 4 && r.output.compare(r.output.size() - 4, 4, ".rst") == 0) r.output.resize(r.output.size() - 4);
  r.vector = rdbHdrVct->isChecked();
  if (r.vector) {
    std::string missing;
    int slot = 0;
    r.rivers = rivers->chosenSlots(missing, slot);
    if (!missing.empty()) return ui::validation(notFoundMessage("el río " + std::to_string(slot), missing, ".vct"));
    r.lakes = lakes->chosenSlots(missing, slot);
    if (!missing.empty()) return ui::validation(notFoundMessage("el lago " + std::to_string(slot), missing, ".vct"));
  } else if (!edtHdrRst->text().isEmpty()) {
    r.hydrographyRaster = chosenBase(s(edtHdrRst->text()), hydrographyRaster, ".rst");
    if (r.hydrographyRaster.empty())
      return ui::validation(notFoundMessage("la hidrografía", s(edtHdrRst->text()), ".rst"));
  }
  r.widthCells = std::to_string(speHdr->value());
  r.width = s(edtHdrWdt->text());
  r.depth = s(cmbHdrDpt->currentText().trimmed());
  if (const std::string problem = deepenProblem(r); !problem.empty()) {
    ui::validation(problem);
    return;
  }
  ui::Command command(this, btnYes, [this] { btnYesAll(); });
  base::MadeFiles made;
  command.run([&] {
    ui::progress(s(QString::fromUtf8("Profundización de la hidrografía")), 0, 0);
    deepenElevation(r);
    // Shown, and recorded for the relocation it goes to, while the run holds the working folder:
    // once it is free another window may deepen a model under the same name.
    engine().DisplayFile(r.output + ".rst", "quant", 0, 1, 0, 0, 0, -1, r.output + ".rst");
    if (host_ == PrfHost::PointShift) made = base::MadeFiles({r.output + ".rst", r.output + ".rdc"});
  });
  if (host_ == PrfHost::PointShift) emit deepened(edtAltPrf->text(), q(r.output), made);
}

void TfrmAltPrf::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  emit shown();
}

void TfrmAltPrf::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  emit closed();
}

}  // namespace terrain
