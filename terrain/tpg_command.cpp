#include "terrain/tpg_command.hpp"

#include <filesystem>
#include <numbers>
#include <stdexcept>

#include "gisattr/agreement.hpp"
#include "gisattr/names.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/modules/algebra/algebra.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/rgf.hpp"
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
namespace alg = gis::algebra;

bool isGroup(const std::string& file) {
  const std::string ext = fs::path(file).extension().string();
  return base::equalsNoCase(ext, ".rgf");
}

gis::Raster readExisting(const std::string& file) {
  auto found = base::resolveExisting(file);
  if (!found) throw std::runtime_error("No se encontró el archivo " + file);
  return gis::readRaster(*found);
}

}  // namespace

std::string tpgProblem(const TpgRequest& r) {
  if (r.bands.empty() || r.dem.empty() || r.elevation.empty() || r.azimuth.empty() || r.saturation.empty() ||
      r.suffix.empty())
    return "Llenar campos en blanco.";
  for (const auto& [field, text] : {std::pair{"Altura del sol", &r.elevation}, std::pair{"Azimut del sol", &r.azimuth},
                                     std::pair{"Saturación", &r.saturation}})
    if (std::string problem = base::typedFieldProblem(field, *text); !problem.empty()) return problem;
  auto elevation = base::parseTyped(r.elevation);
  if (!elevation || !(*elevation > 0) || *elevation > 90) return "Altura del sol : número entre 0 y 90 grados.";
  auto azimuth = base::parseTyped(r.azimuth);
  if (!azimuth || *azimuth < 0 || *azimuth > 360) return "Azimut del sol : número entre 0 y 360 grados.";
  auto saturation = base::parseTyped(r.saturation);
  if (!saturation || *saturation < 0 || !(*saturation < 50)) return "Saturación : número de 0 a menos de 50 %.";
  if (!gisattr::fileNameProblem(r.suffix).empty())
    return "Sufijo : un nombre sin \"*\", \"/\", \"\\\", \"..\" ni caracteres de control.";
  for (const std::string* f : {&r.bands, &r.dem})
    if (f->find('*') != std::string::npos) return "Un nombre de archivo no puede llevar \"*\": " + *f;
  if (!base::resolveExisting(r.dem)) return "No se encontró el modelo numérico de altitud " + r.dem;
  if (!base::resolveExisting(r.bands)) return "No se encontró el archivo de bandas " + r.bands;
  // Each band is divided cell by cell by the hillshade, made on the model's grid.
  std::vector<gisattr::Layer> grids{{"el modelo numérico de altitud", r.dem}};
  for (const std::string& band : tpgBands(r)) grids.push_back({"la banda", band});
  return gisattr::gridMismatch(grids);
}

std::vector<std::string> tpgBands(const TpgRequest& r) {
  const std::string bands = base::resolveExisting(r.bands)->string();
  if (!isGroup(bands)) return {bands};
  std::vector<std::string> out;
  for (const fs::path& p : gis::readGroup(bands, {fs::path(r.workingFolder)})) out.push_back(p.string());
  return out;
}

std::vector<std::string> topoCorrection(const TpgRequest& r) {
  if (std::string problem = tpgProblem(r); !problem.empty()) throw std::runtime_error(problem);
  const std::string& W = r.workingFolder;
  const std::vector<std::string> bands = tpgBands(r);
  const std::string dem = base::resolveExisting(r.dem)->string();
  const double elevation = *base::parseTyped(r.elevation);
  const double saturation = *base::parseTyped(r.saturation);

  ui::progress("Sombreado del relieve", 0, static_cast<long long>(bands.size()));
  gis::Engine::instance().RunModule("Surface", "4*" + dem + "*tmpHls.rst*" + base::typedDecimalPoint(r.azimuth) + "*" +
                                                   base::typedDecimalPoint(r.elevation));
  const gis::Raster hillshade = readExisting(W + "tmpHls.rst");
  // The factor as the module line would carry it.
  const double k = *base::parseNumber(base::formatGeneral(elevation * std::numbers::pi / 180));

  std::vector<std::string> outputs;
  for (std::size_t i = 0; i < bands.size(); ++i) {
    const std::string b = fs::path(bands[i]).stem().string();
    ui::progress("Banda " + b, static_cast<long long>(i), static_cast<long long>(bands.size()));
    gis::Raster band = gis::readRaster(bands[i]);
    const bool last = i + 1 == bands.size();
    alg::scalar(band.cells, 3, k);
    // The working rasters are left as the last band makes them.
    if (last) gis::writeRaster(W + "tmpTpg1.rst", band.frame(), gis::DataType::Real, band.cells,
                               writeOptions("", band.doc.valueUnits));
    alg::overlay(band.cells, hillshade.cells, 41);
    if (last) gis::writeRaster(W + "tmpTpg2.rst", band.frame(), gis::DataType::Real, band.cells,
                               writeOptions("", band.doc.valueUnits));
    alg::stretchInto(band.cells, saturation, 0, 255, band.cells);
    const std::string out = W + b + r.suffix + ".rst";
    base::removeCaseVariants(out);
    gis::writeRaster(out, band.frame(), gis::DataType::Byte, band.cells,
                     writeOptions(b + " con corrección topográfica", band.doc.valueUnits));
    outputs.push_back(out);
    if (r.display) {
      gis::Engine& e = gis::Engine::instance();
      if (i == 0) e.DisplayFile(out, "Grey", 0, 1, 0, 0, 0, -1, b + r.suffix);
      else e.AddLayer(out, "Grey", 1, 0, 255);
    }
  }
  ui::progress("Corrección topográfica", static_cast<long long>(bands.size()), static_cast<long long>(bands.size()));
  return outputs;
}

}  // namespace terrain
