// DisplayFile and AddLayer: names resolved as the commands pass them, the layers they build, the
// current window, and collection fields joined to their table.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QScreen>

#include <cmath>

#include "platform/db/database.hpp"
#include "platform/gis/errors.hpp"
#include "platform/gis/mapview/display.hpp"
#include "platform/gis/mapview/map_window.hpp"
#include "platform/gis/tests/mapview_util.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/ui.hpp"

namespace {

namespace mt = mapview_test;
namespace fs = std::filesystem;
using gis::LayerSource;
using gis::MapLayer;

void closeAllMaps() {
  for (gis::MapWindow* w : gis::mapWindows()) w->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class MapDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    mt::app();
    closeAllMaps();
  }
  void TearDown() override { closeAllMaps(); }
  mt::TempDir dir;
  mt::TempDir resources;
  mt::EngineFolders folders{dir.folder(), {resources.folder()}};
  gis::Engine& engine = gis::Engine::instance();

  // A form of 300 x 400 at the screen's left edge, shown: the opener of the maps.
  static void showFormAtTheLeft(QWidget& form) {
    form.setWindowTitle("form");
    form.resize(300, 400);
    form.move(0, 40);
    form.show();
  }
};

// A collection "R": polygons 1, 2, 3 and a table whose rows give 1 and 2 a value (3 has none).
void writeCollection(const mt::TempDir& dir, const std::string& name = "R") {
  mt::writeFeatures(dir / "RgnPoly.vct", gis::ObjectType::Polygon,
                    {mt::squareFeature(1, 0, 0, 10), mt::squareFeature(2, 10, 0, 10), mt::squareFeature(3, 20, 0, 10)});
  if (fs::exists(dir / "Datos.mdb")) {
    mt::writeVlx(dir / (name + ".vlx"), "RgnPoly", "Datos", "Regiones", "Id");
    return;
  }
  db::Database d = db::create(dir / "Datos.mdb");
  d.exec("CREATE TABLE Regiones (Id INTEGER, ClvRgn REAL, Nombre TEXT, \"ICDEA(L/día)\" REAL)");
  d.exec("INSERT INTO Regiones VALUES (1, 10.5, 'Norte', 3), (2, 20, 'Centro', 4)");
  mt::writeVlx(dir / (name + ".vlx"), "RgnPoly", "Datos", "Regiones", "Id");
}

TEST_F(MapDisplay, NamesResolveByKindThenAsCollectionFields) {
  mt::writeGrid(dir / "Tot.rst", 2, 2, 1, {1, 2, 3, 4});
  mt::writeFeatures(dir / "Est.vct", gis::ObjectType::Point, {mt::pointFeature(1, 0.5, 0.5)});
  mt::writeGrid(resources / "Base.rst", 2, 2, 1, {1, 2, 3, 4});
  writeCollection(dir, "a.b");
  writeCollection(dir, "a");
  const std::vector<fs::path> res{resources.path()};
  struct Case {
    std::string text;
    int kind;
    LayerSource::Kind expected;
    std::string file;   // file name found
    std::string field;
  };
  const std::vector<Case> cases{
      {dir.folder() + "Tot", 0, LayerSource::Kind::Raster, "Tot.rst", ""},
      {dir.folder() + "TOT.RST", 1, LayerSource::Kind::Raster, "Tot.rst", ""},  // the extension wins
      {"tot", 0, LayerSource::Kind::Raster, "Tot.rst", ""},
      {"Est", -1, LayerSource::Kind::Vector, "Est.vct", ""},
      {"Est.vct", 0, LayerSource::Kind::Vector, "Est.vct", ""},
      {"Base", 0, LayerSource::Kind::Raster, "Base.rst", ""},                    // a resource folder
      {"Base", -1, LayerSource::Kind::Raster, "Base.rst", ""},
      {dir.folder() + "R.ClvRgn", 1, LayerSource::Kind::Collection, "R.vlx", "ClvRgn"},
      {dir.folder() + "a.b.ClvRgn", 1, LayerSource::Kind::Collection, "a.b.vlx", "ClvRgn"},  // longest prefix
      {dir.folder() + "a.b.c d", 1, LayerSource::Kind::Collection, "a.b.vlx", "c d"},
      {dir.folder() + "a.ICDEA(L/día)", 1, LayerSource::Kind::Collection, "a.vlx", "ICDEA(L/día)"},
      {"a.x.y", 1, LayerSource::Kind::Collection, "a.vlx", "x.y"},
  };
  writeCollection(dir, "R");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const LayerSource s = gis::resolveLayerSource(c.text, c.kind, dir.path(), res);
    EXPECT_EQ(s.kind, c.expected);
    EXPECT_EQ(s.file.filename().string(), c.file);
    EXPECT_EQ(s.field, c.field);
  }
  for (const std::string text : {"Nothing", "Tot.vct", "Est", "R.", ".x"}) {
    const int kind = text == "Est" ? 0 : 1;
    EXPECT_THROW(gis::resolveLayerSource(text, kind, dir.path(), res), gis::FormatError) << text;
  }
}

