/*
 * The evaluation form: two side-by-side groups, demographic and water-use characteristics, plus an
 * output collection edit. Each group has a vector link collection and five indicator rows, and
 * each row has an include check, a field list, a weight, minimum and maximum bounds and a
 * table-extremes check. Enabling cascades from the group check (chbGroupClick) to each row's check
 * (chbIncClick) to the field list (cmbIncChange), so bounds are usable only when the group, the
 * row and a field are all chosen. Each row's `bounds` record remembers what the form itself wrote
 * into the bound edits; this lets a user edit uncheck the extremes box, and lets unchecking
 * restore the defaults only when untouched. Evaluate runs readRequest (weights, collections,
 * bounds, output name), then evaluationProblem and the overwrite confirmation, and only then
 * runEvaluation.
 */
#include "waterpop/WtrPplEvl.hpp"

#include <algorithm>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/base/numtext.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/command.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui.hpp"
#include "waterpop/collection.hpp"
#include "waterpop/form_rows.hpp"

namespace waterpop {

using ui::q;
using ui::s;

namespace {

const char* const kNone = "-999";  // no value recorded yet

// Auto-default is off, so no button turns into the form's default button when it takes focus.
QPushButton* button(const char* text, QWidget* parent, int x, int y, int w, int h = 26) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setAutoDefault(false);
  b->setGeometry(x, y, w, h);
  return b;
}

QLabel* label(const char* text, QWidget* parent, int x, int y, int w) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  l->setGeometry(x, y, w, 18);
  return l;
}

// A blue caption that reacts to a click.
QLabel* link(const char* text, QWidget* parent, int x, int y, int w) {
  auto* l = new QLabel("<a href=\"#\" style=\"color: blue;\">" + QString::fromUtf8(text) + "</a>", parent);
  l->setGeometry(x, y, w, 18);
  l->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
  l->setCursor(Qt::PointingHandCursor);
  return l;
}

// Zero-padded numbers for object names, e.g. n2(1) gives "01" (edtPsoDmg01) and n3(1) gives "001"
// (chbDmgInc001).
QString n2(int i) { return QString("%1").arg(i, 2, 10, QChar('0')); }
QString n3(int i) { return QString("%1").arg(i, 3, 10, QChar('0')); }

}  // namespace

