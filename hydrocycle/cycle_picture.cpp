// The pictures of the main form, drawn at start so the program ships no image files.
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "hydrocycle/HdrCcl.hpp"

namespace hydrocycle {
namespace {

void arrow(QPainter& p, QPointF from, QPointF to, const QColor& colour) {
  p.setPen(QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(from, to);
  QLineF line(to, from);
  QLineF a = line;
  a.setLength(7);
  a.setAngle(line.angle() + 25);
  QLineF b = line;
  b.setLength(7);
  b.setAngle(line.angle() - 25);
  p.drawLine(a);
  p.drawLine(b);
}

void cloud(QPainter& p, QPointF c, double scale, const QColor& colour) {
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawEllipse(c, 34 * scale, 18 * scale);
  p.drawEllipse(c + QPointF(-30 * scale, 6 * scale), 24 * scale, 14 * scale);
  p.drawEllipse(c + QPointF(30 * scale, 6 * scale), 26 * scale, 14 * scale);
  p.drawEllipse(c + QPointF(8 * scale, -12 * scale), 22 * scale, 16 * scale);
}

}  // namespace

QPixmap drawCyclePicture() {
  QPixmap pm(473, 360);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);

  QLinearGradient sky(0, 0, 0, 240);
  sky.setColorAt(0, QColor(150, 200, 245));
  sky.setColorAt(1, QColor(225, 240, 252));
  p.fillRect(pm.rect(), sky);

  // Sun, top right, with its rays.
  p.setPen(QPen(QColor(250, 190, 40), 2));
  for (int k = 0; k < 12; ++k) {
    QLineF ray(QPointF(430, 38), QPointF(430, 8));
    ray.setAngle(k * 30);
    ray.setLength(34);
    QLineF inner(ray.p1(), ray.p2());
    inner.setLength(24);
    p.drawLine(inner.p2(), ray.p2());
  }
  p.setBrush(QColor(255, 215, 60));
  p.drawEllipse(QPointF(430, 38), 20, 20);

  // Rain cloud over the mountain and a lighter cloud over the sea.
  cloud(p, QPointF(120, 48), 1.2, QColor(120, 130, 150));
  cloud(p, QPointF(300, 60), 0.8, QColor(245, 248, 252));
  p.setPen(QPen(QColor(40, 90, 200), 1.5));
  for (int k = 0; k < 9; ++k) {
    double x = 82 + k * 10;
    for (int j = 0; j < 3; ++j) p.drawLine(QPointF(x - j * 4, 80 + j * 22), QPointF(x - 4 - j * 4, 92 + j * 22));
  }

  // Mountains on the left, land across the bottom.
  QPainterPath mountains;
  mountains.moveTo(0, 250);
  mountains.lineTo(0, 150);
  mountains.lineTo(60, 115);
  mountains.lineTo(105, 150);
  mountains.lineTo(165, 120);
  mountains.lineTo(260, 215);
  mountains.lineTo(300, 250);
  mountains.closeSubpath();
  QLinearGradient rock(0, 110, 0, 250);
  rock.setColorAt(0, QColor(120, 110, 95));
  rock.setColorAt(1, QColor(95, 140, 70));
  p.setPen(Qt::NoPen);
  p.setBrush(rock);
  p.drawPath(mountains);
  p.setBrush(QColor(250, 250, 250));
  QPainterPath snow;
  snow.moveTo(60, 115);
  snow.lineTo(48, 122);
  snow.lineTo(72, 124);
  snow.closeSubpath();
  snow.moveTo(165, 120);
  snow.lineTo(152, 133);
  snow.lineTo(180, 135);
  snow.closeSubpath();
  p.drawPath(snow);

  // Ground with its layers, where water infiltrates.
  p.setBrush(QColor(110, 160, 75));
  p.drawRect(0, 245, 330, 20);
  QLinearGradient soil(0, 265, 0, 360);
  soil.setColorAt(0, QColor(150, 110, 70));
  soil.setColorAt(1, QColor(110, 80, 50));
  p.setBrush(soil);
  p.drawRect(0, 265, 473, 95);

