// hydroimport through the engine: the period and its days, missing values, stations, the daily
// documentation byte for byte and the daily rasters read back with GDAL.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <cpl_conv.h>
#include <gdal.h>

#include <gtest/gtest.h>

#include <functional>

#include "cequeau/hydroimport/ExtHdr.hpp"
#include "cequeau/hydroimport/hydro_import.hpp"
#include "fixture.hpp"
#include "platform/base/files.hpp"
#include "platform/base/testing/folders.hpp"
#include "platform/base/testing/other_program.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/testing/gis_testing.hpp"
#include "platform/gis/vector.hpp"
#include "platform/ui/testing.hpp"
#include "platform/ui/testing/folder_hindrance.hpp"

namespace {

using cequeau_test::crlf;
using testsupport::readAll;
using testsupport::writeAll;
namespace fs = std::filesystem;

// The 31 day columns of a table line: value(d) for the month's days, "" after.
std::string days(auto value, int count = 31) {
  std::string s;
  for (int d = 1; d <= 31; ++d) s += "," + (d <= count ? value(d) : std::string());
  return s;
}

class HydroImport : public cequeau_test::WorkFolder {
 protected:
  void SetUp() override {
    cequeau_test::WorkFolder::SetUp();
    fs::create_directories(out());
    // a 4 x 3 zone of 10 m cells; station 7 in cell (0, 0), station 12 in cell (3, 2)
    gis::Frame f;
    f.cols = 4;
    f.rows = 3;
    f.minX = 0;
    f.maxX = 40;
    f.minY = 0;
    f.maxY = 30;
    gis::writeRaster(data() + "zona.rst", f, gis::DataType::Integer, std::vector<float>(12, 1));
    gis::Feature a, b;
    a.id = 7;
    a.parts = {{{5, 25}}};
    b.id = 12;
    b.parts = {{{35, 5}}};
    gis::writeVector(data() + "est.vct", gis::ObjectType::Point, {a, b}, gis::VectorDoc{});
    std::string t = "Estacion,Anio,Mes" + days([](int d) { return "D" + std::to_string(d); }) + "\n";
    t += "7,1900,2" + days([](int d) { return std::to_string(d) + ".5"; }, 29) + "\n";
    t += "12,1900,02" + days([](int d) { return d == 16 ? "-1000" : d == 17 ? "-1000.0" : std::to_string(100 + d); }, 29) + "\n";
    t += "99,1900,2" + days([](int) { return "1"; }, 29) + "\n";
    t += "007,1900,3" + days([](int d) { return std::to_string(70 + d); }) + "\n";
    t += "12,1900,3,5\n";
    writeAll(data() + "hid.csv", t);
  }
  std::string out() const { return data() + "salida"; }
  hydroimport::ImportRequest request() const {
    hydroimport::ImportRequest r;
    r.outputFolder = out();
    r.vectorRoute = true;
    r.stationVector = data() + "est.vct";
    r.zoneRaster = data() + "zona.rst";
    r.table = data() + "hid.csv";
    r.prefix = "Q";
    r.startDay = 15;
    r.startMonth = 2;
    r.startYear = 1900;
    r.endDay = 3;
    r.endMonth = 3;
    r.endYear = 1900;
    return r;
  }
  std::string file(const std::string& name) const { return readAll(out() + "/" + name); }
  // The form's period: 1 to 2 March 1900.
  static void firstDaysOfMarch1900(hydroimport::TfrmCqo& f) {
    f.speStrDay->setValue(1);
    f.speStrMnt->setValue(3);
    f.speStrYrd->setValue(1900);
    f.speEndDay->setValue(2);
    f.speEndMnt->setValue(3);
    f.speEndYrd->setValue(1900);
  }
  // The form with `stations` (a vector of the data folder), the zone, the table, the output
  // folder and the period from 1 March 1900 to `lastDay` March chosen.
  void vectorForm(ui::testing::ScriptedUi& ui, hydroimport::TfrmCqo& f, const std::string& stations,
                  int lastDay = 1) const {
    ui.choosePickFile(data() + stations);
    f.btnVctClick();
    ui.choosePickFile(data() + "zona.rst");
    f.btnRstClick();
    ui.chooseOpenFile(data() + "hid.csv");
    f.btnCsvClick();
    ui.chooseFolder(out());
    f.btnOutClick();
    for (QSpinBox* s : {f.speStrYrd, f.speEndYrd}) s->setValue(1900);
    for (QSpinBox* s : {f.speStrMnt, f.speEndMnt}) s->setValue(3);
    f.speStrDay->setValue(1);
    f.speEndDay->setValue(lastDay);
  }
  static constexpr const char* kDone = "El proceso ha concluido con exito!!!";
  // A vector import of `stations` for 1 March 1900 with the file prefix `prefix`, that succeeds.
  void vectorImport(ui::testing::ScriptedUi& ui, hydroimport::TfrmCqo& f, const std::string& stations,
                    const std::string& prefix = "") const {
    vectorForm(ui, f, stations);
    f.edtPre->setText(QString::fromStdString(prefix));
    ui.expectMessage(kDone);
    f.btnYes->click();
  }
  // Cells of a raster as GDAL reads them, top row first.
  static std::vector<float> gdalCells(const std::string& rst) {
    GDALAllRegister();
    CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");
    std::vector<float> cells;
    GDALDatasetH ds = GDALOpen(rst.c_str(), GA_ReadOnly);
    EXPECT_NE(ds, nullptr) << rst;
    if (!ds) return cells;
    const int w = GDALGetRasterXSize(ds), h = GDALGetRasterYSize(ds);
    cells.resize(std::size_t(w) * h);
    EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Read, 0, 0, w, h, cells.data(), w, h, GDT_Float32, 0, 0), CE_None);
    GDALClose(ds);
    return cells;
  }
};

TEST(HydroDates, MonthsKeysAndLeapYears) {
  EXPECT_EQ(hydroimport::monthLength(1900, 2), 29);  // every fourth year, 1900 included
  EXPECT_EQ(hydroimport::monthLength(1901, 2), 28);
  EXPECT_EQ(hydroimport::monthLength(2000, 2), 29);
  EXPECT_EQ(hydroimport::monthLength(1950, 4), 30);
  EXPECT_EQ(hydroimport::monthLength(1950, 12), 31);
  EXPECT_EQ(hydroimport::dateKeyText(1950, 1, 5), "19500105");
  EXPECT_EQ(hydroimport::dateKey(1950, 1, 5), 19500105);
  EXPECT_EQ(hydroimport::dateKeyText(800, 12, 31), "8001231");
}

