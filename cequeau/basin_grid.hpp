#pragma once
// The basin and the grid of CEQUEAU squares: the name planned for the basin layer, the placing of
// the grid around a basin, the square numbers, the checks made before the grid is built, and the
// building of the grid with the count of squares that meet the basin. Plain functions of plain
// values: the link form and the tests call them alike.
//
// Square numbers: the square of column I (west to east) and row J (south to north) is I x 100 + J;
// with columns and rows from 1 to 99 a number has at most four digits.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/numtext.hpp"
#include "platform/gis/raster.hpp"

namespace cequeau {

// A number typed into an edit: "." or "," as decimal separator, blanks around allowed. A text that
// reads two ways ("1,700", "1.700") is read by `settled`, the convention the form settles (a number
// the form itself wrote, "." always, is read with Point); nullopt while it is Unsettled.
std::optional<double> typedNumber(std::string_view text, base::Convention settled = base::Convention::Unsettled);

// The values the basin name rule reads from the form, as their texts.
struct BasinNameInput {
  bool deepen = false;          // "Matricial" or "Vectorial" checked
  std::string widthCells;       // speHdr
  std::string width;            // edtHdrWdt
  std::string depth;            // cmbHdrDpt
  bool relocate = false;        // chbEHd
  std::string radiusCells;      // speEHd
  std::string radius;           // edtEHdBfr
  std::string current;          // edtCnc
};

// The planned basin layer's name ("Cnc3x10x2.vct"), or nullopt when the edit holds a name the
// user typed (text not beginning with "Cnc"), which stays. The depth is rounded to a whole number,
// halves to even; a depth that is not a number counts as no deepening.
std::optional<std::string> plannedBasinName(const BasinNameInput& in);

// The basin path of an edit's text: the text without a final ".vct".
std::string basinPathOf(const std::string& editText);

struct Bounds {
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
};

// Where the grid lies: its edges and its columns and rows.
struct GridPlacement {
  double side = 0;  // square side, unrounded
  long long west = 0, south = 0;
  long long columns = 0, rows = 0;
  double east = 0, north = 0;
};

// The grid around a basin's bounds: d is the square side (cell side x factor) rounded to a whole
// number (halves to even); the west and south edges are the bounds truncated, divided by d toward
// zero, times d, less one square; columns and rows are the truncated extent div d + 3. The east
// and north edges use the unrounded side. Nullopt when d is 0 (a side below 0.5: degrees).
std::optional<GridPlacement> gridOrigin(const Bounds& basin, double cellSide, long long factor);

inline int squareNumber(int column, int row) { return column * 100 + row; }

// The square numbers of a grid in raster order (top row first, west to east).
std::vector<int> squareNumbers(int firstColumn, int firstRow, int columns, int rows);

// The factor for divided squares: (factor div 2) x 2, never below 1.
long long evenFactor(long long factor);

// What the form's values must satisfy before a command runs, as Spanish messages ("" when fine)
// (the deepening's values: cequeau/deepening.hpp).
// Grid edges that are numbers, a square side that rounds above 0, a last column and row of at
// most 99, and a factor of at least 2 for divided squares.
struct GridValues {
  std::string west, south;  // edtCdrXmn, edtCdrYmn
  double cellSide = 0;      // edtAltRsl
  long long factor = 10;    // speCdrFct
  int firstColumn = 10, firstRow = 10;
  long long columns = 1, rows = 1;
  bool divided = false;
};
std::string gridProblem(const GridValues& g);

// The building of the grid and the count of squares meeting the basin.
struct GridRequest {
  std::string workingFolder;  // W, ending in "/"
  std::string basin;          // basin path: folder and name, without extension
  std::string subFolder;      // S (edtSbD)
  double west = 0, east = 0, south = 0, north = 0;
  int firstColumn = 10, firstRow = 10;
  int columns = 1, rows = 1;
  long long factor = 10;
  bool olderBuild = false;  // hydrocycle's build: its own spelling of the grid's module lines
};
struct GridResult {
  std::string grid;  // W + "CquCdr" + S
  int squares = 0;   // squares that meet the basin
};
// Writes the grid raster and polygons (grid + ".rst", ".vct"), the squares at the elevation's
// resolution ("~$~Cdr.rst"), the basin on them reduced to 0 and 1 ("~$~Cnc.rst"), the square
// numbers inside the basin ("~$~CdrCnc.rst") and their cell counts ("~$~PhyCll.avl").
GridResult buildGrid(const GridRequest& r);

// The frame buildGrid gives the squares at the elevation's resolution ("~$~Cdr.rst"), known before
// anything is written: the grid's bounds as its documentation keeps them, `factor` cells a square,
// the basin's reference system.
gis::Frame squaresFrame(const GridRequest& r);

// The basin as buildGrid puts it on that frame ("~$~Cnc.rst"), known before anything is written:
// its raster windowed, or else its polygons burnt; the cells row by row from the north, other than
// 0 inside the basin.
std::vector<float> basinOnSquares(const GridRequest& r);
// The same on any frame: the basin (`basin`, folder and name without extension) as its raster
// windowed onto `frame` gives it, or else as its polygons burnt into it.
std::vector<float> basinOnFrame(const std::string& basin, const gis::Frame& frame);

// The confirmation asked before the model files are written.
std::string squaresQuestion(int squares);
extern const char* const kSquaresCaption;

}  // namespace cequeau
