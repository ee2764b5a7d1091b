// The burden commands through the scratch database and the engine: evaluation, life table,
// acceptance, the output collection and the surface, against hand computation and the library's
// own life table.
#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>

#include "fixture.hpp"
#include "health/burden.hpp"
#include "health/burden_run.hpp"
#include "platform/gis/raster.hpp"

namespace {

namespace fs = std::filesystem;
using namespace health;
using healthtest::box;
using Cells = std::vector<std::optional<double>>;

class Burden : public healthtest::WorkFolder {
 protected:
  void SetUp() override {
    polygons("Mun", {box(1, 0, 0, 10, 10), box(2, 10, 0, 20, 10), box(3, 0, 10, 10, 20)});
  }

  // Three age groups E0, E5, E10 per collection.
  void data(const std::map<long long, Cells>& cases, const std::map<long long, Cells>& deaths,
            const std::map<long long, Cells>& people) {
    const std::vector<std::string> f{"E0", "E5", "E10"};
    if (!cases.empty()) collection("Cas", "Mun", "Casos", f, cases);
    if (!deaths.empty()) collection("Def", "Mun", "Defunciones", f, deaths);
    if (!people.empty()) collection("Pob", "Mun", "Poblacion", f, people);
  }

  BurdenRequest request(bool daly, bool yld, bool yll, bool lifeExp, bool asRate) {
    BurdenRequest r;
    r.workingFolder = w;
    r.scratch = scratchDb;
    r.indices.daly = daly, r.indices.yld = yld, r.indices.yll = yll, r.indices.lifeExp = lifeExp;
    r.indices.asRate = asRate;
    r.morbidity = {w + "Cas.mdb", "Casos", "IdMun", w + "Mun"};
    r.mortality = {w + "Def.mdb", "Defunciones", "IdMun", w + "Mun"};
    r.population = {w + "Pob.mdb", "Poblacion", "IdMun", w + "Mun"};
    const double lower[] = {0, 5, 10}, mean[] = {2.5, 7.5, 13}, standard[] = {40, 30, 20};
    for (int i = 0; i < 3; ++i) {
      BurdenRow row;
      row.cases = row.deaths = row.population = row.result = "E" + std::to_string(int(lower[i]));
      row.lower = lower[i], row.mean = mean[i], row.standard = standard[i];
      row.duration = 0.5, row.weight = 0.5;
      r.rows.push_back(row);
    }
    r.output = "OutCarga";
    r.display = false;
    return r;
  }

  // Evaluates and puts the expectancies it gives into the rows, as the form does.
  void evaluate(BurdenRequest& r) {
    const BurdenEvaluation e = evaluateBurden(r);
    for (std::size_t i = 0; i < r.rows.size(); ++i) {
      if (!e.standard.empty()) r.rows[i].standard = e.standard[i];
      if (!e.atMean.empty()) r.rows[i].atMean = e.atMean[i];
    }
  }

