// A station table of each source kind (workbook, delimited text, text described by a Schema.ini,
// dBASE, the suite's own database, SPSS) turned into a point collection by the table-to-points
// command, then picked by the precipitation command as a hydrologist would pick it. The zone
// table is checked against inverse-distance means computed here from the source rows; one zone is
// the single cell whose centre lies on a station, where the mean is that station's value exactly.
#include <gdal.h>
#include <gtest/gtest.h>
#include <ogr_api.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "fixture.hpp"
#include "gisattr/gisattr.hpp"
#include "hydrocycle/HdrCcl_Utl.hpp"
#include "hydrocycle/prc_command.hpp"
#include "platform/base/files.hpp"
#include "platform/db/sources/table_source.hpp"
#include "tabletools/field_split.hpp"
#include "tabletools/table_to_points.hpp"

using namespace hydrocycle;
using hctest::idw;
using hctest::Station;
namespace fs = std::filesystem;

namespace {

constexpr double kMissing = -99999;

// Plane stations in metres, every one on a cell centre of the 100 m zone grid below; the dates
// are there to be split. Station 105 has no February value.
struct Row {
  Station station;
  std::string fecha;
};
std::vector<Row> planeRows() {
  struct Plain {
    long long id;
    double x, y, ene, feb;
    const char* fecha;
  };
  static constexpr Plain kRows[] = {{101, 150, 850, 120.5, 95, "2001/03/15"},  {102, 950, 650, 80.2, 60, "2001/04/02"},
                                    {103, 1750, 950, 40, 35.5, "1999/11/30"},  {104, 450, 150, 150, 110, "2003/01/07"},
                                    {105, 1350, 250, 60, kMissing, "2000/06/21"}, {106, 1950, 450, 30, 20, "2002/09/09"}};
  std::vector<Row> out;
  for (const Plain& p : kRows) {
    Row r;
    r.station.id = p.id;
    r.station.x = p.x;
    r.station.y = p.y;
    r.station.values = {{"Ene", p.ene}, {"Feb", p.feb}};
    r.fecha = p.fecha;
    out.push_back(std::move(r));
  }
  return out;
}
std::vector<Station> planeStations() {
  std::vector<Station> out;
  for (const Row& r : planeRows()) out.push_back(r.station);
  return out;
}

std::string number(double v) {
  std::ostringstream s;
  s.precision(17);
  s << v;
  return s.str();
}

// Where the zone grid lies: `target` (an index into the stations) sits on the centre of cell
// (col, row counted from the top). Row 0 is background, the target cell is zone 3, the rest is
// zone 1 west of the middle column and zone 2 east of it.
struct Grid {
  double cell;
  int cols, rows;
  std::size_t target;
  int col, row;
};

class TablePoints : public hctest::WorkFolder {
 protected:
  void SetUp() override {
    hctest::WorkFolder::SetUp();
    gis::Settings s = gis::Engine::instance().settings();
    s.georefFolder = georef();
    gis::Engine::instance().setSettings(s);
    src = dir / "fuentes";
    fs::create_directories(src);
  }
  static std::string georef() { return std::string(SUITE_SOURCE_DIR) + "/platform/gis/georef/"; }

  int zoneOf(const Grid& g, int c, int r) const {
    if (r == 0) return 0;
    if (c == g.col && r == g.row) return 3;
    return c < g.cols / 2 ? 1 : 2;
  }

  // Converts the source table into the collection "est" and checks it opens as hydrocycle picks it.
  void convert(db::Database& source, const std::string& table, const std::string& link, const std::string& x,
               const std::string& y, const std::string& ref, const std::vector<Station>& expected) {
    tabletools::TableToPoints rq;
    rq.workingFolder = w;
    rq.table = table;
    rq.linkField = link;
    rq.x.field1 = x;
    rq.y.field1 = y;
    rq.inputRef = ref;
    rq.outputRef = ref;
    rq.outputName = "est";
    auto result = tabletools::convertTableToPoints(source, rq);
    ASSERT_EQ(result.points, (long long)expected.size());
    const std::string linkField = link == tabletools::kAutoNumber ? tabletools::kAutoLinkField : link;

    std::string vct, database, tbl, lnk;
    gisattr::ReadVlx(w + "est.vlx", vct, database, tbl, lnk);
    EXPECT_EQ(vct, "est");
    EXPECT_EQ(database, "est");
    EXPECT_EQ(tbl, "est");
    EXPECT_TRUE(db::equalsNoCase(lnk, linkField)) << lnk;
    std::string vct2, database2, tbl2, lnk2;
    TfrmUtl().ReadVlxInfo(w + "est.vlx", vct2, database2, tbl2, lnk2);
    EXPECT_EQ(std::vector<std::string>({vct2, database2, tbl2, lnk2}), std::vector<std::string>({vct, database, tbl, lnk}));

    // The vector's ids are the link field's values, row by row, and both are the source's.
    gis::Vector v = gis::readVector(dir / (vct + ".vct"));
    std::vector<long long> linkValues;
    {
      db::Database d = db::open(dir / (database + ".mdb"), db::Access::ReadOnly);
      db::Cursor c = d.query("SELECT " + db::quoteId(lnk) + " FROM " + db::quoteId(tbl) + " ORDER BY rowid");
      while (c.next()) linkValues.push_back(c.value(0).integer());
    }
    ASSERT_EQ(v.features.size(), expected.size());
    ASSERT_EQ(linkValues.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ((long long)v.features[i].id, linkValues[i]) << i;
      EXPECT_EQ(linkValues[i], expected[i].id) << i;
      EXPECT_NEAR(v.features[i].parts[0][0].x, expected[i].x, 1e-6) << i;
      EXPECT_NEAR(v.features[i].parts[0][0].y, expected[i].y, 1e-6) << i;
    }
    EXPECT_TRUE(base::listMatching(w, "~$~*.*").empty());
  }

