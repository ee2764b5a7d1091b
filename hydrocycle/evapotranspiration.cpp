#include "hydrocycle/evapotranspiration.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "gisattr/field_numbers.hpp"
#include "gisattr/gisattr.hpp"
#include "hydrocycle/HdrCcl_Utl.hpp"
#include "hydrocycle/names.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/db/database.hpp"
#include "platform/db/ddl.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/values.hpp"
#include "platform/ui/ui.hpp"

namespace hydrocycle {
namespace {

namespace fs = std::filesystem;
constexpr double kPi = std::numbers::pi;

using gis::engine;

double dayAngle(int j) { return (j - 1) * 0.01721420632103996; }

double clampUnit(double x) { return std::clamp(x, -1.0, 1.0); }

// Unadjusted Thornthwaite values above 26.5 degrees, every half degree.
constexpr std::array<std::array<double, 2>, 23> kHotTable{{{26.5, 135.0}, {27.0, 139.5}, {27.5, 143.7}, {28.0, 147.8},
                                                          {28.5, 151.7}, {29.0, 155.4}, {29.5, 158.9}, {30.0, 162.1},
                                                          {30.5, 165.2}, {31.0, 168.0}, {31.5, 170.7}, {32.0, 173.1},
                                                          {32.5, 175.3}, {33.0, 177.2}, {33.5, 179.0}, {34.0, 180.5},
                                                          {34.5, 181.8}, {35.0, 182.9}, {35.5, 183.7}, {36.0, 184.3},
                                                          {36.5, 184.7}, {37.0, 184.9}, {37.5, 185.0}}};

// The stations of "~$~Ltt.avl" in file order: identifier and latitude.
struct StationLatitude {
  double id;
  double latitude;
};

std::vector<StationLatitude> readLatitudes(const std::string& w) {
  const std::string file = w + "~$~Ltt.avl";
  std::vector<StationLatitude> out;
  std::size_t lineNo = 0;
  for (const std::string& line : base::readTextLines(file)) {
    ++lineNo;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::istringstream in(line);
    std::string a, b;
    in >> a >> b;
    auto id = base::parseNumber(a);
    auto lat = base::parseNumber(b);
    if (!id || !lat) throw std::runtime_error(file + " line " + std::to_string(lineNo) + ": '" + line + "' is not 'id latitude'");
    out.push_back({*id, *lat});
  }
  return out;
}

// Each month field's temperatures by station identifier.
std::vector<std::map<long long, double>> readMonths(const std::string& w, const std::vector<std::string>& months) {
  if (months.size() != 12)
    throw std::runtime_error("Se necesitan doce campos de temperatura, de enero a diciembre; hay " +
                             std::to_string(months.size()) + ".");
  std::vector<std::map<long long, double>> out;
  for (const std::string& f : months) {
    requireFileName(f, "Campo");
    out.push_back(gis::readValues(w + "~$~" + f + ".avl"));
  }
  return out;
}

double temperatureOf(const std::map<long long, double>& month, double id, const std::string& field) {
  auto it = month.find((long long)std::llround(id));
  if (it == month.end())
    throw std::runtime_error("La estación " + base::formatGeneral(id) + " no tiene valor en el campo " + field + ".");
  return it->second;
}

// The ".avl" lines and the 29-line ".adc" of one month.
void writeMonth(const std::string& w, const std::string& field, const std::vector<std::string>& lines,
                const std::vector<double>& ids, bool integerIds) {
  const std::string stem = w + "~$~Et0_" + field;
  base::writeTextLines(stem + ".avl", lines);
  const std::string first = ids.empty() ? "0" : base::formatGeneral(ids.front());
  const std::string last = ids.empty() ? "0" : base::formatGeneral(ids.back());
  base::writeTextLines(stem + ".adc",
                       {"file format : IDRISI Values A.1", "file title  :", "file type   : ascii",
                        "records     : " + std::to_string(lines.size()), "fields      : 2", "field 0     : idr_id",
                        std::string("data type   : ") + (integerIds ? "integer" : "real"), "format      : 0",
                        "min. value  : " + first, "max. value  : " + last, "display min : " + first,
                        "display max : " + last, "value units : identifiers", "value error : unknown",
                        "flag value  : none", "flag def n  : na", "legend cats : 0", "field 1     : values",
                        "data type   : real", "format      : 0", "min. value  : 1", "max. value  : 1",
                        "display min : 1", "display max : 1", "value units : unspecified", "value error : unknown",
                        "flag value  : none", "flag def n  : na", "legend cats : 0"});
}

bool isGeographic(const std::string& refSystem) {
  return base::equalsNoCase(refSystem, "latlong") || base::equalsNoCase(refSystem, "latlong.ref");
}

}  // namespace

double eccentricityFactor(int j) {
  const double g = dayAngle(j);
  return 1.000110 + 0.034221 * std::cos(g) + 0.001280 * std::sin(g) + 0.000719 * std::cos(2 * g) +
         0.000077 * std::sin(2 * g);
}

double solarDeclination(int j) {
  const double g = dayAngle(j);
  return 0.006918 - 0.399912 * std::cos(g) + 0.070257 * std::sin(g) - 0.006758 * std::cos(2 * g) +
         0.000907 * std::sin(2 * g) - 0.002697 * std::cos(3 * g) + 0.00148 * std::sin(3 * g);
}

double sunsetHourAngle(double latitude, double declination) {
  const double p = latitude * kPi / 180;
  return std::acos(clampUnit(-std::tan(p) * std::tan(declination)));
}

double extraterrestrialRadiation(double latitude, int j) {
  const double p = latitude * kPi / 180;
  const double d = solarDeclination(j);
  const double ws = sunsetHourAngle(latitude, d);
  return 898 * eccentricityFactor(j) *
         (ws * std::sin(p) * std::sin(d) + std::cos(p) * std::cos(d) * std::sin(ws));
}

double dayLength(double latitude, int j) {
  const double p = latitude * kPi / 180;
  const double d = solarDeclination(j);
  const double h0 = -0.8333 * kPi / 180;
  const double c = (std::sin(h0) - std::sin(p) * std::sin(d)) / (std::cos(p) * std::cos(d));
  return 2.0 / 15.0 * std::acos(clampUnit(c)) * 180 / kPi;
}

double hargreavesMonth(double latitude, double temperature, int month) {
  const double raMm = 0.01708 * extraterrestrialRadiation(latitude, kMidMonthDay[std::size_t(month)]);
  return 0.0075 * raMm * temperature * kMonthDays[std::size_t(month)];
}

double thornthwaiteHeatIndex(const std::array<double, 12>& t) {
  double i = 0;
  for (double v : t)
    if (v > 0) i += std::pow(v / 5, 1.514);
  return i;
}

double thornthwaiteExponent(double i) { return 6.75e-7 * i * i * i - 7.71e-5 * i * i + 0.01792 * i + 0.49239; }

double thornthwaiteUnadjusted(double t, double i, double a) {
  // The rules in the order they are decided: a later one overrides an earlier one.
  double u = 0;
  if (t > 0 && t < 26.5) u = 16 * std::pow(10 * t / i, a);
  if (t >= 37.5) u = 185.0;
  if (t == 26.5) u = 135.0;
  if (t == -99999) u = -99999;
  if (t > 26.5 && t < 37.5) {
    for (std::size_t r = 1; r < kHotTable.size(); ++r) {
      if (kHotTable[r][0] > t) {
        const auto& prev = kHotTable[r - 1];
        u = prev[1] + (t - prev[0]) * (kHotTable[r][1] - prev[1]) / 0.5;
        break;
      }
    }
  }
  return u;
}

std::array<double, 12> thornthwaiteMonths(const std::array<double, 12>& t, const std::array<double, 12>& n) {
  const double i = thornthwaiteHeatIndex(t);
  const double a = thornthwaiteExponent(i);
  std::array<double, 12> pet{};
  for (std::size_t m = 0; m < 12; ++m)
    pet[m] = thornthwaiteUnadjusted(t[m], i, a) * (kMonthDays[m] / 12.0) * (n[m] / 30);
  return pet;
}

double turc(double t, double p) {
  const double l = 300 + 25 * t + 0.05 * t * t * t;
  // The formula exceeds P where P / L < 0.316 (up to P / sqrt(0.9)): there the method sets ETr = P.
  return std::min(p, p / std::sqrt(0.9 + p * p / (l * l)));
}

std::string stationValueLine(double identifier, double value) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, "%5.0f %4.1f", identifier, value);
  return buffer;
}

