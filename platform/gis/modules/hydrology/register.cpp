#include "platform/gis/module.hpp"

namespace gis {

void registerHydrologyModules() {}

}  // namespace gis
