#pragma once
// Whether the layers of the link form's commands agree as the modules that burn or combine them
// need (gisattr::LayerCheck), checked before anything is written. The stations have their own
// checks (station_cells.hpp); these are the other layers.
#include <string>

#include "cequeau/preprocess.hpp"

namespace cequeau {

// "Preprocesar": the layers of its deepening agree with the elevation (deepeningLayersProblem, the
// check every program that deepens makes). "" when they agree, else the Spanish refusal naming the
// files.
std::string preprocessLayersProblem(const PreprocessRequest& request);

// "Procesar": the rasters cut to the squares (the elevation, the working elevation, the land cover,
// a station layer given as a raster) and the basin's raster name the reference system of the
// basin's polygons, which is the squares': Window takes their cells by their coordinates. The
// elevation and the basin are in metres (gisattr::LayerCheck::inMetres): the squares' side and the
// basin's area are written in kilometres. `basin` is the basin's folder and name. "" when they
// agree, else the Spanish refusal naming the files.
std::string squaresLayersProblem(const FinalizeRequest& request, const std::string& basin);

// "Procesar": the rasters sampled over the basin's cells on the squares (the elevation, the working
// elevation, the land cover), each windowed onto the squares at the elevation's resolution, hold
// every cell of the basin there (the basin as basinOnSquares lays it on them), so that none is
// taken as 0 there. Checked before the grid is built; reads the basin's cells only when a raster
// does not hold its bounds. "" when they cover it, else the Spanish refusal naming the raster, the
// basin and how many of its cells lie outside.
std::string squaresCoverProblem(const FinalizeRequest& request, const GridRequest& grid);

}  // namespace cequeau
