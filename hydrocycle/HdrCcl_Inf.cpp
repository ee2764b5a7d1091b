/*
 * Builds and drives the infiltration form, which gathers the altitude model, land cover and soil
 * type (each as a vector or raster), precipitation and evapotranspiration (a single raster or a
 * series), a zone raster, or else a ready runoff-coefficient raster, plus the output names. Each
 * pick stores its full path in one static InfPaths shared by every instance of the form, while the
 * edit boxes show only bare names. Double-clicking an edit reaches the same picker slots through
 * eventFilter. On OK, readRequest checks the boxes and fills an InfRequest, then btnOkClick
 * confirms any overwrite and runs RunInf.
 */
#include "hydrocycle/HdrCcl_Inf.hpp"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "hydrocycle/HdrCcl_Utl.hpp"
#include "hydrocycle/balance_forms.hpp"
#include "hydrocycle/form_parts.hpp"
#include "hydrocycle/inf_command.hpp"
#include "hydrocycle/names.hpp"
#include "hydrocycle/prc_command.hpp"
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

// Shown by readRequest when any required box is blank, or when the given coefficient box has text
// but no stored path.
const char* const kFill = "Llenar campos en blanco.";

// Bundles the precipitation row's widgets for the shared pick helpers, which fill, enable or clear
// them as one unit.
SeriesRow precipitationRow(const TfrmInf* f) {
  return {f->edtPrc, f->btnPrcRst, f->btnPrcRgf, f->lbllsbPrc, f->lsbPrc};
}
SeriesRow evapotranspirationRow(const TfrmInf* f) {
  return {f->edtEvp, f->btnEvpRst, f->btnEvpRgf, f->lbllsbEvp, f->lsbEvp};
}

}  // namespace

// A function-local static, so every TfrmInf reads and writes the same paths, and picks made before
// the form closed are still there when it reopens; the run reads these paths, not the edit texts.
InfPaths& TfrmInf::paths() {
  static InfPaths p;
  return p;
}

// With no parent the form is a top-level window; caller_ is kept only so closeEvent can show it
// again.
TfrmInf::TfrmInf(QWidget* caller) : QWidget(nullptr), caller_(caller) {
  build();
  setUpTaskWindow(this, "Infiltración");
}

TfrmInf::~TfrmInf() = default;

