#pragma once
// libgisattr: file-name completion against the GIS folders, values files and their documentation
// from database tables, vector link files, new databases and the cleanup of temporary files.
// The library keeps no state between calls. Every failure is thrown to the caller (std::runtime_error
// or db::Error), whose command guard shows it; the few "nothing there, nothing to do" cases each
// export names below return quietly instead.
#include <string>
#include <vector>

namespace gisattr {

// Splits `fileName` into folder (up to and including the last "\" or "/"), bare name and extension
// (from the base's last "." on). A non-empty `ext` replaces the name's own extension. A name with a
// folder is checked where it is; a bare name is looked for in the reference-system folder, the
// working folder and the resource folders, in that order (the working folder when none holds it).
// On return fileName = folder + bareName + ext, with "/" separators; when the file is found under
// another spelling of case, all four carry the spelling on disk. Returns whether the file exists.
// An empty fileName returns false and leaves the other arguments as they were.
bool PthFNmExt(std::string& fileName, std::string& folder, std::string& bareName, std::string& ext);

// The documentation name of a data file: its last two characters replaced by "dc"
// (".rst" -> ".rdc", ".vct" -> ".vdc", ".avl" -> ".adc"); "dc" for a name shorter than two.
std::string Idc(const std::string& fileName);

// Writes <database folder><database bare name>!<table>.adc documenting every column of the table.
// Returns quietly when the database (".mdb") cannot be resolved or does not hold the table.
void CreateAdc(const std::string& dbFile, const std::string& table);
// CreateAdc for several tables of one database, opened once (each opening reads the database's
// whole schema again, which counts when a run writes thousands of tables).
void CreateAdcs(const std::string& dbFile, const std::vector<std::string>& tables);

// Writes <working folder><outName>.avl (identifier, blank, value per record in table order) and its
// documentation .adc. outName "~$~" stands for "~$~" + valueField. Throws when the database cannot
// be resolved, or when the table or a field is missing.
void CreateAvl(const std::string& dbFile, const std::string& table, const std::string& idField,
               const std::string& valueField, const std::string& outName);

// CreateAvl for the database, table and link field that a vector link file names. Throws when the
// link file or its database cannot be found.
void CreateAvlVlx(const std::string& vlxFile, const std::string& valueField, const std::string& outName);

// Creates an empty database (SQLite, under the ".mdb" name) unless it exists or a bare name is found
// in one of the searched folders. A bare name goes to the working folder.
void CreateMdb(const std::string& dbFile);

// Writes the five-line vector link file (".vlx") and then the documentation of its table. The link
// file goes where PthFNmExt places it, whether or not the vector and the database exist yet.
void CreateVlx(const std::string& vlxFile, const std::string& vctFile, const std::string& dbFile,
               const std::string& table, const std::string& linkField);
// CreateVlx for one link file per table (vlxFiles[i] over tables[i]) of the same vector, database
// and link field; the tables documented through CreateAdcs.
void CreateVlxs(const std::vector<std::string>& vlxFiles, const std::vector<std::string>& tables,
                const std::string& vctFile, const std::string& dbFile, const std::string& linkField);

// Reads the four values of a vector link file (vector and database as bare names) and writes the
// table's documentation when it is missing. A link file that is not there changes nothing.
void ReadVlx(const std::string& vlxFile, std::string& vctName, std::string& dbName, std::string& table,
             std::string& linkField);

// ReadVlx with the values dropped: makes sure the documentation of the collection's table exists.
void CreateAdcVlx(const std::string& vlxFile);

// Deletes the plain files of `folder` whose names match prefix + "*.*" or "idrtmp*.*" (without case;
// a name without a dot matches neither). Dot-files are never touched; a file that cannot be deleted
// is passed over. The current directory is not changed. Throws when the folder does not exist.
// Holds the folder while it deletes; when the user gives up waiting for another program's command
// there, or the folder cannot be held, it deletes nothing and the temporaries wait for the next cleanup.
void DeleteTmp(const std::string& folder, const std::string& prefix);

}  // namespace gisattr
