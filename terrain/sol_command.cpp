#include "terrain/sol_command.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "gisattr/agreement.hpp"
#include "gisattr/gisattr.hpp"
#include "gisattr/names.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/modules/algebra/algebra.hpp"
#include "platform/gis/modules/surface/parallel.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/rgf.hpp"
#include "platform/ui/ui.hpp"

namespace terrain {
namespace {

namespace fs = std::filesystem;
namespace alg = gis::algebra;

constexpr std::array<int, 12> kMonthDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

using gis::engine;

std::string num(double v) { return base::formatGeneral(v); }

std::string two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

double docNumber(const std::string& file, int code) {
  const std::string text = engine().ReadVectorDocField(file, code);
  auto v = base::parseNumber(text);
  if (!v) throw std::runtime_error(file + ": el campo " + std::to_string(code) + " '" + text + "' no es un número");
  return *v;
}

gis::Raster readExisting(const std::string& file) {
  auto found = base::resolveExisting(file);
  if (!found) throw std::runtime_error("No se encontró el archivo " + file);
  return gis::readRaster(*found);
}

// The latitude in degrees of every cell of the elevation model, through the module chain: the
// model's outline projected to latitude and longitude, a grid there holding each cell's latitude,
// projected back onto the model's grid.
std::vector<float> latitudeOnModel(const std::string& W, const std::string& dem, const gis::Frame& frame) {
  gis::Engine& e = engine();
  e.RunModule("Reclass", "I*" + dem + "*~$~Ext.rst*2*1*-99999*99999*-9999*1");
  e.RunModule("Polyvec", "~$~Ext.rst*1*~$~Ext.vct*N");
  const std::string rdc = W + "~$~Ext.rdc";
  const std::string cols = e.ReadRasterDocField(rdc, 4), rows = e.ReadRasterDocField(rdc, 5);
  const std::string ref = e.ReadRasterDocField(rdc, 6);
  const std::string minX = e.ReadRasterDocField(rdc, 9), maxX = e.ReadRasterDocField(rdc, 10);
  const std::string minY = e.ReadRasterDocField(rdc, 11), maxY = e.ReadRasterDocField(rdc, 12);
  e.RunModule("Project", "2*~$~Ext.vct*" + ref + ".ref*~$~GgrExt.vct*latlong.ref");
  const std::string vdc = W + "~$~GgrExt.vdc";
  const double minLon = docNumber(vdc, 9), maxLon = docNumber(vdc, 10);
  const double minLat = docNumber(vdc, 11), maxLat = docNumber(vdc, 12);
  const double res = (maxLon - minLon) / double(frame.cols);
  const long long c = (long long)std::ceil((maxLon - minLon) / res);
  const long long r = (long long)std::ceil((maxLat - minLat) / res);
  e.RunModule("Initial", "~$~GgrExt.rst*3*1*1*2*" + std::to_string(c) + "*" + std::to_string(r) +
                             "*latlong.ref*deg*" + num(minLon) + "*" + num(minLon + double(c) * res) + "*" +
                             num(minLat) + "*" + num(minLat + double(r) * res) + "*1.0*undefined");
  e.RunModule("Pixel_location", "~$~GgrExt.rst*3*~$~GgrLtt.rst");
  e.RunModule("Project", "1*~$~GgrLtt.rst*latlong.ref*~$~Ltt.rst*" + ref + ".ref*" + minX + "*" + maxX + "*" +
                             minY + "*" + maxY + "*" + cols + "*" + rows + "*0*1");
  gis::Raster lat = readExisting(W + "~$~Ltt.rst");
  if (lat.cells.size() != frame.cellCount())
    throw std::runtime_error("La latitud ~$~Ltt no tiene la malla del modelo " + dem);
  return std::move(lat.cells);
}

// What a day needs of each cell, fixed for the whole year. The latitude raster comes from a grid
// of latitude rows, so a few thousand distinct latitudes serve every cell: the steps that depend
// on the latitude alone (the sun's zenith angle, its sine and cosine, the air mass and the
// transmitted radiation) are taken once a day per distinct latitude, with the same steps and the
// same rounding as on the cells themselves.
struct Terrain {
  std::vector<float> minusLat;          // the distinct values of -latitude, degrees
  std::vector<std::uint32_t> latIndex;  // each cell's entry of minusLat
  std::vector<float> slopeSin, slopeCos, aspectCos;

