#include "waterpop/WtrPplDmg.hpp"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>

#include "platform/base/numtext.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/click_label.hpp"
#include "platform/ui/command.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/ui.hpp"
#include "waterpop/WtrPplRst.hpp"
#include "waterpop/form_rows.hpp"

namespace waterpop {

using ui::q;
using ui::s;

namespace {

const char* const kImage = "Imagen de población distribuida";
const char* const kMethod = "Distribución de la población por";
const char* const kLocalities = "Población en localidades (.vlx)";
const char* const kTable = "     Tabla";
const char* const kField = "     Campo";
const char* const kTemperature = "Imagen de temperatura (C)";
const char* const kPrecipitation = "Imagen de precipitación (mm)";
const char* const kDryness = "Cálculo del grado de humedad por";
const char* const kCensuses = "Número de censos";
const char* const kCensusTime = "Tiempo entre censos (años)";
const char* const kFirstYear = "Año inicial de datos de población";
const char* const kRate = "Tasa de crecimiento demografico";
const char* const kProject = "      Proyectar población";
const char* const kProjections = "       Número de proyecciones";
const char* const kProjectionTime = "       Tiempo entre proyecciones (años)";
const char* const kProjectionType = "       Tipo de proyección";
const char* const kUnit = "Agua total disponible en";
const char* const kAutoAdjust = "Autoajustar";
const char* const kNoCollection = "Primero debe introdcir un archivo de liga vectorial (.vlx)";

constexpr int kRowStep = 26;
constexpr int kListLeft = 250;
constexpr int kFullWidth = 300;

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

QScrollArea* scrollBox(QGroupBox* g, int top, int contentHeight, QWidget*& content) {
  auto* s = new QScrollArea(g);
  s->setGeometry(6, top, g->width() - 12, g->height() - top - 6);
  s->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  s->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  content = new QWidget;
  content->resize(s->width() - 2 - s->verticalScrollBar()->sizeHint().width(), contentHeight);
  s->setWidget(content);
  s->setWidgetResizable(false);
  return s;
}

std::vector<std::string> items(std::initializer_list<const char*> list) { return {list.begin(), list.end()}; }

}  // namespace

TfrmWtrPplDmg::TfrmWtrPplDmg(QWidget* caller) : QWidget(nullptr), caller_(caller) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
  setWindowTitle(QString::fromUtf8("Rivendo - Características demográficas"));
  setFixedSize(640, 670);
  centreOnScreen(this);

  collection_ = new CollectionInput(this);
  grbVlx = collection_->grbVlx;
  edtVLXOpn = collection_->edtVLXOpn;
  btnBrwVlx = collection_->btnBrwVlx;

  auto* grbInx = group("Índices e indicadores", this, 8, 64, 624, 104);
  CLBInxInc = new QListWidget(grbInx);
  CLBInxInc->setGeometry(10, 22, 604, 76);
  for (const char* caption : kDemographicCaptions) {
    auto* item = new QListWidgetItem(QString::fromUtf8(caption), CLBInxInc);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }

  QWidget* content = nullptr;
  grbClc = group("Criterios previos de los datos", this, 8, 172, 624, 220);
  scbClc = scrollBox(grbClc, 24, kRows * kRowStep + 8, content);
  // On the group's caption line, so that the rows keep their room.
  btnRfrPrm = button("Definir parámetros de referencia", grbClc, 354, 0, 260, 22);
  btnRfrPrm->setStyleSheet("QPushButton { color: maroon; font-weight: bold; }");
  btnRfrPrm->hide();
  for (int i = 0; i < kRows; ++i) {
    const QString n = QString("%1").arg(i + 1, 2, 10, QChar('0'));
    const int y = 4 + i * kRowStep;
    auto* l = new QLabel("None", content);
    l->setObjectName("lblClcMth" + n);
    l->setGeometry(6, y + 3, 240, 18);
    auto* c = new QComboBox(content);
    c->setObjectName("cmbClcMth" + n);
    c->setGeometry(kListLeft, y, kFullWidth, 22);
    auto* s = new QSpinBox(content);
    s->setObjectName("speCns" + n);
    s->setGeometry(kListLeft, y, 80, 22);
    auto* b = new QCheckBox(QString::fromUtf8("Proyectar población"), content);
    b->setObjectName("chbMth" + n);
    b->setStyleSheet("QCheckBox { color: navy; }");
    b->setGeometry(kListLeft, y, 200, 22);
    auto* p = button("...", content, kListLeft + 266, y - 1, 32, 24);
    p->setObjectName("btnOpn" + n);
    auto* cl = new QLabel("Coef.", content);
    cl->setGeometry(kListLeft + 190, y + 3, 40, 18);
    auto* ce = new QLineEdit(content);
    ce->setObjectName("edtCrrCfc" + n);
    ce->setGeometry(kListLeft + 232, y, 66, 22);
    for (QWidget* w : {static_cast<QWidget*>(l), static_cast<QWidget*>(c), static_cast<QWidget*>(s),
                       static_cast<QWidget*>(b), static_cast<QWidget*>(p), static_cast<QWidget*>(cl),
                       static_cast<QWidget*>(ce)})
      w->hide();
    lblClcMth[std::size_t(i)] = l;
    cmbClcMth[std::size_t(i)] = c;
    speCns[std::size_t(i)] = s;
    chbMth[std::size_t(i)] = b;
    btnOpn[std::size_t(i)] = p;
    lblCrrCfc[std::size_t(i)] = cl;
    edtCrrCfc[std::size_t(i)] = ce;
  }
  lblCrtPplDst = new ui::ClickLabel("Crear", content);
  lblCrtPplDst->setStyleSheet("QLabel { color: blue; text-decoration: underline; }");
  lblCrtPplDst->setCursor(Qt::PointingHandCursor);
  // Left of the first row's list, as wide as its longer word ("Existe").
  {
    const int w = lblCrtPplDst->fontMetrics().horizontalAdvance("Existe") + 4;
    lblCrtPplDst->setGeometry(kListLeft - 4 - w, 7, w, 18);
    lblCrtPplDst->raise();
  }
  lblCrtPplDst->hide();

