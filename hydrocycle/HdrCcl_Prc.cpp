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
#include "hydrocycle/names.hpp"
#include "hydrocycle/prc_command.hpp"
#include "hydrocycle/widgets.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/db/database.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/command.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/ui.hpp"

namespace hydrocycle {
namespace {

namespace fs = std::filesystem;

gis::Engine& engine() { return gis::Engine::instance(); }

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

std::string bareName(std::string file, std::string ext = {}) {
  std::string folder, bare;
  gisattr::PthFNmExt(file, folder, bare, ext);
  return bare;
}

// A number typed by the user: "." or "," as decimal separator.
double typedNumber(const QString& text, const char* what) {
  std::string t = s(text.trimmed());
  for (char& c : t)
    if (c == ',') c = '.';
  auto v = base::parseNumber(t);
  if (!v) throw std::runtime_error(std::string(what) + " '" + s(text) + "' no es un número.");
  return *v;
}

QPushButton* button(const char* text, QWidget* parent, const char* hint = nullptr) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  if (hint) b->setToolTip(QString::fromUtf8(hint));
  b->setAutoDefault(false);
  return b;
}

const char* const kFill = "Llenar campos en blanco.";

}  // namespace

TfrmPrc::TfrmPrc(QWidget* caller) : QWidget(nullptr), caller_(caller) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  setWindowTitle(QString::fromUtf8("Precipitación"));
  build();
  // The form sizes itself to its content, also when the climate variant shows more rows.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  adjustSize();
  ui::placeOnScreen(this, {0, 78});
}

