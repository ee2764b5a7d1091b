#include "hydrocycle/ke_map.hpp"

#include <stdexcept>

#include "gisattr/agreement.hpp"
#include "hydrocycle/HdrCcl_Utl.hpp"
#include "hydrocycle/zones.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/held_rasters.hpp"
#include "platform/gis/raster.hpp"
#include "platform/ui/ui.hpp"

namespace hydrocycle {

// One row per cover and soil class, one column per slope class.
const std::array<double, 75> KeTable = {
    0.60, 0.65, 0.70, 0.75, 0.80,  // cover 1, soil 1
    0.50, 0.55, 0.60, 0.65, 0.70,  // cover 1, soil 2
    0.30, 0.35, 0.40, 0.45, 0.50,  // cover 1, soil 3
    0.50, 0.55, 0.60, 0.65, 0.70,  // cover 2
    0.40, 0.45, 0.50, 0.55, 0.60,  //
    0.20, 0.25, 0.30, 0.35, 0.40,  //
    0.45, 0.50, 0.55, 0.60, 0.65,  // cover 3
    0.35, 0.40, 0.45, 0.50, 0.55,  //
    0.15, 0.20, 0.25, 0.30, 0.35,  //
    0.40, 0.45, 0.50, 0.55, 0.60,  // cover 4
    0.30, 0.35, 0.40, 0.45, 0.50,  //
    0.10, 0.15, 0.20, 0.25, 0.30,  //
    0.35, 0.40, 0.45, 0.50, 0.55,  // cover 5
    0.25, 0.30, 0.35, 0.40, 0.45,  //
    0.05, 0.10, 0.15, 0.20, 0.25,  //
};

double keCoefficient(int cover, int soil, int slope) {
  if (cover < 1 || cover > 5 || soil < 1 || soil > 3 || slope < 1 || slope > 5) return 0;
  return KeTable[std::size_t((cover - 1) * 15 + (soil - 1) * 5 + slope - 1)];
}

std::vector<std::string> keClassLines(double coefficient) {
  return {base::formatGeneral(coefficient) + " 1 2", "-9999"};
}

namespace {

std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t star = line.find('*', start);
    out.push_back(line.substr(start, star - start));
    if (star == std::string::npos) return out;
    start = star + 1;
  }
}

// "a*b*c" with `path` put in place of the one empty parameter "{}".
std::vector<std::string> line(const std::string& text, const std::string& path = {}) {
  std::vector<std::string> params = split(text);
  for (std::string& p : params)
    if (p == "{}") p = path;
  return params;
}

std::string k(int n) { return std::to_string(n); }

// The indicator rasters of one classified layer: for a vector, an all-zero raster on the
// elevation model's grid with the polygons burnt in, then one Reclass per class.
void layerRuns(std::vector<KeRun>& runs, const std::string& name, const std::string& path, const std::string& kind,
               const std::string& dem, int classes) {
  std::string input;
  if (base::equalsNoCase(kind, ".vct")) {
    runs.push_back({"Initial", line("~$~" + name + ".rst*2*1*0*1*{}", dem), {}});
    runs.push_back({"Convert", line("2*{}*~$~" + name + ".vct*2*2*2", path), {}});
    runs.push_back({"PolyRas", line("~$~" + name + ".vct*~$~" + name + ".rst*1"), {}});
    input = "~$~" + name + ".rst";
  } else if (base::equalsNoCase(kind, ".rst")) {
    input = path;
  } else {
    return;
  }
  for (int c = 1; c <= classes; ++c) {
    // The first cover class runs up to 999999, as the classes were always sent.
    const std::string top = (name == "CSuelo" && c == 1) ? "999999" : "99999";
    runs.push_back({"Reclass", line("i*{}*~$~" + name + "_" + k(c) + ".rst*2*0*0*" + k(c) + "*1*" + k(c) + "*" +
                                        k(c + 1) + "*0*" + k(c + 1) + "*" + top + "*-9999*1",
                                    input),
                    {}});
  }
}

void requireFound(const std::string& file, const std::string& what) {
  if (!base::resolveExisting(file)) throw std::runtime_error("No se encontró " + what + " " + file + ".");
}

}  // namespace

