#include "cequeau/cequeauparams/parameters.hpp"

#include <QDateTime>
#include <QString>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "cequeau/hydroimport/hydro_import.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/grid_frame.hpp"
#include "platform/ui/ui.hpp"

namespace cequeauparams {

namespace fs = std::filesystem;

const char* const kTimeFormat = "dd/MM/yyyy HH:mm:ss";

namespace {

struct CsvLine {
  const char* key;
  const char* value;  // the name of the value, "" for a section
};

const CsvLine kLines[43] = {
    {"INFO,", ""},        {"NAME,", "NAME"},     {"RST,", "RST"},       {"PATH,", "PATH"},
    {"SIMULATION,", ""},  {"STRYRD,", "StrYrd"}, {"STRMNT,", "StrMnt"}, {"STRDAY,", "StrDay"},
    {"ENDYRD,", "EndYrd"}, {"ENDMNT,", "EndMnt"}, {"ENDDAY,", "EndDay"}, {"OPTION,", ""},
    {"JOEVA,", "JOEVA"},  {"SOL1,", ""},         {"CIN,", "CIN"},       {"CVMAR,", "CVMAR"},
    {"CVNB,", "CVNB"},    {"CVNH,", "CVNH"},     {"CVSB,", "CVSB"},     {"CVSI,", "CVSI"},
    {"XINFMA,", "XINFMA"}, {"SOL2,", ""},        {"HINF,", "HINF"},     {"HINT,", "HINT"},
    {"HMAR,", "HMAR"},    {"HNAP,", "HNAP"},     {"HPOT,", "HPOT"},     {"HSOL,", "HSOL"},
    {"HRIMP,", "HRIMP"},  {"SOL3,", ""},         {"EVNAP,", "EVNAP"},   {"TRI,", "TRI"},
    {"XAA,", "XAA"},      {"XIT,", "XIT"},       {"XLA,", "XLA"},       {"SOLINITIAL,", ""},
    {"HSINI,", "HSINI"},  {"HNINI,", "HNINI"},   {"HMINI,", "HMINI"},   {"QO,", "Q0"},
    {"TRANSFERT,", ""},   {"EXXKT,", "EXXKT"},   {"ZN,", "ZN"},
};

std::string get(const Values& v, const std::string& name) {
  auto it = v.find(name);
  return it == v.end() ? std::string() : it->second;
}

std::vector<std::string> tokens(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string t; in >> t;) out.push_back(t);
  return out;
}

bool nameProblem(const std::string& s) {
  return s.find_first_of("*/\\") != std::string::npos || s.find("..") != std::string::npos;
}

}  // namespace

const std::vector<std::string>& parameterNames() {
  static const std::vector<std::string> names = {"JOEVA", "CIN",   "CVMAR", "CVNB",  "CVNH",  "CVSB",  "CVSI",
                                                 "XINFMA", "HINF", "HINT",  "HMAR",  "HNAP",  "HPOT",  "HSOL",
                                                 "HRIMP", "EVNAP", "TRI",   "XAA",   "XIT",   "XLA",   "HSINI",
                                                 "HNINI", "HMINI", "Q0",    "EXXKT", "ZN"};
  return names;
}

const std::vector<std::string>& dateNames() {
  static const std::vector<std::string> names = {"StrYrd", "StrMnt", "StrDay", "EndYrd", "EndMnt", "EndDay"};
  return names;
}

std::vector<std::string> csvLines(const Values& v) {
  std::vector<std::string> out;
  for (const CsvLine& l : kLines) out.push_back(std::string(l.key) + (*l.value ? get(v, l.value) : std::string()));
  return out;
}

Values csvValues(const std::vector<std::string>& lines) {
  Values v;
  for (std::size_t n = 0; n < lines.size() && n < 43; ++n) {
    if (!*kLines[n].value) continue;
    const std::size_t comma = lines[n].rfind(',');
    v[kLines[n].value] = comma == std::string::npos ? lines[n] : lines[n].substr(comma + 1);
  }
  return v;
}