// caller_ is a QPointer, so closeEvent can hand bringBackCaller a caller that may already be gone;
// WA_DeleteOnClose frees the form once it closes.
TfrmWtrPplEvl::TfrmWtrPplEvl(QWidget* caller) : QWidget(nullptr), caller_(caller) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  setWindowTitle(QString::fromUtf8("Rivendo - Evaluación"));
  // Wide enough for two 534-pixel groups placed at x 8 and x 550, with the output group and the
  // buttons below them.
  setFixedSize(1092, 478);
  centreOnScreen(this);

  // The indicator tables must be set before buildGroup, which reads each row's caption, unit and
  // default bounds through g.indicators.
  dmg.indicators = &kDemographicIndicators;
  dmg.resultTable = "CrcDmgAgu";
  dmg.name = "Características demográficas";
  use.indicators = &kWaterUseIndicators;
  use.resultTable = "CrcUsoAgu";
  use.name = "Características del uso de agua";
  buildGroup(dmg, "Características demográficas", "Dmg", 8);
  buildGroup(use, "Características del uso de agua", "Use", 550);
  dmg.chb->setObjectName("chbDmgChr");
  use.chb->setObjectName("chbWtrUseChr");
  dmg.lblAdj->setObjectName("Label4");
  use.lblAdj->setObjectName("Label5");
  // The demographic weights take at most 6 characters; the bounds 4, except the water per
  // person and the water consumption, which may need more.
  for (int i = 0; i < 5; ++i) {
    dmg.edtPso[std::size_t(i)]->setMaxLength(6);
    // Index 2 of the demographic group and index 3 of the water-use group keep their default
    // length.
    for (EvaluationGroupControls* g : {&dmg, &use})
      if (!(g == &dmg && i == 2) && !(g == &use && i == 3)) {
        g->edtMnm[std::size_t(i)]->setMaxLength(4);
        g->edtMxm[std::size_t(i)]->setMaxLength(4);
      }
  }

  // The output group spans both groups; its "..." button and a double-click on its edit both go
  // through names_.
  auto* grbOut = new QGroupBox(this);
  grbOut->setGeometry(8, 384, 1076, 50);
  label("Colección vectorial de salida(.vlx + .mdb)", grbOut, 10, 16, 260);
  edtSveEvl = new QLineEdit(grbOut);
  edtSveEvl->setGeometry(274, 14, 420, 22);
  Button1 = button("...", grbOut, 700, 13, 32, 24);
  btnEvl = button("Evaluar", this, 832, 442, 80);
  BtnClse = button("Cerrar", this, 918, 442, 80);
  btnHlp = button("Ayuda", this, 1004, 442, 80);  // no help for this form

  // Button1 goes through ui::guard here, while btnEvlClick wraps its own body in ui::guard and can
  // be connected directly.
  connect(Button1, &QPushButton::clicked, this, [this] { ui::guard(this, [&] { Button1Click(); }); });
  connect(btnEvl, &QPushButton::clicked, this, &TfrmWtrPplEvl::btnEvlClick);
  connect(BtnClse, &QPushButton::clicked, this, &TfrmWtrPplEvl::BtnClseClick);
  // The event filter turns a double-click on this edit into edtSveEvlDblClick.
  edtSveEvl->installEventFilter(this);

  // Until a group is checked its controls stay disabled; the headers and the weight captions do not.
  for (EvaluationGroupControls* g : {&dmg, &use}) {
    for (QWidget* w : {static_cast<QWidget*>(g->lblVlx), static_cast<QWidget*>(g->edtVlx),
                       static_cast<QWidget*>(g->btnVlx)})
      w->setEnabled(false);
    for (int i = 0; i < 5; ++i) {
      const std::size_t r = std::size_t(i);
      g->chbInc[r]->setEnabled(false);
      g->cmbInc[r]->setEnabled(false);
      g->edtPso[r]->setEnabled(false);
      setRowBoundsEnabled(*g, i, false);
      const EvaluationIndicator& ind = (*g->indicators)[r];
      // Each row's bounds record starts from the indicator's default extremes, with kNone in the
      // other two slots.
      g->bounds[r] = {ind.min, kNone, ind.max, kNone};
    }
  }
}

