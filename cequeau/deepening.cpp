#include "cequeau/deepening.hpp"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "cequeau/basin_grid.hpp"
#include "gisattr/agreement.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/modules/hydrology/hydrology.hpp"
#include "platform/gis/raster.hpp"

namespace cequeau {

QSpinBox* newWidthFactorSpin() {
  auto* spin = new QSpinBox;
  spin->setRange(1, 99);
  spin->setSingleStep(2);
  spin->setValue(1);
  spin->setToolTip("Entero impar entre 1 y 99");
  // Arrows only: from 1 by steps of 2 every value is odd.
  if (auto* edit = spin->findChild<QLineEdit*>()) edit->setReadOnly(true);
  return spin;
}

QComboBox* newDepthCombo() {
  auto* combo = new QComboBox;
  combo->setEditable(true);
  for (const char* v : {"10", "20", "30", "40", "50", "60", "70", "80", "90", "100", "200", "300", "400", "500",
                        "600", "700", "800", "900", "1000"})
    combo->addItem(v);
  combo->setCurrentText("10");
  combo->setToolTip("Valor positivo (entero o real)");
  combo->setCompleter(nullptr);
  combo->setInsertPolicy(QComboBox::NoInsert);
  return combo;
}

std::optional<double> typedDepthNumber(const std::string& text) { return base::parseTyped(text); }

namespace {

// The width the form shows: the cell side times the factor, written with "." always.
std::optional<double> shownWidth(const std::string& text) { return typedNumber(text, base::Convention::Point); }

}  // namespace

std::string deepeningProblem(const std::string& widthCells, const std::string& width, const std::string& depth) {
  if (width.empty()) return "Llenar campos en blanco.";
  if (std::string problem = base::typedFieldProblem("Profundidad", depth); !problem.empty()) return problem;
  const auto d = typedDepthNumber(depth);
  if (!d || !std::isfinite(*d) || *d <= 0)
    return "Profundidad : valor positivo (entero o real)." +
           (depth.empty() ? std::string(" El campo está vacío.") : " \"" + depth + "\" no lo es.");
  const auto w = shownWidth(width);
  if (!w || !std::isfinite(*w) || *w < 0) return "Anchura no válida: \"" + width + "\".";
  const auto f = base::parseWhole(widthCells);
  if (!f || *f < 1 || *f > 99 || *f % 2 == 0)
    return "El factor de anchura \"" + widthCells + "\" no es válido: debe ser un entero impar entre 1 y 99.";
  return {};
}

std::string deepeningSuffix(const std::string& widthCells, const std::string& depth) {
  const auto d = typedDepthNumber(depth);
  if (!d || !std::isfinite(*d)) return {};
  return widthCells + "x" + base::formatGeneral(std::nearbyint(*d));
}

std::string burntHydrography(const std::string& workingFolder) { return workingFolder + "~$~Hdr"; }

std::string deepeningLayersProblem(const DeepeningRequest& r) {
  const gisattr::Layer model{"el modelo de altitud", r.model + ".rst"};
  gisattr::LayerCheck check;
  if (!r.vector) return check.sameGrid({model, {"la hidrografía", r.hydrographyRaster + ".rst"}}).problem();
  // The rivers and lakes are burnt onto the model's grid.
  const std::size_t slotCount = std::max(r.rivers.size(), r.lakes.size());
  for (std::size_t k = 0; k < slotCount; ++k) {
    if (k < r.rivers.size() && !r.rivers[k].empty())
      check.sameSystem({"la capa de ríos", r.rivers[k] + ".vct"}, model, "sus cauces no se pueden marcar en sus celdas");
    if (k < r.lakes.size() && !r.lakes[k].empty())
      check.sameSystem({"la capa de lagos", r.lakes[k] + ".vct"}, model, "sus lagos no se pueden marcar en sus celdas");
  }
  return check.problem();
}

void deepenElevation(const DeepeningRequest& r) {
  if (const std::string problem = deepeningProblem(r.widthCells, r.width, r.depth); !problem.empty())
    throw std::runtime_error(problem);
  if (!r.vector && r.hydrographyRaster.empty()) throw std::runtime_error("Llenar campos en blanco.");
  if (const std::string problem = deepeningLayersProblem(r); !problem.empty()) throw std::runtime_error(problem);
  gis::Engine& engine = gis::Engine::instance();
  const std::string& W = r.workingFolder;
  std::string hydrography = r.hydrographyRaster;
  if (r.vector) {
    const std::string burnt = burntHydrography(W);
    const std::string units = engine.ReadRasterDocField(r.model + ".rdc", 7);
    engine.runModule("Initial", {burnt + ".rst", "1", "1", "0", "1", r.model + ".rst", units});
    const std::size_t slotCount = std::max(r.rivers.size(), r.lakes.size());
    for (std::size_t k = 0; k < slotCount; ++k) {
      if (k < r.rivers.size() && !r.rivers[k].empty())
        engine.runModule("Rastervector", {"1", "2", r.rivers[k] + ".vct", burnt + ".rst"});
      if (k < r.lakes.size() && !r.lakes[k].empty())
        engine.runModule("Rastervector", {"1", "3", r.lakes[k] + ".vct", burnt + ".rst"});
    }
    hydrography = burnt;
  }
  gis::Raster dem = gis::readRaster(r.model + ".rst");
  const gis::Raster channels = gis::readRaster(hydrography + ".rst");
  if (gis::hydro::deepenChannels(dem.frame(), dem.cells, channels.cells, *shownWidth(r.width),
                                 *typedDepthNumber(r.depth)) == 0)
    throw std::runtime_error(
        r.vector ? "Los ríos y lagos elegidos no marcan ninguna celda del modelo de altitud " + r.model +
                       ".rst: quedan fuera de sus límites. Elija capas de ríos o lagos que crucen el modelo."
                 : "La hidrografía " + hydrography + ".rst no tiene celdas de río o lago (valor 1 o más).");
  gis::WriteOptions o;
  o.title = r.output + ".rst";
  o.valueUnits = dem.doc.valueUnits;
  gis::writeRaster(r.output + ".rst", dem.frame(), gis::DataType::Real, dem.cells, o);
}

}  // namespace cequeau
