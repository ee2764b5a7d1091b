#pragma once
// The run of the rate form: crude specific and total rates of numerator over divisor counts per
// entity, optional direct and indirect standardisation with the standardised ratio, a factor, a
// confidence interval, a smoothed copy of the total, the output collection and a rate surface.
// All computation runs on the scratch database that rebuildScratch filled; the form asks its
// questions first and calls runRates with plain values.
#include <optional>
#include <string>
#include <vector>

#include "health/scratch.hpp"
#include "health/smoothing.hpp"
#include "health/surface.hpp"

namespace health {

// Standard populations of the direct method: the divisor group's own structure scaled to a
// population of 100000 and rounded to whole persons, written into [~$~04StnDvd]. One value per
// result name.
std::vector<long long> buildDirectStandard(const std::string& scratch, const std::string& divisorHeader,
                                           const std::string& key, const std::vector<std::string>& results);

// Standard rates of the indirect method: per result name, the numerator group's sum over the
// divisor group's sum (each table summed on its own), and the total rate, written into
// [~$~06StnRte].
struct IndirectStandard {
  std::vector<double> rates;
  double total = 0;
};
IndirectStandard buildIndirectStandard(const std::string& scratch, const std::string& numeratorHeader,
                                       const std::string& divisorHeader, const std::string& key,
                                       const std::vector<std::string>& results);

struct RateRequest {
  std::string workingFolder;  // W, ending in "/"
  std::string scratch;        // the scratch database
  std::string numeratorHeader, divisorHeader;  // N and D: the group tables "~$~N", "~$~D"
  std::string key;                             // L
  std::vector<std::string> results;            // one result name per measure row

  bool direct = false;
  std::vector<std::string> directCells;  // standard population per row, as typed (whole numbers)
  bool indirect = false;
  std::vector<std::string> indirectCells;  // standard rate per row, as typed
  std::string totalStandardRate;           // the standard's total rate

  std::string healthyShare = "100";  // W: % of the period that cases spend in health
  std::string factor = "100";        // F
  bool factorHidden = false;         // the result is a percentage: "Ttl_(%)", F = 100
  bool interval = false;

  std::optional<SmoothingRequest> smoothing;
  OutputCollection output;
  std::optional<SurfaceRequest> surface;  // "Espacialización"
  std::string caption;                    // the form's caption (module titles)
  bool display = true;                    // show the result on a map
};

// The first problem of the typed numbers and names of a request, or "" (checked before anything
// is written). Each message names the cell or edit.
std::string rateRequestProblem(const RateRequest& request);

struct RateResult {
  std::string total;        // T: the main total column
  std::string resultTable;  // the scratch table the smoothing read ("~$~03Crd", "~$~05Drc", "~$~07Ind")
  std::string surface;      // the surface raster shown, when one was made
  int polygonsWithoutCells = 0;  // local smoothing: polygons that cover no cell centre
  int polygonsWithoutValue = 0;  // polygons of the divisor's vector without a rate (no divisor)
};

// The total column's name: "TtlCrd_x_" + F, "TtlDrc_x_" + F, "TtlInd_x_" + F or "Ttl_(%)".
std::string totalColumn(const RateRequest& request);

// The whole run after the questions. Throws (std::runtime_error, db::Error, gis::ModuleError) on
// a bad request or a failing step; the output collection is then the earlier one.
RateResult runRates(const RateRequest& request);

}  // namespace health
