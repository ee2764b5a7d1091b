// LayerCheck::pointsWithin against the engine: a point is refused exactly when the basin mask that
// the engine makes of the limit (PolyRas of the polygons onto a raster of zeros, or the raster
// itself, then Reclass of [0, 1) to 0) is 0 in the point's cell, and the refusal names the points'
// file and the limit's.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gisattr/agreement.hpp"
#include "gisattr/tests/fixture.hpp"
#include "platform/base/numtext.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/modules/vector/vector_ops.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/vector.hpp"

namespace {

using gisattr::Layer;
using gisattr::LayerCheck;
using gisattr_test::GisFolders;

gis::Frame frame(int cols, int rows, double cell) {
  gis::Frame f;
  f.cols = cols;
  f.rows = rows;
  f.minX = 400000;
  f.maxX = 400000 + cols * cell;
  f.minY = 2000000;
  f.maxY = 2000000 + rows * cell;
  f.refSystem = "utm-14n";
  return f;
}

gis::Feature polygon(double id, std::vector<std::vector<gis::Point2>> rings) { return {id, std::move(rings)}; }

class PointsWithin : public GisFolders {
 protected:
  std::string pointLayer(const std::string& name, const std::vector<gis::Feature>& features,
                         const std::string& system = "utm-14n") {
    const std::string file = W() + name + ".vct";
    gis::VectorDoc doc;
    doc.refSystem = system;
    gis::writeVector(file, gis::ObjectType::Point, features, doc);
    return file;
  }
  std::string polygonLayer(const std::string& name, const std::vector<gis::Feature>& features,
                           const std::string& system = "utm-14n") {
    const std::string file = W() + name + ".vct";
    gis::VectorDoc doc;
    doc.refSystem = system;
    doc.objectType = gis::ObjectType::Polygon;
    gis::writeVector(file, gis::ObjectType::Polygon, features, doc);
    return file;
  }
  std::string raster(const std::string& name, const gis::Frame& f, const std::vector<float>& cells,
                     gis::DataType type = gis::DataType::Real) {
    const std::string file = W() + name + ".rst";
    gis::writeRaster(file, f, type, cells);
    return file;
  }

  // The engine's mask of the limit on the grid of `dem`, as the main stream makes it.
  gis::Raster engineMask(const std::string& limit, const std::string& dem) {
    gis::Engine& e = gis::engine();
    std::string burnt = limit;
    if (limit.ends_with(".vct")) {
      burnt = W() + "~$~burnt.rst";
      e.runModule("Initial", {burnt, "1", "1", "0", "1", dem, "m"});
      e.runModule("PolyRas", {limit, burnt, "1"});
    }
    e.RunModule("Reclass", "i*" + burnt + "*" + W() + "~$~mask.rst*2*0*0*1*1*1*999999*-9999*1");
    return gis::readRaster(W() + "~$~mask.rst");
  }

