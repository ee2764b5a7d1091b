#pragma once
// Reference systems of the GIS: .ref files, the names that stand for them in documentation files and
// command lines ("plane", "latlong", "utm-31n" or a .ref base name), and their PROJ definitions.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gis {

namespace fs = std::filesystem;

struct RefSystem {
  std::string title;       // "ref. system" line: free descriptive text
  std::string projection;  // as written ("Transverse Mercator", "none" for geographic, "plane")
  std::string datum;
  double deltaX = 0, deltaY = 0, deltaZ = 0;  // shift to WGS 84, metres
  std::string ellipsoid;
  double majorAxis = 0, minorAxis = 0;  // metres
  double originLong = 0, originLat = 0, originX = 0, originY = 0;
  std::optional<double> scale;  // nullopt for "na"
  std::string units;            // "m", "ft", "deg", ...
  std::vector<double> standardLines;  // 0, 1 or 2 standard parallels

  bool isPlane() const;       // projection "plane" (plain Cartesian, never projected)
  bool isGeographic() const;  // projection "none"
};

// Reads a .ref file by label (any order; "parameters" missing means no standard lines).
// Throws FormatError naming the file and the label that is missing or malformed.
RefSystem readRefSystem(const fs::path& ref);
RefSystem parseRefSystem(std::string_view bytes, const std::string& name);

// The lines of a .ref in the GIS's order (lines 2 and 13 are read by position by the suite).
std::vector<std::string> refSystemLines(const RefSystem& ref);
void writeRefSystem(const fs::path& ref, const RefSystem& ref_system);

// The bare name stored in documentation files: folder and ".ref" removed; "plane", "latlong" (also
// for "lat/long") and "utm-NNx" (also "UTM-1N") in canonical lower case, any other name as given.
std::string canonicalRefName(std::string_view text);

// The definitions of the names the engine knows without a file: "plane", "latlong", "utm-01n" ..
// "utm-60s" (canonical names). nullopt for any other name.
std::optional<RefSystem> builtinRefSystem(std::string_view canonicalName);

// The 122 files shipped in the georef folder, by bare name: latlong, plane, utm-01n..utm-60n,
// utm-01s..utm-60s.
std::vector<std::string> shippedRefNames();

// Metres per unit for "m", "km", "ft", "mi" (1609.344) and the long spellings; nullopt otherwise.
std::optional<double> metresPerUnit(std::string_view units);

// The PROJ definition ("+proj=... +a=... +b=... +towgs84=... +units=..."). Throws FormatError for a
// plane system (it cannot be projected) and for an unknown projection name or units, naming `name`.
std::string projString(const RefSystem& ref, const std::string& name);

// Folders searched for a named system, in this order: georef folder, the folder of the documentation
// file that names it, the working folder, the resource folders. Empty entries are skipped.
struct RefSearch {
  fs::path georefFolder;
  fs::path docFolder;
  fs::path workingFolder;
  std::vector<fs::path> resourceFolders;
};

// The .ref file of a name (bare, with or without ".ref", or a path); names are matched
// case-insensitively. nullopt when no file is found.
std::optional<fs::path> findRefFile(std::string_view name, const RefSearch& where);

// The system a name stands for: "plane" is the keyword; other names are read from their file, and
// "latlong"/"utm-NNx" fall back to the built-in definition when no file is found. Throws FormatError
// naming the system and the folders searched when nothing is found.
RefSystem resolveRefSystem(std::string_view name, const RefSearch& where);

}  // namespace gis
