#include "hydrocycle/inf_command.hpp"

#include <stdexcept>

#include "gisattr/gisattr.hpp"
#include "hydrocycle/HdrCcl_Utl.hpp"
#include "hydrocycle/names.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/held_rasters.hpp"
#include "platform/ui/ui.hpp"

namespace hydrocycle {
namespace {

using gis::engine;

// An all-zero raster on the zone raster's grid.
void zeroRaster(const std::string& out, const std::string& zone, const std::string& precipitation) {
  // In the precipitation's units, as the rasters the balance computes.
  engine().runModule("Initial", {out, "2", "1", "0", "1", zone, engine().ReadRasterDocField(precipitation, 15)});
}

std::string stepName(const InfRequest& r, std::size_t i) { return r.result + "_" + r.labels[i]; }

}  // namespace

double infFactor(double mP, double mE, double mI) {
  double c = 1;
  if (mP - mE - mI >= 0) return c;
  // Lowered by tenths on reals, as the factor always was: after nine steps it is a tiny positive
  // number rather than 0, which still scales the raster to (almost) nothing.
  do {
    c -= 0.1;
  } while (!(mP - mE - mI * c > 0) && c > -1);
  return c;
}

std::string infProblem(const InfRequest& r) {
  if (std::string p = seriesProblem({&r.precipitation, &r.evapotranspiration}, r.labels); !p.empty()) return p;
  const bool series = r.precipitation.series();
  if (std::string p = balanceNamesProblem(r.result, r.database, r.labels, series); !p.empty()) return p;
  if (!r.givenKe) {
    if (std::string p = fileNameProblem(r.ke.output); !p.empty())
      return "Coeficiente de escorrentía '" + r.ke.output + "': " + p;
    // The map is written before the infiltration rasters: it must not be one of them.
    std::vector<std::string> written{r.result};
    if (series) {
      written.push_back(r.result + "_Total");
      for (const std::string& l : r.labels) written.push_back(r.result + "_" + l);
    }
    for (const std::string& name : written)
      if (base::equalsNoCase(name, r.ke.output))
        return "Coeficiente de escorrentía '" + r.ke.output + "': es también el nombre de un resultado de infiltración";
    if (std::string p = keLayersProblem(r.ke); !p.empty()) return p;
  }
  // The computation combines the cells of the precipitation, the evapotranspiration and the
  // coefficient (on the elevation model's grid when it is made) and takes their means over the
  // study zone.
  std::vector<GridPart> parts = seriesGridParts(r.precipitation, "la precipitación");
  for (GridPart& p : seriesGridParts(r.evapotranspiration, "la evapotranspiración")) parts.push_back(std::move(p));
  parts.push_back(r.givenKe ? GridPart{"el coeficiente de escorrentía", r.keRaster, {}}
                            : GridPart{"el modelo numérico de altitud", r.ke.dem, {}});
  parts.push_back({"la zona de estudio", r.zone, {}});
  return gridsProblem(parts);
}

std::string keRasterOf(const InfRequest& r) { return r.givenKe ? r.keRaster : r.ke.output; }

InfSeriesMeans CalcInfSeries(const InfRequest& r) {
  const std::string& w = r.workingFolder;
  const std::string ke = keRasterOf(r);
  const std::size_t n = r.precipitation.steps.size();
  InfSeriesMeans means;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string p = r.precipitation.stepRaster(i);
    const std::string e = r.evapotranspiration.stepRaster(i);
    const std::string out = stepName(r, i) + ".rst";
    ui::progress("Infiltración " + stepName(r, i), (long long)i + 1, (long long)n);
    const ZoneMean prc = zoneMean(w, r.zone, p, "~$~VlrPrc.avl");
    const double mP = prc.value;
    const double mE = zoneMean(w, r.zone, e, "~$~VlrEvp.avl").value;
    if (i == 0) means.zone = prc.zone;
    // Equal means leave no water either: the same zero raster as P < ETP.
    if (!(mP > mE)) {
      zeroRaster(out, r.zone, p);
      means.steps.push_back(0.0);
      continue;
    }
    engine().runModule("Overlay", {"3", p, ke, "~$~Ip_01.rst"});
    engine().runModule("Overlay", {"2", p, "~$~Ip_01.rst", out});
    const double mI = zoneMean(w, r.zone, out, "~$~VlrInf.avl").value;
    if (mP - mE - mI < 0) {
      const double c = infFactor(mP, mE, mI);
      engine().runModule("Overlay", {"2", p, "~$~Ip_01.rst", "~$~IP.rst"});
      engine().runModule("Scalar", {"~$~IP.rst", out, "3", base::formatGeneral(c)});
      means.steps.emplace_back();
    } else {
      means.steps.push_back(mI);
    }
  }