  // Writes the zone raster in the collection's reference system, runs the precipitation command
  // with inverse distance (exponent 2) and checks the zone table.
  void runAndCheck(const std::vector<Station>& st, const std::vector<std::string>& fields, const Grid& g) {
    const Station& t = st[g.target];
    gis::VectorDoc vdoc = gis::readVectorDoc(dir / "est.vdc");
    const double minX = t.x - (g.col + 0.5) * g.cell, maxY = t.y + (g.row + 0.5) * g.cell;
    gis::Frame f = gistest::frame(g.cols, g.rows, minX, minX + g.cols * g.cell, maxY - g.rows * g.cell, maxY);
    f.refSystem = vdoc.refSystem;
    f.refUnits = vdoc.refUnits;
    raster("zonas", f, [&](int c, int r) { return float(zoneOf(g, c, r)); });

    PrcRequest r;
    r.workingFolder = w;
    r.collection = w + "est.vlx";
    r.fields = fields;
    r.zone = {ZoneKind::Raster, w, "zonas", w + "zonas.rst"};
    r.method = InterpolationMethod::Interpol;
    r.parameter = 2;
    r.resultDatabase = "lluvia";
    r.result = "Prc";
    r.display = false;
    runPrecipitation(r);

    std::vector<std::string> expectedColumns{"ClvRgn"};
    for (const std::string& field : fields) expectedColumns.push_back(field);
    EXPECT_EQ(columns("lluvia.mdb", "Prc"), expectedColumns);
    auto table = rows("lluvia.mdb", "Prc");
    ASSERT_EQ(table.size(), 3u);
    for (int zone = 1; zone <= 3; ++zone) {
      const auto& row = table[std::size_t(zone - 1)];
      EXPECT_EQ(row[0].integer(), zone);
      for (std::size_t k = 0; k < fields.size(); ++k) {
        ASSERT_TRUE(row[k + 1].number()) << fields[k];
        if (zone == 3) {
          // The one cell on the target station: its value, to the table's one decimal.
          EXPECT_NEAR(*row[k + 1].number(), t.values.at(fields[k]), 1e-9) << fields[k];
          continue;
        }
        double sum = 0;
        int n = 0;
        for (int rr = 0; rr < f.rows; ++rr)
          for (int c = 0; c < f.cols; ++c)
            if (zoneOf(g, c, rr) == zone) sum += idw(st, fields[k], f.centreX(c), f.centreY(rr), 2), ++n;
        EXPECT_NEAR(*row[k + 1].number(), sum / n, 0.051) << fields[k] << " zone " << zone;
      }
    }
    // The collection survives the command's cleanup; its temporaries do not.
    for (const char* kept : {"est.vct", "est.vlx", "est.mdb", "Prc.vlx"})
      EXPECT_TRUE(fs::exists(dir / kept)) << kept;
    EXPECT_TRUE(base::listMatching(w, "~$~*.*").empty());
  }

  // Plane stations through a source: collection, run, checks.
  void planeCase(db::Database& source, const std::string& table, const std::string& link, const std::string& x,
                 const std::string& y, const std::vector<std::string>& fields) {
    convert(source, table, link, x, y, "plane", planeStations());
    if (HasFatalFailure()) return;
    runAndCheck(planeStations(), fields, {100, 20, 10, 0, 1, 1});
  }

