// Excel 97-2003 workbooks through freexl: every worksheet becomes the table "<sheet name>$", its
// first row the column names. Column types come from all rows, so a column of mixed cells is kept
// whole as text (Jet guessed from the first rows and turned the other cells into Null).
#include <freexl.h>
#include <sqlite3.h>

#include <algorithm>

#include "platform/base/numtext.hpp"
#include "platform/db/sources/sources.hpp"

namespace db::sources {

namespace {

// What a BIFF8 worksheet can hold.
constexpr unsigned int kXlsRows = 65536;
constexpr unsigned short kXlsColumns = 256;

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
  // Excel saves no workbook without a sheet: none read means the library gave up on them.
  if (sheets == 0)
    throw Error(SQLITE_CORRUPT, "No se puede leer ninguna hoja del libro " + file.string() + " (¿está dañado?).");

  Database image = Database::openImage(file.string());
  for (unsigned short s = 0; s < sheets; ++s) {
    const char* sheetName = nullptr;
    if (freexl_get_worksheet_name(wb.handle, s, &sheetName) != FREEXL_OK || !sheetName ||
        freexl_select_active_worksheet(wb.handle, s) != FREEXL_OK)
      throw Error(SQLITE_CORRUPT, "No se puede leer la hoja " + std::to_string(s + 1) + " del libro " +
                                      file.string() + " (¿está dañado?).");
    const std::string sheet(sheetName);
    unsigned int rows = 0;
    unsigned short cols = 0;
    freexl_worksheet_dimensions(wb.handle, &rows, &cols);
    // The sheet's own header states its size: no more than the format holds, or the file is damaged.
    if (cols > kXlsColumns || rows > kXlsRows)
      throw Error(SQLITE_CORRUPT, "La hoja " + sheet + " del libro " + file.string() + " dice tener " +
                                      std::to_string(rows) + " filas y " + std::to_string(cols) +
                                      " columnas; un libro .xls tiene como mucho " + std::to_string(kXlsRows) +
                                      " filas y " + std::to_string(kXlsColumns) + " columnas.");

    std::vector<std::string> raw;
    for (unsigned short c = 0; c < cols; ++c) {
      Cell h = rows > 0 ? readCell(wb.handle, 0, c) : Cell{};
      raw.push_back(h.kind == CellKind::Number ? base::formatGeneral(h.number) : h.text);
    }
    if (raw.empty()) raw.push_back("");

    // Only the cells that hold something are kept, so a sheet claiming a large empty range costs
    // the cells it has. Rows past the last one holding a cell are formatting, not records.
    struct Held {
      unsigned int row;
      unsigned short col;
      Cell cell;
    };
    std::vector<Held> held;
    unsigned int lastRow = 0;
    for (unsigned int r = 1; r < rows; ++r)
      for (unsigned short c = 0; c < cols; ++c) {
        Cell cell = readCell(wb.handle, r, c);
        if (cell.kind == CellKind::Null) continue;
        held.push_back({r, c, std::move(cell)});
        lastRow = r;
      }

    std::vector<std::string> types;
    std::vector<CellKind> kinds;
    {
      std::vector<char> any(raw.size(), 0), allNumbers(raw.size(), 1), allDates(raw.size(), 1);
      std::vector<std::size_t> longest(raw.size(), 0);
      for (const Held& h : held) {
        any[h.col] = 1;
        if (h.cell.kind != CellKind::Number) allNumbers[h.col] = 0;
        if (h.cell.kind != CellKind::Date) allDates[h.col] = 0;
        longest[h.col] = std::max(longest[h.col], h.cell.text.size());
      }
      for (std::size_t c = 0; c < raw.size(); ++c) {
        CellKind k = !any[c] ? CellKind::Text : allNumbers[c] ? CellKind::Number : allDates[c] ? CellKind::Date : CellKind::Text;
        kinds.push_back(k);
        types.push_back(k == CellKind::Number ? "DOUBLE" : k == CellKind::Date ? "DATETIME" : textColumnType(longest[c]));
      }
    }

    TableLoader load(image, sheet + "$", columnNames(raw), types);
    std::vector<Value> row(raw.size());
    std::size_t next = 0;
    for (unsigned int r = 1; r <= lastRow; ++r) {
      std::fill(row.begin(), row.end(), Value());
      for (; next < held.size() && held[next].row == r; ++next) {
        const Held& h = held[next];
        if (h.cell.kind == CellKind::Number)
          row[h.col] = kinds[h.col] == CellKind::Number ? Value(h.cell.number) : Value(base::formatGeneral(h.cell.number));
        else
          row[h.col] = Value(h.cell.text);
      }
      load.add(row);
    }
    load.finish();
  }
  image.seal();
  return image;
}

}  // namespace db::sources
