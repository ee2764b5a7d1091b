// The user's layers agree before anything is written, in every terrain tool: on the demo folder,
// with its layers projected to latitude and longitude by the engine's Project, rasters cut to
// another extent by Window, a station off the model and reference systems the engine cannot
// take. Each command refuses in Spanish, naming the user's file, and leaves the folder as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "cequeau/deepening.hpp"
#include "fixture.hpp"
#include "platform/base/testing/folders.hpp"
#include "platform/gis/modules/vector/vector_ops.hpp"
#include "platform/gis/vector.hpp"
#include "terrain/prf_command.hpp"
#include "terrain/rdr_command.hpp"
#include "terrain/rps_command.hpp"
#include "terrain/rvr_command.hpp"
#include "terrain/sol_command.hpp"
#include "terrain/tpg_command.hpp"
#include "tools/demo_data/demo_data.hpp"

namespace {

namespace fs = std::filesystem;

class LayersAgree : public terraintest::WorkFolder {
 protected:
  void SetUp() override {
    demo::writeDemoFolder(dir);
    dem = read("dem").frame();
    // The demo's layers as they come from other sources: in latitude and longitude ...
    gis::Engine& e = gis::Engine::instance();
    e.RunModule("PolyVec", w + "cuenca.rst*1*" + w + "cuenca.vct*Y*0");
    for (const char* name : {"estacion1", "hidrometricas", "rios", "cuenca"})
      e.RunModule("Project", "2*" + w + name + ".vct*utm-14n.ref*" + w + name + "_ll.vct*latlong.ref");
    // ... cut to 280 x 230 cells, the same cells as the model's ...
    const std::string cut = "*2*" + num(dem.minX + 1000) + "*" + num(dem.maxY - 1000) + "*" + num(dem.minX + 29000) +
                            "*" + num(dem.maxY - 24000) + "*0";
    for (const char* name : {"cuenca", "zonas", "banda2"}) e.RunModule("Window", w + name + ".rst*" + w + name + "_v.rst" + cut);
    // ... and a station 30 km east of the outlet's, off the model.
    gis::Vector station = gis::readVector(dir / "estacion1.vct");
    for (auto& p : station.features.at(0).parts.at(0)) p.x += 30000;
    gis::writeVector(dir / "estacion_lejos.vct", gis::ObjectType::Point, station.features, station.doc);
    // The limits of the sub-basins above the outlet's station (1, the western tributary) and of
    // its own (3), as rasters and as polygons, and the station as a raster.
    for (const char* zone : {"zona1", "zona3"})
      e.RunModule("PolyVec", w + zone + ".rst*1*" + w + zone + ".vct*Y*0");
    e.RunModule("Initial", w + "estacion1_r.rst*1*1*0*1*" + w + "dem.rst*m");
    e.RunModule("PointRas", w + "estacion1.vct*" + w + "estacion1_r.rst*1");
    // A station raster that marks no cell.
    e.RunModule("Initial", w + "estacion_vacia.rst*1*1*0*1*" + w + "dem.rst*m");
    // A model in a system of its own that no ".ref" file defines.
    gis::Raster model = read("dem");
    model.doc.frame.refSystem = "conica_local";
    gis::writeRaster(dir / "dem_local.rst", model.doc.frame, gis::DataType::Real, model.cells);
    // A group of bands whose second band is the cut one.
    base::writeTextLines(dir / "bandas_v.rgf", {"2", "banda1", "banda2_v"});
  }

  static std::string num(double v) { return std::to_string(v); }

