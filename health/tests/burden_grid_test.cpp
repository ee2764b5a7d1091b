// The burden parameter grid without a window: layouts, field addition, edits, clipboard blocks and
// the refusals that name the row and cell.
#include <gtest/gtest.h>

#include <functional>

#include <stdexcept>
#include <string>
#include <vector>

#include "health/burden_grid.hpp"

namespace {

using health::BurdenGrid;
using health::BurdenIndices;
using health::GridRole;
using Texts = std::vector<std::string>;

Texts header(const BurdenGrid& g) {
  Texts out;
  for (int c = 0; c < g.columnCount(); ++c) out.push_back(g.cell(0, c));
  return out;
}

BurdenIndices indices(bool daly, bool yld, bool yll, bool lifeExp, bool asRate) {
  BurdenIndices i;
  i.daly = daly, i.yld = yld, i.yll = yll, i.lifeExp = lifeExp, i.asRate = asRate;
  return i;
}

TEST(BurdenGridLayout, ColumnsFollowTheCheckedIndices) {
  struct Case {
    BurdenIndices in;
    Texts columns;
  };
  const Case cases[] = {
      {indices(true, true, true, false, true),
       {"GrpCasos", "GrpDefun", "GrpPobl", "GrpFinal", "Edad min.", "Edad media", "Esp. estnd.", "Duración", "Peso"}},
      {indices(true, true, true, false, false),
       {"GrpCasos", "GrpDefun", "GrpFinal", "Edad min.", "Edad media", "Esp. estnd.", "Duración", "Peso"}},
      {indices(false, true, false, false, false), {"GrpCasos", "GrpFinal", "Edad min.", "Edad media", "Duración", "Peso"}},
      {indices(false, true, false, false, true),
       {"GrpCasos", "GrpPobl", "GrpFinal", "Edad min.", "Edad media", "Duración", "Peso"}},
      {indices(false, true, false, true, false),
       {"GrpCasos", "GrpDefun", "GrpPobl", "GrpFinal", "Edad min.", "Edad media", "Duración", "Peso"}},
      {indices(false, false, true, false, false), {"GrpDefun", "GrpFinal", "Edad min.", "Edad media", "Esp. estnd."}},
      {indices(false, false, true, true, true),
       {"GrpDefun", "GrpPobl", "GrpFinal", "Edad min.", "Edad media", "Esp. estnd."}},
      {indices(false, false, false, true, false), {"GrpDefun", "GrpPobl", "GrpFinal", "Edad min.", "Edad media"}},
  };
  for (const Case& c : cases) {
    BurdenGrid g;
    g.layout(c.in);
    EXPECT_TRUE(g.visible());
    EXPECT_EQ(header(g), c.columns);
    EXPECT_EQ(g.rowCount(), 2);
    EXPECT_EQ(g.fixedColumns(), g.column(GridRole::Result));
    EXPECT_EQ(g.column(GridRole::AtMean), -1);
  }
  BurdenGrid g;
  g.layout(indices(false, false, false, false, true));
  EXPECT_FALSE(g.visible());
}

TEST(BurdenGridFields, LowerLimitsMeanAgesAndStandardExpectancyFromFieldNames) {
  struct Case {
    Texts names;
    bool dropped;
    Texts lower, mean, standard;
  };
  const Case cases[] = {
      {{"0a4", "5a9", "10a14"}, false, {"0", "5", "10"}, {"2.5", "7.5", "13"}, {"0", "75.38", "70.40"}},
      {{"0a4", "5a9", "10a14"}, true, {"0", "5", "10"}, {"2.5", "7.5", "13"}, {"?", "75.38", "70.40"}},
      {{"Edad015a019"}, false, {"15"}, {"18"}, {"65.41"}},
      {{"uno", "dos", "tres", "cuatro"}, false, {"0", "1", "5", "10"}, {"0.5", "3", "7.5", "13"},
       {"80.00", "79.36", "75.38", "70.40"}},
      // 80 as the last group still matches; 85 only as the last one.
      {{"E75", "E80"}, false, {"75", "80"}, {"77.5", "83"}, {"10.17", "7.45"}},
      {{"E80", "E85", "E90"}, true, {"80", "85", "90"}, {"82.5", "87.5", "93"}, {"7.45", "?", "?"}},
  };
  for (const Case& c : cases) {
    BurdenGrid g;
    g.layout(indices(false, false, true, false, false));
    g.addFields(GridRole::Deaths, c.names, c.dropped, "0.2", "0.4", "3");
    EXPECT_EQ(g.texts(GridRole::Deaths), c.names);
    EXPECT_EQ(g.texts(GridRole::Result), c.names);  // the last group column names the results
    EXPECT_EQ(g.texts(GridRole::Lower), c.lower);
    EXPECT_EQ(g.texts(GridRole::Mean), c.mean);
    EXPECT_EQ(g.texts(GridRole::Standard), c.standard);
  }
}

TEST(BurdenGridFields, EachListFillsItsOwnColumnAndTheDisabilityEditsFillEveryRow) {
  BurdenGrid g;
  g.layout(indices(true, true, true, false, true));
  g.addFields(GridRole::Cases, {"C0", "C5"}, false, "0.2", "0.4", "3");
  EXPECT_EQ(g.texts(GridRole::Result), (Texts{"", ""}));
  g.addFields(GridRole::Deaths, {"D0", "D5", "D10"}, false, "0.2", "0.4", "3");
  g.addFields(GridRole::Population, {"P0", "P5", "P10"}, false, "0.5", "0.4", "3");
  EXPECT_EQ(g.groupCount(), 3);
  EXPECT_EQ(g.texts(GridRole::Cases), (Texts{"C0", "C5", ""}));
  EXPECT_EQ(g.texts(GridRole::Result), (Texts{"P0", "P5", "P10"}));
  EXPECT_EQ(g.texts(GridRole::Duration), (Texts{"0.5", "0.5", "0.5"}));
  EXPECT_EQ(g.texts(GridRole::Weight), (Texts{"0.4", "0.4", "0.4"}));
  g.setDurations("1");
  g.setWeights("0.25");
  EXPECT_EQ(g.texts(GridRole::Duration), (Texts{"1", "1", "1"}));
  EXPECT_EQ(g.texts(GridRole::Weight), (Texts{"0.25", "0.25", "0.25"}));
  // The third row has no case field: it takes the third default limit.
  EXPECT_EQ(g.texts(GridRole::Lower), (Texts{"0", "5", "5"}));
  g.setLastGroupYears("4");
  EXPECT_EQ(g.texts(GridRole::Mean), (Texts{"2.5", "5", "9"}));
  // A bad final life expectancy is refused before the grid changes.
  EXPECT_THROW(g.addFields(GridRole::Cases, {"C10"}, false, "0.2", "0.4", "tres"), std::runtime_error);
  EXPECT_EQ(g.texts(GridRole::Cases), (Texts{"C0", "C5", ""}));
}

TEST(BurdenGridExpectancy, AtTheMeanAgeAppendsItsColumnAndRefusesBadCellsFirst) {
  BurdenGrid g;
  g.layout(indices(false, false, true, false, false));
  g.addFields(GridRole::Deaths, {"E0", "E1", "E5"}, false, "", "", "3");
  g.fillLifeExpectancyAtMeanAge();
  ASSERT_EQ(g.column(GridRole::AtMean), 5);
  EXPECT_EQ(g.cell(0, 5), "Esp. med.");
  // 80 - 0.5; (79.36 + 75.38) / 2; the line through 80 at 0 and 79.36 at 1, taken at 5.
  EXPECT_EQ(g.texts(GridRole::AtMean), (Texts{"79.5", "77.37", "76.8"}));

  BurdenGrid q;
  q.layout(indices(false, false, true, false, false));
  q.addFields(GridRole::Deaths, {"0a4", "5a9", "10a14"}, true, "", "", "3");
  try {
    q.fillLifeExpectancyAtMeanAge();
    FAIL() << "a \"?\" cell was read";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "La celda \"Esp. estnd.\" de la línea 1 no es un número: \"?\".");
  }
  EXPECT_EQ(q.column(GridRole::AtMean), -1);
  q.setCell(2, q.column(GridRole::Mean), "");
  q.setCell(1, q.column(GridRole::Standard), "80");
  EXPECT_THROW(q.fillLifeExpectancyAtMeanAge(), std::runtime_error);

