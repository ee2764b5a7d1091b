/*
 * Builds the fixed-size main-stream window and collects its inputs: an elevation raster, a station
 * as a vector or raster, an optional watershed limit as a vector or raster, a threshold and an
 * output name. Each picker stores the full path and a vector flag, shows the bare name and, once a
 * model is named, draws vectors as layers. btnOkClick assembles a MainStreamRequest, validates it,
 * asks before overwriting an existing .mdb, then runs traceMainStream under a ui::Command, adds
 * the line collection and deletes the temporary files.
 */
#include "terrain/RvrPrc.hpp"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>

#include "gisattr/cleanup.hpp"
#include "gisattr/gisattr.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/command.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/ui.hpp"
#include "terrain/form_parts.hpp"
#include "terrain/rvr_command.hpp"

namespace terrain {
namespace {

using gis::engine;

}  // namespace

TFrmRvrPrc::TFrmRvrPrc(QWidget* parent) : QWidget(parent, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Corriente Principal");
  // A single fixed border: no maximise box, no resizing.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  auto* main = new QVBoxLayout(this);
  main->setContentsMargins(6, 4, 6, 6);
  main->setSpacing(4);

  auto* grbIn = new QGroupBox("Base de Geodatos");
  auto* gi = new QGridLayout(grbIn);
  edtAlt = new QLineEdit;
  edtAlt->setReadOnly(true);
  btnAlt = new QPushButton(".rst");
  gi->addWidget(new QLabel(QString::fromUtf8("Modelo Numérico de Altitud:")), 0, 0, 1, 3);
  gi->addWidget(edtAlt, 1, 0);
  gi->addWidget(btnAlt, 1, 1);
  edtEHd = new QLineEdit;
  edtEHd->setReadOnly(true);
  btnEHdVct = new QPushButton(".vct");
  btnEHdRst = new QPushButton(".rst");
  gi->addWidget(new QLabel(QString::fromUtf8("Estación Hidrométrica:")), 2, 0, 1, 3);
  gi->addWidget(edtEHd, 3, 0);
  gi->addWidget(btnEHdVct, 3, 1);
  gi->addWidget(btnEHdRst, 3, 2);
  cbxWsh = new QCheckBox(QString::fromUtf8("Límite de cuenca"));
  gi->addWidget(cbxWsh, 4, 0, 1, 3);
  edtWsh = new QLineEdit;
  edtWsh->setReadOnly(true);
  btnWshVct = new QPushButton(".vct");
  btnWshRst = new QPushButton(".rst");
  gi->addWidget(edtWsh, 5, 0);
  gi->addWidget(btnWshVct, 5, 1);
  gi->addWidget(btnWshRst, 5, 2);
  // The threshold stays text, with 250 as its default; mainStreamProblem judges it.
  edtUmb = new QLineEdit("250");
  auto* lblUmb = new QLabel("Valor del umbral para corrientes");
  lblUmb->setWordWrap(true);
  gi->addWidget(lblUmb, 6, 0);
  gi->addWidget(edtUmb, 6, 1, 1, 2);
  for (QPushButton* b : {btnAlt, btnEHdVct, btnEHdRst, btnWshVct, btnWshRst}) b->setMaximumWidth(44);
  main->addWidget(grbIn);

  auto* grbOut = new QGroupBox("Resultados");
  auto* go = new QGridLayout(grbOut);
  edtRvr = new QLineEdit;
  btnRvr = new QPushButton(".vlx");
  btnRvr->setMaximumWidth(44);
  go->addWidget(new QLabel("Corriente Principal:"), 0, 0, 1, 2);
  go->addWidget(edtRvr, 1, 0);
  go->addWidget(btnRvr, 1, 1);
  main->addWidget(grbOut);

  auto* row = new QHBoxLayout;
  btnOk = new QPushButton("Aceptar");
  btnCls = new QPushButton("Cancelar");
  btnHlp = new QPushButton("Ayuda");  // no action
  row->addWidget(btnOk);
  row->addWidget(btnCls);
  row->addWidget(btnHlp);
  // Three buttons across the narrow form: narrower than the style's default minimum.
  for (QPushButton* b : {btnOk, btnCls, btnHlp}) b->setMinimumWidth(66);
  main->addLayout(row);

  // The watershed row stays hidden until cbxWsh is checked but keeps its space.
  ui::keepSpaceWhenHidden({edtWsh, btnWshVct, btnWshRst});
  edtWsh->hide();
  btnWshVct->hide();
  btnWshRst->hide();

  auto guarded = [this](void (TFrmRvrPrc::*slot)()) { return [this, slot] { ui::guard(this, [&] { (this->*slot)(); }); }; };
  connect(btnAlt, &QPushButton::clicked, this, guarded(&TFrmRvrPrc::btnAltClick));
  onDoubleClick(edtAlt, [this] { btnAltClick(); });
  connect(btnEHdVct, &QPushButton::clicked, this, guarded(&TFrmRvrPrc::btnEHdVctClick));
  onDoubleClick(edtEHd, [this] { btnEHdVctClick(); });
  connect(btnEHdRst, &QPushButton::clicked, this, guarded(&TFrmRvrPrc::btnEHdRstClick));
  connect(btnWshVct, &QPushButton::clicked, this, guarded(&TFrmRvrPrc::btnWshVctClick));
  onDoubleClick(edtWsh, [this] { btnWshVctClick(); });
  connect(btnWshRst, &QPushButton::clicked, this, guarded(&TFrmRvrPrc::btnWshRstClick));
  connect(cbxWsh, &QCheckBox::clicked, this, guarded(&TFrmRvrPrc::cbxWshClick));
  connect(btnRvr, &QPushButton::clicked, this, guarded(&TFrmRvrPrc::btnRvrClick));
  onDoubleClick(edtRvr, [this] { edtRvrDblClick(); });
  connect(btnOk, &QPushButton::clicked, this, guarded(&TFrmRvrPrc::btnOkClick));
  connect(btnCls, &QPushButton::clicked, this, &QWidget::close);

  for (QGridLayout* g : {gi, go}) {
    g->setContentsMargins(6, 4, 6, 4);
    g->setVerticalSpacing(2);
    g->setHorizontalSpacing(4);
  }
  setFixedSize(kWidth, kHeight);
  ui::placeOnScreen(this, {820, 70});
}

void TFrmRvrPrc::btnAltClick() {
  const auto p = pickAndResolve(1, "", ".rst");
  if (!p) return;
  dem = p->full;
  edtAlt->setText(q(p->bare));
  engine().DisplayFile(dem, "Quant", 0);
  // Vectors picked before the model are added now, over it; a raster station or watershed is not
  // drawn.
  if (stationVector && !edtEHd->text().isEmpty()) engine().AddLayer(station, "Pnt_C08UniformRed1", 1, 0, 255);
  if (cbxWsh->isChecked() && watershedVector && !edtWsh->text().isEmpty())
    engine().AddLayer(watershed, "PolyOutUniformBlack1", 1, 0, 255);
}

void TFrmRvrPrc::btnEHdVctClick() {
  const auto p = pickAndResolve(35, "", ".vct");
  if (!p) return;
  station = p->full;
  // station and stationVector change together, and the request carries both, so the flag always
  // describes the stored file.
  stationVector = true;
  edtEHd->setText(q(p->bare));
  if (!edtAlt->text().isEmpty()) engine().AddLayer(station, "Pnt_C08UniformRed1", 1, 0, 255);
}

void TFrmRvrPrc::btnEHdRstClick() {
  const auto p = pickAndResolve(1, "", ".rst");
  if (!p) return;
  station = p->full;
  stationVector = false;
  // A raster station is stored and named but not drawn.
  edtEHd->setText(q(p->bare));
}

void TFrmRvrPrc::btnWshVctClick() {
  const auto p = pickAndResolve(37, "", ".vct");
  if (!p) return;
  watershed = p->full;
  watershedVector = true;
  edtWsh->setText(q(p->bare));
  if (!edtAlt->text().isEmpty()) engine().AddLayer(watershed, "PolyOutUniformBlack1", 1, 0, 255);
}

void TFrmRvrPrc::btnWshRstClick() {
  const auto p = pickAndResolve(1, "", ".rst");
  if (!p) return;
  watershed = p->full;
  watershedVector = false;
  edtWsh->setText(q(p->bare));
}

void TFrmRvrPrc::cbxWshClick() {
  const bool on = cbxWsh->isChecked();
  edtWsh->setVisible(on);
  btnWshVct->setVisible(on);
  btnWshRst->setVisible(on);
  // Unchecking clears the edit, so btnOkClick sends no watershed even though watershed keeps its
  // old path.
  if (!on) edtWsh->clear();
}

void TFrmRvrPrc::btnRvrClick() {
  const std::string chosen = ui::saveFile("", "Archivo de liga vectorial (*.vlx)|*.vlx", engine().GetWorkingFolder(),
                                          engine().SuggestFileName() + ".vlx", "vlx");
  if (chosen.empty()) return;
  // Only the stem is shown: "main.vlx" appears as "main".
  edtRvr->setText(q(std::filesystem::path(chosen).stem().string()));
}

void TFrmRvrPrc::edtRvrDblClick() { edtRvr->setText(q(engine().SuggestFileName())); }

void TFrmRvrPrc::btnOkClick() {
  MainStreamRequest r;
  r.workingFolder = engine().GetWorkingFolder();
  // A path is sent only while its edit shows a name; the edits are read-only, so their text comes
  // from the pickers alone.
  r.dem = edtAlt->text().isEmpty() ? std::string() : dem;
  r.station = edtEHd->text().isEmpty() ? std::string() : station;
  r.stationVector = stationVector;
  r.useWatershed = cbxWsh->isChecked();
  r.watershed = edtWsh->text().isEmpty() ? std::string() : watershed;
  r.watershedVector = watershedVector;
  r.threshold = s(edtUmb->text().trimmed());
  r.name = s(edtRvr->text().trimmed());
  // A watershed is required only while cbxWsh is checked.
  if (r.dem.empty() || r.station.empty() || r.name.empty() || (r.useWatershed && r.watershed.empty())) {
    ui::validation("Llenar todos los campos en blanco.");
    return;
  }
  if (const std::string problem = mainStreamProblem(r); !problem.empty()) {
    ui::validation(problem);
    return;
  }
  // Any answer other than Yes, including Cancel, leaves before the run.
  if (std::filesystem::exists(r.workingFolder + r.name + ".mdb") &&
      ui::question("Output file DataBase exists. Overwrite?", "Warning", ui::Buttons::YesNoCancel,
                   ui::Icon::Warning) != ui::Answer::Yes)
    return;
  ui::Command command(this, btnOk);
  MainStreamResult res;
  command.run([&] {
    ui::progress("Corriente principal", 0, 0);
    res = traceMainStream(r);
    // The collection as this run wrote it, before another window may write the same name; then
    // the cleanup.
    engine().AddLayer(r.workingFolder + r.name + ".ClvCnc", "LineSldUniformBlue2", 1, 0, 255);
    gisattr::DeleteTmpFiles(r.workingFolder);
  });
  // Warnings are shown one by one after the command has ended.
  for (const std::string& w : res.warnings) ui::message(w);
}

}  // namespace terrain