TEST_F(HydroImport, PeriodFromTheFifteenthWithAVectorOfStations) {
  ui::testing::ScriptedUi ui;
  const auto result = hydroimport::importHydrometric(request());
  EXPECT_EQ(result.days, 18u);  // 15 to 29 February 1900, 1 to 3 March
  EXPECT_TRUE(result.rasters);
  EXPECT_EQ(file("EstMet.txt"), crlf({"7", "12"}));
  std::vector<std::string> names;
  for (int d = 15; d <= 29; ++d) names.push_back("Q190002" + std::to_string(d));
  for (int d = 1; d <= 3; ++d) names.push_back("Q1900030" + std::to_string(d));
  EXPECT_EQ(file("~$~EstMet.agf"), crlf(names));
  names.insert(names.begin(), "18");
  EXPECT_EQ(file("EstMet.agf"), crlf(names));

  // the days of a row that starts before the period are imported from the 15th on
  EXPECT_EQ(file("Q19000215.avl"), "7 15.5\r\n12 115\r\n");
  EXPECT_EQ(file("Q19000216.avl"), "7 16.5\r\n");            // "-1000" is the marker
  EXPECT_EQ(file("Q19000217.avl"), "7 17.5\r\n12 -1000.0\r\n");  // "-1000.0" is not
  EXPECT_EQ(file("Q19000229.avl"), "7 29.5\r\n12 129\r\n");  // 1900 counts as a leap year
  EXPECT_EQ(file("Q19000301.avl"), "007 71\r\n12 5\r\n");   // "007" is station 7
  EXPECT_EQ(file("Q19000302.avl"), "007 72\r\n");           // the short line leaves day 2 empty
  EXPECT_FALSE(fs::exists(out() + "/Q19000214.avl") || fs::exists(out() + "/Q19000304.avl"));

  EXPECT_EQ(file("Q19000217.adc"),
            crlf({"file format : IDRISI Values A.1", "file title  :", "file type   : ascii", "records     : 2",
                  "fields      : 2", "field 0     : idr_id", "data type   : integer", "format      : 0",
                  "min. value  : 7", "max. value  : 12", "display min : 7", "display max : 12",
                  "value units : identifiers", "value error : unknown", "flag value  : none", "flag def n  : na",
                  "legend cats : 0", "field 1     : values", "data type   : real", "format      : 0",
                  "min. value  : -1000", "max. value  : 17.5", "display min : -1000", "display max : 17.5",
                  "value units : unspecified", "value error : unknown", "flag value  : none", "flag def n  : na",
                  "legend cats : 0"}));

  std::vector<float> expected(12, 0);
  expected[0] = 15.5f;
  expected[11] = 115;
  EXPECT_EQ(gdalCells(out() + "/Q19000215.rst"), expected);
  expected[0] = 71;
  expected[11] = 5;
  EXPECT_EQ(gdalCells(out() + "/Q19000301.rst"), expected);
}

// The output folder is another program's working folder, where that program's command runs: the
// import waits for it, saying so, writes nothing there meanwhile, and then imports as usual.
TEST_F(HydroImport, AnOutputFolderWhereAnotherProgramWorksIsWaitedFor) {
  testsupport::OtherProgram other(std::string(SUITE_BINARY_DIR) + "/tests/folder_hold_peer", {"hold", out()});
  ASSERT_EQ(other.line(), "held");
  const auto before = testsupport::folderBytes(out());
  ui::testing::ScriptedUi ui;
  bool waited = false;
  std::vector<std::string> changedWhileWaiting;
  ui.onProgress([&](const ui::ProgressReport& step) {
    if (step.text != "Esperando a que otro programa termine en la carpeta de trabajo " + out()) return;
    if (!waited) changedWhileWaiting = testsupport::folderDifferences(before, testsupport::folderBytes(out()));
    waited = true;
    other.send("");  // the other program's command ends
  });
  const auto result = hydroimport::importHydrometric(request());
  other.send("");  // when the import never waited
  EXPECT_EQ(other.exitCode(), 0);
  EXPECT_TRUE(waited);
  EXPECT_TRUE(changedWhileWaiting.empty()) << ::testing::PrintToString(changedWhileWaiting);
  EXPECT_EQ(result.days, 18u);
  EXPECT_EQ(file("EstMet.txt"), crlf({"7", "12"}));
  EXPECT_EQ(ui.verify(), "");
}

TEST_F(HydroImport, PeriodEndingOnTheTwentyEighthAndEmptyDays) {
  ui::testing::ScriptedUi ui;
  auto r = request();
  r.prefix = "";
  r.startDay = 1;
  r.startMonth = 1;
  r.endDay = 28;
  r.endMonth = 2;
  r.vectorRoute = false;
  r.stationList = data() + "lista.txt";
  writeAll(data() + "lista.txt", "12\r\n\r\n");
  const auto result = hydroimport::importHydrometric(r);
  EXPECT_EQ(result.days, 59u);
  EXPECT_FALSE(result.rasters);  // no station raster in the folder: no daily raster
  EXPECT_FALSE(fs::exists(out() + "/19000228.rst"));
  EXPECT_EQ(file("19000228.avl"), "12 128\r\n");
  EXPECT_EQ(file("19000110.avl"), "");
  const auto adc = base::splitLines(file("19000110.adc"));
  ASSERT_EQ(adc.size(), 29u);
  EXPECT_EQ(adc[3], "records     : 0");
  EXPECT_EQ(adc[8], "min. value  : na");
  EXPECT_EQ(adc[21], "max. value  : na");

  // with "<vacío>" as the marker, empty columns are not values
  writeAll(data() + "v.csv", "h\n12;1900;1;3;;4\n");
  r.table = data() + "v.csv";
  r.separator = ";";
  r.missing = "";
  hydroimport::importHydrometric(r);
  EXPECT_EQ(file("19000101.avl"), "12 3\r\n");
  EXPECT_EQ(file("19000102.avl"), "");
  EXPECT_EQ(file("19000103.avl"), "12 4\r\n");
}

