// Acceptance of the module contract: every parameter-line form the suite sends through RunModule,
// spelt as the callers spell it (module-name case, letter-flag case, names without extensions,
// "\" separators, names in another letter case), run on a tiny fixture in a fresh working folder.
// Each row says what its caller wants from the line; the check compares the outputs with values
// worked out by hand for the fixture (or with GDAL/PROJ where it computes the same thing).
#include <gtest/gtest.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>

#include "core_util.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/errors.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/values.hpp"
#include "platform/gis/vector.hpp"

namespace {

namespace fs = std::filesystem;
using gis::DataType;
using gis::ObjectType;

// ---------------------------------------------------------------------------------------------
// The working folder of one row, with writers for its inputs.

class Fx {
 public:
  Fx() : folders_(dir_.folder()) {}
  std::string W() const { return dir_.folder(); }
  std::string G() const { return gis::Engine::instance().GetGeorefFolder(); }
  fs::path at(const std::string& name) const { return dir_.path() / name; }

  // A raster of 10 m cells whose lower-left corner is (minX, minY).
  void raster(const std::string& name, int cols, int rows, const std::vector<float>& cells,
              DataType type = DataType::Real, double cell = 10, double minX = 0, double minY = 0,
              const std::string& ref = "plane", const std::string& units = "m") const {
    gis::Frame f = gistest::cellFrame(cols, rows, cell, minX, minY);
    f.refSystem = ref;
    f.refUnits = units;
    ASSERT_EQ(cells.size(), std::size_t(cols) * rows) << name;
    gis::writeRaster(at(name), f, type, cells);
  }
  void vector(const std::string& name, ObjectType type, const std::vector<gis::Feature>& features,
              const std::string& ref = "plane", const std::string& units = "m") const {
    gis::VectorDoc d;
    d.refSystem = ref;
    d.refUnits = units;
    gis::writeVector(at(name), type, features, d);
  }
  void text(const std::string& name, const std::string& bytes) const { coretest::writeAll(at(name), bytes); }
  void run(const std::string& module, const std::string& line, const std::string& title = {}) const {
    gis::Engine::instance().RunModule(module, line, -1, title, {}, 0, 0, -1);
  }

 private:
  coretest::TempDir dir_;
  coretest::EngineFolders folders_;
};

gis::Feature pt(double id, double x, double y) { return {id, {{{x, y}}}}; }
gis::Feature ln(double id, std::vector<gis::Point2> v) { return {id, {std::move(v)}}; }
gis::Feature square(double id, double x0, double y0, double x1, double y1) {
  return {id, {{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y0}}}};
}

// The fixture every row starts from: 4 x 3 grids of 10 m cells over [0, 40] x [0, 30].
//   zones:  0 0 3 3 / 0 5 5 3 / 5 5 0 0   (integer; zone 0 five cells, 3 three, 5 four)
//   vals:   1 .. 12 row by row             (real)
//   ints:   the same as integer
//   zero:   all 0 (integer), the raster Initial would make for a burn
//   dem:    3 x 3, 9 8 7 / 8 5 6 / 7 6 4   (real; drains to the lower-right corner)
//   pts:    points 1 (5,25), 2 (25,15), 3 (35,5), each on a cell centre
//   line:   line 7 from (5,25) to (35,25) along the top row
//   poly:   polygon 4 over [0,20] x [0,20]
const std::vector<float> kZones = {0, 0, 3, 3, 0, 5, 5, 3, 5, 5, 0, 0};
const std::vector<float> kVals = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
const std::vector<float> kDem = {9, 8, 7, 8, 5, 6, 7, 6, 4};

void standardInputs(const Fx& fx) {
  fx.raster("zones.rst", 4, 3, kZones, DataType::Integer);
  fx.raster("vals.rst", 4, 3, kVals);
  fx.raster("ints.rst", 4, 3, kVals, DataType::Integer);
  fx.raster("zero.rst", 4, 3, std::vector<float>(12, 0), DataType::Integer);
  fx.raster("dem.rst", 3, 3, kDem);
  fx.vector("pts.vct", ObjectType::Point, {pt(1, 5, 25), pt(2, 25, 15), pt(3, 35, 5)});
  fx.vector("line.vct", ObjectType::Line, {ln(7, {{5, 25}, {35, 25}})});
  fx.vector("poly.vct", ObjectType::Polygon, {square(4, 0, 0, 20, 20)});
}

// ---------------------------------------------------------------------------------------------
// Checks.

std::vector<std::string> textLines(const fs::path& p) {
  std::vector<std::string> out;
  std::istringstream in(coretest::readAll(p));
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(l);
  }
  return out;
}

void expectRaster(const Fx& fx, const std::string& name, DataType type, const std::vector<float>& cells,
                  double tol = 1e-4) {
  ASSERT_TRUE(fs::exists(fx.at(name))) << name;
  gis::Raster r = gis::readRaster(fx.at(name));
  EXPECT_EQ(gis::dataTypeWord(r.doc.dataType), std::string(gis::dataTypeWord(type))) << name;
  ASSERT_EQ(r.cells.size(), cells.size()) << name;
  for (std::size_t i = 0; i < cells.size(); ++i)
    EXPECT_NEAR(r.cells[i], cells[i], tol) << name << " cell " << i;
}

void expectValues(const Fx& fx, const std::string& name, const std::map<long long, double>& values,
                  double tol = 1e-6) {
  ASSERT_TRUE(fs::exists(fx.at(name))) << name;
  auto got = gis::readValues(fx.at(name));
  ASSERT_EQ(got.size(), values.size()) << name;
  for (const auto& [id, v] : values) {
    ASSERT_TRUE(got.count(id)) << name << " id " << id;
    EXPECT_NEAR(got[id], v, tol) << name << " id " << id;
  }
  // Line order is ascending (readers pair line j of several files) and the .adc counts the records.
  auto lines = textLines(fx.at(name));
  std::size_t k = 0;
  for (const auto& [id, v] : values) {
    ASSERT_LT(k, lines.size());
    EXPECT_EQ(lines[k++].substr(0, std::to_string(id).size() + 1), std::to_string(id) + " ") << name;
  }
  fs::path adc = fx.at(name);
  adc.replace_extension(".adc");
  auto doc = textLines(adc);
  ASSERT_GE(doc.size(), 4u) << adc;
  EXPECT_EQ(doc[3], "records     : " + std::to_string(values.size())) << adc;
}

void expectVector(const Fx& fx, const std::string& name, ObjectType type, const std::vector<double>& ids) {
  ASSERT_TRUE(fs::exists(fx.at(name))) << name;
  gis::Vector v = gis::readVector(fx.at(name));
  EXPECT_EQ(int(v.doc.objectType), int(type)) << name;
  ASSERT_EQ(v.features.size(), ids.size()) << name;
  for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_DOUBLE_EQ(v.features[i].id, ids[i]) << name << " " << i;
}

std::string field(const Fx& fx, const std::string& name, int code) {
  return gis::Engine::instance().ReadRasterDocField(fx.at(name).string(), code);
}

// The expected type of a Reclass output: integer for flag 1 when every value is whole and fits 16 bits.
DataType reclassType(int flag, const std::vector<float>& out) {
  if (flag == 2) return DataType::Real;
  for (float v : out)
    if (v != std::floor(v) || v < -32768 || v > 32767) return DataType::Real;
  return DataType::Integer;
}

// ---------------------------------------------------------------------------------------------
// The table.

struct Row {
  std::string purpose;
  std::string module;
  std::string line;  // "{W}" stands for the working folder, "{G}" for the reference-system folder
  std::function<void(const Fx&)> setup;
  std::function<void(const Fx&)> check;
  std::vector<std::string> failure = {};  // when given, the run must fail with all these texts
  std::string title = {};
};

// An inline Reclass of a one-row raster "rin" (real), expecting the cells `out`.
Row reclass(const std::string& purpose, const std::string& classes, int flag, std::vector<float> in,
            std::vector<float> out) {
  int n = int(in.size());
  return {purpose, "Reclass", "i*rin.rst*rout.rst*2*" + classes + "*-9999*" + std::to_string(flag),
          [=](const Fx& fx) { fx.raster("rin.rst", n, 1, in); },
          [=](const Fx& fx) { expectRaster(fx, "rout.rst", reclassType(flag, out), out, 1e-5); }};
}