void TfrmInf::build() {
  auto* main = new QVBoxLayout(this);
  main->setSpacing(4);

  grbBGd = new QGroupBox(QString::fromUtf8("Base de Geodatos"), this);
  grbBGd->setMinimumWidth(421);  // a client area 441 pixels wide
  auto* g = new QGridLayout(grbBGd);
  g->setVerticalSpacing(3);
  // Lays out one grid row r: a label, an edit and up to two picker buttons; passing nullptr as
  // second leaves a single button.
  auto row = [&](int r, QLabel*& label, const char* text, QLineEdit*& edit, QPushButton* first, QPushButton* second) {
    addInputRow(g, r, label, text, edit, first, second);
  };
  btnMna = smallButton(".rst", grbBGd, "Archivo raster");
  btnCSuVct = smallButton(".vct", grbBGd, "Archivo vectorial");
  btnCSuRst = smallButton(".rst", grbBGd, "Archivo raster");
  btnTSuVct = smallButton(".vct", grbBGd, "Archivo vectorial");
  btnTSuRst = smallButton(".rst", grbBGd, "Archivo raster");
  btnPrcRst = smallButton(".rst", grbBGd, "Archivo raster");
  btnPrcRgf = smallButton(".ts", grbBGd, "Serie de archivos raster");
  btnEvpRst = smallButton(".rst", grbBGd, "Archivo raster");
  btnEvpRgf = smallButton(".ts", grbBGd, "Serie de archivos raster");
  btnRgnRst = smallButton(".rst", grbBGd, "Archivo raster");
  row(0, lblMna, "Modelo Numérico de Altitud:", edtMna, btnMna, nullptr);
  row(1, lblCSu, "Cobertura del suelo:", edtCsu, btnCSuVct, btnCSuRst);
  row(2, lblTSu, "Tipo de suelo:", edtTSu, btnTSuVct, btnTSuRst);
  row(3, lblPrc, "Precipitación:", edtPrc, btnPrcRst, btnPrcRgf);
  row(4, lblEvp, "Evapotranspiración:", edtEvp, btnEvpRst, btnEvpRgf);
  row(5, lblRgn, "Zona de estudio:", edtRgn, btnRgnRst, nullptr);
  // Evapotranspiration stays unusable until a precipitation pick succeeds, since its picker must
  // follow the precipitation's kind, raster or series.
  edtEvp->setEnabled(false);
  btnEvpRst->setEnabled(false);
  btnEvpRgf->setEnabled(false);

  lbllsbPrc = new QLabel(QString::fromUtf8("Archivos de precipitación:"), grbBGd);
  lbllsbEvp = new QLabel(QString::fromUtf8("Archivos de Evapotranspiración:"), grbBGd);
  lsbPrc = new QListWidget(grbBGd);
  lsbEvp = new QListWidget(grbBGd);
  // Both series lists share grid row 6 across four columns and start hidden.
  g->addLayout(seriesLists(72, false, {{lbllsbPrc, lsbPrc}, {lbllsbEvp, lsbEvp}}), 6, 0, 1, 4);
  showLists(false);

  chbKe = new QCheckBox(QString::fromUtf8("Coeficiente de escorrentía"), grbBGd);
  EdtKeInp = new QLineEdit(grbBGd);
  EdtKeInp->setReadOnly(true);  // as the other inputs: the run reads the raster its picker chose
  btnKeInp = smallButton(".rst", grbBGd, "Archivo raster");
  // The ready-coefficient input appears only while chbKe is checked (see chbKeClick).
  EdtKeInp->setVisible(false);
  btnKeInp->setVisible(false);
  g->addWidget(chbKe, 7, 0);
  g->addWidget(EdtKeInp, 7, 1);
  g->addWidget(btnKeInp, 7, 2);
  main->addWidget(grbBGd);

  grbRsl = new QGroupBox(QString::fromUtf8("Resultados"), this);
  grbRsl->setStyleSheet("QGroupBox { color: blue; }");
  auto* r = new QGridLayout(grbRsl);
  r->setVerticalSpacing(3);
  lblMdbOut = new QLabel(QString::fromUtf8("Base de Datos:"), grbRsl);
  edtMdbOut = new QLineEdit(grbRsl);
  btnMdbOut = smallButton(".mdb", grbRsl);
  lblVlxOut = new QLabel(QString::fromUtf8("Infiltración:"), grbRsl);
  edtVlxOut = new QLineEdit(grbRsl);
  btnVlxOut = smallButton(".vlx", grbRsl, "*.vlx / *.ts");
  Label2 = new QLabel(QString::fromUtf8("Coeficiente de escorrentía:"), grbRsl);
  edtKe = new QLineEdit(grbRsl);
  btnKe = smallButton(".rst", grbRsl);
  r->addWidget(lblMdbOut, 0, 0);
  r->addWidget(edtMdbOut, 0, 1);
  r->addWidget(btnMdbOut, 0, 2);
  r->addWidget(lblVlxOut, 1, 0);
  r->addWidget(edtVlxOut, 1, 1);
  r->addWidget(btnVlxOut, 1, 2);
  r->addWidget(Label2, 2, 0);
  r->addWidget(edtKe, 2, 1);
  r->addWidget(btnKe, 2, 2);
  // The step labels start hidden; readRequest copies them only when the precipitation is a series.
  grbPrf = new StepLabelBox(grbRsl, false);
  grbPrf->setVisible(false);
  r->addWidget(grbPrf, 3, 0, 1, 3, Qt::AlignLeft);
  main->addWidget(grbRsl);

  main->addLayout(acceptRow(this, btnOk, btnCls, btnHlp));

  // What a pick shows or hides keeps its place: nothing below moves.
  ui::keepSpaceWhenHidden({lbllsbPrc, lsbPrc, lbllsbEvp, lsbEvp, EdtKeInp, btnKeInp, Label2, edtKe, btnKe, grbPrf});

  // Routes these edits' events to eventFilter, which turns a double-click into a pick or a
  // suggested name.
  for (QLineEdit* e : {edtMna, edtCsu, edtTSu, edtPrc, edtEvp, edtRgn, edtVlxOut, edtKe, edtMdbOut, EdtKeInp})
    e->installEventFilter(this);

  // Every button slot is wrapped in ui::guard, in the same way as the double-click routes in
  // eventFilter.
  auto guarded = [this](void (TfrmInf::*slot)()) { return [this, slot] { ui::guard(this, [&] { (this->*slot)(); }); }; };
  connect(btnMna, &QPushButton::clicked, this, guarded(&TfrmInf::btnMnaClick));
  connect(btnCSuVct, &QPushButton::clicked, this, guarded(&TfrmInf::btnCSuVctClick));
  connect(btnCSuRst, &QPushButton::clicked, this, guarded(&TfrmInf::btnCSuRstClick));
  connect(btnTSuVct, &QPushButton::clicked, this, guarded(&TfrmInf::btnTSuVctClick));
  connect(btnTSuRst, &QPushButton::clicked, this, guarded(&TfrmInf::btnTSuRstClick));
  connect(btnPrcRst, &QPushButton::clicked, this, guarded(&TfrmInf::btnPrcRstClick));
  connect(btnPrcRgf, &QPushButton::clicked, this, guarded(&TfrmInf::btnPrcRgfClick));
  connect(btnEvpRst, &QPushButton::clicked, this, guarded(&TfrmInf::btnEvpRstClick));
  connect(btnEvpRgf, &QPushButton::clicked, this, guarded(&TfrmInf::btnEvpRgfClick));
  connect(btnRgnRst, &QPushButton::clicked, this, guarded(&TfrmInf::btnRgnRstClick));
  connect(btnKeInp, &QPushButton::clicked, this, guarded(&TfrmInf::btnKeInpClick));
  connect(btnVlxOut, &QPushButton::clicked, this, guarded(&TfrmInf::btnVlxOutClick));
  connect(btnKe, &QPushButton::clicked, this, guarded(&TfrmInf::btnKeClick));
  connect(btnMdbOut, &QPushButton::clicked, this, guarded(&TfrmInf::btnMdbOutClick));
  connect(chbKe, &QCheckBox::clicked, this, guarded(&TfrmInf::chbKeClick));
  connect(btnOk, &QPushButton::clicked, this, guarded(&TfrmInf::btnOkClick));
  connect(btnCls, &QPushButton::clicked, this, guarded(&TfrmInf::btnClsClick));
  // "Ayuda" has no action.
}

