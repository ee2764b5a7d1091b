// The CEQUEAU link form's inputs: the pickers of its layers (their buttons, and a double click on
// their edits), and the table-to-points form that turns a table of coordinates into the stations.
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <filesystem>

#include "cequeau/WtrCqu.hpp"
#include "gisattr/gisattr.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/grid_frame.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui.hpp"
#include "tabletools/CnvTblVlx.hpp"
#include "tabletools/typed_name.hpp"

namespace cequeau {

using gis::engine;
using ui::q;

// Only double clicks are handled here; any other event goes on to the base filter. A double click
// on one of the eight picker edits runs that edit's button handler inside ui::guard and consumes
// the event by returning true. A double click on any other watched object also goes to the base
// filter.
bool TfrmWtrCqu::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseButtonDblClick) return QWidget::eventFilter(watched, event);
  // Each edit is paired with its button's handler, so a double click on the edit and a click on
  // the button run the same code.
  const std::pair<QLineEdit*, void (TfrmWtrCqu::*)()> pickers[] = {
      {edtAlt, &TfrmWtrCqu::btnAltClick},       {edtOcp, &TfrmWtrCqu::btnOcpClick},
      {edtEMt, &TfrmWtrCqu::btnEMtClick},       {edtEHd, &TfrmWtrCqu::btnEHdClick},
      {edtCnc, &TfrmWtrCqu::btnCncClick},       {edtHdrRst, &TfrmWtrCqu::btnHdrRstClick},
      {edtHdrLne, &TfrmWtrCqu::btnHdrLneClick}, {edtHdrPlg, &TfrmWtrCqu::btnHdrPlgClick}};
  for (const auto& [edit, handler] : pickers)
    if (watched == edit) {
      // The structured binding is copied into a plain variable because a lambda cannot capture a
      // structured binding before C++20.
      const auto click = handler;
      ui::guard(this, [this, click] { (this->*click)(); });
      return true;
    }
  return QWidget::eventFilter(watched, event);
}

// Asks the engine for a file of `kind` matching `mask`. An empty answer, or a file name PthFNmExt
// cannot split, returns false and leaves both `path` and the edit as they were. On success, `path`
// gets the folder and bare name without extension, so callers append ".vct", ".rst" or ".rdc"
// themselves. The edit shows only the bare name plus `ext`.
bool TfrmWtrCqu::pick(int kind, const char* mask, const char* ext, QLineEdit* edit, std::string& path) {
  std::string file = engine().PickFile(kind, mask, 1, 0, 0);
  if (file.empty()) return false;
  std::string folder, bare, e = ext;
  if (!gisattr::PthFNmExt(file, folder, bare, e)) return false;
  path = folder + bare;
  edit->setText(q(bare + ext));
  return true;
}

// Layers are added only once an elevation has been picked. btnAltClick fills the resolution edit,
// so an empty edtAltRsl means no elevation yet, and picks made before it only record their paths.
void TfrmWtrCqu::addLayer(const std::string& file, const std::string& symbol) {
  if (!edtAltRsl->text().isEmpty()) engine().AddLayer(file, symbol, 1, 0, 255);
}

