// Radar files into values files and rasters of the block (against GDAL's inverse-distance grid),
// the logs, and the hourly and daily CEQUEAU series: calendar, time shift, rounding, missing hours,
// line ends and year headers checked line by line; the refusals and the form.
#include <gdal/gdal_alg.h>
#include <gdal/cpl_conv.h>
#include <gdal/ogr_spatialref.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>

#include "platform/base/numtext.hpp"
#include "platform/base/testing/folders.hpp"
#include "platform/base/testing/ended_run.hpp"
#include "platform/gis/vector.hpp"
#include "platform/ui/testing.hpp"
#include "terrain/WtrRdr.hpp"
#include "terrain/rdr_command.hpp"
#include "terrain/tests/fixture.hpp"

namespace {

using terraintest::WorkFolder;
namespace fs = std::filesystem;

// blockSquares lists square numbers as column times 100 plus row, the top row first and west to
// east within a row: from column 10, row 10, two columns by three rows covers rows 10 to 12, so
// 1012 and 1112 come first and 1010 and 1110 last; one square at column 1, row 1 gives 101.
TEST(RadarRainNames, BlockOrderAndHourNames) {
  EXPECT_EQ(terrain::blockSquares(10, 10, 2, 3), (std::vector<int>{1012, 1112, 1011, 1111, 1010, 1110}));
  EXPECT_EQ(terrain::blockSquares(1, 1, 1, 1), std::vector<int>{101});
  // radarHourName takes the date from characters 6 to 13 and the hour from the last two
  // characters. A name is refused when the date is impossible, the hour is 24, a suffix follows
  // the hour, a digit is missing, or a letter stands in the date.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"ST4p_2008022812", "2008022812"}, {"st4q_2008022900", "2008022900"},  // leap year
      {"ST4p_2007022912", ""},                                               // no 29 February in 2007
      {"ST4p_2008023012", ""},  {"ST4p_2008132812", ""}, {"ST4p_2008022824", ""},
      {"ST4p_2008022812.gz", ""}, {"ST4p_200802281", ""}, {"ST4p_2008O22812", ""},
      {"abcde20000101xx23", "2000010123"}};
  // value_or("") turns a refused name into an empty string, so valid and refused names are checked
  // against the same table.
  for (const auto& [name, hour] : cases) EXPECT_EQ(terrain::radarHourName(name).value_or(""), hour) << name;
}

// The fixture builds radar cells, radar files and hourly rasters of the block. It also reads back
// the hourly (MtH) and daily (MtD) series that radarSeries writes for each square.
class RadarRain : public WorkFolder {
 protected:
  // 6 x 5 radar cells in latitude and longitude; cell k (from 1) at column (k-1) mod 6, row (k-1) div 6.
  static constexpr int kCells = 30;
  // Worked example: k = 7 lies at column 0, row 1, so lon -100 and lat 30.1; k = 30 lies at column
  // 5, row 4, so lon -99.5 and lat 30.4.
  static double lon(int k) { return -100 + 0.1 * ((k - 1) % 6); }
  static double lat(int k) { return 30 + 0.1 * ((k - 1) / 6); }

  // Writes hrapgeonmr.vct, the latitude-longitude point vector with ids 1 to 30 that a run with
  // convert set requires, as the refusal test shows.
  void radarPoints() {
    std::vector<gis::Feature> features;
    for (int k = 1; k <= kCells; ++k) features.push_back({double(k), {{{lon(k), lat(k)}}}});
    gis::VectorDoc doc;
    doc.objectType = gis::ObjectType::Point;
    doc.refSystem = "latlong";
    doc.refUnits = "deg";
    gis::writeVector(dir / "hrapgeonmr.vct", gis::ObjectType::Point, features, doc);
  }

  // A radar file is raw 4-byte floats with no header. An empty vector gives an empty file, which
  // the conversion logs as an empty image.
  void radarFile(const std::string& name, const std::vector<float>& values) {
    fs::create_directories(dir / "St4");
    std::ofstream out(dir / "St4" / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * 4));
  }

  // The 2 x 3 block from column 10, row 10 over [-99.9, -99.5] x [30.05, 30.35].
  terrain::RdrRequest request(int firstMonth, int firstYear, int lastMonth, int lastYear) {
    terrain::RdrRequest r;
    r.workingFolder = w;
    r.radarFolder = w + "U14/";
    // With convert off, the run reads hourly rasters already in the radar folder and converts no
    // radar files.
    r.convert = false;
    r.firstMonth = firstMonth;
    r.firstYear = firstYear;
    r.lastMonth = lastMonth;
    r.lastYear = lastYear;
    r.xMin = "-99.9";
    r.xMax = "-99.5";
    r.yMin = "30.05";
    r.yMax = "30.35";
    // With first column and row left at 10, these give the squares 1010 to 1112 that the tests
    // read.
    r.columns = 2;
    r.rows = 3;
    r.outputRefSystem = gis::Engine::instance().GetGeorefFolder() + "latlong";
    return r;
  }

  // The 2 x 3 frame makes each square 0.2 degrees wide and 0.1 degrees tall.
  gis::Frame block() const {
    gis::Frame f = gistest::frame(2, 3, -99.9, -99.5, 30.05, 30.35);
    f.refSystem = "latlong";
    f.refUnits = "deg";
    return f;
  }

  // An hourly raster of the block whose square i holds value(i).
  void hourRaster(const std::string& hour, const std::function<float(int)>& value) {
    fs::create_directories(dir / "U14");
    // Square index r * 2 + c counts from the top-left cell, row by row. That is the order
    // blockSquares uses, so index 0 is square 1012 and index 5 is square 1110.
    raster("U14/" + hour, block(), [&](int c, int r) { return value(r * 2 + c); });
  }

  std::vector<std::string> lines(const std::string& rel) { return base::readTextLines(dir / rel); }

  // The 24 values of the third hourly line of a day in a square's hourly file.
  std::vector<long long> hourValues(int square, int y, int m, int d) {
    // "%4d%2d%2d" pads month and day with spaces, not zeros: 1 March 2007 becomes "2007 3 1", the
    // form the hourly files use.
    char date[16];
    std::snprintf(date, sizeof date, "%4d%2d%2d", y, m, d);
    const std::vector<std::string> l = lines("MtH/" + std::to_string(square) + ".MtH");
    // Each day takes three lines, starting with the date. The bound i + 2 < size makes sure the
    // third line exists before its 24 five-character fields, from column 8, are read.
    for (std::size_t i = 0; i + 2 < l.size(); ++i)
      if (l[i].rfind(date, 0) == 0) {
        std::vector<long long> out;
        for (int h = 0; h < 24; ++h) out.push_back(std::stoll(l[i + 2].substr(8 + 5 * std::size_t(h), 5)));
        return out;
      }
    // A missing day records a failure and returns an empty vector.
    ADD_FAILURE() << "no day " << date;
    return {};
  }

  // The daily values of a square's daily file after its headers, in order.
  std::vector<long long> dailyValues(int square) {
    std::vector<long long> out;
    for (const std::string& l : lines("MtD/" + std::to_string(square) + ".MtD")) {
      // A year header is a 30-character line with "   24    1    1" at column 15. It is skipped,
      // and so is any line holding the -990 filler, so only day totals remain, five characters
      // each.
      if (l.size() == 30 && l.find("   24    1    1") == 15) continue;  // year header
      if (l.find("-990") != std::string::npos) continue;               // missing-value blocks
      for (std::size_t p = 0; p < l.size(); p += 5) out.push_back(std::stoll(l.substr(p, 5)));
    }
    return out;
  }
};