  terrain::MainStreamRequest mainStream() const {
    terrain::MainStreamRequest m;
    m.workingFolder = w;
    m.dem = w + "dem.rst";
    m.station = w + "estacion1.vct";
    m.name = "principal";
    return m;
  }
  terrain::RelocateRequest relocation() const {
    terrain::RelocateRequest r;
    r.workingFolder = w;
    r.input = w + "hidrometricas";
    r.output = w + "hidrometricas_2";
    r.weight = w + "dem";
    r.radius = 2;
    return r;
  }
  terrain::DeepenRequest deepening() const {
    terrain::DeepenRequest r;
    r.workingFolder = w;
    r.model = w + "dem";
    r.output = w + "dem3x10";
    r.rivers[0] = w + "rios";
    r.widthCells = "3";
    r.width = "300";
    r.depth = "10";
    return r;
  }
  terrain::SolRequest solar() const {
    terrain::SolRequest r;
    r.workingFolder = w;
    r.dem = w + "dem.rst";
    return r;
  }
  terrain::TpgRequest topo() const {
    terrain::TpgRequest t;
    t.workingFolder = w;
    t.bands = w + "bandas.rgf";
    t.dem = w + "dem.rst";
    t.elevation = "40";
    t.azimuth = "135";
    t.display = false;
    return t;
  }

