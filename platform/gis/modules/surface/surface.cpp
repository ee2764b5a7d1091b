#include "platform/gis/modules/surface/surface.hpp"

#include <array>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <stdexcept>
#include <string>

#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/module.hpp"
#include "platform/gis/modules/surface/parallel.hpp"

namespace gis {

namespace {

constexpr double kMetresPerDegree = 111320.0;
constexpr double kDegree = std::numbers::pi / 180.0;

// Horn's weighted plane through the centre z, fitted by least squares over the neighbours that
// are data (weight 2 for the four edge neighbours, 1 for the corners), neighbours in the order
// NW, N, NE, W, E, SW, S, SE. With all eight it is Horn's formula; neighbours on one line through
// the centre (a channel one cell wide) give the minimum-norm gradient, the drop along that line.
void planeThroughCentre(double z, const std::array<double, 8>& v, double flag, double dx, double dy, double& dzdx,
                        double& dzdn) {
  static constexpr int kX[8] = {-1, 0, 1, -1, 1, -1, 0, 1};
  static constexpr int kY[8] = {1, 1, 1, 0, 0, -1, -1, -1};
  static constexpr double kW[8] = {1, 2, 1, 2, 2, 1, 2, 1};
  double sxx = 0, sxy = 0, syy = 0, bx = 0, by = 0;
  for (int k = 0; k < 8; ++k) {
    if (v[std::size_t(k)] == flag) continue;
    const double x = kX[k] * dx, y = kY[k] * dy, w = kW[k], dz = v[std::size_t(k)] - z;
    sxx += w * x * x;
    sxy += w * x * y;
    syy += w * y * y;
    bx += w * x * dz;
    by += w * y * dz;
  }
  const double trace = sxx + syy;
  dzdx = dzdn = 0;
  if (trace <= 0) return;
  const double det = sxx * syy - sxy * sxy;
  if (det > 1e-12 * trace * trace) {
    dzdx = (syy * bx - sxy * by) / det;
    dzdn = (sxx * by - sxy * bx) / det;
    return;
  }
  // Rank one: the matrix is trace * u u' with u along its non-zero column.
  double ux = sxx, uy = sxy;
  if (std::hypot(ux, uy) < std::hypot(sxy, syy)) ux = sxy, uy = syy;
  const double n = std::hypot(ux, uy);
  ux /= n;
  uy /= n;
  const double t = (ux * bx + uy * by) / trace;
  dzdx = t * ux;
  dzdn = t * uy;
}

}  // namespace

std::pair<double, double> cellSizeMetres(const Frame& frame, int row) {
  const std::string units = base::lowerCase(frame.refUnits);
  double factor = 0;
  if (units == "m" || units == "meters" || units == "metres") factor = 1;
  else if (units == "km") factor = 1000;
  else if (units == "ft" || units == "feet") factor = 0.3048;
  else if (units == "mi") factor = 1609.344;
  if (factor > 0) {
    factor *= frame.unitDist;
    return {frame.cellWidth() * factor, frame.cellHeight() * factor};
  }
  double toDegrees = 0;
  if (units == "deg" || units == "degrees") toDegrees = 1;
  else if (units == "radians") toDegrees = 180.0 / std::numbers::pi;
  if (toDegrees == 0)
    throw std::invalid_argument("reference units '" + frame.refUnits + "' cannot be turned into metres");
  const double scale = toDegrees * frame.unitDist;
  const double latitude = frame.centreY(row) * scale;
  return {frame.cellWidth() * scale * kMetresPerDegree * std::cos(latitude * kDegree),
          frame.cellHeight() * scale * kMetresPerDegree};
}

void computeTerrain(const Frame& frame, std::span<const float> dem, std::optional<float> background,
                    const TerrainOutputs& out) {
  const int cols = frame.cols, rows = frame.rows;
  if (dem.size() != frame.cellCount()) throw std::invalid_argument("DEM size differs from its frame");
  cellSizeMetres(frame, 0);  // refuses unknown units before any work
  const double zenith = (90.0 - out.elevation) * kDegree;
  const double cosZenith = std::cos(zenith), sinZenith = std::sin(zenith);
  const double sunEast = std::sin(out.azimuth * kDegree) * sinZenith;
  const double sunNorth = std::cos(out.azimuth * kDegree) * sinZenith;
  const bool hasBackground = background.has_value();
  const float flag = background.value_or(0.0f);

  surface::parallelFor(rows, [&](long long rr) {
    const int r = int(rr);
    const auto [dxm, dym] = cellSizeMetres(frame, r);
    const double inv8dx = 1.0 / (8.0 * dxm), inv8dy = 1.0 / (8.0 * dym);
    const float* up = dem.data() + std::size_t(r > 0 ? r - 1 : 0) * cols;
    const float* mid = dem.data() + std::size_t(r) * cols;
    const float* dn = dem.data() + std::size_t(r + 1 < rows ? r + 1 : r) * cols;
    const std::size_t base = std::size_t(r) * cols;
    for (int c = 0; c < cols; ++c) {
      const int cl = c > 0 ? c - 1 : 0, cr = c + 1 < cols ? c + 1 : c;
      const float z = mid[c];
      if (hasBackground && z == flag) {
        if (out.slope) out.slope[base + c] = 0;
        if (out.aspect) out.aspect[base + c] = 0;
        if (out.hillshade) out.hillshade[base + c] = 0;
        continue;
      }
      const double a = up[cl], b = up[c], cc = up[cr];
      const double d = mid[cl], f = mid[cr];
      const double g = dn[cl], h = dn[c], i = dn[cr];
      double dzdx, dzdn;
      if (hasBackground && (a == flag || b == flag || cc == flag || d == flag || f == flag || g == flag ||
                            h == flag || i == flag)) {
        planeThroughCentre(z, {a, b, cc, d, f, g, h, i}, double(flag), dxm, dym, dzdx, dzdn);
      } else {
        dzdx = ((cc + 2 * f + i) - (a + 2 * d + g)) * inv8dx;   // rise towards the east
        dzdn = ((a + 2 * b + cc) - (g + 2 * h + i)) * inv8dy;   // rise towards the north
      }
      const double s2 = dzdx * dzdx + dzdn * dzdn;
      const double s = std::sqrt(s2);
      if (out.slope)
        out.slope[base + c] = float(out.slopeUnit == SlopeUnit::Percent ? 100.0 * s : std::atan(s) / kDegree);
      if (out.aspect) {
        if (dzdx == 0 && dzdn == 0) {
          out.aspect[base + c] = -1;
        } else {
          double deg = std::atan2(-dzdx, -dzdn) / kDegree;  // downhill, clockwise from north
          if (deg < 0) deg += 360;
          out.aspect[base + c] = float(deg);
        }
      }
      if (out.hillshade) {
        const double cosI = (cosZenith - (sunEast * dzdx + sunNorth * dzdn)) / std::sqrt(1 + s2);
        out.hillshade[base + c] = float(cosI > 0 ? cosI : 0);
      }
    }
  });
}

void runSurface(ModuleContext& ctx) {
  ctx.expectCount({5, 6});
  const long long mode = ctx.whole(1, "operation");
  if (mode != 1 && mode != 3 && mode != 4)
    ctx.fail(1, "operation", "must be 1 (slope), 3 (slope and aspect) or 4 (hillshade)");
  const int expected = mode == 1 ? 6 : 5;
  if (int(ctx.count()) != expected)
    ctx.fail(std::to_string(ctx.count()) + " parameters, expected " + std::to_string(expected) +
             " for operation " + std::to_string(mode));

  TerrainOutputs want;
  if (mode == 1) {
    if (ctx.param(4) != "#") ctx.fail(4, "conversion factor", "only '#' (none) is accepted");
    want.slopeUnit = ctx.flag(5, "slope unit", {"P", "D"}) == "P" ? SlopeUnit::Percent : SlopeUnit::Degrees;
    if (ctx.whole(6, "constant") != 1) ctx.fail(6, "constant", "must be 1");
  } else if (mode == 3) {
    want.slopeUnit = ctx.flag(5, "slope unit", {"P", "D"}) == "P" ? SlopeUnit::Percent : SlopeUnit::Degrees;
  } else {
    want.azimuth = ctx.number(4, "sun azimuth");
    want.elevation = ctx.number(5, "sun elevation");
    if (want.elevation < 0 || want.elevation > 90)
      ctx.fail(5, "sun elevation", "must be between 0 and 90 degrees");
  }

  const Raster dem = ctx.readRaster(2);
  const Frame& frame = dem.frame();
  std::optional<float> background;
  const std::string defn = base::lowerCase(dem.doc.flagDefn);
  if (defn == "background" || defn == "missing data") {
    if (auto v = base::parseNumber(dem.doc.flagValue)) background = float(*v);
  }
  try {
    cellSizeMetres(frame, 0);
  } catch (const std::exception& e) {
    ctx.fail(2, "DEM", e.what());
  }

  const std::string slopeUnits = want.slopeUnit == SlopeUnit::Percent ? "percent" : "degrees";
  if (mode == 4) {
    std::vector<float> shade(frame.cellCount());
    want.hillshade = shade.data();
    computeTerrain(frame, dem.cells, background, want);
    ctx.writeRaster(3, frame, DataType::Real, shade);
    return;
  }
  std::vector<float> slope(frame.cellCount()), aspect;
  want.slope = slope.data();
  if (mode == 3) {
    aspect.resize(frame.cellCount());
    want.aspect = aspect.data();
  }
  computeTerrain(frame, dem.cells, background, want);
  ctx.writeRaster(3, frame, DataType::Real, slope, slopeUnits);
  // A failure writing the aspect leaves no slope behind either: the engine removes the run's new outputs.
  if (mode == 3) ctx.writeRaster(4, frame, DataType::Real, aspect, "degrees");
}

}  // namespace gis
