// Vector export text (.vxp): the suite's layout, written exactly; read by label.
#include "platform/gis/vxp.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/errors.hpp"

namespace gis {

namespace {

std::string l19(std::string_view label, const std::string& value) {
  std::string line(label);
  line.resize(19, ' ');
  return line + ": " + value;
}

const char* typeWord(ObjectType t) {
  switch (t) {
    case ObjectType::Point: return "Point";
    case ObjectType::Line: return "Line";
    case ObjectType::Polygon: return "Polygon";
  }
  return "Line";
}

std::string num(double v) { return base::formatGeneral(v); }

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A line split at its first ":" into the trimmed label (lower case) and the trimmed value.
struct Split {
  bool ok = false;
  std::string label;
  std::string value;
};

Split split(std::string_view line) {
  Split s;
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return s;
  s.ok = true;
  s.label = base::lowerCase(trim(line.substr(0, colon)));
  s.value = std::string(trim(line.substr(colon + 1)));
  return s;
}

}  // namespace

std::vector<std::string> vxpLines(const VxpLayer& layer) {
  std::vector<std::string> out = {
      l19("Vector Layer Name", layer.name),
      l19("Vector Layer Type", typeWord(layer.type)),
      l19("Reference System", layer.refSystem),
      l19("Reference Units", layer.refUnits),
      l19("Unit Distance", num(layer.unitDist)),
      l19("ID/Value Type", layer.integerIds ? "Integer" : "Real"),
      l19("Number of Features", std::to_string(layer.features.size())),
  };
  auto fail = [&](std::size_t k, const std::string& what) {
    return FormatError("vector export " + layer.name + ": feature " + std::to_string(k) + " " + what);
  };
  const std::string blankLabel(19, ' ');
  for (std::size_t k = 0; k < layer.features.size(); ++k) {
    const Feature& f = layer.features[k];
    std::string id;
    if (layer.integerIds) {
      // Read back as text by the suite (matched against other ids), so no exponent and no ".0".
      if (!std::isfinite(f.id) || f.id != std::floor(f.id) || std::fabs(f.id) > 9.007199254740992e15)
        throw fail(k + 1, "has identifier " + num(f.id) + ", not a whole number");
      id = std::to_string(static_cast<long long>(f.id));
    } else {
      id = num(f.id);
    }
    out.emplace_back();
    out.push_back(l19("Feature Number", std::to_string(k + 1)));
    out.push_back(l19("ID or Value", id));
    auto vertex = [&](bool first, const Point2& p) {
      out.push_back((first ? l19("Coordinates (X,Y)", "") : blankLabel + ": ") + num(p.x) + " " + num(p.y));
    };
    if (layer.type == ObjectType::Point) {
      if (f.parts.size() != 1 || f.parts[0].size() != 1) throw fail(k + 1, "is not a single point");
      vertex(true, f.parts[0][0]);
      continue;
    }
    if (f.parts.empty() || (layer.type == ObjectType::Line && f.parts.size() != 1))
      throw fail(k + 1, layer.type == ObjectType::Line ? "is not a single line" : "has no ring");
    // Polygon rings are written closed, as the binary file holds them.
    std::vector<std::vector<Point2>> parts = f.parts;
    double minX = std::numeric_limits<double>::infinity(), maxX = -minX, minY = minX, maxY = -minX;
    std::size_t total = 0;
    for (auto& part : parts) {
      if (part.empty()) throw fail(k + 1, "has an empty part");
      if (layer.type == ObjectType::Polygon && (part.front().x != part.back().x || part.front().y != part.back().y))
        part.push_back(part.front());
      total += part.size();
      for (const Point2& p : part) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
      }
    }
    out.push_back(l19("Minimum X", num(minX)));
    out.push_back(l19("Maximum X", num(maxX)));
    out.push_back(l19("Minimum Y", num(minY)));
    out.push_back(l19("Maximum Y", num(maxY)));
    out.push_back(l19("Number of Vertices", std::to_string(total)));
    if (parts.size() > 1) {
      std::string counts;
      for (const auto& part : parts) counts += (counts.empty() ? "" : " ") + std::to_string(part.size());
      out.push_back(l19("Number of Parts", std::to_string(parts.size())));
      out.push_back(l19("Vertices per Part", counts));
    }
    bool first = true;
    for (const auto& part : parts)
      for (const Point2& p : part) {
        vertex(first, p);
        first = false;
      }
  }
  return out;
}

