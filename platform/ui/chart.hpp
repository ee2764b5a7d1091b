#pragma once
// Charts drawn off the screen and kept as bitmaps: the forms draw a chart, save it as a ".bmp"
// beside their results and show the picture afterwards. One series is added per call, a line or
// points, with its colour, width and point labels; the chart has a title, two axis titles with
// fixed or automatic ranges, a legend or none, a back colour and fonts. Drawing needs the
// program's QApplication (under the offscreen platform too); a command's work may build and save
// a chart on its worker thread: the drawing itself is carried to the GUI thread.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

struct ChartPoint {
  double x = 0;
  double y = 0;
  QString label;  // shown on the horizontal axis at x when the series shows its labels
};

struct ChartSeriesStyle {
  QColor colour = Qt::blue;
  double width = 2;          // pen width of a line; marker size of points is 3 x width
  bool marks = false;        // a line also marks its points
  bool pointLabels = false;  // the points' labels replace the numbers of the horizontal axis
};

class Chart {
 public:
  // A white chart of `size` pixels with a legend at the bottom and automatic axis ranges.
  explicit Chart(QSize size);
  ~Chart();
  Chart(const Chart&) = delete;
  Chart& operator=(const Chart&) = delete;

  void setTitle(const QString& title);
  void setTitleFont(const QFont& font, const QColor& colour = Qt::black);
  void setAxisTitles(const QString& horizontal, const QString& vertical);
  void setAxisFont(const QFont& font);
  // Fixed ranges; without them an axis spans its data, rounded to readable numbers.
  void setHorizontalRange(double min, double max);
  void setVerticalRange(double min, double max);
  void setLegendVisible(bool visible);
  // The colour around the plot and the colour of the plot area (its back wall).
  void setBackground(const QColor& back, const QColor& plotArea);

  void addLine(const QString& name, const std::vector<ChartPoint>& points, const ChartSeriesStyle& style = {});
  void addPoints(const QString& name, const std::vector<ChartPoint>& points, const ChartSeriesStyle& style = {});

  // The chart drawn into an image of its size (no window is shown).
  QImage render() const;
  // render() saved as a Windows bitmap, and returned (drawn once); throws std::runtime_error
  // naming the file when it cannot be written.
  QImage saveBitmap(const std::string& file) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace ui
