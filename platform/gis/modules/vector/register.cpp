#include "platform/gis/module.hpp"

namespace gis {

void registerVectorModules() {}

}  // namespace gis