// Hours of 28 February to 2 March 2007: hour index t from 0 (28 February 00:00).
float hourValue(int square, int t) { return float(square) * 0.5f + float(t) * 0.25f; }

TEST_F(RadarRain, ShiftsReadTheSourceHoursOfTheTable) {
  for (int t = 0; t < 72; ++t) {
    char name[16];
    // For t < 24 the day field would read "00", so the name is rebuilt as 28 February plus the two
    // hour digits, name + 8. The 72 rasters run from 28 February 00 to 2 March 23.
    std::snprintf(name, sizeof name, "200703%02d%02d", t / 24, t % 24);
    std::string hour = t < 24 ? "20070228" + std::string(name + 8) : std::string(name);
    hourRaster(hour, [t](int i) { return hourValue(i, t); });
  }
  // Local hour h of 1 March (t = 24 + h) reads hour t + 1 - shift.
  for (int shift : {0, -6, 2}) {
    SCOPED_TRACE(shift);
    terrain::RdrRequest r = request(2, 2007, 3, 2007);
    r.utcShift = shift;
    terrain::radarSeries(r);
    const std::vector<int> squares{1012, 1112, 1011, 1111, 1010, 1110};
    for (int i : {0, 3, 5}) {
      const std::vector<long long> got = hourValues(squares[std::size_t(i)], 2007, 3, 1);
      long long total = 0;
      for (int h = 0; h < 24; ++h) {
        // Series hold tenths of a millimetre. nearbyint rounds in the current rounding mode, by
        // default halves to even, the same rounding the next checks expect.
        const double v = double(hourValue(i, 24 + h + 1 - shift)) * 10;
        const long long expected = (long long)std::nearbyint(v);
        EXPECT_EQ(got[std::size_t(h)], expected) << "hour " << h;
        total += expected;
      }
      const std::vector<long long> daily = dailyValues(squares[std::size_t(i)]);
      // The run starts in February, so its daily file holds 29 February slots (the 29th even in
      // 2007) and then 31 for March. Index 29 is 1 March and index 28 is the 29th, marked -10.
      ASSERT_EQ(daily.size(), 60u);  // February with its 29th, then March
      EXPECT_EQ(daily[29], total);   // 1 March
      EXPECT_EQ(daily[28], -10);     // 29 February of a common year
    }
  }
  // Shift 0: hour 23 of 28 February reads 1 March 00; hour 0 of 28 February its hour 01.
  terrain::radarSeries(request(2, 2007, 3, 2007));
  const std::vector<long long> feb28 = hourValues(1012, 2007, 2, 28);
  EXPECT_EQ(feb28[23], std::nearbyint(double(hourValue(0, 24)) * 10));
  EXPECT_EQ(feb28[0], std::nearbyint(double(hourValue(0, 1)) * 10));
  // Halves to even: square 1 (0.5) at t = 1 is 0.75 mm, 7.5 tenths, written 8; at t = 3, 1.25 mm -> 12.
  EXPECT_EQ(hourValues(1112, 2007, 2, 28)[0], 8);
  // Hourly index 2 of 28 February reads t = 3, the 1.25 mm of the comment above.
  EXPECT_EQ(hourValues(1112, 2007, 2, 28)[2], 12);
  // 27 February: only its hour 23 exists (28 February 00).
  const std::vector<long long> daily = dailyValues(1012);
  // Index 26 is 27 February. Its total is that one hour, read from t = 0. Index 0, 1 February, has
  // no raster at all and totals 0 with the request's default for missing hours.
  EXPECT_EQ(daily[26], (long long)std::nearbyint(double(hourValue(0, 0)) * 10));
  EXPECT_EQ(daily[0], 0);
}

