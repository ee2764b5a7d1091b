// Daily radiation on planes of known slope and aspect against the formula evaluated here with
// PROJ's latitude; the declination against published values; names, group, mask and means; the
// in-memory days against the module chain they stand for; the refusals and the form.
#include <gdal/ogr_spatialref.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QPointer>

#include <cmath>
#include <numbers>

#include "platform/base/numtext.hpp"
#include "platform/gis/rgf.hpp"
#include "platform/ui/testing.hpp"
#include "terrain/Sol.hpp"
#include "terrain/sol_command.hpp"
#include "terrain/tests/fixture.hpp"

namespace {

using terraintest::WorkFolder;
namespace fs = std::filesystem;
constexpr double kPi = std::numbers::pi;
// Multiplying by kDeg turns degrees into radians; solarDeclination returns degrees, so only the
// FAO check, whose published value is in radians, converts.
constexpr double kDeg = kPi / 180;

TEST(SolarRadCalendar, DeclinationAgainstPublishedValues) {
  // FAO-56, Example 8: 3 September, day 246, declination 0.120 rad.
  EXPECT_NEAR(terrain::solarDeclination(246) * kDeg, 0.120, 0.005);
  // Solstices near +-23.45 degrees, equinoxes near 0.
  EXPECT_NEAR(terrain::solarDeclination(172), 23.45, 0.01);
  EXPECT_NEAR(terrain::solarDeclination(355), -23.45, 0.02);
  // Equinoxes (20 March, 22 September) within the formula's known error of about a degree.
  EXPECT_NEAR(terrain::solarDeclination(79), 0.0, 1.0);
  EXPECT_NEAR(terrain::solarDeclination(265), 0.0, 1.0);
}

// monthDayOf maps a day number onto a 365-day year; the pairs sit on month edges, and 59 → 28
// February followed by 60 → 1 March shows no leap day is inserted.
TEST(SolarRadCalendar, DaysOfTheYearWithoutLeapDay) {
  const std::vector<std::tuple<int, int, int>> cases{{1, 1, 1}, {31, 1, 31}, {32, 2, 1}, {59, 2, 28},
                                                     {60, 3, 1}, {365, 12, 31}, {334, 11, 30}, {335, 12, 1}};
  for (auto [n, m, d] : cases) EXPECT_EQ(terrain::monthDayOf(n), std::make_pair(m, d)) << n;
  // solarConstant picks S0 by the unit's name; both values are compared exactly, so a rounded or
  // recomputed constant fails here.
  EXPECT_EQ(terrain::solarConstant("W m-2"), 1367);
  EXPECT_EQ(terrain::solarConstant("cal cm-2 min-1 (ly min-1)"), 1.96);
}

// Latitude of a point of UTM zone 14 north (WGS 84), by PROJ through GDAL.
double utm14Latitude(double x, double y) {
  OGRSpatialReference utm, geo;
  utm.importFromEPSG(32614);
  geo.importFromEPSG(4326);
  // Traditional GIS order makes Transform take x as easting or longitude and y as northing or
  // latitude; without it EPSG:4326 would use latitude-first order and py would come back as the
  // longitude.
  geo.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  utm.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  std::unique_ptr<OGRCoordinateTransformation> t(OGRCreateCoordinateTransformation(&utm, &geo));
  double px = x, py = y;
  // The point is transformed in place, so after this call py holds the latitude in degrees.
  EXPECT_TRUE(t->Transform(1, &px, &py));
  return py;
}

// R = S0 tau^(1/cos z) cos i at solar noon, z = phi - delta.
double expectedRadiation(double latDeg, int day, double slopeDeg, double aspectDeg, double tau, double s0) {
  const double delta = terrain::solarDeclination(day);
  const double z = (latDeg - delta) * kDeg;
  const double cosI = std::cos(z) * std::cos(slopeDeg * kDeg) +
                      std::sin((delta - latDeg) * kDeg) * std::sin(slopeDeg * kDeg) * std::cos(aspectDeg * kDeg);
  return s0 * std::pow(tau, 1 / std::cos(z)) * cosI;
}

class SolarRad : public WorkFolder {
 protected:
  // A plane in UTM 14N near 30 degrees north, 30 m cells, falling towards `aspect` at `slope`.
  std::string plane(const std::string& name, double slopeDeg, double aspectDeg, int cols = 12, int rows = 10) {
    // frame keeps the grid of the last plane built, so later cell lookups and the mask in the
    // group test use the same cells as the DEM.
    frame = gistest::cellFrame(cols, rows, 30, 600000, 3320000);
    frame.refSystem = "utm-14n";
    frame.refUnits = "m";
    // (ex, ny) is the aspect as a unit vector clockwise from north; height drops by tan(slope) per
    // metre along it, e.g. slope 20, aspect 180 gives 1000 + 0.364·y, rising northwards and so
    // falling south.
    const double k = std::tan(slopeDeg * kDeg);
    const double ex = std::sin(aspectDeg * kDeg), ny = std::cos(aspectDeg * kDeg);
    return raster(name, frame, [&](int c, int r) {
      // Offsets from the frame's minimum corner keep heights near 1000 instead of scaling with the
      // UTM coordinates.
      const double x = frame.centreX(c) - frame.minX, y = frame.centreY(r) - frame.minY;
      return float(1000 - k * (ex * x + ny * y));
    });
  }