  static std::optional<double> num(const db::Value& v) { return v.number(); }
};

// AVD 12.5 (50 cases x 0.5 x 0.5) and AVP 37.5 (one death at 40 - 2.5 years) over 2000 people:
// 2.5 per 100. With no people the rate divides by 1; a Null count gives Null totals.
TEST_F(Burden, DalyAsRateAddsBothTotalsAndDividesByThePopulation) {
  data({{1, {50, 0, 0}}, {2, {4, 0, 0}}, {3, {std::nullopt, 1, 0}}},
       {{1, {1, 0, 0}}, {2, {0, 1, 0}}, {3, {0, 0, 0}}},
       {{1, {1000, 500, 500}}, {2, {0, 0, 0}}, {3, {10, 10, 10}}});
  BurdenRequest r = request(true, true, true, false, true);
  evaluate(r);
  // 40 - 2.5; (30 + 20) / 2; the line through 40 at 0 and 30 at 5, taken at 10.
  EXPECT_DOUBLE_EQ(r.rows[0].atMean, 37.5);
  EXPECT_DOUBLE_EQ(r.rows[1].atMean, 25);
  EXPECT_DOUBLE_EQ(r.rows[2].atMean, 20);
  const BurdenResult res = acceptBurden(r);
  EXPECT_EQ(res.field, "AVADtsa");
  EXPECT_EQ(res.yldPerPerson, (std::vector<double>{0.25, 0.25, 0.25}));
  EXPECT_EQ(res.yllPerPerson, (std::vector<double>{37.5, 25, 20}));
  EXPECT_EQ(columns(w + "OutCarga.mdb", "OutCarga"), (std::vector<std::string>{"IdMun", "AVD", "AVP", "AVAD", "AVADtsa"}));
  const auto rows = table(w + "OutCarga.mdb", "OutCarga");
  ASSERT_EQ(rows.size(), 3u);  // no totals row
  EXPECT_EQ(num(rows.at(1)[1]), 12.5);
  EXPECT_EQ(num(rows.at(1)[2]), 37.5);
  EXPECT_EQ(num(rows.at(1)[3]), 50);
  EXPECT_EQ(num(rows.at(1)[4]), 2.5);
  EXPECT_EQ(num(rows.at(2)[3]), 26);
  EXPECT_EQ(num(rows.at(2)[4]), 2600);
  EXPECT_FALSE(num(rows.at(3)[1]));
  EXPECT_FALSE(num(rows.at(3)[3]));
  EXPECT_EQ(num(rows.at(3)[2]), 0);
  // The totals rows went to [~$~Ttl]; the values file of the mapped field stays in the folder.
  EXPECT_TRUE(table(scratchDb, "~$~AVD").count(-1) == 0);
  EXPECT_GE(table(scratchDb, "~$~Ttl").size(), 3u);
  EXPECT_TRUE(fs::exists(dir / "OutCarga.vlx"));
  EXPECT_TRUE(fs::exists(dir / "AVADtsa.avl"));
  EXPECT_FALSE(fs::exists(dir / "~$~Casos.vlx"));  // the run's temporary files are gone
  // A second acceptance works on the same scratch tables and gives the same result.
  acceptBurden(r);
  EXPECT_EQ(num(table(w + "OutCarga.mdb", "OutCarga").at(1)[4]), 2.5);
}

TEST_F(Burden, DisabilityAloneGivesTheLinkAndItsTotalOnly) {
  data({{1, {50, 10, 0}}, {2, {4, 0, 2}}}, {}, {});
  BurdenRequest r = request(false, true, false, false, false);
  r.rows[1].duration = 2;  // 10 x 2 x 0.5
  evaluate(r);
  const BurdenResult res = acceptBurden(r);
  EXPECT_EQ(res.field, "AVD");
  EXPECT_EQ(columns(w + "OutCarga.mdb", "OutCarga"), (std::vector<std::string>{"IdMun", "AVD"}));
  const auto rows = table(w + "OutCarga.mdb", "OutCarga");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(num(rows.at(1)[1]), 22.5);
  EXPECT_EQ(num(rows.at(2)[1]), 1.5);
  EXPECT_TRUE(fs::exists(dir / "AVD.avl"));
}

// The life table of the scratch database, entity by entity and for the totals, equals the
// library's: q 0.04878, 0.00995, 1; l 100000, 95122, 94176; e 56.70, 54.48, 50.00 for the first.
TEST_F(Burden, LifeTableMatchesTheHandWorkedTableAndGivesNullWhereItWouldDivideByZero) {
  const std::map<long long, Cells> deaths{{1, {10, 2, 30}}, {2, {3, 1, 5}}, {3, {4, 0, 0}}};
  const std::map<long long, Cells> people{{1, {1000, 1000, 1500}}, {2, {400, 0, 800}}, {3, {300, 200, 100}}};
  data({}, deaths, people);
  BurdenRequest r = request(false, false, false, true, false);
  evaluate(r);
  buildLifeTable(scratchDb, "IdMun", r.rows);
  const auto Q = table(scratchDb, "~$~04Q"), I = table(scratchDb, "~$~05I"), Lx = table(scratchDb, "~$~06L"),
             E = table(scratchDb, "~$~08E");
  EXPECT_EQ(num(Q.at(1)[1]), 0.04878);
  EXPECT_EQ(num(Q.at(1)[2]), 0.00995);
  EXPECT_EQ(num(Q.at(1)[3]), 1);
  EXPECT_EQ(num(I.at(1)[2]), 95122);
  EXPECT_EQ(num(I.at(1)[3]), 94176);
  EXPECT_EQ(num(Lx.at(1)[3]), 4708800);
  EXPECT_EQ(num(E.at(1)[1]), 56.70);
  EXPECT_EQ(num(E.at(1)[3]), 50.00);
  // Every entity and the totals row against the library.
  std::map<long long, Cells> d = deaths, p = people;
  Cells dt(3, 0.0), pt(3, 0.0);
  for (auto& [id, v] : deaths)
    for (int i = 0; i < 3; ++i) *dt[i] += *v[i], *pt[i] += *people.at(id)[i];
  d[-1] = dt, p[-1] = pt;
  ASSERT_EQ(E.size(), 4u);
  for (const auto& [id, v] : d) {
    const LifeTable t = abridgedLifeTable({0, 5, 10}, {2.5, 7.5, 13}, v, p.at(id));
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(num(Q.at(id)[i + 1]), t.q[i]) << id << " q" << i;
      EXPECT_EQ(num(I.at(id)[i + 1]), t.l[i]) << id << " l" << i;
      EXPECT_EQ(num(Lx.at(id)[i + 1]), t.L[i]) << id << " L" << i;
      EXPECT_EQ(num(E.at(id)[i + 1]), t.e[i]) << id << " e" << i;
    }
  }
  EXPECT_FALSE(num(E.at(2)[2]));  // no population in the second group
  EXPECT_FALSE(num(E.at(3)[1]));  // no deaths in the open group: m(n) = 0
  // "Esperanza de vida" alone: e at the first group's limit; a second acceptance builds the
  // table again.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(acceptBurden(r).field, "EspVida");
    const auto rows = table(w + "OutCarga.mdb", "OutCarga");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(num(rows.at(1)[1]), 56.70);
  }
}

