#pragma once
// The RunModule commands of the vector family; registered in register.cpp.
#include "platform/gis/module.hpp"

namespace gis::vecops {

void runConvert(ModuleContext& ctx);  // vector forms here, raster forms handed to the algebra family
void runXyzIdris(ModuleContext& ctx);
void runPointVec(ModuleContext& ctx);
void runLineVec(ModuleContext& ctx);
void runPolyVec(ModuleContext& ctx);
void runPointRas(ModuleContext& ctx);
void runLineRas(ModuleContext& ctx);
void runPolyRas(ModuleContext& ctx);
void runRastervector(ModuleContext& ctx);
void runVctAssign(ModuleContext& ctx);
void runProject(ModuleContext& ctx);
void runProfile(ModuleContext& ctx);

}  // namespace gis::vecops
