#pragma once
// Point relocation: each point goes to the cell of largest attraction / (distance in cells + 1)
// within a square window of R cells on every side of its cell. The attraction is the flow
// accumulated over an elevation model, a weight raster, the 0/1 zones of up to nine raster and
// nine vector masks, or weight times mask.
#include <array>
#include <string>
#include <vector>

namespace terrain {

struct RelocateRequest {
  std::string workingFolder;  // W, ending in "/"
  std::string input;          // point vector: folder + name, without extension
  std::string output;         // result vector: folder + name, without extension
  bool attraction = true;     // "Factor de atracción"
  bool elevation = true;      // "Altitud": the weight raster is an elevation model (its flow attracts)
  std::string weight;         // weight raster or elevation model: folder + name
  bool mask = false;          // "Máscara"
  std::array<std::string, 9> vectorMasks, rasterMasks;  // folder + name; "" for a slot not in use
  int radius = 1;             // cells
};

// The first problem of the request as a message for the user, or "": names missing, neither
// attraction nor mask, vector masks without a raster to give their frame, rasters of other grids,
// vector masks or points in another reference system than the rasters. Reads documentation only.
std::string relocateProblem(const RelocateRequest& r);

struct RelocateResult {
  std::string attraction;          // the attraction raster used (folder + name)
  std::vector<std::string> kept;   // points that kept their coordinates, as "id (x, y)"
};

// The run: the attraction raster (masks combined into "~$~Msk", flow into "~$~Wgh", their product
// into "~$~Atr" in W), then each point moved within the window (a point whose window misses the
// raster, or holds no value, keeps its coordinates), the points written as text ("~$~Out.xyz"),
// imported and copied with whole-number identifiers to "<output>.vct". The "~$~" files stay.
// Throws std::runtime_error with the Spanish message of relocateProblem.
RelocateResult relocatePoints(const RelocateRequest& r);

// The message listing the points that kept their coordinates ("" when none did).
std::string keptMessage(const std::vector<std::string>& kept);

}  // namespace terrain
