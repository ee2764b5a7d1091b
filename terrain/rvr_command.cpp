#include "terrain/rvr_command.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "gisattr/agreement.hpp"
#include "gisattr/gisattr.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/db/database.hpp"
#include "platform/db/ddl.hpp"
#include "platform/gis/engine.hpp"
#include "platform/gis/errors.hpp"
#include "platform/gis/grid_frame.hpp"
#include "platform/gis/vector.hpp"
#include "platform/gis/zone_listing.hpp"

namespace terrain {
namespace {

namespace fs = std::filesystem;

// The database's rounding to 2 decimals (halves to even).
double round2(double v) { return std::nearbyint(v * 100) / 100; }

// x and y of the first line of a point text.
std::pair<double, double> firstPoint(const std::string& file) {
  std::ifstream in(file);
  double x = 0, y = 0;
  if (!(in >> x >> y)) throw std::runtime_error("No se pudo leer el punto de " + file + ".");
  return {x, y};
}

}  // namespace

std::string mainStreamProblem(const MainStreamRequest& r) {
  if (r.dem.empty() || r.station.empty() || r.name.empty() || (r.useWatershed && r.watershed.empty()))
    return "Llenar todos los campos en blanco.";
  if (std::string problem = base::typedFieldProblem("Valor del umbral para corrientes", r.threshold); !problem.empty())
    return problem;
  const auto threshold = base::parseTyped(r.threshold);
  if (!threshold || *threshold <= 0) return "Valor del umbral para corrientes : número positivo.";
  if (r.name.find_first_of("/\\*:?\"<>|") != std::string::npos || r.name == "." || r.name == "..")
    return "El nombre de la corriente principal \"" + r.name + "\" debe ser un nombre de archivo sin carpeta.";
  return mainStreamLayersProblem(r);
}

std::string mainStreamLayersProblem(const MainStreamRequest& r) {
  // Every raster of the chain lies on the model's grid: a station or a basin limit given as a
  // vector is burnt onto it (PointRas, PolyRas), one given as a raster is combined with it cell
  // by cell (watershed, Overlay, cost, Extract).
  const gisattr::Layer dem{"el modelo numérico de altitud", r.dem};
  const gisattr::Layer station{"la estación hidrométrica", r.station};
  gisattr::LayerCheck check;
  // The stream's lengths are the model's coordinates taken as metres, written in kilometres.
  check.inMetres(dem, "la longitud de la corriente principal se mide en metros");
  if (r.stationVector) {
    // The stream is traced from the station's cell, and its straight length measured from the
    // first point: a point off the model would leave the stream without its start.
    check.sameSystem(station, dem, "la estación no se puede situar en su celda")
        .pointsOn(station, dem, gisattr::LayerCheck::Points::Each,
                  "la corriente principal parte de la celda de la estación", "Elija una estación dentro de esos límites.");
  } else {
    check.sameGrid({dem, station}).also([&]() -> std::string {
      // The station's cells are those that are not 0: the documentation's extremes say whether
      // there is one.
      const auto found = base::resolveExisting(r.station);
      if (!found) return {};
      gis::RasterDoc doc;
      try {
        doc = gis::readRasterFrame(*found);
      } catch (const gis::FormatError&) {
        return {};  // the run says what it cannot read
      }
      if (doc.minValue != 0 || doc.maxValue != 0) return {};
      return "La estación hidrométrica " + r.station +
             " no marca ninguna celda (todas valen 0): la corriente principal parte de la celda de la estación. "
             "Elija un raster cuya celda de la estación tenga un valor distinto de 0.";
    });
  }
  if (r.useWatershed) {
    const gisattr::Layer watershed{"el límite de cuenca", r.watershed};
    if (r.watershedVector)
      check.sameSystem(watershed, dem, "la cuenca no se puede marcar en sus celdas");
    else
      check.sameGrid({dem, watershed});
    // The streams are looked for inside the limit and the stream is traced from the station's
    // cell: a station outside it would give a stream of no length.
    check.pointsWithin(station, watershed, dem,
                       "la corriente principal parte de la celda de la estación y corre por las celdas del límite",
                       "Elija el límite de la cuenca de esa estación (el que da \"Delimitación de cuencas\" desde "
                       "ella, por ejemplo) o una estación dentro de ese límite; sin límite de cuenca, la cuenca se "
                       "delimita desde la estación.");
  }
  return check.problem();
}

MainStreamResult traceMainStream(const MainStreamRequest& r) {
  if (const std::string problem = mainStreamProblem(r); !problem.empty()) throw std::runtime_error(problem);
  gis::Engine& e = gis::Engine::instance();
  const std::string& W = r.workingFolder;
  const std::string& N = r.name;
  const std::string& DEM = r.dem;
  std::string S, R;
  // 1, 2: the seed and the watershed raster.
  if (!r.useWatershed) {
    if (r.stationVector) {
      S = W + "~$~Pnt000.rst";
      e.RunModule("Initial", W + "~$~Pnt001.rst*1*1*0*1*" + DEM + "*m");
      e.RunModule("PointRas", r.station + "*" + W + "~$~Pnt001.rst*1");
      e.RunModule("Reclass", "i*" + W + "~$~Pnt001.rst*" + S + "*2*0*0*1*1*1*999999*-9999*1");
    } else {
      S = r.station;
    }
    R = W + "~$~Wsh000.rst";
    e.RunModule("watershed", DEM + "*" + R + "*n*" + S + "*n");
  } else {
    if (r.stationVector) {
      S = W + "~$~Pnt000.rst";
      e.RunModule("Initial", S + "*1*1*0*1*" + DEM + "*m");
      e.RunModule("PointRas", r.station + "*" + S + "*1");
    } else {
      S = r.station;
    }
    if (r.watershedVector) {
      R = W + "~$~Wsh000.rst";
      e.RunModule("Initial", R + "*1*1*0*1*" + DEM + "*m");
      e.RunModule("PolyRas", r.watershed + "*" + R + "*1");
    } else {
      R = r.watershed;
    }
  }
  // 3 to 10: the streams inside the watershed, the cost along them from the station, the farthest
  // stream cells and the least-cost path back.
  e.RunModule("Runoff", DEM + "*" + W + "~$~Rnf000.rst*y*none*none*none*none");
  e.RunModule("Reclass", "i*" + R + "*" + W + "~$~WshRcl001.rst*2*0*0*1*1*1*999999*-9999*1");
  e.RunModule("Overlay", "3*" + W + "~$~WshRcl001.rst*" + W + "~$~Rnf000.rst*" + W + "~$~Rvr000.rst");
  const std::string threshold = base::typedDecimalPoint(r.threshold);
  e.RunModule("Reclass", "i*" + W + "~$~Rvr000.rst*" + W + "~$~Rvr001.rst*2*0*1*" + threshold + "*-9999*1");
  e.RunModule("Reclass", "i*" + W + "~$~Rvr001.rst*" + W + "~$~Rvr002.rst*2*1*1*99999999*-1*0*1*-9999*2");
  e.RunModule("cost", "2*" + S + "*" + W + "~$~Rvr002.rst*#*" + W + "~$~Cost000.rst*1");
  const double m = gis::rasterDocNumber(W + "~$~Cost000.rdc", 14);
  const std::string a = base::formatGeneral(std::trunc(m)), b = base::formatGeneral(std::trunc(m + 10));
  e.RunModule("Reclass", "i*" + W + "~$~Cost000.rst*" + W + "~$~Cost001.rst*2*0*-1*" + a + "*1*" + a + "*" + b +
                             "*-9999*1");
  e.RunModule("Pathway", W + "~$~Cost000.rst*" + W + "~$~Cost001.rst*" + W + "~$~PthRvr001.rst*y*q");
  // 11: the stream as a line vector, first under a temporary name.
  const std::string line = W + "~$~Rvr010";
  e.RunModule("Extract", W + "~$~PthRvr001.rst*" + R + "*1*1*" + W + "~$~ClvWsh001.avl");
  e.RunModule("LineVec", W + "~$~PthRvr001.rst*" + W + "~$~Rvr009.vct");
  e.RunModule("Vctassign", W + "~$~Rvr009.vct*" + line + ".vct*" + W + "~$~ClvWsh001.avl");
  // 12: elevations at the station and at the far end.
  e.RunModule("Extract", S + "*" + DEM + "*1*2*" + W + "~$~Dts001.avl");
  e.RunModule("Extract", W + "~$~Cost001.rst*" + DEM + "*1*2*" + W + "~$~Dts002.avl");
  const auto atStation = gis::readZoneListing(W + "~$~Dts001.avl");
  const auto atEnd = gis::readZoneListing(W + "~$~Dts002.avl");
  if (atStation.empty()) throw std::runtime_error("La estación " + r.station + " no cae sobre el modelo de altitud.");
  if (atEnd.empty()) throw std::runtime_error("No se encontró una corriente con el umbral " + r.threshold + ".");
  MainStreamResult out;
  out.row.clvCnc = atStation[0].zone;
  out.row.altMin = round2(atStation[0].value);
  out.row.altMax = round2(atEnd[0].value);
  // 13: the length along the stream.
  e.RunModule("Profile", "1*" + line + ".vct*" + DEM + "*Y*" + W + "~$~tmp003.ipf");
  {
    std::ifstream in(W + "~$~tmp003.ipf");
    std::string text;
    int n = 0;
    double last = 0;
    bool any = false;
    while (std::getline(in, text)) {
      if (++n <= 4) continue;
      std::istringstream fields(text);
      double d = 0, z = 0;
      if (fields >> d >> z) {
        last = d;
        any = true;
      }
    }
    if (any) out.row.le = last / 1000;
  }
  // 14, 15: the straight distance between the station and the far end.
  if (r.stationVector) {
    e.RunModule("XYZIDRIS", "2*1*" + r.station + "*" + W + "~$~Lngax01.XYZ");
  } else {
    e.RunModule("PointVec", r.station + "*" + W + "~$~Pnt009.vct");
    e.RunModule("XYZIDRIS", "2*1*" + W + "~$~Pnt009.vct*" + W + "~$~Lngax01.XYZ");
  }
  e.RunModule("PointVec", W + "~$~Cost001.rst*" + W + "~$~Pnt010.vct");
  e.RunModule("XYZIDRIS", "2*1*" + W + "~$~Pnt010.vct*" + W + "~$~Lngax02.XYZ");
  const auto [x1, y1] = firstPoint(W + "~$~Lngax01.XYZ");
  const auto [x2, y2] = firstPoint(W + "~$~Lngax02.XYZ");
  const double ld = std::hypot(x2 - x1, y2 - y1) / 1000;
  out.row.ld = round2(ld);
  if (out.row.le && *out.row.le > 0) out.row.sh = round2(ld / *out.row.le * 2);
  if (out.row.le) out.row.le = round2(*out.row.le);
  if (!out.row.le) out.warnings.push_back("No se pudo medir la longitud de la corriente principal.");
  const gis::Vector stream = gis::readVector(line + ".vct");
  if (!stream.features.empty() && (long long)stream.features[0].id != out.row.clvCnc)
    out.warnings.push_back("El identificador de la corriente (" + base::formatGeneral(stream.features[0].id) +
                           ") difiere del de la estación (" + std::to_string(out.row.clvCnc) + ").");

  // 16, 17: the collection, written once every module has run.
  for (const char* ext : {".vct", ".vdc"})
    fs::rename(line + ext, W + N + ext);
  const std::string D = W + N + ".mdb";
  gisattr::CreateMdb(D);
  {
    db::Database d = db::open(D);
    auto tr = d.transaction();
    if (const auto existing = d.findTable(N)) d.exec("DROP TABLE " + db::quoteId(*existing));
    db::createTable(d, N, {{"ClvCnc", "Integer"}, {"AltMax_m", "Float"}, {"AltMin_m", "Float"}, {"Le_km", "Float"},
                           {"Ld_km", "Float"}, {"Sh", "Float"}});
    const auto opt = [](const std::optional<double>& v) { return v ? db::Value(*v) : db::Value(nullptr); };
    d.exec("INSERT INTO " + db::quoteId(N) + " (ClvCnc, AltMax_m, AltMin_m, Le_km, Ld_km, Sh) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
           {out.row.clvCnc, out.row.altMax, out.row.altMin, opt(out.row.le), out.row.ld, opt(out.row.sh)});
    tr.commit();
  }
  gisattr::CreateVlx(W + N + ".vlx", W + N + ".vct", D, N, "ClvCnc");
  // 18, 19 are the form's: the layer, then the cleanup.
  return out;
}

}  // namespace terrain
