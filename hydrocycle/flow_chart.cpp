/*
 * Reads the first record of an observed collection's table, and optionally of a simulated one, as
 * monthly values labelled by their field names. It correlates the two series and draws them as a
 * line chart saved as a bitmap in the working folder. readFlowValues calls readFirstRecord once or
 * twice and then correlation; saveFlowChart draws the FlowValues it returns, and correlationText
 * formats r. A table without records marks the values empty instead of failing.
 */
#include "hydrocycle/flow_chart.hpp"

#include <QFont>
#include <QImage>

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "gisattr/field_numbers.hpp"
#include "hydrocycle/station_collection.hpp"
#include "platform/base/numtext.hpp"
#include "platform/db/database.hpp"
#include "platform/ui/chart.hpp"

namespace hydrocycle {

namespace fs = std::filesystem;

std::optional<FirstRecord> readFirstRecord(const std::string& vlxFile, const std::vector<std::string>& fields) {
  std::string folder, bare, vector, database, table, link, dbFile;
  // collectionProblem fills the folder, table, link field and database path from the .vlx file, or
  // returns why it cannot; any such problem is thrown as it stands.
  if (std::string problem = collectionProblem(vlxFile, folder, bare, vector, database, table, link, dbFile);
      !problem.empty())
    throw std::runtime_error(problem);
  db::Database d = db::open(dbFile, db::Access::ReadOnly);
  auto column = [&](const std::string& name) {
    auto c = d.findColumn(table, name);
    if (!c) throw std::runtime_error("La tabla " + table + " de " + bare + ".vlx no tiene el campo " + name + ".");
    return *c;
  };
  // The link column comes first, so column 0 of the query is the identifier and field i is column
  // i + 1.
  std::vector<std::string> columns{column(link)};
  for (const std::string& f : fields) columns.push_back(column(f));
  // Read by the one rule for users' tables: a text with a decimal comma is its number, an
  // identifier written as text ("3") too. Each field is read by the convention its texts show over
  // the whole table (else its file's), so that "1.205" is 1205 beside "12,5"; a field that shows
  // both is refused.
  gisattr::TableRows rows;
  rows.table = table;
  rows.source = fs::path(dbFile).filename().string();
  rows.keys = {link};
  gisattr::FieldConventions conventions;
  if (std::string p = gisattr::conventionsProblem(d, rows, columns, &conventions); !p.empty())
    throw std::runtime_error(p);
  rows.keys.clear();
  std::string sql;
  for (const std::string& c : columns) sql += (sql.empty() ? "SELECT " : ", ") + db::quoteId(c);
  // Ordering by the database's row key with LIMIT 1 picks the table's first record; a table with
  // no rows gives nullopt, not an error.
  sql += " FROM " + db::quoteId(table) + " ORDER BY " + d.rowKey(table) + " LIMIT 1";
  db::Cursor c = d.query(sql);
  if (!c.next()) return std::nullopt;
  FirstRecord record;
  const db::NumberRead id = db::readNumber(c.value(0), conventions.of(columns[0]));
  // The identifier must be a finite whole number no larger than 9e15 in magnitude, so converting
  // it to long long is exact; 12.0 passes, while 12.5 or an empty value is refused.
  if (id.kind != db::NumberRead::Kind::Number || !std::isfinite(id.value) || id.value != std::floor(id.value) ||
      std::fabs(id.value) > 9.0e15)
    throw std::runtime_error(gisattr::notAnIdentifierMessage(rows, link, "1", c.value(0)));
  record.id = static_cast<long long>(id.value);
  rows.keys = {link};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const db::Value value = c.value(int(i) + 1);
    const db::NumberRead v = db::readNumber(value, conventions.of(columns[i + 1]));
    // NotNumber is a value that reads as no number; None is an empty value, reported by field name
    // and record identifier.
    if (v.kind == db::NumberRead::Kind::NotNumber) {
      throw std::runtime_error(
          gisattr::notANumberMessage(rows, fields[i], gisattr::rowName(rows.keys, {c.value(0)}, 1), value, 0, false));
    }
    if (v.kind == db::NumberRead::Kind::None)
      throw std::runtime_error("El campo " + fields[i] + " del registro " + std::to_string(record.id) + " de " + bare +
                               ".vlx no tiene un número.");
    // Each value is rounded to 2 decimals by db::jetRound before it is charted or correlated.
    record.values.push_back(db::jetRound(v.value, 2));
  }
  return record;
}

