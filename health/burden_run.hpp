#pragma once
// The disease-burden commands: the evaluation copies the age groups of the morbidity, mortality
// and population collections into the scratch database (and builds the life table when it feeds
// the years of life lost); the acceptance computes years lived with disability and years of life
// lost per entity, their sum, the rate per population and life expectancy, writes the output
// collection, maps it and optionally makes a surface. The form reads its controls into a request
// and asks its questions first; tests and the bench call the commands directly.
#include <optional>
#include <string>
#include <vector>

#include "health/burden.hpp"
#include "health/burden_grid.hpp"
#include "health/surface.hpp"

namespace health {

// One input collection: its database (full name), table, link field and vector (folder and bare
// name).
struct BurdenCollection {
  std::string database, table, link, vector;
};

// One age group: the fields that hold its counts, the name of its columns in the scratch and
// result tables, and its parameters.
struct BurdenRow {
  std::string cases, deaths, population;
  std::string result;  // "GrpFinal"
  double lower = 0, mean = 0, standard = 0, atMean = 0, duration = 0, weight = 0;
};

struct BurdenRequest {
  std::string workingFolder;  // ending in "/"
  std::string scratch;        // the scratch database
  BurdenIndices indices;
  double factor = 100;  // "como tasa x"
  double r = 0;         // discount
  bool ageWeighting = false;
  double K = 1, beta = 0.04, C = 0.1658;
  BurdenCollection morbidity, mortality, population;
  std::vector<BurdenRow> rows;
  std::string output;  // the output collection's and table's name
  std::optional<SurfaceRequest> surface;  // "Espacialización" (its vector is the output vector)
  std::string caption;                    // module titles
  bool display = true;                    // map windows
};

// The name under which every scratch table carries the entity key, and the vector the result
// describes: the population's with "Esperanza de vida", else the mortality's with "AVP", else the
// morbidity's.
std::string commonLink(const BurdenRequest& request);
std::string outputVector(const BurdenRequest& request);

// The first problem of a request's names (result names, fields, output name) or "".
std::string burdenRequestProblem(const BurdenRequest& request);

// Copies the inputs (every scratch table dropped first). With "AVP": the life expectancy at each
// group's mean age, from the standard expectancies, or, with "Esperanza de vida" too, from the
// population's own life table, whose totals row becomes the standard.
struct BurdenEvaluation {
  std::vector<double> standard;  // from the life table; empty when the request's are kept
  std::vector<double> atMean;    // "Esp. med."; empty without "AVP"
};
BurdenEvaluation evaluateBurden(const BurdenRequest& request);

// The abridged life table of every entity and of the totals row, from [~$~GrpDefun] and
// [~$~GrpPobl], as [~$~03M] .. [~$~08E] (dropped first).
void buildLifeTable(const std::string& scratch, const std::string& link, const std::vector<BurdenRow>& rows);

// Burden per entity and age group, [~$~AVD] or [~$~AVP] (dropped first); returns the burden of one
// person per group.
std::vector<double> buildBurdenTable(const std::string& scratch, BurdenKind kind, const BurdenRequest& request);

struct BurdenResult {
  std::string field;  // the mapped column: AVAD, AVADtsa, AVD, AVDtsa, AVP, AVPtsa or EspVida
  std::vector<double> yldPerPerson, yllPerPerson;
  std::string surface;  // the raster shown, when one was made
  int polygonsWithoutValue = 0;  // polygons of the output vector without a value (no population)
};

// The acceptance after the questions, on the scratch tables of the last evaluation. Throws on a
// bad request or a failing step; the output collection is then the earlier one.
BurdenResult acceptBurden(const BurdenRequest& request);

}  // namespace health