TEST_F(HydroImport, BadInputIsRefusedBeforeAnyDailyFile) {
  auto r = request();
  r.outputFolder = "";
  EXPECT_NE(hydroimport::importProblem(r), "");
  r.outputFolder = data() + "no_hay";
  EXPECT_NE(hydroimport::importProblem(r), "");
  r = request();
  r.prefix = "../x";
  EXPECT_NE(hydroimport::importProblem(r), "");
  r = request();
  r.endYear = 1899;
  EXPECT_EQ(hydroimport::importProblem(r), "La fecha de inicio es posterior a la fecha final.");
  r = request();
  r.startDay = 30;  // 30 February
  EXPECT_NE(hydroimport::importProblem(r), "");
  // Days below 1 (other callers than the form's spins can send them) and control characters in
  // the prefix are refused before anything is read or written.
  r = request();
  r.startDay = 0;
  EXPECT_EQ(hydroimport::importProblem(r), "La fecha de inicio 0/2/1900 no existe.");
  r = request();
  r.endDay = -3;
  EXPECT_EQ(hydroimport::importProblem(r), "La fecha final -3/3/1900 no existe.");
  EXPECT_THROW(hydroimport::importHydrometric(r), std::runtime_error);
  for (const char* prefix : {"Q\n", "Q\t", "\x1b[0m", "Q\x7f"}) {
    r = request();
    r.prefix = prefix;
    EXPECT_NE(hydroimport::importProblem(r).find("caracteres de control"), std::string::npos) << int(prefix[1]);
  }
  EXPECT_FALSE(fs::exists(out() + "/EstMet.agf"));

  // A table that names no column: the day is named by its column's place and by the day.
  writeAll(data() + "mal.csv", "h\n7,1900,2" + days([](int d) { return d == 16 ? "x" : "1"; }, 29) + "\n");
  r = request();
  r.table = data() + "mal.csv";
  try {
    hydroimport::importHydrometric(r);
    FAIL() << "a value that is not a number was imported";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "El campo F19 (día 16) de la tabla mal#csv (" + data() + "mal.csv) tiene \"x\" en el registro "
              "estación 7, año 1900, mes 2, que no es un número: el campo debe tener números, con punto o coma "
              "decimal, o quedar vacío donde no hay dato. El dato faltante elegido es \"-1000\".");
  }
  EXPECT_EQ(testsupport::folderBytes(out()), (std::map<std::string, std::string>{}));  // not even the station list
  writeAll(data() + "mal.csv", "h\n7,1900,febrero,1\n");
  try {
    hydroimport::importHydrometric(r);
    FAIL() << "a month that is no number was imported";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "El registro estación 7, año 1900, mes febrero de la tabla mal#csv (" + data() + "mal.csv) no tiene "
              "un año y un mes válidos en las columnas 2 y 3: el año debe ser un número entero y el mes un número "
              "entero de 1 a 12.");
  }
  EXPECT_EQ(testsupport::folderBytes(out()), (std::map<std::string, std::string>{}));
}

