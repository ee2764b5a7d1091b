#include "tabletools/TblNdt.hpp"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <set>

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
#include "tabletools/external_data.hpp"
#include "tabletools/pair_editor.hpp"
#include "tabletools/table_pick.hpp"

namespace tabletools {

namespace {

using ui::q;
using ui::s;

std::string fileNameOf(const std::string& path) {
  std::string n = base::normalizeSeparators(path);
  size_t slash = n.find_last_of('/');
  return slash == std::string::npos ? n : n.substr(slash + 1);
}

QComboBox* editableCombo(std::initializer_list<const char*> items) {
  auto* c = new QComboBox;
  c->setEditable(true);
  for (const char* i : items) c->addItem(QString::fromUtf8(i));
  return c;
}

}  // namespace

TfrmTblNdt::TfrmTblNdt(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle("Preprocesar datos temporales (oct 08)");
  setWindowFlag(Qt::WindowStaysOnTopHint);
  // Input, output and fields on the left, the treatments in the middle, the input table on the
  // right when asked for.
  auto* columns = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  columns->addLayout(left);

  auto* grbInp = new QGroupBox("Entrada tabular");
  auto* gi = new QGridLayout(grbInp);
  addTableInput(gi, 0, 0, edtInpMdb, btnInpMdb, cmbInpTbl, 1);
  chbInpTbl = new QCheckBox;
  chbInpTbl->setToolTip("Desplegar tabla");
  chbInpTbl->setVisible(false);
  gi->addWidget(chbInpTbl, 1, 2);
  left->addWidget(grbInp);

  auto* grbOut = new QGroupBox("Salida tabular");
  grbOut->setStyleSheet("QGroupBox { color: navy; }");
  auto* go = new QGridLayout(grbOut);
  edtOutMdb = new QLineEdit;
  btnOutMdb = new QPushButton(".mdb");
  cmbOutTbl = new QComboBox;
  cmbOutTbl->setEditable(true);
  go->addWidget(new QLabel("Base de datos :"), 0, 0);
  go->addWidget(edtOutMdb, 0, 1);
  go->addWidget(btnOutMdb, 0, 2);
  go->addWidget(new QLabel("Tabla :"), 1, 0);
  go->addWidget(cmbOutTbl, 1, 1, 1, 2);
  left->addWidget(grbOut);

  auto* grbTmp = new QGroupBox("Campos para temporalidad");
  auto* gt = new QGridLayout(grbTmp);
  cmbYrs = editableCombo({});
  cmbMth = editableCombo({});
  btnFldSpr = new QPushButton("|");
  btnFldSpr->setToolTip("Separar el campo");
  btnFldSpr->setFixedWidth(24);
  gt->addWidget(new QLabel(QString::fromUtf8("Año :")), 0, 0);
  gt->addWidget(cmbYrs, 0, 1);
  gt->addWidget(btnFldSpr, 0, 2);
  gt->addWidget(new QLabel("Mes :"), 1, 0);
  gt->addWidget(cmbMth, 1, 1);
  lsbFldDay = new QListWidget;
  lsbFldDay->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lsbFldDay->setStyleSheet("QListWidget { background: palette(button); }");
  lsbFldDay->setDragEnabled(true);
  lsbSlcDay = new QListWidget;
  lsbSlcDay->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lsbSlcDay->setAcceptDrops(true);
  lsbSlcDay->viewport()->setAcceptDrops(true);
  for (QListWidget* l : {lsbFldDay, lsbSlcDay}) l->setMinimumHeight(150);
  auto* lists = new QHBoxLayout;
  lists->addWidget(lsbFldDay);
  lists->addWidget(new QLabel(">"));
  auto* days = new QVBoxLayout;
  days->addWidget(new QLabel(QString::fromUtf8("Días :")));
  days->addWidget(lsbSlcDay);
  lists->addLayout(days);
  gt->addLayout(lists, 2, 0, 1, 3);
  left->addWidget(grbTmp);

  auto* grbTrt = new QGroupBox("Tratamientos sobre la tabla");
  auto* gr = new QGridLayout(grbTrt);
  chbNdt = new QCheckBox(QString::fromUtf8("Sustitución de días inexistentes :"));
  chbNdt->setChecked(true);
  chbFlg = new QCheckBox(QString::fromUtf8("Sustitución de datos especiales :"));
  chbDay = new QCheckBox(QString::fromUtf8("Voltear los días en columna"));
  for (QCheckBox* c : {chbNdt, chbFlg, chbDay})
    c->setToolTip(QString::fromUtf8("Inexistantes (nil), faltantes (código), despreciable (0) "));
  edtNdt = new QLineEdit;
  edtNdt->setReadOnly(true);
  cmbNdt = editableCombo({"0", "<Vacío>", ""});
  cmbNdt->setCurrentIndex(0);
  speFlg = new QSpinBox;
  speFlg->setRange(1, 10);
  speFlg->setValue(1);
  cmbFlgInp = editableCombo({"<Vacío>", "-99999", "-1", "0", "99999", "*"});
  cmbFlgOut = editableCombo({"0", "<Vacío>", "<Quitar línea>"});
  for (QComboBox* c : {cmbFlgInp, cmbFlgOut}) c->setCurrentIndex(-1);
  for (QWidget* w : {static_cast<QWidget*>(speFlg), static_cast<QWidget*>(cmbFlgInp), static_cast<QWidget*>(cmbFlgOut)})
    w->setEnabled(false);
  barDay = new QProgressBar;
  barDay->setValue(0);
  gr->addWidget(chbNdt, 0, 0, 1, 3);
  gr->addWidget(new QLabel("Inexistentes"), 1, 0);
  gr->addWidget(new QLabel("Nuevo valor"), 1, 2);
  gr->addWidget(edtNdt, 2, 0);
  gr->addWidget(cmbNdt, 2, 2);
  gr->addWidget(chbFlg, 3, 0, 1, 3);
  gr->addWidget(new QLabel("Entrada"), 4, 0);
  gr->addWidget(new QLabel("Salida"), 4, 2);
  gr->addWidget(cmbFlgInp, 5, 0);
  gr->addWidget(speFlg, 5, 1);
  gr->addWidget(cmbFlgOut, 5, 2);
  gr->addWidget(chbDay, 6, 0, 1, 3);
  gr->addWidget(barDay, 7, 0, 1, 3);
  // The treatments beside the fields, so the form fits the height of a laptop screen.
  auto* middle = new QVBoxLayout;
  columns->addLayout(middle);
  middle->addWidget(grbTrt);

  auto* buttons = new QHBoxLayout;
  btnYes = new QPushButton("Aceptar");
  btnYes->setEnabled(false);
  btnEnd = new QPushButton("Cerrar");
  btnHlp = new QPushButton("Ayuda");
  buttons->addWidget(btnYes);
  buttons->addWidget(btnEnd);
  buttons->addWidget(btnHlp);
  middle->addLayout(buttons);
  middle->addStretch(1);

  DBGInp = new ui::PagedTableView;
  DBGInp->setVisible(false);
  DBGInp->setMinimumWidth(420);
  columns->addWidget(DBGInp, 1);

  connect(btnInpMdb, &QPushButton::clicked, this, [this] { ui::guard(this, [&] { btnInpMdbClick(); }); });
  connect(cmbInpTbl, qOverload<int>(&QComboBox::activated), this, [this] { ui::guard(this, [&] { cmbInpTblChange(); }); });
  connect(chbInpTbl, &QCheckBox::clicked, this, [this] { chbInpTblClick(); });
  connect(btnOutMdb, &QPushButton::clicked, this, [this] { ui::guard(this, [&] { btnOutMdbClick(); }); });
  connect(cmbOutTbl, &QComboBox::currentTextChanged, this, [this] { btnYesAll(); });
  connect(cmbYrs, &QComboBox::currentTextChanged, this, [this] { btnYesAll(); });
  connect(cmbMth, &QComboBox::currentTextChanged, this, [this] { btnYesAll(); });
  connect(btnFldSpr, &QPushButton::clicked, this, [this] { ui::guard(this, [&] { btnFldSprClick(); }); });
  connect(lsbFldDay, &QListWidget::itemDoubleClicked, this, [this] { lsbFldDayDblClick(); });
  for (QCheckBox* c : {chbNdt, chbFlg, chbDay}) connect(c, &QCheckBox::clicked, this, [this] { chbFlgClick(); });
  pairEditor_ = new SpecialPairEditor(speFlg, cmbFlgInp, cmbFlgOut, this);
  connect(btnYes, &QPushButton::clicked, this, [this] { btnYesClick(); });
  connect(btnEnd, &QPushButton::clicked, this, [this] { btnEndClick(); });
  connect(btnHlp, &QPushButton::clicked, this, [this] { btnHlpClick(); });
  edtInpMdb->installEventFilter(this);
  edtOutMdb->installEventFilter(this);
  lsbSlcDay->installEventFilter(this);
  lsbSlcDay->viewport()->installEventFilter(this);
  setAttribute(Qt::WA_DeleteOnClose);
  ui::keepSpaceWhenHidden({chbInpTbl, DBGInp});
  adjustSize();
  ui::placeOnScreen(this, {0, 70});
}

TfrmTblNdt::~TfrmTblNdt() {
  if (split_) split_->close();
  // The grid reads the input connection, which goes before the grid does.
  DBGInp->clearTable();
}

bool TfrmTblNdt::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::MouseButtonDblClick && (o == edtInpMdb || o == edtOutMdb)) {
    // A double-click on either database edit repeats the input pick.
    ui::guard(this, [&] { btnInpMdbClick(); });
    return true;
  }
  if (o == lsbSlcDay && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
    lsbSlcDayDelete();
    return true;
  }
  if (o == lsbSlcDay->viewport()) {
    if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
      auto* d = static_cast<QDropEvent*>(e);
      if (d->source() == lsbFldDay) {
        d->setDropAction(Qt::CopyAction);
        d->accept();
      } else {
        d->ignore();
      }
      return true;
    }
    if (e->type() == QEvent::Drop) {
      auto* d = static_cast<QDropEvent*>(e);
      if (d->source() == lsbFldDay) {
        d->setDropAction(Qt::CopyAction);
        d->accept();
        lsbFldDayDblClick();
      }
      return true;
    }
  }
  return QWidget::eventFilter(o, e);
}

