#pragma once
// The external-data preparation: a statistics table and the spatial entities it refers to become
// one class table per value or class of the tables parameter, each row a spatial entity and each
// column a value or class of the fields parameter, with a vector link file per table.
//
// The run is split in pieces that a sibling preparation (another subsystem's tables over the same
// kind of parameter tree) calls with its own parameters: the key and condition builders, the
// output names, the spatial steps (output vector, conversion, projection, extraction) and the rows
// per entity. prepareExternalData is the whole command of datastruct built from them.
#include <optional>
#include <string>
#include <vector>

#include "platform/db/database.hpp"
#include "tabletools/daily_table.hpp"
#include "tabletools/parameter_tree.hpp"

namespace tabletools {

// The aggregates of the combos "Cuenta", "Suma", "Promedio", "Mínimo", "Máximo", by position.
enum class Aggregate { Count, Sum, Avg, Min, Max };
const char* aggregateFunction(Aggregate a);  // "Count", "Sum", "Avg", "Min", "Max"

// "Tabular", "Intersectar", "Cortar"; None while "Extracción espacial" is unchecked.
enum class Extraction { None, Tabular, Intersect, Clip };

// A piece of SQL with its bound values, written with anonymous "?" markers in order, so that
// pieces join by plain concatenation.
struct SqlPiece {
  std::string sql;
  db::Params params;
  SqlPiece& operator+=(const SqlPiece& other);
};

// The key of a parameter over its value levels (the fields up to a fields level): the one field
// itself, or the fields joined by "_" as text. `text` tells how the key compares with listed
// values: as text (several levels, or a text field) or as a number.
struct ParameterKey {
  std::string sql;
  std::vector<std::string> fields;
  bool text = false;
  std::string describe() const;  // the fields joined by ", ", for messages
};
ParameterKey parameterKey(db::Database& input, const std::string& table, const PrmParameter& parameter);

// `key` = one of `values`, each bound in the key's type (a value that a numeric key cannot equal
// is refused with a message naming the value and the fields). Empty values: no piece.
SqlPiece keyIn(const ParameterKey& key, const std::vector<std::string>& values);

// The values a parameter restricts its records to: the entries of its last value level and, when
// that level is its last level, the members of its classes ("{*}" skipped, so every listed value).
std::vector<std::string> restrictingValues(const PrmParameter& parameter);

// The condition of the records over every parameter in a values mode but the tables parameter
// (C), or over the spatial unit alone (C0): " WHERE (...) AND (...)", or "" when nothing restricts.
SqlPiece recordCondition(db::Database& input, const std::string& table, const std::vector<PrmParameter>& tree,
                         bool spatialOnly);

// One output table: named by a value of the tables parameter's last level, or by one of its
// classes (then `members` holds the class's values).
struct OutputTable {
  std::string name;
  std::vector<std::string> members;  // the value itself for a value table
};
// The value tables, then the class tables, of the tables parameter's last level. Names that are
// not valid table or file names, or that repeat one another, are refused with a message naming
// them.
std::vector<OutputTable> outputTables(const PrmParameter& tables);

// The special-value chain of a field: pair n outermost, pairs removing their row skipped; "<Vacío>"
// tests for an empty value, other inputs are bound in the field's type (`numeric`); an output
// "<Vacío>" (or "Null") is an empty value. `asNumber` reads the field through Num (a field checked
// to hold numbers: a decimal comma is a number, an empty text no value), under `convention`, the
// one its check settled.
SqlPiece specialValueChain(const std::string& field, bool numeric, const std::vector<SpecialPair>& pairs,
                           bool asNumber = false, db::Convention convention = db::Convention::Unsettled);

// Checks of names that come from data values and become tables, columns or file names: every name
// valid, none equal to another or to one of `reserved`, under case folding. The message names the
// offending value and says what it would have become (`what`: "tabla", "columna").
void checkDataNames(const std::vector<std::string>& names, const std::vector<std::string>& reserved,
                    const std::string& what);

// The spatial side of a run: the entities' vector or collection, the output vector and its
// conversion, projection and extraction by an extent.
struct SpatialEntities {
  std::string file;        // full path of the picked ".vct" or ".vlx"
  bool collection = false; // a vector link file
  std::vector<std::string> linkFields;  // fields of the collection's table forming its key
  std::string outputRefSystem;          // the reference system of the results ("latlong")
  Extraction extraction = Extraction::None;
  std::string extentFile;               // full path of the ".rst" or ".vct" extent
};

// "" unless the spatial extraction (intersect or clip) marks its extent on a grid of whole units of
// the results' reference system (a vector extent, or a raster in another system than the results':
// tabletools::extentGrid over it, about 1000 cells on the longer side) and that system gives no
// lengths on the ground (latitude/longitude, other units: gisattr::groundUnitsProblem), in which
// case the grid would be cells of a whole degree. Then the Spanish refusal naming the extent,
// the system and its units. Reads documentation alone.
std::string extentUnitsProblem(const SpatialEntities& spatial);

// What the spatial steps settle before any writing: the vector in hand, its reference system, the
// output vector, the link field and, for a collection, its database and table.
struct SpatialPlan {
  std::string vector;        // V: folder + bare name + ".vct"
  std::string refSystem;     // documentation field 6 of the picked vector
  std::string outputVector;  // Vout: folder + bare name + ".vct"
  bool newOutputVector = false;  // Vout is written by this run
  // Where the modules write a new Vout: a working name beside it, moved into place only once the
  // run's tables are written (commitOutputVector), so a failed run leaves the earlier vector.
  std::string workVector;
  std::string link = "SptLnk";
  std::string collectionDatabase, collectionTable, collectionLink;
};
// `database` is D. Throws with a message when a file cannot be found.
SpatialPlan planSpatialEntities(const SpatialEntities& spatial, const std::string& database);

// The GIS steps: real identifiers, projection into the output reference system and the
// extraction by the extent ("Intersectar", and "Cortar" alike). Temporary files go to W.
void runSpatialSteps(const SpatialEntities& spatial, SpatialPlan& plan, const std::string& workingFolder);

// "Tabular" extraction: the output vector keeps the entities whose key occurs in the records.
void runTabularExtraction(db::Database& input, const std::string& table, const std::string& keySql,
                          const SqlPiece& condition, const SpatialPlan& plan, const std::string& workingFolder);

// The new output vector takes its name (the working vector and its documentation moved together).
void commitOutputVector(const SpatialPlan& plan);

// The identifiers of the output vector, through its export text W + "tmpVctLnk.vxp": one per entity,
// however many parts it is stored in.
std::vector<long long> outputVectorIds(const SpatialPlan& plan, const std::string& workingFolder);

// The two preparations over the same tree. They differ only in how the columns of a class table
// are made from the records:
// - Datastruct: special-value pairs applied in field mode, records holding a "<Quitar línea>"
//   pair's value removed; a class of fields is the sum of its member fields, empty members
//   skipped; columns declared "number".
// - Health: in field mode one missing-data value (an
//   input and what it counts as, each a number or "Null") applies to every field, and a class of
//   fields is the plain sum of its members (empty when one is empty); a fields level still on
//   "{*}" is refused; columns declared "real".
enum class Preparation { Datastruct, Health };

// The whole command of datastruct, and of the health data preparation with `preparation` Health.
struct ExternalDataRequest {
  Preparation preparation = Preparation::Datastruct;
  std::string workingFolder;  // W, ending in "/"
  std::string table;          // the input table of the source passed with the request
  SpatialEntities spatial;
  std::vector<PrmParameter> tree;  // spatial unit, fields, tables, further parameters
  bool replaceSpecial = false;     // "Sustitución de datos especiales :"
  std::vector<SpecialPair> pairs;
  std::string missingInput = "-99999", missingOutput = "0";  // the health preparation's pair
  Aggregate valueAggregate = Aggregate::Count;  // cmbOpr
  Aggregate classAggregate = Aggregate::Count;  // cmbGrpOpr
  std::string outputName;      // the bare name of edtOut
  std::string outputDatabase;  // D, full path
  bool display = true;         // show each result collection
};

struct ExternalDataResult {
  bool cancelled = false;  // an overwrite question was refused: nothing was changed
  std::string database, outputVector, link;
  std::vector<std::string> tables;
  std::vector<std::string> linkFiles;
};

// D: the database chosen with the ".mdb" button while the output edit still shows its bare name,
// else W + out + ".mdb".
std::string externalOutputDatabase(const std::string& workingFolder, const std::string& outputName,
                                   const std::string& chosenDatabase);

// Runs the command. Every check (names, keys, modes, values) and every overwrite question comes
// before anything is written; the tables of D are replaced in one transaction, so a failed run
// leaves D's earlier tables. Throws std::runtime_error or db::Error with a message for the user.
ExternalDataResult prepareExternalData(db::Database& input, const ExternalDataRequest& request);

}  // namespace tabletools
