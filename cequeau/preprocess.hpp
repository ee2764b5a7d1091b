#pragma once
// The two commands of the CEQUEAU link form as plain functions: the preprocessing, which builds the
// basin of the hydrometric stations from the elevation (after deepening the rivers into it and
// moving the stations onto them, when asked), and the finalisation, which cuts the layers to the
// square grid and writes the model files.
#include <optional>
#include <string>
#include <vector>

#include "cequeau/basin_grid.hpp"
#include "cequeau/deepening.hpp"
#include "cequeau/model_files.hpp"
#include "cequeau/physiography.hpp"

namespace cequeau {

enum class Hydrography { None, Raster, Vector };

struct PreprocessRequest {
  std::string workingFolder;  // W, ending in "/"
  std::string elevation;      // folder and name, without extension
  std::string stations;       // hydrometric stations (points), without extension
  std::string basinEdit;      // the text of edtCnc ("Cnc3x10x2.vct" or a name the user typed)
  Hydrography hydrography = Hydrography::None;
  std::string hydrographyRaster;        // Raster: the river raster, without extension
  std::vector<std::string> rivers, lakes;  // Vector: line and polygon vectors, without extension
  std::string widthCells;  // speHdr
  std::string width;       // edtHdrWdt, reference units
  std::string depth;       // cmbHdrDpt, value units
  bool relocate = false;
  int radius = 1;          // speEHd, cells
  bool olderBuild = false;  // hydrocycle's build: its own spelling of the basin's module line
  // hydrocycle's build: the run burns a copy of the stations with whole-number identifiers
  // (wholeNumberStations), made first.
  bool wholeNumberIds = false;
};

struct PreprocessResult {
  std::string workingElevation;  // the elevation, or W + "AltMdf" + suffix
  std::string stations;          // the stations, or W + "EHdMdf" + radius
  std::string basinName;         // the bare basin name ("Cnc3x10x2")
  std::string basin;             // W + basin name: the basin raster and polygons
  std::vector<std::string> unmoved;  // stations that kept their place, as "id (x, y)"
};

// The message listing the stations that could not be moved ("" when all were).
std::string unmovedMessage(const std::vector<std::string>& unmoved);

// The river layers are checked first (preprocessLayersProblem), before anything is written.
// With the relocation, the stations are checked again once moved, before they or the basin are
// written (requireRelocatedStationsMarkCells): a refusal puts back the files the steps before it
// wrote (the whole-number copy, the deepened elevation, the temporaries of the accumulation).
PreprocessResult preprocessBasin(const PreprocessRequest& r);

// The deepening "Preprocesar" runs before the basin, when it has a hydrography: the elevation
// lowered under the rivers and lakes into W + "AltMdf" + its suffix.
DeepeningRequest deepeningOf(const PreprocessRequest& r);

// Throws std::runtime_error with the Spanish message, naming the files, when a station (folder and
// name, without extension) would be left without its cell of the elevation's grid, dropping out of
// the basin (requireStationsMarkCells): not a point layer, another reference system, no point on
// the grid, an identifier no cell keeps as itself, only points whose identifier is 0 there, or a later 0 on a
// station's cell. `wholeNumberIds`: the run burns the copy with whole-number identifiers
// (hydrocycle's build), so an identifier that rounds to 0 marks nothing. `relocating`: which
// stations share a cell is checked once they are moved (preprocessBasin).
void requireStationsOnElevation(const std::string& stations, const std::string& elevation, bool wholeNumberIds,
                                bool relocating);

// hydrocycle's build works on a copy of the hydrometric stations with whole-number identifiers,
// W + "~$~intEHd". Each command that reads the copy makes it first, from the stations the form
// shows (`stations`, folder and name without extension), so that no other window's pick and no
// cleanup between two commands changes what this one reads. Returns the copy's path without
// extension.
std::string wholeNumberStations(const std::string& workingFolder, const std::string& stations);

struct FinalizeRequest {
  ModelFilesRequest files;       // W, home, P, S, whole squares, meteorological stations
  PhyRequest physiography;       // grid, basin, geometry
  std::string elevation, workingElevation, landCover, stations;  // without extension
};

// The first missing input of the finalisation as a Spanish message, or "": the elevation, the
// working elevation, the basin (`basin`, folder and name), the land cover and both station layers,
// each chosen through its picker and present on disk; then a raster in another reference system
// than the basin's squares (squaresLayersProblem). Checked before any module runs.
std::string finalizeInputsProblem(const FinalizeRequest& r, const std::string& basin);

// Throws std::runtime_error with the Spanish message when a station that the finalisation burns
// into the squares' cells (W + "~$~Cdr.rst", at the elevation's resolution over the grid `g`)
// would not come out of its cell as itself (requireStationsMarkCells), before anything is written:
// the hydrometric stations (some on the grid, not all 0; `wholeNumberIds`: the whole-number copy
// is burnt) and the meteorological ones each read back from its own cell by its identifier, whole
// as given where the file's identifiers are burnt; the hydrometric ones on the grid inside the
// basin (basinOnSquares), whose square they are given. Stations off the grid are left out, as the
// finalisation leaves them. A station layer given as a raster is not burnt, nor checked.
void requireStationsOnSquares(const FinalizeRequest& r, const GridRequest& g, bool wholeNumberIds);

// The principal station of the model: the hydrometric station of the basin that the water of
// every other station of the basin passes, by the drainage "Preprocesar" built the basin with (the
// working elevation's depressions filled, each cell draining to its steepest lower neighbour and
// across flats to their exits), on the working elevation's own grid. The stations are those the
// model writes, where it places them: each cell of W + "~$~EHd.rst" (the stations on the squares'
// grid) whose square of W + "~$~CdrCnc.rst" is of the basin, followed down from the cell of the
// working elevation that holds that cell's centre (the cell the model's altitude there comes
// from), so that an elevation on a grid of another origin than the squares' leaves out no station
// the model keeps. Read once the finalisation has written both layers. The basin may reach below
// the stations (delimited at a confluence or a reservoir further down): only their own ways count.
struct PrincipalStation {
  std::optional<long long> station;     // none when no station is below every other
  std::vector<long long> lastOnTheirWay;  // the stations whose water meets no other, by identifier
};
// `station` is unset when the basin holds no station on that grid, or when the water of two or
// more stations (on separate rivers) goes on without meeting another.
PrincipalStation principalStation(const FinalizeRequest& r);

// What the finalisation wrote: the output folder F, and a word for the closing message ("" when
// none): when no station is below every other, which station stands first instead and why.
struct ModelWritten {
  std::string folder;
  std::string note;
};

// Cuts the elevation, working elevation, land cover and hydrometric stations to the grid, then
// writes the project, physiography, basin, parameter and station-index files and CdrEnt; all of
// them replace the earlier ones only when every one was made. The station below every other
// (principalStation) is the principal station; where there is none, the lowest identifier, and
// the note says so. Returns the output folder F and the note.
// Throws std::runtime_error with the Spanish message when no hydrometric station lies on the
// grid, before anything is written.
ModelWritten finalizeModel(const FinalizeRequest& r);

}  // namespace cequeau