Values importPah(const std::string& path) {
  const auto found = base::resolveExisting(base::normalizeSeparators(path));
  if (!found) throw std::runtime_error("No se encontró el archivo de parámetros " + path);
  std::vector<std::string> lines = base::readTextLines(*found);
  lines.resize(8);
  std::vector<std::vector<std::string>> t;
  for (const std::string& l : lines) t.push_back(tokens(l));
  auto token = [&](int line, int k) {
    const auto& row = t[std::size_t(line - 1)];
    return std::size_t(k - 1) < row.size() ? row[std::size_t(k - 1)] : std::string();
  };
  Values v;
  v["NAME"] = found->stem().string();
  for (int which = 0; which < 2; ++which) {
    const std::string date = token(1, 2 + which);
    const auto year = base::parseWhole(date.substr(0, 4));
    const auto month = date.size() >= 6 ? base::parseWhole(date.substr(4, 2)) : std::nullopt;
    const auto day = date.size() >= 8 ? base::parseWhole(date.substr(6, 2)) : std::nullopt;
    if (!year || !month || !day)
      throw std::runtime_error("La línea 1 de " + path + " no tiene la fecha de " +
                               (which == 0 ? "inicio" : "fin") + " de la simulación (\"" + date + "\").");
    const std::string prefix = which == 0 ? "Str" : "End";
    v[prefix + "Yrd"] = std::to_string(*year);
    v[prefix + "Mnt"] = std::to_string(*month);
    v[prefix + "Day"] = std::to_string(*day);
  }
  v["JOEVA"] = token(3, 3);
  const auto& names = parameterNames();
  for (int k = 0; k < 7; ++k) v[names[std::size_t(1 + k)]] = token(4, 2 + k);   // SOL1
  for (int k = 0; k < 7; ++k) v[names[std::size_t(8 + k)]] = token(5, 2 + k);   // SOL2
  for (int k = 0; k < 5; ++k) v[names[std::size_t(15 + k)]] = token(6, 3 + k);  // SOL3
  for (int k = 0; k < 4; ++k) v[names[std::size_t(20 + k)]] = token(7, 2 + k);  // SOLINITIAL
  v["EXXKT"] = token(8, 2);
  v["ZN"] = token(8, 3);
  return v;
}

base::Convention parametersConvention(const Values& v) {
  bool point = false, comma = false;
  for (const std::string& p : parameterNames()) {
    const base::NumberText n = base::readNumberText(get(v, p));
    point = point || n.settles == base::Convention::Point;
    comma = comma || n.settles == base::Convention::Comma;
  }
  if (point == comma) return base::Convention::Unsettled;
  return point ? base::Convention::Point : base::Convention::Comma;
}

namespace {

// The convention that reads `text`: the set's for a text that reads two ways, its own otherwise.
base::Convention readingOf(const std::string& text, base::Convention settled) {
  return base::readNumberText(text).kind == base::NumberText::Kind::Ambiguous ? settled : base::Convention::Unsettled;
}

}  // namespace

std::optional<double> parameterNumber(const std::string& text, base::Convention settled) {
  return base::parseTyped(text, readingOf(text, settled));
}

std::optional<double> xlaDegrees(const std::string& text, base::Convention settled) {
  const auto v = parameterNumber(text, settled);
  if (!v) return std::nullopt;
  const double a = std::fabs(*v);
  const double degrees = std::floor(a / 100);
  const double minutes = a - degrees * 100;
  if (minutes >= 60) return std::nullopt;
  return std::copysign(degrees + minutes / 60, *v);
}

std::string durationText(long long seconds) {
  const double s = double(seconds);
  auto split = [](double x, const char* whole, double factor, const char* part) {
    const double w = std::floor(x);
    return "Duración: " + base::formatGeneral(w) + whole + base::formatGeneral((x - w) * factor) + part;
  };
  if (s >= 86400) return split(s / 86400, " d ", 24, " hr");
  if (s >= 3600) return split(s / 3600, " hr ", 60, " min");
  if (s >= 60) return split(s / 60, " min ", 60, " seg");
  return "Duración: " + base::formatGeneral(s) + " seg";
}

