#pragma once
// Deepening the hydrography into an elevation model, as the CEQUEAU link form's preprocessing and
// the stream-deepening form (channeldeepen, pointshift) both do it: rivers and lakes (line and
// polygon vectors, burnt slot by slot onto the model's frame) or a hydrography raster become a
// V-shaped trench, the full depth on the hydrography and nothing from half the width on, taken
// from the model. One rule for the width and the depth, and one pair of controls for them.
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QSpinBox;

namespace cequeau {

// The width factor: odd whole numbers of cells from 1 to 99, stepped by 2 with the arrows, never
// typed (so an even factor cannot get in). Hint "Entero impar entre 1 y 99".
QSpinBox* newWidthFactorSpin();

// The depth: an editable list of "10" ... "1000" reading "10", hint "Valor positivo (entero o
// real)". A typed depth is taken exactly as typed: nothing completes it from the list ("5" stays
// "5") and Enter neither adds it to the list nor replaces it by an item.
QComboBox* newDepthCombo();

// A number typed into an edit: "." or "," as decimal separator, blanks around allowed.
std::optional<double> typedDepthNumber(const std::string& text);

// The first problem of the deepening's values as a Spanish message, or "": a width left empty (no
// model chosen yet), a depth that is empty or not a number above 0, a width that is not a number
// of 0 or more, a factor that is not an odd whole number from 1 to 99.
std::string deepeningProblem(const std::string& widthCells, const std::string& width, const std::string& depth);

// "<factor>x<depth rounded, halves to even>" ("3x2" for factor 3 and depth "2.5"), the suffix of
// the deepened model's name; "" when the depth is not a number.
std::string deepeningSuffix(const std::string& widthCells, const std::string& depth);

struct DeepeningRequest {
  std::string workingFolder;  // W, ending in "/": the rivers and lakes are burnt into W + "~$~Hdr.rst"
  std::string model;          // elevation model: folder + name, without extension
  std::string output;         // deepened model: folder + name, without extension
  bool vector = true;         // the slots below, or `hydrographyRaster`
  std::string hydrographyRaster;          // folder + name, without extension
  std::vector<std::string> rivers, lakes;  // line and polygon vectors, folder + name; "" a slot not in use
  std::string widthCells;  // the factor, as shown
  std::string width;       // trench width in reference units, as shown
  std::string depth;       // depth in value units, as typed
};

// The temporary raster (folder and name, without extension) into which the vector hydrography is
// burnt before the deepening.
std::string burntHydrography(const std::string& workingFolder);

// The hydrography that does not agree with the model, as a Spanish message naming the files, or
// "": a river or lake layer in another reference system than the model (the burning's rule), a
// hydrography raster on another grid. Reads documentation only, so a form can call it before it
// asks or writes anything.
std::string deepeningLayersProblem(const DeepeningRequest& r);

// Writes `output` + ".rst": the model less the trench. Throws std::runtime_error with the Spanish
// message on a problem of the values (deepeningProblem), no hydrography chosen, hydrography that
// does not agree with the model (deepeningLayersProblem, before anything is written), or a
// hydrography without a cell of value 1 or more.
void deepenElevation(const DeepeningRequest& r);

}  // namespace cequeau