  grbVrb = group("Selección de variables", this, 8, 396, 624, 176);
  lblYrsSlc01 = new QLabel("Censo", grbVrb);
  lblYrsSlc01->setGeometry(10, 20, 44, 20);
  spePplYrs = new QSpinBox(grbVrb);
  spePplYrs->setGeometry(56, 18, 80, 22);
  spePplYrs->setEnabled(false);
  lblYrsSlc02 = new QLabel("0", grbVrb);
  lblYrsSlc02->setGeometry(144, 20, 40, 20);
  lblYrsSlc02->setStyleSheet("QLabel { color: blue; font-weight: bold; }");
  for (QWidget* w : {static_cast<QWidget*>(lblYrsSlc01), static_cast<QWidget*>(spePplYrs),
                     static_cast<QWidget*>(lblYrsSlc02)})
    w->hide();
  scrollBox(grbVrb, 44, 26 + 13 * 27 + 6, content);
  rows_ = new VariableRows(content, 13);
  collection_->setRows(rows_);

  auto* grbRsl = group("Resultados", this, 8, 576, 624, 54);
  auto* lblSve = new QLabel("Colección vectorial (.vlx + .mdb)", grbRsl);
  lblSve->setGeometry(10, 24, 200, 18);
  edtSveVlx = new QLineEdit(grbRsl);
  edtSveVlx->setGeometry(214, 22, 362, 22);
  bttSveVlx = button("...", grbRsl, 582, 21, 32, 24);

  bttOK = button("Aceptar", this, 380, 636, 80);
  bttCls = button("Cerrar", this, 466, 636, 80);
  bttHlp = button("Ayuda", this, 552, 636, 80);  // no help for this form
  StringGrid1 = new QTableWidget(0, 4, this);
  StringGrid1->setGeometry(width() + 10, 10, 300, 200);
  Button1 = button("verificar matriz", this, width() + 10, 220, 120);

  auto guarded = [this](void (TfrmWtrPplDmg::*slot)()) {
    return [this, slot] { ui::guard(this, [&] { (this->*slot)(); }); };
  };
  connect(CLBInxInc, &QListWidget::itemChanged, this, guarded(&TfrmWtrPplDmg::CLBInxIncClickCheck));
  for (int i = 0; i < kRows; ++i) {
    const std::size_t k = std::size_t(i);
    connect(cmbClcMth[k], &QComboBox::currentTextChanged, this, guarded(&TfrmWtrPplDmg::cmbClcMthChange));
    connect(speCns[k], &QSpinBox::valueChanged, this, [this, k] {
      if (laying_) return;
      const std::string caption = s(lblClcMth[k]->text());
      if (caption == kCensuses || caption == kCensusTime) ui::guard(this, [&] { NmrCns(); });
    });
    connect(chbMth[k], &QCheckBox::clicked, this, guarded(&TfrmWtrPplDmg::chbMth01Click));
    connect(btnOpn[k], &QPushButton::clicked, this, [this, i] { ui::guard(this, [&] { pickerClick(i); }); });
    cmbClcMth[k]->installEventFilter(this);
  }
  connect(lblCrtPplDst, &ui::ClickLabel::clicked, this, guarded(&TfrmWtrPplDmg::lblCrtPplDstClick));
  connect(btnRfrPrm, &QPushButton::clicked, this, guarded(&TfrmWtrPplDmg::btnRfrPrmClick));
  connect(spePplYrs, &QSpinBox::valueChanged, this, guarded(&TfrmWtrPplDmg::spePplYrsChange));
  connect(rows_->cbbTblSlt[0], &QComboBox::currentTextChanged, this, [this] { storeCensus(); });
  connect(rows_->cbbFldSlc[0], &QComboBox::currentTextChanged, this, [this] { storeCensus(); });
  connect(bttSveVlx, &QPushButton::clicked, this, guarded(&TfrmWtrPplDmg::bttSveVlxClick));
  connect(bttOK, &QPushButton::clicked, this, &TfrmWtrPplDmg::bttOKClick);
  connect(bttCls, &QPushButton::clicked, this, &TfrmWtrPplDmg::bttClsClick);
  connect(Button1, &QPushButton::clicked, this, guarded(&TfrmWtrPplDmg::Button1Click));
  edtSveVlx->installEventFilter(this);
  const InputCollection& c = WtrPpl().collection;
  if (c.read) rows_->setInputDatabase(c.databasePath);
}

