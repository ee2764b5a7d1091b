#pragma once
// Table sources: a picked file becomes a database by its extension, so that all table work is SQL
// on one engine. SQLite files (the suite's own ".mdb") are opened as they are; Access (Jet) files,
// workbooks, dBASE, delimited text and SPSS files are read into a read-only in-memory image. Tables
// that a command adds to an image live in its temp schema for as long as the connection is open;
// nothing is ever written into the user's file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/database.hpp"

namespace db {

// ".mdb", ".xls", ".dbf", ".csv", ".txt", ".sav" (compared without case).
bool isSourceKind(std::string_view kind);
// The lower-cased extension with its dot: "Clima.XLS" -> ".xls".
std::string sourceKind(const fs::path& file);
// The name under which the single table of a one-table kind is known: "est#csv" / "est#txt" for
// text files, the bare name for ".dbf" and ".sav"; "" for ".mdb" and ".xls", which list theirs.
std::string sourceTableName(const fs::path& file);
// Whether the kind has several tables to choose from (".mdb", ".xls").
bool sourceHasTableList(std::string_view kind);

// Opens the file as a table source of `kind`. `tableName` names the one table of ".dbf", ".csv",
// ".txt" and ".sav" (empty: sourceTableName). An unknown kind is an Error with a message.
// A file read into an image is read once while its size and modification time (and those of the
// Schema.ini or .cpg that governs its reading) stay the same: a form that closes and re-opens its
// input gets a fresh connection on a copy of the image kept from the first read. `warnings`, when
// given, receives what the reading lost (e.g. long texts cut), the same on every re-use.
Database openSource(const fs::path& file, std::string_view kind, std::string_view tableName = {},
                    std::vector<std::string>* warnings = nullptr);

// How a program reads a delimited text whose layout it knows (a table it imports by the places of
// its columns, not one the user describes with a Schema.ini), with the separator its form asks for.
struct TextLayout {
  // The column separator; 0 for the one a Schema.ini beside the file states, else the sniffed one.
  char delimiter = 0;
  // The first line names the columns (whatever a Schema.ini says) and no type is stated or guessed:
  // every field is the text written (unquoted ones trimmed of blanks; an empty field an empty
  // text), and a column that a shorter line does not reach is NULL for it. The table has as many
  // columns as the longest line; those the first line does not name are called F<n>. The program
  // reads the values by the one number reader (readNumber, Num) and names the one it refuses, where
  // a stated type would have read "n/d" as NULL, and a sniffed decimal comma "1,300" as 1.3.
  bool asWritten = false;
  bool operator==(const TextLayout&) const = default;
};

// Opens any file as a delimited text (whatever its extension: a program that imports "a text file"
// lets the user pick "*.*") read as `layout` says; through the same kept images as openSource. The
// table is `tableName`, or sourceTableName's, or for other extensions the bare name, "#" and the
// extension's last three characters.
Database openDelimitedText(const fs::path& file, const TextLayout& layout, std::string_view tableName = {},
                           std::vector<std::string>* warnings = nullptr);

// What a file looked like: whether it was there, its size and modification time. A kept image is
// the file's while these stay the same.
struct FileStamp {
  bool exists = false;
  std::uintmax_t size = 0;
  fs::file_time_type modified{};
  bool operator==(const FileStamp&) const = default;
};
FileStamp fileStamp(const fs::path& file);

// A table source a form keeps from the user's pick to its runs: the form lists and shows what was
// read then, and a run first asks renewed(), so that it reads the file as it is when it starts.
// Opened as openSource opens it; the file is looked at before the reading, so a file changed while
// it was read counts as changed.
class PickedSource {
 public:
  PickedSource(const fs::path& file, std::string_view kind, std::string_view tableName = {},
               std::vector<std::string>* warnings = nullptr);

  Database& db() { return db_; }
  const Database& db() const { return db_; }
  // The file picked (absolute).
  const fs::path& file() const { return file_; }

  // Whether the file, or the Schema.ini or .cpg that governs its reading, no longer has the size
  // and modification time it had when the image was read. A SQLite file, read live, never has.
  bool changed() const;

  // Before a run: nothing while the file is unchanged; else the file read again as it is now, in
  // which `table` and each of `fields` (found without case) must still be, or an Error says that
  // the file changed after it was picked, what it no longer has, and to pick it again. The tables
  // a command added to the old image are not in the new one: a run on one of them is refused so.
  std::optional<PickedSource> renewed(std::string_view table, const std::vector<std::string>& fields,
                                      std::vector<std::string>* warnings = nullptr) const;

 private:
  fs::path file_;
  std::string kind_, tableName_;
  FileStamp stamp_, governingStamp_;
  Database db_;
};

// How many times this process has read a source file into an image (the re-use of images is
// observed through it).
std::size_t sourceReadCount();

}  // namespace db
