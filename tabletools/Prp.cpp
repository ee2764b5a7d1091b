/*
 * Builds and runs the form that prepares external data: an input table, the spatial entities it
 * links to, a tree of parameters (space, fields, tables, others) whose values are read from the
 * input table, an output database with its reference system, an optional spatial extraction and a
 * reference table only to look at. Preparation::Health changes captions, hides the structure
 * button and row union, fixes a single missing-data pair and adds a separate ".rst" button.
 * FormShow rebuilds the parameter tree and returns to the space parameter; btnYesAll enables
 * "Aceptar" once every input is filled and the tree is complete. btnYesClick renews the input,
 * gathers an ExternalDataRequest and runs prepareExternalData. As a FieldSplitHost, the form is
 * disabled while its separation dialog is open.
 */
#include "tabletools/Prp.hpp"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include "gisattr/gisattr.hpp"
#include "platform/base/files.hpp"
#include "platform/db/database.hpp"
#include "platform/db/sources/table_source.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/command.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/table_view.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui.hpp"
#include "tabletools/CnvTblVlx.hpp"
#include "tabletools/Str.hpp"
#include "tabletools/TblMrg.hpp"
#include "tabletools/pair_editor.hpp"
#include "tabletools/table_navigator.hpp"

namespace tabletools {

namespace {

using ui::q;
using ui::s;
using gis::engine;

QComboBox* combo(std::initializer_list<const char*> items, bool editable = false) {
  auto* c = new QComboBox;
  c->setEditable(editable);
  for (const char* i : items) c->addItem(QString::fromUtf8(i));
  return c;
}

// A hint becomes the tool tip; a nonzero width fixes the button's width, and zero leaves it to the
// layout.
QPushButton* button(const char* text, const char* hint = nullptr, int width = 0) {
  auto* b = new QPushButton(QString::fromUtf8(text));
  if (hint) b->setToolTip(QString::fromUtf8(hint));
  if (width) b->setFixedWidth(width);
  return b;
}

QLineEdit* edit(bool readOnly) {
  auto* e = new QLineEdit;
  e->setReadOnly(readOnly);
  return e;
}

QSpinBox* spin(int low, int high, int value = 1) {
  auto* sp = new QSpinBox;
  sp->setRange(low, high);
  sp->setValue(value);
  return sp;
}

// Order matters: request() turns the index of cmbOpr and cmbGrpOpr, both filled from this list,
// straight into an Aggregate.
const char* kAggregates[] = {"Cuenta", "Suma", "Promedio", "Mínimo", "Máximo"};

}  // namespace

TfrmPrp::TfrmPrp(QWidget* parent, Preparation build) : QWidget(parent, Qt::Window), build_(build) {
  setWindowTitle(health() ? "Preparar datos de salud" : "Preparar datos externos (29 jun 2009)");
  auto* columns = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  auto* middle = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  auto* grids = new QVBoxLayout;
  columns->addLayout(left);
  columns->addLayout(middle);
  columns->addLayout(right);
  // Only the grids column stretches, so extra width goes to the tables.
  columns->addLayout(grids, 1);

  // Input table.
  auto* grbInp = new QGroupBox("Entrada tabular");
  auto* gi = new QGridLayout(grbInp);
  edtInpMdb = edit(true);
  btnInpMdb = button("...", "*.mdb,*.dbf,*.xls,*.csv,*.txt", 32);
  cmbInpTbl = new QComboBox;
  chbInpTbl = new QCheckBox;
  chbInpTbl->setToolTip("Desplegar tabla");
  chbInpTbl->setVisible(false);
  btnTblMrg = button("+", "Unión de los renglones de varias tablas", 32);
  gi->addWidget(edtInpMdb, 0, 0);
  gi->addWidget(btnInpMdb, 0, 1);
  gi->addWidget(btnTblMrg, 0, 2);
  gi->addWidget(cmbInpTbl, 1, 0);
  gi->addWidget(chbInpTbl, 1, 1);
  left->addWidget(grbInp);

  // Spatial entities.
  auto* grbSpt = new QGroupBox("Entidades espaciales");
  auto* gs = new QGridLayout(grbSpt);
  btnSptTbl = button("...", "Conversión de tabla (*.mdb,*.dbf,*.xls) a vector de puntos", 32);
  edtSpt = edit(true);
  btnSptVct = button(".vct", nullptr, 40);
  btnSptVlx = button(".vlx", nullptr, 40);
  lblSptLnk = new QLabel("Id. :");
  lblSptLnk->setToolTip(QString::fromUtf8("Campo(s) a relacionar con el parámetro Espacio"));
  speSptLnk = spin(1, 10);
  cmbSptLnk = new QComboBox;
  chbSptTbl = new QCheckBox("Desplegar tabla");
  gs->addWidget(btnSptTbl, 0, 0);
  gs->addWidget(edtSpt, 0, 1, 1, 2);
  gs->addWidget(btnSptVct, 0, 3);
  gs->addWidget(btnSptVlx, 0, 4);
  gs->addWidget(lblSptLnk, 1, 0);
  gs->addWidget(speSptLnk, 1, 1);
  gs->addWidget(cmbSptLnk, 1, 2, 1, 2);
  gs->addWidget(chbSptTbl, 1, 4);
  // The link controls start disabled; nothing in this constructor enables them.
  for (QWidget* w : {static_cast<QWidget*>(lblSptLnk), static_cast<QWidget*>(speSptLnk),
                     static_cast<QWidget*>(cmbSptLnk), static_cast<QWidget*>(chbSptTbl)})
    w->setEnabled(false);
  left->addWidget(grbSpt);

  // Parameters.
  auto* grbPrm = new QGroupBox(QString::fromUtf8("Parámetro"));
  auto* gp = new QGridLayout(grbPrm);
  bbtStr = button("Estructura", "Estructura de datos");
  rdbGgr = new QRadioButton(health() ? "Espacio" : "Unidad espacial");
  rdbFld = new QRadioButton("Campos");
  rdbTbl = new QRadioButton("Tabla(s)");
  rdbPrm = new QRadioButton("Otro(s)");
  rdbGgr->setToolTip(QString::fromUtf8("Parámetro obligatorio : se creará una línea para cada clave correspondiente a una entidad del vector"));
  rdbFld->setToolTip(QString::fromUtf8("Parámetro obligatorio : se creará un campo por cada clase"));
  rdbTbl->setToolTip(QString::fromUtf8("Parámetro obligatorio : se creará una tabla y su .vlx por cada clase"));
  // The space parameter is selected first, as FormShow also does.
  rdbGgr->setChecked(true);
  auto* prmGroup = new QButtonGroup(this);
  int index = 0;
  // The buttons get ids 0 to 3 in this order, and idClicked hands that id to rdbPrmClick.
  for (QRadioButton* r : {rdbGgr, rdbFld, rdbTbl, rdbPrm}) prmGroup->addButton(r, index++);
  spePrm = spin(1, 10);
  cmbPrm = combo({}, true);
  spePrm->setEnabled(false);
  cmbPrm->setEnabled(false);
  gp->addWidget(bbtStr, 0, 0, 1, 2);
  gp->addWidget(rdbGgr, 1, 0, 1, 2);
  gp->addWidget(rdbFld, 2, 0, 1, 2);
  gp->addWidget(rdbTbl, 3, 0, 1, 2);
  gp->addWidget(rdbPrm, 4, 0);
  gp->addWidget(spePrm, 4, 1);
  gp->addWidget(cmbPrm, 5, 0, 1, 2);
  left->addWidget(grbPrm);

  // Result.
  grbOut = new QGroupBox("Resultado");
  auto* go = new QGridLayout(grbOut);
  lblOut = new QLabel("Base de datos :");
  edtOut = edit(false);
  edtOut->setToolTip("Nombre para el .vlx y el .mdb");
  btnOutMdb = button(".mdb", nullptr, 44);
  lblOutRfS = new QLabel("Sistema de georeferencia : ");
  edtOutRfS = edit(false);
  // With "latlong" filled in, btnYesAll does not wait on the reference system unless the user
  // clears it.
  edtOutRfS->setText("latlong");
  edtOutRfS->setToolTip(QString::fromUtf8("Seleccionar otro que \"latlong\" si se requiere proyectar."));
  btnOutRfS = button(".ref", nullptr, 44);
  go->addWidget(lblOut, 0, 0, 1, 2);
  go->addWidget(edtOut, 1, 0);
  go->addWidget(btnOutMdb, 1, 1);
  go->addWidget(lblOutRfS, 2, 0, 1, 2);
  go->addWidget(edtOutRfS, 3, 0);
  go->addWidget(btnOutRfS, 3, 1);
  left->addWidget(grbOut);

  auto* buttons = new QHBoxLayout;
  btnYes = button("Aceptar");
  // Disabled until btnYesAll finds every required input.
  btnYes->setEnabled(false);
  btnEnd = button("Cerrar");
  btnCnfWrt = button("G", "Guardar configuración", 28);
  btnCnfRtr = button("R", "Recuperar configuración", 28);
  btnHlp = button("?", nullptr, 28);
  for (QPushButton* b : {btnYes, btnEnd, btnCnfWrt, btnCnfRtr, btnHlp}) buttons->addWidget(b);
  left->addLayout(buttons);
  left->addStretch(1);

  // Values (or fields) of the parameter being edited.
  grbSlc = new QGroupBox(QString::fromUtf8("Valores del parámetro"));
  auto* gv = new QGridLayout(grbSlc);
  speFld = spin(1, 10);
  cmbFld = combo({}, true);
  btnFldSpr = button("|", "Separar el campo", 24);
  rdbVls = new QRadioButton("valores");
  rdbAgr = new QRadioButton("campos");
  rdbVls->setChecked(true);
  auto* modeGroup = new QButtonGroup(this);
  modeGroup->addButton(rdbVls);
  modeGroup->addButton(rdbAgr);
  lsbItm = new QListWidget;
  lsbItm->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lsbItm->setDragEnabled(true);
  lsbSlc = new QListWidget;
  lsbSlc->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lsbSlc->setAcceptDrops(true);
  lsbSlc->viewport()->setAcceptDrops(true);
  for (QListWidget* l : {lsbItm, lsbSlc}) {
    l->setMinimumHeight(170);
    l->setMinimumWidth(120);
  }
  // Five range rows of minimum, maximum and name; FormShow sets their header labels.
  sgrRng = new QTableWidget(5, 3);
  sgrRng->setVisible(false);
  sgrRng->setMinimumHeight(170);
  lblGrp = new QLabel("Clase :");
  speGrp = spin(0, 99999, 0);
  lblGrpNme = new QLabel("Nombre o clave :");
  edtGrp = edit(false);
  lblGrpOpr = new QLabel(QString::fromUtf8("Operación :"));
  lblGrpOpr->setToolTip(QString::fromUtf8("Operación para calcular las columnas"));
  cmbGrpOpr = combo({});
  for (const char* a : kAggregates) cmbGrpOpr->addItem(QString::fromUtf8(a));
  chbRng = new QCheckBox("Rango(s)");
  gv->addWidget(new QLabel("Nivel :"), 0, 0);
  gv->addWidget(speFld, 0, 1);
  gv->addWidget(cmbFld, 0, 2);
  gv->addWidget(btnFldSpr, 0, 3);
  gv->addWidget(rdbVls, 1, 0, 1, 2);
  gv->addWidget(rdbAgr, 1, 2);
  gv->addWidget(lsbItm, 2, 0, 1, 2);
  auto* selection = new QVBoxLayout;
  selection->addWidget(lsbSlc);
  selection->addWidget(sgrRng);
  gv->addLayout(selection, 2, 2, 1, 2);
  gv->addWidget(lblGrp, 3, 0);
  gv->addWidget(speGrp, 3, 1);
  gv->addWidget(chbRng, 3, 2);
  gv->addWidget(lblGrpNme, 4, 0, 1, 2);
  gv->addWidget(edtGrp, 4, 2, 1, 2);
  gv->addWidget(lblGrpOpr, 5, 0, 1, 2);
  gv->addWidget(cmbGrpOpr, 5, 2, 1, 2);
  middle->addWidget(grbSlc);
  middle->addStretch(1);

  // Operations of the fields parameter.
  grbOpr = new QGroupBox;
  auto* gop = new QGridLayout(grbOpr);
  cmbOpr = combo({});
  cmbFldAgr = combo({});
  for (const char* a : kAggregates) {
    cmbOpr->addItem(QString::fromUtf8(a));
    cmbFldAgr->addItem(QString::fromUtf8(a));
  }
  speDcm = spin(0, 10, 1);
  chbFldAgr = new QCheckBox("Campo adicional de :");
  cmbFldAgr->setEnabled(false);
  chbFlg = new QCheckBox(QString::fromUtf8("Sustitución de datos especiales :"));
  chbFlg->setToolTip(QString::fromUtf8("Inexistantes (nil), faltantes (código), despreciable (0) "));
  speFlg = spin(1, 10);
  cmbFlgInp = combo({"<Vacío>", "-99999", "-1", "0", "99999", "*"}, true);
  cmbFlgOut = combo({"0", "<Vacío>", "<Quitar línea>"}, true);
  // Index -1 leaves no special value chosen until the user picks one.
  for (QComboBox* c : {cmbFlgInp, cmbFlgOut}) c->setCurrentIndex(-1);
  for (QWidget* w : {static_cast<QWidget*>(speFlg), static_cast<QWidget*>(cmbFlgInp), static_cast<QWidget*>(cmbFlgOut)})
    w->setEnabled(false);
  if (health()) {
    // One missing-data pair, always in use by the field columns.
    for (QComboBox* c : {cmbFlgInp, cmbFlgOut}) {
      c->clear();
      for (const char* i : {"-99999", "-1", "0", "99999", "Null"}) c->addItem(i);
      c->setEnabled(true);
    }
    cmbFlgInp->setCurrentText("-99999");
    cmbFlgInp->setToolTip("Valor para datos faltantes de entrada");
    cmbFlgOut->setCurrentText("0");
    // request() sends these two texts as missingInput and missingOutput; the checkbox and pair
    // counter are hidden because there is nothing to choose.
    chbFlg->setVisible(false);
    speFlg->setVisible(false);
  }
  gop->addWidget(new QLabel(QString::fromUtf8("Operación :")), 0, 0);
  gop->addWidget(cmbOpr, 0, 1, 1, 2);
  gop->addWidget(new QLabel("Decimales :"), 1, 0);
  gop->addWidget(speDcm, 1, 1);
  gop->addWidget(chbFldAgr, 2, 0, 1, 2);
  gop->addWidget(cmbFldAgr, 2, 2);
  gop->addWidget(chbFlg, 3, 0, 1, 3);
  gop->addWidget(new QLabel("Entrada"), 4, 0);
  gop->addWidget(new QLabel("Salida"), 4, 2);
  gop->addWidget(cmbFlgInp, 5, 0);
  gop->addWidget(speFlg, 5, 1);
  gop->addWidget(cmbFlgOut, 5, 2);
  right->addWidget(grbOpr);
  grbOpr->setVisible(false);

  // Spatial extraction.
  auto* grbExt = new QGroupBox;
  auto* ge = new QGridLayout(grbExt);
  chbExt = new QCheckBox(QString::fromUtf8("Extracción espacial"));
  // request() maps index 0, 1 and 2 to Tabular, Intersect and Clip; btnYesAll needs an extent file
  // for any index but 0.
  cmbExt = combo({"Tabular", "Intersectar", "Cortar"});
  cmbExt->setEnabled(false);
  cmbExtOpr = combo({"Suma", "Promedio", "Mínimo", "Máximo"});
  cmbExtOpr->setVisible(false);
  edtExt = edit(true);
  btnExt = button("...", "*.rst,*.vct", 40);
  edtExt->setEnabled(false);
  btnExt->setEnabled(false);
  ge->addWidget(chbExt, 0, 0, 1, 2);
  ge->addWidget(cmbExt, 1, 0);
  ge->addWidget(cmbExtOpr, 1, 1, 1, 2);
  ge->addWidget(edtExt, 2, 0);
  ge->addWidget(btnExt, 2, 1);
  // In the health build btnExt picks polygons and rasters get their own button, connected below
  // only when it exists.
  if (health()) {
    btnExt->setText(".vct");
    btnExt->setToolTip(QString::fromUtf8("Polígonos"));
    btnExtRst = button(".rst", nullptr, 40);
    btnExtRst->setEnabled(false);
    ge->addWidget(btnExtRst, 2, 2);
  }
  right->addWidget(grbExt);

  // A reference table, only to look at.
  chbRfr = new QCheckBox("Consulta de tabla de referencia");
  right->addWidget(chbRfr);
  grbRfr = new QGroupBox;
  auto* gr = new QGridLayout(grbRfr);
  edtRfrMdb = edit(true);
  btnRfrMdb = button("...", nullptr, 40);
  cmbRfrTbl = new QComboBox;
  cmbRfrFld = new QComboBox;
  gr->addWidget(new QLabel("Base de datos :"), 0, 0);
  gr->addWidget(edtRfrMdb, 0, 1);
  gr->addWidget(btnRfrMdb, 0, 2);
  gr->addWidget(new QLabel("Tabla :"), 1, 0);
  gr->addWidget(cmbRfrTbl, 1, 1, 1, 2);
  gr->addWidget(new QLabel("Clave :"), 2, 0);
  gr->addWidget(cmbRfrFld, 2, 1, 1, 2);
  grbRfr->setVisible(false);
  right->addWidget(grbRfr);
  right->addStretch(1);

  // The tables the user asks to see.
  DBGInp = new ui::PagedTableView;
  DBNInp = new TableNavigator(DBGInp);
  DBGVct = new ui::PagedTableView;
  DBGRfr = new ui::PagedTableView;
  for (QWidget* g : {static_cast<QWidget*>(DBGInp), static_cast<QWidget*>(DBGVct), static_cast<QWidget*>(DBGRfr)}) {
    g->setMinimumWidth(320);
    g->setVisible(false);
  }
  DBNInp->setVisible(false);
  grids->addWidget(DBNInp);
  grids->addWidget(DBGInp, 2);
  grids->addWidget(DBGVct, 1);
  grids->addWidget(DBGRfr, 1);

  // Outside the health build the pair editor drives speFlg and both combos; in the health build
  // pairEditor_ is left unset, and request() uses it only when replaceSpecial, which is false
  // there.
  if (!health()) pairEditor_ = new SpecialPairEditor(speFlg, cmbFlgInp, cmbFlgOut, this);
  if (btnExtRst) connect(btnExtRst, &QPushButton::clicked, this, [this] { ui::guard(this, [&] { btnExtRstClick(); }); });
  // The health build has neither the structure button nor the row union.
  bbtStr->setVisible(!health());
  btnTblMrg->setVisible(!health());
  // Wraps a member handler in ui::guard, as the handwritten lambdas below do.
  auto guarded = [this](auto f) { return [this, f] { ui::guard(this, [&] { (this->*f)(); }); }; };
  connect(btnInpMdb, &QPushButton::clicked, this, guarded(&TfrmPrp::btnInpMdbClick));
  connect(cmbInpTbl, qOverload<int>(&QComboBox::activated), this, guarded(&TfrmPrp::cmbInpTblChange));
  connect(chbInpTbl, &QCheckBox::clicked, this, [this] { chbInpTblClick(); });
  connect(btnTblMrg, &QPushButton::clicked, this, guarded(&TfrmPrp::btnTblMrgClick));
  connect(btnSptTbl, &QPushButton::clicked, this, guarded(&TfrmPrp::btnSptTblClick));
  connect(btnSptVct, &QPushButton::clicked, this, guarded(&TfrmPrp::btnSptVctClick));
  connect(btnSptVlx, &QPushButton::clicked, this, guarded(&TfrmPrp::btnSptVlxClick));
  connect(speSptLnk, qOverload<int>(&QSpinBox::valueChanged), this, [this](int k) { speSptLnkChange(k); });
  connect(cmbSptLnk, &QComboBox::currentTextChanged, this, [this] { cmbSptLnkChange(); });
  connect(chbSptTbl, &QCheckBox::clicked, this, [this] { chbSptTblClick(); });
  connect(bbtStr, &QPushButton::clicked, this, [this] { bbtStrClick(); });
  connect(prmGroup, &QButtonGroup::idClicked, this, [this](int i) { ui::guard(this, [&] { rdbPrmClick(i); }); });
  connect(rdbVls, &QRadioButton::clicked, this, guarded(&TfrmPrp::rdbVlsClick));
  connect(rdbAgr, &QRadioButton::clicked, this, guarded(&TfrmPrp::rdbAgrClick));
  connect(spePrm, qOverload<int>(&QSpinBox::valueChanged), this, [this](int v) { ui::guard(this, [&] { spePrmChange(v); }); });
  // While syncing_ is set, changes made by code to cmbPrm, speFld and speGrp do not run their
  // handlers again.
  connect(cmbPrm, &QComboBox::currentTextChanged, this, [this] {
    if (!syncing_) ui::guard(this, [&] { cmbPrmChange(); });
  });
  connect(speFld, qOverload<int>(&QSpinBox::valueChanged), this, [this](int k) {
    if (!syncing_) ui::guard(this, [&] { speFldChange(k); });
  });
  connect(cmbFld, qOverload<int>(&QComboBox::activated), this, guarded(&TfrmPrp::cmbFldChange));
  // A typed field name runs cmbFldChange only when it differs from the field the tree shows, so
  // leaving the edit unchanged redoes nothing.
  connect(cmbFld->lineEdit(), &QLineEdit::editingFinished, this, [this] {
    if (!syncing_ && tree_ && s(cmbFld->currentText()) != tree_->shownField()) ui::guard(this, [&] { cmbFldChange(); });
  });
  // The reference field combo shares the handler of the parameter field combo.
  connect(cmbRfrFld, qOverload<int>(&QComboBox::activated), this, guarded(&TfrmPrp::cmbFldChange));
  connect(btnFldSpr, &QPushButton::clicked, this, guarded(&TfrmPrp::btnFldSprClick));
  connect(speGrp, qOverload<int>(&QSpinBox::valueChanged), this, [this](int c) {
    if (!syncing_) ui::guard(this, [&] { speGrpChange(c); });
  });
  connect(lsbItm, &QListWidget::itemDoubleClicked, this, guarded(&TfrmPrp::lsbItmDblClick));
  connect(chbRng, &QCheckBox::clicked, this, [this] { chbRngClick(); });
  connect(chbFldAgr, &QCheckBox::clicked, this, [this] { chbFldAgrClick(); });
  connect(chbFlg, &QCheckBox::clicked, this, [this] { chbFlgClick(); });
  connect(chbRfr, &QCheckBox::clicked, this, [this] { chbRfrClick(); });
  connect(btnRfrMdb, &QPushButton::clicked, this, guarded(&TfrmPrp::btnRfrMdbClick));
  connect(cmbRfrTbl, qOverload<int>(&QComboBox::activated), this, guarded(&TfrmPrp::cmbRfrTblChange));
  connect(chbExt, &QCheckBox::clicked, this, [this] { chbExtClick(); });
  // Both extraction combos lead to the same handler.
  connect(cmbExt, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { cmbExtChange(); });
  connect(cmbExtOpr, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { cmbExtChange(); });
  connect(btnExt, &QPushButton::clicked, this, guarded(&TfrmPrp::btnExtClick));
  connect(btnOutMdb, &QPushButton::clicked, this, guarded(&TfrmPrp::btnOutMdbClick));
  connect(edtOut, &QLineEdit::textChanged, this, [this] { edtOutChange(); });
  // Any change of the reference system text re-checks "Aceptar".
  connect(edtOutRfS, &QLineEdit::textChanged, this, [this] { btnYesAll(); });
  connect(btnOutRfS, &QPushButton::clicked, this, guarded(&TfrmPrp::btnOutRfSClick));
  connect(btnCnfWrt, &QPushButton::clicked, this, guarded(&TfrmPrp::btnCnfWrtClick));
  connect(btnCnfRtr, &QPushButton::clicked, this, guarded(&TfrmPrp::btnCnfRtrClick));
  connect(btnHlp, &QPushButton::clicked, this, [this] { btnHlpClick(); });
  connect(btnYes, &QPushButton::clicked, this, [this] { btnYesClick(); });
  connect(btnEnd, &QPushButton::clicked, this, [this] { btnEndClick(); });
  // eventFilter serves double clicks on the edits, the class name commit on edtGrp, and Delete and
  // drops on lsbSlc.
  for (QWidget* w : {static_cast<QWidget*>(edtInpMdb), static_cast<QWidget*>(edtSpt), static_cast<QWidget*>(edtOut),
                     static_cast<QWidget*>(edtOutRfS), static_cast<QWidget*>(edtExt), static_cast<QWidget*>(edtRfrMdb),
                     static_cast<QWidget*>(edtGrp), static_cast<QWidget*>(lsbSlc), lsbSlc->viewport()})
    w->installEventFilter(this);
  setAttribute(Qt::WA_DeleteOnClose);
  ui::keepSpaceWhenHidden({chbInpTbl, grbOpr, grbRfr, DBGInp, DBNInp, DBGVct, DBGRfr, lblGrpNme, edtGrp, lblGrpOpr,
                           cmbGrpOpr, cmbFld, btnFldSpr, chbRng, cmbExtOpr, lblGrp, speGrp});
  // The health build keeps a field-separation dialog from the start, never shown, that follows
  // the input table; each "|" opens a dialog of its own.
  if (health()) hiddenSplit_ = new TfrmFldSpr(this, false, this);
  // The first tree is built before the form is sized and placed.
  FormShow();
  adjustSize();
  ui::placeOnScreen(this, {0, 70});
}

TfrmPrp::~TfrmPrp() {
  // The dialogs are closed only while their guarded pointers still hold them.
  if (split_) split_->close();
  if (merge_) merge_->close();
  // The grids read the connections, which go before the grids do.
  DBGInp->clearTable();
  DBGVct->clearTable();
  DBGRfr->clearTable();
}

void TfrmPrp::setStructureForm(TfrmStr* form) {
  structure_ = form;
  connect(form, &TfrmStr::spatialWordChanged, rdbGgr, &QRadioButton::setText);
  connect(form, &TfrmStr::fieldsWordChanged, rdbFld, &QRadioButton::setText);
  connect(form, &TfrmStr::tablesWordChanged, rdbTbl, &QRadioButton::setText);
  connect(form, &TfrmStr::resultCaptionChanged, grbOut, &QGroupBox::setTitle);
  // Both signals re-enable this form, which bbtStrClick disabled.
  connect(form, &TfrmStr::accepted, this, [this] { setEnabled(true); });
  connect(form, &TfrmStr::closed, this, [this] { setEnabled(true); });
  // FormShow runs again so cmbPrm lists the structure form's parameter names.
  FormShow();
}

void TfrmPrp::setWords(const QString& spatial, const QString& fields, const QString& tables, const QString& group,
                       const std::vector<std::string>& otherNames) {
  rdbGgr->setText(spatial);
  rdbFld->setText(fields);
  rdbTbl->setText(tables);
  grbOut->setTitle("Resultado (" + group + ")");
  // FormShow uses otherNames_ only while no structure form is set.
  otherNames_ = otherNames;
  FormShow();
}

std::vector<std::string> TfrmPrp::captions() const {
  // Order: space, fields, tables, then the other parameter chosen; request() copies the first
  // three onto the tree's levels.
  return {s(rdbGgr->text()), s(rdbFld->text()), s(rdbTbl->text()), s(cmbPrm->currentText())};
}

void TfrmPrp::buildTree() {
  // Each rebuild replaces tree_, dropping every earlier selection. The level lister returns an
  // empty list while there is no input or no table chosen.
  tree_ = std::make_unique<TPrmNde>(captions(), tableFields_, [this](const LevelListing& l) {
    if (!input_ || cmbInpTbl->currentText().isEmpty()) return std::vector<std::string>{};
    return listLevelValues(input_->db(), s(cmbInpTbl->currentText()), l);
  });
}

void TfrmPrp::FormShow() {
  linkFields_.clear();
  // A key field is taken only when a spatial collection is chosen with a key field selected;
  // otherwise linkFields_ stays empty and request() sends no key.
  if (!spatialPath_.empty() && spatialCollection_ && cmbSptLnk->currentIndex() >= 0)
    linkFields_.push_back(s(cmbSptLnk->currentText()));
  if (!health()) {
    // Outside the health build, special-data replacement is switched off at each FormShow and its
    // controls follow.
    chbFlg->setChecked(false);
    chbFlgClick();
  }
  sgrRng->setHorizontalHeaderLabels({"  [Mín.", "  Máx.[", "Nombre"});
  {
    // Blocked so the refill does not call cmbPrmChange; index -1 leaves no other parameter chosen.
    QSignalBlocker block(cmbPrm);
    cmbPrm->clear();
    for (const auto& w : structure_ ? structure_->otherParameterNames() : otherNames_) cmbPrm->addItem(q(w));
    cmbPrm->setCurrentIndex(-1);
  }
  buildTree();
  rdbGgr->setChecked(true);
  // The form ends on the space parameter, as if the user had clicked it.
  rdbPrmClick(TPrmNde::kSpace);
}

// ---- buttons ----

void TfrmPrp::bbtStrClick() {
  if (!structure_) return;
  // This form stays disabled until the structure form emits accepted or closed.
  setEnabled(false);
  structure_->show();
  structure_->raise();
}

void TfrmPrp::btnCnfWrtClick() {
  gis::Engine& gis = engine();
  std::string chosen = ui::saveFile("", "Configuración (*.kvd)|*.kvd", gis.GetWorkingFolder(),
                                    gis.SuggestFileName() + ".kvd", "kvd");
  // A cancelled dialog gives an empty name and keeps the previous configPath_.
  if (!chosen.empty()) configPath_ = chosen;
}

void TfrmPrp::btnCnfRtrClick() {
  std::string picked = engine().PickFile(21, "*.kvd", 1, 3, 0);
  // An empty pick means the user cancelled.
  if (picked.empty()) return;
  std::string name = picked, folder, bare, ext = ".kvd";
  gisattr::PthFNmExt(name, folder, bare, ext);
  // configPath_ takes the name as PthFNmExt leaves it.
  configPath_ = name;
}

void TfrmPrp::btnHlpClick() { ui::message("Hay que seleccionar campos para el parámetro \"Espacio\"."); }

void TfrmPrp::btnYesAll() {
  // With "Cortar" (index 2) checked and no extent file, "Aceptar" stays disabled; "Tabular" (index
  // 0) needs none.
  const bool extentNeeded = chbExt->isChecked() && cmbExt->currentIndex() != 0;
  const bool ok = !edtInpMdb->text().isEmpty() && !edtSpt->text().isEmpty() && !edtOut->text().isEmpty() &&
                  !edtOutRfS->text().isEmpty() && tree_ && tree_->complete() &&
                  (!extentNeeded || !extentPath_.empty());
  btnYes->setEnabled(ok);
}

ExternalDataRequest TfrmPrp::request() const {
  ExternalDataRequest r;
  r.workingFolder = engine().GetWorkingFolder();
  r.table = s(cmbInpTbl->currentText());
  r.spatial.file = spatialPath_;
  r.spatial.collection = spatialCollection_;
  // Key fields are numbered from 1 in the message; the first empty one throws before anything
  // runs.
  for (size_t i = 0; i < linkFields_.size(); ++i) {
    if (linkFields_[i].empty())
      throw std::runtime_error("Falta el campo " + std::to_string(i + 1) + " de la clave de la colección (Id.).");
    r.spatial.linkFields.push_back(linkFields_[i]);
  }
  r.spatial.outputRefSystem = s(edtOutRfS->text());
  // Without extraction checked the request keeps its default extraction, though the extent file is
  // copied either way.
  if (chbExt->isChecked())
    r.spatial.extraction = cmbExt->currentIndex() == 0   ? Extraction::Tabular
                           : cmbExt->currentIndex() == 1 ? Extraction::Intersect
                                                         : Extraction::Clip;
  r.spatial.extentFile = extentPath_;
  r.tree = tree_->parameters();
  const std::vector<std::string> words = captions();
  // Only the first three levels take captions, fewer when the tree is shorter.
  for (size_t i = 0; i < 3 && i < r.tree.size(); ++i) r.tree[i].caption = words[i];
  r.replaceSpecial = !health() && chbFlg->isChecked();
  if (health()) {
    r.preparation = Preparation::Health;
    r.missingInput = s(cmbFlgInp->currentText());
    r.missingOutput = s(cmbFlgOut->currentText());
  }
  if (r.replaceSpecial) {
    // A nonzero k is the number of the first pair missing its input or output.
    if (int k = pairEditor_->incompletePair())
      throw std::runtime_error("El par " + std::to_string(k) + " de datos especiales no tiene entrada y salida.");
    r.pairs = pairEditor_->pairs();
  }
  // An index of -1 (nothing chosen) becomes 0, the first aggregate in kAggregates.
  r.valueAggregate = Aggregate(std::max(0, cmbOpr->currentIndex()));
  r.classAggregate = Aggregate(std::max(0, cmbGrpOpr->currentIndex()));
  r.outputName = s(edtOut->text());
  // The output database is derived from the working folder, the output name and outputPath_.
  r.outputDatabase = externalOutputDatabase(r.workingFolder, r.outputName, outputPath_);
  return r;
}

bool TfrmPrp::btnYesClick() {
  return ui::guard(this, [&] {
    if (!input_) throw std::runtime_error("Hay que elegir la tabla de entrada.");
    ui::Command command(this, btnYes, [this] { btnYesAll(); });
    // renewInput and request run outside command.run, so their errors reach ui::guard before any
    // preparation starts.
    renewInput();
    ExternalDataRequest rq = request();
    command.run([&] {
      // The check on spatialMade_ runs inside the command, before prepareExternalData reads the
      // input.
      spatialMade_.require(kPointsAgain);
      prepareExternalData(input_->db(), rq);
    });
  });
}

void TfrmPrp::btnEndClick() { close(); }

void TfrmPrp::closeEvent(QCloseEvent* e) {
  if (split_) split_->close();
  if (merge_) merge_->close();
  DBGInp->clearTable();
  DBGVct->clearTable();
  DBGRfr->clearTable();
  // The reference table and the collection are released along with the grids.
  reference_.reset();
  collection_.reset();
  // Closing this form closes the structure form, which ends the program.
  if (structure_) structure_->close();
  emit closed();
  e->accept();
}

bool TfrmPrp::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::MouseButtonDblClick) {
    // A double click on an edit does what its button does.
    if (o == edtInpMdb) ui::guard(this, [&] { btnInpMdbClick(); });
    else if (o == edtSpt) ui::guard(this, [&] { btnSptVctClick(); });
    else if (o == edtOut) ui::guard(this, [&] { edtOutDblClick(); });
    else if (o == edtOutRfS) ui::guard(this, [&] { btnOutRfSClick(); });
    else if (o == edtExt) ui::guard(this, [&] { if (btnExt->isEnabled()) btnExtClick(); });
    else if (o == edtRfrMdb) ui::guard(this, [&] { btnRfrMdbClick(); });
    else return QWidget::eventFilter(o, e);
    return true;
  }
  if (o == edtGrp && (e->type() == QEvent::FocusOut ||
                      (e->type() == QEvent::KeyRelease && (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return ||
                                                           static_cast<QKeyEvent*>(e)->key() == Qt::Key_Enter)))) {
    ui::guard(this, [&] { edtGrpEnter(); });
    // Returning false lets edtGrp still get the event after the class name is taken.
    return false;
  }
  if (o == lsbSlc && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
    ui::guard(this, [&] { lsbSlcDelete(); });
    return true;
  }
  if (o == lsbSlc->viewport()) {
    if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
      auto* d = static_cast<QDropEvent*>(e);
      // A copy action, so dragging never removes items from lsbItm.
      d->setDropAction(Qt::CopyAction);
      d->accept();
      return true;
    }
    if (e->type() == QEvent::Drop) {
      auto* d = static_cast<QDropEvent*>(e);
      d->setDropAction(Qt::CopyAction);
      d->accept();
      // A drop from lsbItm adds its selection as a double click does; drops from anywhere else are
      // accepted and ignored.
      if (d->source() == lsbItm) ui::guard(this, [&] { lsbItmDblClick(); });
      return true;
    }
  }
  return QWidget::eventFilter(o, e);
}

