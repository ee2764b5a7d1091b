#pragma once
// The vector export text (.vxp): the text form of a vector layer that the GIS writes on export and
// reads on import. Several programs read it by fixed line numbers, so the writer's layout is exact:
// 7 header lines; per feature an empty line, "Feature Number", "ID or Value", then for points one
// coordinates line, for lines and polygons the extent (4 lines), the vertex count and one line per
// vertex. Every label is 19 characters followed by ": ".
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gis/vector.hpp"

namespace gis {

namespace fs = std::filesystem;

struct VxpLayer {
  std::string name;  // the layer's bare name
  ObjectType type = ObjectType::Line;
  std::string refSystem = "plane";
  std::string refUnits = "m";
  double unitDist = 1;
  bool integerIds = true;  // "Integer" ids are written as whole numbers
  std::vector<Feature> features;
};

// The lines of the file (without line ends). Throws FormatError for a feature its type cannot hold
// or an integer layer with an id that is not whole.
std::vector<std::string> vxpLines(const VxpLayer& layer);
// Writes the lines with CR LF line ends.
void writeVxp(const fs::path& vxp, const VxpLayer& layer);

// Reads by label (CR LF or LF): the header's type, reference system, units, unit distance and id
// type; then every feature block to the end of the file. Extents are recomputed from the vertices.
// Polygon rings are split by "Vertices per Part" when present, else where a vertex repeats the
// ring's first vertex. Throws FormatError naming the file and line on malformed text, on a block
// whose vertex lines differ from its "Number of Vertices", and on a file holding fewer features
// than "Number of Features" promises.
VxpLayer readVxp(const fs::path& vxp);
VxpLayer parseVxp(const std::vector<std::string>& lines, const std::string& name);

}  // namespace gis
