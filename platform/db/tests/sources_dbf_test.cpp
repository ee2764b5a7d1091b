// dBASE files written through OGR in the test, read back as a table source.
#include <gdal.h>
#include <ogr_api.h>

#include <gtest/gtest.h>

#include "platform/db/sources/table_source.hpp"
#include "sources_helpers.hpp"
#include "platform/base/testing/tempdir.hpp"

namespace {

using testsupport::TempDir;

// est.dbf with C(20) NOMBRE, N(6,0) CLAVE, N(12,4) LONG, D FECHA; `raw` strings are written as bytes.
void writeDbf(const std::filesystem::path& file, const char* encoding,
              const std::vector<std::tuple<std::string, int, double, std::string>>& rows) {
  GDALAllRegister();
  GDALDriverH drv = GDALGetDriverByName("ESRI Shapefile");
  GDALDatasetH ds = GDALCreate(drv, file.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
  ASSERT_NE(ds, nullptr);
  std::string enc = std::string("ENCODING=") + encoding;
  const char* opts[] = {enc.c_str(), nullptr};
  OGRLayerH layer = GDALDatasetCreateLayer(ds, file.stem().c_str(), nullptr, wkbNone, const_cast<char**>(opts));
  OGRFieldDefnH f = OGR_Fld_Create("NOMBRE", OFTString);
  OGR_Fld_SetWidth(f, 20);
  OGR_L_CreateField(layer, f, 1);
  OGR_Fld_Destroy(f);
  f = OGR_Fld_Create("CLAVE", OFTInteger);
  OGR_Fld_SetWidth(f, 6);
  OGR_L_CreateField(layer, f, 1);
  OGR_Fld_Destroy(f);
  f = OGR_Fld_Create("LONG", OFTReal);
  OGR_Fld_SetWidth(f, 12);
  OGR_Fld_SetPrecision(f, 4);
  OGR_L_CreateField(layer, f, 1);
  OGR_Fld_Destroy(f);
  f = OGR_Fld_Create("FECHA", OFTDate);
  OGR_L_CreateField(layer, f, 1);
  OGR_Fld_Destroy(f);
  for (const auto& [name, clave, lon, fecha] : rows) {
    OGRFeatureH feat = OGR_F_Create(OGR_L_GetLayerDefn(layer));
    OGR_F_SetFieldString(feat, 0, name.c_str());
    OGR_F_SetFieldInteger(feat, 1, clave);
    OGR_F_SetFieldDouble(feat, 2, lon);
    if (!fecha.empty()) OGR_F_SetFieldString(feat, 3, fecha.c_str());
    EXPECT_EQ(OGR_L_CreateFeature(layer, feat), OGRERR_NONE) << name;
    OGR_F_Destroy(feat);
  }
  GDALClose(ds);
}

TEST(DbfSource, BareNameTypesAndValues) {
  TempDir tmp;
  auto file = tmp / "est.dbf";
  writeDbf(file, "UTF-8", {{"Presa Norte", 1001, -99.0123, "2001-02-03"}, {"La Cañada", 1004, -99.4233, ""}});
  EXPECT_EQ(db::sourceTableName(file), "est");
  db::Database d = db::openSource(file, ".dbf");
  ASSERT_EQ(d.tables(), std::vector<std::string>{"est"});
  auto cols = d.columns("est");
  ASSERT_EQ(cols.size(), 4u);
  EXPECT_EQ(cols[0].typeWord, "string");
  EXPECT_EQ(cols[1].typeWord, "integer");
  EXPECT_EQ(cols[2].typeWord, "real");
  EXPECT_EQ(cols[3].declaredType, "DATETIME");
  auto rows = srctest::readAll(d, "est");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][0].toText(), "La Cañada");
  EXPECT_EQ(rows[0][1].integer(), 1001);
  EXPECT_DOUBLE_EQ(rows[1][2].real(), -99.4233);
  EXPECT_EQ(rows[0][3].toText(), "2001-02-03");
  EXPECT_TRUE(rows[1][3].isNull());
}

TEST(DbfSource, NoLanguageDriverMeansWindowsAnsi) {
  TempDir tmp;
  auto file = tmp / "pob.dbf";
  // Written without a code page mark: the bytes are Windows-1252, as old dBASE programs left them.
  writeDbf(file, "", {{"Poblaci\xF3n", 1, 0.5, ""}});
  std::filesystem::remove(tmp / "pob.cpg");
  db::Database d = db::openSource(file, ".dbf");
  EXPECT_EQ(d.scalar("SELECT \"NOMBRE\" FROM \"pob\"").toText(), "Población");
}

}  // namespace