TfrmWtrPplDmg::~TfrmWtrPplDmg() = default;

DemographicItems TfrmWtrPplDmg::checked() const {
  DemographicItems c{};
  for (int i = 0; i < 5; ++i) c[std::size_t(i)] = CLBInxInc->item(i)->checkState() == Qt::Checked;
  return c;
}

int TfrmWtrPplDmg::shownRows() const {
  int n = 0;
  for (QLabel* l : lblClcMth) n += l->isVisibleTo(this) ? 1 : 0;
  return n;
}

int TfrmWtrPplDmg::rowOf(const std::string& caption) const {
  for (int i = 0; i < kRows; ++i)
    if (lblClcMth[std::size_t(i)]->isVisibleTo(this) && s(lblClcMth[std::size_t(i)]->text()) == caption) return i;
  return -1;
}

bool TfrmWtrPplDmg::censusMode() const { return spePplYrs->isEnabled() && !cnsLst_.empty(); }

// Shows a criteria row of the given kind with its caption and items, the first chosen.
void TfrmWtrPplDmg::place(int row, const std::string& caption, Kind kind, const std::vector<std::string>& list) {
  const std::size_t i = std::size_t(row);
  QComboBox* c = cmbClcMth[i];
  const QSignalBlocker quiet(c);
  lblClcMth[i]->setText(q(caption));
  lblClcMth[i]->setStyleSheet(caption.rfind("       ", 0) == 0 ? "QLabel { color: navy; }" : "");
  lblClcMth[i]->show();
  c->clear();
  for (const std::string& s : list) c->addItem(q(s));
  c->setCurrentIndex(c->count() ? 0 : -1);
  c->setEditable(kind == Kind::File || kind == Kind::Year);
  if (kind == Kind::File || kind == Kind::Year) c->setCurrentText("");
  c->resize(kind == Kind::File ? kFullWidth - 40 : kind == Kind::Year ? 60 : kFullWidth, c->height());
  if (kind == Kind::Year) {
    c->lineEdit()->setMaxLength(4);
    // Leaving the first-year row sizes the census list, wherever the row stands.
    connect(c->lineEdit(), &QLineEdit::editingFinished, this, [this] { ui::guard(this, [&] { NmrCns(); }); });
  }
  c->setVisible(kind != Kind::Spin && kind != Kind::Check);
  btnOpn[i]->setVisible(kind == Kind::File);
  if (kind == Kind::Spin) {
    const QSignalBlocker q(speCns[i]);
    speCns[i]->show();
  }
  chbMth[i]->setVisible(kind == Kind::Check);
}