  void indexLatitudes(const std::vector<float>& cells) {
    minusLat = cells;
    std::sort(minusLat.begin(), minusLat.end());
    minusLat.erase(std::unique(minusLat.begin(), minusLat.end()), minusLat.end());
    latIndex.resize(cells.size());
    gis::surface::parallelFor((long long)((cells.size() + kBlock - 1) / kBlock), [&](long long b) {
      const std::size_t begin = std::size_t(b) * kBlock, end = std::min(cells.size(), begin + kBlock);
      for (std::size_t i = begin; i < end; ++i)
        latIndex[i] = std::uint32_t(std::lower_bound(minusLat.begin(), minusLat.end(), cells[i]) - minusLat.begin());
    });
  }
  static constexpr std::size_t kBlock = 4096;
};

// One day's values of each distinct latitude.
struct LatitudeDay {
  std::vector<float> zenithSin, zenithCos, transmitted;  // sin(delta - phi), cos z, S0 tau^(1/cos z)

  void compute(const Terrain& t, double declination, float turbidity, double s0) {
    const std::size_t n = t.minusLat.size();
    std::vector<float> znt(t.minusLat);
    alg::scalar(znt, 1, declination);  // delta - phi
    alg::transform(znt, 13);            // radians
    zenithSin = znt;
    alg::transform(zenithSin, 7);
    zenithCos = znt;
    alg::transform(zenithCos, 8);
    std::vector<float> dns(zenithCos);
    alg::transform(dns, 1);             // air mass 1 / cos z
    transmitted.assign(n, turbidity);
    alg::overlay(transmitted, dns, 6);  // tau ^ air mass
    alg::scalar(transmitted, 3, s0);
  }
};

// Scratch blocks of one thread.
struct Scratch {
  std::vector<float> zntSlpSin, zntSlpCos;
  void size(std::size_t n) {
    zntSlpSin.resize(n);
    zntSlpCos.resize(n);
  }
};

constexpr std::size_t kBlock = Terrain::kBlock;

// One day of the model, R = S0 tau^(1/cos z) cos i, for the cells [begin, end), written into out.
// Each step is the map-algebra step of the module chain, on a block held in cache.
void dayBlock(const Terrain& t, const LatitudeDay& day, std::size_t begin, std::size_t end, float* out, Scratch& s) {
  const std::size_t n = end - begin;
  s.size(n);
  std::span<float> zsSin(s.zntSlpSin.data(), n), zsCos(s.zntSlpCos.data(), n), result(out + begin, n);
  const std::uint32_t* lat = t.latIndex.data() + begin;
  for (std::size_t i = 0; i < n; ++i) {
    zsSin[i] = day.zenithSin[lat[i]];
    zsCos[i] = day.zenithCos[lat[i]];
    result[i] = day.transmitted[lat[i]];
  }
  alg::overlay(zsSin, std::span<const float>(t.slopeSin.data() + begin, n), 3);
  alg::overlay(zsCos, std::span<const float>(t.slopeCos.data() + begin, n), 3);
  alg::overlay(zsSin, std::span<const float>(t.aspectCos.data() + begin, n), 3);
  alg::overlay(zsCos, zsSin, 1);  // cos i
  alg::overlay(result, zsCos, 3);
}

void writeStaged(const fs::path& stage, const gis::Frame& frame, std::span<const float> cells,
                 const std::string& title, const std::string& units) {
  gis::WriteOptions o;
  o.title = title;
  o.valueUnits = units;
  gis::writeRaster(stage, frame, gis::DataType::Real, cells, o);
}

// Puts a staged raster in place under its final name.
void unstage(const fs::path& stage, const fs::path& target) {
  for (const char* ext : {".rst", ".rdc"}) {
    fs::path from = stage, to = target;
    from.replace_extension(ext);
    to.replace_extension(ext);
    base::removeCaseVariants(to);
    base::replaceFile(from, to);
  }
}

}  // namespace

double solarConstant(const std::string& unit) { return unit == "W m-2" ? 1367.0 : 1.96; }

double solarDeclination(int day) {
  return 23.45 * std::sin(2.0 * std::numbers::pi * double(day + 284) / 365.0);
}

std::pair<int, int> monthDayOf(int day) {
  int m = 0;
  while (m < 11 && day > kMonthDays[m]) day -= kMonthDays[m++];
  return {m + 1, day};
}

std::string solProblem(const SolRequest& r) {
  if (std::string problem = base::typedFieldProblem("Turbiedad", r.turbidity); !problem.empty()) return problem;
  auto tau = base::parseTyped(r.turbidity);
  if (!tau || !(*tau > 0) || *tau > 1) return "Turbiedad : número mayor que 0 y hasta 1.";
  if (!r.prefix.empty() && !gisattr::fileNameProblem(r.prefix).empty())
    return "Prefijo : un nombre sin \"*\", \"/\", \"\\\", \"..\" ni caracteres de control.";
  if (r.dem.empty()) return "Llenar campos en blanco.";
  if (r.dem.find('*') != std::string::npos || r.mask.find('*') != std::string::npos)
    return "Un nombre de archivo no puede llevar \"*\".";
  auto dem = base::resolveExisting(r.dem);
  if (!dem) return "No se encontró el modelo de altitud " + r.dem;
  if (!r.mask.empty() && !base::resolveExisting(r.mask)) return "No se encontró la zona " + r.mask;
  const gisattr::Layer model{"el modelo de altitud", r.dem};
  gisattr::LayerCheck check;
  // The latitude of the cells comes from the model's outline projected to latitude and longitude.
  check.projectable(model, "latlong", "no se puede calcular la latitud de sus celdas");
  // Each day's raster is multiplied by the zone cell by cell.
  if (!r.mask.empty()) check.sameGrid({model, {"la zona", r.mask}});
  return check.problem();
}

void solarRadiation(const SolRequest& r) {
  if (std::string problem = solProblem(r); !problem.empty()) throw std::runtime_error(problem);
  const std::string& W = r.workingFolder;
  const std::string dem = base::resolveExisting(r.dem)->string();
  const gis::Frame frame = gis::readRasterDoc(gis::docPathFor(dem)).frame;
  const std::size_t cells = frame.cellCount();

  ui::progress("Latitud de las celdas", 0, 365);
  Terrain t;
  {
    std::vector<float> minusLat = latitudeOnModel(W, dem, frame);
    alg::scalar(minusLat, 3, -1);
    t.indexLatitudes(minusLat);
  }

  ui::progress("Pendiente y orientación", 0, 365);
  engine().RunModule("Surface", "3*" + dem + "*~$~Slp.rst*~$~Exp.rst*d");
  {
    gis::Raster slope = readExisting(W + "~$~Slp.rst");
    alg::transform(slope.cells, 13);
    t.slopeSin = slope.cells;
    t.slopeCos = std::move(slope.cells);
    alg::transform(t.slopeSin, 7);
    alg::transform(t.slopeCos, 8);
    gis::Raster aspect = readExisting(W + "~$~Exp.rst");
    alg::transform(aspect.cells, 13);
    alg::transform(aspect.cells, 8);
    t.aspectCos = std::move(aspect.cells);
  }
  std::vector<float> mask;
  if (!r.mask.empty()) mask = readExisting(r.mask).cells;

  const float turbidity = float(*base::parseTyped(r.turbidity));
  const double s0 = solarConstant(r.unit);
  const std::string dayTitle = "Insolación potencial";
  const std::string meanTitle = r.unit + " día-1";
  auto stage = [&](const std::string& name) { return fs::path(W + "~$~Stg" + name + ".rst"); };

  std::vector<float> day(cells), masked(mask.empty() ? 0 : cells), sum(cells);
  std::vector<std::string> names;
  LatitudeDay latitudeDay;
  const long long blocks = (long long)((cells + kBlock - 1) / kBlock);
  int n = 0;
  for (int m = 1; m <= 12; ++m) {
    std::fill(sum.begin(), sum.end(), 0.0f);
    for (int d = 1; d <= kMonthDays[m - 1]; ++d) {
      ++n;
      // The declination enters as the text a module line would carry.
      const double declination = *base::parseNumber(num(solarDeclination(n)));
      latitudeDay.compute(t, declination, turbidity, s0);
      gis::surface::parallelFor(blocks, [&](long long b) {
        thread_local Scratch scratch;
        const std::size_t begin = std::size_t(b) * kBlock, end = std::min(cells, begin + kBlock);
        dayBlock(t, latitudeDay, begin, end, day.data(), scratch);
        std::span<float> monthSum(sum.data() + begin, end - begin);
        std::span<const float> today(day.data() + begin, end - begin);
        alg::overlay(monthSum, today, 1);
        if (!mask.empty()) {
          std::copy(today.begin(), today.end(), masked.begin() + std::ptrdiff_t(begin));
          alg::overlay(std::span<float>(masked.data() + begin, end - begin),
                       std::span<const float>(mask.data() + begin, end - begin), 3);
        }
      });
      const std::string name = r.prefix + two(m) + two(d);
      writeStaged(stage(name), frame, mask.empty() ? day : masked, dayTitle, r.unit);
      names.push_back(name);
      ui::progress("Radiación solar: día " + std::to_string(n) + " de 365", n, 365);
    }
    alg::scalar(sum, 4, kMonthDays[m - 1]);
    writeStaged(stage(r.prefix + two(m)), frame, sum, meanTitle, r.unit);
  }

  // The year is complete: the rasters take their names, then the group lists them.
  for (const std::string& name : names) unstage(stage(name), W + name + ".rst");
  for (int m = 1; m <= 12; ++m) unstage(stage(r.prefix + two(m)), W + r.prefix + two(m) + ".rst");
  base::removeCaseVariants(W + r.prefix + ".rgf");
  gis::writeGroup(W + r.prefix + ".rgf", names);
  gisattr::DeleteTmp(engine().GetWorkingFolder(), "~$~");
}

}  // namespace terrain
