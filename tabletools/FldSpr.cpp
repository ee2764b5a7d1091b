/*
 * Runs the field-separation dialog. showFor keeps at most one dialog per host form through a
 * guarded pointer. FormShow copies the host's database text, table and fields into the locked
 * input group, and the user then describes subfields one number at a time. entries_ holds one
 * Subfield per number; the shown one is stored when the spin moves, when an entry control loses
 * focus or gets Return, and before acceptance. btnYesClick turns entries_ into a FieldSplit, runs
 * splitField on the host's source and passes the new table to splitDone; closing reports to the
 * host through splitClosed.
 */
#include "tabletools/FldSpr.hpp"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/gis/engine.hpp"
#include "platform/ui/command.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/ui.hpp"

namespace tabletools {

void TfrmFldSpr::showFor(QPointer<TfrmFldSpr>& open, FieldSplitHost* host, QWidget* hostForm, bool trimSubfields,
                         const std::function<void(QWidget* dialog)>& place) {
  // An open dialog is only brought forward, so a host never gets two. The QPointer empties itself
  // once the dialog, deleted on close, is gone.
  if (open) {
    open->raise();
    open->activateWindow();
    return;
  }
  auto* dlg = new TfrmFldSpr(host, trimSubfields);
  open = dlg;
  dlg->FormShow();
  dlg->adjustSize();
  place(dlg);
  // The host form stays disabled until the host's splitClosed, which closeEvent calls, enables it
  // again.
  hostForm->setEnabled(false);
  dlg->show();
}

TfrmFldSpr::TfrmFldSpr(FieldSplitHost* host, bool trimSubfields, QWidget* parent)
    : QWidget(parent, Qt::Window), host_(host), trim_(trimSubfields) {
  // hostIsObject_ records that the host was a Qt object, so host() can tell a destroyed host (its
  // guarded pointer now null) from a host that was never guarded.
  hostObject_ = dynamic_cast<QObject*>(host);
  hostIsObject_ = hostObject_ != nullptr;
  setWindowTitle(QString::fromUtf8("Separación de campo"));
  auto* top = new QVBoxLayout(this);

  grbInp_ = new QGroupBox(QString::fromUtf8("Entrada tabular"));
  auto* fi = new QFormLayout(grbInp_);
  edtInpMdb = new QLineEdit;
  edtInpMdb->setReadOnly(true);
  auto* btnInpMdb = new QPushButton(".mdb");
  auto* rowDb = new QHBoxLayout;
  rowDb->addWidget(edtInpMdb);
  rowDb->addWidget(btnInpMdb);
  fi->addRow("Base de datos :", rowDb);
  cmbInpTbl = new QComboBox;
  fi->addRow("Tabla :", cmbInpTbl);
  cmbFld = new QComboBox;
  fi->addRow("Campo :", cmbFld);
  top->addWidget(grbInp_);

  auto* grbOut = new QGroupBox("Resultado");
  grbOut->setStyleSheet("QGroupBox { color: navy; }");
  auto* fo = new QFormLayout(grbOut);
  edtOut = new QLineEdit;
  edtOut->setToolTip("Nombre para el .vlx y el .mdb");
  fo->addRow("Tabla :", edtOut);
  chbDlt = new QCheckBox("Eliminar campo fuente");
  fo->addRow(chbDlt);
  top->addWidget(grbOut);

  auto* grbSub = new QGroupBox("Subcampos");
  auto* fs = new QFormLayout(grbSub);
  rdbPst = new QRadioButton(QString::fromUtf8("Posición"));
  rdbSpr = new QRadioButton("Separador");
  rdbPst->setChecked(true);
  auto* modes = new QHBoxLayout;
  modes->addWidget(rdbPst);
  modes->addWidget(rdbSpr);
  fs->addRow(modes);
  speFld = new QSpinBox;
  // Up to ten subfields; start and length below each run from 1 to 100.
  speFld->setRange(1, 10);
  speFld->setValue(1);
  fs->addRow(QString::fromUtf8("Número :"), speFld);
  edtFld = new QLineEdit;
  fs->addRow("Nombre :", edtFld);
  spePst1 = new QSpinBox;
  spePst1->setRange(1, 100);
  spePst2 = new QSpinBox;
  spePst2->setRange(1, 100);
  fs->addRow("Inicio :", spePst1);
  fs->addRow(QString::fromUtf8("Tamaño :"), spePst2);
  cmbSpr = new QComboBox;
  cmbSpr->setEditable(true);
  for (const char* s : {"/", "-", " ", "º", "'", "\""}) cmbSpr->addItem(QString::fromUtf8(s));
  // The usual marks at once, in the table-to-points build only.
  if (trim_) cmbSpr->addItem(QString::fromUtf8("/ º ° - ' ´ ` ‘ ’ \""));
  // Hidden at first because the dialog opens in position mode.
  cmbSpr->setVisible(false);
  fs->addRow(cmbSpr);
  top->addWidget(grbSub);

  auto* buttons = new QHBoxLayout;
  btnYes = new QPushButton("Aceptar");
  // The table-to-points build waits for a table name; the other builds accept at once.
  btnYes->setEnabled(!trim_);
  auto* btnEnd = new QPushButton("Cerrar");
  auto* btnHlp = new QPushButton("?");
  btnHlp->setToolTip("Ayuda");
  buttons->addWidget(btnYes);
  buttons->addWidget(btnEnd);
  buttons->addWidget(btnHlp);
  top->addLayout(buttons);

  // eventFilter stores the shown subfield when these controls lose focus or get Return; edtOut is
  // watched only for double clicks.
  for (QWidget* w : {static_cast<QWidget*>(edtFld), static_cast<QWidget*>(cmbSpr), static_cast<QWidget*>(spePst1),
                     static_cast<QWidget*>(spePst2)})
    w->installEventFilter(this);
  edtOut->installEventFilter(this);
  connect(rdbPst, &QRadioButton::clicked, this, [this] { rdbPstClick(); });
  connect(rdbSpr, &QRadioButton::clicked, this, [this] { rdbSprClick(); });
  connect(speFld, qOverload<int>(&QSpinBox::valueChanged), this, [this](int n) { speFldChange(n); });
  // Only the trimming build re-checks "Aceptar" as the table name changes; the others leave it
  // enabled.
  if (trim_) connect(edtOut, &QLineEdit::textChanged, this, [this] { btnYesAll(); });
  connect(btnYes, &QPushButton::clicked, this, [this] { btnYesClick(); });
  connect(btnEnd, &QPushButton::clicked, this, [this] { btnEndClick(); });
  // Deletion on close is what empties the pointer that showFor keeps.
  setAttribute(Qt::WA_DeleteOnClose);
  ui::keepSpaceWhenHidden({spePst1, spePst2, cmbSpr});
}

// A plain host is always returned. A Qt-object host gives null after destruction, so every caller
// checks the result.
FieldSplitHost* TfrmFldSpr::host() const { return hostIsObject_ && !hostObject_ ? nullptr : host_; }

SplitMode TfrmFldSpr::mode() const { return rdbSpr->isChecked() ? SplitMode::Separator : SplitMode::Position; }

void TfrmFldSpr::FormShow() {
  FieldSplitHost* h = host();
  if (!h) return;
  edtInpMdb->setText(QString::fromStdString(h->splitDatabaseText()));
  cmbInpTbl->clear();
  cmbInpTbl->addItem(QString::fromStdString(h->splitTable()));
  cmbFld->clear();
  for (const auto& f : h->splitFields()) cmbFld->addItem(QString::fromStdString(f));
  cmbFld->setCurrentIndex(h->splitSelectedField());
  // The table and field come from the host and cannot be changed here.
  grbInp_->setEnabled(false);
  resetEntries();
}

void TfrmFldSpr::resetEntries() {
  entries_.clear();
  // stepping_ keeps this reset from reaching speFldChange, which would store the old shown entry
  // into the fresh list.
  stepping_ = true;
  speFld->setValue(1);
  stepping_ = false;
  shown_ = 1;
  edtFld->setText(cmbFld->currentText() + "1");
  // In separator mode start and length keep their values.
  if (mode() == SplitMode::Position) {
    spePst1->setValue(1);
    spePst2->setValue(1);
  }
  // The list restarts with subfield 1: field "Codigo" gives "Codigo1", start 1, length 1 in
  // position mode.
  entries_.push_back({edtFld->text().toStdString(), spePst1->value(), spePst2->value(), cmbSpr->currentText().toStdString()});
}

// Switching mode drops every stored subfield and starts again at 1.
void TfrmFldSpr::rdbPstClick() {
  showPositionRows(true);
  resetEntries();
}

void TfrmFldSpr::rdbSprClick() {
  showPositionRows(false);
  resetEntries();
}

void TfrmFldSpr::showPositionRows(bool position) {
  // The rows go with their labels: "Inicio :" and "Tamaño :" are not left beside nothing.
  auto* rows = static_cast<QFormLayout*>(spePst1->parentWidget()->layout());
  rows->setRowVisible(spePst1, position);
  rows->setRowVisible(spePst2, position);
  cmbSpr->setVisible(!position);
}

void TfrmFldSpr::showEntry(const Subfield& s) {
  edtFld->setText(QString::fromStdString(s.name));
  spePst1->setValue(s.start);
  spePst2->setValue(s.length);
  cmbSpr->setCurrentText(QString::fromStdString(s.separator));
}

void TfrmFldSpr::edtFldExit() {
  // An empty name stores nothing, so a subfield is never kept without a name.
  if (edtFld->text().isEmpty()) return;
  Subfield s{edtFld->text().toStdString(), spePst1->value(), spePst2->value(), cmbSpr->currentText().toStdString()};
  // shown_ counts from 1. The entry overwrites its own slot, or is appended when it is the next
  // one; a number beyond that stores nothing.
  std::size_t k = std::size_t(shown_ - 1);
  if (k < entries_.size())
    entries_[k] = s;
  else if (k == entries_.size())
    entries_.push_back(s);
}

void TfrmFldSpr::speFldChange(int number) {
  if (stepping_) return;
  edtFldExit();  // leaving the shown subfield stores it
  // With one stored subfield and 3 typed, setValue(2) re-enters this method, which creates
  // subfield 2; the spin ends on 2, not 3.
  if (number > 1 && entries_.size() < std::size_t(number - 1)) {
    // The previous subfield has not been stored yet: the spin steps back, and that step is a
    // change like any other.
    speFld->setValue(number - 1);
    return;
  }
  shown_ = number;
  // A number already stored is shown as it was left.
  if (std::size_t(number) <= entries_.size()) {
    showEntry(entries_[std::size_t(number - 1)]);
    return;
  }
  edtFld->setText(cmbFld->currentText() + QString::number(number));
  if (mode() == SplitMode::Position) {
    // A new subfield starts right after the previous one: start 5 and length 3 give start 8 and
    // length 1, capped at the spin's maximum of 100.
    spePst1->setValue(std::min(100, spePst1->value() + spePst2->value()));
    spePst2->setValue(1);
  }
  // Storing the new subfield at once lets the next step forward pass the check above.
  edtFldExit();
}

void TfrmFldSpr::btnYesAll() {
  // Elsewhere "Aceptar" stays as the constructor left it.
  if (trim_) btnYes->setEnabled(!edtOut->text().isEmpty());
}

void TfrmFldSpr::edtOutDblClick() {
  edtOut->setText(QString::fromStdString(gis::Engine::instance().SuggestFileName()));
  btnYesAll();
}

bool TfrmFldSpr::btnYesClick() {
  return ui::guard(this, [&] {
    FieldSplitHost* h = host();
    // The host window may have closed while this dialog stayed open.
    if (!h) throw std::runtime_error("La tabla de origen ya no está abierta: la ventana que abrió esta separación se cerró.");
    // The subfield on screen may not have been stored yet.
    edtFldExit();
    FieldSplit rq;
    rq.table = h->splitTable();
    rq.field = cmbFld->currentText().toStdString();
    rq.newTable = edtOut->text().toStdString();
    rq.dropSource = chbDlt->isChecked();
    rq.mode = mode();
    rq.subfields = entries_;
    rq.trim = trim_;
    FieldSplitResult r;
    // btnYesAll is passed so "Aceptar" returns to its own rule once the command is over.
    ui::runCommand(this, btnYes, [&] { r = splitField(h->splitSource(), rq); }, [this] { btnYesAll(); });
    // The host switches to the table named in the result, which then lists it among the source's
    // tables.
    h->splitDone(r.table);
    // Rows lacking some separator are counted by splitField; the user is told their subfields stay
    // empty.
    if (r.rowsNotSplit > 0)
      ui::message(std::to_string(r.rowsNotSplit) + " registros no tienen todos los separadores: sus subcampos " +
                  "quedan vacíos.");
  });
}

void TfrmFldSpr::btnEndClick() { close(); }

void TfrmFldSpr::closeEvent(QCloseEvent* e) {
  // A destroyed host is skipped; a living one is enabled again.
  if (FieldSplitHost* h = host()) h->splitClosed();
  e->accept();
}

bool TfrmFldSpr::eventFilter(QObject* o, QEvent* e) {
  // A double click fills in the engine's suggested name and is consumed.
  if (o == edtOut && e->type() == QEvent::MouseButtonDblClick) {
    ui::guard(this, [&] { edtOutDblClick(); });
    return true;
  }
  // Focus loss and Return are not consumed, so the controls still get them after the entry is
  // stored.
  if (o != edtOut) {
    if (e->type() == QEvent::FocusOut) edtFldExit();
    if (e->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return) edtFldExit();
  }
  return QWidget::eventFilter(o, e);
}

}  // namespace tabletools