void TfrmWtrPplDmg::CLBInxIncClickCheck() {
  const DemographicItems c = checked();
  laying_ = true;
  // Everything back to its start; census mode ends.
  btnRfrPrm->hide();
  lblCrtPplDst->hide();
  spePplYrs->setEnabled(false);
  cnsLst_.clear();
  localities_.clear();
  for (int i = 0; i < kRows; ++i) {
    const std::size_t k = std::size_t(i);
    const QSignalBlocker quiet(cmbClcMth[k]);
    lblClcMth[k]->setText("None");
    cmbClcMth[k]->clear();
    cmbClcMth[k]->setEditable(false);
    cmbClcMth[k]->resize(kFullWidth, cmbClcMth[k]->height());
    const QSignalBlocker q1(speCns[k]), q2(chbMth[k]);
    chbMth[k]->setChecked(false);
    edtCrrCfc[k]->clear();
    for (QWidget* w : {static_cast<QWidget*>(lblClcMth[k]), static_cast<QWidget*>(cmbClcMth[k]),
                       static_cast<QWidget*>(speCns[k]), static_cast<QWidget*>(chbMth[k]),
                       static_cast<QWidget*>(btnOpn[k]), static_cast<QWidget*>(edtCrrCfc[k]),
                       static_cast<QWidget*>(lblCrrCfc[k])}) {
      w->hide();
      w->setEnabled(true);
    }
  }
  int next = 0;
  // The population image, the localities and the climate images.
  if (c[IDP] || c[IPZA]) {
    const int from = c[IPZA] && !c[IDP] ? 1 : 2, to = c[IPZA] ? 8 : 5;
    for (int label = from; label <= to; ++label) {
      const int row = next++;
      switch (label) {
        case 1:
          place(row, kImage, Kind::File);
          break;
        case 2:
          place(row, kMethod, Kind::Choice, items({"Densidad uniforme", "Distancia ponderada", "Modelo de gravedad"}));
          if (row != 0) {
            lblClcMth[std::size_t(row)]->setEnabled(false);
            cmbClcMth[std::size_t(row)]->setEnabled(false);
          }
          break;
        case 3:
          place(row, kLocalities, Kind::File);
          lblClcMth[std::size_t(row)]->setEnabled(false);
          cmbClcMth[std::size_t(row)]->setEnabled(false);
          btnOpn[std::size_t(row)]->setEnabled(false);
          break;
        case 4:
        case 5:
          place(row, label == 4 ? kTable : kField, Kind::List);
          lblClcMth[std::size_t(row)]->setEnabled(false);
          cmbClcMth[std::size_t(row)]->setEnabled(false);
          break;
        case 6:
          place(row, kTemperature, Kind::File);
          break;
        case 7:
          place(row, kPrecipitation, Kind::File);
          break;
        default:
          place(row, kDryness, Kind::Choice, items({"De Martonne", "Lang"}));
      }
    }
    if (c[IPZA] && !c[IDP]) lblCrtPplDst->show();
    if (c[IDP] && !c[IPZA]) btnRfrPrm->show();
  }
  if (c[ICDEA] && !c[IPZA]) place(next++, kTemperature, Kind::File);
  if (c[ICP]) {
    place(next, kCensuses, Kind::Spin);
    speCns[std::size_t(next)]->setRange(2, 200);
    speCns[std::size_t(next)]->setValue(2);
    ++next;
    place(next, kCensusTime, Kind::Spin);
    speCns[std::size_t(next)]->setRange(1, 200);
    speCns[std::size_t(next)]->setValue(1);
    ++next;
    place(next++, kFirstYear, Kind::Year);
    place(next++, kRate, Kind::Choice, items({"Geométrica", "Exponencial"}));
    place(next++, kProject, Kind::Check);
  } else if (c[IEH]) {
    place(next++, kUnit, Kind::Choice, items({"Metros cúbicos (m3)", "Kilómetros cúbicos (Km3)", "Litros (L)"}));
  }
  laying_ = false;
  if (c[ICP]) chbMth01Click();
  cmbClcMthChange();
  rows_->showHeaders(c[0] || c[1] || c[2] || c[3] || c[4]);
  // A new layout starts at its first row.
  scbClc->verticalScrollBar()->setValue(0);
}

// The projection rows under a checked box, and the water unit row after the growth block.
void TfrmWtrPplDmg::chbMth01Click() {
  const DemographicItems c = checked();
  const int P = rowOf(kProject);
  if (!c[ICP] || P < 0) return;
  laying_ = true;
  for (int i = P + 1; i < kRows; ++i) {
    const std::size_t k = std::size_t(i);
    for (QWidget* w : {static_cast<QWidget*>(lblClcMth[k]), static_cast<QWidget*>(cmbClcMth[k]),
                       static_cast<QWidget*>(speCns[k]), static_cast<QWidget*>(btnOpn[k])})
      w->hide();
    lblClcMth[k]->setText("None");
  }
  int next = P + 1;
  if (chbMth[std::size_t(P)]->isChecked()) {
    for (const char* caption : {kProjections, kProjectionTime}) {
      place(next, caption, Kind::Spin);
      speCns[std::size_t(next)]->setRange(1, 200);
      speCns[std::size_t(next)]->setValue(1);
      speCns[std::size_t(next)]->setStyleSheet("QSpinBox { background: white; }");
      ++next;
    }
    std::vector<std::string> types = items({"Aritmética", "Geométrica"});
    const int n = rowOf(kCensuses);
    if (n >= 0 && speCns[std::size_t(n)]->value() >= 3) {
      types.emplace_back("Logística");
      types.emplace_back("Mínimos cuadrados");
    }
    place(next++, kProjectionType, Kind::Choice, types);
  }
  if (c[IEH]) place(next, kUnit, Kind::Choice, items({"Metros cúbicos (m3)", "Kilómetros cúbicos (Km3)", "Litros (L)"}));
  laying_ = false;
}

