// The hydrometric stations form: the correlation against independent values, the first record of
// each collection charted and saved as a bitmap of the chart's size, and the checks of the inputs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>

#include <atomic>
#include <thread>

#include "fixture.hpp"
#include "hydrocycle/HdrCcl.hpp"
#include "hydrocycle/HdrCcl_EHd.hpp"
#include "hydrocycle/flow_chart.hpp"
#include "hydrocycle/widgets.hpp"
#include "platform/base/testing/other_program.hpp"
#include "platform/ui/testing.hpp"

using namespace hydrocycle;
namespace fs = std::filesystem;

namespace {

const std::vector<std::string> kMonths{"Ene", "Feb", "Mar", "Abr", "May", "Jun",
                                       "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"};

std::map<std::string, double> monthly(const std::vector<double>& v) {
  std::map<std::string, double> m;
  for (std::size_t i = 0; i < kMonths.size(); ++i) m[kMonths[i]] = v[i];
  return m;
}

class FlowChart : public hctest::WorkFolder {
 protected:
  void chooseAll(QListWidget* from, FieldDropList* to, std::size_t n) {
    from->clearSelection();
    for (int i = 0; i < int(n); ++i) from->item(i + 1)->setSelected(true);  // item 0 is the link field
    to->dropFrom(from);
  }
};

}  // namespace

TEST(Correlation, AgainstIndependentValues) {
  const std::vector<double> x{1, 2, 3, 4, 5, 6};
  EXPECT_DOUBLE_EQ(*correlation(x, x), 1.0);
  EXPECT_DOUBLE_EQ(*correlation(x, {6, 5, 4, 3, 2, 1}), -1.0);
  // Anscombe's quartet, set I: r = 0.816 as published.
  const std::vector<double> ax{10, 8, 13, 9, 11, 14, 6, 4, 12, 7, 5};
  const std::vector<double> ay{8.04, 6.95, 7.58, 8.81, 8.33, 9.96, 7.24, 4.26, 10.84, 4.82, 5.68};
  EXPECT_NEAR(*correlation(ax, ay), 0.816, 0.0005);
  // A series that does not vary leaves r undefined.
  EXPECT_FALSE(correlation(x, {3, 3, 3, 3, 3, 3}));
  EXPECT_EQ(correlationText(std::nullopt), "indefinido");
  EXPECT_EQ(correlationText(1.0), "1");
  EXPECT_EQ(correlationText(-0.5), "-0.5");
}

TEST_F(FlowChart, TheFirstRecordIsChartedBesideTheSimulatedOne) {
  std::vector<double> obs{10.234, 20, 30, 25, 18, 12, 8, 6, 9, 15, 22, 28};
  collection("obs", {{7, 0, 0, monthly(obs)}, {3, 1, 1, monthly(std::vector<double>(12, 99))}}, kMonths);
  collection("sim", {{8, 0, 0, monthly(obs)}}, kMonths);
  ui::testing::ScriptedUi ui;
  TfrmCclHdr main;
  main.show();
  QPointer<TfrmEHd> form = main.imgEHdClick();
  ASSERT_TRUE(form);
  EXPECT_FALSE(main.isVisible());
  EXPECT_EQ(form->height(), TfrmEHd::inputHeight);

  ui.choosePickFile(w + "obs.vlx");
  form->btnVlxInClick();
  EXPECT_EQ(form->edtVlx->text(), "obs");
  ASSERT_EQ(form->lsbItm->count(), 13);
  chooseAll(form->lsbItm, form->lsbSlc, 12);
  form->chbRnfSml->setChecked(true);
  form->chbRnfSmlClick();
  EXPECT_TRUE(form->lsbSmlItm->isEnabled());
  ui.choosePickFile(w + "sim.vlx");
  form->btnRnfSmlClick();
  chooseAll(form->lsbSmlItm, form->lsbSmlSlc, 12);
  form->btnOkClick();
  EXPECT_EQ(ui.verify(), "");

  // Identical series: r = 1; the chart carries the simulated record's identifier.
  EXPECT_TRUE(form->lblNash->isVisibleTo(form));
  EXPECT_EQ(form->lblNash->text(), "1");
  EXPECT_EQ(form->height(), TfrmEHd::chartHeight);
  QImage bitmap(QString::fromStdString(w + "8.bmp"));
  ASSERT_FALSE(bitmap.isNull());
  EXPECT_EQ(bitmap.size(), flowChartSize());
  EXPECT_FALSE(form->imgRnf->pixmap().isNull());

  // Only the first record, rounded to 2 decimals.
  FlowChartRequest r{w, w + "obs.vlx", kMonths, true, w + "sim.vlx", kMonths};
  FlowValues v = readFlowValues(r);
  EXPECT_EQ(v.id, 8);
  EXPECT_DOUBLE_EQ(v.observed[0], 10.23);
  EXPECT_EQ(v.observed.size(), 12u);
  EXPECT_EQ(v.observedLabels, kMonths);

  form->btnClsClick();
  EXPECT_TRUE(main.isVisible());
}