// Lays out one group at x `left`, names its controls with `tag` ("Dmg" or "Use"), and connects
// each row's signals with the group pointer and the row index captured. Row i sits at y = 100 +
// 54·i, so row 4 is at y 316, inside the 374-pixel group.
void TfrmWtrPplEvl::buildGroup(EvaluationGroupControls& g, const char* caption, const char* tag, int left) {
  g.grb = new QGroupBox(this);
  g.grb->setGeometry(left, 6, 534, 374);
  g.chb = new QCheckBox(QString::fromUtf8(caption), g.grb);
  g.chb->setGeometry(10, 6, 300, 20);
  QFont bold = g.chb->font();
  bold.setBold(true);
  g.chb->setFont(bold);
  g.lblVlx = label("Archivo de liga vectorial (.vlx)", g.grb, 10, 34, 190);
  g.edtVlx = new QLineEdit(g.grb);
  g.edtVlx->setGeometry(200, 32, 286, 22);
  g.edtVlx->setObjectName(QString("edt%1Vlx").arg(tag));
  g.btnVlx = button("...", g.grb, 492, 31, 32, 24);
  g.btnVlx->setObjectName(QString("btn%1Vlx").arg(tag));
  g.lblPso = label("Peso específico", g.grb, 136, 62, 110);
  g.lblIgl = link("(igualar)", g.grb, 136, 78, 60);
  g.lblIgl->setObjectName(QString("lblIgl%1").arg(tag));
  g.lblAdj = link("(ajustar a 1)", g.grb, 198, 78, 80);
  // The bounds are wide enough for the table extremes the program writes into them ("513.922").
  label("Mínimo", g.grb, 262, 60, 60);
  label("Máximo", g.grb, 334, 60, 60);
  for (int i = 0; i < 5; ++i) {
    const std::size_t r = std::size_t(i);
    const int y = 100 + i * 54;
    const EvaluationIndicator& ind = (*g.indicators)[r];
    g.chbInc[r] = new QCheckBox(QString::fromUtf8(ind.caption), g.grb);
    g.chbInc[r]->setGeometry(10, y, 380, 20);
    g.chbInc[r]->setObjectName(QString("chb%1Inc").arg(tag) + n3(i + 1));
    g.cmbInc[r] = new QComboBox(g.grb);
    g.cmbInc[r]->setGeometry(28, y + 24, 102, 22);
    g.cmbInc[r]->setObjectName(QString("cmb%1Inc").arg(tag) + n3(i + 1));
    g.edtPso[r] = new QLineEdit(g.grb);
    g.edtPso[r]->setGeometry(136, y + 24, 120, 22);
    g.edtPso[r]->setObjectName(QString("edtPso%1").arg(tag) + n2(i + 1));
    g.edtMnm[r] = new QLineEdit(QString::fromUtf8(ind.min), g.grb);
    g.edtMnm[r]->setGeometry(262, y + 24, 68, 22);
    g.edtMnm[r]->setObjectName(QString("edtMnm%1").arg(tag) + n2(i + 1));
    g.edtMxm[r] = new QLineEdit(QString::fromUtf8(ind.max), g.grb);
    g.edtMxm[r]->setGeometry(334, y + 24, 68, 22);
    g.edtMxm[r]->setObjectName(QString("edtMxm%1").arg(tag) + n2(i + 1));
    // The unit stands beside the caption, the table extremes beside the bounds.
    g.lblUnt[r] = label(ind.unit, g.grb, 406, y + 2, 90);
    g.chbLmt[r] = new QCheckBox("Extremos de tabla", g.grb);
    g.chbLmt[r]->setGeometry(406, y + 25, 126, 20);
    g.chbLmt[r]->setObjectName(QString("chbLmt%1").arg(tag) + n2(i + 1));

    // g is one of the members dmg or use, so the captured pointer lives as long as the form and
    // its connections.
    EvaluationGroupControls* pg = &g;
    connect(g.chbInc[r], &QCheckBox::clicked, this, [this, pg, i] { ui::guard(this, [&] { chbIncClick(*pg, i); }); });
    connect(g.cmbInc[r], &QComboBox::activated, this, [this, pg, i] { ui::guard(this, [&] { cmbIncChange(*pg, i); }); });
    connect(g.edtMnm[r], &QLineEdit::textChanged, this,
            [this, pg, i] { ui::guard(this, [&] { edtBoundChange(*pg, i, true); }); });
    connect(g.edtMxm[r], &QLineEdit::textChanged, this,
            [this, pg, i] { ui::guard(this, [&] { edtBoundChange(*pg, i, false); }); });
    connect(g.chbLmt[r], &QCheckBox::clicked, this, [this, pg, i] { ui::guard(this, [&] { chbLmtClick(*pg, i); }); });
  }
  EvaluationGroupControls* pg = &g;
  connect(g.chb, &QCheckBox::clicked, this, [this, pg] { ui::guard(this, [&] { chbGroupClick(*pg); }); });
  connect(g.btnVlx, &QPushButton::clicked, this, [this, pg] { ui::guard(this, [&] { btnVlxClick(*pg); }); });
  connect(g.lblIgl, &QLabel::linkActivated, this, [this, pg] { ui::guard(this, [&] { lblIglClick(*pg); }); });
  connect(g.lblAdj, &QLabel::linkActivated, this, [this, pg] { ui::guard(this, [&] { lblAdjClick(*pg); }); });
  g.edtVlx->installEventFilter(this);
}

// The minimum, maximum, unit and extremes check are enabled or disabled together as one unit.
void TfrmWtrPplEvl::setRowBoundsEnabled(EvaluationGroupControls& g, int row, bool enabled) {
  const std::size_t r = std::size_t(row);
  for (QWidget* w : {static_cast<QWidget*>(g.edtMnm[r]), static_cast<QWidget*>(g.edtMxm[r]),
                     static_cast<QWidget*>(g.lblUnt[r]), static_cast<QWidget*>(g.chbLmt[r])})
    w->setEnabled(enabled);
}

// Turning a group on replays chbIncClick for every row, so a row left unchecked stays off instead
// of being switched on with the group.
void TfrmWtrPplEvl::chbGroupClick(EvaluationGroupControls& g) {
  const bool on = g.chb->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(g.lblVlx), static_cast<QWidget*>(g.edtVlx),
                     static_cast<QWidget*>(g.btnVlx)})
    w->setEnabled(on);
  for (int i = 0; i < 5; ++i) {
    g.chbInc[std::size_t(i)]->setEnabled(on);
    if (on) {
      chbIncClick(g, i);
    } else {
      // The weights keep their state.
      g.cmbInc[std::size_t(i)]->setEnabled(false);
      setRowBoundsEnabled(g, i, false);
    }
  }
}

