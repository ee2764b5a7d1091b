#include "terrain/WtrRdr.hpp"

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

#include "cequeau/kept_path.hpp"
#include "gisattr/gisattr.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/command.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/ui.hpp"
#include "terrain/form_parts.hpp"
#include "terrain/rdr_command.hpp"

namespace terrain {
namespace {

using gis::engine;

QSpinBox* spin(QWidget* parent, int min, int max, int value) {
  auto* s = new QSpinBox(parent);
  s->setRange(min, max);
  s->setValue(value);
  // Changed by its arrows only.
  if (auto* edit = s->findChild<QLineEdit*>()) edit->setReadOnly(true);
  return s;
}

}  // namespace

TfrmRdr::TfrmRdr(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromUtf8("Precipitación - radar (mar 08)"));
  auto* main = new QVBoxLayout(this);
  main->setSizeConstraint(QLayout::SetFixedSize);

  grbRdr = new QGroupBox("Datos radar", this);
  auto* gr = new QGridLayout(grbRdr);
  edtRdr = new QLineEdit(grbRdr);
  edtRdr->setMinimumWidth(320);
  btnRdr = new QPushButton("Cambiar", grbRdr);
  rdbRdr = new QRadioButton("Radar", grbRdr);
  rdbRst = new QRadioButton("Raster", grbRdr);
  rdbRdr->setChecked(true);
  speMhB = spin(grbRdr, 1, 12, 1);
  speYrB = spin(grbRdr, 1900, 9999, 2002);
  speMhE = spin(grbRdr, 1, 12, 2);
  speYrE = spin(grbRdr, 1900, 9999, 2008);
  speUTC = spin(grbRdr, -24, 24, 0);
  speMsH = spin(grbRdr, -1, 0, 0);
  gr->addWidget(new QLabel("Directorio :", grbRdr), 0, 0);
  gr->addWidget(edtRdr, 0, 1, 1, 3);
  gr->addWidget(btnRdr, 0, 4);
  auto* kinds = new QHBoxLayout();
  kinds->addWidget(rdbRdr);
  kinds->addWidget(rdbRst);
  kinds->addStretch();
  gr->addLayout(kinds, 1, 1, 1, 3);
  gr->addWidget(new QLabel("Mes", grbRdr), 2, 1);
  gr->addWidget(new QLabel(QString::fromUtf8("Año"), grbRdr), 2, 2);
  gr->addWidget(new QLabel("Inicio :", grbRdr), 3, 0);
  gr->addWidget(speMhB, 3, 1);
  gr->addWidget(speYrB, 3, 2);
  gr->addWidget(new QLabel("Final :", grbRdr), 4, 0);
  gr->addWidget(speMhE, 4, 1);
  gr->addWidget(speYrE, 4, 2);
  gr->addWidget(new QLabel("Cambio horario :", grbRdr), 5, 0);
  gr->addWidget(speUTC, 5, 1);
  gr->addWidget(new QLabel("Cambiar hora faltante a :", grbRdr), 6, 0);
  gr->addWidget(speMsH, 6, 1);
  main->addWidget(grbRdr);

  grbCdr = new QGroupBox("Cuadros CEQUeau", this);
  auto* gc = new QGridLayout(grbCdr);
  edtXmn = new QLineEdit(grbCdr);
  edtXmx = new QLineEdit(grbCdr);
  edtYmn = new QLineEdit(grbCdr);
  edtYmx = new QLineEdit(grbCdr);
  edtExt = new QLineEdit(grbCdr);
  btnExtVct = new QPushButton(".vct", grbCdr);
  btnExtRst = new QPushButton(".rst", grbCdr);
  speCdrCl1 = spin(grbCdr, 1, 99, 10);
  speCdrRw1 = spin(grbCdr, 1, 99, 10);
  speCdrNCl = spin(grbCdr, 1, 99, 1);
  speCdrNRw = spin(grbCdr, 1, 99, 1);
  edtRfSOut = new QLineEdit("latlong.ref", grbCdr);
  btnRfSOut = new QPushButton("...", grbCdr);
  btnRfSOut->setToolTip(QString::fromUtf8("Seleccionar otro que \"latlong\" si se requiere proyectar."));
  ui::keepSpaceWhenHidden({btnRfSOut});
  gc->addWidget(new QLabel("Min.", grbCdr), 0, 1);
  gc->addWidget(new QLabel("Max.", grbCdr), 0, 2);
  gc->addWidget(new QLabel("X :", grbCdr), 1, 0);
  gc->addWidget(edtXmn, 1, 1);
  gc->addWidget(edtXmx, 1, 2);
  gc->addWidget(new QLabel("Y :", grbCdr), 2, 0);
  gc->addWidget(edtYmn, 2, 1);
  gc->addWidget(edtYmx, 2, 2);
  auto* layer = new QHBoxLayout();
  layer->addWidget(edtExt);
  layer->addWidget(btnExtVct);
  layer->addWidget(btnExtRst);
  gc->addLayout(layer, 3, 1, 1, 2);
  gc->addWidget(new QLabel("Inicial", grbCdr), 4, 1);
  gc->addWidget(new QLabel("Total", grbCdr), 4, 2);
  gc->addWidget(new QLabel("Col.:", grbCdr), 5, 0);
  gc->addWidget(speCdrCl1, 5, 1);
  gc->addWidget(speCdrNCl, 5, 2);
  gc->addWidget(new QLabel("Lin.:", grbCdr), 6, 0);
  gc->addWidget(speCdrRw1, 6, 1);
  gc->addWidget(speCdrNRw, 6, 2);
  gc->addWidget(new QLabel("Sistema georeferencia : ", grbCdr), 7, 0);
  gc->addWidget(edtRfSOut, 7, 1);
  gc->addWidget(btnRfSOut, 7, 2, Qt::AlignLeft);
  main->addWidget(grbCdr);

