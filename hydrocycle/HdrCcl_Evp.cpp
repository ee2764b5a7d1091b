/*
 * Computes reference evapotranspiration from station collections or rasters. In monthly mode it
 * uses twelve temperature fields with Hargreaves-Samani or Thornthwaite; in annual mode it uses a
 * temperature and a precipitation input with Turc. The pick slots fill temperature_,
 * precipitation_ and link_, along with the field lists. ZonePicker supplies the zone and the study
 * grid. The two mode radio buttons enable or disable the precipitation and raster controls.
 * readRequest validates everything into an EvpRequest. btnOkClick then checks that the inputs
 * agree, asks before overwriting the result database, and runs RunEvp. The Kc/Ks panel is built
 * but stays hidden.
 */
#include "hydrocycle/HdrCcl_Evp.hpp"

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

#include "gisattr/gisattr.hpp"
#include "hydrocycle/HdrCcl_Utl.hpp"
#include "hydrocycle/HdrCcl_WshDlm.hpp"
#include "hydrocycle/evp_command.hpp"
#include "hydrocycle/form_parts.hpp"
#include "hydrocycle/names.hpp"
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

using gis::engine;

using ui::q;
// The short form of QString::fromUtf8 used for every caption below.
QString u(const char* s) { return QString::fromUtf8(s); }
using ui::s;

// With auto-default off, Enter in an edit never presses this button.
QPushButton* button(const char* text, QWidget* parent, const char* hint = nullptr) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  if (hint) b->setToolTip(QString::fromUtf8(hint));
  b->setAutoDefault(false);
  return b;
}

// A bold button marks the kind of input (collection or raster) in use for temperature or
// precipitation.
void setBold(QPushButton* b, bool bold) {
  QFont f = b->font();
  f.setBold(bold);
  b->setFont(f);
}

// A source field list: several fields can be selected, and they can be dragged out but nothing can
// be dropped on it. Both source lists share the height of 104.
QListWidget* fieldList(QWidget* parent) {
  auto* l = new QListWidget(parent);
  l->setSelectionMode(QAbstractItemView::ExtendedSelection);
  l->setDragEnabled(true);
  l->setDragDropMode(QAbstractItemView::DragOnly);
  l->setFixedHeight(104);
  return l;
}

// A chosen list bound with setSource to its source list, at the same height of 104.
FieldDropList* selectedList(QListWidget* source, QWidget* parent) {
  auto* l = new FieldDropList(parent);
  l->setSelectionMode(QAbstractItemView::ExtendedSelection);
  l->setSource(source);
  l->setFixedHeight(104);
  return l;
}

const char* const kFill = "Llenar campos en blanco.";
const char* const kMonthsHint = "Agregar y ordenar campos de Enero-Diciembre";
const char* const kAnnualHint = "Agregar campo Anual";

}  // namespace

// A top-level window with no parent, freed when it closes. With the layout's size constraint set
// to SetFixedSize, the form takes its layout's size and cannot be resized.
TfrmEvp::TfrmEvp(QWidget* caller) : QWidget(nullptr), caller_(caller) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  setWindowTitle(u(caption));
  build();
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  adjustSize();
  ui::placeOnScreen(this, {0, 78});
}

TfrmEvp::~TfrmEvp() = default;

// Zone and grid are read from the picker each time, so the request always gets the picker's
// current state.
const ZoneSource& TfrmEvp::zone() const { return zones->zone(); }
const StudyGrid& TfrmEvp::grid() const { return zones->grid(); }

