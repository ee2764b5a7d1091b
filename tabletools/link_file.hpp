#pragma once
// A link file (.vlx) picked as a collection, read as the forms that take one read it: a file that
// cannot be read as one, or that lacks any of its four names, is refused with a message naming it.
#include <string>

namespace tabletools {

struct LinkFileNames {
  std::string vector, database, table, link;  // as the file gives them
};

// "El archivo <file> no es un archivo de enlace vectorial válido": how every message refusing
// `file` as a link file begins.
std::string notALinkFile(const std::string& file);

// The names of the link file `file` (a full name, found): read with gisattr::ReadVlx. Throws
// notALinkFile + "." when it cannot be read as one, and notALinkFile + ": le falta el vector, la
// base de datos, la tabla o el campo de enlace." when any name is empty.
LinkFileNames readLinkFile(const std::string& file);

}  // namespace tabletools
