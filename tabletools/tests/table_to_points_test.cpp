// Tables of each source kind turned into point collections through the real engine: the vector
// read back by GDAL's IDRISI driver, the result table and the link file against the input table.
#include <ogr_srs_api.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>

#include "fixture.hpp"
#include "platform/base/files.hpp"
#include "platform/base/testing/folders.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/vector.hpp"
#include "platform/db/database.hpp"
#include "platform/db/sources/table_source.hpp"
#include "tabletools/table_to_points.hpp"

namespace {

using tabletools_test::fixtures;
using tabletools_test::Point;
using tabletools_test::readByGdal;

tabletools::TableToPoints request(const std::string& W, const std::string& G, const std::string& table,
                                  const std::string& link, const std::string& x, const std::string& y,
                                  const std::string& name) {
  tabletools::TableToPoints r;
  r.workingFolder = W;
  r.table = table;
  r.linkField = link;
  r.x.field1 = x;
  r.y.field1 = y;
  r.inputRef = G + "latlong.ref";
  r.outputRef = G + "latlong.ref";
  r.outputName = name;
  return r;
}

class TableToPoints : public tabletools_test::WorkFolder {
 protected:
  // Runs the conversion and checks vector, table and link file against the expected points.
  void convertAndCheck(db::Database& source, const tabletools::TableToPoints& rq, const std::vector<Point>& expected) {
    auto result = tabletools::convertTableToPoints(source, rq);
    EXPECT_EQ(result.points, (long long)expected.size());
    auto pts = readByGdal(W() + rq.outputName + ".vct");
    ASSERT_EQ(pts.size(), expected.size());
    for (std::size_t i = 0; i < pts.size(); ++i) {
      EXPECT_NEAR(pts[i].x, expected[i].x, 1e-6) << i;
      EXPECT_NEAR(pts[i].y, expected[i].y, 1e-6) << i;
      EXPECT_EQ(pts[i].id, expected[i].id) << i;
    }
    auto vlx = base::readTextLines(W() + rq.outputName + ".vlx");
    ASSERT_EQ(vlx.size(), 5u);
    EXPECT_EQ(vlx[0], "vector file : " + rq.outputName);
    EXPECT_EQ(vlx[4], "link field  : " + result.linkField);
    db::Database out = db::open(W() + rq.outputName + ".mdb");
    auto cols = out.columns(rq.outputName);
    EXPECT_EQ(cols[0].name, result.linkField);
    EXPECT_EQ(cols[0].typeWord, "integer");
    EXPECT_EQ(out.rowCount(rq.outputName), (long long)expected.size());
    // Temporaries are gone, the documentation of the table is there.
    EXPECT_TRUE(base::listMatching(W(), "~$~*.*").empty());
    EXPECT_FALSE(base::listMatching(W(), "*.adc").empty());
  }
};

std::vector<Point> stationsFromCsvTwin(double xmin = -1e9, double xmax = 1e9) {
  std::ifstream in(fixtures() / "excel" / "estaciones.csv");
  std::string line;
  std::getline(in, line);
  std::vector<Point> out;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::vector<std::string> f;
    std::size_t p = 0, q;
    while ((q = line.find(',', p)) != std::string::npos) f.push_back(line.substr(p, q - p)), p = q + 1;
    f.push_back(line.substr(p));
    double x = std::stod(f[2]), y = std::stod(f[3]);
    if (x >= xmin && x <= xmax) out.push_back({x, y, std::stoll(f[0])});
  }
  return out;
}

TEST_F(TableToPoints, WorkbookWithNegativeLongitudes) {
  auto file = fixtures() / "excel" / "estaciones.xls";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "fixtures missing";
  db::Database src = db::openSource(file, ".xls");
  auto rq = request(W(), G(), "Estaciones$", "Clave", "Longitud", "Latitud", "estaciones");
  // "Grados" unchecked: both hemisphere boxes are checked and hidden; the west stays west.
  convertAndCheck(src, rq, stationsFromCsvTwin());
  db::Database out = db::open(W() + "estaciones.mdb");
  EXPECT_EQ(out.scalar("SELECT \"Nombre\" FROM \"estaciones\" WHERE \"Clave\" = 1005").toText(), "Tres Ríos");
  auto cols = out.columns("estaciones");
  EXPECT_EQ(cols[1].name, "Longitud");
  EXPECT_EQ(cols[2].name, "Latitud");
  EXPECT_EQ(cols[3].name, "Nombre");
}