void TfrmWtrPplDmg::cmbClcMthChange() {
  if (laying_) return;
  const DemographicItems c = checked();
  // The fields of the localities table.
  const int table = rowOf(kTable), field = rowOf(kField);
  if (!localities_.empty() && table >= 0 && field >= 0) {
    InputCollection loc;
    QComboBox* fields = cmbClcMth[std::size_t(field)];
    const std::string chosen = s(cmbClcMth[std::size_t(table)]->currentText());
    if (ReadInputCollection(localities_, loc) && !chosen.empty()) {
      const QSignalBlocker quiet(fields);
      const std::string before = s(fields->currentText());
      fields->clear();
      db::Database d = openSourceDatabase(loc.databasePath);
      for (const db::ColumnInfo& col : d.columns(requireTable(d, chosen))) fields->addItem(q(col.name));
      const int at = fields->findText(q(before));
      fields->setCurrentIndex(at >= 0 ? at : (fields->count() ? 0 : -1));
    }
  }
  // The localities rows follow the distribution method.
  const int method = rowOf(kMethod);
  if (method >= 0) {
    const bool byLocalities = cmbClcMth[std::size_t(method)]->currentIndex() > 0 &&
                              cmbClcMth[std::size_t(method)]->isEnabled();
    const int loc = rowOf(kLocalities);
    for (int r : {loc, table, field}) {
      if (r < 0) continue;
      lblClcMth[std::size_t(r)]->setEnabled(byLocalities);
      cmbClcMth[std::size_t(r)]->setEnabled(byLocalities);
    }
    if (loc >= 0) btnOpn[std::size_t(loc)]->setEnabled(byLocalities);
  }
  // The variable rows.
  std::vector<std::string> captions;
  for (DemographicRole role : demographicRoles(c)) captions.emplace_back(demographicRoleCaption(role));
  rows_->layout(captions);
  for (QWidget* w : {static_cast<QWidget*>(lblYrsSlc01), static_cast<QWidget*>(spePplYrs),
                     static_cast<QWidget*>(lblYrsSlc02)})
    w->setVisible(c[ICP]);
  cmbClcMth12Change();
}

// The coefficient edit beside the first auto-adjusted rate list.
void TfrmWtrPplDmg::cmbClcMth12Change() {
  bool found = false;
  for (int i = 0; i < kRows; ++i) {
    const std::size_t k = std::size_t(i);
    const bool here = !found && cmbClcMth[k]->isVisibleTo(this) && s(cmbClcMth[k]->currentText()) == kAutoAdjust;
    if (here) {
      found = true;
      cmbClcMth[k]->resize(160, cmbClcMth[k]->height());
      if (!edtCrrCfc[k]->isVisibleTo(this)) edtCrrCfc[k]->setText("1.00");
      edtCrrCfc[k]->show();
      lblCrrCfc[k]->show();
    } else {
      if (edtCrrCfc[k]->isVisibleTo(this)) {
        edtCrrCfc[k]->clear();
        if (s(lblClcMth[k]->text()) == kRate) cmbClcMth[k]->resize(kFullWidth, cmbClcMth[k]->height());
      }
      edtCrrCfc[k]->hide();
      lblCrrCfc[k]->hide();
    }
  }
}

