#include "health/Hlt.hpp"
#include "health/HltPrp.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "health/HltMsrBrd.hpp"
#include "health/HltMsrRte.hpp"
#include "health/scratch.hpp"
#include "platform/ui/click_label.hpp"
#include "platform/gis/engine.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/ui.hpp"

namespace health {

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

struct Preset {
  const char* caption;
  const char* numerator;
  const char* divisor;
  bool factor;
  bool healthyShare;
  bool standardisation;
};

void centre(QWidget* w) {
  if (QScreen* s = QApplication::primaryScreen()) {
    const QRect r = s->availableGeometry();
    w->move(r.center() - QPoint(w->width() / 2, w->height() / 2));
  }
}

}  // namespace

// ---------------------------------------------------------------- structure form

TfrmHltStr::TfrmHltStr(QWidget* mainForm) : main_(mainForm) {
  setWindowTitle("Estructura");
  auto* v = new QVBoxLayout(this);
  v->setSizeConstraint(QLayout::SetFixedSize);
  grbStr = new QGroupBox("Bases de datos");
  auto* g = new QGridLayout(grbStr);
  g->addWidget(new QLabel("Estructura "), 0, 0);
  g->addWidget(new QLabel("Variable"), 0, 1);
  edtRcr = new QLineEdit("Espacio");
  edtRcr->setReadOnly(true);
  auto combo = [](const QStringList& items, const QString& text) {
    auto* c = new QComboBox();
    c->setEditable(true);
    c->addItems(items);
    c->setCurrentText(text);
    return c;
  };
  cmbFld = combo({"Edad", "Causa", "Tiempo", "Sexo", "Otro"}, "Edad");
  cmbTbl = combo({"Causa", "Tiempo", u("Sexo"), "Otro"}, "Causa");
  cmbGrp = combo({"Tiempo", "Sexo", "Otro"}, "Tiempo");
  const char* labels[] = {"Por renglón :", "Por campo :", "Por tabla :", "Por colección :"};
  QWidget* edits[] = {edtRcr, cmbFld, cmbTbl, cmbGrp};
  for (int i = 0; i < 4; ++i) {
    g->addWidget(new QLabel(u(labels[i])), i + 1, 0);
    g->addWidget(edits[i], i + 1, 1);
  }
  v->addWidget(grbStr);
  auto* b = new QHBoxLayout();
  btnYes = new QPushButton("Aceptar");
  btnHlp = new QPushButton("?");
  b->addStretch();
  b->addWidget(btnYes);
  b->addWidget(btnHlp);
  v->addLayout(b);
  connect(btnYes, &QPushButton::clicked, this, &TfrmHltStr::btnYesClick);
  adjustSize();
  centre(this);
}

void TfrmHltStr::btnYesClick() {
  hide();
  ui::bringBackCaller(main_);
}

void TfrmHltStr::closeEvent(QCloseEvent* event) {
  event->ignore();
  btnYesClick();
}

// ---------------------------------------------------------------- transmission models

TfrmHltTrn::TfrmHltTrn(QWidget* mainForm) : main_(mainForm) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(u("Modelos de transmisión de infecciones"));
  setStyleSheet("background: white;");
  img = new QLabel(this);
  img->setPixmap(drawTransmissionModel());
  img->setGeometry(0, 0, 699, 268);
  struct Caption {
    const char* text;
    int x, y;
  };
  const Caption captions[] = {{"Natalidad", 20, 40},        {"Mortalidad", 20, 200},       {"Susceptibles", 120, 118},
                              {"Infectados", 315, 118},     {"Inmunes", 520, 118},         {"Inmigración", 170, 20},
                              {"Emigración", 170, 225},   {"Entradas", 590, 20},         {"Salidas", 590, 225},
                              {"Pérdida de la inmunidad", 280, 235},
                              {"Adquisición de la inmunidad", 395, 80},
                              {"Transmisión de la enfermedad", 175, 80}};
  for (const Caption& c : captions) {
    auto* l = new QLabel(u(c.text), this);
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->setStyleSheet("background: transparent;");
    l->setCursor(Qt::PointingHandCursor);
    l->move(c.x, c.y);
  }
  setFixedSize(699, 268);
  centre(this);
}

