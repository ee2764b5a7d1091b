/*
 * Builds and drives the point-relocation window. Its inputs are the points, an attraction weight
 * (accumulated flow, a picked raster, or a model deepened by the "prf" sub-form), vector and
 * raster masks in two linked SlotSpin rows, a radius in cells and an output vector. Picking a
 * raster fills the resolution and maximum radius from its .rdc, and btnYesAll re-checks the
 * required fields after each change. btnYesClick resolves every edit to a file, validates the
 * request, then runs relocatePoints inside a ui::Command and adds the result as a layer. The
 * members input, weight, output and suffix carry paths between the handlers.
 */
#include "terrain/PntRps.hpp"

#include <QCheckBox>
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

#include "platform/base/numtext.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/grid_frame.hpp"
#include "platform/ui/command.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/ui.hpp"
#include "tabletools/CnvTblVlx.hpp"
#include "terrain/WtrPrf.hpp"
#include "terrain/form_parts.hpp"
#include "terrain/rps_command.hpp"
#include "terrain/slot_spin.hpp"

namespace terrain {
namespace {

using gis::engine;

// Strips ext only when the path ends in it, compared case-insensitively, and is longer than it:
// "Out.VCT" with ".vct" gives "Out", while ".vct" alone is kept whole.
std::string withoutExtension(std::string path, const char* ext) {
  const std::string e = ext;
  if (path.size() > e.size() && QString::fromStdString(path.substr(path.size() - e.size())).compare(q(e), Qt::CaseInsensitive) == 0)
    path.resize(path.size() - e.size());
  return path;
}

}  // namespace

TfrmPntRps::TfrmPntRps(QWidget* parent) : QWidget(parent, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromUtf8("Reubicación de puntos"));
  auto* main = new QVBoxLayout(this);

  auto* grbInp = new QGroupBox;
  auto* gi = new QGridLayout(grbInp);
  edtInp = new QLineEdit;
  btnInp = new QPushButton(".vct");
  btnMdbVct = new QPushButton("tbl");
  btnMdbVct->setToolTip(QString::fromUtf8("Próximamente...liga con el módulo de conversión de tabla a vector"));
  gi->addWidget(new QLabel("Puntos originales :"), 0, 0);
  gi->addWidget(edtInp, 0, 1);
  gi->addWidget(btnInp, 0, 2);
  gi->addWidget(btnMdbVct, 0, 3);
  main->addWidget(grbInp);

  chbAtr = new QCheckBox;
  chbAtr->setChecked(true);
  grbAtr = new QGroupBox(QString::fromUtf8("Factor de atracción"));
  auto* ga = new QGridLayout(grbAtr);
  rdbAlt = new QRadioButton("Altitud");
  rdbAlt->setToolTip(QString::fromUtf8("El flujo acumulado se utiliza como peso de atracción."));
  rdbAlt->setChecked(true);
  rdbWgh = new QRadioButton("Peso");
  btnPrf = new QPushButton("prf");
  btnPrf->setToolTip(QString::fromUtf8("Próximamente...liga con el módulo de profundización de altitud"));
  edtWgh = new QLineEdit;
  btnWgh = new QPushButton(".rst");
  ga->addWidget(rdbAlt, 0, 0);
  ga->addWidget(rdbWgh, 0, 1);
  ga->addWidget(btnPrf, 0, 3);
  ga->addWidget(edtWgh, 1, 0, 1, 3);
  ga->addWidget(btnWgh, 1, 3);
  auto* rowAtr = new QHBoxLayout;
  rowAtr->addWidget(chbAtr, 0, Qt::AlignTop);
  rowAtr->addWidget(grbAtr, 1);
  main->addLayout(rowAtr);

