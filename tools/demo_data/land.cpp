#include "tools/demo_data/land.hpp"

#include <cmath>
#include <string>

#include "platform/gis/engine.hpp"

namespace demo {

// Land cover follows altitude, as in a mountain basin of central Mexico: fields in the valley
// bottom with a town near the outlet, pasture and scrub on the slopes, forest on the heights.
// A gentle wave of a few kilometres breaks the bands so that every class meets the others.
void writeLandLayers(const std::filesystem::path& dir, const gis::Frame& f, const std::vector<float>& dem) {
  std::vector<float> cover(f.cellCount()), soil(f.cellCount());
  const double townX = f.minX + 0.5 * (f.maxX - f.minX), townY = f.minY + 0.06 * (f.maxY - f.minY);
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.cols; ++c) {
      const std::size_t i = std::size_t(r) * f.cols + c;
      const double z = dem[i];
      const double wave = 120 * std::sin(c / 17.0) * std::cos(r / 13.0);
      const double zc = z + wave;
      int k = zc < 800 ? 2 : zc < 1100 ? 3 : zc < 1500 ? 4 : 5;
      if (std::hypot(f.centreX(c) - townX, f.centreY(r) - townY) < 1200) k = 1;
      cover[i] = float(k);
      // Clays where the valleys gather fine sediment, loams on the slopes, thin sandy soils above.
      const double zs = z - 0.8 * wave;
      soil[i] = float(zs < 850 ? 1 : zs < 1500 ? 2 : 3);
    }
  gis::WriteOptions coverOptions{"Cobertura del suelo (demostración)", "classes", false,
                                 {{1, "Zona urbana y suelo desnudo"}, {2, "Agricultura"}, {3, "Pastizal"},
                                  {4, "Matorral"}, {5, "Bosque"}}};
  gis::writeRaster(dir / "cobertura.rst", f, gis::DataType::Integer, cover, coverOptions);
  gis::WriteOptions soilOptions{"Tipo de suelo (demostración)", "classes", false,
                                {{1, "Arcilloso"}, {2, "Franco"}, {3, "Arenoso"}}};
  gis::writeRaster(dir / "tiposuelo.rst", f, gis::DataType::Integer, soil, soilOptions);
  // The same soil classes as polygons (each polygon's identifier is its class).
  gis::Engine::instance().runModule("PolyVec", {(dir / "tiposuelo.rst").string(), "1",
                                                (dir / "tiposuelo.vct").string(), "Y", "0"});
}

}  // namespace demo
