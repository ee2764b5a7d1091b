// Field splitting by position and by separator, on every kind of table source.
#include <gdal.h>
#include <ogr_api.h>

#include <gtest/gtest.h>

#include <fstream>

#include "fixture.hpp"
#include "platform/db/database.hpp"
#include "platform/db/sources/table_source.hpp"
#include "tabletools/field_split.hpp"

namespace {

using tabletools::SplitMode;
using tabletools::Subfield;
using tabletools_test::fixtures;

std::vector<Subfield> seps(std::initializer_list<std::pair<const char*, const char*>> l) {
  std::vector<Subfield> out;
  for (auto& [n, s] : l) out.push_back({n, 1, 1, s});
  return out;
}

TEST(SplitValue, Cases) {
  using V = std::vector<std::optional<std::string>>;
  // Degrees, minutes and seconds with their marks: the apostrophe is a separator like any other.
  EXPECT_EQ(tabletools::splitValue("19°30'15\"", SplitMode::Separator, seps({{"G", "°"}, {"M", "'"}, {"S", "\""}}), true),
            (V{"19", "30", "15"}));
  // A separator that repeats: each is searched after the previous one.
  EXPECT_EQ(tabletools::splitValue("12/05/2001/", SplitMode::Separator, seps({{"D", "/"}, {"M", "/"}, {"A", "/"}}), true),
            (V{"12", "05", "2001"}));
  // Separators of several characters; blanks trimmed only in the trimming build.
  EXPECT_EQ(tabletools::splitValue(" 1 -- 2 --", SplitMode::Separator, seps({{"a", "--"}, {"b", "--"}}), true), (V{"1", "2"}));
  EXPECT_EQ(tabletools::splitValue(" 1 -- 2 --", SplitMode::Separator, seps({{"a", "--"}, {"b", "--"}}), false),
            (V{" 1 ", " 2 "}));
  // A missing separator makes that subfield and the later ones Null, not a failure.
  EXPECT_EQ(tabletools::splitValue("19°30", SplitMode::Separator, seps({{"G", "°"}, {"M", "'"}, {"S", "\""}}), true),
            (V{"19", std::nullopt, std::nullopt}));
  // The last item of the separator list (all marks with blanks) never matches: Null.
  EXPECT_EQ(tabletools::splitValue("19°30", SplitMode::Separator, seps({{"G", "/ º ° - ' ´ ` ‘ ’ \""}}), true),
            (V{std::nullopt}));
  // Positions count characters, not bytes.
  EXPECT_EQ(tabletools::splitValue("N12W99", SplitMode::Position, {{"a", 1, 3, ""}, {"b", 4, 3, ""}}, true),
            (V{"N12", "W99"}));
  EXPECT_EQ(tabletools::splitValue("Ñu°ab", SplitMode::Position, {{"a", 1, 3, ""}, {"b", 4, 5, ""}}, true),
            (V{"Ñu°", "ab"}));
}

class FieldSplit : public tabletools_test::WorkFolder {};

TEST_F(FieldSplit, TextSourceBySeparatorFirstFieldDropped) {
  std::ofstream(data() + "c.csv") << "Coord,Id\n\"19°30'15\"\"\",1\n\"99°5'0\"\"\",2\n\"sin marcas\",3\n";
  db::Database src = db::openSource(data() + "c.csv", ".csv");
  tabletools::FieldSplit rq{"c#csv", "Coord", "partes", true, SplitMode::Separator,
                            seps({{"G", "°"}, {"M", "'"}, {"S", "\""}}), true};
  auto r = tabletools::splitField(src, rq);
  EXPECT_EQ(r.rows, 3);
  EXPECT_EQ(r.rowsNotSplit, 1);
  auto cols = src.columns("partes");
  ASSERT_EQ(cols.size(), 4u);
  EXPECT_EQ(cols[0].name, "G");
  EXPECT_EQ(cols[3].name, "Id");
  EXPECT_EQ(cols[3].typeWord, "integer");
  EXPECT_EQ(src.scalar("SELECT \"M\" FROM \"partes\" WHERE \"Id\" = 1").toText(), "30");
  EXPECT_EQ(src.scalar("SELECT \"S\" FROM \"partes\" WHERE \"Id\" = 2").toText(), "0");
  EXPECT_TRUE(src.scalar("SELECT \"G\" FROM \"partes\" WHERE \"Id\" = 3").isNull());
  // Listed with the source's tables for the session; the user's file is untouched.
  EXPECT_TRUE(src.findTable("PARTES"));
  // An existing table name, or a subfield named like a kept field, is refused before anything is made.
  EXPECT_ANY_THROW(tabletools::splitField(src, rq));
  rq.newTable = "otra";
  rq.subfields[0].name = "id";
  EXPECT_ANY_THROW(tabletools::splitField(src, rq));
  EXPECT_FALSE(src.findTable("otra"));
}

TEST_F(FieldSplit, AccessDatesByRepeatedSeparator) {
  auto file = fixtures() / "access" / "nwind.mdb";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "fixtures missing";
  db::Database src = db::openSource(file, ".mdb");
  tabletools::FieldSplit rq{"Orders", "OrderDate", "Fechas", false, SplitMode::Separator,
                            seps({{"Año", "-"}, {"Mes", "-"}, {"Dia", " "}}), true};
  auto r = tabletools::splitField(src, rq);
  EXPECT_EQ(r.rowsNotSplit, 0);
  EXPECT_EQ(src.rowCount("Fechas"), src.rowCount("Orders"));
  EXPECT_EQ(src.scalar("SELECT count(*) FROM \"Fechas\" WHERE \"Año\" || '-' || \"Mes\" || '-' || \"Dia\" || ' 00:00:00' "
                       "<> \"OrderDate\"").integer(),
            0);
  auto cols = src.columns("Fechas");
  EXPECT_EQ(cols[3].name, "OrderDate");
  EXPECT_EQ(cols[4].name, "Año");
}

TEST_F(FieldSplit, WorkbookByPosition) {
  auto file = fixtures() / "excel" / "estaciones.xls";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "fixtures missing";
  db::Database src = db::openSource(file, ".xls");
  tabletools::FieldSplit rq{"Estaciones$", "Nombre", "Iniciales", false, SplitMode::Position,
                            {{"N1", 1, 3, ""}, {"N2", 4, 3, ""}}, true};
  tabletools::splitField(src, rq);
  EXPECT_EQ(src.scalar("SELECT \"N1\" || '|' || \"N2\" FROM \"Iniciales\" WHERE \"Clave\" = 1004").toText(), "La |Cañ");
}

TEST_F(FieldSplit, DbaseSavAndSQLiteSources) {
  // dBASE written through OGR.
  GDALAllRegister();
  {
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("ESRI Shapefile"), (data() + "f.dbf").c_str(), 0, 0, 0,
                                 GDT_Unknown, nullptr);
    OGRLayerH l = GDALDatasetCreateLayer(ds, "f", nullptr, wkbNone, nullptr);
    OGRFieldDefnH fd = OGR_Fld_Create("FECHA", OFTString);
    OGR_L_CreateField(l, fd, 1);
    OGR_Fld_Destroy(fd);
    OGRFeatureH f = OGR_F_Create(OGR_L_GetLayerDefn(l));
    OGR_F_SetFieldString(f, 0, "03/11/1998");
    EXPECT_EQ(OGR_L_CreateFeature(l, f), OGRERR_NONE);
    OGR_F_Destroy(f);
    GDALClose(ds);
  }
  db::Database dbf = db::openSource(data() + "f.dbf", ".dbf");
  tabletools::FieldSplit rq{"f", "FECHA", "g", false, SplitMode::Separator, seps({{"d", "/"}, {"m", "/"}}), true};
  tabletools::splitField(dbf, rq);
  EXPECT_EQ(dbf.scalar("SELECT \"d\" || \"m\" FROM \"g\"").toText(), "0311");

