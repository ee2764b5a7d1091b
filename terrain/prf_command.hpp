#pragma once
// Channel deepening of an elevation model: rivers and lakes (line and polygon vectors, burnt slot
// by slot onto the model's frame) or a hydrography raster become a V-shaped trench, the full depth
// on the hydrography and nothing from half the width on, taken from the model.
#include <array>
#include <string>

namespace terrain {

struct DeepenRequest {
  std::string workingFolder;  // W, ending in "/"
  std::string model;          // elevation model: folder + name, without extension
  std::string output;         // deepened model: folder + name, without extension
  bool vector = true;         // "Vectorial" (the slots) or "Matricial" (hydrographyRaster)
  std::string hydrographyRaster;         // folder + name, without extension
  std::array<std::string, 9> rivers;     // line vectors, folder + name; "" for a slot not in use
  std::array<std::string, 9> lakes;      // polygon vectors, folder + name
  std::string widthCells = "1";  // the width factor (speHdr)
  std::string width;  // trench width in reference units, as shown (edtHdrWdt)
  std::string depth;  // depth in value units, as typed (cmbHdrDpt)
};

// The first problem of the request as a message for the user, or "": the deepening's own rule
// (cequeau/deepening.hpp: empty width, depth not a number above 0, even factor...), no
// hydrography raster with "Matricial", an output that would replace the model, hydrography that
// does not agree with the model (cequeau::deepeningLayersProblem).
std::string deepenProblem(const DeepenRequest& r);

// The size suffix of the default output name: "<factor>x<depth rounded half to even>" ("3x2" for
// factor 3 and depth "2.5"); "" when the depth is not a number.
std::string sizeSuffix(int factor, const std::string& depth);

// The run: the vector slots burnt into "<W>~$~Hdr.rst" (river i, then lake i), the trench taken
// from the model, "<output>.rst" written. Throws std::runtime_error with the Spanish message on a
// problem of the request, hydrography without a cell of value 1 or more, or frames that differ.
// The "~$~" files of W are removed after a complete run.
void deepenElevation(const DeepenRequest& r);

}  // namespace terrain
