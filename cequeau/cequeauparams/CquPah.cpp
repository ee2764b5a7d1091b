/*
 * Builds and runs the window that edits the model's simulation period and parameters. The
 * constructor lays out the controls and records every date spin and parameter edit by name in
 * spins_ and edits_, the maps that values() and showValues() walk. Loading a CSV or importing a
 * .PAH file goes through showValues, which checks every date before changing any control.
 * Accepting gathers values(), checks them with paramsProblem, and only then runs writeParameters
 * under a ui::Command that reports in the status line. The study raster lives in raster_, and the
 * run reads its path, not the edit's text.
 */
#include "cequeau/cequeauparams/CquPah.hpp"

#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "cequeau/period_spins.hpp"
#include "cequeau/status_line.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/ui/command.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui.hpp"

namespace cequeauparams {

namespace {
using ui::q;
using ui::s;
// Each filter is a series of "label|pattern" pairs, all joined by "|".
const char* const kCsvFilter =
    "Texto separado por comas (*.csv)|*.csv|Archivo de texto (*.txt)|*.txt|Todos los archivos (*.*)|*.*";
const char* const kPahFilter =
    "Archivo de parámetros (*.PAH)|*.pah|Archivo de texto (*.txt)|*.txt|Texto separado por comas (*.csv)|*.csv|"
    "Todos los archivos (*.*)|*.*";
// The same time stamp text is used for the start of a run and, passed as a function to
// writeParameters, for its end.
std::string nowText() { return s(QDateTime::currentDateTime().toString(kTimeFormat)); }
}  // namespace

// Closing the window deletes it.
TfrmCqo::TfrmCqo(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromUtf8("Parámetros del modelo Cequeau"));

  // Every edit made here is registered in edits_ under its name, which is how values(), edit() and
  // showValues() reach it.
  auto newEdit = [this](const std::string& name) {
    auto* e = new QLineEdit;
    e->setMaximumWidth(110);
    edits_[name] = e;
    return e;
  };
  // A group of parameter edits, each under its label "<NAME>:".
  auto paramGroup = [&](const char* caption, std::initializer_list<std::pair<const char*, QLineEdit**>> list) {
    auto* g = new QGroupBox(caption);
    auto* l = new QGridLayout(g);
    int row = 0;
    for (auto [name, member] : list) {
      *member = newEdit(name);
      l->addWidget(new QLabel(QString(name) + ":"), row, 0);
      l->addWidget(*member, row, 1);
      ++row;
    }
    return g;
  };

  auto* grbSim = new QGroupBox(QString::fromUtf8("Simulación"));
  auto* gs = new QGridLayout(grbSim);
  const cequeau::PeriodSpins period = cequeau::addPeriodSpins(gs);
  // showValues looks up each name dateNames() gives with spins_.at, which throws for a missing
  // key, so these keys must match those names.
  speStrDay = spins_["StrDay"] = period.speStrDay;
  speStrMnt = spins_["StrMnt"] = period.speStrMnt;
  speStrYrd = spins_["StrYrd"] = period.speStrYrd;
  speEndDay = spins_["EndDay"] = period.speEndDay;
  speEndMnt = spins_["EndMnt"] = period.speEndMnt;
  speEndYrd = spins_["EndYrd"] = period.speEndYrd;
  // JOEVA is registered in edits_ like the other parameters but placed in the simulation group.
  edtJOEVA = newEdit("JOEVA");
  gs->addWidget(new QLabel("JOEVA:"), 3, 0);
  gs->addWidget(edtJOEVA, 3, 1, 1, 2);

  auto* grbFile = new QGroupBox(QString::fromUtf8("Archivo de parámetros del modelo"));
  auto* gf = new QVBoxLayout(grbFile);
  // The button is optional. The file name edit passes nullptr and gets only an edit.
  auto pathGroup = [&](const char* caption, QLineEdit*& edit, QPushButton** button, const char* text,
                       const char* hint) {
    auto* g = new QGroupBox(QString::fromUtf8(caption));
    auto* l = new QHBoxLayout(g);
    edit = new QLineEdit;
    edit->setMinimumWidth(220);
    l->addWidget(edit);
    if (button) {
      *button = new QPushButton(text);
      if (hint) (*button)->setToolTip(QString::fromUtf8(hint));
      l->addWidget(*button);
    }
    gf->addWidget(g);
  };
  pathGroup("Zona de estudio", edtRst, &btnRst, ".rst", "Archivo raster");
  pathGroup("Carpeta de salida", edtOut, &btnOut, "1", "Carpeta donde se desea guardar los archivos procesados");
  pathGroup("Nombre del archivo", edtNme, nullptr, nullptr, nullptr);
  pathGroup("Abrir archivo de parámetros", edtCsv, &btnCsv, ".csv", nullptr);
  pathGroup("Importar parámetros", edtPAH, &btnPAH, ".PAH", nullptr);
  // These three edits change only through their buttons or a load, never by typing.
  edtRst->setReadOnly(true);
  edtCsv->setReadOnly(true);
  edtPAH->setReadOnly(true);