// Three rasters feed square 1012 at 1 mm, 10 tenths: 2007120101 for hour 0 of 1 December,
// 2008010100 for hour 23 of 31 December, and 2008010112 for hour 11 of 1 January.
TEST_F(RadarRain, DailyLinesEndAtTwentyFourValuesAtYearHeadersAndAtTheEnd) {
  for (const char* hour : {"2007120101", "2008010100", "2008010112"}) hourRaster(hour, [](int i) { return 1.0f + float(i); });
  terrain::radarSeries(request(12, 2007, 1, 2008));
  const std::vector<std::string> d = lines("MtD/1012.MtD");
  // December: 24 values, then 7 ended before the year header; the header and its two blocks of 366
  // missing values; January: 24 values, then 7 ended at the end of the run.
  ASSERT_EQ(d.size(), 2u + 1 + 32 + 2);
  EXPECT_EQ(d[0].size(), 24u * 5);
  EXPECT_EQ(d[0].substr(0, 5), "   10");  // 1 December, hour 0 reads 01
  EXPECT_EQ(d[1].size(), 7u * 5);
  EXPECT_EQ(d[2], "      1012 2008   24    1    1");
  std::string fillers;
  for (int k = 0; k < 24; ++k) fillers += " -990";
  for (int l = 3; l < 35; ++l)
    EXPECT_EQ(d[std::size_t(l)], (l == 18 || l == 34) ? fillers.substr(0, 30) : fillers) << l;
  EXPECT_EQ(d[35].size(), 24u * 5);
  EXPECT_EQ(d[36].size(), 7u * 5);
  // 31 December, hour 23 reads 1 January 00: 10 tenths.
  EXPECT_EQ(d[1].substr(30, 5), "   10");
  const std::string bytes = text("MtD/1012.MtD");
  // The daily file ends with CRLF, like its other lines.
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  const std::vector<std::string> h = lines("MtH/1012.MtH");
  // December has no year header (the run starts after January); January 2008 has one.
  EXPECT_EQ(h[0].substr(0, 8), "200712 1");  // year in 4, month and day in 2 each
  // The January header comes right after the 31 December days of three lines each, so the hourly
  // file holds 31 * 3 + 1 + 31 * 3 lines.
  EXPECT_EQ(h[93], "      1012 2008    1    2    1");
  EXPECT_EQ(h[94].substr(0, 8), "2008 1 1");
  EXPECT_EQ(h.size(), 31u * 3 + 1 + 31u * 3);
  // The log names each missing hour once and counts them.
  const std::vector<std::string> log = lines("InfRstCqu.txt");
  EXPECT_EQ(log.front(), "Procesamiento de los datos radar de 12/2007 a 1/2008");
  // 62 days of 24 hours less the 3 rasters present gives 1485 missing hours. The log holds a
  // title, one line per missing hour and the count.
  EXPECT_EQ(log.size(), 1u + (62 * 24 - 3) + 1);
  // The file named is the raster the hour reads, one hour ahead of the local hour.
  EXPECT_EQ(log[1], w + "U14/2007120102.rst : imagen no creada (negativa o ausente)");  // hour 1 of 1 December
  EXPECT_EQ(log.back(), std::to_string(62 * 24 - 3) + " imágenes raster ausentes.");
}

TEST_F(RadarRain, MissingHoursWithMinusOneAndZero) {
  // Rasters exist for 1 March 01 to 23 and 2 March 00, so each hour of 1 March reads one at 0.5
  // mm, 5 tenths. Hours 11 to 14 are then spoiled through the rasters 12 to 15.
  for (int h = 1; h < 24; ++h) hourRaster("20070301" + std::string(h < 10 ? "0" : "") + std::to_string(h), [](int) { return 0.5f; });
  hourRaster("2007030200", [](int) { return 0.5f; });
  fs::remove(dir / "U14/2007030112.rst");
  // A raster of another grid and one with a non-finite value count as missing too.
  raster("U14/2007030113", gistest::cellFrame(3, 3, 1), [](int, int) { return 1.0f; });
  {
    // Opening with in and out keeps the file's length. Four bytes at offset 8 are overwritten in
    // place with an infinite float, so the raster keeps its size but holds a non-finite cell.
    std::ofstream bad(dir / "U14/2007030114.rst", std::ios::binary | std::ios::in | std::ios::out);
    const float inf = INFINITY;
    bad.seekp(8);
    bad.write(reinterpret_cast<const char*>(&inf), 4);
  }
  hourRaster("2007030115", [](int i) { return i == 3 ? 3e38f : 0.5f; });  // finite, but no rain
  // missingHour is written, times 10, for each unusable hour. Worked example: with 0, the day
  // totals 20 usable hours * 5 = 100; with -1 the day total is -10.
  for (int missing : {0, -1}) {
    terrain::RdrRequest r = request(3, 2007, 3, 2007);
    r.missingHour = missing;
    terrain::radarSeries(r);
    const std::vector<long long> hours = hourValues(1111, 2007, 3, 1);
    for (int h = 0; h < 24; ++h)
      EXPECT_EQ(hours[std::size_t(h)], (h >= 11 && h <= 14) ? missing * 10 : 5) << h;
    const std::vector<long long> daily = dailyValues(1111);
    EXPECT_EQ(daily[0], missing == -1 ? -10 : 20 * 5);
    EXPECT_EQ(daily[1], missing == -1 ? -10 : 0);  // 2 March: only its hour 23 is there
  }
  const std::vector<std::string> log = lines("InfRstCqu.txt");
  EXPECT_NE(std::find(log.begin(), log.end(), w + "U14/2007030112.rst : imagen no creada (negativa o ausente)"), log.end());
  // After both runs, each faulty raster appears once in the log, with a reason matching its fault.
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(w + "U14/2007030113.rst : imagen de 3 x 3", 0) == 0; }), 1);
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l == w + "U14/2007030114.rst : imagen con valores no finitos"; }), 1);
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l == w + "U14/2007030115.rst : imagen con un valor fuera de rango (3E38 mm)"; }), 1);
}

