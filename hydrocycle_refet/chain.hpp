#pragma once
// A chain of raster-algebra module runs (Scalar, Overlay, Transform, Pixel_location) given as the
// module lines the GIS takes. The chain can go through the engine one RunModule at a time, or be
// evaluated in memory with the engine's own cell functions: every raster is then held only while
// a later step reads it, and the folders end as the module runs would leave them (each output
// that is kept holds the value of its last write, with the same documentation).
#include <functional>
#include <string>
#include <vector>

namespace refet {

struct ChainStep {
  std::string module;  // "Scalar", "Overlay", "Transform" or "Pixel_location"
  std::string line;    // "*"-joined parameters, as RunModule takes them
};

struct ChainOptions {
  std::string workingFolder;  // W, ending in "/": where bare names are read and written
  // Whether an output named by the chain must stay on disk after the chain. Outputs for which it
  // answers false (the temporaries the caller deletes afterwards anyway) are never written when the
  // chain runs in memory.
  std::function<bool(const std::string& bareOrFullName)> keep;
  bool inMemory = true;
  // Progress text of step k of n (counted from 1); empty: "Paso k de n".
  std::string progressText;
};

// Runs the steps in order, reporting each through ui::progress. A failing step throws the
// engine's ModuleError ("<Module>: ..."); in memory nothing of the failing step is written.
void runChain(const std::vector<ChainStep>& steps, const ChainOptions& options);

}  // namespace refet