  chbMsk = new QCheckBox;
  chbMsk->setToolTip("Forzar los puntos a caer en las zonas no nulas");
  grbMsk = new QGroupBox(QString::fromUtf8("Máscara"));
  grbMsk->setToolTip(chbMsk->toolTip());
  auto* gm = new QGridLayout(grbMsk);
  vectorMasks = new SlotSpin(this, 1, ".vct", 2, "*.vct", ".vct");
  rasterMasks = new SlotSpin(this, 0, ".rst", 1, "*.rst", ".rst");
  vectorMasks->setTwin(rasterMasks);
  rasterMasks->setTwin(vectorMasks);
  gm->addWidget(new QLabel("Vectorial"), 0, 0);
  gm->addWidget(vectorMasks->spin, 0, 1);
  gm->addWidget(vectorMasks->edit, 0, 2);
  gm->addWidget(vectorMasks->button, 0, 3);
  gm->addWidget(new QLabel("Matricial"), 1, 0);
  gm->addWidget(rasterMasks->spin, 1, 1);
  gm->addWidget(rasterMasks->edit, 1, 2);
  gm->addWidget(rasterMasks->button, 1, 3);
  // The mask box starts disabled because chbMsk starts unchecked; chbAtrClick and chbMskClick keep
  // the two in step.
  grbMsk->setEnabled(false);
  auto* rowMsk = new QHBoxLayout;
  rowMsk->addWidget(chbMsk, 0, Qt::AlignTop);
  rowMsk->addWidget(grbMsk, 1);
  main->addLayout(rowMsk);

  grbPrm = new QGroupBox(QString::fromUtf8("Parámetros de reubicación"));
  auto* gp = new QGridLayout(grbPrm);
  edtRpsRsl = new QLineEdit;
  edtRpsRsl->setReadOnly(true);
  edtRpsRsl->setToolTip(QString::fromUtf8("Lado de celda (Factor o máscara matricial). Si vectorial, especificar."));
  speRps = new QSpinBox;
  speRps->setRange(1, 99);
  speRps->setValue(1);
  speRps->setToolTip("Entero entre 1 y 99");
  edtRpsBfr = new QLineEdit;
  edtRpsBfr->setReadOnly(true);
  lblRpsUnt = new QLabel("...");
  gp->addWidget(new QLabel(QString::fromUtf8("Resolución")), 0, 0);
  gp->addWidget(edtRpsRsl, 0, 1);
  gp->addWidget(new QLabel("X"), 0, 2);
  gp->addWidget(speRps, 0, 3);
  gp->addWidget(new QLabel(QString::fromUtf8("Radio máximo")), 1, 0);
  gp->addWidget(edtRpsBfr, 1, 1);
  gp->addWidget(lblRpsUnt, 1, 2);
  // The parameters stay disabled until rasterPicked has a raster to take a cell size from.
  grbPrm->setEnabled(false);
  main->addWidget(grbPrm);

  auto* grbOut = new QGroupBox("Resultado");
  auto* go = new QGridLayout(grbOut);
  edtOut = new QLineEdit;
  btnOut = new QPushButton(".vct");
  go->addWidget(new QLabel("Puntos reubicados :"), 0, 0);
  go->addWidget(edtOut, 0, 1);
  go->addWidget(btnOut, 0, 2);
  main->addWidget(grbOut);
  main->addLayout(buttonRow(this, btnYes, btnEnd, btnHlp));
  btnHlp->setText(QString::fromUtf8("Créditos"));

  // Hidden widgets keep their space, so showing the raster mask row or btnPrf does not shift the
  // grid.
  ui::keepSpaceWhenHidden({vectorMasks->edit, vectorMasks->button, rasterMasks->edit, rasterMasks->button, btnPrf});
  rasterMasks->edit->hide();
  rasterMasks->button->hide();