const std::vector<Row>& rows() {
  static const std::vector<Row> table = {
      // ----- Area
      {"area of each class in km2 into a values file, paired with Perim and Extract", "Area",
       "zones.rst*2*6*~$~CFC1.avl", nullptr,
       [](const Fx& fx) { expectValues(fx, "~$~CFC1.avl", {{0, 0.0005}, {3, 0.0003}, {5, 0.0004}}, 1e-12); }},
      {"basin areas into a values file, names with the working folder", "Area",
       "{W}zones.rst*2*6*{W}~$~EHdKm2.avl", nullptr,
       [](const Fx& fx) { expectValues(fx, "~$~EHdKm2.avl", {{0, 0.0005}, {3, 0.0003}, {5, 0.0004}}, 1e-12); }},
      {"cell count of each polygon's class per cell, to turn totals into densities", "Area",
       "zones.rst*1*1*~$~PlgCll.rst", nullptr,
       [](const Fx& fx) { expectRaster(fx, "~$~PlgCll.rst", DataType::Real, {5, 5, 3, 3, 5, 4, 4, 3, 4, 4, 5, 5}); }},
      {"degrees cannot give square kilometres", "Area", "deg.rst*2*6*~$~a.avl",
       [](const Fx& fx) { fx.raster("deg.rst", 2, 1, {1, 2}, DataType::Integer, 1, 0, 0, "latlong", "deg"); },
       nullptr, {"Area", "deg"}},
      // ----- Assign
      {"station values onto their cells; ids written 12.0000, a Null value leaves the cell 0", "Assign",
       "zones.rst*~$~0002_1.rst*{W}~$~f.avl",
       [](const Fx& fx) { fx.text("~$~f.avl", "0 1\r\n3.0000 2.5000\r\n5.0000\r\n"); },
       [](const Fx& fx) { expectRaster(fx, "~$~0002_1.rst", DataType::Real, {1, 1, 2.5, 2.5, 1, 0, 0, 2.5, 0, 0, 1, 1}); }},
      // ----- Buffer
      {"cells within res + 1 of a polygon's cells: edge neighbours only", "Buffer",
       "~$~SlcWnd.rst*~$~BfrWnd.rst*1*1*0*11",
       [](const Fx& fx) { fx.raster("~$~SlcWnd.rst", 4, 3, {0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0}, DataType::Integer); },
       [](const Fx& fx) {
         expectRaster(fx, "~$~BfrWnd.rst", DataType::Integer, {0, 1, 0, 0, 1, 1, 1, 0, 0, 1, 0, 0});
       }},
      // ----- Convert
      {"export of a one-line layer to text, re-oriented by the caller (17 lines)", "Convert",
       "line.vct*~$~RvrVxp.vxp*V*2*1*2", nullptr,
       [](const Fx& fx) {
         auto l = textLines(fx.at("~$~RvrVxp.vxp"));
         ASSERT_EQ(l.size(), 17u);
         EXPECT_NE(l[14].find("2"), std::string::npos) << l[14];  // vertex count of feature 1
         EXPECT_EQ(l[0].substr(l[0].size() - 4), "line") << l[0];  // layer name = the input's bare name
         EXPECT_EQ(l[1].substr(l[1].size() - 4), "Line") << l[1];
       }},
      {"export of a polygon layer named without extension", "Convert", "poly*~$~VctLnk.vxp*V*2*1*2", nullptr,
       [](const Fx& fx) {
         auto l = textLines(fx.at("~$~VctLnk.vxp"));
         ASSERT_GE(l.size(), 9u);
         EXPECT_NE(l[6].find('1'), std::string::npos) << l[6];
       }},
      {"export of ids for a tabular extraction (7 + 4n lines, ids after 21 characters)", "Convert",
       "pts.vct*tmpVctLnk.vxp*V*1*1*2", nullptr,
       [](const Fx& fx) {
         auto l = textLines(fx.at("tmpVctLnk.vxp"));
         ASSERT_EQ(l.size(), 7u + 4 * 3);
         std::vector<std::string> ids;
         for (const auto& s : l)
           if (s.rfind("ID or Value        : ", 0) == 0) ids.push_back(s.substr(21));
         EXPECT_EQ(ids, (std::vector<std::string>{"1", "2", "3"}));
       }},
      {"export of a point layer, kind first", "Convert", "2*{W}pts.vct*{W}~$~EMtLL.vxp*2*1*2", nullptr,
       [](const Fx& fx) { EXPECT_EQ(textLines(fx.at("~$~EMtLL.vxp")).size(), 7u + 4 * 3); }},
      {"import of an exported line layer", "Convert", "{W}~$~RvrVxp.vxp*~$~rvr_2.vct*V*2*2*2",
       [](const Fx& fx) { fx.run("Convert", "line.vct*~$~RvrVxp.vxp*V*2*1*2"); },
       [](const Fx& fx) {
         expectVector(fx, "~$~rvr_2.vct", ObjectType::Line, {7});
         auto v = gis::readVector(fx.at("~$~rvr_2.vct"));
         ASSERT_EQ(v.features[0].parts[0].size(), 2u);
         EXPECT_DOUBLE_EQ(v.features[0].parts[0][1].x, 35);
       }},
      {"import of a line layer, kind first, output without folder", "Convert", "2*{W}~$~Flj.vxp*flow.vct*2*2*2",
       [](const Fx& fx) { fx.run("Convert", "line.vct*" + fx.W() + "~$~Flj.vxp*V*2*1*2"); },
       [](const Fx& fx) { expectVector(fx, "flow.vct", ObjectType::Line, {7}); }},
      {"vector copy with whole ids (half to even), kind first", "Convert", "2*~$~InpInt.vct*~$~EH1.vct*1*2*2",
       [](const Fx& fx) { fx.vector("~$~InpInt.vct", ObjectType::Point, {pt(1.4, 5, 25), pt(2.5, 15, 25), pt(3.5, 25, 25)}); },
       [](const Fx& fx) {
         expectVector(fx, "~$~EH1.vct", ObjectType::Point, {1, 2, 4});
         EXPECT_TRUE(gis::readVector(fx.at("~$~EH1.vct")).doc.integerIds);
       }},
      {"vector copy with whole ids, letter form", "Convert", "~$~InpInt.vct*~$~Inp1.vct*V*1*2*2",
       [](const Fx& fx) { fx.vector("~$~InpInt.vct", ObjectType::Point, {pt(1.6, 5, 25), pt(7, 15, 25)}); },
       [](const Fx& fx) { expectVector(fx, "~$~Inp1.vct", ObjectType::Point, {2, 7}); }},
      {"vector copy keeping real ids", "Convert", "2*~$~CSuelo.vct*~$~TSuelo.vct*2*2*2",
       [](const Fx& fx) { fx.vector("~$~CSuelo.vct", ObjectType::Polygon, {square(12.7, 0, 0, 10, 10)}); },
       [](const Fx& fx) {
         expectVector(fx, "~$~TSuelo.vct", ObjectType::Polygon, {12.7});
         EXPECT_FALSE(gis::readVector(fx.at("~$~TSuelo.vct")).doc.integerIds);
       }},
      {"raster to integer before burning, kind first", "Convert", "1*~$~Ext.rst*~$~ExtInt.rst*1*2*2",
       [](const Fx& fx) { fx.raster("~$~Ext.rst", 4, 1, {0.5, 1.5, 2.5, 7.2}); },
       [](const Fx& fx) { expectRaster(fx, "~$~ExtInt.rst", DataType::Integer, {0, 2, 2, 7}); }},
      {"raster to integer, letter form", "Convert", "~$~XY.rst*grid.rst*I*1*2*2",
       [](const Fx& fx) { fx.raster("~$~XY.rst", 2, 1, {101.5, 3}); },
       [](const Fx& fx) { expectRaster(fx, "grid.rst", DataType::Integer, {102, 3}); }},
      {"raster to real before a trend surface, input named without extension", "Convert",
       "~$~0002_Int*~$~0003_Int.rst*I*2*2*2", [](const Fx& fx) { fx.raster("~$~0002_Int.rst", 4, 3, kVals, DataType::Integer); },
       [](const Fx& fx) { expectRaster(fx, "~$~0003_Int.rst", DataType::Real, kVals); }},
      // ----- Cost
      {"accumulated cost from a station over the stream friction, barrier -1", "Cost",
       "2*~$~Pnt000.rst*~$~Rvr003.rst*#*~$~Cost000.rst*1",
       [](const Fx& fx) {
         fx.raster("~$~Pnt000.rst", 4, 3, {5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, DataType::Integer);
         fx.raster("~$~Rvr003.rst", 4, 3, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, -1}, DataType::Integer);
       },
       [](const Fx& fx) {
         const float r2 = std::sqrt(2.0f);
         expectRaster(fx, "~$~Cost000.rst", DataType::Real,
                      {0, 1, 2, 3, 1, r2, 1 + r2, 2 + r2, 2, 1 + r2, 2 * r2, -1});
       }},
      {"the group variant spells the module in lower case", "cost", "2*~$~Pnt000.rst*~$~Rvr003.rst*#*~$~Cost000.rst*1",
       [](const Fx& fx) {
         fx.raster("~$~Pnt000.rst", 2, 1, {0, 1}, DataType::Integer);
         fx.raster("~$~Rvr003.rst", 2, 1, {2, 4}, DataType::Real);
       },
       [](const Fx& fx) { expectRaster(fx, "~$~Cost000.rst", DataType::Real, {3, 0}); }},
      // ----- Disaggregate
      {"population of each entity spread by the interpolated surface", "Disaggregate",
       "zones.rst*{W}~$~PplDns.rst*~$~SrfInt.rst*B_DstPnd.rst",
       [](const Fx& fx) {
         fx.raster("~$~PplDns.rst", 4, 3, std::vector<float>(12, 2));
         fx.raster("~$~SrfInt.rst", 4, 3, kVals);
       },
       [](const Fx& fx) {
         // Entity 3: 6 persons over weights 3, 4, 8; entity 5: 8 persons over weights 6, 7, 9, 10.
         expectRaster(fx, "B_DstPnd.rst", DataType::Real,
                      {0, 0, 1.2f, 1.6f, 0, 1.5f, 1.75f, 3.2f, 2.25f, 2.5f, 0, 0});
       }},
      // ----- Distance
      {"distance to the hydrographic network", "Distance", "hdr.rst*{W}~$~HdrDst.rst",
       [](const Fx& fx) { fx.raster("hdr.rst", 4, 3, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, DataType::Integer); },
       [](const Fx& fx) {
         const float s = 10;
         expectRaster(fx, "~$~HdrDst.rst", DataType::Real,
                      {0, s, 2 * s, 3 * s, s, std::sqrt(2.f) * s, std::sqrt(5.f) * s, std::sqrt(10.f) * s, 2 * s,
                       std::sqrt(5.f) * s, std::sqrt(8.f) * s, std::sqrt(13.f) * s});
       }},
      // ----- Expand
      {"each cell into factor x factor cells, factor as typed", "Expand", "{W}~$~XY0.rst*{W}~$~XY0Ex2.rst*2",
       [](const Fx& fx) { fx.raster("~$~XY0.rst", 2, 1, {3, 4}, DataType::Integer); },
       [](const Fx& fx) {
         expectRaster(fx, "~$~XY0Ex2.rst", DataType::Integer, {3, 3, 4, 4, 3, 3, 4, 4});
         EXPECT_EQ(field(fx, "~$~XY0Ex2.rst", 10), "20");
       }},
      {"factor 0 from divided squares is refused", "Expand", "ints.rst*{W}~$~CdrDvd.rst*0", nullptr, nullptr,
       {"Expand: parameter 3", "'0'", "factor must be at least 1"}},
      // ----- Extract
      {"the list of identifiers: the same raster twice", "Extract", "zones.rst*zones.rst*1*1*~$~IdWsh.avl", nullptr,
       [](const Fx& fx) { expectValues(fx, "~$~IdWsh.avl", {{0, 0}, {3, 3}, {5, 5}}); }},
      {"minimum per zone", "Extract", "{W}zones.rst*{W}vals.rst*1*1*{W}~$~Zmn.avl", nullptr,
       [](const Fx& fx) { expectValues(fx, "~$~Zmn.avl", {{0, 1}, {3, 3}, {5, 6}}); }},
      {"maximum per zone", "Extract", "zones.rst*vals.rst*1*2*~$~AltMax.avl", nullptr,
       [](const Fx& fx) { expectValues(fx, "~$~AltMax.avl", {{0, 12}, {3, 8}, {5, 10}}); }},
      {"maximum per zone written exactly as the 4-byte cell reads", "Extract", "zones.rst*r.rst*1*2*~$~Dts001.avl",
       [](const Fx& fx) { fx.raster("r.rst", 4, 3, {0, 0, 0.7f, 0, 0, 0, 123.456f, 0, 0, 0, 0, 0}); },
       [](const Fx& fx) {
         auto l = textLines(fx.at("~$~Dts001.avl"));
         EXPECT_EQ(l, (std::vector<std::string>{"0 0", "3 0.7", "5 123.456"}));
       }},
      {"total per zone", "Extract", "zones.rst*vals.rst*1*3*~$~PhyCll.avl", nullptr,
       [](const Fx& fx) { expectValues(fx, "~$~PhyCll.avl", {{0, 31}, {3, 15}, {5, 32}}); }},
      {"mean per zone; a zone raster without 0 gives no 0 line", "Extract", "ones.rst*vals.rst*1*4*~$~Vlm_1.avl",
       [](const Fx& fx) { fx.raster("ones.rst", 4, 3, {1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2, 2}, DataType::Integer); },
       [](const Fx& fx) { expectValues(fx, "~$~Vlm_1.avl", {{1, 5.5}, {2, 7.5}}); }},
      {"zones on another grid are refused", "Extract", "zones.rst*dem.rst*1*4*~$~x.avl", nullptr, nullptr,
       {"Extract", "zones.rst", "dem.rst", "4x3", "3x3"}},
      // ----- Flow
      {"flow direction as an azimuth, -1 where nothing is lower", "Flow", "{W}~$~Zmn9999.rst*{W}~$~Flj9999.rst*N*N",
       [](const Fx& fx) { fx.raster("~$~Zmn9999.rst", 3, 3, kDem); },
       [](const Fx& fx) { expectRaster(fx, "~$~Flj9999.rst", DataType::Integer, {135, 180, 225, 90, 135, 180, 45, 90, -1}); }},
      {"due north is 360, never 0", "Flow", "n.rst*f.rst*N*N",
       [](const Fx& fx) { fx.raster("n.rst", 1, 2, {1, 5}); },
       [](const Fx& fx) { expectRaster(fx, "f.rst", DataType::Integer, {-1, 360}); }},
      // ----- Group
      {"number the 4-connected patches, 0 never numbered", "Group", "~$~Wsh1.rst*N*~$~Wsh2.rst*1*0",
       [](const Fx& fx) { fx.raster("~$~Wsh1.rst", 4, 3, {1, 1, 0, 2, 0, 1, 0, 2, 1, 0, 2, 2}, DataType::Integer); },
       [](const Fx& fx) { expectRaster(fx, "~$~Wsh2.rst", DataType::Integer, {1, 1, 0, 2, 0, 1, 0, 2, 3, 0, 2, 2}); }},
      // ----- Initial
      {"zero raster on a zone raster's frame, template without extension", "Initial", "~$~0001_Int.rst*2*1*0*1*zones",
       nullptr,
       [](const Fx& fx) {
         expectRaster(fx, "~$~0001_Int.rst", DataType::Real, std::vector<float>(12, 0));
         EXPECT_EQ(field(fx, "~$~0001_Int.rst", 10), "40");
         EXPECT_EQ(field(fx, "~$~0001_Int.rst", 15), "unspecified");
       }},
      {"integer raster with value units; an empty units parameter reads 'unspecified'", "Initial",
       "{W}~$~EH1.rst*1*1*0*1*{W}dem.rst*", nullptr,
       [](const Fx& fx) {
         expectRaster(fx, "~$~EH1.rst", DataType::Integer, std::vector<float>(9, 0));
         EXPECT_EQ(field(fx, "~$~EH1.rst", 15), "unspecified");
       }},
      {"constant on a template's frame with units", "Initial", "~$~Trb.rst*2*1*0.7*1*dem.rst*unspecified", nullptr,
       [](const Fx& fx) {
         expectRaster(fx, "~$~Trb.rst", DataType::Real, std::vector<float>(9, 0.7f), 1e-7);
         EXPECT_EQ(field(fx, "~$~Trb.rst", 14), "0.7");
       }},
      {"a defined frame with a reference system from the folder of systems, cells not square", "Initial",
       "{W}~$~Ext.rst*1*1*0*2*3*2*{G}utm-14n*m*100*400*0*400*1*undefined", nullptr,
       [](const Fx& fx) {
         expectRaster(fx, "~$~Ext.rst", DataType::Integer, std::vector<float>(6, 0));
         EXPECT_EQ(field(fx, "~$~Ext.rst", 6), "utm-14n");
         EXPECT_EQ(field(fx, "~$~Ext.rst", 12), "400");
         EXPECT_EQ(field(fx, "~$~Ext.rst", 15), "undefined");
       }},
      {"a latitude frame of real type 3 holding 1", "Initial",
       "~$~GgrExt.rst*3*1*1*2*2*2*latlong.ref*deg*-100*-98*35*37*1.0*undefined", nullptr,
       [](const Fx& fx) {
         expectRaster(fx, "~$~GgrExt.rst", DataType::Real, {1, 1, 1, 1});
         EXPECT_EQ(field(fx, "~$~GgrExt.rst", 6), "latlong");
       }},
      {"data type 4 is refused", "Initial", "x.rst*4*1*0*1*dem", nullptr, nullptr,
       {"Initial: parameter 2", "'4'", "data type must be 1, 2 or 3"}},
      // ----- Interpol
      {"rainfall by distance weighting over the window of a file named in another case", "Interpol",
       "1*~$~Vct_1.vct*~$~f.rst*m*1*2*N*2*2*4*3*W*~$~interpol.id$",
       [](const Fx& fx) {
         fx.vector("~$~Vct_1.vct", ObjectType::Point, {pt(1, 5, 25), pt(2, 25, 15), pt(3, 35, 5)});
         fx.text("~$~Interpol.id$", "0\r\n40\r\n0\r\n30\r\n");
       },
       [](const Fx& fx) {
         gis::Raster r = gis::readRaster(fx.at("~$~f.rst"));
         EXPECT_EQ(r.doc.dataType, DataType::Real);
         ASSERT_EQ(r.cells.size(), 12u);
         EXPECT_NEAR(r.at(0, 0), 1, 1e-6);  // cell centres on stations take their values
         EXPECT_NEAR(r.at(2, 1), 2, 1e-6);
         EXPECT_NEAR(r.at(3, 2), 3, 1e-6);
         EXPECT_EQ(r.doc.valueUnits, "m");
       }},
      {"population surface by the gravity model, window flag in lower case", "Interpol",
       "1*~$~TtlPpl_Lcl.vct*~$~SrfInt.rst*Population*2*2*N*2*2*4*3*w*~$~WndPrm.txt",
       [](const Fx& fx) {
         fx.vector("~$~TtlPpl_Lcl.vct", ObjectType::Point, {pt(1, 5, 25), pt(2, 25, 15), pt(3, 35, 5)});
         fx.text("~$~WndPrm.txt", "0\n40\n0\n30\n");
       },
       [](const Fx& fx) {
         gis::Raster r = gis::readRaster(fx.at("~$~SrfInt.rst"));
         // Cell (0,0): 1 / 5^2 (distance floored at half a cell) + 2 / 500 + 3 / 1300.
         EXPECT_NEAR(r.at(0, 0), 1.0 / 25 + 2.0 / 500 + 3.0 / 1300, 1e-6);
       }},
      {"a gridded product in a sub-folder named with a backslash", "Interpol",
       "1*{W}U14\\H.vct*{W}U14\\H.rst*mm*1*2.0*Y*2*2*4*3*W*{W}~$~ExtCdr.txt",
       [](const Fx& fx) {
         fs::create_directory(fx.at("U14"));
         fx.vector("U14/H.vct", ObjectType::Point, {pt(1, 5, 25), pt(2, 25, 15), pt(3, 35, 5)});
         fx.text("~$~ExtCdr.txt", "0\r\n40\r\n0\r\n30\r\n");
       },
       [](const Fx& fx) {
         gis::Raster r = gis::readRaster(fx.at("U14/H.rst"));
         EXPECT_NEAR(r.at(2, 1), 2, 1e-6);
         EXPECT_EQ(r.doc.valueUnits, "mm");
       }},
      // ----- LineRas
      {"burn an outlet line into an Initial raster", "LineRas", "line.vct*~$~rio.rst",
       [](const Fx& fx) { fx.raster("~$~rio.rst", 4, 3, std::vector<float>(12, 0), DataType::Integer); },
       [](const Fx& fx) { expectRaster(fx, "~$~rio.rst", DataType::Integer, {7, 7, 7, 7, 0, 0, 0, 0, 0, 0, 0, 0}); }},
      // ----- LineVec
      {"an L-shaped path to one line walked in order", "LineVec", "~$~PthRvr001.rst*~$~Rvr009.vct",
       [](const Fx& fx) { fx.raster("~$~PthRvr001.rst", 4, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0}, DataType::Integer); },
       [](const Fx& fx) {
         expectVector(fx, "~$~Rvr009.vct", ObjectType::Line, {1});
         auto v = gis::readVector(fx.at("~$~Rvr009.vct")).features[0].parts[0];
         std::vector<std::pair<double, double>> got, want = {{5, 25}, {5, 15}, {5, 5}, {15, 5}, {25, 5}};
         for (auto p : v) got.push_back({p.x, p.y});
         EXPECT_EQ(got, want);
       }},
      // ----- Metaupdte
      {"flag value 0 on every raster of a group", "Metaupdte", "1*~$~RvrAlt.rgf*21*0",
       [](const Fx& fx) { fx.text("~$~RvrAlt.rgf", "2\r\nzones\r\nvals\r\n"); },
       [](const Fx& fx) {
         for (auto n : {"zones.rdc", "vals.rdc"}) EXPECT_EQ(gis::readRasterDoc(fx.at(n)).flagValue, "0") << n;
         EXPECT_EQ(gis::readRaster(fx.at("vals.rst")).cells, kVals);
       }},
      {"flag definition 'Background' on every raster of a group", "Metaupdte", "1*~$~RvrAlt.rgf*22*Background",
       [](const Fx& fx) { fx.text("~$~RvrAlt.rgf", "2\r\nzones\r\nvals\r\n"); },
       [](const Fx& fx) {
         for (auto n : {"zones.rdc", "vals.rdc"}) EXPECT_EQ(gis::readRasterDoc(fx.at(n)).flagDefn, "Background") << n;
       }},
      // ----- MULTIREG
      {"regression of rainfall on altitude; the caller reads the coefficients from the report", "MULTIREG",
       "1*{W}~$~Reg1.id$*{W}~$~Vlm_1.avl*~$~Reg_1.avl*~$~Reg1_1.avl",
       [](const Fx& fx) {
         fx.text("~$~Reg1.id$", fx.W() + "~$~Vlm_1_1.avl\r\n");
         fx.text("~$~Vlm_1_1.avl", "0 0\r\n1 1\r\n2 2\r\n3 3\r\n4 4\r\n");
         fx.text("~$~Vlm_1.avl", "1 5.1\r\n2 7.9\r\n3 11.2\r\n4 13.8\r\n");
       },
       [](const Fx& fx) {
         // Least squares by hand: slope 14.7 / 5 = 2.94, intercept 9.5 - 2.94 * 2.5 = 2.15.
         auto l = textLines(fx.at("~$~Reg_1.txt"));
         ASSERT_GE(l.size(), 30u);
         auto coef = [&](const std::string& s) { return std::stod(s.substr(s.size() - 29, 9)); };
         EXPECT_NEAR(coef(l[28]), 2.15, 1e-5);
         EXPECT_NEAR(coef(l[29]), 2.94, 1e-5);
         expectValues(fx, "~$~Reg_1.avl", {{1, 5.09}, {2, 8.03}, {3, 10.97}, {4, 13.91}}, 1e-5);
         expectValues(fx, "~$~Reg1_1.avl", {{1, 0.01}, {2, -0.13}, {3, 0.23}, {4, -0.11}}, 1e-5);
       }},
      // ----- Overlay
      {"running sum of two integer rasters stays integer", "Overlay", "1*{W}~$~IntAdd_0.rst*ints.rst*~$~IntAdd_1.rst",
       [](const Fx& fx) { fx.raster("~$~IntAdd_0.rst", 4, 3, kVals, DataType::Integer); },
       [](const Fx& fx) {
         expectRaster(fx, "~$~IntAdd_1.rst", DataType::Integer, {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24});
       }},
      {"side codes above 32767 widen an integer sum to real", "Overlay", "1*~$~Wsh6.rst*~$~Wsh4.rst*~$~Wsh7.rst",
       [](const Fx& fx) {
         fx.raster("~$~Wsh6.rst", 2, 1, {20000, 1}, DataType::Integer);
         fx.raster("~$~Wsh4.rst", 2, 1, {20000, 2}, DataType::Integer);
       },
       [](const Fx& fx) { expectRaster(fx, "~$~Wsh7.rst", DataType::Real, {40000, 3}); }},
      {"running watershed sum over a raster written in another letter case", "overlay",
       "1*~$~wsh_0.rst*~$~wsh7.rst*~$~wsh_1.rst",
       [](const Fx& fx) {
         fx.raster("~$~Wsh_0.rst", 2, 1, {0, 3}, DataType::Integer);
         fx.raster("~$~wsh7.rst", 2, 1, {5, 0}, DataType::Integer);
       },
       [](const Fx& fx) { expectRaster(fx, "~$~wsh_1.rst", DataType::Integer, {5, 3}); }},
      {"first minus second", "Overlay", "2*vals.rst*ints.rst*~$~Rnf_1.rst", nullptr,
       [](const Fx& fx) { expectRaster(fx, "~$~Rnf_1.rst", DataType::Real, std::vector<float>(12, 0)); }},
      {"product of operands named without extensions", "Overlay", "3*P_1*Ce*out_1", [](const Fx& fx) {
         fx.raster("P_1.rst", 2, 1, {2, 3});
         fx.raster("Ce.rst", 2, 1, {0.5, 4});
       },
       [](const Fx& fx) { expectRaster(fx, "out_1.rst", DataType::Real, {1, 12}); }},
      {"quotient with a zero divisor giving 0", "Overlay", "4*~$~L001.rst*~$~L002.rst*~$~L003.rst",
       [](const Fx& fx) {
         fx.raster("~$~L001.rst", 3, 1, {1, 0, 6}, DataType::Integer);
         fx.raster("~$~L002.rst", 3, 1, {0, 0, 4}, DataType::Integer);
       },
       [](const Fx& fx) { expectRaster(fx, "~$~L003.rst", DataType::Real, {0, 0, 1.5}); }},
      {"topographic correction divides by the hillshade, 0 in shadow", "Overlay", "41*tmpTpg1.rst*tmpHls.rst*tmpTpg2.rst",
       [](const Fx& fx) {
         fx.raster("tmpTpg1.rst", 2, 1, {3, 3});
         fx.raster("tmpHls.rst", 2, 1, {0, 0.5});
       },
       [](const Fx& fx) { expectRaster(fx, "tmpTpg2.rst", DataType::Real, {0, 6}); }},
      {"density as persons per cell", "Overlay", "42*~$~PlgDvd.rst*~$~PlgCll.rst*~$~DvdCll.rst",
       [](const Fx& fx) {
         fx.raster("~$~PlgDvd.rst", 2, 1, {10, 9}, DataType::Integer);
         fx.raster("~$~PlgCll.rst", 2, 1, {4, 0}, DataType::Integer);
       },
       [](const Fx& fx) { expectRaster(fx, "~$~DvdCll.rst", DataType::Real, {2.5, 0}); }},
      {"turbidity to the power of the air mass; 0 to a negative power gives 0", "Overlay", "6*~$~Trb.rst*~$~Dns.rst*~$~TrbDns.rst",
       [](const Fx& fx) {
         fx.raster("~$~Trb.rst", 3, 1, {0.7f, 2, 0});
         fx.raster("~$~Dns.rst", 3, 1, {2, 0.5, -1});
       },
       [](const Fx& fx) { expectRaster(fx, "~$~TrbDns.rst", DataType::Real, {0.49f, std::sqrt(2.f), 0}); }},
      {"cover: the first where non-zero, the second elsewhere; the output may be an input", "Overlay",
       "7*{W}~$~OutNeg.rst*{W}~$~ZmnSinPit*{W}~$~ZmnSinPit.rst",
       [](const Fx& fx) {
         fx.raster("~$~OutNeg.rst", 3, 1, {0, -10000, 0}, DataType::Integer);
         fx.raster("~$~ZmnSinPit.rst", 3, 1, {5, 6, 7}, DataType::Integer);
       },
       [](const Fx& fx) { expectRaster(fx, "~$~ZmnSinPit.rst", DataType::Integer, {5, -10000, 7}); }},
      {"grids that differ are refused", "Overlay", "1*vals.rst*dem.rst*x.rst", nullptr, nullptr,
       {"Overlay", "vals.rst", "dem.rst", "4x3", "3x3"}},
      // ----- Pathway
      {"least-cost path from the farthest cell back to the station", "Pathway",
       "~$~Cost000.rst*~$~Cost001.rst*~$~PthRvr001.rst*y*q",
       [](const Fx& fx) {
         fx.raster("~$~Cost000.rst", 4, 3, {0, 1, 2, 3, 1, 1.4f, 2.4f, 3.4f, 2, 2.4f, 2.8f, -1});
         fx.raster("~$~Cost001.rst", 4, 3, {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, DataType::Integer);
       },
       [](const Fx& fx) {
         expectRaster(fx, "~$~PthRvr001.rst", DataType::Integer, {1, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0});
       }},
      // ----- Perim
      {"perimeter of each class in km, the same lines as Area", "Perim", "zones.rst*2*4*~$~CFC2.avl", nullptr,
       [](const Fx& fx) { expectValues(fx, "~$~CFC2.avl", {{0, 0.14}, {3, 0.08}, {5, 0.1}}, 1e-12); }},
      // ----- pitremoval
      {"a pit filled to its spill level, integer kept", "pitremoval", "dempit*~$~Alt.rst",
       [](const Fx& fx) { fx.raster("dempit.rst", 3, 3, {5, 5, 5, 5, 1, 4, 5, 5, 5}, DataType::Integer); },
       [](const Fx& fx) { expectRaster(fx, "~$~Alt.rst", DataType::Integer, {5, 5, 5, 5, 4, 4, 5, 5, 5}); }},
      {"capitalised spelling, real elevations", "Pitremoval", "dempit.rst*{W}~$~AltPFr.rst",
       [](const Fx& fx) { fx.raster("dempit.rst", 3, 3, {5, 5, 5, 5, 1.5f, 4.5f, 5, 5, 5}); },
       [](const Fx& fx) { expectRaster(fx, "~$~AltPFr.rst", DataType::Real, {5, 5, 5, 5, 4.5f, 4.5f, 5, 5, 5}); }},
      {"-10000 outlets joined to the margin are reached from the border, squares not filled", "PitRemoval",
       "{W}~$~ZmnOutNeg.rst*{W}~$~ZmnSinPit.rst",
       [](const Fx& fx) {
         fx.raster("~$~ZmnOutNeg.rst", 4, 4,
                   {-10000, -10000, -10000, -10000, -10000, 30, 9999, 9999, -10000, 20, 10, 9999, 9999, 9999, 9999, 9999},
                   DataType::Integer);
       },
       [](const Fx& fx) {
         expectRaster(fx, "~$~ZmnSinPit.rst", DataType::Integer,
                      {-10000, -10000, -10000, -10000, -10000, 30, 9999, 9999, -10000, 20, 20, 9999, 9999, 9999, 9999, 9999});
       }},
      // ----- Pixel_location
      {"X and Y of the cell centres", "Pixel_location", "{W}~$~XY_.rst*1*{W}~$~X.rst*{W}~$~Y.rst",
       [](const Fx& fx) { fx.raster("~$~XY_.rst", 4, 3, std::vector<float>(12, 0), DataType::Integer, 1, 0.5, 0.5); },
       [](const Fx& fx) {
         expectRaster(fx, "~$~X.rst", DataType::Real, {1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4});
         expectRaster(fx, "~$~Y.rst", DataType::Real, {3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1});
       }},
      {"latitude of the cell centres", "Pixel_location", "~$~GgrExt.rst*3*~$~GgrLtt.rst",
       [](const Fx& fx) { fx.raster("~$~GgrExt.rst", 2, 2, {1, 1, 1, 1}, DataType::Real, 1, -100, 35, "latlong", "deg"); },
       [](const Fx& fx) { expectRaster(fx, "~$~GgrLtt.rst", DataType::Real, {36.5, 36.5, 35.5, 35.5}); }},
      // ----- PointRas
      {"burn stations with their ids into an Initial raster", "Pointras", "pts.vct*~$~0001_1.rst*1",
       [](const Fx& fx) { fx.raster("~$~0001_1.rst", 4, 3, std::vector<float>(12, 0), DataType::Real); },
       [](const Fx& fx) { expectRaster(fx, "~$~0001_1.rst", DataType::Real, {1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3}); }},
      {"a point on the max X edge goes to the last column; station cells keep their ids", "PointRas",
       "{W}edge.vct*~$~Pnt001.rst*1",
       [](const Fx& fx) {
         fx.vector("edge.vct", ObjectType::Point, {pt(9, 40, 15)});
         fx.raster("~$~Pnt001.rst", 4, 3, {5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, DataType::Integer);
       },
       [](const Fx& fx) { expectRaster(fx, "~$~Pnt001.rst", DataType::Integer, {5, 0, 0, 0, 0, 0, 0, 9, 0, 0, 0, 0}); }},
      {"points counted per cell as a marker", "Rastervector", "1*1*{W}~$~EH1.vct*{W}~$~EH1.rst*2",
       [](const Fx& fx) {
         fx.vector("~$~EH1.vct", ObjectType::Point, {pt(11, 2, 28), pt(12, 8, 22), pt(13, 35, 5)});
         fx.raster("~$~EH1.rst", 4, 3, std::vector<float>(12, 0), DataType::Integer);
       },
       [](const Fx& fx) { expectRaster(fx, "~$~EH1.rst", DataType::Integer, {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}); }},
      {"points by id through the combined module, option 1", "Rastervector", "1*1*pts.vct*zero.rst*1", nullptr,
       [](const Fx& fx) { expectRaster(fx, "zero.rst", DataType::Integer, {1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3}); }},
      {"a burn into a raster Initial did not make", "PointRas", "pts.vct*~$~missing.rst*1", nullptr, nullptr,
       {"PointRas", "parameter 2", "make it with Initial first"}},
      // ----- PointVec
      {"non-zero cells to points in row order", "Pointvec", "zones.rst*~$~Pnt009.vct", nullptr,
       [](const Fx& fx) {
         expectVector(fx, "~$~Pnt009.vct", ObjectType::Point, {3, 3, 5, 5, 3, 5, 5});
         auto v = gis::readVector(fx.at("~$~Pnt009.vct"));
         EXPECT_DOUBLE_EQ(v.features[0].parts[0][0].x, 25);
         EXPECT_DOUBLE_EQ(v.features[0].parts[0][0].y, 25);
       }},
      {"maximum-runoff cells to points through the combined module", "Rastervector",
       "2*1*{W}~$~EH1RnfMxm.rst*{W}~$~EH1RnfMxm.vct",
       [](const Fx& fx) { fx.raster("~$~EH1RnfMxm.rst", 2, 1, {0, 8}); },
       [](const Fx& fx) { expectVector(fx, "~$~EH1RnfMxm.vct", ObjectType::Point, {8}); }},
      // ----- PolyRas
      {"burn soil polygons by id into an Initial raster", "PolyRas", "poly.vct*~$~CSuelo.rst*1",
       [](const Fx& fx) { fx.raster("~$~CSuelo.rst", 4, 3, std::vector<float>(12, 0)); },
       [](const Fx& fx) { expectRaster(fx, "~$~CSuelo.rst", DataType::Real, {0, 0, 0, 0, 4, 4, 0, 0, 4, 4, 0, 0}); }},
      {"burn without an option; the maximum id read back exactly", "Polyras", "poly.vct*~$~Plg.rst",
       [](const Fx& fx) { fx.raster("~$~Plg.rst", 4, 3, std::vector<float>(12, 0), DataType::Integer); },
       [](const Fx& fx) {
         expectRaster(fx, "~$~Plg.rst", DataType::Integer, {0, 0, 0, 0, 4, 4, 0, 0, 4, 4, 0, 0});
         EXPECT_EQ(field(fx, "~$~Plg.rst", 14), "4");
       }},
      {"lake slots through the combined module, no option", "Rastervector", "1*3*poly.vct*zero.rst", nullptr,
       [](const Fx& fx) { expectRaster(fx, "zero.rst", DataType::Integer, {0, 0, 0, 0, 4, 4, 0, 0, 4, 4, 0, 0}); }},
      {"polygon masks through the combined module, option 1", "Rastervector", "1*3*{W}poly.vct*{W}zero.rst*1", nullptr,
       [](const Fx& fx) { expectRaster(fx, "zero.rst", DataType::Integer, {0, 0, 0, 0, 4, 4, 0, 0, 4, 4, 0, 0}); }},
      {"river slots through the combined module", "Rastervector", "1*2*line.vct*zero.rst", nullptr,
       [](const Fx& fx) { expectRaster(fx, "zero.rst", DataType::Integer, {7, 7, 7, 7, 0, 0, 0, 0, 0, 0, 0, 0}); }},
      {"an object type that is not the vector's is refused", "Rastervector", "1*3*pts.vct*zero.rst", nullptr,
       nullptr, {"Rastervector", "parameter"}},
      // ----- PolyVec
      {"zones to polygons without the background, the collection's regions", "PolyVec",
       "zones.rst*1*~$~zones.vct*Y*0", nullptr,
       [](const Fx& fx) { expectVector(fx, "~$~zones.vct", ObjectType::Polygon, {3, 5}); }, {}, "Infiltración"},
      {"an all-zero raster gives its frame back", "Polyvec", "~$~ExtOut.rst*1*~$~ExtOut.vct*N",
       [](const Fx& fx) { fx.raster("~$~ExtOut.rst", 4, 3, std::vector<float>(12, 0), DataType::Integer, 10, 100, 200); },
       [](const Fx& fx) {
         expectVector(fx, "~$~ExtOut.vct", ObjectType::Polygon, {0});
         double x0, x1, y0, y1;
         gis::Engine::instance().GetVectorBounds(fx.at("~$~ExtOut.vct").string(), x0, x1, y0, y1);
         EXPECT_EQ(std::vector<double>({x0, x1, y0, y1}), std::vector<double>({100, 140, 200, 230}));
       }},
      {"a basin to polygons through the combined module", "Rastervector", "2*3*zones.rst*1*{W}basin.vct*Y*0", nullptr,
       [](const Fx& fx) { expectVector(fx, "basin.vct", ObjectType::Polygon, {3, 5}); }},
      {"every region, 0 included, through the combined module", "Rastervector", "2*3*zones.rst*1*grid.vct*N", nullptr,
       [](const Fx& fx) { expectVector(fx, "grid.vct", ObjectType::Polygon, {0, 3, 5, 0}); }},
      // ----- Profile
      {"elevation along a channel line", "Profile", "1*{W}line.vct*vals.rst*Y*~$~tmp001.ipf", nullptr,
       [](const Fx& fx) {
         auto l = textLines(fx.at("~$~tmp001.ipf"));
         ASSERT_GE(l.size(), 8u);
         double d0, v0, dn, vn;
         std::istringstream(l[4]) >> d0 >> v0;
         std::istringstream(l.back()) >> dn >> vn;
         EXPECT_EQ(d0, 0);
         EXPECT_EQ(v0, 1);
         EXPECT_EQ(dn, 30);
         EXPECT_EQ(vn, 4);
       },
       {}, "sent from lcc"},
      // ----- Project
      {"stations from UTM to latitude/longitude", "Project", "2*utm.vct*{G}utm-14n.ref*~$~Lat.vct*{G}latlong.ref",
       [](const Fx& fx) { fx.vector("utm.vct", ObjectType::Point, {pt(3, 500000, 4000000), pt(4, 600000, 4100000)}, "utm-14n"); },
       [](const Fx& fx) {
         gis::Vector v = gis::readVector(fx.at("~$~Lat.vct"));
         EXPECT_EQ(v.doc.refSystem, "latlong");
         EXPECT_EQ(v.doc.refUnits, "deg");
         ASSERT_EQ(v.features.size(), 2u);
         OGRSpatialReference utm, ll;
         utm.importFromEPSG(32614);
         ll.importFromEPSG(4326);
         ll.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
         utm.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
         std::unique_ptr<OGRCoordinateTransformation> t(OGRCreateCoordinateTransformation(&utm, &ll));
         double x[2] = {500000, 600000}, y[2] = {4000000, 4100000};
         ASSERT_TRUE(t->Transform(2, x, y));
         for (int i = 0; i < 2; ++i) {
           EXPECT_NEAR(v.features[i].parts[0][0].x, x[i], 1e-7);
           EXPECT_NEAR(v.features[i].parts[0][0].y, y[i], 1e-7);
         }
       }},
      {"a bare system name from a documentation field, output system without folder", "Project",
       "2*utm*utm-14n*{W}~$~InpPrj.vct*latlong", [](const Fx& fx) { fx.vector("utm.vct", ObjectType::Point, {pt(3, 500000, 4000000)}, "utm-14n"); },
       [](const Fx& fx) {
         gis::Vector v = gis::readVector(fx.at("~$~InpPrj.vct"));
         EXPECT_NEAR(v.features[0].parts[0][0].x, -99, 1e-9);
       }},
      {"latitude raster onto a UTM frame given by field texts", "Project",
       "1*~$~GgrLtt.rst*latlong.ref*~$~Ltt.rst*utm-14n.ref*450000*550000*3900000*4100000*2*2*0*1",
       [](const Fx& fx) { fx.raster("~$~GgrLtt.rst", 2, 2, {1, 2, 3, 4}, DataType::Real, 1, -100, 35, "latlong", "deg"); },
       [](const Fx& fx) {
         expectRaster(fx, "~$~Ltt.rst", DataType::Real, {1, 2, 3, 4});
         EXPECT_EQ(field(fx, "~$~Ltt.rst", 6), "utm-14n");
       }},
      // ----- Reclass, the two line forms
      {"zone mask, flag letter in lower case", "Reclass", "i*zones.rst*~$~Msk.rst*2*0*0*0*1*1*999999*-9999*1", nullptr,
       [](const Fx& fx) { expectRaster(fx, "~$~Msk.rst", DataType::Integer, {0, 0, 1, 1, 0, 1, 1, 1, 1, 1, 0, 0}); }},
      {"upper-case flag letter", "reclass", "I*{W}zones.rst*{W}~$~Msk.rst*2*1*1*99999*-9999*1", nullptr,
       [](const Fx& fx) { expectRaster(fx, "~$~Msk.rst", DataType::Integer, {0, 0, 1, 1, 0, 1, 1, 1, 1, 1, 0, 0}); }},
      {"classes from a file ended by -9999, real output", "Reclass", "i*~$~CxTxS.rst*~$~Ke_1.rst*3*~$~idrtemp.rcl*2",
       [](const Fx& fx) {
         fx.raster("~$~CxTxS.rst", 3, 1, {0, 1, 5});
         fx.text("~$~idrtemp.rcl", "0.25 0 1\r\n0.5 1 3\r\n-9999\r\n7 3 9\r\n");
       },
       [](const Fx& fx) { expectRaster(fx, "~$~Ke_1.rst", DataType::Real, {0.25, 0.5, 5}); }},
      {"hypsometric classes from a file in exponent format, ended by the file's end", "Reclass",
       "i*{W}~$~AltCnc.rst*~$~Hps.rst*3*~$~IntHipso.rcl*1",
       [](const Fx& fx) {
         fx.raster("~$~AltCnc.rst", 3, 1, {100, 1200, 3000});
         fx.text("~$~IntHipso.rcl", " 1.00000000000000E+0000  0.00000000000000E+0000  1.20000000000000E+0003\r\n"
                                    " 2.00000000000000E+0000  1.20000000000000E+0003  5.00000000000000E+0003");
       },
       [](const Fx& fx) { expectRaster(fx, "~$~Hps.rst", DataType::Integer, {1, 2, 2}); }},
      {"a list without its -9999 terminator is refused", "Reclass", "i*zones.rst*x.rst*2*1*0*1*1", nullptr, nullptr,
       {"Reclass"}},
      // ----- Reclass, the class lists the callers send
      reclass("zone mask: 0 stays 0, [1, 999999) -> 1", "0*0*0*1*1*999999", 1, {0, 1, 5, 250}, {0, 1, 1, 1}),
      reclass("slopes below 1 % -> 1", "1*0*1*0*1*999999", 1, {0, 0.5, 1, 30}, {1, 1, 0, 0}),
      reclass("slope band [1, 5) -> 1", "0*0*1*1*1*5*0*5*99999", 1, {0.5, 1, 4.9f, 5, 60}, {0, 1, 1, 0, 0}),
      reclass("slopes from 50 % -> 1", "0*0*50*1*50*99999", 1, {10, 50, 70}, {0, 1, 1}),
      reclass("one cover class k -> 1", "0*0*2*1*2*3*0*3*99999", 1, {1, 2, 3, 4}, {0, 1, 0, 0}),
      reclass("[-9999, 0) -> 0, values below -9999 keep theirs", "0*-9999*0", 2, {-10000, -9999, -5, 0, 3},
              {-10000, 0, 0, 0, 3}),
      reclass("stream cells -> 0, [0, 1) -> 1", "0*1*99999*1*0*1", 1, {0, 0.5f, 1, 7}, {1, 1, 0, 0}),
      reclass("watershed v -> 1", "0*0*3*1*3*4*0*4*99999", 1, {0, 2, 3, 4}, {0, 0, 1, 0}),
      reclass("[-1, 1) -> 0, [1, 2) -> 1", "0*-1*1*1*1*2", 1, {-1, 0, 1, 5}, {0, 0, 1, 5}),
      reclass("patch 1 -> side 1, patches 2.. -> side 2", "0*0*1*1*1*2*2*2*9999", 1, {0, 1, 2, 57}, {0, 1, 2, 2}),
      reclass("[1, 99999) -> 1, 99999 itself kept", "1*1*99999", 1, {0, 1, 500, 99999}, {0, 1, 1, 99999}),
      reclass("exactly 0 -> 20000 (from = to)", "20000*0*0", 1, {0, 1, 2}, {20000, 1, 2}),
      reclass("station mask", "1*1*999999", 1, {0, 3}, {0, 1}),
      reclass("watershed mask with its own 0 class", "0*0*1*1*1*999999", 1, {0, 3}, {0, 1}),
      reclass("[1, S) with S = 0.8 is empty: nothing changes", "0*1*0.8", 1, {0, 0.5f, 1, 2}, {0, 0.5f, 1, 2}),
      reclass("streams -> 1, [0, 1) -> -1 barrier", "1*1*99999999*-1*0*1", 2, {0, 0.5f, 1, 40}, {-1, -1, 1, 1}),
      reclass("cells >= D (the outlet) -> 1", "0*0*9*1*9*99999999", 1, {1, 8, 9, 12}, {0, 0, 1, 1}),
      reclass("farthest band [S1, S2) -> 1", "0*-1*10*1*10*20", 1, {-1, 5, 10, 19.5f, 20, 25}, {0, 0, 1, 1, 20, 25}),
      reclass("path cells -> id", "0*0*1*42*1*9999999", 1, {0, 1}, {0, 42}),
      reclass("every cell -> 1 from min - 1 to max + 1", "1*2*13", 1, {3, 7, 12}, {1, 1, 1}),
      reclass("[1, m) -> 1", "1*1*13", 1, {0, 1, 12}, {0, 1, 1}),
      reclass("distances in [h, m) -> 0", "0*2.5*7", 2, {1, 2.5f, 6.9f, 7}, {1, 0, 0, 7}),
      reclass("[0, mx) -> 0, exactly mx -> 1 with mx as field 14 prints it", "0*0*123.456*1*123.456*123.456", 1,
              {0, 10.5f, 123.456f}, {0, 0, 1}),
      reclass("land-cover class 1 -> 1", "1*1*1*0*2*9999", 1, {1, 2, 5}, {1, 0, 0}),
      reclass("land-cover class 2 -> 1", "0*1*1*1*2*2*0*3*9999", 1, {1, 2, 3}, {0, 1, 0}),
      reclass("land-cover class 3 -> 1", "0*1*1*0*2*2*1*3*3*0*4*9999", 1, {1, 2, 3, 4}, {0, 0, 1, 0}),
      reclass("0 -> 1, [1, 2) -> 0", "1*0*0*0*1*2", 1, {0, 1, 2}, {1, 0, 2}),
      reclass("polygon i -> 1, other ids -> 0", "0*0*2*1*2*3*0*3*6", 1, {0, 1, 2, 3}, {0, 0, 1, 0}),
      reclass("[min, M) -> 1 with min as field 13 prints a 4-byte real", "0*-99999*0.7*1*0.7*12", 1, {-5, 0.7f, 11.5f},
              {0, 1, 1}),
      reclass("dry 1, humid 2, below -99 unchanged", "1*-99*20*2*20*9999999", 1, {-100, -50, 20, 35}, {-100, 1, 2, 2}),
      reclass("pass selector", "0*0*1*5*1*2*6*2*10", 1, {0, 1, 2, 9}, {0, 5, 6, 6}),
      reclass("non-zero -> 1, 0 stays 0", "1*1*99999*1*-99999*0", 1, {-3, 0, 4}, {1, 0, 1}),
      reclass("[lo, m) -> 1 with m from line 17; the maximum keeps its value", "0*0*7.29999*1*7.29999*7.3", 1,
              {0, 5, 7.3f}, {0, 0, 7.3f}),
      reclass("valid elevations -> 1", "1*-99999*99999", 1, {-500, 0, 3000}, {1, 1, 1}),
      reclass("shadow mask", "0*-999*0.5*1*0.5*999", 1, {0, 0.4f, 0.6f}, {0, 0, 1}),
      // ----- Runoff
      {"flow accumulation counting the cell itself", "Runoff", "{W}~$~AltPFr.rst*{W}~$~AltRnf.rst*N*none*none*none*none",
       [](const Fx& fx) { fx.raster("~$~AltPFr.rst", 3, 3, kDem); },
       [](const Fx& fx) { expectRaster(fx, "~$~AltRnf.rst", DataType::Real, {1, 1, 1, 1, 6, 1, 1, 1, 9}); }},
      {"lower-case flag", "Runoff", "dem.rst*~$~Rnf000.rst*n*none*none*none*none", nullptr,
       [](const Fx& fx) { expectRaster(fx, "~$~Rnf000.rst", DataType::Real, {1, 1, 1, 1, 6, 1, 1, 1, 9}); }},
      {"'y' on an unfilled elevation model", "Runoff", "dem*~$~Rnf000.rst*y*none*none*none*none", nullptr,
       [](const Fx& fx) { expectRaster(fx, "~$~Rnf000.rst", DataType::Real, {1, 1, 1, 1, 6, 1, 1, 1, 9}); }},
      // ----- Scalar
      {"add the regression intercept", "Scalar", "vals.rst*~$~f.rst*1*-0.0065", nullptr,
       [](const Fx& fx) {
         std::vector<float> e;
         for (float v : kVals) e.push_back(float(v - 0.0065));
         expectRaster(fx, "~$~f.rst", DataType::Real, e, 1e-6);
       }},
      {"subtract a constant", "Scalar", "ints.rst*~$~001.rst*2*32", nullptr,
       [](const Fx& fx) {
         std::vector<float> e;
         for (float v : kVals) e.push_back(v - 32);
         expectRaster(fx, "~$~001.rst", DataType::Real, e);
       }},
      {"multiply by a slope in exponent form, module in capitals", "SCALAR", "vals.rst*~$~Reg00_1.rst*3*4.903E-9", nullptr,
       [](const Fx& fx) {
         std::vector<float> e;
         for (float v : kVals) e.push_back(float(v * 4.903e-9));
         expectRaster(fx, "~$~Reg00_1.rst", DataType::Real, e, 1e-15);
       }},
      {"divide by the number of years", "Scalar", "{W}~$~IntAdd_3.rst*T.rst*4*3",
       [](const Fx& fx) { fx.raster("~$~IntAdd_3.rst", 4, 3, kVals); },
       [](const Fx& fx) {
         std::vector<float> e;
         for (float v : kVals) e.push_back(v / 3);
         expectRaster(fx, "T.rst", DataType::Real, e, 1e-6);
       }},
      {"cube of temperatures below zero", "Scalar", "T.rst*~$~L001.rst*5*3",
       [](const Fx& fx) { fx.raster("T.rst", 3, 1, {-2, 0, 1.5}); },
       [](const Fx& fx) { expectRaster(fx, "~$~L001.rst", DataType::Real, {-8, 0, 3.375}); }},
      {"output beside the picked raster in another folder", "Scalar", "{W}sub/img.rst*{W}sub/img~C~.rst*4*10",
       [](const Fx& fx) {
         fs::create_directory(fx.at("sub"));
         fx.raster("sub/img.rst", 2, 1, {10, 25});
       },
       [](const Fx& fx) { expectRaster(fx, "sub/img~C~.rst", DataType::Real, {1, 2.5}); }},
      {"division by a constant 0 is refused", "Scalar", "vals.rst*x.rst*4*0", nullptr, nullptr,
       {"Scalar: parameter 4", "'0'", "division by zero"}},
      {"a depth typed with a comma is refused", "Scalar", "vals.rst*x.rst*3*2,5", nullptr, nullptr,
       {"Scalar", "parameter 4", "2,5"}},
      // ----- SstIdris
      {"quarter numbers as text, rows before columns", "SstIdris", "{W}~$~Dvd.asc*{W}~$~Dvd.rst*1*2*3*plane*m*1*0*30*0*20",
       [](const Fx& fx) { fx.text("~$~Dvd.asc", "1\r\n2\r\n3\r\n4\r\n1\r\n2\r\n"); },
       [](const Fx& fx) {
         expectRaster(fx, "~$~Dvd.rst", DataType::Integer, {1, 2, 3, 4, 1, 2});
         EXPECT_EQ(field(fx, "~$~Dvd.rst", 4), "3");
         EXPECT_EQ(field(fx, "~$~Dvd.rst", 5), "2");
       }},
      // ----- Stretch
      {"linear stretch to 0..255 for the corrected band", "Stretch", "tmpTpg2.rst*b4_c.rst*3*1*0*N*0*255",
       [](const Fx& fx) { fx.raster("tmpTpg2.rst", 4, 3, kVals); },
       [](const Fx& fx) {
         std::vector<float> e;
         for (float v : kVals) e.push_back(std::nearbyint((v - 1) / 11 * 255));
         expectRaster(fx, "b4_c.rst", DataType::Byte, e, 0);
       },
       {}, "b4 con corrección topográfica"},
      // ----- Surface (a plane rising 1 per 10 m eastward; interior cells only, the border is replicated)
      {"slope in percent", "Surface", "1*plane.rst*~$~Slope.rst*#*p*1",
       [](const Fx& fx) { fx.raster("plane.rst", 4, 3, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}); },
       [](const Fx& fx) {
         gis::Raster r = gis::readRaster(fx.at("~$~Slope.rst"));
         EXPECT_EQ(r.doc.dataType, DataType::Real);
         EXPECT_NEAR(r.at(1, 1), 10, 1e-4);
         EXPECT_NEAR(r.at(2, 1), 10, 1e-4);
       }},
      {"slope in degrees", "Surface", "1*plane*~$~Pmedg.rst*#*d*1",
       [](const Fx& fx) { fx.raster("plane.rst", 4, 3, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}); },
       [](const Fx& fx) {
         gis::Raster r = gis::readRaster(fx.at("~$~Pmedg.rst"));
         EXPECT_NEAR(r.at(1, 1), std::atan(0.1) * 180 / M_PI, 1e-4);
       }},
      {"slope and aspect in degrees; a west-facing plane gives 270", "Surface", "3*plane.rst*~$~Slp.rst*~$~Exp.rst*d",
       [](const Fx& fx) { fx.raster("plane.rst", 4, 3, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}); },
       [](const Fx& fx) {
         EXPECT_NEAR(gis::readRaster(fx.at("~$~Slp.rst")).at(2, 1), std::atan(0.1) * 180 / M_PI, 1e-4);
         EXPECT_NEAR(gis::readRaster(fx.at("~$~Exp.rst")).at(2, 1), 270, 1e-4);
       }},
      {"hillshade from the typed sun position", "Surface", "4*plane*tmpHls.rst*315*45",
       [](const Fx& fx) { fx.raster("plane.rst", 4, 3, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3}); },
       [](const Fx& fx) {
         const double s = std::atan(0.1), e = M_PI / 4;
         double want = std::sin(e) * std::cos(s) + std::cos(e) * std::sin(s) * std::cos(M_PI / 4);
         EXPECT_NEAR(gis::readRaster(fx.at("tmpHls.rst")).at(1, 1), want, 1e-5);
       }},
      {"sun position placeholders that were never filled are refused", "Surface", "4*dem.rst*~$~Hls.rst*SunAzm*SunElv",
       nullptr, nullptr, {"Surface", "parameter 4", "SunAzm"}},
      // ----- Transform (input 0, 1, -1, 4, 1.5, 0.5)
      {"reciprocal, 1/0 -> 0", "Transform", "t.rst*~$~Dns.rst*1", nullptr,
       [](const Fx& fx) { expectRaster(fx, "~$~Dns.rst", DataType::Real, {0, 1, -1, 0.25, 1 / 1.5f, 2}); }},
      {"e to the x", "Transform", "t.rst*o.rst*3", nullptr,
       [](const Fx& fx) {
         expectRaster(fx, "o.rst", DataType::Real,
                      {1, std::exp(1.f), std::exp(-1.f), std::exp(4.f), std::exp(1.5f), std::exp(0.5f)});
       }},
      {"square root, of a negative -> 0", "Transform", "~$~L004.rst*~$~L005.rst*5",
       [](const Fx& fx) { fx.raster("~$~L004.rst", 3, 2, {0, 1, -1, 4, 1.5, 0.5}); },
       [](const Fx& fx) {
         expectRaster(fx, "~$~L005.rst", DataType::Real, {0, 1, 0, 2, std::sqrt(1.5f), std::sqrt(0.5f)});
       }},
      {"square", "Transform", "t.rst*~$~001.rst*6", nullptr,
       [](const Fx& fx) { expectRaster(fx, "~$~001.rst", DataType::Real, {0, 1, 1, 16, 2.25, 0.25}); }},
      {"sine", "Transform", "t.rst*o.rst*7", nullptr,
       [](const Fx& fx) {
         expectRaster(fx, "o.rst", DataType::Real, {0, std::sin(1.f), std::sin(-1.f), std::sin(4.f), std::sin(1.5f), std::sin(0.5f)});
       }},
      {"cosine", "Transform", "t.rst*o.rst*8", nullptr,
       [](const Fx& fx) {
         expectRaster(fx, "o.rst", DataType::Real, {1, std::cos(1.f), std::cos(-1.f), std::cos(4.f), std::cos(1.5f), std::cos(0.5f)});
       }},
      {"tangent", "Transform", "t.rst*o.rst*9", nullptr,
       [](const Fx& fx) {
         expectRaster(fx, "o.rst", DataType::Real, {0, std::tan(1.f), std::tan(-1.f), std::tan(4.f), std::tan(1.5f), std::tan(0.5f)}, 1e-3);
       }},
      {"arc cosine clamped to [-1, 1] (polar day and night)", "Transform", "t.rst*o.rst*11", nullptr,
       [](const Fx& fx) {
         expectRaster(fx, "o.rst", DataType::Real, {float(M_PI / 2), 0, float(M_PI), 0, 0, std::acos(0.5f)});
       }},
      {"degrees to radians", "Transform", "~$~Slp.rst*~$~SlpRdn.rst*13",
       [](const Fx& fx) { fx.raster("~$~Slp.rst", 2, 1, {90, 180}); },
       [](const Fx& fx) { expectRaster(fx, "~$~SlpRdn.rst", DataType::Real, {float(M_PI / 2), float(M_PI)}); }},
      // ----- Trend
      {"first-order surface through the stations, zero cells not data", "Trend", "~$~0003_1.rst*~$~f.rst*N*1",
       [](const Fx& fx) { fx.raster("~$~0003_1.rst", 4, 3, {155, 0, 0, 185, 0, 0, 0, 0, 115, 0, 0, 145}); },
       [](const Fx& fx) {
         std::vector<float> e;  // 100 + x + 2y at the cell centres
         for (int r = 0; r < 3; ++r)
           for (int c = 0; c < 4; ++c) e.push_back(100 + (5 + 10 * c) + 2 * (25 - 10 * r));
         expectRaster(fx, "~$~f.rst", DataType::Real, e, 1e-3);
         EXPECT_EQ(gis::readRasterDoc(fx.at("~$~f.rdc")).title, "sent from lcc");
       },
       {}, "sent from lcc"},
      {"order 4 with four stations is refused saying how many are needed", "Trend", "~$~0003_1.rst*~$~f.rst*N*4",
       [](const Fx& fx) { fx.raster("~$~0003_1.rst", 4, 3, {155, 0, 0, 185, 0, 0, 0, 0, 115, 0, 0, 145}); }, nullptr,
       {"Trend", "15", "4"}},
      // ----- VctAssign
      {"stations with a value, re-identified by it; a Null value drops the station", "Vctassign",
       "pts.vct*~$~Vct_1.vct*{W}~$~f.avl",
       [](const Fx& fx) { fx.text("~$~f.avl", "1 95.3\r\n2\r\n3 7"); },
       [](const Fx& fx) {
         expectVector(fx, "~$~Vct_1.vct", ObjectType::Point, {95.3, 7});
         gis::Vector v = gis::readVector(fx.at("~$~Vct_1.vct"));
         EXPECT_FALSE(v.doc.integerIds);
         EXPECT_EQ(std::vector<double>({v.doc.minX, v.doc.maxX, v.doc.minY, v.doc.maxY}),
                   std::vector<double>({5, 35, 5, 25}));
       }},
      {"the channel line (feature 1) takes its watershed id", "VctAssign",
       "~$~RvrRclOrg_1.vct*~$~RvrRclOrg_2.vct*~$~ClvRvr.avl",
       [](const Fx& fx) {
         fx.vector("~$~RvrRclOrg_1.vct", ObjectType::Line, {ln(1, {{5, 25}, {35, 25}})});
         fx.text("~$~ClvRvr.avl", "0 0\r\n1 12\r\n");
       },
       [](const Fx& fx) { expectVector(fx, "~$~RvrRclOrg_2.vct", ObjectType::Line, {12}); }},
      {"a gridded product's cells into a sub-folder named with a backslash", "VctAssign",
       "{W}~$~hrapnmr.vct*{W}U14\\H.vct*{W}U14\\H.avl",
       [](const Fx& fx) {
         fs::create_directory(fx.at("U14"));
         fx.vector("~$~hrapnmr.vct", ObjectType::Point, {pt(1, 5, 25), pt(2, 25, 15)});
         fx.text("U14/H.avl", "1 0.5\r\n2 3\r\n");
       },
       [](const Fx& fx) { expectVector(fx, "U14/H.vct", ObjectType::Point, {0.5, 3}); }},
      {"no listed identifier is refused", "VctAssign", "pts.vct*x.vct*none.avl",
       [](const Fx& fx) { fx.text("none.avl", "0 1\r\n"); }, nullptr, {"VctAssign", "pts.vct", "none.avl"}},
      // ----- watershed (dem drains to (1,1) and on to the corner (2,2))
      {"upstream area of an outlet, six parameters", "watershed", "dem.rst*~$~Wsh.rst*n*~$~rstPnt.rst*n*n",
       [](const Fx& fx) { fx.raster("~$~rstPnt.rst", 3, 3, {0, 0, 0, 0, 4, 0, 0, 0, 0}, DataType::Integer); },
       [](const Fx& fx) { expectRaster(fx, "~$~Wsh.rst", DataType::Integer, {4, 4, 4, 4, 4, 0, 4, 0, 0}); }},
      {"basin from seeds all 1, capitalised with upper-case flags", "Watershed",
       "{W}~$~AltPFr.rst*basin.rst*N*{W}~$~Ext.rst*N",
       [](const Fx& fx) {
         fx.raster("~$~AltPFr.rst", 3, 3, kDem);
         fx.raster("~$~Ext.rst", 3, 3, {0, 0, 0, 0, 0, 0, 0, 0, 1}, DataType::Integer);
       },
       [](const Fx& fx) { expectRaster(fx, "basin.rst", DataType::Integer, std::vector<float>(9, 1)); }},
      {"nested seeds split the areas, five parameters", "watershed", "dem*~$~Wsh000.rst*n*seeds*n",
       [](const Fx& fx) { fx.raster("seeds.rst", 3, 3, {0, 0, 0, 0, 4, 0, 0, 0, 9}, DataType::Integer); },
       [](const Fx& fx) { expectRaster(fx, "~$~Wsh000.rst", DataType::Integer, {4, 4, 4, 4, 4, 9, 4, 9, 9}); }},
      // ----- Window
      {"cut by cell-aligned coordinates", "Window", "{W}vals.rst*{W}~$~EH1Rnf.rst*2*10*30*30*10*0", nullptr,
       [](const Fx& fx) {
         expectRaster(fx, "~$~EH1Rnf.rst", DataType::Real, {2, 3, 6, 7});
         EXPECT_EQ(field(fx, "~$~EH1Rnf.rst", 9), "10");
         EXPECT_EQ(field(fx, "~$~EH1Rnf.rst", 11), "10");
       }},
      {"cut by a polygon's extent plus a buffer, not cell-aligned", "Window", "zones.rst*~$~PlgWnd.rst*2*12*28*27*13*0",
       nullptr, [](const Fx& fx) { expectRaster(fx, "~$~PlgWnd.rst", DataType::Integer, {0, 3, 5, 5}); }},
      {"a rectangle outside the raster is refused", "Window", "vals.rst*x.rst*2*100*200*150*120*0", nullptr, nullptr,
       {"Window", "lies outside", "vals"}},
      {"cut to a template with an offset origin and a margin beyond the input", "Window",
       "vals.rst*{W}~$~Cnc.rst*3*{W}~$~Cdr.rst",
       [](const Fx& fx) { fx.raster("~$~Cdr.rst", 3, 2, std::vector<float>(6, 0), DataType::Integer, 10, 20, 10); },
       [](const Fx& fx) {
         expectRaster(fx, "~$~Cnc.rst", DataType::Real, {3, 4, 0, 7, 8, 0});
         EXPECT_EQ(field(fx, "~$~Cnc.rst", 10), "50");
       }},
      // ----- XYZIDRIS
      {"stations to 'x y id' text", "XYZIDRIS", "2*1*~$~Lat.vct*~$~Lat.XYZ",
       [](const Fx& fx) { fx.vector("~$~Lat.vct", ObjectType::Point, {pt(1, -99.5, 19.25), pt(2, 12.5, 0.125)}); },
       [](const Fx& fx) {
         EXPECT_EQ(coretest::readAll(fx.at("~$~Lat.XYZ")), "-99.5 19.25 1\r\n12.5 0.125 2\r\n");
       }},
      {"export with a trailing empty parameter", "XYZIdris", "2*1*{W}pts.vct*{W}~$~EHd.xyz*", nullptr,
       [](const Fx& fx) { EXPECT_EQ(coretest::readAll(fx.at("~$~EHd.xyz")), "5 25 1\r\n25 15 2\r\n35 5 3\r\n"); }},
      {"import of scientific-format text as points", "XYZIDRIS", "1*1*{W}~$~Inp1.xyz*{W}~$~Inp0.vct*{G}utm-14n.ref*m*1.0",
       [](const Fx& fx) {
         fx.text("~$~Inp1.xyz", " 5.00000000000000E+0000  2.50000000000000E+0001  1.00000000000000E+0000\r\n"
                                "35.000000 5.000000 2.000000\r\n");
       },
       [](const Fx& fx) {
         expectVector(fx, "~$~Inp0.vct", ObjectType::Point, {1, 2});
         gis::Vector v = gis::readVector(fx.at("~$~Inp0.vct"));
         EXPECT_EQ(v.doc.refSystem, "utm-14n");
         EXPECT_EQ(v.doc.title, "Puntos");
         EXPECT_DOUBLE_EQ(v.features[1].parts[0][0].x, 35);
       },
       {}, "Puntos"},
  };
  return table;
}

