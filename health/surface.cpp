#include "health/surface.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "gisattr/agreement.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/values.hpp"
#include "platform/ui/ui.hpp"

namespace health {

namespace fs = std::filesystem;

SurfaceKind surfaceKindOf(const std::string& item) {
  if (item == "Tendencia cúbica") return SurfaceKind::CubicTrend;
  if (item == "Tendencia cuadrática") return SurfaceKind::QuadraticTrend;
  if (item == "Tendencia lineal") return SurfaceKind::LinearTrend;
  return SurfaceKind::Matrix;
}

std::string surfaceSystemProblem(const SurfaceRequest& r) {
  // The frame takes its system from the reference raster picked in "Espacialización", or else
  // from the vector; it is proposed in cells of whole units (resolutions of 10 to 5000), which
  // in degrees would be one cell of a degree.
  const gisattr::Layer polygons{"el vector de las entidades", r.divisorVector + ".vct"};
  return gisattr::LayerCheck()
      .sameSystem(polygons, {"el marco de \"Espacialización\"", "", r.frame},
                  "los polígonos no se pueden situar en sus celdas",
                  "Elija en \"Espacialización\" una imagen de referencia en el sistema de referencia del vector, o "
                  "ninguna.")
      .groundUnits(polygons, "las celdas del marco de \"Espacialización\" se miden sobre el terreno",
                   gisattr::projectIntoMetres(polygons) + " y use el vector proyectado en la colección.")
      .problem();
}

std::string makeSurface([[maybe_unused]] const std::string& w, const SurfaceRequest& r, const std::string& total,
                        const std::string& caption, bool display) {
  gis::Engine& e = gis::Engine::instance();
  const gis::Frame& f = r.frame;
  const std::string::size_type slash = r.divisorVector.find_last_of("/\\");
  const std::string B = slash == std::string::npos ? r.divisorVector : r.divisorVector.substr(slash + 1);
  const std::string vector = r.divisorVector + ".vct";
  ui::progress("Superficie " + total);
  // The frame's own numbers, written with ".", never the edits' texts.
  e.runModule("Initial", {B + ".rst", "1", "1", "0", "2", std::to_string(f.cols), std::to_string(f.rows),
                          e.GetGeorefFolder() + f.refSystem, f.refUnits, base::formatGeneral(f.minX),
                          base::formatGeneral(f.maxX), base::formatGeneral(f.minY), base::formatGeneral(f.maxY), "1",
                          "undefined"});
  if (e.ReadVectorDocField(r.divisorVector + ".vdc", 37) != "3") return {};
  e.runModule("Polyras", {vector, B + ".rst"}, B);
  e.runModule("Assign", {B + ".rst", total + ".rst", r.values.empty() ? "~$~" + total + ".avl" : r.values}, caption);
  std::string R = total + ".rst";
  if (r.kind != SurfaceKind::Matrix) {
    const int order = r.kind == SurfaceKind::CubicTrend ? 3 : r.kind == SurfaceKind::QuadraticTrend ? 2 : 1;
    ui::progress("Tendencia " + total);
    // Trend takes a cell of exactly 0 for no data, right for the cells outside the polygons but
    // not for an entity whose rate is 0. When one is, the fit runs on the values shifted by a
    // constant inside the study region (the polygons with a value) and the surface is shifted
    // back: a least-squares polynomial with its constant term moves by the same constant.
    const std::string values = r.values.empty() ? "~$~" + total + ".avl" : r.values;
    std::map<long long, double> v = gis::readValues(fs::path(values).is_absolute() ? values : w + values);
    double largest = 0;
    bool zero = false;
    for (const auto& [id, x] : v) {
      largest = std::max(largest, std::fabs(x));
      zero = zero || x == 0;
    }
    if (zero) {
      const double shift = largest > 0 ? 2 * largest : 1;
      for (auto& [id, x] : v) x += shift;
      gis::writeValues(w + "~$~TrnShf.avl", v);
      e.runModule("Assign", {B + ".rst", "~$~TrnShf.rst", "~$~TrnShf.avl"}, caption);
      e.runModule("Trend", {"~$~TrnShf.rst", "~$~TrnFit.rst", "N", std::to_string(order)}, "sent from lcc");
      e.runModule("Scalar", {"~$~TrnFit.rst", "~$~Spt.rst", "2", base::formatGeneral(shift)});
    } else {
      e.runModule("Trend", {total + ".rst", "~$~Spt.rst", "N", std::to_string(order)}, "sent from lcc");
    }
    R = total + "Tr" + std::to_string(order) + ".rst";
    e.runModule("Reclass", {"I", B + ".rst", "~$~Msk.rst", "2", "1", "1", "99999", "-9999", "1"}, "Study region");
    e.runModule("Overlay", {"3", "~$~Spt.rst", "~$~Msk.rst", R});
  }
  if (display) {
    e.DisplayFile(R, r.palette, 0, 1, 1, 1, 0, -1, R);
    e.AddLayer(r.layer.empty() ? vector : r.layer, r.layerSymbol, 1, r.layerFlag, 255);
  }
  return R;
}

}  // namespace health
