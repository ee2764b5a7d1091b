// The "(mar 2008)" build of the table-to-points form, as datastruct and cequeaulink open it:
// hemisphere boxes always shown with west and north checked, no orientation fields and no field
// separation; degrees with both hemisphere boxes checked take the sign of the degrees throughout.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "fixture.hpp"
#include "platform/base/files.hpp"
#include "platform/db/database.hpp"
#include "platform/ui/testing.hpp"
#include "tabletools/CnvTblVlx.hpp"

namespace {

using tabletools::Build;
using tabletools::Mar2008Caller;
using tabletools::TfrmCnvTblVlx;
using tabletools_test::readByGdal;

class Mar2008Build : public tabletools_test::WorkFolder {
 protected:
  // Stations with degrees, minutes and seconds of longitude and a decimal latitude.
  std::string stations() {
    const std::string file = data() + "estaciones.mdb";
    if (std::filesystem::exists(file)) return file;
    db::Database d = db::create(file);
    d.exec("CREATE TABLE \"Estaciones\" (\"Clave\" INTEGER, \"G\" DOUBLE, \"M\" DOUBLE, \"S\" DOUBLE, \"Lat\" DOUBLE)");
    d.exec("INSERT INTO \"Estaciones\" VALUES (1, 99, 30, 36, 19.25), (2, -99, 30, 36, -19.25), "
           "(3, -99, NULL, NULL, 18.5), (4, NULL, 10, 0, 20)");
    return file;
  }
  // Picks the stations and fills the form for degrees, minutes and seconds of X, decimal Y.
  void fill(TfrmCnvTblVlx& f, ui::testing::ScriptedUi& ui, const std::string& output) {
    ui.choosePickFile(stations());
    f.btnInpDBsClick();
    f.cmbLnk->setCurrentText("Clave");
    f.X.chb1->setChecked(true);
    f.X.cmb1->setCurrentText("G");
    f.X.chb2->setChecked(true);
    f.X.cmb2->setCurrentText("M");
    f.X.chb3->setChecked(true);
    f.X.cmb3->setCurrentText("S");
    f.Y.cmb1->setCurrentText("Lat");
    f.edtOutVlx->setText(QString::fromStdString(output));
  }
  // Link value -> (X, Y) of the result table.
  std::map<long long, std::pair<double, double>> result(const std::string& name) {
    db::Database out = db::open(W() + name + ".mdb");
    std::map<long long, std::pair<double, double>> rows;
    db::Cursor c = out.query("SELECT \"Clave\", \"LngDcm\", \"Lat\" FROM " + db::quoteId(name));
    while (c.next()) rows[c.value(0).integer()] = {*c.value(1).number(), *c.value(2).number()};
    return rows;
  }
};

TEST_F(Mar2008Build, StartsAsDatastructOpensIt) {
  TfrmCnvTblVlx f(nullptr, Build::Mar2008);
  EXPECT_EQ(f.windowTitle().toStdString(), "Tabla > vector de puntos (mar 2008)");
  EXPECT_EQ(f.pos(), QPoint(0, 70));
  EXPECT_EQ(f.edtInpRfS->text().toStdString(), "latlong");
  for (const TfrmCnvTblVlx::Axis* a : {&f.X, &f.Y}) {
    EXPECT_EQ(a->chb1->text().toStdString(), "Grados");
    EXPECT_FALSE(a->chb1->isChecked());
    EXPECT_FALSE(a->chb2->isEnabled() || a->chb3->isEnabled());
    EXPECT_FALSE(a->chb4->isVisibleTo(&f) || a->cmb4->isVisibleTo(&f));
    EXPECT_FALSE(a->btnFldSpr->isVisibleTo(&f));
    EXPECT_TRUE(a->chbPos->isVisibleTo(&f) && a->chbNeg->isVisibleTo(&f));
  }
  EXPECT_TRUE(f.X.chbNeg->isChecked() && !f.X.chbPos->isChecked());  // "Oeste"
  EXPECT_TRUE(f.Y.chbPos->isChecked() && !f.Y.chbNeg->isChecked());  // "Norte"
  // "Grados" allows minutes, then seconds; unchecked, both go and the hemispheres stay shown.
  f.Y.chb1->setChecked(true);
  EXPECT_TRUE(f.Y.chb2->isEnabled());
  EXPECT_TRUE(f.Y.chbPos->isChecked() && !f.Y.chbNeg->isChecked());
  f.Y.chb2->setChecked(true);
  EXPECT_TRUE(f.Y.cmb2->isVisibleTo(&f) && f.Y.chb3->isEnabled());
  f.Y.chb3->setChecked(true);
  f.Y.chb1->setChecked(false);
  EXPECT_FALSE(f.Y.chb2->isChecked() || f.Y.chb2->isEnabled() || f.Y.chb3->isChecked() || f.Y.chb3->isEnabled());
  EXPECT_TRUE(f.Y.chbPos->isVisibleTo(&f) && f.Y.chbNeg->isVisibleTo(&f));
  EXPECT_TRUE(f.Y.chbPos->isChecked() && !f.Y.chbNeg->isChecked());
  // At least one hemisphere stays checked.
  f.Y.chbPos->setChecked(false);
  EXPECT_TRUE(f.Y.chbNeg->isChecked());
  EXPECT_FALSE(f.request().keepTemporaries);
}

TEST_F(Mar2008Build, DatastructConvertsWithTheHemisphereBoxes) {
  ui::testing::ScriptedUi ui;
  struct Case {
    const char* output;
    bool east, west;  // X boxes ("Este", "Oeste")
    std::map<long long, std::pair<double, double>> expected;
  };
  // 99 deg 30' 36" = 99.51. West only: every longitude negative. Both: the sign of the degrees
  // for minutes and seconds too (-99 deg 30' 36" is -99.51), empty minutes and seconds count as
  // 0. The latitude is decimal under "Norte" only: its absolute value. A row without degrees is
  // dropped.
  const Case cases[] = {
      {"oeste", false, true, {{1, {-99.51, 19.25}}, {2, {-99.51, 19.25}}, {3, {-99, 18.5}}}},
      {"ambos", true, true, {{1, {99.51, 19.25}}, {2, {-99.51, 19.25}}, {3, {-99, 18.5}}}},
      {"este", true, false, {{1, {99.51, 19.25}}, {2, {99.51, 19.25}}, {3, {99, 18.5}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    TfrmCnvTblVlx f(nullptr, Build::Mar2008);
    std::vector<std::string> handed;
    QObject::connect(&f, &TfrmCnvTblVlx::resultReady, [&](const QString& v) { handed.push_back(v.toStdString()); });
    f.show();
    fill(f, ui, c.output);
    EXPECT_EQ(f.cmbLnk->findText(QString::fromUtf8("Autonumérica")), 0);
    f.X.chbPos->setChecked(c.east);
    f.X.chbNeg->setChecked(c.west);
    ASSERT_TRUE(f.btnYes->isEnabled());
    // The degrees carry their own sign (row 2 is -99): one box alone changes some, asked first.
    if (c.east != c.west) ui.answerQuestion(ui::Answer::Yes, c.west ? "\"Oeste\" lo cambia: la fila 1" : "\"Este\" lo cambia: la fila 2");
    ui.answerQuestion(ui::Answer::Yes, "\"Norte\" lo cambia: la fila 2 (Clave 2) pasaría de -19.25 a 19.25");
    ui.expectMessage("1 registro sin X o sin Y no dio punto");  // the row without degrees
    ASSERT_TRUE(f.btnYesClick());
    EXPECT_EQ(handed, std::vector<std::string>{std::string(c.output) + ".vct"});
    const auto rows = result(c.output);
    ASSERT_EQ(rows.size(), c.expected.size());
    for (const auto& [id, xy] : c.expected) {
      ASSERT_EQ(rows.count(id), 1u) << id;
      EXPECT_NEAR(rows.at(id).first, xy.first, 1e-9) << id;
      EXPECT_NEAR(rows.at(id).second, xy.second, 1e-9) << id;
    }
    const auto points = readByGdal(W() + c.output + ".vct");
    ASSERT_EQ(points.size(), c.expected.size());
    for (const auto& p : points) EXPECT_NEAR(p.x, c.expected.at(p.id).first, 1e-6) << p.id;
    EXPECT_FALSE(base::resolveExisting(W() + "~$~XYZ.txt").has_value());  // the "~$~" files go
    EXPECT_TRUE(f.isVisible());
    f.close();
  }
}

TEST_F(Mar2008Build, CequeaulinkTakesTheResultAndFindsTheTemporaryFiles) {
  ui::testing::ScriptedUi ui;
  auto* f = new TfrmCnvTblVlx(nullptr, Build::Mar2008, Mar2008Caller::Cequeaulink);
  EXPECT_EQ(f->windowTitle().toStdString(), "Conversion de una tabla en un vector de puntos");
  std::vector<std::string> handed;
  bool closed = false;
  QObject::connect(f, &TfrmCnvTblVlx::resultReady, [&](const QString& v) { handed.push_back(v.toStdString()); });
  QObject::connect(f, &TfrmCnvTblVlx::closed, [&] { closed = true; });
  f->show();
  fill(*f, ui, "emt");
  ui.answerQuestion(ui::Answer::Yes, "\"Oeste\" lo cambia: la fila 1");
  ui.answerQuestion(ui::Answer::Yes, "\"Norte\" lo cambia: la fila 2");
  ui.expectMessage("1 registro sin X o sin Y no dio punto");
  ASSERT_TRUE(f->btnYesClick());
  EXPECT_EQ(handed, std::vector<std::string>{"emt.vct"});
  EXPECT_EQ(result("emt").at(1).first, -99.51);
  // Nothing is removed at the end: the point text and the scratch copy stay in W.
  EXPECT_TRUE(base::resolveExisting(W() + "~$~XYZ.txt").has_value());
  EXPECT_TRUE(base::resolveExisting(W() + "~$~tmp.mdb").has_value());
  EXPECT_TRUE(f->isVisible());
  f->close();
  EXPECT_TRUE(closed);
  QApplication::processEvents();
}

}  // namespace