  // Wraps a member-function slot so that each signal runs it under ui::guard with this form.
  auto guarded = [this](void (TfrmPntRps::*slot)()) { return [this, slot] { ui::guard(this, [&] { (this->*slot)(); }); }; };
  connect(btnInp, &QPushButton::clicked, this, guarded(&TfrmPntRps::btnInpClick));
  onDoubleClick(edtInp, [this] { btnInpClick(); });
  connect(btnWgh, &QPushButton::clicked, this, guarded(&TfrmPntRps::btnWghClick));
  onDoubleClick(edtWgh, [this] { btnWghClick(); });
  connect(rasterMasks, &SlotSpin::picked, this, [this](const std::string& slot) { ui::guard(this, [&] { rasterPicked(slot); }); });
  connect(rasterMasks, &SlotSpin::notPicked, this, [this] { rasterNotPicked(); });
  connect(vectorMasks, &SlotSpin::picked, this, [this](const std::string& slot) {
    // A picked vector mask becomes a layer only once a resolution is shown, that is after
    // rasterPicked has displayed a raster; masks picked earlier are added by rasterPicked itself.
    if (!edtRpsRsl->text().isEmpty()) engine().AddLayer(slot + ".vct", "Qual", 1, 0, 255);
  });
  // Any change that can make a run possible re-evaluates whether btnYes is enabled.
  for (SlotSpin* set : {vectorMasks, rasterMasks}) connect(set, &SlotSpin::editChanged, this, guarded(&TfrmPntRps::btnYesAll));
  for (QLineEdit* e : {edtInp, edtWgh, edtOut}) connect(e, &QLineEdit::textChanged, this, guarded(&TfrmPntRps::btnYesAll));
  connect(speRps, &QSpinBox::valueChanged, this, guarded(&TfrmPntRps::speRpsChange));
  connect(chbAtr, &QCheckBox::clicked, this, guarded(&TfrmPntRps::chbAtrClick));
  connect(chbMsk, &QCheckBox::clicked, this, guarded(&TfrmPntRps::chbMskClick));
  connect(rdbAlt, &QRadioButton::clicked, this, guarded(&TfrmPntRps::rdbAltClick));
  connect(rdbWgh, &QRadioButton::clicked, this, guarded(&TfrmPntRps::rdbWghClick));
  connect(btnOut, &QPushButton::clicked, this, guarded(&TfrmPntRps::btnOutClick));
  onDoubleClick(edtOut, [this] { edtOutDblClick(); });
  onEditExit(edtOut, [this] { edtOutExit(); });
  connect(btnMdbVct, &QPushButton::clicked, this, [this] { ui::guard(this, [&] { btnMdbVctClick(); }); });
  connect(btnPrf, &QPushButton::clicked, this, [this] { ui::guard(this, [&] { btnPrfClick(); }); });
  connect(btnYes, &QPushButton::clicked, this, guarded(&TfrmPntRps::btnYesClick));
  connect(btnEnd, &QPushButton::clicked, this, &QWidget::close);
  connect(btnHlp, &QPushButton::clicked, this, guarded(&TfrmPntRps::btnHlpClick));

  placeForm(this, 0, true);
}

void TfrmPntRps::btnInpClick() {
  const auto p = pickAndResolve(35, "*.vct", ".vct");
  if (!p) return;
  edtInp->setText(q(p->bare + ".vct"));
  input = folderOf(p->full) + p->bare;
  // The output is proposed as the bare name plus "_" and the radius, e.g. "wells" with radius 3
  // gives "wells_3" in the working folder; suffix is remembered so that speRpsChange can swap it
  // later.
  suffix = "_" + std::to_string(speRps->value());
  edtOut->setText(q(p->bare + suffix));
  output = engine().GetWorkingFolder() + s(edtOut->text());
  // The points are drawn only when a weight is already named, so they land over a displayed
  // raster.
  if (!edtWgh->text().isEmpty()) engine().AddLayer(input + ".vct", "Pnt_C08UniformBlue2", 1, 0, 255);
}

void TfrmPntRps::btnWghClick() {
  const auto p = pickAndResolve(1, "*.rst", ".rst");
  if (!p) {
    rasterNotPicked();
    return;
  }
  edtWgh->setText(q(p->bare));
  weight = folderOf(p->full) + p->bare;
  weightMade_ = {};  // the user's own raster, whoever made it
  rasterPicked(weight);
}

void TfrmPntRps::rasterNotPicked() {
  // The parameters are disabled only when neither a weight nor a raster mask is left to give a
  // cell size.
  if (edtWgh->text().isEmpty() && rasterMasks->edit->text().isEmpty()) grbPrm->setEnabled(false);
}

