#pragma once
// The engine's view of a vector collection: the vector link file (.vlx) that ties a vector to a
// table of a database, and one column of that table keyed by the link field, so that a map can
// colour the features by it.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace gis {

namespace fs = std::filesystem;

// The five values of a .vlx (14-character labels; a line shorter than that gives ""). Values keep
// their trailing blanks, not a CR.
struct VlxInfo {
  std::string vector;     // bare name; a trailing ".vct" is removed
  std::string database;   // bare name
  std::string fileType;
  std::string table;
  std::string linkField;
};

// Throws FormatError naming the file when it cannot be read or has fewer than five lines.
VlxInfo readVlx(const fs::path& vlx);

// The vector and database a .vlx names, found in `folders` in order, then beside the .vlx.
// Throws FormatError naming the .vlx and the missing file.
struct CollectionFiles {
  fs::path vector;
  fs::path database;
  VlxInfo info;
};
CollectionFiles resolveCollection(const fs::path& vlx, const std::vector<fs::path>& folders);

// One column of a table by the link field. Numeric columns keep their values; any other column is
// shown as categories: each distinct text (sorted) gets its position as its value. Rows whose link
// or value is NULL are left out.
struct FieldColumn {
  std::string column;  // the column's stored name
  bool numeric = true;
  std::map<double, double> byId;
  std::vector<std::string> categories;
};

// The column is matched without case (the stored name wins). Throws FormatError naming the
// database, table and column when one of them is missing.
FieldColumn readFieldColumn(const fs::path& database, const std::string& table, const std::string& linkField,
                            const std::string& column);

}  // namespace gis
