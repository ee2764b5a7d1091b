// The three terrain tools on the demo working folder, as a new user chains them: the rivers burnt
// into the elevation model (through pointshift's "prf"), the hydrometric stations moved onto the
// flow of the deepened model, and the main stream of the outlet station.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <memory>

#include "fixture.hpp"
#include "platform/db/database.hpp"
#include "platform/gis/vector.hpp"
#include "platform/ui/testing.hpp"
#include "terrain/PntRps.hpp"
#include "terrain/RvrPrc.hpp"
#include "terrain/WtrPrf.hpp"
#include "terrain/rdr_command.hpp"
#include "terrain/rvr_command.hpp"
#include "terrain/sol_command.hpp"
#include "terrain/tpg_command.hpp"
#include "terrain/slot_spin.hpp"
#include "tools/demo_data/demo_data.hpp"

namespace {

namespace fs = std::filesystem;

class TerrainDemo : public terraintest::WorkFolder {};

TEST_F(TerrainDemo, DeepenRelocateAndTraceTheMainStream) {
  demo::writeDemoFolder(dir);
  ui::testing::ScriptedUi ui;

  auto* shift = new terrain::TfrmPntRps;
  ui.choosePickFile(w + "hidrometricas.vct");
  shift->btnInpClick();
  terrain::TfrmAltPrf* prf = shift->btnPrfClick();
  ui.choosePickFile(w + "dem.rst");
  prf->btnAltClick();
  prf->speHdr->setValue(3);
  ui.choosePickFile(w + "rios.vct");
  prf->rivers->pick();
  EXPECT_EQ(prf->edtAltPrf->text(), "dem3x10");
  prf->btnYesClick();
  const gis::Raster dem = read("dem"), deepened = read("dem3x10");
  const gis::Vector rivers = gis::readVector(dir / "rios.vct");
  const auto& mouth = rivers.features[0].parts[0].back();
  const int c = int((mouth.x - dem.frame().minX) / 100), r = int((dem.frame().maxY - mouth.y) / 100);
  EXPECT_NEAR(deepened.at(c, r), dem.at(c, r) - 10, 1e-3);  // a river cell lowered by the depth
  // As the README says: each cell is lowered by 10 (river), 10 x (150 - 100) / 150 (a side
  // neighbour, 100 m away), 10 x (150 - 141.42) / 150 (a corner neighbour) or not at all.
  std::map<int, int> lowerings;  // hundredths of a metre
  for (std::size_t i = 0; i < dem.cells.size(); ++i) ++lowerings[int(std::lround((dem.cells[i] - deepened.cells[i]) * 100))];
  std::set<int> kinds;
  for (const auto& [cm, count] : lowerings) kinds.insert(cm);
  EXPECT_EQ(kinds, (std::set<int>{0, 57, 333, 1000}));
  EXPECT_EQ(shift->edtWgh->text(), "dem3x10");
  prf->close();

  // The stations onto the flow of the deepened model, within 2 cells.
  ui.choosePickFile(w + "dem3x10.rst");
  shift->btnWghClick();
  shift->speRps->setValue(2);
  EXPECT_EQ(shift->edtOut->text(), "hidrometricas_2");
  ASSERT_TRUE(shift->btnYes->isEnabled());
  shift->btnYesClick();
  const gis::Vector moved = gis::readVector(dir / "hidrometricas_2.vct");
  ASSERT_EQ(moved.features.size(), 2u);
  // As the README says: station 1 on the river stays, station 2 beside the tributary moves onto it.
  const gis::Vector before = gis::readVector(dir / "hidrometricas.vct");
  const auto movedBy = [&](std::size_t k) {
    const gis::Point2 a = before.features[k].parts[0][0], b = moved.features[k].parts[0][0];
    return std::hypot(a.x - b.x, a.y - b.y);
  };
  EXPECT_EQ(movedBy(0), 0);
  EXPECT_GT(movedBy(1), 0);
  EXPECT_LE(movedBy(1), 2 * 100 * std::sqrt(2.0) + 1e-6);
  const gis::Raster acc = [&] {
    gis::Engine::instance().runModule("Runoff", {w + "dem3x10.rst", w + "flujo.rst", "N", "none", "none", "none", "none"});
    return read("flujo");
  }();
  const auto accAt = [&](const gis::Point2& p) {
    return acc.at(int((p.x - acc.frame().minX) / 100), int((acc.frame().maxY - p.y) / 100));
  };
  EXPECT_GT(accAt(moved.features[1].parts[0][0]), 10 * accAt(before.features[1].parts[0][0]));
  delete shift;

  // The main stream of the stations' basin on the deepened model.
  auto* stream = new terrain::TFrmRvrPrc;
  ui.choosePickFile(w + "dem3x10.rst");
  stream->btnAltClick();
  ui.choosePickFile(w + "hidrometricas_2.vct");
  stream->btnEHdVctClick();
  stream->edtRvr->setText("principal");
  stream->btnOkClick();
  db::Database d = db::open(dir / "principal.mdb", db::Access::ReadOnly);
  db::Cursor row = d.query("SELECT ClvCnc, AltMax_m, AltMin_m, Le_km, Ld_km, Sh FROM principal");
  ASSERT_TRUE(row.next());
  const auto v = row.row();
  EXPECT_EQ(v[0].number(), 1);
  EXPECT_GT(*v[1].number(), *v[2].number());  // the far end lies above the station
  EXPECT_GT(*v[3].number(), 5);                // km along a valley of the demo
  EXPECT_LE(*v[4].number(), *v[3].number());
  EXPECT_GT(*v[5].number(), 0);
  EXPECT_LE(*v[5].number(), 2);
  EXPECT_TRUE(fs::exists(dir / "principal.vct"));
  EXPECT_TRUE(fs::exists(dir / "principal.vlx"));
  EXPECT_EQ(ui.verify(), "");
  delete stream;
}

// The worked examples of the demo README for the terrain tools, as a new user runs them, against
// the model itself, the radar files as written and the formulas by hand.
class TerrainReadme : public terraintest::WorkFolder {
 protected:
  void SetUp() override { demo::writeDemoFolder(dir); }
  std::pair<int, int> cellOf(const gis::Frame& f, double x, double y) const {
    return {int((x - f.minX) / f.cellWidth()), int((f.maxY - y) / f.cellHeight())};
  }
};

// mainstream from the station near the outlet: the stream climbs the main valley to its head in
// the north; the measures are the model's elevations at both ends and the line's own lengths.
TEST_F(TerrainReadme, MainStreamClimbsTheMainValley) {
  terrain::MainStreamRequest m;
  m.workingFolder = w;
  m.dem = w + "dem.rst";
  m.station = w + "estacion1.vct";
  m.name = "principal";
  const terrain::MainStreamRow row = terrain::traceMainStream(m).row;
  const gis::Raster dem = read("dem");
  const gis::Point2 station = gis::readVector(dir / "estacion1.vct").features.at(0).parts.at(0).at(0);
  const gis::Point2 head = gis::readVector(dir / "rio.vct").features.at(0).parts.at(0).front();
  const gis::Vector stream = gis::readVector(dir / "principal.vct");
  const auto& line = stream.features.at(0).parts.at(0);
  const gis::Point2 a = line.front(), b = line.back();
  const gis::Point2 far = std::hypot(a.x - station.x, a.y - station.y) < std::hypot(b.x - station.x, b.y - station.y) ? b : a;
  const gis::Point2 near = far.x == a.x && far.y == a.y ? b : a;
  EXPECT_LE(std::hypot(near.x - station.x, near.y - station.y), 71);  // the station's cell centre
  EXPECT_GE(far.y, dem.frame().maxY - 5000);                          // the top 5 km of the model
  EXPECT_LE(std::hypot(far.x - head.x, far.y - head.y), 4000);       // near the valley's head
  EXPECT_EQ(row.clvCnc, 1);
  const auto [sc, sr] = cellOf(dem.frame(), station.x, station.y);
  const auto [fc, fr] = cellOf(dem.frame(), far.x, far.y);
  EXPECT_NEAR(row.altMin, dem.at(sc, sr), 0.006);
  EXPECT_NEAR(row.altMax, dem.at(fc, fr), 0.006);
  double along = 0;
  for (std::size_t i = 1; i < line.size(); ++i) along += std::hypot(line[i].x - line[i - 1].x, line[i].y - line[i - 1].y);
  ASSERT_TRUE(row.le && row.sh);
  EXPECT_NEAR(*row.le, along / 1000, 0.15);
  EXPECT_GT(*row.le, 20);
  EXPECT_LT(*row.le, 30);
  EXPECT_NEAR(row.ld, std::hypot(far.x - station.x, far.y - station.y) / 1000, 0.08);
  EXPECT_NEAR(*row.sh, 2 * row.ld / *row.le, 0.01);
}

// radarrain on the demo's storm: the hours by hand (local hour h reads the file of hour h + 1),
// the missing and the negative hour at 0, the daily value the sum of the hours, the logs.
TEST_F(TerrainReadme, RadarRainGivesTheHoursByHand) {
  terrain::radarSeries(terraintest::demoRadarRequest(w));
  const std::map<int, long long> byHand{{6, 5}, {7, 15}, {8, 0}, {13, 0}, {14, 12}, {15, 8}, {16, 4}};
  long long stormTotal = 0;
  for (int square : terrain::blockSquares(10, 10, 6, 5)) {
    SCOPED_TRACE(square);
    const std::vector<std::string> hourly = base::readTextLines(dir / "MtH" / (std::to_string(square) + ".MtH"));
    const auto day = std::find_if(hourly.begin(), hourly.end(), [](const std::string& l) { return l.starts_with("2002 715"); });
    ASSERT_NE(day, hourly.end());
    const std::string values = *(day + 2);
    long long sum = 0;
    for (int h = 0; h < 24; ++h) {
      const long long v = std::stoll(values.substr(8 + 5 * std::size_t(h), 5));
      sum += v;
      if (byHand.count(h)) EXPECT_EQ(v, byHand.at(h)) << "hour " << h;
      else if (h < 9 || h > 12) EXPECT_EQ(v, 0) << "hour " << h;
      else stormTotal += v;
    }
    // The 15th is day 196 of the year's count: the 4th value of the 9th line of the year.
    std::vector<long long> daily;
    for (const std::string& l : base::readTextLines(dir / "MtD" / (std::to_string(square) + ".MtD")))
      if (l.find("-990") == std::string::npos && l.size() > 20)
        for (std::size_t p = 0; p + 5 <= l.size(); p += 5) daily.push_back(std::stoll(l.substr(p, 5)));
    ASSERT_EQ(daily.size(), 31u);
    EXPECT_EQ(daily[14], sum);
  }
  EXPECT_GT(stormTotal, 30 * 10);  // the storm crosses the block
  const std::vector<std::string> st4 = base::readTextLines(dir / "InfSt4Rst.txt");
  EXPECT_EQ(st4, (std::vector<std::string>{"Procesamiento de los datos radar de 7/2002 a 7/2002",
                                           w + "U14/2002071514 : imagen con datos negativos", "1 imágenes negativas."}));
  const std::vector<std::string> series = base::readTextLines(dir / "InfRstCqu.txt");
  EXPECT_EQ(series.back(), std::to_string(31 * 24 - 22) + " imágenes raster ausentes.");
  EXPECT_NE(std::find(series.begin(), series.end(), w + "U14/2002071509.rst : imagen no creada (negativa o ausente)"),
            series.end());
}

// topocorr on the demo image: among the sunlit cells (hillshade 0.3 and more, as topocorr leaves
// it in tmpHls), a land-cover class varies little in the corrected bands beside the spread of the
// whole image, while the relief spreads it in the bands as shot.
TEST_F(TerrainReadme, TopocorrFlattensTheRelief) {
  terrain::TpgRequest t;
  t.workingFolder = w;
  t.bands = w + "bandas.rgf";
  t.dem = w + "dem.rst";
  t.elevation = "40";
  t.azimuth = "135";
  t.display = false;
  EXPECT_EQ(terrain::topoCorrection(t),
            (std::vector<std::string>{w + "banda1Tpg.rst", w + "banda2Tpg.rst", w + "banda3Tpg.rst"}));
  const gis::Raster cover = read("cobertura"), shade = read("tmpHls");
  // The standard deviation within the class over that of all the sunlit cells.
  const auto spread = [&](const gis::Raster& band, float cls) {
    double n = 0, s = 0, s2 = 0, m = 0, t1 = 0, t2 = 0;
    for (std::size_t i = 0; i < band.cells.size(); ++i) {
      if (shade.cells[i] < 0.3f) continue;
      const double v = band.cells[i];
      m += 1, t1 += v, t2 += v * v;
      if (cover.cells[i] == cls) n += 1, s += v, s2 += v * v;
    }
    return std::sqrt(s2 / n - (s / n) * (s / n)) / std::sqrt(t2 / m - (t1 / m) * (t1 / m));
  };
  for (int b = 1; b <= 3; ++b)
    for (float cls : {2.0f, 3.0f, 4.0f, 5.0f}) {
      SCOPED_TRACE(testing::Message() << "band " << b << " class " << cls);
      const double before = spread(read("banda" + std::to_string(b)), cls);
      const double after = spread(read("banda" + std::to_string(b) + "Tpg"), cls);
      EXPECT_LT(after, 0.35 * before);
    }
}

// solarrad on the demo: on its gentlest cells (slope under 3 %) the noon radiation of 21 June
// and 21 December is the flat-ground formula R = 1367 x 0.7^(1 / cos z) x cos z at 19.4 N (the
// model spans 19.26 to 19.49 N, GDAL's transformation of its corners), z = latitude - declination.
TEST_F(TerrainReadme, SolarradOnGentleGroundFollowsTheFlatFormula) {
  terrain::SolRequest r;
  r.workingFolder = w;
  r.dem = w + "dem.rst";
  terrain::solarRadiation(r);
  const gis::Raster dem = read("dem");
  const gis::Frame& f = dem.frame();
  OGRSpatialReference utm, geo;
  utm.importFromEPSG(32614);
  geo.importFromEPSG(4326);
  geo.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  utm.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  std::unique_ptr<OGRCoordinateTransformation> toGeo(OGRCreateCoordinateTransformation(&utm, &geo));
  double xs[2] = {f.minX, f.maxX}, ys[2] = {f.minY, f.maxY};
  ASSERT_TRUE(toGeo->Transform(2, xs, ys));
  EXPECT_NEAR(ys[0], 19.26, 0.01);
  EXPECT_NEAR(ys[1], 19.49, 0.01);
  const struct { const char* day; int n; double tolerance; } days[] = {{"RdcSlr0621", 172, 0.01}, {"RdcSlr1221", 355, 0.04}};
  for (const auto& d : days) {
    const double declination = 23.45 * std::sin(2 * M_PI * (d.n + 284) / 365.0);
    const double cosZ = std::cos((19.4 - declination) * M_PI / 180);
    const double expected = 1367 * std::pow(0.7, 1 / cosZ) * cosZ;
    EXPECT_NEAR(expected, d.n == 172 ? 954 : 616, 0.5);  // the README's figures
    const gis::Raster day = read(d.day);
    int gentle = 0;
    for (int row = 1; row + 1 < f.rows; ++row)
      for (int c = 1; c + 1 < f.cols; ++c) {
        const double gx = (dem.at(c + 1, row) - dem.at(c - 1, row)) / 200, gy = (dem.at(c, row + 1) - dem.at(c, row - 1)) / 200;
        if (std::hypot(gx, gy) >= 0.03) continue;
        ++gentle;
        EXPECT_NEAR(day.at(c, row), expected, d.tolerance * expected) << d.day << " column " << c << " row " << row;
      }
    EXPECT_GT(gentle, 20) << d.day;
  }
}

}  // namespace
