/*
 * Reads and writes the files that describe image series. readImageList turns an .rst, or the
 * raster group beside a series file, into a list of member names; paths rebuilds their files.
 * tsfLines and RgfTsf write a monthly time-series description beside a group. runPxCe combines
 * each precipitation raster with one coefficient raster into products through runChain. Both
 * pxCeProblem and runPxCe first resolve names to the spelling found on disk, then compare grids or
 * build lines.
 */
#include "hydrocycle_refet/series.hpp"

#include <filesystem>
#include <stdexcept>

#include "gisattr/gisattr.hpp"
#include "hydrocycle/names.hpp"
#include "hydrocycle/zones.hpp"
#include "platform/base/files.hpp"
#include "platform/gis/engine.hpp"
#include "hydrocycle_refet/chain.hpp"

namespace refet {

namespace {

// Labels shorter than 12 are padded with spaces to 12, and longer ones stay whole: "Version"
// becomes "Version     : ".
std::string pad12(const std::string& label) {
  std::string l = label;
  if (l.size() < 12) l.append(12 - l.size(), ' ');
  return l + ": ";
}

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  std::size_t b = 0;
  while (b < s.size() && (s[b] == ' ' || s[b] == '\t')) ++b;
  return s.substr(b);
}

}  // namespace

// The values are written as given, without zero-padding: m1 = 3 and y1 = 2000 give "3/01/2000".
// Series N stays 12, and the DoY and Caption lines always name the twelve months whatever range is
// given, making 38 lines in all.
std::vector<std::string> tsfLines(int m1, int y1, int m2, int y2) {
  const std::string M1 = std::to_string(m1), Y1 = std::to_string(y1), M2 = std::to_string(m2),
                    Y2 = std::to_string(y2);
  std::vector<std::string> l = {
      pad12("Version") + "IDRISI Time Series A.2",
      pad12("Title") + "Precipitacion",
      pad12("Units") + "mm",
      pad12("CharsB4Date") + "0",
      pad12("Series N") + "12",
      pad12("Series Type") + "image",
      pad12("Start Date") + M1 + "/01/" + Y1,
      pad12("Start Time") + "00/00/00",
      pad12("End Date") + M2 + "/12/" + Y2,
      pad12("End Time") + "23/59/59",
      pad12("Interval") + "monthly",
      pad12("Cyclelength") + "12",
      pad12("Cycles/Year") + "1",
      pad12("Start Posn") + M1,
  };
  // The middle day of each month in a year of 365 days.
  const char* doy[12] = {"15.5", "45", "74.5", "105", "135.5", "166", "196.5", "227.5", "258", "288.5", "319", "349.5"};
  const char* months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // k runs from 1 to 12, so the number never needs more than 3 places: 1 gives "  1" and 12 gives
  // " 12".
  auto number3 = [](int k) {
    std::string t = std::to_string(k);
    return std::string(3 - t.size(), ' ') + t;
  };
  for (int k = 1; k <= 12; ++k) l.push_back(pad12("DoY " + number3(k)) + doy[k - 1]);
  for (int k = 1; k <= 12; ++k) l.push_back(pad12("Caption " + number3(k)) + months[k - 1]);
  return l;
}

std::string RgfTsf(const std::string& groupFile, int m1, int y1, int m2, int y2) {
  std::string name = groupFile, folder, bare, ext;
  gisattr::PthFNmExt(name, folder, bare, ext);
  const std::string tsf = folder + bare + ".tsf";
  // The .tsf takes the group's folder and bare name, so it lands where readImageList looks for a
  // series file's group.
  base::writeFileAtomically(tsf, base::textLinesBytes(tsfLines(m1, y1, m2, y2)));
  return tsf;
}

