#include "tabletools/TblMrg.hpp"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include "gisattr/gisattr.hpp"
#include "platform/base/files.hpp"
#include "platform/db/database.hpp"
#include "platform/db/sources/table_source.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/command.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui.hpp"
#include "tabletools/row_union.hpp"
#include "tabletools/table_pick.hpp"

namespace tabletools {

namespace {

using ui::q;
using ui::s;

}  // namespace

TfrmTblMrg::TfrmTblMrg(QWidget* parent) : QWidget(parent, Qt::Window) {
  setWindowTitle(QString::fromUtf8("Unión de los renglones de varias tablas"));
  auto* top = new QVBoxLayout(this);
  auto* grbInp = new QGroupBox("Entradas tabulares");
  auto* gi = new QGridLayout(grbInp);
  speInpTbl = new QSpinBox;
  speInpTbl->setRange(1, 10);
  speInpTbl->setValue(1);
  gi->addWidget(speInpTbl, 0, 0);
  addTableInput(gi, 0, 1, edtInpDBs, btnInpDBs, cmbInpTbl, 2);
  cmbInpTbl->setEditable(true);
  edtTblClv = new QLineEdit("1");
  gi->addWidget(new QLabel("Clave de tabla :"), 2, 1);
  gi->addWidget(edtTblClv, 2, 2, 1, 2);
  top->addWidget(grbInp);

  auto* grbOut = new QGroupBox("Resultado");
  grbOut->setStyleSheet("QGroupBox { color: navy; }");
  auto* go = new QGridLayout(grbOut);
  edtOutMdb = new QLineEdit;
  btnOutMdb = new QPushButton(".mdb");
  edtOutTbl = new QLineEdit;
  for (QWidget* w : {static_cast<QWidget*>(edtOutMdb), static_cast<QWidget*>(btnOutMdb),
                     static_cast<QWidget*>(edtOutTbl)})
    w->setToolTip("Nombre para el .vlx y el .mdb");
  go->addWidget(new QLabel("Base de datos :"), 0, 0);
  go->addWidget(edtOutMdb, 0, 1);
  go->addWidget(btnOutMdb, 0, 2);
  go->addWidget(new QLabel("Tabla :"), 1, 0);
  go->addWidget(edtOutTbl, 1, 1, 1, 2);
  top->addWidget(grbOut);

  auto* buttons = new QHBoxLayout;
  btnYes = new QPushButton("Aceptar");
  btnYes->setEnabled(false);
  btnEnd = new QPushButton("Cerrar");
  btnHlp = new QPushButton("?");
  btnHlp->setToolTip("Ayuda");
  buttons->addWidget(btnYes);
  buttons->addWidget(btnEnd);
  buttons->addWidget(btnHlp);
  top->addLayout(buttons);

  connect(btnInpDBs, &QPushButton::clicked, this, [this] { ui::guard(this, [&] { btnInpDBsClick(); }); });
  connect(cmbInpTbl, &QComboBox::currentTextChanged, this, [this] { EditNde(); });
  connect(edtTblClv, &QLineEdit::editingFinished, this, [this] { EditNde(); });
  connect(speInpTbl, qOverload<int>(&QSpinBox::valueChanged), this, [this](int k) { speInpTblChange(k); });
  connect(edtOutMdb, &QLineEdit::textChanged, this, [this] { edtOutMdbChange(); });
  connect(edtOutTbl, &QLineEdit::textChanged, this, [this] { btnYesAll(); });
  connect(btnOutMdb, &QPushButton::clicked, this, [this] { ui::guard(this, [&] { btnOutMdbClick(); }); });
  connect(btnYes, &QPushButton::clicked, this, [this] { btnYesClick(); });
  connect(btnEnd, &QPushButton::clicked, this, [this] { close(); });
  edtInpDBs->installEventFilter(this);
  edtOutMdb->installEventFilter(this);
  setAttribute(Qt::WA_DeleteOnClose);
  adjustSize();
  ui::placeOnScreen(this, {448, 70});
}

void TfrmTblMrg::showEvent(QShowEvent* e) {
  if (!showing_) FormShow();
  showing_ = true;
  QWidget::showEvent(e);
}

void TfrmTblMrg::FormShow() {
  // The first entry exists, empty, from the start.
  if (entries_.empty()) entries_.emplace_back();
}

bool TfrmTblMrg::eventFilter(QObject* o, QEvent* e) {
  if (e->type() == QEvent::MouseButtonDblClick) {
    if (o == edtInpDBs) ui::guard(this, [&] { btnInpDBsClick(); });
    if (o == edtOutMdb) ui::guard(this, [&] { edtOutMdbDblClick(); });
  }
  if (e->type() == QEvent::FocusOut && o == edtInpDBs) EditNde();
  return QWidget::eventFilter(o, e);
}

void TfrmTblMrg::btnInpDBsClick() {
  std::string picked = pickReadableTable();
  if (picked.empty()) return;
  openInput(picked);
}

bool TfrmTblMrg::openInput(const std::string& file) {
  auto picked = readableTable(file);
  if (!picked) return false;
  const std::string& name = picked->path;
  const std::string& bare = picked->bare;
  const std::string& kind = picked->kind;
  // Only the names: no table is opened.
  std::vector<std::string> tables;
  if (db::sourceHasTableList(kind))
    tables = db::openSource(name, kind).tables();
  else
    tables = {db::sourceTableName(name)};
  pickedPath_ = name;
  pickedKind_ = kind;
  edtInpDBs->setText(q(bare));
  btnInpDBs->setText(q(kind));
  {
    QSignalBlocker block(cmbInpTbl);
    cmbInpTbl->clear();
    for (const auto& t : tables) cmbInpTbl->addItem(q(t));
    cmbInpTbl->setCurrentIndex(tables.empty() ? -1 : 0);
  }
  EditNde();
  return true;
}

void TfrmTblMrg::EditNde() {
  if (entries_.empty()) entries_.emplace_back();
  btnYesAll();
  if (edtInpDBs->text().isEmpty() || cmbInpTbl->currentText().isEmpty() || edtTblClv->text().isEmpty()) return;
  const size_t k = size_t(speInpTbl->value());
  if (entries_.size() < k) entries_.resize(k);
  MergeEntry& e = entries_[k - 1];
  if (!pickedPath_.empty()) {
    e.path = pickedPath_;
    e.kind = pickedKind_;
  }
  e.database = s(edtInpDBs->text());
  e.table = s(cmbInpTbl->currentText());
  e.key = s(edtTblClv->text());
}

void TfrmTblMrg::speInpTblChange(int k) {
  // Entry k only once entry k - 1 exists.
  if (k > 1 && entries_.size() < size_t(k - 1)) {
    QSignalBlocker block(speInpTbl);
    speInpTbl->setValue(k - 1);
    return;
  }
  QSignalBlocker blockTable(cmbInpTbl);
  if (size_t(k) <= entries_.size() && entries_[size_t(k - 1)].stored()) {
    const MergeEntry& e = entries_[size_t(k - 1)];
    pickedPath_ = e.path;
    pickedKind_ = e.kind;
    edtInpDBs->setText(q(e.database));
    btnInpDBs->setText(q(e.kind.empty() ? "..." : e.kind));
    cmbInpTbl->clear();
    cmbInpTbl->setCurrentText(q(e.table));
    edtTblClv->setText(q(e.key));
  } else {
    pickedPath_.clear();
    pickedKind_.clear();
    edtInpDBs->clear();
    cmbInpTbl->clear();
    cmbInpTbl->setCurrentText("");
    btnInpDBs->setText("...");
    edtTblClv->setText(QString::number(k));
  }
  btnYesAll();
}

void TfrmTblMrg::btnYesAll() {
  btnYes->setEnabled(!edtInpDBs->text().isEmpty() && !cmbInpTbl->currentText().isEmpty() &&
                     !edtTblClv->text().isEmpty() && !edtOutMdb->text().isEmpty() && !edtOutTbl->text().isEmpty());
}

void TfrmTblMrg::edtOutMdbChange() {
  const QString t = edtOutMdb->text();
  if (t.size() >= 4 && t[t.size() - 4] == '.') {
    edtOutMdb->setText(t.left(t.size() - 4));  // runs this handler again
    return;
  }
  btnYesAll();
}

void TfrmTblMrg::edtOutMdbDblClick() {
  edtOutMdb->setText(q(gis::Engine::instance().SuggestFileName()));
  btnYesAll();
}

void TfrmTblMrg::btnOutMdbClick() {
  gis::Engine& gis = gis::Engine::instance();
  std::string chosen = ui::saveFile("", "MS Access (*.mdb)|*.mdb", gis.GetWorkingFolder(), gis.SuggestFileName(), "mdb");
  if (chosen.empty()) return;
  outputPath_ = chosen;
  std::string n = base::normalizeSeparators(chosen);
  edtOutMdb->setText(q(n.substr(n.find_last_of('/') == std::string::npos ? 0 : n.find_last_of('/') + 1)));
  btnYesAll();
}

void TfrmTblMrg::btnYesClick() {
  ui::guard(this, [&] {
    EditNde();  // the entry on show, as typed
    ui::Command command(this, btnYes);
    RowUnionRequest r;
    for (const MergeEntry& e : entries_)
      if (e.stored()) r.sources.push_back({e.path, e.kind, e.table, e.key});
    const std::string name = s(edtOutMdb->text().trimmed());
    const std::string chosen = base::normalizeSeparators(outputPath_);
    const std::string chosenName = chosen.substr(chosen.find_last_of('/') == std::string::npos ? 0 : chosen.find_last_of('/') + 1);
    // The database chosen in the dialog while the edit still shows its name, else one in W.
    r.outputDatabase = !outputPath_.empty() && base::equalsNoCase(chosenName, name + ".mdb")
                           ? outputPath_
                           : gis::Engine::instance().GetWorkingFolder() + name + ".mdb";
    r.outputTable = s(edtOutTbl->text().trimmed());
    if (const std::string p = rowUnionProblem(r); !p.empty()) {
      ui::validation(p);
      return;
    }
    if (rowUnionOutputExists(r) &&
        ui::question("Output table " + r.outputTable + " already exists. Overwrite?", "Warning", ui::Buttons::YesNoCancel,
                     ui::Icon::Warning) != ui::Answer::Yes)
      return;
    RowUnionResult result;
    command.run([&] { result = unionRows(r); });
    ui::message("Tabla " + r.outputTable + ": " + std::to_string(result.rows) + (result.rows == 1 ? " renglón" : " renglones") +
                " de " + std::to_string(r.sources.size()) + (r.sources.size() == 1 ? " tabla." : " tablas."));
  });
}

void TfrmTblMrg::closeEvent(QCloseEvent* e) {
  emit closed();
  e->accept();
}

}  // namespace tabletools
