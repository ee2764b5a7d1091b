#pragma once
// Raster groups (.rgf) and the lists with the same layout (.ts series, .agf daily lists): line 1
// the number of names, then one bare raster name per line.
#include <filesystem>
#include <string>
#include <vector>

namespace gis {

namespace fs = std::filesystem;

// The member names as listed, blanks trimmed, trailing empty lines dropped. The lines read count,
// not the number on line 1. Throws FormatError naming the file when it cannot be read or line 1
// is not a whole number.
std::vector<std::string> readGroupNames(const fs::path& rgf);

// The members as existing raster files: a member with a folder is taken there; a bare member is
// looked for beside the group file, then in `searchFolders` in order (".rst" appended when
// missing, names found case-insensitively). Throws FormatError naming the group and the member
// that is not found.
std::vector<fs::path> readGroup(const fs::path& rgf, const std::vector<fs::path>& searchFolders = {});

// Writes the count and the members as bare names (folders and ".rst" removed), CR LF.
void writeGroup(const fs::path& rgf, const std::vector<std::string>& members);

}  // namespace gis