void TfrmPntRps::rasterPicked(const std::string& raster) {
  engine().DisplayFile(raster + ".rst", "quant", 0, 1, 0, 0, 0, -1, raster + ".rst");
  const std::string rdc = raster + ".rdc";
  const double cols = gis::rasterDocNumber(rdc, 4);
  const double minX = gis::rasterDocNumber(rdc, 9);
  const double maxX = gis::rasterDocNumber(rdc, 10);
  // Cell side = (maxX - minX) / cols, e.g. 1000 map units over 200 columns gives 5; a non-positive
  // column count yields 0 instead of a division.
  const double side = cols > 0 ? (maxX - minX) / cols : 0;
  edtRpsRsl->setText(q(base::formatGeneral(side)));
  lblRpsUnt->setText(q(engine().ReadRasterDocField(rdc, 7)));
  // Maximum radius = side times the cell count, e.g. 5 × 3 = 15, shown in the unit read from the
  // same .rdc.
  edtRpsBfr->setText(q(base::formatGeneral(side * speRps->value())));
  // The vector masks in slots 1 to 9 are added again over the newly displayed raster, then the
  // input points.
  for (int k = 1; k <= 9; ++k)
    if (!vectorMasks->slot(k).empty()) engine().AddLayer(vectorMasks->slot(k) + ".vct", "LineSldUniformBlue3", 1, 0, 255);
  if (!edtInp->text().isEmpty()) engine().AddLayer(input + ".vct", "Pnt_C08UniformBlue2", 1, 0, 255);
  grbPrm->setEnabled(true);
}

void TfrmPntRps::btnYesAll() {
  // Input and output are always required; the weight only while attraction is checked; with the
  // mask checked, slot 1 of either set must show a name.
  bool on = !edtInp->text().isEmpty() && !edtOut->text().isEmpty();
  if (chbAtr->isChecked()) on = on && !edtWgh->text().isEmpty();
  if (chbMsk->isChecked()) on = on && (!vectorMasks->shown(1).empty() || !rasterMasks->shown(1).empty());
  btnYes->setEnabled(on);
}

void TfrmPntRps::speRpsChange() {
  const std::string shown = s(edtOut->text());
  // The suffix is replaced only while the output still ends with the one this form added. E.g.
  // "wells_1" with radius 2 becomes "wells_2" in output's folder, while a renamed output keeps its
  // name.
  if (!suffix.empty() && shown.size() >= suffix.size() &&
      shown.compare(shown.size() - suffix.size(), suffix.size(), suffix) == 0) {
    const std::string folder = folderOf(output);
    const std::string stem = shown.substr(0, shown.size() - suffix.size());
    suffix = "_" + std::to_string(speRps->value());
    edtOut->setText(q(stem + suffix));
    output = folder + s(edtOut->text());
  }
  // The radius is recomputed from the shown resolution, which shownNumber reads back from the
  // edit's text.
  if (!edtRpsRsl->text().isEmpty()) edtRpsBfr->setText(q(base::formatGeneral(shownNumber(edtRpsRsl->text()) * speRps->value())));
}

void TfrmPntRps::chbAtrClick() {
  // At least one of attraction and mask stays checked: unchecking the last one checks the other.
  if (!chbAtr->isChecked() && !chbMsk->isChecked()) chbMsk->setChecked(true);
  grbAtr->setEnabled(chbAtr->isChecked());
  grbMsk->setEnabled(chbMsk->isChecked());
  btnYesAll();
}

void TfrmPntRps::chbMskClick() {
  if (!chbMsk->isChecked() && !chbAtr->isChecked()) chbAtr->setChecked(true);
  grbAtr->setEnabled(chbAtr->isChecked());
  grbMsk->setEnabled(chbMsk->isChecked());
  btnYesAll();
}

// btnPrf is shown only while Altitud is selected; hidden, it keeps its place in the grid.
void TfrmPntRps::rdbAltClick() { btnPrf->show(); }
void TfrmPntRps::rdbWghClick() { btnPrf->hide(); }

void TfrmPntRps::btnOutClick() {
  if (chooseOutputName(edtOut, output, ".vct")) btnYesAll();
}

void TfrmPntRps::edtOutDblClick() {
  suggestOutputName(edtOut, output);
  btnYesAll();
}

void TfrmPntRps::edtOutExit() { typedOutputName(edtOut, output); }

void TfrmPntRps::btnHlpClick() {
  ui::message(s(QString::fromUtf8("Reubicación de puntos: cada punto pasa a la celda de mayor atracción "
                                  "(flujo acumulado, peso o máscara) dividida entre la distancia en celdas más uno.")));
}

// Shows the conversion form as its own top-level window and hides this one until that form reports
// closed; the QPointer skips the show if this form has been deleted first.
QWidget* TfrmPntRps::btnMdbVctClick() {
  // table2points' build of the form, under the caption this program gives it.
  auto* form = new tabletools::TfrmCnvTblVlx(nullptr, tabletools::Build::Current);
  form->setWindowTitle("Conversion de una tabla en un vector de puntos");
  form->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<TfrmPntRps> self = this;
  connect(form, &tabletools::TfrmCnvTblVlx::closed, this, [self] {
    if (self) self->show();
  });
  hide();
  form->show();
  form->raise();
  return form;
}