void TfrmTblNdt::btnInpMdbClick() {
  std::string picked = pickReadableTable();
  if (picked.empty()) return;
  openInput(picked);
}

bool TfrmTblNdt::openInput(const std::string& file) {
  // Refused at the pick: the form keeps its previous source.
  auto picked = readableTable(file);
  if (!picked) return false;
  const std::string& name = picked->path;
  const std::string& bare = picked->bare;
  const std::string& kind = picked->kind;
  auto source = std::make_unique<db::PickedSource>(name, kind);
  DBGInp->clearTable();
  input_ = std::move(source);
  edtInpMdb->setText(q(bare));
  edtOutMdb->setText(q(bare));
  btnInpMdb->setText(q(kind));
  // The suite's own database takes the result beside its table; every other kind (a real Access
  // file included, which is only read) gives a database of the same name in the working folder.
  if (kind == ".mdb" && db::sniff(name) != db::FileKind::Jet)
    outputPath_ = name;
  else
    outputPath_ = gis::Engine::instance().GetWorkingFolder() + bare + ".mdb";
  fillTableCombo(cmbInpTbl, input_->db(), name, kind);
  cmbInpTblChange();
  return true;
}

void TfrmTblNdt::cmbInpTblChange() {
  if (!input_ || cmbInpTbl->currentText().isEmpty()) throw std::runtime_error("La base de datos no tiene tablas.");
  std::string table = s(cmbInpTbl->currentText());
  auto cols = input_->db().columns(table);
  DBGInp->showTable(input_->db(), table);
  DBGInp->setVisible(chbInpTbl->isChecked());
  chbInpTbl->setVisible(true);
  tableFields_.clear();
  for (const auto& c : cols) tableFields_.push_back(c.name);
  for (QComboBox* c : {cmbYrs, cmbMth}) {
    QSignalBlocker block(c);
    c->clear();
    for (const auto& f : tableFields_) c->addItem(q(f));
    c->setCurrentIndex(-1);
  }
  lsbSlcDay->clear();
  refillFieldList();
  cmbOutTbl->setCurrentText(q(table + "ndt"));
  btnYesAll();
}