  BurdenGrid two;
  two.layout(indices(false, false, true, false, false));
  two.addFields(GridRole::Deaths, {"0a4", "5a9"}, false, "", "", "3");
  EXPECT_THROW(two.fillLifeExpectancyAtMeanAge(), std::runtime_error);
  EXPECT_EQ(two.column(GridRole::AtMean), -1);
}

// Age groups the standard table does not hold (5 followed by 12, and 12 as the last group) are
// left at 0 by the lookup: that 0 is as unknown as "?" and refused naming its row; a 0 the user
// types or pastes is a number.
// A typed number that reads two ways ("1,700": 1700 or 1.7) is refused naming the edit or the cell
// and both readings; "0,5" and "1,7000" read by themselves.
TEST(BurdenGridTyped, ANumberThatReadsTwoWaysIsRefusedNamingBothReadings) {
  EXPECT_EQ(health::editNumber("0,5", "Peso"), 0.5);
  EXPECT_EQ(health::editNumber("1,7000", "Peso"), 1.7);
  const std::string both = "puede ser 1700 con separador de miles o 1.700 con coma decimal: escriba el número sin "
                           "separador de miles (1700) o con cuatro decimales (1,7000).";
  try {
    health::editNumber("1,700", "Peso");
    FAIL() << "\"1,700\" was read";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "El valor de \"Peso\", \"1,700\", " + both);
  }
  BurdenGrid g;
  g.layout(indices(false, false, true, false, false));
  g.addFields(GridRole::Deaths, {"E0", "E1"}, false, "", "", "3");
  g.setCell(1, g.column(GridRole::Standard), "1,700");
  try {
    g.numbers(GridRole::Standard);
    FAIL() << "\"1,700\" was read";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "La celda \"Esp. estnd.\" de la línea 1, \"1,700\", " + both);
  }
}