TEST_F(MapDisplay, DisplayFileOpensAWindowAndAddLayerAddsToTheCurrentOne) {
  mt::writeGrid(dir / "Tot.rst", 3, 2, 100, {1, 2, 3, 4, 5, 6});
  mt::writeFeatures(dir / "Est.vct", gis::ObjectType::Point, {mt::pointFeature(7, 50, 50), mt::pointFeature(8, 250, 150)});

  engine.DisplayFile(dir.folder() + "Tot", "Quant", 0, 1, 0, 0, 0, -1, "");
  gis::MapWindow* first = gis::currentMapWindow();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->windowTitle(), "Tot");
  ASSERT_EQ(first->layers().size(), 1u);
  const MapLayer& raster = *first->layers()[0];
  EXPECT_EQ(raster.kind, MapLayer::Kind::Raster);
  EXPECT_EQ(raster.paletteName, "Quant");
  EXPECT_EQ(raster.warning, "");
  EXPECT_EQ(raster.minX, 0);
  EXPECT_EQ(raster.maxX, 300);

  engine.AddLayer(dir.folder() + "Est.vct", "Pnt_C04UniformRed1", 1, 0, 255);
  ASSERT_EQ(first->layers().size(), 2u);
  const MapLayer& points = *first->layers()[1];
  EXPECT_EQ(points.kind, MapLayer::Kind::Vector);
  EXPECT_EQ(points.vector.features.size(), 2u);
  EXPECT_GT(points.style.colour.r, 150);
  EXPECT_FALSE(points.style.graduated);
  // The list shows the top layer first, both ticked.
  ASSERT_EQ(first->layerList()->count(), 2);
  EXPECT_EQ(first->layerList()->item(0)->text(), "Est.vct");
  EXPECT_EQ(first->layerList()->item(0)->checkState(), Qt::Checked);
  // The status line gives the position and the value of the raster under it, while it is shown.
  EXPECT_NE(first->describePosition(150, 150).toStdString().find("Tot: 2"), std::string::npos);
  first->layerList()->item(1)->setCheckState(Qt::Unchecked);
  EXPECT_FALSE(first->layers()[0]->visible);
  EXPECT_EQ(first->describePosition(150, 150).toStdString().find("Tot:"), std::string::npos);
  first->setLayerVisible(0, true);
  EXPECT_NE(first->describePosition(250, 50).toStdString().find("Tot: 6"), std::string::npos);
  EXPECT_EQ(first->describePosition(500, 50).toStdString().find("Tot:"), std::string::npos);

  engine.DisplayFile("Tot", "UnipolarWblue", 0, 1, 0, 0, 0, -1, "Total runoff");
  gis::MapWindow* second = gis::currentMapWindow();
  ASSERT_NE(second, first);
  EXPECT_EQ(second->windowTitle(), "Total runoff");
  EXPECT_EQ(second->layers()[0]->paletteName, "UnipolarWblue");
  engine.AddLayer("Est", "LineSldUniformBlue2");
  EXPECT_EQ(second->layers().size(), 2u);
  EXPECT_EQ(first->layers().size(), 2u);

  // Closing the current window makes the one before it current again.
  second->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(gis::currentMapWindow(), first);
  // With no window open AddLayer opens one.
  closeAllMaps();
  engine.AddLayer("Est", "");
  ASSERT_NE(gis::currentMapWindow(), nullptr);
  EXPECT_EQ(gis::currentMapWindow()->windowTitle(), "Est");
}