TEST_F(RadarRain, RadarFilesBecomeValuesFilesAndRastersOfTheBlock) {
  radarPoints();
  std::vector<float> p(kCells), q(kCells), negative(kCells, -3.5f);
  for (int k = 0; k < kCells; ++k) {
    p[std::size_t(k)] = float(k);
    // Worked example for q: k = 3 gives (3 * 37) % 11 = 111 % 11 = 1, so 0.25 mm, the "4 0.25"
    // checked below.
    q[std::size_t(k)] = k == 0 ? 0.1f : k == 1 ? 2.5f : k == 2 ? 1234.5678f : float((k * 37) % 11) * 0.25f;
  }
  radarFile("ST4p_2008022812", p);
  // The two files share one hour. The values file holds q's values, so the file listed later
  // replaces the earlier one.
  radarFile("ST4q_2008022812", q);  // same hour, listed after: it wins
  radarFile("ST4p_2008022813", negative);
  radarFile("ST4p_2008022814", {});
  radarFile("ST4p_2008023012", p);  // no such date
  radarFile("leeme.txt", p);
  terrain::RdrRequest r = request(2, 2008, 2, 2008);
  r.convert = true;
  r.radarFolder = w + "St4/";
  terrain::radarSeries(r);

  const std::vector<std::string> avl = lines("U14/2008022812.avl");
  ASSERT_EQ(avl.size(), std::size_t(kCells));
  EXPECT_EQ(avl[0], "1 0.1");
  EXPECT_EQ(avl[1], "2 2.5");
  // 1234.5678 is written with seven significant digits, as 1234.568.
  EXPECT_EQ(avl[2], "3 1234.568");
  EXPECT_EQ(avl[3], "4 0.25");
  // The values documentation names field 1 after the hour and takes its minimum and maximum from
  // the written values.
  const std::string adc =
      "file format : IDRISI Values A.1\r\nfile title  : temporary file\r\nfile type   : ascii\r\n"
      "records     : 30\r\nfields      : 2\r\nfield 0     : idr_id\r\ndata type   : integer\r\n"
      "format      : 0\r\nmin. value  : 1\r\nmax. value  : 30\r\ndisplay min : 1\r\ndisplay max : 30\r\n"
      "value units : identifiers\r\nvalue error : unknown\r\nflag value  : none\r\nflag def'n  : na\r\n"
      "legend cats : 0\r\nfield 1     : 2008022812\r\ndata type   : real\r\nformat      : 0\r\n"
      "min. value  : 0\r\nmax. value  : 1234.568\r\ndisplay min : 0\r\ndisplay max : 1234.568\r\n"
      "value units : mm\r\nvalue error : unknown\r\nflag value  : none\r\nflag def'n  : na\r\n"
      "legend cats : 0\r\n";
  EXPECT_EQ(text("U14/2008022812.adc"), adc);
  EXPECT_TRUE(fs::exists(dir / "U14/2008022813.avl"));
  // A negative image keeps its values file but gets no documentation or raster. The empty file and
  // the impossible date give no output for their hour.
  for (const char* f : {"U14/2008022813.adc", "U14/2008022813.rst", "U14/2008022814.rst", "U14/2008023012.avl"})
    EXPECT_FALSE(fs::exists(dir / f)) << f;
  // No file named with the "~$~" prefix is left in the working folder.
  for (const std::string& f : files()) EXPECT_NE(f.rfind("~$~", 0), 0u) << f;

  // The raster against GDAL's inverse distance to a power 2, no smoothing, every point.
  std::vector<double> x, y, z;
  for (int k = 1; k <= kCells; ++k) {
    x.push_back(lon(k));
    y.push_back(lat(k));
    // The values parsed back from the written file, not the floats first written, feed GDAL, so
    // both interpolations start from the same rounded numbers.
    z.push_back(*base::parseNumber(avl[std::size_t(k - 1)].substr(avl[std::size_t(k - 1)].find(' ') + 1)));
  }
  // Turns off GDAL's vectorised grid paths for this computation. Setting them to nullptr
  // afterwards clears the options.
  CPLSetConfigOption("GDAL_USE_AVX", "NO");
  CPLSetConfigOption("GDAL_USE_SSE", "NO");
  GDALGridInverseDistanceToAPowerOptions opt{};
  opt.nSizeOfStructure = sizeof(opt);
  opt.dfPower = 2;
  opt.dfSmoothing = 0;
  const gis::Frame f = block();
  std::vector<double> gdal(f.cellCount());
  // Passing maxY as GDAL's first y bound puts row 0 at the north edge, matching the raster's
  // top-down cells. The default options use every point, with no search radius.
  ASSERT_EQ(GDALGridCreate(GGA_InverseDistanceToAPower, &opt, GUInt32(x.size()), x.data(), y.data(), z.data(), f.minX,
                           f.maxX, f.maxY, f.minY, f.cols, f.rows, GDT_Float64, gdal.data(), nullptr, nullptr),
            CE_None);
  CPLSetConfigOption("GDAL_USE_AVX", nullptr);
  CPLSetConfigOption("GDAL_USE_SSE", nullptr);
  gis::Raster ras = read("U14/2008022812");
  EXPECT_EQ(ras.doc.valueUnits, "mm");
  ASSERT_EQ(ras.cells.size(), gdal.size());
  // The tolerance is relative, 1e-4 of the value, above 1 mm and absolute below.
  for (std::size_t i = 0; i < gdal.size(); ++i) EXPECT_NEAR(ras.cells[i], gdal[i], 1e-4 * std::max(1.0, gdal[i])) << i;

  // The series take the raster: hour 11 of 28 February reads hour 12.
  const std::vector<int> squares = terrain::blockSquares(10, 10, 2, 3);
  // squares[i] pairs with cells[i] because blockSquares and the raster both list the top row
  // first, west to east.
  for (std::size_t i = 0; i < squares.size(); ++i)
    EXPECT_EQ(hourValues(squares[i], 2008, 2, 28)[11], (long long)std::nearbyint(double(ras.cells[i]) * 10));

  const std::vector<std::string> log = lines("InfSt4Rst.txt");
  // Skipped files are logged with their radar-folder path and faulty images with their U14 hour.
  // The closing count of 2 covers the negative and the empty image.
  const std::vector<std::string> expected{
      "Procesamiento de los datos radar de 2/2008 a 2/2008",
      w + "St4/leeme.txt : nombre sin fecha (caracteres 6 a 13) y hora (2 últimos) válidas; archivo omitido",
      w + "U14/2008022813 : imagen con datos negativos",
      w + "U14/2008022814 : imagen vacía",
      w + "St4/ST4p_2008023012 : nombre sin fecha (caracteres 6 a 13) y hora (2 últimos) válidas; archivo omitido",
      "2 imágenes negativas."};
  EXPECT_EQ(log, expected);
  // The log ends with CRLF.
  EXPECT_EQ(text("InfSt4Rst.txt").substr(text("InfSt4Rst.txt").size() - 2), "\r\n");
}

