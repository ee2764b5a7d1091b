#pragma once
// A copy in memory of one table of a database file, taken now: what a form shows of a table that
// its command wrote, read while the command still holds the folder. A grid over the file itself
// reads its rows later, page by page, and would show the rows of whatever table another program
// wrote under the same name in between.
#include <filesystem>
#include <string_view>

#include "platform/db/database.hpp"

namespace db {

// A sealed image (Database::openImage) of `file` holding its table `table` (found without case,
// kept under its stored name) with its columns' declared types, the rows in table order and the
// values as stored. Throws Error when the file is no database or holds no such table.
Database tableImage(const std::filesystem::path& file, std::string_view table);

}  // namespace db
