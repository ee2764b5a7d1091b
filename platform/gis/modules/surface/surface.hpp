#pragma once
// Surface: slope, aspect and hillshade of a DEM by Horn's 3 x 3 differences.
#include <optional>
#include <span>
#include <vector>

#include "platform/gis/raster.hpp"

namespace gis {

class ModuleContext;

enum class SlopeUnit { Percent, Degrees };

// What to compute; null outputs are skipped. Each non-null output holds frame.cellCount() cells.
struct TerrainOutputs {
  float* slope = nullptr;      // 100 tan s (percent) or s in degrees
  SlopeUnit slopeUnit = SlopeUnit::Percent;
  float* aspect = nullptr;     // downhill direction, degrees clockwise from north, 0..360; flat -1
  float* hillshade = nullptr;  // max(0, cos i) for the sun at (azimuth, elevation)
  double azimuth = 315, elevation = 45;  // degrees
};

// Horizontal size in metres of a cell of the row: (width, height). Reference units m, km, ft, mi,
// or deg/radians (111 320 m per degree of latitude, times cos(latitude) per degree of longitude).
// Throws std::invalid_argument for other units.
std::pair<double, double> cellSizeMetres(const Frame& frame, int row);

// Elevations in metres. Border cells replace missing neighbours by the nearest inside cell. With a
// background value, background cells get 0 in every output and, as neighbours, are replaced by
// the centre cell (so a channel next to background is not ruled by a drop to the background).
void computeTerrain(const Frame& frame, std::span<const float> dem, std::optional<float> background,
                    const TerrainOutputs& out);

// RunModule "Surface": 1*<dem>*<out>*#*p|d*1, 3*<dem>*<slope>*<aspect>*p|d, 4*<dem>*<out>*<azimuth>*<elevation>
void runSurface(ModuleContext& ctx);

}  // namespace gis
