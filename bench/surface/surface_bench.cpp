// Interpol and Surface at the sizes the suite meets, beside GDAL doing the same job.
//   surface_bench            all cores (ours and GDAL's default, ALL_CPUS)
//   HYDRO_GIS_THREADS=1 surface_bench   one thread for both
// GDAL's inverse distance runs in its default form (AVX, single precision, approximate reciprocal)
// and in its double-precision form (GDAL_USE_AVX=NO, GDAL_USE_SSE=NO), which computes what ours does.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include <cpl_conv.h>
#include <gdal.h>
#include <gdal_alg.h>
#include <gdal_utils.h>

#include "bench/smoke.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/modules/surface/distance.hpp"
#include "platform/gis/modules/surface/interpol.hpp"
#include "platform/gis/modules/surface/parallel.hpp"
#include "platform/gis/modules/surface/surface.hpp"
#include "platform/gis/modules/surface/trend.hpp"
#include "platform/gis/raster.hpp"
#include "platform/gis/testing/gis_testing.hpp"

namespace {

namespace fs = std::filesystem;

template <class Fn>
double seconds(Fn&& fn) {
  const auto t0 = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Best of a few runs (the first run also pays for page faults of fresh buffers).
template <class Fn>
double best(int runs, Fn&& fn) {
  double t = 1e30;
  for (int i = 0; i < runs; ++i) t = std::min(t, seconds(fn));
  return t;
}

// The frame of cols x rows cells; a twentieth of each side in the small run.
gis::Frame frameOf(int cols, int rows, double cell) {
  return gistest::cellFrame(bench::sized(cols, cols / 20), bench::sized(rows, rows / 20), cell, 400000, 4500000);
}

void benchInterpol(unsigned threads) {
  const gis::Frame f = frameOf(2000, 2000, 50);
  std::mt19937 rng(2024);
  std::uniform_real_distribution<double> ux(f.minX - 2000, f.maxX + 2000), uy(f.minY - 2000, f.maxY + 2000),
      uv(0, 250);
  std::vector<gis::Station> stations(bench::sized(1000, 50));
  std::vector<double> x, y, z;
  for (auto& s : stations) {
    s = {ux(rng), uy(rng), uv(rng)};
    x.push_back(s.x);
    y.push_back(s.y);
    z.push_back(s.value);
  }
  std::printf("Interpol: 1,000 stations onto 2000 x 2000 cells, exponent 2, %u thread(s)\n", threads);
  std::vector<float> ours;
  const double tOurs = best(3, [&] { ours = gis::interpolate(stations, f, gis::InterpolModel::WeightedAverage, 2); });
  std::printf("  ours (blocked far-field sums, double)        %8.3f s\n", tOurs);

  GDALGridInverseDistanceToAPowerOptions opt{};
  opt.nSizeOfStructure = sizeof(opt);
  opt.dfPower = 2;
  std::vector<float> gdal(f.cellCount());
  CPLSetConfigOption("GDAL_NUM_THREADS", threads == 1 ? "1" : "ALL_CPUS");
  auto grid = [&] {
    GDALGridCreate(GGA_InverseDistanceToAPower, &opt, GUInt32(x.size()), x.data(), y.data(), z.data(), f.minX, f.maxX,
                   f.maxY, f.minY, f.cols, f.rows, GDT_Float32, gdal.data(), nullptr, nullptr);
  };
  const double tGdal = best(3, grid);
  double gdalGap = 0;
  std::printf("  GDALGridCreate invdist (AVX, float, rcp)     %8.3f s  (%.1fx ours)\n", tGdal, tGdal / tOurs);
  std::vector<float> gdalFast = gdal;
  CPLSetConfigOption("GDAL_USE_AVX", "NO");
  CPLSetConfigOption("GDAL_USE_SSE", "NO");
  const double tGdalExact = best(1, grid);
  CPLSetConfigOption("GDAL_USE_AVX", nullptr);
  CPLSetConfigOption("GDAL_USE_SSE", nullptr);
  std::printf("  GDALGridCreate invdist (double)              %8.3f s  (%.1fx ours)\n", tGdalExact, tGdalExact / tOurs);
  double exactGap = 0;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    exactGap = std::max(exactGap, std::fabs(double(ours[i]) - gdal[i]));
    gdalGap = std::max(gdalGap, std::fabs(double(gdalFast[i]) - gdal[i]));
  }
  std::printf("  largest difference from GDAL double: ours %.3g, GDAL AVX %.3g (values 0..250)\n", exactGap, gdalGap);
  const double tDirect = seconds([&] { gis::interpolateDirect(stations, f, gis::InterpolModel::WeightedAverage, 2); });
  std::printf("  ours, direct sum over every pair (reference) %8.3f s\n", tDirect);
}

void benchSurface(unsigned threads) {
  const gis::Frame f = frameOf(6000, 6000, 25);
  std::vector<float> dem(f.cellCount());
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.cols; ++c)
      dem[std::size_t(r) * f.cols + c] =
          float(800 + 300 * std::sin(c * 0.0031) * std::cos(r * 0.0027) + 20 * std::sin(c * 0.05 + r * 0.03));
  std::printf("Surface: 6000 x 6000 DEM, %u thread(s)\n", threads);
  std::vector<float> a(f.cellCount()), b(f.cellCount());
  const double tPct = best(2, [&] { gis::computeTerrain(f, dem, std::nullopt, {a.data(), gis::SlopeUnit::Percent}); });
  const double tDeg = best(2, [&] { gis::computeTerrain(f, dem, std::nullopt, {a.data(), gis::SlopeUnit::Degrees}); });
  const double tAsp = best(2, [&] {
    gis::computeTerrain(f, dem, std::nullopt, {a.data(), gis::SlopeUnit::Degrees, b.data()});
  });
  const double tHls = best(2, [&] {
    gis::computeTerrain(f, dem, std::nullopt, {nullptr, gis::SlopeUnit::Percent, nullptr, a.data(), 315, 45});
  });
  std::printf("  cells only: slope %% %.3f s, slope deg %.3f s, slope+aspect %.3f s, hillshade %.3f s\n", tPct, tDeg,
              tAsp, tHls);

