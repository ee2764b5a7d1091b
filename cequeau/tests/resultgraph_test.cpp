// resultgraph: the rounded value with its blanks, the column split, and the three headers written
// beside the results table.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "cequeau/resultgraph/ExtClm.hpp"
#include "cequeau/resultgraph/graphic_headers.hpp"
#include "fixture.hpp"
#include "platform/base/testing/folders.hpp"
#include "platform/ui/testing.hpp"
#include "platform/ui/testing/folder_hindrance.hpp"

namespace {

using cequeau_test::crlf;
using testsupport::readAll;
using testsupport::writeAll;
namespace fs = std::filesystem;

TEST(GraphicHeaders, RoundedValueAndItsBlanks) {
  struct Case {
    double v;
    const char* shown;
    const char* written;
  } cases[] = {{1234.56, "1200", " 1200"}, {56.7, "100", "   100"}, {123456, "123500", "123500"},
               {1250, "1200", " 1200"},    {1350, "1400", " 1400"}, {49.9, "0", "   0"},
               {99999.6, "100000", "100000"}};
  for (const Case& c : cases) {
    EXPECT_EQ(resultgraph::roundedHundred(c.v), c.shown) << c.v;
    EXPECT_EQ(resultgraph::paddedHundred(c.v), c.written) << c.v;
  }
}

TEST(GraphicHeaders, Columns) {
  using V = std::vector<std::string>;
  EXPECT_EQ(resultgraph::splitColumns("Titulo;Cuenca A;x", ";"), (V{"Titulo", "Cuenca A", "x"}));
  EXPECT_EQ(resultgraph::splitColumns("a  b", resultgraph::separatorText("<espacio>")), (V{"a", "", "b"}));
  EXPECT_EQ(resultgraph::splitColumns("a\tb", resultgraph::separatorText("<tabulador>")), (V{"a", "b"}));
  EXPECT_EQ(resultgraph::splitColumns("a;;b;", ";"), (V{"a", "", "b", ""}));
  EXPECT_EQ(resultgraph::splitColumns("a;b", ";;"), (V{"a;b"}));  // a longer separator never splits
  EXPECT_EQ(resultgraph::splitColumns("a°b", "°"), (V{"a", "b"}));
}

class ResultGraph : public cequeau_test::WorkFolder {};

std::vector<std::string> header(const std::string& a, const std::string& b, const std::string& t,
                                const std::string& r, const std::string& caption) {
  return {"  " + a + "  " + b + "  365    1    1    0", t, r, "       0", "            " + caption};
}

TEST_F(ResultGraph, HeadersBesideTheTable) {
  // ";" with blanks inside fields; line 4 shorter than line 3 takes nothing of it; a decimal comma
  writeAll(data() + "res.csv", "Titulo;Cuenca A;x\r\nArea;1234,56\r\nDesde;1950;9;9\r\nHasta\r\nfin;z\r\nmas;1\r\n");
  ui::testing::ScriptedUi ui;
  ui.expectMessage("1200");
  ASSERT_TRUE(resultgraph::writeGraphicHeaders(data() + "res.csv", ";"));
  EXPECT_EQ(readAll(data() + "GRAPHIC.DJO"), crlf(header("1950", "", "Cuenca A", " 1200", "DONNEES AU PAS DE TEMPS")));
  EXPECT_EQ(readAll(data() + "GRAPHIC.TPF"),
            crlf(header("1950", "", "Cuenca A", " 1200", "TEMP. PLUIE ET FONTE MOYENNES SUR LES B.V.")));
  EXPECT_EQ(readAll(data() + "GRAPHIC.HSN"),
            crlf(header("1950", "", "Cuenca A", " 1200", "HAUTEUR SOL NAPPE LACS-MARAIS ETR SNC ET SND")));
}

// A name typed without a folder is read from the current folder; its headers go beside it, never
// to the root of the file system.
TEST_F(ResultGraph, BareNameWritesBesideTheFileRead) {
  writeAll(data() + "bare.csv", "T,x\nV,56.7\nA,1\nB,2\nC,3\n");
  const fs::path saved = fs::current_path();
  fs::current_path(data());
  ui::testing::ScriptedUi ui;
  ui.expectMessage("100");
  bool written = false;
  EXPECT_NO_THROW(written = resultgraph::writeGraphicHeaders("bare.csv", ","));
  fs::current_path(saved);
  EXPECT_TRUE(written);
  for (const char* name : {"GRAPHIC.DJO", "GRAPHIC.TPF", "GRAPHIC.HSN"}) {
    EXPECT_TRUE(fs::exists(data() + name)) << name;
    EXPECT_FALSE(fs::exists(fs::path("/") / name)) << name;
  }
  EXPECT_EQ(readAll(data() + "GRAPHIC.DJO"), crlf(header("1", "2", "x", "   100", "DONNEES AU PAS DE TEMPS")));
}

// A value that reads two ways is read as its table writes numbers: with decimal points when ","
// separates the columns, with decimal commas when ";" does; with blanks nothing settles it, and it is
// refused naming both readings before any header is written.
TEST_F(ResultGraph, AValueThatReadsTwoWaysIsReadByItsSeparator) {
  const struct {
    const char *text, *separator, *shown, *refusal;
  } cases[] = {
      {"T;x\nV;1.850\nA;1\nB;2\nC;3\n", ";", "1800", nullptr},
      {"T,x\nV,1.850\nA,1\nB,2\nC,3\n", ",", "0", nullptr},
      {"T x\nV 1.850\nA 1\nB 2\nC 3\n", " ", nullptr,
       "(\"1.850\") puede ser 1850 con separador de miles o 1.850 con punto decimal: escriba el número sin separador de "
       "miles (1850) o con cuatro decimales (1.8500)."},
  };
  for (const auto& c : cases) {
    fs::remove(data() + "GRAPHIC.DJO");
    writeAll(data() + "res.csv", c.text);
    ui::testing::ScriptedUi ui;
    if (c.shown) {
      ui.expectMessage(c.shown);
      EXPECT_TRUE(resultgraph::writeGraphicHeaders(data() + "res.csv", c.separator)) << c.separator;
      continue;
    }
    try {
      resultgraph::writeGraphicHeaders(data() + "res.csv", c.separator);
      ADD_FAILURE() << "not refused";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
    }
    EXPECT_FALSE(fs::exists(data() + "GRAPHIC.DJO"));
  }
}

TEST_F(ResultGraph, TooShortTableWritesNothing) {
  writeAll(data() + "res.csv", "T,x\nV,56.7\nA,1\nB,2\n");
  ui::testing::ScriptedUi ui;
  ui.expectValidation("menos de cinco");
  EXPECT_FALSE(resultgraph::writeGraphicHeaders(data() + "res.csv", ","));
  EXPECT_FALSE(fs::exists(data() + "GRAPHIC.DJO") || fs::exists(data() + "GRAPHIC.TPF") ||
               fs::exists(data() + "GRAPHIC.HSN"));
}

TEST_F(ResultGraph, FormRunsOnTheChosenTable) {
  writeAll(data() + "r.csv", "t x\nv  56.7\na 1\nb 2\nc 3\n");
  ui::testing::ScriptedUi ui;
  resultgraph::TfrmCqo f;
  EXPECT_EQ(f.windowTitle().toStdString(), "Gráfico de Resultados");
  EXPECT_EQ(f.edtMsg->text().toStdString(), "Cargando datos...");
  EXPECT_EQ(f.cmbNdt->currentText().toStdString(), "-1000");
  EXPECT_EQ(f.cmbSpr->count(), 4);
  ui.chooseOpenFile(data() + "r.csv");
  f.btnCsvClick();
  ui.chooseOpenFile("");  // a cancelled dialog keeps the table
  f.btnCsvClick();
  EXPECT_EQ(f.edtCsv->text().toStdString(), data() + "r.csv");
  f.cmbSpr->setCurrentText("<espacio>");
  // "v  56.7": two blanks make column 2 empty, which is not a number
  ui.expectError("no es un número");
  f.btnYes->click();
  EXPECT_FALSE(fs::exists(data() + "GRAPHIC.DJO"));
  EXPECT_TRUE(f.btnYes->isEnabled());
  writeAll(data() + "r.csv", "t x\nv 56.7\na 1\nb 2\nc 3\n");
  ui.expectMessage("100").expectMessage("El proceso ha concluido con exito!!!");
  f.btnYes->click();
  EXPECT_EQ(f.edtMsg->text().toStdString(), "EL PROCESO HA FINALIZADO");
  EXPECT_EQ(readAll(data() + "GRAPHIC.HSN"), crlf(header("1", "2", "x", "   100", "HAUTEUR SOL NAPPE LACS-MARAIS ETR SNC ET SND")));
}

// A run that never starts (its wait for the working folder given up, or the folder refused) leaves
// the status line with what it showed before the click, not emptied as after a failed run: the
// text of the form's start, then the end of a run.
TEST_F(ResultGraph, ARunThatNeverStartsLeavesTheStatusLineAsItWas) {
  writeAll(data() + "r.csv", "t x\nv 56.7\na 1\nb 2\nc 3\n");
  ui::testing::ScriptedUi ui;
  resultgraph::TfrmCqo f;
  ui.chooseOpenFile(data() + "r.csv");
  f.btnCsvClick();
  f.cmbSpr->setCurrentText("<espacio>");
  for (const char* before : {"Cargando datos...", "EL PROCESO HA FINALIZADO"}) {
    if (f.edtMsg->text() != before) {
      ui.expectMessage("100").expectMessage("El proceso ha concluido con exito!!!");
      f.btnYes->click();
      ASSERT_EQ(f.edtMsg->text().toStdString(), before);
    }
    const auto files = testsupport::folderBytes(data());
    for (ui::testing::Hindrance kind : ui::testing::kHindrances) {
      SCOPED_TRACE(std::string(before) + ", " + ui::testing::hindranceName(kind));
      {
        ui::testing::FolderHindrance hindered(kind, W(), ui);
        f.btnYes->click();
      }
      EXPECT_EQ(f.edtMsg->text().toStdString(), before);
      EXPECT_TRUE(f.btnYes->isEnabled());
      EXPECT_TRUE(testsupport::folderDifferences(files, testsupport::folderBytes(data())).empty());
      EXPECT_EQ(ui.verify(), "");
    }
  }
}

}  // namespace
