// Coordinates between reference systems, through PROJ by way of OGR's coordinate transformation.
#include <cmath>
#include <memory>

#include <ogr_spatialref.h>

#include "platform/base/numtext.hpp"
#include "platform/gis/errors.hpp"
#include "platform/gis/modules/vector/vector_ops.hpp"

namespace gis::vecops {
namespace {

struct TransformDeleter {
  void operator()(OGRCoordinateTransformation* t) const {
    OGRCoordinateTransformation::DestroyCT(t);
  }
};
using Transform = std::unique_ptr<OGRCoordinateTransformation, TransformDeleter>;

Transform makeTransform(const std::string& fromProj, const std::string& toProj) {
  OGRSpatialReference from, to;
  if (from.importFromProj4(fromProj.c_str()) != OGRERR_NONE)
    throw ModuleError("Project: PROJ cannot read the system '" + fromProj + "'");
  if (to.importFromProj4(toProj.c_str()) != OGRERR_NONE)
    throw ModuleError("Project: PROJ cannot read the system '" + toProj + "'");
  // Our files hold x = longitude, y = latitude, whatever the authority's axis order.
  from.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  to.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  Transform t(OGRCreateCoordinateTransformation(&from, &to));
  if (!t) throw ModuleError("Project: no transformation from '" + fromProj + "' to '" + toProj + "'");
  return t;
}

}  // namespace

std::vector<Feature> transformFeatures(const std::vector<Feature>& features,
                                       const std::string& fromProj, const std::string& toProj) {
  Transform t = makeTransform(fromProj, toProj);
  std::vector<Feature> out = features;
  std::vector<double> xs, ys;
  std::vector<int> ok;
  for (std::size_t n = 0; n < out.size(); ++n) {
    for (auto& part : out[n].parts) {
      xs.resize(part.size());
      ys.resize(part.size());
      ok.assign(part.size(), 0);
      for (std::size_t k = 0; k < part.size(); ++k) {
        xs[k] = part[k].x;
        ys[k] = part[k].y;
      }
      t->Transform(part.size(), xs.data(), ys.data(), nullptr, ok.data());
      for (std::size_t k = 0; k < part.size(); ++k) {
        if (!ok[k] || !std::isfinite(xs[k]) || !std::isfinite(ys[k]))
          throw ModuleError("Project: feature " + std::to_string(n + 1) + " (id " +
                            base::formatGeneral(out[n].id) + "): vertex " +
                            base::formatGeneral(part[k].x) + " " + base::formatGeneral(part[k].y) +
                            " cannot be transformed");
        part[k] = {xs[k], ys[k]};
      }
    }
  }
  return out;
}

std::vector<float> resampleNearest(const Frame& in, std::span<const float> cells,
                                   const std::string& inProj, const Frame& out,
                                   const std::string& outProj) {
  if (cells.size() != in.cellCount())
    throw ModuleError("Project: input raster holds " + std::to_string(cells.size()) + " values");
  Transform t = makeTransform(outProj, inProj);
  std::vector<float> result(out.cellCount(), 0.0f);
  std::vector<double> xs(std::size_t(out.cols)), ys(std::size_t(out.cols));
  std::vector<int> ok(std::size_t(out.cols));
  for (int r = 0; r < out.rows; ++r) {
    for (int c = 0; c < out.cols; ++c) {
      xs[c] = out.centreX(c);
      ys[c] = out.centreY(r);
    }
    // A row that fails as a whole still reports each point; failed points stay 0.
    t->Transform(out.cols, xs.data(), ys.data(), nullptr, ok.data());
    float* row = result.data() + std::size_t(r) * out.cols;
    for (int c = 0; c < out.cols; ++c) {
      if (!ok[c] || !std::isfinite(xs[c]) || !std::isfinite(ys[c])) continue;
      if (auto cell = cellOf(in, xs[c], ys[c]))
        row[c] = cells[std::size_t(cell->second) * in.cols + cell->first];
    }
  }
  return result;
}

}  // namespace gis::vecops
