#pragma once
// What the health measure forms share on their input side: picking a collection through the GIS
// picker and reading its link file, listing its database's tables and a table's fields, proposing
// the output collection's name, and the questions asked before an output is replaced.
#include <string>

class QComboBox;
class QListWidget;
class QWidget;

namespace health {

struct OutputCollection;

// A collection as its link file names it: the link file (full name), the vector (bare name),
// database (full name), table and link field.
struct InputCollection {
  std::string vlx, vector, database, table, link;
};

// The GIS picker for a link file (kind 41), the form minimised meanwhile; the answer is resolved
// and read, its database resolved with ".mdb". Returns the collection's bare name, or "" when the
// picker was cancelled or the file is not found (the collection is then unchanged). A file that
// is not a usable link file (its vector, database, table or link missing, its database not found
// or not readable) throws a message naming it, the collection unchanged.
std::string pickInputCollection(QWidget* form, const std::string& workingFolder, InputCollection& c);

// The database's tables into the combo (enabled), showing the collection's table; no change
// signal is sent.
void fillTables(QComboBox* combo, const InputCollection& c);

// The field names of a table into the list (cleared first); false when the table is not there.
bool fillFields(QListWidget* list, const std::string& database, const std::string& table);

// The save dialog of the output collection (the GIS's suggested name, the working folder); the
// chosen path, or "" when cancelled.
std::string chooseOutputCollection(const std::string& workingFolder);

// The two questions before an output collection and its database are replaced; true when both
// were answered Yes (or not needed).
bool confirmOutputCollection(const OutputCollection& out);

}  // namespace health