  auto* grbSol1 = paramGroup("SOL1", {{"CIN", &edtCIN}, {"CVMAR", &edtCVMAR}, {"CVNB", &edtCVNB}, {"CVNH", &edtCVNH},
                                      {"CVSB", &edtCVSB}, {"CVSI", &edtCVSI}, {"XINFMA", &edtXINFMA}});
  auto* grbSol2 = paramGroup("SOL2", {{"HINF", &edtHINF}, {"HINT", &edtHINT}, {"HMAR", &edtHMAR}, {"HNAP", &edtHNAP},
                                      {"HPOT", &edtHPOT}, {"HSOL", &edtHSOL}, {"HRIMP", &edtHRIMP}});
  auto* grbSol3 =
      paramGroup("SOL3", {{"EVNAP", &edtEVNAP}, {"TRI", &edtTRI}, {"XAA", &edtXAA}, {"XIT", &edtXIT}, {"XLA", &edtXLA}});
  auto* grbIni = paramGroup("Valores iniciales", {{"HSINI", &edtHSINI}, {"HNINI", &edtHNINI}, {"HMINI", &edtHMINI},
                                                  {"Q0", &edtQ0}});
  auto* grbTrn = paramGroup("Transferencia", {{"EXXKT", &edtEXXKT}, {"ZN", &edtZN}});

  btnYes = new QPushButton("Aceptar");
  btnEnd = new QPushButton("Cerrar");
  edtMsg = new QLineEdit;
  // The message edit only shows status; it takes no input.
  edtMsg->setEnabled(false);

  auto* col1 = new QVBoxLayout;
  col1->addWidget(grbSim);
  col1->addWidget(grbFile);
  col1->addStretch();
  auto* col2 = new QVBoxLayout;
  col2->addWidget(grbSol1);
  col2->addWidget(grbSol2);
  col2->addStretch();
  auto* col3 = new QVBoxLayout;
  col3->addWidget(grbSol3);
  col3->addWidget(grbIni);
  col3->addWidget(grbTrn);
  col3->addStretch();
  auto* cols = new QHBoxLayout;
  cols->addLayout(col1);
  cols->addLayout(col2);
  cols->addLayout(col3);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(edtMsg, 1);
  buttons->addWidget(btnYes);
  buttons->addWidget(btnEnd);
  auto* v = new QVBoxLayout(this);
  v->addLayout(cols);
  v->addLayout(buttons);

  // Every handler except the close button's runs inside ui::guard.
  auto guarded = [this](void (TfrmCqo::*slot)()) { return [this, slot] { ui::guard(this, [&] { (this->*slot)(); }); }; };
  connect(btnRst, &QPushButton::clicked, this, guarded(&TfrmCqo::btnRstClick));
  connect(btnOut, &QPushButton::clicked, this, guarded(&TfrmCqo::btnOutClick));
  connect(btnCsv, &QPushButton::clicked, this, guarded(&TfrmCqo::btnCsvClick));
  connect(btnPAH, &QPushButton::clicked, this, guarded(&TfrmCqo::btnPAHClick));
  connect(btnYes, &QPushButton::clicked, this, guarded(&TfrmCqo::btnYesClick));
  connect(btnEnd, &QPushButton::clicked, this, [this] { btnEndClick(); });
  adjustSize();
}

// A cancelled pick leaves the edit unchanged. The edit shows raster_.name, while the run reads
// raster_.path.
void TfrmCqo::btnRstClick() {
  if (!raster_.pick(1, "*.rst")) return;
  edtRst->setText(q(raster_.name));
}

