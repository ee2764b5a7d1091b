#include "platform/ui/chart.hpp"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QLineSeries>
#include <QPainter>
#include <QPen>
#include <QScatterSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>

#include "platform/ui/command.hpp"

namespace ui {

namespace {

enum class SeriesKind { Line, Points };

struct SeriesSpec {
  SeriesKind kind;
  QString name;
  std::vector<ChartPoint> points;
  ChartSeriesStyle style;
};

struct Range {
  double min = std::numeric_limits<double>::infinity();
  double max = -std::numeric_limits<double>::infinity();
  void add(double v) {
    min = std::min(min, v);
    max = std::max(max, v);
  }
  bool empty() const { return min > max; }
};

}  // namespace

struct Chart::Impl {
  QSize size;
  QString title;
  QFont titleFont;
  QColor titleColour = Qt::black;
  QString horizontalTitle, verticalTitle;
  std::optional<QFont> axisFont;
  std::optional<std::pair<double, double>> horizontalRange, verticalRange;
  bool legend = true;
  QColor back = Qt::white;
  QColor plotArea = Qt::white;
  std::vector<SeriesSpec> series;

  // An axis of fixed range, or one spanning the data with readable numbers.
  void applyRange(QValueAxis* axis, const std::optional<std::pair<double, double>>& fixed, Range data) const {
    axis->setLabelFormat("%g");
    if (fixed) {
      // The range as given, with ticks at round numbers inside it (0, 2, 4 ... 12 on 0 to 13).
      axis->setRange(fixed->first, fixed->second);
      const double span = std::abs(fixed->second - fixed->first);
      if (span > 0 && std::isfinite(span)) {
        const double rough = span / 6;
        const double magnitude = std::pow(10.0, std::floor(std::log10(rough)));
        double step = magnitude;
        for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
          if (m * magnitude >= rough) {
            step = m * magnitude;
            break;
          }
        axis->setTickType(QValueAxis::TicksDynamic);
        axis->setTickAnchor(std::ceil(std::min(fixed->first, fixed->second) / step) * step);
        axis->setTickInterval(step);
      }
      return;
    }
    if (data.empty()) data = {0, 1};
    if (data.min == data.max) data = {data.min - 1, data.max + 1};
    axis->setRange(data.min, data.max);
    axis->applyNiceNumbers();
  }
};

Chart::Chart(QSize size) : d_(std::make_unique<Impl>()) { d_->size = size; }

Chart::~Chart() = default;

void Chart::setTitle(const QString& title) { d_->title = title; }

void Chart::setTitleFont(const QFont& font, const QColor& colour) {
  d_->titleFont = font;
  d_->titleColour = colour;
}

void Chart::setAxisTitles(const QString& horizontal, const QString& vertical) {
  d_->horizontalTitle = horizontal;
  d_->verticalTitle = vertical;
}

void Chart::setAxisFont(const QFont& font) { d_->axisFont = font; }

void Chart::setHorizontalRange(double min, double max) { d_->horizontalRange = std::make_pair(min, max); }

void Chart::setVerticalRange(double min, double max) { d_->verticalRange = std::make_pair(min, max); }

void Chart::setLegendVisible(bool visible) { d_->legend = visible; }

void Chart::setBackground(const QColor& back, const QColor& plotArea) {
  d_->back = back;
  d_->plotArea = plotArea;
}

void Chart::addLine(const QString& name, const std::vector<ChartPoint>& points, const ChartSeriesStyle& style) {
  d_->series.push_back({SeriesKind::Line, name, points, style});
}

void Chart::addPoints(const QString& name, const std::vector<ChartPoint>& points, const ChartSeriesStyle& style) {
  d_->series.push_back({SeriesKind::Points, name, points, style});
}

QImage Chart::render() const {
  // Charts are widgets underneath: a command's work draws its charts through the GUI thread.
  if (!isGuiThread()) {
    QImage image;
    onGuiThread([&] { image = render(); });
    return image;
  }
  const Impl& d = *d_;
  // The view owns the chart, the chart its series and axes. The view is never shown: it lays
  // the chart out on its size and draws it into a picture.
  auto* chart = new QChart;
  QChartView view(chart);
  view.setFrameShape(QFrame::NoFrame);
  view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view.setRenderHint(QPainter::Antialiasing, false);
  view.setBackgroundBrush(d.back);
  view.resize(d.size);
  chart->setAnimationOptions(QChart::NoAnimation);
  chart->setBackgroundRoundness(0);
  chart->setBackgroundBrush(d.back);
  chart->setPlotAreaBackgroundBrush(d.plotArea);
  chart->setPlotAreaBackgroundVisible(true);
  chart->setTitle(d.title);
  chart->setTitleFont(d.titleFont);
  chart->setTitleBrush(d.titleColour);
  chart->legend()->setVisible(d.legend);
  chart->legend()->setAlignment(Qt::AlignBottom);
  if (d.axisFont) chart->legend()->setFont(*d.axisFont);

  Range xs, ys;
  std::map<double, QString> labels;  // by position on the horizontal axis
  for (const SeriesSpec& s : d.series)
    for (const ChartPoint& p : s.points) {
      xs.add(p.x);
      ys.add(p.y);
      if (s.style.pointLabels && !p.label.isEmpty()) labels.emplace(p.x, p.label);
    }

  auto* vertical = new QValueAxis;
  d.applyRange(vertical, d.verticalRange, ys);
  QAbstractAxis* horizontal = nullptr;
  if (labels.empty()) {
    auto* axis = new QValueAxis;
    d.applyRange(axis, d.horizontalRange, xs);
    horizontal = axis;
  } else {
    // The points' labels stand on the axis at their points.
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    double min = d.horizontalRange ? d.horizontalRange->first : xs.min;
    double max = d.horizontalRange ? d.horizontalRange->second : xs.max;
    if (!d.horizontalRange && min == max) {
      min -= 1;
      max += 1;
    } else if (!d.horizontalRange) {
      // Half a step of room at both ends, so the first and last labels are not cut.
      const double room = (max - min) / double(2 * std::max<std::size_t>(labels.size() - 1, 1));
      min -= room;
      max += room;
    }
    axis->setMin(min);
    axis->setMax(max);
    axis->setStartValue(min);
    for (const auto& [x, label] : labels) axis->append(label, x);
    horizontal = axis;
  }
  for (QAbstractAxis* axis : {horizontal, static_cast<QAbstractAxis*>(vertical)}) {
    if (d.axisFont) {
      axis->setLabelsFont(*d.axisFont);
      QFont titleFont = *d.axisFont;
      titleFont.setBold(true);
      axis->setTitleFont(titleFont);
    }
  }
  horizontal->setTitleText(d.horizontalTitle);
  vertical->setTitleText(d.verticalTitle);
  chart->addAxis(horizontal, Qt::AlignBottom);
  chart->addAxis(vertical, Qt::AlignLeft);

  for (const SeriesSpec& s : d.series) {
    QXYSeries* series = nullptr;
    if (s.kind == SeriesKind::Line) {
      auto* line = new QLineSeries;
      QPen pen(s.style.colour);
      pen.setWidthF(s.style.width);
      line->setPen(pen);
      line->setPointsVisible(s.style.marks);
      series = line;
    } else {
      auto* points = new QScatterSeries;
      points->setMarkerShape(QScatterSeries::MarkerShapeCircle);
      points->setMarkerSize(3 * s.style.width);
      points->setColor(s.style.colour);
      points->setBorderColor(s.style.colour);
      series = points;
    }
    series->setName(s.name);
    for (const ChartPoint& p : s.points) series->append(p.x, p.y);
    chart->addSeries(series);
    series->attachAxis(horizontal);
    series->attachAxis(vertical);
  }

  chart->setMargins(QMargins(4, 4, 4, 4));
  QImage image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
  return image;
}

QImage Chart::saveBitmap(const std::string& file) const {
  QImage image = render();
  if (!image.save(QString::fromStdString(file), "BMP"))
    throw std::runtime_error("No se pudo guardar el gráfico en '" + file + "'.");
  return image;
}

}  // namespace ui
