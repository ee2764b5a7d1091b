#pragma once
// Trend: least-squares polynomial trend surface of order 1 to 9.
#include <span>
#include <vector>

#include "platform/gis/raster.hpp"

namespace gis {

class ModuleContext;

// Terms of a full polynomial of the order in x and y: (order + 1)(order + 2) / 2.
int trendTermCount(int order);

// Fits the polynomial to the non-zero cells (x, y = cell centre, z = value) and evaluates it at
// every cell centre. Coordinates are centred and scaled to [-1, 1] over the grid and the fit uses
// products of Legendre polynomials, which span the same surfaces as x^i y^j but keep high orders
// well conditioned; the least-squares solution comes from Householder QR. Throws
// std::invalid_argument with the problem text ("order 4 needs at least 15 non-zero cells, found 9",
// or a design that does not determine the surface).
std::vector<float> trendSurface(const Frame& frame, std::span<const float> cells, int order);

// RunModule "Trend": <in.rst>*<out.rst>*N*<order>
void runTrend(ModuleContext& ctx);

}  // namespace gis
