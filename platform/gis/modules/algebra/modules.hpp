#pragma once
// The RunModule commands of the map-algebra family: each parses its line, reads its inputs,
// calls the cell work of algebra.hpp and writes its outputs. Registered in register.cpp.
#include "platform/gis/module.hpp"

namespace gis::algebra {

void runOverlay(ModuleContext& ctx);
void runScalar(ModuleContext& ctx);
void runTransform(ModuleContext& ctx);
void runReclass(ModuleContext& ctx);
void runExtract(ModuleContext& ctx);
void runAssign(ModuleContext& ctx);
void runArea(ModuleContext& ctx);
void runPerim(ModuleContext& ctx);
void runGroup(ModuleContext& ctx);
void runDisaggregate(ModuleContext& ctx);
void runInitial(ModuleContext& ctx);
void runWindow(ModuleContext& ctx);
void runExpand(ModuleContext& ctx);
void runPixelLocation(ModuleContext& ctx);
void runStretch(ModuleContext& ctx);
void runSstIdris(ModuleContext& ctx);
void runMetaupdte(ModuleContext& ctx);

// Convert has raster and vector forms under one name. The raster forms are
// "1*<in>*<out>*a*b*c" and "<in>*<out>*I*a*b*c"; the vector forms ("2*..." and "...*V*...")
// belong to the vector family, whose Convert should hand the raster forms to runConvertRaster.
bool isRasterConvert(const ModuleContext& ctx);
void runConvertRaster(ModuleContext& ctx);

}  // namespace gis::algebra