  fs::path src;
};

std::string csvText() {
  std::string text = "IdEst,X,Y,Ene,Feb,fecha\r\n";
  for (const Row& r : planeRows())
    text += std::to_string(r.station.id) + "," + number(r.station.x) + "," + number(r.station.y) + "," +
            number(r.station.values.at("Ene")) + "," + number(r.station.values.at("Feb")) + "," + r.fecha + "\r\n";
  return text;
}

TEST_F(TablePoints, Workbook) {
  auto file = fs::path(SUITE_FIXTURES_DIR) / "excel" / "estaciones.xls";
  auto twin = fs::path(SUITE_FIXTURES_DIR) / "excel" / "estaciones.csv";
  if (!fs::exists(file) || !fs::exists(twin)) GTEST_SKIP() << "fixtures missing";
  // The expected stations from the workbook's text twin: Clave, Longitud, Latitud, Ene and Jun.
  std::vector<Station> st;
  std::ifstream in(twin);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::vector<std::string> cells;
    std::stringstream s(line);
    std::string cell;
    while (std::getline(s, cell, ',')) cells.push_back(cell);
    ASSERT_GE(cells.size(), 17u);
    st.push_back({std::stoll(cells[0]), std::stod(cells[2]), std::stod(cells[3]),
                  {{"Ene", std::stod(cells[5])}, {"Jun", std::stod(cells[10])}}});
  }
  ASSERT_EQ(st.size(), 8u);
  db::Database source = db::openSource(file, ".xls");
  convert(source, "Estaciones$", "Clave", "Longitud", "Latitud", georef() + "latlong.ref", st);
  if (HasFatalFailure()) return;
  // Cells of 1/16 degree; the south-eastern station 1001 on a cell centre.
  runAndCheck(st, {"Ene", "Jun"}, {0.0625, 20, 14, 0, 17, 11});
}

TEST_F(TablePoints, DelimitedText) {
  std::ofstream(src / "est.csv", std::ios::binary) << csvText();
  db::Database source = db::openSource(src / "est.csv", ".csv");
  planeCase(source, "est#csv", "IdEst", "X", "Y", {"Ene", "Feb"});
}

TEST_F(TablePoints, TextDescribedBySchemaIni) {
  // No header line, semicolons, and the names and types only in the Schema.ini beside the file.
  std::ofstream(src / "Schema.ini") << "[est.txt]\nColNameHeader=False\nFormat=Delimited(;)\n"
                                       "Col1=Clave Integer\nCol2=\"Este m\" Float\nCol3=\"Norte m\" Float\n"
                                       "Col4=Ene Float\nCol5=Feb Float\n";
  std::string text;
  for (const Station& s : planeStations())
    text += std::to_string(s.id) + ";" + number(s.x) + ";" + number(s.y) + ";" + number(s.values.at("Ene")) + ";" +
            number(s.values.at("Feb")) + "\n";
  std::ofstream(src / "est.txt", std::ios::binary) << text;
  db::Database source = db::openSource(src / "est.txt", ".txt");
  planeCase(source, "est#txt", "Clave", "Este m", "Norte m", {"Ene", "Feb"});
}

TEST_F(TablePoints, DBaseWrittenThroughOgr) {
  GDALAllRegister();
  const std::string file = (src / "estdbf.dbf").string();
  GDALDatasetH ds = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), file.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
  ASSERT_NE(ds, nullptr);
  OGRLayerH layer = GDALDatasetCreateLayer(ds, "estdbf", nullptr, wkbNone, nullptr);
  auto field = [&](const char* name, OGRFieldType type, int width, int precision) {
    OGRFieldDefnH fd = OGR_Fld_Create(name, type);
    OGR_Fld_SetWidth(fd, width);
    OGR_Fld_SetPrecision(fd, precision);
    OGR_L_CreateField(layer, fd, 1);
    OGR_Fld_Destroy(fd);
  };
  field("IdEst", OFTInteger, 6, 0);
  field("X", OFTReal, 12, 3);
  field("Y", OFTReal, 12, 3);
  field("Ene", OFTReal, 12, 2);
  field("Feb", OFTReal, 12, 2);
  for (const Station& s : planeStations()) {
    OGRFeatureH feat = OGR_F_Create(OGR_L_GetLayerDefn(layer));
    OGR_F_SetFieldInteger(feat, 0, int(s.id));
    OGR_F_SetFieldDouble(feat, 1, s.x);
    OGR_F_SetFieldDouble(feat, 2, s.y);
    OGR_F_SetFieldDouble(feat, 3, s.values.at("Ene"));
    OGR_F_SetFieldDouble(feat, 4, s.values.at("Feb"));
    ASSERT_EQ(OGR_L_CreateFeature(layer, feat), OGRERR_NONE);
    OGR_F_Destroy(feat);
  }
  GDALClose(ds);
  db::Database source = db::openSource(file, ".dbf");
  planeCase(source, "estdbf", "IdEst", "X", "Y", {"Ene", "Feb"});
}