// The table's fields not chosen as days, in table order.
void TfrmTblNdt::refillFieldList() {
  std::set<std::string> chosen;
  for (int i = 0; i < lsbSlcDay->count(); ++i) chosen.insert(db::foldCase(s(lsbSlcDay->item(i)->text())));
  lsbFldDay->clear();
  for (const auto& f : tableFields_)
    if (!chosen.count(db::foldCase(f))) lsbFldDay->addItem(q(f));
}

void TfrmTblNdt::renewInput() {
  if (!input_) return;
  const std::string table = s(cmbInpTbl->currentText());
  std::vector<std::string> fields;
  for (QComboBox* c : {cmbYrs, cmbMth})
    if (!c->currentText().isEmpty()) fields.push_back(s(c->currentText()));
  for (int i = 0; i < lsbSlcDay->count(); ++i) fields.push_back(s(lsbSlcDay->item(i)->text()));
  std::optional<db::PickedSource> fresh = input_->renewed(table, fields);
  if (!fresh) return;
  DBGInp->clearTable();
  *input_ = std::move(*fresh);
  // The lists as the file is now: the year, month and day fields stay chosen; the other fields
  // (which the run carries along) are the table's now.
  relistTableCombo(cmbInpTbl, input_->db(), table);
  DBGInp->showTable(input_->db(), table);
  tableFields_.clear();
  for (const auto& c : input_->db().columns(table)) tableFields_.push_back(c.name);
  for (QComboBox* c : {cmbYrs, cmbMth}) refillKeepingChoice(c, tableFields_);
  refillFieldList();
  btnYesAll();
}

