/*
 * Checks a deepening request and runs it by copying it into a cequeau::DeepeningRequest and
 * passing it on to the cequeau deepening code. The checks come in a fixed order, and the first one
 * that fails gives the message.
 */
#include "terrain/prf_command.hpp"

#include <filesystem>
#include <stdexcept>

#include "cequeau/deepening.hpp"
#include "gisattr/gisattr.hpp"

namespace terrain {
namespace {

namespace fs = std::filesystem;

// The shared deepening's request.
cequeau::DeepeningRequest deepening(const DeepenRequest& r) {
  cequeau::DeepeningRequest d;
  d.workingFolder = r.workingFolder;
  d.model = r.model;
  d.output = r.output;
  d.vector = r.vector;
  d.hydrographyRaster = r.hydrographyRaster;
  // All nine slots are copied, the empty ones included, so river i and lake i keep their
  // positions.
  d.rivers.assign(r.rivers.begin(), r.rivers.end());
  d.lakes.assign(r.lakes.begin(), r.lakes.end());
  d.widthCells = r.widthCells;
  d.width = r.width;
  d.depth = r.depth;
  return d;
}

}  // namespace

std::string deepenProblem(const DeepenRequest& r) {
  if (const std::string problem = cequeau::deepeningProblem(r.widthCells, r.width, r.depth); !problem.empty())
    return problem;
  if (!r.vector && r.hydrographyRaster.empty()) return "Llenar campos en blanco.";
  // Paths are compared after lexical normalisation only, so "w/./dem" matches "w/dem"; nothing is
  // looked up on disk.
  if (fs::path(r.output + ".rst").lexically_normal() == fs::path(r.model + ".rst").lexically_normal())
    return "La altitud profundizada " + r.output + ".rst no puede reemplazar a la altitud original.";
  // The check of the layers against the model comes last, once every check of the fields has
  // passed.
  return cequeau::deepeningLayersProblem(deepening(r));
}

std::string sizeSuffix(int factor, const std::string& depth) {
  return cequeau::deepeningSuffix(std::to_string(factor), depth);
}

void deepenElevation(const DeepenRequest& r) {
  // The request is checked again here, so a caller that skipped deepenProblem gets the same
  // refusal.
  if (const std::string problem = deepenProblem(r); !problem.empty()) throw std::runtime_error(problem);
  cequeau::deepenElevation(deepening(r));
  // Reached only when the deepening returns normally; a throw leaves the "~$~" files in W.
  gisattr::DeleteTmp(r.workingFolder, "~$~");
}

}  // namespace terrain
