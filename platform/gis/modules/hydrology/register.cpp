// The hydrology modules: command lines in, rasters out. The work is done by hydrology.hpp.
//
// Each module checks its whole line (count, constant flags, inputs, output folder) before reading
// any cells, so that a wrong line fails at once even on large rasters. Outputs reuse the cells of an
// input where they can: one raster of tens of millions of cells less to hold.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "platform/gis/module.hpp"
#include "platform/base/bigbuffer.hpp"
#include "platform/gis/modules/hydrology/hydrology.hpp"

namespace gis {
namespace {

// pitremoval <dem>*<out>
void runPitremoval(ModuleContext& ctx) {
  ctx.expectCount({2});
  ctx.input(1, Role::Raster);
  ctx.output(2, Role::Raster);
  Raster dem = ctx.readRaster(1);
  hydro::fillDepressions(dem.frame(), dem.cells);
  // Filling only copies existing levels, so the input's type holds the result; byte is written
  // as integer, byte output being Stretch's alone.
  const DataType type = dem.doc.dataType == DataType::Byte ? DataType::Integer : dem.doc.dataType;
  ctx.writeRaster(2, dem.frame(), type, std::move(dem.cells), dem.doc.valueUnits);
}

// Flow <dem>*<out>*N*N
void runFlow(ModuleContext& ctx) {
  ctx.expectCount({4});
  ctx.flag(3, "option", {"N"});
  ctx.flag(4, "option", {"N"});
  ctx.input(1, Role::Raster);
  ctx.output(2, Role::Raster);
  Raster dem = ctx.readRaster(1);
  base::BigBuffer<std::int8_t> dir(dem.cells.size());
  hydro::steepestDescent(dem.frame(), dem.cells, dir);
  float azimuth[9];  // by direction + 1: none, then N..NW
  for (int d = -1; d < 8; ++d) azimuth[d + 1] = float(hydro::azimuthOf(d));
  for (std::size_t i = 0; i < dir.size(); ++i) dem.cells[i] = azimuth[dir[i] + 1];
  ctx.writeRaster(2, dem.frame(), DataType::Integer, std::move(dem.cells), dem.doc.valueUnits);
}

// Runoff <dem>*<out>*<n|y>*none*none*none*none
void runRunoff(ModuleContext& ctx) {
  ctx.expectCount({7});
  ctx.flag(3, "option", {"N", "Y"});
  for (int n = 4; n <= 7; ++n) ctx.flag(n, "option file", {"none"});
  ctx.input(1, Role::Raster);
  ctx.output(2, Role::Raster);
  Raster dem = ctx.readRaster(1);
  const std::size_t n = dem.cells.size();
  base::BigBuffer<std::int8_t> dir(n);
  hydro::d8Directions(dem.frame(), dem.cells, dir);
  // The counts take the place of the elevations, no longer needed: a raster less to hold and to
  // fault in. Each cell is read as a count and rewritten as its real before the cells are written.
  static_assert(sizeof(float) == sizeof(std::uint32_t));
  const std::span<std::uint32_t> acc(reinterpret_cast<std::uint32_t*>(dem.cells.data()), n);
  hydro::accumulate(dem.frame(), dir, acc);
  // Counts above 16,777,216 round to the nearest real the format can hold.
  for (std::size_t i = 0; i < n; ++i) {
    const float v = float(acc[i]);
    std::memcpy(&dem.cells[i], &v, sizeof v);
  }
  ctx.writeRaster(2, dem.frame(), DataType::Real, std::move(dem.cells), dem.doc.valueUnits);
}

// watershed <dem>*<out>*n*<seeds>*n[*n]
void runWatershed(ModuleContext& ctx) {
  ctx.expectCount({5, 6});
  ctx.flag(3, "option", {"N"});
  ctx.flag(5, "option", {"N"});
  if (ctx.count() == 6) ctx.flag(6, "option", {"N"});
  ctx.input(1, Role::Raster);
  ctx.input(4, Role::Raster);
  ctx.output(2, Role::Raster);
  // The seeds' grid is checked from their documentation before any cell is read. Their cells take
  // the place of the elevations once the directions are made: one raster less to hold, and none
  // to fault in afresh.
  Raster dem = ctx.readRaster(1);
  const std::unique_ptr<RasterBlocks> seeds = ctx.rasterBlocks(4);
  ctx.requireSameGrid(dem.frame(), 1, seeds->doc().frame, 4);
  base::BigBuffer<std::int8_t> dir(dem.cells.size());
  hydro::d8Directions(dem.frame(), dem.cells, dir);
  std::span<float> labels(dem.cells);
  for (std::size_t done = 0; done < labels.size();) {
    const std::span<const float> block = seeds->next(std::size_t(1) << 20);
    if (block.empty()) break;
    std::copy(block.begin(), block.end(), labels.begin() + std::ptrdiff_t(done));
    done += block.size();
  }
  hydro::labelWatersheds(dem.frame(), dir, labels);
  // Integer when the seed values allow (the writer widens to real otherwise).
  ctx.writeRaster(2, seeds->doc().frame, DataType::Integer, std::move(labels), seeds->doc().valueUnits);
}

// Cost 2*<sources>*<friction>*#*<out>*1
void runCost(ModuleContext& ctx) {
  ctx.expectCount({6});
  if (ctx.whole(1, "option") != 2) ctx.fail(1, "option", "expected 2");
  if (ctx.param(4) != "#") ctx.fail(4, "maximum cost", "expected # (no maximum)");
  if (ctx.whole(6, "option") != 1) ctx.fail(6, "option", "expected 1");
  ctx.input(2, Role::Raster);
  ctx.input(3, Role::Raster);
  ctx.output(5, Role::Raster);
  Raster sources = ctx.readRaster(2);
  Raster friction = ctx.readRaster(3);
  ctx.requireSameGrid(sources.frame(), 2, friction.frame(), 3);
  std::vector<float> cost(sources.cells.size());
  if (hydro::costDistance(sources.frame(), sources.cells, friction.cells, cost) == 0)
    ctx.fail(2, "source raster", "no source cell (every cell is 0)");
  ctx.writeRaster(5, sources.frame(), DataType::Real, cost, sources.doc.valueUnits);
}

// Pathway <cost>*<targets>*<out>*y*q
void runPathway(ModuleContext& ctx) {
  ctx.expectCount({5});
  ctx.flag(4, "option", {"Y"});
  ctx.flag(5, "option", {"Q"});
  ctx.input(1, Role::Raster);
  ctx.input(2, Role::Raster);
  ctx.output(3, Role::Raster);
  Raster cost = ctx.readRaster(1);
  Raster targets = ctx.readRaster(2);
  ctx.requireSameGrid(cost.frame(), 1, targets.frame(), 2);
  const hydro::PathResult result = hydro::tracePath(cost.frame(), cost.cells, targets.cells, targets.cells);
  const std::string where = "column " + std::to_string(result.col) + ", row " + std::to_string(result.row);
  switch (result.status) {
    case hydro::PathResult::NoTarget:
      ctx.fail(2, "target raster", "no target cell (every cell is 0)");
    case hydro::PathResult::Unreachable:
      ctx.fail("target at " + where + " is unreachable");
    case hydro::PathResult::Stuck:
      ctx.fail("the path stops at " + where + " before a cell of cost 0");
    case hydro::PathResult::Ok:
      break;
  }
  ctx.writeRaster(3, cost.frame(), DataType::Integer, targets.cells, cost.doc.valueUnits);
}

}  // namespace

void registerHydrologyModules() {
  registerModule("pitremoval", runPitremoval);
  registerModule("Flow", runFlow);
  registerModule("Runoff", runRunoff);
  registerModule("watershed", runWatershed);
  registerModule("Cost", runCost);
  registerModule("Pathway", runPathway);
}

}  // namespace gis
