/*
 * Builds the runoff form and hands its choices to RunRnf. Precipitation, evapotranspiration and
 * infiltration are each one raster or a series, and the zone is a raster. The evapotranspiration
 * and infiltration pickers start disabled and are turned on by the precipitation pickers, whose
 * kind the later inputs must follow. Every pick is stored in the program-wide RnfPaths, not in the
 * form. readRequest copies those paths, applies the step lists, adds the step labels when the
 * precipitation is a series, and validates. Accept then shows any zone notice, asks before
 * overwriting the database and runs RunRnf.
 */
#include "hydrocycle/HdrCcl_Rnf.hpp"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "hydrocycle/balance_forms.hpp"
#include "hydrocycle/form_parts.hpp"
#include "hydrocycle/names.hpp"
#include "hydrocycle/prc_command.hpp"
#include "hydrocycle/rnf_command.hpp"
#include "hydrocycle/step_labels.hpp"
#include "hydrocycle/zones.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/command.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui.hpp"

namespace hydrocycle {

using ui::q;
using ui::s;

namespace {

using gis::engine;

// Each helper bundles one input row's edit, pickers, list label and list, so the shared picker
// code can work on any row; a fresh bundle is made from the members on every call.
SeriesRow precipitationRow(const TfrmRnf* f) {
  return {f->edtPrc, f->btnPrcRst, f->btnPrcRgf, f->lbllsbPrc, f->lsbPrc};
}
SeriesRow evapotranspirationRow(const TfrmRnf* f) {
  return {f->edtEvp, f->btnEvpRst, f->btnEvpRgf, f->lbllsbEvp, f->lsbEvp};
}
SeriesRow infiltrationRow(const TfrmRnf* f) {
  return {f->edtInf, f->btnInfRst, f->btnInfRgf, f->lbllsbInf, f->lsbInf};
}

}  // namespace

// A function-local static, created on first use and shared by every opening of the form, so
// earlier picks survive closing it.
RnfPaths& TfrmRnf::paths() {
  static RnfPaths p;
  return p;
}

TfrmRnf::TfrmRnf(QWidget* caller) : QWidget(nullptr), caller_(caller) {
  build();
  // Runs after build, so the task window is set up on a form whose controls already exist.
  setUpTaskWindow(this, "Escurrimiento");
}

TfrmRnf::~TfrmRnf() = default;

void TfrmRnf::build() {
  auto* main = new QVBoxLayout(this);
  main->setSpacing(4);

  grbBGd = new QGroupBox(QString::fromUtf8("Base de Geodatos"), this);
  grbBGd->setMinimumWidth(421);  // a client area 441 pixels wide
  auto* g = new QGridLayout(grbBGd);
  g->setVerticalSpacing(3);
  auto row = [&](int r, QLabel*& label, const char* text, QLineEdit*& edit, QPushButton* first, QPushButton* second) {
    addInputRow(g, r, label, text, edit, first, second);
  };
  btnPrcRst = smallButton(".rst", grbBGd, "Archivo raster");
  btnPrcRgf = smallButton(".ts", grbBGd, "Serie de archivos raster");
  btnEvpRst = smallButton(".rst", grbBGd, "Archivo raster");
  btnEvpRgf = smallButton(".ts", grbBGd, "Serie de archivos raster");
  btnInfRst = smallButton(".rst", grbBGd, "Archivo raster");
  btnInfRgf = smallButton(".ts", grbBGd, "Serie de archivos raster");
  btnRgn = smallButton(".rst", grbBGd, "Archivo raster");
  row(0, lblPrc, "Precipitación:", edtPrc, btnPrcRst, btnPrcRgf);
  row(1, lblEvp, "Evapotranspiración:", edtEvp, btnEvpRst, btnEvpRgf);
  row(2, lblInf, "Infiltración:", edtInf, btnInfRst, btnInfRgf);
  row(3, lblRgn, "Zona de estudio:", edtRgn, btnRgn, nullptr);
  // Evapotranspiration and infiltration cannot be picked before the precipitation, whose picker
  // decides which of their two pickers turns on.
  for (QPushButton* b : {btnEvpRst, btnEvpRgf, btnInfRst, btnInfRgf}) b->setEnabled(false);

  lbllsbPrc = new QLabel(QString::fromUtf8("Archivos de precipitación:"), grbBGd);
  lbllsbEvp = new QLabel(QString::fromUtf8("Archivos de Evapotranspiración:"), grbBGd);
  lbllsbInf = new QLabel(QString::fromUtf8("Archivos de Infiltración:"), grbBGd);
  lsbPrc = new QListWidget(grbBGd);
  lsbEvp = new QListWidget(grbBGd);
  lsbInf = new QListWidget(grbBGd);
  // The three step lists are added here; showLists(false) hides them until a series is picked.
  g->addLayout(seriesLists(80, true, {{lbllsbPrc, lsbPrc}, {lbllsbEvp, lsbEvp}, {lbllsbInf, lsbInf}}), 4, 0, 1, 4);
  showLists(false);
  main->addWidget(grbBGd);

  grbMth = new QGroupBox(QString::fromUtf8("Método"), this);
  auto* m = new QHBoxLayout(grbMth);
  lblMthRnf = new QLabel(QString::fromUtf8("Escurrimiento:"), grbMth);
  cmbMthRnf = new QComboBox(grbMth);
  cmbMthRnf->addItem(QString::fromUtf8("Balance"));
  cmbMthRnf->setCurrentIndex(0);
  m->addWidget(lblMthRnf);
  m->addWidget(cmbMthRnf);
  m->addStretch();
  main->addWidget(grbMth);

  grbRsl = new QGroupBox(QString::fromUtf8("Resultados"), this);
  grbRsl->setStyleSheet("QGroupBox { color: blue; }");
  auto* r = new QGridLayout(grbRsl);
  r->setVerticalSpacing(3);
  lblMdbOut = new QLabel(QString::fromUtf8("Base de Datos:"), grbRsl);
  edtMdbOut = new QLineEdit(grbRsl);
  btnMdbOut = smallButton(".mdb", grbRsl);
  lblVlxOut = new QLabel(QString::fromUtf8("Escurrimiento:"), grbRsl);
  edtVlxOut = new QLineEdit(grbRsl);
  btnRnfRsl = smallButton(".vlx", grbRsl, "*.vlx / *.ts");
  r->addWidget(lblMdbOut, 0, 0);
  r->addWidget(edtMdbOut, 0, 1);
  r->addWidget(btnMdbOut, 0, 2);
  r->addWidget(lblVlxOut, 1, 0);
  r->addWidget(edtVlxOut, 1, 1);
  r->addWidget(btnRnfRsl, 1, 2);
  // "Manual" keeps the row's label here.
  grbPrf = new StepLabelBox(grbRsl, true);
  grbPrf->setVisible(false);
  // One empty row until a series is picked.
  grbPrf->sGrFld->setRowCount(1);
  grbPrf->sGrFld->setItem(0, 0, new QTableWidgetItem());
  // The step-label box starts hidden; the precipitation pickers receive it with grbPrf.
  r->addWidget(grbPrf, 2, 0, 1, 3, Qt::AlignLeft);
  main->addWidget(grbRsl);

  main->addLayout(acceptRow(this, bttOk, bttCls, bttHlp));

  // Hidden lists and the label box keep their room, so showing them does not resize the form.
  ui::keepSpaceWhenHidden({lbllsbPrc, lsbPrc, lbllsbEvp, lsbEvp, lbllsbInf, lsbInf, grbPrf});
  // Double-clicks on these edits are handled in eventFilter; the database edit is not watched.
  for (QLineEdit* e : {edtPrc, edtEvp, edtInf, edtRgn, edtVlxOut}) e->installEventFilter(this);

  auto guarded = [this](void (TfrmRnf::*slot)()) { return [this, slot] { ui::guard(this, [&] { (this->*slot)(); }); }; };
  connect(btnPrcRst, &QPushButton::clicked, this, guarded(&TfrmRnf::btnPrcRstClick));
  connect(btnPrcRgf, &QPushButton::clicked, this, guarded(&TfrmRnf::btnPrcRgfClick));
  connect(btnEvpRst, &QPushButton::clicked, this, guarded(&TfrmRnf::btnEvpRstClick));
  connect(btnEvpRgf, &QPushButton::clicked, this, guarded(&TfrmRnf::btnEvpRgfClick));
  connect(btnInfRst, &QPushButton::clicked, this, guarded(&TfrmRnf::btnInfRstClick));
  connect(btnInfRgf, &QPushButton::clicked, this, guarded(&TfrmRnf::btnInfRgfClick));
  connect(btnRgn, &QPushButton::clicked, this, guarded(&TfrmRnf::btnRgnClick));
  connect(btnRnfRsl, &QPushButton::clicked, this, guarded(&TfrmRnf::btnRnfRslClick));
  connect(btnMdbOut, &QPushButton::clicked, this, guarded(&TfrmRnf::btnMdbOutClick));
  connect(bttOk, &QPushButton::clicked, this, guarded(&TfrmRnf::bttOkClick));
  connect(bttCls, &QPushButton::clicked, this, guarded(&TfrmRnf::bttClsClick));
  // "Ayuda" has no action; "Balance" is the only method.
}

// The three rows are always shown or hidden together.
void TfrmRnf::showLists(bool shown) {
  showSeriesLists({precipitationRow(this), evapotranspirationRow(this), infiltrationRow(this)}, shown);
}

// Only double-clicks are handled. For evapotranspiration and infiltration the raster picker is
// tried first, then the series picker. If neither is enabled yet, the event goes to the base
// filter untouched.
bool TfrmRnf::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseButtonDblClick) return QWidget::eventFilter(watched, event);
  if (watched == edtPrc) ui::guard(this, [&] { btnPrcRstClick(); });
  // The picker of the kind the precipitation allows: a series asks for a series.
  else if (watched == edtEvp && btnEvpRst->isEnabled()) ui::guard(this, [&] { btnEvpRstClick(); });
  else if (watched == edtEvp && btnEvpRgf->isEnabled()) ui::guard(this, [&] { btnEvpRgfClick(); });
  else if (watched == edtInf && btnInfRst->isEnabled()) ui::guard(this, [&] { btnInfRstClick(); });
  else if (watched == edtInf && btnInfRgf->isEnabled()) ui::guard(this, [&] { btnInfRgfClick(); });
  else if (watched == edtRgn) ui::guard(this, [&] { btnRgnClick(); });
  else if (watched == edtVlxOut) ui::guard(this, [&] { edtVlxOut->setText(q(engine().SuggestFileName())); });
  else return QWidget::eventFilter(watched, event);
  return true;
}