  main->addLayout(buttonRow(this, btnYes, btnEnd, btnHlp));

  auto guarded = [this](void (TfrmRdr::*slot)()) { return [this, slot] { ui::guard(this, [&] { (this->*slot)(); }); }; };
  connect(btnRdr, &QPushButton::clicked, this, guarded(&TfrmRdr::btnRdrClick));
  connect(rdbRdr, &QRadioButton::clicked, this, guarded(&TfrmRdr::rdbRdrClick));
  connect(rdbRst, &QRadioButton::clicked, this, guarded(&TfrmRdr::rdbRstClick));
  for (QLineEdit* e : {edtRdr, edtXmx, edtXmn, edtYmn, edtYmx})
    connect(e, &QLineEdit::textChanged, this, guarded(&TfrmRdr::edtChange));
  for (QLineEdit* e : {edtXmx, edtXmn, edtYmn, edtYmx})
    connect(e, &QLineEdit::editingFinished, this, guarded(&TfrmRdr::edtspeExit));
  for (QSpinBox* sp : {speCdrCl1, speCdrRw1, speCdrNCl, speCdrNRw})
    connect(sp, &QSpinBox::editingFinished, this, guarded(&TfrmRdr::edtspeExit));
  connect(btnExtVct, &QPushButton::clicked, this, guarded(&TfrmRdr::btnExtVctClick));
  connect(btnExtRst, &QPushButton::clicked, this, guarded(&TfrmRdr::btnExtRstClick));
  connect(btnRfSOut, &QPushButton::clicked, this, guarded(&TfrmRdr::btnRfSOutClick));
  connect(btnHlp, &QPushButton::clicked, this, guarded(&TfrmRdr::btnHlpClick));
  connect(btnEnd, &QPushButton::clicked, this, guarded(&TfrmRdr::btnEndClick));
  connect(btnYes, &QPushButton::clicked, this, guarded(&TfrmRdr::btnYesClick));
  onDoubleClick(edtExt, [this] { btnExtVctClick(); });

  ui::guard(this, [&] {
    edtRdr->setText(q(engine().GetWorkingFolder() + "St4/"));
    outputRefSystem_ = engine().GetGeorefFolder() + "latlong";
  });
}

RdrRequest TfrmRdr::request() const {
  RdrRequest r;
  r.workingFolder = engine().GetWorkingFolder();
  r.radarFolder = radarFolder();
  r.convert = rdbRdr->isChecked();
  r.firstMonth = speMhB->value();
  r.firstYear = speYrB->value();
  r.lastMonth = speMhE->value();
  r.lastYear = speYrE->value();
  r.utcShift = speUTC->value();
  r.missingHour = speMsH->value();
  r.xMin = s(edtXmn->text());
  r.xMax = s(edtXmx->text());
  r.yMin = s(edtYmn->text());
  r.yMax = s(edtYmx->text());
  r.firstColumn = speCdrCl1->value();
  r.firstRow = speCdrRw1->value();
  r.columns = speCdrNCl->value();
  r.rows = speCdrNRw->value();
  // The reference system the field names: the picked or the layer's while it shows its name, else
  // the name typed, found as the picker finds it.
  r.outputRefSystemText = s(edtRfSOut->text());
  const std::string ref = chosenFile(edtRfSOut, outputRefSystem_ + ".ref", ".ref");
  r.outputRefSystem = ref.empty() ? std::string() : ref.substr(0, ref.size() - 4);
  return r;
}

void TfrmRdr::btnRdrClick() {
  const std::string folder = ui::browseFolder("Directorio con archivos radar a procesar :", s(edtRdr->text()));
  if (folder.empty()) return;
  edtRdr->setText(q(folder.back() == '/' ? folder : folder + "/"));
}

void TfrmRdr::rdbRdrClick() { edtRdr->setText(q(engine().GetWorkingFolder() + "St4/")); }

void TfrmRdr::rdbRstClick() { edtRdr->setText(q(engine().GetWorkingFolder() + "U14/")); }