TEST_F(RadarRain, RefusalsWriteNothing) {
  fs::create_directories(dir / "U14");
  struct Case {
    std::function<void(terrain::RdrRequest&)> change;
    std::string message;
  };
  const std::string extent = "Extensión : cuatro números, mínimo menor que máximo.";
  // The extent is refused when a bound is not a number, when a minimum is not below its maximum,
  // or when a number such as "-99.500" can be read two ways.
  const std::vector<Case> cases{
      {[](auto& r) { r.xMin = "a"; }, extent},
      {[](auto& r) { r.xMin = "-99.5"; }, extent},
      {[](auto& r) { r.yMax = "1*2"; }, extent},
      {[](auto& r) { r.yMin = "40"; }, extent},
      {[](auto& r) { r.xMin = "-99.500"; },
       "Extensión, X mínima \"-99.500\" puede ser -99500 con separador de miles o -99.500 con punto decimal: escriba "
       "el número sin separador de miles (-99500) o con cuatro decimales (-99.5000)."},
      {[](auto& r) { r.firstColumn = 99; }, "99"},
      {[](auto& r) { r.firstRow = 98; }, "99"},
      {[](auto& r) { r.radarFolder = "/no/existe/"; }, "No existe el directorio"},
      {[&](auto& r) {
         r.convert = true;
         r.radarFolder = w + "U14/";
       },
       "Requiere el vector " + w + "hrapgeonmr.vct"},
      {[](auto& r) { r.firstYear = 2008; }, "Periodo vacío: el final 1/2007 es anterior al inicio 1/2008."},
      {[](auto& r) { r.firstMonth = 3, r.lastMonth = 2; }, "Periodo vacío: el final 2/2007 es anterior al inicio 3/2007."},
  };
  for (const Case& k : cases) {
    terrain::RdrRequest r = request(1, 2007, 1, 2007);
    k.change(r);
    // rdrProblem reports the refusal as text. radarSeries throws std::runtime_error for the same
    // request instead of running.
    EXPECT_EQ(terrain::rdrProblem(r).find(k.message) != std::string::npos, true) << terrain::rdrProblem(r);
    EXPECT_THROW(terrain::radarSeries(r), std::runtime_error);
  }
  terrain::RdrRequest comma = request(1, 2007, 1, 2007);
  comma.xMin = "-99,9";
  // A decimal comma is accepted. The empty listing that follows shows no refused case wrote any
  // file.
  EXPECT_EQ(terrain::rdrProblem(comma), "");
  EXPECT_EQ(files(), std::vector<std::string>{});
}

TEST_F(RadarRain, AFailedRunLeavesTheEarlierSeriesWhole) {
  hourRaster("2007030101", [](int) { return 2.0f; });
  // The first run leaves six hourly and six daily files, one per square, to compare against.
  terrain::radarSeries(request(3, 2007, 3, 2007));
  const std::string hourly = text("MtH/1012.MtH"), daily = text("MtD/1110.MtD");
  {
    // The progress callback throws at step 10, so the second run fails partway through its series.
    ui::ProgressScope failing([](const std::string&, long long done, long long) {
      if (done == 10) throw std::runtime_error("interrumpido");
    });
    EXPECT_THROW(terrain::radarSeries(request(3, 2007, 3, 2007)), std::runtime_error);
  }
  EXPECT_EQ(text("MtH/1012.MtH"), hourly);
  EXPECT_EQ(text("MtD/1110.MtD"), daily);
  // The failed run replaced no series and left no extra files behind.
  EXPECT_EQ(files("MtH").size(), 6u);
  EXPECT_EQ(files("MtD").size(), 6u);
}

