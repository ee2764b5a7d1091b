#pragma once
// Interpol: station values onto a raster by distance weighting.
#include <span>
#include <vector>

#include "platform/gis/raster.hpp"

namespace gis {

class ModuleContext;

struct Station {
  double x = 0, y = 0, value = 0;
};

enum class InterpolModel {
  WeightedAverage = 1,  // v = sum(w_i v_i) / sum(w_i), w_i = d_i^-p; a centre on stations takes their mean
  Gravity = 2,          // v = sum(v_i d_i^-p), d floored at half a cell width
};

// Every station counts at every cell (none is left out for being far). Stations are summed
// exactly near each block of cells; the smooth sum of the distant ones is interpolated on
// Chebyshev nodes of the block, which keeps the result within about 1e-9 of the value range of
// the direct sum while doing a small fraction of its work. Cells are row-major from the top.
// Needs at least one station and an exponent > 0.
std::vector<float> interpolate(std::span<const Station> stations, const Frame& frame,
                               InterpolModel model, double exponent);

// The direct sum over every station at every cell: the reference the fast form is held to.
std::vector<float> interpolateDirect(std::span<const Station> stations, const Frame& frame,
                                     InterpolModel model, double exponent);

// RunModule "Interpol": 1*<points.vct>*<out.rst>*<units>*<model>*<exponent>*N|Y*2*2*<cols>*<rows>*W*<window>
void runInterpol(ModuleContext& ctx);

}  // namespace gis
