#pragma once
// The hydrometric-station chart: observed monthly flow depths of a station collection (one field
// per month) charted beside simulated ones, with their correlation. Values are read here, the
// chart drawn and saved as W + identifier + ".bmp" apart, so that the reading can run away from
// the screen and the tests can check each part.
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QSize>

namespace hydrocycle {

// The first record of a collection's table: its link identifier (a whole number) and the values
// of the fields asked for, in their order, rounded to 2 decimals.
struct FirstRecord {
  long long id = 0;
  std::vector<double> values;
};

// Reads the first record (table order) of the collection's table; nullopt when the table has no
// records. A field that is not in the table, an empty value or a link that is not a whole number
// is an error naming it.
std::optional<FirstRecord> readFirstRecord(const std::string& vlxFile, const std::vector<std::string>& fields);

// Pearson's correlation coefficient of the pairs (x[i], y[i]); nullopt when either series does
// not vary (the coefficient is undefined) or there are no pairs.
std::optional<double> correlation(const std::vector<double>& x, const std::vector<double>& y);

struct FlowChartRequest {
  std::string workingFolder;           // W, ending in "/"
  std::string observed;                // observed collection (.vlx, full name)
  std::vector<std::string> observedFields;
  bool simulated = false;              // "Caudal simulado"
  std::string simulatedCollection;     // simulated collection (.vlx, full name)
  std::vector<std::string> simulatedFields;  // as many as the observed fields
};

struct FlowValues {
  bool empty = false;  // a table without records: nothing to chart
  long long id = 0;    // the charted record's identifier (the simulated one's when simulated)
  std::vector<double> observed, simulated;
  std::vector<std::string> observedLabels, simulatedLabels;
  std::optional<double> r;  // only with simulated values
};

// The values of the chart: the first record of each collection and r.
FlowValues readFlowValues(const FlowChartRequest& request);

// The chart's size in pixels (the picture of the form shows it whole).
QSize flowChartSize();

// Draws the chart of `values` and saves it as W + id + ".bmp"; returns the picture saved, which
// the form shows (it never reads the file back, which another window's run may have replaced by
// then). Needs the program's QApplication; a command's work may call it (the drawing is carried
// to the GUI thread), and the form's does, so that the bitmap is written while its run holds the
// working folder.
QImage saveFlowChart(const std::string& workingFolder, const FlowValues& values);

// r as the form shows it: the general number format, or "indefinido".
std::string correlationText(const std::optional<double>& r);

}  // namespace hydrocycle
