/*
 * Builds the model's project text files (.prj, .Bv, .Pah, .Dhm) under HOME/Cqu/basin/subFolder,
 * with the station lines taken from GIS module runs on rasters in the working folder. Writes are
 * staged through PendingFiles: each file goes to a temporary beside its target, and only commit
 * replaces the targets, while discard and the destructor remove the temporaries. CquCreatePrj
 * comes first: it checks the names, creates the folders and returns the folder the other Create
 * functions write into. readHydrometricStations and CquCreatePah read station cells from zone
 * listings and pass them to the line builders.
 */
#include "cequeau/model_files.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>

#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/zone_listing.hpp"
#include "platform/ui/ui.hpp"
#include "platform/gis/vxp.hpp"

namespace cequeau {

// Thrown by bvLines when the hydrometric list is empty. The files are only pending at that point,
// so their targets stay unwritten unless the caller commits.
const char* const kNoHydrometricStation =
    "No hay ninguna estación hidrométrica en la cuadrícula de la cuenca: no se escribió ningún archivo del modelo.";

namespace {

using gis::engine;

// The prefix of every model file name is the basin followed by subFolder with nothing between
// them: "Riv" and "x2" give "Rivx2".
std::string baseName(const ModelFilesRequest& r) { return r.basin + r.subFolder; }

// The request's home is used first, then the HOME variable, then ".". Trailing slashes are
// trimmed, down to one character, before cquRoot appends "/Cqu/".
std::string homeFolder(const ModelFilesRequest& r) {
  std::string h = r.home;
  if (h.empty()) {
    const char* env = std::getenv("HOME");
    h = env && *env ? env : ".";
  }
  while (h.size() > 1 && h.back() == '/') h.pop_back();
  return h;
}

// The error code of create_directory is ignored because an existing folder is not a failure. The
// is_directory check afterwards decides, so both a failed creation and a path taken by a plain
// file throw.
void makeFolder(const std::string& folder) {
  std::error_code ec;
  fs::create_directory(folder, ec);
  if (!fs::is_directory(folder)) throw std::runtime_error("No se pudo crear la carpeta " + folder);
}

std::string idText(long long id) { return std::to_string(id); }

}  // namespace

PendingFiles::~PendingFiles() { discard(); }

// The lines are joined with CRLF endings, the last line included. The pair is recorded before
// anything is written, so discard also removes a temporary that was only partly written.
void PendingFiles::write(const fs::path& target, const std::vector<std::string>& lines) {
  fs::path tmp = base::temporaryBeside(target);
  files_.push_back({tmp, target});
  std::string bytes;
  for (const std::string& l : lines) {
    bytes += l;
    bytes += "\r\n";
  }
  std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  out.close();
  if (!out) throw std::runtime_error("No se pudo escribir el archivo " + target.string());
}

// Each target has base::removeCaseVariants run on it before its temporary replaces it. The list is
// cleared afterwards, so the destructor's discard has nothing left to remove.
void PendingFiles::commit() {
  for (const PendingFile& f : files_) {
    base::removeCaseVariants(f.target);
    base::replaceFile(f.temporary, f.target);
  }
  files_.clear();
}

// Removal errors are ignored, so the destructor can call this without throwing.
void PendingFiles::discard() {
  std::error_code ec;
  for (const PendingFile& f : files_) fs::remove(f.temporary, ec);
  files_.clear();
}

namespace {
// Characters of a UTF-8 text (the identifiers are limited in characters, not bytes).
std::size_t characters(const std::string& s) {
  std::size_t n = 0;
  // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx): "Río" is 4 bytes but 3
  // characters.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}
}  // namespace

// The checks run in order: the basin is not empty, the basin and then the subFolder are within the
// 8-character limits, and neither contains "*", "/", "\" or "..". The first failure is returned.
// An empty subFolder passes.
std::string modelNamesProblem(const ModelFilesRequest& r) {
  auto bad = [](const std::string& s) {
    return s.find_first_of("*/\\") != std::string::npos || s.find("..") != std::string::npos;
  };
  if (r.basin.empty()) return "Escriba el identificador de la cuenca.";
  if (characters(r.basin) > 8) return "El identificador de la cuenca \"" + r.basin + "\" tiene más de 8 caracteres.";
  if (characters(r.subFolder) > 8)
    return "El identificador de parámetros \"" + r.subFolder + "\" tiene más de 8 caracteres.";
  if (bad(r.basin))
    return "El identificador de la cuenca \"" + r.basin + "\" no puede contener \"*\", \"/\", \"\\\" ni \"..\".";
  if (bad(r.subFolder))
    return "El identificador de parámetros \"" + r.subFolder + "\" no puede contener \"*\", \"/\", \"\\\" ni \"..\".";
  return {};
}

std::string cquRoot(const ModelFilesRequest& r) { return homeFolder(r) + "/Cqu/"; }

std::string mainFolderCaption(const ModelFilesRequest& r) { return "Carpeta principal : " + cquRoot(r); }

// Always ends in "/": HOME/Cqu/basin/, followed by subFolder/ when one is given.
std::string modelFolder(const ModelFilesRequest& r) {
  std::string f = cquRoot(r) + r.basin + "/";
  if (!r.subFolder.empty()) f += r.subFolder + "/";
  return f;
}

// Text already n characters or longer is returned whole, so a long value widens its field instead
// of being cut. leftJustified below behaves the same way.
std::string rightJustified(const std::string& text, std::size_t n) {
  return text.size() >= n ? text : std::string(n - text.size(), ' ') + text;
}

std::string leftJustified(const std::string& text, std::size_t n) {
  return text.size() >= n ? text : text + std::string(n - text.size(), ' ');
}

// A value the general format gives without a point gets one appended, as "1000" becomes "1000.".
std::string modelNumber(double v, int digits) {
  std::string s = base::formatGeneral(v, digits);
  if (s.find('.') == std::string::npos) s += '.';
  return s;
}

// Gives degrees and truncated whole minutes, without the sign: 45.5 gives "4530", and -73.25 gives
// "7315".
std::string ddmm(double degrees) {
  double a = std::fabs(degrees);
  long long d = static_cast<long long>(std::floor(a));
  // A tiny allowance keeps 10.1 degrees at 6 minutes where binary fractions fall just short.
  long long m = static_cast<long long>(std::floor((a - double(d)) * 60.0 + 1e-9));
  // The allowance can raise the minutes to 60 only when the value lies within about 1e-11 of the
  // next whole degree. That case carries into the degrees.
  if (m >= 60) {
    ++d;
    m -= 60;
  }
  std::string mm = std::to_string(m);
  if (mm.size() < 2) mm = "0" + mm;
  return std::to_string(d) + mm;
}

// The fixed header of the .Pah file is built once; pahLines copies it and appends one line per
// station.
const std::vector<std::string>& defaultPahLines() {
  static const std::vector<std::string> lines = {
      "SIMULATION  19500101  19991231  365  101 1231   10   28    0    0    0",
      "NEIGE         -1.000     3.500     4.000    -1.000    -3.000     0.700     1.000",
      "OPTION       80   80    0    0    1    0    0    0    3    3    1   24    0",
      "SOL1            0.22       0.0     0.008      0.03     0.006     0.055      20.0",
      "SOL2            50.0      50.0       0.0     110.0     100.0     130.0       1.0",
      "SOL3             0.0      0.30      0.06      1.75      46.0  1848.000     0.000",
      "SOLINITIAL      50.0      50.0        .0      11.0      +14.       0.0",
      "TRANSFERT     0.0008      0.82    1",
  };
  return lines;
}

// The lines are positional: "1", five blank lines, the basin, the model folder, the caption, "@",
// the .phy, .bv and .dhm paths with blank lines between, six "0" lines and the base name.
std::vector<std::string> prjLines(const ModelFilesRequest& r) {
  const std::string F = modelFolder(r);
  const std::string B = baseName(r);
  std::vector<std::string> l = {"PROJET CEQUEAU 4.1", "1", "", "", "", "", "", r.basin, F,
                                "Cuenca " + r.basin + ",factor(xAlt) " + r.subFolder, "@", F + B + ".phy",
                                F + B + ".bv", "", "", F + B + ".dhm", ""};
  for (int i = 0; i < 6; ++i) l.push_back("0");
  l.push_back(B);
  return l;
}

// Only the first station is written, with its column, row, quarter letter, id, area and the count
// of the other stations. readHydrometricStations puts the chosen principal first and gives an area
// to it alone.
std::vector<std::string> bvLines(const std::vector<HydrometricStation>& hyd) {
  if (hyd.empty()) throw std::runtime_error(kNoHydrometricStation);
  const HydrometricStation& s = hyd.front();
  std::string line = "STAPRIN   " + rightJustified(std::to_string(s.column), 3) +
                     rightJustified(std::to_string(s.row), 3) + " " + std::string(1, s.quarter) + " " +
                     leftJustified(s.id, 8) + rightJustified(s.area, 8) +
                     rightJustified(std::to_string(hyd.size() - 1), 7);
  return {line, "EXECUTION"};
}

std::vector<std::string> pahLines(const std::vector<MeteoStation>& met) {
  std::vector<std::string> l = defaultPahLines();
  for (const MeteoStation& s : met)
    l.push_back("POSTEMETEO" + leftJustified(s.id, 22) + leftJustified(s.id, 8) +
                rightJustified(std::to_string(s.column), 5) + rightJustified(std::to_string(s.row), 5) +
                rightJustified(s.weight, 10) + rightJustified(s.altitude, 5) + rightJustified(s.latitude, 5) +
                rightJustified(s.longitude, 5));
  l.push_back("EXECUTION");
  return l;
}

std::vector<std::string> dhmLines(const ModelFilesRequest& r, const std::vector<HydrometricStation>& hyd,
                                  const std::vector<MeteoStation>& met) {
  // The EMt and EHd data folders hang from the basin folder, not from subFolder, so every
  // subFolder of one basin points at the same data.
  const std::string data = cquRoot(r) + r.basin + "/";
  std::vector<std::string> l;
  l.push_back("DHM1GEN     19500101  19991231" + rightJustified(std::to_string(met.size()), 5) +
              rightJustified(std::to_string(hyd.size()), 5) + rightJustified("0", 5) + rightJustified("1", 5) +
              rightJustified("24", 5));
  l.push_back("REPMETEO  " + data + "EMt/");
  l.push_back("REPHYDRO  " + data + "EHd/");
  // Names shorter than 8 characters are padded to 8 after the extension: "12" gives "12.EMt"
  // followed by 6 spaces.
  auto fileName = [](const std::string& id, const char* ext) {
    return id + ext + std::string(id.size() < 8 ? 8 - id.size() : 0, ' ');
  };
  for (std::size_t k = 0; k < met.size(); ++k)
    l.push_back("STAMET" + leftJustified(std::to_string(k + 1), 4) + leftJustified(met[k].id, 8) + "  " +
                fileName(met[k].id, ".EMt"));
  for (std::size_t k = 0; k < hyd.size(); ++k)
    l.push_back("STADEB" + leftJustified(std::to_string(k + 1), 4) + leftJustified(hyd[k].id, 8) + "  " +
                fileName(hyd[k].id, ".EHd") + std::string(26, ' ') + rightJustified("3", 4));
  l.push_back("EXECUTION");
  return l;
}

std::vector<HydrometricStation> readHydrometricStations(const ModelFilesRequest& r,
                                                        std::optional<long long> principal) {
  const std::string W = r.workingFolder;
  // The squares raster, whole or divided, decides how the extracted cell code is decoded below.
  const std::string Q = r.wholeSquares ? "~$~CdrCnc" : "~$~CdrDvdCnc";
  ui::progress("Estaciones hidrométricas de la cuenca...");
  engine().runModule("Extract", {W + "~$~EHd.rst", W + Q + ".rst", "1", "1", W + "~$~EHdCdr.avl"});
  std::vector<HydrometricStation> hyd;
  for (const auto& [id, value] : gis::readZoneListing(W + "~$~EHdCdr.avl")) {
    // A divided square's code is column*1000 + row*10 + quarter: 12073 gives column 12, row 7 and
    // quarter 3, written 'C' (3+64). Whole squares have no quarter digit, so c*10+1 gives them
    // quarter 'A'.
    long long c = static_cast<long long>(std::trunc(value));
    if (r.wholeSquares) c = c * 10 + 1;
    HydrometricStation s;
    s.id = idText(id);
    s.column = int(c / 1000);
    s.row = int((c / 10) % 100);
    s.quarter = char(c % 10 + 64);
    hyd.push_back(s);
  }
  // An empty list skips the area run; bvLines then refuses it with kNoHydrometricStation.
  if (hyd.empty()) return hyd;
  if (principal) {
    const std::string id = idText(*principal);
    const auto it = std::find_if(hyd.begin(), hyd.end(), [&](const HydrometricStation& s) { return s.id == id; });
    // A principal id that is not in the list leaves the order unchanged.
    if (it != hyd.end()) std::rotate(hyd.begin(), it, it + 1);  // the others keep their order
  }
  // The value listed for zone 1 of the basin raster becomes the principal station's area. A basin
  // without cells of value 1 throws.
  engine().runModule("Area", {W + "~$~Cnc.rst", "2", "6", W + "~$~EHdKm2.avl"});
  const auto areas = gis::readZoneListing(W + "~$~EHdKm2.avl");
  auto basin = std::find_if(areas.begin(), areas.end(), [](const gis::ZoneValue& z) { return z.zone == 1; });
  if (basin == areas.end())
    throw std::runtime_error("La cuenca (" + W + "~$~Cnc.rst) no tiene celdas de valor 1: no se puede calcular su área.");
  hyd.front().area = modelNumber(basin->value, 7);
  return hyd;
}

// Refuses bad names before any folder is made. It then creates Cqu, the basin folder with its EMt
// and EHd folders, and the subFolder, and stages only the .prj. The returned folder is where the
// other Create functions write.
std::string CquCreatePrj(const ModelFilesRequest& r, PendingFiles& pending) {
  if (std::string p = modelNamesProblem(r); !p.empty()) throw std::runtime_error(p);
  std::string folder = cquRoot(r);
  makeFolder(folder);
  folder += r.basin + "/";
  makeFolder(folder);
  makeFolder(folder + "EMt/");
  makeFolder(folder + "EHd/");
  if (!r.subFolder.empty()) {
    folder += r.subFolder + "/";
    makeFolder(folder);
  }
  pending.write(folder + baseName(r) + ".prj", prjLines(r));
  return folder;
}

void CquCreateBv(const ModelFilesRequest& r, const std::string& folder, const std::vector<HydrometricStation>& hyd,
                 PendingFiles& pending) {
  pending.write(folder + baseName(r) + ".Bv", bvLines(hyd));
}

std::vector<MeteoStation> CquCreatePah(const ModelFilesRequest& r, const std::string& folder, PendingFiles& pending) {
  const std::string W = r.workingFolder;
  const std::string M = r.meteoStations;
  ui::progress("Estaciones meteorológicas...");
  // A station raster is windowed onto the squares. Without one, a raster is initialised from
  // ~$~Cdr.rst and the vector's points are burnt into it.
  if (base::resolveExisting(M + ".rst")) {
    engine().runModule("Window", {M + ".rst", W + "~$~EMt.rst", "3", W + "~$~Cdr.rst"});
  } else {
    engine().runModule("Initial", {W + "~$~EMt.rst", "1", "1", "0", "1", W + "~$~Cdr.rst", "m"});
    engine().runModule("Rastervector", {"1", "1", M + ".vct", W + "~$~EMt.rst", "1"});
  }
  // Two listings per station are extracted: its square code from ~$~Cdr.rst and its altitude from
  // ~$~Alt.rst.
  engine().runModule("Extract", {W + "~$~EMt.rst", W + "~$~Cdr.rst", "1", "1", W + "~$~EMtCdr.avl"});
  engine().runModule("Extract", {W + "~$~EMt.rst", W + "~$~Alt.rst", "1", "4", W + "~$~EMtAlt.avl"});

  std::vector<MeteoStation> met;
  // rowOf maps each station id to its index in met, so altitudes and coordinates found later
  // attach to the right entry. A station absent from those later sources keeps empty fields.
  std::map<long long, std::size_t> rowOf;
  // The code here is column*100 + row, with no quarter: 1207 gives column 12, row 7. Every station
  // gets weight 1000.
  for (const auto& [id, value] : gis::readZoneListing(W + "~$~EMtCdr.avl")) {
    long long c = static_cast<long long>(std::trunc(value));
    MeteoStation s;
    s.id = idText(id);
    s.column = int(c / 100);
    s.row = int(c % 100);
    s.weight = modelNumber(1000, 9);
    rowOf[id] = met.size();
    met.push_back(s);
  }
  for (const auto& [id, value] : gis::readZoneListing(W + "~$~EMtAlt.avl")) {
    auto it = rowOf.find(id);
    if (it != rowOf.end()) met[it->second].altitude = base::formatGeneral(std::nearbyint(value));
  }

  // Field 6 of the vector documentation is taken as the reference system. Points in any other
  // system are projected to latlong before export, so ddmm always receives degrees.
  const std::string ref = engine().ReadVectorDocField(M + ".vdc", 6);
  if (ref != "latlong") {
    engine().runModule("Project", {"2", M + ".vct", engine().GetGeorefFolder() + ref + ".ref", W + "~$~EMtLL.vct",
                                   engine().GetGeorefFolder() + "latlong.ref"});
    engine().runModule("Convert", {"2", W + "~$~EMtLL.vct", W + "~$~EMtLL.vxp", "2", "1", "2"});
  } else {
    engine().runModule("Convert", {"2", M + ".vct", W + "~$~EMtLL.vxp", "2", "1", "2"});
  }
  const gis::VxpLayer layer = gis::readVxp(W + "~$~EMtLL.vxp");
  for (const gis::Feature& f : layer.features) {
    // Features are skipped when they have no point, have an id that is not whole, or name no
    // station found on the squares. Only the first point is used, with y as latitude and x as
    // longitude.
    if (f.parts.empty() || f.parts.front().empty()) continue;
    if (f.id != std::trunc(f.id)) continue;
    auto it = rowOf.find(static_cast<long long>(f.id));
    if (it == rowOf.end()) continue;
    const gis::Point2& p = f.parts.front().front();
    met[it->second].latitude = ddmm(p.y);
    met[it->second].longitude = ddmm(p.x);
  }
  pending.write(folder + baseName(r) + ".Pah", pahLines(met));
  return met;
}

void CquCreateDhm(const ModelFilesRequest& r, const std::string& folder, const std::vector<HydrometricStation>& hyd,
                  const std::vector<MeteoStation>& met, PendingFiles& pending) {
  pending.write(folder + baseName(r) + ".Dhm", dhmLines(r, hyd, met));
}

}  // namespace cequeau
