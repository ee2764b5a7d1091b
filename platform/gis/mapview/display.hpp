#pragma once
// What a DisplayFile/AddLayer file text names: a raster, a vector, or a field of a collection.
#include <filesystem>
#include <string>
#include <vector>

namespace gis {

namespace fs = std::filesystem;

struct LayerSource {
  enum class Kind { Raster, Vector, Collection };
  Kind kind = Kind::Raster;
  fs::path file;      // the .rst, .vct or (collections) .vlx
  std::string field;  // collections: the field text as given
};

// Resolves a file text. `kind` 0 prefers a raster, 1 a vector, -1 either (vector first). A bare
// name is looked for in the working folder, then in the resource folders; a relative path from
// the working folder; names are found without case. In order:
//   1. an existing .rst/.vct named with its extension;
//   2. the text with ".rst"/".vct" added by the kind;
//   3. a collection field: the longest text before a "." naming an existing .vlx ("ab.cd.vlx"
//      before "ab.vlx"), the rest being the field.
// Throws FormatError naming the text when none exists.
LayerSource resolveLayerSource(const std::string& text, int kind, const fs::path& workingFolder,
                               const std::vector<fs::path>& resourceFolders);

// The name a layer gets in the layer list and the window title: the text without its folder
// ("R.ClvRgn" for a collection field, whose field may hold "/").
std::string layerDisplayName(const std::string& text, const LayerSource& source);

}  // namespace gis
