#include "waterpop/WtrPplUse.hpp"

#include <algorithm>
#include <optional>

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include "platform/base/numtext.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/command.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui.hpp"
#include "waterpop/form_rows.hpp"

namespace waterpop {

using ui::q;
using ui::s;

namespace {

QPushButton* button(const char* text, QWidget* parent, int x, int y, int w, int h = 26) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setAutoDefault(false);
  b->setGeometry(x, y, w, h);
  return b;
}

QGroupBox* group(const char* caption, QWidget* parent, int x, int y, int w, int h) {
  auto* g = new QGroupBox(QString::fromUtf8(caption), parent);
  g->setGeometry(x, y, w, h);
  return g;
}

// A scroll box filling a group below its caption, with a content of the given height.
QScrollArea* scrollBox(QGroupBox* g, int contentHeight, QWidget*& content) {
  auto* s = new QScrollArea(g);
  s->setGeometry(6, 20, g->width() - 12, g->height() - 26);
  // The rows fit the width: only the height scrolls.
  s->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  s->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  content = new QWidget;
  content->resize(s->width() - 2 - s->verticalScrollBar()->sizeHint().width(), contentHeight);
  s->setWidget(content);
  s->setWidgetResizable(false);
  return s;
}

}  // namespace

TfrmWtrPplUse::TfrmWtrPplUse(QWidget* caller) : QWidget(nullptr), caller_(caller) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  setWindowTitle(QString::fromUtf8("Rivendo - Características del uso de agua"));
  setFixedSize(640, 670);
  centreOnScreen(this);

  collection_ = new CollectionInput(this);
  grbVlx = collection_->grbVlx;
  edtVLXOpn = collection_->edtVLXOpn;
  btnBrwVlx = collection_->btnBrwVlx;

  grbInx = group("Índices e indicadores", this, 8, 64, 624, 104);
  CLBInxInc = new QListWidget(grbInx);
  CLBInxInc->setGeometry(10, 22, 604, 76);
  for (const char* caption : kIndicatorCaptions) {
    auto* item = new QListWidgetItem(QString::fromUtf8(caption), CLBInxInc);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }

  QWidget* content = nullptr;
  grbClc = group("Criterios previos de los datos", this, 8, 172, 624, 148);
  scbClc = scrollBox(grbClc, 8 * 26 + 8, content);
  criteria_ = new CriteriaRows(content, 8);

  grbVrb = group("Selección de variables", this, 8, 324, 624, 244);
  scbVrb = scrollBox(grbVrb, 26 + 13 * 27 + 6, content);
  rows_ = new VariableRows(content, 13);
  collection_->setRows(rows_);

  grbRsl = group("Resultados", this, 8, 572, 624, 54);
  auto* lblSve = new QLabel("Colección vectorial (.vlx + .mdb)", grbRsl);
  lblSve->setGeometry(10, 24, 200, 18);
  edtSveVlx = new QLineEdit(grbRsl);
  edtSveVlx->setGeometry(214, 22, 362, 22);
  bttSveVlx = button("...", grbRsl, 582, 21, 32, 24);

  bttOK = button("Aceptar", this, 380, 636, 80);
  bttCls = button("Cerrar", this, 466, 636, 80);
  bttHlp = button("Ayuda", this, 552, 636, 80);  // no help for this form

  auto guarded = [this](void (TfrmWtrPplUse::*slot)()) {
    return [this, slot] { ui::guard(this, [&] { (this->*slot)(); }); };
  };
  connect(CLBInxInc, &QListWidget::itemChanged, this, guarded(&TfrmWtrPplUse::CLBInxIncClickCheck));
  for (QComboBox* c : criteria_->cmbClcMth)
    connect(c, &QComboBox::currentTextChanged, this, guarded(&TfrmWtrPplUse::cmbClcMthChange));
  connect(bttSveVlx, &QPushButton::clicked, this, guarded(&TfrmWtrPplUse::bttSveVlxClick));
  connect(bttOK, &QPushButton::clicked, this, &TfrmWtrPplUse::bttOKClick);
  connect(bttCls, &QPushButton::clicked, this, &TfrmWtrPplUse::bttClsClick);
  edtSveVlx->installEventFilter(this);
}

TfrmWtrPplUse::~TfrmWtrPplUse() { delete criteria_; }

Indicators TfrmWtrPplUse::checked() const {
  Indicators c{};
  for (int i = 0; i < 5; ++i) c[std::size_t(i)] = CLBInxInc->item(i)->checkState() == Qt::Checked;
  return c;
}

void TfrmWtrPplUse::CLBInxIncClickCheck() {
  const Indicators c = checked();
  rows_->showHeaders(false);
  criteria_->apply(criteriaLayout(c));
  // A new layout starts at its first row.
  scbClc->verticalScrollBar()->setValue(0);
  cmbClcMthChange();
  rows_->showHeaders(c[0] || c[1] || c[2] || c[3] || c[4]);
}