// Shows or hides the precipitation and evapotranspiration lists together.
void TfrmInf::showLists(bool shown) {
  showSeriesLists({precipitationRow(this), evapotranspirationRow(this)}, shown);
}

// Handles only double-clicks. Input edits reopen their picker, and output edits get the engine's
// suggested file name. Returning true consumes the event; other objects and events go to the base
// class.
bool TfrmInf::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseButtonDblClick) return QWidget::eventFilter(watched, event);
  auto suggest = [](QLineEdit* e) { e->setText(q(engine().SuggestFileName())); };
  if (watched == edtMna) ui::guard(this, [&] { btnMnaClick(); });
  else if (watched == EdtKeInp) ui::guard(this, [&] { btnKeInpClick(); });
  else if (watched == edtCsu) ui::guard(this, [&] { btnCSuVctClick(); });
  else if (watched == edtTSu) ui::guard(this, [&] { btnTSuVctClick(); });
  else if (watched == edtPrc) ui::guard(this, [&] { btnPrcRstClick(); });
  // The picker of the kind the precipitation allows: a series asks for a series.
  else if (watched == edtEvp && btnEvpRst->isEnabled()) ui::guard(this, [&] { btnEvpRstClick(); });
  else if (watched == edtEvp && btnEvpRgf->isEnabled()) ui::guard(this, [&] { btnEvpRgfClick(); });
  else if (watched == edtRgn) ui::guard(this, [&] { btnRgnRstClick(); });
  else if (watched == edtVlxOut) ui::guard(this, [&] { suggest(edtVlxOut); });
  else if (watched == edtKe) ui::guard(this, [&] { suggest(edtKe); });
  else if (watched == edtMdbOut) ui::guard(this, [&] { suggest(edtMdbOut); });
  else return QWidget::eventFilter(watched, event);
  // The double-click was handled, so the edit does not also process it.
  return true;
}

void TfrmInf::closeEvent(QCloseEvent* event) {
  ui::bringBackCaller(caller_, QPoint(0, 78));
  QWidget::closeEvent(event);
}

