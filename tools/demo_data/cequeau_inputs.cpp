#include "tools/demo_data/cequeau_inputs.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "cequeau/model_files.hpp"
#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"

namespace demo {

namespace fs = std::filesystem;

namespace {

constexpr int kYear = 2019;

int daysOf(int month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return days[month - 1];
}

// Daily discharge (m3/s) of a station: a seasonal base flow (high in the rainy summer), storm
// peaks with their recession, scaled by the station's share of the basin.
double discharge(int station, int dayOfYear) {
  const double scale = station == 1 ? 1.0 : 0.35;
  const double season = 4 + 3 * std::sin((dayOfYear - 120) * 2 * M_PI / 365);
  double storms = 0;
  for (int start : {162, 190, 231, 258}) {
    const int t = dayOfYear - start;
    if (t >= 0) storms += 25 * std::exp(-t / 4.0);
  }
  return std::round((season + storms) * scale * 10) / 10;
}

}  // namespace

void writeCequeauInputs(const fs::path& dir) {
  // hydroimport: one line per station and month, days 1 to 31 ("" beyond the month's days),
  // -1000 where the gauge did not record (station 2, 10 to 14 March).
  std::vector<std::string> table;
  std::string header = "Estacion,Anio,Mes";
  for (int d = 1; d <= 31; ++d) header += ",D" + std::to_string(d);
  table.push_back(header);
  for (int station : {1, 2}) {
    int dayOfYear = 0;
    for (int month = 1; month <= 12; ++month) {
      std::string line = std::to_string(station) + "," + std::to_string(kYear) + "," + std::to_string(month);
      for (int d = 1; d <= 31; ++d) {
        line += ",";
        if (d > daysOf(month)) continue;
        ++dayOfYear;
        line += station == 2 && month == 3 && d >= 10 && d <= 14 ? "-1000"
                                                                 : base::formatGeneral(discharge(station, dayOfYear));
      }
      table.push_back(line);
    }
  }
  base::writeTextLines(dir / "hidrometrico.csv", table);
  base::writeTextLines(dir / "hidrometricas.txt", {"1", "2"});
  fs::create_directories(dir / "importacion");

  // resultgraph: a results table of the model (title, basin area in km2, first and last year,
  // then the daily series), separated by ",".
  std::vector<std::string> results = {"Titulo,Cuenca de demostracion", "Superficie km2,1873.4",
                                      "Anio inicial," + std::to_string(kYear), "Anio final," + std::to_string(kYear),
                                      "Dia,Caudal observado,Caudal simulado"};
  for (int day = 1; day <= 365; ++day) {
    const double observed = discharge(1, day);
    results.push_back(std::to_string(day) + "," + base::formatGeneral(observed) + "," +
                      base::formatGeneral(std::round(observed * (0.9 + 0.15 * std::sin(day / 9.0)) * 10) / 10));
  }
  base::writeTextLines(dir / "resultados.csv", results);

  // cequeauparams: a parameter file of the model with its default parameters.
  std::vector<std::string> pah = cequeau::defaultPahLines();
  pah.push_back("EXECUTION");
  base::writeTextLines(dir / "parametros.Pah", pah);
  fs::create_directories(dir / "parametros");
}

void appendCequeauInputsReadme(const fs::path& dir) {
  std::vector<std::string> lines = base::readTextLines(dir / "README.txt");
  for (const char* line : {
           "",
           "hidrometrico.csv   Caudales diarios (m3/s) de las estaciones hidrométricas 1 y 2 en 2019, un",
           "                   renglón por estación y mes: Estacion, Anio, Mes, D1..D31; -1000 donde no se",
           "                   midió (estación 2, 10 a 14 de marzo). hidrometricas.txt: la lista 1 y 2.",
           "resultados.csv     Resultados de una simulación de CEQUeau: título, superficie (km2), años",
           "                   inicial y final y la serie diaria observada y simulada.",
           "parametros.Pah     Archivo de parámetros del modelo con sus valores por omisión.",
           "importacion/, parametros/  Carpetas vacías para las salidas de hydroimport y cequeauparams.",
           "",
           "Ejemplo: en hydroimport, \"Estación hidrométrica\" hidrometricas.vct (botón .vct; o la lista",
           "hidrometricas.txt con el botón .csv), \"Zona de estudio\" zonas.rst, base de datos",
           "hidrometrico.csv, dato faltante -1000, separador \",\", carpeta de salida importacion, prefijo Q,",
           "periodo del 1/1/2019 al 31/3/2019; \"Procesar\": un archivo de valores Q2019MMDD.avl por día,",
           "el grupo EstMet.agf y, con el archivo vectorial, una imagen por día.",
           "Ejemplo: en resultgraph, resultados.csv con separador \",\"; \"Procesar\" muestra la superficie",
           "redondeada (1900) y escribe GRAPHIC.DJO, GRAPHIC.TPF y GRAPHIC.HSN junto a resultados.csv.",
           "Ejemplo: en cequeauparams, \"Importar parámetros\" (.PAH) parametros.Pah (o el .Pah que",
           "escribe cequeaulink en ~/Cqu), \"Zona de estudio\" zonas.rst, \"Carpeta de salida\" parametros;",
           "\"Aceptar\" escribe parametros.csv, una imagen constante por fecha y parámetro y el informe",
           "RslPAH19500101-19991231.txt.",
       })
    lines.push_back(line);
  base::writeTextLines(dir / "README.txt", lines);
}

}  // namespace demo