std::string TfrmRdr::radarFolder() const {
  const std::string typed = s(edtRdr->text());
  if (typed.find_first_not_of(" \t") == std::string::npos) return typed;
  // A folder typed without its root is one of the working folder's, never of the current directory.
  std::string folder = cequeau::typedFolder(typed);
  if (folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder;
}

void TfrmRdr::edtChange() {
  std::error_code ec;
  const std::string folder = base::normalizeSeparators(radarFolder());
  bool ok = !folder.empty() && std::filesystem::is_directory(folder, ec);
  for (QLineEdit* e : {edtXmn, edtXmx, edtYmn, edtYmx}) ok = ok && !e->text().isEmpty();
  btnYes->setEnabled(ok);
}

void TfrmRdr::edtspeExit() {
  edtExt->clear();
  edtRfSOut->setEnabled(true);
  btnRfSOut->show();
}

void TfrmRdr::takeBlock(const std::string& file, bool vector) {
  gis::Engine& e = engine();
  auto value = [&](int code) {
    const std::string text = vector ? e.ReadVectorDocField(file, code) : e.ReadRasterDocField(file, code);
    auto v = base::parseWhole(text);
    if (!v || *v < 101 || *v > 9999 || *v % 100 == 0)
      throw std::runtime_error("La capa " + file + " no tiene números de cuadro CEQUEAU (columna x 100 + línea): " +
                               text);
    return *v;
  };
  const long long v = value(13), w = value(14);
  const long long cols = w / 100 - v / 100 + 1, rows = w % 100 - v % 100 + 1;
  if (cols < 1 || rows < 1)
    throw std::runtime_error("La capa " + file + " no describe un bloque de cuadros: mínimo " + std::to_string(v) +
                             ", máximo " + std::to_string(w));
  if (vector) {
    double x0, x1, y0, y1;
    e.GetVectorBounds(file, x0, x1, y0, y1);
    edtXmn->setText(q(base::formatGeneral(x0)));
    edtXmx->setText(q(base::formatGeneral(x1)));
    edtYmn->setText(q(base::formatGeneral(y0)));
    edtYmx->setText(q(base::formatGeneral(y1)));
  } else {
    edtXmn->setText(q(e.ReadRasterDocField(file, 9)));
    edtXmx->setText(q(e.ReadRasterDocField(file, 10)));
    edtYmn->setText(q(e.ReadRasterDocField(file, 11)));
    edtYmx->setText(q(e.ReadRasterDocField(file, 12)));
  }
  speCdrCl1->setValue(int(v / 100));
  speCdrRw1->setValue(int(v % 100));
  speCdrNCl->setValue(int(cols));
  speCdrNRw->setValue(int(rows));
  const std::string ref = vector ? e.ReadVectorDocField(file, 6) : e.ReadRasterDocField(file, 6);
  edtRfSOut->setText(q(ref));
  if (!base::equalsNoCase(ref, "plane")) {
    std::string f = ref, folder, bare, ext = ".ref";
    if (gisattr::PthFNmExt(f, folder, bare, ext)) {
      outputRefSystem_ = folder + bare;
      edtRfSOut->setText(q(bare + ".ref"));
    }
  }
  edtRfSOut->setEnabled(false);
  btnRfSOut->hide();
}

void TfrmRdr::btnExtVctClick() {
  auto p = pickAndResolve(37, "*.vct", ".vct");
  if (!p) return;
  takeBlock(p->full, true);
  edtExt->setText(q(p->bare + ".vct"));
  engine().DisplayFile(p->full, "PolyOutUniformBlue2", 1, 1, 0, 0, 0, -1, p->full);
}

void TfrmRdr::btnExtRstClick() {
  auto p = pickAndResolve(1, "*.rst", ".rst");
  if (!p) return;
  takeBlock(p->full, false);
  edtExt->setText(q(p->bare + ".rst"));
  engine().DisplayFile(p->full, "Quant", 0, 1, 0, 0, 0, -1);
}

void TfrmRdr::btnRfSOutClick() {
  auto p = pickAndResolve(9, "*.ref", ".ref");
  if (!p) return;
  outputRefSystem_ = p->full.substr(0, p->full.size() - p->ext.size());
  edtRfSOut->setText(q(p->bare + ".ref"));
}

void TfrmRdr::btnHlpClick() { ui::message("Requiere el vector " + engine().GetWorkingFolder() + "hrapgeonmr.vct"); }

void TfrmRdr::btnEndClick() { close(); }

void TfrmRdr::btnYesClick() {
  ui::Command command(this, btnYes, [this] { edtChange(); });
  const RdrRequest r = request();
  if (std::string problem = rdrProblem(r); !problem.empty()) {
    ui::validation(problem);
    return;
  }
  command.run([&] { radarSeries(r); });
  ui::message(rdrDoneMessage(r.workingFolder));
}

}  // namespace terrain
