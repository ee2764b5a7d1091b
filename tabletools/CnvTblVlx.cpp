/*
 * Builds a top-level Qt form that turns the rows of a picked table into a vector point collection.
 * The user picks a source file and table, maps up to four columns per axis (value, minutes,
 * seconds, orientation), chooses the input and output reference systems, and can add a bounding
 * rectangle and an output name. The build flags hydro() and mar2008(), and otherwise the default
 * layout, change labels, visibility and the meaning of each axis's first box. Every edit ends in
 * btnYesAll, which enables Aceptar once the required fields are filled. request() turns the widget
 * state into a TableToPoints, and btnYesClick reloads the source, checks it, asks its questions
 * and then runs convertTableToPoints. The source input_ is shared with the grid DBG and with the
 * field-splitting subform through the split* methods, so the grid is cleared before that source is
 * replaced or destroyed.
 */
#include "tabletools/CnvTblVlx.hpp"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

#include "gisattr/gisattr.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/db/database.hpp"
#include "platform/db/sources/table_source.hpp"
#include "platform/db/table_image.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/grid_frame.hpp"
#include "platform/ui/command.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/table_view.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui.hpp"
#include "tabletools/table_pick.hpp"

namespace tabletools {

namespace {

using ui::q;
using ui::s;

// Returns the part after the last '/' once separators are normalized. For example, "a/b/pts.mdb"
// gives "pts.mdb", a path without a slash comes back whole, and a path ending in '/' gives an
// empty string.
std::string fileNameOf(const std::string& path) {
  std::string n = base::normalizeSeparators(path);
  return n.substr(n.find_last_of('/') == std::string::npos ? 0 : n.find_last_of('/') + 1);
}

// Cuts a four-character extension, compared without case, only when the name ends with it, so ext
// must be four characters long. For example, ("Pts.VLX", ".vlx") gives "Pts", while ("pts.mdb",
// ".vlx") is returned unchanged.
std::string withoutExt(const std::string& name, const char* ext) {
  if (name.size() >= 4 && base::equalsNoCase(name.substr(name.size() - 4), ext)) return name.substr(0, name.size() - 4);
  return name;
}

// What the reading of a table could not keep (values its column's type cannot hold, texts cut),
// said before the table is used.
void showReadingWarnings(const std::vector<std::string>& warnings) {
  if (warnings.empty()) return;
  std::string text;
  // Joins the warnings with a newline between them and none in front, so three warnings a, b and c
  // give "a\nb\nc".
  for (const std::string& w : warnings) text += (text.empty() ? "" : "\n") + w;
  ui::message(text);
}

}  // namespace

// Creates one axis's widgets, still unparented until the constructor lays them out. isX picks the
// labels, the tooltips and which hemisphere box starts checked. Each build gets its own starting
// state and returns early.
TfrmCnvTblVlx::Axis TfrmCnvTblVlx::makeAxis(bool isX) {
  Axis a;
  a.chb1 = new QCheckBox("Grados");
  a.chb1->setToolTip("Grados decimales o coordenadas proyectadas");
  a.chb2 = new QCheckBox("Minutos");
  a.chb3 = new QCheckBox("Segundos");
  a.chb4 = new QCheckBox(QString::fromUtf8("Orientación"));
  a.chb4->setToolTip(isX ? "E o O (o W)" : "N o S");
  a.chbPos = new QCheckBox(isX ? "Este" : "Norte");
  a.chbNeg = new QCheckBox(isX ? "Oeste" : "Sur");
  // All four field combos are editable, so a column name can be typed as well as picked.
  for (QComboBox** c : {&a.cmb1, &a.cmb2, &a.cmb3, &a.cmb4}) {
    *c = new QComboBox;
    (*c)->setEditable(true);
  }
  a.btnFldSpr = new QPushButton("|");
  a.btnFldSpr->setToolTip("Separar el campo");
  // Splitting waits for a first field: the cmb1 handler in wireAxis enables the button once cmb1
  // has text.
  a.btnFldSpr->setEnabled(false);
  if (hydro()) {
    // Hydrocycle's build: the first box says the values are decimal (unchecked: degrees, minutes
    // enabled); no orientation field, no splitting; the hemisphere boxes always shown, west and
    // north checked.
    a.chb1->setText(isX ? "dec. o X" : "dec. o Y");
    a.chbPos->setChecked(!isX);
    a.chbNeg->setChecked(isX);
    // Seconds wait for minutes: the chb2 handler enables chb3 when minutes are checked.
    a.chb3->setEnabled(false);
    for (QWidget* w : {static_cast<QWidget*>(a.chb4), static_cast<QWidget*>(a.cmb4),
                       static_cast<QWidget*>(a.btnFldSpr), static_cast<QWidget*>(a.cmb2),
                       static_cast<QWidget*>(a.cmb3)})
      w->setVisible(false);
    return a;
  }
  if (mar2008()) {
    // No orientation field and no splitting; the hemisphere boxes always shown, west and north
    // checked; minutes and seconds wait for "Grados".
    a.chbPos->setChecked(!isX);
    a.chbNeg->setChecked(isX);
    for (QCheckBox* c : {a.chb2, a.chb3}) c->setEnabled(false);
    for (QWidget* w : {static_cast<QWidget*>(a.chb4), static_cast<QWidget*>(a.cmb4),
                       static_cast<QWidget*>(a.btnFldSpr), static_cast<QWidget*>(a.cmb2),
                       static_cast<QWidget*>(a.cmb3)})
      w->setVisible(false);
    return a;
  }
  // Start: hemisphere boxes both checked and hidden (decimal values keep their own sign).
  a.chbPos->setChecked(true);
  a.chbNeg->setChecked(true);
  a.chbPos->setVisible(false);
  a.chbNeg->setVisible(false);
  // Minutes, seconds and orientation stay disabled until chb1 is checked. Their combos show only
  // once their own box is checked.
  for (QCheckBox* c : {a.chb2, a.chb3, a.chb4}) c->setEnabled(false);
  for (QComboBox* c : {a.cmb2, a.cmb3, a.cmb4}) c->setVisible(false);
  return a;
}

// Wires one axis so the enabled and visible widgets follow the build's rules, each change ending
// in btnYesAll so Aceptar follows the fields. a must be the X or Y member itself: the lambdas keep
// its address, and isX is found by comparing it with &X.
void TfrmCnvTblVlx::wireAxis(Axis& a) {
  Axis* p = &a;
  connect(a.chb1, &QCheckBox::toggled, this, [this, p](bool on) {
    if (hydro()) {
      // Checked: decimal or projected values, so no minutes or seconds.
      if (on) {
        p->chb2->setChecked(false);
        p->chb3->setChecked(false);
        p->chb3->setEnabled(false);
      }
      p->chb2->setEnabled(!on);
      btnYesAll();
      return;
    }
    if (mar2008()) {
      // Degrees allow minutes; without them minutes and seconds go. The hemispheres stay as chosen.
      if (!on) {
        p->chb2->setChecked(false);
        p->chb3->setChecked(false);
        p->chb3->setEnabled(false);
      }
      p->chb2->setEnabled(on);
      btnYesAll();
      return;
    }
    // Default build, degrees checked: the hemisphere boxes appear with only chbNeg left checked.
    // For example, checking Grados on X shows Oeste checked and Este unchecked, and the chbPos
    // handler changes nothing because chbNeg is still checked.
    if (on) {
      p->chb2->setEnabled(true);
      p->chb4->setEnabled(true);
      p->chbPos->setChecked(false);
      p->chbPos->setVisible(true);
      p->chbNeg->setVisible(true);
    } else {
      p->chbPos->setChecked(true);
      p->chbNeg->setChecked(true);
      p->chbPos->setVisible(false);
      p->chbNeg->setVisible(false);
      p->chb2->setChecked(false);
      p->chb2->setEnabled(false);
      p->chb3->setChecked(false);
      p->chb3->setEnabled(false);
      p->chb4->setChecked(false);
      p->chb4->setEnabled(false);
    }
    btnYesAll();
  });
  connect(a.chb2, &QCheckBox::toggled, this, [this, p](bool on) {
    p->cmb2->setVisible(on);
    // Seconds need minutes: dropping minutes drops seconds, and that in turn hides cmb3 through
    // chb3's handler.
    if (on) {
      p->chb3->setEnabled(true);
    } else {
      p->chb3->setChecked(false);
      p->chb3->setEnabled(false);
    }
    btnYesAll();
  });
  connect(a.chb3, &QCheckBox::toggled, this, [this, p](bool on) {
    p->cmb3->setVisible(on);
    btnYesAll();
  });
  // An orientation column replaces the hemisphere boxes, so showing cmb4 hides them and unchecking
  // orientation brings them back.
  connect(a.chb4, &QCheckBox::toggled, this, [this, p](bool on) {
    p->cmb4->setVisible(on);
    p->chbPos->setVisible(!on);
    p->chbNeg->setVisible(!on);
    btnYesAll();
  });
  // At least one hemisphere stays checked.
  connect(a.chbPos, &QCheckBox::toggled, this, [p](bool on) {
    // Setting the other box checked fires its own toggled(true), which does nothing, so the two
    // handlers cannot loop.
    if (!on && !p->chbNeg->isChecked()) p->chbNeg->setChecked(true);
  });
  connect(a.chbNeg, &QCheckBox::toggled, this, [p](bool on) {
    if (!on && !p->chbPos->isChecked()) p->chbPos->setChecked(true);
  });
  connect(a.cmb1, &QComboBox::currentTextChanged, this, [this, p](const QString& t) {
    p->btnFldSpr->setEnabled(!t.isEmpty());
    btnYesAll();
  });
  for (QComboBox* c : {a.cmb2, a.cmb3, a.cmb4}) connect(c, &QComboBox::currentTextChanged, this, [this] { btnYesAll(); });
  // isX is fixed when wiring, so the split button always reports the axis it belongs to.
  bool isX = &a == &X;
  connect(a.btnFldSpr, &QPushButton::clicked, this, [this, isX] { btnFldSprClick(isX); });
}

// The body branches on hydro(), mar2008() and caller_ for the title, the file filters, labels,
// sizes and placement, then connects every handler.
TfrmCnvTblVlx::TfrmCnvTblVlx(QWidget* parent, Build build, Mar2008Caller caller)
    : QWidget(parent, Qt::Window), build_(build), caller_(caller) {
  // True only in the mar2008 build called with Mar2008Caller::Cequeaulink. It picks the title,
  // skips placeOnScreen, and request() also reads the same condition to set keepTemporaries.
  const bool cequeau = mar2008() && caller_ == Mar2008Caller::Cequeaulink;
  setWindowTitle(QString::fromUtf8(hydro()     ? "Conversión de una tabla en un vector de puntos"
                                   : cequeau   ? "Conversion de una tabla en un vector de puntos"
                                   : mar2008() ? "Tabla > vector de puntos (mar 2008)"
                                               : "Tabla > vector de puntos (7 abr 2010)"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  // The controls on the left, the table read on the right, so the form fits the height of a
  // laptop screen; the table keeps its place before there is one to show.
  auto* columns = new QHBoxLayout(this);
  auto* top = new QVBoxLayout;
  columns->addLayout(top);

  auto* grbInp = new QGroupBox("Tabla fuente");
  auto* gi = new QGridLayout(grbInp);
  // The reference system and key rows follow at grid rows 2 and 3. The hydro() build accepts only
  // .mdb sources.
  addTableInput(gi, 0, 0, edtInpDBs, btnInpDBs, cmbInpTbl, 2, hydro() ? "*.mdb" : "*.mdb,*.dbf,*.xls,*.csv,*.txt");
  // Hydrocycle's build shows reference systems with their ".ref".
  const char* latlong = hydro() ? "latlong.ref" : "latlong";
  // Both reference edits start with the latlong name, matching inputRefPath and outputRefPath,
  // which are set to latlong.ref in the georeference folder further down.
  edtInpRfS = new QLineEdit(latlong);
  btnInpRfS = new QPushButton(".ref");
  for (QWidget* w : {static_cast<QWidget*>(edtInpRfS), static_cast<QWidget*>(btnInpRfS)})
    w->setToolTip("Elegir un sistema diferente a latlong si se desea proyectar los puntos");
  cmbLnk = new QComboBox;
  cmbLnk->setEditable(true);
  gi->addWidget(new QLabel("Sistema de georeferencia : "), 2, 0);
  gi->addWidget(edtInpRfS, 2, 1);
  gi->addWidget(btnInpRfS, 2, 2);
  gi->addWidget(new QLabel("Clave : "), 3, 0);
  gi->addWidget(cmbLnk, 3, 1, 1, 2);
  top->addWidget(grbInp);

  // X and Y are assigned before wireAxis runs, since the handlers keep the members' addresses. The
  // widget pointers copy over with the returned Axis.
  X = makeAxis(true);
  Y = makeAxis(false);
  auto* axes = new QHBoxLayout;
  for (Axis* a : {&X, &Y}) {
    auto* g = new QGroupBox(a == &X ? "X o Longitud" : "Y o Latitud");
    auto* l = new QGridLayout(g);
    // The hydro() build puts this wording in chb1's own text instead.
    if (!hydro()) l->addWidget(new QLabel(a == &X ? "X (dec.) o" : "Y (dec.) o"), 0, 0);
    l->addWidget(a->chb1, 0, 1);
    l->addWidget(a->cmb1, 0, 2);
    l->addWidget(a->btnFldSpr, 0, 3);
    l->addWidget(a->chb2, 1, 1);
    l->addWidget(a->cmb2, 1, 2);
    l->addWidget(a->chb3, 2, 1);
    l->addWidget(a->cmb3, 2, 2);
    l->addWidget(a->chb4, 3, 1);
    l->addWidget(a->cmb4, 3, 2);
    l->addWidget(a->chbPos, 4, 1);
    l->addWidget(a->chbNeg, 4, 2);
    axes->addWidget(g);
  }
  top->addLayout(axes);
  wireAxis(X);
  wireAxis(Y);

  chbExt = new QCheckBox(QString::fromUtf8("Límite de zona (rectangular)"));
  top->addWidget(chbExt);
  grbExt = new QGroupBox;
  // The rectangle group stays disabled until chbExtClick sees chbExt checked.
  grbExt->setEnabled(false);
  auto* ge = new QGridLayout(grbExt);
  edtExt = new QLineEdit;
  edtExt->setReadOnly(true);
  btnExt = new QPushButton("...");
  btnExt->setToolTip("*.rst,*.vct");
  btnExt->setVisible(false);
  if (hydro()) {
    btnExt->setText(".vct");
    btnExt->setToolTip("*.vct");
    // Only the hydro() build creates a separate raster button, and btnExtRst is tested before each
    // later use.
    btnExtRst = new QPushButton(".rst");
    btnExtRst->setToolTip("*.rst");
    btnExtRst->setVisible(false);
  }
  edtXmn = new QLineEdit;
  edtXmx = new QLineEdit;
  edtYmn = new QLineEdit;
  edtYmx = new QLineEdit;
  ge->addWidget(edtExt, 0, 0, 1, 2);
  ge->addWidget(btnExt, 0, 2);
  if (btnExtRst) ge->addWidget(btnExtRst, 0, 3);
  ge->addWidget(new QLabel("Min."), 1, 1);
  ge->addWidget(new QLabel("Max."), 1, 2);
  ge->addWidget(new QLabel("X :"), 2, 0);
  ge->addWidget(edtXmn, 2, 1);
  ge->addWidget(edtXmx, 2, 2);
  ge->addWidget(new QLabel("Y :"), 3, 0);
  ge->addWidget(edtYmn, 3, 1);
  ge->addWidget(edtYmx, 3, 2);
  top->addWidget(grbExt);

  auto* grbOut = new QGroupBox("Resultado");
  grbOut->setStyleSheet("QGroupBox { color: blue; }");
  auto* go = new QGridLayout(grbOut);
  edtOutVlx = new QLineEdit;
  btnOutVlx = new QPushButton(".vlx");
  edtOutRfS = new QLineEdit(latlong);
  btnOutRfS = new QPushButton(".ref");
  edtOutRfS->setToolTip(edtInpRfS->toolTip());
  go->addWidget(new QLabel(QString::fromUtf8("Colección vectorial :")), 0, 0);
  go->addWidget(edtOutVlx, 0, 1);
  go->addWidget(btnOutVlx, 0, 2);
  go->addWidget(new QLabel("Sistema de georeferencia : "), 1, 0);
  go->addWidget(edtOutRfS, 1, 1);
  go->addWidget(btnOutRfS, 1, 2);
  top->addWidget(grbOut);

  // The grid stays hidden until a table is shown; stretch 1 gives it any spare width.
  DBG = new ui::PagedTableView;
  DBG->setVisible(false);
  DBG->setMinimumWidth(hydro() ? 320 : 380);
  columns->addWidget(DBG, 1);

  auto* buttons = new QHBoxLayout;
  btnYes = new QPushButton("Aceptar");
  // Aceptar waits for btnYesAll to find the required fields filled.
  btnYes->setEnabled(false);
  auto* btnClose = new QPushButton("Cerrar");
  auto* btnHlp = new QPushButton("Ayuda");
  buttons->addWidget(btnYes);
  buttons->addWidget(btnClose);
  buttons->addWidget(btnHlp);
  top->addLayout(buttons);

  const std::string G = gis::Engine::instance().GetGeorefFolder();
  inputRefPath = G + "latlong.ref";
  outputRefPath = G + "latlong.ref";

  // Handlers that can throw, such as cmbInpTblChange when a source has no tables, run inside
  // ui::guard.
  connect(btnInpDBs, &QPushButton::clicked, this, [this] { ui::guard(this, [&] { btnInpDBsClick(); }); });
  connect(cmbInpTbl, qOverload<int>(&QComboBox::activated), this, [this] { ui::guard(this, [&] { cmbInpTblChange(); }); });
  connect(cmbLnk, &QComboBox::currentTextChanged, this, [this] { btnYesAll(); });
  connect(edtOutVlx, &QLineEdit::textChanged, this, [this](const QString& t) {
    // The edit never shows an extension (hydrocycle's build adds ".vlx" when running instead).
    if (!hydro() && t.size() >= 4 && t[t.size() - 4] == '.') edtOutVlx->setText(t.left(t.size() - 4));
    btnYesAll();
  });
  connect(btnOutVlx, &QPushButton::clicked, this, [this] { ui::guard(this, [&] { btnOutVlxClick(); }); });
  connect(btnInpRfS, &QPushButton::clicked, this, [this] { ui::guard(this, [&] { btnInpRfSClick(); }); });
  connect(btnOutRfS, &QPushButton::clicked, this, [this] { ui::guard(this, [&] { btnOutRfSClick(); }); });
  connect(edtInpRfS, &QLineEdit::editingFinished, this, [this] { ui::guard(this, [&] { edtInpRfSExit(); }); });
  connect(edtOutRfS, &QLineEdit::editingFinished, this, [this] { ui::guard(this, [&] { edtOutRfSExit(); }); });
  connect(chbExt, &QCheckBox::clicked, this, [this] { chbExtClick(); });
  connect(btnExt, &QPushButton::clicked, this, [this] { ui::guard(this, [&] { btnExtClick(); }); });
  if (btnExtRst)
    connect(btnExtRst, &QPushButton::clicked, this, [this] { ui::guard(this, [&] { btnExtRstClick(); }); });
  for (QLineEdit* e : {edtXmn, edtXmx, edtYmn, edtYmx})
    connect(e, &QLineEdit::textEdited, this, [this] { edtXYExtExit(); });
  connect(btnYes, &QPushButton::clicked, this, [this] { btnYesClick(); });
  connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
  // eventFilter turns a double-click on these edits into the matching picker.
  for (QLineEdit* e : {edtInpDBs, edtOutVlx, edtInpRfS, edtExt}) e->installEventFilter(this);
  // The form deletes itself after closing, so closeEvent always runs before the destructor in that
  // path.
  setAttribute(Qt::WA_DeleteOnClose);
  // What a pick or a box shows or hides keeps its place: nothing below moves.
  for (Axis* a : {&X, &Y})
    ui::keepSpaceWhenHidden({a->chbPos, a->chbNeg, a->cmb2, a->cmb3, a->cmb4});
  ui::keepSpaceWhenHidden({btnExt, btnExtRst, btnOutRfS, DBG});
  // Sized after keepSpaceWhenHidden, so hidden widgets already count in the form's size.
  adjustSize();
  // cequeaulink's build keeps the place the window system gives it.
  if (!cequeau) ui::placeOnScreen(this, {0, hydro() ? 78 : 70});
}

TfrmCnvTblVlx::~TfrmCnvTblVlx() {
  // Deleted without closing (by its owner): the dialog must not call back into a deleted form.
  if (split_) split_->close();
  // The grid reads the input connection, which goes before the grid does.
  DBG->clearTable();
}

// A double-click opens the same picker as the neighbouring button; on edtOutVlx it writes the
// suggested name. The event still goes on to the base filter.
bool TfrmCnvTblVlx::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::MouseButtonDblClick) {
    if (o == edtInpDBs) ui::guard(this, [&] { btnInpDBsClick(); });
    if (o == edtOutVlx) ui::guard(this, [&] { edtOutVlxDblClick(); });
    if (o == edtInpRfS) ui::guard(this, [&] { btnInpRfSClick(); });
    if (o == edtExt) ui::guard(this, [&] { btnExtClick(); });
  }
  return QWidget::eventFilter(o, e);
}

// Counts the trailing spaces of the window title: a title ending in two spaces gives 2, one
// without trailing space gives 0. btnYesClick reads this count.
int TfrmCnvTblVlx::callerBlanks() const {
  const QString t = windowTitle();
  int n = 0;
  while (n < t.size() && t[t.size() - 1 - n] == ' ') ++n;
  return n;
}

void TfrmCnvTblVlx::btnInpDBsClick() {
  std::string picked = hydro() ? gis::Engine::instance().PickFile(24, "*.mdb", 1, 0, 0)
                               : gis::Engine::instance().PickFile(21, "*.mdb,*.dbf,*.xls,*.csv,*.txt", 1, 3, 0);
  // An empty pick means nothing was chosen, and the current source stays.
  if (picked.empty()) return;
  openInput(picked);
}

// Replaces the source only after every check passes. Each refusal returns false, leaving input_,
// the grid and the combos on the previous source.
bool TfrmCnvTblVlx::openInput(const std::string& file) {
  std::string name = file, folder, bare, ext;
  if (hydro()) {
    // Access databases only (real Jet files and the suite's own SQLite ".mdb").
    std::string own = base::lowerCase(fileNameOf(file));
    // Lowered first, so "PTS.MDB" passes as well.
    if (own.size() < 4 || own.substr(own.size() - 4) != ".mdb") {
      ui::validation("El archivo " + file + " no es una base de datos de Access (.mdb).");
      return false;
    }
    ext = ".mdb";
  }
  if (!gisattr::PthFNmExt(name, folder, bare, ext)) return false;
  std::string kind = base::lowerCase(ext);
  if (!db::isSourceKind(kind)) {
    // Refused at the pick: the form keeps its previous source.
    ui::validation("El archivo " + name + " no es una tabla que se pueda leer (.mdb, .dbf, .xls, .csv, .txt).");
    return false;
  }
  std::vector<std::string> warnings;
  auto source = std::make_unique<db::PickedSource>(name, kind, std::string_view{}, &warnings);
  showReadingWarnings(warnings);
  // The grid still reads the old connection, so it is cleared before input_ is replaced.
  DBG->clearTable();
  input_ = std::move(source);
  inputFile_ = name;
  kind_ = kind;
  edtInpDBs->setText(q(hydro() ? bare + ".mdb" : bare));
  btnInpDBs->setText(q(kind));
  fillTableCombo(cmbInpTbl, input_->db(), name, kind);
  // If the new source has no tables this throws, after the new source has already been kept.
  cmbInpTblChange();
  return true;
}

// Re-reads the current table with only the fields the request names, so changes made to the file
// since it was opened are used. When renewed() gives nothing, input_ and the lists stay as they
// were.
void TfrmCnvTblVlx::renewInput() {
  if (!input_) return;
  const TableToPoints rq = request();
  std::vector<std::string> fields;
  // The auto-number key is not a column of the table, so it is not asked for.
  if (!rq.linkField.empty() && rq.linkField != kAutoNumber) fields.push_back(rq.linkField);
  for (const AxisSpec* a : {&rq.x, &rq.y})
    for (const std::string* f : {&a->field1, &a->minutes, &a->seconds, &a->orientation})
      if (!f->empty()) fields.push_back(*f);
  std::vector<std::string> warnings;
  std::optional<db::PickedSource> fresh = input_->renewed(rq.table, fields, &warnings);
  if (!fresh) return;
  showReadingWarnings(warnings);
  DBG->clearTable();
  *input_ = std::move(*fresh);
  // The lists as the file is now, each choice kept.
  std::vector<std::pair<QComboBox*, QString>> chosen{{cmbLnk, cmbLnk->currentText()}};
  for (Axis* a : {&X, &Y})
    for (QComboBox* c : {a->cmb1, a->cmb2, a->cmb3, a->cmb4}) chosen.emplace_back(c, c->currentText());
  fillTableCombo(cmbInpTbl, input_->db(), inputFile_, kind_);
  cmbInpTbl->setCurrentText(q(rq.table));
  cmbInpTblChange();
  // A saved name no longer in the list gives findText -1, which blanks that combo, and btnYesAll
  // below may then disable Aceptar.
  for (const auto& [c, text] : chosen) c->setCurrentIndex(c->findText(text));
  btnYesAll();
}

// Refills the key combo and the eight field combos from the table's columns, and shows the table
// in the grid. The key starts on its first item (auto-number outside hydro(), else the first
// column), while the field combos start blank so each field is picked on purpose.
void TfrmCnvTblVlx::cmbInpTblChange() {
  DBG->setVisible(false);
  // The fields of the previous table go first: a source without tables leaves none to pick.
  cmbLnk->clear();
  for (Axis* a : {&X, &Y})
    for (QComboBox* c : {a->cmb1, a->cmb2, a->cmb3, a->cmb4}) c->clear();
  if (!input_ || cmbInpTbl->currentText().isEmpty()) {
    btnYesAll();
    // The lists are already empty and Aceptar is updated, so the form is left consistent when the
    // message is shown.
    throw std::runtime_error("La base de datos no tiene tablas.");
  }
  std::string table = s(cmbInpTbl->currentText());
  auto cols = input_->db().columns(table);
  DBG->showTable(input_->db(), table);
  DBG->setVisible(true);
  if (!hydro()) cmbLnk->addItem(QString::fromUtf8(kAutoNumber));
  for (const auto& c : cols) {
    cmbLnk->addItem(q(c.name));
    for (Axis* a : {&X, &Y})
      for (QComboBox* cb : {a->cmb1, a->cmb2, a->cmb3, a->cmb4}) cb->addItem(q(c.name));
  }
  cmbLnk->setCurrentIndex(0);
  for (Axis* a : {&X, &Y})
    for (QComboBox* c : {a->cmb1, a->cmb2, a->cmb3, a->cmb4}) c->setCurrentIndex(-1);
  btnYesAll();
}

// Needs a table, an output name and each axis's first field, plus a field for every checked
// sub-box; the key is not required. For example, X with chb2 checked and cmb2 empty keeps Aceptar
// disabled.
void TfrmCnvTblVlx::btnYesAll() {
  bool ok = !cmbInpTbl->currentText().isEmpty() && !edtOutVlx->text().isEmpty();
  for (Axis* a : {&X, &Y}) {
    ok = ok && !a->cmb1->currentText().isEmpty();
    if (a->chb2->isChecked()) ok = ok && !a->cmb2->currentText().isEmpty();
    if (a->chb3->isChecked()) ok = ok && !a->cmb3->currentText().isEmpty();
    if (a->chb4->isChecked()) ok = ok && !a->cmb4->currentText().isEmpty();
  }
  btnYes->setEnabled(ok);
}

bool TfrmCnvTblVlx::resolveRef(std::string text, std::string& path, QLineEdit* edit) {
  std::string folder, bare, ext;
  // ext is preset to ".ref" before PthFNmExt sees it. On failure, path and the edit are left
  // untouched.
  if (!gisattr::PthFNmExt(text, folder, bare, ext = ".ref")) return false;
  path = folder + bare + ".ref";
  // setText does not fire editingFinished, so rewriting the edit does not call the Exit handlers
  // again.
  edit->setText(q(hydro() ? bare + ".ref" : bare));
  return true;
}

// Turns a stored path back into the edit's text: "plane" as it is, otherwise the file name. For
// example, ".../zone.ref" shows "zone.ref" in hydro() and "zone" elsewhere.
std::string TfrmCnvTblVlx::shownRef(const std::string& path) const {
  if (path == "plane") return path;
  return hydro() ? fileNameOf(path) : withoutExt(fileNameOf(path), ".ref");
}

void TfrmCnvTblVlx::btnInpRfSClick() {
  std::string picked = gis::Engine::instance().PickFile(61, "*.ref", 1, 0, 0);
  if (picked.empty()) return;
  // An input of "plane" forces the output to "plane" too, and disables the output edit and hides
  // its button.
  if (picked == "plane") {
    inputRefPath = "plane";
    edtInpRfS->setText("plane");
    edtOutRfS->setText("plane");
    outputRefPath = "plane";
    edtOutRfS->setEnabled(false);
    btnOutRfS->setVisible(false);
    return;
  }
  if (resolveRef(picked, inputRefPath, edtInpRfS)) {
    // A real system re-enables the output edit, copying the input system only when the output was
    // still "plane"; any other output choice is kept.
    if (edtOutRfS->text() == "plane") {
      edtOutRfS->setText(edtInpRfS->text());
      outputRefPath = inputRefPath;
    }
    edtOutRfS->setEnabled(true);
    btnOutRfS->setVisible(true);
  }
}

void TfrmCnvTblVlx::btnOutRfSClick() {
  std::string picked = gis::Engine::instance().PickFile(9, "*.ref", 1, 0, 0);
  if (picked.empty()) return;
  if (picked == "plane") {
    outputRefPath = "plane";
    edtOutRfS->setText("plane");
    return;
  }
  resolveRef(picked, outputRefPath, edtOutRfS);
}

void TfrmCnvTblVlx::edtInpRfSExit() {
  std::string t = s(edtInpRfS->text());
  // A typed "plane" changes only the input path; the output keeps its own system.
  if (t == "plane") {
    inputRefPath = "plane";
    return;
  }
  // Empty or unresolvable text puts back the display of the last good path.
  if (t.empty() || !resolveRef(t, inputRefPath, edtInpRfS)) edtInpRfS->setText(q(shownRef(inputRefPath)));
}

void TfrmCnvTblVlx::edtOutRfSExit() {
  std::string t = s(edtOutRfS->text());
  if (t.empty() || !resolveRef(t, outputRefPath, edtOutRfS)) edtOutRfS->setText(q(shownRef(outputRefPath)));
}

void TfrmCnvTblVlx::lockOutputRef(bool locked) {
  // The extent's reference system is the result's; hydrocycle's build hides the button meanwhile.
  edtOutRfS->setEnabled(!locked);
  btnOutRfS->setEnabled(!locked);
  btnOutRfS->setVisible(!(locked && hydro()));
}

void TfrmCnvTblVlx::chbExtClick() {
  // Unchecking clears the bounds and any extent file, and unlocks the output system. Checking only
  // opens the group, for bounds typed by hand or read from a file.
  bool on = chbExt->isChecked();
  grbExt->setEnabled(on);
  btnExt->setVisible(on);
  if (btnExtRst) btnExtRst->setVisible(on);
  if (!on) {
    for (QLineEdit* e : {edtExt, edtXmn, edtXmx, edtYmn, edtYmx}) e->clear();
    if (!hydro()) btnExt->setText("...");
    extentVectorBase.clear();
    extentRasterBase.clear();
    lockOutputRef(false);
  }
}

void TfrmCnvTblVlx::btnExtClick() {
  gis::Engine& gis = gis::Engine::instance();
  std::string picked = hydro() ? gis.PickFile(2, "*.vct", 1, 0, 0) : gis.PickFile(21, "*.rst,*.vct", 1, 3, 0);
  if (!picked.empty()) useExtent(picked);
}

void TfrmCnvTblVlx::btnExtRstClick() {
  std::string picked = gis::Engine::instance().PickFile(1, "*.rst", 1, 0, 0);
  if (!picked.empty()) useExtent(picked);
}

// Reads the bounds and reference system of a picked vector or raster file into the rectangle edits
// and the output system, displays the file, then locks the output system. Any extension other than
// .rst is taken as vector. Afterwards only one of extentVectorBase and extentRasterBase is
// non-empty, which is how request() sets extentIsRaster.
void TfrmCnvTblVlx::useExtent(const std::string& picked) {
  gis::Engine& gis = gis::Engine::instance();
  std::string file = picked, folder, bare, ext;
  if (!gisattr::PthFNmExt(file, folder, bare, ext)) return;
  if (hydro()) {
    edtExt->setText(q(bare + ext));
  } else {
    edtExt->setText(q(bare));
    btnExt->setText(q(base::lowerCase(ext)));
  }
  std::string refText;
  double b[4] = {};
  if (base::lowerCase(ext) != ".rst") {
    extentVectorBase = folder + bare;
    extentRasterBase.clear();
    refText = gis.ReadVectorDocField(extentVectorBase + ".vdc", 6);
    gis.DisplayFile(extentVectorBase + ".vct", hydro() ? "PolyOutUniformBlue2" : "Qual", 1, 1, 0, 0, 0, -1,
                    extentVectorBase + ".vct");
    gis.GetVectorBounds(extentVectorBase + ".vct", b[0], b[1], b[2], b[3]);
  } else {
    extentRasterBase = folder + bare;
    extentVectorBase.clear();
    refText = gis.ReadRasterDocField(extentRasterBase + ".rdc", 6);
    gis.DisplayFile(extentRasterBase + ".rst", "Quant", 0, 1, 0, 0, 0, -1, extentRasterBase + ".rst");
    // The raster bounds come from fields 9 to 12 of the .rdc, in the same b[0..3] order the edits
    // below take: Xmn, Xmx, Ymn, Ymx.
    for (int i = 0; i < 4; ++i) b[i] = gis::rasterDocNumber(extentRasterBase + ".rdc", 9 + i);
  }
  // The raw text is shown first. resolveRef then shortens it on success; on failure the edit keeps
  // the raw text and outputRefPath keeps its previous value.
  edtOutRfS->setText(q(refText));
  if (refText != "plane")
    resolveRef(refText, outputRefPath, edtOutRfS);
  else
    outputRefPath = "plane";
  QLineEdit* edits[4] = {edtXmn, edtXmx, edtYmn, edtYmx};
  for (int i = 0; i < 4; ++i) edits[i]->setText(q(base::formatGeneral(b[i])));
  lockOutputRef(true);
}

void TfrmCnvTblVlx::edtXYExtExit() {
  // A bound edited by hand detaches the file.
  if (edtExt->text().isEmpty()) return;
  edtExt->clear();
  if (!hydro()) btnExt->setText("...");
  extentVectorBase.clear();
  extentRasterBase.clear();
  lockOutputRef(false);
}

void TfrmCnvTblVlx::btnOutVlxClick() {
  gis::Engine& gis = gis::Engine::instance();
  std::string path = ui::saveFile("", "Colección de vectores (*.vlx)|*.vlx", gis.GetWorkingFolder(),
                                  gis.SuggestFileName() + ".vlx", "vlx");
  if (path.empty()) return;
  // The full chosen path is kept, while the edit shows only the file name. request() uses that
  // path only while the edit still matches its name.
  outputLinkPath = path;
  edtOutVlx->setText(q(fileNameOf(path)));
}

void TfrmCnvTblVlx::edtOutVlxDblClick() { edtOutVlx->setText(q(gis::Engine::instance().SuggestFileName())); }

// Copies the widget state into a TableToPoints without checking it; renewInput and btnYesClick
// both rely on it. Minutes, seconds and orientation count only when degrees apply and their box is
// checked, and seconds also need minutes.
TableToPoints TfrmCnvTblVlx::request() const {
  TableToPoints r;
  r.build = build_;
  r.workingFolder = gis::Engine::instance().GetWorkingFolder();
  r.table = s(cmbInpTbl->currentText());
  r.linkField = s(cmbLnk->currentText());
  for (const Axis* a : {&X, &Y}) {
    AxisSpec& spec = a == &X ? r.x : r.y;
    spec.field1 = s(a->cmb1->currentText());
    // Hydrocycle's box says "decimal", the current one "degrees".
    spec.degrees = hydro() ? !a->chb1->isChecked() : a->chb1->isChecked();
    if (hydro()) spec.degreesDecimals = 2;
    if (spec.degrees && a->chb2->isChecked()) spec.minutes = s(a->cmb2->currentText());
    if (spec.degrees && a->chb2->isChecked() && a->chb3->isChecked()) spec.seconds = s(a->cmb3->currentText());
    if (spec.degrees && a->chb4->isChecked()) spec.orientation = s(a->cmb4->currentText());
    spec.positive = a->chbPos->isChecked();
    spec.negative = a->chbNeg->isChecked();
  }
  bool allBounds = !edtXmn->text().isEmpty() && !edtXmx->text().isEmpty() && !edtYmn->text().isEmpty() &&
                   !edtYmx->text().isEmpty();
  // The rectangle is passed as text only when chbExt is checked and all four bounds are filled;
  // with any bound empty there is no rectangle.
  if (chbExt->isChecked() && allBounds) {
    Rectangle rect{s(edtXmn->text()), s(edtXmx->text()), s(edtYmn->text()), s(edtYmx->text()), "", false};
    if (!edtExt->text().isEmpty()) {
      rect.extentIsRaster = !extentRasterBase.empty();
      rect.extentFile = rect.extentIsRaster ? extentRasterBase : extentVectorBase;
    }
    r.rectangle = rect;
  }
  r.keepTemporaries = mar2008() && caller_ == Mar2008Caller::Cequeaulink;
  r.inputRef = inputRefPath;
  r.outputRef = outputRefPath;
  r.outputName = s(edtOutVlx->text());
  // Hydrocycle's edit keeps the extension it was given.
  if (hydro() && r.outputName.size() >= 4 && r.outputName[r.outputName.size() - 4] == '.')
    r.outputName.resize(r.outputName.size() - 4);
  // The chosen link file counts while the edit still shows its name.
  if (!outputLinkPath.empty() &&
      base::equalsNoCase(withoutExt(fileNameOf(outputLinkPath), ".vlx"), r.outputName))
    r.vlxPath = outputLinkPath;
  else
    r.vlxPath = r.workingFolder + r.outputName + ".vlx";
  return r;
}

// Runs inside ui::guard, so any thrown message stops the run before anything is written. The order
// is: name, renewed source, request, rectangle check, row check, questions, overwrite, conversion.
bool TfrmCnvTblVlx::btnYesClick() {
  return ui::guard(this, [&] {
    if (!input_) throw std::runtime_error("Llenar todos los campos en blanco.");
    if (hydro()) {
      const QString t = edtOutVlx->text();
      // For example, "pts" becomes "pts.vlx" and "pts.vlx" is kept; request() cuts the extension
      // again.
      if (t.size() < 4 || t[t.size() - 4] != '.') edtOutVlx->setText(t + ".vlx");
    }
    // After the edit above, which re-enables the button through its change handler.
    ui::Command command(this, btnYes, [this] { btnYesAll(); });
    // Renewed first, so the request and the checks see the file as it is now.
    renewInput();
    TableToPoints rq = request();
    if (const std::string p = rectangleSystemProblem(rq); !p.empty()) throw std::runtime_error(p);
    // The table's values are read before any question: a value the run would refuse asks nothing.
    if (const std::string p = tableRowsProblem(input_->db(), rq); !p.empty()) throw std::runtime_error(p);
    // Boxes that would move points without a word are asked about first.
    for (const std::string& question : coordinateQuestions(input_->db(), rq))
      if (ui::question(question, "Confirmar", ui::Buttons::YesNo, ui::Icon::Warning) != ui::Answer::Yes) return;
    // Declining the overwrite returns without writing anything.
    if (base::resolveExisting(rq.vlxPath) && !ui::confirmOverwrite(rq.vlxPath)) return;
    // The points go onto the map the rectangle's file opened, else into a map of their own.
    const bool onExtent = chbExt->isChecked() && !edtExt->text().isEmpty();
    TableToPointsResult r;
    std::optional<db::Database> shown;
    // Emptied before the run, so a failed run leaves no list of files from an earlier run.
    made_ = {};
    command.run([&] {
      r = convertTableToPoints(input_->db(), rq);
      // What the form shows and hands on is read while the run still holds the working folder:
      // another window may write a collection of the same name as soon as it ends.
      const std::string stem = rq.workingFolder + rq.outputName;
      made_ = base::MadeFiles({r.vlxPath, stem + ".vct", stem + ".vdc", stem + ".mdb"});
      shown.emplace(db::tableImage(stem + ".mdb", rq.outputName));
      gis::Engine& gis = gis::Engine::instance();
      if (onExtent) {
        gis.AddLayer(r.vectorPath, "Pnt_C04UniformBlue4", 1, 0, 255);
      } else {
        std::string vlx = base::normalizeSeparators(r.vlxPath);
        std::string folder = vlx.substr(0, vlx.find_last_of('/') + 1);
        std::string bare = withoutExt(fileNameOf(vlx), ".vlx");
        gis.DisplayFile(folder + bare + "." + r.linkField, "Pnt_C04UniformBlue1", 1, 1, 1, 1, 0, -1,
                        rq.outputName + "." + r.linkField);
      }
    });
    // For example, droppedRows 1 and points 40 report "1 registro sin X o sin Y no dio punto; la
    // colección … tiene 40 puntos."
    if (r.droppedRows > 0)
      ui::message(std::to_string(r.droppedRows) +
                  (r.droppedRows == 1 ? " registro sin X o sin Y no dio punto" : " registros sin X o sin Y no dieron punto") +
                  "; la colección " + rq.outputName + " tiene " +
                  std::to_string(r.points) + " puntos.");
    // shown was filled inside the run and is moved into the grid here.
    DBG->showTable(std::move(*shown), rq.outputName);
    DBG->setVisible(true);
    // Hydrocycle's build shows the rectangle of a file as it was applied, in the table's system.
    if (hydro() && r.bounds && !edtExt->text().isEmpty()) {
      QLineEdit* edits[4] = {edtXmn, edtXmx, edtYmn, edtYmx};
      for (int i = 0; i < 4; ++i) edits[i]->setText(q(base::formatGeneral((*r.bounds)[i])));
    }
    // The first signal carries the .vct name, the second the full .vlx path.
    emit resultReady(q(rq.outputName + ".vct"));
    emit collectionReady(q(r.vlxPath));
    // In hydrocycle a caller other than the main form (one to three blanks) takes the result and
    // comes back at once.
    if (hydro() && callerBlanks() >= 1 && callerBlanks() <= 3) close();
  });
}

void TfrmCnvTblVlx::btnCloseClick() { close(); }

void TfrmCnvTblVlx::closeEvent(QCloseEvent* e) {
  // The field separation works on this form's source: it closes with the form.
  if (split_) split_->close();
  emit closed();
  // The close is always accepted; closed is emitted before the form deletes itself.
  e->accept();
}

// Bold marks which axis asked for the split: splitSelectedField reads it, checking X first, and
// splitClosed clears it.
void TfrmCnvTblVlx::btnFldSprClick(bool x) {
  QPushButton* b = x ? X.btnFldSpr : Y.btnFldSpr;
  QFont f = b->font();
  f.setBold(true);
  b->setFont(f);
  // Top 70 and left = the host's width where it fits there, else beside the host, else over it.
  TfrmFldSpr::showFor(split_, this, this, true,
                      [this](QWidget* dlg) { ui::placeSubForm(dlg, this, QPoint(width(), 70)); });
}

db::Database& TfrmCnvTblVlx::splitSource() {
  // Splitting needs an open source; without one this throws instead of returning a reference.
  if (!input_) throw std::runtime_error("No hay tabla de entrada.");
  return input_->db();
}
std::string TfrmCnvTblVlx::splitDatabaseText() const { return s(edtInpDBs->text()); }
std::string TfrmCnvTblVlx::splitTable() const { return s(cmbInpTbl->currentText()); }
// X's cmb1 list stands for all fields, since cmbInpTblChange fills every field combo with the same
// columns.
std::vector<std::string> TfrmCnvTblVlx::splitFields() const {
  std::vector<std::string> out;
  for (int i = 0; i < X.cmb1->count(); ++i) out.push_back(s(X.cmb1->itemText(i)));
  return out;
}
int TfrmCnvTblVlx::splitSelectedField() const {
  const QComboBox* c = X.btnFldSpr->font().bold() ? X.cmb1 : Y.cmb1;
  // The index of the current text, or -1 when the typed name is not in the list.
  return c->findText(c->currentText());
}
// Enabled around the refill and disabled again, so the form stays inactive until splitClosed. The
// new table is chosen before the field lists are rebuilt.
void TfrmCnvTblVlx::splitDone(const std::string& newTable) {
  setEnabled(true);
  chooseNewTable(cmbInpTbl, input_->db(), newTable);
  cmbInpTblChange();
  setEnabled(false);
}
void TfrmCnvTblVlx::splitClosed() {
  setEnabled(true);
  for (QPushButton* b : {X.btnFldSpr, Y.btnFldSpr}) {
    QFont f = b->font();
    f.setBold(false);
    b->setFont(f);
  }
}

}  // namespace tabletools
