// cequeauparams: the parameter file written by the model-file writer imported back, the CSV saved
// and loaded, the 32 rasters with their frames and values, and the report.
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "cequeau/cequeauparams/CquPah.hpp"
#include "cequeau/cequeauparams/parameters.hpp"
#include "cequeau/model_files.hpp"
#include "fixture.hpp"
#include "platform/base/files.hpp"
#include "platform/base/testing/folders.hpp"
#include "platform/gis/raster.hpp"
#include "platform/ui/testing.hpp"
#include "platform/ui/testing/folder_hindrance.hpp"

namespace {

using cequeau_test::crlf;
using testsupport::readAll;
using testsupport::writeAll;
namespace fs = std::filesystem;

// The defaults of a new parameter file, as they are to be read back.
const std::map<std::string, std::string> kDefaults = {
    {"StrYrd", "1950"}, {"StrMnt", "1"},     {"StrDay", "1"},     {"EndYrd", "1999"},   {"EndMnt", "12"},
    {"EndDay", "31"},   {"JOEVA", "80"},     {"CIN", "0.22"},     {"CVMAR", "0.0"},     {"CVNB", "0.008"},
    {"CVNH", "0.03"},   {"CVSB", "0.006"},   {"CVSI", "0.055"},   {"XINFMA", "20.0"},   {"HINF", "50.0"},
    {"HINT", "50.0"},   {"HMAR", "0.0"},     {"HNAP", "110.0"},   {"HPOT", "100.0"},    {"HSOL", "130.0"},
    {"HRIMP", "1.0"},   {"EVNAP", "0.30"},   {"TRI", "0.06"},     {"XAA", "1.75"},      {"XIT", "46.0"},
    {"XLA", "1848.000"}, {"HSINI", "50.0"},  {"HNINI", "50.0"},   {"HMINI", ".0"},      {"Q0", "11.0"},
    {"EXXKT", "0.0008"}, {"ZN", "0.82"}};

TEST(Parameters, NumbersDegreesAndDurations) {
  EXPECT_DOUBLE_EQ(*cequeauparams::xlaDegrees("1848.000"), 18.8);
  EXPECT_DOUBLE_EQ(*cequeauparams::xlaDegrees("1930"), 19.5);
  EXPECT_DOUBLE_EQ(*cequeauparams::xlaDegrees("930"), 9.5);
  EXPECT_DOUBLE_EQ(*cequeauparams::xlaDegrees("-3345"), -33.75);
  EXPECT_FALSE(cequeauparams::xlaDegrees("1860"));  // 60 minutes
  EXPECT_FALSE(cequeauparams::xlaDegrees("18*48"));
  EXPECT_DOUBLE_EQ(*cequeauparams::parameterNumber("0,22"), 0.22);
  EXPECT_FALSE(cequeauparams::parameterNumber(""));
  EXPECT_FALSE(cequeauparams::parameterNumber("1*2"));
  EXPECT_EQ(cequeauparams::durationText(75), "Duración: 1 min 15 seg");
  EXPECT_EQ(cequeauparams::durationText(45), "Duración: 45 seg");
  EXPECT_EQ(cequeauparams::durationText(5400), "Duración: 1 hr 30 min");
  EXPECT_EQ(cequeauparams::durationText(129600), "Duración: 1 d 12 hr");
  EXPECT_EQ(cequeauparams::durationText(0), "Duración: 0 seg");
}

class Params : public cequeau_test::WorkFolder {
 protected:
  void SetUp() override {
    cequeau_test::WorkFolder::SetUp();
    gis::Frame f;
    f.cols = 4;
    f.rows = 2;
    f.minX = 0;
    f.maxX = 40;
    f.minY = 0;
    f.maxY = 30;
    gis::writeRaster(data() + "zona.rst", f, gis::DataType::Integer, std::vector<float>(8, 1));
    fs::create_directories(out());
    // the parameter file as the model-file writer leaves it, with one station
    base::writeTextLines(data() + "RIO.Pah", cequeau::pahLines({{"3", 1, 1, "1000.", "1005", "1930", "9915"}}));
  }
  std::string out() const { return data() + "salida"; }
};

TEST_F(Params, ParameterFileOfTheModelImportedBack) {
  const auto v = cequeauparams::importPah(data() + "RIO.Pah");
  EXPECT_EQ(v.at("NAME"), "RIO");
  for (const auto& [name, text] : kDefaults) EXPECT_EQ(v.at(name), text) << name;
}

TEST_F(Params, RastersReportAndCsvFromTheCommand) {
  cequeauparams::ParamsRequest r;
  r.values = cequeauparams::importPah(data() + "RIO.Pah");
  r.values["RST"] = data() + "zona.rst";
  r.values["PATH"] = out();
  r.outputFolder = out();
  r.raster = data() + "zona.rst";
  ui::testing::ScriptedUi ui;
  const std::string end = cequeauparams::writeParameters(r, "01/01/2020 10:00:00", [] { return std::string("01/01/2020 10:01:15"); });
  EXPECT_EQ(end, "01/01/2020 10:01:15");

  const auto csv = base::readTextLines(out() + "/RIO.csv");
  ASSERT_EQ(csv.size(), 43u);
  EXPECT_EQ(csv[0], "INFO,");
  EXPECT_EQ(csv[1], "NAME,RIO");
  EXPECT_EQ(csv[2], "RST," + data() + "zona.rst");
  EXPECT_EQ(csv[5], "STRYRD,1950");
  EXPECT_EQ(csv[10], "ENDDAY,31");
  EXPECT_EQ(csv[39], "QO,11.0");
  EXPECT_EQ(csv[42], "ZN,0.82");

  std::size_t rasters = 0;
  for (const auto& e : fs::directory_iterator(out())) rasters += e.path().extension() == ".rst";
  EXPECT_EQ(rasters, 32u);
  const gis::Raster zone = gis::readRaster(data() + "zona.rst");
  struct Expect {
    const char* name;
    float value;
    gis::DataType type;
  } expects[] = {{"StrYrd", 1950, gis::DataType::Integer}, {"EndMnt", 12, gis::DataType::Integer},
                 {"EndDay", 31, gis::DataType::Integer},   {"JOEVA", 80, gis::DataType::Real},
                 {"CIN", 0.22f, gis::DataType::Real},      {"XLA", 18.8f, gis::DataType::Real},
                 {"HMINI", 0, gis::DataType::Real},        {"Q0", 11, gis::DataType::Real},
                 {"EXXKT", 0.0008f, gis::DataType::Real}};
  for (const Expect& e : expects) {
    const gis::Raster rst = gis::readRaster(out() + "/" + e.name + ".rst");
    EXPECT_TRUE(rst.frame().sameGrid(zone.frame())) << e.name;
    EXPECT_EQ(rst.doc.dataType, e.type) << e.name;
    EXPECT_EQ(rst.cells, std::vector<float>(8, e.value)) << e.name;
  }

  EXPECT_EQ(readAll(out() + "/RslPAH19500101-19991231.txt"),
            crlf({"****RESULTADOS****", "", "El periodo es de 1/1/1950 a 31/12/1999", "Se crearon 32 archivos raster",
                  "Resolución X: 10", "Resolución Y: 15", "", "Proceso", "Inició: 01/01/2020 10:00:00",
                  "Finalizó: 01/01/2020 10:01:15", "Duración: 1 min 15 seg"}));
}

// A parameter that reads two ways ("1,500", "930.000") is read by the convention of the set: an
// imported or saved set writes decimal points, a set typed with decimal commas reads its commas as
// decimals; a set that settles nothing refuses it naming both readings, before anything is written.
// The saved CSV holds it as read, so it loads back as the same number.
TEST_F(Params, AParameterThatReadsTwoWaysIsReadByItsSet) {
  cequeauparams::ParamsRequest imported;
  imported.values = cequeauparams::importPah(data() + "RIO.Pah");
  imported.values["RST"] = data() + "zona.rst";
  imported.values["PATH"] = out();
  imported.outputFolder = out();
  imported.raster = data() + "zona.rst";
  auto commas = imported, wholes = imported;
  for (const std::string& p : cequeauparams::parameterNames()) {
    std::replace(commas.values[p].begin(), commas.values[p].end(), '.', ',');
    wholes.values[p] = p == "XLA" ? "1848" : "1";
  }
  const struct {
    const cequeauparams::ParamsRequest* set;
    const char *name, *text, *problem;
    float value;       // the raster's cells
    const char* line;  // the CSV's line
  } cases[] = {
      {&wholes, "HINF", "1,500",
       "El parámetro HINF \"1,500\" puede ser 1500 con separador de miles o 1.500 con coma decimal: escriba el "
       "número sin separador de miles (1500) o con cuatro decimales (1,5000).",
       0, nullptr},
      {&imported, "XLA", "930.000", "", 9.5f, "XLA,930.000"},
      {&imported, "HINF", "1.500", "", 1.5f, "HINF,1.500"},
      {&commas, "HINF", "1,500", "", 1.5f, "HINF,1.500"},
      {&commas, "HINF", "1.500", "", 1500, "HINF,1500"},
  };
  for (const auto& c : cases) {
    auto r = *c.set;
    r.values[c.name] = c.text;
    EXPECT_EQ(cequeauparams::paramsProblem(r), c.problem) << c.name << " " << c.text;
    if (*c.problem) {
      EXPECT_THROW(cequeauparams::writeParameters(r, "", [] { return std::string(); }), std::runtime_error);
      EXPECT_TRUE(fs::is_empty(out()));
      continue;
    }
    ui::testing::ScriptedUi ui;
    cequeauparams::writeParameters(r, "01/01/2020 10:00:00", [] { return std::string("01/01/2020 10:00:01"); });
    EXPECT_EQ(gis::readRaster(out() + "/" + c.name + ".rst").cells, std::vector<float>(8, c.value)) << c.text;
    const auto csv = base::readTextLines(out() + "/RIO.csv");
    EXPECT_NE(std::find(csv.begin(), csv.end(), c.line), csv.end()) << c.text;
    // Loaded back, the saved set reads the same number.
    const auto loaded = cequeauparams::csvValues(csv);
    const auto settled = cequeauparams::parametersConvention(loaded);
    const auto back = std::string(c.name) == "XLA" ? cequeauparams::xlaDegrees(loaded.at(c.name), settled)
                                                   : cequeauparams::parameterNumber(loaded.at(c.name), settled);
    EXPECT_EQ(back, std::optional<double>(double(c.value))) << c.text;
  }
}

TEST_F(Params, EveryValueCheckedBeforeAnythingIsWritten) {
  cequeauparams::ParamsRequest r;
  r.values = cequeauparams::importPah(data() + "RIO.Pah");
  r.outputFolder = out();
  r.raster = data() + "zona.rst";
  EXPECT_EQ(cequeauparams::paramsProblem(r), "");
  for (auto [name, text] : std::vector<std::pair<std::string, std::string>>{
           {"CIN", ""}, {"HPOT", "abc"}, {"ZN", "1*2"}, {"XLA", "1875"}, {"NAME", ""}, {"NAME", "../x"}}) {
    auto bad = r;
    bad.values[name] = text;
    const std::string p = cequeauparams::paramsProblem(bad);
    EXPECT_NE(p, "") << name;
    if (name != "NAME") {
      EXPECT_NE(p.find(name), std::string::npos) << p;
    }
    EXPECT_THROW(cequeauparams::writeParameters(bad, "", [] { return std::string(); }), std::runtime_error);
  }
  auto bad = r;
  bad.outputFolder = "";
  EXPECT_NE(cequeauparams::paramsProblem(bad), "");
  bad.outputFolder = data() + "no_hay";
  EXPECT_NE(cequeauparams::paramsProblem(bad), "");
  EXPECT_TRUE(fs::is_empty(out()));
}

// Dates are checked as dates before anything is written (a CSV may hold any text): month 13, day
// 45, year -5 or 10^17 (which would overflow the report's name) are refused.
TEST_F(Params, DatesCheckedAsDatesBeforeAnythingIsWritten) {
  cequeauparams::ParamsRequest r;
  r.values = cequeauparams::importPah(data() + "RIO.Pah");
  r.outputFolder = out();
  r.raster = data() + "zona.rst";
  const struct {
    std::vector<std::pair<std::string, std::string>> set;
    const char* problem;
  } cases[] = {
      {{{"StrMnt", "13"}}, "El mes de inicio de la simulación (13) no es válido: debe estar entre 1 y 12."},
      {{{"StrDay", "45"}}, "El día de inicio de la simulación (45) no es válido: el mes 1 de 1950 tiene 31 días."},
      {{{"StrYrd", "-5"}}, "El año de inicio de la simulación (-5) no es válido: debe estar entre 1 y 9999."},
      {{{"EndYrd", "100000000000000000"}},
       "El año final de la simulación (100000000000000000) no es válido: debe estar entre 1 y 9999."},
      {{{"EndMnt", "2"}, {"EndDay", "30"}}, "El día final de la simulación (30) no es válido: el mes 2 de 1999 tiene 28 días."},
      {{{"EndDay", "0"}}, "El día final de la simulación (0) no es válido: el mes 12 de 1999 tiene 31 días."},
      {{{"StrYrd", "2000"}}, "La fecha de inicio de la simulación es posterior a la fecha final."},
  };
  for (const auto& c : cases) {
    auto bad = r;
    for (const auto& [name, text] : c.set) bad.values[name] = text;
    EXPECT_EQ(cequeauparams::paramsProblem(bad), c.problem);
    EXPECT_THROW(cequeauparams::writeParameters(bad, "", [] { return std::string(); }), std::runtime_error);
  }
  auto leap = r;
  leap.values["EndYrd"] = "2000";
  leap.values["EndMnt"] = "2";
  leap.values["EndDay"] = "29";
  EXPECT_EQ(cequeauparams::paramsProblem(leap), "");
  EXPECT_TRUE(fs::is_empty(out()));

  // A study zone whose documentation does not give its frame is refused before anything is written.
  fs::copy_file(data() + "zona.rst", data() + "zonamala.rst");
  std::string doc = readAll(data() + "zona.rdc");
  const std::size_t at = doc.find("columns     : 4");
  ASSERT_NE(at, std::string::npos) << doc;
  doc.replace(at, 15, "columns     : cuatro");
  writeAll(data() + "zonamala.rdc", doc);
  auto noFrame = r;
  noFrame.raster = data() + "zonamala.rst";
  EXPECT_THROW(cequeauparams::writeParameters(noFrame, "", [] { return std::string(); }), std::runtime_error);
  EXPECT_TRUE(fs::is_empty(out()));
}

// The whole set is made aside and moved into place at once: when one file cannot be placed, the
// earlier set stays whole (no raster of the new values beside a CSV of the old ones).
TEST_F(Params, TheSetIsReplacedWholeOrNotAtAll) {
  cequeauparams::ParamsRequest r;
  r.values = cequeauparams::importPah(data() + "RIO.Pah");
  r.outputFolder = out();
  r.raster = data() + "zona.rst";
  ui::testing::ScriptedUi ui;
  cequeauparams::writeParameters(r, "", [] { return std::string(); });
  const std::string csv = readAll(out() + "/RIO.csv");
  ASSERT_EQ(gis::readRaster(out() + "/CIN.rst").cells, std::vector<float>(8, 0.22f));
  r.values["CIN"] = "0.5";
  r.values["EndYrd"] = "1998";
  fs::create_directories(out() + "/RslPAH19500101-19981231.txt/x");  // the report cannot be placed
  EXPECT_THROW(cequeauparams::writeParameters(r, "", [] { return std::string(); }), std::runtime_error);
  EXPECT_EQ(readAll(out() + "/RIO.csv"), csv);
  EXPECT_EQ(gis::readRaster(out() + "/CIN.rst").cells, std::vector<float>(8, 0.22f));
  EXPECT_EQ(gis::readRaster(out() + "/EndYrd.rst").cells, std::vector<float>(8, 1999));
  for (const auto& e : fs::directory_iterator(out())) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name.find(".~tmp") == std::string::npos && name.find(".~cqp") == std::string::npos) << name;
  }
}

