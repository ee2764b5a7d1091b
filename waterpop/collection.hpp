#pragma once
// The input collections of the indicator forms: the four strings a vector link file gives (vector,
// database, table, link field), read as the lines stand, and the connections their commands open
// on the databases the user chose.
#include <string>
#include <vector>

#include "platform/db/database.hpp"

namespace waterpop {

// What a form read of its input collection. The strings keep what follows the 14-character label
// of each line, untrimmed; `vlxPath` and `databasePath` are the resolved files.
struct InputCollection {
  std::string vectorFile;  // line 1
  std::string databaseFile;  // line 2
  std::string table;  // line 4
  std::string linkField;  // line 5
  std::string vlxPath;
  std::string databasePath;
  bool read = false;  // a collection has been read at least once
};

// Reads the collection named in a form's input edit into `into`. The name is completed with
// ".vlx" through the GIS folders. An empty name or a link file that does not exist changes nothing
// and returns false. The database is looked for like any data file (reference-system, working,
// then resource folders) and, when none holds it, beside the link file.
bool ReadInputCollection(const std::string& typedName, InputCollection& into);

// The link file a form's collection edit names, found as the picker's answer is (a bare name in the
// GIS folders, a folder without its root in the working folder, ".vlx" completed), as it is on
// disk; "" when there is none.
std::string collectionFile(const std::string& typedName);

// Before a run: the refusal when the collection edit names another collection than `read`, the one
// the form's tables and fields come from ("" when nothing was read), or one that is not found. ""
// when the edit names `read`, or is empty (the run then asks for its blanks). `readsOnEnter`: the
// edit reads a name typed into it on Enter (else only its "..." button of the row reads one).
std::string collectionEditProblem(const std::string& shown, const std::string& read, bool readsOnEnter = true);

// The resolved database of a database name as a link file or a picker gives it: completed with
// ".mdb" through the GIS folders, then looked for in `fallbackFolder` (may be empty).
std::string resolveDatabase(const std::string& name, const std::string& fallbackFolder = {});

// Opens a database the commands read from. The suite's own (SQLite) files are opened for writing
// because an output attached to a read-only connection would be read-only too; nothing is written
// to them. Access files are read-only images.
db::Database openSourceDatabase(const std::string& path);

// The stored name of a table of `database` (of its attached `schema` when given), or a
// runtime_error naming both.
std::string requireTable(const db::Database& database, const std::string& table, const std::string& schema = {});
// The stored name of a column of a table (case folded, trailing blanks tolerated), or a
// runtime_error naming the field, the table and the database.
std::string requireColumn(const db::Database& database, const std::string& table, const std::string& field,
                          const std::string& schema = {});

// A field of a user's table that a command reads as numbers: the database (resolved), the table,
// the field, and the field that names its rows (the collection's link field).
struct NumberField {
  std::string database;
  std::string table;
  std::string field;
  std::string key;
  bool emptyAllowed = true;  // an empty value is no value; else the command cannot do without it
};

// Before a command writes anything: "" when every value of these fields is a number as the one
// reader reads it (db::readNumber: a decimal comma read) or, where allowed, empty; otherwise the
// refusal in Spanish naming the table with its file, the field, the record and the value
// (gisattr::numbersProblem). A database, table or field that is not there is refused naming it.
std::string numberFieldsProblem(const std::vector<NumberField>& fields);

// The decimal convention by which a field of a table is read, as numberFieldsProblem settled it:
// what the field's texts show, else what the table's file states or shows (a field of a database
// attached under `schema` is looked at in its own file). Unsettled where nothing settles it.
db::Convention numberConvention(db::Database& database, const std::string& table, const std::string& column,
                                const std::string& schema = {});

// How a copy reads a field that numberFieldsProblem passed: Num(<qualified column>, <its
// convention>), by the same rule, into a column typed as the field is when that type holds whole
// numbers, as Double otherwise (a text field holding numbers).
struct NumberCopy {
  std::string sql;
  std::string type;
};
NumberCopy numberCopy(db::Database& database, const std::string& table, const std::string& column,
                      const std::string& qualifiedColumn, const std::string& schema = {});

// The databases a command reads, seen from the connection on its output build: the suite's own
// files are attached to it (so that every copy and every computed table is written in the build's
// one transaction); an Access file, read through an image, is left to a connection of its own.
class SourceDatabases {
 public:
  // Attaches what it can; call outside any transaction of `build`. At most eight are attached.
  SourceDatabases(db::Database& build, const std::vector<std::string>& paths);
  SourceDatabases(const SourceDatabases&) = delete;
  SourceDatabases& operator=(const SourceDatabases&) = delete;
  // The schema under which database `i` is attached; "" when it is read apart.
  const std::string& schema(std::size_t i) const { return schemas_[i]; }
  // "schema"."table" of an attached database.
  std::string qualified(std::size_t i, const std::string& table) const;

 private:
  std::vector<db::Attachment> attachments_;
  std::vector<std::string> schemas_;
};

}  // namespace waterpop

namespace waterpop {

// The collection's vector as the map window opens it: beside the link file when it is there, else
// the name as the link file gives it (found through the GIS folders).
std::string collectionVector(const InputCollection& collection);

}  // namespace waterpop