  GDALAllRegister();
  GDALDatasetH src = GDALCreate(GDALGetDriverByName("MEM"), "", f.cols, f.rows, 1, GDT_Float32, nullptr);
  double gt[6] = {f.minX, f.cellWidth(), 0, f.maxY, 0, -f.cellHeight()};
  GDALSetGeoTransform(src, gt);
  if (GDALRasterIO(GDALGetRasterBand(src, 1), GF_Write, 0, 0, f.cols, f.rows, dem.data(), f.cols, f.rows, GDT_Float32, 0,
                   0) != CE_None) {
    std::fprintf(stderr, "  the elevations could not be written to GDAL's memory raster: no comparison\n");
    GDALClose(src);
    return;
  }
  auto gdaldem = [&](const char* what, std::vector<std::string> args) {
    args.insert(args.begin(), {"-of", "MEM", "-compute_edges"});
    std::vector<char*> argv;
    for (auto& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    GDALDEMProcessingOptions* o = GDALDEMProcessingOptionsNew(argv.data(), nullptr);
    GDALDatasetH out = GDALDEMProcessing("", src, what, nullptr, o, nullptr);
    GDALDEMProcessingOptionsFree(o);
    GDALClose(out);
  };
  const double gSlope = best(2, [&] { gdaldem("slope", {"-p"}); });
  const double gHls = best(2, [&] { gdaldem("hillshade", {}); });
  std::printf("  GDALDEMProcessing (MEM to MEM): slope %% %.3f s, hillshade %.3f s\n", gSlope, gHls);
  GDALClose(src);

  std::vector<float> sources(f.cellCount(), 0);
  for (std::size_t i = 0; i < sources.size(); i += 7919) sources[i] = 1;
  const double tDist = best(2, [&] { gis::distanceToNonZero(f, sources); });
  std::printf("Distance, cells only (4,547 sources): %.3f s\n", tDist);

  // The whole RunModule: read the .rst, compute, write the outputs; and the file work alone.
  const fs::path dir = fs::temp_directory_path() / ("surface-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  gis::writeRaster(dir / "dem.rst", f, gis::DataType::Real, dem);
  gis::Settings s;
  s.workingFolder = dir.string() + "/";
  auto& engine = gis::Engine::instance();
  engine.setSettings(s);
  const double io = seconds([&] {
    const gis::Raster in = gis::readRaster(dir / "dem.rst");
    gis::writeRaster(dir / "copy.rst", in.frame(), gis::DataType::Real, in.cells);
  });
  std::printf("  file work alone (read the DEM, write one real raster): %.3f s\n", io);
  const double r1 = seconds([&] { engine.RunModule("Surface", "1*dem*slope.rst*#*p*1"); });
  const double r3 = seconds([&] { engine.RunModule("Surface", "3*dem*slp.rst*asp.rst*d"); });
  const double r4 = seconds([&] { engine.RunModule("Surface", "4*dem*hls.rst*315*45"); });
  std::printf("  RunModule with files: slope %.3f s, slope+aspect %.3f s, hillshade %.3f s\n", r1, r3, r4);
  const double rd = seconds([&] { engine.RunModule("Distance", "slope*dist.rst"); });
  std::printf("Distance (RunModule, 6000 x 6000): %.3f s\n", rd);
  fs::remove_all(dir);
}

void benchTrend() {
  const gis::Frame f = frameOf(2000, 2000, 50);
  std::vector<float> cells(f.cellCount());
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.cols; ++c) cells[std::size_t(r) * f.cols + c] = float(500 + c * 0.1 + r * 0.2 + ((c * r) % 7));
  for (int order : {1, 3, 9}) {
    const double t = best(1, [&] { gis::trendSurface(f, cells, order); });
    std::printf("Trend order %d on 4,000,000 non-zero cells: %.3f s\n", order, t);
  }
}

// Peak resident memory of the process so far, in MB (VmHWM).
double peakMegabytes() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return 0;
  char line[256];
  double kb = 0;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmHWM: %lf kB", &kb) == 1) break;
  std::fclose(f);
  return kb / 1024;
}

