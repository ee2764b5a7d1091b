// Extract, Assign, Area, Perim, Group and Disaggregate.
#include <cmath>

#include "platform/gis/errors.hpp"
#include "platform/gis/modules/algebra/algebra.hpp"
#include "platform/gis/modules/algebra/modules.hpp"
#include "platform/gis/values.hpp"

namespace gis::algebra {

namespace {

bool samePath(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec);
}

void writeValuesOutput(const ModuleContext& ctx, int n, const std::map<long long, double>& values) {
  const fs::path file = ctx.output(n, Role::Values);
  try {
    writeValues(file, values, ctx.title());
  } catch (const FormatError& e) {
    ctx.fail(n, "output values file", e.what());
  }
}

// Ground metres per reference unit of a raster that must give lengths or areas.
double groundMetres(const ModuleContext& ctx, const Frame& f, const char* what) {
  const auto m = metresPerUnit(f.refUnits);
  if (!m) ctx.fail("reference units '" + f.refUnits + "' cannot give " + what);
  return *m * f.unitDist;
}

}  // namespace

void runExtract(ModuleContext& ctx) {
  ctx.expectCount({5});
  if (ctx.whole(3, "output kind") != 1) ctx.fail(3, "output kind", "must be 1 (values file)");
  const long long stat = ctx.whole(4, "statistic");
  if (stat < 1 || stat > 4)
    ctx.fail(4, "statistic", "must be 1 (minimum), 2 (maximum), 3 (total) or 4 (mean)");
  const Raster zones = ctx.readRaster(1);
  std::map<long long, double> out;
  try {
    if (samePath(ctx.input(1, Role::Raster), ctx.input(2, Role::Raster))) {
      out = extract(zones.cells, zones.cells, zones.frame().cols, Statistic(stat));
    } else {
      // The values are taken once each, in order: read a block at a time, beside the zones.
      const auto values = ctx.rasterBlocks(2);
      ctx.requireSameGrid(zones.frame(), 1, values->doc().frame, 2);
      out = extract(zones.cells, [&](std::size_t max) { return values->next(max); }, zones.frame().cols,
                    Statistic(stat));
    }
  } catch (const NotWholeCell& e) {
    ctx.fail(1, "zones", e.what());
  }
  writeValuesOutput(ctx, 5, out);
}

void runAssign(ModuleContext& ctx) {
  ctx.expectCount({3});
  std::map<long long, double> values;
  const fs::path avl = ctx.input(3, Role::Values);
  try {
    values = readValues(avl);
  } catch (const FormatError& e) {
    ctx.fail(3, "values file", e.what());
  }
  Raster r = ctx.readRaster(1);
  try {
    assign(r.cells, r.frame().cols, values);
  } catch (const NotWholeCell& e) {
    ctx.fail(1, "features", e.what());
  }
  ctx.writeRaster(2, r.frame(), DataType::Real, std::move(r.cells), r.doc.valueUnits);
}

void runArea(ModuleContext& ctx) {
  ctx.expectCount({4});
  const long long kind = ctx.whole(2, "output kind");
  if (kind != 1 && kind != 2) ctx.fail(2, "output kind", "must be 1 (raster) or 2 (values file)");
  const long long units = ctx.whole(3, "units");
  if (units != 1 && units != 6) ctx.fail(3, "units", "must be 1 (cells) or 6 (square kilometres)");
  Raster r = ctx.readRaster(1);
  const Frame& f = r.frame();
  double perCell = 1;
  if (units == 6) {
    const double m = groundMetres(ctx, f, "km\xC2\xB2");
    perCell = f.cellWidth() * m * f.cellHeight() * m / 1e6;
  }
  try {
    if (kind == 1) {
      classSizePerCell(r.cells, f.cols, perCell);
      ctx.writeRaster(4, f, DataType::Real, r.cells, units == 6 ? "km2" : "cells");
      return;
    }
    std::map<long long, double> out;
    for (const auto& [cls, n] : classCounts(r.cells, f.cols)) out.emplace(cls, double(n) * perCell);
    writeValuesOutput(ctx, 4, out);
  } catch (const NotWholeCell& e) {
    ctx.fail(1, "classes", e.what());
  }
}

void runPerim(ModuleContext& ctx) {
  ctx.expectCount({4});
  if (ctx.whole(2, "output kind") != 2) ctx.fail(2, "output kind", "must be 2 (values file)");
  if (ctx.whole(3, "units") != 4) ctx.fail(3, "units", "must be 4 (kilometres)");
  const Raster r = ctx.readRaster(1);
  const Frame& f = r.frame();
  const double m = groundMetres(ctx, f, "km");
  std::map<long long, double> out;
  try {
    out = classPerimeters(r.cells, f.cols, f.rows, f.cellWidth() * m / 1000, f.cellHeight() * m / 1000);
  } catch (const NotWholeCell& e) {
    ctx.fail(1, "classes", e.what());
  }
  writeValuesOutput(ctx, 4, out);
}

void runGroup(ModuleContext& ctx) {
  ctx.expectCount({5});
  const bool diagonals = ctx.flag(2, "diagonals", {"N", "Y"}) == "Y";
  if (ctx.whole(4, "option") != 1) ctx.fail(4, "option", "must be 1");
  if (ctx.whole(5, "option") != 0) ctx.fail(5, "option", "must be 0");
  const Raster r = ctx.readRaster(1);
  const auto out = group(r.cells, r.frame().cols, r.frame().rows, diagonals);
  ctx.writeRaster(3, r.frame(), DataType::Integer, std::move(out), "patches");
}

void runDisaggregate(ModuleContext& ctx) {
  ctx.expectCount({4});
  const Raster ids = ctx.readRaster(1);
  const Raster density = ctx.readRaster(2);
  ctx.requireSameGrid(ids.frame(), 1, density.frame(), 2);
  const Raster weights = ctx.readRaster(3);
  ctx.requireSameGrid(ids.frame(), 1, weights.frame(), 3);
  std::vector<float> out;
  try {
    out = disaggregate(ids.cells, density.cells, weights.cells, ids.frame().cols);
  } catch (const NotWholeCell& e) {
    ctx.fail(1, "identifiers", e.what());
  }
  ctx.writeRaster(4, ids.frame(), DataType::Real, std::move(out), density.doc.valueUnits);
}

}  // namespace gis::algebra
