/*
 * Builds the hydrometric import window and turns what the user picks into an ImportRequest for
 * importHydrometric. The constructor lays out the input, table, output and period groups, fills
 * the two combos, and wires each button to its handler through ui::guard. The pick handlers fill
 * the read-only fields and the kept paths station_ and zone_, which request() later reads together
 * with the controls. btnYesClick checks the request with importProblem, runs the import inside a
 * ui::Command, and reports missing rasters and warnings. stationRasters_ carries, per output
 * folder, the station raster files that this window's vector-route runs made.
 */
#include "cequeau/hydroimport/ExtHdr.hpp"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "cequeau/columns.hpp"
#include "cequeau/hydroimport/hydro_import.hpp"
#include "cequeau/period_spins.hpp"
#include "cequeau/status_line.hpp"
#include "cequeau/table_group.hpp"
#include "platform/base/files.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/command.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui.hpp"

namespace hydroimport {

namespace {
using ui::q;
using ui::s;

}  // namespace

TfrmCqo::TfrmCqo(QWidget* parent) : QWidget(parent) {
  // The form is deleted when it closes, so no caller keeps it after close().
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromUtf8("Importación de archivos hidrométricos"));

  auto* grbInp = new QGroupBox("Datos de entrada");
  auto* gi = new QGridLayout(grbInp);
  edtVct = new QLineEdit;
  edtVct->setReadOnly(true);
  edtVct->setMinimumWidth(300);
  btnVct = new QPushButton(".vct");
  btnVct->setToolTip("Archivo vectorial");
  btnTxt = new QPushButton(".csv");
  btnTxt->setToolTip("Archivo de texto");
  edtRst = new QLineEdit;
  edtRst->setReadOnly(true);
  btnRst = new QPushButton(".rst");
  btnRst->setToolTip("Archivo raster");
  gi->addWidget(new QLabel(QString::fromUtf8("Estación hidrométrica:")), 0, 0, 1, 3);
  gi->addWidget(edtVct, 1, 0);
  gi->addWidget(btnVct, 1, 1);
  gi->addWidget(btnTxt, 1, 2);
  gi->addWidget(new QLabel("Zona de estudio:"), 2, 0, 1, 3);
  gi->addWidget(edtRst, 3, 0);
  gi->addWidget(btnRst, 3, 1);

  const cequeau::TableGroup table = cequeau::makeTableGroup(QString::fromUtf8("Base de datos hidrométricos"),
                                                            "Nombre de la base de datos:");
  edtCsv = table.edtCsv;
  btnCsv = table.btnCsv;
  cmbNdt = table.cmbNdt;
  cmbSpr = table.cmbSpr;

  auto* grbOut = new QGroupBox("Datos de salida");
  auto* go = new QGridLayout(grbOut);
  edtOut = new QLineEdit;
  edtOut->setMinimumWidth(220);
  btnOut = new QPushButton("1");
  btnOut->setToolTip("Carpeta donde se desea guardar los archivos procesados");
  edtPre = new QLineEdit;
  go->addWidget(new QLabel("Carpeta de salida:"), 0, 0, 1, 2);
  go->addWidget(edtOut, 1, 0);
  go->addWidget(btnOut, 1, 1);
  go->addWidget(new QLabel("Prefijo para los archivos:"), 2, 0, 1, 2);
  go->addWidget(edtPre, 3, 0);

  auto* grbPrd = new QGroupBox(QString::fromUtf8("Periodo de importación"));
  auto* gp = new QGridLayout(grbPrd);
  const cequeau::PeriodSpins period = cequeau::addPeriodSpins(gp);
  speStrDay = period.speStrDay;
  speStrMnt = period.speStrMnt;
  speStrYrd = period.speStrYrd;
  speEndDay = period.speEndDay;
  speEndMnt = period.speEndMnt;
  speEndYrd = period.speEndYrd;
  gp->setRowStretch(3, 1);

  QHBoxLayout* buttons = cequeau::commandRow("Aceptar", btnYes, btnEnd, edtMsg);
  auto* grid = new QGridLayout;
  grid->addWidget(grbInp, 0, 0);
  grid->addWidget(table.group, 1, 0);
  grid->addWidget(grbOut, 0, 1);
  grid->addWidget(grbPrd, 1, 1);
  auto* v = new QVBoxLayout(this);
  v->addLayout(grid);
  v->addLayout(buttons);
  v->addWidget(edtMsg);

  // FormCreate
  edtMsg->setText("Cargando datos...");
  // Both combos are filled here, before chooseTableDefaults picks among their items and before
  // their signals are connected; fillOnce's flag keeps later text changes from refilling them.
  cmbNdtChange();
  cmbSprChange();
  cequeau::chooseTableDefaults(table);

  // Wraps a member handler so that ui::guard runs it with this form as owner; the close button and
  // the combos are connected without it.
  auto guarded = [this](void (TfrmCqo::*slot)()) { return [this, slot] { ui::guard(this, [&] { (this->*slot)(); }); }; };
  connect(btnVct, &QPushButton::clicked, this, guarded(&TfrmCqo::btnVctClick));
  connect(btnTxt, &QPushButton::clicked, this, guarded(&TfrmCqo::btnTxtClick));
  connect(btnRst, &QPushButton::clicked, this, guarded(&TfrmCqo::btnRstClick));
  connect(btnCsv, &QPushButton::clicked, this, guarded(&TfrmCqo::btnCsvClick));
  connect(btnOut, &QPushButton::clicked, this, guarded(&TfrmCqo::btnOutClick));
  connect(btnYes, &QPushButton::clicked, this, guarded(&TfrmCqo::btnYesClick));
  connect(btnEnd, &QPushButton::clicked, this, [this] { btnEndClick(); });
  connect(cmbNdt, &QComboBox::currentTextChanged, this, [this] { cmbNdtChange(); });
  connect(cmbSpr, &QComboBox::currentTextChanged, this, [this] { cmbSprChange(); });
  edtVct->installEventFilter(this);
  edtRst->installEventFilter(this);
  edtCsv->installEventFilter(this);
  adjustSize();
}