void writeVxp(const fs::path& vxp, const VxpLayer& layer) {
  const auto lines = vxpLines(layer);
  try {
    base::removeCaseVariants(vxp);
    base::writeTextLines(vxp, lines);
  } catch (const std::exception& e) {
    throw FormatError(e.what());
  }
}

VxpLayer parseVxp(const std::vector<std::string>& lines, const std::string& name) {
  auto fail = [&](std::size_t i, const std::string& what) {
    return FormatError("vector export " + name + ", line " + std::to_string(i + 1) + ": " + what);
  };
  auto number = [&](std::size_t i, const std::string& text) {
    const auto v = base::parseNumber(text);
    if (!v) throw fail(i, "'" + text + "' is not a number");
    return *v;
  };
  auto whole = [&](std::size_t i, const std::string& text) {
    const auto v = base::parseWhole(text);
    if (!v || *v < 0) throw fail(i, "'" + text + "' is not a count");
    return static_cast<std::uint64_t>(*v);
  };
  auto vertexOf = [&](std::size_t i, const std::string& text) {
    const auto blank = text.find_first_of(" \t");
    if (blank == std::string::npos) throw fail(i, "'" + text + "' is not an 'X Y' pair");
    const std::string x(trim(std::string_view(text).substr(0, blank)));
    const std::string y(trim(std::string_view(text).substr(blank)));
    return Point2{number(i, x), number(i, y)};
  };

  VxpLayer layer;
  std::size_t i = 0;
  bool haveType = false, haveIdType = false;
  long long promised = -1;
  // Header: labelled lines up to the first feature block.
  for (; i < lines.size(); ++i) {
    const Split s = split(lines[i]);
    if (!s.ok) {
      if (trim(lines[i]).empty()) continue;
      throw fail(i, "expected a 'label : value' line");
    }
    if (s.label == "feature number") break;
    if (s.label == "vector layer name") layer.name = s.value;
    else if (s.label == "vector layer type") {
      const std::string t = base::lowerCase(s.value);
      if (t == "point") layer.type = ObjectType::Point;
      else if (t == "line") layer.type = ObjectType::Line;
      else if (t == "polygon") layer.type = ObjectType::Polygon;
      else throw fail(i, "unknown layer type '" + s.value + "'");
      haveType = true;
    } else if (s.label == "reference system") layer.refSystem = s.value;
    else if (s.label == "reference units") layer.refUnits = s.value;
    else if (s.label == "unit distance") layer.unitDist = number(i, s.value);
    else if (s.label == "id/value type") {
      const std::string t = base::lowerCase(s.value);
      if (t == "integer") layer.integerIds = true;
      else if (t == "real") layer.integerIds = false;
      else throw fail(i, "unknown id type '" + s.value + "'");
      haveIdType = true;
    } else if (s.label == "number of features") promised = static_cast<long long>(whole(i, s.value));
    else throw fail(i, "unexpected line '" + lines[i] + "' in the header");
  }
  if (!haveType) throw FormatError("vector export " + name + ": line 'Vector Layer Type' is missing");
  if (!haveIdType) throw FormatError("vector export " + name + ": line 'ID/Value Type' is missing");

  // Feature blocks, each from its "Feature Number" line to the next one.
  while (i < lines.size()) {
    const std::size_t start = i;
    Feature f;
    bool haveId = false;
    std::uint64_t expected = 0;
    bool haveCount = false;
    std::vector<std::uint64_t> perPart;
    std::vector<Point2> vertices;
    std::size_t lastVertexLine = start;
    for (++i; i < lines.size(); ++i) {
      if (trim(lines[i]).empty()) continue;
      const Split s = split(lines[i]);
      if (!s.ok) throw fail(i, "expected a 'label : value' line");
      if (s.label == "feature number") break;
      if (s.label == "id or value") {
        f.id = number(i, s.value);
        haveId = true;
      } else if (s.label == "minimum x" || s.label == "maximum x" || s.label == "minimum y" ||
                 s.label == "maximum y") {
        number(i, s.value);  // recomputed from the vertices, but must still be a number
      } else if (s.label == "number of vertices") {
        expected = whole(i, s.value);
        haveCount = true;
      } else if (s.label == "number of parts") {
        whole(i, s.value);
      } else if (s.label == "vertices per part") {
        std::size_t p = 0;
        const std::string& v = s.value;
        while (p < v.size()) {
          const auto b = v.find_first_not_of(" \t", p);
          if (b == std::string::npos) break;
          const auto e = std::min(v.find_first_of(" \t", b), v.size());
          perPart.push_back(whole(i, v.substr(b, e - b)));
          p = e;
        }
      } else if (s.label == "coordinates (x,y)" || s.label.empty()) {
        if (s.label.empty() && vertices.empty()) throw fail(i, "a vertex line before 'Coordinates (X,Y)'");
        if (haveCount && vertices.size() >= expected)
          throw fail(i, "more vertex lines than 'Number of Vertices' (" + std::to_string(expected) + ")");
        vertices.push_back(vertexOf(i, s.value));
        lastVertexLine = i;
      } else {
        throw fail(i, "unexpected line '" + lines[i] + "'");
      }
    }
    const std::string which = "feature starting at line " + std::to_string(start + 1);
    if (!haveId) throw fail(start, which + " has no 'ID or Value' line");
    if (layer.integerIds && f.id != std::floor(f.id)) throw fail(start, which + " has an id that is not whole");
    if (layer.type == ObjectType::Point) {
      if (vertices.size() != 1 || (haveCount && expected != 1))
        throw fail(lastVertexLine, which + ": a point needs exactly one coordinates line");
      f.parts.push_back(std::move(vertices));
    } else {
      if (!haveCount) throw fail(start, which + " has no 'Number of Vertices' line");
      if (vertices.size() != expected)
        throw fail(lastVertexLine, which + " has " + std::to_string(vertices.size()) + " vertex lines, not " +
                                       std::to_string(expected));
      if (layer.type == ObjectType::Line) {
        if (vertices.size() < 2) throw fail(start, which + ": a line needs two vertices");
        f.parts.push_back(std::move(vertices));
      } else if (!perPart.empty()) {
        std::uint64_t sum = 0;
        for (auto c : perPart) sum += c;
        if (sum != vertices.size()) throw fail(start, which + ": 'Vertices per Part' does not sum to the vertex count");
        std::size_t at = 0;
        for (auto c : perPart) {
          f.parts.emplace_back(vertices.begin() + at, vertices.begin() + at + c);
          at += c;
        }
      } else {
        // One vertex list: a ring ends where a vertex repeats the ring's first vertex.
        std::vector<Point2> ring;
        for (const Point2& p : vertices) {
          ring.push_back(p);
          if (ring.size() > 1 && p.x == ring.front().x && p.y == ring.front().y) f.parts.push_back(std::move(ring)), ring.clear();
        }
        if (!ring.empty()) f.parts.push_back(std::move(ring));
      }
      if (layer.type == ObjectType::Polygon)
        for (auto& ring : f.parts) {
          if (ring.size() < 3) throw fail(start, which + ": a ring of fewer than three vertices");
          if (ring.front().x != ring.back().x || ring.front().y != ring.back().y) ring.push_back(ring.front());
        }
    }
    layer.features.push_back(std::move(f));
  }
  if (promised > 0 && layer.features.size() < static_cast<std::size_t>(promised))
    throw FormatError("vector export " + name + ": 'Number of Features' is " + std::to_string(promised) +
                      " but the file holds " + std::to_string(layer.features.size()));
  return layer;
}

VxpLayer readVxp(const fs::path& vxp) {
  const auto found = base::resolveExisting(vxp.string());
  if (!found) throw FormatError("vector export " + vxp.string() + " not found");
  std::vector<std::string> lines;
  try {
    lines = base::readTextLines(*found);
  } catch (const std::exception& e) {
    throw FormatError(e.what());
  }
  return parseVxp(lines, found->string());
}

}  // namespace gis
