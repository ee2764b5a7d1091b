#include "platform/gis/module.hpp"
#include "platform/gis/modules/vector/modules.hpp"

namespace gis {

void registerVectorModules() {
  using namespace vecops;
  registerModule("Convert", runConvert);  // raster forms go on to the algebra family's runConvertRaster
  registerModule("XYZIDRIS", runXyzIdris);
  registerModule("PointVec", runPointVec);
  registerModule("LineVec", runLineVec);
  registerModule("PolyVec", runPolyVec);
  registerModule("PointRas", runPointRas);
  registerModule("LineRas", runLineRas);
  registerModule("PolyRas", runPolyRas);
  registerModule("Rastervector", runRastervector);
  registerModule("VctAssign", runVctAssign);
  registerModule("Project", runProject);
  registerModule("Profile", runProfile);
}

}  // namespace gis
