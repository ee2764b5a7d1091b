// The layer check against the engine: for each pairing, the check refuses exactly what the module
// that would burn or combine the layers refuses, and names the user's files in Spanish.
#include "gisattr/agreement.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "gisattr/tests/fixture.hpp"
#include "platform/base/files.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/vector.hpp"

namespace {

using gisattr::Layer;
using gisattr::LayerCheck;
using gisattr_test::GisFolders;

gis::Frame frame(int cols, int rows, double minX, double minY, double cell, const std::string& system) {
  gis::Frame f;
  f.cols = cols;
  f.rows = rows;
  f.minX = minX;
  f.maxX = minX + cols * cell;
  f.minY = minY;
  f.maxY = minY + rows * cell;
  f.refSystem = system;
  return f;
}

class Agreement : public GisFolders {
 protected:
  std::string raster(const std::string& name, const gis::Frame& f) {
    const std::string file = W() + name + ".rst";
    gis::writeRaster(file, f, gis::DataType::Real, std::vector<float>(f.cellCount(), 1.0f));
    return file;
  }
  std::string points(const std::string& name, const std::vector<gis::Feature>& features, const std::string& system) {
    const std::string file = W() + name + ".vct";
    gis::VectorDoc doc;
    doc.refSystem = system;
    gis::writeVector(file, gis::ObjectType::Point, features, doc);
    return file;
  }
  static gis::Feature at(double id, double x, double y) { return {id, {{{x, y}}}}; }

  // Whether the engine's module refuses the line.
  static bool moduleRefuses(const std::string& module, const std::vector<std::string>& params) {
    try {
      gis::engine().runModule(module, params);
      return false;
    } catch (const std::exception&) {
      return true;
    }
  }
};

// A vector burnt onto a raster: refused when the reference systems differ by the burning's rule,
// as PointRas refuses it; the same system written otherwise, or one side unnamed, is taken.
TEST_F(Agreement, ReferenceSystemsAsTheBurningJudgesThem) {
  struct Row {
    const char* vectorSystem;
    const char* rasterSystem;
    bool refused;
  };
  const Row rows[] = {
      {"latlong", "utm-14n", true},
      {"utm-13n", "utm-14n", true},
      {"UTM-14N", "utm-14n", false},
      {"utm-14n.ref", "utm-14n", false},
      {"utm-14n", "utm-14n", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.vectorSystem) + " on " + row.rasterSystem);
    const std::string dem = raster("dem", frame(10, 8, 400000, 2000000, 30, row.rasterSystem));
    const std::string stations = points("est", {at(1, 400045, 2000045)}, row.vectorSystem);
    const std::string problem =
        gisattr::systemMismatch({"la capa de estaciones", stations}, {"el modelo numérico de altitud", dem});
    EXPECT_EQ(!problem.empty(), row.refused) << problem;
    EXPECT_EQ(moduleRefuses("PointRas", {stations, dem, "1"}), row.refused);
    if (row.refused) {
      EXPECT_NE(problem.find("La capa de estaciones " + stations + " está en el sistema de referencia \""),
                std::string::npos)
          << problem;
      EXPECT_NE(problem.find("el modelo numérico de altitud " + dem + " en \"utm-14n\""), std::string::npos)
          << problem;
      EXPECT_NE(problem.find("proyecte est.vct al sistema \"utm-14n\""), std::string::npos) << problem;
    }
  }
}

