#include "platform/db/table_image.hpp"

#include <sqlite3.h>

#include <optional>
#include <string>

#include "platform/db/ddl.hpp"

namespace db {

Database tableImage(const std::filesystem::path& file, std::string_view table) {
  // An Access file opens as an image already: a copy of its own, read whole at open.
  Database source = open(file, Access::ReadOnly);
  const std::optional<std::string> stored = source.findTable(table);
  if (!stored)
    throw Error(SQLITE_ERROR, "La base de datos " + file.string() + " no tiene la tabla " + std::string(table) + ".");
  if (source.isImage()) return source;
  Database image = Database::openImage(file.string());
  {
    Attachment from = image.attach(source.path(), "src");
    std::string order;
    try {
      order = " ORDER BY " + image.rowKey(*stored, from.schema());
    } catch (const Error&) {
      // Every row-number name is a column: the rows come in the order the table gives them.
    }
    // The columns keep their declared types, which the grid and the values documentation read.
    selectInto(image, *stored, "SELECT * FROM " + quoteId(from.schema()) + "." + quoteId(*stored) + order);
  }
  image.seal();
  return image;
}

}  // namespace db