TEST_F(MapDisplay, AMissingLayerIsAnErrorAndOpensNoWindow) {
  EXPECT_THROW(engine.DisplayFile("Nada", "Quant", 0), gis::FormatError);
  EXPECT_EQ(gis::currentMapWindow(), nullptr);
  EXPECT_THROW(engine.AddLayer("Nada", "Qual"), gis::FormatError);
  EXPECT_EQ(gis::currentMapWindow(), nullptr);
}

TEST_F(MapDisplay, UnknownSymbolsAndPalettesShowWithDefaultsAndAWarning) {
  mt::writeGrid(dir / "Tot.rst", 2, 1, 1, {1, 2});
  mt::writeFeatures(dir / "Lin.vct", gis::ObjectType::Line, {{1, {{{0, 0}, {1, 1}}}}});
  engine.DisplayFile("Tot", "Rainbow7", 0);
  engine.AddLayer("Lin", "LineZigzagMauve9");
  const auto& layers = gis::currentMapWindow()->layers();
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(layers[0]->paletteName, "Quant");
  EXPECT_NE(layers[0]->warning.find("Rainbow7"), std::string::npos);
  EXPECT_EQ(layers[1]->style.colour, gis::defaultVectorStyle(gis::ObjectType::Line).colour);
  EXPECT_NE(layers[1]->warning.find("LineZigzagMauve9"), std::string::npos);
}

TEST_F(MapDisplay, ACollectionFieldIsDrawnByTheValuesOfItsTable) {
  writeCollection(dir);
  engine.DisplayFile(dir.folder() + "R.clvrgn", "Qual", 1, 1, 0, 0, 0, -1, "");
  gis::MapWindow* w = gis::currentMapWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "R.clvrgn");
  const MapLayer& l = *w->layers().at(0);
  EXPECT_EQ(l.field, "ClvRgn");  // the stored name
  EXPECT_TRUE(l.style.graduated);
  EXPECT_EQ(l.style.paletteName, "Qual");
  EXPECT_TRUE(l.style.fill);
  ASSERT_EQ(l.values.size(), 3u);
  EXPECT_EQ(l.values[0], 10.5);
  EXPECT_EQ(l.values[1], 20);
  EXPECT_TRUE(std::isnan(l.values[2]));
  EXPECT_EQ(l.valueMin, 10.5);
  EXPECT_EQ(l.valueMax, 20);
  // Different values, different colours; the status line gives the value under the cursor.
  EXPECT_NE(l.valueColour(l.values[0]), l.valueColour(l.values[1]));
  EXPECT_NE(w->describePosition(15, 5).toStdString().find("R.clvrgn: 20"), std::string::npos);

  // A text field is shown by categories, in their sorted order.
  engine.AddLayer(dir.folder() + "R.NOMBRE", "");
  const MapLayer& names = *w->layers().at(1);
  EXPECT_EQ(names.field, "Nombre");
  EXPECT_EQ(names.categories, (std::vector<std::string>{"Centro", "Norte"}));
  EXPECT_EQ(names.valueText(names.values[0]), "Norte");
  EXPECT_EQ(names.valueText(names.values[1]), "Centro");
  EXPECT_TRUE(names.style.graduated);

  // Field names with brackets, slashes and accents.
  engine.AddLayer(dir.folder() + "R.ICDEA(L/día)", "PolyUnipolarWblue");
  EXPECT_EQ(w->layers().at(2)->values[1], 4);

  // A symbol of one colour is honoured: 4.104 outlines a collection field in red.
  engine.AddLayer(dir.folder() + "R.ClvRgn", "PolyOutUniformRed2");
  EXPECT_FALSE(w->layers().at(3)->style.graduated);
  EXPECT_FALSE(w->layers().at(3)->style.fill);

  EXPECT_THROW(engine.AddLayer(dir.folder() + "R.NoSuchField", "Qual"), gis::FormatError);
}

TEST_F(MapDisplay, ACollectionsFilesAreFoundInTheFoldersThenBesideTheLinkFile) {
  // The .vlx in a sub-folder; its vector in a resource folder, its database beside it.
  fs::create_directories(dir / "sub");
  mt::writeFeatures(resources / "RgnPoly.vct", gis::ObjectType::Polygon, {mt::squareFeature(1, 0, 0, 10)});
  db::Database d = db::create(dir / "sub" / "Datos.mdb");
  d.exec("CREATE TABLE T (Id INTEGER, V REAL)");
  d.exec("INSERT INTO T VALUES (1, 5)");
  mt::writeVlx(dir / "sub" / "C.vlx", "RgnPoly.vct", "Datos", "T", "Id");
  engine.DisplayFile((dir / "sub" / "C.V").string(), "Qual", 1);
  EXPECT_EQ(gis::currentMapWindow()->layers().at(0)->values, std::vector<double>{5});
}

}  // namespace

