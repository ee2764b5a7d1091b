#pragma once
// Shared helpers of the vector-module tests: frames, small rasters, and features as OGR geometries
// so GDAL/GEOS can judge them.
#include <memory>
#include <vector>

#include <ogr_geometry.h>

#include "platform/gis/modules/vector/vector_ops.hpp"
#include "platform/gis/testing/gis_testing.hpp"

namespace vectest {

using gistest::frame;

// Twice the signed area of a ring (positive counter-clockwise, as on a map).
inline double signedArea2(const std::vector<gis::Point2>& ring) {
  double s = 0;
  for (std::size_t k = 0; k + 1 < ring.size(); ++k)
    s += ring[k].x * ring[k + 1].y - ring[k + 1].x * ring[k].y;
  return s;
}

inline std::unique_ptr<OGRLinearRing> ogrRing(const std::vector<gis::Point2>& ring) {
  auto r = std::make_unique<OGRLinearRing>();
  for (const auto& p : ring) r->addPoint(p.x, p.y);
  r->closeRings();
  return r;
}

// A polygon feature as an OGR polygon: the first ring outer, the others holes.
inline std::unique_ptr<OGRPolygon> ogrPolygon(const gis::Feature& f) {
  auto poly = std::make_unique<OGRPolygon>();
  for (const auto& ring : f.parts) poly->addRingDirectly(ogrRing(ring).release());
  return poly;
}

inline std::unique_ptr<OGRLineString> ogrLine(const std::vector<gis::Point2>& line) {
  auto l = std::make_unique<OGRLineString>();
  for (const auto& p : line) l->addPoint(p.x, p.y);
  return l;
}

}  // namespace vectest