std::string paramsProblem(const ParamsRequest& r) {
  if (r.outputFolder.empty()) return "Seleccione la carpeta de salida.";
  if (!fs::is_directory(base::normalizeSeparators(r.outputFolder)))
    return "La carpeta de salida " + r.outputFolder +
           " no existe: escriba una carpeta que exista o elíjala con el botón \"1\".";
  if (r.raster.empty()) return "Seleccione la zona de estudio (archivo raster).";
  if (!base::resolveExisting(base::normalizeSeparators(r.raster)))
    return "No se encontró la zona de estudio " + r.raster + ".";
  const std::string name = get(r.values, "NAME");
  if (name.empty()) return "Escriba el nombre del archivo.";
  if (nameProblem(name)) return "El nombre \"" + name + "\" no puede contener \"*\", \"/\", \"\\\" ni \"..\".";
  for (const std::string& d : dateNames())
    if (!base::parseWhole(get(r.values, d)))
      return "La fecha de la simulación no es válida (" + d + ": \"" + get(r.values, d) + "\").";
  // Years of four digits at most, months 1 to 12, days that the month has, and a start not after
  // the end: the dates become rasters and the report's name, and the model reads them as dates.
  for (const char* which : {"Str", "End"}) {
    const std::string prefix = which;
    const long long year = *base::parseWhole(get(r.values, prefix + "Yrd"));
    const long long month = *base::parseWhole(get(r.values, prefix + "Mnt"));
    const long long day = *base::parseWhole(get(r.values, prefix + "Day"));
    const char* what = prefix == "Str" ? "de inicio" : "final";
    if (year < 1 || year > 9999)
      return "El año " + std::string(what) + " de la simulación (" + std::to_string(year) +
             ") no es válido: debe estar entre 1 y 9999.";
    if (month < 1 || month > 12)
      return "El mes " + std::string(what) + " de la simulación (" + std::to_string(month) +
             ") no es válido: debe estar entre 1 y 12.";
    const int days = hydroimport::monthLength(int(year), int(month));
    if (day < 1 || day > days)
      return "El día " + std::string(what) + " de la simulación (" + std::to_string(day) + ") no es válido: el mes " +
             std::to_string(month) + " de " + std::to_string(year) + " tiene " + std::to_string(days) + " días.";
  }
  auto key = [&](const char* prefix) {
    const std::string p = prefix;
    return *base::parseWhole(get(r.values, p + "Yrd")) * 10000 + *base::parseWhole(get(r.values, p + "Mnt")) * 100 +
           *base::parseWhole(get(r.values, p + "Day"));
  };
  if (key("Str") > key("End")) return "La fecha de inicio de la simulación es posterior a la fecha final.";
  const base::Convention settled = parametersConvention(r.values);
  for (const std::string& p : parameterNames()) {
    const std::string text = get(r.values, p);
    if (settled == base::Convention::Unsettled)
      if (const std::string ambiguous = base::typedProblem(text); !ambiguous.empty())
        return "El parámetro " + p + " \"" + text + "\" " + ambiguous;
    if (p == "XLA" ? !xlaDegrees(text, settled) : !parameterNumber(text, settled))
      return "El parámetro " + p + " no es un número" +
             (p == "XLA" ? " en grados y minutos (por ejemplo 1848 para 18° 48')" : std::string()) + ": \"" + text +
             "\".";
  }
  return {};
}