void TfrmHltTrn::showEvent(QShowEvent* event) {
  ui::hideCaller(main_);
  QWidget::showEvent(event);
}

void TfrmHltTrn::closeEvent(QCloseEvent* event) {
  ui::bringBackCaller(main_);
  QWidget::closeEvent(event);
}

// ---------------------------------------------------------------- population form

TfrmHltPpl::TfrmHltPpl(QWidget* mainForm) : main_(mainForm) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(u("Población : interpolación / extrapolación"));
  auto* v = new QVBoxLayout(this);
  v->setSizeConstraint(QLayout::SetFixedSize);
  auto* top = new QGridLayout();
  lblVlx = new QLabel("Grupo");
  lblTbl = new QLabel("Tabla ");
  speVlx = new QSpinBox();
  speTbl = new QSpinBox();
  speItv = new QSpinBox();
  speVlx->setRange(1, 9);
  speTbl->setRange(1, 9);
  speItv->setRange(2, 9);
  speItv->setValue(2);
  top->addWidget(lblVlx, 0, 0);
  top->addWidget(lblTbl, 0, 1);
  top->addWidget(new QLabel("Intervalo con el anterior :"), 0, 2);
  top->addWidget(speVlx, 1, 0);
  top->addWidget(speTbl, 1, 1);
  top->addWidget(speItv, 1, 2);
  v->addLayout(top);
  grbPpl = new QGroupBox(u("Datos de población"));
  auto* g = new QGridLayout(grbPpl);
  edtVlx = new QLineEdit();
  btnVlx = new QPushButton(".vlx");
  cmbTbl = new QComboBox();
  cmbTbl->setEnabled(false);
  lsbFld = new QListWidget();
  lsbFld->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lsbFld->setToolTip("Doble-clic o arrastrar");
  lsbFld->setFixedHeight(100);
  g->addWidget(edtVlx, 0, 0);
  g->addWidget(btnVlx, 0, 1);
  lblFld = new QLabel("Campos");
  g->addWidget(cmbTbl, 1, 0, 1, 2);
  g->addWidget(lblFld, 2, 0, 1, 2);
  g->addWidget(lsbFld, 3, 0, 1, 2);
  v->addWidget(grbPpl);
  auto* m = new QHBoxLayout();
  m->addWidget(new QLabel(u("Método de cálculo :")));
  cmbMth = new QComboBox();
  cmbMth->addItems({u("Aritmético"), u("Geométrico"), u("Logística"), "Exponencial", u("Mín. cuadrados")});
  m->addWidget(cmbMth);
  v->addLayout(m);
  auto* w = new QGridLayout();
  w->addWidget(new QLabel("Cuantos"), 0, 1);
  w->addWidget(new QLabel(u("Múltiple del intervalo")), 0, 2);
  chbBfr = new QCheckBox("antes");
  chbBtw = new QCheckBox("inter");
  chbAft = new QCheckBox(u("después"));
  w->addWidget(chbBfr, 1, 0);
  w->addWidget(chbBtw, 2, 0);
  w->addWidget(chbAft, 3, 0);
  for (int row : {1, 3})
    for (int col : {1, 2}) {
      auto* sp = new QSpinBox();
      sp->setRange(1, 9);
      w->addWidget(sp, row, col);
    }
  v->addLayout(w);
  auto* b = new QHBoxLayout();
  btnYes = new QPushButton("Aceptar");
  btnYes->setEnabled(false);
  btnEnd = new QPushButton("Cerrar");
  btnHlp = new QPushButton("Ayuda");
  b->addWidget(btnYes);
  b->addWidget(btnEnd);
  b->addWidget(btnHlp);
  v->addLayout(b);
  connect(btnEnd, &QPushButton::clicked, this, &TfrmHltPpl::btnEndClick);
}

void TfrmHltPpl::btnEndClick() { close(); }

