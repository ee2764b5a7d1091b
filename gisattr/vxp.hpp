#pragma once
// The vector export text (.vxp) that hydrocycle, datastruct and cequeaulink share with the GIS's
// Convert module: one reader and one writer, the engine's, reached here under the library's name.
#include "platform/gis/vxp.hpp"

namespace gisattr {

using gis::VxpLayer;
using gis::parseVxp;
using gis::readVxp;
using gis::vxpLines;
using gis::writeVxp;

}  // namespace gisattr