  static std::string check(const std::string& points, const std::string& limit, const std::string& dem) {
    return LayerCheck()
        .pointsWithin({"la estación", points}, {"el límite", limit}, {"el modelo", dem}, "la corriente no tendría inicio")
        .problem();
  }
};

// The polygons of a limit: a diamond with a square hole (edges across cells at every slope, a
// vertex on a row of centres), an island of identifier 0 and one of 0.5 inside it (both make the
// mask 0), one of -2 (kept, so not 0) and one that runs off the grid; the later polygons burn over
// the earlier ones.
std::vector<gis::Feature> limitPolygons(const gis::Frame& f) {
  const double w = f.maxX - f.minX, h = f.maxY - f.minY, x0 = f.minX, y0 = f.minY;
  const auto P = [&](double u, double v) { return gis::Point2{x0 + u * w, y0 + v * h}; };
  const double centreRow = f.centreY(f.rows / 2);
  return {
      polygon(5, {{P(0.5, 0.05), P(0.93, 0.5), P(0.5, 0.97), {x0 + 0.07 * w, centreRow}, P(0.5, 0.05)},
                  {P(0.4, 0.4), P(0.4, 0.6), P(0.6, 0.6), P(0.6, 0.4), P(0.4, 0.4)}}),
      polygon(0, {{P(0.25, 0.28), P(0.39, 0.28), P(0.39, 0.42), P(0.25, 0.42), P(0.25, 0.28)}}),
      polygon(0.5, {{P(0.62, 0.62), P(0.75, 0.62), P(0.7, 0.75), P(0.62, 0.62)}}),
      polygon(-2, {{P(0.45, 0.45), P(0.55, 0.45), P(0.55, 0.55), P(0.45, 0.55), P(0.45, 0.45)}}),
      polygon(3, {{P(0.8, -0.2), P(1.3, -0.2), P(1.3, 0.3), P(0.8, 0.3), P(0.8, -0.2)}}),
  };
}

// One station at a time, at cell centres and on cell edges, on a small grid and on a tall one
// whose stations lie hundreds of rows apart: refused exactly where the engine's mask is 0.
TEST_F(PointsWithin, EachStationAsTheEnginesMaskHoldsIt) {
  for (const gis::Frame& f : {frame(12, 10, 30), frame(5, 700, 20)}) {
    SCOPED_TRACE(f.describe());
    const std::string dem = raster("dem", f, std::vector<float>(f.cellCount(), 100));
    const std::string limit = polygonLayer("limite", limitPolygons(f));
    const gis::Raster mask = engineMask(limit, dem);
    int in = 0, out = 0;
    const int step = f.rows > 100 ? 37 : 1;
    for (int r = 0; r < f.rows; r += step)
      for (int c = 0; c < f.cols; ++c)
        for (const gis::Point2 p : {gis::Point2{f.centreX(c), f.centreY(r)},
                                    gis::Point2{f.minX + c * f.cellWidth(), f.centreY(r)}}) {
          const auto cell = gis::vecops::cellOf(f, p.x, p.y);
          ASSERT_TRUE(cell);
          const bool inside = mask.at(cell->first, cell->second) != 0;
          const std::string station = pointLayer("estacion", {{7, {{p}}}});
          const std::string problem = check(station, limit, dem);
          EXPECT_EQ(problem.empty(), inside) << c << " " << r << " " << p.x << " " << p.y << ": " << problem;
          ++(inside ? in : out);
        }
    EXPECT_GT(in, 10);
    EXPECT_GT(out, 10);
  }
}

// A raster limit, real and integer, with values around the mask's bounds; and a station raster
// whose cells that are not 0 are its points.
TEST_F(PointsWithin, RasterLimitAndRasterStationAsTheEnginesMask) {
  const gis::Frame f = frame(8, 6, 30);
  const std::string dem = raster("dem", f, std::vector<float>(f.cellCount(), 100));
  const float values[] = {0, 0.5f, 0.999f, 1, 1.5f, 2, 3, -1, -0.5f, 999999, 1e7f, NAN};
  std::vector<float> cells(f.cellCount());
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = values[i % std::size(values)];
  for (const auto type : {gis::DataType::Real, gis::DataType::Integer}) {
    std::vector<float> typed = cells;
    if (type == gis::DataType::Integer)
      for (float& v : typed) v = std::isfinite(v) && std::fabs(v) < 30000 ? std::trunc(v) : 0;
    const std::string limit = raster("zona", f, typed, type);
    const gis::Raster mask = engineMask(limit, dem);
    for (int r = 0; r < f.rows; ++r)
      for (int c = 0; c < f.cols; ++c) {
        const bool inside = mask.at(c, r) != 0;
        std::vector<float> s(f.cellCount(), 0);
        s[std::size_t(r) * f.cols + c] = 4;
        const std::string station = raster("estacion", f, s, gis::DataType::Integer);
        const std::string problem = check(station, limit, dem);
        EXPECT_EQ(problem.empty(), inside) << c << " " << r << ": " << problem;
        if (!inside)
          EXPECT_EQ(problem, "El punto 4 de la estación " + station + " (" + base::formatGeneral(f.centreX(c)) + ", " +
                                 base::formatGeneral(f.centreY(r)) + ") queda fuera del límite " + limit +
                                 " (su celda vale " + base::formatGeneral(gis::keptCellValue(typed[std::size_t(r) * f.cols + c])) +
                                 " en el límite): la corriente no tendría inicio. Elija puntos dentro del límite, o "
                                 "un límite que los contenga.");
      }
  }
}

TEST_F(PointsWithin, MessagesNameThePointsAndTheLimit) {
  const gis::Frame f = frame(12, 10, 30);
  const std::string dem = raster("dem", f, std::vector<float>(f.cellCount(), 100));
  const std::string limit = polygonLayer("limite", limitPolygons(f));
  const double x = f.centreX(1), y = f.centreY(1);  // outside the diamond
  const std::string one = pointLayer("uno", {{1, {{{f.centreX(6), f.centreY(1)}}}}, {2, {{{x, y}}}}});
  EXPECT_EQ(check(one, limit, dem),
            "El punto 2 de la estación " + one + " (" + base::formatGeneral(x) + ", " + base::formatGeneral(y) +
                ") queda fuera del límite " + limit +
                " (ningún polígono cubre el centro de su celda): la corriente no tendría inicio. Elija puntos dentro "
                "del límite, o un límite que los contenga.");
  // The island of identifier 0 inside the diamond.
  const gis::Point2 island{f.centreX(3), f.centreY(6)};
  const std::string zero = pointLayer("cero", {{3, {{island}}}});
  EXPECT_NE(check(zero, limit, dem).find("(el polígono que cubre el centro de su celda tiene el identificador 0)"),
            std::string::npos)
      << check(zero, limit, dem);
  const std::string many = pointLayer("varios", {{1, {{{x, y}}}}, {2, {{island}}}, {3, {{{f.centreX(6), f.centreY(1)}}}}});
  EXPECT_EQ(LayerCheck().pointsWithin({"las estaciones", many, std::nullopt, true}, {"el límite de cuenca", limit},
                                      {"el modelo", dem}, "no se trazarían", "Elija otras.").problem(),
            "Los puntos 1 y 2 de las estaciones " + many + " quedan fuera del límite de cuenca " + limit +
                ": no se trazarían. Elija otras.");
}

// What the other checks refuse, or the run reports, is left alone; a limit of lines is refused.
TEST_F(PointsWithin, LeavesOtherRefusalsAlone) {
  const gis::Frame f = frame(12, 10, 30);
  const std::string dem = raster("dem", f, std::vector<float>(f.cellCount(), 100));
  const std::string limit = polygonLayer("limite", limitPolygons(f));
  const std::string off = pointLayer("lejos", {{1, {{{f.maxX + 1000, f.centreY(1)}}}}});
  EXPECT_EQ(check(off, limit, dem), "");
  const std::string corner = pointLayer("esquina", {{1, {{{f.centreX(0), f.centreY(0)}}}}});
  EXPECT_NE(check(corner, limit, dem), "");
  EXPECT_EQ(check(corner, polygonLayer("grados", limitPolygons(f), "latlong"), dem), "");
  EXPECT_EQ(check(pointLayer("esquina_ll", {{1, {{{f.centreX(0), f.centreY(0)}}}}}, "latlong"), limit, dem), "");
  EXPECT_EQ(check(corner, raster("otra", frame(6, 5, 60), std::vector<float>(30, 0)), dem), "");
  EXPECT_EQ(check(corner, W() + "no_existe.vct", dem), "");
  EXPECT_EQ(check(W() + "no_existe.vct", limit, dem), "");
  // A limit with every cell inside by its documentation.
  EXPECT_EQ(check(corner, raster("toda", f, std::vector<float>(f.cellCount(), 2)), dem), "");

  const std::string lines = W() + "lineas.vct";
  gis::VectorDoc doc;
  doc.refSystem = "utm-14n";
  doc.objectType = gis::ObjectType::Line;
  gis::writeVector(lines, gis::ObjectType::Line, {{1, {{{f.minX, f.minY}, {f.maxX, f.maxY}}}}}, doc);
  EXPECT_EQ(check(corner, lines, dem),
            "El límite " + lines +
                " es una capa de líneas, y el límite se marca en la rejilla por sus polígonos: no marcaría ninguna "
                "celda. Elija una capa de polígonos.");
}

}  // namespace