TEST_F(Params, FormSavesAndLoadsTheCsv) {
  ui::testing::ScriptedUi ui;
  {
    auto* f = new cequeauparams::TfrmCqo;
    EXPECT_EQ(f->windowTitle().toStdString(), "Parámetros del modelo Cequeau");
    ui.chooseOpenFile(data() + "RIO.Pah");
    f->btnPAHClick();
    EXPECT_EQ(f->edtNme->text().toStdString(), "RIO");
    EXPECT_EQ(f->speEndYrd->value(), 1999);
    EXPECT_EQ(f->edtXLA->text().toStdString(), "1848.000");
    // a typed folder counts, but nothing is written before the study zone is chosen
    f->edtOut->setText(QString::fromStdString(out()));
    ui.expectValidation("Seleccione la zona de estudio");
    f->btnYes->click();
    EXPECT_TRUE(fs::is_empty(out()));
    ui.chooseFolder(out());
    f->btnOutClick();
    ui.choosePickFile(data() + "zona.rst");
    f->btnRstClick();
    EXPECT_EQ(f->edtRst->text().toStdString(), "zona");
    f->edtCIN->setText("0,25");  // a decimal comma is a number
    ui.expectMessage("El proceso ha concluido con exito!!!");
    // The status line counts the 32 rasters while they are made.
    std::vector<std::string> status;
    ui.onProgress([&](const ui::ProgressReport&) { status.push_back(f->edtMsg->text().toStdString()); });
    f->btnYes->click();
    ui.onProgress({});
    ASSERT_EQ(status.size(), 32u);
    EXPECT_TRUE(status.back().starts_with("Creando ") && status.back().ends_with(".rst (32 de 32)")) << status.back();
    EXPECT_EQ(f->edtMsg->text().left(27).toStdString(), "EL PROCESO HA FINALIZADO   ");
    EXPECT_FLOAT_EQ(gis::readRaster(out() + "/CIN.rst").cells[0], 0.25f);
    f->close();
  }
  cequeauparams::TfrmCqo g;
  g.edtHSOL->setText("999");
  ui.chooseOpenFile("");  // cancelled: the edits stay
  g.btnCsvClick();
  EXPECT_EQ(g.edtHSOL->text().toStdString(), "999");
  ui.chooseOpenFile(out() + "/RIO.csv");
  g.btnCsvClick();
  for (const auto& [name, text] : kDefaults) {
    if (name == "CIN") continue;
    if (name.size() == 6 && (name.rfind("Str", 0) == 0 || name.rfind("End", 0) == 0)) {
      EXPECT_EQ(std::to_string(g.spin(name)->value()), text) << name;
    } else {
      EXPECT_EQ(g.edit(name)->text().toStdString(), text) << name;
    }
  }
  EXPECT_EQ(g.edtCIN->text().toStdString(), "0.25");  // saved with a decimal point
  EXPECT_EQ(g.edtNme->text().toStdString(), "RIO");
  EXPECT_EQ(g.edtOut->text().toStdString(), out());
  EXPECT_EQ(g.edtRst->text().toStdString(), data() + "zona.rst");
  // after a load, the typed folder and the loaded raster count
  fs::create_directories(data() + "otra");
  g.edtOut->setText(QString::fromStdString(data() + "otra"));
  ui.expectMessage("El proceso ha concluido con exito!!!");
  g.btnYes->click();
  EXPECT_TRUE(fs::exists(data() + "otra/XLA.rst"));
  EXPECT_FLOAT_EQ(gis::readRaster(data() + "otra/XLA.rst").cells[0], 18.8f);
}