namespace {

// A folder of its own inside O for the rasters of one run, removed with everything left in it.
class StagingFolder {
 public:
  explicit StagingFolder(const std::string& O) {
    std::string pattern = O + ".~cqp-XXXXXX";
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("No se pudo escribir en la carpeta de salida " + O + ".");
    path_ = pattern + "/";
  }
  ~StagingFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

std::string writeParameters(const ParamsRequest& r, const std::string& startText,
                            const std::function<std::string()>& now) {
  if (std::string p = paramsProblem(r); !p.empty()) throw std::runtime_error(p);
  gis::Engine& gis = gis::Engine::instance();
  std::string O = base::normalizeSeparators(r.outputFolder);
  if (O.back() != '/') O += '/';

  // The study zone's frame, checked before anything is written.
  auto docNumber = [&](int code, const char* what) {
    const std::string text = gis.ReadRasterDocField(r.raster, code);
    const auto v = base::parseNumber(text);
    if (!v || !std::isfinite(*v))
      throw std::runtime_error("La documentación de la zona de estudio " + r.raster + " no tiene " + what +
                               " válido (\"" + text + "\").");
    return *v;
  };
  const double colsValue = docNumber(4, "un número de columnas"), rowsValue = docNumber(5, "un número de filas");
  if (colsValue < 1 || rowsValue < 1 || colsValue != std::trunc(colsValue) || rowsValue != std::trunc(rowsValue))
    throw std::runtime_error("La documentación de la zona de estudio " + r.raster +
                             " no tiene un número de columnas y de filas válido.");
  const double cols = colsValue, rows = rowsValue;
  const double minX = docNumber(9, "un X mínimo"), maxX = docNumber(10, "un X máximo");
  const double minY = docNumber(11, "un Y mínimo"), maxY = docNumber(12, "un Y máximo");

  // A load takes the text after a line's last ",": parameters typed with a decimal comma are saved
  // with ".", and a text that reads two ways as the set's convention reads it, so that the saved set
  // (decimal points) loads back as the same numbers.
  const base::Convention settled = parametersConvention(r.values);
  Values saved = r.values;
  for (const std::string& p : parameterNames()) saved[p] = base::typedDecimalPoint(saved[p], readingOf(saved[p], settled));

  auto whole = [&](const std::string& n) { return *base::parseWhole(get(r.values, n)); };
  const long long startKey = whole("StrYrd") * 10000 + whole("StrMnt") * 100 + whole("StrDay");
  const long long endKey = whole("EndYrd") * 10000 + whole("EndMnt") * 100 + whole("EndDay");

  // The whole set is made aside (the rasters in a folder of this run, the texts under temporary
  // names) and moved into place at once: a failed run leaves the earlier set whole, and two runs
  // writing into one folder never mix their files.
  StagingFolder staging(O);
  std::vector<std::pair<fs::path, fs::path>> moves;
  struct Discard {
    std::vector<std::pair<fs::path, fs::path>>& files;
    ~Discard() {
      std::error_code ec;
      for (const auto& f : files) fs::remove(f.first, ec);
    }
  } discard{moves};
  auto stageText = [&](const std::string& target, const std::vector<std::string>& lines) {
    moves.emplace_back(base::writeTemporaryBeside(target, base::textLinesBytes(lines)), target);
  };
  stageText(O + get(r.values, "NAME") + ".csv", csvLines(saved));

  std::size_t made = 0;
  const std::size_t total = dateNames().size() + parameterNames().size();
  auto initial = [&](const std::string& name, const char* kind, const std::string& value) {
    ui::progress("Creando " + name + ".rst", (long long)made, (long long)total);
    gis.runModule("Initial", {staging.path() + name + ".rst", kind, "1", value, "1", r.raster, "m"});
    for (const char* ext : {".rst", ".rdc"})
      moves.emplace_back(staging.path() + name + ext, O + name + ext);
    ++made;
  };
  for (const std::string& d : dateNames()) initial(d, "1", std::to_string(whole(d)));
  for (const std::string& p : parameterNames())
    initial(p, "2", base::formatGeneral(p == "XLA" ? *xlaDegrees(get(r.values, p), settled)
                                                   : *parameterNumber(get(r.values, p), settled)));

  const std::string endText = now();
  const QDateTime t0 = QDateTime::fromString(QString::fromStdString(startText), kTimeFormat);
  const QDateTime t1 = QDateTime::fromString(QString::fromStdString(endText), kTimeFormat);
  const long long seconds = t0.isValid() && t1.isValid() ? t0.secsTo(t1) : 0;
  auto date = [&](const char* p) {
    return std::to_string(whole(std::string(p) + "Day")) + "/" + std::to_string(whole(std::string(p) + "Mnt")) + "/" +
           std::to_string(whole(std::string(p) + "Yrd"));
  };
  stageText(O + "RslPAH" + std::to_string(startKey) + "-" + std::to_string(endKey) + ".txt",
            {"****RESULTADOS****", "", "El periodo es de " + date("Str") + " a " + date("End"),
             "Se crearon " + std::to_string(made) + " archivos raster",
             "Resolución X: " + base::formatGeneral((maxX - minX) / cols),
             "Resolución Y: " + base::formatGeneral((maxY - minY) / rows), "", "Proceso",
             "Inició: " + startText, "Finalizó: " + endText, durationText(seconds)});
  base::commitFiles(moves);
  moves.clear();
  return endText;
}

}  // namespace cequeauparams
