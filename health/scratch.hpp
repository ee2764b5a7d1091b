#pragma once
// The scratch database of the health measures ("~~~OutHlt.mdb" in the working folder), shared by
// the rate and the burden forms: the group tables copied from the input collections, the totals
// rows moved aside before the results are read, and the output collection written from a result
// table. The forms pass plain values; the differences between the two forms are parameters.
#include <string>
#include <vector>

#include "platform/db/database.hpp"

namespace health {

// The scratch database's file: W + "~~~OutHlt.mdb".
std::string scratchPath(const std::string& workingFolder);

// The scratch database belongs to one running program: its tables and the working files of a run
// live as long as the form's inputs. A lock (an advisory lock on the file, taken once per program
// and shared by its forms) keeps a second program off it; the lock ends with the last holder or
// the program. The constructor creates the database when missing and throws std::runtime_error
// with a message for the user when another program holds it.
class ScratchLock {
 public:
  explicit ScratchLock(const std::string& scratch);
  ~ScratchLock();
  ScratchLock(const ScratchLock&) = delete;
  ScratchLock& operator=(const ScratchLock&) = delete;

 private:
  std::string path_;
};

// An index on the key of a scratch table when the key is numeric.
void indexKey(db::Database& scratch, const std::string& table, const std::string& key);

// Opens the scratch database, creating it when missing.
db::Database openScratch(const std::string& path);

// One input group: the chosen fields of one table of a collection.
struct ScratchGroup {
  std::string database;   // the collection's database (full name)
  std::string table;      // its table
  std::string linkField;  // its link field
  std::string header;     // the group's caption: the scratch table is "~$~" + header
  std::vector<std::string> fields;  // one per measure row
  std::string vector;               // the vector of its link file, when not the rebuild's own
};

// The first problem of the result names (one per measure row), or "": each must be a valid new
// column name, and no two may be equal without case.
std::string resultNamesProblem(const std::vector<std::string>& results);

// Copies one group into the scratch database as "~$~<header>": the key `key` (the group's link
// field under that name), each field under its result name (numbers written as text, with "." or
// ",", become numbers), [Ttl] = the sum of the fields, then a
// totals row keyed -1. `linkFileOver` (when not empty) also gets a vector link file over the new
// table with the vector `vector`.
void TmpSlc(const std::string& scratch, const ScratchGroup& group, const std::string& key,
            const std::vector<std::string>& results, const std::string& linkFileOver = {},
            const std::string& vector = {});

// A complete change of the inputs: every table of the scratch database dropped, then each group
// copied (TmpSlc). The result names and the values of the chosen fields are checked first (every
// value a number or empty, gisattr::numbersProblem); a bad one throws before anything is dropped.
// The working folder is held meanwhile (platform/base/folder_hold.hpp): the group tables' link
// files are "~$~" files there.
struct ScratchRebuild {
  std::string workingFolder;
  std::string scratch;           // the scratch database's file
  std::string key;               // L: the key name of every scratch table
  std::string vector;            // the vector of the link files over the group tables
  std::vector<std::string> results;
  std::vector<ScratchGroup> groups;
};
void rebuildScratch(const ScratchRebuild& rebuild);

// Moves the totals rows (key -1) of every "~$~" table but the neighbourhood tables into [~$~Ttl]
// (one float per result name and [Ttl]); a table holding nothing but its totals row keeps it.
void TmpRmv(const std::string& scratch, const std::vector<std::string>& results);

// The smallest divisor total of the group table "~$~<header>", or nothing when the table is not
// there; and the factor it proposes ("1" ... "100000": as many digits as the total, at most six).
std::string factorForSmallestTotal(const std::string& scratch, const std::string& header);

// The output collection of a run: W + name, its database W + name + ".mdb" and its table.
struct OutputCollection {
  std::string workingFolder;
  std::string name;      // the output edit's text, without ".vlx"
  std::string table;     // O
  std::string vector;    // the divisor's vector (folder and bare name)
  std::string key;       // L
  std::string collectionPath() const { return workingFolder + name; }
  std::string databasePath() const { return workingFolder + name + ".mdb"; }
};

// The polygons of `vector` (folder and bare name; each identifier once) that get no value in the
// scratch table `table`: no row with their key, or an empty `field`.
int polygonsWithoutValue(const std::string& scratch, const std::string& table, const std::string& key,
                         const std::string& field, const std::string& vector);

// Writes the output collection from the scratch table `source`: in one transaction the output
// database loses the output table and its "~$~" tables and receives the copy; after the commit
// the vector link file, the table's documentation and the values file "~$~<valueField>.avl" of
// the working folder are written ("<valuesName>.avl" when `valuesName` is not "~$~"). A failure
// leaves the earlier output database as it was.
void writeOutputCollection(const std::string& scratch, const std::string& source,
                           const OutputCollection& out, const std::string& valueField,
                           const std::string& valuesName = "~$~");

}  // namespace health
