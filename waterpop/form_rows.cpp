/*
 * Qt building blocks shared by the program's forms: rows of labelled combos for criteria, rows of
 * table and field pickers per variable, the collection input box, and the output-name helpers. A
 * collection is read through CollectionInput::read into the shared WtrPpl().collection, whose
 * database is then passed to the VariableRows. Those rows list their tables through fillTables and
 * their fields through tableChange. Each row can instead read an external database, kept in
 * external_, and falls back to the collection's database when that is empty. Rows are built hidden
 * and shown by apply or layout.
 */
#include "waterpop/form_rows.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include "platform/gis/engine.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui.hpp"

namespace waterpop {

// This returns "" for acceptable text; otherwise the message reads: what + " es \"" + text + "\",
// que " + the problem.
std::string typedNumberProblem(const std::string& what, const std::string& text, base::Convention convention) {
  const std::string p = base::typedProblem(text, convention);
  return p.empty() ? p : what + " es \"" + text + "\", que " + p;
}

using ui::q;
using ui::s;

// The function-local static is created on first use and shared by every form.
WtrPplStrings& WtrPpl() {
  static WtrPplStrings strings;
  return strings;
}

namespace {

// The combos' widths are given for the narrower face of the original forms; ours need a fifth more
// to show "Kilómetros cúbicos (Km3)" whole.
constexpr double kWidthScale = 1.2;

}  // namespace

// Rows are numbered from "01", as in "lblClcMth01", and start hidden until apply. The combo's
// default width is 145 * 1.2 = 174.
CriteriaRows::CriteriaRows(QWidget* container, int count, int top, int step) {
  for (int i = 0; i < count; ++i) {
    const QString n = QString("%1").arg(i + 1, 2, 10, QChar('0'));
    auto* label = new QLabel("None", container);
    label->setObjectName("lblClcMth" + n);
    label->setGeometry(6, top + i * step + 3, 250, 18);
    auto* combo = new QComboBox(container);
    combo->setObjectName("cmbClcMth" + n);
    combo->setGeometry(260, top + i * step, kWidthScale * 145, 22);
    label->hide();
    combo->hide();
    lblClcMth.push_back(label);
    cmbClcMth.push_back(combo);
  }
}

// Every row is first reset (hidden, emptied, not editable, default width), and then only the first
// rows.size() rows are filled and shown. Rows beyond the widgets made are ignored. Signals are
// blocked so that clearing and filling fire no handlers.
void CriteriaRows::apply(const std::vector<CriteriaRow>& rows) {
  for (std::size_t i = 0; i < lblClcMth.size(); ++i) {
    QComboBox* c = cmbClcMth[i];
    const QSignalBlocker quiet(c);
    lblClcMth[i]->setText("None");
    lblClcMth[i]->hide();
    c->hide();
    c->clear();
    c->setEditable(false);
    c->resize(kWidthScale * 145, c->height());
  }
  for (std::size_t i = 0; i < rows.size() && i < lblClcMth.size(); ++i) {
    QComboBox* c = cmbClcMth[i];
    const QSignalBlocker quiet(c);
    lblClcMth[i]->setText(q(rows[i].label));
    lblClcMth[i]->show();
    for (const std::string& item : rows[i].items) c->addItem(q(item));
    c->setCurrentIndex(0);
    // The bounds take a typed number.
    c->setEditable(rows[i].editable);
    c->resize(kWidthScale * rows[i].width, c->height());
    c->show();
  }
}

// A hidden row reads as "". The result has min(count, rows made) entries.
std::vector<std::string> CriteriaRows::texts(int count) const {
  std::vector<std::string> t;
  for (int i = 0; i < count && i < int(cmbClcMth.size()); ++i)
    t.push_back(cmbClcMth[std::size_t(i)]->isHidden() ? std::string() : s(cmbClcMth[std::size_t(i)]->currentText()));
  return t;
}

// This finds the first visible row with this label and returns the combo offset rows below it
// (offset 0 is its own combo). It returns nullptr when no row matches or the offset runs past the
// last row.
QComboBox* CriteriaRows::after(const std::string& label, int offset) const {
  for (std::size_t i = 0; i < lblClcMth.size(); ++i)
    if (!lblClcMth[i]->isHidden() && s(lblClcMth[i]->text()) == label) {
      const std::size_t at = i + std::size_t(offset);
      return at < cmbClcMth.size() ? cmbClcMth[at] : nullptr;
    }
  return nullptr;
}

// The object is parented to the container, so it is destroyed with it. An empty external_ entry
// means the row reads the collection's database.
VariableRows::VariableRows(QWidget* container, int count, int top, int step) : QObject(container) {
  lblTbl = new QLabel("Tablas:", container);
  lblTbl->setGeometry(190, 4, 100, 18);
  lblFld = new QLabel("Campos:", container);
  lblFld->setGeometry(354, 4, 100, 18);
  lblExt = new QLabel("BD externa", container);
  lblExt->setGeometry(512, 4, 70, 18);
  showHeaders(false);
  external_.resize(std::size_t(count));
  for (int i = 0; i < count; ++i) {
    const QString n = QString("%1").arg(i + 1, 2, 10, QChar('0'));
    const int y = top + i * step;
    auto* label = new QLabel("none", container);
    label->setObjectName("lblVrb" + n);
    label->setGeometry(6, y + 3, 180, 18);
    auto* table = new QComboBox(container);
    table->setObjectName("cbbTblSlt" + n);
    table->setGeometry(190, y, 158, 22);
    auto* field = new QComboBox(container);
    field->setObjectName("cbbFldSlc" + n);
    field->setGeometry(354, y, 150, 22);
    auto* ext = new QCheckBox(container);
    ext->setObjectName("chbExtDB" + n);
    ext->setGeometry(536, y + 2, 20, 18);
    ext->setToolTip("BD externa");
    for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(table), static_cast<QWidget*>(field),
                       static_cast<QWidget*>(ext)})
      w->hide();
    lblVrb.push_back(label);
    cbbTblSlt.push_back(table);
    cbbFldSlc.push_back(field);
    chbExtDB.push_back(ext);
    // i is captured by value, so each row's handler keeps its own index, and it runs through
    // ui::guard with the form's window.
    connect(table, &QComboBox::activated, this, [this, i] { ui::guard(lblVrb[0]->window(), [&] { tableChange(i); }); });
    connect(ext, &QCheckBox::clicked, this, [this, i] { ui::guard(lblVrb[0]->window(), [&] { extDbClick(i); }); });
  }
}

