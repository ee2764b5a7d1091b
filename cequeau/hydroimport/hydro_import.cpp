#include "cequeau/hydroimport/hydro_import.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <stdexcept>

#include "cequeau/columns.hpp"
#include "cequeau/station_cells.hpp"
#include "platform/base/files.hpp"
#include "platform/base/folder_hold.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/raster.hpp"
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
  std::string out;
  if (!r.shortLines.empty())
    out += "\nLíneas con menos columnas que días del mes (los días que faltan quedan sin valor): " +
           base::formatGeneralList(std::vector<double>(r.shortLines.begin(), r.shortLines.end())) + ".";
  if (r.cutAtEnd)
    out += "\nEl archivo termina a mitad de la línea " + std::to_string(r.cutAtEnd) +
           " (los días que faltan quedan sin valor).";
  if (!r.repeatedMonths.empty()) {
    out += "\nMeses de una estación repetidos (se importaron ambas líneas):";
    for (const auto& [first, again] : r.repeatedMonths)
      out += " línea " + std::to_string(again) + " (ya en la línea " + std::to_string(first) + ")";
    out += ".";
  }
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

  // Stations.
  std::string list = r.stationList;
  if (r.vectorRoute) {
    ui::progress("Estaciones hidrométricas...");
    // Stations that would mark no cell of the zone give an empty list and daily files of nothing,
    // over the earlier import's: refused before anything is written.
    cequeau::requireStationsMarkCells(r.stationVector,
                                      {r.zoneRaster, "la zona de estudio", "no se importaría ninguna estación",
                                       "no se importaría esa estación", "no se importarían esas estaciones"},
                                      cequeau::StationIds::Whole);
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
  }
  std::set<long long> stations;
  {
    const auto lines = base::readTextLines(*base::resolveExisting(list));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (trimmed(lines[i]).empty()) continue;
      long long id = 0;
      if (!integerText(lines[i], id))
        throw std::runtime_error("La línea " + std::to_string(i + 1) + " de la lista de estaciones " + list + " (\"" +
                                 lines[i] + "\") no es un número entero.");
      stations.insert(id);
    }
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

  // The table, read whole before any daily file is touched.
  std::vector<std::string> text(names.size());
  std::vector<DayValues> docs(names.size());
  ImportResult result;
  {
    ui::progress("Leyendo " + r.table + "...");
    const std::string missing = trimmed(r.missing);
    const fs::path tableFile = *base::resolveExisting(r.table);
    const std::string bytes = base::readFileBytes(tableFile);
    const bool cutAtEnd = !bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r';
    const auto lines = base::splitLines(bytes);
    std::map<std::tuple<long long, long long, long long>, std::size_t> monthLine;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      if (trimmed(lines[i]).empty()) continue;
      const std::vector<std::string> c = cequeau::splitColumns(lines[i], r.separator);
      auto where = [&] { return "La línea " + std::to_string(i + 1) + " de " + r.table; };
      long long year = 0, month = 0;
      if (c.size() < 3 || !integerText(c[1], year) || !integerText(c[2], month) || month < 1 || month > 12)
        throw std::runtime_error(where() + " no tiene un año y un mes válidos en las columnas 2 y 3.");
      long long id = 0;
      if (!integerText(c[0], id) || !stations.count(id)) continue;
      if (year < r.startYear || year > r.endYear) continue;
      const std::string idText = trimmed(c[0]);
      const int days = monthLength(int(year), int(month));
      // Missing columns are missing values; the closing message names such lines, and a
      // station-month met again.
      if (c.size() < std::size_t(days) + 3) {
        if (i + 1 == lines.size() && cutAtEnd)
          result.cutAtEnd = i + 1;
        else
          result.shortLines.push_back(i + 1);
      }
      if (const auto [it, fresh] = monthLine.emplace(std::make_tuple(id, year, month), i + 1); !fresh)
        result.repeatedMonths.push_back({it->second, i + 1});
      const long long first = monthFirst[std::size_t((year - r.startYear) * 12 + month - 1)];
      for (int d = 1; d <= days && std::size_t(d + 2) < c.size(); ++d) {
        const long long k = dateKey(int(year), int(month), d);
        if (k < startKey || k > endKey) continue;
        const std::string value = trimmed(c[std::size_t(d + 2)]);
        if (value == missing) continue;
        const auto v = base::parseNumber(value);
        if (!v)
          throw std::runtime_error(where() + ", día " + std::to_string(d) + ": el valor \"" + value +
                                   "\" no es un número.");
        const std::size_t day = std::size_t(first + d - 1);
        text[day] += idText + " " + value + "\r\n";
        DayValues& doc = docs[day];
        if (doc.records == 0) {
          doc.idMin = doc.idMax = id;
          doc.valueMin = doc.valueMax = *v;
        } else {
          doc.idMin = std::min(doc.idMin, id);
          doc.idMax = std::max(doc.idMax, id);
          doc.valueMin = std::min(doc.valueMin, *v);
          doc.valueMax = std::max(doc.valueMax, *v);
        }
        ++doc.records;
        ++result.values;
      }
    }
  }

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
