/*
 * Drives the precipitation and climate-variable form, from reading a station collection to
 * starting the run. Picking a .vlx checks it, lists its table's columns and keeps the collection's
 * parts in members. addStationLayer and readRequest use those parts later. The user moves fields
 * into the chosen list, which turns the Sum/Average options on or off. The shared ZonePicker holds
 * the zone and grid; the first collection read sets that grid when no zone is chosen yet. Accept
 * copies the controls into a PrcRequest, validates it, asks before overwriting and then runs
 * runPrecipitation through a ui::Command.
 */
#include "hydrocycle/HdrCcl_Prc.hpp"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cstring>
#include <filesystem>

#include "gisattr/gisattr.hpp"
#include "hydrocycle/HdrCcl_Utl.hpp"
#include "hydrocycle/HdrCcl_WshDlm.hpp"
#include "hydrocycle/form_parts.hpp"
#include "hydrocycle/names.hpp"
#include "hydrocycle/prc_command.hpp"
#include "hydrocycle/station_collection.hpp"
#include "hydrocycle/widgets.hpp"
#include "hydrocycle/zone_picker.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/db/database.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/command.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui.hpp"

namespace hydrocycle {
namespace {

namespace fs = std::filesystem;

using gis::engine;

using ui::q;
using ui::s;

// Splits the path with gisattr::PthFNmExt and keeps only the bare name, so the folder and
// extension parts are dropped.
std::string bareName(std::string file, std::string ext = {}) {
  std::string folder, bare;
  gisattr::PthFNmExt(file, folder, bare, ext);
  return bare;
}

// Texts are taken as UTF-8; the tooltip is set only when a hint is given, and auto-default is
// turned off on every button made here.
QPushButton* button(const char* text, QWidget* parent, const char* hint = nullptr) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  if (hint) b->setToolTip(QString::fromUtf8(hint));
  b->setAutoDefault(false);
  return b;
}

// The message readRequest shows when any required edit is empty.
const char* const kFill = "Llenar campos en blanco.";

}  // namespace

// The form has no parent, so it is its own top-level window; WA_DeleteOnClose makes each close()
// destroy it, which is why the caller is held as a QPointer.
TfrmPrc::TfrmPrc(QWidget* caller) : QWidget(nullptr), caller_(caller) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  setWindowTitle(QString::fromUtf8("Precipitación"));
  build();
  // The form sizes itself to its content, also when the climate variant shows more rows.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  adjustSize();
  // Runs after adjustSize so the placement uses the final, content-fitted size; setClimateVariant
  // repeats both steps after it shows more rows.
  ui::placeOnScreen(this, {0, 78});
}

// The chosen list empties itself as its children go: the total options must not follow then.
TfrmPrc::~TfrmPrc() { disconnect(lsbSlc->model(), nullptr, this, nullptr); }

// ZonePicker owns the zone and the grid; these only forward to it, so they need build to have
// created zones.
const ZoneSource& TfrmPrc::zone() const { return zones->zone(); }
const StudyGrid& TfrmPrc::grid() const { return zones->grid(); }

// The zone controls are the shared ZonePicker's; these are their handlers under the form's names.
void TfrmPrc::btnRgnRstClick() { zones->btnRgnRstClick(); }
void TfrmPrc::btnRgnRgfClick() { zones->btnRgnRgfClick(); }
void TfrmPrc::btnVctVlxClick() { zones->btnVctVlxClick(); }
void TfrmPrc::btnRstClick() { zones->btnRstClick(); }
void TfrmPrc::cmbRslChange() { zones->cmbRslChange(); }
void TfrmPrc::edtXmnChange() { zones->edtXmnChange(); }
void TfrmPrc::edtYmnChange() { zones->edtYmnChange(); }
void TfrmPrc::speClsChange() { zones->speClsChange(); }
void TfrmPrc::speRwsChange() { zones->speRwsChange(); }
void TfrmPrc::chbRstClick() { zones->chbRstClick(); }

