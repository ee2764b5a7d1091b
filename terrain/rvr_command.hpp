#pragma once
// The main stream of a hydrometric station's watershed: from the station up the stream network
// (cells whose accumulated flow reaches a threshold) to the stream cells farthest along it, the
// least-cost path between them as a line vector, and its measures in a one-row table of a
// collection (line vector, database table keyed by ClvCnc, vector link file).
#include <optional>
#include <string>
#include <vector>

namespace terrain {

struct MainStreamRequest {
  std::string workingFolder;  // W, ending in "/"
  std::string dem;            // elevation model, full name with ".rst"
  std::string station;        // hydrometric station, full name with ".vct" (points) or ".rst"
  bool stationVector = true;
  bool useWatershed = false;  // "Límite de cuenca"
  std::string watershed;      // full name with ".vct" (polygons) or ".rst"
  bool watershedVector = true;
  std::string threshold = "250";  // edtUmb, as typed
  std::string name;               // N: the collection, table and line vector ("<W><N>.vct")
};

// The first problem of the request as a message for the user, or "": fields left empty, a
// threshold that is not a positive number, a name that is not a plain file name; then
// mainStreamLayersProblem.
std::string mainStreamProblem(const MainStreamRequest& r);

// The user's layers that do not agree, as a message naming their files, or "": an elevation model
// whose coordinates are not metres (gisattr::LayerCheck::inMetres), a station or a basin limit vector in another reference system than the elevation model, a station point off
// the model, a station or basin limit raster on another grid, a station raster without a cell.
// Then a station outside the basin limit, as the run's mask takes the limit (pointsWithin). Reads
// documentation, the station's points and, with a basin limit, the station raster's cells, the
// limit's polygons or the limit raster's cells down to the station's row.
std::string mainStreamLayersProblem(const MainStreamRequest& r);

struct MainStreamRow {
  long long clvCnc = 0;
  double altMax = 0, altMin = 0;  // m, rounded to 2 decimals
  std::optional<double> le;       // km along the stream (none when the profile holds no point)
  double ld = 0;                  // km, straight
  std::optional<double> sh;       // 2 x Ld / Le
};

struct MainStreamResult {
  MainStreamRow row;
  std::vector<std::string> warnings;  // Spanish messages for the user, shown after the run
};

// The run: the module chain into "~$~" files of W, then "<W><N>.vct", the table N of
// "<W><N>.mdb" (created when missing; an existing table of that name, whatever its case, is
// replaced, the other tables kept, in one transaction) and "<W><N>.vlx"; the "~$~" files stay.
// Nothing of the collection is written when a module fails. Throws std::runtime_error with the
// Spanish message of mainStreamProblem.
MainStreamResult traceMainStream(const MainStreamRequest& r);

}  // namespace terrain
