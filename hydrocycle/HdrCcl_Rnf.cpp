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
#include "platform/ui/ui.hpp"

namespace hydrocycle {
namespace {

gis::Engine& engine() { return gis::Engine::instance(); }

}  // namespace

RnfPaths& TfrmRnf::paths() {
  static RnfPaths p;
  return p;
}

TfrmRnf::TfrmRnf(QWidget* caller) : QWidget(nullptr), caller_(caller) {
  build();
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
  for (QPushButton* b : {btnEvpRst, btnEvpRgf, btnInfRst, btnInfRgf}) b->setEnabled(false);

  auto* lists = new QGridLayout();
  lbllsbPrc = new QLabel(QString::fromUtf8("Archivos de precipitación:"), grbBGd);
  lbllsbEvp = new QLabel(QString::fromUtf8("Archivos de Evapotranspiración:"), grbBGd);
  lbllsbInf = new QLabel(QString::fromUtf8("Archivos de Infiltración:"), grbBGd);
  lsbPrc = new QListWidget(grbBGd);
  lsbEvp = new QListWidget(grbBGd);
  lsbInf = new QListWidget(grbBGd);
  int column = 0;
  for (auto [label, list] : {std::pair{lbllsbPrc, lsbPrc}, std::pair{lbllsbEvp, lsbEvp}, std::pair{lbllsbInf, lsbInf}}) {
    label->setWordWrap(true);
    list->setFixedHeight(80);
    // Three lists share the form's width rather than ask for their own.
    list->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lists->addWidget(label, 0, column);
    lists->addWidget(list, 1, column);
    ++column;
  }
  g->addLayout(lists, 4, 0, 1, 4);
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
  r->addWidget(grbPrf, 2, 0, 1, 3, Qt::AlignLeft);
  main->addWidget(grbRsl);

  main->addLayout(acceptRow(this, bttOk, bttCls, bttHlp));

  ui::keepSpaceWhenHidden({lbllsbPrc, lsbPrc, lbllsbEvp, lsbEvp, lbllsbInf, lsbInf, grbPrf});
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

void TfrmRnf::showLists(bool shown) {
  for (QWidget* w : std::initializer_list<QWidget*>{lbllsbPrc, lsbPrc, lbllsbEvp, lsbEvp, lbllsbInf, lsbInf})
    w->setVisible(shown);
}

bool TfrmRnf::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseButtonDblClick) return QWidget::eventFilter(watched, event);
  if (watched == edtPrc) ui::guard(this, [&] { btnPrcRstClick(); });
  // The picker of the kind the precipitation allows: a series asks for a series.
  else if (watched == edtEvp && btnEvpRst->isEnabled()) ui::guard(this, [&] { btnEvpRstClick(); });
  else if (watched == edtEvp && btnEvpRgf->isEnabled()) ui::guard(this, [&] { btnEvpRgfClick(); });
  else if (watched == edtInf && btnInfRst->isEnabled()) ui::guard(this, [&] { btnInfRstClick(); });
  else if (watched == edtInf && btnInfRgf->isEnabled()) ui::guard(this, [&] { btnInfRgfClick(); });
  else if (watched == edtRgn) ui::guard(this, [&] { btnRgnClick(); });
  else if (watched == edtVlxOut) ui::guard(this, [&] { edtVlxOut->setText(qs(engine().SuggestFileName())); });
  else return QWidget::eventFilter(watched, event);
  return true;
}

void TfrmRnf::closeEvent(QCloseEvent* event) {
  showCallerAgain(caller_);
  QWidget::closeEvent(event);
}

void TfrmRnf::btnPrcRstClick() {
  auto f = pickInput(1, ".rst");
  if (!f) return;
  paths().precipitation = {f->path, ".rst", f->folder, {}};
  edtPrc->setText(qs(f->bare));
  setBold(btnPrcRst, btnPrcRgf);
  lsbPrc->clear();
  btnEvpRst->setEnabled(true);
  btnInfRst->setEnabled(true);
  btnEvpRgf->setEnabled(false);
  btnInfRgf->setEnabled(false);
  setBold(nullptr, btnEvpRgf);
  setBold(nullptr, btnInfRgf);
  showLists(false);
  grbPrf->setVisible(false);
}

