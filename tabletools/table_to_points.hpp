#pragma once
// The conversion of a table of coordinates into a vector collection: a point vector whose ids come
// from a link field, a table holding the rows, and the vector link file that joins them. The form
// TfrmCnvTblVlx gathers these values; this is the command its "Aceptar" runs.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "gisattr/field_numbers.hpp"

namespace db {
class Database;
}

namespace tabletools {

// The builds of the form and its command. Current: table2points and the programs that open its form.
// Hydrocycle: the older build hydrocycle carries; the table is copied whole into the output
// database with "LngDcm"/"LttDcm" added, there is no "Autonumérica", a raster rectangle is traced
// through Reclass and Polyvec, and the "~$~" files stay in W after the run. Mar2008: the build that
// datastruct and cequeaulink carry; the command is the current one (the form has no orientation
// fields and no field separation, and its hemisphere boxes are always shown).
enum class Build { Current, Hydrocycle, Mar2008 };

// One coordinate (X or Y) as the form describes it.
struct AxisSpec {
  std::string field1;       // X1 / Y1: decimal degrees or projected values, or whole degrees
  bool degrees = false;     // "Grados": field1 holds degrees, completed by the fields below
  std::string minutes;      // "Minutos" field (empty: box unchecked)
  std::string seconds;      // "Segundos" field, only with minutes
  std::string orientation;  // "Orientación" field: a hemisphere letter per row
  // Fixed hemisphere: "Este"/"Norte" (positive) and "Oeste"/"Sur" (negative). Both checked keep the
  // value's own sign, whether the boxes are shown or hidden.
  bool positive = true;
  bool negative = true;
  // Decimals of degrees given alone (without minutes): 0 in the current build, 2 in hydrocycle's.
  int degreesDecimals = 0;
};

// Rectangle bounds as typed (parsed here), or taken from a raster or vector file.
struct Rectangle {
  std::string minX, maxX, minY, maxY;  // typed texts ("," accepted as decimal separator)
  std::string extentFile;              // folder + bare name of the extent file, "" for typed bounds
  bool extentIsRaster = false;
};

struct TableToPoints {
  Build build = Build::Current;
  std::string workingFolder;  // W, ending in "/"
  std::string table;          // input table of the source
  std::string linkField;      // a field of the table, or "Autonumérica" (or empty) for fresh ids
  AxisSpec x, y;
  std::optional<Rectangle> rectangle;
  std::string inputRef;   // full path of a ".ref" file, or "plane"
  std::string outputRef;  // the same for the result
  std::string outputName; // bare name of the collection, table, database and vector
  std::string vlxPath;    // the vector link file; empty: W + name + ".vlx"
  bool keepTemporaries = false;  // leave the "~$~" files in W (cequeaulink's build)
};

struct TableToPointsResult {
  std::string vlxPath;
  std::string vectorPath;  // W + name + ".vct"
  std::string linkField;
  long long points = 0;
  long long droppedRows = 0;  // rows left out for an empty X or Y
  // The rectangle's bounds in the table's system as the filter used them (min X, max X, min Y,
  // max Y); hydrocycle's form shows them in its bound edits.
  std::optional<std::array<double, 4>> bounds;
};

// The name of the link field for "Autonumérica".
inline constexpr const char* kAutoNumber = "Autonumérica";
inline constexpr const char* kAutoLinkField = "Idr_Id";

// Runs the conversion on the input source. Every name is checked, every typed number parsed, and
// the table refused when it has no row with both coordinates or a coordinate field holds text
// that is not a number, before anything is written; the output table is replaced only once the rows are ready. Throws
// (std::runtime_error or db::Error) with a message for the user. The "~$~" files of W are removed at
// the end of a successful run; after a failure they stay until the next run's cleanup.
TableToPointsResult convertTableToPoints(db::Database& input, const TableToPoints& request);

// "" when the rectangle's file, if any, lies in the output system, by the burning's rule
// (gisattr::LayerCheck): the run takes its outline as coordinates of the output system to bring it
// into the table's. Else the Spanish refusal naming the file, both systems and what to do. Reads
// the file's documentation alone. The form asks it before its questions; the run asks it again.
std::string rectangleSystemProblem(const TableToPoints& request);

// "" when the table can give points: it has rows; every coordinate field (degrees, minutes and
// seconds included) holds numbers or nothing, as db::readNumber reads them ("12,5" is 12.5, a
// thousands-ambiguous "548,200" is refused); one row at least has both X and Y; and the link field
// holds a whole number on every row that makes a point. Else the Spanish refusal naming the table,
// the field, the row and the value. The form asks it before its questions; the run asks it again.
// `conventions`, when given, receives the decimal convention each field is read by.
std::string tableRowsProblem(db::Database& input, const TableToPoints& request,
                             gisattr::FieldConventions* conventions = nullptr);

// The questions to ask before converting, in Spanish, each naming its case and the first row it
// concerns, when the form's boxes would move points without a word: a hemisphere box that changes
// the sign of values that carry their own (or of projected coordinates), or degrees given alone
// rounded where the data hold more decimals. Empty when nothing would change. Reads the table.
std::vector<std::string> coordinateQuestions(db::Database& input, const TableToPoints& request);

// The SQL value of one coordinate of a table whose fields are as described (exposed for tests):
// the sign rule, empty minutes and seconds counting as 0, and the rounding of degrees; each field
// read under its convention.
std::string coordinateExpression(const AxisSpec& axis, bool isX, const gisattr::FieldConventions& conventions = {});

}  // namespace tabletools