// With "AVP" and "Esperanza de vida" the standard is the population's own expectancy (the totals
// row of the life table), and "Esp. med." follows from it.
TEST_F(Burden, YearsOfLifeLostAgainstThePopulationsOwnExpectancy) {
  data({}, {{1, {10, 2, 30}}}, {{1, {1000, 1000, 1500}}});
  BurdenRequest r = request(false, false, true, true, false);
  evaluate(r);
  EXPECT_DOUBLE_EQ(r.rows[0].standard, 56.70);
  EXPECT_DOUBLE_EQ(r.rows[1].standard, 54.48);
  EXPECT_DOUBLE_EQ(r.rows[2].standard, 50.00);
  EXPECT_DOUBLE_EQ(r.rows[0].atMean, 54.2);
  EXPECT_DOUBLE_EQ(r.rows[1].atMean, 52.24);
  const BurdenResult res = acceptBurden(r);
  EXPECT_EQ(res.field, "AVP");
  EXPECT_EQ(columns(w + "OutCarga.mdb", "OutCarga"), (std::vector<std::string>{"IdMun", "AVP", "EspVida"}));
  const auto rows = table(w + "OutCarga.mdb", "OutCarga");
  const double expected = db::jetRound(10 * 54.2, 2) + db::jetRound(2 * 52.24, 2) + db::jetRound(30 * r.rows[2].atMean, 2);
  EXPECT_NEAR(*num(rows.at(1)[1]), expected, 1e-9);
  EXPECT_EQ(num(rows.at(1)[2]), 56.70);
}

TEST_F(Burden, SurfaceTakesTheMappedFieldOnTheFrame) {
  data({{1, {50, 0, 0}}, {2, {4, 0, 0}}, {3, {8, 0, 0}}}, {}, {});
  BurdenRequest r = request(false, true, false, false, false);
  evaluate(r);
  SurfaceRequest s;
  s.frame.cols = 20, s.frame.rows = 20, s.frame.maxX = 20, s.frame.maxY = 20;
  r.surface = s;
  const BurdenResult res = acceptBurden(r);
  EXPECT_EQ(res.surface, "AVD.rst");
  const gis::Raster R = gis::readRaster(dir / "AVD.rst");
  EXPECT_FLOAT_EQ(R.at(5, 15), 12.5f);  // municipality 1: bottom left
  EXPECT_FLOAT_EQ(R.at(15, 15), 1.0f);
  EXPECT_FLOAT_EQ(R.at(5, 5), 2.0f);
}

TEST_F(Burden, BadNamesAndMissingInputsAreRefusedBeforeTheScratchChanges) {
  data({{1, {50, 0, 0}}}, {{1, {1, 0, 0}}}, {{1, {1000, 500, 500}}});
  BurdenRequest r = request(false, true, false, false, false);
  evaluate(r);
  const std::size_t before = table(scratchDb, "~$~GrpCasos").size();
  struct Case {
    std::function<void(BurdenRequest&)> change;
    std::string message;
  };
  const Case cases[] = {
      {[](BurdenRequest& q) { q.rows[1].result = "E*5"; }, ""},
      {[](BurdenRequest& q) { q.rows[2].result = "e0"; }, "El nombre de resultado \"e0\" se repite en las líneas 1 y 3."},
      {[](BurdenRequest& q) { q.rows[1].cases.clear(); }, "Falta el campo \"GrpCasos\" de la línea 2."},
      {[](BurdenRequest& q) { q.indices.asRate = true, q.population = {}; }, "Falta la colección de \"Populación\"."},
      {[](BurdenRequest& q) { q.indices = {}; }, "Elegir al menos un índice a calcular."},
      {[](BurdenRequest& q) { q.output = "a/b"; }, ""},
      // The polygons would be burnt onto a frame of another system.
      {[](BurdenRequest& q) {
         q.surface = SurfaceRequest{};
         q.surface->frame.cols = q.surface->frame.rows = 20;
         q.surface->frame.maxX = q.surface->frame.maxY = 20;
         q.surface->frame.refSystem = "latlong";
       },
       "El vector de las entidades " + w + "Mun.vct está en el sistema de referencia \"plane\" y el marco de "
       "\"Espacialización\" en \"latlong\": los polígonos no se pueden situar en sus celdas. Elija en "
       "\"Espacialización\" una imagen de referencia en el sistema de referencia del vector, o ninguna."},
  };
  for (const Case& c : cases) {
    BurdenRequest q = r;
    c.change(q);
    const std::string problem = burdenRequestProblem(q);
    EXPECT_FALSE(problem.empty());
    if (!c.message.empty()) {
      EXPECT_EQ(problem, c.message);
    }
    EXPECT_THROW(evaluateBurden(q), std::runtime_error);
    EXPECT_THROW(acceptBurden(q), std::runtime_error);
    EXPECT_EQ(table(scratchDb, "~$~GrpCasos").size(), before);
  }
  EXPECT_FALSE(fs::exists(dir / "OutCarga.mdb"));
}

}  // namespace