// The census list follows the number of censuses, the years between them and the first year:
// any change empties every census and shows the first.
void TfrmWtrPplDmg::NmrCns() {
  lblYrsSlc02->setText("0");
  const int n = rowOf(kCensuses), t = rowOf(kCensusTime), y = rowOf(kFirstYear), rate = rowOf(kRate);
  if (n < 0 || t < 0 || y < 0) return;
  const int count = speCns[std::size_t(n)]->value();
  tmeCns_ = speCns[std::size_t(t)]->value();
  if (rate >= 0) {
    QComboBox* r = cmbClcMth[std::size_t(rate)];
    const QSignalBlocker quiet(r);
    if (count > 2 && r->count() == 2) {
      r->addItem(kAutoAdjust);
      r->setCurrentIndex(2);
    } else if (count <= 2 && r->count() != 2) {
      r->clear();
      r->addItem(QString::fromUtf8("Geométrica"));
      r->addItem("Exponencial");
      r->setCurrentIndex(0);
    }
  }
  const int type = rowOf(kProjectionType);
  if (type >= 0) {
    QComboBox* p = cmbClcMth[std::size_t(type)];
    const bool four = count >= 3;
    if ((p->count() == 4) != four) {
      const QSignalBlocker quiet(p);
      p->clear();
      for (const char* s : {"Aritmética", "Geométrica", "Logística", "Mínimos cuadrados"})
        if (four || p->count() < 2) p->addItem(QString::fromUtf8(s));
      p->setCurrentIndex(0);
    }
  }
  cmbClcMth12Change();
  const std::string first = s(cmbClcMth[std::size_t(y)]->currentText().trimmed());
  if (first.empty()) return;
  const auto year = base::parseWhole(first);
  if (!year) throw std::runtime_error("El año inicial \"" + first + "\" debe ser un número entero.");
  cnsLst_.assign(std::size_t(count), TRgsCns{});
  const QSignalBlocker quiet(spePplYrs);
  spePplYrs->setEnabled(false);
  spePplYrs->setRange(int(*year), int(*year) + tmeCns_ * (count - 1));
  spePplYrs->setSingleStep(tmeCns_);
  spePplYrs->setValue(int(*year));
  spePplYrs->setEnabled(true);
  spePplYrsChange();
}

// The census shown: its table and field in the first variable row; a census is reached only once
// the one before it has both.
void TfrmWtrPplDmg::spePplYrsChange() {
  if (!spePplYrs->isEnabled() || cnsLst_.empty()) return;
  const int step = std::max(1, spePplYrs->singleStep());
  int idx = (spePplYrs->value() - spePplYrs->minimum()) / step;
  if (idx != 0 && (spePplYrs->value() - spePplYrs->minimum()) % step != 0) {
    // Off the census years: back to the census below.
    const QSignalBlocker quiet(spePplYrs);
    spePplYrs->setValue(spePplYrs->minimum() + idx * step);
  }
  idx = std::min(idx, int(cnsLst_.size()) - 1);
  if (idx > 0 && (cnsLst_[std::size_t(idx - 1)].Tbl.empty() || cnsLst_[std::size_t(idx - 1)].Fld.empty())) {
    const QSignalBlocker quiet(spePplYrs);
    int back = idx - 1;
    while (back > 0 && (cnsLst_[std::size_t(back - 1)].Tbl.empty() || cnsLst_[std::size_t(back - 1)].Fld.empty())) --back;
    spePplYrs->setValue(spePplYrs->minimum() + back * step);
    idx = back;
  }
  TRgsCns& census = cnsLst_[std::size_t(idx)];
  census.Yrs = std::to_string(spePplYrs->value());
  lblYrsSlc02->setText(QString::number(idx + 1));
  // The row shows the census's own choice, or none yet.
  const TRgsCns kept = census;
  // The census's own database, or the input's.
  rows_->setExternal(0, kept.Cnn);
  QComboBox* tables = rows_->cbbTblSlt[0];
  QComboBox* fields = rows_->cbbFldSlc[0];
  if (!kept.Tbl.empty()) {
    tables->setCurrentText(q(kept.Tbl));
    rows_->tableChange(0);
    fields->setCurrentText(q(kept.Fld));
  } else {
    const QSignalBlocker q1(tables), q2(fields);
    tables->setCurrentIndex(-1);
    fields->setCurrentIndex(-1);
  }
  census = kept;
}

void TfrmWtrPplDmg::storeCensus() {
  if (!censusMode() || laying_) return;
  const int step = std::max(1, spePplYrs->singleStep());
  const std::size_t idx = std::size_t((spePplYrs->value() - spePplYrs->minimum()) / step);
  if (idx >= cnsLst_.size()) return;
  TRgsCns& census = cnsLst_[idx];
  census.Tbl = s(rows_->cbbTblSlt[0]->currentText());
  census.Fld = s(rows_->cbbFldSlc[0]->currentText());
  census.Cnn = rows_->external(0);
}

void TfrmWtrPplDmg::lblCrtPplDstClick() {
  const int image = rowOf(kImage), method = rowOf(kMethod);
  if (image < 0 || method < 0) return;
  const bool create = lblCrtPplDst->text() == "Crear";
  lblCrtPplDst->setText(create ? "Existe" : "Crear");
  for (QWidget* w : {static_cast<QWidget*>(lblClcMth[std::size_t(image)]),
                     static_cast<QWidget*>(cmbClcMth[std::size_t(image)]),
                     static_cast<QWidget*>(btnOpn[std::size_t(image)])})
    w->setEnabled(!create);
  lblClcMth[std::size_t(method)]->setEnabled(create);
  cmbClcMth[std::size_t(method)]->setEnabled(create);
  cmbClcMthChange();
}