// The cell side is the x extent over the column count, read from the elevation's documentation.
// For example, 200 columns with minX 0 and maxX 5000 give a side of 25. That side goes into the
// three resolution edits and the unit texts into the labels. The elevation is then displayed, and
// the layers already picked are added onto it.
void TfrmWtrCqu::btnAltClick() {
  if (!pick(1, "*.rst", ".rst", edtAlt, elevation)) return;
  workingElevation = elevation;
  elevationMade_ = {};
  const std::string rdc = elevation + ".rdc";
  const double cols = gis::rasterDocNumber(rdc, 4);
  const double minX = gis::rasterDocNumber(rdc, 9);
  const double maxX = gis::rasterDocNumber(rdc, 10);
  // A column count of zero or less, for instance a field that could not be read, gives a side of 0
  // instead of a division by zero.
  const QString side = number(cols > 0 ? (maxX - minX) / cols : 0);
  edtAltRsl->setText(side);
  edtEHdRsl->setText(side);
  edtHdrRsl->setText(side);
  const QString units = q(engine().ReadRasterDocField(rdc, 7));
  lblCdrUnt->setText(units);
  lblEHdUnt->setText(units);
  lblHdrWdtUnt->setText(units);
  lblHdrDptUnt->setText(q(engine().ReadRasterDocField(rdc, 15)));
  speEHdChange();
  speHdrChange();
  // The grid resolution is the factor times the cell side: a factor of 10 on a side of 25 shows
  // 250.
  edtCdrRsl->setText(number(speCdrFct->value() * valueOf(edtAltRsl)));
  engine().DisplayFile(elevation + ".rst", "quant", 0, 1, 0, 0, 0, -1, elevation + ".rst");
  // Which layers are added back depends on the group: with grbPrp shown, all nine river and lake
  // slots that hold a path; otherwise the basin, with its conversion run again, and the
  // meteorological stations. The hydrometric stations are added in both cases.
  if (!grbPrp->isHidden()) {
    for (std::size_t k = 0; k < 9; ++k) {
      if (!rivers[k].empty()) engine().AddLayer(rivers[k] + ".vct", "LineSldUniformBlue3", 1, 0, 255);
      if (!lakes[k].empty()) engine().AddLayer(lakes[k] + ".vct", "PolySldUniformBlue3", 1, 0, 255);
    }
  } else {
    if (!edtCnc->text().isEmpty()) {
      engine().AddLayer(basin + ".vct", "PolyOutUniformBlue2", 1, 0, 255);
      CquConvertCncCdr(basin);
    }
    if (!edtEMt->text().isEmpty()) engine().AddLayer(meteoStations, stationSymbol(false), 1, 0, 255);
  }
  if (!edtEHd->text().isEmpty()) engine().AddLayer(hydroStations + ".vct", stationSymbol(true), 1, 0, 255);
}

void TfrmWtrCqu::btnEHdClick() {
  // hydrocycle's build copies the stations with whole-number identifiers in each command that
  // reads them (wholeNumberStations), not here: a pick writes nothing into the working folder.
  if (!pick(35, "*.vct", ".vct", edtEHd, hydroStations)) return;
  // A new pick clears stationsMade_, as the basin pick clears basinMade_ and the elevation pick
  // elevationMade_.
  stationsMade_ = {};
  addLayer(hydroStations + ".vct", stationSymbol(true));
}

void TfrmWtrCqu::btnCncClick() {
  if (!pick(37, "*.vct", ".vct", edtCnc, basin)) return;
  basinMade_ = {};
  addLayer(basin + ".vct", "PolyOutUniformBlue2");
  CquConvertCncCdr(basin);
}

// The land cover and hydrography rasters only record their path and edit text; no layer is added
// for them.
void TfrmWtrCqu::btnOcpClick() { pick(1, "*.rst", ".rst", edtOcp, landCover); }

void TfrmWtrCqu::btnEMtClick() {
  if (pick(35, "*.vct", ".vct", edtEMt, meteoStations)) addLayer(meteoStations, stationSymbol(false));
}

void TfrmWtrCqu::btnHdrRstClick() { pick(1, "*.rst", ".rst", edtHdrRst, hydrography); }

void TfrmWtrCqu::btnHdrLneClick() {
  // The spin chooses the slot, a value of 1 filling rivers[0]. The reference is taken before the
  // pick so that a successful pick writes straight into that slot.
  std::string& slot = rivers[std::size_t(speHdrLne->value() - 1)];
  if (pick(36, "*.vct", ".vct", edtHdrLne, slot)) addLayer(slot + ".vct", "LineSldUniformBlue3");
}