TfrmPrc::~TfrmPrc() = default;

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
  cmbDtsFlt->addItems({"-99999", "0", "99999"});
  cmbDtsFlt->setCurrentIndex(0);
  cmbDtsFlt->setToolTip(QString::fromUtf8("Valor para datos faltantes de entrada"));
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
  for (QWidget* w : {static_cast<QWidget*>(lblMNA), static_cast<QWidget*>(edtMNA), static_cast<QWidget*>(btnMNA)}) {
    w->setVisible(false);
    w->setEnabled(false);
  }
  g->addWidget(lblMNA, 2, 0);
  g->addWidget(edtMNA, 2, 1, 1, 2);
  g->addWidget(btnMNA, 2, 3);
  btnObtWsh = button("Delimitación", grbBGd);
  btnObtWsh->setVisible(false);

  auto* lists = new QGridLayout();
  lists->addWidget(new QLabel(QString::fromUtf8("Campos de la tabla"), grbBGd), 0, 0);
  lists->addWidget(new QLabel(QString::fromUtf8("Campos para procesar"), grbBGd), 0, 1);
  lsbItm = new QListWidget(grbBGd);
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
  rdbAdd->setEnabled(false);
  rdbAvg->setEnabled(false);
  totals->addWidget(rdbAdd);
  totals->addWidget(rdbAvg);
  totals->addStretch();
  lists->addLayout(totals, 2, 1);
  g->addLayout(lists, 3, 0, 1, 4);

  auto* zoneRow = new QHBoxLayout();
  zoneRow->addWidget(new QLabel(QString::fromUtf8("Zona de estudio:"), grbBGd));
  edtRgn = new QLineEdit(grbBGd);
  edtRgn->setReadOnly(true);
  btnRgnRst = button(".rst", grbBGd, "Archivo raster");
  btnRgnRgf = button(".rgf", grbBGd, "Grupo de archivos raster");
  btnVctVlx = button("vct-vlx", grbBGd, "Archivo vectorial");
  for (QPushButton* b : {btnRgnRst, btnRgnRgf, btnVctVlx}) b->setEnabled(false);
  zoneRow->addWidget(edtRgn);
  zoneRow->addWidget(btnRgnRst);
  zoneRow->addWidget(btnRgnRgf);
  zoneRow->addWidget(btnVctVlx);
  g->addLayout(zoneRow, 4, 0, 1, 4);

  grbSpt = new QGroupBox(QString::fromUtf8("Límites de la zona de estudio"), grbBGd);
  grbSpt->setEnabled(false);
  auto* sg = new QGridLayout(grbSpt);
  sg->addWidget(new QLabel(QString::fromUtf8("Resolución :"), grbSpt), 0, 0);
  cmbRsl = new QComboBox(grbSpt);
  cmbRsl->setEditable(true);
  cmbRsl->addItems({"10", "50", "100", "500", "1000", "5000"});
  cmbRsl->setCurrentIndex(-1);
  sg->addWidget(cmbRsl, 0, 1);
  lblUnt = new QLabel("...", grbSpt);
  lblUnt->setVisible(false);
  sg->addWidget(lblUnt, 0, 2);
  sg->addWidget(new QLabel(QString::fromUtf8("Mínimo"), grbSpt), 1, 1);
  sg->addWidget(new QLabel(QString::fromUtf8("Máximo"), grbSpt), 1, 2);
  sg->addWidget(new QLabel("X :", grbSpt), 2, 0);
  sg->addWidget(new QLabel("Y :", grbSpt), 3, 0);
  edtXmn = new QLineEdit(grbSpt);
  edtYmn = new QLineEdit(grbSpt);
  edtXmx = new QLineEdit(grbSpt);
  edtYmx = new QLineEdit(grbSpt);
  edtXmx->setReadOnly(true);
  edtYmx->setReadOnly(true);
  sg->addWidget(edtXmn, 2, 1);
  sg->addWidget(edtXmx, 2, 2);
  sg->addWidget(edtYmn, 3, 1);
  sg->addWidget(edtYmx, 3, 2);
  sg->addWidget(new QLabel("Col.", grbSpt), 2, 3);
  sg->addWidget(new QLabel("Lin.", grbSpt), 3, 3);
  speCls = new QSpinBox(grbSpt);
  speRws = new QSpinBox(grbSpt);
  for (QSpinBox* sp : {speCls, speRws}) {
    sp->setRange(0, 100000000);
    sp->setValue(1);
    sp->findChild<QLineEdit*>()->setReadOnly(true);  // arrows only
  }
  sg->addWidget(speCls, 2, 4);
  sg->addWidget(speRws, 3, 4);
  chbRst = new QCheckBox(QString::fromUtf8("Imagen de referencia :"), grbSpt);
  edtRst = new QLineEdit(grbSpt);
  edtRst->setReadOnly(true);
  btnRst = button(".rst", grbSpt);
  edtRst->setVisible(false);
  btnRst->setVisible(false);
  sg->addWidget(chbRst, 4, 0, 1, 2);
  sg->addWidget(edtRst, 4, 2, 1, 2);
  sg->addWidget(btnRst, 4, 4);
  g->addWidget(grbSpt, 5, 0, 1, 4);
  main->addWidget(grbBGd);

  // Método
  grbMth = new QGroupBox(QString::fromUtf8("Método"), this);
  auto* m = new QGridLayout(grbMth);
  rdbInt = new QRadioButton(QString::fromUtf8("Interpolación"), grbMth);
  rdbInt->setChecked(true);
  cmbMthInt = new QComboBox(grbMth);
  cmbMthInt->addItems({"Interpol", "Trend"});
  edtExp = new QLabel(QString::fromUtf8("Exponente del peso de distancia"), grbMth);
  SpeVlu = new QSpinBox(grbMth);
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
  grbRsl = new QGroupBox(QString::fromUtf8("Resultados"), this);
  auto* r = new QGridLayout(grbRsl);
  lblMdbOut = new QLabel(QString::fromUtf8("Base de Datos:"), grbRsl);
  edtMdbOut = new QLineEdit(grbRsl);
  btnMdbOut = button(".mdb", grbRsl);
  lblVlxOut = new QLabel(QString::fromUtf8("Precipitación:"), grbRsl);
  edtVlxOut = new QLineEdit(grbRsl);
  btnVlxOut = button(".vlx", grbRsl, "*.vlx / *.ts");
  r->addWidget(lblMdbOut, 0, 0);
  r->addWidget(edtMdbOut, 0, 1);
  r->addWidget(btnMdbOut, 0, 2);
  r->addWidget(lblVlxOut, 1, 0);
  r->addWidget(edtVlxOut, 1, 1);
  r->addWidget(btnVlxOut, 1, 2);
  auto* buttons = new QHBoxLayout();
  btnOk = button("Aceptar", grbRsl);
  btnCls = button("Cerrar", grbRsl);
  btnHlp = button("Ayuda", grbRsl);
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCls);
  buttons->addWidget(btnHlp);
  r->addLayout(buttons, 2, 0, 1, 3);
  right->addWidget(grbRsl);
  right->addStretch();
  main->addLayout(right);

  for (QWidget* w : {static_cast<QWidget*>(edtVlx), static_cast<QWidget*>(edtRgn), static_cast<QWidget*>(edtVlxOut),
                     static_cast<QWidget*>(edtMdbOut)})
    w->installEventFilter(this);
  lsbSlc->installEventFilter(this);

  // What a pick shows or hides keeps its place: nothing below moves.
  ui::keepSpaceWhenHidden({lblDtsFlt, cmbDtsFlt, lblUnt, edtRst, btnRst});

  auto guarded = [this](void (TfrmPrc::*slot)()) { return [this, slot] { ui::guard(this, [&] { (this->*slot)(); }); }; };
  connect(btnVlxIn, &QPushButton::clicked, this, guarded(&TfrmPrc::btnVlxInClick));
  connect(btnRgnRst, &QPushButton::clicked, this, guarded(&TfrmPrc::btnRgnRstClick));
  connect(btnRgnRgf, &QPushButton::clicked, this, guarded(&TfrmPrc::btnRgnRgfClick));
  connect(btnObtWsh, &QPushButton::clicked, this, guarded(&TfrmPrc::btnObtWshClick));
  connect(btnVctVlx, &QPushButton::clicked, this, guarded(&TfrmPrc::btnVctVlxClick));
  connect(btnRst, &QPushButton::clicked, this, guarded(&TfrmPrc::btnRstClick));
  connect(btnMNA, &QPushButton::clicked, this, guarded(&TfrmPrc::btnMNAClick));
  connect(btnVlxOut, &QPushButton::clicked, this, guarded(&TfrmPrc::btnVlxOutClick));
  connect(btnMdbOut, &QPushButton::clicked, this, guarded(&TfrmPrc::btnMdbOutClick));
  connect(cmbRsl, &QComboBox::activated, this, guarded(&TfrmPrc::cmbRslChange));
  connect(cmbRsl->lineEdit(), &QLineEdit::editingFinished, this, guarded(&TfrmPrc::cmbRslChange));
  connect(edtXmn, &QLineEdit::editingFinished, this, guarded(&TfrmPrc::edtXmnChange));
  connect(edtYmn, &QLineEdit::editingFinished, this, guarded(&TfrmPrc::edtYmnChange));
  connect(speCls, &QSpinBox::valueChanged, this, guarded(&TfrmPrc::speClsChange));
  connect(speRws, &QSpinBox::valueChanged, this, guarded(&TfrmPrc::speRwsChange));
  connect(chbRst, &QCheckBox::clicked, this, guarded(&TfrmPrc::chbRstClick));
  connect(cmbMthInt, &QComboBox::currentIndexChanged, this, guarded(&TfrmPrc::cmbMthIntChange));
  connect(rdbInt, &QRadioButton::clicked, this, guarded(&TfrmPrc::rdbIntClick));
  connect(rdbRgs, &QRadioButton::clicked, this, guarded(&TfrmPrc::rdbRgsClick));
  connect(lsbItm, &QListWidget::itemDoubleClicked, this, guarded(&TfrmPrc::lsbItmDblClick));
  connect(lsbItm, &QListWidget::itemClicked, this, guarded(&TfrmPrc::lsbItmClick));
  connect(btnOk, &QPushButton::clicked, this, guarded(&TfrmPrc::btnYesClick));
  connect(btnCls, &QPushButton::clicked, this, guarded(&TfrmPrc::btnEndClick));
  // "Ayuda" has no action.
}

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

