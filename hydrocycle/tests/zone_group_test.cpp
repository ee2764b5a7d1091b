// The zone maps and zone table of a zone group, on step rasters written here so that every output
// can be checked cell by cell: the masked step maps, the total (the additions and the division of
// the module chain, each stored as a 4-byte real), the series lists, the zone table and the files
// left in the working folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <tuple>

#include "fixture.hpp"
#include "hydrocycle/HdrCcl_Utl.hpp"
#include "hydrocycle/zones.hpp"
#include "platform/base/files.hpp"

using namespace hydrocycle;

namespace {

const std::vector<std::string> kSteps{"Ene", "Feb", "Mar"};
const std::vector<std::string> kMembers{"c10", "c20", "c30"};

// 13 x 7 cells. Raster k (1..3) holds 10k on its own block of columns and 0 elsewhere; the last
// column and the top row belong to no raster.
float member(int k, int c, int r) { return (r > 0 && c < 12 && c / 4 + 1 == k) ? float(10 * k) : 0.f; }

// Irregular real values, so that sums and means are not exact in 4-byte reals.
float step(std::size_t s, int c, int r) {
  return float(17.3 + 3.71 * double(s) + 0.613 * c * c - 1.07 * r + 0.0137 * c * r * double(s + 1));
}

}  // namespace

class ZoneGroupRun : public hctest::WorkFolder, public ::testing::WithParamInterface<std::tuple<TotalMode, bool>> {
 protected:
  gis::Frame f = gistest::frame(13, 7, 1000, 2300, 500, 1200);

  void SetUp() override {
    for (std::size_t k = 0; k < kMembers.size(); ++k) {
      std::vector<float> cells(f.cellCount());
      for (int r = 0; r < f.rows; ++r)
        for (int c = 0; c < f.cols; ++c) cells[std::size_t(r) * f.cols + c] = member(int(k + 1), c, r);
      gis::writeRaster(dir / (kMembers[k] + ".rst"), f, gis::DataType::Integer, cells);
    }
    base::writeTextLines(dir / "cuencas.rgf", {"3", "c10", "c20", "c30"});
    for (std::size_t s = 0; s < kSteps.size(); ++s)
      raster("~$~" + kSteps[s], f, [s](int c, int r) { return step(s, c, r); });
  }

  ZoneRun run(TotalMode total) {
    ZoneRun z;
    z.workingFolder = w;
    z.zone = {ZoneKind::Group, w, "cuencas", w + "cuencas.rgf"};
    z.zoneRaster = zoneRasterOf(z.zone, w);
    z.result = "Lluvia";
    z.steps = kSteps;
    z.total = total;
    z.display = false;
    return z;
  }
};

