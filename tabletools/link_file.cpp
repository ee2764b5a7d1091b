#include "tabletools/link_file.hpp"

#include <stdexcept>

#include "gisattr/gisattr.hpp"

namespace tabletools {

std::string notALinkFile(const std::string& file) {
  return "El archivo " + file + " no es un archivo de enlace vectorial válido";
}

LinkFileNames readLinkFile(const std::string& file) {
  LinkFileNames n;
  try {
    gisattr::ReadVlx(file, n.vector, n.database, n.table, n.link);
  } catch (const std::exception&) {
    throw std::runtime_error(notALinkFile(file) + ".");
  }
  if (n.vector.empty() || n.database.empty() || n.table.empty() || n.link.empty())
    throw std::runtime_error(notALinkFile(file) + ": le falta el vector, la base de datos, la tabla o el campo de enlace.");
  return n;
}

}  // namespace tabletools
