#include "platform/gis/module.hpp"

namespace gis {

void registerSurfaceModules() {}

}  // namespace gis
