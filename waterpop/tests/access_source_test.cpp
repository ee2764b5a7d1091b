// A collection whose database is a real Access file (read through an image, never attached): its
// rows are copied through a connection of their own, beside a row of a suite database, and the
// indicator matches the table's own values.
#include <gtest/gtest.h>

#include <map>

#include "fixture.hpp"
#include "waterpop/water_use.hpp"

namespace wptest {
namespace {

using waterpop::Role;

class AccessSource : public WorkFolder {};

TEST_F(AccessSource, AnAccessCollectionWithARowElsewhere) {
  const fs::path nwind = fs::path(SUITE_FIXTURES_DIR) / "access" / "nwind.mdb";
  if (!fs::exists(nwind)) GTEST_SKIP() << "fixture missing: " << nwind;
  fs::copy_file(nwind, dir / "nwind.mdb");
  gisattr::CreateVlx(w + "productos.vlx", "productos", w + "nwind.mdb", "Products", "ProductID");

  // The products' stock as the image gives it; a suite database holds a served share per product.
  std::map<long long, double> stock;
  std::vector<Row> served;
  {
    db::Database image = db::open(dir / "nwind.mdb", db::Access::ReadOnly);
    db::Cursor c = image.query("SELECT \"ProductID\", \"UnitsInStock\" FROM \"Products\"");
    while (c.next()) {
      const long long id = c.value(0).integer();
      stock[id] = *c.value(1).number();
      served.push_back({id, (long long)(id % 3 == 0 ? 0 : stock[id] / 2)});
    }
  }
  ASSERT_GT(stock.size(), 50u);
  table("extra.mdb", "Servicio", {{"ProductID", "Integer"}, {"ConAgua", "Integer"}}, served);

  waterpop::WaterUseRequest r;
  r.workingFolder = w;
  r.collection = w + "productos.vlx";
  r.output = w + "salida.vlx";
  r.items[waterpop::ISA] = true;
  r.basis = waterpop::Basis::Persons;
  r.rows[Role::Population] = {"Products", "UnitsInStock", ""};
  r.rows[Role::PeopleWithWater] = {"Servicio", "ConAgua", w + "extra.mdb"};
  waterpop::runWaterUse(r);

  EXPECT_EQ(rows("salida.mdb", "IdnGgr").size(), stock.size());
  EXPECT_EQ(rows("salida.mdb", "CrcUsoAgu").size(), stock.size());
  for (const Row& row : served) {
    const long long id = row[0].integer();
    const double total = stock[id], with = double(row[1].integer());
    const std::optional<double> want =
        total == 0 ? std::nullopt : std::optional<double>(halfEven(100 - with / total * 100, 1));
    EXPECT_EQ(value("salida.mdb", "CrcUsoAgu", "ISA", id), want) << "product " << id;
  }
  // The name of each entity is the first field after the link field.
  EXPECT_EQ(rows("salida.mdb", "IdnGgr")[0][1].text(), "Chai");
  EXPECT_EQ(testsupport::readAll(dir / "nwind.mdb"), testsupport::readAll(nwind));  // only read
}

}  // namespace
}  // namespace wptest