TEST_F(TableToPoints, TypedRectangleKeepsOnlyTheRowsInside) {
  auto file = fixtures() / "excel" / "estaciones.xls";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "fixtures missing";
  db::Database src = db::openSource(file, ".xls");
  auto rq = request(W(), G(), "Estaciones$", "Clave", "Longitud", "Latitud", "dentro");
  rq.rectangle = tabletools::Rectangle{"-99,5", "-99.1", "0", "90", "", false};
  convertAndCheck(src, rq, stationsFromCsvTwin(-99.5, -99.1));
  rq.rectangle = tabletools::Rectangle{"-99.5", "-99.1 OR 1=1", "0", "90", "", false};
  EXPECT_THROW(tabletools::convertTableToPoints(src, rq), std::runtime_error);
  // A bound that reads two ways is refused naming both readings.
  rq.rectangle = tabletools::Rectangle{"-99.5", "-99,100", "0", "90", "", false};
  try {
    tabletools::convertTableToPoints(src, rq);
    ADD_FAILURE() << "\"-99,100\" was read";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "El límite X máximo (-99,100) puede ser -99100 con separador de miles o -99.100 con coma decimal: "
              "escriba el número sin separador de miles (-99100) o con cuatro decimales (-99,1000).");
  }
}

TEST_F(TableToPoints, TextFileWithDegreesMinutesSecondsAndAutonumber) {
  std::ofstream(data() + "est.csv") << "Nombre,GLon,MLon,SLon,H,GLat,MLat\n"
                                       "A,99,30,36,W,19,15\n"
                                       "B,99,0,0,E,19,30\n"
                                       "C,,10,0,W,19,0\n"
                                       "D,98,45,0,o,,0\n"
                                       "E,1,0,0,w,20,6\n";
  db::Database src = db::openSource(data() + "est.csv", ".csv");
  auto rq = request(W(), G(), "est#csv", "Autonumérica", "GLon", "GLat", "dms");
  rq.x.degrees = true;
  rq.x.minutes = "MLon";
  rq.x.seconds = "SLon";
  rq.x.orientation = "H";
  rq.y.degrees = true;
  rq.y.minutes = "MLat";
  rq.y.positive = true;
  rq.y.negative = false;  // "Norte"
  // Rows without longitude degrees or without latitude degrees make no point; ids number the rest.
  // The rows are numbered before the empty ones are dropped, as the identity column of the copy was.
  convertAndCheck(src, rq, {{-99.51, 19.25, 1}, {99, 19.5, 2}, {-1, 20.1, 5}});
  db::Database out = db::open(W() + "dms.mdb");
  auto cols = out.columns("dms");
  EXPECT_EQ(cols[0].name, "Idr_Id");
  EXPECT_EQ(cols[1].name, "LngDcm");
  EXPECT_EQ(cols[2].name, "LttDcm");
}

TEST_F(TableToPoints, AColumnNamedLikeTheRowNumberChangesNeitherOrderNorNumbering) {
  // A source column "rowid" would hide SQLite's row number: rows ordered and numbered by it come out
  // as 3, 1, 2 or numbered 2, 2, 3. The file's own order and numbers 1, 2, 3 are expected.
  std::ofstream(data() + "est.csv") << "rowid,Lon,Lat\n"
                                       "3,-99.5,19.5\n"
                                       "1,-98.5,20.5\n"
                                       "2,-97.5,21.5\n";
  db::Database src = db::openSource(data() + "est.csv", ".csv");
  auto rq = request(W(), G(), "est#csv", "Autonumérica", "Lon", "Lat", "filas");
  convertAndCheck(src, rq, {{-99.5, 19.5, 1}, {-98.5, 20.5, 2}, {-97.5, 21.5, 3}});
  db::Database out = db::open(W() + "filas.mdb");
  db::Cursor c = out.query("SELECT \"rowid\" FROM \"filas\" ORDER BY _rowid_");
  std::vector<long long> kept;
  while (c.next()) kept.push_back(c.value(0).integer());
  EXPECT_EQ(kept, (std::vector<long long>{3, 1, 2}));  // the user's column is kept as it was
}

