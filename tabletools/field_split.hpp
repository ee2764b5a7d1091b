#pragma once
// Splitting one text field of a table into subfields, by character positions or by separators,
// into a new table of the same source (the command of the field-separation dialog TfrmFldSpr).
#include <optional>
#include <string>
#include <vector>

namespace db {
class Database;
}

namespace tabletools {

enum class SplitMode { Position, Separator };

struct Subfield {
  std::string name;
  int start = 1;          // "Posición": first character, from 1
  int length = 1;         // "Posición": number of characters
  std::string separator;  // "Separador": the text that ends this subfield
};

struct FieldSplit {
  std::string table;     // the host's table
  std::string field;     // the field to split
  std::string newTable;  // the table to make
  bool dropSource = false;  // "Eliminar campo fuente"
  SplitMode mode = SplitMode::Position;
  std::vector<Subfield> subfields;
  bool trim = true;  // blanks around separated subfields removed (the table-to-points build)
};

struct FieldSplitResult {
  std::string table;         // the stored name of the new table
  long long rows = 0;
  long long rowsNotSplit = 0;  // rows where some separator was missing (those subfields are Null)
};

// Makes the new table: the fields before the split field, the split field itself unless dropped,
// the subfields as text, then the later fields; rows in table order. Names are checked first (a
// table or field that exists, a name used twice, a name the database cannot hold: a message and
// nothing made). In an image (workbook, text, dBASE, Access, SPSS source) the table lives in its
// temp schema for the session; in a SQLite database it is written into the file.
FieldSplitResult splitField(db::Database& source, const FieldSplit& request);

// One value split as the dialog describes it (exposed for tests). Missing pieces are nullopt.
std::vector<std::optional<std::string>> splitValue(const std::string& text, SplitMode mode,
                                                   const std::vector<Subfield>& subfields, bool trim);

}  // namespace tabletools