// A run killed in the middle leaves its series under temporary names; the next run takes them
// away, but not those of a run still going.
TEST_F(RadarRain, TheNextRunRemovesTheTemporariesOfAKilledRun) {
  hourRaster("2007030101", [](int) { return 2.0f; });
  // The child kills itself with SIGKILL at progress step 10, so no cleanup code in it can run. The
  // parent checks that it ended by a signal.
  const pid_t killed = ::fork();
  if (killed == 0) {
    ui::ProgressScope dying([](const std::string&, long long done, long long) {
      if (done == 10) ::raise(SIGKILL);
    });
    terrain::radarSeries(request(3, 2007, 3, 2007));
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(killed, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  const auto temporaries = [&](const std::string& sub) {
    std::vector<std::string> out;
    for (const std::string& f : files(sub))
      if (f.find(".~radarrain.") != std::string::npos) out.push_back(f);
    return out;
  };
  // The killed run left one temporary per square in each series folder, each name holding
  // ".~radarrain.".
  ASSERT_EQ(temporaries("MtH").size(), 6u);
  ASSERT_EQ(temporaries("MtD").size(), 6u);
  // A run still going in another process (a sleeping child stands for it).
  const pid_t going = ::fork();
  if (going == 0) {
    ::pause();
    ::_exit(0);
  }
  // The temporary name carries the live child's pid and start time, followed by ".1", the pattern
  // by which a run tells a temporary of a process still running.
  const std::string live = "1010.MtH.~radarrain." + std::to_string(going) + "-" + testsupport::startTimeOf(going) + ".1";
  std::ofstream(dir / "MtH" / live) << "";
  terrain::radarSeries(request(3, 2007, 3, 2007));
  // The next run removed the killed run's temporaries but kept the live one, so MtH holds six
  // series plus that file.
  EXPECT_EQ(temporaries("MtH"), std::vector<std::string>{live});
  EXPECT_EQ(temporaries("MtD"), std::vector<std::string>{});
  EXPECT_EQ(files("MtH").size(), 7u);
  ::kill(going, SIGKILL);
  ::waitpid(going, nullptr, 0);
}

TEST_F(RadarRain, FormTakesTheBlockFromARasterAndRuns) {
  hourRaster("2007030101", [](int) { return 2.0f; });
  // Square numbers 1010..1112 on the block's grid.
  const std::string squares = raster("cuadros", block(), [](int c, int r) { return float((10 + c) * 100 + 12 - r); });
  ui::testing::ScriptedUi ui;
  QPointer<terrain::TfrmRdr> form = new terrain::TfrmRdr();
  form->show();
  // A new form points at the St4 radar folder, starts in 2002 at column 10, and keeps Yes
  // disabled.
  EXPECT_EQ(form->edtRdr->text().toStdString(), w + "St4/");
  EXPECT_EQ(form->speYrB->value(), 2002);
  EXPECT_EQ(form->speCdrCl1->value(), 10);
  EXPECT_FALSE(form->btnYes->isEnabled());
  EXPECT_FALSE(form->windowFlags() & Qt::WindowStaysOnTopHint);

  // Picking the raster fills the extent, the first square, the counts and the reference system. It
  // locks the reference field and hides its picker.
  ui.choosePickFile(squares);
  form->btnExtRstClick();
  EXPECT_EQ(form->edtExt->text(), "cuadros.rst");
  EXPECT_EQ(form->edtXmn->text(), "-99.9");
  EXPECT_EQ(form->edtYmx->text(), "30.35");
  EXPECT_EQ(form->speCdrCl1->value(), 10);
  EXPECT_EQ(form->speCdrRw1->value(), 10);
  EXPECT_EQ(form->speCdrNCl->value(), 2);
  EXPECT_EQ(form->speCdrNRw->value(), 3);
  EXPECT_EQ(form->edtRfSOut->text(), "latlong.ref");
  EXPECT_FALSE(form->edtRfSOut->isEnabled());
  EXPECT_TRUE(form->btnRfSOut->isHidden());
  // Yes stays disabled while the radar folder does not exist. Choosing the raster input switches
  // it to U14, which does exist.
  EXPECT_FALSE(form->btnYes->isEnabled());  // no St4 folder
  form->rdbRst->click();
  EXPECT_EQ(form->edtRdr->text().toStdString(), w + "U14/");
  EXPECT_TRUE(form->btnYes->isEnabled());
  // edtspeExit clears the name of the layer the block came from and frees the reference field
  // again.
  form->edtspeExit();
  EXPECT_EQ(form->edtExt->text(), "");
  EXPECT_TRUE(form->edtRfSOut->isEnabled());

  ui.expectMessage("Requiere el vector " + w + "hrapgeonmr.vct");
  form->btnHlp->click();

  form->speYrB->setValue(2007);
  form->speMhB->setValue(3);
  form->speYrE->setValue(2007);
  form->speMhE->setValue(3);
  ui.expectMessage("Ver archivos " + w + "Inf---.txt para la lista las imágenes negativas y/o ausentes.");
  form->btnYes->click();
  // Hour 0 of 1 March reads 2007030101 at 2 mm, which is 20 tenths.
  EXPECT_EQ(hourValues(1012, 2007, 3, 1)[0], 20);
  // One step a day of the period shown while the series are written.
  ASSERT_FALSE(ui.progressReports().empty());
  // March gives 31 steps, one per day.
  EXPECT_EQ(ui.progressReports().back().done, 31);
  EXPECT_EQ(ui.progressReports().back().total, 31);
  EXPECT_TRUE(form->btnYes->isEnabled());
  terraintest::screenshot(form, "TfrmRdr");
  EXPECT_LE(form->sizeHint().height(), 720);
  EXPECT_LE(form->sizeHint().width(), 1366);
  // Other top-level windows are closed first. The End button's deletion is deferred, so posted
  // events are flushed before the QPointer is checked.
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top != form) top->close();
  form->btnEnd->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());
}

TEST_F(RadarRain, FormTakesTheBlockFromASquareLayer) {
  // Six square polygons numbered 1010..1112 in UTM 14N: the block, its bounds and its system.
  std::vector<gis::Feature> squares;
  for (int c = 0; c < 2; ++c)
    for (int r = 0; r < 3; ++r) {
      // Rows grow northward, so the southern row is numbered 10 and the northern row 12, like the
      // raster test's numbering.
      const double x0 = 500000 + 10000.0 * c, y0 = 3300000 + 10000.0 * r;
      squares.push_back({double((10 + c) * 100 + 10 + r),
                         {{{x0, y0}, {x0 + 10000, y0}, {x0 + 10000, y0 + 10000}, {x0, y0 + 10000}, {x0, y0}}}});
    }
  gis::VectorDoc doc;
  doc.objectType = gis::ObjectType::Polygon;
  doc.refSystem = "utm-14n";
  doc.refUnits = "m";
  gis::writeVector(dir / "cuadros.vct", gis::ObjectType::Polygon, squares, doc);
  ui::testing::ScriptedUi ui;
  QPointer<terrain::TfrmRdr> form = new terrain::TfrmRdr();
  ui.choosePickFile(w + "cuadros.vct");
  form->btnExtVctClick();
  EXPECT_EQ(ui.shown(ui::Kind::PickFile).at(0).caption, "37");
  EXPECT_EQ(form->edtExt->text(), "cuadros.vct");
  // The bounds are the union of the six 10 km squares: 2 by 3 of them give 20 km by 30 km.
  EXPECT_EQ(form->edtXmn->text(), "500000");
  EXPECT_EQ(form->edtXmx->text(), "520000");
  EXPECT_EQ(form->edtYmn->text(), "3300000");
  EXPECT_EQ(form->edtYmx->text(), "3330000");
  EXPECT_EQ(form->speCdrCl1->value(), 10);
  EXPECT_EQ(form->speCdrRw1->value(), 10);
  EXPECT_EQ(form->speCdrNCl->value(), 2);
  EXPECT_EQ(form->speCdrNRw->value(), 3);
  EXPECT_EQ(form->edtRfSOut->text(), "utm-14n.ref");
  EXPECT_EQ(form->outputRefSystem(), gis::Engine::instance().GetGeorefFolder() + "utm-14n");
  EXPECT_EQ(form->request().outputRefSystem, form->outputRefSystem());
  // A layer whose values are no square numbers changes nothing and says why.
  gis::writeVector(dir / "otros.vct", gis::ObjectType::Polygon, {{5, squares[0].parts}}, doc);
  ui.choosePickFile(w + "otros.vct");
  ui.expectError("no tiene números de cuadro CEQUEAU");
  form->btnExtVct->click();
  EXPECT_EQ(form->speCdrNRw->value(), 3);
  EXPECT_EQ(form->edtExt->text(), "cuadros.vct");
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top != form) top->close();
  form->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());
}