  gis::Frame dem;
};

TEST_F(LayersAgree, EveryTerrainCommandRefusesBeforeItsFirstWrite) {
  const std::string georef = gis::Engine::instance().GetGeorefFolder();
  struct Row {
    std::string what;
    std::function<void()> run;
    std::vector<std::string> says;  // the user's file and what differs
  };
  const std::vector<Row> rows{
      {"mainstream: the station in latitude/longitude",
       [&] {
         auto m = mainStream();
         m.station = w + "estacion1_ll.vct";
         terrain::traceMainStream(m);
       },
       {w + "estacion1_ll.vct", "\"latlong\"", "\"utm-14n\"", w + "dem.rst"}},
      {"mainstream: the basin limit vector in latitude/longitude",
       [&] {
         auto m = mainStream();
         m.useWatershed = true;
         m.watershed = w + "cuenca_ll.vct";
         terrain::traceMainStream(m);
       },
       {w + "cuenca_ll.vct", "\"latlong\"", "\"utm-14n\""}},
      {"mainstream: the basin limit raster on another grid",
       [&] {
         auto m = mainStream();
         m.useWatershed = true;
         m.watershed = w + "cuenca_v.rst";
         m.watershedVector = false;
         terrain::traceMainStream(m);
       },
       {w + "cuenca_v.rst", "280x230", "300x250", "no coinciden"}},
      {"mainstream: a station 30 km off the model",
       [&] {
         auto m = mainStream();
         m.station = w + "estacion_lejos.vct";
         terrain::traceMainStream(m);
       },
       {w + "estacion_lejos.vct", "queda fuera", w + "dem.rst"}},
      {"mainstream: a station raster on another grid",
       [&] {
         auto m = mainStream();
         m.station = w + "cuenca_v.rst";
         m.stationVector = false;
         terrain::traceMainStream(m);
       },
       {w + "cuenca_v.rst", "no coinciden"}},
      {"mainstream: a station raster without a cell of the station",
       [&] {
         auto m = mainStream();
         m.station = w + "estacion_vacia.rst";
         m.stationVector = false;
         terrain::traceMainStream(m);
       },
       {w + "estacion_vacia.rst", "no marca ninguna celda"}},
      {"mainstream: a basin limit raster that does not hold the station",
       [&] {
         auto m = mainStream();
         m.useWatershed = true;
         m.watershed = w + "zona1.rst";
         m.watershedVector = false;
         terrain::traceMainStream(m);
       },
       {"El punto 1 de la estación hidrométrica " + w + "estacion1.vct", "queda fuera del límite de cuenca " + w +
        "zona1.rst (su celda vale 0 en el límite)"}},
      {"mainstream: a basin limit of polygons that does not hold the station",
       [&] {
         auto m = mainStream();
         m.useWatershed = true;
         m.watershed = w + "zona1.vct";
         terrain::traceMainStream(m);
       },
       {"El punto 1 de la estación hidrométrica " + w + "estacion1.vct", "queda fuera del límite de cuenca " + w +
        "zona1.vct (ningún polígono cubre el centro de su celda)", "Delimitación de cuencas"}},
      {"mainstream: a station raster outside the basin limit raster",
       [&] {
         auto m = mainStream();
         m.station = w + "estacion1_r.rst";
         m.stationVector = false;
         m.useWatershed = true;
         m.watershed = w + "zona1.rst";
         m.watershedVector = false;
         terrain::traceMainStream(m);
       },
       {"El punto 1 de la estación hidrométrica " + w + "estacion1_r.rst", "queda fuera del límite de cuenca " + w +
        "zona1.rst"}},
      {"mainstream: a station raster outside the basin limit of polygons",
       [&] {
         auto m = mainStream();
         m.station = w + "estacion1_r.rst";
         m.stationVector = false;
         m.useWatershed = true;
         m.watershed = w + "zona1.vct";
         terrain::traceMainStream(m);
       },
       {"El punto 1 de la estación hidrométrica " + w + "estacion1_r.rst", "queda fuera del límite de cuenca " + w +
        "zona1.vct"}},
      {"pointshift: the stations in latitude/longitude beside the weight in utm-14n",
       [&] {
         auto r = relocation();
         r.input = w + "hidrometricas_ll";
         terrain::relocatePoints(r);
       },
       {w + "hidrometricas_ll.vct", "\"latlong\"", "\"utm-14n\""}},
      {"pointshift: a vector mask in latitude/longitude",
       [&] {
         auto r = relocation();
         r.mask = true;
         r.vectorMasks[0] = w + "rios_ll";
         terrain::relocatePoints(r);
       },
       {w + "rios_ll.vct", "\"latlong\""}},
      {"pointshift: a raster mask on another grid",
       [&] {
         auto r = relocation();
         r.mask = true;
         r.rasterMasks[0] = w + "cuenca_v";
         terrain::relocatePoints(r);
       },
       {w + "cuenca_v.rst", "no coinciden"}},
      {"channeldeepen: the rivers in latitude/longitude",
       [&] {
         auto r = deepening();
         r.rivers[0] = w + "rios_ll";
         terrain::deepenElevation(r);
       },
       {w + "rios_ll.vct", "\"latlong\""}},
      {"channeldeepen: a lake layer in latitude/longitude after a river that agrees",
       [&] {
         auto r = deepening();
         r.lakes[0] = w + "cuenca_ll";
         terrain::deepenElevation(r);
       },
       {w + "cuenca_ll.vct", "\"latlong\""}},
      {"channeldeepen: a hydrography raster on another grid",
       [&] {
         auto r = deepening();
         r.vector = false;
         r.hydrographyRaster = w + "cuenca_v";
         terrain::deepenElevation(r);
       },
       {w + "cuenca_v.rst", "no coinciden"}},
      {"cequeaulink's deepening: the rivers in latitude/longitude",
       [&] {
         cequeau::DeepeningRequest d;
         d.workingFolder = w;
         d.model = w + "dem";
         d.output = w + "AltMdf3x10";
         d.rivers = {w + "rios_ll"};
         d.widthCells = "3";
         d.width = "300";
         d.depth = "10";
         cequeau::deepenElevation(d);
       },
       {w + "rios_ll.vct", "\"latlong\""}},
      {"solarrad: a zone on another grid",
       [&] {
         auto r = solar();
         r.mask = w + "zonas_v.rst";
         terrain::solarRadiation(r);
       },
       {w + "zonas_v.rst", "no coinciden"}},
      {"solarrad: a model in a system no file defines",
       [&] {
         auto r = solar();
         r.dem = w + "dem_local.rst";
         terrain::solarRadiation(r);
       },
       {w + "dem_local.rst", "\"conica_local\"", "latitud"}},
      {"topocorr: the second band of a group on another grid",
       [&] {
         auto t = topo();
         t.bands = w + "bandas_v.rgf";
         terrain::topoCorrection(t);
       },
       {w + "banda2_v.rst", "no coinciden"}},
      {"topocorr: a band on another grid",
       [&] {
         auto t = topo();
         t.bands = w + "banda2_v.rst";
         terrain::topoCorrection(t);
       },
       {w + "banda2_v.rst", "no coinciden"}},
      {"radarrain: squares in a plane system",
       [&] {
         auto r = terraintest::demoRadarRequest(w);
         r.outputRefSystem = georef + "plane";
         terrain::radarSeries(r);
       },
       {"Sistema georeferencia", "es un sistema plano", "no se pueden llevar a él"}},
      {"radarrain: squares in a system the engine does not find",
       [&] {
         auto r = terraintest::demoRadarRequest(w);
         r.outputRefSystem = w + "cuadros_locales";
         terrain::radarSeries(r);
       },
       {"Sistema georeferencia", "no se encontró el sistema de referencia " + w + "cuadros_locales.ref"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const auto bytes = testsupport::folderBytes(dir);
    const auto identities = testsupport::folderIdentities(dir);
    const auto entries = terraintest::entries(dir);
    try {
      row.run();
      ADD_FAILURE() << "ran";
    } catch (const std::exception& e) {
      const std::string message = e.what();
      for (const std::string& s : row.says) EXPECT_NE(message.find(s), std::string::npos) << s << "\n" << message;
      EXPECT_EQ(message.find("~$~"), std::string::npos) << message;
    }
    EXPECT_EQ(testsupport::folderDifferences(bytes, testsupport::folderBytes(dir)), std::vector<std::string>{});
    EXPECT_EQ(testsupport::folderIdentities(dir), identities);
    EXPECT_EQ(terraintest::entries(dir), entries);
  }
}

// The limit of the station's own sub-basin, as a raster and as polygons, with the station as a
// point and as a raster: the stream runs inside it, from the station's cell.
TEST_F(LayersAgree, MainStreamRunsWithinTheStationsSubBasin) {
  const gis::Raster zone = read("zona3");
  const gis::Point2 station = gis::readVector(dir / "estacion1.vct").features.at(0).parts.at(0).at(0);
  const struct {
    const char* station;
    const char* limit;
  } runs[] = {{"estacion1.vct", "zona3.rst"}, {"estacion1.vct", "zona3.vct"}, {"estacion1_r.rst", "zona3.rst"},
              {"estacion1_r.rst", "zona3.vct"}};
  for (const auto& run : runs) {
    SCOPED_TRACE(std::string(run.station) + " " + run.limit);
    auto m = mainStream();
    m.station = w + run.station;
    m.stationVector = std::string(run.station).ends_with(".vct");
    m.useWatershed = true;
    m.watershed = w + run.limit;
    m.watershedVector = std::string(run.limit).ends_with(".vct");
    const terrain::MainStreamRow row = terrain::traceMainStream(m).row;
    ASSERT_TRUE(row.le);
    EXPECT_GT(*row.le, 1);
    EXPECT_GT(row.ld, 1);
    const gis::Vector stream = gis::readVector(dir / "principal.vct");
    const auto& line = stream.features.at(0).parts.at(0);
    const gis::Frame& f = zone.frame();
    for (const gis::Point2& p : line) {
      const auto cell = gis::vecops::cellOf(f, p.x, p.y);
      ASSERT_TRUE(cell);
      EXPECT_EQ(zone.at(cell->first, cell->second), 3) << p.x << " " << p.y;
    }
    const gis::Point2 near = std::hypot(line.front().x - station.x, line.front().y - station.y) <
                                     std::hypot(line.back().x - station.x, line.back().y - station.y)
                                 ? line.front()
                                 : line.back();
    EXPECT_LE(std::hypot(near.x - station.x, near.y - station.y), 71);  // the station's cell centre
  }
}

}  // namespace