// The whole RunModule on 20 M cells (5000 x 4000, every cell non-zero), with the peak memory the
// run adds to what the input raster file alone costs. Runs first, so the peak is its own.
void benchTrendRun() {
  const gis::Frame f = frameOf(5000, 4000, 50);
  const fs::path dir = fs::temp_directory_path() / ("trend-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  {
    std::vector<float> cells(f.cellCount());
    for (int r = 0; r < f.rows; ++r)
      for (int c = 0; c < f.cols; ++c)
        cells[std::size_t(r) * f.cols + c] = float(500 + c * 0.1 + r * 0.2 + ((c * r) % 7));
    gis::writeRaster(dir / "rates.rst", f, gis::DataType::Real, cells);
  }
  gis::Settings s;
  s.workingFolder = dir.string() + "/";
  gis::Engine::instance().setSettings(s);
  const double before = peakMegabytes();
  const double t = seconds([&] { gis::Engine::instance().RunModule("Trend", "rates*trend3.rst*N*3"); });
  std::printf("Trend order 3, RunModule on 5000 x 4000 (20 M non-zero cells): %.3f s, peak %.0f MB "
              "(before the run %.0f MB; one real raster is %.0f MB)\n",
              t, peakMegabytes(), before, f.cellCount() * 4.0 / 1048576);
  fs::remove_all(dir);
}

}  // namespace

// "surface_bench trend" runs the Trend bench alone.
int main(int argc, char** argv) {
  const unsigned threads = gis::surface::workerThreads();
  benchTrendRun();
  if (argc > 1 && std::string(argv[1]) == "trend") {
    benchTrend();
    return 0;
  }
  benchInterpol(threads);
  benchSurface(threads);
  benchTrend();
  return 0;
}