void TfrmRnf::closeEvent(QCloseEvent* event) {
  ui::bringBackCaller(caller_, QPoint(0, 78));
  QWidget::closeEvent(event);
}

// Both precipitation pickers pass the two following rows so their pickers and lists can follow the
// precipitation's kind, and grbPrf for the step labels.
void TfrmRnf::btnPrcRstClick() {
  pickPrecipitationRaster(paths().precipitation, precipitationRow(this),
                          {evapotranspirationRow(this), infiltrationRow(this)}, grbPrf);
}

void TfrmRnf::btnPrcRgfClick() {
  pickPrecipitationSeries(paths().precipitation, precipitationRow(this),
                          {evapotranspirationRow(this), infiltrationRow(this)}, grbPrf);
}

void TfrmRnf::btnEvpRstClick() {
  // The following pickers receive the stored precipitation so the new input can be matched against
  // it.
  pickFollowingRaster(paths().precipitation, paths().evapotranspiration, evapotranspirationRow(this));
}
void TfrmRnf::btnEvpRgfClick() {
  pickFollowingSeries(paths().precipitation, paths().evapotranspiration, evapotranspirationRow(this), grbPrf);
}
void TfrmRnf::btnInfRstClick() {
  pickFollowingRaster(paths().precipitation, paths().infiltration, infiltrationRow(this));
}
void TfrmRnf::btnInfRgfClick() {
  pickFollowingSeries(paths().precipitation, paths().infiltration, infiltrationRow(this), grbPrf);
}