// The reference system of the squares as the field shows it, typed or picked: "utm-14n.ref" typed
// gives the picker's run (the radar points projected to UTM 14N and interpolated there, against
// GDAL's own projection and inverse distance); a name that is not found, or "plane", is refused
// before anything is written.
TEST_F(RadarRain, TheTypedReferenceSystemIsTheOneTheRunUses) {
  radarPoints();
  std::vector<float> values(kCells);
  for (int k = 0; k < kCells; ++k) values[std::size_t(k)] = float((k * 7) % 13) * 0.25f;
  radarFile("ST4p_2008022812", values);
  // The points in UTM 14N by GDAL, and the block of 3 x 2 squares inside them.
  OGRSpatialReference geo, utm;
  geo.importFromEPSG(4326);
  utm.importFromEPSG(32614);
  // Traditional GIS order makes Transform take longitude as x and latitude as y, matching lon()
  // and lat().
  geo.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  utm.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  std::unique_ptr<OGRCoordinateTransformation> toUtm(OGRCreateCoordinateTransformation(&geo, &utm));
  ASSERT_TRUE(toUtm);
  std::vector<double> x, y, z;
  for (int k = 1; k <= kCells; ++k) {
    double px = lon(k), py = lat(k);
    ASSERT_TRUE(toUtm->Transform(1, &px, &py));
    x.push_back(px);
    y.push_back(py);
    z.push_back(values[std::size_t(k - 1)]);
  }
  // The smallest easting and northing, rounded up to whole kilometres, plus 3 km place the block
  // inside the projected points. Its 3 x 2 squares are 10 km wide and 12 km tall.
  const double x0 = std::ceil(*std::min_element(x.begin(), x.end()) / 1000) * 1000 + 3000;
  const double y0 = std::ceil(*std::min_element(y.begin(), y.end()) / 1000) * 1000 + 3000;
  gis::Frame f = gistest::frame(3, 2, x0, x0 + 30000, y0, y0 + 24000);
  CPLSetConfigOption("GDAL_USE_AVX", "NO");
  CPLSetConfigOption("GDAL_USE_SSE", "NO");
  GDALGridInverseDistanceToAPowerOptions opt{};
  opt.nSizeOfStructure = sizeof(opt);
  opt.dfPower = 2;
  opt.dfSmoothing = 0;
  std::vector<double> gdal(f.cellCount());
  ASSERT_EQ(GDALGridCreate(GGA_InverseDistanceToAPower, &opt, GUInt32(x.size()), x.data(), y.data(), z.data(), f.minX,
                           f.maxX, f.maxY, f.minY, f.cols, f.rows, GDT_Float64, gdal.data(), nullptr, nullptr),
            CE_None);
  CPLSetConfigOption("GDAL_USE_AVX", nullptr);
  CPLSetConfigOption("GDAL_USE_SSE", nullptr);

  const std::string G = gis::Engine::instance().GetGeorefFolder();
  fs::create_directories(dir / "proyecciones");
  // The copy under "proyecciones" serves the run that types a folder relative to the working
  // folder.
  fs::copy_file(G + "utm-14n.ref", dir / "proyecciones/utm-14n.ref");
  // The helper fills the extent, a 3 x 2 block and February 2008, then applies chooseRef. Yes must
  // be enabled before any of the rows runs.
  auto form = [&](ui::testing::ScriptedUi& ui, const std::function<void(terrain::TfrmRdr&)>& chooseRef) {
    auto* rdr = new terrain::TfrmRdr();
    rdr->edtXmn->setText(QString::fromStdString(base::formatGeneral(f.minX)));
    rdr->edtXmx->setText(QString::fromStdString(base::formatGeneral(f.maxX)));
    rdr->edtYmn->setText(QString::fromStdString(base::formatGeneral(f.minY)));
    rdr->edtYmx->setText(QString::fromStdString(base::formatGeneral(f.maxY)));
    rdr->speCdrNCl->setValue(3);
    rdr->speCdrNRw->setValue(2);
    for (QSpinBox* sp : {rdr->speMhB, rdr->speMhE}) sp->setValue(2);
    for (QSpinBox* sp : {rdr->speYrB, rdr->speYrE}) sp->setValue(2008);
    chooseRef(*rdr);
    EXPECT_TRUE(rdr->btnYes->isEnabled());
    (void)ui;
    return rdr;
  };
  const std::vector<std::string> outputs{"U14", "MtH", "MtD", "InfSt4Rst.txt", "InfRstCqu.txt"};
  // Outputs are removed before each run, so every run is checked from nothing.
  auto clearOutputs = [&] {
    for (const std::string& o : outputs) fs::remove_all(dir / o);
  };

  // Refused, the working folder and the radar folder as they were.
  struct Refused {
    std::string typed, refusal;
  };
  const std::vector<Refused> refused{
      {"utm-14x.ref", "Sistema georeferencia : no se encontró el sistema de referencia \"utm-14x.ref\""},
      {"otros/utm-14n.ref", "no se encontró el sistema de referencia \"otros/utm-14n.ref\""},
      {"plane", "Sistema georeferencia : \"plane\" es un sistema plano, sin proyección"},
      {"", "Sistema georeferencia : falta el sistema de referencia de los cuadros."}};
  for (const Refused& row : refused) {
    SCOPED_TRACE(row.typed);
    ui::testing::ScriptedUi ui;
    // The bytes and file identities of both folders are taken before the click. A refusal must
    // neither change nor replace any file.
    const auto bytes = testsupport::folderBytes(dir), radarBytes = testsupport::folderBytes(dir / "St4");
    const auto ids = testsupport::folderIdentities(dir), radarIds = testsupport::folderIdentities(dir / "St4");
    std::unique_ptr<terrain::TfrmRdr> rdr(form(ui, [&](terrain::TfrmRdr& r) { r.edtRfSOut->setText(QString::fromStdString(row.typed)); }));
    ui.expectValidation(row.refusal);
    rdr->btnYes->click();
    EXPECT_EQ(ui.verify(), "");
    const std::vector<ui::Shown> shown = ui.shown(ui::Kind::Validation);
    EXPECT_EQ(shown.size(), 1u);
    for (const ui::Shown& box : shown)
      EXPECT_NE(box.text.find("Elija con \"...\" el sistema de referencia de los cuadros"), std::string::npos);
    EXPECT_TRUE(testsupport::folderDifferences(bytes, testsupport::folderBytes(dir)).empty());
    EXPECT_TRUE(testsupport::folderDifferences(radarBytes, testsupport::folderBytes(dir / "St4")).empty());
    EXPECT_EQ(testsupport::folderIdentities(dir), ids);
    EXPECT_EQ(testsupport::folderIdentities(dir / "St4"), radarIds);
    for (const std::string& o : outputs) EXPECT_FALSE(fs::exists(dir / o)) << o;
  }

  // Picked, then typed with and without its extension: the same run, GDAL's grid.
  struct Run {
    std::string name;
    std::function<void(terrain::TfrmRdr&, ui::testing::ScriptedUi&)> choose;
  };
  const std::vector<Run> runs{
      {"picked", [&](terrain::TfrmRdr& r, ui::testing::ScriptedUi& ui) {
         ui.choosePickFile(G + "utm-14n.ref");
         r.btnRfSOutClick();
       }},
      {"typed", [](terrain::TfrmRdr& r, ui::testing::ScriptedUi&) { r.edtRfSOut->setText("utm-14n.ref"); }},
      {"typed without extension", [](terrain::TfrmRdr& r, ui::testing::ScriptedUi&) { r.edtRfSOut->setText("utm-14n"); }},
      // A folder typed without its root is one of the working folder's.
      {"typed in a folder", [](terrain::TfrmRdr& r, ui::testing::ScriptedUi&) {
         r.edtRfSOut->setText("proyecciones/utm-14n.ref");
       }},
  };
  // The first run's series are kept, and every later way of naming the system must give the same
  // bytes.
  std::map<std::string, std::string> first;
  for (const Run& run : runs) {
    SCOPED_TRACE(run.name);
    clearOutputs();
    ui::testing::ScriptedUi ui;
    std::unique_ptr<terrain::TfrmRdr> rdr(form(ui, [&](terrain::TfrmRdr& r) { run.choose(r, ui); }));
    EXPECT_TRUE(rdr->edtRfSOut->text().contains("utm-14n"));
    ui.expectMessage("Ver archivos");
    rdr->btnYes->click();
    EXPECT_EQ(ui.verify(), "");
    const gis::Raster ras = read("U14/2008022812");
    EXPECT_EQ(ras.doc.frame.refSystem, "utm-14n");
    ASSERT_EQ(ras.cells.size(), gdal.size());
    for (std::size_t i = 0; i < gdal.size(); ++i) EXPECT_NEAR(ras.cells[i], gdal[i], 1e-4 * std::max(1.0, gdal[i])) << i;
    // The squares differ from one another: not one mean for all.
    EXPECT_NE(ras.cells.front(), ras.cells.back());
    std::map<std::string, std::string> series;
    for (const char* sub : {"MtH", "MtD"})
      for (const auto& [name, bytes] : testsupport::folderBytes(dir / sub)) series[std::string(sub) + "/" + name] = bytes;
    // Six squares, each with an hourly and a daily file, give 12 files.
    EXPECT_EQ(series.size(), 12u);
    if (first.empty()) first = series;
    else EXPECT_EQ(series, first);
  }
}

