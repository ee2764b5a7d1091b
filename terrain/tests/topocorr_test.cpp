// The hillshade of planes against cos i of the sun's position; bands against the cosine
// correction through a stretch computed here; shade; a group of bands; the refusals; the form.
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <cmath>
#include <numbers>

#include "platform/base/numtext.hpp"
#include "platform/gis/rgf.hpp"
#include "platform/ui/testing.hpp"
#include "terrain/Tpg.hpp"
#include "terrain/tests/fixture.hpp"
#include "terrain/tpg_command.hpp"

namespace {

using terraintest::WorkFolder;
namespace fs = std::filesystem;
// Every angle in these tests is written in degrees and multiplied by this factor before it reaches
// std::cos, std::sin or std::tan.
constexpr double kDeg = std::numbers::pi / 180;

// cos i of a face of slope s and aspect a (downhill, clockwise from north) under the sun.
double cosIncidence(double slope, double aspect, double sunAzimuth, double sunElevation) {
  // The zenith is the complement of the sun's elevation, so the default elevation of 40 gives a
  // zenith of 50 degrees. That is the cos(50) used in the band test.
  const double zenith = (90 - sunElevation) * kDeg;
  // cos i = cos z cos s + sin z sin s cos(azimuth − aspect). For slope 20, aspect 270 and a sun at
  // 270, elevation 40, the last cosine is 1, so cos i = cos(50 − 20) ≈ 0.866.
  return std::cos(zenith) * std::cos(slope * kDeg) +
         std::sin(zenith) * std::sin(slope * kDeg) * std::cos((sunAzimuth - aspect) * kDeg);
}

// Each test gets a working folder (w, dir) with raster and read helpers. All its rasters share one
// grid, so band and model match unless a test builds another grid on purpose.
class TopoCorr : public WorkFolder {
 protected:
  gis::Frame frame = gistest::cellFrame(14, 12, 30, 500000, 4000000);

  // A plane falling towards `aspect` at `slope`.
  std::string plane(const std::string& name, double slope, double aspect) {
    // k is the drop per metre. (ex, ny) is the horizontal unit vector towards the aspect, east and
    // north, so aspect 90 gives (1, 0) and the plane falls to the east.
    const double k = std::tan(slope * kDeg), ex = std::sin(aspect * kDeg), ny = std::cos(aspect * kDeg);
    return raster(name, frame, [&](int c, int r) {
      // The height is 2000 less k times the distance, along the aspect, from the grid's minimum
      // corner, so heights fall steadily in the aspect's direction.
      return float(2000 - k * (ex * frame.centreX(c) - ex * frame.minX + ny * frame.centreY(r) - ny * frame.minY));
    });
  }