TEST(BurdenGridExpectancy, ALookupZeroIsUnknownATypedZeroIsNot) {
  BurdenGrid g;
  g.layout(indices(false, false, true, false, false));
  g.addFields(GridRole::Deaths, {"E0", "E1", "E5", "E12"}, false, "", "", "3");
  const int e = g.column(GridRole::Standard);
  ASSERT_EQ(g.texts(GridRole::Standard), (Texts{"80.00", "79.36", "0", "0"}));
  for (auto read : {std::function<void()>([&] { g.numbers(GridRole::Standard); }),
                    std::function<void()>([&] { g.fillLifeExpectancyAtMeanAge(); })}) {
    try {
      read();
      FAIL() << "the lookup's 0 was read as a number";
    } catch (const std::runtime_error& x) {
      EXPECT_EQ(std::string(x.what()), "La celda \"Esp. estnd.\" de la línea 3 quedó en 0: su grupo de edad no está en "
                                       "la tabla estándar. Escriba su valor.");
    }
  }
  EXPECT_EQ(g.column(GridRole::AtMean), -1);
  // Typed over, the same text is the user's value; the next row is still refused until pasted.
  g.editCell(3, e, "0", "3");
  EXPECT_THROW(g.numbers(GridRole::Standard), std::runtime_error);
  g.paste(4, e, "66.5");
  EXPECT_EQ(g.numbers(GridRole::Standard), (std::vector<double>{80, 79.36, 0, 66.5}));
  // A new lookup marks its zeros again; a deleted row takes its mark with it.
  g.addFields(GridRole::Deaths, {"E20"}, false, "", "", "3");
  EXPECT_THROW(g.numbers(GridRole::Standard), std::runtime_error);
  g.deleteRow(5);
  g.deleteRow(4);
  g.deleteRow(3);
  EXPECT_NO_THROW(g.numbers(GridRole::Standard));
}

