// The coordinate of each row from its fields and the hemisphere choices, evaluated by the database
// the command uses, against values worked out by hand.
#include <gtest/gtest.h>

#include "platform/db/database.hpp"
#include "tabletools/table_to_points.hpp"

namespace {

using tabletools::AxisSpec;

struct Case {
  const char* what;
  bool isX;
  AxisSpec axis;
  db::Value d, m, s, o;
  std::optional<double> expected;
};

AxisSpec decimal(bool pos, bool neg) {
  AxisSpec a;
  a.field1 = "D";
  a.positive = pos;
  a.negative = neg;
  return a;
}

AxisSpec dms(bool minutes, bool seconds, bool pos, bool neg, bool orientation = false) {
  AxisSpec a = decimal(pos, neg);
  a.degrees = true;
  if (minutes) a.minutes = "M";
  if (seconds) a.seconds = "S";
  if (orientation) a.orientation = "O";
  return a;
}

TEST(Coordinates, TableOfCases) {
  const Case cases[] = {
      // Decimal values: "Grados" unchecked hides both hemisphere boxes, checked: the value's own sign stays.
      {"hidden boxes keep a negative value", true, decimal(true, true), -99.25, {}, {}, {}, -99.25},
      {"hidden boxes keep a positive value", false, decimal(true, true), 19.5, {}, {}, {}, 19.5},
      {"projected value keeps its sign", false, decimal(true, true), -2345678.5, {}, {}, {}, -2345678.5},
      {"zero stays zero", true, decimal(true, true), 0, {}, {}, {}, 0.0},
      {"only Este makes it positive", true, decimal(true, false), -99.25, {}, {}, {}, 99.25},
      {"only Oeste makes it negative", true, decimal(false, true), 99.25, {}, {}, {}, -99.25},
      {"only Sur makes it negative", false, decimal(false, true), 19.5, {}, {}, {}, -19.5},
      {"text holding a number", true, decimal(true, true), "-99.5", {}, {}, {}, -99.5},
      // Degrees, minutes, seconds.
      {"99 30 36 Oeste", true, dms(true, true, false, true), 99, 30, 36, {}, -99.51},
      {"99 30 36 Este", true, dms(true, true, true, false), 99, 30, 36, {}, 99.51},
      {"19 15 Norte", false, dms(true, false, true, false), 19, 15, {}, {}, 19.25},
      {"19 15 Sur", false, dms(true, false, false, true), 19, 15, {}, {}, -19.25},
      {"minutes take the sign of the degrees", true, dms(true, false, true, true), -99, 30, {}, {}, -99.5},
      {"empty minutes count as 0", true, dms(true, true, false, true), 99, {}, 36, {}, -99.01},
      {"degrees alone round to whole degrees", true, dms(false, false, true, false), 19.7, {}, {}, {}, 20.0},
      {"half a degree goes to the even one", true, dms(false, false, true, false), 18.5, {}, {}, {}, 18.0},
      {"minutes alone: 4 decimals", true, dms(true, false, true, false), 10, 20, {}, {}, 10.3333},
      // Hemisphere letters per row.
      {"O gives west", true, dms(true, false, true, true, true), 99, 30, {}, "O", -99.5},
      {"w gives west", true, dms(true, false, true, true, true), 99, 30, {}, "w", -99.5},
      {"E gives east", true, dms(true, false, true, true, true), 99, 30, {}, "E", 99.5},
      {"no letter gives east", true, dms(true, false, true, true, true), -99, 30, {}, {}, 99.5},
      {"S gives south", false, dms(true, false, true, true, true), 19, 30, {}, "s", -19.5},
      {"N gives north", false, dms(true, false, true, true, true), 19, 30, {}, "N", 19.5},
      {"O on Y is north", false, dms(true, false, true, true, true), 19, 30, {}, "O", 19.5},
  };
  for (const Case& c : cases) {
    db::Database d = db::Database::openImage("cases");
    d.exec("CREATE TABLE t (\"D\" DOUBLE, \"M\" INTEGER, \"S\" INTEGER, \"O\" TEXT COLLATE NOCASE)");
    d.exec("INSERT INTO t VALUES (?1, ?2, ?3, ?4)", {c.d, c.m, c.s, c.o});
    db::Value v = d.scalar("SELECT " + tabletools::coordinateExpression(c.axis, c.isX) + " FROM t");
    ASSERT_TRUE(v.isNumber()) << c.what;
    EXPECT_NEAR(*v.number(), *c.expected, 1e-9) << c.what;
  }
}

}  // namespace