// Rasters combined cell by cell: refused when Overlay would refuse them, including a raster of the
// same size shifted by part of a cell, which a check of columns and rows alone lets through.
TEST_F(Agreement, GridsAsOverlayJudgesThem) {
  struct Row {
    const char* name;
    gis::Frame other;
    bool refused;
  };
  const gis::Frame base = frame(30, 25, 400000, 2000000, 30, "utm-14n");
  const Row rows[] = {
      {"same", base, false},
      {"cut", frame(28, 23, 400030, 2000030, 30, "utm-14n"), true},
      {"shifted", frame(30, 25, 400010, 2000000, 30, "utm-14n"), true},
      {"coarser", frame(15, 12, 400000, 2000000, 60, "utm-14n"), true},
      {"within a millionth of a cell", frame(30, 25, 400000.00001, 2000000, 30, "utm-14n"), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string a = raster("dem", base);
    const std::string b = raster("cuenca", row.other);
    const std::string problem = gisattr::gridMismatch({{"el modelo numérico de altitud", a}, {"la cuenca", b}});
    EXPECT_EQ(!problem.empty(), row.refused) << problem;
    EXPECT_EQ(moduleRefuses("Overlay", {"3", a, b, W() + "producto.rst"}), row.refused);
    if (row.refused) {
      EXPECT_EQ(problem.rfind("Las rejillas del modelo numérico de altitud " + a + " (30x25", 0), 0u) << problem;
    }
  }
  // A grid still to be made is given by its frame; a missing file is left to the run.
  EXPECT_NE(gisattr::gridMismatch({{"la zona de estudio", "", frame(29, 25, 400000, 2000000, 30, "utm-14n")},
                                   {"el modelo numérico de altitud", raster("dem", base)}}),
            "");
  EXPECT_EQ(gisattr::gridMismatch({{"el modelo", W() + "no.rst"}, {"la cuenca", raster("dem", base)}}), "");
}

// Points a command must find on a raster: each, or at least one; a point on the east or south
// edge lies on the grid, as the burning puts it in the last column or row.
TEST_F(Agreement, PointsOnTheGrid) {
  const std::string dem = raster("dem", frame(10, 8, 400000, 2000000, 30, "utm-14n"));
  const Layer grid{"el modelo numérico de altitud", dem};
  auto check = [&](const std::vector<gis::Feature>& f, LayerCheck::Points which) {
    const std::string p = points("pts", f, "utm-14n");
    return LayerCheck().pointsOn({"la capa de estaciones", p}, grid, which, "el cauce no tendría inicio").problem();
  };
  EXPECT_EQ(check({at(1, 400015, 2000015), at(2, 400300, 2000000)}, LayerCheck::Points::Each), "");
  const std::string one = check({at(1, 400015, 2000015), at(7, 430000, 2000015)}, LayerCheck::Points::Each);
  EXPECT_EQ(one, "El punto 7 de la capa de estaciones " + W() + "pts.vct (430000, 2000015) queda fuera del " +
                     "modelo numérico de altitud " + dem +
                     " (X de 400000 a 400300, Y de 2000000 a 2000240): el cauce no tendría inicio. Elija puntos "
                     "dentro de esos límites.");
  EXPECT_EQ(check({at(1, 400015, 2000015), at(7, 430000, 2000015)}, LayerCheck::Points::Some), "");
  std::vector<gis::Feature> far;
  for (int i = 1; i <= 12; ++i) far.push_back(at(i, 300000, 2000015));
  const std::string all = check(far, LayerCheck::Points::Some);
  EXPECT_EQ(all.rfind("Todos los puntos de la capa de estaciones", 0), 0u) << all;
  const std::string many = check(far, LayerCheck::Points::Each);
  EXPECT_NE(many.find("Los puntos 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 y 2 más de "), std::string::npos) << many;

  // The engine agrees: cost from a raster the station marks no cell of has no source.
  for (const bool on : {false, true}) {
    const std::string src = W() + "src.rst";
    gis::engine().runModule("Initial", {src, "1", "1", "0", "1", dem});
    gis::engine().runModule("PointRas", {points("pts", {at(7, on ? 400015 : 430000, 2000015)}, "utm-14n"), src, "1"});
    EXPECT_EQ(moduleRefuses("cost", {"2", src, dem, "#", W() + "coste.rst", "1"}), !on);
  }
}

// A layer carried into another reference system: refused exactly when the Project module refuses
// the projection (a system it does not find, "plane" on one side only), named in Spanish.
TEST_F(Agreement, ProjectionsAsTheProjectModuleJudgesThem) {
  const struct {
    const char* layerSystem;
    const char* target;
    const char* says;  // "" when taken
  } rows[] = {
      {"utm-14n", "latlong", ""},
      {"latlong", "utm-14n", ""},
      {"utm-14n", "utm-14n.ref", ""},
      {"plane", "plane", ""},
      {"plane", "latlong", "el sistema \"plane\" no sitúa"},
      {"latlong", "plane", "el sistema \"plane\" no sitúa"},
      {"conica_local", "latlong", "no se encontró o no se pudo leer el sistema \"conica_local\""},
      {"utm-14n", "sin_archivo", "no se encontró o no se pudo leer el sistema \"sin_archivo\""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.layerSystem) + " to " + row.target);
    const bool degrees = std::string(row.layerSystem) == "latlong";
    const std::string file = points("capa", {degrees ? at(1, -99, 19) : at(1, 400045, 2000045)}, row.layerSystem);
    const std::string problem =
        LayerCheck().projectable({"la capa", file}, row.target, "no se puede calcular la latitud").problem();
    const bool refused = moduleRefuses("Project", {"2", file, row.layerSystem, W() + "proyectada.vct", row.target});
    EXPECT_EQ(!problem.empty(), refused) << problem;
    if (row.says[0] == 0) continue;
    EXPECT_EQ(problem.rfind("La capa " + file + " está en el sistema de referencia \"" + row.layerSystem +
                                "\", que no se puede proyectar a \"" + row.target + "\"",
                            0),
              0u)
        << problem;
    EXPECT_NE(problem.find(row.says), std::string::npos) << problem;
    EXPECT_NE(problem.find("): no se puede calcular la latitud. "), std::string::npos) << problem;
  }
}

