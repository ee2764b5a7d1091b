// The evaluation command and the helpers of its form, on a demographic and a water-use collection
// written here; expected scores are computed from the normalisation (f - min) / (max - min).
#include <gtest/gtest.h>

#include <functional>

#include "fixture.hpp"
#include "waterpop/evaluation.hpp"
#include "waterpop/output.hpp"

namespace wptest {
namespace {

using waterpop::EvaluationRequest;
using waterpop::EvaluationRow;

TEST(EvaluationHelpers, Weights) {
  EXPECT_EQ(waterpop::equalWeight(3), "0.333333333333333");
  EXPECT_EQ(waterpop::equalWeight(2), "0.5");
  EXPECT_EQ(waterpop::equalWeight(0), "");
  struct Case {
    std::vector<std::string> in, out;
    std::string message;
  };
  const std::vector<Case> cases{
      {{"0.2", "0.3"}, {"0.45", "0.55"}, ""},
      {{"0,2", "0.3"}, {"0.45", "0.55"}, ""},
      {{"0.5", "0.5"}, {"0.5", "0.5"}, ""},
      {{"0.7", "0.6"}, {"0.7", "0.6"}, "La suma de estos pesos es mayor a 1"},
      {{"0.2", ""}, {"0.2", ""}, "Llenar todos los campos de \"Peso específico\""},
      {{"0.2", "0"}, {"0.2", "0"}, "Los pesos deben ser mayores a cero"},
      {{"-1"}, {"-1"}, "Los pesos deben ser mayores a cero"},
      {{"x"}, {"x"}, "no es un número"},
      // A weight that reads two ways is named with both readings.
      {{"0,2", "1,000"}, {"0,2", "1,000"},
       "El \"Peso específico\" es \"1,000\", que puede ser 1000 con separador de miles o 1.000 con coma decimal: "
       "escriba el número sin separador de miles (1000) o con cuatro decimales (1,0000)."},
  };
  for (const Case& c : cases) {
    const auto a = waterpop::adjustWeights(c.in);
    EXPECT_EQ(a.weights, c.out) << c.in[0];
    if (c.message.empty())
      EXPECT_EQ(a.message, "") << c.in[0];
    else
      EXPECT_NE(a.message.find(c.message), std::string::npos) << a.message;
  }
}

class Evaluation : public WorkFolder {
 protected:
  void SetUp() override {
    // Demographic: IDP (row 1), ICDEA (row 3); water use: ISA (row 1), IADPC (row 4).
    table("dmg.mdb", "CrcDmgAgu", {{"IdnEnt", "Integer"}, {"NmbEnt", "Text(20)"}, {"IDP", "Double"}, {"ICDEA", "Double"}},
          {{1, "A", 100.0, 400.0}, {2, "B", 50.0, 210.0}, {3, "C", 0.0, 20.0}, {4, "D", -50.0, 20.0}, {5, "E", 10.0, 30.0}});
    collection("dmg", "CrcDmgAgu", "IdnEnt", 5);
    table("uso.mdb", "CrcUsoAgu", {{"IdnEnt", "Integer"}, {"NmbEnt", "Text(20)"}, {"ISA", "Double"}, {"IADPC", "Integer"}},
          {{1, "A", 50.0, 1700}, {2, "B", 25.0, 0}, {3, "C", 0.0, 850}, {4, "D", 50.0, 0}});
    collection("uso", "CrcUsoAgu", "IdnEnt", 4);
  }
  EvaluationRequest request() {
    EvaluationRequest r;
    r.workingFolder = w;
    r.demographic = {true, "dmg", {{1, "IDP", 0.5, 0, 100}, {3, "ICDEA", 0.5, 20, 400}}};
    r.waterUse = {true, "uso", {{1, "ISA", 1, 0, 100}}};
    r.output = w + "evl.vlx";
    return r;
  }
};

TEST_F(Evaluation, BothGroups) {
  waterpop::runEvaluation(request());
  EXPECT_EQ(tables("evl.mdb"), (std::vector<std::string>{"EvlFnl", "IdnGgr"}));
  EXPECT_EQ(columns("evl.mdb", "EvlFnl"), (std::vector<std::string>{"IdnEnt", "EvlDmg", "EvlUse", "EvlTesvalo"}));
  struct E {
    long long id;
    double idp, icdea, isa;
  };
  for (const E& e : std::vector<E>{{1, 100, 400, 50}, {2, 50, 210, 25}, {3, 0, 20, 0}, {4, -50, 20, 50}}) {
    const double d = 0.5 * (e.idp / 100) + 0.5 * ((e.icdea - 20) / 380), u = e.isa / 100;
    const std::string at = "entity " + std::to_string(e.id);
    EXPECT_NEAR(*value("evl.mdb", "EvlFnl", "EvlDmg", e.id), halfEven(d, 3), 1e-12) << at;
    EXPECT_NEAR(*value("evl.mdb", "EvlFnl", "EvlUse", e.id), halfEven(u, 3), 1e-12) << at;
    if (d + u == 0)
      EXPECT_EQ(value("evl.mdb", "EvlFnl", "EvlTesvalo", e.id), std::nullopt) << at;
    else
      EXPECT_NEAR(*value("evl.mdb", "EvlFnl", "EvlTesvalo", e.id), halfEven((d - u) / (d + u), 3), 1e-12) << at;
  }
  // By hand: both at their maxima give 1; -0.25 against 0.5 ... and 0 against 0 has no ratio;
  // -0.5 + 0 + 0.5 = 0 neither (the scores are not clipped).
  EXPECT_EQ(value("evl.mdb", "EvlFnl", "EvlDmg", 1), 1.0);
  EXPECT_EQ(value("evl.mdb", "EvlFnl", "EvlTesvalo", 1), 0.333);
  EXPECT_EQ(value("evl.mdb", "EvlFnl", "EvlTesvalo", 3), std::nullopt);
  EXPECT_EQ(value("evl.mdb", "EvlFnl", "EvlDmg", 4), -0.25);
  EXPECT_EQ(rows("evl.mdb", "EvlFnl").size(), 4u);  // entity 5 has no water-use row
  const auto vlx = base::readTextLines(dir / "evl.vlx");
  EXPECT_EQ(vlx[0], "vector file : dmg");
  EXPECT_EQ(vlx[3], "table       : EvlFnl");
}

TEST_F(Evaluation, OneGroupAndEqualBounds) {
  EvaluationRequest r = request();
  r.demographic.checked = false;
  r.waterUse.rows = {{1, "ISA", 0.5, 50, 50}, {4, "IADPC", 0.5, 0, 1700}};
  waterpop::runEvaluation(r);
  EXPECT_EQ(columns("evl.mdb", "EvlFnl"), (std::vector<std::string>{"IdnEnt", "EvlUse"}));
  // Equal bounds give 0 whatever the value; an integer column still divides as reals.
  EXPECT_EQ(value("evl.mdb", "EvlFnl", "EvlUse", 1), 0.5);
  EXPECT_EQ(value("evl.mdb", "EvlFnl", "EvlUse", 3), 0.25);
  EXPECT_EQ(base::readTextLines(dir / "evl.vlx")[0], "vector file : uso");
  EXPECT_EQ(rows("evl.mdb", "IdnGgr").size(), 4u);

  r = request();
  r.waterUse.checked = false;
  r.demographic.rows = {{1, "IDP", 1, 0, 100}};
  waterpop::runEvaluation(r);
  EXPECT_EQ(columns("evl.mdb", "EvlFnl"), (std::vector<std::string>{"IdnEnt", "EvlDmg"}));
  EXPECT_EQ(rows("evl.mdb", "EvlFnl").size(), 5u);
  EXPECT_EQ(value("evl.mdb", "EvlFnl", "EvlDmg", 2), 0.5);
}

TEST_F(Evaluation, RefusalsWriteNothing) {
  struct Case {
    const char* what;
    std::function<void(EvaluationRequest&)> change;
    std::string message;
  };
  const std::vector<Case> cases{
      {"no group", [](EvaluationRequest& r) { r.demographic.checked = r.waterUse.checked = false; },
       waterpop::kMarkGroup},
      {"a group without indicator", [](EvaluationRequest& r) { r.waterUse.rows.clear(); }, waterpop::kMarkIndicator},
      {"weight 0", [](EvaluationRequest& r) { r.demographic.rows[0].weight = 0; }, waterpop::kWeightRange},
      {"weight above 1", [](EvaluationRequest& r) { r.waterUse.rows[0].weight = 1.5; }, waterpop::kWeightRange},
      {"a row without field", [](EvaluationRequest& r) { r.waterUse.rows[0].field.clear(); }, waterpop::kFillFields},
      {"collection not read", [](EvaluationRequest& r) { r.waterUse.collection = "nada"; }, waterpop::kFillFields},
      {"output over an input", [&](EvaluationRequest& r) { r.output = w + "uso.vlx"; }, waterpop::kOutputIsInput},
  };
  const auto before = files();
  for (const Case& c : cases) {
    EvaluationRequest r = request();
    c.change(r);
    EXPECT_EQ(waterpop::evaluationProblem(r), c.message) << c.what;
    EXPECT_THROW(waterpop::runEvaluation(r), std::runtime_error) << c.what;
    EXPECT_EQ(files(), before) << c.what;
  }
}

TEST_F(Evaluation, AFailedRunKeepsTheEarlierOutput) {
  waterpop::runEvaluation(request());
  const std::string vlx = testsupport::readAll(dir / "evl.vlx"), mdb = testsupport::readAll(dir / "evl.mdb");
  const auto before = files();
  EvaluationRequest r = request();
  r.waterUse.rows[0].field = "NoExiste";
  EXPECT_THROW(waterpop::runEvaluation(r), std::exception);
  EXPECT_EQ(testsupport::readAll(dir / "evl.vlx"), vlx);
  EXPECT_EQ(testsupport::readAll(dir / "evl.mdb"), mdb);
  EXPECT_EQ(files(), before);
}

TEST_F(Evaluation, TableExtremesAndFields) {
  EXPECT_EQ(waterpop::tableExtremes("dmg", "IDP"), (std::pair<std::string, std::string>{"-50", "100"}));
  EXPECT_EQ(waterpop::tableExtremes("uso", "IADPC"), (std::pair<std::string, std::string>{"0", "1700"}));
  table("dmg.mdb", "Vacía", {{"IdnEnt", "Integer"}}, {});
  table("vacia.mdb", "CrcDmgAgu", {{"IdnEnt", "Integer"}, {"IDP", "Double"}}, {{1, nullptr}});
  collection("vacia", "CrcDmgAgu", "IdnEnt", 1);
  EXPECT_THROW(waterpop::tableExtremes("vacia", "IDP"), std::runtime_error);
  EXPECT_EQ(waterpop::resultFields("uso", "CrcUsoAgu"), (std::vector<std::string>{"IdnEnt", "NmbEnt", "ISA", "IADPC"}));
  EXPECT_TRUE(waterpop::resultFields("nada", "CrcUsoAgu").empty());
}

}  // namespace
}  // namespace wptest