void TfrmPrc::build() {
  // Two columns, so the form fits the height of a laptop screen: the data on the left, the method
  // and the results (with the buttons) on the right, read in that order.
  auto* main = new QHBoxLayout(this);
  auto* right = new QVBoxLayout();

  // Base de Geodatos
  grbBGd = new QGroupBox(QString::fromUtf8("Base de Geodatos"), this);
  auto* g = new QGridLayout(grbBGd);
  lblVlx = new QLabel(QString::fromUtf8("Precipitación:"), grbBGd);
  edtVlx = new QLineEdit(grbBGd);
  edtVlx->setReadOnly(true);
  btnVlxIn = button(".vlx", grbBGd, "Colección vectorial");
  lblDtsFlt = new QLabel(QString::fromUtf8("Datos faltantes:"), grbBGd);
  cmbDtsFlt = new QComboBox(grbBGd);
  cmbDtsFlt->setEditable(true);
  // Editable, so a missing-value code other than the three offered can be typed; readRequest takes
  // the current text trimmed, with -99999 as the default.
  cmbDtsFlt->addItems({"-99999", "0", "99999"});
  cmbDtsFlt->setCurrentIndex(0);
  cmbDtsFlt->setToolTip(QString::fromUtf8("Valor para datos faltantes de entrada"));
  // Hidden until btnVlxInClick reads a collection; keepSpaceWhenHidden keeps the row's room
  // meanwhile.
  lblDtsFlt->setVisible(false);
  cmbDtsFlt->setVisible(false);
  g->addWidget(lblVlx, 0, 0);
  g->addWidget(edtVlx, 0, 1, 1, 2);
  g->addWidget(btnVlxIn, 0, 3);
  g->addWidget(lblDtsFlt, 1, 0);
  g->addWidget(cmbDtsFlt, 1, 1);
  lblMNA = new QLabel(QString::fromUtf8("Modelo Numérico de Altitud:"), grbBGd);
  edtMNA = new QLineEdit(grbBGd);
  edtMNA->setReadOnly(true);
  btnMNA = button(".rst", grbBGd);
  // The elevation-model row starts hidden and disabled. setClimateVariant shows it and rdbRgsClick
  // enables it, so only the regression path can fill it.
  for (QWidget* w : {static_cast<QWidget*>(lblMNA), static_cast<QWidget*>(edtMNA), static_cast<QWidget*>(btnMNA)}) {
    w->setVisible(false);
    w->setEnabled(false);
  }
  g->addWidget(lblMNA, 2, 0);
  g->addWidget(edtMNA, 2, 1, 1, 2);
  g->addWidget(btnMNA, 2, 3);
  btnObtWsh = button("Delimitación", grbBGd);
  // Created hidden; its click opens the delimitation form handled in btnObtWshClick.
  btnObtWsh->setVisible(false);

  auto* lists = new QGridLayout();
  lists->addWidget(new QLabel(QString::fromUtf8("Campos de la tabla"), grbBGd), 0, 0);
  lblSlc = new QLabel(QString::fromUtf8("Campos para procesar"), grbBGd);
  lists->addWidget(lblSlc, 0, 1);
  lsbItm = new QListWidget(grbBGd);
  // The table's fields can only be dragged out of this list; lsbSlc accepts the drops, and
  // setSource names this list as the place they come from.
  lsbItm->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lsbItm->setDragEnabled(true);
  lsbItm->setDragDropMode(QAbstractItemView::DragOnly);
  lsbSlc = new FieldDropList(grbBGd);
  lsbSlc->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lsbSlc->setSource(lsbItm);
  lsbItm->setFixedHeight(120);
  lsbSlc->setFixedHeight(120);
  lists->addWidget(lsbItm, 1, 0);
  lists->addWidget(lsbSlc, 1, 1);
  auto* totals = new QHBoxLayout();
  rdbAdd = new QRadioButton(QString::fromUtf8("Suma"), grbBGd);
  rdbAvg = new QRadioButton(QString::fromUtf8("Promedio"), grbBGd);
  // Both total options stay off until setTotalOptions sees at least two chosen fields.
  rdbAdd->setEnabled(false);
  rdbAvg->setEnabled(false);
  totals->addWidget(rdbAdd);
  totals->addWidget(rdbAvg);
  totals->addStretch();
  lists->addLayout(totals, 2, 1);
  g->addLayout(lists, 3, 0, 1, 4);

  // The ZonePicker builds the zone edit, its pickers and the grid group. The form's members alias
  // those widgets, so they keep the names used across the form. The three zone pickers stay
  // disabled until a collection is read.
  zones = new ZonePicker(grbBGd);
  edtRgn = zones->edtRgn;
  btnRgnRst = zones->btnRgnRst;
  btnRgnRgf = zones->btnRgnRgf;
  btnVctVlx = zones->btnVctVlx;
  grbSpt = zones->grbSpt;
  cmbRsl = zones->cmbRsl;
  lblUnt = zones->lblUnt;
  edtXmn = zones->edtXmn;
  edtYmn = zones->edtYmn;
  edtXmx = zones->edtXmx;
  edtYmx = zones->edtYmx;
  speCls = zones->speCls;
  speRws = zones->speRws;
  chbRst = zones->chbRst;
  edtRst = zones->edtRst;
  btnRst = zones->btnRst;
  for (QPushButton* b : {btnRgnRst, btnRgnRgf, btnVctVlx}) b->setEnabled(false);
  g->addWidget(zones, 4, 0, 1, 4);
  main->addWidget(grbBGd);

  // Método
  grbMth = new QGroupBox(QString::fromUtf8("Método"), this);
  auto* m = new QGridLayout(grbMth);
  rdbInt = new QRadioButton(QString::fromUtf8("Interpolación"), grbMth);
  rdbInt->setChecked(true);
  cmbMthInt = new QComboBox(grbMth);
  // These texts are compared literally in cmbMthIntChange and readRequest, so renaming an item
  // changes which method runs.
  cmbMthInt->addItems({"Interpol", "Trend"});
  edtExp = new QLabel(QString::fromUtf8("Exponente del peso de distancia"), grbMth);
  SpeVlu = new QSpinBox(grbMth);
  // The range 1–2 fits Interpol's distance exponent; cmbMthIntChange switches it to 1–9 for Trend.
  SpeVlu->setRange(1, 2);
  SpeVlu->setValue(1);
  rdbRgs = new QRadioButton(QString::fromUtf8("Ajuste de temperatura por altitud (Regresión lineal)"), grbMth);
  rdbRgs->setVisible(false);
  m->addWidget(rdbInt, 0, 0);
  m->addWidget(cmbMthInt, 0, 1);
  m->addWidget(edtExp, 1, 0);
  m->addWidget(SpeVlu, 1, 1);
  m->addWidget(rdbRgs, 2, 0, 1, 2);
  right->addWidget(grbMth);

  // Resultados
  addResultGroup(this, "Precipitación:");
  right->addWidget(grbRsl);
  right->addStretch();
  main->addLayout(right);

  // Double-clicks on these edits and the Delete key on the chosen list are handled in eventFilter.
  for (QWidget* w : {static_cast<QWidget*>(edtVlx), static_cast<QWidget*>(edtVlxOut), static_cast<QWidget*>(edtMdbOut)})
    w->installEventFilter(this);
  lsbSlc->installEventFilter(this);

  // What a pick shows or hides keeps its place: nothing below moves.
  ui::keepSpaceWhenHidden({lblDtsFlt, cmbDtsFlt});

  // Wraps each slot so its body runs inside ui::guard with the form as context, instead of being
  // connected bare.
  auto guarded = [this](void (TfrmPrc::*slot)()) { return [this, slot] { ui::guard(this, [&] { (this->*slot)(); }); }; };
  connect(btnVlxIn, &QPushButton::clicked, this, guarded(&TfrmPrc::btnVlxInClick));
  // When the ZonePicker shows its zone raster, the stations are drawn over it; addStationLayer
  // does nothing before a collection is read.
  connect(zones, &ZonePicker::zoneRasterShown, this, [this] { addStationLayer(); });
  connect(btnObtWsh, &QPushButton::clicked, this, guarded(&TfrmPrc::btnObtWshClick));
  connect(btnMNA, &QPushButton::clicked, this, guarded(&TfrmPrc::btnMNAClick));
  connect(btnVlxOut, &QPushButton::clicked, this, guarded(&TfrmPrc::btnVlxOutClick));
  connect(btnMdbOut, &QPushButton::clicked, this, guarded(&TfrmPrc::btnMdbOutClick));
  connect(cmbMthInt, &QComboBox::currentIndexChanged, this, guarded(&TfrmPrc::cmbMthIntChange));
  connect(rdbInt, &QRadioButton::clicked, this, guarded(&TfrmPrc::rdbIntClick));
  connect(rdbRgs, &QRadioButton::clicked, this, guarded(&TfrmPrc::rdbRgsClick));
  connect(lsbItm, &QListWidget::itemDoubleClicked, this, guarded(&TfrmPrc::lsbItmDblClick));
  connect(lsbItm, &QListWidget::itemClicked, this, guarded(&TfrmPrc::lsbItmClick));
  // Fields added by double-click or drag, or removed, change the total options at once.
  for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    connect(lsbSlc->model(), signal, this, [this] { setTotalOptions(); });
  // lsbSlc->clear() in btnVlxInClick resets the model instead of removing rows, so the totals must
  // also follow a reset.
  connect(lsbSlc->model(), &QAbstractItemModel::modelReset, this, [this] { setTotalOptions(); });
  connect(btnOk, &QPushButton::clicked, this, guarded(&TfrmPrc::btnYesClick));
  connect(btnCls, &QPushButton::clicked, this, guarded(&TfrmPrc::btnEndClick));
  // "Ayuda" has no action.
}