void TfrmEvp::build() {
  // The data across the top (temperature and zones on the left, precipitation on the right), the
  // methods and the results below, so that the form fits the height of a laptop screen.
  auto* main = new QVBoxLayout(this);

  grbBGd = new QGroupBox(u("Base de Geodatos"), this);
  auto* data = new QHBoxLayout(grbBGd);
  auto* left = new QGridLayout();
  auto* right = new QGridLayout();
  data->addLayout(left);
  data->addLayout(right);

  lblVlx = new QLabel(u("Temperatura media mensual"), grbBGd);
  edtVlx = new QLineEdit(grbBGd);
  edtVlx->setReadOnly(true);
  btnVlx = button(".vlx", grbBGd, "Colección vectorial");
  btnRstTmp = button(".rst", grbBGd, "Archivo raster");
  // The temperature raster button appears only in annual mode (see rdbETaClick).
  btnRstTmp->setVisible(false);
  left->addWidget(lblVlx, 0, 0);
  left->addWidget(edtVlx, 0, 1);
  left->addWidget(btnVlx, 0, 2);
  left->addWidget(btnRstTmp, 0, 3);
  left->addWidget(new QLabel(u("Campos de la tabla"), grbBGd), 1, 0);
  lblSlc = new QLabel(u("Campo(s) de temperatura"), grbBGd);
  lblSlc->setToolTip(u(kMonthsHint));
  left->addWidget(lblSlc, 1, 1, 1, 3);
  lsbItm = fieldList(grbBGd);
  lsbItm->setToolTip(u("Seleccionar y dar doble click para agregar"));
  lsbSlc = selectedList(lsbItm, grbBGd);
  lsbSlc->setToolTip(u(kMonthsHint));
  left->addWidget(lsbItm, 2, 0);
  left->addWidget(lsbSlc, 2, 1, 1, 3);
  lblDtsFlt = new QLabel(u("Datos faltantes:"), grbBGd);
  cmbDtsFlt = new QComboBox(grbBGd);
  cmbDtsFlt->setEditable(true);
  cmbDtsFlt->addItems({"-99999", "0", "99999"});
  cmbDtsFlt->setCurrentIndex(0);
  cmbDtsFlt->setToolTip(u("Valor para datos faltantes de entrada"));
  // The missing-value controls stay hidden until btnVlxClick reads a temperature collection.
  lblDtsFlt->setVisible(false);
  cmbDtsFlt->setVisible(false);
  left->addWidget(lblDtsFlt, 3, 0);
  left->addWidget(cmbDtsFlt, 3, 1);
  // The form keeps aliases to the picker's controls so that its own slots and checks can reach
  // them.
  zones = new ZonePicker(grbBGd);
  edtRgn = zones->edtRgn;
  btnRgnRst = zones->btnRgnRst;
  btnRgnRgf = zones->btnRgnRgf;
  btnVctVlx = zones->btnVctVlx;
  grbSpt = zones->grbSpt;
  // The zone-from-vector button waits for a temperature collection (see btnVctVlxClick).
  btnVctVlx->setEnabled(false);
  left->addWidget(zones, 4, 0, 1, 4);
  btnObtWsh = button("Delimitación", grbBGd);
  btnObtWsh->setVisible(false);
  left->addWidget(btnObtWsh, 5, 0);

  lblVlxPrc = new QLabel(u("Precipitación media anual"), grbBGd);
  edtVlxPrc = new QLineEdit(grbBGd);
  edtVlxPrc->setReadOnly(true);
  btnVlxPrc = button(".vlx", grbBGd, "Colección vectorial");
  btnRstPrc = button(".rst", grbBGd, "Archivo raster");
  right->addWidget(lblVlxPrc, 0, 0, 1, 2);
  right->addWidget(edtVlxPrc, 1, 0);
  auto* prcButtons = new QHBoxLayout();
  prcButtons->addWidget(btnVlxPrc);
  prcButtons->addWidget(btnRstPrc);
  right->addLayout(prcButtons, 1, 1);
  right->addWidget(new QLabel(u("Campos de la tabla"), grbBGd), 2, 0);
  lblSlcPrc = new QLabel(u("Campo(s) de precipitación"), grbBGd);
  lblSlcPrc->setToolTip(u(kAnnualHint));
  right->addWidget(lblSlcPrc, 2, 1);
  lsbItmPrc = fieldList(grbBGd);
  lsbSlcPrc = selectedList(lsbItmPrc, grbBGd);
  right->addWidget(lsbItmPrc, 3, 0);
  right->addWidget(lsbSlcPrc, 3, 1);
  lblItm = new QLabel(">", grbBGd);
  lblItm->setVisible(false);
  chbLmt = new QCheckBox(u("Límite:"), grbBGd);
  chbLmt->setChecked(true);
  chbLmt->setEnabled(false);
  chbLmt->setVisible(false);
  right->addWidget(chbLmt, 4, 0);
  right->setRowStretch(5, 1);
  main->addWidget(grbBGd);

  auto* bottom = new QHBoxLayout();
  grbMth = new QGroupBox(u("Métodos"), this);
  auto* m = new QGridLayout(grbMth);
  rdbETm = new QRadioButton(u("ETo mensual"), grbMth);
  rdbETm->setChecked(true);
  cmbMthEt0 = new QComboBox(grbMth);
  cmbMthEt0->addItems({"Hargreaves-Samani", "Thornthwaite"});
  cmbMthEt0->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  lblMthEt0 = new QLabel(u("Evapotranspiración mensual"), grbMth);
  lblMthEt0->setVisible(false);
  rdbETa = new QRadioButton(u("ETo anual"), grbMth);
  cmbETa = new QComboBox(grbMth);
  cmbETa->setEditable(true);
  cmbETa->addItem("Turc");
  lblMthInt = new QLabel(u("Interpolación"), grbMth);
  cmbMthInt = new QComboBox(grbMth);
  cmbMthInt->addItems({"Interpol", "Trend"});
  edtExp = new QLabel(u("Exponente del peso de distancia"), grbMth);
  SpeVlu = new QSpinBox(grbMth);
  // Range 1 to 2, starting at 1, fits Interpol's distance exponent; cmbMthIntChange switches the
  // range for Trend.
  SpeVlu->setRange(1, 2);
  SpeVlu->setValue(1);
  m->addWidget(rdbETm, 0, 0);
  m->addWidget(cmbMthEt0, 0, 1);
  m->addWidget(rdbETa, 1, 0);
  m->addWidget(cmbETa, 1, 1);
  m->addWidget(lblMthInt, 2, 0);
  m->addWidget(cmbMthInt, 2, 1);
  m->addWidget(edtExp, 3, 0);
  m->addWidget(SpeVlu, 3, 1);

  // Crop and soil coefficients: the results stay reference values, so these stay out of sight.
  pnlKcKs = new QWidget(grbMth);
  auto* k = new QGridLayout(pnlKcKs);
  auto* grbKc = new QGroupBox("Kc", pnlKcKs);
  auto* kc = new QVBoxLayout(grbKc);
  rdbKcCns = new QRadioButton(u("Constante"), grbKc);
  rdbKcCns->setChecked(true);
  rdbKcVrb = new QRadioButton(u("Variable"), grbKc);
  // "1.0" equals 1, so colourFactor would leave its label grey.
  edtKcCns = new QLineEdit("1.0", grbKc);
  kc->addWidget(rdbKcCns);
  kc->addWidget(rdbKcVrb);
  kc->addWidget(edtKcCns);
  auto* grbKs = new QGroupBox("Ks", pnlKcKs);
  auto* ks = new QVBoxLayout(grbKs);
  rdbKsCns = new QRadioButton(u("Constante"), grbKs);
  rdbKsCns->setChecked(true);
  rdbKsVrb = new QRadioButton(u("Variable"), grbKs);
  edtKsCns = new QLineEdit("1.0", grbKs);
  ks->addWidget(rdbKsCns);
  ks->addWidget(rdbKsVrb);
  ks->addWidget(edtKsCns);
  lblKcExp = new QLabel(u("Kc x"), pnlKcKs);
  lblKsExp = new QLabel(u("Ks x"), pnlKcKs);
  // Both factor labels start grey, to match the starting value of 1.
  for (QLabel* l : {lblKcExp, lblKsExp}) l->setStyleSheet("color: grey");
  k->addWidget(grbKc, 0, 0);
  k->addWidget(grbKs, 0, 1);
  auto* formula = new QHBoxLayout();
  formula->addWidget(new QLabel(u("ETr = "), pnlKcKs));
  formula->addWidget(new QLabel("(", pnlKcKs));
  formula->addWidget(lblKcExp);
  formula->addWidget(lblKsExp);
  formula->addWidget(new QLabel(u("ETo )"), pnlKcKs));
  k->addLayout(formula, 1, 0, 1, 2);
  k->addWidget(new QLabel(u("Coeficientes de cultivo:"), pnlKcKs), 2, 0);
  edtKc = new QLineEdit(pnlKcKs);
  btnKc = button(".vlx", pnlKcKs);
  k->addWidget(edtKc, 2, 1);
  k->addWidget(btnKc, 2, 2);
  k->addWidget(new QLabel(u("Coeficientes de suelo:"), pnlKcKs), 3, 0);
  edtKs = new QLineEdit(pnlKcKs);
  btnKs = button(".vlx", pnlKcKs);
  k->addWidget(edtKs, 3, 1);
  k->addWidget(btnKs, 3, 2);
  pnlKcKs->setVisible(false);
  m->addWidget(pnlKcKs, 4, 0, 1, 2);
  bottom->addWidget(grbMth);

  // The results group; its fourth row takes the spare height.
  addResultGroup(this, "Evapotranspiración:")->setRowStretch(3, 1);
  bottom->addWidget(grbRsl);
  main->addLayout(bottom);

  // Double-clicks on the edits and Delete on the two chosen lists go through eventFilter.
  for (QWidget* w : std::initializer_list<QWidget*>{edtVlx, edtVlxOut, edtMdbOut, edtKc, lsbSlc, lsbSlcPrc})
    w->installEventFilter(this);
  // What a pick shows or hides keeps its place: nothing moves.
  ui::keepSpaceWhenHidden({lblDtsFlt, cmbDtsFlt, btnRstTmp});
  // Called directly, it puts the form into monthly mode before any connection exists, so it runs
  // without the guard.
  rdbETmClick();

  // Each connected slot runs through ui::guard with this form.
  auto guarded = [this](void (TfrmEvp::*slot)()) { return [this, slot] { ui::guard(this, [&] { (this->*slot)(); }); }; };
  connect(btnVlx, &QPushButton::clicked, this, guarded(&TfrmEvp::btnVlxClick));
  connect(btnRstTmp, &QPushButton::clicked, this, guarded(&TfrmEvp::btnRstTmpClick));
  connect(btnVlxPrc, &QPushButton::clicked, this, guarded(&TfrmEvp::btnVlxPrcClick));
  connect(btnRstPrc, &QPushButton::clicked, this, guarded(&TfrmEvp::btnRstPrcClick));
  // Once the picker shows a zone raster, the station layers are added again after it.
  connect(zones, &ZonePicker::zoneRasterShown, this, [this] { addStationLayers(); });
  connect(btnObtWsh, &QPushButton::clicked, this, guarded(&TfrmEvp::btnObtWshClick));
  connect(cmbMthInt, &QComboBox::currentIndexChanged, this, guarded(&TfrmEvp::cmbMthIntChange));
  connect(rdbETm, &QRadioButton::clicked, this, guarded(&TfrmEvp::rdbETmClick));
  connect(rdbETa, &QRadioButton::clicked, this, guarded(&TfrmEvp::rdbETaClick));
  connect(lsbItm, &QListWidget::itemDoubleClicked, this, guarded(&TfrmEvp::lsbItmDblClick));
  connect(lsbItmPrc, &QListWidget::itemDoubleClicked, this, guarded(&TfrmEvp::lsbItmPrcDblClick));
  connect(edtKcCns, &QLineEdit::textChanged, this, guarded(&TfrmEvp::edtKcCnsChange));
  connect(edtKsCns, &QLineEdit::textChanged, this, guarded(&TfrmEvp::edtKsCnsChange));
  connect(rdbKcCns, &QRadioButton::clicked, this, &TfrmEvp::rdbKcCnsClick);
  connect(rdbKcVrb, &QRadioButton::clicked, this, &TfrmEvp::rdbKcVrbClick);
  connect(rdbKsCns, &QRadioButton::clicked, this, &TfrmEvp::rdbKsCnsClick);
  connect(rdbKsVrb, &QRadioButton::clicked, this, &TfrmEvp::rdbKsVrbClick);
  connect(btnKc, &QPushButton::clicked, this, guarded(&TfrmEvp::btnKcClick));
  connect(btnKs, &QPushButton::clicked, this, guarded(&TfrmEvp::btnKsClick));
  connect(btnVlxOut, &QPushButton::clicked, this, guarded(&TfrmEvp::btnVlxOutClick));
  connect(btnMdbOut, &QPushButton::clicked, this, guarded(&TfrmEvp::btnMdbOutClick));
  connect(btnOk, &QPushButton::clicked, this, guarded(&TfrmEvp::btnOkClick));
  connect(btnCls, &QPushButton::clicked, this, guarded(&TfrmEvp::btnClsClick));
  // "Ayuda" has no action; "Delimitación" stays hidden.
}