// The flow table as a spreadsheet writes it. Written with ";" and decimal commas (a Spanish
// locale), with "," and decimal commas in quotes, or with tabs, it gives the very files of the table
// written with "," and decimal points; an empty day is a missing day, as the marker's. A mark
// ("n/d"), a value whose comma may separate thousands ("1,300"), unquoted decimal commas in a ","
// table, and a table written with another separator than the one chosen are refused in Spanish,
// naming the table, the day's column, the record and the value, with the output folder as it was:
// no station list, no "~$~EMt" file, no daily file. Marks outside the period or of a station not
// imported are not read.
TEST_F(HydroImport, TablesAsSpreadsheetsWriteThemGiveThePlainTablesFiles) {
  // Days 1 to 3 of March 1900 of stations 7 and 12, as `s7` and `s12` give them; the days after
  // hold 9, but day 20 "n/d" (outside the period); station 99 is not imported and has "n/d".
  auto table = [](const std::string& sep, const std::vector<std::string>& s7, const std::vector<std::string>& s12) {
    std::string t = "Estacion" + sep + "Anio" + sep + "Mes";
    for (int d = 1; d <= 31; ++d) t += sep + "D" + std::to_string(d);
    t += "\r\n";
    auto row = [&](const std::string& station, const std::vector<std::string>& first) {
      std::string line = station + sep + "1900" + sep + "3";
      for (int d = 1; d <= 31; ++d) line += sep + (d <= 3 ? first[std::size_t(d - 1)] : d == 20 ? "n/d" : "9");
      return line + "\r\n";
    };
    return t + row("7", s7) + row("12", s12) + row("99", {"n/d", "n/d", "n/d"});
  };
  const std::vector<std::string> s7 = {"1.3", "2.25", "10"}, s12 = {"0.5", "-1000", "1300.5"};
  const std::vector<std::string> s7c = {"1,3", "2,25", "10"}, s12c = {"0,5", "-1000", "1300,5"};
  const std::string dayTwo = "El campo D2 (día 2) de la tabla ";
  const struct {
    const char* name;
    const char* separator;  // as the combo shows it
    std::string text;
    std::string refusal = {};  // "" for the plain table's files
    const char* missing = "-1000";
    std::string plain = {};  // the "," table of decimal points whose files it gives ("" the one below)
  } cases[] = {
      {"coma_punto", ",", table(",", s7, s12)},
      {"pcoma_coma", ";", table(";", s7c, s12c)},
      {"pcoma_punto", ";", table(";", s7, s12)},
      {"coma_comillas", ",", table(",", {"\"1,3\"", "\"2,25\"", "10"}, {"\"0,5\"", "-1000", "\"1300,5\""})},
      {"tabulador_coma", "<tabulador>", table("\t", s7c, s12c)},
      {"pcoma_vacio", ";", table(";", s7c, {"0,5", "", "1300,5"})},
      {"coma_vacio", ",", table(",", s7, {"0.5", "", "1300.5"})},
      {"coma_vacio_marca_vacia", ",", table(",", s7, {"0.5", "", "1300.5"}), "", "<vacío>"},
      {"pcoma_nd", ";", table(";", s7c, {"0,5", "n/d", "1300,5"}),
       dayTwo + "pcoma_nd#csv (DATA/pcoma_nd.csv) tiene \"n/d\" en el registro estación 12, año 1900, mes 3, que no "
                "es un número: el campo debe tener números, con punto o coma decimal, o quedar vacío donde no hay "
                "dato. El dato faltante elegido es \"-1000\"."},
      // A text that reads two ways is read by its day's column ("2,25", "2.25"), else by the file.
      {"pcoma_miles", ";", table(";", s7c, {"0,5", "1,300", "1300,5"}), "", "-1000",
       table(",", s7, {"0.5", "1.300", "1300.5"})},
      {"coma_comillas_miles", ",", table(",", s7, {"0.5", "\"1,300\"", "1300.5"}), "", "-1000",
       table(",", s7, {"0.5", "1300", "1300.5"})},
      // A spreadsheet's "0,000" format: every day with three decimals.
      {"pcoma_tres_decimales", ";", table(";", {"1,300", "2,250", "10,000"}, {"0,500", "-1000", "1300,500"}), "",
       "-1000", table(",", {"1.300", "2.250", "10.000"}, {"0.500", "-1000", "1300.500"})},
      {"pcoma_punto_miles", ";", table(";", {"1.300", "2,25", "10"}, {"0,500", "-1000", "1300,5"}), "", "-1000",
       table(",", {"1300", "2.25", "10"}, {"0.500", "-1000", "1300.5"})},
      {"pcoma_miles_solo", ";", table(";", {"1", "2", "10"}, {"5", "1,300", "1300"}),
       dayTwo + "pcoma_miles_solo#csv (DATA/pcoma_miles_solo.csv) tiene \"1,300\" en el registro estación 12, año "
                "1900, mes 3, que puede ser 1300 con separador de miles o 1.300 con coma decimal, y ningún otro "
                "valor del campo dice cuál: escriba el número sin separador de miles (1300) o con cuatro decimales "
                "(1,3000)."},
      {"pcoma_mezcla", ";", table(";", s7c, {"0.5", "-1000", "1300,5"}),
       "El campo D1 (día 1) de la tabla pcoma_mezcla#csv (DATA/pcoma_mezcla.csv) tiene \"1,3\" con coma decimal en "
       "el registro estación 7, año 1900, mes 3 y \"0.5\" con punto decimal en el registro estación 12, año 1900, "
       "mes 3: escriba todos sus números con el mismo separador decimal."},
      {"coma_coma", ",", table(",", s7c, s12c),
       "El registro estación 7, año 1900, mes 3 de la tabla coma_coma#csv (DATA/coma_coma.csv) tiene 36 columnas "
       "separadas por \",\", más que la estación, el año, el mes y los 31 días: escriba entre comillas los números "
       "con coma decimal, o separe las columnas con \";\"."},
      {"pcoma_elegida_coma", ",", table(";", s7c, s12c),
       "El registro 1 de la tabla pcoma_elegida_coma#csv (DATA/pcoma_elegida_coma.csv) no tiene un año y un mes "
       "válidos en las columnas 2 y 3: el año debe ser un número entero y el mes un número entero de 1 a 12. Sus "
       "columnas no parecen separadas por \",\" (el separador de columnas elegido) sino por \";\": elija ese "
       "separador."},
  };
  // The plain table's files, the values written by hand.
  ui::testing::ScriptedUi ui;
  hydroimport::TfrmCqo f;
  auto run = [&](const std::string& name, const char* separator, const char* missing, const std::string& folder) {
    vectorForm(ui, f, "est.vct", 3);  // 1 to 3 March 1900
    ui.chooseOpenFile(data() + name + ".csv");
    f.btnCsvClick();
    f.cmbSpr->setCurrentText(QString::fromUtf8(separator));
    f.cmbNdt->setCurrentText(QString::fromUtf8(missing));
    f.edtOut->setText(QString::fromStdString(folder));
    f.edtPre->setText("Q");
    f.btnYes->click();
  };
  const std::string plain = out() + "/plano";
  fs::create_directories(plain);
  writeAll(data() + "plano.csv", table(",", s7, s12));
  ui.expectMessage(kDone);
  run("plano", ",", "-1000", plain);
  ASSERT_EQ(ui.verify(), "");
  EXPECT_EQ(readAll(plain + "/Q19000301.avl"), "7 1.3\r\n12 0.5\r\n");
  EXPECT_EQ(readAll(plain + "/Q19000302.avl"), "7 2.25\r\n");
  EXPECT_EQ(readAll(plain + "/Q19000303.avl"), "7 10\r\n12 1300.5\r\n");
  const auto adc = base::splitLines(readAll(plain + "/Q19000303.adc"));
  ASSERT_EQ(adc.size(), 29u);
  EXPECT_EQ(adc[3], "records     : 2");
  EXPECT_EQ(adc[20], "min. value  : 10");
  EXPECT_EQ(adc[21], "max. value  : 1300.5");
  std::vector<float> cells(12, 0);
  cells[0] = 1.3f;
  cells[11] = 0.5f;
  EXPECT_EQ(gdalCells(plain + "/Q19000301.rst"), cells);
  const auto plainFiles = testsupport::folderBytes(plain);

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = out() + "/" + c.name;
    fs::create_directories(folder);
    writeAll(data() + c.name + ".csv", c.text);
    if (c.refusal.empty()) {
      auto reference = plainFiles;
      if (!c.plain.empty()) {
        const std::string name = std::string(c.name) + "_plano";
        fs::create_directories(out() + "/" + name);
        writeAll(data() + name + ".csv", c.plain);
        ui.expectMessage(kDone);
        run(name, ",", "-1000", out() + "/" + name);
        reference = testsupport::folderBytes(out() + "/" + name);
      }
      ui.expectMessage(kDone);
      run(c.name, c.separator, c.missing, folder);
      EXPECT_EQ(ui.verify(), "");
      EXPECT_EQ(testsupport::folderDifferences(reference, testsupport::folderBytes(folder)),
                std::vector<std::string>{});
      continue;
    }
    // Refused over an earlier import of the plain table: the folder stays as it was.
    ui.expectMessage(kDone);
    run("plano", ",", "-1000", folder);
    const auto bytes = testsupport::folderBytes(folder);
    const auto identities = testsupport::folderIdentities(folder);
    ui.expectError();
    run(c.name, c.separator, c.missing, folder);
    EXPECT_EQ(ui.verify(), "");
    const auto errors = ui.shown(ui::Kind::Error);
    std::string refusal = c.refusal;
    refusal.replace(refusal.find("DATA/"), 5, data());
    EXPECT_TRUE(!errors.empty() && errors.back().text == refusal)
        << (errors.empty() ? std::string("no error shown") : errors.back().text);
    EXPECT_EQ(testsupport::folderDifferences(bytes, testsupport::folderBytes(folder)), std::vector<std::string>{});
    EXPECT_EQ(testsupport::folderIdentities(folder), identities);
  }
}

// Missing columns stay missing values, but the closing message names the lines read short, the
// line a cut file ends in, and a station-month given twice.
TEST_F(HydroImport, ShortCutAndRepeatedLinesAreNamed) {
  std::string t = "Estacion,Anio,Mes" + days([](int d) { return "D" + std::to_string(d); }) + "\n";
  t += "7,1900,3" + days([](int d) { return std::to_string(d); }) + "\n";          // line 2
  t += "12,1900,3,5,6\n";                                                           // line 3: short
  t += "99,1900,3,1\n";                                                             // not a station here
  t += "7,1900,03" + days([](int d) { return std::to_string(100 + d); }) + "\n";    // line 5: again
  t += "12,1900,2,1,2";                                                             // line 6: cut
  writeAll(data() + "cortado.csv", t);
  auto r = request();
  r.table = data() + "cortado.csv";
  r.startDay = 1;
  r.startMonth = 3;
  r.endDay = 2;
  ui::testing::ScriptedUi ui;
  const auto result = hydroimport::importHydrometric(r);
  EXPECT_EQ(result.shortRecords, std::vector<std::string>{"estación 12, año 1900, mes 3"});
  EXPECT_EQ(result.cutAtEnd, "estación 12, año 1900, mes 2");
  EXPECT_EQ(result.repeatedMonths, std::vector<std::string>{"estación 7, año 1900, mes 03"});
  EXPECT_EQ(hydroimport::importWarnings(result),
            "Advertencias:\n"
            "Registros con menos columnas que días del mes (los días que faltan quedan sin valor): estación 12, "
            "año 1900, mes 3.\n"
            "El archivo termina a mitad del registro estación 12, año 1900, mes 2 (los días que faltan quedan sin "
            "valor).\n"
            "Meses de una estación repetidos (se importaron ambos registros): estación 7, año 1900, mes 03.");
  EXPECT_EQ(file("Q19000302.avl"), "7 2\r\n12 6\r\n7 102\r\n");
  EXPECT_EQ(hydroimport::importWarnings(hydroimport::ImportResult{}), "");
}

