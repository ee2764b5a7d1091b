#pragma once
// The rate surface: the divisor's polygons rasterised on the form's frame, each polygon holding
// its total rate, optionally replaced by a polynomial trend surface cut to the study region.
#include <string>

#include "platform/gis/raster.hpp"

namespace health {

enum class SurfaceKind { Matrix, CubicTrend, QuadraticTrend, LinearTrend };

// The kind from the item text of the surface combo ("Matricial", "Tendencia cúbica", ...).
SurfaceKind surfaceKindOf(const std::string& item);

struct SurfaceRequest {
  SurfaceKind kind = SurfaceKind::Matrix;
  gis::Frame frame;           // columns, rows, bounds, reference system and units of the surface
  std::string divisorVector;  // folder and bare name of the divisor's vector
  // What differs between the forms: the values file of the total ("~$~<total>.avl" when empty),
  // the surface's palette, and the layer laid over it ("<divisorVector>.vct" when empty) with its
  // symbol file and flags.
  std::string values;
  std::string palette = "UnipolarWred";
  std::string layer;
  std::string layerSymbol = "UniBlack";
  int layerFlag = 1;
};

// "" when the polygons of `request.divisorVector` can be burnt onto the request's frame: the
// reference systems agree by the burning's rule (gisattr::LayerCheck), and the polygons give
// lengths on the ground (not latitude/longitude: the frame is one of whole units). Else the
// Spanish refusal, naming the vector, its systems or units and what to do. Reads the vector's
// documentation alone.
std::string surfaceSystemProblem(const SurfaceRequest& request);

// Runs the surface chain for the total column `total`, whose values file "~$~<total>.avl" the
// output collection left in the working folder. Returns the raster made for display ("" when the
// vector holds no polygons: only the empty frame is made). With `display`, shows it over the
// polygons' outlines.
std::string makeSurface(const std::string& workingFolder, const SurfaceRequest& request, const std::string& total,
                        const std::string& caption, bool display);

}  // namespace health
