// Excel 97-2003 workbooks through freexl: every worksheet becomes the table "<sheet name>$", its
// first row the column names. Column types come from all rows, so a column of mixed cells is kept
// whole as text (Jet guessed from the first rows and turned the other cells into Null).
#include <freexl.h>
#include <sqlite3.h>

#include "platform/base/numtext.hpp"
#include "platform/db/sources/sources.hpp"

namespace db::sources {

namespace {

struct Workbook {
  const void* handle = nullptr;
  ~Workbook() {
    if (handle) freexl_close(handle);
  }
};

enum class CellKind { Null, Number, Date, Text };

struct Cell {
  CellKind kind = CellKind::Null;
  double number = 0;
  std::string text;
};

Cell readCell(const void* h, unsigned row, unsigned short col) {
  FreeXL_CellValue v;
  Cell c;
  if (freexl_get_cell_value(h, row, col, &v) != FREEXL_OK) return c;
  switch (v.type) {
    case FREEXL_CELL_INT:
      c.kind = CellKind::Number;
      c.number = v.value.int_value;
      break;
    case FREEXL_CELL_DOUBLE:
      c.kind = CellKind::Number;
      c.number = v.value.double_value;
      break;
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
      c.kind = CellKind::Text;
      c.text = v.value.text_value ? v.value.text_value : "";
      break;
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
      c.kind = CellKind::Date;
      c.text = v.value.text_value ? v.value.text_value : "";
      break;
    default:
      break;
  }
  return c;
}

}  // namespace

Database openXls(const fs::path& file) {
  Workbook wb;
  if (freexl_open(file.c_str(), &wb.handle) != FREEXL_OK)
    throw Error(SQLITE_NOTADB, "No se puede leer el libro " + file.string() +
                                   " (se leen libros de Excel 97-2003, .xls).");
  unsigned int info = 0;
  if (freexl_get_info(wb.handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
      info == FREEXL_BIFF_OBFUSCATED)
    throw Error(SQLITE_AUTH, "El libro " + file.string() + " está protegido con contraseña.");
  unsigned int sheets = 0;
  freexl_get_info(wb.handle, FREEXL_BIFF_SHEET_COUNT, &sheets);

  Database image = Database::openImage(file.string());
  for (unsigned short s = 0; s < sheets; ++s) {
    const char* sheetName = nullptr;
    if (freexl_get_worksheet_name(wb.handle, s, &sheetName) != FREEXL_OK || !sheetName) continue;
    if (freexl_select_active_worksheet(wb.handle, s) != FREEXL_OK) continue;
    unsigned int rows = 0;
    unsigned short cols = 0;
    freexl_worksheet_dimensions(wb.handle, &rows, &cols);

    std::vector<std::string> raw;
    for (unsigned short c = 0; c < cols; ++c) {
      Cell h = rows > 0 ? readCell(wb.handle, 0, c) : Cell{};
      raw.push_back(h.kind == CellKind::Number ? base::formatGeneral(h.number) : h.text);
    }
    if (raw.empty()) raw.push_back("");

    std::vector<std::vector<Cell>> data;
    for (unsigned int r = 1; r < rows; ++r) {
      std::vector<Cell> line;
      for (unsigned short c = 0; c < cols; ++c) line.push_back(readCell(wb.handle, r, c));
      data.push_back(std::move(line));
    }
    // Trailing all-empty rows are formatting, not records.
    while (!data.empty()) {
      bool empty = true;
      for (const Cell& c : data.back())
        if (c.kind != CellKind::Null) empty = false;
      if (!empty) break;
      data.pop_back();
    }

    std::vector<std::string> types;
    std::vector<CellKind> kinds;
    for (std::size_t c = 0; c < raw.size(); ++c) {
      bool allNumbers = true, allDates = true, any = false;
      std::size_t longest = 0;
      for (const auto& line : data) {
        if (c >= line.size() || line[c].kind == CellKind::Null) continue;
        any = true;
        if (line[c].kind != CellKind::Number) allNumbers = false;
        if (line[c].kind != CellKind::Date) allDates = false;
        longest = std::max(longest, line[c].text.size());
      }
      CellKind k = !any ? CellKind::Text : allNumbers ? CellKind::Number : allDates ? CellKind::Date : CellKind::Text;
      kinds.push_back(k);
      types.push_back(k == CellKind::Number ? "DOUBLE" : k == CellKind::Date ? "DATETIME" : textColumnType(longest));
    }

    TableLoader load(image, std::string(sheetName) + "$", columnNames(raw), types);
    std::vector<Value> row(raw.size());
    for (const auto& line : data) {
      for (std::size_t c = 0; c < raw.size(); ++c) {
        const Cell& cell = c < line.size() ? line[c] : Cell{};
        if (cell.kind == CellKind::Null)
          row[c] = Value();
        else if (cell.kind == CellKind::Number)
          row[c] = kinds[c] == CellKind::Number ? Value(cell.number) : Value(base::formatGeneral(cell.number));
        else
          row[c] = Value(cell.text);
      }
      load.add(row);
    }
    load.finish();
  }
  image.seal();
  return image;
}

}  // namespace db::sources