// The daily files and the group file are moved into place together: when one cannot be, the
// earlier period stays whole and nothing of the new one is left.
TEST_F(HydroImport, AFailedWriteLeavesTheEarlierPeriodWhole) {
  ui::testing::ScriptedUi ui;
  auto r = request();
  r.startDay = 1;
  r.startMonth = 3;
  r.endDay = 2;
  hydroimport::importHydrometric(r);
  const std::string group = file("EstMet.agf"), day1 = file("Q19000301.avl");
  ASSERT_EQ(group, crlf({"2", "Q19000301", "Q19000302"}));
  // A folder where the new period's last day would go: its file cannot be put in place.
  fs::create_directories(out() + "/Q19000303.adc/x");
  writeAll(data() + "hid.csv", "h\n7,1900,3" + days([](int d) { return std::to_string(500 + d); }) + "\n");
  r.endDay = 3;
  EXPECT_THROW(hydroimport::importHydrometric(r), std::runtime_error);
  EXPECT_EQ(file("EstMet.agf"), group);
  EXPECT_EQ(file("Q19000301.avl"), day1);
  EXPECT_FALSE(fs::exists(out() + "/Q19000303.avl"));
  for (const auto& e : fs::directory_iterator(out()))
    EXPECT_EQ(e.path().filename().string().find(".~tmp"), std::string::npos) << e.path();
}

// Two hydroimport windows on one output folder. The first imports with the station vector (which
// leaves the station raster "~$~EMt.rst" in the folder), then with a station list, which takes
// that raster for its daily rasters. Another window's import with a vector in between makes its
// own station raster there: the list import then refuses rather than put the table's values on
// the other window's stations; one of the same stations, or a raster gone, changes nothing.
TEST_F(HydroImport, AListImportUsesOnlyTheStationRasterItsWindowMade) {
  gis::Feature moved;
  moved.id = 7;
  moved.parts = {{{25, 15}}};  // station 7 in cell (2, 1), station 12 absent
  gis::writeVector(data() + "otras.vct", gis::ObjectType::Point, {moved}, gis::VectorDoc{});
  writeAll(data() + "lista.csv", "7\n12\n");
  // 1 March 1900: station 7 gives 71 and station 12 gives 5, on the first window's stations.
  std::vector<float> own(12, 0);
  own[0] = 71;
  own[11] = 5;
  const std::string done = kDone;
  const struct {
    const char* between;
    std::function<void(ui::testing::ScriptedUi&, hydroimport::TfrmCqo&)> act;
    bool refused;
    bool rasters;
  } cases[] = {
      {"nothing", [](ui::testing::ScriptedUi&, hydroimport::TfrmCqo&) {}, false, true},
      {"another window's import of the same stations",
       [&](ui::testing::ScriptedUi& ui, hydroimport::TfrmCqo&) {
         hydroimport::TfrmCqo other;
         vectorImport(ui, other, "est.vct");
       },
       false, true},
      {"another window's import of other stations",
       [&](ui::testing::ScriptedUi& ui, hydroimport::TfrmCqo&) {
         hydroimport::TfrmCqo other;
         vectorImport(ui, other, "otras.vct");
       },
       true, false},
      {"another program's cleanup",
       [&](ui::testing::ScriptedUi&, hydroimport::TfrmCqo&) { fs::remove(out() + "/~$~EMt.rst"); }, false, false},
      // The window's own import stops after it began the station raster (the burning fails, as on
      // a full disk): that raster is still the window's, and another window's is refused.
      {"this window's import failing part way, then another window's import of other stations",
       [&](ui::testing::ScriptedUi& ui, hydroimport::TfrmCqo& f) {
         {
           const gistest::FailingModule full("Rastervector", [](const gis::ModuleContext&) { return true; },
                                             "no queda espacio en el disco");
           ui.expectError("no queda espacio en el disco");
           f.btnYes->click();
         }
         EXPECT_EQ(ui.verify(), "");
         hydroimport::TfrmCqo other;
         vectorImport(ui, other, "otras.vct");
       },
       true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("between the imports: ") + c.between);
    fs::remove_all(out());
    fs::create_directories(out());
    ui::testing::ScriptedUi ui;
    hydroimport::TfrmCqo f;
    vectorImport(ui, f, "est.vct");
    EXPECT_EQ(gdalCells(out() + "/19000301.rst"), own);
    c.act(ui, f);
    ui.chooseOpenFile(data() + "lista.csv");
    f.btnTxtClick();
    f.edtPre->setText("L");
    if (c.refused) {
      ui.expectError("El archivo " + out() + "/~$~EMt.rst ya no es el que hizo esta ventana: otro programa lo "
                     "reemplazó. Ejecute de nuevo \"Aceptar\" con el archivo vectorial de las estaciones (\".vct\") "
                     "y esta carpeta de salida.");
    } else {
      if (!c.rasters) ui.expectMessage("no tiene la imagen de estaciones ~$~EMt.rst");
      ui.expectMessage(done);
    }
    f.btnYes->click();
    EXPECT_EQ(fs::exists(out() + "/L19000301.avl"), !c.refused);
    EXPECT_EQ(fs::exists(out() + "/L19000301.rst"), c.rasters);
    if (c.rasters) {
      EXPECT_EQ(gdalCells(out() + "/L19000301.rst"), own);
    }
    EXPECT_EQ(ui.verify(), "");
  }
}

