#pragma once
// Vectors of the GIS: .vct features with their .vdc documentation.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace gis {

namespace fs = std::filesystem;

enum class ObjectType { Point = 1, Line = 2, Polygon = 3 };

struct Point2 {
  double x = 0, y = 0;
};

// One feature. Points hold one vertex in parts[0]; lines one part; polygons one or more closed
// rings, the first the outer ring, holes and islands after it.
struct Feature {
  double id = 0;
  std::vector<std::vector<Point2>> parts;
};

struct VectorDoc {
  std::string title;
  bool integerIds = true;
  ObjectType objectType = ObjectType::Point;
  std::string refSystem = "plane";
  std::string refUnits = "m";
  double unitDist = 1;
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  double minValue = 0, maxValue = 0;
  double displayMin = 0, displayMax = 0;
  std::string valueUnits = "unknown";
  std::vector<std::string> extraLines;
};

struct Vector {
  VectorDoc doc;
  std::vector<Feature> features;
};

VectorDoc readVectorDoc(const fs::path& vdc);
Vector readVector(const fs::path& vct);  // throws FormatError on a corrupt file

struct VectorWriteOptions {
  std::string title;
  std::string valueUnits = "unknown";
};

// Writes the .vct and a complete .vdc (bounds and id range from the features; id type integer
// when every id is whole). refSystem/refUnits/unitDist are taken from `doc`.
void writeVector(const fs::path& vct, ObjectType type, const std::vector<Feature>& features,
                 const VectorDoc& doc, const VectorWriteOptions& options = {});

void writeVectorDoc(const fs::path& vdc, const VectorDoc& doc);

// Readers of bytes and lines already in memory (the file readers use them; so do the fuzz targets).
// `name` is the file name used in error messages.
struct VectorData {
  ObjectType type = ObjectType::Point;
  std::vector<Feature> features;
};
VectorData parseVectorData(std::string_view bytes, const std::string& name);
VectorDoc parseVectorDoc(std::string_view bytes, const std::string& name);
// The .vdc lines writeVectorDoc writes.
std::vector<std::string> vectorDocLines(const VectorDoc& doc);

}  // namespace gis
