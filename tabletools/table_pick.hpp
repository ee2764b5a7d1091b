#pragma once
// The tables the daily-table and row-union forms read: every source kind but SPSS, picked through
// the GIS chooser and checked before the form changes; and the input block of the table forms
// ("Base de datos :" with its picker, "Tabla :" with the source's tables).
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;

namespace db {
class Database;
}

namespace tabletools {

// The GIS chooser on the kinds these forms read; empty when the user cancels.
std::string pickReadableTable();

// A picked table file resolved through the GIS folders: its path, bare name and lower-case kind.
struct ReadableTable {
  std::string path, bare, kind;
};

// The file as a table these forms read, or nothing after a message naming it when it is not one.
std::optional<ReadableTable> readableTable(const std::string& file);

// Rows `row` and `row` + 1 of `grid` from `column` on: "Base de datos :" with a read-only edit and
// the "..." button (both with the hint `hint`), "Tabla :" with a combo spanning `tableSpan` columns.
void addTableInput(QGridLayout* grid, int row, int column, QLineEdit*& edit, QPushButton*& button, QComboBox*& table,
                   int tableSpan, const char* hint = "*.mdb,*.dbf,*.xls,*.csv,*.txt");

// Fills the table combo of an opened source: its tables when the kind lists them, otherwise the
// one table the file holds, the combo then disabled (there is nothing to choose).
void fillTableCombo(QComboBox* table, const db::Database& source, const std::string& path, const std::string& kind);

// After the source was read again: a combo that lists the tables (an enabled one) lists them anew,
// `chosen` still chosen; a one-table combo stays as it is.
void relistTableCombo(QComboBox* table, const db::Database& source, const std::string& chosen);

// A combo filled anew with `items`, without its signals; its text stays chosen where it is still
// listed, otherwise nothing is.
void refillKeepingChoice(QComboBox* combo, const std::vector<std::string>& items);

// After a field separation added `newTable` to the source: every table listed, the new one chosen.
void chooseNewTable(QComboBox* table, const db::Database& source, const std::string& newTable);

}  // namespace tabletools