// Lines and polygons a command must burn onto a raster: refused when they would mark no cell, as
// the burning marks them (a line off the grid, a polygon holding no cell centre, even within the
// grid's bounds); a layer of points is judged as pointsOn judges it.
TEST_F(Agreement, FeaturesOnTheGrid) {
  const gis::Frame f = frame(10, 8, 400000, 2000000, 30, "utm-14n");
  const std::string dem = raster("dem", f);
  const Layer grid{"el modelo numérico de altitud", dem};
  auto square = [](double id, double x0, double y0, double side) {
    return gis::Feature{id, {{{x0, y0}, {x0, y0 + side}, {x0 + side, y0 + side}, {x0 + side, y0}, {x0, y0}}}};
  };
  auto layer = [&](gis::ObjectType type, const std::vector<gis::Feature>& features) {
    const std::string file = W() + "capa.vct";
    gis::VectorDoc doc;
    doc.objectType = type;
    doc.refSystem = "utm-14n";
    gis::writeVector(file, type, features, doc);
    return file;
  };
  const std::string bounds = " no marca ninguna celda del modelo numérico de altitud " + dem +
                             " (X de 400000 a 400300, Y de 2000000 a 2000240): no habría salida. ";
  struct Row {
    const char* what;
    gis::ObjectType type;
    std::vector<gis::Feature> features;
    LayerCheck::Points which;
    std::string refusal;
  };
  const gis::Feature crossing{1, {{{399000, 2000100}, {401000, 2000100}}}};
  const gis::Feature beside{2, {{{399000, 2000300}, {401000, 2000300}}}};
  const Row rows[] = {
      {"a line across, one beside", gis::ObjectType::Line, {crossing, beside}, LayerCheck::Points::Each,
       "El elemento 2 de la capa " + W() + "capa.vct" + bounds +
           "Elija elementos que lleguen a celdas dentro de esos límites."},
      {"a line across, one beside, some wanted", gis::ObjectType::Line, {crossing, beside}, LayerCheck::Points::Some,
       ""},
      {"a polygon within one cell, off its centre", gis::ObjectType::Polygon,
       {square(3, 400002, 2000002, 10), square(4, 400100, 2000100, 60)}, LayerCheck::Points::Each,
       "El elemento 3 de la capa " + W() + "capa.vct" + bounds +
           "Elija elementos que lleguen a celdas dentro de esos límites."},
      {"polygons all off the grid", gis::ObjectType::Polygon,
       {square(5, 300000, 2000000, 90), square(6, 500000, 2000000, 90)}, LayerCheck::Points::Some,
       "Ningún elemento de la capa " + W() + "capa.vct marca una celda del modelo numérico de altitud " + dem +
           " (X de 400000 a 400300, Y de 2000000 a 2000240): no habría salida. Elija elementos que lleguen a celdas "
           "dentro de esos límites."},
      {"points, as pointsOn", gis::ObjectType::Point, {{7, {{{430000, 2000015}}}}}, LayerCheck::Points::Each,
       "El punto 7 de la capa " + W() + "capa.vct (430000, 2000015) queda fuera del modelo numérico de altitud " +
           dem + " (X de 400000 a 400300, Y de 2000000 a 2000240): no habría salida. Elija puntos dentro de esos "
           "límites."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string file = layer(row.type, row.features);
    EXPECT_EQ(LayerCheck().featuresOn({"la capa", file}, grid, row.which, "no habría salida").problem(), row.refusal);
  }
  // The engine agrees: each refused line or polygon, burnt alone, leaves an empty raster all 0.
  const std::tuple<gis::ObjectType, gis::Feature, bool> burnt[] = {
      {gis::ObjectType::Line, crossing, false},
      {gis::ObjectType::Line, beside, true},
      {gis::ObjectType::Polygon, square(3, 400002, 2000002, 10), true},
      {gis::ObjectType::Polygon, square(4, 400100, 2000100, 60), false},
  };
  for (const auto& [type, feature, refused] : burnt) {
    const std::string file = layer(type, {feature});
    const std::string out = W() + "marcas.rst";
    gis::engine().runModule("Initial", {out, "1", "1", "0", "1", dem});
    gis::engine().runModule(type == gis::ObjectType::Line ? "LineRas" : "PolyRas",
                            type == gis::ObjectType::Line ? std::vector<std::string>{file, out}
                                                          : std::vector<std::string>{file, out, "1"});
    const std::vector<float> cells = gis::readRaster(out).cells;
    EXPECT_EQ(std::all_of(cells.begin(), cells.end(), [](float v) { return v == 0; }), refused) << feature.id;
    EXPECT_EQ(LayerCheck().featuresOn({"la capa", file}, grid, LayerCheck::Points::Each, "x").problem().empty(),
              !refused)
        << feature.id;
  }
}

// A layer that must give areas or lengths: refused when the Area module cannot give square
// kilometres from its units, and in latitude/longitude whatever its units say.
TEST_F(Agreement, GroundUnitsAsTheAreaModuleJudgesThem) {
  struct Row {
    const char* system;
    const char* units;
    bool refused;
    bool moduleRefuses;
  };
  const Row rows[] = {
      {"utm-14n", "m", false, false},
      {"utm-14n", "km", false, false},
      {"plane", "ft", false, false},
      {"latlong", "deg", true, true},
      {"plane", "radians", true, true},
      // Degrees whatever the documentation says: the module would take the cells as metres.
      {"latlong", "m", true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.system) + " in " + row.units);
    gis::Frame f = frame(10, 8, -99.2, 19.1, 0.001, row.system);
    f.refUnits = row.units;
    const std::string dem = raster("dem", f);
    const std::string problem = LayerCheck().groundUnits({"el modelo numérico de altitud", dem}, "el área no se "
                                                         "puede calcular").problem();
    EXPECT_EQ(!problem.empty(), row.refused) << problem;
    EXPECT_EQ(moduleRefuses("Area", {dem, "2", "6", W() + "area.avl"}), row.moduleRefuses);
    if (row.refused) {
      EXPECT_EQ(problem, "El modelo numérico de altitud " + dem + " está en el sistema de referencia \"" + row.system +
                             "\", en unidades \"" + row.units +
                             "\", que no dan distancias ni áreas sobre el terreno: el área no se puede calcular. "
                             "Proyecte dem.rst a un sistema de referencia en metros" +
                             (std::string(row.system) == "latlong" ? " (\"utm-14n\", por ejemplo)" : "") +
                             " con el módulo Project, o elija una capa en un sistema así.");
    }
  }
}