void TfrmWtrPplUse::cmbClcMthChange() {
  std::vector<std::string> captions;
  for (Role role : variableLayout(checked(), criteria_->texts(4))) captions.emplace_back(roleCaption(role));
  rows_->layout(captions);
}

void TfrmWtrPplUse::btnBrwVlxClick() { collection_->browse(); }

void TfrmWtrPplUse::edtVLXOpnKeyDown() { collection_->read(); }

void TfrmWtrPplUse::bttSveVlxClick() { pickOutput(edtSveVlx, names_); }

void TfrmWtrPplUse::edtSveVlxDblClick() { suggestOutput(edtSveVlx, names_); }

bool TfrmWtrPplUse::readRequest(WaterUseRequest& r) {
  r.workingFolder = gis::Engine::instance().GetWorkingFolder();
  // The collection the edit names, the one read (its tables fill the rows).
  const InputCollection& c = WtrPpl().collection;
  const std::string shown = s(edtVLXOpn->text().trimmed());
  if (std::string p = collectionEditProblem(shown, c.read ? c.vlxPath : std::string()); !p.empty()) {
    ui::validation(p);
    return false;
  }
  r.collection = c.read && !shown.empty() ? c.vlxPath : std::string();
  r.items = checked();
  for (const std::string& t : criteria_->texts(4)) {
    if (t == criteria::kDwellings) r.basis = Basis::Dwellings;
    if (t == criteria::kPersons) r.basis = Basis::Persons;
    if (t == criteria::kCubicMetres) r.unit = WaterUnit::CubicMetres;
    if (t == criteria::kCubicKilometres) r.unit = WaterUnit::CubicKilometres;
    if (t == criteria::kLitres) r.unit = WaterUnit::Litres;
    if (t == criteria::kIndicesGiven) r.education = Education::Given;
    if (t == criteria::kIndicesComputed) r.education = Education::Computed;
    if (t == criteria::kIncomeTotal) r.income = IncomeForm::Total;
    if (t == criteria::kIncomePerCapita) r.income = IncomeForm::PerCapita;
  }
  for (int i = 0; i < rows_->shownCount(); ++i) {
    Role role;
    if (!roleOfCaption(s(rows_->lblVrb[std::size_t(i)]->text()), role)) continue;
    const RowSource source = rows_->source(i);
    if (source.table.empty() || source.field.empty()) {
      ui::validation(kFillBlanks);
      return false;
    }
    r.rows[role] = source;
  }
  if (r.collection.empty()) {
    ui::validation(kFillBlanks);
    return false;
  }
  if (r.items[ISEH]) {
    double* bounds[4] = {&r.incomeMin, &r.incomeMax, &r.lifeMin, &r.lifeMax};
    for (int k = 0; k < 4; ++k) {
      QComboBox* combo = criteria_->after(criteria::kIncomeMinLabel, k);
      const std::string text = combo ? s(combo->currentText().trimmed()) : std::string();
      // The bound is named by its caption, the label of its row.
      const auto& combos = criteria_->cmbClcMth;
      const auto at = std::size_t(std::find(combos.begin(), combos.end(), combo) - combos.begin());
      const std::string what =
          "El valor de \"" + (at < combos.size() ? s(criteria_->lblClcMth[at]->text()) : std::string()) + "\"";
      if (std::string p = typedNumberProblem(what, text); !p.empty()) {
        ui::validation(p);
        return false;
      }
      const auto bound = combo ? base::parseTyped(text) : std::nullopt;
      if (!bound) {
        ui::validation(kBoundsProblem);
        return false;
      }
      *bounds[k] = *bound;
    }
  }
  return true;
}

void TfrmWtrPplUse::bttOKClick() {
  ui::guard(this, [&] {
    ui::Command command(this, bttOK);  // a second click starts nothing until the run ends
    const std::string typed = s(edtSveVlx->text().trimmed());
    if (typed.empty()) return;
    WaterUseRequest r;
    if (!readRequest(r)) return;
    if (std::string p = outputNameProblem(typed); !p.empty()) return ui::validation(p);
    r.output = outputPath(typed, names_, r.workingFolder);
    if (std::string p = waterUseProblem(r); !p.empty()) return ui::validation(p);
    if (!confirmOutput(outputFiles(r.output))) return;
    r.display = true;
    command.run([&] { runWaterUse(r); });
  });
}

void TfrmWtrPplUse::bttClsClick() { close(); }

bool TfrmWtrPplUse::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    if (watched == edtSveVlx) ui::guard(this, [&] { edtSveVlxDblClick(); });
    else return QWidget::eventFilter(watched, event);
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TfrmWtrPplUse::closeEvent(QCloseEvent* event) {
  ui::bringBackCaller(caller_);
  QWidget::closeEvent(event);
}

}  // namespace waterpop
