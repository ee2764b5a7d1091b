// What a map window draws: a raster through its palette with a point layer over it. With
// MAPVIEW_SCREENSHOT set to a file name the window is also saved there as a picture (run under a
// real X server to look at it).
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QStatusBar>

#include <cmath>
#include <cstdlib>

#include "platform/db/database.hpp"
#include "platform/gis/mapview/map_window.hpp"
#include "platform/gis/tests/mapview_util.hpp"

namespace {

namespace mt = mapview_test;
namespace fs = std::filesystem;

void settle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A 300 x 200 surface of two hills on a slope, 30 m cells, in UTM-like coordinates.
void writeSurface(const fs::path& rst, gis::Frame& frame) {
  frame.cols = 300, frame.rows = 200;
  frame.minX = 500000, frame.maxX = 500000 + 300 * 30.0;
  frame.minY = 2100000, frame.maxY = 2100000 + 200 * 30.0;
  std::vector<float> cells(frame.cellCount());
  for (int r = 0; r < frame.rows; ++r)
    for (int c = 0; c < frame.cols; ++c) {
      const double x = c / 300.0, y = r / 200.0;
      const double h = 1200 + 400 * x + 900 * std::exp(-((x - 0.3) * (x - 0.3) + (y - 0.4) * (y - 0.4)) / 0.02) +
                       600 * std::exp(-((x - 0.75) * (x - 0.75) + (y - 0.7) * (y - 0.7)) / 0.01);
      cells[std::size_t(r) * frame.cols + c] = float(h);
    }
  gis::WriteOptions options;
  options.title = "Elevation";
  options.valueUnits = "meters";
  gis::writeRaster(rst, frame, gis::DataType::Real, cells, options);
}

TEST(MapRender, ARasterThroughItsPaletteWithPointsOverIt) {
  mt::app();
  mt::TempDir dir;
  mt::EngineFolders folders(dir.folder());
  gis::Frame f;
  writeSurface(dir / "Elevacion.rst", f);
  std::vector<gis::Feature> stations;
  const double px[] = {0.1, 0.3, 0.5, 0.62, 0.8, 0.9, 0.45, 0.2};
  const double py[] = {0.2, 0.6, 0.5, 0.15, 0.3, 0.85, 0.9, 0.85};
  for (int i = 0; i < 8; ++i)
    stations.push_back(mt::pointFeature(i + 1, f.minX + px[i] * (f.maxX - f.minX), f.minY + py[i] * (f.maxY - f.minY)));
  mt::writeFeatures(dir / "Estaciones.vct", gis::ObjectType::Point, stations);

  gis::Engine& engine = gis::Engine::instance();
  engine.DisplayFile(dir.folder() + "Elevacion", "Quant", 0, 1, 0, 0, 0, -1, "");
  engine.AddLayer(dir.folder() + "Estaciones.vct", "Pnt_C04UniformRed1", 1, 0, 255);
  gis::MapWindow* w = gis::currentMapWindow();
  ASSERT_NE(w, nullptr);
  w->resize(1000, 700);
  w->show();
  settle(300);

  gis::MapCanvas* canvas = w->canvas();
  // The status line after the pointer moves over the first station's cell.
  const QPointF at = canvas->toScreen(QPointF(stations[2].parts[0][0].x + 200, stations[2].parts[0][0].y + 200));
  QMouseEvent move(QEvent::MouseMove, at, canvas->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(canvas, &move);
  const QString status = w->statusBar()->findChild<QLabel*>()->text();
  EXPECT_TRUE(status.contains("X: 5")) << status.toStdString();
  EXPECT_TRUE(status.contains("Elevacion: ")) << status.toStdString();

  const QImage image = canvas->grab().toImage();
  // The whole raster is in view after the fit: its corners' cells are drawn in their colours.
  const gis::MapLayer& raster = *w->layers()[0];
  for (auto [c, r] : {std::pair{1, 1}, std::pair{298, 1}, std::pair{1, 198}, std::pair{298, 198}, std::pair{60, 150}}) {
    const QPoint s = canvas->toScreen(QPointF(f.centreX(c), f.centreY(r))).toPoint();
    ASSERT_TRUE(image.rect().contains(s));
    EXPECT_EQ(image.pixel(s) & 0xffffff, raster.cellColour(raster.raster.at(c, r)) & 0xffffff) << c << " " << r;
  }
  // Each station is a red disc over it.
  for (const gis::Feature& s : stations) {
    const QColor p = image.pixelColor(canvas->toScreen(QPointF(s.parts[0][0].x, s.parts[0][0].y)).toPoint());
    EXPECT_GT(p.red(), 150);
    EXPECT_LT(p.green(), 90);
  }

  if (const char* out = std::getenv("MAPVIEW_SCREENSHOT")) w->grab().save(QString::fromLocal8Bit(out));
  w->close();
}

TEST(MapRender, ALargeRasterZoomedOutIsDrawnFromItsCoarseCopiesInPlace) {
  mt::app();
  mt::TempDir dir;
  mt::EngineFolders folders(dir.folder());
  // 3000 x 2000 cells in blocks of 200 x 200 with codes 1..(15 x 10): any sampling of a block
  // gives its code, so the picture can be checked block by block.
  const int cols = 3000, rows = 2000, block = 200;
  std::vector<float> cells(std::size_t(cols) * rows);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) cells[std::size_t(r) * cols + c] = float((r / block) * 15 + c / block + 1);
  mt::writeGrid(dir / "big.rst", cols, rows, 5.0, cells, gis::DataType::Byte);
  gis::Engine::instance().DisplayFile("big", "Qual", 0);
  gis::MapWindow* w = gis::currentMapWindow();
  w->resize(900, 650);
  w->show();
  settle(200);
  gis::MapCanvas* canvas = w->canvas();
  const gis::MapLayer& layer = *w->layers()[0];
  ASSERT_FALSE(layer.pyramid.empty());
  ASSERT_LT(canvas->pixelsPerUnit() * 5.0, 0.5) << "the whole raster in view needs the coarse copies";
  const gis::Frame& f = layer.raster.frame();
  for (int pass = 0; pass < 2; ++pass) {
    const QImage image = canvas->grab().toImage();
    int checked = 0;
    for (int br = 0; br < rows / block; br += 3)
      for (int bc = 0; bc < cols / block; bc += 2) {
        const int c = bc * block + block / 2, r = br * block + block / 2;
        const QPointF s = canvas->toScreen(QPointF(f.centreX(c), f.centreY(r)));
        if (!image.rect().contains(s.toPoint())) continue;
        EXPECT_EQ(image.pixel(s.toPoint()) & 0xffffff, layer.cellColour(cells[std::size_t(r) * cols + c]) & 0xffffff)
            << "pass " << pass << " block " << bc << "," << br;
        ++checked;
      }
    EXPECT_GE(checked, 4) << "pass " << pass;
    // Zoomed in past one cell per pixel the cells themselves are drawn.
    canvas->zoomBy(4, QPointF(canvas->width() / 2.0, canvas->height() / 2.0));
    ASSERT_GT(canvas->pixelsPerUnit() * 5.0, 0.5);
  }
  w->close();
}

TEST(MapRender, ACollectionFieldFillsEachPolygonWithTheColourOfItsValue) {
  mt::app();
  mt::TempDir dir;
  mt::EngineFolders folders(dir.folder());
  std::vector<gis::Feature> squares;
  for (int i = 0; i < 6; ++i) squares.push_back(mt::squareFeature(i + 1, (i % 3) * 1000.0, (i / 3) * 1000.0, 1000));
  mt::writeFeatures(dir / "Rgn.vct", gis::ObjectType::Polygon, squares);
  {
    db::Database d = db::create(dir / "Rgn.mdb");
    d.exec("CREATE TABLE Rgn (Id INTEGER, ClvRgn INTEGER)");
    d.exec("INSERT INTO Rgn VALUES (1, 1), (2, 2), (3, 3), (4, 1), (5, 2)");  // 6 has no row
  }
  mt::writeVlx(dir / "R.vlx", "Rgn", "Rgn", "Rgn", "Id");
  mt::writeFeatures(dir / "Rio.vct", gis::ObjectType::Line, {{1, {{{100, 100}, {1500, 1200}, {2900, 1900}}}}});
  gis::Engine::instance().DisplayFile(dir.folder() + "R.ClvRgn", "Qual", 1, 0, 0, 0, 0, -1, "");
  gis::Engine::instance().AddLayer(dir.folder() + "Rio", "LineSldUniformBlue2");
  gis::MapWindow* w = gis::currentMapWindow();
  w->resize(900, 650);
  w->show();
  settle(200);
  const gis::MapLayer& l = *w->layers()[0];
  const QImage image = w->canvas()->grab().toImage();
  for (std::size_t i = 0; i < squares.size(); ++i) {
    // A point inside the square away from the river.
    const double x = (i % 3) * 1000.0 + 800, y = (i / 3) * 1000.0 + 150;
    const QColor p = image.pixelColor(w->canvas()->toScreen(QPointF(x, y)).toPoint());
    if (i == 5) {
      EXPECT_EQ(p, QColor(200, 200, 200)) << "a feature without a value is grey";
    } else {
      const gis::Rgb c = l.valueColour(l.values[i]);
      EXPECT_EQ(p, QColor(c.r, c.g, c.b)) << i;
    }
  }
  if (const char* out = std::getenv("MAPVIEW_SCREENSHOT_COLLECTION")) w->grab().save(QString::fromLocal8Bit(out));
  w->close();
}

}  // namespace