bool TfrmPrc::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    if (watched == edtVlx) ui::guard(this, [&] { btnVlxInClick(); });
    else if (watched == edtRgn && btnRgnRst->isEnabled()) ui::guard(this, [&] { btnRgnRstClick(); });
    else if (watched == edtVlxOut) ui::guard(this, [&] { edtVlxOut->setText(q(engine().SuggestFileName())); });
    else if (watched == edtMdbOut) ui::guard(this, [&] { edtMdbOut->setText(q(engine().SuggestFileName())); });
    else return QWidget::eventFilter(watched, event);
    return true;
  }
  if (watched == lsbSlc && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    lsbSlcDelete();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TfrmPrc::closeEvent(QCloseEvent* event) {
  if (caller_) {
    ui::placeOnScreen(caller_, {0, 78});
    caller_->show();
    caller_->raise();
  }
  QWidget::closeEvent(event);
}

void TfrmPrc::setZoneButtonBold(QPushButton* bold) {
  for (QPushButton* b : {btnRgnRst, btnRgnRgf, btnVctVlx}) {
    QFont f = b->font();
    f.setBold(b == bold);
    b->setFont(f);
  }
}

void TfrmPrc::clearGridControls() {
  updating_ = true;
  grbSpt->setEnabled(false);
  cmbRsl->clear();  // the list "10" to "5000" is gone until the form is opened again
  cmbRsl->setEditText({});
  for (QLineEdit* e : {edtXmn, edtXmx, edtYmn, edtYmx, edtRst}) e->clear();
  speCls->clear();
  speRws->clear();
  updating_ = false;
}

void TfrmPrc::showGrid() {
  updating_ = true;
  cmbRsl->setEditText(q(base::formatGeneral(grid_.cellSize)));
  edtXmn->setText(q(base::formatGeneral(grid_.minX)));
  edtXmx->setText(q(base::formatGeneral(grid_.maxX)));
  edtYmn->setText(q(base::formatGeneral(grid_.minY)));
  edtYmx->setText(q(base::formatGeneral(grid_.maxY)));
  speCls->setValue(grid_.cols);
  speRws->setValue(grid_.rows);
  lblUnt->setText(q(grid_.refUnits));
  lblUnt->setVisible(true);
  updating_ = false;
}

void TfrmPrc::resetReference() {
  chbRst->setChecked(false);
  edtRst->setVisible(false);
  edtRst->clear();
  btnRst->setVisible(false);
}

void TfrmPrc::addStationLayer() {
  if (collection_.empty()) return;
  engine().AddLayer(collectionFolder_ + vector_ + ".vct", "Pnt_C04UniformWhite1");
}

namespace {

// What is wrong with a file picked as a station collection, or "" when it reads: a vector link
// file whose database and table exist. Nothing of the form changes before this says "".
std::string collectionProblem(const std::string& picked, std::string& folder, std::string& bare, std::string& vector,
                              std::string& database, std::string& table, std::string& link, std::string& dbFile) {
  const std::string shown = fs::path(base::normalizeSeparators(picked)).filename().string();
  const std::string what = "El archivo " + shown + " ";
  if (!base::equalsNoCase(fs::path(picked).extension().string(), ".vlx"))
    return what + "no es una colección de vectores (.vlx).";
  std::vector<std::string> lines;
  try {
    lines = base::readTextLines(picked);
  } catch (const std::exception&) {
    return what + "no se pudo leer.";
  }
  const char* const labels[] = {"vector file", "database", "", "table", "link field"};
  for (std::size_t i = 0; i < 5; ++i) {
    if (lines.size() <= i || lines[i].size() < 14 ||
        (*labels[i] && !base::equalsNoCase(lines[i].substr(0, std::strlen(labels[i])), labels[i])))
      return what + "no es una colección de vectores: su línea " + std::to_string(i + 1) + " no es la " +
             (i == 0 ? "del vector" : i == 1 ? "de la base de datos" : i == 2 ? "del tipo de archivo" : i == 3 ? "de la tabla" : "del campo de enlace") +
             ".";
  }
  std::string file = picked, ext = ".vlx";
  gisattr::PthFNmExt(file, folder, bare, ext);
  TfrmUtl().ReadVlxInfo(file, vector, database, table, link);
  auto found = base::resolveExisting(folder + database + ".mdb");
  if (!found) return "La base de datos " + database + ".mdb de la colección " + shown + " no se encontró en " + folder + ".";
  dbFile = found->string();
  db::Database d = db::open(dbFile, db::Access::ReadOnly);
  auto stored = d.findTable(table);
  if (!stored) return "La tabla " + table + " de la colección " + shown + " no está en la base de datos " + database + ".mdb.";
  table = *stored;
  return {};
}

}  // namespace

void TfrmPrc::btnVlxInClick() {
  std::string picked = engine().PickFile(41, "*.vlx");
  if (picked.empty()) return;
  std::string folder, bare, vector, database, table, link, dbFile;
  if (std::string problem = collectionProblem(picked, folder, bare, vector, database, table, link, dbFile);
      !problem.empty()) {
    ui::validation(problem);
    return;
  }
  db::Database d = db::open(dbFile, db::Access::ReadOnly);
  std::vector<db::ColumnInfo> columns = d.columns(table);
  const bool onGrid = !(zone_.kind == ZoneKind::Raster || zone_.kind == ZoneKind::Group);
  StudyGrid grid = grid_;
  if (onGrid)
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
  lsbItm->clear();
  lsbSlc->clear();
  for (const db::ColumnInfo& c : columns) lsbItm->addItem(q(c.name));
  lblDtsFlt->setVisible(true);
  cmbDtsFlt->setVisible(true);
  if (!onGrid) {
    addStationLayer();
  } else {
    grid_ = grid;
    btnVctVlxClick();
  }
  for (QPushButton* b : {btnRgnRst, btnRgnRgf, btnVctVlx}) b->setEnabled(true);
}

void TfrmPrc::btnRgnRstClick() {
  std::string picked = engine().PickFile(1);
  if (picked.empty()) return;
  std::string file = picked, folder, bare, ext;
  gisattr::PthFNmExt(file, folder, bare, ext);
  zone_ = {ZoneKind::Raster, folder, bare, picked};
  edtRgn->setEnabled(true);
  edtRgn->setText(q(bare));
  engine().DisplayFile(picked, "Quant", 0);
  addStationLayer();
  setZoneButtonBold(btnRgnRst);
  clearGridControls();
}

void TfrmPrc::btnRgnRgfClick() {
  std::string picked = engine().PickFile(60);
  if (picked.empty()) return;
  std::string file = picked, folder, bare, ext;
  gisattr::PthFNmExt(file, folder, bare, ext);
  zone_ = {ZoneKind::Group, folder, bare, picked};
  edtRgn->setEnabled(true);
  edtRgn->setText(q(bare));
  setZoneButtonBold(btnRgnRgf);
  clearGridControls();
}

void TfrmPrc::btnObtWshClick() {
  QPointer<TfrmPrc> self(this);
  auto* form = new TfrmWshDlm(this, 2, [self](const std::string& text, const std::string& file, bool group) {
    if (!self) return;
    std::string f = file, folder, bare, ext;
    gisattr::PthFNmExt(f, folder, bare, ext);
    self->zone_ = {group ? ZoneKind::Group : ZoneKind::Raster, folder, bare, file};
    self->edtRgn->setEnabled(true);
    self->edtRgn->setText(q(text));
    self->setZoneButtonBold(group ? self->btnRgnRgf : self->btnRgnRst);
    self->clearGridControls();
  });
  hide();
  form->show();
  form->raise();
}

void TfrmPrc::btnVctVlxClick() {
  if (collection_.empty()) return;
  showGrid();
  grbSpt->setEnabled(true);
  edtRgn->clear();
  edtRgn->setEnabled(false);
  setZoneButtonBold(btnVctVlx);
  zone_ = {ZoneKind::Grid, engine().GetWorkingFolder(), "~$~Rgn", {}};
}

void TfrmPrc::applyReferenceRaster(const std::string& raster) {
  StudyGrid g = grid_;
  g.fromReferenceRaster(raster);
  if (!collection_.empty()) {
    std::string collectionRef = engine().ReadVectorDocField(collectionFolder_ + vector_ + ".vdc", 6);
    if (!base::equalsNoCase(collectionRef, g.refSystem))
      ui::message("Warning : Ref. system different from vector of population");
  }
  grid_ = g;
  showGrid();
  chbRst->setChecked(true);
  edtRst->setText(q(bareName(raster)));
  edtRst->setVisible(true);
  btnRst->setVisible(true);
}

void TfrmPrc::btnRstClick() {
  std::string picked = engine().PickFile(1, "*.rst");
  if (picked.empty()) return;
  applyReferenceRaster(picked);
}

void TfrmPrc::btnMNAClick() {
  std::string picked = engine().PickFile(1);
  if (picked.empty()) return;
  dem_ = picked;
  edtMNA->setText(q(bareName(picked)));
  applyReferenceRaster(picked);
}

void TfrmPrc::btnVlxOutClick() {
  const std::string w = engine().GetWorkingFolder();
  std::string chosen = ui::saveFile("", "Colección de vectores (*.vlx)|*.vlx", w, engine().SuggestFileName() + ".vlx", "vlx");
  if (chosen.empty()) return;
  edtVlxOut->setText(q(bareName(chosen, ".vlx")));
}

void TfrmPrc::btnMdbOutClick() {
  const std::string w = engine().GetWorkingFolder();
  std::string chosen = ui::saveFile("", "Base de datos (*.mdb)|*.mdb", w, engine().SuggestFileName() + ".Mdb", "Mdb");
  if (chosen.empty()) return;
  edtMdbOut->setText(q(bareName(chosen, ".Mdb")));
}

void TfrmPrc::cmbRslChange() {
  if (updating_ || cmbRsl->currentText().trimmed().isEmpty()) return;
  resetReference();
  grid_.setCellSize(typedNumber(cmbRsl->currentText(), "Resolución"));
  showGrid();
}

void TfrmPrc::edtXmnChange() {
  if (updating_ || edtXmn->text().trimmed().isEmpty()) return;
  resetReference();
  grid_.setMinX(typedNumber(edtXmn->text(), "X"));
  showGrid();
}

void TfrmPrc::edtYmnChange() {
  if (updating_ || edtYmn->text().trimmed().isEmpty()) return;
  resetReference();
  grid_.setMinY(typedNumber(edtYmn->text(), "Y"));
  showGrid();
}

void TfrmPrc::speClsChange() {
  if (updating_ || speCls->text().isEmpty()) return;
  resetReference();
  grid_.setCols(speCls->value());
  showGrid();
}

void TfrmPrc::speRwsChange() {
  if (updating_ || speRws->text().isEmpty()) return;
  resetReference();
  grid_.setRows(speRws->value());
  showGrid();
}

void TfrmPrc::chbRstClick() {
  edtRst->setVisible(chbRst->isChecked());
  btnRst->setVisible(chbRst->isChecked());
}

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

void TfrmPrc::rdbIntClick() {
  cmbMthInt->setEnabled(true);
  SpeVlu->setEnabled(true);
  lblVlx->setText(QString::fromUtf8("Variable climatológica:"));
  lblVlxOut->setText(QString::fromUtf8("Variable climatológica:"));
  for (QWidget* w : {static_cast<QWidget*>(lblMNA), static_cast<QWidget*>(edtMNA), static_cast<QWidget*>(btnMNA)})
    w->setEnabled(false);
  if ((zone_.kind == ZoneKind::None || zone_.kind == ZoneKind::Grid) && !collection_.empty()) {
    TfrmUtl().ExtentGrid(collection_, grid_.refUnits, grid_.refSystem, grid_.cols, grid_.rows, grid_.cellSize,
                         grid_.minX, grid_.maxX, grid_.minY, grid_.maxY);
    btnVctVlxClick();
  }
  edtMNA->clear();
  dem_.clear();
}

void TfrmPrc::rdbRgsClick() {
  cmbMthInt->setEnabled(false);
  SpeVlu->setEnabled(false);
  lblVlx->setText(QString::fromUtf8("Temperatura:"));
  lblVlxOut->setText(QString::fromUtf8("Temperatura:"));
  for (QWidget* w : {static_cast<QWidget*>(lblMNA), static_cast<QWidget*>(edtMNA), static_cast<QWidget*>(btnMNA)})
    w->setEnabled(true);
}

void TfrmPrc::lsbItmDblClick() { lsbSlc->addItems(selectedInListOrder(lsbItm)); }

void TfrmPrc::setTotalOptions() {
  const bool several = lsbSlc->count() >= 2;
  if (!several) {
    rdbAdd->setAutoExclusive(false);
    rdbAvg->setAutoExclusive(false);
    rdbAdd->setChecked(false);
    rdbAvg->setChecked(false);
    rdbAdd->setAutoExclusive(true);
    rdbAvg->setAutoExclusive(true);
  } else {
    rdbAdd->setChecked(true);
  }
  rdbAdd->setEnabled(several);
  rdbAvg->setEnabled(several);
}

void TfrmPrc::lsbItmClick() { setTotalOptions(); }

void TfrmPrc::lsbSlcDelete() {
  for (QListWidgetItem* item : lsbSlc->selectedItems()) delete item;
  if (lsbSlc->count() < 2) setTotalOptions();
}

bool TfrmPrc::readRequest(PrcRequest& r) {
  r.workingFolder = engine().GetWorkingFolder();
  const bool zoneFilled = !edtRgn->text().isEmpty() || zone_.kind == ZoneKind::Grid;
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
  for (int i = 0; i < lsbSlc->count(); ++i) r.fields.push_back(s(lsbSlc->item(i)->text()));
  r.missingValue = s(cmbDtsFlt->currentText().trimmed());
  r.zone = zone_;
  r.grid = grid_;
  r.method = cmbMthInt->currentText() == "Trend" ? InterpolationMethod::Trend : InterpolationMethod::Interpol;
  r.parameter = SpeVlu->value();
  r.regression = rdbRgs->isChecked();
  r.dem = dem_;
  r.total = rdbAdd->isChecked() ? TotalMode::Sum : rdbAvg->isChecked() ? TotalMode::Average : TotalMode::None;
  r.resultDatabase = withoutMdbExtension(s(edtMdbOut->text().trimmed()));
  r.result = s(edtVlxOut->text().trimmed());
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
  if (resultDatabaseExists(r.workingFolder, r.resultDatabase) &&
      ui::question("Output file DataBase exists. Overwrite?", "Warning", ui::Buttons::YesNoCancel, ui::Icon::Warning) !=
          ui::Answer::Yes)
    return;
  if (resultTableExists(r.workingFolder, r.resultDatabase, r.result) &&
      ui::question("Output table DataBase exists. Overwrite?", "Warning", ui::Buttons::YesNoCancel, ui::Icon::Warning) !=
          ui::Answer::Yes) {
    TfrmUtl().DeleteTmpFiles(r.workingFolder);
    return;
  }
  command.run([&] { runPrecipitation(r); });
}

void TfrmPrc::btnEndClick() {
  const std::string w = engine().GetWorkingFolder();
  close();
  TfrmUtl().DeleteTmpFiles(w);
}

}  // namespace hydrocycle