ImageList readImageList(const std::string& fileName) {
  ImageList list;
  // An empty name, or one that PthFNmExt rejects, gives an empty list with no file set rather than
  // an error.
  if (fileName.empty()) return list;
  std::string name = fileName, folder, bare, ext;
  if (!gisattr::PthFNmExt(name, folder, bare, ext)) return list;
  list.file = fileName;
  list.folder = folder;
  list.kind = lower(ext);
  if (lower(ext) == ".rst") {
    list.names = {bare};
    list.label = "1 imagen";
    return list;
  }
  // Any other extension, including ".tsf", ".ts" or none, is read through the group of the same
  // folder and name.
  const std::vector<std::string> lines = base::readTextLines(folder + bare + ".rgf");
  if (lines.empty()) throw std::runtime_error("'" + folder + bare + ".rgf' está vacío.");
  // The label repeats the first line's text as written; it is neither parsed nor checked against
  // the members that follow.
  list.label = trimmed(lines[0]) + " imágenes";
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string member = trimmed(lines[i]);
    // Blank lines are skipped, so a group ending in an empty line lists only its members.
    if (!member.empty()) list.names.push_back(member);
  }
  return list;
}

std::vector<std::string> ImageList::paths() const {
  std::vector<std::string> out;
  // Members are taken as bare names: "ene" in folder "d/" gives "d/ene.rst".
  for (const std::string& n : names) out.push_back(folder + n + ".rst");
  return out;
}

std::string pxCeProblem(const std::vector<std::string>& precipitation, const std::string& coefficient) {
  // Each product combines the cells of a precipitation raster with the coefficient's; the files
  // are named as the folder spells them, as the run reads them.
  auto found = [](const std::string& file) {
    const auto at = base::resolveExisting(file);
    return at ? at->string() : file;
  };
  // The coefficient is listed first, ahead of the precipitation rasters.
  std::vector<hydrocycle::GridPart> parts{{"el coeficiente de escurrimiento", found(coefficient), {}}};
  for (const std::string& p : precipitation) parts.push_back({"la precipitación", found(p), {}});
  return hydrocycle::gridsProblem(parts);
}

std::vector<std::string> runPxCe(const std::vector<std::string>& precipitation, const std::string& coefficient,
                                 const std::string& out) {
  if (const std::string p = hydrocycle::fileNameProblem(out); !p.empty())
    throw std::runtime_error("Resultado '" + out + "': " + p);
  // Every input is there before the first product is written (its name as the folder spells it);
  // a "*" would change the module line.
  std::vector<std::string> inputs = precipitation;
  // The coefficient is put at the end so that one loop checks every name; it is taken back off
  // once all names are resolved.
  inputs.push_back(coefficient);
  for (std::string& file : inputs) {
    if (file.find('*') != std::string::npos) throw std::runtime_error("La imagen '" + file + "' contiene '*'.");
    const auto found = base::resolveExisting(file);
    if (!found || !std::filesystem::is_regular_file(*found))
      throw std::runtime_error("No se encuentra la imagen '" + file + "'.");
    // From here on, the lines use the spelling found on disk.
    file = found->string();
  }
  const std::string ce = inputs.back();
  inputs.pop_back();
  if (const std::string p = pxCeProblem(inputs, ce); !p.empty()) throw std::runtime_error(p);
  std::vector<ChainStep> steps;
  std::vector<std::string> written;
  for (std::size_t n = 0; n < precipitation.size(); ++n) {
    // Results are numbered from 0 in input order: out "esc" with three rasters gives esc_0, esc_1
    // and esc_2. These are bare names, which the chain writes into the engine's working folder.
    const std::string result = out + "_" + std::to_string(n);
    steps.push_back({"Overlay", "3*" + inputs[n] + "*" + ce + "*" + result});
    written.push_back(result);
  }
  // The coefficient is read once and held while the products are made.
  ChainOptions options;
  // No keep rule is set and none of the inputs is a "~$~" temporary, so in memory none of them is
  // dropped early. With no precipitation rasters the chain has no steps.
  options.workingFolder = gis::Engine::instance().GetWorkingFolder();
  options.progressText = "P x Ce";
  runChain(steps, options);
  return written;
}

}  // namespace refet