void VariableRows::showHeaders(bool shown) {
  for (QLabel* l : {lblTbl, lblFld, lblExt}) l->setVisible(shown);
}

std::string VariableRows::database(int row) const {
  const std::string& own = external_[std::size_t(row)];
  return own.empty() ? input_ : own;
}

RowSource VariableRows::source(int row) const {
  const std::size_t i = std::size_t(row);
  // The third member is the external database path, empty when the row reads the collection.
  return {s(cbbTblSlt[i]->currentText()), s(cbbFldSlc[i]->currentText()), external_[i]};
}

void VariableRows::listTables(int row, const std::string& database) {
  QComboBox* c = cbbTblSlt[std::size_t(row)];
  c->clear();
  if (!database.empty()) {
    db::Database d = openSourceDatabase(database);
    for (const std::string& t : d.tables()) c->addItem(q(t));
  }
  // The first table is selected, or none (-1) when there is no database or it has no tables.
  c->setCurrentIndex(c->count() ? 0 : -1);
}

void VariableRows::fillTables() {
  // Nothing happens until a collection's database is known.
  if (input_.empty()) return;
  std::vector<std::string> names;
  {
    db::Database d = openSourceDatabase(input_);
    names = d.tables();
  }
  for (std::size_t i = 0; i < cbbTblSlt.size(); ++i) {
    // Every row goes back to the collection's database.
    external_[i].clear();
    chbExtDB[i]->setChecked(false);
    QComboBox* c = cbbTblSlt[i];
    c->clear();
    for (const std::string& t : names) c->addItem(q(t));
    c->setCurrentIndex(c->count() ? 0 : -1);
  }
  // Fields are listed only after every table combo is filled.
  for (int i = 0; i < int(cbbTblSlt.size()); ++i) tableChange(i);
}

void VariableRows::tableChange(int row) {
  QComboBox* fields = cbbFldSlc[std::size_t(row)];
  fields->clear();
  const std::string table = s(cbbTblSlt[std::size_t(row)]->currentText());
  const std::string path = database(row);
  // The field list is left empty when there is no table or database.
  if (table.empty() || path.empty()) return;
  db::Database d = openSourceDatabase(path);
  for (const db::ColumnInfo& c : d.columns(requireTable(d, table))) fields->addItem(q(c.name));
  fields->setCurrentIndex(fields->count() ? 0 : -1);
}

void VariableRows::setExternal(int row, const std::string& database) {
  const std::size_t i = std::size_t(row);
  // Choosing the same database again keeps the current table and field choices.
  if (external_[i] == database) return;
  {
    // The check box follows the database quietly, with its signals blocked.
    const QSignalBlocker quiet(chbExtDB[i]);
    chbExtDB[i]->setChecked(!database.empty());
  }
  external_[i] = database;
  listTables(row, database.empty() ? input_ : database);
  tableChange(row);
}

void VariableRows::extDbClick(int row) {
  const std::size_t i = std::size_t(row);
  if (chbExtDB[i]->isChecked()) {
    const std::string chosen =
        ui::openFile("Abrir", "Archivo de Microsoft Office Access 2000 (*.mdb)|*.MDB",
                     gis::Engine::instance().GetWorkingFolder());
    // When the file dialog is cancelled, the box is unchecked and the unchecked branch runs,
    // putting the collection's tables back.
    if (chosen.empty()) {
      chbExtDB[i]->setChecked(false);
      extDbClick(row);
      return;
    }
    external_[i] = resolveDatabase(chosen);
    listTables(row, external_[i]);
    tableChange(row);
    return;
  }
  // With no collection read, the row is left with empty combos.
  external_[i].clear();
  if (!input_.empty()) {
    listTables(row, input_);
    tableChange(row);
  } else {
    cbbTblSlt[i]->clear();
    cbbFldSlc[i]->clear();
  }
}

