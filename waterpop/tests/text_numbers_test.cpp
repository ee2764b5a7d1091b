// Numbers that a user's table holds as text, as spreadsheets and census offices write them, on
// every road of waterpop that computes with a user's field: each read by the one reader. A decimal
// comma is a number ("12,5" is 12.5, the expected values computed here from the indicators'
// formulas), a comma that may separate thousands ("10,121") and a mark ("n/d") are refused before
// anything is written, naming the table, the field, the record and the value; an empty cell is no
// value where the road can do without it, and refused where it cannot.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>

#include "fixture.hpp"
#include "platform/base/numtext.hpp"
#include "platform/base/testing/folders.hpp"
#include "waterpop/demography.hpp"
#include "waterpop/evaluation.hpp"
#include "waterpop/water_use.hpp"

namespace wptest {
namespace {

using waterpop::DemographicRole;
using waterpop::DemographyRequest;
using waterpop::RowSource;

enum class Road { Geometric, Exponential, AutoAdjustLeastSquares, Distribution, WaterStress, Access, Evaluation };

const char* name(Road road) {
  switch (road) {
    case Road::Geometric:
      return "growth, Geométrica";
    case Road::Exponential:
      return "growth, Exponencial";
    case Road::AutoAdjustLeastSquares:
      return "growth, Autoajustar, Mínimos cuadrados";
    case Road::Distribution:
      return "distribution";
    case Road::WaterStress:
      return "water stress";
    case Road::Access:
      return "no access to water";
    case Road::Evaluation:
      break;
  }
  return "evaluation";
}

class TextNumbers : public WorkFolder {
 protected:
  // The tables of a road, the value of the case in entity 1's field; returns the field's table,
  // database file, field and key as a refusal names them.
  struct Named {
    std::string table, file, field, key, third;  // `third`: entity 3's value of the field
  };
  // `companion`: entity 3's value of the field written with a decimal comma ("400,0") or a decimal
  // point ("400.0"), which settles the field's convention; Unsettled leaves it a whole number.
  Named write(Road road, const std::string& v, base::Convention companion = base::Convention::Unsettled) {
    const db::ColumnDef id{"IdMun", "Integer"}, nombre{"Nombre", "Text(40)"};
    auto with = [&](const std::string& whole) {
      return companion == base::Convention::Comma   ? whole + ",0"
             : companion == base::Convention::Point ? whole + ".0"
                                                    : whole;
    };
    switch (road) {
      case Road::Geometric:
      case Road::Exponential:
      case Road::AutoAdjustLeastSquares:
        // Entity 1 grows by a quarter every ten years: 8, 10, 12.5.
        table("municipios.mdb", "Censos", {id, nombre, {"C2000", "Text(20)"}, {"C2010", "Text(20)"}, {"C2020", "Text(20)"}},
              {{1, "A", "8", "10", v}, {2, "B", "1000", "1100", "1300"}, {3, "C", "500", "450", with("400")}});
        collection("municipios", "Censos", "IdMun", 3);
        return {"Censos", "municipios.mdb", "C2020", "IdMun", with("400")};
      case Road::Distribution: {
        // Entity 3's population settles nothing unless the case asks for a convention.
        const std::string third = companion == base::Convention::Point   ? "37.5"
                                  : companion == base::Convention::Comma ? "37,5"
                                                                         : "38";
        table("municipios.mdb", "Municipios", {id, nombre, {"Pob", "Text(20)"}},
              {{1, "A", v}, {2, "B", "50"}, {3, "C", third}});
        collection("municipios", "Municipios", "IdMun", 3);
        return {"Municipios", "municipios.mdb", "Pob", "IdMun", third};
      }
      case Road::WaterStress:
        table("municipios.mdb", "Municipios", {id, nombre, {"Pob", "Text(20)"}},
              {{1, "A", v}, {2, "B", "100"}, {3, "C", with("40")}});
        // The water in a database of its own.
        table("agua.mdb", "Agua", {id, {"Volumen", "Double"}}, {{1, 25.0}, {2, 100.0}, {3, 1000.0}});
        collection("municipios", "Municipios", "IdMun", 3);
        return {"Municipios", "municipios.mdb", "Pob", "IdMun", with("40")};
      case Road::Access:
        table("municipios.mdb", "Municipios", {nombre, id, {"PblTtl", "Text(20)"}, {"PblAgu", "Text(20)"}},
              {{"A", 1, "50", v}, {"B", 2, "100", "80"}, {"C", 3, "40", with("40")}});
        collection("municipios", "Municipios", "IdMun", 3);
        return {"Municipios", "municipios.mdb", "PblAgu", "IdMun", with("40")};
      case Road::Evaluation:
        table("uso.mdb", "CrcUsoAgu", {{"IdnEnt", "Integer"}, {"NmbEnt", "Text(20)"}, {"ISA", "Text(20)"}},
              {{1, "A", v}, {2, "B", "50"}, {3, "C", with("0")}});
        collection("uso", "CrcUsoAgu", "IdnEnt", 3);
        return {"CrcUsoAgu", "uso.mdb", "ISA", "IdnEnt", with("0")};
    }
    return {};
  }