  const std::string list = w + r.result + ".ts";
  if (auto old = base::resolveExisting(list)) std::filesystem::remove(*old);
  std::vector<std::string> lines{std::to_string(n)};
  for (std::size_t i = 0; i < n; ++i) lines.push_back(stepName(r, i));
  base::writeTextLines(list, lines);

  ui::progress("Total " + r.result + "_Total", 0, 0);
  std::vector<std::string> steps;
  for (std::size_t i = 0; i < n; ++i) steps.push_back(stepName(r, i) + ".rst");
  // The chain of additions writes "~$~Ke1", "~$~Ke2", ...: the last partial sum is "~$~Ke" + (n - 2).
  sumRasters(w, steps, "~$~Ke" + std::to_string(n >= 2 ? n - 2 : 0) + ".rst", r.result + "_Total.rst");
  return means;
}

void CalcInfSingle(const InfRequest& r) {
  const std::string& w = r.workingFolder;
  const std::string p = r.precipitation.path;
  const std::string e = r.evapotranspiration.path;
  const std::string out = r.result + ".rst";
  ui::progress("Infiltración " + r.result, 0, 0);
  const double mP = zoneMean(w, r.zone, p, "~$~VlrPrc.avl").value;
  const double mE = zoneMean(w, r.zone, e, "~$~VlrEvp.avl").value;
  if (!(mP > mE)) {
    zeroRaster(out, r.zone, p);
    return;
  }
  const std::string ke = keRasterOf(r);
  engine().runModule("Overlay", {"3", p, ke, "~$~Ip_01.rst"});
  engine().runModule("Overlay", {"2", p, "~$~Ip_01.rst", "~$~Ir_02.rst"});
  engine().runModule("Scalar", {"~$~Ir_02.rst", out, "3", "1"});
  const double mI = zoneMean(w, r.zone, out, "~$~VlrInf.avl").value;
  // One raster is not scaled down: where it would need it, it is all zero.
  if (mP - mE - mI < 0) zeroRaster(out, r.zone, p);
}

void SaveInfTable(const InfRequest& r, const InfSeriesMeans& means) {
  const std::string& w = r.workingFolder;
  const std::size_t n = r.labels.size();
  ui::progress("Tabla por zonas " + r.result, 0, 0);
  ZoneRow row;
  row.zone = means.zone;
  for (std::size_t k = 0; k <= n; ++k) {
    // A mean the run measured on the raster as written is that raster's mean: not measured again.
    if (k < n && k < means.steps.size() && means.steps[k]) {
      row.values.push_back(*means.steps[k]);
      continue;
    }
    const std::string raster = w + (k < n ? stepName(r, k) : r.result + "_Total") + ".rst";
    row.values.push_back(zoneMean(w, r.zone, raster, "~$~Vlm_" + std::to_string(k + 1) + ".avl").value);
  }
  std::vector<std::string> columns = r.labels;
  columns.push_back("Total");
  const std::string database = w + r.database + ".mdb";
  replaceZoneTable(database, r.result, columns, {row});
  if (r.display) engine().DisplayFile(w + r.result + "_Total.rst", "UnipolarWblue", 0, 1, 0, 0, 0, -1);
  makeZoneCollection(w, r.zone, r.result, database, r.display, "Infiltración");
}

void RunInf(const InfRequest& r) {
  if (std::string p = infProblem(r); !p.empty()) throw std::runtime_error(p);
  const std::string& w = r.workingFolder;
  // The temporaries stay in memory until the cleanup at the end deletes them.
  gis::TemporariesInMemory held;
  gisattr::CreateMdb(w + r.database + ".mdb");
  if (!r.givenKe) {
    KeRequest ke = r.ke;
    ke.workingFolder = w;
    CalcKeMap(ke);
  }
  if (r.precipitation.series()) {
    SaveInfTable(r, CalcInfSeries(r));
  } else {
    CalcInfSingle(r);
  }
  TfrmUtl().DeleteTmpFiles(w);
  held.finish();
}

}  // namespace hydrocycle
