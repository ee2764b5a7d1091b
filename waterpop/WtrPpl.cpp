#include "waterpop/WtrPpl.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "platform/ui/click_label.hpp"
#include "platform/ui/screen.hpp"
#include "waterpop/WtrPplDmg.hpp"
#include "waterpop/WtrPplEvl.hpp"
#include "waterpop/WtrPplUse.hpp"
#include "waterpop/form_rows.hpp"

namespace waterpop {

namespace {

void house(QPainter& p, double x, double y, double s, const QColor& wall) {
  p.setPen(QPen(QColor(90, 60, 40), 1));
  p.setBrush(wall);
  p.drawRect(QRectF(x, y, 14 * s, 10 * s));
  QPainterPath roof;
  roof.moveTo(x - 2 * s, y);
  roof.lineTo(x + 7 * s, y - 7 * s);
  roof.lineTo(x + 16 * s, y);
  roof.closeSubpath();
  p.setBrush(QColor(170, 60, 40));
  p.drawPath(roof);
}

void person(QPainter& p, double x, double y, const QColor& c) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  p.drawEllipse(QPointF(x, y), 3.2, 3.2);
  p.drawRoundedRect(QRectF(x - 3.5, y + 4, 7, 11), 2, 2);
}

void drop(QPainter& p, QPointF tip, double h) {
  QPainterPath d;
  d.moveTo(tip);
  d.cubicTo(tip + QPointF(h * 0.55, h * 0.55), tip + QPointF(h * 0.45, h), tip + QPointF(0, h));
  d.cubicTo(tip + QPointF(-h * 0.45, h), tip + QPointF(-h * 0.55, h * 0.55), tip);
  QLinearGradient g(tip, tip + QPointF(0, h));
  g.setColorAt(0, QColor(150, 210, 250));
  g.setColorAt(1, QColor(30, 110, 200));
  p.setPen(QPen(QColor(20, 80, 160), 1.2));
  p.setBrush(g);
  p.drawPath(d);
}

}  // namespace

QPixmap drawValleyPicture() {
  QPixmap pm(512, 303);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, 170);
  sky.setColorAt(0, QColor(160, 205, 240));
  sky.setColorAt(1, QColor(238, 244, 250));
  p.fillRect(pm.rect(), sky);

  // Far hills, then the valley floor.
  QPainterPath far;
  far.moveTo(0, 150);
  far.cubicTo(90, 95, 170, 120, 250, 105);
  far.cubicTo(330, 90, 420, 125, 512, 100);
  far.lineTo(512, 303);
  far.lineTo(0, 303);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(150, 170, 120));
  p.drawPath(far);
  QPainterPath floor;
  floor.moveTo(0, 190);
  floor.cubicTo(120, 160, 300, 185, 512, 165);
  floor.lineTo(512, 303);
  floor.lineTo(0, 303);
  QLinearGradient field(0, 160, 0, 303);
  field.setColorAt(0, QColor(175, 200, 120));
  field.setColorAt(1, QColor(120, 160, 80));
  p.setBrush(field);
  p.drawPath(floor);

  // The river from the hills to a reservoir at the lower right.
  QPainterPath river;
  river.moveTo(235, 110);
  river.cubicTo(220, 160, 300, 190, 260, 230);
  river.cubicTo(230, 262, 330, 280, 400, 262);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(70, 140, 210), 9, Qt::SolidLine, Qt::RoundCap));
  p.drawPath(river);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(80, 150, 215));
  p.drawEllipse(QRectF(380, 240, 110, 44));

  // Towns on both banks, with their people.
  for (auto [x, y, s] : {std::tuple{60.0, 205.0, 1.3}, {85.0, 214.0, 1.0}, {40.0, 228.0, 1.1}, {110.0, 232.0, 1.2},
                         {320.0, 190.0, 1.1}, {345.0, 200.0, 1.3}, {300.0, 208.0, 0.9}})
    house(p, x, y, s, QColor(245, 235, 210));
  for (auto [x, y] : {std::pair{150.0, 250.0}, {162.0, 252.0}, {174.0, 250.0}, {370.0, 215.0}, {382.0, 218.0}})
    person(p, x, y, QColor(110, 60, 40));

  drop(p, QPointF(462, 120), 40);
  return pm;
}

TfrmWtrPpl::TfrmWtrPpl() : QWidget(nullptr) {
  setWindowTitle("Rivendo (2 jun 2011)");
  setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowContextHelpButtonHint | Qt::WindowCloseButtonHint |
                 Qt::WindowStaysOnTopHint);
  setFixedSize(512, 303);
  imgBckGrn = new QLabel(this);
  imgBckGrn->setPixmap(drawValleyPicture());
  imgBckGrn->setGeometry(0, 0, 512, 303);
  imgBckGrn->setAttribute(Qt::WA_TransparentForMouseEvents);

  lblWUC1 = caption("Características del", 16, 18);
  lblWUC2 = caption("uso de agua", 40, 42);
  lblDmgChr1 = caption("Características", 316, 18);
  lblDmgChr2 = caption("demográficas", 326, 42);
  lblEvl = caption("Evaluación", 190, 128);
  BitBtn1 = new QPushButton("?", this);
  BitBtn1->setGeometry(482, 4, 26, 24);
  BitBtn1->setEnabled(false);

  connect(lblWUC1, &ui::ClickLabel::clicked, this, &TfrmWtrPpl::lblWUC1Click);
  connect(lblWUC2, &ui::ClickLabel::clicked, this, &TfrmWtrPpl::lblWUC1Click);
  connect(lblEvl, &ui::ClickLabel::clicked, this, &TfrmWtrPpl::lblEvlClick);
  connect(lblDmgChr1, &ui::ClickLabel::clicked, this, &TfrmWtrPpl::lblDmgChr1Click);
  connect(lblDmgChr2, &ui::ClickLabel::clicked, this, &TfrmWtrPpl::lblDmgChr1Click);

  centreOnScreen(this);
}

ui::ClickLabel* TfrmWtrPpl::caption(const char* text, int left, int top) {
  auto* l = new ui::ClickLabel(QString::fromUtf8(text), this);
  QFont f = l->font();
  f.setPixelSize(19);
  f.setBold(true);
  l->setFont(f);
  l->setStyleSheet(
      "QLabel { color: maroon; background: transparent; }"
      " QLabel:disabled { color: #7a5a5a; background: rgba(255, 255, 255, 150); border-radius: 3px; }");
  l->setCursor(Qt::PointingHandCursor);
  l->move(left, top);
  l->adjustSize();
  return l;
}

TfrmWtrPplUse* TfrmWtrPpl::lblWUC1Click() {
  auto* form = new TfrmWtrPplUse(this);
  ui::showTask(form, this);
  return form;
}

TfrmWtrPplDmg* TfrmWtrPpl::lblDmgChr1Click() {
  auto* form = new TfrmWtrPplDmg(this);
  ui::showTask(form, this);
  return form;
}

TfrmWtrPplEvl* TfrmWtrPpl::lblEvlClick() {
  auto* form = new TfrmWtrPplEvl(this);
  ui::showTask(form, this);
  return form;
}

void TfrmWtrPpl::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  QApplication::quit();
}

}  // namespace waterpop
