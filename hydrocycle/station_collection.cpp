#include "hydrocycle/station_collection.hpp"

#include <cstring>
#include <filesystem>
#include <vector>

#include "gisattr/gisattr.hpp"
#include "hydrocycle/HdrCcl_Utl.hpp"
#include "platform/base/files.hpp"
#include "platform/db/database.hpp"

namespace hydrocycle {

namespace fs = std::filesystem;

std::string collectionProblem(const std::string& picked, std::string& folder, std::string& bare, std::string& vector,
                              std::string& database, std::string& table, std::string& link, std::string& dbFile) {
  const std::string shown = fs::path(base::normalizeSeparators(picked)).filename().string();
  const std::string what = "El archivo " + shown + " ";
  if (!base::equalsNoCase(fs::path(picked).extension().string(), ".vlx"))
    return what + "no es una colección de vectores (.vlx).";
  std::vector<std::string> lines;
  try {
    lines = base::readTextLines(picked);
  } catch (const std::exception&) {
    return what + "no se pudo leer.";
  }
  const char* const labels[] = {"vector file", "database", "", "table", "link field"};
  for (std::size_t i = 0; i < 5; ++i) {
    if (lines.size() <= i || lines[i].size() < 14 ||
        (*labels[i] && !base::equalsNoCase(lines[i].substr(0, std::strlen(labels[i])), labels[i])))
      return what + "no es una colección de vectores: su línea " + std::to_string(i + 1) + " no es la " +
             (i == 0 ? "del vector" : i == 1 ? "de la base de datos" : i == 2 ? "del tipo de archivo" : i == 3 ? "de la tabla" : "del campo de enlace") +
             ".";
  }
  std::string file = picked, ext = ".vlx";
  gisattr::PthFNmExt(file, folder, bare, ext);
  TfrmUtl().ReadVlxInfo(file, vector, database, table, link);
  auto found = base::resolveExisting(folder + database + ".mdb");
  if (!found) return "La base de datos " + database + ".mdb de la colección " + shown + " no se encontró en " + folder + ".";
  dbFile = found->string();
  db::Database d = db::open(dbFile, db::Access::ReadOnly);
  auto stored = d.findTable(table);
  if (!stored) return "La tabla " + table + " de la colección " + shown + " no está en la base de datos " + database + ".mdb.";
  table = *stored;
  return {};
}

}  // namespace hydrocycle