// The bounds need a chosen field (currentIndex ≥ 0) as well as the row check. Unchecking the row
// clears its weight, so lblIglClick and lblAdjClick no longer count it.
void TfrmWtrPplEvl::chbIncClick(EvaluationGroupControls& g, int row) {
  const std::size_t r = std::size_t(row);
  const bool on = g.chbInc[r]->isChecked();
  g.cmbInc[r]->setEnabled(on);
  g.edtPso[r]->setEnabled(on);
  setRowBoundsEnabled(g, row, on && g.cmbInc[r]->currentIndex() >= 0);
  if (!on) g.edtPso[r]->clear();
}

// A new field puts the default bounds back. Each setText fires edtBoundChange, which already
// unchecks the extremes box when a bound actually changes; the check below covers bounds that
// already equalled the defaults.
void TfrmWtrPplEvl::cmbIncChange(EvaluationGroupControls& g, int row) {
  const std::size_t r = std::size_t(row);
  setRowBoundsEnabled(g, row, g.cmbInc[r]->currentIndex() >= 0);
  const EvaluationIndicator& ind = (*g.indicators)[r];
  g.edtMnm[r]->setText(QString::fromUtf8(ind.min));
  g.edtMxm[r]->setText(QString::fromUtf8(ind.max));
  if (g.chbLmt[r]->isChecked()) {
    g.chbLmt[r]->setChecked(false);
    chbLmtClick(g, row);
  }
}

// Comparing with the stored current value separates user edits from the form's own writes.
// chbLmtClick and cmbIncChange store the value before setText, so their writes return early here
// and leave the extremes box as it is.
void TfrmWtrPplEvl::edtBoundChange(EvaluationGroupControls& g, int row, bool minimum) {
  const std::size_t r = std::size_t(row);
  const std::string text = s((minimum ? g.edtMnm[r] : g.edtMxm[r])->text());
  std::string& current = minimum ? g.bounds[r].currentMin : g.bounds[r].currentMax;
  if (text == current) return;
  current = text;
  if (g.chbLmt[r]->isChecked()) {
    g.chbLmt[r]->setChecked(false);
    chbLmtClick(g, row);
  }
}

// When checked, the field's extremes are read from the group's collection. Both the table and
// current slots are filled before the edits are written, so edtBoundChange sees no change and
// keeps the box checked.
void TfrmWtrPplEvl::chbLmtClick(EvaluationGroupControls& g, int row) {
  const std::size_t r = std::size_t(row);
  EvaluationGroupControls::Bounds& b = g.bounds[r];
  if (g.chbLmt[r]->isChecked()) {
    std::pair<std::string, std::string> extremes;
    try {
      extremes = tableExtremes(g.collection, s(g.cmbInc[r]->currentText()));
    } catch (...) {
      g.chbLmt[r]->setChecked(false);  // the bounds stay as they were
      throw;
    }
    b.tableMin = b.currentMin = extremes.first;
    b.tableMax = b.currentMax = extremes.second;
    // The limit on typed bounds never cuts what the program writes.
    for (auto [edit, text] : {std::pair{g.edtMnm[r], &b.currentMin}, std::pair{g.edtMxm[r], &b.currentMax}}) {
      const QString t = q(*text);
      // The edit's length limit only ever grows: a 4-character bound edit becomes 7 for "513.922".
      edit->setMaxLength(std::max(edit->maxLength(), int(t.size())));
      edit->setText(t);
      edit->setCursorPosition(0);
    }
    return;
  }
  // Bounds the user has not edited go back to the defaults.
  if (b.currentMin == b.tableMin && b.currentMax == b.tableMax) {
    const EvaluationIndicator& ind = (*g.indicators)[r];
    b.currentMin = ind.min;
    b.currentMax = ind.max;
    g.edtMnm[r]->setText(q(b.currentMin));
    g.edtMxm[r]->setText(q(b.currentMax));
  }
}