// After the new DEM is displayed, any cover and soil picked earlier are added again as layers over
// it, but only when their boxes are non-empty.
void TfrmInf::btnMnaClick() {
  auto f = pickInput(1, ".rst");
  if (!f) return;
  paths().dem = f->path;
  edtMna->setText(q(f->bare));
  engine().DisplayFile(f->path, "Quant", 0, 1, 0, 0, 0, -1);
  if (!edtCsu->text().isEmpty()) engine().AddLayer(paths().cover, "Qual", 1, 0, 255);
  if (!edtTSu->text().isEmpty()) engine().AddLayer(paths().soil, "Qual", 1, 0, 255);
}

// A vector cover is only overlaid when a DEM is already shown. coverKind tells the run how to read
// cover, and setBold marks this picker as the chosen one over the raster one.
void TfrmInf::btnCSuVctClick() {
  auto f = pickInput(2, ".vct");
  if (!f) return;
  paths().cover = f->path;
  paths().coverKind = ".vct";
  edtCsu->setText(q(f->bare));
  setBold(btnCSuVct, btnCSuRst);
  if (!edtMna->text().isEmpty()) engine().AddLayer(f->path, "Qual", 1, 0, 255);
}

// A raster cover is displayed on its own rather than added over the DEM; coverKind becomes ".rst".
void TfrmInf::btnCSuRstClick() {
  auto f = pickInput(1, ".rst");
  if (!f) return;
  paths().cover = f->path;
  paths().coverKind = ".rst";
  edtCsu->setText(q(f->bare));
  setBold(btnCSuRst, btnCSuVct);
  engine().DisplayFile(f->path, "Quant", 0, 1, 0, 0, 0, -1);
}

void TfrmInf::btnTSuVctClick() {
  auto f = pickInput(2, ".vct");
  if (!f) return;
  paths().soil = f->path;
  paths().soilKind = ".vct";
  edtTSu->setText(q(f->bare));
  setBold(btnTSuVct, btnTSuRst);
  if (!edtMna->text().isEmpty()) engine().AddLayer(f->path, "Qual", 1, 0, 255);
}

void TfrmInf::btnTSuRstClick() {
  auto f = pickInput(1, ".rst");
  if (!f) return;
  paths().soil = f->path;
  paths().soilKind = ".rst";
  edtTSu->setText(q(f->bare));
  setBold(btnTSuRst, btnTSuVct);
  engine().DisplayFile(f->path, "Quant", 0, 1, 0, 0, 0, -1);
}

// After a new precipitation raster, any evapotranspiration list and name from an earlier pick are
// cleared, so evapotranspiration must be picked again to match.
void TfrmInf::btnPrcRstClick() {
  if (!pickPrecipitationRaster(paths().precipitation, precipitationRow(this), {evapotranspirationRow(this)}, grbPrf))
    return;
  lsbEvp->clear();
  edtEvp->clear();
  edtEvp->setEnabled(true);
}

// After a new precipitation series, the evapotranspiration name is cleared and its box enabled for
// a fresh pick.
void TfrmInf::btnPrcRgfClick() {
  if (!pickPrecipitationSeries(paths().precipitation, precipitationRow(this), {evapotranspirationRow(this)}, grbPrf))
    return;
  edtEvp->clear();
  edtEvp->setEnabled(true);
}

// Evapotranspiration is picked against the stored precipitation, so it takes the same kind, raster
// or series.
void TfrmInf::btnEvpRstClick() {
  pickFollowingRaster(paths().precipitation, paths().evapotranspiration, evapotranspirationRow(this));
}

void TfrmInf::btnEvpRgfClick() {
  pickFollowingSeries(paths().precipitation, paths().evapotranspiration, evapotranspirationRow(this), grbPrf);
}

void TfrmInf::btnRgnRstClick() {
  auto f = pickInput(1, ".rst");
  if (!f) return;
  paths().zone = f->path;
  edtRgn->setText(q(f->bare));
  setBold(btnRgnRst, nullptr);
  engine().DisplayFile(f->path, "Quant", 0, 1, 0, 0, 0, -1);
}

// The ready coefficient path is used only when chbKe is checked; readRequest then skips the DEM,
// cover and soil.
void TfrmInf::btnKeInpClick() {
  auto f = pickInput(1, ".rst");
  if (!f) return;
  paths().keInput = f->path;
  EdtKeInp->setText(q(f->bare));
  setBold(btnKeInp, nullptr);
  engine().DisplayFile(f->path, "Quant", 0, 1, 0, 0, 0, -1);
}

void TfrmInf::btnVlxOutClick() {
  chooseOutput(edtVlxOut, "Archivo de liga vectorial (*.vlx)|*.vlx", ".vlx", "vlx");
}