// A double click on one of the three read-only fields acts as its button and is consumed by
// returning true; every other event and object goes to QWidget.
bool TfrmCqo::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    if (watched == edtVct) ui::guard(this, [&] { btnVctClick(); });
    else if (watched == edtRst) ui::guard(this, [&] { btnRstClick(); });
    else if (watched == edtCsv) ui::guard(this, [&] { btnCsvClick(); });
    else return QWidget::eventFilter(watched, event);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TfrmCqo::cmbNdtChange() {
  cequeau::fillOnce(cmbNdt, ndtFilled_, {"NO_D", QString::fromUtf8("<vacío>"), "-99999", "-1000"});
}

void TfrmCqo::cmbSprChange() { cequeau::fillOnce(cmbSpr, sprFilled_, cequeau::separatorItems()); }

void TfrmCqo::btnVctClick() {
  // The vector's own extension replaces the one a text list left.
  if (!station_.pick(35, "*.vct", ".vct")) return;
  edtVct->setText(q(station_.name));
  edtMsg->setText("Archivo vectorial... OK");
}

void TfrmCqo::btnTxtClick() {
  // The list route: the file's path goes into the same field as a vector's name, and assign gives
  // station_ an extension other than ".vct", so request() takes the list route.
  const std::string path = ui::openFile("Abrir", cequeau::kTableFilter, station_.folder);
  if (path.empty()) return;
  edtVct->setText(q(path));
  station_.assign(path);
}

void TfrmCqo::btnRstClick() {
  if (!zone_.pick(1, "*.rst")) return;
  edtRst->setText(q(zone_.name));
  edtMsg->setText("Archivo raster... OK");
}

void TfrmCqo::btnCsvClick() {
  // Opened with no starting folder, unlike the station list, which starts in station_'s folder.
  const std::string path = ui::openFile("Abrir", cequeau::kTableFilter, {});
  if (path.empty()) return;
  edtCsv->setText(q(path));
}

void TfrmCqo::btnOutClick() {
  const std::string folder = ui::browseFolder("Seleccione una carpeta", ui::documentsFolder());
  if (folder.empty()) return;
  std::string f = base::normalizeSeparators(folder);
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  edtOut->setText(q(f));
  edtMsg->setText("Carpeta de salida... OK");
}

ImportRequest TfrmCqo::request() const {
  ImportRequest r;
  r.outputFolder = cequeau::typedFolder(s(edtOut->text()));
  // The vector route is taken only when the kept station path ends in ".vct", in any letter case.
  r.vectorRoute = base::equalsNoCase(station_.ext, ".vct");
  r.stationVector = station_.path;
  r.zoneRaster = zone_.path;
  // Holds the vector's name or the list's path; importHydrometric reads it only on the list route.
  r.stationList = s(edtVct->text());
  r.table = s(edtCsv->text());
  const std::string ndt = s(cmbNdt->currentText());
  // "<vacío>" gives an empty marker, so a day whose trimmed text is empty counts as missing.
  r.missing = ndt == "<vacío>" ? std::string() : ndt;
  r.separator = cequeau::separatorText(s(cmbSpr->currentText()));
  r.prefix = s(edtPre->text());
  r.startDay = speStrDay->value();
  r.startMonth = speStrMnt->value();
  r.startYear = speStrYrd->value();
  r.endDay = speEndDay->value();
  r.endMonth = speEndMnt->value();
  r.endYear = speEndYrd->value();
  return r;
}

void TfrmCqo::btnYesClick() {
  ui::Command command(this, btnYes);
  // Given before the status line is written: a run that never starts puts back what it showed.
  command.showProgressIn(cequeau::statusLine(edtMsg));
  const ImportRequest r = request();
  // An invalid request is shown as a validation message and nothing is run.
  if (std::string problem = importProblem(r); !problem.empty()) {
    ui::validation(problem);
    return;
  }
  edtMsg->setText("Procesando espere...");
  ImportResult result;
  // operator[] creates the folder's entry on its first use; a std::map element keeps its address,
  // so the pointer stays valid through the run.
  base::MadeFiles* stationRaster = &stationRasters_[r.outputFolder];
  try {
    command.run([&] { result = importHydrometric(r, stationRaster); });
  } catch (...) {
    // A refused table leaves no step of the run on the status line (a run that never started has
    // put back what it showed before).
    if (!command.putBack()) edtMsg->setText("");
    // Rethrown so that the guard around this handler reports the error.
    throw;
  }
  // rasters stays false when the output folder had no station raster; the value files were still
  // written.
  if (!result.rasters)
    ui::message("La carpeta de salida " + r.outputFolder +
                " no tiene la imagen de estaciones ~$~EMt.rst (se crea al importar con un archivo vectorial): "
                "no se crearon las imágenes diarias.");
  edtMsg->setText("EL PROCESO HA FINALIZADO");
  const std::string warnings = importWarnings(result);
  ui::message("El proceso ha concluido con exito!!!" + (warnings.empty() ? std::string() : "\n\n" + warnings));
}

void TfrmCqo::btnEndClick() { close(); }

}  // namespace hydroimport