TEST_F(TableToPoints, SQLiteSourceAndProjection) {
  // A SQLite ".mdb" source: the suite's own databases.
  {
    db::Database d = db::create(data() + "est.mdb");
    d.exec("CREATE TABLE \"Puntos de agua\" (\"Id\" INTEGER, \"Lon\" DOUBLE, \"Lat\" DOUBLE)");
    d.exec("INSERT INTO \"Puntos de agua\" VALUES (7, -99.1, 19.4), (9, -98.6, 20.1)");
  }
  db::Database src = db::openSource(data() + "est.mdb", ".mdb");
  auto rq = request(W(), G(), "puntos de agua", "Id", "Lon", "Lat", "utm");
  rq.outputRef = G() + "utm-14n.ref";
  auto result = tabletools::convertTableToPoints(src, rq);
  EXPECT_EQ(result.points, 2);
  // PROJ through OSR as the oracle of the projection.
  OGRSpatialReferenceH ll = OSRNewSpatialReference(nullptr), utm = OSRNewSpatialReference(nullptr);
  OSRImportFromEPSG(ll, 4326);
  OSRSetAxisMappingStrategy(ll, OAMS_TRADITIONAL_GIS_ORDER);
  OSRImportFromEPSG(utm, 32614);
  OSRSetAxisMappingStrategy(utm, OAMS_TRADITIONAL_GIS_ORDER);
  OGRCoordinateTransformationH ct = OCTNewCoordinateTransformation(ll, utm);
  double xs[2] = {-99.1, -98.6}, ys[2] = {19.4, 20.1};
  OCTTransform(ct, 2, xs, ys, nullptr);
  auto pts = readByGdal(W() + "utm.vct");
  ASSERT_EQ(pts.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(pts[i].x, xs[i], 0.01);
    EXPECT_NEAR(pts[i].y, ys[i], 0.01);
  }
  EXPECT_EQ(pts[1].id, 9);
  EXPECT_TRUE(std::filesystem::exists(W() + "utmInp.vct"));
  OCTDestroyCoordinateTransformation(ct);
  OSRDestroySpatialReference(ll);
  OSRDestroySpatialReference(utm);
}

// A rectangle's file lies in the result's system, as the run takes it: one in another system is
// refused before anything is written, naming the file and both systems; in the result's system it
// keeps the rows inside it.
TEST_F(TableToPoints, RectangleFileInAnotherSystemThanTheResult) {
  std::ofstream(data() + "e.csv") << "K,X,Y\n1,-99,19\n2,-98.2,19.5\n";
  db::Database src = db::openSource(data() + "e.csv", ".csv");
  // The same rectangle around point 1 in degrees and in UTM 14 north (its corners at -99.1 to
  // -98.9 and 18.9 to 19.1 lie within 489468 to 510532 and 2089765 to 2111896 there, by PROJ).
  auto box = [&](const std::string& name, const std::string& system, double x0, double x1, double y0, double y1) {
    gis::VectorDoc doc;
    doc.objectType = gis::ObjectType::Polygon;
    doc.refSystem = system;
    gis::writeVector(data() + name + ".vct", gis::ObjectType::Polygon,
                     {{1, {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}}}}, doc);
    gis::Frame f;
    f.cols = f.rows = 2;
    f.minX = x0, f.maxX = x1, f.minY = y0, f.maxY = y1;
    f.refSystem = system;
    gis::writeRaster(data() + name + ".rst", f, gis::DataType::Byte, std::vector<float>(4, 1.0f));
  };
  box("grados", "latlong", -99.1, -98.9, 18.9, 19.1);
  box("utm", "utm-14n", 489468, 510532, 2089765, 2111896);
  struct Row {
    const char* file;
    bool raster;
    std::string refusal;  // "" when the rectangle keeps point 1
  };
  auto refusal = [&](const std::string& file) {
    return "El límite de zona " + data() + file + " está en el sistema de referencia \"utm-14n\" y el sistema de "
           "georeferencia del resultado en \"latlong\": el rectángulo se tomaría en el sistema del resultado y no "
           "sería el del límite. Elija como sistema de georeferencia del resultado el del límite, o un límite en el "
           "sistema del resultado.";
  };
  const Row rows[] = {
      {"utm", false, refusal("utm.vct")},
      {"utm", true, refusal("utm.rst")},
      {"grados", false, ""},
      {"grados", true, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.file) + (row.raster ? ".rst" : ".vct"));
    std::filesystem::remove(W() + "e.vlx");
    auto rq = request(W(), G(), "e#csv", "K", "X", "Y", "e");
    rq.rectangle = tabletools::Rectangle{"", "", "", "", data() + row.file, row.raster};
    if (row.refusal.empty()) {
      EXPECT_EQ(tabletools::rectangleSystemProblem(rq), "");
      convertAndCheck(src, rq, {{-99, 19, 1}});
      continue;
    }
    EXPECT_EQ(tabletools::rectangleSystemProblem(rq), row.refusal);
    const auto work = testsupport::folderBytes(W()), input = testsupport::folderBytes(data());
    const auto identities = testsupport::folderIdentities(W());
    try {
      tabletools::convertTableToPoints(src, rq);
      ADD_FAILURE() << "converted";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), row.refusal);
    }
    EXPECT_EQ(testsupport::folderDifferences(work, testsupport::folderBytes(W())), std::vector<std::string>{});
    EXPECT_EQ(testsupport::folderDifferences(input, testsupport::folderBytes(data())), std::vector<std::string>{});
    EXPECT_EQ(testsupport::folderIdentities(W()), identities);
  }
}