void TfrmInf::btnKeClick() { chooseOutput(edtKe, "Archivo raster (*.rst)|*.rst", ".rst", "rst"); }

void TfrmInf::btnMdbOutClick() { chooseResultDatabase(edtMdbOut); }

// Checking chbKe means the coefficient is given: its input shows, the DEM, cover and soil rows are
// disabled because nothing is computed from them, and the coefficient output hides. Unchecking
// reverses this and, if no input was chosen, clears the input picker's bold.
void TfrmInf::chbKeClick() {
  const bool given = chbKe->isChecked();
  EdtKeInp->setVisible(given);
  btnKeInp->setVisible(given);
  for (QWidget* w : std::initializer_list<QWidget*>{lblMna, edtMna, btnMna, lblCSu, edtCsu, btnCSuVct, btnCSuRst, lblTSu,
                                                    edtTSu, btnTSuVct, btnTSuRst})
    w->setEnabled(!given);
  for (QWidget* w : std::initializer_list<QWidget*>{edtKe, btnKe, Label2}) w->setVisible(!given);
  if (!given && EdtKeInp->text().isEmpty()) setBold(nullptr, btnKeInp);
}

bool TfrmInf::readRequest(InfRequest& r) {
  r.workingFolder = engine().GetWorkingFolder();
  const bool given = chbKe->isChecked();
  // These five boxes are needed in both modes.
  std::vector<QLineEdit*> required{edtPrc, edtEvp, edtRgn, edtMdbOut, edtVlxOut};
  if (!given) {
    // Computing the coefficient needs its three sources and a name for the coefficient raster.
    for (QLineEdit* e : {edtMna, edtCsu, edtTSu, edtKe}) required.push_back(e);
  } else {
    // The ready raster must have been chosen, or the first overlay would fail.
    required.push_back(EdtKeInp);
  }
  // Whitespace-only text counts as blank.
  for (QLineEdit* e : required)
    if (e->text().trimmed().isEmpty()) {
      ui::validation(kFill);
      return false;
    }
  const InfPaths& p = paths();
  r.givenKe = given;
  if (given) {
    r.keRaster = p.keInput;
    // The box showing text is not enough; a stored path is still required.
    if (r.keRaster.empty()) {
      ui::validation(kFill);
      return false;
    }
  } else {
    // The coefficient inputs go to the run with each source's kind, so vector and raster cover or
    // soil are read differently.
    r.ke = {r.workingFolder, p.dem, p.cover, p.coverKind, p.soil, p.soilKind, s(edtKe->text().trimmed())};
  }
  r.precipitation = p.precipitation;
  r.evapotranspiration = p.evapotranspiration;
  // The lists as the form shows them.
  takeListedSteps(lsbPrc, r.precipitation);
  // The list contents replace the steps in the stored paths, so the run gets exactly what the form
  // lists.
  takeListedSteps(lsbEvp, r.evapotranspiration);
  r.zone = p.zone;
  // Step labels matter only for a precipitation series.
  if (r.precipitation.series()) r.labels = grbPrf->labels();
  // The database name is stored without its .mdb extension.
  r.database = withoutMdbExtension(s(edtMdbOut->text().trimmed()));
  r.result = s(edtVlxOut->text().trimmed());
  // A non-empty text from infProblem rejects the request and is shown as the reason.
  if (std::string problem = infProblem(r); !problem.empty()) {
    ui::validation(problem);
    return false;
  }
  return true;
}

void TfrmInf::btnOkClick() {
  // The command is tied to btnOk for the whole run below.
  ui::Command command(this, btnOk);
  InfRequest r;
  if (!readRequest(r)) return;
  // A zone notice is only shown; it does not stop the run.
  if (const std::string notice = firstZoneNotice(r.zone); !notice.empty()) ui::message(notice);
  // If the database exists, any answer other than Yes, including No or Cancel, returns without
  // running.
  if (resultDatabaseExists(r.workingFolder, r.database) &&
      ui::question("Output file DataBase exists. Overwrite?", "Warning", ui::Buttons::YesNoCancel, ui::Icon::Warning) !=
          ui::Answer::Yes)
    return;
  command.run([&] { RunInf(r); });
}

// close() runs closeEvent, which brings back the calling window.
void TfrmInf::btnClsClick() { close(); }

}  // namespace hydrocycle