void TfrmWtrCqu::btnHdrPlgClick() {
  std::string& slot = lakes[std::size_t(speHdrPlg->value() - 1)];
  if (pick(37, "*.vct", ".vct", edtHdrPlg, slot)) addLayer(slot + ".vct", "PolySldUniformBlue3");
}

void TfrmWtrCqu::takeTableStations(bool hydrometric, const QString& vector) {
  // The run reads the stations' stored path, not the edit: both follow the new vector, found
  // where the picker would find it (the form writes it into the working folder).
  const std::string file = tabletools::typedFile(ui::s(vector), {}, {".vct"});
  // A vector that cannot be found leaves the stations, the edits and the layers unchanged.
  if (file.empty()) return;
  std::string path = file, folder, bare, ext = ".vct";
  if (!gisattr::PthFNmExt(path, folder, bare, ext)) return;
  // Only the hydrometric branch clears stationsMade_; the meteorological stations have no such
  // flag to reset.
  if (hydrometric) {
    hydroStations = folder + bare;
    stationsMade_ = {};
    edtEHd->setText(q(bare + ".vct"));
    addLayer(hydroStations + ".vct", stationSymbol(true));
  } else {
    meteoStations = folder + bare;
    edtEMt->setText(q(bare + ".vct"));
    addLayer(meteoStations, stationSymbol(false));
  }
}

// The meteorological button runs the same handler, passing itself so that the handler can tell the
// two kinds apart.
void TfrmWtrCqu::btnEMtTblClick() { btnEHdTblClick(btnEMtTbl); }

// The two builds differ. In hydrocycle's build (hydro()), this form hides and shows again when the
// table form closes. In the other build, the table form opens beside this one, and the clicked
// button stays disabled until the table form is destroyed.
void TfrmWtrCqu::btnEHdTblClick(QPushButton* clicked) {
  if (hydro()) {
    // hydrocycle's conversion form tells its caller by the blanks ending its caption: one for the
    // hydrometric stations, two for the meteorological ones. It takes this form's place and hands
    // back the new point vector when it closes.
    const bool hydrometric = clicked == btnEHdTbl;
    auto* form = new tabletools::TfrmCnvTblVlx(nullptr, tabletools::Build::Hydrocycle);
    // The form deletes itself when closed. That deletion is what emits the destroyed signal the
    // other branch waits on.
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->setWindowTitle(QString::fromUtf8("Conversión de una tabla en un vector de puntos") +
                         (hydrometric ? " " : "  "));
    tableForm_ = form;
    // The lambdas test `self` before use, and each connection also has this form as its context
    // object.
    QPointer<TfrmWtrCqu> self = this;
    connect(form, &tabletools::TfrmCnvTblVlx::resultReady, this, [self, hydrometric](const QString& vector) {
      if (self) self->takeTableStations(hydrometric, vector);
    });
    connect(form, &tabletools::TfrmCnvTblVlx::closed, this, [self] {
      if (!self) return;
      ui::placeOnScreen(self, {0, 78});
      self->show();
      self->raise();
    });
    hide();
    form->show();
    form->raise();
    return;
  }
  auto* form = new tabletools::TfrmCnvTblVlx(nullptr, tabletools::Build::Mar2008, tabletools::Mar2008Caller::Cequeaulink);
  form->setAttribute(Qt::WA_DeleteOnClose);
  tableForm_ = form;
  // Only the clicked button is disabled here; the destroyed handler re-enables both.
  clicked->setEnabled(false);
  const bool hydrometric = clicked == btnEHdTbl;
  QPointer<TfrmWtrCqu> self = this;
  connect(form, &tabletools::TfrmCnvTblVlx::resultReady, this, [self, hydrometric](const QString& vector) {
    if (self) self->takeTableStations(hydrometric, vector);
  });
  connect(form, &QObject::destroyed, this, [self] {
    if (!self) return;
    self->btnEHdTbl->setEnabled(true);
    self->btnEMtTbl->setEnabled(true);
    self->show();
  });
  form->show();
}

}  // namespace cequeau
