#include "hydrocycle/rnf_command.hpp"

#include <stdexcept>

#include "gisattr/gisattr.hpp"
#include "hydrocycle/HdrCcl_Utl.hpp"
#include "platform/base/files.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/held_rasters.hpp"
#include "platform/gis/zone_listing.hpp"
#include "platform/ui/ui.hpp"

namespace hydrocycle {
namespace {

using gis::engine;

void zeroRaster(const std::string& out, const std::string& zone, const std::string& precipitation) {
  // In the precipitation's units, as the rasters the balance computes.
  engine().runModule("Initial", {out, "2", "1", "0", "1", zone, engine().ReadRasterDocField(precipitation, 15)});
}

// Negative cells of the balance become 0.
void clampBalance(const std::string& balance, const std::string& out) {
  engine().runModule("Reclass", {"i", balance, out, "2", "0", "-9999", "0", "-9999", "2"});
}

std::string stepName(const RnfRequest& r, std::size_t i) { return r.result + "_" + r.labels[i]; }

}  // namespace

double rnfStepValue(double p, double e, double f) { return p > e ? p - e - f : 0; }

std::string rnfProblem(const RnfRequest& r) {
  if (std::string p = seriesProblem({&r.precipitation, &r.evapotranspiration, &r.infiltration}, r.labels); !p.empty())
    return p;
  if (std::string p = balanceNamesProblem(r.result, r.database, r.labels, r.precipitation.series()); !p.empty())
    return p;
  // The balance combines the cells of the three quantities and takes their means over the study zone.
  std::vector<GridPart> parts = seriesGridParts(r.precipitation, "la precipitación");
  for (GridPart& p : seriesGridParts(r.evapotranspiration, "la evapotranspiración")) parts.push_back(std::move(p));
  for (GridPart& p : seriesGridParts(r.infiltration, "la infiltración")) parts.push_back(std::move(p));
  parts.push_back({"la zona de estudio", r.zone, {}});
  return gridsProblem(parts);
}

RnfValues CalcRnfSingle(const RnfRequest& r) {
  const std::string& w = r.workingFolder;
  int count = 0;
  std::string idName;
  TfrmUtl().CountIds(w, r.zone, count, idName);
  const std::vector<gis::ZoneValue> zones = gis::readZoneListing(w + "~$~IdWsh.avl");
  if (zones.empty()) throw std::runtime_error("La zona de estudio " + r.zone + " no tiene ninguna zona distinta de 0.");
  ui::progress("Escurrimiento " + r.result, 0, 0);
  const double mP = zoneMean(w, r.zone, r.precipitation.path, "~$~VlrPrc_01.avl").value;
  const double mE = zoneMean(w, r.zone, r.evapotranspiration.path, "~$~VlrPrc_01.avl").value;
  engine().runModule("Overlay", {"2", r.precipitation.path, r.evapotranspiration.path, "~$~Rnf_1.rst"});
  RnfValues values;
  if (!(mP > mE)) {
    // No water left: an all-zero raster, and 0 for every zone.
    zeroRaster(r.result + ".rst", r.zone, r.precipitation.path);
    for (const gis::ZoneValue& z : zones) values.rows.push_back({z.zone, {0.0}});
  } else {
    engine().runModule("Overlay", {"2", "~$~Rnf_1.rst", r.infiltration.path, "~$~Rnf_2.rst"});
    engine().runModule("Extract", {r.zone, "~$~Rnf_2.rst", "1", "4", "~$~VlrPrc_01.avl"});
    for (const gis::ZoneValue& z : gis::readZoneListing(w + "~$~VlrPrc_01.avl"))
      values.rows.push_back({z.zone, {z.value}});
    clampBalance("~$~Rnf_2.rst", r.result + ".rst");
  }
  if (r.display) engine().DisplayFile(w + r.result + ".rst", "unipolarwblue", 0, 1, 0, 0, 0, -1);
  return values;
}

RnfValues CalcRnfSeries(const RnfRequest& r) {
  const std::string& w = r.workingFolder;
  const std::size_t n = r.precipitation.steps.size();
  ZoneRow row;
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string k = std::to_string(i + 1);
    ui::progress("Medias de la zona, paso " + r.labels[i], (long long)i + 1, (long long)n);
    const ZoneMean p = zoneMean(w, r.zone, r.precipitation.stepRaster(i), "~$~VlrPrc_" + k + ".avl");
    const ZoneMean e = zoneMean(w, r.zone, r.evapotranspiration.stepRaster(i), "~$~VlrEvp_" + k + ".avl");
    const ZoneMean f = zoneMean(w, r.zone, r.infiltration.stepRaster(i), "~$~VlrInf_" + k + ".avl");
    if (i == 0) row.zone = p.zone;
    row.values.push_back(rnfStepValue(p.value, e.value, f.value));
    sum += row.values.back();
  }
  for (std::size_t i = 0; i < n; ++i) {
    ui::progress("Escurrimiento " + stepName(r, i), (long long)i + 1, (long long)n);
    engine().runModule("Overlay", {"2", r.precipitation.stepRaster(i), r.evapotranspiration.stepRaster(i), "~$~Rnf_1.rst"});
    engine().runModule("Overlay", {"2", "~$~Rnf_1.rst", r.infiltration.stepRaster(i), "~$~Rnf_2.rst"});
    if (row.values[i] == 0)
      zeroRaster(stepName(r, i) + ".rst", r.zone, r.precipitation.stepRaster(i));
    else
      clampBalance("~$~Rnf_2.rst", stepName(r, i) + ".rst");
  }
  ui::progress("Total " + r.result + "_Total", 0, 0);
  std::vector<std::string> steps;
  for (std::size_t i = 0; i < n; ++i) steps.push_back(stepName(r, i) + ".rst");
  sumRasters(w, steps, "~$~IntAdd_" + std::to_string(n >= 1 ? n - 1 : 0) + ".rst", r.result + "_Total.rst");
  if (r.display) engine().DisplayFile(w + r.result + "_Total.rst", "unipolarwblue", 0, 1, 0, 0, 0, -1);
  // [Total] is the sum of the unrounded step values, rounded once with them.
  row.values.push_back(sum);
  return {{row}};
}

void SaveRnfTable(const RnfRequest& r, const RnfValues& values) {
  const std::string& w = r.workingFolder;
  ui::progress("Tabla por zonas " + r.result, 0, 0);
  std::vector<std::string> columns;
  if (r.precipitation.series()) {
    columns = r.labels;
    columns.push_back("Total");
  } else {
    columns = {r.result};
  }
  const std::string database = w + r.database + ".mdb";
  replaceZoneTable(database, r.result, columns, values.rows);
  makeZoneCollection(w, r.zone, r.result, database, r.display);
}

void RunRnf(const RnfRequest& r) {
  if (std::string p = rnfProblem(r); !p.empty()) throw std::runtime_error(p);
  const std::string& w = r.workingFolder;
  // The temporaries stay in memory until the cleanup at the end deletes them.
  gis::TemporariesInMemory held;
  gisattr::CreateMdb(w + r.database + ".mdb");
  const RnfValues values = r.precipitation.series() ? CalcRnfSeries(r) : CalcRnfSingle(r);
  SaveRnfTable(r, values);
  TfrmUtl().DeleteTmpFiles(w);
  held.finish();
}

}  // namespace hydrocycle