TEST_P(ZoneGroupRun, MapsTableAndFilesFollowTheCells) {
  const auto [mode, meansFromMaps] = GetParam();
  gisattr::CreateMdb(w + "res.mdb");
  const ZoneRun z = run(mode);
  const ZoneMapsMade made = makeZoneMaps(z);
  EXPECT_TRUE(made.groupMeansWritten);
  // The table made from the means taken with the maps, or from the maps' files alone.
  makeZoneTable(z, w + "res.mdb", meansFromMaps ? made : ZoneMapsMade{});
  TfrmUtl().DeleteTmpFiles(w);

  const std::size_t n = kSteps.size();
  // The table's documentation is written beside the database with the result collection.
  std::vector<std::string> expected{"cuencas.rgf", "res.mdb", "res!Lluvia.adc", "Lluvia.vlx"};
  for (const char* ext : {".vct", ".vdc"}) expected.push_back(std::string("cuencas") + ext);
  for (const std::string& g : kMembers) {
    expected.push_back(g + ".rst");
    expected.push_back(g + ".rdc");
    expected.push_back(g + "_Lluvia.ts");
    for (const std::string& s : kSteps) {
      expected.push_back(g + "_Lluvia_" + s + ".rst");
      expected.push_back(g + "_Lluvia_" + s + ".rdc");
    }
    if (mode == TotalMode::None) continue;
    expected.push_back(g + "_Lluvia_Total.rst");
    expected.push_back(g + "_Lluvia_Total.rdc");
  }
  std::sort(expected.begin(), expected.end());
  const std::vector<std::string> left = files();
  std::vector<std::string> unexpected, missing;
  std::set_difference(left.begin(), left.end(), expected.begin(), expected.end(), std::back_inserter(unexpected));
  std::set_difference(expected.begin(), expected.end(), left.begin(), left.end(), std::back_inserter(missing));
  EXPECT_TRUE(unexpected.empty()) << ::testing::PrintToString(unexpected);
  EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);

  for (std::size_t k = 0; k < kMembers.size(); ++k) {
    const std::string& g = kMembers[k];
    std::vector<std::string> ts{std::to_string(n)};
    for (const std::string& s : kSteps) ts.push_back(g + "_Lluvia_" + s);
    EXPECT_EQ(base::readTextLines(dir / (g + "_Lluvia.ts")), ts);

    std::vector<gis::Raster> maps;
    for (const std::string& s : kSteps) maps.push_back(gis::readRaster(dir / (g + "_Lluvia_" + s + ".rst")));
    const gis::Raster total =
        mode == TotalMode::None ? gis::Raster{} : gis::readRaster(dir / (g + "_Lluvia_Total.rst"));
    if (mode != TotalMode::None) {
      EXPECT_EQ(total.doc.dataType, gis::DataType::Real);
      ASSERT_TRUE(total.frame().sameGrid(f));
    }
    for (int r = 0; r < f.rows; ++r)
      for (int c = 0; c < f.cols; ++c) {
        const std::size_t i = std::size_t(r) * f.cols + c;
        const float mask = member(int(k + 1), c, r) != 0 ? 1.f : 0.f;
        float sum = 0;  // each addition stored as a 4-byte real, as the chain of rasters holds it
        for (std::size_t s = 0; s < n; ++s) {
          const float masked = float(double(mask) * double(step(s, c, r)));
          ASSERT_EQ(maps[s].cells[i], masked) << g << " step " << s << " cell " << c << "," << r;
          sum = float(double(sum) + double(masked));
        }
        if (mode == TotalMode::None) continue;
        const float want = mode == TotalMode::Average ? float(double(sum) / double(n)) : sum;
        ASSERT_EQ(total.cells[i], want) << g << " total cell " << c << "," << r;
      }
  }

  std::vector<std::string> cols{"ClvRgn"};
  for (const std::string& s : kSteps) cols.push_back(s);
  if (mode != TotalMode::None) cols.push_back("Total");
  EXPECT_EQ(columns("res.mdb", "Lluvia"), cols);
  auto table = rows("res.mdb", "Lluvia");
  ASSERT_EQ(table.size(), kMembers.size());
  for (std::size_t k = 0; k < kMembers.size(); ++k) {
    const bool withTotal = mode != TotalMode::None;
    const gis::Raster total =
        withTotal ? gis::readRaster(dir / (kMembers[k] + "_Lluvia_Total.rst")) : gis::Raster{};
    std::vector<double> sums(n + 1, 0.0);
    int count = 0;
    for (int r = 0; r < f.rows; ++r)
      for (int c = 0; c < f.cols; ++c) {
        if (member(int(k + 1), c, r) == 0) continue;
        for (std::size_t s = 0; s < n; ++s) sums[s] += double(step(s, c, r));
        if (withTotal) sums[n] += double(total.cells[std::size_t(r) * f.cols + c]);
        ++count;
      }
    const auto& row = table[k];
    EXPECT_EQ(row[0].integer(), 10 * (long long)(k + 1));
    ASSERT_EQ(row.size(), withTotal ? n + 2 : n + 1);
    for (std::size_t s = 0; s < row.size() - 1; ++s)
      EXPECT_DOUBLE_EQ(*row[s + 1].number(), std::round(sums[s] / count * 10) / 10) << kMembers[k] << " column " << s;
  }
}

INSTANTIATE_TEST_SUITE_P(Totals, ZoneGroupRun,
                         ::testing::Combine(::testing::Values(TotalMode::Sum, TotalMode::Average, TotalMode::None), ::testing::Bool()));
