#pragma once
// Values files (.avl) and their documentation (.adc) as the modules read and write them.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace gis {

namespace fs = std::filesystem;

// id -> value. A line with an id and no value means the id is absent. The first line of a
// repeated id wins. Throws FormatError naming file and line on bad text.
std::map<long long, double> readValues(const fs::path& avl);
// The same from the bytes of a values file; `name` names the source in messages.
std::map<long long, double> parseValues(std::string_view text, const fs::path& name = "memory.avl");

// "<id> <value>" lines in ascending id order, CR LF, values in the general format, and the
// two-field .adc beside it (records on line 4).
void writeValues(const fs::path& avl, const std::map<long long, double>& values,
                 const std::string& title = {});

}  // namespace gis