void GetStationLatitudes(const StationFields& s) {
  const std::string& w = s.workingFolder;
  auto missing = base::parseTyped(s.missingValue);
  if (!missing)
    throw std::runtime_error(typedNumberRefusal("Datos faltantes", s.missingValue,
                                                "Datos faltantes '" + s.missingValue + "': no es un número."));
  requireFileName(s.vector, "Vector");
  // Temperatures and identifiers are read as numbers: one that is not is refused before anything
  // is written (the command asks the same first). Each field is read by the convention the check
  // settled for it on the whole table.
  gisattr::FieldConventions conventions;
  if (const auto stationFile = base::resolveExisting(s.stationDatabase)) {
    db::Database d = db::open(*stationFile, db::Access::ReadOnly);
    if (const std::string p = stationValuesProblem(d, stationFile->filename().string(), s.table, s.linkField,
                                                   s.months, &conventions);
        !p.empty())
      throw std::runtime_error(p);
  }
  const std::string scratch = w + "~$~DtsTmp.mdb";
  std::error_code ec;
  if (auto existing = base::resolveExisting(scratch)) fs::remove(*existing, ec);
  gisattr::CreateMdb(scratch);

  // Latitudes of the station points, projected to geographic coordinates unless they are.
  const std::string vct = s.collectionFolder + s.vector + ".vct";
  const std::string refSystem = engine().ReadVectorDocField(s.collectionFolder + s.vector + ".vdc", 6);
  if (isGeographic(refSystem)) {
    engine().runModule("XYZIDRIS", {"2", "1", vct, "~$~Lat.XYZ"});
  } else {
    if (base::equalsNoCase(refSystem, "plane"))
      throw std::runtime_error("Las estaciones de " + s.vector +
                               " están en el sistema de referencia 'plane': no se puede obtener su latitud.");
    const std::string g = engine().GetGeorefFolder();
    engine().runModule("Project", {"2", vct, g + refSystem + ".ref", "~$~Lat.vct", g + "latlong.ref"});
    engine().runModule("XYZIDRIS", {"2", "1", "~$~Lat.vct", "~$~Lat.XYZ"});
  }
  std::vector<std::pair<double, double>> points;  // identifier, latitude
  {
    const std::string file = w + "~$~Lat.XYZ";
    std::size_t lineNo = 0;
    for (const std::string& line : base::readTextLines(file)) {
      ++lineNo;
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      std::istringstream in(line);
      std::string x, y, id;
      in >> x >> y >> id;
      auto lat = base::parseNumber(y);
      auto ident = base::parseNumber(id);
      if (!lat || !ident) throw std::runtime_error(file + " line " + std::to_string(lineNo) + ": not 'x y id'");
      points.emplace_back(*ident, *lat);
    }
  }

  // The station database is read; the scratch tables live in the scratch database attached to it.
  std::string linkColumn;
  std::vector<std::string> monthColumns;
  {
    auto stationFile = base::resolveExisting(s.stationDatabase);
    if (!stationFile) throw std::runtime_error("No se encontró la base de datos de estaciones " + s.stationDatabase + ".");
    const bool sqlite = db::sniff(*stationFile) == db::FileKind::SQLite;
    db::Database src = db::open(*stationFile, sqlite ? db::Access::ReadWrite : db::Access::ReadOnly);
    const auto table = src.findTable(s.table);
    if (!table) throw std::runtime_error("La base de datos " + stationFile->string() + " no tiene la tabla " + s.table + ".");
    const auto link = src.findColumn(*table, s.linkField);
    if (!link) throw std::runtime_error("La tabla " + s.table + " no tiene el campo " + s.linkField + ".");
    linkColumn = *link;
    for (const std::string& f : s.months) {
      requireFileName(f, "Campo");
      auto c = src.findColumn(*table, f);
      if (!c) throw std::runtime_error("La tabla " + s.table + " no tiene el campo " + f + ".");
      monthColumns.push_back(*c);
    }
    {
      db::Attachment out = src.attach(scratch, "out");
      {
        db::Transaction tr = src.transaction();
        db::dropTable(src, "tmpLtt", "out");
        db::createTable(src, "tmpLtt", {{*link, "INTEGER"}, {"Ltt", "Float"}}, "out");
        const std::string insert = "INSERT INTO \"out\"." + db::quoteId("tmpLtt") + " (" + db::quoteId(*link) +
                                   ", \"Ltt\") VALUES (?1, Round(?2, 2))";
        for (const auto& [id, lat] : points) src.exec(insert, {id, lat});
        tr.commit();
      }
      const std::string t = db::quoteId(*table);
      const std::string k = db::quoteId(*link);
      auto num = [&](const std::string& column) { return conventions.num(column, t + "." + db::quoteId(column)); };
      // Identifiers and temperatures held as text are read by the one rule for users' tables (the
      // command checked them first), each field by its convention: a decimal comma is a decimal
      // separator, and an empty temperature no value, which leaves the station out as the missing
      // value does. A month held as text is copied as its numbers: the rows kept here alone might
      // no longer show the convention the whole table settles.
      std::string sql = "SELECT \"tmpLtt\"." + k + ", \"tmpLtt\".\"Ltt\"";
      std::vector<db::ColumnDef> types;
      for (const std::string& c : monthColumns) {
        if (holdsTexts(src, *table, c)) {
          sql += ", " + num(c) + " AS " + db::quoteId(c);
          types.push_back({c, "Float"});
        } else {
          sql += ", " + t + "." + db::quoteId(c);
        }
      }
      sql += " FROM " + t + " INNER JOIN \"out\".\"tmpLtt\" ON " + num(*link) + " = \"tmpLtt\"." + k + " WHERE ";
      for (std::size_t i = 0; i < monthColumns.size(); ++i)
        sql += (i ? " AND " : "") + num(monthColumns[i]) + " <> ?1";
      sql += " ORDER BY \"tmpLtt\".rowid";
      db::dropTable(src, "LttTem", "out");
      db::selectInto(src, "LttTem", sql, {*missing}, types, "out");
      db::dropTable(src, "tmpLtt", "out");
    }
  }

  // The month fields' values files; the latitudes are written whatever their value, since the
  // missing value marks temperatures only.
  TfrmUtl().SplitTblAvl(w, w + "~$~MdbAvl.mdb", monthColumns, scratch, "LttTem", linkColumn, s.missingValue);
  gisattr::CreateAvl(scratch, "LttTem", linkColumn, "Ltt", "~$~Ltt");
}

