#pragma once
// The union of the rows of several tables into one output table: what the row-union form's
// "Aceptar" runs.
#include <string>
#include <vector>

namespace tabletools {

// One input table: the file as picked (any readable kind), its table and the entry's key.
struct RowUnionSource {
  std::string path;  // full path of the file
  std::string kind;  // ".mdb", ".xls", ".dbf", ".csv", ".txt"
  std::string table;
  std::string key;   // "Clave de tabla": the entry number unless the user typed another
};

struct RowUnionRequest {
  std::vector<RowUnionSource> sources;  // in entry order
  std::string outputDatabase;           // full path; made when missing
  std::string outputTable;
};

struct RowUnionResult {
  std::vector<std::string> columns;  // as written, the key column first
  long long rows = 0;
};

// The column that tells each row's entry.
inline constexpr const char* kUnionKeyColumn = "ClvTbl";

// The first problem of the request, or "" (checked before anything is read or written): names,
// an output database that can only be read, an output table that is one of the sources.
std::string rowUnionProblem(const RowUnionRequest& request);

// Whether the output database already holds a table of the output name (without case).
bool rowUnionOutputExists(const RowUnionRequest& request);

// Appends every row of the sources, in entry order, into the output table, which is replaced
// when present (the caller has asked first): columns matched by name without case, the union of
// the columns in the order they first appear, each column's type the widest of its sources
// (integer, then real, then text), a row's missing columns empty, and first the key column
// holding the entry's key (integer when every key is a whole number). One transaction: a
// failure leaves the output database as it was. Throws with a message for the user.
RowUnionResult unionRows(const RowUnionRequest& request);

}  // namespace tabletools