  DemographyRequest demography(Road road) {
    DemographyRequest r;
    r.collection = "municipios";
    r.output = w + "pob.vlx";
    if (road == Road::Distribution) {
      r.items[waterpop::IDP] = true;
      r.rows[DemographicRole::Population] = {"Municipios", "Pob", ""};
      r.frameAccepted = true;
      r.frame.refSystem = "plane";
      r.frame.refUnits = "m";
      r.frame.maxX = 30;
      r.frame.maxY = 10;
      r.frame.cols = 30;
      r.frame.rows = 10;
      r.frame.cellSize = 1;
      return r;
    }
    if (road == Road::WaterStress) {
      r.items[waterpop::IEH] = true;
      r.rows[DemographicRole::Population] = {"Municipios", "Pob", ""};
      r.rows[DemographicRole::AvailableWater] = {"Agua", "Volumen", "agua"};
      return r;
    }
    r.items[waterpop::ICP] = true;
    r.firstYear = 2000;
    r.yearsBetween = 10;
    for (const char* c : {"C2000", "C2010", "C2020"}) r.censuses.push_back(RowSource{"Censos", c, ""});
    r.rate = road == Road::Geometric     ? waterpop::RateMethod::Geometric
             : road == Road::Exponential ? waterpop::RateMethod::Exponential
                                         : waterpop::RateMethod::AutoAdjust;
    if (road == Road::AutoAdjustLeastSquares) {
      r.coefficient = 0.999;
      r.project = true;
      r.projection = waterpop::Projection::LeastSquares;
      r.projections = 1;
      r.yearsBetweenProjections = 10;
    }
    return r;
  }

  // Runs the road; the closing message of a demographic run.
  std::string run(Road road) {
    if (road == Road::Access) {
      waterpop::WaterUseRequest r;
      r.workingFolder = w;
      r.collection = "municipios";
      r.output = w + "pob.vlx";
      r.items[waterpop::ISA] = true;
      r.basis = waterpop::Basis::Persons;
      r.rows[waterpop::Role::Population] = {"Municipios", "PblTtl", ""};
      r.rows[waterpop::Role::PeopleWithWater] = {"Municipios", "PblAgu", ""};
      EXPECT_EQ(waterpop::waterUseProblem(r), "");
      waterpop::runWaterUse(r);
      return {};
    }
    if (road == Road::Evaluation) {
      waterpop::EvaluationRequest r;
      r.workingFolder = w;
      r.waterUse = {true, "uso", {{1, "ISA", 1, 0, 100}}};
      r.output = w + "pob.vlx";
      EXPECT_EQ(waterpop::evaluationProblem(r), "");
      waterpop::runEvaluation(r);
      return {};
    }
    const DemographyRequest r = demography(road);
    EXPECT_EQ(waterpop::demographyProblem(r), "");
    return waterpop::demographyClosingMessage(waterpop::runDemography(r));
  }

  // The road's refusal before anything is written, from its early check and from its run.
  std::string refusal(Road road) {
    if (road == Road::Access) {
      waterpop::WaterUseRequest r;
      r.workingFolder = w;
      r.collection = "municipios";
      r.output = w + "pob.vlx";
      r.items[waterpop::ISA] = true;
      r.basis = waterpop::Basis::Persons;
      r.rows[waterpop::Role::Population] = {"Municipios", "PblTtl", ""};
      r.rows[waterpop::Role::PeopleWithWater] = {"Municipios", "PblAgu", ""};
      EXPECT_THROW(waterpop::runWaterUse(r), std::runtime_error);
      return waterpop::waterUseProblem(r);
    }
    if (road == Road::Evaluation) {
      waterpop::EvaluationRequest r;
      r.workingFolder = w;
      r.waterUse = {true, "uso", {{1, "ISA", 1, 0, 100}}};
      r.output = w + "pob.vlx";
      EXPECT_THROW(waterpop::runEvaluation(r), std::runtime_error);
      return waterpop::evaluationProblem(r);
    }
    const DemographyRequest r = demography(road);
    EXPECT_THROW(waterpop::runDemography(r), std::runtime_error);
    return waterpop::demographyProblem(r);
  }