// A vector import that fails after its first step (the burning of the stations, as on a full disk)
// leaves the station raster as that step made it, all zeros, as the import leaves what it wrote. A
// list import, in that window or in a new one, refuses it before any daily file rather than write
// daily rasters of zeros and call it a success. After a vector import that succeeds, the list
// import writes the very files the vector import did.
TEST_F(HydroImport, AListImportRefusesAStationRasterThatHoldsNoneOfItsStations) {
  writeAll(data() + "lista.csv", "7\n12\n");
  const std::string refusal =
      "La imagen de estaciones " + out() + "/~$~EMt.rst no tiene ninguna de las estaciones de " + data() +
      "lista.csv (una importación con el archivo vectorial no terminó, o fue de otras estaciones). Ejecute de "
      "nuevo \"Aceptar\" con el archivo vectorial de las estaciones (\".vct\") y esta carpeta de salida.";
  ui::testing::ScriptedUi ui;
  hydroimport::TfrmCqo f;
  vectorImport(ui, f, "est.vct", "Q");
  const auto byTheVector = testsupport::folderBytes(out());
  std::vector<float> stations(12, 0);
  stations[0] = 71;
  stations[11] = 5;
  ASSERT_EQ(gdalCells(out() + "/Q19000301.rst"), stations);

  {
    const gistest::FailingModule full("Rastervector", [](const gis::ModuleContext&) { return true; },
                                      "no queda espacio en el disco");
    ui.expectError("no queda espacio en el disco");
    f.btnYes->click();
  }
  ASSERT_EQ(ui.verify(), "");
  EXPECT_EQ(gdalCells(out() + "/~$~EMt.rst"), std::vector<float>(12, 0));
  const auto afterTheFailure = testsupport::folderBytes(out());
  const auto identities = testsupport::folderIdentities(out());
  EXPECT_EQ(afterTheFailure.at("Q19000301.rst"), byTheVector.at("Q19000301.rst"));

  hydroimport::TfrmCqo fresh;
  vectorForm(ui, fresh, "est.vct");
  fresh.edtPre->setText("Q");
  for (hydroimport::TfrmCqo* window : {&f, &fresh}) {
    SCOPED_TRACE(window == &f ? "the window whose import failed" : "a new window");
    ui.chooseOpenFile(data() + "lista.csv");
    window->btnTxtClick();
    ui.expectError(refusal);
    window->btnYes->click();
    EXPECT_EQ(ui.verify(), "");
    EXPECT_TRUE(testsupport::folderDifferences(afterTheFailure, testsupport::folderBytes(out())).empty())
        << ::testing::PrintToString(testsupport::folderDifferences(afterTheFailure, testsupport::folderBytes(out())));
    EXPECT_EQ(testsupport::folderIdentities(out()), identities);  // not even written again as it was
  }

  ui.choosePickFile(data() + "est.vct");
  f.btnVctClick();
  ui.expectMessage(kDone);
  f.btnYes->click();
  ui.chooseOpenFile(data() + "lista.csv");
  f.btnTxtClick();
  ui.expectMessage(kDone);
  f.btnYes->click();
  EXPECT_EQ(ui.verify(), "");
  EXPECT_TRUE(testsupport::folderDifferences(byTheVector, testsupport::folderBytes(out())).empty())
      << ::testing::PrintToString(testsupport::folderDifferences(byTheVector, testsupport::folderBytes(out())));
}

