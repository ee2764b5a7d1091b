// Access (Jet/ACE) files, read through mdbtools into a sealed image: every user table at open,
// with the declared types the rest of the suite reads type words from. mdbtools never writes here.
#include <locale.h>
#include <glib.h>  // before mdbtools.h, which includes it inside extern "C"
#include <mdbtools.h>
#include <sqlite3.h>

#include <cstdlib>
#include <memory>

#include "platform/base/numtext.hpp"
#include "platform/db/sources/sources.hpp"

namespace db::sources {

namespace {

// mdbtools prints numbers with the process locale, and Qt sets the user's: read in the C locale.
class CLocale {
 public:
  CLocale() : c_(newlocale(LC_ALL_MASK, "C", nullptr)), previous_(uselocale(c_)) {}
  ~CLocale() {
    uselocale(previous_);
    freelocale(c_);
  }

 private:
  locale_t c_;
  locale_t previous_;
};

struct Closer {
  void operator()(MdbHandle* h) const { mdb_close(h); }
};

std::string declaredType(const MdbColumn* col, bool jet3) {
  switch (col->col_type) {
    case MDB_BOOL: return "BIT";
    case MDB_BYTE: return "TINYINT";
    case MDB_INT: return "SMALLINT";
    case MDB_LONGINT: return col->is_long_auto ? "COUNTER" : "INTEGER";
    case MDB_FLOAT: return "REAL";
    case MDB_DOUBLE: return "DOUBLE";
    case MDB_MONEY: return "CURRENCY";
    case MDB_NUMERIC: return "DECIMAL";
    case MDB_DATETIME: return "DATETIME";
    case MDB_TEXT: {
      // Jet 4 stores text as UCS-2: the size is in bytes, two per character.
      int n = jet3 ? col->col_size : col->col_size / 2;
      return "TEXT(" + std::to_string(n > 0 ? n : 255) + ") COLLATE NOCASE";
    }
    case MDB_MEMO: return "LONGTEXT COLLATE NOCASE";
    case MDB_REPID: return "GUID";
    default: return "BLOB";
  }
}

// One bound cell as a value of its column's type. mdbtools gives every value as text.
Value cellValue(int type, const char* text, int len) {
  if (len <= 0) return Value();  // mdbtools does not tell an empty text from Null
  std::string s(text, std::size_t(len));
  switch (type) {
    case MDB_BOOL:
      return Value(s == "1" || s == "-1" || s == "true" ? -1 : 0);
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT: {
      auto w = base::parseWhole(s);
      return w ? Value(static_cast<long long>(*w)) : Value();
    }
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_MONEY: {
      auto d = base::parseNumber(s);
      return d ? Value(*d) : Value();
    }
    case MDB_NUMERIC: {
      auto d = base::parseNumber(s);
      return d ? Value(*d) : Value(s);
    }
    case MDB_OLE:
    case MDB_BINARY:
    case MDB_COMPLEX:
      return Value();
    default:
      return Value(s);
  }
}

}  // namespace

Database openJet(const fs::path& file) {
  CLocale c;
  std::unique_ptr<MdbHandle, Closer> mdb(mdb_open(file.c_str(), MDB_NOFLAGS));
  if (!mdb)
    throw Error(SQLITE_CANTOPEN, "La base de datos " + file.string() +
                                     " es un archivo de Access que no se puede leer (¿protegido o dañado?).");
  mdb_set_date_fmt(mdb.get(), "%Y-%m-%d %H:%M:%S");
  mdb_set_shortdate_fmt(mdb.get(), "%Y-%m-%d %H:%M:%S");
  constexpr int kBind = 65536;
  mdb_set_bind_size(mdb.get(), kBind);
  if (!mdb_read_catalog(mdb.get(), MDB_TABLE))
    throw Error(SQLITE_CORRUPT, "No se puede leer el catálogo de " + file.string() + ".");

  Database image = Database::openImage(file.string());
  GPtrArray* catalog = mdb->catalog;
  for (guint i = 0; i < catalog->len; ++i) {
    auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(catalog, i));
    if (entry->object_type != MDB_TABLE || mdb_is_system_table(entry)) continue;
    std::string name = entry->object_name;
    if (name.rfind("MSys", 0) == 0) continue;
    MdbTableDef* table = mdb_read_table(entry);
    if (!table) continue;
    std::unique_ptr<MdbTableDef, void (*)(MdbTableDef*)> guard(table, mdb_free_tabledef);
    mdb_read_columns(table);
    mdb_rewind_table(table);
    std::vector<std::string> raw, types;
    std::vector<int> colTypes;
    for (guint k = 0; k < table->num_cols; ++k) {
      auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, k));
      raw.push_back(col->name);
      types.push_back(declaredType(col, IS_JET3(mdb.get())));
      colTypes.push_back(col->col_type);
    }
    std::vector<std::vector<char>> buffers(table->num_cols, std::vector<char>(kBind + 1));
    std::vector<int> lengths(table->num_cols, 0);
    for (guint k = 0; k < table->num_cols; ++k)
      mdb_bind_column(table, int(k + 1), buffers[k].data(), &lengths[k]);
    TableLoader load(image, name, columnNames(raw), types);
    std::vector<Value> row(table->num_cols);
    while (mdb_fetch_row(table)) {
      for (guint k = 0; k < table->num_cols; ++k)
        row[k] = cellValue(colTypes[k], buffers[k].data(), lengths[k]);
      load.add(row);
    }
    load.finish();
  }
  image.seal();
  return image;
}

}  // namespace db::sources