// A run that never starts leaves the form as it was before the click: its wait for the working
// folder (held by another program's command) given up with "Cancelar", or the working folder
// refused. The status line shows again what it showed (neither the wait's text nor "PROCESANDO
// ESPERE..."), "Aceptar" is back, nothing is written.
TEST_F(Params, ARunThatNeverStartsLeavesTheStatusLineAsItWas) {
  ui::testing::ScriptedUi ui;
  cequeauparams::TfrmCqo f;
  ui.chooseOpenFile(data() + "RIO.Pah");
  f.btnPAHClick();
  ui.chooseFolder(out());
  f.btnOutClick();
  ui.choosePickFile(data() + "zona.rst");
  f.btnRstClick();
  ui.expectMessage("El proceso ha concluido con exito!!!");
  f.btnYes->click();
  const QString before = f.edtMsg->text(), tipBefore = f.edtMsg->toolTip();
  ASSERT_TRUE(before.startsWith("EL PROCESO HA FINALIZADO   ")) << before.toStdString();
  const auto written = testsupport::folderBytes(out());
  for (ui::testing::Hindrance kind : ui::testing::kHindrances) {
    SCOPED_TRACE(ui::testing::hindranceName(kind));
    std::vector<std::string> shown;
    {
      ui::testing::FolderHindrance hindered(kind, W(), ui);
      ui.onProgress([&](const ui::ProgressReport&) { shown.push_back(f.edtMsg->text().toStdString()); });
      f.btnYes->click();
      ui.onProgress({});
    }
    EXPECT_EQ(f.edtMsg->text().toStdString(), before.toStdString());
    EXPECT_EQ(f.edtMsg->toolTip().toStdString(), tipBefore.toStdString());
    EXPECT_TRUE(f.btnYes->isEnabled());
    EXPECT_TRUE(testsupport::folderDifferences(written, testsupport::folderBytes(out())).empty());
    EXPECT_EQ(ui.verify(), "");
    if (kind == ui::testing::Hindrance::WaitGivenUp)  // the wait was said on the status line meanwhile
      EXPECT_EQ(shown, std::vector<std::string>{"Esperando a que otro programa termine en la carpeta de trabajo " + W()});
  }
}