void TfrmTblNdt::lsbFldDayDblClick() {
  // In the order of the list, whatever the order of selection.
  for (int i = 0; i < lsbFldDay->count(); ++i)
    if (lsbFldDay->item(i)->isSelected()) lsbSlcDay->addItem(lsbFldDay->item(i)->text());
  for (int i = lsbFldDay->count() - 1; i >= 0; --i)
    if (lsbFldDay->item(i)->isSelected()) delete lsbFldDay->takeItem(i);
  btnYesAll();
}

void TfrmTblNdt::lsbSlcDayDelete() {
  // The removed fields go back to the list of the other fields.
  for (int i = lsbSlcDay->count() - 1; i >= 0; --i)
    if (lsbSlcDay->item(i)->isSelected()) delete lsbSlcDay->takeItem(i);
  refillFieldList();
  btnYesAll();
}

void TfrmTblNdt::btnOutMdbClick() {
  gis::Engine& gis = gis::Engine::instance();
  std::string chosen = ui::saveFile("", "MS Access (*.mdb)|*.mdb", gis.GetWorkingFolder(), gis.SuggestFileName(), "mdb");
  if (chosen.empty()) return;
  outputPath_ = chosen;
  edtOutMdb->setText(q(fileNameOf(chosen)));
  btnYesAll();
}

void TfrmTblNdt::btnYesAll() {
  bool ok = !edtInpMdb->text().isEmpty() && !edtOutMdb->text().isEmpty() && !cmbInpTbl->currentText().isEmpty() &&
            !cmbOutTbl->currentText().isEmpty() && !cmbYrs->currentText().isEmpty() &&
            !cmbMth->currentText().isEmpty() && lsbSlcDay->count() == 31 &&
            (chbNdt->isChecked() || chbFlg->isChecked() || chbDay->isChecked());
  btnYes->setEnabled(ok);
  if (!ok || !input_) return;
  // What the table holds on 30 February.
  try {
    db::Value v = input_->db().scalar("SELECT " + db::quoteId(s(lsbSlcDay->item(29)->text())) + " FROM " +
                                 db::quoteId(s(cmbInpTbl->currentText())) + " WHERE Num(" +
                                 db::quoteId(s(cmbMth->currentText())) + ") = 2");
    edtNdt->setText(q(v.toText()));
  } catch (const std::exception&) {
    edtNdt->clear();  // a typed field that the table lacks: nothing to show yet
  }
}

void TfrmTblNdt::chbFlgClick() {
  const bool on = chbFlg->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(speFlg), static_cast<QWidget*>(cmbFlgInp), static_cast<QWidget*>(cmbFlgOut)})
    w->setEnabled(on);
  if (on) return;
  pairEditor_->clear();
}