  // The road refused with `message`, the folder as it was.
  void expectRefused(Road road, const std::string& message) {
    const auto bytes = testsupport::folderBytes(dir);
    const auto identities = testsupport::folderIdentities(dir);
    EXPECT_EQ(refusal(road), message);
    EXPECT_EQ(testsupport::folderDifferences(bytes, testsupport::folderBytes(dir)), std::vector<std::string>{});
    EXPECT_EQ(testsupport::folderIdentities(dir), identities);
  }

  // Entity 1's result as the road gives it, with the number the formula gives for 12.5.
  struct Result {
    std::string table, field;
    double expected;
  };
  static Result result(Road road, const Named& n) {
    const double q = 12.5 / 10;  // the last census over the one before
    switch (road) {
      case Road::Geometric:
        return {"CrcDmgAgu", "ICPgmt 2010-2020", halfEven((std::pow(q, 1.0 / 10) - 1) * 100, 1)};
      case Road::Exponential:
        return {"CrcDmgAgu", "ICPexp 2010-2020", halfEven(std::log(q) / 10 * 100, 1)};
      case Road::AutoAdjustLeastSquares:
        // 8, 10, 12.5: ln P falls on a line of the year (a correlation of 1), so the rate is the
        // exponential one.
        return {"CrcDmgAgu", "ICPatj 2010-2020", halfEven(std::log(q) / 10 * 100, 1)};
      case Road::Distribution:
        return {"CrcDmgAgu", "IDP", halfEven(12.5 / (12.5 + 50 + (n.third == "38" ? 38 : 37.5)) * 100, 5)};
      case Road::WaterStress:
        return {"CrcDmgAgu", "IEH", halfEven(1000000 / (25 / 12.5) / 100, 1)};
      case Road::Access:
        return {"CrcUsoAgu", "ISA", halfEven(100 - 12.5 / 50 * 100, 1)};
      case Road::Evaluation:
        break;
    }
    return {"EvlFnl", "EvlUse", halfEven((12.5 - 0) / (100 - 0) * 1, 3)};
  }
};

TEST_F(TextNumbers, EveryRoadReadsOneWay) {
  const Road roads[] = {Road::Geometric,   Road::Exponential, Road::AutoAdjustLeastSquares, Road::Distribution,
                        Road::WaterStress, Road::Access,      Road::Evaluation};
  // One case: a failed assertion ends the case, not the table.
  auto check = [&](Road road, const std::string& value) {
      for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
      const Named n = write(road, value);
      const std::string at = "El campo " + n.field + " de la tabla " + n.table + " (" + n.file + ")";
      // Only the distribution's share of the total cannot do without a population.
      const bool refused = value == "10,121" || value == "n/d" || (value.empty() && road == Road::Distribution);
      if (refused) {
        std::string message;
        if (value == "10,121")
          message = at + " tiene \"10,121\" en el registro " + n.key +
                    " 1, que puede ser 10121 con separador de miles o 10.121 con coma decimal, y ningún otro valor del campo dice cuál: escriba el número sin separador de miles (10121) o con cuatro decimales (10,1210).";
        else if (value == "n/d")
          message = at + " tiene \"n/d\" en el registro " + n.key +
                    " 1, que no es un número: el campo debe tener números, con punto o coma decimal" +
                    (road == Road::Distribution ? "." : ", o quedar vacío donde no hay dato.");
        else
          message = at + " está vacío en el registro " + n.key +
                    " 1: el campo debe tener números, con punto o coma decimal.";
        expectRefused(road, message);
        return;
      }
      std::string closing;
      ASSERT_NO_THROW(closing = run(road));
      const Result want = result(road, n);
      const std::optional<double> got = this->value("pob.mdb", want.table, want.field, 1);
      if (value.empty()) {
        // No value: entity 1's result stays empty, and a census says so.
        EXPECT_FALSE(got.has_value());
        if (road == Road::Geometric || road == Road::Exponential || road == Road::AutoAdjustLeastSquares) {
          EXPECT_EQ(closing,
                    "El campo C2020 de la tabla Censos (censo de 2020) está vacío en el registro IdMun 1: las tasas "
                    "de crecimiento y las proyecciones que usan ese censo quedan vacías para esa entidad.");
        }
      } else {
        ASSERT_TRUE(got.has_value());
        EXPECT_NEAR(*got, want.expected, 1e-9);
        EXPECT_EQ(closing, "");
      }
      if (road == Road::AutoAdjustLeastSquares) {
        // The projection of 2030 by the curve of the strongest correlation: the exponential one,
        // 12.5 x 1.25.
        const std::vector<Row> p = rows("pob.mdb", "PryPbl1");
        ASSERT_EQ(p.size(), 3u);
        if (value.empty()) {
          EXPECT_TRUE(p[0][1].isNull());
        } else {
          EXPECT_EQ(p[0][1].number(), halfEven(12.5 * 1.25, 0));
          EXPECT_EQ(p[0][2].toText(), "Exp");
        }
      }
      // The other entities as their plain numbers give them.
      if (road == Road::Geometric) {
        EXPECT_EQ(this->value("pob.mdb", "CrcDmgAgu", "ICPgmt 2010-2020", 2),
                  halfEven((std::pow(1300.0 / 1100, 0.1) - 1) * 100, 1));
      }
      if (road == Road::Access) {
        EXPECT_EQ(this->value("pob.mdb", "CrcUsoAgu", "ISA", 2), 20.0);
      }
  };
  for (const Road road : roads)
    for (const std::string value : {"12,5", "10,121", "n/d", ""}) {
      SCOPED_TRACE(std::string(name(road)) + " with \"" + value + "\"");
      check(road, value);
    }
}

// A field's convention settled by another of its values (entity 3's "400,0" or "400.0"): a text
// that reads two ways is read by it, "12,500" as 12.5 beside a decimal comma (as "1,300" is 1.3
// beside "0,5") and "12.500" as 12.5 beside a decimal point; a field that shows both conventions
// is refused naming one value of each, and with nothing to settle it "12.500" is refused naming
// both readings, as "10,121" is; every refusal before anything is written.
TEST_F(TextNumbers, OneConventionPerField) {
  using C = base::Convention;
  const Road roads[] = {Road::Geometric,   Road::Exponential, Road::AutoAdjustLeastSquares, Road::Distribution,
                        Road::WaterStress, Road::Access,      Road::Evaluation};
  struct Case {
    const char* value;
    C companion;
    bool read;
  };
  const Case cases[] = {{"12,500", C::Comma, true}, {"12.500", C::Point, true}, {"12,5", C::Point, false},
                        {"12.500", C::Unsettled, false}};
  auto check = [&](Road road, const Case& c) {
    for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    const Named n = write(road, c.value, c.companion);
    const std::string at = "El campo " + n.field + " de la tabla " + n.table + " (" + n.file + ")";
    if (!c.read) {
      const std::string message =
          c.companion == C::Unsettled
              ? at + " tiene \"12.500\" en el registro " + n.key +
                    " 1, que puede ser 12500 con separador de miles o 12.500 con punto decimal, y ningún otro valor "
                    "del campo dice cuál: escriba el número sin separador de miles (12500) o con cuatro decimales "
                    "(12.5000)."
              : at + " tiene \"12,5\" con coma decimal en el registro " + n.key + " 1 y \"" + n.third +
                    "\" con punto decimal en el registro " + n.key +
                    " 3: escriba todos sus números con el mismo separador decimal.";
      expectRefused(road, message);
      return;
    }
    std::string closing;
    ASSERT_NO_THROW(closing = run(road));
    EXPECT_EQ(closing, "");
    const Result want = result(road, n);
    const std::optional<double> got = this->value("pob.mdb", want.table, want.field, 1);
    ASSERT_TRUE(got.has_value());
    EXPECT_NEAR(*got, want.expected, 1e-9);
    if (road == Road::AutoAdjustLeastSquares) {
      const std::vector<Row> p = rows("pob.mdb", "PryPbl1");
      ASSERT_EQ(p.size(), 3u);
      EXPECT_EQ(p[0][1].number(), halfEven(12.5 * 1.25, 0));
    }
  };
  for (const Road road : roads)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(name(road)) + " with \"" + c.value + "\" beside a " +
                   (c.companion == C::Comma ? "decimal comma" : c.companion == C::Point ? "decimal point" : "whole number"));
      check(road, c);
    }
}