std::optional<double> correlation(const std::vector<double>& x, const std::vector<double>& y) {
  // Only the first min(x.size(), y.size()) pairs count, so the extra values of a longer series are
  // ignored.
  const std::size_t n = std::min(x.size(), y.size());
  if (n == 0) return std::nullopt;
  // Deviations from the means: the same coefficient as the sums formula, without its loss of
  // digits on large flows.
  double mx = 0, my = 0;
  for (std::size_t i = 0; i < n; ++i) mx += x[i], my += y[i];
  mx /= double(n), my /= double(n);
  double sxy = 0, sxx = 0, syy = 0;
  for (std::size_t i = 0; i < n; ++i) {
    sxy += (x[i] - mx) * (y[i] - my);
    sxx += (x[i] - mx) * (x[i] - mx);
    syy += (y[i] - my) * (y[i] - my);
  }
  // A constant series has a zero sum of squares, so r is undefined rather than a division by zero.
  // For x={1,2,3} and y={2,4,6}, the means are 2 and 4, sxy=4, sxx=2 and syy=8, so r=4/sqrt(16)=1.
  if (sxx == 0 || syy == 0) return std::nullopt;
  return sxy / std::sqrt(sxx * syy);
}

FlowValues readFlowValues(const FlowChartRequest& r) {
  FlowValues v;
  auto observed = readFirstRecord(r.observed, r.observedFields);
  if (!observed) {
    v.empty = true;
    return v;
  }
  v.id = observed->id;
  v.observed = observed->values;
  v.observedLabels = r.observedFields;
  // Without the simulated option the simulated values stay empty and r stays nullopt.
  if (r.simulated) {
    auto simulated = readFirstRecord(r.simulatedCollection, r.simulatedFields);
    if (!simulated) {
      v.empty = true;
      return v;
    }
    // The charted identifier becomes the simulated record's, and it also names the bitmap.
    v.id = simulated->id;
    v.simulated = simulated->values;
    v.simulatedLabels = r.simulatedFields;
    v.r = correlation(v.observed, v.simulated);
  }
  return v;
}

QSize flowChartSize() { return {489, 280}; }

QImage saveFlowChart(const std::string& workingFolder, const FlowValues& v) {
  ui::Chart chart(flowChartSize());
  QFont title("Arial");
  title.setBold(true);
  chart.setTitleFont(title, Qt::blue);
  chart.setTitle(QString::fromUtf8("Caudal \"Cuenca: ") + QString::number(v.id) + "\"");
  chart.setAxisTitles(QString::fromUtf8("Meses"), QString::fromUtf8("Lámina en (mm)"));
  chart.setLegendVisible(true);
  auto points = [](const std::vector<double>& values, const std::vector<std::string>& labels) {
    std::vector<ui::ChartPoint> p;
    // Points are numbered from 1 along x in field order, each labelled with its field name; labels
    // needs at least as many entries as values.
    for (std::size_t i = 0; i < values.size(); ++i)
      p.push_back({double(i + 1), values[i], QString::fromStdString(labels[i])});
    return p;
  };
  ui::ChartSeriesStyle observed;
  observed.colour = QColor(0, 0, 139);  // dark blue
  observed.width = 2;
  observed.pointLabels = true;
  chart.addLine(QString::fromUtf8("Observado"), points(v.observed, v.observedLabels), observed);
  // The simulated line is added only when there are simulated values, so an observed-only chart
  // has one series.
  if (!v.simulated.empty()) {
    ui::ChartSeriesStyle simulated;
    simulated.colour = Qt::red;
    simulated.width = 2;
    chart.addLine(QString::fromUtf8("Simulado"), points(v.simulated, v.simulatedLabels), simulated);
  }
  // The path is plain concatenation, so workingFolder must end in a separator: folder W/ and id 7
  // give W/7.bmp.
  return chart.saveBitmap(workingFolder + std::to_string(v.id) + ".bmp");
}

// A nullopt r, from a constant series or no pairs, shows as indefinido.
std::string correlationText(const std::optional<double>& r) { return r ? base::formatGeneral(*r) : "indefinido"; }

}  // namespace hydrocycle