void TfrmRnf::btnRgnClick() {
  // A cancelled pick leaves the stored zone and the edit as they were; otherwise the full path is
  // stored and only the bare name is shown.
  auto f = pickInput(1, ".rst");
  if (!f) return;
  paths().zone = f->path;
  edtRgn->setText(q(f->bare));
}

void TfrmRnf::btnRnfRslClick() {
  chooseOutput(edtVlxOut, "Archivo de liga vectorial (*.vlx)|*.vlx", ".vlx", "vlx");
}

void TfrmRnf::btnMdbOutClick() { chooseResultDatabase(edtMdbOut); }

bool TfrmRnf::readRequest(RnfRequest& r) {
  r.workingFolder = engine().GetWorkingFolder();
  // All six edits must hold text, though the inputs themselves are taken from paths() and not from
  // the edits.
  for (QLineEdit* e : {edtPrc, edtEvp, edtInf, edtRgn, edtMdbOut, edtVlxOut})
    if (e->text().trimmed().isEmpty()) {
      ui::validation("Llenar campos en blanco.");
      return false;
    }
  const RnfPaths& p = paths();
  r.precipitation = p.precipitation;
  r.evapotranspiration = p.evapotranspiration;
  r.infiltration = p.infiltration;
  // The step lists are applied to each stored series; a raster input goes through the same call.
  takeListedSteps(lsbPrc, r.precipitation);
  takeListedSteps(lsbEvp, r.evapotranspiration);
  takeListedSteps(lsbInf, r.infiltration);
  r.zone = p.zone;
  // Step labels are taken only when the precipitation is a series.
  if (r.precipitation.series()) r.labels = grbPrf->labels();
  r.database = withoutMdbExtension(s(edtMdbOut->text().trimmed()));
  r.result = s(edtVlxOut->text().trimmed());
  // rnfProblem checks the filled request last; any message it returns is shown and stops the run.
  if (std::string problem = rnfProblem(r); !problem.empty()) {
    ui::validation(problem);
    return false;
  }
  return true;
}

void TfrmRnf::bttOkClick() {
  ui::Command command(this, bttOk);
  RnfRequest r;
  if (!readRequest(r)) return;
  // The zone notice only informs; the run continues after it.
  if (const std::string notice = firstZoneNotice(r.zone); !notice.empty()) ui::message(notice);
  // Only the result database is checked before overwriting, and any answer but Yes stops the
  // click.
  if (resultDatabaseExists(r.workingFolder, r.database) &&
      ui::question("Output file DataBase exists. Overwrite?", "Warning", ui::Buttons::YesNoCancel, ui::Icon::Warning) !=
          ui::Answer::Yes)
    return;
  command.run([&] { RunRnf(r); });
}

// Closing goes through closeEvent, which brings the caller back if it still exists.
void TfrmRnf::bttClsClick() { close(); }

}  // namespace hydrocycle