TfrmAltPrf* TfrmPntRps::btnPrfClick() {
  // The deepening form runs the same way: this form stays hidden until it closes, and a deepened
  // model replaces the weight.
  auto* form = new TfrmAltPrf(PrfHost::PointShift);
  QPointer<TfrmPntRps> self = this;
  connect(form, &TfrmAltPrf::closed, this, [self] {
    if (self) self->show();
  });
  // The deepened model becomes the weight; the parameters keep their state.
  connect(form, &TfrmAltPrf::deepened, this, [self](const QString& name, const QString& path, const base::MadeFiles& made) {
    if (!self) return;
    self->edtWgh->setText(name);
    self->weight = path.toStdString();
    self->weightMade_ = made;
  });
  hide();
  form->show();
  form->raise();
  return form;
}

void TfrmPntRps::btnYesClick() {
  RelocateRequest r;
  r.workingFolder = engine().GetWorkingFolder();
  // The files the edits name, picked or typed.
  if (!edtInp->text().isEmpty()) {
    r.input = chosenBase(s(edtInp->text()), input, ".vct");
    if (r.input.empty()) return ui::validation(notFoundMessage("el vector de puntos", s(edtInp->text()), ".vct"));
  }
  // With no stored output, the shown name is taken in the working folder; a trailing .rst, then
  // .vct, is dropped, so "out.vct" and "out.rst" both give "out".
  r.output = withoutExtension(output.empty() ? r.workingFolder + s(edtOut->text()) : output, ".rst");
  r.output = withoutExtension(r.output, ".vct");
  r.attraction = chbAtr->isChecked();
  r.elevation = rdbAlt->isChecked();
  // r.weight defaults to the stored path; with attraction on it becomes the edit's resolved file,
  // and an empty result is an error only when the edit shows a name.
  r.weight = weight;
  if (r.attraction) {
    r.weight = chosenBase(s(edtWgh->text()), weight, ".rst");
    if (r.weight.empty() && !edtWgh->text().isEmpty())
      return ui::validation(notFoundMessage("el raster de atracción", s(edtWgh->text()), ".rst"));
  }
  r.mask = chbMsk->isChecked();
  if (r.mask) {
    std::string missing;
    int slot = 0;
    // chosenSlots reports an unresolved name and its slot number through missing and slot; the
    // vector set is checked before the raster set.
    r.vectorMasks = vectorMasks->chosenSlots(missing, slot);
    if (!missing.empty())
      return ui::validation(notFoundMessage("la máscara vectorial " + std::to_string(slot), missing, ".vct"));
    r.rasterMasks = rasterMasks->chosenSlots(missing, slot);
    if (!missing.empty())
      return ui::validation(notFoundMessage("la máscara matricial " + std::to_string(slot), missing, ".rst"));
  }
  r.radius = speRps->value();
  // Any text from relocateProblem is shown and nothing runs.
  if (const std::string problem = relocateProblem(r); !problem.empty()) {
    ui::validation(problem);
    return;
  }
  ui::Command command(this, btnYes, [this] { btnYesAll(); });
  RelocateResult res;
  // The deepened model counts only while it is the weight the edit names.
  const base::MadeFiles weightMade = r.weight == weight ? weightMade_ : base::MadeFiles();
  command.run([&] {
    // A deepened model handed over by "prf" is the weight only while it is the one that run
    // made: another window may have deepened a model under the same name since.
    if (r.attraction) weightMade.require(s(QString::fromUtf8("Ejecute de nuevo la profundización (\"prf\").")));
    ui::progress(s(QString::fromUtf8("Reubicación de puntos")), 0, 0);
    res = relocatePoints(r);
    // The points as this run wrote them, before another window may write the same name.
    engine().AddLayer(r.output + ".vct", "Pnt_C08UniformBlue2", 1, 0, 255);
  });
  // A message about res.kept appears only when keptMessage returns text for it.
  if (const std::string m = keptMessage(res.kept); !m.empty()) ui::message(m);
}

}  // namespace terrain
