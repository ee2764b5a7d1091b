#include "platform/gis/rgf.hpp"

#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/errors.hpp"

namespace gis {
namespace {

std::string trimmed(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
  return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

bool endsWithNoCase(const std::string& s, std::string_view suffix) {
  return s.size() >= suffix.size() && base::equalsNoCase(std::string_view(s).substr(s.size() - suffix.size()), suffix);
}

std::string withRst(const std::string& name) { return endsWithNoCase(name, ".rst") ? name : name + ".rst"; }

std::optional<fs::path> resolveQuiet(const fs::path& p) {
  try {
    return base::resolveExisting(p.string());
  } catch (const std::exception& e) {
    throw FormatError(e.what());
  }
}

}  // namespace

std::vector<std::string> readGroupNames(const fs::path& rgf) {
  std::vector<std::string> lines;
  try {
    auto found = base::resolveExisting(base::normalizeSeparators(rgf.string()));
    lines = base::readTextLines(found ? *found : rgf);
  } catch (const std::exception& e) {
    throw FormatError(e.what());
  }
  for (auto& l : lines) l = trimmed(l);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.empty()) return {};
  if (!base::parseWhole(lines.front()))
    throw FormatError("'" + rgf.string() + "': line 1 holds '" + lines.front().substr(0, 40) +
                      "', not the number of rasters of the group");
  return {lines.begin() + 1, lines.end()};
}

std::vector<fs::path> readGroup(const fs::path& rgfIn, const std::vector<fs::path>& searchFolders) {
  fs::path rgf(base::normalizeSeparators(rgfIn.string()));
  std::vector<fs::path> out;
  fs::path beside = rgf.has_parent_path() ? rgf.parent_path() : fs::path(".");
  for (const std::string& member : readGroupNames(rgf)) {
    if (member.empty()) throw FormatError("'" + rgf.string() + "': a member line is empty");
    std::string name = withRst(base::normalizeSeparators(member));
    std::optional<fs::path> hit;
    if (name.find('/') != std::string::npos) {
      hit = resolveQuiet(fs::path(name));
    } else {
      hit = resolveQuiet(beside / name);
      for (std::size_t i = 0; !hit && i < searchFolders.size(); ++i) hit = resolveQuiet(searchFolders[i] / name);
    }
    if (!hit) throw FormatError("'" + rgf.string() + "': member '" + member + "' not found");
    out.push_back(*hit);
  }
  return out;
}

void writeGroup(const fs::path& rgf, const std::vector<std::string>& members) {
  std::vector<std::string> lines;
  lines.reserve(members.size() + 1);
  lines.push_back(std::to_string(members.size()));
  for (const std::string& m : members) {
    std::string name = base::normalizeSeparators(m);
    if (auto slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
    if (endsWithNoCase(name, ".rst")) name.resize(name.size() - 4);
    lines.push_back(name);
  }
  try {
    base::writeTextLines(rgf, lines);
  } catch (const std::exception& e) {
    throw FormatError("'" + rgf.string() + "': " + e.what());
  }
}

}  // namespace gis
