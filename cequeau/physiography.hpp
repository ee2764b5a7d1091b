#pragma once
// The square table of the CEQUEAU physiography: the partial squares of every square that meets the
// basin with their shares, the square and partial each drains to, the land-cover shares and mean
// altitude; the drainage arrows; the physiography file (.Phy) and the table CdrEnt.
//
// The table is filled from the values listings the GIS writes (cells per square or quarter,
// drainage direction per square or quarter, land-cover cells and mean altitude per square), each
// read without its background line, so the steps below are plain functions of plain values.
#include <array>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "platform/gis/raster.hpp"
#include "platform/gis/vector.hpp"
#include "platform/gis/zone_listing.hpp"

namespace cequeau {

// One row of the square table. Every cell is a text, as the model files and CdrEnt take them.
struct PhyRow {
  int square = 0;                                   // CdrEnt: column x 100 + row
  std::string nop;                                  // number of partials, "1" to "4"
  std::array<std::string, 4> k{" 0 0", " 0 0", " 0 0", " 0 0"};  // square drained to
  std::array<std::string, 4> p{"X", "X", "X", "X"};              // partial drained to
  std::array<std::string, 4> share{"  0", "  0", "  0", "  0"};  // per cent of the square
  std::string lakes, forests, marshes, altitude;    // %L, %F, %M, Alt
  std::array<std::string, 4> quarterLetter;         // P1I..P4I: letter of the partial in each quarter
};

// Where the grid lies, for the positions of the arrows.
struct PhyGrid {
  double west = 0, south = 0, side = 0;  // edtCdrXmn, edtCdrYmn, edtCdrRsl
  int firstColumn = 10, firstRow = 10;
  long long factor = 10;                 // cells per square side
  bool whole = true;                     // "enteros"
};

// "A" for partial 1 ... "D" for 4.
std::string partialLetter(int k);

// Rows and partials from the cells of each square (whole) or quarter code (divided) in the basin:
// a partial's share is its cells x 100 / (factor x factor), rounded (halves to even), at least 1.
std::vector<PhyRow> partialsFromCells(const std::vector<gis::ZoneValue>& cells, const PhyGrid& g);

// The offset from a partial's code to the code it drains to, by quarter (0 whole) and direction
// index (azimuth div 45); 0 for an index outside 0..8.
int neighbourOffset(int quarter, int directionIndex);

// The map position of a partial's code (square x 10 + quarter, quarter 0 the square's centre).
gis::Point2 partialCentre(long long code, const PhyGrid& g);

// Fills K and P of every partial from the drainage directions (degrees, -1 none) of each square or
// quarter code, and returns the arrows: value 1 from a partial's centre to the centre it drains
// to, value 2 a short stub (a fifth of the side east, a quarter north) where there is no direction.
std::vector<gis::Feature> traceDrainage(std::vector<PhyRow>& rows, const std::vector<gis::ZoneValue>& directions,
                                        const PhyGrid& g);

// The squares (or quarters) that Flow left without a direction (-1) on a flat of the filled surface
// take the direction across the flat towards its nearest exit, breadth-first, so no cycle can form.
// Exits are the squares with a direction of their own and the whole squares left at -1 beside a cut
// or outside square (`cut` non-zero; the border of the grid counts as outside): those keep -1, so a
// flat that leaves the basin through a cut square drains to the whole square beside it. Directions
// are azimuths as Flow writes them (45 north-east to 360 north, -1 none); every direction Flow gave
// is kept, and so are the directions of cut squares. Returns the number of squares given one.
std::size_t resolveFlatSquares(const gis::Frame& frame, std::span<const float> filled, std::span<const float> cut,
                               std::span<float> azimuths);

// Completes every square whose shares do not reach 100 with a complement partial (marked with
// "x" in its quarter letter) draining to a neighbouring square; a partial without drainage drains
// into that complement. With four partials the smallest one draining within its own square is
// merged first; when it drains to no partial letter of the square, the largest other partial of
// the square takes its share.
void completeShares(std::vector<PhyRow>& rows);

// %L, %F, %M from the cells of classes 1, 2, 3 of each square, and Alt from the mean altitude of
// each square, matched by square number. Squares missing from a listing keep "0".
void fillCoverAndAltitude(std::vector<PhyRow>& rows, const std::vector<gis::ZoneValue>& lakes,
                          const std::vector<gis::ZoneValue>& forests, const std::vector<gis::ZoneValue>& marshes,
                          const std::vector<gis::ZoneValue>& altitude, long long factor);

// The lines of the physiography file: the area of a square, one line per row (rows whose shares
// are 1 and 99 left out), "EXECUTION".
std::vector<std::string> phyLines(const std::vector<PhyRow>& rows, double side);

// Replaces `mdb` with a new database holding the table CdrEnt, one record per row.
void writeCdrEnt(const std::filesystem::path& mdb, const std::vector<PhyRow>& rows);

class PendingFiles;

// What the physiography takes from the form and the grid building.
struct PhyRequest {
  std::string workingFolder;  // W, ending in "/": "~$~Cdr.rst", "~$~Cnc.rst", ... lie there
  std::string folder;         // F, the output folder
  std::string basinId;        // P (edtPrD)
  std::string subFolder;      // S (edtSbD)
  std::string grid;           // grid path (W + "CquCdr" + S)
  std::string basin;          // basin path
  PhyGrid geometry;
  double east = 0, north = 0;
  int columns = 1, rows = 1;
};
struct PhyResult {
  std::string phyFile;      // F + P + S + ".Phy"
  std::string flowVector;   // W + "CquFlj" + S
  std::string dividedGrid;  // W + "CquCdrDvd" + S, divided squares only
  std::string cdrEnt;       // W + "CdrEnt.mdb"
  std::size_t squares = 0;
};

// Land cover and altitude per square, the quarters of divided squares, the drainage of every
// square or quarter, the square table, the flow arrows (W + "CquFlj" + S + ".vct"), the
// physiography file and CdrEnt with its link file. The .Phy and CdrEnt.mdb are written under
// temporary names held by `pending`: nothing replaces the earlier ones until it is committed.
PhyResult CquCreatePhy(const PhyRequest& r, PendingFiles& pending);
// Writes the link file W + "CdrEnt.vlx" between the square polygons and CdrEnt, once the table
// is in place.
void linkCdrEnt(const PhyRequest& r);

}  // namespace cequeau