// The radar folder typed without its root is one of the working folder's, not of the current
// directory: "U14/" typed runs on the working folder's hourly rasters.
TEST_F(RadarRain, ARelativeRadarFolderIsInTheWorkingFolder) {
  hourRaster("2007030101", [](int) { return 2.0f; });
  // With no U14 in the current directory, a successful run can only have read the working folder's
  // rasters.
  ASSERT_FALSE(fs::exists(fs::current_path() / "U14"));
  ui::testing::ScriptedUi ui;
  terrain::TfrmRdr form;
  form.rdbRst->click();
  form.edtRdr->setText("U14/");
  form.edtXmn->setText("-99.9");
  form.edtXmx->setText("-99.5");
  form.edtYmn->setText("30.05");
  form.edtYmx->setText("30.35");
  form.speCdrNCl->setValue(2);
  form.speCdrNRw->setValue(3);
  for (QSpinBox* sp : {form.speMhB, form.speMhE}) sp->setValue(3);
  for (QSpinBox* sp : {form.speYrB, form.speYrE}) sp->setValue(2007);
  EXPECT_EQ(form.request().radarFolder, w + "U14/");
  ASSERT_TRUE(form.btnYes->isEnabled());
  ui.expectMessage("Ver archivos " + w + "Inf---.txt");
  form.btnYes->click();
  EXPECT_EQ(ui.verify(), "");
  // Hour 0 of 1 March reads the 2 mm raster, 20 tenths.
  EXPECT_EQ(hourValues(1012, 2007, 3, 1)[0], 20);
}

}  // namespace
