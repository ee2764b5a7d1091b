#include "platform/gis/module.hpp"
#include "platform/gis/modules/surface/distance.hpp"
#include "platform/gis/modules/surface/interpol.hpp"
#include "platform/gis/modules/surface/multireg.hpp"
#include "platform/gis/modules/surface/surface.hpp"
#include "platform/gis/modules/surface/trend.hpp"

namespace gis {

void registerSurfaceModules() {
  registerModule("Interpol", runInterpol);
  registerModule("Trend", runTrend);
  registerModule("MULTIREG", runMultireg);
  registerModule("Surface", runSurface);
  registerModule("Distance", runDistance);
  registerModule("Buffer", runBuffer);
}

}  // namespace gis