void CalcEtoHargreaves(const std::string& w, const std::vector<std::string>& months) {
  const std::vector<StationLatitude> stations = readLatitudes(w);
  const std::vector<std::map<long long, double>> temperatures = readMonths(w, months);
  for (std::size_t m = 0; m < 12; ++m) {
    // Ra of the month at each station's latitude, then the daily value times the month's days.
    std::vector<std::string> lines;
    std::vector<double> ids;
    for (const StationLatitude& st : stations) {
      const double t = temperatureOf(temperatures[m], st.id, months[m]);
      const double eto = hargreavesMonth(st.latitude, t, int(m));
      if (eto > -50 && st.id > 0) {
        lines.push_back(stationValueLine(st.id, eto));
        ids.push_back(st.id);
      }
    }
    writeMonth(w, months[m], lines, ids, false);
  }
}

void CalcEtoThornthwaite(const std::string& w, const std::vector<std::string>& months) {
  const std::vector<StationLatitude> stations = readLatitudes(w);
  const std::vector<std::map<long long, double>> temperatures = readMonths(w, months);
  std::vector<std::array<double, 12>> pet(stations.size());
  for (std::size_t i = 0; i < stations.size(); ++i) {
    std::array<double, 12> t{}, n{};
    for (std::size_t m = 0; m < 12; ++m) {
      t[m] = temperatureOf(temperatures[m], stations[i].id, months[m]);
      n[m] = dayLength(stations[i].latitude, kMidMonthDay[m]);
    }
    pet[i] = thornthwaiteMonths(t, n);
  }
  std::vector<double> ids;
  for (const StationLatitude& st : stations) ids.push_back(st.id);
  for (std::size_t m = 0; m < 12; ++m) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < stations.size(); ++i) lines.push_back(stationValueLine(stations[i].id, pet[i][m]));
    writeMonth(w, months[m], lines, ids, true);
  }
}