// The first min(captions, rows) rows are shown; the rest are labelled "none" and hidden.
void VariableRows::layout(const std::vector<std::string>& captions) {
  shown_ = int(std::min(captions.size(), lblVrb.size()));
  for (std::size_t i = 0; i < lblVrb.size(); ++i) {
    const bool shown = int(i) < shown_;
    lblVrb[i]->setText(shown ? q(captions[i]) : QString("none"));
    for (QWidget* w : {static_cast<QWidget*>(lblVrb[i]), static_cast<QWidget*>(cbbTblSlt[i]),
                       static_cast<QWidget*>(cbbFldSlc[i]), static_cast<QWidget*>(chbExtDB[i])})
      w->setVisible(shown);
  }
}

void centreOnScreen(QWidget* window) {
  // The window is centred in the primary screen's available area; with no primary screen it stays
  // where it is.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
  }
}

std::string pickInputCollection(QWidget* form) {
  // The form is minimised during the pick and restored afterwards, unless it was already
  // minimised.
  const bool minimise = !form->isMinimized();
  if (minimise) form->showMinimized();
  const std::string answer = gis::Engine::instance().PickFile(41, "*.vlx", 3, 0, 0);
  if (minimise) form->showNormal();
  return answer;
}

CollectionInput::CollectionInput(QWidget* form) : QObject(form), form_(form) {
  grbVlx = new QGroupBox(QString::fromUtf8("Colección vectorial"), form);
  grbVlx->setGeometry(8, 6, 624, 54);
  auto* lblVlx = new QLabel("Archivo de liga vectorial (.vlx)", grbVlx);
  lblVlx->setGeometry(10, 24, 200, 18);
  edtVLXOpn = new QLineEdit(grbVlx);
  edtVLXOpn->setGeometry(214, 22, 362, 22);
  btnBrwVlx = new QPushButton("...", grbVlx);
  btnBrwVlx->setAutoDefault(false);
  btnBrwVlx->setGeometry(582, 21, 32, 24);
  connect(btnBrwVlx, &QPushButton::clicked, this, [this] { ui::guard(form_, [&] { browse(); }); });
  connect(edtVLXOpn, &QLineEdit::returnPressed, this, [this] { ui::guard(form_, [&] { read(); }); });
  // The filter lets a double-click in the path box open the picker.
  edtVLXOpn->installEventFilter(this);
}

void CollectionInput::read() {
  // A collection that fails to read changes nothing. Forms without variable rows only read the
  // collection.
  if (!ReadInputCollection(s(edtVLXOpn->text()), WtrPpl().collection)) return;
  if (!rows_) return;
  rows_->setInputDatabase(WtrPpl().collection.databasePath);
  rows_->fillTables();
}

void CollectionInput::browse() {
  edtVLXOpn->setText(q(pickInputCollection(form_)));
  // A cancelled pick leaves the box empty and reads nothing.
  if (edtVLXOpn->text().isEmpty()) return;
  read();
  const InputCollection& c = WtrPpl().collection;
  // The collection's vector is shown only when it was read.
  if (c.read) {
    const std::string vector = collectionVector(c);
    gis::Engine::instance().DisplayFile(vector, "Qual", 1, 1, 0, 0, 0, -1, c.vectorFile);
  }
}

bool CollectionInput::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edtVLXOpn && event->type() == QEvent::MouseButtonDblClick) {
    ui::guard(form_, [&] { browse(); });
    // The double-click is consumed; other events pass on.
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void pickOutput(QLineEdit* edit, OutputNames& names) {
  gis::Engine& gis = gis::Engine::instance();
  const std::string chosen = ui::saveFile("Guardar como", "Archivo de Liga Vectorial (*.vlx)|*.vlx",
                                          gis.GetWorkingFolder(), gis.SuggestFileName() + ".vlx", "VLx");
  // Cancelling leaves the box and names as they were.
  if (chosen.empty()) return;
  chooseOutput(chosen, names);
  edit->setText(q(names.fileName));
}

void suggestOutput(QLineEdit* edit, OutputNames& names) {
  gis::Engine& gis = gis::Engine::instance();
  edit->setText(q(gis.SuggestFileName() + ".vlx"));
  // Only the path is set here; names.fileName is not.
  names.path = gis.GetWorkingFolder() + s(edit->text());
}

bool confirmOutput(const OutputFiles& files) {
  const std::string existing = existingOutput(files);
  // With no earlier output the answer is yes without asking; otherwise only the file name after
  // the last '/' is shown in the question.
  if (existing.empty()) return true;
  const auto cut = existing.find_last_of('/');
  return ui::confirmOverwrite(cut == std::string::npos ? existing : existing.substr(cut + 1));
}

}  // namespace waterpop