// A vector import whose stations would lose their cells of the study zone is refused by its own
// cause, naming the station vector and the zone, before anything is written: not a point layer,
// another reference system, no station on the zone, only stations of identifier 0 (the background)
// on it, a later 0 on a station's cell, an identifier beyond a 4-byte real (its cell is left 0) or
// beyond the whole numbers such a cell keeps exactly, one that is not a whole number, or a later
// station of another identifier in a station's cell (the import reads each station back from its
// own cells by its whole identifier); a vector its reader cannot read, likewise. The earlier
// import's folder stays as it was, bytes and inode and time alike, though the refused one asks for
// another prefix and period. A station on the zone's south-east corner lies in its last cell,
// stations on and off the zone import those on it, and the same station twice in its cell imports
// it.
TEST_F(HydroImport, AVectorImportRefusesStationsThatMarkNoCellOfTheZone) {
  auto vector = [&](const char* name, gis::ObjectType type, const char* refSystem,
                    const std::vector<gis::Feature>& features) {
    gis::VectorDoc doc;
    doc.refSystem = refSystem;
    gis::writeVector(data() + name + ".vct", type, features, doc);
  };
  vector("geo", gis::ObjectType::Point, "latlong", {{7, {{{5, 25}}}}, {12, {{{35, 5}}}}});
  vector("linea", gis::ObjectType::Line, "plane", {{7, {{{100, 100}, {200, 200}}}}});
  vector("fuera", gis::ObjectType::Point, "plane", {{7, {{{100, 100}}}}, {12, {{{200, 200}}}}});
  vector("cero", gis::ObjectType::Point, "plane", {{0, {{{5, 25}}}}, {0, {{{35, 5}}}}, {12, {{{200, 200}}}}});
  vector("ceroenuna", gis::ObjectType::Point, "plane", {{7, {{{5, 25}}}}, {12, {{{35, 5}}}}, {0, {{{5, 25}}}}});
  vector("enorme", gis::ObjectType::Point, "plane", {{1e39, {{{5, 25}}}}, {12, {{{35, 5}}}}});
  vector("decimal", gis::ObjectType::Point, "plane", {{0.4, {{{5, 25}}}}});
  vector("grande", gis::ObjectType::Point, "plane", {{16777217, {{{5, 25}}}}, {12, {{{35, 5}}}}});
  vector("ochocifras", gis::ObjectType::Point, "plane", {{20000000, {{{5, 25}}}}});
  // Stations 14 units apart in one cell of 10, and then three in the last cell.
  vector("juntas", gis::ObjectType::Point, "plane", {{1, {{{5, 25}}}}, {2, {{{8, 22}}}}});
  vector("juntasdos", gis::ObjectType::Point, "plane",
         {{1, {{{5, 25}}}}, {2, {{{8, 22}}}}, {12, {{{35, 5}}}}, {3, {{{32, 8}}}}, {4, {{{38, 2}}}}});
  vector("repetida", gis::ObjectType::Point, "plane", {{7, {{{5, 25}}}}, {7, {{{8, 22}}}}});
  vector("fraccion", gis::ObjectType::Point, "plane", {{7, {{{5, 25}}}}, {7.0000001, {{{15, 25}}}}});
  vector("exacta", gis::ObjectType::Point, "plane", {{16777216, {{{25, 15}}}}});
  vector("exactanegativa", gis::ObjectType::Point, "plane", {{-16777216, {{{25, 15}}}}});
  // Two stations in each of the 12 cells: the message names the first ten cells and stations.
  {
    std::vector<gis::Feature> pairs;
    for (int cell = 0; cell < 12; ++cell) {
      const double x = 10 * (cell % 4) + 5, y = 25 - 10 * (cell / 4);
      pairs.push_back({double(2 * cell + 1), {{{x, y}}}});
      pairs.push_back({double(2 * cell + 2), {{{x + 1, y - 1}}}});
    }
    vector("todasjuntas", gis::ObjectType::Point, "plane", pairs);
  }
  vector("esquina", gis::ObjectType::Point, "plane", {{12, {{{40, 0}}}}});
  vector("mezcla", gis::ObjectType::Point, "plane", {{7, {{{5, 25}}}}, {12, {{{200, 200}}}}});
  const std::string whole = readAll(data() + "est.vct");
  writeAll(data() + "cortado.vct", whole.substr(0, whole.size() / 2));
  auto stations = [&](const char* name) { return data() + name + ".vct"; };
  const std::string zone = data() + "zona.rst";
  const struct {
    const char* name;
    std::string refusal;     // "" when imported
    std::string list = {};   // EstMet.txt of an import
    int cell = 0;            // where its one station on the zone lies in the station raster
    float id = 0;            // and that station's identifier
  } cases[] = {
      {"geo",
       "Las estaciones hidrométricas de " + stations("geo") + " están en el sistema de referencia \"latlong\" y "
       "la zona de estudio " + zone + " en \"plane\": las estaciones no se pueden situar en sus celdas. Elija "
       "estaciones en el sistema de referencia \"plane\"."},
      {"linea", "Las estaciones hidrométricas de " + stations("linea") + " son una capa de líneas: se necesita una "
                "capa de puntos. Elija el archivo vectorial de puntos de las estaciones."},
      {"fuera", "Ninguna de las estaciones hidrométricas de " + stations("fuera") + " está sobre la zona de estudio " +
                zone + ": no se importaría ninguna estación. Elija estaciones dentro de la zona de estudio."},
      {"cero", "Las estaciones hidrométricas de " + stations("cero") + " que están sobre la zona de estudio " + zone +
               " tienen todas el identificador 0: 0 es el fondo de la imagen en la que se marcan las estaciones, así "
               "que no marcarían ninguna celda y no se importaría ninguna estación. Dé a las estaciones "
               "identificadores distintos de 0."},
      {"ceroenuna", "La estación hidrométrica 7 de " + stations("ceroenuna") + " comparte su celda de la zona de "
                    "estudio " + zone + " con una estación de identificador 0 que se marca después: 0 es el fondo "
                    "de la imagen en la que se marcan las estaciones, así que no marcaría ninguna celda y no se "
                    "importaría esa estación. Dé a las estaciones identificadores distintos de 0."},
      {"enorme", "La estación hidrométrica de " + stations("enorme") + " que está sobre la zona de estudio " + zone +
                 " tiene el identificador 1E39, que no cabe en una celda de la imagen en la que se marcan las "
                 "estaciones (un número real de 4 bytes, de hasta 3.4E38 en valor absoluto): su celda quedaría en "
                 "0, el fondo de la imagen, y no se importaría esa estación. Dé a las estaciones identificadores "
                 "más pequeños."},
      {"decimal", "La estación hidrométrica de " + stations("decimal") + " que está sobre la zona de estudio " + zone +
                  " tiene el identificador 0.4, que no es un número entero: las estaciones se leen de sus celdas por "
                  "su identificador entero. Dé a las estaciones identificadores enteros."},
      {"grande", "La estación hidrométrica de " + stations("grande") + " que está sobre la zona de estudio " + zone +
                 " tiene el identificador 16777217, más allá de 16777216 en valor absoluto: una celda de la imagen "
                 "en la que se marcan las estaciones (un número real de 4 bytes) no guarda exactamente los números "
                 "enteros mayores, así que la estación no quedaría marcada con su identificador. Dé a las "
                 "estaciones identificadores de hasta 16777216 en valor absoluto."},
      {"ochocifras", "La estación hidrométrica de " + stations("ochocifras") + " que está sobre la zona de estudio " +
                     zone + " tiene el identificador 20000000, más allá de 16777216 en valor absoluto: una celda de "
                     "la imagen en la que se marcan las estaciones (un número real de 4 bytes) no guarda "
                     "exactamente los números enteros mayores, así que la estación no quedaría marcada con su "
                     "identificador. Dé a las estaciones identificadores de hasta 16777216 en valor absoluto."},
      {"juntas", "Las estaciones hidrométricas 1 y 2 de " + stations("juntas") + " comparten una celda de la zona "
                 "de estudio " + zone + ": cada estación se lee de su celda por su identificador, y la celda guarda "
                 "solo el de la última que se marca, así que la estación 1 se quedaría sin celda y no se importaría "
                 "esa estación. Ponga una sola estación en cada celda, o elija para la zona de estudio una imagen "
                 "de celdas más pequeñas."},
      {"juntasdos", "Las estaciones hidrométricas de " + stations("juntasdos") + " comparten celdas de la zona de "
                    "estudio " + zone + " (1 y 2; 12, 3 y 4): cada estación se lee de su celda por su "
                    "identificador, y cada celda guarda solo el de la última que se marca, así que las estaciones "
                    "1, 12 y 3 se quedarían sin celda y no se importarían esas estaciones. Ponga una sola estación "
                    "en cada celda, o elija para la zona de estudio una imagen de celdas más pequeñas."},
      // Kept as 7 by its cell, it would take station 7's values.
      {"fraccion", "La estación hidrométrica de " + stations("fraccion") + " que está sobre la zona de estudio " +
                   zone + " tiene el identificador 7.0000001, que no es un número entero: las estaciones se leen de "
                   "sus celdas por su identificador entero. Dé a las estaciones identificadores enteros."},
      {"todasjuntas", "Las estaciones hidrométricas de " + stations("todasjuntas") + " comparten celdas de la zona "
                      "de estudio " + zone + " (1 y 2; 3 y 4; 5 y 6; 7 y 8; 9 y 10; 11 y 12; 13 y 14; 15 y 16; 17 "
                      "y 18; 19 y 20; y 2 celdas más): cada estación se lee de su celda por su identificador, y "
                      "cada celda guarda solo el de la última que se marca, así que las estaciones 1, 3, 5, 7, 9, "
                      "11, 13, 15, 17, 19 y 2 más se quedarían sin celda y no se importarían esas estaciones. Ponga "
                      "una sola estación en cada celda, o elija para la zona de estudio una imagen de celdas más "
                      "pequeñas."},
      {"cortado", "cortado.vct"},
      {"esquina", "", crlf({"12"}), 11, 12},
      {"mezcla", "", crlf({"7"}), 0, 7},
      {"repetida", "", crlf({"7"}), 0, 7},  // the same station twice in its cell loses nothing
      {"exacta", "", crlf({"16777216"}), 6, 16777216},
      {"exactanegativa", "", crlf({"-16777216"}), 6, -16777216},
  };
  ui::testing::ScriptedUi ui;
  hydroimport::TfrmCqo f;
  vectorImport(ui, f, "est.vct", "Q");
  ASSERT_EQ(ui.verify(), "");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bytes = testsupport::folderBytes(out());
    const auto identities = testsupport::folderIdentities(out());
    vectorForm(ui, f, std::string(c.name) + ".vct", 2);  // 1 and 2 March
    f.edtPre->setText("R");
    if (c.refusal.empty())
      ui.expectMessage(kDone);
    else
      ui.expectError(c.refusal);
    f.btnYes->click();
    EXPECT_EQ(ui.verify(), "");
    if (!c.refusal.empty()) {
      EXPECT_TRUE(testsupport::folderDifferences(bytes, testsupport::folderBytes(out())).empty())
          << ::testing::PrintToString(testsupport::folderDifferences(bytes, testsupport::folderBytes(out())));
      EXPECT_EQ(testsupport::folderIdentities(out()), identities);
      continue;
    }
    EXPECT_EQ(file("EstMet.txt"), c.list);
    std::vector<float> burnt(12, 0);
    burnt[std::size_t(c.cell)] = c.id;
    EXPECT_EQ(gdalCells(out() + "/~$~EMt.rst"), burnt);
    EXPECT_TRUE(fs::exists(out() + "/R19000302.rst"));
  }
}