void TfrmRnf::btnPrcRgfClick() {
  auto f = pickInput(7, ".ts");
  if (!f) return;
  paths().precipitation = {f->path, ".ts", f->folder, groupMembers(f->path)};
  edtPrc->setText(qs(f->bare));
  setBold(btnPrcRgf, btnPrcRst);
  lsbPrc->clear();
  for (const std::string& e : paths().precipitation.steps) lsbPrc->addItem(qs(e));
  grbPrf->selectMonthly();
  btnEvpRst->setEnabled(false);
  btnInfRst->setEnabled(false);
  setBold(nullptr, btnEvpRst);
  setBold(nullptr, btnInfRst);
  btnEvpRgf->setEnabled(true);
  btnInfRgf->setEnabled(true);
  showLists(true);
  grbPrf->setVisible(true);
}

void TfrmRnf::pickRaster(SeriesInput& input, QLineEdit* edit, QPushButton* rst, QPushButton* rgf, QListWidget* list) {
  auto f = pickInput(paths().precipitation.series() ? 7 : 1, ".rst");
  if (!f) return;
  input = {f->path, ".rst", f->folder, {}};
  edit->setText(qs(f->bare));
  setBold(rst, rgf);
  list->clear();
}

void TfrmRnf::pickSeries(SeriesInput& input, QLineEdit* edit, QPushButton* rst, QPushButton* rgf, QListWidget* list) {
  auto f = pickInput(paths().precipitation.series() ? 7 : 1, ".ts");
  if (!f) return;
  input = {f->path, ".ts", f->folder, groupMembers(f->path)};
  edit->setText(qs(f->bare));
  setBold(rgf, rst);
  list->clear();
  for (const std::string& e : input.steps) list->addItem(qs(e));
  grbPrf->selectMonthly();
}

void TfrmRnf::btnEvpRstClick() { pickRaster(paths().evapotranspiration, edtEvp, btnEvpRst, btnEvpRgf, lsbEvp); }
void TfrmRnf::btnEvpRgfClick() { pickSeries(paths().evapotranspiration, edtEvp, btnEvpRst, btnEvpRgf, lsbEvp); }
void TfrmRnf::btnInfRstClick() { pickRaster(paths().infiltration, edtInf, btnInfRst, btnInfRgf, lsbInf); }
void TfrmRnf::btnInfRgfClick() { pickSeries(paths().infiltration, edtInf, btnInfRst, btnInfRgf, lsbInf); }

void TfrmRnf::btnRgnClick() {
  auto f = pickInput(1, ".rst");
  if (!f) return;
  paths().zone = f->path;
  edtRgn->setText(qs(f->bare));
}

void TfrmRnf::btnRnfRslClick() {
  chooseOutput(edtVlxOut, "Archivo de liga vectorial (*.vlx)|*.vlx", ".vlx", "vlx");
}

void TfrmRnf::btnMdbOutClick() { chooseResultDatabase(edtMdbOut); }

bool TfrmRnf::readRequest(RnfRequest& r) {
  r.workingFolder = engine().GetWorkingFolder();
  for (QLineEdit* e : {edtPrc, edtEvp, edtInf, edtRgn, edtMdbOut, edtVlxOut})
    if (e->text().trimmed().isEmpty()) {
      ui::validation("Llenar campos en blanco.");
      return false;
    }
  const RnfPaths& p = paths();
  r.precipitation = p.precipitation;
  r.evapotranspiration = p.evapotranspiration;
  r.infiltration = p.infiltration;
  auto listed = [](QListWidget* list, SeriesInput& in) {
    in.steps.clear();
    for (int i = 0; i < list->count(); ++i) in.steps.push_back(ss(list->item(i)->text()));
  };
  listed(lsbPrc, r.precipitation);
  listed(lsbEvp, r.evapotranspiration);
  listed(lsbInf, r.infiltration);
  r.zone = p.zone;
  if (r.precipitation.series()) r.labels = grbPrf->labels();
  r.database = withoutMdbExtension(ss(edtMdbOut->text()));
  r.result = ss(edtVlxOut->text());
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
  if (const std::string notice = firstZoneNotice(r.workingFolder, r.zone); !notice.empty()) ui::message(notice);
  if (resultDatabaseExists(r.workingFolder, r.database) &&
      ui::question("Output file DataBase exists. Overwrite?", "Warning", ui::Buttons::YesNoCancel, ui::Icon::Warning) !=
          ui::Answer::Yes)
    return;
  command.run([&] { RunRnf(r); });
}

void TfrmRnf::bttClsClick() { close(); }

}  // namespace hydrocycle
