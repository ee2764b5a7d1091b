#include "platform/gis/module.hpp"
#include "platform/gis/modules/vector/modules.hpp"

namespace gis {

void registerVectorModules() {
  using namespace vecops;
  registerModule("Convert", runConvert);  // replaces the algebra family's raster-only Convert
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