// Changes the title and labels and shows the regression option and the elevation row, which stays
// disabled until rdbRgs is picked. The size is then fitted again because the form has gained rows.
void TfrmPrc::setClimateVariant() {
  setWindowTitle(QString::fromUtf8("Datos Climatológicos"));
  lblVlx->setText(QString::fromUtf8("Variable climatológica:"));
  lblVlxOut->setText(QString::fromUtf8("Variable climatológica:"));
  for (QWidget* w : {static_cast<QWidget*>(rdbRgs), static_cast<QWidget*>(lblMNA), static_cast<QWidget*>(edtMNA),
                     static_cast<QWidget*>(btnMNA)})
    w->setVisible(true);
  adjustSize();
  ui::placeOnScreen(this, {0, 78});
}

void TfrmPrc::setSelectionCaption(const QString& text) { lblSlc->setText(text); }

// Handled double-clicks return true, so the edit does not process them too. On the collection edit
// a double-click opens the collection picker. On the two result edits it fills in the engine's
// suggested name.
bool TfrmPrc::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    if (watched == edtVlx) ui::guard(this, [&] { btnVlxInClick(); });
    else if (watched == edtVlxOut) ui::guard(this, [&] { edtVlxOut->setText(q(engine().SuggestFileName())); });
    else if (watched == edtMdbOut) ui::guard(this, [&] { edtMdbOut->setText(q(engine().SuggestFileName())); });
    else return QWidget::eventFilter(watched, event);
    return true;
  }
  // Delete on the chosen list removes the selected fields and is consumed; any other key on it
  // goes to the base filter.
  if (watched == lsbSlc && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    lsbSlcDelete();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TfrmPrc::closeEvent(QCloseEvent* event) {
  // The caller reappears only if it still exists; with WA_DeleteOnClose the form is destroyed
  // after this.
  ui::bringBackCaller(caller_, QPoint(0, 78));
  QWidget::closeEvent(event);
}

void TfrmPrc::addStationLayer() {
  if (collection_.empty()) return;
  // The layer file is the collection's vector in the collection's folder, e.g. folder "/data/" and
  // vector "stations" give "/data/stations.vct".
  engine().AddLayer(collectionFolder_ + vector_ + ".vct", "Pnt_C04UniformWhite1");
}

void TfrmPrc::btnObtWshClick() {
  // The delimitation form can call back after this form and its ZonePicker are gone; the QPointer
  // lets the callback do nothing then.
  QPointer<ZonePicker> picker(zones);
  auto* form = new TfrmWshDlm(this, 2, [picker](const std::string& text, const std::string& file, bool group) {
    if (picker) picker->useDelimitedZone(text, file, group);
  });
  ui::showTask(form, this);
}

void TfrmPrc::btnVlxInClick() {
  std::string picked = engine().PickFile(41, "*.vlx");
  if (picked.empty()) return;
  std::string folder, bare, vector, database, table, link, dbFile;
  // collectionProblem fills the parts of the picked collection; a non-empty result is shown and
  // leaves the form unchanged.
  if (std::string problem = collectionProblem(picked, folder, bare, vector, database, table, link, dbFile);
      !problem.empty()) {
    ui::validation(problem);
    return;
  }
  // The database is opened read-only and its columns are read before any member or control
  // changes. So a collection whose table cannot be read leaves the previous one in place.
  db::Database d = db::open(dbFile, db::Access::ReadOnly);
  std::vector<db::ColumnInfo> columns = d.columns(table);
  // Only the first collection, with no zone chosen yet, sets the study-zone grid. Once a zone is
  // chosen, the grid too (made by hand, from a reference raster or from the elevation model), a
  // collection adds its stations to the map and the zone stays as it is.
  const bool noZone = zones->zone().kind == ZoneKind::None;
  StudyGrid grid = zones->grid();
  // The grid is filled from the collection's extent in a local copy; it reaches the ZonePicker
  // only after the form state below is set.
  if (noZone)
    TfrmUtl().ExtentGrid(folder + bare + ".vlx", grid.refUnits, grid.refSystem, grid.cols, grid.rows, grid.cellSize,
                         grid.minX, grid.maxX, grid.minY, grid.maxY);
  // The collection reads: the form changes from here on.
  collection_ = folder + bare + ".vlx";
  collectionFolder_ = folder;
  vector_ = vector;
  database_ = database;
  table_ = table;
  link_ = link;
  edtVlx->setText(q(bare));
  // Both lists are emptied, so fields chosen from a previous collection do not carry over; the
  // reset of lsbSlc also clears the totals.
  lsbItm->clear();
  lsbSlc->clear();
  for (const db::ColumnInfo& c : columns) lsbItm->addItem(q(c.name));
  lblDtsFlt->setVisible(true);
  cmbDtsFlt->setVisible(true);
  // The collection's .vdc, named after its vector, goes to the ZonePicker.
  zones->setCollectionDoc(folder + vector + ".vdc");
  if (noZone) zones->useGrid(grid);
  else addStationLayer();
  // The zone pickers are enabled only once a collection has been read.
  for (QPushButton* b : {btnRgnRst, btnRgnRgf, btnVctVlx}) b->setEnabled(true);
}

// The full path is kept in dem_ for the request and only its bare name is shown. The raster is
// handed to the ZonePicker as its reference raster, so the grid follows the elevation model.
void TfrmPrc::btnMNAClick() {
  std::string picked = engine().PickFile(1);
  if (picked.empty()) return;
  dem_ = picked;
  edtMNA->setText(q(bareName(picked)));
  zones->applyReferenceRaster(picked);
}

void TfrmPrc::btnVlxOutClick() { chooseResultCollection(edtVlxOut); }

void TfrmPrc::btnMdbOutClick() { chooseResultDatabase(edtMdbOut); }

// Each switch resets the parameter: Trend takes a surface order from 1 to 9 starting at 4, and
// Interpol a distance exponent from 1 to 2 starting at 1.
void TfrmPrc::cmbMthIntChange() {
  if (cmbMthInt->currentText() == "Trend") {
    SpeVlu->setRange(1, 9);
    SpeVlu->setValue(4);
    edtExp->setText(QString::fromUtf8("Orden de superficie para ajustar"));
  } else {
    SpeVlu->setRange(1, 2);
    SpeVlu->setValue(1);
    edtExp->setText(QString::fromUtf8("Exponente del peso de distancia"));
  }
}

// Going back to interpolation disables the elevation row and clears it along with dem_. If the
// zone is a grid and a collection is read, the grid is taken again from the collection's extent.
// This replaces one the elevation model may have set.
void TfrmPrc::rdbIntClick() {
  cmbMthInt->setEnabled(true);
  SpeVlu->setEnabled(true);
  lblVlx->setText(QString::fromUtf8("Variable climatológica:"));
  lblVlxOut->setText(QString::fromUtf8("Variable climatológica:"));
  for (QWidget* w : {static_cast<QWidget*>(lblMNA), static_cast<QWidget*>(edtMNA), static_cast<QWidget*>(btnMNA)})
    w->setEnabled(false);
  if (zones->onGrid() && !collection_.empty()) {
    StudyGrid g = zones->grid();
    TfrmUtl().ExtentGrid(collection_, g.refUnits, g.refSystem, g.cols, g.rows, g.cellSize, g.minX, g.maxX, g.minY,
                         g.maxY);
    zones->useGrid(g);
  }
  edtMNA->clear();
  dem_.clear();
}

// In regression mode the method and its parameter are greyed out and the labels read as
// temperature. readRequest then also requires an elevation model.
void TfrmPrc::rdbRgsClick() {
  cmbMthInt->setEnabled(false);
  SpeVlu->setEnabled(false);
  lblVlx->setText(QString::fromUtf8("Temperatura:"));
  lblVlxOut->setText(QString::fromUtf8("Temperatura:"));
  for (QWidget* w : {static_cast<QWidget*>(lblMNA), static_cast<QWidget*>(edtMNA), static_cast<QWidget*>(btnMNA)})
    w->setEnabled(true);
}

// The selected table fields are added in their list order; rowsInserted then updates the total
// options.
void TfrmPrc::lsbItmDblClick() { lsbSlc->addItems(selectedInListOrder(lsbItm)); }

// With fewer than two chosen fields, both options are unchecked and disabled. Auto-exclusive is
// switched off for the uncheck because Qt does not uncheck the checked button of an exclusive set.
// With two or more fields and none checked, Suma becomes the default.
void TfrmPrc::setTotalOptions() {
  const bool several = lsbSlc->count() >= 2;
  if (!several) {
    rdbAdd->setAutoExclusive(false);
    rdbAvg->setAutoExclusive(false);
    rdbAdd->setChecked(false);
    rdbAvg->setChecked(false);
    rdbAdd->setAutoExclusive(true);
    rdbAvg->setAutoExclusive(true);
  } else if (!rdbAdd->isChecked() && !rdbAvg->isChecked()) {
    rdbAdd->setChecked(true);  // a choice already made stays while fields come and go
  }
  rdbAdd->setEnabled(several);
  rdbAvg->setEnabled(several);
}

void TfrmPrc::lsbItmClick() { setTotalOptions(); }

void TfrmPrc::lsbSlcDelete() {
  // Deleting a QListWidgetItem removes it from its list, and each removal also reaches
  // setTotalOptions through rowsRemoved.
  for (QListWidgetItem* item : lsbSlc->selectedItems()) delete item;
  if (lsbSlc->count() < 2) setTotalOptions();
}

// The zone counts as filled when the zone edit has text or the zone is a grid, which needs no
// file. The elevation model is required only in regression mode.
bool TfrmPrc::readRequest(PrcRequest& r) {
  r.workingFolder = engine().GetWorkingFolder();
  const bool zoneFilled = !edtRgn->text().isEmpty() || zone().kind == ZoneKind::Grid;
  if (edtVlx->text().isEmpty() || !zoneFilled || edtMdbOut->text().trimmed().isEmpty() ||
      edtVlxOut->text().trimmed().isEmpty() || (rdbRgs->isChecked() && edtMNA->text().isEmpty())) {
    ui::validation(kFill);
    return false;
  }
  if (lsbSlc->count() == 0) {
    ui::validation("Falta agregar campos a procesar");
    return false;
  }
  r.collection = collection_;
  // Fields go in the chosen list's order, so the request follows what the user arranged.
  for (int i = 0; i < lsbSlc->count(); ++i) r.fields.push_back(s(lsbSlc->item(i)->text()));
  r.missingValue = s(cmbDtsFlt->currentText().trimmed());
  r.zone = zone();
  r.grid = grid();
  r.method = cmbMthInt->currentText() == "Trend" ? InterpolationMethod::Trend : InterpolationMethod::Interpol;
  r.parameter = SpeVlu->value();
  r.regression = rdbRgs->isChecked();
  r.dem = dem_;
  // Since setTotalOptions unchecks both options below two fields, a single field always yields
  // TotalMode::None.
  r.total = rdbAdd->isChecked() ? TotalMode::Sum : rdbAvg->isChecked() ? TotalMode::Average : TotalMode::None;
  r.resultDatabase = withoutMdbExtension(s(edtMdbOut->text().trimmed()));
  r.result = s(edtVlxOut->text().trimmed());
  // prcNamesProblem checks the filled request last; any message it returns is shown and stops the
  // run.
  if (std::string problem = prcNamesProblem(r); !problem.empty()) {
    ui::validation(problem);
    return false;
  }
  return true;
}

void TfrmPrc::btnYesClick() {
  ui::Command command(this, btnOk);  // no second run from a second click, also behind the questions
  PrcRequest r;
  if (!readRequest(r)) return;
  // The inputs are checked against each other before either overwrite question is asked.
  command.run([&] { requirePrcInputsAgree(r); });
  // Any answer but Yes, Cancel included, ends the click with nothing written.
  if (resultDatabaseExists(r.workingFolder, r.resultDatabase) &&
      ui::question("Output file DataBase exists. Overwrite?", "Warning", ui::Buttons::YesNoCancel, ui::Icon::Warning) !=
          ui::Answer::Yes)
    return;
  // Declining to overwrite the table also deletes the temporary files in the working folder;
  // declining the database does not.
  if (resultTableExists(r.workingFolder, r.resultDatabase, r.result) &&
      ui::question("Output table DataBase exists. Overwrite?", "Warning", ui::Buttons::YesNoCancel, ui::Icon::Warning) !=
          ui::Answer::Yes) {
    TfrmUtl().DeleteTmpFiles(r.workingFolder);
    return;
  }
  command.run([&] { runPrecipitation(r); });
}

void TfrmPrc::btnEndClick() {
  // The working folder is read before close(); the temporary files there are deleted after the
  // form has closed.
  const std::string w = engine().GetWorkingFolder();
  close();
  TfrmUtl().DeleteTmpFiles(w);
}

}  // namespace hydrocycle