TEST_F(FlowChart, WithoutSimulatedValuesNoCoefficientShows) {
  collection("obs", {{5, 0, 0, monthly({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})}}, kMonths);
  collection("flat", {{6, 0, 0, monthly(std::vector<double>(12, 4))}}, kMonths);
  ui::testing::ScriptedUi ui;
  auto* form = new TfrmEHd;
  QPointer<TfrmEHd> alive(form);
  ui.choosePickFile(w + "obs.vlx");
  form->btnVlxInClick();
  chooseAll(form->lsbItm, form->lsbSlc, 12);
  form->btnOkClick();
  EXPECT_FALSE(form->lblNash->isVisibleTo(form));
  EXPECT_TRUE(fs::exists(dir / "5.bmp"));

  // A simulated series that does not vary: the coefficient is undefined.
  form->chbRnfSml->setChecked(true);
  form->chbRnfSmlClick();
  ui.choosePickFile(w + "flat.vlx");
  form->btnRnfSmlClick();
  chooseAll(form->lsbSmlItm, form->lsbSmlSlc, 12);
  form->btnOkClick();
  EXPECT_EQ(form->lblNash->text(), "indefinido");
  EXPECT_EQ(ui.verify(), "");
  form->close();
}

// The bitmap is written while the run holds the working folder, so that another window charting
// the same station waits for it; and the form shows the picture it drew, not what the file holds
// afterwards. The bitmap's name is a pipe here: its writer waits until this test reads it, and
// meanwhile another program tries to take the folder. The pipe leaves the folder before the
// writer has done, as another window's run would replace the file.
TEST_F(FlowChart, TheBitmapIsWrittenWhileTheRunHoldsTheFolder) {
  collection("obs", {{5, 0, 0, monthly({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})}}, kMonths);
  const std::string pipe = w + "5.bmp";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::atomic<bool> opened = false;
  int othersTry = -1;
  std::string written;
  std::thread reader([&] {
    const int fd = ::open(pipe.c_str(), O_RDONLY);  // until the form opens it to write
    opened = true;
    if (fd < 0) return;
    // The chart is larger than a pipe holds: its writer is still writing.
    othersTry = testsupport::OtherProgram(std::string(SUITE_BINARY_DIR) + "/tests/folder_hold_peer", {"try", w})
                    .exitCode();
    ::unlink(pipe.c_str());
    char buffer[1 << 16];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) written.append(buffer, std::size_t(n));
    ::close(fd);
  });
  ui::testing::ScriptedUi ui;
  TfrmEHd form;
  ui.choosePickFile(w + "obs.vlx");
  form.btnVlxInClick();
  chooseAll(form.lsbItm, form.lsbSlc, 12);
  EXPECT_NO_THROW(form.btnOkClick());
  // A form that never wrote leaves the reader waiting to open: a writer that writes nothing lets it go.
  while (!opened) {
    const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  }
  reader.join();
  EXPECT_EQ(othersTry, 3) << "another program took the folder while the bitmap was written";
  const QImage saved = QImage::fromData(reinterpret_cast<const uchar*>(written.data()), int(written.size()), "BMP");
  ASSERT_FALSE(saved.isNull());
  EXPECT_EQ(saved.size(), flowChartSize());
  EXPECT_TRUE(form.imgRnf->pixmap().toImage().convertToFormat(QImage::Format_RGB32) ==
              saved.convertToFormat(QImage::Format_RGB32))
      << "the form does not show the picture it wrote";
  EXPECT_EQ(ui.verify(), "");
}