void TfrmWtrPplDmg::btnRfrPrmClick() {
  if (edtVLXOpn->text().isEmpty()) return ui::message(kNoCollection);
  setEnabled(false);
  rst_ = new TfrmRst(this);
  rst_->show();
}

void TfrmWtrPplDmg::pickerClick(int row) {
  const std::size_t i = std::size_t(row);
  const std::string caption = s(lblClcMth[i]->text());
  gis::Engine& e = gis::Engine::instance();
  if (caption == kLocalities) {
    cmbClcMth[i]->setCurrentText(q(e.PickFile(41, "*.vlx", 3, 0, 0)));
    readLocalities(row);
    if (rowOf(kImage) < 0 && !WtrPpl().localitiesVector.empty()) e.AddLayer(WtrPpl().localitiesVector, "UniRed", 1, 1, 255);
    return;
  }
  const std::string picked = e.PickFile(1, "*.rst", 3, 0, 0);
  cmbClcMth[i]->setCurrentText(q(picked));
  if (row == 0 && !picked.empty()) e.DisplayFile(picked, "Quant", 0, 1, 0, 0, 0, -1, picked);
}

// The localities collection: its tables in the next row, its first table's fields after it.
void TfrmWtrPplDmg::readLocalities(int row) {
  const std::string name = s(cmbClcMth[std::size_t(row)]->currentText().trimmed());
  InputCollection loc;
  if (!ReadInputCollection(name, loc)) return;
  WtrPpl().localitiesVector = collectionVector(loc);
  WtrPpl().localitiesTable = loc.table;
  localities_ = loc.vlxPath;
  if (row + 1 < kRows) {
    QComboBox* tables = cmbClcMth[std::size_t(row + 1)];
    const QSignalBlocker quiet(tables);
    tables->clear();
    db::Database d = openSourceDatabase(loc.databasePath);
    for (const std::string& t : d.tables()) tables->addItem(q(t));
    tables->setCurrentIndex(tables->count() ? 0 : -1);
  }
  cmbClcMthChange();
}

void TfrmWtrPplDmg::btnBrwVlxClick() { collection_->browse(); }

void TfrmWtrPplDmg::edtVLXOpnKeyDown() { collection_->read(); }

void TfrmWtrPplDmg::bttSveVlxClick() { pickOutput(edtSveVlx, names_); }

void TfrmWtrPplDmg::edtSveVlxDblClick() { suggestOutput(edtSveVlx, names_); }