void TfrmCqo::btnOutClick() {
  // An empty folder means the dialog was cancelled; the edit keeps its text.
  const std::string folder = ui::browseFolder("Seleccione una carpeta", ui::documentsFolder());
  if (folder.empty()) return;
  edtOut->setText(q(folder));
}

// There are two passes. The first only checks that each date present is a whole number within its
// spin's range, so a date such as "abc" refuses the whole load before any control changes. The
// second pass writes the dates, the parameters and the name.
bool TfrmCqo::showValues(const Values& v, bool loaded) {
  for (const std::string& d : dateNames()) {
    auto it = v.find(d);
    if (it == v.end()) continue;
    const auto n = base::parseWhole(it->second);
    QSpinBox* b = spins_.at(d);
    if (!n || *n < b->minimum() || *n > b->maximum()) {
      ui::validation("La fecha de la simulación no es válida (" + d + ": \"" + it->second + "\").");
      return false;
    }
  }
  for (const std::string& d : dateNames())
    if (auto it = v.find(d); it != v.end()) spins_.at(d)->setValue(int(*base::parseWhole(it->second)));
  for (const std::string& p : parameterNames())
    if (auto it = v.find(p); it != v.end()) edits_.at(p)->setText(q(it->second));
  if (auto it = v.find("NAME"); it != v.end()) edtNme->setText(q(it->second));
  // Only a loaded CSV sets the raster and the output folder; an import (loaded false) leaves both
  // as they were.
  if (loaded) {
    // The loaded raster is the one the run takes, as the edit shows it.
    if (auto it = v.find("RST"); it != v.end()) {
      edtRst->setText(q(it->second));
      raster_.assign(it->second);
    }
    if (auto it = v.find("PATH"); it != v.end()) edtOut->setText(q(it->second));
  }
  return true;
}

void TfrmCqo::btnCsvClick() {
  const std::string path = ui::openFile("Abrir", kCsvFilter, {});
  if (path.empty()) return;  // a cancelled dialog keeps the user's edits
  const auto found = base::resolveExisting(base::normalizeSeparators(path));
  // A path the dialog gives that cannot be found is raised as an exception for the ui::guard
  // around this handler.
  if (!found) throw std::runtime_error("No se encontró el archivo de parámetros " + path);
  if (!showValues(csvValues(base::readTextLines(*found)), true)) return;
  // The CSV edit shows the path only after its values have been accepted.
  edtCsv->setText(q(path));
}

void TfrmCqo::btnPAHClick() {
  const std::string path = ui::openFile("Abrir", kPahFilter, {});
  if (path.empty()) return;
  // Imported values pass through the same date checks, with loaded false.
  if (!showValues(importPah(path), false)) return;
  edtPAH->setText(q(path));
}

Values TfrmCqo::values() const {
  Values v;
  v["NAME"] = s(edtNme->text());
  // RST is the kept raster path, not the edit's text.
  v["RST"] = raster_.path;
  v["PATH"] = s(edtOut->text());
  for (const auto& [name, b] : spins_) v[name] = std::to_string(b->value());
  for (const auto& [name, e] : edits_) v[name] = s(e->text());
  return v;
}

void TfrmCqo::btnYesClick() {
  // The command is tied to the accept button.
  ui::Command command(this, btnYes);
  // Given before the status line is written: a run that never starts puts back what it showed.
  command.showProgressIn(cequeau::statusLine(edtMsg));
  const std::string start = nowText();
  ParamsRequest r;
  // The folder the edit shows, picked or typed.
  r.outputFolder = cequeau::typedFolder(s(edtOut->text()));
  r.raster = raster_.path;
  r.values = values();
  // A problem stops the run with a message before the status line is changed.
  if (std::string problem = paramsProblem(r); !problem.empty()) {
    ui::validation(problem);
    return;
  }
  edtMsg->setText(q("PROCESANDO ESPERE... " + start));
  std::string end;
  // writeParameters gets the start stamp and nowText for stamping its end, and it returns the end
  // text shown in the status line.
  command.run([&] { end = writeParameters(r, start, nowText); });
  edtMsg->setText(q("EL PROCESO HA FINALIZADO   " + end));
  ui::message("El proceso ha concluido con exito!!!");
}

// Because of WA_DeleteOnClose, closing also deletes the form.
void TfrmCqo::btnEndClick() { close(); }

}  // namespace cequeauparams