void TfrmHltPpl::showEvent(QShowEvent* event) {
  ui::hideCaller(main_);
  QWidget::showEvent(event);
}

void TfrmHltPpl::closeEvent(QCloseEvent* event) {
  ui::bringBackCaller(main_);
  QWidget::closeEvent(event);
}

// ---------------------------------------------------------------- main form

TfrmHlt::TfrmHlt() {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(u("Cadena de infección (25 may 2011)"));
  setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setStyleSheet("TfrmHlt { background: white; }");
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  move(0, 70);

  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  v->setSizeConstraint(QLayout::SetFixedSize);
  imgHlt = new QLabel();
  imgHlt->setPixmap(drawInfectionChain());
  imgHlt->setFixedSize(500, 355);
  v->addWidget(imgHlt);

  auto caption = [&](QWidget* parent, const char* text, int x, int y, int width = 0) {
    auto* l = new ClickLabel(u(text), parent);
    l->setCursor(Qt::PointingHandCursor);
    l->setWordWrap(width > 0);
    if (width > 0) l->setFixedWidth(width);
    l->adjustSize();
    l->move(x, y);
    return l;
  };
  lblCnt = caption(imgHlt, "Fuentes de contaminación Reservorios", 14, 22, 120);
  lblSrv = caption(imgHlt, "Servicios en agua y salud", 360, 22, 120);
  lblExp = caption(imgHlt, "Exposición", 380, 240);
  lblRsk = caption(imgHlt, "Riesgo compuesto", 212, 324);
  for (ClickLabel* l : {lblCnt, lblSrv, lblExp, lblRsk}) connect(l, &ClickLabel::clicked, this, &TfrmHlt::lblTmpClick);
  auto speed = [&](int x, int y) {
    auto* b = new QToolButton(imgHlt);
    b->setText(u("▸"));
    b->setGeometry(x, y, 22, 22);
    b->setEnabled(false);
    return b;
  };
  spbFnt = speed(138, 30);
  spbSrv = speed(334, 30);
  spbExp = speed(354, 240);
  lblTrn = new ClickLabel(imgHlt);
  lblTrn->setGeometry(185, 120, 130, 110);
  lblTrn->setToolTip(u("Modelos de transmisión de la infección"));
  lblTrn->setCursor(Qt::PointingHandCursor);
  connect(lblTrn, &ClickLabel::clicked, this, &TfrmHlt::lblTrnClick);
  lblMsr = new QLabel(u("Medidas de salud"), imgHlt);
  lblMsr->move(14, 250);
  spbMsr = new QToolButton(imgHlt);
  spbMsr->setCheckable(true);
  spbMsr->setText(u("▾"));
  spbMsr->setGeometry(40, 272, 40, 24);
  connect(spbMsr, &QToolButton::clicked, this, &TfrmHlt::spbMsrClick);
  btnStr = new QPushButton("Estructura", imgHlt);
  btnStr->setToolTip("Estructura de datos");
  btnStr->setGeometry(14, 318, 90, 26);
  connect(btnStr, &QPushButton::clicked, this, &TfrmHlt::btnHltStrClick);
  btnHltPrp = new QPushButton("Preprocesar", imgHlt);
  btnHltPrp->setGeometry(110, 318, 90, 26);
  btnHltPrp->setToolTip("Prepoceso de datos");
  connect(btnHltPrp, &QPushButton::clicked, this, &TfrmHlt::btnHltPrpClick);
  btnHlp = new QPushButton("?", imgHlt);
  btnHlp->setGeometry(466, 318, 26, 26);
  connect(btnHlp, &QPushButton::clicked, this, &TfrmHlt::btnHlpClick);

  pnlMsr = new QWidget();
  pnlMsr->setFixedSize(500, 220);
  auto* diagram = new QLabel(pnlMsr);
  diagram->setPixmap(drawMeasuresDiagram(500, 220));
  diagram->setGeometry(0, 0, 500, 220);
  auto heading = [&](const char* text, int x, int y) {
    auto* l = new QLabel(u(text), pnlMsr);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->move(x, y);
  };
  heading("Medidas de salud", 190, 6);
  heading("Casos", 60, 32);
  heading("Defunciones", 370, 32);
  lblFtl = caption(pnlMsr, "Letalidad", 222, 40);
  lblWtrMrb = caption(pnlMsr, "Proporción por causa", 14, 60);
  lblCmlMrb = caption(pnlMsr, "Incidencia acumulada", 14, 86);
  lblInsMrb = caption(pnlMsr, "Incidencia instantánea", 14, 112);
  lblStnMrb = caption(pnlMsr, "Incidencia ajustada", 14, 138);
  lblWtrMrt = caption(pnlMsr, "Proporción por causa", 330, 60);
  lblPrbMrt = caption(pnlMsr, "Probabilidad de defunción", 330, 86);
  lblCmlMrt = caption(pnlMsr, "Tasa de mortalidad", 330, 112);
  lblStnMrt = caption(pnlMsr, "Tasa de mortalidad ajustada", 327, 138);
  lblBrd = caption(pnlMsr, "Carga de enfermedades", 172, 80);
  lblBrd->setToolTip(u("Años de vida ajustados por discapacidad"));
  lblAVD = caption(pnlMsr, "AVD >", 172, 104);
  lblAVD->setToolTip(u("Años vividos con discapacidad"));
  lblAVP = caption(pnlMsr, "< AVP", 272, 104);
  lblAVP->setToolTip(u("Años de vida perdidos por muerte prematura"));
  lblLfE = caption(pnlMsr, "Esperanza de vida", 180, 128);
  for (ClickLabel* l : {lblBrd, lblAVD, lblAVP, lblLfE})
    connect(l, &ClickLabel::clicked, this, [this, l] { lblBrdClick(l); });
  lblPpl = caption(pnlMsr, "Población", 220, 186);
  connect(lblPpl, &ClickLabel::clicked, this, &TfrmHlt::lblPplClick);
  btnMsrHlp = new QPushButton("?", pnlMsr);
  btnMsrHlp->setToolTip("Ayuda");
  btnMsrHlp->setGeometry(466, 186, 26, 26);
  connect(btnMsrHlp, &QPushButton::clicked, this, &TfrmHlt::btnHlpClick);
  for (ClickLabel* l : {lblFtl, lblWtrMrb, lblWtrMrt, lblCmlMrb, lblPrbMrt, lblInsMrb, lblCmlMrt, lblStnMrb, lblStnMrt})
    connect(l, &ClickLabel::clicked, this, [this, l] { openMeasure(l); });
  v->addWidget(pnlMsr);
  pnlMsr->hide();

  frmHltStr_ = new TfrmHltStr(this);
}