TEST_F(HydroImport, FormWithPickersAndFolderBrowser) {
  ui::testing::ScriptedUi ui;
  hydroimport::TfrmCqo f;
  EXPECT_EQ(f.windowTitle().toStdString(), "Importación de archivos hidrométricos");
  EXPECT_EQ(f.cmbNdt->count(), 4);
  // a text list first, then the vector: the vector's extension counts
  ui.chooseOpenFile(data() + "lista.csv");
  f.btnTxtClick();
  EXPECT_FALSE(f.request().vectorRoute);
  ui.choosePickFile(data() + "est.vct");
  f.btnVctClick();
  EXPECT_EQ(f.edtVct->text().toStdString(), "est");
  EXPECT_TRUE(f.request().vectorRoute);
  EXPECT_EQ(f.edtMsg->text().toStdString(), "Archivo vectorial... OK");
  ui.choosePickFile(data() + "zona.rst");
  f.btnRstClick();
  EXPECT_EQ(f.edtRst->text().toStdString(), "zona");
  ui.chooseOpenFile(data() + "hid.csv");
  f.btnCsvClick();
  f.edtMsg->setText("");
  ui.chooseFolder("");  // cancelled: nothing said, nothing chosen
  f.btnOutClick();
  EXPECT_EQ(f.edtMsg->text().toStdString(), "");
  ui.expectValidation("carpeta de salida");
  f.btnYes->click();
  ui.chooseFolder(out() + "/");
  f.btnOutClick();
  EXPECT_EQ(f.edtOut->text().toStdString(), out());
  EXPECT_EQ(f.edtMsg->text().toStdString(), "Carpeta de salida... OK");
  firstDaysOfMarch1900(f);
  ui.expectMessage("El proceso ha concluido con exito!!!\n\nAdvertencias:\n"
                   "Registros con menos columnas que días del mes (los días que faltan quedan sin valor): "
                   "estación 12, año 1900, mes 3.");
  // The status line follows the run, with "Aceptar" disabled until it ends.
  std::vector<std::string> status;
  bool acceptDuringRun = false;
  ui.onProgress([&](const ui::ProgressReport&) {
    status.push_back(f.edtMsg->text().toStdString());
    acceptDuringRun = acceptDuringRun || f.btnYes->isEnabled();
  });
  f.btnYes->click();
  ui.onProgress({});
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status.front(), "Estaciones hidrométricas...");
  EXPECT_EQ(status.back(), "Imágenes diarias: 19000302 (2 de 2)");
  EXPECT_FALSE(acceptDuringRun);
  EXPECT_EQ(f.edtMsg->text().toStdString(), "EL PROCESO HA FINALIZADO");
  EXPECT_EQ(file("19000302.avl"), "007 72\r\n");
  EXPECT_TRUE(fs::exists(out() + "/19000302.rst"));
  EXPECT_TRUE(f.btnYes->isEnabled());
  // A folder typed by its bare name is the working folder's, as the GIS takes bare names; the
  // program's current folder has none of that name.
  fs::create_directories(W() + "importacion");
  ASSERT_FALSE(fs::exists("importacion"));
  f.edtOut->setText("importacion");
  EXPECT_EQ(f.request().outputFolder, W() + "importacion");
  ui.expectMessage("El proceso ha concluido con exito!!!\n\nAdvertencias:\n"
                   "Registros con menos columnas que días del mes (los días que faltan quedan sin valor): "
                   "estación 12, año 1900, mes 3.");
  f.btnYes->click();
  EXPECT_EQ(readAll(W() + "importacion/19000302.avl"), "007 72\r\n");
  f.edtOut->setText(QString::fromStdString(out()));
  // A refused table leaves no step of the run on the status line.
  writeAll(data() + "hid.csv", "h\n7,1900,3,x\n");
  ui.expectError("no es un número");
  f.btnYes->click();
  EXPECT_EQ(f.edtMsg->text().toStdString(), "");
  EXPECT_TRUE(f.btnYes->isEnabled());
}

// A run that a folder keeps from going on leaves the status line with what it showed before the
// click: a wait given up or a refusal of the working folder (the command's hold) or of the output
// folder (the import's own hold, the first thing it does); a failed run empties it.
TEST_F(HydroImport, ARunThatAFolderKeepsFromGoingOnLeavesTheStatusLineAsItWas) {
  ui::testing::ScriptedUi ui;
  hydroimport::TfrmCqo f;
  vectorForm(ui, f, "est.vct", 2);
  ui.expectMessage(kDone);
  f.btnYes->click();
  ASSERT_EQ(f.edtMsg->text().toStdString(), "EL PROCESO HA FINALIZADO");
  const auto written = testsupport::folderBytes(out());
  for (const std::string& folder : {W(), out()})
    for (ui::testing::Hindrance kind : ui::testing::kHindrances) {
      SCOPED_TRACE(folder + ", " + ui::testing::hindranceName(kind));
      {
        ui::testing::FolderHindrance hindered(kind, folder, ui);
        f.btnYes->click();
      }
      EXPECT_EQ(f.edtMsg->text().toStdString(), "EL PROCESO HA FINALIZADO");
      EXPECT_TRUE(f.btnYes->isEnabled());
      EXPECT_TRUE(testsupport::folderDifferences(written, testsupport::folderBytes(out())).empty());
      EXPECT_EQ(ui.verify(), "");
    }
}

}  // namespace
