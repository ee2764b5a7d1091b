#pragma once
// The routines every form of hydrocycle shares: cleanup of a command's temporary files, zone
// identifiers, vector link files and line lists, line orientation, the merge of a raster group's
// polygons, the split of a station table into values files, and the study-zone grid of a
// collection's extent. The program creates one instance at start; it holds no state between calls
// (vector exports are read into growable line lists, so a group may hold any number of rasters).
#include <string>
#include <vector>

namespace db {
class Database;
}
namespace gisattr {
struct FieldConventions;
}

namespace hydrocycle {

class TfrmUtl {
 public:
  TfrmUtl() = default;
  static constexpr const char* caption = "Proceduras y Funciones";

  // Removes the plain files of `folder` that match "~&&*.*", "~$~*.*", "idrtmp*.*", "*.id$" or
  // "~$~DtsTmp.mdb" (without case); a file that cannot be deleted is passed over. A user's
  // Schema.ini stays.
  void DeleteTmpFiles(const std::string& folder);

  // Lists the identifiers of a zone raster into W + "~$~IdWsh.avl" (Extract of the raster on
  // itself) and counts them with a place for the background: the zones other than 0, plus one,
  // whether or not the raster has 0 cells.
  void CountIds(const std::string& workingFolder, const std::string& raster, int& count, std::string& name);

  // Reads the zones of W + name + ".avl" (the line of zone 0 skipped wherever it stands) into
  // ids[1] to ids[count - 1], ids[0] standing for the background, and writes
  // W + name + "_" + k + ".avl" ("id id") with its documentation for k = 1 to count - 1.
  void CreateIdAvl(const std::string& workingFolder, const std::string& name, int count,
                   std::vector<long long>& ids);

  // Reads a vector link file without writing any documentation; an empty name changes nothing.
  void ReadVlxInfo(const std::string& vlxFile, std::string& vector, std::string& database, std::string& table,
                   std::string& linkField);

  // Every line of a text file; lines[0] is the first (the callers' "line 1").
  void ReadLines(const std::string& file, int& count, std::vector<std::string>& lines);

  // Writes the one-line vector so that it starts at (x, y): unchanged when its first vertex is
  // there, reversed otherwise. Both ends are compared truncated to whole numbers; x and y are
  // truncated in place.
  void OrientLine(const std::string& lineVector, const std::string& outputVector, double& x, double& y);

  // Polygonises each raster of a raster group (lines as ReadLines gives them, lines[0] the count)
  // and joins all polygons, numbered 1..n, into W + output + ".vct".
  void MergeRstPolygons(const std::string& output, const std::string& folder, int lineCount,
                        const std::vector<std::string>& lines);

  // Copies each field of a table (the link field excepted) into its own table of a new database,
  // leaving out the records whose value is the missing value or empty, and the records without
  // an identifier, and writes W + "~$~" + field + ".avl". Values and identifiers held as text are
  // read by the one rule for users' tables (db::readNumber: a decimal comma too); one that is not
  // a number, or an identifier that is not whole, is refused before anything is written
  // (stationValuesProblem). The missing value must be a number; it is bound, never pasted.
  void SplitTblAvl(const std::string& workingFolder, const std::string& newDatabase,
                   const std::vector<std::string>& fields, const std::string& sourceDatabase,
                   const std::string& table, const std::string& linkField, const std::string& missingValue);

  // SplitTblAvl of one field into the values file W + outName + ".avl" (and its table `field` of
  // the new database).
  void SplitFieldAvl(const std::string& newDatabase, const std::string& field, const std::string& outName,
                     const std::string& sourceDatabase, const std::string& table, const std::string& linkField,
                     const std::string& missingValue);

  // A raster grid of about 1,000 cells on the longer side over the extent of a collection's
  // vector. A vector without extent gets cell size 1 and one column and row.
  void ExtentGrid(const std::string& vlxFile, std::string& units, std::string& refSystem, int& columns, int& rows,
                  double& cellSize, double& minX, double& maxX, double& minY, double& maxY);
};

// The refusal of the first value of a station table that a run cannot hand to the engine, or "":
// the link field holds whole numbers (the identifiers of the vector's points) or nothing, and each
// of `fields` numbers or nothing, read by the one rule for users' tables (a decimal comma is a
// decimal separator, an empty cell no value). The refusal names the table and its database file,
// the field, the record (by its identifier, or by its place for a bad identifier) and the value.
// The commands ask it before they write anything. `fields` may name the link field (passed over)
// or fields the table lacks (left to the run to report). Each field is read by one decimal
// convention, settled by its texts (else by the table's file): a field that shows both is refused,
// and so is a text that reads two ways where nothing settles it ("1.205"). `conventions`, when
// given, receives the convention of the link field and of each field, by their stored names, for
// the run to read them by (FieldConventions::num).
std::string stationValuesProblem(db::Database& stations, const std::string& databaseFile, const std::string& table,
                                 const std::string& linkField, const std::vector<std::string>& fields,
                                 gisattr::FieldConventions* conventions = nullptr);
// The same for a collection named by its vector link file; a collection whose link file, database
// or table is missing is left to the run to report.
std::string stationValuesProblem(const std::string& vlxFile, const std::vector<std::string>& fields);

// Whether a column of a table is typed as text or holds a text (numbers a spreadsheet kept as
// text): such a column is read as numbers by Num, under its convention.
bool holdsTexts(db::Database& d, const std::string& table, const std::string& column);

// The refusal of a number typed into the form's field `what` that the form cannot read: one that
// reads two ways ("1,700") named with both its readings ("Datos faltantes '1,700': puede ser 1700
// con separador de miles o 1.700 con coma decimal: escriba ..."), else `notANumber`.
std::string typedNumberRefusal(const std::string& what, const std::string& text, const std::string& notANumber);

}  // namespace hydrocycle
