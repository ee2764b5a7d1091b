#include "platform/gis/module.hpp"
#include "platform/gis/modules/algebra/modules.hpp"

namespace gis {

void registerRasterAlgebraModules() {
  using namespace algebra;
  registerModule("Initial", runInitial);
  registerModule("Overlay", runOverlay);
  registerModule("Scalar", runScalar);
  registerModule("Transform", runTransform);
  registerModule("Reclass", runReclass);
  registerModule("Assign", runAssign);
  registerModule("Extract", runExtract);
  registerModule("Area", runArea);
  registerModule("Perim", runPerim);
  registerModule("Group", runGroup);
  registerModule("Window", runWindow);
  registerModule("Expand", runExpand);
  registerModule("Disaggregate", runDisaggregate);
  registerModule("Pixel_location", runPixelLocation);
  registerModule("Metaupdte", runMetaupdte);
  registerModule("Stretch", runStretch);
  registerModule("SstIdris", runSstIdris);
  // "Convert" is registered by the vector family, whose Convert hands the raster forms to
  // runConvertRaster.
}

}  // namespace gis
