#pragma once
// Spatial smoothing of a total rate: global or local empirical Bayes (Marshall 1991) and the
// population-weighted moving average over a neighbourhood. The neighbourhood of each polygon of
// the divisor's vector is kept in the scratch database as a long table [<L>], [Ctr], [w]: the
// weight w of polygon <L> in the neighbourhood of polygon Ctr, zero weights left out.
#include <string>

#include "platform/gis/raster.hpp"

namespace health {

enum class SmoothingMethod { EmpiricalBayes, MovingAverage };
enum class NeighbourhoodKind { Order, Distance };

struct SmoothingRequest {
  SmoothingMethod method = SmoothingMethod::EmpiricalBayes;
  bool global = false;  // "Global" (always empirical Bayes) or "Local"
  NeighbourhoodKind kind = NeighbourhoodKind::Order;
  int k = 1;                    // order or distance in cells
  std::string divisorVector;    // the divisor's vector: folder and bare name
  gis::Frame frame;             // the frame the polygons are rasterised on (reference system and
                                // units those of the divisor's vector)
  std::string populationRaster; // "Población por celda :" (folder and name), "" when none
};

// "" when the layers of a local smoothing are as its neighbourhoods use them (gisattr::LayerCheck),
// in this order: the user's population per cell, if any, names the reference system of the
// divisor's polygons (the burning's rule); the polygons are in metres (groundUnits, then inMetres),
// since the neighbourhoods are measured in cells of a frame of whole units with a margin of one
// metre; the population per cell covers the polygons (covers: their cells on its grid, grown to the
// vector's bounds, each holding a population cell under its centre), since a polygon off it would
// take its neighbourhood from its few cells inside, or from none. Else the Spanish refusal naming
// the files and what to do. Global smoothing measures nothing on the ground and passes. Reads the
// documentation, and the polygons only when the population's bounds do not hold them.
std::string smoothingLayersProblem(const SmoothingRequest& request);

// "~$~NghOrd<k>" or "~$~NghDst<k>".
std::string neighbourhoodName(const SmoothingRequest& request);

// The neighbourhood table `name` in the scratch database, built unless a table of that name made
// from the same inputs is there: the kind and size, the frame, the bytes of the divisor's vector
// and of the population per cell, and the divisor's totals, recorded beside it in [~$~NghInputs]
// with its count of polygons without cells (a table without that record is built again). The polygons are rasterised on the request's frame ("~$~Plg.rst"); the buffer of a
// polygon reaches the cells whose centres lie within b of one of its cells' centres (b = cell
// size + 1 for "Orden", k x cell size + 1 for "Distancia"). Weights: "Orden", the divisor total
// of each polygon the buffer reaches; "Distancia", the population of the cells of each polygon
// inside the buffer (the user's per-cell population, or each polygon's divisor total spread evenly
// over its cells). Returns the number of polygons that cover no cell centre (the recorded count
// when the table is reused).
int SmtNgh(const std::string& workingFolder, const std::string& scratch, const std::string& name,
           const std::string& divisorHeader, const std::string& key, const SmoothingRequest& request);

// Drops every cached neighbourhood table (the divisor vector, the frame or the population raster
// changed).
void dropNeighbourhoodTables(const std::string& scratch);

// The smoothed rate of every entity of `resultTable` into [~$~Smt].[E] (a rate, not yet multiplied
// by the factor). Returns the number of polygons without cells (local smoothing).
int Smt(const std::string& workingFolder, const std::string& scratch, const std::string& resultTable,
        const std::string& divisorHeader, const std::string& key, const SmoothingRequest& request);

// The one-identifier values file "~$~Slc.avl" ("<id> 1", no line end) and its documentation
// "~$~Slc.adc" of the working folder, which select one polygon of a vector through VctAssign.
void writeSelectionValues(const std::string& workingFolder, long long id);

}  // namespace health
