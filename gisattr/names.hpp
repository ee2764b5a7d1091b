#pragma once
// Checks of the names a user types or picks before they become file names, module parameters or
// table columns: the module line is "*"-joined and every output lies in the working folder, so a
// name must not carry a "*", a folder separator, ".." or control characters.
#include <string>
#include <string_view>

namespace gisattr {

// The reason `name` cannot become part of a file name or a module parameter, or "" when it can.
std::string fileNameProblem(std::string_view name);

// A database name as the user typed it, without a trailing ".mdb" in any case: the command adds
// the extension itself, and "lluvia.mdb" must name lluvia.mdb, not lluvia.mdb.mdb.
std::string withoutMdbExtension(std::string_view typed);

// Throws std::runtime_error "<role> '<name>': <reason>" when fileNameProblem finds one.
void requireFileName(std::string_view name, std::string_view role);

}  // namespace gisattr