void TfrmWtrPplEvl::btnVlxClick(EvaluationGroupControls& g) {
  // An empty pick leaves the edit blank and keeps the previous collection and field lists.
  g.edtVlx->setText(q(gis::Engine::instance().PickFile(41, "*.vlx", 3, 0, 0)));
  if (g.edtVlx->text().isEmpty()) return;
  InputCollection in;
  // If the collection cannot be read, the edit still shows the picked path while g.collection
  // keeps the old one; readRequest checks that pair through collectionEditProblem.
  if (!ReadInputCollection(s(g.edtVlx->text()), in)) return;
  g.collection = in.vlxPath;
  db::Database d = openSourceDatabase(in.databasePath);
  // The group's own result table (CrcDmgAgu or CrcUsoAgu) must exist; every one of the five lists
  // is filled with its columns.
  const std::string table = requireTable(d, g.resultTable);
  for (QComboBox* c : g.cmbInc) {
    c->clear();
    for (const db::ColumnInfo& col : d.columns(table)) c->addItem(q(col.name));
    // No field is selected afterwards. setCurrentIndex does not emit activated, so cmbIncChange
    // does not run here.
    c->setCurrentIndex(-1);
  }
}

// k counts the enabled weight edits; with three enabled, each gets equalWeight(3). With none
// enabled, nothing changes.
void TfrmWtrPplEvl::lblIglClick(EvaluationGroupControls& g) {
  int k = 0;
  for (QLineEdit* e : g.edtPso) k += e->isEnabled();
  if (k == 0) return;
  for (QLineEdit* e : g.edtPso)
    if (e->isEnabled()) e->setText(q(equalWeight(k)));
}

// Weights are gathered from the enabled edits in row order and written back in that same order. If
// adjustWeights returns a message, it is shown and no edit changes.
void TfrmWtrPplEvl::lblAdjClick(EvaluationGroupControls& g) {
  std::vector<std::string> weights;
  for (QLineEdit* e : g.edtPso)
    if (e->isEnabled()) weights.push_back(s(e->text().trimmed()));
  const WeightAdjustment a = adjustWeights(weights);
  if (!a.message.empty()) return ui::validation(a.message);
  std::size_t k = 0;
  for (QLineEdit* e : g.edtPso)
    if (e->isEnabled()) e->setText(q(a.weights[k++]));
}

void TfrmWtrPplEvl::Button1Click() { pickOutput(edtSveEvl, names_); }

void TfrmWtrPplEvl::edtSveEvlDblClick() { suggestOutput(edtSveEvl, names_); }