TEST_F(TableToPoints, NullLinkValuesAreRefusedBeforeAnyOutputChanges) {
  std::ofstream(data() + "e.csv") << "K,X,Y\n1,-99,19\n,-98,20\n";
  db::Database src = db::openSource(data() + "e.csv", ".csv");
  auto rq = request(W(), G(), "e#csv", "K", "X", "Y", "e");
  EXPECT_THROW(tabletools::convertTableToPoints(src, rq), std::runtime_error);
  EXPECT_FALSE(std::filesystem::exists(W() + "e.mdb"));
  EXPECT_FALSE(std::filesystem::exists(W() + "e.vlx"));
}

// Rows with an empty X or Y make no point and are counted; a table without any row with both
// coordinates, a text field as a coordinate, or a rectangle that keeps no row are refused before
// anything is written, and an existing collection of that name stays as it was.
TEST_F(TableToPoints, WhatGivesNoPointIsCountedOrRefusedBeforeWriting) {
  std::ofstream(data() + "e.csv") << "K,X,Y,Nombre\n1,-99,19,a\n2,,20,b\n3,-98,,c\n4,-97.5,19.5,d\n";
  db::Database src = db::openSource(data() + "e.csv", ".csv");
  auto rq = request(W(), G(), "e#csv", "K", "X", "Y", "e");
  convertAndCheck(src, rq, {{-99, 19, 1}, {-97.5, 19.5, 4}});
  EXPECT_EQ(tabletools::convertTableToPoints(src, rq).droppedRows, 2);
  const auto before = base::readFileBytes(W() + "e.mdb");

  struct Case {
    std::string text, x, y, rectangleMaxX, says;
  };
  for (const Case& c : {Case{"K,X,Y\n", "X", "Y", "", "no tiene registros"},
                        Case{"K,X,Y\n1,,19\n2,-98,\n", "X", "Y", "", "Ningún registro"},
                        Case{"K,X,Y,Nombre\n1,-99,19,a\n", "Nombre", "Y", "", "El campo Nombre"},
                        Case{"K,X,Y\n1,-99,19\n", "X", "Y", "-100", "rectángulo"}}) {
    SCOPED_TRACE(c.says);
    std::ofstream(data() + "v.csv", std::ios::trunc) << c.text;
    db::Database v = db::openSource(data() + "v.csv", ".csv");
    auto r = request(W(), G(), "v#csv", "K", c.x, c.y, "e");
    if (!c.rectangleMaxX.empty()) r.rectangle = tabletools::Rectangle{"-180", c.rectangleMaxX, "-90", "90", "", false};
    try {
      tabletools::convertTableToPoints(v, r);
      ADD_FAILURE() << "converted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
    EXPECT_EQ(base::readFileBytes(W() + "e.mdb"), before);
    EXPECT_TRUE(base::listMatching(W(), "~$~*.*").empty());
  }
}

// Coordinates held as text, as spreadsheets and other programs leave them: a decimal comma is a
// decimal separator (in degrees, minutes and seconds too), an empty text is no coordinate, and a mark
// that is no number is refused naming the table, the field, the row and the value, with the working
// folder (here holding a collection of that name) as it was.
TEST_F(TableToPoints, CoordinatesWrittenAsTextAreReadAsNumbersOrRefused) {
  {
    db::Database d = db::create(data() + "t.mdb");
    d.exec("CREATE TABLE \"E\" (\"Clave\" INTEGER, \"Lon\" TEXT, \"Lat\" TEXT, \"Min\" TEXT)");
    d.exec("INSERT INTO \"E\" VALUES (4, '-99,5', '19,25', '30,6'), (5, '', '19', '0'), (6, ' -98,75 ', '20', '1,2')");
  }
  db::Database src = db::openSource(data() + "t.mdb", ".mdb");
  auto rq = request(W(), G(), "E", "Clave", "Lon", "Lat", "t");
  convertAndCheck(src, rq, {{-99.5, 19.25, 4}, {-98.75, 20, 6}});
  EXPECT_EQ(tabletools::convertTableToPoints(src, rq).droppedRows, 1);
  // Degrees and minutes: 19,25 degrees and 30,6 minutes are 19.76; 20 degrees and 1,2 minutes 20.02.
  auto dm = request(W(), G(), "E", "Clave", "Lon", "Lat", "dm");
  dm.y.degrees = true;
  dm.y.minutes = "Min";
  convertAndCheck(src, dm, {{-99.5, 19.76, 4}, {-98.75, 20.02, 6}});
  // A rectangle compares the coordinates as numbers.
  auto inside = request(W(), G(), "E", "Clave", "Lon", "Lat", "r");
  inside.rectangle = tabletools::Rectangle{"-99", "-98", "0", "90", "", false};
  convertAndCheck(src, inside, {{-98.75, 20, 6}});

  struct Case {
    const char* row;  // the values of Clave 5
    std::string refusal;
  };
  const std::string tail = ", que no es un número: el campo debe tener números, con punto o coma decimal, o quedar "
                           "vacío donde no hay dato.";
  for (const Case& c : {Case{"('n/d', '19', '0')", "El campo Lon de la tabla E tiene \"n/d\" en el registro Clave 5" + tail},
                        Case{"('-98', '<19', '0')", "El campo Lat de la tabla E tiene \"<19\" en el registro Clave 5" + tail},
                        Case{"('-98', '19', '0.5')",
                             "El campo Min de la tabla E tiene \"30,6\" con coma decimal en el registro Clave 4 y "
                             "\"0.5\" con punto decimal en el registro Clave 5: escriba todos sus números con el "
                             "mismo separador decimal."}}) {
    SCOPED_TRACE(c.row);
    {
      db::Database d = db::open(data() + "t.mdb");
      d.exec("DELETE FROM \"E\" WHERE \"Clave\" = 5");
      d.exec(std::string("INSERT INTO \"E\" (\"Lon\", \"Lat\", \"Min\") VALUES ") + c.row);
      d.exec("UPDATE \"E\" SET \"Clave\" = 5 WHERE \"Clave\" IS NULL");
    }
    db::Database v = db::openSource(data() + "t.mdb", ".mdb");
    expectRefusedAsItWas([&] { tabletools::convertTableToPoints(v, dm); }, c.refusal);
  }
}

// A comma before three digits may separate thousands: an easting "548,200" is refused naming both
// readings (never put at X = 548.2), and so is a northing "2,150"; "548200,5" is a decimal. The link
// field gives the points their identifiers, whole numbers: "17,0" is 17; "E-03", "2,5" and an empty
// one are refused naming the row and the value. Each refusal leaves the working folder as it was.
TEST_F(TableToPoints, AThousandsCommaAndAnIdentifierThatIsNoWholeNumberAreRefused) {
  struct Case {
    const char* clave;  // the second row's values, as text
    const char* este;
    const char* norte;
    std::vector<Point> points;  // by hand, when converted
    std::string refusal;
    const char* este1 = "512000";  // the first row's easting
  };
  const std::string whole = ", que no es un número entero: el campo debe tener identificadores, números enteros.";
  const std::vector<Case> cases = {
      // The field's other easting says how a text that reads two ways is read.
      {"17", "548.200", "2150000", {{512000.5, 2100000, 4}, {548200, 2150000, 17}}, "", "512000,5"},
      {"17", "548,200", "2150000", {{512000.5, 2100000, 4}, {548200, 2150000, 17}}, "", "512000.5"},
      {"17", "548200,5", "2150000", {}, "El campo Este de la tabla E tiene \"548200,5\" con coma decimal en el "
       "registro Clave 17 y \"512000.5\" con punto decimal en el registro Clave 4: escriba todos sus números con el "
       "mismo separador decimal.", "512000.5"},
      {"17", "548200,5", "2150000", {{512000, 2100000, 4}, {548200.5, 2150000, 17}}, ""},
      {"17,0", "548200", "2150000", {{512000, 2100000, 4}, {548200, 2150000, 17}}, ""},
      {"17", "548,200", "2150000", {},
       "El campo Este de la tabla E tiene \"548,200\" en el registro Clave 17, que puede ser 548200 con separador de miles o 548.200 con coma decimal, y ningún otro valor del campo dice cuál: escriba el número sin separador de miles (548200) o con cuatro decimales (548,2000)."},
      {"17", "548200", "2,150", {},
       "El campo Norte de la tabla E tiene \"2,150\" en el registro Clave 17, que puede ser 2150 con separador de miles o 2.150 con coma decimal, y ningún otro valor del campo dice cuál: escriba el número sin separador de miles (2150) o con cuatro decimales (2,1500)."},
      {"E-03", "548200", "2150000", {},
       "El campo Clave de la tabla E tiene \"E-03\" en el registro 2, que no es un número" + whole.substr(whole.find(':'))},
      {"2,5", "548200", "2150000", {}, "El campo Clave de la tabla E tiene \"2,5\" en el registro 2" + whole},
      {"", "548200", "2150000", {},
       "El campo Clave de la tabla E está vacío en el registro 2: el campo debe tener identificadores, números "
       "enteros."},
      // A row without coordinates makes no point: its identifier is not read.
      {"", "", "2150000", {{512000, 2100000, 4}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.clave) + " " + c.este + " " + c.norte);
    std::filesystem::remove(data() + "p.mdb");
    {
      db::Database d = db::create(data() + "p.mdb");
      d.exec("CREATE TABLE \"E\" (\"Clave\" TEXT, \"Este\" TEXT, \"Norte\" TEXT)");
      d.exec("INSERT INTO \"E\" VALUES ('4', ?4, '2100000'), (?1, ?2, ?3)", {c.clave, c.este, c.norte, c.este1});
    }
    db::Database src = db::openSource(data() + "p.mdb", ".mdb");
    auto rq = request(W(), G(), "E", "Clave", "Este", "Norte", "p");
    rq.inputRef = rq.outputRef = G() + "utm-14n.ref";
    if (c.refusal.empty()) {
      convertAndCheck(src, rq, c.points);
      continue;
    }
    EXPECT_EQ(tabletools::tableRowsProblem(src, rq), c.refusal);
    expectRefusedAsItWas([&] { tabletools::convertTableToPoints(src, rq); }, c.refusal);
  }
}

TEST_F(TableToPoints, UnitsTextOfAReferenceFileCannotAddModuleParameters) {
  // A reference-system file whose units line holds a "*": the text goes to the engine as one
  // parameter and is refused by name, never split into parameters of its own.
  std::ofstream(data() + "e.csv") << "K,X,Y\n1,-99,19\n";
  auto lines = base::readTextLines(G() + "latlong.ref");
  for (auto& l : lines)
    if (l.rfind("units", 0) == 0) l = "units       : deg*9";
  base::writeTextLines(data() + "odd.ref", lines);
  db::Database src = db::openSource(data() + "e.csv", ".csv");
  auto rq = request(W(), G(), "e#csv", "K", "X", "Y", "odd");
  rq.inputRef = data() + "odd.ref";
  try {
    tabletools::convertTableToPoints(src, rq);
    FAIL() << "the units text with a '*' was accepted";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("'deg*9'"), std::string::npos) << e.what();
  }
}

