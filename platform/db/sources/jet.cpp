// Access (Jet/ACE) files. Reading them through mdbtools into a sealed image comes with the table
// sources; until then such a file is named in a clear message instead of failing inside SQLite.
#include <sqlite3.h>

#include "platform/db/sources/sources.hpp"

namespace db::sources {

Database openJet(const fs::path& file) {
  throw Error(SQLITE_NOTADB, "La base de datos " + file.string() +
                                 " es un archivo de Access: los archivos de Access se leen a "
                                 "través de los orígenes de tabla, que aún no están disponibles.");
}

}  // namespace db::sources