// A layer whose coordinates a command takes as metres (a profile's distances divided by 1000 to
// give kilometres, a frame of whole metres): refused in any other length and with a unit distance
// other than 1, besides what groundUnits refuses. The engine's Profile gives its distances in the
// layer's own units: 3 units along a line of a layer in kilometres is 3, which taken as metres
// would be 0.003 km.
TEST_F(Agreement, MetresAsTheCommandsThatTakeCoordinatesAsMetresNeedThem) {
  struct Row {
    const char* system;
    const char* units;
    double unitDist;
    std::string refusal;  // after the file; "" when taken
  };
  const std::string asMetres = ", y el cálculo toma sus coordenadas como metros: las longitudes se dan en "
                               "kilómetros. Proyecte dem.rst a un sistema de referencia en metros con el módulo "
                               "Project, o elija una capa en un sistema así.";
  const Row rows[] = {
      {"utm-14n", "m", 1, ""},
      {"utm-14n", "meters", 1, ""},
      {"utm-14n", "km", 1, " está en el sistema de referencia \"utm-14n\", en unidades \"km\"" + asMetres},
      {"plane", "ft", 1, " está en el sistema de referencia \"plane\", en unidades \"ft\"" + asMetres},
      {"utm-14n", "m", 2,
       " está en el sistema de referencia \"utm-14n\", en unidades \"m\" de distancia unitaria 2" + asMetres},
      {"latlong", "deg", 1,
       " está en el sistema de referencia \"latlong\", en unidades \"deg\", que no dan distancias ni áreas sobre el "
       "terreno: las longitudes se dan en kilómetros. Proyecte dem.rst a un sistema de referencia en metros "
       "(\"utm-14n\", por ejemplo) con el módulo Project, o elija una capa en un sistema así."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.system) + " in " + row.units);
    const bool degrees = std::string(row.system) == "latlong";
    gis::Frame f = degrees ? frame(10, 8, -99.2, 19.1, 0.001, row.system) : frame(10, 8, 0, 0, 1, row.system);
    f.refUnits = row.units;
    f.unitDist = row.unitDist;
    const std::string dem = raster("dem", f);
    const Layer layer{"el modelo numérico de altitud", dem};
    const std::string problem = LayerCheck().inMetres(layer, "las longitudes se dan en kilómetros").problem();
    EXPECT_EQ(problem, row.refusal.empty() ? "" : "El modelo numérico de altitud " + dem + row.refusal);
    EXPECT_EQ(gisattr::metresProblem(layer, "las longitudes se dan en kilómetros"), problem);
    // What groundUnits takes: every length the engine converts, whatever its unit distance.
    EXPECT_EQ(gisattr::groundUnitsProblem(layer, "x").empty(), !degrees);
  }
  // Profile's distance along 3 cells of a layer in kilometres: 3, in the layer's units.
  gis::Frame km = frame(10, 8, 0, 0, 1, "utm-14n");
  km.refUnits = "km";
  const std::string dem = raster("dem", km);
  gis::VectorDoc doc;
  doc.refSystem = "utm-14n";
  doc.refUnits = "km";
  gis::writeVector(W() + "linea.vct", gis::ObjectType::Line, {{1, {{{0.5, 4.5}, {3.5, 4.5}}}}}, doc);
  gis::engine().runModule("Profile", {"1", W() + "linea.vct", dem, "Y", W() + "perfil.ipf"});
  const std::vector<std::string> lines = base::readTextLines(W() + "perfil.ipf");
  ASSERT_GT(lines.size(), 4u);
  std::istringstream last(lines.back());
  double distance = 0;
  last >> distance;
  EXPECT_EQ(distance, 3.0) << lines.back();
}