void CalcTurc(const std::string& t, const std::string& p) {
  auto scalar = [](const std::string& in, const std::string& out, const char* op, const char* value) {
    engine().runModule("Scalar", {in, out, op, value});
  };
  auto overlay = [](const char* op, const std::string& a, const std::string& b, const std::string& out) {
    engine().runModule("Overlay", {op, a, b, out});
  };
  // L = 300 + 25 T + 0.05 T^3
  scalar(t, "~$~L001.rst", "5", "3");
  scalar("~$~L001.rst", "~$~L002.rst", "3", "0.05");
  scalar(t, "~$~L25T.rst", "3", "25");
  overlay("1", "~$~L002.rst", "~$~L25T.rst", "~$~LSum.rst");
  scalar("~$~LSum.rst", "~$~L.rst", "1", "300");
  // ETr = P / sqrt(0.9 + P^2 / L^2)
  scalar(p, "~$~L001.rst", "5", "2");
  scalar("~$~L.rst", "~$~L002.rst", "5", "2");
  overlay("4", "~$~L001.rst", "~$~L002.rst", "~$~L003.rst");
  scalar("~$~L003.rst", "~$~L004.rst", "1", "0.9");
  engine().runModule("Transform", {"~$~L004.rst", "~$~L005.rst", "5"});
  overlay("4", p, "~$~L005.rst", "~$~L006.rst");
  // ETr = min(P, formula): the formula exceeds P where P / L < 0.316, and there the method takes
  // ETr = P. The difference P - formula keeps only its negative part and is added back.
  overlay("2", p, "~$~L006.rst", "~$~L007.rst");
  engine().runModule("Reclass", {"i", "~$~L007.rst", "~$~L008.rst", "2", "0", "0", "99999999", "-9999", "2"});
  overlay("1", "~$~L006.rst", "~$~L008.rst", "~$~ETr.rst");
}

}  // namespace hydrocycle
