#pragma once
// A file chosen in a form and kept for later commands: its full path split into folder (with its
// final separator), bare name and extension.
#include <string>

namespace cequeau {

struct KeptPath {
  std::string path, folder, name, ext;

  // The GIS chooser of `kind` with `mask`; the answer is completed and split by the library's
  // PthFNmExt, `ext` (when not empty) replacing the file's own extension. False when cancelled.
  bool pick(int kind, const std::string& mask, const std::string& ext = {});
  // Splits a path as typed or chosen in a dialog: folder up to the last "\" or "/", extension from
  // the last "." of the rest.
  void assign(const std::string& fullPath);
};

// The folder a form's edit names, as a run takes it: without a final separator, and a bare or
// relative name taken in the working folder as the GIS takes bare names (never in the process's
// current directory). A blank text stays as it is, for the caller to ask for a folder.
std::string typedFolder(const std::string& text);

}  // namespace cequeau
