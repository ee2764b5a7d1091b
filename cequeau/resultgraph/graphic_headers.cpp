#include "cequeau/resultgraph/graphic_headers.hpp"

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "platform/base/files.hpp"
#include "platform/base/numtext.hpp"
#include "platform/ui/ui.hpp"

namespace resultgraph {

namespace fs = std::filesystem;

namespace {

std::string column2(const std::vector<std::string>& columns) { return columns.size() >= 2 ? columns[1] : std::string(); }

}  // namespace

std::string roundedHundred(double v) { return base::formatGeneral(std::nearbyint(v / 100) * 100); }

std::string paddedHundred(double v) {
  const std::string nearest = base::formatGeneral(std::nearbyint(v));
  const std::string r = roundedHundred(v);
  return nearest.size() < 5 ? std::string(5 - nearest.size(), ' ') + r : r;
}

bool writeGraphicHeaders(const std::string& csv, const std::string& separator) {
  const auto found = base::resolveExisting(base::normalizeSeparators(csv));
  if (csv.empty() || !found || !fs::is_regular_file(*found))
    throw std::runtime_error("No se encontró el archivo de resultados " + csv);
  const std::vector<std::string> lines = base::readTextLines(*found);
  if (lines.size() < 5) {
    ui::validation("El archivo de resultados " + csv + " tiene menos de cinco líneas: no se escribió ningún gráfico.");
    return false;
  }
  const std::string title = column2(splitColumns(lines[0], separator));
  const std::string valueText = column2(splitColumns(lines[1], separator));
  // A "," in it is a decimal comma: it cannot be the separator. A value that reads two ways is read
  // as its file writes numbers: with decimal points when "," separates the columns, with decimal
  // commas when ";" does; refused naming both readings when the separator says nothing.
  const base::Convention file = separator == "," ? base::Convention::Point
                                : separator == ";" ? base::Convention::Comma
                                                   : base::Convention::Unsettled;
  const bool ambiguous = base::readNumberText(valueText).kind == base::NumberText::Kind::Ambiguous;
  const auto v = base::parseTyped(valueText, ambiguous ? file : base::Convention::Unsettled);
  if (const std::string problem = ambiguous ? base::typedProblem(valueText, file) : std::string(); !problem.empty())
    throw std::runtime_error("La segunda columna de la línea 2 de " + csv + " (\"" + valueText + "\") " + problem);
  if (!v)
    throw std::runtime_error("La segunda columna de la línea 2 de " + csv + " (\"" + valueText + "\") no es un número.");
  ui::message(roundedHundred(*v));
  const std::string a = column2(splitColumns(lines[2], separator));
  const std::string b = column2(splitColumns(lines[3], separator));

  // Beside the file actually read: a name typed without a folder is read from the current folder,
  // and its headers go there too (its parent path alone would be empty, the file-system root).
  const std::string folder = fs::absolute(*found).parent_path().string() + "/";
  const std::vector<std::pair<const char*, const char*>> files = {
      {"GRAPHIC.DJO", "            DONNEES AU PAS DE TEMPS"},
      {"GRAPHIC.TPF", "            TEMP. PLUIE ET FONTE MOYENNES SUR LES B.V."},
      {"GRAPHIC.HSN", "            HAUTEUR SOL NAPPE LACS-MARAIS ETR SNC ET SND"},
  };
  for (const auto& [name, caption] : files)
    base::writeTextLines(folder + name, {"  " + a + "  " + b + "  365    1    1    0", title, paddedHundred(*v),
                                         "       0", caption});
  return true;
}

}  // namespace resultgraph