  // Sea on the right.
  QPainterPath sea;
  sea.moveTo(300, 250);
  sea.cubicTo(320, 240, 340, 232, 360, 230);
  sea.lineTo(473, 230);
  sea.lineTo(473, 300);
  sea.lineTo(330, 300);
  sea.closeSubpath();
  QLinearGradient water(0, 230, 0, 300);
  water.setColorAt(0, QColor(60, 130, 210));
  water.setColorAt(1, QColor(25, 80, 160));
  p.setBrush(water);
  p.drawPath(sea);

  // River from the mountains to the sea.
  QPainterPath river;
  river.moveTo(150, 140);
  river.cubicTo(170, 190, 120, 215, 200, 232);
  river.cubicTo(260, 245, 290, 238, 330, 246);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(50, 120, 210), 5, Qt::SolidLine, Qt::RoundCap));
  p.drawPath(river);

  // Evaporation from the sea, transpiration, runoff and infiltration.
  for (int k = 0; k < 3; ++k) arrow(p, QPointF(370 + k * 30, 225), QPointF(360 + k * 30, 160), QColor(230, 240, 255));
  arrow(p, QPointF(250, 180), QPointF(290, 90), QColor(255, 255, 255));
  // Runoff down the slope, ending left of its caption ("Escurrimiento" at 168, 251).
  arrow(p, QPointF(96, 253), QPointF(160, 258), QColor(30, 70, 170));
  for (int k = 0; k < 3; ++k) arrow(p, QPointF(120 + k * 25, 275), QPointF(128 + k * 25, 318), QColor(60, 130, 220));
  // Ground water flowing to the sea.
  p.setPen(QPen(QColor(70, 140, 220), 2, Qt::DashLine));
  p.drawLine(QPointF(260, 345), QPointF(440, 315));
  return pm;
}

QPixmap drawWatershedIcon() {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath basin;
  basin.moveTo(4, 10);
  basin.cubicTo(6, 2, 22, 0, 28, 8);
  basin.cubicTo(31, 16, 24, 28, 16, 30);
  basin.cubicTo(8, 28, 2, 18, 4, 10);
  p.setBrush(QColor(220, 240, 200));
  p.setPen(QPen(QColor(140, 30, 30), 2));
  p.drawPath(basin);
  p.setPen(QPen(QColor(30, 90, 210), 2));
  p.drawLine(QPointF(16, 30), QPointF(16, 16));
  p.drawLine(QPointF(16, 16), QPointF(9, 8));
  p.drawLine(QPointF(16, 16), QPointF(23, 7));
  return pm;
}

QPixmap drawParametersIcon() {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(255, 250, 220));
  p.setPen(QPen(QColor(90, 70, 40), 1.5));
  p.drawRect(3, 3, 26, 26);
  p.setPen(QPen(QColor(40, 110, 60), 2));
  p.drawPolyline(QPolygonF({QPointF(6, 26), QPointF(10, 24), QPointF(14, 18), QPointF(19, 12), QPointF(26, 6)}));
  p.setPen(QPen(QColor(90, 70, 40), 1));
  p.drawLine(6, 27, 27, 27);
  p.drawLine(6, 27, 6, 5);
  return pm;
}

QPixmap drawStationIcon() {
  QPixmap pm(32, 32);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // A staff gauge standing in the water.
  p.setBrush(QColor(60, 130, 210));
  p.setPen(Qt::NoPen);
  p.drawRect(0, 22, 32, 10);
  p.setBrush(QColor(255, 255, 255));
  p.setPen(QPen(QColor(30, 30, 30), 1));
  p.drawRect(12, 2, 8, 28);
  for (int y = 5; y < 28; y += 4) p.drawLine(12, y, 16 + (y % 8 == 5 ? 4 : 0), y);
  p.setBrush(QColor(200, 40, 40));
  p.drawRect(20, 4, 8, 6);
  return pm;
}

QPixmap drawGoGlyph() {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(30, 140, 60));
  p.setPen(Qt::NoPen);
  p.drawPolygon(QPolygonF({QPointF(4, 2), QPointF(14, 8), QPointF(4, 14)}));
  return pm;
}

}  // namespace hydrocycle