TEST_F(FlowChart, InputsAreCheckedBeforeAnythingIsRead) {
  collection("obs", {{5, 0, 0, monthly(std::vector<double>(12, 1))}}, kMonths);
  collection("empty", {}, kMonths);
  ui::testing::ScriptedUi ui;
  TfrmEHd form;
  ui.expectValidation("Llenar campos en blanco.");
  form.btnOkClick();
  ui.choosePickFile(w + "obs.vlx");
  form.btnVlxInClick();
  ui.expectValidation("Agregar campos a procesar de caudal observado.");
  form.btnOkClick();
  chooseAll(form.lsbItm, form.lsbSlc, 3);
  form.chbRnfSml->setChecked(true);
  form.chbRnfSmlClick();
  ui.expectValidation("Llenar campos en blanco.");
  form.btnOkClick();
  ui.choosePickFile(w + "obs.vlx");
  form.btnRnfSmlClick();
  ui.expectValidation("Agregar campos a procesar de caudal simulado.");
  form.btnOkClick();
  chooseAll(form.lsbSmlItm, form.lsbSmlSlc, 2);
  ui.expectValidation("Los campos de caudal observado y simulado no son iguales.");
  form.btnOkClick();
  // Picking a collection again replaces the fields and empties the chosen ones.
  ui.choosePickFile(w + "empty.vlx");
  form.btnRnfSmlClick();
  EXPECT_EQ(form.lsbSmlSlc->count(), 0);
  EXPECT_EQ(form.lsbSmlItm->count(), 13);
  chooseAll(form.lsbSmlItm, form.lsbSmlSlc, 3);
  ui.expectValidation("La tabla no tiene registros.");
  form.btnOkClick();
  EXPECT_EQ(ui.verify(), "");
  EXPECT_EQ(form.height(), TfrmEHd::inputHeight);
  for (const std::string& f : files()) EXPECT_EQ(f.find(".bmp"), std::string::npos) << f;
}

// Monthly flows written as text (a spreadsheet's cells): a decimal comma is read as one, and a mark
// that is no number is named with its table, field, station and value.
TEST_F(FlowChart, AFlowWrittenAsTextIsReadByTheOneRuleForTables) {
  collection("obs", {{8, 0, 0, monthly(std::vector<double>(12, 1))}}, kMonths);
  auto setText = [&](const char* month, const char* text) {
    db::Database d = db::open(dir / "obs.mdb");
    d.exec("UPDATE \"Estaciones\" SET " + db::quoteId(month) + " = ?1", {text});
  };
  const FlowChartRequest r{w, w + "obs.vlx", kMonths, false, {}, {}};
  setText("Ene", "10,2561");
  FlowValues v = readFlowValues(r);
  EXPECT_DOUBLE_EQ(v.observed[0], 10.26);
  // Three digits after the comma could as well be thousands: neither reading is taken.
  setText("Ene", "10,256");
  try {
    readFlowValues(r);
    ADD_FAILURE() << "read";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()),
              "El campo Ene de la tabla Estaciones (obs.mdb) tiene \"10,256\" en el registro IdEst 8, que puede ser 10256 con separador de miles o 10.256 con coma decimal, y ningún otro valor del campo dice cuál: escriba el número sin separador de miles (10256) o con cuatro decimales (10,2560).");
  }
  setText("Ene", "10,2561");
  setText("Feb", "n/d");
  try {
    readFlowValues(r);
    ADD_FAILURE() << "read";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()),
              "El campo Feb de la tabla Estaciones (obs.mdb) tiene \"n/d\" en el registro IdEst 8, que no es un "
              "número: el campo debe tener números, con punto o coma decimal.");
  }
}