// ---- field separation ----

db::Database& TfrmPrp::splitSource() {
  // With no input there is no source to split; the dialog shows this error.
  if (!input_) throw std::runtime_error("No hay tabla de entrada.");
  return input_->db();
}
std::string TfrmPrp::splitDatabaseText() const { return s(edtInpMdb->text()); }
std::string TfrmPrp::splitTable() const { return s(cmbInpTbl->currentText()); }
std::vector<std::string> TfrmPrp::splitFields() const { return tableFields_; }
// findText gives -1 when the typed text is not in the list.
int TfrmPrp::splitSelectedField() const { return cmbFld->findText(cmbFld->currentText()); }
void TfrmPrp::splitDone(const std::string& newTable) {
  // The form is enabled only while the table list is refilled and cmbInpTblChange runs on the new
  // table.
  setEnabled(true);
  cmbInpTbl->clear();
  for (const auto& t : input_->db().tables()) cmbInpTbl->addItem(q(t));
  cmbInpTbl->setCurrentText(q(newTable));
  cmbInpTbl->setEnabled(true);
  cmbInpTblChange();
  // Disabled again because the dialog is still open; splitClosed enables the form once it closes.
  setEnabled(false);
}
void TfrmPrp::splitClosed() { setEnabled(true); }

}  // namespace tabletools