std::vector<KeRun> keMapRuns(const KeRequest& r) {
  std::vector<KeRun> runs;
  runs.push_back({"Surface", line("1*{}*~$~Slope.rst*#*p*1", r.dem), {}});
  runs.push_back({"Reclass", line("i*~$~Slope.rst*~$~Slope_1.rst*2*1*0*1*0*1*999999*-9999*1"), {}});
  runs.push_back({"Reclass", line("i*~$~Slope.rst*~$~Slope_2.rst*2*0*0*1*1*1*5*0*5*99999*-9999*1"), {}});
  runs.push_back({"Reclass", line("i*~$~Slope.rst*~$~Slope_3.rst*2*0*0*5*1*5*20*0*20*99999*-9999*1"), {}});
  runs.push_back({"Reclass", line("i*~$~Slope.rst*~$~Slope_4.rst*2*0*0*20*1*20*50*0*50*99999*-9999*1"), {}});
  runs.push_back({"Reclass", line("i*~$~Slope.rst*~$~Slope_5.rst*2*0*0*50*1*50*99999*-9999*1"), {}});
  layerRuns(runs, "CSuelo", r.cover, r.coverKind, r.dem, 5);
  layerRuns(runs, "TSuelo", r.soil, r.soilKind, r.dem, 3);
  int n = 0;
  for (int c = 1; c <= 5; ++c)
    for (int s = 1; s <= 3; ++s) {
      ++n;
      runs.push_back({"Overlay", line("3*~$~CSuelo_" + k(c) + ".rst*~$~TSuelo_" + k(s) + "*~$~CxT_" + k(n) + ".rst"), {}});
    }
  // The coefficients are added as they are made (Ke1 = Ke_1 + Ke_2, Ke{j-1} = Ke_j + Ke{j-2}, the
  // result Ke_75 + Ke73): the same additions in the same order as adding them all at the end, with
  // only the last partial sum kept between two classes.
  int j = 0;
  for (int m = 1; m <= 15; ++m)
    for (int p = 1; p <= 5; ++p) {
      ++j;
      runs.push_back({"Overlay", line("3*~$~CxT_" + k(m) + ".rst*~$~Slope_" + k(p) + "*~$~CxTxS.rst"), {}});
      runs.push_back({"Reclass", line("i*~$~CxTxS.rst*~$~Ke_" + k(j) + ".rst*3*~$~idrtemp.rcl*2"),
                      KeTable[std::size_t(j - 1)]});
      if (j == 2)
        runs.push_back({"Overlay", line("1*~$~Ke_1.rst*~$~Ke_2.rst*~$~Ke1.rst"), {}});
      else if (j > 2 && j < 75)
        runs.push_back(
            {"Overlay", line("1*~$~Ke_" + k(j) + ".rst*~$~Ke" + k(j - 2) + ".rst*~$~Ke" + k(j - 1) + ".rst"), {}});
      else if (j == 75)
        runs.push_back({"Overlay", {"1", "~$~Ke_75.rst", "~$~Ke73.rst", r.output + ".rst"}, {}});
    }
  return runs;
}

std::string keLayersProblem(const KeRequest& r) {
  const GridPart dem{"el modelo numérico de altitud", r.dem, {}};
  std::vector<GridPart> parts{dem};
  if (base::equalsNoCase(r.coverKind, ".rst")) parts.push_back({"la cobertura del suelo", r.cover, {}});
  if (base::equalsNoCase(r.soilKind, ".rst")) parts.push_back({"el tipo de suelo", r.soil, {}});
  gisattr::LayerCheck check;
  check.sameGrid(parts, "Use capas de la rejilla del modelo numérico de altitud, o capas vectoriales, que se "
                        "marcan en ella.");
  // A vector layer is burnt onto an empty raster on the elevation model's grid (PolyRas): its
  // polygons must be in the model's reference system.
  const std::string consequence = "sus polígonos no se pueden marcar en la rejilla del modelo";
  if (base::equalsNoCase(r.coverKind, ".vct"))
    check.sameSystem({"la cobertura del suelo", r.cover, {}}, dem, consequence);
  if (base::equalsNoCase(r.soilKind, ".vct")) check.sameSystem({"el tipo de suelo", r.soil, {}}, dem, consequence);
  return check.problem();
}

void CalcKeMap(const KeRequest& r) {
  const std::string& w = r.workingFolder;
  const bool coverRaster = base::equalsNoCase(r.coverKind, ".rst"), soilRaster = base::equalsNoCase(r.soilKind, ".rst");
  if (coverRaster || soilRaster) requireFound(r.dem, "el modelo numérico de altitud");
  if (coverRaster) requireFound(r.cover, "el raster de cobertura del suelo");
  if (soilRaster) requireFound(r.soil, "el raster de tipo de suelo");
  if (const std::string p = keLayersProblem(r); !p.empty()) throw std::runtime_error(p);
  const std::vector<KeRun> runs = keMapRuns(r);
  const std::string rcl = w + "~$~idrtemp.rcl";
  gis::Engine& engine = gis::Engine::instance();
  // The temporaries stay in memory, each until the last run that reads it: the cleanup at the
  // end deletes them all.
  gis::TemporariesInMemory held;
  std::vector<std::vector<std::string>> params;
  for (const KeRun& run : runs) params.push_back(run.params);
  const std::vector<std::vector<gis::fs::path>> done = gis::lastUses(params, w);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const KeRun& run = runs[i];
    ui::progress("Coeficiente de escorrentía " + r.output + ": " + run.module, (long long)i + 1,
                 (long long)runs.size());
    if (run.coefficient) {
      // Written whole each time (a rename over the old file): never more than its two lines.
      base::removeCaseVariants(rcl);
      base::writeTextLines(rcl, keClassLines(*run.coefficient));
    }
    gis::discardAfterNextRun(done[i]);
    engine.runModule(run.module, run.params);
  }
  TfrmUtl().DeleteTmpFiles(w);
  held.finish();
}

}  // namespace hydrocycle