// The remedy names the layer to project so that both end in ground units: a basin in degrees beside
// an elevation in metres is projected to the elevation's system, whichever the command names first.
TEST_F(Agreement, TheRemedyProjectsTheLayerInDegrees) {
  const std::string dem = raster("dem", frame(10, 8, 400000, 2000000, 30, "utm-14n"));
  gis::Frame ll = frame(10, 8, -99.2, 19.1, 0.001, "latlong");
  ll.refUnits = "deg";
  const std::string basin = raster("cuenca_ll", ll);
  const std::string a = gisattr::systemMismatch({"el modelo numérico de altitud", dem}, {"la cuenca", basin});
  EXPECT_NE(a.find("proyecte cuenca_ll.rst al sistema \"utm-14n\""), std::string::npos) << a;
  const std::string b = gisattr::systemMismatch({"la cuenca", basin}, {"el modelo numérico de altitud", dem});
  EXPECT_NE(b.find("proyecte cuenca_ll.rst al sistema \"utm-14n\""), std::string::npos) << b;
}

// The checks run in order and stop at the first refusal; the command's own checks take their turn.
TEST_F(Agreement, FirstRefusalWins) {
  const std::string dem = raster("dem", frame(10, 8, 400000, 2000000, 30, "utm-14n"));
  const std::string ll = points("ll", {at(1, -99, 19)}, "latlong");
  int asked = 0;
  LayerCheck c;
  c.sameGrid({{"el modelo", dem}, {"el modelo", dem}})
      .sameSystem({"las estaciones de", ll, std::nullopt, true}, {"el modelo", dem})
      .also([&] {
        ++asked;
        return std::string("otra");
      });
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(c.problem().rfind("Las estaciones de " + ll + " están en el sistema de referencia \"latlong\"", 0), 0u)
      << c.problem();
  EXPECT_THROW(c.require(), std::runtime_error);
  EXPECT_NO_THROW(LayerCheck().sameGrid({{"el modelo", dem}}).require());
}

}  // namespace
