#pragma once
// What the terrain tools need beyond the elevation model: hourly radar files with the points of
// their radar cells (radarrain) and a small three-band image on the model's grid (topocorr), and
// the README's worked examples of the six terrain tools.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/gis/raster.hpp"

namespace demo {

// The radar cells, 11 x 9 points 0.04 degrees apart over the demo frame, as "hrapgeonmr.vct"
// (latitude and longitude, cell k numbered row by row from the south-west), and in "St4/" one file
// per hour of a storm on 15 July 2002, "St4mx<YYYYMMDD>.<HH>", the hours 01 of the 15th to 00 of
// the 16th: 4-byte reals in mm, least significant byte first, one per radar cell. Hour 09 is
// missing and hour 14 holds only negative values (-99, no data). The local hours (radar hour
// minus one) 0 to 5 and 17 to 23 are dry; 6 and 7 hold 0.5 and 1.5 mm over every cell, 14 to
// 16 a drizzle of 1.2, 0.8 and 0.4 mm over every cell, 9 to 12 a storm cell crossing the basin
// from the south-west.
void writeRadarInputs(const std::filesystem::path& dir);

// Three bands "banda1" to "banda3" (green, red and near infrared, digital numbers 0 to 255) and
// their group "bandas.rgf": the reflectance of each land-cover class of cobertura.rst shaded by the
// relief of the DEM (the cosine of the sun's incidence, 0 in shadow) for the sun at azimuth 135 and
// elevation 40 degrees.
void writeImageBands(const std::filesystem::path& dir, const gis::Frame& frame, const std::vector<float>& dem,
                     const std::vector<float>& cover);

// The README lines of the terrain tools' data and worked examples.
std::vector<std::string> terrainReadmeLines();

// All of the above into the demo folder `dir` (cobertura.rst, hidrometricas.vct and README.txt
// written already): the radar inputs, the image bands, the first hydrometric station on its own
// ("estacion1.vct", for mainstream) and the README's section of the terrain tools.
void writeTerrainInputs(const std::filesystem::path& dir, const gis::Frame& frame, const std::vector<float>& dem);

}  // namespace demo
