#pragma once
// The demographic command: for every entity of a collection, the indicators checked (share of the
// total population, population in arid zones, estimated domestic water consumption, population
// growth with its projections, water stress), written as a new collection whose database holds
// `IdnGgr`, `CrcDmgAgu`, `Anexo` and the indicator, rate and projection tables; the population
// surfaces and the dryness rasters are made in the GIS working folder. The form asks its questions
// first; this function does the work with plain values, and the tests and the benchmark call it the
// same way.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "platform/gis/grid_frame.hpp"
#include "waterpop/water_use.hpp"

namespace waterpop {

// The demographic indicators, in the order of the form's check list.
enum DemographicItem { IDP = 0, IPZA, ICDEA, ICP, IEH };
using DemographicItems = std::array<bool, 5>;
extern const std::array<const char*, 5> kDemographicCaptions;

// The variable rows of the demographic form, each read from its own row.
enum class DemographicRole { Population, PopularClass, MiddleClass, ResidentialClass, AvailableWater };
const char* demographicRoleCaption(DemographicRole role);
// The rows the form shows for the checked indicators, in order.
std::vector<DemographicRole> demographicRoles(const DemographicItems& items);

enum class Distribution { Uniform, WeightedDistance, Gravity };  // "Densidad uniforme", ...
enum class Dryness { DeMartonne, Lang };
enum class RateMethod { Geometric, Exponential, AutoAdjust };  // "Geométrica", "Exponencial", "Autoajustar"
enum class Projection { Arithmetic, Geometric, Logistic, LeastSquares };

struct DemographyRequest {
  std::string collection;  // the input collection's link file, as typed or picked
  std::string output;      // full path of the output link file (".vlx")
  DemographicItems items{};
  std::map<DemographicRole, RowSource> rows;

  // Population surfaces: with IDP and without IPZA on `frame` (accepted in the raster frame
  // dialog); with IPZA on the temperature grid. Without IDP, IPZA uses `populationRaster` unless
  // `createPopulation` is set.
  bool frameAccepted = false;
  gis::GridFrame frame;
  std::string populationRaster;
  bool createPopulation = false;
  Distribution distribution = Distribution::Uniform;
  std::string localities;  // link file of the localities (methods by localities)
  std::string localitiesTable, localitiesField;
  std::string temperature, precipitation;  // rasters, degrees C and mm
  Dryness dryness = Dryness::DeMartonne;

  // Growth: census k (from 0) is of year firstYear + k x yearsBetween; its population is the
  // field of the table, of the input database or of its own.
  std::vector<RowSource> censuses;
  int firstYear = 0, yearsBetween = 1;
  RateMethod rate = RateMethod::Geometric;
  double coefficient = 0;  // correlation threshold of the auto-adjusted rate
  bool project = false;
  int projections = 1, yearsBetweenProjections = 1;
  Projection projection = Projection::Arithmetic;

  WaterUnit unit = WaterUnit::CubicMetres;  // of the available water
  bool display = false;                     // show the rasters and the indicators in map windows
};

// Messages of the refusals.
inline const char* const kGrowthWithPopulation =
    "El indicador de crecimiento de la población no puede calcularse junto con los indicadores que usan la "
    "población total (distribución, zonas áridas, estrés hídrico): falta la población total de un censo. "
    "Calcúlelos por separado.";
inline const char* const kNeedFrame =
    "Falta el marco de la imagen de población: use \"Definir parámetros de referencia\" y acéptelo.";
inline const char* const kNeedCensuses = "Cada censo necesita su tabla y su campo de población.";
inline const char* const kNeedThreeCensuses = "La proyección elegida necesita al menos tres censos.";

// The first reason the request cannot run, or "". When the entities are burnt into their
// identifier raster (IDP, IPZA, ICDEA), the layers must agree with that raster's grid, by the
// engine's rules (gisattr::LayerCheck): the climate and population rasters lie on it, the
// entities' vector and the localities' name its reference system; the documentation alone is read
// for that, and the collection's vector for its identifiers: those beyond gis::kExactWholeLimit or
// not whole are refused, naming them.
std::string demographyProblem(const DemographyRequest& request);

// What a run made, for the form's maps.
struct DemographyResult {
  std::string icpField;                   // the rate column of the last census pair in CrcDmgAgu
  std::vector<std::string> rasters;       // rasters made for display, in order
  // Entities (link values) whose arithmetic or geometric projection exceeds the range of a real
  // number: stored empty.
  std::vector<std::string> overflowEntities;
  // Censuses with empty values (no value): one sentence each, naming the field, the table and the
  // entities whose rates and projections that use the census are left empty.
  std::vector<std::string> emptyCensuses;
};

// The closing message of a run: "" when there is nothing to say, else the entities whose
// projection was left empty, for a census without a value or beyond the range of a real.
std::string demographyClosingMessage(const DemographyResult& result);

// The run. Throws std::runtime_error with demographyProblem's text, the database's or the GIS's
// error; the earlier output collection is then left as it was and the rasters named after the
// output that the run made are removed ("~$~" files stay).
DemographyResult runDemography(const DemographyRequest& request);

}  // namespace waterpop
