#pragma once
// Readers that turn a non-SQLite table source into a read-only in-memory image (internal).
#include <string>
#include <vector>

#include "platform/db/database.hpp"
#include "platform/db/sources/table_source.hpp"

namespace db::sources {

// The size of the buffer each Access value is read into: longer texts (memos) are cut to one byte
// less, with a warning.
inline constexpr int kJetBindSize = 65536;
// A real Access (Jet/ACE) file, read through mdbtools into an image. Warnings go to `warnings`
// when given; `bindSize` is kJetBindSize except in tests of the cut.
Database openJet(const fs::path& file, std::vector<std::string>* warnings = nullptr, int bindSize = kJetBindSize);
// A workbook: every worksheet as the table "<sheet name>$". The library reads past its buffers on
// some malformed workbooks: the program reads workbooks through the helper (apart.hpp).
Database openXls(const fs::path& file);
// A dBASE file: one table.
Database openDbf(const fs::path& file, const std::string& table);
// A delimited text file, following a Schema.ini beside it when it has a section for the file.
// Values that a column's stated type cannot hold are read as NULL and counted in `warnings`.
// `layout` gives the separator and the reading as written of a program's own table (TextLayout).
Database openText(const fs::path& file, const std::string& table, std::vector<std::string>* warnings = nullptr,
                  const TextLayout& layout = {});
// An SPSS system file: one table. Dates no date text holds are read as NULL and counted in
// `warnings`.
Database openSav(const fs::path& file, const std::string& table, std::vector<std::string>* warnings = nullptr);

// The most columns a table holds (SQLite's limit): a source with more is refused before its
// columns are named.
inline constexpr std::size_t kMaxColumns = 2000;

// Column names as the user's lists show them: trimmed, an empty name becomes F<n> (1-based), "."
// becomes "#" (Jet could not hold "." in a name), a repeat under case folding gets "_<n>" (the
// smallest n that gives a new name). More than kMaxColumns names is an Error.
std::vector<std::string> columnNames(const std::vector<std::string>& raw);

// Copies the main schema of `from` into `to`, which is an empty image.
void copyImage(const Database& from, Database& to);

// Creates one table of the image with the declared types given and fills it with the rows, in one
// transaction, through one prepared statement.
class TableLoader {
 public:
  TableLoader(Database& image, const std::string& table, const std::vector<std::string>& names,
              const std::vector<std::string>& declaredTypes);
  ~TableLoader();
  TableLoader(const TableLoader&) = delete;
  TableLoader& operator=(const TableLoader&) = delete;
  void add(const std::vector<Value>& row);
  // Binding a row column by column (1-based; every column of the row bound), then inserting it.
  // Text is used where it lies until insertBound returns.
  void bindNull(int column);
  void bindInteger(int column, long long value);
  void bindReal(int column, double value);
  void bindText(int column, std::string_view value);
  void insertBound();
  void finish();

 private:
  Database& db_;
  sqlite3_stmt* insert_ = nullptr;
  std::string sql_;
  std::size_t columns_;
  bool open_ = false;
};

// The declared type a column of guessed values gets: every non-NULL value a whole number within
// 32 bits (wholeIsInteger) -> INTEGER; every one a number -> DOUBLE; otherwise text
// (TEXT(255) COLLATE NOCASE, LONGTEXT COLLATE NOCASE beyond 255 characters).
std::string textColumnType(std::size_t longestText);

}  // namespace db::sources
