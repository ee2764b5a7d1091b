#include "terrain/rdr_command.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "gisattr/agreement.hpp"
#include "platform/base/files.hpp"
#include "platform/base/folder_hold.hpp"
#include "platform/base/numtext.hpp"
#include "platform/base/run_temporaries.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/modules/surface/interpol.hpp"
#include "platform/gis/modules/surface/parallel.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/refsys.hpp"
#include "platform/gis/vector.hpp"
#include "platform/ui/ui.hpp"

namespace terrain {
namespace {

namespace fs = std::filesystem;

gis::WriteOptions writeOptions(const std::string& title, const std::string& units) {
  gis::WriteOptions o;
  o.title = title;
  o.valueUnits = units;
  return o;
}

bool isLeap(long long y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

int monthLength(long long y, int m) {
  static constexpr std::array<int, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : days[std::size_t(m - 1)];
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian calendar).
long long daysFromCivil(long long y, int m, int d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct Civil {
  long long y;
  int m, d;
};

Civil civilFromDays(long long z) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const int d = int(doy - (153 * mp + 2) / 5 + 1);
  const int m = int(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (m <= 2), m, d};
}

std::string two(long long v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02lld", v);
  return buf;
}

std::string field(long long v, int width) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%*lld", width, v);
  return buf;
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  out.reserve(s.size() * std::size_t(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

const std::string kEol = "\r\n";

// The series are written under temporaries named after the run (base/run_temporaries.hpp).
constexpr std::string_view kOwner = "radarrain";

std::string periodLine(const RdrRequest& r) {
  return "Procesamiento de los datos radar de " + std::to_string(r.firstMonth) + "/" + std::to_string(r.firstYear) +
         " a " + std::to_string(r.lastMonth) + "/" + std::to_string(r.lastYear);
}

// A log written line by line, so what went before a failure stays readable.
class Log {
 public:
  explicit Log(const fs::path& file) {
    base::removeCaseVariants(file);
    out_.open(file, std::ios::binary | std::ios::trunc);
    if (!out_) throw std::runtime_error("No se pudo escribir el archivo " + file.string());
  }
  void line(const std::string& text) {
    out_ << text << kEol;
    out_.flush();
  }

 private:
  std::ofstream out_;
};

gis::Frame blockFrame(const RdrRequest& r, const gis::VectorDoc& points) {
  gis::Frame f;
  f.cols = r.columns;
  f.rows = r.rows;
  f.minX = *base::parseTyped(r.xMin);
  f.maxX = *base::parseTyped(r.xMax);
  f.minY = *base::parseTyped(r.yMin);
  f.maxY = *base::parseTyped(r.yMax);
  f.refSystem = points.refSystem;
  f.refUnits = points.refUnits;
  f.unitDist = points.unitDist;
  return f;
}

std::vector<std::string> adcLines(const std::string& hour, std::size_t n, const std::string& min, const std::string& max) {
  const std::string records = std::to_string(n);
  return {"file format : IDRISI Values A.1", "file title  : temporary file", "file type   : ascii",
          "records     : " + records, "fields      : 2", "field 0     : idr_id", "data type   : integer",
          "format      : 0", "min. value  : 1", "max. value  : " + records, "display min : 1",
          "display max : " + records, "value units : identifiers", "value error : unknown", "flag value  : none",
          "flag def'n  : na", "legend cats : 0", "field 1     : " + hour, "data type   : real", "format      : 0",
          "min. value  : " + min, "max. value  : " + max, "display min : " + min, "display max : " + max,
          "value units : mm", "value error : unknown", "flag value  : none", "flag def'n  : na", "legend cats : 0"};
}

// The files of a folder in the order they are taken: by name without case, dot-files left out.
std::vector<fs::path> radarFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (e.is_regular_file() && !name.empty() && name[0] != '.') files.push_back(e.path());
  }
  std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
    const std::string la = base::lowerCase(a.filename().string()), lb = base::lowerCase(b.filename().string());
    return la != lb ? la < lb : a.filename().string() < b.filename().string();
  });
  return files;
}

// The series of one square: text waiting to be appended to its temporary files.
struct SquareSeries {
  std::string hourly, daily;
  fs::path hourlyTemp, dailyTemp, hourlyTarget, dailyTarget;
};

void append(const fs::path& file, std::string& text) {
  if (text.empty()) return;
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out << text;
  out.close();
  if (!out) throw std::runtime_error("No se pudo escribir el archivo " + file.string());
  text.clear();
}

// One hour of the block: the value of each square, or nothing when the hour is missing.
struct Hour {
  bool present = false;
  std::vector<long long> tenths;  // the hourly values, tenths of mm
};

Hour readHour(const fs::path& raster, const RdrRequest& r, std::string& problem) {
  Hour h;
  auto found = base::resolveExisting(raster.string());
  if (!found) {
    problem = "imagen no creada (negativa o ausente)";
    return h;
  }
  gis::Raster ras;
  try {
    ras = gis::readRaster(*found);
  } catch (const std::exception& e) {
    problem = std::string("imagen ilegible (") + e.what() + ")";
    return h;
  }
  if (ras.frame().cols != r.columns || ras.frame().rows != r.rows) {
    problem = "imagen de " + std::to_string(ras.frame().cols) + " x " + std::to_string(ras.frame().rows) +
              " celdas, el bloque tiene " + std::to_string(r.columns) + " x " + std::to_string(r.rows);
    return h;
  }
  h.tenths.resize(ras.cells.size());
  for (std::size_t i = 0; i < ras.cells.size(); ++i) {
    const double v = double(ras.cells[i]) * 10;
    if (!std::isfinite(v)) {
      problem = "imagen con valores no finitos";
      h.tenths.clear();
      return h;
    }
    if (std::abs(v) > 1e15) {
      problem = "imagen con un valor fuera de rango (" + base::formatGeneral(double(ras.cells[i]), 7) + " mm)";
      h.tenths.clear();
      return h;
    }
    h.tenths[i] = (long long)std::nearbyint(v);  // halves to even
  }
  h.present = true;
  return h;
}

void writeSeriesStaged(const RdrRequest& r, Log& log, std::vector<SquareSeries>& series);

// The series under temporary names, put in place at the end; a failure removes the temporary
// files and leaves the series of earlier runs as they were.
void writeSeries(const RdrRequest& r, Log& log) {
  std::vector<SquareSeries> series;
  try {
    writeSeriesStaged(r, log, series);
  } catch (...) {
    for (const SquareSeries& s : series)
      for (const fs::path& p : {s.hourlyTemp, s.dailyTemp}) {
        std::error_code ec;
        if (!p.empty()) fs::remove(p, ec);
      }
    throw;
  }
}

void writeSeriesStaged(const RdrRequest& r, Log& log, std::vector<SquareSeries>& series) {
  const std::string& W = r.workingFolder;
  const std::vector<int> squares = blockSquares(r.firstColumn, r.firstRow, r.columns, r.rows);
  series.resize(squares.size());
  for (std::size_t i = 0; i < squares.size(); ++i) {
    series[i].hourlyTarget = W + "MtH/" + std::to_string(squares[i]) + ".MtH";
    series[i].dailyTarget = W + "MtD/" + std::to_string(squares[i]) + ".MtD";
  }
  std::vector<long long> totals(squares.size());
  std::vector<char> dayMissing(squares.size());
  bool started = false, pendingDaily = false;
  long long missingHours = 0;
  const std::string fillers = repeat(" -990", 24);
  const std::string blank8(8, ' ');

  static constexpr std::array<int, 12> tableDays{31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  long long dayTotal = 0, dayDone = 0;
  for (long long y = r.firstYear; y <= r.lastYear; ++y)
    for (int m = y == r.firstYear ? r.firstMonth : 1; m <= (y == r.lastYear ? r.lastMonth : 12); ++m)
      dayTotal += tableDays[std::size_t(m - 1)];

  auto endPendingDaily = [&] {
    if (!pendingDaily) return;
    for (SquareSeries& s : series) s.daily += kEol;
    pendingDaily = false;
  };
  auto flush = [&] {
    for (SquareSeries& s : series) {
      append(s.hourlyTemp, s.hourly);
      append(s.dailyTemp, s.daily);
    }
  };

  for (long long y = r.firstYear; y <= r.lastYear; ++y) {
    int dayCount = 0;
    for (int m = y == r.firstYear ? r.firstMonth : 1; m <= (y == r.lastYear ? r.lastMonth : 12); ++m) {
      for (int d = 1; d <= tableDays[std::size_t(m - 1)]; ++d) {
        ++dayCount;
        ++dayDone;
        if (!started) {
          // The run's first hour: the temporary files are made empty.
          for (SquareSeries& s : series) {
            s.hourlyTemp = base::runTemporaryBeside(s.hourlyTarget, kOwner);
            s.dailyTemp = base::runTemporaryBeside(s.dailyTarget, kOwner);
          }
          started = true;
        }
        if (m == 2 && d == 29 && !isLeap(y)) {
          for (SquareSeries& s : series) s.daily += field(-10, 5);
          pendingDaily = true;
          continue;
        }
        if (m == 1 && d == 1) {
          endPendingDaily();
          for (std::size_t i = 0; i < squares.size(); ++i) {
            series[i].hourly += field(squares[i], 10) + field(y, 5) + "    1    2    1" + kEol;
            std::string& daily = series[i].daily;
            daily += field(squares[i], 10) + field(y, 5) + "   24    1    1" + kEol;
            for (int block = 0; block < 2; ++block) {
              for (int l = 0; l < 15; ++l) daily += fillers + kEol;
              daily += repeat(" -990", 6) + kEol;
            }
          }
        }
        const std::string dateText = field(y, 4) + field(m, 2) + field(d, 2);
        for (SquareSeries& s : series) s.hourly += dateText + fillers + kEol + blank8 + fillers + kEol + blank8;
        std::fill(totals.begin(), totals.end(), 0);
        std::fill(dayMissing.begin(), dayMissing.end(), 0);
        const long long day = daysFromCivil(y, m, d);
        for (int h = 0; h < 24; ++h) {
          const long long t = day * 24 + h + 1 - r.utcShift;
          const long long rasterDay = t >= 0 ? t / 24 : (t - 23) / 24;
          const Civil c = civilFromDays(rasterDay);
          const std::string name =
              std::to_string(c.y) + two(c.m) + two(c.d) + two(t - rasterDay * 24);
          const fs::path raster = W + "U14/" + name + ".rst";
          std::string problem;
          const Hour hour = readHour(raster, r, problem);
          if (!hour.present) {
            ++missingHours;
            log.line(raster.string() + " : " + problem);
          }
          for (std::size_t i = 0; i < squares.size(); ++i) {
            long long v;
            if (hour.present) {
              v = hour.tenths[i];
              if (!dayMissing[i]) totals[i] += v;
            } else {
              v = (long long)r.missingHour * 10;
              if (r.missingHour == -1) dayMissing[i] = 1;
            }
            series[i].hourly += field(v, 5);
          }
        }
        for (std::size_t i = 0; i < squares.size(); ++i) {
          series[i].hourly += kEol;
          series[i].daily += field(dayMissing[i] ? -10 : totals[i], 5);
        }
        pendingDaily = true;
        if (dayCount % 24 == 0 || dayCount == 366) endPendingDaily();
        ui::progress("Series: " + std::to_string(d) + "/" + std::to_string(m) + "/" + std::to_string(y), dayDone,
                     dayTotal);
      }
      if (started) flush();
    }
  }
  if (started) {
    endPendingDaily();
    flush();
    // The period is done: the series take their names.
    for (SquareSeries& s : series) {
      base::removeCaseVariants(s.hourlyTarget);
      base::replaceFile(s.hourlyTemp, s.hourlyTarget);
      base::removeCaseVariants(s.dailyTarget);
      base::replaceFile(s.dailyTemp, s.dailyTarget);
    }
  }
  log.line(std::to_string(missingHours) + " imágenes raster ausentes.");
}

// The text of each radar value in a values file (the general format with 7 significant digits)
// and the number it reads back to, kept for the values met so far: radar hours repeat a few
// values (zero above all) over and over.
class ValueTexts {
 public:
  struct Entry {
    std::string text;
    double value = 0;
  };
  const Entry& of(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    auto it = cache_.find(bits);
    if (it != cache_.end()) return it->second;
    if (cache_.size() > 4000000) cache_.clear();
    Entry e;
    e.text = base::formatGeneral(double(v), 7);
    e.value = base::parseNumber(e.text).value_or(0.0);
    return cache_.emplace(bits, std::move(e)).first->second;
  }

 private:
  std::unordered_map<std::uint32_t, Entry> cache_;
};

// The radar cell points and the block's raster. The points stay where they are from hour to hour:
// the squares whose centre lies on points (they take the mean of those points) are found once,
// and the points' features are kept to carry each hour's values. Every other square is the
// inverse-squared-distance average of all the points, summed directly.
class RadarGrid {
 public:
  RadarGrid(const gis::Vector& points, const gis::Frame& frame) : frame_(frame), features_(points.features), original_(points.features) {
    for (std::size_t f = 0; f < features_.size(); ++f) {
      const double id = features_[f].id;
      if (id == std::floor(id) && id >= 1 && id <= 1e15) {
        maxId_ = std::max(maxId_, (long long)id);
        ids_.push_back((long long)id);
        for (const auto& part : features_[f].parts)
          for (const auto& p : part) {
            x_.push_back(p.x);
            y_.push_back(p.y);
            pointFeature_.push_back(f);
          }
      } else {
        allListed_ = false;
      }
    }
    onPoints_.resize(frame.cellCount());
    for (std::size_t i = 0; i < frame.cellCount(); ++i) {
      const double cx = frame.centreX(int(i % std::size_t(frame.cols))), cy = frame.centreY(int(i / std::size_t(frame.cols)));
      for (std::size_t j = 0; j < x_.size(); ++j)
        if (x_[j] == cx && y_[j] == cy) onPoints_[i].push_back(j);
    }
  }

  // Whether an hour of `count` values lists every point (then it can join a batch).
  bool listsAll(std::size_t count) const { return allListed_ && !x_.empty() && maxId_ <= (long long)count; }

  // Hours interpolated together.
  static constexpr std::size_t kBatch = 24;

  // The block's cells of up to kBatch hours that list every point, one raster each. Each weight
  // is worked out once for all the hours of the batch.
  std::vector<std::vector<float>> hours(const std::vector<const std::vector<double>*>& batch) const {
    const std::size_t n = x_.size(), count = batch.size(), cells = frame_.cellCount();
    // Point by point, the batch's hours of each point together (unused hours 0).
    std::vector<double> v(n * kBatch, 0.0);
    for (std::size_t b = 0; b < count; ++b)
      for (std::size_t j = 0; j < n; ++j) v[j * kBatch + b] = (*batch[b])[std::size_t(ids_[pointFeature_[j]]) - 1];
    std::vector<std::vector<float>> out(count, std::vector<float>(cells));
    gis::surface::parallelFor((long long)cells, [&](long long ci) {
      const std::size_t i = std::size_t(ci);
      double sums[kBatch] = {};
      const std::vector<std::size_t>& on = onPoints_[i];
      if (!on.empty()) {
        for (std::size_t j : on)
          for (std::size_t b = 0; b < kBatch; ++b) sums[b] += v[j * kBatch + b];
        for (std::size_t b = 0; b < count; ++b) out[b][i] = float(sums[b] / double(on.size()));
        return;
      }
      const double cx = frame_.centreX(int(i % std::size_t(frame_.cols)));
      const double cy = frame_.centreY(int(i / std::size_t(frame_.cols)));
      // Two hours to a register, the whole batch held in registers across the points.
      typedef double Pair __attribute__((vector_size(16)));
      Pair acc[kBatch / 2] = {};
      double weight = 0;
      for (std::size_t j = 0; j < n; ++j) {
        const double dx = x_[j] - cx, dy = y_[j] - cy, inv = 1 / (dx * dx + dy * dy);
        weight += inv;
        const Pair w = {inv, inv};
        const double* vj = v.data() + j * kBatch;
        for (std::size_t b = 0; b < kBatch / 2; ++b) {
          Pair pv;
          std::memcpy(&pv, vj + 2 * b, sizeof pv);
          acc[b] += w * pv;
        }
      }
      for (std::size_t b = 0; b < count; ++b) out[b][i] = float(acc[b / 2][b % 2] / weight);
    });
    return out;
  }

  // The points carrying an hour's values as identifiers (an hour that lists every point).
  const std::vector<gis::Feature>& carrying(const std::vector<double>& values) {
    for (std::size_t f = 0; f < features_.size(); ++f) features_[f].id = values[std::size_t(ids_[f]) - 1];
    return features_;
  }

  // An hour that lists only some of the points (or points with odd identifiers): the features
  // listed and a full interpolation from them.
  std::pair<const std::vector<gis::Feature>*, std::vector<float>> partialHour(const std::vector<double>& values) {
    partial_.clear();
    std::vector<gis::Station> stations;
    for (const gis::Feature& f : original_) {
      const double id = f.id;
      if (id != std::floor(id) || id < 1 || id > double(values.size())) continue;
      partial_.push_back({values[std::size_t(id) - 1], f.parts});
      for (const auto& part : f.parts)
        for (const auto& p : part) stations.push_back({p.x, p.y, partial_.back().id});
    }
    if (stations.empty()) return {&partial_, {}};
    return {&partial_, gis::interpolate(stations, frame_, gis::InterpolModel::WeightedAverage, 2.0)};
  }

 private:
  gis::Frame frame_;
  std::vector<gis::Feature> features_;  // the points, carrying the last hour's values
  std::vector<gis::Feature> original_;  // the points with their own identifiers
  std::vector<gis::Feature> partial_;
  std::vector<long long> ids_;
  std::vector<double> x_, y_;
  std::vector<std::size_t> pointFeature_;
  std::vector<std::vector<std::size_t>> onPoints_;
  long long maxId_ = 0;
  bool allListed_ = true;
};

// The squares' reference system, the one the radar points are projected into: it must be found
// and be a projection (the points are in latitude and longitude; "plane" has none to take them to).
std::string outputRefProblem(const RdrRequest& r) {
  const std::string shown = r.outputRefSystemText.empty() ? r.outputRefSystem : r.outputRefSystemText;
  const std::string what = "Elija con \"...\" el sistema de referencia de los cuadros o escriba el nombre de un "
                           "archivo .ref que exista (por ejemplo utm-14n.ref).";
  if (r.outputRefSystem.empty()) {
    if (shown.empty()) return "Sistema georeferencia : falta el sistema de referencia de los cuadros. " + what;
    return "Sistema georeferencia : no se encontró el sistema de referencia \"" + shown +
           "\" (se busca en la carpeta de sistemas de referencia " + gis::Engine::instance().GetGeorefFolder() +
           ", en la de trabajo y en las de recursos). " + what;
  }
  const auto file = base::resolveExisting(r.outputRefSystem + ".ref");
  if (!file)
    return "Sistema georeferencia : no se encontró el sistema de referencia " + r.outputRefSystem + ".ref. " + what;
  bool plane = false;
  try {
    plane = gis::readRefSystem(*file).isPlane();
  } catch (const std::exception&) {
    // An unreadable file is the projection's to report, naming what it could not read.
  }
  if (plane)
    return "Sistema georeferencia : \"" + shown + "\" es un sistema plano, sin proyección: los puntos radar, en "
           "latitud y longitud, no se pueden llevar a él. " + what;
  return {};
}

}  // namespace

std::vector<int> blockSquares(int firstColumn, int firstRow, int columns, int rows) {
  std::vector<int> out;
  out.reserve(std::size_t(columns) * std::size_t(rows));
  for (int i = 0; i < columns * rows; ++i) {
    const int column = firstColumn + i % columns;
    const int row = firstRow + rows - 1 - i / columns;
    out.push_back(column * 100 + row);
  }
  return out;
}

std::optional<std::string> radarHourName(const std::string& name) {
  if (name.size() < 15) return std::nullopt;
  const std::string date = name.substr(5, 8), hour = name.substr(name.size() - 2);
  for (char c : date + hour)
    if (c < '0' || c > '9') return std::nullopt;
  const int y = std::stoi(date.substr(0, 4)), m = std::stoi(date.substr(4, 2)), d = std::stoi(date.substr(6, 2));
  if (m < 1 || m > 12 || d < 1 || d > monthLength(y, m) || std::stoi(hour) > 23) return std::nullopt;
  return date + hour;
}

std::string rdrProblem(const RdrRequest& r) {
  std::error_code ec;
  if (r.radarFolder.empty() || !fs::is_directory(base::normalizeSeparators(r.radarFolder), ec))
    return "No existe el directorio " + r.radarFolder;
  for (const auto& [field, text] : {std::pair{"Extensión, X mínima", &r.xMin}, std::pair{"Extensión, X máxima", &r.xMax},
                                     std::pair{"Extensión, Y mínima", &r.yMin}, std::pair{"Extensión, Y máxima", &r.yMax}})
    if (std::string problem = base::typedFieldProblem(field, *text); !problem.empty()) return problem;
  const auto x0 = base::parseTyped(r.xMin), x1 = base::parseTyped(r.xMax), y0 = base::parseTyped(r.yMin), y1 = base::parseTyped(r.yMax);
  if (!x0 || !x1 || !y0 || !y1 || !(*x0 < *x1) || !(*y0 < *y1))
    return "Extensión : cuatro números, mínimo menor que máximo.";
  if (r.firstColumn < 1 || r.firstRow < 1 || r.columns < 1 || r.rows < 1 || r.firstColumn + r.columns - 1 > 99 ||
      r.firstRow + r.rows - 1 > 99)
    return "Cuadros CEQUEAU : columnas y líneas de 1 a 99; el bloque pasa de la columna o la línea 99.";
  if (r.firstMonth < 1 || r.firstMonth > 12 || r.lastMonth < 1 || r.lastMonth > 12 || r.missingHour < -1 ||
      r.missingHour > 0)
    return "Periodo : meses de 1 a 12.";
  if (r.lastYear * 12 + r.lastMonth < r.firstYear * 12 + r.firstMonth)
    return "Periodo vacío: el final " + std::to_string(r.lastMonth) + "/" + std::to_string(r.lastYear) +
           " es anterior al inicio " + std::to_string(r.firstMonth) + "/" + std::to_string(r.firstYear) + ".";
  if (r.convert) {
    if (!base::resolveExisting(r.workingFolder + "hrapgeonmr.vct"))
      return "Requiere el vector " + r.workingFolder + "hrapgeonmr.vct";
    if (r.outputRefSystem.find('*') != std::string::npos) return "Sistema georeferencia : un nombre sin \"*\".";
    if (std::string problem = outputRefProblem(r); !problem.empty()) return problem;
    // The radar cells are projected into the squares' system before their values are spread on
    // the squares.
    return gisattr::LayerCheck()
        .projectable({"las celdas radar", base::resolveExisting(r.workingFolder + "hrapgeonmr.vct")->string(),
                      std::nullopt, true},
                     r.outputRefSystem, "los cuadros CEQUEAU no pueden tomar sus valores",
                     "Elija en \"Sistema georeferencia\" el sistema de los cuadros: uno que el programa encuentre "
                     "y que los sitúe sobre la Tierra (latlong, utm-14n...).")
        .problem();
  }
  return {};
}

void st4Rst(const RdrRequest& r) {
  const std::string& W = r.workingFolder;
  gis::Engine& e = gis::Engine::instance();
  Log log(W + "InfSt4Rst.txt");
  log.line(periodLine(r));
  e.RunModule("Project", "2*" + W + "hrapgeonmr.vct*" + e.GetGeorefFolder() + "latlong.ref*" + W + "~$~hrapnmr.vct*" +
                             r.outputRefSystem);
  const gis::Vector points = gis::readVector(*base::resolveExisting(W + "~$~hrapnmr.vct"));
  const gis::Frame frame = blockFrame(r, points.doc);
  RadarGrid grid(points, frame);

  // Hours that list every radar point wait in a batch (a day's worth) and are interpolated
  // together; the others are interpolated on their own, after the batch before them.
  struct Waiting {
    std::string out;
    std::vector<double> values;
  };
  std::vector<Waiting> batch;
  auto writeHour = [&](const std::string& out, const std::vector<gis::Feature>& carrying, const std::vector<float>& cells) {
    base::removeCaseVariants(out + ".vct");
    gis::writeVector(out + ".vct", gis::ObjectType::Point, carrying, points.doc);
    base::removeCaseVariants(out + ".rst");
    gis::writeRaster(out + ".rst", frame, gis::DataType::Real, cells, writeOptions("", "mm"));
  };
  auto flush = [&] {
    if (batch.empty()) return;
    std::vector<const std::vector<double>*> values;
    for (const Waiting& w : batch) values.push_back(&w.values);
    const std::vector<std::vector<float>> cells = grid.hours(values);
    for (std::size_t b = 0; b < batch.size(); ++b) writeHour(batch[b].out, grid.carrying(batch[b].values), cells[b]);
    batch.clear();
  };

  const fs::path folder = base::normalizeSeparators(r.radarFolder);
  const std::vector<fs::path> files = radarFiles(folder);
  long long negatives = 0, done = 0;
  bool extentWritten = false;
  ValueTexts texts;
  std::vector<float> values;
  std::vector<double> written;
  for (const fs::path& file : files) {
    ui::progress("Radar: " + file.filename().string(), done++, (long long)files.size());
    const auto H = radarHourName(file.filename().string());
    if (!H) {
      log.line(file.string() + " : nombre sin fecha (caracteres 6 a 13) y hora (2 últimos) válidas; archivo omitido");
      continue;
    }
    const std::string bytes = base::readFileBytes(file);
    values.resize(bytes.size() / 4);
    if (!values.empty()) std::memcpy(values.data(), bytes.data(), values.size() * 4);  // little-endian host
    const std::string out = W + "U14/" + *H;

    // The values file, and the extremes as the loop of the values finds them. Each value enters
    // the rest of the chain as the number its text in the values file reads back to.
    std::string avl;
    avl.reserve(values.size() * 12);
    written.resize(values.size());
    float min = 0, max = 0;
    bool finite = true;
    for (std::size_t k = 0; k < values.size(); ++k) {
      const float v = values[k];
      if (!std::isfinite(v)) finite = false;
      if (k == 0) min = max = v;
      else if (v < min) min = v;
      else if (v > max) max = v;
      const ValueTexts::Entry& t = texts.of(v);
      avl += std::to_string(k + 1);
      avl += ' ';
      avl += t.text;
      avl += kEol;
      written[k] = t.value;
    }
    base::removeCaseVariants(out + ".avl");
    base::writeFileAtomically(out + ".avl", avl);
    if (values.empty()) {
      log.line(out + " : imagen vacía");
      ++negatives;
      continue;
    }
    if (!finite) {
      log.line(out + " : imagen con datos no numéricos");
      ++negatives;
      continue;
    }
    if (max < 0) {
      log.line(out + " : imagen con datos negativos");
      ++negatives;
      continue;
    }
    const std::string minText = base::formatGeneral(double(min), 7), maxText = base::formatGeneral(double(max), 7);
    base::removeCaseVariants(out + ".adc");
    base::writeTextLines(out + ".adc", adcLines(*H, values.size(), minText, maxText));
    if (!extentWritten) {
      // The extent as typed, with "." as decimal point.
      std::vector<std::string> extent{r.xMin, r.xMax, r.yMin, r.yMax};
      for (std::string& t : extent) t = base::typedDecimalPoint(t);
      base::writeTextLines(W + "~$~ExtCdr.txt", extent);
      extentWritten = true;
    }
    if (grid.listsAll(written.size())) {
      batch.push_back({out, written});
      if (batch.size() == RadarGrid::kBatch) flush();
      continue;
    }
    flush();
    const auto [kept, cells] = grid.partialHour(written);
    if (cells.empty()) throw std::runtime_error("Ningún punto de " + W + "~$~hrapnmr.vct figura en " + out + ".avl");
    writeHour(out, *kept, cells);
  }
  flush();
  log.line(std::to_string(negatives) + " imágenes negativas.");
}

void radarSeries(const RdrRequest& r) {
  if (std::string problem = rdrProblem(r); !problem.empty()) throw std::runtime_error(problem);
  const std::string& W = r.workingFolder;
  const base::FolderHold hold(W);  // its "~$~" files and their cleanup: one program at a time in W
  for (const char* sub : {"U14", "MtH", "MtD"}) fs::create_directories(W + sub);
  // Series left under temporary names by runs that were killed.
  for (const char* sub : {"MtH", "MtD"}) base::removeDeadRunTemporaries(W + sub, kOwner);
  Log log(W + "InfRstCqu.txt");
  log.line(periodLine(r));
  if (r.convert) st4Rst(r);
  for (const fs::path& f : base::listMatching(W, "~$~*.*")) {
    std::error_code ec;
    fs::remove(f, ec);
  }
  writeSeries(r, log);
}

std::string rdrDoneMessage(const std::string& W) {
  return "Ver archivos " + W + "Inf---.txt para la lista las imágenes negativas y/o ausentes.";
}

}  // namespace terrain