TfrmHlt::~TfrmHlt() { delete frmHltStr_; }

void TfrmHlt::closeEvent(QCloseEvent* event) {
  frmHltStr_->hide();
  QWidget::closeEvent(event);
  // The program ends with its main form, map windows and task forms included; the task forms
  // closing now do not show the main form again.
  if (event->isAccepted()) {
    ui::markClosing(this);
    QApplication::closeAllWindows();
  }
}

void TfrmHlt::lblTmpClick() {
  hide();
  ui::message("En construcción...");
  show();
}

TfrmHltTrn* TfrmHlt::lblTrnClick() {
  auto* f = new TfrmHltTrn(this);
  f->show();
  return f;
}

void TfrmHlt::spbMsrClick() {
  const bool down = spbMsr->isChecked();
  pnlMsr->setVisible(down);
  for (QWidget* w : std::initializer_list<QWidget*>{lblCnt, lblExp, lblSrv, lblRsk, lblTrn, btnStr, btnHltPrp, btnHlp})
    w->setEnabled(!down);
  adjustSize();
}

void TfrmHlt::btnHltStrClick() {
  ui::showTask(frmHltStr_, this);
}

TfrmHltPrp* TfrmHlt::btnHltPrpClick() {
  auto* f = new TfrmHltPrp(frmHltStr_, this);
  f->show();
  return f;
}

