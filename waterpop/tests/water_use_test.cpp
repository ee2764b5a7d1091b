// The water-use command end to end on small municipalities whose counts are integer columns, so
// that a division or a rounding done the wrong way shows. Expected values are computed here from
// the indicators' definitions.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "fixture.hpp"
#include "platform/base/files.hpp"
#include "platform/base/testing/ended_run.hpp"
#include "waterpop/output.hpp"
#include "waterpop/water_use.hpp"

namespace wptest {
namespace {

using waterpop::Role;
using waterpop::RowSource;
using waterpop::WaterUseRequest;

// Estimates the people served as occupants per dwelling times dwellings with the service, rounded
// half to even to a whole number; no dwellings gives no value. Entity 6: 10 / 4 x 1 = 2.5 becomes
// 2, and 10 / 4 x 3 = 7.5 becomes 8.
std::optional<double> served(double dwellings, double occupants, double withService) {
  if (dwellings == 0) return std::nullopt;
  return halfEven(occupants / dwellings * withService, 0);
}
// The share of occupants without service, in percent with one decimal; it has no value when the
// served count is missing or there are no occupants. Entity 1: 450 / 100 x 80 = 360 served, so 100
// - 80 = 20.0.
std::optional<double> without(std::optional<double> servedPeople, double occupants) {
  if (!servedPeople || occupants == 0) return std::nullopt;
  return halfEven(100 - *servedPeople / occupants * 100, 1);
}

void expectNear(std::optional<double> got, std::optional<double> want, const std::string& what) {
  // An ASSERT here returns only from this helper, so a missing value does not end the calling
  // test's loop.
  ASSERT_EQ(got.has_value(), want.has_value()) << what;
  if (want) {
    EXPECT_NEAR(*got, *want, 1e-9) << what;
  }
}

class WaterUse : public WorkFolder {
 protected:
  // The output is given without extension; the run writes output.vlx and output.mdb beside it in
  // the working folder.
  WaterUseRequest request(const std::string& output = "salida") {
    WaterUseRequest r;
    r.workingFolder = w;
    r.collection = "municipios";
    r.output = w + output + ".vlx";
    return r;
  }
  void municipalities(const std::vector<db::ColumnDef>& data, const std::vector<Row>& rows) {
    // Nombre and Clave come first, so each row lists the name, the key and then the data columns
    // in the order given.
    std::vector<db::ColumnDef> cols{{"Nombre", "Text(40)"}, {"Clave", "Integer"}};
    cols.insert(cols.end(), data.begin(), data.end());
    table("municipios.mdb", "Municipios", cols, rows);
    // The collection has one entity per row, keyed by Clave.
    collection("municipios", "Municipios", "Clave", int(rows.size()));
  }
};

// Dwellings: NmrVvn, OcpVvn, VvnAgu in the input database, VvnSnt in a database of its own, keyed by
// the link field although it is not the table's first field.
TEST_F(WaterUse, AccessOnDwellingsWithARowInAnotherDatabase) {
  struct E {
    long long id;
    int dwellings, occupants, water, toilet;
  };
  // Edge cases: 2 has no dwellings, so it gets no value; 3 has no occupants, so it has served
  // counts but no indicator; 4 has every dwelling with water, giving ISA 0, and no toilets; 5 has
  // no water, giving 100; 6 tests rounding; 7 lacks a toilet row.
  const std::vector<E> es{{1, 100, 450, 80, 100}, {2, 0, 10, 0, 0}, {3, 10, 0, 5, 5},
                          {4, 30, 97, 30, 0},     {5, 20, 50, 0, 20}, {6, 4, 10, 1, 3}, {7, 5, 5, 5, 5}};
  std::vector<Row> input;
  for (const E& e : es)
    input.push_back({"M" + std::to_string(e.id), e.id, e.dwellings, e.occupants, e.water});
  municipalities({{"Viv", "Integer"}, {"Ocp", "Integer"}, {"ConAgua", "Integer"}}, input);
  std::vector<Row> toilets;
  for (const E& e : es)
    if (e.id != 7) toilets.push_back({e.id, e.toilet});  // 7 has no row here
  // The toilet counts live in a database outside the collection, with Clave as the key.
  table("servicios.mdb", "Sanitario", {{"Clave", "Integer"}, {"ConSanitario", "Integer"}}, toilets);

  // A killed run's half-built database beside the output: this run takes it away.
  const fs::path killed = dir / ("salida.mdb.~waterpop." + testsupport::endedRunTag() + ".1");
  // The file only has to exist; the run must remove it, which the check on ".~" below shows.
  std::ofstream(killed) << "half a database";
  WaterUseRequest r = request();
  r.items[waterpop::ISA] = r.items[waterpop::ISS] = true;
  r.rows[Role::OccupiedDwellings] = {"Municipios", "Viv", ""};
  r.rows[Role::DwellingOccupants] = {"Municipios", "Ocp", ""};
  r.rows[Role::DwellingsWithWater] = {"Municipios", "ConAgua", ""};
  // The third member of a row is its own database; an empty one reads the collection's database.
  r.rows[Role::DwellingsWithToilet] = {"Sanitario", "ConSanitario", w + "servicios.mdb"};
  waterpop::runWaterUse(r);

  EXPECT_EQ(tables("salida.mdb"),
            (std::vector<std::string>{"Anexo", "CrcUsoAgu", "IdnGgr", "IncSrvAgu", "IncSrvSnt"}));
  EXPECT_EQ(columns("salida.mdb", "CrcUsoAgu"), (std::vector<std::string>{"IdnEnt", "NmbEnt", "ISA", "ISS"}));
  EXPECT_EQ(columns("salida.mdb", "Anexo"), (std::vector<std::string>{"IdnEnt", "NmbEnt", "PSrvAgu", "PSrvSnt"}));
  EXPECT_EQ(rows("salida.mdb", "CrcUsoAgu").size(), 6u);  // 7 is missing from a joined table
  // IdnGgr pairs each key with its entity name.
  EXPECT_EQ(rows("salida.mdb", "IdnGgr")[0], (Row{1, "M1"}));
  for (const E& e : es) {
    if (e.id == 7) continue;
    // Water and toilet counts share the same dwellings and occupants, so both go through the same
    // estimate.
    const auto sw = served(e.dwellings, e.occupants, e.water), st = served(e.dwellings, e.occupants, e.toilet);
    const std::string at = " entity " + std::to_string(e.id);
    expectNear(value("salida.mdb", "Anexo", "PSrvAgu", e.id), sw, "PSrvAgu" + at);
    expectNear(value("salida.mdb", "Anexo", "PSrvSnt", e.id), st, "PSrvSnt" + at);
    expectNear(value("salida.mdb", "CrcUsoAgu", "ISA", e.id), without(sw, e.occupants), "ISA" + at);
    expectNear(value("salida.mdb", "CrcUsoAgu", "ISS", e.id), without(st, e.occupants), "ISS" + at);
  }
  // The traps by hand: 10 / 4 x 1 = 2.5 rounds to 2, 10 / 4 x 3 = 7.5 to 8; full and no service.
  EXPECT_EQ(value("salida.mdb", "Anexo", "PSrvAgu", 6), 2.0);
  EXPECT_EQ(value("salida.mdb", "Anexo", "PSrvSnt", 6), 8.0);
  EXPECT_EQ(value("salida.mdb", "CrcUsoAgu", "ISA", 4), 0.0);
  EXPECT_EQ(value("salida.mdb", "CrcUsoAgu", "ISA", 5), 100.0);

  const auto vlx = base::readTextLines(dir / "salida.vlx");
  // The link file names the collection's vector file, the output database, the CrcUsoAgu table and
  // IdnEnt as the link field.
  EXPECT_EQ(vlx, (std::vector<std::string>{"vector file : municipios", "database    : salida",
                                           "file type   : Access", "table       : CrcUsoAgu",
                                           "link field  : IdnEnt"}));
  EXPECT_TRUE(fs::exists(dir / "salida!CrcUsoAgu.adc"));
  // No name in the folder holds ".~", so both the killed run's scratch file and this run's own are
  // gone.
  for (const std::string& f : files()) EXPECT_EQ(f.find(".~"), std::string::npos) << f;
}

// Persons: the population row serves the access indicator and the water per person; litres.
TEST_F(WaterUse, PersonsAndLitres) {
  municipalities({{"Pob", "Integer"}, {"PobAgua", "Integer"}, {"Litros", "Integer"}},
                 {{"A", 1, 1000, 900, 2000000}, {"B", 2, 0, 0, 500}, {"C", 3, 3, 1, 7}});
  WaterUseRequest r = request();
  r.items[waterpop::ISA] = r.items[waterpop::IADPC] = true;
  r.basis = waterpop::Basis::Persons;
  r.unit = waterpop::WaterUnit::Litres;
  r.rows[Role::Population] = {"Municipios", "Pob", ""};
  r.rows[Role::PeopleWithWater] = {"Municipios", "PobAgua", ""};
  r.rows[Role::AvailableWater] = {"Municipios", "Litros", ""};
  // Roles are listed in this order: population, people with water, available water.
  EXPECT_EQ(waterpop::requiredRoles(r),
            (std::vector<Role>{Role::Population, Role::PeopleWithWater, Role::AvailableWater}));
  waterpop::runWaterUse(r);

  EXPECT_EQ(columns("salida.mdb", "CrcUsoAgu"), (std::vector<std::string>{"IdnEnt", "NmbEnt", "ISA", "IADPC"}));
  // No served population on this basis: the annex keeps the entities only.
  EXPECT_EQ(columns("salida.mdb", "Anexo"), (std::vector<std::string>{"IdnEnt", "NmbEnt"}));
  // 900 of 1,000 people with water leaves 10.0 percent without it.
  EXPECT_EQ(value("salida.mdb", "CrcUsoAgu", "ISA", 1), 10.0);
  EXPECT_EQ(value("salida.mdb", "CrcUsoAgu", "IADPC", 1), 2.0);  // 2,000,000 L x 0.001 / 1,000
  EXPECT_EQ(value("salida.mdb", "CrcUsoAgu", "ISA", 2), std::nullopt);
  EXPECT_EQ(value("salida.mdb", "CrcUsoAgu", "IADPC", 2), std::nullopt);
  // 1 of 3 served: 100 - 33.33 gives 66.7.
  EXPECT_EQ(value("salida.mdb", "CrcUsoAgu", "ISA", 3), halfEven(100 - 1.0 / 3 * 100, 1));
  // 7 L x 0.001 / 3 people is 0.00233, rounded to three decimals as 0.002.
  EXPECT_EQ(value("salida.mdb", "CrcUsoAgu", "IADPC", 3), halfEven(7 * 0.001 / 3, 3));
}

// Human development index of the 2007/2008 Human Development Report, technical note 1 (Turkey:
// life expectancy 71.4 years, adult literacy 87.4 %, gross enrolment 68.7 %, GDP per capita
// 8,407 PPP US$): HDI 0.775.
TEST_F(WaterUse, SocialWaterStressWithTheReportsIllustration) {
  // Techo puts every index at its maximum; Suelo has income 0 and Mínimo income 100, both with
  // life expectancy 25.
  municipalities({{"Pob", "Integer"},
                  {"Agua", "Integer"},
                  {"Alf", "Double"},
                  {"Mat", "Double"},
                  {"Vida", "Double"},
                  {"PIB", "Double"}},
                 {{"Turquía", 1, 1000, 500000, 0.874, 0.687, 71.4, 8407.0},
                  {"Techo", 2, 2000, 100000, 1.0, 1.0, 85.0, 40000.0},
                  {"Suelo", 3, 10, 1000, 0.3, 0.6, 25.0, 0.0},
                  {"Mínimo", 4, 10, 1000, 0.3, 0.6, 25.0, 100.0}});
  WaterUseRequest r = request();
  r.items[waterpop::ISEH] = true;
  // With the per capita income form, PIB is read as income per person.
  r.income = waterpop::IncomeForm::PerCapita;
  r.rows[Role::Population] = {"Municipios", "Pob", ""};
  r.rows[Role::AvailableWater] = {"Municipios", "Agua", ""};
  r.rows[Role::LiteracyIndex] = {"Municipios", "Alf", ""};
  r.rows[Role::EnrolmentIndex] = {"Municipios", "Mat", ""};
  r.rows[Role::LifeExpectancy] = {"Municipios", "Vida", ""};
  r.rows[Role::Income] = {"Municipios", "PIB", ""};
  // The typed life goalposts do not apply when the indices are given.
  r.lifeMin = 20;
  r.lifeMax = 80;
  waterpop::runWaterUse(r);

  EXPECT_EQ(columns("salida.mdb", "CrcUsoAgu"), (std::vector<std::string>{"IdnEnt", "NmbEnt", "ISEH"}));
  EXPECT_EQ(columns("salida.mdb", "Anexo"), (std::vector<std::string>{"IdnEnt", "NmbEnt", "IDH"}));
  const double hdi = *value("salida.mdb", "Anexo", "IDH", 1);
  // The report gives the index to three decimals, hence a tolerance of half a thousandth.
  EXPECT_NEAR(hdi, 0.775, 0.0005);
  // 500,000 m3 for 1,000 people: 500 m3 each, 2,000 people per million m3, IEH 20.
  EXPECT_NEAR(*value("salida.mdb", "InxEstHrd", "IEH", 1), 20, 1e-9);
  // The social index is the water stress index over the HDI, halved and rounded to one decimal: 20
  // / 0.775 / 2 is about 12.9.
  EXPECT_EQ(value("salida.mdb", "CrcUsoAgu", "ISEH", 1), halfEven(20 / hdi / 2, 1));
  EXPECT_NEAR(*value("salida.mdb", "Anexo", "IDH", 2), 1, 1e-12);  // every index at its maximum
  // Income 0 gives an income index of 0, as does the minimum 100; life 25 gives 0.
  EXPECT_NEAR(*value("salida.mdb", "Anexo", "IDH", 3), (2.0 / 3 * 0.3 + 1.0 / 3 * 0.6) / 3, 1e-12);
  // Entity 4 equals entity 3, so an income of 100 counts as the income minimum.
  EXPECT_NEAR(*value("salida.mdb", "Anexo", "IDH", 4), (2.0 / 3 * 0.3 + 1.0 / 3 * 0.6) / 3, 1e-12);
  // The annex and three index tables join the tables that every run writes.
  EXPECT_EQ(tables("salida.mdb"), (std::vector<std::string>{"Anexo", "CrcUsoAgu", "IdnGgr", "InxDsrHmn",
                                                            "InxEstHrd", "InxSclEstHrd"}));
}

// The same illustration from counts, the income a total; an entity without population has no
// income per person, hence no index; other life goalposts apply in this mode.
TEST_F(WaterUse, SocialWaterStressFromCounts) {
  municipalities({{"Pob", "Integer"},
                  {"Agua", "Integer"},
                  {"Adultos", "Integer"},
                  {"Alfabetas", "Integer"},
                  {"EdadEsc", "Integer"},
                  {"Escolares", "Integer"},
                  {"Vida", "Double"},
                  {"PIB", "Double"}},
                 {{"Turquía", 1, 1000, 500000, 1000, 874, 1000, 687, 71.4, 8407000.0},
                  {"Vacío", 2, 0, 500, 10, 5, 10, 5, 70.0, 1000.0}});
  WaterUseRequest r = request();
  r.items[waterpop::IADPC] = r.items[waterpop::ISEH] = true;
  // With computed education, the literacy and enrolment indices come from the four count rows.
  r.education = waterpop::Education::Computed;
  r.rows[Role::Population] = {"Municipios", "Pob", ""};
  r.rows[Role::AvailableWater] = {"Municipios", "Agua", ""};
  r.rows[Role::AdultPopulation] = {"Municipios", "Adultos", ""};
  r.rows[Role::LiterateAdults] = {"Municipios", "Alfabetas", ""};
  r.rows[Role::SchoolAgePopulation] = {"Municipios", "EdadEsc", ""};
  r.rows[Role::SchoolPopulation] = {"Municipios", "Escolares", ""};
  r.rows[Role::LifeExpectancy] = {"Municipios", "Vida", ""};
  r.rows[Role::Income] = {"Municipios", "PIB", ""};
  waterpop::runWaterUse(r);
  EXPECT_NEAR(*value("salida.mdb", "Anexo", "IDH", 1), 0.775, 0.0005);
  EXPECT_EQ(value("salida.mdb", "Anexo", "IDH", 2), std::nullopt);
  EXPECT_EQ(value("salida.mdb", "CrcUsoAgu", "ISEH", 2), std::nullopt);
  // 500,000 of water over 1,000 people gives 500 per person in the request's default unit.
  EXPECT_EQ(value("salida.mdb", "CrcUsoAgu", "IADPC", 1), 500.0);
  EXPECT_EQ(columns("salida.mdb", "CrcUsoAgu"), (std::vector<std::string>{"IdnEnt", "NmbEnt", "IADPC", "ISEH"}));

  // The second run writes the same output again with life goalposts of 20 and 80.
  r.lifeMin = 20;
  r.lifeMax = 80;
  waterpop::runWaterUse(r);
  // Life (71.4 - 20) / 60 is about 0.857; education is two thirds literacy plus one third
  // enrolment, about 0.812; income uses log10 with bounds of 100 and 40,000.
  const double life = (71.4 - 20) / 60, education = 2.0 / 3 * 0.874 + 1.0 / 3 * 0.687;
  const double income = (std::log10(8407) - 2) / (std::log10(40000) - 2);
  EXPECT_NEAR(*value("salida.mdb", "Anexo", "IDH", 1), (life + education + income) / 3, 1e-12);
}

TEST_F(WaterUse, NoIndicatorGivesTheEntitiesOnly) {
  municipalities({}, {{"A", 1}, {"B", 2}});
  waterpop::runWaterUse(request());
  // With no indicator checked, the run still writes the annex, the indicator table and the entity
  // table.
  EXPECT_EQ(tables("salida.mdb"), (std::vector<std::string>{"Anexo", "CrcUsoAgu", "IdnGgr"}));
  // Each CrcUsoAgu row holds only the key and the name.
  EXPECT_EQ(rows("salida.mdb", "CrcUsoAgu"), (std::vector<Row>{{1, "A"}, {2, "B"}}));
  EXPECT_EQ(columns("salida.mdb", "Anexo"), (std::vector<std::string>{"IdnEnt", "NmbEnt"}));
}

// What is refused before anything is written.
TEST_F(WaterUse, RefusalsWriteNothing) {
  municipalities({{"Pob", "Integer"}, {"Agua", "Integer"}, {"Alf", "Double"}, {"Mat", "Double"}, {"Vida", "Double"},
                  {"PIB", "Double"}},
                 {{"A", 1, 10, 10, 0.5, 0.5, 50.0, 500.0}});
  // Builds a social water stress request that is complete, as the last check of this test
  // confirms, so each case changes exactly one thing.
  auto iseh = [&] {
    WaterUseRequest r = request();
    r.items[waterpop::ISEH] = true;
    for (auto [role, field] : {std::pair{Role::Population, "Pob"}, {Role::AvailableWater, "Agua"},
                               {Role::LiteracyIndex, "Alf"}, {Role::EnrolmentIndex, "Mat"},
                               {Role::LifeExpectancy, "Vida"}, {Role::Income, "PIB"}})
      r.rows[role] = {"Municipios", field, ""};
    return r;
  };
  struct Case {
    const char* what;
    std::function<void(WaterUseRequest&)> change;
    std::string message;
  };
  // Each case's message only has to appear inside the problem text and the thrown error, not equal
  // them.
  const std::vector<Case> cases{
      {"income minimum 0", [](WaterUseRequest& r) { r.incomeMin = 0; }, waterpop::kBoundsProblem},
      {"income maximum below minimum", [](WaterUseRequest& r) { r.incomeMax = 50; }, waterpop::kBoundsProblem},
      {"equal life bounds", [](WaterUseRequest& r) { r.lifeMax = r.lifeMin; }, waterpop::kBoundsProblem},
      {"a row without field", [](WaterUseRequest& r) { r.rows[Role::Income].field.clear(); }, waterpop::kFillBlanks},
      {"a row missing", [](WaterUseRequest& r) { r.rows.erase(Role::LiteracyIndex); }, waterpop::kFillBlanks},
      {"no collection", [](WaterUseRequest& r) { r.collection = "nada"; }, waterpop::kFillBlanks},
      {"output over the input", [&](WaterUseRequest& r) { r.output = w + "municipios.vlx"; },
       waterpop::kOutputIsInput},
      {"output with a star", [&](WaterUseRequest& r) { r.output = w + "a*b.vlx"; }, "no debe tener"},
  };
  // Files listed once before every case; each refused case must leave the same list.
  const auto before = files();
  for (const Case& c : cases) {
    WaterUseRequest r = iseh();
    c.change(r);
    EXPECT_NE(waterpop::waterUseProblem(r).find(c.message), std::string::npos) << c.what;
    // The run must throw with the same message its early check gives.
    try {
      waterpop::runWaterUse(r);
      ADD_FAILURE() << c.what << " ran";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
    EXPECT_EQ(files(), before) << c.what;
  }
  // The unchanged request has no problem, so each refusal comes from its own change.
  EXPECT_EQ(waterpop::waterUseProblem(iseh()), "");
}

// A run that fails half-way leaves the earlier collection byte for byte and no scratch file.
TEST_F(WaterUse, AFailedRunKeepsTheEarlierOutput) {
  municipalities({{"Pob", "Integer"}, {"PobAgua", "Integer"}}, {{"A", 1, 10, 5}});
  WaterUseRequest r = request();
  r.items[waterpop::ISA] = true;
  r.basis = waterpop::Basis::Persons;
  r.rows[Role::Population] = {"Municipios", "Pob", ""};
  r.rows[Role::PeopleWithWater] = {"Municipios", "PobAgua", ""};
  // A first run that succeeds, whose outputs the failing runs below must keep.
  waterpop::runWaterUse(r);
  const std::string vlx = testsupport::readAll(dir / "salida.vlx"), mdb = testsupport::readAll(dir / "salida.mdb");
  const auto before = files();

  // A field that no table has makes the run throw.
  r.rows[Role::PeopleWithWater].field = "NoExiste";
  EXPECT_THROW(waterpop::runWaterUse(r), std::exception);
  EXPECT_EQ(testsupport::readAll(dir / "salida.vlx"), vlx);
  EXPECT_EQ(testsupport::readAll(dir / "salida.mdb"), mdb);
  EXPECT_EQ(files(), before);

  // A run that fails after its check: the collection names a table its database lacks, while the
  // rows read another one.
  r.rows[Role::PeopleWithWater].field = "PobAgua";
  // Rewrites the collection's link file to name a table that does not exist, while the rows still
  // read Municipios; the early check passes and the run fails later.
  gisattr::CreateVlx(w + "municipios.vlx", "municipios", w + "municipios.mdb", "NoExiste", "Clave");
  // The snapshot is taken after the rewrite, since the rewritten link file is part of the folder
  // now.
  const auto collection = files();
  EXPECT_EQ(waterpop::waterUseProblem(r), "");
  EXPECT_THROW(waterpop::runWaterUse(r), std::exception);
  EXPECT_EQ(testsupport::readAll(dir / "salida.vlx"), vlx);
  EXPECT_EQ(testsupport::readAll(dir / "salida.mdb"), mdb);
  EXPECT_EQ(files(), collection);
}

}  // namespace
}  // namespace wptest

namespace wptest {
namespace {

// Every row in a database of its own (more databases than can be read side by side): the same
// tables as with every row in the collection's database.
TEST_F(WaterUse, ThirteenRowsInThirteenDatabases) {
  // One role per column, thirteen in all, each given a field name.
  const std::vector<std::pair<Role, const char*>> roles{
      {Role::OccupiedDwellings, "Viv"},       {Role::DwellingOccupants, "Ocp"},   {Role::DwellingsWithWater, "VAgua"},
      {Role::DwellingsWithToilet, "VSan"},    {Role::DwellingsWithDrainage, "VDrn"}, {Role::Population, "Pob"},
      {Role::AvailableWater, "Agua"},         {Role::AdultPopulation, "Adl"},     {Role::LiterateAdults, "Alf"},
      {Role::SchoolAgePopulation, "EdEsc"},   {Role::SchoolPopulation, "Esc"},    {Role::LifeExpectancy, "Vida"},
      {Role::Income, "PIB"}};
  const std::vector<std::vector<double>> values{
      {10, 40, 8, 6, 5, 40, 90000, 25, 20, 12, 10, 71, 300000},
      {20, 70, 20, 0, 19, 70, 10000, 40, 38, 20, 19, 65, 50000},
      {0, 5, 0, 0, 0, 0, 100, 3, 1, 2, 1, 50, 0}};
  std::vector<db::ColumnDef> cols;
  for (const auto& [role, name] : roles) cols.push_back({name, "Integer"});
  std::vector<Row> rowsIn;
  for (std::size_t e = 0; e < values.size(); ++e) {
    Row row{"M" + std::to_string(e + 1), (long long)(e + 1)};
    // Values are stored as long long to fill the Integer columns.
    for (double v : values[e]) row.emplace_back((long long)v);
    rowsIn.push_back(row);
  }
  municipalities(cols, rowsIn);
  // Two requests with the same data, written to juntos and aparte.
  WaterUseRequest together = request("juntos"), apart = request("aparte");
  for (WaterUseRequest* r : {&together, &apart}) {
    // All five indicator items are checked.
    r->items = {true, true, true, true, true};
    r->education = waterpop::Education::Computed;
  }
  for (std::size_t k = 0; k < roles.size(); ++k) {
    const auto& [role, name] = roles[k];
    together.rows[role] = {"Municipios", name, ""};
    // Each role gets its own database, fila0.mdb to fila12.mdb, each with a Fila table keyed by
    // Clave.
    const std::string database = "fila" + std::to_string(k) + ".mdb";
    std::vector<Row> own;
    for (std::size_t e = 0; e < values.size(); ++e) own.push_back({(long long)(e + 1), (long long)values[e][k]});
    table(database, "Fila", {{"Clave", "Integer"}, {name, "Integer"}}, own);
    apart.rows[role] = {"Fila", name, w + database};
  }
  waterpop::runWaterUse(together);
  waterpop::runWaterUse(apart);
  // Both runs must give the same rows in every output table.
  for (const char* t : {"CrcUsoAgu", "Anexo", "IdnGgr", "InxEstHrd"})
    EXPECT_EQ(rows("aparte.mdb", t), rows("juntos.mdb", t)) << t;
  EXPECT_EQ(columns("aparte.mdb", "CrcUsoAgu"),
            (std::vector<std::string>{"IdnEnt", "NmbEnt", "ISA", "ISS", "ISD", "IADPC", "ISEH"}));
  // Every entity has a row, entity 3 included.
  EXPECT_EQ(rows("aparte.mdb", "CrcUsoAgu").size(), 3u);
}

}  // namespace
}  // namespace wptest