  // Only the folder and DEM are set; the tests rely on the other fields' defaults, which give the
  // prefix RdcSlr, a turbidity of 0.7 and W m-2.
  terrain::SolRequest request(const std::string& dem) {
    terrain::SolRequest r;
    r.workingFolder = w;
    r.dem = dem;
    return r;
  }

  gis::Frame frame;
};

TEST_F(SolarRad, PlanesOfKnownSlopeAndAspectFollowTheNoonFormulaEveryDay) {
  struct Case {
    double slope, aspect;
  };
  // A south, a south-east-of-east and a north aspect, so the sign of the aspect term in cosI is
  // exercised both ways.
  for (Case k : {Case{20, 180}, Case{30, 120}, Case{15, 0}}) {
    SCOPED_TRACE(std::to_string(k.slope) + " " + std::to_string(k.aspect));
    terrain::SolRequest r = request(plane("dem", k.slope, k.aspect));
    r.prefix = "S";
    terrain::solarRadiation(r);
    // Interior cells (the border cells see a shortened difference).
    for (auto [c, row] : {std::pair{3, 4}, std::pair{8, 2}, std::pair{5, 7}}) {
      const double lat = utm14Latitude(frame.centreX(c), frame.centreY(row));
      // Every seventh day, 1 to 358, covers both solstices and the sign change of the declination.
      for (int n = 1; n <= 365; n += 7) {
        auto [m, d] = terrain::monthDayOf(n);
        char name[16];
        std::snprintf(name, sizeof name, "S%02d%02d", m, d);
        const double got = read(name).at(c, row);
        // The latitude grid puts each cell within one of its cells (well under 0.001 degree).
        const double a = expectedRadiation(lat - 0.001, n, k.slope, k.aspect, 0.7, 1367);
        const double b = expectedRadiation(lat + 0.001, n, k.slope, k.aspect, 0.7, 1367);
        EXPECT_GE(got, std::min(a, b) - 1e-3) << name;
        EXPECT_LE(got, std::max(a, b) + 1e-3) << name;
      }
    }
  }
}

TEST_F(SolarRad, NamesGroupTitlesMeansAndMask) {
  const std::string dem = plane("dem", 25, 200);
  // The mask is 1 on columns 0–5 and 0 on 6–11, on the DEM's own frame.
  const std::string mask = raster("zona", frame, [](int c, int) { return c < 6 ? 1.0f : 0.0f; });
  terrain::SolRequest plain = request(dem);
  plain.unit = "cal cm-2 min-1 (ly min-1)";
  plain.prefix = "P";
  terrain::solarRadiation(plain);
  terrain::SolRequest masked = request(dem);
  masked.mask = mask;
  terrain::solarRadiation(masked);  // the default prefix

  // The group file lists the count and then one name per day, so line n names day n.
  const std::vector<std::string> group = base::readTextLines(dir / "RdcSlr.rgf");
  ASSERT_EQ(group.size(), 366u);
  EXPECT_EQ(group[0], "365");
  EXPECT_EQ(group[1], "RdcSlr0101");
  EXPECT_EQ(group[60], "RdcSlr0301");  // day 60 is 1 March: no 29 February
  EXPECT_EQ(group[365], "RdcSlr1231");
  // Lines of the group file end in CR LF.
  EXPECT_EQ(text("RdcSlr.rgf").substr(0, 5), "365\r\n");
  std::vector<std::string> left = files();
  // Names starting "~$~" are staging files; none may remain after a successful run.
  EXPECT_EQ(std::count_if(left.begin(), left.end(), [](const std::string& f) { return f.rfind("~$~", 0) == 0; }), 0);
  // 365 days and 12 means of two data and documentation files for each prefix, the groups, and the inputs.
  EXPECT_EQ(left.size(), 2u * 2 * 377 + 2 + 4);

  // Masked daily rasters; unmasked means (the same as the run without a mask, in the other unit).
  const double ratio = 1367 / 1.96;
  for (int m = 1; m <= 12; ++m) {
    char name[8];
    std::snprintf(name, sizeof name, "%02d", m);
    gis::Raster mean = read(std::string("RdcSlr") + name), meanP = read(std::string("P") + name);
    EXPECT_EQ(mean.doc.title, "W m-2 día-1");
    EXPECT_EQ(meanP.doc.title, "cal cm-2 min-1 (ly min-1) día-1");
    // Column 2 lies inside the mask and column 9 outside it, yet both means agree with the
    // unmasked run, so the mask limits only the daily rasters.
    for (int c : {2, 9}) EXPECT_NEAR(mean.at(c, 5), meanP.at(c, 5) * ratio, 1e-3 * std::abs(mean.at(c, 5)) + 1e-3);
  }
  // One month's mean is the mean of its unmasked days.
  double sum = 0;
  // April has 30 days, so P04 at a cell must equal the plain average of P0401 to P0430 there.
  for (int d = 1; d <= 30; ++d) {
    char name[16];
    std::snprintf(name, sizeof name, "P04%02d", d);
    sum += read(name).at(9, 5);
  }
  EXPECT_NEAR(read("P04").at(9, 5), sum / 30, 1e-4 * std::abs(sum / 30));
  gis::Raster day = read("RdcSlr0704"), dayP = read("P0704");
  EXPECT_EQ(day.doc.title, "Insolación potencial");
  EXPECT_NEAR(day.at(2, 5), dayP.at(2, 5) * ratio, 1e-3 * std::abs(day.at(2, 5)));
  // Outside the mask a day's cell is exactly zero, not just small.
  EXPECT_EQ(day.at(9, 5), 0.0f);
}

TEST_F(SolarRad, InMemoryDaysEqualTheModuleChain) {
  const std::string dem = plane("dem", 35, 250, 9, 8);
  terrain::SolRequest r = request(dem);
  // Turbidity is passed as text, as the form supplies it; the chain below uses the same 0.65.
  r.turbidity = "0.65";
  terrain::solarRadiation(r);

  // The chain as the modules run it, on temporaries of the test's own.
  gis::Engine& e = gis::Engine::instance();
  const std::string minX = base::formatGeneral(frame.minX), maxX = base::formatGeneral(frame.maxX);
  const std::string minY = base::formatGeneral(frame.minY), maxY = base::formatGeneral(frame.maxY);
  e.RunModule("Reclass", "I*" + dem + "*t_Ext.rst*2*1*-99999*99999*-9999*1");
  e.RunModule("Polyvec", "t_Ext.rst*1*t_Ext.vct*N");
  e.RunModule("Project", "2*t_Ext.vct*utm-14n.ref*t_GgrExt.vct*latlong.ref");
  // The document fields are parsed and dereferenced without a check, so an unreadable field stops
  // the test.
  auto field = [&](int code) { return *base::parseNumber(e.ReadVectorDocField(w + "t_GgrExt.vdc", code)); };
  const double lo0 = field(9), lo1 = field(10), la0 = field(11), la1 = field(12);
  // The geographic grid gets as many columns as the DEM; its rows follow from the latitude extent
  // at the same cell size.
  const double res = (lo1 - lo0) / frame.cols;
  const long long c = (long long)std::ceil((lo1 - lo0) / res), rr = (long long)std::ceil((la1 - la0) / res);
  // The upper bounds are recomputed as lo0 + c·res and la0 + rr·res so the grid holds whole cells
  // after rounding c and rr up.
  e.RunModule("Initial", "t_GgrExt.rst*3*1*1*2*" + std::to_string(c) + "*" + std::to_string(rr) +
                             "*latlong.ref*deg*" + base::formatGeneral(lo0) + "*" + base::formatGeneral(lo0 + c * res) +
                             "*" + base::formatGeneral(la0) + "*" + base::formatGeneral(la0 + rr * res) + "*1.0*undefined");
  e.RunModule("Pixel_location", "t_GgrExt.rst*3*t_GgrLtt.rst");
  // 9 by 8 matches the DEM built for this test, so the latitude raster lands on the DEM's cells.
  e.RunModule("Project", "1*t_GgrLtt.rst*latlong.ref*t_Ltt.rst*utm-14n.ref*" + minX + "*" + maxX + "*" + minY + "*" +
                             maxY + "*9*8*0*1");
  e.RunModule("Surface", "3*" + dem + "*t_Slp.rst*t_Exp.rst*d");
  e.RunModule("Transform", "t_Slp.rst*t_SlpRdn.rst*13");
  e.RunModule("Transform", "t_SlpRdn.rst*t_SlpSin.rst*7");
  e.RunModule("Transform", "t_SlpRdn.rst*t_SlpCos.rst*8");
  e.RunModule("Scalar", "t_Ltt.rst*t_Lt2.rst*3*-1");
  e.RunModule("Transform", "t_Exp.rst*t_ExpRdn.rst*13");
  e.RunModule("Transform", "t_ExpRdn.rst*t_ExpCos.rst*8");
  e.RunModule("Initial", "t_Trb.rst*3*1*0.65*1*" + dem + "*unspecified");
  for (int n : {1, 100, 172, 300}) {
    // Only this step depends on the day, through solarDeclination(n); the slope, aspect, latitude
    // and turbidity rasters are built once before the loop.
    e.RunModule("Scalar", "t_Lt2.rst*t_Znt.rst*1*" + base::formatGeneral(terrain::solarDeclination(n)));
    e.RunModule("Transform", "t_Znt.rst*t_ZntRdn.rst*13");
    e.RunModule("Transform", "t_ZntRdn.rst*t_ZntSin.rst*7");
    e.RunModule("Transform", "t_ZntRdn.rst*t_ZntCos.rst*8");
    e.RunModule("Overlay", "3*t_ZntSin.rst*t_SlpSin.rst*t_ZntSlpSin.rst");
    e.RunModule("Overlay", "3*t_ZntCos.rst*t_SlpCos.rst*t_ZntSlpCos.rst");
    e.RunModule("Overlay", "3*t_ZntSlpSin.rst*t_ExpCos.rst*t_ZntSlpExp.rst");
    e.RunModule("Overlay", "1*t_ZntSlpCos.rst*t_ZntSlpExp.rst*t_InsPtn.rst");
    e.RunModule("Transform", "t_ZntCos.rst*t_Dns.rst*1");
    e.RunModule("Overlay", "6*t_Trb.rst*t_Dns.rst*t_TrbDns.rst");
    // 1367 is the W m-2 solar constant, the default unit of the run being compared.
    e.RunModule("Scalar", "t_TrbDns.rst*t_Slr.rst*3*1367");
    e.RunModule("Overlay", "3*t_Slr.rst*t_InsPtn.rst*t_Day.rst");
    auto [m, d] = terrain::monthDayOf(n);
    char name[16];
    std::snprintf(name, sizeof name, "RdcSlr%02d%02d", m, d);
    gis::Raster chain = read("t_Day"), mine = read(name);
    ASSERT_EQ(chain.cells.size(), mine.cells.size());
    for (std::size_t i = 0; i < chain.cells.size(); ++i)
      ASSERT_NEAR(mine.cells[i], chain.cells[i], 1e-5 * std::max(1.0f, std::abs(chain.cells[i]))) << name << " " << i;
  }
}

TEST_F(SolarRad, RefusalsWriteNothing) {
  const std::string dem = plane("dem", 10, 90);
  gis::Frame other = gistest::cellFrame(5, 5, 30, 600000, 3320000);
  other.refSystem = "utm-14n";
  const std::string wrongMask = raster("zona", other, [](int, int) { return 1.0f; });
  gis::Frame flat = gistest::cellFrame(5, 5, 30);
  flat.refSystem = "plane";
  const std::string planeDem = raster("llano", flat, [](int, int) { return 5.0f; });
  struct Case {
    std::string turbidity, prefix, dem, mask, message;
  };
  // Cases cover turbidity at zero, above one, with a decimal comma above one, malformed, ambiguous
  // with a thousands separator, and negative; prefixes with a wildcard or a parent path; a DEM in
  // a "plane" reference; a 5x5 mask against the 12x10 DEM; and a missing DEM.
  const std::vector<Case> cases{
      {"0", "R", dem, "", "Turbiedad : número mayor que 0 y hasta 1."},
      {"1.5", "R", dem, "", "Turbiedad : número mayor que 0 y hasta 1."},
      {"1,5", "R", dem, "", "Turbiedad : número mayor que 0 y hasta 1."},
      {"0,7,1", "R", dem, "", "Turbiedad : número mayor que 0 y hasta 1."},
      {"1,000", "R", dem, "",
       "Turbiedad \"1,000\" puede ser 1000 con separador de miles o 1.000 con coma decimal: escriba el número sin "
       "separador de miles (1000) o con cuatro decimales (1,0000)."},
      {"-0.2", "R", dem, "", "Turbiedad : número mayor que 0 y hasta 1."},
      {"0.7", "a*b", dem, "", "Prefijo"},
      {"0.7", "../R", dem, "", "Prefijo"},
      {"0.7", "R", planeDem, "", "\"plane\""},
      {"0.7", "R", dem, wrongMask, "y de la zona " + wrongMask + " (5x5"},
      {"0.7", "R", w + "nada.rst", "", "No se encontró"},
  };
  for (const Case& k : cases) {
    terrain::SolRequest r = request(k.dem);
    r.turbidity = k.turbidity;
    r.prefix = k.prefix;
    r.mask = k.mask;
    // solProblem reports the reason as text and solarRadiation refuses the same request by
    // throwing.
    EXPECT_NE(terrain::solProblem(r).find(k.message), std::string::npos) << k.turbidity << " " << k.prefix;
    EXPECT_THROW(terrain::solarRadiation(r), std::runtime_error);
  }
  terrain::SolRequest ok = request(dem);
  // 1 is accepted, so the upper bound is inclusive.
  ok.turbidity = "1";
  EXPECT_EQ(terrain::solProblem(ok), "");
  ok.turbidity = "0,7";  // the decimal comma, as in the other forms
  EXPECT_EQ(terrain::solProblem(ok), "");
  EXPECT_EQ(files().size(), 6u);  // the three inputs only
}

TEST_F(SolarRad, AFailedYearLeavesTheEarlierResultsWhole) {
  const std::string dem = plane("dem", 20, 180);
  terrain::SolRequest r = request(dem);
  terrain::solarRadiation(r);
  const std::string group = text("RdcSlr.rgf"), january = text("RdcSlr0101.rst"), march = text("RdcSlr03.rst");
  // A folder where a March day would be staged makes the second run fail half-way.
  fs::create_directory(dir / "~$~StgRdcSlr0315.rst");
  // A different turbidity would change every day, so byte-identical files afterwards show that
  // neither January's day nor the March mean was replaced.
  r.turbidity = "0.5";
  EXPECT_ANY_THROW(terrain::solarRadiation(r));
  EXPECT_EQ(text("RdcSlr.rgf"), group);
  EXPECT_EQ(text("RdcSlr0101.rst"), january);
  EXPECT_EQ(text("RdcSlr03.rst"), march);
}

TEST_F(SolarRad, FormPicksChecksRunsAndFitsTheScreen) {
  const std::string dem = plane("dem", 20, 180);
  ui::testing::ScriptedUi ui;
  QPointer<terrain::TfrmSol> form = new terrain::TfrmSol();
  form->show();
  // The form opens at (0, 70) and stays on top of other windows.
  EXPECT_EQ(form->pos(), QPoint(0, 70));
  EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(form->btnYes->isEnabled());
  EXPECT_FALSE(form->edtMsk->isEnabled());
  EXPECT_FALSE(form->edtCld->isEnabled());
  EXPECT_EQ(form->cmbMtd->count(), 1);
  EXPECT_FALSE(form->prgOut->isVisible());

  // The scripted dialog returns the DEM; the edit shows only "dem" while demFile keeps the full
  // path.
  ui.choosePickFile(dem);
  form->btnInpDEMClick();
  EXPECT_EQ(form->edtInpDEM->text(), "dem");
  EXPECT_EQ(form->demFile(), dem);
  EXPECT_TRUE(form->btnYes->isEnabled());
  form->chbMsk->setChecked(true);
  // setChecked does not call the handler, so it is called by hand; a checked mask with no file
  // chosen disables Aceptar.
  form->chbMskClick();
  EXPECT_TRUE(form->edtMsk->isEnabled());
  EXPECT_FALSE(form->btnYes->isEnabled());
  form->chbMsk->setChecked(false);
  form->chbMskClick();

  form->edtTrb->setText("2");
  ui.expectValidation("Turbiedad : número mayor que 0 y hasta 1.");
  form->btnYes->click();
  // The refused turbidity leaves no output group behind.
  EXPECT_FALSE(fs::exists(dir / "RdcSlr.rgf"));

  form->edtTrb->setText("0.7");
  form->edtOut->setText("F");
  form->btnYes->click();
  EXPECT_TRUE(fs::exists(dir / "F.rgf"));
  EXPECT_TRUE(fs::exists(dir / "F1231.rst"));
  EXPECT_FALSE(form->prgOut->isVisible());
  EXPECT_TRUE(form->btnYes->isEnabled());
  // After the run the bar is hidden but keeps its last value, the 365th day.
  EXPECT_EQ(form->prgOut->value(), 365);

  terraintest::screenshot(form, "TfrmSol");
  const QSize size = form->sizeHint();
  // The preferred size must fit a 1366 × 720 screen.
  EXPECT_LE(size.width(), 1366);
  EXPECT_LE(size.height(), 720);
  form->btnEnd->click();
  // The form is destroyed by a deferred delete when closed, so the QPointer goes null only after
  // those posted events are processed.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());
}

// A click of the user, queued as the window system delivers it (not handled at once as click()).
void postClick(QWidget* w) {
  // The centre in the widget's own coordinates; the release carries no held buttons, as a real
  // release does.
  const QPointF at = QRectF(w->rect()).center();
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
    QCoreApplication::postEvent(w, new QMouseEvent(type, at, w->mapToGlobal(at), Qt::LeftButton,
                                                   type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                   Qt::NoModifier));
}

// The year shows its days on the form's own bar, and a click on "Aceptar" made while it is
// computed is not kept for a second full run after it.
TEST_F(SolarRad, TheRunShowsItsDaysOnTheFormAndAClickDuringItStartsNothing) {
  const std::string dem = plane("dem", 20, 180);
  ui::testing::ScriptedUi ui;
  QPointer<terrain::TfrmSol> form = new terrain::TfrmSol();
  form->show();
  ui.choosePickFile(dem);
  form->btnInpDEMClick();
  ASSERT_TRUE(form->btnYes->isEnabled());

  int runs = 0;
  bool clickedDuringRun = false, shownMidRun = false;
  int barMidRun = 0;
  std::string textMidRun;
  ui.onProgress([&](const ui::ProgressReport& report) {
    // This step text counts how many runs begin.
    if (report.text == "Latitud de las celdas") ++runs;
    if (report.done == 1) {
      postClick(form->btnYes);  // the impatient user clicks again
      clickedDuringRun = true;
    }
    if (report.done == 100) {
      // Midway, the label and bar are shown and Aceptar is disabled.
      shownMidRun = form->lblPrg->isVisible() && form->prgOut->isVisible() && !form->btnYes->isEnabled();
      barMidRun = form->prgOut->value();
      textMidRun = form->prgOut->format().toStdString();
    }
  });
  int handled = 0;  // clicks that reached the enabled button
  // clicked is emitted only for clicks the enabled button accepts, so this counts the clicks that
  // start a run.
  QObject::connect(form->btnYes, &QPushButton::clicked, [&] { ++handled; });
  postClick(form->btnYes);  // the first click starts the run,
  postClick(form->btnYes);  // the second is already queued behind it
  // The first queued click starts the run, whose progress handling delivers the other two clicks
  // while Aceptar is disabled, so they are dropped rather than starting a second year.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(handled, 1);
  EXPECT_TRUE(clickedDuringRun);
  EXPECT_TRUE(shownMidRun);
  EXPECT_EQ(barMidRun, 100);
  EXPECT_EQ(textMidRun, "Radiación solar: día 100 de 365");
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(fs::exists(dir / "RdcSlr.rgf"));
  EXPECT_FALSE(form->prgOut->isVisible());
  EXPECT_TRUE(form->btnYes->isEnabled());
  EXPECT_EQ(ui.verify(), "");
  // The form is deleted directly because it is not closed through "btnEnd" here.
  delete form.data();
}

}  // namespace