TEST_F(TablePoints, SuiteDatabase) {
  {
    db::Database d = db::create(src / "datos.mdb");
    d.exec("CREATE TABLE \"Estaciones pluviométricas\" (\"IdEst\" INTEGER, \"X\" DOUBLE, \"Y\" DOUBLE, "
           "\"Ene\" DOUBLE, \"Feb\" DOUBLE)");
    for (const Station& s : planeStations())
      d.exec("INSERT INTO \"Estaciones pluviométricas\" VALUES (?1, ?2, ?3, ?4, ?5)",
             {s.id, s.x, s.y, s.values.at("Ene"), s.values.at("Feb")});
  }
  db::Database source = db::openSource(src / "datos.mdb", ".mdb");
  planeCase(source, "estaciones pluviométricas", "IdEst", "X", "Y", {"Ene", "Feb"});
}

TEST_F(TablePoints, SpssNumericColumnsAsPlaneCoordinates) {
  // The SPSS fixtures hold no station table: their two numeric columns mynum and myord stand in
  // for plane coordinates, mylabl for the values. Two rows have no coordinates and make no point;
  // "Autonumérica" numbers the rows before they are dropped.
  auto file = fs::path(SUITE_FIXTURES_DIR) / "spss" / "sample_missing.sav";
  if (!fs::exists(file)) GTEST_SKIP() << "fixtures missing";
  const std::vector<Station> st{{1, 1.1, 1, {{"mylabl", 1}}},
                                {2, 1.2, 2, {{"mylabl", 2}}},
                                {3, -1000.3, 3, {{"mylabl", 1}}},
                                {4, -1.4, 1, {{"mylabl", 2}}},
                                {5, 1000.3, 1, {{"mylabl", 1}}}};
  db::Database source = db::openSource(file, ".sav");
  convert(source, "sample_missing", tabletools::kAutoNumber, "mynum", "myord", "plane", st);
  if (HasFatalFailure()) return;
  // Cells of 1 m; station 2 (value 2, beside station 1 of value 1) on a cell centre.
  runAndCheck(st, {"mylabl"}, {1, 2005, 3, 1, 1002, 1});
}

TEST_F(TablePoints, SplitDateFieldBecomesAValueField) {
  std::ofstream(src / "est.csv", std::ios::binary) << csvText();
  db::Database source = db::openSource(src / "est.csv", ".csv");
  tabletools::FieldSplit split;
  split.table = "est#csv";
  split.field = "fecha";
  split.newTable = "est_fecha";
  split.mode = tabletools::SplitMode::Separator;
  split.subfields = {{"Anio", 1, 1, "/"}, {"Mes", 1, 1, "/"}};
  auto result = tabletools::splitField(source, split);
  EXPECT_EQ(result.rows, 6);
  EXPECT_EQ(result.rowsNotSplit, 0);

  // The expected values: the month of each date, read here from the text.
  std::vector<Station> st;
  for (const Row& r : planeRows()) {
    Station s = r.station;
    s.values["Mes"] = std::stod(r.fecha.substr(5, 2));
    st.push_back(s);
  }
  convert(source, "est_fecha", "IdEst", "X", "Y", "plane", st);
  if (HasFatalFailure()) return;
  {
    db::Database d = db::open(dir / "est.mdb", db::Access::ReadOnly);
    EXPECT_EQ(d.scalar("SELECT \"Anio\" || '-' || \"Mes\" FROM \"est\" WHERE \"IdEst\" = 103").toText(), "1999-11");
  }
  runAndCheck(st, {"Mes", "Ene"}, {100, 20, 10, 0, 1, 1});
  if (HasFailure()) return;

  // A text that is no number stops the run before any map is made, naming the field.
  PrcRequest r;
  r.workingFolder = w;
  r.collection = w + "est.vlx";
  r.fields = {"Ene", "fecha"};
  r.zone = {ZoneKind::Raster, w, "zonas", w + "zonas.rst"};
  r.resultDatabase = "lluvia";
  r.result = "Fch";
  r.display = false;
  try {
    runPrecipitation(r);
    ADD_FAILURE() << "a date text was taken as a value";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("El campo fecha de la tabla est (est.mdb) tiene \"2001/03/15\" en el registro "
                                         "IdEst 101, que no es un número"),
              std::string::npos)
        << e.what();
  }
  EXPECT_FALSE(fs::exists(dir / "Fch_Ene.rst"));
}

}  // namespace