// ---------------------------------------------------------------------------------------------

std::string expand(std::string line, const Fx& fx) {
  for (auto [key, value] : {std::pair<std::string, std::string>{"{W}", fx.W()}, {"{G}", fx.G()}})
    for (std::size_t p; (p = line.find(key)) != std::string::npos;) line.replace(p, key.size(), value);
  return line;
}

std::vector<std::string> filesIn(const Fx& fx) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(fx.at(""))) names.push_back(e.path().string());
  std::sort(names.begin(), names.end());
  return names;
}

class Lines : public ::testing::TestWithParam<std::size_t> {};

TEST_P(Lines, RunAsTheCallersSpellThem) {
  const Row& row = rows()[GetParam()];
  SCOPED_TRACE(row.module + " " + row.line + "  (" + row.purpose + ")");
  Fx fx;
  standardInputs(fx);
  fx.raster("t.rst", 3, 2, {0, 1, -1, 4, 1.5, 0.5});
  if (row.setup) row.setup(fx);
  const std::string line = expand(row.line, fx);
  if (!row.failure.empty()) {
    const auto before = filesIn(fx);
    try {
      fx.run(row.module, line, row.title);
      ADD_FAILURE() << "the line ran; it must fail";
    } catch (const gis::ModuleError& e) {
      for (const auto& t : row.failure) EXPECT_NE(std::string(e.what()).find(t), std::string::npos) << e.what();
    }
    EXPECT_EQ(filesIn(fx), before) << "a failed run leaves nothing behind";
    return;
  }
  try {
    fx.run(row.module, line, row.title);
  } catch (const std::exception& e) {
    FAIL() << e.what();
  }
  if (row.check) row.check(fx);
}

INSTANTIATE_TEST_SUITE_P(Acceptance, Lines, ::testing::Range<std::size_t>(0, rows().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           std::string name = rows()[info.param].module;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return std::to_string(info.param) + "_" + name;
                         });

}  // namespace
