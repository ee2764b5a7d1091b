// libFuzzer target: a radar file and its name through radarrain's conversion into a values file
// and an hourly raster of a 2 x 3 block. The bytes before the first NUL are the file's name (its
// hour comes from it), the rest its 4-byte reals.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/gis/engine.hpp"
#include "platform/gis/vector.hpp"
#include "terrain/rdr_command.hpp"

namespace {

namespace fs = std::filesystem;

// The working folder with the radar cell points (6 x 5, in latitude and longitude).
const fs::path& work() {
  static const fs::path dir = [] {
    fs::path p = fs::temp_directory_path() / ("radar-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(p / "U14");
    gis::Settings s = gis::Engine::instance().settings();
    s.workingFolder = p.string() + "/";
    s.resourceFolders.clear();
    gis::Engine::instance().setSettings(s);
    std::vector<gis::Feature> features;
    for (int k = 1; k <= 30; ++k)
      features.push_back({double(k), {{{-100 + 0.1 * ((k - 1) % 6), 30 + 0.1 * ((k - 1) / 6)}}}});
    gis::VectorDoc doc;
    doc.objectType = gis::ObjectType::Point;
    doc.refSystem = "latlong";
    doc.refUnits = "deg";
    gis::writeVector(p / "hrapgeonmr.vct", gis::ObjectType::Point, features, doc);
    return p;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::size_t cut = in.find('\0');
  std::string name = cut == std::string_view::npos ? "ST4p_2008022812" : std::string(in.substr(0, cut));
  std::string_view bytes = cut == std::string_view::npos ? in : in.substr(cut + 1);
  (void)terrain::radarHourName(name);
  // A name the folder can hold: one component, no separator.
  if (name.empty() || name.size() > 64 || name.find('/') != std::string::npos || name == "." || name == "..")
    return 0;
  const fs::path radar = work() / "St4";
  std::error_code ec;
  fs::remove_all(radar, ec);
  fs::create_directories(radar);
  std::ofstream(radar / name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  terrain::RdrRequest r;
  r.workingFolder = work().string() + "/";
  r.radarFolder = radar.string() + "/";
  r.convert = true;
  r.firstMonth = r.lastMonth = 2;
  r.firstYear = r.lastYear = 2008;
  r.xMin = "-99.9";
  r.xMax = "-99.5";
  r.yMin = "30.05";
  r.yMax = "30.35";
  r.columns = 2;
  r.rows = 3;
  r.outputRefSystem = gis::Engine::instance().GetGeorefFolder() + "latlong";
  try {
    if (terrain::rdrProblem(r).empty()) terrain::st4Rst(r);
  } catch (const std::exception&) {
  }
  return 0;
}
