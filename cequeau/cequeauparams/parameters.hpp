#pragma once
// The CEQUEAU model's parameter set as the parameter program keeps it: the 43-line parameter CSV
// (written and loaded by line number), the import of a parameter file's first eight lines (.Pah),
// and the command that turns 32 values into constant rasters on a study zone's frame, with a report.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/numtext.hpp"

namespace cequeauparams {

// Every value by the name of what holds it: "NAME", "RST", "PATH", the six dates "StrYrd",
// "StrMnt", "StrDay", "EndYrd", "EndMnt", "EndDay" and the 26 parameters ("JOEVA", "CIN", ... "Q0",
// "EXXKT", "ZN"), as texts.
using Values = std::map<std::string, std::string>;

// The 26 parameters in the order of the CSV.
const std::vector<std::string>& parameterNames();
// The six dates in the order of the CSV.
const std::vector<std::string>& dateNames();

// The 43 lines of the parameter CSV: each key, a comma and its value (sections have no value; the
// key of Q0 is "QO,").
std::vector<std::string> csvLines(const Values& v);
// The values of a loaded CSV, taken by line number: the text after the last "," of each line
// (the whole line without one). Lines beyond the 43 are ignored; missing lines give nothing.
Values csvValues(const std::vector<std::string>& lines);

// The values of a parameter file's first 8 lines, tokens cut at runs of blanks: NAME (the file's
// name without folder and extension), the six dates of SIMULATION tokens 2 and 3, JOEVA (OPTION
// token 3), SOL1 and SOL2 tokens 2 to 8, SOL3 tokens 3 to 7, SOLINITIAL tokens 2 to 5, TRANSFERT
// tokens 2 and 3. Throws a Spanish message when the file cannot be read or its dates are not
// numbers.
Values importPah(const std::string& path);

// The convention the parameters of a set settle: Point when their texts show only decimal points
// ("0.22", as a saved or imported set holds them), Comma when only decimal commas ("0,22"),
// Unsettled when they show none or both.
base::Convention parametersConvention(const Values& v);
// A parameter text as a number: "." or "," as decimal point. A text that reads two ways ("1,700",
// "930.000") is read by the set's convention; empty when it is not a number, or reads two ways and
// the set settles nothing.
std::optional<double> parameterNumber(const std::string& text,
                                      base::Convention settled = base::Convention::Unsettled);
// XLA, degrees x 100 + minutes ("1848.000" -> 18.8, "930" -> 9.5); empty when not a number or
// when the minutes reach 60.
std::optional<double> xlaDegrees(const std::string& text, base::Convention settled = base::Convention::Unsettled);

// "Duración: ..." for a number of seconds: days and hours, hours and minutes, minutes and seconds,
// or seconds, the second unit with its fraction unrounded (75 -> "Duración: 1 min 15 seg").
std::string durationText(long long seconds);
// The format of the time texts of the report and the status line.
extern const char* const kTimeFormat;  // "dd/MM/yyyy HH:mm:ss"

struct ParamsRequest {
  Values values;             // everything the CSV holds (NAME, RST, PATH, dates, parameters)
  std::string outputFolder;  // O
  std::string raster;        // the study-zone raster whose frame the rasters take
};

// The first problem of the request, in Spanish, or "": output folder, raster, name, every date a
// whole number (years 1 to 9999, months 1 to 12, days the month has, the start not after the end)
// and every parameter a number (XLA as degrees and minutes). Checked before anything
// is written.
std::string paramsProblem(const ParamsRequest& r);

// The command: the CSV O/<NAME>.csv, the 32 rasters, the report O/RslPAH<start>-<end>.txt.
// `startText` is the time the run began; `now` gives the time text at its end. Returns the end text.
std::string writeParameters(const ParamsRequest& r, const std::string& startText,
                            const std::function<std::string()>& now);

}  // namespace cequeauparams