  // Sun position and other fields are given as text, the way a user types them. display is off so
  // these runs open no map window.
  terrain::TpgRequest request(const std::string& bands, const std::string& dem) {
    terrain::TpgRequest r;
    r.workingFolder = w;
    r.bands = bands;
    r.dem = dem;
    r.elevation = "40";
    r.azimuth = "270";
    r.display = false;
    return r;
  }
};

// For a plane, the hillshade left as tmpHls must equal the clamped cos i on every cell except the
// outer ring, which the loop skips.
TEST_F(TopoCorr, HillshadeOfPlanesIsTheCosineOfIncidence) {
  struct Case {
    double slope, aspect, azimuth, elevation;
  };
  const std::vector<Case> cases{{20, 270, 270, 40}, {35, 180, 135, 30}, {10, 45, 315, 60}, {50, 90, 300, 25}};
  const std::string band = raster("b1", frame, [](int c, int r) { return float(10 + c + r); });
  for (const Case& k : cases) {
    terrain::TpgRequest r = request(band, plane("mna", k.slope, k.aspect));
    r.azimuth = base::formatGeneral(k.azimuth);
    r.elevation = base::formatGeneral(k.elevation);
    terrain::topoCorrection(r);
    // A face turned from the sun has a negative cos i, which counts as 0, as ShadeGivesZero
    // checks.
    const double expected = std::max(0.0, cosIncidence(k.slope, k.aspect, k.azimuth, k.elevation));
    gis::Raster hls = read("tmpHls");
    for (int row = 1; row < frame.rows - 1; ++row)
      for (int c = 1; c < frame.cols - 1; ++c) ASSERT_NEAR(hls.at(c, row), expected, 1e-5) << k.slope << " " << k.aspect;
  }
}

TEST_F(TopoCorr, BandFollowsTheCosineCorrectionThroughTheStretch) {
  // z = a x^2: the slope grows across the columns, faces fall to the west, towards the sun.
  const double a = 0.0012;
  // With z = a x², the slope is zero at the west edge and grows eastwards. All faces fall to 270,
  // the default sun azimuth.
  const std::string dem = raster("mna", frame, [&](int c, int) {
    const double x = frame.centreX(c) - frame.minX;
    return float(a * x * x);
  });
  // Band values on the interior only: the border cells, where the slope is not the analytic one,
  // stay 0 after the division and so are the low end of the scale.
  auto value = [&](int c, int r) {
    return c == 0 || r == 0 || c == frame.cols - 1 || r == frame.rows - 1 ? 0.0f : float(40 + (7 * c + 13 * r) % 90);
  };
  const std::string band = raster("b4", frame, value);
  terrain::TpgRequest r = request(band, dem);
  // With saturation 0 the test expects a plain min-to-max stretch: the minimum maps to 0 and the
  // maximum to 255.
  r.saturation = "0";
  const std::vector<std::string> out = terrain::topoCorrection(r);
  // The output is named after the band plus the suffix "Tpg" and is written in the working folder.
  ASSERT_EQ(out, std::vector<std::string>{w + "b4Tpg.rst"});
  gis::Raster result = read("b4Tpg");
  EXPECT_EQ(result.doc.title, "b4 con corrección topográfica");
  EXPECT_EQ(result.doc.dataType, gis::DataType::Byte);

  // The cosine correction L cos(z) / cos(i), stretched from its minimum (0) to its maximum.
  std::vector<double> corrected(frame.cellCount(), 0.0);
  double top = 0;
  for (int row = 1; row < frame.rows - 1; ++row)
    for (int c = 1; c < frame.cols - 1; ++c) {
      const double x = frame.centreX(c) - frame.minX;
      // The slope of a x² is atan(2 a x). At x = 200 m, 2 a x = 0.48, which gives about 25.6
      // degrees.
      const double slope = std::atan(2 * a * x) / kDeg;
      // L cos z / cos i with z = 50 degrees. The face and the sun both point to 270, so cos i =
      // cos(50 − slope).
      const double v = value(c, row) * std::cos(50 * kDeg) / cosIncidence(slope, 270, 270, 40);
      corrected[std::size_t(row) * frame.cols + c] = v;
      top = std::max(top, v);
    }
  for (int row = 0; row < frame.rows; ++row)
    for (int c = 0; c < frame.cols; ++c)
      EXPECT_NEAR(result.at(c, row), 255 * corrected[std::size_t(row) * frame.cols + c] / top, 1.0) << c << " " << row;
}

TEST_F(TopoCorr, ShadeGivesZero) {
  const std::string band = raster("b2", frame, [](int c, int r) { return float(50 + c * r); });
  // A steep face turned away from a low sun in the east.
  terrain::TpgRequest r = request(band, plane("mna", 60, 270));
  r.azimuth = "90";
  r.elevation = "20";
  terrain::topoCorrection(r);
  for (float v : read("tmpHls").cells) ASSERT_EQ(v, 0.0f);
  for (float v : read("b2Tpg").cells) ASSERT_EQ(v, 0.0f);
}

TEST_F(TopoCorr, GroupOfThreeBandsBesideItsFile) {
  fs::create_directory(dir / "img");
  const std::string dem = plane("mna", 15, 250);
  std::vector<std::string> names{"b1", "b2", "b3"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::vector<float> cells(frame.cellCount());
    // Each band gets its own multiplier (i + 3), so the three corrected outputs can be told apart.
    for (std::size_t k = 0; k < cells.size(); ++k) cells[k] = float((k * (i + 3)) % 200);
    gis::writeRaster(dir / "img" / (names[i] + ".rst"), frame, gis::DataType::Integer, cells);
  }
  // The group file lists the band names beside their rasters. Outputs still go to the working
  // folder, each band's name plus suffix "C".
  gis::writeGroup(dir / "img" / "bandas.rgf", names);
  terrain::TpgRequest r = request(w + "img/bandas.rgf", dem);
  r.suffix = "C";
  r.display = true;
  const std::vector<std::string> out = terrain::topoCorrection(r);
  EXPECT_EQ(out, (std::vector<std::string>{w + "b1C.rst", w + "b2C.rst", w + "b3C.rst"}));
  for (const char* f : {"b1C.rst", "b2C.rst", "b3C.rst", "tmpHls.rst", "tmpTpg1.rst", "tmpTpg2.rst"})
    EXPECT_TRUE(fs::exists(dir / f)) << f;
  // The working rasters are those of the last band.
  gis::Raster t1 = read("tmpTpg1"), b3 = gis::readRaster(dir / "img" / "b3.rst");
  // tmpTpg1 equals the band's cells times 40 degrees in radians. Here it must match b3, which
  // shows the working rasters are overwritten band by band.
  for (std::size_t k = 0; k < b3.cells.size(); ++k) ASSERT_FLOAT_EQ(t1.cells[k], float(b3.cells[k] * 40 * kDeg));
  // Each band's own values: the outputs differ.
  EXPECT_NE(read("b1C").cells, read("b2C").cells);
  // display is on in this test, so the windows it opened are closed before the next test.
  for (QWidget* top : QApplication::topLevelWidgets()) top->close();
}

TEST_F(TopoCorr, Refusals) {
  const std::string dem = plane("mna", 15, 250);
  const std::string band = raster("b1", frame, [](int c, int) { return float(c); });
  const std::string small = raster("b9", gistest::cellFrame(4, 4, 30, 500000, 4000000), [](int, int) { return 1.0f; });
  struct Case {
    std::string elevation, azimuth, saturation, suffix, dem, message;
  };
  const std::vector<Case> cases{
      {"0", "270", "2.5", "T", dem, "Altura del sol : número entre 0 y 90 grados."},
      {"95", "270", "2.5", "T", dem, "Altura del sol : número entre 0 y 90 grados."},
      {"alto", "270", "2.5", "T", dem, "Altura del sol : número entre 0 y 90 grados."},
      {"40", "-5", "2.5", "T", dem, "Azimut del sol : número entre 0 y 360 grados."},
      {"40", "361", "2.5", "T", dem, "Azimut del sol : número entre 0 y 360 grados."},
      {"40", "270", "50", "T", dem, "Saturación"},
      // A typed number that reads two ways is refused naming the field and both readings.
      {"45,500", "270", "2.5", "T", dem,
       "Altura del sol \"45,500\" puede ser 45500 con separador de miles o 45.500 con coma decimal: escriba el "
       "número sin separador de miles (45500) o con cuatro decimales (45,5000)."},
      {"40", "1.200", "2.5", "T", dem,
       "Azimut del sol \"1.200\" puede ser 1200 con separador de miles o 1.200 con punto decimal: escriba el número "
       "sin separador de miles (1200) o con cuatro decimales (1.2000)."},
      {"40", "270", "-1", "T", dem, "Saturación"},
      {"40", "270", "2.5", "a*b", dem, "Sufijo"},
      {"40", "270", "2.5", "T", "", "Llenar campos en blanco."},
      {"40", "270", "2.5", "T", w + "nada.rst", "No se encontró"},
  };
  for (const Case& k : cases) {
    terrain::TpgRequest r = request(band, k.dem);
    r.elevation = k.elevation;
    r.azimuth = k.azimuth;
    r.saturation = k.saturation;
    r.suffix = k.suffix;
    // tpgProblem returns the message as text. topoCorrection must refuse the same request by
    // throwing.
    EXPECT_NE(terrain::tpgProblem(r).find(k.message), std::string::npos) << k.elevation << " " << k.message;
    EXPECT_THROW(terrain::topoCorrection(r), std::runtime_error);
  }
  terrain::TpgRequest comma = request(band, dem);
  // A single digit after the comma reads only one way, as a decimal comma, so "40,5" is accepted.
  comma.elevation = "40,5";
  EXPECT_EQ(terrain::tpgProblem(comma), "");
  // The folder's file count is checked after all the refused runs, so a refusal must not add a
  // file.
  EXPECT_EQ(files().size(), 6u);
  // A band of another grid is refused naming both.
  terrain::TpgRequest other = request(small, dem);
  // The grid mismatch is only found when the run reads the rasters. Its message names both files.
  try {
    terrain::topoCorrection(other);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("b9.rst"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("mna.rst"), std::string::npos);
  }
}

TEST_F(TopoCorr, FormNeedsTheModelAndRuns) {
  const std::string dem = plane("mna", 15, 250);
  const std::string band = raster("b5", frame, [](int c, int r) { return float(c + 3 * r); });
  ui::testing::ScriptedUi ui;
  QPointer<terrain::TfrmTpg> form = new terrain::TfrmTpg();
  form->show();
  EXPECT_EQ(form->pos(), QPoint(0, 70));
  // Run stays disabled until both a band and an elevation model are chosen.
  EXPECT_FALSE(form->btnYes->isEnabled());
  ui.choosePickFile(band);
  form->btnInpClick();
  EXPECT_EQ(form->edtInp->text(), "b5");
  // The edit shows the chosen file's base name and the button shows its extension.
  EXPECT_EQ(form->btnInp->text(), ".rst");
  form->edtElv->setText("45");
  form->edtAzm->setText("315");
  EXPECT_FALSE(form->btnYes->isEnabled());  // no elevation model yet
  ui.choosePickFile(dem);
  form->btnInpDEMClick();
  EXPECT_EQ(form->demFile(), dem);
  EXPECT_TRUE(form->btnYes->isEnabled());
  form->edtElv->setText("0");
  // Elevation 0 is out of range, so the scripted UI expects a validation message and no output is
  // written.
  ui.expectValidation("Altura del sol");
  form->btnYes->click();
  EXPECT_FALSE(fs::exists(dir / "b5Tpg.rst"));
  form->edtElv->setText("45");
  form->btnYes->click();
  EXPECT_TRUE(fs::exists(dir / "b5Tpg.rst"));
  // The form stays usable for another run after a successful one.
  EXPECT_TRUE(form->btnYes->isEnabled());
  terraintest::screenshot(form, "TfrmTpg");
  // The form must fit a 1366 × 720 screen.
  EXPECT_LE(form->sizeHint().height(), 720);
  EXPECT_LE(form->sizeHint().width(), 1366);
  // Closing the map window first, then the form.
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top != form) top->close();
  form->btnClose->click();
  // Closing the form deletes it only once the deferred deletions are processed.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());
}

}  // namespace
