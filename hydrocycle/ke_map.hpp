#pragma once
// The runoff-coefficient map: slope classes of an elevation model, five land-cover classes and
// three soil classes; each of the 75 combinations takes its coefficient from `KeTable`, and the
// map holds, in every cell, the coefficient of the combination the cell falls into (0 where the
// cover, soil or slope value falls in no class). The whole computation is a chain of module runs
// on files of the working folder.
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace hydrocycle {

// Coefficient of cover class c (1..5), soil class s (1..3) and slope class p (1..5) at index
// (c - 1) x 15 + (s - 1) x 5 + p - 1.
extern const std::array<double, 75> KeTable;
double keCoefficient(int cover, int soil, int slope);

struct KeRequest {
  std::string workingFolder;  // W, ending in "/"
  std::string dem;            // elevation model (full path)
  std::string cover;          // land cover (full path)
  std::string coverKind;      // ".vct" or ".rst"
  std::string soil;           // soil type (full path)
  std::string soilKind;       // ".vct" or ".rst"
  std::string output;         // bare name of the coefficient raster (W + output + ".rst")
};

// One module run of the chain. A coefficient run first writes W + "~$~idrtemp.rcl" anew.
struct KeRun {
  std::string module;
  std::vector<std::string> params;
  std::optional<double> coefficient;
};

// The module runs of the map in their order: 253 to 259 depending on the layer kinds.
std::vector<KeRun> keMapRuns(const KeRequest& request);

// The two lines of the coefficient file: "<coefficient> 1 2" (shortest text, ".") and "-9999".
std::vector<std::string> keClassLines(double coefficient);

// "" when the elevation model and a raster cover or soil share one grid, and a vector cover or
// soil, burnt onto the elevation model's grid, names the model's reference system (by the modules'
// own rules, gisattr::LayerCheck); else the refusal naming the user's files.
std::string keLayersProblem(const KeRequest& request);

// Makes W + output + ".rst". Before the first run the elevation model and a raster cover or soil
// must be found, and the layers must agree (keLayersProblem); progress is told per module run;
// the temporary files of W are removed at the end.
void CalcKeMap(const KeRequest& request);

}  // namespace hydrocycle