  auto sav = fixtures() / "spss" / "sample.sav";
  if (std::filesystem::exists(sav)) {
    db::Database s = db::openSource(sav, ".sav");
    tabletools::FieldSplit q{"sample", "mydate", "partes", false, SplitMode::Position, {{"anio", 1, 4, ""}}, true};
    tabletools::splitField(s, q);
    EXPECT_EQ(s.scalar("SELECT \"anio\" FROM \"partes\" WHERE \"mychar\" = 'b'").toText(), "1880");
  }

  // The suite's own database takes the table in the file itself.
  {
    db::Database d = db::create(data() + "t.mdb");
    d.exec("CREATE TABLE \"T\" (\"P\" TEXT, \"V\" INTEGER)");
    d.exec("INSERT INTO \"T\" VALUES ('200901', 5)");
  }
  {
    db::Database d = db::openSource(data() + "t.mdb", ".mdb");
    tabletools::FieldSplit q{"T", "P", "T2", false, SplitMode::Position, {{"A", 1, 4, ""}, {"M", 5, 2, ""}}, true};
    tabletools::splitField(d, q);
  }
  db::Database d = db::open(data() + "t.mdb");
  EXPECT_EQ(d.scalar("SELECT \"M\" FROM \"T2\"").toText(), "01");
}

}  // namespace