// The first record's flows are read by the one decimal convention each field shows over the whole
// table: beside "16,8" in another record, "1.150" is 1150, and beside "256,50", "226,500" is
// 226.5; the chart is the one of the same values stored as numbers. A field that shows both
// conventions is refused naming one value of each.
TEST_F(FlowChart, FlowTextsAreReadByTheConventionOfTheirField) {
  const std::vector<double> flows{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  auto inputs = [&] { collection("obs", {{8, 0, 0, monthly(flows)}, {9, 5, 5, monthly(flows)}}, kMonths); };
  const FlowChartRequest r{w, w + "obs.vlx", kMonths, false, {}, {}};
  const struct Case {
    const char* name;
    StoredValues texts, numbers;
  } cases[] = {
      {"a point that groups thousands beside a decimal comma",
       {{"Ene", 8, "1.150"}, {"Ene", 9, "16,8"}},
       {{"Ene", 8, 1150.0}, {"Ene", 9, 16.8}}},
      {"three decimals beside a decimal comma",
       {{"Mar", 8, "226,500"}, {"Mar", 9, "256,50"}},
       {{"Mar", 8, 226.5}, {"Mar", 9, 256.5}}},
      {"a comma that groups thousands beside a decimal point",
       {{"Dic", 8, "10,121"}, {"Dic", 9, "0.5"}},
       {{"Dic", 8, 10121.0}, {"Dic", 9, 0.5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectTheRunOfTheNumbers(inputs, "obs.mdb", "Estaciones", c.texts, c.numbers,
                             [&] { saveFlowChart(w, readFlowValues(r)); });
  }

  for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
  inputs();
  {
    db::Database d = db::open(dir / "obs.mdb");
    untypedColumn(d, "Estaciones", "Ene");
    d.exec("UPDATE \"Estaciones\" SET \"Ene\" = ?1 WHERE \"IdEst\" = 8", {"12,5"});
    d.exec("UPDATE \"Estaciones\" SET \"Ene\" = ?1 WHERE \"IdEst\" = 9", {"0.5"});
  }
  try {
    readFlowValues(r);
    ADD_FAILURE() << "read";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()),
              "El campo Ene de la tabla Estaciones (obs.mdb) tiene \"12,5\" con coma decimal en el registro IdEst 8 "
              "y \"0.5\" con punto decimal en el registro IdEst 9: escriba todos sus números con el mismo separador "
              "decimal.");
  }
}

// The charted record's identifier, read by the one rule for users' tables: written as text it is
// the station's number; a code is refused naming the table, the field, the record and the value.
TEST_F(FlowChart, TheIdentifierWrittenAsTextIsReadByTheOneRuleForTables) {
  collection("obs", {{8, 0, 0, monthly(std::vector<double>(12, 1))}}, kMonths);
  auto setIdentifier = [&](const char* text) {
    db::Database d = db::open(dir / "obs.mdb");
    d.exec("UPDATE \"Estaciones\" SET \"IdEst\" = ?1", {text});
  };
  const FlowChartRequest r{w, w + "obs.vlx", kMonths, false, {}, {}};
  setIdentifier("8,0");
  EXPECT_EQ(readFlowValues(r).id, 8);
  setIdentifier("E-08");
  try {
    readFlowValues(r);
    ADD_FAILURE() << "read";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()),
              "El campo IdEst de la tabla Estaciones (obs.mdb) tiene \"E-08\" en el registro 1, que no es un número: "
              "el campo debe tener identificadores, números enteros.");
  }
}