TEST(BurdenGridEdits, LowerLimitsMoveMeanAgesAndStandardsMoveTheExpectancyAtTheMeanAge) {
  BurdenGrid g;
  g.layout(indices(false, false, true, false, false));
  g.addFields(GridRole::Deaths, {"E1", "E5", "E10", "E15"}, false, "", "", "3");
  const int x = g.column(GridRole::Lower), e = g.column(GridRole::Standard);
  g.editCell(2, x, "3", "3");
  EXPECT_EQ(g.texts(GridRole::Mean), (Texts{"2", "6.5", "12.5", "18"}));
  g.editCell(4, x, "20", "4");
  EXPECT_EQ(g.texts(GridRole::Mean), (Texts{"2", "6.5", "15", "24"}));
  // A non-number typed is kept, nothing else moves.
  EXPECT_THROW(g.editCell(3, x, "diez", "3"), std::runtime_error);
  EXPECT_EQ(g.cell(3, x), "diez");
  EXPECT_EQ(g.texts(GridRole::Mean), (Texts{"2", "6.5", "15", "24"}));
  g.editCell(3, x, "10", "3");
  // Standards edited before "Esp. med." exists change nothing else.
  g.editCell(1, e, "79", "3");
  EXPECT_EQ(g.column(GridRole::AtMean), -1);
  g.fillLifeExpectancyAtMeanAge();
  const int v = g.column(GridRole::AtMean);
  g.editCell(2, e, "76", "3");
  EXPECT_EQ(g.cell(1, v), "77.5");
  EXPECT_EQ(g.cell(2, v), "73.2");  // (76 + 70.40) / 2, not rounded
  // Last: 70.40 + (20 - 10) * (70.40 - 76) / (10 - 3)
  EXPECT_EQ(g.cell(4, v), "62.4");
}

TEST(BurdenGridClipboard, BlocksCopyWithTabsAndCrLfAndPasteOnlyWhereTheyFit) {
  BurdenGrid g;
  g.layout(indices(false, false, true, false, false));
  g.addFields(GridRole::Deaths, {"E0", "E1", "E5", "E10"}, false, "", "", "3");
  const int x = g.column(GridRole::Lower);
  const std::string block = g.copy(1, x, 2, x + 2);
  EXPECT_EQ(block, "0\t0.5\t80.00\r\n1\t3\t79.36");
  g.paste(3, x, block);
  EXPECT_EQ(g.texts(GridRole::Lower), (Texts{"0", "1", "0", "1"}));
  EXPECT_EQ(g.texts(GridRole::Standard), (Texts{"80.00", "79.36", "80.00", "79.36"}));
  // At the bottom-right edge only the first cell fits; the grid does not grow.
  g.paste(4, x + 2, "1\t2\r\n3\t4");
  EXPECT_EQ(g.cell(4, x + 2), "1");
  EXPECT_EQ(g.rowCount(), 5);
  EXPECT_EQ(g.columnCount(), 5);
  // Lines from a spreadsheet on Linux end in LF only; a final line break writes nothing more;
  // a line's last cell is written like the others.
  g.paste(1, x + 1, "7\n8\n");
  EXPECT_EQ(g.texts(GridRole::Mean), (Texts{"7", "8", "0.5", "3"}));
  g.paste(1, x + 1, "9\r10\r\n11");
  EXPECT_EQ(g.texts(GridRole::Mean), (Texts{"9", "10", "11", "3"}));
  // Pasted over the field and result columns, only the result takes the text.
  g.paste(1, 0, "X\tY");
  EXPECT_EQ(g.cell(1, 0), "E0");
  EXPECT_EQ(g.cell(1, 1), "Y");
}

TEST(BurdenGridRows, DeletionMovesRowsUpAndKeepsOneGroupRow) {
  BurdenGrid g;
  g.layout(indices(false, true, false, false, false));
  g.addFields(GridRole::Cases, {"C0", "C1", "C5"}, false, "0.2", "0.4", "3");
  g.deleteRow(2);
  EXPECT_EQ(g.texts(GridRole::Cases), (Texts{"C0", "C5"}));
  EXPECT_EQ(g.texts(GridRole::Lower), (Texts{"0", "5"}));  // not recomputed
  g.deleteRow(1);
  g.deleteRow(1);
  EXPECT_EQ(g.rowCount(), 2);
  EXPECT_EQ(g.texts(GridRole::Cases), (Texts{""}));
  // A new layout clears everything.
  g.addFields(GridRole::Cases, {"C0"}, false, "0.2", "0.4", "3");
  g.clearFromResult();
  EXPECT_EQ(g.texts(GridRole::Cases), (Texts{"C0"}));
  EXPECT_EQ(g.texts(GridRole::Result), (Texts{""}));
  EXPECT_EQ(g.texts(GridRole::Weight), (Texts{""}));
  g.layout(indices(false, true, false, false, false));
  EXPECT_EQ(g.texts(GridRole::Cases), (Texts{""}));
}

}  // namespace
