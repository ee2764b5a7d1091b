/*
 * Builds reference evapotranspiration as lists of raster-module lines and runs them. refEtProblem
 * checks a request first. refEtSteps turns the picked names into folder + bare names, adds the
 * Celsius conversions of the checked temperatures, and then adds either the FAO or the Turc chain.
 * referenceEt runs that list through runChain and then removes the "~$~" files when asked.
 * RgfImgCnt and RgfImgNme read the count and the member lines of the .rgf group found beside an
 * input. The chains pass every intermediate value through bare "~$~" names, which runChain places
 * in the working folder.
 */
#include "hydrocycle_refet/refet.hpp"

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "gisattr/gisattr.hpp"
#include "hydrocycle/names.hpp"
#include "hydrocycle/zones.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"

namespace refet {

namespace {

namespace fs = std::filesystem;

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Numbers written into module lines use the platform's general format, so constants computed here
// (5/9, pi/180, the solar terms) enter the lines as text.
std::string g(double v) { return base::formatGeneral(v); }

// Folder + bare name of a picked file, and its lower-case extension.
struct Split {
  // stored is the form the chain builders take: the name without its extension, to which they add
  // ".rst". ext is compared in lower case, so "A.RST" also counts as a raster.
  std::string stored, ext;
};

Split split(const std::string& fileName) {
  std::string name = fileName, folder, bare, ext;
  gisattr::PthFNmExt(name, folder, bare, ext);
  return {folder + bare, lower(ext)};
}

// Gives the raster group of any input, whatever its extension: for "d/serie.tsf" it is
// "d/serie.rgf", the group that lies beside the series file.
std::string groupFile(const std::string& fileName) {
  std::string name = fileName, folder, bare, ext;
  gisattr::PthFNmExt(name, folder, bare, ext);
  return folder + bare + ".rgf";
}

}  // namespace

const char* unitText(TemperatureUnit u) {
  switch (u) {
    case TemperatureUnit::Celsius: return "C";
    case TemperatureUnit::CelsiusTimes10: return "C*10";
    case TemperatureUnit::Fahrenheit: return "F";
  }
  // This is reached only for a value outside the three enumerators, which is then answered as
  // Celsius.
  return "C";
}

int RgfImgCnt(const std::string& fileName) {
  // A single raster needs no group file, so nothing is read.
  if (split(fileName).ext == ".rst") return 1;
  const std::string rgf = groupFile(fileName);
  const std::vector<std::string> lines = base::readTextLines(rgf);
  // An empty group and a first line that is not a whole number both throw with the group's name.
  // The member lines that follow are not counted against this number.
  const auto n = lines.empty() ? std::nullopt : base::parseWhole(lines[0]);
  if (!n) throw std::runtime_error("'" + rgf + "' no empieza con el número de imágenes");
  return int(*n);
}

std::string RgfImgNme(const std::string& fileName, int n) {
  const Split s = split(fileName);
  if (s.ext == ".rst") return s.stored;
  const std::string rgf = groupFile(fileName);
  const std::vector<std::string> lines = base::readTextLines(rgf);
  if (n < 1 || std::size_t(n) >= lines.size())
    throw std::runtime_error("'" + rgf + "' no tiene la imagen " + std::to_string(n));
  // The member is joined with "/" to the group's own folder. A group with no folder part gives the
  // member name alone.
  std::string folder = fs::path(rgf).parent_path().string();
  if (!folder.empty()) folder += "/";
  // Only trailing spaces and tabs are cut; leading ones stay part of the name.
  std::string member = lines[std::size_t(n)];
  while (!member.empty() && (member.back() == ' ' || member.back() == '\t')) member.pop_back();
  return folder + member;
}

// Each conversion writes "<img>~C~.rst" beside its input. That name does not start with "~$~", so
// referenceEt's keep rule leaves it on disk.
std::vector<ChainStep> conversionSteps(TemperatureUnit unit, const std::string& img) {
  switch (unit) {
    case TemperatureUnit::Celsius: return {};
    // Values stored as tenths of a degree become degrees in one line, so 215 becomes 21.5.
    case TemperatureUnit::CelsiusTimes10: return {{"Scalar", img + ".rst*" + img + "~C~.rst*4*10"}};
    // Fahrenheit takes two lines through the scratch ~$~001: 32 is subtracted, then the difference
    // is scaled by 5/9, so 77 becomes 45 and then 25. The pair must stay in this order, because
    // ~$~001 is also scratch for every later conversion and chain section, each of which writes it
    // before reading it.
    case TemperatureUnit::Fahrenheit:
      return {{"Scalar", img + ".rst*~$~001.rst*2*32"},
              {"Scalar", "~$~001.rst*" + img + "~C~.rst*3*" + g(5.0 / 9.0)}};
  }
  return {};
}

// For day 15 the angle is 2π × 15 / 365 ≈ 0.258 rad, which gives dr ≈ 1.032, delta ≈ −0.370 rad
// and raFactor ≈ 38.8.
SolarTerms solarTerms(int day) {
  const double pi = std::numbers::pi;
  const double angle = 2 * pi * day / 365.0;
  SolarTerms t;
  t.dr = 1 + 0.033 * std::cos(angle);
  t.delta = 0.409 * std::sin(angle - 1.39);
  t.raFactor = 24.0 * 60.0 / pi * 0.082 * t.dr;
  return t;
}

// The chain reads only the four given rasters and an optional mask; every intermediate is a bare
// "~$~" name. Named temporaries (~$~P, ~$~gma, ~$~Ea, ~$~Es, ~$~D, ~$~Ra, ~$~Rs, ~$~Rso, ~$~Rns,
// ~$~Rnl, ~$~Rn) carry values between sections. ~$~001 and the numbers after it are scratch that
// each section rewrites before reading. Moving a line into another section can therefore make it
// read that section's scratch.
std::vector<ChainStep> faoSteps(const std::string& tmd, const std::string& tmn, const std::string& tmx,
                                const std::string& dem, const std::string& mask, const std::string& out) {
  // Only the picked rasters get ".rst" added here; the temporaries are spelled out in full in the
  // lines.
  const std::string Tmd = tmd + ".rst", Tmn = tmn + ".rst", Tmx = tmx + ".rst", Dem = dem + ".rst";
  // The solar terms are fixed at day 15 and written into the line text as numbers, so every cell
  // uses the same declination. Only the latitude varies from cell to cell, taken from the
  // elevation model through Pixel_location.
  const SolarTerms s = solarTerms(15);
  const std::string S = "Scalar", O = "Overlay", T = "Transform";
  std::vector<ChainStep> v = {
      // Pressure and psychrometric constant.
      {S, Dem + "*~$~001.rst*3*-0.0065"},
      {S, "~$~001.rst*~$~002.rst*1*293"},
      {S, "~$~002.rst*~$~003.rst*4*293"},
      {S, "~$~003.rst*~$~004.rst*5*5.26"},
      {S, "~$~004.rst*~$~P.rst*3*101.3"},
      {S, "~$~P.rst*~$~gma.rst*3*0.000664742"},
      // ea = e(Tmn)
      {S, Tmn + "*~$~001.rst*3*17.27"},
      {S, Tmn + "*~$~002.rst*1*237.3"},
      {O, "4*~$~001.rst*~$~002.rst*~$~003.rst"},
      {T, "~$~003.rst*~$~004.rst*3"},
      {S, "~$~004.rst*~$~Ea.rst*3*0.6108"},
      // e(Tmx), es
      {S, Tmx + "*~$~001.rst*3*17.27"},
      {S, Tmx + "*~$~002.rst*1*237.3"},
      {O, "4*~$~001.rst*~$~002.rst*~$~003.rst"},
      {T, "~$~003.rst*~$~004.rst*3"},
      {S, "~$~004.rst*~$~Emx.rst*3*0.6108"},
      {O, "1*~$~Emx.rst*~$~Ea.rst*~$~001.rst"},
      {S, "~$~001.rst*~$~Es.rst*4*2"},
      // Slope of the vapour-pressure curve (on es).
      {S, "~$~Es.rst*~$~001.rst*3*4098"},
      {S, Tmd + "*~$~002.rst*1*237.3"},
      {T, "~$~002.rst*~$~003.rst*6"},
      {O, "4*~$~001.rst*~$~003.rst*~$~D.rst"},
      // Latitude, sunset hour angle, extraterrestrial radiation.
      {"Pixel_location", Dem + "*3*~$~phi.rst"},
      {S, "~$~phi.rst*~$~phiRdn.rst*3*" + g(std::numbers::pi / 180)},
      {T, "~$~phiRdn.rst*~$~001.rst*9"},
      {S, "~$~001.rst*~$~002.rst*3*-1"},
      {S, "~$~002.rst*~$~003.rst*3*" + g(std::tan(s.delta))},
      {T, "~$~003.rst*~$~Ws.rst*11"},
      {T, "~$~phiRdn.rst*~$~001.rst*7"},
      {O, "3*~$~Ws.rst*~$~001.rst*~$~002.rst"},
      {S, "~$~002.rst*~$~003.rst*3*" + g(std::sin(s.delta))},
      {T, "~$~Ws.rst*~$~004.rst*7"},
      {T, "~$~phiRdn.rst*~$~005.rst*8"},
      {O, "3*~$~004.rst*~$~005.rst*~$~006.rst"},
      {S, "~$~006.rst*~$~007.rst*3*" + g(std::cos(s.delta))},
      {O, "1*~$~003.rst*~$~007.rst*~$~008.rst"},
      {S, "~$~008.rst*~$~Ra.rst*3*" + g(s.raFactor)},
      // Solar and clear-sky radiation.
      {O, "2*" + Tmx + "*" + Tmn + "*~$~001.rst"},
      {T, "~$~001.rst*~$~002.rst*5"},
      {O, "3*~$~002.rst*~$~Ra.rst*~$~003.rst"},
      {S, "~$~003.rst*~$~Rs.rst*3*0.16"},
      {S, Dem + "*~$~001.rst*3*0.00002"},
      {S, "~$~001.rst*~$~002.rst*1*0.75"},
      {O, "3*~$~002.rst*~$~Ra.rst*~$~Rso.rst"},
      {S, "~$~Rs.rst*~$~Rns.rst*3*0.77"},
      // Net longwave radiation.
      {S, Tmx + "*~$~001.rst*1*273.16"},
      {S, "~$~001.rst*~$~002.rst*5*4"},
      {S, Tmn + "*~$~003.rst*1*273.16"},
      {S, "~$~003.rst*~$~004.rst*5*4"},
      {O, "1*~$~002.rst*~$~004.rst*~$~005.rst"},
      {S, "~$~005.rst*~$~006.rst*4*2"},
      {S, "~$~006.rst*~$~007.rst*3*" + g(4.903E-9)},
      {T, "~$~Ea.rst*~$~008.rst*5"},
      {S, "~$~008.rst*~$~009.rst*3*-0.14"},
      {S, "~$~009.rst*~$~010.rst*1*0.34"},
      {O, "3*~$~007.rst*~$~010.rst*~$~011.rst"},
      {O, "4*~$~Rs.rst*~$~Rso.rst*~$~012.rst"},
      {S, "~$~012.rst*~$~013.rst*3*1.35"},
      {S, "~$~013.rst*~$~014.rst*2*0.35"},
      {O, "3*~$~011.rst*~$~014.rst*~$~Rnl.rst"},
      {O, "2*~$~Rns.rst*~$~Rnl.rst*~$~Rn.rst"},
      // Penman-Monteith.
      {O, "3*~$~Rn.rst*~$~D.rst*~$~001.rst"},
      {S, "~$~001.rst*~$~002.rst*3*0.408"},
      {S, "~$~gma.rst*~$~003.rst*3*900"},
      {S, Tmd + "*~$~004.rst*1*273"},
      {O, "4*~$~003.rst*~$~004.rst*~$~005.rst"},
      {S, "~$~005.rst*~$~006.rst*3*" + g(2.0)},
      {O, "2*~$~Es.rst*~$~Ea.rst*~$~007.rst"},
      {O, "3*~$~006.rst*~$~007.rst*~$~008.rst"},
      {O, "1*~$~002.rst*~$~008.rst*~$~009.rst"},
      {S, "~$~gma.rst*~$~010.rst*3*" + g(1 + 0.34 * 2.0)},
      {O, "1*~$~D.rst*~$~010.rst*~$~011.rst"},
  };
  // Without a mask, the last line combines ~$~009 and ~$~011 straight into out in the working
  // folder. With a mask, that value goes to ~$~ETo first, and one more Overlay combines it with
  // the mask into out.
  if (mask.empty()) {
    v.push_back({O, "4*~$~009.rst*~$~011.rst*" + out + ".rst"});
  } else {
    v.push_back({O, "4*~$~009.rst*~$~011.rst*~$~ETo.rst"});
    v.push_back({O, "3*~$~ETo.rst*" + mask + ".rst*" + out + ".rst"});
  }
  return v;
}

// The chain reads P directly in three lines and builds its temperature term from Tmd alone. The
// last line adds the negative part of D = P − formula back to the formula. For P = 300 and a
// formula value of 350, D = −50 and (D − |D|) / 2 = −50, so the result is 300. For P = 500 and
// 350, the correction is 0 and the result stays 350.
std::vector<ChainStep> turcSteps(const std::string& precipitation, const std::string& tmd,
                                 const std::string& mask, const std::string& out) {
  const std::string P = precipitation + ".rst", T = tmd + ".rst";
  std::vector<ChainStep> v = {
      {"Transform", P + "*~$~001.rst*6"},
      {"Scalar", T + "*~$~002.rst*5*3"},
      {"Scalar", "~$~002.rst*~$~003.rst*3*0.05"},
      {"Scalar", T + "*~$~004.rst*3*25"},
      {"Overlay", "1*~$~003.rst*~$~004.rst*~$~005.rst"},
      {"Scalar", "~$~005.rst*~$~006.rst*1*300"},
      {"Transform", "~$~006.rst*~$~007.rst*6"},
      {"Overlay", "4*~$~001.rst*~$~007.rst*~$~008.rst"},
      {"Scalar", "~$~008.rst*~$~009.rst*1*0.9"},
      {"Transform", "~$~009.rst*~$~010.rst*5"},
      {"Overlay", "4*" + P + "*~$~010.rst*~$~011.rst"},
      // ETr = min(P, formula): the formula exceeds P where P / L < 0.316, and there the method
      // takes ETr = P. The negative part of D = P - formula, (D - |D|) / 2, is added back.
      {"Overlay", "2*" + P + "*~$~011.rst*~$~012.rst"},
      {"Transform", "~$~012.rst*~$~013.rst*6"},
      {"Transform", "~$~013.rst*~$~014.rst*5"},
      {"Overlay", "2*~$~012.rst*~$~014.rst*~$~015.rst"},
      {"Scalar", "~$~015.rst*~$~016.rst*3*0.5"},
  };
  // A mask costs one more line and the scratch ~$~017.
  if (mask.empty()) {
    v.push_back({"Overlay", "1*~$~011.rst*~$~016.rst*" + out + ".rst"});
  } else {
    v.push_back({"Overlay", "1*~$~011.rst*~$~016.rst*~$~017.rst"});
    v.push_back({"Overlay", "3*~$~017.rst*" + mask + ".rst*" + out + ".rst"});
  }
  return v;
}

// The checks run in a fixed order and the first failure is returned: method, output name, each
// input in the table's order, then grid agreement. Unavailable methods are rejected first, so
// their inputs are never looked at.
std::string refEtProblem(const RefEtRequest& r) {
  if (r.method == Method::Hargreaves || r.method == Method::Thornthwaite)
    return "Método no disponible en esta versión.";
  if (r.out.empty()) return "Falta el nombre del resultado.";
  if (const std::string p = hydrocycle::fileNameProblem(r.out); !p.empty())
    return "Resultado '" + r.out + "': " + p;
  // Input holds references into the request, which outlives the loop.
  struct Input {
    const std::string& name;
    const char* what;
    bool needed;
    bool combined;  // the method combines its cells with the others'
  };
  const bool fao = r.method == Method::Fao;
  // An input the method does not need is still checked when a name is given, but it joins the grid
  // comparison only when combined is true. The mask is never required, yet it is always compared
  // when present. For Turc, a picked elevation model must exist but its grid is not compared.
  const Input inputs[] = {
      {r.tmd, "la temperatura media", true, true},
      {r.tmn, "la temperatura mínima", fao, fao},
      {r.tmx, "la temperatura máxima", fao, fao},
      {r.dem, "el modelo de elevación", fao, fao},
      {r.precipitation, "la precipitación media anual", !fao, !fao},
      {r.mask, "la zona a extraer", false, true},
  };
  std::vector<hydrocycle::GridPart> parts;
  for (const Input& in : inputs) {
    if (in.name.empty()) {
      if (in.needed) return std::string("Falta ") + in.what + ".";
      continue;
    }
    // The extension test runs before the existence test, so a missing ".tif" reports the raster
    // requirement rather than the missing file.
    if (split(in.name).ext != ".rst") return std::string("Se requiere un raster (.rst).");
    // The chain splits each line at every "*", so such a name would become two module parameters.
    if (in.name.find('*') != std::string::npos)
      return "El nombre '" + in.name + "' contiene '*', que separa los parámetros de los módulos.";
    // Existence is tested on the name as picked, which the filesystem resolves against the
    // process's current folder when the name is relative.
    if (!fs::exists(in.name)) return std::string("No se encuentra ") + in.what + " '" + in.name + "'.";
    if (in.combined) parts.push_back({in.what, in.name, {}});
  }
  return hydrocycle::gridsProblem(parts);
}

// This repeats none of refEtProblem's checks; referenceEt calls that first.
std::vector<ChainStep> refEtSteps(const RefEtRequest& r) {
  if (r.method == Method::Hargreaves || r.method == Method::Thornthwaite)
    throw std::runtime_error("Método no disponible en esta versión.");
  // The picked names never change: each run derives the converted names from them.
  auto converted = [&](const std::string& picked, std::vector<ChainStep>& steps) {
    // An unchecked box gives no name and no lines.
    if (picked.empty()) return std::string();
    const std::string img = split(picked).stored;
    if (r.unit == TemperatureUnit::Celsius) return img;
    // Conversion lines come before the method's chain. They are made for every picked temperature
    // whatever the method, so a Turc run in Fahrenheit also converts a picked Tmn and Tmx.
    for (ChainStep& s : conversionSteps(r.unit, img)) steps.push_back(std::move(s));
    // The method then reads "<img>~C~", and the picked file itself is never overwritten.
    return img + "~C~";
  };
  std::vector<ChainStep> steps;
  const std::string tmd = converted(r.tmd, steps);
  const std::string tmn = converted(r.tmn, steps);
  const std::string tmx = converted(r.tmx, steps);
  const std::string mask = r.mask.empty() ? std::string() : split(r.mask).stored;
  std::vector<ChainStep> method = r.method == Method::Fao
                                      ? faoSteps(tmd, tmn, tmx, split(r.dem).stored, mask, r.out)
                                      : turcSteps(split(r.precipitation).stored, tmd, mask, r.out);
  for (ChainStep& s : method) steps.push_back(std::move(s));
  return steps;
}

std::string referenceEt(const RefEtRequest& r) {
  if (const std::string p = refEtProblem(r); !p.empty()) throw std::runtime_error(p);
  const std::vector<ChainStep> steps = refEtSteps(r);
  ChainOptions options;
  options.workingFolder = r.workingFolder;
  options.inMemory = r.inMemory;
  options.progressText = "Evapotranspiración de referencia";
  // The keep rule sees names as runChain builds them: W plus the lower-cased file name. So a
  // temporary "~$~Ra.rst" with W = "/d/" arrives as "/d/~$~ra.rst" and matches this prefix, while
  // the "~C~" conversions and out do not.
  const std::string tmpPrefix = r.workingFolder + "~$~";
  const bool keepTemporaries = !r.deleteTemporaries;
  options.keep = [tmpPrefix, keepTemporaries](const std::string& name) {
    // With deleteTemporaries off, this answers true for every name, so runChain drops a temporary
    // early only when a later line writes it again before reading it.
    return keepTemporaries || name.rfind(tmpPrefix, 0) != 0;
  };
  runChain(steps, options);
  // Runs after the chain in both modes. When inMemory is false, the modules have written their
  // temporaries to W, and this call removes them.
  if (r.deleteTemporaries) gisattr::DeleteTmp(r.workingFolder, "~$~");
  return r.workingFolder + r.out + ".rst";
}

}  // namespace refet
