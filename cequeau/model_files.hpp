#pragma once
// The input files of the CEQUEAU model that close the link form's finalisation: the folder tree and
// project file (.prj), the basin file (.Bv), the parameter file (.Pah) and the station-index file
// (.Dhm). Plain functions of plain values, so the finalisation (and the tests) call them without a
// form. The finalisation runs them in this order:
//
//   auto hyd = readHydrometricStations(r, outlet);  // no station: tell the user, write nothing
//   PendingFiles pending;
//   std::string F = CquCreatePrj(r, pending);
//   ... the physiography file ...
//   CquCreateBv(r, F, hyd, pending);
//   auto met = CquCreatePah(r, F, pending);
//   CquCreateDhm(r, F, hyd, met, pending);
//   commitModelFiles(pending);                   // every file renamed into place at once
//
// Each writer writes under a temporary name beside its file; nothing replaces an older model file
// until every file of the run was made. PendingFiles removes what was not committed.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cequeau {

namespace fs = std::filesystem;

// What the finalisation takes from the form.
struct ModelFilesRequest {
  std::string workingFolder;   // W, ending in "/"; the temporary layers "~$~Cdr.rst"... lie there
  std::string home;            // the folder that stands for the drive; empty: the user's home folder
  std::string basin;           // P: basin identifier (1 to 8 characters)
  std::string subFolder;       // S: parameter-set identifier (0 to 8 characters)
  bool wholeSquares = true;    // "enteros" (else "divididos")
  std::string meteoStations;   // M: folder and name, without extension, of the meteorological stations
};

// A hydrometric station of the basin file: its square and quarter, and the drainage area text.
struct HydrometricStation {
  std::string id;
  int column = 0;   // I
  int row = 0;      // J
  char quarter = 'A';
  std::string area;  // given to the principal station (the first) only
};

// A meteorological station of the parameter file.
struct MeteoStation {
  std::string id;
  int column = 0;   // I
  int row = 0;      // J
  std::string weight = "1000.";
  std::string altitude;
  std::string latitude;   // DDMM, empty when the station was not found in the export
  std::string longitude;  // DDMM
};

// Files written under temporary names, renamed over their targets by commitModelFiles. Whatever is
// still pending when the object goes is removed.
struct PendingFile {
  fs::path temporary;
  fs::path target;
};
class PendingFiles {
 public:
  PendingFiles() = default;
  ~PendingFiles();
  PendingFiles(const PendingFiles&) = delete;
  PendingFiles& operator=(const PendingFiles&) = delete;
  // Writes the lines (CR LF after each) to a temporary name beside `target`.
  void write(const fs::path& target, const std::vector<std::string>& lines);
  // A temporary file made elsewhere (a database), to be renamed over `target` with the others.
  void adopt(const fs::path& temporary, const fs::path& target) { files_.push_back({temporary, target}); }
  const std::vector<PendingFile>& files() const { return files_; }
  // Renames every temporary file over its target, in the order written.
  void commit();
  void discard();

 private:
  std::vector<PendingFile> files_;
};
inline void commitModelFiles(PendingFiles& pending) { pending.commit(); }

// The first problem of the identifiers, in Spanish, or "": P empty or longer than 8 characters,
// S longer than 8, either holding "*", "/", "\" or "..".
std::string modelNamesProblem(const ModelFilesRequest& r);

// home + "/Cqu/": the main folder of every basin.
std::string cquRoot(const ModelFilesRequest& r);
// "Carpeta principal : " + cquRoot, the caption the link form shows once the folders are made.
std::string mainFolderCaption(const ModelFilesRequest& r);
// F: cquRoot + P + "/", and + S + "/" when S is set.
std::string modelFolder(const ModelFilesRequest& r);

// The message given when no hydrometric station lies on the grid.
extern const char* const kNoHydrometricStation;

// The hydrometric stations under "~$~EHd.rst" with their squares (Extract on the square layer), in
// the order of their identifiers but for the principal station, first: the station numbered
// `principal` when it is among them (the gauge below every other), else the lowest identifier. The first
// gets the basin's area in km2 (Area on "~$~Cnc.rst", class 1): the model's basin file names it,
// and the station index lists it first. Empty when none.
std::vector<HydrometricStation> readHydrometricStations(const ModelFilesRequest& r,
                                                        std::optional<long long> principal = std::nullopt);

// Creates the folder tree and writes F + P + S + ".prj" (24 lines). Returns F.
std::string CquCreatePrj(const ModelFilesRequest& r, PendingFiles& pending);
// Writes F + P + S + ".Bv" from the stations (throws kNoHydrometricStation when there are none).
void CquCreateBv(const ModelFilesRequest& r, const std::string& folder, const std::vector<HydrometricStation>& hyd,
                 PendingFiles& pending);
// Reads the meteorological stations (squares, altitude, coordinates) and writes F + P + S + ".Pah".
std::vector<MeteoStation> CquCreatePah(const ModelFilesRequest& r, const std::string& folder, PendingFiles& pending);
// Writes F + P + S + ".Dhm".
void CquCreateDhm(const ModelFilesRequest& r, const std::string& folder, const std::vector<HydrometricStation>& hyd,
                  const std::vector<MeteoStation>& met, PendingFiles& pending);

// The lines of each file, as the writers write them (tests and the writers share them).
std::vector<std::string> prjLines(const ModelFilesRequest& r);
std::vector<std::string> bvLines(const std::vector<HydrometricStation>& hyd);
std::vector<std::string> pahLines(const std::vector<MeteoStation>& met);
std::vector<std::string> dhmLines(const ModelFilesRequest& r, const std::vector<HydrometricStation>& hyd,
                                  const std::vector<MeteoStation>& met);
// The eight fixed lines of a new parameter file: the model's default parameters.
const std::vector<std::string>& defaultPahLines();

// Degrees and minutes of a coordinate as the model reads them: |v| as degrees x 100 + whole
// minutes, the minutes always in two digits (19.5 -> "1930", 9.5 -> "930", 45.1 -> "4506").
std::string ddmm(double degrees);
// Text right-justified (left-justified) in n characters; longer texts are written whole.
std::string rightJustified(const std::string& text, std::size_t n);
std::string leftJustified(const std::string& text, std::size_t n);
// A number in the general format with `digits` significant digits and a "." when it has none
// ("1500.", "6.25").
std::string modelNumber(double v, int digits);

}  // namespace cequeau