// A double-click on the temperature edit acts as its ".vlx" button, and one on edtMdbOut fills it
// with a suggested name. Handled double-clicks return true; those on other watched objects go to
// the base class.
bool TfrmEvp::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    if (watched == edtVlx) ui::guard(this, [&] { btnVlxClick(); });
    else if (watched == edtVlxOut) ui::guard(this, [&] { edtVlxOutDblClick(); });
    else if (watched == edtMdbOut) ui::guard(this, [&] { edtMdbOut->setText(q(engine().SuggestFileName())); });
    else if (watched == edtKc) ui::guard(this, [&] { btnKcClick(); });
    else return QWidget::eventFilter(watched, event);
    return true;
  }
  // Delete removes every selected item of either chosen list and stops the key.
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete &&
      (watched == lsbSlc || watched == lsbSlcPrc)) {
    for (QListWidgetItem* item : static_cast<QListWidget*>(watched)->selectedItems()) delete item;
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// The caller comes back only when the title is exactly the designed caption; with any other title
// it stays hidden.
void TfrmEvp::closeEvent(QCloseEvent* event) {
  if (windowTitle() == u(caption)) ui::bringBackCaller(caller_, QPoint(0, 78));
  QWidget::closeEvent(event);
}

// Only collection inputs whose edit is filled add a layer; each kind gets its own symbol.
void TfrmEvp::addStationLayers() {
  if (temperature_.isCollection() && !edtVlx->text().isEmpty())
    engine().AddLayer(temperature_.folder + temperature_.vector + ".vct", "Pnt_C04UniformRed1");
  if (precipitation_.isCollection() && !edtVlxPrc->text().isEmpty())
    engine().AddLayer(precipitation_.folder + precipitation_.vector + ".vct", "Pnt_C04UniformBlue2");
}

// The picker is held in a QPointer, so a delimitation form that outlives this form calls nothing.
// The region is limited to ".rst" for a raster zone, ".rgf" for a group, and "" otherwise.
void TfrmEvp::btnObtWshClick() {
  QPointer<ZonePicker> picker(zones);
  auto* form = new TfrmWshDlm(this, 3, [picker](const std::string& text, const std::string& file, bool group) {
    if (picker) picker->useDelimitedZone(text, file, group);
  });
  const ZoneKind kind = zones->zone().kind;
  form->restrictToRegion(kind == ZoneKind::Raster ? ".rst" : kind == ZoneKind::Group ? ".rgf" : "");
  ui::showTask(form, this);
}

// A cancel changes nothing. A refused collection shows its message and returns. The columns and,
// on a grid, the collection's extent are read before any state changes.
void TfrmEvp::btnVlxClick() {
  std::string picked = engine().PickFile(41, "*.vlx");
  if (picked.empty()) return;
  std::string folder, bare, vector, database, table, link, dbFile;
  if (std::string problem = collectionProblem(picked, folder, bare, vector, database, table, link, dbFile);
      !problem.empty()) {
    ui::validation(problem, "Error");
    return;
  }
  db::Database d = db::open(dbFile, db::Access::ReadOnly);
  const std::vector<db::ColumnInfo> columns = d.columns(table);
  const bool onGrid = zones->onGrid();
  StudyGrid grid = zones->grid();
  // On a grid, the extent comes from the collection and the result is handed to the picker at the
  // end; the point layer is then not added.
  if (onGrid)
    TfrmUtl().ExtentGrid(folder + bare + ".vlx", grid.refUnits, grid.refSystem, grid.cols, grid.rows, grid.cellSize,
                         grid.minX, grid.maxX, grid.minY, grid.maxY);
  // The collection reads: the form changes from here on.
  temperature_ = {folder + bare + ".vlx", folder, ".vlx", vector};
  // The link field is kept so that readRequest can refuse it as a month field.
  link_ = link;
  edtVlx->setText(q(bare));
  lsbItm->clear();
  lsbSlc->clear();
  for (const db::ColumnInfo& c : columns) lsbItm->addItem(q(c.name));
  zones->setCollectionDoc(folder + vector + ".vdc");
  if (!onGrid) engine().AddLayer(folder + vector + ".vct", "Pnt_C04UniformWhite1");
  btnVctVlx->setEnabled(true);
  lblDtsFlt->setVisible(true);
  cmbDtsFlt->setVisible(true);
  // The bold marking is changed only in annual mode, where raster and collection compete.
  if (rdbETa->isChecked()) {
    setBold(btnVlx, true);
    setBold(btnRstTmp, false);
  }
  for (QWidget* w : std::initializer_list<QWidget*>{lsbItm, lsbSlc, chbLmt}) w->setEnabled(true);
  if (onGrid) zones->useGrid(grid);
}

// A raster has no fields, so link_ is cleared and both field lists are emptied and disabled.
void TfrmEvp::btnRstTmpClick() {
  std::string picked = engine().PickFile(1);
  if (picked.empty()) return;
  std::string file = picked, folder, bare, ext;
  gisattr::PthFNmExt(file, folder, bare, ext);
  temperature_ = {picked, folder, ".rst", {}};
  link_.clear();
  edtVlx->setText(q(bare));
  setBold(btnVlx, false);
  setBold(btnRstTmp, true);
  lsbItm->clear();
  lsbSlc->clear();
  lsbItm->setEnabled(false);
  lsbSlc->setEnabled(false);
}

// Unlike temperature, a cancelled precipitation pick clears the edit, the kept input and both
// lists.
void TfrmEvp::btnVlxPrcClick() {
  std::string picked = engine().PickFile(41, "*.vlx");
  if (picked.empty()) {
    edtVlxPrc->clear();
    precipitation_ = {};
    lsbItmPrc->clear();
    lsbSlcPrc->clear();
    return;
  }
  std::string folder, bare, vector, database, table, link, dbFile;
  if (std::string problem = collectionProblem(picked, folder, bare, vector, database, table, link, dbFile);
      !problem.empty()) {
    ui::validation(problem, "Error");
    return;
  }
  db::Database d = db::open(dbFile, db::Access::ReadOnly);
  const std::vector<db::ColumnInfo> columns = d.columns(table);
  precipitation_ = {folder + bare + ".vlx", folder, ".vlx", vector};
  edtVlxPrc->setText(q(bare));
  lsbItmPrc->clear();
  lsbSlcPrc->clear();
  for (const db::ColumnInfo& c : columns) lsbItmPrc->addItem(q(c.name));
  // The precipitation layer is added only once a zone and a temperature input are filled.
  if (!edtRgn->text().isEmpty() && !edtVlx->text().isEmpty())
    engine().AddLayer(folder + vector + ".vct", "Pnt_C04UniformBlue2");
  setBold(btnVlxPrc, true);
  setBold(btnRstPrc, false);
  lsbItmPrc->setEnabled(true);
  lsbSlcPrc->setEnabled(true);
}

// A cancel clears the edit and the kept input, but not the lists.
void TfrmEvp::btnRstPrcClick() {
  std::string picked = engine().PickFile(1);
  if (picked.empty()) {
    edtVlxPrc->clear();
    precipitation_ = {};
    return;
  }
  std::string file = picked, folder, bare, ext;
  gisattr::PthFNmExt(file, folder, bare, ext);
  precipitation_ = {picked, folder, ".rst", {}};
  edtVlxPrc->setText(q(bare));
  setBold(btnVlxPrc, false);
  setBold(btnRstPrc, true);
  lsbItmPrc->clear();
  lsbSlcPrc->clear();
  lsbItmPrc->setEnabled(false);
  lsbSlcPrc->setEnabled(false);
}

void TfrmEvp::btnRgnRstClick() { zones->btnRgnRstClick(); }
void TfrmEvp::btnRgnRgfClick() { zones->btnRgnRgfClick(); }
// The zone can be taken from the vector only after a temperature collection is picked.
void TfrmEvp::btnVctVlxClick() {
  if (!edtVlx->text().isEmpty()) zones->btnVctVlxClick();
}

// Trend takes a surface order of 1 to 9 starting at 4; Interpol takes an exponent of 1 or 2
// starting at 1. The range is set first, so each new value lies inside it.
void TfrmEvp::cmbMthIntChange() {
  if (cmbMthInt->currentText() == "Trend") {
    SpeVlu->setRange(1, 9);
    SpeVlu->setValue(4);
    edtExp->setText(u("Orden de superficie para ajustar"));
  } else {
    SpeVlu->setRange(1, 2);
    SpeVlu->setValue(1);
    edtExp->setText(u("Exponente del peso de distancia"));
  }
}

// Monthly mode disables every precipitation control, the temperature raster button and the annual
// method.
void TfrmEvp::rdbETmClick() {
  lblVlx->setText(u("Temperatura media mensual:"));
  for (QWidget* w : std::initializer_list<QWidget*>{lblVlxPrc, edtVlxPrc, btnVlxPrc, btnRstPrc, lsbItmPrc, lsbSlcPrc,
                                                    lblSlcPrc, btnRstTmp, cmbETa})
    w->setEnabled(false);
  cmbMthEt0->setEnabled(true);
  btnRstTmp->setVisible(false);  // a temperature raster is an annual input only
  // A temperature raster is dropped along with its edit text.
  if (temperature_.ext == ".rst") {
    edtVlx->clear();
    temperature_ = {};
  }
  lsbSlc->setToolTip(u(kMonthsHint));
  lblSlc->setToolTip(u(kMonthsHint));
  lblSlc->setText(u("Campo(s) de temperatura:"));
}

// Annual mode enables the precipitation and raster controls and disables the monthly method. The
// bold marking follows the kind of temperature input now kept.
void TfrmEvp::rdbETaClick() {
  lblVlx->setText(u("Temperatura media anual:"));
  for (QWidget* w : std::initializer_list<QWidget*>{lblVlxPrc, edtVlxPrc, btnVlxPrc, btnRstPrc, lsbItmPrc, lsbSlcPrc,
                                                    lblSlcPrc, btnRstTmp, cmbETa})
    w->setEnabled(true);
  btnRstTmp->setVisible(true);
  cmbMthEt0->setEnabled(false);
  setBold(btnVlx, temperature_.isCollection());
  setBold(btnRstTmp, false);
  lsbSlcPrc->setToolTip(u(kAnnualHint));
  lsbSlc->setToolTip(u(kAnnualHint));
  lblSlc->setText(u("Campo(s) de temperatura"));
}

// A double-click appends the selected fields in list order; duplicates are not checked.
void TfrmEvp::lsbItmDblClick() { lsbSlc->addItems(selectedInListOrder(lsbItm)); }
void TfrmEvp::lsbItmPrcDblClick() { lsbSlcPrc->addItems(selectedInListOrder(lsbItmPrc)); }

namespace {

// A coefficient other than 1 is shown in black, 1 in grey.
void colourFactor(QLineEdit* edit, QLabel* label, const char* what) {
  QString text = edit->text().trimmed();
  if (text.isEmpty()) return;
  auto v = base::parseTyped(s(text));
  if (!v)
    throw std::runtime_error(
        typedNumberRefusal(what, s(text), std::string(what) + " '" + s(edit->text()) + "' no es un número."));
  label->setStyleSheet(*v == 1 ? "color: grey" : "color: black");
}

}  // namespace

void TfrmEvp::edtKcCnsChange() { colourFactor(edtKcCns, lblKcExp, "Kc"); }
void TfrmEvp::edtKsCnsChange() { colourFactor(edtKsCns, lblKsExp, "Ks"); }

// The full picked name goes into the edit; a cancel keeps the old text.
void TfrmEvp::btnKcClick() {
  std::string picked = engine().PickFile(41);
  if (!picked.empty()) edtKc->setText(q(picked));
}

void TfrmEvp::btnKsClick() {
  std::string picked = engine().PickFile(41);
  if (!picked.empty()) edtKs->setText(q(picked));
}

void TfrmEvp::edtVlxOutDblClick() { edtVlxOut->setText(q(engine().SuggestFileName())); }

void TfrmEvp::btnVlxOutClick() { chooseResultCollection(edtVlxOut); }

void TfrmEvp::btnMdbOutClick() { chooseResultDatabase(edtMdbOut); }

// The zone counts as filled either by its edit or by a grid zone. A blank required input,
// including precipitation in annual mode, is refused with kFill.
bool TfrmEvp::readRequest(EvpRequest& r) {
  r.workingFolder = engine().GetWorkingFolder();
  const bool zoneFilled = !edtRgn->text().isEmpty() || zone().kind == ZoneKind::Grid;
  const bool monthly = rdbETm->isChecked();
  if (edtVlx->text().isEmpty() || !zoneFilled || edtMdbOut->text().trimmed().isEmpty() ||
      edtVlxOut->text().trimmed().isEmpty() || (!monthly && edtVlxPrc->text().isEmpty())) {
    ui::validation(kFill, "Error");
    return false;
  }
  auto items = [](const QListWidget* l) {
    std::vector<std::string> out;
    for (int i = 0; i < l->count(); ++i) out.push_back(s(l->item(i)->text()));
    return out;
  };
  if (monthly) {
    const std::vector<std::string> fields = items(lsbSlc);
    bool linkListed = false;
    for (const std::string& f : fields) linkListed |= db::equalsNoCase(f, link_);
    // Monthly mode needs exactly 12 fields, none equal (ignoring case) to the link field, from a
    // collection. For example, 12 months plus the link field makes 13 and is refused.
    if (fields.size() != 12 || linkListed || !temperature_.isCollection()) {
      ui::validation("Agregar campo(s) de temperatura.", "Error");
      return false;
    }
    r.mode = EvpMode::Monthly;
    r.method = cmbMthEt0->currentText() == "Thornthwaite" ? StationMethod::Thornthwaite : StationMethod::HargreavesSamani;
    r.collection = temperature_.path;
    r.months = fields;
  } else {
    // In annual mode each collection input needs exactly one field; a raster input sends an empty
    // field name.
    if (temperature_.isCollection()) {
      if (lsbSlc->count() == 0) {
        ui::validation("Agregar un campo para temperatura.", "Error");
        return false;
      }
      if (lsbSlc->count() != 1) {
        ui::validation("Solo un campo para temperatura.", "Error");
        return false;
      }
    }
    if (precipitation_.isCollection()) {
      if (lsbSlcPrc->count() == 0) {
        ui::validation("Agregar un campo para precipitación.", "Error");
        return false;
      }
      if (lsbSlcPrc->count() != 1) {
        ui::validation("Solo un campo para precipitación.", "Error");
        return false;
      }
    }
    r.mode = EvpMode::Annual;
    r.temperature = {temperature_.path, temperature_.isCollection(),
                     temperature_.isCollection() ? s(lsbSlc->item(0)->text()) : std::string()};
    r.precipitation = {precipitation_.path, precipitation_.isCollection(),
                       precipitation_.isCollection() ? s(lsbSlcPrc->item(0)->text()) : std::string()};
  }
  // The missing-value text is taken trimmed even while its controls are hidden.
  r.missingValue = s(cmbDtsFlt->currentText().trimmed());
  r.zone = zone();
  r.grid = grid();
  r.interpolation = cmbMthInt->currentText() == "Trend" ? InterpolationMethod::Trend : InterpolationMethod::Interpol;
  r.parameter = SpeVlu->value();
  // The database name is stored without its ".mdb" extension; btnOkClick adds it back for the
  // existence check.
  r.resultDatabase = withoutMdbExtension(s(edtMdbOut->text().trimmed()));
  r.result = s(edtVlxOut->text().trimmed());
  // evpRequestProblem runs last, on the complete request.
  if (std::string problem = evpRequestProblem(r); !problem.empty()) {
    ui::validation(problem, "Error");
    return false;
  }
  return true;
}

// The steps run in this order: read and validate, check that the inputs agree, ask about
// overwriting an existing database, then run.
void TfrmEvp::btnOkClick() {
  ui::Command command(this, btnOk);  // no second run from a second click, also behind the questions
  EvpRequest r;
  if (!readRequest(r)) return;
  command.run([&] { requireEvpInputsAgree(r); });
  // An existing result database is overwritten only after a Yes; No and Cancel both end the click.
  if (base::resolveExisting(r.workingFolder + r.resultDatabase + ".mdb") &&
      ui::question("Output file DataBase exists. Overwrite?", "Warning", ui::Buttons::YesNoCancel, ui::Icon::Warning) !=
          ui::Answer::Yes)
    return;
  command.run([&] { RunEvp(r); });
}

// close() goes through closeEvent, which decides from the title whether the caller is shown again.
void TfrmEvp::btnClsClick() { close(); }

}  // namespace hydrocycle