// The population surface after the localities: a locality's population held as text is read by
// the same reader (the surface of "12,5" is the surface of the number 12.5, that of "" the surface
// without that locality), or refused before anything is written; the municipalities' identifiers,
// by which the surface assigns their populations, are numbers too.
TEST_F(TextNumbers, TheSurfaceAfterTheLocalities) {
  auto write = [&](const db::Value& people, const db::Value& third) {
    for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    table("municipios.mdb", "Municipios", {{"IdMun", "Text(10)"}, {"Pob", "Integer"}},
          {{"1", 100}, {"2", 300}, {third, 600}});
    collection("municipios", "Municipios", "IdMun", 3);
    std::vector<gis::Feature> points{{1, {{{2, 5}}}}, {2, {{{14, 3}}}}, {3, {{{18, 8}}}}, {4, {{{25, 5}}}}};
    gis::VectorDoc doc;
    doc.objectType = gis::ObjectType::Point;
    gis::writeVector(dir / "localidades.vct", gis::ObjectType::Point, points, doc);
    table("localidades.mdb", "Localidades", {{"Clave", "Integer"}, {"Habitantes", "Text(20)"}},
          {{1, people}, {2, "200"}, {3, "20"}, {4, "500"}});
    gisattr::CreateVlx(w + "localidades.vlx", "localidades", w + "localidades.mdb", "Localidades", "Clave");
  };
  DemographyRequest r = demography(Road::Distribution);
  r.distribution = waterpop::Distribution::WeightedDistance;
  r.localities = "localidades";
  r.localitiesTable = "Localidades";
  r.localitiesField = "Habitantes";
  auto surface = [&](const db::Value& people) {
    write(people, "3");
    EXPECT_EQ(waterpop::demographyProblem(r), "");
    waterpop::runDemography(r);
    return testsupport::readAll(dir / "pob_DstPnd.rst");
  };
  // The references: the number itself, and a locality without a value.
  const std::string number = surface(db::Value(12.5)), none = surface(db::Value());
  ASSERT_NE(number, none);
  EXPECT_EQ(surface(db::Value("12,5")), number);
  EXPECT_EQ(surface(db::Value("")), none);
  const std::string at = "El campo Habitantes de la tabla Localidades (localidades.mdb)";
  struct Refused {
    db::Value people, third;
    std::string message;
  };
  const Refused refused[] = {
      {db::Value("10,121"), db::Value("3"),
       at + " tiene \"10,121\" en el registro Clave 1, que puede ser 10121 con separador de miles o 10.121 con coma decimal, y ningún otro valor del campo dice cuál: escriba el número sin separador de miles (10121) o con cuatro decimales (10,1210)."},
      {db::Value("n/d"), db::Value("3"),
       at + " tiene \"n/d\" en el registro Clave 1, que no es un número: el campo debe tener números, con punto o "
            "coma decimal, o quedar vacío donde no hay dato."},
      {db::Value("50"), db::Value("M-03"),
       "El campo IdMun de la tabla Municipios (municipios.mdb) tiene \"M-03\" en el registro IdMun M-03, que no es "
       "un número: el campo debe tener números, con punto o coma decimal."},
  };
  for (const Refused& c : refused) {
    SCOPED_TRACE(c.message);
    write(c.people, c.third);
    const auto bytes = testsupport::folderBytes(dir);
    const auto identities = testsupport::folderIdentities(dir);
    EXPECT_EQ(waterpop::demographyProblem(r), c.message);
    EXPECT_THROW(waterpop::runDemography(r), std::runtime_error);
    EXPECT_EQ(testsupport::folderDifferences(bytes, testsupport::folderBytes(dir)), std::vector<std::string>{});
    EXPECT_EQ(testsupport::folderIdentities(dir), identities);
  }
}

// The table's extremes that the evaluation form offers as bounds are read by the same reader.
TEST_F(TextNumbers, TableExtremesReadOneWay) {
  write(Road::Evaluation, "12,5");
  EXPECT_EQ(waterpop::tableExtremes("uso", "ISA"), (std::pair<std::string, std::string>{"0", "50"}));
  for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
  write(Road::Evaluation, "n/d");
  try {
    waterpop::tableExtremes("uso", "ISA");
    ADD_FAILURE() << "n/d read";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "El campo ISA de la tabla CrcUsoAgu (uso.mdb) tiene \"n/d\" en el registro IdnEnt 1, que no es un "
              "número: el campo debe tener números, con punto o coma decimal, o quedar vacío donde no hay dato.");
  }
}

}  // namespace
}  // namespace wptest