// Weights are checked in two passes, each row by row with the demographic group first. A blank
// weight anywhere is reported before any badly formed or out-of-range one. The range is (0, 1]: 0
// and 1.5 are rejected, 1 is accepted.
bool TfrmWtrPplEvl::readRequest(EvaluationRequest& r, bool& named) {
  named = false;
  r.workingFolder = gis::Engine::instance().GetWorkingFolder();
  // Every weight that can be typed must be there, then be within (0, 1], row by row.
  for (int i = 0; i < 5; ++i)
    for (EvaluationGroupControls* g : {&dmg, &use}) {
      QLineEdit* e = g->edtPso[std::size_t(i)];
      if (e->isEnabled() && e->text().trimmed().isEmpty()) {
        ui::validation(std::string("Llenar todos los campos de \"Peso especifico\" en ") + g->name);
        return false;
      }
    }
  for (int i = 0; i < 5; ++i)
    for (EvaluationGroupControls* g : {&dmg, &use}) {
      QLineEdit* e = g->edtPso[std::size_t(i)];
      const std::string text = s(e->text().trimmed());
      if (!e->isEnabled()) continue;
      const std::string what = std::string("El peso específico de \"") + (*g->indicators)[std::size_t(i)].caption +
                               "\" en " + g->name;
      if (std::string p = typedNumberProblem(what, text); !p.empty()) {
        ui::validation(p);
        return false;
      }
      const auto w = base::parseTyped(text);
      if (!(w && *w > 0 && *w <= 1)) {
        ui::validation(kWeightRange);
        return false;
      }
    }
  // An empty output name returns false with no message and `named` left false; past this point
  // `named` is true even if a later check fails.
  const std::string typed = s(edtSveEvl->text().trimmed());
  if (typed.empty()) return false;
  named = true;
  for (EvaluationGroupControls* g : {&dmg, &use}) {
    // An unchecked group still carries its check state and last read collection, but no rows.
    EvaluationGroup& group = g == &dmg ? r.demographic : r.waterUse;
    group.checked = g->chb->isChecked();
    group.collection = g->collection;
    if (!group.checked) continue;
    // The collection the edit names, the one read (its fields fill the indicators' lists).
    const std::string shown = s(g->edtVlx->text().trimmed());
    if (std::string p = collectionEditProblem(shown, g->collection); !p.empty()) {
      ui::validation(p);
      return false;
    }
    // A cleared edit clears the request's collection even when one was read earlier.
    if (shown.empty()) group.collection.clear();
    for (int i = 0; i < 5; ++i) {
      const std::size_t k = std::size_t(i);
      if (!g->chbInc[k]->isChecked()) continue;
      EvaluationRow row;
      row.row = i + 1;
      row.field = s(g->cmbInc[k]->currentText());
      // The weight was validated above whenever its edit is enabled, so a failed parse leaves the
      // row's default weight.
      if (const auto w = base::parseTyped(s(g->edtPso[k]->text().trimmed()))) row.weight = *w;
      // A bound the form wrote from the table's extremes is written with a decimal point
      // ("513.922"); a typed one must read one way.
      const EvaluationGroupControls::Bounds& b = g->bounds[k];
      const std::string typedMin = s(g->edtMnm[k]->text().trimmed()), typedMax = s(g->edtMxm[k]->text().trimmed());
      // Only a bound still equal to the table extreme the form wrote is read with a decimal point.
      // "513.922" then means 513.922, while a typed bound is read by parseTyped's Unsettled rule.
      const base::Convention minConvention = typedMin == b.tableMin ? base::Convention::Point : base::Convention::Unsettled;
      const base::Convention maxConvention = typedMax == b.tableMax ? base::Convention::Point : base::Convention::Unsettled;
      const std::string caption = std::string(" de \"") + (*g->indicators)[k].caption + "\"";
      for (const std::string& p : {typedNumberProblem("El mínimo" + caption, typedMin, minConvention),
                                   typedNumberProblem("El máximo" + caption, typedMax, maxConvention)})
        if (!p.empty()) {
          ui::validation(p);
          return false;
        }
      const auto min = base::parseTyped(typedMin, minConvention);
      const auto max = base::parseTyped(typedMax, maxConvention);
      if (!min || !max) {
        ui::validation(std::string("Los límites de \"") + (*g->indicators)[k].caption + "\" deben ser números.");
        return false;
      }
      row.min = *min;
      row.max = *max;
      group.rows.push_back(row);
    }
  }
  // The output name is checked after both groups, so group problems are reported first.
  if (std::string p = outputNameProblem(typed); !p.empty()) {
    ui::validation(p);
    return false;
  }
  r.output = outputPath(typed, names_, r.workingFolder);
  return true;
}

void TfrmWtrPplEvl::btnEvlClick() {
  ui::guard(this, [&] {
    // The request r lives inside this lambda, so runEvaluation's reference to it stays valid for
    // the whole run.
    ui::Command command(this, btnEvl);  // a second click starts nothing until the run ends
    EvaluationRequest r;
    bool named = false;
    if (!readRequest(r, named)) return;
    if (std::string p = evaluationProblem(r); !p.empty()) return ui::validation(p);
    // The order is fixed: read the controls, check the request as a whole, confirm overwriting the
    // output files, then run with display on.
    if (!confirmOutput(outputFiles(r.output))) return;
    r.display = true;
    command.run([&] { runEvaluation(r); });
  });
}

void TfrmWtrPplEvl::BtnClseClick() { close(); }

// Double-clicking either collection edit opens its picker, and double-clicking the output edit
// suggests a name. These events are consumed; all others go to QWidget.
bool TfrmWtrPplEvl::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    if (watched == dmg.edtVlx) ui::guard(this, [&] { btnVlxClick(dmg); });
    else if (watched == use.edtVlx) ui::guard(this, [&] { btnVlxClick(use); });
    else if (watched == edtSveEvl) ui::guard(this, [&] { edtSveEvlDblClick(); });
    else return QWidget::eventFilter(watched, event);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TfrmWtrPplEvl::closeEvent(QCloseEvent* event) {
  // The caller is brought back before the base handler closes the form, which WA_DeleteOnClose
  // then deletes.
  ui::bringBackCaller(caller_);
  QWidget::closeEvent(event);
}

}  // namespace waterpop