bool TfrmWtrPplDmg::readRequest(DemographyRequest& r) {
  // The collection the edit names, the one read (its tables fill the rows).
  const InputCollection& c = WtrPpl().collection;
  const std::string shown = s(edtVLXOpn->text().trimmed());
  if (std::string p = collectionEditProblem(shown, c.read ? c.vlxPath : std::string()); !p.empty()) {
    ui::validation(p);
    return false;
  }
  r.collection = c.read && !shown.empty() ? c.vlxPath : std::string();
  if (r.collection.empty()) {
    ui::validation(kFillBlanks);
    return false;
  }
  r.items = checked();
  auto text = [&](const char* caption) {
    const int row = rowOf(caption);
    return row < 0 ? std::string() : s(cmbClcMth[std::size_t(row)]->currentText().trimmed());
  };
  auto index = [&](const char* caption) {
    const int row = rowOf(caption);
    return row < 0 ? 0 : cmbClcMth[std::size_t(row)]->currentIndex();
  };
  for (int i = 0; i < rows_->shownCount(); ++i) {
    const std::string caption = s(rows_->lblVrb[std::size_t(i)]->text());
    for (DemographicRole role : {DemographicRole::Population, DemographicRole::PopularClass,
                                 DemographicRole::MiddleClass, DemographicRole::ResidentialClass,
                                 DemographicRole::AvailableWater})
      if (caption == demographicRoleCaption(role) && !(i == 0 && r.items[ICP])) r.rows[role] = rows_->source(i);
  }
  // The population image: picked, or made ("Crear" used: the image row is disabled).
  const int image = rowOf(kImage);
  r.populationRaster = text(kImage);
  r.createPopulation = image >= 0 && !cmbClcMth[std::size_t(image)]->isEnabled();
  r.distribution = Distribution(std::max(0, index(kMethod)));
  r.localities = localities_;
  // The localities the row names, the collection read with its picker (its tables fill the next rows).
  if (const int loc = rowOf(kLocalities); loc >= 0 && cmbClcMth[std::size_t(loc)]->isEnabled()) {
    const std::string shown = s(cmbClcMth[std::size_t(loc)]->currentText().trimmed());
    if (std::string p = collectionEditProblem(shown, localities_, false); !p.empty()) {
      ui::validation(p);
      return false;
    }
    if (shown.empty()) r.localities.clear();
  }
  r.localitiesTable = text(kTable);
  r.localitiesField = text(kField);
  r.temperature = text(kTemperature);
  r.precipitation = text(kPrecipitation);
  r.dryness = index(kDryness) == 1 ? Dryness::Lang : Dryness::DeMartonne;
  if (rst_ && rst_->accepted()) {
    r.frameAccepted = true;
    r.frame = rst_->frame();
  }
  if (r.items[ICP]) {
    const std::string first = text(kFirstYear);
    const auto year = base::parseWhole(first);
    if (!year) {
      ui::validation("El año inicial de datos de población \"" + first + "\" debe ser un número entero.");
      return false;
    }
    r.firstYear = int(*year);
    r.yearsBetween = tmeCns_;
    for (const TRgsCns& census : cnsLst_) r.censuses.push_back({census.Tbl, census.Fld, census.Cnn});
    r.rate = RateMethod(std::max(0, index(kRate)));
    r.coefficient = 0;
    for (QLineEdit* e : edtCrrCfc) {
      const std::string typed = s(e->text().trimmed());
      if (typed.empty()) continue;
      if (std::string p = typedNumberProblem("El coeficiente de correlación", typed); !p.empty()) {
        ui::validation(p);
        return false;
      }
      const auto v = base::parseTyped(typed);
      if (!v) {
        ui::validation("El coeficiente \"" + typed + "\" no es un número.");
        return false;
      }
      r.coefficient = *v;
    }
    const int P = rowOf(kProject);
    r.project = P >= 0 && chbMth[std::size_t(P)]->isChecked();
    if (r.project) {
      r.projections = speCns[std::size_t(rowOf(kProjections))]->value();
      r.yearsBetweenProjections = speCns[std::size_t(rowOf(kProjectionTime))]->value();
      r.projection = Projection(std::max(0, index(kProjectionType)));
    }
  }
  // The last unit named in the criteria wins.
  for (QComboBox* combo : cmbClcMth) {
    if (!combo->isVisibleTo(this)) continue;
    const std::string t = s(combo->currentText());
    if (t == criteria::kCubicMetres) r.unit = WaterUnit::CubicMetres;
    if (t == criteria::kCubicKilometres) r.unit = WaterUnit::CubicKilometres;
    if (t == criteria::kLitres) r.unit = WaterUnit::Litres;
  }
  return true;
}

void TfrmWtrPplDmg::bttOKClick() {
  ui::guard(this, [&] {
    ui::Command command(this, bttOK);
    const std::string typed = s(edtSveVlx->text().trimmed());
    if (typed.empty()) return;
    DemographyRequest r;
    if (!readRequest(r)) return;
    if (std::string p = outputNameProblem(typed); !p.empty()) return ui::validation(p);
    r.output = outputPath(typed, names_, gis::Engine::instance().GetWorkingFolder());
    if (std::string p = demographyProblem(r); !p.empty()) return ui::validation(p);
    if (!confirmOutput(outputFiles(r.output))) return;
    r.display = true;
    DemographyResult result;
    command.run([&] { result = runDemography(r); });
    if (std::string m = demographyClosingMessage(result); !m.empty()) ui::message(m);
  });
}

void TfrmWtrPplDmg::bttClsClick() { close(); }

void TfrmWtrPplDmg::Button1Click() {
  StringGrid1->setRowCount(int(cnsLst_.size()));
  for (std::size_t i = 0; i < cnsLst_.size(); ++i) {
    const TRgsCns& c = cnsLst_[i];
    const std::string cells[4] = {c.Yrs, c.Tbl, c.Fld, c.Cnn};
    for (int k = 0; k < 4; ++k) StringGrid1->setItem(int(i), k, new QTableWidgetItem(q(cells[k])));
  }
}

bool TfrmWtrPplDmg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonDblClick) {
    if (watched == edtSveVlx) ui::guard(this, [&] { edtSveVlxDblClick(); });
    else {
      // A double click on a file row runs its picker.
      for (int i = 0; i < kRows; ++i)
        if (watched == cmbClcMth[std::size_t(i)] && btnOpn[std::size_t(i)]->isVisible() &&
            btnOpn[std::size_t(i)]->isEnabled()) {
          ui::guard(this, [&] { pickerClick(i); });
          return true;
        }
      return QWidget::eventFilter(watched, event);
    }
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TfrmWtrPplDmg::closeEvent(QCloseEvent* event) {
  ui::bringBackCaller(caller_);
  QWidget::closeEvent(event);
}

}  // namespace waterpop
