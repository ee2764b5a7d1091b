#include "platform/gis/module.hpp"

namespace gis {

void registerRasterAlgebraModules() {}

}  // namespace gis