namespace {

// A zone map: the legend lists every value drawn (the background 0 too, which its documentation
// leaves out) and gives its notes whole, wrapped to the legend's width.
TEST_F(MapDisplay, TheLegendListsEveryValueDrawnAndKeepsItsNotesWhole) {
  gis::WriteOptions options;
  options.valueUnits = "unspecified units of a long name";
  options.legend = {{1, "Norte"}, {2, "Centro"}, {3, "Sur"}};
  gis::writeRaster(dir / "Zonas.rst", gistest::cellFrame(2, 2, 1), gis::DataType::Integer,
                   std::vector<float>{0, 1, 2, 3}, options);
  engine.DisplayFile("Zonas", "UnipolarWblue", 0);
  ASSERT_NE(gis::currentMapWindow(), nullptr);
  const QStringList texts = gis::currentMapWindow()->legend()->texts();
  EXPECT_TRUE(texts.contains("0")) << texts.join(" | ").toStdString();
  EXPECT_TRUE(texts.contains("1  Norte")) << texts.join(" | ").toStdString();
  EXPECT_TRUE(texts.contains("3  Sur")) << texts.join(" | ").toStdString();
  bool wholeNote = false;
  for (const QString& t : texts) wholeNote = wholeNote || t.endsWith("unspecified units of a long name");
  EXPECT_TRUE(wholeNote) << texts.join(" | ").toStdString();

  // A small whole-valued map without a legend lists its values; a real-valued one keeps its bar.
  mt::writeGrid(dir / "Clases.rst", 2, 2, 1, {0, 5, 5, 7}, gis::DataType::Byte);
  engine.DisplayFile("Clases", "Qual", 0);
  const QStringList classes = gis::currentMapWindow()->legend()->texts();
  EXPECT_TRUE(classes.contains("0") && classes.contains("5") && classes.contains("7")) << classes.join(" | ").toStdString();
}

// A new map window opens beside the form that asked for it, within the screen.
TEST_F(MapDisplay, ANewMapOpensBesideItsFormWithinTheScreen) {
  mt::writeGrid(dir / "Tot.rst", 2, 2, 1, {1, 2, 3, 4});
  QWidget form;
  showFormAtTheLeft(form);
  QApplication::setActiveWindow(&form);
  engine.DisplayFile("Tot", "Quant", 0);
  gis::MapWindow* map = gis::currentMapWindow();
  ASSERT_NE(map, nullptr);
  const QRect available = form.screen()->availableGeometry();
  EXPECT_TRUE(available.contains(map->frameGeometry())) << map->frameGeometry().x() << "," << map->frameGeometry().y()
                                                       << " " << map->frameGeometry().width() << "x"
                                                       << map->frameGeometry().height();
  EXPECT_FALSE(map->frameGeometry().intersects(form.frameGeometry()));
}

// The maps a form's command opens stand apart from it (no owner), beside it, each at its own place.
TEST_F(MapDisplay, MapsOfOneFormStandApartEachAtItsOwnPlace) {
  mt::writeGrid(dir / "Tot.rst", 2, 2, 1, {1, 2, 3, 4});
  QWidget form;
  showFormAtTheLeft(form);
  std::vector<QPoint> corners;
  for (int k = 0; k < 4; ++k) {
    ui::OwnerScope scope(&form);
    engine.DisplayFile("Tot", "Quant", 0);
    gis::MapWindow* map = gis::currentMapWindow();
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(ui::isApart(map));
    EXPECT_FALSE(map->frameGeometry().intersects(form.frameGeometry())) << k;
    EXPECT_GE(map->width(), ui::kLeastApartWidth);
    EXPECT_GE(map->height(), ui::kLeastApartHeight);
    for (const QPoint& c : corners) EXPECT_NE(map->frameGeometry().topLeft(), c) << k;
    corners.push_back(map->frameGeometry().topLeft());
  }
}

}  // namespace
