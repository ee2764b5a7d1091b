#pragma once
// The check of a file picked as a station collection, shared by the forms that take one.
#include <string>

namespace hydrocycle {

// What is wrong with a file picked as a station collection, or "" when it reads: a vector link
// file whose database and table exist. On "" the out-parameters hold the collection's folder,
// bare name, vector, database, table (as stored), link field and the database file. Nothing of
// the form changes before this says "".
std::string collectionProblem(const std::string& picked, std::string& folder, std::string& bare, std::string& vector,
                              std::string& database, std::string& table, std::string& link, std::string& dbFile);

}  // namespace hydrocycle
