#pragma once
// The demo's daily climate table and hydrometric stations: "diario.mdb" holds the table "Diario"
// (station, period "YYYYMM", variable PRC or TMP, days D1 to D31, some days at the missing-value
// flag -99999) for the 20 climate stations and three years; "hidrometricas.vlx" and
// "simulado.vlx" join three hydrometric stations to their observed and simulated monthly flow
// depths (fields Ene to Dic, mm).
#include <filesystem>

namespace demo {

void writeDailyClimate(const std::filesystem::path& dir);
void writeHydrometricStations(const std::filesystem::path& dir);

}  // namespace demo
