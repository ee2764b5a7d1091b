#include "tools/demo_data/terrain_inputs.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <stdexcept>

#include "platform/base/files.hpp"
#include "platform/gis/rgf.hpp"
#include "platform/gis/vector.hpp"

namespace demo {
namespace {

namespace fs = std::filesystem;

constexpr int kRadarCols = 11, kRadarRows = 9;
constexpr double kRadarLon0 = -98.66, kRadarLat0 = 19.22, kRadarStep = 0.04;

double radarLon(int k) { return kRadarLon0 + kRadarStep * ((k - 1) % kRadarCols); }
double radarLat(int k) { return kRadarLat0 + kRadarStep * ((k - 1) / kRadarCols); }

// The rain of local hour h (0 to 23) of 15 July 2002 at a radar cell, mm; NaN for the hour whose
// file is missing.
float rainAt(int h, int k) {
  switch (h) {
    case 6: return 0.5f;
    case 7: return 1.5f;
    case 8: return std::numeric_limits<float>::quiet_NaN();
    case 13: return -99.0f;
    case 14: return 1.2f;
    case 15: return 0.8f;
    case 16: return 0.4f;
    default: break;
  }
  if (h < 9 || h > 12) return 0.0f;
  // A storm cell of about 8 km radius crossing from the south-west to the north-east, strongest at
  // hour 10.
  static constexpr std::array<double, 4> peak{6.0, 18.0, 12.0, 4.0};
  const double t = (h - 9) / 3.0;
  const double lon = -98.62 + 0.28 * t, lat = 19.25 + 0.22 * t;
  const double dx = (radarLon(k) - lon) * 105.0, dy = (radarLat(k) - lat) * 110.6;  // km
  const double v = peak[std::size_t(h - 9)] * std::exp(-(dx * dx + dy * dy) / (2 * 8.0 * 8.0));
  return float(std::round(v * 100) / 100);
}

std::string two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

}  // namespace

void writeRadarInputs(const fs::path& dir) {
  const int count = kRadarCols * kRadarRows;
  std::vector<gis::Feature> points;
  for (int k = 1; k <= count; ++k) points.push_back({double(k), {{{radarLon(k), radarLat(k)}}}});
  gis::VectorDoc doc;
  doc.objectType = gis::ObjectType::Point;
  doc.refSystem = "latlong";
  doc.refUnits = "deg";
  gis::writeVector(dir / "hrapgeonmr.vct", gis::ObjectType::Point, points, doc,
                   {"Celdas del radar (centros)", "identifiers"});

  const fs::path folder = dir / "St4";
  fs::create_directories(folder);
  for (int h = 0; h < 24; ++h) {
    // Radar hour h + 1 holds local hour h; hour 24 is 00 of the next day.
    const int hour = (h + 1) % 24, day = h + 1 < 24 ? 15 : 16;
    const std::string name = "St4mx200207" + two(day) + "." + two(hour);
    if (std::isnan(rainAt(h, 1))) {
      std::error_code ec;
      fs::remove(folder / name, ec);
      continue;
    }
    std::string bytes(std::size_t(count) * 4, '\0');
    for (int k = 1; k <= count; ++k) {
      const float v = rainAt(h, k);
      std::uint32_t bits;
      std::memcpy(&bits, &v, 4);
      for (int b = 0; b < 4; ++b) bytes[std::size_t(k - 1) * 4 + std::size_t(b)] = char((bits >> (8 * b)) & 0xFF);
    }
    base::writeFileAtomically(folder / name, bytes);
  }
}

void writeImageBands(const fs::path& dir, const gis::Frame& f, const std::vector<float>& dem,
                     const std::vector<float>& cover) {
  // Lambertian surfaces without diffuse light, as the correction assumes. Digital numbers of each
  // land-cover class (1 urban and bare soil, 2 crops, 3 pasture, 4 scrub, 5 forest) under the sun
  // at the zenith, for the green, red and near-infrared bands.
  static constexpr std::array<std::array<double, 5>, 3> kFullSun{{
      {120, 70, 85, 65, 45},
      {135, 55, 80, 70, 30},
      {150, 190, 160, 130, 145},
  }};
  constexpr double kAzimuth = 135, kElevation = 40;
  const double rad = std::numbers::pi / 180, zenith = (90 - kElevation) * rad;
  const double sunEast = std::sin(zenith) * std::sin(kAzimuth * rad);
  const double sunNorth = std::sin(zenith) * std::cos(kAzimuth * rad);
  const double cw = f.cellWidth(), ch = f.cellHeight();
  const auto z = [&](int c, int r) {
    c = std::clamp(c, 0, f.cols - 1);
    r = std::clamp(r, 0, f.rows - 1);
    return double(dem[std::size_t(r) * f.cols + c]);
  };
  std::array<std::vector<float>, 3> bands;
  for (auto& b : bands) b.resize(f.cellCount());
  for (int r = 0; r < f.rows; ++r)
    for (int c = 0; c < f.cols; ++c) {
      // Horn's differences; rows run south, so north is r - 1.
      const double dzdx = ((z(c + 1, r - 1) + 2 * z(c + 1, r) + z(c + 1, r + 1)) -
                           (z(c - 1, r - 1) + 2 * z(c - 1, r) + z(c - 1, r + 1))) / (8 * cw);
      const double dzdn = ((z(c - 1, r - 1) + 2 * z(c, r - 1) + z(c + 1, r - 1)) -
                           (z(c - 1, r + 1) + 2 * z(c, r + 1) + z(c + 1, r + 1))) / (8 * ch);
      const double cosI = (std::cos(zenith) - sunEast * dzdx - sunNorth * dzdn) / std::sqrt(1 + dzdx * dzdx + dzdn * dzdn);
      const double light = std::max(0.0, cosI);
      const std::size_t i = std::size_t(r) * f.cols + c;
      const int k = std::clamp(int(cover[i]), 1, 5) - 1;
      for (std::size_t b = 0; b < 3; ++b)
        bands[b][i] = float(std::clamp(std::round(kFullSun[b][std::size_t(k)] * light), 0.0, 255.0));
    }
  static constexpr std::array<const char*, 3> kTitles{"Banda 1 (verde)", "Banda 2 (rojo)", "Banda 3 (infrarrojo cercano)"};
  std::vector<std::string> members;
  for (std::size_t b = 0; b < 3; ++b) {
    const std::string name = "banda" + std::to_string(b + 1);
    gis::WriteOptions o;
    o.title = kTitles[b];
    o.valueUnits = "ND";
    gis::writeRaster(dir / (name + ".rst"), f, gis::DataType::Integer, bands[b], o);
    members.push_back(name);
  }
  gis::writeGroup(dir / "bandas.rgf", members);
}

std::vector<std::string> terrainReadmeLines() {
  return {
      "",
      "Herramientas de terreno",
      "",
      "estacion1.vct    La estación hidrométrica 1 de hidrometricas.vct sola (punto 1, sobre el río",
      "                 cerca de la salida).",
      "St4\\             Lluvia horaria del radar del 15 de julio de 2002, un archivo por hora",
      "                 (St4mx20020715.01 a St4mx20020716.00: reales de 4 bytes en mm, uno por celda).",
      "                 Falta la hora 09 y la hora 14 trae solo valores negativos (-99, sin dato).",
      "hrapgeonmr.vct   Las 99 celdas del radar (puntos en latitud y longitud, identificadores 1 a 99).",
      "banda1.rst, banda2.rst, banda3.rst  Imagen de tres bandas (verde, rojo, infrarrojo cercano;",
      "                 0 a 255) sobre la malla del modelo, con el relieve iluminado por el sol a",
      "                 135 grados de azimut y 40 de altura; bandas.rgf las agrupa.",
      "",
      "Ejemplo: en channeldeepen, Altitud original dem.rst, Hidrografía \"Vectorial\", Ríos rios.vct,",
      "factor 3 (anchura 300 m), Profundidad 10: dem3x10.rst. Las celdas del río quedan 10 m más",
      "bajas; las vecinas de lado, a 100 m, 10 x (150 - 100) / 150 = 3.33 m, y las de esquina, a",
      "141 m, 0.57 m; las demás no cambian.",
      "Ejemplo: en pointshift, puntos hidrometricas.vct, \"Factor de atracción\" con \"Altitud\"",
      "dem3x10.rst (o \"prf\" para profundizar ahí mismo, como arriba), radio 2: hidrometricas_2.vct.",
      "La estación 2, a una celda del afluente, pasa al cauce del afluente (la celda del radio cuyo",
      "flujo acumulado dividido entre su distancia + 1 es mayor); la 1 ya está en el río y se queda.",
      "Ejemplo: en mainstream, modelo dem.rst, estación estacion1.vct (\".vct\"), umbral 250,",
      "corriente principal \"principal\": principal.vlx con la tabla principal de principal.mdb.",
      "La corriente sube por el valle principal desde la estación hasta su cabecera al norte (unos",
      "26 km); AltMin_m es la altitud de dem.rst bajo la estación, AltMax_m la de la cabecera y",
      "Sh = 2 x Ld_km / Le_km (2 para una corriente recta).",
      "Ejemplo: en solarrad, Altitud dem.rst, \"UNITAR\", \"W m-2\", turbiedad 0.7, prefijo RdcSlr:",
      "RdcSlr0101 a RdcSlr1231, las medias RdcSlr01 a RdcSlr12 y el grupo RdcSlr.rgf. En terreno",
      "plano R = 1367 x 0.7^(1 / cos z) x cos z con z = latitud - declinación: el 21 de junio (día",
      "172, declinación 23.45) a 19.4 N, z = -4.05 y R = 954 W m-2; el 21 de diciembre (día 355,",
      "declinación -23.45) z = 42.85 y R = 616 W m-2. Las laderas al sur reciben más en invierno.",
      "Ejemplo: en radarrain, Directorio St4\\ (\"Radar\"), Inicio 7/2002, Final 7/2002, cambio",
      "horario 0, hora faltante 0; X 540000 a 570000, Y 2130000 a 2155000; columna y línea",
      "inicial 10, total 6 columnas y 5 líneas (cuadros de 5 km); sistema utm-14n.ref. Cada cuadro",
      "1010 a 1514 tiene MtH\\<cuadro>.MtH y MtD\\<cuadro>.MtD. El 15 de julio, la hora local h lee",
      "el archivo de la hora h + 1: las horas 6 y 7 dan 5 y 15 (décimas de mm) en todos los",
      "cuadros, las 14 a 16 dan 12, 8 y 4; la 8 (archivo 09 ausente) y la 13 (archivo 14 negativo)",
      "dan 0; las horas 9 a 12 traen la tormenta. El valor diario es la suma de las 24 horas.",
      "InfSt4Rst.txt nombra la imagen negativa; InfRstCqu.txt lista 722 horas sin imagen: las",
      "744 horas de julio menos las 22 que tienen imagen.",
      "Ejemplo: en topocorr, Banda(s) bandas.rgf, modelo dem.rst, altura del sol 40, azimut 135,",
      "saturación 2.5, sufijo Tpg: banda1Tpg, banda2Tpg y banda3Tpg (0 a 255). El relieve casi",
      "desaparece: en las laderas que el sol ilumina cada clase de cobertura queda casi pareja;",
      "las celdas en sombra (sin luz directa) quedan oscuras.",
  };
}

void writeTerrainInputs(const fs::path& dir, const gis::Frame& frame, const std::vector<float>& dem) {
  // The hydrometric station near the outlet on its own, for mainstream.
  const gis::Vector stations = gis::readVector(dir / "hidrometricas.vct");
  if (stations.features.empty()) throw std::runtime_error("demo_data: hidrometricas.vct holds no station");
  gis::writeVector(dir / "estacion1.vct", gis::ObjectType::Point, {stations.features.front()}, stations.doc,
                   {"Estación hidrométrica 1", "identifiers"});
  writeRadarInputs(dir);
  writeImageBands(dir, frame, dem, gis::readRaster(dir / "cobertura.rst").cells);
  std::vector<std::string> readme = base::readTextLines(dir / "README.txt");
  for (const std::string& line : terrainReadmeLines()) readme.push_back(line);
  base::writeTextLines(dir / "README.txt", readme);
}

}  // namespace demo
