#pragma once
// The evaluation command: chosen indicators of a demographic collection (table CrcDmgAgu) and of a
// water-use collection (CrcUsoAgu) are brought to the range between their bounds, weighted and
// summed per group into EvlDmg and EvlUse; with both groups, EvlTesvalo relates them. The result is
// a new collection with the table EvlFnl. The helpers of the form's weight and bound controls are
// here too, so that the tests reach them without a window.
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace waterpop {

// One indicator row of a group: its caption, default bounds, unit and the aliases of its table
// extremes.
struct EvaluationIndicator {
  const char* caption;
  const char* min;
  const char* max;
  const char* unit;
  const char* aliasMin;
  const char* aliasMax;
};
extern const std::array<EvaluationIndicator, 5> kDemographicIndicators;
extern const std::array<EvaluationIndicator, 5> kWaterUseIndicators;

// A checked indicator row: `row` from 1 to 5, the field of the collection's table, its weight and
// bounds.
struct EvaluationRow {
  int row = 1;
  std::string field;
  double weight = 1;
  double min = 0, max = 1;
};

struct EvaluationGroup {
  bool checked = false;
  std::string collection;  // the group's link file, as typed or picked
  std::vector<EvaluationRow> rows;
};

struct EvaluationRequest {
  std::string workingFolder;  // W, ending in "/"
  EvaluationGroup demographic;
  EvaluationGroup waterUse;
  std::string output;  // full path of the output link file
  bool display = false;  // show the result field in a map window
};

inline const char* const kMarkGroup = "Marcar al menos un grupo de características.";
inline const char* const kMarkIndicator = "Marcar al menos un indicador en cada grupo seleccionado.";
inline const char* const kWeightRange = "El \"Peso especifico\" debe ser mayor que 0 y menor o igual que 1";
inline const char* const kFillFields = "Llenar todos los campos en blanco.";

// The first reason the request cannot run, or "".
std::string evaluationProblem(const EvaluationRequest& request);

// The run; throws with evaluationProblem's text or the database's error, leaving the earlier output
// as it was.
void runEvaluation(const EvaluationRequest& request);

// "(igualar)": 1/k as decimal text for each of k weights ("0.333333333333333" for three).
std::string equalWeight(int count);

// "(ajustar a 1)": the weights raised by an equal share of what they lack to sum 1. On a problem the
// weights are returned unchanged with the message to show.
struct WeightAdjustment {
  std::vector<std::string> weights;
  std::string message;
};
WeightAdjustment adjustWeights(const std::vector<std::string>& weights);

// "Extremos de tabla": the minimum and maximum of a field of a collection's table, as decimal text.
// Throws when the field has no value.
std::pair<std::string, std::string> tableExtremes(const std::string& collection, const std::string& field);

// The fields of the group's result table (CrcDmgAgu or CrcUsoAgu) of a collection; empty when the
// link file does not exist.
std::vector<std::string> resultFields(const std::string& collection, const std::string& resultTable);

}  // namespace waterpop