void TfrmHlt::btnHlpClick() {
  ui::guard(this, [] { ui::openHelp(gis::Engine::instance().GetProgramFolder() + "Mods/Hlt.hlp"); });
}

QString TfrmHlt::structureText(QComboBox* combo, const char* factorShownAs) const {
  const QString t = combo->currentText();
  return t == "Factor" ? u(factorShownAs) : t;
}

bool TfrmHlt::scratchFree() {
  // A measure form works on the working folder's scratch database: another program on it refuses
  // the form before it opens.
  return ui::guard(this, [] { ScratchLock probe(scratchPath(gis::Engine::instance().GetWorkingFolder())); });
}

TfrmHltPpl* TfrmHlt::lblPplClick() {
  auto* f = new TfrmHltPpl(this);
  f->lblVlx->setText(structureText(frmHltStr_->cmbGrp, "Población"));
  f->lblTbl->setText(structureText(frmHltStr_->cmbTbl, "Población"));
  f->lblFld->setText(structureText(frmHltStr_->cmbFld, "Población"));
  f->show();
  return f;
}

TfrmHltMsrBrd* TfrmHlt::lblBrdClick(ClickLabel* label) {
  if (!scratchFree()) return nullptr;
  auto* f = new TfrmHltMsrBrd(this);
  f->setWindowTitle(u("Índices sintéticos en salud"));
  const std::pair<ClickLabel*, QCheckBox*> boxes[] = {
      {lblBrd, f->chbDly}, {lblAVD, f->chbYLD}, {lblAVP, f->chbYLL}, {lblLfE, f->chbLfE}};
  for (const auto& [l, box] : boxes)
    if (l == label) {
      box->click();
      break;
    }
  f->show();
  return f;
}

TfrmHltMsrRte* TfrmHlt::openMeasure(ClickLabel* label) {
  static const std::pair<ClickLabel* TfrmHlt::*, Preset> presets[] = {
      {&TfrmHlt::lblFtl, {"Letalidad", "Mortalidad", "Morbilidad", false, false, false}},
      {&TfrmHlt::lblWtrMrb, {"Proporción de casos por causa", "Morbilidad", "Morbilidad Total", false, false, false}},
      {&TfrmHlt::lblWtrMrt, {"Proporción de defunciones por causa", "Mortalidad", "Mortalidad Total", false, false, false}},
      {&TfrmHlt::lblCmlMrb, {"Incidencia acumulada", "Morbilidad", "Población", true, false, false}},
      {&TfrmHlt::lblPrbMrt, {"Probabilidad de defunción", "Mortalidad", "Población", true, false, false}},
      {&TfrmHlt::lblInsMrb, {"Incidencia instantánea", "Morbilidad", "Población", true, true, false}},
      {&TfrmHlt::lblCmlMrt, {"Tasa de mortalidad", "Mortalidad", "Población", true, true, false}},
      {&TfrmHlt::lblStnMrb, {"Incidencia ajustada", "Morbilidad", "Población", true, false, true}},
      {&TfrmHlt::lblStnMrt, {"Tasa de mortalidad ajustada", "Mortalidad", "Población", true, false, true}},
  };
  const Preset* preset = nullptr;
  for (const auto& [member, p] : presets)
    if (this->*member == label) preset = &p;
  if (!preset) return nullptr;
  if (!scratchFree()) return nullptr;
  auto* f = new TfrmHltMsrRte(this);
  if (!preset->factor) {
    f->cmbFct->hide();
    f->lblFct->hide();
    f->lblHab->hide();
  }
  f->setWindowTitle(u(preset->caption));
  f->setGroupCaptions(u(preset->numerator), u(preset->divisor));
  if (preset->healthyShare) {
    f->edtWll->show();
    f->lblWll->show();
  }
  if (preset->standardisation) f->grbStn->show();
  f->lblVlx->setText(structureText(frmHltStr_->cmbGrp, "Causa"));
  f->lblTbl->setText(structureText(frmHltStr_->cmbTbl, "Causa"));
  f->lblFld->setText(structureText(frmHltStr_->cmbFld, "Causa"));
  f->show();
  return f;
}

}  // namespace health
