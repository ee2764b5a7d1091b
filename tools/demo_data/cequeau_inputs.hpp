#pragma once
// The inputs of the small CEQUEAU programs: a monthly-row table of daily discharges of the two
// hydrometric stations for hydroimport, a results table for resultgraph, and a parameter file of
// the model for cequeauparams, each with an empty output folder; and their worked examples.
#include <filesystem>

namespace demo {

// Writes hidrometrico.csv, hidrometricas.txt, resultados.csv and parametros.Pah into `dir`, and
// the empty folders importacion/ and parametros/.
void writeCequeauInputs(const std::filesystem::path& dir);

// Appends the lines that describe those files, and how to try each program on them, to
// `dir`/README.txt.
void appendCequeauInputsReadme(const std::filesystem::path& dir);

}  // namespace demo