TEST_F(TableToPoints, UnsafeOutputNamesAreRefused) {
  std::ofstream(data() + "e.csv") << "K,X,Y\n1,-99,19\n";
  db::Database src = db::openSource(data() + "e.csv", ".csv");
  for (const char* bad : {"a*b", "../x", "x]y", "sqlite_x"}) {
    auto rq = request(W(), G(), "e#csv", "K", "X", "Y", bad);
    EXPECT_ANY_THROW(tabletools::convertTableToPoints(src, rq)) << bad;
  }
}

}  // namespace

namespace {

// Boxes that would move points without a word: each case asks one question naming itself and the
// first row concerned; what the boxes leave as the data say asks nothing.
TEST_F(TableToPoints, BoxesThatWouldMovePointsAreAskedAbout) {
  {
    db::Database d = db::create(data() + "q.mdb");
    d.exec("CREATE TABLE \"E\" (\"Clave\" INTEGER, \"Lon\" DOUBLE, \"Lat\" DOUBLE, \"Este\" DOUBLE, \"Norte\" DOUBLE, "
           "\"Hem\" TEXT)");
    d.exec("INSERT INTO \"E\" VALUES (4, 99, 19, 512000, 2100000, 'W'), (5, -98.5, 19.05, 515000, 2150000, 'W'), "
           "(6, -98, 19.68, 530000, 2170000, 'W')");
  }
  db::Database src = db::openSource(data() + "q.mdb", ".mdb");
  struct Case {
    const char* name;
    std::function<void(tabletools::TableToPoints&)> set;
    std::vector<std::string> asks;  // a text each question holds, in order
  };
  const std::vector<Case> cases = {
      {"decimal values keep their own sign", [](auto&) {}, {}},
      {"west on signed longitudes flips the positive one",
       [](auto& r) { r.x.positive = false; },
       {"ya llevan su signo y la casilla \"Oeste\" lo cambia: la fila 1 (Clave 4) pasaría de 99 a -99"}},
      {"east on signed longitudes flips the negative ones",
       [](auto& r) { r.x.negative = false; },
       {"casilla \"Este\" lo cambia: la fila 2 (Clave 5) pasaría de -98.5 a 98.5"}},
      {"an orientation field gives the sign", [](auto& r) {
         r.x.positive = false;
         r.x.degrees = true;
         r.x.orientation = "Hem";
         r.x.field1 = "Lat";
         r.x.degreesDecimals = 2;
       },
       {}},
      {"degrees alone drop the decimals of the latitude",
       [](auto& r) { r.y.degrees = true; },
       {"Los grados sin minutos se redondean a 0 decimales y Lat tiene más: la fila 2 (Clave 5) pasaría de 19.05 a 19"}},
      {"a hemisphere sign on projected coordinates",
       [](auto& r) {
         r.inputRef = r.outputRef = r.inputRef.substr(0, r.inputRef.size() - 11) + "utm-14n.ref";
         r.x.field1 = "Este";
         r.y.field1 = "Norte";
         r.x.positive = false;  // "Oeste" as hydrocycle's build starts
         r.y.negative = false;
       },
       {"El sistema de referencia utm-14n es proyectado (unidades m) y la casilla \"Oeste\" da a X el signo del "
        "hemisferio: la fila 1 (Clave 4) pasaría de 512000 a -512000"}},
      {"degrees alone with the southern box the form checks with them",
       [](auto& r) {
         r.y.degrees = true;
         r.y.positive = false;
       },
       {"la fila 2 (Clave 5) pasaría de 19.05 a -19"}},
      {"without a link field the row is named by its place",
       [](auto& r) {
         r.linkField = "Autonumérica";
         r.y.degrees = true;
       },
       {"la fila 2 pasaría de 19.05 a 19"}},
  };
  for (const Case& c : cases) {
    auto rq = request(W(), G(), "E", "Clave", "Lon", "Lat", "q");
    c.set(rq);
    const std::vector<std::string> asked = tabletools::coordinateQuestions(src, rq);
    ASSERT_EQ(asked.size(), c.asks.size()) << c.name << (asked.empty() ? "" : ": " + asked[0]);
    for (std::size_t i = 0; i < asked.size(); ++i)
      EXPECT_NE(asked[i].find(c.asks[i]), std::string::npos) << c.name << ": " << asked[i];
  }
}

}  // namespace