const std::vector<SpecialPair>& TfrmTblNdt::pairs() const { return pairEditor_->pairs(); }

void TfrmTblNdt::btnFldSprClick() {
  if (!split_ && !input_) throw std::runtime_error("Hay que elegir primero la tabla de entrada.");
  TfrmFldSpr::showFor(split_, this, this, false, [this](QWidget* dlg) { ui::placeBeside(dlg, this); });
}

void TfrmTblNdt::chbInpTblClick() { DBGInp->setVisible(chbInpTbl->isChecked()); }

void TfrmTblNdt::btnHlpClick() {
  if (!chbNdt->isChecked() && !chbFlg->isChecked() && !chbDay->isChecked())
    ui::validation("Hay que seleccionar a lo menos un tratamiento.");
  if (lsbSlcDay->count() != 31) ui::validation("Se debe seleccionar 31 campos para los días.");
}

std::string TfrmTblNdt::outputDatabase() const {
  std::string name = s(edtOutMdb->text().trimmed());
  if (name.size() > 4 && q(name.substr(name.size() - 4)).compare(".mdb", Qt::CaseInsensitive) == 0)
    name.resize(name.size() - 4);
  return externalOutputDatabase(gis::Engine::instance().GetWorkingFolder(), name, outputPath_);
}

DailyTableRequest TfrmTblNdt::request() const {
  DailyTableRequest r;
  r.table = s(cmbInpTbl->currentText());
  r.yearField = s(cmbYrs->currentText());
  r.monthField = s(cmbMth->currentText());
  for (int i = 0; i < lsbSlcDay->count(); ++i) r.dayFields.push_back(s(lsbSlcDay->item(i)->text()));
  for (int i = 0; i < lsbFldDay->count(); ++i) r.otherFields.push_back(s(lsbFldDay->item(i)->text()));
  r.outputDatabase = outputDatabase();
  r.outputTable = s(cmbOutTbl->currentText());
  r.fillMissingDays = chbNdt->isChecked();
  r.missingDayValue = s(cmbNdt->currentText());
  r.replaceSpecial = chbFlg->isChecked();
  r.pairs = pairEditor_->pairs();
  r.flipDays = chbDay->isChecked();
  return r;
}

bool TfrmTblNdt::btnYesClick() {
  return ui::guard(this, [&] {
    if (!input_) throw std::runtime_error("Hay que elegir la tabla de entrada.");
    ui::Command command(this, btnYes, [this] { btnYesAll(); });
    renewInput();
    DailyTableRequest rq = request();
    command.atStart([this] { barDay->setValue(0); });  // a run that never starts leaves the bar
    DailyTableResult r;
    command.run([&] { r = prepareDailyTable(input_->db(), rq); });
    barDay->setValue(barDay->maximum());
    for (const auto& m : r.messages) ui::message(m);
  });
}

void TfrmTblNdt::btnEndClick() { close(); }

void TfrmTblNdt::closeEvent(QCloseEvent* e) {
  // The field separation works on this form's source: it closes with the form.
  if (split_) split_->close();
  emit closed();
  e->accept();
}

db::Database& TfrmTblNdt::splitSource() {
  if (!input_) throw std::runtime_error("No hay tabla de entrada.");
  return input_->db();
}
std::string TfrmTblNdt::splitDatabaseText() const { return s(edtInpMdb->text()); }
std::string TfrmTblNdt::splitTable() const { return s(cmbInpTbl->currentText()); }
std::vector<std::string> TfrmTblNdt::splitFields() const {
  std::vector<std::string> out;
  for (int i = 0; i < cmbYrs->count(); ++i) out.push_back(s(cmbYrs->itemText(i)));
  return out;
}
int TfrmTblNdt::splitSelectedField() const { return cmbYrs->findText(cmbYrs->currentText()); }
void TfrmTblNdt::splitDone(const std::string& newTable) {
  setEnabled(true);
  chooseNewTable(cmbInpTbl, input_->db(), newTable);
  cmbInpTblChange();
  setEnabled(false);
}
void TfrmTblNdt::splitClosed() { setEnabled(true); }

}  // namespace tabletools
