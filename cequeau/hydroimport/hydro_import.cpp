#include "cequeau/hydroimport/hydro_import.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <stdexcept>

#include "cequeau/station_cells.hpp"
#include "gisattr/field_numbers.hpp"
#include "platform/base/files.hpp"
#include "platform/base/folder_hold.hpp"
#include "platform/base/numtext.hpp"
#include "platform/db/database.hpp"
#include "platform/db/sources/table_source.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/vector.hpp"
#include "platform/gis/zone_listing.hpp"
#include "platform/ui/ui.hpp"

namespace hydroimport {

namespace fs = std::filesystem;

namespace {

std::string trimmed(const std::string& s) {
  const std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  const std::size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// A whole text of digits with an optional sign ("007" is 7); blanks around it allowed.
bool integerText(const std::string& text, long long& value) {
  const std::string t = trimmed(text);
  if (t.empty()) return false;
  const char* first = t.data();
  const char* last = t.data() + t.size();
  if (*first == '+') ++first;
  auto [end, ec] = std::from_chars(first, last, value);
  return ec == std::errc() && end == last && first != last;
}

bool nameProblem(const std::string& s) {
  for (unsigned char c : s)
    if (c < 0x20 || c == 0x7f) return true;
  return s.find_first_of("*/\\") != std::string::npos || s.find("..") != std::string::npos;
}

// Whether a cell of the raster holds one of the stations (0 is the background, never a station).
bool holdsAnyStation(const fs::path& rst, const std::set<long long>& stations) {
  const gis::Raster raster = gis::readRaster(rst);
  for (const float v : raster.cells)
    if (v != 0 && std::isfinite(v) && std::fabs(v) < 9e18f && v == std::trunc(v) && stations.count((long long)v))
      return true;
  return false;
}

std::string two(int v) { return v < 10 ? "0" + std::to_string(v) : std::to_string(v); }

// The separator as the form's combo shows it.
std::string shownSeparator(char c) {
  if (c == ' ') return "<espacio>";
  if (c == '\t') return "<tabulador>";
  return "\"" + std::string(1, c) + "\"";
}

// The monthly-row table as written, read record by record from its image: per record the station,
// year and month texts and, for the records an import reads, the 31 days (NULL where the line ends
// before the day's column).
constexpr std::size_t kColumns = 34;  // station, year, month, days 1 to 31

struct MonthRecord {
  std::vector<db::Value> fields = std::vector<db::Value>(kColumns);  // the first kColumns columns
  std::size_t written = 0;   // fields the line has (once its days are read)
  bool moreWritten = false;  // a field after the 31 days that is not empty (likewise)
  long long year = 0, month = 0;
  const db::Value& station() const { return fields[0]; }
  const db::Value& day(int d) const { return fields[std::size_t(d + 2)]; }
};

struct MonthTable {
  db::Database image;
  gisattr::TableRows rows;           // the table as the messages name it
  std::vector<std::string> columns;  // the names of the first kColumns columns
  long long records = 0;
  bool endsInLineBreak = true;
};

const std::vector<std::string> kRecordKeys = {"estación", "año", "mes"};

std::string recordName(const MonthRecord& rec, long long place) {
  return gisattr::rowName(kRecordKeys, {rec.fields[0], rec.fields[1], rec.fields[2]}, place);
}

std::string tableName(const MonthTable& t) { return "la tabla " + t.rows.table + " (" + t.rows.source + ")"; }

// The whole number a station, year or month is written as ("007" is 7); none for anything else.
std::optional<long long> wholeText(const db::Value& v) {
  long long n = 0;
  if (v.isText() && integerText(v.text(), n)) return n;
  return std::nullopt;
}

// Whether the last bytes of the file end a line (a file cut in the middle of a line does not).
bool endsInLineBreak(const fs::path& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  const std::streamoff size = in.tellg();
  if (size <= 0) return true;
  const std::streamoff tail = std::min<std::streamoff>(size, 4);
  std::string bytes(std::size_t(tail), '\0');
  in.seekg(size - tail);
  in.read(bytes.data(), tail);
  std::size_t n = bytes.size();
  while (n > 0 && bytes[n - 1] == '\0') --n;  // a two-byte character set
  return n == 0 || bytes[n - 1] == '\n' || bytes[n - 1] == '\r';
}

// Opens the table through the table sources, the first line naming the columns, every field as
// written.
MonthTable openMonthTable(const ImportRequest& r) {
  const fs::path file = *base::resolveExisting(r.table);
  MonthTable t{db::openDelimitedText(file, db::TextLayout{r.separator[0], true})};
  t.rows.table = t.image.tables().front();
  t.rows.source = r.table;
  t.rows.keys = kRecordKeys;
  const std::vector<db::ColumnInfo> columns = t.image.columns(t.rows.table);
  for (std::size_t c = 0; c < kColumns; ++c)
    t.columns.push_back(c < columns.size() ? columns[c].name : "F" + std::to_string(c + 1));
  t.records = t.image.rowCount(t.rows.table);
  t.endsInLineBreak = endsInLineBreak(file);
  return t;
}

// The refusal of a record whose year or month is no whole number.
std::string yearMonthRefusal(const MonthTable& t, const MonthRecord& rec, long long place, char separator) {
  // Columns written with another separator than the one chosen: the station, year and month hold
  // it (a line of one column, or a ";" table with decimal commas read at its commas), and the
  // record is named by its place.
  std::string other;
  for (const char c : std::string(";\t,|"))
    if (c != separator)
      for (std::size_t f = 0; f < 3 && other.empty(); ++f)
        if (rec.fields[f].isText() && rec.fields[f].text().find(c) != std::string::npos) other = shownSeparator(c);
  std::string refusal = "El registro " + (other.empty() ? recordName(rec, place) : std::to_string(place)) + " de " +
                        tableName(t) +
                        " no tiene un año y un mes válidos en las columnas 2 y 3: el año debe ser un número "
                        "entero y el mes un número entero de 1 a 12.";
  if (!other.empty())
    refusal += " Sus columnas no parecen separadas por " + shownSeparator(separator) +
               " (el separador de columnas elegido) sino por " + other + ": elija ese separador.";
  return refusal;
}

// Steps through the records in table order: refuses one whose year or month is no whole number
// (every record: a table that cannot say its months cannot be imported), and calls
// visit(record, place, readDays) with its station, year and month read; readDays() reads the rest.
template <typename Visit>
void forEachRecord(const MonthTable& t, char separator, Visit visit) {
  db::Cursor c = t.image.query("SELECT * FROM " + db::quoteId(t.rows.table) + " ORDER BY " +
                               t.image.rowKey(t.rows.table));
  const int n = c.columnCount();
  MonthRecord rec;
  long long place = 0;
  auto readDays = [&] {
    rec.written = 0;
    rec.moreWritten = false;
    bool ended = false;
    for (int i = 0; i < n; ++i) {
      db::Value v = i < 3 ? rec.fields[std::size_t(i)] : c.value(i);
      if (v.isNull()) ended = true;
      if (!ended) ++rec.written;
      if (std::size_t(i) < kColumns)
        rec.fields[std::size_t(i)] = std::move(v);
      else if (!v.isNull() && !v.text().empty())
        rec.moreWritten = true;
    }
    for (std::size_t i = std::size_t(n); i < kColumns; ++i) rec.fields[i] = db::Value();
  };
  while (c.next()) {
    ++place;
    for (int i = 0; i < 3; ++i) rec.fields[std::size_t(i)] = i < n ? c.value(i) : db::Value();
    const auto year = wholeText(rec.fields[1]), month = wholeText(rec.fields[2]);
    if (!year || !month || *month < 1 || *month > 12)
      throw std::runtime_error(yearMonthRefusal(t, rec, place, separator));
    rec.year = *year;
    rec.month = *month;
    visit(rec, place, readDays);
  }
}

// Calls take.record(record, place, station) for each record of one of `stations` in the period's
// years, then take.day(record, place, station, day, value) for each day of the period (within its
// month) that it gives, whatever its value.
template <typename Take>
void forEachDay(const MonthTable& t, const std::set<long long>& stations, const ImportRequest& r, Take& take) {
  const long long startKey = dateKey(r.startYear, r.startMonth, r.startDay);
  const long long endKey = dateKey(r.endYear, r.endMonth, r.endDay);
  forEachRecord(t, r.separator[0], [&](const MonthRecord& rec, long long place, auto& readDays) {
    const auto id = wholeText(rec.station());
    if (!id || !stations.count(*id)) return;
    if (rec.year < r.startYear || rec.year > r.endYear) return;
    readDays();
    take.record(rec, place, *id);
    const int days = monthLength(int(rec.year), int(rec.month));
    for (int d = 1; d <= days; ++d) {
      const long long k = dateKey(int(rec.year), int(rec.month), d);
      if (k < startKey || k > endKey) continue;
      take.day(rec, place, *id, d, rec.day(d));
    }
  });
}

// The value of a day: none when the line does not reach it, when it is the marker or when it is
// empty (a missing day); the number otherwise, read under its column's convention, or NotNumber.
db::NumberRead dayValue(const db::Value& v, const std::string& missing, db::Convention convention) {
  if (v.isNull() || trimmed(v.text()) == missing) return {};
  return db::readNumber(v, convention);
}

// The name of a day's column in the messages: "D5 (día 5)".
std::string dayField(const MonthTable& t, int d) {
  return t.columns[std::size_t(d + 2)] + " (día " + std::to_string(d) + ")";
}

// How the days of each day's column are written, from the days the import reads of it: the
// convention its texts show, else the one the file states or shows; a column whose texts show both
// keeps the first text of each and its record.
struct DayConventions {
  std::vector<db::Convention> of;
  std::string mixed;  // the refusal of a column that shows both, "" when none does
};

DayConventions dayConventions(const MonthTable& t, const std::set<long long>& stations, const ImportRequest& r) {
  struct Scan {
    gisattr::ConventionSettler settler{32};
    const std::string missing;
    void record(const MonthRecord&, long long, long long) {}
    void day(const MonthRecord& rec, long long place, long long, int d, const db::Value& v) {
      if (v.isNull() || trimmed(v.text()) == missing) return;
      settler.add(std::size_t(d), v, [&] { return recordName(rec, place); });
    }
  };
  Scan scan{gisattr::ConventionSettler(32), trimmed(r.missing)};
  forEachDay(t, stations, r, scan);
  std::vector<std::string> fields(1);
  for (int d = 1; d < 32; ++d) fields.push_back(std::size_t(d + 2) < t.columns.size() ? dayField(t, d) : "");
  DayConventions c;
  c.mixed = scan.settler.settle(t.rows, fields, t.image.decimalOf(t.rows.table), c.of);
  return c;
}

// Before anything is written: every day the import would read of `stations` is a number under
// its column's convention, the marker or empty, no such column shows both conventions, and no such
// record has more columns than its days. The conventions the days are read by.
std::vector<db::Convention> requireDayNumbers(const MonthTable& t, const std::set<long long>& stations,
                                              const ImportRequest& r) {
  const DayConventions conventions = dayConventions(t, stations, r);
  struct Check {
    const MonthTable& t;
    const ImportRequest& r;
    const std::vector<db::Convention>& conventions;
    const std::string missing;
    std::string field, row;
    db::Value value;
    long long count = 0;
    void record(const MonthRecord& rec, long long place, long long) {
      if (!rec.moreWritten) return;
      std::string refusal = "El registro " + recordName(rec, place) + " de " + tableName(t) + " tiene " +
                            std::to_string(rec.written) + " columnas separadas por " +
                            shownSeparator(r.separator[0]) +
                            ", más que la estación, el año, el mes y los 31 días";
      refusal += r.separator == "," ? ": escriba entre comillas los números con coma decimal, o separe las columnas "
                                      "con \";\"."
                                    : ".";
      throw std::runtime_error(refusal);
    }
    void day(const MonthRecord& rec, long long place, long long, int d, const db::Value& v) {
      if (dayValue(v, missing, conventions[std::size_t(d)]).kind != db::NumberRead::Kind::NotNumber) return;
      if (count++ > 0) return;
      field = dayField(t, d);
      row = recordName(rec, place);
      value = v;
    }
  } check{t, r, conventions.of, trimmed(r.missing)};
  forEachDay(t, stations, r, check);
  if (!conventions.mixed.empty()) throw std::runtime_error(conventions.mixed);
  if (check.count == 0) return conventions.of;
  std::string refusal = gisattr::notANumberMessage(t.rows, check.field, check.row, check.value, check.count - 1);
  // A mark may be meant as the missing value: the message says the one chosen.
  if (!check.missing.empty() && !db::readNumber(check.value).ambiguous)
    refusal += " El dato faltante elegido es \"" + check.missing + "\".";
  throw std::runtime_error(refusal);
}

// The identifiers of a station list file, one whole number per line (blank lines skipped).
std::set<long long> readStationList(const std::string& list) {
  std::set<long long> stations;
  const auto lines = base::readTextLines(*base::resolveExisting(list));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (trimmed(lines[i]).empty()) continue;
    long long id = 0;
    if (!integerText(lines[i], id))
      throw std::runtime_error("La línea " + std::to_string(i + 1) + " de la lista de estaciones " + list + " (\"" +
                               lines[i] + "\") no es un número entero.");
    stations.insert(id);
  }
  return stations;
}

}  // namespace

int monthLength(int year, int month) {
  static const int common[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  return month == 2 && year % 4 == 0 ? 29 : common[month - 1];
}

long long dateKey(int year, int month, int day) { return (long long)year * 10000 + month * 100 + day; }

std::string dateKeyText(int year, int month, int day) { return std::to_string(year) + two(month) + two(day); }

std::string importProblem(const ImportRequest& r) {
  if (trimmed(r.outputFolder).empty()) return "Seleccione la carpeta de salida.";
  if (!fs::is_directory(r.outputFolder)) return "La carpeta de salida " + r.outputFolder + " no existe.";
  if (r.vectorRoute) {
    if (r.stationVector.empty()) return "Seleccione el archivo vectorial de las estaciones hidrométricas.";
    if (r.zoneRaster.empty()) return "Seleccione la zona de estudio.";
  } else {
    if (r.stationList.empty()) return "Seleccione la estación hidrométrica (archivo vectorial o lista de estaciones).";
    if (!base::resolveExisting(r.stationList)) return "No se encontró la lista de estaciones " + r.stationList + ".";
  }
  if (r.table.empty()) return "Seleccione la base de datos hidrométricos.";
  if (r.separator.empty()) return "Elija el separador de columnas.";
  if (r.separator.size() != 1 || r.separator == "\"" || r.separator == "\r" || r.separator == "\n")
    return "El separador de columnas \"" + r.separator +
           "\" no sirve: elija un solo carácter que no sea comillas, como \",\", \";\", <espacio> o <tabulador>.";
  if (!base::resolveExisting(r.table)) return "No se encontró la base de datos hidrométricos " + r.table + ".";
  if (nameProblem(r.prefix))
    return "El prefijo \"" + r.prefix + "\" no puede contener \"*\", \"/\", \"\\\", \"..\" ni caracteres de control.";
  if (r.startDay < 1 || r.startDay > monthLength(r.startYear, r.startMonth))
    return "La fecha de inicio " + std::to_string(r.startDay) + "/" + std::to_string(r.startMonth) + "/" +
           std::to_string(r.startYear) + " no existe.";
  if (r.endDay < 1 || r.endDay > monthLength(r.endYear, r.endMonth))
    return "La fecha final " + std::to_string(r.endDay) + "/" + std::to_string(r.endMonth) + "/" +
           std::to_string(r.endYear) + " no existe.";
  if (dateKey(r.startYear, r.startMonth, r.startDay) > dateKey(r.endYear, r.endMonth, r.endDay))
    return "La fecha de inicio es posterior a la fecha final.";
  return {};
}

std::vector<std::string> dailyAdcLines(const DayValues& d) {
  const bool any = d.records > 0;
  const std::string imin = any ? std::to_string(d.idMin) : "na";
  const std::string imax = any ? std::to_string(d.idMax) : "na";
  const std::string vmin = any ? base::formatGeneral(d.valueMin) : "na";
  const std::string vmax = any ? base::formatGeneral(d.valueMax) : "na";
  return {"file format : IDRISI Values A.1",
          "file title  :",
          "file type   : ascii",
          "records     : " + std::to_string(d.records),
          "fields      : 2",
          "field 0     : idr_id",
          "data type   : integer",
          "format      : 0",
          "min. value  : " + imin,
          "max. value  : " + imax,
          "display min : " + imin,
          "display max : " + imax,
          "value units : identifiers",
          "value error : unknown",
          "flag value  : none",
          "flag def n  : na",
          "legend cats : 0",
          "field 1     : values",
          "data type   : real",
          "format      : 0",
          "min. value  : " + vmin,
          "max. value  : " + vmax,
          "display min : " + vmin,
          "display max : " + vmax,
          "value units : unspecified",
          "value error : unknown",
          "flag value  : none",
          "flag def n  : na",
          "legend cats : 0"};
}

std::string importWarnings(const ImportResult& r) {
  auto joined = [](const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : "; ") + n;
    return out;
  };
  std::string out;
  if (!r.shortRecords.empty())
    out += "\nRegistros con menos columnas que días del mes (los días que faltan quedan sin valor): " +
           joined(r.shortRecords) + ".";
  if (!r.cutAtEnd.empty())
    out += "\nEl archivo termina a mitad del registro " + r.cutAtEnd + " (los días que faltan quedan sin valor).";
  if (!r.repeatedMonths.empty())
    out += "\nMeses de una estación repetidos (se importaron ambos registros): " + joined(r.repeatedMonths) + ".";
  return out.empty() ? out : "Advertencias:" + out;
}

ImportResult importHydrometric(const ImportRequest& r, base::MadeFiles* stationRasterMade) {
  if (std::string p = importProblem(r); !p.empty()) throw std::runtime_error(p);
  // Its "~$~EMt" files, its station list and its daily files go to the output folder, which may
  // be another program's working folder or another import's output: held for the whole import,
  // as the command holds the working folder.
  const base::FolderHold outputHold(r.outputFolder);
  gis::Engine& gis = gis::Engine::instance();
  const std::string O = r.outputFolder + "/";
  const std::string stationRaster = O + "~$~EMt.rst";
  const std::vector<fs::path> stationRasterFiles = {stationRaster, O + "~$~EMt.rdc"};

  // The list route takes the station raster a vector-route import left in O. When this form made
  // it, another window or program may have made its own since (other stations, another zone), and
  // the daily rasters would put this table's values on that one's cells.
  if (!r.vectorRoute && stationRasterMade && stationRasterMade->records(stationRaster) &&
      base::resolveExisting(stationRaster))
    stationRasterMade->require("Ejecute de nuevo \"Aceptar\" con el archivo vectorial de las estaciones (\".vct\") "
                               "y esta carpeta de salida.");

  // The stations whose days are read: the list's, or before the vector route writes its station
  // raster, the vector's (those that come out of the zone's cells are among them).
  std::string list = r.stationList;
  std::set<long long> stations;
  if (r.vectorRoute) {
    ui::progress("Estaciones hidrométricas...");
    // Stations that would mark no cell of the zone give an empty list and daily files of nothing,
    // over the earlier import's: refused before anything is written.
    cequeau::requireStationsMarkCells(r.stationVector,
                                      {r.zoneRaster, "la zona de estudio", "no se importaría ninguna estación",
                                       "no se importaría esa estación", "no se importarían esas estaciones"},
                                      cequeau::StationIds::Whole);
    for (const gis::Feature& f : gis::readVector(r.stationVector).features)
      if (std::isfinite(f.id) && f.id == std::trunc(f.id) && std::fabs(f.id) < 9e18) stations.insert((long long)f.id);
  } else {
    stations = readStationList(list);
  }

  // The list route's daily rasters put each listed station's values on its cells of the station
  // raster a vector-route import left in O. One that holds none of the listed stations (a vector
  // import that failed after its first step leaves it all zeros; or one of other stations) would
  // give daily rasters of zeros, reported as a success: refused before any daily file is touched.
  if (!r.vectorRoute)
    if (const auto found = base::resolveExisting(stationRaster); found && !holdsAnyStation(*found, stations))
      throw std::runtime_error("La imagen de estaciones " + stationRaster + " no tiene ninguna de las estaciones de " +
                               list +
                               " (una importación con el archivo vectorial no terminó, o fue de otras estaciones). "
                               "Ejecute de nuevo \"Aceptar\" con el archivo vectorial de las estaciones (\".vct\") "
                               "y esta carpeta de salida.");

  // The table, its years and months and the days read checked before anything is written.
  ui::progress("Leyendo " + r.table + "...");
  const MonthTable table = openMonthTable(r);
  const std::vector<db::Convention> dayConvention = requireDayNumbers(table, stations, r);

  if (r.vectorRoute) {
    // Should the run fail part way, the form's station raster is what this run wrote of it, or the
    // one it made before if still its own; never another program's.
    std::optional<base::MadeFiles::Remaking> remaking;
    if (stationRasterMade) remaking.emplace(*stationRasterMade, stationRasterFiles);
    try {
      gis.runModule("Initial", {stationRaster, "1", "1", "0", "1", r.zoneRaster});
      gis.runModule("Rastervector", {"1", "1", r.stationVector, stationRaster, "1"});
      gis.runModule("Extract", {stationRaster, stationRaster, "1", "1", O + "~$~EMt.avl"});
    } catch (...) {
      if (remaking) *stationRasterMade = remaking->afterFailure();
      throw;
    }
    if (stationRasterMade) *stationRasterMade = base::MadeFiles(stationRasterFiles);
    std::vector<std::string> ids;
    for (const gis::ZoneValue& z : gis::readZoneListing(O + "~$~EMt.avl")) ids.push_back(std::to_string(z.zone));
    base::writeTextLines(O + "EstMet.txt", ids);
    list = O + "EstMet.txt";
    stations = readStationList(list);
  }

  // The days of the period, in date order; monthFirst[(y - startYear) * 12 + m - 1] is the index
  // the first day of that month would have (only the start month lacks days of its own).
  const long long startKey = dateKey(r.startYear, r.startMonth, r.startDay);
  const long long endKey = dateKey(r.endYear, r.endMonth, r.endDay);
  std::vector<std::string> names;
  std::vector<long long> monthFirst;
  for (int y = r.startYear; y <= r.endYear; ++y)
    for (int m = 1; m <= 12; ++m) {
      const bool startMonth = y == r.startYear && m == r.startMonth;
      monthFirst.push_back((long long)names.size() - (startMonth ? r.startDay - 1 : 0));
      for (int d = 1; d <= monthLength(y, m); ++d) {
        const long long k = dateKey(y, m, d);
        if (k >= startKey && k <= endKey) names.push_back(r.prefix + dateKeyText(y, m, d));
      }
    }

  // The values of each day, gathered in memory before any daily file is touched.
  std::vector<std::string> text(names.size());
  std::vector<DayValues> docs(names.size());
  ImportResult result;
  struct Gather {
    const MonthTable& t;
    const ImportRequest& r;
    const std::vector<long long>& monthFirst;
    const std::vector<db::Convention>& conventions;
    std::vector<std::string>& text;
    std::vector<DayValues>& docs;
    ImportResult& result;
    const std::string missing;
    std::map<std::tuple<long long, long long, long long>, long long> monthRecord;
    void record(const MonthRecord& rec, long long place, long long id) {
      // Missing columns are missing values; the closing message names such records, and a
      // station-month met again.
      if (rec.written < std::size_t(monthLength(int(rec.year), int(rec.month))) + 3) {
        if (place == t.records && !t.endsInLineBreak)
          result.cutAtEnd = recordName(rec, place);
        else
          result.shortRecords.push_back(recordName(rec, place));
      }
      if (!monthRecord.emplace(std::make_tuple(id, rec.year, rec.month), place).second)
        result.repeatedMonths.push_back(recordName(rec, place));
    }
    void day(const MonthRecord& rec, long long, long long id, int d, const db::Value& v) {
      const db::Convention c = conventions[std::size_t(d)];
      const db::NumberRead n = dayValue(v, missing, c);
      if (n.kind != db::NumberRead::Kind::Number) return;  // the check refused every other text
      // As written, with a decimal comma as ".", the separator the engine reads, and no thousands
      // separator.
      const std::string value = base::typedDecimalPoint(trimmed(v.text()), c);
      const std::size_t day = std::size_t(monthFirst[std::size_t((rec.year - r.startYear) * 12 + rec.month - 1)] + d - 1);
      text[day] += trimmed(rec.station().text()) + " " + value + "\r\n";
      DayValues& doc = docs[day];
      if (doc.records == 0) {
        doc.idMin = doc.idMax = id;
        doc.valueMin = doc.valueMax = n.value;
      } else {
        doc.idMin = std::min(doc.idMin, id);
        doc.idMax = std::max(doc.idMax, id);
        doc.valueMin = std::min(doc.valueMin, n.value);
        doc.valueMax = std::max(doc.valueMax, n.value);
      }
      ++doc.records;
      ++result.values;
    }
  } gather{table, r, monthFirst, dayConvention, text, docs, result, trimmed(r.missing), {}};
  forEachDay(table, stations, r, gather);

  // The daily files and the group file, each written once under a temporary name and moved into
  // place together: a failed write (a full disk) leaves the earlier period whole.
  std::vector<std::pair<fs::path, fs::path>> staged;
  struct Discard {
    std::vector<std::pair<fs::path, fs::path>>& files;
    ~Discard() {
      std::error_code ec;
      for (const auto& f : files) fs::remove(f.first, ec);
    }
  } discard{staged};
  auto stage = [&](const std::string& target, std::string_view bytes) {
    staged.emplace_back(base::writeTemporaryBeside(target, bytes), target);
  };
  stage(O + "~$~EstMet.agf", base::textLinesBytes(names));
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i % 256 == 0) ui::progress("Archivos diarios...", (long long)i, (long long)names.size());
    stage(O + names[i] + ".avl", text[i]);
    stage(O + names[i] + ".adc", base::textLinesBytes(dailyAdcLines(docs[i])));
  }
  result.days = names.size();
  std::vector<std::string> group = names;
  group.insert(group.begin(), std::to_string(names.size()));
  stage(O + "EstMet.agf", base::textLinesBytes(group));
  base::commitFiles(staged);
  staged.clear();

  // The daily rasters, from the station raster of this folder.
  if (base::resolveExisting(stationRaster)) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      ui::progress("Imágenes diarias: " + names[i], (long long)i, (long long)names.size());
      gis.runModule("Assign", {stationRaster, O + names[i] + ".rst", O + names[i] + ".avl"});
    }
    result.rasters = true;
  }
  return result;
}

}  // namespace hydroimport