// The output folder is the one "Carpeta de salida" shows, picked or typed (a relative name in the
// working folder). A typed folder that does not exist is refused before anything is written, the
// folder of the earlier run as it was. After a load, the raster the form shows is the one taken.
TEST_F(Params, TheRunWritesWhereTheFolderFieldSays) {
  ui::testing::ScriptedUi ui;
  // An earlier run into the folder picked with "1".
  cequeauparams::TfrmCqo f;
  ui.chooseOpenFile(data() + "RIO.Pah");
  f.btnPAHClick();
  ui.chooseFolder(out());
  f.btnOutClick();
  ui.choosePickFile(data() + "zona.rst");
  f.btnRstClick();
  ui.expectMessage("El proceso ha concluido con exito!!!");
  f.btnYes->click();
  ASSERT_EQ(testsupport::folderBytes(out()).size(), 66u);
  const auto earlier = testsupport::folderBytes(out());
  const auto earlierIds = testsupport::folderIdentities(out());
  fs::create_directories(data() + "otra");
  fs::create_directories(W() + "relativa");

  struct Row {
    std::string typed;     // the text of "Carpeta de salida"
    std::string written;   // the folder that gets the files, "" when refused
    std::string refusal;
  };
  const std::vector<Row> rows{
      {data() + "otra", data() + "otra", ""},
      {data() + "otra/", data() + "otra", ""},
      {"relativa", W() + "relativa", ""},
      {data() + "no_hay", "", "La carpeta de salida " + data() + "no_hay no existe: escriba una carpeta que exista"},
      {"nueva", "", "La carpeta de salida " + W() + "nueva no existe"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    if (!row.written.empty()) fs::remove_all(row.written), fs::create_directories(row.written);
    f.edtOut->setText(QString::fromStdString(row.typed));
    if (row.refusal.empty())
      ui.expectMessage("El proceso ha concluido con exito!!!");
    else
      ui.expectValidation(row.refusal);
    f.btnYes->click();
    EXPECT_EQ(ui.verify(), "");
    EXPECT_TRUE(testsupport::folderDifferences(earlier, testsupport::folderBytes(out())).empty());
    EXPECT_EQ(testsupport::folderIdentities(out()), earlierIds);
    if (row.written.empty()) {
      EXPECT_FALSE(fs::exists(data() + "no_hay"));
      EXPECT_FALSE(fs::exists(W() + "nueva"));
      continue;
    }
    EXPECT_EQ(testsupport::folderBytes(row.written).size(), 66u);
    EXPECT_EQ(base::readTextLines(row.written + "/RIO.csv")[3], "PATH," + row.typed);
    EXPECT_FLOAT_EQ(gis::readRaster(row.written + "/XLA.rst").cells[0], 18.8f);
  }

  // Imported without a folder picked: the typed folder is taken.
  {
    cequeauparams::TfrmCqo g;
    ui.chooseOpenFile(data() + "RIO.Pah");
    g.btnPAHClick();
    ui.choosePickFile(data() + "zona.rst");
    g.btnRstClick();
    fs::remove_all(data() + "otra");
    fs::create_directories(data() + "otra");
    g.edtOut->setText(QString::fromStdString(data() + "otra"));
    ui.expectMessage("El proceso ha concluido con exito!!!");
    g.btnYes->click();
    EXPECT_EQ(ui.verify(), "");
    EXPECT_EQ(testsupport::folderBytes(data() + "otra").size(), 66u);
  }

  // A raster picked, then a CSV loaded that names another: the run takes the one shown.
  gis::Frame wide;
  wide.cols = 2;
  wide.rows = 2;
  wide.maxX = 40;
  wide.maxY = 30;
  gis::writeRaster(data() + "ancha.rst", wide, gis::DataType::Integer, std::vector<float>(4, 1));
  std::vector<std::string> csv = base::readTextLines(out() + "/RIO.csv");
  csv[2] = "RST," + data() + "ancha.rst";
  base::writeTextLines(data() + "ancha.csv", csv);
  cequeauparams::TfrmCqo h;
  ui.choosePickFile(data() + "zona.rst");
  h.btnRstClick();
  ui.chooseOpenFile(data() + "ancha.csv");
  h.btnCsvClick();
  EXPECT_EQ(h.edtRst->text().toStdString(), data() + "ancha.rst");
  fs::remove_all(data() + "otra");
  fs::create_directories(data() + "otra");
  h.edtOut->setText(QString::fromStdString(data() + "otra"));
  ui.expectMessage("El proceso ha concluido con exito!!!");
  h.btnYes->click();
  EXPECT_EQ(ui.verify(), "");
  EXPECT_TRUE(gis::readRaster(data() + "otra/CIN.rst").frame().sameGrid(gis::readRaster(data() + "ancha.rst").frame()));
  EXPECT_EQ(base::readTextLines(data() + "otra/RslPAH19500101-19991231.txt")[4], "Resolución X: 20");
}

}  // namespace
